// The list box's reaction to the pointer and the keyboard, selection and check states.
#include <algorithm>

#include "ui/controls/KControlValue.h"  // KMouseWheelSteps
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KListBox.h"

namespace
{
using Item = KListBoxItemBaseWithFeatures;

// These are the Windows virtual-key codes; 33 to 40 run without a gap, and IsMoveKey depends on
// that.
constexpr uint32_t KeyEnter = 13;
constexpr uint32_t KeySpace = 32;
constexpr uint32_t KeyPageUp = 33;
constexpr uint32_t KeyPageDown = 34;
constexpr uint32_t KeyEnd = 35;
constexpr uint32_t KeyHome = 36;
constexpr uint32_t KeyLeft = 37;
constexpr uint32_t KeyUp = 38;
constexpr uint32_t KeyRight = 39;
constexpr uint32_t KeyDown = 40;
constexpr uint32_t KeyA = 65;

bool IsMoveKey(uint32_t key) { return key >= KeyPageUp && key <= KeyDown; }

// Callers work out positions and indices in 64 bits and saturate here, so an extreme sum ends far
// outside the list instead of wrapping round to a row that exists.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
}  // namespace

// ---------------------------------------------------------------- events

bool KListBoxBase::PointInside(int32_t x, int32_t y) const { return GetClientRect().Contains(x, y); }

// The index is validated before its flags are read, so callers such as GetCursor may pass the
// result of GetItemAt unchecked.
bool KListBoxBase::IsOnCheckBox(int32_t index, int32_t x, int32_t y)
{
    return GetItemChecksFlag() && IsValidIndex(index) && Item::HasCheckBoxOf(ItemFlags(index)) &&
           GetCheckBoxRect(index).Contains(x, y);
}

int32_t KListBoxBase::OnEvent(KSystemEvent& event)
{
    // With no items, keys and wheel go to the base class as well, so the handlers below can count
    // on at least one row.
    if (!HasItemList() || ItemCount() == 0)
        return KControl::OnEvent(event);
    // Turns the event's point into the list's own coordinates: x 300 with the list at 120 becomes
    // 180.
    const int32_t x = Clamp32(int64_t(event.x) - GetWindowPositionX());
    const int32_t y = Clamp32(int64_t(event.y) - GetWindowPositionY());
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown: LeftPress(event, x, y); return 1;
    case KSystemEvent::LeftButtonUp: return LeftRelease(event, x, y);
    case KSystemEvent::MouseMove:
        // With select-on-move, a plain move takes the same path as a press, and dragging rows is
        // then not reached.
        if (GetSelectOnMoveFlag())
            LeftPress(event, x, y);
        else if (buttonHeld_ && GetItemsMovableFlag())
            DragStep(x, y);
        return 1;
    case KSystemEvent::MouseWheel: return WheelEvent(event);
    case KSystemEvent::KeyDown: return KeyDownEvent(event);
    case KSystemEvent::KeyUp: return KeyUpEvent(event);
    default: return KControl::OnEvent(event);
    }
}

void KListBoxBase::LeftPress(KSystemEvent& event, int32_t x, int32_t y)
{
    // Cleared before the hit test, so a new press starts without a pending move end even when it
    // falls outside the list.
    itemsMoved_ = false;
    if (!PointInside(x, y))
        return;
    TreeLock tree(this, TreeLockExclusive);
    buttonHeld_ = true;
    const int32_t index = GetItemAt(x, y);
    if (!IsValidIndex(index))
        return;
    // Only a real press toggles: a "selectonmove" move over a check box selects the row.
    if (event.kind == KSystemEvent::LeftButtonDown && IsOnCheckBox(index, x, y))
    {
        ToggleItemCheck(index, true);
        return;
    }
    // Tested after the check box: a press on a disabled row's box goes to ToggleItemCheck, which
    // has its own rule for disabled rows.
    if (GetSkipDisabledFlag() && !Item::EnabledOf(ItemFlags(index)))
        return;
    OnItemClick(event, index);
}

