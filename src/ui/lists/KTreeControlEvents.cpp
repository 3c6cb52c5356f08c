// The tree control's reaction to the pointer and the keyboard.
#include <algorithm>

#include "ui/controls/KControlValue.h"  // KMouseWheelSteps
#include "ui/controls/KScrollBar.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/lists/KTreeControl.h"

namespace
{
// Turns pointer, wheel and key input into selection, check and open changes of the tree. OnEvent
// converts window coordinates to control coordinates and hands the event to a handler for its
// kind, which takes the exclusive tree lock before it reads or changes the selection. Clicks go
// through the row under the pointer and then the two hit tests, which GetCursor shares, so the
// link cursor appears exactly where a click toggles something. Keyboard steps and the wheel
// without a scroll bar end in MoveSelection, while paging changes the selection itself.
constexpr uint32_t KeyEnter = 13;
constexpr uint32_t KeySpace = 32;
constexpr uint32_t KeyPageUp = 33;
constexpr uint32_t KeyPageDown = 34;
constexpr uint32_t KeyEnd = 35;
constexpr uint32_t KeyHome = 36;
constexpr uint32_t KeyUp = 38;
constexpr uint32_t KeyDown = 40;

// Saturates instead of wrapping: an event x of INT32_MIN less a window position of 10 stays
// INT32_MIN.
int32_t Clamp32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }
}  // namespace

// ---------------------------------------------------------------- hit tests

bool KTreeControlBase::IsOnCheckBox(const KTreeControlItem* item, int32_t x) const
{
    if (item == nullptr || !GetItemChecksFlag() || !item->HasCheckBox())
        return false;
    const int64_t left = ContentLeft(GetLevel(item));
    // The right edge is exclusive, and the 64-bit left keeps the sum from overflowing.
    return x >= left && x < left + checkBoxSize_;
}

bool KTreeControlBase::IsOnExpander(const KTreeControlItem* item, int32_t x) const
{
    if (item == nullptr || !item->HasChildren())
        return false;
    // The whole indent column reacts, not just the drawn box. With margin 2, indent 14 and client
    // left 0, level 1 covers x 2 to 15 and level 2 covers 16 to 29, so the column ends where the
    // level's content or check box begins.
    const int64_t left = int64_t(GetClientRect().left) + leftMargin_ + int64_t(GetLevel(item) - 1) * indent_;
    return x >= left && x < left + indent_;
}

bool KTreeControlBase::ClickCheckBox(const KPoint& point)
{
    TreeLock tree(this, TreeLockShared);
    if (root_ == nullptr || !GetClientRect().Contains(point.x, point.y))
        return false;
    KTreeControlItem* item = ItemAtY(point.y);
    if (!IsOnCheckBox(item, point.x))
        return false;
    ToggleCheck(item);
    return true;
}

int32_t KTreeControlBase::GetCursor(int32_t x, int32_t y, void** handle)
{
    {
        // The inner block releases the shared lock before the base class is asked.
        TreeLock tree(this, TreeLockShared);
        if (root_ != nullptr && GetClientRect().Contains(x, y))
        {
            const KTreeControlItem* item = ItemAtY(y);
            if (IsOnCheckBox(item, x) || IsOnExpander(item, x))
            {
                if (handle != nullptr)
                    *handle = nullptr;
                return CursorLink;
            }
        }
    }
    return KControl::GetCursor(x, y, handle);
}

// ---------------------------------------------------------------- events

int32_t KTreeControlBase::OnEvent(KSystemEvent& event)
{
    // Without a root there are no rows to act on, so the base class gets the event.
    if (root_ == nullptr)
        return KControl::OnEvent(event);
    const int32_t x = Clamp32(int64_t(event.x) - GetWindowPositionX());
    const int32_t y = Clamp32(int64_t(event.y) - GetWindowPositionY());
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::LeftDoubleClick:
        if (!GetClientRect().Contains(x, y))
            return KControl::OnEvent(event);
        return PointerEvent(event, x, y);
    case KSystemEvent::MouseWheel: return WheelEvent(event);
    case KSystemEvent::KeyDown: return KeyDownEvent(event);
    // Releases of the keys KeyDownEvent handles are consumed too, so the base class never sees
    // half a key press. The two lists must stay in step.
    case KSystemEvent::KeyUp:
        switch (event.key)
        {
        case KeyEnter:
        case KeySpace:
        case KeyPageUp:
        case KeyPageDown:
        case KeyEnd:
        case KeyHome:
        case KeyUp:
        case KeyDown: return 1;
        default: return KControl::OnEvent(event);
        }
    default: return KControl::OnEvent(event);
    }
}

