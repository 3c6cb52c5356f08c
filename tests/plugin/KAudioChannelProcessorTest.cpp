/*
 * Runs an oversampling channel and its FFT low-pass filter on known signals and compares the
 * results with values worked out independently. Update sets the factor, quality and rate. Upsample
 * then fills the high-rate input and clears the high-rate output, the test writes that output in
 * place of an effect, and Downsample brings it back to the host rate. The channel carries history
 * from block to block, so the tests either use a fresh processor or allow for what earlier signals
 * left behind. High quality uses linear-phase FIR filters with a reported latency; normal quality
 * uses a Butterworth cascade that reports none. Further tests check the filter design on its own
 * and count allocations on the audio path.
 */
#include "plugin/KAudioChannelProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestRandom.h"

namespace
{

constexpr double Pi = std::numbers::pi;

// A sum of sines below 0.38 of the rate: band-limited, so the round trip must give
// it back apart from the delay.
std::vector<float> BandLimited(int n, double rate, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, 2 * Pi);
    // The fixed frequencies stay under 0.38 of the rate for rates from 44.1 kHz up: 0.38 × 44100 =
    // 16758, above 13000. Seven sines of amplitude 0.1 keep the sum within ±0.7.
    const double freqs[] = {31.0, 440.0, 1234.5, 5000.0, 9876.0, 13000.0, 0.38 * rate};
    std::vector<float> x(static_cast<size_t>(n));
    std::vector<double> ph;
    for (size_t i = 0; i < std::size(freqs); ++i)
        ph.push_back(phase(rng));
    for (int k = 0; k < n; ++k)
    {
        double v = 0.0;
        for (size_t i = 0; i < std::size(freqs); ++i)
            v += 0.1 * std::sin(2 * Pi * freqs[i] * k / rate + ph[i]);
        x[size_t(k)] = static_cast<float>(v);
    }
    return x;
}

using KTestRandom::Noise;

// Runs x through Upsample, an identity effect (the high-rate input copied to the
// high-rate output) and Downsample, in blocks of the given sizes (cycled).
std::vector<float> RoundTrip(KAudioChannelProcessor& p, const std::vector<float>& x, const std::vector<int>& blocks)
{
    std::vector<float> y(x.size(), 0.0f);
    const int total = static_cast<int>(x.size());
    size_t b = 0;
    for (int pos = 0; pos < total;)
    {
        // The last block is cut to what is left. Sizes must be positive, since a zero would leave
        // pos where it is and the loop would not end.
        const int n = std::min(blocks[b++ % blocks.size()], total - pos);
        // Upsample also zeroes the output buffer, so the copy has to come after it and before
        // Downsample reads the result.
        p.Upsample(x.data() + pos, n);
        std::copy_n(p.UpsampledBuffer(), size_t(n) * size_t(p.GetFactor()), p.OutputBuffer());
        p.Downsample(y.data() + pos, n, false);
        pos += n;
    }
    return y;
}

// Largest |y[k] - x[k - delay]| over k in [from, to).
double DelayError(const std::vector<float>& x, const std::vector<float>& y, int delay, int from, int to)
{
    double worst = 0.0;
    for (int k = from; k < to; ++k)
        worst = std::max(worst, std::fabs(double(y[size_t(k)]) - double(x[size_t(k - delay)])));
    return worst;
}

// |H(f)| in dB of a real FIR at rate.
double ResponseDb(const float* h, int taps, double f, double rate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < taps; ++i)
    {
        re += h[i] * std::cos(2 * Pi * f * i / rate);
        im -= h[i] * std::sin(2 * Pi * f * i / rate);
    }
    // The tiny term keeps the logarithm finite at an exact zero of the response, which then reads
    // as -3000 dB.
    return 10.0 * std::log10(re * re + im * im + 1e-300);
}

// Expected outcome for one configuration. Each filter delays by its block plus half its taps, and
// the signal passes two of them: 2 × (512 + 256) = 1536 high-rate samples for the small one, 2 ×
// (2048 + 1024) = 6144 for the large.
struct Case
{
    int factor;
    double rate;
    // True when factor × rate exceeds 200 kHz: 5 × 44100 = 220500 does, 4 × 48000 = 192000 does
    // not.
    bool large;
    // In host samples, rounded down: 1536 / 4 = 384, and 6144 / 5 = 1228.8 becomes 1228. The round
    // trip must then really take 1228 samples, not 1228.8.
    int latency;
};

