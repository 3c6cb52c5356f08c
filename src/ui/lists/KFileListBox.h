#pragma once
// KFileListBox: the list of one folder's files (and, on request, its subfolders), selected by file
// type filters, one row per entry with its icon; the right half of the file selector and the
// "filelistbox" element of descriptions. Files come before folders, each group by its shown text
// without regard to case. On request it carries "Rename" and "Delete" buttons for the current
// entry.
//
// Names are kept exactly as the folder gives them (see KFileNameFromSystem), so an entry whose
// name is not UTF-8, or holds blanks, ";" or a line feed, is renamed and deleted as it is.
#include <cstdint>

#include "core/KList.h"
#include "core/KString.h"
#include "graphics/KBitmap.h"
#include "ui/lists/KFileFilter.h"
#include "ui/lists/KListBox.h"

class KLayout;

// One row of the file list.
struct KFileListBoxItem : KListBoxItemBaseWithFeatures
{
    KFileListBoxItem() = default;
    KFileListBoxItem(const KString& itemName, const KString& itemDisplayText, bool isFolder);
    ~KFileListBoxItem();
    KFileListBoxItem(const KFileListBoxItem&) = delete;
    KFileListBoxItem& operator=(const KFileListBoxItem&) = delete;

    // The name as found in the folder (the text saved states and lookups use).
    const KString& GetName() const { return name; }
    KString GetText() const { return name; }
    bool IsFolder() const { return (kind & FolderBit) != 0; }
    // The display text, with the icon as picture (spacing 1) when it has one; otherwise the
    // style's standard icon of a folder, or of a file when the list shows icons.
    KContentDataRef GetContent(KControl* list, uint32_t flags) const;

    static constexpr uint8_t FolderBit = 0x01;

    KString name;
    KString displayText;
    uint8_t kind = 0;
    KBitmap icon;  // empty, or at most 16 x 16
};

using KFileListBoxItemList = KList<KFileListBoxItem*, 2>;
extern template class KListBoxT<KFileListBoxItemList>;

class KFileListBox : public KListBoxT<KFileListBoxItemList>
{
public:
    static constexpr int32_t IconSize = 16;
    static constexpr int32_t MinimalIconItemHeight = 18;

    // The text prompt of the rename command: shows the prompt over the owner with the text as its
    // initial value; true with the text changed when the user confirmed.
    using TextPrompt = bool (*)(KControl* owner, const KString& prompt, KString& text);

    // [user-interface] An empty list of no folder; with icons the item height is at least 18.
    KFileListBox(KControl* parent, const KString& id, bool listFolders, bool showIcons);
    ~KFileListBox() override;

    // [user-interface] Reads the folder (once) and shows its entries that the filters take (none:
    // every file); the old items go first and the first entry becomes current. A folder that
    // cannot be read shows an empty list (false); nothing is raised. The filters are not owned and
    // must stay until the next reading.
    bool SetDirectory(const KString& folderPath, const KFileFilterList* filters);
    bool Fill(const KString& folderPath, const KFileFilterList* filters) { return SetDirectory(folderPath, filters); }
    // [user-interface] Reads the current folder again with the same filters, keeping the current
    // entry by name when it is still there.
    void Refresh();

    // [user-interface] A folder's name; for a file its name without extension when the filters hold
    // exactly one pattern in all, else its name. Bytes that are not UTF-8 show as U+FFFD.
    KString GetDisplayName(const KFileListBoxItem& item) const;

    // ------------------------------------------------------------ queries, each [user-interface]
    // The current item; null without items.
    KFileListBoxItem* GetSelectedItem() const;
    // The current item's name when it is a file; empty for a folder or without items.
    KString GetSelectedFileName() const;
    KString GetCurrentFileName() const { return GetSelectedFileName(); }
    // The current item's display text; empty without items.
    KString GetSelectedItemName() const;
    // The folder joined with GetSelectedFileName; empty when that is empty.
    KString GetSelectedItemPath() const;
    const KString& GetDirectory() const { return folder_; }
    const KFileFilterList* GetFilters() const { return filters_; }
    // The index of the item with exactly this name, else of the first whose name matches without
    // regard to case; -1 when none does.
    int32_t FindItem(const KString& name) const;
    bool GetListFolders() const { return listFolders_; }
    bool GetShowIcons() const { return showIcons_; }

    // ------------------------------------------------------------ changes, each [user-interface]
    // Multiple selection only: every item selected or not; notify posts OnSelectionChange.
    void MarkItems(bool selected, bool notify);
    // Deletes every item (keep: only forgets them) and frees the list's storage.
    void DeleteItems(bool keep);
    // Files before folders, then by name without regard to case; equal items keep their order.
    void SortItems();
    // Makes the item the current and only selected one.
    void SelectOnly(int32_t index, bool notify);

    // [user-interface] Adds the buttons "Rename" ("rename") and "Delete" ("delete") to the layout,
    // or to a new bottom layout of the list when none is given.
    void AddButtons(KLayout* layout);
    // [user-interface] The two commands on the current entry (the buttons' handlers).
    void OnRename(KOnClickParams* params);
    void OnDelete(KOnClickParams* params);

    // [host set-up] The prompt the rename command asks with (KEditTextDialog::AskText unless
    // replaced; null: renaming asks nothing and changes nothing); the previous one is returned.
    static TextPrompt SetTextPrompt(TextPrompt prompt);

private:
    KFileListBoxItem* MakeItem(const KString& name, bool isFolder, bool singlePattern);
    // The items sorted for a fresh reading: files first, then by display text.
    void SortForReading();

    KString folder_;
    bool listFolders_ = false;
    bool showIcons_ = false;
    const KFileFilterList* filters_ = nullptr;
};
