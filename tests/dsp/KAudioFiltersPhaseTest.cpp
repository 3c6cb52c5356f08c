// The complex response of the designed sections: phase as well as magnitude, at
// every rate the equalizer runs at (192 kHz included), and finite everywhere in the
// band parameter ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "dsp/KAudioFilters.h"

namespace
{

using namespace KAudioFilters;
using Section = Filter<double>;
using C = std::complex<double>;

constexpr double Pi = std::numbers::pi;
constexpr double AllRates[] = {44100.0, 48000.0, 96000.0, 192000.0};

// The band parameter ranges: 20 Hz .. 20 kHz, Q 0.05 .. 10, gain -24 .. +24 dB.
constexpr double MinBandFrequency = 20.0, MaxBandFrequency = 20000.0;
constexpr double MinBandQ = 0.05, MaxBandQ = 10.0;
constexpr double MaxBandGain = 24.0;

const char* Name(int type)
{
    static const char* const names[] = {"Peak",      "LowShelf", "HighShelf", "LowPass", "HighPass", "LowPass6",
                                        "HighPass6", "BandPass", "Notch",     "AllPass", "AllPass6"};
    return type >= 0 && type < FilterTypeCount ? names[type] : "?";
}

// H(e^jω) of the stored coefficients, in double, with the section's own sign
// convention: y = b0·x + b1·x₁ + b2·x₂ + negA1·y₁ + negA2·y₂.
C SectionResponse(const Section& s, double f)
{
    const double w = 2 * Pi * f / s.sampleRate;
    const C z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    return (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 - s.negA1 * z1 - s.negA2 * z2);
}

// The analogue prototypes the second-order sections are bilinear transforms of, at
// s = jΩ with Ω = tan(πf/fs) / tan(πf0/fs): the transform maps the unit circle onto
// the imaginary axis exactly, so the digital response equals the prototype's in
// magnitude and in phase.
C Prototype(int type, double gainDb, double f0, double fs, double q, double f)
{
    const double omega = std::tan(Pi * f / fs) / std::tan(Pi * f0 / fs);
    const C s(0, omega);
    const double A = std::pow(10.0, gainDb / 40.0), rA = std::sqrt(A);
    const C d = s * s + s / q + 1.0;
    switch (type)
    {
    case Peak: return (s * s + s * (A / q) + 1.0) / (s * s + s / (A * q) + 1.0);
    case LowShelf: return A * (s * s + s * (rA / q) + A) / (A * s * s + s * (rA / q) + 1.0);
    case HighShelf: return A * (A * s * s + s * (rA / q) + 1.0) / (s * s + s * (rA / q) + A);
    case LowPass: return 1.0 / d;
    case HighPass: return s * s / d;
    case BandPass: return (s / q) / d;
    case Notch: return (s * s + 1.0) / d;
    case AllPass: return (s * s - s / q + 1.0) / d;
    default: ADD_FAILURE() << "no prototype for type " << type; return 0.0;
    }
}

// The first-order sections in closed form, with x = e^(-ω0).
C FirstOrder(int type, double f0, double fs, double f)
{
    const double x = std::exp(-2 * Pi * f0 / fs);
    const C z1 = std::polar(1.0, -2 * Pi * f / fs);
    switch (type)
    {
    case LowPass6: return (1 - x) / (1.0 - x * z1);
    case HighPass6: return (1 + x) / 2 * (1.0 - z1) / (1.0 - x * z1);
    case AllPass6: return (x - z1) / (1.0 - x * z1);
    default: ADD_FAILURE() << "not a first-order type " << type; return 0.0;
    }
}

// How far the bias on the five coefficients can move H at f, relative to |H|: the
// numerator's three biases and the denominator's two (times |H|) over |denominator|.
double BiasShare(const Section& s, double f)
{
    const double w = 2 * Pi * f / s.sampleRate;
    const C z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    const double d = std::abs(1.0 - s.negA1 * z1 - s.negA2 * z2);
    const double h = std::abs(SectionResponse(s, f));
    return (3 * Bias + 2 * Bias * h) / (d * h);
}

// Largest root magnitude of a·z² + b·z + c (a first-order b·z + c when a is 0).
double LargestRoot(double a, double b, double c)
{
    if (a == 0)
        return b == 0 ? 0.0 : std::fabs(c / b);
    const C disc = std::sqrt(C(b * b - 4 * a * c, 0));
    return std::max(std::abs((-b + disc) / (2 * a)), std::abs((-b - disc) / (2 * a)));
}

// Phase difference of two responses, in (-π, π]: no unwrapping needed.
double PhaseError(C got, C want) { return std::fabs(std::arg(got / want)); }

// 0 .. Nyquist inclusive: both ends, a log-spaced sweep and the centre itself.
std::vector<double> Grid(double fs, double f0)
{
    std::vector<double> f = {0.0, fs / 2, f0};
    const int count = 64;
    for (int i = 0; i < count; ++i)
        f.push_back(1.0 * std::pow(0.5 * fs, double(i) / (count - 1)));
    return f;
}

Section Designed(int type, double gainDb, double f, double fs, double q)
{
    Section s;
    s.SetParameters(type, gainDb, f, fs, q);
    return s;
}

// ---------------------------------------------------------------- phase against the prototypes

// Every second-order type over the band ranges at the four rates: the stored
// coefficients' complex response equals the prototype's. The phase catches what the
// magnitude cannot: an all-pass with b0 and b2 exchanged, or a section whose
// numerator is negated, is flat/identical in magnitude but wrong in phase.
TEST(KAudioFiltersPhase, SecondOrderPhaseMatchesThePrototype)
{
    const int types[] = {Peak, LowShelf, HighShelf, LowPass, HighPass, BandPass, Notch, AllPass};
    const double gains[] = {-MaxBandGain, -6, 0, 3, MaxBandGain};
    const double qs[] = {MinBandQ, 0.3, 0.7071, 2, MaxBandQ};
    const double centres[] = {MinBandFrequency, 100, 1000, 8000, MaxBandFrequency};
    std::printf("%-10s %8s %16s %16s\n", "type", "rate", "max phase err", "max |Mag|-|H|");
    for (int type : types)
        for (double fs : AllRates)
        {
            double worstPhase = 0, worstMag = 0;
            for (double g : gains)
            {
                if (!KFilterTypeHasGain(type) && g != gains[0])
                    continue;  // the pass types ignore the gain: one pass is enough
                for (double q : qs)
                    for (double f0 : centres)
                    {
                        const Section s = Designed(type, g, f0, fs, q);
                        for (double f : Grid(fs, f0))
                        {
                            const C h = SectionResponse(s, f);
                            ASSERT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag()))
                                << Name(type) << " f0 " << f0 << " f " << f;
                            const C ref = Prototype(type, KFilterTypeHasGain(type) ? g : 0, f0, fs, q, f);
                            const double magnitude = s.Magnitude(f);
                            ASSERT_TRUE(std::isfinite(magnitude));
                            worstMag = std::max(worstMag, std::fabs(magnitude - std::abs(h)) / (std::abs(h) + 1e-3));
                            // At Nyquist the prototype is at Ω = ∞; the anchors test checks
                            // the limit there.
                            if (f == fs / 2)
                                continue;
                            if (std::abs(ref) < 1e-4)
                            {
                                // A zero of the response: nothing to measure the phase of.
                                ASSERT_LT(std::abs(h), 1e-4) << Name(type) << " f0 " << f0 << " f " << f;
                                continue;
                            }
                            // Double rounding plus what the bias may move.
                            const double tolerance = 1e-6 + BiasShare(s, f);
                            const double e = PhaseError(h, ref);
                            worstPhase = std::max(worstPhase, e);
                            ASSERT_LT(e, tolerance)
                                << Name(type) << " g " << g << " q " << q << " f0 " << f0 << " fs " << fs << " f " << f
                                << " arg " << std::arg(h) << " want " << std::arg(ref);
                            ASSERT_NEAR(std::abs(h) / std::abs(ref), 1.0, tolerance)
                                << Name(type) << " g " << g << " q " << q << " f0 " << f0 << " fs " << fs << " f " << f;
                        }
                    }
            }
            EXPECT_LT(worstMag, 5e-6) << Name(type) << " " << fs;
            std::printf("%-10s %8.0f %16.3g %16.3g\n", Name(type), fs, worstPhase, worstMag);
        }
}

