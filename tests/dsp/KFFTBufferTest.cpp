#include "dsp/KFFTBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestExceptions.h"
#include "common/KTestRandom.h"
#include "core/KGaussianKernel.h"

namespace
{

using Curve = std::vector<float>;

// The smoothing written out in double: the curve extended by h copies of its end values,
// then out[i] = sum of kernel[j] * extended[i + j].
std::vector<double> Reference(const Curve& in, const Curve& kernel)
{
    const int n = int(in.size());
    const int h = int(kernel.size() / 2);
    std::vector<double> out(size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= 2 * h; ++j)
            out[size_t(i)] += double(kernel[size_t(j)]) * in[size_t(std::clamp(i + j - h, 0, n - 1))];
    return out;
}

// Normalised symmetric taps: a Gaussian-like bell with seeded ripple, so that no two
// kernels of a test are alike.
Curve SymmetricKernel(int h, uint32_t seed)
{
    const Curve ripple = KTestRandom::Random(size_t(h + 1), seed, 0.5f, 1.0f);
    Curve k(size_t(2 * h + 1));
    double sum = 0.0;
    for (int d = 0; d <= h; ++d)
    {
        const double t = double(d) / (0.5 * h + 1.0);
        const float w = float(std::exp(-t * t) * ripple[size_t(d)]);
        k[size_t(h - d)] = w;
        k[size_t(h + d)] = w;
        sum += d == 0 ? w : 2.0 * w;
    }
    for (float& w : k)
        w = float(w / sum);
    return k;
}

// A curve like the analyser's: a random walk in decibels.
Curve WalkCurve(int n, uint32_t seed)
{
    const Curve steps = KTestRandom::Random(size_t(n), seed, -3.0f, 3.0f);
    Curve c(static_cast<size_t>(n));
    float level = -40.0f;
    for (int i = 0; i < n; ++i)
    {
        level = std::clamp(level + steps[size_t(i)], -120.0f, 0.0f);
        c[size_t(i)] = level;
    }
    return c;
}

// The span of the curve's values; a curve of a few values may span almost nothing, so its
// largest magnitude counts too (float rounding is relative to it).
float RangeOf(const Curve& c)
{
    const auto [lo, hi] = std::minmax_element(c.begin(), c.end());
    return std::max({*hi - *lo, std::fabs(*lo), std::fabs(*hi), 1.0f});
}

Curve Smoothed(KFFTBuffer& buffer, const Curve& in, bool fft)
{
    Curve out(in.size(), -99.0f);
    buffer.Smooth(out.data(), in.data(), int32_t(in.size()), fft);
    return out;
}

const Curve QuarterHalfQuarter = {0.25f, 0.5f, 0.25f};

TEST(KFFTBuffer, ShortKernelSmoothsWithTheEndValuesRepeated)
{
    struct Case
    {
        Curve in;
        Curve out;
    };
    const Case cases[] = {
        {{0, 0, 4, 0, 0}, {0, 1, 2, 1, 0}},
        {{4, 0, 0}, {3, 1, 0}},  // 4 is repeated in front of the curve
        {{0, 0, 4}, {0, 1, 3}},  // and behind it
        {{5}, {5}},
        {{2, 6}, {3, 5}},
    };
    for (const Case& c : cases)
        for (const bool fft : {false, true})
        {
            KFFTBuffer buffer;
            buffer.SetKernel(QuarterHalfQuarter.data(), 1);
            EXPECT_EQ(Smoothed(buffer, c.in, fft), c.out) << "curve of " << c.in.size() << ", fft " << fft;
            // In place gives the same.
            Curve inPlace = c.in;
            buffer.Smooth(inPlace.data(), inPlace.data(), int32_t(inPlace.size()), fft);
            EXPECT_EQ(inPlace, c.out);
            EXPECT_EQ(buffer.fftSize, 0) << "three taps are always applied directly";
        }
}

TEST(KFFTBuffer, TheKernelRunsForwardOverTheExtendedCurve)
{
    // Taps (1, 0, 0) pick extended[i], the value before in[i]: an asymmetric kernel shows
    // which way the taps run.
    const Curve pickLeft = {1.0f, 0.0f, 0.0f};
    KFFTBuffer buffer;
    buffer.SetKernel(pickLeft.data(), 1);
    EXPECT_EQ(Smoothed(buffer, {1, 2, 3, 4}, false), (Curve{1, 1, 2, 3}));
}

TEST(KFFTBuffer, BothPathsAgreeWithTheReferenceForSymmetricKernels)
{
    const int halfLengths[] = {31, 32, 47, 100, 163, 200};
    const int lengths[] = {1024, 1000, 129, 7, 1};
    uint32_t seed = 1;
    for (const int h : halfLengths)
        for (const int n : lengths)
        {
            ++seed;
            const Curve kernel = SymmetricKernel(h, seed);
            const Curve in = seed % 2 ? WalkCurve(n, seed) : KTestRandom::Random(size_t(n), seed);
            const float tolerance = 1e-5f * RangeOf(in);
            const std::vector<double> expected = Reference(in, kernel);

            KFFTBuffer buffer;
            buffer.SetKernel(kernel.data(), h);
            const Curve direct = Smoothed(buffer, in, false);
            EXPECT_EQ(buffer.fftSize, 0) << "the caller forbade the transform";
            const Curve viaFFT = Smoothed(buffer, in, true);
            const int64_t length = int64_t(n) + 2 * h;
            EXPECT_GE(buffer.fftSize, length) << "h " << h << " n " << n;
            EXPECT_LT(buffer.fftSize, 2 * length);
            for (int i = 0; i < n; ++i)
            {
                ASSERT_NEAR(viaFFT[size_t(i)], direct[size_t(i)], tolerance) << "h " << h << " n " << n << " i " << i;
                ASSERT_NEAR(direct[size_t(i)], expected[size_t(i)], tolerance) << "h " << h << " n " << n << " i " << i;
            }
        }
}

TEST(KFFTBuffer, TheTransformStartsAboveSixtyOneTaps)
{
    for (const int h : {29, 30, 31})
    {
        const Curve kernel = SymmetricKernel(h, 7);
        KFFTBuffer buffer;
        buffer.SetKernel(kernel.data(), h);
        Smoothed(buffer, WalkCurve(64, 3), true);
        EXPECT_EQ(buffer.fftSize != 0, h > KFFTBuffer::DirectHalfLength) << "h " << h;
    }
}

TEST(KFFTBuffer, ConstantCurvesStayConstantOnBothPaths)
{
    for (const int h : {1, 5, 40, 120})
        for (const bool fft : {false, true})
        {
            const Curve kernel = SymmetricKernel(h, uint32_t(h));
            KFFTBuffer buffer;
            buffer.SetKernel(kernel.data(), h);
            for (const float level : {0.0f, -60.0f, 3.5f})
                for (const float v : Smoothed(buffer, Curve(300, level), fft))
                    ASSERT_NEAR(v, level, 1e-5f * std::max(1.0f, std::fabs(level))) << "h " << h << " fft " << fft;
        }
}

TEST(KFFTBuffer, ReserveSizesTheWorkAndRemakesTheSpectrumOnlyForANewLength)
{
    const Curve kernel = SymmetricKernel(40, 11);
    KFFTBuffer buffer;
    buffer.SetKernel(kernel.data(), 40);
    EXPECT_EQ(buffer.Reserve(100, false), 180);
    EXPECT_EQ(buffer.fftSize, 0);
    EXPECT_GE(buffer.work.Count(), 180);

    EXPECT_EQ(buffer.Reserve(100, true), 256);
    ASSERT_EQ(buffer.fftSize, 256);
    // The packed spectrum of the padded taps: DC is their sum, Nyquist their alternating
    // sum, each with the 1e-15 on top.
    double sum = 0.0, alternating = 0.0;
    for (size_t j = 0; j < kernel.size(); ++j)
    {
        sum += kernel[j];
        alternating += j % 2 ? -kernel[j] : kernel[j];
    }
    EXPECT_NEAR(buffer.kernelSpectrum[0], sum, 1e-6);
    EXPECT_NEAR(buffer.kernelSpectrum[1], alternating, 1e-6);

    // The same length again leaves the spectrum alone; a changed tap is only seen after
    // SetKernel, which forgets the spectrum.
    buffer.kernelSpectrum[0] = 42.0f;
    EXPECT_EQ(buffer.Reserve(90, true), 256);
    EXPECT_EQ(buffer.kernelSpectrum[0], 42.0f);
    buffer.SetKernel(kernel.data(), 40);
    EXPECT_EQ(buffer.fftSize, 0);
    buffer.Reserve(90, true);
    EXPECT_NEAR(buffer.kernelSpectrum[0], sum, 1e-6);

    // The work buffer only grows.
    EXPECT_EQ(buffer.Reserve(1000, false), 1080);
    EXPECT_EQ(buffer.Reserve(10, false), 90);
    EXPECT_GE(buffer.work.Count(), 1080);
}

TEST(KFFTBuffer, RepeatedCallsOfOneSizeAllocateNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "this build cannot count allocations";
    for (const int h : {3, 100})
        for (const bool fft : {false, true})
        {
            const Curve kernel = SymmetricKernel(h, 5);
            const Curve in = WalkCurve(1024, 9);
            Curve out(in.size());
            KFFTBuffer buffer;
            buffer.SetKernel(kernel.data(), h);
            buffer.Smooth(out.data(), in.data(), 1024, fft);  // the size's first call may allocate
            KTestAllocations::Scope scope;
            for (int round = 0; round < 3; ++round)
                buffer.Smooth(out.data(), in.data(), 1024, fft);
            // A shorter curve on the direct path reuses the grown work buffer.
            if (!fft)
            {
                buffer.Smooth(out.data(), in.data(), 500, fft);
            }
            EXPECT_EQ(scope.Made(), 0) << "h " << h << " fft " << fft;
        }
}

TEST(KFFTBuffer, DegenerateCallsNeitherCrashNorReadOutside)
{
    const Curve kernel = SymmetricKernel(40, 2);
    KFFTBuffer buffer;
    buffer.SetKernel(kernel.data(), 40);

    // n = 0 and negative n touch nothing.
    Curve untouched = {7.0f};
    buffer.Smooth(untouched.data(), untouched.data(), 0, true);
    buffer.Smooth(untouched.data(), untouched.data(), -5, true);
    buffer.Smooth(nullptr, nullptr, 10, true);
    EXPECT_EQ(untouched, Curve{7.0f});

    // A kernel far longer than the curve: every tap beyond the ends sees the end values.
    for (const Curve& in : {Curve{2.0f}, Curve{1.0f, -3.0f, 8.0f}})
        for (const bool fft : {false, true})
        {
            const std::vector<double> expected = Reference(in, kernel);
            const Curve out = Smoothed(buffer, in, fft);
            for (size_t i = 0; i < in.size(); ++i)
                EXPECT_NEAR(out[i], expected[i], 1e-4) << "fft " << fft;
        }

    // h = 0: one tap, a plain scaling.
    const float half = 0.5f;
    KFFTBuffer single;
    single.SetKernel(&half, 0);
    EXPECT_EQ(Smoothed(single, {2, 4, -6}, true), (Curve{1, 2, -3}));

    // No kernel at all (never set, none given, a negative h, an unbuilt Gaussian): a copy.
    KFFTBuffer none;
    EXPECT_EQ(Smoothed(none, {1, 2, 3}, true), (Curve{1, 2, 3}));
    none.SetKernel(nullptr, 5);
    EXPECT_EQ(Smoothed(none, {1, 2, 3}, true), (Curve{1, 2, 3}));
    none.SetKernel(kernel.data(), -1);
    EXPECT_EQ(Smoothed(none, {1, 2, 3}, false), (Curve{1, 2, 3}));
    none.SetKernel(KGaussianKernel());
    EXPECT_EQ(Smoothed(none, {1, 2, 3}, true), (Curve{1, 2, 3}));

    // A work buffer beyond any curve is refused with the usual error, the buffer intact.
    EXPECT_EQ(KTestExceptions::MessageOf([&] { buffer.Reserve(std::numeric_limits<int32_t>::max(), false); }),
              "Out of memory.");
    EXPECT_EQ(KTestExceptions::MessageOf([&] { buffer.Reserve(std::numeric_limits<int32_t>::max(), true); }),
              "Out of memory.");
    // A power of two beyond the transform's sizes is refused too, and nothing of a
    // spectrum stays in use.
    EXPECT_EQ(KTestExceptions::MessageOf([&] { buffer.Reserve(1 << 20, true); }), "Invalid FFT size.");
    EXPECT_EQ(buffer.fftSize, 0);
    const Curve in = WalkCurve(50, 4);
    const std::vector<double> expected = Reference(in, kernel);
    const Curve out = Smoothed(buffer, in, true);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-3);
}

