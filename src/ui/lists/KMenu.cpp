// The behaviour of menus: construction as a window, opening, choosing, cancelling, the cascade of
// submenus, keys, deactivation, the pointer grab, sizing into columns and the row painting.
#include "ui/lists/KMenu.h"

#include <algorithm>
#include <cstdint>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"
#include "io/KXMLItem.h"
#include "platform/window/KWinSystem.h"
#include "plugin/KEnumValues.h"
#include "ui/controls/KContentPainter.h"
#include "ui/controls/KControlNames.h"
#include "ui/controls/KScopedDrawer.h"
#include "ui/controls/KScrollBar.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/style/KStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

// The style metric "listboxitemcheckboxsize".
constexpr int32_t kMetricListBoxItemCheckBoxSize = 7;
// A work area the window layer cannot tell: a common screen.
constexpr int32_t kFallbackWorkWidth = 1920;
constexpr int32_t kFallbackWorkHeight = 1040;

// May be null when there is no window layer, so callers test the result before using it.
KWindowSystem* System() { return KGetControlServices().GetWindowSystem(); }

// The window's rectangle on the screen (inclusive); empty without a system window.
KRect ScreenRect(KControl& window)
{
    // With inclusive edges, a right edge of -1 and a left edge of 0 mean zero width, which IsEmpty
    // reports to the callers.
    KRect rect{0, 0, -1, -1};
    if (KWindowSystem* system = System())
        system->GetWindowRect(rect, &window);
    return rect;
}

bool Contains(const KRect& rect, int32_t x, int32_t y)
{
    // Both edges belong to the rectangle: with left 10 and right 19, x 19 is inside and x 20 is
    // not.
    return !rect.IsEmpty() && x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

bool IsPress(uint32_t kind)
{
    // Depends on the order of the event kinds: everything up to MiddleButtonDown is a press, and a
    // double click counts as one too.
    return kind <= KSystemEvent::MiddleButtonDown ||
           (kind >= KSystemEvent::LeftDoubleClick && kind <= KSystemEvent::MiddleDoubleClick);
}

bool IsRelease(uint32_t kind) { return kind >= KSystemEvent::LeftButtonUp && kind <= KSystemEvent::MiddleButtonUp; }

// The window layer's pointer grab holder, or 0 (also when the layer cannot tell).
KWindowHandle CaptureHolder()
{
    // The cast gives null both for a missing window system and for one of another kind, so either
    // case returns 0.
    auto* system = dynamic_cast<KWindowSystemMSWindows*>(System());
    return system != nullptr ? system->GetLayer().GetCapture() : 0;
}

// For sizes: a negative value becomes 0 and a too large one saturates.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, INT32_MAX)); }

}  // namespace

KSystemEvent KMakeWindowResultEvent(KControl* window, int32_t result)
{
    KSystemEvent event;
    event.kind = KSystemEvent::WindowResult;
    event.otherControl = window;
    // The signed result travels in the unsigned key field, so the receiver has to cast it back: -1
    // arrives as 0xFFFFFFFF.
    event.key = static_cast<uint32_t>(result);
    return event;
}

int32_t KSendEventTo(KControl* from, KControl* target, const KSystemEvent& event)
{
    if (target == nullptr)
        return 0;
    // The coordinates are changed on a copy, so the caller can go on using its own event.
    KSystemEvent copy = event;
    // Kinds below KeyDown are treated as carrying a point; key events pass on unchanged.
    if (from != nullptr && copy.kind < KSystemEvent::KeyDown)
    {
        // Root-window coordinates of the sender, to the screen, to the target's root window.
        KControl* fromRoot = from->GetRoot();
        KControl* toRoot = target->GetRoot();
        const KRect fromRect = ScreenRect(*fromRoot);
        const KRect toRect = ScreenRect(*toRoot);
        // Without a system window the control's own window position stands in for the screen
        // rectangle.
        const int32_t fromX = fromRect.IsEmpty() ? fromRoot->GetWindowPositionX() : fromRect.left;
        const int32_t fromY = fromRect.IsEmpty() ? fromRoot->GetWindowPositionY() : fromRect.top;
        const int32_t toX = toRect.IsEmpty() ? toRoot->GetWindowPositionX() : toRect.left;
        const int32_t toY = toRect.IsEmpty() ? toRoot->GetWindowPositionY() : toRect.top;
        // With the sender's window at 500 and the target's at 300, x 10 becomes 210, the same
        // point on the screen.
        copy.x += fromX - toX;
        copy.y += fromY - toY;
    }
    return target->DispatchEvent(copy);
}

