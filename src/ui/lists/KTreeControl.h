#pragma once
// KTreeControlT<T>: the tree control of the framework. It shows a tree of items of type T (a
// KTreeControlItem or a node type derived from it) as rows: each row indented by its level, joined
// to its parent by connector lines, with an expander box when the item has children, optionally a
// check box, and the item's caption. One item is selected; branches open and close; a vertical
// scroll bar scrolls the rows; the open, check, selection and scroll state is saved with the
// window's state.
//
// The logic lives in the non-template KTreeControlBase (KTreeControl.cpp, KTreeControlEvents.cpp,
// KTreeControlState.cpp), which works on KTreeControlItem pointers and reaches a node type's
// lazy children through the item's virtual hooks (KTreeControlItem.h). The template types the
// root, the walkers' answers and the two item events for T, so each node type costs little code.
//
// Shown items: with "showroot" on, the root and every item whose ancestors are all open; with it
// off the same without the root (the root's children start the tree whatever its open flag says).
// The level used for geometry is depth + 1 with the root shown and depth without, so top-level
// rows always have level 1.
//
// Trees run on the user-interface thread only: reads take the root window's tree lock shared,
// every change of selection, scrolling and flags takes it exclusively. All events are posted.
#include <cstdint>
#include <type_traits>

#include "core/KEvent.h"
#include "core/KString.h"
#include "ui/controls/KCaptionButton.h"  // KOnItemParams
#include "ui/controls/KCheckBox.h"       // KCheckBoxState
#include "ui/controls/KControl.h"
#include "ui/lists/KTreeControlItem.h"

class KDrawer;
class KScrollBar;
class KSystemEvent;
class KXMLItem;

// ---------------------------------------------------------------- the non-template core

class KTreeControlBase : public KControl
{
public:
    // The tree's options: bits of the flag block's derived-control bytes.
    enum TreeFlag : int32_t
    {
        FlagItemChecks = FlagDerivedFirst + 2,
        FlagShowRoot,
        FlagOwnsRoot,
    };
    static_assert(int32_t(FlagOwnsRoot) < int32_t(FlagCount), "the options fit into the flag block");

    // The standard cursor over a check box or an expander.
    static constexpr int32_t CursorLink = 4;

    // [user-interface] Builds the control (type "treecontrol"), the scroll bar "VScrollBar" in a
    // right side layout and the default size of the type; the row height and the check box size
    // are the style's "defaulttreeitemheight" and "treeitemcheckboxsize".
    KTreeControlBase(KControl* parent, const KString& id);
    // Deletes an owned root.
    ~KTreeControlBase() override;

    // ------------------------------------------------------------ KControl slots, each [user-interface]
    // The tree attributes "showroot", "itemchecks", "itemheight", "minvisiblerows".
    void LoadFromXml(KXMLItem* element) override;
    // Width 0, height = scaled row height x minimal visible rows.
    void GetMinimalSize(int32_t& width, int32_t& height) override;
    // 3: the tree stretches on both axes.
    int32_t GetStretchFlags() override;
    void Layout() override;
    void Paint(KDrawer* drawer) override;
    // UpdateScroll, then the whole control repaints.
    void Actualise() override;
    void GetHelpText(KXMLItem* element) override;
    int32_t OnEvent(KSystemEvent& event) override;
    // "link" over an item's check box or expander.
    int32_t GetCursor(int32_t x, int32_t y, void** handle) override;
    // "selected" and "firstvisible" paths and the items' open and check states.
    bool SaveState(KXMLItem* element) override;
    void LoadState(KXMLItem* element) override;

    // ------------------------------------------------------------ the tree's own slots, each [user-interface]
    // Slot 40: one row (background, lines, expander, content, check box) into the row rectangle.
    virtual void PaintItem(KDrawer* drawer, const KRect& rect, KTreeControlItem* item);
    // Slot 41: "check", "open" and the children's "item" elements of the item's subtree into the
    // element; true when it wrote anything.
    virtual bool SaveItemState(KTreeControlItem* item, KXMLItem* element);
    // Slot 42: the check states and open flags of the item's subtree from the element; children
    // are matched by name without regard to case, names that match no child are skipped.
    virtual void LoadItemState(KTreeControlItem* item, KXMLItem* element);
    // Opens or closes an item with children (see the .cpp); lazy items read their children first.
    virtual void ToggleOpen(KTreeControlItem* item);

