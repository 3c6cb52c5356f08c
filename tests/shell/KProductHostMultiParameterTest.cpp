// The product host's four multiparameters: their host parameters drive the targets in every mode,
// learning takes the editor's changes, Switch and Trigger ramps run on the audio side sample by
// sample, and the state keeps them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/KAllocationCounter.h"
#include "platform/vst2/KVST2Abi.h"
#include "plugin/KUnitText.h"
#include "plugin/vst2/KAudioPluginVSTAdapter.h"
#include "shell/KShellTestSupport.h"

using namespace KShellTest;
using namespace KVst2;

namespace
{

constexpr int32_t Gain = 1;
constexpr int32_t DryWet = 0;
// The 59 parameters of the effects take 0 to 58; the values of the four multiparameters follow as
// 59 to 62.
constexpr int32_t FirstValue = 59;  // "MultiParameter 1"

// Answers the version query with 2400, VST 2.4, and other questions with 0, so the adapter gets no
// time information or other service from it.
VstIntPtr QuietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Tests of settings alone use Make; tests of ramps need Hosted, because the ramps only advance
// while blocks are processed.
class ProductHostMultiParameter : public HostFixture
{
protected:
    void TearDown() override
    {
        // Only tests that called Hosted have an adapter; for the others the reset does nothing. It
        // comes before the base fixture's teardown.
        adapter_.reset();
        HostFixture::TearDown();
    }

    // The first target of multiparameter i drives the parameter through Interval low .. high.
    static KMultiParameterParameter& Target(KKelvaneAudioEffectPlugin& host, int32_t i, int32_t parameter,
                                            double low = 0.0, double high = 1.0)
    {
        KMultiParameter& m = host.multiParameters[i];
        KMultiParameterParameter& t = m.GetTarget(0);
        // Attach ties the target to a parameter, but the target acts only once parameterEnabled is
        // set.
        t.Attach(parameter, host.multiParameterHost);
        t.parameterEnabled = true;
        t.rangeMode = KMultiParameterParameter::Interval;
        t.Value.floatValue.current = low;
        t.MaxValue.floatValue.current = high;
        return t;
    }

    // A host at 48 kHz through the VST 2.4 road, processing blocks of Frames.
    KKelvaneAudioEffectPlugin& Hosted()
    {
        adapter_ = std::make_unique<KAudioPluginVSTAdapter>(&QuietHost, KCreateProductHost());
        effect_ = adapter_->getAeffect();
        // Rate and block size come before the mains are switched on: the ramps turn seconds into
        // samples, so they depend on the rate.
        effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        effect_->dispatcher(effect_, effSetBlockSize, 0, Frames, nullptr, 0.0f);
        effect_->dispatcher(effect_, effMainsChanged, 0, 1, nullptr, 0.0f);
        for (int c = 0; c < 2; ++c)
        {
            // The input stays silent, as these tests read parameter values and not sound.
            in_[c].assign(Frames, 0.0f);
            out_[c].assign(Frames, 0.0f);
            inPointers_[c] = in_[c].data();
            outPointers_[c] = out_[c].data();
        }
        // The adapter hands out a more general type; the multiparameters need the product host's
        // own class.
        auto* host = dynamic_cast<KKelvaneAudioEffectPlugin*>(adapter_->GetPlugin());
        EXPECT_NE(host, nullptr);
        return *host;
    }

    // Shorter blocks are allowed, longer ones are not: the buffers hold Frames samples.
    void Block(int frames = Frames) { effect_->processReplacing(effect_, inPointers_, outPointers_, frames); }

    // 10 ms at 48 kHz, chosen so that a ramp advances by round steps: 480 of 4800 samples is 0.1
    // per block.
    static constexpr int Frames = 480;
    std::unique_ptr<KAudioPluginVSTAdapter> adapter_;
    AEffect* effect_ = nullptr;
    std::vector<float> in_[2], out_[2];
    float* inPointers_[2] = {};
    float* outPointers_[2] = {};
};

}  // namespace