// ---------------------------------------------------------------- construction

KMenuCore::KMenuCore() = default;

KMenuCore::~KMenuCore()
{
    // Links into this menu go with it: the rows' submenus are deleted after this part.
    if (openSubmenu_ != nullptr && openSubmenu_->parentMenu_ == this)
        openSubmenu_->parentMenu_ = nullptr;
    // A link is cleared only if it still points here, so a menu that has since joined another
    // cascade keeps its new one.
    if (parentMenu_ != nullptr && parentMenu_->openSubmenu_ == this)
        parentMenu_->openSubmenu_ = nullptr;
}

void KMenuCore::BuildMenu(KControl* owner)
{
    KListBoxBase& list = MenuList();
    // The 1 by 1 size is a placeholder; the opening methods compute the real size before the
    // window is shown.
    list.InitWindow(owner, KString(), 0, KPoint{0, 0}, 1, 1, KWindowSystem::PopupWindowExtra);
    // Makes the row under the pointer current without a button press.
    list.SetSelectOnMoveFlag(true);
    list.SetSkipDisabledFlag(true);
    if (KScrollBar* bar = list.GetScrollBar())
        bar->SetVisible(false);
    list.SetStretchXFlag(false);
    list.SetStretchYFlag(false);
    list.SetDetectMinimalSizeFlag(false);
    list.SetMoveToScreenCentreFlag(false);
    list.SetAutoSaveStateFlag(false);
    list.SetFrameBorderWidth(0);
    // The keyboard stays with the parent when a submenu opens, so the submenu has to follow the
    // pointer while its window is inactive.
    list.SetMouseWhileInactiveFlag(true);
    // The cascade's grab stays where it is: a press on a row does not move the pointer to the
    // row's own window (a menu's rows are chosen on the release that follows).
    list.SetNoPointerCaptureFlag(true);
    // MenuEvent tests this flag before it treats a deactivation as a cancel.
    list.SetClosesOnDeactivationFlag(true);
    list.SetShowHelp(KControl::HelpClose);
    list.ResetSizeToStyle();
    list.SetControlType(KControlTypeMenu);
    list.SetCaptionType(KCaptionTypeNone);
}

// ---------------------------------------------------------------- links

KMenuCore* KMenuCore::GetTopMenu()
{
    KMenuCore* top = this;
    // The step limit ends the walk even if the parent links form a loop.
    for (int32_t i = 0; i < MaxCascadeDepth && top->parentMenu_ != nullptr; ++i)
        top = top->parentMenu_;
    return top;
}

bool KMenuCore::InParentChain(const KMenuCore* menu) const
{
    // The search starts at this menu itself, so a menu also counts as part of its own chain and
    // cannot become its own submenu.
    const KMenuCore* m = this;
    for (int32_t i = 0; i <= MaxCascadeDepth && m != nullptr; ++i, m = m->parentMenu_)
        if (m == menu)
            return true;
    return false;
}

int32_t KMenuCore::CascadeDepth() const
{
    // The top menu has depth 0, its submenu 1, and so on; counting stops just past
    // MaxCascadeDepth.
    int32_t depth = 0;
    for (const KMenuCore* m = parentMenu_; m != nullptr && depth <= MaxCascadeDepth; m = m->parentMenu_)
        ++depth;
    return depth;
}

// ---------------------------------------------------------------- opening

void KMenuCore::PrepareToOpen(KControl* owner)
{
    KListBoxBase& list = MenuList();
    // KeepOwner is a marker and not a real control, so it must not be used as one.
    if (owner != KControl::KeepOwner && owner != nullptr)
        list.ShareStyleWith(owner);
    // A cascade left open by an earlier opening goes first.
    CloseSubmenuChain();
    // Sized before it is placed, so that the move works with the final size.
    list.ComputeMinimalSize();
    // Stays at the origin when there is no window system to ask.
    KPoint pointer{0, 0};
    if (KWindowSystem* system = System())
        system->GetCursorPos(pointer);
    list.MoveToScreenPosition(pointer);
    chosenItem_ = nullptr;
    parentMenu_ = nullptr;
    // Without a notify target, CloseWithResult closes this window itself with the result.
    notifyTarget_ = nullptr;
    chosenCommand_ = NoCommand;
    menuOpen_ = true;
}

