#include "core/KLock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <system_error>
#include <vector>

#include "core/KException.h"
#include "platform/os/KOSThread.h"

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

KSynchronizer::~KSynchronizer() = default;

// ---------------------------------------------------------------- KLock

// The standard recursive mutex is statically initialised and never destroyed, so the thread
// sanitizer would take a lock made later in the same storage (a stack frame used again) for this
// one and join their lock orders into inversions that cannot happen. Its end is told here; a lock
// another thread still holds is left alone (ending it then is the owner's fault, reported elsewhere).
KLock::~KLock()
{
#if defined(__SANITIZE_THREAD__)
    if (mutex_.try_lock())
    {
        mutex_.unlock();
        __tsan_mutex_destroy(mutex_.native_handle(), 0);
    }
#endif
}

int32_t KLock::Lock(int32_t timeoutMs)
{
    if (timeoutMs == 0)
        return mutex_.try_lock() ? 0 : 1;
    mutex_.lock();
    return 0;
}

void KLock::Unlock() { mutex_.unlock(); }

// ---------------------------------------------------------------- KMutex

struct KMutex::State
{
    std::mutex mutex;  // std::mutex, not KLock: the condition variable below waits on it
    std::condition_variable freed;
    uint64_t owner = 0;  // 0: nobody
    uint32_t count = 0;
};

namespace
{

// The mutexes the calling thread owns. When a thread ends while it still owns some, they are
// abandoned: ownership goes away so that the next waiter gets them (as the system's mutexes do).
struct OwnedMutexes
{
    std::vector<std::shared_ptr<KMutex::State>> states;

    ~OwnedMutexes()
    {
        const uint64_t self = KOS::CurrentThreadId();
        for (auto& state : states)
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->owner == self)
            {
                state->owner = 0;
                state->count = 0;
                state->freed.notify_one();
            }
        }
    }

    void Add(const std::shared_ptr<KMutex::State>& state) { states.push_back(state); }
    void Remove(const KMutex::State* state)
    {
        auto it = std::find_if(states.begin(), states.end(), [&](const auto& s) { return s.get() == state; });
        if (it != states.end())
            states.erase(it);
    }
};

void ReleaseOwnedMutexes(void* owned) { delete static_cast<OwnedMutexes*>(owned); }

// False once the slot below is gone (library unload, process exit): trivially destructible, so
// it can be read after every other static object went.
std::atomic<bool> gOwnedSlotAlive{false};

// Each thread's list lives behind a system key rather than in a C++ thread_local: a thread_local
// with a destructor keeps the library loaded for as long as any thread that used it is alive, so
// a host could never unload the plug-in.
struct OwnedMutexesSlot
{
    KOS::ThreadLocalSlot slot{&ReleaseOwnedMutexes};

    OwnedMutexesSlot() { gOwnedSlotAlive.store(true); }
    ~OwnedMutexesSlot()
    {
        gOwnedSlotAlive.store(false);
        // The unloading thread's own list; other threads still alive keep theirs (the key goes
        // with the slot, so no callback into an unloaded library can run).
        ReleaseOwnedMutexes(slot.Get());
        slot.Set(nullptr);
    }
};

// Null after unload began: the mutex then works without abandonment tracking.
OwnedMutexes* CurrentOwnedMutexes()
{
    static OwnedMutexesSlot owned;
    if (!gOwnedSlotAlive.load(std::memory_order_acquire))
        return nullptr;
    auto* list = static_cast<OwnedMutexes*>(owned.slot.Get());
    if (list == nullptr)
    {
        list = new OwnedMutexes;
        owned.slot.Set(list);
    }
    return list;
}

}  // namespace

KMutex::KMutex(bool createHandle)
{
    if (createHandle)
        state_ = std::make_shared<State>();
}

KMutex::~KMutex()
{
    // Destroying a mutex that the calling thread still owns: forget it here, so that the end
    // of this thread does not treat it as abandoned.
    if (state_)
    {
        bool owned;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            owned = state_->owner == KOS::CurrentThreadId();
        }
        if (owned)
            if (OwnedMutexes* list = CurrentOwnedMutexes())
                list->Remove(state_.get());
    }
}

int32_t KMutex::Lock(int32_t timeoutMs)
{
    if (!state_)
        return 0;
    const uint64_t self = KOS::CurrentThreadId();
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->owner == self)
    {
        ++state_->count;
        return 0;
    }
    auto isFree = [&] { return state_->owner == 0; };
    if (timeoutMs < 0)
        state_->freed.wait(lock, isFree);
    else if (!state_->freed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isFree))
        return 1;
    state_->owner = self;
    state_->count = 1;
    if (OwnedMutexes* list = CurrentOwnedMutexes())
        list->Add(state_);
    return 0;
}

void KMutex::Unlock()
{
    if (!state_)
        return;
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->owner != KOS::CurrentThreadId())
        return;
    if (--state_->count == 0)
    {
        state_->owner = 0;
        if (OwnedMutexes* list = CurrentOwnedMutexes())
            list->Remove(state_.get());
        state_->freed.notify_one();
    }
}

