// The bar meter: the cells of a range for each pitch and orientation against a plain reference,
// the edge colour, the faint background and the ranges painted in list order, two-colour splits,
// ranges bound to levels that another thread writes, and the text button.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KBarMeter.h"

namespace
{

// A drawer over its own bitmap with fixed style colours, which records the fills it is asked for.
class MeterDrawer : public KDrawerToKBitmap
{
public:
    // One recorded fill. A plain fill stores 0 for colour2 and direction, so those two carry
    // meaning just when gradient is true.
    struct Call
    {
        bool gradient;
        KRect rect;
        KColor colour, colour2;
        int direction;
    };
    // The base is initialised before the members, so it receives the address of a bitmap that gets
    // its size in the body. The clip rectangle is inclusive, hence w - 1 and h - 1.
    MeterDrawer(int w, int h) : KDrawerToKBitmap(&target)
    {
        target.Create(w, h);
        target.Fill(0);
        SetClipRect(KRect{0, 0, w - 1, h - 1});
    }
    // Index 1 gives grey, 5 blue and the rest green, so a range that looks up the wrong index
    // shows up as a wrong colour.
    KColor GetControlColor(int index) override
    {
        switch (index)
        {
        case 1: return 0xFF808080u;
        case 5: return 0xFF0000FFu;
        default: return 0xFF00FF00u;
        }
    }
    void FillRectangle(KRect rect, KColor colour, KColorOp op) override
    {
        // A fill made while the base class draws a gradient is painted but not recorded, so a
        // gradient counts as one call however the base breaks it up.
        if (!inGradient)
            calls.push_back(Call{false, rect, colour, 0, 0});
        KDrawerToKBitmap::FillRectangle(rect, colour, op);
    }
    void FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op) override
    {
        calls.push_back(Call{true, rect, from, to, direction});
        // The flag has to be set before the base call and cleared after it; left set, it would
        // hide the plain fills that follow.
        inGradient = true;
        KDrawerToKBitmap::FillRectangleGradient(rect, from, to, direction, op);
        inGradient = false;
    }
    KBitmap target;
    std::vector<Call> calls;
    bool inGradient = false;
};