int32_t KListBoxBase::LeftRelease(KSystemEvent& event, int32_t x, int32_t y)
{
    buttonHeld_ = false;
    // The end of a drag is reported before the position test, so letting go outside the list still
    // posts it. A press and release without a moved row posts nothing.
    if (itemsMoved_)
    {
        PostNotifyEvent(onItemMoveEnd_);
        itemsMoved_ = false;
    }
    if (!PointInside(x, y))
        return KControl::OnEvent(event);
    TreeLock tree(this, TreeLockExclusive);
    const int32_t index = GetItemAt(x, y);
    // OnItemClick below returns at once for a LeftButtonUp, so this release changes no selection
    // there.
    if (IsValidIndex(index) && index == currentIndex_)
        OnItemClick(event, index);
    return 1;
}

void KListBoxBase::DragStep(int32_t x, int32_t y)
{
    TreeLock tree(this, TreeLockExclusive);
    const int32_t target = GetItemAt(x, y);
    const int32_t current = currentIndex_;
    // Rows move only when the pointer reaches a different row; moves within the current row cost
    // nothing.
    if (!IsValidIndex(target) || target == current)
        return;
    const int32_t n = ItemCount();
    if (!GetMultiSelectFlag())
        MoveItem(current, target);
    else
    {
        // Every selected item moves by the same distance, keeping the selected items' order.
        const int32_t d = target - current;
        // Moving up goes from the top row down. A moved row lands at or above its old place, so
        // the indices still to be visited stay valid. "free" is the first slot not yet taken: with
        // rows 1 and 2 selected and d = -2, row 1 goes to 0 and row 2 to max(0, 1) = 1, so they do
        // not pile up at the edge.
        if (d < 0)
        {
            int32_t free = 0;
            for (int32_t j = 0; j < n; ++j)
                if (Item::SelectedOf(ItemFlags(j)))
                {
                    const int32_t to = std::clamp(std::max(j + d, free), 0, n - 1);
                    MoveItem(j, to);
                    free = to + 1;
                }
        }
        else
        {
            // The mirror case runs from the bottom up, with "limit" as the last slot still open.
            // With 5 rows, rows 2 and 3 selected and d = 2, row 3 goes to 4 and row 2 to 3.
            int32_t limit = n - 1;
            for (int32_t i = n - 1; i >= 0; --i)
                if (Item::SelectedOf(ItemFlags(i)))
                {
                    const int32_t to = std::clamp(std::min(i + d, limit), 0, n - 1);
                    MoveItem(i, to);
                    limit = to - 1;
                }
        }
    }
    // The next drag step measures its distance from here; if the current index stayed behind, the
    // same distance would be applied again.
    currentIndex_ = target;
    anchorIndex_ = target;
    EnsureVisible(target);
    Invalidate();
    PostNotifyEvent(onItemMove_);
    // Tells LeftRelease that it has a move end to post.
    itemsMoved_ = true;
}

int32_t KListBoxBase::WheelEvent(KSystemEvent& event)
{
    TreeLock tree(this, TreeLockShared);
    // While the pointer picks the row, the wheel is swallowed and moves nothing.
    if (GetSelectOnMoveFlag())
        return 1;
    // A visible scroll bar takes the wheel; the current row is moved only when there is none to
    // scroll.
    if (scrollBar_ != nullptr && scrollBar_->IsReallyVisible())
    {
        scrollBar_->OnEvent(event);
        return 1;
    }
    // With a fixed row height, one step goes a whole line of the grid: from index 10 with 3
    // columns, one positive step gives 7.
    int64_t steps = KMouseWheelSteps(event);
    if (GetEffectiveItemHeight() != 0)
        steps *= Columns();
    OnItemClick(event, Clamp32(int64_t(currentIndex_) - steps));
    return 1;
}

