#pragma once
// KListBoxT<L>: the list control of the framework. A scrollable list of items in one or more
// columns with single or multiple selection, optional check boxes, optional selection of the row
// under the pointer (menus) and optional reordering by dragging. L is a KList of item pointers
// (KList<Item*, 2>); the list box deletes the items it owns.
//
// The logic lives in the non-template KListBoxBase (KListBox.cpp, KListBoxInteraction.cpp,
// KListBoxState.cpp), which reaches the items through a few virtual accessors; the template only
// stores the typed list and answers those accessors, so each item type costs little code.
//
// Every item type has KListBoxItemBaseWithFeatures as a base and supplies, non-virtually:
//   uint8_t GetFlags() const;  void SetFlags(uint8_t);             (the item flags below)
//   KString GetText() const;                                        (find by name, saved state)
//   KContentDataRef GetContent(KControl* list, uint32_t flags) const (what the row shows)
// The base answers all of them from its own byte, an empty text and an empty content; an item
// type that keeps its flags elsewhere (or has a text) declares its own, which the template calls.
//
// Lists run on the user-interface thread only, under the root window's tree lock.
#include <cstdint>
#include <type_traits>

#include "core/KEvent.h"
#include "core/KList.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "plugin/KContentData.h"
#include "ui/controls/KCaptionButton.h"  // KOnItemParams
#include "ui/controls/KCheckBox.h"       // KCheckBoxState
#include "ui/controls/KControl.h"

class KDrawer;
class KScrollBar;
class KSystemEvent;
class KXMLItem;

// ---------------------------------------------------------------- items

// The record every list item begins with (or has as a base): one byte of flags.
struct KListBoxItemBaseWithFeatures
{
    enum ItemFlag : uint8_t
    {
        ItemCheckMask = 0x03,  // a KCheckBoxState: 0 off, 1 on, 2 grayed
        ItemEnabled = 0x04,
        ItemSelected = 0x08,
        ItemHasCheckBox = 0x20,  // shown only with the list's "itemchecks" option
        // Enabled, with a check box: what items made from descriptions and menus start with.
        ItemDefaultFlags = ItemEnabled | ItemHasCheckBox
    };

    uint8_t flags = ItemDefaultFlags;

    uint8_t GetFlags() const { return flags; }
    void SetFlags(uint8_t value) { flags = value; }
    KString GetText() const { return KString(); }
    KContentDataRef GetContent(KControl* /*list*/, uint32_t /*flags*/) const { return KContentDataRef(); }

    // Helpers over a flags byte (they read the byte given, so that item types with flags kept
    // elsewhere can use them too).
    static KCheckBoxState CheckOf(uint8_t f) { return static_cast<KCheckBoxState>(f & ItemCheckMask); }
    static bool EnabledOf(uint8_t f) { return (f & ItemEnabled) != 0; }
    static bool SelectedOf(uint8_t f) { return (f & ItemSelected) != 0; }
    static bool HasCheckBoxOf(uint8_t f) { return (f & ItemHasCheckBox) != 0; }
};

// The item of the "listbox" element and of the preset lists: a shared content and an attachment.
struct KListBoxItem : KListBoxItemBaseWithFeatures
{
    KListBoxItem() = default;
    explicit KListBoxItem(const KContentDataRef& content, uint8_t itemFlags = ItemDefaultFlags);
    ~KListBoxItem();
    KListBoxItem(const KListBoxItem&) = delete;
    KListBoxItem& operator=(const KListBoxItem&) = delete;

    // The text of the content.
    KString GetText() const;
    // A new reference to the content.
    KContentDataRef GetContent(KControl* list, uint32_t flags) const;
    // The content from the element (made private first, single line, text-to-picture spacing 1),
    // then "check" (two low bits), "hascheckbox", "enabled" and "selected" (a low byte not 0 sets).
    void LoadFromXml(KXMLItem* element);

    KContentDataRef content;
    KOwnedObjectSlot attachment;  // deleted with the item when owned
};

