/*
 * Runs the array math functions on random input and compares them with the standard library
 * evaluated in double. Functions with several call forms (separate output, in place, interleaved
 * or split complex data) must also give identical floats in each form tested here. Fixed inputs
 * cover results that random data would hardly hit, such as the logarithm of zero and phases on the
 * axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "platform/signal/KSignalMath.h"

namespace
{

// Lengths at and around 8 and 16 exercise both full groups and leftovers of a vectorised loop; the
// two large ones give it long runs.
const int kSizes[] = {1, 2, 3, 7, 8, 15, 16, 17, 1000, 32768};

using KTestRandom::Random;

TEST(KSignalMath, ElementFunctionsMatchDoublePrecision)
{
    // One function under test: run writes to a separate output, and inPlace is null when no such
    // form is tested. The reference works in double, and lo and hi bound the random input to where
    // the function is defined and its result fits a float.
    struct Case
    {
        const char* name;
        std::function<void(const float*, float*, int)> run;
        std::function<void(float*, int)> inPlace;
        double (*ref)(double);
        float lo, hi;
    };
    // The logarithms start at 1e-6 because zero and negatives are checked in SpecialValues, and
    // PowConst stays non-negative because a negative base to the power 2.5 is NaN. In the in-place
    // form of PowConst the exponent moves to the front.
    const Case cases[] = {
        {"Ln", [](const float* s, float* d, int n) { KSignal::Ln(s, d, n); },
         [](float* d, int n) { KSignal::Ln(d, n); }, [](double x) { return std::log(x); }, 1e-6f, 100.0f},
        {"Log10", [](const float* s, float* d, int n) { KSignal::Log10(s, d, n); },
         [](float* d, int n) { KSignal::Log10(d, n); }, [](double x) { return std::log10(x); }, 1e-6f, 100.0f},
        {"Exp", [](const float* s, float* d, int n) { KSignal::Exp(s, d, n); },
         [](float* d, int n) { KSignal::Exp(d, n); }, [](double x) { return std::exp(x); }, -30.0f, 30.0f},
        {"Sqrt", [](const float* s, float* d, int n) { KSignal::Sqrt(s, d, n); },
         [](float* d, int n) { KSignal::Sqrt(d, n); }, [](double x) { return std::sqrt(x); }, 0.0f, 1000.0f},
        {"Sin", [](const float* s, float* d, int n) { KSignal::Sin(s, d, n); }, nullptr,
         [](double x) { return std::sin(x); }, -10.0f, 10.0f},
        {"Cos", [](const float* s, float* d, int n) { KSignal::Cos(s, d, n); }, nullptr,
         [](double x) { return std::cos(x); }, -10.0f, 10.0f},
        {"PowConst", [](const float* s, float* d, int n) { KSignal::PowConst(s, 2.5f, d, n); },
         [](float* d, int n) { KSignal::PowConst(2.5f, d, n); }, [](double x) { return std::pow(x, 2.5); }, 0.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        for (int n : kSizes)
        {
            const std::vector<float> x = Random(n, 11, c.lo, c.hi);
            std::vector<float> y(static_cast<size_t>(n));
            c.run(x.data(), y.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const double ref = c.ref(x[static_cast<size_t>(i)]);
                // The bound is absolute for results up to 1 and relative above. exp(30) is about
                // 1.07e13 and may be off by about 3.2e6, while a logarithm near zero must still be
                // within 3e-7.
                ASSERT_NEAR(y[static_cast<size_t>(i)], ref, 3e-7 * std::max(1.0, std::fabs(ref)))
                    << c.name << " x=" << x[static_cast<size_t>(i)];
            }
            if (c.inPlace)
            {
                std::vector<float> z = x;
                c.inPlace(z.data(), n);
                // No tolerance here: both forms must produce the same floats.
                ASSERT_EQ(z, y) << c.name;
            }
        }
    }
}

TEST(KSignalMath, SpecialValues)
{
    // Zero, a negative and one give minus infinity, NaN and an exact 0, so bad input is reported
    // through the values and the elements after it are still computed.
    const float in[] = {0.0f, -1.0f, 1.0f};
    float out[3];
    KSignal::Ln(in, out, 3);
    EXPECT_TRUE(std::isinf(out[0]) && out[0] < 0);
    EXPECT_TRUE(std::isnan(out[1]));
    EXPECT_EQ(out[2], 0.0f);
    const float thousand = 1000.0f;
    float l;
    KSignal::Log10(&thousand, &l, 1);
    EXPECT_FLOAT_EQ(l, 3.0f);
}

TEST(KSignalMath, SinCosAndPowOfVectors)
{
    const std::vector<float> x = Random(1000, 12, -7.0f, 7.0f);
    std::vector<float> s(1000), c(1000);
    KSignal::SinCos(x.data(), s.data(), c.data(), 1000);
    for (size_t i = 0; i < 1000; ++i)
    {
        ASSERT_NEAR(s[i], std::sin(double(x[i])), 3e-7);
        ASSERT_NEAR(c[i], std::cos(double(x[i])), 3e-7);
    }
    std::vector<float> same = x, other(1000);
    // Writing the sine over x is only correct if the cosine of that element no longer needs the
    // input afterwards.
    KSignal::SinCos(same.data(), same.data(), other.data(), 1000);  // an output may be the input
    EXPECT_EQ(same, s);
    EXPECT_EQ(other, c);

    // Bases stay positive so that fractional exponents have a real result. The largest possible
    // one is 0.1 to the power -2, or 100, which is why the bound grows with p.
    const std::vector<float> base = Random(17, 13, 0.1f, 3.0f), expo = Random(17, 14, -2.0f, 2.0f);
    std::vector<float> p(17);
    KSignal::Pow(base.data(), expo.data(), p.data(), 17);
    for (size_t i = 0; i < 17; ++i)
        EXPECT_NEAR(p[i], std::pow(double(base[i]), double(expo[i])), 1e-6 * (1 + p[i]));
}

TEST(KSignalMath, MagnitudeAndPhaseOfComplexPairs)
{
    const int n = 1000;
    const std::vector<float> pairs = Random(2 * n, 15, -3.0f, 3.0f);
    std::vector<float> re(n), im(n);
    // Pair i occupies elements 2i and 2i + 1, and the counts passed below are pairs, not floats.
    for (int i = 0; i < n; ++i)
    {
        re[static_cast<size_t>(i)] = pairs[static_cast<size_t>(2 * i)];
        im[static_cast<size_t>(i)] = pairs[static_cast<size_t>(2 * i + 1)];
    }
    std::vector<float> mag(n), ph(n), mag2(n), ph2(n), pow(n);
    KSignal::Magnitude(pairs.data(), mag.data(), n);
    KSignal::Phase(pairs.data(), ph.data(), n);
    KSignal::Magnitude(re.data(), im.data(), mag2.data(), n);
    KSignal::Phase(re.data(), im.data(), ph2.data(), n);
    KSignal::PowerOfPairs(pairs.data(), pow.data(), n);
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
    {
        ASSERT_NEAR(mag[i], std::hypot(double(re[i]), double(im[i])), 1e-6);
        ASSERT_NEAR(ph[i], std::atan2(double(im[i]), double(re[i])), 1e-6);
        // Values reach 9 + 9 = 18, where neighbouring floats are about 1.9e-6 apart, hence a wider
        // bound than for the magnitude.
        ASSERT_NEAR(pow[i], double(re[i]) * re[i] + double(im[i]) * im[i], 1e-5);
    }
    EXPECT_EQ(mag, mag2);
    EXPECT_EQ(ph, ph2);
    // Four pairs on the axes: (1, 0), (0, 1), (-1, 0) and (0, -1). The last must give -pi/2, which
    // places the result in the signed range and not in 0 .. 2 pi.
    const float quadrants[] = {1, 0, 0, 1, -1, 0, 0, -1};
    float q[4];
    KSignal::Phase(quadrants, q, 4);
    EXPECT_FLOAT_EQ(q[0], 0.0f);
    EXPECT_FLOAT_EQ(q[1], static_cast<float>(std::numbers::pi / 2));
    EXPECT_FLOAT_EQ(q[2], static_cast<float>(std::numbers::pi));
    EXPECT_FLOAT_EQ(q[3], static_cast<float>(-std::numbers::pi / 2));
    // In place over the pairs themselves.
    std::vector<float> shared = pairs;
    // Result i lands at index i while its pair lies at 2i and 2i + 1, so working upwards never
    // overwrites a pair that is still to be read.
    KSignal::Magnitude(shared.data(), shared.data(), n);
    // The upper half still holds old pair data and is cut off before the comparison.
    shared.resize(static_cast<size_t>(n));
    EXPECT_EQ(shared, mag);
}

}  // namespace
