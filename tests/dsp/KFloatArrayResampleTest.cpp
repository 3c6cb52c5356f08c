/*
 * Compares KResampleLinear and KNormalizeToUnitRange with small tables worked by hand and with
 * plain double-precision calculations made here. The tables catch wrong positions and ends, while
 * the longer arrays catch errors that build up over many samples. Destinations are filled with
 * marker values beforehand, where a test has to tell an untouched element from a written one. Bad
 * counts and constant input are expected to leave the destination as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/KFloatArrayResample.h"

namespace
{

// The plain form: position i·step, interpolated in double, end values kept.
std::vector<float> ReferenceResample(const std::vector<float>& src, int dstCount)
{
    std::vector<float> out(static_cast<size_t>(dstCount));
    const int n = static_cast<int>(src.size());
    // One point on either side has no step: dstCount - 1 would be a zero divisor, and n - 2 would
    // be a negative index. The source must not be empty, since src[0] is read here.
    if (n == 1 || dstCount == 1)
    {
        for (float& v : out)
            v = src[0];
        return out;
    }
    // The first and last points of both arrays coincide: 3 points to 5 give a step of 2 / 4 = 0.5.
    const double step = static_cast<double>(n - 1) / (dstCount - 1);
    for (int i = 0; i < dstCount; ++i)
    {
        // Rounding may carry i x step just past the last source index, so it is capped there.
        const double p = std::min(i * step, static_cast<double>(n - 1));
        // Stopping at n - 2 keeps src[k + 1] inside the array. At the last position f is then 1,
        // which selects the final sample.
        const int k = std::min(static_cast<int>(p), n - 2);
        const double f = p - k;
        out[static_cast<size_t>(i)] = static_cast<float>((1.0 - f) * src[k] + f * src[k + 1]);
    }
    out.back() = src.back();
    return out;
}

// Covers growing, shrinking, equal counts and a single point on either side. Seven points to three
// have a step of 3 and so pick 0, 9 and 18.
TEST(KResampleLinear, SmallCases)
{
    const struct
    {
        std::vector<float> src;
        int dstCount;
        std::vector<float> expected;
    } cases[] = {
        {{0, 1}, 3, {0, 0.5f, 1}},
        {{0, 10, 20}, 2, {0, 20}},
        {{0, 10, 20}, 5, {0, 5, 10, 15, 20}},
        {{3}, 4, {3, 3, 3, 3}},
        {{7, 8, 9}, 1, {7}},
        {{1, 2, 3, 4}, 4, {1, 2, 3, 4}},
        {{0, 3, 6, 9, 12, 15, 18}, 3, {0, 9, 18}},
    };
    for (const auto& c : cases)
    {
        // No expected value is near -100, so an element that was never written fails.
        std::vector<float> dst(static_cast<size_t>(c.dstCount), -100.0f);
        KResampleLinear(dst.data(), c.dstCount, c.src.data(), static_cast<int32_t>(c.src.size()));
        for (size_t i = 0; i < dst.size(); ++i)
            EXPECT_NEAR(dst[i], c.expected[i], 1e-6) << "count " << c.dstCount << " index " << i;
    }
}

TEST(KResampleLinear, FollowsThePlainFormAndKeepsBothEndsExactly)
{
    const int sizes[][2] = {{4096, 8192}, {8192, 4096}, {100, 7}, {7, 100}, {1000, 999}, {2, 8192}};
    for (const auto& s : sizes)
    {
        std::vector<float> src(static_cast<size_t>(s[0]));
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<float>(std::sin(0.013 * static_cast<double>(i)) + 0.1 * static_cast<double>(i % 7));
        // The last value breaks the pattern, so an end that is interpolated or taken from a
        // neighbour shows up.
        src.back() = 0.123456789f;
        std::vector<float> dst(static_cast<size_t>(s[1]));
        KResampleLinear(dst.data(), s[1], src.data(), s[0]);
        const std::vector<float> ref = ReferenceResample(src, s[1]);
        for (size_t i = 0; i < dst.size(); ++i)
            ASSERT_NEAR(dst[i], ref[i], 1e-4) << s[0] << " -> " << s[1] << " at " << i;
        // Comparing the bytes demands that both ends are copied exactly, where the interior is
        // allowed a tolerance of 1e-4.
        EXPECT_EQ(std::memcmp(&dst.front(), &src.front(), sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&dst.back(), &src.back(), sizeof(float)), 0);
    }
}

// A zero or negative count on either side must return before writing, so the -5 markers stay.
TEST(KResampleLinear, CountsBelowOneWriteNothing)
{
    float src[2] = {1, 2};
    float dst[2] = {-5, -5};
    KResampleLinear(dst, 0, src, 2);
    KResampleLinear(dst, 2, src, 0);
    KResampleLinear(dst, -3, src, 2);
    EXPECT_EQ(dst[0], -5);
    EXPECT_EQ(dst[1], -5);
}

TEST(KNormalizeToUnitRange, MapsTheSmallestToZeroAndTheLargestToOne)
{
    const struct
    {
        std::vector<float> src;
        std::vector<float> expected;
    } cases[] = {
        {{2, 4, 6}, {0, 0.5f, 1}},
        {{6, 4, 2}, {1, 0.5f, 0}},
        {{-1, 0, 3}, {0, 0.25f, 1}},
        {{5, -5}, {1, 0}},
    };
    for (const auto& c : cases)
    {
        const int n = static_cast<int>(c.src.size());
        std::vector<float> dst(c.src.size(), 99.0f);
        KNormalizeToUnitRange(dst.data(), c.src.data(), n);
        // The second run uses one array as source and destination. The range must therefore be
        // known before the first element is overwritten.
        std::vector<float> inPlace = c.src;
        KNormalizeToUnitRange(inPlace.data(), inPlace.data(), n);
        for (size_t i = 0; i < dst.size(); ++i)
        {
            EXPECT_NEAR(dst[i], c.expected[i], 1e-6);
            // Exact equality: working in place may not change even the last bit.
            EXPECT_EQ(inPlace[i], dst[i]);
        }
    }
}

TEST(KNormalizeToUnitRange, FollowsThePlainFormOnALongArray)
{
    std::vector<float> src(256);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<float>(std::cos(0.3 * static_cast<double>(i)) * 40.0 + 3.0);
    float low = src[0];
    float high = src[0];
    for (float v : src)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    std::vector<float> dst(src.size());
    KNormalizeToUnitRange(dst.data(), src.data(), 256);
    // The reference subtracts and divides in double, so the tolerance covers only the rounding of
    // the function under test.
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_NEAR(dst[i], (static_cast<double>(src[i]) - low) / (static_cast<double>(high) - low), 1e-6);
}

// A range of zero would mean dividing by zero, so the function has to leave the destination alone,
// as it does for counts below one.
TEST(KNormalizeToUnitRange, AConstantOrEmptyArrayLeavesTheDestinationUntouched)
{
    const float constant[4] = {3, 3, 3, 3};
    float dst[4] = {9, 8, 7, 6};
    KNormalizeToUnitRange(dst, constant, 4);
    EXPECT_EQ(dst[0], 9);
    EXPECT_EQ(dst[3], 6);
    KNormalizeToUnitRange(dst, constant, 0);
    KNormalizeToUnitRange(dst, constant, -1);
    EXPECT_EQ(dst[1], 8);
    // The sum rounds to the next float above 1, so the range is about 1.2e-7 and not zero.
    const float nearlyConstant[2] = {1.0f, 1.0f + 1e-7f};
    KNormalizeToUnitRange(dst, nearlyConstant, 2);  // a real, if tiny, range is still normalised
    EXPECT_EQ(dst[0], 0.0f);
    EXPECT_EQ(dst[1], 1.0f);
}

}  // namespace
