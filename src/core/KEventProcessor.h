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

    // Hook called after work was posted from a thread that finished; does nothing here.
    virtual void OnEventsPosted();

    void PostEvent(KEventBase* event);
    // Removes every occurrence of the event.
    void RemoveEvent(KEventBase* event);
    // Delivers one record per queue entry until the queue is empty, events posted meanwhile
    // included. An exception from a handler passes out; the rest of the queue stays. [UI thread]
    void ProcessEvents();

    int32_t GetQueueLength() const;
    int32_t CountOf(const KEventBase* event) const;

private:
    friend class KEventBase;
    std::deque<KEventBase*> queue_;
};

// The processor of the library, built on first use and released at unload.
KEventProcessor* KGetEventProcessor();