// A list item that is a plain text (shown with text format 24) and an attachment.
struct KStringListBoxItem : KListBoxItemBaseWithFeatures
{
    KStringListBoxItem() = default;
    explicit KStringListBoxItem(const KString& itemText, uint8_t itemFlags = ItemDefaultFlags);
    ~KStringListBoxItem();
    KStringListBoxItem(const KStringListBoxItem&) = delete;
    KStringListBoxItem& operator=(const KStringListBoxItem&) = delete;

    KString GetText() const { return text; }
    // A new content with the text and text format 24.
    KContentDataRef GetContent(KControl* list, uint32_t flags) const;

    KString text;
    KOwnedObjectSlot attachment;  // deleted with the item when owned
};

// The index of the first item whose text equals the text, letters A to Z compared as a to z, over
// the whole length of both; -1 when none. Unlike KListBoxT::FindItemByText an empty text finds the
// first item with an empty text. Takes no lock.
template <class L>
int32_t KListFindByName(const L& list, const KString& text);

// ---------------------------------------------------------------- the non-template core

class KListBoxBase : public KControl
{
public:
    // The options: bits of the flag block's derived-control bytes.
    enum ListFlag : int32_t
    {
        FlagOwnsItems = FlagDerivedFirst + 2,
        FlagMultiSelect,
        FlagSelectOnMove,
        FlagItemChecks,
        FlagItemsMovable,
        FlagComputeColumnCount,
        // A disabled item cannot be clicked and the current index moves past disabled items.
        FlagSkipDisabled,
        // The item height is in pixels, not scaled by the style.
        FlagUnscaledItemHeight,
    };
    static_assert(int32_t(FlagUnscaledItemHeight) < int32_t(FlagCount), "the options fit into the flag block");

    // The standard cursors of GetCursor over a check box.
    static constexpr int32_t CursorLink = 4;
    static constexpr int32_t CursorNo = 5;

    // [user-interface] Builds the control, the scroll bar "VScrollBar" in a right side layout and
    // the default size of the type; the item height is the style's "defaultlistboxitemheight".
    KListBoxBase(KControl* parent, const KString& id);
    ~KListBoxBase() override;