// The responses at DC, at the centre and at Nyquist that every design must have,
// whatever the Q: readable anchors for the sweep above.
TEST(KAudioFiltersPhase, PhaseAnchorsAtDcCentreAndNyquist)
{
    for (double fs : AllRates)
        for (double q : {MinBandQ, 0.7071, MaxBandQ})
            for (double g : {-MaxBandGain, -3.0, 3.0, MaxBandGain})
            {
                const double f0 = 1000, ny = fs / 2, A2 = std::pow(10.0, g / 20);
                SCOPED_TRACE(testing::Message() << "fs " << fs << " q " << q << " g " << g);
                const auto at = [&](int type, double f) { return SectionResponse(Designed(type, g, f0, fs, q), f); };
                // Real and positive at the centre: the peak's gain with no phase shift.
                EXPECT_NEAR(at(Peak, f0).real(), A2, 1e-9 * A2);
                EXPECT_NEAR(at(Peak, f0).imag(), 0.0, 1e-9 * A2);
                EXPECT_NEAR(std::arg(at(BandPass, f0)), 0.0, 1e-9);
                // Quarter turns at the centre: -90° for the low-pass, +90° for the high-pass.
                EXPECT_NEAR(std::arg(at(LowPass, f0)), -Pi / 2, 1e-9);
                EXPECT_NEAR(std::arg(at(HighPass, f0)), Pi / 2, 1e-9);
                // The second-order all-pass turns by half a circle at the centre.
                EXPECT_NEAR(std::fabs(std::arg(at(AllPass, f0))), Pi, 1e-9);
                // DC passes every type that passes low frequencies with phase 0, Nyquist
                // every type that passes high ones; the shelves' DC and Nyquist gains are
                // real and positive too.
                for (int type : {Peak, LowShelf, HighShelf, LowPass, Notch, AllPass, LowPass6})
                {
                    const C h = at(type, 0);
                    EXPECT_GT(h.real(), 0.0) << Name(type);
                    EXPECT_NEAR(h.imag(), 0.0, 1e-9 * std::abs(h)) << Name(type);
                }
                for (int type : {Peak, LowShelf, HighShelf, HighPass, Notch, AllPass, HighPass6})
                {
                    const C h = at(type, ny);
                    EXPECT_GT(h.real(), 0.0) << Name(type);
                    EXPECT_NEAR(h.imag(), 0.0, 1e-6 * std::abs(h)) << Name(type);
                }
            }
}

