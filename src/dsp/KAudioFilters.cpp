/*
 * Designs first- and second-order filter sections in double and float, runs them over sample
 * blocks, chains them into cascades and answers questions about the filter types. A design call
 * stores coefficients and raises the section's serial; the next processing call compares that
 * serial with the one in the FilterState and reloads the taps if they differ. Each section
 * therefore needs its own state per channel, kept with it from block to block. Parameters that
 * cannot be used turn a section into a pass-through, while an unknown type raises an error.
 * Feedback coefficients are stored negated, as negA1 and negA2, and change sign again when they
 * are loaded into a state.
 */
#include "dsp/KAudioFilters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/KComplex.h"
#include "core/KException.h"
#include "core/KNameTables.h"
#include "platform/signal/KSignalCascade.h"
#include "platform/signal/KSignalVector.h"

namespace KAudioFilters
{

namespace
{

constexpr double Pi = std::numbers::pi;

[[noreturn]] void RaiseInvalidType() { KRaise("Invalid filter type.", KException::BadArgument); }

// Depends on the order of the type constants: the two ranges must leave out the first-order types,
// which have formulas of their own.
bool IsSecondOrder(int32_t type) { return (type >= Peak && type <= HighPass) || (type >= BandPass && type <= AllPass); }

bool IsFirstOrder(int32_t type) { return type == LowPass6 || type == HighPass6 || type == AllPass6; }

bool AllFinite(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The raw (un-normalised) cookbook terms of a second-order design.
struct RawTaps
{
    double b0, b1, b2, a0, a1, a2;
};

// c is cos ω0, alpha is sin ω0 / 2Q and A is the square root of the linear gain. With A = 1 the
// numerator and denominator of the peak and the shelves are equal, so 0 dB is flat.
RawTaps CookbookTaps(int32_t type, double c, double alpha, double A)
{
    const double sqrtA = std::sqrt(A);
    switch (type)
    {
    case Peak: return {1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A};
    case LowShelf:
        return {A * ((A + 1) - (A - 1) * c + 2 * sqrtA * alpha),
                2 * A * ((A - 1) - (A + 1) * c),
                A * ((A + 1) - (A - 1) * c - 2 * sqrtA * alpha),
                (A + 1) + (A - 1) * c + 2 * sqrtA * alpha,
                -2 * ((A - 1) + (A + 1) * c),
                (A + 1) + (A - 1) * c - 2 * sqrtA * alpha};
    case HighShelf:
        return {A * ((A + 1) + (A - 1) * c + 2 * sqrtA * alpha),
                -2 * A * ((A - 1) + (A + 1) * c),
                A * ((A + 1) + (A - 1) * c - 2 * sqrtA * alpha),
                (A + 1) - (A - 1) * c + 2 * sqrtA * alpha,
                2 * ((A - 1) - (A + 1) * c),
                (A + 1) - (A - 1) * c - 2 * sqrtA * alpha};
    // Unity gain at DC: the numerator sums to 2(1 - c) and so does the denominator. The high-pass
    // does the same at half the sample rate.
    case LowPass: return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    case HighPass: return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    case BandPass: return {alpha, 0.0, -alpha, 1 + alpha, -2 * c, 1 - alpha};
    case Notch: return {1.0, -2 * c, 1.0, 1 + alpha, -2 * c, 1 - alpha};
    default:  // AllPass
        // The numerator is the denominator in reverse order, which gives a magnitude of 1 at every
        // frequency and changes the phase alone.
        return {1 - alpha, -2 * c, 1 + alpha, 1 + alpha, -2 * c, 1 - alpha};
    }
}

// Normalised coefficients b0 b1 b2 negA1 negA2.
struct Coefficients
{
    double b0, b1, b2, negA1, negA2;
};

// Normalises with the bias; false when the result is not finite or has a pole
// on or outside the unit circle (z² - negA1·z - negA2).
bool Normalise(const RawTaps& t, Coefficients& out)
{
    // Dividing by a0 makes the leading feedback tap 1. The bias goes in before the stability test,
    // so the test sees the values that will run.
    out.b0 = t.b0 / t.a0 + Bias;
    out.b1 = t.b1 / t.a0 + Bias;
    out.b2 = t.b2 / t.a0 + Bias;
    out.negA1 = Bias - t.a1 / t.a0;
    out.negA2 = Bias - t.a2 / t.a0;
    if (!AllFinite(out.b0, out.b1, out.b2, out.negA1) || !std::isfinite(out.negA2))
        return false;
    // Both poles lie inside the unit circle exactly when |a2| < 1 and |a1| < 1 + a2. A double pole
    // at 0.9 has a1 = -1.8 and a2 = 0.81 and passes, as 1.8 < 1.81; a double pole at 1 has -2 and
    // 1 and fails.
    const double a1 = -out.negA1, a2 = -out.negA2;
    return std::fabs(a2) < 1.0 && std::fabs(a1) < 1.0 + a2;
}

// ω0 for a design: kept above 0 (a pole at z = 1 would integrate the input) and,
// for second-order sections, below π (beyond it sin ω0 turns negative and the
// poles leave the unit circle).
double DesignOmega(double frequency, double sampleRate, bool secondOrder)
{
    const double lowest = 2 * Pi * MinRelativeFrequency;
    const double highest = 2 * Pi * MaxRelativeFrequency;
    double w0 = 2 * Pi * frequency / sampleRate;
    if (!(w0 > lowest))
        w0 = lowest;
    // First-order sections need no upper limit, because exp(-ω0) stays between 0 and 1 however
    // large ω0 gets; an infinite frequency gives 0.
    if (secondOrder && w0 > highest)
        w0 = highest;
    return w0;
}

// Brings an infinite Q to a limit but cannot repair NaN, so UsableParameters has to run first.
double DesignQ(double q) { return std::clamp(q, MinQ, MaxQ); }

bool UsesGain(int32_t type) { return type == Peak || type == LowShelf || type == HighShelf; }

// A that SetParameters designs with; 1 for the types whose formulas have no A.
double DesignAmplitude(int32_t type, double gainDb)
{
    if (!UsesGain(type))
        return 1.0;
    // Divides by 40, not 20, because the formulas apply A twice: the peak's gain at its centre is
    // A². For 12 dB, if within the limit, A is about 1.995 and A² about 3.98, which is 12 dB.
    return std::pow(10.0, std::clamp(gainDb, -MaxGainDb, MaxGainDb) / 40.0);
}

// False when a parameter that the type's formulas use is not a number, or the
// rate is not a positive finite number: such a section passes its input
// through. Infinite frequencies, Qs and gains are clamped instead.
bool UsableParameters(int32_t type, double gainDb, double frequency, double sampleRate, double q)
{
    // The negated comparison rejects a NaN rate together with zero and negative ones.
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || std::isnan(frequency))
        return false;
    if (IsFirstOrder(type))
        return true;
    // A NaN gain matters just for the types whose formulas contain A; for a low-pass it is
    // ignored.
    return !std::isnan(q) && !(UsesGain(type) && std::isnan(gainDb));
}

// Returns the Qs of d second-order sections that together form a Butterworth filter of order 2d.
// The caller must keep d within 1 .. Capacity, as it indexes the table directly.
const double* ButterworthRow(int32_t d)
{
    struct Table
    {
        double q[FilterCascade::Capacity][FilterCascade::Capacity] = {};
        Table()
        {
            // Row dd starts with the highest Q. For dd = 2 the angles are 3π/8 and π/8, giving Q =
            // 1.3066 and 0.5412; for dd = 1 the angle is π/4, giving 0.7071.
            for (int dd = 1; dd <= FilterCascade::Capacity; ++dd)
                for (int k = 0; k < dd; ++k)
                    q[dd - 1][k] = 1.0 / (2.0 * std::cos((2.0 * (dd - k) - 1.0) * Pi / (4.0 * dd)));
        }
    };
    // Filled for all rows on the first call; later calls just read it.
    static const Table table;
    return table.q[d - 1];
}

}  // namespace

// ---------------------------------------------------------------- Filter<double>

void Filter<double>::SetPassThrough()
{
    // Leaves the serial alone, so a caller has to raise it as well or running states keep their
    // old taps.
    b0 = 1.0 + Bias;
    b1 = Bias;
    b2 = Bias;
    negA1 = Bias;
    negA2 = Bias;
}

void Filter<double>::SetParameters(int32_t newType, double newGainDb, double newFrequency, double newSampleRate,
                                   double newQ)
{
    // Stored before the checks: after an invalid type is raised, the fields hold the new values
    // while the old coefficients stay in force.
    type = newType;
    gainDb = newGainDb;
    frequency = newFrequency;
    sampleRate = newSampleRate;
    q = newQ;
    if (type < 0 || type >= FilterTypeCount)
    {
        ++serial;
        RaiseInvalidType();
    }
    if (!UsableParameters(type, gainDb, frequency, sampleRate, q))
    {
        ++serial;
        SetPassThrough();
        return;
    }
    if (IsFirstOrder(type))
    {
        ++serial;
        // x is the pole. At 1000 Hz and a rate of 48000, ω0 = 0.1309 and x = 0.8773.
        const double x = std::exp(-DesignOmega(frequency, sampleRate, false));
        b2 = 0.0;
        negA2 = 0.0;
        switch (type)
        {
        case LowPass6:
            // 1 - x gives unity gain at DC, where the denominator is also 1 - x; with x = 0.8773,
            // b0 is 0.1227 before the bias.
            b0 = 1.0 - x + Bias;
            b1 = 0.0;
            negA1 = x + Bias;
            break;
        case HighPass6:
        {
            // Scales for unity gain at half the sample rate: there the numerator is 2r = 1 + x,
            // equal to the denominator.
            const double r = (1.0 + x) / 2.0;
            b0 = r + Bias;
            b1 = Bias - r;
            negA1 = x + Bias;
            break;
        }
        default:  // AllPass6: (x - z⁻¹) / (1 - x·z⁻¹)
            // Inverts DC, since (x - 1) / (1 - x) = -1, and passes half the sample rate unchanged.
            b0 = x + Bias;
            b1 = -1.0 + Bias;
            negA1 = x + Bias;
            break;
        }
        return;
    }
    const double w0 = DesignOmega(frequency, sampleRate, true);
    // Design reads cosW0 and alpha from the fields, so both must be set before it is called.
    cosW0 = std::cos(w0);
    alpha = std::sin(w0) / (2.0 * DesignQ(q));
    Design(DesignAmplitude(type, gainDb));
}

void Filter<double>::Design(double amplitude)
{
    // Raised ahead of every exit, so that a fall back to pass-through reaches the running states
    // too.
    ++serial;
    if (!IsSecondOrder(type))
        RaiseInvalidType();
    if (!UsesGain(type))
        amplitude = 1.0;  // not part of the formulas
    Coefficients k;
    // The amplitude is tested first because the formulas take its root and divide by it. The
    // members change only after the whole new set has passed, so a failed design never leaves a
    // mixture.
    if (!(amplitude > 0.0) || !std::isfinite(amplitude) || !Normalise(CookbookTaps(type, cosW0, alpha, amplitude), k))
    {
        SetPassThrough();
        return;
    }
    b0 = k.b0;
    b1 = k.b1;
    b2 = k.b2;
    negA1 = k.negA1;
    negA2 = k.negA2;
}

// Evaluates the transfer function at z = e^(jω) with the stored coefficients, bias included. f is
// in the unit of the sample rate, and the result is a linear factor, not decibels.
double Filter<double>::Magnitude(double f) const
{
    // A section without a usable rate is the pass-through: evaluate it at DC.
    const double w = (sampleRate > 0.0 && std::isfinite(sampleRate)) ? 2 * Pi * f / sampleRate : 0.0;
    const KComplex e(std::cos(w), std::sin(w));
    KComplex z1(1.0, 0.0);
    z1 /= e;
    KComplex z2(1.0, 0.0);
    // Squares e by (a + jb)² = a² - b² + 2jab, so z2 is z⁻².
    z2 /= KComplex(e.re * e.re - e.im * e.im, 2 * e.re * e.im);
    // Subtracts because negA1 and negA2 already carry the opposite sign of the usual a1 and a2.
    KComplex d = KComplex(1.0, 0.0) - negA1 * z1 - negA2 * z2;
    KComplex h = KComplex(b0, 0.0) + b1 * z1 + b2 * z2;
    h /= d;
    return std::sqrt(h.re * h.re + h.im * h.im);
}

void Filter<double>::Process(FilterState& state, const float* src, float* dst, int n) const
{
    // Runs even for an empty block, so a pending coefficient change is loaded at once.
    state.Prepare(*this);
    if (n <= 0)
        return;
    state.stateD.ProcessThenAdd(src, dst, n, BlockOffset);
}

// ---------------------------------------------------------------- FilterFloat

void FilterFloat::SetPassThrough()
{
    b0 = float(1.0 + Bias);
    b1 = float(Bias);
    b2 = float(Bias);
    negA1 = float(Bias);
    negA2 = float(Bias);
}

// Follows the steps of the double version, but the coefficients are rounded to float and the gain
// is stored separately from the other parameters.
void FilterFloat::SetFilter(int32_t newType, float newGainDb, float newFrequency, float newSampleRate, float newQ)
{
    type = newType;
    frequency = newFrequency;
    sampleRate = newSampleRate;
    q = newQ;
    if (type < 0 || type >= FilterTypeCount)
    {
        ++serial;
        RaiseInvalidType();
    }
    if (!UsableParameters(type, newGainDb, frequency, sampleRate, q))
    {
        ++serial;
        // First-order types have no gain, so the previous gainDb stays in place for them, here and
        // in the branch below.
        if (!IsFirstOrder(type))
            gainDb = newGainDb;
        SetPassThrough();
        return;
    }
    if (IsFirstOrder(type))
    {
        ++serial;
        // Rounded to float before use, so that b0 and negA1 are derived from the same pole value.
        const double v = float(std::exp(-DesignOmega(frequency, sampleRate, false)));
        b2 = 0.0f;
        negA2 = 0.0f;
        switch (type)
        {
        case LowPass6:
            b0 = float(1.0 - v + Bias);
            b1 = 0.0f;
            negA1 = float(v + Bias);
            break;
        case HighPass6:
        {
            const double m = float((1.0 + v) / 2.0);
            b0 = float(m + Bias);
            b1 = float(Bias - m);
            negA1 = float(v + Bias);
            break;
        }
        default:
            b0 = float(v + Bias);
            b1 = -1.0f;
            negA1 = float(v + Bias);
            break;
        }
        return;
    }
    const double w0 = DesignOmega(frequency, sampleRate, true);
    cosW0 = std::cos(w0);
    alpha = std::sin(w0) / (2.0 * DesignQ(q));
    gainDb = newGainDb;
    Design(DesignAmplitude(type, gainDb));
}

void FilterFloat::Design(double amplitude)
{
    ++serial;
    if (!IsSecondOrder(type))
        RaiseInvalidType();
    if (!UsesGain(type))
        amplitude = 1.0;
    const RawTaps t = CookbookTaps(type, cosW0, alpha, amplitude);
    // Rounds the quotient to float, adds the bias in double and rounds again. Adding the bias to
    // the unrounded quotient could give a different last bit.
    const auto round = [](double x) { return float(double(float(x)) + Bias); };
    const float k0 = round(t.b0 / t.a0), k1 = round(t.b1 / t.a0), k2 = round(t.b2 / t.a0);
    const float n1 = round(-t.a1 / t.a0), n2 = round(-t.a2 / t.a0);
    // The stability test on the float values that will run.
    const bool finite =
        std::isfinite(k0) && std::isfinite(k1) && std::isfinite(k2) && std::isfinite(n1) && std::isfinite(n2);
    // Rounding can push a pole onto the unit circle: an a2 of 0.99999999 is stable in double but
    // becomes 1.0 in float and is rejected. A bad amplitude is also caught here, after the terms
    // were computed from it; those results are then dropped.
    const double a1 = -double(n1), a2 = -double(n2);
    if (!(amplitude > 0.0) || !std::isfinite(amplitude) || !finite || !(std::fabs(a2) < 1.0) ||
        !(std::fabs(a1) < 1.0 + a2))
    {
        SetPassThrough();
        return;
    }
    b0 = k0;
    b1 = k1;
    b2 = k2;
    negA1 = n1;
    negA2 = n2;
}

// ---------------------------------------------------------------- FilterState

void FilterState::Prepare(const Filter<double>& section)
{
    // The kernel takes b0 b1 b2 a0 a1 a2, so a0 is given as 1 and the feedback signs are turned
    // back.
    const double taps[6] = {section.b0, section.b1, section.b2, 1.0, -section.negA1, -section.negA2};
    if (!hasStateD)
    {
        stateD.Init(taps);
        hasStateD = true;
    }
    else if (serialD != section.serial)
        stateD.SetTaps(taps);
    // The serial marks a change, not the section's identity. A state handed to another section
    // whose serial happens to be equal would keep the old taps unless Release is called first.
    serialD = section.serial;
}

// Filters two channels in place through the same sections, with one state per section and channel.
// More sections than the kernel takes are run in groups, each working on the previous group's
// output: with a limit of 4, ten sections would run as 4, 4 and 2.
void ProcessSectionsPair(const Filter<double>* sections, int count, FilterState* left, FilterState* right, float* l,
                         float* r, int n)
{
    KSignal::BiquadD* leftStates[KSignal::MaxCascadeSections];
    KSignal::BiquadD* rightStates[KSignal::MaxCascadeSections];
    for (int first = 0; first < count; first += KSignal::MaxCascadeSections)
    {
        const int m = std::min(count - first, KSignal::MaxCascadeSections);
        for (int j = 0; j < m; ++j)
        {
            left[first + j].Prepare(sections[first + j]);
            right[first + j].Prepare(sections[first + j]);
            leftStates[j] = &left[first + j].stateD;
            rightStates[j] = &right[first + j].stateD;
        }
        // The states have been prepared by now, so an empty block still takes over new
        // coefficients.
        if (n > 0)
            KSignal::ProcessCascadePair(leftStates, rightStates, m, l, r, n, BlockOffset);
    }
}

void FilterState::PrepareFloat(const FilterFloat& section)
{
    // The float path has its own kernel state, flag and serial, so using one precision does not
    // disturb the other.
    const float taps[6] = {section.b0, section.b1, section.b2, 1.0f, -section.negA1, -section.negA2};
    if (!hasStateF)
    {
        stateF.Init(taps);
        hasStateF = true;
    }
    else if (serialF != section.serial)
        stateF.SetTaps(taps);
    serialF = section.serial;
}

void FilterState::Release()
{
    // Clearing the flags makes the next use call Init again. The serials can stay, as they are
    // compared only while a flag is set.
    hasStateF = false;
    stateF = KSignal::BiquadF();
    hasStateD = false;
    stateD = KSignal::BiquadD();
    std::fill(std::begin(delay), std::end(delay), uint8_t(0));
}

void ReleaseStates(FilterState* states, int count)
{
    for (int i = 0; i < count; ++i)
        states[i].Release();
}

// ---------------------------------------------------------------- cascades

double ButterworthQ(int32_t d, int32_t k)
{
    // Guards the table index; a position outside the row gives 0 instead of an error.
    if (d < 1 || d > FilterCascade::Capacity || k < 0 || k >= d)
        return 0.0;
    return ButterworthRow(d)[k];
}

void FilterCascade::SetButterworth(int32_t type, double f, double fs, int32_t d)
{
    // d counts second-order sections, so the filter's order is 2d and each section adds 12 dB per
    // octave. A count below 1 still builds one section.
    d = std::clamp(d, 1, Capacity);
    for (int i = 0; i < d; ++i)
        sections[i].SetParameters(type, 0.0, f, fs, ButterworthQ(d, i));
    // Set last: if a section raises an invalid type, the cascade keeps its former length.
    count = d;
}

// Slope 0, or anything below, gives one first-order section of 6 dB per octave; from 1 up it is
// the number of second-order sections. Slope 2, for example, gives 24 dB per octave with Qs of
// 1.3066 and 0.5412.
void FilterCascade::SetLowPass(double f, double fs, int32_t slope)
{
    slope = std::clamp(slope, 0, Capacity);
    if (slope >= 1)
    {
        SetButterworth(LowPass, f, fs, slope);
        return;
    }
    // The gain and Q are merely stored here, since the first-order formula uses neither.
    sections[0].SetParameters(LowPass6, 0.0, f, fs, 0.7071067811865476);
    count = 1;
}

// Counts the slope as SetLowPass does.
void FilterCascade::SetHighPass(double f, double fs, int32_t slope)
{
    slope = std::clamp(slope, 0, Capacity);
    if (slope >= 1)
    {
        SetButterworth(HighPass, f, fs, slope);
        return;
    }
    sections[0].SetParameters(HighPass6, 0.0, f, fs, 0.7071067811865476);
    count = 1;
}

// states needs at least count entries, and entry i must stay with section i between calls.
void FilterCascade::Process(FilterState* states, const float* src, float* dst, int n) const
{
    const int used = std::clamp(count, 0, Capacity);
    if (used == 0)
    {
        if (src != dst && n > 0)
            KSignal::Move(src, dst, n);
        return;
    }
    // Only the first section reads src; the others work in place on dst, so a separate src is left
    // unchanged.
    sections[0].Process(states[0], src, dst, n);
    for (int i = 1; i < used; ++i)
        sections[i].Process(states[i], dst, dst, n);
}

double FilterCascade::Magnitude(double f) const
{
    // Sections in series multiply their gains. An empty cascade gives 1, in keeping with the plain
    // copy made by Process.
    double m = 1.0;
    const int used = std::clamp(count, 0, Capacity);
    for (int i = 0; i < used; ++i)
        m *= sections[i].Magnitude(f);
    return m;
}

int32_t FilterCascadeFloat::DesignButterworth(int32_t type, float f, float fs, int32_t n)
{
    n = std::clamp(n, 1, FilterCascade::Capacity);
    // Only the first Capacity factors of a longer row fit.
    const int used = std::min(n, Capacity);
    // The Qs come from row n even when fewer sections fit. If n were 2 with room for one, that
    // section would get 1.3066, not the 0.7071 of a complete one-section design.
    for (int i = 0; i < used; ++i)
        sections[i].SetFilter(type, 0.0f, f, fs, float(ButterworthQ(n, i)));
    count = used;
    return used;
}

void FilterCascadeFloat::Process(FilterState* states, const float* src, float* dst, int n) const
{
    const int used = std::clamp(count, 0, Capacity);
    if (used == 0)
    {
        if (src != dst && n > 0)
            KSignal::Move(src, dst, n);
        return;
    }
    for (int i = 0; i < used; ++i)
    {
        // Each state is prepared just before its section runs, and also when the block is empty.
        states[i].PrepareFloat(sections[i]);
        if (n > 0)
            states[i].stateF.ProcessThenAdd(i == 0 ? src : dst, dst, n, BlockOffset);
    }
}

}  // namespace KAudioFilters

