// Value controls bound to host parameters in a real window: a drag is one host gesture with one
// value per change, a wheel notch a short gesture of its own, the binding going mid-drag ends the
// gesture, and a host change reaches the control only through the editor update.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "plugin/KAudioPluginTestDoubles.h"
#include "plugin/KParameterValue.h"
#include "ui/controls/KKnob.h"
#include "ui/controls/KParameterControlBinding.h"
#include "ui/controls/KSwitcher.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

using KAudioPluginTest::TestShell;
using KTestText::U8;

constexpr int32_t Gain = 0;  // the test effect's Float parameter, -24 .. 24 dB
constexpr int32_t Mode = 2;  // its Enum "Bell", "Shelf", "Cut"

// Records the gestures and values in arrival order: "begin 0", "perform 0", "end 0".
class GestureHost : public KAudioPluginTest::FakeHostAdapter
{
public:
    void SendAutomation(int32_t index, double value) override
    {
        FakeHostAdapter::SendAutomation(index, value);
        log.push_back("perform " + std::to_string(index));
    }
    void BeginEdit(int32_t index) override { log.push_back("begin " + std::to_string(index)); }
    void EndEdit(int32_t index) override { log.push_back("end " + std::to_string(index)); }
    std::vector<std::string> log;
};

class BoundControl : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        plugin.hostAdapter = &host;
        Window(200, 120);
        Load(R"(<w><top><knob id="gain"/><switcher id="mode"/></top></w>)");
        knob = dynamic_cast<KKnob*>(Find("gain"));
        switcher = dynamic_cast<KSwitcher*>(Find("mode"));
        ASSERT_NE(knob, nullptr);
        ASSERT_NE(switcher, nullptr);
        knobBinding = bindings.Bind(knob, &plugin, Gain);
        ASSERT_NE(knobBinding, nullptr);
        ASSERT_NE(bindings.Bind(switcher, &plugin, Mode), nullptr);
        Relayout();
        centreX = knob->GetWindowPositionX() + knob->GetEffectiveWidth() / 4;
        centreY = knob->GetWindowPositionY() + knob->GetEffectiveHeight() / 2;
    }
    void TearDown() override
    {
        bindings.Clear();
        plugin.hostAdapter = nullptr;
        Fixture::TearDown();
    }

    KString KnobText() { return knob->GetContent().GetText(); }

    TestShell plugin;
    GestureHost host;
    KParameterControlBindings bindings;
    KKnob* knob = nullptr;
    KSwitcher* switcher = nullptr;
    KParameterControlBinding* knobBinding = nullptr;
    int32_t centreX = 0;
    int32_t centreY = 0;
};

TEST_F(BoundControl, TheControlShowsTheParameter)
{
    EXPECT_EQ(U8(KnobText()), U8(plugin.GetParameterValueName(Gain)));
    EXPECT_EQ(U8(switcher->GetContent().GetText()), "Bell");
    EXPECT_EQ(KCountParameterTargets(&plugin), 2);
}

TEST_F(BoundControl, ADragIsOneGestureWithOneValuePerChange)
{
    Press(centreX, centreY);
    // The knob puts the pointer back at the press point after each move: every move is one turn.
    for (int i = 0; i < 3; ++i)
        Move(centreX, centreY - 8);
    Release();
    const std::vector<std::string> expected = {"begin 0", "perform 0", "perform 0", "perform 0", "end 0"};
    EXPECT_EQ(host.log, expected);
    EXPECT_FALSE(plugin.IsEditing(Gain));
    // The effect has the value the host was sent last.
    ASSERT_FALSE(host.sent.empty());
    EXPECT_DOUBLE_EQ(host.sent.back().value, plugin.GetParameter(Gain));
    EXPECT_NE(plugin.GetParameter(Gain), 0.5);
    EXPECT_EQ(U8(KnobText()), U8(plugin.GetParameterValueName(Gain)));
}

TEST_F(BoundControl, AWheelNotchIsAShortGestureOfItsOwn)
{
    Wheel(centreX, centreY, 120);
    const std::vector<std::string> expected = {"begin 0", "perform 0", "end 0"};
    EXPECT_EQ(host.log, expected);
    EXPECT_NEAR(plugin.GetParameter(Gain), 0.5 + 1.0 / KParameterValue::ContinuousSteps, 1e-9);
}

TEST_F(BoundControl, TheBindingGoingMidDragEndsTheGestureOnce)
{
    Press(centreX, centreY);
    Move(centreX, centreY - 10);
    ASSERT_TRUE(plugin.IsEditing(Gain));
    bindings.Clear();
    EXPECT_FALSE(plugin.IsEditing(Gain));
    // The control goes on without a binding: nothing more reaches the host.
    Move(centreX, centreY - 20);
    Release(centreX, centreY - 20);
    const std::vector<std::string> expected = {"begin 0", "perform 0", "end 0"};
    EXPECT_EQ(host.log, expected);
}

TEST_F(BoundControl, EndingEveryEditMidDragLetsTheNextDragBeginAgain)
{
    Press(centreX, centreY);
    Move(centreX, centreY - 10);
    // The host closed the editor's window: every open gesture ends.
    plugin.EndAllEdits();
    Release();
    Press(centreX, centreY);
    Move(centreX, centreY - 10);
    Release();
    const std::vector<std::string> expected = {"begin 0", "perform 0", "end 0", "begin 0", "perform 0", "end 0"};
    EXPECT_EQ(host.log, expected);
}

