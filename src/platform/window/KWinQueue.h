#pragma once
// What every back end of the window layer keeps alike: the posted-message queue that any thread
// may post to, the timer table, and the packing and rectangle arithmetic of the messages.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/window/KWinSystem.h"

namespace KWin
{

// lParam of a point or a size: x (width) in the low word, y (height) in the high word.
inline intptr_t PackPoint(int32_t x, int32_t y)
{
    return static_cast<intptr_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                                 (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

inline intptr_t PackSize(int32_t width, int32_t height) { return PackPoint(std::max(width, 0), std::max(height, 0)); }

inline Rect Union(const Rect& a, const Rect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

inline Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? Rect{} : r;
}

// The area nearest the point (the first for none); areas must not be empty.
Rect NearestArea(const std::vector<Rect>& areas, const Point* nearest);

// Posted messages and the quit request, for the user-interface thread to take.
class MessageQueue
{
public:
    // [any thread] Queues the message; with liveOnly, only for a window marked alive.
    bool Post(const Message& message, bool liveOnly);
    // [any thread]
    void PostQuit();
    // [any thread] Wakes a Wait without a message.
    void Notify();
    void SetAlive(Handle window, bool alive);
    // The first posted message, else WM_QUIT when asked for; false when neither.
    bool Take(Message& message, bool remove);
    bool HasWork() const;
    // Until something is posted, Notify, or the time-out (negative: none).
    void Wait(int32_t milliseconds);

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Message> posted;
    std::set<Handle> alive;
    bool quit = false;
};

// [user-interface] Timers by window and id on a millisecond clock that wraps.
class TimerTable
{
public:
    void Set(Handle window, uintptr_t id, uint32_t period, uint32_t now);
    void Kill(Handle window, uintptr_t id);
    void KillWindow(Handle window);
    // A WM_TIMER for a timer that is due (the next period starts now: missed ones are not made up).
    bool Due(uint32_t now, Message& message, bool remove);
    // Until the nearest timer is due (0 when one is); -1 when there are none.
    int32_t UntilNext(uint32_t now) const;
    bool Empty() const { return timers.empty(); }

private:
    struct Timer
    {
        uint32_t period = 1;
        uint32_t due = 0;
    };
    std::map<std::pair<Handle, uintptr_t>, Timer> timers;
};

}  // namespace KWin
