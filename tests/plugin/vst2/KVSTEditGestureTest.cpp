// Edit gestures from the editor through the VST 2.4 adapter: the host hears audioMasterBeginEdit
// and audioMasterEndEdit once around each gesture's audioMasterAutomate calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestHome.h"
#include "common/KTestWindowSystem.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/KAudioPluginTestDoubles.h"
#include "plugin/KEditGestureCases.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"

namespace
{

using namespace KVst2;
using KAudioPluginTest::TestShell;

// Runs during static initialisation, before main, so the environment is registered by the time the
// tests start. GoogleTest takes ownership of the pointer, so nothing here deletes it.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new KTestHome::Environment);

// What the host heard, in the cases' words; null while nothing is recorded.
std::vector<std::string>* gHeard = nullptr;

// A VST 2.4 host callback is a plain function and can't capture the fixture, so the calls are
// recorded through gHeard. Opcodes other than the three edit calls and the version leave no trace
// in the record.
VstIntPtr HostCallback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float opt)
{
    switch (opcode)
    {
    case audioMasterVersion: return 2400;
    case audioMasterAutomate:
        if (gHeard != nullptr)
            gHeard->push_back(KEditGestureCases::Value(index, opt));
        return 0;
    case audioMasterBeginEdit:
        if (gHeard != nullptr)
            gHeard->push_back("begin " + std::to_string(index));
        return 1;
    case audioMasterEndEdit:
        if (gHeard != nullptr)
            gHeard->push_back("end " + std::to_string(index));
        return 1;
    default: return 0;
    }
}

class GestureTest : public ::testing::Test
{
protected:
    // gHeard is set last, so whatever the adapter asks of the host during construction stays out
    // of the record. The count of 4 guards the parameter indices 0 and 2 used below.
    void SetUp() override
    {
        shell = new TestShell(&windows);
        adapter = std::make_unique<KAudioPluginVSTAdapter>(&HostCallback, shell);
        ASSERT_EQ(shell->GetParameterCount(), 4);
        gHeard = &heard;
    }
    // Recording stops before the adapter goes, so calls made during its destruction can't add
    // entries.
    void TearDown() override
    {
        gHeard = nullptr;
        adapter.reset();
    }
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        AEffect* e = adapter->getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
    }

    KTestWindows::Recording windows;  // outlives the adapter
    TestShell* shell = nullptr;
    std::unique_ptr<KAudioPluginVSTAdapter> adapter;
    std::vector<std::string> heard;
};

class GestureCaseTest : public GestureTest, public ::testing::WithParamInterface<KEditGestureCases::Case>
{
};

TEST_P(GestureCaseTest, TheHostHearsEachGestureOnce)
{
    const KEditGestureCases::Case& c = GetParam();
    KEditGestureCases::Play(*shell, c);
    EXPECT_EQ(heard, c.heard);
    EXPECT_EQ(KEditGestureCases::Editing(*shell), c.stillEditing);
}

INSTANTIATE_TEST_SUITE_P(Sequences, GestureCaseTest, ::testing::ValuesIn(KEditGestureCases::Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GestureTest, ClosingTheEditorEndsTheOpenGestures)
{
    shell->minimalEditorSize = KEditorSize{200, 100};
    ERect* rect = nullptr;
    ASSERT_EQ(Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x4400001)), 1);
    shell->BeginEdit(2);
    // Sent inside the gesture opened above, so it adds a value but no second begin.
    shell->SendAutomationToHost(2, 0.75);
    shell->BeginEdit(0);
    Dispatch(effEditClose);
    EXPECT_FALSE(shell->IsEditing(0));
    EXPECT_FALSE(shell->IsEditing(2));
    shell->SendAutomationToHost(2, 0.5);
    // Closing ends the gestures in the order they began, 2 before 0, not by index. The send of 0.5
    // comes when no gesture is open on 2, so it is wrapped in a begin and end of its own.
    const std::vector<std::string> expected = {
        "begin 2", KEditGestureCases::Value(2, 0.75), "begin 0", "end 2", "end 0",
        "begin 2", KEditGestureCases::Value(2, 0.5),  "end 2"};
    EXPECT_EQ(heard, expected);
}

TEST_F(GestureTest, AGestureMakesNoAllocation)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations are not counted in this build";
    gHeard = nullptr;  // the record would allocate
    // Counting starts after the fixture is built, so only the allocations made while the gestures
    // play are counted.
    KTestAllocations::Scope scope;
    KEditGestureCases::PlayEveryKind(*shell);
    EXPECT_EQ(scope.Made(), 0);
}

}  // namespace
