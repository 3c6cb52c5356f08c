// The equalizer's areas graph as it paints: rows from the bottom (or the top), inverted, stretched
// over the plot in equal bands, each area filled, framed in its HSV-shifted border colour and
// named; areas that span no row draw nothing.
#include <gtest/gtest.h>

#include "common/KTestPictures.h"
#include "equalizer/shapes/KShapesHost.h"
#include "graphics/KColorRGB.h"

using namespace KShapesTests;

namespace
{

using Item = KAreasGraph::Item;

// Each test adds its areas, takes the picture without them through Empty and compares it with a
// full repaint, so the grid and other background drop out of the comparison.
class AreasPaint : public Host
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the graph is taken from the effect, and the plot
        // rectangle is copied last, once the editor exists and shows the graph.
        Host::SetUp();
        MakeEditor(240, 150);
        areas = &effect->processorPlugin.GetAreasGraph();
        Show(*areas);
        plot = editor->plotRect;
    }
    Item* Add(double fromHz, double toHz, int32_t row, int32_t height, KColor colour, const char* name = "")
    {
        auto* item = new Item();
        // Edges are stored as log10 of the frequency, so 1000 Hz becomes 3. Rows count from 0, and
        // height is a number of rows, not of pixels.
        item->minimum.SetValue(std::log10(fromHz));
        item->maximum.SetValue(std::log10(toHz));
        item->row = row;
        item->height = height;
        item->color = colour;
        item->name = KString(name);
        areas->items.Add(item);
        return item;
    }
    KBitmap Empty()
    {
        KAreasGraph::ItemList kept;
        // Swaps the areas for an empty list while painting. The second swap has to follow, or the
        // areas would stay behind in the local list and be missing from later pictures.
        std::swap(kept, areas->items);
        KBitmap empty = Repaint();
        std::swap(kept, areas->items);
        return empty;
    }
    // The first and last row of column x that differ from the empty picture.
    std::pair<int32_t, int32_t> Run(const KBitmap& with, const KBitmap& empty, int32_t x, int32_t from, int32_t to)
    {
        // Both stay -1 when the column has no difference. The two ends are included in the scan,
        // and a gap between the first and last changed pixel goes unnoticed.
        int32_t first = -1, last = -1;
        for (int32_t y = from; y <= to; ++y)
            if (with.At(x, y) != empty.At(x, y))
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        return {first, last};
    }
    int32_t XOf(double hz) const
    {
        // The plot spans three decades, so each one takes a third of its width. The result is cut
        // to a whole column and holds for a view that is not zoomed.
        return plot.left + int32_t((plot.right - plot.left) * (std::log10(hz) - LogMin) / 3.0);
    }

    KAreasGraph* areas = nullptr;
    KRect plot;
};

}  // namespace

TEST(AreasBorder, TheBorderMovesTheValueBy180AwayFromItsHalf)
{
    const struct
    {
        // Values below 128 go up by 180 and stop at 255, the others go down by 180 and stop at 0:
        // 50 gives 230 and 100 gives 255, while 200 gives 20 and 128 gives 0.
        uint8_t value, border;
    } table[] = {{50, 230}, {200, 20}, {0, 180}, {127, 255}, {128, 0}, {255, 75}, {100, 255}};
    for (const auto& t : table)
    {
        KColorRGB colour;
        colour.FromHSV(20, 200, t.value);
        const KColor border = KAreasGraphBase::BorderColour(colour.ToWord(0xFF000000u), 0x7F);
        uint8_t h = 0, s = 0, v = 0;
        KColorRGB::FromWord(border).ToHSV(h, s, v);
        EXPECT_EQ(v, t.border) << int(t.value);
        // The border's alpha is the second argument, not the alpha of the colour passed in.
        EXPECT_EQ(border >> 24, 0x7Fu);
    }
}

TEST_F(AreasPaint, MaximizedRowsShareThePlotInEqualBands)
{
    ASSERT_TRUE(areas->maximizeRows != 0) << "the equalizer's areas stretch by default";
    // At full alpha nothing of the background shows through, so a pixel can be compared with the
    // area's own colour.
    areas->alpha = 1.0;
    Add(30.0, 19000.0, 0, 1, 0xFFC03030u);
    Add(30.0, 19000.0, 1, 1, 0xFF30C030u);
    Add(30.0, 19000.0, 2, 1, 0xFF3030C0u);
    const KBitmap empty = Empty();
    const KBitmap maximized = Repaint();
    // The middle column is far from the left and right borders of the areas, which run from 30 Hz
    // to 19 kHz.
    const int32_t x = (plot.left + plot.right) / 2;
    const double h = double(plot.bottom - plot.top) / 3.0;
    // Row r spans bottom - near((r + 1)·h) .. bottom - near(r·h), borders included.
    const auto edge = [&](int32_t r) { return plot.bottom - int32_t(std::floor(r * h + 0.5)); };
    // The three bands together reach from the top row of the plot to the bottom one, although a
    // third of its height need not be whole; each edge is rounded by itself.
    EXPECT_EQ(Run(maximized, empty, x, plot.top, plot.bottom), std::make_pair(plot.top, plot.bottom));
    for (int32_t r = 0; r < 3; ++r)
    {
        SCOPED_TRACE(r);
        // Halfway between two edges, so that the sample hits the fill and not a border.
        const int32_t inside = (edge(r) + edge(r + 1)) / 2;
        const uint32_t fill = maximized.At(x, inside) & 0x00FFFFFFu;
        const uint32_t expected = std::vector<uint32_t>{0xC03030u, 0x30C030u, 0x3030C0u}[size_t(r)];
        EXPECT_EQ(fill, expected) << "the fill is the area's colour at full alpha";
    }
    KBitmap picture = maximized;
    KTestPictures::Check(picture, "equalizer/shapes", "areas-maximized");

    // The bands keep their places and only their owners change: with three rows, row r moves to
    // band 2 - r.
    areas->invertRows = 1;
    KBitmap inverted = Repaint();
    EXPECT_EQ(inverted.At(x, (edge(0) + edge(1)) / 2) & 0x00FFFFFFu, 0x3030C0u) << "row 2 at the bottom";
    EXPECT_EQ(inverted.At(x, (edge(2) + edge(3)) / 2) & 0x00FFFFFFu, 0xC03030u) << "row 0 on top";
    KTestPictures::Check(inverted, "equalizer/shapes", "areas-inverted");
}

