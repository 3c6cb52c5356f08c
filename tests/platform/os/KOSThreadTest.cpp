/*
 * Checks threads, priorities and thread-local slots by running real threads and reading back what
 * their bodies recorded. A body is a plain function taking a void pointer, through which a test
 * hands it a counter, a gate or a probe struct that has to outlive the body. The plain fields of a
 * probe are read after Join returns, because the join orders the body's writes before those reads.
 * Where a test needs a body that is surely running, it spins until the gate counts an arrival and
 * opens the gate later.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/KTestGate.h"
#include "platform/os/KOSThread.h"
#include "platform/os/KOSTime.h"

namespace
{

void CountBody(void* arg) { static_cast<std::atomic<int>*>(arg)->fetch_add(1); }

// Held at the gate until the test opens it.
void BlockingBody(void* arg) { static_cast<KTestGate*>(arg)->Wait(); }

}  // namespace

TEST(KOSThread, BodyRunsOnlyAfterStart)
{
    std::atomic<int> runs{0};
    KOS::Thread thread(&CountBody, &runs);
    EXPECT_FALSE(thread.HasStarted());
    EXPECT_EQ(thread.Id(), 0u);
    // The system thread exists already; give it every chance to run the body too early.
    for (int i = 0; i < 20; ++i)
        KOS::YieldThread();
    KOS::SleepMilliseconds(20);
    EXPECT_EQ(runs.load(), 0);
    EXPECT_FALSE(thread.HasEnded());

    thread.Start();
    thread.Start();  // a second start changes nothing
    EXPECT_TRUE(thread.HasStarted());
    EXPECT_TRUE(thread.Join(KOS::Thread::kWaitForever));
    EXPECT_TRUE(thread.HasEnded());
    // A count of exactly 1 shows both that the second Start was ignored and that Join waited for
    // the body's increment.
    EXPECT_EQ(runs.load(), 1);
}

TEST(KOSThread, ThreadNeverStartedNeverRunsItsBody)
{
    std::atomic<int> runs{0};
    {
        KOS::Thread thread(&CountBody, &runs);
        // A thread that was never started counts as joined at once, even for kWaitForever, while
        // HasEnded stays false because no body has run.
        EXPECT_TRUE(thread.Join(0));  // nothing to wait for before Start
        EXPECT_TRUE(thread.Join(KOS::Thread::kWaitForever));
        EXPECT_FALSE(thread.HasEnded());
    }  // the destructor ends the waiting system thread without running the body
    EXPECT_EQ(runs.load(), 0);
}

TEST(KOSThread, JoinTimesOutOnBlockedBodyThenSucceeds)
{
    KTestGate latch;
    KOS::Thread thread(&BlockingBody, &latch);
    thread.Start();
    // Without this wait the joins below could time out merely because the body had not been
    // scheduled yet.
    while (latch.Arrived() == 0)
        KOS::YieldThread();
    EXPECT_FALSE(thread.Join(0));
    EXPECT_FALSE(thread.Join(30));
    EXPECT_FALSE(thread.HasEnded());
    latch.Open();
    EXPECT_TRUE(thread.Join(KOS::Thread::kWaitForever));
    EXPECT_TRUE(thread.HasEnded());
    EXPECT_TRUE(thread.Join(0));  // joined already
}

TEST(KOSThread, FiniteJoinSucceedsOnceBodyEnds)
{
    KTestGate latch;
    KOS::Thread thread(&BlockingBody, &latch);
    thread.Start();
    // Opened without waiting for an arrival, so the body may reach the gate before or after this
    // call; the test has to pass either way.
    latch.Open();
    bool joined = false;
    // One finite Join may time out on a busy machine, so it is repeated; the limit turns a lost
    // wakeup into a failure instead of a hang.
    for (int i = 0; i < 10000 && !joined; ++i)
        joined = thread.Join(10);
    EXPECT_TRUE(joined);
}

TEST(KOSThread, DestructorJoinsRunningBody)
{
    KTestGate latch;
    std::atomic<bool> destroyed{false};
    auto* thread = new KOS::Thread(&BlockingBody, &latch);
    thread->Start();
    while (latch.Arrived() == 0)
        KOS::YieldThread();
    // The destructor blocks until the body ends, so it runs on a helper thread; on this thread the
    // gate would never get opened.
    std::thread deleter([&] {
        delete thread;
        destroyed = true;
    });
    KOS::SleepMilliseconds(20);
    EXPECT_FALSE(destroyed.load());  // still waiting for the blocked body
    latch.Open();
    deleter.join();
    EXPECT_TRUE(destroyed.load());
}

TEST(KOSThread, TwoJoinersBothSeeTheEnd)
{
    KTestGate latch;
    KOS::Thread thread(&BlockingBody, &latch);
    thread.Start();
    // std::launch::async forces real threads, so both callers can wait in Join on the same object
    // instead of running one after the other inside get().
    auto a = std::async(std::launch::async, [&] { return thread.Join(KOS::Thread::kWaitForever); });
    auto b = std::async(std::launch::async, [&] { return thread.Join(KOS::Thread::kWaitForever); });
    latch.Open();
    EXPECT_TRUE(a.get());
    EXPECT_TRUE(b.get());
}

namespace
{
struct IdProbe
{
    uint64_t inside = 0;
    uint64_t inside2 = 0;
    // Starts as true, so the false expected by the test must have been written by the body.
    bool selfJoin = true;
    KOS::Thread* self = nullptr;
};

void IdBody(void* arg)
{
    auto* probe = static_cast<IdProbe*>(arg);
    probe->inside = KOS::CurrentThreadId();
    probe->inside2 = KOS::CurrentThreadId();
    probe->selfJoin = probe->self->Join(KOS::Thread::kWaitForever);  // must not hang
}
}  // namespace

TEST(KOSThread, IdsAreStableDistinctAndMatchTheBody)
{
    IdProbe probe;
    KOS::Thread thread(&IdBody, &probe);
    // The body dereferences self, so it has to be set before Start.
    probe.self = &thread;
    thread.Start();
    // Taken without waiting for the body, so the id must be known by the time Start returns.
    uint64_t id = thread.Id();
    ASSERT_TRUE(thread.Join(KOS::Thread::kWaitForever));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(id, probe.inside);
    EXPECT_EQ(probe.inside, probe.inside2);
    EXPECT_NE(id, KOS::CurrentThreadId());
    EXPECT_NE(KOS::CurrentThreadId(), 0u);
    EXPECT_EQ(KOS::CurrentThreadId(), KOS::CurrentThreadId());
    EXPECT_FALSE(probe.selfJoin);
}

namespace
{
// If the exception were not caught around the body, std::terminate would end the whole test
// process.
void ThrowingBody(void*) { throw std::runtime_error("escapes the body"); }
}  // namespace

TEST(KOSThread, ExceptionLeavingABodyEndsOnlyThatBody)
{
    KOS::Thread thread(&ThrowingBody, nullptr);
    thread.Start();
    EXPECT_TRUE(thread.Join(KOS::Thread::kWaitForever));
    EXPECT_TRUE(thread.HasEnded());
}

namespace
{
struct SelfDeleting
{
    KOS::Thread* thread = nullptr;
    // Signals the end of the deletion; Join cannot serve here, since the thread object is gone by
    // then.
    std::promise<void> done;
};

void SelfDeletingBody(void* arg)
{
    auto* owner = static_cast<SelfDeleting*>(arg);
    delete owner->thread;  // an owner that deletes itself at the end of its body
    owner->thread = nullptr;
    owner->done.set_value();
}
}  // namespace

TEST(KOSThread, ObjectDestroyedFromItsOwnBodyDoesNotHang)
{
    SelfDeleting owner;
    std::future<void> done = owner.done.get_future();
    owner.thread = new KOS::Thread(&SelfDeletingBody, &owner);
    owner.thread->Start();
    done.wait();
    EXPECT_EQ(owner.thread, nullptr);
}

namespace
{
struct PriorityProbe
{
    // -100 lies outside the nice range of -20 to 19, so a value the body never wrote cannot pass
    // for a real one.
    int niceAtStart = -100;
    bool raised = false;
    int niceAfterRaise = -100;
};

void PriorityBody(void* arg)
{
    auto* probe = static_cast<PriorityProbe*>(arg);
    probe->niceAtStart = KOS::CurrentThreadNiceValue();
    probe->raised = KOS::SetCurrentThreadPriority(KOS::kPriorityTimeCritical);  // may well be refused
    probe->niceAfterRaise = KOS::CurrentThreadNiceValue();
}
}  // namespace

TEST(KOSThread, PriorityBeforeStartHoldsAndRefusalIsNoError)
{
    int mainNice = KOS::CurrentThreadNiceValue();
    PriorityProbe probe;
    KOS::Thread thread(&PriorityBody, &probe);
    // Lowering a priority is always allowed.
    EXPECT_TRUE(thread.SetPriority(KOS::kPriorityIdle));
    thread.Start();
    ASSERT_TRUE(thread.Join(KOS::Thread::kWaitForever));
    EXPECT_EQ(probe.niceAtStart, 19);
    // Raising a priority needs privileges the test run may lack, so both outcomes are accepted,
    // provided the nice value agrees with the returned result.
    if (probe.raised)
    {
        EXPECT_EQ(probe.niceAfterRaise, -20);
    }
    else
    {
        EXPECT_EQ(probe.niceAfterRaise, 19);  // a refused raise leaves the thread as it was
    }
    EXPECT_EQ(KOS::CurrentThreadNiceValue(), mainNice);      // only that thread changed
    EXPECT_FALSE(thread.SetPriority(KOS::kPriorityNormal));  // the thread is gone
}

TEST(KOSThread, PriorityTable)
{
    struct Case
    {
        int priority;
        int nice;
    };
    // The pairs sit on the edges of the bands: -15 still gives 19 but -14 gives 10, and 14 gives
    // -10 but 15 gives -20. The value 99 falls into the same band as 15.
    const Case cases[] = {{-20, 19}, {-15, 19}, {-14, 10}, {-2, 10},  {-1, 5},  {0, 0},
                          {1, -5},   {2, -10},  {14, -10}, {15, -20}, {99, -20}};
    for (const Case& c : cases)
        EXPECT_EQ(KOS::NiceValueOfPriority(c.priority), c.nice) << c.priority;
}

namespace
{
struct TlsProbe
{
    KOS::ThreadLocalSlot* slot = nullptr;
    // A non-null dummy, so a null found here later really came from Get.
    void* seenAtStart = reinterpret_cast<void*>(1);
    void* seenAfterSet = nullptr;
    int own = 0;
};

void TlsBody(void* arg)
{
    auto* probe = static_cast<TlsProbe*>(arg);
    probe->seenAtStart = probe->slot->Get();
    probe->slot->Set(&probe->own);
    // Gives the other thread a chance to store its own value in the same slot before this one
    // reads back.
    KOS::YieldThread();
    probe->seenAfterSet = probe->slot->Get();
}
}  // namespace

TEST(KOSThreadLocalSlot, EachThreadSeesOnlyItsOwnValue)
{
    KOS::ThreadLocalSlot slot;
    KOS::ThreadLocalSlot other;
    EXPECT_EQ(slot.Get(), nullptr);
    int mine = 0;
    slot.Set(&mine);
    EXPECT_EQ(other.Get(), nullptr);  // slots are independent

    TlsProbe a, b;
    a.slot = b.slot = &slot;
    KOS::Thread ta(&TlsBody, &a);
    KOS::Thread tb(&TlsBody, &b);
    ta.Start();
    tb.Start();
    ASSERT_TRUE(ta.Join(KOS::Thread::kWaitForever));
    ASSERT_TRUE(tb.Join(KOS::Thread::kWaitForever));
    EXPECT_EQ(a.seenAtStart, nullptr);
    EXPECT_EQ(b.seenAtStart, nullptr);
    EXPECT_EQ(a.seenAfterSet, &a.own);
    EXPECT_EQ(b.seenAfterSet, &b.own);
    EXPECT_EQ(slot.Get(), &mine);
}
