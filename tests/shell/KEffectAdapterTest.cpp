/*
 * Exercises the adapter that lets an audio effect run as a host plug-in, using a small doubling
 * effect, fake meters and a recording host in place of the real ones. The effect is built through
 * an interface function, so it gets its options from one static object and leaves its call log in
 * another; the fixture resets both before a test starts. A test sets the options first, then calls
 * Make, drives the adapter through parameters, blocks or updates, and reads the log, the fake
 * meters or the lists kept by the adapter subclass. Meter panels and window hosts are borrowed by
 * raw pointer, so a test detaches them or destroys the adapter before they go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KPassThroughEffect.h"
#include "common/KTestHome.h"
#include "common/KTestWindowSystem.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KPluginSystem.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KShellTestSupport.h"

namespace
{

// ---------------------------------------------------------------- a small effect

// Records what the adapter asks of it. Output = input x 2; reports a gain reduction of 0.5 on
// channel 0 in every sub-block.
struct EffectLog
{
    // One entry per Process call, appended across host blocks, so a test clears it before the
    // block whose split it wants to see.
    std::vector<int32_t> subBlocks;
    // Channel count and sample rate of each set-up call. Tests mostly compare its size before and
    // after an action: a larger size proves that processing was initialised again.
    std::vector<std::pair<int32_t, double>> setups;
    int updates = 0;
    int commits = 0;
    int deleted = 0;
    // Stays -1 until an effect is destroyed while an adapter is watched, so 0 can only mean that
    // the count was really taken.
    int adaptersLeftAtDelete = -1;
    bool pendingSeenInProcess = false;
    KAutomationRegistry* watched = nullptr;  // the plug-in whose adapters must be gone first
};

// The effect is created inside the interface dispatch, where a test can't pass it a log, so both
// sides meet at this one static object.
EffectLog& Log()
{
    static EffectLog log;
    return log;
}

// Read while the adapter creates and queries the effect, so a change made after Make reaches only
// the next effect. The output gain choice in particular is used just once, in the effect's
// constructor.
struct EffectOptions
{
    int32_t maxBuses = 2;
    // Shorter than the 256-sample test block, to force a split, and longer than the small blocks
    // of the other tests, which then arrive whole.
    int32_t maxBlockLength = 100;
    bool gainReduction = true;
    bool outputGain = true;
    bool offerMidi = false;
};

EffectOptions& Options()
{
    static EffectOptions options;
    return options;
}

// The two extra bases are how the adapter learns the effect's limits and how the effect receives
// the processing context it writes its gain reduction into.
class TestEffect : public KAudioEffectPlugin, public KEffectInformationSource, public KProcessStateReceiver
{
public:
    // These values index the descriptor array and are also the host parameter numbers the tests
    // use, because the adapter lists the effect's parameters first and in this order.
    enum : int32_t
    {
        Gain = 0,
        DryWet = 1,
        Mode = 2,
        Count = 3,
    };
    TestEffect()
    {
        static const char* const Modes[] = {"Linear", "Minimum", "Natural"};
        descriptors[Gain].InitFloat("Gain", "gain", "", -24.0, 24.0, 0.0, "{0} dB");
        // The flag is what the gain correction looks for. Without it the adapter has no target and
        // answers false, even though the parameter is still called Gain.
        if (Options().outputGain)
            descriptors[Gain].flags |= KParameterInfo::FlagMainOutputGain;
        descriptors[DryWet].InitFloat("Dry/wet", "drywet", "", 0.0, 1.0, 1.0);
        descriptors[Mode].InitEnum("Mode", "mode", "", Modes, 3, 0);
        // The base class is given the member array itself, so a test can read a value the adapter
        // has just set straight from the descriptors.
        parameters.descriptors = descriptors;
        parameters.count = Count;
    }
    ~TestEffect() override
    {
        ++Log().deleted;
        // In the teardown test the watched adapter is itself being destroyed at this moment. The
        // count shows whether its parameter adapters went before the effect whose descriptors they
        // refer to.
        if (Log().watched != nullptr)
            Log().adaptersLeftAtDelete = Log().watched->GetAdapterCount();
    }
    void GetEffectInformation(KEffectInformation& information) override
    {
        information.maxChannels = 2;
        information.maxBuses = Options().maxBuses;
        information.maxBlockLength = Options().maxBlockLength;
        information.flags1 = Options().gainReduction ? KEffectInformation::ReportsGainReduction : 0;
        information.midiProcessor = Options().offerMidi ? &midi : nullptr;
    }
    // The context belongs to the adapter; the effect only keeps the pointer and checks it for null
    // before use.
    void SetProcessState(KProcessState* s) override { state = s; }
    int32_t SetBlockSizeAndRate(int32_t channels, double rate) override
    {
        Log().setups.push_back({channels, rate});
        return 0;
    }
    void UpdateProcessing() override { ++Log().updates; }
    void CommitParameters() override
    {
        ++Log().commits;
        KAudioEffectPlugin::CommitParameters();
    }
    // The gain parameter is deliberately without influence here: the output is twice the input
    // whatever the parameters say, so 0.25 in gives 0.5 out in each meter test.
    void Process(float** inputs, float** outputs, int32_t n, intptr_t) override
    {
        Log().subBlocks.push_back(n);
        // A mark still set at this point means the adapter began processing without applying the
        // update first. The flag is never cleared here, so one such sub-block is enough to fail
        // the test.
        if (IsUpdatePending())
            Log().pendingSeenInProcess = true;
        for (int c = 0; c < 2; ++c)
            if (inputs[c] != nullptr && outputs[c] != nullptr)
                for (int32_t i = 0; i < n; ++i)
                    outputs[c][i] = 2.0f * inputs[c][i];
        // Only channel 0 is written. Channel 1 keeps the 1.0 it had, which lets the gain reduction
        // test tell the two channels apart.
        if (state != nullptr)
            state->channelGains[0] = 0.5;
    }
    int32_t GetLatency() override { return 0; }
    int32_t GetTail() override { return 4096; }
    // Settings carrying "damaged" raise half-way, as a broken effect part does.
    bool LoadSettings(KXMLItem* element) override
    {
        // The base class loads before the exception is raised, so a damaged element still leaves
        // the new parameter values in place, and the lock test relies on that.
        const bool loaded = KAudioEffectPlugin::LoadSettings(element);
        if (element != nullptr && element->FindAttribute(KString("damaged")) >= 0)
            KRaise(KString("damaged effect settings"));
        return loaded;
    }

    KParameterInfo descriptors[Count];
    KProcessState* state = nullptr;
    KMIDIProcessor midi;
};

// The ordinary way to create the effect: Make hands this function to Initialize by default, and
// the template carries out each operation for TestEffect.
intptr_t TestEffectInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<TestEffect>(effect, operation, args);
}

// An interface function whose effect refuses to be created.
intptr_t RefusingInterface(KPlugin*, int32_t, KPluginCallArgs*) { return 0; }

// ---------------------------------------------------------------- meters

struct FakeMeter : KAdapterMeter
{
    // Peaks given directly and peaks measured from samples go into the same list, so a test can
    // count one entry per channel and sub-block without caring which call the adapter chose for a
    // meter.
    void SetVisibleChannels(int32_t count) override { visible = count; }
    void SetSampleRate(double rate) override { sampleRate = rate; }
    void ResetHeldValues() override { ++resets; }
    void ShowChannels(int32_t used) override { shown = used; }
    void TakePeak(int32_t position, double value, int32_t) override { peaks.push_back({position, value}); }
    void TakeSamples(int32_t position, const float* samples, int32_t n) override
    {
        // The samples are reduced to their largest absolute value, so a constant block of 0.25 is
        // recorded as exactly 0.25.
        float peak = 0.0f;
        for (int32_t i = 0; i < n; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        peaks.push_back({position, peak});
    }
    void RefreshValues() override { ++refreshes; }

    // Starts at -1, which no channel count can be, so a meter that was never told its channels
    // can't pass for one that was.
    int32_t visible = -1;
    double sampleRate = 0.0;
    int resets = 0;
    int32_t shown = -1;
    int refreshes = 0;
    std::vector<std::pair<int32_t, double>> peaks;
};

struct FakePanel : KAdapterMeterPanel
{
    // The order the tests rely on is 0 input, 1 sidechain, 2 output and 3 gain reduction. An index
    // outside that range gives null.
    KAdapterMeter* GetMeter(int32_t which) override { return which >= 0 && which < 4 ? &meters[which] : nullptr; }
    void Invalidate() override { ++invalidations; }
    void Relayout() override { ++relayouts; }
    FakeMeter meters[4];
    int invalidations = 0;
    int relayouts = 0;
};

// ---------------------------------------------------------------- the adapter under test

class TestAdapter : public KAudioEffectPluginToAudioPluginAdapter
{
public:
    // By default a step is only recorded, so trigger tests need no presets file. With useFileSteps
    // set, the real stepping through the file runs instead.
    bool StepPreset(int32_t step) override
    {
        if (useFileSteps)
            return KAudioEffectPluginToAudioPluginAdapter::StepPreset(step);
        steps.push_back(step);
        return true;
    }
    // Answering true makes the adapter cut blocks down to its maximal interpolation size, as a
    // multiparameter that switches would.
    bool SyncSwitchingMultiParameters() override { return switching; }
    void AdvanceMultiParameters(int32_t n) override { advanced.push_back(n); }
    void LearnParameter(int32_t index, double value) override { learned.push_back({index, value}); }
    void LoadActivePresets(bool applyFirst) override { activePresetsApplyFirst.push_back(applyFirst); }
    // Records what holds while the shell's part of a settings element runs.
    void StoreStandardSettings(KXMLStorage& context) override
    {
        StandardCall call;
        call.storing = context.IsStoring();
        // The number of set-ups so far. If it equals the count taken before the load, the shell's
        // part ran before processing was initialised again.
        call.setupsBefore = Log().setups.size();
        // Each lock is tried from a fresh thread, because the calling thread may hold it already:
        // a recursive lock would then let it in again, and trying a plain one twice from its owner
        // is undefined. Waiting for each result keeps the probes one after another.
        for (KLock* lock : {&settingsLock, &editorLock, &processingLock})
            call.lockedAgainstOthers.push_back(std::async(std::launch::async, [lock] {
                                                   const bool got = lock->try_lock();
                                                   // A lock won by the probe has to be given back at
                                                   // once, or the probe itself would leave it held by a
                                                   // thread that has ended.
                                                   if (got)
                                                       lock->unlock();
                                                   // True means that somebody else, here the thread
                                                   // storing or loading the settings, holds the lock.
                                                   return !got;
                                               }).get());
        standardCalls.push_back(call);
    }

    struct StandardCall
    {
        bool storing = false;
        size_t setupsBefore = 0;
        std::vector<bool> lockedAgainstOthers;  // settings, editor, processing
    };
    std::vector<StandardCall> standardCalls;

    std::vector<bool> activePresetsApplyFirst;

    std::vector<int32_t> steps;
    bool useFileSteps = false;
    bool switching = false;
    std::vector<int32_t> advanced;
    std::vector<std::pair<int32_t, double>> learned;
};

class AdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without an editor host there is no window system, so a requested preset step stays
        // pending until ProcessUpdate. Tests that want the other path register their own host.
        previousWindows_ = KSetAudioPluginEditorHost(nullptr);
        // The statics outlive a single test, so counts and options left by the one before are
        // replaced first, and the queued events are run before anything new can add to them.
        Log() = EffectLog();
        Options() = EffectOptions();
        KGetEventProcessor()->ProcessEvents();
    }
    void TearDown() override
    {
        // The adapter goes first, while the host adapter and the window setting it was using are
        // still there. The events it left in the queue then run before the previous editor host
        // returns.
        adapter.reset();
        KGetEventProcessor()->ProcessEvents();
        KSetAudioPluginEditorHost(previousWindows_);
    }

    // The host adapter is attached before Initialize, and processing is set up after it, since the
    // channel count and block limit come from the effect just created.
    void Make(KPluginInterfaceFunction function = &TestEffectInterface)
    {
        adapter = std::make_unique<TestAdapter>();
        adapter->hostAdapter = &host;
        adapter->Initialize(KString("TestFX"), KString("Kelvane"), function, 400, 300);
        adapter->InitProcessing();
    }

    // Looks a parameter up by its name, because the trigger parameters follow the effect's own and
    // their numbers shift with the effect. A missing name gives -1, which callers must rule out
    // before using the index.
    int32_t FindParameter(const char* name)
    {
        for (int32_t i = 0; i < adapter->GetParameterCount(); ++i)
            if (adapter->GetParameterName(i).ToUTF8() == name)
                return i;
        return -1;
    }

    // One host block of n samples with the given input value on the first two channels and,
    // optionally, on the sidechain pair.
    void RunBlock(int32_t n, float value = 0.25f, float sidechain = 0.0f)
    {
        // The buffers are members so that a test can read the output after the block. They are
        // refilled on each call, and the output starts at zero, so anything else in it was written
        // by the adapter.
        in.assign(4, std::vector<float>(n, 0.0f));
        out.assign(2, std::vector<float>(n, 0.0f));
        for (int c = 0; c < 2; ++c)
            std::fill(in[c].begin(), in[c].end(), value);
        for (int c = 2; c < 4; ++c)
            std::fill(in[c].begin(), in[c].end(), sidechain);
        // The adapter takes arrays of 128 channel pointers. Unused entries stay null, which marks
        // those channels as absent.
        float* inputs[128] = {};
        float* outputs[128] = {};
        inputs[0] = in[0].data();
        inputs[1] = in[1].data();
        // The sidechain pair sits at entries 8 and 9, not right behind the main pair: the second
        // input bus starts at entry 8, and entries 2 to 7 remain null.
        inputs[8] = in[2].data();
        inputs[9] = in[3].data();
        outputs[0] = out[0].data();
        outputs[1] = out[1].data();
        adapter->ProcessBlock(inputs, outputs, n, true);
    }

    KTestHome::PrivateHome root_{KTestHome::MadeHome | KTestHome::MadeConfig};
    KAudioPluginEditorHost* previousWindows_ = nullptr;
    KShellTest::RecordingHostAdapter host;
    std::unique_ptr<TestAdapter> adapter;
    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
};

}  // namespace

// ---------------------------------------------------------------- loading and parameters

TEST_F(AdapterTest, EffectParametersBecomeHostParametersWithTextsAndTriggersLast)
{
    Make();
    ASSERT_NE(adapter->effect, nullptr);
    // Three parameters of the effect and the two preset triggers.
    ASSERT_EQ(adapter->GetParameterCount(), 5);
    EXPECT_EQ(adapter->GetParameterName(0).ToUTF8(), "Gain");
    EXPECT_EQ(adapter->GetParameterName(1).ToUTF8(), "Dry/wet");
    EXPECT_EQ(adapter->GetParameterName(2).ToUTF8(), "Mode");
    EXPECT_EQ(adapter->GetParameterName(3).ToUTF8(), "Preset trigger - previous");
    EXPECT_EQ(adapter->GetParameterName(4).ToUTF8(), "Preset trigger - next");

    // Host values reach the effect's descriptors and come back as texts.
    adapter->SetParameter(0, 0.75, false);
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    // The host value is spread over the range -24 to 24: -24 + 0.75 x 48 = 12. In the same way
    // 0.25 gives -12 and 1.0 gives 24 in the later tests.
    EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, 12.0);
    EXPECT_NE(adapter->GetParameterValueName(0).ToUTF8().find("12"), std::string::npos);
    adapter->SetParameter(2, 1.0, false);
    // With three entries, the host value 1.0 selects the last one, index 2.
    EXPECT_EQ(adapter->GetParameterValueName(2).ToUTF8(), "Natural");

    // The triggers: float 0..1, default 0, not randomisable, flag word 73.
    for (KParameterInfo* trigger : {&adapter->previousPresetTrigger, &adapter->nextPresetTrigger})
    {
        EXPECT_EQ(trigger->type, KParameterInfo::TypeFloat);
        EXPECT_EQ(trigger->floatValue.minimum, 0.0);
        EXPECT_EQ(trigger->floatValue.maximum, 1.0);
        EXPECT_EQ(trigger->floatValue.defaultValue, 0.0);
        EXPECT_FALSE(trigger->HasFlag(KParameterInfo::FlagRandomizable));
        // Only the lower 24 bits are compared; the top byte may differ.
        EXPECT_EQ(trigger->flags & 0xFFFFFFu, 0x040521u);
        ASSERT_NE(trigger->customParameter, nullptr);
        EXPECT_EQ(trigger->customParameter->order, 73);
    }
}

TEST_F(AdapterTest, FreshInstanceDefaults)
{
    Make();
    EXPECT_EQ(adapter->maxLFOBlockSize, 32);
    EXPECT_EQ(adapter->stateVersion, 0x70A00);
    EXPECT_EQ(adapter->processState.trailing0, 0x70A00);
    EXPECT_TRUE(adapter->receivesMIDI);
    EXPECT_FALSE(adapter->processAccumulates);
    // Taken from the effect's reported limit, which is the default of the options.
    EXPECT_EQ(adapter->effectMaxBlockLength, 100);
    EXPECT_TRUE(adapter->gainReductionMeter);
    EXPECT_EQ(adapter->productName.ToUTF8(), "TestFX");
    EXPECT_EQ(adapter->defaultEditorSize, (KEditorSize{400, 300}));
    // The effect received the processing context and was set up for the processed channels.
    EXPECT_EQ(static_cast<TestEffect*>(adapter->effect)->state, &adapter->processState);
    ASSERT_FALSE(Log().setups.empty());
    // The last set-up must agree with what the adapter holds now, otherwise the effect would be
    // prepared for other channels than it gets.
    EXPECT_EQ(Log().setups.back().first, adapter->groupProcessedOutputChannels);
    EXPECT_DOUBLE_EQ(Log().setups.back().second, adapter->sampleRate);
    EXPECT_GE(adapter->GetInputGroupCount(), 1);
}

TEST_F(AdapterTest, ActivePresetsApplyTheirFirstOnlyWithoutDefaultSettings)
{
    Make();
    // A single entry also proves that Make loads the active presets just once.
    EXPECT_EQ(adapter->activePresetsApplyFirst, (std::vector<bool>{true}));
}

TEST_F(AdapterTest, GuiInitialisationShowsTheChannelsInUse)
{
    Make();
    // The panel lives on the test's stack while the adapter lasts until TearDown, so it has to be
    // unbound before the test ends.
    FakePanel panel;
    adapter->BindMeterPanel(&panel);
    // Make has already set processing up, but without a panel; it runs again here with the meters
    // bound, before the editor side is initialised.
    adapter->InitProcessing();
    adapter->InitProcessingGUI();
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ(panel.meters[m].shown, 2) << m;
        EXPECT_EQ(panel.meters[m].visible, 2) << m;
    }
    EXPECT_EQ(panel.relayouts, 1);
    adapter->BindMeterPanel(nullptr);
}

TEST_F(AdapterTest, FailedLoadRaisesAndLeavesNothingBehind)
{
    // Two ways to get no effect: no interface function at all, and one that answers 0 to the
    // create request. The cast gives both entries the same type, which the braced list needs.
    for (KPluginInterfaceFunction function : {static_cast<KPluginInterfaceFunction>(nullptr), &RefusingInterface})
    {
        // Make is not used because Initialize is expected to throw. The adapter is also destroyed
        // at the end of each round, so its destructor is run without an effect too.
        auto failing = std::make_unique<TestAdapter>();
        try
        {
            failing->Initialize(KString("TestFX"), KString("Kelvane"), function, 400, 300);
            ADD_FAILURE() << "no exception";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), "Error creating plugin.");
        }
        EXPECT_EQ(failing->effect, nullptr);
        EXPECT_EQ(failing->effectHost, nullptr);
        // Everything that used to assume an effect is harmless now.
        failing->InitProcessing();
        float buffer[64] = {};
        // Two channels share one buffer for input and output; the other 126 pointers are null.
        float* channels[128] = {buffer, buffer};
        failing->ProcessBlock(channels, channels, 64, true);
        EXPECT_FALSE(failing->ApplyOutputGain(2.0));
        EXPECT_EQ(failing->GetTailLength(), -1);
    }
}

// ---------------------------------------------------------------- block processing

TEST_F(AdapterTest, BlockRunsPerSubBlockWithMetersFed)
{
    Make();
    FakePanel panel;
    adapter->BindMeterPanel(&panel);
    // Processing was set up in Make before there was a panel, so it is repeated here to give the
    // meters their reset and sample rate.
    adapter->InitProcessing();
    EXPECT_EQ(panel.meters[0].resets, 1);
    EXPECT_DOUBLE_EQ(panel.meters[0].sampleRate, adapter->sampleRate);

    Log().subBlocks.clear();
    RunBlock(256, 0.25f, 0.5f);
    // The effect's maximal block length splits the block.
    EXPECT_EQ(Log().subBlocks, (std::vector<int32_t>{100, 100, 56}));
    // The last sample belongs to the third sub-block, which covers samples 200 to 255. A correct
    // value there shows that the channel pointers were moved on by the lengths already processed.
    EXPECT_FLOAT_EQ(out[0][255], 0.5f);

    const int32_t used = adapter->groupProcessedInputChannels;
    // With two channels and three sub-blocks, each meter must receive six peaks. The first two
    // entries are channels 0 and 1 of the first sub-block.
    ASSERT_EQ(used, 2);
    // Per sub-block one peak per channel for input, sidechain, output, gain reduction.
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(panel.meters[m].peaks.size(), 3u * used) << m;
    EXPECT_DOUBLE_EQ(panel.meters[0].peaks[0].second, 0.25);
    EXPECT_DOUBLE_EQ(panel.meters[1].peaks[0].second, 0.5);
    EXPECT_DOUBLE_EQ(panel.meters[2].peaks[0].second, 0.5);
    EXPECT_DOUBLE_EQ(panel.meters[3].peaks[0].second, 0.5);  // channel 0's gain
    // The effect never touches channel 1, so its gain is the neutral 1.0.
    EXPECT_DOUBLE_EQ(panel.meters[3].peaks[1].second, 1.0);
    // After the block: refreshed once, invalidated, gains back to 1.
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(panel.meters[m].refreshes, 1);
    EXPECT_EQ(panel.invalidations, 2);  // set-up and block
    EXPECT_DOUBLE_EQ(adapter->processState.channelGains[0], 1.0);

    // Unbound: nothing is fed and the gains keep their values.
    adapter->BindMeterPanel(nullptr);
    // Setting the gains back to 1 is part of feeding the meters. With no panel bound, the 0.5
    // written by the effect therefore remains after the block.
    RunBlock(50);
    EXPECT_EQ(panel.meters[0].peaks.size(), 3u * used);
    EXPECT_DOUBLE_EQ(adapter->processState.channelGains[0], 0.5);
}

TEST_F(AdapterTest, SidechainMeterFollowsTheAcceptedBuses)
{
    struct Case
    {
        int32_t effectBuses;
        bool expectFed;
        double expectValue;
    };
    // With two buses the meter shows the sidechain level of 0.5. When the effect accepts only one,
    // the pair still exists at the host, so the meter is fed, but with silence.
    for (const Case& c : {Case{2, true, 0.5}, Case{1, true, 0.0}})
    {
        Options().maxBuses = c.effectBuses;
        Make();
        // The runtime names a sidechain pair whatever the effect accepts.
        adapter->MakeChannelNames(2, false);
        // The channel names were replaced after Make, so processing must be set up again before
        // the block uses them.
        adapter->InitProcessing();
        FakePanel panel;
        adapter->BindMeterPanel(&panel);
        RunBlock(64, 0.25f, 0.5f);
        // An assertion, not an expectation, because the next line reads the first element and must
        // not do so on an empty list.
        ASSERT_EQ(panel.meters[1].peaks.empty(), !c.expectFed);
        EXPECT_DOUBLE_EQ(panel.meters[1].peaks[0].second, c.expectValue) << c.effectBuses;
        adapter->BindMeterPanel(nullptr);
        // The options take effect when an effect is created, so each round needs a new adapter.
        // The panel is already unbound by now and may go out of scope.
        adapter.reset();
    }
    // One input bus: the sidechain meter is not fed at all.
    Options().maxBuses = 1;
    Make();
    adapter->MakeChannelNames(1, false);
    adapter->InitProcessing();
    FakePanel panel;
    adapter->BindMeterPanel(&panel);
    RunBlock(64, 0.25f, 0.5f);
    EXPECT_TRUE(panel.meters[1].peaks.empty());
    adapter->BindMeterPanel(nullptr);
}

TEST_F(AdapterTest, GainReductionMeterOnlyWithTheEffectsFlag)
{
    // The effect goes on writing 0.5 into the context; only its information flag is off. The
    // filled output meter shows that the panel was bound and the gain reduction meter alone was
    // left out.
    Options().gainReduction = false;
    Make();
    FakePanel panel;
    adapter->BindMeterPanel(&panel);
    RunBlock(64);
    EXPECT_TRUE(panel.meters[3].peaks.empty());
    EXPECT_FALSE(panel.meters[2].peaks.empty());
    adapter->BindMeterPanel(nullptr);
}

TEST_F(AdapterTest, SwitchingMultiParameterShortensSubBlocks)
{
    // A limit far above the block length rules out the effect's own splitting, so the sub-blocks
    // seen below come only from the multiparameter.
    Options().maxBlockLength = 1 << 20;
    Make();
    Log().subBlocks.clear();
    RunBlock(100);
    EXPECT_EQ(Log().subBlocks, (std::vector<int32_t>{100}));
    EXPECT_TRUE(adapter->advanced.empty());

    adapter->switching = true;
    Log().subBlocks.clear();
    RunBlock(100);
    // The fresh adapter's maximum of 32 divides 100 into 32 + 32 + 32 + 4. The multiparameters are
    // advanced by the same lengths, so they stay in step with the audio.
    EXPECT_EQ(Log().subBlocks, (std::vector<int32_t>{32, 32, 32, 4}));
    EXPECT_EQ(adapter->advanced, (std::vector<int32_t>{32, 32, 32, 4}));
    // The short last sub-block does not change the interpolation size.
    EXPECT_EQ(adapter->interpolationBlockSize, 32);
}

TEST_F(AdapterTest, AutomationProtectionBoundsInterpolatedSubBlocks)
{
    Options().maxBlockLength = 1 << 20;
    Make();
    struct Row
    {
        int32_t choice;
        int32_t size;
    };
    for (const Row& r : {Row{0, 2048}, Row{1, 256}, Row{2, 32}, Row{3, 8}, Row{4, 1}})
    {
        adapter->SetAutomationProtection(r.choice);
        EXPECT_EQ(adapter->maxLFOBlockSize, r.size);
        EXPECT_EQ(adapter->GetAutomationProtection(), r.choice);
    }
    // A choice beyond the table ends at its strictest entry, a size of 1.
    adapter->SetAutomationProtection(7);
    EXPECT_EQ(adapter->maxLFOBlockSize, 1);
    // No choice stands for 100, so the adapter reports -1 instead of the nearest one.
    adapter->maxLFOBlockSize = 100;  // as a state may hold it
    EXPECT_EQ(adapter->GetAutomationProtection(), -1);

    // A switching multiparameter: sub-blocks of the chosen size.
    adapter->SetAutomationProtection(3);
    adapter->switching = true;
    Log().subBlocks.clear();
    RunBlock(20);
    // Choice 3 means 8 samples, and 20 = 8 + 8 + 4.
    EXPECT_EQ(Log().subBlocks, (std::vector<int32_t>{8, 8, 4}));
}

TEST_F(AdapterTest, PendingEffectUpdateIsAppliedBeforeProcessing)
{
    Make();
    adapter->effect->MarkPendingUpdate();
    // Set-up has already caused updates, so the test counts from here. The block of 32 is a single
    // sub-block, and exactly one update has to be added.
    const int before = Log().updates;
    RunBlock(32);
    EXPECT_FALSE(Log().pendingSeenInProcess);
    EXPECT_EQ(Log().updates, before + 1);
}

// ---------------------------------------------------------------- output gain

TEST_F(AdapterTest, OutputGainCorrectionGoesToTheFlaggedDescriptor)
{
    Make();
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    // The factor is turned into decibels and added to the parameter: 0 + 20 x log10(2) is about
    // 6.02 dB. The dry/wet value, which lacks the flag, must not move.
    double factor = 2.0;
    ASSERT_TRUE(adapter->ApplyOutputGainCompensation(&factor));
    EXPECT_NEAR(effect->descriptors[TestEffect::Gain].floatValue.current, 20.0 * std::log10(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::DryWet].floatValue.current, 1.0);

    const double before = effect->descriptors[TestEffect::Gain].floatValue.current;
    // A factor of 1 is a change of 0 dB: it succeeds and leaves the value alone.
    EXPECT_TRUE(adapter->ApplyOutputGain(1.0));
    EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, before);

    // Clamped to the range.
    EXPECT_TRUE(adapter->ApplyOutputGain(1000.0));
    // A factor of 1000 is 60 dB; added to 6.02 it would pass the upper limit, so the parameter
    // stops at 24.
    EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, 24.0);

    // Measurements that are not a number above 0 change nothing.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
    {
        EXPECT_FALSE(adapter->ApplyOutputGain(bad)) << bad;
        EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, 24.0);
    }
    EXPECT_FALSE(adapter->ApplyOutputGainCompensation(nullptr));
}

TEST_F(AdapterTest, NoOutputGainDescriptorAnswersFalse)
{
    Options().outputGain = false;
    Make();
    EXPECT_FALSE(adapter->ApplyOutputGain(1.0));
    // The correction must not fall back on some other descriptor when none carries the flag.
    EXPECT_DOUBLE_EQ(static_cast<TestEffect*>(adapter->effect)->descriptors[TestEffect::DryWet].floatValue.current,
                     1.0);
}

// ---------------------------------------------------------------- preset triggers

TEST_F(AdapterTest, TriggerParameterStepsOnceOnRisingThroughTwoThirds)
{
    Make();
    const int32_t next = FindParameter("Preset trigger - next");
    ASSERT_GE(next, 0);
    struct Move
    {
        double value;
        int expectedSteps;
    };
    // The expected steps add up over the rows. 0.7 crosses two thirds and steps once, repeating it
    // does nothing, 0.6 falls below and arms the trigger again, 0.8 steps a second time, and
    // neither 0.9 nor 0.1 is a new rise.
    const Move moves[] = {{0.5, 0}, {0.7, 1}, {0.7, 1}, {0.6, 1}, {0.8, 2}, {0.9, 2}, {0.1, 2}};
    for (const Move& m : moves)
    {
        adapter->SetParameter(next, m.value, false);
        // Each row runs a block first and an update second, to show that the block only notes the
        // step and the update carries it out.
        const size_t before = adapter->steps.size();
        RunBlock(16);
        // Never inside the block: the step waits for the next non-audio call.
        EXPECT_EQ(adapter->steps.size(), before);
        adapter->ProcessUpdate();
        EXPECT_EQ(static_cast<int>(adapter->steps.size()), m.expectedSteps) << m.value;
    }
    for (int32_t s : adapter->steps)
        EXPECT_EQ(s, +1);

    const int32_t previous = FindParameter("Preset trigger - previous");
    adapter->SetParameter(previous, 1.0, false);
    RunBlock(16);
    adapter->ProcessUpdate();
    // The two steps forward from the table and this one back. The parameter was at its default of
    // 0, so going to 1.0 is a rise through two thirds.
    ASSERT_EQ(adapter->steps.size(), 3u);
    EXPECT_EQ(adapter->steps.back(), -1);
}

TEST_F(AdapterTest, TriggerControllerTable)
{
    Make();
    adapter->presetTrigger.enabled = true;
    adapter->presetTrigger.controller = 20;
    // Channel 0 accepts any channel: the rows below arrive on channel 1 and still count.
    adapter->presetTrigger.channel = 0;
    struct Row
    {
        int32_t channel;
        int32_t controller;
        double value;
        int32_t pendingAfter;
    };
    // Starts at 0.5: 0.2 steps back, 0.8 forward, exactly 1/3 after 0.5 nothing; other
    // controllers never count.
    const Row rows[] = {{1, 20, 0.2, -1}, {1, 20, 0.8, +1}, {1, 20, 0.5, 0}, {1, 20, 1.0 / 3.0, 0}, {1, 21, 0.0, 0}};
    for (const Row& r : rows)
    {
        // Only the pending step is cleared between rows. The last controller value carries over,
        // so the order of the rows matters: 0.8 counts as a rise because 0.2 came before it.
        adapter->pendingPresetStep.store(0);
        adapter->ProcessPresetTriggerController(r.channel, r.controller, r.value);
        EXPECT_EQ(adapter->pendingPresetStep.load(), r.pendingAfter) << r.value;
    }
    // A fixed channel ignores the others; disabled ignores everything.
    adapter->presetTrigger.channel = 3;
    // The table left another value behind; starting from the middle makes 0.9 a clear rise for the
    // fixed channel.
    adapter->presetTrigger.lastValue = 0.5;
    adapter->pendingPresetStep.store(0);
    adapter->ProcessPresetTriggerController(2, 20, 0.9);
    EXPECT_EQ(adapter->pendingPresetStep.load(), 0);
    adapter->ProcessPresetTriggerController(3, 20, 0.9);
    EXPECT_EQ(adapter->pendingPresetStep.load(), 1);
    adapter->presetTrigger.enabled = false;
    adapter->pendingPresetStep.store(0);
    // Going from 0.9 to 0.0 would step back if the trigger were still enabled.
    adapter->ProcessPresetTriggerController(3, 20, 0.0);
    EXPECT_EQ(adapter->pendingPresetStep.load(), 0);
}

TEST_F(AdapterTest, TwoRequestsWithoutWindowSystemApplyOnlyTheLast)
{
    Make();
    // The pending step is a single value and not a queue, so the second request replaces the first
    // and -1 is all that is left.
    adapter->RequestPresetStep(+1);
    adapter->RequestPresetStep(-1);
    RunBlock(16);
    EXPECT_TRUE(adapter->steps.empty());
    // The presets file is never read on the audio thread: the host block leaves the step kept,
    // and the next update on the user-interface thread applies it.
    float buffer[16] = {};
    float* channels[128] = {buffer, buffer};
    adapter->ProcessHostBlock(channels, channels, 16, true);
    EXPECT_TRUE(adapter->steps.empty());
    EXPECT_EQ(adapter->pendingPresetStep.load(), -1);
    adapter->ProcessUpdate();
    EXPECT_EQ(adapter->steps, (std::vector<int32_t>{-1}));
    // The update took the step out when it applied it, so there is nothing left to apply a second
    // time.
    EXPECT_FALSE(adapter->ApplyPendingPresetStep());
}

TEST_F(AdapterTest, WithWindowSystemTheStepRunsOnTheEventProcessor)
{
    // Lives on the test's stack, so the adapter is destroyed and the editor host unregistered
    // before the test returns.
    KTestWindows::Recording windows;
    windows.available = true;
    KSetAudioPluginEditorHost(&windows);
    Make();
    adapter->RequestPresetStep(+1);
    EXPECT_GE(windows.updates.load(), 1);
    // The step has already left the pending value and waits in the event queue; it is not carried
    // out inside the request itself.
    EXPECT_EQ(adapter->pendingPresetStep.load(), 0);
    EXPECT_TRUE(adapter->steps.empty());
    KGetEventProcessor()->ProcessEvents();
    EXPECT_EQ(adapter->steps, (std::vector<int32_t>{+1}));
    adapter.reset();
    KSetAudioPluginEditorHost(nullptr);
}

TEST_F(AdapterTest, StepPresetWalksThePresetsFileAndWraps)
{
    const std::string folder = root_ / "config/Kelvane";
    ASSERT_TRUE(KOS::CreateDirectory(folder));
    // Root element and file name are both built from the product name that Make passes to
    // Initialize, so they have to match it.
    KXMLItem document(KString("TestFXpresets"));
    const char* gains[] = {"-6", "3", "9"};
    for (const char* gain : gains)
    {
        KXMLItem* preset = document.AddSubItem(KString("preset"));
        preset->SetAttribute(KString("name"), KString(gain));
        // The attribute name is "parameter" followed by the descriptor's identifier, here "gain".
        preset->SetAttribute(KString("parametergain"), KString(gain));
    }
    document.SaveToFile(KString((folder + "/TestFXpresets.xml").c_str()), false, KString("utf-8"));

    Make();
    adapter->useFileSteps = true;
    ASSERT_EQ(adapter->presetManager.CountPresets(), 3);
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    struct Step
    {
        int32_t step;
        double gain;
    };
    // Starting at index 0 with gains -6, 3 and 9, stepping forward gives 3, then 9, then wraps to
    // -6; one step back from there wraps to the last preset, 9.
    for (const Step& s : {Step{+1, 3.0}, Step{+1, 9.0}, Step{+1, -6.0}, Step{-1, 9.0}})
    {
        EXPECT_TRUE(adapter->StepPreset(s.step));
        EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, s.gain);
    }
    // A loaded preset is sent to the host.
    EXPECT_FALSE(host.sent.empty());
}

TEST_F(AdapterTest, StepPresetKeepsTheIndexSteppedToOverTheOneThePresetCarries)
{
    // Presets written by the plug-in carry "CurrentPresetIndex" (here all 2): the step's own
    // index must win, or stepping would get stuck.
    const std::string folder = root_ / "config/Kelvane";
    ASSERT_TRUE(KOS::CreateDirectory(folder));
    KXMLItem document(KString("TestFXpresets"));
    for (const char* gain : {"-6", "3", "9"})
    {
        KXMLItem* preset = document.AddSubItem(KString("preset"));
        preset->SetAttribute(KString("name"), KString(gain));
        preset->SetAttribute(KString("parametergain"), KString(gain));
        // If the stored index won, the first step would load 3 but leave the index at 2, and the
        // next step forward would wrap to -6 where 9 is expected.
        preset->SetAttribute(KString("CurrentPresetIndex"), KString("2"));
    }
    document.SaveToFile(KString((folder + "/TestFXpresets.xml").c_str()), false, KString("utf-8"));

    Make();
    adapter->useFileSteps = true;
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    struct Step
    {
        int32_t step;
        double gain;
        int32_t index;
    };
    for (const Step& s : {Step{+1, 3.0, 1}, Step{+1, 9.0, 2}, Step{+1, -6.0, 0}, Step{-1, 9.0, 2}, Step{-1, 3.0, 1}})
    {
        EXPECT_TRUE(adapter->StepPreset(s.step));
        EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, s.gain) << s.index;
        // Checked next to the gain, because a wrong index would only show in the sound at the
        // following step.
        EXPECT_EQ(adapter->currentPresetIndex, s.index);
    }
}

// ---------------------------------------------------------------- presets and state

TEST_F(AdapterTest, PresetStoreAndLoadRoundTrip)
{
    Make();
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    adapter->SetParameter(0, 0.25, false);
    KXMLItem preset(KString("preset"));
    EXPECT_TRUE(adapter->StorePreset(preset));
    // Moves the gain away to 24, so that finding -12 afterwards can only be the work of the load.
    adapter->SetParameter(0, 1.0, false);
    const size_t setups = Log().setups.size();
    EXPECT_TRUE(adapter->LoadPreset(preset));
    EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, -12.0);
    EXPECT_GT(Log().setups.size(), setups);  // processing set up again after the load

    KString name;
    // A preset without a name attribute has no name to report. Once the attribute exists but is
    // blank, the call succeeds with a default text.
    EXPECT_FALSE(adapter->GetPresetName(preset, name));
    preset.SetAttribute(KString("name"), KString());
    EXPECT_TRUE(adapter->GetPresetName(preset, name));
    EXPECT_EQ(name.ToUTF8(), "Unnamed preset");
}

TEST_F(AdapterTest, ShellPartsOfSettingsRunUnderTheLocksBeforeTheReinitialisation)
{
    Make();
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    KXMLItem preset(KString("preset"));
    // Stored with the gain at its default of 0 dB, the value both rounds below must come back to.
    adapter->StorePreset(preset);
    ASSERT_EQ(adapter->standardCalls.size(), 1u);
    EXPECT_TRUE(adapter->standardCalls[0].storing);
    // Writing holds the settings lock only.
    EXPECT_EQ(adapter->standardCalls[0].lockedAgainstOthers, (std::vector<bool>{true, false, false}));

    struct Case
    {
        bool damaged;
    };
    for (const Case c : {Case{false}, Case{true}})
    {
        SCOPED_TRACE(c.damaged);
        adapter->standardCalls.clear();
        adapter->parametersChangedFlag.store(false);
        adapter->SetParameter(0, 1.0, false);
        KXMLItem element(KString("preset"));
        // Works on a copy, so the damaged mark of the second round never reaches the stored
        // preset.
        element.Assign(preset);
        if (c.damaged)
            element.SetAttribute(KString("damaged"), KString("1"));
        const size_t setups = Log().setups.size();
        KXMLStorage context(&element, 0);
        // In the damaged round the exception has to reach the caller, but only after the shell's
        // part, the new set-up and the release of the locks are done; the checks below are the
        // same for both rounds.
        if (c.damaged)
            EXPECT_THROW(adapter->StoreSettings(context), KException);
        else
            adapter->StoreSettings(context);
        // The shell's parts were read also after the effect's part failed, under all three
        // locks and before the processing started again from the loaded values.
        ASSERT_EQ(adapter->standardCalls.size(), 1u);
        EXPECT_FALSE(adapter->standardCalls[0].storing);
        EXPECT_EQ(adapter->standardCalls[0].lockedAgainstOthers, (std::vector<bool>{true, true, true}));
        EXPECT_EQ(adapter->standardCalls[0].setupsBefore, setups);
        EXPECT_GT(Log().setups.size(), setups);
        EXPECT_TRUE(adapter->parametersChangedFlag.load());
        // The gain was moved to 24 before the load. It is back at 0 in the damaged round as well,
        // since the effect read its parameters before raising.
        EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, 0.0);
        // Every lock is free again.
        for (KLock* lock : {&adapter->settingsLock, &adapter->editorLock, &adapter->processingLock})
            EXPECT_TRUE(std::async(std::launch::async, [lock] {
                            // Tried from another thread again: on this one, a recursive lock left
                            // held by the exception would look free.
                            const bool got = lock->try_lock();
                            if (got)
                                lock->unlock();
                            return got;
                        }).get());
    }
}

TEST_F(AdapterTest, HostStateRoundTripReinitialisesTheEffect)
{
    Make();
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    adapter->SetParameter(0, 0.25, false);
    KMemoryStream stream;
    adapter->SaveState(stream);
    adapter->SetParameter(0, 1.0, false);
    // Saving leaves the stream at its end, and loading reads from the current position.
    stream.Seek(0, 0);
    const size_t setups = Log().setups.size();
    ASSERT_TRUE(adapter->LoadState(stream));
    EXPECT_DOUBLE_EQ(effect->descriptors[TestEffect::Gain].floatValue.current, -12.0);
    EXPECT_GT(Log().setups.size(), setups);
}

TEST_F(AdapterTest, EffectMidiProcessorListensOnEveryChannelAndGoesWithTheEffect)
{
    Options().offerMidi = true;
    Make();
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    ASSERT_EQ(adapter->children.IndexOf(&effect->midi) >= 0, true);
    EXPECT_EQ(effect->midi.channelMask, 0xFFFFFFFFu);
    adapter.reset();  // no dangling child is left to the runtime's destructor (ASan)
}

// ---------------------------------------------------------------- random settings

TEST_F(AdapterTest, RandomSettingsLeaveTheTriggersAlone)
{
    Make();
    auto* effect = static_cast<TestEffect*>(adapter->effect);
    const size_t setups = Log().setups.size();
    bool moved = false;
    // A random value may happen to fall on the starting 0.0, so a few attempts are allowed before
    // the test decides that nothing moves.
    for (int attempt = 0; attempt < 4 && !moved; ++attempt)
    {
        adapter->GenerateRandomSettings(1.0);
        moved = effect->descriptors[TestEffect::Gain].floatValue.current != 0.0;
    }
    EXPECT_TRUE(moved);
    // A trigger that moved with the random values could step to a preset and replace the settings
    // just generated.
    EXPECT_EQ(adapter->previousPresetTrigger.floatValue.current, 0.0);
    EXPECT_EQ(adapter->nextPresetTrigger.floatValue.current, 0.0);
    EXPECT_GT(Log().setups.size(), setups);
    EXPECT_TRUE(adapter->parametersChangedFlag.load());
    // No randomiser presets: nothing is done and 0 is answered.
    EXPECT_EQ(adapter->GenerateRandomSettingsSmart(), 0);
}

// ---------------------------------------------------------------- editor changes and teardown

TEST_F(AdapterTest, EditorChangesAreOfferedForLearning)
{
    Make();
    adapter->SendAutomationToHost(1, 0.25);
    // One change made in the editor must go both to the host and to the learning hook, with the
    // same index and value.
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].first, 1);
    EXPECT_EQ(adapter->learned, (std::vector<std::pair<int32_t, double>>{{1, 0.25}}));
}

TEST_F(AdapterTest, EditorOpenFlagReachesTheProcessingContext)
{
    Make();
    // Closed first, so that the 1 seen after opening is a change and not the value the context
    // started with.
    adapter->SetEditorOpen(false);
    EXPECT_EQ(adapter->processState.trailing2, 0);
    EXPECT_FALSE(adapter->editorOpen);
    adapter->SetEditorOpen(true);
    EXPECT_EQ(adapter->processState.trailing2, 1);
}

TEST_F(AdapterTest, TeardownRemovesParametersBeforeTheEffect)
{
    KTestWindows::Recording windows;
    windows.available = true;
    KSetAudioPluginEditorHost(&windows);
    Make();
    // The editor starts the automation-update thread; parameters queued for it must not be
    // touched after they are gone.
    ASSERT_TRUE(adapter->CreateEditor());
    adapter->SetParameter(0, 0.3, false);
    FakePanel panel;
    // Left bound on purpose: the adapter is destroyed with a panel attached. Panel and window host
    // are locals and outlive the reset below.
    adapter->BindMeterPanel(&panel);
    Log().watched = adapter.get();
    adapter.reset();
    EXPECT_EQ(Log().deleted, 1);
    EXPECT_EQ(Log().adaptersLeftAtDelete, 0);
    // The adapter is gone, and a later effect's destructor would otherwise read through this
    // pointer.
    Log().watched = nullptr;
    // Events queued before the adapter was destroyed run now and must not reach it any more.
    KGetEventProcessor()->ProcessEvents();
    KSetAudioPluginEditorHost(nullptr);
}

TEST_F(AdapterTest, DestroyingEditorContentsUnbindsTheMeters)
{
    Make();
    auto panel = std::make_unique<FakePanel>();
    adapter->BindMeterPanel(panel.get());
    // Has to drop the panel itself, since the panel is deleted straight afterwards, as an editor's
    // controls would be.
    adapter->DestroyEditorContents();
    panel.reset();
    RunBlock(64);  // would use the deleted panel otherwise (ASan)
    EXPECT_EQ(adapter->GetMeterPanel(), nullptr);
}

// A meter panel that counts the calls it gets from the audio thread, and those that come after
// the test has unbound it.
class WatchedPanel : public KAdapterMeterPanel
{
public:
    WatchedPanel()
    {
        // A nested struct has no link to the object around it, so each meter gets a pointer back.
        // It stays valid because the panel is held by a unique_ptr and never copied.
        for (Meter& meter : meters_)
            meter.owner = this;
    }
    KAdapterMeter* GetMeter(int32_t which) override
    {
        Note();
        return which >= 0 && which < MeterCount ? &meters_[which] : nullptr;
    }
    void Invalidate() override { Note(); }

    // To be called only after the bind that replaces this panel has returned; from then on each
    // call counts as late.
    void Unbound() { unbound_.store(true); }
    int Calls() const { return calls_.load(); }
    int Late() const { return late_.load(); }

private:
    struct Meter : KAdapterMeter
    {
        void SetVisibleChannels(int32_t) override {}
        void SetSampleRate(double) override {}
        void ResetHeldValues() override {}
        void ShowChannels(int32_t) override {}
        void TakePeak(int32_t, double, int32_t) override { owner->Note(); }
        void TakeSamples(int32_t, const float*, int32_t) override { owner->Note(); }
        void RefreshValues() override { owner->Note(); }
        WatchedPanel* owner = nullptr;
    };

    // The pause ends after 2000 yields or as soon as the panel is marked unbound. If the bind
    // waits as it should, the mark can't come during the pause: the loop runs out, the block
    // finishes, the bind returns and no call is late.
    void Note()
    {
        if (unbound_.load())
            late_.fetch_add(1);
        // The first call comes from a running block: it lingers there, so that an unbind that did
        // not wait for the block would return meanwhile and the block's later calls be late.
        if (calls_.fetch_add(1) == 0)
            for (int i = 0; i < 2000 && !unbound_.load(); ++i)
                std::this_thread::yield();
    }

    Meter meters_[MeterCount];
    std::atomic<int> calls_{0};
    std::atomic<int> late_{0};
    std::atomic<bool> unbound_{false};
};

TEST_F(AdapterTest, MeterUnbindWaitsForARunningBlock)
{
    Make();
    // Replaced panels are kept until the end, so a late call lands on a living object and is
    // counted instead of touching freed memory.
    std::vector<std::unique_ptr<WatchedPanel>> panels;
    panels.push_back(std::make_unique<WatchedPanel>());
    adapter->BindMeterPanel(panels.back().get());
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> a(64, 0.1f), b(64);
        float* inputs[128] = {a.data(), a.data()};
        float* outputs[128] = {b.data(), b.data()};
        while (!stop.load())
            adapter->ProcessBlock(inputs, outputs, 64, true);
    });
    for (int i = 0; i < 50; ++i)
    {
        // Rebind while a block is using the panel; once the bind returns, that panel gets no call.
        while (panels.back()->Calls() == 0)
            std::this_thread::yield();
        auto fresh = std::make_unique<WatchedPanel>();
        // The order matters: the old panel is marked only after the bind has returned, because
        // calls made while it still waits are allowed.
        adapter->BindMeterPanel(fresh.get());
        panels.back()->Unbound();
        panels.push_back(std::move(fresh));
    }
    adapter->BindMeterPanel(nullptr);
    panels.back()->Unbound();
    stop.store(true);
    // The counts are read after the audio thread has ended, so no call can still be on its way.
    audio.join();
    for (size_t i = 0; i < panels.size(); ++i)
        EXPECT_EQ(panels[i]->Late(), 0) << "panel " << i;
}

TEST_F(AdapterTest, InitProcessingFromRuntimePathsNeverInvertsTheLockOrder)
{
    Make();
    // Another thread holds the settings lock (a long state load) and will take the editor lock
    // next; a channel-mode change on this thread holds the editor lock when it re-initialises.
    std::promise<void> holding;
    std::promise<void> release;
    std::thread loader([&] {
        std::lock_guard<KLock> settings(adapter->settingsLock);
        // Tells the main thread that the settings lock is now held; without this signal the mode
        // change might run before the lock is taken and prove nothing.
        holding.set_value();
        release.get_future().wait();
        std::lock_guard<KLock> editing(adapter->editorLock);
    });
    holding.get_future().wait();
    const size_t setups = Log().setups.size();
    // The loader keeps the settings lock until the release on the next line. Were this call to
    // wait for that lock, the release would never be reached and the test would hang.
    adapter->SetChannelMode(KAudioPlugin::ModeMid);  // would deadlock waiting for the settings lock
    release.set_value();
    loader.join();
    EXPECT_GT(Log().setups.size(), setups);
    EXPECT_TRUE(adapter->channelModeFlag);
}

// ---------------------------------------------------------------- with the pass-through effect

TEST_F(AdapterTest, PassThroughEffectRunsAndTakesTheGainCorrection)
{
    // This effect hands the input on unchanged, so any change in level comes from its gain
    // parameter, unlike with the doubling effect above.
    Make(&KPassThroughEffectInterface);
    ASSERT_NE(adapter->effect, nullptr);
    EXPECT_EQ(adapter->GetParameterName(0).ToUTF8(), "Output Gain");
    RunBlock(64, 0.25f);
    EXPECT_FLOAT_EQ(out[0][10], 0.25f);
    ASSERT_TRUE(adapter->ApplyOutputGain(2.0));
    RunBlock(64, 0.25f);
    // 0.25 times the correction factor of 2 is 0.5, which shows that the corrected parameter also
    // reaches the audio.
    EXPECT_NEAR(out[0][10], 0.5f, 1e-5f);
}
