/*
 * Exercises the path of a repaint request: Add grows an invalidator's rectangle, Process queues an
 * event and wakes the interface, and ProcessEvents delivers the rectangle to the control. Most
 * tests call Process themselves, so each step can be checked in order; the last one starts the
 * global invalidator thread and lets it make the passes. The event queue, the thread object and
 * the wake counter are shared by the tests, so the fixture resets what it can around each one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/KControlInvalidator.h"
#include "core/KEventProcessor.h"

namespace
{

// The vector has no lock: the tests read it on the same thread that calls ProcessEvents.
struct Control : KInvalidationTarget
{
    void InvalidateRect(const KRect& rect) override { painted.push_back(rect); }
    std::vector<KRect> painted;
};

// Atomic because the hook stays installed while the last test runs the invalidator thread.
std::atomic<int> gWakes{0};
void CountWake() { gWakes.fetch_add(1); }

class Invalidators : public ::testing::Test
{
protected:
    Invalidators()
    {
        // Events left in the shared queue are drained before counting starts, so they can't
        // disturb this test's results.
        KGetEventProcessor()->ProcessEvents();
        KControlInvalidatorThread::SetWakeHook(CountWake);
        gWakes = 0;
    }
    ~Invalidators() override
    {
        KControlInvalidatorThread::SetWakeHook(nullptr);
        KGetEventProcessor()->ProcessEvents();
    }
};

TEST_F(Invalidators, NothingWaitingPostsNothing)
{
    Control control;
    KControlInvalidator invalidator(&control);
    const int32_t before = KGetEventProcessor()->GetQueueLength();
    invalidator.Process();
    invalidator.Add(KRect{5, 5, 4, 9});  // empty: adds nothing
    invalidator.Process();
    EXPECT_EQ(KGetEventProcessor()->GetQueueLength(), before);
    EXPECT_EQ(gWakes.load(), 0);
    EXPECT_EQ(invalidator.GetRectangle(), (KRect{0, 0, -1, -1}));
}

TEST_F(Invalidators, RequestsGrowOneRectangleAndRepaintOnce)
{
    Control control;
    KControlInvalidator invalidator(&control);
    invalidator.Add(KRect{10, 10, 20, 20});
    invalidator.Add(KRect{0, 15, 5, 30});
    // Union by edges: left min(10, 0), top min(10, 15), right max(20, 5), bottom max(20, 30).
    EXPECT_EQ(invalidator.GetRectangle(), (KRect{0, 10, 20, 30}));
    invalidator.Process();
    invalidator.Process();  // a second pass before the user-interface thread ran
    // Each pass wakes the interface, yet the rectangle is painted once and is empty again
    // afterwards, so the second pass adds no repaint.
    EXPECT_EQ(gWakes.load(), 2);
    KGetEventProcessor()->ProcessEvents();
    ASSERT_EQ(control.painted.size(), 1u);
    EXPECT_EQ(control.painted[0], (KRect{0, 10, 20, 30}));
    EXPECT_EQ(invalidator.GetRectangle(), (KRect{0, 0, -1, -1}));
}

TEST_F(Invalidators, InvalidatorsRegisterForTheirLifetime)
{
    KControlInvalidatorThread& thread = KControlInvalidatorThread::Global();
    const int32_t before = thread.GetRegisteredCount();
    {
        KControlInvalidator a(nullptr), b(nullptr);
        EXPECT_EQ(thread.GetRegisteredCount(), before + 2);
        a.Add(KRect{0, 0, 1, 1});
        a.Process();
        KGetEventProcessor()->ProcessEvents();  // no control: nothing to repaint, no failure
    }
    EXPECT_EQ(thread.GetRegisteredCount(), before);
    // A record queued for an invalidator that is gone is not delivered to it.
    Control control;
    // Created on the heap so that it can die between Process and ProcessEvents; the control
    // outlives it and would record a stray delivery.
    auto* doomed = new KControlInvalidator(&control);
    doomed->Add(KRect{0, 0, 3, 3});
    doomed->Process();
    delete doomed;
    KGetEventProcessor()->ProcessEvents();
    EXPECT_TRUE(control.painted.empty());
}

TEST_F(Invalidators, ManyThreadsRequestWhileTheThreadPostsAndTheInterfaceRepaints)
{
    KControlInvalidatorThread& thread = KControlInvalidatorThread::Global();
    thread.Start();
    {
        Control control;
        KControlInvalidator invalidator(&control);
        std::atomic<bool> stop{false};
        std::vector<std::thread> requesters;
        for (int t = 0; t < 8; ++t)
            requesters.emplace_back([&, t] {
                for (int i = 0; !stop.load(); ++i)
                {
                    // Right and bottom always exceed left and top, so an empty rectangle in the
                    // painted list could not come from a request.
                    invalidator.Add(KRect{t, i % 100, t + 10, i % 100 + 5});
                    // Invalidators come and go beside the running thread.
                    KControlInvalidator passing(nullptr);
                    passing.Add(KRect{0, 0, 1, 1});
                }
            });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < end)
        {
            KGetEventProcessor()->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop = true;
        for (std::thread& t : requesters)
            t.join();
        // 400 ms leave room for about eight passes; asking for two tolerates a loaded machine.
        EXPECT_GE(control.painted.size(), 2u);  // a pass every 50 ms
        for (const KRect& r : control.painted)
            EXPECT_FALSE(r.IsEmpty());
        // The thread stops and the queue is drained while the control and invalidator still exist;
        // both are destroyed at the closing brace.
        thread.StopAndWait();
        KGetEventProcessor()->ProcessEvents();
    }
}

}  // namespace
