/*
 * Runs real threads to pin down the life of a KThread: creation, start, stop request, waiting,
 * result, completion event, self-deletion and priority. FunctionThread wraps a lambda as the
 * thread body, and WaitUntilStopped supplies a body that stays busy until it is told to stop.
 * Latches, gates and promises put the two sides into a known state, so the checks do not depend on
 * lucky timing. Completion travels from the worker into a KEventProcessor queue and reaches
 * CompletionListener when the test calls ProcessEvents. Objects that a body or handler uses are
 * declared before the thread, so they outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestGate.h"
#include "core/KEvent.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "core/KString.h"
#include "core/KThread.h"

namespace
{

using namespace std::chrono_literals;

// A thread whose body is a function; joins in its own destructor, as derived threads must.
class FunctionThread : public KThread
{
public:
    // The body receives the thread itself, so a lambda can poll IsStopRequested or call Wait
    // without capturing a variable that is still being constructed.
    explicit FunctionThread(std::function<int32_t(FunctionThread&)> body) : body_(std::move(body)) {}
    // The join has to happen here, not in the base destructor: by then body_ would be destroyed
    // and the Thread override gone while the worker might still be using them.
    ~FunctionThread() override { StopAndWait(); }

    int32_t Thread() override
    {
        // Counted before the body is called, so a run that ends in an exception is counted too.
        runs.fetch_add(1);
        return body_(*this);
    }
    // Counts calls of the hook. The tests below expect one after a normal return and after a
    // KException, but none after a foreign exception.
    void OnFinished() override { finished.fetch_add(1); }

    std::atomic<int> runs{0};
    std::atomic<int> finished{0};

private:
    std::function<int32_t(FunctionThread&)> body_;
};

// Waits on the wake-up semaphore until asked to stop.
int32_t WaitUntilStopped(FunctionThread& self, std::latch* waiting, int32_t timeoutMs)
{
    bool first = true;
    while (!self.IsStopRequested())
    {
        // Signals just once however often the loop turns, because counting a latch below zero is
        // undefined. The signal comes before the wait, which does no harm: a stop request arriving
        // in between leaves the semaphore released, so the wait returns.
        if (first && waiting)
            waiting->count_down();
        first = false;
        // The reason for waking is ignored. After a time-out or a left-over release the loop
        // simply looks at the stop flag again.
        self.WaitForWakeUp(timeoutMs);
    }
    // A distinctive exit code: tests that read 5 know that the body left through this loop.
    return 5;
}

// Collects the completion events the user-interface thread receives.
class CompletionListener : public KEventTarget
{
public:
    // Reads the exit code at delivery, not when the event was posted, so the sender must still
    // exist at that moment.
    void OnFinished(KOnThreadNotifyParams* p)
    {
        senders.push_back(p->sender);
        exitCodes.push_back(p->sender->GetExitCode());
        callers.push_back(std::this_thread::get_id());
    }
    // These lists have no lock because the handler runs inside ProcessEvents, on the same thread
    // that later reads them.
    std::vector<KThread*> senders;
    std::vector<int32_t> exitCodes;
    std::vector<std::thread::id> callers;
};

std::string MessageOf(const KException& e) { return e.GetMessage().ToUTF8(); }

// ---------------------------------------------------------------- waiting

TEST(KThreadTest, WaitOnAThreadThatNeverStartedReturnsAtOnce)
{
    FunctionThread thread([](FunctionThread&) { return 1; });
    EXPECT_FALSE(thread.HasSystemThread());
    EXPECT_TRUE(thread.Wait(0));
    EXPECT_TRUE(thread.Wait(-1));

    // Created (as SetPriority does) but not started: still nothing to wait for, and no run.
    thread.CreateSystemThread();
    EXPECT_TRUE(thread.HasSystemThread());
    EXPECT_TRUE(thread.Wait(-1));
    // Waiting discards the system thread that was created, even though the body never ran. The
    // exit code stays at -2, the value that stands for no result.
    EXPECT_FALSE(thread.HasSystemThread());
    EXPECT_EQ(thread.runs.load(), 0);
    EXPECT_EQ(thread.GetExitCode(), -2);
}

TEST(KThreadTest, WaitZeroOnARunningThreadReturnsFalse)
{
    std::latch waiting(1);
    FunctionThread thread([&](FunctionThread& self) { return WaitUntilStopped(self, &waiting, 60000); });
    thread.Start();
    // Once the latch opens, the body is in its loop with a one-minute wait ahead, so both short
    // waits below must time out.
    waiting.wait();
    EXPECT_FALSE(thread.Wait(0));
    EXPECT_FALSE(thread.Wait(10));
    // A wait that times out leaves the thread as it was, so it can still be stopped and joined
    // afterwards.
    EXPECT_TRUE(thread.HasSystemThread());
    thread.RequestStop();
    EXPECT_TRUE(thread.Wait(10000));
}

TEST(KThreadTest, StopRequestEndsAWaitingBodyWithinItsTimeOut)
{
    std::latch waiting(1);
    // The body would sleep a minute on its own; the stop request wakes it.
    FunctionThread thread([&](FunctionThread& self) { return WaitUntilStopped(self, &waiting, 60000); });
    thread.Start();
    waiting.wait();
    thread.RequestStop();
    EXPECT_TRUE(thread.IsStopRequested());
    // Ten seconds is well below the body's own 60, so success shows that the request itself ended
    // the wait.
    ASSERT_TRUE(thread.Wait(10000));
    // GetExitCode keeps the code of the last run after Wait, while GetResult falls back to -2.
    // Code that needs the result after joining must use GetExitCode.
    EXPECT_EQ(thread.GetExitCode(), 5);
    // Wait forgets the run: result -2, stop flag cleared, no system thread.
    EXPECT_EQ(thread.GetResult(), -2);
    EXPECT_FALSE(thread.IsStopRequested());
    EXPECT_FALSE(thread.HasSystemThread());
}

TEST(KThreadTest, ResultIsKeptUntilWaitAndTheThreadCanRunAgain)
{
    std::latch finished(1);
    struct Counting : KThread
    {
        ~Counting() override { StopAndWait(); }
        // Each run returns a different code, 41 and then 42, so a stale result from the first run
        // cannot pass for the second.
        int32_t Thread() override { return 40 + ++runs; }
        void OnFinished() override { done->count_down(); }
        std::latch* done = nullptr;
        int runs = 0;  // touched only by the body, read after the join
    } thread;
    thread.done = &finished;
    thread.Start();
    // The latch is opened by OnFinished and the result is read straight after, before any Wait.
    // This works only if the result is stored before OnFinished is called.
    finished.wait();
    EXPECT_EQ(thread.GetResult(), 41);
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_EQ(thread.GetResult(), -2);
    EXPECT_EQ(thread.GetExitCode(), 41);

    // A latch cannot be reset, so the second run needs a new one. The pointer may be changed here
    // because Wait has already joined the first run.
    std::latch again(1);
    thread.done = &again;
    thread.Start();
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_EQ(thread.GetExitCode(), 42);
    EXPECT_EQ(thread.runs, 2);
}

TEST(KThreadTest, DestructorStopsAndJoinsTheBody)
{
    std::latch waiting(1);
    std::atomic<bool> bodyEnded{false};
    {
        // No stop is requested in this test. Leaving the inner scope has to request it and join,
        // and bodyEnded lives outside that scope so it can be read after the thread is gone.
        FunctionThread thread([&](FunctionThread& self) {
            int32_t r = WaitUntilStopped(self, &waiting, 60000);
            bodyEnded = true;
            return r;
        });
        thread.Start();
        waiting.wait();
    }
    EXPECT_TRUE(bodyEnded.load());
}

// ---------------------------------------------------------------- completion

TEST(KThreadTest, CompletionIsPostedToTheProcessorAndDeliveredOnTheUserInterfaceThread)
{
    KEventProcessor processor;
    CompletionListener listener;
    FunctionThread thread([](FunctionThread&) { return 3; });
    thread.OnThreadFinished.AddHandler(&listener, &CompletionListener::OnFinished);
    thread.SetProcessor(&processor);
    thread.Start();
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_EQ(thread.finished.load(), 1);
    // After the join the event is queued but no handler has run. Delivery waits for ProcessEvents
    // and happens on the thread that calls it.
    EXPECT_EQ(processor.GetQueueLength(), 1);
    EXPECT_TRUE(listener.senders.empty());
    processor.ProcessEvents();
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], &thread);
    EXPECT_EQ(listener.exitCodes[0], 3);
    EXPECT_EQ(listener.callers[0], std::this_thread::get_id());
}

TEST(KThreadTest, NoProcessorPostsNothing)
{
    CompletionListener listener;
    FunctionThread thread([](FunctionThread&) { return 0; });
    thread.OnThreadFinished.AddHandler(&listener, &CompletionListener::OnFinished);
    thread.Start();
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_EQ(thread.OnThreadFinished.GetQueuedCount(), 0);
}

TEST(KThreadTest, BodyThatRaisesEndsWithMinusOneAndStillPostsCompletion)
{
    KEventProcessor processor;
    CompletionListener listener;
    // The return type is spelled out because the lambda has no return statement; it would
    // otherwise be deduced as void and not fit the body's signature.
    FunctionThread thread([](FunctionThread&) -> int32_t { KRaise("Body failed."); });
    thread.OnThreadFinished.AddHandler(&listener, &CompletionListener::OnFinished);
    thread.SetProcessor(&processor);
    thread.Start();
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_EQ(thread.GetExitCode(), -1);
    // A KException counts as a regular, failed end: the exit code is -1, but the hook runs and the
    // completion event is posted as usual.
    EXPECT_EQ(thread.finished.load(), 1);
    processor.ProcessEvents();
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], &thread);
    EXPECT_EQ(listener.exitCodes[0], -1);
}

// The sink is a free function with no object to store into, so the reports are kept at namespace
// scope. The mutex is needed because the report comes from the worker.
std::mutex reportsMutex;
std::vector<std::string> reports;

void CollectReport(const KString& text)
{
    std::lock_guard<std::mutex> lock(reportsMutex);
    reports.push_back(text.ToUTF8());
}

TEST(KThreadTest, ForeignExceptionIsReportedAndEndsWithMinusOne)
{
    {
        std::lock_guard<std::mutex> lock(reportsMutex);
        reports.clear();
    }
    // The previous sink is kept and put back only after Wait has joined the worker, so the report
    // cannot reach the wrong sink.
    KSystemExceptionSink previous = KSetSystemExceptionSink(&CollectReport);
    KEventProcessor processor;
    CompletionListener listener;
    FunctionThread thread([](FunctionThread&) -> int32_t { throw std::runtime_error("not ours"); });
    thread.OnThreadFinished.AddHandler(&listener, &CompletionListener::OnFinished);
    thread.SetProcessor(&processor);
    thread.Start();
    ASSERT_TRUE(thread.Wait(10000));
    KSetSystemExceptionSink(previous);
    EXPECT_EQ(thread.GetExitCode(), -1);
    // Unlike a KException, a foreign exception skips both the hook and the completion event. A
    // listener hears nothing; the sink's report and the exit code -1 are the only traces.
    EXPECT_EQ(thread.finished.load(), 0);
    EXPECT_EQ(processor.GetQueueLength(), 0);
    std::lock_guard<std::mutex> lock(reportsMutex);
    EXPECT_EQ(reports, (std::vector<std::string>{"SYSTEM EXCEPTION! KThreadProc"}));
}

TEST(KThreadTest, DestroyedThreadTakesItsQueuedCompletionAlong)
{
    KEventProcessor processor;
    CompletionListener listener;
    {
        FunctionThread thread([](FunctionThread&) { return 0; });
        thread.OnThreadFinished.AddHandler(&listener, &CompletionListener::OnFinished);
        thread.SetProcessor(&processor);
        thread.Start();
        ASSERT_TRUE(thread.Wait(10000));
        EXPECT_EQ(processor.GetQueueLength(), 1);
    }
    // The queued event carries a pointer to its sender, so destroying the thread must remove it,
    // taking the queue from 1 to 0. Otherwise ProcessEvents would hand the listener a dangling
    // pointer.
    EXPECT_EQ(processor.GetQueueLength(), 0);
    processor.ProcessEvents();
    EXPECT_TRUE(listener.senders.empty());
}

// The user-interface thread joins a worker from inside a handler while the worker still has
// to post: the handler runs without the global lock, so the worker can finish.
class JoiningHandler : public KEventTarget
{
public:
    void OnValue(KOnNotifyParams*)
    {
        // Opening the gate before waiting matters: the worker is held there, and in the reverse
        // order the wait would run out its ten seconds.
        go->Open();
        joined = worker->Wait(10000);
    }
    void OnWorkerPost(KOnNotifyParams*) { ++workerPosts; }
    KTestGate* go = nullptr;
    KThread* worker = nullptr;
    bool joined = false;
    int workerPosts = 0;
};

TEST(KThreadTest, JoiningFromAHandlerNeverDeadlocksWithTheEventQueue)
{
    KEventProcessor processor;
    KEvent<KOnNotifyParams> trigger;
    KEvent<KOnNotifyParams> fromWorker;
    KTestGate go;
    JoiningHandler handler;
    CompletionListener listener;
    trigger.AddHandler(&handler, &JoiningHandler::OnValue);
    fromWorker.AddHandler(&handler, &JoiningHandler::OnWorkerPost);

    // The gate holds the worker back until the handler is running, so both of its posts,
    // fromWorker and the completion, fall into the time the handler is blocked in Wait. If
    // ProcessEvents held the queue's lock during a handler, neither side could go on.
    FunctionThread worker([&](FunctionThread&) {
        go.Wait();
        fromWorker.Post(&processor, KOnNotifyParams());
        return 0;
    });
    worker.OnThreadFinished.AddHandler(&listener, &CompletionListener::OnFinished);
    worker.SetProcessor(&processor);
    handler.go = &go;
    handler.worker = &worker;
    worker.Start();

    trigger.Post(&processor, KOnNotifyParams());
    // This single call delivers three events: the trigger, then the two that were posted while its
    // handler ran.
    processor.ProcessEvents();
    EXPECT_TRUE(handler.joined);
    // Posted while the handler ran: delivered in the same call.
    EXPECT_EQ(handler.workerPosts, 1);
    ASSERT_EQ(listener.senders.size(), 1u);
    EXPECT_EQ(listener.senders[0], &worker);
}

TEST(KThreadTest, WaitFromTheBodyItselfReturnsFalse)
{
    std::promise<bool> answer;
    FunctionThread thread([&](FunctionThread& self) {
        // A thread cannot join itself, so Wait must answer false from inside the body instead of
        // blocking or discarding the running thread.
        answer.set_value(self.Wait(0));
        return 0;
    });
    thread.Start();
    auto result = answer.get_future();
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(result.get());
    EXPECT_TRUE(thread.Wait(10000));
}

// ---------------------------------------------------------------- self-deleting threads

class SelfDeleting : public KThread
{
public:
    SelfDeleting(std::promise<void>* gone, KTestGate* go) : gone_(gone), go_(go) {}
    // Fulfilling the promise is how a test learns of the deletion, since the object can no longer
    // be asked. The promise must therefore outlive the thread object.
    ~SelfDeleting() override { gone_->set_value(); }
    int32_t Thread() override
    {
        // A null gate is allowed and lets the body return at once.
        if (go_)
            go_->Wait();
        return 0;
    }

private:
    std::promise<void>* gone_;
    KTestGate* go_;
};

TEST(KThreadTest, SelfDeletingThreadDeletesItselfWhenTheBodyEnds)
{
    std::promise<void> gone;
    auto* thread = new SelfDeleting(&gone, nullptr);
    thread->SetSelfDelete(true);
    // The pointer must not be used after this call: the body returns at once, and the object may
    // already be deleted.
    thread->Start();
    EXPECT_EQ(gone.get_future().wait_for(10s), std::future_status::ready);
}

TEST(KThreadTest, TerminateOfASelfDeletingThreadThatNeverRanDeletesIt)
{
    std::promise<void> gone;
    auto* thread = new SelfDeleting(&gone, nullptr);
    thread->SetSelfDelete(true);
    thread->CreateSystemThread();
    thread->Terminate();
    // A zero time-out requires the deletion to be complete when Terminate returns. No body ever
    // ran to trigger it, so Terminate has to do it itself.
    EXPECT_EQ(gone.get_future().wait_for(0s), std::future_status::ready);
}

TEST(KThreadTest, TerminateStopsAndJoins)
{
    std::latch waiting(1);
    FunctionThread thread([&](FunctionThread& self) { return WaitUntilStopped(self, &waiting, 60000); });
    thread.Start();
    waiting.wait();
    thread.Terminate();
    EXPECT_FALSE(thread.HasSystemThread());
    // Exit code 5 shows that Terminate asks the body to stop and waits for it, rather than cutting
    // it off in the middle.
    EXPECT_EQ(thread.GetExitCode(), 5);
    thread.Terminate();  // nothing left to stop
}

// ---------------------------------------------------------------- priorities

TEST(KThreadTest, PriorityFromName)
{
    struct Case
    {
        const char* name;
        int32_t index;
    };
    // Case is ignored, but the name must match in full: "Norm", "Criticall" and " High" all give
    // 0. That is also the index of Idle, so a caller cannot tell an unknown name from "Idle".
    const Case cases[] = {
        {"CRITICAL", 6}, {"Critical", 6},  {"critical", 6}, {"normal", 3}, {"NORMAL", 3},  {"Normal", 3},
        {"Idle", 0},     {"Lowest", 1},    {"low", 2},      {"High", 4},   {"highest", 5}, {"Norm", 0},
        {"", 0},         {"Criticall", 0}, {"Critica", 0},  {" High", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KThreadPriorityFromName(KString(c.name)), c.index) << '"' << c.name << '"';
    for (int32_t i = 0; i < KThread::PriorityCount; ++i)
        EXPECT_EQ(KThreadPriorityFromName(KString(KThread::PriorityName(i))), i);
}

TEST(KThreadTest, PriorityTable)
{
    // The system values are not evenly spaced, so an index cannot be converted by an offset: 3
    // maps to 0 and 5 to 2, but 6 jumps to 15.
    const int expected[] = {-15, -2, -1, 0, 1, 2, 15};
    for (int32_t i = 0; i < KThread::PriorityCount; ++i)
        EXPECT_EQ(KThread::PrioritySystemValue(i), expected[i]);
    EXPECT_STREQ(KThread::PriorityName(KThread::Critical), "Critical");
    // An index past the last level gives an empty string, whereas SetPriority raises an exception
    // for the same 7.
    EXPECT_STREQ(KThread::PriorityName(7), "");
}

TEST(KThreadTest, SetPriorityCreatesTheThreadAndRefusedLevelsAreNoError)
{
    FunctionThread thread([](FunctionThread&) { return 9; });
    // Setting a priority needs a system thread to apply it to, so one is created, but the body
    // does not run until Start.
    thread.SetPriority(KThread::Idle);
    EXPECT_TRUE(thread.HasSystemThread());
    EXPECT_EQ(thread.runs.load(), 0);
    // Raising needs a privilege the tests do not have: not an error.
    for (int32_t i = 0; i < KThread::PriorityCount; ++i)
        EXPECT_NO_THROW(thread.SetPriority(i));
    // Covers both sides of the valid range 0 to 6. These raise, unlike levels the system merely
    // refuses, and the thread must still start normally afterwards.
    for (int32_t bad : {-1, 7, 100})
    {
        try
        {
            thread.SetPriority(bad);
            ADD_FAILURE() << "priority " << bad << " accepted";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(MessageOf(e), "Could not set thread priority.");
            EXPECT_EQ(e.GetCode(), 0);
        }
    }
    thread.Start();
    ASSERT_TRUE(thread.Wait(10000));
    EXPECT_EQ(thread.GetExitCode(), 9);
}

TEST(KThreadTest, StartClearsAnEarlierStopRequest)
{
    std::latch waiting(1);
    FunctionThread thread([&](FunctionThread& self) { return WaitUntilStopped(self, &waiting, 60000); });
    thread.RequestStop();
    EXPECT_TRUE(thread.IsStopRequested());
    thread.Start();
    EXPECT_FALSE(thread.IsStopRequested());
    // The semaphore released by the early request only makes the body look once more.
    waiting.wait();
    // The body has passed its first look without seeing a stop flag, so the thread must still be
    // running. If Start kept the early request, the body would end without ever opening the latch.
    EXPECT_FALSE(thread.Wait(0));
    thread.RequestStop();
    EXPECT_TRUE(thread.Wait(10000));
}

// A time of zero or below sleeps not at all: taken as an unsigned count of milliseconds, -5 would
// sleep for some fifty days. The sleeps run on a thread of their own, so that a sleeper that does
// not come back fails the test instead of hanging it.
TEST(KSleepTest, NonPositiveTimesReturn)
{
    // Shared with the detached thread because a sleeper that hangs outlives this test. A promise
    // on the stack would be gone by the time that thread set it.
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> done = returned->get_future();
    std::thread([returned] {
        KSleep(0);
        KSleep(-5);
        // The lowest value cannot be negated in 32 bits, and read as unsigned milliseconds it
        // would be a sleep of almost 25 days.
        KSleep(std::numeric_limits<int32_t>::min());
        KSleep(1);
        returned->set_value();
    }).detach();
    EXPECT_TRUE(done.wait_for(30s) == std::future_status::ready) << "a sleep of zero or less did not return";
}

}  // namespace
