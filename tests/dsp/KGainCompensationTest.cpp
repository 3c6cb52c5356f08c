/*
 * Checks KMovingPower, the sliding mean of the last values, and KGainCompensation, which uses two
 * such means to bring an effect's output back to the loudness of its input. For each block the
 * input is measured first, then ApplyOutput measures the output, updates the gain and scales the
 * output in place. The window of 0.4 s and the warm-up of 2 s set how many blocks a test needs
 * before the gain has settled. Most tests therefore run 240 or more blocks of 480 samples at 48
 * kHz, and one second is 100 blocks.
 */
#include "dsp/KGainCompensation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr double Pi = std::numbers::pi;
constexpr double Rate = 48000.0;

// Converts an amplitude ratio, not a power ratio: 0.1 gives -20 dB.
double Db(double g) { return 20.0 * std::log10(g); }

// Runs the stage over blocks of a 1 kHz tone: the input at amplitude 0.1, the
// effect's output the input times outGain. Returns the gain after every block.
std::vector<double> Drive(KGainCompensation& s, double outGain, int blocks, int n = 480, int channels = 1,
                          std::vector<std::vector<float>>* lastOut = nullptr)
{
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(n)));
    std::vector<std::vector<float>> out = in;
    std::vector<const float*> ip;
    std::vector<float*> op;
    for (int c = 0; c < channels; ++c)
    {
        // The pointers are taken once and stay valid because the vectors are not resized later.
        ip.push_back(in[size_t(c)].data());
        op.push_back(out[size_t(c)].data());
    }
    std::vector<double> gains;
    // The time runs on across blocks, so the tone has no jump at block borders. It starts at 0
    // again with each call of Drive.
    long t = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int k = 0; k < n; ++k, ++t)
        {
            const float v = static_cast<float>(0.1 * std::sin(2 * Pi * 1000.0 * double(t) / Rate));
            for (int c = 0; c < channels; ++c)
            {
                in[size_t(c)][size_t(k)] = v;
                // The output is written anew for every block, as ApplyOutput has scaled the
                // previous contents in place.
                out[size_t(c)][size_t(k)] = static_cast<float>(v * outGain);
            }
        }
        s.MeasureInput(ip.data(), n, channels);
        s.ApplyOutput(op.data(), n, channels);
        gains.push_back(s.GetGain());
    }
    // Holds the last block only, after the gain was applied to it.
    if (lastOut != nullptr)
        *lastOut = out;
    return gains;
}

}  // namespace

// Fractions are cut off, so 4.7 gives 4. Zero, negative values and NaN give the smallest window of
// 1, and huge values stop at MaxLength, which keeps the division by the length defined. The scale
// is 1 / length.
TEST(KMovingPower, LengthRules)
{
    KMovingPower m;
    m.SetLength(4.7);
    EXPECT_EQ(m.Length(), 4);
    EXPECT_DOUBLE_EQ(m.scale, 0.25);
    m.SetLength(0.0);
    EXPECT_EQ(m.Length(), 1);
    m.SetLength(std::nan(""));
    EXPECT_EQ(m.Length(), 1);
    m.SetLength(-5.0);
    EXPECT_EQ(m.Length(), 1);
    m.SetLength(1e30);
    EXPECT_EQ(m.Length(), KMovingPower::MaxLength);
    m.SetLength(3.0);
    EXPECT_EQ(m.Length(), 3);
}

TEST(KMovingPower, MeanIsTheAverageOfTheLastValuesForAnyBlocking)
{
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    std::uniform_int_distribution<int> size(1, 40);
    KMovingPower m;
    m.SetLength(25.0);
    std::deque<float> last;
    for (int round = 0; round < 300; ++round)
    {
        // Blocks of 1 to 40 values against a window of 25 cover partial updates, wrapping and
        // blocks longer than the window.
        std::vector<float> block(size_t(size(rng)));
        for (float& v : block)
        {
            v = value(rng);
            last.push_back(v);
            if (last.size() > 25)
                last.pop_front();
        }
        m.Add(block.data(), int32_t(block.size()));
        double expected = 0.0;
        for (float v : last)
            expected += v;
        // The divisor is 25 even before 25 values have arrived, since the window starts out full
        // of zeros.
        ASSERT_NEAR(m.Mean(), expected / 25.0, 1e-9) << round;
    }
}

