// Which axis marks fit and where: the end labels pinned to the ends, the others centred from the
// highest down while they keep the gap, vertical axes counted from the bottom, and the grid lines
// of hidden marks (only those inside a zoomed view) or else of the placed marks' minor positions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "ui/controls/KAxisRendererList.h"

namespace
{

// A label of a fixed size that paints nothing.
class SizedLabel : public KContentObject
{
public:
    SizedLabel(int32_t w, int32_t h) : w(w), h(h) {}
    KContentObject* CloneContent() const override { return new SizedLabel(w, h); }
    void GetContentMinimalSize(const KContentDataRef&, KDrawer*, int32_t& width, int32_t& height) override
    {
        width = w;
        height = h;
    }
    int32_t GetContentWidthForHeight(const KContentDataRef&, KDrawer*, int32_t) override { return w; }
    int32_t GetContentHeightForWidth(const KContentDataRef&, KDrawer*, int32_t, int32_t* outWidth) override
    {
        if (outWidth != nullptr)
            *outWidth = w;
        return h;
    }
    int32_t GetContentMinimalWidth(const KContentDataRef&, KDrawer*) override { return w; }
    int32_t GetContentMinimalHeight(const KContentDataRef&, KDrawer*) override { return h; }
    void PaintContent(const KContentDataRef&, KDrawer*, const KRect&, uint32_t) override {}

private:
    int32_t w, h;
};

KContentDataRef Sized(int32_t w, int32_t h)
{
    KContentDataRef content = KContentDataRef::MakeEmpty();
    content.Edit().SetCustomObject(new SizedLabel(w, h), true);
    content.Edit().SetSpacing(0, 0);
    return content;
}

struct Placed
{
    double value;
    int32_t start, end;  // along the axis: left..right, or top..bottom on a vertical axis
};

class AxisPlacement : public ::testing::Test
{
protected:
    AxisPlacement() : drawer(&bitmap) { bitmap.Create(8, 8); }
    void Marks(const std::vector<double>& values, int32_t w = 10, int32_t h = 7)
    {
        for (double v : values)
            renderer.AddMark(v, Sized(w, h));
    }
    std::vector<Placed> Place(const KRect& rect, int32_t orientation, int32_t gap, double from = 0, double to = 1)
    {
        renderer.Place(&drawer, rect, orientation, result, gap, from, to);
        std::vector<Placed> out;
        for (const KAxisMark* m : result.marks)
        {
            if (orientation == KAxisRendererList::Horizontal)
            {
                EXPECT_EQ(m->labelRect.top, rect.top);
                EXPECT_EQ(m->labelRect.bottom, rect.bottom);
                out.push_back(Placed{m->value, m->labelRect.left, m->labelRect.right});
            }
            else
            {
                EXPECT_EQ(m->labelRect.left, rect.left);
                EXPECT_EQ(m->labelRect.right, rect.right);
                out.push_back(Placed{m->value, m->labelRect.top, m->labelRect.bottom});
            }
        }
        return out;
    }
    static void Expect(const std::vector<Placed>& got, const std::vector<Placed>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE("mark " + std::to_string(i));
            EXPECT_DOUBLE_EQ(got[i].value, want[i].value);
            EXPECT_EQ(got[i].start, want[i].start);
            EXPECT_EQ(got[i].end, want[i].end);
        }
    }

    KBitmap bitmap;
    KDrawerToKBitmap drawer;
    KAxisRendererList renderer;
    KAxisPlacement result;
};

