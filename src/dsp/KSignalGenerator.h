// The signal generator model: the fields that its editor and its host
// parameters read and write (shape mix, step sequencer, transformations, shape
// harmonics, harmonics generator and tables), its change flags, and the values
// its reset gives. Model side only; the wave table, the harmonics generator and
// the editor complete it.
#pragma once

#include <cstdint>

#include "core/KEnvelope.h"
#include "core/KLock.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "dsp/KSignalGeneratorHarmonics.h"

class KAudioSample;

class KSignalGenerator : public KObject
{
public:
    static constexpr int StepCount = 32;
    static constexpr int StepShapeMaximum = 37;    // a step shape is 0..37
    static constexpr int StepShapeNameCount = 37;  // names for 0..36
    static constexpr int ShapeHarmonicCount = 7;
    static constexpr int HarmonicsValueCount = KSignalGeneratorHarmonics::GeneratorValueCount;
    // Harmonics 1 .. 64 of the 256 are host parameters.
    static constexpr int HarmonicTableSize = 64;
    static constexpr int WaveTableSize = 8192;

    enum HarmonicsValue : int32_t
    {
        Harmonicity = 0,
        Slope,
        Fullness,
        FundamentalMinimum,
        SampleRatio,
        Sharpen,
        Noise,
        Clean,
        Compress,
        Harmonize,
    };

    KSignalGenerator();
    ~KSignalGenerator() override;

    // The initial values; draws the generator's seed and builds the wave table.
    void Reset();
    // Builds the wave table from the shape and the parameter fields.
    virtual void ComputeWaveTable();
    // Moves the harmonics generator's values by up to the amount.
    virtual void RandomizeHarmonics(double amount);
    // Regenerates the harmonics from the harmonics generator's values and the sample.
    virtual void RebuildHarmonics();

    // [GUI] The first channel of the sample, resampled to one cycle of 8192 points
    // (nearest lower frame) with its peak made 1, becomes the custom sample. Raises
    // "Specified sample is empty" for a sample without frames; the table is then kept.
    void SetCustomSample(const KAudioSample& sample);
    // [GUI] The 256 harmonics of one cycle of 8192 samples; switches to "Harmonics" and
    // recomputes the wave table.
    void SetHarmonicsFromWave(const float* wave);
    // [GUI] The sample analyser, the harmonics generator and the post-processor, in
    // that order, over the harmonics.
    void GenerateHarmonics();

    // [GUI] The generator values and the seed, moved or drawn anew (see
    // KSignalGeneratorHarmonics::RandomizeParameters).
    void RandomizeParameters(double amount) { harmonics.RandomizeParameters(amount); }
    void StepRandomWalk(double amount) { RandomizeParameters(amount); }
    void AnalyzeSamplePitch() { GenerateHarmonics(); }

    // [GUI] The step sequence into 8192 samples: step k covers the samples up to
    // 8192 (k + 1) / step count at the level step value · gain, flat for shape 0 and
    // along its step shape otherwise (from -1 when the steps start lowest). Nothing
    // is written for a step count below 1.
    void FillChunks(float* output, double gain) const;

    // [any thread] The wave table at phase (in cycles, wrapping at 1) with linear
    // interpolation; takes no lock.
    float GetValue(double phase) const;
    float LookupWave(double phase) const { return GetValue(phase); }

    // The name of a step shape; values outside 0..36 take the nearest name.
    static KString StepShapeName(int value);

    double shape = 0.0;                 // 0..15
    double customMorph = 0.0;           // 0..1
    double stepSequencer = 0.0;         // 0..1
    double smoothness = 0.0;            // 0..1
    double stepValues[StepCount] = {};  // -1..1
    int32_t stepCount = 8;              // steps in use, 1..32
    int8_t stepShapes[StepCount] = {};  // 0..37
    // Phase, skew, full skew, halve (-1..1) and the seven shape harmonics
    // (levels -1..1, phases 0..1), with the two transfer envelopes.
    KEnvelopePair operations;
    KSignalGeneratorHarmonics harmonics;
    bool changed = false;
    bool harmonicsChanged = false;
    int32_t currentPresetIndex = 0;
    KLock lock;

    // Set by Reset.
    double envelopeDepth = 0.0;
    int32_t mode = 0;  // 0 "Normal", 1 "Harmonics"
    uint8_t stepBaseLowest = 1;
    uint8_t hasCustomSample = 0;
    float customSample[WaveTableSize] = {};
    // The computed cycle; the element after the last repeats the first, so that the
    // interpolation can read one past the end.
    float outputTable[WaveTableSize + 1] = {};
};

// [any thread] The name of a generator mode: 0 "Normal", 1 "Harmonics"; an empty text
// for any other index.
KString KSignalGeneratorModeName(int32_t index);