// The first-order types at the four rates against their closed forms, in phase and
// magnitude; the first-order all-pass (x - z⁻¹)/(1 - x·z⁻¹) goes from -1 at DC (phase
// π) down through +90° at ω = acos(2x/(1 + x²)) to +1 at Nyquist.
TEST(KAudioFiltersPhase, FirstOrderPhaseMatchesClosedForms)
{
    for (double fs : AllRates)
        for (double f0 : {MinBandFrequency, 200.0, 2000.0, 12000.0, MaxBandFrequency})
            for (int type : {LowPass6, HighPass6, AllPass6})
            {
                const Section s = Designed(type, 12, f0, fs, 3);
                for (double f : Grid(fs, f0))
                {
                    const C h = SectionResponse(s, f);
                    const C ref = FirstOrder(type, f0, fs, f);
                    ASSERT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag()));
                    if (std::abs(ref) < 1e-6)
                    {
                        ASSERT_LT(std::abs(h), 1e-6) << Name(type) << " f " << f;  // the high-pass at DC
                        continue;
                    }
                    ASSERT_LT(PhaseError(h, ref), 1e-9) << Name(type) << " f0 " << f0 << " fs " << fs << " f " << f;
                    ASSERT_NEAR(std::abs(h) / std::abs(ref), 1.0, 1e-9) << Name(type) << " f0 " << f0 << " f " << f;
                    ASSERT_NEAR(s.Magnitude(f), std::abs(ref), 1e-9 * std::max(1.0, std::abs(ref)));
                }
                if (type == AllPass6)
                {
                    const double x = std::exp(-2 * Pi * f0 / fs);
                    EXPECT_NEAR(SectionResponse(s, 0).real(), -1.0, 1e-9);
                    EXPECT_NEAR(SectionResponse(s, fs / 2).real(), 1.0, 1e-9);
                    const double quarter = std::acos(2 * x / (1 + x * x)) * fs / (2 * Pi);
                    EXPECT_NEAR(std::arg(SectionResponse(s, quarter)), Pi / 2, 1e-9) << f0 << " " << fs;
                }
            }
}

