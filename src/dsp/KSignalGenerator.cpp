/*
 * Builds one cycle of a waveform as a table of 8192 samples plus one guard sample, reads it by
 * phase, and converts the settings behind it to and from XML. ComputeWaveTable is the centre: in
 * mode 0 it mixes layers into work1, reshapes them there and scales the result into outputTable;
 * in mode 1 it writes a spectrum into outputTable and transforms it in place. The work tables are
 * scratch shared by these steps, so their order decides what each buffer holds. Loading ends with
 * a rebuild of the table, whereas several setters change settings and leave the rebuild to a later
 * call.
 */
#include "dsp/KSignalGenerator.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "core/KCubicSegment.h"
#include "core/KException.h"
#include "core/KKeywordIndex.h"
#include "core/KStringUtils.h"
#include "dsp/KAudioSample.h"
#include "dsp/KEnvelopeComputer.h"
#include "dsp/KEnvelopeShapes.h"
#include "dsp/KEnvelopeStore.h"
#include "dsp/KFloatArrayResample.h"
#include "dsp/KSSEKernels.h"
#include "io/KStartup.h"
#include "io/KXMLItem.h"
#include "platform/signal/KSignalMath.h"

// StepShapeName limits its index by the first constant and FillChunks by the second, so both must
// agree for a name to belong to the curve that is rendered.
static_assert(KSignalGenerator::StepShapeNameCount == KEnvelopeShapes::CurveCount, "one name per step shape curve");

// The order matters: SetDefaults ends by computing the wave table, which reads the stock
// waveforms, the shape and both rates, so the shapes are built and these fields are set before it
// runs.
KSignalGenerator::KSignalGenerator()
{
    KEnvelopeShapes::Build();
    envelope.xMin = 0.0;
    envelope.xMax = 1.0;
    envelope.yMin = -1.0;
    envelope.yMax = 1.0;
    // In x order: the stored form keeps points in list order and a load drops what lies behind an
    // end point, so a default generator must survive a save and a load unchanged.
    envelope.AddPoint(0.0, 0.0).flags |= KEnvelopePoint::FlagEndPoint | KEnvelopePoint::FlagFixedY;
    envelope.AddPoint(0.25, 1.0);
    envelope.AddPoint(0.75, -1.0);
    envelope.AddPoint(1.0, 0.0).flags |= KEnvelopePoint::FlagEndPoint | KEnvelopePoint::FlagFixedY;
    smoothingKernel.SetRadius(1.0);
    // Fills the whole step table although 8 steps are in use at first, so that a larger count
    // later finds defined values: 1, -1, 1, -1 and so on.
    for (int k = 0; k < StepCount; ++k)
    {
        stepValues[k] = k % 2 == 0 ? 1.0f : -1.0f;
        stepShapes[k] = 0;
    }
    stepCount = 8;
    shape = KEnvelopeShapes::SinePosition;
    firstRate = secondRate = 1.0;
    SetDefaults();
}

KSignalGenerator::~KSignalGenerator() = default;

// Clears the depths, the mode, the harmonics and the operation amounts, then rebuilds the table.
// The shape, the rates, the envelope points and the step values keep what they hold; the
// constructor sets those itself.
void KSignalGenerator::SetDefaults()
{
    envelopeDepth = 0.0;
    stepSequencer = 0.0;
    customMorph = 0.0;
    smoothness = 0.0;
    mode = 0;
    stepBaseLowest = 1;
    // The sample data stays in its buffer, but without this flag MixBase treats the custom depth
    // as 0.
    hasCustomSample = 0;
    harmonics.SetDefaults(KNextClockSeed());
    operations.phase = operations.skew = operations.fullSkew = operations.halve = 0.0;
    for (int k = 0; k < ShapeHarmonicCount; ++k)
        operations.harmonicAmplitude[k] = operations.harmonicPhase[k] = 0.0;
    operations.transformEnabled = 0;
    operations.amplitudeTransformEnabled = 0;
    ComputeWaveTable();
}

// Copies the computed table and the scratch buffers along with the settings, so the copy can be
// played without a rebuild.
void KSignalGenerator::Assign(const KSignalGenerator& other)
{
    // Copying onto itself would hand std::copy a destination inside its own source range, which it
    // does not allow.
    if (this == &other)
        return;
    periodRatio = other.periodRatio;
    tableIncrement = other.tableIncrement;
    morphFraction = other.morphFraction;
    std::copy(std::begin(other.outputTable), std::end(other.outputTable), outputTable);
    std::copy(std::begin(other.work1), std::end(other.work1), work1);
    std::copy(std::begin(other.work2), std::end(other.work2), work2);
    std::copy(std::begin(other.work3), std::end(other.work3), work3);
    mode = other.mode;
    shape = other.shape;
    firstRate = other.firstRate;
    secondRate = other.secondRate;
    envelope.Assign(other.envelope);
    envelopeDepth = other.envelopeDepth;
    hasCustomSample = other.hasCustomSample;
    std::copy(std::begin(other.customSample), std::end(other.customSample), customSample);
    customMorph = other.customMorph;
    smoothness = other.smoothness;
    smoothingKernel = other.smoothingKernel;
    std::copy(std::begin(other.stepValues), std::end(other.stepValues), stepValues);
    stepCount = other.stepCount;
    std::copy(std::begin(other.stepShapes), std::end(other.stepShapes), stepShapes);
    stepBaseLowest = other.stepBaseLowest;
    stepSequencer = other.stepSequencer;
    operations = other.operations;
    harmonics.Assign(other.harmonics);
}