// Rectangles are compared as strings so that a failed expectation prints readable coordinates,
// such as "0,0..40,5".
std::string Text(const KRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The cells the rules give for a range a..b (already normalised) on a client rectangle: each an
// inclusive rectangle, a gradient flag, the direction and whether it is drawn in the edge colour.
struct Cell
{
    KRect rect;
    bool gradient;
    int direction;
    bool edge;
};
std::vector<Cell> ReferenceCells(const KRect& c, int pitch, double a, double b)
{
    std::vector<Cell> out;
    // The comparison is strict, so a square client counts as vertical.
    const bool horizontal = c.right - c.left > c.bottom - c.top;
    // Right and bottom are inclusive, so the difference is one less than the pixel count. A client
    // 0..40 at pitch 2 gives n = 20 and cell positions 0 to 20, which is 21 cells for the whole
    // bar.
    const int n = (horizontal ? c.right - c.left : c.bottom - c.top) / pitch;
    // Halves round up. With n = 20, the range 0.25..0.75 becomes cells 5 to 15.
    auto round = [](double x) { return int(std::floor(x)) + (x - std::floor(x) >= 0.5 ? 1 : 0); };
    const int i = round(n * a), j = round(n * b);
    // Both ends are included, so equal bounds still give one cell; this is how a hold marker is
    // drawn.
    for (int k = i; k <= j; ++k)
    {
        if (horizontal)
        {
            const int x = c.left + pitch * k;
            if (pitch == 2)
                out.push_back(Cell{KRect{x, c.top, x, c.bottom}, false, 0, false});
            else
                out.push_back(Cell{KRect{x, c.top, x + pitch - 2, c.bottom}, true, 1, false});
        }
        else
        {
            // As k rises from i to j, i + j - k falls from j to i. With i = 2 and j = 5 the cells
            // come out as 5, 4, 3, 2, and the list order matches the order of the recorded calls.
            const int y = c.bottom - pitch * (i + j - k);  // top cell first
            if (pitch == 2)
                out.push_back(Cell{KRect{c.left, y, c.right, y}, false, 0, false});
            else if (pitch == 4)
            {
                // A vertical cell at pitch 4 is three one-pixel lines, edge, colour, edge, and the
                // fourth line stays free as the gap. Each such cell therefore adds three entries,
                // the second of them in the plain colour.
                out.push_back(Cell{KRect{c.left, y - 2, c.right, y - 2}, false, 0, true});
                out.push_back(Cell{KRect{c.left, y - 1, c.right, y - 1}, false, 0, false});
                out.push_back(Cell{KRect{c.left, y, c.right, y}, false, 0, true});
            }
            else
                out.push_back(Cell{KRect{c.left, y - pitch + 2, c.right, y}, true, 2, false});
        }
    }
    return out;
}

class BarMeter : public ::testing::Test
{
protected:
    // A meter without a window: its client rectangle is set directly.
    KBarMeter* Meter(const KRect& client, int pitch)
    {
        // Each call replaces the fixture's meter, so a pointer from an earlier call, and the
        // ranges added to that meter, must not be used afterwards.
        meter = std::make_unique<KBarMeter>(nullptr, KString("meter"));
        meter->GetClientRect() = client;
        meter->SetPitch(pitch);
        return meter.get();
    }
    void ExpectCells(const MeterDrawer& drawer, const std::vector<Cell>& cells, KColor colour)
    {
        // A failed assertion here leaves just this helper, not the calling test; it keeps the loop
        // from indexing past the recorded calls.
        ASSERT_EQ(drawer.calls.size(), cells.size());
        const KColor edge = KBarMeter::EdgeColor(colour);
        for (size_t k = 0; k < cells.size(); ++k)
        {
            SCOPED_TRACE("cell " + std::to_string(k) + " " + Text(cells[k].rect));
            const auto& call = drawer.calls[k];
            EXPECT_EQ(Text(call.rect), Text(cells[k].rect));
            EXPECT_EQ(call.gradient, cells[k].gradient);
            EXPECT_EQ(call.colour, cells[k].edge ? edge : colour);
            if (cells[k].gradient)
            {
                // Gradients run from the range's colour to its edge colour.
                EXPECT_EQ(call.colour2, edge);
                EXPECT_EQ(call.direction, cells[k].direction);
            }
        }
    }
    std::unique_ptr<KBarMeter> meter;
};

// The other channels are scaled by the same ratio as the brightest. For 7F4020 the brightest goes
// from 127 to 191, so 64 becomes 96 (0x60) and 32 becomes 48 (0x30). Black has no ratio to scale
// by and becomes an even grey.
TEST_F(BarMeter, EdgeColoursMoveTheBrightestChannelBy64)
{
    struct Case
    {
        KColor in, out;
    };
    const std::vector<Case> cases = {
        {0xFF000000u, 0xFF404040u},  // black: grey 64
        {0xFFFFFFFFu, 0xFFBFBFBFu},  // white: 191 everywhere
        {0x80FF0000u, 0x80BF0000u},  // alpha kept
        {0xFF7F4020u, 0xFFBF6030u},  // 127 is below the middle: 191 / 127 of each channel
        {0xFF008000u, 0xFF004000u},  // 128 goes down
        {0x00000001u, 0x00000041u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KBarMeter::EdgeColor(c.in), c.out) << std::hex << c.in;
}

// The recorder sees rectangles as they are passed, before any clipping. In the pitch 6 case the
// top cell has y = 0 and spans -4..0, and the reference expects exactly that overhang.
TEST_F(BarMeter, CellsOfEveryPitchAndOrientationFollowTheRules)
{
    struct Case
    {
        const char* name;
        KRect client;
        int pitch;
        double from, to;
    };
    const std::vector<Case> cases = {
        {"horizontal, pitch 2", {0, 0, 40, 5}, 2, 0.25, 0.75},      {"horizontal, pitch 4", {3, 1, 43, 6}, 4, 0.0, 0.5},
        {"horizontal, pitch 8, whole", {0, 0, 63, 7}, 8, 0.0, 1.0}, {"vertical, pitch 2", {0, 0, 5, 40}, 2, 0.1, 0.6},
        {"vertical, pitch 4", {1, 2, 6, 42}, 4, 0.3, 1.0},          {"vertical, pitch 8", {0, 0, 7, 63}, 8, 0.2, 0.45},
        {"vertical, pitch 6", {0, 0, 7, 60}, 6, 0.0, 1.0},          {"one cell: a marker", {0, 0, 40, 5}, 4, 0.5, 0.5},
    };
    const KColor colour = 0xFF2060C0u;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Meter(c.client, c.pitch);
        MeterDrawer drawer(80, 80);
        // The bar's range is the default 0..1, so from and to are already the normalised values
        // that the reference takes.
        meter->PaintRange(&drawer, c.from, c.to, colour);
        ExpectCells(drawer, ReferenceCells(c.client, c.pitch, c.from, c.to), colour);
    }
}

TEST_F(BarMeter, RangesOutsideTheBarPaintNothingAndOverhangsAreClamped)
{
    Meter(KRect{0, 0, 40, 5}, 4);
    // With a minimum of -60 and a maximum of 0, the range -80..-60 touches the bar just at its
    // minimum and must paint nothing, while -100..100 is cut to the whole bar, 0..1 normalised.
    meter->SetRange(-60, 0);
    struct Case
    {
        const char* name;
        double f, t;
        bool paints;
    };
    const std::vector<Case> cases = {
        {"reversed", -10, -20, false},
        {"above the maximum", 1, 5, false},
        {"at the minimum", -80, -60, false},
        {"not a number", std::nan(""), 0, false},
        {"overhanging both ends", -100, 100, true},
    };
    for (const Case& c : cases)
    {
        MeterDrawer drawer(50, 10);
        meter->PaintRange(&drawer, c.f, c.t, 0xFFFFFFFFu);
        EXPECT_EQ(!drawer.calls.empty(), c.paints) << c.name;
        if (c.paints)
            ExpectCells(drawer, ReferenceCells(KRect{0, 0, 40, 5}, 4, 0.0, 1.0), 0xFFFFFFFFu);
    }
    // An empty bar range divides by nothing.
    meter->SetRange(1, 1);
    MeterDrawer drawer(50, 10);
    // The range 0..2 surrounds the single point 1, so it is the empty bar range, not a position
    // outside the bar, that has to stop the painting.
    meter->PaintRange(&drawer, 0, 2, 0xFFFFFFFFu);
    EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(BarMeter, TheLastCellStaysInsideTheClientRectangle)
{
    // 41 pixels at pitch 8: the cell at x = 40 would reach to 46.
    Meter(KRect{0, 0, 40, 3}, 8);
    // The bitmap and its clip rectangle are larger than the client, so the drawer's own limits
    // cannot hide pixels painted past x = 40 or below y = 3.
    MeterDrawer drawer(60, 8);
    meter->PaintRange(&drawer, 0, 1, 0xFFFFFFFFu);
    for (int y = 0; y < 8; ++y)
        for (int x = 41; x < 60; ++x)
            ASSERT_EQ(drawer.target.At(x, y), 0u) << x << "," << y;
    // The part of the last cell that lies inside must still be painted; dropping the whole cell
    // would also satisfy the loop above.
    EXPECT_NE(drawer.target.At(40, 0), 0u);
    for (int x = 0; x < 60; ++x)
        ASSERT_EQ(drawer.target.At(x, 4), 0u) << x;
}

TEST_F(BarMeter, PaintDrawsTheBackgroundThenEveryEnabledRangeInOrder)
{
    Meter(KRect{0, 0, 5, 40}, 4);
    // The casts back are valid because AddRange hands back the very object just created here.
    auto* low = static_cast<KBarMeter::RangeColor*>(meter->AddRange(new KBarMeter::RangeColor));
    low->SetOwnBounds(0.0, 0.5);
    auto* off = static_cast<KBarMeter::RangeColor*>(meter->AddRange(new KBarMeter::RangeColor));
    off->SetOwnBounds(0.0, 1.0);
    off->enabled = false;
    auto* own = static_cast<KBarMeter::RangeColor*>(meter->AddRange(new KBarMeter::RangeColor));
    own->SetOwnBounds(0.7, 0.7);
    own->color = 0x80102030u;
    MeterDrawer drawer(10, 50);
    meter->Paint(&drawer);

    const KRect c{0, 0, 5, 40};
    // Background: style colour 1 at (255 + 1) >> 3 = 32.
    auto cells = ReferenceCells(c, 4, 0, 1);
    const size_t background = cells.size();
    // At pitch 4 and height 40 the whole bar has 11 cells of three lines, so the background takes
    // 33 calls. The first range adds 6 cells (18 calls) and the marker at 0.7 one cell (3 calls),
    // 54 in all.
    ASSERT_GE(drawer.calls.size(), background);
    EXPECT_EQ(drawer.calls[0].colour, KBarMeter::EdgeColor(0x20808080u));
    EXPECT_EQ(drawer.calls[1].colour, 0x20808080u);
    // Then the first range in the style colour of index 1, then the own colour; the disabled one
    // is neither updated nor painted.
    const auto first = ReferenceCells(c, 4, 0, 0.5), third = ReferenceCells(c, 4, 0.7, 0.7);
    ASSERT_EQ(drawer.calls.size(), background + first.size() + third.size());
    // The offset of 1 skips the cell's upper edge line and lands on the line in the plain colour.
    EXPECT_EQ(drawer.calls[background + 1].colour, 0xFF808080u);
    EXPECT_EQ(Text(drawer.calls[background + 1].rect), Text(first[1].rect));
    EXPECT_EQ(drawer.calls.back().colour, KBarMeter::EdgeColor(0x80102030u));
    EXPECT_EQ(Text(drawer.calls.back().rect), Text(third.back().rect));
    // The own bounds reach to when the meter updates the range during Paint. The disabled range
    // was given 1.0 but still holds 0.0, which shows that its update was skipped.
    EXPECT_EQ(low->to, 0.5);
    EXPECT_EQ(off->to, 0.0);
}

// Both parts include the cell at the split. For 0.2..0.9 with n = 20 the first colour covers cells
// 4 to 10 and the second 10 to 18, so cell 10 is filled twice and ends in the second colour.
TEST_F(BarMeter, TwoColourRangesSplitAtTheSplitValue)
{
    struct Case
    {
        const char* name;
        double from, to;
        std::vector<std::pair<double, double>> firstSpan, secondSpan;
    };
    const std::vector<Case> cases = {
        {"below the split", 0.0, 0.3, {{0.0, 0.3}}, {}},
        {"across the split", 0.2, 0.9, {{0.2, 0.5}}, {{0.5, 0.9}}},
        {"above the split", 0.6, 0.8, {}, {{0.6, 0.8}}},
    };
    const KRect c{0, 0, 40, 5};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // A new meter for each case keeps ranges from earlier cases out of it.
        Meter(c, 2);
        auto* range = static_cast<KBarMeter::Range2Colors*>(meter->AddRange(new KBarMeter::Range2Colors));
        EXPECT_EQ(range->split, 0.5);
        EXPECT_EQ(range->colorIndex, 1);
        EXPECT_EQ(range->secondColorIndex, 5);
        range->SetOwnBounds(k.from, k.to);
        // The range is painted directly and not through the meter's Paint, so the own bounds have
        // to be taken over by hand first.
        range->Update();
        MeterDrawer drawer(50, 10);
        range->Paint(meter.get(), &drawer);
        std::vector<Cell> want;
        std::vector<KColor> colours;
        for (auto [f, t] : k.firstSpan)
            for (const Cell& cell : ReferenceCells(c, 2, f, t))
            {
                want.push_back(cell);
                colours.push_back(0xFF808080u);
            }
        for (auto [f, t] : k.secondSpan)
            for (const Cell& cell : ReferenceCells(c, 2, f, t))
            {
                want.push_back(cell);
                colours.push_back(0xFF0000FFu);
            }
        ASSERT_EQ(drawer.calls.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_EQ(Text(drawer.calls[i].rect), Text(want[i].rect)) << i;
            EXPECT_EQ(drawer.calls[i].colour, colours[i]) << i;
        }
    }
    // Own colours win over the indexes.
    Meter(c, 2);
    auto* range = static_cast<KBarMeter::Range2Colors*>(meter->AddRange(new KBarMeter::Range2Colors));
    range->firstColor = 0xFF112233u;
    range->secondColor = 0xFF445566u;
    range->SetOwnBounds(0.0, 1.0);
    range->Update();
    MeterDrawer drawer(50, 10);
    range->Paint(meter.get(), &drawer);
    EXPECT_EQ(drawer.calls.front().colour, 0xFF112233u);
    EXPECT_EQ(drawer.calls.back().colour, 0xFF445566u);
}

TEST_F(BarMeter, BoundLevelsWrittenByAnotherThreadAreReadAtEachPaint)
{
    Meter(KRect{0, 0, 40, 5}, 2);
    std::atomic<double> level{0.0}, hold{0.0};
    auto* bar = static_cast<KBarMeter::RangeColor*>(meter->AddRange(new KBarMeter::RangeColor));
    auto* peak = static_cast<KBarMeter::RangeColor*>(meter->AddRange(new KBarMeter::RangeColor));
    // Only the upper bound is bound here, so from keeps coming from the range's own value, 0. The
    // peak binds both bounds to one level and so stays a one-cell marker.
    bar->BindUpper(&level);
    peak->BindLower(&hold);
    peak->BindUpper(&hold);
    std::atomic<bool> started{false};
    std::thread audio([&] {
        for (int i = 0; i <= 2000; ++i)
        {
            // Relaxed order is enough because each level is read by itself and nothing is inferred
            // from the order of the two. The last step stores 2000 / 2000.0, exactly 1, which
            // allows the exact comparisons after the join.
            level.store(i / 2000.0, std::memory_order_relaxed);
            hold.store(i / 2000.0, std::memory_order_relaxed);
            started.store(true, std::memory_order_relaxed);
        }
    });
    // Waiting for the first store makes sure the writer is running before the paints begin.
    while (!started.load(std::memory_order_relaxed))
        std::this_thread::yield();
    for (int i = 0; i < 50; ++i)
    {
        MeterDrawer drawer(50, 10);
        meter->Paint(&drawer);
        // The writer may still be running, so no exact value can be expected here, just one within
        // the limits of what it stores.
        EXPECT_GE(bar->to, 0.0);
        EXPECT_LE(bar->to, 1.0);
    }
    // The join makes the thread's final stores visible to this thread, so the next paint must read
    // exactly 1.
    audio.join();
    MeterDrawer drawer(50, 10);
    meter->Paint(&drawer);
    EXPECT_EQ(bar->from, 0.0);
    EXPECT_EQ(bar->to, 1.0);
    EXPECT_EQ(peak->from, 1.0);
    // Unbound, the ranges read their own values again.
    bar->BindUpper(nullptr);
    bar->SetOwnBounds(0.25, 0.5);
    bar->Update();
    EXPECT_EQ(bar->from, 0.25);
    EXPECT_EQ(bar->to, 0.5);
}

TEST_F(BarMeter, ConstructionDefaults)
{
    Meter(KRect{0, 0, 9, 9}, 1);
    // The fixture asked for pitch 1, which is raised to 2.
    EXPECT_EQ(meter->GetPitch(), 2);
    EXPECT_EQ(meter->GetMinimum(), 0.0);
    EXPECT_EQ(meter->GetMaximum(), 1.0);
    EXPECT_EQ(meter->GetControlType(), 1);
    EXPECT_FALSE(meter->GetTabStopFlag());
    EXPECT_EQ(meter->GetStretchFlags(), 3);
    int32_t w = 0, h = 0;
    meter->GetMinimalSize(w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(meter->GetButton(), nullptr);
    KBarMeter::RangeColor range;
    EXPECT_TRUE(range.enabled);
    EXPECT_EQ(range.colorIndex, 1);
    // A colour of 0 stands for no own colour, in which case colorIndex picks a style colour, as
    // the painting tests above show.
    EXPECT_EQ(range.color, 0u);
}

}  // namespace
