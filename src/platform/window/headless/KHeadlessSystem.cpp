/*
 * Runs a window system in memory: windows live in a map by handle, and scripted pointer, key and
 * drop calls become queued messages. GetMessage and PeekMessage draw on NextMessage, and
 * DispatchMessage hands the result to the window's procedure, while SendMessage calls the
 * procedure at once. A procedure may call back in and destroy windows, so after a send a window
 * has to be looked up again by handle. Capture, focus, foreground and leave tracking are single
 * handles that DestroyTree clears with their window. Stacking is a number per window taken from a
 * growing counter, the highest on top.
 */
#include "platform/window/headless/KHeadlessSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

namespace KWin
{

HeadlessSystem::HeadlessSystem() : uiThread(std::this_thread::get_id()) {}

HeadlessSystem::~HeadlessSystem() = default;

bool HeadlessSystem::OnUIThread() const
{
    if (std::this_thread::get_id() == uiThread)
        return true;
    // fetch_add returns the old count, so only the first violation prints; later ones are just
    // counted.
    if (violations.fetch_add(1) == 0)
        std::fprintf(stderr, "headless window system: a window operation off the user-interface thread\n");
    return false;
}

// Null for a handle that names no window. The pointer survives other windows being added, since
// the map holds each window through a unique_ptr, but not the window's own destruction.
HeadlessSystem::Window* HeadlessSystem::Find(Handle window)
{
    auto it = windows.find(window);
    return it != windows.end() ? it->second.get() : nullptr;
}

const HeadlessSystem::Window* HeadlessSystem::Find(Handle window) const
{
    auto it = windows.find(window);
    return it != windows.end() ? it->second.get() : nullptr;
}

void HeadlessSystem::Record(Handle window, uint32_t message)
{
    // Callers record before they run the procedure, so a message stands ahead of those its handler
    // sends in turn.
    if (recording)
        record.emplace_back(window, message);
}

// ---------------------------------------------------------------- windows

Handle HeadlessSystem::CreateWindow(const CreateParams& params)
{
    if (!OnUIThread())
        return 0;
    auto w = std::make_unique<Window>();
    w->procedure = params.procedure;
    // Without a procedure the window is foreign: it gets no paint, pointer or key messages, yet it
    // can be a parent and be hit by WindowAt.
    w->foreign = params.procedure == nullptr;
    // An unknown parent makes a top-level window.
    w->parent = Find(params.parent) != nullptr ? params.parent : 0;
    w->style = params.style;
    w->exStyle = params.exStyle;
    w->unmanaged = params.unmanaged;
    w->title = params.title;
    w->x = params.x;
    w->y = params.y;
    // Negative sizes must go before the cast to size_t below, where they would become huge.
    w->width = std::max(params.width, 0);
    w->height = std::max(params.height, 0);
    w->visible = (params.style & WS_VISIBLE) != 0;
    w->order = nextOrder++;
    w->screen.assign(size_t(w->width) * size_t(w->height), 0u);
    const Handle handle = nextHandle++;
    windows[handle] = std::move(w);
    queue.SetAlive(handle, true);
    // The window is in the map and marked alive by now, so its WM_CREATE handler can post to it,
    // set timers and create children. If the handler destroys it, the handle returned is already
    // dead.
    SendMessage(handle, WM_CREATE, 0, 0);
    return handle;
}

Handle HeadlessSystem::CreateForeignWindow(const Rect& screen, Handle parent)
{
    // The procedure stays null, which is what makes CreateWindow mark the window foreign.
    CreateParams p;
    p.x = screen.left;
    p.y = screen.top;
    p.width = screen.right - screen.left;
    p.height = screen.bottom - screen.top;
    p.parent = parent;
    p.style = WS_VISIBLE;
    return CreateWindow(p);
}

void HeadlessSystem::DestroyTree(Handle window)
{
    // Collected first, because destroying a child erases it from the map being walked.
    std::vector<Handle> children;
    for (const auto& [h, w] : windows)
        if (w->parent == window)
            children.push_back(h);
    for (Handle child : children)
        DestroyTree(child);
    // A child's WM_DESTROY handler may have destroyed this window already; the same check covers a
    // collected child that a sibling's handler removed.
    if (Find(window) == nullptr)
        return;
    // Sent while the window is still in the map, so the handler can read its title, user data and
    // position.
    SendMessage(window, WM_DESTROY, 0, 0);
    // From here on PostMessage refuses the window. Messages already queued for it stay there, and
    // DispatchMessage drops them when it finds no window.
    queue.SetAlive(window, false);
    timers.KillWindow(window);
    // Remembered because the leave check must wait until the window is erased; before that
    // WindowAt could still find the dying window under the pointer.
    const bool endsCapture = capture == window;
    if (endsCapture)
        capture = 0;
    if (focus == window)
        focus = 0;
    if (foreground == window)
        foreground = 0;
    if (tracked == window)
        tracked = 0;
    if (lastClickWindow == window)
        lastClickWindow = 0;
    // Windows it owned live on without an owner, unlike its children.
    for (auto& [h, w] : windows)
        if (w->owner == window)
            w->owner = 0;
    windows.erase(window);
    if (endsCapture)
        LeaveAfterCapture();
}

void HeadlessSystem::DestroyWindow(Handle window)
{
    if (OnUIThread())
        DestroyTree(window);
}

bool HeadlessSystem::IsOurWindow(Handle window) const
{
    const Window* w = Find(window);
    return w != nullptr && !w->foreign;
}

void HeadlessSystem::SetUserData(Handle window, void* data)
{
    if (!OnUIThread())
        return;
    if (Window* w = Find(window))
        w->userData = data;
}

void* HeadlessSystem::GetUserData(Handle window) const
{
    if (!OnUIThread())
        return nullptr;
    const Window* w = Find(window);
    return w != nullptr ? w->userData : nullptr;
}

void HeadlessSystem::SetParent(Handle window, Handle parent)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr || parent == window)
        return;
    // A parent may not be one of the window's own descendants.
    for (Handle p = parent; p != 0;)
    {
        const Window* pw = Find(p);
        if (pw == nullptr)
        {
            // A handle that names no window ends the walk and makes the window top-level.
            parent = 0;
            break;
        }
        // A cycle of parents would keep the upward walks in ScreenOrigin, Showing and TopLevelOf
        // from ending.
        if (pw->parent == window)
            return;
        p = pw->parent;
    }
    // x and y are kept but now count from the new parent, so the window can jump on the screen.
    w->parent = parent;
    // It goes on top of its new siblings.
    w->order = nextOrder++;
}