    // ------------------------------------------------------------ items, each [user-interface]
    // Items passed in must belong to this tree; an item outside it is ignored.
    KTreeControlItem* GetRootItem() const { return root_; }
    KTreeControlItem* GetSelectedItem() const { return selected_; }
    // Repaints the old and the new row; notify posts the selection event.
    void SetSelectedItem(KTreeControlItem* item, bool notify);
    // Enabled items only: off becomes on, on and grayed become off; posts the check event.
    void ToggleCheck(KTreeControlItem* item);
    void ToggleItemCheck(KTreeControlItem* item) { ToggleCheck(item); }
    // Opens or closes every ancestor of the item.
    void SetAncestorsOpen(KTreeControlItem* item, bool open);
    // A shown item becomes the top row (its ancestors opened); posts the scroll event.
    void SetFirstVisibleItem(KTreeControlItem* item);
    // Scrolls as little as needed to bring the item into view.
    void EnsureVisible(KTreeControlItem* item);
    void ScrollIntoView(KTreeControlItem* item) { EnsureVisible(item); }
    // The selection moves by up to a page of shown items and is brought into view.
    void PageUp();
    void PageDown();
    // The check box under the point (control coordinates) toggles; false when none is there.
    bool ClickCheckBox(const KPoint& point);
    // Deletes the item with its subtree: the root empties the tree; any other item hands the
    // selection to the row shown before it (notify posts the selection event).
    void RemoveItem(KTreeControlItem* item, bool notify);
    // The root, its children and everything else are the owner's; a root deletes its old one
    // only when the tree owns it.
    void DeleteAllItems() { RemoveItem(root_, false); }

    // ------------------------------------------------------------ walkers (shared lock), each [user-interface]
    // The root, or the root's first child when the root is hidden; null without any.
    KTreeControlItem* FirstShownItem() const;
    // The cached top row, else the first shown item (then cached).
    KTreeControlItem* FirstVisibleItem();
    // The next shown item in display order, or null.
    KTreeControlItem* NextVisibleItem(const KTreeControlItem* item) const;
    // The previous shown item, or null (the hidden root is never returned).
    KTreeControlItem* PreviousVisibleItem(const KTreeControlItem* item) const;
    KTreeControlItem* LastShownItem() const;
    // The item at an index among the shown items, or null.
    KTreeControlItem* ItemAtIndex(int32_t index) const;
    // The index among the shown items; -1 when the item is not shown.
    int32_t IndexOfItem(const KTreeControlItem* item) const;
    // The row at a y position (control coordinates) counted from the top row, or null.
    KTreeControlItem* ItemAtY(int32_t y);
    // The row of an item among the visible rows + 1 (control coordinates); (0, 0, -1, -1) when
    // it is not among them.
    KRect GetItemRect(const KTreeControlItem* item);
    void InvalidateItem(const KTreeControlItem* item);
    // The index of the first child whose text equals the name without regard to case; -1 when
    // none (lazy children are read first).
    int32_t FindChildByName(KTreeControlItem* item, const KString& name) const;
    // The geometry level of an item: depth + 1 with the root shown, depth without.
    int32_t GetLevel(const KTreeControlItem* item) const;
    // Whether the item is one of the shown items.
    bool IsShown(const KTreeControlItem* item) const;

    // ------------------------------------------------------------ paths of saved states
    // A flat list of "item" children with "id" = the item's text per level from the top level
    // down to the item, into the element; the root and items with an empty text are left out.
    // True when it wrote anything.
    bool SavePath(const KTreeControlItem* item, KXMLItem* element) const;
    // Follows such a list from the root (names matched without regard to case) and answers the
    // deepest item reached (the root when nothing matched), or null without a root.
    KTreeControlItem* FindItemByPath(KXMLItem* element) const;