// ---------------------------------------------------------------- type tables

namespace
{

// baseSlope is 12 for the second-order and 6 for the first-order types that have an order, and 0
// for the rest.
struct TypeInfo
{
    const char* id;
    const char* displayName;
    const char* lowerName;
    int32_t baseSlope;
    bool hasGain, hasOrder, hasQ;
};

// Indexed by the type constant, so the rows must follow the constants' order. First-order variants
// share their display and lower-case names with the second-order ones, and the two all-pass rows
// share the id as well, so such a name does not identify one type.
constexpr TypeInfo TypeTable[KAudioFilters::FilterTypeCount] = {
    {"Peak", "Peak", "peak", 0, true, false, true},
    {"LowShelf", "Low-shelf", "lowshelf", 0, true, false, true},
    {"HighShelf", "High-shelf", "highshelf", 0, true, false, true},
    {"LowPass", "Low-pass", "lowpass", 12, false, true, true},
    {"HighPass", "High-pass", "highpass", 12, false, true, true},
    {"LowPass6", "Low-pass", "lowpass", 6, false, true, false},
    {"HighPass6", "High-pass", "highpass", 6, false, true, false},
    {"BandPass", "Band-pass", "bandpass", 0, false, false, true},
    {"Notch", "Notch", "notch", 0, false, false, true},
    {"AllPass", "All-pass", "allpass", 12, false, true, true},
    {"AllPass", "All-pass", "allpass", 6, false, true, false},
};

// Returns null for an unknown type; the queries below then answer false, an empty string or 0
// instead of raising as the design calls do.
const TypeInfo* FindType(int32_t type)
{
    if (type < 0 || type >= KAudioFilters::FilterTypeCount)
        return nullptr;
    return &TypeTable[type];
}

}  // namespace

bool KFilterTypeHasGain(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr && t->hasGain;
}

bool KFilterTypeHasOrder(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr && t->hasOrder;
}

bool KFilterTypeHasQ(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr && t->hasQ;
}

bool KFilterTypeQInPercent(int32_t) { return false; }

KString KFilterTypeId(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr ? KString(t->id) : KString();
}

KString KFilterTypeDisplayName(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr ? KString(t->displayName) : KString();
}

KString KFilterTypeLowerName(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr ? KString(t->lowerName) : KString();
}

// A result of 0 stands both for a type without an order and for an unknown type.
int32_t KFilterTypeBaseSlope(int32_t type)
{
    const TypeInfo* t = FindType(type);
    return t != nullptr ? t->baseSlope : 0;
}

// Leaves the matching to KParseFilterType; TypeTable is not searched here.
int32_t KFilterTypeFromName(const KString& text) { return KParseFilterType(text); }