void KMenuCore::PopUpAt(int32_t screenX, int32_t screenY, KControl* owner, KControl* notifyTarget)
{
    KListBoxBase& list = MenuList();
    if (owner != KControl::KeepOwner && owner != nullptr)
        list.ShareStyleWith(owner);
    CloseSubmenuChain();
    list.ComputeMinimalSize();
    list.MoveToScreenPosition(KPoint{screenX, screenY});
    notifyTarget_ = notifyTarget;
    chosenItem_ = nullptr;
    parentMenu_ = nullptr;
    chosenCommand_ = NoCommand;
    // Must be set before the window is activated: the activation event leads to TakeGrab, which
    // refuses while the menu is not marked open.
    menuOpen_ = true;
    list.OpenWindow();
    list.ActivateWindow();
    list.UpdateNow();
}

void KMenuCore::AfterModalRun()
{
    // Cleared before the submenus close, so GrabLost and a late OnCurrentItemChanged do nothing
    // for this menu. The chosen item and command stay readable.
    menuOpen_ = false;
    CloseSubmenuChain();
}

// ---------------------------------------------------------------- choosing and closing

void KMenuCore::ChooseCurrentItem()
{
    KListBoxBase& list = MenuList();
    KMenuItem* item = nullptr;
    int32_t current = 0;
    {
        // The lock covers only the reading of the row; it is released before submenus open,
        // handlers are notified or windows close.
        KControl::TreeLock tree(&list, KControl::TreeLockShared);
        current = list.GetCurrentIndex();
        if (!list.IsValidIndex(current))
            return;
        item = MenuItemAt(current);
    }
    if (item == nullptr)
        return;
    // A row with a submenu opens it and is not itself chosen, so no command results from it.
    if (item->GetSubmenu() != nullptr)
    {
        OpenItemSubmenu(current);
        return;
    }
    if (!item->IsEnabled())
        return;
    // The choice is stored in the top menu, because that is the one that reports the result,
    // however deep the chosen row lies.
    KMenuCore* top = GetTopMenu();
    top->chosenItem_ = item;
    KOnNotifyParams record;
    record.sender = item;
    item->OnChosen().Post(record);
    // Stored before CloseWithResult, which may dispatch to the notify target straight away; the
    // target can then read the command.
    top->chosenCommand_ = item->GetCommand();
    top->CloseWithResult(ResultChosen);
}

void KMenuCore::Cancel()
{
    chosenCommand_ = NoCommand;
    // The result goes to the top menu, so Escape in a submenu closes the whole cascade and not
    // just one level.
    GetTopMenu()->CloseWithResult(ResultCancelled);
}

void KMenuCore::CloseWithResult(int32_t result)
{
    CloseSubmenuChain();
    KListBoxBase& list = MenuList();
    // With a notify target the menu only reports the result: its window and menuOpen_ stay as they
    // are, and closing is left to the target. Nothing of this menu is used after the dispatch.
    if (notifyTarget_ != nullptr)
    {
        KSystemEvent event = KMakeWindowResultEvent(&list, result);
        notifyTarget_->DispatchEvent(event);
        return;
    }
    menuOpen_ = false;
    list.Close(result);
}

void KMenuCore::CloseMenu()
{
    CloseSubmenuChain();
    menuOpen_ = false;
    KListBoxBase& list = MenuList();
    // A menu shown over its owner and not modeless is ended with a result; otherwise closing the
    // window is enough.
    if (list.GetShownOverOwnerFlag() && !list.GetModelessFlag())
        list.Close(ResultCancelled);
    else
        list.CloseWindow();
}

// ---------------------------------------------------------------- submenus

void KMenuCore::CloseSubmenuChain()
{
    // Unlinked from the top down, closed window by window.
    KMenuCore* m = openSubmenu_;
    // The link is cut before a window closes, so a nested call caused by the closing finds nothing
    // left to close.
    openSubmenu_ = nullptr;
    for (int32_t i = 0; i <= MaxCascadeDepth && m != nullptr; ++i)
    {
        // Read before the link is cleared, or the rest of the chain would be lost. From A with B
        // and C open below it, B closes and then C; A stays open.
        KMenuCore* next = m->openSubmenu_;
        m->openSubmenu_ = nullptr;
        m->parentMenu_ = nullptr;
        m->menuOpen_ = false;
        m->MenuList().CloseWindow();
        m = next;
    }
}