    // ------------------------------------------------------------ KControl slots, each [user-interface]
    void LoadFromXml(KXMLItem* element) override;
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    void Actualise() override;
    void GetHelpText(KXMLItem* element) override;
    int32_t OnEvent(KSystemEvent& event) override;
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ the list's own slots, in order, each
    // [user-interface]
    // Slot 40: the content, inset by 2 pixels left and right, in the draw state.
    virtual void DrawItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect, uint8_t drawState,
                                 int32_t index);
    // Slot 41: one row: background, check box, content.
    virtual void PaintItem(KDrawer* drawer, const KRect& rect, int32_t index);
    // Slot 42: the selection logic for a pointer or key event aimed at one index.
    virtual void OnItemClick(KSystemEvent& event, int32_t index);

    // ------------------------------------------------------------ items, each [user-interface]
    // Removes and deletes the item at a valid index, then Actualise; an invalid index does nothing.
    void RemoveItemAt(int32_t index);
    // With an item list: deletes every item and frees its storage (the list stays), Actualise;
    // without one nothing happens. Posts nothing.
    void RemoveAllItems();
    int32_t GetItemCount() const;
    bool IsValidIndex(int32_t index) const;
    // -1 when no item is selected.
    int32_t GetFirstSelectedIndex() const;
    // The index of the first item whose text equals the text without regard to case; -1 for an
    // empty text, without an item list or when none matches.
    int32_t FindItemByText(const KString& text) const;
    // The flags and text of an item at a valid index (0 and empty otherwise).
    uint8_t GetItemFlags(int32_t index) const;
    KString GetItemText(int32_t index) const;
    // Clears every item's check state and selected flag.
    void ClearItemMarks();

    // ------------------------------------------------------------ selection and checks, each [user-interface]
    // Makes the item current (scrolls it into view); notify posts OnSelectionChange.
    void SelectItem(int32_t index, bool notify);
    // Multiple selection only.
    void SelectAll(bool select, bool notify);
    void SetItemSelected(int32_t index, bool selected, bool notify);
    // The check state's two low bits; notify posts OnItemCheck with the item.
    void SetItemCheck(int32_t index, int32_t checkState, bool notify);
    // Multiple selection only: every selected enabled item.
    void SetSelectedItemsCheck(int32_t checkState, bool notify);
    // Off becomes on, on and grayed become off.
    void ToggleItemCheck(int32_t index, bool notify);

    // ------------------------------------------------------------ geometry and scrolling, each [user-interface]
    void SetItemHeight(int32_t height);
    void SetColumnCount(int32_t count);
    void SetColumnWidth(int32_t width);
    void SetComputeColumnCount(bool compute);
    void EnsureVisible(int32_t index);
    void SetFirstVisibleIndex(int32_t index);
    // x and y in control coordinates; -1 without items.
    int32_t GetItemAt(int32_t x, int32_t y);
    // (0, 0, -1, -1) outside the visible range.
    KRect GetItemRect(int32_t index);
    KRect GetCheckBoxRect(int32_t index);
    // The measured content height of one item (variable heights); 0 without an item list.
    int32_t GetItemHeight(int32_t index);
    void InvalidateItem(int32_t index);
    // The item height in pixels: scaled by the style unless FlagUnscaledItemHeight; 0 = variable.
    int32_t GetEffectiveItemHeight() const;
    // The visible and fully visible counts and the scroll bar from the first visible index.
    void UpdateScrolling();

    // ------------------------------------------------------------ fields
    int32_t GetMargin() const { return margin_; }
    void SetMargin(int32_t margin) { margin_ = margin; }
    // The item height as set (style units, or pixels with FlagUnscaledItemHeight); 0 = variable.
    int32_t GetItemHeightSetting() const { return itemHeight_; }
    int32_t GetColumnCount() const { return columnCount_; }
    int32_t GetColumnWidth() const { return columnWidth_; }
    int32_t GetMinimalVisibleRows() const { return minimalVisibleRows_; }
    void SetMinimalVisibleRows(int32_t rows) { minimalVisibleRows_ = rows; }
    int32_t GetCurrentIndex() const { return currentIndex_; }
    int32_t GetAnchorIndex() const { return anchorIndex_; }
    int32_t GetFirstVisibleIndex() const { return firstVisibleIndex_; }
    int32_t GetVisibleCount() const { return visibleCount_; }
    int32_t GetFullyVisibleCount() const { return fullyVisibleCount_; }
    int32_t GetVisibleRows() const { return visibleRows_; }
    bool IsButtonHeld() const { return buttonHeld_; }
    bool AreItemsMoved() const { return itemsMoved_; }
    KScrollBar* GetScrollBar() const { return scrollBar_; }

    KEvent<KOnNotifyParams>& OnSelectionChange() { return onSelectionChange_; }
    KEvent<KOnNotifyParams>& OnScroll() { return onScroll_; }
    KEvent<KOnNotifyParams>& OnItemMove() { return onItemMove_; }
    KEvent<KOnNotifyParams>& OnItemMoveEnd() { return onItemMoveEnd_; }
    KEvent<KOnNotifyParams>& OnEnter() { return onEnter_; }

#define KLISTBOX_FLAG(Name)                                                                                            \
    bool Get##Name##Flag() const { return GetFlag(Flag##Name); }                                                       \
    void Set##Name##Flag(bool on) { SetFlag(Flag##Name, on); }
    KLISTBOX_FLAG(OwnsItems)
    KLISTBOX_FLAG(MultiSelect)
    KLISTBOX_FLAG(SelectOnMove)
    KLISTBOX_FLAG(ItemChecks)
    KLISTBOX_FLAG(ItemsMovable)
    KLISTBOX_FLAG(ComputeColumnCount)
    KLISTBOX_FLAG(SkipDisabled)
    KLISTBOX_FLAG(UnscaledItemHeight)