// Takes the first channel, fits it to the table length and scales its peak to 1. An empty sample
// is refused before anything changes. The wave table is not rebuilt here, so the sample is heard
// after the next ComputeWaveTable, and then according to customMorph.
void KSignalGenerator::SetCustomSample(const KAudioSample& sample)
{
    const int64_t frames = sample.GetFrames();
    const float* channel = sample.GetChannels() > 0 ? sample.GetChannelData(0) : nullptr;
    if (frames < 1 || channel == nullptr)
        KRaise("Specified sample is empty");
    // Picks the frame at or before the exact position, with no interpolation. With 3 frames, i =
    // 2730 gives 8190 / 8192 = 0 and i = 2731 gives 8193 / 8192 = 1. Since i stays below the table
    // length, the index stays below frames; the 64-bit counter keeps the product from overflowing
    // for long samples.
    for (int64_t i = 0; i < WaveTableSize; ++i)
        customSample[i] = channel[i * frames / WaveTableSize];
    float peak = 0.0f;
    for (float v : customSample)
        peak = std::max(peak, std::fabs(v));
    // A silent or nearly silent sample is left as it is, which also avoids a division by 0.
    if (peak > 1e-8f)
        KScaleFloats(customSample, WaveTableSize, 1.0f / peak);
    hasCustomSample = 1;
}

// Replaces the harmonics by those analysed from the given cycle and switches to mode 1 before the
// rebuild, so that the table is made from the new spectrum.
void KSignalGenerator::SetHarmonicsFromWave(const float* wave)
{
    harmonics.AnalyzeCycle(wave);
    mode = 1;
    ComputeWaveTable();
}

// The sample goes first because its analysis fills the harmonics that Generate then works on.
// Generate receives the part the sample does not claim: a sampleRatio of 0.3 leaves a share of
// 0.7, and without a usable sample the share is 1.
void KSignalGenerator::GenerateHarmonics()
{
    double share = 1.0;
    if (harmonics.AnalyzeSample())
    {
        SetHarmonicsFromWave(harmonics.analysedCycle.GetChannelData(0));
        share = 1.0 - harmonics.sampleRatio;
    }
    harmonics.Generate(share);
    harmonics.PostProcess();
}

// Reads the table with linear interpolation; a phase of 1 is one whole cycle. For -0.25 the
// position is -2048, which wraps to 6144. Index 8191 also reads outputTable[8192], the guard
// sample ComputeWaveTable keeps equal to the first. A phase that is not finite gives 0.
float KSignalGenerator::GetValue(double phase) const
{
    const double position = phase * WaveTableSize;
    if (!std::isfinite(position))
        return 0.0f;
    // The floor, not the truncation, so that negative phases wrap like positive ones.
    const double whole = std::floor(position);
    const double w = position - whole;
    const double wrapped = whole - WaveTableSize * std::floor(whole / WaveTableSize);
    const int32_t i = std::clamp(static_cast<int32_t>(wrapped), 0, WaveTableSize - 1);
    return static_cast<float>(outputTable[i] * (1.0 - w) + outputTable[i + 1] * w);
}

void KSignalGenerator::RandomizeHarmonics(double amount) { RandomizeParameters(amount); }

void KSignalGenerator::RebuildHarmonics() { GenerateHarmonics(); }

// Renders the steps side by side over the table, with the values scaled by gain. With no steps
// nothing is written, so the caller has to clear the buffer itself.
void KSignalGenerator::FillChunks(float* output, double gain) const
{
    const int32_t count = std::min(stepCount, static_cast<int32_t>(StepCount));
    if (count < 1)
        return;
    int32_t begin = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        // Computing each end from the total keeps rounding from adding up and leaves no gaps: 3
        // steps end at 2730, 5461 and 8192, so their lengths are 2730, 2731 and 2731.
        const int32_t end = static_cast<int32_t>(static_cast<double>(WaveTableSize) * (k + 1) / count);
        const int32_t length = end - begin;
        const float level = static_cast<float>(stepValues[k] * gain);
        const int32_t shape = std::clamp<int32_t>(stepShapes[k], 0, KEnvelopeShapes::CurveCount - 1);
        // Shape 0 is a flat step held at its level and needs no curve.
        if (shape == 0)
            std::fill(output + begin, output + end, level);
        else
        {
            const float* curve = KEnvelopeShapes::GetCurve(shape);
            for (int32_t j = 0; j < length; ++j)
            {
                // Stretches the curve to the length of the step by taking the entry at or before
                // the position; j is below length, so the index stays inside the curve.
                const float v = curve[j * KEnvelopeShapes::CurveLength / length];
                // With the base at the lowest value, a curve value of 0 gives -1 and 1 gives the
                // level; otherwise the curve starts from 0. For level 0.5 and v 0.5 the results
                // are -0.25 and 0.25.
                output[begin + j] = stepBaseLowest ? (level + 1.0f) * v - 1.0f : level * v;
            }
        }
        begin = end;
    }
}

// ---------------------------------------------------------------- the wave table

