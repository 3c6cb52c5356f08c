/*
 * Tests the path from an input stream to displayed levels: decimation to an analysis rate, a
 * windowed FFT frame, and the mapping of bins onto 1024 display points. Helpers at the top
 * generate sines, measure the gain of a filter cascade and run whole frames through to a display
 * curve. A set-up object holds the window, filters, mappers and work buffers, while the filter
 * states and the decimation phase belong to the caller and are passed in with each block.
 * SetupAnalysis has to run before frames are analysed or blocks decimated.
 */
#include "equalizer/KAnalyzerRateSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "common/KAllocationCounter.h"
#include "core/KException.h"
#include "equalizer/KAnalyzerBlockProcessor.h"

namespace
{

constexpr double Pi = std::numbers::pi;

// The highest frequency is fixed at 20000 Hz here; a test that needs another limit calls
// SetupAnalysis itself.
std::unique_ptr<KAnalyzerRateSetup> MakeSetup(double rate, int n = 4096, double resolution = 0.0)
{
    auto s = std::make_unique<KAnalyzerRateSetup>();
    s->SetupAnalysis(rate, n, 20000, resolution);
    return s;
}

// The angle is computed from the sample index in double and rounded to float only at the end, so
// long runs gather no phase error.
std::vector<float> Sine(double frequency, double rate, double amplitude, int count, double phase = 0.0)
{
    std::vector<float> v(count);
    for (int i = 0; i < count; ++i)
        v[i] = float(amplitude * std::sin(2 * Pi * frequency * i / rate + phase));
    return v;
}

// Needs n above 0, since the sum is divided by n. Summing in double keeps rounding far below the
// 0.05 dB tolerances used later.
double Rms(const float* v, int n)
{
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += double(v[i]) * v[i];
    return std::sqrt(s / n);
}

// For amplitude ratios, not powers: 0.5 gives -6.02 dB. Zero gives minus infinity.
double Db(double x) { return 20 * std::log10(x); }

// Gain in dB of a four-section cascade for a steady sine (fresh states, the
// first half of the run left to settle).
double CascadeGainDb(const KAudioFilters::FilterCascadeFloat& cascade, double frequency, double rate)
{
    const int n = 32768;
    std::vector<float> in = Sine(frequency, rate, 0.5, n), out(n);
    KAudioFilters::FilterState states[4];
    cascade.Process(states, in.data(), out.data(), n);
    // Input and output are measured over the same 16384 samples, so the sine's amplitude and any
    // incomplete last period largely cancel in the ratio.
    return Db(Rms(out.data() + n / 2, n / 2) / Rms(in.data() + n / 2, n / 2));
}

// What a curve of the analyser shows for frames of a steady sine: each frame
// analysed, turned into logarithms, averaged, and mapped onto the 1024 points
// with the maximum per point.
std::vector<float> Display(KAnalyzerRateSetup& s, double frequency, double amplitude)
{
    const int n = s.FFTSize();
    std::unique_ptr<KAnalyzerBlockProcessor> average(KCreateAnalyzerBlockProcessor(0));
    // Frames are taken to advance by a quarter of the FFT size: at 44100 Hz with 4096 points that
    // is 44100 / 1024, about 43 frames per second.
    const double fps = s.AnalysisRate() / (n / 4.0);
    average->Configure(4, n, &fps);
    KList<float> row;
    for (int frame = 0; frame < 4; ++frame)
    {
        // The phase moves on by 0.7 radians per frame, so the average is taken over frames that
        // differ, as they would in a running stream.
        const std::vector<float> x = Sine(frequency, s.AnalysisRate(), amplitude, n, 0.7 * frame);
        s.AnalyzeFrame(x.data());
        row = s.Magnitudes();
        // The floor of 1e-10, or -200 dB, keeps an empty bin from becoming minus infinity, which
        // would spoil the average.
        for (float& v : row)
            v = std::log(std::max(v, 1e-10f));
        average->Process(&row);
    }
    average->GetResult(&row);
    // The average was made of logarithms; exp brings it back to the linear magnitudes the mapper
    // is given.
    for (float& v : row)
        v = std::exp(v);
    std::vector<float> out(1024);
    s.MainMapper().MapToDisplay(row.Items(), out.data(), true);
    return out;
}

// On equal values the lowest index wins, because only a strictly larger value replaces the best.
// An empty vector gives 0.
int Loudest(const std::vector<float>& v)
{
    int best = 0;
    for (int i = 1; i < int(v.size()); ++i)
        if (v[i] > v[best])
            best = i;
    return best;
}

}  // namespace

