// The event processor: the queue of posted events that the user-interface thread runs.
#pragma once

#include <cstdint>
#include <thread>

#include "core/KEventRing.h"
#include "core/KObject.h"

class KEventBase;

// A queue of events, oldest first; an event stands in it once for every record it has queued.
// Every change happens under the global lock; handlers run without it. The queue is reserved up
// front: a thread marked as real-time never makes it grow (a post that finds it full is dropped),
// every other thread lets it grow as it needs.
class KEventProcessor : public KObject
{
public:
    static constexpr int32_t InitialCapacity = 1024;
    // The most that the drops of real-time posts make the queue grow to, at the next ProcessEvents.
    static constexpr int32_t RealtimeGrowthLimit = 16384;

    KEventProcessor();
    // Events still queued drop the records posted through this processor and forget it.
    ~KEventProcessor() override;
    KEventProcessor(const KEventProcessor&) = delete;
    KEventProcessor& operator=(const KEventProcessor&) = delete;

    // [worker] Hook called after a thread that finished posted its completion; does nothing here.
    virtual void OnEventsPosted();

    // [any thread] Queues the event once more, for one record it queued. False when the queue is
    // full and the calling thread is real-time (nothing is queued then, and the drop is counted).
    bool PostEvent(KEventBase* event);
    // [any thread] Removes every occurrence of the event.
    void RemoveEvent(KEventBase* event);
    // [user-interface] Delivers one record per queue entry until the queue is empty, events posted
    // meanwhile included. Of the entries other threads post meanwhile, at most OtherThreadsLimit
    // count for the call (the rest wait for the next one): an audio thread posting without pause
    // never keeps the user-interface thread in here. An exception from a handler passes out; the
    // rest of the queue stays.
    void ProcessEvents();
    static constexpr int64_t OtherThreadsLimit = 1024;

    int32_t GetQueueLength() const;                  // [any thread]
    int32_t CountOf(const KEventBase* event) const;  // [any thread]
    int32_t GetCapacity() const;                     // [any thread]
    int64_t GetDroppedCount() const;                 // [any thread] posts refused for lack of room

    // [audio] Marks the calling thread as one that must never allocate or wait longer than the
    // global lock: the host's audio threads. It stays marked until it ends.
    static void MarkRealtimeThread();
    // [any thread] Whether the calling thread was marked.
    static bool IsRealtimeThread();

    // Global lock held. Room for one more entry: grows the queue unless the calling thread is
    // real-time; false when there is no room.
    template <class Ring>
    static bool MakeRoom(Ring& ring, size_t initialCapacity, bool& growWanted);
    // Global lock held, user-interface thread: the growth the refused real-time posts asked for.
    template <class Ring>
    static void GrowIfWanted(Ring& ring, size_t limit, bool& growWanted);

private:
    friend class KEventBase;
    KEventRing<KEventBase*> queue_;
    int64_t dropped_ = 0;
    bool growWanted_ = false;
    // The thread inside ProcessEvents, the entries it queued itself and all entries queued: what a
    // call delivers beyond the entries it found.
    std::thread::id processingThread_;
    int64_t ownPosts_ = 0;
    int64_t posts_ = 0;
};

template <class Ring>
bool KEventProcessor::MakeRoom(Ring& ring, size_t initialCapacity, bool& growWanted)
{
    const bool realtime = IsRealtimeThread();
    if (realtime)
    {
        // Past half full: the next delivery makes room before a burst fills it.
        if (ring.Size() * 2 >= ring.Capacity())
            growWanted = true;
        return !ring.Full();
    }
    if (ring.Full())
        ring.Reserve(ring.Capacity() < initialCapacity ? initialCapacity : ring.Capacity() * 2);
    return true;
}

template <class Ring>
void KEventProcessor::GrowIfWanted(Ring& ring, size_t limit, bool& growWanted)
{
    if (!growWanted)
        return;
    growWanted = false;
    const size_t doubled = ring.Capacity() < 8 ? 16 : ring.Capacity() * 2;
    if (ring.Capacity() < limit)
        ring.Reserve(doubled < limit ? doubled : limit);
}

// [any thread] The processor of the library, built on first use and released at unload.
KEventProcessor* KGetEventProcessor();
