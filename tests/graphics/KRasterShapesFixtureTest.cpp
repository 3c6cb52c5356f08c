// Reviewed pictures of the shape kernels and the waveform image, compared pixel for pixel with
// the PNG files in tests/fixtures/graphics. KORVANTA_RECORD_FIXTURES=1 writes them afresh (look
// at every one before committing it).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "common/KTestPictures.h"
#include "core/KString.h"
#include "dsp/KAudioSample.h"
#include "graphics/KBitmap.h"
#include "graphics/KWaveformImage.h"

namespace
{
constexpr uint32_t kBackground = 0xFF202830u;

void Check(KBitmap& picture, const char* name) { KTestPictures::Check(picture, "graphics", name); }

// An opaque, known background makes the blended results repeatable.
KBitmap Canvas(int w, int h)
{
    KBitmap b(w, h);
    b.Fill(kBackground);
    return b;
}

// Opaque again after drawing, so the picture shows what the colour channels hold.
void Opaque(KBitmap& b) { b.SetAlpha(255); }

TEST(KRasterShapesFixtures, LinesOfEverySlope)
{
    KBitmap b = Canvas(96, 96);
    for (int i = 0; i < 32; ++i)
    {
        // Thirty-two spokes, 11.25 degrees apart. With radius 44 around 48 the ends stay between 4
        // and 92, inside the canvas; i = 4 ends at (79, 79).
        const double a = i * 3.14159265358979 / 16;
        const int x = 48 + int(std::lround(44 * std::cos(a))), y = 48 + int(std::lround(44 * std::sin(a)));
        b.Line<KColorOp::Alphablend>(48, 48, x, y, 0xFFFFE080u);
    }
    for (int i = 0; i < 8; ++i)
        b.LineAA<KColorOp::Add>(4.0 + i * 0.3, 4.0 + i * 11.25, 30.0 + i * 7.1, 90.0 - i * 0.6, 0xFF40A0FFu);
    Opaque(b);
    Check(b, "lines");
}

TEST(KRasterShapesFixtures, RingsAndDiscs)
{
    KBitmap b = Canvas(120, 64);
    // The radii are 0, 6, 12, 18 and 24, so the smallest ring is the single-point case.
    for (int r = 0; r <= 12; r += 3)
        b.Circle<KColorOp::Alphablend>({30, 32}, r * 2, 0xFFFFFFFFu);
    b.FillCircle<KColorOp::Alphablend>({80, 20}, 14, 0xFF60C0FFu);
    // The centres are about 28.3 apart and the radii add up to 31, so this translucent disc partly
    // covers the first.
    b.FillCircle<KColorOp::Alphablend>({95, 44}, 17, 0xA0FF6040u);
    b.FillCircle<KColorOp::Alphablend>({62, 54}, 5, 0xFFFFFFFFu);
    Opaque(b);
    Check(b, "circles");
}

TEST(KRasterShapesFixtures, RoundRectangles)
{
    KBitmap b = Canvas(120, 64);
    b.FillRoundRectangle<KColorOp::Alphablend>(4, 4, 56, 40, 10, 0xFF3070E0u);
    b.RoundRectangle<KColorOp::Alphablend>(4, 4, 56, 40, 10, 0xFFFFFFFFu);
    // Radius 100 is far more than half of either side, 26 and 25, so this picture shows the
    // limited radius.
    b.FillRoundRectangle<KColorOp::Alphablend>(64, 8, 116, 58, 100, 0xC0F0A030u);
    b.RoundRectangle<KColorOp::Alphablend>(10, 46, 50, 60, 5, 0xFF80FF80u);
    b.RoundRectangle<KColorOp::Alphablend>(70, 14, 110, 30, 2, 0xFFFFFFFFu);
    Opaque(b);
    Check(b, "round-rectangles");
}

TEST(KRasterShapesFixtures, NotchedPolygon)
{
    KBitmap b = Canvas(40, 40);
    KList<KPoint> points;
    // A V-shaped notch beside a rectangular one. Row 8 crosses the outline at 2, 6, 14, 24, 30 and
    // 37, so 2 to 6, 14 to 24 and 30 to 37 are filled.
    for (const KPoint& p : {KPoint{2, 2}, KPoint{10, 14}, KPoint{18, 2}, KPoint{24, 2}, KPoint{24, 26}, KPoint{30, 26},
                            KPoint{30, 2}, KPoint{37, 2}, KPoint{37, 37}, KPoint{2, 37}})
        points.Add(p);
    b.FillPolygon<KColorOp::Alphablend>(points, 0xFFE0E0E0u);
    Opaque(b);
    Check(b, "polygon-notch");
}

TEST(KRasterShapesFixtures, StretchedImage)
{
    // White cells keep their colour under the OR, while black ones show a ramp along each axis, so
    // a mirrored or shifted picture is noticed. The largest values, 224 and 200, fit their bytes.
    KBitmap src(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            src.At(x, y) = ((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u) | uint32_t(x * 32) << 16 | uint32_t(y * 40);
    KBitmap b = Canvas(100, 60);
    b.StretchBlt<KColorOp::Copy>(2, 2, 49, 37, src, 0.0f, 0.0f, 7.0f, 5.0f, 0xFF000000u);
    // Columns are scaled while source rows 1 to 3 repeat every three rows. The next call swaps the
    // axes and repeats columns 2 to 5.
    b.StretchBltH<KColorOp::Alphablend>(52, 2, 97, 57, src, 0.0f, 1, 7.0f, 3, 0xFF000000u);
    b.StretchBltV<KColorOp::Alphablend>(2, 40, 49, 57, src, 2, 0.0f, 5, 5.0f, 0xFF000000u);
    Opaque(b);
    Check(b, "stretch");
}

// The first channel has three swings fading towards zero, the second forty even ones, so the
// channels are easy to tell apart.
void Wave(KAudioSample& s, int frames)
{
    s.SetSize(2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double t = double(i) / frames;
        s.GetChannelData(0)[i] = float(0.8 * std::sin(2 * 3.14159265358979 * 3 * t) * (1 - t));
        s.GetChannelData(1)[i] = float(0.3 * std::sin(2 * 3.14159265358979 * 40 * t));
    }
}

TEST(KRasterShapesFixtures, WaveformHorizontal)
{
    KAudioSample s;
    Wave(s, 3000);
    KBitmap b(150, 60);
    b.Fill(0x00FFFFFFu);
    KRenderWaveform(s, &b, false, 0, 2999, -1.0f, 1.0f, 0xFF3060FFu, 0xFFFF8040u, 0);
    KBitmap lines(150, 60);
    lines.Fill(0x00FFFFFFu);
    // Sixty frames across 150 pixels leave fewer samples than columns, while the call above packs
    // twenty frames into each.
    KRenderWaveform(s, &lines, false, 0, 59, -1.0f, 1.0f, 0xFF3060FFu, 0xFFFF8040u, 0);
    Opaque(b);
    Opaque(lines);
    Check(b, "waveform-horizontal");
    Check(lines, "waveform-horizontal-lines");
}

TEST(KRasterShapesFixtures, WaveformVertical)
{
    KAudioSample s;
    Wave(s, 3000);
    KBitmap b(60, 150);
    b.Fill(0x00FFFFFFu);
    // The value range starts at 0 here, so negative samples lie outside it.
    KRenderWaveform(s, &b, true, 0, 2999, 0.0f, 1.0f, 0xFF3060FFu, 0xFFFF8040u, 3);
    Opaque(b);
    Check(b, "waveform-vertical");
}

}  // namespace
