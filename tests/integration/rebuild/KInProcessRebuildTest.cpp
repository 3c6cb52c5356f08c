// The parameter set rebuilt on the product's user-interface thread while a host's audio thread
// processes and another host thread asks for names, labels, texts, values and counts, through the
// VST 2.4 and the VST3 adapter over the product made in this process (so that the test reaches
// what no host can start: the effect host's parameter-set notification, learning, target edits):
// every round the host parameters are made anew under the plug-in's locks, a multiparameter learns
// from the editor's values and stops, another gains and loses targets, and a switch runs on the
// audio thread. Built under ThreadSanitizer too: a report, a lock-order inversion or no headway of
// either host thread fails it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>

#include "core/KLock.h"
#include "integration/editor/KInProcessProduct.h"
#include "integration/rebuild/KRebuildSupport.h"
#include "plugin/KPlugin.h"
#include "plugin/vst3/KAudioPluginVST3Adapter.h"

namespace
{

using namespace KVst3;

constexpr int kRounds = 40;

// Waits (bounded) until the counter moved past `from`; false when it never did.
bool Moves(const std::function<int64_t()>& counter, int64_t from)
{
    for (int wait = 0; wait < 2000000 && counter() <= from; ++wait)
        std::this_thread::yield();
    return counter() > from;
}

// Blocks on a thread of their own until the object goes.
class BlockThread
{
public:
    explicit BlockThread(std::function<void()> block)
        : thread([this, block = std::move(block)] {
              while (!stop.load())
              {
                  block();
                  blocks.fetch_add(1);
              }
          })
    {
    }
    ~BlockThread()
    {
        stop = true;
        thread.join();
    }
    int64_t Counted() const { return blocks.load(); }

private:
    std::atomic<bool> stop{false};
    std::atomic<int64_t> blocks{0};
    std::thread thread;
};

// The multiparameters set up for the rounds: the first shows its first target's text, the third
// is a switch that runs on the audio thread once triggered.
void Prepare(KKelvaneAudioEffectPlugin& product)
{
    product.multiParameters[0].valueMode = KMultiParameter::ByFirstParameter;
    KRebuild::AddTarget(product, 0, KProduct::BandParameterName(0, KProduct::FieldGain), true);
    KMultiParameter& toggle = product.multiParameters[2];
    toggle.mode = KMultiParameter::SwitchMode;
    toggle.SetSwitchTime(0.05);
    KRebuild::AddTarget(product, 2, KProduct::BandParameterName(1, KProduct::FieldGain), true);
    product.parameterRebuild = true;
}

// One round of what rebuilds the parameter set or the multiparameters on the user-interface thread.
void Rebuild(KKelvaneAudioEffectPlugin& product, int round)
{
    switch (round % 4)
    {
    case 0:
        // The effect host's notification that the parameter set changed.
        product.effectHost->HostDispatch(KPlugin::RequestGroupLoaded, nullptr);
        break;
    case 1:
    {
        // Learning from what the editor sends, then its end.
        KMultiParameter& m = product.multiParameters[0];
        m.StartLearning(round % 8 == 1);
        for (int band = 0; band < 4; ++band)
            product.SendAutomationToHost(
                product.FindParameterByID(KString::FromUTF8(KProduct::BandParameterName(band, KProduct::FieldGain))),
                0.2 + 0.05 * (round % 5) + 0.1 * band);
        m.StopLearning();
        break;
    }
    case 2:
    {
        // Targets added and removed, as the multiparameter editor does.
        KMultiParameter& m = product.multiParameters[1];
        KRebuild::AddTarget(product, 1, KProduct::BandParameterName(round % 8, KProduct::FieldFrequency));
        if (m.GetTargetCount() > 3)
            m.RemoveTarget(1);
        break;
    }
    default:
    {
        // The strip's switch button, under the processing lock as the value paths take it.
        KScopedLock processing(product.processingLock);
        product.multiParameters[2].Trigger();
        break;
    }
    }
}

// Runs the rounds while `block` runs on an audio thread and `ask` on another host thread, each of
// them meeting every round.
void RunRounds(KKelvaneAudioEffectPlugin& product, std::function<void()> block, std::function<bool(int64_t)> ask)
{
    std::atomic<int64_t> named{0};
    KRebuild::QueryThread asking([&](int64_t k) {
        if (ask(k))
            named.fetch_add(1);
    });
    BlockThread audio(std::move(block));
    for (int round = 0; round < kRounds; ++round)
    {
        Rebuild(product, round);
        const int64_t blocks = audio.Counted();
        const int64_t asked = asking.Rounds();
        ASSERT_TRUE(Moves([&] { return audio.Counted(); }, blocks + 1)) << "no blocks in round " << round;
        ASSERT_TRUE(Moves([&] { return asking.Rounds(); }, asked + 10)) << "no questions in round " << round;
    }
    asking.Stop();
    EXPECT_GT(named.load(), 0);
}

// ---------------------------------------------------------------- VST 2.4

class InProcessRebuildVst2 : public KInProcess::Product
{
};

TEST_F(InProcessRebuildVst2, ParameterSetLearningAndTargetsRebuiltWhileAudioRunsAndAHostThreadAsks)
{
    KKelvaneAudioEffectPlugin* product = Host();
    ASSERT_NE(product, nullptr);
    Prepare(*product);
    const std::string sweep = KProduct::BandParameterName(0, KProduct::FieldGain);
    const int32_t count = effect->numParams;
    ASSERT_GT(count, 100);

    std::vector<float> in[2] = {std::vector<float>(kFrames, 0.25f), std::vector<float>(kFrames, -0.25f)};
    std::vector<float> out[2] = {std::vector<float>(kFrames), std::vector<float>(kFrames)};
    bool finite = true;
    RunRounds(
        *product,
        [&] {
            float* ins[2] = {in[0].data(), in[1].data()};
            float* outs[2] = {out[0].data(), out[1].data()};
            effect->processReplacing(effect, ins, outs, kFrames);
            for (const std::vector<float>& channel : out)
                for (float sample : channel)
                    finite = finite && std::isfinite(sample);
        },
        [&](int64_t k) { return KRebuild::AskVst2(effect, static_cast<int32_t>(k % count)); });
    EXPECT_TRUE(finite);

    // The host parameters still answer as before the rebuilds.
    char name[256] = {};
    Dispatch(KVst2::effGetParamName, 0, 0, name);
    EXPECT_STREQ(name, "Dry/wet");
    EXPECT_EQ(effect->numParams, count);
}

// ---------------------------------------------------------------- VST3

class InProcessRebuildVst3 : public KBadInput::PrivateHome
{
protected:
    static constexpr int kFrames = 64;