TEST(KAnalyzerRateSetup, DecimationFactorsForTheHostRates)
{
    struct Case
    {
        double rate;
        int factor;
        double analysis;
    } cases[] = {{8000, 1, 8000},    {22050, 1, 22050},  {32000, 1, 32000},   {44100, 1, 44100},  {48000, 1, 48000},
                 {88200, 1, 88200},  {96000, 1, 96000},  {100000, 1, 100000}, {132300, 2, 66150}, {176400, 2, 88200},
                 {192000, 2, 96000}, {352800, 4, 88200}, {384000, 4, 96000},  {705600, 8, 88200}, {768000, 8, 96000}};
    for (const Case& c : cases)
    {
        // The factor is a power of two and the analysis rate is the input rate divided by it:
        // 132300 gives 2 and 66150 Hz, while 100000 still passes undivided.
        EXPECT_EQ(KAnalyzerRateSetup::DecimationFactorFor(c.rate), c.factor) << c.rate;
        auto s = MakeSetup(c.rate);
        EXPECT_EQ(s->InputRate(), c.rate);
        EXPECT_EQ(s->DecimationFactor(), c.factor) << c.rate;
        EXPECT_DOUBLE_EQ(s->AnalysisRate(), c.analysis) << c.rate;
    }
    // The static function has to return for rates that SetupAnalysis refuses, too: NaN gives 1,
    // and growth stops at 1 << 30, the largest power of two in a 32-bit int.
    EXPECT_EQ(KAnalyzerRateSetup::DecimationFactorFor(NAN), 1);
    EXPECT_EQ(KAnalyzerRateSetup::DecimationFactorFor(1e300), 1 << 30);
}

// The upper end is the smallest of 20 kHz, the requested highest frequency and half the analysis
// rate. The half is cut to whole hertz: 11025 / 2 = 5512.5 becomes 5512.
TEST(KAnalyzerRateSetup, MainMapperSpansTwentyHertzToTwentyKilohertzOrHalfTheRate)
{
    struct Case
    {
        double rate;
        double high;
    } cases[] = {{44100, 20000}, {48000, 20000}, {96000, 20000}, {192000, 20000},
                 {32000, 16000}, {22050, 11025}, {11025, 5512},  {8000, 4000}};
    for (const Case& c : cases)
    {
        auto s = MakeSetup(c.rate);
        const KAnalyzerFrequencyMapper& m = s->MainMapper();
        EXPECT_EQ(m.PointCount(), 1024);
        EXPECT_EQ(m.Low(), 20.0) << c.rate;
        EXPECT_EQ(m.High(), c.high) << c.rate;
        EXPECT_EQ(m.Rate(), s->AnalysisRate());
        EXPECT_EQ(m.FFTSize(), 4096);
    }
    auto s = std::make_unique<KAnalyzerRateSetup>();
    s->SetupAnalysis(44100, 4096, 8000, 0.0);
    EXPECT_EQ(s->MainMapper().High(), 8000.0) << "a lower highest frequency wins";
}