int32_t KListBoxBase::KeyDownEvent(KSystemEvent& event)
{
    const uint32_t key = event.key;
    const bool fixed = GetEffectiveItemHeight() != 0;
    const int32_t columns = Columns();
    const int64_t current = currentIndex_;
    // Every navigation key ends in OnItemClick with the key event itself, so Shift and Ctrl act on
    // keys as they do on the mouse. An index outside the list is dropped there.
    const auto click = [&](int64_t index) { OnItemClick(event, Clamp32(index)); };
    switch (key)
    {
    // The first case that applies wins: toggling the selection in multi-select mode, then the
    // check box, then the onEnter_ handlers, then the base class. KeyUpEvent repeats these
    // conditions, so a change here is needed there too.
    case KeyEnter:
    {
        TreeLock tree(this, TreeLockShared);
        if (GetMultiSelectFlag())
        {
            SetItemSelected(currentIndex_, !Item::SelectedOf(GetItemFlags(currentIndex_)), true);
            return 1;
        }
        if (GetItemChecksFlag() && Item::HasCheckBoxOf(GetItemFlags(currentIndex_)))
        {
            ToggleItemCheck(currentIndex_, true);
            return 1;
        }
        KOnNotifyParams record;
        record.sender = this;
        // When Post returns false the key counts as unhandled and goes on to the base class.
        if (onEnter_.Post(record))
            return 1;
        return KControl::OnEvent(event);
    }
    case KeySpace:
    {
        // Space checks or unchecks, as the help page says; without checks it is not the list's.
        TreeLock tree(this, TreeLockShared);
        if (GetItemChecksFlag() && Item::HasCheckBoxOf(GetItemFlags(currentIndex_)))
        {
            ToggleItemCheck(currentIndex_, true);
            return 1;
        }
        return KControl::OnEvent(event);
    }
    case KeyPageUp:
    {
        TreeLock tree(this, TreeLockExclusive);
        click(current - visibleCount_);
        return 1;
    }
    case KeyPageDown:
    {
        TreeLock tree(this, TreeLockExclusive);
        click(current + visibleCount_);
        return 1;
    }
    case KeyEnd:
    {
        TreeLock tree(this, TreeLockExclusive);
        click(int64_t(ItemCount()) - 1);
        return 1;
    }
    case KeyHome:
    {
        TreeLock tree(this, TreeLockExclusive);
        click(0);
        return 1;
    }
    case KeyLeft:
    case KeyRight:
    {
        TreeLock tree(this, TreeLockShared);
        // In a single column there is no neighbour to the side, but the key is still consumed.
        if (columns <= 1)
            return 1;
        const bool left = key == KeyLeft;
        // Fixed-height rows are numbered along the lines of the grid: in 3 columns, index 4 has 3
        // and 5 at its sides, 1 above and 7 below.
        if (fixed)
        {
            click(current + (left ? -1 : 1));
            return 1;
        }
        // With varying heights the neighbour is found by geometry: the middle of the current row
        // is shifted by one column width and hit-tested at the same top. A row from 100 to 199
        // with width 100 has its middle at 149 and probes x 49 or 249.
        const KRect r = GetItemRect(currentIndex_);
        const KRect& client = GetClientRect();
        const int32_t width = ColumnWidth();
        const int64_t middle = (int64_t(r.left) + r.right) / 2;
        if (left)
        {
            // Already in the leftmost column, so the key goes to the first visible row instead of
            // probing outside the client area.
            if (int64_t(r.left) < int64_t(client.left) + width)
                click(firstVisibleIndex_);
            else
                click(GetItemAt(Clamp32(middle - width), r.top));
        }
        else
        {
            // The same in the rightmost column, where the target is the last visible row.
            if (int64_t(r.right) > int64_t(client.right) - width)
                click(int64_t(firstVisibleIndex_) + visibleCount_ - 1);
            else
                click(GetItemAt(Clamp32(middle + width), r.top));
        }
        return 1;
    }
    case KeyUp:
    {
        TreeLock tree(this, TreeLockShared);
        click(current - (fixed ? columns : 1));
        return 1;
    }
    case KeyDown:
    {
        TreeLock tree(this, TreeLockShared);
        click(current + (fixed ? columns : 1));
        return 1;
    }
    case KeyA:
        // Without Ctrl, or in single-select mode, the letter is left to the base class.
        if (GetMultiSelectFlag() && (event.modifiers & KSystemEvent::ModifierControl))
        {
            SelectAll(true, true);
            return 1;
        }
        return KControl::OnEvent(event);
    default: return KControl::OnEvent(event);
    }
}

