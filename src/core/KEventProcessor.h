// The event processor: the queue of posted events that the user-interface thread runs.
#pragma once

#include <cstdint>
#include <deque>

#include "core/KObject.h"

class KEventBase;

// A queue of events, oldest first; an event stands in it once for every record it has queued.
// Every change happens under the global lock; handlers run without it.
class KEventProcessor : public KObject
{
public:
    KEventProcessor();
    // Events still queued drop the records posted through this processor and forget it.
    ~KEventProcessor() override;
    KEventProcessor(const KEventProcessor&) = delete;
    KEventProcessor& operator=(const KEventProcessor&) = delete;

    // [worker] Hook called after a thread that finished posted its completion; does nothing here.
    virtual void OnEventsPosted();

    // [any thread] Queues the event once more, for one record it queued.
    void PostEvent(KEventBase* event);
    // [any thread] Removes every occurrence of the event.
    void RemoveEvent(KEventBase* event);
    // [user-interface] Delivers one record per queue entry until the queue is empty, events posted
    // meanwhile included. An exception from a handler passes out; the rest of the queue stays.
    void ProcessEvents();

    int32_t GetQueueLength() const;                  // [any thread]
    int32_t CountOf(const KEventBase* event) const;  // [any thread]

private:
    friend class KEventBase;
    std::deque<KEventBase*> queue_;
};

// [any thread] The processor of the library, built on first use and released at unload.
KEventProcessor* KGetEventProcessor();
