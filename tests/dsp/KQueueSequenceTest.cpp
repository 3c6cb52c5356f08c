// Seeded random sequences of block sizes through the sample containers and the block
// processors, against simple references: no container may lose, repeat or reorder a
// sample whatever sizes the host chooses, including empty and one-sample blocks and
// blocks longer than the storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "core/KException.h"
#include "dsp/KArrayQueue.h"
#include "dsp/KAudioFFTProcessor.h"
#include "dsp/KAudioOverlapAdd.h"
#include "dsp/KFloatRingBuffer.h"

namespace
{

// Sample values that tell their position: a read of the wrong sample cannot pass.
struct Source
{
    float next = 1.0f;
    std::vector<float> Take(int n)
    {
        std::vector<float> v(static_cast<size_t>(std::max(n, 0)));
        for (float& x : v)
        {
            x = next;
            next += 1.0f;
            if (next > 16000000.0f)  // stays exact in float
                next = 1.0f;
        }
        return v;
    }
};

// Index of the first element of [first, last) that differs from the range at other;
// last - first when none does (bit-exact: the containers only move samples).
template <class It, class Other>
size_t FirstDifference(It first, It last, Other other)
{
    return static_cast<size_t>(std::mismatch(first, last, other).first - first);
}

// A block size: mostly small, often 0 or 1, sometimes far larger than `large`.
int BlockSize(std::mt19937& rng, int large)
{
    switch (std::uniform_int_distribution<int>(0, 9)(rng))
    {
    case 0: return 0;
    case 1: return 1;
    case 2: return std::uniform_int_distribution<int>(2, 16)(rng);
    case 3: return large;
    case 4: return large + std::uniform_int_distribution<int>(1, 3 * large)(rng);
    default: return std::uniform_int_distribution<int>(0, large)(rng);
    }
}

// ---------------------------------------------------------------- KArrayQueue

// Writes, repeated writes, reads (too long ones included) and discards in random
// sizes: after every step the queue holds exactly what a deque holds.
TEST(KQueueSequence, ArrayQueueMatchesADeque)
{
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        std::mt19937 rng(seed);
        KArrayQueue<float> q;
        std::deque<float> ref;
        Source source;
        for (int step = 0; step < 300; ++step)
        {
            // Often larger than what the storage holds, so it has to grow mid-sequence
            // (to several thousand samples).
            const int large = std::clamp(q.Capacity(), 8, 2048);
            int n = BlockSize(rng, large);
            switch (std::uniform_int_distribution<int>(0, 5)(rng))
            {
            case 0:
            case 1:
            {
                const std::vector<float> block = source.Take(n);
                q.Write(block.data(), n);
                ref.insert(ref.end(), block.begin(), block.end());
                break;
            }
            case 2:
            {
                const float v = -source.Take(1)[0];
                q.WriteRepeated(v, n);
                ref.insert(ref.end(), static_cast<size_t>(n), v);
                break;
            }
            case 3:
            case 4:
            {
                // Half the reads ask for what is there at most, half for anything.
                if (std::uniform_int_distribution<int>(0, 1)(rng) == 1)
                    n = std::uniform_int_distribution<int>(0, static_cast<int>(ref.size()))(rng);
                std::vector<float> out(static_cast<size_t>(n) + 1, 0.5f);
                if (n > static_cast<int>(ref.size()))
                {
                    EXPECT_THROW(q.Read(out.data(), n), KException);
                    ASSERT_EQ(out[0], 0.5f) << "a failed read wrote to its destination";
                    break;
                }
                q.Read(out.data(), n);
                const size_t bad = FirstDifference(out.begin(), out.begin() + n, ref.begin());
                ASSERT_EQ(bad, static_cast<size_t>(n)) << "seed " << seed << " step " << step << " read index " << bad;
                ref.erase(ref.begin(), ref.begin() + n);
                ASSERT_EQ(out[static_cast<size_t>(n)], 0.5f) << "read past n";
                break;
            }
            default:
            {
                q.Discard(n);
                ref.erase(ref.begin(), ref.begin() + std::min<size_t>(static_cast<size_t>(n), ref.size()));
                break;
            }
            }
            ASSERT_EQ(q.Length(), static_cast<int>(ref.size())) << "seed " << seed << " step " << step;
            ASSERT_GE(q.Capacity(), q.Length());
            // The rest of the queue survives the moves to the front.
            const size_t bad = FirstDifference(q.Data(), q.Data() + q.Length(), ref.begin());
            ASSERT_EQ(bad, ref.size()) << "seed " << seed << " step " << step << " queued index " << bad;
        }
        // Everything still queued comes out in order.
        std::vector<float> rest(ref.size());
        q.Read(rest.data(), static_cast<int>(rest.size()));
        ASSERT_TRUE(std::equal(rest.begin(), rest.end(), ref.begin())) << "seed " << seed;
        EXPECT_TRUE(q.IsEmpty());
    }
}

