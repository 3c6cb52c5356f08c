// Event dispatch: the routing of pointer, keyboard and notification events through the control
// tree, the hooks that keep the pressed marks, the pointer owner and the focus, the posted click
// events, the shortcuts, the base handling of Tab, arrows and Escape; and the window calls that
// the window procedure makes on the tree: activation and blocking, closing, the ends of a pointer
// capture, dropped files, the size that the system window reports and the screen's work area.
#include <algorithm>

#include "core/KStringList.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/style/KStyle.h"

namespace
{
// Owner chains are short; the bound only keeps a damaged one from looping.
constexpr int kMaxWindowDepth = 64;

constexpr uint32_t kKeyTab = 0x09;
constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyLeft = 0x25;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyRight = 0x27;
constexpr uint32_t kKeyDown = 0x28;
constexpr uint32_t kKeyF1 = 0x70;

// The style's first look; nonzero claims the event.
int32_t StyleLook(KControl* control, const KSystemEvent& event)
{
    // A control without a style claims nothing: the look then answers 0 and the event goes on.
    KStyle* style = control->GetStyle();
    return style != nullptr ? style->PreviewEvent(control, event) : 0;
}

// Gates the repaints for presses, releases, enter and leave; a passive control, or one that is not
// interactive, changes its marks without being invalidated.
bool RepaintsOnState(const KControl* c) { return c->GetInteractiveFlag() && !c->GetPassiveFlag(); }

// The pressed mark that a button kind (down, up or double click) sets or clears.
int32_t PressedFlagOf(uint32_t kind)
{
    // Relies on the numbering of the kinds: down, up and double click are groups of three in the
    // order left, right, middle, with the left kind at a multiple of 3. Renumbering them would set
    // the wrong mark.
    switch (kind % 3)
    {
    case 0: return KControl::FlagLeftPressed;
    case 1: return KControl::FlagRightPressed;
    default: return KControl::FlagMiddlePressed;
    }
}

// The record carries the point as the event has it, in root-window coordinates, not relative to
// the sender.
void PostClick(KEvent<KOnClickParams>& event, KControl* sender, const KSystemEvent& from)
{
    KOnClickParams record;
    record.sender = sender;
    record.x = from.x;
    record.y = from.y;
    event.Post(record);
}

// Whether the event's point (root-window coordinates) lies in the control rectangle.
bool InControlRect(const KControl* c, const KSystemEvent& event)
{
    // The control rectangle is local to the control, so the control's window position is taken off
    // first. For a control at (100, 40) the event point (110, 45) is tested as (10, 5).
    return c->GetControlRect().Contains(event.x - c->GetWindowPositionX(), event.y - c->GetWindowPositionY());
}
}  // namespace

// ---------------------------------------------------------------- dispatch

int32_t KControl::DispatchEvent(KSystemEvent& event)
{
    // Routing re-enters DispatchEvent for the child it picks, so this body runs once per level of
    // the path; the root test below keeps the help to a single call, made after the whole route
    // has finished.
    const int32_t result = RouteEvent(event);
    // F1 shows the help of the control under the pointer whoever claimed the key, a preview
    // shortcut included.
    if (IsRoot() && GetF1HelpFlag() && event.kind == KSystemEvent::KeyDown && event.key == kKeyF1)
    {
        KControl* under = ControlAt(event.x, event.y);
        under->ShowHelp(0, under);
    }
    return result;
}

