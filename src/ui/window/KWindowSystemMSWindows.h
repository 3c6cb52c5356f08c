#pragma once
// KWindowSystemMSWindows: the window system over the window layer (KWin::System), which speaks
// Win32's messages, so this class keeps Win32's vocabulary. Each root control with a system
// window carries a window descriptor (its back buffer and window state) in its tag table.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/KLock.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "platform/window/KWinSystem.h"
#include "ui/window/KCursor.h"
#include "ui/window/KWindowSystem.h"

// The record a root control's system window keeps: its back buffer (the drawer part draws into
// it), the window and the state the window system keeps for it itself.
class KWin32DC;
class KWindowSystemMSWindows;

class KMSWindowsWindowDescriptor : public KDrawerToKBitmap
{
public:
    static constexpr int32_t Tag = KWindowTag('W', '3', 'W', 'D');

    KMSWindowsWindowDescriptor() = default;
    ~KMSWindowsWindowDescriptor() override;

    KBitmap backBuffer;
    // The memory context that holds the back buffer while a paint copies it to the screen; null
    // at all other times.
    KWin32DC* paintContext = nullptr;
    KWindowHandle window = 0;
    KWindowHandle hostParent = 0;
    // The window rectangle before Maximize, right and bottom exclusive; (0, 0, -1, -1) for none.
    KRect savedRect{0, 0, -1, -1};
    bool maximized = false;
    // A window on a host's parent in memory has no pointer of a screen: the host tells where its
    // pointer is, and the program cannot move it.
    bool hostPointer = false;
    KPoint hostPointerPosition{0, 0};
    // The window system that made the window; a descriptor deleted with its control (without
    // DestroyWindow) takes the window with it.
    KWindowSystemMSWindows* owner = nullptr;
};

class KWindowSystemMSWindows : public KWindowSystem
{
public:
    // Messages of the window system's own (the window procedure handles them).
    enum : uint32_t
    {
        MessageEndModal = KWin::WM_USER,
        MessageWake = KWin::WM_USER + 1,
        MessageInvalidate = KWin::WM_USER + 2,
        MessageShow = KWin::WM_USER + 3,
        MessageHide = KWin::WM_USER + 4,
    };
    static constexpr int32_t PumpLimit = 1024;
    static constexpr int32_t PumpRunLimit = 10;  // the stream stops when more came in a row
    static constexpr uint8_t RegionThreshold = 100;
    static constexpr uint8_t InputMouse = 1;
    static constexpr uint8_t InputKeyboard = 2;

    // The window styles of the system windows.
    static constexpr uint32_t PopupStyle =
        KWin::WS_POPUP | KWin::WS_CLIPSIBLINGS | KWin::WS_SYSMENU | KWin::WS_MINIMIZEBOX | KWin::WS_MAXIMIZEBOX;
    static constexpr uint32_t EmbeddedStyle =
        KWin::WS_CHILD | KWin::WS_CLIPSIBLINGS | KWin::WS_SYSMENU | KWin::WS_MINIMIZEBOX | KWin::WS_MAXIMIZEBOX;

    // [user-interface] Renders the pending areas of a root control into the descriptor's back
    // buffer. Without one, each visible control's pending area is collected under the tree lock
    // and rendered through the renderer of the tree's style.
    using RenderFunction = void (*)(KControl& root, KMSWindowsWindowDescriptor& target);
    // Makes the layer when none is given (tests install a headless one).
    using LayerFactory = std::unique_ptr<KWin::System> (*)();

    // [user-interface] Over the given layer, or over the one the factory (else KWin::CreateSystem)
    // makes. The user-interface thread is the one that registers the class.
    explicit KWindowSystemMSWindows(std::unique_ptr<KWin::System> layer = nullptr);
    ~KWindowSystemMSWindows() override;

    static LayerFactory SetLayerFactory(LayerFactory factory);