// The equalizer's use: a queue primed with a latency, then each callback writes n and
// reads n for random n. The stream comes out delayed by exactly the priming.
TEST(KQueueSequence, PrimedQueueIsADelayForAnySequenceOfBlocks)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 rng(seed);
        const int latency = std::uniform_int_distribution<int>(0, 3000)(rng);
        KArrayQueue<float> q;
        q.WriteRepeated(0.0f, latency);
        Source source;
        std::vector<float> in, out;
        for (int step = 0; step < 200; ++step)
        {
            const int n = BlockSize(rng, 512);
            const std::vector<float> block = source.Take(n);
            std::vector<float> got(static_cast<size_t>(n));
            q.Write(block.data(), n);
            q.Read(got.data(), n);
            in.insert(in.end(), block.begin(), block.end());
            out.insert(out.end(), got.begin(), got.end());
            ASSERT_EQ(q.Length(), latency);
        }
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < static_cast<size_t>(latency) ? 0.0f : in[i - static_cast<size_t>(latency)])
                << "seed " << seed << " latency " << latency << " sample " << i;
    }
}

// ---------------------------------------------------------------- KFloatRingBuffer

// A ring of L against a deque of L samples: Push appends and drops the oldest, Peek
// reads the deque from its front (cyclically past L), Delay exchanges each sample with
// the oldest; in place and out of place at random, in blocks below, at and far above L.
TEST(KQueueSequence, RingBufferMatchesADequeOfItsLength)
{
    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        std::mt19937 rng(seed);
        const int lengths[] = {1, 2, 3, 15, 16, 17, 127, 128, 129, 1000};
        const int length = lengths[seed % std::size(lengths)];
        KFloatRingBuffer ring;
        ring.SetLength(length);
        std::deque<float> ref(static_cast<size_t>(length), 0.0f);
        Source source;
        int64_t pushed = 0;
        for (int step = 0; step < 200; ++step)
        {
            const int n = BlockSize(rng, length);
            switch (std::uniform_int_distribution<int>(0, 3)(rng))
            {
            case 0:
            {
                const std::vector<float> block = source.Take(n);
                ring.Push(block.data(), n);
                for (float v : block)
                {
                    ref.pop_front();
                    ref.push_back(v);
                }
                pushed += n;
                break;
            }
            case 1:
            {
                std::vector<float> out(static_cast<size_t>(n) + 1, 0.5f);
                ring.Peek(out.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[static_cast<size_t>(i)], ref[static_cast<size_t>(i % length)])
                        << "seed " << seed << " L " << length << " step " << step << " i " << i;
                ASSERT_EQ(out[static_cast<size_t>(n)], 0.5f);
                break;
            }
            default:
            {
                const bool inPlace = std::uniform_int_distribution<int>(0, 1)(rng) == 1;
                const std::vector<float> block = source.Take(n);
                std::vector<float> buffer = block, out(static_cast<size_t>(n) + 1, 0.5f);
                if (inPlace)
                    ring.Delay(buffer.data(), buffer.data(), n);
                else
                    ring.Delay(block.data(), out.data(), n);
                const float* got = inPlace ? buffer.data() : out.data();
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_EQ(got[i], ref.front()) << "seed " << seed << " L " << length << " step " << step
                                                   << " in place " << inPlace << " i " << i;
                    ref.pop_front();
                    ref.push_back(block[static_cast<size_t>(i)]);
                }
                if (!inPlace)
                {
                    ASSERT_EQ(out[static_cast<size_t>(n)], 0.5f);
                }
                pushed += n;
                break;
            }
            }
            ASSERT_EQ(ring.Position(), static_cast<int>(pushed % length)) << "seed " << seed << " step " << step;
        }
    }
}

// ---------------------------------------------------------------- KAudioOverlapAdd

// A crossfade over the c = pre + post context samples: the first c of each padded
// buffer fade in, the last c fade out, with complementary gains. Whatever the block
// length n >= c, consecutive buffers then sum back to the input, delayed by c.
class Crossfade : public KAudioOverlapAdd
{
public:
    void ProcessBuffer(float* buffer, int32_t length) override
    {
        ++calls;
        lengths.push_back(length);
        const int c = pre + post;
        for (int i = 0; i < c; ++i)
        {
            const float up = static_cast<float>(i + 1) / static_cast<float>(c + 1);
            buffer[i] *= up;
            buffer[length - c + i] *= 1.0f - up;
        }
    }
    int calls = 0;
    std::vector<int> lengths;
};

