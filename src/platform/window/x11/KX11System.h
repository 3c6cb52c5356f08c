#pragma once
// The X11 window system: a display connection of its own (never the host's), our windows as X
// windows (children of a host's window or top-level), X events translated into the same message
// records the headless back end queues, and an eventfd that other threads write to wake the
// user-interface thread. Only the user-interface thread calls Xlib; the process does not rely on
// XInitThreads.
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/window/KWinQueue.h"
#include "platform/window/KWinSystem.h"

struct _XDisplay;
struct _XGC;
struct _XIM;
struct _XIC;

namespace KWin
{

// The paths of a text/uri-list: its file:// URIs percent-decoded, in full; others are skipped.
std::vector<std::string> ParseUriList(const std::string& list);

class X11System : public System
{
public:
    // Between two presses that make a double click, at most (the same button, the same window).
    static constexpr uint32_t DoubleClickTime = 500;
    static constexpr int32_t DoubleClickDistance = 4;

    // Opens the display (null: $DISPLAY); nullptr when none opens or it has no true-colour
    // 24-bit visual. The calling thread becomes the user-interface thread.
    static std::unique_ptr<X11System> Open(const char* displayName = nullptr);
    ~X11System() override;

    const char* GetName() const override { return "X11"; }

    Handle CreateWindow(const CreateParams& params) override;
    void DestroyWindow(Handle window) override;
    bool IsOurWindow(Handle window) const override;
    void SetUserData(Handle window, void* data) override;
    void* GetUserData(Handle window) const override;
    void SetParent(Handle window, Handle parent) override;
    Handle GetParent(Handle window) const override;
    // A managed top-level window gets WM_TRANSIENT_FOR (the owner's top-level X window: ours, or
    // the host's window the desktop manages) and the dialog window type.
    void SetOwner(Handle window, Handle owner) override;
    void SetStyle(Handle window, uint32_t style) override;
    uint32_t GetStyle(Handle window) const override;
    void SetTitle(Handle window, const std::u16string& title) override;
    // A foreign window's title is read from the server: its own name, else its nearest named
    // ancestor's, else a named window inside its top-level (window managers reparent clients
    // into frames).
    std::u16string GetTitle(Handle window) const override;
    void SetWindowIcon(Handle window, const uint32_t* pixels, int32_t width, int32_t height) override;
    void SetWindowPos(Handle window, int32_t x, int32_t y, int32_t width, int32_t height, bool move,
                      bool size) override;
    Rect GetWindowRect(Handle window) const override;
    Point ClientToScreen(Handle window, Point point) const override;
    Point ScreenToClient(Handle window, Point point) const override;
    void ShowWindow(Handle window, uint32_t command) override;
    bool IsWindowVisible(Handle window) const override;
    bool IsIconic(Handle window) const override;
    void SetWindowRegion(Handle window, const std::vector<Span>& spans) override;
    Rect GetWorkArea(const Point* nearest) const override;

    void SetForegroundWindow(Handle window) override;
    Handle GetForegroundWindow() const override;
    void SetFocus(Handle window) override;
    Handle GetFocus() const override;

    bool PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void PostQuitMessage(int32_t code) override;
    intptr_t SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    bool GetMessage(Message& message) override;
    bool PeekMessage(Message& message, bool remove) override;
    intptr_t DispatchMessage(const Message& message) override;
    void Wake() override;

    void SetTimer(Handle window, uintptr_t id, uint32_t period) override;
    void KillTimer(Handle window, uintptr_t id) override;
    uint32_t GetTickCount() const override;

    void InvalidateRect(Handle window, const Rect* rect) override;
    Rect GetUpdateRect(Handle window) const override;
    Rect BeginPaint(Handle window) override;
    void EndPaint(Handle window) override;
    void UpdateWindow(Handle window) override;
    void PutImage(Handle window, const Rect& rect, const uint32_t* pixels, int32_t width, int32_t height,
                  int32_t stride) override;

