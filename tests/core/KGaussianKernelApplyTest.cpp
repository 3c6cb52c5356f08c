// The circular smoothing of a periodic block: directly and by FFT, against a plain sum.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/KTestRandom.h"
#include "core/KGaussianKernel.h"

namespace
{

// out[i] = sum over q of weight[q] x in[(i + q - n) modulo count], in double.
std::vector<double> PlainCircular(const KGaussianKernel& k, const std::vector<float>& in)
{
    const int count = static_cast<int>(in.size());
    const int n = k.HalfWidth();
    std::vector<double> out(count, 0.0);
    for (int i = 0; i < count; ++i)
        for (int q = 0; q <= 2 * n; ++q)
        {
            // In C++ the remainder of a negative number is negative or zero, so one modulo is not
            // enough. With count 5 and i + q - n = -7, -7 % 5 is -2, adding 5 gives 3, and the
            // outer modulo keeps 3. This also holds when the kernel is longer than the block.
            const int j = (((i + q - n) % count) + count) % count;
            out[i] += double(k.Weight(q)) * in[j];
        }
    return out;
}

// Gives the largest absolute difference; b must have at least as many elements as a.
double LargestDifference(const std::vector<float>& a, const std::vector<double>& b)
{
    double d = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

TEST(KGaussianKernelApply, BothFormsAreTheCircularSum)
{
    const std::vector<float> in = KTestRandom::Random(8192, 7);
    for (double radius : {1.0, 5.5, 30.0, 31.0, 64.0, 100.3, 256.0})
    {
        KGaussianKernel k;
        k.SetRadius(radius);
        const std::vector<double> expected = PlainCircular(k, in);
        std::vector<float> direct(in.size()), viaFFT(in.size());
        k.Apply(direct.data(), in.data(), 8192, false);
        // The last argument allows the FFT but does not force it: up to DirectHalfWidth the direct
        // sum is used anyway and fftSize stays 0.
        k.Apply(viaFFT.data(), in.data(), 8192, true);
        EXPECT_LT(LargestDifference(direct, expected), 1e-6) << radius;
        EXPECT_LT(LargestDifference(viaFFT, expected), 1e-6) << radius;
        // 8192 is itself a power of two, so adding 2n, for 2n from 2 to 8192, always rounds up to
        // 16384.
        if (k.HalfWidth() > KGaussianKernel::DirectHalfWidth)
            EXPECT_EQ(k.fftSize, 16384) << radius;  // 8192 + 2n rounded up
        else
            EXPECT_EQ(k.fftSize, 0) << radius << ": the direct form needs no spectrum";
    }
}

TEST(KGaussianKernelApply, WorksInPlaceAndOnBlocksShorterThanTheKernel)
{
    KGaussianKernel k;
    k.SetRadius(40.0);
    // In a block shorter than the kernel one sample is met under several weights. With count 1 the
    // result is that sample times the sum of all weights.
    for (int count : {1, 5, 100, 8192})
    {
        const std::vector<float> in = KTestRandom::Random(count, 100 + count);
        const std::vector<double> expected = PlainCircular(k, in);
        for (bool fft : {false, true})
        {
            std::vector<float> block = in;
            // Input and output are the same memory, so already smoothed samples must not be read
            // back as input. The expected values come from the untouched in.
            k.Apply(block.data(), block.data(), count, fft);
            EXPECT_LT(LargestDifference(block, expected), 1e-6) << count << " " << fft;
        }
    }
}

TEST(KGaussianKernelApply, TheSpectrumFollowsTheRadiusAndTheBlock)
{
    KGaussianKernel k;
    const std::vector<float> in = KTestRandom::Random(8192, 3);
    std::vector<float> out(in.size());
    // The radius changes and returns, and each round switches between blocks of 8192 and 300. A
    // spectrum kept from the call before would give wrong sums, so both changes must lead to a new
    // one.
    for (double radius : {40.0, 80.0, 40.0})
    {
        k.SetRadius(radius);
        k.Apply(out.data(), in.data(), 8192, true);
        EXPECT_LT(LargestDifference(out, PlainCircular(k, in)), 1e-6) << radius;
        std::vector<float> shortIn(in.begin(), in.begin() + 300), shortOut(300);
        k.Apply(shortOut.data(), shortIn.data(), 300, true);
        EXPECT_LT(LargestDifference(shortOut, PlainCircular(k, shortIn)), 1e-6) << radius;
    }

    // A copy smooths with its own transform and spectrum.
    KGaussianKernel copy(k);
    // The copy takes over the weights but no transform; it builds its own on the first Apply that
    // needs one.
    EXPECT_EQ(copy.fftSize, 0);
    copy.Apply(out.data(), in.data(), 8192, true);
    EXPECT_LT(LargestDifference(out, PlainCircular(k, in)), 1e-6);
    KGaussianKernel assigned;
    assigned.SetRadius(3.0);
    // Used once with a small radius first, so the assignment below has to replace weights already
    // in use.
    assigned.Apply(out.data(), in.data(), 8192, true);
    assigned = k;
    EXPECT_EQ(assigned.HalfWidth(), k.HalfWidth());
    assigned.Apply(out.data(), in.data(), 8192, true);
    EXPECT_LT(LargestDifference(out, PlainCircular(k, in)), 1e-6);
}

TEST(KGaussianKernelApply, NothingToSmoothChangesNothing)
{
    KGaussianKernel unset;  // no weights before SetRadius: a copy
    const std::vector<float> in = {1.0f, -2.0f, 3.0f};
    // The filler 9 occurs nowhere in the input, so a copied output can be told from an untouched
    // one.
    std::vector<float> out(3, 9.0f);
    unset.Apply(out.data(), in.data(), 3, true);
    EXPECT_EQ(out, in);

    KGaussianKernel k;
    k.SetRadius(50.0);
    out.assign(3, 9.0f);
    // A zero or negative count and a null output each make Apply return without writing, so the
    // filler survives all three calls.
    k.Apply(out.data(), in.data(), 0, true);
    k.Apply(out.data(), in.data(), -4, true);
    k.Apply(nullptr, in.data(), 3, true);
    EXPECT_EQ(out, std::vector<float>(3, 9.0f));
}

}  // namespace
