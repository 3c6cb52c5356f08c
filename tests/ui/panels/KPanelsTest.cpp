// The passive controls: what each constructor and description row makes, the spacer's fixed gap in
// a layout, the colour box's size and fill arithmetic, the gradient panel's lines, rows and colour
// scaling against plain reference arithmetic, and its press, notification and cursor.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KPanelTestSupport.h"
#include "common/KTestWidgetWindow.h"
#include "ui/controls/KColorBox.h"
#include "ui/controls/KPanel.h"
#include "ui/controls/KPanelGradient.h"
#include "ui/controls/KStatic.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutGrid.h"

using namespace KPanelTest;

namespace
{

// Wraps UTF-8 text in a content. Text("") gives a content whose text is empty, a different case
// from MakeEmpty() and from a default-constructed reference; the IsEmptyContent test needs all
// three.
KContentDataRef Text(const char* text) { return KContentDataRef(KString::FromUTF8(text), 8); }

// The visible rectangle a layout would give a free-standing control of that size.
template <class T>
T* Sized(T* control, int32_t width, int32_t height)
{
    // Stands in for a layout: it writes the size and the three rectangles straight into the
    // control, so one without a parent can be painted. The corners are inclusive, so a width of 20
    // gives a right edge of 19. The same pointer comes back and ownership does not change.
    control->SetSizeFields(width, height);
    control->GetVisibleRect() = KRect{0, 0, width - 1, height - 1};
    control->GetControlRect() = KRect{0, 0, width - 1, height - 1};
    control->GetClientRect() = KRect{0, 0, width - 1, height - 1};
    return control;
}

// ---------------------------------------------------------------- construction

TEST(PanelConstruction, EachClassSetsItsTypeFocusPassiveAndRatios)
{
    // Holds a factory instead of a finished control, so that construction runs inside the loop,
    // under the row's trace, and the result goes straight into a unique_ptr.
    struct Case
    {
        const char* name;
        std::function<KControl*()> make;
        int32_t type, ratioX, ratioY;
    };
    // A horizontal ratio of 0 belongs to the static and the colour box made with false as their
    // last argument; their vertical ratio stays 100. The colour box made without content stretches
    // both ways.
    const Case cases[] = {
        {"framed panel", [] { return new KPanel(nullptr, "p", true); }, KControlTypePanel, 100, 100},
        {"plain panel", [] { return new KPanel(nullptr, "p", false); }, KControlTypeEmpty, 100, 100},
        {"container", [] { return new KContainer(nullptr, "c"); }, KControlTypeEmpty, 100, 100},
        {"static", [] { return new KStatic(nullptr, "s", Text("a"), false); }, KControlTypeStatic, 0, 100},
        {"stretched static", [] { return new KStatic(nullptr, "s", Text("a"), true); }, KControlTypeStatic, 100, 100},
        {"multi-line static", [] { return new KStaticMultiLine(nullptr, "m", KString("a b"), 0x18); },
         KControlTypeStatic, 100, 100},
        {"colour box", [] { return new KColorBox(nullptr, "b", Text("a"), false); }, KControlTypeNoBackground, 0, 100},
        {"empty colour box", [] { return new KColorBox(nullptr, "b"); }, KControlTypeNoBackground, 100, 100},
        {"gradient", [] { return new KPanelGradient(nullptr, "g", Text("a")); }, KControlTypeNoBackground, 100, 100},
        {"red gradient", [] { return new KPanelGradientRed(nullptr, "g", Text("a")); }, KControlTypeNoBackground, 100,
         100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KControl> control(c.make());
        EXPECT_EQ(control->GetControlType(), c.type);
        EXPECT_FALSE(control->GetTabStopFlag()) << "passive controls take no focus";
        EXPECT_TRUE(control->GetPassiveFlag());
        EXPECT_EQ(control->GetLayoutRatioX(), c.ratioX);
        EXPECT_EQ(control->GetLayoutRatioY(), c.ratioY);
    }
}

// The plain panel and the container share KControlTypeEmpty, so the control type cannot tell them
// apart; this flag does.
TEST(PanelConstruction, OnlyTheContainerCarriesTheContainerFlag)
{
    KContainer container(nullptr, "c");
    KPanel panel(nullptr, "p", false);
    EXPECT_TRUE(container.GetContainerFlag());
    EXPECT_FALSE(panel.GetContainerFlag());
}

TEST(PanelConstruction, TheMultiLineStaticWrapsWhateverFormatItIsGiven)
{
    // Wrapping means that bit 0x10 is clear. The inputs cover it set and unset: 0x18 becomes 0x08,
    // 0x08 stays, 0xFF becomes 0xEF and 0x10 becomes 0. The other bits must come through as given.
    for (uint8_t format : {uint8_t(0x18), uint8_t(0x08), uint8_t(0xFF), uint8_t(0x10)})
    {
        KStaticMultiLine label(nullptr, "m", KString("one two"), format);
        const KContentDataRef content = label.GetContent();
        EXPECT_EQ(content->textFormat, format & ~0x10) << int(format);
        EXPECT_EQ(content.GetText().ToUTF8(), "one two");
    }
}

TEST(PanelConstruction, TheSpacerKeepsAGivenGapAndRefusesANegativeOne)
{
    KSpacer spacer(nullptr, "s", 12, 7);
    EXPECT_EQ(spacer.GetControlType(), KControlTypeEmpty);
    EXPECT_EQ(spacer.GetMinimalClientWidth(), 12);
    EXPECT_EQ(spacer.GetMinimalClientHeight(), 7);
    // Ratio 0 on both axes is what keeps the gap fixed: the minimal size is then the whole size,
    // with no share of spare room. The window test further down shows the effect.
    EXPECT_EQ(spacer.GetLayoutRatioX(), 0);
    EXPECT_EQ(spacer.GetLayoutRatioY(), 0);
    // The height is the smallest int32_t, written as a subtraction because 2147483648 does not fit
    // an int before the minus is applied. Its negation does not fit either, so the value has to be
    // clamped to 0, not turned positive.
    KSpacer negative(nullptr, "n", -5, -2147483647 - 1);
    EXPECT_EQ(negative.GetMinimalClientWidth(), 0);
    EXPECT_EQ(negative.GetMinimalClientHeight(), 0);
}

TEST(PanelConstruction, TheFixedColourHeadersWriteWhiteWithTheirSpacing)
{
    struct Case
    {
        const char* name;
        std::function<KPanelGradient*()> make;
        uint32_t top, bottom;
        bool ownSpacing;
        int spacing;
    };
    // The black header's last argument switches its own spacing of 8 on or off. With it off, the 0
    // in the spacing column is a filler that the loop does not compare.
    const Case cases[] = {
        {"red", [] { return new KPanelGradientRed(nullptr, "r", Text("T")); }, 0xFF802020u, 0xFF400000u, true, 5},
        {"black spaced", [] { return new KPanelGradientBlack(nullptr, "b", Text("T"), true); }, 0xFF404040u,
         0xFF000000u, true, 8},
        {"black", [] { return new KPanelGradientBlack(nullptr, "b", Text("T"), false); }, 0xFF404040u, 0xFF000000u,
         false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<KPanelGradient> panel(c.make());
        EXPECT_EQ(panel->GetOwnTopColor(), c.top);
        EXPECT_EQ(panel->GetOwnBottomColor(), c.bottom);
        const KContentDataRef content = panel->GetContent();
        // Index -1 marks a text colour held in the content itself, so textColor is what counts and
        // no palette entry is used.
        EXPECT_EQ(content->textColorIndex, -1);
        EXPECT_EQ(content->textColor, 0xFFFFFFFFu);
        // The mask result is compared with 0 first, so that a bool meets a bool whatever bit
        // OwnSpacing is.
        EXPECT_EQ((content->flags & KContentData::OwnSpacing) != 0, c.ownSpacing);
        if (c.ownSpacing)
        {
            EXPECT_EQ(content->ownSpacingX, c.spacing);
            EXPECT_EQ(content->ownSpacingY, c.spacing);
        }
        EXPECT_EQ(content.GetText().ToUTF8(), "T");
    }
}

TEST(PanelConstruction, AHeaderChangesItsOwnCopyOfASharedContent)
{
    // The header writes its white text colour into its content during construction. Without a copy
    // before that write, other controls sharing this content would turn white too. The reference
    // is held across the constructor to see that index 0 survives.
    KContentDataRef shared = Text("Title");
    KPanelGradientRed panel(nullptr, "r", shared);
    EXPECT_EQ(shared->textColorIndex, 0) << "the caller's content keeps its colour";
    EXPECT_EQ(panel.GetContent()->textColorIndex, -1);
}

// ---------------------------------------------------------------- gradient arithmetic

TEST(PanelGradientColours, ScalingTruncatesClampsAndKeepsAlpha)
{
    struct Case
    {
        uint32_t colour;
        float factor;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFF00C800u, 2.0f, 0xFF00FF00u},  // 200 x 2 = 400: 255
        {0x80C8C8C8u, 2.0f, 0x80FFFFFFu},  // alpha untouched
        {0xFF7F7F7Fu, 2.0f, 0xFFFEFEFEu},  // 254 stays below the clamp
        {0xFF808080u, 2.0f, 0xFFFFFFFFu},  // 256: clamped
        {0xFFC96433u, 0.5f, 0xFF643219u},  // 100.5, 50, 25.5: truncated
        {0xFF102030u, 1.0f, 0xFF102030u}, {0x40102030u, 0.0f, 0x40000000u},
        {0xFF0A0B0Cu, 1.1f, 0xFF0B0C0Du},  // 11.0000002, 12.1, 13.2
    };
    for (const Case& c : cases)
    {
        // The result is checked against a literal and against the reference helper. The literals
        // are worked out by hand, so a mistake made alike in ScaleColor and ReferenceScale would
        // still show.
        EXPECT_EQ(KPanelGradient::ScaleColor(c.colour, c.factor), c.expected) << std::hex << c.colour;
        EXPECT_EQ(KPanelGradient::ScaleColor(c.colour, c.factor), ReferenceScale(c.colour, c.factor));
    }
}

TEST(PanelGradientColours, NegativeAndNotANumberFactorsGiveBlackNotWrappedChannels)
{
    // Converting a negative or NaN float to an unsigned integer is undefined in C++, so the
    // factor's effect must be bounded before the conversion. NaN also fails every ordered
    // comparison, so a plain "below 0" test does not catch it.
    EXPECT_EQ(KPanelGradient::ScaleColor(0xFF80C0FFu, -1.0f), 0xFF000000u);
    EXPECT_EQ(KPanelGradient::ScaleColor(0xFF80C0FFu, std::numeric_limits<float>::quiet_NaN()), 0xFF000000u);
    // The three colour channels are non-zero on purpose: infinity times 0 is NaN, not infinity,
    // and would fall under the previous case instead of clamping to 255.
    EXPECT_EQ(KPanelGradient::ScaleColor(0xFF80C0FFu, std::numeric_limits<float>::infinity()), 0xFFFFFFFFu);
}

TEST(PanelGradientColours, EveryRowFollowsTheWeightFormula)
{
    const uint32_t pairs[][2] = {
        {0xFF802020u, 0xFF400000u}, {0xFFFFFFFFu, 0xFF000000u}, {0x00000000u, 0xFFFFFFFFu}, {0xFF123456u, 0xFF654321u}};
    // Here n is the index of the last row, not the number of rows, so i runs from 0 to n inclusive
    // and a panel 10 pixels high uses n = 9. That makes 6108 comparisons over the four pairs;
    // ASSERT stops at the first mismatch instead of printing thousands.
    for (const auto& pair : pairs)
        for (int n : {1, 2, 7, 255, 256, 1000})
            for (int i = 0; i <= n; ++i)
                ASSERT_EQ(KPanelGradient::GradientRow(pair[0], pair[1], i, n), ReferenceRow(pair[0], pair[1], i, n))
                    << std::hex << pair[0] << " " << pair[1] << std::dec << " row " << i << " of " << n;
    // One row: n counts as 1, so the only row is the top colour's (w = 0).
    EXPECT_EQ(KPanelGradient::GradientRow(0xFF802020u, 0xFF400000u, 0, 0),
              ReferenceRow(0xFF802020u, 0xFF400000u, 0, 1));
}

// ---------------------------------------------------------------- gradient painting

// Paints the panel into a recording drawer; palette 3 and 4 are the gradient's default colours.
std::vector<RecordingDrawer::Call> PaintGradient(KPanelGradient& panel, RecordingDrawer& drawer)
{
    // Clearing first lets one drawer serve several paintings: the result, and drawer.Rows()
    // afterwards, then cover the latest painting alone. Palette entries must be set before this
    // call, since painting reads them.
    drawer.calls.clear();
    panel.Paint(&drawer);
    return drawer.Shapes();
}

TEST(PanelGradientPaint, WithoutLinesTheGradientFillsTheWholeRectangleRowByRow)
{
    // An empty content adds no text or icon calls, so the shapes recorded are the panel's own and
    // their number can be checked exactly.
    KPanelGradient panel(nullptr, "g", KContentDataRef::MakeEmpty());
    Sized(&panel, 20, 10);
    RecordingDrawer drawer;
    drawer.palette[3] = 0x80C86432u;  // alpha is replaced by 255
    drawer.palette[4] = 0xFF102030u;
    const auto shapes = PaintGradient(panel, drawer);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].kind, RecordingDrawer::Gradient);
    EXPECT_TRUE(SameRect(shapes[0].rect, KRect{0, 0, 19, 9})) << RectText(shapes[0].rect);
    EXPECT_EQ(shapes[0].colour, 0xFFC86432u);
    EXPECT_EQ(shapes[0].colour2, 0xFF102030u);
    EXPECT_EQ(shapes[0].op, KColorOp::Alphablend);
    // Shapes() reports the gradient as a single call, while Rows() gives the one-pixel rows it
    // breaks into. Both views are checked, the call for its two colours and the rows for the
    // blend.
    const auto rows = drawer.Rows();
    ASSERT_EQ(rows.size(), 10u);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_TRUE(SameRect(rows[i].rect, KRect{0, i, 19, i})) << RectText(rows[i].rect);
        // Ten rows make 9 the last index: row 0 is the pure top colour and row 9 the far end of
        // the blend.
        EXPECT_EQ(rows[i].colour, ReferenceRow(0xFFC86432u, 0xFF102030u, i, 9)) << "row " << i;
    }
}

