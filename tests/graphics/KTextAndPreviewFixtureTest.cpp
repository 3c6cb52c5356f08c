// Reviewed pictures of text (DejaVu Sans at two sizes, every alignment, wrapped and single-line)
// and of an envelope preview, compared pixel for pixel with the PNG files in
// tests/fixtures/graphics.
#include <gtest/gtest.h>

#include "KTextFontsForTests.h"
#include "common/KTestPictures.h"
#include "core/KEnvelope.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KEnvelopePreview.h"
#include "graphics/KTextLineLayout.h"

namespace
{
constexpr uint32_t kBackground = 0xFF202830u;
constexpr uint32_t kFrame = 0xFF506070u;
constexpr uint32_t kInk = 0xFFF0F0E0u;

const KString kParagraph = KString::FromUTF8("Eight bands, linear phase: every band keeps its shape.");

// Four boxes side by side, one per horizontal alignment, each with the paragraph wrapped, and a
// row below with a single line aligned to the bottom, the centre and the top.
void DrawSpecimen(KBitmap& b, KFont& font, int boxWidth, int boxHeight)
{
    const int aligns[4] = {KTextLineLayout::AlignLeft, KTextLineLayout::AlignCenter, KTextLineLayout::AlignRight,
                           KTextLineLayout::AlignJustify};
    for (int i = 0; i < 4; ++i)
    {
        const KRect box{4 + i * (boxWidth + 4), 4, 4 + i * (boxWidth + 4) + boxWidth - 1, 4 + boxHeight - 1};
        b.Rectangle<KColorOp::Copy>(KRect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, kFrame);
        b.AlignedTextOut<KColorOp::Alphablend>(box, kParagraph, font, aligns[i], kInk);
    }
    const int blocks[3] = {KTextLineLayout::BlockBottom, KTextLineLayout::BlockCenter, 0};
    for (int i = 0; i < 3; ++i)
    {
        const int top = 8 + boxHeight;
        const KRect box{4 + i * (boxWidth + 4), top, 4 + i * (boxWidth + 4) + boxWidth - 1, top + boxHeight / 2};
        b.Rectangle<KColorOp::Copy>(KRect{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, kFrame);
        b.AlignedTextOut<KColorOp::Alphablend>(box, KString::FromUTF8("Single line"), font,
                                               KTextLineLayout::SingleLine | KTextLineLayout::AlignCenter | blocks[i],
                                               kInk);
    }
}

struct Specimen
{
    int pixels, boxWidth, boxHeight;
    const char* fixture;
};

TEST(KTextFixtures, DejaVuSansAtTwoSizesInEveryAlignment)
{
    for (const Specimen& c :
         {Specimen{11, 80, 70, "text-dejavu-sans-11"}, Specimen{16, 120, 100, "text-dejavu-sans-16"}})
    {
        KFont font;
        KTextFontsForTests::Load(font, "DejaVuSans.ttf", c.pixels);
        KBitmap b(4 + 4 * (c.boxWidth + 4), 12 + c.boxHeight + c.boxHeight / 2 + 1);
        b.Fill(kBackground);
        DrawSpecimen(b, font, c.boxWidth, c.boxHeight);
        b.SetAlpha(255);
        KTestPictures::Check(b, "graphics", c.fixture);
    }
}

TEST(KEnvelopePreviewFixture, AnEnvelopeAcrossTheDrawerInsideItsBorder)
{
    KEnvelope e;
    e.xMin = 0.0;
    e.xMax = 4.0;
    e.yMin = -1.0;
    e.yMax = 1.0;
    e.AddPoint(0.0, -1.0);
    e.AddPoint(0.5, 1.0, 0.6);
    e.AddPoint(2.0, 0.2);
    e.AddPoint(3.0, -0.6, -0.5);
    e.AddPoint(4.0, 0.8);
    KBitmap b(192, 80);
    b.Fill(kBackground);
    KDrawerToKBitmap drawer(&b);
    KEnvelopePreview::Draw(e, drawer, 0xFF60E0A0u);
    b.SetAlpha(255);
    KTestPictures::Check(b, "graphics", "envelope-preview");
}

// The preview draws nothing into a drawer without room and survives a flat y range.
TEST(KEnvelopePreview, TinyDrawersAndFlatRanges)
{
    KEnvelope e;
    e.AddPoint(0.0, 0.5);
    e.AddPoint(1.0, 0.5);
    for (int size : {1, 2})
    {
        KBitmap b(size, 10);
        b.Fill(kBackground);
        KDrawerToKBitmap drawer(&b);
        KEnvelopePreview::Draw(e, drawer, kInk);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < size; ++x)
                EXPECT_EQ(b.At(x, y), kBackground);
    }
    e.yMin = e.yMax = 0.5;
    KBitmap b(20, 10);
    b.Fill(kBackground);
    KDrawerToKBitmap drawer(&b);
    KEnvelopePreview::Draw(e, drawer, kInk);
    // Drawn along the bottom of the inner area (y = h = 8), nowhere above it.
    int touched = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            if (b.At(x, y) != kBackground)
            {
                ++touched;
                EXPECT_GE(y, 7) << x;
            }
    EXPECT_GT(touched, 0);
}
}  // namespace
