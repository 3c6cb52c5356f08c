// Focus, pointer owner and hover: the tab ring and the focus moves, the pointer owner's path with
// the system capture, the hover chain with its enter and leave events, the cursor shown over a
// control, the pointer and modifier queries, and the topmost window opened over an owner.
#include <vector>

#include "plugin/KAudioPlugin.h"  // KGetTabletMode
#include "ui/controls/KControl.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyle.h"

namespace
{
// Trees and owner chains are far smaller; the bounds only keep a damaged one from looping.
constexpr int kMaxDepth = 4096;
constexpr int kMaxWindowDepth = 64;

// May be null; the callers here test for it and do without the system then.
KWindowSystem* System() { return KGetControlServices().GetWindowSystem(); }

// An enter or leave event for the control at the current pointer position and modifier keys.
void SendCrossing(KControl* control, uint32_t kind)
{
    // RouteEvent treats enter and leave as notifications: they stay with this control and are not
    // routed to the child under the point.
    KSystemEvent event;
    event.kind = kind;
    control->GetWindowMousePosition(event.x, event.y);
    event.modifiers = KControl::GetModifierKeys();
    control->DispatchEvent(event);
}

bool IsOpenOverOwner(const KControl* window)
{
    // A shown window without a width or height does not count as open, so it blocks nothing.
    return window->GetShownOverOwnerFlag() && window->GetShownFlag() && window->GetVisibleFlag() &&
           window->GetEffectiveWidth() > 0 && window->GetEffectiveHeight() > 0;
}

KControl* FirstOpenOwned(const KControl* window, int depth)
{
    if (depth > kMaxWindowDepth)
        return nullptr;
    // An open window is returned before its own owned ones are looked at. A closed one is still
    // searched, because a window owned by it may be open.
    for (KControl* owned : const_cast<KControl*>(window)->GetOwnedWindows())
    {
        if (IsOpenOverOwner(owned))
            return owned;
        if (KControl* deeper = FirstOpenOwned(owned, depth + 1))
            return deeper;
    }
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------- the tab ring and the focus

KControl* KControl::BuildTabOrder()
{
    TreeLock guard(this, TreeLockExclusive);
    // Linked to itself first, so a control without children is a complete ring of one.
    nextInTabOrder_ = this;
    previousInTabOrder_ = this;
    KControl* last = this;
    for (KControl* child : children_)
        last = child->LinkTabOrder(last);
    // Closes the ring in both directions; a walk from any member then comes back to its start
    // instead of running into a null link.
    last->nextInTabOrder_ = this;
    previousInTabOrder_ = last;
    return last;
}

bool KControl::IsFocusable() const
{
    TreeLock guard(this, TreeLockShared);
    // SetFocus applies the same test, so a press cannot focus a control without the tab-stop flag
    // either.
    if (!GetTabStopFlag() || !GetInputFlag() || !IsEffectivelyEnabled())
        return false;
    if (IsReallyVisible())
        return true;
    // While a window is being built, controls without a size can take the focus.
    return !KGetControlServices().IsSystemWindowVisible(root_);
}

int32_t KControl::SetFocus()
{
    // Happens before the tests below, so asking the root for the focus activates the window even
    // when the focus does not move.
    if (IsRoot())
        ActivateWindow();
    KControl* previous = nullptr;
    {
        TreeLock guard(this, TreeLockExclusive);
        // Asking again for a focus already held sends no events and answers 0.
        if (root_->focusedControl_ == this || !IsFocusable())
            return 0;
        previous = root_->focusedControl_;
        root_->focusedControl_ = this;
        // The focused control must end the path; a link left from an earlier focus would carry its
        // keys on to a descendant.
        focusPathChild_ = nullptr;
        // Relinks the ancestors up to the root. Links in the branch that lost the focus may
        // remain, but the path from the root no longer leads to them.
        for (KControl* c = this; c->parent_ != nullptr; c = c->parent_)
            c->parent_->focusPathChild_ = c;
    }
    // Both events go out after the links are changed and the guard has ended, the loss first; its
    // handler already finds the new control as the focused one.
    if (previous != nullptr)
    {
        KSystemEvent lost;
        lost.kind = KSystemEvent::FocusLost;
        previous->DispatchEvent(lost);
    }
    KSystemEvent gained;
    gained.kind = KSystemEvent::FocusGained;
    DispatchEvent(gained);
    return 1;
}

KControl* KControl::FocusNext() { return FocusAlongRing(&KControl::nextInTabOrder_); }

KControl* KControl::FocusPrevious() { return FocusAlongRing(&KControl::previousInTabOrder_); }

KControl* KControl::FocusAlongRing(KControl* KControl::*step)
{
    KControl* found = nullptr;
    {
        TreeLock guard(this, TreeLockShared);
        int steps = 0;
        // Starts beside this control and stops on coming back to it, so null means that no other
        // control can take the focus. The bound is 4096 * 16 = 65536 steps.
        for (KControl* c = this->*step; c != nullptr && c != this && steps < kMaxDepth * 16; c = c->*step, ++steps)
            if (c->IsFocusable())
            {
                found = c;
                break;
            }
    }
    if (found != nullptr)
        found->SetFocus();
    return found;
}

// ---------------------------------------------------------------- the pointer owner

void KControl::SetPointerOwner()
{
    std::vector<KControl*> left;
    {
        TreeLock guard(this, TreeLockExclusive);
        // The owner is the end of the path, so pointer events stop here instead of going on to a
        // child.
        pointerPathChild_ = nullptr;
        for (KControl* c = this; c->parent_ != nullptr; c = c->parent_)
        {
            KControl* parent = c->parent_;
            parent->pointerPathChild_ = c;
            // The hover chain is made to follow the path. Controls pushed out of it are collected,
            // to be told once the guard has ended.
            if (parent->hoveredChild_ != c)
            {
                if (parent->hoveredChild_ != nullptr)
                    left.push_back(parent->hoveredChild_);
                parent->hoveredChild_ = c;
            }
        }
    }
    // The parents already point to the new chain, and MouseLeave clears a parent's link only if it
    // still names the leaving control, so the new links survive.
    for (KControl* old : left)
        old->MouseLeave();
    if (KWindowSystem* system = System())
        system->SetCapture(root_, true);
}

void KControl::ReleasePointerOwner()
{
    {
        TreeLock guard(this, TreeLockExclusive);
        // Clears the links above this control; the loop below follows the path downwards from it.
        for (KControl* c = this; c->parent_ != nullptr; c = c->parent_)
            c->parent_->pointerPathChild_ = nullptr;
        // A window that starts a move or resize releases whatever owned the pointer below it.
        KControl* c = this;
        for (int i = 0; i < kMaxDepth && c != nullptr; ++i)
        {
            KControl* next = c->pointerPathChild_;
            c->pointerPathChild_ = nullptr;
            c = next;
        }
    }
    // Comes after the path is gone, so that nothing is routed along it when the system reports the
    // end of the capture.
    KGetControlServices().ReleaseCapture(root_);
}

void KControlServices::ReleasePointerOwner(KControl* control)
{
    if (control != nullptr)
        control->ReleasePointerOwner();
}

// ---------------------------------------------------------------- hover

void KControl::UpdateHover(int32_t x, int32_t y, KControl* child)
{
    KControl* old = nullptr;
    bool enter = false;
    bool leave = false;
    {
        TreeLock guard(this, TreeLockShared);
        // The pointer belongs to someone else, or to a window being dragged, or to this control.
        if (pointerPathChild_ != nullptr || (IsRoot() && (GetMovingFlag() || GetFrameDragFlag())) || IsPointerOwner())
            return;
    }
    // Null means that the caller does not know the child, not that there is none.
    if (child == nullptr)
        child = ChildAt(x, y);
    {
        TreeLock guard(this, TreeLockExclusive);
        // The link is changed before the old child is told, so its MouseLeave does not wipe out
        // the new one.
        if (hoveredChild_ != child)
        {
            old = hoveredChild_;
            hoveredChild_ = child;
        }
        // Our window layers report the pointer leaving a window, but a control decides by the
        // point as well, so that a chain rebuilt after a capture ends matches the pointer.
        const int32_t localX = x - windowPositionX_;
        const int32_t localY = y - windowPositionY_;
        // The right and bottom edges are outside: at position 100 with width 80, x = 179 is inside
        // and 180 is not.
        const bool inside = localX >= 0 && localY >= 0 && localX < GetEffectiveWidth() && localY < GetEffectiveHeight();
        enter = inside && !GetHoveredFlag();
        leave = !inside && GetHoveredFlag();
    }
    if (old != nullptr)
        old->MouseLeave();
    // This control's own enter or leave follows the old child's leave. The new child gets its
    // enter when the event is dispatched to it and it runs this method itself.
    if (enter)
        MouseEnter();
    else if (leave)
        MouseLeave();
}

void KControl::MouseEnter()
{
    {
        TreeLock guard(this, TreeLockExclusive);
        SetHoveredFlag(true);
        if (parent_ != nullptr)
            parent_->hoveredChild_ = this;
    }
    SendCrossing(this, KSystemEvent::MouseEnter);
    // The root alone asks the system to report when the pointer leaves the window; MouseLeave
    // withdraws that.
    if (IsRoot())
        if (KWindowSystem* system = System())
            system->TrackMouseLeave(this, true);
}

void KControl::MouseLeave()
{
    if (IsRoot())
        if (KWindowSystem* system = System())
            system->TrackMouseLeave(this, false);
    KControl* old = nullptr;
    {
        TreeLock guard(this, TreeLockExclusive);
        // The child is detached and told first, so the leave events run from the innermost hovered
        // control outwards.
        old = hoveredChild_;
        hoveredChild_ = nullptr;
    }
    if (old != nullptr)
        old->MouseLeave();
    {
        TreeLock guard(this, TreeLockExclusive);
        SetHoveredFlag(false);
        pointerPathChild_ = nullptr;
        // The parent may already name another control as hovered; that link must stay.
        if (parent_ != nullptr && parent_->hoveredChild_ == this)
            parent_->hoveredChild_ = nullptr;
    }
    // Sent last, with the flag already cleared; handling it also drops the pressed marks.
    SendCrossing(this, KSystemEvent::MouseLeave);
}

void KControl::CancelHover()
{
    KControl* path = nullptr;
    bool wasHovered = false;
    {
        TreeLock guard(this, TreeLockExclusive);
        // Read before the links are cleared. The recursion below depends on it too: the child
        // recognises itself as part of the path by this control's link, which is cleared after the
        // child has finished.
        path = pointerPathChild_;
        // The former owner and the hovered controls are told; a root nobody entered is not.
        wasHovered = GetHoveredFlag() || (parent_ != nullptr && parent_->pointerPathChild_ == this);
    }
    if (path != nullptr)
        path->CancelHover();
    {
        TreeLock guard(this, TreeLockExclusive);
        SetHoveredFlag(false);
        pointerPathChild_ = nullptr;
        KControl* c = this;
        for (int i = 0; i < kMaxDepth && c != nullptr; ++i)
        {
            // Hovered controls below lose their flag here without an event of their own.
            KControl* next = c->hoveredChild_;
            c->hoveredChild_ = nullptr;
            if (next != nullptr)
                next->SetHoveredFlag(false);
            c = next;
        }
    }
    int32_t x = 0, y = 0;
    GetWindowMousePosition(x, y);
    if (wasHovered)
    {
        KSystemEvent event;
        event.kind = KSystemEvent::MouseLeave;
        event.x = x;
        event.y = y;
        DispatchEvent(event);
    }
    // Builds the hover anew from the real pointer position, so a control still under the pointer
    // is entered again.
    UpdateHover(x, y, nullptr);
}

// ---------------------------------------------------------------- cursors

bool KControl::RefreshCursor()
{
    int32_t x = 0, y = 0;
    if (!KGetControlServices().GetPointerPosition(root_, x, y))
        return false;
    KControl* target = nullptr;
    {
        TreeLock guard(this, TreeLockShared);
        const int32_t localX = x - windowPositionX_;
        const int32_t localY = y - windowPositionY_;
        // False means that the position is unknown or outside this control; the cursor is then
        // left alone.
        if (localX < 0 || localY < 0 || localX >= GetEffectiveWidth() || localY >= GetEffectiveHeight())
            return false;
        target = ControlAt(x, y);
    }
    target->UpdateCursor(x - target->windowPositionX_, y - target->windowPositionY_);
    return true;
}

void KControl::UpdateCursor(int32_t x, int32_t y)
{
    KWindowSystem* system = System();
    if (system == nullptr)
        return;
    TreeLock guard(this, TreeLockShared);
    KWindows* windows = KGetWindows();
    const int32_t forced = windows != nullptr ? windows->GetForcedCursor() : -1;
    int32_t number = 0;
    void* handle = nullptr;
    // A forced cursor wins even in an inactive window. Otherwise an inactive window keeps number 0
    // and the control is not asked.
    if (forced >= 0)
        number = forced;
    else if (root_->GetWindowActiveFlag())
        number = GetCursor(x, y, &handle);
    KCursor* cursor = static_cast<KCursor*>(handle);
    // A cursor supplied by the control itself goes before the style's. Without either, the system
    // gets a null cursor and the number.
    if (cursor == nullptr)
        if (KStyle* style = GetStyle())
        {
            uint8_t state = 0;
            GetDrawState(state);
            cursor = style->GetStdCursor(number, this, state);
        }
    system->SetCursor(this, cursor, number);
}

int32_t KControl::GetCursor(int32_t x, int32_t y, void** handle)
{
    if (handle != nullptr)
        *handle = nullptr;
    if (IsRoot())
    {
        // The root shows where it can be resized: the left edge alone gives 12, the top edge alone
        // 11, and the two together, a corner, 10.
        const int32_t part = HitTestFrame(x, y);
        const bool horizontal = (part & (FrameLeft | FrameRight)) != 0;
        const bool vertical = (part & (FrameTop | FrameBottom)) != 0;
        if (horizontal && vertical)
            return 10;  // "size"
        if (horizontal)
            return 12;  // "arrowlr"
        if (vertical)
            return 11;  // "arrowud"
        return 0;
    }
    if (GetPressReportingFlag())
        return 4;  // "link"
    // A passive control shows its parent's cursor, with the point moved into the parent's
    // coordinates: x = 5 in a control at position 30 becomes 35.
    if (GetPassiveFlag() && parent_ != nullptr)
        return parent_->GetCursor(x + positionX_, y + positionY_, handle);
    return 0;
}

// ---------------------------------------------------------------- pointer and keys

bool KControl::SetMousePosition(int32_t x, int32_t y)
{
    if (KGetTabletMode())
        return false;
    KWindowSystem* system = System();
    if (system == nullptr)
        return false;
    // The caller's point is local to this control, while the system expects it relative to the
    // root window.
    return system->SetCursorPos(root_, x + windowPositionX_, y + windowPositionY_);
}

uint8_t KControl::GetModifierKeys()
{
    KWindowSystem* system = System();
    if (system == nullptr)
        return 0;
    uint32_t bits = 0;
    system->GetModifierKeys(bits);
    // The mask drops bits 3 and 7 and everything above the low byte.
    return static_cast<uint8_t>(bits & 0x77u);
}

KPoint KControl::GetScreenOrigin() const
{
    int32_t x = 0, y = 0;
    GetWindowMousePosition(x, y);
    KPoint screen{0, 0};
    if (KWindowSystem* system = System())
        system->GetCursorPos(screen);
    // The pointer is known in both systems, and the difference is the window's origin: 500 on the
    // screen and 120 in the window give 380, and a control at 30 then starts at 410.
    return KPoint{screen.x - x + windowPositionX_, screen.y - y + windowPositionY_};
}

KControl* KControl::GetTopmostOwnedWindow() const
{
    TreeLock guard(this, TreeLockShared);
    const KControl* window = root_;
    KControl* found = nullptr;
    for (int i = 0; i < kMaxWindowDepth; ++i)
    {
        // Each round starts from the window found last, so the walk ends at an open window with
        // none open over it, or with null if there was none at all.
        KControl* next = FirstOpenOwned(window, 0);
        if (next == nullptr || next == found)
            break;
        found = next;
        window = next;
    }
    return found;
}