TEST(PanelGradientPaint, LinesComeFirstEachTakingItsPixelAndTheGradientFillsTheInside)
{
    KPanelGradient panel(nullptr, "g", KContentDataRef::MakeEmpty());
    Sized(&panel, 20, 10);
    // The lines are set in the order left, right, top, bottom but painted left, top, right,
    // bottom. The painting order is the panel's own and decides who gets the corners: the left
    // line keeps both of its corners, and the top line keeps the upper right one.
    panel.SetLine(KPanelGradient::SideLeft, 5, 2.0f);
    panel.SetLine(KPanelGradient::SideRight, 6, 0.5f);
    // Without a factor the line keeps its style colour unchanged, as a factor of 1 would.
    panel.SetLine(KPanelGradient::SideTop, 7);
    panel.SetLine(KPanelGradient::SideBottom, 8, 1.5f);
    RecordingDrawer drawer;
    drawer.palette[5] = 0xFF00C800u;
    drawer.palette[6] = 0x80C96433u;
    // A line keeps the alpha of its style colour, here 0x80, while the gradient's colours are made
    // opaque. Halving gives 201 to 100, 100 to 50 and 51 to 25, which is 0x80643219.
    drawer.palette[7] = 0xFF010203u;
    drawer.palette[8] = 0xFF646464u;
    const auto shapes = PaintGradient(panel, drawer);
    struct Expected
    {
        RecordingDrawer::Kind kind;
        KRect rect;
        uint32_t colour;
    };
    const Expected expected[] = {
        {RecordingDrawer::Fill, {0, 0, 0, 9}, 0xFF00FF00u},       // left, 200 x 2 clamped
        {RecordingDrawer::Fill, {1, 0, 19, 0}, 0xFF010203u},      // top, from the new left
        {RecordingDrawer::Fill, {19, 1, 19, 9}, 0x80643219u},     // right, below the top line
        {RecordingDrawer::Fill, {1, 9, 18, 9}, 0xFF969696u},      // bottom, inside left and right
        {RecordingDrawer::Gradient, {1, 1, 18, 8}, 0xFF000000u},  // colour checked below
    };
    // The count has to match before the loop, because k indexes both the recorded shapes and the
    // expected table.
    ASSERT_EQ(shapes.size(), std::size(expected));
    for (size_t k = 0; k < shapes.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(shapes[k].kind, expected[k].kind);
        EXPECT_TRUE(SameRect(shapes[k].rect, expected[k].rect)) << RectText(shapes[k].rect);
        EXPECT_EQ(shapes[k].op, KColorOp::Alphablend);
        // The colour column applies to the four lines; the gradient row's value there is not
        // compared.
        if (expected[k].kind == RecordingDrawer::Fill)
        {
            EXPECT_EQ(shapes[k].colour, expected[k].colour) << std::hex << shapes[k].colour;
        }
    }
    // Drawn on a transparent bitmap: the corners hold the lines, the inside the gradient rows.
    EXPECT_EQ(drawer.Rows().size(), 8u);
}