// Every kind of factor: the exact loops (2, 4), the general loop (3, 5, 6, 8, 16),
// factors that do not divide the filter's delay (5), and both filters.
const Case Cases[] = {
    {2, 44100.0, false, 768},  {3, 44100.0, false, 512}, {4, 44100.0, false, 384}, {4, 48000.0, false, 384},
    {2, 192000.0, true, 3072}, {3, 96000.0, true, 2048}, {5, 44100.0, true, 1228}, {6, 44100.0, true, 1024},
    {8, 48000.0, true, 768},   {16, 44100.0, true, 384},
};

}  // namespace

TEST(KAudioChannelProcessor, FactorOneConfiguresNothing)
{
    KAudioChannelProcessor p;
    EXPECT_EQ(p.GetFactor(), 1);
    EXPECT_EQ(p.GetLatency(), 0);
    EXPECT_EQ(p.SmallFilter().Taps(), 0);
    // Update reports whether the configuration changed. At factor 1 it returns false even on the
    // first call with a quality and rate, and no kernel is designed.
    EXPECT_FALSE(p.Update(1, true, 44100.0));
    EXPECT_EQ(p.SmallFilter().Taps(), 0);
}

TEST(KAudioChannelProcessor, ChoosesTheFilterByTheHighRate)
{
    KAudioChannelProcessor p;
    ASSERT_TRUE(p.Update(4, true, 44100.0));
    EXPECT_FALSE(p.UsesLargeFilter());
    EXPECT_EQ(p.SmallFilter().Taps(), 513);
    // 384 is the small filter's 1536 high-rate samples divided by the factor of 4.
    EXPECT_EQ(p.GetLatency(), 384);
    // The centre tap of the sinc is 2 fc / H, the window being 1 there: fc = 21609 Hz.
    EXPECT_NEAR(p.SmallFilter().Kernel()[256] * 176400.0 / 2.0, 21609.0, 0.01);

    ASSERT_TRUE(p.Update(8, true, 48000.0));
    EXPECT_TRUE(p.UsesLargeFilter());
    EXPECT_EQ(p.LargeFilter().Taps(), 2049);
    EXPECT_EQ(p.GetLatency(), 768);

    // Exactly 200 kHz is not above the limit.
    EXPECT_EQ(KAudioChannelProcessor::LatencyFor(4, true, 50000.0), 1536 / 4);
    EXPECT_EQ(KAudioChannelProcessor::LatencyFor(2, true, 48000.0), 768);
    EXPECT_EQ(KAudioChannelProcessor::LatencyFor(8, false, 48000.0), 0);
    EXPECT_EQ(KAudioChannelProcessor::LatencyFor(1, true, 48000.0), 0);
}

TEST(KAudioChannelProcessor, UpdateReconfiguresOnlyOnChange)
{
    KAudioChannelProcessor p;
    EXPECT_TRUE(p.Update(2, true, 48000.0));
    EXPECT_FALSE(p.Update(2, true, 48000.0));
    // A new rate at the same factor must count as a change, because the filter cutoff follows the
    // host rate.
    EXPECT_TRUE(p.Update(2, true, 44100.0));
    EXPECT_TRUE(p.Update(2, false, 44100.0));
    EXPECT_EQ(p.GetLatency(), 0);
    // Normal resampling is on by default, so switching it on again changes nothing and returns
    // false.
    EXPECT_FALSE(p.SetNormalResampling(true));
    EXPECT_TRUE(p.SetNormalResampling(false));
    // A factor far outside any sensible range is kept within bounds.
    p.Update(100000, true, 44100.0);
    EXPECT_EQ(p.GetFactor(), KAudioChannelProcessor::MaxFactor);
    // Zero or negative factors would make buffer sizes and divisions meaningless, so -3 ends up as
    // 1, the setting without oversampling.
    p.Update(-3, true, 44100.0);
    EXPECT_EQ(p.GetFactor(), 1);
}

