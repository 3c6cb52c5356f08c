// The window-system object: its state, the window class, creating and destroying system windows,
// parenting, title, placement, shape and window state.
#include "ui/window/KWindowSystemMSWindows.h"

#include <atomic>
#include <chrono>

#include "graphics/KAlphaMask.h"
#include "graphics/KSpanRegion.h"
#include "io/KModule.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowProc.h"
#include "ui/window/KWindows.h"

namespace
{
// Null means that no factory is set, and the constructor then falls back to KWin::CreateSystem.
// The pointer is atomic because SetLayerFactory can swap it while a constructor reads it.
std::atomic<KWindowSystemMSWindows::LayerFactory> gLayerFactory{nullptr};
// Class names carry a number of the process's own, never an address.
std::atomic<uint32_t> gClassCounter{0};

// The layer's right and bottom edges are exclusive and the interface's are inclusive, so (0, 0,
// 800, 600) becomes (0, 0, 799, 599). An all-zero rectangle becomes (0, 0, -1, -1), the value
// callers read as none.
KRect Inclusive(const KWin::Rect& r) { return KRect{r.left, r.top, r.right - 1, r.bottom - 1}; }
}  // namespace

KWindowSystem::~KWindowSystem() = default;

uint32_t KWindowSystem::GetTime() const
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count goes from 4294967295 back to 0. Compare two
    // times by unsigned subtraction, which stays right across the wrap.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A descriptor that goes while its window is still open closes that window through its owner.
// DestroyWindow zeroes the handle first and the window system's destructor clears the owner, so on
// both of those paths the first step is skipped.
KMSWindowsWindowDescriptor::~KMSWindowsWindowDescriptor()
{
    if (owner != nullptr && window != 0)
        owner->WindowGone(window);
    SetTarget(nullptr);
    backBuffer.ReleaseStorage();
}

// ---------------------------------------------------------------- construction

KWindowSystemMSWindows::KWindowSystemMSWindows(std::unique_ptr<KWin::System> givenLayer)
    : layer(std::move(givenLayer)),
      uiThread(std::this_thread::get_id()),
      instance(KGetLibraryInstance()),
      windowProcedure(&KWindowProc)
{
    if (layer == nullptr)
    {
        // A layer handed to the constructor wins, then the factory's; a factory may answer null,
        // which leads to the default layer.
        if (LayerFactory factory = gLayerFactory.load())
            layer = factory();
        if (layer == nullptr)
            layer = KWin::CreateSystem();
    }
    // Attaching comes last because from here on FindSystem may ask this object for its layer,
    // which must already be set.
    KWindowProcAttach(this);
}

KWindowSystemMSWindows::~KWindowSystemMSWindows()
{
    // Detaching comes first, so that KWindowProc no longer finds this system while its tables are
    // being emptied.
    KWindowProcDetach(this);
    // Windows still open go with the layer; their descriptors stay with their controls and must
    // not reach back here.
    KScopedLock hold(windowsLock);
    // Each key is used as a live control here, so an entry has to leave the map before its control
    // dies; WindowGone takes it out.
    for (const auto& [control, window] : windows)
        if (KMSWindowsWindowDescriptor* d = FindDescriptor(control))
        {
            // With no owner and no handle, the descriptor's own destructor makes no call into this
            // object after it is gone.
            d->owner = nullptr;
            d->window = 0;
        }
    windows.clear();
    controls.clear();
    className = KString();
}

// Ends a window in a fixed order: its timers, its entries in both maps, its user data, then the
// window itself. The lock covers only the maps and is released before the layer is called. It
// takes just a handle and reads no control, so it also works from a descriptor's destructor.
void KWindowSystemMSWindows::WindowGone(KWindowHandle window) noexcept
{
    ForgetTimers(window);
    {
        KScopedLock hold(windowsLock);
        // The two maps mirror each other, so both entries go together, found from the window's
        // side. A handle that is not in the map changes neither.
        auto it = controls.find(window);
        if (it != controls.end())
        {
            windows.erase(it->second);
            controls.erase(it);
        }
    }
    // Clearing the user data first means that a message arriving during the destruction finds no
    // control, and KWindowProc gives it the default answer.
    layer->SetUserData(window, nullptr);
    layer->DestroyWindow(window);
}

KWindowSystemMSWindows::LayerFactory KWindowSystemMSWindows::SetLayerFactory(LayerFactory factory)
{
    // The former factory is returned so that a caller can put it back. Systems already constructed
    // keep the layer they have.
    return gLayerFactory.exchange(factory);
}

void KWindowSystemMSWindows::GetDescription(KWindowSystemDescription& description)
{
    description.kind = 0;
    description.name = KString("Win32 native window-system");
    description.attribution = KString("Windows of the window layer: X11 when a display opens, otherwise in memory.");
}

