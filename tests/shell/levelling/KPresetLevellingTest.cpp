// The editor header's "Set" action on the product host: a plain click measures and applies the
// output gain once, Ctrl+Alt+Shift levels every preset of the presets file. The batch's waits are
// the test's: they play noise through the plug-in (or fail, or cancel) instead of sleeping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestFiles.h"
#include "common/KTestProductHost.h"
#include "common/KTestWindowSystem.h"
#include "core/KEventProcessor.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "platform/os/KOSFiles.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KStoreContext.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KOutputGainJob.h"
#include "ui/controls/KProgressWindow.h"

namespace
{

// A factor of about 1.995, so a meter that hears a preset at this gain should answer with roughly
// 0.5.
constexpr double PresetGainDb = 6.0;

// What the test's waits do, per preset (in the order the batch reaches them).
enum class Wait
{
    Play,      // noise through the plug-in for the whole wait, then the meter's gain
    Silent,    // nothing played: the meter has measured nothing
    Infinite,  // the answers a broken meter could give
    NotANumber,
    Negative,
    Fail,    // raises a KException
    Cancel,  // plays, and the user cancels meanwhile
};

// The plan for one batch and the record of what it asked for. The call count doubles as the index
// into the planned waits.
struct Script
{
    // May be shorter than the batch: calls past its end count as Play, so an empty list plays
    // every preset normally.
    std::vector<Wait> waits;
    int calls = 0;
    // The two lists below grow by one entry per call, so entry i describes the wait for the i-th
    // preset reached.
    std::vector<uint32_t> milliseconds;
    std::vector<bool> withProgress;
};
// ScriptedWait is a free function without a context argument, so it reaches the running test's
// script through this pointer. It is set only between SetUp and TearDown.
Script* gScript = nullptr;
std::vector<std::string> gErrors;
// Pauses taken by the plain Set's measuring job. The batch's waits are counted apart, in
// Script::calls, which lets a test tell the two actions from each other.
int gJobPauses = 0;

void RecordError(const KString& message, int32_t, KControl*, const KString&) { gErrors.push_back(message.ToUTF8()); }
// Returns at once, so a measuring job runs through its steps without real time passing.
void CountJobPause(uint32_t) { ++gJobPauses; }

// Noise at about -20 dBFS through the plug-in: seconds of it.
void Play(KKelvaneAudioEffectPlugin& plugin, double seconds)
{
    constexpr int32_t Block = 1024;
    static std::vector<float> in[2], out[2];
    for (auto* lists : {in, out})
        for (int c = 0; c < 2; ++c)
            lists[c].assign(Block, 0.0f);
    // The first two channels point at the stereo buffers; aggregate initialisation leaves the
    // other 126 pointers null.
    float* inputs[128] = {in[0].data(), in[1].data()};
    float* outputs[128] = {out[0].data(), out[1].data()};
    // Static, so a later call continues the noise where the last one stopped instead of repeating
    // it. The sequence starts from the same seed in each process.
    static uint32_t x = 1;
    const double rate = plugin.hostSampleRate > 0.0 ? plugin.hostSampleRate : 44100.0;
    const int64_t total = int64_t(seconds * rate);
    // Whole blocks are played, so the length rounds up: 5 s at 44100 Hz is 220500 samples, which
    // takes 216 blocks or 221184 samples.
    for (int64_t done = 0; done < total; done += Block)
    {
        for (int c = 0; c < 2; ++c)
            for (float& v : in[c])
            {
                // Unsigned arithmetic wraps at 32 bits by definition, which keeps the generator
                // running without overflow trouble.
                x = x * 1664525u + 1013904223u;
                // The upper 24 bits divided by 2^24 give 0 up to just below 1. Doubling and
                // subtracting 1 maps that to -1 .. 1, and the factor 0.1 puts the peaks at -20
                // dBFS.
                v = 0.1f * (float(x >> 8) / float(1u << 24) * 2.0f - 1.0f);
            }
        plugin.ProcessHostBlock(inputs, outputs, Block, true);
    }
}

// Stands in for the batch's wait: it logs its arguments, acts out the next scripted step and
// returns the gain factor the batch is to judge. Playing feeds the meter the requested length of
// audio as fast as the plug-in can process it.
double ScriptedWait(KKelvaneAudioEffectPlugin& plugin, KProgressWindow* progress, uint32_t milliseconds)
{
    Script& script = *gScript;
    const Wait wait = script.calls < int(script.waits.size()) ? script.waits[size_t(script.calls)] : Wait::Play;
    ++script.calls;
    script.milliseconds.push_back(milliseconds);
    script.withProgress.push_back(progress != nullptr);
    switch (wait)
    {
    case Wait::Play: Play(plugin, milliseconds / 1000.0); return plugin.GetMeasuredGain();
    case Wait::Cancel:
    {
        // The noise comes before the click, so a valid measurement exists when the cancel is
        // noticed. That is why the preset being measured is still stored. This step needs a
        // progress window, as it presses that window's button.
        Play(plugin, milliseconds / 1000.0);
        KOnClickParams click;
        click.sender = progress->GetCancelButton();
        progress->GetCancelButton()->OnButtonClick().Fire(click);
        return plugin.GetMeasuredGain();
    }
    case Wait::Silent: return plugin.GetMeasuredGain();
    case Wait::Infinite: return std::numeric_limits<double>::infinity();
    case Wait::NotANumber: return std::numeric_limits<double>::quiet_NaN();
    case Wait::Negative: return -0.5;
    case Wait::Fail: KRaise(KString("The meter failed."));
    }
    return 0.0;
}

class PresetLevelling : public KTestProductHost::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductHost::Fixture::SetUp();
        // A fatal failure in the base SetUp merely returns from that function, so it has to be
        // checked here before the host is used.
        if (HasFatalFailure())
            return;
        // GoogleTest builds a new fixture object per test, so the script starts empty; the globals
        // outlive the tests and are cleared by hand.
        gScript = &script_;
        gErrors.clear();
        gJobPauses = 0;
        // Each setter hands back the hook it replaced, which TearDown needs to put the
        // process-wide state back for other tests.
        previousWait_ = KKelvaneAudioEffectPlugin::SetPresetLevellingWait(&ScriptedWait);
        previousErrors_ = KSetErrorDialogHandler(&RecordError);
        previousPause_ = KOutputGainJob::SetSleep(&CountJobPause);
    }
    void TearDown() override
    {
        // The hooks go back before the pointer is cleared, so ScriptedWait can no longer be called
        // with a null script. The base fixture is torn down last.
        KOutputGainJob::SetSleep(previousPause_);
        KSetErrorDialogHandler(previousErrors_);
        KKelvaneAudioEffectPlugin::SetPresetLevellingWait(previousWait_);
        gScript = nullptr;
        KTestProductHost::Fixture::TearDown();
    }

    KKelvaneAudioEffectPlugin& Host() { return *host_; }

    // Finds the parameter by its type and flag, not by its name. The fallback after the loop
    // exists because a reference must be returned even once the failure is recorded.
    KParameterInfo& OutputGain()
    {
        KAudioEffectPlugin* effect = Host().effect;
        for (int32_t i = 0; i < effect->GetDescriptorCount(); ++i)
        {
            KParameterInfo* info = effect->GetDescriptor(i);
            if (info != nullptr && info->type == KParameterInfo::TypeFloat &&
                info->HasFlag(KParameterInfo::FlagMainOutputGain))
                return *info;
        }
        ADD_FAILURE() << "the equalizer has an output gain";
        return *effect->GetDescriptor(0);
    }

    // n presets, each with the output gain at +6 dB.
    void WritePresets(int n)
    {
        KXMLItem tree(Host().presetManager.GetRootName());
        // The gain is set on the live plug-in first, because StorePreset writes the plug-in's
        // present state into the item.
        OutputGain().floatValue.current = PresetGainDb;
        Host().ParametersChanged();
        for (int i = 0; i < n; ++i)
        {
            KXMLItem* preset = tree.AddSubItem(KString("preset"));
            preset->SetAttribute(KString("name"), KString::Printf("Preset %d", i));
            // A failed ASSERT leaves this helper but not the calling test.
            ASSERT_TRUE(Host().StorePreset(*preset));
        }
        Host().presetManager.SavePresetsFile(tree, true);
        // The live gain returns to 0 dB, so a +6 dB read later must have come from the file and
        // not from a leftover value.
        OutputGain().floatValue.current = 0.0;
        Host().ParametersChanged();
    }

    // The output gain each preset of the file holds now.
    std::vector<double> StoredGains()
    {
        // Reading works by applying the presets one after another, which changes the live
        // parameters and leaves the last preset loaded. Checks of the state the batch left behind
        // have to come before this call.
        std::vector<double> gains;
        const int32_t count = Host().presetManager.CountPresets();
        for (int32_t i = 0; i < count; ++i)
        {
            EXPECT_TRUE(Host().presetManager.ApplyPresetByIndex(nullptr, i));
            gains.push_back(OutputGain().floatValue.current);
        }
        return gains;
    }

    std::string FileBytes() { return KTestFiles::ReadText(Host().presetManager.GetPresetsFilePath().ToUTF8()); }

    void Click(unsigned modifiers)
    {
        // The handler reads the keys while it runs, so they are held just around the call and
        // released for whatever follows.
        SetModifiers(modifiers);
        KOnClickParams click;
        click.sender = window_;
        Host().OnSetAGC(&click);
        SetModifiers(KTestWidgets::NoModifiers);
    }

    Script script_;
    KPresetLevellingWait previousWait_ = nullptr;
    KErrorDialogHandler previousErrors_ = nullptr;
    KOutputGainJob::Sleep previousPause_ = nullptr;
};