// Noise in -1 .. 1.
std::vector<float> Wave(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

// With the context taken from the input (no zero padding on either side) the output
// is the input delayed by pre + post for any sequence of blocks of at least that many
// samples; each padded buffer is the block plus its context, n + c long.
TEST(KQueueSequence, OverlapAddWithInputContextIsADelayForAnyBlockSequence)
{
    for (uint32_t seed = 1; seed <= 30; ++seed)
    {
        std::mt19937 rng(seed);
        Crossfade o;
        o.pre = std::uniform_int_distribution<int>(1, 64)(rng);
        // The equalizer's configuration (post 0) in every other run.
        o.post = seed % 2 == 0 ? 0 : std::uniform_int_distribution<int>(0, 32)(rng);
        o.zeroPre = false;
        o.zeroPost = false;
        o.addPre = true;
        o.addPost = true;
        const int c = o.pre + o.post;
        std::vector<float> in, out;
        std::vector<int> sizes;
        for (int step = 0; step < 120; ++step)
        {
            const int n = c + BlockSize(rng, 4 * c);
            const std::vector<float> block = Wave(n, rng);
            std::vector<float> got(static_cast<size_t>(n), 99.0f);
            // In place in a third of the calls.
            if (step % 3 == 0)
            {
                got = block;
                o.Process(got.data(), got.data(), n);
            }
            else
                o.Process(got.data(), block.data(), n);
            in.insert(in.end(), block.begin(), block.end());
            out.insert(out.end(), got.begin(), got.end());
            sizes.push_back(n);
        }
        ASSERT_EQ(o.calls, static_cast<int>(sizes.size()));
        for (size_t k = 0; k < sizes.size(); ++k)
            ASSERT_EQ(o.lengths[k], sizes[k] + c);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], i < static_cast<size_t>(c) ? 0.0f : in[i - static_cast<size_t>(c)], 1e-6)
                << "seed " << seed << " pre " << o.pre << " post " << o.post << " sample " << i;
    }
}

// An FIR through zero-padded blocks (pre 0, post = taps - 1, zeros behind): the
// stream is the direct convolution, whatever the block sizes.
class Convolver : public KAudioOverlapAdd
{
public:
    explicit Convolver(std::vector<float> taps) : h(std::move(taps)) {}
    void ProcessBuffer(float* buffer, int32_t length) override
    {
        copy.assign(buffer, buffer + length);
        for (int j = 0; j < length; ++j)
        {
            double s = 0;
            for (int k = 0; k < static_cast<int>(h.size()) && k <= j; ++k)
                s += double(h[static_cast<size_t>(k)]) * copy[static_cast<size_t>(j - k)];
            buffer[j] = static_cast<float>(s);
        }
    }
    std::vector<float> h, copy;
};

TEST(KQueueSequence, ZeroPaddedOverlapAddIsTheConvolutionForAnyBlockSequence)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 rng(seed);
        const int taps = std::uniform_int_distribution<int>(1, 24)(rng);
        Convolver o(Wave(taps, rng));
        o.pre = 0;
        o.post = taps - 1;
        o.zeroPost = true;
        o.addPost = true;
        std::vector<float> in, out;
        for (int step = 0; step < 80; ++step)
        {
            const int n = o.post + BlockSize(rng, 3 * taps);
            const std::vector<float> block = Wave(n, rng);
            std::vector<float> got(static_cast<size_t>(n));
            o.Process(got.data(), block.data(), n);
            in.insert(in.end(), block.begin(), block.end());
            out.insert(out.end(), got.begin(), got.end());
        }
        for (size_t t = 0; t < out.size(); ++t)
        {
            double direct = 0;
            for (size_t k = 0; k < o.h.size() && k <= t; ++k)
                direct += double(o.h[k]) * in[t - k];
            ASSERT_NEAR(out[t], direct, 1e-5) << "seed " << seed << " taps " << taps << " sample " << t;
        }
    }
}

// Blocks shorter than the context are answered with silence and leave no trace: the
// stream of the accepted blocks is the same as if the short ones had never come.
TEST(KQueueSequence, OverlapAddSkipsShortBlocksWithoutLosingState)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 rng(seed);
        Crossfade withShort, without;
        for (Crossfade* o : {&withShort, &without})
        {
            o->pre = 24;
            o->post = 8;
            o->zeroPre = false;
            o->zeroPost = false;
        }
        const int c = 32;
        std::vector<float> a, b;
        for (int step = 0; step < 150; ++step)
        {
            const int n = BlockSize(rng, 2 * c);
            const std::vector<float> block = Wave(n, rng);
            std::vector<float> got(static_cast<size_t>(n), 7.0f);
            withShort.Process(got.data(), block.data(), n);
            if (n < c)
            {
                for (float v : got)
                    ASSERT_EQ(v, 0.0f) << "a short block is answered with silence";
                continue;
            }
            a.insert(a.end(), got.begin(), got.end());
            std::vector<float> ref(static_cast<size_t>(n));
            without.Process(ref.data(), block.data(), n);
            b.insert(b.end(), ref.begin(), ref.end());
        }
        ASSERT_EQ(withShort.calls, without.calls);
        ASSERT_EQ(a, b) << "seed " << seed;
    }
}

