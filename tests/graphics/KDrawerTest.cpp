/*
 * Checks how drawing calls are broken down and passed on, by comparing lists of recorded calls
 * instead of pixels. Recorder overrides the basic drawing operations to append a Call, while the
 * composite operations inherited from KDrawer, such as tiling, fitting and gradients, run on top
 * of it and show which basic calls they make. Other tests put a KDrawer with an offset in front of
 * a Recorder and look at what arrives at the parent. The lists are compared entry by entry, so the
 * order of the calls counts as well as their arguments. Recorder's clip is shared state: tiling
 * and gradients read it to skip hidden lines, and the clip guard changes and restores it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/KString.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawer.h"

namespace
{

// One call that reached the recording drawer.
struct Call
{
    std::string what;
    // Holds the destination; for a circle its left edge carries the radius instead.
    KRect rect{};
    KRect srcRect{};
    // Carries whatever small numbers a call has: the source origin, a circle's centre, a font
    // index, text flags or a control type.
    KPoint point{};
    KColor color = 0;
    KColorOp op = KColorOp::None;
    // Identity of the source bitmap or point list. It is compared as an address and should not be
    // read through, as a list may be gone once the call has returned.
    const void* object = nullptr;

    bool operator==(const Call&) const = default;
};

// The test library prints failed comparisons through this. The object address is left out, so two
// calls that differ in nothing else print alike.
std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.what << " {" << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom
              << "} src {" << c.srcRect.left << "," << c.srcRect.top << "," << c.srcRect.right << ","
              << c.srcRect.bottom << "} pt (" << c.point.x << "," << c.point.y << ") colour " << c.color << " op "
              << int(c.op);
}

// A drawer that draws nothing and writes down every drawing call, with a size and a clip of its
// own; the base's fall-backs run on it unchanged.
class Recorder : public KDrawer
{
public:
    // The clip starts as the full area with its last column and row included, hence the - 1.
    Recorder(int width = 1000, int height = 1000) : w(width), h(height), clip{0, 0, width - 1, height - 1} {}

    int GetWidth() override { return w; }
    int GetHeight() override { return h; }
    KRect GetClipRect() override { return clip; }
    // Taken as given, without holding it inside the drawer, so tests can see exactly which
    // rectangle was set.
    void SetClipRect(const KRect& rect) override { clip = rect; }
    KFont* GetStdFont(int index) override
    {
        calls.push_back({"GetStdFont", {}, {}, {index, 0}});
        return nullptr;
    }
    uint8_t GetDrawState() override { return state; }
    void SetDrawState(uint8_t s) override { state = s; }
    void BitBlt(KRect dst, KBitmap* src, int srcX, int srcY, int alpha, KColorOp op) override
    {
        // The alpha travels in the colour field, as a blit has no colour of its own; the helpers
        // Blit and Stretch fill it in the same way.
        calls.push_back({"BitBlt", dst, {}, {srcX, srcY}, KColor(alpha), op, src});
    }
    void StretchBlt(KRect dst, KBitmap* src, KRect srcRect, int alpha, KColorOp op) override
    {
        calls.push_back({"StretchBlt", dst, srcRect, {}, KColor(alpha), op, src});
    }
    void AlignedTextOut(KFont*, KRect rect, const KString& text, int flags, KColor color, KColorOp op) override
    {
        calls.push_back({"AlignedTextOut " + text.ToUTF8(), rect, {}, {flags, 0}, color, op});
    }
    void FillRectangle(KRect rect, KColor color, KColorOp op) override
    {
        calls.push_back({"FillRectangle", rect, {}, {}, color, op});
    }
    void LineToF(const KPointF& p, KColor color, KColorOp op) override
    {
        // Call has integer points only, so the fractional end point is kept beside the list. A
        // second line overwrites it.
        pointF = p;
        calls.push_back({"LineToF", {}, {}, {}, color, op});
    }
    void Circle(int cx, int cy, int radius, KColor color, KColorOp op) override
    {
        calls.push_back({"Circle", {radius, 0, 0, 0}, {}, {cx, cy}, color, op});
    }
    void DrawControlFrame(const KRect& rect, int controlType) override
    {
        // The call has no colour or operation; the fixed values here have to be repeated in the
        // expected entry.
        calls.push_back({"DrawControlFrame", rect, {}, {controlType, 0}, 0, KColorOp::Alphablend});
    }
    void PolyLine(const KList<KPoint>& points, KColor color, KColorOp op) override
    {
        // An empty list has no first point to read, so it records the origin. The address tells
        // whether the caller's own list arrived or a copy.
        calls.push_back({"PolyLine", {}, {}, points.Count() ? points[0] : KPoint{}, color, op, &points});
    }

    int w, h;
    KRect clip;
    uint8_t state = KDrawer::DrawStateEnabled;
    KPointF pointF{};
    std::vector<Call> calls;
};

// The defaults of alpha 200 and Alphablend match what most tiling tests pass, which keeps their
// expected lists short.
Call Blit(KRect dst, KBitmap* src, int sx, int sy, int alpha = 200, KColorOp op = KColorOp::Alphablend)
{
    return {"BitBlt", dst, {}, {sx, sy}, KColor(alpha), op, src};
}

Call Stretch(KRect dst, KBitmap* src, KRect srcRect, int alpha = 200, KColorOp op = KColorOp::Alphablend)
{
    return {"StretchBlt", dst, srcRect, {}, KColor(alpha), op, src};
}

TEST(KDrawer, SubDrawerSizeFollowsTheParentUnlessGivenOne)
{
    // A size of 0 means the rest of the parent behind the offset, decided for width and height
    // separately. In the second row the width is the given 50 while the height follows the parent
    // at 80.
    const struct
    {
        int parentW, parentH, dx, dy, w, h, expectW, expectH;
    } cases[] = {
        {200, 80, 30, 0, 0, 0, 170, 80},
        {200, 80, 30, 0, 50, 0, 50, 80},
        {100, 80, 10, 20, 0, 0, 90, 60},
        {100, 80, 10, 20, 7, 9, 7, 9},
    };
    for (const auto& c : cases)
    {
        Recorder parent(c.parentW, c.parentH);
        KDrawer sub(&parent, c.dx, c.dy, c.w, c.h);
        EXPECT_EQ(sub.GetWidth(), c.expectW);
        EXPECT_EQ(sub.GetHeight(), c.expectH);
    }
}

TEST(KDrawer, ClipRectangleMovesBothWays)
{
    Recorder parent(100, 100);
    parent.clip = {0, 0, 99, 99};
    KDrawer sub(&parent, 10, 20);
    // Reading subtracts the offset: 0 - 10 = -10 and 99 - 10 = 89. Setting adds it, so putting
    // back a clip that was read restores the parent's exactly, which saving and restoring code
    // depends on.
    EXPECT_EQ(sub.GetClipRect(), (KRect{-10, -20, 89, 79}));
    sub.SetClipRect({-10, -20, 89, 79});
    EXPECT_EQ(parent.clip, (KRect{0, 0, 99, 99}));
    sub.SetClipRect({0, 0, 9, 9});
    EXPECT_EQ(parent.clip, (KRect{10, 20, 19, 29}));
    EXPECT_EQ(sub.GetClipRect(), (KRect{0, 0, 9, 9}));
}

TEST(KDrawer, OperationsReachTheParentMovedWithTheirColourOperation)
{
    Recorder parent;
    KDrawer sub(&parent, 10, 20);
    KBitmap src(4, 4);
    sub.FillRectangle({0, 0, 9, 9}, 0x11223344u, KColorOp::Darken);
    // The offset moves the destination, but not the source origin 5, 6, which counts inside the
    // bitmap.
    sub.BitBlt({1, 2, 3, 4}, &src, 5, 6, 77, KColorOp::Add);
    sub.StretchBlt({1, 2, 3, 4}, &src, {0, 0, 3, 3}, 77, KColorOp::Copy);
    sub.Circle(5, 5, 3, 0xFFu, KColorOp::Invert);
    // Copy stays Copy: the sub-drawer forwards the caller's operation to the text as to the rest.
    sub.AlignedTextOut(nullptr, {0, 0, 50, 10}, KString("Hi"), 9, 0xFF000000u, KColorOp::Copy);
    sub.LineToF({0.5, 1.25}, 1, KColorOp::Alphablend);
    sub.DrawControlFrame({0, 0, 29, 19}, 1);
    const std::vector<Call> expected = {
        {"FillRectangle", {10, 20, 19, 29}, {}, {}, 0x11223344u, KColorOp::Darken},
        Blit({11, 22, 13, 24}, &src, 5, 6, 77, KColorOp::Add),
        Stretch({11, 22, 13, 24}, &src, {0, 0, 3, 3}, 77, KColorOp::Copy),
        {"Circle", {3, 0, 0, 0}, {}, {15, 25}, 0xFFu, KColorOp::Invert},
        {"AlignedTextOut Hi", {10, 20, 60, 30}, {}, {9, 0}, 0xFF000000u, KColorOp::Copy},
        {"LineToF", {}, {}, {}, 1, KColorOp::Alphablend},
        {"DrawControlFrame", {10, 20, 39, 39}, {}, {1, 0}, 0, KColorOp::Alphablend},
    };
    EXPECT_EQ(parent.calls, expected);
    // 0.5 + 10 and 1.25 + 20: the fractions survive the move, so the offset is not applied to
    // rounded coordinates.
    EXPECT_EQ(parent.pointF, (KPointF{10.5, 21.25}));
}

TEST(KDrawer, StyleQueriesAndDrawStatePassThrough)
{
    Recorder parent;
    KDrawer sub(&parent, 3, 4);
    // A null font is what the parent returned; the recorded index of -1 shows that the request was
    // passed up unchanged.
    EXPECT_EQ(sub.GetStdFont(-1), nullptr);
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0].point.x, -1);
    EXPECT_EQ(sub.GetDrawState(), KDrawer::DrawStateEnabled);
    // The state lives in the parent, so setting it through a sub-drawer also changes it for
    // whoever else draws there. Both flags travel in one byte.
    sub.SetDrawState(KDrawer::DrawStateHot | KDrawer::DrawStatePressed);
    EXPECT_EQ(parent.state, KDrawer::DrawStateHot | KDrawer::DrawStatePressed);
}

TEST(KDrawer, PolyLineCopiesOnlyWhenMoved)
{
    Recorder parent;
    KList<KPoint> points;
    points.Add(KPoint{1, 2});
    points.Add(KPoint{3, 4});
    KDrawer still(&parent, 0, 0);
    // With no offset the caller's list itself reaches the parent, sparing a copy.
    still.PolyLine(points, 5, KColorOp::Copy);
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0].object, &points);
    KDrawer moved(&parent, 10, -1);
    // Moving has to work on a copy, since the list is const and belongs to the caller. The first
    // point arrives as (1 + 10, 2 - 1) = (11, 1), and the original still reads (1, 2).
    moved.PolyLine(points, 5, KColorOp::Copy);
    ASSERT_EQ(parent.calls.size(), 2u);
    EXPECT_NE(parent.calls[1].object, &points);
    EXPECT_EQ(parent.calls[1].point, (KPoint{11, 1}));
    EXPECT_EQ(points[0], (KPoint{1, 2}));
}

TEST(KDrawer, ExtremeOffsetsHoldCoordinatesInRange)
{
    Recorder parent;
    constexpr int32_t big = std::numeric_limits<int32_t>::max();
    KDrawer sub(&parent, big, std::numeric_limits<int32_t>::min());
    // Adding 10 to the largest int would overflow and could wrap to the far left. The sums are
    // held at the ends of the range instead, so the rectangle shrinks to one pixel in the corner
    // and is still passed on.
    sub.FillRectangle({10, -10, 20, 0}, 1, KColorOp::Copy);
    ASSERT_EQ(parent.calls.size(), 1u);
    EXPECT_EQ(parent.calls[0].rect,
              (KRect{big, std::numeric_limits<int32_t>::min(), big, std::numeric_limits<int32_t>::min()}));
}

TEST(KDrawer, PatBltTilesFromTheDestinationCorner)
{
    KBitmap src(10, 10);
    {
        Recorder r;
        // The source rectangle includes its last column, so the tile is 10 wide. The 25 columns
        // take two whole tiles and a third cut to 5; the cut tile is not squeezed.
        r.PatBlt({0, 0, 24, 9}, &src, {0, 0, 9, 9}, 200, KColorOp::Alphablend);
        const std::vector<Call> expected = {Blit({0, 0, 9, 9}, &src, 0, 0), Blit({10, 0, 19, 9}, &src, 0, 0),
                                            Blit({20, 0, 24, 9}, &src, 0, 0)};
        EXPECT_EQ(r.calls, expected);
    }
    {
        // A 3 x 2 tile from (1, 2) over (0, 0)-(7, 4): three columns, rows 0-1, 2-3 and 4.
        Recorder r;
        r.PatBlt({0, 0, 7, 4}, &src, {1, 2, 3, 3}, 200, KColorOp::Alphablend);
        std::vector<Call> expected;
        // The outer rectangles supply just the rows and the inner ones just the columns, which
        // gives the row by row order of the tiles. Each tile starts again at source (1, 2).
        for (KRect rows : {KRect{0, 0, 0, 1}, KRect{0, 2, 0, 3}, KRect{0, 4, 0, 4}})
            for (KRect cols : {KRect{0, 0, 2, 0}, KRect{3, 0, 5, 0}, KRect{6, 0, 7, 0}})
                expected.push_back(Blit({cols.left, rows.top, cols.right, rows.bottom}, &src, 1, 2));
        EXPECT_EQ(r.calls, expected);
    }
}

TEST(KDrawer, PatBltThroughASubDrawerReachesTheParentMoved)
{
    KBitmap src(10, 10);
    Recorder parent;
    KDrawer sub(&parent, 100, 50);
    // The tiles are worked out in the sub-drawer's coordinates and then moved by its BitBlt. The
    // offset must be added in just one of the two places, or the first tile would start at 200.
    sub.PatBlt({0, 0, 14, 9}, &src, {0, 0, 9, 9}, 255, KColorOp::Copy);
    const std::vector<Call> expected = {Blit({100, 50, 109, 59}, &src, 0, 0, 255, KColorOp::Copy),
                                        Blit({110, 50, 114, 59}, &src, 0, 0, 255, KColorOp::Copy)};
    EXPECT_EQ(parent.calls, expected);
}

TEST(KDrawer, ReversedOrEmptySourcesDrawNothingAndEnd)
{
    KBitmap src(10, 10), empty;
    // These have a width of -8, a height of -8, and both exactly 0. A tile size of 0 is the
    // dangerous one, as a loop stepping by it would not advance.
    const KRect reversed[] = {{9, 0, 0, 9}, {0, 9, 9, 0}, {5, 5, 4, 4}};
    for (const KRect& s : reversed)
    {
        Recorder r;
        r.PatBlt({0, 0, 24, 9}, &src, s, 200, KColorOp::Alphablend);
        r.StretchBltH({0, 0, 24, 9}, &src, s, 200, KColorOp::Alphablend);
        r.StretchBltV({0, 0, 24, 9}, &src, s, 200, KColorOp::Alphablend);
        EXPECT_TRUE(r.calls.empty());
    }
    // An empty or null bitmap ends the call before any tile is made, even though the source
    // rectangle itself is valid.
    Recorder r;
    r.PatBlt({0, 0, 24, 9}, &empty, {0, 0, 9, 9}, 200, KColorOp::Alphablend);
    r.PatBlt({0, 0, 24, 9}, nullptr, {0, 0, 9, 9}, 200, KColorOp::Alphablend);
    r.StretchBltH({0, 0, 24, 9}, &empty, {0, 0, 9, 9}, 200, KColorOp::Alphablend);
    r.StretchBltV({0, 0, 24, 9}, nullptr, {0, 0, 9, 9}, 200, KColorOp::Alphablend);
    EXPECT_TRUE(r.calls.empty());
}

TEST(KDrawer, TilingWalksOnlyWhatTheClipShows)
{
    // A destination of the whole coordinate range with one-pixel tiles: only the tiles inside the
    // clip are blitted, still on the grid of the destination's corner.
    KBitmap src(10, 10);
    Recorder r;
    // The clip shows two pixels out of some 2^64. The loops have to jump to the first visible
    // tile, and the width hi - lo + 1 = 2^32 has to be worked out in more than 32 bits.
    r.clip = {5, 7, 6, 7};
    constexpr int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    r.PatBlt({lo, lo, hi, hi}, &src, {0, 0, 0, 0}, 9, KColorOp::Add);
    const std::vector<Call> expected = {Blit({5, 7, 5, 7}, &src, 0, 0, 9, KColorOp::Add),
                                        Blit({6, 7, 6, 7}, &src, 0, 0, 9, KColorOp::Add)};
    EXPECT_EQ(r.calls, expected);
    Recorder g;
    g.clip = {5, 7, 6, 7};
    // Direction 1 paints one column per step, so columns 5 and 6 are the whole output. Lines
    // outside the clip are skipped, but a painted line keeps its full length of 0 to 9; cutting
    // that is left to the fill.
    g.FillGradient({lo, 0, hi, 9}, 0, 0xFFFFFFFFu, 1, KColorOp::Copy);
    ASSERT_EQ(g.calls.size(), 2u);
    EXPECT_EQ(g.calls[0].rect, (KRect{5, 0, 5, 9}));
}

TEST(KDrawer, StretchBltHAndVMakeBandsAndColumns)
{
    KBitmap src(10, 10);
    Recorder h;
    // The picture is stretched across the width but repeated downwards at its own height of 10.
    // The last band has 5 rows, so its source is cut to rows 1 to 5, which keeps the vertical
    // scale at one to one.
    h.StretchBltH({0, 0, 49, 24}, &src, {2, 1, 5, 10}, 200, KColorOp::Alphablend);
    const std::vector<Call> bands = {Stretch({0, 0, 49, 9}, &src, {2, 1, 5, 10}),
                                     Stretch({0, 10, 49, 19}, &src, {2, 1, 5, 10}),
                                     Stretch({0, 20, 49, 24}, &src, {2, 1, 5, 5})};
    EXPECT_EQ(h.calls, bands);
    Recorder v;
    // The same turned by 90 degrees: columns of 4 pixels repeat sideways and stretch downwards.
    // Columns 3 to 10 hold exactly two, so no cut column follows.
    v.StretchBltV({3, 0, 10, 30}, &src, {1, 2, 4, 6}, 200, KColorOp::Alphablend);
    const std::vector<Call> columns = {Stretch({3, 0, 6, 30}, &src, {1, 2, 4, 6}),
                                       Stretch({7, 0, 10, 30}, &src, {1, 2, 4, 6})};
    EXPECT_EQ(v.calls, columns);
}

TEST(KDrawer, DrawBitmapFittedShrinksKeepingTheAspect)
{
    KBitmap src(200, 200);
    // Unlike the tiling tests, sizes here are right minus left. The 20 x 10 source is centred at
    // (50 - 20) / 2 = 15 and (50 - 10) / 2 = 20, and bottom alignment puts it at 50 - 10 = 40. A
    // full-width flag stretches the width alone and leaves the height at 10, so the aspect is
    // given up.
    const struct
    {
        KRect dst, srcRect;
        uint8_t flags;
        Call expected;
    } cases[] = {
        // Extent 100 x 50 into 50 x 50: 50 x 25 centred at top + 12, stretched.
        {{0, 0, 50, 50}, {0, 0, 100, 50}, 0, Stretch({0, 12, 50, 37}, &src, {0, 0, 100, 50})},
        // Into 40 x 40: 40 x 20 at top + 10.
        {{10, 100, 50, 140}, {0, 0, 100, 50}, 0, Stretch({10, 110, 50, 130}, &src, {0, 0, 100, 50})},
        // A taller source: the height limits.
        {{0, 0, 50, 50}, {0, 0, 50, 100}, 0, Stretch({12, 0, 37, 50}, &src, {0, 0, 50, 100})},
        // 20 x 10 fits: its own size, blitted, centred.
        {{0, 0, 50, 50}, {3, 4, 23, 14}, 0, Blit({15, 20, 35, 30}, &src, 3, 4)},
        {{0, 0, 50, 50}, {3, 4, 23, 14}, KDrawer::FitLeft | KDrawer::FitBottom, Blit({0, 40, 20, 50}, &src, 3, 4)},
        {{0, 0, 50, 50}, {3, 4, 23, 14}, KDrawer::FitRight | KDrawer::FitTop, Blit({30, 0, 50, 10}, &src, 3, 4)},
        // Full width wins over left and stretches a source that fits.
        {{0, 0, 50, 50},
         {3, 4, 23, 14},
         KDrawer::FitFullWidth | KDrawer::FitLeft,
         Stretch({0, 20, 50, 30}, &src, {3, 4, 23, 14})},
        {{0, 0, 50, 50}, {3, 4, 23, 14}, KDrawer::FitFullHeight, Stretch({15, 0, 35, 50}, &src, {3, 4, 23, 14})},
    };
    for (const auto& c : cases)
    {
        Recorder r;
        r.DrawBitmapFitted(c.dst, &src, c.srcRect, c.flags, 200, KColorOp::Alphablend);
        // One call is expected whichever way the picture goes out, and the comparison also tells a
        // plain blit from a stretch.
        ASSERT_EQ(r.calls.size(), 1u);
        EXPECT_EQ(r.calls[0], c.expected);
    }
}

TEST(KDrawer, DrawBitmapFittedNeedsExtentOnEverySide)
{
    KBitmap src(200, 200);
    // With sizes taken as right minus left, a rectangle from 5 to 5 has size 0. Keeping the aspect
    // means dividing by such sizes, so nothing is drawn unless both rectangles have a positive
    // width and height.
    const KRect rects[][2] = {
        {{5, 0, 5, 50}, {0, 0, 10, 10}},   // one pixel wide destination
        {{0, 5, 50, 5}, {0, 0, 10, 10}},   // one pixel high
        {{0, 0, 50, 50}, {4, 0, 4, 10}},   // one pixel wide source
        {{0, 0, 50, 50}, {0, 0, 10, -3}},  // reversed source
    };
    for (const auto& rc : rects)
    {
        Recorder r;
        r.DrawBitmapFitted(rc[0], &src, rc[1], 0, 255, KColorOp::Copy);
        EXPECT_TRUE(r.calls.empty());
    }
    Recorder r;
    r.DrawBitmapFitted({0, 0, 50, 50}, nullptr, {0, 0, 10, 10}, 0, 255, KColorOp::Copy);
    EXPECT_TRUE(r.calls.empty());
}

TEST(KDrawer, ClipGuardSetsAndRestores)
{
    Recorder r;
    r.clip = {0, 0, 99, 99};
    {
        // With true the new clip is cut to the current one, 50 to 99; a rectangle wholly outside
        // gives an empty clip and not the old one.
        KClipRectGuard guard(r, {50, 50, 200, 200}, true);
        EXPECT_EQ(r.clip, (KRect{50, 50, 99, 99}));
        {
            KClipRectGuard outside(r, {300, 300, 310, 310}, true);
            EXPECT_TRUE(r.clip.IsEmpty());
        }
        EXPECT_EQ(r.clip, (KRect{50, 50, 99, 99}));
        // With false the rectangle replaces the clip and may be larger than it. Guards end in
        // reverse order of creation, so this one puts back 50 to 99 before the first puts back 0
        // to 99.
        KClipRectGuard replace(r, {-5, -5, 500, 500}, false);
        EXPECT_EQ(r.clip, (KRect{-5, -5, 500, 500}));
    }
    EXPECT_EQ(r.clip, (KRect{0, 0, 99, 99}));
}

TEST(KDrawer, FillVerticalSpanTakesRowsInEitherOrder)
{
    Recorder r;
    // The rows are sorted before the fill, because a rectangle with its top below its bottom
    // counts as empty. Equal rows still paint one pixel.
    r.FillVerticalSpan(4, 9, 2, 7, KColorOp::Add);
    r.FillVerticalSpan(4, 2, 9, 7, KColorOp::Add);
    r.FillVerticalSpan(4, 3, 3, 7, KColorOp::Add);
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0].rect, (KRect{4, 2, 4, 9}));
    EXPECT_EQ(r.calls[1].rect, (KRect{4, 2, 4, 9}));
    EXPECT_EQ(r.calls[2].rect, (KRect{4, 3, 4, 3}));
    EXPECT_EQ(r.calls[2].op, KColorOp::Add);
}

TEST(KDrawer, GradientWeightsPerLine)
{
    const struct
    {
        KRect rect;
        int direction;
        std::vector<int> weights;
    } cases[] = {
        {{0, 10, 5, 20}, 0, {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255}},
        {{0, 10, 5, 10}, 0, {0}},
        {{0, 0, 0, 9}, 0, {0, 28, 56, 85, 113, 141, 170, 198, 226, 255}},
        {{0, 0, 0, 9}, 1, {0}},
        {{3, 0, 5, 1}, 1, {0, 127, 255}},
    };
    for (const auto& c : cases)
    {
        Recorder r;
        // Black to white: every channel is (255 x w) >> 8.
        r.FillGradient(c.rect, 0, 0xFFFFFFFFu, c.direction, KColorOp::Darken);
        ASSERT_EQ(r.calls.size(), c.weights.size());
        for (size_t i = 0; i < c.weights.size(); ++i)
        {
            // The last line has weight 255 and becomes (255 x 255) >> 8 = 254, so the end colour
            // is not quite reached. The multiplication copies the value into all four bytes, as
            // alpha is blended like the colours.
            const uint32_t ch = uint32_t(255 * c.weights[i]) >> 8;
            EXPECT_EQ(r.calls[i].color, ch * 0x01010101u) << i;
            EXPECT_EQ(r.calls[i].op, KColorOp::Darken);
            const int v = int(i);
            const KRect line = c.direction == 1 ? KRect{c.rect.left + v, c.rect.top, c.rect.left + v, c.rect.bottom}
                                                : KRect{c.rect.left, c.rect.top + v, c.rect.right, c.rect.top + v};
            EXPECT_EQ(r.calls[i].rect, line);
        }
    }
    Recorder r;
    // Right lies left of the left edge, so there are no lines to paint.
    r.FillGradient({5, 5, 4, 9}, 0, 1, 0, KColorOp::Copy);
    EXPECT_TRUE(r.calls.empty());
}

TEST(KDrawer, PlainDrawerWithoutParentIsInert)
{
    // Without a parent, calls are dropped and queries get fixed answers. The width is 0 and not 0
    // - 3, the clip is empty so tiling has nothing to walk, and a pixel reads as opaque black.
    KDrawer none(nullptr, 3, 4);
    KBitmap src(4, 4);
    none.FillRectangle({0, 0, 9, 9}, 1, KColorOp::Copy);
    none.PatBlt({0, 0, 9, 9}, &src, {0, 0, 3, 3}, 255, KColorOp::Copy);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_TRUE(none.GetClipRect().IsEmpty());
    EXPECT_EQ(none.GetPixel({0, 0}), 0xFF000000u);
}

}  // namespace