void KMenuCore::OpenSubmenu(KMenuCore* submenu, int32_t row)
{
    KListBoxBase& list = MenuList();
    // The depth test lets the deepest submenu have depth MaxCascadeDepth - 1, so a cascade holds
    // at most MaxCascadeDepth menus.
    KControl::TreeLock tree(&list, KControl::TreeLockShared);
    // A submenu that is one of the menus above would make the cascade a loop.
    if (submenu != nullptr && (InParentChain(submenu) || CascadeDepth() + 1 >= MaxCascadeDepth))
        submenu = nullptr;
    // An open submenu is left alone when its row is reported again, so it is not closed and
    // reopened. Two nulls also end here.
    if (submenu == openSubmenu_)
        return;
    CloseSubmenuChain();
    if (submenu == nullptr)
        return;
    KListBoxBase& sub = submenu->MenuList();
    // Linked before the window opens, so that OnWindowDeactivated recognises the new window as
    // part of the cascade if it becomes active.
    openSubmenu_ = submenu;
    sub.ShareStyleWith(&list);
    sub.ComputeMinimalSize();
    const KRect window = ScreenRect(list);
    const KRect rowRect = list.GetItemRect(row);
    const int32_t left = window.IsEmpty() ? list.GetWindowPositionX() : window.left;
    const int32_t top = window.IsEmpty() ? list.GetWindowPositionY() : window.top;
    const int32_t width = window.IsEmpty() ? list.GetEffectiveWidth() : static_cast<int32_t>(window.Width());
    const int32_t rowLeft = rowRect.IsEmpty() ? 0 : rowRect.left;
    const int32_t rowTop = rowRect.IsEmpty() ? 0 : rowRect.top;
    // The submenu opens at the menu's right edge, level with its row: a menu at 100, 200 with
    // width 150 and a row at 0, 40 gives 250, 240.
    sub.MoveToScreenPosition(KPoint{left + width + rowLeft, top + rowTop});
    submenu->CloseSubmenuChain();
    submenu->chosenItem_ = nullptr;
    submenu->chosenCommand_ = NoCommand;
    // Submenus have no target of their own; their results go through the top menu.
    submenu->notifyTarget_ = nullptr;
    submenu->parentMenu_ = this;
    submenu->menuOpen_ = true;
    sub.OpenWindow();
    // The keyboard stays with this menu.
    list.ActivateWindow();
}

void KMenuCore::OpenItemSubmenu(int32_t row)
{
    KListBoxBase& list = MenuList();
    KMenuCore* submenu = nullptr;
    {
        KControl::TreeLock tree(&list, KControl::TreeLockShared);
        if (!list.IsValidIndex(row))
            return;
        KMenuItem* item = MenuItemAt(row);
        // For a row that is disabled or has no submenu, null is passed on, and OpenSubmenu then
        // closes the one that is open. An invalid row leaves it open.
        if (item != nullptr && item->IsEnabled() && item->GetSubmenu() != nullptr)
            submenu = item->GetSubmenu();
    }
    OpenSubmenu(submenu, row);
}

void KMenuCore::OnCurrentItemChanged(KOnNotifyParams* /*params*/)
{
    // Posted: the menu may have closed since.
    if (!menuOpen_)
        return;
    // Reads the row that is current now, not the one at the time of posting, so quick moves over
    // several rows end at the last one.
    OpenItemSubmenu(MenuList().GetCurrentIndex());
}

void KMenuCore::OnWindowDeactivated(KControl* active)
{
    KMenuCore* top = GetTopMenu();
    // With a notify target, a deactivation does not cancel the menu here.
    if (top->notifyTarget_ != nullptr)
        return;
    KMenuCore* m = top;
    // Activation that moves to another menu of the same cascade does not count as leaving it.
    for (int32_t i = 0; i <= MaxCascadeDepth && m != nullptr; ++i, m = m->openSubmenu_)
        if (active == &m->MenuList())
            return;
    Cancel();
}

// ---------------------------------------------------------------- events