TEST_F(PresetLevelling, OnlyCtrlAltAndShiftTogetherRunTheBatch)
{
    using namespace KTestWidgets;
    WritePresets(2);
    const std::string before = FileBytes();
    struct Case
    {
        unsigned modifiers;
        bool batch;
    };
    // All eight combinations of the three keys. The batch comes last because it rewrites the file,
    // while the seven cases before it compare the file with its first contents.
    const Case cases[] = {
        {NoModifiers, false}, {Ctrl, false},         {Alt, false},         {Shift, false},
        {Ctrl | Alt, false},  {Ctrl | Shift, false}, {Alt | Shift, false}, {Ctrl | Alt | Shift, true},
    };
    for (const Case& c : cases)
    {
        script_ = Script();
        gJobPauses = 0;
        // With the compensation off, a plain Set has to measure anew; with it on it would apply
        // the running measurement at once and take no pauses.
        Host().gainCompensationRequested = false;
        // Differs from the batch's 3.0 s, so the checks below show which of the two actions
        // touched the window.
        Host().gainCompensation.window = 0.4;
        Host().InitProcessing();
        Click(c.modifiers);
        if (c.batch)
        {
            EXPECT_EQ(script_.calls, 2) << "one wait per preset";
            EXPECT_EQ(gJobPauses, 0);
            EXPECT_TRUE(Host().gainCompensationRequested) << "the AGC stays on after the batch";
            EXPECT_DOUBLE_EQ(Host().gainCompensation.window, 3.0);
        }
        else
        {
            EXPECT_EQ(script_.calls, 0) << c.modifiers;
            EXPECT_EQ(gJobPauses, 40) << "the normal Set measures for 40 steps: " << c.modifiers;
            EXPECT_FALSE(Host().gainCompensationRequested) << c.modifiers;
            EXPECT_DOUBLE_EQ(Host().gainCompensation.window, 0.4) << c.modifiers;
            EXPECT_EQ(FileBytes(), before) << c.modifiers;
        }
    }
}