// Works downwards first, through the style, the preview and the child on the path, then upwards: a
// result of 0 from the child brings the event to the closing steps here, and so on out to the
// root.
int32_t KControl::RouteEvent(KSystemEvent& event)
{
    const uint32_t kind = event.kind;
    int32_t result = 0;
    // Enter and leave concern the control they are sent to, like the notifications.
    if (KSystemEvent::IsPointerKind(kind) && kind != KSystemEvent::MouseEnter && kind != KSystemEvent::MouseLeave)
    {
        // Set when the pointer result must be returned as it stands. Left false, the window
        // handlers and the press rule at the end still apply.
        bool final = false;
        result = DispatchPointer(event, final);
        if (final)
            return result;
    }
    else if (KSystemEvent::IsKeyboardKind(kind))
    {
        // Keys pass the style and the preview at each level on their way down, so an outer control
        // can claim a key before the focused one sees it.
        if (const int32_t claimed = StyleLook(this, event))
            return claimed;
        KControl* path = nullptr;
        bool focused = false;
        {
            // The guard covers just the reading of the path; it ends before the preview and the
            // handlers run.
            TreeLock guard(this, TreeLockShared);
            path = focusPathChild_;
            focused = root_->focusedControl_ != nullptr;
        }
        if (const int32_t previewed = PreviewEvent(path, event))
            return previewed;
        // SetFocus clears the path link of the control it focuses, so the descent ends there with
        // a null path and the key is handled by that control itself. With no focused control in
        // the window, a leftover link is ignored and the key is handled here.
        if (focused && path != nullptr)
            result = path->DispatchEvent(event);
        else
            result = HandleOwn(event);
    }
    else
    {
        if (const int32_t claimed = StyleLook(this, event))
            return claimed;
        result = HandleOwn(event);
    }

    // An unclaimed key comes back through this point at each level, so normal shortcuts are tried
    // from the focused control outwards, and the first control that claims the key ends the
    // search.
    if (result == 0)
    {
        // A key press posts the matching shortcuts. A key release posts nothing: it is merely
        // claimed when a shortcut with a handler matches it.
        if (shortcuts_ != nullptr && kind == KSystemEvent::KeyDown)
            result =
                shortcuts_->Offer(this, event.key, event.modifiers, event.x, event.y, KOnKeyboardShortcut::PassNormal)
                    ? 1
                    : 0;
        else if (shortcuts_ != nullptr && kind == KSystemEvent::KeyUp)
            result = shortcuts_->Matches(event.key, event.modifiers, KOnKeyboardShortcut::PassNormal) ? 1 : 0;
        if (result == 0 && IsRoot())
        {
            KList<KControl*> handlers;
            {
                TreeLock guard(this, TreeLockShared);
                // Copied under the guard, so the handlers run outside it and may register further
                // handlers without disturbing the loop.
                handlers = windowHandlers_;
            }
            for (KControl* handler : handlers)
                if ((result = handler->OnUnhandledEvent(event)) != 0)
                    break;
        }
    }
    // A press is claimed by the innermost control under the pointer and does not bubble, unless
    // the control lets presses through or the window may be dragged by any free point.
    if (kind <= KSystemEvent::MiddleButtonDown && !GetEnableWithoutGateFlag() && root_->GetCaptionDragFlag())
        return 1;
    return result;
}

// The result of the steps up to the own handling; final when the caller returns it at once.
int32_t KControl::DispatchPointer(KSystemEvent& event, bool& final)
{
    // Looks one level down; deeper controls are found when the child dispatches the event in its
    // turn.
    KControl* under = ChildAt(event.x, event.y);
    const bool eligible = under != nullptr && under->IsEffectivelyEnabled() && under->GetInputFlag();
    // The hover is brought up to date before the style and the preview look at the event.
    // UpdateHover does nothing while a pointer path exists, so a capture keeps its hover chain.
    if (event.kind <= KSystemEvent::MouseWheel)
        UpdateHover(event.x, event.y, under);
    if (const int32_t claimed = StyleLook(this, event))
    {
        final = true;
        return claimed;
    }
    // A preview claim ends the routing and the own handling, yet it is reported as 0 with final
    // still false, so the closing steps of RouteEvent run for it.
    if (PreviewEvent(under, event) != 0)
        return 0;

    KControl* path = nullptr;
    bool ownsPointer = false;
    {
        TreeLock guard(this, TreeLockShared);
        path = pointerPathChild_;
        ownsPointer = IsPointerOwner();
    }
    // While a control owns the pointer, its ancestors pass the events down the path wherever the
    // point lies. This is how the owner gets a release made outside its rectangle. The ancestors
    // do not handle such an event themselves, even when the owner leaves it unclaimed.
    if (path != nullptr)
    {
        const int32_t result = path->DispatchEvent(event);
        final = result != 0;
        return result;
    }

    bool routed = false;
    // Visibility, size and the input flag are read here, after the hover, style and preview calls,
    // because those run handlers that can change them. A control that owns the pointer keeps the
    // event instead of handing it to a child.
    if (eligible && !ownsPointer && under->GetVisibleFlag() && under->GetEffectiveWidth() > 0 &&
        under->GetEffectiveHeight() > 0 && under->GetInputFlag())
    {
        // Set before the call, since a child that does not claim the event has still taken care of
        // the cursor.
        routed = true;
        if (const int32_t claimed = under->DispatchEvent(event))
        {
            final = true;
            return claimed;
        }
    }
    int32_t result = 0;
    const uint32_t kind = event.kind;
    // A release counts here just when this control bears the pressed mark of the same button. A
    // right button pressed elsewhere and let go over this control finds no right mark, so neither
    // the handler nor the click event runs.
    const bool release = kind >= KSystemEvent::LeftButtonUp && kind <= KSystemEvent::MiddleButtonUp;
    if (!release || GetFlag(PressedFlagOf(kind)))
        result = HandleOwn(event);
    // Nothing below took the event, so this is the control that decides the cursor; the point is
    // made local for it.
    if (!routed)
        UpdateCursor(event.x - windowPositionX_, event.y - windowPositionY_);
    return result;
}

