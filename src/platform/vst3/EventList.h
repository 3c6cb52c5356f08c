#pragma once
// The host side of a block's events (IEventList), for our own test host and for tests of the adapter.
// Capacity is fixed at construction; the list belongs to its creator, and addRef and release only
// count (without atomics: the list serves one block on one thread), they never delete.
#include <vector>

#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

class EventList : public IEventList
{
public:
    explicit EventList(int32 maxEvents = 128);

    void clear() { count = 0; }

    // [audio] During process; the counts are plain, as the object serves one thread.
    tresult queryInterface(const TUID _iid, void** obj) override;
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }

    // ---- IEventList
    // [audio] All of them, during process.
    int32 getEventCount() override { return count; }
    tresult getEvent(int32 index, Event& e) override;  // kInvalidArgument outside 0..count-1
    tresult addEvent(Event& e) override;               // kResultFalse when full

private:
    std::vector<Event> events;  // capacity slots, `count` in use
    int32 count = 0;
    uint32 references = 1;
};

}  // namespace KVst3
