// The top-level window side of the control base: making a control a root with a system window,
// owners, opening, showing over an owner (modeless and modal), the close sequence, the first
// layout, frame hit-testing, moving and resizing by dragging, the maximised and minimised states,
// the caption buttons and the placement on the screen's work area.
#include <algorithm>
#include <vector>

#include "core/KException.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowSystem.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyle.h"

namespace
{
// Owner chains are short; the bound only keeps a damaged chain from looping.
constexpr int kMaxWindowDepth = 64;

KWindowSystem* System() { return KGetControlServices().GetWindowSystem(); }

bool LiveMoves()
{
    KWindowSystem* system = System();
    if (system == nullptr)
        return true;
    uint32_t bits = 0;
    system->GetCapabilities(bits);
    return (bits & KWindowSystem::CapabilityLiveMoves) != 0;
}

// Holds a flag clear for a scope and puts it back afterwards, also when the scope raises.
class FlagHeldBack
{
public:
    FlagHeldBack(KControl& control, int32_t flag) : control_(control), flag_(flag), was_(control.GetFlag(flag))
    {
        control_.SetFlag(flag_, false);
    }
    ~FlagHeldBack() { control_.SetFlag(flag_, was_); }
    FlagHeldBack(const FlagHeldBack&) = delete;
    FlagHeldBack& operator=(const FlagHeldBack&) = delete;

private:
    KControl& control_;
    int32_t flag_;
    bool was_;
};

// The common start of Show and ShowModal: the owner resolved and attached, the flags set and the
// window opened and activated. A pop-up must not close itself on the activation changes of its
// own opening, so its closes-on-deactivation flag is held back while they happen.
void BeginShow(KControl& window, KControl* owner, bool modeless)
{
    const bool closesOnDeactivation = window.GetClosesOnDeactivationFlag();
    {
        KControl::TreeLock guard(&window, KControl::TreeLockExclusive);
        if (owner != KControl::KeepOwner)
            window.SetOwner(owner);
        window.SetShownOverOwnerFlag(true);
        window.SetModelessFlag(modeless);
        window.SetClosesOnDeactivationFlag(false);
        window.SetModalResult(0);
    }
    KControl::TreeLock guard(&window, KControl::TreeLockShared);
    window.OpenWindow();
    window.ActivateWindow();
    if (closesOnDeactivation)
        window.SetClosesOnDeactivationFlag(true);
}

// The root and its owners up the chain, followed while a window is shown over its owner.
std::vector<KControl*> OwnerChain(KControl* root)
{
    std::vector<KControl*> chain;
    for (KControl* w = root; w != nullptr && int(chain.size()) < kMaxWindowDepth;)
    {
        chain.push_back(w);
        if (!w->GetShownOverOwnerFlag() || w->GetOwnerWindow() == nullptr)
            break;
        w = w->GetOwnerWindow()->GetRoot();
    }
    return chain;
}

// Where the window is on the screen. The system window knows; the window-position fields of a
// root are also written by the layout (a root sits at 0, 0 of its own window), so they are only
// the answer without a system window.
KPoint WindowOrigin(const KControl& window)
{
    if (KWindowSystem* system = System())
    {
        KRect rect{0, 0, -1, -1};
        system->GetWindowRect(rect, const_cast<KControl*>(&window));
        if (!rect.IsEmpty())
            return KPoint{rect.left, rect.top};
    }
    return KPoint{window.GetWindowPositionX(), window.GetWindowPositionY()};
}

void PlaceWindow(KControl& window, int32_t x, int32_t y)
{
    if (KWindowSystem* system = System(); system != nullptr && system->GetHandle(&window) != 0)
        system->SetPosition(&window, KPoint{x, y});
    else
        window.SetWindowPosition(x, y);
}
}  // namespace

KControl* const KControl::KeepOwner = reinterpret_cast<KControl*>(intptr_t(-1));

// ---------------------------------------------------------------- construction and owners