TEST_F(AreasPaint, RowsOfTheirHeightFromTheBottomOrFromTheTop)
{
    // Without stretching, a row is 20 pixels high and the areas fill only part of the plot.
    areas->maximizeRows = 0;
    areas->alpha = 0.5;
    Add(40.0, 400.0, 0, 1, 0xFF3264C8u, "Low");
    Add(300.0, 3000.0, 1, 2, 0xC8FFC832u, "Mid");
    Add(2500.0, 18000.0, 0, 1, 0xFF143214u, "High");
    const KBitmap empty = Empty();
    const KBitmap bottom = Repaint();
    // At 150 Hz only the first area is present, since the second starts at 300 Hz.
    const int32_t low = XOf(150.0);
    // Row 0: bottom - 20 .. bottom; rows 1..2: bottom - 60 .. bottom - 20.
    EXPECT_EQ(Run(bottom, empty, low, plot.top, plot.bottom), std::make_pair(plot.bottom - 20, plot.bottom));
    // The scan ends at bottom - 30, inside the area, so the second number is the scan's own limit.
    // What is measured is the top edge: rows 0 to 2 make 3 · 20 = 60 pixels.
    EXPECT_EQ(Run(bottom, empty, XOf(1500.0), plot.top, plot.bottom - 30),
              std::make_pair(plot.bottom - 60, plot.bottom - 30));
    KBitmap picture = bottom;
    KTestPictures::Check(picture, "equalizer/shapes", "areas-rows-from-bottom");

    areas->fromTop = 1;
    KBitmap top = Repaint();
    EXPECT_EQ(Run(top, empty, low, plot.top, plot.bottom), std::make_pair(plot.top, plot.top + 20));
    KTestPictures::Check(top, "equalizer/shapes", "areas-from-top");
}

TEST_F(AreasPaint, TheBorderIsTheValueShiftedColour)
{
    areas->maximizeRows = 0;
    areas->alpha = 1.0;
    KColorRGB dark, light;
    // One value on each side of the half, so both directions are painted: 50 moves up to 230 and
    // 200 down to 20.
    dark.FromHSV(0, 255, 50);
    light.FromHSV(170, 255, 200);
    Add(30.0, 300.0, 0, 1, dark.ToWord(0xFF000000u));
    Add(1000.0, 10000.0, 0, 1, light.ToWord(0xFF000000u));
    const KBitmap shown = Repaint();
    uint8_t h = 0, s = 0, v = 0;
    KColorRGB::FromWord(shown.At(XOf(100.0), plot.bottom)).ToHSV(h, s, v);
    // The outline is blended at alpha 255, which takes a channel one step down.
    EXPECT_NEAR(v, 230, 1);
    // A row 0 area covers bottom - 20 to bottom, so its outline lies on those two rows and bottom
    // - 10 is in the fill.
    KColorRGB::FromWord(shown.At(XOf(3000.0), plot.bottom - 20)).ToHSV(h, s, v);
    EXPECT_NEAR(v, 20, 1);
    KColorRGB::FromWord(shown.At(XOf(3000.0), plot.bottom - 10)).ToHSV(h, s, v);
    EXPECT_NEAR(v, 200, 1) << "inside, the fill";
}

TEST_F(AreasPaint, AreasThatSpanNoRowDrawNothing)
{
    areas->alpha = 1.0;
    Add(30.0, 19000.0, 0, 0, 0xFFC03030u, "None");
    Add(100.0, 1000.0, 3, 0, 0xFF30C030u, "Zero");
    // Taken once, before the modes change: stretching and inverting must not alter a picture
    // without areas either.
    const KBitmap empty = Empty();
    for (const auto& [maximize, invert] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}})
    {
        areas->maximizeRows = uint8_t(maximize);
        areas->invertRows = uint8_t(invert);
        const KBitmap shown = Repaint();
        for (int32_t y = 0; y < shown.GetHeight(); ++y)
            for (int32_t x = 0; x < shown.GetWidth(); ++x)
                ASSERT_EQ(shown.At(x, y), empty.At(x, y)) << maximize << invert << " at " << x << ", " << y;
    }
}
