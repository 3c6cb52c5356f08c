/*
 * Checks the arithmetic that turns a raw analyser spectrum into a drawn curve, from slope, gain,
 * smoothing and bands to dB scaling, pixel sampling, decay, colours and peak search. Slope, gain,
 * smoothing and bands change an array of P linear magnitudes in place, so a test that compares
 * against the input copies it or computes the expected curve first. A KAnalyzerCurveGraph is
 * driven by filling fetched, then calling Update, which refreshes raw and returns a level, then
 * PrepareDisplay with that level, which writes display. Expected values come from closed formulas
 * or from a slow reference convolution.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "equalizer/KAnalyzerGraphs.h"

namespace
{
constexpr int32_t P = KAnalyzerPost::Points;

// Takes an amplitude ratio, hence the factor 20: 0.1 gives -20 dB. The ratio must be above zero to
// give a finite result.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

// A curve with a few peaks and a slow wave, so every step has something to change.
std::vector<float> Curve()
{
    // The wave stays between 0.005 and 0.015, so no point is zero and ratios between two versions
    // of the curve are defined.
    std::vector<float> v(P);
    for (int32_t i = 0; i < P; ++i)
        v[size_t(i)] = 0.01f + 0.005f * float(std::sin(i * 0.05));
    v[100] = 1.0f;
    v[500] = 0.3f;
    // Three points from the end, so a wide kernel around it runs past the array and the edge
    // padding affects the result.
    v[1020] = 0.7f;
    return v;
}

// Edge-padded plain convolution with the normalised Gaussian of the radius.
std::vector<float> PlainSmooth(const std::vector<float>& v, double radius, bool maximized)
{
    const int32_t n = int32_t(std::ceil(radius));
    std::vector<double> w(size_t(2 * n + 1));
    double total = 0.0;
    // At d = radius the weight has fallen to exp(-4), about 0.018, and the centre weight is
    // exactly 1 before normalising.
    for (int32_t d = -n; d <= n; ++d)
        total += w[size_t(d + n)] = std::exp(-std::pow(2.0 * d / radius, 2.0));
    std::vector<float> out(v.size());
    for (int32_t i = 0; i < P; ++i)
    {
        double sum = 0.0, m = 0.0;
        for (int32_t d = -n; d <= n; ++d)
        {
            // Clamping the index repeats the first or last value for the points beyond either end.
            const double x = v[size_t(std::clamp(i + d, 0, P - 1))];
            sum += w[size_t(d + n)] / total * x;
            m = std::max(m, w[size_t(d + n)] / total * x);
        }
        // Multiplying by total undoes the normalisation, so the maximized form is the largest
        // neighbour times its weight, with the centre at weight 1. Because m starts at 0, this
        // suits non-negative curves only.
        out[size_t(i)] = float(maximized ? m * total : sum);
    }
    return out;
}

TEST(AnalyzerPostProcess, SlopeTiltsByOctavesAbovePointZero)
{
    struct Case
    {
        double slope;
        // The range spans about 9.96 octaves, so 6 dB per octave lifts the top by 59.74 dB. The
        // slope of 0.00005 would lift it by only 0.0005 dB, which the tolerance cannot tell from
        // no tilt.
        double liftAtTop;  // dB of point 1023 over point 0
    } cases[] = {{3.0, 29.9}, {-3.0, -29.9}, {6.0, 59.74}, {0.00005, 0.0}};
    for (const Case& c : cases)
    {
        std::vector<float> v(P, 0.1f);
        KAnalyzerPost::ApplySlope(v.data(), P, c.slope);
        EXPECT_FLOAT_EQ(v[0], 0.1f) << c.slope;
        EXPECT_NEAR(Db(v[P - 1] / v[0]), c.liftAtTop, 0.05) << c.slope;
        // Exactly s dB per octave of display points everywhere.
        EXPECT_NEAR(Db(v[512] / v[0]), c.slope * 512 * KAnalyzerPost::OctavesPerPoint, 1e-3) << c.slope;
    }
}

TEST(AnalyzerPostProcess, GainScalesEveryPoint)
{
    std::vector<float> v = Curve();
    const std::vector<float> before = v;
    KAnalyzerPost::ApplyGain(v.data(), P, -12.0);
    for (int32_t i = 0; i < P; ++i)
        ASSERT_NEAR(Db(v[size_t(i)] / before[size_t(i)]), -12.0, 1e-4) << i;
}

TEST(AnalyzerPostProcess, SmoothingIsTheEdgePaddedConvolutionEitherSideOfTheFFTThreshold)
{
    struct Case
    {
        double radius;
        bool maximized;
    } cases[] = {{1.0, false}, {7.0, false}, {30.0, false}, {31.0, false}, {120.0, false}, {7.0, true}, {60.0, true}};
    for (const Case& c : cases)
    {
        std::vector<float> v = Curve();
        // Computed before the call below overwrites v. A radius of 1 is expected to leave the
        // curve unchanged.
        const std::vector<float> want = c.radius > 1.0 ? PlainSmooth(v, c.radius, c.maximized) : v;
        KGaussianKernel kernel;
        kernel.SetRadius(c.radius);
        KList<float> scratch;
        KAnalyzerPost::ApplySmoothing(v.data(), P, kernel, c.maximized, scratch);
        // The absolute part of the tolerance covers rounding near small values, the relative part
        // the large peaks.
        for (int32_t i = 0; i < P; ++i)
            ASSERT_NEAR(v[size_t(i)], want[size_t(i)], 2e-6f + 1e-4f * std::fabs(want[size_t(i)]))
                << "radius " << c.radius << " maximized " << c.maximized << " point " << i;
    }
}

TEST(AnalyzerPostProcess, MaximizedSmoothingKeepsEveryPeakAtItsHeight)
{
    std::vector<float> v = Curve();
    KGaussianKernel kernel;
    kernel.SetRadius(20.0);
    KList<float> scratch;
    KAnalyzerPost::ApplySmoothing(v.data(), P, kernel, true, scratch);
    // The centre weight is 1 after the total: a peak is never lowered, its shoulders rise.
    EXPECT_NEAR(v[100], 1.0f, 1e-6f);
    EXPECT_NEAR(v[500], 0.3f, 1e-6f);
    // Five points from the peak the weight is exp(-(10/20)^2), about 0.78, so the shoulder takes
    // 0.78 from the peak of 1.0.
    EXPECT_GT(v[105], 0.5f);
}

TEST(AnalyzerPostProcess, ViewTypeBandsTakeTheBandMaximum)
{
    struct Case
    {
        int32_t viewType;
        int32_t bands;
    } cases[] = {{1, 30}, {2, 10}};
    for (const Case& c : cases)
    {
        std::vector<float> v(P, 0.001f);
        v[500] = 0.8f;  // one sine
        KAnalyzerPost::ApplyBands(v.data(), P, c.viewType);
        // With 30 bands, point 500 falls in band 14, which covers points 477 to 511. With 10 bands
        // it falls in band 4, points 409 to 511.
        const int32_t band = 500 * c.bands / P;
        const int32_t from = P * band / c.bands, to = P * (band + 1) / c.bands - 1;
        for (int32_t i = 0; i < P; ++i)
            ASSERT_FLOAT_EQ(v[size_t(i)], i >= from && i <= to ? 0.8f : 0.001f) << c.viewType << " " << i;
        // Integer bounds make band widths uneven: 35 points against 34.13 on average, and 103
        // against 102.4.
        EXPECT_NEAR(to - from + 1, double(P) / c.bands, 1.0);
    }
    std::vector<float> v = Curve();
    const std::vector<float> before = v;
    // View type 0 has no bands and must leave the values bit for bit as they were.
    KAnalyzerPost::ApplyBands(v.data(), P, 0);
    EXPECT_EQ(v, before);
}

TEST(AnalyzerPostProcess, DbScalingFollowsTheResolution)
{
    struct Case
    {
        double bottom;
        float value;
        float display;
    } cases[] = {{-60.0, 1.0f, 1.0f},
                 {-60.0, 0.001f, 0.0f},
                 {-60.0, 0.0316228f, 0.5f},
                 {-120.0, 0.001f, 0.5f},
                 {-30.0, 0.1f, 1.0f / 3.0f},
                 {-60.0, 0.0f, -140.0f / 60.0f},
                 {-180.0, 10.0f, 1.0f + 20.0f / 180.0f}};
    // The display value is 1 + dB / -bottom: 0.0316228 is -30 dB, so a bottom of -60 gives 0.5.
    // Zero input counts as -200 dB, giving 1 - 200/60, and results outside 0 to 1 are not clamped.
    for (const Case& c : cases)
    {
        float out = 7.0f;
        KAnalyzerPost::ScaleToDisplay(&c.value, &out, 1, c.bottom);
        EXPECT_NEAR(out, c.display, 1e-5f) << c.bottom << " " << c.value;
    }
}

TEST(AnalyzerPostProcess, SamplingRulesByDensity)
{
    KAnalyzerInterpolator s;
    // A sawtooth makes the rules distinguishable: points 100 and 101 hold 2/7 and 3/7, while point
    // 97 holds 6/7.
    for (int32_t i = 0; i < P; ++i)
        s.display[i] = float(i % 7) / 7.0f;
    const double at = 100.25 / 1023.0;  // between points 100 and 101
    struct Case
    {
        int32_t width;  // pixels for the whole range
        KAnalyzerInterpolator::Rule rule;
        float expected;
    } cases[] = {
        {2048, KAnalyzerInterpolator::Linear, (2.0f * 0.75f + 3.0f * 0.25f) / 7.0f},
        {1024, KAnalyzerInterpolator::Linear, (2.0f * 0.75f + 3.0f * 0.25f) / 7.0f},
        {500, KAnalyzerInterpolator::LargerNeighbour, 3.0f / 7.0f},
        {342, KAnalyzerInterpolator::LargerNeighbour, 3.0f / 7.0f},
        {100, KAnalyzerInterpolator::WindowMaximum, 6.0f / 7.0f},  // density 10.24, points 95 .. 105
    };
    for (const Case& c : cases)
    {
        // Must precede Sample, since it sets the rule and window for this width. Density is points
        // per pixel: 1024 pixels give 1, still linear, and 342 give just under 3, still the larger
        // neighbour.
        s.ChooseSampling(0.0, 1.0, c.width);
        EXPECT_EQ(s.rule, c.rule) << c.width;
        EXPECT_NEAR(s.Sample(at), c.expected, 1e-6f) << c.width;
    }
    // A narrow window at density 4: half 2, points 98 .. 102 hold 0, 1, 2, 3, 4 sevenths.
    s.ChooseSampling(0.0, 1.0, 256);
    EXPECT_EQ(s.half, 2);
    EXPECT_NEAR(s.Sample(at), 4.0f / 7.0f, 1e-6f);
    // The ends are held inside the curve.
    s.ChooseSampling(0.0, 1.0, 4096);
    EXPECT_NEAR(s.Sample(1.0), s.display[P - 1], 1e-6f);
    EXPECT_NEAR(s.Sample(-0.5), s.display[0], 1e-6f);
}

TEST(AnalyzerPostProcess, NormalizeDrawsTheMaximumAtZeroDbWhateverTheGain)
{
    for (double gain : {-24.0, 0.0, 18.0})
    {
        KAnalyzerCurveGraph g(nullptr, 0, 0);
        g.post.gain = gain;
        g.post.normalize = true;
        g.post.bottomLevel = -60.0;
        std::vector<float> v = Curve();
        std::copy(v.begin(), v.end(), g.fetched);
        const float level = g.Update();
        g.PrepareDisplay(level);
        EXPECT_NEAR(g.display[100], 1.0f, 1e-5f) << gain;
        EXPECT_NEAR(g.display[500], 1.0f + float(Db(0.3)) / 60.0f, 1e-4f) << gain;
        // Update is not repeated: the same level and data are prepared again, now with the gain
        // showing. A gain of -24 dB puts the 0 dB peak at 1 - 24/60 = 0.6.
        g.post.normalize = false;
        g.PrepareDisplay(level);
        EXPECT_NEAR(g.display[100], 1.0f + float(gain) / 60.0f, 1e-4f) << gain;
    }
}

TEST(AnalyzerPostProcess, DecayHoldsTheMaximumAndZeroShowsTheNewest)
{
    KAnalyzerCurveGraph g(nullptr, 0, 0);
    std::fill(g.fetched, g.fetched + P, 1.0f);
    g.post.decay = 0.25;
    g.Update();
    std::fill(g.fetched, g.fetched + P, 0.0f);
    g.Update();
    EXPECT_NEAR(g.raw[10], 0.5f, 1e-6f);  // sqrt(0.25) per update
    g.Update();
    EXPECT_NEAR(g.raw[10], 0.25f, 1e-6f);
    // With no decay the held 0.25 is dropped at once and raw takes the fetched zeros.
    g.post.decay = 0.0;
    g.Update();
    EXPECT_EQ(g.raw[10], 0.0f);
}

TEST(AnalyzerPostProcess, RampBlendsTheFiveColours)
{
    const uint32_t c[5] = {0x00000000u, 0x400000FFu, 0x8000FF00u, 0xC0FF0000u, 0xFFFFFFFFu};
    EXPECT_EQ(KAnalyzerRampColor(c, 0.0f), 0x00000000u);
    EXPECT_EQ(KAnalyzerRampColor(c, -3.0f), 0x00000000u);
    // y = 1.5: halfway (t = 127) from c1 to c2, each channel (hi·t + lo·(255 - t)) >> 8.
    const uint32_t mid = KAnalyzerRampColor(c, 0.3f);
    // Alpha works out as (128 * 127 + 64 * 128) >> 8 = 95.
    EXPECT_EQ(mid >> 24, (0x80u * 127u + 0x40u * 128u) >> 8);
    EXPECT_EQ((mid >> 8) & 255u, (255u * 127u) >> 8);
    EXPECT_EQ(mid & 255u, (255u * 128u) >> 8);
    // From 0.8 up: (almost) c4.
    EXPECT_EQ(KAnalyzerRampColor(c, 0.8f), 0xFEFEFEFEu);
    EXPECT_EQ(KAnalyzerRampColor(c, 5.0f), 0xFEFEFEFEu);
}

TEST(AnalyzerPostProcess, PeaksAreTheFourHighestLocalMaximaAbove20DbDown)
{
    std::vector<float> v(P, 0.001f);
    const int32_t at[] = {100, 300, 500, 700, 900};
    const float level[] = {0.5f, 1.0f, 0.2f, 0.8f, 0.3f};
    for (int32_t k = 0; k < 5; ++k)
        v[size_t(at[k])] = level[k];
    v[950] = 0.09f;  // more than 20 dB down
    // Five peaks above -20 dB: the four highest, highest first.
    std::vector<int32_t> found = KAnalyzerCurveGraph::FindPeaks(v.data(), P);
    // The 0.2 at point 500 passes the threshold of 0.1 but is only the fifth highest, so it is
    // left out.
    EXPECT_EQ(found, (std::vector<int32_t>{300, 700, 100, 900}));
    // A point too near the edge is no peak, but it sets the maximum: the threshold becomes 0.4.
    v[1] = 4.0f;
    found = KAnalyzerCurveGraph::FindPeaks(v.data(), P);
    EXPECT_EQ(found, (std::vector<int32_t>{300, 700, 100}));
    // A silent curve has no peaks. The temporary vector lives until the end of the full
    // expression, so its pointer stays valid during the call.
    EXPECT_TRUE(KAnalyzerCurveGraph::FindPeaks(std::vector<float>(P, 0.0f).data(), P).empty());
}

TEST(AnalyzerPostProcess, PeakFrequencyLiesBetweenTheNeighbours)
{
    const double fl = KAnalyzerPost::PointFrequency(499), fc = KAnalyzerPost::PointFrequency(500),
                 fr = KAnalyzerPost::PointFrequency(501);
    // Equal neighbours cancel out, so the estimate is the centre point's own frequency.
    EXPECT_NEAR(KAnalyzerCurveGraph::EstimateFrequency(500, 0.5f, 0.9f, 0.5f), fc, 1e-9);
    // The higher neighbour pulls the estimate towards itself, but never as far as that neighbour's
    // frequency.
    const double right = KAnalyzerCurveGraph::EstimateFrequency(500, 0.3f, 0.9f, 0.8f);
    EXPECT_GT(right, fc);
    EXPECT_LT(right, fr);
    const double left = KAnalyzerCurveGraph::EstimateFrequency(500, 0.8f, 0.9f, 0.3f);
    EXPECT_LT(left, fc);
    EXPECT_GT(left, fl);
}

}  // namespace