namespace
{

constexpr int32_t N = KSignalGenerator::WaveTableSize;
// Works as a modulo, also for negative integers, because the table length is a power of two;
// another length would break each index that uses it.
constexpr int32_t Mask = N - 1;

// NaN fails the comparison and counts as absent, but an infinity passes, so ApplyOperations bounds
// its amounts or tests that they are finite first.
bool Present(double amount) { return std::fabs(amount) >= KSignalGenerator::Negligible; }

// A finite amount within low..high; anything else (NaN, infinities) counts as absent.
double Bounded(double value, double low, double high)
{
    return std::isfinite(value) ? std::clamp(value, low, high) : 0.0;
}

// x modulo 8192 into 0..8191, for any whole x (also negative) held as a double.
int32_t WrapIndex(double whole)
{
    const double wrapped = whole - N * std::floor(whole / N);
    return std::clamp(static_cast<int32_t>(wrapped), 0, Mask);
}

// The table read at position u: its integer part and the next, both modulo 8192,
// weighted by the fraction. A position that is not finite reads at 0.
float ReadAt(const float* table, double u)
{
    if (!std::isfinite(u))
        u = 0.0;
    const double b = std::trunc(u);
    const double w = u - b;
    const int32_t i = WrapIndex(b);
    // The neighbour wraps too, so the scratch tables need no guard sample: position 8191.5 is half
    // of sample 8191 and half of sample 0.
    return static_cast<float>(table[i] * (1.0 - w) + table[(i + 1) & Mask] * w);
}

// An envelope at x = 0, 1/step, 2/step, ... for the 8192 samples.
void SampleEnvelope(const KEnvelope& envelope, float* out, double step)
{
    KEnvelopeComputer computer(envelope);
    // With step = N the last x is 8191/8192, just short of the end, as a repeating cycle needs;
    // with step = N - 1 the last sample falls exactly on x = 1.
    computer.FillBlockFloat(out, 0.0, 1.0 / step, N);
}

float PeakOf(const float* table)
{
    float peak = 0.0f;
    // Calling the kernel directly is allowed here because the table is far longer than the four
    // elements it reads unconditionally.
    if (KUsesSSEKernels())
        KFloatMaxAbs(table, N, &peak);
    else
        for (int32_t k = 0; k < N; ++k)
            peak = std::max(peak, std::fabs(table[k]));
    return peak;
}

}  // namespace

// Rebuilds outputTable under the lock. A mode other than 0 or 1 leaves the samples as they are and
// refreshes just the guard sample and the two ratios.
void KSignalGenerator::ComputeWaveTable()
{
    KScopedLock guard(lockPointer, -1);
    if (mode == 0)
        ComputeNormal();
    else if (mode == 1)
        ComputeHarmonics();
    // Has to follow either computation, since GetValue interpolates from sample 8191 towards this
    // one.
    outputTable[N] = outputTable[0];
    periodRatio = secondRate / firstRate;
    // The two values are reciprocal apart from the table length: rates of 1 and 4 give a ratio of
    // 4 and an increment of 2048. Neither rate may be 0.
    tableIncrement = firstRate / secondRate * N;
}

// Runs the mix and the operations in work1, then scales to a peak of 1 on the way into
// outputTable. The amplitude transform comes after the scaling because it takes the sample value
// itself as the envelope's x.
void KSignalGenerator::ComputeNormal()
{
    MixBase();
    ApplyOperations();

    float peak = PeakOf(work1);
    // Limits the gain to 10, so that near silence is not blown up to full level: a peak of 0.02
    // ends at 0.2, and a table of zeros stays zero.
    if (!(peak >= 0.1f))  // also a NaN peak
        peak = 0.1f;
    KFloatArrayScale(outputTable, work1, N, 1.0f / peak);

    if (operations.amplitudeTransformEnabled)
    {
        KEnvelopeComputer computer(operations.amplitudeTransform);
        for (int32_t k = 0; k < N; ++k)
        {
            const double x = outputTable[k];
            // The computer remembers its last x while the samples rise and fall, so it is moved
            // back before a value behind that x is read.
            if (x < computer.GetLastX())
                computer.SeekBack(x);
            outputTable[k] = static_cast<float>(computer.GetValue(x));
        }
    }
    // Outside input may still drive a value out of range; the table is read on the audio path.
    for (int32_t k = 0; k < N; ++k)
        if (!std::isfinite(outputTable[k]))
            outputTable[k] = 0.0f;
}