TEST(KFFTBuffer, ANonFiniteValueStaysAmongItsNeighbours)
{
    const int h = 40, n = 400, bad = 200;
    const Curve kernel = SymmetricKernel(h, 8);
    for (const float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        for (const bool fft : {false, true})
        {
            Curve in = WalkCurve(n, 6);
            in[bad] = poison;
            KFFTBuffer buffer;
            buffer.SetKernel(kernel.data(), h);
            const Curve out = Smoothed(buffer, in, fft);
            // Through the transform it would reach every value; only the taps that touch it
            // may show it.
            for (int i = 0; i < n; ++i)
            {
                if (std::abs(i - bad) > h)
                {
                    ASSERT_TRUE(std::isfinite(out[size_t(i)])) << "i " << i << " fft " << fft;
                }
            }
            EXPECT_FALSE(std::isfinite(out[bad]));
        }

    // A non-finite tap keeps the whole kernel on the direct path.
    Curve badKernel = SymmetricKernel(h, 8);
    badKernel[0] = std::numeric_limits<float>::quiet_NaN();
    badKernel[2 * h] = badKernel[0];
    KFFTBuffer buffer;
    buffer.SetKernel(badKernel.data(), h);
    Smoothed(buffer, WalkCurve(n, 6), true);
    EXPECT_EQ(buffer.fftSize, 0);
}

TEST(KFFTBuffer, TakesTheWeightsOfAGaussianKernel)
{
    KGaussianKernel gaussian;
    gaussian.SetRadius(50.0);
    KFFTBuffer buffer;
    buffer.SetKernel(gaussian);
    ASSERT_EQ(buffer.halfLength, 50);
    EXPECT_EQ(buffer.kernel, gaussian.Weights());
    const Curve in = WalkCurve(1024, 12);
    const Curve taps(gaussian.Weights(), gaussian.Weights() + gaussian.WeightCount());
    const std::vector<double> expected = Reference(in, taps);
    const Curve out = Smoothed(buffer, in, true);
    EXPECT_NE(buffer.fftSize, 0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], expected[i], 1e-5f * RangeOf(in)) << i;
}

}  // namespace