TEST_F(PresetLevelling, EveryPresetIsPlayedMeasuredAndStoredWithItsCorrectedGain)
{
    WritePresets(3);
    const KPresetLevellingResult result = Host().LevelPresetGains(window_);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.stored, 3);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.failed);
    // Five seconds outlast the 3-second window, so by the end of a wait the meter's window holds
    // sound of the current preset alone.
    EXPECT_EQ(script_.milliseconds, (std::vector<uint32_t>{5000, 5000, 5000}));
    EXPECT_EQ(script_.withProgress, (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(gErrors.empty());
    // Indices start at 0, so 2 is the last of three. This is checked before StoredGains, which
    // applies presets itself.
    EXPECT_EQ(Host().presetManager.currentPresetIndex, 2);
    // The AGC heard the +6 dB over its 3-second window: the stored presets are level again.
    for (const double gain : StoredGains())
        EXPECT_NEAR(gain, 0.0, 0.5);
}

TEST_F(PresetLevelling, ACancelAfterTheFirstPresetLeavesTheOthersUntouched)
{
    WritePresets(3);
    // Had the batch gone on, the missing entries would have played and raised the call count, so
    // the count of 1 proves that it stopped.
    script_.waits = {Wait::Cancel};
    const KPresetLevellingResult result = Host().LevelPresetGains(window_);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(script_.calls, 1);
    EXPECT_EQ(result.stored, 1);
    EXPECT_TRUE(gErrors.empty()) << "a cancel is no error";
    const std::vector<double> gains = StoredGains();
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_NEAR(gains[0], 0.0, 0.5);
    EXPECT_DOUBLE_EQ(gains[1], PresetGainDb);
    EXPECT_DOUBLE_EQ(gains[2], PresetGainDb);
}

TEST_F(PresetLevelling, AMeasurementThatIsNoGainIsNeverStored)
{
    WritePresets(5);
    const std::string before = FileBytes();
    // One kind of useless answer per preset, with silence at both ends.
    script_.waits = {Wait::Silent, Wait::Infinite, Wait::NotANumber, Wait::Negative, Wait::Silent};
    const KPresetLevellingResult result = Host().LevelPresetGains(window_);
    EXPECT_EQ(result.count, 5);
    EXPECT_EQ(result.stored, 0);
    EXPECT_EQ(result.skipped, 5);
    EXPECT_EQ(FileBytes(), before) << "the file is not even rewritten";
    // One message sums up the skipped presets instead of one message for each.
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_NE(gErrors[0].find("5 presets"), std::string::npos) << gErrors[0];
    for (const double gain : StoredGains())
        EXPECT_DOUBLE_EQ(gain, PresetGainDb);
}

TEST_F(PresetLevelling, OnlyTheInvalidMeasurementsAreSkipped)
{
    WritePresets(3);
    // The bad answer sits in the middle to show that the batch carries on after it, unlike after
    // an exception.
    script_.waits = {Wait::Play, Wait::NotANumber, Wait::Play};
    const KPresetLevellingResult result = Host().LevelPresetGains(window_);
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.skipped, 1);
    const std::vector<double> gains = StoredGains();
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_NEAR(gains[0], 0.0, 0.5);
    EXPECT_DOUBLE_EQ(gains[1], PresetGainDb);
    EXPECT_NEAR(gains[2], 0.0, 0.5);
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_NE(gErrors[0].find("1 presets"), std::string::npos) << gErrors[0];
}