TEST(KMovingPower, ALongBlockReplacesTheWindowExactly)
{
    KMovingPower m;
    m.SetLength(4.0);
    const float a[] = {100.0f, 100.0f, 100.0f};
    m.Add(a, 3);
    // Five values exceed the window of four, so the sum is rebuilt from the last four, 1 + 2 + 3 +
    // 4 = 10. Nothing of the earlier 100s may remain, not even as a rounding error, hence the
    // exact comparison.
    const float b[] = {9.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    m.Add(b, 5);
    EXPECT_EQ(m.sum, 10.0);
    EXPECT_EQ(m.index, 0);
    EXPECT_DOUBLE_EQ(m.Mean(), 2.5);
}

TEST(KMovingPower, MeanIsNeverNegative)
{
    KMovingPower m;
    m.SetLength(2.0);
    // Sets the sum to what adding and subtracting floating-point values can leave behind. A
    // negative mean would give NaN under a square root.
    m.sum = -1e-12;
    EXPECT_EQ(m.Mean(), 0.0);
}

TEST(KGainCompensation, InitSetsWindowsWarmUpAndGain)
{
    KGainCompensation s;
    s.Init(Rate, 2);
    // 0.4 s x 48000 Hz = 19200 samples, and a warm-up of 2 s is 96000. At 44100 Hz with a window
    // of 0.1 s the numbers are 4410 and 88200.
    EXPECT_EQ(s.inputPower.Length(), 19200);
    EXPECT_EQ(s.outputPower.Length(), 19200);
    EXPECT_EQ(s.GetWarmUpLeft(), 96000);
    EXPECT_EQ(s.GetGain(), 0.0);
    EXPECT_EQ(s.GetChannelCount(), 2);
    // A changed window takes effect with the next SetSampleRate, which also starts the warm-up
    // again.
    s.window = 0.1;
    s.SetSampleRate(44100.0, 1);
    EXPECT_EQ(s.inputPower.Length(), 4410);
    EXPECT_EQ(s.GetWarmUpLeft(), 88200);
}

TEST(KGainCompensation, HoldsTheOutputAtTheInputLoudness)
{
    struct Case
    {
        double outputDb;  // effect output relative to its input
        double gainDb;    // gain the stage settles on
    };
    // Within +-40 dB the output is brought back to the input's loudness; beyond, the
    // gain stops at 0.01 or 100.
    const Case cases[] = {{30.0, -30.0}, {-30.0, 30.0}, {6.0, -6.0}, {0.0, 0.0}, {50.0, -40.0}, {-50.0, 40.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outputDb);
        KGainCompensation s;
        s.Init(Rate, 1);
        std::vector<std::vector<float>> out;
        // 300 blocks are 3 s, so the 2 s warm-up is over and gains above 1 are possible.
        const std::vector<double> g = Drive(s, std::pow(10.0, c.outputDb / 20.0), 300, 480, 1, &out);
        EXPECT_NEAR(Db(g.back()), c.gainDb, 0.01);
        EXPECT_GE(g.back(), 0.01 - 1e-12);
        EXPECT_LE(g.back(), 100.0 + 1e-9);
        // At 50 dB the gain stops at 40 dB, which leaves 10 dB uncorrected, so the level is
        // compared only within the limits.
        if (std::fabs(c.outputDb) <= 40.0)
        {
            // The compensated output has the input's level (0.1 peak).
            const float peak = *std::max_element(out[0].begin(), out[0].end());
            // A 1 kHz tone has 48 samples per period at this rate and one of them falls on the
            // crest, so the largest sample is the true peak.
            EXPECT_NEAR(Db(peak / 0.1), 0.0, 0.02);
        }
    }
}

TEST(KGainCompensation, WarmUpOnlyAttenuatesForTwoSeconds)
{
    KGainCompensation s;
    s.Init(Rate, 1);
    // The output is 20 dB too quiet, so the stage would need a gain of 10, which the warm-up holds
    // back.
    const std::vector<double> g = Drive(s, std::pow(10.0, -20.0 / 20.0), 260);
    // 2 × 48000 samples are 200 blocks of 480.
    for (int b = 0; b < 200; ++b)
        ASSERT_LE(g[size_t(b)], 1.0) << b;
    // Block 199 is the last one inside the warm-up and sits exactly at the cap of 1; the very next
    // block may rise above it.
    EXPECT_EQ(g[199], 1.0);
    EXPECT_GT(g[200], 1.0);
    EXPECT_NEAR(Db(g.back()), 20.0, 0.01);
    EXPECT_EQ(s.GetWarmUpLeft(), 0);

    // A louder output is attenuated at once, warm-up or not.
    KGainCompensation t;
    t.Init(Rate, 1);
    // 60 blocks are 28800 samples, more than the 19200 of the window, so the gain has settled
    // while the warm-up is still running.
    const std::vector<double> h = Drive(t, 10.0, 60);
    EXPECT_NEAR(Db(h.back()), -20.0, 0.01);
}

// The gain moves in a straight line across a block, from the previous value to the new one. After
// Init the previous value is 0, and equal input and output ask for 1, so sample k is scaled by k /
// 480: sample 240 comes out as 0.25.
TEST(KGainCompensation, FirstBlockFadesInFromZero)
{
    KGainCompensation s;
    s.Init(Rate, 1);
    std::vector<float> in(480, 0.5f), out(480, 0.5f);
    const float* ip = in.data();
    float* op = out.data();
    s.MeasureInput(&ip, 480, 1);
    s.ApplyOutput(&op, 480, 1);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[240], 0.5f * 0.5f, 1e-4f);
    EXPECT_NEAR(out[479], 0.5f * 479.0f / 480.0f, 1e-4f);
    EXPECT_GT(s.GetGain(), 0.9);
}

