#include "dsp/KSignalGenerator.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/KException.h"
#include "dsp/KAudioSample.h"
#include "dsp/KEnvelopeShapes.h"
#include "dsp/KSSEKernels.h"
#include "io/KStartup.h"

static_assert(KSignalGenerator::StepShapeNameCount == KEnvelopeShapes::CurveCount, "one name per step shape curve");

KSignalGenerator::KSignalGenerator()
{
    KEnvelopeShapes::Build();
    Reset();
}

KSignalGenerator::~KSignalGenerator() = default;

void KSignalGenerator::Reset()
{
    envelopeDepth = 0.0;
    stepSequencer = 0.0;
    customMorph = 0.0;
    smoothness = 0.0;
    mode = 0;
    stepBaseLowest = 1;
    hasCustomSample = 0;
    harmonics.SetDefaults(KNextClockSeed());
    operations.phase = operations.skew = operations.fullSkew = operations.halve = 0.0;
    for (int k = 0; k < ShapeHarmonicCount; ++k)
        operations.harmonicAmplitude[k] = operations.harmonicPhase[k] = 0.0;
    operations.transformEnabled = 0;
    operations.amplitudeTransformEnabled = 0;
    ComputeWaveTable();
}

void KSignalGenerator::SetCustomSample(const KAudioSample& sample)
{
    const int64_t frames = sample.GetFrames();
    const float* channel = sample.GetChannels() > 0 ? sample.GetChannelData(0) : nullptr;
    if (frames < 1 || channel == nullptr)
        KRaise("Specified sample is empty");
    for (int64_t i = 0; i < WaveTableSize; ++i)
        customSample[i] = channel[i * frames / WaveTableSize];
    float peak = 0.0f;
    for (float v : customSample)
        peak = std::max(peak, std::fabs(v));
    if (peak > 1e-8f)
        KScaleFloats(customSample, WaveTableSize, 1.0f / peak);
    hasCustomSample = 1;
}

void KSignalGenerator::SetHarmonicsFromWave(const float* wave)
{
    harmonics.AnalyzeCycle(wave);
    mode = 1;
    ComputeWaveTable();
}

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

void KSignalGenerator::ComputeWaveTable() {}

void KSignalGenerator::RandomizeHarmonics(double amount) { RandomizeParameters(amount); }

void KSignalGenerator::RebuildHarmonics() { GenerateHarmonics(); }

void KSignalGenerator::FillChunks(float* output, double gain) const
{
    const int32_t count = std::min(stepCount, static_cast<int32_t>(StepCount));
    if (count < 1)
        return;
    int32_t begin = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t end = static_cast<int32_t>(static_cast<double>(WaveTableSize) * (k + 1) / count);
        const int32_t length = end - begin;
        const float level = static_cast<float>(stepValues[k] * gain);
        const int32_t shape = std::clamp<int32_t>(stepShapes[k], 0, KEnvelopeShapes::CurveCount - 1);
        if (shape == 0)
            std::fill(output + begin, output + end, level);
        else
        {
            const float* curve = KEnvelopeShapes::GetCurve(shape);
            for (int32_t j = 0; j < length; ++j)
            {
                const float v = curve[j * KEnvelopeShapes::CurveLength / length];
                output[begin + j] = stepBaseLowest ? (level + 1.0f) * v - 1.0f : level * v;
            }
        }
        begin = end;
    }
}

KString KSignalGenerator::StepShapeName(int value)
{
    if (value < 0)
        value = 0;
    if (value > StepShapeNameCount - 1)
        value = StepShapeNameCount - 1;
    return KString(KEnvelopeShapes::CurveNames[value]);
}

KString KSignalGeneratorModeName(int32_t index)
{
    static const char* const names[] = {"Normal", "Harmonics"};
    if (index < 0 || index >= static_cast<int32_t>(std::size(names)))
        return KString();
    return KString(names[index]);
}
