/*
 * Exercises the host-side VST3 objects directly, with no plug-in loaded: the frame with its timers
 * and resize requests, the component handler that feeds an EditRecorder, and the host application.
 * The tests take the plug-in's part, calling the interfaces and then checking reference counts,
 * firings and recorded events.
 */
#include <gtest/gtest.h>

#include "platform/vst3/KVST3Ref.h"
#include "platform/vst3/KVST3Text.h"
#include "platform/vst3/PlugView.h"
#include "testhost/KTestHostVST3Objects.h"

using namespace KTestHost;
using namespace KVst3;

namespace
{

// The test keeps these on the stack, so release() only counts and never deletes. The count starts
// at 1 for the test's own reference; anything above that is held by the frame.
class CountingTimer : public Linux::ITimerHandler
{
public:
    tresult queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++references; }
    uint32 release() override { return --references; }
    void onTimer() override
    {
        // Counted before the action runs, so an action can tell which firing it is in; `later`
        // below uses this to register `other` just once.
        ++fired;
        if (action)
            action();
    }
    uint32 references = 1;
    int fired = 0;
    std::function<void()> action;
};

}  // namespace

TEST(KTestHostVst3Objects, TimersFireOncePerRoundAndHoldAReferenceWhileRegistered)
{
    PlugFrame frame;
    // The query starts from IPlugFrame, the interface a view is given, so the run loop must be
    // reachable from there.
    IPtr<Linux::IRunLoop> loop = QueryInterface<Linux::IRunLoop>(static_cast<IPlugFrame*>(&frame));
    ASSERT_TRUE(loop);
    CountingTimer a, b;
    EXPECT_EQ(loop->registerTimer(&a, 16), kResultOk);
    EXPECT_EQ(a.references, 2u);
    frame.fireTimers();
    frame.fireTimers();
    EXPECT_EQ(a.fired, 2);
    EXPECT_EQ(loop->unregisterTimer(&a), kResultOk);
    EXPECT_EQ(a.references, 1u);
    EXPECT_EQ(loop->unregisterTimer(&a), kInvalidArgument);
    EXPECT_EQ(loop->unregisterTimer(&b), kInvalidArgument);
    EXPECT_EQ(loop->registerTimer(nullptr, 16), kInvalidArgument);
    frame.fireTimers();
    EXPECT_EQ(a.fired, 2);
}

TEST(KTestHostVst3Objects, ATimerMayUnregisterItselfOrRegisterAnotherWhileFiring)
{
    PlugFrame frame;
    CountingTimer self, later, other;
    // `self` leaves the list in the middle of a round, yet `later`, registered after it, must
    // still fire in that round.
    self.action = [&] { frame.unregisterTimer(&self); };
    later.action = [&] {
        if (later.fired == 1)
            frame.registerTimer(&other, 10);
    };
    frame.registerTimer(&self, 10);
    frame.registerTimer(&later, 10);
    frame.fireTimers();
    EXPECT_EQ(self.fired, 1);
    EXPECT_EQ(later.fired, 1);
    EXPECT_EQ(other.fired, 0);  // registered during the round: waits for the next
    // Three timers were registered and `self` has gone, which leaves `later` and `other`.
    EXPECT_EQ(frame.timerCount(), 2u);
    frame.fireTimers();
    EXPECT_EQ(self.fired, 1);
    EXPECT_EQ(other.fired, 1);
    EXPECT_EQ(frame.dropLeftovers(), 2u);  // later and other were never unregistered
    EXPECT_EQ(frame.timerCount(), 0u);
}

TEST(KTestHostVst3Objects, ResizeRequestsAreGrantedThroughOnSize)
{
    PlugFrame frame;
    ViewRect initial{0, 0, 10, 10};
    IPtr<PlugView> view = IPtr<PlugView>::adopt(new PlugView(&initial));
    ViewRect wanted{0, 0, 300, 200};
    EXPECT_EQ(frame.resizeView(view.get(), &wanted), kResultOk);
    EXPECT_EQ(frame.resizeRequests(), 1);
    // The view already has the new size when resizeView returns, so the request is settled within
    // the call.
    EXPECT_EQ(view->getRect().getWidth(), 300);
    EXPECT_EQ(view->getRect().getHeight(), 200);
    EXPECT_EQ(frame.resizeView(view.get(), nullptr), kInvalidArgument);
}

TEST(KTestHostVst3Objects, TheHandlerRecordsAndForwardsEdits)
{
    EditRecorder recorder;
    ComponentHandler handler(recorder);
    std::vector<std::pair<ParamID, ParamValue>> forwarded;
    handler.onPerform = [&](ParamID id, ParamValue v) { forwarded.emplace_back(id, v); };
    handler.beginEdit(5);
    handler.performEdit(5, 0.5);
    handler.endEdit(5);
    // Being outside a gesture counts as a fault but does not stop the value from being forwarded.
    handler.performEdit(6, 0.25);  // outside a gesture
    handler.restartComponent(kLatencyChanged);
    handler.restartComponent(kParamValuesChanged);
    EXPECT_EQ(forwarded, (std::vector<std::pair<ParamID, ParamValue>>{{5, 0.5}, {6, 0.25}}));
    EXPECT_EQ(recorder.outOfGesture(), 1);
    // The flags of separate restarts are collected, 8 | 4 = 12, while the recorder keeps one event
    // per call.
    EXPECT_EQ(handler.restartFlags(), kLatencyChanged | kParamValuesChanged);
    EXPECT_EQ(recorder.describe(), "begin 5\nperform 5 0.5\nend 5\nperform 6 0.25\nrestart 8\nrestart 4\n");
}

TEST(KTestHostVst3Objects, TheHostApplicationNamesItselfAndOffersNoObjects)
{
    HostApplication app;
    IPtr<IHostApplication> asked = QueryInterface<IHostApplication>(&app);
    ASSERT_TRUE(asked);
    // The count leaves out the host's own hold: it is 1 while `asked` lives and 0 after the reset.
    EXPECT_EQ(app.heldByPlugin(), 1u);
    asked.reset();
    EXPECT_EQ(app.heldByPlugin(), 0u);
    EXPECT_FALSE(QueryInterface<IComponentHandler>(&app));
    String128 name = {};
    EXPECT_EQ(app.getName(name), kResultOk);
    char text[32];
    Utf16ToUtf8(text, sizeof text, name);
    EXPECT_STREQ(text, "KTestHost");
    // Starts non-null, so the null checked below proves that createInstance wrote to it despite
    // refusing.
    void* obj = &app;
    TUID id = {};
    EXPECT_EQ(app.createInstance(id, id, &obj), kResultFalse);
    EXPECT_EQ(obj, nullptr);
}
