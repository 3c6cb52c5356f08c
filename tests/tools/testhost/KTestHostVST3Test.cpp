/*
 * Runs Vst3Host against the dummy plug-in, once as a bundle holding a single object and once as a
 * library with separate processor and controller. The tests follow a host's life: resolve the
 * module path, load, queue parameter values, process a block, capture the editor, save and restore
 * state, close. Reference counts and leftovers are read from the host's own objects, so a plug-in
 * reference that outlives close() shows as a number above zero. A Vst3Host is made afresh in each
 * test that loads the plug-in, so queued values and editor gestures do not carry over.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestHostSupport.h"
#include "platform/vst3/KVST3Text.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostVST3.h"

using namespace KTestHost;
using namespace KVst3;

TEST(KTestHostVst3, ABundleResolvesToItsLinuxLibrary)
{
    const std::string bundle = KTestHostTest::DummyBundle();
    const std::string expected = (std::filesystem::path(bundle) / "Contents/x86_64-linux/KDummyGain.so").string();
    EXPECT_EQ(Vst3Host::ResolveModulePath(bundle), expected);
    // A trailing slash leaves the last path component empty, so the library name cannot simply be
    // taken from it.
    EXPECT_EQ(Vst3Host::ResolveModulePath(bundle + "/"), expected);
    EXPECT_EQ(Vst3Host::ResolveModulePath(KTestHostTest::DummyLibrary()), KTestHostTest::DummyLibrary());

    KTestHostTest::ScratchFolder folder;
    std::filesystem::create_directories(folder / "Empty.vst3/Contents/x86_64-linux");
    try
    {
        Vst3Host::ResolveModulePath(folder / "Empty.vst3");
        ADD_FAILURE() << "resolved a bundle without its library";
    }
    catch (const HostError& e)
    {
        // The library name follows the bundle's: Empty.vst3 must hold Empty.so, and the error has
        // to name that file.
        EXPECT_NE(std::string(e.what()).find("Empty.so"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Vst3Host::ResolveModulePath(folder / "Missing.vst3"), HostError);
}

TEST(KTestHostVst3, FindsTheSingleObjectAndItsBuses)
{
    Vst3Host host(KTestHostTest::DummyBundle());
    EXPECT_TRUE(host.controllerIsComponent());
    EXPECT_FALSE(host.halvesConnected());
    ASSERT_EQ(host.audioInputBuses().size(), 1u);
    ASSERT_EQ(host.audioOutputBuses().size(), 1u);
    char name[64];
    Utf16ToUtf8(name, sizeof name, host.audioInputBuses()[0].name);
    EXPECT_STREQ(name, "Stereo In");
    Utf16ToUtf8(name, sizeof name, host.audioOutputBuses()[0].name);
    EXPECT_STREQ(name, "Stereo Out");
    EXPECT_EQ(host.audioOutputBuses()[0].channelCount, 2);
}

TEST(KTestHostVst3, ParameterChangesReachTheProcessorThroughTheNextBlockOnly)
{
    Vst3Host host(KTestHostTest::DummyBundle());
    host.setParameter(0, 0.1);
    host.setParameter(1, 1.0);
    host.setParameter(0, 0.2);  // the later value of one parameter replaces the earlier
    // The controller's value store knows, the processor does not yet.
    EXPECT_EQ(host.getController()->getParamNormalized(0), 0.5);
    // Runs a block that carries the waiting values. Parameter 0 was set twice but arrives once,
    // with 0.2.
    host.flushParameters();
    EXPECT_EQ(host.lastDeliveredChanges(), (std::vector<std::pair<ParamID, double>>{{0, 0.2}, {1, 1.0}}));
    // The plug-in stores floats, so 0.2 comes back as the double nearest to 0.2f. Comparing with
    // plain 0.2 would fail.
    EXPECT_EQ(host.getController()->getParamNormalized(0), static_cast<double>(0.2f));
    host.flushParameters();  // nothing waits: no block
    EXPECT_EQ(host.lastDeliveredChanges().size(), 2u);
}

TEST(KTestHostVst3, ClosingGivesBackEveryHostReference)
{
    Vst3Host host(KTestHostTest::DummyBundle());
    // Proves that the plug-in does hold references while open; without this, the zeros after
    // close() could pass for a host that never counted.
    EXPECT_GT(host.hostApplication().heldByPlugin() + host.componentHandler().heldByPlugin(), 0u);
    ProcessWave(host, KTestHostTest::TestSignal(2, 300, SampleFormat::Float32), ProcessOptions{});
    ASSERT_EQ(host.captureEditor(2).outcome, EditorOutcome::Captured);
    EXPECT_EQ(host.editorLeftovers(), 0u);  // the view unregistered its timer in removed()
    EXPECT_EQ(host.plugFrame().heldByPlugin(), 0u);
    host.close();
    EXPECT_EQ(host.hostApplication().heldByPlugin(), 0u);
    EXPECT_EQ(host.componentHandler().heldByPlugin(), 0u);
}

TEST(KTestHostVst3, ASeparateControllerIsMadeConnectedAndKeptInStep)
{
    Vst3Host host(KTestHostTest::DummySplitLibrary());
    EXPECT_FALSE(host.controllerIsComponent());
    EXPECT_TRUE(host.halvesConnected());
    EXPECT_EQ(host.name(), "KDummySplit");  // the audio module, not the controller listed before it
    ASSERT_NE(host.getController(), nullptr);
    // The two pointers have different interface types, so they are compared as plain addresses.
    EXPECT_NE(static_cast<void*>(host.getController()), static_cast<void*>(host.getComponent()));

    // Values go to both halves: the controller's store and the processor's next block.
    host.setParameter(0, 0.25);
    const WaveData in = KTestHostTest::TestSignal(2, 64, SampleFormat::Float32);
    const WaveData out = ProcessWave(host, in, ProcessOptions{});
    // Gain 0.25 gives a factor of 2 x 0.25 = 0.5, a power of two, so the product is exact and can
    // be compared for equality.
    EXPECT_EQ(out.channels[0][10], 0.5f * in.channels[0][10]);
    EXPECT_EQ(host.getParameter(0), 0.25);

    // A restored state reaches the controller through setComponentState.
    const std::vector<uint8_t> state = host.saveState();
    // Moves the value away first, so that reading 0.25 afterwards can only come from the restored
    // state.
    host.setParameter(0, 0.9);
    ASSERT_TRUE(host.loadState(state));
    EXPECT_EQ(host.getParameter(0), 0.25);
    std::string report;
    EXPECT_TRUE(RoundTripState(host, report)) << report;

    // The editor belongs to the controller.
    ASSERT_EQ(host.captureEditor(2).outcome, EditorOutcome::Captured);
    // The view's first timer tick plays the gesture; 0.75 is exact in binary and prints without
    // rounding.
    EXPECT_EQ(host.edits().describe(), "begin 0\nperform 0 0.75\nend 0\n");

    // Closed explicitly, because the counters belong to the host and must be read while it still
    // exists.
    host.close();
    EXPECT_EQ(host.hostApplication().heldByPlugin(), 0u);  // both halves terminated and released
    EXPECT_EQ(host.componentHandler().heldByPlugin(), 0u);
}
