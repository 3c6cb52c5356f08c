// The open editor follows the host and the audio. Through the built library, both interfaces, while
// an audio thread of the test's own runs blocks: the host automating band 3's gain shows at the
// next refresh exactly as an editor opened on that gain shows it, and hostile states (damaged,
// truncated, huge, deeply nested) loaded while the editor is open keep the settings and leave an
// editor that still paints. Inside the process, where the controls can be read: the automation
// reaches the band's row in the band list and its open band window at the next refresh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandEditor.h"
#include "equalizer/KEqualizerBandWindow.h"
#include "integration/KBadInputSupport.h"
#include "integration/KEditorX11Support.h"
#include "integration/editor/KEditorHostSupport.h"
#include "integration/editor/KEditorPlaces.h"
#include "integration/editor/KInProcessProduct.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KParameterControlBinding.h"

using namespace KProduct;
using KEditorHost::AudioThread;
using KTestHost::EditorOutcome;

namespace
{

constexpr double kRate = 44100.0;
constexpr int kFrames = 256;

// Host-road suites under a virtual X server, as hosts run; the editor opens on the host's parent in
// memory.
class EditorFollows : public KEditorX11::ServerSuite
{
protected:
    std::unique_ptr<PluginHost> Prepared(double band3Db)
    {
        auto host = Open(kind());
        SetPeak(*host, 2, 1000.0, band3Db, 1.0);
        host->prepare(kRate, kFrames);
        return host;
    }
    static std::vector<uint32_t> Picture(const PluginHost& host)
    {
        return KEditorHost::Opaque(host.editorParent()->pixels());
    }
    // The editor opened and pumped until its picture stops changing (bounded).
    static std::vector<uint32_t> Settled(PluginHost& host)
    {
        std::vector<uint32_t> last;
        for (int round = 0; round < 20; ++round)
        {
            host.pumpEditor(1);
            std::vector<uint32_t> now = Picture(host);
            if (now == last)
                break;
            last = std::move(now);
        }
        return last;
    }
    static int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return -1;
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i)
            count += a[i] != b[i] ? 1 : 0;
        return count;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, EditorFollows, ::testing::Values(PluginKind::Vst2, PluginKind::Vst3), KindTestName);

// The reference is a second instance opened with band 3 already at the gain the host automates.
TEST_P(EditorFollows, TheHostAutomatingBand3sGainMovesItsPointAtTheNextRefresh)
{
    const KEditorPlaces::Places& places = KEditorPlaces::Measured();
    ASSERT_TRUE(places.measured);
    std::vector<uint32_t> expected;
    {
        auto reference = Prepared(-12.0);
        ASSERT_EQ(reference->openEditor(), EditorOutcome::Captured);
        expected = Settled(*reference);
        reference->closeEditor();
    }
    auto host = Prepared(6.0);
    ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
    const std::vector<uint32_t> before = Settled(*host);
    ASSERT_EQ(before.size(), size_t(places.width) * size_t(places.height));
    ASSERT_GT(Differences(before, expected), 0) << "the two gains look different";
    const uint32_t pointBefore = before[size_t(places.band3.y) * size_t(places.width) + size_t(places.band3.x)];

    AudioThread audio(*host, KEditorHost::SineSignal(1000.0, kRate, 0.5, 0.5), kFrames);
    ASSERT_TRUE(audio.WaitFor(4));
    // Automation comes from another thread of the host's than the one that pumps the editor.
    std::thread automation([&] { host->setParameter(BandParameter(2, FieldGain), BandGainValue(-12.0)); });
    automation.join();
    // The editor's update thread asks for the refresh at its own pace (every 100 ms at most); the
    // host pumps as it does (bounded at three seconds).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Differences(Picture(*host), expected) != 0 && std::chrono::steady_clock::now() < end)
    {
        host->pumpEditor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<uint32_t> after = Picture(*host);
    EXPECT_EQ(Differences(after, expected), 0) << "the picture of an editor opened on that gain";
    EXPECT_NE(after[size_t(places.band3.y) * size_t(places.width) + size_t(places.band3.x)], pointBefore)
        << "the point left its place";
    ASSERT_TRUE(audio.WaitFor(audio.Counted() + 4));
    audio.Stop();
    host->closeEditor();
}

// What the hostile states are made from: the good one damaged, cut, grown and nested.
std::vector<std::vector<uint8_t>> HostileStates(const std::vector<uint8_t>& good, int mutated)
{
    const std::string text = StateText(good);
    std::vector<std::vector<uint8_t>> states = {
        PlainState(text.substr(0, text.size() / 2)),
        std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3)),
        PlainState(std::string(1, '<')),
        PlainState("<?xml version=\"1.0\"?><settings>" + std::string(size_t(8) << 20, ' ') + "</settings>"),
        CompressedState("<settings>" + std::string(size_t(64) << 20, 'x') + "</settings>"),
    };
    std::string deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<settings>";
    states.push_back(PlainState(deep));
    states.push_back(CompressedState(deep));
    std::string wide = text;
    const size_t end = wide.rfind("</");
    if (end != std::string::npos)
    {
        std::string many;
        for (int i = 0; i < 20000; ++i)
            many += "<MultiParameters><MultiParameter Name=\"x\"/></MultiParameters>";
        wide.insert(end, many);
    }
    states.push_back(PlainState(wide));
    std::mt19937 random(4545);
    for (int i = 0; i < mutated; ++i)
        states.push_back(KBadInput::MutateBytes(good, random));
    return states;
}

