#include "io/KNetWorker.h"

#include "platform/net/KNetTLS.h"

KNetWorker::~KNetWorker() { Stop(); }

KException KNetWorker::CancelledError()
{
    return KException(KTranslate(KString("The network request was cancelled.")), KException::Network);
}

bool KNetWorker::Post(Job job)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (stop_.load(std::memory_order_relaxed))
        return false;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable())
        thread_ = std::thread([this] { Loop(); });
    wake_.notify_one();
    return true;
}

void KNetWorker::Stop()
{
    std::thread finishing;
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stop_.store(true, std::memory_order_release);
        dropped.swap(jobs_);
        finishing = std::move(thread_);
        wake_.notify_all();
    }
    // The dropped jobs answer their futures as they go, outside the lock.
    dropped.clear();
    if (finishing.joinable())
        finishing.join();
}

bool KNetWorker::HasThread() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return thread_.joinable();
}

void KNetWorker::Loop()
{
    for (;;)
    {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_.load(std::memory_order_relaxed) || !jobs_.empty(); });
            if (stop_.load(std::memory_order_relaxed))
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try
        {
            job(stop_);
        }
        catch (...)
        {
            // A job reports through its own channel; nothing may leave the thread.
        }
        // The thread may outlive the TLS library's clean-up at process end: it keeps nothing of
        // the library between jobs.
        KNet::ReleaseThreadTLSState();
    }
}
