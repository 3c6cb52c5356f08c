// What the band graph paints: the width bars and marks where their formulas put them, numbered
// circles of radius 5 while the point images are missing, the point images centred on their
// bands, and reviewed pictures of both looks (tests/fixtures/equalizer/bandgraph).
#include <gtest/gtest.h>

#include <cmath>

#include "common/KTestEqualizerDisplay.h"
#include "common/KTestPictures.h"
#include "dsp/KAudioFilters.h"

namespace
{

const double LogMin = std::log10(20.0), LogMax = std::log10(20000.0);
const char* const Folder = "equalizer/bandgraph";

class BandPaint : public KTestEqualizerDisplay::Fixture
{
protected:
    void TearDown() override
    {
        RestoreImages();
        KTestEqualizerDisplay::Fixture::TearDown();
    }
    // The process-wide point images put aside (the graph then draws circles) and back.
    void HideImages()
    {
        for (int32_t i = 0; i < KPullPointGraph::ImageCount; ++i)
        {
            saved[i] = *KPullPointGraph::PointImage(i);
            KPullPointGraph::PointImage(i)->ReleaseStorage();
        }
        hidden = true;
    }
    void RestoreImages()
    {
        if (!hidden)
            return;
        for (int32_t i = 0; i < KPullPointGraph::ImageCount; ++i)
            *KPullPointGraph::PointImage(i) = saved[i];
        hidden = false;
    }
    // The display with the band graph as its only visible graph: the pictures show the band
    // points over the editor's grid and nothing the other graphs paint.
    void MakeBandDisplay(int32_t spanX, int32_t spanY)
    {
        MakeDisplay(spanX, spanY);
        for (KGraph* graph : editor->GetGraphs())
            if (graph != &Graph())
                graph->flags &= ~KGraph::FlagVisible;
        editor->Invalidate();
        Pump();
    }
    // Every band off and in the bottom left corner, out of the plot's middle.
    void Park()
    {
        for (int32_t i = 0; i < KEqualizerBandCount; ++i)
            PlaceBand(i, LogMin - 1.0, -30.0, false);
    }
    // The eight bands spread over the plot, every other one a type with a width, band 7 off.
    void Spread()
    {
        for (int32_t i = 0; i < KEqualizerBandCount; ++i)
        {
            PlaceBand(i, LogMin + (LogMax - LogMin) * (i + 0.5) / 8.0, 18.0 - 5.0 * i, i != 6);
            Equalizer().EditBand(i, [i](KEqualizerBand& b) {
                b.q = i / 7.0;
                b.type = i % 2 == 0 ? 0 : 1;
            });
        }
        editor->Invalidate();
        Pump();
    }

    // The first filter type that has no width (no handles are drawn for it).
    static int32_t TypeWithoutWidth()
    {
        int32_t type = 0;
        while (KFilterTypeHasQ(type))
            ++type;
        return type;
    }
    // The plot with every band parked, then with band alone at 1 kHz, 0 dB (type without width).
    void EmptyAndOne(int32_t band, KBitmap& empty, KBitmap& one)
    {
        Park();
        const int32_t noQ = TypeWithoutWidth();
        Equalizer().EditBand(band, [&](KEqualizerBand& b) { b.type = noQ; });
        editor->Invalidate();
        empty = PlotPicture();
        PlaceBand(band, 3.0, 0.0);
        one = PlotPicture();
    }

    KBitmap saved[KPullPointGraph::ImageCount];
    bool hidden = false;
};

// Whether two pictures differ at (x, y).
bool Differs(const KBitmap& a, const KBitmap& b, int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= a.GetWidth() || y >= a.GetHeight())
        return false;
    return a.At(x, y) != b.At(x, y);
}

TEST_F(BandPaint, WidthBarsAndMarksLieWhereTheirFormulasPutThem)
{
    MakeBandDisplay(400, 240);
    HideImages();
    Park();
    PlaceBand(3, 3.0, 0.0);
    // A type without a width first: the same point without its handles.
    const int32_t noQ = TypeWithoutWidth();
    for (double q : {0.0, 0.5, 1.0})
    {
        SCOPED_TRACE(q);
        Equalizer().EditBand(3, [&](KEqualizerBand& b) {
            b.q = q;
            b.type = noQ;
        });
        editor->Invalidate();
        const KBitmap bare = PlotPicture();
        Equalizer().EditBand(3, [&](KEqualizerBand& b) { b.type = 0; });
        editor->Invalidate();
        const KBitmap handles = PlotPicture();
        const KPoint at = BandPixel(3);
        const int32_t R = 5, w = int32_t(std::floor(R + 10 + q * 40 + 0.5));
        ASSERT_EQ(Graph().hitRadius, R);
        // Inside a bar or mark: changed; the pixels around them: not.
        auto inHandles = [&](int32_t x, int32_t y) {
            const int32_t dx = x - at.x, dy = y - at.y;
            const bool bar = std::abs(dy) <= 1 && std::abs(dx) >= R && std::abs(dx) <= w - 1;
            const bool mark = std::abs(dy) <= 3 && std::abs(std::abs(dx) - w) <= 1;
            return bar || mark;
        };
        for (int32_t y = at.y - 6; y <= at.y + 6; ++y)
            for (int32_t x = at.x - w - 4; x <= at.x + w + 4; ++x)
            {
                // The circle's own pixels are painted over the bars' inner ends as well.
                if (std::abs(x - at.x) <= R && std::abs(y - at.y) <= R)
                    continue;
                EXPECT_EQ(Differs(bare, handles, x, y), inHandles(x, y)) << x - at.x << ", " << y - at.y;
            }
    }
}

