// The queues behind posting: the ring against a plain deque under random operations, and posts from
// a real-time thread that never allocate, drop what finds no room (counted, answered false, nothing
// half queued) and let the next delivery make room; other threads' posts are never dropped, and
// never keep the user-interface thread delivering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "core/KEvent.h"
#include "core/KEventProcessor.h"
#include "core/KEventRing.h"

namespace
{

struct NumberParams : KEventParams
{
    int number = 0;
};

NumberParams Number(int n)
{
    NumberParams p;
    p.number = n;
    return p;
}

class Collector : public KEventTarget
{
public:
    void OnNumber(NumberParams* p) { numbers.push_back(p->number); }
    std::vector<int> numbers;
};

// Runs `work` on a new thread marked as real-time, as the adapters mark the host's audio threads.
template <class Work>
void OnRealtimeThread(Work work)
{
    std::thread thread([&] {
        KEventProcessor::MarkRealtimeThread();
        work();
    });
    thread.join();
}

std::vector<int> Range(int from, int to)
{
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

// ---------------------------------------------------------------- the ring

std::vector<int> Contents(const KEventRing<int>& ring)
{
    std::vector<int> out;
    for (size_t i = 0; i < ring.Size(); ++i)
        out.push_back(ring.At(i));
    return out;
}

// Pushes, pops at both ends, removals from the middle and growth, with the head anywhere in the
// ring: the order always matches a deque's.
TEST(KEventRingTest, MatchesADequeUnderRandomOperations)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        KEventRing<int> ring;
        ring.Reserve(1 + random() % 7);
        std::deque<int> model;
        for (int step = 0; step < 3000; ++step)
        {
            const int value = static_cast<int>(random() % 10);
            switch (random() % 8)
            {
            case 0:
            case 1:
            case 2:
                if (ring.TryPush(value))
                    model.push_back(value);
                else
                    ASSERT_EQ(model.size(), ring.Capacity()) << "refused only when full";
                break;
            case 3:
                if (!model.empty())
                {
                    ASSERT_EQ(ring.Front(), model.front());
                    ring.PopFront();
                    model.pop_front();
                }
                break;
            case 4:
                if (!model.empty())
                {
                    ASSERT_EQ(ring.Back(), model.back());
                    ring.PopBack();
                    model.pop_back();
                }
                break;
            case 5:
            {
                const size_t removed = ring.EraseIf([&](int v) { return v == value; });
                ASSERT_EQ(removed, static_cast<size_t>(std::erase(model, value)));
                break;
            }
            case 6:
            {
                const auto it = std::find(model.begin(), model.end(), value);
                ASSERT_EQ(ring.EraseFirst([&](int v) { return v == value; }), it != model.end());
                if (it != model.end())
                    model.erase(it);
                break;
            }
            default:
                if (random() % 16 == 0)
                    ring.Reserve(ring.Capacity() + 1 + random() % 5);
                break;
            }
            ASSERT_EQ(Contents(ring), std::vector<int>(model.begin(), model.end())) << "step " << step;
        }
        ring.Clear();
        EXPECT_TRUE(ring.Empty());
        EXPECT_GT(ring.Capacity(), 0u) << "clearing keeps the room";
    }
}

// ---------------------------------------------------------------- posting from a real-time thread

TEST(KEventQueueTest, TheFirstBindingReservesTheQueue)
{
    KEvent<NumberParams> event;
    EXPECT_EQ(event.GetQueueCapacity(), 0) << "an event nobody listens to holds nothing";
    Collector target;
    event.AddHandler(&target, &Collector::OnNumber);
    EXPECT_EQ(event.GetQueueCapacity(), static_cast<int32_t>(KEvent<NumberParams>::InitialCapacity));
    KEventProcessor processor;
    EXPECT_GE(processor.GetCapacity(), KEventProcessor::InitialCapacity);
}