TEST(KAnalyzerRateSetup, BuffersFollowTheFFTSize)
{
    auto s = MakeSetup(48000, 8192);
    EXPECT_EQ(s->FFTSize(), 8192);
    EXPECT_EQ(s->FFT().Size(), 8192);
    EXPECT_EQ(s->WorkBuffer().Count(), 8192);
    EXPECT_EQ(s->Magnitudes().Count(), 4096);
    // Setting up the same object again with a smaller FFT must shrink the buffers as well, since
    // their counts are used as frame and bin counts.
    s->SetupAnalysis(48000, 2048, 20000, 0.0);
    EXPECT_EQ(s->WorkBuffer().Count(), 2048);
    EXPECT_EQ(s->Magnitudes().Count(), 1024);
    EXPECT_EQ(s->WindowLength(), 2048);
}

// With the FFT size constant, halving the rate halves the bin width: 44100 / 2048 is 21.5 Hz at
// level 0, and 2756.25 / 2048 is 1.35 Hz at level 4. That gives the low segments their finer
// resolution.
TEST(KAnalyzerRateSetup, LevelMappersCoverTheirSegmentsAtHalvingRates)
{
    auto s = MakeSetup(44100, 2048);
    const KAnalyzerFrequencyMapper& main = s->MainMapper();
    double rate = 44100;
    for (int k = 0; k < KAnalyzerRateSetup::LevelCount; ++k)
    {
        const int start = KAnalyzerRateSetup::SegmentStarts[k], end = KAnalyzerRateSetup::SegmentEnds[k];
        const KAnalyzerFrequencyMapper& level = s->LevelMapper(k);
        // Both end points belong to the segment, hence the + 1: the 409 points of level 3 mean an
        // end 408 points above the start.
        EXPECT_EQ(level.PointCount(), end - start + 1) << k;
        EXPECT_DOUBLE_EQ(level.Low(), main.Frequency(start)) << k;
        EXPECT_DOUBLE_EQ(level.High(), main.Frequency(end)) << k;
        EXPECT_DOUBLE_EQ(level.Rate(), rate) << k;
        EXPECT_EQ(level.FFTSize(), 2048);
        rate /= 2;
    }
    EXPECT_EQ(s->LevelMapper(3).PointCount(), 409);
    EXPECT_EQ(s->LevelMapper(4).PointCount(), 204);
    // The breakpoints run from the highest display point down, in steps of 205 except for the
    // last, which is 203.
    const int expectedBreaks[] = {1023, 818, 613, 408, 203, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(KAnalyzerRateSetup::Breakpoints[i], expectedBreaks[i]);
}

// The length runs from the full frame at resolution 0 down to 20 ms at 1, following short + (n -
// short) * (1 - r)^2 cut to an integer. For 44100 Hz, 4096 and r = 0.5 this is 882 + 3214 / 4 =
// 1685. The quadratic shows at r = 0.25, where the factor is 0.75 * 0.75 = 0.5625.
TEST(KAnalyzerRateSetup, WindowLengthFromTimeResolution)
{
    struct Case
    {
        double rate;
        int n;
        double r;
        int length;
    } cases[] = {
        {44100, 4096, 0.0, 4096},
        {44100, 4096, 1.0, 882},  // 20 ms
        {44100, 4096, 0.5, 882 + (4096 - 882) / 4},
        {48000, 8192, 1.0, 960},
        {96000, 4096, 0.25, 1920 + int((4096 - 1920) * 0.5625)},
        {44100, 512, 1.0, 512},     // 20 ms is longer than the frame
        {192000, 4096, 1.0, 1920},  // 20 ms of the 96 kHz analysis rate
        {44100, 4096, 7.0, 882},    // limited to 0 .. 1
        {44100, 4096, -3.0, 4096},
    };
    for (const Case& c : cases)
    {
        auto s = MakeSetup(c.rate, c.n, c.r);
        EXPECT_EQ(s->WindowLength(), c.length) << c.rate << " " << c.n << " " << c.r;
        EXPECT_EQ(s->Window().GetType(), KSignalWindowHann);
        // Dividing by the window's sum makes levels independent of window length and type, so the
        // gain has to change whenever the window does.
        EXPECT_FLOAT_EQ(s->WindowGain(), 1.0f / s->Window().GetSum());
    }
}

TEST(KAnalyzerRateSetup, ShortWindowLeavesTheRestOfTheFrameZero)
{
    auto s = MakeSetup(44100, 4096, 1.0);
    std::vector<float> ones(4096, 1.0f);
    // The magnitude of DC for a frame of ones is the window's sum times its gain.
    s->AnalyzeFrame(ones.data());
    // A Hann window of 882 samples sums to about 441. If the other 3214 ones got through
    // unweighted, they would add about 3214 / 441 = 7.3 to this value.
    EXPECT_NEAR(s->Magnitudes()[0], 1.0, 1e-4);
    s->SetTimeResolution(0.0);
    EXPECT_EQ(s->WindowLength(), 4096);
    s->AnalyzeFrame(ones.data());
    EXPECT_NEAR(s->Magnitudes()[0], 1.0, 1e-4);
}

TEST(KAnalyzerRateSetup, WindowTypeChangeRegeneratesAtTheCurrentLength)
{
    auto s = MakeSetup(44100, 4096, 0.5);
    const int length = s->WindowLength();
    // Window types have different sums, so the gain has to be recomputed along with the window,
    // while the length from the time resolution stays.
    s->SetWindowType(KSignalWindowBlackman);
    EXPECT_EQ(s->Window().GetType(), KSignalWindowBlackman);
    EXPECT_EQ(s->WindowLength(), length);
    EXPECT_FLOAT_EQ(s->WindowGain(), 1.0f / s->Window().GetSum());
    s->SetWindowType(99);
    EXPECT_EQ(s->WindowType(), KSignalWindowKaiser) << "limited to the known types";
    s->SetupAnalysis(44100, 4096, 20000, 0.5);  // the type survives a new set-up
    EXPECT_EQ(s->Window().GetType(), KSignalWindowKaiser);
}

// Arguments have to be checked before any member is written: after all the failed calls the object
// must still describe the 48000 Hz set-up.
TEST(KAnalyzerRateSetup, InvalidRatesAndSizesRaiseAndChangeNothing)
{
    auto s = MakeSetup(48000, 4096);
    const double bad[] = {0.0, -44100.0, 0.5, NAN, INFINITY, 1e9};
    for (double rate : bad)
    {
        try
        {
            s->SetupAnalysis(rate, 4096, 20000, 0.0);
            // Reached only if the call did not throw; the failure is recorded and the remaining
            // rates are still tried.
            ADD_FAILURE() << rate;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage().ToUTF8(), "Invalid sample rate.");
        }
    }
    // 1000 and 4095 are not powers of two; 8 and 1 << 19 are, but lie outside the accepted range.
    for (int n : {0, 8, 1000, 4095, 1 << 19, -4096})
        EXPECT_THROW(s->SetupAnalysis(44100, n, 20000, 0.0), KException) << n;
    EXPECT_EQ(s->InputRate(), 48000.0);
    EXPECT_EQ(s->FFTSize(), 4096);
    EXPECT_EQ(s->MainMapper().Rate(), 48000.0);
}

