// A gate that one thread opens and others wait at: starts threads together, or holds a body until
// the test lets it go. It counts the threads that arrived, so a test can wait until one is held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

class KTestGate
{
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait()
    {
        arrived_.fetch_add(1);
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return open_; });
    }
    // How many threads have come to Wait (held or let through).
    int Arrived() const { return arrived_.load(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::atomic<int> arrived_{0};
};