// Consumes the release of keys whose press KeyDownEvent handles, so the base class does not get a
// release without its press. For Enter the handlers are counted, not posted to, because the press
// has already notified them.
int32_t KListBoxBase::KeyUpEvent(KSystemEvent& event)
{
    const uint32_t key = event.key;
    if (key == KeyEnter)
    {
        const bool checks = GetItemChecksFlag() && Item::HasCheckBoxOf(GetItemFlags(currentIndex_));
        if (GetMultiSelectFlag() || checks || onEnter_.GetHandlerCount() > 0)
            return 1;
        return KControl::OnEvent(event);
    }
    if (key == KeySpace && GetItemChecksFlag() && Item::HasCheckBoxOf(GetItemFlags(currentIndex_)))
        return 1;
    if (IsMoveKey(key))
        return 1;
    return KControl::OnEvent(event);
}

int32_t KListBoxBase::GetCursor(int32_t x, int32_t y, void** handle)
{
    {
        // The lock ends with this block, before the base class is asked for its cursor.
        TreeLock tree(this, TreeLockShared);
        const int32_t index = GetItemAt(x, y);
        if (IsOnCheckBox(index, x, y))
        {
            // The result is one of the list's cursor constants, so no handle is left for the
            // caller to use.
            if (handle != nullptr)
                *handle = nullptr;
            return Item::EnabledOf(ItemFlags(index)) ? CursorLink : CursorNo;
        }
    }
    return KControl::GetCursor(x, y, handle);
}

// ---------------------------------------------------------------- selection

void KListBoxBase::OnItemClick(KSystemEvent& event, int32_t index)
{
    // Presses, moves, wheel steps and keys all arrive here, and their computed indices may lie
    // outside the list.
    if (event.kind == KSystemEvent::LeftButtonUp || !IsValidIndex(index))
        return;
    if (!GetMultiSelectFlag())
    {
        SelectItem(index, true);
        return;
    }
    TreeLock tree(this, TreeLockExclusive);
    const bool control = (event.modifiers & KSystemEvent::ModifierControl) != 0;
    const bool shift = (event.modifiers & KSystemEvent::ModifierShift) != 0;
    // A click on the current row without Ctrl keeps the selection, which lets DragStep move
    // several rows together. No notification yet: one is posted at the end for the whole click.
    if (index != currentIndex_ && !control)
        SelectAll(false, false);
    if (shift)
    {
        // The anchor is clamped because it may lie outside the list, and it stays put so that a
        // range can be changed: with anchor 2, Shift on 5 selects 2 to 5, and Shift on 3 then
        // leaves 2 to 3.
        const int32_t anchor = std::clamp(anchorIndex_, 0, ItemCount() - 1);
        const int32_t from = std::min(index, anchor), to = std::max(index, anchor);
        for (int32_t i = from; i <= to; ++i)
        {
            const uint8_t f = ItemFlags(i);
            if (!Item::SelectedOf(f))
            {
                SetItemFlagsAt(i, uint8_t(f | Item::ItemSelected));
                InvalidateItem(i);
            }
        }
        InvalidateItem(index);
        InvalidateItem(currentIndex_);
        // Set directly, because SelectItem would also move the anchor.
        currentIndex_ = index;
    }
    else if (control)
    {
        // Ctrl flips this row and leaves the others; SelectItem then makes it the current row and
        // the new anchor.
        SetItemSelected(index, !Item::SelectedOf(ItemFlags(index)), false);
        InvalidateItem(index);
        SelectItem(index, false);
    }
    else
    {
        if (index != currentIndex_)
        {
            SetItemFlagsAt(index, uint8_t(ItemFlags(index) | Item::ItemSelected));
            InvalidateItem(index);
        }
        InvalidateItem(index);
        SelectItem(index, false);
    }
    PostNotifyEvent(onSelectionChange_);
}