    // ---- the slots
    void GetCapabilities(uint32_t& bits) override { bits = 3; }
    void GetDescription(KWindowSystemDescription& description) override;
    int32_t RegisterWindowClass(KWindows* manager) override;
    void GetWorkArea(KRect& area, const KPoint* nearest) override;
    void SetFlags(bool mouse, bool keyboard) override;
    intptr_t CreateWindow(KControl* control, const KString& caption, bool applicationWindow, const KPoint& position,
                          int32_t width, int32_t height, intptr_t extra) override;
    void DestroyWindow(KControl* control) override;
    void OnWindowRelayout(KControl*) override {}
    void SetParent(KControl* control, KControl* parent, bool apply) override;
    void SetHostParent(KControl* control, KWindowHandle hostParent) override;
    KWindowHandle GetHandle(KControl* control) override;
    bool IsLayered(KControl*) override { return false; }
    bool IsVisible(KControl* control) override;
    void SetText(KControl* control) override;
    void SetPosition(KControl* control, const KPoint& position) override;
    void SetSize(KControl* control, int32_t width, int32_t height) override;
    void SetBounds(KControl* control, const KRect& bounds) override;
    void SetRegion(KControl* control, const KAlphaMask& mask) override;
    void GetWindowRect(KRect& rect, KControl* control) override;
    void Maximize(KControl* control) override;
    void Restore(KControl* control) override;
    void Minimize(KControl* control) override;
    bool IsMaximized(KControl* control) override;
    bool IsIconic(KControl* control) override;
    // [any thread] Off the user-interface thread it posts the show request to the window.
    void ShowFromAnyThread(KControl* control) override;
    void Hide(KControl* control) override;
    void Activate(KControl* control) override;
    KControl* GetForegroundControl() override;
    // [user-interface] Handles what is queued, then runs a modal round (the callers are loops of
    // the library's own that hold the host's call).
    int32_t PumpMessages(intptr_t ignored) override;
    // [user-interface] The host's own pump: what is queued, without a round.
    int32_t PumpHostMessages();
    int32_t RunModal(KControl* control) override;
    // [user-interface] Whether a modal loop of the control runs (possibly below a nested one).
    bool IsRunningModal(const KControl* control) const;
    // [user-interface] The hook every modal loop calls once a round while one is set: after the
    // messages queued then were handled, before the loop waits, and at least every
    // ModalRoundPeriodMs while it waits. A loop the hook's own work starts calls it again from
    // within: the hook bounds that itself. Null for none.
    void SetModalRoundHook(std::function<void()> hook) { modalRoundHook = std::move(hook); }
    // [user-interface] The loops running now that hold the host's call (modal loops, jobs waiting
    // for their end, a round that a job's pump runs).
    size_t GetModalDepth() const { return heldLoops; }
    // [user-interface] Every loop running now with a ModalWait is told to end (Ended): each modal
    // loop ends, its result left open (as its window's close request leaves it), once the calls
    // above it have returned; a job's wait stops its job.
    void EndAllModal();
    static constexpr uint32_t ModalRoundPeriodMs = 10;
    // [user-interface] The wait of a loop that holds the host's call until it ends (a modal loop, a
    // job waiting for its end): each message it gets comes after a round, and a timer of the
    // window wakes the wait every ModalRoundPeriodMs for one while a hook is set.
    class ModalWait
    {
    public:
        ModalWait(KWindowSystemMSWindows& system, KWindowHandle window);
        ~ModalWait();
        ModalWait(const ModalWait&) = delete;
        ModalWait& operator=(const ModalWait&) = delete;
        // The next message for the loop (never the round timer's); false on the quit request.
        bool GetMessage(KWin::Message& message);
        // EndAllModal was called since the wait began: the loop ends as soon as it can.
        bool Ended() const { return system.endGeneration != generation; }

    private:
        KWindowSystemMSWindows& system;
        KWindowHandle window;
        uint32_t lastRound;
        uint64_t generation;
    };
    // [any thread]
    void EndModal(KControl* control, int32_t result) override;
    void MessageLoop() override;
    void PostQuit() override;
    // [any thread]
    void WakeGUI() override;
    void DrawDragFrame(KControl* control, int32_t x, int32_t y, int32_t width, int32_t height,
                       intptr_t ignored) override;
    // [any thread] with now false; [user-interface] otherwise.
    void Invalidate(KControl* root, int32_t left, int32_t top, int32_t right, int32_t bottom, bool now) override;
    void Update(KControl* control) override;
    KDrawer* GetWindowDrawer(KControl* control) override;
    bool CopyWindowBitmap(KControl* control, KBitmap& bitmap) override;
    void SetCapture(KControl* control, bool on) override;
    void SetCursor(KControl* control, KCursor* cursor, int32_t cursorIndex) override;
    void GetCursorPos(KPoint& point) override;
    void GetClientCursorPos(KControl* control, KPoint& point) override;
    bool SetCursorPos(KControl* control, int32_t x, int32_t y) override;
    void TrackMouseLeave(KControl* control, bool on) override;
    void GetModifierKeys(uint32_t& bits) override;
    // [user-interface] While a host's input event is handled: the modifier bits (KModifierBits) it
    // came with stand for the keyboard's; -1 reads the keyboard again.
    void SetHostModifiers(int32_t bits) { hostModifiers = bits; }
    void SetTimer(KControl* control, int32_t periodMs) override;
    // [any thread]
    uint32_t GetTime() const override { return layer->GetTickCount(); }

