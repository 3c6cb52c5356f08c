/*
 * Exercises KFloatRingBuffer as a store, through Push and Peek, and as a delay line, through
 * Delay. Position is the slot the next sample goes to and is shared by both uses, so the tests
 * check it along with the samples. Most input is a ramp, where each value tells when it was
 * pushed. The delay test runs random signals through many block sizes and also requires that no
 * memory is allocated while it runs.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "dsp/KFloatRingBuffer.h"

namespace
{

// Gives n consecutive values from start; small whole numbers are exact in float, so results can be
// compared for equality.
std::vector<float> Ramp(int n, float start)
{
    std::vector<float> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), start);
    return v;
}

TEST(KFloatRingBuffer, StartsSilentAtPositionZero)
{
    KFloatRingBuffer r;
    r.SetLength(6);
    EXPECT_EQ(r.Length(), 6);
    EXPECT_EQ(r.Position(), 0);
    // The 9s make sure that the zeros found afterwards were written by Peek.
    std::vector<float> out(6, 9.0f);
    r.Peek(out.data(), 6);
    EXPECT_EQ(out, std::vector<float>(6, 0.0f));
}

TEST(KFloatRingBuffer, PushAndPeekWrapAround)
{
    KFloatRingBuffer r;
    r.SetLength(4);
    const std::vector<float> a = Ramp(3, 1.0f), b = Ramp(3, 4.0f);
    r.Push(a.data(), 3);
    EXPECT_EQ(r.Position(), 3);
    r.Push(b.data(), 3);  // 4 at slot 3, 5 and 6 wrap to slots 0 and 1
    EXPECT_EQ(r.Position(), 2);
    std::vector<float> out(4);
    r.Peek(out.data(), 4);
    EXPECT_EQ(out, (std::vector<float>{3, 4, 5, 6}));  // oldest first
    EXPECT_EQ(r.Position(), 2);
    // Exactly full: a push of L comes back to the same position.
    const std::vector<float> c = Ramp(4, 10.0f);
    r.Push(c.data(), 4);
    EXPECT_EQ(r.Position(), 2);
    r.Peek(out.data(), 4);
    EXPECT_EQ(out, c);
    // Longer than the ring: the last L samples remain, as one by one.
    const std::vector<float> d = Ramp(7, 20.0f);
    r.Push(d.data(), 7);
    // The position advances by the full count although only four samples are kept: (2 + 7) % 4 =
    // 1. Skipping the samples that do not fit must not change where the next one lands.
    EXPECT_EQ(r.Position(), (2 + 7) % 4);
    r.Peek(out.data(), 4);
    EXPECT_EQ(out, (std::vector<float>{23, 24, 25, 26}));
    // A peek longer than the ring repeats it.
    std::vector<float> twice(6);
    r.Peek(twice.data(), 6);
    EXPECT_EQ(twice, (std::vector<float>{23, 24, 25, 26, 23, 24}));
}

// The delay must be the same in place and out of place, for block sizes below, equal to
// and above L, and equal the signal L samples earlier.
TEST(KFloatRingBuffer, DelayInPlaceAndOutOfPlaceAgree)
{
    for (int length : {1, 5, 16, 100, 128, 300})
        for (const std::vector<int>& blocks : {std::vector<int>{1},
                                               {length},
                                               {length - 1 > 0 ? length - 1 : 1, length + 1},
                                               {3 * length + 7},
                                               {129, 15, 2, 600}})
        {
            // Ring a writes to a separate output and ring b overwrites its input. Both see the
            // same signal in the same blocks.
            KFloatRingBuffer a, b;
            a.SetLength(length);
            b.SetLength(length);
            std::mt19937 rng(static_cast<uint32_t>(length));
            std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
            std::vector<float> x(5000);
            for (float& v : x)
                v = dist(rng);
            std::vector<float> outOfPlace(x.size()), inPlace = x;
            // Opened after all vectors exist, so the count covers only what the Delay calls
            // allocate.
            KTestAllocations::Scope scope;
            size_t pos = 0;
            for (size_t k = 0; pos < x.size(); ++k)
            {
                // The block sizes are used in rotation, and the last block is cut to what is left
                // of the signal.
                const int n = std::min<int>(blocks[k % blocks.size()], static_cast<int>(x.size() - pos));
                a.Delay(x.data() + pos, outOfPlace.data() + pos, n);
                b.Delay(inPlace.data() + pos, inPlace.data() + pos, n);
                pos += static_cast<size_t>(n);
            }
            EXPECT_EQ(scope.Made(), 0);
            ASSERT_EQ(outOfPlace, inPlace) << "L " << length << " first block " << blocks[0];
            // A delay only moves samples, so equality is exact: the first L outputs are the
            // silence the ring started with, then the input follows.
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(outOfPlace[i], i < static_cast<size_t>(length) ? 0.0f : x[i - static_cast<size_t>(length)])
                    << "L " << length << " i " << i;
            // The position is the number of samples seen modulo L: 5000 % 300 = 200.
            EXPECT_EQ(a.Position(), static_cast<int>(x.size() % static_cast<size_t>(length)));
            EXPECT_EQ(b.Position(), a.Position());
        }
}

// A ring of length 0 delays by nothing: Delay copies, Push drops its input and Peek writes zeros.
// This has to hold both before any SetLength and after shrinking to 0, where a modulo by the
// length would divide by zero.
TEST(KFloatRingBuffer, AnEmptyRingPassesThrough)
{
    KFloatRingBuffer r;
    const std::vector<float> x = Ramp(10, 1.0f);
    std::vector<float> y(10);
    r.Delay(x.data(), y.data(), 10);
    EXPECT_EQ(y, x);
    r.Push(x.data(), 10);
    std::vector<float> z(3, 5.0f);
    r.Peek(z.data(), 3);
    EXPECT_EQ(z, std::vector<float>(3, 0.0f));
    r.SetLength(4);
    r.SetLength(0);
    EXPECT_EQ(r.Length(), 0);
    r.Delay(x.data(), y.data(), 10);
    EXPECT_EQ(y, x);
}

TEST(KFloatRingBuffer, ClearAndResizeSilenceTheRing)
{
    KFloatRingBuffer r;
    r.SetLength(3);
    const std::vector<float> x = Ramp(5, 1.0f);
    // Five samples in a ring of three leave it full and at position 2, so Clear has both samples
    // and a position to reset.
    r.Push(x.data(), 5);
    r.Clear();
    EXPECT_EQ(r.Position(), 0);
    std::vector<float> out(3, 1.0f);
    r.Peek(out.data(), 3);
    EXPECT_EQ(out, std::vector<float>(3, 0.0f));
    r.Push(x.data(), 3);
    // Resizing discards the three samples just pushed; none of them may show up in the longer
    // ring.
    r.SetLength(8);
    out.assign(8, 1.0f);
    r.Peek(out.data(), 8);
    EXPECT_EQ(out, std::vector<float>(8, 0.0f));
    // Copies own their samples.
    r.Push(x.data(), 2);
    KFloatRingBuffer copy = r;
    r.Clear();
    // SetLength put the position back to 0, so the two samples went to slots 0 and 1. Clearing the
    // original must not reach the copy.
    EXPECT_EQ(copy.Data()[0], 1.0f);
    EXPECT_EQ(copy.Position(), 2);
}

}  // namespace