TEST_F(PresetLevelling, AFailureShowsTheErrorAndEndsTheBatch)
{
    WritePresets(3);
    // The third entry must stay unused: a call count of 2 shows that the exception ended the loop.
    script_.waits = {Wait::Play, Wait::Fail, Wait::Play};
    const KPresetLevellingResult result = Host().LevelPresetGains(window_);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(script_.calls, 2);
    EXPECT_EQ(gErrors, std::vector<std::string>{"The meter failed."});
    const std::vector<double> gains = StoredGains();
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_NEAR(gains[0], 0.0, 0.5) << "what was levelled keeps its stored state";
    EXPECT_DOUBLE_EQ(gains[1], PresetGainDb);
    EXPECT_DOUBLE_EQ(gains[2], PresetGainDb);
}

TEST_F(PresetLevelling, WithoutAPresetsFileTheBatchOnlySwitchesTheCompensationOn)
{
    // The instance seeded a new presets file with the built-in presets: the user removed it.
    const std::string seeded = Host().presetManager.GetPresetsFilePath().ToUTF8();
    ASSERT_TRUE(KOS::FileExists(seeded));
    ASSERT_TRUE(KOS::DeleteFile(seeded));
    // Zero presets is no failure: no wait and no message, yet the compensation is on with the
    // batch's window.
    const KPresetLevellingResult result = Host().LevelPresetGains(window_);
    EXPECT_EQ(result.count, 0);
    EXPECT_EQ(script_.calls, 0);
    EXPECT_TRUE(gErrors.empty());
    EXPECT_TRUE(Host().gainCompensationRequested);
    EXPECT_TRUE(Host().gainCompensationActive);
    EXPECT_DOUBLE_EQ(Host().gainCompensation.window, 3.0);
    EXPECT_FALSE(KOS::FileExists(Host().presetManager.GetPresetsFilePath().ToUTF8())) << "nothing is written";
}

