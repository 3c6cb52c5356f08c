/*
 * Feeds generated tones, noise and silence through the spectral analyser and compares the display
 * spectrum with levels worked out by hand. A typical test builds an analyser with MakeAnalyzer,
 * pushes samples in blocks through Feed, reads one curve with Spectrum and looks at the peak in
 * decibels. Curves are numbered by kind: 0 moving average, 1 average since reset, 2 falling peak
 * hold, 3 peak since reset. Further tests cover framing, channel modes, the conditions under which
 * analysis runs, and what the feeding thread may do: it must neither allocate nor wait for a
 * reader's lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "equalizer/KAnalyzerEngine.h"

namespace
{

constexpr double Pi = 3.14159265358979323846;
constexpr int Points = 1024;
// Only its address is used, as a display that is not null. Without a display the analyser does not
// analyse what it is fed.
int displayToken = 0;

// Applies the settings before Reconfigure, which puts them into effect, and then attaches a
// display so that feeding has a result. The hook is a plain function pointer, so the lambdas
// passed to it cannot capture; tests that vary a setting hand it over through a static variable.
std::unique_ptr<KSpectralAnalyzerAdvanced> MakeAnalyzer(double rate,
                                                        void (*adjust)(KSpectralAnalyzerAdvanced&) = nullptr)
{
    auto an = std::make_unique<KSpectralAnalyzerAdvanced>();
    if (adjust)
        adjust(*an);
    an->Reconfigure(rate, true);
    an->SetDisplay(&displayToken);
    return an;
}

// Deterministic generators.
struct Sine
{
    // The sample counter n runs on between calls, so the phase is continuous across blocks and
    // across separate feeds of the same generator.
    double frequency, rate, amplitude;
    int64_t n = 0;
    float Next() { return float(amplitude * std::sin(2.0 * Pi * frequency * double(n++) / rate)); }
};

struct Noise
{
    uint32_t x = 12345;
    // Uniform in -1 .. 1 (variance 1/3).
    float Next()
    {
        // Unsigned arithmetic wraps modulo 2^32 by definition. Read as a signed number and divided
        // by 2^31, the state covers the range from -1 to 1.
        x = x * 1664525u + 1013904223u;
        return float(int32_t(x)) / 2147483648.0f;
    }
};

// Turns white noise into pink by adding up several one-pole filters with staggered corner
// frequencies, whose sum falls by about 3 dB per octave.
struct Pink
{
    Noise white;
    double b[7] = {};
    float Next()
    {
        const double w = white.Next();
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        // b[6] still holds the scaled white sample of the previous call here. It is replaced only
        // after the sum, so the two lines must stay in this order.
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        return float(pink * 0.11);
    }
};

// Feeds count samples per channel in blocks of `block` (mono: channels = 1).
template <class Gen>
void Feed(KSpectralAnalyzerAdvanced& an, Gen& left, int64_t count, int block = 512)
{
    std::vector<float> buffer(block);
    float* channels[1] = {buffer.data()};
    for (int64_t done = 0; done < count; done += block)
    {
        // The last block may be shorter: 44100 samples in blocks of 1000 end with one of 100.
        // Exactly count samples are drawn from the generator, which keeps frame counts
        // predictable.
        const int n = int(std::min<int64_t>(block, count - done));
        for (int i = 0; i < n; ++i)
            buffer[i] = left.Next();
        an.FeedAnalyzer(channels, n, 1);
    }
}

struct Silence
{
    float Next() { return 0.0f; }
};

std::vector<float> Spectrum(KSpectralAnalyzerAdvanced& an, int kind, int channel = 0)
{
    std::vector<float> out(Points);
    an.GetChannelSpectrum(channel, out.data(), kind);
    return out;
}

// The clamp keeps the logarithm finite: a magnitude of 0 reads as -600 dB. Tests for an empty peak
// hold count on a value that low.
double dB(double v) { return 20.0 * std::log10(std::max(v, 1e-30)); }

int ArgMax(const std::vector<float>& v) { return int(std::max_element(v.begin(), v.end()) - v.begin()); }

double PointFrequency(const KSpectralAnalyzerAdvanced& an, int i) { return an.MainMapper().Frequency(i); }

// ---------------------------------------------------------------- sine peaks

struct SineCase
{
    double rate;
    double frequency;
    double amplitude;
};

TEST(KSpectralAnalyzer, SinePeakAtItsFrequencyAndLevel)
{
    const SineCase cases[] = {
        {44100, 1000, 1.0},  {44100, 5123.4, 0.25}, {44100, 15000, 0.5}, {44100, 187.3, 0.1},
        {48000, 1000, 1.0},  {48000, 7777.7, 0.5},  {48000, 440, 0.01},  {96000, 1000, 1.0},
        {96000, 12345, 0.3}, {96000, 19000, 0.8},   {192000, 3000, 0.5}, {192000, 17000, 1.0},  // decimated to 96 kHz
    };
    for (const SineCase& c : cases)
    {
        auto an = MakeAnalyzer(c.rate);
        Sine sine{c.frequency, c.rate, c.amplitude};
        Feed(*an, sine, int64_t(c.rate * 0.5));
        const std::vector<float> s = Spectrum(*an, 0);
        const int peak = ArgMax(s);
        const double analysisRate = an->AnalysisRate();
        const double binWidth = analysisRate / an->FFTSize();
        // Allows 0.6 of a bin or one percent of the frequency, whichever is larger. With bins
        // 10.77 Hz apart that is 6.5 Hz for the 187.3 Hz tone and 10 Hz for the 1000 Hz tone.
        const double tolerance = std::max(0.6 * binWidth, 0.01 * c.frequency);
        EXPECT_NEAR(PointFrequency(*an, peak), c.frequency, tolerance) << c.rate << " Hz, " << c.frequency << " Hz";
        // Hann: a sine of amplitude A reads A/2; between bins it loses up to 1.42 dB.
        // Where the display points lie closer than one bin, they interpolate the
        // bins geometrically: a point half its spacing away from the peak bin
        // loses up to half the 6 dB step to the next bin as well.
        const double spacing = PointFrequency(*an, peak + 1) - PointFrequency(*an, peak);
        // Display points half a bin apart allow 1.51 dB of extra loss; points a full bin or more
        // apart allow none, since no interpolation between bins is assumed there.
        const double interpolationLoss = 3.02 * std::min(1.0, spacing / binWidth) * (spacing < binWidth ? 1.0 : 0.0);
        const double expected = dB(c.amplitude / 2.0);
        EXPECT_LE(dB(s[peak]), expected + 0.2) << c.rate << " Hz, " << c.frequency << " Hz";
        EXPECT_GE(dB(s[peak]), expected - 1.45 - interpolationLoss) << c.rate << " Hz, " << c.frequency << " Hz";
        // Far from the tone the spectrum is far below it.
        const int far = peak > Points / 2 ? peak - 300 : peak + 300;
        // The comparison point lies 300 points towards the middle, so its index stays inside the
        // row: a peak above 512 gives at least 213, any other at most 812.
        EXPECT_LT(dB(s[far]), expected - 60.0) << c.rate << " Hz, " << c.frequency << " Hz";
    }
}

TEST(KSpectralAnalyzer, SuperResolutionResolvesLowTonesWithTheShortFrame)
{
    const SineCase cases[] = {{44100, 45.0, 0.5}, {44100, 300.0, 0.5}, {44100, 6000.0, 0.5}, {48000, 100.0, 1.0}};
    for (const SineCase& c : cases)
    {
        auto an = MakeAnalyzer(c.rate, [](KSpectralAnalyzerAdvanced& a) {
            a.SuperResolution = 1;
            a.FFTSizePow = 16;  // ignored: super-resolution works with 2048 points
        });
        EXPECT_EQ(an->FFTSize(), 2048);
        Sine sine{c.frequency, c.rate, c.amplitude};
        // The deepest level runs at 1/16 of the rate, so its 2048 points span 32768 input samples,
        // or 0.74 s at 44100 Hz. Three seconds fill that frame with room to spare.
        Feed(*an, sine, int64_t(c.rate * 3.0));
        // Index 4 is that deepest level. Unless it has analysed a frame, the check at 45 Hz would
        // say nothing about the fine resolution.
        EXPECT_GT(an->ChannelState(0).framesAnalysed[4], 0);
        const std::vector<float> s = Spectrum(*an, 0);
        const int peak = ArgMax(s);
        // 2048 points at 44.1 kHz are 21.5 Hz apart; the deepest level makes them 1.35 Hz.
        EXPECT_NEAR(PointFrequency(*an, peak), c.frequency, std::max(2.0, 0.03 * c.frequency)) << c.frequency;
        EXPECT_NEAR(dB(s[peak]), dB(c.amplitude / 2.0), 2.0) << c.frequency;
    }
}

// ---------------------------------------------------------------- noise

// The median of the display points between two frequencies, in dB.
std::vector<double> Band(const KSpectralAnalyzerAdvanced& an, const std::vector<float>& s, double lo, double hi,
                         std::vector<double>* octaves = nullptr)
{
    // Returns the level of each point whose frequency lies in the closed range. The optional
    // second vector gets log2 of the frequency in step, so entries with the same index belong to
    // the same point.
    std::vector<double> values;
    for (int i = 0; i < Points; ++i)
    {
        const double f = PointFrequency(an, i);
        if (f >= lo && f <= hi)
        {
            values.push_back(dB(s[i]));
            if (octaves)
                octaves->push_back(std::log2(f));
        }
    }
    return values;
}

// Takes a copy, so sorting leaves the caller's order alone. The vector must not be empty; with an
// even number of values the upper of the two middle ones is returned.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

TEST(KSpectralAnalyzer, WhiteNoiseAveragesFlatAtItsLevel)
{
    for (double rate : {44100.0, 96000.0})
    {
        auto an = MakeAnalyzer(rate, [](KSpectralAnalyzerAdvanced& a) {
            a.OverlapPow = 0;  // independent frames
            a.Kinds[1].Enabled = 1;
        });
        Noise noise;
        // Twelve seconds at 44100 Hz are 529200 samples, or 129 whole frames of 4096 points
        // without overlap.
        Feed(*an, noise, int64_t(rate * 12.0), 1000);
        const std::vector<float> s = Spectrum(*an, 1);  // average since the start
        const std::vector<double> band = Band(*an, s, 200.0, 18000.0);
        const double median = Median(band);
        // Uniform noise of variance 1/3 through the Hann window: the mean of ln|X|
        // lies γ/2 nepers (2.507 dB) below the rms level σ·sqrt(Σw²)/Σw.
        const KSignalWindow& w = an->Window();
        double sum = 0, squares = 0;
        for (int i = 0; i < w.GetSize(); ++i)
        {
            sum += w.Data()[i];
            squares += double(w.Data()[i]) * w.Data()[i];
        }
        // Dividing by the window's sum matches the scale on which a sine of amplitude A reads A/2,
        // and makes the result independent of the window's own gain. For a 4096-point Hann window
        // this is -4.77 - 34.36 - 2.51, about -41.6 dB.
        const double expected = dB(std::sqrt(1.0 / 3.0) * std::sqrt(squares) / sum) - 2.507;
        EXPECT_NEAR(median, expected, 0.5) << rate;
        // Averaged over ~130 frames a bin varies by about 0.5 dB; a point takes
        // the largest of up to a few dozen bins.
        for (double v : band)
            ASSERT_NEAR(v, median, 1.8) << rate;
    }
}

TEST(KSpectralAnalyzer, PinkNoiseFallsAtTheDefaultSlope)
{
    auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) {
        a.OverlapPow = 0;
        a.Kinds[1].Enabled = 1;
    });
    Pink pink;
    Feed(*an, pink, 44100 * 12, 1000);
    const std::vector<float> s = Spectrum(*an, 1);
    std::vector<double> octaves;
    const std::vector<double> band = Band(*an, s, 100.0, 12000.0, &octaves);
    // Least-squares slope in dB per octave.
    const double n = double(band.size());
    const double mx = std::accumulate(octaves.begin(), octaves.end(), 0.0) / n;
    const double my = std::accumulate(band.begin(), band.end(), 0.0) / n;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < band.size(); ++i)
    {
        sxy += (octaves[i] - mx) * (band[i] - my);
        sxx += (octaves[i] - mx) * (octaves[i] - mx);
    }
    // Divides the covariance of level and octave by the variance of the octaves. The band from 100
    // to 12000 Hz spans 6.9 octaves, so the divisor is well away from zero.
    const double slope = sxy / sxx;
    KAnalyzerSettings defaults;
    // The display adds Slope dB per octave, so pink noise shows flat.
    EXPECT_NEAR(slope, -defaults.Slope, 0.4);
}

// ---------------------------------------------------------------- averaging and peak hold

// A tone analysed in whole frames: OverlapPow 0 makes every frame either all
// tone or all silence.
struct FrameFeeder
{
    std::unique_ptr<KSpectralAnalyzerAdvanced> an;
    Sine tone{3000.0, 44100.0, 0.5};  // where every display point takes the maximum of its bins
    int n = 0;
    int point = 0;

    FrameFeeder(double averageLength, int kind)
    {
        // Carries the constructor's arguments into the capture-free lambda. The variables are
        // shared by all feeders, which works because MakeAnalyzer runs the lambda at once, before
        // another feeder can overwrite them.
        static double length;
        static int k;
        length = averageLength;
        k = kind;
        an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) {
            a.OverlapPow = 0;
            a.AverageLength = length;
            for (int i = 0; i < 4; ++i)
                a.Kinds[i].Enabled = i == k;
        });
        n = an->FFTSize();
    }
    // Feeds whole multiples of the frame length, so with no overlap a change of amplitude falls
    // exactly on a frame boundary. Mixing in feeds of another length would shift later frames off
    // it.
    void ToneFrames(int frames, double amplitude = 0.5)
    {
        tone.amplitude = amplitude;
        Feed(*an, tone, int64_t(frames) * n, n);
    }
    void SilentFrames(int frames)
    {
        Silence z;
        Feed(*an, z, int64_t(frames) * n, n);
    }
    // The first call picks the display point with the highest level and keeps it; later calls read
    // that same point even after the tone has gone. The first call must therefore come after tone
    // frames and not after silence. A point of 0 means not chosen yet.
    double Level(int kind)
    {
        const std::vector<float> s = Spectrum(*an, kind);
        if (point == 0)
            point = ArgMax(s);
        return dB(s[point]);
    }
};

TEST(KSpectralAnalyzer, MovingAverageSpansItsTimeInFrames)
{
    // 44100 Hz, N = 4096, no overlap: 10.77 frames per second.
    const struct
    {
        double averageLength;
        // The time multiplied by the frame rate, cut to a whole number and at least 1. 0.05 s
        // gives 0.54 and so 1, 0.3 s gives 3.23 and so 3, 1 s gives 10.
        int frames;
    } cases[] = {{0.05, 1}, {0.1, 1}, {0.3, 3}, {0.5, 5}, {1.0, 10}};
    for (const auto& c : cases)
    {
        FrameFeeder f(c.averageLength, 0);
        auto* average = dynamic_cast<KAnalyzerBlockProcessorAverage*>(f.an->ChannelState(0).Processor(0, 0));
        ASSERT_NE(average, nullptr);
        EXPECT_EQ(average->HistoryLength(), c.frames) << c.averageLength;
        // Two frames more than the history holds, so that it contains nothing but tone before the
        // silence starts.
        f.ToneFrames(c.frames + 2);
        const double tone = f.Level(0);
        EXPECT_NEAR(tone, dB(0.25), 1.6);
        // The tone stays in the average until `frames` silent frames have replaced it.
        f.SilentFrames(c.frames - 1);
        const double fading = f.Level(0);
        EXPECT_GT(fading, -190.0) << c.averageLength;
        if (c.frames > 1)
        {
            // One tone row is left among the silent ones. With 5 frames and a tone near -12 dB,
            // the average is -12 - 188 * 4/5, about -162 dB, since silence counts as -200 dB.
            EXPECT_NEAR(fading, tone + (dB(1e-10) - tone) * (c.frames - 1) / c.frames, 0.5) << c.averageLength;
        }
        f.SilentFrames(1);
        EXPECT_NEAR(f.Level(0), dB(1e-10), 0.01) << c.averageLength;
    }
}

TEST(KSpectralAnalyzer, AverageOfAPartlyFilledHistoryIsTheMeanOfItsRows)
{
    FrameFeeder f(0.4, 0);  // 4 frames
    f.ToneFrames(1, 0.5);
    const double first = f.Level(0);
    f.ToneFrames(1, 0.05);  // 20 dB lower
    // The mean in dB of the two rows, not of four.
    EXPECT_NEAR(f.Level(0), first - 10.0, 0.3);
}

TEST(KSpectralAnalyzer, InfiniteAverageCountsEveryFrameSinceReset)
{
    FrameFeeder f(0.1, 1);
    f.ToneFrames(1);
    const double tone = f.Level(1);
    f.SilentFrames(3);
    // One tone row and three silent ones: (-12 - 600) / 4 is about -153 dB. The mean is taken over
    // logarithms, so silent rows weigh heavily.
    EXPECT_NEAR(f.Level(1), (tone + 3 * dB(1e-10)) / 4, 0.3);
    // The reset drops the four earlier rows. Otherwise the two tone frames fed next would give a
    // mean still pulled down by the silence.
    f.an->ResetAnalysis();
    EXPECT_NEAR(f.Level(1), dB(1e-10), 0.01);  // nothing since the reset
    f.ToneFrames(2);
    EXPECT_NEAR(f.Level(1), tone, 0.3);
}

TEST(KSpectralAnalyzer, PeakHoldFallsOneNeperPerSecond)
{
    const double fps = 44100.0 / 4096.0;
    const int silentFrames[] = {1, 5, 10, 21};
    FrameFeeder f(0.1, 2);
    f.ToneFrames(1);
    const double peak = f.Level(2);
    int done = 0;
    for (int s : silentFrames)
    {
        // The counts in silentFrames are totals since the tone, so only the difference is fed: 1,
        // 4, 5 and 11 frames.
        f.SilentFrames(s - done);
        // A fall of one neper is 20 / ln 10 = 8.686 dB. After 21 frames, or 1.95 s, the held value
        // has lost 16.9 dB.
        done = s;
        // 8.686 dB per second, counted in frames.
        EXPECT_NEAR(f.Level(2), peak - 8.6859 * s / fps, 0.05) << s << " silent frames";
    }
    // A louder row replaces the held value at once.
    f.ToneFrames(1, 1.0);
    EXPECT_NEAR(f.Level(2), peak + 6.02, 0.3);
}

TEST(KSpectralAnalyzer, InfinitePeakHoldNeverFalls)
{
    FrameFeeder f(0.1, 3);
    f.ToneFrames(1);
    const double peak = f.Level(3);
    // 30 frames last 2.8 s, in which the falling hold of kind 2 would lose about 24 dB.
    f.SilentFrames(30);
    EXPECT_NEAR(f.Level(3), peak, 1e-4);
    f.an->ResetAnalysis();
    EXPECT_LT(f.Level(3), -500.0);  // e^-400 is 0 in single precision
}

// ---------------------------------------------------------------- framing, channels, gate

TEST(KSpectralAnalyzer, DefaultFramingHopsByAQuarterFrame)
{
    auto an = MakeAnalyzer(44100);
    KAnalyzerChannelState& a = an->ChannelState(0);
    EXPECT_EQ(an->FFTSize(), 4096);
    // 4096 - 1024 = 3072 samples stay in the buffer from one frame to the next.
    EXPECT_EQ(a.overlap, 3072);
    auto* average = dynamic_cast<KAnalyzerBlockProcessorAverage*>(a.Processor(0, 0));
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->HistoryLength(), 4);  // trunc(43.07 · 0.1)
    Silence z;
    Feed(*an, z, 44100, 441);
    // The first frame needs 4096 samples and each further one 1024. The remaining 40004 samples
    // make 39 hops, so 40 frames in all, with 68 samples left over.
    EXPECT_EQ(a.framesAnalysed[0], 1 + (44100 - 4096) / 1024);
    // The 3072 kept samples and the 68 left over: 3140.
    EXPECT_EQ(a.levels[0].fill, 3072 + (44100 - 4096) % 1024);
    // The second index is the kind. Kind 1 is off by default, so no processor exists for it, and
    // callers must expect null.
    EXPECT_EQ(a.Processor(0, 1), nullptr);
    EXPECT_EQ(a.Processor(1, 0), nullptr);
}

TEST(KSpectralAnalyzer, DecimationKeepsItsPhaseAcrossBlocks)
{
    auto an = MakeAnalyzer(192000);
    EXPECT_EQ(an->DecimationFactor(), 2);
    EXPECT_DOUBLE_EQ(an->AnalysisRate(), 96000.0);
    KAnalyzerLevel& level = an->ChannelState(0).levels[0];
    Silence z;
    Feed(*an, z, 512, 512);
    EXPECT_EQ(level.fill, 256);
    // An odd length makes the following block start at stream sample 1023, an odd position. If the
    // phase began again with each block, that block would add 256 samples instead of 255.
    Feed(*an, z, 511, 511);
    EXPECT_EQ(level.fill, 256 + 256);  // stream samples 512, 514, ..., 1022
    Feed(*an, z, 511, 511);
    EXPECT_EQ(level.fill, 512 + 255);  // 1534 samples in all: the 767 even ones
}

TEST(KSpectralAnalyzer, ChannelModesChooseWhatIsAnalysed)
{
    struct Case
    {
        int mode;
        double left, right;
        double expectA, expectB;  // amplitudes seen; < 0: nothing
    };
    const Case cases[] = {
        {KAnalyzerChannelLeft, 0.5, 0.0, 0.5, -1},  {KAnalyzerChannelRight, 0.0, 0.5, 0.5, -1},
        {KAnalyzerChannelRight, 0.5, 0.0, 0.0, -1}, {KAnalyzerChannelMix, 0.5, 0.0, 0.25, -1},  // 6 dB lower
        {KAnalyzerChannelMix, 0.5, 0.5, 0.5, -1},   {KAnalyzerChannelLeftAndRight, 0.5, 0.1, 0.5, 0.1},
    };
    for (const Case& c : cases)
    {
        static int mode;
        // Must be set before MakeAnalyzer, whose lambda reads it.
        mode = c.mode;
        auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) { a.AnalyzerChannelMode = mode; });
        Sine l{3000, 44100, c.left}, r{3000, 44100, c.right};
        std::vector<float> left(512), right(512);
        float* channels[2] = {left.data(), right.data()};
        // 40 blocks of 512 are 20480 samples, enough to fill the default four-row average with
        // tone.
        for (int b = 0; b < 40; ++b)
        {
            for (int i = 0; i < 512; ++i)
            {
                left[i] = l.Next();
                right[i] = r.Next();
            }
            an->FeedAnalyzer(channels, 512, 2);
        }
        const std::vector<float> sa = Spectrum(*an, 0, 0);
        const int peak = ArgMax(sa);
        if (c.expectA > 0)
            EXPECT_NEAR(dB(sa[peak]), dB(c.expectA / 2), 1.6) << "mode " << c.mode;
        else
            EXPECT_LT(dB(sa[peak]), -150.0) << "mode " << c.mode;
        if (c.expectB > 0)
        {
            const std::vector<float> sb = Spectrum(*an, 0, 1);
            // Both channels carry the same frequency, so the second is read at the first one's
            // peak. The difference must be that of the amplitudes: 0.1 against 0.5 is -14 dB.
            EXPECT_NEAR(dB(sb[peak]) - dB(sa[peak]), dB(c.expectB) - dB(c.expectA), 0.1);
            EXPECT_TRUE(an->CurveVisible(1, 0));
        }
        else
        {
            // With one analysed signal the second channel state stays idle, and its curve must not
            // be drawn either.
            EXPECT_EQ(an->ChannelState(1).framesAnalysed[0], 0);
            EXPECT_FALSE(an->CurveVisible(1, 0));
        }
    }
}

TEST(KSpectralAnalyzer, MixOfManyChannelsIsTheirMean)
{
    auto an = MakeAnalyzer(44100);
    Sine tone{2000, 44100, 0.9};
    std::vector<float> ch[3] = {std::vector<float>(512), std::vector<float>(512), std::vector<float>(512)};
    float* channels[3] = {ch[0].data(), ch[1].data(), ch[2].data()};
    for (int b = 0; b < 40; ++b)
    {
        for (int i = 0; i < 512; ++i)
            ch[0][i] = tone.Next();
        // Only the first channel carries the tone; the other two stay at zero. The mean has a
        // third of the amplitude, 0.3, and reads 0.15 or -16.5 dB.
        an->FeedAnalyzer(channels, 512, 3);
    }
    const std::vector<float> s = Spectrum(*an, 0);
    EXPECT_NEAR(dB(s[ArgMax(s)]), dB(0.9 / 3 / 2), 1.6);
}

TEST(KSpectralAnalyzer, NothingIsAnalysedOutsideTheGate)
{
    const struct
    {
        const char* what;
        void (*adjust)(KSpectralAnalyzerAdvanced&);
        bool display;
        // 1 if anything was analysed and 0 if not, rather than a number of frames.
        int64_t expected;
    } cases[] = {
        {"open", [](KSpectralAnalyzerAdvanced&) {}, true, 1},
        {"no display", [](KSpectralAnalyzerAdvanced&) {}, false, 0},
        {"frozen", [](KSpectralAnalyzerAdvanced& a) { a.Freeze = 1; }, true, 0},
        {"disabled", [](KSpectralAnalyzerAdvanced& a) { a.Enabled = 0; }, true, 0},
        {"sonogram only",
         [](KSpectralAnalyzerAdvanced& a) {
             a.Enabled = 0;
             a.SonogramEnabled = 1;
         },
         true, 1},
        {"unknown mode", [](KSpectralAnalyzerAdvanced& a) { a.AnalyzerChannelMode = 7; }, true, 1},  // clamped to 3
    };
    for (const auto& c : cases)
    {
        auto an = MakeAnalyzer(44100, c.adjust);
        if (!c.display)
            an->SetDisplay(nullptr);
        std::vector<float> left(4096, 0.1f), right(4096, 0.1f);
        float* channels[2] = {left.data(), right.data()};
        an->FeedAnalyzer(channels, 4096, 2);
        // Silence has to respect the same conditions as samples. Each of the two calls brings a
        // full frame of 4096, so an open gate shows in the count either way.
        an->FeedSilence(4096);
        const int64_t frames = an->ChannelState(0).framesAnalysed[0];
        EXPECT_EQ(frames > 0 ? 1 : 0, c.expected) << c.what;
    }
    // With the sonogram alone the average is kept (its rows), but no curve shows.
    auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) {
        a.Enabled = 0;
        a.SonogramEnabled = 1;
    });
    EXPECT_NE(an->ChannelState(0).Processor(0, 0), nullptr);
    EXPECT_FALSE(an->CurveVisible(0, 0));
    EXPECT_TRUE(an->SonogramVisible());
}

TEST(KSpectralAnalyzer, SilenceFeedsTheSameFramesAsZeroSamples)
{
    // The higher rate is decimated by two, so skipped samples have to be counted alike for silence
    // and for real zeros.
    for (double rate : {44100.0, 192000.0})
    {
        auto a = MakeAnalyzer(rate);
        auto b = MakeAnalyzer(rate);
        Silence z;
        Feed(*a, z, 30000, 500);
        for (int i = 0; i < 60; ++i)
            b->FeedSilence(500);
        EXPECT_EQ(a->ChannelState(0).framesAnalysed[0], b->ChannelState(0).framesAnalysed[0]) << rate;
        EXPECT_EQ(a->ChannelState(0).levels[0].fill, b->ChannelState(0).levels[0].fill) << rate;
    }
}

// ---------------------------------------------------------------- peaks, deharmonize, prefilter

TEST(KSpectralAnalyzer, PeakDetectionKeepsPeaksAndLowersTheRest)
{
    // A click with a rectangular window has a flat spectrum: no bin is a peak.
    auto flat = [](double detection) {
        static double d;
        d = detection;
        auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) {
            a.WindowType = 0;
            a.OverlapPow = 0;
            a.PeakDetection = d;
        });
        std::vector<float> block(4096, 0.0f);
        // A single unit sample has the same magnitude in every bin. The window must be rectangular
        // for this, because a Hann window is zero at its first sample and would remove the click.
        block[0] = 1.0f;
        float* channels[1] = {block.data()};
        an->FeedAnalyzer(channels, 4096, 1);
        return Spectrum(*an, 0);
    };
    const std::vector<float> plain = flat(0.0), sharpened = flat(1.0), half = flat(0.5);
    for (int i : {100, 500, 900})
    {
        // The full setting lowers a bin that is no peak by 120 dB, and half the setting by 60 dB.
        // The click reads 1/4096 or -72 dB, so even -192 dB stays above the -200 dB of silence and
        // the drop shows in full.
        EXPECT_NEAR(dB(sharpened[i]) - dB(plain[i]), -120.0, 0.1) << i;
        EXPECT_NEAR(dB(half[i]) - dB(plain[i]), -60.0, 0.1) << i;
    }

    // A tone keeps its peak; what lies more than the threshold below it falls.
    static double d;
    for (double detection : {0.0, 1.0})
    {
        d = detection;
        auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) { a.PeakDetection = d; });
        Sine tone{3000, 44100, 0.5};
        Feed(*an, tone, 22050);
        const std::vector<float> s = Spectrum(*an, 0);
        const int peak = ArgMax(s);
        EXPECT_NEAR(dB(s[peak]), dB(0.25), 1.6) << detection;
    }
}

TEST(KSpectralAnalyzer, DeharmonizeKeepsTheMaximum)
{
    KSpectralAnalyzer engine;
    std::vector<float> v(2048);
    // Two combs over a base of 0.01: values of 0.51 at 10, 110, 210 and so on, and of 0.31 at 30,
    // 130, 230 and so on. The largest value, 0.51, is the one that must survive.
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.01f + 0.5f * float((i % 100) == 10) + 0.3f * float((i % 100) == 30);
    const std::vector<float> original = v;
    // An amount of 0 must leave the row untouched to the last bit, so the comparison is exact.
    engine.Deharmonize(v.data(), int(v.size()), 0.0);
    EXPECT_EQ(v, original);
    for (double amount : {0.2, 0.7, 1.0})
    {
        v = original;
        engine.Deharmonize(v.data(), int(v.size()), amount);
        EXPECT_FLOAT_EQ(*std::max_element(v.begin(), v.end()), 0.51f) << amount;
        EXPECT_NE(v, original) << amount;
    }
    // A quiet row (maximum at most 1e-5) is left alone.
    std::vector<float> quiet(64, 1e-6f);
    engine.Deharmonize(quiet.data(), 64, 1.0);
    EXPECT_EQ(quiet, std::vector<float>(64, 1e-6f));
}

TEST(KSpectralAnalyzer, PrefilterCompensationFollowsTheCurveAndDepth)
{
    const struct
    {
        double level;  // dB of a flat prefilter curve
        double depth;
        bool active;
        // The curve's level times the depth, with the sign turned: 10 dB at depth 0.5 gives -5 dB,
        // and -20 dB at full depth gives +20 dB.
        double gain;  // dB applied to the spectrum
    } cases[] = {{0.0, 1.0, false, 0.0},
                 {10.0, 1.0, true, -10.0},
                 {10.0, 0.5, true, -5.0},
                 {-20.0, 1.0, true, 20.0},
                 {10.0, 0.0, false, 0.0}};
    for (const auto& c : cases)
    {
        static double level, depth;
        level = c.level;
        depth = c.depth;
        auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) {
            a.Prefilter.ClearPoints();
            // Two end points at the same level make the curve flat, so one gain holds at all
            // frequencies.
            a.Prefilter.AddEndPoints(level, level);
            a.Depth = depth;
        });
        EXPECT_EQ(an->CompensationActive(), c.active) << c.level << " " << c.depth;
        // Starting from 1.0, or 0 dB, the level of each value afterwards is the applied gain
        // itself. An inactive compensation leaves 0 dB.
        std::vector<float> values(Points, 1.0f);
        an->ApplyPrefilterCompensation(values.data());
        for (int i : {0, 512, 1023})
            EXPECT_NEAR(dB(values[i]), c.gain, 0.01) << c.level << " " << c.depth;
    }
}

// ---------------------------------------------------------------- the audio thread

TEST(KSpectralAnalyzer, FeedingAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    const struct
    {
        double rate;
        void (*adjust)(KSpectralAnalyzerAdvanced&);
    } cases[] = {
        {44100, [](KSpectralAnalyzerAdvanced&) {}},
        {48000,
         [](KSpectralAnalyzerAdvanced& a) {
             for (auto& k : a.Kinds)
                 k.Enabled = 1;
             a.PeakDetection = 0.5;
         }},
        {44100,
         [](KSpectralAnalyzerAdvanced& a) {
             a.SuperResolution = 1;
             a.AnalyzerChannelMode = KAnalyzerChannelLeftAndRight;
         }},
        {192000, [](KSpectralAnalyzerAdvanced& a) { a.FFTSizePow = 14; }},
    };
    for (const auto& c : cases)
    {
        auto an = MakeAnalyzer(c.rate, c.adjust);
        std::vector<float> left(5000), right(5000);
        Noise noise;
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = noise.Next();
            right[i] = noise.Next();
        }
        float* channels[2] = {left.data(), right.data()};
        int64_t made = 0;
        {
            // Opened only after the analyser and the sample buffers exist, so setting up is not
            // counted. The total is read before the checks below, which may allocate for their
            // messages.
            KTestAllocations::Scope scope;
            for (int block = 0; block < 40; ++block)
            {
                // Lengths vary between 1 and 5000, and 5000 is also the size of the buffers: block
                // 0 feeds 1 sample, block 1 feeds 398, block 13 feeds 162. Frames thus end at many
                // different places within a block.
                an->FeedAnalyzer(channels, 1 + (block * 397) % 5000, 2);  // blocks up to 5000 samples
                an->FeedSilence(256);
            }
            made = scope.Made();
        }
        EXPECT_EQ(made, 0) << c.rate;
        // Shows that frames were really analysed, as a feed that did nothing would pass the
        // allocation check too.
        EXPECT_GT(an->ChannelState(0).framesAnalysed[0], 5);
    }
}

TEST(KSpectralAnalyzer, FeedingNeverWaitsForAReader)
{
    auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) { a.Kinds[1].Enabled = 1; });
    KAnalyzerChannelState& state = an->ChannelState(0);

    std::atomic<bool> held{false}, release{false}, timedOut{false};
    std::thread reader([&] {
        state.lock.Lock(-1);
        // Set only once the lock is taken. The main thread spins on it, so its feed is sure to
        // meet a lock that another thread holds.
        held = true;
        // A guard against a hang, not a measurement: a feed that waited for
        // this lock would never let the test go on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                timedOut = true;
                break;
            }
            std::this_thread::yield();
        }
        state.lock.Unlock();
    });
    while (!held)
        std::this_thread::yield();

    Sine tone{3000, 44100, 0.5};
    Feed(*an, tone, 4096 + 1024 * 5, 1024);  // six frames while the reader holds the lock
    // Read before the reader is released. A feed that had waited would have come back only after
    // the reader gave up and set timedOut.
    const bool returnedWhileHeld = !timedOut;
    release = true;
    reader.join();
    // Comes after the join because a failed ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the program.
    ASSERT_TRUE(returnedWhileHeld);
    EXPECT_EQ(state.framesAnalysed[0], 6);
    EXPECT_EQ(state.framesDeferred, 6);
    EXPECT_EQ(state.framesDropped, 5);  // one row waits; newer rows replace it

    // The waiting row is handed over with the next frame.
    Feed(*an, tone, 1024, 1024);
    auto* infinite = dynamic_cast<KAnalyzerBlockProcessorAverageInfinite*>(state.Processor(0, 1));
    ASSERT_NE(infinite, nullptr);
    // Of the first six frames only the newest row was still waiting; together with the seventh
    // frame's own row that makes two.
    EXPECT_EQ(infinite->RowCount(), 2);
    const std::vector<float> s = Spectrum(*an, 1);
    EXPECT_NEAR(dB(s[ArgMax(s)]), dB(0.25), 1.6);
}

TEST(KSpectralAnalyzer, SpectrumOfAKindWithoutProcessorIsZero)
{
    auto an = MakeAnalyzer(44100);
    Sine tone{1000, 44100, 0.5};
    Feed(*an, tone, 20000);
    // Kinds 1 to 3 are off by default, while -1 and 4 lie outside the four kinds. Both cases must
    // give a row of zeros, although the tone is present in kind 0.
    for (int kind : {1, 2, 3, -1, 4})
    {
        const std::vector<float> s = Spectrum(*an, kind);
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), 0.0f) << kind;
    }
}

TEST(KSpectralAnalyzer, ReconfiguringKeepsAveragesOfUnchangedSizes)
{
    auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) { a.Kinds[3].Enabled = 1; });
    Sine tone{1000, 44100, 0.5};
    Feed(*an, tone, 20000);
    const std::vector<float> before = Spectrum(*an, 3);
    // The slope does not enter the spectrum read here, so the held peaks must come back bit for
    // bit.
    an->Slope = 6.0;
    an->Reconfigure(44100, true);
    EXPECT_EQ(Spectrum(*an, 3), before);
    an->FFTSizePow = 13;
    an->Reconfigure(44100, true);
    EXPECT_EQ(an->FFTSize(), 8192);
    const std::vector<float> after = Spectrum(*an, 3);
    // The fresh hold stands at -400 nepers, and e^-400 is 0 in single precision.
    EXPECT_EQ(*std::max_element(after.begin(), after.end()), 0.0f);  // a new size starts the hold afresh
}

}  // namespace

namespace
{

// Counts the frames it is told about, and for the latest one notes whether the state's lock could
// be taken from inside the callback.
struct CountingListener : KAnalyzerListener
{
    int frames = 0;
    bool lockHeld = false;
    void OnFrame(KAnalyzerChannelState& state) override
    {
        ++frames;
        // Called with the state's lock held by this (the feeding) thread: taking it again succeeds at once.
        lockHeld = state.lock.Lock(0) == 0;
        // Gives back only the extra hold taken above. Without it the lock would stay with the
        // feeding thread after the callback, and readers would be shut out.
        if (lockHeld)
            state.lock.Unlock();
    }
};

TEST(KSpectralAnalyzer, ListenersHearEveryFullRateFrame)
{
    for (bool super : {false, true})
    {
        static bool s;
        s = super;
        auto an = MakeAnalyzer(44100, [](KSpectralAnalyzerAdvanced& a) { a.SuperResolution = s; });
        CountingListener listener;
        KAnalyzerChannelState& state = an->ChannelState(0);
        state.AddListener(&listener);
        // A second registration must have no effect. Were it kept, the listener would count each
        // frame twice and miss the equality below.
        state.AddListener(&listener);  // once only
        Silence z;
        Feed(*an, z, 44100, 1000);
        EXPECT_EQ(listener.frames, state.framesAnalysed[0]) << super;
        EXPECT_GT(listener.frames, 10) << super;
        EXPECT_TRUE(listener.lockHeld);
        if (super)
        {
            // The deeper level has analysed frames as well, yet the listener's count matched level
            // 0 alone, so those frames are not announced.
            EXPECT_GT(state.framesAnalysed[1], 0);
        }
        // The state keeps a pointer to a local object, so the listener is taken out before it goes
        // out of scope. The extra feed then raises the state's count but not the listener's.
        state.RemoveListener(&listener);
        Feed(*an, z, 8192, 1000);
        EXPECT_LT(listener.frames, state.framesAnalysed[0]);
    }
}

}  // namespace