// ---------------------------------------------------------------- KSemaphore

KSemaphore::KSemaphore(int32_t initialCount, int32_t maximumCount)
    : count_(std::max<int32_t>(0, initialCount)), maximum_(std::max<int32_t>(1, maximumCount))
{
    count_ = std::min(count_, maximum_);
}

int32_t KSemaphore::Lock(int32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    auto available = [&] { return count_ > 0; };
    if (timeoutMs < 0)
        signalled_.wait(lock, available);
    else if (!signalled_.wait_for(lock, std::chrono::milliseconds(timeoutMs), available))
        return 1;
    --count_;
    return 0;
}

void KSemaphore::Unlock()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ >= maximum_)
        return;
    ++count_;
    signalled_.notify_one();
}

int32_t KSemaphore::GetCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

// ---------------------------------------------------------------- KScopedLock

KScopedLock::KScopedLock(KSynchronizer& synchronizer, int32_t timeoutMs) : KScopedLock(&synchronizer, timeoutMs) {}

KScopedLock::KScopedLock(KSynchronizer* synchronizer, int32_t timeoutMs) : synchronizer_(synchronizer)
{
    if (synchronizer_ && synchronizer_->Lock(timeoutMs) != 0)
    {
        synchronizer_ = nullptr;
        KRaise("Could not acquire mutex.");
    }
}

KScopedLock::~KScopedLock()
{
    if (synchronizer_)
        synchronizer_->Unlock();
}

// ---------------------------------------------------------------- the global lock

namespace
{

// Never destroyed: static objects of other files may still unbind events while the process ends.
KLock& DefaultGlobalLock()
{
    alignas(KLock) static unsigned char storage[sizeof(KLock)];
    static KLock* lock = new (storage) KLock;
    return *lock;
}

std::atomic<KSynchronizer*> installedGlobalLock{nullptr};

}  // namespace

KSynchronizer* KGetGlobalLock()
{
    KSynchronizer* lock = installedGlobalLock.load(std::memory_order_acquire);
    return lock ? lock : &DefaultGlobalLock();
}

void KSetGlobalLock(KSynchronizer* lock) { installedGlobalLock.store(lock, std::memory_order_release); }

KGlobalLockGuard::KGlobalLockGuard() : lock_(KGetGlobalLock()) { lock_->Lock(-1); }

KGlobalLockGuard::~KGlobalLockGuard() { lock_->Unlock(); }

KGlobalLockHold::KGlobalLockHold(bool lockNow)
{
    if (lockNow)
        Lock();
}

KGlobalLockHold::~KGlobalLockHold()
{
    if (held_)
        Unlock();
}

void KGlobalLockHold::Lock()
{
    if (held_)
        return;
    if (!lock_)
        lock_ = KGetGlobalLock();
    lock_->Lock(-1);
    held_ = true;
}

void KGlobalLockHold::Unlock()
{
    if (!held_)
        return;
    held_ = false;
    lock_->Unlock();
}

// ---------------------------------------------------------------- KSynchronizationObject

KSynchronizationObject::~KSynchronizationObject() = default;

void KSynchronizationObject::BeginWait(int32_t) {}
void KSynchronizationObject::MarkAcquired(int32_t) {}
void KSynchronizationObject::EndWait(bool, int32_t) {}
bool KSynchronizationObject::ReleaseHold(int32_t) { return false; }

int32_t KSynchronizationObject::Acquire(int32_t modeWord, int32_t timeoutMs)
{
    const int32_t mode = modeWord & ModeMask;
    // A std::unique_lock, because the condition's wait gives the lock back and takes it again.
    std::unique_lock<KLock> lock(inner_);
    BeginWait(mode);
    // Noting a waiter can let another waiter through (the upgrade rule), so every change wakes all.
    changed_.notify_all();
    bool granted = CanAcquire(mode);
    if (!granted && timeoutMs == -1)
    {
        changed_.wait(lock, [&] { return CanAcquire(mode); });
        granted = true;
    }
    else if (!granted && timeoutMs > 0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        granted = changed_.wait_until(lock, deadline, [&] { return CanAcquire(mode); });
    }
    if (granted)
        MarkAcquired(mode);
    EndWait(granted, mode);
    changed_.notify_all();
    return granted ? 0 : 1;
}

void KSynchronizationObject::Release(int32_t modeWord)
{
    bool free;
    {
        KScopedLock lock(inner_);
        free = ReleaseHold(modeWord & ModeMask);
        changed_.notify_all();
    }
    if (free && (modeWord & NoYieldFlag) == 0)
        KOS::YieldThread();
}

// ---------------------------------------------------------------- KERWLock

KERWLock::KERWLock()
{
    try
    {
        slot_ = std::make_unique<KOS::ThreadLocalSlot>();
    }
    catch (const std::system_error&)
    {
        KRaise("Could not create thread local storage.");
    }
}

