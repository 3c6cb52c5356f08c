// One complete design of the equalizer's filters: the minimum-phase sections
// (set 1: "Normal", the shape graphs and the FFT gain table), the zero-phase
// sections (set 2: "Linear-phase", run forward and backward), the per-bin
// gain table of "Linear-phase FFT based", and the inputs it was made for.
// A set is designed whole and then swapped in, so a block sees one design.
#pragma once

#include <cstdint>
#include <memory>

#include "dsp/KAudioFilters.h"
#include "equalizer/KEqualizerBase.h"

struct KEqualizerFilterSet
{
    static constexpr int32_t Capacity = KEqualizerSectionCapacity;
    // The transform length of "Linear-phase FFT based" (N), the context length
    // of a linear-phase block (P) and its edge crossfade (C).
    static constexpr int32_t FFTSize = 32768;
    static constexpr int32_t BlockPrefix = 16384;
    static constexpr int32_t Crossfade = 8192;

    // Empty sets, a zero gain table of FFTSize floats.
    KEqualizerFilterSet();
    KEqualizerFilterSet(const KEqualizerFilterSet& other);
    KEqualizerFilterSet& operator=(const KEqualizerFilterSet& other);

    // Both counts 0, no mode, wet 1; the gain table keeps its storage.
    void Clear();

    // Product of |H(f)| over set 1 (1 with no sections).
    double Magnitude(double frequency) const;
    // Product of |H(f)| over set 2.
    double ZeroPhaseMagnitude(double frequency) const;
    // What "Normal" and the FFT mode apply at f: (1 - wet) + wet·Magnitude(f).
    double Response(double frequency) const;

    KAudioFilters::Filter<double> sections[Capacity];
    int32_t sectionCount = 0;
    KAudioFilters::Filter<double> zeroPhaseSections[Capacity];
    int32_t zeroPhaseCount = 0;
    // FFTSize floats: (h, h) per bin in the packed layout; entry 1 (the real
    // value at N/2 in that layout) holds h at half the sample rate.
    std::unique_ptr<float[]> gainTable;
    bool hasGainTable = false;

    int32_t fftSize = 0;  // 0 until the first design
    int32_t blockPrefix = 0;
    int32_t crossfade = 0;
    int32_t mode = -1;  // the mode designed for
    float wet = 1.0f;   // the ratio blocks apply (1 in "Normal": folded into set 1)
    double sampleRate = 0.0;
    uint64_t generation = 0;  // grows with every design
};

// |H|² terms of one section for fast evaluation on a grid: with s = sin²(ω/2),
// |B|² = S² - 4s·K + 16s²·b0·b2 (S = b0 + b1 + b2, K = b0b1 + b1b2 + 4b0b2)
// and the same for the denominator, which stays exact near DC and Nyquist.
struct KEqualizerSectionTerms
{
    double numSum2 = 1.0, numK = 0.0, numB0B2 = 0.0;
    double denSum2 = 1.0, denK = 0.0, denA2 = 0.0;

    KEqualizerSectionTerms() = default;
    explicit KEqualizerSectionTerms(const KAudioFilters::Filter<double>& section);
    // |H| and |H|² at s = sin²(ω/2).
    double MagnitudeAt(double s) const;
    double SquaredMagnitudeAt(double s) const;
};

// Fills FFTSize floats of table: bin i (0 .. N/2 - 1) at f = i·fs/N gets
// h = (1 - wet) + wet·Π|H(f)| over the count sections in entries 2i and 2i + 1;
// entry 1 then gets h at fs/2. Gains are kept finite (at most 1e30).
void KEqualizerComputeGainTable(const KAudioFilters::Filter<double>* sections, int32_t count, float wet, float* table);