TEST(PanelGradientPaint, FactorsScaleTheStyleColoursButOwnColoursWin)
{
    KPanelGradient panel(nullptr, "g", KContentDataRef::MakeEmpty());
    Sized(&panel, 4, 5);
    RecordingDrawer drawer;
    drawer.palette[9] = 0xFF00C800u;
    drawer.palette[10] = 0xFF404040u;
    // Two palette indices come first, then the factor for each: the top is 200 x 2 clamped to 255,
    // the bottom 64 x 0.5 = 32, or 0x20.
    panel.SetGradient(9, 10, 2.0f, 0.5f);
    auto shapes = PaintGradient(panel, drawer);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].colour, 0xFF00FF00u) << "a channel of 200 times 2.0 gives 255";
    EXPECT_EQ(shapes[0].colour2, 0xFF202020u);
    EXPECT_EQ(drawer.Rows().front().colour, ReferenceRow(0xFF00FF00u, 0xFF202020u, 0, 4));
    // The panel is 5 pixels high, so the last row has index 4 and n is 4 as well.
    EXPECT_EQ(drawer.Rows().back().colour, ReferenceRow(0xFF00FF00u, 0xFF202020u, 4, 4));

    // Alpha 0 is the mark for "no own colour", so the two ends can be overridden separately: the
    // top takes its own white, while the 0 for the bottom leaves the scaled style colour in place.
    panel.SetOwnColors(0x01FFFFFFu, 0);  // any alpha but 0 counts; it is painted opaque
    shapes = PaintGradient(panel, drawer);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(shapes[0].colour2, 0xFF202020u) << "the bottom keeps its style colour";
}

