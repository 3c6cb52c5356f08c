// The harmonics of a signal generator: up to 256 harmonic magnitudes and phases, the
// parameters of the harmonics generator and its post-processor, and the sample whose
// period the analyser turns into harmonics. The generator mixes random levels shaped
// by a consonance table with the spectrum of one period of the loaded sample.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "dsp/KAudioSample.h"
#include "dsp/KFFT.h"

class KSignalGeneratorHarmonics
{
public:
    static constexpr int32_t MaximumCount = 256;
    static constexpr int32_t CycleLength = 8192;
    // The generator values as the host parameters number them.
    static constexpr int32_t GeneratorValueCount = 10;

    KSignalGeneratorHarmonics();
    KSignalGeneratorHarmonics(const KSignalGeneratorHarmonics&) = delete;
    KSignalGeneratorHarmonics& operator=(const KSignalGeneratorHarmonics&) = delete;

    // [user-interface] 32 harmonics, the fundamental alone at full level, every phase 0; the
    // generator's defaults with the given seed; no post-processing.
    void SetDefaults(uint64_t newSeed);
    // [user-interface] Copies the count, the harmonics, the transform's size, the generator's
    // values and seed, the sample path, both samples, the message and the post-processing.
    void Assign(const KSignalGeneratorHarmonics& other);

    // Harmonicity, Slope, Fullness, Fundamental minimum, Sample ratio, then Sharpen,
    // Noise, Clean, Compress and Harmonize (indexes 0 .. 9; anything else is index 0).
    double& GeneratorValue(int32_t index);
    double GeneratorValue(int32_t index) const;

    // [user-interface] The magnitudes and phases of harmonics 1 .. 256 of one period of 8192
    // samples: square roots of the spectrum's magnitudes mapped onto 0 .. 1, phases in
    // cycles (0 where the magnitude is 0.001 or less).
    void AnalyzeCycle(const float* cycle);

    // [user-interface] The sample analyser over the loaded sample: the pitch, one period from the
    // first upward zero crossing, stretched to 8192 frames into the analysed cycle. The
    // outcome is the analysis message; true when a period was extracted.
    bool AnalyzeSample();

    // [user-interface] The harmonics generator: magnitudes := (1 - share) · magnitudes + share · the
    // generated levels, and phases likewise; nothing when share is 0. The random state
    // starts from the seed, so the same settings give the same harmonics.
    void Generate(double share);

    // [user-interface] Below 1 each generator value moves by a random step of at most the amount
    // either way, kept in its range; 1 or more draws every value and a new seed. Draws
    // from the shared random state.
    void RandomizeParameters(double amount);

    // [user-interface] Normalisation, then Sharpen, Noise, Clean, Compress and Harmonize.
    void PostProcess();

    int32_t count = 32;
    float magnitudes[MaximumCount] = {};
    float phases[MaximumCount] = {};
    KFFT transform;
    double harmonicity = 0.5;
    double slope = -0.5;
    double fullness = 0.5;
    double fundamentalMinimum = 0.75;
    uint64_t seed = 0;
    double sampleRatio = 1.0;
    double samplePosition = 0.2;
    KString sampleFilePath;
    KAudioSample loadedSample;
    KAudioSample analysedCycle;
    KString analysisMessage;
    double sharpen = 0.0;
    double noise = 0.0;
    double clean = 0.0;
    double compress = 0.0;
    double harmonize = 0.0;

private:
    double NextUniform();

    uint64_t randomState = 0;
};

// [any thread] The consonance of a harmonic's interval with the fundamental, by its
// semitone distance modulo 12 (0 = unison or octave).
double KHarmonicConsonance(int32_t semitoneClass);

// [any thread] The level weight of harmonic h (2 .. 256) for a harmonicity of -1 .. 1:
// consonant harmonics gain from positive values, dissonant ones from negative values.
double KHarmonicityWeight(int32_t harmonic, double harmonicity);