TEST(KAnalyzerRateSetup, DecimationFilterIsAnEighthOrderButterworthAt24900Hertz)
{
    auto s = MakeSetup(192000);
    const KAudioFilters::FilterCascadeFloat& f = s->DecimationFilter();
    ASSERT_EQ(f.count, 4);
    // Butterworth section values are 1 / (2 cos(angle)) at odd multiples of pi / 16: 7 pi / 16
    // gives 2.562915 and pi / 16 gives 0.509796. Their product is 1 / sqrt(2), which is the -3.01
    // dB at the cutoff. The sharpest section comes first.
    const double q[] = {2.562915, 0.899976, 0.601345, 0.509796};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(f.sections[i].type, KAudioFilters::LowPass);
        EXPECT_EQ(f.sections[i].frequency, 24900.0f);
        EXPECT_EQ(f.sections[i].sampleRate, 192000.0f);
        EXPECT_NEAR(f.sections[i].q, q[i], 1e-6);
    }
    EXPECT_EQ(MakeSetup(96000)->DecimationFilter().count, 0) << "no decimation at 96 kHz";
}

TEST(KAnalyzerRateSetup, DecimationFilterPassAndStopBands)
{
    struct Case
    {
        double rate;
        // Whatever remains above the decimated Nyquist folds back into the analysed band. At
        // 176400 Hz that Nyquist is 44100, closer to the 24900 Hz cutoff than the 48000 reached
        // from 192000 Hz, so less attenuation can be asked for.
        double minimumStopDb;  // attenuation from the decimated Nyquist up
    } cases[] = {{192000, 58}, {176400, 51}, {384000, 48}, {352800, 42}};
    for (const Case& c : cases)
    {
        auto s = MakeSetup(c.rate);
        const auto& f = s->DecimationFilter();
        for (double hz : {100.0, 1000.0, 10000.0, 20000.0})
            EXPECT_NEAR(CascadeGainDb(f, hz, c.rate), 0.0, 0.15) << c.rate << " pass " << hz;
        EXPECT_NEAR(CascadeGainDb(f, 24900, c.rate), -3.01, 0.1) << c.rate;
        const double nyquist = s->AnalysisRate() / 2;
        for (double hz : {nyquist, nyquist * 1.25, c.rate * 0.4})
            EXPECT_LT(CascadeGainDb(f, hz, c.rate), -c.minimumStopDb) << c.rate << " stop " << hz;
    }
}