TEST(KAudioChannelProcessor, RoundTripIsTheInputDelayedByTheReportedLatency)
{
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " at " << c.rate);
        KAudioChannelProcessor p;
        p.Update(c.factor, true, c.rate);
        ASSERT_EQ(p.UsesLargeFilter(), c.large);
        ASSERT_EQ(p.GetLatency(), c.latency);
        const int n = 3 * c.latency + 6000;
        const std::vector<float> x = BandLimited(n, c.rate, 7);
        const std::vector<float> y = RoundTrip(p, x, {256});
        // Past the start-up transient (the first samples are not band-limited).
        const int taps = c.large ? 2049 : 513;
        // Two filters of taps length ring for 2 × taps high-rate samples, which is divided by the
        // factor to get host samples. For factor 2 at 44.1 kHz: 768 + 1026 / 2 + 64 = 1345, out of
        // n = 3 × 768 + 6000 = 8304.
        const int from = c.latency + 2 * taps / c.factor + 64;
        const double err = DelayError(x, y, c.latency, from, n);
        EXPECT_LT(err, 2e-4);
        // One sample either way is far off: the latency is exact.
        EXPECT_GT(DelayError(x, y, c.latency - 1, from, n), 0.05);
        EXPECT_GT(DelayError(x, y, c.latency + 1, from, n), 0.05);
    }
}

TEST(KAudioChannelProcessor, ImpulsePeaksAtTheLatencyAndIsSymmetric)
{
    for (const Case& c : Cases)
    {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " at " << c.rate);
        KAudioChannelProcessor p;
        p.Update(c.factor, true, c.rate);
        const int n = 2 * c.latency + 512;
        std::vector<float> x(size_t(n), 0.0f);
        x[100] = 1.0f;
        // The first block ends just before the impulse, so x[100] travels alone in the one-sample
        // block, where an indexing slip at a block edge would shift the peak.
        const std::vector<float> y = RoundTrip(p, x, {100, 1, 333});
        int peak = 0;
        for (int k = 1; k < n; ++k)
            if (std::fabs(y[size_t(k)]) > std::fabs(y[size_t(peak)]))
                peak = k;
        EXPECT_EQ(peak, 100 + c.latency);
        // An ideal low-pass at 0.49 of the host rate leaves 2 × 0.49 = 0.98 of a unit impulse at
        // its centre. The transition bands of the two real filters move it slightly, hence a range
        // of 0.96 to 0.99.
        EXPECT_NEAR(y[size_t(peak)], 0.975f, 0.015f);
        // Equal values on both sides of the peak mean linear phase for the whole trip. For factor
        // 5 this also shows that the delay falls on a whole host sample.
        for (int j = 1; j < 40; ++j)
            EXPECT_NEAR(y[size_t(peak - j)], y[size_t(peak + j)], 1e-5f) << j;
    }
}

TEST(KAudioChannelProcessor, BlockSizeDoesNotChangeTheStream)
{
    struct Path
    {
        int factor;
        double rate;
        bool highQuality;
        bool normal;
    };
    const Path paths[] = {
        {2, 44100.0, true, true},  {8, 48000.0, true, true},   {3, 44100.0, true, true},
        {4, 44100.0, false, true}, {4, 44100.0, false, false},
    };
    // Noise excites the whole band, and the comparison below is for exact equality: splitting the
    // stream differently may not even alter rounding. The sizes run from one sample to 20000, far
    // beyond the filters' own blocks.
    const std::vector<float> x = Noise(40000, 3, 0.5f);
    for (const Path& path : paths)
    {
        SCOPED_TRACE(testing::Message() << "factor " << path.factor << " hq " << path.highQuality);
        // Each splitting gets its own processor with the same settings, since history from one run
        // would alter the next.
        KAudioChannelProcessor a, b, c;
        for (KAudioChannelProcessor* p : {&a, &b, &c})
        {
            p->SetNormalResampling(path.normal);
            p->Update(path.factor, path.highQuality, path.rate);
        }
        const std::vector<float> ones = RoundTrip(a, x, {1});
        const std::vector<float> big = RoundTrip(b, x, {20000});
        const std::vector<float> mixed = RoundTrip(c, x, {7, 1000, 1, 4096, 513});
        ASSERT_EQ(ones.size(), big.size());
        int differing = 0;
        for (size_t k = 0; k < x.size(); ++k)
            differing += (ones[k] != big[k]) + (mixed[k] != big[k]);
        EXPECT_EQ(differing, 0);
        // And the stream is not trivially silent.
        EXPECT_GT(*std::max_element(big.begin(), big.end()), 0.1f);
    }
}