TEST_F(AxisPlacement, AmpleSpacePinsTheEndsAndCentresTheMiddle)
{
    Marks({0, 0.5, 1});
    Expect(Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10), {{0, 0, 9}, {0.5, 44, 53}, {1, 90, 99}});
    EXPECT_DOUBLE_EQ(renderer.GetMarks()[1]->pixelPosition, 49.5);
    EXPECT_EQ(renderer.GetMarks()[1]->size, 10);
    EXPECT_TRUE(result.gridLines.empty());

    // Away from x = 0 the positions start at the left edge.
    Expect(Place(KRect{20, 5, 119, 14}, KAxisRendererList::Horizontal, 10),
           {{0, 20, 29}, {0.5, 64, 73}, {1, 110, 119}});

    // Vertically the heights count, from the bottom up.
    Expect(Place(KRect{0, 20, 39, 119}, KAxisRendererList::Vertical, 10), {{0, 113, 119}, {0.5, 67, 73}, {1, 20, 26}});
    EXPECT_DOUBLE_EQ(renderer.GetMarks()[0]->pixelPosition, 119.0);
    EXPECT_DOUBLE_EQ(renderer.GetMarks()[1]->pixelPosition, 69.5);
    EXPECT_DOUBLE_EQ(renderer.GetMarks()[2]->pixelPosition, 20.0);
    EXPECT_EQ(renderer.GetMarks()[1]->size, 7);
}

TEST_F(AxisPlacement, ACrowdedAxisKeepsTheEndsAndHidesWhatComesTooClose)
{
    std::vector<double> values;
    for (int i = 0; i <= 10; ++i)
        values.push_back(i / 10.0);
    Marks(values);
    renderer.SetGridForHidden(true);
    Expect(Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10),
           {{0, 0, 9}, {0.3, 24, 33}, {0.5, 44, 53}, {0.7, 64, 73}, {1, 90, 99}});
    EXPECT_TRUE(result.gridForHidden);
    // Every hidden mark gives a grid line, in ascending order.
    const std::vector<int> hidden = {1, 2, 4, 6, 8, 9};
    ASSERT_EQ(result.gridLines.size(), hidden.size());
    for (size_t i = 0; i < hidden.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(result.gridLines[i].second, hidden[i] / 10.0);
        EXPECT_NEAR(result.gridLines[i].first, 9.9 * hidden[i], 1e-9);
    }

    // A smaller gap lets more through; without the grid flag hidden marks give no lines.
    renderer.SetGridForHidden(false);
    const auto tight = Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 0);
    Expect(tight, {{0, 0, 9},
                   {0.2, 14, 23},
                   {0.3, 24, 33},
                   {0.4, 34, 43},
                   {0.5, 44, 53},
                   {0.6, 54, 63},
                   {0.7, 64, 73},
                   {0.8, 74, 83},
                   {1, 90, 99}});
    EXPECT_FALSE(result.gridForHidden);
    EXPECT_TRUE(result.gridLines.empty());
}

TEST_F(AxisPlacement, AZoomedViewGivesGridLinesOnlyForHiddenMarksInsideIt)
{
    std::vector<double> values;
    for (int i = 0; i <= 40; ++i)
        values.push_back(i / 40.0);
    Marks(values);
    renderer.SetGridForHidden(true);
    const auto placed = Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10, 0.2, 0.4);
    // Every other mark fits; the pinned ends lie far outside the view.
    ASSERT_EQ(placed.size(), 21u);
    for (size_t k = 0; k < placed.size(); ++k)
        EXPECT_DOUBLE_EQ(placed[k].value, double(2 * k) / 40.0);
    EXPECT_EQ(placed.front().start, -99);
    EXPECT_EQ(placed.back().end, 396);
    EXPECT_EQ(placed[4].start, -5);  // 0.2, the start of the view
    EXPECT_EQ(placed[8].start, 94);  // 0.4, its end
    // Of the hidden odd marks only 9, 11, 13 and 15 fortieths lie inside 0 <= t < 1.
    const std::vector<int> inside = {9, 11, 13, 15};
    ASSERT_EQ(result.gridLines.size(), inside.size());
    for (size_t i = 0; i < inside.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(result.gridLines[i].second, inside[i] / 40.0);
        EXPECT_NEAR(result.gridLines[i].first, (inside[i] / 40.0 - 0.2) / 0.2 * 99.0, 1e-9);
    }
}