int32_t KWindowSystemMSWindows::RegisterWindowClass(KWindows* manager)
{
    // Both input kinds are switched on without disturbing other bits; SetFlags can turn them off
    // again later.
    inputFlags.fetch_or(InputMouse | InputKeyboard);
    windowManager = manager;
    // The manager's hover refresh (after modal runs and when clicks are held back) is the tree's.
    if (manager != nullptr)
        KWindows::SetHoverRefresh([](KControl* control) { control->RefreshHover(); });
    // The registering thread replaces the constructing one as the user-interface thread, so
    // registration belongs on the thread that will handle the messages.
    uiThread = std::this_thread::get_id();
    // The layer has no classes; the name only tells window systems apart in logs.
    const uint32_t number = gClassCounter.fetch_add(1) + 1;
    // Seven letters, eight hexadecimal digits and the terminator need 16 characters. The first
    // number is 1, which gives KWindow00000001. The buffer is local, so the string has to own a
    // copy of the text.
    char text[24];
    std::snprintf(text, sizeof text, "KWindow%08X", number);
    className = KString(text, KString::CopyText);
    return 1;
}

void KWindowSystemMSWindows::SetFlags(bool mouse, bool keyboard)
{
    uint8_t flags = inputFlags.load();
    // Both input bits are cleared and then set as asked, and other bits survive. SetFlags(true,
    // false) leaves mouse input on and keyboard input off, after which the window procedure
    // answers key messages with 0 and dispatches no event.
    flags =
        uint8_t((flags & ~(InputMouse | InputKeyboard)) | (mouse ? InputMouse : 0) | (keyboard ? InputKeyboard : 0));
    inputFlags.store(flags);
}

void KWindowSystemMSWindows::GetWorkArea(KRect& area, const KPoint* nearest)
{
    // The none value is set first and stays when the layer reports an empty area, so callers can
    // test the result with IsEmpty.
    area = KRect{0, 0, -1, -1};
    KWin::Point point;
    if (nearest != nullptr)
        point = KWin::Point{nearest->x, nearest->y};
    const KWin::Rect r = layer->GetWorkArea(nearest != nullptr ? &point : nullptr);
    if (!r.IsEmpty())
        area = Inclusive(r);
}

// ---------------------------------------------------------------- lookups

KMSWindowsWindowDescriptor* KWindowSystemMSWindows::FindDescriptor(KControl* control)
{
    // Null is accepted here, so methods that start with this lookup need no check of their own for
    // a null control.
    if (control == nullptr)
        return nullptr;
    return control->GetTags().FindAs<KMSWindowsWindowDescriptor>(KMSWindowsWindowDescriptor::Tag);
}

KWindowHandle KWindowSystemMSWindows::WindowOf(KControl* control) const
{
    if (control == nullptr)
        return 0;
    // The locked map is read rather than the control's descriptor, because ShowFromAnyThread comes
    // here from other threads.
    KScopedLock hold(windowsLock);
    auto it = windows.find(control);
    return it != windows.end() ? it->second : 0;
}

KWindowHandle KWindowSystemMSWindows::RootWindowOf(KControl* control) const
{
    // A control inside a window resolves to the window of its root; 0 means that the root has
    // none.
    return control != nullptr ? WindowOf(control->GetRoot()) : 0;
}