#undef KLISTBOX_FLAG

    // [user-interface] The scroll bar's notify handler: scrolls to the bar's position.
    void OnScrollBarChange(KOnNotifyParams* params);

protected:
    // ------------------------------------------------------------ what the template answers
    virtual bool HasItemList() const = 0;
    virtual int32_t ItemCount() const = 0;
    // Valid indices only.
    virtual uint8_t ItemFlags(int32_t index) const = 0;
    virtual void SetItemFlagsAt(int32_t index, uint8_t flags) = 0;
    virtual KString ItemText(int32_t index) const = 0;
    virtual KContentDataRef ItemContent(int32_t index, uint32_t flags) = 0;
    // KList::Move semantics.
    virtual void MoveItem(int32_t from, int32_t to) = 0;
    virtual void DeleteItemAt(int32_t index) = 0;
    // Deletes every item and frees the list's storage; the list stays.
    virtual void DeleteAllItems() = 0;
    // Deletes the list and its items (the destructor, with FlagOwnsItems).
    virtual void DeleteItemList() = 0;
    // Posts OnItemCheck with the item at the valid index.
    virtual void PostItemCheck(int32_t index) = 0;

    // The template's destructor calls this before its list goes.
    void DestroyItems();
    // The window is open (the root's open flag).
    bool IsWindowOpen() const;
    // Posts a notify event with this list as sender.
    void PostNotifyEvent(KEvent<KOnNotifyParams>& event);

    // Fields the menus adjust directly.
    void SetCurrentIndexField(int32_t index) { currentIndex_ = index; }
    void SetAnchorIndexField(int32_t index) { anchorIndex_ = index; }
    void SetItemHeightField(int32_t height) { itemHeight_ = height; }
    void SetColumnCountField(int32_t count) { columnCount_ = count; }

private:
    struct VariableLayout;
    // Column geometry from the client width.
    void ComputeColumns();
    // Guarded divisors: a column count of at least 1, a column width and row height of at least 1.
    int32_t Columns() const;
    int32_t ColumnWidth() const;
    int32_t RowHeight() const;
    // The column-by-column layout of variable heights from the first index.
    void LayoutVariable(int32_t first, VariableLayout& layout);
    void UpdateScrollingVariable();
    // Interaction steps (KListBoxInteraction.cpp).
    void LeftPress(KSystemEvent& event, int32_t x, int32_t y);
    int32_t LeftRelease(KSystemEvent& event, int32_t x, int32_t y);
    void DragStep(int32_t x, int32_t y);
    int32_t WheelEvent(KSystemEvent& event);
    int32_t KeyDownEvent(KSystemEvent& event);
    int32_t KeyUpEvent(KSystemEvent& event);
    bool PointInside(int32_t x, int32_t y) const;
    bool IsOnCheckBox(int32_t index, int32_t x, int32_t y);

    int32_t margin_ = 4;
    int32_t itemHeight_ = 0;
    int32_t columnCount_ = 1;
    int32_t columnWidth_ = 10;
    int32_t minimalVisibleRows_ = 2;
    int32_t currentIndex_ = 0;
    int32_t anchorIndex_ = 0;
    int32_t firstVisibleIndex_ = 0;
    int32_t visibleCount_ = 1;
    int32_t fullyVisibleCount_ = 1;
    int32_t visibleRows_ = 1;
    bool buttonHeld_ = false;
    bool itemsMoved_ = false;
    KScrollBar* scrollBar_ = nullptr;
    KEvent<KOnNotifyParams> onSelectionChange_;
    KEvent<KOnNotifyParams> onScroll_;
    KEvent<KOnNotifyParams> onItemMove_;
    KEvent<KOnNotifyParams> onItemMoveEnd_;
    KEvent<KOnNotifyParams> onEnter_;
};

// ---------------------------------------------------------------- the template

