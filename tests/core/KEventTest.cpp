/*
 * Checks events that bind handlers to targets and reach them in two ways: Fire calls them at once
 * with the caller's record, while Post queues a copy that a processor delivers later. A post
 * leaves a record in the event and an entry in the processor, so many tests compare both counts
 * after a cancel, an exception or a destruction. The usual path is bind, post, ProcessEvents, then
 * compare what the targets noted. Other tests end the life of a target, event or processor at
 * awkward moments, also from inside a handler or from another thread. The last ones cover
 * callbacks and the matching of keyboard shortcuts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/KEvent.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KLock.h"

namespace
{

using namespace std::chrono_literals;

// The base brings the processor field that the handlers below read; Value() leaves it alone, so
// what a handler finds there comes from the delivery.
struct ValueParams : KEventParams
{
    int value = 0;
};

ValueParams Value(int v)
{
    ValueParams p;
    p.value = v;
    return p;
}

// A target that records what it receives.
class Recorder : public KEventTarget
{
public:
    explicit Recorder(std::string name = "") : name(std::move(name)) {}

    // With a log set, the entry is the name followed by the value: recorder "a" given 1 writes
    // "a1". Recorders sharing one log thus show the order of calls between them.
    void OnValue(ValueParams* p)
    {
        values.push_back(p->value);
        processors.push_back(p->processor);
        if (log)
            log->push_back(name + std::to_string(p->value));
    }
    // The added 1000 tells this method's calls from OnValue's: a record of 1 is kept as 1001.
    void OnValueAgain(ValueParams* p) { values.push_back(1000 + p->value); }

    std::string name;
    std::vector<int> values;
    std::vector<KEventProcessor*> processors;
    // Not owned. Null turns logging off; otherwise the vector must outlive the deliveries.
    std::vector<std::string>* log = nullptr;
};

std::string MessageOf(const KException& e) { return e.GetMessage().ToUTF8(); }

// ---------------------------------------------------------------- posting and processing

TEST(KEventTest, PostWithoutHandlersQueuesNothing)
{
    KEventProcessor processor;
    KEvent<ValueParams> bound;
    KEvent<ValueParams> unbound;
    Recorder target;
    bound.AddHandler(&target, &Recorder::OnValue);
    ASSERT_TRUE(bound.Post(&processor, Value(1)));

    // A refused post must leave no trace on either side: the processor's length stays at the one
    // bound record, and the event gets no processor.
    EXPECT_FALSE(unbound.Post(&processor, Value(2)));
    EXPECT_EQ(processor.GetQueueLength(), 1);
    EXPECT_EQ(unbound.GetQueuedCount(), 0);
    EXPECT_EQ(unbound.GetProcessor(), nullptr);
    // This event has a handler, so the refusal comes from the null processor alone.
    EXPECT_FALSE(bound.Post(nullptr, Value(3)));
    EXPECT_EQ(processor.GetQueueLength(), 1);
}

TEST(KEventTest, RecordsAreDeliveredOncePerPostOldestFirst)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Recorder target;
    event.AddHandler(&target, &Recorder::OnValue);
    ValueParams p = Value(1);
    ASSERT_TRUE(event.Post(&processor, p));
    p.value = 2;  // the queue holds a copy
    ASSERT_TRUE(event.Post(&processor, p));
    ASSERT_TRUE(event.Post(&processor, Value(3)));
    // There is one entry per post, not one per event.
    EXPECT_EQ(processor.CountOf(&event), 3);
    EXPECT_EQ(event.GetProcessor(), &processor);
    EXPECT_TRUE(target.values.empty());

    processor.ProcessEvents();
    EXPECT_EQ(target.values, (std::vector<int>{1, 2, 3}));
    // Three equal pointers: each record reaches the handler with the processor that delivered it,
    // although the poster never set the field.
    EXPECT_EQ(target.processors, (std::vector<KEventProcessor*>(3, &processor)));
    EXPECT_EQ(processor.GetQueueLength(), 0);
    EXPECT_EQ(event.GetQueuedCount(), 0);
}

TEST(KEventTest, EventsRunInPostingOrderAcrossEvents)
{
    KEventProcessor processor;
    KEvent<ValueParams> first;
    KEvent<ValueParams> second;
    std::vector<std::string> log;
    Recorder a("a");
    Recorder b("b");
    a.log = &log;
    b.log = &log;
    first.AddHandler(&a, &Recorder::OnValue);
    second.AddHandler(&b, &Recorder::OnValue);
    first.Post(&processor, Value(1));
    second.Post(&processor, Value(2));
    // The third post goes back to the first event. Emptying one event before moving to the next
    // would log a1, a3, b2 instead.
    first.Post(&processor, Value(3));
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b2", "a3"}));
}

TEST(KEventTest, HandlersRunInBindingOrderAndTwiceWhenBoundTwice)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    std::vector<std::string> log;
    Recorder a("a");
    Recorder b("b");
    a.log = &log;
    b.log = &log;
    // b is bound on both sides of a, so the log shows binding order and also that a repeated
    // binding is kept as a second call, not merged.
    event.AddHandler(&b, &Recorder::OnValue);
    event.AddHandler(&a, &Recorder::OnValue);
    event.AddHandler(&b, &Recorder::OnValue);
    EXPECT_EQ(b.GetConnectionCount(), 1);  // each event once per target
    event.Post(&processor, Value(5));
    processor.ProcessEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"b5", "a5", "b5"}));
}

TEST(KEventTest, DestroyedTargetIsNeverCalledForQueuedRecords)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Recorder survivor;
    auto doomed = std::make_unique<Recorder>();
    event.AddHandler(doomed.get(), &Recorder::OnValue);
    event.AddHandler(&survivor, &Recorder::OnValue);
    ASSERT_TRUE(event.Post(&processor, Value(7)));
    // Destroying the target removes its binding but not the queued record, which still belongs to
    // the surviving handler.
    doomed.reset();

    EXPECT_EQ(event.GetQueuedCount(), 1);
    EXPECT_EQ(processor.GetQueueLength(), 1);
    EXPECT_EQ(event.GetHandlerCount(), 1);
    processor.ProcessEvents();
    EXPECT_EQ(survivor.values, (std::vector<int>{7}));
}

TEST(KEventTest, RecordOfAnEventWhoseOnlyTargetDiedIsDroppedSilently)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    {
        Recorder target;
        event.AddHandler(&target, &Recorder::OnValue);
        event.Post(&processor, Value(1));
    }
    // The entry outlives the last handler; processing then takes it out without calling anything.
    EXPECT_EQ(processor.GetQueueLength(), 1);
    EXPECT_NO_THROW(processor.ProcessEvents());
    EXPECT_EQ(processor.GetQueueLength(), 0);
    // With its only target gone, the event refuses posts just as one that was never bound.
    EXPECT_FALSE(event.Post(&processor, Value(2)));
}

TEST(KEventTest, DestroyedEventLeavesTheProcessorsQueue)
{
    KEventProcessor processor;
    Recorder target;
    KEvent<ValueParams> kept;
    kept.AddHandler(&target, &Recorder::OnValue);
    {
        KEvent<ValueParams> doomed;
        doomed.AddHandler(&target, &Recorder::OnValue);
        // The posts alternate, so the entries to remove lie at positions 2 and 4, among those to
        // keep. Values 1 and 3 must remain, in that order.
        kept.Post(&processor, Value(1));
        doomed.Post(&processor, Value(2));
        kept.Post(&processor, Value(3));
        doomed.Post(&processor, Value(4));
        EXPECT_EQ(target.GetConnectionCount(), 2);
    }
    // The event's destructor also cleared its side of the target's connections; otherwise the
    // target would keep a link to an event that is gone.
    EXPECT_EQ(target.GetConnectionCount(), 1);
    EXPECT_EQ(processor.GetQueueLength(), 2);
    processor.ProcessEvents();
    EXPECT_EQ(target.values, (std::vector<int>{1, 3}));
}

TEST(KEventTest, CancelPendingDropsRecordsAndQueueEntries)
{
    KEventProcessor processor;
    Recorder target;
    KEvent<ValueParams> event;
    KEvent<ValueParams> other;
    event.AddHandler(&target, &Recorder::OnValue);
    other.AddHandler(&target, &Recorder::OnValue);
    event.Post(&processor, Value(1));
    other.Post(&processor, Value(2));
    event.Post(&processor, Value(3));
    // Record and entry have to go together: an entry left behind would send the processor to an
    // event with nothing to deliver.
    event.CancelPending();
    EXPECT_EQ(event.GetQueuedCount(), 0);
    EXPECT_EQ(processor.CountOf(&event), 0);
    EXPECT_EQ(processor.GetQueueLength(), 1);
    processor.ProcessEvents();
    EXPECT_EQ(target.values, (std::vector<int>{2}));
}

TEST(KEventTest, DetachTargetUnbindsEveryHandlerOfIt)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Recorder a;
    Recorder b;
    event.AddHandler(&a, &Recorder::OnValue);
    event.AddHandler(&b, &Recorder::OnValue);
    // The second binding of a uses another method and comes after b, so detaching has to go by
    // target, through the whole list.
    event.AddHandler(&a, &Recorder::OnValueAgain);
    event.DetachTarget(&a);
    EXPECT_EQ(event.GetHandlerCount(), 1);
    // Both bindings of a shared one connection, which goes when the last of them does.
    EXPECT_EQ(a.GetConnectionCount(), 0);
    EXPECT_EQ(b.GetConnectionCount(), 1);
    event.Post(&processor, Value(1));
    processor.ProcessEvents();
    EXPECT_TRUE(a.values.empty());
    EXPECT_EQ(b.values, (std::vector<int>{1}));
}

// Posts the same event again from its handler, a bounded number of times.
class Reposter : public KEventTarget
{
public:
    // Starting from 1 this posts 2 and then 3, where the chain ends. It posts through the record's
    // own processor, so it works only for posted records, not fired ones.
    void OnValue(ValueParams* p)
    {
        seen.push_back(p->value);
        if (p->value < 3)
            event->Post(p->processor, Value(p->value + 1));
    }
    // Not owned; the test sets it before the first post.
    KEvent<ValueParams>* event = nullptr;
    std::vector<int> seen;
};

TEST(KEventTest, EventPostedByAHandlerRunsInTheSameCall)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Reposter target;
    target.event = &event;
    event.AddHandler(&target, &Reposter::OnValue);
    event.Post(&processor, Value(1));
    // A single call is enough: what a handler posts on the delivering thread joins the queue that
    // is still being run.
    processor.ProcessEvents();
    EXPECT_EQ(target.seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(processor.GetQueueLength(), 0);
}

class Thrower : public KEventTarget
{
public:
    // The value is noted before the throw, so seen also lists the record whose handler failed.
    void OnValue(ValueParams* p)
    {
        seen.push_back(p->value);
        if (p->value == 1)
            KRaise("Handler failed.");
    }
    std::vector<int> seen;
};

TEST(KEventTest, HandlerExceptionPassesOutAndTheRestStaysQueued)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Thrower target;
    event.AddHandler(&target, &Thrower::OnValue);
    event.Post(&processor, Value(1));
    event.Post(&processor, Value(2));
    EXPECT_THROW(processor.ProcessEvents(), KException);
    // The failing record has already left the queue, so the next call goes on with 2 and does not
    // repeat 1.
    EXPECT_EQ(processor.GetQueueLength(), 1);
    // The global lock was given back on the way out.
    EXPECT_EQ(std::async(std::launch::async,
                         [] {
                             // The attempt is made on another thread, because the question is
                             // whether others can get the lock. A result of 0 means it was taken,
                             // and only then is an Unlock owed.
                             int32_t r = KGetGlobalLock()->Lock(0);
                             if (r == 0)
                                 KGetGlobalLock()->Unlock();
                             return r;
                         })
                  .get(),
              0);
    processor.ProcessEvents();
    EXPECT_EQ(target.seen, (std::vector<int>{1, 2}));
}

TEST(KEventTest, DeliverOneOnAnEmptyQueueRaises)
{
    KEvent<ValueParams> event;
    try
    {
        event.DeliverOne();
        FAIL() << "delivered from an empty queue";
    }
    catch (const KException& e)
    {
        // Text and code are both compared, so some other KException does not pass for the range
        // error.
        EXPECT_EQ(MessageOf(e), "Index out of range.");
        EXPECT_EQ(e.GetCode(), 0);
    }
}

TEST(KEventTest, DeliverOneCalledDirectlyKeepsTheProcessorConsistent)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Recorder target;
    event.AddHandler(&target, &Recorder::OnValue);
    event.Post(&processor, Value(1));
    event.Post(&processor, Value(2));
    // This goes round the processor, which holds two entries. Delivering one record must also
    // remove one entry, or the later ProcessEvents would find more entries than records.
    event.DeliverOne();
    EXPECT_EQ(target.values, (std::vector<int>{1}));
    EXPECT_EQ(processor.CountOf(&event), 1);
    EXPECT_NO_THROW(processor.ProcessEvents());
    EXPECT_EQ(target.values, (std::vector<int>{1, 2}));
}

// A handler that needs the global lock from another thread: it would never get it if the
// handler ran while the lock is held.
class LockProbe : public KEventTarget
{
public:
    // The flag turns true only if another thread could take the global lock and give it back
    // within ten seconds, all while this handler is still running.
    void OnValue(ValueParams*)
    {
        auto other = std::async(std::launch::async, [] {
            KGlobalLockGuard guard;
            return true;
        });
        freeDuringHandler = other.wait_for(10s) == std::future_status::ready;
    }
    bool freeDuringHandler = false;
};

TEST(KEventTest, HandlersRunWithoutTheGlobalLock)
{
    KEventProcessor processor;
    KEvent<ValueParams> event;
    LockProbe probe;
    event.AddHandler(&probe, &LockProbe::OnValue);
    event.Post(&processor, Value(1));
    processor.ProcessEvents();
    EXPECT_TRUE(probe.freeDuringHandler);
    // Cleared so that the result of the posted delivery cannot stand in for that of Fire, which is
    // checked separately.
    probe.freeDuringHandler = false;
    ValueParams p;
    event.Fire(p);
    EXPECT_TRUE(probe.freeDuringHandler);
}

TEST(KEventTest, EventsPostedFromWorkerThreadsRunInOrderOnTheUserInterfaceThread)
{
    constexpr int kWorkers = 4;
    constexpr int kPosts = 200;
    KEventProcessor processor;
    KEvent<ValueParams> event;
    Recorder target;
    event.AddHandler(&target, &Recorder::OnValue);
    // The test's own thread plays the user-interface thread: it alone calls ProcessEvents, so the
    // vectors filled by the handlers need no lock.
    const std::thread::id ui = std::this_thread::get_id();
    std::vector<std::thread::id> callers;

    // Notes the calling thread of each delivery, to show that the handlers run where the queue is
    // processed and not where the post was made.
    struct CallerProbe : KEventTarget
    {
        void On(ValueParams*) { callers->push_back(std::this_thread::get_id()); }
        std::vector<std::thread::id>* callers;
    } probe;
    probe.callers = &callers;
    event.AddHandler(&probe, &CallerProbe::On);

    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            // The value carries worker and position: post 37 of worker 2 is 20037, taken apart
            // below by / and % with 10000. kPosts must therefore stay below 10000.
            for (int i = 0; i < kPosts; ++i)
                EXPECT_TRUE(event.Post(&processor, Value(w * 10000 + i)));
        });
    // Run the queue while the workers post, as the user-interface thread does.
    while (static_cast<int>(target.values.size()) < kWorkers * kPosts)
    {
        // Several rounds are expected, since a call may return while workers are still posting.
        // The loop ends when all 4 * 200 = 800 records have arrived.
        processor.ProcessEvents();
        std::this_thread::yield();
    }
    for (auto& t : workers)
        t.join();
    // One more run after the joins would bring out any surplus record, so the exact count below
    // also rules out duplicates.
    processor.ProcessEvents();

    ASSERT_EQ(static_cast<int>(target.values.size()), kWorkers * kPosts);
    // Holds the position expected next from each worker. Only the order within a worker is fixed;
    // how the workers interleave is left open.
    std::vector<int> next(kWorkers, 0);
    for (int v : target.values)
    {
        const int w = v / 10000;
        ASSERT_EQ(v % 10000, next[w]) << "worker " << w << " out of order";
        ++next[w];
    }
    for (const auto& id : callers)
        ASSERT_EQ(id, ui);
}

TEST(KEventTest, GlobalProcessorServesPostWithoutAProcessor)
{
    KEventProcessor* global = KGetEventProcessor();
    ASSERT_NE(global, nullptr);
    // Repeated calls must return the same object, or posts and processing could meet different
    // queues.
    EXPECT_EQ(KGetEventProcessor(), global);
    KEvent<ValueParams> event;
    Recorder target;
    event.AddHandler(&target, &Recorder::OnValue);
    ASSERT_TRUE(event.Post(Value(4)));
    // The global processor is shared by the whole program, so the count is asked for this event
    // and not for the queue as a whole.
    EXPECT_EQ(global->CountOf(&event), 1);
    global->ProcessEvents();
    EXPECT_EQ(target.values, (std::vector<int>{4}));
    EXPECT_EQ(target.processors, (std::vector<KEventProcessor*>{global}));
}

TEST(KEventTest, ProcessorDestroyedFirstLeavesEventsUsable)
{
    KEvent<ValueParams> event;
    Recorder target;
    event.AddHandler(&target, &Recorder::OnValue);
    {
        // Dies with two records pending. The event must lose them along with its pointer to the
        // processor, which would otherwise dangle.
        KEventProcessor processor;
        event.Post(&processor, Value(1));
        event.Post(&processor, Value(2));
    }
    EXPECT_EQ(event.GetQueuedCount(), 0);
    EXPECT_EQ(event.GetProcessor(), nullptr);
    KEventProcessor again;
    EXPECT_TRUE(event.Post(&again, Value(3)));
    again.ProcessEvents();
    // Records 1 and 2 ended with the first processor and do not turn up in the second.
    EXPECT_EQ(target.values, (std::vector<int>{3}));
}

// ---------------------------------------------------------------- firing

TEST(KEventTest, FireCallsHandlersWithTheCallersRecord)
{
    KEvent<ValueParams> event;
    ValueParams p = Value(9);
    // Without handlers Fire answers false, as Post does.
    EXPECT_FALSE(event.Fire(p));

    struct Writer : KEventTarget
    {
        // Keeping the address and writing through it shows that Fire passes the caller's own
        // record: seen equals &p, and p.value changes from 9 to 42. Post, by contrast, queues a
        // copy.
        void On(ValueParams* record)
        {
            seen = record;
            record->value = 42;
        }
        ValueParams* seen = nullptr;
    } writer;
    event.AddHandler(&writer, &Writer::On);
    EXPECT_TRUE(event.Fire(p));
    EXPECT_EQ(writer.seen, &p);
    EXPECT_EQ(p.value, 42);
    // Fire sets no processor, which is how a handler can tell a direct call from a delivery.
    EXPECT_EQ(p.processor, nullptr);
    EXPECT_TRUE(event.Fire(Value(1)));
}

// Handlers that destroy other targets, or the event itself, while it is being fired.
class Destroyer : public KEventTarget
{
public:
    // Run from inside Fire, this removes a later handler from the very list being worked through.
    void KillVictim(ValueParams*) { victim.reset(); }
    // Run from inside Fire or a delivery, this destroys the event whose call is still on the
    // stack.
    void KillEvent(ValueParams*) { event.reset(); }
    std::unique_ptr<Recorder> victim;
    std::unique_ptr<KEvent<ValueParams>> event;
};

TEST(KEventTest, TargetDestroyedDuringFireIsNotCalledAfterwards)
{
    KEvent<ValueParams> event;
    Destroyer destroyer;
    destroyer.victim = std::make_unique<Recorder>();
    Recorder after;
    // The binding order matters: the destroyer has to run before its victim's turn, and a third
    // target behind them shows that the round goes on.
    event.AddHandler(&destroyer, &Destroyer::KillVictim);
    event.AddHandler(destroyer.victim.get(), &Recorder::OnValue);
    event.AddHandler(&after, &Recorder::OnValue);
    EXPECT_TRUE(event.Fire(Value(1)));
    EXPECT_EQ(destroyer.victim, nullptr);
    EXPECT_EQ(after.values, (std::vector<int>{1}));
    // Three were bound; the victim's binding went with it.
    EXPECT_EQ(event.GetHandlerCount(), 2);
}

TEST(KEventTest, EventDestroyedByItsOwnHandlerStopsSafely)
{
    KEventProcessor processor;
    Destroyer destroyer;
    Recorder after;
    destroyer.event = std::make_unique<KEvent<ValueParams>>();
    destroyer.event->AddHandler(&destroyer, &Destroyer::KillEvent);
    destroyer.event->AddHandler(&after, &Recorder::OnValue);
    // One handler ran, so the answer is true, even though the event no longer exists when the call
    // returns.
    EXPECT_TRUE(destroyer.event->Fire(Value(1)));
    EXPECT_EQ(destroyer.event, nullptr);
    // The rest of the round is given up: the second handler belonged to the destroyed event, and
    // its connection is gone as well.
    EXPECT_TRUE(after.values.empty());
    EXPECT_EQ(after.GetConnectionCount(), 0);

    destroyer.event = std::make_unique<KEvent<ValueParams>>();
    destroyer.event->AddHandler(&destroyer, &Destroyer::KillEvent);
    destroyer.event->AddHandler(&after, &Recorder::OnValue);
    // The same through the queue. Record 2 destroys the event, and record 3 has to disappear with
    // it, entry included.
    destroyer.event->Post(&processor, Value(2));
    destroyer.event->Post(&processor, Value(3));
    processor.ProcessEvents();
    EXPECT_EQ(destroyer.event, nullptr);
    EXPECT_TRUE(after.values.empty());
    EXPECT_EQ(processor.GetQueueLength(), 0);
}

// An owner whose handler uses the owner's other members; the event is closed first in its
// destructor, or (closeFirst false) declared last so that its own destructor goes first.
class SlowOwner : public KEventTarget
{
public:
    // The owner binds its own method to its own member, so deleting the owner ends target and
    // event together.
    explicit SlowOwner(bool closeFirst) : closeFirst(closeFirst) { event.AddHandler(this, &SlowOwner::OnValue); }
    ~SlowOwner() override
    {
        // Close returns only after a running handler has finished, so left is already true when it
        // is copied below. Without Close that wait comes after this body, when the members are
        // destroyed.
        if (closeFirst)
            event.Close();
        leftWhenDestroyed = left.load();
    }
    void OnValue(ValueParams* p)
    {
        // Signals that the handler is inside, then sleeps so that the deletion on the other thread
        // begins before values is touched.
        entered = true;
        std::this_thread::sleep_for(50ms);
        values.push_back(p->value);  // freed memory without the wait
        left = true;
    }

    // These flags are static so that they can be read after the owner is deleted. The two shared
    // between threads are atomic.
    static inline std::atomic<bool> entered{false};
    static inline std::atomic<bool> left{false};
    static inline bool leftWhenDestroyed = false;
    bool closeFirst;
    std::vector<int> values;
    // Must stay the last member: members are destroyed in reverse order, so the event's destructor
    // waits for the handler while values still exists.
    KEvent<ValueParams> event;
};

TEST(KEventTest, OwnerDestroyedWhileItsHandlerRunsOnAnotherThreadWaitsForIt)
{
    for (const bool closeFirst : {true, false})
    {
        SCOPED_TRACE(closeFirst ? "closed in the destructor" : "the event's own destructor");
        // The flags are shared by all owners and would carry over from the first round.
        SlowOwner::entered = false;
        SlowOwner::left = false;
        SlowOwner::leftWhenDestroyed = false;
        auto* owner = new SlowOwner(closeFirst);
        std::thread firing([owner] { owner->event.Fire(Value(7)); });
        // Deleting before the handler has started would not test the wait, and the firing thread
        // might reach an owner already gone.
        while (!SlowOwner::entered)
            std::this_thread::yield();
        delete owner;
        firing.join();
        // Only the event's destructor waits in the second case, after the owner's body ran.
        if (closeFirst)
            EXPECT_TRUE(SlowOwner::leftWhenDestroyed);
        EXPECT_TRUE(SlowOwner::left);
    }
}

TEST(KEventTest, ClosedEventCallsNothingAndTakesNewHandlers)
{
    KEvent<ValueParams> event;
    Recorder first;
    Recorder second;
    event.AddHandler(&first, &Recorder::OnValue);
    KEventProcessor processor;
    // Left pending on purpose: closing has to drop queued records as well as handlers.
    event.Post(&processor, Value(1));
    event.Close();
    // Closing a second time has to do no harm.
    event.Close();
    processor.ProcessEvents();
    EXPECT_FALSE(event.Fire(Value(2)));
    EXPECT_TRUE(first.values.empty());
    // Closing is not final: a handler bound afterwards is called as usual, and the one from before
    // stays out.
    event.AddHandler(&second, &Recorder::OnValue);
    EXPECT_TRUE(event.Fire(Value(3)));
    EXPECT_EQ(second.values, std::vector<int>{3});
}

TEST(KEventTest, HandlerBoundWhileFiringWaitsForTheNextFire)
{
    KEvent<ValueParams> event;
    Recorder late;
    struct Binder : KEventTarget
    {
        // Extends the handler list while Fire is going through it.
        void On(ValueParams*) { event->AddHandler(late, &Recorder::OnValue); }
        KEvent<ValueParams>* event;
        Recorder* late;
    } binder;
    binder.event = &event;
    binder.late = &late;
    event.AddHandler(&binder, &Binder::On);
    event.Fire(Value(1));
    EXPECT_TRUE(late.values.empty());
    // Takes the binder out so that the next Fire meets late alone and does not bind it again. late
    // then holds 2 and not 1.
    event.DetachTarget(&binder);
    event.Fire(Value(2));
    EXPECT_EQ(late.values, (std::vector<int>{2}));
}

// The method may belong to a base class that does not start the object.
struct Padding
{
    // The virtual destructor and the field give this base a size of its own, so that the base
    // listed after it lies at another address than the whole object.
    virtual ~Padding() = default;
    int pad = 0;
};
struct BaseTarget : KEventTarget
{
    void OnBase(ValueParams* p)
    {
        // Keeps the object pointer the method was really called with; a wrong adjustment would
        // show as a different address.
        self = this;
        value = p->value;
    }
    BaseTarget* self = nullptr;
    int value = 0;
};
// The order of the bases is the point: with Padding first, a BaseTarget pointer and a
// DerivedTarget pointer to one object differ.
struct DerivedTarget : Padding, BaseTarget
{
};

TEST(KEventTest, MethodOfABaseClassGetsTheRightObject)
{
    KEvent<ValueParams> event;
    DerivedTarget target;
    event.AddHandler(&target, &BaseTarget::OnBase);
    event.Fire(Value(6));
    // The cast makes the same address adjustment that the event has to make when it calls the
    // method.
    EXPECT_EQ(target.self, static_cast<BaseTarget*>(&target));
    EXPECT_EQ(target.value, 6);
}

TEST(KEventTest, CopiedTargetHasNoBindings)
{
    KEvent<ValueParams> event;
    Recorder original;
    event.AddHandler(&original, &Recorder::OnValue);
    {
        // A copy must not take over the connections. Its destruction at the end of the block must
        // also leave the original bound, which the Fire below checks.
        Recorder copy(original);
        EXPECT_EQ(copy.GetConnectionCount(), 0);
    }
    event.Fire(Value(1));
    EXPECT_EQ(original.values, (std::vector<int>{1}));
}

TEST(KNotifyEventHolderTest, CarriesTheSender)
{
    struct Listener : KEventTarget
    {
        void On(KOnNotifyParams* p) { sender = p->sender; }
        KObject* sender = nullptr;
    } listener;
    KNotifyEventHolder holder;
    holder.GetEvent().AddHandler(&listener, &Listener::On);
    KOnNotifyParams p;
    // The holder names itself as sender, and the listener must get that same pointer.
    p.sender = &holder;
    EXPECT_TRUE(holder.GetEvent().Fire(p));
    EXPECT_EQ(listener.sender, &holder);
}

// ---------------------------------------------------------------- callbacks

TEST(KCallbackTest, FiresInOrderAndForgetsRemovedTargets)
{
    KCallback<ValueParams> callback;
    std::vector<std::string> log;
    Recorder a("a");
    Recorder b("b");
    a.log = &log;
    b.log = &log;
    EXPECT_FALSE(callback.Fire(Value(0)));
    callback.AddHandler(&a, &Recorder::OnValue);
    callback.AddHandler(&b, &Recorder::OnValue);
    callback.AddHandler(&a, &Recorder::OnValue);
    EXPECT_EQ(a.GetConnectionCount(), 0);  // no connections
    EXPECT_TRUE(callback.Fire(Value(1)));
    // Removes both bindings of a, on either side of b, so the count falls from three to one and
    // the second round logs only b2.
    callback.RemoveHandlersOf(&a);
    EXPECT_EQ(callback.GetHandlerCount(), 1);
    EXPECT_TRUE(callback.Fire(Value(2)));
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1", "b2"}));
}

// ---------------------------------------------------------------- keyboard shortcuts

struct ShortcutParams : KEventParams
{
    int32_t key = 0;
};

struct ShortcutTarget : KEventTarget
{
    // Empty because the shortcut tests only query the handler list and fire nothing.
    void On(ShortcutParams*) {}
};

TEST(KKeyboardShortcutTest, SubsetFlagDecidesHowModifiersCompare)
{
    constexpr uint8_t Ctrl = 0x02;
    constexpr uint8_t Shift = 0x01;
    constexpr uint8_t Alt = 0x04;
    constexpr int32_t KeyS = 'S';
    struct Case
    {
        uint8_t entryModifiers;
        // With 1, the pressed modifiers must include the entry's and may hold more; with 0, they
        // must be equal.
        uint8_t subset;
        int32_t key;
        uint8_t given;
        bool matches;
    };
    // Worked through in bits: an entry of 0x02 accepts 0x03 as a subset, but not when equality is
    // asked. An entry of 0x06 against 0x03 lacks 0x04, so it fails. An entry of 0 asks for no
    // modifier, so as a subset it accepts Alt. The last row differs in the key alone.
    const Case cases[] = {
        {Ctrl, 1, KeyS, Ctrl | Shift, true},
        {Ctrl, 0, KeyS, Ctrl | Shift, false},
        {Ctrl, 0, KeyS, Ctrl, true},
        {Ctrl, 1, KeyS, Ctrl, true},
        {Ctrl, 1, KeyS, Shift, false},
        {Ctrl | Alt, 1, KeyS, Ctrl | Shift, false},
        {0, 1, KeyS, Alt, true},
        {0, 0, KeyS, Alt, false},
        {Ctrl, 1, 'T', Ctrl, false},
    };
    for (const Case& c : cases)
    {
        // Without the casts the uint8_t values would be printed as characters.
        SCOPED_TRACE(testing::Message() << int(c.entryModifiers) << " subset " << int(c.subset) << " given "
                                        << int(c.given));
        // A new event for each case keeps its list to the one entry under test.
        KEvent<ShortcutParams, KKeyboardShortcut> event;
        ShortcutTarget target;
        KKeyboardShortcut shortcut;
        shortcut.keyCode = KeyS;
        shortcut.modifiers = c.entryModifiers;
        shortcut.subset = c.subset;
        event.AddHandler(&target, &ShortcutTarget::On, shortcut);
        EXPECT_EQ(event.GetHandlers().Matches(c.key, c.given), c.matches);
        // The entry leaves secondFlag at its default, so this query stays false even in the rows
        // where Matches is true.
        EXPECT_FALSE(event.GetHandlers().MatchesFlagged(c.key, c.given));
    }
}

TEST(KKeyboardShortcutTest, SecondFlagSeparatesTheTwoQueries)
{
    KEvent<ShortcutParams, KKeyboardShortcut> event;
    ShortcutTarget target;
    KKeyboardShortcut flagged;
    flagged.keyCode = 'A';
    // This flag moves the entry from one query to the other: key and modifiers fit in both, yet
    // only MatchesFlagged finds it.
    flagged.secondFlag = 1;
    event.AddHandler(&target, &ShortcutTarget::On, flagged);
    EXPECT_FALSE(event.GetHandlers().Matches('A', 0));
    EXPECT_TRUE(event.GetHandlers().MatchesFlagged('A', 0));
    const KKeyboardShortcutList<ShortcutParams>& list = event.GetHandlers();
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