TEST(KEventQueueTest, RealtimePostsAllocateNothingAndDropWhatFindsNoRoom)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    KEventProcessor processor;
    KEvent<NumberParams> event;
    Collector target;
    event.AddHandler(&target, &Collector::OnNumber);
    const int capacity = event.GetQueueCapacity();
    const int posts = capacity + 10;
    int64_t allocations = -1;
    std::vector<bool> answers;
    answers.reserve(size_t(posts));
    OnRealtimeThread([&] {
        const int64_t before = KTestAllocations::ThreadCount();
        for (int i = 0; i < posts; ++i)
            answers.push_back(event.Post(&processor, Number(i)));
        allocations = KTestAllocations::ThreadCount() - before;
    });
    EXPECT_EQ(allocations, 0);
    for (int i = 0; i < posts; ++i)
        EXPECT_EQ(answers[size_t(i)], i < capacity) << i;
    EXPECT_EQ(event.GetDroppedCount(), 10);
    EXPECT_EQ(event.GetQueuedCount(), capacity);
    EXPECT_EQ(processor.CountOf(&event), capacity) << "a dropped record leaves no entry behind";
    EXPECT_EQ(processor.GetDroppedCount(), 0) << "the processor had room";

    processor.ProcessEvents();
    EXPECT_EQ(target.numbers, Range(0, capacity)) << "what was queued arrives whole, in order";
    EXPECT_GT(event.GetQueueCapacity(), capacity) << "the delivery made room for the next burst";

    // The burst that was too large now fits, again without allocating.
    target.numbers.clear();
    OnRealtimeThread([&] {
        const int64_t before = KTestAllocations::ThreadCount();
        for (int i = 0; i < posts; ++i)
            event.Post(&processor, Number(i));
        allocations = KTestAllocations::ThreadCount() - before;
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(event.GetDroppedCount(), 10) << "nothing more dropped";
    processor.ProcessEvents();
    EXPECT_EQ(target.numbers, Range(0, posts));
}

// Growth for real-time posts stops at a limit: a flood is dropped, never kept in ever more memory.
TEST(KEventQueueTest, ARealtimeFloodGrowsTheQueueOnlyToItsLimit)
{
    KEventProcessor processor;
    KEvent<NumberParams> event;
    Collector target;
    event.AddHandler(&target, &Collector::OnNumber);
    for (int round = 0; round < 12; ++round)
    {
        OnRealtimeThread([&] {
            for (int i = 0; i < 5000; ++i)
                event.Post(&processor, Number(i));
        });
        processor.ProcessEvents();
    }
    EXPECT_EQ(event.GetQueueCapacity(), static_cast<int32_t>(KEvent<NumberParams>::RealtimeGrowthLimit));
    EXPECT_EQ(event.GetQueuedCount(), 0);
    EXPECT_EQ(processor.GetQueueLength(), 0);
}

// Many events, each with room, fill the processor's queue: the post that finds it full is dropped
// whole, its record taken back from the event.
TEST(KEventQueueTest, AFullProcessorQueueDropsTheRealtimePostWhole)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    KEventProcessor processor;
    const int perEvent = static_cast<int>(KEvent<NumberParams>::InitialCapacity) - 1;
    const int eventCount = processor.GetCapacity() / perEvent + 2;
    std::vector<std::unique_ptr<KEvent<NumberParams>>> events;
    Collector target;
    for (int e = 0; e < eventCount; ++e)
    {
        events.push_back(std::make_unique<KEvent<NumberParams>>());
        events.back()->AddHandler(&target, &Collector::OnNumber);
    }
    const int room = processor.GetCapacity();
    int queued = 0;
    int64_t allocations = -1;
    OnRealtimeThread([&] {
        const int64_t before = KTestAllocations::ThreadCount();
        for (int e = 0; e < eventCount; ++e)
            for (int i = 0; i < perEvent; ++i)
                queued += events[size_t(e)]->Post(&processor, Number(e * 1000 + i)) ? 1 : 0;
        allocations = KTestAllocations::ThreadCount() - before;
    });
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(queued, room);
    EXPECT_EQ(processor.GetQueueLength(), room);
    EXPECT_EQ(processor.GetDroppedCount(), int64_t(eventCount) * perEvent - room);
    for (const auto& event : events)
        EXPECT_EQ(event->GetQueuedCount(), processor.CountOf(event.get()));
    processor.ProcessEvents();
    EXPECT_EQ(target.numbers.size(), size_t(room));
    EXPECT_GT(processor.GetCapacity(), room) << "the delivery made room";
}