// The filter is designed for a frequency of 1 at a rate of 4. Only that ratio matters to a digital
// filter, so one set of coefficients serves all the level rates.
TEST(KAnalyzerRateSetup, HalfBandFilterCutsAtAQuarterOfEachLevelsRate)
{
    auto s = MakeSetup(44100, 2048);
    const auto& f = s->HalfBandFilter();
    ASSERT_EQ(f.count, 4);
    EXPECT_EQ(f.sections[0].frequency, 1.0f);
    EXPECT_EQ(f.sections[0].sampleRate, 4.0f);
    for (double levelRate : {44100.0, 22050.0, 11025.0})
    {
        EXPECT_NEAR(CascadeGainDb(f, 0.1 * levelRate, levelRate), 0.0, 0.05) << levelRate;
        EXPECT_NEAR(CascadeGainDb(f, 0.25 * levelRate, levelRate), -3.01, 0.1) << levelRate;
        // After halving, 0.375 of the old rate folds down to 0.5 - 0.375 = 0.125 of it: at 44100
        // Hz, a tone at 16537.5 would appear at 5512.5.
        EXPECT_LT(CascadeGainDb(f, 0.375 * levelRate, levelRate), -58.0) << levelRate;
        EXPECT_LT(CascadeGainDb(f, 0.45 * levelRate, levelRate), -80.0) << levelRate;
    }
}

// Filter states and phase together carry a stream from one block to the next. Both have to be kept
// per stream and passed on unchanged, or the kept samples would shift at block borders.
TEST(KAnalyzerRateSetup, DecimationKeepsItsPhaseAcrossBlocks)
{
    auto s = MakeSetup(192000);
    const std::vector<float> x = Sine(3000, 192000, 0.5, 4000);

    KAudioFilters::FilterState whole[4];
    int phase = 0;
    std::vector<float> scratch(4000), reference(4000);
    const int expected = s->Decimate(whole, phase, x.data(), 4000, scratch.data(), reference.data());
    EXPECT_EQ(expected, 2000);

    // Odd block lengths: a block of 511 samples yields 256 or 255 samples, and
    // together the blocks give exactly the stream's own samples.
    KAudioFilters::FilterState states[4];
    phase = 0;
    std::vector<float> joined;
    // The single-sample blocks cover the case where a block may yield nothing at all; the bound (1
    // + 1) / 2 allows one sample at most.
    const int blocks[] = {511, 1, 1, 7, 512, 1000, 3, 1965};
    int offset = 0;
    for (int length : blocks)
    {
        std::vector<float> out(length);
        const int made = s->Decimate(states, phase, x.data() + offset, length, scratch.data(), out.data());
        EXPECT_LE(made, (length + 1) / 2);
        joined.insert(joined.end(), out.begin(), out.begin() + made);
        offset += length;
    }
    ASSERT_EQ(offset, 4000);
    // Samples must match exactly, without tolerance, because the same filter arithmetic runs in
    // the same order however the stream is cut.
    ASSERT_EQ(int(joined.size()), expected);
    for (int i = 0; i < expected; ++i)
        ASSERT_EQ(joined[i], reference[i]) << i;

    KAudioFilters::FilterState fresh[4];
    phase = 0;
    std::vector<float> out(512);
    EXPECT_EQ(s->Decimate(fresh, phase, x.data(), 512, scratch.data(), out.data()), 256);
    // 512 is a multiple of the factor 2, so the phase is back at its start and the next block
    // begins like the first.
    EXPECT_EQ(phase, 0);
}