    void SetUp() override
    {
        KBadInput::PrivateHome::SetUp();
        KEnsureModule();
        KModuleInstanceHold hold(KModuleRoadVST3);
        plugin = KCreateProductHost();
        ASSERT_NE(plugin, nullptr);
        adapter = new KAudioPluginVST3Adapter(plugin);
        ASSERT_EQ(adapter->initialize(nullptr), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, kFrames, 44100.0};
        ASSERT_EQ(adapter->setupProcessing(setup), kResultOk);
        ASSERT_EQ(adapter->setActive(1), kResultOk);
        ASSERT_EQ(adapter->setProcessing(1), kResultOk);
        // The buses as the adapter offers them, each channel a buffer of its own.
        for (BusDirection direction : {kInput, kOutput})
        {
            std::vector<AudioBusBuffers>& buses = direction == kInput ? inputs : outputs;
            for (int32 b = 0; b < adapter->getBusCount(kAudio, direction); ++b)
            {
                BusInfo info{};
                adapter->getBusInfo(kAudio, direction, b, info);
                channels.emplace_back();
                for (int32 c = 0; c < info.channelCount; ++c)
                {
                    storage.emplace_back(size_t(kFrames), direction == kInput ? 0.25f : 0.0f);
                    channels.back().push_back(storage.back().data());
                }
                AudioBusBuffers bus{};
                bus.numChannels = info.channelCount;
                buses.push_back(bus);
            }
        }
        size_t k = 0;
        for (AudioBusBuffers& bus : inputs)
            bus.channelBuffers32 = channels[k++].data();
        for (AudioBusBuffers& bus : outputs)
            bus.channelBuffers32 = channels[k++].data();
    }
    void TearDown() override
    {
        if (adapter != nullptr)
        {
            adapter->setProcessing(0);
            adapter->setActive(0);
            adapter->terminate();
            adapter->release();
        }
        KBadInput::PrivateHome::TearDown();
    }
    void Block()
    {
        ProcessData data{};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = kFrames;
        data.numInputs = static_cast<int32>(inputs.size());
        data.numOutputs = static_cast<int32>(outputs.size());
        data.inputs = inputs.data();
        data.outputs = outputs.data();
        adapter->process(data);
    }

    KProduct::DisplayVariable display{true};
    KAudioPlugin* plugin = nullptr;
    KAudioPluginVST3Adapter* adapter = nullptr;
    std::list<std::vector<float>> storage;
    std::vector<std::vector<float*>> channels;
    std::vector<AudioBusBuffers> inputs, outputs;
};

TEST_F(InProcessRebuildVst3, ParameterSetLearningAndTargetsRebuiltWhileAudioRunsAndAHostThreadAsks)
{
    auto* product = dynamic_cast<KKelvaneAudioEffectPlugin*>(plugin);
    ASSERT_NE(product, nullptr);
    Prepare(*product);
    const int32 count = adapter->getParameterCount();
    ASSERT_GT(count, 100);
    RunRounds(
        *product, [&] { Block(); },
        [&](int64_t k) {
            return KRebuild::AskVst3(adapter, static_cast<int32_t>(k), static_cast<double>(k % 101) / 100.0);
        });
    for (const std::vector<float>& channel : storage)
        for (float sample : channel)
            ASSERT_TRUE(std::isfinite(sample));
    EXPECT_EQ(adapter->getParameterCount(), count);
    ParameterInfo info{};
    ASSERT_EQ(adapter->getParameterInfo(0, info), kResultOk);
    String128 text{};
    EXPECT_EQ(adapter->getParamStringByValue(info.id, 1.0, text), kResultOk);
}

}  // namespace
