#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "dsp/KPitchDetectorFFT.h"

namespace
{

constexpr double Pi = std::numbers::pi;

// Sum of harmonics: amplitudes[h] is the amplitude of harmonic h + 1.
std::vector<float> Tone(double rate, double f0, const std::vector<double>& amplitudes, int frames, double phase = 0.3)
{
    std::vector<float> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
    {
        double v = 0.0;
        for (size_t h = 0; h < amplitudes.size(); ++h)
            v += amplitudes[h] * std::sin(2.0 * Pi * f0 * static_cast<double>(h + 1) * i / rate + phase * (h + 1));
        x[static_cast<size_t>(i)] = static_cast<float>(v);
    }
    return x;
}

std::vector<float> Noise(double amplitude, int frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    std::vector<float> x(static_cast<size_t>(frames));
    for (float& v : x)
        v = static_cast<float>(d(random));
    return x;
}

// A fresh detector (on the heap: its tables are large) at rate.
std::unique_ptr<KPitchDetectorFFT> Detector(double rate)
{
    auto d = std::make_unique<KPitchDetectorFFT>();
    d->SetSampleRate(rate);
    d->Prepare();
    return d;
}

double Detect(KPitchDetectorFFT& d, const std::vector<float>& x)
{
    d.Process(x.data(), static_cast<int32_t>(x.size()));
    return d.GetPitch();
}

TEST(KPitchDetectorFFT, StartsWithFramesOf4096AtHalfOverlapAndItsSettings)
{
    KPitchDetectorFFT d;
    EXPECT_EQ(d.GetFrameSize(), 4096);
    EXPECT_EQ(d.GetOverlapRatio(), 0.5);
    EXPECT_EQ(d.GetKeep(), 2048);
    EXPECT_EQ(d.GetLevelGate(), -1.0);
    EXPECT_EQ(d.GetMinimum(), 50.0);
    EXPECT_EQ(d.GetMaximum(), 2000.0);
    EXPECT_EQ(d.GetConfirmations(), 0);
    EXPECT_EQ(d.GetSmoothing(), 1.0);
    EXPECT_FALSE(d.IsSlewActive());
    EXPECT_EQ(d.GetPitch(), 0.0);
}

TEST(KPitchDetectorFFT, SetupGivesTheBinsOf50To2000Hz)
{
    const struct
    {
        double rate;
        int32_t first, last;
    } cases[] = {
        {44100.0, 4, 185}, {48000.0, 4, 170}, {96000.0, 2, 85}, {8000.0, 25, 1024}, {2000.0, 102, 2047}, {0.0, 0, 0},
    };
    for (const auto& c : cases)
    {
        auto d = Detector(c.rate);
        EXPECT_EQ(d->firstBin, c.first) << c.rate;
        EXPECT_EQ(d->lastBin, c.last) << c.rate;
        EXPECT_DOUBLE_EQ(d->hopFactor, 2.0);
        EXPECT_DOUBLE_EQ(d->phaseStep, Pi);
        EXPECT_DOUBLE_EQ(d->binWidth, c.rate / 4096.0);
    }
}

TEST(KPitchDetectorFFT, FindsSinesAcrossItsRange)
{
    const struct
    {
        double rate, frequency;
    } cases[] = {
        {44100.0, 50.5},  {44100.0, 55.0},   {44100.0, 110.0},  {44100.0, 261.63}, {44100.0, 440.0},
        {44100.0, 997.0}, {44100.0, 1900.0}, {44100.0, 1980.0}, {48000.0, 73.4},   {96000.0, 1234.5},
    };
    for (const auto& c : cases)
    {
        auto d = Detector(c.rate);
        const double pitch = Detect(*d, Tone(c.rate, c.frequency, {0.5}, static_cast<int>(c.rate)));
        EXPECT_NEAR(pitch, c.frequency, 0.05) << c.rate << " Hz, tone " << c.frequency;
    }
}

TEST(KPitchDetectorFFT, FindsTheFundamentalOfHarmonicTones)
{
    const struct
    {
        double frequency;
        std::vector<double> amplitudes;
    } cases[] = {
        {110.0, {1.0, 0.5, 0.33, 0.25, 0.2, 0.17}},         // falling overtones
        {196.0, {0.3, 1.0, 0.8, 0.6, 0.4}},                 // the second harmonic strongest
        {82.4, {0.15, 1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4}},  // weak fundamental, rich overtones
        {330.0, {0.5, 0.5, 0.5}},
    };
    for (const auto& c : cases)
    {
        auto d = Detector(44100.0);
        const double pitch = Detect(*d, Tone(44100.0, c.frequency, c.amplitudes, 44100));
        EXPECT_NEAR(pitch, c.frequency, 0.05) << c.frequency;
    }
}

TEST(KPitchDetectorFFT, TonesOutsideItsRangeAreNeverReported)
{
    const double frequencies[] = {20.0, 25.0, 30.0, 35.0, 40.0, 45.0, 48.0, 2050.0, 2100.0, 3000.0, 4000.0, 9000.0};
    const double phases[] = {0.0, 0.3, 1.1, 2.0, 2.9, 4.4};
    for (double f : frequencies)
        for (double phase : phases)
        {
            auto d = Detector(44100.0);
            EXPECT_EQ(Detect(*d, Tone(44100.0, f, {0.5}, 44100, phase)), 0.0) << f << " Hz, phase " << phase;
        }
    // The user's range narrows it further.
    auto d = Detector(44100.0);
    d->SetFrequencyRange(500.0, 2000.0);
    EXPECT_EQ(Detect(*d, Tone(44100.0, 440.0, {0.5}, 44100)), 0.0);
}

TEST(KPitchDetectorFFT, SilenceAndFaintNoiseReportNothing)
{
    auto d = Detector(44100.0);
    EXPECT_EQ(Detect(*d, std::vector<float>(44100, 0.0f)), 0.0);
    // Noise whose every bin stays below magnitude 1.
    EXPECT_EQ(Detect(*d, Noise(1e-3, 44100, 5)), 0.0);
    // A tone too faint for magnitude 1 (its peak is about 1024 · amplitude).
    EXPECT_EQ(Detect(*d, Tone(44100.0, 440.0, {5e-4}, 44100)), 0.0);
}

TEST(KPitchDetectorFFT, TheLevelGateIgnoresQuietFrames)
{
    // Loud enough for a peak above 1, below a gate of 0.05 (2048 · 0.05 = 102.4).
    const std::vector<float> quiet = Tone(44100.0, 440.0, {0.05}, 44100);
    auto open = Detector(44100.0);
    EXPECT_NEAR(Detect(*open, quiet), 440.0, 0.5);
    auto gated = Detector(44100.0);
    gated->SetLevelGate(0.05);
    EXPECT_EQ(Detect(*gated, quiet), 0.0);
    EXPECT_EQ(Detect(*gated, Noise(0.05, 44100, 9)), 0.0);
    EXPECT_NEAR(Detect(*gated, Tone(44100.0, 440.0, {0.5}, 44100)), 440.0, 0.5);
}

TEST(KPitchDetectorFFT, ConfirmationsHoldANewPitchBackForThatManyFrames)
{
    const int hop = 2048;
    auto d = Detector(44100.0);
    d->SetConfirmations(3);
    d->Prepare();
    const std::vector<float> x = Tone(44100.0, 440.0, {0.5}, 4096 + 8 * hop);
    // The first frame only records phases, the second gives the first candidate; three
    // more agreeing frames follow before the report.
    d->Process(x.data(), 4096);
    for (int frame = 1; frame <= 4; ++frame)
    {
        EXPECT_EQ(d->GetPitch(), 0.0) << frame;
        d->Process(x.data() + 4096 + (frame - 1) * hop, hop);
    }
    EXPECT_NEAR(d->GetPitch(), 440.0, 0.5);

    // A jump out of 0.8 .. 1.25 starts the count again: 440 Hz is kept until the new
    // pitch has been seen in four frames.
    const std::vector<float> y = Tone(44100.0, 660.0, {0.5}, 6 * 4096);
    d->Process(y.data(), 4096);
    int frames = 1;
    while (std::fabs(d->GetPitch() - 440.0) < 0.5 && frames < 10)
    {
        d->Process(y.data() + 4096 + (frames - 1) * hop, hop);
        ++frames;
    }
    EXPECT_NEAR(d->GetPitch(), 660.0, 1.0);
    EXPECT_GE(frames, 4);
}

TEST(KPitchDetectorFFT, TheFirstFrameAfterResetReportsNothing)
{
    // Phases of the first frame are measured against nothing: a tone just below the
    // range would otherwise pass as one inside it.
    const double frequencies[] = {48.0, 440.0};
    for (double f : frequencies)
    {
        auto d = Detector(44100.0);
        const std::vector<float> x = Tone(44100.0, f, {0.5}, 4096, 2.9);
        d->Process(x.data(), 4096);
        EXPECT_EQ(d->GetPitch(), 0.0) << f;
    }
}

TEST(KPitchDetectorFFT, ConfirmationsSetAfterReportingStillReport)
{
    auto d = Detector(44100.0);
    const std::vector<float> x = Tone(44100.0, 440.0, {0.5}, 44100);
    EXPECT_NEAR(Detect(*d, x), 440.0, 0.5);
    d->SetConfirmations(2);  // no Reset: the count starts from where it is
    const std::vector<float> y = Tone(44100.0, 470.0, {0.5}, 44100);
    EXPECT_NEAR(Detect(*d, y), 470.0, 0.5);
}

TEST(KPitchDetectorFFT, SmoothingLimitsTheChangePerFrame)
{
    auto d = Detector(44100.0);
    d->SetSmoothing(0.5);
    d->Prepare();
    ASSERT_TRUE(d->IsSlewActive());
    const double limit = (2048.0 / 44100.0) * (20.0 * 0.0625 + 0.01);
    EXPECT_DOUBLE_EQ(d->GetSlewLimit(), limit);
    std::vector<float> x = Tone(44100.0, 200.0, {0.5}, 44100);
    EXPECT_NEAR(Detect(*d, x), 200.0, 0.5);
    // One frame of a tone an octave up moves the pitch by at most the limit.
    const std::vector<float> y = Tone(44100.0, 400.0, {0.5}, 4096 * 4);
    double before = d->GetPitch();
    for (int frame = 0; frame < 6; ++frame)
    {
        d->Process(y.data() + frame * 2048, 2048);
        const double step = std::log10(d->GetPitch()) - std::log10(before);
        EXPECT_LE(step, limit + 1e-12) << frame;
        before = d->GetPitch();
    }
    EXPECT_GT(d->GetPitch(), 200.5);
}

TEST(KPitchDetectorFFT, ResetForgetsThePitch)
{
    auto d = Detector(44100.0);
    EXPECT_NEAR(Detect(*d, Tone(44100.0, 440.0, {0.5}, 44100)), 440.0, 0.5);
    d->Reset(48000.0);
    EXPECT_EQ(d->GetPitch(), 0.0);
    EXPECT_EQ(d->GetSampleRate(), 48000.0);
    EXPECT_NEAR(Detect(*d, Tone(48000.0, 440.0, {0.5}, 48000)), 440.0, 0.5);
}

TEST(KPitchDetectorFFT, EstimatesFollowThePhaseAdvanceOfEachBin)
{
    // Bin k advances by k·pi per half-frame hop; a further advance of delta (wrapped into
    // -pi .. pi) moves its estimate by delta / pi bins.
    auto d = Detector(44100.0);
    const struct
    {
        int32_t bin;
        double extra;  // phase advance beyond the bin's own, radians
    } cases[] = {{10, 0.0}, {12, 0.5}, {13, -0.5}, {40, 1.5}, {41, -3.0}, {100, 2.5}, {184, -1.0}};
    std::vector<float> first(4096, 0.0f), second(4096, 0.0f);
    for (const auto& c : cases)
    {
        const double p0 = 0.4;
        const double p1 = p0 + c.bin * Pi + c.extra;
        first[static_cast<size_t>(2 * c.bin)] = static_cast<float>(std::cos(p0));
        first[static_cast<size_t>(2 * c.bin + 1)] = static_cast<float>(std::sin(p0));
        second[static_cast<size_t>(2 * c.bin)] = static_cast<float>(std::cos(p1));
        second[static_cast<size_t>(2 * c.bin + 1)] = static_cast<float>(std::sin(p1));
    }
    d->EstimateFrequencies(4096, first.data());
    d->EstimateFrequencies(4096, second.data());
    for (const auto& c : cases)
    {
        EXPECT_NEAR(d->estimates[c.bin], (c.bin + c.extra / Pi) * 44100.0 / 4096.0, 1e-3) << c.bin;
        EXPECT_NEAR(d->magnitudes[c.bin], 1.0, 1e-6);
    }
    // Bins outside 50 .. 2000 Hz are not estimated.
    EXPECT_EQ(d->estimates[3], 0.0);
    EXPECT_EQ(d->estimates[185], 0.0);
}

TEST(KPitchDetectorFFT, PickPeakNeedsAMagnitudeOfOne)
{
    auto d = Detector(44100.0);
    for (float& m : d->magnitudes)
        m = 0.0f;
    d->magnitudes[40] = 0.99f;
    EXPECT_EQ(d->PickPeak(4096), -1);
    d->magnitudes[40] = 1.0f;
    EXPECT_EQ(d->PickPeak(4096), 40);
    EXPECT_EQ(d->PickPeak(1), -1);
}

TEST(KPitchDetectorFFT, PickPeakPrefersTheFundamentalOfAHarmonicSeries)
{
    // Magnitudes of harmonics 1 .. 8 of bin 30 over a floor of 1e-3 (0 = the floor).
    const struct
    {
        float amplitudes[8];
        int32_t expected;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 30},           // one peak
        {{100, 50, 30, 20, 10, 10, 10, 10}, 30},  // strongest at the fundamental
        {{20, 100, 80, 60, 10, 10, 10, 10}, 30},  // strongest at the second harmonic
        {{0, 100, 0, 0, 10, 10, 10, 10}, 60},     // nothing below the strongest: itself
        {{0.5f, 100, 0, 0, 10, 10, 10, 10}, 60},  // below 1 % of it: not a fundamental
    };
    for (const auto& c : cases)
    {
        auto d = Detector(44100.0);
        for (float& m : d->magnitudes)
            m = 1e-3f;
        for (int h = 0; h < 8; ++h)
            if (c.amplitudes[h] > 0.0f)
                d->magnitudes[30 * (h + 1)] = c.amplitudes[h];
        EXPECT_EQ(d->PickPeak(4096), c.expected) << c.amplitudes[0] << " " << c.amplitudes[1];
    }
}

TEST(KPitchDetectorFFT, FramesAllocateNothing)
{
    auto d = Detector(44100.0);
    const std::vector<float> x = Tone(44100.0, 440.0, {0.5, 0.2}, 44100);
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations are not counted in this build";
    KTestAllocations::Scope scope;
    d->Process(x.data(), static_cast<int32_t>(x.size()));
    EXPECT_EQ(scope.Made(), 0);
}

}  // namespace
