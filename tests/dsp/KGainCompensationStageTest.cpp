// The plug-in's output gain compensation stage: its weighting design, its set-up and
// its real-time behaviour.
#include "dsp/KGainCompensation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "common/KAllocationCounter.h"

namespace
{

constexpr double Pi = std::numbers::pi;

// |H| in dB of a biquad b0 b1 b2 / 1 a1 a2 at f.
double BiquadDb(const double* b, const double* a, double f, double fs)
{
    const double w = 2 * Pi * f / fs;
    const double c1 = std::cos(w), s1 = std::sin(w), c2 = std::cos(2 * w), s2 = std::sin(2 * w);
    const double nr = b[0] + b[1] * c1 + b[2] * c2, ni = -(b[1] * s1 + b[2] * s2);
    const double dr = 1.0 + a[1] * c1 + a[2] * c2, di = -(a[1] * s1 + a[2] * s2);
    return 10.0 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

double SectionDb(const KAudioFilters::Filter<double>& f, double freq, double fs)
{
    const double b[3] = {f.b0, f.b1, f.b2};
    const double a[3] = {1.0, -f.negA1, -f.negA2};
    return BiquadDb(b, a, freq, fs);
}

}  // namespace

TEST(KGainCompensationStage, ConstructedStateBeforeInit)
{
    KGainCompensation s;
    EXPECT_EQ(s.latency, 0);
    EXPECT_EQ(s.window, 0.4);
    EXPECT_TRUE(s.weighted);
    EXPECT_EQ(s.GetGain(), 0.0);
    EXPECT_EQ(s.weighting.count, 2);
}

TEST(KGainCompensationStage, WeightingDesignAt48k)
{
    KGainCompensation s;
    s.DesignWeighting(48000.0);
    const auto& shelf = s.weighting.sections[0];
    const auto& hp = s.weighting.sections[1];
    EXPECT_EQ(shelf.type, KAudioFilters::HighShelf);
    EXPECT_EQ(hp.type, KAudioFilters::HighPass);
    EXPECT_NEAR(std::acos(shelf.cosW0), 0.196546, 1e-6);
    EXPECT_NEAR(std::acos(hp.cosW0), 0.004981, 1e-6);
    EXPECT_NEAR(shelf.alpha, std::sin(9434.20273873015 / 48000.0) / 1.4144, 1e-12);
    EXPECT_NEAR(hp.alpha, std::sin(239.07520093818323 / 48000.0), 1e-12);

    // The high-pass's feed-forward taps carry the extra 10^0.00216; its feedback taps
    // are those of the plain design.
    KAudioFilters::Filter<double> plain;
    plain.SetParameters(KAudioFilters::HighPass, 0.0, 38.05, 48000.0, 0.5);
    EXPECT_NEAR(hp.b0 / plain.b0, 1.0049860, 1e-7);
    EXPECT_NEAR(hp.b2 / plain.b2, 1.0049860, 1e-7);
    EXPECT_NEAR(hp.b1 / plain.b1, 1.0049860, 1e-7);
    EXPECT_EQ(hp.negA1, plain.negA1);
    EXPECT_EQ(hp.negA2, plain.negA2);
}

// The two sections approximate the K-weighting; compare with the reference filter's
// published coefficients at 48 kHz.
TEST(KGainCompensationStage, WeightingFollowsTheKWeightingCurve)
{
    const double b1[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    const double a1[3] = {1.0, -1.69065929318241, 0.73248077421585};
    const double b2[3] = {1.0, -2.0, 1.0};
    const double a2[3] = {1.0, -1.99004745483398, 0.99007225036621};
    KGainCompensation s;
    s.DesignWeighting(48000.0);
    for (double f : {20.0, 50.0, 100.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0})
    {
        const double reference = BiquadDb(b1, a1, f, 48000.0) + BiquadDb(b2, a2, f, 48000.0);
        const double ours =
            SectionDb(s.weighting.sections[0], f, 48000.0) + SectionDb(s.weighting.sections[1], f, 48000.0);
        EXPECT_NEAR(ours, reference, 0.25) << f;
    }
    EXPECT_NEAR(SectionDb(s.weighting.sections[0], 20000.0, 48000.0), 4.0, 0.1);
}

TEST(KGainCompensationStage, InitSetsTheDelayLinesFromTheLatency)
{
    // With a latency of 1000 samples the first 1000 input samples reach the input
    // window only in the following block.
    KGainCompensation s;
    s.weighted = false;
    s.latency = 1000;
    s.Init(1000.0, 1);
    std::vector<float> in(1000, 1.0f);
    const float* ip = in.data();
    s.MeasureInput(&ip, 1000, 1);
    EXPECT_EQ(s.inputPower.Mean(), 0.0);
    s.MeasureInput(&ip, 400, 1);
    EXPECT_NEAR(s.inputPower.Mean(), 1.0, 1e-9);

    // Setting the latency back to 0 and initialising again passes the input at once.
    s.latency = 0;
    s.Init(1000.0, 1);
    s.MeasureInput(&ip, 400, 1);
    EXPECT_NEAR(s.inputPower.Mean(), 1.0, 1e-9);
}

TEST(KGainCompensationStage, AudioPathAllocatesNothingAfterReserve)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    KGainCompensation s;
    s.latency = 777;
    s.Init(44100.0, 2);
    s.Reserve(4096);
    std::vector<float> a(4096, 0.1f), b(4096, 0.2f);
    const float* in[2] = {a.data(), b.data()};
    float* out[2] = {a.data(), b.data()};
    KTestAllocations::Scope scope;
    for (int n : {4096, 1, 64, 4096, 333})
    {
        s.MeasureInput(in, n, 2);
        s.ApplyOutput(out, n, 2);
        s.SetInputWithoutMeasuring();
    }
    EXPECT_EQ(scope.Made(), 0);
}

TEST(KGainCompensationStage, ConstructedAndDestroyedWithoutInit)
{
    // Nothing allocated beyond the one-sample windows, and nothing freed twice (the
    // sanitizer build checks the release).
    for (int i = 0; i < 3; ++i)
    {
        KGainCompensation s;
        EXPECT_EQ(s.inputPower.Length(), 1);
    }
}
