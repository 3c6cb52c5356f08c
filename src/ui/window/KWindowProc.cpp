// The window procedure: the message table, the mouse translation, focus changes (with the rule
// that keeps a closing pop-up open over a mixer window), painting, size limits while dragging a
// frame and dropped files.
#include "ui/window/KWindowProc.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KStringList.h"
#include "io/KFile.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace
{
constexpr size_t kTitleLength = 256;

// What the system's default handling would answer; the layer has none of its own.
intptr_t DefaultProcedure(KWin::Handle, uint32_t, uintptr_t, intptr_t) { return 0; }

void RunEventQueue()
{
    if (KEventProcessor* processor = KGetEventProcessor())
        processor->ProcessEvents();
}

int32_t LowWord(intptr_t value) { return static_cast<int32_t>(static_cast<uint16_t>(value & 0xFFFF)); }
int32_t HighWord(intptr_t value) { return static_cast<int32_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF)); }
int32_t SignedLowWord(intptr_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF)); }
int32_t SignedHighWord(intptr_t value) { return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF)); }

uint8_t ModifierKeys(KWindowSystemMSWindows& system)
{
    uint32_t bits = 0;
    system.GetModifierKeys(bits);
    return static_cast<uint8_t>(bits);
}

// Whether the title holds "mixer" in any case (the first 256 characters of it).
bool NamesMixer(const std::u16string& title)
{
    static constexpr char16_t word[] = u"mixer";
    const size_t length = std::min(title.size(), kTitleLength);
    for (size_t start = 0; start + 5 <= length; ++start)
    {
        size_t i = 0;
        while (i < 5)
        {
            char16_t c = title[start + i];
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
            if (c != word[i])
                break;
            ++i;
        }
        if (i == 5)
            return true;
    }
    return false;
}

// The other root that receives the focus: only a window this system made counts, so a foreign
// window's user data is never taken for a control.
KControl* FocusReceiver(KWindowSystemMSWindows& system, uintptr_t wParam)
{
    const auto window = static_cast<KWindowHandle>(wParam);
    return window != 0 ? system.GetWindowControl(window) : nullptr;
}

void KillFocus(KWindowSystemMSWindows& system, KControl* control, uintptr_t wParam)
{
    KControl* other = FocusReceiver(system, wParam);
    if (control->GetShownFlag() && control->GetClosesOnDeactivationFlag())
    {
        KWin::System& layer = system.GetLayer();
        // A pop-up that closes on focus loss stays open while the pointer is over a mixer window:
        // a host's mixer takes the focus when touched, and the pop-up must survive that.
        if (const KWin::Handle under = layer.WindowFromPoint(layer.GetCursorPos()))
            if (NamesMixer(layer.GetTitle(under)))
            {
                control->ActivateWindow();
                return;
            }
    }
    KSystemEvent event;
    event.kind = KSystemEvent::Activation;
    event.activated = false;
    event.otherControl = other;
    control->DispatchEvent(event);
}

void SetFocus(KControl* control)
{
    control->ActivateWindow();
    if (!control->IsNotBlocked())
        return;
    KSystemEvent event;
    event.kind = KSystemEvent::Activation;
    event.activated = true;
    control->DispatchEvent(event);
}

// Calls the end on every way out of the scope.
template <class F>
struct AtExit
{
    F end;
    ~AtExit() { end(); }
};
template <class F>
AtExit(F) -> AtExit<F>;

void Paint(KWindowSystemMSWindows& system, KWin::Handle window, KControl* control)
{
    KWin::System& layer = system.GetLayer();
    if (layer.GetUpdateRect(window).IsEmpty())
        return;
    // The tree lock before the paint lock, the order every control takes them in: a writer that
    // holds the tree and then marks areas under the paint lock can never wait for this paint,
    // and the paint sees the tree either before or after the writer's change, never halfway.
    KControl::TreeLock tree(control, KControl::TreeLockShared);
    KScopedLock paint(system.GetPaintLock());
    const KWin::Rect r = layer.BeginPaint(window);
    {
        AtExit ended{[&] { layer.EndPaint(window); }};
        system.PaintWindow(control, r.left, r.top, r.right, r.bottom);
    }
    // Whether the window takes dropped files follows the control at every paint.
    layer.DragAcceptFiles(window, control->GetAcceptDropsFlag());
}