// The fourteen are the value itself, then Value, MaxValue, Range and Switch time, then Value,
// MaxValue and Range for each of the targets 2 to 4: 1 + 4 + 9.
TEST_F(ProductHostMultiParameter, EachHasFourteenHostParametersBoundToItsDescriptors)
{
    auto& host = Make();
    for (int32_t i = 0; i < 4; ++i)
    {
        KMultiParameter& m = host.multiParameters[i];
        const std::string group = "MultiParameter " + std::to_string(i + 1);
        EXPECT_EQ(host.GetParameterID(FirstValue + i).ToUTF8(), group);
        EXPECT_EQ(m.automationAdapter, m.Value.customParameter);
        // Random settings must not touch the controls that drive other parameters, or the targets
        // would be moved twice: by their own random value and through the multiparameter.
        EXPECT_FALSE(m.Value.HasFlag(KParameterInfo::FlagRandomizable));
        EXPECT_FALSE(m.GetTarget(0).Range.HasFlag(KParameterInfo::FlagRandomizable));
        for (const char* name : {"Value", "MaxValue", "Range", "Switch time", "Parameter 2 Value",
                                 "Parameter 3 MaxValue", "Parameter 4 Range"})
            EXPECT_GE(host.FindParameterByID(KString((group + " - " + name).c_str())), 0) << group << name;
    }
    // The first target's range is the host's to set.
    const int32_t range = host.FindParameterByID(KString("MultiParameter 2 - Range"));
    // Goes in through the host parameter and is read from the target, then the other way round, so
    // the binding holds in both directions.
    host.SetParameter(range, 0.25, false);
    EXPECT_NEAR(host.multiParameters[1].GetTarget(0).GetRange(), 0.25, 1e-12);
    EXPECT_NEAR(host.GetParameter(range), 0.25, 1e-12);
}

TEST_F(ProductHostMultiParameter, TheHostValueDrivesTheTargetsInNormalAndBanksMode)
{
    auto& host = Make();
    KMultiParameterParameter& t = Target(host, 0, Gain);
    t.rangeMode = KMultiParameterParameter::UpAndDown;
    t.Value.floatValue.current = 0.1;
    t.Range.floatValue.current = 1.0;
    // Half of Range 1.0 would be 0.5 to either side, but 0.1 lies only 0.1 above the lower end.
    // Both sides are held to that, so x = 0.5 stays on 0.1 and x = 1 ends at 0.2, not 0.6.
    for (auto [x, expected] : {std::pair{0.0, 0.0}, {0.5, 0.1}, {1.0, 0.2}})
    {
        host.SetParameter(FirstValue, x, false);
        EXPECT_NEAR(host.GetParameter(Gain), expected, 1e-9) << x;
    }

    // A second target over the edit copies the host sees.
    auto second = std::make_unique<KMultiParameterParameter>();
    second->Attach(DryWet, host.multiParameterHost);
    host.multiParameters[0].AddTarget(std::move(second));
    // The new target's settings are addressed as "Parameter 2". They take effect with the next
    // change of the multiparameter's value, which is why FirstValue is set afterwards.
    host.SetParameter(host.FindParameterByID(KString("MultiParameter 1 - Parameter 2 Value")), 0.3, false);
    host.SetParameter(host.FindParameterByID(KString("MultiParameter 1 - Parameter 2 Range")), 0.2, false);
    host.SetParameter(FirstValue, 1.0, false);
    EXPECT_NEAR(host.GetParameter(DryWet), 0.4, 1e-9) << "up and down around 0.3 by 0.1";

    KMultiParameter& m = host.multiParameters[0];
    m.mode = KMultiParameter::BanksMode;
    m.bankCount = 4;
    for (int b = 0; b < 4; ++b)
    {
        // The first target rises over the banks, 0.1, 0.2, 0.3, 0.4, the second falls, 0.9, 0.7,
        // 0.5, 0.3, so a mix-up of targets or banks shows. The tables hold floats, hence the
        // tolerance of 1e-6.
        m.GetTarget(0).banks[b] = 0.1f * (b + 1);
        m.GetTarget(1).banks[b] = 0.9f - 0.2f * b;
    }
    // Four banks lie at x * 3: 1/3 is exactly bank 1, 0.5 is 1.5, halfway between 0.2 and 0.3, and
    // 1.0 is bank 3.
    host.SetParameter(FirstValue, 1.0 / 3.0, false);
    EXPECT_NEAR(host.GetParameter(Gain), 0.2, 1e-6);
    EXPECT_NEAR(host.GetParameter(DryWet), 0.7, 1e-6);
    host.SetParameter(FirstValue, 0.5, false);
    EXPECT_NEAR(host.GetParameter(Gain), 0.25, 1e-6);
    // Interpolation belongs to the single target. The same 0.5 is sent again below because the
    // flag alone moves nothing.
    m.GetTarget(0).interpolate = false;
    host.SetParameter(FirstValue, 0.5, false);
    EXPECT_NEAR(host.GetParameter(Gain), 0.3, 1e-6) << "1.5 rounds up to bank 2";
    host.SetParameter(FirstValue, 1.0, false);
    EXPECT_NEAR(host.GetParameter(Gain), 0.4, 1e-6);
}