// With no output power the ratio of input to output has no meaning. The gain must then be exactly
// 1, not infinity and not the upper limit, and the warm-up is over by then, so its cap is not the
// cause.
TEST(KGainCompensation, SilentOutputGivesGainOne)
{
    KGainCompensation s;
    s.Init(Rate, 1);
    const std::vector<double> g = Drive(s, 0.0, 250);
    EXPECT_EQ(g.back(), 1.0);
}

TEST(KGainCompensation, SilentInputAfterLoudInputGivesTheLowestGain)
{
    KGainCompensation s;
    s.Init(Rate, 1);
    Drive(s, 1.0, 250);
    // The input falls silent while the output goes on: the input window's running
    // sum has seen large values come and go; the gain must stay a number.
    std::vector<float> in(480, 0.0f), out(480);
    const float* ip = in.data();
    float* op = out.data();
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    // 100 blocks are 48000 samples, well over the window, so none of the loud input is left in it
    // at the end.
    for (int b = 0; b < 100; ++b)
    {
        // Fresh noise for each block, because ApplyOutput overwrites the buffer with the scaled
        // signal.
        for (float& v : out)
            v = d(rng);
        s.MeasureInput(&ip, 480, 1);
        s.ApplyOutput(&op, 480, 1);
        ASSERT_TRUE(std::isfinite(s.GetGain()));
    }
    // The input's mean is practically zero, so the gain rests at its lower limit of 0.01.
    EXPECT_NEAR(s.GetGain(), 0.01, 1e-9);
}

// A second identical channel changes the input and output loudness by the same factor, which
// cancels in the ratio.
TEST(KGainCompensation, TwoIdenticalChannelsActAsOne)
{
    KGainCompensation one, two;
    one.Init(Rate, 1);
    two.Init(Rate, 2);
    const std::vector<double> a = Drive(one, 0.3, 240, 480, 1);
    const std::vector<double> b = Drive(two, 0.3, 240, 480, 2);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-6 * a[i] + 1e-12) << i;
}

TEST(KGainCompensation, MoreThanEightChannelsMeasureEightAndScaleAll)
{
    KGainCompensation eight, ten;
    eight.Init(Rate, 8);
    ten.Init(Rate, 10);
    std::vector<std::vector<float>> out8, out10;
    const std::vector<double> a = Drive(eight, 0.5, 240, 480, 8, &out8);
    const std::vector<double> b = Drive(ten, 0.5, 240, 480, 10, &out10);
    // Channels 8 and 9 carry the same tone as the others, so leaving them out of the measurement
    // must give the same gain as eight channels: 1 / 0.5, or 6.02 dB.
    EXPECT_NEAR(a.back(), b.back(), 1e-9);
    EXPECT_NEAR(Db(b.back()), 6.02, 0.02);
    // The unmeasured channels must still be scaled, sample for sample like channel 0, including
    // the ramp within the block.
    for (int c = 8; c < 10; ++c)
        for (size_t k = 0; k < out10[0].size(); ++k)
            ASSERT_EQ(out10[size_t(c)][k], out10[0][k]) << c;
}

TEST(KGainCompensation, LatencyAlignsTheInputWithTheOutput)
{
    // The effect delays by 3000 samples and changes nothing else; bursts make any
    // misalignment visible. With the latency known the two sides see the same signal.
    const int latency = 3000;
    for (bool aligned : {true, false})
    {
        KGainCompensation s;
        s.latency = aligned ? latency : 0;
        s.Init(Rate, 1);
        // The line starts with 3000 zeros and plays the part of the effect: each sample is pushed
        // at the back before one is taken from the front, which makes the delay exactly 3000.
        std::deque<float> line(size_t(latency), 0.0f);
        std::vector<float> in(480), out(480);
        const float* ip = in.data();
        float* op = out.data();
        double worst = 0.0;
        long t = 0;
        for (int b = 0; b < 500; ++b)
        {
            for (int k = 0; k < 480; ++k, ++t)
            {
                // Bursts of 6000 samples, on and off, repeat every 12000. The window of 19200 is
                // no multiple of that, so its mean swings with the bursts and a shift between the
                // two sides shows in the gain.
                const bool on = (t / 6000) % 2 == 0;
                in[size_t(k)] = on ? static_cast<float>(0.2 * std::sin(2 * Pi * 500.0 * double(t) / Rate)) : 0.0f;
                line.push_back(in[size_t(k)]);
                out[size_t(k)] = line.front();
                line.pop_front();
            }
            s.MeasureInput(&ip, 480, 1);
            s.ApplyOutput(&op, 480, 1);
            // The first blocks are left out, as the warm-up takes 200 of them and the delay lines
            // and windows also have to fill.
            if (b > 220)
                worst = std::max(worst, std::fabs(Db(s.GetGain())));
        }
        // The run without the latency is the counter-check: it must show a clear error, or the
        // aligned result would prove nothing.
        if (aligned)
            EXPECT_LT(worst, 1e-4);
        else
            EXPECT_GT(worst, 0.3);
    }
}