bool KMenuCore::MenuEvent(KSystemEvent& event)
{
    // True means the event is finished; false lets the list's usual handling go on.
    KListBoxBase& list = MenuList();
    switch (event.kind)
    {
    case KSystemEvent::KeyDown:
        switch (event.key)
        {
        case KWin::VK_RETURN:
        // Taken before the list sees them, so here these keys choose a row and do not toggle its
        // check.
        case KWin::VK_SPACE: ChooseCurrentItem(); return true;
        case KWin::VK_ESCAPE: Cancel(); return true;
        case KWin::VK_LEFT:
            if (KMenuCore* parent = parentMenu_)
            {
                // The parent is activated while this menu is still linked to it;
                // OnWindowDeactivated then finds the parent in the cascade and does not cancel
                // everything.
                parent->MenuList().ActivateWindow();
                if (parent->openSubmenu_ == this)
                    parent->openSubmenu_ = nullptr;
                parentMenu_ = nullptr;
                CloseSubmenuChain();
                menuOpen_ = false;
                list.CloseWindow();
            }
            else if (notifyTarget_ != nullptr)
                KSendEventTo(&list, notifyTarget_, event);
            return true;
        case KWin::VK_RIGHT:
        {
            const int32_t current = list.GetCurrentIndex();
            KMenuItem* item = list.IsValidIndex(current) ? MenuItemAt(current) : nullptr;
            // A row with a submenu opens it and moves the keyboard into it. Otherwise the key goes
            // to the notify target, as Left does in a top menu.
            if (item != nullptr && item->GetSubmenu() != nullptr)
            {
                OpenItemSubmenu(current);
                // Still null when the row is disabled or the depth limit was reached; the keyboard
                // then stays here.
                if (openSubmenu_ != nullptr)
                    openSubmenu_->MenuList().ActivateWindow();
            }
            else if (notifyTarget_ != nullptr)
                KSendEventTo(&list, notifyTarget_, event);
            return true;
        }
        default: return false;
        }
    // The releases of the keys handled above are consumed too, so the list does not act on half a
    // key stroke.
    case KSystemEvent::KeyUp:
        switch (event.key)
        {
        case KWin::VK_RETURN:
        case KWin::VK_ESCAPE:
        case KWin::VK_SPACE:
        case KWin::VK_LEFT:
        case KWin::VK_RIGHT: return true;
        default: return false;
        }
    case KSystemEvent::Activation:
        if (event.activated)
        {
            TakeGrab();
            return false;
        }
        // A menu that already has a result is closing, and its deactivation must not turn that
        // into a cancel.
        if (list.GetModalResult() == 0 && list.GetClosesOnDeactivationFlag())
        {
            OnWindowDeactivated(event.otherControl);
            return true;
        }
        return false;
    default: return false;
    }
}

// Returns 1 when the event was passed on or swallowed, and 0 when this list should handle it
// itself.
int32_t KMenuCore::RouteCascadePointer(KSystemEvent& event)
{
    const uint32_t kind = event.kind;
    if (!menuOpen_ || !KSystemEvent::IsPointerKind(kind) || kind == KSystemEvent::MouseEnter ||
        kind == KSystemEvent::MouseLeave)
        return 0;
    KListBoxBase& list = MenuList();
    const KRect own = ScreenRect(list);
    if (own.IsEmpty())
        return 0;
    // The point is relative to this window and can be negative: with the window at 100, x -30 is
    // 70 on the screen.
    const int32_t x = own.left + event.x;
    const int32_t y = own.top + event.y;
    if (Contains(own, x, y))
        return 0;
    // The grab brings every pointer event here: the menu of the cascade under the point takes it,
    // the deepest first (a submenu may lie over its parent).
    KMenuCore* top = GetTopMenu();
    // One slot more than MaxCascadeDepth, which matches the loop bound: count can reach
    // MaxCascadeDepth + 1 and the last index written is MaxCascadeDepth.
    KMenuCore* chain[MaxCascadeDepth + 1] = {};
    int32_t count = 0;
    for (KMenuCore* m = top; m != nullptr && count <= MaxCascadeDepth; m = m->openSubmenu_)
        chain[count++] = m;
    for (int32_t i = count - 1; i >= 0; --i)
        if (chain[i] != this && chain[i]->menuOpen_)
        {
            KListBoxBase& other = chain[i]->MenuList();
            const KRect rect = ScreenRect(other);
            if (!Contains(rect, x, y))
                continue;
            // Straight to the menu's own handling: a press there must neither move the keyboard
            // nor the grab out of the menu that holds them.
            KSystemEvent copy = event;
            // Screen x 70 becomes 50 in a menu whose left edge is at 20.
            copy.x = x - rect.left;
            copy.y = y - rect.top;
            other.OnEvent(copy);
            return 1;
        }
    // A menu bar below the menu takes its own presses, and the moves that switch its menus.
    if (IsPress(kind) || kind == KSystemEvent::MouseMove)
        if (KControl* target = top->notifyTarget_)
            if (Contains(ScreenRect(*target->GetRoot()), x, y))
            {
                KSendEventTo(&list, target, event);
                return 1;
            }
    // A press outside the cascade and its target's window closes all the menus and goes no
    // further.
    if (IsPress(kind))
    {
        top->Cancel();
        return 1;
    }
    // A release still tidies the press state of the list; moves and the wheel change nothing.
    return IsRelease(kind) ? 0 : 1;
}

