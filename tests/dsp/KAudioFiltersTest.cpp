/*
 * Checks the KAudioFilters sections by designing them, measuring their response and running audio
 * through them. The response tests design a section with Designed, read its Magnitude, and compare
 * that with two independent paths: the stored coefficients evaluated in long double, and an
 * analogue prototype or closed form. The design and stability tests then cover exact coefficient
 * values, the serial counter, clamping, the pass-through section and pole radii, for the double
 * sections and their float twins. The last groups cover Butterworth cascades, the per-stream
 * FilterState that keeps filter memory across blocks and redesigns, and the type name tables.
 * Every test builds its own sections and states, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "core/KException.h"
#include "dsp/KAudioFilters.h"

namespace
{

using namespace KAudioFilters;
using Section = Filter<double>;
using CL = std::complex<long double>;

constexpr double Pi = std::numbers::pi;
// The 0.5·fs edge moves with the rate, so a centre such as 30000 Hz is past Nyquist at 44100 and
// 48000 but inside the band at 96000. Several tests rely on that mix.
constexpr double Rates[] = {44100.0, 48000.0, 96000.0};

// |H(e^jω)| straight from a section's coefficients, in long double.
double CoefficientResponse(double b0, double b1, double b2, double negA1, double negA2, double f, double fs)
{
    const long double w = 2.0L * std::numbers::pi_v<long double> * f / fs;
    // z1 and z2 are one and two samples of delay on the unit circle, e^-jω and e^-2jω.
    const CL z1 = std::polar(1.0L, -w), z2 = std::polar(1.0L, -2 * w);
    // The feedback coefficients are stored already negated, so the usual denominator 1 + a1·z⁻¹ +
    // a2·z⁻² becomes 1 - negA1·z⁻¹ - negA2·z⁻². Changing either sign would move the poles and
    // break every comparison built on this function.
    const CL h = (CL(b0) + CL(b1) * z1 + CL(b2) * z2) / (CL(1) - CL(negA1) * z1 - CL(negA2) * z2);
    return double(std::abs(h));
}
// Takes the rate from the section itself, so sampleRate must hold the rate the section was
// designed for; otherwise f maps to the wrong angle.
double CoefficientResponse(const Section& s, double f)
{
    return CoefficientResponse(s.b0, s.b1, s.b2, s.negA1, s.negA2, f, s.sampleRate);
}

// The analogue prototypes the cookbook sections are bilinear transforms of:
// s = jΩ with the frequency warped so that Ω = 1 at f0.
double PrototypeResponse(int type, double gainDb, double f0, double fs, double q, double f)
{
    const long double pi = std::numbers::pi_v<long double>;
    // The bilinear transform squeezes the whole analogue axis into 0 to fs/2, and the tangent
    // ratio undoes that. With fs = 48000 and f0 = 12000 the lower tangent is tan(π/4) = 1, so f =
    // 12000 gives Ω = 1 and f = 6000 gives tan(π/8) = 0.414, not 0.5.
    const long double omega = std::tan(pi * f / fs) / std::tan(pi * f0 / fs);
    const CL s(0, omega);
    // A is the square root of the linear gain, hence 40 and not 20 in the exponent. For 24 dB, A =
    // 10^0.6 = 3.98 and A² = 15.85, which is 24 dB again.
    const long double A = std::pow(10.0L, gainDb / 40.0L), rA = std::sqrt(A), Q = q;
    const CL d = s * s + s / Q + CL(1);
    CL h;
    switch (type)
    {
    // At the centre s² + 1 is zero, which leaves (A/Q) / (1/(A·Q)) = A². The peak therefore
    // reaches the full gain at f0 whatever the Q.
    case Peak: h = (s * s + s * (A / Q) + CL(1)) / (s * s + s / (A * Q) + CL(1)); break;
    case LowShelf: h = A * (s * s + s * (rA / Q) + CL(A)) / (A * s * s + s * (rA / Q) + CL(1)); break;
    case HighShelf: h = A * (A * s * s + s * (rA / Q) + CL(1)) / (s * s + s * (rA / Q) + CL(A)); break;
    case LowPass: h = CL(1) / d; break;
    case HighPass: h = s * s / d; break;
    case BandPass: h = (s / Q) / d; break;
    case Notch: h = (s * s + CL(1)) / d; break;
    case AllPass: h = (s * s - s / Q + CL(1)) / d; break;
    // ADD_FAILURE does not leave the function; h stays zero and the caller goes on with a response
    // of 0.
    default: ADD_FAILURE() << "no prototype for type " << type;
    }
    return double(std::abs(h));
}

// Frequency (Hz) at which the warped prototype frequency is omega.
double FrequencyOfOmega(double omega, double f0, double fs)
{
    // Inverse of the warping in PrototypeResponse, so omega = 1 gives back f0. The arctangent
    // stays below π/2, which keeps the result under fs/2 however large omega is.
    return fs / Pi * std::atan(omega * std::tan(Pi * f0 / fs));
}

// Both ends are included and neighbours have a constant ratio: low 1, high 100 and count 3 give 1,
// 10 and 100. The count must be at least 2, because a count of 1 divides zero by zero.
std::vector<double> LogFrequencies(double low, double high, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back(low * std::pow(high / low, double(i) / (count - 1)));
    return f;
}

// Converts an amplitude ratio, so 0.5 gives -6.02 dB. A magnitude of 0 gives minus infinity, which
// is why the callers skip or bound very deep stop bands before comparing.
double Db(double m) { return 20.0 * std::log10(m); }

// Largest pole radius of z² - negA1·z - negA2.
double PoleRadius(double negA1, double negA2)
{
    // The square root is taken in complex numbers because resonant sections have a negative
    // discriminant. With negA1 = 0 and negA2 = -0.25 it is j, the poles are ±0.5j and the radius
    // is 0.5; a real square root would return NaN here.
    const std::complex<double> disc = std::sqrt(std::complex<double>(negA1 * negA1 + 4 * negA2, 0));
    const std::complex<double> p1 = (negA1 + disc) / 2.0, p2 = (negA1 - disc) / 2.0;
    return std::max(std::abs(p1), std::abs(p2));
}

bool AllCoefficientsFinite(const Section& s)
{
    return std::isfinite(s.b0) && std::isfinite(s.b1) && std::isfinite(s.b2) && std::isfinite(s.negA1) &&
           std::isfinite(s.negA2);
}

// Starts from a fresh section on each call, so the result carries nothing over from an earlier
// design and its serial is that of a first design.
Section Designed(int type, double gainDb, double f, double fs, double q)
{
    Section s;
    s.SetParameters(type, gainDb, f, fs, q);
    return s;
}

void ExpectInvalidType(const std::function<void()>& f)
{
    try
    {
        f();
        // Reached when f returns normally, so a call that quietly accepts a bad type fails the
        // test too. Exceptions of other types are not caught here and go on to the test framework.
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Invalid filter type."));
        EXPECT_EQ(e.GetCode(), 2);
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
}

// ---------------------------------------------------------------- magnitude response

// Every second-order type over gains, Qs, centre frequencies and the three rates:
// the designed response equals the analogue prototype's (the bilinear transform
// is exact), and Magnitude equals the response of the stored coefficients.
TEST(KAudioFiltersResponse, SecondOrderTypesMatchTheirPrototypes)
{
    const int types[] = {Peak, LowShelf, HighShelf, LowPass, HighPass, BandPass, Notch, AllPass};
    const double gains[] = {-24, -6, -0.5, 0, 0.5, 6, 24};
    const double qs[] = {0.05, 0.3, 0.7071, 2, 10, 20};
    const double centres[] = {20, 100, 1000, 5000, 15000, 20000};
    std::printf("%-10s %8s %14s %14s\n", "type", "rate", "max dB vs ref", "max rel Mag");
    for (int type : types)
        for (double fs : Rates)
        {
            double worstDb = 0, worstMag = 0;
            const std::vector<double> freqs = LogFrequencies(1.0, 0.499 * fs, 48);
            for (double g : gains)
            {
                // Types without a gain run with two of the seven gains, 0 and 6 dB. Both are
                // compared with the same 0 dB prototype, which is enough to show that the gain has
                // no effect on them.
                if (!KFilterTypeHasGain(type) && g != 0 && g != 6)
                    continue;
                for (double q : qs)
                    for (double f0 : centres)
                    {
                        const Section s = Designed(type, g, f0, fs, q);
                        std::vector<double> at = freqs;
                        // The logarithmic grid seldom lands on the centre, where a narrow peak or
                        // notch differs most from its surroundings, so f0 is added as a point of
                        // its own.
                        at.push_back(f0);
                        for (double f : at)
                        {
                            // Pass types ignore the gain.
                            const double ref = PrototypeResponse(type, KFilterTypeHasGain(type) ? g : 0, f0, fs, q, f);
                            const double mag = s.Magnitude(f);
                            const double coef = CoefficientResponse(s, f);
                            ASSERT_TRUE(std::isfinite(mag));
                            // Relative, with an absolute floor for the deep notches where
                            // both are rounding noise.
                            worstMag = std::max(worstMag, std::fabs(mag - coef) / (coef + 1e-3));
                            // A reference of 1e-5 is -100 dB. Below that a difference in dB would
                            // mostly measure rounding, so the other branch asks just that the
                            // magnitude is tiny as well.
                            if (ref > 1e-5)
                            {
                                const double e = std::fabs(Db(mag) - Db(ref));
                                worstDb = std::max(worstDb, e);
                                ASSERT_LT(e, 1e-5) << KFilterTypeId(type).ToUTF8() << " g " << g << " q " << q << " f0 "
                                                   << f0 << " fs " << fs << " f " << f;
                            }
                            else
                                ASSERT_LT(mag, 2e-5) << "deep stop band or notch";
                        }
                    }
            }
            // Next to a sharp notch or a deep stop band the double evaluation of
            // cos ω alone moves the result by a few 1e-7.
            EXPECT_LT(worstMag, 5e-6) << KFilterTypeId(type).ToUTF8() << " " << fs;
            std::printf("%-10s %8.0f %14.3g %14.3g\n", KFilterTypeId(type).ToUTF8().c_str(), fs, worstDb, worstMag);
        }
}

// The first-order types against their closed forms.
TEST(KAudioFiltersResponse, FirstOrderTypesMatchClosedForms)
{
    for (double fs : Rates)
        for (double f0 : {20.0, 200.0, 2000.0, 12000.0, 30000.0})
        {
            // x is the pole of the first-order sections. For f0 = 2000 at 48000 it is exp(-0.2618)
            // = 0.770. The expected value uses f0 unclamped even at 30000 Hz, which is past
            // Nyquist at the two lower rates, since x stays between 0 and 1 for any positive
            // frequency.
            const double x = std::exp(-2 * Pi * f0 / fs);
            const Section lp = Designed(LowPass6, 0, f0, fs, 0.7071);
            const Section hp = Designed(HighPass6, 0, f0, fs, 0.7071);
            const Section ap = Designed(AllPass6, 0, f0, fs, 0.7071);
            for (double f : LogFrequencies(1.0, 0.5 * fs, 40))
            {
                const double c = std::cos(2 * Pi * f / fs);
                // This is |1 - x·e^-jω|², the squared distance to the pole, shared by the low-pass
                // and high-pass formulas.
                const double den = 1 - 2 * x * c + x * x;
                const double lpRef = (1 - x) / std::sqrt(den);
                // Scales the high-pass to unity at Nyquist: there cos ω = -1, the zero contributes
                // 2 and the pole 1 + x, so the gain is r·2/(1 + x) = 1. The 2 - 2c below is the
                // squared distance to the zero at DC.
                const double r = (1 + x) / 2;
                const double hpRef = r * std::sqrt(2 - 2 * c) / std::sqrt(den);
                EXPECT_NEAR(lp.Magnitude(f), lpRef, 1e-9 * std::max(lpRef, 1.0)) << f0 << " " << f;
                EXPECT_NEAR(hp.Magnitude(f), hpRef, 1e-9) << f0 << " " << f;
                EXPECT_NEAR(ap.Magnitude(f), 1.0, 1e-10) << f0 << " " << f;
            }
        }
}

// Fixed points of every type that hold whatever the Q: the gain at the centre,
// at DC and at Nyquist.
TEST(KAudioFiltersResponse, AnalyticAnchorPoints)
{
    for (double fs : Rates)
        for (double q : {0.1, 0.7071, 4.0})
            for (double g : {-18.0, -3.0, 3.0, 18.0})
            {
                // A shelf passes through A at f0, which is half its gain in dB, and reaches A² on
                // its plateau. With g = 18, A = 2.82 (9 dB) and A² = 7.94 (18 dB).
                const double f0 = 1000, A = std::pow(10.0, g / 40), ny = fs / 2;
                const Section peak = Designed(Peak, g, f0, fs, q);
                const Section ls = Designed(LowShelf, g, f0, fs, q);
                const Section hs = Designed(HighShelf, g, f0, fs, q);
                EXPECT_NEAR(peak.Magnitude(f0), A * A, 1e-9);
                EXPECT_NEAR(peak.Magnitude(0), 1.0, 1e-9);
                EXPECT_NEAR(peak.Magnitude(ny), 1.0, 1e-9);
                EXPECT_NEAR(ls.Magnitude(0), A * A, 1e-9);
                EXPECT_NEAR(ls.Magnitude(f0), A, 1e-9);
                EXPECT_NEAR(ls.Magnitude(ny), 1.0, 1e-9);
                EXPECT_NEAR(hs.Magnitude(0), 1.0, 1e-9);
                EXPECT_NEAR(hs.Magnitude(f0), A, 1e-9);
                EXPECT_NEAR(hs.Magnitude(ny), A * A, 1e-9);
                const Section lp = Designed(LowPass, g, f0, fs, q);
                const Section hp = Designed(HighPass, g, f0, fs, q);
                const Section bp = Designed(BandPass, g, f0, fs, q);
                const Section notch = Designed(Notch, g, f0, fs, q);
                const Section ap = Designed(AllPass, g, f0, fs, q);
                // At the centre s² + 1 vanishes from the denominator and 1/(s/Q) remains, so the
                // magnitude there equals Q itself: 0.1 is a dip of 20 dB and 4 a resonance of 12
                // dB.
                EXPECT_NEAR(lp.Magnitude(f0), q, 1e-9);
                EXPECT_NEAR(lp.Magnitude(0), 1.0, 1e-9);
                EXPECT_NEAR(hp.Magnitude(f0), q, 1e-9);
                EXPECT_NEAR(hp.Magnitude(ny), 1.0, 1e-9);
                EXPECT_NEAR(bp.Magnitude(f0), 1.0, 1e-9);
                EXPECT_LT(notch.Magnitude(f0), 1e-9);
                // On the imaginary axis the all-pass numerator is the complex conjugate of the
                // denominator, so the magnitude is 1 everywhere, the ends of the band included.
                for (double f : {0.0, 50.0, 999.0, 1000.0, 7000.0, ny})
                    EXPECT_NEAR(ap.Magnitude(f), 1.0, 1e-9) << f;
            }
}

// "Up to the bias": the 1e-15 on each coefficient is divided by the
// denominator, which near DC is as small as ω0/Q, so the deviation reaches
// about 1e-12 for low centres; 1e-10 bounds it with room.
TEST(KAudioFiltersResponse, PeakOfZeroDbIsFlatUpToTheBias)
{
    for (double fs : Rates)
        for (double q : {0.05, 0.7071, 10.0})
        {
            const Section s = Designed(Peak, 0, 3000, fs, q);
            for (double f : LogFrequencies(1, fs / 2, 30))
                EXPECT_NEAR(s.Magnitude(f), 1.0, 1e-10) << f;
        }
}

TEST(KAudioFiltersResponse, FirstOrderAllPassIsFlat)
{
    for (double fs : Rates)
        for (double f0 : {5.0, 440.0, 10000.0, 40000.0})
        {
            // The gain of 7 and the Q of 3 are arbitrary, because first-order types ignore both.
            // The 10000 Hz and 40000 Hz centres check flatness on either side of Nyquist at the
            // lower rates.
            const Section s = Designed(AllPass6, 7, f0, fs, 3);
            for (double f : LogFrequencies(0.5, fs / 2, 25))
                EXPECT_NEAR(s.Magnitude(f), 1.0, 1e-10);
        }
}

// ---------------------------------------------------------------- coefficients

TEST(KAudioFiltersDesign, BiasIsPartOfEveryCoefficient)
{
    // The constant is the float literal widened to double, which is not the same number as the
    // double 1e-15. Checks against Bias for equality need this exact value.
    EXPECT_EQ(Bias, double(1e-15f));
    const Section bp = Designed(BandPass, 0, 1000, 48000, 1);
    EXPECT_EQ(bp.b1, Bias);                       // the raw b1 is 0
    // The raw parts cancel in the sum and leave two biases, 2e-15. The tolerance is 200 times
    // smaller than that, so a missing bias on either coefficient fails.
    EXPECT_NEAR(bp.b0 + bp.b2, 2 * Bias, 1e-17);  // b0 = α/a0 + bias, b2 = -α/a0 + bias

    const Section lp6 = Designed(LowPass6, 0, 1000, 48000, 1);
    const double x = std::exp(-2 * Pi * 1000 / 48000);
    // Compared for equality, so the expression has to round exactly as the design does. Regrouping
    // the terms on either side can change the last bit and fail the test.
    EXPECT_EQ(lp6.b0, 1 - x + Bias);
    EXPECT_EQ(lp6.negA1, x + Bias);
    // Coefficients that a first-order low-pass has no use for are exact zeros, without the bias
    // that the used ones carry.
    EXPECT_EQ(lp6.b1, 0.0);
    EXPECT_EQ(lp6.b2, 0.0);
    EXPECT_EQ(lp6.negA2, 0.0);

    const Section hp6 = Designed(HighPass6, 0, 1000, 48000, 1);
    EXPECT_EQ(hp6.b0, (1 + x) / 2 + Bias);
    EXPECT_EQ(hp6.b1, Bias - (1 + x) / 2);
    EXPECT_EQ(hp6.b2, 0.0);

    const Section ap6 = Designed(AllPass6, 0, 1000, 48000, 1);
    EXPECT_EQ(ap6.b0, x + Bias);
    // The double 1e-15 can stand in for Bias here: just below 1 doubles are about 1.11e-16 apart,
    // so either constant moves -1 by the same nine steps.
    EXPECT_EQ(ap6.b1, -1 + 1e-15);
    EXPECT_EQ(ap6.negA1, x + Bias);
}

TEST(KAudioFiltersDesign, SecondOrderStoresCosW0AndAlpha)
{
    const Section s = Designed(Notch, 5, 2000, 44100, 3);
    const double w0 = 2 * Pi * 2000 / 44100;
    EXPECT_DOUBLE_EQ(s.cosW0, std::cos(w0));
    // Alpha is sin(ω0) / (2·Q), and with Q = 3 the divisor is 6.
    EXPECT_DOUBLE_EQ(s.alpha, std::sin(w0) / 6);
    EXPECT_EQ(s.type, Notch);
    // The notch makes no use of a gain, yet the section still records the one it was given.
    EXPECT_EQ(s.gainDb, 5);
    EXPECT_EQ(s.frequency, 2000);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.q, 3);
}

TEST(KAudioFiltersDesign, FirstOrderTypesIgnoreQAndGain)
{
    for (int type : {LowPass6, HighPass6, AllPass6})
    {
        const Section a = Designed(type, 0, 700, 48000, 0.7);
        const Section b = Designed(type, 24, 700, 48000, 9);
        EXPECT_EQ(a.b0, b.b0);
        EXPECT_EQ(a.b1, b.b1);
        EXPECT_EQ(a.negA1, b.negA1);
    }
}

TEST(KAudioFiltersDesign, DesignUsesTheGivenCosW0AndAlpha)
{
    // The auto-listen band sets cosW0 and alpha itself and designs with A = 1.
    Section direct;
    // Design reads the type, cosW0 and alpha from the section and takes the amplitude A as its
    // argument. These fields must be set before the call, since Design does not derive them from a
    // frequency and a Q.
    direct.type = BandPass;
    direct.sampleRate = 48000;
    const double w0 = 2 * Pi * 1500 / 48000;
    direct.cosW0 = std::cos(w0);
    direct.alpha = std::sin(w0) / (2 * 4.0);
    direct.Design(1.0);
    const Section viaParameters = Designed(BandPass, 0, 1500, 48000, 4.0);
    EXPECT_EQ(direct.b0, viaParameters.b0);
    EXPECT_EQ(direct.negA1, viaParameters.negA1);
    EXPECT_EQ(direct.negA2, viaParameters.negA2);
    // A new section starts at serial 0, so its first design makes it 1.
    EXPECT_EQ(direct.serial, 1);
}

TEST(KAudioFiltersDesign, EveryDesignBumpsTheSerial)
{
    Section s;
    s.SetParameters(Peak, 3, 100, 48000, 1);
    EXPECT_EQ(s.serial, 1);
    s.SetParameters(LowPass6, 0, 100, 48000, 1);
    EXPECT_EQ(s.serial, 2);
    s.SetParameters(Peak, 3, 100, 48000, 1);  // the same design again still counts
    EXPECT_EQ(s.serial, 3);
    s.Design(1.0);
    EXPECT_EQ(s.serial, 4);
}

TEST(KAudioFiltersDesign, InvalidTypesRaiseAfterBumpingTheSerial)
{
    Section s = Designed(Peak, 6, 1000, 48000, 1);
    const Section before = s;
    // The numbered types run from 0 to 10, so -1 and 11 are the nearest invalid values on either
    // side.
    for (int type : {-1, 11, 12, 1000})
    {
        const int serial = s.serial;
        ExpectInvalidType([&] { s.SetParameters(type, 0, 500, 48000, 1); });
        // A failed design still counts, but the old coefficients stay. A FilterState that sees the
        // new serial reloads the same values as before, so audio goes on unchanged.
        EXPECT_EQ(s.serial, serial + 1);
        EXPECT_EQ(s.b0, before.b0);
        EXPECT_EQ(s.negA2, before.negA2);
    }
    // The first-order types are not second-order designs.
    for (int type : {LowPass6, HighPass6, AllPass6})
    {
        // The type is written directly because SetParameters accepts the first-order types and
        // designs them itself; calling Design by hand is what makes them raise.
        s.type = type;
        const int serial = s.serial;
        ExpectInvalidType([&] { s.Design(1.0); });
        EXPECT_EQ(s.serial, serial + 1);
        EXPECT_EQ(s.b0, before.b0);
        EXPECT_EQ(s.b1, before.b1);
    }
}

// ---------------------------------------------------------------- stability and degenerate input

// Every type over frequencies from below 0 to far past Nyquist, Qs from
// negative to huge and gains from -1000 to +1000 dB: coefficients finite,
// poles strictly inside the unit circle, Magnitude finite.
TEST(KAudioFiltersStability, PolesStayInsideTheUnitCircle)
{
    // Fractions of the sample rate, so that each rate meets the same edges. At 48000 the last one
    // asks for 4.8e13 Hz and the first for -4800 Hz.
    const double relFreqs[] = {-0.1, 0.0,    1e-12, 1e-7,   1e-5, 1e-3, 0.1, 0.25,
                               0.45, 0.4999, 0.5,   0.5001, 0.75, 1,    10,  1e9};
    const double qs[] = {-1, 0, 1e-12, 1e-4, 0.05, 0.7071, 20, 1e3, 1e6, 1e300};
    const double gains[] = {-1000, -48, -24, 0, 24, 48, 1000};
    std::printf("%-10s %22s\n", "type", "largest pole radius");
    for (int type = 0; type < FilterTypeCount; ++type)
    {
        double worst = 0;
        for (double fs : Rates)
            for (double rf : relFreqs)
                for (double q : qs)
                    for (double g : gains)
                    {
                        const Section s = Designed(type, g, rf * fs, fs, q);
                        ASSERT_TRUE(AllCoefficientsFinite(s)) << type << " " << rf << " " << q << " " << g;
                        // Poles strictly inside the circle mean that the response to any input
                        // dies away. A radius of exactly 1 would ring for ever, so the comparison
                        // is strict.
                        const double r = PoleRadius(s.negA1, s.negA2);
                        worst = std::max(worst, r);
                        ASSERT_LT(r, 1.0) << KFilterTypeId(type).ToUTF8() << " f " << rf << "·fs q " << q << " g " << g;
                        ASSERT_TRUE(std::isfinite(s.Magnitude(0.3 * fs)));
                    }
        std::printf("%-10s %22.15f\n", KFilterTypeId(type).ToUTF8().c_str(), worst);
    }
}

// Long runs of noise and DC through sections at the edges of the design range
// stay finite and bounded (no slow growth from poles on the unit circle).
TEST(KAudioFiltersStability, EdgeSectionsStayBoundedOverLongRuns)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1, 1);
    // 1 << 15 is 32768 samples. Each input is repeated for 8 blocks, 262144 samples or about 5.5 s
    // at 48 kHz, which gives a slow build-up time to show.
    std::vector<float> noise(1 << 15), dc(1 << 15, 1.0f), out(1 << 15);
    for (float& v : noise)
        v = dist(rng);
    const double fs = 48000;
    for (int type = 0; type < FilterTypeCount; ++type)
        for (double f : {0.0, 1e-9, 0.5 * fs, 0.6 * fs})
            for (double q : {0.0, 1e-9, 0.7071, 1e9})
            {
                const Section s = Designed(type, 0, f, fs, q);
                for (const std::vector<float>* input : {&noise, &dc})
                {
                    // Created per input, so noise and DC each start from empty memory, and kept
                    // across the 8 blocks so that the run is continuous.
                    FilterState state;
                    float peak = 0;
                    for (int block = 0; block < 8; ++block)
                    {
                        s.Process(state, input->data(), out.data(), int(out.size()));
                        for (float y : out)
                        {
                            ASSERT_TRUE(std::isfinite(y));
                            peak = std::max(peak, std::fabs(y));
                        }
                    }
                    // Unit-gain designs: Q is clamped to at most 1000, the
                    // largest possible resonance.
                    EXPECT_LT(peak, 2000.0f) << type << " f " << f << " q " << q;
                }
            }
}

// A used parameter that is not a number, or a rate that is not a positive
// finite number, gives the pass-through section instead of NaN coefficients.
TEST(KAudioFiltersStability, DegenerateParametersGiveThePassThrough)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case
    {
        double gain, f, fs, q;
        // Cases with a bad Q are skipped for first-order types, which would design normally
        // instead of falling back.
        bool firstOrderToo;  // the first-order types ignore gain and Q
    } cases[] = {
        {0, nan, 48000, 1, true}, {0, 1000, nan, 1, true},    {0, 1000, inf, 1, true},
        {0, 1000, 0, 1, true},    {0, 1000, -48000, 1, true}, {0, 1000, 48000, nan, false},
    };
    for (int type = 0; type < FilterTypeCount; ++type)
        for (const Case& c : cases)
        {
            const bool firstOrder = type == LowPass6 || type == HighPass6 || type == AllPass6;
            if (firstOrder && !c.firstOrderToo)
                continue;
            Section s;
            s.SetParameters(type, c.gain, c.f, c.fs, c.q);
            EXPECT_EQ(s.serial, 1);
            // The pass-through is the identity section with the bias on each coefficient: b0 = 1 +
            // Bias and the other four are Bias. At low frequencies its gain is about 1 + 5e-15,
            // well within the 1e-12 checked below.
            EXPECT_EQ(s.b0, 1 + Bias) << type;
            EXPECT_EQ(s.b1, Bias);
            EXPECT_EQ(s.b2, Bias);
            EXPECT_EQ(s.negA1, Bias);
            EXPECT_EQ(s.negA2, Bias);
            const double m = s.Magnitude(1000);
            // Holds for the cases with a NaN, infinite, zero or negative rate as well, so
            // Magnitude must not let such a rate turn its result into NaN.
            EXPECT_TRUE(std::isfinite(m)) << type << " " << c.fs;
            EXPECT_NEAR(m, 1.0, 1e-12);
        }
    // A gain that is not a number matters only to the types that use a gain.
    for (int type = 0; type < FilterTypeCount; ++type)
    {
        const Section s = Designed(type, nan, 1000, 48000, 1);
        // The reference uses 0 dB: types without a gain must give the same coefficients for a NaN
        // gain as for this one.
        const Section flat = Designed(type, 0, 1000, 48000, 1);
        if (KFilterTypeHasGain(type))
            EXPECT_EQ(s.b0, 1 + Bias) << type;
        else
        {
            EXPECT_EQ(s.b0, flat.b0) << type;
            EXPECT_EQ(s.negA1, flat.negA1) << type;
        }
    }
    // Q that is not a number is ignored by the first-order types.
    EXPECT_EQ(Designed(LowPass6, 0, 1000, 48000, nan).b0, Designed(LowPass6, 0, 1000, 48000, 1).b0);
}

// Infinite or out-of-range frequencies, Qs and gains are designed at the
// limits of the design range.
TEST(KAudioFiltersStability, OutOfRangeParametersAreClamped)
{
    const double inf = HUGE_VAL, fs = 48000;
    // The first group of values is what is asked for, and the fields ending in At are the in-range
    // values that must give the same design. A shelf of 500 dB, for example, has to equal one of
    // MaxGainDb.
    struct Case
    {
        int type;
        double gain, f, q;
        double gainAt, fAt, qAt;
    } cases[] = {
        {Peak, inf, 1000, 1, MaxGainDb, 1000, 1},
        {Peak, -inf, 1000, 1, -MaxGainDb, 1000, 1},
        {LowShelf, 500, 1000, 1, MaxGainDb, 1000, 1},
        {LowPass, 0, inf, 1, 0, MaxRelativeFrequency * fs, 1},
        {LowPass, 0, -inf, 1, 0, MinRelativeFrequency * fs, 1},
        {HighPass, 0, -5, 1, 0, MinRelativeFrequency * fs, 1},
        {BandPass, 0, 1000, inf, 0, 1000, MaxQ},
        {Notch, 0, 1000, 0, 0, 1000, MinQ},
        {AllPass, 0, 1000, -3, 0, 1000, MinQ},
    };
    for (const Case& c : cases)
    {
        const Section s = Designed(c.type, c.gain, c.f, fs, c.q);
        const Section at = Designed(c.type, c.gainAt, c.fAt, fs, c.qAt);
        // The tolerance grows with the coefficient, because a large boost makes b0 and b1 much
        // greater than 1 and an absolute 1e-12 would then be finer than the rounding.
        EXPECT_NEAR(s.b0, at.b0, 1e-12 * std::max(1.0, std::fabs(at.b0))) << c.type;
        EXPECT_NEAR(s.b1, at.b1, 1e-12 * std::max(1.0, std::fabs(at.b1))) << c.type;
        EXPECT_NEAR(s.negA1, at.negA1, 1e-12) << c.type;
        EXPECT_NEAR(s.negA2, at.negA2, 1e-12) << c.type;
        // The descriptive fields keep what was asked.
        EXPECT_EQ(s.q, c.q);
    }
}

TEST(KAudioFiltersStability, DirectDesignWithUnusableTermsGivesThePassThrough)
{
    struct Case
    {
        double cosW0, alpha, A;
    } cases[] = {
        {0.0, 0.0, 1.0},   // a zeroed section: a2 = 1, poles on the circle
        {0.5, -0.1, 1.0},  // negative alpha: poles outside
        {1.5, 0.1, 1.0},   // |cos| > 1
        {0.5, 0.1, 0.0},   // A = 0
        {0.5, 0.1, -2.0},  // A < 0
        {0.5, std::nan(""), 1.0},
    };
    for (int type : {Peak, LowShelf, HighShelf, LowPass, HighPass, BandPass, Notch, AllPass})
        for (const Case& c : cases)
        {
            // Writes the terms directly, so the range limits that SetParameters applies to
            // frequency, Q and gain play no part; Design has to catch unusable terms itself.
            Section s;
            s.type = type;
            s.cosW0 = c.cosW0;
            s.alpha = c.alpha;
            s.Design(c.A);
            ASSERT_TRUE(AllCoefficientsFinite(s));
            EXPECT_LT(PoleRadius(s.negA1, s.negA2), 1.0) << type << " " << c.cosW0 << " " << c.alpha << " " << c.A;
        }
}

// A band above Nyquist (20 kHz at 32 kHz) would have unstable poles; it is
// designed at the edge of the band instead, and one just below Nyquist keeps
// its exact design.
TEST(KAudioFiltersStability, FrequenciesPastNyquistAreDesignedAtTheEdge)
{
    const Section above = Designed(Peak, 12, 20000, 32000, 2);
    const Section edge = Designed(Peak, 12, MaxRelativeFrequency * 32000, 32000, 2);
    EXPECT_NEAR(above.b0, edge.b0, 1e-12);
    EXPECT_NEAR(above.negA2, edge.negA2, 1e-12);
    EXPECT_LT(PoleRadius(above.negA1, above.negA2), 1.0);

    // 22000 / 44100 is 0.4989 of the rate, close to Nyquist but still within the limit. The exact
    // cosine checked below shows that the frequency was not moved.
    const Section inside = Designed(Peak, 12, 22000, 44100, 2);
    const double w0 = 2 * Pi * 22000 / 44100;
    EXPECT_DOUBLE_EQ(inside.cosW0, std::cos(w0));
    EXPECT_NEAR(inside.Magnitude(22000), std::pow(10.0, 12 / 20.0), 1e-9);
}

// ---------------------------------------------------------------- the float twin

TEST(KAudioFiltersFloat, MatchesTheDoubleDesignWithinFloatRounding)
{
    for (int type :
         {Peak, LowShelf, HighShelf, LowPass, HighPass, BandPass, Notch, AllPass, LowPass6, HighPass6, AllPass6})
        for (double fs : Rates)
        {
            FilterFloat f;
            f.SetFilter(type, 6.0f, 3000.0f, float(fs), 0.9f);
            // 0.9f is widened instead of writing 0.9, so both designs receive the same Q.
            // Otherwise the input's own rounding would be counted as a design error.
            const Section d = Designed(type, 6.0, 3000.0, fs, double(0.9f));
            EXPECT_NEAR(f.b0, d.b0, 1e-6 * std::max(1.0, std::fabs(d.b0))) << type;
            EXPECT_NEAR(f.b1, d.b1, 1e-6 * std::max(1.0, std::fabs(d.b1))) << type;
            EXPECT_NEAR(f.b2, d.b2, 1e-6 * std::max(1.0, std::fabs(d.b2))) << type;
            EXPECT_NEAR(f.negA1, d.negA1, 1e-6 * std::max(1.0, std::fabs(d.negA1))) << type;
            // No scaling is needed here: negA2 is minus the product of the two poles, so its size
            // stays below 1 for a stable section.
            EXPECT_NEAR(f.negA2, d.negA2, 1e-6) << type;
        }
}

TEST(KAudioFiltersFloat, FirstOrderKeepsCosW0AlphaAndGain)
{
    FilterFloat f;
    f.SetFilter(Peak, 3.0f, 1000.0f, 48000.0f, 1.0f);
    const double c = f.cosW0, a = f.alpha;
    f.SetFilter(LowPass6, 9.0f, 5000.0f, 48000.0f, 2.0f);
    // Designing a first-order type leaves cosW0, alpha and gainDb from the earlier peak in place,
    // so the gain reads 3 although 9 was passed. These fields describe the last second-order
    // design, not the current section.
    EXPECT_EQ(f.cosW0, c);
    EXPECT_EQ(f.alpha, a);
    EXPECT_EQ(f.gainDb, 3.0f);
    EXPECT_EQ(f.b2, 0.0f);
    EXPECT_EQ(f.negA2, 0.0f);
    EXPECT_EQ(f.serial, 2);
    f.type = LowPass6;
    ExpectInvalidType([&] { f.Design(1.0); });
    EXPECT_EQ(f.serial, 3);
}

TEST(KAudioFiltersFloat, DecimationLowPassIsSymmetric)
{
    FilterFloat f;
    // The Q is ButterworthQ(4, 3), the last factor of an eighth-order cascade. A low-pass has b0 =
    // b2 and b1 = 2·b0, and the tolerances are relative to b0 to allow for float rounding.
    f.SetFilter(LowPass, 0.0f, 24900.0f, 192000.0f, 0.509796f);
    EXPECT_NEAR(f.b0, f.b2, 1e-7 * f.b0);
    EXPECT_NEAR(f.b1, 2 * f.b0, 2e-7 * f.b0);
}

TEST(KAudioFiltersFloat, StableOverTheSweep)
{
    for (int type = 0; type < FilterTypeCount; ++type)
        for (double fs : Rates)
            for (double rf : {0.0, 1e-7, 1e-4, 0.25, 0.4999, 0.5, 0.7})
                for (double q : {0.0, 1e-6, 0.05, 20.0, 1e6})
                {
                    FilterFloat f;
                    f.SetFilter(type, 0.0f, float(rf * fs), float(fs), float(q));
                    ASSERT_TRUE(std::isfinite(f.b0) && std::isfinite(f.negA1) && std::isfinite(f.negA2));
                    // The coefficients are float but the radius is computed in double, so this
                    // sees the poles where rounding has really put them. At very low frequencies
                    // they lie so close to 1 that rounding alone could push them onto the circle.
                    ASSERT_LT(PoleRadius(f.negA1, f.negA2), 1.0) << type << " " << rf << " " << q;
                }
}

// ---------------------------------------------------------------- Butterworth cascades

TEST(KAudioFiltersButterworth, QualityFactorTable)
{
    // The factors follow Q = 1 / (2·sin((2k + 1)·π / (4d))) for d sections and index k from 0. For
    // d = 2 and k = 0 that is 1 / (2·sin(π/8)) = 1.3066.
    EXPECT_NEAR(ButterworthQ(1, 0), 0.707107, 1e-6);
    EXPECT_NEAR(ButterworthQ(2, 0), 1.306563, 1e-6);
    EXPECT_NEAR(ButterworthQ(2, 1), 0.541196, 1e-6);
    const double d4[] = {2.562915, 0.899976, 0.601345, 0.509796};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(ButterworthQ(4, k), d4[k], 1e-6);
    const double d10[] = {6.372747, 2.141829, 1.306563, 0.95694,  0.769885,
                          0.657543, 0.586414, 0.541196, 0.514208, 0.501546};
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(ButterworthQ(10, k), d10[k], 1e-6);
    for (int d = 1; d <= 10; ++d)
        for (int k = 1; k < d; ++k)
            EXPECT_GT(ButterworthQ(d, k - 1), ButterworthQ(d, k)) << "highest Q first";
    // Valid arguments are d from 1 to 10 and k from 0 to d - 1. Anything else returns 0, which
    // callers can tell apart because every real factor is above 0.5.
    EXPECT_EQ(ButterworthQ(0, 0), 0.0);
    EXPECT_EQ(ButterworthQ(11, 0), 0.0);
    EXPECT_EQ(ButterworthQ(4, 4), 0.0);
}

// Order 2d Butterworth: |H|² = 1 / (1 + Ω^4d) exactly (bilinear), -3.01 dB at
// the corner, and a slope of 2d·6.02 dB/oct ("12·d dB/oct").
TEST(KAudioFiltersButterworth, CornerAndSlopePerOrder)
{
    std::printf("%5s %8s %6s %12s %14s %14s\n", "order", "rate", "type", "dB at f0", "slope dB/oct", "max dB err");
    for (double fs : Rates)
        for (int type : {LowPass, HighPass})
            for (int d = 1; d <= 10; ++d)
            {
                // The corners leave room for the stop band: two octaves below Nyquist would be too
                // near for the low-pass. At 44100 the point Ω = 16 above 2000 Hz falls at about
                // 16300 Hz, still inside the band.
                const double f0 = type == LowPass ? 2000 : 500;
                FilterCascade cascade;
                cascade.SetButterworth(type, f0, fs, d);
                ASSERT_EQ(cascade.count, d);
                const double atCorner = Db(cascade.Magnitude(f0));
                // At the corner Ω = 1, so |H|² is 1/2 for each order and the level is -3.0103 dB
                // whatever d is.
                EXPECT_NEAR(atCorner, -10 * std::log10(2.0), 1e-6) << d;
                double worst = 0;
                for (double f : LogFrequencies(5, 0.49 * fs, 60))
                {
                    const double omega = std::tan(Pi * f / fs) / std::tan(Pi * f0 / fs);
                    const double p = std::pow(omega, 4.0 * d);
                    const double ref = type == LowPass ? -10 * std::log10(1 + p) : 10 * std::log10(p / (1 + p));
                    if (ref < -250)
                        continue;  // below double resolution of the response
                    const double e = std::fabs(Db(cascade.Magnitude(f)) - ref);
                    worst = std::max(worst, e);
                    EXPECT_LT(e, 1e-4) << "order " << 2 * d << " f " << f;
                }
                // Slope one octave apart in the warped frequency, deep in the stop band.
                const double o1 = type == LowPass ? 8 : 1.0 / 16, o2 = type == LowPass ? 16 : 1.0 / 8;
                const double slope = std::fabs(Db(cascade.Magnitude(FrequencyOfOmega(o2, f0, fs))) -
                                               Db(cascade.Magnitude(FrequencyOfOmega(o1, f0, fs))));
                // 20·log10(2) per order, 2d orders.
                EXPECT_NEAR(slope, 2 * d * 20 * std::log10(2.0), 0.01) << d;
                std::printf("%5d %8.0f %6s %12.6f %14.4f %14.3g\n", 2 * d, fs, type == LowPass ? "LP" : "HP", atCorner,
                            slope, worst);
            }
}

TEST(KAudioFiltersButterworth, SlopeIndexZeroIsOneFirstOrderSection)
{
    for (double fs : Rates)
    {
        FilterCascade lp, hp;
        // Slope index 0 selects a single first-order section of 6 dB/oct; an index n from 1 to 10
        // selects n second-order sections, or 12·n dB/oct.
        lp.SetLowPass(100, fs, 0);
        hp.SetHighPass(8000, fs, 0);
        ASSERT_EQ(lp.count, 1);
        ASSERT_EQ(hp.count, 1);
        EXPECT_EQ(lp.sections[0].type, LowPass6);
        EXPECT_EQ(hp.sections[0].type, HighPass6);
        // The stored Q is 1/√2 even though a first-order section makes no use of it.
        EXPECT_EQ(lp.sections[0].q, 0.7071067811865476);
        // 6 dB/oct well inside the band.
        EXPECT_NEAR(Db(lp.Magnitude(800)) - Db(lp.Magnitude(1600)), 6.0, 0.1) << fs;
        EXPECT_NEAR(Db(hp.Magnitude(500)) - Db(hp.Magnitude(250)), 6.0, 0.1);
        EXPECT_NEAR(Db(lp.Magnitude(100)), -3.0, 0.1);
    }
}

TEST(KAudioFiltersButterworth, SlopeIndexTenIsTwentiethOrder)
{
    FilterCascade c;
    c.SetLowPass(1000, 48000, 10);
    ASSERT_EQ(c.count, 10);
    for (int k = 0; k < 10; ++k)
    {
        EXPECT_EQ(c.sections[k].type, LowPass);
        // Section k takes factor k of the row, so the most resonant section comes first in the
        // chain.
        EXPECT_EQ(c.sections[k].q, ButterworthQ(10, k));
        EXPECT_EQ(c.sections[k].gainDb, 0.0);
    }
    // Reuses the cascade that held ten sections; a shorter design must lower count so that the
    // leftover sections do not run.
    c.SetHighPass(1000, 48000, 3);
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.sections[0].type, HighPass);
}

TEST(KAudioFiltersButterworth, IndexesOutsideTheTableAreClamped)
{
    FilterCascade c;
    EXPECT_EQ(c.count, 10);  // as constructed
    c.SetButterworth(LowPass, 1000, 48000, 0);
    EXPECT_EQ(c.count, 1);
    c.SetButterworth(LowPass, 1000, 48000, 99);
    EXPECT_EQ(c.count, 10);
    // A negative slope index is clamped to 0 and gives the first-order section, whereas
    // SetButterworth clamps its section count to at least 1 and stays second-order.
    c.SetLowPass(1000, 48000, -5);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.sections[0].type, LowPass6);
    c.SetHighPass(1000, 48000, 11);
    EXPECT_EQ(c.count, 10);

    FilterCascadeFloat f;
    // The float version returns the number of sections it designed, which its four sections limit
    // to 4.
    EXPECT_EQ(f.DesignButterworth(LowPass, 24900, 192000, 4), 4);
    EXPECT_NEAR(f.sections[3].q, 0.509796f, 1e-6f);
    // Rows longer than the four sections keep their first four factors.
    EXPECT_EQ(f.DesignButterworth(LowPass, 24900, 192000, 10), 4);
    EXPECT_EQ(f.sections[0].q, float(ButterworthQ(10, 0)));
}

// ---------------------------------------------------------------- running sections

std::vector<float> Sine(int n, double f, double fs)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = float(std::sin(2 * Pi * f * i / fs));
    return v;
}

// A plain double-precision direct form I reference of a section.
std::vector<float> ReferenceRun(const Section& s, const std::vector<float>& x)
{
    std::vector<float> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The feedback terms are added, not subtracted, because negA1 and negA2 already carry the
        // minus sign.
        const double v = s.b0 * x[i] + s.b1 * x1 + s.b2 * x2 + s.negA1 * y1 + s.negA2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        // The feedback memory keeps the double result before the offset. BlockOffset goes onto the
        // output sample alone and does not circulate through the filter.
        y1 = v;
        y[i] = float(v) + BlockOffset;
    }
    return y;
}

TEST(KAudioFiltersProcess, RunsTheSectionAndAddsTheOffset)
{
    const std::vector<float> x = Sine(4096, 440, 48000);
    for (int type : {Peak, LowShelf, LowPass, HighPass6, AllPass})
    {
        const Section s = Designed(type, 6, 1000, 48000, 0.9);
        FilterState state;
        std::vector<float> y(x.size());
        s.Process(state, x.data(), y.data(), int(x.size()));
        const std::vector<float> ref = ReferenceRun(s, x);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], ref[i], 1e-5f) << type << " " << i;
        // In place gives the same.
        FilterState other;
        std::vector<float> inPlace = x;
        s.Process(other, inPlace.data(), inPlace.data(), int(x.size()));
        // Exact equality: the input sample has to be read before the output overwrites it, because
        // the cascades run their later sections in place.
        EXPECT_EQ(inPlace, y);
    }
    // A zeroed section outputs exactly the offset.
    Section zero;
    // With all coefficients zero the input of 0.25 has no effect, so the offset is the whole
    // output, and the 5.0 fill shows that each sample was written.
    FilterState state;
    std::vector<float> y(16, 5.0f);
    const std::vector<float> in(16, 0.25f);
    zero.Process(state, in.data(), y.data(), 16);
    for (float v : y)
        EXPECT_EQ(v, 1e-15f);
}

TEST(KAudioFiltersProcess, RedesignKeepsTheFilterMemory)
{
    const double fs = 48000;
    const std::vector<float> x = Sine(2000, 300, fs);
    Section s = Designed(LowPass, 0, 1000, fs, 0.7071);
    FilterState state;
    std::vector<float> y(x.size());
    s.Process(state, x.data(), y.data(), 1000);
    s.SetParameters(LowPass, 0, 1100, fs, 0.7071);
    // Goes on at sample 1000 with the same state, so the redesigned section inherits the memory
    // that the first 1000 samples left behind.
    s.Process(state, x.data() + 1000, y.data() + 1000, 1000);
    // No discontinuity at the switch: the step is as small as the signal's own.
    const float stepAtSwitch = std::fabs(y[1000] - y[999]);
    float largestStep = 0;
    for (size_t i = 1; i < 1000; ++i)
        largestStep = std::max(largestStep, std::fabs(y[i] - y[i - 1]));
    EXPECT_LT(stepAtSwitch, 1.5f * largestStep);

    // A state that restarted from zero memory jumps instead.
    FilterState fresh;
    std::vector<float> restarted(1000);
    s.Process(fresh, x.data() + 1000, restarted.data(), 1000);
    // 1000 samples at 48000 are 6.25 periods of 300 Hz, so the switch falls on a crest of the
    // input. Without memory the first output is only about b0, near 0.005, while y[999] is close
    // to full level, which makes the jump easy to see.
    EXPECT_GT(std::fabs(restarted[0] - y[999]), 5 * largestStep);
    EXPECT_NE(restarted[0], y[1000]);
}

TEST(KAudioFiltersProcess, TapsAreTakenOnlyWhenTheSerialChanged)
{
    Section s = Designed(Peak, 12, 1000, 48000, 1);
    FilterState state;
    // Prepare copies the coefficients into the state and notes the serial they came from. Process
    // can then skip the copy until the section's serial differs.
    state.Prepare(s);
    EXPECT_TRUE(state.hasStateD);
    EXPECT_EQ(state.serialD, s.serial);
    const double b0 = state.stateD.b0;
    // Coefficients changed behind the serial's back are not picked up...
    s.b0 = 123.0;
    state.Prepare(s);
    EXPECT_EQ(state.stateD.b0, b0);
    // ...a real redesign is, without clearing the memory.
    state.stateD.s1 = 0.5;
    s.SetParameters(Peak, -12, 1000, 48000, 1);
    state.Prepare(s);
    EXPECT_EQ(state.stateD.b0, s.b0);
    // The state holds the feedback coefficients in the conventional sign, the opposite of the
    // section's negA1 and negA2.
    EXPECT_EQ(state.stateD.a1, -s.negA1);
    EXPECT_EQ(state.stateD.a2, -s.negA2);
    EXPECT_EQ(state.stateD.s1, 0.5);
    EXPECT_EQ(state.serialD, s.serial);
}

TEST(KAudioFiltersProcess, ReleaseForgetsTheStates)
{
    const std::vector<float> x = Sine(512, 1000, 48000);
    const Section s = Designed(Notch, 0, 3000, 48000, 2);
    FilterState state;
    std::vector<float> first(512), again(512);
    s.Process(state, x.data(), first.data(), 512);
    FilterCascadeFloat fc;
    fc.DesignButterworth(LowPass, 5000, 48000, 2);
    FilterState floatStates[4];
    fc.Process(floatStates, x.data(), again.data(), 512);
    // Gives the state a float part beside its double one, so that Release has both kinds, and the
    // delay value set next, to clear.
    state.PrepareFloat(fc.sections[0]);
    state.delay[3] = 9;
    state.Release();
    EXPECT_FALSE(state.hasStateD);
    EXPECT_FALSE(state.hasStateF);
    EXPECT_EQ(state.delay[3], 0);
    s.Process(state, x.data(), again.data(), 512);
    EXPECT_EQ(first, again);  // the same as a state used for the first time
    ReleaseStates(floatStates, 4);
    // Index 1 was in use, because the cascade of two sections ran states 0 and 1.
    EXPECT_FALSE(floatStates[1].hasStateF);
}

TEST(KAudioFiltersProcess, CascadeRunsEverySectionInTurn)
{
    const std::vector<float> x = Sine(1024, 5000, 44100);
    FilterCascade c;
    c.SetLowPass(2000, 44100, 3);
    // Each section needs a state of its own, as sharing one would mix the memories of different
    // filters. Capacity allows for the longest cascade, of which this one uses three.
    FilterState states[FilterCascade::Capacity];
    std::vector<float> y(x.size());
    c.Process(states, x.data(), y.data(), int(x.size()));

    FilterState single[3];
    std::vector<float> ref = x;
    for (int i = 0; i < 3; ++i)
        c.sections[i].Process(single[i], ref.data(), ref.data(), int(ref.size()));
    EXPECT_EQ(y, ref);
    // The 5 kHz tone is 1.3 octaves above the 36 dB/oct corner.
    float tail = 0;
    // Skips the first 512 samples, where the filter is still settling, so the peak reflects the
    // steady tone and can be compared with Magnitude.
    for (size_t i = 512; i < y.size(); ++i)
        tail = std::max(tail, std::fabs(y[i]));
    EXPECT_NEAR(Db(tail), Db(c.Magnitude(5000)), 0.2);

    // An empty cascade copies the input unchanged and adds no offset, hence the exact comparison
    // with x.
    c.count = 0;
    std::vector<float> copy(x.size(), 0.0f);
    c.Process(states, x.data(), copy.data(), int(x.size()));
    EXPECT_EQ(copy, x);
}

TEST(KAudioFiltersProcess, FloatCascadeAddsTheOffsetAfterEachSection)
{
    FilterCascadeFloat c;
    for (FilterFloat& s : c.sections)
        s = FilterFloat();  // zeroed: every section outputs just its offset
    c.count = 3;
    FilterState states[4];
    const std::vector<float> x(8, 1.0f);
    std::vector<float> y(8);
    c.Process(states, x.data(), y.data(), 8);
    for (float v : y)
        EXPECT_EQ(v, 1e-15f);  // the last zero section wipes the earlier offsets
    // These zeroed sections have never been designed and carry serial 0, so hasStateF, not the
    // serial, shows that the state was taken. The fourth state stays untouched because count is 3.
    EXPECT_EQ(states[2].serialF, 0);
    EXPECT_TRUE(states[2].hasStateF);
    EXPECT_FALSE(states[3].hasStateF);
}

// ---------------------------------------------------------------- type tables

TEST(KAudioFiltersTypes, PropertyTables)
{
    // The order column is true exactly where the base slope is not zero. First-order low-pass and
    // high-pass share their display names with the 12 dB/oct versions, and types 9 and 10 share
    // even the id, so a name does not always identify a type.
    struct Row
    {
        int type;
        const char* id;
        const char* display;
        const char* lower;
        int slope;
        bool gain, order, q;
    } rows[] = {
        {0, "Peak", "Peak", "peak", 0, true, false, true},
        {1, "LowShelf", "Low-shelf", "lowshelf", 0, true, false, true},
        {2, "HighShelf", "High-shelf", "highshelf", 0, true, false, true},
        {3, "LowPass", "Low-pass", "lowpass", 12, false, true, true},
        {4, "HighPass", "High-pass", "highpass", 12, false, true, true},
        {5, "LowPass6", "Low-pass", "lowpass", 6, false, true, false},
        {6, "HighPass6", "High-pass", "highpass", 6, false, true, false},
        {7, "BandPass", "Band-pass", "bandpass", 0, false, false, true},
        {8, "Notch", "Notch", "notch", 0, false, false, true},
        {9, "AllPass", "All-pass", "allpass", 12, false, true, true},
        {10, "AllPass", "All-pass", "allpass", 6, false, true, false},
        {11, "", "", "", 0, false, false, false},
        {-1, "", "", "", 0, false, false, false},
        {100, "", "", "", 0, false, false, false},
    };
    // Unlike the design calls, the lookups do not raise for an unknown type: they return an empty
    // string, 0 or false, as the last three rows show.
    for (const Row& r : rows)
    {
        EXPECT_EQ(KFilterTypeId(r.type), KString(r.id)) << r.type;
        EXPECT_EQ(KFilterTypeDisplayName(r.type), KString(r.display)) << r.type;
        EXPECT_EQ(KFilterTypeLowerName(r.type), KString(r.lower)) << r.type;
        EXPECT_EQ(KFilterTypeBaseSlope(r.type), r.slope) << r.type;
        EXPECT_EQ(KFilterTypeHasGain(r.type), r.gain) << r.type;
        EXPECT_EQ(KFilterTypeHasOrder(r.type), r.order) << r.type;
        EXPECT_EQ(KFilterTypeHasQ(r.type), r.q) << r.type;
        EXPECT_FALSE(KFilterTypeQInPercent(r.type));
    }
}

// Stored band types come back as themselves: "LowPass6" and "HighPass6" are
// band ids and must not reload as Peak.
TEST(KAudioFiltersTypes, ReverseLookupOfStoredIds)
{
    // The round trip covers the band types alone, because their ids are distinct; the shared
    // "AllPass" id could not be mapped back to one type.
    for (int type = 0; type < BandFilterTypeCount; ++type)
        EXPECT_EQ(KFilterTypeFromName(KFilterTypeId(type)), type) << type;
    EXPECT_EQ(KFilterTypeFromName("LowPass6"), LowPass6);
    EXPECT_EQ(KFilterTypeFromName("HighPass6"), HighPass6);
    // The lower-case name is accepted as well as the stored id.
    EXPECT_EQ(KFilterTypeFromName("notch"), Notch);
    EXPECT_EQ(KFilterTypeFromName("AllPass"), Peak);  // never a band type
    // Unknown text falls back to Peak, which is also a valid result, so a caller cannot tell a
    // failed lookup from a stored peak. Display names with a hyphen, such as "Low-pass", count as
    // unknown.
    EXPECT_EQ(KFilterTypeFromName(""), Peak);
    EXPECT_EQ(KFilterTypeFromName("LowPass12"), Peak);
    EXPECT_EQ(KFilterTypeFromName("Low-pass"), Peak);
}

}  // namespace