// Leaves the base waveform in work1. The layers lie over each other in the order stock shapes,
// envelope, steps, custom sample; each one fades out what is below it by its depth. The early
// returns handle the cases where a single layer is the whole result, and skip the work for layers
// that would be hidden.
void KSignalGenerator::MixBase()
{
    // Tested before the clamp, because std::clamp would pass a NaN through.
    if (!std::isfinite(shape))
        shape = 0.0;
    shape = std::clamp(shape, 0.0, 15.0);
    int index = 0;
    const double f = KSplitIndexFraction(shape, index);
    morphFraction = f;
    const auto stockMix = [&](float* out) {
        // Crossfades two neighbouring stock waveforms: a shape split into index 3 and fraction
        // 0.25 gives 0.75 of waveform 3 and 0.25 of waveform 4.
        KFloatArrayWeightedSum(out, KEnvelopeShapes::GetWaveform(index), static_cast<float>(1.0 - f),
                               KEnvelopeShapes::GetWaveform(index + 1), static_cast<float>(f), N);
    };

    const double ED = envelopeDepth;
    const double SD = stepSequencer;
    const double CD = hasCustomSample ? customMorph : 0.0;
    // The F flags mean that a layer covers everything below it, the A flags that it contributes at
    // all. A NaN depth fails both tests and the layer is left out.
    const bool FE = ED >= FullDepth, FS = SD >= FullDepth, FC = CD >= FullDepth;
    const bool AE = ED >= ActiveDepth, AS = SD >= ActiveDepth, AC = CD >= ActiveDepth;

    if (FC)
    {
        std::copy(std::begin(customSample), std::end(customSample), work1);
        return;
    }
    if (AS)
    {
        // Steps that are the whole result go straight to work1; otherwise they wait in work3 until
        // the layers below them are in work1.
        float* steps = FS && !AC ? work1 : work3;
        if (stepCount < 1)  // renders nothing: no steps, silence
            std::fill(steps, steps + N, 0.0f);
        FillChunks(steps, SD);
    }
    if (FS && !AC)
        return;
    if (FE && !AS && !AC)
    {
        SampleEnvelope(envelope, work1, N);
        return;
    }
    if (!AE && !AS && !AC)
    {
        stockMix(work1);
        return;
    }
    // Where the stock mix would weigh at most 0.00001 it is left out; the base it would have
    // been is then 0, not whatever an earlier computation left, so that the same settings
    // always give the same table.
    if (FE && !AC)
    {
        // Just one case gets here: steps at partial depth over a full envelope. Moving the steps
        // to work1 frees work3 for the envelope. FillChunks has already scaled the step values by
        // SD, so they enter at weight 1: at SD 0.25 a flat step of 1 gives 0.25, and the envelope
        // adds 0.75 of its value.
        std::copy(std::begin(work3), std::end(work3), work1);
        SampleEnvelope(envelope, work3, N);
        KFloatArrayMultiplyAdd(work1, work3, N, static_cast<float>(1.0 - SD));
        return;
    }
    if (FE || FS)
        std::fill(std::begin(work1), std::end(work1), 0.0f);
    else
        stockMix(work1);
    // Steps at full depth would hide the envelope, so it is not sampled then.
    if (AE && !FS)
    {
        SampleEnvelope(envelope, work2, N);
        KFloatArrayWeightedSum(work1, work1, static_cast<float>(1.0 - ED), work2, static_cast<float>(ED), N);
    }
    if (AS)
        KFloatArrayWeightedSum(work1, work1, static_cast<float>(1.0 - SD), work3, static_cast<float>(SD), N);
    // The last layer also fades the finished mix: with the envelope at 0.5, no steps and the
    // sample at 0.5, the stock shapes and the envelope end at 0.25 each and the sample at 0.5.
    if (AC)
        KFloatArrayWeightedSum(work1, work1, static_cast<float>(1.0 - CD), customSample, static_cast<float>(CD), N);
}

// Reshapes work1 in place. The steps that move samples around first copy work1 to work2 and read
// from there, because their source and target positions overlap. Each operation acts on the result
// of the one before, so changing the order changes the sound; amounts below the threshold skip
// their step.
void KSignalGenerator::ApplyOperations()
{
    // The editors keep these within -1..1; outside input is held to the same range, so that
    // no power or resampling length can leave the tables.
    const double phase = std::isfinite(operations.phase) ? operations.phase : 0.0;
    const double skew = Bounded(operations.skew, -1.0, 1.0);
    const double fullSkew = Bounded(operations.fullSkew, -1.0, 1.0);
    const double halve = Bounded(operations.halve, -1.0, 1.0);

    if (Present(phase) && std::fabs(phase) < 1e6)
    {
        // Turns the phase into whole samples, rounded to the nearest: 0.25 moves the wave 2048
        // samples later, and -0.25 gives -2048, which becomes 6144.
        int32_t r = static_cast<int32_t>(std::floor(phase * N + 0.5));
        if (r < 0)
            r += N;
        // A move of 0 or of one whole cycle changes nothing, so it is not carried out.
        if (r >= 1 && r <= N - 1)
        {
            std::copy(std::begin(work1), std::end(work1), work2);
            // The first N - r samples move up by r and the tail that falls off the end comes back
            // at the start.
            std::copy(work2, work2 + (N - r), work1 + r);
            std::copy(work2 + (N - r), work2 + N, work1);
        }
    }

    if (Present(skew))
    {
        std::copy(std::begin(work1), std::end(work1), work2);
        // The factor is 1/3 at skew -1, 1 at 0 and 3 at 1; the same value goes to both ends of the
        // curve that maps output time to read position.
        const double k = std::pow(3.0, skew);
        KCubicSegment cubic;
        cubic.Fit(0.0, 0.0, k, 1.0, 1.0, k);
        for (int32_t j = 0; j < N; ++j)
        {
            // Dividing by N - 1 makes the last sample land on t = 1, the end of the curve.
            const double t = static_cast<double>(j) / (N - 1);
            const double u = static_cast<double>(static_cast<float>(cubic.GetValue(t))) * (N - 1);
            work1[j] = ReadAt(work2, u);
        }
    }

    if (Present(fullSkew))
    {
        std::copy(std::begin(work1), std::end(work1), work2);
        // The exponent runs from 1 to 10 with the size of the amount; the sign just chooses which
        // end of the cycle is stretched.
        const double e = std::pow(10.0, std::fabs(fullSkew));
        for (int32_t j = 0; j < N; ++j)
        {
            const double t = static_cast<double>(j) / (N - 1);
            // At full amount and t near 0.5, the power is about 0.001, so a positive skew reads
            // near sample 8 and a negative one near sample 8183. Half of the output is then made
            // from a handful of source samples.
            const double u = fullSkew > 0.0 ? std::pow(t, e) * (N - 1) : (1.0 - std::pow(1.0 - t, e)) * (N - 1);
            work1[j] = ReadAt(work2, u);
        }
    }

    if (Present(halve))
    {
        std::copy(std::begin(work1), std::end(work1), work2);
        // Moves the border between the two halves of the cycle. An amount of 0.5 gives d = -2047
        // and m = 6143, so the first half is stretched to 6143 samples and the second squeezed
        // into 2049. The factor 4094 keeps m within 2..8190, so neither part runs empty.
        const int32_t d = static_cast<int32_t>(std::trunc(halve * -4094.0));
        const int32_t m = N / 2 - d;
        if (m != N / 2)
        {
            KResampleLinear(work1, m, work2, N / 2);
            KResampleLinear(work1 + m, N - m, work2 + N / 2, N / 2);
        }
    }

    bool anyHarmonic = false;
    for (double a : operations.harmonicAmplitude)
        anyHarmonic = anyHarmonic || Present(Bounded(a, -1.0, 1.0));
    if (anyHarmonic)
    {
        // The harmonics are read from this copy while they are added to work1, so none of them
        // picks up another one's contribution.
        std::copy(std::begin(work1), std::end(work1), work2);
        for (int32_t h = 0; h < ShapeHarmonicCount; ++h)
        {
            const double amplitude = Bounded(operations.harmonicAmplitude[h], -1.0, 1.0);
            if (!Present(amplitude))
                continue;
            const float a = static_cast<float>(amplitude);
            // The first entry is the second harmonic: the wave is read at n times the speed.
            const int32_t n = h + 2;
            const double rawPhase = operations.harmonicPhase[h];
            // Whole turns are dropped, which also keeps the offset P within one table length
            // before it is converted to an integer.
            const double ph = std::isfinite(rawPhase) ? std::fmod(rawPhase, 1.0) : 0.0;
            if (std::fabs(ph) < Negligible)
            {
                // The product wraps round the table: for n = 2 and k = 5000, 10000 becomes 1808.
                for (int32_t k = 0; k < N; ++k)
                    work1[k] += a * work2[(k * n) & Mask];
                continue;
            }
            // The phase counts cycles of the harmonic itself: 0.25 starts its read at sample 2048,
            // whatever n is.
            const double P = ph * N;
            const int32_t b = static_cast<int32_t>(std::trunc(P));
            const float w = static_cast<float>(P - b);
            for (int32_t k = 0; k < N; ++k)
            {
                const int32_t j = (b + k * n) & Mask;  // two's complement: modulo 8192 also for b < 0
                work1[k] += a * (work2[j] * (1.0f - w) + work2[(j + 1) & Mask] * w);
            }
        }
    }

    if (operations.transformEnabled)
    {
        std::copy(std::begin(work1), std::end(work1), work2);
        // work3 is free again, since MixBase has already added the steps to work1. The envelope
        // gives the read position as a part of the cycle: 0.5 reads sample 4096, and 1 wraps to
        // sample 0.
        SampleEnvelope(operations.transform, work3, N - 1);
        for (int32_t k = 0; k < N; ++k)
            work1[k] = ReadAt(work2, static_cast<double>(work3[k]) * N);
    }

    const double z = Bounded(smoothness, 0.0, 1.0);
    if (Present(z))
    {
        // Smoothing comes last so that it also rounds the edges the operations above have made; a
        // smoothness of 0.5 gives a radius of 128.
        smoothingKernel.SetRadius(z * 256.0);
        smoothingKernel.Apply(work1, work1, N, true);
    }
}

