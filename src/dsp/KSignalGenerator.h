// The signal generator: one cycle of a periodic waveform held as a table of 8192
// samples, built in the mode "Normal" from a mix of stock shapes, a drawn envelope, a
// step sequence and a custom sample reshaped by a chain of operations, or in the mode
// "Harmonics" as a sum of up to 256 harmonics. The fields, their defaults and reset,
// the copy, the table computation, the table reading and the XML form.
#pragma once

#include <cstdint>

#include "core/KEnvelope.h"
#include "core/KGaussianKernel.h"
#include "core/KLock.h"
#include "core/KObject.h"
#include "core/KString.h"
#include "dsp/KSignalGeneratorHarmonics.h"

class KAudioSample;
class KXMLItem;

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

    // Thresholds of the computation: a depth is active from ActiveDepth on and full from
    // FullDepth on; an amount is present when its absolute value reaches Negligible.
    static constexpr double ActiveDepth = 0.00001;
    static constexpr double FullDepth = 0.99999;
    static constexpr double Negligible = 1e-50;
    static constexpr int32_t StockShapeCount = 16;
    static constexpr int32_t CustomSampleBytes = WaveTableSize * 4;

    // The shape library, the envelope of four points (a rise to 1 at a quarter and a fall
    // to -1 at three quarters), steps 1, -1, 1, ... (8 in use), shape position 5 ("Sine"),
    // then SetDefaults.
    KSignalGenerator();
    ~KSignalGenerator() override;
    KSignalGenerator(const KSignalGenerator&) = delete;
    KSignalGenerator& operator=(const KSignalGenerator&) = delete;

    // [user-interface] Depths, smoothness, mode, custom sample flag, step base, harmonics,
    // a new seed and every operation back to their defaults, then the table. The shape
    // position, the three envelopes, the steps and the custom sample's data stay.
    void SetDefaults();
    void Reset() { SetDefaults(); }
    // [user-interface] Copies every field but the lock and its pointer, the preset index,
    // the edit target, the copy-on-edit flag and the change flags: each generator guards
    // its own tables with its own lock, so a copy never depends on its source's lifetime.
    void Assign(const KSignalGenerator& other);

    // [any thread] Builds the output table from the fields, holding the lock that the lock
    // pointer names for the whole computation.
    virtual void ComputeWaveTable();
    // [user-interface] Moves the harmonics generator's values by up to the amount (1 or
    // more draws them anew with a new seed).
    virtual void RandomizeHarmonics(double amount);
    // [user-interface] Regenerates the harmonics from the harmonics generator's values and
    // the loaded sample.
    virtual void RebuildHarmonics();

    // [user-interface] Writes the active mode's data, the steps and operations or the
    // harmonics, into the element; attributes already there of amounts now zero go.
    void Store(KXMLItem& element);
    // [user-interface] Reads the element (missing fields as the stored form says), counts
    // clamped to the tables, then recomputes the table. A data block that yields too few
    // bytes raises "Value doesn't have correct format." and an older item child without
    // "value" "Could not find required attribute (value)."; the load stops there and the
    // table is not recomputed.
    void LoadFromXml(KXMLItem& element);

    // [any thread] The lock that guards the tables; null gives back the generator's own.
    void SetLockPointer(KSynchronizer* synchronizer) { lockPointer = synchronizer ? synchronizer : &lock; }
    KSynchronizer* GetLockPointer() const { return lockPointer; }

    // [user-interface] The first channel of the sample, resampled to one cycle of 8192 points
    // (nearest lower frame) with its peak made 1, becomes the custom sample. Raises
    // "Specified sample is empty" for a sample without frames; the table is then kept.
    void SetCustomSample(const KAudioSample& sample);
    // [user-interface] The 256 harmonics of one cycle of 8192 samples; switches to "Harmonics" and
    // recomputes the wave table.
    void SetHarmonicsFromWave(const float* wave);
    // [user-interface] The sample analyser, the harmonics generator and the post-processor, in
    // that order, over the harmonics.
    void GenerateHarmonics();

    // [user-interface] The generator values and the seed, moved or drawn anew (see
    // KSignalGeneratorHarmonics::RandomizeParameters).
    void RandomizeParameters(double amount) { harmonics.RandomizeParameters(amount); }
    void StepRandomWalk(double amount) { RandomizeParameters(amount); }
    void AnalyzeSamplePitch() { GenerateHarmonics(); }

    // [user-interface] The step sequence into 8192 samples: step k covers the samples up to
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

    // Recomputed at the end of every computation from the two rate values.
    double periodRatio = 1.0;
    double tableIncrement = 8192.0;
    // The fraction of the shape position in the last computation.
    double morphFraction = 0.0;
    double firstRate = 1.0;
    double secondRate = 1.0;

    double shape = 5.0;                  // shape position 0..15 ("Sine")
    double customMorph = 0.0;            // custom depth, 0..1
    double stepSequencer = 0.0;          // step depth, 0..1
    double smoothness = 0.0;             // 0..1; the smoothing radius is smoothness x 256
    float stepValues[StepCount] = {};    // -1..1
    int32_t stepCount = 8;               // steps in use, 1..32
    uint8_t stepShapes[StepCount] = {};  // 0..37
    // The drawn cycle: x 0..1, y -1..1.
    KEnvelope envelope;
    KGaussianKernel smoothingKernel;
    // Phase, skew, full skew, halve (-1..1) and the seven shape harmonics
    // (levels -1..1, phases 0..1), with the two transfer envelopes.
    KEnvelopePair operations;
    KSignalGeneratorHarmonics harmonics;
    bool changed = false;
    bool harmonicsChanged = false;
    int32_t currentPresetIndex = 0;
    KLock lock;
    // The generator an editor built on this one edits, and whether it starts from a copy:
    // set by their creators, never copied.
    KSignalGenerator* editTarget = nullptr;
    uint8_t copyOnEdit = 0;

    // Set by Reset.
    double envelopeDepth = 0.0;
    int32_t mode = 0;  // 0 "Normal", 1 "Harmonics"
    uint8_t stepBaseLowest = 1;
    uint8_t hasCustomSample = 0;
    float customSample[WaveTableSize] = {};
    // The computed cycle; the element after the last repeats the first, so that the
    // interpolation can read one past the end.
    float outputTable[WaveTableSize + 1] = {};
    // Scratch of the computation; not state.
    float work1[WaveTableSize] = {};
    float work2[WaveTableSize] = {};
    float work3[WaveTableSize] = {};

private:
    void ComputeNormal();
    void ComputeHarmonics();
    void MixBase();
    void ApplyOperations();
    void StoreNormal(KXMLItem& element);
    void StoreHarmonics(KXMLItem& element);
    void LoadNormal(KXMLItem& element);
    void LoadHarmonics(KXMLItem& element);

    KSynchronizer* lockPointer = &lock;
};

// [any thread] The name of a generator mode: 0 "Normal", 1 "Harmonics"; an empty text
// for any other index.
KString KSignalGeneratorModeName(int32_t index);
