/*
 * Keeps both ends of a binding consistent when targets, events or handler lists die, even during a
 * delivery. Targets record the events bound to them, and handler lists record running deliveries
 * as linked frames. The global lock guards both, and WaitForOtherThreads gives it back between
 * checks.
 */
#include "core/KEvent.h"

#include <algorithm>
#include <chrono>

#include "core/KException.h"

// ---------------------------------------------------------------- KEventTarget

KEventTarget::~KEventTarget()
{
    KGlobalLockGuard guard;
    while (!connections_.empty())
    {
        // Taken afresh from the front each round, because DetachTarget shrinks connections_
        // through RemoveEvent and would invalidate an iterator.
        KEventBase* event = connections_.front();
        event->DetachTarget(this);
        // DetachTarget forgets the event through RemoveEvent; make sure the loop ends anyway.
        if (!connections_.empty() && connections_.front() == event)
            connections_.erase(connections_.begin());
    }
}

void KEventTarget::AddEvent(KEventBase* event)
{
    KGlobalLockGuard guard;
    if (std::find(connections_.begin(), connections_.end(), event) == connections_.end())
        connections_.push_back(event);
}

void KEventTarget::RemoveEvent(KEventBase* event)
{
    KGlobalLockGuard guard;
    auto it = std::find(connections_.begin(), connections_.end(), event);
    if (it != connections_.end())
        connections_.erase(it);
}

int32_t KEventTarget::GetConnectionCount() const
{
    KGlobalLockGuard guard;
    return static_cast<int32_t>(connections_.size());
}

// ---------------------------------------------------------------- KEventBase

KEventBase::~KEventBase() = default;

void KEventBase::RaiseQueueEmpty() { KRaise("Index out of range."); }

// ---------------------------------------------------------------- KHandlerListCore

KHandlerListCore::~KHandlerListCore()
{
    KGlobalLockGuard guard;
    MarkGone();
}

void KHandlerListCore::PushFrame(Frame& frame)
{
    frame.next = frames_;
    frames_ = &frame;
}

void KHandlerListCore::PopFrame(Frame& frame)
{
    // The frame need not be at the head: another thread may have started a delivery on this list
    // since it was pushed.
    for (Frame** link = &frames_; *link; link = &(*link)->next)
    {
        if (*link == &frame)
        {
            *link = frame.next;
            return;
        }
    }
}

void KHandlerListCore::WaitForOtherThreads(KGlobalLockHold& hold)
{
    const std::thread::id self = std::this_thread::get_id();
    for (int round = 0;; ++round)
    {
        bool running = false;
        // The scan restarts from frames_ each round, since the list can change while the lock is
        // released. The acquire pairs with the release store in Call, so a finished handler's
        // writes are visible here.
        for (Frame* frame = frames_; frame && !running; frame = frame->next)
            running = frame->thread != self && frame->inHandler.load(std::memory_order_acquire);
        if (!running)
            return;
        hold.Unlock();
        if (round < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hold.Lock();
    }
}

void KHandlerListCore::MarkGone()
{
    for (Frame* frame = frames_; frame; frame = frame->next)
        frame->gone = true;
    // The frames live on the stacks of running Call invocations. Seeing gone set, those skip
    // PopFrame and so never touch the dead list.
    frames_ = nullptr;
}

// ---------------------------------------------------------------- KNotifyEventHolder

KNotifyEventHolder::~KNotifyEventHolder() = default;