Handle HeadlessSystem::GetParent(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->parent : 0;
}

void HeadlessSystem::SetOwner(Handle window, Handle owner)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr || owner == window)
        return;
    w->owner = Find(owner) != nullptr ? owner : 0;
}

// The window just below the screen that holds the window (itself for a top-level window).
Handle HeadlessSystem::TopLevelOf(Handle window) const
{
    // An unknown handle comes back unchanged, which is why HasOwner looks the result up again.
    Handle current = window;
    for (const Window* w = Find(current); w != nullptr && w->parent != 0; w = Find(current))
        current = w->parent;
    return current;
}

// Owned windows are managed top-level windows with a live owner outside themselves; child
// windows and unmanaged ones (menus, pop-ups) stack on their own.
bool HeadlessSystem::HasOwner(const Window& w) const
{
    if (w.parent != 0 || w.unmanaged || w.owner == 0 || Find(w.owner) == nullptr)
        return false;
    // The owner may be a child inside the window itself; its top-level is then this window, which
    // cannot be stacked over itself.
    const Window* top = Find(TopLevelOf(w.owner));
    return top != nullptr && top != &w;
}

void HeadlessSystem::SetStyle(Handle window, uint32_t style)
{
    if (!OnUIThread() || Find(window) == nullptr)
        return;
    SendMessage(window, WM_STYLECHANGING, 0, 0);
    // Looked up again, as the WM_STYLECHANGING handler may have destroyed the window. Only the
    // style word changes: WS_VISIBLE here neither shows nor hides it.
    if (Window* w = Find(window))
        w->style = style;
    SendMessage(window, WM_STYLECHANGED, 0, 0);
}

uint32_t HeadlessSystem::GetStyle(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->style : 0;
}

void HeadlessSystem::SetTitle(Handle window, const std::u16string& title)
{
    if (!OnUIThread())
        return;
    if (Window* w = Find(window))
        w->title = title;
}

std::u16string HeadlessSystem::GetTitle(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->title : std::u16string();
}