// The phase of the low-pass falls and the all-passes' phase never turns back: a
// sign error in negA1 or in the numerator shows as a phase that turns the wrong way
// even where the magnitude still looks plausible. The grid is logarithmic in the
// warped frequency Ω (1e-4 .. 1e4) so that no step turns by anywhere near π.
TEST(KAudioFiltersPhase, PhaseOfLowPassAndAllPassFallsMonotonically)
{
    const auto unwrapStep = [](double from, double to) {
        double step = to - from;
        if (step > Pi)
            step -= 2 * Pi;
        else if (step < -Pi)
            step += 2 * Pi;
        return step;
    };
    for (double fs : AllRates)
        for (double q : {MinBandQ, 0.7071, MaxBandQ})
            for (double f0 : {MinBandFrequency, 1000.0, MaxBandFrequency})
            {
                SCOPED_TRACE(testing::Message() << "fs " << fs << " q " << q << " f0 " << f0);
                const Section lp = Designed(LowPass, 0, f0, fs, q);
                const Section ap = Designed(AllPass, 0, f0, fs, q);
                const Section ap6 = Designed(AllPass6, 0, f0, fs, q);
                const int steps = 2000;
                double prevLp = 0, prevAp = 0, prevAp6 = std::arg(SectionResponse(ap6, 0));
                double totalLp = 0, totalAp = 0;
                bool lpAudible = true;
                for (int i = 0; i <= steps; ++i)
                {
                    const double omega = std::pow(10.0, -4.0 + 8.0 * i / steps);
                    const double f = fs / Pi * std::atan(omega * std::tan(Pi * f0 / fs));
                    const C hLp = SectionResponse(lp, f);
                    // Far down the stop band the phase is the bias's, not the design's.
                    lpAudible = lpAudible && std::abs(hLp) > 1e-7;
                    if (lpAudible)
                    {
                        const double s = unwrapStep(prevLp, std::arg(hLp));
                        ASSERT_LE(s, 1e-12) << "LowPass f " << f;
                        totalLp += s;
                        prevLp = std::arg(hLp);
                    }
                    const double pAp = std::arg(SectionResponse(ap, f));
                    const double s = unwrapStep(prevAp, pAp);
                    ASSERT_LE(s, 1e-12) << "AllPass f " << f;
                    totalAp += s;
                    prevAp = pAp;
                    const double pAp6 = std::arg(SectionResponse(ap6, f));
                    ASSERT_LE(unwrapStep(prevAp6, pAp6), 1e-12) << "AllPass6 f " << f;
                    prevAp6 = pAp6;
                }
                // The low-pass never passes -π; the second-order all-pass turns by a
                // full circle (-2 arg of its denominator, which goes from 0 to π).
                EXPECT_GT(totalLp, -Pi);
                EXPECT_LT(totalLp, -Pi / 2);
                EXPECT_NEAR(totalAp, -2 * Pi, 0.02);
            }
}

// ---------------------------------------------------------------- Butterworth cascades

