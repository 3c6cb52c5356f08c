// The test host's X11 mode under a virtual X server of the test's own: the dummy plug-in's editor
// embedded in a real top-level window through either interface, pumped as a host does, read back
// with XGetImage, and gone from the window after closing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestHostSupport.h"
#include "common/KTestXvfb.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostPlugin.h"
#include "testhost/KTestHostVST3.h"
#include "testhost/KTestHostX11.h"

using namespace KTestHost;

namespace
{

// Runs its tests once for each plug-in interface. The server is a member and so outlives the host
// that a test body opens as a local variable.
class X11Hosts : public ::testing::TestWithParam<PluginKind>
{
protected:
    void SetUp() override
    {
        if (!KTestXvfb::Server::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        // Copied into a string, since the pointer from getenv may become invalid once the
        // environment changes.
        if (const char* old = std::getenv("DISPLAY"))
            previousDisplay = old;
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        // An empty string stands for a variable that was not set, so it is removed and not set to
        // nothing.
        if (previousDisplay.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", previousDisplay.c_str(), 1);
    }
    // VST2 is loaded from the bare library, VST3 from the bundle around it.
    std::unique_ptr<PluginHost> open()
    {
        return OpenPlugin(GetParam(), GetParam() == PluginKind::Vst2 ? KTestHostTest::DummyLibrary()
                                                                     : KTestHostTest::DummyBundle());
    }

    KTestXvfb::Server server;
    std::string previousDisplay;
};

// GoogleTest appends this to the test's name and accepts only letters, digits and underscores
// there.
std::string KindName(const ::testing::TestParamInfo<PluginKind>& info)
{
    return info.param == PluginKind::Vst2 ? "Vst2" : "Vst3";
}

INSTANTIATE_TEST_SUITE_P(Dummy, X11Hosts, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindName);

TEST_P(X11Hosts, TheEditorIsEmbeddedInTheHostWindowAndItsPictureReadBack)
{
    auto host = open();
    // Starts at -1 so that a callback that never ran differs from a window without children.
    int seenWhileOpen = -1;
    const EditorCapture capture =
        host->captureEditorX11(4, [&](X11HostWindow& window, const std::function<void()>& pump) {
            // Pumps once before counting, so the count is taken in a window that has been served.
            pump();
            seenWhileOpen = window.childCount();
        });
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << capture.error;
    EXPECT_EQ(capture.width, 64);
    EXPECT_EQ(capture.height, 48);
    ASSERT_EQ(capture.pictureWidth, 64);
    ASSERT_EQ(capture.pictureHeight, 48);
    // The dummy's colour with the gain knob (0.5) in blue, over the whole window.
    const uint32_t expected = 0xFF000000u | 0x206000u | 128u;
    for (size_t i = 0; i < capture.pixels.size(); ++i)
        ASSERT_EQ(capture.pixels[i], expected) << "pixel " << i;
    EXPECT_EQ(seenWhileOpen, 1);
    EXPECT_EQ(capture.embeddedWhileOpen, 1);
    EXPECT_EQ(capture.embeddedAfterClose, 0);
    if (GetParam() == PluginKind::Vst3)
    {
        // Only Vst3Host is asked for run loop leftovers; the parameter guarantees that the cast
        // fits.
        EXPECT_EQ(static_cast<Vst3Host&>(*host).editorLeftovers(), 0u);
    }
}

TEST_P(X11Hosts, OpenAndCloseManyTimesLeavesNothingInTheWindow)
{
    auto host = open();
    // Reuses one host for all rounds, so a child window or registration left by one round would
    // meet the next.
    for (int i = 0; i < 20; ++i)
    {
        const EditorCapture capture = host->captureEditorX11(1);
        ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << i << " " << capture.error;
        ASSERT_EQ(capture.embeddedAfterClose, 0) << i;
    }
}

TEST_P(X11Hosts, TheCommandWritesTheWindowsPicture)
{
    KTestHostTest::ScratchFolder folder;
    const std::string png = folder / "editor.png";
    const std::string plugin =
        GetParam() == PluginKind::Vst2 ? KTestHostTest::DummyLibrary() : KTestHostTest::DummyBundle();
    std::ostringstream out, err;
    // Runs the command inside the test process, so it sees the DISPLAY the fixture's server
    // provides.
    const int code = RunTestHost(
        {GetParam() == PluginKind::Vst2 ? "--vst2" : "--vst3", plugin, "--idle", "2", "editor-x11", png}, out, err);
    EXPECT_EQ(code, kExitOk) << err.str();
    EXPECT_NE(out.str().find("editor 64 x 48 written to"), std::string::npos) << out.str();
}

// Stands outside the fixture because it needs no server, and so runs where Xvfb is not installed.
TEST(X11HostWithoutDisplay, TheCommandFailsClearly)
{
    const char* old = std::getenv("DISPLAY");
    const std::string previous = old != nullptr ? old : "";
    unsetenv("DISPLAY");
    KTestHostTest::ScratchFolder folder;
    std::ostringstream out, err;
    const int code =
        RunTestHost({"--vst2", KTestHostTest::DummyLibrary(), "editor-x11", folder / "editor.png"}, out, err);
    // Restored before the checks, so the environment is right again whatever they find.
    if (!previous.empty())
        setenv("DISPLAY", previous.c_str(), 1);
    EXPECT_EQ(code, kExitFailed);
    EXPECT_NE(err.str().find("no display"), std::string::npos) << err.str();
}

}  // namespace
