/*
 * Fills a fixed array of events from the front and hands out copies by index; nothing allocates
 * after construction.
 */
#include "platform/vst3/EventList.h"

#include "platform/vst3/KVST3Ref.h"

namespace KVst3
{

// A negative count cast to size_t would be huge, so anything below 1 becomes 1.
EventList::EventList(int32 maxEvents) : events(static_cast<size_t>(maxEvents > 0 ? maxEvents : 1)) {}

tresult EventList::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IEventList>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    // The copy is shallow: data and text pointers still refer to the sender's memory.
    e = events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult EventList::addEvent(Event& e)
{
    if (static_cast<size_t>(count) == events.size())
        return kResultFalse;
    events[static_cast<size_t>(count++)] = e;
    return kResultOk;
}

}  // namespace KVst3
