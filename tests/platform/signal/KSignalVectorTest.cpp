/*
 * Compares the array arithmetic, search, ramp and conversion functions with simple scalar
 * definitions. The operation tests are driven by tables: a case adapts one function to a common
 * signature, and a shared loop runs it over several lengths, looks for writes past the end and,
 * where there is one, checks the in-place form against the first result. Element-wise results must
 * match exactly, while sums and means get a tolerance. Separate tests pin down zero and negative
 * counts, overlapping moves, ties in searches and saturation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "platform/signal/KSignalVector.h"

namespace
{

// The lengths must stay at 1 or more, since the search test reads a[0] and the reduction test
// divides by n. Empty input is covered by ZeroCountsWriteNothing.
const int kSizes[] = {1, 2, 3, 7, 8, 15, 16, 17, 1000, 32768};

using KTestRandom::Random;

using Binary = std::function<void(const float*, const float*, float*, int)>;
using BinaryRef = std::function<float(float, float)>;

TEST(KSignalVector, BinaryOperationsMatchTheirDefinition)
{
    // Functions that only exist as an update of their destination are adapted in run, which first
    // loads b into d. A null runInPlace skips the second comparison.
    struct Case
    {
        const char* name;
        Binary run;
        Binary runInPlace;  // second operand is srcDst (null when there is no such form)
        BinaryRef ref;
    };
    const float k = 0.75f;
    // The in-place lambdas ignore their second argument, because the loop below has already put b
    // into d.
    const Case cases[] = {
        {"Add", [](const float* a, const float* b, float* d, int n) { KSignal::Add(a, b, d, n); },
         [](const float* a, const float*, float* d, int n) { KSignal::Add(a, d, n); },
         [](float a, float b) { return b + a; }},
        {"Sub", [](const float* a, const float* b, float* d, int n) { KSignal::Sub(a, b, d, n); }, nullptr,
         [](float a, float b) { return a - b; }},
        {"SubInPlace",
         [](const float* a, const float* b, float* d, int n) {
             // The two-operand form subtracts its source from the destination, the reverse of the
             // order in Sub(a, b, d): for a = 1 and b = 3 it gives 2, where the three-operand form
             // gives -2.
             KSignal::Copy(b, d, n);
             KSignal::Sub(a, d, n);
         },
         nullptr, [](float a, float b) { return b - a; }},
        {"Mul", [](const float* a, const float* b, float* d, int n) { KSignal::Mul(a, b, d, n); },
         [](const float* a, const float*, float* d, int n) { KSignal::Mul(a, d, n); },
         [](float a, float b) { return a * b; }},
        {"Div", [](const float* a, const float* b, float* d, int n) { KSignal::Div(a, b, d, n); }, nullptr,
         [](float a, float b) { return a / b; }},
        {"DivInPlace",
         [](const float* a, const float* b, float* d, int n) {
             // Here too the destination is the left operand: a = 2 and b = 3 give 1.5, not 2 / 3.
             KSignal::Copy(b, d, n);
             KSignal::Div(a, d, n);
         },
         nullptr, [](float a, float b) { return b / a; }},
        {"AddProduct",
         [](const float* a, const float* b, float* d, int n) {
             // The product is added to what d already holds, so d has to be loaded first. Passing
             // a as both factors fits the two-input signature: a = 2 and b = 1 give 5.
             KSignal::Copy(b, d, n);
             KSignal::AddProduct(a, a, d, n);
         },
         nullptr, [](float a, float b) { return b + a * a; }},
        {"AddProductConst",
         [k](const float* a, const float* b, float* d, int n) {
             // Same accumulation with a constant factor: a = 2 and b = 1 give 1 + 2 * 0.75 = 2.5.
             KSignal::Copy(b, d, n);
             KSignal::AddProductConst(a, k, d, n);
         },
         nullptr, [k](float a, float b) { return b + a * k; }},
        {"MaxEvery",
         [](const float* a, const float* b, float* d, int n) {
             // The destination is one of the two candidates, and the larger of each pair stays in
             // it: a = -1 against b = 0.5 leaves 0.5.
             KSignal::Copy(b, d, n);
             KSignal::MaxEvery(a, d, n);
         },
         nullptr, [](float a, float b) { return a > b ? a : b; }},
        {"MinEvery",
         [](const float* a, const float* b, float* d, int n) {
             KSignal::Copy(b, d, n);
             KSignal::MinEvery(a, d, n);
         },
         nullptr, [](float a, float b) { return a < b ? a : b; }},
    };
    for (int n : kSizes)
    {
        // b is the divisor in Div and is kept at 0.5 or more, so the quotients stay within -4 ..
        // 4.
        const std::vector<float> a = Random(n, 1, -2.0f, 2.0f), b = Random(n, 2, 0.5f, 3.0f);
        for (const Case& c : cases)
        {
            // One element more than the operation may write; its marker value exposes a loop that
            // rounds the length up.
            std::vector<float> d(static_cast<size_t>(n) + 1, -99.0f);
            c.run(a.data(), b.data(), d.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(d[static_cast<size_t>(i)], c.ref(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]))
                    << c.name << " n=" << n << " i=" << i;
            ASSERT_EQ(d[static_cast<size_t>(n)], -99.0f) << c.name << " writes past n";
            if (c.runInPlace)
            {
                std::vector<float> inPlace = b;
                // The null pointer stands for the unused operand, so an in-place lambda that read
                // it would fail at once.
                c.runInPlace(a.data(), nullptr, inPlace.data(), n);
                // Drops the marker so that both vectors have n elements.
                d.resize(static_cast<size_t>(n));
                ASSERT_EQ(inPlace, d) << c.name << " in place";
            }
        }
    }
}

using Unary = std::function<void(const float*, float*, int)>;
using UnaryRef = std::function<float(float)>;

TEST(KSignalVector, UnaryAndConstantOperationsMatchTheirDefinition)
{
    // 1 / -1.25 = -0.8 is not exact in binary, so a DivConst that multiplied by the reciprocal
    // could miss the exact comparison in the last bit.
    const float k = -1.25f;
    // The constants are bound inside the lambdas, which brings functions with no, one or two
    // parameters to the same signature.
    struct Case
    {
        const char* name;
        Unary run;
        std::function<void(float*, int)> inPlace;
        UnaryRef ref;
    };
    // Argument order differs between the forms: with a separate output most constants follow the
    // source, in place they come first. SubFromConst has its constant first in both, matching k -
    // x. ThresholdLT lifts 0.1 to 0.3 and ThresholdGT lowers 0.5 to 0.3; a value equal to the
    // limit is unchanged.
    const Case cases[] = {
        {"AddConst", [k](const float* s, float* d, int n) { KSignal::AddConst(s, k, d, n); },
         [k](float* d, int n) { KSignal::AddConst(k, d, n); }, [k](float x) { return x + k; }},
        {"SubConst", [k](const float* s, float* d, int n) { KSignal::SubConst(s, k, d, n); },
         [k](float* d, int n) { KSignal::SubConst(k, d, n); }, [k](float x) { return x - k; }},
        {"SubFromConst", [k](const float* s, float* d, int n) { KSignal::SubFromConst(k, s, d, n); },
         [k](float* d, int n) { KSignal::SubFromConst(k, d, n); }, [k](float x) { return k - x; }},
        {"MulConst", [k](const float* s, float* d, int n) { KSignal::MulConst(s, k, d, n); },
         [k](float* d, int n) { KSignal::MulConst(k, d, n); }, [k](float x) { return x * k; }},
        {"DivConst", [k](const float* s, float* d, int n) { KSignal::DivConst(s, k, d, n); },
         [k](float* d, int n) { KSignal::DivConst(k, d, n); }, [k](float x) { return x / k; }},
        {"Negate", [](const float* s, float* d, int n) { KSignal::Negate(s, d, n); },
         [](float* d, int n) { KSignal::Negate(d, n); }, [](float x) { return -x; }},
        {"Abs", [](const float* s, float* d, int n) { KSignal::Abs(s, d, n); },
         [](float* d, int n) { KSignal::Abs(d, n); }, [](float x) { return x < 0 ? -x : x; }},
        {"Sqr", [](const float* s, float* d, int n) { KSignal::Sqr(s, d, n); },
         [](float* d, int n) { KSignal::Sqr(d, n); }, [](float x) { return x * x; }},
        {"ThresholdLT", [](const float* s, float* d, int n) { KSignal::ThresholdLT(s, 0.3f, d, n); },
         [](float* d, int n) { KSignal::ThresholdLT(0.3f, d, n); }, [](float x) { return x < 0.3f ? 0.3f : x; }},
        {"ThresholdGT", [](const float* s, float* d, int n) { KSignal::ThresholdGT(s, 0.3f, d, n); },
         [](float* d, int n) { KSignal::ThresholdGT(0.3f, d, n); }, [](float x) { return x > 0.3f ? 0.3f : x; }},
        {"ThresholdLTValue",
         [](const float* s, float* d, int n) {
             // Replaces instead of clamping: 0.1 becomes 9, while 0.3 itself and anything above
             // stay. The function updates its destination, so the source is copied there first.
             KSignal::Copy(s, d, n);
             KSignal::ThresholdLTValue(0.3f, 9.0f, d, n);
         },
         nullptr, [](float x) { return x < 0.3f ? 9.0f : x; }},
        {"ThresholdGTValue",
         [](const float* s, float* d, int n) {
             // The mirror case: 0.5 becomes 9 and 0.1 stays.
             KSignal::Copy(s, d, n);
             KSignal::ThresholdGTValue(0.3f, 9.0f, d, n);
         },
         nullptr, [](float x) { return x > 0.3f ? 9.0f : x; }},
        {"Clamp", [](const float* s, float* d, int n) { KSignal::Clamp(s, -0.5f, 1.5f, d, n); },
         [](float* d, int n) { KSignal::Clamp(-0.5f, 1.5f, d, n); },
         [](float x) { return x < -0.5f ? -0.5f : (x > 1.5f ? 1.5f : x); }},
        {"Copy", [](const float* s, float* d, int n) { KSignal::Copy(s, d, n); }, nullptr, [](float x) { return x; }},
        {"Move", [](const float* s, float* d, int n) { KSignal::Move(s, d, n); }, nullptr, [](float x) { return x; }},
    };
    for (int n : kSizes)
    {
        const std::vector<float> a = Random(n, 3, -2.0f, 2.0f);
        for (const Case& c : cases)
        {
            std::vector<float> d(static_cast<size_t>(n) + 1, -99.0f);
            c.run(a.data(), d.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(d[static_cast<size_t>(i)], c.ref(a[static_cast<size_t>(i)]))
                    << c.name << " n=" << n << " i=" << i;
            ASSERT_EQ(d[static_cast<size_t>(n)], -99.0f) << c.name << " writes past n";
            if (c.inPlace)
            {
                std::vector<float> x = a;
                // The constant or function is applied to a copy of the same input, so the result
                // has to equal the separate-output run float for float.
                c.inPlace(x.data(), n);
                d.resize(static_cast<size_t>(n));
                ASSERT_EQ(x, d) << c.name << " in place";
            }
        }
    }
}

TEST(KSignalVector, ZeroCountsWriteNothing)
{
    std::vector<float> a(4, 1.0f), d(4, 5.0f);
    KSignal::Add(a.data(), a.data(), d.data(), 0);
    // A negative count must behave like zero and not wrap into a large unsigned length.
    KSignal::MulConst(2.0f, d.data(), -3);
    KSignal::Set(7.0f, d.data(), 0);
    KSignal::Copy(a.data(), d.data(), 0);
    KSignal::Move(a.data(), d.data(), -1);
    EXPECT_EQ(d, std::vector<float>(4, 5.0f));
    // Preset to values the calls must replace, so that an early return which leaves the outputs
    // alone is noticed.
    float m = 1.0f, mx = 1.0f;
    int idx = 5;
    KSignal::MinMax(a.data(), 0, &m, &mx);
    EXPECT_EQ(m, 0.0f);
    EXPECT_EQ(mx, 0.0f);
    // With no element to point at, the index is -1; callers have to test for it before using it as
    // a subscript.
    KSignal::MaxIndex(a.data(), 0, &mx, &idx);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(KSignal::Sum(a.data(), 0), 0.0f);
    // The mean of nothing is defined as 0, so the division by the count has to be avoided, as 0 /
    // 0 would give NaN.
    EXPECT_EQ(KSignal::Mean(a.data(), 0), 0.0f);
    EXPECT_EQ(KSignal::MaxAbs(a.data(), 0), 0.0f);
}

TEST(KSignalVector, MoveHandlesOverlap)
{
    std::vector<float> v = {0, 1, 2, 3, 4, 5, 6, 7};
    // The target starts inside the source. A plain upward copy would read elements it had just
    // written and leave 0, 1, 0, 1, 0, 1, 0, 1.
    KSignal::Move(v.data(), v.data() + 2, 6);  // forward overlap
    EXPECT_EQ(v, (std::vector<float>{0, 1, 0, 1, 2, 3, 4, 5}));
    // Now the target lies below the source and a downward copy would be the wrong one: index 4
    // would be overwritten with 5 before its 2 had moved to index 1.
    KSignal::Move(v.data() + 3, v.data(), 5);  // backward overlap
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 4, 5, 3, 4, 5}));
}

TEST(KSignalVector, SetAndZero)
{
    std::vector<float> f(17, 1.0f);
    // Starts one element in and stops one short of the end, so indices 0 and 16 guard both sides.
    KSignal::Set(2.5f, f.data() + 1, 15);
    EXPECT_EQ(f.front(), 1.0f);
    EXPECT_EQ(f[15], 2.5f);
    EXPECT_EQ(f.back(), 1.0f);
    KSignal::Zero(f.data(), 17);
    EXPECT_EQ(f, std::vector<float>(17, 0.0f));
    std::vector<double> d(3, 1.0);
    KSignal::Set(4.0, d.data(), 3);
    EXPECT_EQ(d, std::vector<double>(3, 4.0));
    // The count is in elements, not bytes: two doubles are cleared and the third stays.
    KSignal::Zero(d.data(), 2);
    EXPECT_EQ(d, (std::vector<double>{0.0, 0.0, 4.0}));
    std::vector<int32_t> i(3, 0);
    KSignal::Set(int32_t{-9}, i.data(), 3);
    std::vector<int32_t> j(3);
    KSignal::Copy(i.data(), j.data(), 3);
    EXPECT_EQ(j, std::vector<int32_t>(3, -9));
}

TEST(KSignalVector, ReductionsMatchDoubleSums)
{
    for (int n : kSizes)
    {
        const std::vector<float> a = Random(n, 4, -2.0f, 2.0f), b = Random(n, 5, -2.0f, 2.0f);
        double s = 0, dot = 0;
        for (int i = 0; i < n; ++i)
        {
            s += a[static_cast<size_t>(i)];
            // Widening before the multiplication keeps the product exact, since two 24-bit
            // significands fit into the 53 bits of a double.
            dot += double(a[static_cast<size_t>(i)]) * b[static_cast<size_t>(i)];
        }
        // The allowed error scales with the result and not with n, so rounding errors must not
        // build up over 32768 elements.
        EXPECT_NEAR(KSignal::Sum(a.data(), n), s, 1e-6 * (1 + std::fabs(s))) << n;
        EXPECT_NEAR(KSignal::DotProduct(a.data(), b.data(), n), dot, 1e-6 * (1 + std::fabs(dot))) << n;
        EXPECT_NEAR(KSignal::Mean(a.data(), n), s / n, 1e-6) << n;
        // The double overloads get the same values and a much tighter bound, though not equality,
        // because the order of additions may still differ.
        std::vector<double> ad(a.begin(), a.end()), bd(b.begin(), b.end());
        EXPECT_NEAR(KSignal::Sum(ad.data(), n), s, 1e-9 * (1 + std::fabs(s)));
        EXPECT_NEAR(KSignal::DotProduct(ad.data(), bd.data(), n), dot, 1e-9 * (1 + std::fabs(dot)));
    }
}

TEST(KSignalVector, SearchesFindValuesAndFirstIndex)
{
    for (int n : kSizes)
    {
        const std::vector<float> a = Random(n, 6, -2.0f, 2.0f);
        float lo = a[0], hi = a[0], absMax = std::fabs(a[0]);
        int loAt = 0, hiAt = 0, absAt = 0;
        for (int i = 1; i < n; ++i)
        {
            const float v = a[static_cast<size_t>(i)];
            // Strict comparisons keep the earliest index when a value repeats, which is the rule
            // the index functions are held to.
            if (v < lo)
                lo = v, loAt = i;
            if (v > hi)
                hi = v, hiAt = i;
            if (std::fabs(v) > absMax)
                absMax = std::fabs(v), absAt = i;
        }
        float mn, mx, m;
        int at;
        KSignal::MinMax(a.data(), n, &mn, &mx);
        EXPECT_EQ(mn, lo);
        EXPECT_EQ(mx, hi);
        EXPECT_EQ(KSignal::Min(a.data(), n), lo);
        EXPECT_EQ(KSignal::Max(a.data(), n), hi);
        KSignal::MaxIndex(a.data(), n, &m, &at);
        EXPECT_EQ(m, hi);
        EXPECT_EQ(at, hiAt);
        KSignal::MinIndex(a.data(), n, &m, &at);
        EXPECT_EQ(m, lo);
        EXPECT_EQ(at, loAt);
        EXPECT_EQ(KSignal::MaxAbs(a.data(), n), absMax);
        KSignal::MaxAbsIndex(a.data(), n, &m, &at);
        // The value returned is the magnitude, without the sign of the element; the index is
        // needed to recover that.
        EXPECT_EQ(m, absMax);
        EXPECT_EQ(at, absAt);
        std::vector<double> d(a.begin(), a.end());
        double dmn, dmx;
        KSignal::MinMax(d.data(), n, &dmn, &dmx);
        // Widening a float to double is exact, so the float references can be reused without a
        // tolerance.
        EXPECT_EQ(dmn, lo);
        EXPECT_EQ(dmx, hi);
        EXPECT_EQ(KSignal::Min(d.data(), n), lo);
        EXPECT_EQ(KSignal::Max(d.data(), n), hi);
    }
    // Equal values: the first one wins.
    const float ties[] = {1, 5, 3, 5, 5, -7, 2, -7};
    float m;
    int at;
    // The maximum 5 occurs at 1, 3 and 4, and the minimum -7 at 5 and 7. A vectorised search that
    // merges its lanes without regard to position could report a later one.
    KSignal::MaxIndex(ties, 8, &m, &at);
    EXPECT_EQ(at, 1);
    KSignal::MinIndex(ties, 8, &m, &at);
    EXPECT_EQ(at, 5);
    KSignal::MaxAbsIndex(ties, 8, &m, &at);
    EXPECT_EQ(m, 7.0f);
    EXPECT_EQ(at, 5);
}

TEST(KSignalVector, Ramps)
{
    std::vector<float> r(5);
    // Start and step are exact in binary, so the expected values can be compared without a
    // tolerance.
    KSignal::Ramp(1.0f, 0.5f, r.data(), 5);
    EXPECT_EQ(r, (std::vector<float>{1.0f, 1.5f, 2.0f, 2.5f, 3.0f}));
    std::vector<double> rd(3);
    KSignal::Ramp(-1.0, 0.25, rd.data(), 3);
    EXPECT_EQ(rd, (std::vector<double>{-1.0, -0.75, -0.5}));

    // MulRamp holds the gain in float and adds the step after every sample.
    for (int n : kSizes)
    {
        const std::vector<float> x = Random(n, 7, -2.0f, 2.0f);
        // The gain starts at 0 and ends one step short of 1: for n = 8 it runs from 0 to 0.875 in
        // steps of 0.125.
        const float start = 0.0f, step = 1.0f / static_cast<float>(n);
        std::vector<float> y(static_cast<size_t>(n)), inPlace = x;
        KSignal::MulRamp(x.data(), start, step, y.data(), n);
        KSignal::MulRamp(inPlace.data(), start, step, inPlace.data(), n);
        // The reference has to accumulate in float as well. Computing start + i * step would round
        // differently for steps such as 1 / 3 and break the exact comparison.
        float g = start;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ(y[static_cast<size_t>(i)], x[static_cast<size_t>(i)] * g) << n << " " << i;
            g += step;
        }
        EXPECT_EQ(inPlace, y);
    }
}

TEST(KSignalVector, IntegerConversions)
{
    const int16_t s16[] = {-32768, -1, 0, 1, 32767};
    float f[5];
    KSignal::Convert(s16, f, 5);
    EXPECT_EQ(f[0], -32768.0f);
    EXPECT_EQ(f[4], 32767.0f);
    // The factor is multiplied in, so -32768 becomes exactly -1, while 32767 ends just below 1.
    KSignal::ConvertScaled(s16, 1.0f / 32768.0f, f, 5);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[3], 1.0f / 32768.0f);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold. It lies midway between
    // two floats and goes to the even one, 16777216.
    const int32_t s32[] = {std::numeric_limits<int32_t>::min(), -3, 16777217, std::numeric_limits<int32_t>::max()};
    float g[4];
    KSignal::Convert(s32, g, 4);
    EXPECT_EQ(g[0], -2147483648.0f);
    EXPECT_EQ(g[1], -3.0f);
    EXPECT_EQ(g[2], 16777216.0f);  // nearest float
    KSignal::ConvertScaled(s32, 0.5f, g, 4);
    EXPECT_EQ(g[1], -1.5f);

    // float -> int16: nearest with ties to even, saturated, NaN as 0.
    const float in[] = {0.4f,
                        0.5f,
                        1.5f,
                        -2.5f,
                        -0.6f,
                        40000.0f,
                        -40000.0f,
                        32767.4f,
                        std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()};
    // Ties go to the even neighbour, so 0.5 gives 0, 1.5 gives 2 and -2.5 gives -2. 32767.4 rounds
    // to a value that still fits, while 40000 and infinity stop at the limit.
    const int16_t expected[] = {0, 0, 2, -2, -1, 32767, -32768, 32767, 32767, 0};
    int16_t out[10];
    KSignal::ConvertSaturate(in, out, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // 3e9 lies above the largest int32_t, 2147483647, which itself has no exact float, so a limit
    // check done in float has to allow for that. 123.5 is a tie and goes to the even 124.
    const float big[] = {3e9f, -3e9f, 123.5f, -std::numeric_limits<float>::infinity()};
    int32_t out32[4];
    KSignal::ConvertSaturate(big, out32, 4);
    EXPECT_EQ(out32[0], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(out32[1], std::numeric_limits<int32_t>::min());
    EXPECT_EQ(out32[2], 124);
    EXPECT_EQ(out32[3], std::numeric_limits<int32_t>::min());
    // Full scale is asymmetric: 1 * 32768 is one too large and saturates to 32767, while -32768
    // fits exactly.
    const float unit[] = {1.0f, -1.0f, 0.5f};
    int16_t scaled[3];
    KSignal::ConvertSaturateScaled(unit, 32768.0f, scaled, 3);
    EXPECT_EQ(scaled[0], 32767);
    EXPECT_EQ(scaled[1], -32768);
    EXPECT_EQ(scaled[2], 16384);
}

TEST(KSignalVector, FloatDoubleConversions)
{
    for (int n : kSizes)
    {
        const std::vector<float> a = Random(n, 8, -2.0f, 2.0f);
        std::vector<double> d(static_cast<size_t>(n));
        KSignal::Convert(a.data(), d.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(d[static_cast<size_t>(i)], static_cast<double>(a[static_cast<size_t>(i)]));
        // Makes the doubles differ from the floats they came from, so the conversion back has to
        // round. For a value near 1 the offset is far below half a float step, and the original
        // float returns.
        for (double& v : d)
            v += 1e-12;
        std::vector<float> back(static_cast<size_t>(n));
        KSignal::Convert(d.data(), back.data(), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(back[static_cast<size_t>(i)], static_cast<float>(d[static_cast<size_t>(i)]));
    }
}

TEST(KSignalVector, DoubleArithmetic)
{
    // The calls below build on one another through d, so changing one of them shifts the later
    // expectations. The numbers are exact in binary, which allows equality throughout.
    std::vector<double> a = {1, 2, 3}, b = {0.5, 0.25, 4}, d(3);
    KSignal::Add(a.data(), b.data(), d.data(), 3);
    EXPECT_EQ(d, (std::vector<double>{1.5, 2.25, 7}));
    KSignal::Add(a.data(), d.data(), 3);
    EXPECT_EQ(d, (std::vector<double>{2.5, 4.25, 10}));
    KSignal::Mul(a.data(), b.data(), d.data(), 3);
    EXPECT_EQ(d, (std::vector<double>{0.5, 0.5, 12}));
    // Continues from 0.5, 0.5, 12: doubling gives 1, 1, 24, and adding -1 gives 0, 0, 23.
    KSignal::MulConst(2.0, d.data(), 3);
    KSignal::AddConst(-1.0, d.data(), 3);
    EXPECT_EQ(d, (std::vector<double>{0, 0, 23}));
    std::vector<double> m(3);
    // Sends d through m into a, so the final comparison covers the double forms of both Move and
    // Copy.
    KSignal::Move(d.data(), m.data(), 3);
    KSignal::Copy(m.data(), a.data(), 3);
    EXPECT_EQ(a, d);
}

}  // namespace