// Needs a live window whose new width and height are already stored. The old pixels are dropped
// for zeros and the whole window becomes due for painting; PutImage relies on the buffer matching
// the size.
void HeadlessSystem::Resized(Handle window)
{
    Window* w = Find(window);
    w->screen.assign(size_t(w->width) * size_t(w->height), 0u);
    w->update = Rect{0, 0, w->width, w->height};
}

void HeadlessSystem::SetWindowPos(Handle window, int32_t x, int32_t y, int32_t width, int32_t height, bool move,
                                  bool size)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    const bool moved = move && (w->x != x || w->y != y);
    // Clamped before the comparison, so asking for width -5 on a window of width 0 is no change.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool sized = size && (w->width != width || w->height != height);
    if (moved)
    {
        w->x = x;
        w->y = y;
    }
    if (sized)
    {
        w->width = width;
        w->height = height;
        Resized(window);
    }
    // Position, size and buffer are all updated before either message, so a WM_MOVE handler
    // already sees the new size. A move to (-1, 2) arrives as lParam 0x0002FFFF.
    if (moved)
        SendMessage(window, WM_MOVE, 0, PackPoint(x, y));
    if (sized)
        SendMessage(window, WM_SIZE, SIZE_RESTORED, PackSize(width, height));
}

// Adds up the positions along the parent chain: a child at (10, 5) in a top-level window at (100,
// 200) starts at (110, 205). There is no frame, so this is the client origin as well.
Point HeadlessSystem::ScreenOrigin(const Window& w) const
{
    Point p{w.x, w.y};
    for (const Window* parent = Find(w.parent); parent != nullptr; parent = Find(parent->parent))
    {
        p.x += parent->x;
        p.y += parent->y;
    }
    return p;
}

Rect HeadlessSystem::GetWindowRect(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return Rect{};
    const Point o = ScreenOrigin(*w);
    return Rect{o.x, o.y, o.x + w->width, o.y + w->height};
}

Point HeadlessSystem::ClientToScreen(Handle window, Point point) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return point;
    const Point o = ScreenOrigin(*w);
    return Point{point.x + o.x, point.y + o.y};
}

Point HeadlessSystem::ScreenToClient(Handle window, Point point) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return point;
    const Point o = ScreenOrigin(*w);
    return Point{point.x - o.x, point.y - o.y};
}

void HeadlessSystem::ShowWindow(Handle window, uint32_t command)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    switch (command)
    {
    case SW_HIDE:
        // Already hidden: no second WM_SHOWWINDOW.
        if (!w->visible)
            return;
        w->visible = false;
        SendMessage(window, WM_SHOWWINDOW, 0, 0);
        // Tested after the message, since its handler may have given up the capture itself.
        if (capture == window)
            ReleaseCapture();
        break;
    case SW_MINIMIZE:
        if (w->iconic)
            return;
        // The visible flag stays set; Showing treats a minimised window as not shown.
        w->iconic = true;
        SendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    // Any command but hide and minimise shows the window.
    default:
    {
        const bool wasIconic = w->iconic;
        const bool wasVisible = w->visible;
        w->iconic = false;
        w->visible = true;
        // Makes the whole window due for painting, even if it was showing before.
        w->update = Rect{0, 0, w->width, w->height};
        if (!wasVisible)
            SendMessage(window, WM_SHOWWINDOW, 1, 0);
        // The WM_SHOWWINDOW handler may have resized or destroyed the window, so the size is read
        // afresh.
        if (wasIconic)
            if (Window* again = Find(window))
                SendMessage(window, WM_SIZE, SIZE_RESTORED, PackSize(again->width, again->height));
        break;
    }
    }
}

bool HeadlessSystem::Showing(Handle window) const
{
    for (const Window* w = Find(window); w != nullptr; w = Find(w->parent))
        if (!w->visible || w->iconic)
            return false;
    // For an unknown handle the loop does not run at all, and this makes the answer false.
    return Find(window) != nullptr;
}

bool HeadlessSystem::IsWindowVisible(Handle window) const { return OnUIThread() && Showing(window); }

bool HeadlessSystem::IsIconic(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr && w->iconic;
}

void HeadlessSystem::SetWindowRegion(Handle window, const std::vector<Span>& spans)
{
    if (!OnUIThread())
        return;
    // The shape matters only to the hit test in WindowAt; PutImage does not clip to it.
    if (Window* w = Find(window))
        w->region = spans;
}

void HeadlessSystem::SetWorkAreas(const std::vector<Rect>& areas)
{
    // An empty list is ignored, because NearestArea needs at least one area.
    if (!areas.empty())
        workAreas = areas;
}

