// The bank commands of a multiparameter on the product host over the real equalizer: "Auto-gain"
// drives each bank while the AGC measures the noise the test plays in place of the sleeps, then
// corrects the output gain and records the bank; "Move to bank" reorders the banks of every
// target; "Set current value as defaut" makes the value the default of the value and the strip's.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestNoise.h"
#include "common/KTestProductHost.h"
#include "core/KException.h"
#include "core/KThread.h"
#include "io/KXMLItem.h"
#include "plugin/KParameterInfo.h"
#include "plugin/KUnitValues.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KProgressBar.h"
#include "ui/controls/KProgressWindow.h"
#include "ui/controls/KStatic.h"
#include "ui/window/KWindows.h"
#include "ui/window/style/KStyleNames.h"

namespace
{

using Adapter = KAudioEffectPluginToAudioPluginAdapter;

constexpr int32_t DryWet = 0;  // plug-in parameter indices of the equalizer
constexpr int32_t Gain = 1;    // the main output gain, -24 .. +24 dB
constexpr int32_t OtherParameter = 2;

// The normalized value of an output gain in dB.
float GainAt(double dB) { return float((dB + 24.0) / 48.0); }

// What the test's pauses saw, one entry per pause.
struct Pauses
{
    KAdapterMultiParameter* multi = nullptr;
    KTestNoise::Player player;
    double secondsPerPause = 0.05;  // noise played per pause (0: nothing at all)
    int cancelAt = -1;              // the user cancels during this pause
    int clickAt = -1;               // "Auto-gain" and "Move to bank" are clicked again
    std::vector<int32_t> milliseconds;
    std::vector<double> values;    // the multiparameter's value
    std::vector<double> gains;     // the output gain parameter
    std::vector<double> progress;  // the bar's value
    std::vector<double> maximum;   // the bar's maximum
    std::vector<int32_t> cursors;  // the forced cursor
    std::vector<std::string> infos;
    bool agcActive = true;
};
Pauses* gPauses = nullptr;

void TestPause(Adapter& adapter, KProgressWindow* progress, int32_t milliseconds)
{
    Pauses& p = *gPauses;
    const int call = int(p.milliseconds.size());
    p.milliseconds.push_back(milliseconds);
    p.values.push_back(p.multi->GetValue());
    p.gains.push_back(adapter.GetParameter(Gain));
    p.agcActive = p.agcActive && adapter.gainCompensationActive;
    p.cursors.push_back(KGetWindows() != nullptr ? KGetWindows()->GetForcedCursor() : -2);
    if (progress != nullptr)
    {
        p.progress.push_back(progress->GetBar(0)->GetValue());
        p.maximum.push_back(progress->GetBar(0)->GetMaximum());
        p.infos.push_back(progress->GetInfo(0)->GetContent().GetText().ToUTF8());
    }
    if (p.secondsPerPause > 0.0)
        p.player.Play(adapter, p.secondsPerPause);
    if (call == p.clickAt)
    {
        p.multi->AutoGain(nullptr);
        p.multi->MoveToBank(0, 1);
        EXPECT_TRUE(p.multi->IsAutoGainRunning());
    }
    if (call == p.cancelAt)
    {
        KOnClickParams click;
        click.sender = progress->GetCancelButton();
        progress->GetCancelButton()->OnButtonClick().Fire(click);
    }
}

// A real pause, short: an audio thread of the test plays meanwhile.
void ShortPause(Adapter&, KProgressWindow*, int32_t) { KSleep(1); }

class BankCommands : public KTestProductHost::BankFixture
{
protected:
    BankCommands() : BankFixture(&TestPause) {}
    // A short AGC window: the noise of one bank fills it many times over.
    void BeforeProcessing(KKelvaneAudioEffectPlugin& host) override { host.gainCompensation.window = 0.1; }
    void SetUp() override
    {
        KTestProductHost::BankFixture::SetUp();
        if (HasFatalFailure())
            return;
        pauses_.multi = multi_;
        gPauses = &pauses_;
        // The main output gain really is parameter Gain.
        host_->SetParameter(Gain, GainAt(12.0), false);
        ASSERT_NEAR(OutputGainDb(), 12.0, 1e-4);
        host_->SetParameter(Gain, GainAt(0.0), false);
    }
    void TearDown() override
    {
        KTestProductHost::BankFixture::TearDown();
        gPauses = nullptr;
    }

