/*
 * Keeps a block's parameter changes in storage sized by the constructors and reused afterwards. A
 * writer calls addParameterData to find or claim the queue of a parameter, then addPoint on that
 * queue; a reader walks both levels by index through getParameterData and getPoint. The counters
 * `used` and `count` mark how much of the storage is live, so clearing resets a counter and leaves
 * old entries to be overwritten.
 */
#include "platform/vst3/ParameterChanges.h"

#include "platform/vst3/KVST3Ref.h"

namespace KVst3
{

// A capacity of zero or less becomes 1, so the queue has room for at least one point.
ParamValueQueue::ParamValueQueue(int32 maxPoints) : points(static_cast<size_t>(maxPoints > 0 ? maxPoints : 1)) {}

tresult ParamValueQueue::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IParamValueQueue>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    sampleOffset = points[static_cast<size_t>(index)].offset;
    value = points[static_cast<size_t>(index)].value;
    return kResultOk;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Finds the first live point at or after sampleOffset. With offsets 0, 32, 64 and a new 40,
    // `at` stops at 2: 64 moves to slot 3 and 40 takes slot 2.
    int32 at = 0;
    while (at < count && points[static_cast<size_t>(at)].offset < sampleOffset)
        ++at;
    if (at < count && points[static_cast<size_t>(at)].offset == sampleOffset)
    {
        points[static_cast<size_t>(at)].value = value;
        index = at;
        return kResultOk;
    }
    // A full queue still takes a new value for an offset it holds, as that case has returned
    // above. `index` is not written here.
    if (static_cast<size_t>(count) == points.size())
        return kResultFalse;
    // Runs from the back so that each point is copied before its slot is overwritten.
    for (int32 i = count; i > at; --i)
        points[static_cast<size_t>(i)] = points[static_cast<size_t>(i - 1)];
    points[static_cast<size_t>(at)] = {sampleOffset, value};
    ++count;
    index = at;
    return kResultOk;
}

ParameterChanges::ParameterChanges(int32 maxParameters, int32 maxPointsPerParameter)
{
    queues.reserve(static_cast<size_t>(maxParameters > 0 ? maxParameters : 1));
    for (int32 i = 0; i < (maxParameters > 0 ? maxParameters : 1); ++i)
        queues.emplace_back(maxPointsPerParameter);
}

tresult ParameterChanges::queryInterface(const TUID _iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (OfferInterface<IParameterChanges>(_iid, this, obj) || OfferInterface<FUnknown>(_iid, this, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= used)
        return nullptr;
    return &queues[static_cast<size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < used; ++i)
    {
        if (queues[static_cast<size_t>(i)].getParameterId() == id)
        {
            index = i;
            return &queues[static_cast<size_t>(i)];
        }
    }
    // The vector does not grow after construction, so queue pointers handed out earlier stay
    // valid.
    if (static_cast<size_t>(used) == queues.size())
        return nullptr;
    ParamValueQueue& queue = queues[static_cast<size_t>(used)];
    // The slot may still hold points from before the last ParameterChanges::clear, which resets
    // only `used`.
    queue.clear();
    queue.setParameterId(id);
    index = used++;
    return &queue;
}

}  // namespace KVst3