TEST(KAudioChannelProcessor, ReconfiguringClearsTheHistory)
{
    KAudioChannelProcessor p;
    p.Update(2, true, 44100.0);
    const std::vector<float> loud = Noise(3000, 9, 0.5f);
    RoundTrip(p, loud, {512});
    // Updating with unchanged settings does nothing, so the detour through 48 kHz is what forces
    // two reconfigurations. Without it the tail of the loud noise would come out in the silence.
    p.Update(2, true, 48000.0);
    p.Update(2, true, 44100.0);
    const std::vector<float> silence(4000, 0.0f);
    const std::vector<float> y = RoundTrip(p, silence, {512});
    EXPECT_LT(*std::max_element(y.begin(), y.end()), 1e-6f);
}

TEST(KAudioChannelProcessor, AccumulateAddsToTheHostBuffer)
{
    for (bool hq : {true, false})
    {
        // Two processors receive the same input from the same fresh state, so the only difference
        // left is whether Downsample overwrites or adds to the 0.25 already in the buffer.
        KAudioChannelProcessor p, q;
        p.Update(2, hq, 44100.0);
        q.Update(2, hq, 44100.0);
        const std::vector<float> x = BandLimited(2048, 44100.0, 1);
        std::vector<float> written(x.size()), added(x.size(), 0.25f);
        p.Upsample(x.data(), 2048);
        std::copy_n(p.UpsampledBuffer(), 4096, p.OutputBuffer());
        p.Downsample(written.data(), 2048, false);
        q.Upsample(x.data(), 2048);
        std::copy_n(q.UpsampledBuffer(), 4096, q.OutputBuffer());
        q.Downsample(added.data(), 2048, true);
        for (size_t k = 0; k < x.size(); ++k)
            ASSERT_FLOAT_EQ(added[k], written[k] + 0.25f) << k;
    }
}

TEST(KAudioChannelProcessor, UpsampleZeroesTheHighRateOutput)
{
    KAudioChannelProcessor p;
    p.Update(3, true, 44100.0);
    std::vector<float> x(300, 0.5f);
    p.Upsample(x.data(), 300);
    // The first Upsample gives the buffer room for 300 × 3 = 900 samples. The sevens stand for an
    // earlier block's output, which would leak into the next one if an effect wrote only part of
    // it.
    std::fill_n(p.OutputBuffer(), 900, 7.0f);
    p.Upsample(x.data(), 300);
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ(p.OutputBuffer()[i], 0.0f) << i;
}

// Normal quality: a 20th-order Butterworth low-pass both ways, no reported latency.
TEST(KAudioChannelProcessor, IIRPathKeepsThePassBandAndRejectsImages)
{
    for (int factor : {2, 3, 4, 8})
    {
        SCOPED_TRACE(factor);
        const double rate = 44100.0;
        KAudioChannelProcessor p;
        p.Update(factor, false, rate);
        EXPECT_EQ(p.GetLatency(), 0);
        // Order 20 makes ten second-order sections, all contributing to one 20 kHz cutoff. Their Q
        // values run from 1 / (2 sin(π/40)) = 6.3727 in the first to 1 / (2 cos(π/40)) = 0.5015 in
        // the last.
        EXPECT_EQ(p.Cascade().count, 10);
        EXPECT_NEAR(p.Cascade().sections[0].q, 6.372747, 1e-6);
        EXPECT_NEAR(p.Cascade().sections[9].q, 0.501546, 1e-6);
        EXPECT_NEAR(p.Cascade().sections[0].frequency, 20000.0, 1e-6);

        // Steady-state amplitude of a tone through the round trip.
        for (double f : {100.0, 1000.0, 10000.0, 16000.0})
        {
            std::vector<float> x(16384);
            for (size_t k = 0; k < x.size(); ++k)
                x[k] = static_cast<float>(0.5 * std::sin(2 * Pi * f * double(k) / rate));
            const std::vector<float> y = RoundTrip(p, x, {512});
            // The first half is skipped so that the start-up, and what the previous tone left in
            // p, has died away. Each tone passes through 441 different phases before repeating, so
            // the largest sample lies very close to the true amplitude.
            const float peak = *std::max_element(y.begin() + 8192, y.end());
            EXPECT_NEAR(peak, 0.5f, 0.5f * 0.003f) << f;
        }

        // What the effect leaves between host Nyquist and the high-rate Nyquist is
        // removed on the way down: a tone at 1.3 × the host Nyquist.
        const double high = factor * rate;
        // At 28665 Hz the tone fits below the high-rate Nyquist even for factor 2, but plain
        // decimation would fold it to 44100 - 28665 = 15435 Hz at full level. The limit below asks
        // for at least 60 dB of rejection.
        const double f = 0.65 * rate;
        std::vector<float> y(4096);
        for (int block = 0; block < 4; ++block)
        {
            std::vector<float> silence(4096, 0.0f);
            // Called for its effect on the output buffer: it clears it, so the tone must be
            // written after this call.
            p.Upsample(silence.data(), 4096);
            float* out = p.OutputBuffer();
            for (int i = 0; i < 4096 * factor; ++i)
                out[i] = static_cast<float>(0.5 * std::sin(2 * Pi * f * double(block * 4096 * factor + i) / high));
            p.Downsample(y.data(), 4096, false);
        }
        float worst = 0.0f;
        // y holds just the last of four blocks, and its first half is left out as well, so the
        // filter's start-up does not count.
        for (size_t k = 2048; k < y.size(); ++k)
            worst = std::max(worst, std::fabs(y[k]));
        EXPECT_LT(worst, 0.5f * 1e-3f);
    }
}