void KControl::InitWindow(KControl* owner, const KString& caption, int32_t kind, const KPoint& position, int32_t width,
                          int32_t height, intptr_t extra)
{
    CreateTreeLock();
    KControl* ownerRoot = owner != nullptr && owner != KeepOwner ? owner->GetRoot() : nullptr;
    if (ownerRoot != nullptr && ownerRoot != this && ownerRoot->GetOwnStyle() != nullptr &&
        ownerRoot->GetOwnStyle() != GetOwnStyle())
    {
        ReleaseStyleData();
        SetOwnStyle(ownerRoot->GetOwnStyle());
    }
    SetTopLevelFlag(true);
    SetStretchXFlag(true);
    SetStretchYFlag(true);
    const int32_t type = GetControlType();
    if (type == KControlTypeEmpty || type == KControlTypeNoBackground || type == KControlTypeControl)
        SetControlTypeField(KControlTypeWindow);
    if (GetCaptionType() == KCaptionTypeNone)
        SetCaptionTypeField(KCaptionTypeLarge);
    SetWindowPosition(position.x, position.y);
    const int32_t w = std::max(1, width);
    const int32_t h = std::max(1, height);
    SetSizeFields(w, h);

    TreeLock guard(this, TreeLockExclusive);
    SetTabStopFlag(false);
    SetShownOverOwnerFlag(false);
    SetCaption(caption);
    if (KWindowSystem* system = System())
    {
        // Kind 0 is a window of the application; the others are tool windows (dialogs, menus).
        if (system->GetHandle(this) == 0)
            system->CreateWindow(this, caption, kind == 0, position, w, h, extra);
        SetSystemWindowFlag(system->GetHandle(this) != 0);
    }
    SetOwner(owner == KeepOwner ? nullptr : owner);
    // The window set lists its windows until the system window goes with the control.
    if (KWindows* windows = KGetWindows(); windows != nullptr && GetSystemWindowFlag())
        windows->AddRootWindow(this);
    if (GetWindowHandlers().IndexOf(this) < 0)
        GetWindowHandlers().Add(this);
}

void KControl::SetOwner(KControl* owner)
{
    TreeLock guard(this, TreeLockExclusive);
    KControl* newOwner = owner != nullptr ? owner->GetRoot() : nullptr;
    if (newOwner == root_)
        newOwner = nullptr;
    // A window never owns itself through a chain: that would loop every owner walk.
    for (KControl* w = newOwner; w != nullptr; w = w->ownerWindow_ != nullptr ? w->ownerWindow_->root_ : nullptr)
        if (w == root_)
        {
            newOwner = nullptr;
            break;
        }
    KControl* old = ownerWindow_;
    if (old == newOwner)
        return;
    if (old != nullptr)
    {
        const int index = old->ownedWindows_.IndexOf(this);
        if (index >= 0)
            old->ownedWindows_.RemoveAt(index);
    }
    ownerWindow_ = newOwner;
    if (newOwner != nullptr)
    {
        newOwner->ownedWindows_.Add(this);
        ShareStyleWith(newOwner);
    }
    if (KWindowSystem* system = System())
        system->SetParent(this, newOwner, GetChildWindowFlag());
}

// ---------------------------------------------------------------- opening and closing

void KControl::OpenWindow()
{
    {
        TreeLock guard(this, TreeLockExclusive);
        SetShownFlag(true);
        SetVisibleFlag(true);
        {
            FlagHeldBack held(*root_, FlagOpen);
            SyncRectFromSystem(true);
        }
        if (root_->GetOpenFlag())
            UpdateLayout();
        else
            RelayoutWindow();
        GrowSystemWindowToSize();
        // The first focusable control in the ring takes the focus.
        if (GetFocusedControl() == nullptr)
            if (KControl* last = GetPreviousInTabOrder() != nullptr ? GetPreviousInTabOrder() : this)
                last->FocusNext();
    }
    if (KWindowSystem* system = System())
        system->ShowFromAnyThread(this);
    // From a copy: opening may change the list.
    const KList<KControl*> owned = ownedWindows_;
    for (KControl* window : owned)
        if (window->GetShownFlag())
            window->OpenWindow();
}