void Maximized(KWindowSystemMSWindows& system, KWin::Handle window, KControl* control)
{
    const KRect area = KControl::GetScreenWorkArea(control->GetRoot());
    if (area.IsEmpty())
        return;
    KWin::System& layer = system.GetLayer();
    // The window stays restored and covers the work area exactly.
    layer.ShowWindow(window, KWin::SW_SHOWNORMAL);
    layer.SetWindowPos(window, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1, true, true);
    layer.InvalidateRect(window, nullptr);
}

// The dragged rectangle (screen coordinates, right and bottom exclusive) kept within the
// control's size limits; a fixed axis keeps its minimal size.
void ClampSizing(KControl* control, KWin::Rect& rect)
{
    auto clamp = [](int32_t start, int32_t end, int64_t minimal, int64_t maximal) {
        const int64_t asked = int64_t(end) - int64_t(start);
        int64_t size = maximal == INT32_MAX ? asked : std::min(maximal + 1, asked);
        size = std::max(minimal + 1, size);
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(start) + size, INT32_MIN, INT32_MAX));
    };
    const int32_t maxWidth = control->GetResizableXFlag() ? control->GetMaximalWidth() : control->GetMinimalWidth();
    const int32_t maxHeight = control->GetResizableYFlag() ? control->GetMaximalHeight() : control->GetMinimalHeight();
    rect.right = clamp(rect.left, rect.right, control->GetMinimalWidth(), maxWidth);
    rect.bottom = clamp(rect.top, rect.bottom, control->GetMinimalHeight(), maxHeight);
}

intptr_t DropFiles(KWindowSystemMSWindows& system, KWin::Handle window, KControl* control, uintptr_t drop)
{
    KWin::System& layer = system.GetLayer();
    KStringList files;
    {
        AtExit finished{[&] { layer.DragFinish(drop); }};
        // Every path whole: a cut one would name another file. An empty name is no file.
        for (const std::string& name : layer.DragQueryFiles(drop))
            if (!name.empty())
                files.AppendCopy(KFile::NormalizePath(KString::FromUTF8(name)));
    }
    if (control->DeliverDroppedFiles(files))
        return 0;
    return DefaultProcedure(window, KWin::WM_DROPFILES, drop, 0);
}

intptr_t Key(KWindowSystemMSWindows& system, KWin::Handle window, KControl* control, uint32_t message, uintptr_t wParam,
             intptr_t lParam)
{
    if ((system.GetInputFlags() & KWindowSystemMSWindows::InputKeyboard) == 0)
        return 0;
    KSystemEvent event;
    const char* label = "Processing keyboard event KSystemEvent::Character";
    switch (message)
    {
    case KWin::WM_KEYDOWN:
    case KWin::WM_SYSKEYDOWN:
        event.kind = KSystemEvent::KeyDown;
        event.key = static_cast<uint32_t>(wParam);
        label = "Processing keyboard event KSystemEvent::KeyDown";
        break;
    case KWin::WM_KEYUP:
    case KWin::WM_SYSKEYUP:
        event.kind = KSystemEvent::KeyUp;
        event.key = static_cast<uint32_t>(wParam);
        label = "Processing keyboard event KSystemEvent::KeyUp";
        break;
    default:
        event.kind = KSystemEvent::Character;
        event.character = static_cast<char16_t>(wParam & 0xFFFF);
        break;
    }
    const intptr_t result = KGuarded(KGuardLabel(label), intptr_t(0), [&]() -> intptr_t {
        control->GetWindowMousePosition(event.x, event.y);
        event.modifiers = ModifierKeys(system);
        return control->DispatchEvent(event);
    });
    return result != 0 ? result : DefaultProcedure(window, message, wParam, lParam);
}