KControl* KWindowSystemMSWindows::GetWindowControl(KWindowHandle window) const
{
    // A handle this system did not make gives null. The focus handling relies on that to tell
    // foreign windows from its own.
    KScopedLock hold(windowsLock);
    auto it = controls.find(window);
    return it != controls.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------- creation and destruction

intptr_t KWindowSystemMSWindows::CreateWindow(KControl* control, const KString& caption, bool applicationWindow,
                                              const KPoint& position, int32_t width, int32_t height, intptr_t extra)
{
    if (control == nullptr)
        return 0;
    // A second window for the same control would orphan the first one.
    if (FindDescriptor(control) != nullptr)
        DestroyWindow(control);

    auto* descriptor = new KMSWindowsWindowDescriptor();
    // The descriptor is attached before the window exists. If the layer then fails, it stays with
    // handle 0, which the other methods treat as no window, and the next CreateWindow replaces it.
    control->GetTags().Attach(KMSWindowsWindowDescriptor::Tag, descriptor, true);
    descriptor->owner = this;

    KWin::CreateParams params;
    params.title = caption.ToU16String();
    params.style = PopupStyle;
    // Both kinds stay on top; only a window that is not an application window is also marked as a
    // tool window.
    params.exStyle = applicationWindow ? KWin::WS_EX_TOPMOST : (KWin::WS_EX_TOPMOST | KWin::WS_EX_TOOLWINDOW);
    params.x = position.x;
    params.y = position.y;
    params.width = width;
    params.height = height;
    params.procedure = windowProcedure;
    params.unmanaged = extra == PopupWindowExtra;
    const KWin::Handle window = layer->CreateWindow(params);
    descriptor->window = window;
    if (window == 0)
        return 0;
    {
        KScopedLock hold(windowsLock);
        windows[control] = window;
        controls[window] = control;
    }
    // The user data is set after both maps are filled. Until then KWindowProc finds no control and
    // gives messages sent during creation the default answer.
    layer->SetUserData(window, control);
    // A window made again for a control that belongs to another keeps belonging to it.
    if (KControl* ownerWindow = control->GetOwnerWindow(); ownerWindow != nullptr && !control->GetChildWindowFlag())
        if (const KWindowHandle ownerHandle = WindowOf(ownerWindow))
            layer->SetOwner(window, ownerHandle);
    return static_cast<intptr_t>(window);
}

void KWindowSystemMSWindows::DestroyWindow(KControl* control)
{
    KMSWindowsWindowDescriptor* descriptor = FindDescriptor(control);
    if (descriptor == nullptr)
        return;
    if (const KWindowHandle window = descriptor->window)
    {
        // While a counted operation is open, KWindowProc does not run the queued work after a
        // message, so no queued task can run in the middle of this change. The other guards in
        // this file serve the same purpose.
        MessageLoopCounter::Guard counted(messageLoopCounter, false);
        // The handle is zeroed before the window goes, so that the descriptor's destructor does
        // not call WindowGone a second time.
        descriptor->window = 0;
        WindowGone(window);
    }
    control->GetTags().Remove(KMSWindowsWindowDescriptor::Tag);
}

// ---------------------------------------------------------------- parent and title

void KWindowSystemMSWindows::SetParent(KControl* control, KControl* parent, bool apply)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    // A parent without a system window of its own counts as none, so 0 is passed and the window
    // ends up without an owner or parent.
    const KWindowHandle parentWindow = parent != nullptr && parent->GetSystemWindowFlag() ? WindowOf(parent) : 0;
    // A top-level window keeps its place on the screen; the desktop learns whose dialog it is.
    if (!apply)
    {
        layer->SetOwner(d->window, parentWindow);
        return;
    }
    layer->SetParent(d->window, parentWindow);
}

void KWindowSystemMSWindows::SetHostParent(KControl* control, KWindowHandle hostParent)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->SetParent(d->window, hostParent);
    // The style follows the parent: embedded under a host window, pop-up again once the host
    // parent is 0.
    layer->SetStyle(d->window, hostParent != 0 ? EmbeddedStyle : PopupStyle);
    // Remembered for Activate, which brings the host's window to the foreground instead of this
    // one.
    d->hostParent = hostParent;
}

KWindowHandle KWindowSystemMSWindows::GetHandle(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    return d != nullptr ? d->window : 0;
}

bool KWindowSystemMSWindows::IsVisible(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return false;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    return layer->IsWindowVisible(d->window);
}

void KWindowSystemMSWindows::SetText(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->SetTitle(d->window, control->GetCaption().ToU16String());
}

// ---------------------------------------------------------------- placement and shape

void KWindowSystemMSWindows::SetPosition(KControl* control, const KPoint& position)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    // The last two arguments choose whether the position and the size apply, so the zero width and
    // height are ignored here.
    layer->SetWindowPos(d->window, position.x, position.y, 0, 0, true, false);
    control->SetWindowPosition(position.x, position.y);
}

void KWindowSystemMSWindows::SetSize(KControl* control, int32_t width, int32_t height)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    // The control has its new size before the window reports it.
    control->Resize(width, height);
    layer->SetWindowPos(d->window, 0, 0, width, height, false, true);
}

void KWindowSystemMSWindows::SetBounds(KControl* control, const KRect& bounds)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    // The bounds are inclusive, so a left edge of 10 and a right edge of 109 make a width of 100.
    const auto width = static_cast<int32_t>(bounds.Width());
    const auto height = static_cast<int32_t>(bounds.Height());
    // The control takes its new place and size before the window does, so a size message caused by
    // the change repeats what the control already has.
    control->SetWindowPosition(bounds.left, bounds.top);
    control->Resize(width, height);
    layer->SetWindowPos(d->window, bounds.left, bounds.top, width, height, true, true);
}

void KWindowSystemMSWindows::SetRegion(KControl* control, const KAlphaMask& mask)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    KSpanRegion region;
    mask.CreateRegion(region, RegionThreshold);
    // The layer reads no spans as the whole window: a mask without one visible pixel keeps the
    // shape the window had rather than showing all of it.
    if (region.IsEmpty())
        return;
    std::vector<KWin::Span> spans;
    spans.reserve(region.GetSpans().size());
    for (const KRegionSpan& s : region.GetSpans())
        spans.push_back(KWin::Span{s.y, s.left, s.right});
    layer->SetWindowRegion(d->window, spans);
}

