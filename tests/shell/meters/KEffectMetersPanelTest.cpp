// The "Meters" panel over the real equalizer: its items and axes, "In" and "Out" fed from the
// audio the product processes (a sine's level appears, "Out" only after the latency), blocks that
// write the meters without allocating, the channel window reaching the feeding, the gain-reduction
// variant, unbinding on deletion, and reviewed pictures (tests/fixtures/shell/meters).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestEqualizerDisplay.h"
#include "common/KTestPictures.h"
#include "shell/KEffectMetersPanel.h"
#include "ui/controls/KButton.h"

namespace
{

const char* const Folder = "shell/meters";
constexpr int32_t Frames = 512;
constexpr double Rate = 48000.0;

using Group = KEffectMetersPanel::Group;

class MetersPanel : public KTestEqualizerDisplay::Fixture
{
protected:
    void SetUp() override
    {
        KTestEqualizerDisplay::Fixture::SetUp();
        adapter = static_cast<KKelvaneAudioEffectPlugin*>(plugin.get());
        adapter->hostSampleRate = Rate;
        adapter->InitProcessing();
        Pump();
        for (int c = 0; c < 2; ++c)
        {
            in[c].assign(Frames, 0.0f);
            out[c].assign(Frames, 0.0f);
            inputs[c] = in[c].data();
            outputs[c] = out[c].data();
        }
    }
    void TearDown() override
    {
        // The panel goes with the window, before the plug-in.
        windowsMade.clear();
        Pump();
        KTestEqualizerDisplay::Fixture::TearDown();
    }

    KEffectMetersPanel* Build(int32_t width = 220, int32_t height = 200)
    {
        KWindow* window = Window(width, height);
        panel = new KEffectMetersPanel(window, *adapter);
        window->SetClientControl(panel);
        adapter->InitProcessing();
        Pump();
        Relayout();
        return panel;
    }
    // One host block of a 1 kHz sine per channel with the amplitudes (0: silence).
    void Block(double left, double right)
    {
        for (int i = 0; i < Frames; ++i)
        {
            const double s = std::sin(2.0 * M_PI * 1000.0 * double(phase + i) / Rate);
            in[0][i] = float(left * s);
            in[1][i] = float(right * s);
        }
        phase += Frames;
        adapter->ProcessBlock(inputs, outputs, Frames, true);
    }
    Group::Item* ItemOf(int32_t slot) { return panel->GetGroup().GetItem(slot); }
    std::string Readout(int32_t slot) { return ItemOf(slot)->GetMaximumButton()->GetContent().GetText().ToUTF8(); }

