// The drawing of placed axis marks: one tick per mark where the orientation and side put it, in the
// style's colour 1 at half its alpha, then the mark's label in its label rectangle; and Paint
// drawing what Place placed.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "KPanelTestSupport.h"
#include "ui/controls/KAxisRendererList.h"

using namespace KPanelTest;

namespace
{

// Every label painted: its rectangle and its alignment at that moment.
struct Label
{
    // The callback copies the text, rectangle and alignment by value, so an entry keeps what was
    // true when the label was painted, even if the content changes afterwards.
    std::string name;
    KRect rect;
    uint8_t alignment;
};
// One list serves the whole test program, because the paint callback captures nothing and needs a
// place it can reach by name. It grows until somebody clears it: SetUp does so before each test,
// and a test that paints several times clears it itself or counts the sum.
std::vector<Label>& Labels()
{
    static std::vector<Label> labels;
    return labels;
}

KContentDataRef LabelContent(const char* name)
{
    KContentDataRef content = KContentDataRef::FromText(name);
    // The callback leaves its drawer alone, so a label adds no call to drawer.calls, and the fills
    // recorded there are the ticks alone.
    content.Edit().SetCustomPaint([](const KContentDataRef& c, KDrawer*, const KRect& rect) {
        Labels().push_back(Label{c->text.ToUTF8(), rect, c->alignment});
    });
    // The text doubles as the label's identity: the callback reads it back as the recorded name.
    content.Edit().text = KString::FromUTF8(name);
    content.Edit().SetSpacing(0, 0);
    return content;
}

class AxisMarks : public ::testing::Test
{
protected:
    void SetUp() override { Labels().clear(); }
    // Adds a mark with its pixel position and label rectangle filled in by hand, so that
    // PaintMarks can be tested without a run of Place. The position 0.5 matters only once Paint
    // places the marks itself.
    KAxisMark* Mark(const char* name, double pixel, const KRect& label)
    {
        KAxisMark* mark = renderer.AddMark(0.5, LabelContent(name));
        mark->pixelPosition = pixel;
        mark->labelRect = label;
        return mark;
    }
    // Picks the plain fills out of the recorded calls and copies them, so the result outlives a
    // later clearing of drawer.calls.
    std::vector<RecordingDrawer::Call> Ticks() const
    {
        std::vector<RecordingDrawer::Call> ticks;
        for (const auto& c : drawer.calls)
            if (c.kind == RecordingDrawer::Fill)
                ticks.push_back(c);
        return ticks;
    }

