/*
 * Checks tables of signal kernels against scalar formulas and against each other.
 * SelectFloatKernels turns a set of CPU flags into a table; the tests take the portable table
 * directly and the SSE one from SSETable(), then pass the same inputs through both. Element-wise
 * kernels must agree exactly, while sums and polynomial ramps are held to a double-precision
 * reference within a tolerance. Where HaveSSEKernels() is false, the tests that depend on SSE skip
 * the affected checks, and the others run with whatever table the selection yields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "platform/signal/KSignalKernels.h"

namespace
{

using KSignal::CpuFlags;
using KSignal::FloatKernels;

// Sets the flags by hand instead of asking the processor, so the request is the same on every
// machine. The flags are local and die on return, so the table behind the returned reference must
// not depend on them.
const FloatKernels& SSETable()
{
    CpuFlags cpu;
    cpu.sse = cpu.sse2 = true;
    return KSignal::SelectFloatKernels(cpu);
}

using KTestRandom::Random;

TEST(KSignalKernels, SelectionFollowsTheFlags)
{
    // The addresses are compared, not the contents: with no flag set the selection must hand back
    // the portable table itself, not a copy of it.
    const FloatKernels& none = KSignal::SelectFloatKernels(CpuFlags{});
    EXPECT_EQ(&none, &KSignal::PortableFloatKernels());
    EXPECT_FALSE(none.usesSSE);
    EXPECT_FALSE(none.usesSSE2);
    if (!KSignal::HaveSSEKernels())
        GTEST_SKIP() << "no SSE kernels in this build";
    EXPECT_TRUE(SSETable().usesSSE);
    EXPECT_TRUE(SSETable().usesSSE2);
    // SSE without SSE2 is a case of its own: the table must report the first and not the second,
    // so the two flags cannot be folded into one.
    CpuFlags sseOnly;
    sseOnly.sse = true;
    EXPECT_TRUE(KSignal::SelectFloatKernels(sseOnly).usesSSE);
    EXPECT_FALSE(KSignal::SelectFloatKernels(sseOnly).usesSSE2);
}

// Every SSE kernel against the portable loop, for every start offset (any 4-byte
// alignment) and every length 0 .. 100.
TEST(KSignalKernels, SSEFormsMatchPortableAtAnyOffsetAndLength)
{
    if (!KSignal::HaveSSEKernels())
        GTEST_SKIP();
    const FloatKernels& p = KSignal::PortableFloatKernels();
    const FloatKernels& s = SSETable();
    // The furthest element a kernel may touch is index 102 (offset 3, n = 100), so 140 elements
    // leave 37 behind it in which an overrun shows up.
    const std::vector<float> a0 = Random(140, 1, -3.0f, 3.0f), b0 = Random(140, 2, -3.0f, 3.0f),
                             d0 = Random(140, 3, -3.0f, 3.0f);
    for (int offA = 0; offA < 4; ++offA)
        for (int offD = 0; offD < 4; ++offD)
            for (int n = 0; n <= 100; ++n)
            {
                const float* a = a0.data() + offA;
                // The offset of b follows from the other two, which varies its alignment against
                // both without a fourth loop: offA = 1 and offD = 2 give 3, while offD = 0 gives b
                // the same offset as a.
                const float* b = b0.data() + (offA + offD) % 4;
                // Both runs start from a copy of d0 and the whole vectors are compared, so
                // elements outside the range must also keep their values: with offD = 1 and n = 2,
                // index 0 and indices 3 to 139. A failed ASSERT_EQ leaves only this lambda, so the
                // remaining kernels are still checked.
                auto check = [&](const char* name, auto run) {
                    std::vector<float> dp = d0, ds = d0;
                    run(p, dp.data() + offD);
                    run(s, ds.data() + offD);
                    ASSERT_EQ(dp, ds) << name << " offsets " << offA << "/" << offD << " n=" << n;
                };
                check("scaleInPlace", [&](const FloatKernels& k, float* d) { k.scaleInPlace(d, n, 1.7f); });
                check("scale", [&](const FloatKernels& k, float* d) { k.scale(d, a, n, -0.3f); });
                check("multiply", [&](const FloatKernels& k, float* d) { k.multiply(d, a, b, n); });
                check("multiplyAdd", [&](const FloatKernels& k, float* d) { k.multiplyAdd(d, a, n, 0.6f); });
                check("weightedSum", [&](const FloatKernels& k, float* d) { k.weightedSum(d, a, 0.25f, b, -1.5f, n); });
                check("clamp", [&](const FloatKernels& k, float* d) { k.clamp(d, n, -1.0f, 2.0f); });
                ASSERT_EQ(p.maxAbs(a, n), s.maxAbs(a, n)) << "maxAbs n=" << n;
                double exact = 0;
                for (int i = 0; i < n; ++i)
                    exact += a[i];
                // Float addition depends on its order, so the two sums are each compared with a
                // double sum and not with one another.
                ASSERT_NEAR(p.sum(a, n), exact, 1e-4) << n;
                ASSERT_NEAR(s.sum(a, n), exact, 1e-4) << n;
            }
}

TEST(KSignalKernels, ResultsOfTheDefinitions)
{
    for (const FloatKernels* k : {&KSignal::PortableFloatKernels(), &SSETable()})
    {
        // The larger magnitude belongs to the negative element, so a maximum that ignored the sign
        // step would return 1 here.
        const float pair[] = {-5.0f, 1.0f};
        EXPECT_EQ(k->maxAbs(pair, 2), 5.0f);
        EXPECT_EQ(k->maxAbs(pair, 0), 0.0f);
        EXPECT_EQ(k->sum(pair, 0), 0.0f);
        // A negative count is treated like an empty array.
        EXPECT_EQ(k->sum(pair, -1), 0.0f);
        // The largest magnitude is the -9 at index 3. The partial sums are exact in float, so 4.5
        // must come out whatever order the kernel adds in.
        const float many[] = {1, -2, 3, -9, 4, 8.5f, -1, 0};
        EXPECT_EQ(k->maxAbs(many, 8), 9.0f);
        EXPECT_EQ(k->sum(many, 8), 4.5f);

        // dst and src the same array: dst * (1 + k).
        std::vector<float> x = Random(37, 4, -3.0f, 3.0f), y = x;
        // 37 is nine groups of four plus one, so a four-wide loop also has to handle a leftover
        // element with aliased pointers.
        k->multiplyAdd(y.data(), y.data(), 37, 0.5f);
        for (size_t i = 0; i < 37; ++i)
            EXPECT_EQ(y[i], x[i] + x[i] * 0.5f);
        y = x;
        k->scale(y.data(), y.data(), 37, 3.0f);
        for (size_t i = 0; i < 37; ++i)
            EXPECT_EQ(y[i], x[i] * 3.0f);
        y = x;
        k->clamp(y.data(), 37, -1.0f, 1.0f);
        for (size_t i = 0; i < 37; ++i)
            EXPECT_EQ(y[i], std::fmin(std::fmax(x[i], -1.0f), 1.0f));
        std::vector<float> w(37);
        // At this point y holds x clamped to -1 .. 1, so an x of 2.5 gives 2.5 * 2 - 1 = 4.
        k->weightedSum(w.data(), x.data(), 2.0f, y.data(), -1.0f, 37);
        for (size_t i = 0; i < 37; ++i)
            EXPECT_EQ(w[i], x[i] * 2.0f + y[i] * -1.0f);
    }
}

TEST(KSignalKernels, MaxAbsOfFewElementsReadsNothingBeyond)
{
    // Exactly three elements on the heap: a four-wide read would be caught by the
    // address sanitizer.
    for (const FloatKernels* k : {&KSignal::PortableFloatKernels(), &SSETable()})
    {
        std::unique_ptr<float[]> three(new float[3]{0.5f, -2.0f, 1.0f});
        EXPECT_EQ(k->maxAbs(three.get(), 3), 2.0f);
        std::unique_ptr<float[]> one(new float[1]{-0.25f});
        EXPECT_EQ(k->maxAbs(one.get(), 1), 0.25f);
    }
}

struct RampCase
{
    const char* name;
    double coeffs[5];
    double (*value)(const double* c, double x);
};

// Coefficients run from the highest power down to the constant. With quad from the ramp test and x
// = -1.5 this is 1.125 + 1.875 + 2 = 5.
double QuadraticValue(const double* c, double x) { return c[0] * x * x + c[1] * x + c[2]; }
double CubicValue(const double* c, double x) { return c[0] * x * x * x + c[1] * x * x + c[2] * x + c[3]; }
double QuarticValue(const double* c, double x)
{
    return c[0] * x * x * x * x + c[1] * x * x * x + c[2] * x * x + c[3] * x + c[4];
}

TEST(KSignalKernels, RampsEvaluateTheirPolynomials)
{
    const double quad[3] = {0.5, -1.25, 2.0};
    const double cub[4] = {-0.3, 0.7, 1.1, -0.2};
    const double quart[5] = {0.05, -0.4, 0.3, 2.0, 1.0};
    // Both values are exact in binary, so adding the step repeatedly brings no drift into the
    // reference: sample 32 sits at exactly -1.5 + 32 * 0.0625 = 0.5.
    const double start = -1.5, step = 0.0625;
    for (const FloatKernels* k : {&KSignal::PortableFloatKernels(), &SSETable()})
    {
        for (int count : {0, 1, 2, 3, 16, 33})
        {
            // The extra element holds a marker that must survive the ramps. For count 0 it is the
            // only element, so a single write is already caught.
            std::vector<double> out(static_cast<size_t>(count) + 1, 99.0);
            std::vector<float> outF(static_cast<size_t>(count) + 1, 99.0f);
            // Ties a double ramp to its float variant, their shared coefficients and the scalar
            // formula that both are judged by.
            struct R
            {
                KSignal::RampFn d;
                KSignal::RampFloatFn f;
                const double* c;
                double (*value)(const double*, double);
            };
            const R ramps[] = {{k->rampQuadratic, k->rampQuadraticFloat, quad, QuadraticValue},
                               {k->rampCubic, k->rampCubicFloat, cub, CubicValue},
                               {k->rampQuartic, k->rampQuarticFloat, quart, QuarticValue}};
            for (const R& r : ramps)
            {
                r.d(r.c, out.data(), &start, &step, count);
                r.f(r.c, outF.data(), &start, &step, count);
                double x = start;
                for (int i = 0; i < count; ++i)
                {
                    ASSERT_NEAR(out[static_cast<size_t>(i)], r.value(r.c, x), 1e-12) << count << " " << i;
                    // The float ramp must equal the double result rounded once at the end;
                    // evaluating the polynomial in float would accumulate other roundings.
                    ASSERT_EQ(outF[static_cast<size_t>(i)], static_cast<float>(out[static_cast<size_t>(i)]));
                    x += step;
                }
                ASSERT_EQ(out[static_cast<size_t>(count)], 99.0) << "writes past count";
                ASSERT_EQ(outF[static_cast<size_t>(count)], 99.0f) << "writes past count";
            }
        }
    }
}

TEST(KSignalKernels, BezierRampMapsXThroughTheRoot)
{
    const double quad[3] = {2.0, -1.0, 0.5};
    const double g = 4.0;
    // The kernel receives 1 / g ready made, so g and r have to be changed together. With g = 4 the
    // reciprocal is exact, and dividing by g in the reference gives the same value.
    const double mapping[4] = {0.1, -0.5, g, 1.0 / g};  // p, q, g, r
    const double start = 0.0, step = 0.05;
    for (const FloatKernels* k : {&KSignal::PortableFloatKernels(), &SSETable()})
    {
        std::vector<double> out(41);
        std::vector<float> outF(41);
        k->rampBezier(quad, mapping, out.data(), &start, &step, 41);
        k->rampBezierFloat(quad, mapping, outF.data(), &start, &step, 41);
        double x = start;
        for (size_t i = 0; i < 41; ++i)
        {
            // At x = 0 the radicand is -0.5; the max turns it into 0, where sqrt would give NaN.
            // Then t = 0.1 and the expected output is 0.02 - 0.1 + 0.5 = 0.42.
            const double t = std::sqrt(std::max(g * x - 0.5, 0.0)) / g + 0.1;  // below x = 0.125 the root is 0
            ASSERT_NEAR(out[i], quad[0] * t * t + quad[1] * t + quad[2], 1e-12) << i;
            ASSERT_EQ(outF[i], static_cast<float>(out[i]));
            x += step;
        }
    }
}

TEST(KSignalKernels, SSE2RampsAreIdenticalToPortable)
{
    if (!KSignal::HaveSSEKernels())
        GTEST_SKIP();
    const double quart[5] = {1e-3, -0.02, 0.5, -3.0, 7.0};
    const double quad[3] = {0.1, 0.2, 0.3}, mapping[4] = {0.0, 0.25, 2.0, 0.5};
    // A third is not exact in binary, so the rounding of x depends on how a ramp advances it. Both
    // forms must advance it alike, or the exact comparison can fail.
    const double start = 0.3, step = 1.0 / 3.0;
    for (int count = 0; count < 40; ++count)
    {
        // For count 0 the vectors are empty and data() may be null, so the ramps must not write
        // through it.
        std::vector<double> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
        KSignal::Portable::RampQuartic(quart, a.data(), &start, &step, count);
        KSignal::SSE::RampQuartic(quart, b.data(), &start, &step, count);
        ASSERT_EQ(a, b) << count;
        KSignal::Portable::RampBezier(quad, mapping, a.data(), &start, &step, count);
        KSignal::SSE::RampBezier(quad, mapping, b.data(), &start, &step, count);
        ASSERT_EQ(a, b) << count;
    }
}

}  // namespace