// After the batch the AGC is still on: a plain "Set" applies what it measured since at once.
TEST_F(PresetLevelling, APlainSetAfterTheBatchAppliesTheGainMeasuredSince)
{
    WritePresets(1);
    Host().LevelPresetGains(window_);
    ASSERT_TRUE(Host().gainCompensationRequested);
    // Raises the level again after the batch, so the meter has something new to correct.
    OutputGain().floatValue.current = PresetGainDb;
    Host().ParametersChanged();
    Play(Host(), 5.0);
    const double measured = Host().GetMeasuredGain();
    // Guards the logarithm below and makes sure that a real reduction is applied.
    ASSERT_TRUE(measured > 0.0 && measured < 1.0) << measured;
    gJobPauses = 0;
    Click(KTestWidgets::NoModifiers);
    EXPECT_EQ(gJobPauses, 0) << "no new measurement";
    EXPECT_TRUE(Host().gainCompensationRequested);
    // The tolerance is tight because no audio runs between reading the meter and the click, so
    // both use the same factor. With a factor of 0.5 the gain would go from 6 to about -0.02 dB.
    EXPECT_NEAR(OutputGain().floatValue.current, PresetGainDb + 20.0 * std::log10(measured), 1e-9);
}

TEST_F(PresetLevelling, TheOutputGainTakesOnlyFiniteFactorsAboveZero)
{
    OutputGain().floatValue.current = 0.0;
    const double refused[] = {0.0, -1.0, std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (const double factor : refused)
    {
        EXPECT_FALSE(Host().ApplyOutputGain(factor)) << factor;
        // An exact comparison, since a refused factor must leave the value untouched.
        EXPECT_EQ(OutputGain().floatValue.current, 0.0) << factor;
    }
    EXPECT_TRUE(Host().ApplyOutputGain(0.5));
    // The factor is added in decibels: half the level is about -6.02 dB on top of 0.
    EXPECT_NEAR(OutputGain().floatValue.current, 20.0 * std::log10(0.5), 1e-12);
}

// A preset trigger crossing inside a block keeps its step for the next call from outside the
// audio path: the block neither loads the preset nor re-initialises the processing.
TEST_F(PresetLevelling, ATriggeredStepIsAppliedOutsideTheBlock)
{
    WritePresets(2);
    Host().currentPresetIndex = 0;
    // Kept for the end of the test, because the replacement lives on this function's stack.
    KAudioPluginEditorHost* previous = Host().editorHost;
    KTestWindows::Failing none;  // no window system: the step is kept
    Host().editorHost = &none;
    // The committed value lies below the current one, which makes the next processed block see the
    // trigger rise.
    Host().nextPresetTrigger.floatValue.committed = 0.0;
    Host().nextPresetTrigger.floatValue.current = 1.0;
    Host().gainCompensationRequested = true;  // an InitProcessing would restart the AGC's meter
    Host().InitProcessing();
    // At 44100 Hz this is 2205 samples, hence three blocks, and the pending step still counts one:
    // the crossing is taken once, not once per block.
    Play(Host(), 0.05);
    EXPECT_EQ(Host().pendingPresetStep.load(), 1);
    EXPECT_EQ(Host().currentPresetIndex, 0);
    EXPECT_GT(Host().GetMeasuredGain(), 0.0) << "the meter kept running: nothing re-initialised it";
    // The call from outside the audio path takes the step, clearing it and moving from preset 0 to
    // 1.
    Host().ProcessUpdate();
    EXPECT_EQ(Host().pendingPresetStep.load(), 0);
    EXPECT_EQ(Host().currentPresetIndex, 1);
    Host().editorHost = previous;
}

}  // namespace
