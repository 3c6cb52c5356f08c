// The equalizer's filter sections: one designer for every biquad and
// first-order section of the product (bands, harmonics, auto-listen band,
// anti-aliasing low-pass, Butterworth cascades, loudness weighting and the
// analyser's single-precision sections), their magnitude response, the
// per-channel running state, and the filter type's property tables.
//
// Every designed coefficient carries a bias of 1e-15 (the float constant) and
// every processed block gets 1e-15 added; both keep denormals away and are part
// of the output.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "platform/signal/KSignalFilters.h"

namespace KAudioFilters
{

enum FilterType : int32_t
{
    Peak = 0,
    LowShelf = 1,
    HighShelf = 2,
    LowPass = 3,
    HighPass = 4,
    LowPass6 = 5,
    HighPass6 = 6,
    BandPass = 7,  // constant 0 dB peak gain
    Notch = 8,
    AllPass = 9,    // second order
    AllPass6 = 10,  // first order
};

constexpr int32_t FilterTypeCount = 11;
// Band types are 0 .. 8; the all-passes are never a band's type.
constexpr int32_t BandFilterTypeCount = 9;

// The float constant 1e-15 (1.0000000036e-15) widened to double.
constexpr double Bias = double(1e-15f);
// Added to every sample a section writes.
constexpr float BlockOffset = 1e-15f;

// The design range: frequencies are kept within these fractions of the sample
// rate, quality factors within MinQ .. MaxQ, gains within +-MaxGainDb, so that
// every designed section is stable and finite.
constexpr double MinRelativeFrequency = 1e-6;    // of the sample rate
constexpr double MaxRelativeFrequency = 0.4995;  // of the sample rate (second order)
constexpr double MinQ = 1e-3;
constexpr double MaxQ = 1e3;
constexpr double MaxGainDb = 120.0;

template <class T>
struct Filter;

struct FilterFloat;
struct FilterState;

// One section in double precision. y[n] = b0·x[n] + b1·x[n-1] + b2·x[n-2] +
// negA1·y[n-1] + negA2·y[n-2], the coefficients already divided by a0.
template <>
struct Filter<double>
{
    double cosW0 = 0.0;  // cos ω0 of the last second-order design
    double alpha = 0.0;  // sin ω0 / (2Q) of the last second-order design
    int32_t serial = 0;  // bumped by every design; states compare it
    int32_t type = Peak;
    double gainDb = 0.0;
    double frequency = 0.0;
    double sampleRate = 0.0;
    double q = 0.0;
    double b0 = 0.0;
    double b2 = 0.0;
    double negA2 = 0.0;
    double b1 = 0.0;
    double negA1 = 0.0;

    // Stores the parameters and designs the section. Raises "Invalid filter
    // type." (code 2) for a type outside 0 .. 10, after bumping the serial and
    // keeping the previous coefficients. A used parameter that is not a number,
    // or a sample rate that is not a positive finite number, gives the
    // pass-through section; frequency, Q and gain (infinities included) are
    // clamped into the design range.
    void SetParameters(int32_t type, double gainDb, double frequency, double sampleRate, double q);

    // Second-order design from the stored cosW0 and alpha with amplitude A, for
    // types 0-4 and 7-9; any other type raises "Invalid filter type." (code 2)
    // after bumping the serial. A result that would not be finite or stable
    // becomes the pass-through section.
    void Design(double amplitude);

    // |H| at frequency (Hz) for the stored sample rate.
    double Magnitude(double frequency) const;

    // Runs the section over n samples with state (src may be dst), then adds
    // 1e-15 to every output sample.
    void Process(FilterState& state, const float* src, float* dst, int n) const;

    // The pass-through section: b0 = 1 and the other coefficients 0, each with
    // the bias.
    void SetPassThrough();
};

// The single-precision twin: designed in double, stored and run in float.
struct FilterFloat
{
    double cosW0 = 0.0;
    double alpha = 0.0;
    int32_t serial = 0;
    int32_t type = Peak;
    float gainDb = 0.0f;
    float frequency = 0.0f;
    float sampleRate = 0.0f;
    float q = 0.0f;
    float b0 = 0.0f;
    float b2 = 0.0f;
    float negA2 = 0.0f;
    float b1 = 0.0f;
    float negA1 = 0.0f;

