#pragma once
// The headless window system: windows in memory with a screen image each, one message queue for
// the user-interface thread, and input, time, screens and dropped files driven by the caller.
// Tests post scripted mouse and key input, advance the clock and read what the windows put on
// their screens; without a display the plug-in's editor runs on it unseen.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/window/KWinQueue.h"
#include "platform/window/KWinSystem.h"

namespace KWin
{

class HeadlessSystem : public System
{
public:
    // Between two presses that make a double click, at most (the same button, the same window).
    static constexpr uint32_t DoubleClickTime = 500;
    static constexpr int32_t DoubleClickDistance = 4;

    // The calling thread becomes the user-interface thread. The clock runs with the steady clock
    // until SetTime takes it over.
    HeadlessSystem();
    ~HeadlessSystem() override;

    const char* GetName() const override { return "headless"; }

    Handle CreateWindow(const CreateParams& params) override;
    void DestroyWindow(Handle window) override;
    bool IsOurWindow(Handle window) const override;
    void SetUserData(Handle window, void* data) override;
    void* GetUserData(Handle window) const override;
    void SetParent(Handle window, Handle parent) override;
    Handle GetParent(Handle window) const override;
    void SetOwner(Handle window, Handle owner) override;
    void SetStyle(Handle window, uint32_t style) override;
    uint32_t GetStyle(Handle window) const override;
    void SetTitle(Handle window, const std::u16string& title) override;
    std::u16string GetTitle(Handle window) const override;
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
    bool IsKeyDown(uint32_t virtualKey) const override;
    Handle WindowFromPoint(Point screen) const override { return OnUIThread() ? WindowAt(screen) : 0; }
    void TrackMouseLeave(Handle window) override;
    CursorHandle CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX, int32_t hotY,
                              uint8_t alphaThreshold) override;
    void DestroyCursor(CursorHandle cursor) override;
    void SetCursor(CursorHandle cursor) override;

    void DragAcceptFiles(Handle window, bool accept) override;
    std::vector<std::string> DragQueryFiles(uintptr_t drop) const override;
    void DragFinish(uintptr_t drop) override;

    int64_t GetThreadViolations() const override { return violations.load(); }

    // ---- what tests drive
    // The clock from now on: fixed at ms until the next SetTime or AdvanceTime.
    void SetTime(uint32_t ms);
    void AdvanceTime(uint32_t ms);
    void SetWorkAreas(const std::vector<Rect>& areas);
    // Pointer moves asked by the program are refused from now on (as some systems do).
    void SetWarpRefused(bool refused) { warpRefused = refused; }
    // A window of someone else's (a host's), shown, that drops every message.
    Handle CreateForeignWindow(const Rect& screen, Handle parent = 0);
    // Pointer input at screen coordinates; buttons 0 left, 1 right, 2 middle. The messages are
    // queued for the window under the pointer (or the capture) as the system would. A window that
    // tracks the pointer's leave hears of it once the pointer is outside with the capture and every
    // button released.
    void MouseMove(Point screen);
    void MouseButton(int button, bool down);
    void MouseWheel(int32_t delta);
    // A key to the focus window: WM_KEYDOWN (WM_SYSKEYDOWN with Alt held), then one WM_CHAR per
    // UTF-16 unit of text; on release WM_KEYUP.
    void Key(uint32_t virtualKey, bool down, const std::u16string& text = std::u16string());
    // Files dropped on the window under the point: WM_DROPFILES when it accepts them.
    bool DropFiles(Point screen, const std::vector<std::string>& paths);

    // [user-interface] The program's own top-level windows that show, stacked bottom to top (empty
    // on another thread).
    std::vector<Handle> GetShownTopLevelWindows() const;
    // What the window put on its screen (width x height words, zero where nothing was put).
    const std::vector<uint32_t>& GetScreenImage(Handle window) const;
    CursorHandle GetCurrentCursor() const { return currentCursor; }
    size_t GetCursorCount() const { return cursors.size(); }
    uint64_t GetWakeCount() const { return wakes.load(); }
    // Every message queued, dispatched or sent (window, message), in order, while recording.
    void SetRecording(bool on) { recording = on; }
    const std::vector<std::pair<Handle, uint32_t>>& GetRecord() const { return record; }

private:
    struct Window
    {
        WindowProc procedure = nullptr;
        void* userData = nullptr;
        Handle parent = 0;
        Handle owner = 0;  // a top-level window stays stacked above its owner's top-level window
        uint32_t style = 0;
        uint32_t exStyle = 0;
        std::u16string title;
        int32_t x = 0, y = 0, width = 0, height = 0;  // the parent's client coordinates, or the screen's
        bool visible = false;
        bool iconic = false;
        bool foreign = false;
        bool unmanaged = false;
        bool acceptsFiles = false;
        Rect update;              // empty: nothing to paint
        bool paintBegun = false;  // BeginPaint was called for the WM_PAINT being handled
        std::vector<Span> region;
        std::vector<uint32_t> screen;
        uint64_t order = 0;  // stacking: higher is above
    };
    struct Cursor
    {
        int32_t width = 0, height = 0, hotX = 0, hotY = 0;
        std::vector<uint32_t> pixels;
    };

    bool OnUIThread() const;
    Window* Find(Handle window);
    const Window* Find(Handle window) const;
    Point ScreenOrigin(const Window& w) const;
    bool Showing(Handle window) const;
    Handle WindowAt(Point screen) const;
    void Queue(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void QueueMouse(uint32_t message, uintptr_t extra);
    uintptr_t MouseKeys() const;
    void Record(Handle window, uint32_t message);
    bool NextMessage(Message& message, bool remove);
    void DestroyTree(Handle window);
    void Resized(Handle window);
    Handle TopLevelOf(Handle window) const;
    bool HasOwner(const Window& w) const;
    void Raise(Handle window);
    bool ButtonHeld() const { return buttons[0] || buttons[1] || buttons[2]; }
    void LeaveAfterCapture();

    std::thread::id uiThread;
    mutable std::atomic<int64_t> violations{0};
    std::atomic<uint64_t> wakes{0};

    MessageQueue queue;  // what other threads may touch

    std::map<Handle, std::unique_ptr<Window>> windows;
    TimerTable timers;
    std::map<CursorHandle, Cursor> cursors;
    std::map<uintptr_t, std::vector<std::string>> drops;
    Handle nextHandle = 0x1000;
    uint64_t nextOrder = 1;
    uintptr_t nextDrop = 1;
    CursorHandle nextCursor = 1;
    CursorHandle currentCursor = 0;
    Handle focus = 0;
    Handle foreground = 0;
    Handle capture = 0;
    Handle tracked = 0;
    Point pointer;
    bool buttons[3] = {};
    std::set<uint32_t> keysDown;
    Handle lastClickWindow = 0;
    int lastClickButton = -1;
    uint32_t lastClickTime = 0;
    Point lastClickPoint;
    std::vector<Rect> workAreas{{0, 0, 1920, 1040}};
    std::atomic<bool> manualClock{false};
    std::atomic<uint32_t> manualTime{0};
    bool recording = false;
    bool warpRefused = false;
    std::vector<std::pair<Handle, uint32_t>> record;
};

}  // namespace KWin