TEST(KAnalyzerRateSetup, DecimationInPlaceAndWithoutFactor)
{
    auto s = MakeSetup(384000);
    std::vector<float> x = Sine(1000, 384000, 0.5, 1024), copy = x, separate(1024), scratch(1024);
    KAudioFilters::FilterState a[4], b[4];
    int pa = 0, pb = 0;
    const int n1 = s->Decimate(a, pa, copy.data(), 1024, scratch.data(), separate.data());
    // Input, scratch and output may be one buffer: with factor 4, output i comes from a position
    // near 4 * i, so writing does not overtake reading. Only the first 256 values are results
    // afterwards.
    const int n2 = s->Decimate(b, pb, x.data(), 1024, x.data(), x.data());  // all one buffer
    ASSERT_EQ(n1, 256);
    ASSERT_EQ(n2, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(x[i], separate[i]);

    auto plain = MakeSetup(48000);
    std::vector<float> in{1, 2, 3}, out(3);
    KAudioFilters::FilterState c[4];
    int pc = 0;
    EXPECT_EQ(plain->Decimate(c, pc, in.data(), 3, scratch.data(), out.data()), 3);
    EXPECT_EQ(out, in) << "factor 1 passes the block on unfiltered";
}

TEST(KAnalyzerRateSetup, HalfBandDecimationKeepsEverySecondOutput)
{
    auto s = MakeSetup(44100, 2048);
    const std::vector<float> x = Sine(1000, 44100, 0.5, 300);
    // Each run needs its own fresh states, since filtering advances them; sharing one array would
    // start the second run where the first ended.
    KAudioFilters::FilterState a[4], b[4];
    std::vector<float> filtered(300), scratch(300), half(150);
    s->HalfBandFilter().Process(a, x.data(), filtered.data(), 300);
    // There is no phase argument here, so a call keeps outputs 0, 2, 4 and so on from its own
    // first sample: 300 samples give 0 to 298, or 150 values.
    EXPECT_EQ(s->HalfBandDecimate(b, x.data(), 300, scratch.data(), half.data()), 150);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(half[i], filtered[2 * i]) << i;
}

TEST(KAnalyzerRateSetup, SineShowsAtItsFrequencyAndLevel)
{
    // A sine of amplitude A shows at A/2 (the window gain is 1 / sum of the
    // window). Where the display takes the largest bin per point, only the Hann
    // window's scalloping (at most 1.42 dB between bins) lowers it; where points
    // lie less than a bin apart they interpolate geometrically between bins, and
    // the nearest point may sit up to half a point step off the peak bin, on a
    // slope of about 6 dB per bin.
    const double step = std::pow(10.0, 3.0 / 1024) - 1;  // relative spacing of the points
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        auto s = MakeSetup(rate);
        const double binWidth = rate / 4096;
        for (double hz : {100.0, 440.0, 1000.0, 3150.0, 6000.0, 10000.0, 17500.0})
        {
            const double spacingInBins = hz * step / binWidth;
            // At 44100 Hz a 1000 Hz sine has points 6.77 / 10.77 = 0.63 bins apart, which allows
            // 1.45 + 1.95 = 3.4 dB. At 10000 Hz the points are 6.3 bins apart and only the
            // scalloping allowance of 1.45 dB is left.
            const double allowed = 1.45 + (spacingInBins < 1 ? 3.1 * spacingInBins : 0.0);
            for (double amplitude : {1.0, 0.1, 0.001})
            {
                const std::vector<float> shown = Display(*s, hz, amplitude);
                const int peak = Loudest(shown);
                const double at = s->MainMapper().Frequency(peak);
                // Tolerates two bins for the FFT's own resolution plus one display step for the
                // grid of points.
                EXPECT_LE(std::fabs(at - hz), 2 * binWidth + at * step)
                    << rate << " Hz rate, " << hz << " Hz sine shows at " << at;
                const double level = Db(shown[peak]), expected = Db(amplitude / 2);
                EXPECT_LE(level, expected + 0.05) << rate << " " << hz << " " << amplitude;
                EXPECT_GE(level, expected - allowed) << rate << " " << hz << " " << amplitude;
            }
        }
    }
}