void KMenuCore::TakeGrab()
{
    KListBoxBase& list = MenuList();
    // A menu that is closed or not yet on the screen does not take the pointer.
    if (!menuOpen_ || !list.GetVisibleFlag() || !list.IsSystemWindowVisible())
        return;
    if (KWindowSystem* system = System())
        system->SetCapture(&list, true);
}

void KMenuCore::FitWindowToSize()
{
    KListBoxBase& list = MenuList();
    // Never larger than the screen: rows that still do not fit stay out of sight, and a hostile
    // description cannot ask for a window (and a back buffer) of any size.
    const KRect area = KControl::GetScreenWorkArea(&list);
    const int32_t workWidth = area.IsEmpty() ? kFallbackWorkWidth : static_cast<int32_t>(area.Width());
    const int32_t workHeight = area.IsEmpty() ? kFallbackWorkHeight : static_cast<int32_t>(area.Height());
    // The upper bound is kept at 1 or more because std::clamp is undefined when it lies below the
    // lower one.
    const int32_t width = std::clamp(list.GetSizeX(), 1, std::max(1, workWidth));
    const int32_t height = std::clamp(list.GetSizeY(), 1, std::max(1, workHeight));
    list.SetSizeFields(width, height);
    // The minimal size follows the reduced size, so that it does not ask for more than the screen
    // offers.
    list.SetMinimalSizeFields(width, height);
    if (KWindowSystem* system = System())
        if (system->GetHandle(&list) != 0)
            system->SetSize(&list, width, height);
}

void KMenuCore::GrabLost()
{
    // Losing the grab because the menu closed must not bring it back.
    if (!menuOpen_)
        return;
    KOnNotifyParams record;
    record.sender = &MenuList();
    // The grab is requested by a posted event and not taken back on the spot; OnGrabRequest first
    // looks at who holds it by then.
    grabRequest_.Post(record);
}

void KMenuCore::OnGrabRequest(KOnNotifyParams* /*params*/)
{
    // Another holder, such as a different menu of the cascade, keeps the grab.
    if (CaptureHolder() != 0)
        return;
    TakeGrab();
}

int32_t KMenuCore::KeyTarget(const KSystemEvent& event, int32_t index)
{
    KListBoxBase& list = MenuList();
    const int32_t current = list.GetCurrentIndex();
    // Only key moves to a different, valid row are adjusted; pointer events and indices outside
    // the list pass through unchanged.
    if (event.kind != KSystemEvent::KeyDown || index == current || !list.IsValidIndex(index))
        return index;
    const int32_t step = index > current ? 1 : -1;
    // Disabled rows are skipped in the direction of travel: from row 2, Down asks for 3, and if 3
    // is disabled and 4 is enabled the answer is 4. If no enabled row follows, the current row
    // stays.
    for (int32_t i = index; list.IsValidIndex(i); i += step)
        if (MenuItemAt(i)->IsEnabled())
            return i;
    return current;
}

