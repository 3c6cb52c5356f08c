/*
 * Checks what the VST2 host offers beyond the common interface: the entry point it loaded through,
 * the AEffect, the opcodes the plug-in sent to the host callback, and canDo answers. Each test
 * loads the dummy library into its own Vst2Host, so the recorded calls start empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestHostSupport.h"
#include "testhost/KTestHostVST2.h"

using namespace KTestHost;
using namespace KVst2;

TEST(KTestHostVst2, LoadsThroughVSTPluginMainAndAnswersTheEntrysVersionQuery)
{
    Vst2Host host(KTestHostTest::DummyLibrary());
    EXPECT_EQ(host.entryName(), "VSTPluginMain");
    ASSERT_FALSE(host.hostCalls().empty());
    EXPECT_EQ(host.hostCalls().front(), audioMasterVersion);  // asked with no effect, inside the entry
    AEffect* e = host.getEffect();
    EXPECT_EQ(e->user, &host);  // the host's field
    EXPECT_EQ(e->uniqueID, FourCC('K', 'D', 'g', 'n'));
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
}

TEST(KTestHostVst2, CanDoAnswersKeepTheirSign)
{
    Vst2Host host(KTestHostTest::DummyLibrary());
    // In VST2, -1 means a definite no and 0 means unknown. Widened from 32 bits without its sign,
    // -1 would arrive as 4294967295.
    EXPECT_EQ(host.canDo("bypass"), -1);  // a full 64-bit -1
    EXPECT_EQ(host.canDo("somethingElse"), 0);
}

TEST(KTestHostVst2, GestureCallsComeThroughTheHostCallbackInOrder)
{
    Vst2Host host(KTestHostTest::DummyLibrary());
    ASSERT_EQ(host.captureEditor(2).outcome, EditorOutcome::Captured);
    std::vector<VstInt32> gesture;
    // The list also holds other calls, such as the version query, so it is filtered down to the
    // edit opcodes with their order kept.
    for (VstInt32 op : host.hostCalls())
        if (op == audioMasterBeginEdit || op == audioMasterAutomate || op == audioMasterEndEdit)
            gesture.push_back(op);
    EXPECT_EQ(gesture, (std::vector<VstInt32>{audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit}));
    EXPECT_EQ(host.edits().describe(), "begin 0\nperform 0 0.75\nend 0\n");
}

TEST(KTestHostVst2, TheLegacyEntryNameMakesAnEffectToo)
{
    Vst2Host host(KTestHostTest::DummyLibrary(), "main");
    EXPECT_EQ(host.entryName(), "main");
    EXPECT_EQ(host.name(), "KDummyGain");
    try
    {
        // A named entry has no fallback: the library does export VSTPluginMain, yet this must
        // fail.
        Vst2Host none(KTestHostTest::DummyLibrary(), "PluginEntry");
        ADD_FAILURE() << "loaded through a missing entry";
    }
    catch (const HostError& e)
    {
        EXPECT_NE(std::string(e.what()).find("exports no PluginEntry"), std::string::npos) << e.what();
    }
}
