/*
 * Fills one pair of arrays, the levels and phases of 256 harmonics, by steps that each work on
 * what the step before left there. AnalyzeSample only cuts a period into analysedCycle; the
 * harmonics change when a cycle is passed to AnalyzeCycle. Generate then blends in random levels,
 * and PostProcess normalises and reshapes the result. Generate and PostProcess draw from the same
 * randomState, which Generate restarts from the seed, so Generate has to run first for the noise
 * to be repeatable. RandomizeParameters changes settings only, and the arrays follow at the next
 * Generate.
 */
#include "dsp/KSignalGeneratorHarmonics.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KSharedRandom.h"
#include "dsp/KFloatArrayResample.h"
#include "dsp/KPitchDetectorFFT.h"
#include "dsp/KSSEKernels.h"

namespace
{
// Amounts below Tiny count as zero; Active is the higher threshold from which a post-processing
// depth takes effect.
constexpr double Tiny = 1e-50;
constexpr double Active = 1e-5;

// The analyser looks at two periods of at most 8192 samples from its start.
constexpr int32_t AnalysisSpan = 2 * KSignalGeneratorHarmonics::CycleLength;

// A sample without channel data has nothing to copy (and no size to allocate).
void CopySample(KAudioSample& to, const KAudioSample& from)
{
    if (from.GetChannels() < 1 || from.GetChannelData(0) == nullptr)
    {
        to.Release();
        to.SetSampleRate(from.GetSampleRate());
        return;
    }
    to.Assign(from);
}

// floor(x) plus one when the fraction is 0.5 or more.
int64_t RoundHalfUp(double x) { return static_cast<int64_t>(std::floor(x + 0.5)); }
}  // namespace

double KHarmonicConsonance(int32_t semitoneClass)
{
    static const double table[12] = {1.0, 0.1, 0.6, 0.3, 0.3, 0.5, 0.15, 0.8, 0.15, 0.4, 0.45, 0.2};
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1 +
    // 12 = 11, the entry 0.2.
    return table[((semitoneClass % 12) + 12) % 12];
}

// Harmonic 3 lies 19.02 semitones above the fundamental: nearest 19, class 7, consonance 0.8, less
// (2 · 0.02)² for the mistuning, so l is about 0.798. The four branches meet at their borders: the
// weight is l at m = 0.5, 1 at m = 0 and 1 - l at m = -0.5. Beyond ±0.5 the exponent grows from 1
// to 5, which deepens the contrast.
double KHarmonicityWeight(int32_t harmonic, double m)
{
    const double s = 12.0 * std::log2(static_cast<double>(harmonic));
    const double nearest = std::floor(s + 0.5);
    const double d = s - nearest;
    const double l = std::max(0.0, KHarmonicConsonance(static_cast<int32_t>(nearest)) - (2.0 * d) * (2.0 * d));
    if (m >= 0.5)
        return std::pow(l, (m - 0.5) * 8.0 + 1.0);
    if (m >= 0.0)
        return (1.0 - 2.0 * m) + 2.0 * m * l;
    if (m <= -0.5)
        return std::pow(1.0 - l, (-m - 0.5) * 8.0 + 1.0);
    return 1.0 + 2.0 * m * l;
}

KSignalGeneratorHarmonics::KSignalGeneratorHarmonics() { SetDefaults(0); }

// Leaves the loaded sample, its path, the analysed cycle, the message and randomState as they are.
void KSignalGeneratorHarmonics::SetDefaults(uint64_t newSeed)
{
    count = 32;
    std::fill(std::begin(magnitudes), std::end(magnitudes), 0.0f);
    std::fill(std::begin(phases), std::end(phases), 0.0f);
    magnitudes[0] = 1.0f;
    harmonicity = 0.5;
    slope = -0.5;
    fullness = 0.5;
    fundamentalMinimum = 0.75;
    seed = newSeed;
    sampleRatio = 1.0;
    samplePosition = 0.2;
    sharpen = noise = clean = compress = harmonize = 0.0;
}

