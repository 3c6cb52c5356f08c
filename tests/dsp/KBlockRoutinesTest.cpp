/*
 * Checks the elementwise float routines for mid/side coding, addition and filling against plain
 * loops written in the tests. Results are mostly compared exactly, so a faster implementation must
 * round just as the plain expression does. The routines must also work when an output is one of
 * the inputs, and must not write past the given length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/KBlockRoutines.h"

namespace
{

// A sine of amplitude 0.8 around the offset; n = 0 gives an empty vector.
std::vector<float> Signal(int n, double frequency, double offset)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(std::sin(frequency * i) * 0.8 + offset);
    return v;
}

TEST(KMidSide, EncodeAndDecodeFollowThePlainForm)
{
    const int n = 37;
    const std::vector<float> left = Signal(n, 0.1, 0.05);
    const std::vector<float> right = Signal(n, 0.27, -0.2);
    std::vector<float> mid(n), side(n);
    KMidSideEncode(mid.data(), side.data(), left.data(), right.data(), n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(mid[i], (left[i] + right[i]) * 0.5f);
        EXPECT_EQ(side[i], (left[i] - right[i]) * 0.5f);
    }
    std::vector<float> l(n), r(n);
    KMidSideDecode(l.data(), r.data(), mid.data(), side.data(), n);
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(l[i], mid[i] + side[i]);
        EXPECT_EQ(r[i], mid[i] - side[i]);
        // The round trip is only close, since the halved sums were rounded to float. In exact
        // numbers, 0.5 and 0.25 give mid 0.375 and side 0.125, and back 0.5 and 0.25.
        EXPECT_NEAR(l[i], left[i], 1e-6);
        EXPECT_NEAR(r[i], right[i], 1e-6);
    }
}

TEST(KMidSide, InPlaceFormsGiveTheSameAsSeparateBuffers)
{
    const int n = 64;
    const std::vector<float> left = Signal(n, 0.05, 0.3);
    const std::vector<float> right = Signal(n, 0.4, 0.0);
    std::vector<float> mid(n), side(n);
    KMidSideEncode(mid.data(), side.data(), left.data(), right.data(), n);

    std::vector<float> a = left, b = right;
    KMidSideEncode(a.data(), b.data(), a.data(), b.data(), n);
    EXPECT_EQ(a, mid);
    EXPECT_EQ(b, side);
    // Crossed: the outputs overwrite the other input.
    std::vector<float> c = left, d = right;
    // Mid lands on the right input and side on the left, so both inputs of a position must be read
    // before either output is written.
    KMidSideEncode(d.data(), c.data(), c.data(), d.data(), n);
    EXPECT_EQ(d, mid);
    EXPECT_EQ(c, side);

    std::vector<float> l(n), r(n);
    KMidSideDecode(l.data(), r.data(), mid.data(), side.data(), n);
    // The buffers a and b hold mid and side from the in-place encoding above.
    KMidSideDecode(a.data(), b.data(), a.data(), b.data(), n);
    EXPECT_EQ(a, l);
    EXPECT_EQ(b, r);
}

TEST(KFloatArrayAdd, AddsElementwiseAlsoInPlace)
{
    const int sizes[] = {0, 1, 3, 16, 1001};
    for (int n : sizes)
    {
        const std::vector<float> a = Signal(n, 0.2, 1.0);
        const std::vector<float> b = Signal(n, 0.7, -0.5);
        // One element more than needed: the 42 behind the end must survive, also for n = 0, where
        // it is the whole buffer.
        std::vector<float> dst(static_cast<size_t>(n) + 1, 42.0f);
        KFloatArrayAdd(dst.data(), a.data(), b.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(dst[i], a[i] + b[i]);
        EXPECT_EQ(dst[static_cast<size_t>(n)], 42.0f);
        std::vector<float> inPlace = a;
        KFloatArrayAdd(inPlace.data(), inPlace.data(), b.data(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(inPlace[i], dst[i]);
    }
}

TEST(KFill32, SetsExactlyThirtyTwoValues)
{
    std::vector<float> v(40, -1.0f);
    // Starting at 4, the fill covers indices 4 to 35; the four values on either side must stay at
    // -1.
    KFill32(v.data() + 4, 0.25f);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(v[i], i >= 4 && i < 36 ? 0.25f : -1.0f) << i;
}

}  // namespace
