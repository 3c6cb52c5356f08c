// The network worker: jobs run off the caller's thread one after another, results and errors
// reach the futures, and Stop ends a job that waits for its server (here: for the stop flag
// itself), drops what was queued and leaves no thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestExceptions.h"
#include "core/KException.h"
#include "io/KNetWorker.h"

namespace
{

std::string MessageOf(std::future<int>& f)
{
    return KTestExceptions::MessageOf([&] { f.get(); });
}

TEST(KNetWorker, JobsRunInOrderOnTheWorkerThreadWithTheirResults)
{
    KNetWorker worker;
    EXPECT_FALSE(worker.HasThread()) << "no thread before the first job";
    std::vector<int> order;
    std::thread::id ran;
    std::future<int> first = worker.Run<int>([&](const std::atomic<bool>&) {
        ran = std::this_thread::get_id();
        order.push_back(1);
        return 41;
    });
    std::future<int> failing = worker.Run<int>([&](const std::atomic<bool>&) -> int {
        order.push_back(2);
        KRaise("Could not resolve host network name.", KException::Network);
    });
    std::future<void> last = worker.Run<void>([&](const std::atomic<bool>&) { order.push_back(3); });
    EXPECT_EQ(first.get(), 41);
    EXPECT_EQ(MessageOf(failing), "Could not resolve host network name.");
    last.get();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(ran, std::this_thread::get_id());
    EXPECT_TRUE(worker.HasThread());
}

// A request that never gets an answer waits in slices and looks at the flag between them: Stop
// ends it, cancels the one behind it, refuses new ones and joins the thread.
TEST(KNetWorker, StopEndsAHangingJobAndCancelsTheQueuedOnes)
{
    KNetWorker worker;
    std::atomic<bool> waiting{false};
    std::future<int> hanging = worker.Run<int>([&](const std::atomic<bool>& stop) -> int {
        waiting = true;
        while (!stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        KRaise("The network request was cancelled.", KException::Network);
    });
    std::future<int> queued = worker.Run<int>([](const std::atomic<bool>&) { return 1; });
    while (!waiting.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    worker.Stop();
    EXPECT_FALSE(worker.HasThread());
    EXPECT_TRUE(worker.IsStopped());
    EXPECT_EQ(MessageOf(hanging), "The network request was cancelled.");
    EXPECT_EQ(MessageOf(queued), "The network request was cancelled.");

    EXPECT_FALSE(worker.Post([](const std::atomic<bool>&) {}));
    std::future<int> late = worker.Run<int>([](const std::atomic<bool>&) { return 2; });
    EXPECT_EQ(MessageOf(late), "The network request was cancelled.");
    worker.Stop();  // twice is harmless
}

TEST(KNetWorker, AnExceptionOfAPlainJobStaysOnTheWorker)
{
    KNetWorker worker;
    ASSERT_TRUE(worker.Post([](const std::atomic<bool>&) { throw std::runtime_error("lost"); }));
    EXPECT_EQ(worker.Run<int>([](const std::atomic<bool>&) { return 7; }).get(), 7);
}

}  // namespace
