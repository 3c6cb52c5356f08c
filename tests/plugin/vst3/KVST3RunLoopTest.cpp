// The VST3 view and the host's run loop: while attached with a frame that has one, the window
// system's descriptors and a timer are registered and pump the window system; every registration
// is gone when the view is removed or released, and never taken away inside the host's own call
// of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "plugin/vst3/KAudioPluginVST3Adapter.h"
#include "plugin/vst3/KVST3AdapterDoubles.h"

using namespace KVst3AdapterTest;
using KAudioPluginTest::FakeWindowSystem;

namespace
{

// A window system with two descriptors to watch that counts its pumps.
class PumpedWindows : public FakeWindowSystem
{
public:
    int32_t GetEventDescriptors(int* fds, int32_t capacity) override
    {
        int32_t n = 0;
        for (int fd : descriptors)
            if (n < capacity)
                fds[n++] = fd;
        return n;
    }
    void PumpEvents() override
    {
        ++pumps;
        if (duringPump)
            duringPump();
    }

    std::vector<int> descriptors{41, 42};
    int pumps = 0;
    std::function<void()> duringPump;
};

class FakeRunLoop : public HostObject<Linux::IRunLoop>
{
public:
    tresult registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        handler->addRef();
        handlers.push_back({handler, fd});
        return kResultOk;
    }
    tresult unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        if (handler == current)
            ++removalsInsideCallback;
        auto it =
            std::find_if(handlers.begin(), handlers.end(), [&](const Handler& h) { return h.handler == handler; });
        if (it == handlers.end())
            return kInvalidArgument;
        handlers.erase(it);
        handler->release();
        return kResultOk;
    }
    tresult registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        handler->addRef();
        timers.push_back({handler, ms});
        return kResultOk;
    }
    tresult unregisterTimer(Linux::ITimerHandler* handler) override
    {
        if (handler == current)
            ++removalsInsideCallback;
        auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; });
        if (it == timers.end())
            return kInvalidArgument;
        timers.erase(it);
        handler->release();
        return kResultOk;
    }

    // Calls every handler and timer once, as a host's loop does, holding a reference meanwhile.
    void RunRound()
    {
        const std::vector<Handler> h = handlers;
        const std::vector<Timer> t = timers;
        // A callback may unregister others (which may then be gone): each is looked up again.
        for (const Handler& each : h)
        {
            if (std::none_of(handlers.begin(), handlers.end(),
                             [&](const Handler& still) { return still.handler == each.handler; }))
                continue;
            each.handler->addRef();
            current = each.handler;
            each.handler->onFDIsSet(each.fd);
            current = nullptr;
            each.handler->release();
        }
        for (const Timer& each : t)
        {
            if (std::none_of(timers.begin(), timers.end(),
                             [&](const Timer& still) { return still.handler == each.handler; }))
                continue;
            each.handler->addRef();
            current = each.handler;
            each.handler->onTimer();
            current = nullptr;
            each.handler->release();
        }
    }
    size_t Registrations() const { return handlers.size() + timers.size(); }

    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval ms;
    };
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
    const void* current = nullptr;  // the handler whose callback runs
    // Unregistrations of a handler inside its own callback, which the run loop forbids.
    int removalsInsideCallback = 0;
};

// A plug frame that hands out its run loop.
class LoopFrame : public FakeFrame
{
public:
    tresult queryInterface(const TUID iid, void** obj) override
    {
        if (Linux::IRunLoop::iid.matches(iid))
        {
            loop.addRef();
            *obj = static_cast<Linux::IRunLoop*>(&loop);
            return kResultOk;
        }
        return FakeFrame::queryInterface(iid, obj);
    }
    FakeRunLoop loop;
};

class RunLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = new Vst3Shell(&windows);
        adapter = new KAudioPluginVST3Adapter(shell);
        ASSERT_EQ(adapter->initialize(&application), kResultOk);
        view = adapter->createView("editor");
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        EXPECT_EQ(frame.loop.Registrations(), 0u);
        EXPECT_EQ(frame.loop.heldByPlugin(), 0u);
        EXPECT_EQ(frame.loop.removalsInsideCallback, 0);
        adapter->terminate();
        EXPECT_EQ(adapter->release(), 0u);
    }
    tresult Attach() { return view->attached(reinterpret_cast<void*>(0x4400001), "X11EmbedWindowID"); }

    PumpedWindows windows;
    FakeHostApplication application;
    LoopFrame frame;
    Vst3Shell* shell = nullptr;
    KAudioPluginVST3Adapter* adapter = nullptr;
    IPlugView* view = nullptr;
};

