#pragma once
// Threads, thread identity, priorities and thread-local slots of the operating system.
#include <cstdint>
#include <memory>

namespace KOS
{

// Priorities on the Win32 scale the framework speaks.
constexpr int kPriorityIdle = -15;
constexpr int kPriorityLowest = -2;
constexpr int kPriorityBelowNormal = -1;
constexpr int kPriorityNormal = 0;
constexpr int kPriorityAboveNormal = 1;
constexpr int kPriorityHighest = 2;
constexpr int kPriorityTimeCritical = 15;

// The nice value a priority maps to: -15 → 19, -2 → 10, -1 → 5, 0 → 0, 1 → -5, 2 → -10, 15 → -20.
// Values between the seven levels go to the nearer level on the side of normal.
int NiceValueOfPriority(int priority);

// One system thread that runs a body once. The system thread exists from construction on but waits
// at a start gate: the body runs only after Start(). A thread object is never detached while its
// body may still run, except when it is destroyed from within its own body (then the body's end
// releases what is left).
class Thread
{
public:
    using Body = void (*)(void* arg);

    // Throws std::system_error when the system cannot create the thread.
    Thread(Body body, void* arg);
    // Joins when started and not yet joined; a thread never started ends without running its body.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // [any thread] Opens the start gate. Only the first call has an effect.
    void Start();
    // [any thread] Waits for the body to end: 0xFFFFFFFF waits for ever, 0 only looks. True when the
    // body has ended (the system thread is then joined and released), and at once before Start
    // (nothing to wait for). False on time-out, and when called from the thread's own body.
    bool Join(uint32_t timeoutMs);
    bool HasStarted() const;  // [any thread]
    bool HasEnded() const;    // [any thread] the body has returned (joined or not)
    // [any thread] Best effort: sets the nice value of this thread (see NiceValueOfPriority). False when the system
    // refuses (raising needs a privilege on Linux) or the thread has ended; never throws. May be called
    // before Start: the thread exists already, so the value holds when the body begins.
    bool SetPriority(int priority);
    // [any thread] The system thread id (as CurrentThreadId() reports it inside the body); 0 before Start.
    uint64_t Id() const;

    static constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

    struct State;

private:
    std::shared_ptr<State> state_;
    unsigned long handle_ = 0;  // pthread_t
};

// [any thread] The calling thread's system id: stable for the thread's life, never 0.
uint64_t CurrentThreadId();
// [any thread] Gives the processor to another ready thread.
void YieldThread();
// [any thread] Like Thread::SetPriority for the calling thread.
bool SetCurrentThreadPriority(int priority);
// [any thread] The calling thread's nice value.
int CurrentThreadNiceValue();

// One pointer per thread, over a system key; every thread starts with null.
// Throws std::system_error when the system has no free key. onThreadExit, when
// given, receives a thread's non-null value when that thread ends while the slot
// exists. Unlike a C++ thread_local with a destructor, a slot does not keep the
// library that holds it loaded; destroying the slot (at unload) deletes the key.
class ThreadLocalSlot
{
public:
    explicit ThreadLocalSlot(void (*onThreadExit)(void*) = nullptr);
    ~ThreadLocalSlot();
    ThreadLocalSlot(const ThreadLocalSlot&) = delete;
    ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;
    void* Get() const;      // [any thread] the calling thread's value
    void Set(void* value);  // [any thread] the calling thread's value

private:
    unsigned int key_ = 0;  // pthread_key_t
};

}  // namespace KOS