void KControl::GrowSystemWindowToSize()
{
    // A system window is made 1 x 1 and keeps what it was given; a window that never set its size
    // would open as a dot with its controls laid out beyond it. It grows to the window's size (at
    // least the minimal one, SyncRectFromSystem), in place.
    KWindowSystem* system = System();
    if (system == nullptr || root_ != this || !GetSystemWindowFlag() || GetCollapsedFlag())
        return;
    KRect rect{0, 0, -1, -1};
    system->GetWindowRect(rect, this);
    if (rect.IsEmpty() || (rect.Width() >= GetSizeX() && rect.Height() >= GetSizeY()))
        return;
    const auto width = static_cast<int32_t>(std::max<int64_t>(rect.Width(), GetSizeX()));
    const auto height = static_cast<int32_t>(std::max<int64_t>(rect.Height(), GetSizeY()));
    SetWindowRect(KRect{rect.left, rect.top, rect.left + width - 1, rect.top + height - 1});
}

void KControl::SyncRectFromSystem(bool resize)
{
    KWindowSystem* system = System();
    if (system == nullptr)
        return;
    KRect rect{0, 0, -1, -1};
    system->GetWindowRect(rect, this);
    if (rect.IsEmpty())
        return;
    TreeLock guard(this, TreeLockExclusive);
    SetWindowPosition(rect.left, rect.top);
    if (!resize)
        return;
    const auto width = static_cast<int32_t>(rect.Width());
    const auto height = static_cast<int32_t>(rect.Height());
    if (GetCollapsedFlag())
    {
        if (width == GetCollapsedWidth() && height == GetCollapsedHeight())
            return;
        SetCollapsedSize(width, height);
    }
    else
        SetSizeFields(std::max(width, GetMinimalWidth()), std::max(height, GetMinimalHeight()));
    UpdateLayout();
}

void KControl::Show(KControl* owner) { BeginShow(*this, owner, true); }

int32_t KControl::ShowModal(KControl* owner)
{
    BeginShow(*this, owner, false);
    if (KWindowSystem* system = System())
        system->RunModal(this);
    {
        TreeLock guard(this, TreeLockExclusive);
        SetShownOverOwnerFlag(false);
    }
    TreeLock guard(this, TreeLockShared);
    CloseWindow();
    if (KControl* owner = ownerWindow_)
    {
        owner->SetModalResult(0);
        owner->ActivateWindow();
    }
    // A run ended by the system's close request leaves the result at 0.
    return GetModalResult();
}

void KControl::Close(int32_t result)
{
    TreeLock guard(this, TreeLockExclusive);
    if (!GetShownOverOwnerFlag())
    {
        CloseOwnedAndSelf();
        return;
    }
    if (GetModelessFlag())
    {
        SetModalResult(result);
        CloseOwnedAndSelf();
        return;
    }
    if (KWindowSystem* system = System())
        system->EndModal(this, result);
    else if (GetModalResult() == 0)
        SetModalResult(result);
}

void KControl::CloseOwnedAndSelf()
{
    TreeLock guard(this, TreeLockExclusive);
    const KList<KControl*> owned = ownedWindows_;
    for (KControl* window : owned)
        window->CloseOwnedAndSelf();
    // A window that is not open is not closed again: its close event fired when it closed, and a
    // handler that deletes the window must not see it twice.
    const bool wasOpen = GetShownFlag() || (GetVisibleFlag() && IsSystemWindowVisible());
    if (GetVisibleFlag())
    {
        CloseWindow();
        SetShownFlag(false);
    }
    if (!wasOpen)
        return;
    if (KControl* owner = ownerWindow_)
        owner->ActivateWindow();
    Closed();
}

void KControl::CloseWindow()
{
    TreeLock guard(this, TreeLockExclusive);
    SetShownOverOwnerFlag(false);
    const int32_t result = GetModalResult();
    if (IsRoot() && GetAutoSaveStateFlag() && (!GetSaveOnlyOnSuccessFlag() || result == 0 || result == 1))
    {
        // The state file is a cache: failing to write it never keeps a window open.
        try
        {
            SaveStateFile();
        }
        catch (const KException&)
        {
        }
    }
    const KList<KControl*> owned = ownedWindows_;
    for (KControl* window : owned)
        window->CloseWindow();
    ReleasePointerOwner();
    if (KWindowSystem* system = System())
        system->Hide(this);
    SetVisibleFlag(false);
    SendHidden();
}

