/*
 * Runs a body on a system thread and coordinates starting, stopping, joining and reporting its
 * end. The mutex guards the shared handle, while the stop flag, result and exit code are read
 * without it. A joining caller copies the handle under the mutex and waits on the copy with the
 * mutex free, so the body can still call its own object. On the worker, KThreadProc stores the
 * outcome, calls OnFinished, posts the event and only then deletes a self-deleting object.
 */
#include "core/KThread.h"

#include <system_error>

#include "core/KException.h"
#include "core/KString.h"
#include "platform/os/KOSThread.h"
#include "platform/os/KOSTime.h"

namespace
{

struct PriorityEntry
{
    const char* name;
    int systemValue;
};

constexpr PriorityEntry kPriorities[KThread::PriorityCount] = {
    {"Idle", -15}, {"Lowest", -2}, {"Low", -1}, {"Normal", 0}, {"High", 1}, {"Highest", 2}, {"Critical", 15},
};

// Folds A to Z only; other characters must match exactly.
char16_t FoldCase(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const KString& text, const char* name)
{
    int i = 0;
    for (; name[i] != 0; ++i)
        if (i >= text.Length() || FoldCase(text.CharAt(i)) != FoldCase(static_cast<char16_t>(name[i])))
            return false;
    // Here i is the length of name, so a longer text is refused: "Lowest" against "Low" passes the
    // loop but fails on 3 != 6.
    return i == text.Length();
}

}  // namespace

const char* KThread::PriorityName(int32_t index)
{
    return (index >= 0 && index < PriorityCount) ? kPriorities[index].name : "";
}

int KThread::PrioritySystemValue(int32_t index)
{
    return (index >= 0 && index < PriorityCount) ? kPriorities[index].systemValue : 0;
}

// An unknown name and "Idle" both give 0, so a caller cannot tell them apart by the result.
int32_t KThreadPriorityFromName(const KString& name)
{
    for (int32_t i = 0; i < KThread::PriorityCount; ++i)
        if (EqualsNoCase(name, kPriorities[i].name))
            return i;
    return 0;
}

void KSleep(int32_t milliseconds)
{
    // Clamped before the cast, since -1 would turn into 4294967295 milliseconds.
    KOS::SleepMilliseconds(milliseconds > 0 ? static_cast<uint32_t>(milliseconds) : 0);
}

// ---------------------------------------------------------------- KThread

KThread::KThread() = default;

KThread::~KThread()
{
    std::shared_ptr<KOS::Thread> handle;
    {
        KScopedLock lock(mutex_);
        handle = handle_;
        if (handle)
        {
            // The stop is requested before the join below; a body waiting for its stop flag would
            // otherwise keep the destructor waiting forever.
            stopFlag_.Set(true);
            wakeUp_.Unlock();
        }
    }
    if (!handle)
        return;
    // Joined outside the mutex, so that a body that still asks its object something can end.
    // From within the body itself the join answers false at once and the system thread is
    // released when the body returns.
    handle->Join(KOS::Thread::kWaitForever);
    KScopedLock lock(mutex_);
    handle_.reset();
}

int32_t KThread::Thread() { return 0; }

void KThread::OnFinished() {}

std::shared_ptr<KOS::Thread> KThread::CurrentHandle() const
{
    KScopedLock lock(mutex_);
    return handle_;
}

bool KThread::HasSystemThread() const { return CurrentHandle() != nullptr; }

void KThread::CreateSystemThreadLocked()
{
    // An existing system thread is kept, so Start runs the one that SetPriority created and its
    // priority still applies.
    if (handle_)
        return;
    try
    {
        handle_ = std::make_shared<KOS::Thread>(&KThreadProc, this);
    }
    catch (const std::system_error&)
    {
        handle_.reset();
        KRaise("Could not create system thread.");
    }
}

void KThread::CreateSystemThread()
{
    KScopedLock lock(mutex_);
    CreateSystemThreadLocked();
}

