#pragma once
// KNetWorker: the thread that blocking network work runs on, so that neither the audio thread
// nor the user-interface thread ever waits for a server. Jobs run one after another on a thread
// started by the first job. Each job is handed the worker's stop flag, which it passes to every
// blocking network call (they wait in short slices and give up when it is set): Stop sets it,
// drops the jobs not yet started, and joins the thread, so a request that hangs ends within one
// slice and no thread is left behind. The library's own worker is stopped first thing when the
// library unloads.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/KException.h"

class KNetWorker
{
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    KNetWorker() = default;
    // Stops and joins.
    ~KNetWorker();
    KNetWorker(const KNetWorker&) = delete;
    KNetWorker& operator=(const KNetWorker&) = delete;

    // [any thread] Queues a job; the thread starts with the first one. False, with nothing
    // queued, once the worker has stopped.
    bool Post(Job job);
    // [any thread] Sets the stop flag, drops the jobs not started, wakes the thread and waits for
    // it: the running job sees the flag at its next wait slice. Later calls do nothing.
    void Stop();
    // [any thread]
    bool IsStopped() const { return stop_.load(std::memory_order_acquire); }
    // [any thread] Whether the thread is running now (started and not yet joined).
    bool HasThread() const;

    // [any thread] Runs job on the worker and hands its result (or its exception) to the future.
    // A worker that has stopped, or that drops the job, makes the future raise "The network
    // request was cancelled.".
    template <class R>
    std::future<R> Run(std::function<R(const std::atomic<bool>& stop)> job)
    {
        auto promise = std::make_shared<std::promise<R>>();
        std::future<R> future = promise->get_future();
        auto dropped = std::make_shared<Dropped<R>>(promise);
        const bool posted = Post([promise, dropped, job = std::move(job)](const std::atomic<bool>& stop) {
            dropped->ran = true;
            try
            {
                if constexpr (std::is_void_v<R>)
                {
                    job(stop);
                    promise->set_value();
                }
                else
                    promise->set_value(job(stop));
            }
            catch (...)
            {
                promise->set_exception(std::current_exception());
            }
        });
        if (!posted)
            Cancel(*promise);
        return future;
    }

private:
    // Answers a job's future when the job is dropped without running.
    template <class R>
    struct Dropped
    {
        explicit Dropped(std::shared_ptr<std::promise<R>> p) : promise(std::move(p)) {}
        ~Dropped()
        {
            if (!ran)
                Cancel(*promise);
        }
        std::shared_ptr<std::promise<R>> promise;
        bool ran = false;
    };

    template <class R>
    static void Cancel(std::promise<R>& promise)
    {
        try
        {
            promise.set_exception(std::make_exception_ptr(CancelledError()));
        }
        catch (const std::future_error&)
        {
            // Answered already.
        }
    }
    static KException CancelledError();

    void Loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