TEST(PanelGradientPaint, TheRedHeaderIgnoresStyleColoursThreeAndFour)
{
    KPanelGradientRed red(nullptr, "r", KContentDataRef::MakeEmpty());
    Sized(&red, 10, 6);
    // The same panel is painted under three unlike styles. If it fell back to palette 3 or 4 at
    // either end, at least two of the runs would miss the fixed reds.
    for (uint32_t style : {0xFF000000u, 0xFFFFFFFFu, 0xFF00FF00u})
    {
        RecordingDrawer drawer;
        drawer.palette[3] = style;
        // The complement flips the colour channels, and the OR puts the alpha back to 255, so
        // 0xFF00FF00 gives 0xFFFF00FF. The two style colours therefore differ in each run.
        drawer.palette[4] = ~style | 0xFF000000u;
        const auto shapes = PaintGradient(red, drawer);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(shapes[0].colour, 0xFF802020u);
        EXPECT_EQ(shapes[0].colour2, 0xFF400000u);
        const auto rows = drawer.Rows();
        ASSERT_EQ(rows.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(rows[i].colour, ReferenceRow(0xFF802020u, 0xFF400000u, i, 5));
    }
}

TEST(PanelGradientPaint, ThinPanelsDrawTheirLinesAndNoInvertedGradient)
{
    // Two pixels wide: left and right lines leave no inside; one pixel high: the top line alone.
    KPanelGradient narrow(nullptr, "n", KContentDataRef::MakeEmpty());
    // The left line takes column 0 and the right line column 1, which leaves an inside running
    // from 1 to 0. A gradient over that would be inverted, so it has to be skipped.
    Sized(&narrow, 2, 5);
    narrow.SetLine(KPanelGradient::SideLeft, 1);
    narrow.SetLine(KPanelGradient::SideRight, 1);
    RecordingDrawer drawer;
    auto shapes = PaintGradient(narrow, drawer);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(SameRect(shapes[0].rect, KRect{0, 0, 0, 4}));
    EXPECT_TRUE(SameRect(shapes[1].rect, KRect{1, 0, 1, 4}));

    KPanelGradient flat(nullptr, "f", KContentDataRef::MakeEmpty());
    // The top line moves the inside down to row 1 while the bottom edge is still row 0. The bottom
    // line is placed from that edge, so it lands on the same row as the top one.
    Sized(&flat, 6, 1);
    flat.SetLine(KPanelGradient::SideTop, 1);
    flat.SetLine(KPanelGradient::SideBottom, 1);
    // This reuses the drawer of the narrow panel, which works because PaintGradient clears the
    // earlier calls.
    shapes = PaintGradient(flat, drawer);
    // The bottom line is drawn on the only row too, and no gradient is left.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_TRUE(SameRect(shapes[0].rect, KRect{0, 0, 5, 0}));
    EXPECT_TRUE(SameRect(shapes[1].rect, KRect{0, 0, 5, 0}));
    EXPECT_EQ(shapes[1].kind, RecordingDrawer::Fill);
}

// ---------------------------------------------------------------- colour box arithmetic

TEST(ColorBoxFill, OpacitiesMultiplyTheAlphaAsTheRuleSays)
{
    // Own and style are the two colour sources, opacity is the box's and drawerOpacity the
    // drawer's. The fill keeps the colour channels of the chosen source; the opacities change its
    // alpha alone.
    struct Case
    {
        const char* name;
        uint32_t own;
        uint32_t style;
        uint8_t opacity;
        uint32_t drawerOpacity;
        uint32_t expected;
    };
    // One step gives opacity x (alpha + 1) / 256, truncated. The + 1 makes 255 neutral: 200 x 256
    // / 256 stays 200. The drawer's opacity is applied to the alpha that the box's opacity has
    // already reduced, so 100 and 100 give 100 x 101 / 256 = 39, or 0x27.
    const Case cases[] = {
        {"style colour as it is", 0, 0xFF336699u, 255, 255, 0xFF336699u},
        {"own colour wins", 0xFF112233u, 0xFF336699u, 255, 255, 0xFF112233u},
        {"own alpha 0 means none", 0x00112233u, 0xFF336699u, 255, 255, 0xFF336699u},
        {"opacity 128", 0xFF112233u, 0, 128, 255, 0x80112233u},                      // 128 x 256 / 256
        {"half alpha", 0x80112233u, 0, 255, 255, 0x80112233u},                       // 255 x 129 / 256 = 128.5
        {"half alpha, half opacity", 0x80112233u, 0, 128, 255, 0x40112233u},         // 128 x 129 / 256 = 64.5
        {"drawer opacity", 0, 0xFF336699u, 255, 200, 0xC8336699u},                   // 200 x 256 / 256
        {"drawer opacity over box opacity", 0, 0xFF336699u, 100, 100, 0x27336699u},  // 100, then 100 x 101 / 256
        {"drawer opacity 0", 0, 0xFF336699u, 255, 0, 0x00336699u},
        {"only the low byte of the state colour", 0, 0xFF336699u, 255, 0xFFFFFF80u, 0x80336699u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KColorBox box(nullptr, "b");
        // The index has to match the palette entry filled below; it is how the style colour
        // reaches the box when there is no own colour.
        box.SetColorIndex(7);
        box.SetOwnColor(c.own);
        box.SetOpacity(c.opacity);
        RecordingDrawer drawer;
        drawer.palette[7] = c.style;
        drawer.stateOpacity = c.drawerOpacity;
        EXPECT_EQ(box.GetFillColor(&drawer), c.expected) << std::hex << box.GetFillColor(&drawer);
    }
}

TEST(ColorBoxFill, TheFillIsTheClientRectangleInsetPlainOrRounded)
{
    struct Case
    {
        int32_t inset, radius;
        bool drawn;
        RecordingDrawer::Kind kind;
        KRect rect;
    };
    // The inset moves all four edges, so 2 turns 0..19 by 0..9 into 2..17 by 2..7, and a negative
    // inset grows the fill past the client rectangle. With 5 the top edge is 5 and the bottom 4,
    // hence no fill. Doubling 2147483647 in 32 bits would wrap to -2 and make a 20 pixel box look
    // 22 wide, so the huge inset must end in no fill too.
    const Case cases[] = {
        {0, 0, true, RecordingDrawer::Fill, {0, 0, 19, 9}},
        {2, 0, true, RecordingDrawer::Fill, {2, 2, 17, 7}},
        {3, 4, true, RecordingDrawer::RoundFill, {3, 3, 16, 6}},
        {5, 0, false, RecordingDrawer::Fill, {}},           // 10 high: nothing left
        {2147483647, 0, false, RecordingDrawer::Fill, {}},  // never wraps into a fill
        {-2, 0, true, RecordingDrawer::Fill, {-2, -2, 21, 11}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.inset);
        KColorBox box(nullptr, "b");
        Sized(&box, 20, 10);
        box.SetInset(c.inset);
        box.SetCornerRadius(c.radius);
        RecordingDrawer drawer;
        box.Paint(&drawer);
        const auto shapes = drawer.Shapes();
        if (!c.drawn)
        {
            EXPECT_TRUE(shapes.empty());
            // The checks below read shapes[0], which does not exist for a box that draws nothing.
            continue;
        }
        ASSERT_EQ(shapes.size(), 1u) << "an empty content paints nothing on top";
        EXPECT_EQ(shapes[0].kind, c.kind);
        EXPECT_TRUE(SameRect(shapes[0].rect, c.rect)) << RectText(shapes[0].rect);
        EXPECT_EQ(shapes[0].op, KColorOp::Alphablend);
        if (c.kind == RecordingDrawer::RoundFill)
        {
            // For a rounded fill the recorded call carries the corner radius in its direction
            // field.
            EXPECT_EQ(shapes[0].direction, c.radius);
        }
    }
}

TEST(ColorBoxFill, OnlyContentThatShowsSomethingCounts)
{
    KContentDataRef withText = Text("x");
    // A content object with no characters counts as empty, just like no content at all, whereas an
    // icon counts as something to show even without text.
    KContentDataRef emptyText = Text("");
    KContentDataRef icon = KContentDataRef::FromIcon(3);
    EXPECT_TRUE(KColorBox::IsEmptyContent(KContentDataRef::MakeEmpty()));
    EXPECT_TRUE(KColorBox::IsEmptyContent(KContentDataRef()));
    EXPECT_TRUE(KColorBox::IsEmptyContent(emptyText));
    EXPECT_FALSE(KColorBox::IsEmptyContent(withText));
    EXPECT_FALSE(KColorBox::IsEmptyContent(icon));
}

// ---------------------------------------------------------------- in a window

class PanelWindow : public KTestWidgets::Fixture
{
};

TEST_F(PanelWindow, DescriptionRowsMakeTheRealClasses)
{
    Window(120, 60);
    Load(R"(<w><grid columns="2"><panel id="p"/><container id="c"/><static id="s" text="Label"/>
                <multilinestatic id="m" text="two words"/></grid></w>)");
    // The cast checks the real class made for the row, not just that the id exists. A wrong class
    // gives null, and the assertion stops the test before the pointer is used.
    auto* panel = dynamic_cast<KPanel*>(Find("p"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetControlType(), KControlTypePanel) << "a description's panel is framed";
    EXPECT_EQ(dynamic_cast<KContainer*>(Find("p")), nullptr);
    auto* container = dynamic_cast<KContainer*>(Find("c"));
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->GetContainerFlag());
    EXPECT_EQ(container->GetControlType(), KControlTypeEmpty);
    auto* label = dynamic_cast<KStatic*>(Find("s"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLayoutRatioX(), 0) << "no stretch";
    auto* multi = dynamic_cast<KStaticMultiLine*>(Find("m"));
    ASSERT_NE(multi, nullptr);
    // This is the same wrap bit as in the constructor test, now reached through the description's
    // own way of making the control.
    EXPECT_EQ(multi->GetContent()->textFormat & 0x10, 0);
    EXPECT_EQ(multi->GetLayoutRatioX(), 100);
}

TEST_F(PanelWindow, ASpacerNeverGrowsWhileItsNeighboursTakeTheRoom)
{
    KWindow* window = Window(200, 80);
    // Three columns put the controls in one row, with the spacer between the panels.
    auto* grid = new KLayoutGrid(window, 3, 0);
    auto* left = new KPanel(window, "left", true);
    auto* spacer = new KSpacer(window, "gap", 10, 6);
    auto* right = new KPanel(window, "right", true);
    // The casts are needed because a braced list must have a single element type, and KPanel* and
    // KSpacer* do not deduce to a common one.
    for (KControl* c : {static_cast<KControl*>(left), static_cast<KControl*>(spacer), static_cast<KControl*>(right)})
        grid->AttachControl(c);
    Relayout();
    EXPECT_EQ(spacer->GetSizeX(), 10);
    EXPECT_EQ(spacer->GetSizeY(), 6);
    // Beside a 10 pixel gap the panels can have at most 190 of the 200 pixels. The bound of 150
    // leaves room for the grid's own distances but still fails if the panels do not grow.
    EXPECT_GT(left->GetSizeX() + right->GetSizeX(), 150) << "the panels share the spare width";
    // A bigger window still leaves the gap as it was.
    window->SetSize(400, 160);
    Pump();
    EXPECT_EQ(spacer->GetSizeX(), 10);
    EXPECT_EQ(spacer->GetSizeY(), 6);
}

TEST_F(PanelWindow, AnEmptyColourBoxMeasuresOnePixelAndOneWithTextItsText)
{
    KWindow* window = Window(100, 40);
    auto* empty = new KColorBox(window, "empty");
    auto* labelled = new KColorBox(window, "labelled", Text("Level"), false);
    int32_t w = 0, h = 0;
    empty->GetMinimalSize(w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    labelled->GetMinimalSize(w, h);
    // A static with the same text supplies the expected size, so the test does not depend on the
    // font's measurements.
    KStatic reference(window, "reference", Text("Level"), false);
    int32_t rw = 0, rh = 0;
    reference.GetMinimalSize(rw, rh);
    // Without this lower bound, the comparison with the static would also hold if both had
    // measured next to nothing.
    EXPECT_GT(w, 10);
    EXPECT_EQ(w, rw) << "the content's own minimal size";
    EXPECT_EQ(h, rh);
}

// A group that records the presses it is handed.
class Group : public KPanel
{
public:
    using KPanel::KPanel;
    // Counts left presses and then hands the event to KPanel unchanged, returning its answer, so
    // recording does not alter how the press travels.
    int32_t OnEvent(KSystemEvent& event) override
    {
        if (event.kind == KSystemEvent::LeftButtonDown)
            ++presses;
        return KPanel::OnEvent(event);
    }
    // Keeps the sender's pointer for comparison; it does not own it.
    void Notified(KOnNotifyParams* params) { senders.push_back(params->sender); }
    int presses = 0;
    std::vector<KObject*> senders;
};

TEST_F(PanelWindow, APressOnAGradientPanelPostsItsNotifyAndReachesTheParent)
{
    KWindow* window = Window(120, 60);
    // Presses bubble only in a window that may be dragged by any free point.
    window->SetCaptionDragFlag(false);
    auto* grid = new KLayoutGrid(window, 1, 0);
    auto* group = new Group(window, "group", false);
    grid->AttachControl(group);
    // A free child of the group: the group keeps its whole area for the pointer.
    auto* header = new KPanelGradient(group, "header", Text("Header"));
    // No layout places the header, so its position and size are set by hand, before Relayout. The
    // clicks at offset 3 then fall well inside its 60 by 20 pixels.
    header->SetPosition(4, 4);
    header->SetSizeFields(60, 20);
    header->OnNotify().AddHandler(group, &Group::Notified);
    Relayout();
    ASSERT_TRUE(header->IsReallyVisible());
    const KPoint at = WindowOrigin(header);
    // If the point hit the group instead, the press would be counted there directly and would say
    // nothing about bubbling.
    ASSERT_EQ(window->ControlAt(at.x + 3, at.y + 3), header);
    KSystemEvent press;
    press.kind = KSystemEvent::LeftButtonDown;
    // A result of 0 leaves the press unclaimed, which is what lets the window offer it to the
    // parent afterwards.
    EXPECT_EQ(header->OnEvent(press), 0) << "the press is not claimed";
    Pump();
    // The direct call above may have posted a notification. Pump delivers it and this drops it, so
    // the count after the click starts from zero.
    group->senders.clear();

    Click(at.x + 3, at.y + 3);
    ASSERT_EQ(group->senders.size(), 1u) << "one change notification per press";
    EXPECT_EQ(group->senders[0], header);
    // The group's counter is not reset after the direct OnEvent call, so 1 also shows that
    // bubbling is done by the window's dispatch and not by the header itself.
    EXPECT_EQ(group->presses, 1) << "the parent saw the press too";

    // A right press is no click.
    Click(at.x + 3, at.y + 3, KTestWidgets::Right);
    EXPECT_EQ(group->senders.size(), 1u);
}

TEST_F(PanelWindow, ClearingPassiveGivesAGradientPanelTheLinkCursor)
{
    KWindow* window = Window(80, 30);
    auto* header = new KPanelGradient(window, "header", Text("Header"));
    // A dummy non-null value that is never dereferenced. It makes the null check at the end
    // meaningful: the handle can only be null there if GetCursor wrote it.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(header->GetCursor(2, 2, &handle), window->GetCursor(2, 2, &handle)) << "passive: as the parent";
    header->ClearPassive();
    EXPECT_FALSE(header->GetPassiveFlag());
    // Set again because the two calls above were given the same variable and may have changed it.
    handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(header->GetCursor(2, 2, &handle), 4) << "link";
    EXPECT_EQ(handle, nullptr);
}

}  // namespace

namespace
{

TEST_F(PanelWindow, APanelStartsAtTheStylesDefaultSizeOfItsType)
{
    KWindow* window = Window(100, 40);
    KPanel framed(window, "framed", true);
    KPanel plain(window, "plain", false);
    int32_t w = 0, h = 0;
    // The expected size comes from the style itself, so the test holds for whatever numbers the
    // style uses. No layout has run, so the sizes compared are those left by the constructors.
    style->GetDefaultControlSize(&framed, w, h);
    // A style size of 0 would let the framed panel pass without having been sized at all.
    ASSERT_GT(w, 0) << "the plain style sizes panels";
    EXPECT_EQ(framed.GetSizeX(), w);
    EXPECT_EQ(framed.GetSizeY(), h);
    EXPECT_EQ(plain.GetSizeX(), 0) << "an empty control has no size of its type";
    EXPECT_EQ(plain.GetSizeY(), 0);
}

}  // namespace
