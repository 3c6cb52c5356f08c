#include "core/KEventProcessor.h"

#include <algorithm>
#include <vector>

#include "core/KEvent.h"

KEventProcessor::KEventProcessor()
{
    // The global lock must outlive every processor.
    KGetGlobalLock();
}

KEventProcessor::~KEventProcessor()
{
    KGlobalLockGuard guard;
    std::vector<KEventBase*> events;
    for (KEventBase* event : queue_)
        if (std::find(events.begin(), events.end(), event) == events.end())
            events.push_back(event);
    queue_.clear();
    for (KEventBase* event : events)
        event->ForgetProcessor(this);
}

void KEventProcessor::OnEventsPosted() {}

void KEventProcessor::PostEvent(KEventBase* event)
{
    KGlobalLockGuard guard;
    queue_.push_back(event);
}

void KEventProcessor::RemoveEvent(KEventBase* event)
{
    KGlobalLockGuard guard;
    std::erase(queue_, event);
}

void KEventBase::RemoveOneOccurrence(KEventProcessor* processor, KEventBase* event)
{
    if (!processor)
        return;
    KGlobalLockGuard guard;
    auto it = std::find(processor->queue_.begin(), processor->queue_.end(), event);
    if (it != processor->queue_.end())
        processor->queue_.erase(it);
}

void KEventProcessor::ProcessEvents()
{
    KGlobalLockHold hold;
    while (!queue_.empty())
    {
        KEventBase* event = queue_.front();
        queue_.pop_front();
        event->DeliverOneHeld(hold);
        hold.Lock();
    }
}

int32_t KEventProcessor::GetQueueLength() const
{
    KGlobalLockGuard guard;
    return static_cast<int32_t>(queue_.size());
}

int32_t KEventProcessor::CountOf(const KEventBase* event) const
{
    KGlobalLockGuard guard;
    return static_cast<int32_t>(std::count(queue_.begin(), queue_.end(), event));
}

KEventProcessor* KGetEventProcessor()
{
    static KEventProcessor processor;
    return &processor;
}
