// A host changes parameters and loads states on its own thread while the user-interface thread
// paints the open product editor. Painting holds the window's tree lock and the window system's
// paint lock while it reads the values it shows under the plug-in's processing lock, so nothing
// may mark a dirty area (tree and paint locks) while holding a plug-in lock, nor from a thread
// other than the user-interface thread. Built for the thread sanitizer as well, where an inverted
// order fails the test even when the threads never meet; without it an inversion deadlocks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "common/KTestProductEditor.h"
#include "core/KLock.h"
#include "io/KMemoryStream.h"

namespace
{

class EditorLockOrder : public KTestProductEditor::Fixture
{
protected:
    // The host indices of the effect's own parameters (the ones whose change repaints the whole
    // equalizer editor).
    std::vector<int32_t> GlobalParameters(KKelvaneAudioEffectPlugin& host)
    {
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
            for (const char* name : {"Gain", "Dry/wet", "Soft saturation"})
                if (host.GetParameterName(i).ToUTF8() == name)
                    indices.push_back(i);
        return indices;
    }

    // Repaints the whole editor, runs its tick and what waits, until the host thread is done, then
    // once more.
    template <class HostWork>
    void PaintWhile(KKelvaneAudioEffectPlugin& host, HostWork&& work)
    {
        std::atomic<bool> done{false};
        std::thread hostThread([&] {
            work();
            done.store(true);
        });
        KControl* root = Root(host);
        int paints = 0;
        while (!done.load() || paints == 0)
        {
            if (root != nullptr)
                root->RepaintNow();
            host.ProcessUpdate();
            Pump();
            ++paints;
        }
        hostThread.join();
        Pump();
    }

    // Each round runs on a host thread of its own, then the user-interface thread repaints the
    // editor: the two never run at once, so only the order of the locks each takes is under test
    // (the thread sanitizer records it all the same).
    template <class HostRound>
    void PaintBetween(KKelvaneAudioEffectPlugin& host, int32_t rounds, HostRound&& round)
    {
        for (int32_t r = 0; r < rounds; ++r)
        {
            std::thread hostThread([&] { round(r); });
            hostThread.join();
            Root(host)->RepaintNow();
            host.ProcessUpdate();
            Pump();
        }
    }

    // The editor window's area waiting for a repaint.
    bool EditorWaitsForRepaint(KKelvaneAudioEffectPlugin& host)
    {
        return !Headless()->GetUpdateRect(System()->GetHandle(Root(host))).IsEmpty();
    }
};

TEST_F(EditorLockOrder, AHostSettingTheEffectsParametersWhileTheEditorPaints)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(Root(host), nullptr);
    const std::vector<int32_t> indices = GlobalParameters(host);
    ASSERT_EQ(indices.size(), 3u);
    PaintWhile(host, [&] {
        for (int32_t round = 0; round < 200; ++round)
            for (int32_t index : indices)
            {
                // As both host roads set a value: under the settings and processing locks.
                KScopedLock settings(host.settingsLock);
                KScopedLock processing(host.processingLock);
                host.SetParameter(index, (round % 9) / 8.0, false);
            }
    });
    EXPECT_NEAR(host.GetParameter(indices[0]), 199 % 9 / 8.0, 1e-6);
}

// A load takes all three plug-in locks and has the effect load its parameters and bands; the
// editor follows through the refresh posted after it.
TEST_F(EditorLockOrder, AHostLoadingStatesWhileTheEditorPaints)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(Root(host), nullptr);
    const int32_t dryWet = host.FindParameterByID(KString("Dry/wet"));
    ASSERT_GE(dryWet, 0);
    host.SetParameter(dryWet, 0.25, false);
    KMemoryStream quarter;
    host.SaveState(quarter);
    host.SetParameter(dryWet, 0.75, false);
    KMemoryStream threeQuarters;
    host.SaveState(threeQuarters);
    PaintBetween(host, 6, [&](int32_t round) {
        KMemoryStream& state = round % 2 == 0 ? quarter : threeQuarters;
        state.Seek(0, KStream::FromStart);
        EXPECT_TRUE(host.LoadState(state));
    });
    EXPECT_NEAR(host.GetParameter(dryWet), 0.75, 1e-6);
}

TEST_F(EditorLockOrder, TheOutputGainCorrectionBetweenAHostsGainChanges)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(Root(host), nullptr);
    const int32_t gain = host.FindParameterByID(KString("Gain"));
    ASSERT_GE(gain, 0);
    PaintBetween(host, 6, [&](int32_t) {
        KScopedLock settings(host.settingsLock);
        KScopedLock processing(host.processingLock);
        host.SetParameter(gain, 0.5, false);
    });
    // The correction holds the processing lock while the effect hears of the change; the editor
    // is repainted at its next tick all the same.
    for (int32_t round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(host.ApplyOutputGain(2.0));
        Pump();
        EXPECT_FALSE(EditorWaitsForRepaint(host));
        host.ProcessUpdate();
        EXPECT_TRUE(EditorWaitsForRepaint(host));
        Pump();
    }
    // 0 dB, then three times +6.02 dB of the -24 .. +24 dB range.
    EXPECT_NEAR(host.GetParameter(gain), (24.0 + 3.0 * 20.0 * std::log10(2.0)) / 48.0, 1e-6);
}

TEST_F(EditorLockOrder, AHostsChangeReachesTheEditorOnlyAtItsNextTick)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(Root(host), nullptr);
    const int32_t dryWet = host.FindParameterByID(KString("Dry/wet"));
    ASSERT_GE(dryWet, 0);
    Pump();
    ASSERT_FALSE(EditorWaitsForRepaint(host));
    std::thread hostThread([&] { host.SetParameter(dryWet, 0.5, false); });
    hostThread.join();
    // Nothing of the window was touched on the host's thread.
    EXPECT_FALSE(EditorWaitsForRepaint(host));
    // The editor's tick on the user-interface thread repaints it, once.
    host.ProcessUpdate();
    EXPECT_TRUE(EditorWaitsForRepaint(host));
    Pump();
    EXPECT_FALSE(EditorWaitsForRepaint(host));
    host.ProcessUpdate();
    EXPECT_FALSE(EditorWaitsForRepaint(host));
}

}  // namespace