template <class L>
class KListBoxT : public KListBoxBase
{
public:
    using ItemList = L;
    using Item = std::remove_pointer_t<typename L::Element>;
    static_assert(std::is_pointer_v<typename L::Element>, "the list holds item pointers");
    static_assert(std::is_base_of_v<KListBoxItemBaseWithFeatures, Item>, "items have the list item flags");

    // [user-interface]
    KListBoxT(KControl* parent, const KString& id) : KListBoxBase(parent, id) {}
    // Deletes the items and the list with FlagOwnsItems; pending posts are dropped.
    ~KListBoxT() override { DestroyItems(); }

    // [user-interface] Creates the list if there is none, appends the item (taken over), Actualise.
    void AddItem(Item* item)
    {
        TreeLock tree(this, TreeLockExclusive);
        if (list_ == nullptr)
            list_ = new L();
        list_->Add(item);
        Actualise();
    }
    // [user-interface] Removes the item found by identity; one not in the list changes nothing.
    void RemoveItem(Item* item)
    {
        TreeLock tree(this, TreeLockExclusive);
        if (list_ != nullptr)
            RemoveItemAt(list_->IndexOf(item));
    }
    // [user-interface] The list becomes the item list (not taken over unless FlagOwnsItems);
    // Actualise when the window is open.
    void SetItemList(L* list)
    {
        TreeLock tree(this, TreeLockExclusive);
        if (list == list_)
            return;
        list_ = list;
        if (IsWindowOpen())
            Actualise();
    }
    L* GetItemList() const { return list_; }
    // A valid index; the list raises "Index out of range." otherwise.
    Item* GetItem(int32_t index) const
    {
        if (list_ == nullptr || index < 0 || index >= list_->Count())
            KRaiseIndexOutOfRange();
        return (*list_)[index];
    }

    KEvent<KOnItemParams<Item*>>& OnItemCheck() { return onItemCheck_; }

protected:
    bool HasItemList() const override { return list_ != nullptr; }
    int32_t ItemCount() const override { return list_ != nullptr ? list_->Count() : 0; }
    uint8_t ItemFlags(int32_t index) const override { return (*list_)[index]->GetFlags(); }
    void SetItemFlagsAt(int32_t index, uint8_t flags) override { (*list_)[index]->SetFlags(flags); }
    KString ItemText(int32_t index) const override { return (*list_)[index]->GetText(); }
    KContentDataRef ItemContent(int32_t index, uint32_t flags) override
    {
        return (*list_)[index]->GetContent(this, flags);
    }
    void MoveItem(int32_t from, int32_t to) override { list_->Move(from, to); }
    void DeleteItemAt(int32_t index) override { delete list_->Take(index); }
    void DeleteAllItems() override
    {
        for (Item* item : *list_)
            delete item;
        list_->Clear();
    }
    void DeleteItemList() override
    {
        if (list_ == nullptr)
            return;
        DeleteAllItems();
        delete list_;
        list_ = nullptr;
    }
    void PostItemCheck(int32_t index) override
    {
        KOnItemParams<Item*> record;
        record.item = (*list_)[index];
        record.sender = this;
        onItemCheck_.Post(record);
    }

private:
    L* list_ = nullptr;
    KEvent<KOnItemParams<Item*>> onItemCheck_;
};

template <class L>
int32_t KListFindByName(const L& list, const KString& text)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (KStringUtils::CompareNoCase(list[i]->GetText(), text) == 0)
            return i;
    return -1;
}

using KListBoxItemList = KList<KListBoxItem*, 2>;
using KStringListBoxItemList = KList<KStringListBoxItem*, 2>;

extern template class KListBoxT<KListBoxItemList>;
extern template class KListBoxT<KStringListBoxItemList>;

// The "listbox" element of descriptions: list attributes, then one item per child "item".
class KListBox : public KListBoxT<KListBoxItemList>
{
public:
    // [user-interface]
    KListBox(KControl* parent, const KString& id) : KListBoxT<KListBoxItemList>(parent, id) {}
    ~KListBox() override;

    void LoadFromXml(KXMLItem* element) override;
};