void KWindowSystemMSWindows::GetWindowRect(KRect& rect, KControl* control)
{
    rect = KRect{0, 0, -1, -1};
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    rect = Inclusive(layer->GetWindowRect(d->window));
}

void KWindowSystemMSWindows::MoveWindow(KWindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Unlike SetBounds, this does not touch the control; a size message that reaches the window
    // procedure resizes it.
    layer->SetWindowPos(window, x, y, width, height, true, true);
    layer->InvalidateRect(window, nullptr);
}

// ---------------------------------------------------------------- window state

void KWindowSystemMSWindows::Maximize(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    // A repeated call must stop here, or the maximized rectangle would overwrite the saved one and
    // Restore could not bring the old place back.
    if (d == nullptr || d->window == 0 || d->maximized)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    d->maximized = true;
    const KWin::Rect r = layer->GetWindowRect(d->window);
    // These edges stay exclusive although KRect is otherwise inclusive here, so Width() would be
    // one too large. Edges of 100 and 500 mean a width of 400.
    d->savedRect = KRect{r.left, r.top, r.right, r.bottom};
    // The work area of the screen that shows the middle of the window.
    const KPoint middle{r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2};
    KRect area;
    // This area is inclusive, so Width() is right for it: edges 0 and 1919 give 1920.
    GetWorkArea(area, &middle);
    if (area.IsEmpty())
        return;
    MoveWindow(d->window, area.left, area.top, static_cast<int32_t>(area.Width()), static_cast<int32_t>(area.Height()));
}

void KWindowSystemMSWindows::Restore(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    // For a minimized window the layer restores the placement and the saved rectangle is not used.
    // The flag is cleared too, so a second Restore does not move the window.
    if (layer->IsIconic(d->window))
    {
        layer->ShowWindow(d->window, KWin::SW_RESTORE);
        d->maximized = false;
        return;
    }
    if (!d->maximized)
        return;
    d->maximized = false;
    const KRect& s = d->savedRect;
    // The saved rectangle is exclusive: its differences are the width and height.
    if (s.right >= s.left && s.bottom >= s.top)
        MoveWindow(d->window, s.left, s.top, s.right - s.left, s.bottom - s.top);
}

void KWindowSystemMSWindows::Minimize(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->ShowWindow(d->window, KWin::SW_MINIMIZE);
}

bool KWindowSystemMSWindows::IsMaximized(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    // This reports the flag that Maximize sets and Restore clears; the layer is not asked.
    return d != nullptr && d->maximized;
}

bool KWindowSystemMSWindows::IsIconic(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    return d != nullptr && d->window != 0 && layer->IsIconic(d->window);
}

void KWindowSystemMSWindows::ShowFromAnyThread(KControl* control)
{
    // Off the user-interface thread only the locked map is consulted, never the control's tags. A
    // control without a window is skipped silently.
    if (!IsUserInterfaceThread())
    {
        // The window procedure shows it on the user-interface thread.
        if (const KWindowHandle window = WindowOf(control))
            layer->PostMessage(window, MessageShow, 0, reinterpret_cast<intptr_t>(control));
        return;
    }
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->ShowWindow(d->window, KWin::SW_SHOWNORMAL);
}

// The window and its descriptor remain, so the control can be shown again. DispatchMouse checks
// the quiet period started here: pointer moves still pass, while presses, releases and wheel turns
// are answered with 1 and not delivered.
void KWindowSystemMSWindows::Hide(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->ShowWindow(d->window, KWin::SW_HIDE);
    // For 100 ms no click reaches a control: the one that hid the window must not fall through.
    if (windowManager != nullptr)
        windowManager->StartQuietPeriod();
}

void KWindowSystemMSWindows::Activate(KControl* control)
{
    KMSWindowsWindowDescriptor* d = FindDescriptor(control);
    if (d == nullptr || d->window == 0)
        return;
    MessageLoopCounter::Guard counted(messageLoopCounter, false);
    layer->ReleaseCapture();
    // An embedded window has its host brought to the front, while the keyboard focus still goes to
    // the embedded window itself.
    layer->SetForegroundWindow(d->hostParent != 0 ? d->hostParent : d->window);
    layer->SetFocus(d->window);
}

KControl* KWindowSystemMSWindows::GetForegroundControl()
{
    // The result is null when no window is in front or when the front one is not in this system's
    // map, as with a host's window around an embedded one.
    const KWindowHandle foreground = layer->GetForegroundWindow();
    return foreground != 0 ? GetWindowControl(foreground) : nullptr;
}