    // ------------------------------------------------------------ scrolling, each [user-interface]
    // Visible rows, shown rows, the first row index and the scroll bar from the tree (see the .cpp).
    void UpdateScroll();
    // Rows that fit the client height.
    int32_t GetRowsPerPage() const;
    // The row height in pixels (scaled by the style's vertical factor, at least 1).
    int32_t GetScaledRowHeight() const;
    // [user-interface] The scroll bar's notify handler: the item at the bar's position becomes the
    // top row.
    void OnScrollBar(KOnNotifyParams* params);

    // ------------------------------------------------------------ fields
    int32_t GetVisibleRows() const { return visibleRows_; }
    int32_t GetShownRows() const { return shownRows_; }
    int32_t GetFirstRowIndex() const { return firstRowIndex_; }
    int32_t GetRowsBelow() const { return rowsBelow_; }
    KScrollBar* GetScrollBar() const { return scrollBar_; }
    // The row height as set (style units).
    int32_t GetRowHeight() const { return rowHeight_; }
    void SetRowHeight(int32_t height);
    int32_t GetLeftMargin() const { return leftMargin_; }
    int32_t GetIndent() const { return indent_; }
    int32_t GetLineOffset() const { return lineOffset_; }
    int32_t GetConnectorGap() const { return connectorGap_; }
    int32_t GetExpanderSize() const { return expanderSize_; }
    int32_t GetCheckBoxSize() const { return checkBoxSize_; }
    int32_t GetCheckGap() const { return checkGap_; }
    int32_t GetMinimalVisibleRows() const { return minimalVisibleRows_; }
    void SetMinimalVisibleRows(int32_t rows) { minimalVisibleRows_ = rows; }

    KEvent<KOnNotifyParams>& OnSelectionChange() { return onSelectionChange_; }
    KEvent<KOnNotifyParams>& OnScroll() { return onScroll_; }

#define KTREECONTROL_FLAG(Name)                                                                                        \
    bool Get##Name##Flag() const { return GetFlag(Flag##Name); }                                                       \
    void Set##Name##Flag(bool on) { SetFlag(Flag##Name, on); }
    KTREECONTROL_FLAG(ItemChecks)
    KTREECONTROL_FLAG(ShowRoot)
    KTREECONTROL_FLAG(OwnsRoot)
#undef KTREECONTROL_FLAG

protected:
    // [user-interface] The root becomes the item (see the .cpp); the template types it.
    void SetRootItem(KTreeControlItem* item);
    // Posts the check and open events with the item; the template types them.
    virtual void PostItemCheck(KTreeControlItem* item) = 0;
    virtual void PostItemOpen(KTreeControlItem* item) = 0;
    // Before a branch goes away (closed lazily, removed): a selection or top row inside it moves
    // to the branch's item, so that no pointer into the branch survives.
    void ForgetItemsBelow(KTreeControlItem* item);
    // Whether the item lies in this tree.
    bool Owns(const KTreeControlItem* item) const;
    // The window is open (the root's open flag).
    bool IsWindowOpen() const;
    void PostNotifyEvent(KEvent<KOnNotifyParams>& event);

private:
    // Up (negative direction) or down by a page of shown items.
    void PageBy(int32_t direction);
    // Hit tests in control coordinates (KTreeControlEvents.cpp).
    bool IsOnCheckBox(const KTreeControlItem* item, int32_t x) const;
    bool IsOnExpander(const KTreeControlItem* item, int32_t x) const;
    int32_t PointerEvent(KSystemEvent& event, int32_t x, int32_t y);
    int32_t WheelEvent(KSystemEvent& event);
    int32_t KeyDownEvent(KSystemEvent& event);
    // Selects (notify) and brings into view; nothing for null.
    void MoveSelection(KTreeControlItem* item);
    // The x of a level's content without check box: client left + left margin + indent x level.
    int32_t ContentLeft(int32_t level) const;