bool KControl::CanClose()
{
    if (!GetConfirmCloseFlag())
        return true;
    return KAskQuestion(KTranslate("Are you sure you want to close the application?"), this, 1, KString());
}

// ---------------------------------------------------------------- the first layout

void KControl::RelayoutWindow()
{
    TreeLock guard(this, TreeLockExclusive);
    SetOpenFlag(false);
    bool loadedNow = false;
    if (GetAutoSaveStateFlag() && !GetStateLoadedFlag())
    {
        try
        {
            LoadStateFile();
        }
        catch (const KException&)
        {
        }
        SetStateLoadedFlag(true);
        loadedNow = true;
    }
    // A collapsed window shows its caption alone: the style measures it.
    if (GetCollapsedFlag())
        if (KStyle* style = GetStyle())
        {
            int32_t width = 0, height = 0;
            style->GetCaptionExtent(this, width, height);
            // A style without captions leaves the size the owner gave.
            if (width != 0 || height != 0)
                SetCollapsedSize(width, height);
        }
    BuildTabOrder();
    SetWindowPreparedFlag(true);
    if (GetDetectMinimalSizeFlag() && !GetMinimalSizesDetectedFlag())
    {
        SetMinimalSizesDetectedFlag(true);
        ApplyStyleDefaultSizes();
        ComputeMinimalSizeTree();
        const int32_t stretch = GetStretchFlags();
        SetResizableXFlag((stretch & 1) != 0);
        SetResizableYFlag((stretch & 2) != 0);
    }
    SetOpenFlag(true);
    LayoutTree();
    if (GetMoveToScreenCentreFlag())
    {
        // Once only, and never over a position the state file put back; a window embedded in a
        // host's window stays where the host put it.
        if (!(loadedNow && GetStateRestoredFlag()) && !GetHostedFlag())
            MoveToScreenCenter();
        SetMoveToScreenCentreFlag(false);
    }
    if (KWindowSystem* system = System())
        system->OnWindowRelayout(this);
    Invalidate();
    RefreshCursor();
}

// ---------------------------------------------------------------- the frame

int32_t KControl::HitTestFrame(int32_t x, int32_t y)
{
    TreeLock guard(this, TreeLockShared);
    const bool resizableX = GetResizableXFlag();
    const bool resizableY = GetResizableYFlag();
    if (GetCollapsedFlag() || GetBackgroundBitmap() != nullptr || (!resizableX && !resizableY) || IsMaximized())
        return 0;
    const int32_t width = GetEffectiveWidth();
    const int32_t height = GetEffectiveHeight();
    const int32_t frame = GetFrameBorderWidth();
    const int32_t corner = 4 * frame;
    const bool nearVertical = x < corner || x > width - corner;
    const bool nearHorizontal = y < corner || y > height - corner;
    const int32_t border = nearVertical && nearHorizontal ? corner : frame;
    int32_t part = 0;
    if (resizableX)
    {
        if (x > width - border)
            part |= FrameRight;
        else if (x < border && !GetHostedFlag())
            part |= FrameLeft;
    }
    if (resizableY)
    {
        if (y > height - border)
            part |= FrameBottom;
        else if (y < border && !GetHostedFlag())
            part |= FrameTop;
    }
    // Children take precedence over the frame.
    if (part != 0 && ChildAt(x, y) != nullptr)
        return 0;
    return part;
}

bool KControl::IsMaximized() const
{
    KWindowSystem* system = System();
    return system != nullptr && system->IsMaximized(const_cast<KControl*>(this));
}

void KControl::ComputeDragRect(int32_t x, int32_t y)
{
    const uint8_t part = GetResizePart();
    auto axis = [](uint8_t part, uint8_t low, uint8_t high, int32_t pointer, int32_t origin, int32_t size,
                   int32_t minimal, int32_t maximal, bool resizable, int32_t& start, int32_t& length) {
        int64_t s = origin;
        int64_t l = size;
        if ((part & low) != 0)
        {
            s = int64_t(origin) + pointer;
            l = int64_t(size) - pointer;
            // The far edge stays where it is.
            if (l < minimal)
            {
                s = int64_t(origin) + size - minimal;
                l = minimal;
            }
        }
        else if ((part & high) != 0)
            l = pointer;
        const int64_t upper = resizable ? maximal : minimal;
        l = std::max<int64_t>(minimal, std::min<int64_t>(l, upper));
        start = static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
        length = static_cast<int32_t>(std::clamp<int64_t>(l, 1, INT32_MAX));
    };
    int32_t* rect = GetDragRect();
    const KPoint origin = WindowOrigin(*this);
    axis(part, FrameLeft, FrameRight, x, origin.x, GetSizeX(), GetMinimalWidth(), GetMaximalWidth(),
         GetResizableXFlag(), rect[0], rect[2]);
    axis(part, FrameTop, FrameBottom, y, origin.y, GetSizeY(), GetMinimalHeight(), GetMaximalHeight(),
         GetResizableYFlag(), rect[1], rect[3]);
}