// The order matters to handlers: on a press OnEvent finds the mark already set, and on a release
// it still finds it, because AfterHandleEvent clears it afterwards.
int32_t KControl::HandleOwn(KSystemEvent& event)
{
    BeforeHandleEvent(event);
    const int32_t result = OnEvent(event);
    return AfterHandleEvent(event, result);
}

void KControl::BeforeHandleEvent(KSystemEvent& event)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    case KSystemEvent::RightButtonDown:
    case KSystemEvent::MiddleButtonDown:
    {
        TreeLock guard(this, TreeLockExclusive);
        const bool left = event.kind == KSystemEvent::LeftButtonDown;
        // The left button alone moves the focus and reports the press; the right and middle
        // buttons leave the focus where it is.
        if (left)
        {
            SetFocus();
            if (GetPressReportingFlag() && InControlRect(this, event))
                PostClick(onPress_, this, event);
        }
        // The no-capture flag spares the left button only. Right and middle presses take the
        // pointer regardless of it.
        if (!left || !GetNoPointerCaptureFlag())
            SetPointerOwner();
        // DispatchPointer tests this mark when the button comes up; without it the release would
        // be dropped and no click posted.
        SetFlag(PressedFlagOf(event.kind), true);
        if (RepaintsOnState(this))
            Invalidate();
        break;
    }
    case KSystemEvent::LeftDoubleClick:
    case KSystemEvent::RightDoubleClick:
    case KSystemEvent::MiddleDoubleClick:
    {
        // Captures and marks like a press, so that the release that follows passes the mark test,
        // but it does not move the focus and ignores the no-capture flag.
        TreeLock guard(this, TreeLockExclusive);
        SetPointerOwner();
        SetFlag(PressedFlagOf(event.kind), true);
        if (RepaintsOnState(this))
            Invalidate();
        break;
    }
    // MouseEnter has set the hovered flag before it sends this event, so the repaint already shows
    // the new state.
    case KSystemEvent::MouseEnter:
        if (RepaintsOnState(this))
            Invalidate();
        break;
    case KSystemEvent::FocusGained:
    {
        TreeLock guard(this, TreeLockShared);
        if (!GetPassiveFlag())
            Invalidate();
        break;
    }
    case KSystemEvent::FocusLost:
    {
        TreeLock guard(this, TreeLockExclusive);
        if (!GetPassiveFlag())
            Invalidate();
        break;
    }
    case KSystemEvent::Activation:
    {
        {
            TreeLock guard(this, TreeLockExclusive);
            SetWindowActiveFlag(event.activated);
        }
        // Must follow the flag: UpdateCursor asks the control for its cursor only while the window
        // is marked active.
        if (event.activated)
            RefreshCursor();
        break;
    }
    default: break;
    }
}