// Each state is loaded while the editor is open and audio runs; one that is refused keeps the
// settings, one that is taken is undone with the good state. The editor paints afterwards and a
// host change still reaches it.
TEST_P(EditorFollows, HostileStatesLoadedWhileTheEditorIsOpenKeepTheSettings)
{
    auto host = Prepared(6.0);
    host->setParameter(BandParameter(4, FieldEnable), 1.0);
    host->setParameter(BandParameter(4, FieldGain), BandGainValue(-3.0));
    const std::vector<uint8_t> good = host->saveState();
    ASSERT_EQ(host->openEditor(), EditorOutcome::Captured);
    const std::vector<uint32_t> shown = Settled(*host);

    AudioThread audio(*host, KEditorHost::SineSignal(1000.0, kRate, 0.5, 0.5), kFrames);
#if defined(__SANITIZE_ADDRESS__)
    const int mutated = 30;
#else
    const int mutated = 120;
#endif
    int refused = 0;
    const std::vector<std::vector<uint8_t>> states = HostileStates(good, mutated);
    for (size_t i = 0; i < states.size(); ++i)
    {
        SCOPED_TRACE("state " + std::to_string(i) + " of " + std::to_string(states[i].size()) + " bytes");
        bool taken = false;
        EXPECT_NO_THROW(taken = host->loadState(states[i]));
        host->pumpEditor(1);
        if (taken)
        {
            ASSERT_TRUE(host->loadState(good));
            continue;
        }
        ++refused;
        ASSERT_EQ(host->saveState(), good);
    }
    EXPECT_GE(refused, 8) << "every made-up state is refused";
    ASSERT_TRUE(audio.WaitFor(audio.Counted() + 4)) << "the audio thread goes on";

    // The editor shows the kept settings and still follows the host.
    EXPECT_EQ(Differences(Settled(*host), shown), 0);
    host->setParameter(BandParameter(2, FieldGain), BandGainValue(-12.0));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Differences(Picture(*host), shown) == 0 && std::chrono::steady_clock::now() < end)
    {
        host->pumpEditor(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(Differences(Picture(*host), shown), 0) << "the editor follows the host";
    audio.Stop();
    host->closeEditor();
}

// ---------------------------------------------------------------- inside the process

class EditorFollowsInProcess : public KInProcess::Product
{
protected:
    void SetParameter(uint32_t index, double value)
    {
        effect->setParameter(effect, static_cast<KVst2::VstInt32>(index), static_cast<float>(value));
    }
    KEqualizerAudioEffectPlugin* Equalizer() const
    {
        return Host() != nullptr ? dynamic_cast<KEqualizerAudioEffectPlugin*>(Host()->effect) : nullptr;
    }
    static std::string Text(KControl* control)
    {
        auto* value = dynamic_cast<KControlValue*>(control);
        return value != nullptr ? value->GetContent().GetText().ToUTF8() : std::string("(no value control)");
    }
};

TEST_F(EditorFollowsInProcess, TheHostsAutomationReachesTheRowAndTheOpenBandWindowAtTheNextRefresh)
{
    SetParameter(BandParameter(2, FieldType), TypeValue(TypePeak));
    SetParameter(BandParameter(2, FieldGain), BandGainValue(0.0));
    SetParameter(BandParameter(2, FieldEnable), 1.0);
    KEqualizerAudioEffectPlugin* equalizer = Equalizer();
    ASSERT_NE(equalizer, nullptr);
    KTestHost::HeadlessParent parent;
    ASSERT_TRUE(OpenEditor(parent));
    Dispatch(KVst2::effEditIdle);
    KControl* root = static_cast<KControl*>(plugin->editor->GetWindow());
    equalizer->processorPlugin.ShowBandWindow(2, true);
    Dispatch(KVst2::effEditIdle);
    KEqualizerBandWindow* window = equalizer->processorPlugin.GetBandEditor().currentBandWindow;
    ASSERT_NE(window, nullptr);
    KControl* row = KFindControlById(root, KString("gain3"));
    KControl* windowGain = KFindControlById(window, KString("Gain"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(windowGain, nullptr);
    EXPECT_EQ(Text(row), "0.00 dB");
    EXPECT_EQ(Text(windowGain), "0.00 dB");
    const KPoint before = equalizer->processorPlugin.GetBandGraph().PixelOf(equalizer->processorPlugin.GetBand(2));

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop)
            Process();
    });
    std::thread automation([&] { SetParameter(BandParameter(2, FieldGain), BandGainValue(-12.0)); });
    automation.join();
    // The refresh comes with the editor's next update (its thread asks every 100 ms at most); the
    // host idles the editor as it does (bounded at three seconds).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((Text(row) != "-12.00 dB" || Text(windowGain) != "-12.00 dB") && std::chrono::steady_clock::now() < end)
    {
        Dispatch(KVst2::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Text(row), "-12.00 dB");
    EXPECT_EQ(Text(windowGain), "-12.00 dB");
    const KPoint after = equalizer->processorPlugin.GetBandGraph().PixelOf(equalizer->processorPlugin.GetBand(2));
    EXPECT_EQ(after.x, before.x);
    EXPECT_GT(after.y, before.y) << "the point went down";
    stop = true;
    audio.join();
    Dispatch(KVst2::effEditClose);
}

}  // namespace