void KControl::BeginMove(int32_t x, int32_t y)
{
    if (IsMaximized())
        return;
    SyncRectFromSystem(false);
    TreeLock guard(this, TreeLockExclusive);
    GetDragRect()[0] = x;
    GetDragRect()[1] = y;
    SetMovingFlag(true);
    SetFrameDragFlag(true);
    SetPointerOwner();
}

void KControl::BeginResize(int32_t x, int32_t y, int32_t part)
{
    if (IsMaximized() || part == 0)
        return;
    SyncRectFromSystem(false);
    TreeLock guard(this, TreeLockExclusive);
    SetResizePart(static_cast<uint8_t>(part & 15));
    ComputeDragRect(x, y);
    KWindowSystem* system = System();
    const int32_t* r = GetDragRect();
    if (system != nullptr && !LiveMoves())
        system->DrawDragFrame(this, r[0], r[1], r[2], r[3], 0);
    SetFrameDragFlag(true);
    SetPointerOwner();
}

namespace
{
void ApplyDragRect(KControl& window)
{
    const int32_t* r = window.GetDragRect();
    KWindowSystem* system = System();
    if (system == nullptr)
    {
        window.SetWindowPosition(r[0], r[1]);
        window.Resize(r[2], r[3]);
        return;
    }
    if (window.GetHostedFlag())
        system->SetSize(&window, r[2], r[3]);
    else
        system->SetBounds(&window, KRect{r[0], r[1], r[0] + r[2] - 1, r[1] + r[3] - 1});
}
}  // namespace

bool KControl::DragMove(int32_t x, int32_t y)
{
    TreeLock guard(this, TreeLockExclusive);
    if (GetMovingFlag())
    {
        const int32_t* grab = GetDragRect();
        const KPoint origin = WindowOrigin(*this);
        PlaceWindow(*this, x + origin.x - grab[0], y + origin.y - grab[1]);
        return true;
    }
    if (GetResizePart() == 0)
        return false;
    KWindowSystem* system = System();
    const bool live = LiveMoves();
    int32_t* r = GetDragRect();
    if (system != nullptr && !live)
        system->DrawDragFrame(this, r[0], r[1], r[2], r[3], 0);
    ComputeDragRect(x, y);
    if (system != nullptr && !live)
        system->DrawDragFrame(this, r[0], r[1], r[2], r[3], 0);
    else
        ApplyDragRect(*this);
    return true;
}

bool KControl::EndDrag(int32_t x, int32_t y)
{
    TreeLock guard(this, TreeLockExclusive);
    KWindowSystem* system = System();
    bool ran = false;
    if (GetMovingFlag())
    {
        SetMovingFlag(false);
        SetFrameDragFlag(false);
        ReleasePointerOwner();
        ran = true;
    }
    if (GetResizePart() != 0)
    {
        int32_t* r = GetDragRect();
        if (system != nullptr && !LiveMoves())
            system->DrawDragFrame(this, r[0], r[1], r[2], r[3], 0);
        ComputeDragRect(x, y);
        ApplyDragRect(*this);
        RepaintNow();
        SetResizePart(0);
        SetFrameDragFlag(false);
        ReleasePointerOwner();
        ran = true;
    }
    return ran;
}

