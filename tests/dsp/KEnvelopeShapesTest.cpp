/*
 * Checks the sample tables behind envelope shapes, and the splitting of a position into a table
 * index and a fraction. The tables are reached through static calls and shared by all the tests,
 * so each test that reads samples calls Build itself and does not depend on the order of the
 * tests. Expected samples are either recomputed from a formula at chosen indexes or compared with
 * a related table through a symmetry. The last test builds from several threads at once and then
 * once more, and expects the same values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestText.h"
#include "dsp/KEnvelopeShapes.h"

namespace
{

using S = KEnvelopeShapes;

using KTestText::U8;

// Positions are held to 0 through 15, but the index stops at 14, so index + 1 still names one of
// the sixteen waveforms. At the top the fraction carries the remainder: 15.0 gives 14 and 1.0, not
// 15 and 0.0, and 20.0 or infinity gives the same pair. NaN is treated as 0.
TEST(KEnvelopeShapes, SplitIndexFraction)
{
    struct Case
    {
        double x;
        int index;
        double fraction;
    };
    for (Case cs :
         {Case{-1.0, 0, 0.0}, Case{0.0, 0, 0.0}, Case{3.25, 3, 0.25}, Case{14.999, 14, 0.999}, Case{15.0, 14, 1.0},
          Case{20.0, 14, 1.0}, Case{S::SinePosition, 5, 0.0}, Case{std::numeric_limits<double>::quiet_NaN(), 0, 0.0},
          Case{-std::numeric_limits<double>::infinity(), 0, 0.0},
          Case{std::numeric_limits<double>::infinity(), 14, 1.0}})
    {
        // No case expects -7, so a call that returned without writing the index would fail even
        // where 0 is the right answer.
        int index = -7;
        const double fraction = KSplitIndexFraction(cs.x, index);
        EXPECT_EQ(index, cs.index) << cs.x;
        EXPECT_NEAR(fraction, cs.fraction, 1e-12) << cs.x;
    }
}

TEST(KEnvelopeShapes, NamesAppearWithTheBuild)
{
    // Another test in the same process may already have called Build, so the empty names can be
    // checked only while the tables are unbuilt.
    if (!S::IsBuilt())
    {
        EXPECT_TRUE(S::GetWaveformName(5).IsEmpty());
        EXPECT_TRUE(S::GetCurveName(0).IsEmpty());
    }
    S::Build();
    ASSERT_TRUE(S::IsBuilt());
    EXPECT_EQ(U8(S::GetWaveformName(0)), "Exponencial");
    EXPECT_EQ(U8(S::GetWaveformName(5)), "Sine");
    EXPECT_EQ(U8(S::GetWaveformName(10)), "Sine 4-root");
    EXPECT_EQ(U8(S::GetWaveformName(15)), "Mess");
    // A name outside the range is empty, whereas the sample getters fall back to the nearest
    // table.
    EXPECT_TRUE(S::GetWaveformName(16).IsEmpty());
    EXPECT_TRUE(S::GetWaveformName(-1).IsEmpty());
    EXPECT_EQ(U8(S::GetCurveName(0)), "Default");
    EXPECT_EQ(U8(S::GetCurveName(21)), "Wobble 1");
    // Curves 21 and 25 share a name, as do 32 and 36, so only the index identifies a curve.
    EXPECT_EQ(U8(S::GetCurveName(25)), "Wobble 1");
    EXPECT_EQ(U8(S::GetCurveName(32)), "Wobble 4 mirror");
    EXPECT_EQ(U8(S::GetCurveName(36)), "Wobble 4 mirror");
    EXPECT_TRUE(S::GetCurveName(37).IsEmpty());
}

TEST(KEnvelopeShapes, Waveforms)
{
    S::Build();
    // One cycle spans 8192 samples, which puts the peak at 2048. The values are exact in binary,
    // such as 1024 / 2048 = 0.5, so exact comparison works.
    const float* triangle = S::GetWaveform(1);
    EXPECT_EQ(triangle[0], 0.0f);
    EXPECT_EQ(triangle[2048], 1.0f);
    EXPECT_EQ(triangle[4096], 0.0f);
    EXPECT_EQ(triangle[6144], -1.0f);
    EXPECT_EQ(triangle[1024], 0.5f);
    EXPECT_EQ(triangle[3072], 0.5f);

    // Quarter-wave symmetry of the sine family.
    for (int k : {0, 2, 3, 4, 5, 9, 10})
    {
        const float* w = S::GetWaveform(k);
        // Starting at 1 keeps 8192 - j within the cycle, whose last index is 8191.
        for (int j = 1; j <= 2048; j += 97)
        {
            EXPECT_EQ(w[j], w[4096 - j]) << k << " " << j;
            EXPECT_EQ(w[4096 + j], -w[j]) << k << " " << j;
            EXPECT_EQ(w[8192 - j], -w[j]) << k << " " << j;
        }
    }
    EXPECT_FLOAT_EQ(S::GetWaveform(5)[1024], static_cast<float>(std::sin(std::numbers::pi / 4)));
    // Sample 1024 is halfway to the peak, and 0.0625 is 0.5 to the fourth power.
    EXPECT_FLOAT_EQ(S::GetWaveform(0)[1024], 0.0625f);
    EXPECT_FLOAT_EQ(S::GetWaveform(10)[1024], static_cast<float>(std::pow(std::sin(std::numbers::pi / 4), 0.2)));

    const float* harmonics = S::GetWaveform(6);
    const double d = 1000;
    // A sine with m cycles over the table. Waveform 7 is waveform 6 with the 8th and 16th
    // harmonics added.
    auto hm = [](double m, double at) { return std::sin(m * 2 * std::numbers::pi * at / 8192); };
    EXPECT_FLOAT_EQ(harmonics[1000], static_cast<float>(0.5 * hm(1, d) + 0.3 * hm(2, d) + 0.1 * hm(4, d)));
    EXPECT_NEAR(S::GetWaveform(7)[1000], harmonics[1000] + 0.05 * hm(8, d) + 0.02 * hm(16, d), 1e-6);
    const float* disharmonics = S::GetWaveform(8);
    EXPECT_EQ(disharmonics[0], 0.0f);
    EXPECT_EQ(disharmonics[8191], 0.0f);

    const float* rect = S::GetWaveform(11);
    EXPECT_EQ(rect[0], 0.0f);
    EXPECT_EQ(rect[4095], 0.0f);
    EXPECT_EQ(rect[4096], 0.0f);
    // Each half ramps over 15 samples at both ends: sample 7 is 7 / 15, sample 4080 is the last at
    // full height, and 4095 is back at 0.
    for (int i = 15; i <= 4080; ++i)
        ASSERT_EQ(rect[i], 1.0f) << i;
    for (int i = 4096 + 15; i <= 8191 - 15; ++i)
        ASSERT_EQ(rect[i], -1.0f) << i;
    EXPECT_FLOAT_EQ(rect[7], 7.0f / 15);

    EXPECT_EQ(S::GetWaveform(12)[0], 1.0f);
    EXPECT_EQ(S::GetWaveform(12)[8191], static_cast<float>(1.0 / 8192));
    EXPECT_EQ(S::GetWaveform(13)[4096], 0.0f);
    EXPECT_EQ(S::GetWaveform(13)[8191], static_cast<float>(1.0 - 8191.0 / 4096));

    const float* noise = S::GetWaveform(14);
    // 2531011 >> 16 is 38, so the first sample is 38 * 2 / 32767 - 1, about -0.99768.
    EXPECT_EQ(noise[0], static_cast<float>(((2531011u >> 16) & 32767u) * 2.0 / 32767 - 1));
    const float* mess = S::GetWaveform(15);
    // The remainder is 39906, which gives 39906 * 0.000002 - 1 = -0.920188.
    EXPECT_FLOAT_EQ(mess[0], static_cast<float>((3437039906u % 1000000u) * 0.000002 - 1));
    EXPECT_FLOAT_EQ(mess[1], static_cast<float>(((1111917978u ^ 3437039906u) % 1000000u) * 0.000002 - 1));
    for (int k = 0; k < S::WaveformCount; ++k)
        for (int i = 0; i < S::WaveformLength; ++i)
            ASSERT_TRUE(S::GetWaveform(k)[i] >= -1.0f && S::GetWaveform(k)[i] <= 1.0f) << k << " " << i;
}

TEST(KEnvelopeShapes, Curves)
{
    S::Build();
    for (int i = 0; i < S::CurveLength; ++i)
    {
        // Dividing by 1023 rather than 1024 puts the last sample exactly at 1.
        const double x = i / 1023.0;
        ASSERT_EQ(S::GetCurve(0)[i], 1.0f);
        ASSERT_FLOAT_EQ(S::GetCurve(1)[i], static_cast<float>(x));
        ASSERT_EQ(S::GetCurve(15)[i], i < 512 ? 0.0f : 1.0f) << i;
        ASSERT_FLOAT_EQ(S::GetCurve(13)[i], S::GetCurve(14)[i]) << i;
        ASSERT_NEAR(S::GetCurve(18)[i], 1.0f - S::GetCurve(17)[i], 1e-6);
        ASSERT_NEAR(S::GetCurve(20)[i], 1.0f - S::GetCurve(19)[i], 1e-6);
        // Mirrors are time reversals of their partners.
        for (int k : {2, 4, 6, 8, 10, 12, 16})
            ASSERT_EQ(S::GetCurve(k)[i], S::GetCurve(k - 1)[1023 - i]) << k;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(S::GetCurve(29 + k)[i], S::GetCurve(21 + k)[1023 - i]) << k;
    }
    EXPECT_EQ(S::GetCurve(13)[0], static_cast<float>(std::pow(0.5, 8)));
    EXPECT_FLOAT_EQ(S::GetCurve(13)[511], S::GetCurve(13)[512]);
    EXPECT_EQ(S::GetCurve(17)[0], 0.0f);
    EXPECT_EQ(S::GetCurve(17)[1023], 0.0f);
    EXPECT_FLOAT_EQ(S::GetCurve(9)[1023], 1.0f);
    // Two periods fit in the curve, so sample 300 lies at 600 / 1023 of the first one. The second
    // factor rises from 0.8 to 1 along the curve.
    EXPECT_FLOAT_EQ(S::GetCurve(22)[300],
                    static_cast<float>(std::pow(std::fmod(600 / 1023.0, 1.0), 1.6) * (0.8 + 0.2 * 300 / 1023.0)));
    // Four periods: 2800 / 1023 is about 2.737, of which fmod keeps 0.737. The exponent 0.625 is 1
    // / 1.6, so each period bends the opposite way to curve 22.
    EXPECT_FLOAT_EQ(S::GetCurve(28)[700],
                    static_cast<float>(std::pow(std::fmod(2800 / 1023.0, 1.0), 0.625) * (0.8 + 0.2 * 700 / 1023.0)));
}

TEST(KEnvelopeShapes, BuildingAgainAndConcurrentlyChangesNothing)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so no element moves. Each thread writes only its own
    // element, and the values are read after the joins.
    std::vector<float> seen(4, 0.0f);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen] {
            S::Build();
            seen[t] = S::GetCurve(36)[100];
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_TRUE(S::IsBuilt());
    // The getter returns a pointer into the table, so the samples are copied; otherwise the loop
    // below would compare the table with itself.
    std::vector<float> before(S::GetWaveform(14), S::GetWaveform(14) + S::WaveformLength);
    S::Build();
    for (int i = 0; i < S::WaveformLength; ++i)
        ASSERT_EQ(S::GetWaveform(14)[i], before[i]);
    for (float v : seen)
        EXPECT_EQ(v, S::GetCurve(36)[100]);
    // Indexes beyond the tables read the nearest one.
    EXPECT_EQ(S::GetWaveform(99), S::GetWaveform(15));
    EXPECT_EQ(S::GetCurve(-3), S::GetCurve(0));
}

}  // namespace