int32_t KTreeControlBase::PointerEvent(KSystemEvent& event, int32_t x, int32_t y)
{
    TreeLock tree(this, TreeLockExclusive);
    KTreeControlItem* item = ItemAtY(y);
    // A click below the last row is consumed and keeps the selection.
    if (item == nullptr)
        return 1;
    // Toggling a box or branch leaves the selection alone, and a double click there toggles like a
    // single one.
    if (IsOnCheckBox(item, x))
        ToggleCheck(item);
    else if (IsOnExpander(item, x))
        ToggleOpen(item);
    else
    {
        SetSelectedItem(item, true);
        if (event.kind == KSystemEvent::LeftDoubleClick)
            ToggleOpen(item);
    }
    return 1;
}

int32_t KTreeControlBase::WheelEvent(KSystemEvent& event)
{
    TreeLock tree(this, TreeLockExclusive);
    // A visible scroll bar takes the wheel, so the view scrolls and the selection stays.
    if (scrollBar_ != nullptr && scrollBar_->IsReallyVisible())
    {
        scrollBar_->OnEvent(event);
        return 1;
    }
    if (selected_ == nullptr)
        return 1;
    // Towards the user (a negative delta) moves the selection down.
    const int32_t steps = KMouseWheelSteps(event);
    KTreeControlItem* item = selected_;
    // Widened before negating, because -INT32_MIN does not fit into 32 bits.
    const int64_t count = steps < 0 ? -int64_t(steps) : int64_t(steps);
    for (int64_t i = 0; i < count; ++i)
    {
        KTreeControlItem* next = steps < 0 ? NextVisibleItem(item) : PreviousVisibleItem(item);
        if (next == nullptr)
            break;
        item = next;
    }
    // Moving once after the loop posts one selection event for the whole turn, and none when the
    // selection was already at the end.
    if (item != selected_)
        MoveSelection(item);
    return 1;
}

void KTreeControlBase::MoveSelection(KTreeControlItem* item)
{
    // Null arrives here when Up or Down finds no neighbour at either end of the tree.
    if (item == nullptr)
        return;
    SetSelectedItem(item, true);
    EnsureVisible(item);
}

void KTreeControlBase::PageUp() { PageBy(-1); }

void KTreeControlBase::PageDown() { PageBy(1); }

void KTreeControlBase::PageBy(int32_t direction)
{
    TreeLock tree(this, TreeLockExclusive);
    if (root_ == nullptr || selected_ == nullptr)
        return;
    InvalidateItem(selected_);
    KTreeControlItem* item = selected_;
    const int32_t page = GetRowsPerPage();
    // Stops early at the ends: with a page of 10 and the fourth shown row selected, paging up
    // takes three steps to the first row.
    for (int32_t i = 0; i < page; ++i)
    {
        KTreeControlItem* step = direction < 0 ? PreviousVisibleItem(item) : NextVisibleItem(item);
        if (step == nullptr)
            break;
        item = step;
    }
    selected_ = item;
    InvalidateItem(item);
    EnsureVisible(item);
    PostNotifyEvent(onSelectionChange_);
}

int32_t KTreeControlBase::KeyDownEvent(KSystemEvent& event)
{
    // PageUp and PageDown take this lock again, so it must allow nesting on one thread.
    TreeLock tree(this, TreeLockExclusive);
    switch (event.key)
    {
    case KeyEnter:
        if (selected_ != nullptr)
            ToggleOpen(selected_);
        return 1;
    case KeySpace:
        if (selected_ == nullptr)
            return 1;
        // Space falls back to opening or closing when the item shows no check box.
        if (GetItemChecksFlag() && selected_->HasCheckBox())
            ToggleCheck(selected_);
        else
            ToggleOpen(selected_);
        return 1;
    case KeyUp:
        if (selected_ != nullptr)
            MoveSelection(PreviousVisibleItem(selected_));
        return 1;
    case KeyDown:
        if (selected_ != nullptr)
            MoveSelection(NextVisibleItem(selected_));
        return 1;
    case KeyPageUp: PageUp(); return 1;
    case KeyPageDown: PageDown(); return 1;
    case KeyHome:
    case KeyEnd:
    {
        KTreeControlItem* item = event.key == KeyHome ? FirstShownItem() : LastShownItem();
        if (item == nullptr)
            return 1;
        SetSelectedItem(item, true);
        // The view back-fills after End, so the last item ends on the bottom row.
        SetFirstVisibleItem(item);
        return 1;
    }
    default: return KControl::OnEvent(event);
    }
}
