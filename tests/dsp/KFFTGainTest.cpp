// KFFT's normalisation at the equalizer's frame size: the round trip, the inverse
// flag and the gain after the inverse. (The packed layout against the direct DFT is
// pinned at every size by the real FFT's own tests and at small sizes by KFFTTest.)
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "dsp/KFFT.h"

namespace
{

using KTestRandom::Random;

// ‖y - k·x‖ / ‖k·x‖ in double.
double RelativeError(const std::vector<float>& y, const std::vector<float>& x, double k)
{
    double err = 0, ref = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double want = k * x[i];
        err += (y[i] - want) * (y[i] - want);
        ref += want * want;
    }
    return std::sqrt(err / ref);
}

// Largest |y - k·x| relative to the largest |k·x|.
double PeakError(const std::vector<float>& y, const std::vector<float>& x, double k)
{
    double err = 0, ref = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        err = std::max(err, std::fabs(y[i] - k * x[i]));
        ref = std::max(ref, std::fabs(k * x[i]));
    }
    return err / ref;
}

// The equalizer's frame: forward then inverse with divideInverse gives the input
// back, in norm and sample by sample, for noise, a sparse impulse train and a signal
// with a large DC offset (which concentrates the energy in one bin).
TEST(KFFTGain, RoundTripAt32768IsTheInput)
{
    const int n = 32768;
    std::vector<std::vector<float>> signals;
    signals.push_back(Random(n, 1));
    std::vector<float> impulses(n, 0.0f);
    impulses[0] = 1.0f;
    impulses[12345] = -0.25f;
    impulses[n - 1] = 0.5f;
    signals.push_back(impulses);
    std::vector<float> offset = Random(n, 2);
    for (float& v : offset)
        v = 4.0f + 0.01f * v;
    signals.push_back(offset);
    KFFT fft;
    fft.divideInverse = true;
    fft.SetSize(n);
    ASSERT_EQ(fft.Size(), n);
    ASSERT_EQ(fft.Order(), 15);
    for (size_t k = 0; k < signals.size(); ++k)
    {
        std::vector<float> y = signals[k];
        fft.Forward(y.data());
        fft.Inverse(y.data());
        EXPECT_LT(RelativeError(y, signals[k], 1.0), 1e-5) << "signal " << k;
        EXPECT_LT(PeakError(y, signals[k], 1.0), 1e-5) << "signal " << k;
    }
    // The out-of-place forward gives the same spectrum, so the same round trip.
    std::vector<float> spectrum(n);
    fft.Forward(signals[0].data(), spectrum.data());
    fft.Inverse(spectrum.data());
    EXPECT_LT(RelativeError(spectrum, signals[0], 1.0), 1e-5);
}

// Gain 0.5 halves the samples after the inverse, at the large frame as at small
// ones, with and without the division; gain 1 leaves the transform's own output
// untouched (bit for bit the same as an inverse that never scales).
TEST(KFFTGain, GainScalesTheInverseOnly)
{
    for (int n : {8, 1024, 32768})
    {
        const std::vector<float> x = Random(n, static_cast<uint32_t>(n));
        for (bool divide : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "n " << n << " divide " << divide);
            KFFT unity, half;
            unity.divideInverse = divide;
            half.divideInverse = divide;
            half.gain = 0.5f;
            unity.SetSize(n);
            half.SetSize(n);
            std::vector<float> a = x, b = x;
            unity.Forward(a.data());
            half.Forward(b.data());
            // The forward transform does not see the gain.
            ASSERT_EQ(a, b);
            unity.Inverse(a.data());
            half.Inverse(b.data());
            const double scale = divide ? 1.0 : n;
            EXPECT_LT(RelativeError(a, x, scale), 1e-5);
            // Halving is exact in binary: b is a / 2 sample by sample.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(b[static_cast<size_t>(i)], 0.5f * a[static_cast<size_t>(i)]) << i;

            // Gain 1 does not scale: the same as the real FFT alone.
            KSignal::RealFFT plain;
            plain.SetSize(n, divide ? KSignal::RealFFT::kDivideInverse : KSignal::RealFFT::kNoDivision);
            std::vector<float> c = x, d = x;
            plain.Forward(c.data());
            plain.Inverse(c.data());
            unity.Forward(d.data());
            unity.Inverse(d.data());
            ASSERT_EQ(c, d);
        }
    }
}

// The gain is read on every inverse (the FFT processor sets it before each block) and
// the inverse flag on every SetSize, also for an unchanged size.
TEST(KFFTGain, GainAndFlagChangesTakeEffectWithoutANewSize)
{
    const int n = 32768;
    const std::vector<float> x = Random(n, 7);
    KFFT fft;
    fft.SetSize(n);
    for (float gain : {1.0f, 0.5f, 2.0f, 0.0f, -1.0f, 1.0f / (3.0f * 16.0f)})
    {
        fft.gain = gain;
        std::vector<float> y = x;
        fft.Forward(y.data());
        fft.Inverse(y.data());
        if (gain == 0.0f)
        {
            for (float v : y)
                ASSERT_EQ(v, 0.0f);
            continue;
        }
        EXPECT_LT(RelativeError(y, x, gain), 1e-5) << "gain " << gain;
    }
    // Dropping the division at the same size: the inverse now carries N, then the gain.
    fft.gain = 0.5f;
    fft.divideInverse = false;
    fft.SetSize(n);
    std::vector<float> y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    EXPECT_LT(RelativeError(y, x, 0.5 * n), 1e-5);
    // And back.
    fft.divideInverse = true;
    fft.SetSize(n);
    y = x;
    fft.Forward(y.data());
    fft.Inverse(y.data());
    EXPECT_LT(RelativeError(y, x, 0.5), 1e-5);
}

// The processor's setting: no division and gain 1/(window sum · overlap). For a
// frame of ones through an unscaled inverse that is exactly N times the gain.
TEST(KFFTGain, UndividedInverseWithAFractionalGainGivesNTimesTheGain)
{
    const int n = 32768;
    KFFT fft;
    fft.divideInverse = false;
    fft.gain = 1.0f / (0.5f * n * 16.0f);  // a Hann window sums to about N/2
    fft.SetSize(n);
    std::vector<float> y(n, 1.0f);
    fft.Forward(y.data());
    EXPECT_NEAR(y[0], float(n), 1e-3);
    for (int k = 1; k < n / 2; k += 997)
        EXPECT_NEAR(std::hypot(y[static_cast<size_t>(2 * k)], y[static_cast<size_t>(2 * k + 1)]), 0.0, 1e-3);
    fft.Inverse(y.data());
    for (int i = 0; i < n; i += 1021)
        ASSERT_NEAR(y[static_cast<size_t>(i)], 1.0 / 8.0, 1e-6) << i;
}

}  // namespace