TEST(KAudioChannelProcessor, IIRPathWithoutNormalResamplingOnlyDecimatesOnTheWayDown)
{
    KAudioChannelProcessor p;
    p.SetNormalResampling(false);
    p.Update(4, false, 44100.0);
    std::vector<float> x(1024, 0.0f);
    p.Upsample(x.data(), 1024);
    // A ramp shows exactly which samples survive: the first of each group of four, unfiltered, so
    // y[3] must be 12. The values are small integers, which float holds exactly.
    for (int i = 0; i < 4096; ++i)
        p.OutputBuffer()[i] = float(i);
    std::vector<float> y(1024);
    p.Downsample(y.data(), 1024, false);
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ(y[size_t(k)], float(4 * k));
}

// The way up always filters on the IIR path, also when the way down does not: with
// the switch off from the start the cascade must still be designed, or the channel
// falls silent.
TEST(KAudioChannelProcessor, IIRPathWithoutNormalResamplingStillInterpolates)
{
    KAudioChannelProcessor p;
    p.SetNormalResampling(false);
    p.Update(2, false, 44100.0);
    std::vector<float> x(8192);
    for (size_t k = 0; k < x.size(); ++k)
        x[k] = static_cast<float>(0.5 * std::sin(2 * Pi * 1000.0 * double(k) / 44100.0));
    float peak = 0.0f;
    for (int block = 0; block < 4; ++block)
    {
        p.Upsample(x.data() + 2048 * block, 2048);
        for (int i = 0; i < 4096; ++i)
            peak = std::max(peak, p.UpsampledBuffer()[i]);
    }
    // Reaching 0.5 proves more than a running cascade: the interpolated tone must also keep the
    // input's level despite the doubled sample count.
    EXPECT_NEAR(peak, 0.5f, 0.01f);
}

TEST(KFFTFilter, KaiserBetaFollowsItsFormula)
{
    EXPECT_NEAR(KFFTFilter::KaiserBeta(170.0), 17.77526, 1e-9);
    EXPECT_NEAR(KFFTFilter::KaiserBeta(50.0), 0.1102 * 41.3, 1e-12);
    EXPECT_NEAR(KFFTFilter::KaiserBeta(20.0), 0.1102 * 11.3, 1e-12);
    // The formula is 0.1102 × (attenuation - 8.7), and 20 dB still belongs to it. Just below, beta
    // drops from about 1.245 to 0, a plain rectangular window.
    EXPECT_EQ(KFFTFilter::KaiserBeta(19.99), 0.0);
}