intptr_t HandleMessage(KWindowSystemMSWindows& system, KWin::Handle window, KControl* control, uint32_t message,
                       uintptr_t wParam, intptr_t lParam)
{
    using S = KWindowSystemMSWindows;
    KWin::System& layer = system.GetLayer();
    switch (message)
    {
    case KWin::WM_CREATE:
    case KWin::WM_HELP:
    case S::MessageWake: return 0;
    case KWin::WM_SIZE:
        if (wParam == KWin::SIZE_RESTORED)
            control->Resize(LowWord(lParam), HighWord(lParam));
        else if (wParam == KWin::SIZE_MAXIMIZED)
            Maximized(system, window, control);
        return 0;
    case KWin::WM_SETFOCUS: SetFocus(control); return 0;
    case KWin::WM_KILLFOCUS: KillFocus(system, control, wParam); return 0;
    case KWin::WM_PAINT: Paint(system, window, control); return 0;
    case KWin::WM_CLOSE:
        // A shown window's modal loop ends; a window shown without one closes as its caption's
        // Close button closes it; a window that is not shown closes.
        if (control->GetShownFlag() && system.IsRunningModal(control))
            layer.PostMessage(window, S::MessageEndModal, 0, reinterpret_cast<intptr_t>(control));
        else if (control->GetShownFlag())
        {
            if (control->CanClose())
                control->CloseTree();
        }
        else
            control->CloseTree();
        return 0;
    case KWin::WM_KEYDOWN:
    case KWin::WM_SYSKEYDOWN:
    case KWin::WM_KEYUP:
    case KWin::WM_SYSKEYUP:
    case KWin::WM_CHAR: return Key(system, window, control, message, wParam, lParam);
    case KWin::WM_TIMER:
        // The identifier is looked up, never taken for an address: a timer whose control went
        // finds nothing.
        if (wParam != 0)
            if (KControl* target = system.FindTimerControl(wParam))
                target->OnTimer();
        return 0;
    case KWin::WM_MOUSEMOVE:
        return system.DispatchMouse(wParam, lParam, control, KSystemEvent::MouseMove, 0, false, false);
    case KWin::WM_LBUTTONDOWN:
    case KWin::WM_RBUTTONDOWN:
    case KWin::WM_MBUTTONDOWN:
    {
        static constexpr uint32_t kinds[] = {KSystemEvent::LeftButtonDown, KSystemEvent::RightButtonDown,
                                             KSystemEvent::MiddleButtonDown};
        return system.DispatchMouse(wParam, lParam, control, kinds[(message - KWin::WM_LBUTTONDOWN) / 3], 0, false,
                                    true);
    }
    case KWin::WM_LBUTTONUP:
    case KWin::WM_RBUTTONUP:
    case KWin::WM_MBUTTONUP:
    {
        static constexpr uint32_t kinds[] = {KSystemEvent::LeftButtonUp, KSystemEvent::RightButtonUp,
                                             KSystemEvent::MiddleButtonUp};
        return system.DispatchMouse(wParam, lParam, control, kinds[(message - KWin::WM_LBUTTONUP) / 3], 0, false,
                                    false);
    }
    case KWin::WM_LBUTTONDBLCLK:
    case KWin::WM_RBUTTONDBLCLK:
    case KWin::WM_MBUTTONDBLCLK:
    {
        const uint32_t button = (message - KWin::WM_LBUTTONDBLCLK) / 3;  // 0 left, 1 right, 2 middle
        static constexpr uint32_t doubles[] = {KSystemEvent::LeftDoubleClick, KSystemEvent::RightDoubleClick,
                                               KSystemEvent::MiddleDoubleClick};
        static constexpr uint32_t downs[] = {KSystemEvent::LeftButtonDown, KSystemEvent::RightButtonDown,
                                             KSystemEvent::MiddleButtonDown};
        const intptr_t result = system.DispatchMouse(wParam, lParam, control, doubles[button], 0, false, true);
        if (result != 0)
            return result;
        // A control that ignores double clicks gets a second press.
        return system.DispatchMouse(wParam, lParam, control, downs[button], 0, true, true);
    }
    case KWin::WM_MOUSEWHEEL:
        // The message's own position is in screen coordinates: the pointer is read instead.
        return system.DispatchMouse(wParam, lParam, control, KSystemEvent::MouseWheel,
                                    SignedHighWord(static_cast<intptr_t>(wParam)), true, false);
    case KWin::WM_SIZING:
        if (lParam != 0)
            ClampSizing(control, *reinterpret_cast<KWin::Rect*>(lParam));
        return 0;
    case KWin::WM_CAPTURECHANGED: control->CancelCapture(); return 0;
    case KWin::WM_DROPFILES: return DropFiles(system, window, control, wParam);
    case KWin::WM_MOUSELEAVE:
        if ((system.GetInputFlags() & S::InputMouse) != 0)
            control->EndCapture();
        return 0;
    case S::MessageInvalidate:
    {
        // Posted from another thread: the control may have gone since. Only a control of this
        // window's tree is touched; the tree is alive while its window is.
        auto* target = reinterpret_cast<KControl*>(lParam);
        for (KControl* c = control; c != nullptr && target != nullptr;)
        {
            if (c == target)
            {
                target->Invalidate();
                break;
            }
            // Depth first through the tree of the window.
            if (c->GetChildCount() > 0)
            {
                c = c->GetChild(0);
                continue;
            }
            while (c != control && c->GetParent() != nullptr)
            {
                KControl* parent = c->GetParent();
                const int32_t next = parent->IndexOfChild(c) + 1;
                if (next < parent->GetChildCount())
                {
                    c = parent->GetChild(next);
                    break;
                }
                c = parent;
            }
            if (c == control)
                break;
        }
        return 0;
    }
    case S::MessageShow: layer.ShowWindow(window, KWin::SW_SHOWNORMAL); return 0;
    case S::MessageHide: layer.ShowWindow(window, KWin::SW_HIDE); return 0;
    default: return DefaultProcedure(window, message, wParam, lParam);
    }
}
}  // namespace