Rect HeadlessSystem::GetWorkArea(const Point* nearest) const { return NearestArea(workAreas, nearest); }

// ---------------------------------------------------------------- activation and focus

void HeadlessSystem::SetForegroundWindow(Handle window)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    foreground = window;
    Raise(window);
}

// To the top of its siblings; a top-level window takes the windows it owns along above it (and
// theirs above them), in the order they were stacked, as the desktop keeps a dialog over its owner.
void HeadlessSystem::Raise(Handle window)
{
    // Owners may form a ring, since SetOwner refuses only a window owning itself; raising each
    // window once ends the walk.
    std::set<Handle> raised;
    std::vector<Handle> pending{window};
    while (!pending.empty())
    {
        const Handle h = pending.back();
        pending.pop_back();
        Window* w = Find(h);
        if (w == nullptr || !raised.insert(h).second)
            continue;
        w->order = nextOrder++;
        // A child moves only among its siblings and takes no owned windows along.
        if (w->parent != 0)
            continue;
        std::vector<std::pair<uint64_t, Handle>> owned;
        // An owner may be a child window, so owners are compared by their top-level window.
        for (const auto& [oh, o] : windows)
            if (raised.count(oh) == 0 && HasOwner(*o) && TopLevelOf(o->owner) == h)
                owned.emplace_back(o->order, oh);
        // The lowest owned window is raised first and its own owned windows right after it.
        std::sort(owned.begin(), owned.end(), std::greater<>());
        // The sort put the highest first, so the lowest ends on top of this stack. With the window
        // given 9 and owned A (order 3) and B (order 5), A gets 10, a window owned by A gets 11
        // and B gets 12.
        for (const auto& entry : owned)
            pending.push_back(entry.second);
    }
}

Handle HeadlessSystem::GetForegroundWindow() const { return OnUIThread() ? foreground : 0; }

void HeadlessSystem::SetFocus(Handle window)
{
    if (!OnUIThread() || window == focus || (window != 0 && Find(window) == nullptr))
        return;
    const Handle old = focus;
    // Changed before the messages, so GetFocus gives the new window in both handlers. A window of
    // 0 just clears the focus.
    focus = window;
    if (old != 0)
        SendMessage(old, WM_KILLFOCUS, static_cast<uintptr_t>(window), 0);
    // If the WM_KILLFOCUS handler moved the focus elsewhere, that nested call has sent its own
    // WM_SETFOCUS and this one is dropped.
    if (window != 0 && focus == window)
        SendMessage(window, WM_SETFOCUS, static_cast<uintptr_t>(old), 0);
}

Handle HeadlessSystem::GetFocus() const { return OnUIThread() ? focus : 0; }

// ---------------------------------------------------------------- messages

void HeadlessSystem::Queue(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.point = pointer;
    // Posted without the liveness check: callers pass a window they have just found, or the
    // tracked one, which DestroyTree clears.
    queue.Post(m, false);
}

bool HeadlessSystem::PostMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Message m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    // Asks the queue's own locked set of live windows, not the window map, which has no lock and
    // belongs to the user-interface thread.
    return queue.Post(m, true);
}

void HeadlessSystem::PostThreadMessage(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Message m;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    queue.Post(m, false);
}

void HeadlessSystem::PostQuitMessage(int32_t) { queue.PostQuit(); }

intptr_t HeadlessSystem::SendMessage(Handle window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!OnUIThread())
        return 0;
    const Window* w = Find(window);
    // A dead or foreign window answers 0 and is not recorded.
    if (w == nullptr || w->procedure == nullptr)
        return 0;
    Record(window, message);
    // The handler may destroy the window, so w must not be used after this call.
    return w->procedure(window, message, wParam, lParam);
}

bool HeadlessSystem::NextMessage(Message& message, bool remove)
{
    // Take also yields WM_QUIT, so quitting comes ahead of pending paints and timers.
    if (queue.Take(message, remove))
        return true;
    // Painting before timers, both only when nothing is posted; the lowest window first.
    for (const auto& [h, w] : windows)
        if (!w->update.IsEmpty() && !w->foreign && Showing(h))
        {
            // The update region stays even with remove true. It is cleared by BeginPaint or
            // DispatchMessage, so a WM_PAINT taken but not dispatched is offered again.
            message = Message{};
            message.window = h;
            message.message = WM_PAINT;
            message.time = GetTickCount();
            return true;
        }
    return timers.Due(GetTickCount(), message, remove);
}