TEST(KAnalyzerRateSetup, SineOnABinCentreShowsItsExactLevelWithAnyWindowLength)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (double resolution : {0.0, 0.5, 1.0})
        {
            auto s = MakeSetup(rate, 4096, resolution);
            for (int bin : {93, 500, 1500})
            {
                // A bin centre fits a whole number of periods into the frame, so scalloping is
                // gone and the level is A / 2 = 0.125, about -18.06 dB. Bin 93 at 44100 Hz is
                // 1001.3 Hz.
                const double hz = bin * rate / 4096;
                const std::vector<float> x = Sine(hz, rate, 0.25, 4096);
                s->AnalyzeFrame(x.data());
                EXPECT_NEAR(Db(s->Magnitudes()[bin]), Db(0.125), 0.05) << rate << " " << resolution << " " << bin;
            }
            // Bin 500 lies where every point takes its largest bin: the display
            // shows the bin's value itself.
            const std::vector<float> shown = Display(*s, 500 * rate / 4096, 0.25);
            // The spacing of the points there is 500 * 0.00677 = 3.4 bins at any rate, because the
            // bin width cancels out.
            EXPECT_NEAR(Db(shown[Loudest(shown)]), Db(0.125), 0.05) << rate << " " << resolution;
        }
}

// Near zero rather than exactly zero is required; 1e-12 corresponds to -240 dB.
TEST(KAnalyzerRateSetup, SilenceShowsNearZero)
{
    auto s = MakeSetup(48000);
    std::vector<float> zeros(4096, 0.0f);
    s->AnalyzeFrame(zeros.data());
    for (int i = 0; i < 2048; ++i)
        ASSERT_LT(s->Magnitudes()[i], 1e-12f) << i;
}

TEST(KAnalyzerRateSetup, FrameAnalysisAndDecimationAllocateNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations cannot be counted in this build";
    auto s = MakeSetup(192000, 8192, 0.3);
    const std::vector<float> x = Sine(1000, 96000, 0.5, 8192);
    std::vector<float> scratch(8192), out(8192);
    KAudioFilters::FilterState states[4], level[4];
    int phase = 0;
    // Set-up, vectors and states are created before this point, so only the calls made per frame
    // and per block are counted.
    KTestAllocations::Scope scope;
    for (int i = 0; i < 3; ++i)
    {
        s->AnalyzeFrame(x.data());
        // An odd block length makes the phase differ between the passes, so both starting
        // positions are covered.
        s->Decimate(states, phase, x.data(), 777, scratch.data(), out.data());
        s->HalfBandDecimate(level, x.data(), 512, scratch.data(), out.data());
    }
    s->SetTimeResolution(0.3);  // unchanged length: no new window
    EXPECT_EQ(scope.Made(), 0);
}
