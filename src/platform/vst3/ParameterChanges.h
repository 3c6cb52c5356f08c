#pragma once
// The host side of a block's parameter changes (IParameterChanges with its IParamValueQueue list),
// for our own test host and for tests of the adapter. Capacity is fixed at construction, so filling
// and reading a block allocates nothing. The objects belong to their creator (members or locals):
// addRef and release only count (without atomics: the lists serve one block on one thread), they
// never delete.
#include <vector>

#include "platform/vst3/KVST3Abi.h"

namespace KVst3
{

class ParamValueQueue : public IParamValueQueue
{
public:
    explicit ParamValueQueue(int32 maxPoints = 16);

    void setParameterId(ParamID newId) { id = newId; }
    void clear() { count = 0; }

    // [audio] During process; the counts are plain, as the object serves one thread.
    tresult queryInterface(const TUID _iid, void** obj) override;
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }

    // ---- IParamValueQueue
    // [audio] All of them, during process.
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return count; }
    tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) override;
    // Keeps the points ordered by offset; a point at an offset already present replaces it.
    // kResultFalse when the queue is full.
    tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) override;

private:
    struct Point
    {
        int32 offset;
        ParamValue value;
    };
    std::vector<Point> points;  // capacity slots, `count` in use
    int32 count = 0;
    ParamID id = kNoParamId;
    uint32 references = 1;
};

class ParameterChanges : public IParameterChanges
{
public:
    explicit ParameterChanges(int32 maxParameters = 64, int32 maxPointsPerParameter = 16);

    void clear() { used = 0; }

    // [audio] During process; the counts are plain, as the object serves one thread.
    tresult queryInterface(const TUID _iid, void** obj) override;
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }

    // ---- IParameterChanges
    // [audio] All of them, during process.
    int32 getParameterCount() override { return used; }
    IParamValueQueue* getParameterData(int32 index) override;  // null outside 0..count-1
    // The queue of `id`, made when it is new; null when every queue is in use.
    IParamValueQueue* addParameterData(const ParamID& id, int32& index) override;

private:
    std::vector<ParamValueQueue> queues;
    int32 used = 0;
    uint32 references = 1;
};

}  // namespace KVst3