// With the filters off, the gain is the square root of the power ratio: an output at 0.25 of the
// input has 1/16 of its power, which gives 4.
TEST(KGainCompensation, WithoutWeightingTheGainIsTheAmplitudeRatio)
{
    KGainCompensation s;
    s.weighted = false;
    s.Init(Rate, 1);
    const std::vector<double> g = Drive(s, 0.25, 300);
    EXPECT_NEAR(g.back(), 4.0, 1e-3);
}

TEST(KGainCompensation, WeightingCountsHighFrequenciesLouder)
{
    // Same amplitude in and out, but the output moved from 1 kHz to 8 kHz: the
    // weighting's shelf makes it about 3.6 dB louder, so the stage attenuates it.
    for (bool weighted : {true, false})
    {
        KGainCompensation s;
        s.weighted = weighted;
        s.Init(Rate, 1);
        std::vector<float> in(480), out(480);
        const float* ip = in.data();
        float* op = out.data();
        long t = 0;
        for (int b = 0; b < 300; ++b)
        {
            for (int k = 0; k < 480; ++k, ++t)
            {
                in[size_t(k)] = static_cast<float>(0.1 * std::sin(2 * Pi * 1000.0 * double(t) / Rate));
                out[size_t(k)] = static_cast<float>(0.1 * std::sin(2 * Pi * 8000.0 * double(t) / Rate));
            }
            s.MeasureInput(&ip, 480, 1);
            s.ApplyOutput(&op, 480, 1);
        }
        // The expected gain comes from the stage's own two sections: the level at 8 kHz minus that
        // at 1 kHz, with its sign reversed. Without weighting both tones have equal power and the
        // gain is 0 dB.
        const double expected =
            weighted ? -(Db(s.weighting.sections[0].Magnitude(8000.0) * s.weighting.sections[1].Magnitude(8000.0)) -
                         Db(s.weighting.sections[0].Magnitude(1000.0) * s.weighting.sections[1].Magnitude(1000.0)))
                     : 0.0;
        EXPECT_NEAR(Db(s.GetGain()), expected, 0.02) << weighted;
        if (weighted)
        {
            // The comparison above uses the stage's own filters and would also hold if they were
            // flat; this makes sure that the shelf has an effect.
            EXPECT_LT(Db(s.GetGain()), -3.0);
        }
    }
}

TEST(KGainCompensation, NoInputReadsAsAConstantPower)
{
    KGainCompensation s;
    s.weighted = false;
    s.Init(Rate, 1);
    std::vector<float> out(480);
    float* op = out.data();
    for (int b = 0; b < 300; ++b)
    {
        std::fill(out.begin(), out.end(), 0.5f);  // power 0.25
        // Takes the place of MeasureInput for the block. The input then counts as a constant power
        // of 0.05, so with an output power of 0.25 the gain settles at sqrt(0.2), about 0.447.
        s.SetInputWithoutMeasuring();
        s.ApplyOutput(&op, 480, 1);
    }
    EXPECT_NEAR(s.GetGain(), std::sqrt(0.05 / 0.25), 1e-6);
}

// Calls without channels, samples or buffers must return before touching the audio or the gain, so
// the gain is still the 0 that Init set.
TEST(KGainCompensation, DegenerateCallsChangeNothing)
{
    KGainCompensation s;
    s.Init(Rate, 2);
    std::vector<float> out(64, 0.5f);
    float* op[2] = {out.data(), nullptr};
    s.MeasureInput(nullptr, 64, 0);
    s.ApplyOutput(op, 0, 2);
    s.ApplyOutput(op, 64, 0);
    s.ApplyOutput(nullptr, 64, 2);
    EXPECT_EQ(out[10], 0.5f);
    EXPECT_EQ(s.GetGain(), 0.0);
    // A missing channel reads as silence.
    const float* ip[2] = {out.data(), nullptr};
    // The second channel pointer is null although two channels are announced, both for the input
    // and for the output that follows.
    s.MeasureInput(ip, 64, 2);
    s.ApplyOutput(op, 64, 2);
    EXPECT_TRUE(std::isfinite(s.GetGain()));
}
