// The waveform image: the frames each pixel takes, the line and span modes, the scales, the mono
// colour, the errors and the degenerate ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "common/KTestExceptions.h"
#include "dsp/KAudioSample.h"
#include "graphics/KBitmap.h"
#include "graphics/KWaveformImage.h"

namespace
{
// The colour arguments in their order: odd channels, then even ones (channel 0 is even).
constexpr uint32_t kRed = 0xFF0000FFu;    // the odd colour: blue 255 in the low byte
constexpr uint32_t kGreen = 0xFF00FF00u;  // the even colour: green 255

void MakeSample(KAudioSample& s, int channels, int frames, const std::function<float(int, int)>& value)
{
    s.SetSize(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            s.GetChannelData(c)[i] = value(c, i);
}

KBitmap Clear(int w, int h)
{
    KBitmap b(w, h);
    b.Fill(0x00FFFFFFu);  // white, alpha 0: drawn pixels are the ones with alpha
    return b;
}

bool Drawn(const KBitmap& b, int x, int y) { return (b.At(x, y) >> 24) >= 128; }

TEST(KWaveformImage, PixelsTakeTheirShareOfFrames)
{
    for (int k = 1; k <= 100; ++k)
    {
        int64_t from = 0, to = 0;
        KWaveformPixelFrames(k, 1000, 100, from, to);
        EXPECT_EQ(from, (k - 1) * 10);
        EXPECT_EQ(to - from, 10);
        KWaveformPixelFrames(k, 1001, 100, from, to);
        EXPECT_EQ(to - from, k == 100 ? 11 : 10) << k;
    }
    // Through the image: a spike on the last frame of 1001 shows in the last column only, one on
    // frame 989 in column 98.
    KAudioSample s;
    MakeSample(s, 1, 1001, [](int, int i) { return i == 1000 || i == 989 ? 1.0f : 0.0f; });
    KBitmap b = Clear(100, 21);
    KRenderWaveform(s, &b, false, 0, 1000, -1.0f, 1.0f, kRed, kGreen, 0);
    EXPECT_TRUE(Drawn(b, 99, 3));
    EXPECT_TRUE(Drawn(b, 98, 3));
    EXPECT_FALSE(Drawn(b, 97, 3));
    EXPECT_FALSE(Drawn(b, 50, 3));
    EXPECT_TRUE(Drawn(b, 50, 10));  // the silent columns are the centre row
}

TEST(KWaveformImage, MonoIsNearBlackAtOpacity240)
{
    KAudioSample s;
    MakeSample(s, 1, 400, [](int, int) { return 0.0f; });
    KBitmap b = Clear(100, 21);
    KRenderWaveform(s, &b, false, 0, 399, -1.0f, 1.0f, kRed, kGreen, 0);
    for (int x = 1; x < 99; ++x)
    {
        const uint32_t p = b.At(x, 10);
        EXPECT_GE(p >> 24, 190u) << x;
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LE((p >> (8 * ch)) & 255u, 60u) << x;
        EXPECT_FALSE(Drawn(b, x, 5)) << x;
    }
}

TEST(KWaveformImage, ChannelsTakeTheirColours)
{
    KAudioSample s;
    MakeSample(s, 2, 300, [](int c, int) { return c == 0 ? 0.5f : -0.5f; });
    KBitmap b = Clear(100, 40);
    KRenderWaveform(s, &b, false, 0, 299, -1.0f, 1.0f, kRed, kGreen, 0);
    // Channel 0 at p(0.5) = 10, channel 1 at p(-0.5) = 30; Modulate keeps what the colour keeps.
    const uint32_t even = b.At(50, 10), odd = b.At(50, 30);
    EXPECT_GT((even >> 8) & 255u, 150u);  // green survives the even colour
    EXPECT_LT(even & 255u, 60u);          // blue does not
    EXPECT_GT(odd & 255u, 150u);          // blue survives the odd colour
    EXPECT_LT((odd >> 8) & 255u, 60u);
}

TEST(KWaveformImage, FewFramesAreJoinedByLines)
{
    KAudioSample s;
    MakeSample(s, 1, 2, [](int, int i) { return i == 0 ? 1.0f : -1.0f; });
    KBitmap b = Clear(100, 21);
    KRenderWaveform(s, &b, false, 0, 1, -1.0f, 1.0f, kRed, kGreen, 0);
    // From (0, centre) to the first frame at (0, 0), then to the second at (100, 21), clipped.
    // A line pixel's alpha is its share of 240, so the pair across the line is summed.
    auto pair = [&](int x, int y) { return (b.At(x, y) >> 24) + (b.At(x, y + 1) >> 24); };
    EXPECT_TRUE(Drawn(b, 0, 5));
    EXPECT_GE(pair(50, 10), 180u);
    EXPECT_GE(pair(95, 19) + pair(96, 19), 180u);
    EXPECT_EQ(pair(50, 2), 0u);

    // A single frame: one straight line across, horizontally and vertically alike.
    KAudioSample one;
    MakeSample(one, 1, 1, [](int, int) { return 0.5f; });
    KBitmap h = Clear(30, 20), v = Clear(20, 30);
    KRenderWaveform(one, &h, false, 0, 0, -1.0f, 1.0f, kRed, kGreen, 0);
    KRenderWaveform(one, &v, true, 0, 0, -1.0f, 1.0f, kRed, kGreen, 0);
    for (int t = 0; t < 30; ++t)
    {
        EXPECT_TRUE(Drawn(h, t, 5)) << t;  // p(0.5) = trunc(0.5 x 20 / 2) = 5
        EXPECT_TRUE(Drawn(v, 5, t)) << t;
        EXPECT_FALSE(Drawn(h, t, 12)) << t;
    }
}

TEST(KWaveformImage, VerticalRunsFromTheBottom)
{
    KAudioSample s;
    MakeSample(s, 1, 300, [](int, int i) { return i < 30 ? 1.0f : 0.0f; });
    KBitmap b = Clear(21, 100);
    KRenderWaveform(s, &b, true, 0, 299, -1.0f, 1.0f, kRed, kGreen, 0);
    // The first frames (value 1, at the left) are the bottom rows.
    EXPECT_TRUE(Drawn(b, 0, 97));
    EXPECT_FALSE(Drawn(b, 0, 50));
    EXPECT_TRUE(Drawn(b, 10, 50));
}

TEST(KWaveformImage, MagnitudeScaleAcrossZeroRunsToTheFarEdge)
{
    KAudioSample s;
    MakeSample(s, 1, 200, [](int, int i) { return i % 2 == 0 ? 0.5f : -0.25f; });
    KBitmap b = Clear(50, 20);
    KRenderWaveform(s, &b, false, 0, 199, 0.0f, 1.0f, kRed, kGreen, 1);
    // max(-min, max) = 0.5 at row 10, down to the bottom row.
    EXPECT_TRUE(Drawn(b, 25, 12));
    EXPECT_TRUE(Drawn(b, 25, 19));
    EXPECT_FALSE(Drawn(b, 25, 7));
    // A silent channel on the -90 dB scale falls just below the last row: nothing shows.
    KAudioSample quiet;
    MakeSample(quiet, 1, 200, [](int, int) { return 0.0f; });
    KBitmap q = Clear(50, 20);
    KRenderWaveform(quiet, &q, false, 0, 199, 0.0f, 1.0f, kRed, kGreen, 3);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_FALSE(Drawn(q, x, y)) << x << ", " << y;
}

TEST(KWaveformImage, JoinedColumnsLeaveNoGap)
{
    // Column 0 holds values up to 0.1; column 1 holds 0.2..0.5: it is drawn down to 0.1.
    KAudioSample s;
    MakeSample(s, 1, 20,
               [](int, int i) { return i < 10 ? 0.1f * float(i) / 9.0f : 0.2f + 0.3f * float(i - 10) / 9.0f; });
    KBitmap b = Clear(2, 100);
    KRenderWaveform(s, &b, false, 0, 19, -1.0f, 1.0f, kRed, kGreen, 0);
    for (int y = 26; y <= 44; ++y)  // p(0.5) = 25 to p(0.1) = 45
        EXPECT_TRUE(Drawn(b, 1, y)) << y;
}

TEST(KWaveformImage, ErrorsAndDegenerateRanges)
{
    KAudioSample s;
    MakeSample(s, 1, 10, [](int, int) { return 0.3f; });
    KBitmap none;
    EXPECT_EQ(KTestExceptions::MessageOf([&] { KRenderWaveform(s, &none, false, 0, 9, -1.0f, 1.0f, kRed, kGreen, 0); }),
              "Bitmap is not initialized.");
    EXPECT_EQ(
        KTestExceptions::MessageOf([&] { KRenderWaveform(s, nullptr, false, 0, 9, -1.0f, 1.0f, kRed, kGreen, 0); }),
        "Bitmap is not initialized.");
    // high = low would divide by zero: the bitmap stays as it was.
    KBitmap b = Clear(20, 20);
    KRenderWaveform(s, &b, false, 0, 9, 0.5f, 0.5f, kRed, kGreen, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(b.At(x, y), 0x00FFFFFFu);
    // An empty sample draws nothing; a 1 x 1 bitmap is drawn into, the softening leaves it.
    KAudioSample empty;
    KRenderWaveform(empty, &b, false, 0, -1, -1.0f, 1.0f, kRed, kGreen, 0);
    EXPECT_EQ(b.At(5, 5), 0x00FFFFFFu);
    KBitmap tiny = Clear(1, 1);
    KRenderWaveform(s, &tiny, false, 0, 9, -1.0f, 1.0f, kRed, kGreen, 0);
    EXPECT_EQ(tiny.At(0, 0) >> 24, 240u);
    // NaN and huge samples stay harmless; a range past the sample is cut to it.
    MakeSample(s, 1, 10, [](int, int i) { return i % 2 ? std::nanf("") : 1e30f; });
    KRenderWaveform(s, &b, false, -5, 50, -1.0f, 1.0f, kRed, kGreen, 4);
    KRenderWaveform(s, &b, true, 0, 9, -1e-30f, 1e-30f, kRed, kGreen, 2);
}

}  // namespace
