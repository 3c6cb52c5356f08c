#pragma once
// The window layer the window system is written against: windows, their messages under Win32's
// names and numbers, timers, painting into a 32-bit back buffer, capture, focus, cursors and the
// pointer. Two back ends implement it: X11 (a child of the host's window) and headless (windows
// in memory that tests drive with scripted input and read back). Every operation runs on the
// user-interface thread (the thread that made the system) except PostMessage, PostThreadMessage,
// Wake and GetTickCount, which any thread may call.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KWin
{

using Handle = uint64_t;  // a window; 0 is none
using CursorHandle = uint64_t;

// Rectangles as Win32 gives them: right and bottom exclusive.
struct Rect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

struct Point
{
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Message
{
    Handle window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    Point point;  // the pointer in screen coordinates when the message was queued
};

// [user-interface] A window's procedure; what it answers goes back to SendMessage's caller.
using WindowProc = intptr_t (*)(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---- message numbers (Win32's)
enum : uint32_t
{
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_MOVE = 0x0003,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014,
    WM_SHOWWINDOW = 0x0018,
    WM_HELP = 0x0053,
    WM_STYLECHANGING = 0x007C,
    WM_STYLECHANGED = 0x007D,
    WM_NCHITTEST = 0x0084,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_DEADCHAR = 0x0103,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCHAR = 0x0106,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    WM_MOUSEWHEEL = 0x020A,
    WM_SIZING = 0x0214,
    WM_CAPTURECHANGED = 0x0215,
    WM_DROPFILES = 0x0233,
    WM_MOUSELEAVE = 0x02A3,
    WM_USER = 0x0400,
};

// WM_SIZE kinds, WM_SYSCOMMAND commands, ShowWindow commands.
enum : uint32_t
{
    SIZE_RESTORED = 0,
    SIZE_MINIMIZED = 1,
    SIZE_MAXIMIZED = 2,
    SC_MAXIMIZE = 0xF030,
    SC_RESTORE = 0xF120,
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
};

// Window styles (Win32's values).
enum : uint32_t
{
    WS_POPUP = 0x80000000u,
    WS_CHILD = 0x40000000u,
    WS_VISIBLE = 0x10000000u,
    WS_CLIPSIBLINGS = 0x04000000u,
    WS_SYSMENU = 0x00080000u,
    WS_MINIMIZEBOX = 0x00020000u,
    WS_MAXIMIZEBOX = 0x00010000u,
    WS_EX_TOPMOST = 0x00000008u,
    WS_EX_TOOLWINDOW = 0x00000080u,
};

// Mouse-message key bits (wParam) and virtual keys.
enum : uint32_t
{
    MK_LBUTTON = 0x0001,
    MK_RBUTTON = 0x0002,
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
    MK_MBUTTON = 0x0010,

    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
};

// What a new window is.
struct CreateParams
{
    std::u16string title;
    uint32_t style = WS_POPUP;
    uint32_t exStyle = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    Handle parent = 0;               // a window of ours or a foreign one (a host's)
    WindowProc procedure = nullptr;  // none: a foreign-like window that drops its messages
    // A top-level window that the desktop's window manager leaves alone (menus and pop-ups): no
    // frame, no focus taking, placed exactly where it is asked.
    bool unmanaged = false;
};

// One horizontal run of a window's shape: y, and x from first to last inclusive.
struct Span
{
    int32_t y = 0, first = 0, last = 0;
};

class System
{
public:
    virtual ~System() = default;

    // A short name of the back end ("headless", "X11").
    virtual const char* GetName() const = 0;

    // ---- windows
    // Sends WM_CREATE before it returns; the window starts hidden (unless WS_VISIBLE).
    virtual Handle CreateWindow(const CreateParams& params) = 0;
    // Sends WM_DESTROY; timers, capture and focus of the window go with it. Child windows first.
    virtual void DestroyWindow(Handle window) = 0;
    // True for a live window that this system made (with a procedure).
    virtual bool IsOurWindow(Handle window) const = 0;
    virtual void SetUserData(Handle window, void* data) = 0;
    virtual void* GetUserData(Handle window) const = 0;
    // A new parent: a window (ours or foreign) or none for a top-level window.
    virtual void SetParent(Handle window, Handle parent) = 0;
    virtual Handle GetParent(Handle window) const = 0;
    // [user-interface] The window (ours, or a foreign one such as a host's) that a top-level window
    // belongs to, as a dialog belongs to the editor; 0 for none. The desktop keeps such a window
    // over its owner's top-level and treats it as a dialog; child windows and unmanaged ones (menus,
    // pop-ups) keep their properties. A back end without a desktop ignores it.
    virtual void SetOwner(Handle /*window*/, Handle /*owner*/) {}
    // Sends WM_STYLECHANGING and WM_STYLECHANGED.
    virtual void SetStyle(Handle window, uint32_t style) = 0;
    virtual uint32_t GetStyle(Handle window) const = 0;
    virtual void SetTitle(Handle window, const std::u16string& title) = 0;
    // Of one of ours, or of a foreign window as far as the back end can read it (else empty).
    virtual std::u16string GetTitle(Handle window) const = 0;
    // The icon the desktop shows for a top-level window: blue-green-red-alpha pixels, rows of width
    // words; null removes it. A back end without icons ignores it.
    virtual void SetWindowIcon(Handle /*window*/, const uint32_t* /*pixels*/, int32_t /*width*/, int32_t /*height*/) {}
    // Moves and sizes the window (screen coordinates for top-level windows, the parent's client
    // coordinates for children); WM_MOVE and WM_SIZE are sent when they changed.
    virtual void SetWindowPos(Handle window, int32_t x, int32_t y, int32_t width, int32_t height, bool move,
                              bool size) = 0;
    // The window's rectangle in screen coordinates.
    virtual Rect GetWindowRect(Handle window) const = 0;
    virtual Point ClientToScreen(Handle window, Point point) const = 0;
    virtual Point ScreenToClient(Handle window, Point point) const = 0;
    // SW_*: hiding and showing send WM_SHOWWINDOW; minimising sends WM_SIZE with SIZE_MINIMIZED.
    virtual void ShowWindow(Handle window, uint32_t command) = 0;
    virtual bool IsWindowVisible(Handle window) const = 0;
    virtual bool IsIconic(Handle window) const = 0;
    // The window's shape (spans in its own coordinates); an empty list is the whole window.
    virtual void SetWindowRegion(Handle window, const std::vector<Span>& spans) = 0;
    // The work area of the monitor nearest the point, or the primary one.
    virtual Rect GetWorkArea(const Point* nearest) const = 0;

    // ---- activation and focus
    virtual void SetForegroundWindow(Handle window) = 0;
    virtual Handle GetForegroundWindow() const = 0;
    // Sends WM_KILLFOCUS to the old focus window (wParam the new one) and WM_SETFOCUS to the new.
    virtual void SetFocus(Handle window) = 0;
    virtual Handle GetFocus() const = 0;

    // ---- messages
    // [any thread] Queues a message for the window's procedure; false for a dead window.
    virtual bool PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // [any thread] Queues a message without a window.
    virtual void PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void PostQuitMessage(int32_t code) = 0;
    // Calls the window's procedure now.
    virtual intptr_t SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    // Waits for the next message; false for WM_QUIT. Posted messages come first, then WM_PAINT
    // for a window with an update region, then WM_TIMER for a timer that is due.
    virtual bool GetMessage(Message& message) = 0;
    // The same without waiting; with remove false the message stays queued.
    virtual bool PeekMessage(Message& message, bool remove) = 0;
    // Hands the message to its window's procedure (nothing for a thread message).
    virtual intptr_t DispatchMessage(const Message& message) = 0;
    // [any thread] Wakes a waiting GetMessage without a message.
    virtual void Wake() = 0;

    // ---- timers
    // WM_TIMER with wParam = id every period milliseconds (at least 1); setting an id again
    // changes its period.
    virtual void SetTimer(Handle window, uintptr_t id, uint32_t period) = 0;
    virtual void KillTimer(Handle window, uintptr_t id) = 0;
    // [any thread] Milliseconds of the system's steady clock.
    virtual uint32_t GetTickCount() const = 0;

    // ---- painting
    // Adds the rectangle (client coordinates; null: all of it) to the window's update region.
    virtual void InvalidateRect(Handle window, const Rect* rect) = 0;
    // The update region's bounds; empty when there is none.
    virtual Rect GetUpdateRect(Handle window) const = 0;
    // The update region's bounds, which are then validated (for WM_PAINT).
    virtual Rect BeginPaint(Handle window) = 0;
    virtual void EndPaint(Handle window) = 0;
    // Sends WM_PAINT now when the window has an update region.
    virtual void UpdateWindow(Handle window) = 0;
    // Puts the rectangle of a back buffer (rows of stride bytes, blue-green-red-alpha words) on
    // the window's screen at the same client position.
    virtual void PutImage(Handle window, const Rect& rect, const uint32_t* pixels, int32_t width, int32_t height,
                          int32_t stride) = 0;

    // ---- pointer and keyboard
    // Pointer messages go to the window until ReleaseCapture; the one that loses the capture gets
    // WM_CAPTURECHANGED.
    virtual void SetCapture(Handle window) = 0;
    virtual void ReleaseCapture() = 0;
    virtual Handle GetCapture() const = 0;
    virtual Point GetCursorPos() const = 0;
    // Moves the pointer; false when the system refused (or ignored) the move.
    virtual bool SetCursorPos(Point screen) = 0;
    // True while the key (a VK_ code, VK_LBUTTON .. VK_MBUTTON for the buttons) is held.
    virtual bool IsKeyDown(uint32_t virtualKey) const = 0;
    // The window (ours or someone else's) under the screen point, 0 when none is known. A back end
    // that cannot tell answers 0.
    virtual Handle WindowFromPoint(Point /*screen*/) const { return 0; }
    // One WM_MOUSELEAVE when the pointer next leaves the window.
    virtual void TrackMouseLeave(Handle window) = 0;
    // A cursor from blue-green-red-alpha pixels; pixels whose alpha is below the threshold are
    // transparent. 0 when none can be made.
    virtual CursorHandle CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY,
                                      uint8_t alphaThreshold) = 0;
    virtual void DestroyCursor(CursorHandle cursor) = 0;
    // The cursor shown over our windows (0: the default arrow).
    virtual void SetCursor(CursorHandle cursor) = 0;

    // ---- dropped files
    virtual void DragAcceptFiles(Handle window, bool accept) = 0;
    // The paths of a WM_DROPFILES (wParam), in full; DragFinish frees them.
    virtual std::vector<std::string> DragQueryFiles(uintptr_t drop) const = 0;
    virtual void DragFinish(uintptr_t drop) = 0;

    // [any thread] The number of operations called on another thread than the user-interface
    // thread (each is refused and counted).
    virtual int64_t GetThreadViolations() const = 0;
};

// Makes the window system of the process: X11 when a display opens, otherwise headless.
std::unique_ptr<System> CreateSystem();

}  // namespace KWin
