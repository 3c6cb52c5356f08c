// The meters' ballistics against a plain reference of the rules: a level that takes a block's
// squared peak at once and falls with a 0.3 s time constant, a hold that keeps the highest peak
// for 2 s, a maximum since the last reset; and the bar positions of the three display scales.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "equalizer/KPeakMeterBallistics.h"

namespace
{

// The rules written out plainly for one channel.
struct Reference
{
    explicit Reference(double rate) : c(std::exp(-1.0 / (0.3 * rate))), holdTime(int32_t(2.0 * rate)) {}
    Reference() : c(std::exp(-1.0 / 256.0)), holdTime(256) {}

    void Peak(double x, int32_t n)
    {
        level = std::max(x * x, level * std::pow(c, n)) + double(1e-15f);
        if (x > hold)
        {
            hold = x;
            counter = 0;
        }
        else if ((counter += n) >= holdTime)
        {
            hold = x;
            counter = 0;
        }
        maximum = std::max(maximum, x);
    }

    double c;
    int32_t holdTime;
    double level = 0.0, hold = 0.0, maximum = 0.0;
    int32_t counter = 0;
};

struct Block
{
    double peak;
    int32_t samples;
    int32_t repeat;
};

void ExpectSame(const KPeakMeterBallistics& meter, int32_t channel, const Reference& r, const char* what)
{
    EXPECT_DOUBLE_EQ(meter.GetLevel(channel), r.level) << what;
    EXPECT_EQ(meter.GetHold(channel), r.hold) << what;
    EXPECT_EQ(meter.GetHoldCounter(channel), r.counter) << what;
    EXPECT_EQ(meter.GetMaximum(), r.maximum) << what;
}

TEST(PeakMeterBallistics, FollowThePlainRulesBlockByBlock)
{
    struct Case
    {
        const char* what;
        double rate;  // 0: no rate set, the construction values
        std::vector<Block> blocks;
    };
    const Case cases[] = {
        {"attack: a full-scale sine reaches the top at once", 48000.0, {{1.0, 512, 1}}},
        {"release: silence after a peak falls with the time constant", 48000.0, {{1.0, 512, 1}, {0.0, 512, 40}}},
        {"the hold stays for 2 s and then drops to the current peak",
         48000.0,
         {{0.8, 480, 1}, {0.1, 480, 199}, {0.1, 480, 1}, {0.1, 480, 3}}},
        {"a peak equal to the hold does not restart its time", 44100.0, {{0.5, 441, 1}, {0.5, 441, 250}}},
        {"a higher peak restarts the hold", 44100.0, {{0.5, 441, 150}, {0.6, 441, 1}, {0.2, 441, 150}}},
        {"before a rate: decay exp(-1/256) per sample, 256 samples of hold",
         0.0,
         {{0.9, 64, 1}, {0.3, 64, 3}, {0.3, 64, 1}, {0.2, 64, 2}}},
        {"uneven blocks", 96000.0, {{0.25, 7, 3}, {0.7, 1000, 1}, {0.0, 33, 500}, {0.05, 4096, 50}}},
    };
    for (const Case& c : cases)
    {
        KPeakMeterBallistics meter;
        Reference r = c.rate > 0.0 ? Reference(c.rate) : Reference();
        if (c.rate > 0.0)
            meter.SetSampleRate(c.rate);
        EXPECT_DOUBLE_EQ(meter.GetDecay(3), r.c) << c.what;
        EXPECT_DOUBLE_EQ(meter.GetDecayComplement(3), 1.0 - r.c) << c.what;
        EXPECT_EQ(meter.GetHoldTime(3), r.holdTime) << c.what;
        for (const Block& b : c.blocks)
            for (int32_t i = 0; i < b.repeat; ++i)
            {
                meter.ProcessPeak(3, b.peak, b.samples);
                r.Peak(b.peak, b.samples);
            }
        ExpectSame(meter, 3, r, c.what);
        // Other channels are untouched.
        EXPECT_EQ(meter.GetLevel(2), 0.0) << c.what;
        EXPECT_EQ(meter.GetHold(4), 0.0) << c.what;
    }
}

TEST(PeakMeterBallistics, TheFiguresOfTheTimeConstants)
{
    KPeakMeterBallistics meter;
    meter.SetSampleRate(48000.0);
    meter.ProcessPeak(0, 1.0, 48);
    EXPECT_NEAR(KPeakMeterBallistics::PeakBar(meter.GetLevel(0)), 1.0, 1e-12);
    // One second of silence: the amplitude (square root of the level) falls by about 14.5 dB.
    for (int i = 0; i < 1000; ++i)
        meter.ProcessPeak(0, 0.0, 48);
    EXPECT_NEAR(10.0 * std::log10(meter.GetLevel(0)), -10.0 * std::log10(std::exp(1.0)) / 0.3, 1e-6);
    EXPECT_NEAR(20.0 * std::log10(std::sqrt(meter.GetLevel(0))), -14.476, 1e-3);
    // The hold of 96000 samples has not run out after 48000.
    EXPECT_EQ(meter.GetHold(0), 1.0);
    for (int i = 0; i < 999; ++i)
        meter.ProcessPeak(0, 0.0, 48);
    EXPECT_EQ(meter.GetHold(0), 1.0);
    meter.ProcessPeak(0, 0.0, 48);  // 96000 samples since the peak
    EXPECT_EQ(meter.GetHold(0), 0.0);
    EXPECT_EQ(meter.GetHoldCounter(0), 0);
}

TEST(PeakMeterBallistics, GainsMoveTheValuesAsReductions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double gain;
        double reduction;
    };
    const Case cases[] = {{1.0, 0.0}, {0.1, 0.9}, {0.5, 0.5}, {0.0, 1.0}, {2.5, 0.0}, {-0.5, 1.0}, {nan, 0.0}};
    for (const Case& c : cases)
    {
        KPeakMeterBallistics meter;
        meter.SetSampleRate(44100.0);
        meter.ProcessGain(1, c.gain, 100);
        Reference r(44100.0);
        r.Peak(c.reduction, 100);
        ExpectSame(meter, 1, r, "gain");
    }
}

