// Both host classes driving the dummy gain plug-in, as the integration tests drive KOrvanta.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestHostSupport.h"
#include "testhost/KTestHostCommand.h"
#include "testhost/KTestHostPlugin.h"

using namespace KTestHost;
using KTestHostTest::TestSignal;

namespace
{

// Each TEST_P below runs once per plug-in kind, so an expectation written here has to hold for the
// VST2 and the VST3 host alike. Tests call open() themselves, which keeps parameter values from
// leaking between them.
class BothHosts : public ::testing::TestWithParam<PluginKind>
{
protected:
    std::unique_ptr<PluginHost> open()
    {
        return OpenPlugin(GetParam(), GetParam() == PluginKind::Vst2 ? KTestHostTest::DummyLibrary()
                                                                     : KTestHostTest::DummyBundle());
    }
};

// gtest appends this to the test name, where it accepts only letters, digits and underscores, and
// the names must differ between the parameters.
std::string KindName(const ::testing::TestParamInfo<PluginKind>& info)
{
    return info.param == PluginKind::Vst2 ? "Vst2" : "Vst3";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Dummy, BothHosts, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindName);

TEST_P(BothHosts, DescribesThePluginAndItsParametersWithTheirTexts)
{
    auto host = open();
    EXPECT_EQ(host->name(), "KDummyGain");
    EXPECT_EQ(host->inputChannels(), 2);
    EXPECT_EQ(host->outputChannels(), 2);
    EXPECT_EQ(host->latency(), 0);
    std::vector<ParameterDescription> p = host->parameters();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].id, 0u);
    EXPECT_EQ(p[0].name, "Gain");
    EXPECT_EQ(p[0].display, "0.00");
    EXPECT_EQ(p[0].label, "dB");
    EXPECT_EQ(p[0].value, 0.5);
    EXPECT_TRUE(p[0].stateful);
    EXPECT_EQ(p[1].id, 1u);
    EXPECT_EQ(p[1].name, "Invert");
    EXPECT_EQ(p[1].display, "Off");
    EXPECT_EQ(p[1].label, "");

    host->setParameter(0, 0.25);
    host->setParameter(1, 1.0);
    p = host->parameters();
    // The gain factor is twice the parameter value: 0.5 is unity (0.00 dB), and 0.25 gives 0.5,
    // whose level is 20 x log10(0.5) = -6.02 dB.
    EXPECT_EQ(p[0].display, "-6.02");
    EXPECT_EQ(p[0].value, 0.25);
    EXPECT_EQ(p[1].display, "On");
    EXPECT_EQ(host->getParameter(1), 1.0);
}

TEST_P(BothHosts, ProcessesAFileWithTheGainSet)
{
    auto host = open();
    host->setParameter(0, 0.25);  // half the level
    host->setParameter(1, 1.0);   // inverted
    const WaveData input = TestSignal(2, 5000, SampleFormat::Float32);
    const WaveData output = ProcessWave(*host, input, ProcessOptions{});
    ASSERT_EQ(output.channels.size(), 2u);
    ASSERT_EQ(output.frames(), 5000u);
    EXPECT_EQ(output.sampleRate, input.sampleRate);
    // The exact comparison works because -0.5 is a power of two with a sign: the multiplication
    // does not round ordinary floats. A gain set to 0.3 would need a tolerance.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 5000; ++i)
            ASSERT_EQ(output.channels[c][i], -0.5f * input.channels[c][i]) << "channel " << c << " sample " << i;
}

TEST_P(BothHosts, BlocksOfOneAndOfManySamplesGiveTheSameOutput)
{
    // The length is a multiple of neither 7 nor 4096: 4 samples are left after the blocks of 7 and
    // 1815 after the blocks of 4096, so a short last block is covered too.
    const WaveData input = TestSignal(2, 10007, SampleFormat::Pcm24);
    std::vector<WaveData> outputs;
    for (int block : {1, 7, 4096})
    {
        // A new instance per block size, so nothing left inside the plug-in by one run can affect
        // the next.
        auto host = open();
        host->setParameter(0, 0.3);
        ProcessOptions options;
        options.block = block;
        outputs.push_back(ProcessWave(*host, input, options));
    }
    EXPECT_EQ(outputs[0].format, SampleFormat::Pcm24);
    EXPECT_EQ(outputs[0].channels, outputs[1].channels);
    EXPECT_EQ(outputs[0].channels, outputs[2].channels);
    EXPECT_NE(outputs[0].channels, input.channels);  // the gain did reach the audio
}

TEST_P(BothHosts, ARestoredStateBringsTheParametersBack)
{
    auto host = open();
    host->setParameter(0, 0.25);
    host->setParameter(1, 1.0);
    const std::vector<uint8_t> state = host->saveState();
    EXPECT_EQ(state.size(), 12u);
    // Both parameters must move away from the saved values first, or a loadState that did nothing
    // would pass.
    host->setParameter(0, 0.9);
    host->setParameter(1, 0.0);
    // The value comes back through a float, and 0.9 has no exact float form, so the expectation
    // rounds the same way. 0.25 and 1.0 are exact and can be compared directly.
    EXPECT_EQ(host->getParameter(0), static_cast<double>(0.9f));
    ASSERT_TRUE(host->loadState(state));
    EXPECT_EQ(host->getParameter(0), 0.25);
    EXPECT_EQ(host->getParameter(1), 1.0);
    EXPECT_EQ(host->saveState(), state);

    std::string report;
    EXPECT_TRUE(RoundTripState(*host, report)) << report;
}

