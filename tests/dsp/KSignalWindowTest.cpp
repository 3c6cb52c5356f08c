/*
 * Checks the window generator against closed formulas written a second time here, so an error in
 * one is not hidden by the other. Expected computes a single sample from type, index and length,
 * and the tests compare it with what Generate stored, along with the sums, type and size the
 * window reports. Further tests cover the complementary mode, which rewrites the first half of the
 * window, the state left behind when Generate throws, the name lookups and the Bessel series
 * behind the Kaiser window. Each test builds its own window, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "core/KException.h"
#include "dsp/KSignalWindow.h"

namespace
{

constexpr double pi = std::numbers::pi;

// The formulas, written out independently of the generator.
double Expected(int type, int i, int n, double attenuation)
{
    // Dividing by n - 1 puts the first and last samples on the ends of the formula, so n must be
    // at least 2.
    const double m = n - 1;
    switch (type)
    {
    case 0: return 1.0;
    case 1: return 0.53836 - 0.46164 * std::cos(2 * pi * i / m);
    case 2: return 0.5 - 0.5 * std::cos(2 * pi * i / m);
    case 3: return 0.42 - 0.5 * std::cos(2 * pi * i / m) + 0.08 * std::cos(4 * pi * i / m);
    case 4: return std::sin(pi * i / m);
    case 5:
    {
        // x runs from -1 to 1. The middle of an odd length gives 0/0, as with n = 9, i = 4, so the
        // limit 1 is returned there.
        const double x = 2.0 * i / m - 1.0;
        return std::fabs(x) < 1e-50 ? 1.0 : std::sin(x) / x;
    }
    case 6: return 1.0 - std::fabs(2.0 * i / m - 1.0);
    case 7:
    {
        const double c = m / 2;
        // The deviation is 0.4 of the half length, so at both ends |u| = 2.5 and the value is
        // exp(-3.125), about 0.044.
        const double u = (i - c) / (0.4 * c);
        return std::exp(-0.5 * u * u);
    }
    case 8:
    {
        const double beta = attenuation >= 20 ? 0.1102 * (attenuation - 8.7) : 0.0;
        // Since i stays in 0..n-1, d lies from -n/2 to just under n/2 and the root's argument
        // cannot go negative.
        const double d = i - n / 2.0;
        return std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - 4.0 * d * d / (double(n) * n))) /
               std::cyl_bessel_i(0.0, beta);
    }
    }
    // A type without a formula ends here, and NaN fails every ASSERT_NEAR, so raising the type
    // count without adding a case is noticed.
    return NAN;
}

TEST(KSignalWindow, EveryTypeFollowsItsFormulaAndKeepsItsSums)
{
    for (int type = 0; type < KSignalWindowTypeCount; ++type)
        for (int n : {2, 3, 7, 16, 1000, 1024})
        {
            KSignalWindow w;
            w.Generate(n, type, false);
            ASSERT_EQ(w.Count(), n);
            EXPECT_TRUE(w.Is(n, type));
            double sum = 0, squares = 0;
            for (int i = 0; i < n; ++i)
            {
                // The series of BesselI0 stops at a relative 1e-8 of its terms.
                const double tolerance = type == 8 ? 2e-5 : 2e-7;
                // 170 is the attenuation a new window starts with, and this window never changes
                // it.
                ASSERT_NEAR(w[i], Expected(type, i, n, 170.0), tolerance)
                    << KSignalWindowTypeName(type).ToUTF8() << " n " << n << " i " << i;
                sum += w[i];
                squares += double(w[i]) * w[i];
            }
            // Rounding builds up with each added sample, so the tolerance grows with the length:
            // 0.01 at n = 1000.
            EXPECT_NEAR(w.GetSum(), sum, 1e-5 * n);
            EXPECT_NEAR(w.GetSumOfSquares(), squares, 1e-5 * n);
        }
}

TEST(KSignalWindow, SpecialValues)
{
    KSignalWindow w;
    // Lanczos: the argument is not multiplied by pi, so the ends are sin(1).
    w.Generate(9, KSignalWindowLanczos, false);
    EXPECT_NEAR(w[0], 0.841471, 1e-6);
    EXPECT_NEAR(w[8], 0.841471, 1e-6);
    EXPECT_EQ(w[4], 1.0f);

    // Below 20 dB the Kaiser window is rectangular.
    w.SetKaiserAttenuation(19.9);
    w.Generate(64, KSignalWindowKaiser, false);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(w[i], 1.0f);

    // At 170 dB beta is 17.77526; the window is centred on N/2, so w[0] = 1/I0(beta)
    // and w[N/2] = 1.
    EXPECT_NEAR(KSignalWindow::KaiserBeta(170.0), 17.77526, 1e-9);
    w.SetKaiserAttenuation(KSignalWindow::DefaultKaiserAttenuation);
    w.Generate(64, KSignalWindowKaiser, false);
    EXPECT_FLOAT_EQ(w[0], static_cast<float>(1.0 / BesselI0(17.77526)));
    EXPECT_EQ(w[32], 1.0f);
    // Samples 31 and 33 both lie one step from the centre at 32, while 63 is 31 steps away and 0
    // is 32.
    EXPECT_FLOAT_EQ(w[31], w[33]);
    EXPECT_GT(w[63], w[0]);  // not symmetric about (N - 1)/2

    EXPECT_EQ(KSignalWindow().GetKaiserAttenuation(), 170.0);
}

TEST(KSignalWindow, ComplementaryHalvesSumToExactlyOne)
{
    KSignalWindow w;
    w.Generate(16384, KSignalWindowHann, true);
    // The comparison is exact, so two halves overlapped by n/2 add up without any rounding error.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(w[i] + w[i + 8192], 1.0f) << i;
    // The second half is the plain window.
    for (int i = 8192; i < 16384; i += 97)
        ASSERT_NEAR(w[i], Expected(2, i, 16384, 0), 2e-7);
    EXPECT_NEAR(w.GetSum(), 8192.0f, 0.05f);

    // Odd lengths take n/2 by integer division.
    w.Generate(7, KSignalWindowBlackman, true);
    // With n = 7 the pairs are 0-3, 1-4 and 2-5. Sample 6 has no partner and keeps its plain
    // value.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w[i], 1.0f - w[i + 3]);
    EXPECT_NEAR(w[6], Expected(3, 6, 7, 0), 2e-7);
}

TEST(KSignalWindow, UnknownTypesRaiseAfterStoringTypeAndSize)
{
    for (int type : {9, -1, 1000})
    {
        KSignalWindow w;
        // A valid window comes first, so the zero sum checked below must come from the failed call
        // and not from a new object.
        w.Generate(32, KSignalWindowHann, false);
        ASSERT_GT(w.GetSum(), 0.0f);
        try
        {
            w.Generate(16, type, false);
            FAIL() << "no exception for type " << type;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage(), KString("Unknown signal window type."));
            EXPECT_EQ(e.GetCode(), 0);
            EXPECT_TRUE(e.GetContext().IsEmpty());
        }
        // After this exception the type and size describe the rejected request, so they don't
        // prove that a window was generated.
        EXPECT_EQ(w.GetType(), type);
        EXPECT_EQ(w.GetSize(), 16);
        EXPECT_EQ(w.GetSum(), 0.0f);
    }
}

TEST(KSignalWindow, LengthsBelowTwoRaiseAndChangeNothing)
{
    KSignalWindow w;
    w.Generate(8, KSignalWindowHamming, false);
    const float sum = w.GetSum();
    for (int n : {1, 0, -5})
    {
        // The length is rejected before anything is stored, so the earlier Hamming window stays
        // usable, unlike after an unknown type.
        EXPECT_THROW(w.Generate(n, KSignalWindowHann, false), KException);
        EXPECT_TRUE(w.Is(8, KSignalWindowHamming));
        EXPECT_EQ(w.GetSum(), sum);
        EXPECT_EQ(w.Count(), 8);
    }
}

TEST(KSignalWindow, RegenerationFollowsTypeAndSize)
{
    KSignalWindow w;
    EXPECT_EQ(w.GetSize(), 0);
    EXPECT_FALSE(w.Is(1024, KSignalWindowHann));
    w.Generate(1024, KSignalWindowHann, false);
    EXPECT_TRUE(w.Is(1024, KSignalWindowHann));
    w.Generate(100, KSignalWindowGauss, false);
    EXPECT_EQ(w.Count(), 100);
    EXPECT_TRUE(w.Is(100, KSignalWindowGauss));
    EXPECT_FALSE(w.Is(1024, KSignalWindowHann));
}

TEST(KSignalWindow, NamesRoundTrip)
{
    const char* names[] = {"Rectangular", "Hamming",  "Hann",  "Blackman", "Cosine",
                           "Lanczos",     "Bartlett", "Gauss", "Kaiser"};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(KSignalWindowTypeName(i), KString(names[i]));
        KSignalWindowType t = KSignalWindowHann;
        ASSERT_TRUE(KSignalWindowTypeFromName(KString(names[i]), t));
        // The position in the name list must equal the enum value, so reordering either one breaks
        // the round trip.
        EXPECT_EQ(t, i);
    }
    EXPECT_TRUE(KSignalWindowTypeName(9).IsEmpty());
    EXPECT_TRUE(KSignalWindowTypeName(-1).IsEmpty());
    KSignalWindowType t = KSignalWindowGauss;
    // The lookup is case sensitive. A failed one leaves t alone, so a caller can preload a
    // default.
    EXPECT_FALSE(KSignalWindowTypeFromName(KString("hann"), t));
    EXPECT_FALSE(KSignalWindowTypeFromName(KString(""), t));
    EXPECT_EQ(t, KSignalWindowGauss);
}

TEST(KSignalWindow, BesselI0MatchesTheLibraryFunction)
{
    EXPECT_EQ(BesselI0(0.0), 1.0);
    // I0 grows roughly exponentially, so the ratio is tested to get a relative error. I0 is even,
    // and fabs keeps the library call within its domain at -3.
    for (double x : {0.5, 1.0, 5.0, 10.0, 17.77526, -3.0})
        EXPECT_NEAR(BesselI0(x) / std::cyl_bessel_i(0.0, std::fabs(x)), 1.0, 1e-7) << x;
}

}  // namespace