void KSignalGeneratorHarmonics::Assign(const KSignalGeneratorHarmonics& other)
{
    if (this == &other)
        return;
    count = other.count;
    std::copy(std::begin(other.magnitudes), std::end(other.magnitudes), magnitudes);
    std::copy(std::begin(other.phases), std::end(other.phases), phases);
    // A source whose transform was never sized leaves this one's size alone; AnalyzeCycle sets the
    // size it needs anyway.
    if (other.transform.Size() != 0 && other.transform.Size() != transform.Size())
        transform.SetSize(other.transform.Size());
    harmonicity = other.harmonicity;
    slope = other.slope;
    fullness = other.fullness;
    fundamentalMinimum = other.fundamentalMinimum;
    seed = other.seed;
    sampleRatio = other.sampleRatio;
    samplePosition = other.samplePosition;
    sampleFilePath = other.sampleFilePath;
    CopySample(loadedSample, other.loadedSample);
    CopySample(analysedCycle, other.analysedCycle);
    analysisMessage = other.analysisMessage;
    sharpen = other.sharpen;
    noise = other.noise;
    clean = other.clean;
    compress = other.compress;
    harmonize = other.harmonize;
    // With the state copied too, both objects draw the same next numbers.
    randomState = other.randomState;
}

double& KSignalGeneratorHarmonics::GeneratorValue(int32_t index)
{
    // The order is the numbering of the host parameters, so moving an entry would redirect stored
    // or automated values.
    double* const values[GeneratorValueCount] = {&harmonicity, &slope, &fullness, &fundamentalMinimum, &sampleRatio,
                                                 &sharpen,     &noise, &clean,    &compress,           &harmonize};
    return *values[(index >= 0 && index < GeneratorValueCount) ? index : 0];
}

double KSignalGeneratorHarmonics::GeneratorValue(int32_t index) const
{
    return const_cast<KSignalGeneratorHarmonics*>(this)->GeneratorValue(index);
}

double KSignalGeneratorHarmonics::NextUniform()
{
    // The 64-bit product wraps by design; the factor 2^-64 then maps the state onto 0 .. 1.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<double>(randomState) * 0x1p-64;
}

void KSignalGeneratorHarmonics::RandomizeParameters(double amount)
{
    const auto draw15 = [] { return static_cast<int32_t>((KSharedRandom::Advance() >> 16) & 0x7FFF); };
    const auto draw = [&] { return draw15() / 32767.0; };
    // Harmonicity, slope and sharpen are bipolar; the rest lie in 0 .. 1.
    double* const bipolar[] = {&harmonicity, &slope, &sharpen};
    double* const unipolar[] = {&fullness, &fundamentalMinimum, &noise, &clean, &compress, &harmonize, &sampleRatio};
    if (amount < 1.0)
    {
        // draw15() - 16383 runs from -16383 to 16384, so the largest move is exactly the amount.
        // The seed stays, which keeps the random pattern while the settings drift.
        const double step = amount / 16384.0;
        for (double* v : bipolar)
            *v = std::clamp(*v + (draw15() - 16383) * step, -1.0, 1.0);
        for (double* v : unipolar)
            *v = std::clamp(*v + (draw15() - 16383) * step, 0.0, 1.0);
        return;
    }
    double r = draw();
    // The curves skew the draws: a middling r of 0.5 gives a harmonicity of 0.41, a slope of -0.5
    // and, by the root below, a fundamental minimum of 0.71.
    harmonicity = 2.0 * std::sqrt(r) - 1.0;
    r = draw();
    slope = 2.0 * r * r - 1.0;
    fullness = draw();
    fundamentalMinimum = std::sqrt(draw());
    seed = seed * 214013u + 2531011u;
    // Each of the others is on by a coin, with a fresh value, or off.
    double* const coined[] = {&sharpen, &noise, &clean, &compress, &harmonize, &sampleRatio};
    for (double* v : coined)
        *v = draw() <= 0.5 ? draw() : 0.0;
    sharpen = 2.0 * sharpen - 1.0;
}

void KSignalGeneratorHarmonics::AnalyzeCycle(const float* cycle)
{
    // The transform works in place, so it gets a copy and the caller's cycle stays intact.
    std::vector<float> buffer(cycle, cycle + CycleLength);
    if (transform.Size() != CycleLength)
        transform.SetSize(CycleLength);
    transform.Forward(buffer.data());
    for (float& v : buffer)
        v += 1e-15f;

    float levels[MaximumCount];
    double angles[MaximumCount];
    for (int32_t n = 0; n < MaximumCount; ++n)
    {
        // Real and imaginary parts alternate, and bin 0, the constant part, is skipped: harmonic 1
        // reads elements 2 and 3.
        const float re = buffer[2 * (n + 1)];
        const float im = buffer[2 * (n + 1) + 1];
        // The inner root gives the magnitude, the outer one lifts weak harmonics: a hundredth of
        // the strongest becomes a tenth.
        levels[n] = std::sqrt(std::sqrt(re * re + im * im));
        angles[n] = std::atan2(static_cast<double>(im), static_cast<double>(re));
    }
    KNormalizeToUnitRange(levels, levels, MaximumCount);

    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int32_t n = 0; n < MaximumCount; ++n)
    {
        magnitudes[n] = levels[n];
        float phase = 0.0f;
        if (levels[n] > 0.001f)
        {
            // Adding a quarter turn makes phase 0 a sine: an angle of -π/2 gives 0, an angle of 0
            // gives 0.25. The extra full turn keeps the argument of fmod positive.
            phase = static_cast<float>(std::fmod(angles[n] + std::numbers::pi / 2.0 + twoPi, twoPi) / twoPi);
            // Rounding can leave a phase just under a full cycle, which is the same as 0.
            if (phase >= 0.99999f)
                phase = 0.0f;
        }
        phases[n] = phase;
    }
}