    double OutputGainDb()
    {
        KAudioEffectPlugin* effect = host_->effect;
        for (int32_t i = 0; i < effect->GetDescriptorCount(); ++i)
        {
            const KParameterInfo* info = effect->GetDescriptor(i);
            if (info != nullptr && info->HasFlag(KParameterInfo::FlagMainOutputGain))
                return info->floatValue.current;
        }
        ADD_FAILURE() << "the equalizer has an output gain";
        return 0.0;
    }

    // Banks mode with count banks; the targets drive the output gain (at the given dB per bank)
    // and the dry/wet mix (bank k at 0.1 k + 0.05).
    void MakeBanks(int32_t count, const std::vector<double>& gainsDb)
    {
        KMultiParameter& m = *multi_;
        m.mode = KMultiParameter::BanksMode;
        m.bankCount = count;
        KMultiParameterParameter& first = m.GetTarget(0);
        first.Attach(Gain, host_->multiParameterHost);
        first.parameterEnabled = true;
        auto second = std::make_unique<KMultiParameterParameter>();
        second->Attach(DryWet, host_->multiParameterHost);
        m.AddTarget(std::move(second));
        for (int32_t k = 0; k < count; ++k)
        {
            m.GetTarget(0).banks[size_t(k)] = GainAt(gainsDb[size_t(k)]);
            m.GetTarget(1).banks[size_t(k)] = float(0.1 * k + 0.05);
        }
    }

    // The target's first count banks.
    std::vector<float> Banks(int32_t target, int32_t count)
    {
        const auto& banks = multi_->GetTarget(target).banks;
        return std::vector<float>(banks.begin(), banks.begin() + count);
    }

    // What the output gain is in dB when the multiparameter is at bank k.
    double GainDbAtBank(int32_t k)
    {
        multi_->SetValue(double(k) / double(multi_->bankCount - 1));
        multi_->Apply(false);
        return OutputGainDb();
    }

    Pauses pauses_;
};

TEST_F(BankCommands, AutoGainWithTwoBanksLevelsBank0ThenBank1In80Steps)
{
    MakeBanks(2, {6.0, 12.0});
    ASSERT_FALSE(host_->gainCompensationRequested);
    multi_->AutoGain(window_);

    ASSERT_EQ(pauses_.milliseconds.size(), 80u);
    for (size_t i = 0; i < 80; ++i)
    {
        EXPECT_EQ(pauses_.milliseconds[i], 100);
        EXPECT_DOUBLE_EQ(pauses_.values[i], i < 40 ? 0.0 : 1.0) << i;
        EXPECT_DOUBLE_EQ(pauses_.maximum[i], 80.0);
        EXPECT_DOUBLE_EQ(pauses_.progress[i], double(i + 1)) << "one step before each pause";
        EXPECT_EQ(pauses_.cursors[i], KStdCursorWait) << "busy while it measures";
        EXPECT_EQ(pauses_.infos[i], "Computing optimal output gain using AGC");
    }
    EXPECT_TRUE(pauses_.agcActive) << "the AGC measures throughout";
    // Each bank drove the output gain with its own value while it was measured.
    EXPECT_NEAR(pauses_.gains[0], GainAt(6.0), 1e-6);
    EXPECT_NEAR(pauses_.gains[40], GainAt(12.0), 1e-6);

    // The AGC heard +6 and +12 dB: both banks now give about the input's loudness.
    EXPECT_NEAR(GainDbAtBank(0), 0.0, 0.5);
    EXPECT_NEAR(GainDbAtBank(1), 0.0, 0.5);
    // The other target recorded its own values unchanged.
    EXPECT_NEAR(multi_->GetTarget(1).banks[0], 0.05f, 1e-6);
    EXPECT_NEAR(multi_->GetTarget(1).banks[1], 0.15f, 1e-6);
    // Banks beyond the count are not touched.
    EXPECT_EQ(multi_->GetTarget(0).banks[2], 0.5f);

    EXPECT_FALSE(host_->gainCompensationRequested) << "the AGC flag as it was";
    EXPECT_FALSE(host_->gainCompensationActive) << "and processing re-initialised with it";
    EXPECT_EQ(KGetWindows()->GetForcedCursor(), -1) << "the busy state ended";
}

TEST_F(BankCommands, ACancelInBank2Of4KeepsTheBanksDoneAndPutsTheAGCFlagBack)
{
    for (const bool agcBefore : {false, true})
    {
        SCOPED_TRACE(agcBefore);
        multi_->Reset();
        MakeBanks(4, {6.0, 12.0, 9.0, 3.0});
        const std::vector<float> before = Banks(0, 4);
        host_->gainCompensationRequested = agcBefore;
        host_->InitProcessing();
        pauses_ = Pauses{};
        pauses_.multi = multi_;
        pauses_.cancelAt = 2 * 40 + 5;  // the sixth pause of bank 2
        try
        {
            multi_->AutoGain(window_);
            ADD_FAILURE() << "a cancel ends the command with its exception";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), "Processing has been cancelled.");
        }
        EXPECT_EQ(pauses_.milliseconds.size(), size_t(2 * 40 + 6)) << "no pause after the cancel";
        const std::vector<float> after = Banks(0, 4);
        EXPECT_NEAR(GainDbAtBank(0), 0.0, 0.5) << "bank 0 is new";
        EXPECT_NEAR(GainDbAtBank(1), 0.0, 0.5) << "bank 1 is new";
        EXPECT_EQ(after[2], before[2]) << "bank 2 is old";
        EXPECT_EQ(after[3], before[3]) << "bank 3 is old";
        EXPECT_EQ(host_->gainCompensationRequested, agcBefore);
        EXPECT_EQ(host_->gainCompensationActive, agcBefore);
        EXPECT_EQ(KGetWindows()->GetForcedCursor(), -1);
    }
}

