// The built library's editor opened and closed again and again through both interfaces while the
// host's audio thread processes a tone: on a parent in memory and in a real host window under a
// virtual X server, a hundred openings leave no thread, descriptor, window or run-loop registration
// behind once the instance goes; a thousand openings and closings with blocks running inside each
// one never let a block feed a meter that went with its editor (the address sanitizer build sees
// any such use).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "testhost/KTestHostX11.h"

using namespace KProduct;
using KEditorHost::AudioThread;
using KEditorHost::EditorOnRecord;
using KEditorHost::ParentRecord;
using KEditorHost::ProcessCounts;
using KTestHost::EditorOutcome;

namespace
{

class EditorLifetime : public KEditorHost::ToneSuite
{
protected:
    // The counts after one instance was loaded, had its editor open with audio running and went: what
    // the system libraries set up once for the process is not the editor's.
    ProcessCounts Baseline()
    {
        {
            auto host = Prepared();
            AudioThread audio(*host, Tone(), kFrames);
            EXPECT_EQ(host->captureEditorX11(1).outcome, EditorOutcome::Captured);
            ParentRecord parent;
            EditorOnRecord editor(*host, kind());
            EXPECT_TRUE(editor.Open(parent));
            editor.Pump(2);
        }
        return ProcessCounts();
    }
    static void ExpectSameCounts(const ProcessCounts& before)
    {
        const ProcessCounts after;
        EXPECT_EQ(after.threads, before.threads) << "a thread was left";
        EXPECT_EQ(after.descriptors, before.descriptors) << "a descriptor was left";
    }
};

INSTANTIATE_TEST_SUITE_P(Product, EditorLifetime, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

TEST_P(EditorLifetime, AHundredOpeningsOnAParentInMemoryWithAudioRunningLeaveNothing)
{
    const ProcessCounts before = Baseline();
    size_t leftovers = 0;
    {
        auto host = Prepared();
        AudioThread audio(*host, Tone(), kFrames);
        EditorOnRecord editor(*host, kind());
        for (int round = 0; round < 100; ++round)
        {
            ParentRecord parent;
            ASSERT_TRUE(editor.Open(parent)) << round;
            const int64_t blocks = audio.Counted();
            editor.Pump(2);
            // Blocks ran while this editor was open.
            ASSERT_TRUE(audio.WaitFor(blocks + 1)) << round;
            editor.Pump(1);
            editor.Close();
            ASSERT_GE(parent.presents.load(), 1) << round << ": the editor painted";
        }
        leftovers = editor.Leftovers();
        audio.Stop();
        EXPECT_GT(audio.Counted(), 100);
    }
    EXPECT_EQ(leftovers, 0u) << "run-loop registrations were left";
    ExpectSameCounts(before);
}

TEST_P(EditorLifetime, AHundredOpeningsInAHostWindowWithAudioRunningLeaveNothing)
{
    std::string error;
    auto probe = KTestHost::X11HostWindow::Open(8, 8, error);
    ASSERT_NE(probe, nullptr) << error;
    const ProcessCounts before = Baseline();
    const int windows = probe->displayWindowCount();
    {
        auto host = Prepared();
        AudioThread audio(*host, Tone(), kFrames);
        for (int round = 0; round < 100; ++round)
        {
            const int64_t blocks = audio.Counted();
            const KTestHost::EditorCapture capture =
                host->captureEditorX11(1, [&](KTestHost::X11HostWindow&, const std::function<void()>& pump) {
                    ASSERT_TRUE(audio.WaitFor(blocks + 1));
                    pump();
                });
            ASSERT_EQ(capture.outcome, EditorOutcome::Captured) << round << ": " << capture.error;
            ASSERT_EQ(capture.embeddedWhileOpen, 1) << round;
            ASSERT_EQ(capture.embeddedAfterClose, 0) << round;
        }
        if (kind() == PluginKind::Vst3)
        {
            EXPECT_EQ(static_cast<KTestHost::Vst3Host&>(*host).editorLeftovers(), 0u);
        }
    }
    EXPECT_EQ(probe->displayWindowCount(), windows) << "a window was left on the display";
    ExpectSameCounts(before);
}

// Every editor lives while blocks run, and goes while the next ones run: its meters must be out of
// the audio thread's reach before their controls are deleted.
TEST_P(EditorLifetime, AThousandOpeningsAndClosingsDuringProcessing)
{
    auto host = Prepared();
    AudioThread audio(*host, Tone(), kFrames);
    EditorOnRecord editor(*host, kind());
    ParentRecord parent;
    for (int round = 0; round < 1000; ++round)
    {
        ASSERT_TRUE(editor.Open(parent)) << round;
        const int64_t blocks = audio.Counted();
        ASSERT_TRUE(audio.WaitFor(blocks + 1)) << round;
        if (round % 10 == 0)
            editor.Pump(1);
        editor.Close();
    }
    EXPECT_EQ(editor.Leftovers(), 0u);
    const int64_t blocks = audio.Counted();
    EXPECT_TRUE(audio.WaitFor(blocks + 4)) << "audio still runs";
    audio.Stop();
    EXPECT_GE(parent.presents.load(), 1000);
}

}  // namespace