    // As Filter<double>::SetParameters; the first-order types keep cosW0,
    // alpha and gainDb.
    void SetFilter(int32_t type, float gainDb, float frequency, float sampleRate, float q);
    // As Filter<double>::Design; each coefficient rounded to float, biased,
    // rounded again.
    void Design(double amplitude);
    void SetPassThrough();
};

// The running state of one section on one channel. Plain record, zero state.
// The taps are taken from the section when its serial changed; taking new taps
// keeps the filter memory, so a redesign never clicks.
struct FilterState
{
    int32_t serialF = 0;
    bool hasStateF = false;
    KSignal::BiquadF stateF;
    int32_t serialD = 0;
    bool hasStateD = false;
    KSignal::BiquadD stateD;
    uint8_t delay[32] = {};

    // Makes stateD current for section.
    void Prepare(const Filter<double>& section);
    // Makes stateF current for the float section.
    void PrepareFloat(const FilterFloat& section);
    // Forgets both states (a new first use starts from zero memory) and zeroes
    // the delay area.
    void Release();
};

// Releases count states.
void ReleaseStates(FilterState* states, int count);

// Sections 0 .. count - 1 over the two channels of a pair at once, in place on l and r, with the
// states left[j] and right[j]: exactly what Process of each section over each channel in turn
// gives (1e-15 added after every section), in a fraction of the time.
void ProcessSectionsPair(const Filter<double>* sections, int count, FilterState* left, FilterState* right, float* l,
                         float* r, int n);

// Up to 10 sections in double precision.
struct FilterCascade
{
    static constexpr int32_t Capacity = 10;

    Filter<double> sections[Capacity];
    int32_t count = Capacity;

    // d (1 .. 10, clamped) sections of type with gain 0 and the pole quality
    // factors of a Butterworth filter of order 2d, highest Q first.
    void SetButterworth(int32_t type, double frequency, double sampleRate, int32_t d);
    // Slope index s (0 .. 10, clamped): s >= 1 a Butterworth low-pass of 12·s
    // dB/oct; s = 0 one first-order low-pass of 6 dB/oct.
    void SetLowPass(double frequency, double sampleRate, int32_t slope);
    void SetHighPass(double frequency, double sampleRate, int32_t slope);

    // Section i runs with states[i]: the first from src to dst, the others in
    // place on dst. With no sections dst gets a copy of src.
    void Process(FilterState* states, const float* src, float* dst, int n) const;

    // The product of the sections' magnitudes at frequency.
    double Magnitude(double frequency) const;
};

// Four single-precision sections (the analyser's decimation and half-band filters).
struct FilterCascadeFloat
{
    static constexpr int32_t Capacity = 4;

    FilterFloat sections[Capacity];
    int32_t count = 0;

    // n (1 .. 10 in the table; at most 4 sections are kept) sections with the
    // Butterworth quality factors of table entry n; returns the sections in use.
    int32_t DesignButterworth(int32_t type, float frequency, float sampleRate, int32_t n);
    // As FilterCascade::Process, in single precision, 1e-15 added after each section.
    void Process(FilterState* states, const float* src, float* dst, int n) const;
};

// Pole quality factor k (0-based, highest first) of table entry d (1 .. 10):
// 1 / (2 cos((2(d - k) - 1)·π / (4d))); 0 outside the table.
double ButterworthQ(int32_t d, int32_t k);

}  // namespace KAudioFilters

// ---------------------------------------------------------------- type tables

// Property tables of the filter types (12 entries; the last and any index
// outside the table answer 0 / false / the empty text).
bool KFilterTypeHasGain(int32_t type);
bool KFilterTypeHasOrder(int32_t type);
bool KFilterTypeHasQ(int32_t type);
bool KFilterTypeQInPercent(int32_t type);  // never
// Stored id ("Peak" .. "AllPass"; types 9 and 10 are both "AllPass").
KString KFilterTypeId(int32_t type);
// "Peak", "Low-shelf", ..., "All-pass".
KString KFilterTypeDisplayName(int32_t type);
// "peak", "lowshelf", ..., "allpass".
KString KFilterTypeLowerName(int32_t type);
// 0, 6 or 12 dB/oct.
int32_t KFilterTypeBaseSlope(int32_t type);
// The band type of a stored id: an exact (case-insensitive) match among the nine
// band ids "Peak" .. "Notch"; 0 (Peak) for an empty or unknown text.
int32_t KFilterTypeFromName(const KString& text);