intptr_t KWindowSystemMSWindows::DispatchMouse(uintptr_t wParam, intptr_t lParam, KControl* control, uint32_t kind,
                                               int32_t wheelDelta, bool positionFromCursor, bool press)
{
    return KGuarded("WndProcMouse", intptr_t(0), [&]() -> intptr_t {
        if ((inputFlags.load() & InputMouse) == 0 || !control->IsNotBlocked())
        {
            // A press on a window blocked by a dialog brings the dialog forward; an embedded
            // window gets no activation from the host's window manager to do that for it.
            if (press && !control->IsNotBlocked())
                control->ActivateWindow();
            control->RefreshCursor();
            return 0;
        }
        const int32_t x = SignedLowWord(lParam);
        const int32_t y = SignedHighWord(lParam);
        KSystemEvent event;
        event.kind = kind;
        event.wheelDelta = wheelDelta;
        {
            // Only while the control state is read; the dispatch takes what it needs itself.
            KControl::TreeLock shared(control, KControl::TreeLockShared);
            if (!control->GetWindowActiveFlag())
            {
                KControl* child = control->ControlAt(x, y);
                if (child == nullptr || !child->GetInactiveInputFlag())
                {
                    if (!press && !control->GetMouseWhileInactiveFlag())
                    {
                        control->RefreshCursor();
                        return 0;
                    }
                    // A click activates the window and is then delivered.
                    control->ActivateWindow();
                }
            }
            if (positionFromCursor)
            {
                control->GetWindowMousePosition(event.x, event.y);
                event.modifiers = ModifierKeys(*this);
            }
            else
            {
                event.x = x;
                event.y = y;
                uint8_t bits = 0;
                bits |= (wParam & KWin::MK_LBUTTON) != 0 ? KSystemEvent::ModifierLeftButton : 0;
                bits |= (wParam & KWin::MK_MBUTTON) != 0 ? KSystemEvent::ModifierMiddleButton : 0;
                bits |= (wParam & KWin::MK_RBUTTON) != 0 ? KSystemEvent::ModifierRightButton : 0;
                bits |= (wParam & KWin::MK_CONTROL) != 0 ? KSystemEvent::ModifierControl : 0;
                bits |= (wParam & KWin::MK_SHIFT) != 0 ? KSystemEvent::ModifierShift : 0;
                bits |= layer->IsKeyDown(KWin::VK_MENU) ? KSystemEvent::ModifierAlt : 0;
                event.modifiers = bits;
            }
        }
        // Just after a pop-up was hidden, the click that hid it must not reach what lay below.
        if (kind != KSystemEvent::MouseMove && windowManager != nullptr && !windowManager->IsQuietPeriodOver())
            return 1;
        return control->DispatchEvent(event);
    });
}

