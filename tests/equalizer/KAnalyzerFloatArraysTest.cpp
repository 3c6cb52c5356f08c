/*
 * Checks sign flipping and gain ramps on small float arrays, with separate and shared buffers, by
 * exact comparison with hand-computed values.
 */
#include "equalizer/KAnalyzerFloatArrays.h"

#include <gtest/gtest.h>

#include <vector>

TEST(KAnalyzerFloatArrays, NegateFlipsEverySignInPlace)
{
    std::vector<float> v{1.5f, -2.0f, 0.0f, 3.25f};
    KNegateFloats(v.data(), 4);
    EXPECT_EQ(v, (std::vector<float>{-1.5f, 2.0f, -0.0f, -3.25f}));
    // A count of zero or below touches no element, so the null pointer is never read.
    KNegateFloats(v.data(), 0);
    KNegateFloats(nullptr, -1);
    EXPECT_EQ(v[0], -1.5f);
}

TEST(KAnalyzerFloatArrays, RampFromZeroFadesALinearlyIn)
{
    const int n = 8;
    std::vector<float> src(n, 2.0f), dst(n, -1.0f);
    KFloatArrayRamp(dst.data(), src.data(), n, 0.0f, 1.0f / n);
    float g = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(dst[i], 2.0f * g) << i;  // the gain is summed in float
        g += 1.0f / n;
    }
}

TEST(KAnalyzerFloatArrays, RampFallingInPlace)
{
    std::vector<float> v(5, 1.0f);
    // The step is added after a sample is scaled, so the fifth sample gets 1 - 4 * 0.25 = 0.
    KFloatArrayRamp(v.data(), v.data(), 5, 1.0f, -0.25f);
    EXPECT_EQ(v, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.0f}));
}

TEST(KAnalyzerFloatArrays, RampWithoutStepCopiesOrScales)
{
    std::vector<float> src{1, 2, 3}, dst(3, 0.0f);
    KFloatArrayRamp(dst.data(), src.data(), 3, 1.0f, 0.0f);
    EXPECT_EQ(dst, src);
    // Adding 1e-25 to 0.5 leaves a float unchanged, so plain scaling is expected.
    KFloatArrayRamp(dst.data(), src.data(), 3, 0.5f, 1e-25f);
    EXPECT_EQ(dst, (std::vector<float>{0.5f, 1.0f, 1.5f}));
    KFloatArrayRamp(src.data(), src.data(), 3, 1.0f, 0.0f);  // nothing to do
    EXPECT_EQ(src, (std::vector<float>{1, 2, 3}));
    KFloatArrayRamp(src.data(), src.data(), 3, -2.0f, 0.0f);
    EXPECT_EQ(src, (std::vector<float>{-2, -4, -6}));
}
