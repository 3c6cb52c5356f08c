// Locks of the framework: the plain synchronizers (KLock, KMutex, KSemaphore) with their
// scoped guards and the global lock of the event system, the emulated reader/writer lock
// (KSynchronizationObject, KERWLock), and the small counters and the guarded flag.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/KObjectList.h"  // KObject

namespace KOS
{
class ThreadLocalSlot;
}

// ---------------------------------------------------------------- plain synchronizers

// A lock that is taken and given back. Lock answers 0 when the lock was acquired and 1 when
// it was not; the time-out is in milliseconds, -1 waits without limit.
class KSynchronizer
{
public:
    virtual ~KSynchronizer();
    virtual int32_t Lock(int32_t timeoutMs) = 0;  // [any thread]
    virtual void Unlock() = 0;                    // [any thread] the one that holds it
};

// [any thread] Every operation. Re-entrant lock of the calling thread. Time-out 0 only tries (1
// when another thread holds it); every other time-out, -1 included, waits without limit. Must not
// be destroyed while held. Also usable as a standard lockable (std::unique_lock<KLock>).
class KLock : public KSynchronizer
{
public:
    KLock() = default;
    ~KLock() override;
    KLock(const KLock&) = delete;
    KLock& operator=(const KLock&) = delete;

    int32_t Lock(int32_t timeoutMs) override;
    void Unlock() override;

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;  // the one standard mutex KLock wraps
};

// [any thread] Every operation. Re-entrant mutex with a real time-out. A mutex whose owner thread
// ended without giving it back is abandoned: the next Lock takes it and answers 0. A mutex made
// without a handle answers 0 at once and Unlock does nothing. Unlock by a thread that does not own
// it does nothing.
class KMutex : public KSynchronizer
{
public:
    explicit KMutex(bool createHandle = true);
    ~KMutex() override;
    KMutex(const KMutex&) = delete;
    KMutex& operator=(const KMutex&) = delete;

    // Negative time-outs wait without limit.
    int32_t Lock(int32_t timeoutMs) override;
    void Unlock() override;
    bool HasHandle() const { return state_ != nullptr; }

    struct State;

private:
    std::shared_ptr<State> state_;
};

// [any thread] Every operation. Counting semaphore. Lock waits until the count is above 0 and
// takes one (0), or answers 1 when the time-out passes first (0 only looks; negative waits without
// limit). Unlock adds one unless the count is at the maximum.
class KSemaphore : public KSynchronizer
{
public:
    explicit KSemaphore(int32_t initialCount = 0, int32_t maximumCount = 0x7FFFFFFF);
    KSemaphore(const KSemaphore&) = delete;
    KSemaphore& operator=(const KSemaphore&) = delete;

    int32_t Lock(int32_t timeoutMs) override;
    void Unlock() override;
    int32_t GetCount() const;

private:
    mutable std::mutex mutex_;  // std::mutex, not KLock: the condition variable below waits on it
    std::condition_variable signalled_;
    int32_t count_;
    int32_t maximum_;
};

// [any thread] Calls Lock (time-out) and raises KException "Could not acquire mutex." (code 0)
// when it answers non-zero; the destructor unlocks. A null synchronizer holds nothing and never raises.
class KScopedLock
{
public:
    explicit KScopedLock(KSynchronizer& synchronizer, int32_t timeoutMs = -1);
    explicit KScopedLock(KSynchronizer* synchronizer, int32_t timeoutMs = -1);
    // Takes over a lock the caller holds already (after a successful try, say) and gives it back
    // at the end of the scope.
    enum AdoptTag
    {
        Adopt
    };
    KScopedLock(KSynchronizer& synchronizer, AdoptTag) noexcept : synchronizer_(&synchronizer) {}
    ~KScopedLock();
    KScopedLock(const KScopedLock&) = delete;
    KScopedLock& operator=(const KScopedLock&) = delete;

private:
    KSynchronizer* synchronizer_;
};

// ---------------------------------------------------------------- the global lock

// The lock of the event system (handler lists, the event processor's queue, target lifetimes).
// It is always the innermost lock and never held while a handler runs. By default a re-entrant
// KLock that lives until the process ends; a framework host may install its own, which must be
// re-entrant too. Null puts the default back. Install only while no other thread uses it.
KSynchronizer* KGetGlobalLock();  // [any thread]
// [host set-up] Before any other thread uses the global lock (KLibraryDLLInitialize, tests).
void KSetGlobalLock(KSynchronizer* lock);

// [any thread] Locks the global lock (time-out -1) for its scope.
class KGlobalLockGuard
{
public:
    KGlobalLockGuard();
    ~KGlobalLockGuard();
    KGlobalLockGuard(const KGlobalLockGuard&) = delete;
    KGlobalLockGuard& operator=(const KGlobalLockGuard&) = delete;

private:
    KSynchronizer* lock_;
};

// [any thread] One hold of the global lock that can be given back and taken again inside its scope; the
// destructor gives it back when it is held. Lets the event machinery call handlers unlocked.
class KGlobalLockHold
{
public:
    explicit KGlobalLockHold(bool lockNow = true);
    ~KGlobalLockHold();
    KGlobalLockHold(const KGlobalLockHold&) = delete;
    KGlobalLockHold& operator=(const KGlobalLockHold&) = delete;

    void Lock();
    void Unlock();
    bool IsHeld() const { return held_; }

private:
    KSynchronizer* lock_ = nullptr;
    bool held_ = false;
};

// ---------------------------------------------------------------- emulated locks