bool KSignalGeneratorHarmonics::AnalyzeSample()
{
    const int64_t frames = loadedSample.GetFrames();
    const float* channel = loadedSample.GetChannels() > 0 ? loadedSample.GetChannelData(0) : nullptr;
    if (frames < CycleLength || channel == nullptr)
    {
        analysisMessage = KTranslate("Sample not loaded or too short.");
        return false;
    }

    // A sample shorter than two periods' span starts at 0; the span is zero-padded, so
    // nothing is read past the channel's data.
    const double rate = loadedSample.GetSampleRate();
    const double position = std::isfinite(samplePosition) ? std::clamp(samplePosition, 0.0, 1.0) : 0.0;
    // Keeps the whole span inside the sample where it fits: 20000 frames at position 0.9 start at
    // 3616, not 18000.
    const int64_t start = std::max<int64_t>(
        0, std::min<int64_t>(frames - AnalysisSpan, static_cast<int64_t>(std::floor(position * frames))));
    const int64_t available = frames - start;

    double pitch = 0.0;
    if (rate > 0.0 && std::isfinite(rate))
    {
        auto detector = std::make_unique<KPitchDetectorFFT>();
        detector->Reset(rate);
        detector->SetFrequencyRange(20.0, detector->GetMaximum());
        // The detector gets about one second, or what is left after the start if that is less.
        const int64_t wanted = std::max<int64_t>(CycleLength, std::min<int64_t>(RoundHalfUp(rate), available));
        const int64_t fed = std::min(wanted, available);
        detector->Process(channel + start, static_cast<int32_t>(fed));
        pitch = detector->GetPitch();
    }
    // Written as a negation so that a NaN fails too, as does the 0 left by an unusable rate. The
    // division by the pitch below relies on it.
    if (!(pitch > 10.0))
    {
        analysisMessage = KTranslate("Unable to detect sample pitch.");
        return false;
    }

    std::vector<float> span(AnalysisSpan, 0.0f);
    std::copy(channel + start, channel + start + std::min<int64_t>(available, AnalysisSpan), span.begin());

    const int64_t period = static_cast<int64_t>(std::floor(rate / pitch));
    int32_t q = 0;
    for (int32_t i = 0; i + 1 < CycleLength; ++i)
        if (span[i] < 0.0f && span[i + 1] >= 0.0f)
        {
            q = i + 1;
            break;
        }
    const float* from = span.data() + q;
    int32_t length = CycleLength;
    // The search for the closing crossing begins just before the expected period: 44100 Hz at 440
    // Hz gives 100, so j starts at 98 and the shortest length is 99. Both q and j stay below 8192,
    // so from[j + 1] ends inside the span. Without a crossing the length stays 8192.
    for (int64_t j = std::max<int64_t>(0, period > CycleLength ? CycleLength - 2 : period - 2); j < CycleLength; ++j)
        if (from[j] < 0.0f && from[j + 1] >= 0.0f)
        {
            length = static_cast<int32_t>(j + 1);
            break;
        }

    if (analysedCycle.GetChannels() != 1 || analysedCycle.GetFrames() != CycleLength ||
        analysedCycle.GetSampleRate() != rate)
        analysedCycle.Resize(1, rate, CycleLength, false);
    KResampleLinear(analysedCycle.GetChannelData(0), CycleLength, from, length);

    analysisMessage =
        KFormatterRef(KTranslate("Sample analyzed successfuly.\nDetected pitch {0}Hz, length of a period {1} samples"))
            .ArgDouble(pitch)
            .ArgInt(length)
            .GetText();
    return true;
}