    KKelvaneAudioEffectPlugin* adapter = nullptr;
    KEffectMetersPanel* panel = nullptr;
    std::vector<float> in[2], out[2];
    float* inputs[2] = {};
    float* outputs[2] = {};
    int64_t phase = 0;
};

TEST_F(MetersPanel, ItHoldsAnAxisInOutAndAnAxisAndBindsItself)
{
    Build();
    EXPECT_EQ(panel->GetId().ToUTF8(), "Meters");
    EXPECT_EQ(adapter->GetMeterPanel(), &panel->GetBinding());
    ASSERT_NE(ItemOf(KAdapterMeterPanel::Input), nullptr);
    ASSERT_NE(ItemOf(KAdapterMeterPanel::Output), nullptr);
    EXPECT_EQ(ItemOf(KAdapterMeterPanel::Input)->GetId().ToUTF8(), "In");
    EXPECT_EQ(ItemOf(KAdapterMeterPanel::Output)->GetId().ToUTF8(), "Out");
    // The equalizer takes no side-chain and reports no gain reduction.
    EXPECT_EQ(ItemOf(KAdapterMeterPanel::Sidechain), nullptr);
    EXPECT_EQ(ItemOf(KAdapterMeterPanel::GainReduction), nullptr);
    EXPECT_EQ(panel->GetBinding().GetMeter(KAdapterMeterPanel::Sidechain), nullptr);
    EXPECT_EQ(panel->GetBinding().GetMeter(KAdapterMeterPanel::GainReduction), nullptr);
    EXPECT_NE(dynamic_cast<Group::AxisdB*>(panel->GetRightAxis()), nullptr);
    // Left to right: axis, "In", "Out", axis; two channels, two bars each.
    const int32_t x[] = {panel->GetLeftAxis()->GetWindowPositionX(), ItemOf(0)->GetWindowPositionX(),
                         ItemOf(2)->GetWindowPositionX(), panel->GetRightAxis()->GetWindowPositionX()};
    EXPECT_LT(x[0], x[1]);
    EXPECT_LT(x[1], x[2]);
    EXPECT_LT(x[2], x[3]);
    EXPECT_EQ(panel->GetGroup().GetShownChannels(), 2);
    EXPECT_TRUE(ItemOf(0)->GetBar(1)->GetVisibleFlag());
    EXPECT_FALSE(ItemOf(0)->GetBar(2)->GetVisibleFlag());
    EXPECT_EQ(ItemOf(0)->GetBallistics().GetHoldTime(0), 96000);
}

TEST_F(MetersPanel, ASinesLevelAppearsInAndOutOfTheEqualizer)
{
    Build();
    const int32_t latency = adapter->GetProcessingLatency();
    ASSERT_GT(latency, 0);
    // While the latency runs, the input shows the sine and the output is still silent.
    const int32_t early = latency / Frames - 2;
    for (int32_t b = 0; b < early; ++b)
        Block(0.5, 0.25);
    adapter->ProcessUpdate();
    EXPECT_NEAR(ItemOf(0)->GetBarValue(0), std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(ItemOf(0)->GetBarValue(1), 0.5, 1e-6);
    EXPECT_EQ(Readout(0), "-6.02");
    EXPECT_LT(ItemOf(2)->GetBarValue(0), 0.01);
    EXPECT_LT(ItemOf(2)->GetMaximum(), 1e-3);

    // Past the latency the flat equalizer passes the sine on at its level.
    for (int32_t b = 0; b < 20; ++b)
        Block(0.5, 0.25);
    adapter->ProcessUpdate();
    EXPECT_NEAR(ItemOf(2)->GetBarValue(0), std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(ItemOf(2)->GetBarValue(1), 0.5, 1e-3);
    EXPECT_NEAR(ItemOf(2)->GetMaximum(), 0.5, 1e-3);
    EXPECT_EQ(Readout(2), "-6.02");

    // A louder output: the equalizer's gain of +6 dB shows at "Out" only.
    const int32_t gain = 1;
    ASSERT_EQ(adapter->GetParameterName(gain).ToUTF8(), "Gain");
    adapter->SetParameter(gain, 0.5 + 6.0 / 48.0, true);
    for (int32_t b = 0; b < latency / Frames + 20; ++b)
        Block(0.5, 0.25);
    adapter->ProcessUpdate();
    EXPECT_NEAR(ItemOf(2)->GetMaximum(), 0.5 * std::pow(10.0, 6.0 / 20.0), 0.01);
    EXPECT_NEAR(ItemOf(0)->GetMaximum(), 0.5, 1e-6);
}

// A full-scale sine through the product: "In" reaches the top and reads 0 dB; in the silence after
// it the bar falls as the 0.3 s law computed here says, and the hold marker stays at the top for
// 2 s of samples (96000 at 48 kHz, counted in whole blocks) before it drops to the current peak.
TEST_F(MetersPanel, AFullScaleSineTopsTheBarThenFallsAndHoldsByTheRules)
{
    Build();
    Block(1.0, 1.0);  // 1 kHz at 48 kHz: every 48th sample is exactly 1
    adapter->ProcessUpdate();
    Group::Item* input = ItemOf(KAdapterMeterPanel::Input);
    EXPECT_NEAR(input->GetBarValue(0), 1.0, 1e-9);
    EXPECT_NEAR(input->GetHoldValue(0), 1.0, 1e-9);
    EXPECT_EQ(Readout(KAdapterMeterPanel::Input), "0.00");

    const double c = std::exp(-1.0 / (0.3 * Rate));
    const double bias = double(1e-15f);
    double level = 1.0 + bias;
    const int32_t holdBlocks = (96000 + Frames - 1) / Frames;  // the first block that reaches 2 s
    for (int32_t b = 1; b <= holdBlocks; ++b)
    {
        Block(0.0, 0.0);
        level = level * std::pow(c, Frames) + bias;
        if (b % 40 != 0 && b < holdBlocks - 1)
            continue;
        adapter->ProcessUpdate();
        EXPECT_NEAR(input->GetBarValue(0), std::sqrt(std::sqrt(level)), 1e-9) << b;
        if (b < holdBlocks)
        {
            EXPECT_NEAR(input->GetHoldValue(0), 1.0, 1e-9) << b;
        }
        else
        {
            EXPECT_LT(input->GetHoldValue(0), 1e-6) << b;
        }
    }
    // Two seconds on, the amplitude is about 29 dB down; the readout keeps the maximum.
    EXPECT_EQ(Readout(KAdapterMeterPanel::Input), "0.00");
    EXPECT_LT(input->GetBarValue(0), 0.5);
}

TEST_F(MetersPanel, BlocksWriteTheMetersWithoutAllocating)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    Build();
    for (int32_t b = 0; b < 8; ++b)
        Block(0.5, 0.5);
    KTestAllocations::Scope scope;
    for (int32_t b = 0; b < 100; ++b)
        Block(0.5, 0.5);
    EXPECT_EQ(scope.Made(), 0);
    // The blocks wrote the shared values; the bars wait for the editor's refresh.
    EXPECT_NEAR(ItemOf(0)->GetBallistics().GetMaximum(), 0.5, 1e-6);
    EXPECT_EQ(ItemOf(0)->GetBarValue(0), 0.0);
    adapter->ProcessUpdate();
    EXPECT_GT(ItemOf(0)->GetBarValue(0), 0.5);
}

TEST_F(MetersPanel, TheChosenChannelWindowReachesTheFeeding)
{
    Build();
    Group& group = panel->GetGroup();
    group.SetChannelCount(10);
    group.OnChannelMenuItem(2);
    EXPECT_EQ(adapter->meterFirstShown, 2);
    // The plug-in's own count comes back with the next set-up and pulls the window back to 0.
    adapter->InitProcessing();
    Pump();
    EXPECT_EQ(group.GetChannelCount(), 2);
    EXPECT_EQ(group.GetFirstShownChannel(), 0);
    EXPECT_EQ(adapter->meterFirstShown, 0);
}

TEST_F(MetersPanel, DeletingThePanelUnbindsIt)
{
    Build();
    Block(0.5, 0.5);
    delete panel;
    panel = nullptr;
    EXPECT_EQ(adapter->GetMeterPanel(), nullptr);
    Block(0.5, 0.5);
    adapter->ProcessUpdate();
}

TEST_F(MetersPanel, WithGainReductionTheLogarithmicMeterJoins)
{
    adapter->gainReductionMeter = true;
    Build(260, 200);
    Group::Item* reduction = ItemOf(KAdapterMeterPanel::GainReduction);
    ASSERT_NE(dynamic_cast<Group::GainReductionMeterLogarithmic*>(reduction), nullptr);
    EXPECT_EQ(reduction->GetId().ToUTF8(), "R");
    EXPECT_EQ(dynamic_cast<Group::GainReductionMeterLogarithmic*>(reduction)->GetRange(), -20.0);
    auto* axis = dynamic_cast<Group::AxisdBLogarithmic*>(panel->GetRightAxis());
    ASSERT_NE(axis, nullptr);
    EXPECT_LT(ItemOf(2)->GetWindowPositionX(), axis->GetWindowPositionX());
    EXPECT_LT(axis->GetWindowPositionX(), reduction->GetWindowPositionX());
    // Channel 0's gain of 0.1 (-20 dB) for one block fills its bar; channel 1 stays at 1.
    adapter->processState.channelGains[0] = 0.1;
    Block(0.5, 0.5);
    adapter->ProcessUpdate();
    EXPECT_NEAR(reduction->GetBarValue(0), 0.0, 1e-6);
    EXPECT_NEAR(reduction->GetBarValue(1), 1.0, 1e-6);
    EXPECT_EQ(Readout(KAdapterMeterPanel::GainReduction), "-20.0");
}

// Reviewed pictures. Levels go in through the adapter's meters as blocks would feed them.
TEST_F(MetersPanel, PicturesOfTheGroup)
{
    Build(240, 200);
    KAdapterMeter* input = panel->GetBinding().GetMeter(KAdapterMeterPanel::Input);
    KAdapterMeter* output = panel->GetBinding().GetMeter(KAdapterMeterPanel::Output);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    // Still: the bars stand at their levels, each hold marker on top of its bar.
    input->TakePeak(0, 1.0, Frames);
    input->TakePeak(1, 0.25, Frames);
    output->TakePeak(0, 0.5, Frames);
    output->TakePeak(1, 0.0625, Frames);
    adapter->ProcessUpdate();
    KBitmap steady = Picture(panel);
    KTestPictures::Check(steady, Folder, "levels");

    // Half a second of silence: the bars have fallen, the holds still stand above them.
    for (int32_t b = 0; b < 47; ++b)
    {
        for (int32_t c = 0; c < 2; ++c)
        {
            input->TakePeak(c, 0.0, Frames);
            output->TakePeak(c, 0.0, Frames);
        }
    }
    adapter->ProcessUpdate();
    EXPECT_LT(ItemOf(0)->GetBarValue(0), ItemOf(0)->GetHoldValue(0) - 0.1);
    KBitmap falling = Picture(panel);
    KTestPictures::Check(falling, Folder, "holds");
}

}  // namespace