bool HeadlessSystem::PeekMessage(Message& message, bool remove)
{
    if (!OnUIThread())
        return false;
    return NextMessage(message, remove);
}

bool HeadlessSystem::GetMessage(Message& message)
{
    if (!OnUIThread())
        return false;
    for (;;)
    {
        // When nothing is ready the loop sleeps and looks again. Without timers, or with the
        // manual clock, which moves only through SetTime, the sleep has no time-out and ends on a
        // post or Wake.
        if (NextMessage(message, true))
            return message.message != WM_QUIT;
        // With the steady clock a timer may fall due while nothing is posted: look again soon.
        queue.Wait(!timers.Empty() && !manualClock.load() ? 1 : -1);
    }
}

intptr_t HeadlessSystem::DispatchMessage(const Message& message)
{
    // Thread messages carry window 0 and have no procedure to go to.
    if (!OnUIThread() || message.window == 0)
        return 0;
    const Window* w = Find(message.window);
    if (w == nullptr || w->procedure == nullptr)
        return 0;
    Record(message.window, message.message);
    // Cleared first, so that after the call the flag tells whether this handler called BeginPaint.
    if (message.message == WM_PAINT)
        if (Window* painting = Find(message.window))
            painting->paintBegun = false;
    const intptr_t result = w->procedure(message.window, message.message, message.wParam, message.lParam);
    // A procedure that does not paint still validates, as the system's default handling would. One
    // that called BeginPaint has validated already, and what it invalidated since (while painting)
    // stays due.
    if (message.message == WM_PAINT)
        if (Window* again = Find(message.window))
        {
            if (!again->paintBegun)
                again->update = Rect{};
            again->paintBegun = false;
        }
    return result;
}

void HeadlessSystem::Wake()
{
    wakes.fetch_add(1);
    queue.Notify();
}

// ---------------------------------------------------------------- timers and time

void HeadlessSystem::SetTimer(Handle window, uintptr_t id, uint32_t period)
{
    if (!OnUIThread() || Find(window) == nullptr)
        return;
    timers.Set(window, id, period, GetTickCount());
}

void HeadlessSystem::KillTimer(Handle window, uintptr_t id)
{
    // WM_TIMER is made on demand by NextMessage and not queued, so no leftover from the timer
    // table follows a kill.
    if (OnUIThread())
        timers.Kill(window, id);
}

uint32_t HeadlessSystem::GetTickCount() const
{
    if (manualClock.load())
        return manualTime.load();
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days; TimerTable and the
    // double-click test allow for that.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void HeadlessSystem::SetTime(uint32_t ms)
{
    // The time goes in before the switch, so a thread that sees the manual clock on also sees a
    // time that was set.
    manualTime.store(ms);
    manualClock.store(true);
}

// The first call starts from the steady clock's present value and freezes it, so timers already
// set keep their distance.
void HeadlessSystem::AdvanceTime(uint32_t ms) { SetTime(GetTickCount() + ms); }

// ---------------------------------------------------------------- painting

void HeadlessSystem::InvalidateRect(Handle window, const Rect* rect)
{
    if (!OnUIThread())
        return;
    Window* w = Find(window);
    if (w == nullptr)
        return;
    const Rect all{0, 0, w->width, w->height};
    // The region is one bounding rectangle: (0, 0, 10, 10) and then (90, 90, 100, 100) make (0, 0,
    // 100, 100). A rectangle wholly outside the window adds nothing.
    w->update = Union(w->update, rect != nullptr ? Intersect(*rect, all) : all);
}

Rect HeadlessSystem::GetUpdateRect(Handle window) const
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    return w != nullptr ? w->update : Rect{};
}

Rect HeadlessSystem::BeginPaint(Handle window)
{
    Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr)
        return Rect{};
    const Rect r = w->update;
    // Validated before any drawing, so what the handler invalidates while painting is kept;
    // paintBegun tells DispatchMessage not to clear it.
    w->update = Rect{};
    w->paintBegun = true;
    return r;
}

void HeadlessSystem::EndPaint(Handle) {}