    void SetCapture(Handle window) override;
    void ReleaseCapture() override;
    Handle GetCapture() const override;
    Point GetCursorPos() const override;
    bool SetCursorPos(Point screen) override;
    // While an input message is dispatched, the buttons and modifiers are those of the moment its
    // X event happened (a quick chord is over before its events are read); else the live state.
    bool IsKeyDown(uint32_t virtualKey) const override;
    // The deepest mapped window at the point, ours or foreign.
    Handle WindowFromPoint(Point screen) const override;
    void TrackMouseLeave(Handle window) override;
    CursorHandle CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY,
                              uint8_t alphaThreshold) override;
    void DestroyCursor(CursorHandle cursor) override;
    void SetCursor(CursorHandle cursor) override;

    void DragAcceptFiles(Handle window, bool accept) override;
    std::vector<std::string> DragQueryFiles(uintptr_t drop) const override;
    void DragFinish(uintptr_t drop) override;

    int64_t GetThreadViolations() const override { return violations.load(); }

    // ---- for the host glue and tests
    // The connection's file descriptor and the wake eventfd, for a host's run loop.
    int GetConnectionFd() const;
    int GetWakeFd() const { return wakeFd; }
    // [user-interface] False once the connection is broken or its idle socket reads as closed
    // (the server went away, which nothing else notices until the next request).
    bool IsConnectionAlive() const;
    // [user-interface] Empties the wake-up descriptor (its count says only that something was queued).
    void DrainWake();
    // The X errors the connection reported since it opened (each is survived).
    int64_t GetErrorCount() const { return errors.load(); }
    // True once the connection died; from then on no call reaches Xlib again.
    bool IsBroken() const { return broken.load(); }
    // Whether images go through shared memory.
    bool UsesSharedMemory() const { return shmAvailable; }
    _XDisplay* GetDisplay() const { return display; }

private:
    struct Window
    {
        WindowProc procedure = nullptr;
        void* userData = nullptr;
        Handle parent = 0;       // as given: ours, foreign, or 0 for the root
        Handle owner = 0;        // the window a top-level one belongs to (SetOwner), 0 for none
        bool unmanaged = false;  // override-redirect: the desktop never sees its properties
        uint32_t style = 0;
        uint32_t exStyle = 0;
        std::u16string title;
        int32_t x = 0, y = 0, width = 0, height = 0;  // the parent's client coordinates, or the screen's
        bool visible = false;
        bool iconic = false;
        bool acceptsFiles = false;
        Rect update;
        bool paintBegun = false;  // BeginPaint was called for the WM_PAINT being handled
        bool gone = false;        // X destroyed it already (with its parent)
        _XIC* inputContext = nullptr;
    };
    // An XDND transfer in progress.
    struct DragIn
    {
        unsigned long source = 0;
        Handle target = 0;
        bool hasUriList = false;
        Point screen;
    };