// A solid fill blended over a pixel: weight ((a + 1) x 255) >> 8, each channel
// (s w + d (255 - w)) >> 8, the pixel's alpha kept.
uint32_t Blend(uint32_t d, KColor s)
{
    const uint32_t w = (((s >> 24) + 1) * 255u) >> 8;
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t sc = (s >> shift) & 255u, dc = (d >> shift) & 255u;
        out |= ((sc * w + dc * (255u - w)) >> 8) << shift;
    }
    return out;
}

TEST_F(BandPaint, BarsAreTheBandColourAtItsMarkOpacity)
{
    MakeBandDisplay(400, 240);
    HideImages();
    Park();
    const int32_t noQ = TypeWithoutWidth();
    // The state colour's lowest byte is the opacity base of an enabled control.
    const uint32_t A = uint32_t(windowStyle->GetMetric(10)) & 0xFFu;
    for (int32_t band : {0, 3, 7})
    {
        SCOPED_TRACE(band);
        Park();
        PlaceBand(band, 3.0, 0.0);
        Equalizer().EditBand(band, [&](KEqualizerBand& b) {
            b.q = 0.5;
            b.type = noQ;
        });
        editor->Invalidate();
        const KBitmap bare = PlotPicture();
        Equalizer().EditBand(band, [&](KEqualizerBand& b) { b.type = 0; });
        editor->Invalidate();
        const KBitmap handles = PlotPicture();
        const KColor base = KPullPointColours()[band];
        const uint32_t alpha = (A * 221 / 256) * ((base >> 24) + 1) / 256;
        const KColor mark = (base & 0x00FFFFFFu) | (alpha << 24);
        const KPoint at = BandPixel(band);
        for (int32_t dx : {-20, -8, 8, 20})
            for (int32_t dy : {-1, 0, 1})
                EXPECT_EQ(handles.At(at.x + dx, at.y + dy), Blend(bare.At(at.x + dx, at.y + dy), mark))
                    << dx << ", " << dy;
    }
}

TEST_F(BandPaint, WithoutImagesPointsAreCirclesOfRadiusFive)
{
    MakeBandDisplay(400, 240);
    HideImages();
    KBitmap empty, one;
    EmptyAndOne(2, empty, one);
    const KPoint at = BandPixel(2);
    // Nothing beyond the radius changed; the four ends of the disc did.
    for (int32_t y = at.y - 8; y <= at.y + 8; ++y)
        for (int32_t x = at.x - 8; x <= at.x + 8; ++x)
            if (std::abs(x - at.x) > 5 || std::abs(y - at.y) > 5)
            {
                EXPECT_FALSE(Differs(empty, one, x, y)) << x - at.x << ", " << y - at.y;
            }
    EXPECT_TRUE(Differs(empty, one, at.x + 4, at.y));
    EXPECT_TRUE(Differs(empty, one, at.x - 4, at.y));
    EXPECT_TRUE(Differs(empty, one, at.x, at.y + 4));
    EXPECT_TRUE(Differs(empty, one, at.x, at.y - 4));
    EXPECT_EQ(Graph().hitRadius, 5);
}

TEST_F(BandPaint, ImagesAreCentredOnTheirBandsAndSetTheRadius)
{
    KEqualizerBandGraph::LoadPointImages();
    KBitmap* image = KPullPointGraph::PointImage(0);
    if (image->IsEmpty())
        GTEST_SKIP() << "the built-in style carries no point images in this build";
    MakeBandDisplay(400, 240);
    KBitmap empty, one;
    EmptyAndOne(0, empty, one);
    EXPECT_EQ(Graph().hitRadius, image->GetWidth() / 2);
    const KPoint at = BandPixel(0);
    const int32_t left = at.x - image->GetWidth() / 2, top = at.y - image->GetHeight() / 2;
    for (int32_t y = top - 3; y < top + image->GetHeight() + 3; ++y)
        for (int32_t x = left - 3; x < left + image->GetWidth() + 3; ++x)
        {
            const bool inside = x >= left && x < left + image->GetWidth() && y >= top && y < top + image->GetHeight();
            if (!inside)
            {
                EXPECT_FALSE(Differs(empty, one, x, y)) << x - at.x << ", " << y - at.y;
            }
            else if ((image->At(x - left, y - top) >> 24) == 0)
            {
                // A transparent pixel blends at weight 0: each channel c becomes (c x 255) >> 8.
                const uint32_t d = empty.At(x, y);
                uint32_t want = d & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    want |= ((((d >> shift) & 255u) * 255u) >> 8) << shift;
                EXPECT_EQ(one.At(x, y), want) << "transparent " << x - at.x << ", " << y - at.y;
            }
        }
    EXPECT_TRUE(Differs(empty, one, at.x, at.y));
}

TEST_F(BandPaint, ReviewedPictures)
{
    MakeBandDisplay(300, 160);
    Spread();
    HideImages();
    editor->Invalidate();
    KBitmap circles = PlotPicture();
    KTestPictures::Check(circles, Folder, "circles");
    RestoreImages();
    KEqualizerBandGraph::LoadPointImages();
    if (KPullPointGraph::PointImage(0)->IsEmpty())
        GTEST_SKIP() << "the built-in style carries no point images in this build";
    editor->Invalidate();
    KBitmap points = PlotPicture();
    KTestPictures::Check(points, Folder, "points");
    // One band's handles at the narrowest and the widest width.
    Park();
    PlaceBand(3, 3.0, 0.0);
    for (double q : {0.0, 1.0})
    {
        Equalizer().EditBand(3, [&](KEqualizerBand& b) {
            b.q = q;
            b.type = 0;
        });
        editor->Invalidate();
        KBitmap handles = PlotPicture();
        KTestPictures::Check(handles, Folder, q == 0.0 ? "handles-narrow" : "handles-wide");
    }
}

}  // namespace