// The progress window handles queued clicks while the command runs.
TEST_F(BankCommands, ClicksThatArriveWhileItRunsDoNothing)
{
    MakeBanks(2, {6.0, 12.0});
    pauses_.clickAt = 10;
    multi_->AutoGain(window_);
    EXPECT_EQ(pauses_.milliseconds.size(), 80u) << "no second run inside the first";
    EXPECT_NEAR(multi_->GetTarget(1).banks[0], 0.05f, 1e-6) << "the banks were not moved";
    EXPECT_NEAR(multi_->GetTarget(1).banks[1], 0.15f, 1e-6);
    EXPECT_FALSE(host_->gainCompensationRequested);
    EXPECT_FALSE(multi_->IsAutoGainRunning());
}

TEST_F(BankCommands, AMeasurementThatIsNoGainChangesNoGain)
{
    struct Case
    {
        const char* name;
        double seconds;  // noise per pause
        float level;
    };
    // Nothing played: the AGC has no factor yet (0). Digital silence: it keeps the factor 1.
    const Case cases[] = {{"nothing played", 0.0, 0.1f}, {"digital silence", 0.05, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        multi_->Reset();
        MakeBanks(3, {6.0, 12.0, -3.0});
        pauses_ = Pauses{};
        pauses_.multi = multi_;
        pauses_.secondsPerPause = c.seconds;
        pauses_.player.SetLevel(c.level);
        multi_->AutoGain(window_);
        EXPECT_EQ(pauses_.milliseconds.size(), 120u);
        EXPECT_NEAR(GainDbAtBank(0), 6.0, 1e-4);
        EXPECT_NEAR(GainDbAtBank(1), 12.0, 1e-4);
        EXPECT_NEAR(GainDbAtBank(2), -3.0, 1e-4);
        EXPECT_TRUE(std::isfinite(OutputGainDb()));
    }
}

TEST_F(BankCommands, AutoGainSkipsATargetWithoutItsParameter)
{
    MakeBanks(2, {6.0, 12.0});
    // A target whose name was not found when it was loaded.
    auto lost = std::make_unique<KMultiParameterParameter>();
    lost->parameterIndex = -1;
    lost->ParameterName = KString("No such parameter");
    lost->banks.fill(0.3f);
    multi_->AddTarget(std::move(lost));
    multi_->AutoGain(window_);
    EXPECT_EQ(Banks(2, 2), (std::vector<float>{0.3f, 0.3f})) << "nothing read for it";
    EXPECT_NEAR(GainDbAtBank(1), 0.0, 0.5) << "the other targets are recorded";
}

// The audio thread keeps processing throughout, and a switching multiparameter takes the
// multiparameter lock there under the processing lock: the command must take them in the same
// order (a lock-order inversion would be a deadlock waiting to happen).
TEST_F(BankCommands, AutoGainRunsWhileTheAudioThreadProcessesAndSwitches)
{
    MakeBanks(3, {6.0, 12.0, 0.0});
    KMultiParameter& other = host_->multiParameters[1];
    other.mode = KMultiParameter::SwitchMode;
    other.SetSwitchTime(0.02);
    other.GetTarget(0).Attach(OtherParameter, host_->multiParameterHost);
    other.GetTarget(0).parameterEnabled = true;
    KAdapterMultiParameter::SetBankGainWait(&ShortPause);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        KTestNoise::Player player;
        for (int round = 0; !stop.load(); ++round)
        {
            other.SetValue(round % 8 < 4 ? 1.0 : 0.0);  // the host flips the switch now and then
            player.Play(*host_, 0.005);
        }
    });
    EXPECT_NO_THROW(multi_->AutoGain(window_));
    stop = true;
    audio.join();
    EXPECT_FALSE(host_->gainCompensationRequested);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_TRUE(std::isfinite(multi_->GetTarget(0).banks[size_t(k)])) << k;
}