TEST_F(AxisPlacement, WithoutHiddenMarksTheMinorPositionsGiveTheGrid)
{
    Marks({0, 0.5, 1});
    renderer.GetMarks()[0]->subValues = {0.1, 0.2};
    renderer.GetMarks()[1]->subValues = {0.75};
    renderer.SetGridForHidden(true);
    Place(KRect{0, 0, 39, 99}, KAxisRendererList::Vertical, 10);
    ASSERT_EQ(result.gridLines.size(), 3u);
    EXPECT_NEAR(result.gridLines[0].first, 99 - 9.9, 1e-9);
    EXPECT_DOUBLE_EQ(result.gridLines[0].second, 0.1);
    EXPECT_NEAR(result.gridLines[2].first, 99 - 74.25, 1e-9);
    EXPECT_DOUBLE_EQ(result.gridLines[2].second, 0.75);
}

TEST_F(AxisPlacement, AVerticalAxisTooNarrowForTheFullLabelsShowsTheCompactOnes)
{
    // Full labels 30 wide with compact ones 16 wide, and one mark ("silence") without a compact
    // form, 24 wide.
    renderer.AddMark(0.0, Sized(24, 7));
    renderer.AddMark(0.5, Sized(30, 7), Sized(16, 7));
    renderer.AddMark(1.0, Sized(30, 9), Sized(16, 5));
    struct Case
    {
        int32_t width;
        bool compact;
    } cases[] = {{40, false}, {30, false}, {29, true}, {16, true}, {8, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const auto placed = Place(KRect{0, 0, c.width - 1, 99}, KAxisRendererList::Vertical, 2);
        ASSERT_EQ(placed.size(), 3u);
        const KAxisMark* top = renderer.GetMarks()[2];
        EXPECT_EQ(top->compact, c.compact);
        EXPECT_EQ(renderer.GetMarks()[1]->compact, c.compact);
        // The shown label's height decides the placement of the pinned top mark.
        EXPECT_EQ(placed[2].end - placed[2].start + 1, c.compact ? 5 : 9);
        // A mark without a compact label always shows its own.
        EXPECT_EQ(&renderer.GetMarks()[0]->Shown(), &renderer.GetMarks()[0]->content);
    }
    // Across a horizontal axis the labels' widths are along it: the full labels stay.
    Place(KRect{0, 0, 199, 9}, KAxisRendererList::Horizontal, 2);
    EXPECT_FALSE(renderer.GetMarks()[1]->compact);
    // Without any compact label a narrow vertical axis keeps the full ones.
    renderer.ClearMarks();
    Marks({0, 1}, 30, 7);
    Place(KRect{0, 0, 9, 99}, KAxisRendererList::Vertical, 2);
    EXPECT_FALSE(renderer.GetMarks()[1]->compact);
}

TEST_F(AxisPlacement, SingleMarksAndEmptyLists)
{
    // Nothing to place.
    result.marks.Add(nullptr);
    result.gridLines.emplace_back(1.0, 1.0);
    Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10);
    EXPECT_EQ(result.marks.Count(), 0);
    EXPECT_TRUE(result.gridLines.empty());

    // A lone mark at 1 ends at the end; a lone mark at 0 is centred (it is not the first of two).
    Marks({1});
    Expect(Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10), {{1, 90, 99}});
    renderer.ClearMarks();
    Marks({0});
    Expect(Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10), {{0, -5, 4}});

    // Positions far outside the view stay finite and inside 32 bits.
    renderer.ClearMarks();
    Marks({0, 0.5, 1});
    const auto far = Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10, 0.5, 0.5 + 1e-12);
    ASSERT_EQ(far.size(), 3u);
    EXPECT_EQ(far[0].start, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(far[1].start, -5);
    EXPECT_EQ(far[2].end, std::numeric_limits<int32_t>::max());
    // A view of no width puts every mark at the start: the pinned ends keep the middle out.
    EXPECT_EQ(Place(KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, 10, 0.5, 0.5).size(), 2u);
}

}  // namespace
