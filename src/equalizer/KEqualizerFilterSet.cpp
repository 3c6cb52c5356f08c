/*
 * Computes how strongly a cascade of filter sections amplifies each frequency, and copies or
 * empties the design that holds those sections. Single frequencies go through each section's own
 * Magnitude. The FFT grid is handled separately: the sections are reduced to squared-magnitude
 * terms, evaluated against a sine table built once, and written as mixed gains. Each set owns its
 * gain table, so copying a set duplicates the floats.
 */
#include "equalizer/KEqualizerFilterSet.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

constexpr double MaxGain = 1e30;

double Product(const KAudioFilters::Filter<double>* sections, int32_t count, double frequency)
{
    double g = 1.0;
    for (int32_t i = 0; i < count; ++i)
        g *= sections[i].Magnitude(frequency);
    return g;
}

// sin²(π·i/N) for i = 0 .. N/2, made once.
const double* HalfAngleTable()
{
    // Built on the first call and shared afterwards. The angles depend only on the bin number, so
    // a change of sample rate never invalidates it.
    struct Table
    {
        double s[KEqualizerFilterSet::FFTSize / 2 + 1];
        Table()
        {
            const int n = KEqualizerFilterSet::FFTSize;
            for (int i = 0; i <= n / 2; ++i)
            {
                const double v = std::sin(std::numbers::pi * double(i) / double(n));
                s[i] = v * v;
            }
        }
    };
    static const Table table;
    return table.s;
}

}  // namespace

KEqualizerFilterSet::KEqualizerFilterSet() : gainTable(new float[FFTSize]()) {}

// The storage must exist before the assignment runs, because operator= copies into gainTable
// without allocating it.
KEqualizerFilterSet::KEqualizerFilterSet(const KEqualizerFilterSet& other) : gainTable(new float[FFTSize])
{
    *this = other;
}

KEqualizerFilterSet& KEqualizerFilterSet::operator=(const KEqualizerFilterSet& other)
{
    if (this == &other)
        return *this;
    std::copy(std::begin(other.sections), std::end(other.sections), std::begin(sections));
    sectionCount = other.sectionCount;
    std::copy(std::begin(other.zeroPhaseSections), std::end(other.zeroPhaseSections), std::begin(zeroPhaseSections));
    zeroPhaseCount = other.zeroPhaseCount;
    std::copy(other.gainTable.get(), other.gainTable.get() + FFTSize, gainTable.get());
    hasGainTable = other.hasGainTable;
    fftSize = other.fftSize;
    blockPrefix = other.blockPrefix;
    crossfade = other.crossfade;
    mode = other.mode;
    wet = other.wet;
    sampleRate = other.sampleRate;
    generation = other.generation;
    return *this;
}

void KEqualizerFilterSet::Clear()
{
    // Only the counts drop to 0; the old section records stay in the arrays unused. The sample
    // rate, the block sizes and the generation also survive.
    sectionCount = 0;
    zeroPhaseCount = 0;
    hasGainTable = false;
    mode = -1;
    wet = 1.0f;
}

double KEqualizerFilterSet::Magnitude(double frequency) const { return Product(sections, sectionCount, frequency); }

double KEqualizerFilterSet::ZeroPhaseMagnitude(double frequency) const
{
    return Product(zeroPhaseSections, zeroPhaseCount, frequency);
}

double KEqualizerFilterSet::Response(double frequency) const
{
    // With wet 0.25 and a magnitude of 2 this gives 0.75 + 0.5 = 1.25.
    return (1.0 - double(wet)) + Magnitude(frequency) * double(wet);
}

// ---------------------------------------------------------------- fast magnitude