    // ---- painting (called by the window procedure for WM_PAINT, under the paint lock)
    // [user-interface] Brings the back buffer up to date and copies the rectangle (right and
    // bottom exclusive) to the window's screen.
    void PaintWindow(KControl* control, int32_t left, int32_t top, int32_t right, int32_t bottom);
    static RenderFunction SetRenderFunction(RenderFunction function);

    // ---- for the window procedure
    // [user-interface] Turns a mouse message of the control's window into an event of the kind
    // and dispatches it (KWindowProc.cpp): position and modifiers from the message, or from the
    // pointer and the key state; inactive windows, blocking windows and the quiet period after
    // Hide hold input back. Nonzero when handled (or dropped in the quiet period).
    intptr_t DispatchMouse(uintptr_t wParam, intptr_t lParam, KControl* control, uint32_t kind, int32_t wheelDelta,
                           bool positionFromCursor, bool press);
    // The procedure every window of the class gets (set before windows are made); KWindowProc
    // unless one is set.
    void SetWindowProcedure(KWin::WindowProc procedure) { windowProcedure = procedure; }
    KWin::WindowProc GetWindowProcedure() const { return windowProcedure; }
    // The control whose timer has this identifier; null for a timer that no longer exists.
    KControl* FindTimerControl(uintptr_t id) const;
    // The control a window of ours was made for, or null.
    KControl* GetWindowControl(KWindowHandle window) const;
    // The descriptor of the control's system window, or null.
    static KMSWindowsWindowDescriptor* FindDescriptor(KControl* control);

    KWin::System& GetLayer() { return *layer; }
    KWindows* GetWindowManager() const { return windowManager; }
    const KString& GetClassName() const { return className; }
    uint8_t GetInputFlags() const { return inputFlags.load(); }
    MessageLoopCounter& GetMessageLoopCounter() { return messageLoopCounter; }
    KLock& GetPaintLock() { return paintLock; }
    bool IsUserInterfaceThread() const { return std::this_thread::get_id() == uiThread; }

    // [user-interface] A descriptor went while its window was open: the window goes too.
    void WindowGone(KWindowHandle window) noexcept;

private:
    // SetHostModifiers: -1 while no host event is handled.
    int32_t hostModifiers = -1;
    // The window of the control, 0 when it has none; safe on any thread for windows made here.
    KWindowHandle WindowOf(KControl* control) const;
    // The window of the control's root window.
    KWindowHandle RootWindowOf(KControl* control) const;
    void MoveWindow(KWindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
    void ForgetTimers(KWindowHandle window);
    void Render(KControl* control, KMSWindowsWindowDescriptor& descriptor);
    bool SizeBackBuffer(KControl* control, KMSWindowsWindowDescriptor& descriptor);

    std::unique_ptr<KWin::System> layer;
    KWindows* windowManager = nullptr;
    std::thread::id uiThread;
    std::atomic<uint8_t> inputFlags{0};
    const void* instance = nullptr;
    KString className;
    MessageLoopCounter messageLoopCounter;
    KLock paintLock;
    KWin::WindowProc windowProcedure = nullptr;
    // The controls whose modal loops run, innermost last (user-interface thread only).
    std::vector<const KControl*> modalControls;
    std::function<void()> modalRoundHook;
    size_t heldLoops = 0;
    uint64_t endGeneration = 0;
    // The layer timer that wakes a waiting modal loop for its rounds; no control's timer has it.
    static constexpr uintptr_t ModalRoundTimerId = UINTPTR_MAX;
    // [user-interface] One round of the hook.
    void RunModalRound();

    // The windows made here and their controls, for the calls of other threads.
    mutable KLock windowsLock;
    std::map<KControl*, KWindowHandle> windows;
    std::map<KWindowHandle, KControl*> controls;

    // Timers by identifier: an identifier is never reused, so a tick of a timer whose control
    // went finds nothing.
    struct Timer
    {
        KControl* control = nullptr;
        KWindowHandle window = 0;
    };
    std::map<uintptr_t, Timer> timers;
    std::map<KControl*, uintptr_t> timerIds;
    uintptr_t nextTimerId = 1;
};