KERWLock::~KERWLock() = default;

uint32_t KERWLock::ThreadWord() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot_->Get())); }

void KERWLock::SetThreadWord(uint32_t word) { slot_->Set(reinterpret_cast<void*>(static_cast<uintptr_t>(word))); }

int32_t KERWLock::GetReaders() const
{
    KScopedLock lock(InnerLock());
    return readers_;
}

int32_t KERWLock::GetWriters() const
{
    KScopedLock lock(InnerLock());
    return writers_;
}

int32_t KERWLock::GetPendingWriters() const
{
    KScopedLock lock(InnerLock());
    return pendingWriters_;
}

int32_t KERWLock::GetPendingWritersReads() const
{
    KScopedLock lock(InnerLock());
    return pendingWritersReads_;
}

uint32_t KERWLock::GetThreadWord() const { return ThreadWord(); }

void KERWLock::BeginWait(int32_t mode)
{
    const uint32_t word = ThreadWord();
    const uint32_t reads = word & 0xFFFF;
    const uint32_t writes = word >> 16;
    // One more hold would carry into the other half of the thread word.
    if ((mode == Exclusive && writes >= MaxExclusiveHolds) || (mode != Exclusive && reads >= MaxSharedHolds))
        KRaise("Could not acquire emulated synchronization object.");
    if (mode == Exclusive)
    {
        ++pendingWriters_;
        pendingWritersReads_ += static_cast<int32_t>(reads);
    }
}

bool KERWLock::CanAcquire(int32_t mode)
{
    const uint32_t word = ThreadWord();
    const uint32_t reads = word & 0xFFFF;
    const uint32_t writes = word >> 16;
    if (mode == Exclusive)
        return writes > 0 || (writers_ <= 0 && readers_ == pendingWritersReads_);
    return !(reads == 0 && writes == 0 && (writers_ != 0 || pendingWriters_ != 0));
}

void KERWLock::MarkAcquired(int32_t mode)
{
    const uint32_t word = ThreadWord();
    if (mode == Exclusive)
    {
        ++writers_;
        SetThreadWord(word + 0x10000);
    }
    else
    {
        ++readers_;
        SetThreadWord(word + 1);
    }
}

void KERWLock::EndWait(bool, int32_t mode)
{
    if (mode == Exclusive)
    {
        --pendingWriters_;
        pendingWritersReads_ -= static_cast<int32_t>(ThreadWord() & 0xFFFF);
    }
}

bool KERWLock::ReleaseHold(int32_t mode)
{
    const uint32_t word = ThreadWord();
    // Giving back a hold the thread does not have would corrupt the counts: ignore it.
    if (mode == Exclusive)
    {
        if ((word >> 16) == 0)
            return false;
        --writers_;
        SetThreadWord(word - 0x10000);
    }
    else
    {
        if ((word & 0xFFFF) == 0)
            return false;
        --readers_;
        SetThreadWord(word - 1);
    }
    return readers_ == 0 && writers_ == 0;
}

KScopedSynchronizationLock::KScopedSynchronizationLock(KSynchronizationObject* object, int32_t mode, int32_t timeoutMs)
    : object_(object), mode_(mode)
{
    if (object_ && object_->Acquire(mode, timeoutMs) != 0)
    {
        object_ = nullptr;
        KRaise("Could not acquire emulated synchronization object.");
    }
}

KScopedSynchronizationLock::KScopedSynchronizationLock(KSynchronizationObject& object, int32_t mode, int32_t timeoutMs)
    : KScopedSynchronizationLock(&object, mode, timeoutMs)
{
}

KScopedSynchronizationLock::~KScopedSynchronizationLock()
{
    if (object_)
        object_->Release(mode_);
}

// ---------------------------------------------------------------- flags and counters

bool KLockedFlag::Get() const
{
    KScopedLock lock(lock_);
    return value_;
}

void KLockedFlag::Set(bool value)
{
    KScopedLock lock(lock_);
    value_ = value;
}

int32_t MessageLoopCounter::GetCount() const
{
    KScopedLock lock(lock_);
    return count_;
}

uint64_t MessageLoopCounter::GetOwnerThread() const
{
    KScopedLock lock(lock_);
    return ownerThread_;
}

MessageLoopCounter::Guard::Guard(MessageLoopCounter& counter, bool checkOnly) : counter_(counter), checkOnly_(checkOnly)
{
    KScopedLock lock(counter_.lock_);
    const uint64_t self = KOS::CurrentThreadId();
    if (checkOnly_)
    {
        if (counter_.ownerThread_ != self && counter_.count_ > 0)
            KRaise("MessageLoopCounter not available.");
        return;
    }
    ++counter_.count_;
    counter_.ownerThread_ = self;
}

MessageLoopCounter::Guard::~Guard()
{
    if (checkOnly_)
        return;
    KScopedLock lock(counter_.lock_);
    --counter_.count_;
}
