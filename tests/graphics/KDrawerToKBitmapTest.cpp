/*
 * Checks that drawing through a KDrawerToKBitmap leaves the same pixels as calling the template
 * kernels of KBitmap directly. The main test keeps two identical noisy bitmaps, draws on one
 * through the drawer and on the other through the kernel, then compares them pixel by pixel. The
 * other tests compare with written-out values or, for shadowed text, with a second bitmap drawn in
 * two steps. The random pictures use fixed seeds, so a failing combination shows up again on the
 * next run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/KTestFonts.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "graphics/KFont.h"

namespace
{

// Packs a pixel with blue in the lowest byte and alpha in the highest: Word(10, 20, 30, 40) is
// 0x281E140A. The casts come before the shifts, because an int shifted by 24 would run into the
// sign bit for alpha 128 and above.
uint32_t Word(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

// Two equal bitmaps with a noisy picture and a clip inside.
struct Twins
{
    Twins()
    {
        std::mt19937 rng(3);
        a.Create(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                a.At(x, y) = rng();
        b.CopyFrom(a);
        // The clip leaves a border on all four sides: x 2 to 35 out of 0 to 39, y 3 to 26 out of 0
        // to 29. Both bitmaps need the same one, or drawer and kernel would be cut differently.
        a.SetClipRect({2, 3, 35, 26});
        b.SetClipRect({2, 3, 35, 26});
    }
    // Walks the full 40 by 30 picture and not just the clip, so a write that strays past the clip
    // in one bitmap counts as a difference too.
    bool Same() const
    {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if (a.At(x, y) != b.At(x, y))
                    return false;
        return true;
    }
    KBitmap a, b;
};

const KColorOp kOps[] = {KColorOp::Alphablend, KColorOp::Copy, KColorOp::Add, KColorOp::Difference,
                         KColorOp::AddAndOverflow};

TEST(KDrawerToKBitmap, EveryOperationIsTheKernelOfItsColourOperation)
{
    KBitmap source(9, 7);
    std::mt19937 rng(8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            source.At(x, y) = rng();
    // Mask values grow by 40 per column and 10 per row, from 0 up to 5 * 40 + 4 * 10 = 240, so
    // they span many strengths and still fit in a byte.
    KAlphaMask mask;
    mask.Create(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            mask.SetValue(x, y, uint8_t(x * 40 + y * 10));
    KList<KPoint> points;
    points.Add(KPoint{3, 4});
    points.Add(KPoint{30, 10});
    points.Add(KPoint{12, 25});
    // Alpha 0xA0 is 160, partly transparent, so Alphablend has to mix with the noise below instead
    // of replacing it.
    const uint32_t c = 0xA0306090u;
    // Pairs a drawer call with the kernel call that must give the same pixels. The lambdas capture
    // source, mask, points and c by reference, so these have to outlive the list.
    struct Case
    {
        const char* name;
        std::function<void(KDrawer&, KColorOp)> drawer;
        std::function<void(KBitmap&, KColorOp)> kernel;
    };
    const std::vector<Case> cases = {
        {"PatBlt",
         [&](KDrawer& d, KColorOp op) {
             d.PatBlt({1, 1, 33, 20}, &source, {1, 1, 5, 4}, 200, op);
         },
         [&](KBitmap& b, KColorOp op) {
             // The drawer takes alpha as a plain number, the kernel in the top byte, hence 200u <<
             // 24; the unsigned literal keeps the shift in range. KWithColorOp turns the runtime
             // op into the template argument Op.
             KWithColorOp(op, [&]<KColorOp Op>() { b.PatBlt<Op>(1, 1, 33, 20, source, 1, 1, 5, 4, 200u << 24, 1, 1); });
         }},
        {"BitBlt",
         [&](KDrawer& d, KColorOp op) {
             d.BitBlt({5, 6, 20, 18}, &source, -2, 1, 150, op);
         },
         [&](KBitmap& b, KColorOp op) {
             // Copy has a kernel of its own that takes no alpha, so the 150 given to the drawer
             // must make no difference for this operation.
             if (op == KColorOp::Copy)
                 b.BitBltCopy(5, 6, 20, 18, source, -2, 1);
             else
                 KWithColorOp(op, [&]<KColorOp Op>() { b.BitBlt<Op>(5, 6, 20, 18, source, -2, 1, 150u << 24); });
         }},
        {"DrawAlphaMask",
         [&](KDrawer& d, KColorOp op) {
             d.DrawAlphaMask({4, 4, 12, 12}, &mask, 0, 0, c, op);
         },
         [&](KBitmap& b, KColorOp op) {
             KWithColorOp(op, [&]<KColorOp Op>() { b.DrawAlphaMask<Op>(4, 4, 12, 12, mask, 0, 0, c); });
         }},
        {"StretchBlt",
         [&](KDrawer& d, KColorOp op) {
             // Right and bottom edges belong to a rectangle: {0, 0, 8, 6} is the whole 9 by 7
             // source, stretched here to 31 by 21.
             d.StretchBlt({0, 0, 30, 20}, &source, {0, 0, 8, 6}, 255, op);
         },
         [&](KBitmap& b, KColorOp op) {
             KWithColorOp(op, [&]<KColorOp Op>() { b.StretchBlt<Op>(0, 0, 30, 20, source, 0, 0, 8, 6, 255u << 24); });
         }},
        {"Rectangle",
         [&](KDrawer& d, KColorOp op) {
             d.Rectangle({3, 3, 30, 20}, c, op);
         },
         [&](KBitmap& b, KColorOp op) {
             KWithColorOp(op, [&]<KColorOp Op>() { b.Rectangle<Op>({3, 3, 30, 20}, c); });
         }},
        {"RoundRectangle",
         [&](KDrawer& d, KColorOp op) {
             d.FillRoundRectangle({3, 3, 30, 20}, 5, c, op);
         },
         [&](KBitmap& b, KColorOp op) {
             KWithColorOp(op, [&]<KColorOp Op>() { b.FillRoundRectangle<Op>(3, 3, 30, 20, 5, c); });
         }},
        {"Circle", [&](KDrawer& d, KColorOp op) { d.Circle(20, 15, 9, c, op); },
         [&](KBitmap& b, KColorOp op) { KWithColorOp(op, [&]<KColorOp Op>() {
                                            b.Circle<Op>({20, 15}, 9, c);
                                        }); }},
        {"FillCircle", [&](KDrawer& d, KColorOp op) { d.FillCircle(20, 15, 9, c, op); },
         [&](KBitmap& b, KColorOp op) { KWithColorOp(op, [&]<KColorOp Op>() {
                                            b.FillCircle<Op>({20, 15}, 9, c);
                                        }); }},
        {"PolyLine", [&](KDrawer& d, KColorOp op) { d.PolyLine(points, c, op); },
         [&](KBitmap& b, KColorOp op) { KWithColorOp(op, [&]<KColorOp Op>() { b.PolyLine<Op>(points, c); }); }},
        {"FillPolygon", [&](KDrawer& d, KColorOp op) { d.FillPolygon(points, c, op); },
         [&](KBitmap& b, KColorOp op) { KWithColorOp(op, [&]<KColorOp Op>() { b.FillPolygon<Op>(points, c); }); }},
        {"Lines",
         [&](KDrawer& d, KColorOp op) {
             // The integer and the floating-point position are separate, and LineToF matches the
             // antialiased kernel. The two lines cross near (20, 10), so both sides must draw them
             // in the same order for blended pixels to agree.
             d.MoveTo({1, 1});
             d.LineTo({33, 17}, c, op);
             d.MoveToF({2.5, 20.25});
             d.LineToF({30.75, 4.5}, c, op);
         },
         [&](KBitmap& b, KColorOp op) {
             b.currentPoint = {1, 1};
             b.currentPointF = {2.5, 20.25};
             KWithColorOp(op, [&]<KColorOp Op>() {
                 b.LineTo<Op>({33, 17}, c);
                 b.LineToAA<Op>({30.75, 4.5}, c);
             });
         }},
    };
    for (const Case& k : cases)
        for (const KColorOp op : kOps)
        {
            // Fresh twins for each combination; otherwise earlier drawing would pile up and a
            // failure could not be tied to one case and operation.
            Twins t;
            KDrawerToKBitmap drawer(&t.a);
            k.drawer(drawer, op);
            k.kernel(t.b, op);
            EXPECT_TRUE(t.Same()) << k.name << " " << KColorOpName(op);
        }
    // Operations outside 1..16 draw nothing, Copy's and Alphablend's special roads included.
    for (const Case& k : cases)
        for (const KColorOp op : {KColorOp::None, KColorOp(17)})
        {
            // Here b stays untouched and serves as the picture before the call, so equality means
            // the drawer wrote nothing.
            Twins t;
            KDrawerToKBitmap drawer(&t.a);
            k.drawer(drawer, op);
            EXPECT_TRUE(t.Same()) << k.name;
        }
}

TEST(KDrawerToKBitmap, FillsPixelsAndEmptySources)
{
    KBitmap b(4, 4);
    b.Fill(Word(10, 20, 30, 40));
    KDrawerToKBitmap d(&b);
    const uint32_t half = Word(200, 100, 50, 128);
    d.FillRectangle({0, 0, 1, 1}, half, KColorOp::Copy);
    EXPECT_EQ(b.At(1, 1), half);  // written as it is, alpha included
    // Alpha 255 under Alphablend must store the exact colour, while the fill with alpha 254 below
    // has to mix with the background.
    d.FillRectangle({2, 2, 3, 3}, Word(1, 2, 3, 255), KColorOp::Alphablend);
    EXPECT_EQ(b.At(3, 3), Word(1, 2, 3, 255));
    d.FillRectangle({2, 0, 3, 0}, Word(1, 2, 3, 254), KColorOp::Alphablend);
    EXPECT_NE(b.At(2, 0), Word(1, 2, 3, 254));  // blended through the kernel
    d.FillRectangle({0, 0, 3, 3}, half, KColorOp::None);
    EXPECT_EQ(b.At(3, 3), Word(1, 2, 3, 255));

    // From here drawing reaches the four middle pixels at most. Reads outside the clip give opaque
    // black and writes there are dropped; At ignores the clip, which lets the checks see the real
    // pixel at (3, 3).
    b.SetClipRect({1, 1, 2, 2});
    EXPECT_EQ(d.GetPixel({0, 0}), 0xFF000000u);  // outside the clip
    EXPECT_EQ(d.GetPixel({1, 1}), b.At(1, 1));
    d.SetPixel({3, 3}, 0x12345678u);
    EXPECT_EQ(b.At(3, 3), Word(1, 2, 3, 255));
    d.SetPixel({2, 2}, 0x12345678u);
    EXPECT_EQ(b.At(2, 2), 0x12345678u);

    KBitmap empty;
    // Copy and Alphablend take different routes in BitBlt, so both are tried with an empty source;
    // the snapshot of all 4 * 4 pixels must survive them.
    const std::vector<uint32_t> before(b.GetPixels(), b.GetPixels() + 16);
    d.BitBlt({0, 0, 3, 3}, &empty, 0, 0, 255, KColorOp::Copy);
    d.BitBlt({0, 0, 3, 3}, &empty, 0, 0, 255, KColorOp::Alphablend);
    d.BitBlt({0, 0, 3, 3}, nullptr, 0, 0, 255, KColorOp::Copy);
    d.StretchBlt({0, 0, 3, 3}, &empty, {0, 0, 1, 1}, 255, KColorOp::Alphablend);
    EXPECT_EQ(std::vector<uint32_t>(b.GetPixels(), b.GetPixels() + 16), before);
    EXPECT_FALSE(KDrawerToKBitmap::PrepareBitmap(&empty));
    EXPECT_FALSE(KDrawerToKBitmap::PrepareBitmap(nullptr));

    KBitmap made;
    KDrawerToKBitmap::CreateBitmap(&made, 5, 3);
    EXPECT_EQ(made.GetWidth(), 5);
    EXPECT_NE(made.GetSystemBitmap(), nullptr);
    KDrawerToKBitmap none;
    none.FillRectangle({0, 0, 3, 3}, half, KColorOp::Copy);  // no target: nothing, no crash
    EXPECT_EQ(none.GetWidth(), 0);
}

TEST(KDrawerToKBitmap, GradientWeights)
{
    KBitmap b(1, 10);
    KDrawerToKBitmap d(&b);
    d.FillRectangleGradient({0, 0, 0, 9}, Word(0, 0, 0, 255), Word(255, 255, 255, 255), 0, KColorOp::Copy);
    // The weight of the second colour is y * 255 / 9 rounded down: row 1 gives 28, row 5 gives
    // 141, row 9 gives 255.
    const int weights[10] = {0, 28, 56, 85, 113, 141, 170, 198, 226, 255};
    for (int y = 0; y < 10; ++y)
    {
        // Mixing ends in a shift by 8, not a division by 255, so full weight gives 255 * 255 >> 8
        // = 254. Row 1 gives 255 * 28 >> 8 = 27, and alpha is 254 in each row although both
        // colours have 255.
        const uint8_t v = uint8_t((255 * weights[y]) >> 8);
        EXPECT_EQ(b.At(0, y), Word(v, v, v, uint8_t((255 * 255) >> 8))) << y;
    }
    b.Fill(0);
    // Mode 1 runs across instead of down. With a single column there is no distance to divide by,
    // and the first colour must win throughout.
    d.FillRectangleGradient({0, 0, 0, 9}, Word(0, 0, 0, 255), Word(255, 255, 255, 255), 1, KColorOp::Copy);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(b.At(0, y), Word(0, 0, 0, 254)) << y;  // one column of weight 0
}

TEST(KDrawerToKBitmap, TextShadowsForFontsAboveTenPixels)
{
    for (const int pixels : {12, 7})
    {
        KFont font;
        KFontDescriptor file;
        file.file = KString::FromUTF8(KTestFonts::DejaVuFile("DejaVuSans.ttf"));
        font.LoadFile(file);
        font.SetSize(-pixels, -pixels);
        KBitmap a(60, 30), b(60, 30);
        a.Fill(Word(255, 255, 255, 255));
        b.Fill(Word(255, 255, 255, 255));
        KDrawerToKBitmap d(&a);
        d.SetTextShadowAlpha(128);
        const uint32_t color = Word(10, 20, 30, 255);
        const KRect rect{2, 2, 57, 27};
        d.AlignedTextOut(&font, rect, KString("Wg"), 0, color, KColorOp::Alphablend);
        // The expected shadow is the text colour inverted (10, 20, 30 becomes 245, 235, 225) with
        // the shadow alpha 128, moved one pixel right and down. It goes first, so that the text
        // itself covers it.
        if (font.GetLineHeight() > 10)
            b.AlignedTextOut<KColorOp::Alphablend>({3, 3, 58, 28}, KString("Wg"), font, 0, Word(245, 235, 225, 128));
        b.AlignedTextOut<KColorOp::Alphablend>(rect, KString("Wg"), font, 0, color);
        bool same = true;
        for (int y = 0; y < 30 && same; ++y)
            for (int x = 0; x < 60 && same; ++x)
                same = a.At(x, y) == b.At(x, y);
        EXPECT_TRUE(same) << pixels << " pixels, line height " << font.GetLineHeight();
        EXPECT_EQ(font.GetLineHeight() > 10, pixels == 12);  // both sides of the rule are met
    }
}

}  // namespace