void HeadlessSystem::UpdateWindow(Handle window)
{
    const Window* w = OnUIThread() ? Find(window) : nullptr;
    if (w == nullptr || w->update.IsEmpty())
        return;
    Message m;
    m.window = window;
    m.message = WM_PAINT;
    // Dispatched rather than sent, so a handler that never calls BeginPaint still has its region
    // validated afterwards.
    DispatchMessage(m);
}

void HeadlessSystem::PutImage(Handle window, const Rect& rect, const uint32_t* pixels, int32_t width, int32_t height,
                              int32_t stride)
{
    Window* w = OnUIThread() ? Find(window) : nullptr;
    // The stride must hold a full row; this also refuses negative strides for any buffer with a
    // width.
    if (w == nullptr || pixels == nullptr || stride < width * 4)
        return;
    // Cut to the window and to the buffer, as the rectangle indexes both. When nothing is left the
    // rectangle is all zeros and the loop copies nothing.
    const Rect r = Intersect(Intersect(rect, Rect{0, 0, w->width, w->height}), Rect{0, 0, width, height});
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        // Source rows are stride bytes apart, in 64-bit arithmetic so large buffers do not
        // overflow; window rows are exactly its width in words.
        const auto* row =
            reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + int64_t(y) * stride);
        std::memcpy(&w->screen[size_t(y) * size_t(w->width) + size_t(r.left)], row + r.left,
                    size_t(r.right - r.left) * 4);
    }
}

std::vector<Handle> HeadlessSystem::GetShownTopLevelWindows() const
{
    std::vector<std::pair<uint64_t, Handle>> shown;
    if (OnUIThread())
        for (const auto& [h, w] : windows)
            if (w->parent == 0 && !w->foreign && w->visible && !w->iconic)
                shown.emplace_back(w->order, h);
    // Lowest order first, so the topmost window comes last.
    std::sort(shown.begin(), shown.end());
    std::vector<Handle> out;
    out.reserve(shown.size());
    for (const auto& entry : shown)
        out.push_back(entry.second);
    return out;
}

const std::vector<uint32_t>& HeadlessSystem::GetScreenImage(Handle window) const
{
    // Gives an unknown handle something to refer to. For a live window the reference is its own
    // buffer, which a resize refills and destruction ends.
    static const std::vector<uint32_t> none;
    const Window* w = Find(window);
    return w != nullptr ? w->screen : none;
}

// ---------------------------------------------------------------- pointer and keyboard

void HeadlessSystem::SetCapture(Handle window)
{
    if (!OnUIThread() || Find(window) == nullptr || capture == window)
        return;
    const Handle old = capture;
    // Switched before the old holder hears of it, so GetCapture in its handler gives the new
    // window, which lParam also names.
    capture = window;
    if (old != 0)
        SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<intptr_t>(window));
}

void HeadlessSystem::ReleaseCapture()
{
    if (!OnUIThread() || capture == 0)
        return;
    const Handle old = capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again returns at the
    // check above.
    capture = 0;
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    // Comes after the handler, which may have taken the capture again; the leave then goes on
    // waiting.
    LeaveAfterCapture();
}

// While the capture is held or a button is down, the pointer belongs to the window it was pressed
// on wherever it goes (a drag goes on outside): the leave waits until both are over, and then
// comes only when the pointer is outside.
void HeadlessSystem::LeaveAfterCapture()
{
    if (tracked == 0 || capture != 0 || ButtonHeld())
        return;
    // WindowAt gives the innermost window, so moving onto a child counts as leaving its parent.
    if (WindowAt(pointer) != tracked)
    {
        Queue(tracked, WM_MOUSELEAVE, 0, 0);
        // One leave per request: TrackMouseLeave must be called again for the next.
        tracked = 0;
    }
}

Handle HeadlessSystem::GetCapture() const { return OnUIThread() ? capture : 0; }

Point HeadlessSystem::GetCursorPos() const { return pointer; }

bool HeadlessSystem::SetCursorPos(Point screen)
{
    if (!OnUIThread() || warpRefused)
        return false;
    // Unlike MouseMove, this queues no message.
    pointer = screen;
    return true;
}

bool HeadlessSystem::IsKeyDown(uint32_t virtualKey) const
{
    switch (virtualKey)
    {
    // Buttons are kept apart from the keys, in MouseButton's numbering: 0 left, 1 right, 2 middle.
    case VK_LBUTTON: return buttons[0];
    case VK_RBUTTON: return buttons[1];
    case VK_MBUTTON: return buttons[2];
    default: return keysDown.count(virtualKey) != 0;
    }
}

