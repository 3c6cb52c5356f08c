/*
 * Checks the float array operations and the double-precision polynomial ramps against portable
 * loops, written-out formulas and hand-computed values. The path an operation takes depends on
 * process-wide feature flags, so a test sets the flags first and then calls the operation. The
 * fixture saves the flags before each test and restores them afterwards, which lets a test return
 * with either path selected. The broad comparison runs the same seeded input down both paths and
 * compares whole buffers, while the smaller tests pin edge cases such as empty input, aliasing and
 * exact block sizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "dsp/KSSEKernels.h"

namespace
{

// Runs each test with known features and puts the detected ones back afterwards.
class KSSEKernelsTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = KKernelFeatures(); }
    // Runs after skipped and failed tests too, so flags changed halfway through a test do not
    // reach the next one.
    void TearDown() override { KSetKernelFeatures(saved); }

    // The assertion is fatal only to this helper: if it fails, the calling test is marked failed
    // but carries on.
    static void UsePortable()
    {
        KSetKernelFeatures(KOS::CpuFeatures{});
        ASSERT_FALSE(KUsesSSEKernels());
    }
    // Returns whether the kernels are really in use after the request. On false the caller must
    // skip its SSE part, since the calls would not take the SSE path.
    static bool UseSSE()
    {
        KOS::CpuFeatures f;
        f.sse = f.sse2 = true;
        KSetKernelFeatures(f);
        return KUsesSSEKernels();
    }

    // The flags in force before the test; the detection test also reads them as the startup
    // choice.
    KOS::CpuFeatures saved;
};

using KTestRandom::Random;

// One operation's result on a buffer region, by either path.
struct Region
{
    std::vector<float> dst, a, b;
};

constexpr int kMaxLength = 100;
// Spare elements behind the range. They take part in the comparison, as do the offset elements in
// front, so an overrun on one path shows as a difference.
constexpr int kGuard = 8;

// Runs op on arrays starting at every 4-byte offset 0..3 and every length 0..100, by
// the portable path and by the SSE path, and compares the whole buffers (so writes
// outside the range show too).
template <class Op>
void CompareAllOffsets(Op op, float tolerance)
{
    for (int offset = 0; offset < 4; ++offset)
        for (int n = 0; n <= kMaxLength; ++n)
        {
            // For offset 3 and n 100 this is 111 elements: 3 in front, 100 processed, 8 behind.
            const int total = offset + n + kGuard;
            std::vector<float> results[2];
            float scalar[2] = {0.0f, 0.0f};
            for (int path = 0; path < 2; ++path)
            {
                // Path 0 leaves both flags off and path 1 sets both; nothing else differs between
                // the two passes.
                KOS::CpuFeatures f;
                f.sse = f.sse2 = (path == 1);
                KSetKernelFeatures(f);
                // 16-byte aligned storage, so offset really is the misalignment.
                std::unique_ptr<float[]> dstBlock(new float[static_cast<size_t>(total) + 4]);
                // Stepping to a 16-byte boundary skips at most three floats, which the four extra
                // elements of the allocation cover.
                float* base = dstBlock.get();
                while ((reinterpret_cast<uintptr_t>(base) & 15u) != 0)
                    ++base;
                // The seeds depend on n and not on the path, so both passes start from identical
                // data.
                std::vector<float> init = Random(total, 7u + static_cast<uint32_t>(n), -3.0f, 3.0f);
                for (int i = 0; i < total; ++i)
                    base[i] = init[static_cast<size_t>(i)];
                // The sources start at most 3 elements in and hold n + 8 or more, so reading n
                // elements stays inside them.
                std::vector<float> a = Random(total, 100u + static_cast<uint32_t>(n), -3.0f, 3.0f);
                std::vector<float> b = Random(total, 200u + static_cast<uint32_t>(n), -3.0f, 3.0f);
                // Sources misaligned differently from the destination.
                scalar[path] = op(base + offset, a.data() + (offset + 1) % 4, b.data() + (offset + 2) % 4, n);
                results[path].assign(base, base + total);
            }
            for (int i = 0; i < total; ++i)
                ASSERT_NEAR(results[0][static_cast<size_t>(i)], results[1][static_cast<size_t>(i)], tolerance)
                    << "offset " << offset << " n " << n << " i " << i;
            // Rounding differences of a reduction grow with its length, so the allowance does too:
            // 1e-5 becomes about 1e-3 at n = 100. A tolerance of zero stays exact.
            ASSERT_NEAR(scalar[0], scalar[1], tolerance * (1 + n)) << "offset " << offset << " n " << n;
        }
}

TEST_F(KSSEKernelsTest, ArrayOperationsGiveThePortableResultsAtEveryOffsetAndLength)
{
    // Without SSE both passes would run the same code and the comparison would prove nothing.
    if (!UseSSE())
        GTEST_SKIP() << "no SSE kernels in this build or processor";
    CompareAllOffsets(
        [](float* d, const float*, const float*, int n) {
            KScaleFloats(d, n, 1.7f);
            return 0.0f;
        },
        0.0f);
    CompareAllOffsets(
        [](float* d, const float* a, const float*, int n) {
            KFloatArrayScale(d, a, n, -0.3f);
            return 0.0f;
        },
        0.0f);
    CompareAllOffsets(
        [](float* d, const float* a, const float* b, int n) {
            KFloatArrayMultiply(d, a, b, n);
            return 0.0f;
        },
        0.0f);
    // Zero tolerance requires both paths to round alike; fusing the multiply and the add on one
    // side only could change last bits and fail here.
    CompareAllOffsets(
        [](float* d, const float* a, const float*, int n) {
            KFloatArrayMultiplyAdd(d, a, n, 0.25f);
            return 0.0f;
        },
        0.0f);
    CompareAllOffsets(
        [](float* d, const float* a, const float* b, int n) {
            KFloatArrayWeightedSum(d, a, 0.6f, b, -1.4f, n);
            return 0.0f;
        },
        0.0f);
    CompareAllOffsets(
        [](float* d, const float*, const float*, int n) {
            KFloatArrayClamp(d, n, -1.0f, 2.0f);
            return 0.0f;
        },
        0.0f);
    // Adding in lanes changes the order of the additions and so the rounding, hence the tolerance.
    // The maximum below does not depend on order and must match exactly.
    CompareAllOffsets([](float* d, const float*, const float*, int n) { return KFloatArraySum(d, n); }, 1e-5f);
    CompareAllOffsets([](float* d, const float*, const float*, int n) { return KMaxAbsFloats(d, n); }, 0.0f);
    // Same array as destination and source.
    CompareAllOffsets(
        [](float* d, const float*, const float*, int n) {
            KFloatArrayScale(d, d, n, 3.0f);
            return 0.0f;
        },
        0.0f);
    CompareAllOffsets(
        [](float* d, const float*, const float*, int n) {
            KFloatArrayMultiplyAdd(d, d, n, 0.5f);
            return 0.0f;
        },
        0.0f);
}

TEST_F(KSSEKernelsTest, TheFlagsChooseThePath)
{
    // Lane sums and the sequential sum differ on this input: 1e8 swallows the ones
    // that follow it in a single accumulator, but not in four lanes.
    alignas(16) const float data[8] = {1e8f, 1.0f, 1.0f, 1.0f, -1e8f, 1.0f, 1.0f, 1.0f};
    UsePortable();
    // Floats near 1e8 are 8 apart, so the first three ones vanish; -1e8 then brings the total to 0
    // and the last three ones give 3.
    EXPECT_EQ(KFloatArraySum(data, 8), 3.0f);
    // The clamp with low > high: the portable loop gives low, the kernel high.
    float v = 0.0f;
    // The value 0 lies below low and above high at once, so the result tells which bound wins.
    KFloatArrayClamp(&v, 1, 1.0f, -1.0f);
    EXPECT_EQ(v, 1.0f);

    if (!UseSSE())
        GTEST_SKIP() << "no SSE kernels in this build or processor";
    // By lanes, 1e8 and -1e8 cancel in the first and each of the other three holds 1 + 1, giving
    // 6.
    EXPECT_EQ(KFloatArraySum(data, 8), 6.0f);
    v = 0.0f;
    KFloatArrayClamp(&v, 1, 1.0f, -1.0f);
    EXPECT_EQ(v, -1.0f);

    // SSE without SSE2 still runs the array kernels.
    KOS::CpuFeatures sseOnly;
    sseOnly.sse = true;
    KSetKernelFeatures(sseOnly);
    EXPECT_TRUE(KUsesSSEKernels());
    EXPECT_EQ(KFloatArraySum(data, 8), 6.0f);
}

TEST_F(KSSEKernelsTest, DetectedFeaturesMatchTheProcessor)
{
    const KOS::CpuFeatures detected = KOS::DetectCpuFeatures();
    EXPECT_EQ(saved.sse, detected.sse);
    EXPECT_EQ(saved.sse2, detected.sse2);
#if defined(__x86_64__)
    // Both extensions belong to the x86-64 baseline, so detection may not miss them there.
    EXPECT_TRUE(detected.sse && detected.sse2);
    EXPECT_TRUE(KHaveSSEKernels());
#endif
}

TEST_F(KSSEKernelsTest, EmptyArraysWriteNothingAndReduceToZero)
{
    for (int path = 0; path < 2; ++path)
    {
        if (path == 0)
            UsePortable();
        else if (!UseSSE())
            continue;
        float guard[2] = {42.0f, 43.0f};
        // The factors and bounds are chosen so that writing even one element would change
        // guard[0], for example 42 to 84 here.
        KScaleFloats(guard, 0, 2.0f);
        KFloatArrayScale(guard, guard + 1, 0, 2.0f);
        KFloatArrayMultiply(guard, guard, guard + 1, 0);
        KFloatArrayMultiplyAdd(guard, guard + 1, 0, 2.0f);
        KFloatArrayWeightedSum(guard, guard, 1.0f, guard + 1, 1.0f, 0);
        KFloatArrayClamp(guard, 0, 0.0f, 1.0f);
        KScaleFloats(guard, -5, 2.0f);
        EXPECT_EQ(guard[0], 42.0f);
        EXPECT_EQ(guard[1], 43.0f);
        EXPECT_EQ(KFloatArraySum(guard, 0), 0.0f);
        EXPECT_EQ(KFloatArraySum(guard, -3), 0.0f);
        EXPECT_EQ(KMaxAbsFloats(guard, 0), 0.0f);
        EXPECT_EQ(KMaxAbsFloats(guard, -1), 0.0f);
    }
}

TEST_F(KSSEKernelsTest, MaxAbsOfShortArraysReadsOnlyTheirElements)
{
    for (int path = 0; path < 2; ++path)
    {
        if (path == 0)
            UsePortable();
        else if (!UseSSE())
            continue;
        // Exactly sized blocks: a four-element read would leave them (the sanitizer
        // build catches it).
        std::unique_ptr<float[]> two(new float[2]{-5.0f, 1.0f});
        EXPECT_EQ(KMaxAbsFloats(two.get(), 2), 5.0f);
        std::unique_ptr<float[]> three(new float[3]{0.5f, -2.0f, 1.5f});
        EXPECT_EQ(KMaxAbsFloats(three.get(), 3), 2.0f);
        float result = 0.0f;
        KFloatMaxAbs(three.get(), 3, &result);
        EXPECT_EQ(result, 2.0f);
        const float five[5] = {1.0f, -7.0f, 2.0f, 3.0f, 6.5f};
        KFloatMaxAbs(five, 5, &result);
        EXPECT_EQ(result, 7.0f);
        // Called by its own name, so it must give the same sum whichever flags are set.
        KSSEFloatSum(five, 5, &result);
        EXPECT_FLOAT_EQ(result, 5.5f);
    }
}

TEST_F(KSSEKernelsTest, MultiplyAddOnItselfScalesByOnePlusK)
{
    for (int path = 0; path < 2; ++path)
    {
        if (path == 0)
            UsePortable();
        else if (!UseSSE())
            continue;
        std::vector<float> x = Random(37, 5, -3.0f, 3.0f);
        const std::vector<float> original = x;
        // Source and destination are the same, so each element becomes x + 0.5x. The range leaves
        // out the first and last of the 37 elements, which must stay untouched.
        KFloatArrayMultiplyAdd(x.data() + 1, x.data() + 1, 35, 0.5f);
        EXPECT_EQ(x[0], original[0]);
        EXPECT_EQ(x[36], original[36]);
        for (int i = 1; i < 36; ++i)
            EXPECT_FLOAT_EQ(x[static_cast<size_t>(i)], original[static_cast<size_t>(i)] * 1.5f);
    }
}

TEST_F(KSSEKernelsTest, KernelEntriesMatchTheirFormulas)
{
    const std::vector<float> a = Random(53, 11, -3.0f, 3.0f), b = Random(53, 12, -3.0f, 3.0f);
    std::vector<float> d(53), expect(53);
    // 53 is 13 groups of four plus one, so a leftover element is covered as well.
    KSSEFloatWeightedSum(d.data(), a.data(), 2.0f, b.data(), -0.5f, 53);
    for (int i = 0; i < 53; ++i)
        EXPECT_FLOAT_EQ(d[static_cast<size_t>(i)],
                        a[static_cast<size_t>(i)] * 2.0f + b[static_cast<size_t>(i)] * -0.5f);
    KSSEFloatMultiply(d.data(), a.data(), b.data(), 53);
    for (int i = 0; i < 53; ++i)
        EXPECT_FLOAT_EQ(d[static_cast<size_t>(i)], a[static_cast<size_t>(i)] * b[static_cast<size_t>(i)]);
    KSSEFloatScale(d.data(), a.data(), 53, 4.0f);
    // Scaling by 4 and then by 0.25 only moves the exponent, so d returns to a.
    KSSEFloatScaleInPlace(d.data(), 53, 0.25f);
    for (int i = 0; i < 53; ++i)
        EXPECT_FLOAT_EQ(d[static_cast<size_t>(i)], a[static_cast<size_t>(i)]);
    // Builds on d still holding a: this makes it a + b, which the clamp then limits.
    KSSEFloatMultiplyAdd(d.data(), b.data(), 53, 1.0f);
    KSSEFloatClamp(d.data(), 53, -0.5f, 0.5f);
    for (int i = 0; i < 53; ++i)
    {
        const float s = a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)];
        EXPECT_FLOAT_EQ(d[static_cast<size_t>(i)], std::fmin(std::fmax(s, -0.5f), 0.5f));
    }
}

// Reference ramps in double, x a running sum as the kernels keep it.
TEST_F(KSSEKernelsTest, RampsEvaluateTheirPolynomialsAtRunningX)
{
    const double quad[3] = {0.5, -2.0, 3.0};
    const double cubic[4] = {0.1, 0.5, -2.0, 3.0};
    const double quartic[5] = {-0.01, 0.1, 0.5, -2.0, 3.0};
    const double mapping[4] = {0.2, 0.3, 2.0, 0.5};
    // Both values are exact in binary, so the running x gathers no rounding error; 64 steps cover
    // -1.25 to 2.6875.
    const double start = -1.25, step = 0.0625;
    for (int count : {0, 1, 2, 3, 7, 64})
    {
        std::vector<double> out(static_cast<size_t>(count) + 2, 99.0);
        std::vector<float> outF(static_cast<size_t>(count) + 2, 99.0f);
        // Checks both output buffers against f, so the double and float ramps must both have run
        // just before. The entry at index count must keep its 99, which for count 0 means nothing
        // was written.
        auto expectEach = [&](auto f) {
            double x = start;
            for (int i = 0; i < count; ++i)
            {
                EXPECT_DOUBLE_EQ(out[static_cast<size_t>(i)], f(x)) << i;
                // The float ramp has to equal the double result rounded once at the end, not a
                // ramp computed in float.
                EXPECT_EQ(outF[static_cast<size_t>(i)], static_cast<float>(out[static_cast<size_t>(i)])) << i;
                x += step;
            }
            EXPECT_EQ(out[static_cast<size_t>(count)], 99.0);
            EXPECT_EQ(outF[static_cast<size_t>(count)], 99.0f);
        };
        KSSERampQuadratic(quad, out.data(), &start, &step, count);
        KSSERampQuadratic(quad, outF.data(), &start, &step, count);
        expectEach([&](double x) { return (quad[0] * x + quad[1]) * x + quad[2]; });
        KSSERampCubic(cubic, out.data(), &start, &step, count);
        KSSERampCubic(cubic, outF.data(), &start, &step, count);
        expectEach([&](double x) { return ((cubic[0] * x + cubic[1]) * x + cubic[2]) * x + cubic[3]; });
        KSSERampQuartic(quartic, out.data(), &start, &step, count);
        KSSERampQuartic(quartic, outF.data(), &start, &step, count);
        expectEach([&](double x) {
            return (((quartic[0] * x + quartic[1]) * x + quartic[2]) * x + quartic[3]) * x + quartic[4];
        });
        KSSERampBezier(quad, mapping, out.data(), &start, &step, count);
        KSSERampBezier(quad, mapping, outF.data(), &start, &step, count);
        expectEach([&](double x) {
            // Negative arguments are held at 0 before the root. At x = -1.25, 2x + 0.3 is -2.2, so
            // u = 0, t = 0.2 and the result is 2.62. The argument turns positive at x = -0.125,
            // which only the count of 64 reaches.
            const double u = std::fmax(mapping[2] * x + mapping[1], 0.0);
            const double t = std::sqrt(u) * mapping[3] + mapping[0];
            return (quad[0] * t + quad[1]) * t + quad[2];
        });
    }
}

}  // namespace