TEST_F(RunLoopTest, AttachedRegistersEachDescriptorAndATimerThatPumpAndRemovedTakesThemAll)
{
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 0u);  // nothing before attached
    ASSERT_EQ(Attach(), kResultOk);
    ASSERT_EQ(frame.loop.handlers.size(), 2u);
    EXPECT_EQ(frame.loop.handlers[0].fd, 41);
    EXPECT_EQ(frame.loop.handlers[1].fd, 42);
    ASSERT_EQ(frame.loop.timers.size(), 1u);
    EXPECT_GT(frame.loop.timers[0].ms, 0u);
    EXPECT_LE(frame.loop.timers[0].ms, 20u);

    frame.loop.RunRound();
    EXPECT_EQ(windows.pumps, 3);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 0u);
    EXPECT_EQ(frame.loop.heldByPlugin(), 0u);
    // A round after the removal reaches nothing.
    frame.loop.RunRound();
    EXPECT_EQ(windows.pumps, 3);

    // Attached again: registered again.
    ASSERT_EQ(Attach(), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 3u);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 0u);
    view->setFrame(nullptr);
}

TEST_F(RunLoopTest, ARemovalInsideACallbackKeepsOnlyThatHandlerUntilTheHostCallsTheViewAgain)
{
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(Attach(), kResultOk);
    bool removedInside = false;
    windows.duringPump = [&] {
        if (!removedInside)
        {
            removedInside = true;
            EXPECT_EQ(view->removed(), kResultOk);
        }
    };
    frame.loop.RunRound();
    EXPECT_TRUE(removedInside);
    EXPECT_EQ(frame.loop.removalsInsideCallback, 0);
    EXPECT_EQ(windows.pumps, 1);  // the others of that round found the view removed
    // Only the handler that was running is still registered, and it does nothing any more.
    ASSERT_EQ(frame.loop.Registrations(), 1u);
    frame.loop.RunRound();
    EXPECT_EQ(windows.pumps, 1);
    // The host's next call into the view takes it too.
    view->setFrame(nullptr);
    EXPECT_EQ(frame.loop.Registrations(), 0u);
}

TEST_F(RunLoopTest, ARemovalInsideTheTimerKeepsOnlyTheTimerUntilTheViewIsReleased)
{
    windows.descriptors.clear();
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(Attach(), kResultOk);
    ASSERT_EQ(frame.loop.timers.size(), 1u);
    windows.duringPump = [&] { EXPECT_EQ(view->removed(), kResultOk); };
    frame.loop.RunRound();
    EXPECT_EQ(frame.loop.removalsInsideCallback, 0);
    EXPECT_EQ(frame.loop.timers.size(), 1u);
    windows.duringPump = nullptr;
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(frame.loop.Registrations(), 0u);
}

TEST_F(RunLoopTest, AFrameGivenAfterAttachedBringsTheRunLoopAndTakingItAwayEndsIt)
{
    ASSERT_EQ(Attach(), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 0u);
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 3u);
    // The same frame again registers nothing twice.
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 3u);
    ASSERT_EQ(view->setFrame(nullptr), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 0u);
    EXPECT_EQ(frame.loop.heldByPlugin(), 0u);
    EXPECT_EQ(view->removed(), kResultOk);
}

TEST_F(RunLoopTest, ReleasingAnAttachedViewUnregistersEverything)
{
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(Attach(), kResultOk);
    EXPECT_EQ(frame.loop.Registrations(), 3u);
    EXPECT_EQ(view->release(), 0u);
    view = nullptr;
    EXPECT_EQ(frame.loop.Registrations(), 0u);
    EXPECT_EQ(frame.heldByPlugin(), 0u);
}

TEST_F(RunLoopTest, AWindowSystemWithoutDescriptorsStillGetsTheTimer)
{
    windows.descriptors.clear();
    ASSERT_EQ(view->setFrame(&frame), kResultOk);
    ASSERT_EQ(Attach(), kResultOk);
    EXPECT_EQ(frame.loop.handlers.size(), 0u);
    EXPECT_EQ(frame.loop.timers.size(), 1u);
    frame.loop.RunRound();
    EXPECT_EQ(windows.pumps, 1);
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
}

}  // namespace
