#include "ui/controls/KNetworkJob.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KNetWorker.h"
#include "io/KStartup.h"
#include "plugin/KContentData.h"
#include "ui/controls/KControl.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindowSystemMSWindows.h"

namespace
{
std::atomic<KNetWorker*> gWorker{nullptr};

KNetWorker& Worker()
{
    if (KNetWorker* worker = gWorker.load())
        return *worker;
    return KGetNetWorker();
}

// What the waiting thread and the worker share about one job. The worker wakes the waiting thread
// under the lock, so once the waiting thread has seen the end the window system is no longer used.
struct JobState
{
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    // The worker stopped before the job could run.
    bool dropped = false;
    std::exception_ptr failure;
    std::atomic<bool> cancel{false};
    // The window system whose loop waits; null when the caller waits without one.
    KWindowSystem* system = nullptr;

    void Finish(std::exception_ptr error, bool wasDropped)
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (finished)
            return;
        finished = true;
        dropped = wasDropped;
        failure = std::move(error);
        if (system != nullptr)
            system->WakeGUI();
        ended.notify_all();
    }
    bool IsFinished()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return finished;
    }
};

// Ends the job as dropped when the worker lets go of it without running it (stopped before, or
// while it was queued).
struct DropGuard
{
    explicit DropGuard(std::shared_ptr<JobState> s) : state(std::move(s)) {}
    ~DropGuard() { state->Finish(nullptr, true); }
    DropGuard(const DropGuard&) = delete;
    DropGuard& operator=(const DropGuard&) = delete;
    std::shared_ptr<JobState> state;
};

// The window system whose messages this thread handles, or null (no window system, another thread).
KWindowSystemMSWindows* LoopSystem()
{
    auto* system = dynamic_cast<KWindowSystemMSWindows*>(KGetControlServices().GetWindowSystem());
    return system != nullptr && system->IsUserInterfaceThread() ? system : nullptr;
}

// Waits for the end, forwarding a stop of the worker to the job's cancel flag.
void WaitForEnd(JobState& state, KNetWorker& worker)
{
    std::unique_lock<std::mutex> lock(state.mutex);
    while (!state.finished)
    {
        if (worker.IsStopped())
            state.cancel.store(true, std::memory_order_release);
        state.ended.wait_for(lock, std::chrono::milliseconds(KNetworkJob::StopPollMilliseconds));
    }
}

// The user-interface thread's loop while the job runs: every message is handled as the modal loop
// handles it; a confirmed Cancel of the progress window sets the job's flag. Returns once the job
// has ended. A quit request ends the waiting for messages and is handed on to the outer loop.
void RunLoop(KWindowSystemMSWindows& system, JobState& state, KProgressWindow* progress)
{
    KWin::System& layer = system.GetLayer();
    bool quit = false;
    // The loop holds the host's call: a host without a display answers its window in the rounds.
    KWindowSystemMSWindows::ModalWait wait(system, progress != nullptr ? system.GetHandle(progress) : 0);
    while (!state.IsFinished())
    {
        // A confirmed Cancel, or the window system ending its loops (the host closed the last
        // editor).
        if ((progress != nullptr && progress->IsCancelRequested()) || wait.Ended())
            state.cancel.store(true, std::memory_order_release);
        KWin::Message message;
        if (!wait.GetMessage(message))
        {
            quit = true;
            state.cancel.store(true, std::memory_order_release);
            break;
        }
        layer.DispatchMessage(message);
        if (KEventProcessor* processor = KGetEventProcessor())
            processor->ProcessEvents();
    }
    if (!quit)
        return;
    {
        std::unique_lock<std::mutex> lock(state.mutex);
        state.ended.wait(lock, [&state] { return state.finished; });
    }
    layer.PostQuitMessage(0);
}
}  // namespace

KNetWorker* KNetworkJob::SetWorker(KNetWorker* worker) { return gWorker.exchange(worker); }

void KRunNetworkJob(const std::function<void(const std::atomic<bool>& cancel)>& job, KControl* owner,
                    const KString& progressText, KProgressWindow* window)
{
    KNetWorker& worker = Worker();
    KWindowSystemMSWindows* system = LoopSystem();
    auto state = std::make_shared<JobState>();
    state->system = system;

    std::unique_ptr<KProgressWindow> ownWindow;
    KProgressWindow* progress = window;
    if (!progressText.IsEmpty())
    {
        const KContentDataRef text(progressText, KContentDataRef::ValueDisplayWord);
        if (progress == nullptr)
        {
            ownWindow = std::make_unique<KProgressWindow>(text, owner, 0.0, 1.0, 0.0, true, 1, KString());
            // The system window takes the size the content asks for.
            ownWindow->FitToContent();
            ownWindow->Show(owner);
            progress = ownWindow.get();
        }
        else if (KStatic* info = progress->GetInfo(0))
            info->SetContent(text);
        progress->UpdateNow();
    }

    const auto* work = &job;
    worker.Post([state, work, guard = std::make_shared<DropGuard>(state)](const std::atomic<bool>&) {
        std::exception_ptr failure;
        // A job cancelled while it waited in the queue does not start.
        if (!state->cancel.load(std::memory_order_acquire))
        {
            try
            {
                (*work)(state->cancel);
            }
            catch (...)
            {
                failure = std::current_exception();
            }
        }
        // The job's exception goes to the waiting thread whole: this thread keeps no reference to
        // it, so the last one (and the exception's strings) is given up there.
        state->Finish(std::move(failure), false);
    });

    if (system != nullptr)
    {
        // The worker's stop flag is only looked at, so a thread of its own watches it while this
        // thread waits for messages.
        std::thread watcher([state, &worker] { WaitForEnd(*state, worker); });
        try
        {
            RunLoop(*system, *state, progress);
        }
        catch (...)
        {
            // A handler's failure must not leave the job running on the caller's locals.
            state->cancel.store(true, std::memory_order_release);
            watcher.join();
            throw;
        }
        watcher.join();
    }
    else
        WaitForEnd(*state, worker);

    ownWindow.reset();
    if (state->dropped || state->cancel.load(std::memory_order_acquire))
        KRaise(KString("Processing has been cancelled."));
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> guard(state->mutex);
        failure = std::move(state->failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}
