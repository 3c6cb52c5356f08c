/*
 * Checks a normalised Gaussian kernel built from a radius: SetRadius fixes the half width n as the
 * radius rounded up, and the tests then read the 2n + 1 weights, their total before normalisation
 * and the stored FFT size. A rebuild depends on n and not on the radius itself, so the order of
 * SetRadius calls on one object matters. Zero, negative and NaN radii must give a single weight of
 * 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/KGaussianKernel.h"

namespace
{

TEST(KGaussianKernelTest, RadiusOneGivesThreeNormalisedWeights)
{
    KGaussianKernel k;
    k.SetRadius(1.0);
    ASSERT_EQ(k.HalfWidth(), 1);
    ASSERT_EQ(k.WeightCount(), 3);
    const double e4 = std::exp(-4.0), s = 1 + 2 * e4;
    EXPECT_NEAR(k.Weight(0), e4 / s, 1e-7);
    EXPECT_NEAR(k.Weight(1), 1 / s, 1e-7);
    EXPECT_NEAR(k.Weight(2), e4 / s, 1e-7);
    EXPECT_NEAR(k.Total(), s, 1e-7);
    // Same n: nothing changes, not even the forgotten FFT size.
    k.fftSize = 64;
    // 0.6 also rounds up to n = 1, so the weights of radius 1.0 stay; a rebuild would shrink the
    // side weights from about 0.018 to about 0.000015.
    k.SetRadius(0.6);
    EXPECT_EQ(k.fftSize, 64);
    EXPECT_NEAR(k.Weight(0), e4 / s, 1e-7);
    // A new n rebuilds and forgets the FFT size.
    k.SetRadius(1.2);
    EXPECT_EQ(k.HalfWidth(), 2);
    EXPECT_EQ(k.WeightCount(), 5);
    EXPECT_EQ(k.fftSize, 0);
}

TEST(KGaussianKernelTest, WeightsAreSymmetricAndSumToOne)
{
    for (double r : {0.3, 2.0, 2.5, 10.0, 31.0, 100.0, 1024.0})
    {
        KGaussianKernel k;
        k.SetRadius(r);
        const int n = int(std::ceil(r));
        ASSERT_EQ(k.HalfWidth(), n);
        ASSERT_EQ(k.WeightCount(), 2 * n + 1);
        double sum = 0;
        for (int i = 0; i < k.WeightCount(); ++i)
        {
            sum += k.Weight(i);
            EXPECT_EQ(k.Weight(i), k.Weight(2 * n - i));
        }
        EXPECT_NEAR(sum, 1.0, 1e-5) << r;
        for (int d = 1; d <= n; ++d)
            EXPECT_LE(k.Weight(n + d), k.Weight(n + d - 1));
        // The weight at distance d before normalisation is exp(-(2d/r)²).
        const int d = std::max(1, n / 2);
        // Dividing by the centre weight cancels the total. For r = 10, d is 5 and the ratio is
        // exp(-1), about 0.368.
        EXPECT_NEAR(k.Weight(n + d) / k.Weight(n), std::exp(-std::pow(2.0 * d / r, 2)), 1e-6);
    }
}

TEST(KGaussianKernelTest, DegenerateRadii)
{
    for (double r : {0.0, -1.0, -1e300, std::nan("")})
    {
        KGaussianKernel k;
        k.SetRadius(r);
        EXPECT_EQ(k.HalfWidth(), 0) << r;
        ASSERT_EQ(k.WeightCount(), 1);
        EXPECT_EQ(k.Weight(0), 1.0f);
        EXPECT_EQ(k.Total(), 1.0);
    }
    KGaussianKernel k;
    k.SetRadius(1e-300);  // 2/r overflows: side weights 0
    ASSERT_EQ(k.WeightCount(), 3);
    EXPECT_EQ(k.Weight(0), 0.0f);
    EXPECT_EQ(k.Weight(1), 1.0f);
}

}  // namespace