int32_t KControl::AfterHandleEvent(KSystemEvent& event, int32_t result)
{
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonUp:
    case KSystemEvent::RightButtonUp:
    case KSystemEvent::MiddleButtonUp:
    {
        // The mark and the pointer path are dropped before the click is posted, whether or not the
        // point is still on the control.
        TreeLock guard(this, TreeLockExclusive);
        SetFlag(PressedFlagOf(event.kind), false);
        ReleasePointerOwner();
        if (RepaintsOnState(this))
            Invalidate();
        // The capture brings in releases from anywhere, so the point is tested again: a press that
        // is dragged off the control and let go outside posts no click.
        if (InControlRect(this, event))
        {
            static constexpr KEvent<KOnClickParams> KControl::*clicks[] = {
                &KControl::onClick_, &KControl::onRightClick_, &KControl::onMiddleClick_};
            // The kind's distance from the left one picks the event: a right release gives index 1
            // and so the right click. The table must keep the order of the kinds.
            PostClick(this->*clicks[event.kind - KSystemEvent::LeftButtonUp], this, event);
        }
        break;
    }
    case KSystemEvent::LeftDoubleClick:
    case KSystemEvent::RightDoubleClick:
    case KSystemEvent::MiddleDoubleClick:
    {
        // The double click is posted as it arrives, not at the release. The release after it still
        // posts an ordinary click, so the sequence down, up, double click, up over one control
        // yields click, double click, click.
        TreeLock guard(this, TreeLockExclusive);
        if (InControlRect(this, event))
        {
            static constexpr KEvent<KOnClickParams> KControl::*clicks[] = {
                &KControl::onDoubleClick_, &KControl::onRightDoubleClick_, &KControl::onMiddleDoubleClick_};
            PostClick(this->*clicks[event.kind - KSystemEvent::LeftDoubleClick], this, event);
        }
        break;
    }
    case KSystemEvent::MouseLeave:
    {
        // Once the marks are gone, a later release over this control is ignored. Moving off a
        // control that owns the pointer does not come here, because UpdateHover returns early for
        // an owner.
        TreeLock guard(this, TreeLockExclusive);
        SetLeftPressedFlag(false);
        SetRightPressedFlag(false);
        SetMiddlePressedFlag(false);
        if (RepaintsOnState(this))
            Invalidate();
        break;
    }
    default: break;
    }
    // The result of OnEvent is passed on unchanged; the steps above never claim an event.
    return result;
}

int32_t KControl::PreviewEvent(KControl* /*child*/, KSystemEvent& event)
{
    switch (event.kind)
    {
    // The root ends a running drag before any child can see the release.
    case KSystemEvent::LeftButtonUp:
        if (IsRoot() && EndDrag(event.x, event.y))
        {
            KControl::OnEvent(event);
            return 1;
        }
        return 0;
    case KSystemEvent::MouseMove:
        if (IsRoot() && DragMove(event.x, event.y))
        {
            // The qualified call runs the base handler and not an override in a derived class. The
            // claim keeps the move from the controls below while the drag lasts.
            KControl::OnEvent(event);
            return 1;
        }
        return 0;
    case KSystemEvent::KeyDown:
        // The cursor is refreshed on key presses and releases alike, whether or not a shortcut
        // then claims the key.
        RefreshCursor();
        return shortcuts_ != nullptr && shortcuts_->Offer(this, event.key, event.modifiers, event.x, event.y,
                                                          KOnKeyboardShortcut::PassPreview)
                   ? 1
                   : 0;
    // Tells whether a preview shortcut matches, without posting it again; the press has done that.
    case KSystemEvent::KeyUp:
        RefreshCursor();
        return shortcuts_ != nullptr &&
                       shortcuts_->Matches(event.key, event.modifiers, KOnKeyboardShortcut::PassPreview)
                   ? 1
                   : 0;
    default: return 0;
    }
}

int32_t KControl::OnEvent(KSystemEvent& event)
{
    const bool shift = (event.modifiers & KSystemEvent::ModifierShift) != 0;
    switch (event.kind)
    {
    case KSystemEvent::KeyDown:
        switch (event.key)
        {
        case kKeyTab:
            if (shift)
                FocusPrevious();
            else
                FocusNext();
            // Tab and the arrows are claimed even when no other control can take the focus, so
            // they do not reach the shortcuts of this control or its ancestors.
            return 1;
        case kKeyLeft:
        case kKeyUp: FocusPrevious(); return 1;
        case kKeyRight:
        case kKeyDown: FocusNext(); return 1;
        case kKeyEscape:
        {
            KControl* root = root_;
            // Without the flag Escape stays unclaimed and goes on to the shortcuts and the window
            // handlers. With it the key is claimed even if CanClose refuses.
            if (!root->GetCloseOnEscapeFlag())
                return 0;
            // CloseTree itself does not ask, so the question has to come first.
            if (root->CanClose())
                root->CloseTree();
            return 1;
        }
        default: return 0;
        }
    // Claims the releases of the keys that are claimed on their press, so that no other control
    // gets half of a pair.
    case KSystemEvent::KeyUp:
        switch (event.key)
        {
        case kKeyTab:
        case kKeyLeft:
        case kKeyUp:
        case kKeyRight:
        case kKeyDown: return 1;
        case kKeyEscape: return root_->GetCloseOnEscapeFlag() ? 1 : 0;
        default: return 0;
        }
    case KSystemEvent::Activation:
    {
        // Nothing to do on activation; the rest closes a window that was opened over its owner and
        // has lost the activation.
        if (event.activated)
            return 0;
        KControl* root = root_;
        bool closes = false;
        {
            TreeLock guard(this, TreeLockShared);
            // A window with another one open over it stays, since closing it would take away the
            // base of that window.
            closes = root->GetShownFlag() && root->GetShownOverOwnerFlag() && root->GetClosesOnDeactivationFlag() &&
                     root->GetTopmostOwnedWindow() == nullptr;
        }
        if (closes)
        {
            TreeLock guard(this, TreeLockExclusive);
            root->Close(2);
        }
        // Never claimed, so the window handlers are offered the activation change as well.
        return 0;
    }
    default: return 0;
    }
}