void KSignalGeneratorHarmonics::Generate(double share)
{
    // Set before the early return, so that PostProcess gets a repeatable noise even with a share
    // of 0.
    randomState = (seed + 1u) * (seed * 0xABCDEF12u);
    if (std::fabs(share) < Tiny)
        return;

    // Fullness decides how many levels are clipped by the clamp below. At 1 the range is 0 .. 1
    // and nothing is clipped; at 0.5 it is about -0.98 .. 1.2, so some 45% of the draws become 0
    // and 9% become 1; at 0 it is -1000 .. 201, nearly all 0 or 1.
    const double w = std::pow(1.0 - fullness, 10.0);
    const double a = -1000.0 * w;
    const double b = 200.0 * w + 1.0;
    const double d = 10.0 * slope * slope;

    float generated[MaximumCount];
    generated[0] = static_cast<float>(fundamentalMinimum + NextUniform() * (1.0 - fundamentalMinimum));
    phases[0] = static_cast<float>(phases[0] * (1.0 - share));
    for (int32_t n = 1; n < MaximumCount; ++n)
    {
        // Each harmonic takes its phase draw first and its level draw second; another order would
        // change the sound of every seed.
        phases[n] = static_cast<float>(NextUniform() * share + (1.0 - share) * phases[n]);
        const double weight = KHarmonicityWeight(n + 1, harmonicity);
        const double v = std::clamp(a + NextUniform() * (b - a), 0.0, 1.0);
        const double x = static_cast<double>(n) / MaximumCount;
        // A positive slope favours high harmonics, a negative one low ones, and 0 is flat. At -0.5
        // the exponent is 2.5, so the middle harmonic keeps 0.18.
        const double slopeFactor = std::pow(slope >= 0.0 ? x : 1.0 - x, d);
        generated[n] = static_cast<float>(slopeFactor * v * weight);
    }

    if (std::fabs(share - 1.0) < Tiny)
    {
        std::copy(std::begin(generated), std::end(generated), magnitudes);
        return;
    }
    KScaleFloats(magnitudes, MaximumCount, static_cast<float>(1.0 - share));
    KFloatArrayMultiplyAdd(magnitudes, generated, MaximumCount, static_cast<float>(share));
}

void KSignalGeneratorHarmonics::PostProcess()
{
    const float peak = *std::max_element(std::begin(magnitudes), std::end(magnitudes));
    // Silence is left as it is instead of being divided by almost nothing.
    if (peak > 1e-10f)
        for (float& m : magnitudes)
            m /= peak;

    bool changed = false;
    if (std::fabs(sharpen) >= Tiny)
    {
        // The exponent runs from 1/4 to 4: a level of 0.5 becomes 0.84 at -1 and 0.06 at 1.
        const float exponent = static_cast<float>(std::pow(4.0, sharpen));
        for (float& m : magnitudes)
            m = std::pow(m, exponent);
        changed = true;
    }
    if (noise > Active)
    {
        for (int32_t n = 1; n < MaximumCount; ++n)
            magnitudes[n] =
                static_cast<float>(std::clamp(magnitudes[n] + noise * (2.0 * NextUniform() - 1.0), 0.0, 1.0));
        changed = true;
    }
    if (clean > Active)
    {
        // Levels below t vanish, those from t to c are stretched over 0 .. c, and higher ones
        // stay. With c = 0.5, t is 0.45 and a level of 0.475 becomes 0.25, so there is no jump at
        // either edge.
        const double c = clean;
        const double t = 0.9 * c;
        for (float& m : magnitudes)
        {
            if (m < t)
                m = 0.0f;
            else if (m <= c)
                m = static_cast<float>((m - t) * c / (c - t));
        }
        changed = true;
    }
    if (compress > Active)
    {
        // Two straight lines through (k, 1 - k) raise the low levels and keep 0 and 1 fixed: at
        // 0.5, k is 0.2505 and a level of 0.2505 becomes 0.7495.
        const double k = 0.5 - 0.499 * compress;
        for (float& m : magnitudes)
            m = static_cast<float>(m < k ? m * (1.0 - k) / k : (m - k) * k / (1.0 - k) + (1.0 - k));
        changed = true;
    }
    if (harmonize > Active)
    {
        // Harmonic i / 2 feeds its octaves i, 2i, 4i and so on, weaker by the factor harmonize
        // each time: at 0.5 a full fundamental adds 0.5 to harmonic 2 and 0.25 to harmonic 4.
        // Going downwards reads each source before anything is added to it; upwards the additions
        // would pile up.
        for (int32_t i = MaximumCount; i >= 2; i -= 2)
        {
            double v = magnitudes[i / 2 - 1];
            for (int32_t j = i; j <= MaximumCount && v >= Active; j *= 2)
            {
                v *= harmonize;
                magnitudes[j - 1] = static_cast<float>(magnitudes[j - 1] + v);
            }
        }
        changed = true;
    }
    if (changed)
        KFloatArrayClamp(magnitudes, MaximumCount, 0.0f, 1.0f);
}