TEST(KFFTFilter, KaiserWindowMatchesTheBesselFormula)
{
    const double beta = 17.77526;
    for (int n : {1, 2, 513, 2049})
    {
        std::vector<float> w(static_cast<size_t>(n));
        KFFTFilter::KaiserWindow(w.data(), n, beta);
        const int m = n / 2;
        for (int i : {0, n / 4, m, n - 1})
        {
            const double d = double(i - m);
            // The width is n, not n - 1. For n = 513 the ends have d = ±256 and r ≈ 0.0039, so the
            // window stops slightly above 1 / I0(beta); for n = 2 the first point gives r = 0. The
            // max keeps rounding from sending a negative value to the square root.
            const double r = std::max(0.0, 1.0 - 4.0 * d * d / (double(n) * n));
            const double expected = std::cyl_bessel_i(0.0, beta * std::sqrt(r)) / std::cyl_bessel_i(0.0, beta);
            EXPECT_NEAR(w[size_t(i)], expected, 1e-6 * std::max(1.0, expected)) << n << " " << i;
        }
        EXPECT_FLOAT_EQ(w[size_t(m)], 1.0f);
    }
}

TEST(KFFTFilter, DesignedKernelReachesTheStopBandAttenuation)
{
    struct Design
    {
        int block;
        int taps;
        double high;
        double host;
    };
    const Design designs[] = {
        {512, 513, 88200.0, 44100.0}, {512, 513, 176400.0, 44100.0}, {2048, 2049, 384000.0, 48000.0}};
    for (const Design& d : designs)
    {
        SCOPED_TRACE(d.high);
        KFFTFilter filter(d.block);
        const float cutoff = static_cast<float>(0.49 * d.host);
        // A negative transition width sets no limit on the length, so the requested taps are kept.
        filter.Design(cutoff, d.high, d.taps, -1.0, true);
        ASSERT_EQ(filter.Taps(), d.taps);
        const float* h = filter.Kernel();
        // Linear phase: symmetric about the centre.
        for (int t = 1; t <= d.taps / 2; ++t)
            ASSERT_EQ(h[d.taps / 2 - t], h[d.taps / 2 + t]);
        // Kaiser's estimate of the transition width for this length and attenuation.
        const double transition = (170.0 - 7.95) / (2.285 * (d.taps - 1)) / (2 * Pi) * d.high;
        double stopWorst = -1000.0;
        for (double f = cutoff + 0.6 * transition; f < d.high / 2; f += d.high / 20000.0)
            stopWorst = std::max(stopWorst, ResponseDb(h, d.taps, f, d.high));
        EXPECT_LT(stopWorst, -120.0);
        // A host-rate signal up to 0.45 of the host rate passes unchanged.
        double passWorst = 0.0;
        for (double f = 0.0; f < 0.45 * d.host; f += d.host / 500.0)
            passWorst = std::max(passWorst, std::fabs(ResponseDb(h, d.taps, f, d.high)));
        EXPECT_LT(passWorst, 1e-3);
        // The spectrum used for the convolution is that of the kernel: its DC bin is
        // the sum of the taps.
        double sum = 0.0;
        for (int i = 0; i < d.taps; ++i)
            sum += h[i];
        EXPECT_NEAR(filter.Spectrum()[0], sum, 1e-5);
        EXPECT_GT(filter.WindowSum(), 0.0f);
    }
}

TEST(KFFTFilter, TapsAreOddAndBounded)
{
    KFFTFilter filter(512);
    filter.Design(1000.0f, 44100.0, 100, -1.0, true);
    // An even request moves up to the next odd count, which has a centre tap and so a whole-sample
    // delay. The upper bound is the block size plus one, 513 here, and the lower bound is a single
    // tap.
    EXPECT_EQ(filter.Taps(), 101);
    filter.Design(1000.0f, 44100.0, 100000, -1.0, true);
    EXPECT_EQ(filter.Taps(), 513);
    filter.Design(1000.0f, 44100.0, -8, -1.0, true);
    EXPECT_EQ(filter.Taps(), 1);
    // A transition width limits the length: 180 / (2000 / 44100 · 14.357...) = 276.4.
    filter.Design(1000.0f, 44100.0, 513, 2000.0, true);
    EXPECT_EQ(filter.Taps(), 277);
}