    KAxisRendererList renderer;
    RecordingDrawer drawer{200, 200};
};

TEST_F(AxisMarks, TicksSitWhereTheOrientationAndSideSay)
{
    struct Case
    {
        const char* name;
        int32_t orientation;
        bool otherSide;
        KRect axis;
        double p;
        KRect tick;
    };
    // Rectangles include their right and bottom edges. A tick of length 3 on the near side of a
    // horizontal axis ending at y = 39 thus covers rows 37 to 39, and it is one pixel wide because
    // left equals right. The near side is the bottom edge of a horizontal axis and the right edge
    // of a vertical one.
    const Case cases[] = {
        {"horizontal, near side", KAxisRendererList::Horizontal, false, {10, 20, 109, 39}, 50, {50, 37, 50, 39}},
        {"horizontal, other side", KAxisRendererList::Horizontal, true, {10, 20, 109, 39}, 50, {50, 20, 50, 22}},
        {"vertical, near side", KAxisRendererList::Vertical, false, {10, 20, 49, 119}, 60, {47, 60, 49, 60}},
        {"vertical, other side", KAxisRendererList::Vertical, true, {10, 20, 49, 119}, 60, {10, 60, 12, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        drawer.calls.clear();
        renderer.ClearMarks();
        Mark("m", c.p, KRect{0, 0, 9, 9});
        KAxisSettings settings;
        settings.ticksOnOtherSide = c.otherSide;
        settings.tickLength = 3;
        KAxisRendererList::PaintMarks(&drawer, c.axis, c.orientation, settings, renderer.GetMarks());
        const auto ticks = Ticks();
        ASSERT_EQ(ticks.size(), 1u);
        EXPECT_TRUE(SameRect(ticks[0].rect, c.tick)) << RectText(ticks[0].rect);
        EXPECT_EQ(ticks[0].op, KColorOp::Alphablend);
        // TickRect takes a whole pixel. The cases use whole positions, so the cast drops nothing
        // and both ways must give the same rectangle.
        EXPECT_TRUE(SameRect(KAxisRendererList::TickRect(c.axis, c.orientation, c.otherSide, 3, int32_t(c.p)), c.tick));
    }
}

TEST_F(AxisMarks, TheTickColourIsStyleColourOneAtHalfItsAlpha)
{
    struct Case
    {
        uint32_t style, tick;
    };
    const Case cases[] = {
        {0xFF102030u, 0x80102030u},  // (255 + 1) / 2
        {0x80102030u, 0x40102030u},  // (128 + 1) / 2 = 64
        {0x01102030u, 0x01102030u},  // (1 + 1) / 2
        {0x00102030u, 0x00102030u},
    };
    for (const Case& c : cases)
    {
        drawer.calls.clear();
        // GetControlColor(1) of the recording drawer returns this entry. A style colour with alpha
        // 0 still yields one recorded fill, as the size check below demands for the last case too.
        drawer.palette[1] = c.style;
        renderer.ClearMarks();
        Mark("m", 5, KRect{0, 0, 3, 3});
        KAxisRendererList::PaintMarks(&drawer, KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, KAxisSettings(),
                                      renderer.GetMarks());
        const auto ticks = Ticks();
        ASSERT_EQ(ticks.size(), 1u);
        EXPECT_EQ(ticks[0].colour, c.tick) << std::hex << c.style;
    }
}

TEST_F(AxisMarks, EachMarkDrawsItsTickThenItsLabelInListOrder)
{
    Mark("low", 10.4, KRect{5, 0, 15, 9});
    Mark("mid", 30.5, KRect{25, 0, 35, 9});
    Mark("high", 49.6, KRect{40, 0, 49, 9});
    KAxisSettings settings;
    settings.tickLength = 2;
    KAxisRendererList::PaintMarks(&drawer, KRect{0, 0, 49, 19}, KAxisRendererList::Horizontal, settings,
                                  renderer.GetMarks());
    const auto ticks = Ticks();
    ASSERT_EQ(ticks.size(), 3u);
    // Pixel positions rounded to the nearest pixel.
    EXPECT_EQ(ticks[0].rect.left, 10);
    // 30.5 goes up to 31; rounding halves to the even number would give 30.
    EXPECT_EQ(ticks[1].rect.left, 31);
    // 49.6 becomes 50, one pixel past the axis's right edge at 49. The drawer records the
    // rectangle as requested, before anything is drawn, so the tick still shows up here.
    EXPECT_EQ(ticks[2].rect.left, 50);
    ASSERT_EQ(Labels().size(), 3u);
    EXPECT_EQ(Labels()[0].name, "low");
    EXPECT_TRUE(SameRect(Labels()[0].rect, KRect{5, 0, 15, 9})) << RectText(Labels()[0].rect);
    EXPECT_EQ(Labels()[2].name, "high");
    EXPECT_EQ(Labels()[0].alignment, KContentData::AlignmentTopLeft) << "a horizontal axis keeps the alignment";
}

TEST_F(AxisMarks, NearSideVerticalLabelsAlignRightAlsoWithoutTicks)
{
    struct Case
    {
        const char* name;
        int32_t orientation;
        bool drawTicks, otherSide;
        uint8_t alignment;
        size_t ticks;
    };
    // The alignment follows from orientation and side alone: the second case draws no tick and
    // must still get the vertical alignment, while the third has a tick and keeps top left.
    const Case cases[] = {
        {"vertical with ticks", KAxisRendererList::Vertical, true, false, KAxisRendererList::VerticalLabelAlignment, 1},
        {"vertical without ticks", KAxisRendererList::Vertical, false, false, KAxisRendererList::VerticalLabelAlignment,
         0},
        {"vertical, other side", KAxisRendererList::Vertical, true, true, KContentData::AlignmentTopLeft, 1},
        {"horizontal without ticks", KAxisRendererList::Horizontal, false, false, KContentData::AlignmentTopLeft, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Labels().clear();
        drawer.calls.clear();
        // Each case needs a new mark, because PaintMarks writes the alignment into the mark's
        // content. A mark reused from a vertical case would carry its alignment into the
        // horizontal one.
        renderer.ClearMarks();
        Mark("m", 20, KRect{0, 15, 30, 25});
        KAxisSettings settings;
        settings.drawTicks = c.drawTicks;
        settings.ticksOnOtherSide = c.otherSide;
        KAxisRendererList::PaintMarks(&drawer, KRect{0, 0, 39, 99}, c.orientation, settings, renderer.GetMarks());
        EXPECT_EQ(Ticks().size(), c.ticks);
        ASSERT_EQ(Labels().size(), 1u);
        EXPECT_EQ(Labels()[0].alignment, c.alignment);
        EXPECT_EQ(renderer.GetMarks()[0]->content->alignment, c.alignment) << "the mark keeps its label's alignment";
    }
}

TEST_F(AxisMarks, HostileLengthsAndPositionsDrawNothingWrong)
{
    Mark("nan", std::numeric_limits<double>::quiet_NaN(), KRect{0, 0, 5, 5});
    Mark("huge", 1e300, KRect{0, 0, 5, 5});
    KAxisSettings settings;
    settings.tickLength = 0;
    KAxisRendererList::PaintMarks(&drawer, KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, settings,
                                  renderer.GetMarks());
    EXPECT_TRUE(Ticks().empty()) << "a length below 1 draws no tick";
    // The largest int32_t. Counting up from the bottom row, 9 - 2147483647 + 1 = -2147483637 still
    // fits the type. The check below asks only for a top of 0 or less, so a tick cut off at the
    // axis passes as well.
    settings.tickLength = 2147483647;
    KAxisRendererList::PaintMarks(&drawer, KRect{0, 0, 99, 9}, KAxisRendererList::Horizontal, settings,
                                  renderer.GetMarks());
    const auto ticks = Ticks();
    ASSERT_EQ(ticks.size(), 2u);
    EXPECT_EQ(ticks[0].rect.bottom, 9);
    EXPECT_LE(ticks[0].rect.top, 0) << "a long tick reaches across, it never wraps";
    // 1e300 lies far outside int32_t, where a plain cast is undefined in C++, so the position has
    // to be limited first. For the NaN mark only the vertical extent is checked, not the column it
    // lands on.
    EXPECT_EQ(ticks[1].rect.left, std::numeric_limits<int32_t>::max());
    // Two marks painted twice without clearing the list: the labels appear even in the pass whose
    // tick length is 0.
    EXPECT_EQ(Labels().size(), 4u);
}

// A renderer whose placement is given: it places every mark as it stands.
class GivenPlacement : public KAxisRendererList
{
public:
    // Notes its arguments for the test and hands back all marks but the last, leaving their pixel
    // positions and label rectangles as they were set. With no mark or a single one the loop does
    // not run and the result stays empty.
    void Place(KDrawer*, const KRect& rect, int32_t orientation, KAxisPlacement& result, int32_t minimumGap,
               double viewFrom, double viewTo) override
    {
        ++calls;
        placedRect = rect;
        placedOrientation = orientation;
        gap = minimumGap;
        from = viewFrom;
        to = viewTo;
        result.marks.Clear();
        for (int32_t i = 0; i + 1 < GetMarks().Count(); ++i)  // the last one does not fit
            result.marks.Add(GetMarks()[i]);
    }
    int calls = 0;
    KRect placedRect;
    int32_t placedOrientation = 0, gap = 0;
    double from = 0, to = 0;
};

TEST_F(AxisMarks, PaintDrawsOnlyWhatThePlacementPlaced)
{
    GivenPlacement axis;
    for (int i = 0; i < 3; ++i)
    {
        // The marks stand at 0, 0.5 and 1, with pixels 10, 30 and 50 and labels at 5..15, 25..35
        // and 45..55.
        KAxisMark* mark = axis.AddMark(i / 2.0, LabelContent(("m" + std::to_string(i)).c_str()));
        mark->pixelPosition = 10 + 20 * i;
        mark->labelRect = KRect{5 + 20 * i, 0, 15 + 20 * i, 9};
    }
    KAxisSettings settings;
    settings.minimumGap = 7;
    // The view 0.25 to 0.75 excludes m0 at position 0, yet m0 is drawn: Paint leaves the choice of
    // marks to Place and does not filter again.
    axis.Paint(&drawer, KRect{0, 0, 59, 19}, KAxisRendererList::Horizontal, settings, 0.25, 0.75);
    EXPECT_EQ(axis.calls, 1);
    EXPECT_TRUE(SameRect(axis.placedRect, KRect{0, 0, 59, 19}));
    EXPECT_EQ(axis.placedOrientation, KAxisRendererList::Horizontal);
    EXPECT_EQ(axis.gap, 7);
    EXPECT_EQ(axis.from, 0.25);
    EXPECT_EQ(axis.to, 0.75);
    EXPECT_EQ(Ticks().size(), 2u);
    ASSERT_EQ(Labels().size(), 2u);
    EXPECT_EQ(Labels()[1].name, "m1");

    // The base renderer places its marks itself: a lone mark at 0.5 is centred at x = 29.5, its tick
    // on the rounded pixel.
    Labels().clear();
    drawer.calls.clear();
    // Paint replaces the pixel 5 and the label rectangle given here. Over x = 0 to 59 the position
    // 0.5 falls on 0.5 * 59 = 29.5, which rounds to 30.
    Mark("m", 5, KRect{0, 0, 3, 3});
    renderer.Paint(&drawer, KRect{0, 0, 59, 19}, KAxisRendererList::Horizontal, settings);
    ASSERT_EQ(Ticks().size(), 1u);
    EXPECT_EQ(Ticks()[0].rect.left, 30);
    ASSERT_EQ(Labels().size(), 1u);
    EXPECT_EQ(Labels()[0].name, "m");
}

}  // namespace
