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

class KSignalGenerator : public KObject
{
public:
    static constexpr int StepCount = 32;
    static constexpr int StepShapeMaximum = 37;    // a step shape is 0..37
    static constexpr int StepShapeNameCount = 37;  // names for 0..36
    static constexpr int ShapeHarmonicCount = 7;
    static constexpr int HarmonicsValueCount = 10;
    static constexpr int HarmonicTableSize = 64;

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

    // The sample slot: a count, a gain, two float tables and the slot's texts.
    struct SampleSlot
    {
        int32_t count = 0;
        float gain = 0.0f;
        float table255[255] = {};
        float table256[256] = {};
        int32_t first = 0;
        int32_t second = 1;
        float level = 1.0f;
        KString name;
        KString secondText;
    };

    KSignalGenerator();
    ~KSignalGenerator() override;

    // The initial values; draws the generator's seed and builds the wave table.
    void Reset();
    // Builds the wave table from the shape and the parameter fields.
    virtual void ComputeWaveTable();
    // Moves the harmonics generator's values by up to the amount.
    virtual void RandomizeHarmonics(double amount);
    // Rebuilds the level and phase tables from the harmonics generator's values.
    virtual void RebuildHarmonics();

    // The name of a step shape; values outside 0..36 take the nearest name.
    static KString StepShapeName(int value);

    double shape = 0.0;                 // 0..15
    double customMorph = 0.0;           // 0..1
    double stepSequencer = 0.0;         // 0..1
    double smoothness = 0.0;            // 0..1
    double stepValues[StepCount] = {};  // -1..1
    int8_t stepShapes[StepCount] = {};  // 0..37
    // Phase, skew, full skew, halve (-1..1) and the seven shape harmonics
    // (levels -1..1, phases 0..1), with the two transfer envelopes.
    KEnvelopePair operations;
    double harmonics[HarmonicsValueCount] = {};
    float harmonicLevels[HarmonicTableSize] = {};
    float harmonicPhases[HarmonicTableSize] = {};
    bool changed = false;
    bool harmonicsChanged = false;
    int32_t currentPresetIndex = 0;
    KLock lock;

    // Set by Reset.
    double state[4] = {};
    int32_t counter = 0;
    uint8_t resetFlags[2] = {};
    SampleSlot sampleSlot;
    double parameters[4] = {};
    uint64_t seed = 0;
    double parameters2[2] = {};
    double further[23] = {};
    uint8_t furtherFlags[2] = {};
};

// [any thread] The name of a generator mode: 0 "Normal", 1 "Harmonics"; an empty text
// for any other index.
KString KSignalGeneratorModeName(int32_t index);