TEST_F(ProductHostMultiParameter, TextsAreTheMultiParametersOwn)
{
    auto& host = Make();
    host.SetParameter(FirstValue, 0.25, false);
    EXPECT_EQ(host.GetParameterValueName(FirstValue).ToUTF8(), KFormatPercents(0.25).ToUTF8());
    // A number without a percent sign is read as percent: 40 becomes 0.4.
    EXPECT_NEAR(host.ParseParameterValueName(FirstValue, KString("40")), 0.4, 1e-12);
    EXPECT_NEAR(host.multiParameters[0].GetValue(), 0.25, 1e-12) << "reading a text applies nothing";
    KMultiParameter& m = host.multiParameters[0];
    m.mode = KMultiParameter::BanksMode;
    // In banks mode the text is the bank's number counted from one, so with the default count of
    // four the upper end reads 4.
    EXPECT_EQ(host.GetParameterValueNameFrom01(FirstValue, 1.0).ToUTF8(), "4.00");
}

TEST_F(ProductHostMultiParameter, LearningTakesWhatTheEditorSendsToTheHost)
{
    auto& host = Make();
    KMultiParameter& m = host.multiParameters[2];
    m.StartLearning(true);
    // The lowest and highest value seen become the interval, 0.2 to 0.7, wherever the movement
    // ends; the final 0.4 leaves no trace.
    for (double v : {0.2, 0.7, 0.4})
        host.SendAutomationToHost(Gain, v);
    // One value spans no interval, so the parameter gets no target and the count below stays 1.
    host.SendAutomationToHost(DryWet, 0.5);  // touched with one value only
    m.StopLearning();
    ASSERT_EQ(m.GetTargetCount(), 1);
    const KMultiParameterParameter& t = m.GetTarget(0);
    EXPECT_EQ(t.parameterIndex, Gain);
    EXPECT_TRUE(t.parameterEnabled);
    EXPECT_EQ(t.rangeMode, KMultiParameterParameter::Interval);
    EXPECT_NEAR(t.GetValue(), 0.2, 1e-12);
    EXPECT_NEAR(t.GetMaxValue(), 0.7, 1e-12);
    EXPECT_NEAR(t.GetRange(), 0.5, 1e-12);
    // Moving the third multiparameter to its top must bring the gain to the learned maximum: the
    // target works at once after learning.
    host.SetParameter(FirstValue + 2, 1.0, false);
    EXPECT_NEAR(host.GetParameter(Gain), 0.7, 1e-9);
    // The others were not learning.
    EXPECT_FALSE(host.multiParameters[0].GetTarget(0).parameterEnabled);
}

