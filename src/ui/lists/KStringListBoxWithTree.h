#pragma once
// KStringListBoxWithTree: picks one of many named entries that are grouped into folders by their
// names. Each entry is added as a path of name parts (folders first, its own name last) and a
// value. A folder tree "tree" on the left and the entries of the selected folder in "list" on the
// right share a splitter; while no entry lies in a folder one plain list "listsingle" shows them
// all instead. Folders are found by their path without regard to letter case, so "A", "B" and
// "a", "b" name one folder A > B.
//
// KStringListBoxWithTreeWindow: the same control as a modal window with OK and Cancel; a double
// click on the current row accepts. The parameter selector of the effect shell runs it.
//
// Both run on the user-interface thread only, under the root window's tree lock.
#include <cstdint>

#include "core/KList.h"
#include "core/KNameDictionary.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "core/KStringList.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KPanel.h"
#include "ui/lists/KListBox.h"
#include "ui/lists/KTreeControl.h"

class KSplitter;
struct KOnClickParams;
struct KOnNotifyParams;

class KStringListBoxWithTree : public KContainer
{
public:
    using StringListBox = KListBoxT<KStringListBoxItemList>;

    // One added entry: its folder (a tree item, or the tree's root), its name and its value. The
    // shown rows point at their entry through their attachment (not owned).
    struct Entry : KObject
    {
        Entry(KTreeControlItem* folderItem, const KString& entryName, int32_t entryValue)
            : folder(folderItem), name(entryName), value(entryValue)
        {
        }
        KTreeControlItem* folder;
        KString name;
        int32_t value;
    };

    // Flags of a shown row: enabled, with a check box (the lists show no check boxes).
    static constexpr uint8_t ShownItemFlags = 0x24;
    // Flags of a new folder: enabled, open, with a check box.
    static constexpr uint8_t FolderFlags = 0x34;
    // The separator of the parts of a folder key.
    static constexpr char16_t KeySeparator = u'#';

    // [user-interface] The container with the splitter "splitter" (two cells side by side) as its
    // client, the tree "tree" (its root captioned with the root caption, shown) in the left cell,
    // the list "list" in the right one and the single list "listsingle"; both lists show the one
    // list of shown rows without owning it.
    KStringListBoxWithTree(KControl* parent, const KString& id, const KString& rootCaption);
    // [user-interface] The folder table, the entries and the shown rows go, then the children.
    ~KStringListBoxWithTree() override;

    // ------------------------------------------------------------ slots, each [user-interface]
    // The splitter when any folder exists, else the single list, becomes the shown client; then
    // Actualise and the base layout.
    void Layout() override;
    // The shown rows become the entries of the tree's selected folder (the root while none is
    // selected), in the order of adding; both lists actualise.
    void Actualise() override;

    // ------------------------------------------------------------ entries, each [user-interface]
    // The last part is the entry's name, the parts before it its folder path; missing folders are
    // made (open, in the order of their first use). Empty folder parts are left out of the path,
    // so a path never holds a folder without a name. No parts: nothing happens.
    void AddEntry(const KStringList& nameParts, int32_t value);
    // The first entry with the value: its folder becomes the tree's selection (no event), the
    // rows follow, and its row becomes current in both lists (no event); answers the row. A value
    // that no entry has raises KException "Unknown item to set.".
    int32_t SelectValue(int32_t value);
    // The value of the entry whose row is current in the list that is shown; 0 when it has no
    // current row.
    int32_t GetSelectedValue() const;

    // ------------------------------------------------------------ parts
    KSplitter* GetSplitter() const { return splitter_; }
    KTreeControl* GetTree() const { return tree_; }
    StringListBox* GetList() const { return list_; }
    StringListBox* GetSingleList() const { return singleList_; }
    // The list the user sees: "list" when a folder exists, else "listsingle".
    StringListBox* GetShownList() const;
    // Whether any entry lies in a folder (the tree and list view).
    bool HasFolders() const;
    const KStringListBoxItemList& GetShownItems() const { return shownItems_; }
    int32_t GetEntryCount() const { return entries_.Count(); }
    const Entry* GetEntry(int32_t index) const { return entries_[index]; }
    // The entry a shown row points at; null for a row of another list.
    static const Entry* EntryOf(const KStringListBoxItem* item);
    // The folder of a path key (parts joined by the separator, see MakeFolderKey), or null; keys
    // are compared without regard to case.
    KTreeControlItem* FindFolder(const KString& key) const;
    int32_t GetFolderCount() const { return folders_.Count(); }
    // The key of a folder path: the parts joined by "#". A "#" or "\" inside a part is escaped
    // with "\", so that a part holding "#" never names the folder of two parts.
    static KString MakeFolderKey(const KStringList& parts, int32_t count);

protected:
    // [user-interface] The tree's selection event.
    void OnTreeSelection(KOnNotifyParams* params);

private:
    // The row of the entry among the shown rows, or -1.
    int32_t RowOfEntry(const Entry* entry) const;
    void DeleteShownItems();

    KSplitter* splitter_ = nullptr;
    KTreeControl* tree_ = nullptr;
    StringListBox* list_ = nullptr;
    StringListBox* singleList_ = nullptr;
    KStringListBoxItemList shownItems_;
    KList<Entry*> entries_;
    KNameDictionaryT<KTreeControlItem*, 32> folders_;
};

class KStringListBoxWithTreeWindow : public KStringListBoxWithTree
{
public:
    // [user-interface] The control as a root window of kind 1 with the caption at (0, 0), size
    // 1 x 1, saving no state of its children and without the Help caption button; OK ("okbutton",
    // result 1) and Cancel ("cancelbutton", result 2) at the bottom. Run it with ShowModal and read
    // GetSelectedValue when it answers 1.
    KStringListBoxWithTreeWindow(const KString& id, const KString& caption, const KString& rootCaption);
    ~KStringListBoxWithTreeWindow() override;

    const KDialogButtons& GetButtons() const { return buttons_; }

protected:
    // [user-interface] A double click in either list: when it hit the current row of the list
    // that is shown, the window closes with result 1.
    void OnListDoubleClick(KOnClickParams* params);

private:
    KDialogButtons buttons_;
};