// The user-interface thread and other host threads are not real-time: their posts grow the queues
// and are never dropped.
TEST(KEventQueueTest, OtherThreadsPostsGrowTheQueueAndAreNeverDropped)
{
    KEventProcessor processor;
    KEvent<NumberParams> event;
    Collector target;
    event.AddHandler(&target, &Collector::OnNumber);
    const int posts = processor.GetCapacity() + 500;
    std::thread host([&] {
        for (int i = 0; i < posts; ++i)
            ASSERT_TRUE(event.Post(&processor, Number(i)));
    });
    host.join();
    EXPECT_FALSE(KEventProcessor::IsRealtimeThread());
    EXPECT_EQ(event.GetDroppedCount(), 0);
    EXPECT_EQ(processor.GetDroppedCount(), 0);
    processor.ProcessEvents();
    EXPECT_EQ(target.numbers, Range(0, posts));
}

// Each delivery makes another thread post once more, as an audio thread posting without pause
// does: one call delivers the entries it found, its own handlers' and a bounded number of the
// other thread's, oldest first, and leaves the rest for the next call instead of never returning.
TEST(KEventQueueTest, PostsOfOtherThreadsDuringACallWaitForTheNextCall)
{
    KEventProcessor processor;
    KEvent<NumberParams> event;
    KEvent<NumberParams> own;
    struct Poster : KEventTarget
    {
        void OnNumber(NumberParams* p)
        {
            numbers.push_back(p->number);
            if (numbers.size() < 3 * KEventProcessor::OtherThreadsLimit)
                std::thread([&] { event->Post(processor, Number(p->number + 1)); }).join();
            if (p->number == 0)
                own->Post(processor, Number(-1));  // counts for one more delivery of this call
        }
        void OnOwn(NumberParams* p) { numbers.push_back(p->number); }
        KEvent<NumberParams>* event = nullptr;
        KEvent<NumberParams>* own = nullptr;
        KEventProcessor* processor = nullptr;
        std::vector<int> numbers;
    } poster;
    poster.event = &event;
    poster.own = &own;
    poster.processor = &processor;
    event.AddHandler(&poster, &Poster::OnNumber);
    own.AddHandler(&poster, &Poster::OnOwn);
    ASSERT_TRUE(event.Post(&processor, Number(0)));
    const auto limit = static_cast<size_t>(KEventProcessor::OtherThreadsLimit);
    processor.ProcessEvents();
    ASSERT_EQ(poster.numbers.size(), 2 + limit) << "the one found, the own post and the limit";
    EXPECT_EQ(poster.numbers[1], 1);
    EXPECT_EQ(poster.numbers[2], -1) << "in posting order";
    EXPECT_EQ(processor.GetQueueLength(), 1) << "the other thread's newest post waits";
    processor.ProcessEvents();
    EXPECT_EQ(poster.numbers.size(), 3 + 2 * limit);
    EXPECT_EQ(poster.numbers.back(), static_cast<int>(2 * limit + 1));
}

// Cancelling and removing work on a queue whose head has wrapped around.
TEST(KEventQueueTest, CancellingAWrappedQueueLeavesTheOtherEventsInOrder)
{
    KEventProcessor processor;
    KEvent<NumberParams> kept;
    KEvent<NumberParams> cancelled;
    Collector target;
    kept.AddHandler(&target, &Collector::OnNumber);
    cancelled.AddHandler(&target, &Collector::OnNumber);
    const int capacity = kept.GetQueueCapacity();
    for (int i = 0; i < capacity - 2; ++i)
        kept.Post(&processor, Number(-1));
    processor.ProcessEvents();  // the head now stands near the end of the ring
    target.numbers.clear();
    for (int i = 0; i < capacity; ++i)
    {
        kept.Post(&processor, Number(i));
        cancelled.Post(&processor, Number(1000 + i));
    }
    EXPECT_EQ(kept.GetQueueCapacity(), capacity) << "the ring did not grow: its head wrapped";
    cancelled.CancelPending();
    EXPECT_EQ(processor.CountOf(&cancelled), 0);
    EXPECT_EQ(processor.GetQueueLength(), capacity);
    processor.ProcessEvents();
    EXPECT_EQ(target.numbers, Range(0, capacity));
}

}  // namespace