// The cascade's complex response against the analogue Butterworth filter of order
// 2d built from its poles e^(jπ(2k + n + 1)/(2n)) (not from the Q table), at 44.1
// and 192 kHz: the sections' phases must add up to the prototype's.
TEST(KAudioFiltersPhase, ButterworthCascadePhaseMatchesThePoles)
{
    for (double fs : {44100.0, 192000.0})
        for (int type : {LowPass, HighPass})
            for (int d = 1; d <= FilterCascade::Capacity; ++d)
            {
                const double f0 = type == LowPass ? 3000 : 300;
                FilterCascade cascade;
                cascade.SetButterworth(type, f0, fs, d);
                const int n = 2 * d;
                for (double f : Grid(fs, f0))
                {
                    if (f == 0 || f == fs / 2)
                        continue;
                    const double omega = std::tan(Pi * f / fs) / std::tan(Pi * f0 / fs);
                    // High-pass: the low-pass prototype at 1/s.
                    const C s = type == LowPass ? C(0, omega) : 1.0 / C(0, omega);
                    C ref = 1.0;
                    for (int k = 0; k < n; ++k)
                        ref /= s - std::polar(1.0, Pi * (2 * k + n + 1) / (2 * n));
                    if (std::abs(ref) < 1e-8)
                        continue;  // deep in the stop band the phase is rounding noise
                    C h = 1.0;
                    for (int i = 0; i < cascade.count; ++i)
                        h *= SectionResponse(cascade.sections[i], f);
                    ASSERT_LT(PhaseError(h, ref), 1e-5) << "order " << n << " fs " << fs << " f " << f;
                    ASSERT_NEAR(std::abs(h) / std::abs(ref), 1.0, 1e-5) << "order " << n << " f " << f;
                }
            }
}

// ---------------------------------------------------------------- running sections

// The running section realises the analytic response: a steady sine through
// Process comes out scaled by |H| and shifted by arg H, at 192 kHz as at 44.1 kHz.
// Amplitude and phase are fitted by least squares over the settled tail.
TEST(KAudioFiltersPhase, ProcessedSineFollowsTheAnalyticResponse)
{
    const int total = 16384, settle = 8192;
    for (double fs : {44100.0, 192000.0})
        for (int type = 0; type < FilterTypeCount; ++type)
            for (double f : {300.0, 1500.0, 6000.0})
            {
                const Section s = Designed(type, 6, 1500, fs, 0.9);
                std::vector<float> x(total), y(total);
                for (int i = 0; i < total; ++i)
                    x[size_t(i)] = float(std::sin(2 * Pi * f * i / fs));
                FilterState state;
                // In two blocks: the state carries the phase across calls.
                s.Process(state, x.data(), y.data(), 5000);
                s.Process(state, x.data() + 5000, y.data() + 5000, total - 5000);
                // y ≈ a·sin(ωi) + b·cos(ωi) = |H|·sin(ωi + φ).
                double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
                for (int i = settle; i < total; ++i)
                {
                    const double si = std::sin(2 * Pi * f * i / fs), ci = std::cos(2 * Pi * f * i / fs);
                    const double v = double(y[size_t(i)]) - double(BlockOffset);
                    ss += si * si;
                    cc += ci * ci;
                    sc += si * ci;
                    ys += v * si;
                    yc += v * ci;
                }
                const double det = ss * cc - sc * sc;
                const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
                const C measured(a, b);
                const C h = SectionResponse(s, f);
                SCOPED_TRACE(testing::Message() << Name(type) << " fs " << fs << " f " << f);
                EXPECT_NEAR(std::abs(measured), std::abs(h), 2e-5 * std::max(1.0, std::abs(h)));
                if (std::abs(h) > 1e-2)
                {
                    EXPECT_LT(PhaseError(measured, h), 1e-4) << "arg " << std::arg(measured) << " want " << std::arg(h);
                }
            }
}

// ---------------------------------------------------------------- finite everywhere

// Every type at 192 kHz (the rates below are swept by the stability tests) over the
// whole band ranges, Q and gain at their limits and in between, evaluated from DC to
// Nyquist inclusive: coefficients, the complex response and Magnitude are finite, and
// the poles stay inside the unit circle.
TEST(KAudioFiltersPhase, FiniteOverTheBandRangesAt192k)
{
    const double fs = 192000;
    std::vector<double> centres;
    for (int i = 0; i < 25; ++i)
        centres.push_back(MinBandFrequency * std::pow(MaxBandFrequency / MinBandFrequency, i / 24.0));
    const double qs[] = {MinBandQ, 0.1, 0.7071, 3, MaxBandQ};
    const double gains[] = {-MaxBandGain, -12, -0.1, 0, 0.1, 12, MaxBandGain};
    for (int type = 0; type < FilterTypeCount; ++type)
        for (double f0 : centres)
            for (double q : qs)
                for (double g : gains)
                {
                    const Section s = Designed(type, g, f0, fs, q);
                    ASSERT_TRUE(std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) &&
                                std::isfinite(s.negA1) && std::isfinite(s.negA2))
                        << Name(type) << " f0 " << f0 << " q " << q << " g " << g;
                    // Poles of z² - negA1·z - negA2 inside the unit circle (the triangle).
                    const double a1 = -s.negA1, a2 = -s.negA2;
                    ASSERT_TRUE(std::fabs(a2) < 1 && std::fabs(a1) < 1 + a2) << Name(type) << " f0 " << f0;
                    for (double f : {0.0, 1.0, f0 * 0.999, f0, f0 * 1.001, 0.25 * fs, 0.4999 * fs, 0.5 * fs})
                    {
                        const C h = SectionResponse(s, f);
                        const double m = s.Magnitude(f);
                        ASSERT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag()) && std::isfinite(m))
                            << Name(type) << " f0 " << f0 << " q " << q << " g " << g << " f " << f;
                        // Within the ranges no response exceeds the largest boost, Q-resonance included.
                        ASSERT_LT(m, 1e3) << Name(type) << " f0 " << f0 << " q " << q << " g " << g << " f " << f;
                    }
                }
}