void HeadlessSystem::TrackMouseLeave(Handle window)
{
    if (OnUIThread() && Find(window) != nullptr)
        tracked = window;
}

CursorHandle HeadlessSystem::CreateCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                                          int32_t hotY, uint8_t alphaThreshold)
{
    if (!OnUIThread() || pixels == nullptr || width <= 0 || height <= 0 || width > 256 || height > 256)
        return 0;
    Cursor c;
    c.width = width;
    c.height = height;
    // The hot spot is forced inside the image: 40 in a cursor 32 wide becomes 31.
    c.hotX = std::clamp(hotX, 0, width - 1);
    c.hotY = std::clamp(hotY, 0, height - 1);
    c.pixels.assign(pixels, pixels + size_t(width) * size_t(height));
    // With threshold 128 a pixel 0x7FFFFFFF becomes 0 and 0x80FFFFFF stays; threshold 0 keeps
    // every pixel.
    for (uint32_t& p : c.pixels)
        if ((p >> 24) < alphaThreshold)
            p = 0;
    const CursorHandle handle = nextCursor++;
    cursors[handle] = std::move(c);
    return handle;
}

void HeadlessSystem::DestroyCursor(CursorHandle cursor)
{
    if (!OnUIThread())
        return;
    cursors.erase(cursor);
    // The shown cursor falls back to the default arrow rather than naming a deleted one.
    if (currentCursor == cursor)
        currentCursor = 0;
}

void HeadlessSystem::SetCursor(CursorHandle cursor)
{
    if (OnUIThread())
        currentCursor = cursors.count(cursor) != 0 ? cursor : 0;
}

// ---------------------------------------------------------------- dropped files

void HeadlessSystem::DragAcceptFiles(Handle window, bool accept)
{
    if (!OnUIThread())
        return;
    if (Window* w = Find(window))
        w->acceptsFiles = accept;
}

std::vector<std::string> HeadlessSystem::DragQueryFiles(uintptr_t drop) const
{
    auto it = drops.find(drop);
    return it != drops.end() ? it->second : std::vector<std::string>();
}

void HeadlessSystem::DragFinish(uintptr_t drop)
{
    if (OnUIThread())
        drops.erase(drop);
}

bool HeadlessSystem::DropFiles(Point screen, const std::vector<std::string>& paths)
{
    pointer = screen;
    // Climbs from the innermost window under the point to the first that accepts files; false when
    // none does.
    for (Handle h = WindowAt(screen); h != 0;)
    {
        const Window* w = Find(h);
        if (w == nullptr)
            return false;
        if (w->acceptsFiles && !w->foreign)
        {
            const uintptr_t drop = nextDrop++;
            // The paths stay under this number until DragFinish, since the message carries only
            // the number.
            drops[drop] = paths;
            Queue(h, WM_DROPFILES, drop, 0);
            return true;
        }
        h = w->parent;
    }
    return false;
}

// ---------------------------------------------------------------- scripted input

Handle HeadlessSystem::WindowAt(Point screen) const
{
    // From the top-level windows down through their children, the one stacked highest first.
    Handle found = 0;
    // Level 0 stands for the screen, so the first pass looks at top-level windows. Each pass takes
    // the highest window holding the point and searches its children next, so a child is hit only
    // where its ancestors are hit too.
    Handle level = 0;
    for (;;)
    {
        Handle best = 0;
        uint64_t orderBest = 0;
        for (const auto& [h, w] : windows)
        {
            if (w->parent != level || !w->visible || w->iconic)
                continue;
            const Point o = ScreenOrigin(*w);
            const int32_t x = screen.x - o.x, y = screen.y - o.y;
            if (x < 0 || y < 0 || x >= w->width || y >= w->height)
                continue;
            // Where the shape has no span the point falls through to the windows stacked below.
            // Spans are in the window's own coordinates, with both ends included.
            if (!w->region.empty() && std::none_of(w->region.begin(), w->region.end(), [&](const Span& s) {
                    return s.y == y && x >= s.first && x <= s.last;
                }))
                continue;
            // The test for 0 lets a first candidate win whatever its order, even 0.
            if (best == 0 || w->order > orderBest)
            {
                best = h;
                orderBest = w->order;
            }
        }
        if (best == 0)
            return found;
        found = level = best;
    }
}