namespace
{
// The window systems alive, newest last; the procedure serves the windows of their layers.
std::mutex gSystemsLock;
std::vector<KWindowSystemMSWindows*> gSystems;

// The system whose layer made the window and the control the window shows (none while the
// window is being created).
KWindowSystemMSWindows* FindSystem(KWin::Handle window, KControl*& control)
{
    // The layers answer from their own tables and call nothing back, so the lock can be held.
    std::lock_guard<std::mutex> hold(gSystemsLock);
    for (auto it = gSystems.rbegin(); it != gSystems.rend(); ++it)
    {
        KWin::System& layer = (*it)->GetLayer();
        if (layer.IsOurWindow(window))
        {
            control = static_cast<KControl*>(layer.GetUserData(window));
            return *it;
        }
    }
    return nullptr;
}
}  // namespace

void KWindowProcAttach(KWindowSystemMSWindows* system)
{
    std::lock_guard<std::mutex> hold(gSystemsLock);
    gSystems.push_back(system);
}

void KWindowProcDetach(KWindowSystemMSWindows* system) noexcept
{
    std::lock_guard<std::mutex> hold(gSystemsLock);
    gSystems.erase(std::remove(gSystems.begin(), gSystems.end(), system), gSystems.end());
}

intptr_t KWindowProc(KWin::Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) noexcept
{
    KControl* control = nullptr;
    KWindowSystemMSWindows* system = nullptr;
    try
    {
        system = FindSystem(window, control);
        if (system == nullptr || control == nullptr)
            return DefaultProcedure(window, message, wParam, lParam);
        MessageLoopCounter& counter = system->GetMessageLoopCounter();
        intptr_t result = 0;
        {
            // Refused while another thread is inside a counted window operation.
            MessageLoopCounter::Guard check(counter, true);
            bool immediate = false;
            switch (message)
            {
            // The whole window is client area and the background is never erased; the hit test
            // comes with every pointer move, so these return at once.
            case KWin::WM_DESTROY:
            case KWin::WM_ERASEBKGND:
            case KWin::WM_NCHITTEST: immediate = true; break;
            default:
                K_GUARD_BEGIN
                result = HandleMessage(*system, window, control, message, wParam, lParam);
                K_GUARD_END("KWindowProc (messages)")
                break;
            }
            if (immediate)
                return 1;
        }
        // Outside every counted operation (and outside the loops, which run it themselves) the
        // work queued for this thread runs now.
        if (counter.GetCount() <= 0)
            RunEventQueue();
        return result;
    }
    catch (const KException&)
    {
        // Painted later: the window stays invalid.
        if (message == KWin::WM_PAINT && system != nullptr)
            system->GetLayer().InvalidateRect(window, nullptr);
        return 1;
    }
    catch (...)
    {
        KReportGuardFailure("KWindowProc (messages)");
        return 0;
    }
}