// Writes the harmonics as pairs of values into outputTable, transforms them to samples in the same
// memory and scales the result. The work tables hold just the angles and their sines and cosines.
void KSignalGenerator::ComputeHarmonics()
{
    // The transform reads the whole table, so slots 0 and 1 and the pairs above the last harmonic
    // have to be 0, not samples of the previous wave.
    std::fill(std::begin(outputTable), std::end(outputTable), 0.0f);
    const int32_t c = std::clamp(harmonics.count, 1, KSignalGeneratorHarmonics::MaximumCount);
    // Phases are stored in cycles; a phase of 0.25 becomes a quarter turn in radians.
    for (int32_t k = 0; k < c; ++k)
        work3[k] = harmonics.phases[k] * 6.2831855f;
    KSignal::SinCos(work3, work1, work2, c);
    for (int32_t k = 0; k < c; ++k)
    {
        // Stored magnitudes are squared to give amplitudes, so 0.5 sounds at 0.25 of full
        // strength.
        const float m = harmonics.magnitudes[k] * harmonics.magnitudes[k];
        outputTable[2 * k + 2] = m * work1[k];
        outputTable[2 * k + 3] = -m * work2[k];
    }
    // Sizes the transform when it first meets this length; later calls reuse it.
    if (harmonics.transform.Size() != N)
        harmonics.transform.SetSize(N);
    harmonics.transform.Inverse(outputTable);
    const float peak = PeakOf(outputTable);
    // Even a weak spectrum is raised to a peak of 1, without the gain limit of ComputeNormal. A
    // spectrum of zeros stays silent and is not divided by 0.
    if (peak > 1e-10f)
        KScaleFloats(outputTable, N, 1.0f / peak);
    for (int32_t k = 0; k < N; ++k)
        if (!std::isfinite(outputTable[k]))
            outputTable[k] = 0.0f;
}

// ---------------------------------------------------------------- the stored form