TEST_F(BankCommands, MoveToBankReordersEveryTargetsBanksAndGoesToTheTargetBank)
{
    struct Case
    {
        int32_t from, to;
        std::vector<int> order;  // old bank at each new position
    };
    const Case cases[] = {
        {0, 3, {1, 2, 3, 0, 4}},
        {3, 0, {3, 0, 1, 2, 4}},
        {4, 1, {0, 4, 1, 2, 3}},
        {2, 2, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        multi_->Reset();
        MakeBanks(5, {-6.0, -3.0, 0.0, 3.0, 6.0});
        const std::vector<float> gains = Banks(0, 5), mix = Banks(1, 5);
        multi_->MoveToBank(c.from, c.to);
        for (size_t k = 0; k < 5; ++k)
        {
            EXPECT_EQ(multi_->GetTarget(0).banks[k], gains[size_t(c.order[k])]) << k;
            EXPECT_EQ(multi_->GetTarget(1).banks[k], mix[size_t(c.order[k])]) << k;
        }
        EXPECT_DOUBLE_EQ(multi_->GetValue(), c.to / 4.0);
        // The targets took the moved bank's values.
        EXPECT_NEAR(host_->GetParameter(Gain), gains[size_t(c.from)], 1e-6);
        EXPECT_NEAR(host_->GetParameter(DryWet), mix[size_t(c.from)], 1e-6);
    }
}

TEST_F(BankCommands, OtherMenuCommandsMoveNothing)
{
    MakeBanks(5, {-6.0, -3.0, 0.0, 3.0, 6.0});
    multi_->SetValue(0.25);
    const std::vector<float> gains = Banks(0, 5);
    for (const int32_t command : {-1, 100, 101, 1000})
    {
        multi_->MoveToBank(0, command);
        EXPECT_EQ(Banks(0, 5), gains) << command;
        EXPECT_DOUBLE_EQ(multi_->GetValue(), 0.25) << command;
    }
}

TEST_F(BankCommands, SetCurrentValueAsDefaultChangesTheDefaultAndTheStrips)
{
    host_->CreateMultiParameterStrip(window_);
    Relayout();
    multi_->SetValue(0.3);
    multi_->SetCurrentValueAsDefault();
    EXPECT_DOUBLE_EQ(multi_->Value.floatValue.defaultValue, 0.3);
    EXPECT_DOUBLE_EQ(multi_->GetValue(), 0.3);
    auto* tracker = dynamic_cast<KControlValue*>(host_->multiParameterControls[0].tracker);
    ASSERT_NE(tracker, nullptr);
    auto* value = dynamic_cast<KValueDouble*>(tracker->GetValue());
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->defaultValue, 0.3) << "the strip's tracker resets to it";
    // The state keeps it.
    multi_->GetTarget(0).parameterEnabled = true;
    KXMLItem element(KString("MultiParameter"));
    {
        KXMLStorage context(&element, 1);
        multi_->Store(context);
    }
    EXPECT_EQ(element.GetAttributeOrDefault(KString("DefaultValue"), KString()).ToUTF8(), "0.3");
}

}  // namespace
