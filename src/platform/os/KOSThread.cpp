#include "platform/os/KOSThread.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <type_traits>

static_assert(sizeof(pthread_t) == sizeof(unsigned long) && std::is_integral_v<pthread_t>);
static_assert(sizeof(pthread_key_t) == sizeof(unsigned int) && std::is_integral_v<pthread_key_t>);

namespace KOS
{

// Shared by the thread object and the running thread, so that an object destroyed from within its
// own body leaves the ending thread something valid to write to.
struct Thread::State
{
    std::mutex mutex;
    std::condition_variable changed;
    Body body = nullptr;
    void* arg = nullptr;
    pid_t tid = 0;           // set by the new thread before it waits at the gate
    bool started = false;    // the gate is open
    bool abandoned = false;  // the object went away before Start: skip the body
    bool ended = false;      // the body has returned (or was skipped)
    bool joinClaimed = false;
    bool joined = false;
};

namespace
{

pid_t SystemThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

bool SetNice(pid_t tid, int priority)
{
    // On Linux the nice value of PRIO_PROCESS with a thread id applies to that thread only.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceValueOfPriority(priority)) == 0;
}

void* ThreadMain(void* raw)
{
    auto* holder = static_cast<std::shared_ptr<Thread::State>*>(raw);
    std::shared_ptr<Thread::State> state = std::move(*holder);
    delete holder;
    bool run;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        state->tid = SystemThreadId();
        state->changed.notify_all();
        state->changed.wait(lock, [&] { return state->started || state->abandoned; });
        run = state->started && !state->abandoned;
    }
    if (run)
    {
        try
        {
            state->body(state->arg);
        }
        catch (abi::__forced_unwind&)
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->ended = true;
            state->changed.notify_all();
            throw;
        }
        catch (...)
        {
            // A body must not let exceptions out; the thread ends as if the body had returned.
        }
    }
    std::lock_guard<std::mutex> lock(state->mutex);
    state->ended = true;
    state->changed.notify_all();
    return nullptr;
}

}  // namespace

int NiceValueOfPriority(int priority)
{
    if (priority <= -15)
        return 19;
    if (priority < -1)
        return 10;
    if (priority == -1)
        return 5;
    if (priority == 0)
        return 0;
    if (priority == 1)
        return -5;
    if (priority < 15)
        return -10;
    return -20;
}

Thread::Thread(Body body, void* arg) : state_(std::make_shared<State>())
{
    state_->body = body;
    state_->arg = arg;
    auto* holder = new std::shared_ptr<State>(state_);
    pthread_t handle;
    int rc = pthread_create(&handle, nullptr, &ThreadMain, holder);
    if (rc != 0)
    {
        delete holder;
        throw std::system_error(rc, std::generic_category(), "Could not create system thread");
    }
    handle_ = handle;
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->tid != 0; });
}

Thread::~Thread()
{
    bool ownThread;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        if (!state_->started)
            state_->abandoned = true;
        state_->changed.notify_all();
        ownThread = state_->tid == SystemThreadId();
        if (state_->joinClaimed)
        {
            // Joined already, or being joined by another caller: let that join finish first.
            if (!ownThread)
                state_->changed.wait(lock, [&] { return state_->joined; });
            return;
        }
        state_->joinClaimed = true;
    }
    if (ownThread)
    {
        // Destroyed from within its own body: nobody else can join it, and the state outlives us.
        pthread_detach(static_cast<pthread_t>(handle_));
        return;
    }
    pthread_join(static_cast<pthread_t>(handle_), nullptr);
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->joined = true;
    state_->changed.notify_all();
}

void Thread::Start()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->started || state_->abandoned)
        return;
    state_->started = true;
    state_->changed.notify_all();
}

bool Thread::Join(uint32_t timeoutMs)
{
    // Local copies: a destructor that waits for this join may end the object as soon as it is done.
    const std::shared_ptr<State> state = state_;
    const pthread_t handle = static_cast<pthread_t>(handle_);
    std::unique_lock<std::mutex> lock(state->mutex);
    if (!state->started || state->joined)
        return true;
    if (!state->ended && state->tid == SystemThreadId())
        return false;  // a body cannot wait for itself
    auto ended = [&] { return state->ended; };
    if (timeoutMs == kWaitForever)
    {
        state->changed.wait(lock, ended);
    }
    else if (!state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ended))
    {
        return false;
    }
    if (state->joinClaimed)
    {
        // Another caller is joining; the body has ended, so that join is short.
        state->changed.wait(lock, [&] { return state->joined; });
        return true;
    }
    state->joinClaimed = true;
    lock.unlock();
    pthread_join(handle, nullptr);
    lock.lock();
    state->joined = true;
    state->changed.notify_all();
    return true;
}

bool Thread::HasStarted() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->started;
}

bool Thread::HasEnded() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->ended;
}

bool Thread::SetPriority(int priority)
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Holding the mutex keeps the thread from ending (and its id from being reused) meanwhile.
    if (state_->ended)
        return false;
    return SetNice(state_->tid, priority);
}

uint64_t Thread::Id() const
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->started ? static_cast<uint64_t>(state_->tid) : 0;
}

uint64_t CurrentThreadId()
{
    thread_local const pid_t id = SystemThreadId();
    return static_cast<uint64_t>(id);
}

void YieldThread() { sched_yield(); }

bool SetCurrentThreadPriority(int priority) { return SetNice(SystemThreadId(), priority); }

int CurrentThreadNiceValue() { return getpriority(PRIO_PROCESS, static_cast<id_t>(SystemThreadId())); }

ThreadLocalSlot::ThreadLocalSlot(void (*onThreadExit)(void*))
{
    pthread_key_t key;
    int rc = pthread_key_create(&key, onThreadExit);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "Could not create thread local storage");
    key_ = key;
}

ThreadLocalSlot::~ThreadLocalSlot() { pthread_key_delete(static_cast<pthread_key_t>(key_)); }

void* ThreadLocalSlot::Get() const { return pthread_getspecific(static_cast<pthread_key_t>(key_)); }

void ThreadLocalSlot::Set(void* value) { pthread_setspecific(static_cast<pthread_key_t>(key_), value); }

}  // namespace KOS
