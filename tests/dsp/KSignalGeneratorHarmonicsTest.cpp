/*
 * Checks the harmonic side of KSignalGenerator: loading a custom cycle, analysing a cycle into 256
 * magnitudes and phases, generating and post-processing those levels, and rendering steps and
 * reading the table. Expected values come from independent arithmetic: a direct DFT for the
 * analysis and a replay of the random stream for generated levels. Because draws are replayed one
 * by one, the order in which harmonics and parameters consume them is part of what is tested.
 * Tests that depend on KSharedRandom set its state first, since that state is shared and not owned
 * by a generator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/KTestExceptions.h"
#include "core/KSharedRandom.h"
#include "dsp/KAudioSample.h"
#include "dsp/KEnvelopeShapes.h"
#include "dsp/KSignalGenerator.h"
#include "dsp/KSignalGeneratorHarmonics.h"

namespace
{

constexpr int32_t Cycle = 8192;
constexpr double Pi = std::numbers::pi;

std::unique_ptr<KSignalGenerator> MakeGenerator() { return std::make_unique<KSignalGenerator>(); }

// Writes channel 0 only; a test that cares about another channel writes it afterwards. The copy
// relies on Resize having made exactly first.size() frames.
void FillSample(KAudioSample& sample, int32_t channels, double rate, const std::vector<float>& first)
{
    sample.Resize(channels, rate, static_cast<int32_t>(first.size()), true);
    std::copy(first.begin(), first.end(), sample.GetChannelData(0));
}

// A tone of the given frequency with harmonics of the given amplitudes (sines).
std::vector<float> Tone(double frequency, double rate, int32_t frames, const std::vector<double>& amplitudes)
{
    // Element h of amplitudes belongs to harmonic h + 1. The sum is halved, so amplitudes 1, 0.5
    // and 0.25 can reach 0.875 at most and the tone stays inside -1 .. 1.
    std::vector<float> out(frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        double v = 0.0;
        for (size_t h = 0; h < amplitudes.size(); ++h)
            v += amplitudes[h] * std::sin(2.0 * Pi * frequency * (h + 1) * i / rate);
        out[i] = static_cast<float>(0.5 * v);
    }
    return out;
}

// The analysis of one cycle written plainly: a DFT in double precision per bin.
void ReferenceAnalysis(const std::vector<float>& cycle, std::vector<double>& magnitudes, std::vector<double>& phases)
{
    // Bins 1 to 256 go to indices 0 to 255. Bin 0, the constant offset, is left out, so it
    // influences neither the levels nor the range they are scaled by.
    std::vector<double> m(256), p(256);
    for (int k = 1; k <= 256; ++k)
    {
        std::complex<double> x = 0.0;
        for (int n = 0; n < Cycle; ++n)
            x += double(cycle[n]) * std::polar(1.0, -2.0 * Pi * k * n / Cycle);
        // The root of the modulus is kept, not the modulus: a harmonic at half the amplitude of
        // the strongest one has 0.707 of its level before the scaling below.
        m[k - 1] = std::sqrt(std::abs(x));
        p[k - 1] = std::arg(x);
    }
    // The levels are stretched so that the weakest bin becomes 0 and the strongest 1. This needs a
    // cycle whose bins differ; with equal bins the division would be by 0.
    const double lo = *std::min_element(m.begin(), m.end());
    const double hi = *std::max_element(m.begin(), m.end());
    magnitudes.assign(256, 0.0);
    phases.assign(256, 0.0);
    for (int k = 0; k < 256; ++k)
    {
        magnitudes[k] = (m[k] - lo) / (hi - lo);
        // With this transform a sine has the argument -pi/2 and a cosine 0. Adding a quarter turn
        // makes them 0 and 0.25 of a cycle, and the further full turn keeps the value given to
        // fmod positive.
        double phase = std::fmod(p[k] + Pi / 2 + 2 * Pi, 2 * Pi) / (2 * Pi);
        // Rounding can leave a sine a hair below a full turn, such as 0.999995, which is the same
        // phase as 0. Such values and the phases of nearly silent bins become 0.
        phases[k] = magnitudes[k] > 0.001 && phase < 0.99999 ? phase : 0.0;
    }
}

// The generator's random numbers, from the seed as the generator starts them.
struct Draws
{
    // Both products wrap modulo 2^64, as unsigned arithmetic does. The replay depends on that
    // wrap, so the state must stay a 64-bit unsigned value.
    explicit Draws(uint64_t seed) : state((seed + 1) * (seed * 0xABCDEF12ull)) {}
    double Next()
    {
        // A linear congruential step; the overflow is the modulus. Dividing by 2^64 afterwards
        // maps the whole state to the range 0 to 1.
        state = state * 214013ull + 2531011ull;
        return double(state) / 18446744073709551616.0;
    }
    uint64_t state;
};

// ---------------------------------------------------------------- custom sample

TEST(KSignalGeneratorCustomSample, ResamplesTheFirstChannelAndNormalisesItsPeak)
{
    auto g = MakeGenerator();
    KAudioSample sample;
    FillSample(sample, 2, 44100.0, {0.2f, -0.4f, 0.1f, 0.3f});
    sample.GetChannelData(1)[0] = 9.0f;  // the second channel plays no part
    g->SetCustomSample(sample);
    EXPECT_EQ(g->hasCustomSample, 1);
    // Four frames spread over 8192 samples hold each for 2048 samples without interpolation, hence
    // the index i / 2048. The peak is the magnitude 0.4 of the negative second frame, which
    // therefore becomes -1.
    const float expected[4] = {0.2f / 0.4f, -1.0f, 0.1f / 0.4f, 0.3f / 0.4f};
    for (int i = 0; i < Cycle; ++i)
        ASSERT_FLOAT_EQ(g->customSample[i], expected[i / 2048]) << i;
}

TEST(KSignalGeneratorCustomSample, LongSamplesKeepEverySecondFrameAndOneFrameIsFull)
{
    auto g = MakeGenerator();
    KAudioSample sample;
    std::vector<float> ramp(16384);
    // 16384 frames over 8192 samples advance two frames per sample, so sample i is frame 2 * i.
    for (int i = 0; i < 16384; ++i)
        ramp[i] = static_cast<float>(i) / 16384.0f;
    FillSample(sample, 1, 48000.0, ramp);
    g->SetCustomSample(sample);
    // The last frame read is 2 * 8191 = 16382. The peak is taken from the frames that were kept,
    // so the larger frame 16383 does not count.
    const float peak = ramp[16382];
    for (int i = 0; i < Cycle; ++i)
        ASSERT_FLOAT_EQ(g->customSample[i], ramp[2 * i] * (1.0f / peak)) << i;

    // A single frame fills the whole cycle. Scaling divides by the magnitude, so -0.25 becomes -1
    // and keeps its sign.
    FillSample(sample, 1, 48000.0, {-0.25f});
    g->SetCustomSample(sample);
    for (int i = 0; i < Cycle; ++i)
        ASSERT_EQ(g->customSample[i], -1.0f);
}

TEST(KSignalGeneratorCustomSample, SilenceIsNotScaledAndAnEmptySampleChangesNothing)
{
    auto g = MakeGenerator();
    KAudioSample sample;
    // With a peak of 0 there is nothing to divide by, so the zeros have to come through as zeros
    // and not as NaN.
    FillSample(sample, 1, 44100.0, std::vector<float>(100, 0.0f));
    g->SetCustomSample(sample);
    for (float v : g->customSample)
        ASSERT_EQ(v, 0.0f);

    // Puts a known cycle of ones in place first, so that any change made by the rejected empty
    // sample would show.
    FillSample(sample, 1, 44100.0, {0.5f});
    g->SetCustomSample(sample);
    KAudioSample empty;
    KTestExceptions::ExpectException([&] { g->SetCustomSample(empty); }, "Specified sample is empty", 0);
    EXPECT_EQ(g->customSample[100], 1.0f);
    EXPECT_EQ(g->hasCustomSample, 1);
}

// ---------------------------------------------------------------- one cycle to harmonics

TEST(KSignalGeneratorHarmonics, AnalysisOfACycleMatchesAPlainTransform)
{
    std::vector<float> cycle(Cycle);
    for (int n = 0; n < Cycle; ++n)
    {
        // Harmonics 1, 3, 7 and 200 lie within the analysed range. Between them they cover a pure
        // sine, a pure cosine, an arbitrary phase and a very weak level.
        const double t = double(n) / Cycle;
        cycle[n] = static_cast<float>(0.8 * std::sin(2 * Pi * t) + 0.3 * std::cos(2 * Pi * 3 * t) +
                                      0.1 * std::sin(2 * Pi * 7 * t + 1.0) + 0.01 * std::sin(2 * Pi * 200 * t) +
                                      0.002 * std::cos(2 * Pi * 1000 * t));  // above harmonic 256: ignored
    }
    std::vector<double> magnitudes, phases;
    ReferenceAnalysis(cycle, magnitudes, phases);

    auto g = MakeGenerator();
    // A count other than the 256 analysed harmonics, so that an analysis which overwrote it would
    // be noticed.
    g->harmonics.count = 17;
    g->SetHarmonicsFromWave(cycle.data());
    EXPECT_EQ(g->mode, 1);
    EXPECT_EQ(g->harmonics.count, 17);  // the count is the user's
    for (int k = 0; k < 256; ++k)
    {
        EXPECT_NEAR(g->harmonics.magnitudes[k], magnitudes[k], 2e-4) << k;
        // The phase of a nearly silent bin is mostly rounding noise and differs between single and
        // double precision, so phases are compared only where the level is clearly present.
        if (magnitudes[k] > 0.01)
        {
            EXPECT_NEAR(g->harmonics.phases[k], phases[k], 1e-4) << k;
        }
    }
    // A sine starts at phase 0, a cosine a quarter later.
    EXPECT_NEAR(g->harmonics.phases[0], 0.0, 1e-4);
    EXPECT_NEAR(g->harmonics.phases[2], 0.25, 1e-4);
    // The strongest harmonic is exactly 1 after the scaling, since (hi - lo) / (hi - lo) involves
    // no rounding.
    EXPECT_EQ(g->harmonics.magnitudes[0], 1.0f);
    EXPECT_EQ(g->harmonics.phases[4], 0.0f);  // silent harmonics have no phase
}

// ---------------------------------------------------------------- the generator

TEST(KSignalGeneratorHarmonics, WithoutHarmonicityOrSlopeEveryLevelIsTheUniformDraw)
{
    KSignalGeneratorHarmonics h;
    h.seed = 0x0123456789ABCDEFull;
    // Harmonicity 0 gives each harmonic the weight 1, slope 0 adds no tilt and fullness 1 keeps
    // the draw as it is, so the raw random stream becomes visible in the levels.
    h.harmonicity = 0.0;
    h.slope = 0.0;
    h.fullness = 1.0;
    h.fundamentalMinimum = 0.25;
    h.Generate(1.0);
    Draws d(h.seed);
    // The fundamental takes one draw and maps it to fundamentalMinimum .. 1: a draw of 0.5 gives
    // 0.25 + 0.5 * 0.75 = 0.625. Its phase is fixed at 0 and uses no draw.
    EXPECT_FLOAT_EQ(h.magnitudes[0], static_cast<float>(0.25 + d.Next() * 0.75));
    EXPECT_EQ(h.phases[0], 0.0f);
    for (int n = 1; n < 256; ++n)
    {
        // Each further harmonic takes two draws, phase first and level second. Swapping them, or
        // skipping one for a silent harmonic, would shift the values of all later harmonics.
        const double phase = d.Next();
        const double level = d.Next();
        ASSERT_EQ(h.phases[n], static_cast<float>(phase)) << n;
        ASSERT_EQ(h.magnitudes[n], static_cast<float>(level)) << n;
    }
}

TEST(KSignalGeneratorHarmonics, TheSameSettingsGiveTheSameHarmonics)
{
    KSignalGeneratorHarmonics a, b;
    a.seed = b.seed = 42;
    a.Generate(1.0);
    a.PostProcess();
    b.Generate(1.0);
    b.PostProcess();
    EXPECT_TRUE(std::equal(std::begin(a.magnitudes), std::end(a.magnitudes), b.magnitudes));
    EXPECT_TRUE(std::equal(std::begin(a.phases), std::end(a.phases), b.phases));
    // A share of 1 replaces what the earlier run left in b, so only the seed can make the phases
    // differ here.
    b.seed = 43;
    b.Generate(1.0);
    EXPECT_FALSE(std::equal(std::begin(a.phases), std::end(a.phases), b.phases));
}

TEST(KSignalGeneratorHarmonics, LevelsFollowHarmonicitySlopeAndFullness)
{
    // Harmonic 3 lies 19.02 semitones up: class 7, consonance 0.8 less (2 d)^2.
    const double d = 12.0 * std::log2(3.0) - 19.0;
    // d is about 0.01955, so l is 0.8 - 0.0391^2, about 0.7985.
    const double l = 0.8 - (2 * d) * (2 * d);
    const struct
    {
        // Up to 0.5 in either direction the weight moves in a straight line from 1 to l, or to 1 -
        // l for negative values. Beyond that it is raised to a growing power, up to 5: harmonicity
        // 0.25 gives about 0.899, 0.5 about 0.798 and 1 about 0.325.
        double m;
        double expected;
    } cases[] = {
        {0.5, l},        {1.0, std::pow(l, 5.0)},       {0.25, 0.5 + 0.5 * l}, {0.0, 1.0}, {-0.25, 1.0 - 0.5 * l},
        {-0.5, 1.0 - l}, {-1.0, std::pow(1.0 - l, 5.0)}};
    for (const auto& c : cases)
        EXPECT_NEAR(KHarmonicityWeight(3, c.m), c.expected, 1e-12) << c.m;
    EXPECT_DOUBLE_EQ(KHarmonicityWeight(2, 1.0), 1.0);  // the octave is fully consonant
    EXPECT_DOUBLE_EQ(KHarmonicConsonance(13), 0.1);

    // Fullness 0 leaves most levels 0 and the rest 1; a rising slope favours the top.
    KSignalGeneratorHarmonics h;
    h.seed = 7;
    h.harmonicity = 0.0;
    h.fullness = 0.0;
    h.slope = 0.0;
    h.Generate(1.0);
    // With fullness 0 a draw becomes 1 above 1001/1201. Of 255 draws about 255 * 200 / 1201 = 42
    // are expected there, and about 0.2 in the narrow window between, so the bounds below leave
    // ample room.
    int ones = 0, between = 0;
    for (int n = 1; n < 256; ++n)
    {
        ones += h.magnitudes[n] == 1.0f;
        between += h.magnitudes[n] > 0.0f && h.magnitudes[n] < 1.0f;  // a draw in a 1/1201 window
    }
    EXPECT_GT(ones, 20);  // a draw above 1001/1201
    EXPECT_LT(ones, 80);
    EXPECT_LE(between, 3);
    h.fullness = 1.0;
    h.slope = 0.5;
    h.Generate(1.0);
    Draws draws(7);
    // Skips the fundamental's only draw; the replay for harmonic 2 starts after it.
    draws.Next();
    for (int n = 1; n < 256; ++n)
    {
        // The phase draw is thrown away to reach the level draw that follows it.
        draws.Next();
        const double v = draws.Next();
        // Slope 0.5 weights by the power 2.5 of the zero-based index over 256. At n = 128 the draw
        // is multiplied by 0.5^2.5, about 0.177.
        ASSERT_NEAR(h.magnitudes[n], std::pow(n / 256.0, 2.5) * v, 1e-6) << n;
    }
}

TEST(KSignalGeneratorHarmonics, AShareMixesTheGeneratedLevelsIntoTheAnalysedOnes)
{
    KSignalGeneratorHarmonics a, mixed;
    a.seed = mixed.seed = 99;
    // a holds the purely generated levels for this seed, against which the mixture is checked.
    a.Generate(1.0);
    for (int n = 0; n < 256; ++n)
    {
        mixed.magnitudes[n] = 0.5f;
        mixed.phases[n] = 0.25f;
    }
    mixed.Generate(0.25);
    Draws d(99);
    d.Next();
    EXPECT_NEAR(mixed.magnitudes[0], 0.75 * 0.5 + 0.25 * a.magnitudes[0], 1e-6);
    // The generated phase of the fundamental is 0, so only the old share remains: 0.75 * 0.25 =
    // 0.1875.
    EXPECT_NEAR(mixed.phases[0], 0.75 * 0.25, 1e-7);
    for (int n = 1; n < 256; ++n)
    {
        ASSERT_NEAR(mixed.magnitudes[n], 0.75 * 0.5 + 0.25 * a.magnitudes[n], 1e-6) << n;
        // The assertion evaluates its arguments once and so takes exactly one draw, the phase. The
        // call after it discards the level draw to stay in step.
        ASSERT_NEAR(mixed.phases[n], d.Next() * 0.25 + 0.75 * 0.25, 1e-6) << n;
        d.Next();
    }
    KSignalGeneratorHarmonics untouched;
    untouched.magnitudes[3] = 0.5f;
    // Share 0 keeps the levels as they were, including the fundamental's 1 from construction.
    untouched.Generate(0.0);
    EXPECT_EQ(untouched.magnitudes[3], 0.5f);
    EXPECT_EQ(untouched.magnitudes[0], 1.0f);
}

// ---------------------------------------------------------------- the post-processor

TEST(KSignalGeneratorHarmonics, PostProcessorSteps)
{
    struct Case
    {
        const char* name;
        double sharpen, clean, compress;
        float in, out;
    };
    // Clean at c = 0.5 ramps from 0 at 0.45 to c at 0.5, so 0.475, halfway, gives 0.25. Compress
    // maps a knee k to 1 - k, with k = 0.001 at full and 0.2505 at half strength; below the knee
    // the line runs to 0, so 0.0005 gives 0.4995.
    const Case cases[] = {
        {"clean below 0.9 c", 0, 0.5, 0, 0.449f, 0.0f},
        {"clean at 0.9 c", 0, 0.5, 0, 0.45f, 0.0f},
        {"clean inside", 0, 0.5, 0, 0.475f, 0.25f},
        {"clean at c", 0, 0.5, 0, 0.5f, 0.5f},
        {"clean above", 0, 0.5, 0, 0.7f, 0.7f},
        {"compress at k", 0, 0, 1.0, 0.001f, 0.999f},
        {"compress below k", 0, 0, 1.0, 0.0005f, 0.4995f},
        {"compress half", 0, 0, 0.5, 0.2505f, 0.7495f},
        {"sharpen squares twice", 0.5, 0, 0, 0.5f, 0.25f},
        {"sharpen -0.5", -0.5, 0, 0, 0.25f, 0.5f},
    };
    for (const Case& c : cases)
    {
        KSignalGeneratorHarmonics h;
        std::fill(std::begin(h.magnitudes), std::end(h.magnitudes), 0.0f);
        h.magnitudes[0] = 1.0f;  // the peak, so normalising changes nothing
        // One harmonic carries the input while the rest are 0, and each case turns on a single
        // step, so the output can be traced to that step.
        h.magnitudes[5] = c.in;
        h.sharpen = c.sharpen;
        h.clean = c.clean;
        h.compress = c.compress;
        h.PostProcess();
        EXPECT_NEAR(h.magnitudes[5], c.out, 2e-6) << c.name;
    }
}

TEST(KSignalGeneratorHarmonics, PostProcessorNormalisesNoisesAndHarmonizes)
{
    KSignalGeneratorHarmonics h;
    std::fill(std::begin(h.magnitudes), std::end(h.magnitudes), 0.0f);
    h.magnitudes[0] = 0.5f;
    h.magnitudes[2] = 0.25f;
    h.PostProcess();
    EXPECT_EQ(h.magnitudes[0], 1.0f);
    EXPECT_EQ(h.magnitudes[2], 0.5f);

    // Harmonic 3 feeds 6, 12, 24, ... and the fundamental 2, 4, 8, ... with falling levels.
    std::fill(std::begin(h.magnitudes), std::end(h.magnitudes), 0.0f);
    h.magnitudes[0] = 1.0f;
    h.magnitudes[2] = 0.5f;
    // Each octave multiplies the level by harmonize, here 0.5. The source's own level counts too:
    // harmonic 3 at 0.5 gives 0.25 to harmonic 6 and 0.125 to harmonic 12.
    h.harmonize = 0.5;
    h.PostProcess();
    EXPECT_FLOAT_EQ(h.magnitudes[1], 0.5f);     // 1 -> 2 at 0.5
    EXPECT_FLOAT_EQ(h.magnitudes[3], 0.25f);    // 1 -> 4 at 0.25 (the fed 2 is read later)
    EXPECT_FLOAT_EQ(h.magnitudes[5], 0.25f);    // 3 -> 6
    EXPECT_FLOAT_EQ(h.magnitudes[11], 0.125f);  // 3 -> 12
    // Harmonic 5 is no doubling of 1 or 3, so nothing feeds it.
    EXPECT_EQ(h.magnitudes[4], 0.0f);
    for (float m : h.magnitudes)
        ASSERT_LE(m, 1.0f);

    // Noise stays inside 0 .. 1 and never moves the fundamental.
    h.SetDefaults(5);
    // Switches the octave feeding off again so that the noise is what moves the levels in this
    // part.
    h.harmonize = 0.0;
    h.noise = 1.0;
    h.Generate(1.0);
    const float fundamental = h.magnitudes[0];
    h.PostProcess();
    EXPECT_EQ(h.magnitudes[0], 1.0f);
    EXPECT_GT(fundamental, 0.0f);
    for (float m : h.magnitudes)
    {
        ASSERT_GE(m, 0.0f);
        ASSERT_LE(m, 1.0f);
    }
}

// ---------------------------------------------------------------- the sample analyser

TEST(KSignalGeneratorHarmonics, AnalyserFindsThePitchAndOnePeriodOfASample)
{
    auto g = MakeGenerator();
    // 44100 / 220.5 makes a period of exactly 200 frames, the length the message has to report to
    // within one frame.
    FillSample(g->harmonics.loadedSample, 1, 44100.0, Tone(220.5, 44100.0, 44100, {1.0, 0.5, 0.25}));
    // Gives the analysed sample the whole say, which leaves the generator a share of 0.
    g->harmonics.sampleRatio = 1.0;
    g->GenerateHarmonics();
    const std::string message = g->harmonics.analysisMessage.ToUTF8();
    const std::string head = "Sample analyzed successfuly.\nDetected pitch ";
    ASSERT_EQ(message.substr(0, head.size()), head) << message;
    // stod stops at the first character that is not part of a number, so the text after the pitch
    // does no harm. stoi below reads the period length in the same way.
    const double pitch = std::stod(message.substr(head.size()));
    EXPECT_NEAR(pitch, 220.5, 2.0);
    const std::string middle = "Hz, length of a period ";
    const size_t at = message.find(middle);
    ASSERT_NE(at, std::string::npos);
    const int length = std::stoi(message.substr(at + middle.size()));
    EXPECT_NEAR(length, 200, 1);
    EXPECT_EQ(message.substr(message.size() - 8), " samples");

    EXPECT_EQ(g->mode, 1);
    EXPECT_EQ(g->harmonics.analysedCycle.GetFrames(), Cycle);
    EXPECT_EQ(g->harmonics.analysedCycle.GetChannels(), 1);
    EXPECT_EQ(g->harmonics.analysedCycle.GetSampleRate(), 44100.0);
    // The share of the generator is 0: the levels are the period's, normalised.
    const float* m = g->harmonics.magnitudes;
    EXPECT_EQ(m[0], 1.0f);
    // The analysis takes roots, so amplitude 0.5 appears as about 0.707 and 0.25 as 0.5. The wide
    // tolerance allows for a period of some 200 frames being stretched to 8192 samples.
    EXPECT_NEAR(m[1], std::sqrt(0.5), 0.1);
    EXPECT_NEAR(m[2], std::sqrt(0.25), 0.1);
    for (int n = 4; n < 256; ++n)
        ASSERT_LT(m[n], 0.3f) << n;
}

TEST(KSignalGeneratorHarmonics, AnalyserOutcomes)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        double rate;
        const char* message;
    };
    // The limit is the cycle length: 8191 frames are refused and 8192 accepted. Silence and a rate
    // of 0 are long enough but yield no pitch, so they end with the second message.
    const Case cases[] = {
        {"empty", {}, 44100.0, "Sample not loaded or too short."},
        {"just short", Tone(300, 44100, 8191, {1.0}), 44100.0, "Sample not loaded or too short."},
        {"silence", std::vector<float>(20000, 0.0f), 44100.0, "Unable to detect sample pitch."},
        {"no rate", Tone(300, 44100, 20000, {1.0}), 0.0, "Unable to detect sample pitch."},
        // Between one and two periods' span: read from the start, never past the end.
        {"8192 frames", Tone(441, 44100, 8192, {1.0}), 44100.0, "Sample analyzed"},
        {"12000 frames", Tone(441, 44100, 12000, {1.0}), 44100.0, "Sample analyzed"},
    };
    for (const Case& c : cases)
    {
        auto g = MakeGenerator();
        g->harmonics.seed = 3;
        if (!c.samples.empty())
            FillSample(g->harmonics.loadedSample, 1, c.rate, c.samples);
        // Asks for a place near the end of the sample, where the short cases have less than a
        // cycle left to read.
        g->harmonics.samplePosition = 0.9;
        g->GenerateHarmonics();
        const std::string message = g->harmonics.analysisMessage.ToUTF8();
        // Only the start of the text is compared, since a successful message goes on with measured
        // numbers.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << c.name << ": " << message;
        if (message.rfind("Sample analyzed", 0) != 0)
        {
            // The generator alone sets the levels.
            EXPECT_EQ(g->mode, 0) << c.name;
            // After a failed analysis the generator's share is the full 1, whatever was asked for.
            // A second object with the same seed, run through the same two calls, must therefore
            // give identical levels.
            KSignalGeneratorHarmonics alone;
            alone.seed = 3;
            alone.Generate(1.0);
            alone.PostProcess();
            EXPECT_TRUE(std::equal(std::begin(alone.magnitudes), std::end(alone.magnitudes), g->harmonics.magnitudes))
                << c.name;
        }
    }
}

// ---------------------------------------------------------------- randomising the generator

TEST(KSignalGeneratorHarmonics, SmallRandomStepsStayInRange)
{
    KSignalGeneratorHarmonics h;
    // The start values lie close to their limits, so a step of up to 0.1 can cross them and the
    // clamp gets used.
    h.harmonicity = 0.99;
    h.slope = -0.99;
    h.noise = 0.0;
    h.clean = 1.0;
    // The seed is kept aside because a small amount must leave it alone, whereas the full amount
    // in the next test changes it.
    const uint64_t seed = h.seed = 77;
    KSharedRandom::SetState(1234);
    KSignalGeneratorHarmonics before;
    before.harmonicity = h.harmonicity;
    before.slope = h.slope;
    before.noise = h.noise;
    before.clean = h.clean;
    h.RandomizeParameters(0.1);
    // The same draws, replayed: bipolar values first, then the others.
    uint32_t x = 1234;
    const auto step = [&] {
        x = KSharedRandom::Step(x);
        // Fifteen bits give 0 .. 32767, which becomes -16383 .. 16384 and, after the division,
        // just above -1 up to exactly 1. Multiplied by the amount 0.1 this is a step of at most
        // 0.1 either way.
        return (static_cast<int32_t>((x >> 16) & 0x7FFF) - 16383) / 16384.0 * 0.1;
    };
    // The order in which the parameters take their draws, by GeneratorValue index. A different
    // order would give the right steps to the wrong parameters.
    const int order[] = {0, 1, 5, 2, 3, 6, 7, 8, 9, 4};
    for (int index : order)
    {
        const bool bipolar = index == 0 || index == 1 || index == 5;
        // Indices 0, 1 and 5 range over -1 .. 1, the others over 0 .. 1; the result is held to
        // that range after the step.
        const double expected = std::clamp(before.GeneratorValue(index) + step(), bipolar ? -1.0 : 0.0, 1.0);
        EXPECT_DOUBLE_EQ(h.GeneratorValue(index), expected) << index;
    }
    EXPECT_EQ(h.seed, seed);
}

TEST(KSignalGeneratorHarmonics, FullRandomisingIsReproducibleFromTheSharedState)
{
    KSignalGeneratorHarmonics a, b;
    a.seed = b.seed = 5;
    int sharpenOff = 0, noiseOff = 0;
    for (uint32_t state = 1; state <= 200; ++state)
    {
        // The shared state is set again before the second object, so both see the same draws.
        KSharedRandom::SetState(state);
        a.RandomizeParameters(1.0);
        KSharedRandom::SetState(state);
        b.RandomizeParameters(1.0);
        for (int k = 0; k < 10; ++k)
        {
            ASSERT_EQ(a.GeneratorValue(k), b.GeneratorValue(k));
            const bool bipolar = k == 0 || k == 1 || k == 5;
            ASSERT_GE(a.GeneratorValue(k), bipolar ? -1.0 : 0.0) << k;
            ASSERT_LE(a.GeneratorValue(k), 1.0) << k;
        }
        // The neutral end of sharpen is -1 here, as it is bipolar, and that of noise is 0. Of 200
        // runs about 100 are expected at each, and since the states are fixed the counts repeat
        // from run to run.
        sharpenOff += a.sharpen == -1.0;
        noiseOff += a.noise == 0.0;
    }
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_NE(a.seed, 5u);
    // Each coin is fair: about half of the post-processing steps are off.
    EXPECT_GT(sharpenOff, 60);
    EXPECT_LT(sharpenOff, 140);
    EXPECT_GT(noiseOff, 60);
    EXPECT_LT(noiseOff, 140);

    // The first four are drawn from one value each.
    KSharedRandom::SetState(9);
    // An amount above 1 takes the same path as a full randomising: the values are drawn afresh and
    // not stepped.
    a.RandomizeParameters(2.0);
    uint32_t x = 9;
    const auto r = [&] {
        x = KSharedRandom::Step(x);
        return ((x >> 16) & 0x7FFF) / 32767.0;
    };
    // The declarators are initialised from left to right, so r1 to r4 hold the draws in the order
    // the parameters take them.
    const double r1 = r(), r2 = r(), r3 = r(), r4 = r();
    // The root leans harmonicity towards 1 and the square leans slope towards -1: a draw of 0.25
    // gives harmonicity 0, and a draw of 0.5 gives slope -0.5.
    EXPECT_DOUBLE_EQ(a.harmonicity, 2 * std::sqrt(r1) - 1);
    EXPECT_DOUBLE_EQ(a.slope, 2 * r2 * r2 - 1);
    EXPECT_DOUBLE_EQ(a.fullness, r3);
    EXPECT_DOUBLE_EQ(a.fundamentalMinimum, std::sqrt(r4));
}

// ---------------------------------------------------------------- the step sequence

TEST(KSignalGeneratorSteps, ChunksFollowTheStepsAndTheirShapes)
{
    auto g = MakeGenerator();
    // The expected values below are read from the same curves, which have to be built before that.
    ASSERT_TRUE(KEnvelopeShapes::IsBuilt());
    g->stepCount = 3;
    g->stepValues[0] = 0.5;
    g->stepValues[1] = -0.25;
    g->stepValues[2] = 1.0;
    g->stepShapes[0] = 0;
    g->stepShapes[1] = 4;
    g->stepShapes[2] = 36;
    for (const uint8_t lowest : {uint8_t(0), uint8_t(1)})
    {
        g->stepBaseLowest = lowest;
        // 7 cannot result from these steps, so a sample left unwritten would stand out.
        std::vector<float> out(Cycle, 7.0f);
        g->FillChunks(out.data(), 0.5);
        // Ends are truncated from 8192 * (k + 1) / 3: 2730.67 becomes 2730 and 5461.33 becomes
        // 5461. The steps are thus 2730, 2731 and 2731 samples long and leave no gap.
        const int ends[3] = {2730, 5461, 8192};
        int begin = 0;
        for (int k = 0; k < 3; ++k)
        {
            const int length = ends[k] - begin;
            // The product is rounded to single precision before it is used, which the exact
            // comparison below depends on.
            const float level = static_cast<float>(g->stepValues[k] * 0.5);
            for (int j = 0; j < length; ++j)
            {
                float expected = level;
                if (g->stepShapes[k] != 0)
                {
                    // The curve has 1024 entries. Integer division keeps the index below that: the
                    // last sample of the first step reads 2729 * 1024 / 2730 = 1023.
                    const float v = KEnvelopeShapes::GetCurve(g->stepShapes[k])[j * 1024 / length];
                    // From the lowest base the curve rises from -1 (v = 0) to the level (v = 1);
                    // otherwise it starts at 0.
                    expected = lowest ? (level + 1.0f) * v - 1.0f : level * v;
                }
                ASSERT_EQ(out[begin + j], expected) << k << " " << j;
            }
            begin = ends[k];
        }
    }

    std::vector<float> untouched(Cycle, 7.0f);
    // Counts of 0 and below write nothing, so no division by the count takes place and the buffer
    // keeps its 7s.
    for (const int32_t count : {0, -5})
    {
        g->stepCount = count;
        g->FillChunks(untouched.data(), 1.0);
        EXPECT_EQ(untouched[0], 7.0f);
        EXPECT_EQ(untouched[Cycle - 1], 7.0f);
    }
    // Counts past the table and odd shapes stay inside it.
    g->stepCount = 1000;
    // A count of 1000 is held to the 32 table entries, which makes every step 8192 / 32 = 256
    // samples long.
    for (int k = 0; k < 32; ++k)
    {
        g->stepValues[k] = k / 32.0;
        g->stepShapes[k] = static_cast<uint8_t>(k % 2 ? 100 : (k == 30 ? 255 : 0));
    }
    g->FillChunks(untouched.data(), 1.0);
    EXPECT_EQ(untouched[0], 0.0f);
    // Sample 20 of a 256-sample step reads curve entry 20 * 4 = 80, and sample 255 reads entry
    // 1020. The base is still the lowest, from the last pass of the loop above, hence the -1 in
    // the next two checks.
    EXPECT_EQ(untouched[28 * 256 + 20], 28 / 32.0f);  // shape 0 is flat
    const float* last = KEnvelopeShapes::GetCurve(36);
    EXPECT_EQ(untouched[30 * 256 + 20], (30 / 32.0f + 1.0f) * last[80] - 1.0f);     // shape 255 as the last one
    EXPECT_EQ(untouched[31 * 256 + 255], (31 / 32.0f + 1.0f) * last[1020] - 1.0f);  // shape 100 as well
}

// ---------------------------------------------------------------- reading the table

TEST(KSignalGeneratorWave, ReadsTheTableWithLinearInterpolationAndWraps)
{
    // Each element holds its own index, so the value returned shows directly which position was
    // read.
    auto g = MakeGenerator();
    for (int i = 0; i < Cycle; ++i)
        g->outputTable[i] = static_cast<float>(i);
    // The extra element repeats element 0, so the last interval interpolates back to the start:
    // position 8191.5 gives 4095.5.
    g->outputTable[Cycle] = 0.0f;
    const struct
    {
        double phase;
        float value;
    } cases[] = {{0.0, 0.0f},
                 {0.5, 4096.0f},
                 {1.25, 2048.0f},
                 {-0.25, 6144.0f},
                 {0.5 + 0.25 / Cycle, 4096.25f},
                 {8191.5 / Cycle, 8191.0f * 0.5f},
                 {-0.5 / Cycle, 8191.0f * 0.5f},
                 {NAN, 0.0f},
                 {INFINITY, 0.0f},
                 {1e12 + 0.5, 4096.0f}};
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(g->GetValue(c.phase), c.value) << c.phase;
        // Both ways of reading must agree, including for NaN and infinity, where the result is 0.
        EXPECT_EQ(g->LookupWave(c.phase), g->GetValue(c.phase));
    }
}

}  // namespace