TEST_F(ProductHostMultiParameter, SwitchRampsOnTheAudioSideBlockByBlock)
{
    auto& host = Hosted();
    KMultiParameter& m = host.multiParameters[0];
    Target(host, 0, Gain);
    m.mode = KMultiParameter::SwitchMode;
    m.SetSwitchTime(0.1);                       // 4800 samples at 48 kHz
    host.SetParameter(FirstValue, 0.0, false);  // the value counts as on from 0.5
    Block();
    EXPECT_NEAR(host.GetParameter(Gain), 0.0, 1e-9) << "resting at the bottom";
    // A further block at rest must not start a ramp again.
    Block();
    EXPECT_FALSE(m.switching);

    host.SetParameter(FirstValue, 1.0, false);
    // The host reads the switch's final state at once, while the ramp moves only the targets. If
    // the ramp were reported here, the host would see a value it had not set.
    EXPECT_EQ(host.GetParameter(FirstValue), 1.0);
    for (int k = 1; k <= 12; ++k)
    {
        Block();
        // One block is 480 of 4800 samples, so block 3 gives 0.3. Ten blocks reach the top; 11 and
        // 12 show that the ramp stays there and does not overshoot.
        const double expected = std::min(1.0, k * Frames / 4800.0);
        ASSERT_NEAR(host.GetParameter(Gain), expected, 1e-9) << k;
        EXPECT_EQ(host.GetParameter(FirstValue), 1.0) << "the host value reads 1 from the switch on";
    }
    EXPECT_FALSE(m.switching);
    // Down again, stopped half-way by switching back up.
    host.SetParameter(FirstValue, 0.0, false);
    // Five blocks down from 1.0 give 0.5.
    for (int k = 1; k <= 5; ++k)
        Block();
    EXPECT_NEAR(host.GetParameter(Gain), 0.5, 1e-9);
    // Turning round starts from where the ramp stands, not from the bottom: 0.5 plus one block is
    // 0.6, and the targets do not jump.
    host.SetParameter(FirstValue, 1.0, false);
    Block();
    EXPECT_NEAR(host.GetParameter(Gain), 0.6, 1e-9);
    EXPECT_TRUE(m.switching);

    // A sub-block never runs past the LFO block limit while the ramp moves.
    host.maxLFOBlockSize = 32;
    // Seven samples are fewer than the limit of 32 and must move the ramp by exactly 7/4800, not
    // by a whole sub-block.
    Block(7);
    EXPECT_NEAR(host.GetParameter(Gain), 0.6 + 7.0 / 4800.0, 1e-9) << "exact to the sample";
}

TEST_F(ProductHostMultiParameter, TriggerRunsUpAndBackAndFallsBackAtOnce)
{
    auto& host = Hosted();
    KMultiParameter& m = host.multiParameters[1];
    Target(host, 1, DryWet, 0.0, 1.0);
    m.mode = KMultiParameter::TriggerMode;
    m.SetSwitchTime(0.05);  // 2400 samples
    // Sets the target to the bottom, so the first block's 0.2 can only come from the ramp: 480 of
    // 2400 samples.
    host.SetParameter(DryWet, 0.0, false);
    host.SetParameter(FirstValue + 1, 1.0, false);
    Block();
    // The value falls back by itself, so the host can send 1.0 again and it counts as a new
    // trigger.
    EXPECT_EQ(host.GetParameter(FirstValue + 1), 0.0) << "like a released button";
    EXPECT_NEAR(host.GetParameter(DryWet), 0.2, 1e-9);
    // Blocks 2 to 5 complete the 2400 samples to the top; the next block is already on the way
    // down.
    for (int k = 2; k <= 5; ++k)
        Block();
    EXPECT_NEAR(host.GetParameter(DryWet), 1.0, 1e-9);
    Block();
    // The sub-block that reaches the top ends there (32 samples at most).
    EXPECT_NEAR(host.GetParameter(DryWet), 0.8, 32.0 / 2400.0 + 1e-9) << "on the way back";
    // From about 0.8 upward, the 0.2 of one block reaches the top again.
    host.SetParameter(FirstValue + 1, 1.0, false);  // a trigger on the way down turns it up again
    Block();
    EXPECT_NEAR(host.GetParameter(DryWet), 1.0, 1e-9);
    // The way down takes five blocks; the sixth leaves room for the sub-block at the turn.
    for (int k = 0; k < 6; ++k)
        Block();
    EXPECT_NEAR(host.GetParameter(DryWet), 0.0, 1e-9);
    EXPECT_FALSE(m.switching);
}