TEST(PeakMeterBallistics, BadInputChangesNothingItShouldNot)
{
    KPeakMeterBallistics meter;
    meter.SetSampleRate(48000.0);
    meter.ProcessPeak(0, 0.5, 10);
    // Channels outside the eight are ignored; peaks that are no number or negative count as 0.
    meter.ProcessPeak(8, 1.0, 10);
    meter.ProcessPeak(-1, 1.0, 10);
    EXPECT_EQ(meter.GetMaximum(), 0.5);
    meter.ProcessPeak(0, std::numeric_limits<double>::quiet_NaN(), 10);
    meter.ProcessPeak(0, -3.0, 10);
    EXPECT_TRUE(std::isfinite(meter.GetLevel(0)));
    EXPECT_EQ(meter.GetHold(0), 0.5);
    EXPECT_EQ(meter.GetMaximum(), 0.5);
    // A rate of 0 stops the decay; the hold then lasts no time at all.
    meter.SetSampleRate(0.0);
    EXPECT_EQ(meter.GetDecay(0), 0.0);
    EXPECT_EQ(meter.GetHoldTime(0), 0);
    meter.ProcessPeak(0, 0.1, 1);
    EXPECT_DOUBLE_EQ(meter.GetLevel(0), 0.01 + double(1e-15f));
    EXPECT_EQ(meter.GetHold(0), 0.1);
}

TEST(PeakMeterBallistics, ResetsClearWhatTheySay)
{
    KPeakMeterBallistics meter;
    meter.ProcessPeak(5, 0.7, 10);
    meter.ResetLevels();
    EXPECT_EQ(meter.GetLevel(5), 0.0);
    EXPECT_EQ(meter.GetHold(5), 0.0);
    EXPECT_EQ(meter.GetHoldCounter(5), 0);
    EXPECT_EQ(meter.GetMaximum(), 0.7);
    meter.ResetMaximum();
    EXPECT_EQ(meter.GetMaximum(), 0.0);
}

TEST(PeakMeterBallistics, BarPositionsOfTheScales)
{
    const double bias = double(1e-15f);
    struct Case
    {
        const char* what;
        double value;
        double expected;
    };
    // The level after a steady input g is g squared plus the bias.
    auto level = [&](double g) { return g * g + bias; };
    const Case cases[] = {
        {"peak 1.0 at the top", KPeakMeterBallistics::PeakBar(level(1.0)), 1.0},
        {"peak 0.25 (-12 dB) halfway", KPeakMeterBallistics::PeakBar(level(0.25)), 0.5},
        {"peak hold 0.25", KPeakMeterBallistics::PeakHoldBar(0.25), 0.5},
        {"silence: the bias alone", KPeakMeterBallistics::PeakBar(bias), std::sqrt(std::sqrt(bias))},
        {"reduction to 0.1 hangs down to sqrt(0.1)", KPeakMeterBallistics::ReductionBar(level(0.9)),
         std::sqrt(1.0 - std::sqrt(0.81 + bias))},
        {"reduction hold of 0.9", KPeakMeterBallistics::ReductionHoldBar(0.9), std::sqrt(0.1)},
        {"full reduction lies at the bottom, not beyond", KPeakMeterBallistics::ReductionBar(level(1.0)), 0.0},
        {"log: -20 dB of a -20 dB range fills the bar", KPeakMeterBallistics::LogReductionBar(level(0.9), -20.0), 0.0},
        {"log: -10 dB halfway", KPeakMeterBallistics::LogReductionHoldBar(1.0 - std::pow(10.0, -0.5), -20.0), 0.5},
        {"log: -40 dB is clamped to the bottom", KPeakMeterBallistics::LogReductionHoldBar(0.99, -20.0), 0.0},
        {"log: no reduction at the top", KPeakMeterBallistics::LogReductionHoldBar(0.0, -20.0), 1.0},
        {"log: a full reduction (level at 1 and beyond) is the bottom",
         KPeakMeterBallistics::LogReductionBar(level(1.0), -20.0), 0.0},
        {"log: level 4", KPeakMeterBallistics::LogReductionBar(4.0, -20.0), 0.0},
        {"log: hold 1", KPeakMeterBallistics::LogReductionHoldBar(1.0, -20.0), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-7) << c.what;
    EXPECT_NEAR(KPeakMeterBallistics::ReductionBar(level(0.9)), 0.316227766, 1e-8);
    // A level above 1 (a peak beyond full scale) stays a number on every scale.
    for (double v : {KPeakMeterBallistics::ReductionBar(4.0), KPeakMeterBallistics::ReductionHoldBar(2.0),
                     KPeakMeterBallistics::LogReductionBar(std::numeric_limits<double>::infinity(), -20.0)})
        EXPECT_FALSE(std::isnan(v));
}

}  // namespace
