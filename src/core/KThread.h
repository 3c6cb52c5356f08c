// KThread: one worker thread with a body, a stop flag, a wake-up semaphore and a completion
// event posted to an event processor when the body ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/KEvent.h"
#include "core/KLock.h"

class KString;

namespace KOS
{
class Thread;
}

// A thread object is made without a system thread; SetPriority or Start creates it (waiting at
// its start gate), Start runs it, the body ends by itself (normally after it sees the stop
// flag), and Wait or the destructor joins it. There is no killing: stopping is the stop flag,
// the wake-up semaphore and a join.
//
// A derived class whose body uses its own members must stop and join in its own destructor
// (StopAndWait): the base destructor runs after the derived part is gone.
class KThread : public KObject
{
public:
    enum Priority : int32_t
    {
        Idle = 0,
        Lowest = 1,
        Low = 2,
        Normal = 3,
        High = 4,
        Highest = 5,
        Critical = 6,
    };
    static constexpr int32_t PriorityCount = 7;
    // "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical"; "" outside 0..6.
    static const char* PriorityName(int32_t index);
    // -15, -2, -1, 0, 1, 2, 15; 0 outside 0..6.
    static int PrioritySystemValue(int32_t index);

    KThread();
    // [any thread] Asks the body to stop, wakes it and joins it (not when destroyed from within
    // its body).
    ~KThread() override;
    KThread(const KThread&) = delete;
    KThread& operator=(const KThread&) = delete;

    // [worker] The body; its result becomes the exit code.
    virtual int32_t Thread();
    // [worker] Called after the body, before the completion event is posted.
    virtual void OnFinished();

    // [any thread] Creates the system thread (not yet running) unless there is one; raises
    // KException "Could not create system thread." (code 0) when the system cannot.
    void CreateSystemThread();
    // [any thread] Clears the stop flag, creates the system thread if needed and lets it run.
    void Start();
    // [any thread] Creates the system thread if needed and gives it the priority of the table. A priority
    // that the system refuses (raising needs a privilege) is not an error; an index outside
    // 0..6 raises KException "Could not set thread priority." (code 0).
    void SetPriority(int32_t index);
    // [any thread] Sets the stop flag and releases the wake-up semaphore once.
    void RequestStop();
    // [any thread] True at once without a system thread. Otherwise waits (-1: without limit) for
    // the body to end, then forgets the system thread: result -2, stop flag cleared, true. False
    // when the time-out passed first or when called from the body itself.
    bool Wait(int32_t timeoutMs = -1);
    // [any thread] Stops and joins. A self-deleting thread is only asked to stop (it deletes itself
    // when its body ends), or deleted at once when its body never ran.
    void Terminate();
    // [any thread] RequestStop, then Wait without limit.
    void StopAndWait()
    {
        RequestStop();
        Wait(-1);
    }

    bool IsStopRequested() const { return stopFlag_.Get(); }  // [any thread]
    // [worker] Waits on the wake-up semaphore; true when woken (by RequestStop, for instance).
    bool WaitForWakeUp(int32_t timeoutMs) { return wakeUp_.Lock(timeoutMs) == 0; }
    KSemaphore& GetWakeUp() { return wakeUp_; }
    KLockedFlag& GetStopFlag() { return stopFlag_; }

    // [any thread] Where completion is posted; null posts nothing. Set before Start.
    void SetProcessor(KEventProcessor* processor) { processor_.store(processor); }
    KEventProcessor* GetProcessor() const { return processor_.load(); }  // [any thread]
    // [any thread] When set, the object deletes itself after its body ends (also when it was
    // stopped before its body began). Set before Start: once started, the object may go away at
    // any moment.
    void SetSelfDelete(bool selfDelete) { selfDelete_.store(selfDelete); }
    bool IsSelfDelete() const { return selfDelete_.load(); }  // [any thread]

    bool HasSystemThread() const;  // [any thread]
    // [any thread] The body's result; -2 while no run has ended (and again after Wait).
    int32_t GetResult() const { return result_.load(); }
    // [any thread] The exit code of the last run that ended (the result, or -1 when the body
    // raised); -2 before any. Kept after Wait.
    int32_t GetExitCode() const { return exitCode_.load(); }

    // [worker] Posted with the thread as sender when the body ends and a processor is set.
    KEvent<KOnThreadNotifyParams> OnThreadFinished;

private:
    friend void KThreadProc(void* argument);

    std::shared_ptr<KOS::Thread> CurrentHandle() const;
    void CreateSystemThreadLocked();
    void ForgetHandle(const std::shared_ptr<KOS::Thread>& handle);

    std::shared_ptr<KOS::Thread> handle_;  // guarded by mutex_
    std::atomic<int32_t> result_{-2};
    std::atomic<int32_t> exitCode_{-2};
    std::atomic<bool> selfDelete_{false};
    KLockedFlag stopFlag_;
    KSemaphore wakeUp_{0, 0x7FFFFFFF};
    mutable KMutex mutex_;
    std::atomic<KEventProcessor*> processor_{nullptr};
};

// [worker] The procedure of every system thread: runs the body in a guard and reports completion.
void KThreadProc(void* argument);

// The index of a priority name, compared without regard to case; 0 for an empty or unknown name.
int32_t KThreadPriorityFromName(const KString& name);

// [any thread] Suspends the calling thread for that many milliseconds (negative: none).
void KSleep(int32_t milliseconds);
