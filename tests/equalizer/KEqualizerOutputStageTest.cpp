// The output stage beyond the basic ramp and pass-through cases: the ramp on
// every channel and on real signals, its accuracy over long host blocks, the
// boundary between ramped and constant blocks, and where the saturation amount
// starts to act.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "equalizer/KEqualizerOutputStage.h"

namespace
{

using KTestRandom::Noise;

double FromDb(double dB) { return std::pow(10.0, dB / 20.0); }

// Bit-level equality, so that -0.0 against 0.0 or a changed NaN would show.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(KEqualizerOutputStageRamp, StepFromZeroToSixDecibelsRampsEveryChannelOnRealSignals)
{
    // Two blocks of 512 on three channels of noise: the first at 0 dB is
    // untouched, the second gets the same linear ramp 1 -> 10^(6/20) on every
    // channel, sample by sample (first sample at the old gain).
    constexpr int32_t n = 512;
    std::vector<float> in[3], out[3];
    for (int c = 0; c < 3; ++c)
    {
        in[c] = Noise(2 * n, 40u + uint32_t(c), 0.9f);
        out[c] = in[c];
    }
    float* first[3] = {out[0].data(), out[1].data(), out[2].data()};
    float* second[3] = {out[0].data() + n, out[1].data() + n, out[2].data() + n};
    KEqualizerOutputStage stage;
    const double zero = 0.0, six = 6.0;
    stage.Process(first, n, 3, &zero, nullptr);
    stage.Process(second, n, 3, &six, nullptr);

    const double end = FromDb(6.0);
    for (int c = 0; c < 3; ++c)
    {
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(out[c][size_t(i)], in[c][size_t(i)]) << "channel " << c << " sample " << i;
        for (int32_t i = 0; i < n; ++i)
        {
            const double expected = in[c][size_t(n + i)] * (1.0 + (end - 1.0) * i / n);
            // Float resolution of a ramped gain; its accuracy over long blocks
            // is pinned down separately below.
            ASSERT_NEAR(out[c][size_t(n + i)], expected, 5e-5 * std::fabs(expected) + 1e-7)
                << "channel " << c << " sample " << i;
        }
    }
}

TEST(KEqualizerOutputStageRamp, NullChannelsAreSkippedAndTheOthersStillRamp)
{
    std::vector<float> a(64, 1.0f), b(64, 1.0f);
    float* outputs[3] = {a.data(), nullptr, b.data()};
    KEqualizerOutputStage stage;
    const double six = 6.0;
    stage.Process(outputs, 64, 3, &six, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_FLOAT_EQ(a[0], 1.0f);
    EXPECT_NEAR(a[63], 1.0 + (FromDb(6.0) - 1.0) * 63 / 64, 1e-5);
}

// A ramp gain added up in float drifts 1e-4 off the line by 4096 samples and
// 1e-3 by 20000, so the next block's constant gain would step.
TEST(KEqualizerOutputStageRamp, RampStaysLinearOverLongHostBlocks)
{
    // Hosts may hand over very long blocks; the ramp must still be the line
    // from the old to the new gain at every sample (within 1e-5, -100 dB), and
    // meet the constant gain of the next block without a step larger than one
    // ramp increment.
    for (int32_t n : {4096, 20000, 65536})
    {
        std::vector<float> block(size_t(n), 1.0f);
        float* outputs[1] = {block.data()};
        KEqualizerOutputStage stage;
        const double six = 6.0;
        stage.Process(outputs, n, 1, &six, nullptr);
        const double end = FromDb(6.0);
        const double step = (end - 1.0) / n;
        double worst = 0.0;
        for (int32_t i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(block[size_t(i)] - (1.0 + step * i)));
        EXPECT_LE(worst, 1e-5) << "block " << n;

        std::vector<float> next(16, 1.0f);
        float* nextOutputs[1] = {next.data()};
        stage.Process(nextOutputs, 16, 1, &six, nullptr);
        EXPECT_FLOAT_EQ(next[0], float(end));
        EXPECT_LE(std::fabs(next[0] - block.back()), step * 1.5 + 1e-5) << "block " << n;
    }
}

TEST(KEqualizerOutputStageRamp, OneSampleBlocksStepOncePerBlock)
{
    // With one-sample blocks the ramp degenerates to its start value: the
    // sample carries the previous gain and the new one applies from the next.
    KEqualizerOutputStage stage;
    const double six = 6.0;
    float x = 0.5f;
    float* outputs[1] = {&x};
    stage.Process(outputs, 1, 1, &six, nullptr);
    EXPECT_EQ(x, 0.5f);
    x = 0.5f;
    stage.Process(outputs, 1, 1, &six, nullptr);
    EXPECT_FLOAT_EQ(x, float(0.5 * FromDb(6.0)));
}

TEST(KEqualizerOutputStageRamp, StepDownAndBackRampsFromWhereTheLastBlockEnded)
{
    constexpr int32_t n = 100;
    KEqualizerOutputStage stage;
    const double six = 6.0, minus = -12.0;
    std::vector<float> block(n, 1.0f);
    float* outputs[1] = {block.data()};
    stage.Process(outputs, n, 1, &six, nullptr);
    std::fill(block.begin(), block.end(), 1.0f);
    stage.Process(outputs, n, 1, &minus, nullptr);
    const double start = FromDb(6.0), end = FromDb(-12.0);
    for (int32_t i = 0; i < n; ++i)
        EXPECT_NEAR(block[size_t(i)], start + (end - start) * i / n, 1e-5) << i;
    EXPECT_EQ(stage.GetAppliedGain(), -12.0);
}

TEST(KEqualizerOutputStageRamp, ResetGainStartsTheNextBlockWithoutARamp)
{
    KEqualizerOutputStage stage;
    stage.ResetGain(6.0);
    std::vector<float> block(32, 1.0f);
    float* outputs[1] = {block.data()};
    const double six = 6.0;
    stage.Process(outputs, 32, 1, &six, nullptr);
    for (float v : block)
        EXPECT_FLOAT_EQ(v, float(FromDb(6.0)));
}

TEST(KEqualizerOutputStageRamp, NonFiniteGainAfterAStepRampsBackToUnity)
{
    // A gain that turns into NaN counts as 0 dB: the stage ramps back to 1
    // instead of spreading NaN into the audio.
    KEqualizerOutputStage stage;
    const double six = 6.0, bad = std::nan("");
    std::vector<float> block(50, 1.0f);
    float* outputs[1] = {block.data()};
    stage.Process(outputs, 50, 1, &six, nullptr);
    std::fill(block.begin(), block.end(), 1.0f);
    stage.Process(outputs, 50, 1, &bad, nullptr);
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(std::isfinite(block[size_t(i)]));
        EXPECT_NEAR(block[size_t(i)], FromDb(6.0) + (1.0 - FromDb(6.0)) * i / 50, 1e-5);
    }
    EXPECT_EQ(stage.GetAppliedGain(), 0.0);
}

TEST(KEqualizerOutputStageSaturation, AmountsAtOrBelowTheFloorAreBitExact)
{
    // Zero, negative, and the floor itself leave every bit alone, including
    // signed zeros, denormals and values beyond full scale.
    std::vector<float> in = Noise(4096, 5, 3.0f);
    in[0] = -0.0f;
    in[1] = 1e-40f;
    in[2] = -1.0f;
    in[3] = 1.0f;
    in[4] = 8.0f;
    for (double amount : {0.0, -0.5, 1e-20, 1e-30})
    {
        std::vector<float> block = in;
        float* outputs[1] = {block.data()};
        const double zeroDb = 0.0;
        KEqualizerOutputStage stage;
        stage.Process(outputs, 4096, 1, &zeroDb, &amount);
        EXPECT_TRUE(SameBits(block, in)) << "amount " << amount;
    }
}

TEST(KEqualizerOutputStageSaturation, AmountJustAboveTheFloorActsAndAmountsAboveOneClamp)
{
    const std::vector<float> in = {0.9f, -0.7f};
    auto run = [&](double amount) {
        std::vector<float> block = in;
        float* outputs[1] = {block.data()};
        KEqualizerOutputStage stage;
        stage.Process(outputs, 2, 1, nullptr, &amount);
        return block;
    };
    // 1e-19 shapes almost nothing, but is applied (the floor is 1e-20).
    const std::vector<float> tiny = run(1e-19);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(tiny[i], in[i], 1e-7);
    // Above 1 is the full amount, never an extrapolation past the shaped value.
    EXPECT_EQ(run(5.0), run(1.0));
    const std::vector<float> full = run(1.0);
    for (size_t i = 0; i < in.size(); ++i)
    {
        const double x = in[i];
        const double y = std::sin(std::numbers::pi / 2 * x);
        EXPECT_NEAR(full[i], y + 0.8 * (y - x) * (y - x), 1e-6) << i;
    }
}

TEST(KEqualizerOutputStageSaturation, GainRampAndZeroSaturationTogetherEqualTheRampAlone)
{
    // The saturation at 0 adds nothing on top of a ramping block.
    std::vector<float> a = Noise(300, 9, 0.8f), b = a;
    float* pa[1] = {a.data()};
    float* pb[1] = {b.data()};
    const double six = 6.0, zero = 0.0;
    KEqualizerOutputStage s1, s2;
    s1.Process(pa, 300, 1, &six, &zero);
    s2.Process(pb, 300, 1, &six, nullptr);
    EXPECT_TRUE(SameBits(a, b));
}

}  // namespace