// Moves the current row and the anchor but leaves the selected flags alone. Choosing the current
// row again, or an invalid index, neither repaints nor notifies.
void KListBoxBase::SelectItem(int32_t index, bool notify)
{
    if (!HasItemList() || !IsValidIndex(index) || index == currentIndex_)
        return;
    TreeLock tree(this, TreeLockExclusive);
    if (GetEffectiveItemHeight() != 0)
    {
        // The old row has to be invalidated before currentIndex_ is overwritten, or it would keep
        // its current-row look.
        InvalidateItem(currentIndex_);
        currentIndex_ = index;
        anchorIndex_ = index;
        InvalidateItem(index);
    }
    else
    {
        Invalidate();
        currentIndex_ = index;
        anchorIndex_ = index;
    }
    EnsureVisible(currentIndex_);
    if (notify)
        PostNotifyEvent(onSelectionChange_);
}

void KListBoxBase::SetItemSelected(int32_t index, bool selected, bool notify)
{
    // Does nothing in single-select mode; LoadState relies on this and calls it without testing
    // the mode.
    if (!GetMultiSelectFlag() || !IsValidIndex(index))
        return;
    TreeLock tree(this, TreeLockExclusive);
    const uint8_t f = ItemFlags(index);
    // An unchanged row causes no repaint and no event.
    if (Item::SelectedOf(f) == selected)
        return;
    SetItemFlagsAt(index, selected ? uint8_t(f | Item::ItemSelected) : uint8_t(f & ~Item::ItemSelected));
    InvalidateItem(index);
    if (notify)
        PostNotifyEvent(onSelectionChange_);
}

void KListBoxBase::SelectAll(bool select, bool notify)
{
    if (!HasItemList() || !GetMultiSelectFlag())
        return;
    TreeLock tree(this, TreeLockExclusive);
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t f = ItemFlags(i);
        const uint8_t next = select ? uint8_t(f | Item::ItemSelected) : uint8_t(f & ~Item::ItemSelected);
        // Flags are written only where they differ, and one notification covers the whole list.
        if (next != f)
            SetItemFlagsAt(i, next);
    }
    if (notify)
        PostNotifyEvent(onSelectionChange_);
    Invalidate();
}

// ---------------------------------------------------------------- checks

void KListBoxBase::SetItemCheck(int32_t index, int32_t checkState, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!IsValidIndex(index))
        return;
    const uint8_t f = ItemFlags(index);
    // Bits of checkState outside the mask are dropped, so a caller cannot disturb the other flags
    // of the row.
    const uint8_t state = uint8_t(checkState & Item::ItemCheckMask);
    // The enabled flag is not tested here; the toggling methods do that, while LoadState may
    // restore a check on a disabled row.
    if ((f & Item::ItemCheckMask) == state)
        return;
    SetItemFlagsAt(index, uint8_t((f & ~Item::ItemCheckMask) | state));
    InvalidateItem(index);
    if (notify)
        PostItemCheck(index);
}

void KListBoxBase::SetSelectedItemsCheck(int32_t checkState, bool notify)
{
    if (!GetMultiSelectFlag())
        return;
    TreeLock tree(this, TreeLockExclusive);
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t f = ItemFlags(i);
        // Disabled rows keep their check even when selected. Rows that already have the state post
        // no event, because SetItemCheck returns early.
        if (Item::SelectedOf(f) && Item::EnabledOf(f))
            SetItemCheck(i, checkState, notify);
    }
    Invalidate();
}

void KListBoxBase::ToggleItemCheck(int32_t index, bool notify)
{
    TreeLock tree(this, TreeLockExclusive);
    if (!IsValidIndex(index))
        return;
    const uint8_t f = ItemFlags(index);
    // Any state other than zero turns off. The row that was hit decides for the whole selection:
    // with rows 1 (on), 2 and 3 (off) selected, toggling row 2 turns all three on, and only 2 and
    // 3 report a change.
    const int32_t next = (f & Item::ItemCheckMask) == 0 ? KCheckBoxStateOn : KCheckBoxStateOff;
    if (GetMultiSelectFlag() && Item::SelectedOf(f))
        SetSelectedItemsCheck(next, notify);
    else if (Item::EnabledOf(f))
        SetItemCheck(index, next, notify);
}
