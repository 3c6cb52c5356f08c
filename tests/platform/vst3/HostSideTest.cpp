// The host-side block objects our test host hands to process.
#include <gtest/gtest.h>

#include "platform/vst3/EventList.h"
#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/ParameterChanges.h"

using namespace KVst3;

// The queue sorts by sample offset, not by order of arrival, and addPoint reports where the point
// landed. After 100 and then 10, the later point sits at index 0 and the first has moved to 1,
// which is the index the replacement at 100 reports.
TEST(KVst3ParameterChanges, QueuesKeepPointsInOrder)
{
    ParamValueQueue queue(3);
    queue.setParameterId(7);
    int32 index = -1;
    EXPECT_EQ(queue.addPoint(100, 0.5, index), kResultOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(queue.addPoint(10, 0.1, index), kResultOk);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(queue.addPoint(100, 0.9, index), kResultOk);  // same offset replaces
    EXPECT_EQ(index, 1);
    // This still fits in a queue of three because the replacement above used no extra room; only
    // the next new offset is refused.
    EXPECT_EQ(queue.addPoint(50, 0.3, index), kResultOk);
    EXPECT_EQ(queue.addPoint(60, 0.4, index), kResultFalse);  // full
    ASSERT_EQ(queue.getPointCount(), 3);
    const int32 offsets[3] = {10, 50, 100};
    const double values[3] = {0.1, 0.3, 0.9};
    for (int32 i = 0; i < 3; ++i)
    {
        int32 offset = -1;
        ParamValue value = -1;
        ASSERT_EQ(queue.getPoint(i, offset, value), kResultOk);
        EXPECT_EQ(offset, offsets[i]);
        EXPECT_DOUBLE_EQ(value, values[i]);
    }
    int32 offset;
    ParamValue value;
    EXPECT_EQ(queue.getPoint(3, offset, value), kInvalidArgument);
    EXPECT_EQ(queue.getPoint(-1, offset, value), kInvalidArgument);
    EXPECT_EQ(queue.getParameterId(), 7u);
}

// Asking for the same parameter again returns the existing queue and its index instead of using up
// a second one.
TEST(KVst3ParameterChanges, OneQueuePerParameterWithinCapacity)
{
    ParameterChanges changes(2, 4);
    int32 index = -1;
    IParamValueQueue* a = changes.addParameterData(32767, index);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(changes.addParameterData(32767, index), a);
    IParamValueQueue* b = changes.addParameterData(10007, index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(changes.addParameterData(5, index), nullptr);
    EXPECT_EQ(changes.getParameterCount(), 2);
    EXPECT_EQ(changes.getParameterData(1)->getParameterId(), 10007u);
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    EXPECT_EQ(changes.getParameterData(-1), nullptr);

    int32 point;
    // Puts a point into the queue before the clear, so that the emptiness check on the reused
    // queue below has something to catch.
    a->addPoint(0, 1.0, point);
    changes.clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
    IParamValueQueue* again = changes.addParameterData(1, index);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getPointCount(), 0) << "a reused queue kept the old block's points";

    auto asked = QueryInterface<IParameterChanges>(&changes);
    EXPECT_EQ(asked.get(), &changes);
}

// The list keeps its own copy: e is changed to a note-off after the first add, yet event 0 still
// reads back as a note-on.
TEST(KVst3EventList, AddAndReadWithinCapacity)
{
    EventList list(2);
    Event e{};
    e.type = kNoteOnEvent;
    e.sampleOffset = 12;
    e.noteOn.pitch = 60;
    e.noteOn.velocity = 0.5f;
    EXPECT_EQ(list.addEvent(e), kResultOk);
    e.type = kNoteOffEvent;
    EXPECT_EQ(list.addEvent(e), kResultOk);
    EXPECT_EQ(list.addEvent(e), kResultFalse);
    ASSERT_EQ(list.getEventCount(), 2);
    Event got{};
    ASSERT_EQ(list.getEvent(0, got), kResultOk);
    EXPECT_EQ(got.type, kNoteOnEvent);
    EXPECT_EQ(got.sampleOffset, 12);
    EXPECT_EQ(got.noteOn.pitch, 60);
    // The index equal to the count is already out of range.
    EXPECT_EQ(list.getEvent(2, got), kInvalidArgument);
    list.clear();
    EXPECT_EQ(list.getEventCount(), 0);
}