// ---------------------------------------------------------------- KAudioFFTProcessor

// What the processor owes with a unity hook: x delayed by N, weighted by the windows
// that cover it times N·gain; 1 from input sample N - hop on, a fade-in before
// (no frame starts before the stream).
std::vector<double> OwedByUnityHook(const std::vector<float>& x, const KAudioFFTProcessor& p)
{
    const int n = p.GetFrameSize(), hop = p.GetHop();
    const KSignalWindow& w = p.GetWindow();
    const double norm = w.GetSum();
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = static_cast<size_t>(n); t < x.size(); ++t)
    {
        const int pos = static_cast<int>(t) - n;
        double cover = 0.0;
        for (int j = pos / hop; j >= 0 && pos - j * hop < n; --j)
            cover += w[pos - j * hop];
        y[t] = x[static_cast<size_t>(pos)] * cover * n / (norm * p.GetOverlap());
    }
    return y;
}

// Multiplies every bin by one (and counts the frames): the unity spectral hook.
class Unity : public KAudioFFTProcessor
{
public:
    void ProcessSpectrum(int32_t n, float* s) override
    {
        ++frames;
        for (int i = 0; i < n; ++i)
            s[i] *= 1.0f;
    }
    int frames = 0;
};

// Random block sizes (0, 1, up to several frames) in place and out of place: the
// output is the input delayed by the latency, faded in as modelled above, and one
// frame runs per hop of input once the first frame is complete.
TEST(KQueueSequence, FFTProcessorWithUnityHookIsADelayForAnyBlockSequence)
{
    struct Case
    {
        int n, overlap, blocks;
    } cases[] = {{64, 2, 150},  {256, 4, 120}, {256, 3, 120},  {1024, 16, 60},
                 {1024, 1, 60}, {4096, 8, 30}, {32768, 16, 12}};
    uint32_t seed = 0;
    for (const Case& c : cases)
        for (int run = 0; run < 3; ++run)
        {
            std::mt19937 rng(++seed);
            auto p = std::make_unique<Unity>();
            p->SetFrameSize(c.n);
            p->SetOverlap(c.overlap);
            p->Prepare();
            ASSERT_EQ(p->GetLatency(), c.n);
            std::vector<float> in, out;
            for (int step = 0; step < c.blocks; ++step)
            {
                const int n = BlockSize(rng, c.n / 2);
                const std::vector<float> block = Wave(n, rng);
                std::vector<float> got(static_cast<size_t>(n), 99.0f);
                if (std::uniform_int_distribution<int>(0, 1)(rng) == 1)
                {
                    got = block;
                    p->Process(got.data(), got.data(), n);
                }
                else
                    p->Process(got.data(), block.data(), n);
                in.insert(in.end(), block.begin(), block.end());
                out.insert(out.end(), got.begin(), got.end());
            }
            SCOPED_TRACE(testing::Message()
                         << "N " << c.n << " overlap " << c.overlap << " run " << run << " samples " << in.size());
            const size_t latency = static_cast<size_t>(c.n);
            const size_t hop = static_cast<size_t>(p->GetHop());
            const std::vector<double> owed = OwedByUnityHook(in, *p);
            for (size_t i = 0; i < out.size(); ++i)
            {
                if (i < latency)
                    ASSERT_NEAR(out[i], 0.0f, 1e-6) << "before the first frame, sample " << i;
                else
                    ASSERT_NEAR(out[i], owed[i], 2e-5) << "sample " << i;
                // Past the fade-in it is the plain delayed input, for the overlaps whose
                // Hann frames sum to a constant (hops that divide N into two or more).
                if (i >= 2 * latency - hop && c.overlap >= 2 && c.n % c.overlap == 0)
                {
                    ASSERT_NEAR(out[i], in[i - latency], 2e-5) << "sample " << i;
                }
            }
            const int expectFrames = in.size() < latency ? 0 : 1 + static_cast<int>((in.size() - latency) / hop);
            EXPECT_EQ(p->frames, expectFrames);
        }
}

}  // namespace
