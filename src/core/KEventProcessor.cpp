#include "core/KEventProcessor.h"

#include <algorithm>
#include <vector>

#include "core/KEvent.h"
#include "platform/os/KOSThread.h"

namespace
{

// A system key rather than a C++ thread_local: in a library the host loads at run time, the first
// touch of a thread_local on a new thread makes the C library allocate that thread's block of
// them, which the first block on a new audio thread must not do. Null when the system has no key
// left: then no thread counts as real-time.
KOS::ThreadLocalSlot* RealtimeThreads()
{
    static KOS::ThreadLocalSlot* const slot = []() -> KOS::ThreadLocalSlot* {
        try
        {
            static KOS::ThreadLocalSlot made;
            return &made;
        }
        catch (...)
        {
            return nullptr;
        }
    }();
    return slot;
}

}  // namespace

void KEventProcessor::MarkRealtimeThread()
{
    KOS::ThreadLocalSlot* slot = RealtimeThreads();
    if (slot != nullptr && slot->Get() == nullptr)
        slot->Set(slot);  // any non-null value; nothing to free when the thread ends
}

bool KEventProcessor::IsRealtimeThread()
{
    KOS::ThreadLocalSlot* slot = RealtimeThreads();
    return slot != nullptr && slot->Get() != nullptr;
}

KEventProcessor::KEventProcessor()
{
    // The global lock must outlive every processor; the key is made before any audio thread asks.
    KGetGlobalLock();
    RealtimeThreads();
    queue_.Reserve(InitialCapacity);
}

KEventProcessor::~KEventProcessor()
{
    KGlobalLockGuard guard;
    std::vector<KEventBase*> events;
    for (size_t i = 0; i < queue_.Size(); ++i)
        if (std::find(events.begin(), events.end(), queue_.At(i)) == events.end())
            events.push_back(queue_.At(i));
    queue_.Clear();
    for (KEventBase* event : events)
        event->ForgetProcessor(this);
}

void KEventProcessor::OnEventsPosted() {}

bool KEventProcessor::PostEvent(KEventBase* event)
{
    KGlobalLockGuard guard;
    if (!MakeRoom(queue_, InitialCapacity, growWanted_) || !queue_.TryPush(event))
    {
        ++dropped_;
        return false;
    }
    ++posts_;
    if (processingThread_ == std::this_thread::get_id())
        ++ownPosts_;
    return true;
}

void KEventProcessor::RemoveEvent(KEventBase* event)
{
    KGlobalLockGuard guard;
    queue_.EraseIf([&](const KEventBase* e) { return e == event; });
}

void KEventBase::RemoveOneOccurrence(KEventProcessor* processor, KEventBase* event)
{
    if (!processor)
        return;
    KGlobalLockGuard guard;
    processor->queue_.EraseFirst([&](const KEventBase* e) { return e == event; });
}

void KEventProcessor::ProcessEvents()
{
    KGlobalLockHold hold;
    GrowIfWanted(queue_, RealtimeGrowthLimit, growWanted_);
    // Under the global lock whenever it is read or changed; a nested call (a modal loop inside a
    // handler) gives the outer one its thread back.
    struct ProcessingMark
    {
        KEventProcessor& processor;
        std::thread::id previous;
        ~ProcessingMark() { processor.processingThread_ = previous; }
    } mark{*this, processingThread_};
    processingThread_ = std::this_thread::get_id();
    const int64_t found = static_cast<int64_t>(queue_.Size());
    const int64_t postsBefore = posts_;
    const int64_t ownBefore = ownPosts_;
    for (int64_t delivered = 0; !queue_.Empty(); ++delivered)
    {
        const int64_t own = ownPosts_ - ownBefore;
        const int64_t others = posts_ - postsBefore - own;
        if (delivered >= found + own + std::min(others, OtherThreadsLimit))
            break;
        KEventBase* event = queue_.Front();
        queue_.PopFront();
        event->DeliverOneHeld(hold);
        hold.Lock();
    }
}

int32_t KEventProcessor::GetQueueLength() const
{
    KGlobalLockGuard guard;
    return static_cast<int32_t>(queue_.Size());
}

int32_t KEventProcessor::CountOf(const KEventBase* event) const
{
    KGlobalLockGuard guard;
    int32_t count = 0;
    for (size_t i = 0; i < queue_.Size(); ++i)
        count += queue_.At(i) == event ? 1 : 0;
    return count;
}

int32_t KEventProcessor::GetCapacity() const
{
    KGlobalLockGuard guard;
    return static_cast<int32_t>(queue_.Capacity());
}

int64_t KEventProcessor::GetDroppedCount() const
{
    KGlobalLockGuard guard;
    return dropped_;
}

KEventProcessor* KGetEventProcessor()
{
    static KEventProcessor processor;
    return &processor;
}