void KControl::RegisterWindowKeyHandler()
{
    // Despite the name, the registered controls are offered any kind of event that ends unclaimed
    // at the root, in list order until one returns nonzero.
    TreeLock guard(this, TreeLockExclusive);
    root_->windowHandlers_.Add(this);
}

KOnKeyboardShortcut& KControl::OnKeyboardShortcut()
{
    // Created on first use. Controls that never had a shortcut keep a null pointer, which the
    // routing tests before it offers a key.
    if (shortcuts_ == nullptr)
        shortcuts_ = std::make_unique<KOnKeyboardShortcut>();
    return *shortcuts_;
}

void KControl::SendHidden()
{
    // Goes from the outside in: the services, this control's own event, then the children. A child
    // that is not visible is passed over together with its subtree.
    KGetControlServices().ControlHidden(this);
    KSystemEvent event;
    event.kind = KSystemEvent::Hidden;
    DispatchEvent(event);
    // From a copy: a handler may change the children.
    const KList<KControl*> children = children_;
    for (KControl* child : children)
        if (child->GetVisibleFlag())
            child->SendHidden();
}

// ---------------------------------------------------------------- shortcuts

bool KOnKeyboardShortcut::Shortcut::Matches(uint32_t pressed, uint8_t modifiers, uint8_t inPass) const
{
    if (pass != inPass || key != pressed)
        return false;
    // Held pointer buttons are removed first, so they cannot spoil an exact match.
    const uint8_t held = modifiers & static_cast<uint8_t>(~ButtonBits);
    // With mask 1 and held bits 3, the contains mode matches (3 & 1 is 1) and the exact mode does
    // not. A zero mask matches any modifiers in contains mode, and none held in exact mode.
    return matchMode == MatchContains ? (held & mask) == mask : held == mask;
}

bool KOnKeyboardShortcut::Offer(KControl* sender, uint32_t key, uint8_t modifiers, int32_t x, int32_t y, uint8_t pass)
{
    KOnKeyboardShortcutParams record;
    record.sender = sender;
    record.key = key;
    record.modifiers = modifiers & static_cast<uint8_t>(~ButtonBits);
    record.x = x;
    record.y = y;
    record.pass = pass;
    bool posted = false;
    // A plain mutex, held across the posts below: whatever runs inside Post must not call back
    // into this object on the same thread.
    std::lock_guard<std::mutex> hold(lock_);
    for (const std::unique_ptr<Binding>& binding : bindings_)
    {
        if (!binding->shortcut.Matches(key, modifiers, pass))
            continue;
        // One record serves all the bindings; just the two user words differ from one to the next.
        record.userWord1 = binding->shortcut.userWord1;
        record.userWord2 = binding->shortcut.userWord2;
        // Post stands on the left of the or, so a binding is posted even after an earlier one
        // succeeded. Swapping the operands would stop at the first success.
        posted = binding->event.Post(record) || posted;
    }
    return posted;
}

bool KOnKeyboardShortcut::Matches(uint32_t key, uint8_t modifiers, uint8_t pass) const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Posts nothing. A binding without handlers does not count, so it cannot claim a key.
    for (const std::unique_ptr<Binding>& binding : bindings_)
        if (binding->shortcut.Matches(key, modifiers, pass) && binding->event.GetHandlerCount() > 0)
            return true;
    return false;
}

int32_t KOnKeyboardShortcut::GetHandlerCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    int32_t count = 0;
    for (const std::unique_ptr<Binding>& binding : bindings_)
        count += binding->event.GetHandlerCount();
    return count;
}

// ---------------------------------------------------------------- windows

KControl* KControl::GetBlockingWindow() const
{
    TreeLock guard(this, TreeLockShared);
    // Up the owners to the window that was opened over its owner (or the top), then the topmost
    // window opened over it.
    const KControl* window = root_;
    // With B opened over A and C over B, the answer is C for A and for B, and null for C. A window
    // that was not opened over its owner is judged from its owner's window.
    for (int i = 0; i < kMaxWindowDepth && !window->GetShownOverOwnerFlag() && window->ownerWindow_ != nullptr; ++i)
        window = window->ownerWindow_->root_;
    return window->GetTopmostOwnedWindow();
}

