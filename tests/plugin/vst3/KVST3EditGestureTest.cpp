// Edit gestures from the editor through the VST3 adapter: the component handler hears one
// beginEdit and one endEdit around each gesture's performEdit calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestHome.h"
#include "plugin/KEditGestureCases.h"
#include "plugin/vst3/KVST3AdapterDoubles.h"

using namespace KVst3AdapterTest;
using KAudioPluginTest::FakeWindowSystem;

namespace
{

::testing::Environment* const configuration = ::testing::AddGlobalTestEnvironment(new KTestHome::Environment);

// The handler's log in the cases' words.
std::vector<std::string> Heard(const std::vector<std::string>& log)
{
    std::vector<std::string> heard;
    for (const std::string& line : log)
    {
        // Both fields must convert for a line to be rewritten, so "begin 1" and "end 1" pass
        // through unchanged. "perform 1 0.500000" gives id 1 and 0.5, which Value puts into the
        // cases' form; digits beyond the sixth decimal were already lost in the log.
        unsigned id = 0;
        double value = 0.0;
        if (std::sscanf(line.c_str(), "perform %u %lf", &id, &value) == 2)
            heard.push_back(KEditGestureCases::Value(static_cast<int32_t>(id), value));
        else
            heard.push_back(line);
    }
    return heard;
}

// The host doubles are members, so they are still alive when TearDown terminates and releases the
// adapter.
class GestureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = new Vst3Shell(&windows);
        adapter = new KAudioPluginVST3Adapter(shell);
        ASSERT_EQ(adapter->initialize(&application), kResultOk);
        ASSERT_EQ(adapter->setComponentHandler(&handler), kResultOk);
        // The tests use fixed parameter ids, so a change in the effect's parameter count should
        // stop them here.
        ASSERT_EQ(shell->GetParameterCount(), 4);
    }
    void TearDown() override
    {
        adapter->terminate();
        // Zero means that nobody else still holds the adapter, so a test that makes a view has to
        // release it before this point.
        EXPECT_EQ(adapter->release(), 0u);
    }

    FakeHostApplication application;
    RecordingHandler handler;
    FakeWindowSystem windows;
    Vst3Shell* shell = nullptr;
    KAudioPluginVST3Adapter* adapter = nullptr;
};

class GestureCaseTest : public GestureTest, public ::testing::WithParamInterface<KEditGestureCases::Case>
{
};

// Both the calls heard and the gestures left open are compared: a sequence may end in the middle
// of a gesture.
TEST_P(GestureCaseTest, TheHandlerHearsEachGestureOnce)
{
    const KEditGestureCases::Case& c = GetParam();
    KEditGestureCases::Play(*shell, c);
    EXPECT_EQ(Heard(handler.log), c.heard);
    EXPECT_EQ(KEditGestureCases::Editing(*shell), c.stillEditing);
}

// Each case's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, GestureCaseTest, ::testing::ValuesIn(KEditGestureCases::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureTest, RemovingTheViewEndsTheOpenGestures)
{
    IPlugView* view = adapter->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), kResultOk);
    shell->BeginEdit(1);
    shell->SendAutomationToHost(1, 0.5);
    // This gesture never gets a value, yet the removal must still send its end.
    shell->BeginEdit(2);
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_FALSE(shell->IsEditing(1));
    EXPECT_FALSE(shell->IsEditing(2));
    // What the hidden editor sends later stands alone again.
    shell->SendAutomationToHost(1, 0.25);
    // The first row is the two open gestures, closed by removed() in the order 1, 2. The second
    // row is the late value, which gets a begin and an end of its own because no gesture is open
    // any more.
    const std::vector<std::string> expected = {
        "begin 1", KEditGestureCases::Value(1, 0.5),  "begin 2", "end 1", "end 2",
        "begin 1", KEditGestureCases::Value(1, 0.25), "end 1"};
    EXPECT_EQ(Heard(handler.log), expected);
    view->release();
}

TEST_F(GestureTest, WithoutAHandlerGesturesAreKeptButNothingIsSent)
{
    // The handler object lives on, so its empty log proves that nothing reached it. The shell
    // still tracks BeginEdit and EndEdit by itself.
    adapter->setComponentHandler(nullptr);
    EXPECT_TRUE(shell->BeginEdit(0));
    shell->SendAutomationToHost(0, 0.5);
    EXPECT_TRUE(shell->IsEditing(0));
    EXPECT_TRUE(shell->EndEdit(0));
    shell->SendAutomationToHost(1, 0.5);
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(GestureTest, ABypassChangeIsAShortGestureOfItsOwn)
{
    shell->BeginEdit(0);
    // Bypass is reported under id 32767, with true sent as 1.0. Its begin and end fall inside the
    // open gesture of parameter 0 and must not close it.
    adapter->SendBypassAutomation(true);
    shell->EndEdit(0);
    const std::vector<std::string> expected = {"begin 0", "begin 32767", KEditGestureCases::Value(32767, 1.0),
                                               "end 32767", "end 0"};
    EXPECT_EQ(Heard(handler.log), expected);
}

TEST_F(GestureTest, AGestureMakesNoAllocation)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations are not counted in this build";
    // A handler whose log would allocate is no measure.
    struct Silent : RecordingHandler
    {
        tresult beginEdit(ParamID) override { return kResultOk; }
        tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
        tresult endEdit(ParamID) override { return kResultOk; }
    } silent;
    adapter->setComponentHandler(&silent);
    // Counting starts after the handler is set, so only the gestures themselves are measured.
    KTestAllocations::Scope scope;
    KEditGestureCases::PlayEveryKind(*shell);
    EXPECT_EQ(scope.Made(), 0);
    // The silent handler is destroyed at the end of this body, before TearDown calls terminate, so
    // the adapter must not be left pointing at it.
    adapter->setComponentHandler(&handler);
}

}  // namespace
