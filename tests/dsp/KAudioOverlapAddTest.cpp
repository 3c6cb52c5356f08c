#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestRandom.h"
#include "dsp/KAudioOverlapAdd.h"
#include "dsp/KSignalWindow.h"

namespace
{

using KTestRandom::Random;

// Runs a function over the padded buffer and records what it was handed.
class Hooked : public KAudioOverlapAdd
{
public:
    void ProcessBuffer(float* buffer, int32_t length) override
    {
        seen.emplace_back(buffer, buffer + length);
        if (process)
            process(buffer, length);
    }
    std::function<void(float*, int32_t)> process;
    std::vector<std::vector<float>> seen;
};

std::vector<float> Stream(KAudioOverlapAdd& o, const std::vector<float>& x, const std::vector<int>& blocks)
{
    std::vector<float> y(x.size());
    size_t pos = 0;
    for (size_t k = 0; pos + static_cast<size_t>(blocks[k % blocks.size()]) <= x.size(); ++k)
    {
        const int n = blocks[k % blocks.size()];
        o.Process(y.data() + pos, x.data() + pos, n);
        pos += static_cast<size_t>(n);
    }
    y.resize(pos);
    return y;
}

// Overlap-add of an impulse response: each block followed by P zeros is convolved with
// h (P + 1 taps) into its own n + P samples; the tails overlap the next block. The
// stream equals the direct convolution, for any block size of at least P.
TEST(KAudioOverlapAdd, OverlapAddOfAnImpulseResponseIsTheDirectConvolution)
{
    const std::vector<float> h = Random(33, 1);
    const int p = static_cast<int>(h.size()) - 1;
    const std::vector<float> x = Random(4000, 2);
    std::vector<double> direct(x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
        for (size_t k = 0; k < h.size() && k <= t; ++k)
            direct[t] += static_cast<double>(h[k]) * x[t - k];

    for (const std::vector<int>& blocks : {std::vector<int>{32}, {33}, {100}, {32, 500, 47}, {4000}})
    {
        Hooked o;
        o.pre = 0;
        o.post = p;
        o.zeroPost = true;
        o.addPost = true;
        o.process = [&](float* b, int32_t length) {
            std::vector<float> in(b, b + length);
            for (int j = 0; j < length; ++j)
            {
                double s = 0.0;
                for (int k = 0; k <= p && k <= j; ++k)
                    s += static_cast<double>(h[static_cast<size_t>(k)]) * in[static_cast<size_t>(j - k)];
                b[j] = static_cast<float>(s);
            }
        };
        const std::vector<float> y = Stream(o, x, blocks);
        for (size_t t = 0; t < y.size(); ++t)
            ASSERT_NEAR(y[t], direct[t], 1e-5) << "first block " << blocks[0] << " sample " << t;
    }
}

// The equalizer's setting: the previous P input samples in front, no zeros behind; with
// a complementary crossfade window over blocks of n = P the stream comes out P later.
TEST(KAudioOverlapAdd, HalfOverlapWithAComplementaryWindowDelaysByThePadding)
{
    const int p = 64;
    KSignalWindow w;
    w.Generate(2 * p, KSignalWindowHann, true);
    Hooked o;
    o.pre = p;
    o.post = 0;
    o.zeroPre = false;
    o.addPre = true;
    o.process = [&](float* b, int32_t length) {
        ASSERT_EQ(length, 2 * p);
        for (int i = 0; i < length; ++i)
            b[i] *= w[i];
    };
    const std::vector<float> x = Random(64 * 40, 3);
    const std::vector<float> y = Stream(o, x, {p});
    for (size_t t = 0; t < y.size(); ++t)
        ASSERT_NEAR(y[t], t < static_cast<size_t>(p) ? 0.0f : x[t - static_cast<size_t>(p)], 1e-6) << t;
    // Each padded buffer was the previous block followed by the new one.
    ASSERT_GE(o.seen.size(), 3u);
    for (int i = 0; i < p; ++i)
    {
        EXPECT_EQ(o.seen[2][static_cast<size_t>(i)], x[static_cast<size_t>(p + i)]);
        EXPECT_EQ(o.seen[2][static_cast<size_t>(p + i)], x[static_cast<size_t>(2 * p + i)]);
    }
}

// The padded buffer for every combination of the zero flags, over two calls.
TEST(KAudioOverlapAdd, PaddingFollowsTheZeroFlags)
{
    const int pre = 2, post = 3, n = 6;
    const std::vector<float> a = {1, 2, 3, 4, 5, 6}, b = {7, 8, 9, 10, 11, 12};
    struct Case
    {
        bool zeroPre, zeroPost;
        std::vector<float> second;  // what the second call hands over
        int saved;
    } cases[] = {
        {true, true, {0, 0, 7, 8, 9, 10, 11, 12, 0, 0, 0}, 0},
        {true, false, {0, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 3},
        {false, true, {5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0}, 2},
        {false, false, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 5},
    };
    for (const Case& c : cases)
    {
        Hooked o;
        o.pre = pre;
        o.post = post;
        o.zeroPre = c.zeroPre;
        o.zeroPost = c.zeroPost;
        std::vector<float> out(n);
        o.Process(out.data(), a.data(), n);
        o.Process(out.data(), b.data(), n);
        ASSERT_EQ(o.seen.size(), 2u);
        EXPECT_EQ(o.seen[1], c.second) << "zeroPre " << c.zeroPre << " zeroPost " << c.zeroPost;
        EXPECT_EQ(o.GetSaved().Count(), c.saved);
        EXPECT_EQ(o.GetTail().Count(), pre + post);
    }
}

// The output assembly for the add flags. Padding 2 in front and 1 behind, zeros on both
// sides, and a hook that adds 100: the first buffer becomes [100 100 101 .. 106 100]
// (tail {105, 106, 100}), the second [100 100 110 .. 160 100].
TEST(KAudioOverlapAdd, OutputAddsTheTailWhereTheFlagsSay)
{
    const std::vector<float> a = {1, 2, 3, 4, 5, 6}, b = {10, 20, 30, 40, 50, 60};
    for (int flags = 0; flags < 4; ++flags)
    {
        const bool addPre = (flags & 1) != 0, addPost = (flags & 2) != 0;
        Hooked o;
        o.pre = 2;
        o.post = 1;
        o.addPre = addPre;
        o.addPost = addPost;
        o.process = [](float* buf, int32_t length) {
            for (int i = 0; i < length; ++i)
                buf[i] += 100.0f;
        };
        std::vector<float> out(6);
        o.Process(out.data(), a.data(), 6);
        o.Process(out.data(), b.data(), 6);
        const std::vector<float> expect = {
            addPre ? 205.0f : 105.0f, addPre ? 206.0f : 106.0f, addPost ? 210.0f : 110.0f, 120.0f, 130.0f, 140.0f};
        EXPECT_EQ(out, expect) << "addPre " << addPre << " addPost " << addPost;
        EXPECT_EQ(o.GetTail()[0], 150.0f);
        EXPECT_EQ(o.GetTail()[2], 100.0f);
    }
}

TEST(KAudioOverlapAdd, BlocksShorterThanThePaddingGiveSilence)
{
    Hooked o;
    o.pre = 4;
    o.post = 4;
    std::vector<float> x(8, 1.0f), y(8, 5.0f);
    o.Process(y.data(), x.data(), 7);
    EXPECT_EQ(y, (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 5}));
    EXPECT_TRUE(o.seen.empty());
    EXPECT_EQ(o.GetTail().Count(), 0);
    o.Process(y.data(), x.data(), 8);
    EXPECT_EQ(o.seen.size(), 1u);
}

TEST(KAudioOverlapAdd, InPlaceEqualsOutOfPlace)
{
    const std::vector<float> x = Random(3000, 9);
    auto configure = [](Hooked& o) {
        o.pre = 16;
        o.post = 8;
        o.zeroPre = false;
        o.zeroPost = false;
        o.process = [](float* b, int32_t length) {
            for (int i = 0; i < length; ++i)
                b[i] *= 0.5f;
        };
    };
    Hooked a, b;
    configure(a);
    configure(b);
    std::vector<float> outOfPlace(x.size()), inPlace = x;
    for (size_t pos = 0; pos + 100 <= x.size(); pos += 100)
    {
        a.Process(outOfPlace.data() + pos, x.data() + pos, 100);
        b.Process(inPlace.data() + pos, inPlace.data() + pos, 100);
    }
    EXPECT_EQ(outOfPlace, inPlace);
}

TEST(KAudioOverlapAdd, ReleaseAndClear)
{
    Hooked o;
    o.pre = 3;
    o.zeroPre = false;
    std::vector<float> x(10, 1.0f), y(10);
    o.Process(y.data(), x.data(), 10);
    EXPECT_EQ(o.GetSaved()[0], 1.0f);
    o.ClearBuffers();
    EXPECT_EQ(o.GetSaved().Count(), 3);
    EXPECT_EQ(o.GetSaved()[0], 0.0f);
    EXPECT_EQ(o.GetTail()[2], 0.0f);
    o.ReleaseBuffers();
    EXPECT_EQ(o.GetSaved().Count(), 0);
    EXPECT_EQ(o.GetTail().Capacity(), 0);
    // Changed padding after the release: the lists follow.
    o.pre = 5;
    o.post = 2;
    o.Process(y.data(), x.data(), 10);
    EXPECT_EQ(o.GetTail().Count(), 7);
    EXPECT_EQ(o.GetSaved().Count(), 5);
}

class Halver : public KAudioOverlapAdd
{
public:
    void ProcessBuffer(float* buffer, int32_t length) override
    {
        for (int i = 0; i < length; ++i)
            buffer[i] *= 0.5f;
    }
};

TEST(KAudioOverlapAdd, AReservedProcessorAllocatesNothing)
{
    Halver o;
    o.pre = 256;
    o.zeroPre = false;
    o.Reserve(1024);
    const float* work = o.GetWork().Items();
    const float* tail = o.GetTail().Items();
    const float* saved = o.GetSaved().Items();
    const std::vector<float> x = Random(1024 * 20, 4);
    std::vector<float> y(x.size());
    KTestAllocations::Scope scope;
    for (int n : {1024, 300, 256, 1000})
        for (size_t pos = 0; pos + static_cast<size_t>(n) <= x.size(); pos += static_cast<size_t>(n))
            o.Process(y.data() + pos, x.data() + pos, n);
    EXPECT_EQ(scope.Made(), 0);
    // The lists (C run-time memory) kept their blocks.
    EXPECT_EQ(o.GetWork().Items(), work);
    EXPECT_EQ(o.GetTail().Items(), tail);
    EXPECT_EQ(o.GetSaved().Items(), saved);
}

}  // namespace
