// The signal generator's table against plain references written from the formulas: the stock
// mix, the depth mixes, the steps, every operation of the mode "Normal", the normalisation and
// the mode "Harmonics" against a plain inverse DFT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestExceptions.h"
#include "common/KTestRandom.h"
#include "core/KLock.h"
#include "dsp/KEnvelopeShapes.h"
#include "dsp/KSignalGenerator.h"

namespace
{

// Samples per cycle. The generator's table has one more element, outputTable[N], which repeats the
// first so that interpolation needs no wrap.
constexpr int N = 8192;
constexpr double Pi = std::numbers::pi;
using Table = std::vector<double>;

std::unique_ptr<KSignalGenerator> MakeGenerator() { return std::make_unique<KSignalGenerator>(); }

// Widens one stock waveform to double, so that the references built from it add no
// single-precision rounding of their own.
Table Stock(int index)
{
    const float* w = KEnvelopeShapes::GetWaveform(index);
    return Table(w, w + N);
}

Table StockMix(double position)
{
    // Position 15 is the pair 14 and 15 with fraction 1, because there is no waveform 16 to mix
    // with. Position 4.5 mixes 4 and 5 in equal parts. Callers pass a position already held to 0
    // .. 15.
    const int i = position >= 15.0 ? 14 : static_cast<int>(std::floor(position));
    const double f = position - i;
    Table a = Stock(i), b = Stock(i + 1), out(N);
    for (int k = 0; k < N; ++k)
        out[k] = a[k] * (1.0 - f) + b[k] * f;
    return out;
}

Table Normalised(Table t)
{
    double peak = 0.0;
    for (double v : t)
        peak = std::max(peak, std::fabs(v));
    // The floor limits the gain to 10: a peak of 0.04 ends at 0.4, not at 1. It also keeps silence
    // from being divided by 0.
    if (peak < 0.1)
        peak = 0.1;
    for (double& v : t)
        v /= peak;
    return t;
}

// A piecewise-linear curve through points sorted by x, at x (held to the ends).
double Linear(const std::vector<std::pair<double, double>>& p, double x)
{
    // Beyond either end the curve keeps the value of its end point. Past this check x is greater
    // than the first point, so the division below has a width above 0.
    if (x <= p.front().first)
        return p.front().second;
    for (size_t i = 1; i < p.size(); ++i)
        if (x <= p[i].first)
        {
            const double t = (x - p[i - 1].first) / (p[i].first - p[i - 1].first);
            return p[i - 1].second + t * (p[i].second - p[i - 1].second);
        }
    return p.back().second;
}

// The default drawn cycle: up to 1 at a quarter, down to -1 at three quarters.
Table DefaultEnvelope()
{
    // The points are joined by straight lines: sample 2048 is 1, sample 4096 is 0 and sample 6144
    // is -1.
    const std::vector<std::pair<double, double>> p = {{0, 0}, {0.25, 1}, {0.75, -1}, {1, 0}};
    Table t(N);
    for (int k = 0; k < N; ++k)
        t[k] = Linear(p, k / 8192.0);
    return t;
}

// Steps j = 0 .. count-1 from trunc(8192 j / count) on at level value x gain, flat or shaped.
Table Steps(const KSignalGenerator& g, double gain)
{
    Table t(N, 0.0);
    int begin = 0;
    for (int j = 0; j < g.stepCount; ++j)
    {
        // Each end is computed from the step number and not by adding lengths, so rounding does
        // not pile up. Three steps end at 2730, 5461 and 8192.
        const int end = static_cast<int>(8192.0 * (j + 1) / g.stepCount);
        const int d = end - begin;
        // Rounded to float like the generator's level, although the rest of the reference runs in
        // double.
        const double level = static_cast<float>(g.stepValues[j] * gain);
        for (int q = 0; q < d; ++q)
        {
            double v = level;
            if (g.stepShapes[j] != 0)
            {
                const double shape = KEnvelopeShapes::GetCurve(g.stepShapes[j])[(q * 1024) / d];
                // With the lowest base the shape spans -1 to the level, otherwise 0 to the level.
                // A level of 0.5 at shape 0.5 gives -0.25 in the first case and 0.25 in the
                // second.
                v = g.stepBaseLowest ? (level + 1.0) * shape - 1.0 : level * shape;
            }
            t[begin + q] = v;
        }
        begin = end;
    }
    return t;
}

Table Custom(const KSignalGenerator& g) { return Table(g.customSample, g.customSample + N); }

// Reads the cycle at a fractional sample position with linear interpolation. Position 8191.5 is
// the mean of the last and first samples, and 8192 is the first sample again.
double Read(const Table& t, double u)
{
    const double b = std::trunc(u);
    const double w = u - b;
    const int i = ((static_cast<int>(b) % N) + N) % N;
    return t[i] * (1.0 - w) + t[(i + 1) % N] * w;
}

::testing::AssertionResult SameTable(const KSignalGenerator& g, const Table& expected, double tolerance = 1e-6)
{
    // The repeated last element is checked apart from the cycle, since the expected tables have
    // only N entries.
    if (g.outputTable[N] != g.outputTable[0])
        return ::testing::AssertionFailure() << "element 8192 does not repeat element 0";
    // The comparison is written as "not within tolerance" so that a NaN, for which every ordering
    // is false, counts as a mismatch.
    for (int k = 0; k < N; ++k)
        if (!(std::fabs(g.outputTable[k] - expected[k]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "at " << k << ": " << g.outputTable[k] << " instead of " << expected[k];
    return ::testing::AssertionSuccess();
}

// A custom cycle without symmetries: a ramp with a bump, peak 1.
void LoadRampSample(KSignalGenerator& g)
{
    // Fills the array directly, not through SetCustomSample, so the values are stored as they are.
    // The flag and the full morph depth then make this cycle replace the stock shape once the
    // table is computed.
    for (int k = 0; k < N; ++k)
        g.customSample[k] = static_cast<float>(0.8 * (k / 8192.0) - 0.4 +
                                               0.6 * std::sin(2 * Pi * k / 8192.0) * std::sin(6 * Pi * k / 8192.0));
    g.hasCustomSample = 1;
    g.customMorph = 1.0;
}

// ---------------------------------------------------------------- stock shapes and mixes

TEST(KSignalGeneratorWaveTable, TheDefaultGeneratorIsTheSine)
{
    // No ComputeWaveTable call is needed here: a new generator already holds its default table.
    auto g = MakeGenerator();
    EXPECT_EQ(g->shape, 5.0);
    EXPECT_EQ(KEnvelopeShapes::GetWaveformName(5).ToUTF8(), "Sine");
    Table sine(N);
    for (int k = 0; k < N; ++k)
        sine[k] = std::sin(2 * Pi * k / 8192.0);
    EXPECT_TRUE(SameTable(*g, sine, 1e-6));
    EXPECT_TRUE(SameTable(*g, Stock(5), 0.0));  // its peak is 1: normalisation changes nothing
    EXPECT_EQ(g->morphFraction, 0.0);
}

TEST(KSignalGeneratorWaveTable, EveryStockShapeIsItsNormalisedWaveform)
{
    auto g = MakeGenerator();
    for (int i = 0; i < 16; ++i)
    {
        g->shape = i;
        g->ComputeWaveTable();
        EXPECT_TRUE(SameTable(*g, Normalised(Stock(i)))) << KEnvelopeShapes::GetWaveformName(i).ToUTF8();
    }
}

TEST(KSignalGeneratorWaveTable, PositionsBetweenShapesMixTheirNeighbours)
{
    struct Case
    {
        double position;
        double clamped;
        double fraction;
    };
    // A fraction belongs to the pair it mixes, which is why 15 has fraction 1 (pair 14 and 15) and
    // not 0. Positions out of range go to the nearest end, and NaN goes to 0.
    const Case cases[] = {{4.5, 4.5, 0.5},         {0.25, 0.25, 0.25},       {7.75, 7.75, 0.75},
                          {14.999, 14.999, 0.999}, {15.0, 15.0, 1.0},        {-3.0, 0.0, 0.0},
                          {20.0, 15.0, 1.0},       {std::nan(""), 0.0, 0.0}, {11.125, 11.125, 0.125}};
    auto g = MakeGenerator();
    for (const Case& c : cases)
    {
        g->shape = c.position;
        g->ComputeWaveTable();
        // The limited position is written back to the field, so a caller reads the value that was
        // used.
        EXPECT_EQ(g->shape, c.clamped) << c.position;
        EXPECT_NEAR(g->morphFraction, c.fraction, 1e-12) << c.position;
        EXPECT_TRUE(SameTable(*g, Normalised(StockMix(c.clamped)))) << c.position;
    }
    g->shape = 15.0;
    g->ComputeWaveTable();
    // "Mess" exactly, scaled in single precision by the reciprocal of its peak.
    const float* mess = KEnvelopeShapes::GetWaveform(15);
    float peak = 0.0f;
    for (int k = 0; k < N; ++k)
        peak = std::max(peak, std::fabs(mess[k]));
    Table expected(N);
    for (int k = 0; k < N; ++k)
        expected[k] = mess[k] * (1.0f / peak);
    EXPECT_TRUE(SameTable(*g, expected, 0.0));
}

// ---------------------------------------------------------------- depth mixes

TEST(KSignalGeneratorWaveTable, DepthsMixTheStockShapeEnvelopeStepsAndCustomSample)
{
    using Parts = std::function<double(double S, double E, double T, double C)>;
    // The depths are set on the generator, and loaded decides whether the custom sample may take
    // part. With loaded false the custom depth has no effect even at 1.
    struct Case
    {
        const char* name;
        double envelope, steps, custom;
        bool loaded;
        // The expected value from the stock mix S, the envelope E, the steps T (rendered with
        // their levels times the step depth) and the custom sample C, before normalisation.
        Parts mix;
    };
    // The sources enter in turn: envelope, steps, custom sample, each scaling down what came
    // before. For depths 0.3, 0.4 and 0.2 the weights are S 0.336, E 0.144, T 0.32 and C 0.2. T
    // already carries its depth, so at half depth a flat step of 0.8 is rendered at 0.4 and adds
    // 0.2. With a full envelope, partial steps and no custom part, T is added without that second
    // scaling.
    const Case cases[] = {
        {"envelope alone", 1.0, 0.0, 0.0, false, [](double, double E, double, double) { return E; }},
        {"envelope and half the steps", 1.0, 0.5, 0.0, false,
         [](double, double E, double T, double) { return T + E * 0.5; }},
        {"half the steps", 0.0, 0.5, 0.0, false, [](double S, double, double T, double) { return S * 0.5 + T * 0.5; }},
        {"envelope and some steps", 1.0, 0.3, 0.0, false,
         [](double, double E, double T, double) { return T + E * 0.7; }},
        {"some steps", 0.0, 0.3, 0.0, false, [](double S, double, double T, double) { return S * 0.7 + T * 0.3; }},
        {"some custom sample", 0.0, 0.0, 0.3, true,
         [](double S, double, double, double C) { return S * 0.7 + C * 0.3; }},
        {"steps alone", 0.0, 1.0, 0.0, false, [](double, double, double T, double) { return T; }},
        {"custom alone", 0.0, 0.0, 1.0, true, [](double, double, double, double C) { return C; }},
        {"custom depth without a sample", 0.0, 0.0, 1.0, false, [](double S, double, double, double) { return S; }},
        {"some envelope", 0.3, 0.0, 0.0, false, [](double S, double E, double, double) { return S * 0.7 + E * 0.3; }},
        {"all three partly", 0.3, 0.4, 0.2, true,
         [](double S, double E, double T, double C) { return ((S * 0.7 + E * 0.3) * 0.6 + T * 0.4) * 0.8 + C * 0.2; }},
        {"full steps and half the custom sample", 0.0, 1.0, 0.5, true,
         [](double, double, double T, double C) { return T * 0.5 + C * 0.5; }},
        {"full envelope and half the custom sample", 1.0, 0.0, 0.5, true,
         [](double, double E, double, double C) { return E * 0.5 + C * 0.5; }},
        {"full envelope, half steps, half custom", 1.0, 0.5, 0.5, true,
         [](double, double E, double T, double C) { return (E * 0.5 + T * 0.5) * 0.5 + C * 0.5; }},
        {"below the active threshold", 0.000009, 0.000009, 0.000009, true,
         [](double S, double, double, double) { return S; }},
        {"at the full threshold", 0.99999, 0.0, 0.0, false, [](double, double E, double, double) { return E; }},
    };
    const Table E = DefaultEnvelope();
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        // A position between two shapes, so that S is itself a mixture and a mix-up of the order
        // would show.
        g->shape = 3.25;
        g->stepCount = 5;
        g->stepValues[1] = -0.5;
        g->stepShapes[2] = 7;
        g->stepShapes[4] = 20;
        LoadRampSample(*g);
        // Must follow LoadRampSample, which switches the sample on and sets its depth to 1. The
        // flag and the three depths then take the values of the case.
        g->hasCustomSample = c.loaded ? 1 : 0;
        g->envelopeDepth = c.envelope;
        g->stepSequencer = c.steps;
        g->customMorph = c.custom;
        g->ComputeWaveTable();
        // The steps are rendered with the case's depth as gain; the mix functions rely on T being
        // scaled already.
        const Table S = StockMix(3.25), T = Steps(*g, c.steps), C = Custom(*g);
        Table expected(N);
        for (int k = 0; k < N; ++k)
            expected[k] = c.mix(S[k], E[k], T[k], C[k]);
        EXPECT_TRUE(SameTable(*g, Normalised(expected))) << c.name;
    }
}

TEST(KSignalGeneratorWaveTable, StepsFollowTheirShapesFromTheirBase)
{
    auto g = MakeGenerator();
    g->stepSequencer = 1.0;
    // One step, counts that do not divide 8192, and the full table of 32.
    const int counts[] = {1, 3, 7, 32};
    for (int count : counts)
        for (uint8_t lowest : {uint8_t(0), uint8_t(1)})
        {
            g->stepCount = count;
            g->stepBaseLowest = lowest;
            for (int j = 0; j < 32; ++j)
            {
                g->stepValues[j] = std::sin(j * 1.7) * 0.9;
                // 5 and 37 share no factor, so the 32 steps get 32 different shapes, all within 0
                // .. 36 and starting with the flat shape 0.
                g->stepShapes[j] = static_cast<uint8_t>((j * 5) % 37);
            }
            g->ComputeWaveTable();
            EXPECT_TRUE(SameTable(*g, Normalised(Steps(*g, 1.0)))) << count << " steps, lowest " << int(lowest);
        }
}

// ---------------------------------------------------------------- operations

TEST(KSignalGeneratorWaveTable, PhaseRotatesByWholeSamples)
{
    struct Case
    {
        double phase;
        int rotation;
    };
    // The phase times 8192 is rounded to the nearest sample: 0.00006 gives 0.49 and no rotation,
    // 0.0000611 gives 0.5005 and one sample. 1.3 is held to 1, a full turn, and does not wrap to
    // 0.3.
    const Case cases[] = {{0.25, 2048},        {1.0, 0},   {-1.0, 0},     {-0.25, 6144},
                          {0.5, 4096},         {1e-60, 0}, {0.00006, 0},  {0.0000611, 1},
                          {0.99999, 8192 - 0}, {1.3, 0},   {-0.00006, 0}, {-0.0000611, 8191}};
    auto g = MakeGenerator();
    LoadRampSample(*g);
    const Table base = Normalised(Custom(*g));
    for (const Case& c : cases)
    {
        g->operations.phase = c.phase;
        g->ComputeWaveTable();
        const int r = c.rotation % N;
        Table expected(N);
        for (int k = 0; k < N; ++k)
            expected[k] = base[((k - r) % N + N) % N];
        EXPECT_TRUE(SameTable(*g, expected)) << c.phase;
    }
}

TEST(KSignalGeneratorWaveTable, SkewAndFullSkewReadTheWaveAlongTheirCurves)
{
    struct Case
    {
        double skew;
        double fullSkew;
    };
    // The last case uses both at once; the full skew then reads the wave the skew has already
    // bent.
    const Case cases[] = {{0.5, 0.0}, {-0.7, 0.0}, {1.0, 0.0}, {0.0, 0.3}, {0.0, -0.6}, {0.4, -0.2}};
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        LoadRampSample(*g);
        Table wave = Custom(*g);
        g->operations.skew = c.skew;
        g->operations.fullSkew = c.fullSkew;
        g->ComputeWaveTable();
        if (c.skew != 0.0)
        {
            // k is the slope of the cubic at both ends, while 0, 0.5 and 1 stay in place. Skew 1
            // gives k = 3, so a quarter of the way in reads at 0.4375; a negative skew gives k
            // below 1 and bends the other way.
            const double k = std::pow(3.0, c.skew);
            Table next(N);
            for (int j = 0; j < N; ++j)
            {
                const double t = j / 8191.0;
                // The curve value is rounded to float before it is scaled to a position, which
                // shifts the interpolation weight slightly.
                const float y = static_cast<float>((2 * k - 2) * t * t * t + (3 - 3 * k) * t * t + k * t);
                next[j] = Read(wave, double(y) * 8191.0);
            }
            wave = next;
        }
        if (c.fullSkew != 0.0)
        {
            // The exponent runs from 1 to 10. At 0.3 it is about 2, so the middle of the cycle
            // reads at about 0.25; the mirrored curve for negative values reads at about 0.75 for
            // -0.3.
            const double e = std::pow(10.0, std::fabs(c.fullSkew));
            Table next(N);
            for (int j = 0; j < N; ++j)
            {
                const double t = j / 8191.0;
                const double u = c.fullSkew > 0 ? std::pow(t, e) * 8191.0 : (1.0 - std::pow(1.0 - t, e)) * 8191.0;
                next[j] = Read(wave, u);
            }
            wave = next;
        }
        EXPECT_TRUE(SameTable(*g, Normalised(wave))) << c.skew << " " << c.fullSkew;
    }
}

TEST(KSignalGeneratorWaveTable, HalveMovesTheMiddleOfTheCycle)
{
    struct Case
    {
        double halve;
        int first;  // samples of the first half
    };
    // The counts equal 4096 + halve * 4094, rounded: 0.5 gives 6143 and -0.25 gives 3072.5, so
    // 3073. At the extremes each half still keeps two samples.
    const Case cases[] = {{1.0, 8190}, {-1.0, 2}, {0.5, 6143}, {-0.25, 3073}, {0.0001, 4096}, {1e-60, 4096}};
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        LoadRampSample(*g);
        const Table wave = Custom(*g);
        g->operations.halve = c.halve;
        g->ComputeWaveTable();
        Table expected(N);
        const auto resample = [&](int dst0, int dstCount, int src0) {
            for (int i = 0; i < dstCount; ++i)
            {
                // End points map to end points, so a half always starts and finishes on its own
                // first and last samples however short it gets. A single sample would make the
                // divisor 0 and reads the start instead.
                const double p = dstCount == 1 ? 0.0 : i * 4095.0 / (dstCount - 1);
                // The cap keeps b + 1 within the same half when p reaches 4095; the weight then
                // becomes 1 and picks the last sample exactly.
                const int b = std::min(static_cast<int>(p), 4094);
                expected[dst0 + i] = wave[src0 + b] * (1 - (p - b)) + wave[src0 + b + 1] * (p - b);
            }
        };
        resample(0, c.first, 0);
        resample(c.first, N - c.first, 4096);
        EXPECT_TRUE(SameTable(*g, Normalised(expected), 2e-6)) << c.halve;
    }
}

TEST(KSignalGeneratorWaveTable, AddedHarmonicsReadTheWaveBeforeAnyWasAdded)
{
    // Entry h stands for harmonic h + 2. Entry 2 has amplitude 0 but phase 0.7, which must have no
    // effect.
    auto g = MakeGenerator();
    LoadRampSample(*g);
    const Table wave = Custom(*g);
    // Harmonic 2 without phase, 3 at 0.3, 5 at 1.25 (a quarter), 8 at -0.25 (exact).
    const double amplitude[7] = {0.5, -0.3, 0.0, 0.2, 0.0, 0.0, 0.4};
    const double phase[7] = {0.0, 0.3, 0.7, 1.25, 0.0, 0.0, -0.25};
    for (int h = 0; h < 7; ++h)
    {
        g->operations.harmonicAmplitude[h] = amplitude[h];
        g->operations.harmonicPhase[h] = phase[h];
    }
    g->ComputeWaveTable();
    // The sum goes to expected while each read still comes from wave. Reading from the growing sum
    // would let one added harmonic feed the next.
    Table expected = wave;
    for (int h = 0; h < 7; ++h)
    {
        if (amplitude[h] == 0.0)
            continue;
        const int n = h + 2;
        // Whole turns are dropped: 1.25 becomes 0.25, an offset of 2048 samples. 0.3 gives 2457.6,
        // so that harmonic is interpolated with weight 0.6.
        const double ph = std::fmod(phase[h], 1.0);
        const double P = ph * N;
        const int b = static_cast<int>(std::trunc(P));
        const double w = P - b;
        for (int k = 0; k < N; ++k)
        {
            // Harmonic n advances n samples for each table sample and so passes through the wave n
            // times per cycle. The second modulo brings negative offsets, such as -2048, back into
            // the cycle.
            const int j = ((b + k * n) % N + N) % N;
            expected[k] += amplitude[h] * (wave[j] * (1 - w) + wave[(j + 1) % N] * w);
        }
    }
    EXPECT_TRUE(SameTable(*g, Normalised(expected), 2e-6));
}

TEST(KSignalGeneratorWaveTable, TheTransformCurveReadsTheWaveAtItsValues)
{
    auto g = MakeGenerator();
    LoadRampSample(*g);
    const Table wave = Custom(*g);
    KEnvelope& t = g->operations.transform;
    // The curve already runs from (0, 0) to (1, 1). The new point is added after those and has to
    // be sorted into its place by x.
    t.AddPoint(0.5, 0.8);
    t.SortPoints();
    g->operations.transformEnabled = 1;
    g->ComputeWaveTable();
    const std::vector<std::pair<double, double>> curve = {{0, 0}, {0.5, 0.8}, {1, 1}};
    Table expected(N);
    // The curve is taken at k / 8191, so that the last sample sits at its very end, but its value
    // is scaled by 8192, a whole cycle.
    for (int k = 0; k < N; ++k)
        expected[k] = Read(wave, static_cast<float>(Linear(curve, k / 8191.0)) * 8192.0);
    EXPECT_TRUE(SameTable(*g, Normalised(expected), 2e-6));
    // The curve reaches 1 at its end, which reads one past the last sample: the first.
    EXPECT_EQ(g->outputTable[N - 1], g->outputTable[0]);
}

TEST(KSignalGeneratorWaveTable, SmoothingIsACircularGaussian)
{
    // Half-widths of 25.6, 128 and 256 samples; the first shows that a fractional radius is
    // rounded up for the number of weights, here to 26 on each side.
    for (double z : {0.1, 0.5, 1.0})
    {
        auto g = MakeGenerator();
        LoadRampSample(*g);
        const Table wave = Custom(*g);
        g->smoothness = z;
        g->ComputeWaveTable();
        const double radius = z * 256.0;
        const int n = static_cast<int>(std::ceil(radius));
        std::vector<double> weights(2 * n + 1);
        double sum = 1.0;
        weights[n] = 1.0;
        for (int k = 1; k <= n; ++k)
        {
            // The weight falls to exp(-4), about 0.018, at the radius, so the window ends where
            // little is left. Dividing by the sum keeps the level of a constant wave.
            weights[n - k] = weights[n + k] = std::exp(-std::pow(2.0 * k / radius, 2.0));
            sum += 2 * weights[n + k];
        }
        Table expected(N, 0.0);
        // Indices wrap at both ends of the cycle, so no seam appears between the last sample and
        // the first.
        for (int i = 0; i < N; ++i)
            for (int q = 0; q <= 2 * n; ++q)
                expected[i] += wave[((i + q - n) % N + N) % N] * weights[q] / sum;
        EXPECT_TRUE(SameTable(*g, Normalised(expected), 2e-6)) << z;
    }
}

TEST(KSignalGeneratorWaveTable, QuietWavesAreRaisedTenfoldAtMost)
{
    auto g = MakeGenerator();
    LoadRampSample(*g);
    // Brings the peak below 0.05, well under the floor of 0.1 at which the gain stops growing.
    for (float& v : g->customSample)
        v *= 0.05f;
    g->ComputeWaveTable();
    // The factor 10 is written out and not taken from Normalised, which checks the limit on its
    // own.
    Table expected = Custom(*g);
    for (double& v : expected)
        v *= 10.0;
    EXPECT_TRUE(SameTable(*g, expected));

    for (float& v : g->customSample)
        v = 0.0f;
    g->ComputeWaveTable();
    EXPECT_TRUE(SameTable(*g, Table(N, 0.0), 0.0));
}

TEST(KSignalGeneratorWaveTable, TheAmplitudeTransformMapsTheNormalisedWave)
{
    auto g = MakeGenerator();
    g->shape = 12.0;  // "Saw"
    KEnvelope& a = g->operations.amplitudeTransform;
    // Added out of order on purpose or not, the points only form a curve once SortPoints has
    // arranged them by x between the ends at -1 and 1.
    a.AddPoint(0.0, 0.5);
    a.AddPoint(-0.5, -0.9);
    a.SortPoints();
    g->operations.amplitudeTransformEnabled = 1;
    g->ComputeWaveTable();
    const std::vector<std::pair<double, double>> curve = {{-1, -1}, {-0.5, -0.9}, {0, 0.5}, {1, 1}};
    // Normalisation comes first and the mapping last. The result is not scaled again, so whatever
    // level the curve produces stays.
    Table expected = Normalised(Stock(12));
    for (double& v : expected)
        v = Linear(curve, static_cast<float>(v));
    EXPECT_TRUE(SameTable(*g, expected, 2e-6));
}

TEST(KSignalGeneratorWaveTable, OperationsRunInTheirOrder)
{
    // Phase, then halve, then smoothing: a rotation after the halving would differ.
    auto g = MakeGenerator();
    LoadRampSample(*g);
    const Table wave = Custom(*g);
    g->operations.phase = 0.25;
    g->operations.halve = 0.5;
    g->ComputeWaveTable();
    Table rotated(N), expected(N);
    // A quarter turn is 2048 samples, applied to the whole cycle before the halves are cut from
    // it.
    for (int k = 0; k < N; ++k)
        rotated[k] = wave[(k - 2048 + N) % N];
    const auto resample = [&](int dst0, int dstCount, int src0) {
        for (int i = 0; i < dstCount; ++i)
        {
            const double p = i * 4095.0 / (dstCount - 1);
            const int b = std::min(static_cast<int>(p), 4094);
            expected[dst0 + i] = rotated[src0 + b] * (1 - (p - b)) + rotated[src0 + b + 1] * (p - b);
        }
    };
    // Halve 0.5 stretches the rotated first half to 6143 samples and squeezes the second into the
    // remaining 2049.
    resample(0, 6143, 0);
    resample(6143, N - 6143, 4096);
    EXPECT_TRUE(SameTable(*g, Normalised(expected), 2e-6));
}

// ---------------------------------------------------------------- the mode "Harmonics"

// sum over k of m_k^2 sin(2 pi ((k + 1) j / 8192 + phase_k)), normalised by its peak.
Table PlainHarmonics(const KSignalGenerator& g)
{
    Table t(N, 0.0);
    for (int k = 0; k < g.harmonics.count; ++k)
    {
        // The square undoes the root taken when a cycle is analysed: a stored 0.707 sounds at
        // amplitude 0.5.
        const double m = double(g.harmonics.magnitudes[k]) * g.harmonics.magnitudes[k];
        if (m == 0.0)
            continue;
        // The generator's phase is converted with a single-precision 2 pi; dividing by the exact
        // one carries that small difference into the reference.
        const double phase = g.harmonics.phases[k] * 6.2831855f / (2 * Pi);
        // The product (k + 1) * j is reduced modulo N as an integer, so high harmonics lose no
        // precision in the sine's argument. At most it is 256 * 8191, which fits an int.
        for (int j = 0; j < N; ++j)
            t[j] += m * std::sin(2 * Pi * (double((k + 1) * j % N) / N + phase));
    }
    // Unlike Normalised there is no floor of 0.1, so the sum must not be silent.
    double peak = 0.0;
    for (double v : t)
        peak = std::max(peak, std::fabs(v));
    for (double& v : t)
        v /= peak;
    return t;
}

TEST(KSignalGeneratorWaveTable, HarmonicsModeIsTheSumOfItsHarmonics)
{
    auto g = MakeGenerator();
    g->mode = 1;
    g->ComputeWaveTable();  // magnitudes 1, 0, 0, ...: one sine cycle
    Table sine(N);
    for (int j = 0; j < N; ++j)
        sine[j] = std::sin(2 * Pi * j / N);
    EXPECT_TRUE(SameTable(*g, sine, 1e-6));

    // Levels are random up to index 255 in each round, so for the smaller counts the entries past
    // the count have to be ignored.
    for (int count : {3, 40, 256})
    {
        // The seeds depend on the count, so each round has its own levels and phases and still
        // repeats exactly.
        const std::vector<float> m = KTestRandom::Random(256, 1000 + count, 0.0f, 1.0f);
        const std::vector<float> p = KTestRandom::Random(256, 2000 + count, 0.0f, 1.0f);
        g->harmonics.count = count;
        std::copy(m.begin(), m.end(), g->harmonics.magnitudes);
        std::copy(p.begin(), p.end(), g->harmonics.phases);
        g->ComputeWaveTable();
        EXPECT_TRUE(SameTable(*g, PlainHarmonics(*g), 2e-6)) << count;
    }
}

TEST(KSignalGeneratorWaveTable, SilentHarmonicsStayUnscaled)
{
    auto g = MakeGenerator();
    g->mode = 1;
    std::fill(std::begin(g->harmonics.magnitudes), std::end(g->harmonics.magnitudes), 0.0f);
    g->ComputeWaveTable();
    EXPECT_TRUE(SameTable(*g, Table(N, 0.0), 0.0));

    // Magnitude 1e-4 gives a harmonic of 1e-8 x 2 / 8192 (the inverse divides by the size): far
    // below 1e-10, so the wave is left as it is.
    g->harmonics.magnitudes[0] = 1e-4f;
    g->ComputeWaveTable();
    // The expected amplitude is about 2.4e-12, hence the tolerance of 1e-16. Scaling to a peak of
    // 1 would miss it by many orders of magnitude.
    for (int j = 0; j < N; j += 97)
        EXPECT_NEAR(g->outputTable[j], 1e-8 * 2.0 / N * std::sin(2 * Pi * j / N), 1e-16) << j;
}

TEST(KSignalGeneratorWaveTable, HarmonicCountsOutsideTheTablesAreHeldToThem)
{
    auto g = MakeGenerator();
    g->mode = 1;
    // Tries both sides of the range 1 .. 256, with a value large enough to overflow a size
    // computed carelessly from it.
    for (int count : {1000, -5, 0, 1 << 30})
    {
        g->harmonics.count = count;
        g->ComputeWaveTable();  // reads no phase or magnitude past 256 (the sanitizer build checks)
        for (float v : g->outputTable)
            ASSERT_TRUE(std::isfinite(v));
    }
    // The magnitudes are still those of a new generator, 1 followed by zeros, so one harmonic is
    // one sine cycle.
    g->harmonics.count = 0;
    g->ComputeWaveTable();
    Table sine(N);
    for (int j = 0; j < N; ++j)
        sine[j] = std::sin(2 * Pi * j / N);
    EXPECT_TRUE(SameTable(*g, sine, 1e-6)) << "a count below 1 counts as 1";
}

// ---------------------------------------------------------------- the tail, reading, locking

TEST(KSignalGeneratorWaveTable, AnyOtherModeOnlyRecomputesTheTail)
{
    auto g = MakeGenerator();
    g->firstRate = 2.0;
    g->secondRate = 3.0;
    // Marks the first element: it must survive, and the repeated last element must pick it up.
    g->outputTable[0] = 0.25f;
    g->mode = 7;
    g->ComputeWaveTable();
    EXPECT_EQ(g->outputTable[0], 0.25f);
    EXPECT_EQ(g->outputTable[N], 0.25f);
    // The ratio is the second rate over the first, 3 / 2, and the increment is the inverse ratio
    // times the cycle, about 5461.33 samples.
    EXPECT_DOUBLE_EQ(g->periodRatio, 1.5);
    EXPECT_DOUBLE_EQ(g->tableIncrement, 2.0 / 3.0 * 8192.0);
}

TEST(KSignalGeneratorWaveTable, GetValueInterpolatesAndWraps)
{
    auto g = MakeGenerator();
    g->shape = 12.0;
    g->ComputeWaveTable();
    const float* o = g->outputTable;
    struct Case
    {
        double phase;
        double expected;
    };
    // The case just below phase 1 interpolates towards element 8192, the repeat of element 0.
    // Phase 3.5 drops its whole turns, and -0.25 counts back from the end to 6144.
    const Case cases[] = {
        {0.0, o[0]},
        {0.5, o[4096]},
        {0.25 + 0.5 / N, 0.5 * o[2048] + 0.5 * o[2049]},
        {0.75 + 0.25 / N, 0.75 * o[6144] + 0.25 * o[6145]},
        {1.0, o[0]},
        {3.5, o[4096]},
        {1.0 - 0.5 / N, 0.5 * o[8191] + 0.5 * o[8192]},
        {-0.25, o[6144]},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(g->GetValue(c.phase), c.expected, 1e-7) << c.phase;
    EXPECT_EQ(g->GetValue(std::nan("")), 0.0f);
}

TEST(KSignalGeneratorWaveTable, ReadingTheTableAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    // Built before the counting scope opens, so the generator's own allocations are not counted.
    auto g = MakeGenerator();
    float sum = 0.0f;
    KTestAllocations::Scope scope;
    // The phases run up to about 123 cycles, so wrapping is covered as well as interpolation.
    for (int i = 0; i < 10000; ++i)
        sum += g->GetValue(i * 0.0123);
    EXPECT_EQ(scope.Made(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}

// A lock that counts, and can refuse.
class CountingLock : public KSynchronizer
{
public:
    // Returns 0 when the lock is taken and 1 when it is refused. A refusal is not counted, so
    // locks and unlocks are equal exactly when each lock taken was given back.
    int32_t Lock(int32_t timeoutMs) override
    {
        lastTimeout = timeoutMs;
        if (refuse)
            return 1;
        ++locks;
        return 0;
    }
    void Unlock() override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
    int32_t lastTimeout = 0;
    bool refuse = false;
};

TEST(KSignalGeneratorWaveTable, TheComputationHoldsTheLockItsPointerNames)
{
    auto g = MakeGenerator();
    EXPECT_EQ(g->GetLockPointer(), &g->lock);
    CountingLock counter;
    // The generator only holds the address. The counter is declared later and so destroyed
    // earlier, which is why the pointer is set back at the end of the test.
    g->SetLockPointer(&counter);
    g->ComputeWaveTable();
    EXPECT_EQ(counter.locks, 1);
    EXPECT_EQ(counter.unlocks, 1);
    EXPECT_EQ(counter.lastTimeout, -1);

    // A failing step lets its exception pass and still gives the lock back.
    g->envelopeDepth = 1.0;
    // The envelope is only evaluated when its depth is active, so both lines are needed to make
    // the computation fail while it holds the lock.
    g->envelope.Point(2).type = 99;
    KTestExceptions::ExpectException([&] { g->ComputeWaveTable(); }, "Invalid control point type.", 0);
    EXPECT_EQ(counter.locks, 2);
    EXPECT_EQ(counter.unlocks, 2);

    // A lock that cannot be had: nothing is computed.
    g->envelope.Point(2).type = 1;
    // The point's type has been restored, so the refused lock is the only thing left that can
    // fail.
    counter.refuse = true;
    const float before = g->outputTable[100];
    // With a different shape a computation that ran anyway would alter the table, which the
    // comparison with before would reveal.
    g->shape = 0.0;
    g->envelopeDepth = 0.0;
    KTestExceptions::ExpectException([&] { g->ComputeWaveTable(); }, "Could not acquire mutex.", 0);
    EXPECT_EQ(g->outputTable[100], before);
    // Still 2: a lock that was never taken must not be released.
    EXPECT_EQ(counter.unlocks, 2);

    // A null pointer selects the generator's own lock again, so it is never left without one.
    g->SetLockPointer(nullptr);
    EXPECT_EQ(g->GetLockPointer(), &g->lock);
}

TEST(KSignalGeneratorWaveTable, AmountsFromOutsideTheirRangesGiveAFiniteTable)
{
    // Very large, moderately large, infinite and NaN amounts, in both signs. They reach table
    // indices and exponents, where an unlimited value would give an index out of range or an
    // infinity.
    const double wild[] = {1e300, -1e300, 1e9, -1e9, 50.0, -50.0, std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double v : wild)
    {
        auto g = MakeGenerator();
        g->operations.phase = v;
        g->operations.skew = v;
        // The opposite sign makes each round push different operations to opposite ends at once.
        g->operations.fullSkew = -v;
        g->operations.halve = v;
        for (int h = 0; h < 7; ++h)
        {
            g->operations.harmonicAmplitude[h] = v;
            g->operations.harmonicPhase[h] = v;
        }
        g->smoothness = v;
        g->envelopeDepth = v;
        g->stepSequencer = -v;
        g->customMorph = v;
        // The flag is set without loading a cycle, and the step count below is 0, so the mixing
        // also meets sources that have nothing prepared.
        g->hasCustomSample = 1;
        g->operations.transformEnabled = 1;
        g->operations.amplitudeTransformEnabled = 1;
        g->stepCount = 0;
        g->ComputeWaveTable();
        // Covers the repeated last element as well as the cycle itself.
        for (float x : g->outputTable)
            ASSERT_TRUE(std::isfinite(x)) << v;
        EXPECT_TRUE(g->shape >= 0.0 && g->shape <= 15.0);
    }
}

}  // namespace
