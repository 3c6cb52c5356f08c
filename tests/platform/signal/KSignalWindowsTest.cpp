/*
 * Checks the Hann, Blackman and Bartlett generators against double-precision reference formulas,
 * then checks the matching apply functions against the generators. Small tables of function
 * pointers let one loop put each window kind through the same assertions at several lengths. The
 * references divide by n - 1, so the first and last samples are the two ends of a symmetric
 * window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/signal/KSignalWindows.h"

namespace
{

// Odd lengths have a single peak sample and even ones have none. The values next to 8 and 16
// exercise lengths just below, at and just above those sizes.
const int kSizes[] = {1, 2, 3, 7, 8, 15, 16, 17, 1000, 32768};

double HannRef(int i, int n) { return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1)); }
double BlackmanRef(int i, int n)
{
    const double m = n - 1;
    return 0.42 - 0.5 * std::cos(2 * std::numbers::pi * i / m) + 0.08 * std::cos(4 * std::numbers::pi * i / m);
}
double BartlettRef(int i, int n)
{
    const double m = n - 1;
    return i <= m / 2 ? 2.0 * i / m : 2.0 - 2.0 * i / m;
}

TEST(KSignalWindows, GeneratedWindowsFollowTheirFormulas)
{
    struct Kind
    {
        const char* name;
        void (*generate)(float*, int);
        double (*ref)(int, int);
    };
    // GenerateBlackman can also take an alpha, so a captureless lambda adapts its two-argument
    // call to the plain pointer type of the table.
    const Kind kinds[] = {
        {"hann", KSignal::GenerateHann, HannRef},
        {"blackman", [](float* d, int n) { KSignal::GenerateBlackman(d, n); }, BlackmanRef},
        {"bartlett", KSignal::GenerateBartlett, BartlettRef},
    };
    for (const Kind& k : kinds)
    {
        for (int n : kSizes)
        {
            // One extra element holds -7, which no window value can equal, so an overrun by one
            // sample shows up.
            std::vector<float> w(static_cast<size_t>(n) + 1, -7.0f);
            k.generate(w.data(), n);
            EXPECT_EQ(w[static_cast<size_t>(n)], -7.0f) << k.name << " writes past the end";
            for (int i = 0; i < n; ++i)
            {
                // The references would compute 0 / 0 for n == 1; a single-sample window is
                // expected to be 1.
                const double expected = n == 1 ? 1.0 : k.ref(i, n);
                ASSERT_NEAR(w[static_cast<size_t>(i)], expected, 1e-7) << k.name << " n=" << n << " i=" << i;
                // Mirrored samples must match bit for bit, a stricter demand than the tolerance
                // above.
                ASSERT_EQ(w[static_cast<size_t>(i)], w[static_cast<size_t>(n - 1 - i)])
                    << k.name << " symmetric n=" << n;
            }
        }
    }
}

TEST(KSignalWindows, KnownValues)
{
    float w[5];
    KSignal::GenerateBartlett(w, 5);
    const float bartlett5[5] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w[i], bartlett5[i]);
    KSignal::GenerateHann(w, 5);
    const float hann5[5] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(w[i], hann5[i], 1e-7);
    KSignal::GenerateBlackman(w, 5);
    EXPECT_NEAR(w[0], 0.0, 1e-7);
    // At i = 1 of 5 the angles are pi/2 and pi, so 0.42 - 0.5 * 0 + 0.08 * -1 = 0.34.
    EXPECT_NEAR(w[1], 0.34, 1e-7);
    EXPECT_NEAR(w[2], 1.0, 1e-7);
    float two[2];
    KSignal::GenerateHann(two, 2);
    EXPECT_NEAR(two[0], 0.0f, 1e-7);
    EXPECT_NEAR(two[1], 0.0f, 1e-7);
}

TEST(KSignalWindows, BlackmanAlphaIsTheFamilyParameter)
{
    // alpha = 0 gives the Hann window; the standard alpha is -0.16.
    std::vector<float> a(64), b(64), c(64);
    KSignal::GenerateBlackman(a.data(), 64, 0.0);
    KSignal::GenerateHann(b.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)], 1e-7);
    KSignal::GenerateBlackman(c.data(), 64, KSignal::kBlackmanStandardAlpha);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(c[static_cast<size_t>(i)], BlackmanRef(i, 64), 1e-7);
}

TEST(KSignalWindows, ApplyMultipliesInPlace)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    for (int n : {3, 17, 1000})
    {
        std::vector<float> x(static_cast<size_t>(n));
        for (float& v : x)
            v = dist(rng);
        std::vector<float> w(static_cast<size_t>(n));
        struct Pair
        {
            void (*generate)(float*, int);
            void (*apply)(float*, int);
        };
        const Pair pairs[] = {
            {KSignal::GenerateHann, KSignal::ApplyHann},
            {[](float* d, int m) { KSignal::GenerateBlackman(d, m); },
             [](float* d, int m) { KSignal::ApplyBlackman(d, m); }},
            {KSignal::GenerateBartlett, KSignal::ApplyBartlett},
        };
        for (const Pair& p : pairs)
        {
            std::vector<float> y = x;
            p.generate(w.data(), n);
            p.apply(y.data(), n);
            // Exact equality means that the apply function must use the very same float weights
            // that the generator writes.
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)] * w[static_cast<size_t>(i)]);
        }
    }
}

}  // namespace