TEST_P(BothHosts, ARejectedStateIsReportedAndChangesNothing)
{
    auto host = open();
    // 0.3 is not the initial 0.5, so a rejected load that reset the parameter would show at the
    // end of the test.
    host->setParameter(0, 0.3);
    EXPECT_FALSE(host->loadState({1, 2, 3}));
    EXPECT_FALSE(host->loadState({}));
    std::vector<uint8_t> bad = host->saveState();
    // Flipping the first byte keeps the length right, so this rejection has to come from the
    // content, unlike the two above.
    bad[0] ^= 0xFF;
    EXPECT_FALSE(host->loadState(bad));
    EXPECT_EQ(host->getParameter(0), static_cast<double>(0.3f));
}

TEST_P(BothHosts, TheEditorDrawsHeadlessAndItsGestureReachesTheHostAndTheProcessor)
{
    auto host = open();
    const EditorCapture capture = host->captureEditor(3);
    ASSERT_EQ(capture.outcome, EditorOutcome::Captured);
    EXPECT_EQ(capture.width, 64);
    EXPECT_EQ(capture.height, 48);
    ASSERT_EQ(capture.pictureWidth, 64);
    ASSERT_EQ(capture.pictureHeight, 48);
    // Pixels lie row by row, 64 to a row, so index 20 * 64 + 10 is x = 10, y = 20: red 40 (0x28),
    // green 100 (0x64), blue 191 (0xBF). The size check keeps these reads inside the vector.
    ASSERT_EQ(capture.pixels.size(), 64u * 48u);
    // Red 4x, green 5y, blue the gain after the gesture (0.75 x 255).
    EXPECT_EQ(capture.pixels[20 * 64 + 10], 0xFF2864BFu);
    EXPECT_EQ(capture.pixels[0], 0xFF0000BFu);

    const EditRecorder& edits = host->edits();
    // Only the Perform event carries a value; Begin and End hold 0.0.
    EXPECT_EQ(
        edits.events(),
        (std::vector<EditEvent>{{EditEvent::Begin, 0, 0.0}, {EditEvent::Perform, 0, 0.75}, {EditEvent::End, 0, 0.0}}));
    EXPECT_EQ(edits.outOfGesture(), 0);
    EXPECT_EQ(edits.openGestures(), 0u);
    EXPECT_EQ(host->getParameter(0), 0.75);  // the host passed the edit on to the processor

    // A second editor starts from the new value and plays its gesture again.
    const EditorCapture again = host->captureEditor(1);
    ASSERT_EQ(again.outcome, EditorOutcome::Captured);
    // The recorder belongs to the host and is not cleared between editors, so two gestures of
    // three events add up to six.
    EXPECT_EQ(host->edits().events().size(), 6u);
}

// The host sizes its window from the plug-in's answer before it opens the editor, as Ardour does; a size no
// window can have (which an X server refuses) is a failure, and the editor is never opened in it.
TEST_P(BothHosts, AnEditorWithoutAUsableSizeIsAFailure)
{
    // The pairs spoil the width, the height or both, with zero and with negative numbers, so a
    // check of one side alone would not pass.
    for (const char* size : {"0,0", "0,48", "64,0", "-5,48", "64,-1"})
    {
        SCOPED_TRACE(size);
        ::setenv("KDUMMY_EDITOR_SIZE", size, 1);
        // The variable is process-wide. It is set before the plug-in is opened and removed right
        // after the capture, ahead of the expectations, so later tests see the plug-in's usual
        // size.
        auto host = open();
        const EditorCapture capture = host->captureEditor(3);
        ::unsetenv("KDUMMY_EDITOR_SIZE");
        EXPECT_EQ(capture.outcome, EditorOutcome::BadSize);
        EXPECT_TRUE(host->edits().events().empty());  // the editor never ran
    }
    ::setenv("KDUMMY_EDITOR_SIZE", "1,1", 1);
    // The smallest usable size, which pins the limit: 1 is accepted where 0 is refused.
    auto host = open();
    const EditorCapture capture = host->captureEditor(3);
    ::unsetenv("KDUMMY_EDITOR_SIZE");
    EXPECT_EQ(capture.outcome, EditorOutcome::Captured);
    EXPECT_EQ(capture.width, 1);
    EXPECT_EQ(capture.height, 1);
}

TEST_P(BothHosts, AnEditorWithoutIdleRoundsDrawsNothing)
{
    auto host = open();
    // Opening the editor is not enough: both the drawing and the gesture wait for an idle round.
    EXPECT_EQ(host->captureEditor(0).outcome, EditorOutcome::NothingDrawn);
    EXPECT_TRUE(host->edits().events().empty());
}

TEST_P(BothHosts, MissingOrForeignLibrariesAreErrorsNamingThePath)
{
    KTestHostTest::ScratchFolder folder;
    const std::string missing = folder / "missing.so";
    try
    {
        OpenPlugin(GetParam(), missing);
        // Reached only if OpenPlugin returns. The try block is used instead of EXPECT_THROW
        // because the message has to be searched for the path.
        ADD_FAILURE() << "loaded a missing library";
    }
    catch (const HostError& e)
    {
        EXPECT_NE(std::string(e.what()).find("missing.so"), std::string::npos) << e.what();
    }
    const std::string text = folder / "text.so";
    // This file exists but is no shared library, so the failure comes from its content and not
    // from a missing path.
    WriteFileBytes(text, {'n', 'o', 't', ' ', 'E', 'L', 'F'});
    EXPECT_THROW(OpenPlugin(GetParam(), text), HostError);
}