    KTreeControlItem* root_ = nullptr;
    KTreeControlItem* selected_ = nullptr;
    KTreeControlItem* firstVisible_ = nullptr;
    int32_t visibleRows_ = 1;
    int32_t shownRows_ = 1;
    int32_t firstRowIndex_ = 0;
    int32_t rowsBelow_ = 0;
    KScrollBar* scrollBar_ = nullptr;
    int32_t lines_ = 1;
    int32_t rowHeight_ = 0;
    int32_t leftMargin_ = 2;
    int32_t indent_ = 14;
    int32_t lineOffset_ = 5;
    int32_t connectorGap_ = 4;
    int32_t expanderSize_ = 9;
    int32_t checkBoxSize_ = 0;
    int32_t checkGap_ = 4;
    int32_t minimalVisibleRows_ = 2;
    KEvent<KOnNotifyParams> onSelectionChange_;
    KEvent<KOnNotifyParams> onScroll_;
};

// ---------------------------------------------------------------- the template

template <class T>
class KTreeControlT : public KTreeControlBase
{
public:
    using Item = T;
    static_assert(std::is_base_of_v<KTreeControlItem, T>, "tree items derive from KTreeControlItem");

    // [user-interface]
    KTreeControlT(KControl* parent, const KString& id) : KTreeControlBase(parent, id) {}
    ~KTreeControlT() override = default;

    // [user-interface] When the item differs from the root: an owned old root is deleted, the item
    // becomes the root and, with the window open, the selection and the top row are cleared, the
    // tree actualised and repainted.
    void SetRoot(T* item) { SetRootItem(item); }
    // [user-interface] A new empty root (enabled, open, with a check box; an empty caption).
    T* CreateRoot() requires std::is_default_constructible_v<T>
    {
        T* item = new T();
        SetRootItem(item);
        return item;
    }

    T* GetRoot() const { return Cast(GetRootItem()); }
    T* GetSelected() const { return Cast(GetSelectedItem()); }
    T* GetFirstVisible() { return Cast(FirstVisibleItem()); }
    T* GetItemAtIndex(int32_t index) const { return Cast(ItemAtIndex(index)); }
    T* GetNextVisible(const T* item) const { return Cast(NextVisibleItem(item)); }
    T* GetPreviousVisible(const T* item) const { return Cast(PreviousVisibleItem(item)); }
    T* GetItemAtY(int32_t y) { return Cast(ItemAtY(y)); }

    // Posted with the item when its check state is toggled and when it is opened or closed.
    KEvent<KOnItemParams<T*>>& OnItemCheck() { return onItemCheck_; }
    KEvent<KOnItemParams<T*>>& OnItemOpen() { return onItemOpen_; }

    // Every item of this tree is a T.
    static T* Cast(KTreeControlItem* item) { return static_cast<T*>(item); }

protected:
    void PostItemCheck(KTreeControlItem* item) override { PostItem(onItemCheck_, item); }
    void PostItemOpen(KTreeControlItem* item) override { PostItem(onItemOpen_, item); }

private:
    void PostItem(KEvent<KOnItemParams<T*>>& event, KTreeControlItem* item)
    {
        KOnItemParams<T*> record;
        record.item = Cast(item);
        record.sender = this;
        event.Post(record);
    }

    KEvent<KOnItemParams<T*>> onItemCheck_;
    KEvent<KOnItemParams<T*>> onItemOpen_;
};

extern template class KTreeControlT<KTreeControlItem>;

// The "treecontrol" element of descriptions: the tree attributes, then the item tree from the
// first child "item" (one empty "item" is added to an element without one).
class KTreeControl : public KTreeControlT<KTreeControlItem>
{
public:
    // [user-interface]
    KTreeControl(KControl* parent, const KString& id) : KTreeControlT<KTreeControlItem>(parent, id) {}
    ~KTreeControl() override;

    void LoadFromXml(KXMLItem* element) override;
};