namespace
{

static_assert(std::endian::native == std::endian::little, "data blocks hold the floats' little-endian bytes");

// The position in this list is the mode number that Store and LoadFromXml use, so the order must
// stay; KSignalGeneratorModeName repeats the same order.
const char* const ModeNames[2] = {"Normal", "Harmonics"};
const KKeywordIndex<2> ModeIndex(ModeNames);

// Builds the names of list items, such as Item3; storing and loading both go through here, so
// their names match.
KString Numbered(const char* name, int32_t i) { return KString(name) + KIntegerToString(i, 10, 0, ' '); }

// Written when not zero: an amount below 1e-50 removes the attribute instead.
void StoreAmount(KXMLItem& item, const KString& name, double value)
{
    if (Present(value))
        item.SetAttributeDouble(name, value);
    else
        item.RemoveAttribute(name);
}

void StoreSwitch(KXMLItem& item, const char* name, bool on)
{
    if (on)
        item.SetAttribute(name, "1");
    else
        item.RemoveAttribute(name);
}

// A number of the element, or the fallback when it is absent or not finite.
double ReadDouble(const KXMLItem& item, const KString& name, double fallback)
{
    const double value = item.GetAttributeDoubleOrDefault(name, fallback);
    return std::isfinite(value) ? value : fallback;
}

int64_t ReadInteger(const KXMLItem& item, const KString& name, int64_t fallback)
{
    return item.GetAttributeInt64OrDefault(name, fallback);
}

// An item of a numbered list: the "value" of a child of that name (the older form), the
// attribute itself, or 0.
KString ReadItemText(const KXMLItem& item, const KString& name)
{
    if (const KXMLItem* child = item.FindSubItem(name))
        return child->GetRequiredAttribute("value");
    const int found = item.FindAttribute(name);
    return found >= 0 ? item.GetAttributeAt(found).value : KString();
}

double ReadItemDouble(const KXMLItem& item, const KString& name)
{
    const double value = KStringUtils::TextToDouble(ReadItemText(item, name));
    return std::isfinite(value) ? value : 0.0;
}

// The envelope's stored form in a child of that name, which loses its former children.
void StoreEnvelopeChild(KXMLItem& parent, const char* name, KEnvelope& envelope)
{
    KXMLItem* child = parent.ObtainSubItem(name);
    child->RemoveAllSubItems();
    // KEnvelope::Store serves both directions: the context is made with 1 here for writing and
    // with 0 in LoadEnvelopeChild for reading.
    KXMLStorage context(child, 1);
    envelope.Store(context);
}

void LoadEnvelopeChild(KXMLItem& parent, const char* name, KEnvelope& envelope)
{
    KXMLItem* child = parent.FindSubItem(name);
    // Without a stored child the envelope keeps its present points.
    if (child == nullptr)
        return;
    KXMLStorage context(child, 0);
    envelope.Store(context);
}

// count floats from a data block; nothing changes unless the whole block is there. A block
// that is empty, short or damaged in any way is one failure: "Value doesn't have correct
// format.". Values that are not finite read as 0, the others are held to low..high.
void ReadFloats(const KXMLItem& item, float* out, int32_t count, float low, float high)
{
    // Decoding goes into a separate block, so a failure halfway leaves the target untouched.
    std::vector<float> block(static_cast<size_t>(count));
    try
    {
        item.ReadBinaryInto(block.data(), count * 4, true);
    }
    catch (const KException&)
    {
        KRaise("Value doesn't have correct format.");
    }
    for (int32_t i = 0; i < count; ++i)
        out[i] = std::isfinite(block[i]) ? std::clamp(block[i], low, high) : 0.0f;
}

}  // namespace

// Saves the settings of the current mode alone; those of the other mode are not written.
void KSignalGenerator::Store(KXMLItem& element)
{
    element.SetAttribute("Mode", ModeNames[mode == 1 ? 1 : 0]);
    if (mode == 1)
        StoreHarmonics(element);
    else
        StoreNormal(element);
    element.SetAttributeInt("CurrentPresetIndex", currentPresetIndex);
}

void KSignalGenerator::StoreNormal(KXMLItem& element)
{
    // Written even when 0, because LoadNormal keeps the present shape and smoothness where their
    // attributes are absent.
    element.SetAttributeDouble("value", shape);
    element.SetAttributeDouble("Smoothness", smoothness);
    element.SetAttributeDouble("EnvelopeDepth", envelopeDepth);
    StoreEnvelopeChild(element, "Envelope", envelope);

    KXMLItem* step = element.ObtainSubItem("Step");
    // Children of the older form must go: ReadItemText prefers a child to the attribute of the
    // same name, so a leftover child would override the value written below.
    step->RemoveAllSubItems();
    const int32_t count = std::clamp<int32_t>(stepCount, 1, StepCount);
    step->SetAttributeInt("StepItemCount", count);
    step->SetAttributeDouble("StepDepth", stepSequencer);
    // Absent means on, matching the fallback of 1 in LoadNormal, so just the off state is written.
    if (stepBaseLowest)
        step->RemoveAttribute("StepBaseLowest");
    else
        step->SetAttribute("StepBaseLowest", "0");
    for (int32_t i = 0; i < count; ++i)
    {
        step->SetAttributeFloat(Numbered("Item", i), static_cast<float>(stepValues[i]));
        const KString types = Numbered("Types", i);
        if (stepShapes[i] != 0)
            step->SetAttributeInt(types, stepShapes[i]);
        else
            step->RemoveAttribute(types);
    }

    if (hasCustomSample)
    {
        KXMLItem* custom = element.ObtainSubItem("CustomSample");
        custom->SetAttributeDouble("Depth", customMorph);
        // The size has to match what LoadNormal asks for, 4 bytes for each table sample, since a
        // block that is too short is refused as a whole.
        custom->WriteBinary(customSample, CustomSampleBytes, true);
    }
    else
    {
        // A block left from an earlier store would load as a sample that is no longer there.
        element.RemoveSubItems("CustomSample");
    }

    KXMLItem* ops = element.ObtainSubItem("Operations");
    StoreAmount(*ops, "Phase", operations.phase);
    StoreAmount(*ops, "Skew", operations.skew);
    StoreAmount(*ops, "FullSkew", operations.fullSkew);
    StoreAmount(*ops, "Halve", operations.halve);
    // Names carry the harmonic number 2 to 8 while the arrays start at 0, the same offset
    // ApplyOperations uses.
    for (int32_t h = 2; h <= 8; ++h)
    {
        StoreAmount(*ops, Numbered("Harmonic", h), operations.harmonicAmplitude[h - 2]);
        StoreAmount(*ops, Numbered("HarmonicPhase", h), operations.harmonicPhase[h - 2]);
    }
    StoreSwitch(*ops, "TransformEnable", operations.transformEnabled != 0);
    StoreSwitch(*ops, "AmplitudeTransformEnable", operations.amplitudeTransformEnabled != 0);
    StoreEnvelopeChild(*ops, "Transform", operations.transform);
    StoreEnvelopeChild(*ops, "AmplitudeTransform", operations.amplitudeTransform);
}