// The single-precision twin at 192 kHz (the analyser runs at the host's rate) over
// the band ranges: every section it keeps is finite and stable in the float taps it
// runs with, and where the float design is well conditioned (the pole distance from
// the unit circle far above float resolution) its response follows the double one.
TEST(KAudioFiltersPhase, FloatSectionsStayFiniteAndStableAt192k)
{
    const float fs = 192000.0f;
    for (int type = 0; type < FilterTypeCount; ++type)
        for (float f0 : {20.0f, 60.0f, 500.0f, 5000.0f, 20000.0f})
            for (float q : {0.05f, 0.7071f, 10.0f})
                for (float g : {-24.0f, 0.0f, 24.0f})
                {
                    FilterFloat f;
                    f.SetFilter(type, g, f0, fs, q);
                    ASSERT_TRUE(std::isfinite(f.b0) && std::isfinite(f.b1) && std::isfinite(f.b2) &&
                                std::isfinite(f.negA1) && std::isfinite(f.negA2))
                        << Name(type) << " f0 " << f0 << " q " << q << " g " << g;
                    const double a1 = -double(f.negA1), a2 = -double(f.negA2);
                    ASSERT_TRUE(std::fabs(a2) < 1 && std::fabs(a1) < 1 + a2)
                        << Name(type) << " f0 " << f0 << " q " << q << " g " << g;
                    // The float taps' response, finite from DC to Nyquist.
                    Section asDouble;
                    asDouble.sampleRate = fs;
                    asDouble.b0 = f.b0;
                    asDouble.b1 = f.b1;
                    asDouble.b2 = f.b2;
                    asDouble.negA1 = f.negA1;
                    asDouble.negA2 = f.negA2;
                    const Section exact = Designed(type, g, f0, fs, q);
                    for (double f1 : {0.0, 10.0, double(f0), 30000.0, 0.5 * fs})
                    {
                        const C h = SectionResponse(asDouble, f1);
                        ASSERT_TRUE(std::isfinite(h.real()) && std::isfinite(h.imag()))
                            << Name(type) << " f0 " << f0 << " f " << f1;
                        // Only where the float design is well conditioned: rounding a
                        // tap moves a pole or zero by about FLT_EPSILON / ω0² (the taps
                        // of low sections differ from ±2 and 1 by ω0²), which matters
                        // as much as its distance 1 - r from the circle.
                        if (f0 >= 500.0f && std::abs(SectionResponse(exact, f1)) > 1e-3)
                        {
                            const double eps = 1.2e-7, w0 = 2 * Pi * f0 / fs;
                            const double conditioning =
                                std::min({1 - LargestRoot(1, -exact.negA1, -exact.negA2),
                                          std::fabs(1 - LargestRoot(exact.b0, exact.b1, exact.b2)), w0 * w0});
                            const double tolerance = 1e-5 + 20 * eps / std::max(conditioning, 1e-12);
                            const C want = SectionResponse(exact, f1);
                            EXPECT_LT(std::abs(h - want) / std::abs(want), tolerance)
                                << Name(type) << " f0 " << f0 << " q " << q << " g " << g << " f " << f1;
                        }
                    }
                }
}

}  // namespace