    explicit X11System(_XDisplay* display);
    // X refuses windows of no size; ours may be 0 x 0 in the layer's eyes.
    static unsigned XSize(int32_t v) { return unsigned(std::clamp(v, 1, 32767)); }
    bool Usable() const;
    bool OnUIThread() const;
    Window* Find(Handle window);
    const Window* Find(Handle window) const;
    unsigned long Intern(const char* name) const;
    unsigned long ParentXid(Handle parent) const;
    bool XidExists(unsigned long xid) const;
    bool Synced();
    void SetWindowProperties(Handle handle, const Window& w, bool foreignParent);
    void SetOwnerProperties(Handle handle, const Window& w);
    unsigned long OwnerTopLevel(Handle owner) const;
    bool HasProperty(unsigned long xid, unsigned long property) const;
    void SetUtf8Property(Handle handle, const char* property, const std::string& text);
    Point ScreenOrigin(Handle window) const;
    bool Showing(Handle window) const;
    void Queue(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void NoteTaken(const Message& message);
    void DestroyTree(Handle window);
    bool NextMessage(Message& message, bool remove);
    void DrainEvents();
    void Translate(void* event);
    void TranslateButton(void* event, bool press);
    void TranslateMotion(void* event);
    void TranslateKey(void* event, bool press);
    void TranslateConfigure(void* event);
    void MarkGone(Handle window);
    void TranslateClientMessage(void* event);
    void TranslateSelection(void* event);
    void QueueMouse(Handle eventWindow, uint32_t message, uintptr_t keys, int32_t rootX, int32_t rootY, int32_t x,
                    int32_t y);
    bool Grab(Handle window);
    void Ungrab();
    void CaptureLost();
    // A tracked window the pointer is no longer over once the capture (and a button held since a
    // press on our window) ended gets its leave then.
    void LeaveAfterCapture();
    void TranslateCrossing(void* event);
    std::u16string ReadName(unsigned long xid) const;
    std::u16string ForeignTitle(unsigned long xid) const;
    void DefineCursorOn(Handle window);
    void ReplyDnd(unsigned long source, Handle target, bool accept);
    void FinishDnd(bool accepted);
    bool EnsureSharedImage(int32_t width, int32_t height);
    void ReleaseSharedImage();

    // The error handlers are process-wide: these route an error to the system whose display it is.
    static int OnXError(_XDisplay* display, void* event);
    static int OnXIOError(_XDisplay* display);
    static void OnXIOErrorExit(_XDisplay* display, void* self);

    _XDisplay* display = nullptr;
    int screen = 0;
    unsigned long root = 0;
    void* visual = nullptr;  // Visual*
    unsigned long colormap = 0;
    bool ownColormap = false;
    _XGC* gc = nullptr;
    bool ownGC = false;
    _XIM* inputMethod = nullptr;
    int wakeFd = -1;
    std::thread::id uiThread;
    mutable std::atomic<int64_t> violations{0};
    std::atomic<int64_t> errors{0};
    std::atomic<bool> broken{false};
    unsigned long lastErrorSerial = 0;
    unsigned long focusSerial = 0;  // of our latest XSetInputFocus

    // Shared memory for PutImage.
    bool shmAvailable = false;
    void* shmImage = nullptr;  // XImage*
    void* shmInfo = nullptr;   // XShmSegmentInfo*
    int32_t shmWidth = 0, shmHeight = 0;

    MessageQueue queue;  // what other threads may touch

    std::map<Handle, std::unique_ptr<Window>> windows;
    TimerTable timers;
    std::set<CursorHandle> cursors;
    std::map<uintptr_t, std::vector<std::string>> drops;
    uintptr_t nextDrop = 1;
    CursorHandle currentCursor = 0;
    Handle focus = 0;
    Handle foreground = 0;
    Handle capture = 0;
    bool grabbed = false;
    unsigned long grabSerial = 0;  // of our latest XGrabPointer: older crossing events are not about it
    // The buttons and modifiers (an X state mask) after each queued input message's event, oldest
    // first, until the message is taken; the taken one's while it is dispatched.
    struct InputState
    {
        Message message;
        unsigned state = 0;
        bool Is(const Message& m) const
        {
            return m.window == message.window && m.message == message.message && m.wParam == message.wParam &&
                   m.lParam == message.lParam;
        }
    };
    std::deque<InputState> inputStates;
    bool translatingInput = false;
    unsigned eventState = 0;
    InputState taken;
    bool haveTaken = false;
    bool dispatchingInput = false;
    unsigned dispatchState = 0;
    // Keys held down (by keycode), so a repeated press carries Win32's previous-state bit.
    uint8_t keysDown[32] = {};
    Handle tracked = 0;
    int buttonsHeld = 0;
    Handle lastClickWindow = 0;
    int lastClickButton = -1;
    unsigned long lastClickTime = 0;
    Point lastClickPoint;
    Point lastPointer;
    DragIn drag;
};

}  // namespace KWin
