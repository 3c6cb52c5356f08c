/*
 * Tests a sample queue that appends at the back and reads from the front. Most inputs are ramps of
 * whole numbers, so a lost, repeated or misplaced sample shows up as a wrong value and floats can
 * be compared exactly. Beyond the stream itself, the tests pin down the storage: when it grows,
 * when it stays put, and when queued samples move to its front.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/KException.h"
#include "dsp/KArrayQueue.h"

namespace
{

// Call it with n above the queued length. The buffer is prefilled with -7, a value the tests never
// queue, and is checked after the exception: with 10 samples queued and 11 asked for, not even the
// 10 available ones may be copied.
void ExpectUnderflow(KArrayQueue<float>& q, int n)
{
    std::vector<float> dst(static_cast<size_t>(n) + 1, -7.0f);
    try
    {
        q.Read(dst.data(), n);
        FAIL() << "no exception reading " << n;
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Not enough data in the queue."));
        EXPECT_EQ(e.GetCode(), 0);
        EXPECT_TRUE(e.GetContext().IsEmpty());
    }
    for (float v : dst)
        EXPECT_EQ(v, -7.0f);
}

std::vector<float> Ramp(int n, float start)
{
    std::vector<float> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), start);
    return v;
}

TEST(KArrayQueue, AnEmptyQueueHasNothingToRead)
{
    KArrayQueue<float> q;
    EXPECT_EQ(q.Length(), 0);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(q.Capacity(), 0);
    ExpectUnderflow(q, 1);
    float x = 3.0f;
    q.Read(&x, 0);  // nothing asked, nothing raised
    EXPECT_EQ(x, 3.0f);
}

TEST(KArrayQueue, ReadingExactlyTheQueuedLengthEmptiesIt)
{
    KArrayQueue<float> q;
    const std::vector<float> a = Ramp(10, 1.0f);
    q.Write(a.data(), 10);
    EXPECT_EQ(q.Length(), 10);
    ExpectUnderflow(q, 11);
    // The failed read changed nothing.
    EXPECT_EQ(q.Length(), 10);
    std::vector<float> out(10);
    q.Read(out.data(), 10);
    EXPECT_EQ(out, a);
    EXPECT_EQ(q.Length(), 0);
    ExpectUnderflow(q, 1);
}

TEST(KArrayQueue, OldestSamplesComeFirstAndStayAtTheFront)
{
    KArrayQueue<float> q;
    // The two ramps join up, 0 to 4 and 5 to 11, so the two -1 samples written between them are
    // the only break in the sequence.
    const std::vector<float> a = Ramp(5, 0.0f), b = Ramp(7, 5.0f);
    q.Write(a.data(), 5);
    q.WriteRepeated(-1.0f, 2);
    q.Write(b.data(), 7);
    EXPECT_EQ(q.Length(), 14);
    std::vector<float> out(3);
    q.Read(out.data(), 3);
    EXPECT_EQ(out, (std::vector<float>{0, 1, 2}));
    // The rest moved to the front.
    EXPECT_EQ(q.Data()[0], 3.0f);
    EXPECT_EQ(q.Data()[2], -1.0f);
    out.resize(11);
    q.Read(out.data(), 11);
    EXPECT_EQ(out, (std::vector<float>{3, 4, -1, -1, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(q.IsEmpty());
}

// Primed with N zeros and then written and read n per call, a queue is a delay of N.
TEST(KArrayQueue, APrimedQueueDelaysByItsPriming)
{
    for (int prime : {1, 100, 4096})
        for (int n : {1, 3, 64, 100, 1000, 5000})
        {
            KArrayQueue<float> q;
            q.WriteRepeated(0.0f, prime);
            const std::vector<float> x = Ramp(12000, 1.0f);
            std::vector<float> y(x.size());
            // Only whole blocks are streamed. With n = 5000 two blocks fit into 12000 samples, so
            // done is 10000 below and the rest of y is not compared.
            for (size_t pos = 0; pos + static_cast<size_t>(n) <= x.size(); pos += static_cast<size_t>(n))
            {
                // The write has to come first: with a priming of 1 and n = 5000, reading first
                // would ask for more than is queued.
                q.Write(x.data() + pos, n);
                q.Read(y.data() + pos, n);
                ASSERT_EQ(q.Length(), prime);
            }
            const size_t done = x.size() / static_cast<size_t>(n) * static_cast<size_t>(n);
            for (size_t i = 0; i < done; ++i)
                ASSERT_EQ(y[i], i < static_cast<size_t>(prime) ? 0.0f : x[i - static_cast<size_t>(prime)])
                    << "prime " << prime << " n " << n << " i " << i;
        }
}

TEST(KArrayQueue, StorageGrowsToPowersOfTwoAndThenStays)
{
    KArrayQueue<float> q;
    q.WriteRepeated(1.0f, 2);
    EXPECT_EQ(q.Capacity(), 2);
    q.WriteRepeated(1.0f, 1);
    EXPECT_EQ(q.Capacity(), 4);
    q.Reserve(1000);
    EXPECT_EQ(q.Capacity(), 1024);  // room for length 3 + 1000
    // Comparing the address also catches a reallocation that ends at the same capacity. The loop
    // never queues more than 3 + 500 samples, well within 1024.
    const float* storage = q.Storage().Items();
    // Steady state at the reserved size: no reallocation.
    std::vector<float> block(500, 2.0f), out(500);
    for (int i = 0; i < 100; ++i)
    {
        q.Write(block.data(), 500);
        q.Read(out.data(), 500);
    }
    EXPECT_EQ(q.Storage().Items(), storage);
    EXPECT_EQ(q.Capacity(), 1024);
    // Reads never shrink it.
    out.resize(3);
    q.Read(out.data(), 3);
    EXPECT_EQ(q.Capacity(), 1024);
}

TEST(KArrayQueue, ResetDiscardAndZero)
{
    KArrayQueue<float> q;
    const std::vector<float> a = Ramp(8, 1.0f);
    q.Write(a.data(), 8);
    q.Discard(3);
    EXPECT_EQ(q.Length(), 5);
    EXPECT_EQ(q.Data()[0], 4.0f);
    q.ZeroContents();
    EXPECT_EQ(q.Length(), 5);
    EXPECT_EQ(q.Data()[4], 0.0f);
    // Unlike Read, Discard accepts a count above the queued length and just empties the queue.
    q.Discard(50);
    EXPECT_EQ(q.Length(), 0);
    q.Write(a.data(), 8);
    q.Reset();
    EXPECT_EQ(q.Length(), 0);
    EXPECT_GE(q.Capacity(), 8);
    q.Write(a.data(), 0);
    // Zero and negative counts append nothing and raise nothing.
    q.Write(a.data(), -4);
    q.WriteRepeated(1.0f, -1);
    EXPECT_EQ(q.Length(), 0);
    q.Release();
    EXPECT_EQ(q.Capacity(), 0);
}

TEST(KArrayQueue, CopiesAreIndependent)
{
    KArrayQueue<float> q;
    const std::vector<float> a = Ramp(4, 1.0f);
    q.Write(a.data(), 4);
    KArrayQueue<float> copy = q;
    std::vector<float> out(4);
    // Draining the original first shows that the copy keeps its own length and samples.
    q.Read(out.data(), 4);
    EXPECT_EQ(copy.Length(), 4);
    copy.Read(out.data(), 4);
    EXPECT_EQ(out, a);
}

}  // namespace

// A delay line of L samples in storage of 2L: a read leaves the samples where they are, and the
// queued samples move to the front only when an append finds no room behind them, once per L
// samples appended, while the stream stays exact.
TEST(KArrayQueue, DelayLineMovesItsSamplesOncePerItsLength)
{
    constexpr int L = 1024;
    constexpr int Block = 64;
    KArrayQueue<float> q;
    q.Reserve(2 * L);
    q.WriteRepeated(0.0f, L);
    ASSERT_EQ(q.Capacity(), 2 * L);
    const float* storage = q.Storage().Items();

    int compactions = 0;
    std::vector<float> in(Block), out(Block);
    float next = 1.0f;
    // Each of the 160 blocks advances the read offset by 64. At b = 16 it is 1024 and the 1024
    // queued samples end at 2048, so the write finds no room and moves them to the front. That
    // repeats every 16 blocks, up to b = 144: nine moves, the 10 - 1 expected below.
    for (int b = 0; b < 10 * L / Block; ++b)
    {
        for (float& v : in)
            v = next++;
        // Taken before the write, because the read further down moves Data() as well and would
        // hide which step caused the change.
        const float* oldest = q.Data();
        q.Write(in.data(), Block);
        if (q.Data() != oldest)
        {
            ++compactions;
            EXPECT_EQ(q.ReadOffset(), 0);
        }
        q.Read(out.data(), Block);
        EXPECT_EQ(q.Data(), q.Storage().Items() + q.ReadOffset());
        // The input counts up from 1 and comes out L samples late, so block b starts with b * 64 -
        // 1023. Values of zero or less stand for the priming zeros: block 0 is silent, and block
        // 16 starts with 1.
        const float first = static_cast<float>(b * Block - L + 1);
        for (int i = 0; i < Block; ++i)
            ASSERT_EQ(out[i], first + i > 0.0f ? first + i : 0.0f) << "block " << b << " sample " << i;
    }
    EXPECT_EQ(q.Storage().Items(), storage);
    EXPECT_EQ(compactions, 10 - 1);
    EXPECT_EQ(q.Length(), L);
}

TEST(KArrayQueue, CompactMovesTheQueuedSamplesToTheFront)
{
    KArrayQueue<float> q;
    const std::vector<float> a = Ramp(8, 1.0f);
    q.Write(a.data(), 8);
    // Discarding only advances the offset: 6, 7 and 8 stay at positions 5 to 7 until Compact moves
    // them.
    q.Discard(5);
    EXPECT_EQ(q.ReadOffset(), 5);
    q.Compact();
    EXPECT_EQ(q.ReadOffset(), 0);
    ASSERT_EQ(q.Length(), 3);
    EXPECT_EQ(q.Storage().Items()[0], 6.0f);
    EXPECT_EQ(q.Data()[2], 8.0f);
    // Emptying the queue starts its storage afresh.
    q.Discard(3);
    EXPECT_EQ(q.ReadOffset(), 0);
}