bool KControl::IsNotBlocked() const { return GetBlockingWindow() == nullptr; }

void KControl::ActivateWindow()
{
    // A blocked window cannot come forward; the window that blocks it is activated in its place.
    KControl* blocking = GetBlockingWindow();
    KGetControlServices().ActivateWindow(blocking != nullptr ? blocking->root_ : root_);
}

void KControl::CloseTree()
{
    KControl* root = root_;
    TreeLock guard(root, TreeLockExclusive);
    // From a copy: closing an owned window may change the list.
    const KList<KControl*> owned = root->ownedWindows_;
    // Owned windows close first, each by the same rule with its own owned ones, so none is left
    // open over a closed owner.
    for (KControl* window : owned)
        window->CloseTree();
    // A window shown over an owner ends with result 2 (its modal run, when it has one, returns);
    // any other window hides with its owned ones, saving its state.
    if (root->GetShownOverOwnerFlag())
        root->Close(2);
    else
        root->CloseOwnedAndSelf();
}

// ---------------------------------------------------------------- pointer

void KControl::CancelCapture() { root_->CancelHover(); }

void KControl::EndCapture()
{
    KControl* root = root_;
    {
        TreeLock guard(this, TreeLockExclusive);
        for (KControl* c = root; c != nullptr;)
        {
            // Read before the link is cleared, or the rest of the path would be lost.
            KControl* next = c->pointerPathChild_;
            c->pointerPathChild_ = nullptr;
            c = next;
        }
    }
    // The leave cascades from the innermost hovered control out to the root; the capture goes
    // after it, so that the chain is already gone when the window learns of the loss.
    root->MouseLeave();
    KGetControlServices().ReleaseCapture(root);
}

void KControl::RefreshHover()
{
    int32_t x = 0, y = 0;
    const bool known = KGetControlServices().GetPointerPosition(root_, x, y);
    TreeLock guard(this, TreeLockExclusive);
    // An unknown pointer position counts as outside. The loop then finds no child at the root,
    // sends the leave to the hovered chain and stops.
    const bool inside = known && x >= 0 && y >= 0 && x < root_->GetEffectiveWidth() && y < root_->GetEffectiveHeight();
    KControl* c = root_;
    for (int i = 0; i < 4096; ++i)
    {
        KControl* child = inside ? c->ChildAt(x, y) : nullptr;
        // Levels whose hovered child is still right get no events. MouseLeave and MouseEnter
        // update the parent's link themselves, so it is not assigned here.
        if (c->hoveredChild_ != child)
        {
            if (KControl* old = c->hoveredChild_)
                old->MouseLeave();
            if (child != nullptr)
                child->MouseEnter();
        }
        if (child == nullptr)
            break;
        c = child;
    }
}

bool KControl::DeliverDroppedFiles(const KStringList& files)
{
    // A window with another one open over it takes no files.
    if (!IsNotBlocked())
        return false;
    int32_t x = 0, y = 0;
    GetWindowMousePosition(x, y);
    // Climbs from the innermost control to the nearest one that accepts drops. Its answer is
    // final: if it declines, its ancestors are not asked.
    for (KControl* c = root_->ControlAt(x, y); c != nullptr; c = c->parent_)
        if (c->GetAcceptDropsFlag())
            return c->OnDropFiles(files);
    return false;
}

// ---------------------------------------------------------------- size and screen

void KControl::Resize(int32_t width, int32_t height)
{
    {
        TreeLock guard(this, TreeLockExclusive);
        // A collapsed control ignores the new size altogether.
        if ((width == sizeX_ && height == sizeY_) || GetCollapsedFlag())
            return;
        // The size is raised to the minimum: with a minimal width of 200, a request for 150 stores
        // 200.
        sizeX_ = std::max(width, minimalWidth_);
        sizeY_ = std::max(height, minimalHeight_);
    }
    // Before the window is open the size is just stored. The layout runs after the guard has
    // ended.
    if (root_->GetOpenFlag())
        UpdateLayout();
}

KRect KControl::GetScreenWorkArea(const KControl* control)
{
    // The answer if the service leaves the area unfilled: an empty rectangle.
    KRect area{0, 0, -1, -1};
    KGetControlServices().GetWorkArea(control != nullptr ? control->root_ : nullptr, area);
    return area;
}