// A lock with modes whose acquisition rules are written by the derived class. The hooks run
// under the inner lock; waiting threads sleep on a condition of the inner lock and test again
// after every change of the object's state.
class KSynchronizationObject : public KObject
{
public:
    KSynchronizationObject() = default;
    ~KSynchronizationObject() override;
    KSynchronizationObject(const KSynchronizationObject&) = delete;
    KSynchronizationObject& operator=(const KSynchronizationObject&) = delete;

    // [any thread] The upper four bits of the mode word are flags. Answers 0 when acquired, 1 when
    // the time-out passed first. -1 waits without limit; 0, and any other negative value, tries once.
    int32_t Acquire(int32_t modeWord, int32_t timeoutMs);
    // [any thread] Gives one hold back. When that leaves the object free and bit 30 of the mode word is
    // clear, the processor is yielded once so that waiting threads run.
    void Release(int32_t modeWord);

    static constexpr int32_t ModeMask = 0x0FFFFFFF;
    static constexpr int32_t NoYieldFlag = 0x40000000;

protected:
    virtual void BeginWait(int32_t mode);
    virtual bool CanAcquire(int32_t mode) = 0;
    virtual void MarkAcquired(int32_t mode);
    virtual void EndWait(bool granted, int32_t mode);
    // Answers true when the object is now held by nobody.
    virtual bool ReleaseHold(int32_t mode);

    KLock& InnerLock() const { return inner_; }

private:
    mutable KLock inner_;
    std::condition_variable_any changed_;  // waits with inner_ held through a std::unique_lock
};

// Re-entrant reader/writer lock with upgrade; mode 0 = shared, 1 = exclusive. Writers are
// preferred: once a writer waits, threads without holds cannot start reading. A thread that
// holds shared holds may take exclusive access when every shared hold belongs to threads that
// wait for exclusive access themselves. Each thread may nest 65535 shared and 32767 exclusive
// holds; one more raises KException "Could not acquire emulated synchronization object.".
class KERWLock : public KSynchronizationObject
{
public:
    enum Mode : int32_t
    {
        Shared = 0,
        Exclusive = 1
    };

    // Raises KException "Could not create thread local storage." (code 0) without a free slot.
    KERWLock();
    ~KERWLock() override;

    // [any thread] The counts, read under the inner lock.
    int32_t GetReaders() const;
    int32_t GetWriters() const;
    int32_t GetPendingWriters() const;
    int32_t GetPendingWritersReads() const;
    // [any thread] The calling thread's word: low 16 bits its shared holds, high 16 bits its exclusive holds.
    uint32_t GetThreadWord() const;

    static constexpr uint32_t MaxSharedHolds = 0xFFFF;
    static constexpr uint32_t MaxExclusiveHolds = 0x7FFF;

protected:
    void BeginWait(int32_t mode) override;
    bool CanAcquire(int32_t mode) override;
    void MarkAcquired(int32_t mode) override;
    void EndWait(bool granted, int32_t mode) override;
    bool ReleaseHold(int32_t mode) override;

private:
    uint32_t ThreadWord() const;
    void SetThreadWord(uint32_t word);

    std::unique_ptr<KOS::ThreadLocalSlot> slot_;
    int32_t readers_ = 0;
    int32_t writers_ = 0;
    int32_t pendingWriters_ = 0;
    int32_t pendingWritersReads_ = 0;
};

// [any thread] Acquire (mode, time-out) for its scope; a non-zero answer raises KException
// "Could not acquire emulated synchronization object." (code 0). A null object holds nothing.
class KScopedSynchronizationLock
{
public:
    KScopedSynchronizationLock(KSynchronizationObject* object, int32_t mode, int32_t timeoutMs = -1);
    KScopedSynchronizationLock(KSynchronizationObject& object, int32_t mode, int32_t timeoutMs = -1);
    ~KScopedSynchronizationLock();
    KScopedSynchronizationLock(const KScopedSynchronizationLock&) = delete;
    KScopedSynchronizationLock& operator=(const KScopedSynchronizationLock&) = delete;

private:
    KSynchronizationObject* object_;
    int32_t mode_;
};

// ---------------------------------------------------------------- flags and counters

// [any thread] Every operation. A flag together with the lock that guards it (the stop flag of a thread).
class KLockedFlag
{
public:
    explicit KLockedFlag(bool value = false) : value_(value) {}
    KLockedFlag(const KLockedFlag&) = delete;
    KLockedFlag& operator=(const KLockedFlag&) = delete;

    bool Get() const;
    void Set(bool value);

private:
    mutable KLock lock_;
    bool value_;
};

// Decrements the counter it points at when the scope ends, also when an exception passes.
// The owner increments the counter as it enters the section (or passes increment = true).
class KScopedCounter
{
public:
    explicit KScopedCounter(int32_t* counter, bool increment = false) : counter_(counter)
    {
        if (counter_ && increment)
            ++*counter_;
    }
    ~KScopedCounter()
    {
        if (counter_)
            --*counter_;
    }
    KScopedCounter(const KScopedCounter&) = delete;
    KScopedCounter& operator=(const KScopedCounter&) = delete;

private:
    int32_t* counter_;
};

// The nesting depth of the window messages in progress and the thread that handles them.
class MessageLoopCounter
{
public:
    int32_t GetCount() const;         // [any thread]
    uint64_t GetOwnerThread() const;  // [any thread]

    // [any thread] Counting guard (checkOnly false): count + 1 and owner = the calling thread, count - 1 at
    // the end. Check-only guard: raises KException "MessageLoopCounter not available." (code 0)
    // when another thread is inside a counted call; does nothing at the end.
    class Guard
    {
    public:
        Guard(MessageLoopCounter& counter, bool checkOnly);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        MessageLoopCounter& counter_;
        bool checkOnly_;
    };

private:
    int32_t count_ = 0;
    uint64_t ownerThread_ = 0;
    mutable KLock lock_;
};