TEST_F(BoundControl, AHostChangeReachesTheControlOnlyThroughTheEditorUpdate)
{
    const KString before = KnobText();
    // Another thread, as a host's: the value changes at once, the control does not.
    std::thread hostThread([&] { plugin.SetParameter(Gain, 0.875, false); });
    hostThread.join();
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 0.875);
    EXPECT_EQ(U8(KnobText()), U8(before));
    const KBitmap shown = Picture(knob);
    // The editor update on the user-interface thread.
    plugin.UpdateEditorParameters();
    Pump();
    EXPECT_EQ(U8(KnobText()), "18.000000");
    const KBitmap after = Picture(knob);
    ASSERT_EQ(shown.GetWidth(), after.GetWidth());
    bool differs = false;
    for (int32_t y = 0; y < shown.GetHeight() && !differs; ++y)
        for (int32_t x = 0; x < shown.GetWidth() && !differs; ++x)
            differs = shown.At(x, y) != after.At(x, y);
    EXPECT_TRUE(differs) << "the knob is painted again with the new value";
    EXPECT_TRUE(host.log.empty()) << "a host change is not sent back";
}

TEST_F(BoundControl, TheSwitcherStepsThroughTheChoicesAsShortGestures)
{
    const int32_t x = switcher->GetWindowPositionX() + 4;
    const int32_t y = switcher->GetWindowPositionY() + switcher->GetEffectiveHeight() / 2;
    Wheel(x, y, 120);
    EXPECT_EQ(U8(switcher->GetContent().GetText()), U8(plugin.GetParameterValueName(Mode)));
    EXPECT_NE(plugin.GetParameter(Mode), 0.0);
    const std::vector<std::string> expected = {"begin 2", "perform 2", "end 2"};
    EXPECT_EQ(host.log, expected);
}

// ---------------------------------------------------------------- threads

// A knob that notes the threads it is refreshed and painted on.
class WatchedKnob : public KKnob
{
public:
    WatchedKnob(KControl* parent, const KString& id) : KKnob(parent, id, nullptr, false) {}
    void Actualise() override
    {
        Note();
        KKnob::Actualise();
    }
    void Paint(KDrawer* drawer) override
    {
        Note();
        KKnob::Paint(drawer);
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> hold(lock);
        return threads;
    }

private:
    void Note()
    {
        std::lock_guard<std::mutex> hold(lock);
        threads.insert(std::this_thread::get_id());
    }
    std::mutex lock;
    std::set<std::thread::id> threads;
};

class HostThreads : public KTestWidgets::Fixture
{
};

// A host thread sets the parameter a thousand times while this thread runs the editor update and
// paints: the knob is refreshed and painted on this thread only, and shows the last value.
TEST_F(HostThreads, RefreshAndPaintingStayOnTheUserInterfaceThread)
{
    TestShell plugin;
    KWindow* window = Window(200, 80);
    auto* knob = new WatchedKnob(window, KString("gain"));
    KLayoutGrid* grid = new KLayoutGrid(window, 1, 0);
    grid->AttachControl(knob);
    KParameterControlBindings bindings;
    ASSERT_NE(bindings.Bind(knob, &plugin, Gain), nullptr);
    Relayout();
    std::atomic<bool> done{false};
    // As a block applies the host's queued changes: under the processing lock, which the readers
    // of values take too.
    std::thread host([&] {
        for (int i = 0; i < 1000; ++i)
        {
            KScopedLock block(plugin.processingLock);
            plugin.SetParameter(Gain, (i % 100) / 100.0, false);
        }
        KScopedLock block(plugin.processingLock);
        plugin.SetParameter(Gain, 0.25, false);
        done = true;
    });
    while (!done)
    {
        plugin.UpdateEditorParameters();
        Pump();
        Picture();
    }
    host.join();
    plugin.UpdateEditorParameters();
    Pump();
    EXPECT_EQ(U8(knob->GetContent().GetText()), "-12.000000");
    EXPECT_EQ(knob->Threads(), std::set<std::thread::id>{std::this_thread::get_id()});
    bindings.Clear();
}

// While this thread holds the window's tree lock, a host thread's thousand changes all go through:
// none of them waits for the lock the control tree works under.
TEST_F(HostThreads, HostChangesNeverWaitForTheTreeLock)
{
    TestShell plugin;
    KWindow* window = Window(200, 80);
    Load(R"(<w><top><knob id="gain"/></top></w>)");
    auto* knob = dynamic_cast<KKnob*>(Find("gain"));
    ASSERT_NE(knob, nullptr);
    KParameterControlBindings bindings;
    ASSERT_NE(bindings.Bind(knob, &plugin, Gain), nullptr);
    std::atomic<int> made{0};
    std::thread host;
    bool finished = false;
    {
        KControl::TreeLock guard(window, KControl::TreeLockExclusive);
        host = std::thread([&] {
            for (int i = 0; i < 1000; ++i)
            {
                KScopedLock block(plugin.processingLock);
                plugin.SetParameter(Gain, (i % 50) / 50.0, false);
                ++made;
            }
        });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (made < 1000 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = made == 1000;
    }
    host.join();
    EXPECT_TRUE(finished) << made << " changes went through while the tree lock was held";
    plugin.UpdateEditorParameters();
    Pump();
    EXPECT_EQ(U8(knob->GetContent().GetText()), U8(plugin.GetParameterValueName(Gain)));
    bindings.Clear();
}

TEST(ParameterNames, AParameterIsFoundByItsNameOrItsLastPart)
{
    TestShell plugin;
    EXPECT_EQ(KFindParameterByName(&plugin, KString("Gain")), 0);
    EXPECT_EQ(KFindParameterByName(&plugin, KString("Mode")), 2);
    EXPECT_EQ(KFindParameterByName(&plugin, KString("mode")), -1);
    EXPECT_EQ(KFindParameterByName(&plugin, KString("")), -1);
    EXPECT_EQ(KFindParameterByName(nullptr, KString("Gain")), -1);
}

}  // namespace