uintptr_t HeadlessSystem::MouseKeys() const
{
    uintptr_t keys = 0;
    if (buttons[0])
        keys |= MK_LBUTTON;
    if (buttons[1])
        keys |= MK_RBUTTON;
    if (buttons[2])
        keys |= MK_MBUTTON;
    if (keysDown.count(VK_SHIFT) != 0)
        keys |= MK_SHIFT;
    if (keysDown.count(VK_CONTROL) != 0)
        keys |= MK_CONTROL;
    return keys;
}

void HeadlessSystem::QueueMouse(uint32_t message, uintptr_t extra)
{
    // The capture holder gets the message wherever the pointer is; otherwise the innermost window
    // under it does.
    const Handle target = capture != 0 ? capture : WindowAt(pointer);
    const Window* w = Find(target);
    if (w == nullptr || w->foreign)
        return;
    // The wheel carries screen coordinates. The others carry client ones: pointer (110, 205) over
    // a window at (100, 200) gives (10, 5).
    if (message == WM_MOUSEWHEEL)
    {
        Queue(target, message, MouseKeys() | extra, PackPoint(pointer.x, pointer.y));
        return;
    }
    const Point o = ScreenOrigin(*w);
    Queue(target, message, MouseKeys() | extra, PackPoint(pointer.x - o.x, pointer.y - o.y));
}

void HeadlessSystem::MouseMove(Point screen)
{
    pointer = screen;
    // Done before the move is queued, so the old window's WM_MOUSELEAVE precedes the new window's
    // WM_MOUSEMOVE.
    LeaveAfterCapture();
    QueueMouse(WM_MOUSEMOVE, 0);
}

void HeadlessSystem::MouseButton(int button, bool down)
{
    if (button < 0 || button > 2)
        return;
    static const uint32_t downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const uint32_t ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const uint32_t doubles[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    // Set before queuing, because MouseKeys reads it: a left press carries MK_LBUTTON and its
    // release does not.
    buttons[button] = down;
    if (!down)
    {
        QueueMouse(ups[button], 0);
        // The release is queued first, then the leave that a held button was holding back.
        LeaveAfterCapture();
        return;
    }
    const Handle target = capture != 0 ? capture : WindowAt(pointer);
    const uint32_t now = GetTickCount();
    // The unsigned difference holds across the clock's wrap: a press at 5 after one at 0xFFFFFFFB
    // is 10 ms later.
    const bool isDouble = target != 0 && target == lastClickWindow && button == lastClickButton &&
                          now - lastClickTime <= DoubleClickTime &&
                          std::abs(pointer.x - lastClickPoint.x) <= DoubleClickDistance &&
                          std::abs(pointer.y - lastClickPoint.y) <= DoubleClickDistance;
    // The double-click message replaces the second press; it is not sent in addition to it.
    QueueMouse(isDouble ? doubles[button] : downs[button], 0);
    // A third press starts over.
    lastClickWindow = isDouble ? 0 : target;
    lastClickButton = button;
    lastClickTime = now;
    lastClickPoint = pointer;
}

void HeadlessSystem::MouseWheel(int32_t delta)
{
    // The turn goes in the high word: -120 is 0xFF88 and gives 0xFF880000. Without the 16-bit cast
    // its sign would spill into the bits above.
    QueueMouse(WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16);
}

void HeadlessSystem::Key(uint32_t virtualKey, bool down, const std::u16string& text)
{
    // Key state is kept even when no window has the focus, so IsKeyDown and MouseKeys stay right.
    if (down)
        keysDown.insert(virtualKey);
    else
        keysDown.erase(virtualKey);
    const Window* w = Find(focus);
    if (w == nullptr || w->foreign)
        return;
    // On its own release VK_MENU has already left the set, so the second test keeps that a
    // WM_SYSKEYUP.
    const bool alt = keysDown.count(VK_MENU) != 0 || virtualKey == VK_MENU;
    // A repeat count of 1; a release also sets the two top bits, for a key that was down and is
    // going up.
    const intptr_t flags = down ? 1 : intptr_t(0xC0000001);
    if (down)
    {
        Queue(focus, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, flags);
        // One message per UTF-16 unit, so a character outside the basic plane arrives as two.
        for (char16_t unit : text)
            Queue(focus, alt ? WM_SYSCHAR : WM_CHAR, unit, 1);
    }
    else
        Queue(focus, alt ? WM_SYSKEYUP : WM_KEYUP, virtualKey, flags);
}

}  // namespace KWin
