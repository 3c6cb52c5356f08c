/*
 * Checks the soft saturation curve in two layers: the bare knee through Configure and Shape, then
 * the full stage through Transfer and Process. ExpectedShape rebuilds the knee from a table of
 * curve formulas, and the tests compare it over several thresholds, adding general properties such
 * as continuity, odd symmetry and monotonic output. EqualizerStage then sets the even, wet and dry
 * fields after Configure, and the remaining tests check the mix, the behaviour beyond full scale
 * and unusual input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "dsp/KSoftSaturation.h"

namespace
{

constexpr double pi = std::numbers::pi;

// The knee curves written out from their formulas, with a = drive·u.
struct CurveCase
{
    uint32_t type;
    double driveFactor;  // drive = driveFactor / (1 - t)
    double scaleFactor;  // scale = scaleFactor · (1 - t)
    // Receives a = drive·u, the excess u of the input over the threshold, and q, the scale. Type 3
    // builds its height from u and ignores q.
    double (*f)(double a, double u, double q);
};

// In every row the factors give the curve a slope of 1 at u = 0, so it joins the linear part
// without a corner. For type 2 the slope is 2·drive·scale = 2 · 1 · 0.5 = 1.
const CurveCase curveCases[] = {
    {0, pi / 2, 2 / pi, [](double a, double, double q) { return std::sin(a) * q; }},
    {1, 1.1941918983186133, 0.837386354243376,
     [](double a, double, double q) { return (a - 0.15 * a * a - 0.15 * a * a * a) * q; }},
    {2, 1.0, 0.5, [](double a, double, double q) { return (1 - (a - 1) * (a - 1)) * q; }},
    {3, 1.0, 1.0, [](double a, double u, double) { return u / (a * a + 1); }},
    {4, pi, 1 / pi, [](double a, double, double q) { return std::tanh(a) * q; }},
    {5, 3.0, 1 / 3.0, [](double a, double, double q) { return a * (a * a + 27) / (9 * a * a + 27) * q; }},
    {6, 2 * pi, 1 / (2 * pi), [](double a, double, double q) { return std::atan(a) * q; }},
};

// Zero leaves no linear part, while 0.9 squeezes the knee into the last tenth and multiplies the
// drive factor by 10. A threshold of 1 would divide by zero in ExpectedShape and has its own test.
const double thresholds[] = {0.0, 0.25, 0.5, 0.9};

// The expected shape: linear below t, the curve up to 1, ±1 beyond.
double ExpectedShape(const CurveCase& c, double t, double x)
{
    const double p = c.driveFactor / (1 - t);
    const double q = c.scaleFactor * (1 - t);
    const auto curve = [&](double u) { return c.f(p * u, u, q); };
    // t + curve(1 - t) is the raw height at input 1, and dividing by it makes the output land on
    // 1. For type 0 at t = 0.5 that height is 0.5 + 1/pi = 0.818, so norm is about 1.222.
    const double norm = 1 / (t + curve(1 - t));
    const double m = std::fabs(x);
    if (m < t)
        return x * norm;
    // The curve is evaluated on the magnitude and the sign put back afterwards, which makes the
    // shape odd.
    if (m < 1)
        return std::copysign((curve(m - t) + t) * norm, x);
    return std::copysign(1.0, x);
}

TEST(KSoftSaturation, EveryCurveMatchesItsFormula)
{
    for (const CurveCase& c : curveCases)
        for (double t : thresholds)
        {
            KSoftSaturation s;
            s.Configure(c.type, t);
            EXPECT_NEAR(s.drive, c.driveFactor / (1 - t), 1e-12) << c.type << " t " << t;
            // The formula of type 3 has no scale in it, so no value is required of that field.
            if (c.type != 3)
            {
                EXPECT_NEAR(s.scale, c.scaleFactor * (1 - t), 1e-12) << c.type << " t " << t;
            }
            for (double x = -1.5; x <= 1.5; x += 0.01)
                ASSERT_NEAR(s.Shape(x), ExpectedShape(c, t, x), 1e-12) << "type " << c.type << " t " << t << " x " << x;
        }
}

TEST(KSoftSaturation, ContinuousAtTheKneeAndAtFullScale)
{
    for (const CurveCase& c : curveCases)
        for (double t : thresholds)
        {
            KSoftSaturation s;
            s.Configure(c.type, t);
            const double e = 1e-9;
            // Value and slope match at the threshold: slope norm on both sides.
            if (t > 0)
            {
                EXPECT_NEAR(s.Shape(t - e), s.Shape(t), 1e-6) << c.type << " t " << t;
                // One-sided differences on either side of the knee. The step of 1e-6 is short
                // enough that the bend of the curve stays within the 1e-4 tolerance.
                const double below = (s.Shape(t) - s.Shape(t - 1e-6)) / 1e-6;
                const double above = (s.Shape(t + 1e-6) - s.Shape(t)) / 1e-6;
                EXPECT_NEAR(below, above, 1e-4) << c.type << " t " << t;
            }
            // Reaches exactly 1 at input 1, arriving continuously.
            EXPECT_EQ(s.Shape(1.0), 1.0);
            EXPECT_EQ(s.Shape(-1.0), -1.0);
            EXPECT_NEAR(s.Shape(1.0 - e), 1.0, 1e-6) << c.type << " t " << t;
            EXPECT_NEAR(s.Shape(-1.0 + e), -1.0, 1e-6) << c.type << " t " << t;
        }
}

TEST(KSoftSaturation, ShapeIsOddAndMonotonic)
{
    for (const CurveCase& c : curveCases)
        for (double t : thresholds)
        {
            KSoftSaturation s;
            s.Configure(c.type, t);
            // Starts below the lowest possible output of -1, so the first sample passes.
            double last = -2.0;
            for (int i = -3000; i <= 3000; ++i)
            {
                // Dividing an integer, instead of adding up a step, makes x hit -1, 0 and 1
                // exactly, where the branches change.
                const double x = i / 2000.0;
                const double y = s.Shape(x);
                ASSERT_FALSE(std::isnan(y));
                ASSERT_GE(y, last - 1e-12) << "type " << c.type << " t " << t << " x " << x;
                // Exact equality, so both signs must go through the same arithmetic on the
                // magnitude.
                ASSERT_EQ(y, -s.Shape(-x));
                ASSERT_LE(std::fabs(y), 1.0 + 1e-12);
                last = y;
            }
        }
}

TEST(KSoftSaturation, ThresholdOneIsLinearBelowFullScale)
{
    // Type 7 has no curve and is included to show that the unknown type also stays linear at this
    // threshold.
    for (uint32_t type = 0; type <= 7; ++type)
    {
        KSoftSaturation s;
        s.Configure(type, 1.0);
        // The drive keeps its curve factor (p = 1 before it) and the scale is 0.
        if (type != 3)
        {
            EXPECT_EQ(s.scale, 0.0) << type;
        }
        EXPECT_EQ(s.norm, 1.0) << type;
        for (double x : {-0.99, -0.5, 0.0, 0.3, 0.999})
            EXPECT_DOUBLE_EQ(s.Shape(x), x) << type;
    }
}

TEST(KSoftSaturation, SineWithZeroThresholdIsSinOfHalfPiX)
{
    KSoftSaturation s;
    s.Configure(0, 0.0);
    // With t = 0 the raw height at 1 is the scale, 2/pi, so norm is pi/2. The two cancel and leave
    // sin(pi/2 · x).
    EXPECT_NEAR(s.norm, pi / 2, 1e-15);
    EXPECT_NEAR(s.Shape(0.5), std::sin(pi / 4), 1e-15);
    EXPECT_EQ(s.Shape(1.0), 1.0);
    for (double x = -1; x < 1; x += 0.125)
        EXPECT_NEAR(s.Shape(x), std::sin(pi / 2 * x), 1e-15);
}

TEST(KSoftSaturation, TanhKneeAtHalfThreshold)
{
    KSoftSaturation s;
    s.Configure(4, 0.5);
    EXPECT_NEAR(s.drive, 2 * pi, 1e-15);
    // Here the drive is 2·pi and the scale 1/(2·pi), so the knee adds tanh(pi)/(2·pi) to the
    // threshold at input 1.
    EXPECT_NEAR(s.norm, 1 / (0.5 + std::tanh(pi) * 0.5 / pi), 1e-15);
    EXPECT_NEAR(s.Shape(0.25), 0.25 * s.norm, 1e-15);
}

TEST(KSoftSaturation, UnknownTypeGivesTheIdentityKnee)
{
    // 7 is the first number after the last curve, and the largest value is what -1 becomes when
    // stored as uint32_t.
    for (uint32_t type : {7u, 100u, 0xFFFFFFFFu})
    {
        KSoftSaturation s;
        s.Configure(type, 0.3);
        EXPECT_DOUBLE_EQ(s.norm, 1.0);
        for (double x : {-0.9, -0.2, 0.1, 0.5, 0.95})
            EXPECT_DOUBLE_EQ(s.Shape(x), x);
    }
}

TEST(KSoftSaturation, ThresholdOutsideItsRangeIsClamped)
{
    KSoftSaturation a, b;
    a.Configure(0, -3.0);
    b.Configure(0, 0.0);
    EXPECT_EQ(a.threshold, 0.0);
    EXPECT_EQ(a.norm, b.norm);
    a.Configure(0, 7.0);
    EXPECT_EQ(a.threshold, 1.0);
    // NaN fails every ordered comparison, so a plain range check could let it through. It has to
    // end up as 0, or it would spread into drive and norm.
    a.Configure(0, std::nan(""));
    EXPECT_EQ(a.threshold, 0.0);
    EXPECT_FALSE(std::isnan(a.Shape(0.5)));
}

// The equalizer's stage: sine, threshold 0, even 0.8.
KSoftSaturation EqualizerStage(double amount)
{
    KSoftSaturation s;
    s.Configure(0, 0.0);
    // Weight of the squared difference between shaped and input sample. A square has the same sign
    // for both polarities, so the stage is no longer odd.
    s.even = 0.8;
    s.wet = amount;
    // wet and dry add up to 1, which keeps an input of 1 at an output of 1 for every amount.
    s.dry = 1.0 - amount;
    return s;
}

TEST(KSoftSaturation, FullAmountMapsAFullScaleSineThroughTheMix)
{
    const KSoftSaturation s = EqualizerStage(1.0);
    std::vector<float> block(1000);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(std::sin(2 * pi * 3 * double(i) / 1000.0));
    // Process overwrites the block in place, so the input is copied first.
    const std::vector<float> in = block;
    s.Process(block.data(), int32_t(block.size()));
    for (size_t i = 0; i < block.size(); ++i)
    {
        const double x = in[i];
        // The sine reaches -1 at i = 250 and 1 at i = 750, where the shape is held instead of
        // computed.
        const double y = std::fabs(x) < 1 ? std::sin(pi / 2 * x) : std::copysign(1.0, x);
        ASSERT_NEAR(block[i], y + 0.8 * (y - x) * (y - x), 1e-6) << i;
    }
}

TEST(KSoftSaturation, PartialAmountMixesWithTheDrySignal)
{
    const KSoftSaturation s = EqualizerStage(0.25);
    for (double x : {-0.7, -0.1, 0.0, 0.4, 0.9})
    {
        const double y = std::sin(pi / 2 * x);
        // For x = 0.4, y is 0.5878 and the even term 0.8 · 0.1878² = 0.0282. The result is 0.25 ·
        // 0.6160 + 0.75 · 0.4 = 0.4540.
        EXPECT_NEAR(s.Transfer(x), 0.25 * (y + 0.8 * (y - x) * (y - x)) + 0.75 * x, 1e-15);
    }
}

TEST(KSoftSaturation, ZeroAmountLeavesTheSignalUntouched)
{
    const KSoftSaturation s = EqualizerStage(0.0);
    // Includes samples beyond ±1 and a tiny one: at amount 0 the output must equal the input
    // exactly, so the hold at full scale must not apply.
    std::vector<float> block = {-3.0f, -1.0f, -0.3f, 0.0f, 1e-20f, 0.25f, 0.999f, 1.0f, 5.0f};
    const std::vector<float> in = block;
    s.Process(block.data(), int32_t(block.size()));
    EXPECT_EQ(block, in);
}

TEST(KSoftSaturation, OverloadIsHeldAtFullScaleNotExpanded)
{
    const KSoftSaturation s = EqualizerStage(1.0);
    // Continuous at ±1 and flat beyond.
    EXPECT_NEAR(s.Transfer(1.0 - 1e-9), 1.0, 1e-6);
    EXPECT_NEAR(s.Transfer(-1.0 + 1e-9), -1.0, 1e-6);
    // The even term must drop out here. At x = 4 it would otherwise give 1 + 0.8 · (1 - 4)² = 8.2,
    // and at infinity the output would be infinite.
    for (double x : {1.0, 1.5, 4.0, 1e6, HUGE_VAL})
    {
        EXPECT_EQ(s.Transfer(x), 1.0) << x;
        EXPECT_EQ(s.Transfer(-x), -1.0) << x;
    }
}

TEST(KSoftSaturation, EqualizerTransferIsMonotonicAndNeverNaN)
{
    for (double amount : {0.1, 0.5, 1.0})
    {
        const KSoftSaturation s = EqualizerStage(amount);
        double last = -HUGE_VAL;
        // Both polarities are walked because the even term bends them differently, and the range
        // passes ±1, where the held part takes over.
        for (int i = -4000; i <= 4000; ++i)
        {
            const double x = i / 1000.0;
            const double y = s.Transfer(x);
            ASSERT_FALSE(std::isnan(y));
            ASSERT_GE(y, last - 1e-12) << amount << " x " << x;
            last = y;
        }
    }
    const KSoftSaturation full = EqualizerStage(1.0);
    // A NaN sample comes out as silence instead of passing on to whatever processes the signal
    // next.
    EXPECT_EQ(full.Transfer(std::nan("")), 0.0);
    EXPECT_EQ(full.Transfer(-HUGE_VAL), -1.0);
}

}  // namespace
