/*
 * Compares a packed real FFT with a direct double-precision sum, then checks its inverse scaling,
 * its size checks and two helpers that hold a kernel's spectrum. Where a test changes the inverse
 * flag, SetSize follows, because that call is what takes the flag over. Transforms mostly run in
 * place on a copy, so the original samples remain for comparison after Forward and Inverse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "core/KException.h"
#include "dsp/KFFT.h"

namespace
{

using KTestRandom::Random;

// The packed spectrum by the direct sum, in double.
std::vector<double> DirectPacked(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> out(static_cast<size_t>(n));
    // Real input makes the bins above n/2 mirror images, so n/2 + 1 bins are enough. Bins 0 and
    // n/2 have no imaginary part and share the first two elements: n = 4 packs as re0, re2, re1,
    // im1.
    for (int k = 0; k <= n / 2; ++k)
    {
        std::complex<double> s = 0;
        for (int j = 0; j < n; ++j)
            s += static_cast<double>(x[static_cast<size_t>(j)]) * std::polar(1.0, -2.0 * std::numbers::pi * k * j / n);
        if (k == 0)
            out[0] = s.real();
        else if (k == n / 2)
            out[1] = s.real();
        else
        {
            out[static_cast<size_t>(2 * k)] = s.real();
            out[static_cast<size_t>(2 * k + 1)] = s.imag();
        }
    }
    return out;
}

// Must return void, since FAIL() expands to a bare return. It leaves only this helper, so a
// caller's loop goes on to its next size.
void ExpectInvalidSize(KFFT& fft, int n)
{
    try
    {
        fft.SetSize(n);
        FAIL() << "no exception for size " << n;
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Invalid FFT size."));
        EXPECT_EQ(e.GetCode(), 0);
    }
}

TEST(KFFT, ForwardGivesThePackedLayout)
{
    for (int n : {2, 4, 16, 64})
    {
        KFFT fft;
        fft.SetSize(n);
        std::vector<float> x = Random(n, static_cast<uint32_t>(n));
        const std::vector<double> expect = DirectPacked(x);
        fft.Forward(x.data());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[static_cast<size_t>(i)], expect[static_cast<size_t>(i)], 1e-4) << "n " << n << " i " << i;
    }
    // A cosine at bin 3 of 32 points: N/2 at element 6, nothing else.
    KFFT fft;
    fft.SetSize(32);
    std::vector<float> c(32), spectrum(32);
    for (int j = 0; j < 32; ++j)
        c[static_cast<size_t>(j)] = static_cast<float>(std::cos(2 * std::numbers::pi * 3 * j / 32));
    fft.Forward(c.data(), spectrum.data());
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(spectrum[static_cast<size_t>(i)], i == 6 ? 16.0 : 0.0, 1e-4) << i;
}

TEST(KFFT, InverseScalingFollowsDivideInverseAndGain)
{
    const std::vector<float> x = Random(256, 3);
    struct Case
    {
        bool divide;
        float gain;
        // The factor is the gain, times 256 when the inverse does not divide: 256 * 0.25 = 64. The
        // tolerance below grows with it.
        double factor;
    } cases[] = {{true, 1.0f, 1.0}, {false, 1.0f, 256.0}, {true, 0.5f, 0.5}, {false, 0.25f, 64.0}};
    for (const Case& c : cases)
    {
        KFFT fft;
        fft.divideInverse = c.divide;
        fft.gain = c.gain;
        fft.SetSize(256);
        std::vector<float> y = x;
        fft.Forward(y.data());
        fft.Inverse(y.data());
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], x[i] * c.factor, 1e-5 * c.factor) << i;
    }
}

TEST(KFFT, AnUnchangedSizeTakesOverTheInverseFlag)
{
    KFFT fft;
    EXPECT_TRUE(fft.divideInverse);
    EXPECT_EQ(fft.gain, 1.0f);
    fft.SetSize(64);
    fft.divideInverse = false;
    // Without this second call the flag set after the first SetSize would not be picked up, and
    // the round trip would return x instead of 64 * x.
    fft.SetSize(64);
    std::vector<float> x = Random(64, 9), y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], 64.0f * x[i], 1e-4);
}

TEST(KFFT, SizesThatAreNotPowersOfTwoRaiseAndKeepTheTransform)
{
    KFFT fft;
    // Being a power of two is not enough: 1 and 1 << 21 lie just outside the accepted range of 2
    // to 1 << 20, and the last value has a single bit set but is negative as an int.
    for (int n : {0, 1, -4, 3, 1000, 1 << 21, 0x7fffffff, static_cast<int>(0x80000000u)})
        ExpectInvalidSize(fft, n);
    EXPECT_EQ(fft.Size(), 0);

    fft.SetSize(128);
    EXPECT_EQ(fft.Size(), 128);
    EXPECT_EQ(fft.Order(), 7);
    // The refused size must leave the 128-point setup working, which the round trip below
    // confirms.
    ExpectInvalidSize(fft, 100);
    EXPECT_EQ(fft.Size(), 128);
    // Still usable.
    std::vector<float> x = Random(128, 4), y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], x[i], 1e-5);

    fft.SetSize(1 << 20);
    EXPECT_EQ(fft.Order(), 20);
    fft.SetSize(2);
    EXPECT_EQ(fft.Order(), 1);
    fft.Release();
    EXPECT_EQ(fft.Size(), 0);
    EXPECT_EQ(fft.Order(), 0);
}

TEST(KFFT, HelpersHoldTheSpectrumOfTheZeroPaddedKernel)
{
    KFFTHelperSmall small;
    std::vector<float> kernel = Random(513, 21);
    for (int i = 0; i < 513; ++i)
        small.kernel[i] = kernel[static_cast<size_t>(i)];
    small.Transform();
    EXPECT_EQ(small.fft.Size(), 1024);

    std::vector<float> padded(1024, 0.0f);
    std::copy(kernel.begin(), kernel.end(), padded.begin());
    KFFT reference;
    reference.SetSize(1024);
    reference.Forward(padded.data());
    // The offset shows only in elements close to zero; next to a value around 1 it is far below
    // float resolution.
    for (int i = 0; i < 1024; ++i)
        ASSERT_FLOAT_EQ(small.spectrum[i], padded[static_cast<size_t>(i)] + 1e-15f) << i;

    // An impulse gives a flat spectrum: 1 + 1e-15 in the reals, 1e-15 in the imaginary parts.
    auto large = std::make_unique<KFFTHelperLarge>();
    // Only the first tap is written, so a flat spectrum also depends on the other taps starting at
    // zero.
    large->kernel[0] = 1.0f;
    large->Transform();
    EXPECT_EQ(large->fft.Size(), 4096);
    EXPECT_FLOAT_EQ(large->spectrum[0], 1.0f);
    EXPECT_FLOAT_EQ(large->spectrum[1], 1.0f);
    for (int k = 1; k < 2048; k += 111)
    {
        EXPECT_FLOAT_EQ(large->spectrum[2 * k], 1.0f);
        EXPECT_NEAR(large->spectrum[2 * k + 1], 1e-15, 1e-20);
    }

    // Both buffers are filled first, so the zero count and capacity below can only come from the
    // release.
    small.work1.AddRepeated(10, 1.0f);
    small.work2.AddRepeated(3, 1.0f);
    small.ReleaseBuffers();
    EXPECT_EQ(small.work1.Count(), 0);
    EXPECT_EQ(small.work2.Capacity(), 0);
}

}  // namespace
