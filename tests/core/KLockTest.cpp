/*
 * Tests the locks, guards and counters with real threads, because a hold belongs to the thread
 * that took it and a refusal can often be seen only from another one. A result of 0 means taken
 * and 1 means not taken in time. Short probes run through std::async, whose get() waits for the
 * probe and brings its result back to the test. Where several threads must meet in a fixed order,
 * latches tell that a thread has arrived and gates keep it there until the test lets it go.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestGate.h"
#include "core/KException.h"
#include "core/KLock.h"
#include "platform/os/KOSThread.h"

namespace
{

using namespace std::chrono_literals;

// Polls a condition that another thread makes true; false when it stays false far longer
// than any correct run needs.
template <class F>
bool Eventually(F condition)
{
    // The steady clock is not affected by changes to the system time. The condition is tried
    // before the deadline is looked at, so it runs at least once. It runs on the calling thread
    // while others work, so it must read atomics or values the lock hands out.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

std::string MessageOf(const KException& e) { return e.GetMessage().ToUTF8(); }

// A thread that takes a synchronizer, holds it until released, then gives it back.
class Holder
{
public:
    // Returns only when the thread's Lock call has come back, so a test can build on the lock
    // being held from the next line on. Lock and Unlock run on the same thread, as the owner has
    // to be the one that gives a lock back.
    explicit Holder(KSynchronizer& s)
        : thread_([this, &s] {
              // Stored before the latch is counted down, which makes it visible to the
              // constructing thread without a lock of its own.
              result_ = s.Lock(-1);
              held_.count_down();
              release_.Wait();
              s.Unlock();
          })
    {
        held_.wait();
    }
    ~Holder()
    {
        // Must come before the join, or the join would wait for a thread that is still standing at
        // the gate. A test may have called Release already, in which case the gate is opened
        // twice.
        Release();
        thread_.join();
    }
    void Release() { release_.Open(); }
    int32_t Result() const { return result_; }

private:
    std::latch held_{1};
    KTestGate release_;
    int32_t result_ = -1;
    // Last on purpose: members are built in the order of declaration, and the thread uses the
    // latch, the gate and the result as soon as it starts.
    std::thread thread_;
};

// ---------------------------------------------------------------- KLock

TEST(KLockTest, TryAnswersOneWhenAnotherThreadHoldsItAndZeroOnReentry)
{
    KLock lock;
    {
        Holder holder(lock);
        EXPECT_EQ(lock.Lock(0), 1);
    }
    // Free again: the calling thread takes it, and takes it again while holding it.
    ASSERT_EQ(lock.Lock(0), 0);
    // Each successful take adds a hold. After three takes, two calls of Unlock leave one hold, and
    // the probe from another thread still gets 1.
    EXPECT_EQ(lock.Lock(0), 0);
    EXPECT_EQ(lock.Lock(-1), 0);
    lock.Unlock();
    lock.Unlock();
    // Still held once: another thread cannot get it.
    EXPECT_EQ(std::async(std::launch::async, [&] { return lock.Lock(0); }).get(), 1);
    lock.Unlock();
    EXPECT_EQ(std::async(std::launch::async,
                         [&] {
                             // The probe gives the lock back itself when it got it, since no other
                             // thread could do that after it has ended.
                             int32_t r = lock.Lock(0);
                             if (r == 0)
                                 lock.Unlock();
                             return r;
                         })
                  .get(),
              0);
}

TEST(KLockTest, EveryNonZeroTimeOutWaitsWithoutLimit)
{
    // Covers the endless wait, two positive time-outs and a negative one other than -1; for KLock
    // all of them mean waiting without limit.
    for (int32_t timeout : {-1, 1, 5, -7})
    {
        SCOPED_TRACE(timeout);
        KLock lock;
        Holder holder(lock);
        auto waiter = std::async(std::launch::async, [&] {
            int32_t r = lock.Lock(timeout);
            if (r == 0)
                lock.Unlock();
            return r;
        });
        // Far longer than the time-out: a waiter that gave up would be done by now.
        EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
        // With the holder gone the waiter finishes, and get() returns 0 and not a time-out.
        holder.Release();
        EXPECT_EQ(waiter.get(), 0);
    }
}

// Two objects that live one after the other in the same storage (as on a stack) have nothing to
// do with each other: the second pair taking its locks in the other order is no inversion. Built
// for the thread sanitizer as well, which fails the program here when a lock's end goes unnoticed
// and the new locks inherit the old ones' order.
TEST(KLockTest, ALockInTheStorageOfAnEndedOneStartsWithoutItsHistory)
{
    // Raw memory with the right size and alignment, so the test itself decides that new locks
    // reuse the addresses of ended ones.
    alignas(KLock) unsigned char storage[2][sizeof(KLock)];
    // The outer lock sits in slot 0, then in slot 1, then in slot 0 again, so the second round
    // takes the two addresses in the opposite order.
    for (const auto& [first, second] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 1}})
    {
        KLock* a = new (storage[first]) KLock();
        KLock* b = new (storage[second]) KLock();
        {
            std::lock_guard<KLock> outer(*a);
            std::lock_guard<KLock> inner(*b);
            // Held by this thread only.
            EXPECT_EQ(std::async(std::launch::async, [&] { return b->Lock(0); }).get(), 1);
        }
        // Objects made by placement new need an explicit destructor call. It comes after the inner
        // block because the guards still have to unlock the locks at its end.
        b->~KLock();
        a->~KLock();
    }
    // A lock that is still free when it ends, made again in its place, works as a fresh one.
    KLock* again = new (storage[0]) KLock();
    EXPECT_EQ(again->Lock(0), 0);
    again->Unlock();
    again->~KLock();
}

// ---------------------------------------------------------------- KMutex

TEST(KMutexTest, FiniteTimeOutFailsWhileHeldAndRecursionSucceeds)
{
    KMutex mutex;
    ASSERT_TRUE(mutex.HasHandle());
    {
        Holder holder(mutex);
        // Checked first, because the refusals below prove nothing unless the other thread really
        // holds the mutex.
        ASSERT_EQ(holder.Result(), 0);
        // Both a plain try and a wait of 20 milliseconds end in 1: here, unlike with KLock, a
        // finite time-out is kept.
        EXPECT_EQ(mutex.Lock(0), 1);
        EXPECT_EQ(mutex.Lock(20), 1);
    }
    ASSERT_EQ(mutex.Lock(0), 0);
    // The owner takes it again without waiting. One of the two holds is then given back, and the
    // remaining one keeps the other thread out.
    EXPECT_EQ(mutex.Lock(20), 0);
    mutex.Unlock();
    EXPECT_EQ(std::async(std::launch::async, [&] { return mutex.Lock(0); }).get(), 1);
    mutex.Unlock();
}

TEST(KMutexTest, InfiniteWaitEndsWhenTheOwnerGivesItBack)
{
    KMutex mutex;
    Holder holder(mutex);
    auto waiter = std::async(std::launch::async, [&] {
        int32_t r = mutex.Lock(-1);
        if (r == 0)
            mutex.Unlock();
        return r;
    });
    // Still waiting after 50 milliseconds means that -1 was not taken for a try or a short wait.
    EXPECT_EQ(waiter.wait_for(50ms), std::future_status::timeout);
    holder.Release();
    EXPECT_EQ(waiter.get(), 0);
}

TEST(KMutexTest, AbandonedMutexIsTakenWithZero)
{
    KMutex mutex;
    std::thread([&] { ASSERT_EQ(mutex.Lock(-1), 0); }).join();  // ends without Unlock
    // A mutex left behind by an ended thread is taken like a free one, with no separate result.
    // The limit of one second turns a mutex that stays lost into a failed test and not a hang.
    EXPECT_EQ(mutex.Lock(1000), 0);
    mutex.Unlock();
    // One Unlock must be enough to free it, so the hold of the ended thread may not be added to
    // the new owner's.
    EXPECT_EQ(std::async(std::launch::async,
                         [&] {
                             int32_t r = mutex.Lock(0);
                             if (r == 0)
                                 mutex.Unlock();
                             return r;
                         })
                  .get(),
              0);
}

TEST(KMutexTest, UnlockByAnotherThreadDoesNothing)
{
    KMutex mutex;
    ASSERT_EQ(mutex.Lock(-1), 0);
    std::thread([&] {
        // The thread's own try right after this shows the effect: if the foreign Unlock had
        // worked, the mutex would be free and the answer 0.
        mutex.Unlock();
        EXPECT_EQ(mutex.Lock(0), 1);
    }).join();
    mutex.Unlock();
}

TEST(KMutexTest, MutexWithoutHandleAlwaysAnswersZero)
{
    // Without a handle there is nothing to wait for. The second thread gets 0 although the first
    // has not unlocked, so such a mutex keeps nobody out.
    KMutex mutex(false);
    EXPECT_FALSE(mutex.HasHandle());
    EXPECT_EQ(mutex.Lock(0), 0);
    EXPECT_EQ(std::async(std::launch::async, [&] { return mutex.Lock(0); }).get(), 0);
    mutex.Unlock();
}

// ---------------------------------------------------------------- KSemaphore

TEST(KSemaphoreTest, CountsAndTimesOut)
{
    // Starts with a count of zero, so the first try is refused. Two calls of Unlock raise the
    // count to 2 and allow exactly two takes. No owner is involved: the same thread may unlock
    // without having locked.
    KSemaphore semaphore;
    EXPECT_EQ(semaphore.Lock(0), 1);
    EXPECT_EQ(semaphore.Lock(10), 1);
    semaphore.Unlock();
    semaphore.Unlock();
    EXPECT_EQ(semaphore.GetCount(), 2);
    EXPECT_EQ(semaphore.Lock(0), 0);
    EXPECT_EQ(semaphore.Lock(10), 0);
    EXPECT_EQ(semaphore.Lock(0), 1);
}

TEST(KSemaphoreTest, ReleaseBeyondTheMaximumIsRefused)
{
    // Starts at 0 with a maximum of 1, so the second Unlock is dropped. A start value above the
    // maximum is cut down in the same way, 5 to 3.
    KSemaphore semaphore(0, 1);
    semaphore.Unlock();
    semaphore.Unlock();
    EXPECT_EQ(semaphore.GetCount(), 1);
    EXPECT_EQ(KSemaphore(5, 3).GetCount(), 3);
}

TEST(KSemaphoreTest, ReleaseWakesALongWait)
{
    KSemaphore semaphore;
    std::latch waiting(1);
    auto waiter = std::async(std::launch::async, [&] {
        // Tells only that the thread has started, not that it is waiting yet. If Unlock comes
        // first, the count is already 1 and Lock takes it at once, so the test holds in either
        // order.
        waiting.count_down();
        return semaphore.Lock(60000);
    });
    waiting.wait();
    semaphore.Unlock();
    // Ten seconds is far below the minute given to Lock, so a missed wake-up shows as a failure
    // here and cannot pass as a late success.
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiter.get(), 0);
}

// ---------------------------------------------------------------- scoped guards

TEST(KScopedLockTest, HoldsForItsScope)
{
    KSemaphore semaphore(1, 1);
    {
        KScopedLock guard(semaphore, -1);
        // The count makes the hold visible: 1 before the guard, 0 inside its scope, 1 again behind
        // it.
        EXPECT_EQ(semaphore.GetCount(), 0);
    }
    EXPECT_EQ(semaphore.GetCount(), 1);
}

TEST(KScopedLockTest, FailureRaisesAndGivesNothingBack)
{
    KSemaphore semaphore;
    try
    {
        KScopedLock guard(semaphore, 0);
        FAIL() << "acquired an empty semaphore";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(MessageOf(e), "Could not acquire mutex.");
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
    // The constructor threw, so no destructor runs and nothing is unlocked. An extra Unlock would
    // have raised the count to 1.
    EXPECT_EQ(semaphore.GetCount(), 0);

    KLock lock;
    Holder holder(lock);
    // Same rule with a lock whose try fails because another thread holds it.
    EXPECT_THROW(KScopedLock(lock, 0), KException);
}

TEST(KScopedLockTest, NullSynchronizerHoldsNothing)
{
    // The cast gives the null pointer the type the constructor expects. A null synchronizer counts
    // as success, even with a time-out of 0.
    EXPECT_NO_THROW({ KScopedLock guard(static_cast<KSynchronizer*>(nullptr), 0); });
}

// Records what the global lock is asked for.
class CountingSynchronizer : public KSynchronizer
{
public:
    int32_t Lock(int32_t timeoutMs) override
    {
        // The inner lock is taken first, so the fields below are changed only by the thread
        // holding it. The wait has no limit whatever time-out was asked for, which is why the
        // result can be a fixed 0.
        inner.Lock(-1);
        lastTimeout = timeoutMs;
        ++locks;
        return 0;
    }
    void Unlock() override
    {
        // Counted while the inner lock is still held; after the next call another thread could be
        // writing the same fields.
        ++unlocks;
        inner.Unlock();
    }
    KLock inner;
    int32_t lastTimeout = 0;
    int locks = 0;
    int unlocks = 0;
};

TEST(KGlobalLockTest, GuardUsesTheInstalledLockAndNullRestoresTheDefault)
{
    KSynchronizer* standard = KGetGlobalLock();
    ASSERT_NE(standard, nullptr);
    {
        // The default is re-entrant.
        KGlobalLockGuard outer;
        KGlobalLockGuard inner;
        // A third hold on top of the two guards. It needs its own Unlock, since the guards give
        // back one hold each.
        EXPECT_EQ(standard->Lock(0), 0);
        standard->Unlock();
    }
    CountingSynchronizer counting;
    // The installed lock lives on this test's stack, so it has to be replaced before the test
    // ends. The guards are closed around each change, so that each one unlocks the lock it took.
    KSetGlobalLock(&counting);
    {
        KGlobalLockGuard guard;
        EXPECT_EQ(counting.locks, 1);
        // The guard asks for an endless wait and therefore has no failure to report to its user.
        EXPECT_EQ(counting.lastTimeout, -1);
    }
    EXPECT_EQ(counting.unlocks, 1);
    KSetGlobalLock(nullptr);
    // Null brings back the very lock that was there at the start, not a new one.
    EXPECT_EQ(KGetGlobalLock(), standard);
}

TEST(KGlobalLockTest, HoldGivesBackOnlyWhatItTook)
{
    KSynchronizer* global = KGetGlobalLock();
    {
        KGlobalLockHold hold;
        EXPECT_TRUE(hold.IsHeld());
        // Gives the lock back before the scope ends. The probe that follows can take it, and the
        // destructor must then not unlock a second time.
        hold.Unlock();
        EXPECT_FALSE(hold.IsHeld());
        EXPECT_EQ(std::async(std::launch::async,
                             [&] {
                                 int32_t r = global->Lock(0);
                                 if (r == 0)
                                     global->Unlock();
                                 return r;
                             })
                      .get(),
                  0);
        // Takes it again, and this time leaves the release to the destructor. The last probe gets
        // 0 only if that release happened.
        hold.Lock();
        EXPECT_EQ(std::async(std::launch::async, [&] { return global->Lock(0); }).get(), 1);
    }
    EXPECT_EQ(std::async(std::launch::async,
                         [&] {
                             int32_t r = global->Lock(0);
                             if (r == 0)
                                 global->Unlock();
                             return r;
                         })
                  .get(),
              0);
}

// ---------------------------------------------------------------- KERWLock

constexpr int32_t S = KERWLock::Shared;
// Acquire returns 0 when the hold is granted and 1 when it is not. A time-out of -1 waits without
// limit and 0 only tries.
constexpr int32_t X = KERWLock::Exclusive;

TEST(KERWLockTest, SharedHoldsUpgradeWhenNobodyElseHoldsIt)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(S, -1), 0);
    ASSERT_EQ(lock.Acquire(S, -1), 0);
    ASSERT_EQ(lock.Acquire(X, 0), 0);
    // The thread word keeps this thread's shared holds in the low 16 bits and its exclusive holds
    // above them. Two reads and one write give 2 + 65536 = 65538.
    EXPECT_EQ(lock.GetThreadWord(), 2u | (1u << 16));
    // Readers are counted by holds, not by threads: both belong to this one. That is also why the
    // upgrade could be granted at once.
    EXPECT_EQ(lock.GetReaders(), 2);
    EXPECT_EQ(lock.GetWriters(), 1);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    EXPECT_EQ(lock.GetPendingWritersReads(), 0);
    // Another thread can neither read nor write now.
    EXPECT_EQ(std::async(std::launch::async, [&] { return lock.Acquire(S, 0); }).get(), 1);
    EXPECT_EQ(std::async(std::launch::async, [&] { return lock.Acquire(X, 0); }).get(), 1);
    // Each hold is given back with the mode it was taken in; releasing the exclusive hold leaves
    // the two reads in place.
    lock.Release(X);
    lock.Release(S);
    lock.Release(S);
    EXPECT_EQ(lock.GetThreadWord(), 0u);
    EXPECT_EQ(lock.GetReaders(), 0);
    EXPECT_EQ(lock.GetWriters(), 0);
}

TEST(KERWLockTest, WriterMayReadAndNestWrites)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(X, -1), 0);
    EXPECT_EQ(lock.Acquire(S, 0), 0);
    EXPECT_EQ(lock.Acquire(X, 0), 0);
    // One read and two writes: 1 + 2 * 65536 = 131073.
    EXPECT_EQ(lock.GetThreadWord(), 1u | (2u << 16));
    // The holds need not be released in reverse order: the read goes while one exclusive hold is
    // still there.
    lock.Release(X);
    lock.Release(S);
    lock.Release(X);
    EXPECT_EQ(lock.GetThreadWord(), 0u);
}

TEST(KERWLockTest, ReadersShareAndAWriterWaitsForThemAll)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(S, -1), 0);
    EXPECT_EQ(std::async(std::launch::async,
                         [&] {
                             int32_t r = lock.Acquire(S, 0);
                             if (r == 0)
                                 lock.Release(S);
                             return r;
                         })
                  .get(),
              0);
    // The shared hold of this thread blocks the writer for the full 20, and it gives up.
    EXPECT_EQ(std::async(std::launch::async, [&] { return lock.Acquire(X, 20); }).get(), 1);
    // A writer that timed out must take itself off the waiting count, because waiting writers keep
    // new readers out.
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    lock.Release(S);
    EXPECT_EQ(std::async(std::launch::async,
                         [&] {
                             int32_t r = lock.Acquire(X, 0);
                             if (r == 0)
                                 lock.Release(X);
                             return r;
                         })
                  .get(),
              0);
}

// A holds shared; B waits for exclusive; C (no holds) cannot start reading; A nests another
// shared hold at once. Then B gets the lock when A is done, and C when B is done.
TEST(KERWLockTest, WaitingWriterKeepsNewReadersOutButNotNestedOnes)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(S, -1), 0);  // A is this thread

    std::atomic<bool> writerIn{false};
    KTestGate writerRelease;
    std::thread writer([&] {
        EXPECT_EQ(lock.Acquire(X, -1), 0);
        writerIn = true;
        writerRelease.Wait();
        lock.Release(X);
    });
    // The following refusals depend on the writer being registered as waiting. Without this step C
    // could come first and be let in.
    ASSERT_TRUE(Eventually([&] { return lock.GetPendingWriters() == 1; }));
    // The waiting writer has no shared holds of its own, so there are no reads to set off against
    // the reader count.
    EXPECT_EQ(lock.GetPendingWritersReads(), 0);

    // C: a try and a bounded wait both fail while the writer waits.
    EXPECT_EQ(std::async(std::launch::async, [&] { return lock.Acquire(S, 0); }).get(), 1);
    EXPECT_EQ(std::async(std::launch::async, [&] { return lock.Acquire(S, 30); }).get(), 1);
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        EXPECT_EQ(lock.Acquire(S, -1), 0);
        readerIn = true;
        // Holds without further timing: the writer sets the flag before it releases, and this
        // thread can get in only after that release.
        EXPECT_TRUE(writerIn.load());  // the writer came first
        lock.Release(S);
    });

    // A nests at once.
    EXPECT_EQ(lock.Acquire(S, 0), 0);
    // Both holds are A's. A nested read must not queue behind the writer, because the writer is
    // waiting for A's first hold and neither would ever go on.
    EXPECT_EQ(lock.GetReaders(), 2);
    EXPECT_FALSE(writerIn.load());
    EXPECT_FALSE(readerIn.load());
    lock.Release(S);
    lock.Release(S);

    ASSERT_TRUE(Eventually([&] { return writerIn.load(); }));
    // The writer stands at its gate with the lock held, so C is still outside. Opening the gate
    // lets the writer leave and C follow.
    EXPECT_FALSE(readerIn.load());
    writerRelease.Open();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerIn.load());
    EXPECT_EQ(lock.GetReaders(), 0);
    EXPECT_EQ(lock.GetWriters(), 0);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
}

TEST(KERWLockTest, FailedTryLeavesThePendingCountsAsTheyWere)
{
    KERWLock lock;
    KTestGate ownerRelease;
    std::latch owned(1);
    std::thread owner([&] {
        ASSERT_EQ(lock.Acquire(X, -1), 0);
        owned.count_down();
        ownerRelease.Wait();
        lock.Release(X);
    });
    // Makes sure that the owner writes before the tries below are made.
    owned.wait();
    KTestGate waiterRelease;
    std::thread waiter([&] {
        ASSERT_EQ(lock.Acquire(S, -1), 0);  // waits behind the owner, holds nothing meanwhile
        lock.Release(S);
        EXPECT_EQ(lock.Acquire(X, -1), 0);
        waiterRelease.Wait();
        lock.Release(X);
    });

    // This thread holds nothing; the owner writes.
    EXPECT_EQ(lock.Acquire(X, 0), 1);
    // The waiter asks for a shared hold at this stage, so it is not counted among the writers. A
    // failed try or a timed-out wait has to leave both counts at zero.
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    EXPECT_EQ(lock.GetPendingWritersReads(), 0);
    EXPECT_EQ(lock.Acquire(S, 0), 1);
    EXPECT_EQ(lock.Acquire(X, 25), 1);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    EXPECT_EQ(lock.GetPendingWritersReads(), 0);
    EXPECT_EQ(lock.Acquire(X, -5), 1);  // other negative time-outs only try
    EXPECT_EQ(lock.GetThreadWord(), 0u);

    ownerRelease.Open();
    owner.join();
    // The owner has been joined, so the one writer seen here is the waiter, which has passed its
    // read and now holds the lock exclusively.
    ASSERT_TRUE(Eventually([&] { return lock.GetWriters() == 1; }));
    EXPECT_EQ(lock.Acquire(X, 0), 1);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    waiterRelease.Open();
    waiter.join();
}

// Two readers both ask to write: the second finds every shared hold waiting and gets it; the
// first keeps its read and gets the lock only when the other gave back everything.
TEST(KERWLockTest, OfTwoUpgradingReadersOneWinsAndTheOtherWaits)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(S, -1), 0);
    std::latch otherReads(1);
    std::atomic<bool> otherWrites{false};
    KTestGate otherRelease;
    std::thread other([&] {
        ASSERT_EQ(lock.Acquire(S, -1), 0);
        otherReads.count_down();
        EXPECT_EQ(lock.Acquire(X, -1), 0);
        otherWrites = true;
        EXPECT_EQ(lock.GetThreadWord(), 1u | (1u << 16));
        otherRelease.Wait();
        lock.Release(X);
        lock.Release(S);
    });
    otherReads.wait();
    // The other thread is now waiting to upgrade and keeps its read, which is why the next line
    // finds one read belonging to a waiting writer.
    ASSERT_TRUE(Eventually([&] { return lock.GetPendingWriters() == 1; }));
    EXPECT_EQ(lock.GetPendingWritersReads(), 1);
    EXPECT_FALSE(otherWrites.load());

    // Now every shared hold belongs to a waiting writer: this thread gets it.
    ASSERT_EQ(lock.Acquire(X, 0), 0);
    // The try succeeded by this sum: of two shared holds one is this thread's own and one belongs
    // to the waiting writer, so nobody is left who is really reading. The other thread remains on
    // the waiting count meanwhile.
    EXPECT_EQ(lock.GetPendingWriters(), 1);
    EXPECT_EQ(lock.GetPendingWritersReads(), 1);
    EXPECT_FALSE(otherWrites.load());
    lock.Release(X);
    // The other thread's read stays, and so does this one: it still waits.
    EXPECT_FALSE(otherWrites.load());
    // Until here this thread's read stood in the way. With it gone, the only shared hold left is
    // the other thread's own, and its upgrade goes through.
    lock.Release(S);
    ASSERT_TRUE(Eventually([&] { return otherWrites.load(); }));
    otherRelease.Open();
    other.join();
    EXPECT_EQ(lock.GetReaders(), 0);
    EXPECT_EQ(lock.GetWriters(), 0);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    EXPECT_EQ(lock.GetPendingWritersReads(), 0);
}

TEST(KERWLockTest, ExclusiveHoldsExcludeEachOtherAndReaders)
{
    KERWLock lock;
    // Each write raises it twice and passes through an odd number in between, so a reader that
    // sees an odd value got in during a write.
    int64_t value = 0;  // guarded by the lock; a broken exclusion is a data race
    int64_t writes = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                // About a third of the rounds read. Adding the thread number shifts the pattern,
                // so threads in the same round do different things and readers meet writers.
                if ((i + t) % 3 == 0)
                {
                    KScopedSynchronizationLock read(lock, S);
                    // A writer may have started waiting since the first read was taken. The nested
                    // one must still get in, or both would wait for each other.
                    KScopedSynchronizationLock nested(lock, S);
                    const int64_t seen = value;
                    EXPECT_EQ(seen % 2, 0);
                }
                else
                {
                    KScopedSynchronizationLock write(lock, X);
                    ++value;
                    // A read inside a write, taken while the value is odd; the exclusive hold must
                    // go on protecting it.
                    KScopedSynchronizationLock readToo(lock, S);
                    ++value;
                    ++writes;
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Of the 2000 rounds 667 are reads and 1333 are writes, so the value ends at 2666. A lost
    // increment would break the equation.
    EXPECT_EQ(value, 2 * writes);
    EXPECT_EQ(lock.GetReaders(), 0);
    EXPECT_EQ(lock.GetWriters(), 0);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    EXPECT_EQ(lock.GetPendingWritersReads(), 0);
}

TEST(KERWLockTest, ReleasingAModeThatIsNotHeldChangesNothing)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(S, -1), 0);
    // Only a read is held, so releasing an exclusive hold must touch neither the thread word nor
    // the writer count.
    lock.Release(X);
    EXPECT_EQ(lock.GetThreadWord(), 1u);
    EXPECT_EQ(lock.GetWriters(), 0);
    lock.Release(S);
    // One release more than there were takes. The counts have to stay at zero and not run below
    // it.
    lock.Release(S);
    EXPECT_EQ(lock.GetReaders(), 0);
    EXPECT_EQ(lock.GetThreadWord(), 0u);
}

TEST(KERWLockTest, NestingBeyondTheThreadWordRaises)
{
    KERWLock lock;
    for (uint32_t i = 0; i < KERWLock::MaxExclusiveHolds; ++i)
        ASSERT_EQ(lock.Acquire(X, 0), 0);
    // The limit raises even though an endless wait was asked for: waiting could not help, as the
    // holds are the thread's own.
    EXPECT_THROW(lock.Acquire(X, -1), KException);
    // The refused call left the word as it was and added no waiting writer, so the same number of
    // releases frees the lock completely.
    EXPECT_EQ(lock.GetThreadWord(), KERWLock::MaxExclusiveHolds << 16);
    EXPECT_EQ(lock.GetPendingWriters(), 0);
    for (uint32_t i = 0; i < KERWLock::MaxExclusiveHolds; ++i)
        lock.Release(X);

    for (uint32_t i = 0; i < KERWLock::MaxSharedHolds; ++i)
        ASSERT_EQ(lock.Acquire(S, 0), 0);
    // The same for shared holds. The exclusive half is still zero, so the word equals the number
    // of reads.
    EXPECT_THROW(lock.Acquire(S, 0), KException);
    EXPECT_EQ(lock.GetThreadWord(), KERWLock::MaxSharedHolds);
    for (uint32_t i = 0; i < KERWLock::MaxSharedHolds; ++i)
        lock.Release(S);
    EXPECT_EQ(lock.GetThreadWord(), 0u);
    EXPECT_EQ(lock.GetReaders(), 0);
}

TEST(KERWLockTest, ThreadWordsBelongToOneLock)
{
    KERWLock first;
    KERWLock second;
    ASSERT_EQ(first.Acquire(X, 0), 0);
    // This thread writes under the first lock, yet its word for the second is zero. With one word
    // for both locks, the read below would look like one nested in a write.
    EXPECT_EQ(second.GetThreadWord(), 0u);
    EXPECT_EQ(second.Acquire(S, 0), 0);
    EXPECT_EQ(second.GetThreadWord(), 1u);
    second.Release(S);
    first.Release(X);
}

TEST(KScopedSynchronizationLockTest, FailureRaisesAndReleasesNothing)
{
    KERWLock lock;
    std::latch owned(1);
    KTestGate release;
    std::thread owner([&] {
        ASSERT_EQ(lock.Acquire(X, -1), 0);
        owned.count_down();
        release.Wait();
        lock.Release(X);
    });
    owned.wait();
    try
    {
        // Waits 10 and then throws from the constructor, so no destructor runs and nothing is
        // released for this thread.
        KScopedSynchronizationLock guard(lock, S, 10);
        FAIL() << "read while another thread writes";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(MessageOf(e), "Could not acquire emulated synchronization object.");
        EXPECT_EQ(e.GetCode(), 0);
    }
    // The owner's hold is untouched by the failed guard.
    EXPECT_EQ(lock.GetWriters(), 1);
    release.Open();
    owner.join();
    {
        KScopedSynchronizationLock guard(lock, X);
        // One exclusive hold and no read gives 65536; after the scope the word is back at zero.
        EXPECT_EQ(lock.GetThreadWord(), 1u << 16);
    }
    EXPECT_EQ(lock.GetThreadWord(), 0u);
}

TEST(KScopedSynchronizationLockTest, NullObjectDoesNothing)
{
    // A null object is skipped, so there is neither a wait nor an exception.
    EXPECT_NO_THROW({ KScopedSynchronizationLock guard(static_cast<KSynchronizationObject*>(nullptr), 1, 0); });
}

// Flag bits above the mode are ignored when choosing the mode.
TEST(KSynchronizationObjectTest, UpperModeBitsAreFlags)
{
    KERWLock lock;
    ASSERT_EQ(lock.Acquire(X | KSynchronizationObject::NoYieldFlag, 0), 0);
    EXPECT_EQ(lock.GetThreadWord(), 1u << 16);
    // The flag goes into the release as well. If only Acquire ignored it, the hold would stay and
    // the last check would find 65536.
    lock.Release(X | KSynchronizationObject::NoYieldFlag);
    EXPECT_EQ(lock.GetThreadWord(), 0u);
}

// ---------------------------------------------------------------- counters and flags

TEST(KScopedCounterTest, DecrementsAlsoWhenAnExceptionPasses)
{
    int32_t depth = 0;
    try
    {
        // The first counter takes over this increment and only subtracts at its end. The second is
        // given true and adds its own, which makes two; both are taken back as the exception
        // passes.
        ++depth;
        KScopedCounter counter(&depth);
        KScopedCounter nested(&depth, true);
        EXPECT_EQ(depth, 2);
        throw std::runtime_error("leave");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(depth, 0);
    // A null pointer is accepted even when an increment is asked for.
    KScopedCounter none(nullptr, true);
}

TEST(KLockedFlagTest, HoldsItsValue)
{
    KLockedFlag flag;
    EXPECT_FALSE(flag.Get());
    flag.Set(true);
    // Read from another thread to show that the value is common to all and not kept per thread.
    EXPECT_TRUE(std::async(std::launch::async, [&] { return flag.Get(); }).get());
}

TEST(MessageLoopCounterTest, CheckFromAnotherThreadRaisesWhileACountedCallRuns)
{
    MessageLoopCounter counter;
    std::latch inside(1);
    KTestGate leave;
    std::thread ui([&] {
        MessageLoopCounter::Guard outer(counter, false);
        MessageLoopCounter::Guard nested(counter, false);
        // A check by the thread that is itself inside the counted calls passes. The guard is a
        // temporary, so the count is back at two before the latch opens.
        EXPECT_NO_THROW(MessageLoopCounter::Guard(counter, true));
        inside.count_down();
        leave.Wait();
    });
    inside.wait();
    EXPECT_EQ(counter.GetCount(), 2);
    try
    {
        // Raises because the counted calls belong to the other thread, which is held at the gate
        // and so cannot leave in the meantime.
        MessageLoopCounter::Guard check(counter, true);
        ADD_FAILURE() << "check passed during a counted call";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(MessageOf(e), "MessageLoopCounter not available.");
        EXPECT_EQ(e.GetCode(), 0);
    }
    leave.Open();
    ui.join();
    // Zero shows two things: the nested guards each took back their count, and the failed check
    // left none behind.
    EXPECT_EQ(counter.GetCount(), 0);
    // With nothing counted, the check passes from this thread too.
    EXPECT_NO_THROW(MessageLoopCounter::Guard(counter, true));
    EXPECT_EQ(counter.GetCount(), 0);
}

}  // namespace