KEqualizerSectionTerms::KEqualizerSectionTerms(const KAudioFilters::Filter<double>& f)
{
    const double b0 = f.b0, b1 = f.b1, b2 = f.b2;
    // The section stores its feedback coefficients negated; flipping them back gives the
    // denominator 1 + a1·z⁻¹ + a2·z⁻².
    const double a1 = -f.negA1, a2 = -f.negA2;
    const double numSum = b0 + b1 + b2, denSum = 1.0 + a1 + a2;
    numSum2 = numSum * numSum;
    numK = b0 * b1 + b1 * b2 + 4.0 * b0 * b2;
    numB0B2 = b0 * b2;
    denSum2 = denSum * denSum;
    denK = a1 + a1 * a2 + 4.0 * a2;
    denA2 = a2;
}

double KEqualizerSectionTerms::SquaredMagnitudeAt(double s) const
{
    // At s = 0 only the squared sum remains; at s = 1 the numerator reduces to (b0 - b1 + b2)²,
    // the value at half the rate.
    const double num = numSum2 - 4.0 * s * numK + 16.0 * s * s * numB0B2;
    const double den = denSum2 - 4.0 * s * denK + 16.0 * s * s * denA2;
    // Written as negated comparisons so that NaN also ends here. Rounding can push a deep notch
    // just below zero, where the square root would give NaN.
    if (!(num > 0.0) || !(den > 0.0))
        return 0.0;
    return num / den;
}

double KEqualizerSectionTerms::MagnitudeAt(double s) const { return std::sqrt(SquaredMagnitudeAt(s)); }

void KEqualizerComputeGainTable(const KAudioFilters::Filter<double>* sections, int32_t count, float wet, float* table)
{
    constexpr int32_t n = KEqualizerFilterSet::FFTSize;
    const double* s = HalfAngleTable();
    // The arrays below hold Capacity entries. A count of 0 or less leaves no groups, so each gain
    // comes out as 1 for a finite wet.
    count = std::clamp(count, 0, KEqualizerFilterSet::Capacity);
    // Runs of identical sections (the duplicated copies, the order cascades)
    // are evaluated once and raised to their length.
    KEqualizerSectionTerms terms[KEqualizerFilterSet::Capacity] = {};
    int32_t runs[KEqualizerFilterSet::Capacity] = {};
    int32_t groups = 0;
    for (int32_t j = 0; j < count; ++j)
    {
        const KAudioFilters::Filter<double>& f = sections[j];
        if (groups > 0)
        {
            // Only neighbours are compared: A, A, B, A makes three groups with runs 2, 1, 1, and
            // the product is the same.
            const KAudioFilters::Filter<double>& p = sections[j - 1];
            if (f.b0 == p.b0 && f.b1 == p.b1 && f.b2 == p.b2 && f.negA1 == p.negA1 && f.negA2 == p.negA2)
            {
                ++runs[groups - 1];
                continue;
            }
        }
        terms[groups] = KEqualizerSectionTerms(f);
        runs[groups++] = 1;
    }
    const double w = double(wet);
    const auto gainAt = [&](int32_t bin) {
        double g = 1.0;
        for (int32_t j = 0; j < groups; ++j)
        {
            const double m2 = terms[j].SquaredMagnitudeAt(s[bin]);
            // A run of r sections contributes m2^(r/2), so a pair needs no root. For r = 4 and m2
            // = 0.25 the factor is 0.25² = 0.0625.
            g *= runs[j] == 2 ? m2 : runs[j] == 1 ? std::sqrt(m2) : std::pow(m2, 0.5 * runs[j]);
        }
        const double h = (1.0 - w) + g * w;
        // NaN is tested first because clamp would pass it through; it becomes unity gain. The
        // limit fits in a float, so the cast cannot overflow.
        return float(std::isnan(h) ? 1.0 : std::clamp(h, -MaxGain, MaxGain));
    };
    for (int32_t i = 0; i < n / 2; ++i)
    {
        const float h = gainAt(i);
        table[2 * i] = h;
        table[2 * i + 1] = h;
    }
    // Must follow the loop, which put the gain of bin 0 into this entry.
    table[1] = gainAt(n / 2);
}
