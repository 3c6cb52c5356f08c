#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestRandom.h"
#include "core/KException.h"
#include "dsp/KAudioFFTProcessor.h"

namespace
{

using KTestRandom::Random;

// Feeds the signal in blocks whose sizes cycle through `blocks`, in place when asked.
std::vector<float> Stream(KAudioFFTProcessor& p, const std::vector<float>& x, const std::vector<int>& blocks,
                          bool inPlace = false)
{
    std::vector<float> y(x.size());
    size_t pos = 0;
    for (size_t b = 0; pos < x.size(); ++b)
    {
        const int n = std::min<int>(blocks[b % blocks.size()], static_cast<int>(x.size() - pos));
        if (inPlace)
        {
            std::copy(x.begin() + static_cast<long>(pos), x.begin() + static_cast<long>(pos + n),
                      y.begin() + static_cast<long>(pos));
            p.Process(y.data() + pos, y.data() + pos, n);
        }
        else
            p.Process(y.data() + pos, x.data() + pos, n);
        pos += static_cast<size_t>(n);
    }
    return y;
}

std::unique_ptr<KAudioFFTProcessor> Make(int n, int overlap)
{
    auto p = std::make_unique<KAudioFFTProcessor>();
    p->SetFrameSize(n);
    p->SetOverlap(overlap);
    p->Prepare();
    return p;
}

// The stream the processor owes for x with an empty hook: x delayed by N, each sample
// weighted by the overlapping windows that cover it, times N·gain (the inverse does not
// divide). From input sample N - hop on every frame is there and the weight is 1; the
// first N - hop samples fade in, since no frame starts before the stream.
std::vector<double> Owed(const std::vector<float>& x, const KAudioFFTProcessor& p)
{
    const int n = p.GetFrameSize(), hop = p.GetHop();
    const KSignalWindow& w = p.GetWindow();
    const bool twice = p.GetWindowTwice();
    const double norm = twice ? w.GetSumOfSquares() : w.GetSum();
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = static_cast<size_t>(n); t < x.size(); ++t)
    {
        const int pos = static_cast<int>(t) - n;
        double cover = 0.0;
        for (int j = pos / hop; j >= 0 && pos - j * hop < n; --j)
        {
            const double v = w[pos - j * hop];
            cover += twice ? v * v : v;
        }
        y[t] = x[static_cast<size_t>(pos)] * cover * n / (norm * p.GetOverlap());
    }
    return y;
}

void ExpectOwed(const std::vector<float>& x, const std::vector<float>& y, const KAudioFFTProcessor& p, double tolerance)
{
    const std::vector<double> owed = Owed(x, p);
    const int n = p.GetFrameSize();
    for (int i = 0; i < n && i < static_cast<int>(y.size()); ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], 0.0, 1e-6) << "before the first frame, sample " << i;
    for (size_t i = static_cast<size_t>(n); i < y.size(); ++i)
        ASSERT_NEAR(y[i], owed[i], tolerance) << "sample " << i;
}

// Past the fade-in: exactly the input N samples earlier.
void ExpectDelayed(const std::vector<float>& x, const std::vector<float>& y, const KAudioFFTProcessor& p,
                   double tolerance)
{
    const size_t n = static_cast<size_t>(p.GetFrameSize());
    for (size_t i = 2 * n - static_cast<size_t>(p.GetHop()); i < y.size(); ++i)
        ASSERT_NEAR(y[i], x[i - n], tolerance) << "sample " << i;
}

TEST(KAudioFFTProcessor, DefaultsAreAKilopointFrameAtOverlapEight)
{
    KAudioFFTProcessor p;
    EXPECT_EQ(p.GetFrameSize(), 1024);
    EXPECT_EQ(p.GetOverlap(), 8);
    EXPECT_EQ(p.GetHop(), 128);
    EXPECT_EQ(p.GetLatency(), 1024);
    EXPECT_FALSE(p.GetWindowTwice());
    EXPECT_TRUE(p.GetWindow().Is(1024, KSignalWindowHann));
    EXPECT_EQ(p.GetWindow()[0] + p.GetWindow()[512], 1.0f);  // complementary halves
    EXPECT_TRUE(p.GetFFT().divideInverse);
    EXPECT_EQ(p.GetFFT().gain, 1.0f);
}

