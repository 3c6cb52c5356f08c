/*
 * Keeps the posted messages, the quit request and the timers that a back end draws its next
 * message from, and picks the area nearest a point. One mutex guards the queue's list, live-window
 * set and quit flag, so posting threads and the taking thread meet only there. The timer table has
 * no lock and has to stay with one thread.
 */
#include "platform/window/KWinQueue.h"

#include <chrono>
#include <climits>

namespace KWin
{

Rect NearestArea(const std::vector<Rect>& areas, const Point* nearest)
{
    if (nearest == nullptr)
        return areas.front();
    int64_t best = INT64_MAX;
    Rect found = areas.front();
    for (const Rect& r : areas)
    {
        // Right is exclusive: for an area from 0 to 100, x = 99 is 0 away and x = 100 is 1 away.
        const int64_t dx = nearest->x < r.left     ? r.left - nearest->x
                           : nearest->x >= r.right ? nearest->x - r.right + 1
                                                   : 0;
        const int64_t dy = nearest->y < r.top       ? r.top - nearest->y
                           : nearest->y >= r.bottom ? nearest->y - r.bottom + 1
                                                    : 0;
        // Strictly less, so the earlier area wins a tie.
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            found = r;
        }
    }
    return found;
}

// ---------------------------------------------------------------- the posted queue

bool MessageQueue::Post(const Message& message, bool liveOnly)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Checked under the same lock as the push, so a window cannot be marked dead between the
        // two.
        if (liveOnly && alive.count(message.window) == 0)
            return false;
        posted.push_back(message);
    }
    changed.notify_all();
    return true;
}

void MessageQueue::PostQuit()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        quit = true;
    }
    changed.notify_all();
}

void MessageQueue::Notify() { changed.notify_all(); }

void MessageQueue::SetAlive(Handle window, bool on)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (on)
        alive.insert(window);
    else
        alive.erase(window);
}

bool MessageQueue::Take(Message& message, bool remove)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!posted.empty())
    {
        message = posted.front();
        if (remove)
            posted.pop_front();
        return true;
    }
    // Quit is a flag, not an entry, so it waits until the posted messages are drained.
    if (quit)
    {
        message = Message{};
        message.message = WM_QUIT;
        if (remove)
            quit = false;
        return true;
    }
    return false;
}

bool MessageQueue::HasWork() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !posted.empty() || quit;
}

void MessageQueue::Wait(int32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Checked under the lock, so a message posted just before is not slept through. A wake-up may
    // still bring nothing, so callers look again.
    if (!posted.empty() || quit)
        return;
    if (milliseconds < 0)
        changed.wait(lock);
    else
        changed.wait_for(lock, std::chrono::milliseconds(milliseconds));
}

// ---------------------------------------------------------------- timers

void TimerTable::Set(Handle window, uintptr_t id, uint32_t period, uint32_t now)
{
    Timer& t = timers[{window, id}];
    // A period of 0 would be due again at once.
    t.period = std::max<uint32_t>(period, 1);
    t.due = now + t.period;
}

void TimerTable::Kill(Handle window, uintptr_t id) { timers.erase({window, id}); }

void TimerTable::KillWindow(Handle window)
{
    for (auto it = timers.begin(); it != timers.end();)
        it = it->first.first == window ? timers.erase(it) : std::next(it);
}

bool TimerTable::Due(uint32_t now, Message& message, bool remove)
{
    // The signed difference survives the clock's wrap: due 0x10 seen from now 0xFFFFFFF8 gives
    // -24, not yet due.
    for (auto& [key, timer] : timers)
        if (static_cast<int32_t>(now - timer.due) >= 0)
        {
            message = Message{};
            message.window = key.first;
            message.message = WM_TIMER;
            message.wParam = key.second;
            message.time = now;
            if (remove)
                timer.due = now + timer.period;
            return true;
        }
    return false;
}

int32_t TimerTable::UntilNext(uint32_t now) const
{
    if (timers.empty())
        return -1;
    int32_t nearest = INT32_MAX;
    for (const auto& [key, timer] : timers)
        nearest = std::min(nearest, static_cast<int32_t>(timer.due - now));
    // Overdue timers give a negative difference; 0 keeps them apart from the -1 for no timers.
    return std::max(nearest, 0);
}

}  // namespace KWin