int32_t KMenuCore::MenuCursor(int32_t x, int32_t y)
{
    KListBoxBase& list = MenuList();
    const int32_t index = list.GetItemAt(x, y);
    if (index < 0)
        return KListBoxBase::CursorNo;
    // The row's own rectangle is tested as well, so a point that GetItemAt assigns to a row but
    // that lies beside it does not get the link cursor.
    const KRect row = list.GetItemRect(index);
    return Contains(row, x, y) ? KListBoxBase::CursorLink : KListBoxBase::CursorNo;
}

// ---------------------------------------------------------------- size and painting

void KMenuCore::MenuMinimalSize(int32_t& width, int32_t& height)
{
    KListBoxBase& list = MenuList();
    const KRect area = KControl::GetScreenWorkArea(&list);
    const int32_t workWidth = area.IsEmpty() ? kFallbackWorkWidth : static_cast<int32_t>(area.Width());
    const int32_t workHeight = area.IsEmpty() ? kFallbackWorkHeight : static_cast<int32_t>(area.Height());
    const int32_t count = list.GetItemCount();

    // Worked out anew at each sizing, since items may have changed. DrawMenuItemContent uses it
    // too, so the space measured and the space painted agree.
    hasSubmenus_ = false;
    for (int32_t i = 0; i < count && !hasSubmenus_; ++i)
        hasSubmenus_ = MenuItemAt(i)->GetSubmenu() != nullptr;

    KStyle* style = list.GetStyle();
    int32_t extra = 0;
    if (hasSubmenus_)
    {
        KBitmap* arrow =
            style != nullptr ? style->GetStdIcon(KStdIconRight, &list, KDrawer::DrawStateEnabled) : nullptr;
        // Width needed beside the content. It is added to all rows once a single row has a
        // submenu, so the arrows share one column.
        extra += (arrow != nullptr ? arrow->GetWidth() : 0) + arrowSpacing_;
    }
    if (list.GetItemChecksFlag())
        extra += (style != nullptr ? style->GetMetric(kMetricListBoxItemCheckBoxSize) : 0) + 2 * list.GetMargin();

    const int32_t baseRow = list.GetEffectiveItemHeight();
    // Starts above the extra width, so an empty menu still gets a column width other than zero for
    // the division below.
    int64_t widest = int64_t(extra) + 1;
    int32_t tallest = 1;
    {
        KScopedDrawer drawer(&list);
        // Content is wrapped at the width of the work area less the extras, and at 1 pixel or
        // more.
        const int32_t wrap = std::max(1, workWidth - extra);
        for (int32_t i = 0; i < count; ++i)
        {
            KContentDataRef content = MenuItemAt(i)->GetContent();
            if (content.IsNull())
                continue;
            int32_t needed = 0;
            const int32_t h = KContentPainter::GetHeightForWidth(content, drawer.Get(), wrap, &needed);
            widest = std::max(widest, int64_t(needed) + extra);
            // Capped so that the 2 pixels added below cannot overflow.
            tallest = std::max(tallest, std::min(h, INT32_MAX / 4));
        }
    }
    // The 4 extra pixels are the margins of 2 that DrawMenuItemContent leaves on both sides of the
    // content.
    const int32_t columnWidth = static_cast<int32_t>(std::min<int64_t>(widest + 4, INT32_MAX / 4));
    const int32_t rowHeight = std::max(baseRow, tallest + 2);
    StoreRowHeight(rowHeight);

    // A count this sizing set itself is no lower bound for the next one; a count the builder set is.
    const int32_t current = list.GetColumnCount();
    // If the builder asked for 2 columns and the last sizing made 3, the stored 3 equals
    // sizedColumns_ and the request stays 2, so the menu can shrink again when items go.
    if (current != sizedColumns_)
        requestedColumns_ = std::max(1, current);
    // With a work height of 1040 and rows of 20, a column holds 52 rows, and 120 items need (120 +
    // 51) / 52 = 3 columns.
    const int32_t rowsPerColumn = std::max(1, workHeight / rowHeight);
    int32_t columns = (count + rowsPerColumn - 1) / rowsPerColumn;
    columns = std::max(columns, requestedColumns_);
    // The width limits the columns: at 700 pixels each, a width of 1920 allows 2, so 120 items
    // make 60 rows. FitWindowToSize cuts whatever height exceeds the screen.
    columns = std::min(columns, workWidth / columnWidth);
    // Needed after the division, which gives 0 when one column is wider than the work area.
    columns = std::max(columns, 1);
    const int32_t rows = (count + columns - 1) / columns;
    sizedColumns_ = columns;
    list.SetColumnCount(columns);

    // The caller's values are only raised, so a larger minimum from outside is kept.
    width = std::max(width, ClampToInt32(int64_t(columnWidth) * columns));
    height = std::max(height, ClampToInt32(int64_t(rowHeight) * rows));
}