int32_t KControl::HandleFrameEvent(KSystemEvent& event)
{
    if (!IsRoot())
        return 0;
    switch (event.kind)
    {
    case KSystemEvent::LeftButtonDown:
    {
        // A window under a dialog takes no clicks.
        if (!IsNotBlocked())
            return 0;
        if (const int32_t part = HitTestFrame(event.x, event.y))
        {
            BeginResize(event.x, event.y, part);
            return 1;
        }
        if (!GetTopLevelFlag() || GetHostedFlag() || IsMaximized())
            return 0;
        KStyle* style = GetStyle();
        const bool onCaption = style != nullptr && style->HitTestCaption(this, event.x, event.y);
        if (GetCaptionDragFlag() && !onCaption)
            return 0;
        BeginMove(event.x, event.y);
        return 1;
    }
    case KSystemEvent::MouseMove: return DragMove(event.x, event.y) ? 1 : 0;
    case KSystemEvent::LeftButtonUp: return EndDrag(event.x, event.y) ? 1 : 0;
    default: return 0;
    }
}

// ---------------------------------------------------------------- window states

namespace
{
// Maximise or restore: only a window resizable on some axis; any drag in progress ends.
void ChangeSizeState(KControl& window, bool maximize)
{
    if (!window.GetResizableXFlag() && !window.GetResizableYFlag())
        return;
    if (KWindowSystem* system = System())
    {
        system->SetCapture(&window, false);
        if (maximize)
            system->Maximize(&window);
        else
            system->Restore(&window);
    }
    window.SetResizePart(0);
    window.SetMovingFlag(false);
}
}  // namespace

void KControl::Maximize() { ChangeSizeState(*this, true); }

void KControl::Restore() { ChangeSizeState(*this, false); }

void KControl::ToggleMaximize()
{
    if (IsMaximized())
        Restore();
    else
        Maximize();
}

void KControl::Minimize()
{
    const std::vector<KControl*> chain = OwnerChain(root_);
    // A window inside a host's window cannot be minimised on its own, nor can the windows over it.
    for (KControl* window : chain)
        if (window->GetHostedFlag())
            return;
    KWindowSystem* system = System();
    for (KControl* window : chain)
    {
        if (system != nullptr)
        {
            system->SetCapture(window, false);
            system->Minimize(window);
        }
        window->SetResizePart(0);
        window->SetMovingFlag(false);
    }
}

bool KControl::RunCaptionButton(const KString& name, uint8_t modifiers)
{
    if (name == "Close")
    {
        if (CanClose())
            CloseTree();
    }
    else if (name == "Collapse")
        ToggleCollapsed();
    else if (name == "Maximize")
        ToggleMaximize();
    else if (name == "Minimize")
        Minimize();
    else if (name == "Help")
    {
        constexpr uint8_t all = KSystemEvent::ModifierControl | KSystemEvent::ModifierAlt | KSystemEvent::ModifierShift;
        if ((modifiers & all) == all)
            SaveScreenshot();
        else
            ShowHelp(1, this);
    }
    else
        return KCaptionButton::Run(this, name);
    return true;
}

// ---------------------------------------------------------------- placement

void KControl::MoveToScreenCenter()
{
    const KRect area = GetScreenWorkArea(ownerWindow_);
    if (area.IsEmpty())
        return;
    const int32_t width = GetEffectiveWidth();
    const int32_t height = GetEffectiveHeight();
    const auto x = static_cast<int32_t>((int64_t(area.left) + area.right) / 2 - width / 2);
    const auto y = static_cast<int32_t>((int64_t(area.top) + area.bottom) / 2 - height / 2);
    PlaceWindow(*this, x, y);
}

void KControl::MoveToScreenPosition(const KPoint& point)
{
    KRect area{0, 0, -1, -1};
    if (KWindowSystem* system = System())
        system->GetWorkArea(area, &point);
    int64_t x = point.x;
    int64_t y = point.y;
    if (!area.IsEmpty())
    {
        const int64_t width = GetEffectiveWidth();
        const int64_t height = GetEffectiveHeight();
        if (x + width - 1 > area.right)
            x = int64_t(area.right) - width + 1;
        if (y + height - 1 > area.bottom)
            y = int64_t(area.bottom) - height + 1;
        x = std::max<int64_t>(x, area.left);
        y = std::max<int64_t>(y, area.top);
    }
    PlaceWindow(*this, static_cast<int32_t>(x), static_cast<int32_t>(y));
}