void KSignalGenerator::StoreHarmonics(KXMLItem& element)
{
    KXMLItem* item = element.ObtainSubItem("Harmonics");
    const int32_t count = std::clamp(harmonics.count, 1, KSignalGeneratorHarmonics::MaximumCount);
    item->SetAttributeInt("Count", count);
    // Both blocks hold exactly the stored Count of floats, which is the length LoadHarmonics
    // expects.
    item->ObtainSubItem("Magnitudes")->WriteBinary(harmonics.magnitudes, count * 4, true);
    item->ObtainSubItem("Phases")->WriteBinary(harmonics.phases, count * 4, true);
    item->SetAttributeDouble("Harmonicity", harmonics.harmonicity);
    item->SetAttributeDouble("Slope", harmonics.slope);
    item->SetAttributeDouble("Fullness", harmonics.fullness);
    item->SetAttributeDouble("FundamentalMinimum", harmonics.fundamentalMinimum);
    // The unsigned seed passes through a signed number and back without loss; its largest value is
    // written as -1.
    item->SetAttributeInt64("Seed", static_cast<int64_t>(harmonics.seed));
    item->SetAttributeDouble("SampleRatio", harmonics.sampleRatio);
    item->SetAttributeDouble("SamplePosition", harmonics.samplePosition);
    item->SetAttribute("SampleFilePath", harmonics.sampleFilePath);
    StoreAmount(*item, "PostProcess.Sharpen", harmonics.sharpen);
    StoreAmount(*item, "PostProcess.Noise", harmonics.noise);
    StoreAmount(*item, "PostProcess.Clean", harmonics.clean);
    StoreAmount(*item, "PostProcess.Compress", harmonics.compress);
    StoreAmount(*item, "PostProcess.Harmonize", harmonics.harmonize);
}

// Reads the settings of the stored mode and rebuilds the table from them. Without a Mode attribute
// the normal mode is assumed. If a data block is damaged, the exception leaves before the rebuild
// and the table keeps its former samples.
void KSignalGenerator::LoadFromXml(KXMLItem& element)
{
    const int found = element.FindAttribute("Mode");
    mode = found < 0 ? 0 : ModeIndex.Lookup(element.GetAttributeAt(found).value);
    if (mode == 1)
        LoadHarmonics(element);
    else
        LoadNormal(element);
    const int64_t preset = ReadInteger(element, "CurrentPresetIndex", currentPresetIndex);
    // Limited before the conversion, so that a number beyond 32 bits ends at the nearest limit and
    // does not wrap.
    currentPresetIndex = static_cast<int32_t>(std::clamp<int64_t>(preset, INT32_MIN, INT32_MAX));
    ComputeWaveTable();
}

void KSignalGenerator::LoadNormal(KXMLItem& element)
{
    smoothness = std::clamp(ReadDouble(element, "Smoothness", smoothness), 0.0, 1.0);
    // Not limited here: MixBase holds the shape to 0..15 before it is used.
    shape = ReadDouble(element, "value", shape);
    envelopeDepth = ReadDouble(element, "EnvelopeDepth", 0.0);
    LoadEnvelopeChild(element, "Envelope", envelope);

    if (KXMLItem* step = element.FindSubItem("Step"))
    {
        // Counts from outside are held to the tables before any loop uses them.
        const int64_t count = ReadInteger(*step, "StepItemCount", stepCount);
        stepCount = static_cast<int32_t>(std::clamp<int64_t>(count, 1, StepCount));
        stepSequencer = ReadDouble(*step, "StepDepth", stepSequencer);
        stepBaseLowest = ReadInteger(*step, "StepBaseLowest", 1) != 0 ? 1 : 0;
        // Steps beyond the loaded count keep their present values, and FillChunks does not read
        // them.
        for (int32_t i = 0; i < stepCount; ++i)
        {
            stepValues[i] = static_cast<float>(std::clamp(ReadItemDouble(*step, Numbered("Item", i)), -1.0, 1.0));
            const int64_t type = KStringUtils::TextToInt64(ReadItemText(*step, Numbered("Types", i)));
            // Limited before it is narrowed to a byte; otherwise 256 would turn into 0 and -1 into
            // 255.
            stepShapes[i] = static_cast<uint8_t>(std::clamp<int64_t>(type, 0, StepShapeMaximum));
        }
    }

    if (KXMLItem* custom = element.FindSubItem("CustomSample"))
    {
        customMorph = ReadDouble(*custom, "Depth", customMorph);
        ReadFloats(*custom, customSample, WaveTableSize, -std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max());
        // Set after the block has been read, so a damaged block does not switch a sample on.
        hasCustomSample = 1;
    }
    else
    {
        // A missing child means no sample, so one loaded earlier is switched off and its depth
        // cleared.
        hasCustomSample = 0;
        customMorph = 0.0;
    }

    KXMLItem* ops = element.ObtainSubItem("Operations");
    // The fallback is 0, not the present value, because StoreAmount leaves out negligible amounts:
    // absent means zero.
    operations.phase = ReadDouble(*ops, "Phase", 0.0);
    operations.skew = ReadDouble(*ops, "Skew", 0.0);
    operations.fullSkew = ReadDouble(*ops, "FullSkew", 0.0);
    operations.halve = ReadDouble(*ops, "Halve", 0.0);
    for (int32_t h = 2; h <= 8; ++h)
    {
        operations.harmonicAmplitude[h - 2] = ReadDouble(*ops, Numbered("Harmonic", h), 0.0);
        operations.harmonicPhase[h - 2] = ReadDouble(*ops, Numbered("HarmonicPhase", h), 0.0);
    }
    operations.transformEnabled = ReadInteger(*ops, "TransformEnable", 0) != 0 ? 1 : 0;
    operations.amplitudeTransformEnabled = ReadInteger(*ops, "AmplitudeTransformEnable", 0) != 0 ? 1 : 0;
    LoadEnvelopeChild(*ops, "Transform", operations.transform);
    LoadEnvelopeChild(*ops, "AmplitudeTransform", operations.amplitudeTransform);
}