void KMenuCore::DrawMenuItemContent(KDrawer* drawer, const KContentDataRef& content, const KRect& rect,
                                    uint8_t drawState, int32_t index)
{
    if (drawer == nullptr)
        return;
    KListBoxBase& list = MenuList();
    int32_t reserve = 0;
    KBitmap* arrow = nullptr;
    if (hasSubmenus_)
    {
        arrow = drawer->GetStdIcon(KStdIconRight);
        // Reserved in rows without a submenu too, so the contents of all rows end at the same
        // edge.
        reserve = arrowSpacing_ + (arrow != nullptr ? arrow->GetWidth() : 0);
        KMenuItem* item = list.IsValidIndex(index) ? MenuItemAt(index) : nullptr;
        if (arrow != nullptr && item != nullptr && item->GetSubmenu() != nullptr)
        {
            // Edges are inclusive, hence the + 1: with right 199 and a reserve of 20 the box runs
            // from 180 to 199.
            const KRect box{rect.right - reserve + 1, rect.top, rect.right, rect.bottom};
            const KRect source{0, 0, arrow->GetWidth() - 1, arrow->GetHeight() - 1};
            drawer->DrawBitmapFitted(box, arrow, source, KDrawer::FitLeft, 255, KColorOp::Alphablend);
        }
    }
    // The drawer is shared with the other painting, so its state is put back after the content is
    // drawn.
    const uint8_t saved = drawer->GetDrawState();
    drawer->SetDrawState(drawState);
    KContentPainter::Paint(content, drawer, KRect{rect.left + 2, rect.top, rect.right - reserve - 2, rect.bottom});
    drawer->SetDrawState(saved);
}

// ---------------------------------------------------------------- KMenu

KMenu::~KMenu() = default;

void KMenu::LoadFromXml(KXMLItem* element)
{
    KMenuT<KMenuItemList>::LoadFromXml(element);
    if (element == nullptr)
        return;
    // One counter, passed by reference, limits the submenus of the whole tree and not of a single
    // level.
    int32_t submenus = 0;
    LoadItems(element, 0, submenus);
}

void KMenu::LoadItems(KXMLItem* element, int32_t depth, int32_t& submenus)
{
    const KString itemName("item");
    for (int32_t i = 0; i < element->GetSubItemCount(); ++i)
    {
        KXMLItem* child = element->GetSubItemAt(i);
        if (KStringUtils::CompareNoCase(child->GetName(), itemName) != 0)
            continue;
        const KString text = child->GetAttributeOrDefault(KString("text"), KString());
        // Stays in force when the item has no "icon" attribute.
        int32_t icon = KMenuItem::NoIcon;
        const int found = child->FindAttribute(KString("icon"));
        if (found >= 0)
            icon = KEnumLookup<KStdIcon>(child->GetAttributeAt(found).value);
        // Read in 64 bits and clamped to the 32-bit command: 3000000000 becomes 2147483647.
        const int64_t id = child->GetAttributeInt64OrDefault(KString("id"), 0);
        auto* item = new KMenuItem(text, icon, static_cast<int32_t>(std::clamp<int64_t>(id, INT32_MIN, INT32_MAX)));
        AddItem(item);
        // At either limit the item is still added, but as a plain row without its submenu, so a
        // deeply nested or very large description stops growing here.
        if (child->FindSubItem(itemName) == nullptr || depth + 1 >= MaxLoadDepth || submenus >= MaxLoadedSubmenus)
            continue;
        ++submenus;
        auto* submenu = new KMenu(nullptr, KString());
        // Attached before it is filled, so the item already holds the submenu if reading its
        // contents fails.
        item->SetSubmenu(submenu, true);
        // The qualified call reads the options but skips KMenu::LoadFromXml, which would start
        // again at depth 0 with a fresh counter and so defeat both limits. The items are read by
        // the next line.
        submenu->KMenuT<KMenuItemList>::LoadFromXml(child);
        submenu->LoadItems(child, depth + 1, submenus);
    }
}
