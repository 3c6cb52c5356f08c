// Invalidation from other threads: any number of requests within one pass of the invalidator
// thread reach the control once, on the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/KControlInvalidator.h"
#include "core/KEventProcessor.h"
#include "platform/window/headless/KHeadlessSystem.h"
#include "ui/controls/KControl.h"
#include "ui/window/KWindowSystemMSWindows.h"
#include "ui/window/KWindows.h"

namespace
{

// Counts the repaint requests that reach it and the threads they come on.
class CountingControl : public KControl
{
public:
    // The base is built with no parent and the name "root", so the control stands as a root in
    // both tests. Build it on the thread that pumps messages, because uiThread is taken during
    // construction.
    CountingControl() : KControl(nullptr, "root") {}
    void InvalidateRect(const KRect& rect) override
    {
        // Counted before the base class runs, so a request counts whatever the base then does with
        // it.
        ++calls;
        if (std::this_thread::get_id() != uiThread)
            ++foreignCalls;
        last = rect;
        KControl::InvalidateRect(rect);
    }
    std::thread::id uiThread = std::this_thread::get_id();
    int calls = 0;
    int foreignCalls = 0;
    // Right below left makes this an empty rectangle, so a control that was never asked cannot
    // pass for one asked to repaint 0,0.
    KRect last{0, 0, -1, -1};
};

TEST(KCrossThreadInvalidation, WithoutAWindowSystemInvalidateAllDoesNothing)
{
    // Clearing the global window system is what sets up this case; the control has a size, so an
    // empty rectangle afterwards cannot come from an empty control.
    KSetWindows(nullptr);
    CountingControl control;
    control.SetSizeFields(10, 10);
    KControlInvalidator invalidator(&control);
    EXPECT_TRUE(invalidator.IsBound());
    invalidator.InvalidateAll();
    EXPECT_TRUE(invalidator.GetRectangle().IsEmpty());
    KControlInvalidator unbound(nullptr);
    EXPECT_FALSE(unbound.IsBound());
    unbound.InvalidateAll();
    EXPECT_TRUE(unbound.GetRectangle().IsEmpty());
}

TEST(KCrossThreadInvalidation, EightThreadsCostOneRequestPerPass)
{
    auto layer = std::make_unique<KWin::HeadlessSystem>();
    KWin::HeadlessSystem* headless = layer.get();
    auto* system = new KWindowSystemMSWindows(std::move(layer));
    auto windows = std::make_unique<KWindows>(nullptr, nullptr, system);
    KSetWindows(windows.get());
    {
        // The inner scope destroys the invalidator first and then the control, both before the
        // window system is cleared and released below.
        CountingControl root;
        root.CreateTreeLock();
        root.SetSizeFields(24, 16);
        root.SetSystemWindowFlag(true);
        system->CreateWindow(&root, KString("root"), true, KPoint{0, 0}, 24, 16, 0);
        windows->AddRootWindow(&root);
        root.SetOpenFlag(true);
        root.LayoutTree();
        KControlInvalidator invalidator(&root);

        constexpr int Threads = 8;
        constexpr int Rounds = 10000;
        std::atomic<int> running{Threads};
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < Rounds; ++i)
                    invalidator.InvalidateAll();
                // Counted down after a thread's last request, so zero means that all 80,000
                // requests have been made.
                running.fetch_sub(1);
            });
        // This thread has to keep pumping while the others run: the repaint requests are expected
        // here, and a plain join would let none of them through until the end.
        while (running.load() > 0)
        {
            system->PumpMessages(0);
            KGetEventProcessor()->ProcessEvents();
        }
        for (std::thread& thread : threads)
            thread.join();
        // The last request reaches the control with the next pass.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Both conditions are needed: an empty rectangle alone could also mean that nothing has
        // been recorded yet. The deadline turns a lost request into failed expectations instead of
        // a hang.
        while ((!invalidator.GetRectangle().IsEmpty() || root.calls == 0) && std::chrono::steady_clock::now() < until)
        {
            system->PumpMessages(0);
            KGetEventProcessor()->ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Measured after the final wait, so the passes of that wait count towards the limit too.
        // With 230 ms and passes of 50 ms the limit is 230 / 50 + 2 = 6 requests.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(invalidator.GetRectangle().IsEmpty());
        EXPECT_GE(root.calls, 1);
        // At most one request per pass of 50 ms (and one for a pass under way at either end).
        EXPECT_LE(root.calls, int(elapsed / KControlInvalidatorThread::PassMilliseconds) + 2)
            << "80,000 requests in " << elapsed << " ms";
        EXPECT_EQ(root.foreignCalls, 0) << "repaint requests run on the user-interface thread only";
        // Right and bottom are inclusive, so 24 x 16 ends at 23, 15.
        EXPECT_EQ(root.last, (KRect{0, 0, 23, 15})) << "the whole control";
        EXPECT_EQ(headless->GetThreadViolations(), 0);
        windows->RemoveRootWindow(&root);
        system->DestroyWindow(&root);
    }
    // The global pointer is cleared before its object goes, so it does not point at a destroyed
    // window system.
    KSetWindows(nullptr);
    windows.reset();
}

}  // namespace