// Restores the stored spectrum together with the settings it was generated from. The generator is
// not run again; ComputeWaveTable uses the loaded magnitudes and phases directly.
void KSignalGenerator::LoadHarmonics(KXMLItem& element)
{
    KSignalGeneratorHarmonics& h = harmonics;
    KXMLItem* item = element.ObtainSubItem("Harmonics");
    const int64_t count = ReadInteger(*item, "Count", h.count);
    // Comes first because the count sets how many values are read below, in either form.
    h.count = static_cast<int32_t>(std::clamp<int64_t>(count, 1, KSignalGeneratorHarmonics::MaximumCount));
    // A Magnitudes child marks the form with data blocks; without it the values come one by one
    // from the numbered X and Y items.
    if (KXMLItem* magnitudes = item->FindSubItem("Magnitudes"))
    {
        ReadFloats(*magnitudes, h.magnitudes, h.count, 0.0f, 1.0f);
        ReadFloats(*item->ObtainSubItem("Phases"), h.phases, h.count, -std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max());
    }
    else
    {
        for (int32_t i = 0; i < h.count; ++i)
        {
            h.magnitudes[i] = static_cast<float>(std::clamp(ReadItemDouble(*item, Numbered("X", i)), 0.0, 1.0));
            h.phases[i] = static_cast<float>(ReadItemDouble(*item, Numbered("Y", i)));
        }
    }
    // The generator's values are held to their ranges: its powers must stay finite.
    h.harmonicity = std::clamp(ReadDouble(*item, "Harmonicity", h.harmonicity), -1.0, 1.0);
    h.slope = std::clamp(ReadDouble(*item, "Slope", h.slope), -1.0, 1.0);
    h.fullness = std::clamp(ReadDouble(*item, "Fullness", h.fullness), 0.0, 1.0);
    h.fundamentalMinimum = std::clamp(ReadDouble(*item, "FundamentalMinimum", h.fundamentalMinimum), 0.0, 1.0);
    h.seed = static_cast<uint64_t>(ReadInteger(*item, "Seed", static_cast<int64_t>(h.seed)));
    h.sampleRatio = std::clamp(ReadDouble(*item, "SampleRatio", h.sampleRatio), 0.0, 1.0);
    h.samplePosition = std::clamp(ReadDouble(*item, "SamplePosition", h.samplePosition), 0.0, 1.0);
    const int path = item->FindAttribute("SampleFilePath");
    // An element without the attribute keeps the present path, while an empty attribute clears it.
    if (path >= 0)
        h.sampleFilePath = item->GetAttributeAt(path).value;
    // The post-processing amounts fall back to 0, since StoreAmount omits them when negligible;
    // the generator values above keep their present setting when absent.
    h.sharpen = std::clamp(ReadDouble(*item, "PostProcess.Sharpen", 0.0), -1.0, 1.0);
    h.noise = std::clamp(ReadDouble(*item, "PostProcess.Noise", 0.0), 0.0, 1.0);
    h.clean = std::clamp(ReadDouble(*item, "PostProcess.Clean", 0.0), 0.0, 1.0);
    h.compress = std::clamp(ReadDouble(*item, "PostProcess.Compress", 0.0), 0.0, 1.0);
    h.harmonize = std::clamp(ReadDouble(*item, "PostProcess.Harmonize", 0.0), 0.0, 1.0);
}

// Values outside the list take the nearest name, so -3 gives the first one and the result is a
// real curve name.
KString KSignalGenerator::StepShapeName(int value)
{
    if (value < 0)
        value = 0;
    if (value > StepShapeNameCount - 1)
        value = StepShapeNameCount - 1;
    return KString(KEnvelopeShapes::CurveNames[value]);
}

// Unlike StepShapeName, an index outside the list gives an empty string, which lets a caller
// notice the end of the list.
KString KSignalGeneratorModeName(int32_t index)
{
    static const char* const names[] = {"Normal", "Harmonics"};
    if (index < 0 || index >= static_cast<int32_t>(std::size(names)))
        return KString();
    return KString(names[index]);
}