TEST(KFFTFilter, UnusableRatePassesTheSignalWithTheSameDelay)
{
    KFFTFilter filter(512);
    filter.Design(1000.0f, 0.0, 513, -1.0, true);
    KSampleBlockQueue q(512);
    std::vector<float> x = Noise(4096, 5, 0.5f), y(4096);
    filter.Process(q, x.data(), y.data(), 4096);
    // Samples before Delay() have no input to match and are only required to be finite, as a
    // division by the zero rate could otherwise spread NaN through the output.
    for (int k = filter.Delay(); k < 4096; ++k)
        ASSERT_NEAR(y[size_t(k)], x[size_t(k - filter.Delay())], 1e-5f);
    for (float v : y)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(KFFTFilter, ProcessMatchesDirectConvolution)
{
    KFFTFilter filter(512);
    filter.Design(5000.0f, 48000.0, 513, -1.0, true);
    KSampleBlockQueue q(512);
    const std::vector<float> x = Noise(3000, 11, 0.5f);
    std::vector<float> y(x);
    // y starts as a copy of x, so the original input survives the in-place run for the direct sum
    // below.
    filter.Process(q, y.data(), y.data(), 3000);  // in place
    const float* h = filter.Kernel();
    // The step of 37 shares no factor with the 512-sample block, so the checks land on varying
    // positions within it.
    for (int k = 600; k < 3000; k += 37)
    {
        // y[k] = sum h[i] x[k - B - i]
        double expected = 0.0;
        for (int i = 0; i < 513; ++i)
        {
            // The queue adds one full block of 512 before the taps apply. At k = 600 this is 88 -
            // i, so only taps 0 to 88 meet real input and the rest see the silence before the
            // start.
            const int j = k - 512 - i;
            if (j >= 0)
                expected += double(h[i]) * x[size_t(j)];
        }
        ASSERT_NEAR(y[size_t(k)], expected, 2e-5) << k;
    }
}

TEST(KAudioChannelProcessor, AudioPathAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    {
        // Proves that the counter notices a growing list; otherwise a count of zero further down
        // would say nothing.
        KTestAllocations::Scope probe;
        KList<float> list;
        list.AddRepeated(100, 0.0f);
        ASSERT_GT(probe.Made(), 0) << "the counter must see list growth";
    }
    struct Path
    {
        int factor;
        double rate;
        bool highQuality;
        bool reserveFirst;  // the room reserved survives later configurations
    };
    for (const Path& path : {Path{2, 44100.0, true, false}, Path{8, 48000.0, true, true},
                             Path{3, 44100.0, false, false}, Path{4, 44100.0, true, true}})
    {
        SCOPED_TRACE(path.factor);
        KAudioChannelProcessor p;
        if (path.reserveFirst)
        {
            // Room is requested in host samples before the final factor is known. For the factor 8
            // path it must still suffice for 4096 × 8 = 32768 high-rate samples after two
            // configurations.
            p.Reserve(4096);
            p.Update(2, false, 96000.0);
        }
        p.Update(path.factor, path.highQuality, path.rate);
        if (!path.reserveFirst)
            p.Reserve(4096);
        const std::vector<float> x = Noise(4096, 1, 0.5f);
        std::vector<float> y(4096);
        // Opened after the configuration and the test's own vectors, so their allocations are not
        // counted.
        KTestAllocations::Scope scope;
        for (int n : {4096, 1, 17, 512, 4096, 2000, 3})
        {
            p.Upsample(x.data(), n);
            std::copy_n(p.UpsampledBuffer(), size_t(n) * size_t(path.factor), p.OutputBuffer());
            // Odd sizes add to the host buffer and even ones overwrite it, so both ways of writing
            // are covered.
            p.Downsample(y.data(), n, (n & 1) != 0);
        }
        EXPECT_EQ(scope.Made(), 0);
    }
    // Without Reserve, only a block longer than any before may grow the buffers.
    KAudioChannelProcessor p;
    p.Update(4, true, 44100.0);
    const std::vector<float> x = Noise(1024, 2, 0.5f);
    std::vector<float> y(1024);
    // This first pass may grow the buffers and stays outside the counted scope; the repeats at the
    // same length must then find everything in place.
    p.Upsample(x.data(), 1024);
    p.Downsample(y.data(), 1024, false);
    KTestAllocations::Scope scope;
    for (int i = 0; i < 5; ++i)
    {
        p.Upsample(x.data(), 1024);
        p.Downsample(y.data(), 1024, false);
    }
    EXPECT_EQ(scope.Made(), 0);
}