// Frames in, frames out: the empty hook reproduces the input N samples later, for any
// split of the stream into calls, for every even overlap that divides N/2.
TEST(KAudioFFTProcessor, AnEmptyHookDelaysTheInputByTheFrameLength)
{
    const std::vector<std::vector<int>> splits = {{1}, {7, 300, 1, 64}, {128}, {1024}, {5000}, {333, 2047}};
    struct Case
    {
        int n, overlap;
    } cases[] = {{1024, 16}, {1024, 8}, {256, 2}, {256, 4}, {64, 16}, {2048, 16}};
    for (const Case& c : cases)
        for (const auto& split : splits)
        {
            auto p = Make(c.n, c.overlap);
            const std::vector<float> x = Random(6 * c.n + 77, static_cast<uint32_t>(c.n + c.overlap));
            const std::vector<float> y = Stream(*p, x, split);
            SCOPED_TRACE(testing::Message() << "N " << c.n << " overlap " << c.overlap << " first block " << split[0]);
            ExpectOwed(x, y, *p, 2e-5);
            ExpectDelayed(x, y, *p, 2e-5);
        }
}

TEST(KAudioFFTProcessor, InPlaceGivesTheSameStream)
{
    const std::vector<float> x = Random(9000, 2);
    for (const std::vector<int>& split : {std::vector<int>{1}, {3, 200, 17}, {100}, {1023, 1}})
    {
        auto a = Make(1024, 16);
        auto b = Make(1024, 16);
        const std::vector<float> out = Stream(*a, x, split, false);
        const std::vector<float> in = Stream(*b, x, split, true);
        ASSERT_EQ(out, in) << "first block " << split[0];
    }
}

// The equalizer's setting: frames of 32768 at overlap 16.
TEST(KAudioFFTProcessor, LargestFrameReproducesAnImpulse)
{
    auto p = Make(32768, 16);
    std::vector<float> x(32768 * 3, 0.0f);
    x[1000] = 1.0f;
    x[40000] = -0.5f;
    const std::vector<float> y = Stream(*p, x, {4096, 333});
    ExpectOwed(x, y, *p, 2e-6);
    // The first impulse lies in the fade-in, the second comes out whole.
    EXPECT_NEAR(y[40000 + 32768], -0.5f, 2e-6);
    EXPECT_LT(y[1000 + 32768], 0.1f);
}

// A hook that keeps only bins 6 .. 14 passes a tone at bin 10 and removes one at bin 90:
// a known result of spectral processing.
class BandPass : public KAudioFFTProcessor
{
public:
    void ProcessSpectrum(int32_t n, float* s) override
    {
        ++frames;
        lastSize = n;
        s[0] = s[1] = 0.0f;
        for (int k = 1; k < n / 2; ++k)
            if (k < 6 || k > 14)
                s[2 * k] = s[2 * k + 1] = 0.0f;
    }
    int frames = 0;
    int lastSize = 0;
};

TEST(KAudioFFTProcessor, TheSpectralHookFiltersFrames)
{
    BandPass p;
    p.SetFrameSize(512);
    p.SetOverlap(16);
    p.Prepare();
    const int total = 512 * 12;
    std::vector<float> x(static_cast<size_t>(total)), wanted(static_cast<size_t>(total));
    for (int i = 0; i < total; ++i)
    {
        wanted[static_cast<size_t>(i)] = static_cast<float>(0.7 * std::sin(2 * std::numbers::pi * 10 * i / 512 + 0.3));
        x[static_cast<size_t>(i)] =
            wanted[static_cast<size_t>(i)] + static_cast<float>(0.5 * std::cos(2 * std::numbers::pi * 90 * i / 512));
    }
    const std::vector<float> y = Stream(p, x, {100});
    EXPECT_EQ(p.lastSize, 512);
    // One frame per hop once the first frame is complete.
    EXPECT_EQ(p.frames, 1 + (total - 512) / 32);
    // Past the start-up frames the output is the delayed tone alone.
    for (int i = 2 * 512; i < total; ++i)
        ASSERT_NEAR(y[static_cast<size_t>(i)], wanted[static_cast<size_t>(i - 512)], 2e-3) << i;
}

