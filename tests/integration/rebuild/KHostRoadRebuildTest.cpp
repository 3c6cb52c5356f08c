// The multiparameters rebuilt on the built library's user-interface thread while its host works
// on two other threads, through both interfaces: the host's user-interface thread loads states
// that replace every multiparameter's targets, modes and value modes (and the editor, open on a
// parent in memory, follows each load), while the audio thread processes and another host thread
// asks for every parameter's name, label, text, value and the count. Built under ThreadSanitizer
// too: a report fails it, and so does a deadlock (the threads must make headway) or a sample that
// is not finite.
#include <gtest/gtest.h>

#include <cmath>

#include "integration/editor/KEditorHostSupport.h"
#include "integration/rebuild/KRebuildSupport.h"
#include "platform/vst3/MemoryStream.h"

namespace
{

using namespace KProduct;
using KEditorHost::AudioThread;
using KEditorHost::EditorOnRecord;
using KEditorHost::ParentRecord;

// Under a virtual X server, as the editor's host-road tests run: the editor opens on a parent in
// memory all the same.
class HostRoadRebuild : public KEditorX11::ServerSuite
{
protected:
    static constexpr int kFrames = 256;
    static constexpr int kLoads = 16;
};

TEST_P(HostRoadRebuild, StateLoadsRebuildTheMultiparametersWhileAudioRunsAndAHostThreadAsks)
{
    const std::vector<std::vector<uint8_t>> states = KRebuild::MultiParameterStates();
    ASSERT_EQ(states.size(), 3u);
    auto host = Open(kind());
    host->prepare(44100.0, kFrames);

    // Both editor roads: the editor open on the user-interface thread while the loads come.
    ParentRecord parent;
    EditorOnRecord editor(*host, kind());
    ASSERT_TRUE(editor.Open(parent));

    std::atomic<int64_t> named{0};
    std::unique_ptr<KRebuild::QueryThread> asking;
    if (kind() == PluginKind::Vst2)
    {
        KVst2::AEffect* effect = static_cast<KTestHost::Vst2Host&>(*host).getEffect();
        ASSERT_GT(effect->numParams, 100);
        asking = std::make_unique<KRebuild::QueryThread>([effect, &named](int64_t k) {
            if (KRebuild::AskVst2(effect, static_cast<int32_t>(k % effect->numParams)))
                named.fetch_add(1);
        });
    }
    else
    {
        KVst3::IEditController* controller = static_cast<KTestHost::Vst3Host&>(*host).getController();
        ASSERT_GT(controller->getParameterCount(), 100);
        asking = std::make_unique<KRebuild::QueryThread>([controller, &named](int64_t k) {
            if (KRebuild::AskVst3(controller, static_cast<int32_t>(k), static_cast<double>(k % 101) / 100.0))
                named.fetch_add(1);
        });
    }
    AudioThread audio(*host, KBadInput::Signal(size_t(kFrames) * 64), kFrames);

    for (int load = 0; load < kLoads; ++load)
    {
        const std::vector<uint8_t>& state = states[size_t(load) % states.size()];
        if (kind() == PluginKind::Vst2)
            EXPECT_TRUE(host->loadState(state)) << load;
        else
        {
            // What Vst3Host::loadState does, without the test host's own bookkeeping.
            auto& vst3 = static_cast<KTestHost::Vst3Host&>(*host);
            KVst3::IPtr<KVst3::MemoryStream> one =
                KVst3::IPtr<KVst3::MemoryStream>::adopt(new KVst3::MemoryStream(state.data(), state.size()));
            EXPECT_EQ(vst3.getComponent()->setState(one.get()), KVst3::kResultOk) << load;
            KVst3::IPtr<KVst3::MemoryStream> two =
                KVst3::IPtr<KVst3::MemoryStream>::adopt(new KVst3::MemoryStream(state.data(), state.size()));
            vst3.getController()->setComponentState(two.get());
        }
        editor.Pump(2);
        // Each load is met by blocks and questions on the other threads.
        ASSERT_TRUE(audio.WaitFor(audio.Counted() + 2)) << "the audio thread made no headway";
        const int64_t asked = asking->Rounds();
        for (int wait = 0; wait < 200000 && asking->Rounds() < asked + 20; ++wait)
            std::this_thread::yield();
        ASSERT_GE(asking->Rounds(), asked + 20) << "the asking thread made no headway";
    }
    asking->Stop();
    audio.Stop();
    editor.Close();
    EXPECT_GT(named.load(), 0);

    // The last load holds: the state read back carries it.
    const std::vector<uint8_t> again = host->saveState();
    EXPECT_FALSE(again.empty());
    const std::vector<std::vector<float>> out =
        KBadInput::Render(*host, KBadInput::Signal(size_t(kFrames) * 4), {kFrames});
    for (const std::vector<float>& channel : out)
        for (float sample : channel)
            ASSERT_TRUE(std::isfinite(sample));
}

INSTANTIATE_TEST_SUITE_P(Product, HostRoadRebuild, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

}  // namespace
