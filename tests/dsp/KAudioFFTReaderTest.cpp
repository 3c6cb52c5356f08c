/*
 * Tests a reader that collects input into overlapping frames, windows and transforms each one, and
 * hands the spectrum to the AnalyzeBlock hook. Recorder overrides the hook to store or count the
 * frames, and FrameSpectrum computes the same spectrum directly from the input for comparison. The
 * remaining tests cover changing the size with samples already collected, invalid sizes, and
 * allocation while streaming.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestRandom.h"
#include "core/KException.h"
#include "dsp/KAudioFFTReader.h"

namespace
{

using KTestRandom::Random;

class Recorder : public KAudioFFTReader
{
public:
    void AnalyzeBlock(int32_t n, float* spectrum) override
    {
        // Storing a spectrum allocates, so the allocation test turns this off and relies on the
        // frame count alone.
        if (keepSpectra)
            spectra.emplace_back(spectrum, spectrum + n);
        ++frames;
    }
    std::vector<std::vector<float>> spectra;
    bool keepSpectra = true;
    int frames = 0;
};

// The spectrum the reader must hand over for the frame starting at input sample start.
std::vector<float> FrameSpectrum(const std::vector<float>& x, int start, const KAudioFFTReader& r)
{
    const int n = r.GetFrameSize();
    std::vector<float> f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        f[static_cast<size_t>(i)] = x[static_cast<size_t>(start + i)] * r.GetWindow()[i];
    KFFT fft;
    fft.SetSize(n);
    fft.Forward(f.data());
    // The offset lies far below the 1e-4 tolerance of the comparison, so it cannot decide a
    // result.
    for (float& v : f)
        v += 1e-15f;
    return f;
}

TEST(KAudioFFTReader, DefaultsAreAHannFrameOf4096WithoutOverlap)
{
    KAudioFFTReader r;
    EXPECT_EQ(r.GetFrameSize(), 4096);
    EXPECT_EQ(r.GetOverlapRatio(), 0.0);
    EXPECT_EQ(r.GetKeep(), 0);
    EXPECT_TRUE(r.GetWindow().Is(4096, KSignalWindowHann));
    // A plain Hann window: both ends 0.
    EXPECT_EQ(r.GetWindow()[0], 0.0f);
    EXPECT_NEAR(r.GetWindow()[4095], 0.0f, 1e-7);
}

TEST(KAudioFFTReader, FramesAdvanceByTheSamplesNotKept)
{
    struct Case
    {
        double ratio;
        // The samples kept are ratio * 256 rounded down and held within 0 to 255: 0.999 gives
        // 255.744 and so 255. A ratio of 1 or more also stops at 255, which leaves a hop of at
        // least one sample.
        int keep;
    } cases[] = {{0.0, 0}, {0.5, 128}, {0.75, 192}, {0.999, 255}, {1.0, 255}, {5.0, 255}, {1e300, 255}, {-0.5, 0}};
    for (const Case& c : cases)
    {
        Recorder r;
        r.SetFrameSize(256);
        r.SetOverlapRatio(c.ratio);
        r.Prepare();
        ASSERT_EQ(r.GetKeep(), c.keep) << c.ratio;
        EXPECT_DOUBLE_EQ(r.GetOverlapFraction(), c.keep / 256.0);
        const int hop = 256 - c.keep;
        const std::vector<float> x = Random(256 * 6 + 13, 3);
        // Blocks of 37 do not divide the frame length, so frames are completed in the middle of a
        // call.
        for (size_t pos = 0; pos < x.size(); pos += 37)
            r.Process(x.data() + pos, std::min<int>(37, static_cast<int>(x.size() - pos)));
        // One frame for the first 256 samples, then one per full hop. For 1549 samples that is 6
        // frames at hop 256, 11 at hop 128 and 1294 at hop 1.
        const int expected = 1 + (static_cast<int>(x.size()) - 256) / hop;
        ASSERT_EQ(static_cast<int>(r.spectra.size()), expected) << c.ratio;
        // Checks about seven frames spread over the run. With 6 frames the division gives 0, and
        // without the max the loop would not advance.
        for (int f = 0; f < expected; f += std::max(1, expected / 7))
        {
            const std::vector<float> want = FrameSpectrum(x, f * hop, r);
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR(r.spectra[static_cast<size_t>(f)][static_cast<size_t>(i)], want[static_cast<size_t>(i)],
                            1e-4)
                    << "ratio " << c.ratio << " frame " << f << " element " << i;
        }
    }
}

TEST(KAudioFFTReader, PrepareKeepsTheCollectedSamplesUpToTheNewSize)
{
    Recorder r;
    r.SetFrameSize(1024);
    r.Prepare();
    const std::vector<float> x = Random(800, 4);
    r.Process(x.data(), 800);
    EXPECT_EQ(r.GetFill(), 800);
    EXPECT_EQ(r.frames, 0);
    r.SetFrameSize(512);
    r.Prepare();
    EXPECT_EQ(r.GetFill(), 512);
    EXPECT_TRUE(r.GetWindow().Is(512, KSignalWindowHann));
    // The next sample completes nothing more than the frame already full.
    float one = 0.0f;
    r.Process(&one, 0);
    // Whichever of the two calls hands over the full frame, it must be handed over once; without
    // overlap the next one needs 512 new samples.
    r.Process(&one, 1);
    EXPECT_EQ(r.frames, 1);
}

TEST(KAudioFFTReader, InvalidSizesRaise)
{
    // 65536 is a power of two and still refused, so the size has an upper limit too.
    for (int n : {0, 100, 65536, -8})
    {
        KAudioFFTReader r;
        r.SetFrameSize(n);
        EXPECT_THROW(r.Prepare(), KException) << n;
        float x[4] = {};
        try
        {
            r.Process(x, 4);
            FAIL() << n;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(e.GetMessage(), KString("Invalid FFT size."));
        }
    }
}

TEST(KAudioFFTReader, ProcessingAllocatesNothingAfterPrepare)
{
    Recorder r;
    r.keepSpectra = false;
    r.SetFrameSize(2048);
    r.SetOverlapRatio(0.5);
    r.Prepare();
    const std::vector<float> x = Random(20000, 5);
    KTestAllocations::Scope scope;
    for (size_t pos = 0; pos + 500 <= x.size(); pos += 500)
        r.Process(x.data() + pos, 500);
    EXPECT_EQ(scope.Made(), 0);
    // Shows that the measured loop really analysed frames: 1 + 17952 / 1024 = 18.
    EXPECT_EQ(r.frames, 1 + (20000 - 2048) / 1024);
}

}  // namespace