TEST(KAudioFFTProcessor, WindowingTwiceNormalisesBySumOfSquares)
{
    auto p = Make(1024, 16);
    p->SetWindowTwice(true);
    const std::vector<float> x = Random(8192, 8);
    const std::vector<float> y = Stream(*p, x, {256});
    ExpectOwed(x, y, *p, 2e-5);
    // The squared window overlaps to a constant only up to the window's asymmetry.
    ExpectDelayed(x, y, *p, 2e-2);
    EXPECT_FLOAT_EQ(p->GetFFT().gain, 1.0f / (p->GetWindow().GetSumOfSquares() * 16.0f));
}

TEST(KAudioFFTProcessor, AnEmptyCallOnlySetsUpTheTransform)
{
    KAudioFFTProcessor p;
    float out = 5.0f;
    const float in = 1.0f;
    p.Process(&out, &in, 0);
    EXPECT_EQ(out, 5.0f);
    EXPECT_FALSE(p.GetFFT().divideInverse);
    EXPECT_FLOAT_EQ(p.GetFFT().gain, 1.0f / (p.GetWindow().GetSum() * 8.0f));
    EXPECT_EQ(p.GetFFT().Size(), 1024);
}

TEST(KAudioFFTProcessor, ClearBuffersRestartsTheLatency)
{
    auto p = Make(256, 8);
    const std::vector<float> x = Random(3000, 12);
    Stream(*p, x, {100});
    p->ClearBuffers();
    const std::vector<float> y = Stream(*p, x, {64});
    ExpectOwed(x, y, *p, 2e-5);
}

TEST(KAudioFFTProcessor, ChangingTheSizeRegeneratesTheWindow)
{
    auto p = Make(256, 8);
    Stream(*p, Random(1000, 1), {100});
    p->SetFrameSize(512);
    p->Prepare();
    EXPECT_TRUE(p->GetWindow().Is(512, KSignalWindowHann));
    const std::vector<float> x = Random(4000, 5);
    ExpectOwed(x, Stream(*p, x, {77}), *p, 2e-5);

    // Without Prepare the next call adapts instead of reading a short window.
    p->SetFrameSize(2048);
    const std::vector<float> z = Random(10000, 6);
    ExpectOwed(z, Stream(*p, z, {500}), *p, 2e-5);
}

TEST(KAudioFFTProcessor, InvalidSettingsRaise)
{
    struct Case
    {
        int n, overlap;
        const char* message;
    } cases[] = {
        {0, 8, "Invalid FFT size."},      {1000, 8, "Invalid FFT size."},    {65536, 8, "Invalid FFT size."},
        {-1024, 8, "Invalid FFT size."},  {1024, 0, "Invalid FFT overlap."}, {1024, -2, "Invalid FFT overlap."},
        {16, 32, "Invalid FFT overlap."},
    };
    for (const Case& c : cases)
    {
        KAudioFFTProcessor p;
        p.SetFrameSize(c.n);
        p.SetOverlap(c.overlap);
        for (int call = 0; call < 2; ++call)
        {
            try
            {
                float buffer[4] = {};
                if (call == 0)
                    p.Prepare();
                else
                    p.Process(buffer, buffer, 4);
                FAIL() << "no exception for N " << c.n << " overlap " << c.overlap;
            }
            catch (const KException& e)
            {
                EXPECT_EQ(e.GetMessage(), KString(c.message));
                EXPECT_EQ(e.GetCode(), 0);
            }
        }
    }
}

TEST(KAudioFFTProcessor, ProcessingAllocatesNothingAfterPrepare)
{
    auto p = Make(4096, 16);
    std::vector<float> x = Random(4096 * 4, 3), y(x.size());
    KTestAllocations::Scope scope;
    for (int block : {1, 64, 1000, 4096, 5000})
        for (size_t pos = 0; pos + static_cast<size_t>(block) <= x.size(); pos += static_cast<size_t>(block))
            p->Process(y.data() + pos, x.data() + pos, block);
    EXPECT_EQ(scope.Made(), 0);
}

}  // namespace