TEST_F(ProductHostMultiParameter, RampsAllocateNothingOnTheAudioThread)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    auto& host = Hosted();
    Target(host, 0, Gain);
    Target(host, 1, DryWet);
    host.multiParameters[0].mode = KMultiParameter::SwitchMode;
    host.multiParameters[1].mode = KMultiParameter::TriggerMode;
    // 0.5 s is 24000 samples or 50 blocks, so this ramp is still moving after the 41 blocks below.
    // The trigger's 0.2 s is 20 blocks each way, so its turn at the top falls inside the counted
    // part.
    host.multiParameters[0].SetSwitchTime(0.5);
    host.multiParameters[1].SetSwitchTime(0.2);
    Block();
    host.SetParameter(FirstValue, 1.0, false);
    host.SetParameter(FirstValue + 1, 1.0, false);
    // The block in which both ramps start is run before counting, so the scope covers moving ramps
    // and not their start.
    Block();
    KTestAllocations::Scope scope;
    for (int k = 0; k < 40; ++k)
        Block();
    EXPECT_EQ(scope.Made(), 0);
    EXPECT_TRUE(host.multiParameters[0].switching);
}

TEST_F(ProductHostMultiParameter, StateKeepsModesTargetsAndTheRestingSwitch)
{
    auto& host = Make();
    KMultiParameter& m = host.multiParameters[3];
    m.Name = KString("Width");
    m.mode = KMultiParameter::SwitchMode;
    m.SetSwitchTime(2.0);
    Target(host, 3, Gain, 0.1, 0.9);
    auto second = std::make_unique<KMultiParameterParameter>();
    second->Attach(DryWet, host.multiParameterHost);
    second->Range.floatValue.current = 0.3;
    m.AddTarget(std::move(second));
    // 0.7 is neither end of the switch on purpose: the load has to decide which end it means.
    m.SetValue(0.7);
    auto document = Save(host);
    const KXMLItem* list = document->FindSubItem(KString("MultiParameters"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->FindSubItem(KString("MultiParameter0")), nullptr) << "an unused multiparameter stores nothing";
    const KXMLItem* stored = list->FindSubItem(KString("MultiParameter3"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Attr(*stored, "Name"), "Width");
    EXPECT_EQ(Attr(*stored, "Mode"), "Switch");
    EXPECT_EQ(Attr(*stored, "SwitchTime"), "2");

    auto& other = Make();
    // What the other held before does not survive the load.
    other.multiParameters[0].GetTarget(0).Value.floatValue.current = 0.9;
    other.multiParameters[0].EditValue(0, 0).floatValue.current = 0.1;
    KXMLStorage load(document.get(), 0);
    other.Store(load);
    KMultiParameter& loaded = other.multiParameters[3];
    EXPECT_EQ(loaded.Name.ToUTF8(), "Width");
    EXPECT_EQ(loaded.mode, KMultiParameter::SwitchMode);
    EXPECT_NEAR(loaded.GetSwitchTime(), 2.0, 1e-12);
    ASSERT_EQ(loaded.GetTargetCount(), 2);
    EXPECT_EQ(loaded.GetTarget(0).parameterIndex, Gain);
    EXPECT_EQ(loaded.GetTarget(1).parameterIndex, DryWet);
    // From 0.5 on the value counts as on, so 0.7 rests at 1.0. The position is set directly,
    // without a ramp, so loading a state does not make the targets travel.
    EXPECT_EQ(loaded.position, 1.0) << "a stored 0.7 rests the switch at the top";
    EXPECT_FALSE(loaded.switching);
    // Targets 2 to 4 reach the host through edit copies; a load that fills only the targets would
    // leave the host showing old numbers.
    EXPECT_NEAR(other.GetParameter(other.FindParameterByID(KString("MultiParameter 4 - Parameter 2 Range"))), 0.3,
                1e-12)
        << "the host copies show the loaded targets";
    EXPECT_NEAR(other.multiParameters[0].GetTarget(0).GetValue(), 0.5, 1e-12);
    EXPECT_NEAR(other.multiParameters[0].GetEditValue(0, 0), 0.5, 1e-12);
    // A load replaces the numbers only. If it replaced the whole descriptor, the host parameter
    // would lose its connection to the target.
    EXPECT_NE(loaded.GetTarget(0).Value.customParameter, nullptr) << "a load keeps the host parameter's binding";
    EXPECT_FALSE(loaded.GetTarget(0).Value.HasFlag(KParameterInfo::FlagRandomizable));
    EXPECT_TRUE(SameTree(*Save(other), *document));
}

TEST_F(ProductHostMultiParameter, DamagedTargetsInAStateReachNoParameter)
{
    auto& host = Make();
    host.SetParameter(Gain, 0.5, false);
    // Two kinds of damage: names that match no parameter, with numbers out of range, and a bank
    // count far above what the table takes, with almost no data behind it.
    auto document = ParseXml("<settings><MultiParameters>"
                             "<MultiParameter0 Mode=\"Normal\" Value=\"0.9\">"
                             "<Parameter ParameterName=\"Gone too\" FullRange=\"4\" MaxValue=\"7\"/>"
                             "</MultiParameter0>"
                             "<MultiParameter1 Mode=\"Banks\" BankCount=\"100000\" Value=\"0.9\">"
                             "<Parameter ParameterName=\"No such parameter\" FullRange=\"4\">00</Parameter>"
                             "</MultiParameter1>"
                             "</MultiParameters></settings>");
    KXMLStorage load(document.get(), 0);
    host.Store(load);
    // The banks text is too short: the load ends there, with the count clamped before reading.
    EXPECT_EQ(host.multiParameters[1].bankCount, KMultiParameter::MaxBankCount);
    // -1 marks a target whose parameter was not found; the target itself stays in place.
    EXPECT_EQ(host.multiParameters[0].GetTarget(0).parameterIndex, -1);
    EXPECT_LE(host.multiParameters[0].GetTarget(0).GetMaxValue(), 1.0);
    // Compared exactly: both multiparameters are moved, and neither may reach the gain by way of a
    // wrong index.
    const double before = host.GetParameter(Gain);
    for (int32_t i = 0; i < 2; ++i)
        host.SetParameter(FirstValue + i, 0.1, false);
    EXPECT_EQ(host.GetParameter(Gain), before);
    // After a rebuild of the parameter set the lost targets are disabled.
    host.ValidateParameterReferences();
    EXPECT_FALSE(host.multiParameters[0].GetTarget(0).parameterEnabled);
}

TEST_F(ProductHostMultiParameter, RandomSettingsLeaveTheMacroControlsAlone)
{
    auto& host = Make();
    host.SetParameter(FirstValue, 0.3, false);
    // Even at full strength the multiparameter's value and its target's range stay, as both lack
    // the randomizable flag.
    host.GenerateRandomSettings(1.0);
    EXPECT_NEAR(host.GetParameter(FirstValue), 0.3, 1e-12);
    EXPECT_NEAR(host.multiParameters[0].GetTarget(0).GetRange(), 1.0, 1e-12);
}

TEST_F(ProductHostMultiParameter, RandomMultiParameterSettingsMoveOnlyTheNamedOnes)
{
    auto& host = Make();
    Target(host, 1, Gain);
    host.multiParameters[1].Name = KString("Drive");
    host.SetParameter(FirstValue + 1, 0.5, false);
    host.SetParameter(FirstValue + 2, 0.5, false);
    bool moved = false;
    // A random value can happen to land on 0.5, so up to eight rounds are allowed, and the loop
    // stops at the first real move.
    for (int round = 0; round < 8 && !moved; ++round)
    {
        host.GenerateRandomSettingsForMultiParameters(1.0);
        const double value = host.GetParameter(FirstValue + 1);
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 1.0);
        // With an interval of 0..1 the target equals the multiparameter's value, so the random
        // value must have been applied and not just stored.
        EXPECT_NEAR(host.GetParameter(Gain), value, 1e-9) << "the targets follow";
        moved = std::fabs(value - 0.5) > 1e-6;
    }
    EXPECT_TRUE(moved);
    // Its value was set to the same 0.5 as the named one, so only the missing name makes the
    // difference.
    EXPECT_EQ(host.GetParameter(FirstValue + 2), 0.5) << "an unnamed multiparameter stays";
}