void KThread::Start()
{
    KScopedLock lock(mutex_);
    // Cleared before the thread is let go: KThreadProc reads the flag first and would skip the
    // body on a stale stop. A stop requested before Start is therefore dropped.
    stopFlag_.Set(false);
    CreateSystemThreadLocked();
    handle_->Start();
}

void KThread::SetPriority(int32_t index)
{
    // Checked first, so a bad index raises without creating a system thread.
    if (index < 0 || index >= PriorityCount)
        KRaise("Could not set thread priority.");
    KScopedLock lock(mutex_);
    CreateSystemThreadLocked();
    // Best effort: raising a priority needs a privilege the plug-in does not have.
    handle_->SetPriority(kPriorities[index].systemValue);
}

void KThread::RequestStop()
{
    // The flag goes first, so that a body woken by the semaphore already finds it set.
    stopFlag_.Set(true);
    wakeUp_.Unlock();
}

void KThread::ForgetHandle(const std::shared_ptr<KOS::Thread>& handle)
{
    KScopedLock lock(mutex_);
    // Two callers may have joined the same handle. The later one can arrive after a new Start, and
    // this comparison keeps it from dropping the new run's handle and clearing its stop flag.
    if (handle_ != handle)
        return;
    handle_.reset();
    result_.store(-2);
    stopFlag_.Set(false);
}

bool KThread::Wait(int32_t timeoutMs)
{
    std::shared_ptr<KOS::Thread> handle = CurrentHandle();
    if (!handle)
        return true;
    // Every negative time-out means no limit, not just -1.
    const uint32_t limit = timeoutMs < 0 ? KOS::Thread::kWaitForever : static_cast<uint32_t>(timeoutMs);
    if (!handle->Join(limit))
        return false;
    ForgetHandle(handle);
    return true;
}

void KThread::Terminate()
{
    bool deleteNow = false;
    {
        KScopedLock lock(mutex_);
        if (!handle_)
            return;
        if (selfDelete_.load())
        {
            // A running self-deleting thread deletes itself when its body ends; its destructor
            // waits for this mutex, so nothing here touches a dead object.
            if (handle_->HasStarted())
            {
                // RequestStop does not take mutex_, so it can be called while the mutex is held.
                RequestStop();
                return;
            }
            deleteNow = true;
        }
    }
    // Deleted only after the lock's scope has closed, because the destructor locks mutex_ itself
    // and destroys it. The caller must not use the object afterwards.
    if (deleteNow)
    {
        delete this;
        return;
    }
    RequestStop();
    Wait(-1);
}

// ---------------------------------------------------------------- the thread procedure

void KThreadProc(void* argument)
{
    auto* thread = static_cast<KThread*>(argument);
    try
    {
        // A stop that came before the body began ends the run with exit code 0; result_ keeps its
        // value, and OnFinished and the event are skipped.
        if (thread->stopFlag_.Get())
        {
            thread->exitCode_.store(0);
            // Stopped before the body began; a self-deleting object would otherwise leak.
            if (thread->selfDelete_.load())
                delete thread;
            return;
        }
        int32_t exitCode;
        try
        {
            const int32_t result = thread->Thread();
            thread->result_.store(result);
            exitCode = result;
        }
        catch (const KException&)
        {
            // A KException still counts as an ended run: result_ is left alone, and OnFinished and
            // the event follow.
            exitCode = -1;
        }
        thread->exitCode_.store(exitCode);
        thread->OnFinished();
        // Loaded once, so the pointer tested is the one used even if SetProcessor changes it
        // meanwhile.
        if (KEventProcessor* processor = thread->processor_.load())
        {
            KOnThreadNotifyParams params;
            params.sender = thread;
            thread->OnThreadFinished.Post(processor, params);
            processor->OnEventsPosted();
        }
        if (thread->selfDelete_.load())
            delete thread;
    }
    catch (...)
    {
        KReportGuardFailure("KThreadProc");
        thread->exitCode_.store(-1);
    }
}