namespace
{

// A fixed real gain per bin, both parts of a bin alike: the equalizer's kind of hook.
void ApplyGains(const std::vector<float>& gains, int32_t n, float* s)
{
    for (int32_t i = 0; i < n; ++i)
        s[i] *= gains[static_cast<size_t>(i)];
}

class Gains : public KAudioFFTProcessor
{
public:
    void ProcessSpectrum(int32_t n, float* s) override { ApplyGains(gains, n, s); }
    std::vector<float> gains;
};

// The processor as first written: the frame and the accumulator move by a hop after every frame,
// the transforms copy, the inverse applies its gain in a pass of its own.
class MovingReference
{
public:
    MovingReference(const KAudioFFTProcessor& p, const std::vector<float>& gains)
        : n(p.GetFrameSize()),
          hop(p.GetHop()),
          twice(p.GetWindowTwice()),
          window(p.GetWindow()),
          gains(gains),
          input(static_cast<size_t>(n)),
          accumulator(2 * static_cast<size_t>(n)),
          work(static_cast<size_t>(n))
    {
        fft.divideInverse = false;
        fft.SetSize(n);
        fft.gain = p.GetFFT().gain;
    }

    void Process(float* output, const float* in, int32_t count)
    {
        int32_t consumed = 0, emitted = 0;
        while (consumed < count)
        {
            const int32_t l = std::min(n - fill, count - consumed);
            std::copy(in + consumed, in + consumed + l, input.begin() + fill);
            fill += l;
            consumed += l;
            if (fill < n)
                break;
            for (int32_t i = 0; i < n; ++i)
                work[static_cast<size_t>(i)] = input[static_cast<size_t>(i)] * window[i];
            fft.Forward(work.data());
            for (float& v : work)
                v += 1e-15f;
            ApplyGains(gains, n, work.data());
            fft.Inverse(work.data());
            if (twice)
                for (int32_t i = 0; i < n; ++i)
                    work[static_cast<size_t>(i)] *= window[i];
            for (int32_t i = 0; i < n; ++i)
                accumulator[static_cast<size_t>(n + i)] += work[static_cast<size_t>(i)];
            const int32_t m = std::min(hop, consumed - emitted);
            std::copy(accumulator.begin() + readPos, accumulator.begin() + readPos + m, output + emitted);
            emitted += m;
            readPos += m - hop;
            std::copy(accumulator.begin() + hop, accumulator.end(), accumulator.begin());
            std::fill(accumulator.end() - hop, accumulator.end(), 0.0f);
            std::copy(input.begin() + hop, input.end(), input.begin());
            fill = n - hop;
        }
        std::copy(accumulator.begin() + readPos, accumulator.begin() + readPos + (count - emitted), output + emitted);
        readPos += count - emitted;
    }

private:
    int32_t n, hop;
    bool twice;
    const KSignalWindow& window;
    const std::vector<float>& gains;
    std::vector<float> input, accumulator, work;
    KFFT fft;
    int32_t fill = 0, readPos = 0;
};

}  // namespace

// The rings, the copy-free transforms and the gain applied while adding give the moving buffers'
// stream bit for bit, over blocks of every length (shorter than a hop, across several frames),
// for the equalizer's frame and a small one, with one window and two.
TEST(KAudioFFTProcessor, RingsGiveTheMovingBuffersStreamBitForBit)
{
    struct Case
    {
        int n, overlap;
        bool twice;
    };
    for (const Case c : {Case{1024, 8, false}, Case{1024, 4, true}, Case{32768, 16, false}})
    {
        SCOPED_TRACE("frame " + std::to_string(c.n) + (c.twice ? ", window twice" : ""));
        Gains p;
        p.SetFrameSize(c.n);
        p.SetOverlap(c.overlap);
        p.SetWindowTwice(c.twice);
        p.Prepare();
        p.gains = Random(static_cast<size_t>(c.n), 21, 0.0f, 2.0f);
        p.Process(nullptr, nullptr, 0);  // sets the inverse's gain
        MovingReference reference(p, p.gains);

        const std::vector<float> x = Random(static_cast<size_t>(c.n) * 5 + 777, 22);
        const std::vector<int> blocks = {1, 7, 1000, c.n / c.overlap, 4999, 3, c.n + 5};
        const std::vector<float> got = Stream(p, x, blocks, true);
        std::vector<float> expected(x.size());
        size_t pos = 0;
        for (size_t b = 0; pos < x.size(); ++b)
        {
            const int k = std::min<int>(blocks[b % blocks.size()], static_cast<int>(x.size() - pos));
            reference.Process(expected.data() + pos, x.data() + pos, k);
            pos += static_cast<size_t>(k);
        }
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "sample " << i;
    }
}
