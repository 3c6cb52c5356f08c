// The least of the event routing and the window calls that the window procedure makes on the
// control tree: dispatch to the control under the pointer or the focused one, activation and
// blocking by windows opened over their owner, closing, the ends of a pointer capture, dropped
// files, the hover chain, the size that the system window reports and the screen's work area.
// The event dispatch with its hooks, focus and hover completes them.
#include <algorithm>

#include "core/KStringList.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KSystemEvent.h"

namespace
{
// Owner chains and owned-window trees are short; the bound only keeps a damaged one from looping.
constexpr int kMaxWindowDepth = 64;

bool IsOpenOverOwner(const KControl* window)
{
    return window->GetShownOverOwnerFlag() && window->GetShownFlag() && window->GetVisibleFlag() &&
           window->GetEffectiveWidth() > 0 && window->GetEffectiveHeight() > 0;
}

// The first window opened over its owner among the owned windows of the window, in pre-order.
KControl* FirstOpenOwned(const KControl* window, int depth)
{
    if (depth > kMaxWindowDepth)
        return nullptr;
    for (KControl* owned : const_cast<KControl*>(window)->GetOwnedWindows())
    {
        if (IsOpenOverOwner(owned))
            return owned;
        if (KControl* deeper = FirstOpenOwned(owned, depth + 1))
            return deeper;
    }
    return nullptr;
}

KSystemEvent LeaveEventAt(const KControl& control)
{
    KSystemEvent event;
    event.kind = KSystemEvent::MouseLeave;
    control.GetWindowMousePosition(event.x, event.y);
    return event;
}
}  // namespace

// ---------------------------------------------------------------- dispatch

int32_t KControl::DispatchEvent(KSystemEvent& event)
{
    KControl* target = this;
    if (event.kind == KSystemEvent::Activation)
    {
        TreeLock guard(this, TreeLockExclusive);
        root_->SetWindowActiveFlag(event.activated);
    }
    else if (KSystemEvent::IsPointerKind(event.kind))
        target = ControlAt(event.x, event.y);
    else if (KSystemEvent::IsKeyboardKind(event.kind))
    {
        TreeLock guard(this, TreeLockShared);
        if (root_->focusedControl_ != nullptr)
            target = root_->focusedControl_;
    }
    for (KControl* c = target; c != nullptr; c = c->parent_)
    {
        if (const int32_t result = c->OnEvent(event))
            return result;
        if (c == this)
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- windows

KControl* KControl::GetBlockingWindow() const
{
    TreeLock guard(this, TreeLockShared);
    // Up the owners to the window that was opened over its owner (or the top) ...
    const KControl* window = root_;
    for (int i = 0; i < kMaxWindowDepth && !window->GetShownOverOwnerFlag() && window->ownerWindow_ != nullptr; ++i)
        window = window->ownerWindow_->root_;
    // ... and from there to the topmost window opened over it.
    KControl* found = nullptr;
    for (int i = 0; i < kMaxWindowDepth; ++i)
    {
        KControl* next = FirstOpenOwned(window, 0);
        if (next == nullptr || next == found)
            break;
        found = next;
        window = next;
    }
    return found;
}

bool KControl::IsNotBlocked() const { return GetBlockingWindow() == nullptr; }

void KControl::ActivateWindow()
{
    KControl* blocking = GetBlockingWindow();
    KGetControlServices().ActivateWindow(blocking != nullptr ? blocking->root_ : root_);
}

void KControl::CloseTree()
{
    KControl* root = root_;
    KControlServices& services = KGetControlServices();
    // From a copy: closing an owned window may change the list.
    const KList<KControl*> owned = root->ownedWindows_;
    for (KControl* window : owned)
        window->CloseTree();
    if (root->GetShownOverOwnerFlag() && root->GetShownFlag())
    {
        services.EndModal(root, 2);
        return;
    }
    if (services.IsSystemWindowVisible(root))
        services.CloseSystemWindow(root);
    root->SetShownFlag(false);
    root->Closed();
}

// ---------------------------------------------------------------- pointer

void KControl::CancelCapture()
{
    KControl* owner = nullptr;
    {
        TreeLock guard(this, TreeLockExclusive);
        KControl* c = root_;
        for (int i = 0; i < 4096 && c->pointerPathChild_ != nullptr; ++i)
        {
            KControl* next = c->pointerPathChild_;
            c->pointerPathChild_ = nullptr;
            c = next;
        }
        if (c != root_)
            owner = c;
    }
    if (owner != nullptr)
    {
        KSystemEvent event = LeaveEventAt(*owner);
        owner->OnEvent(event);
    }
    CancelHover();
}

void KControl::EndCapture()
{
    KControl* root = root_;
    KGetControlServices().ReleaseCapture(root);
    {
        TreeLock guard(this, TreeLockExclusive);
        for (KControl* c = root; c != nullptr;)
        {
            KControl* next = c->pointerPathChild_;
            c->pointerPathChild_ = nullptr;
            c = next;
        }
    }
    root->MouseLeave();
    KSystemEvent event = LeaveEventAt(*root);
    root->OnEvent(event);
}

void KControl::RefreshHover()
{
    int32_t x = 0, y = 0;
    const bool known = KGetControlServices().GetPointerPosition(root_, x, y);
    TreeLock guard(this, TreeLockExclusive);
    const bool inside = known && x >= 0 && y >= 0 && x < root_->GetEffectiveWidth() && y < root_->GetEffectiveHeight();
    KControl* c = root_;
    for (int i = 0; i < 4096; ++i)
    {
        KControl* child = inside ? c->ChildAt(x, y) : nullptr;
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
    if (!IsNotBlocked())
        return false;
    int32_t x = 0, y = 0;
    GetWindowMousePosition(x, y);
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
        if ((width == sizeX_ && height == sizeY_) || GetCollapsedFlag())
            return;
        sizeX_ = std::max(width, minimalWidth_);
        sizeY_ = std::max(height, minimalHeight_);
    }
    if (root_->GetOpenFlag())
        UpdateLayout();
}

KRect KControl::GetScreenWorkArea(const KControl* control)
{
    KRect area{0, 0, -1, -1};
    KGetControlServices().GetWorkArea(control != nullptr ? control->root_ : nullptr, area);
    return area;
}
