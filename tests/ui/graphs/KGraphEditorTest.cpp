// The graph editor in a real window of the plain style: the plot geometry, both grids against a
// plain reference of their integer formulas, the snapping lists, the zoomers driven by posted
// pointer and key messages, the order in which graphs paint and receive events, overlay painters,
// the persisted state, the paint lock and one reviewed picture (tests/fixtures/ui/graphs).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "graphics/KDrawerToKBitmap.h"
#include "io/KXMLItem.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/controls/KZoomer.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// A graph that logs what the editor asks of it.
class ProbeGraph : public KGraph
{
public:
    // The log is shared by several graphs so that a test can read the order in which they were
    // painted. It may be null when a test has no interest in the order, and Paint checks for that
    // before writing.
    ProbeGraph(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}

    void Paint(KGraphEditor* editor, KDrawer* drawer) override
    {
        if (log != nullptr)
            log->push_back(name);
        // The hint is set again on every paint for as long as the text is not empty, so clearing
        // the field is enough to get a picture without the hint box.
        if (!hint.IsEmpty())
            editor->SetHint(hint, 0);
        if (mark != 0)
        {
            // A 3 x 3 square around the plot's centre, in editor coordinates.
            const int32_t cx = (editor->plotRect.left + editor->plotRect.right) / 2;
            const int32_t cy = (editor->plotRect.top + editor->plotRect.bottom) / 2;
            drawer->FillRectangle(KRect{cx - 1, cy - 1, cx + 1, cy + 1}, mark, KColorOp::Copy);
        }
    }
    // Every event that reaches the graph is recorded, also the ones it declines. The returned
    // answer decides what happens next: 0 lets the editor offer the event to the next graph, and 1
    // ends the round.
    int32_t OnEvent(KGraphEditor* /*editor*/, KSystemEvent& event) override
    {
        events.push_back(event.kind);
        return answer;
    }
    int32_t GetCursor(KGraphEditor* /*editor*/, int32_t /*x*/, int32_t /*y*/, uint8_t /*modifiers*/) override
    {
        return cursor;
    }
    void Attach(KGraphEditor* /*editor*/) override { ++attached; }
    bool SaveState(KXMLItem* element) override
    {
        // The attribute is written on the element handed in, so two probes can use the same name
        // "v" without a clash as long as the editor gives each graph an element of its own.
        element->SetAttributeInt(KString("v"), value);
        return true;
    }
    void LoadState(KXMLItem* element) override
    {
        // A missing attribute becomes -1, a value no test sets. A probe that was loaded from an
        // empty element can therefore be told from one that was not loaded at all, which keeps its
        // old value.
        value = int32_t(KStringUtils::TextToInt64(element->GetAttributeOrDefault(KString("v"), KString("-1"))));
    }

    std::vector<std::string>* log;
    std::string name;
    std::vector<uint32_t> events;
    int32_t answer = 0;
    // -1 means that the graph has no wish for a cursor, so the search goes on to the next graph
    // and then to the editor's own choice.
    int32_t cursor = -1;
    // Counts the calls instead of keeping a flag, because the editor attaches a graph again
    // whenever the visible range is updated.
    int32_t attached = 0;
    int32_t value = 0;
    // 0 means no square. The square is drawn with the copy operation, so its pixels can be
    // compared with this colour directly.
    KColor mark = 0;
    KString hint;
};

// The blend of a solid fill over a pixel (the raster rule: weight ((a + 1) x 255) >> 8, each
// channel (s w + d (255 - w)) >> 8, the pixel's alpha kept).
uint32_t Blend(uint32_t d, KColor s)
{
    // The + 1 lets a full alpha reach the full weight: 0xFF gives (256 x 255) >> 8 = 255, 0x80
    // gives (129 x 255) >> 8 = 128 and 0 gives 0. With weight 255 the result is still (s x 255) >>
    // 8, which is slightly below s.
    const uint32_t w = (((s >> 24) + 1) * 255u) >> 8;
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t sc = (s >> shift) & 255u, dc = (d >> shift) & 255u;
        out |= ((sc * w + dc * (255u - w)) >> 8) << shift;
    }
    return out;
}

// Replaces the alpha byte. The value must fit in 8 bits, as a larger one would lose its upper bits
// in the shift.
KColor WithAlpha(KColor c, uint32_t a) { return (c & 0x00FFFFFFu) | (a << 24); }

// Holds one editor per test together with the helpers that turn editor pixels into window pixels
// or view fractions. MakeEditor has to run before the other helpers, as they read the editor
// pointer it sets.
class GraphEditor : public KTestWidgets::Fixture
{
protected:
    // A window whose client is one editor with a plot of the width (and the height); the window
    // is made a second time when the style's zoomer strips differ from the first guess.
    KGraphEditor* MakeEditor(int32_t plotWidth, int32_t plotHeight, bool zoomers = true)
    {
        // 80 and 60 are only starting values. The first layout shows how far the plot is from the
        // requested size and the window takes up the difference: a plot that comes out 10 pixels
        // too narrow makes the window 10 pixels wider.
        int32_t width = plotWidth + 80, height = plotHeight + 60;
        KWindow* window = Window(width, height);
        editor = new KGraphEditor(window, KString("graph"));
        editor->SetOption(KGraphEditor::OptionShowZoomerX, zoomers);
        editor->SetOption(KGraphEditor::OptionShowZoomerY, zoomers);
        window->SetClientControl(editor);
        Relayout();
        // The style's zoomer strips and frames decide the rest: the window takes the difference.
        width += plotWidth - int32_t(editor->plotRect.Width());
        height += plotHeight - int32_t(editor->plotRect.Height());
        window->SetSizeFields(width, height);
        // Rectangles include their right and bottom pixel, so a window of the given width ends at
        // width - 1.
        system->SetBounds(window, KRect{0, 0, width - 1, height - 1});
        Relayout();
        // These are EXPECT checks because the ASSERT macros of GoogleTest need a function that
        // returns void. A wrong plot size is reported here, and the test that called goes on with
        // it.
        EXPECT_EQ(editor->plotRect.Width(), plotWidth);
        EXPECT_EQ(editor->plotRect.Height(), plotHeight);
        return editor;
    }

    // Window coordinates of a point of the editor.
    int32_t WX(int32_t x) const { return editor->GetWindowPositionX() + x; }
    int32_t WY(int32_t y) const { return editor->GetWindowPositionY() + y; }

    // The fraction of the full view under an editor pixel.
    double FractionX(int32_t x) const
    {
        // The divisor is the number of steps between the first and the last column, not the number
        // of columns. A 200 pixel plot has 199 steps, so its left column is exactly 0 and its
        // right column exactly 1.
        return double(x - editor->plotRect.left) / double(editor->plotRect.right - editor->plotRect.left);
    }
    double FractionY(int32_t y) const
    {
        // Pixel rows grow downwards and values grow upwards, so the fraction is measured from the
        // bottom: the bottom row is 0 and the top row is 1.
        return double(editor->plotRect.bottom - y) / double(editor->plotRect.bottom - editor->plotRect.top);
    }

    // The three blend colours of the plain grid: text for the axis lines, major for every fourth
    // grid line and minor for the lines between.
    struct Colours
    {
        KColor text, major, minor;
    };
    Colours GridColours()
    {
        KColor c = 0;
        editor->GetStyleColor(c, 1);
        const uint32_t a = c >> 24;
        // Flips the three colour channels and keeps the alpha, so that grid lines contrast with
        // the style colour that the axis lines use.
        const KColor inverted = c ^ 0x00FFFFFFu;
        // The alphas are fractions of the style colour's own alpha. For an opaque style colour
        // they are (256 x 150) >> 8 = 150 for the axis lines, 120 for major lines and 50 for minor
        // lines.
        return Colours{WithAlpha(c, ((a + 1) * 150) >> 8), WithAlpha(inverted, ((a + 1) * 120) >> 8),
                       WithAlpha(inverted, ((a + 1) * 50) >> 8)};
    }

    // The editor's picture with neither grid lines nor axis lines: the background the grid
    // blends over.
    KBitmap Background()
    {
        // The spacings are saved and put back because the test goes on to paint the same editor
        // with its real grid. A spacing of 100000 is far wider than the plot, which leaves no room
        // for a line between the ends.
        const int32_t xs = editor->xLabelSpacing, ys = editor->yLabelSpacing;
        editor->xLabelSpacing = 100000;
        editor->yLabelSpacing = 100000;
        editor->SetOption(KGraphEditor::OptionAxisLines, false);
        // This paints the editor, so formatters set by a test are called here as well. A test that
        // records labels has to clear its list afterwards.
        KBitmap background = Picture(editor);
        editor->xLabelSpacing = xs;
        editor->yLabelSpacing = ys;
        // The axis lines are switched on whatever they were before, so this helper suits an editor
        // whose axis lines are shown.
        editor->SetOption(KGraphEditor::OptionAxisLines, true);
        return background;
    }

    // Graphs live as long as the test's windows: the editors only point at them.
    template <class G = ProbeGraph>
    G& Graph(std::vector<std::string>* log, const char* name)
    {
        // Each graph has its own heap allocation, so the reference returned here stays valid when
        // the vector grows and moves its pointers.
        auto graph = std::make_unique<G>(log, name);
        G& made = *graph;
        graphsMade.push_back(std::move(graph));
        return made;
    }

    std::vector<std::unique_ptr<KGraph>> graphsMade;
    KGraphEditor* editor = nullptr;
};

// ---------------------------------------------------------------- geometry and sizes

TEST_F(GraphEditor, PlotInsetsAndSizesFollowTheLabelOptions)
{
    KGraphEditor* e = MakeEditor(200, 130);
    // Each row gives the label options and then the insets left, top, right and bottom. An edge
    // without labels has an inset of 5; side labels add 36 to make 41, and bottom labels add 12 to
    // make 17.
    struct Case
    {
        bool bottom, left, right;
        int32_t l, t, r, b;
    } cases[] = {
        {true, true, false, 41, 5, 5, 17},
        {false, false, false, 5, 5, 5, 5},
        {true, false, true, 5, 5, 41, 17},
        {false, true, true, 41, 5, 41, 5},
    };
    for (const Case& c : cases)
    {
        e->SetOption(KGraphEditor::OptionBottomLabels, c.bottom);
        e->SetOption(KGraphEditor::OptionLeftLabels, c.left);
        e->SetOption(KGraphEditor::OptionRightLabels, c.right);
        // The options change the insets and with them the layout, so pending messages are handled
        // before the rectangles are read.
        Pump();
        int32_t l = 0, t = 0, r = 0, b = 0;
        e->GetPlotInsets(l, t, r, b);
        EXPECT_EQ(l, c.l);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(b, c.b);
        int32_t w = 0, h = 0;
        // For the first row the minimal size is 60 + 41 + 5 = 106 by 5 + 17 + 30 = 52, and the
        // optimal size adds 96 both ways to give 202 by 148.
        e->GetMinimalSize(w, h);
        EXPECT_EQ(w, 60 + c.l + c.r);
        EXPECT_EQ(h, c.t + c.b + 30);
        e->GetOptimalSize(w, h);
        EXPECT_EQ(w, 60 + c.l + c.r + 96);
        EXPECT_EQ(h, c.t + c.b + 30 + 96);
        // The plot is the client area less the insets; the frame and overlay follow it.
        const KRect client = e->GetClientRect();
        EXPECT_EQ(e->plotRect.left, client.left + c.l);
        EXPECT_EQ(e->plotRect.top, client.top + c.t);
        EXPECT_EQ(e->plotRect.right, client.right - c.r);
        EXPECT_EQ(e->plotRect.bottom, client.bottom - c.b);
        // The frame lies one pixel outside the plot. The overlay area reaches two pixels past the
        // plot at the left and at the bottom, but runs to the edges of the client area at the top
        // and at the right.
        EXPECT_EQ(e->frameRect.left, e->plotRect.left - 1);
        EXPECT_EQ(e->frameRect.bottom, e->plotRect.bottom + 1);
        EXPECT_EQ(e->overlayRect.left, e->plotRect.left - 2);
        EXPECT_EQ(e->overlayRect.top, client.top);
        EXPECT_EQ(e->overlayRect.right, client.right);
        EXPECT_EQ(e->overlayRect.bottom, e->plotRect.bottom + 2);
    }
    EXPECT_EQ(e->GetStretchFlags(), 3);
}

TEST_F(GraphEditor, HiddenZoomersGiveTheirStripsToThePlot)
{
    KGraphEditor* e = MakeEditor(200, 130);
    // Taken while both zoomers are shown. The client area already leaves out their strips, so it
    // has to grow in both directions once they are hidden.
    const KRect shown = e->GetClientRect();
    EXPECT_TRUE(e->GetZoomerX()->IsReallyVisible());
    e->SetOption(KGraphEditor::OptionShowZoomerX, false);
    e->SetOption(KGraphEditor::OptionShowZoomerY, false);
    Pump();
    EXPECT_FALSE(e->GetZoomerX()->GetVisibleFlag());
    EXPECT_FALSE(e->GetZoomerY()->GetVisibleFlag());
    EXPECT_GT(e->GetClientRect().bottom, shown.bottom);
    EXPECT_GT(e->GetClientRect().right, shown.right);
}

TEST_F(GraphEditor, ZoomerXWritesTheHorizontalViewAndZoomerYTheVerticalOne)
{
    KGraphEditor* e = MakeEditor(200, 130);
    EXPECT_EQ(e->GetZoomerX()->GetMinimalPageSize(), 1e-8);
    EXPECT_EQ(e->GetZoomerY()->GetMinimalPageSize(), 1e-8);
    // The arguments used here are the full range, the position and the page size, and the last one
    // asks for a notification. That notification is what updates the view fields, so they can be
    // checked without a call to UpdateVisibleRange.
    e->GetZoomerX()->SetParameters(0.0, 1.0, 0.25, 0.5, true);
    EXPECT_DOUBLE_EQ(e->viewXStart, 0.25);
    EXPECT_DOUBLE_EQ(e->viewXEnd, 0.75);
    // The vertical zoomer runs from the top: its notification turns it over.
    e->GetZoomerY()->SetParameters(0.0, 1.0, 0.1, 0.3, true);
    Pump();
    // The position 0.1 and the page 0.3 are measured from the top, so the view ends at 1 - 0.1 =
    // 0.9 and starts at 1 - 0.1 - 0.3 = 0.6.
    EXPECT_DOUBLE_EQ(e->viewYStart, 0.6);
    EXPECT_DOUBLE_EQ(e->viewYEnd, 0.9);
    // The data range is still 0 to 1 on both axes, so the value at an edge of the plot equals the
    // view fraction there.
    EXPECT_DOUBLE_EQ(e->PixelToValueX(e->plotRect.left), 0.25);
    EXPECT_DOUBLE_EQ(e->PixelToValueX(e->plotRect.right), 0.75);
    EXPECT_DOUBLE_EQ(e->PixelToValueY(e->plotRect.bottom), 0.6);
    EXPECT_DOUBLE_EQ(e->PixelToValueY(e->plotRect.top), 0.9);
}

TEST(GraphMapping, MapsTheVisibleRangeOntoThePlotAndAnEmptySpanOntoNothing)
{
    // The mapping needs nothing but the plot rectangle and the view fields, so an editor without a
    // parent or window is enough and the numbers can be set by hand.
    KGraphEditor e(nullptr, KString("e"));
    e.plotRect = KRect{10, 20, 110, 70};
    e.viewXStart = 0.25;
    e.viewXEnd = 0.75;
    e.viewYStart = 0.0;
    e.viewYEnd = 0.5;
    KGraphMapping m;
    // Across, the view from 0.25 to 0.75 of 0 to 200 shows the values 50 to 150 on the columns 10
    // to 110. Upwards, the lower half of -1 to 1 shows -1 on row 70 and 0 on row 20.
    m.Compute(&e, 0.0, 200.0, -1.0, 1.0);
    EXPECT_DOUBLE_EQ(m.ToPixelX(50.0), 10.0);
    EXPECT_DOUBLE_EQ(m.ToPixelX(150.0), 110.0);
    EXPECT_DOUBLE_EQ(m.ToPixelY(-1.0), 70.0);
    EXPECT_DOUBLE_EQ(m.ToPixelY(0.0), 20.0);
    EXPECT_DOUBLE_EQ(m.FromPixelX(60.0), 100.0);
    // Row 45 is 25 of the 50 steps above the bottom, so it is half way from -1 to 0.
    EXPECT_DOUBLE_EQ(m.FromPixelY(45.0), -0.5);
    // This factor belongs to the whole data range of 200 and does not depend on the visible part,
    // which spans only 100.
    EXPECT_DOUBLE_EQ(m.rangeScaleX, 1.0 / 200.0);
    EXPECT_FALSE(m.IsEmpty());

    struct Case
    {
        KRect plot;
        double x0, x1, minX, maxX;
    } empty[] = {
        {KRect{10, 20, 110, 70}, 0.5, 0.5, 0.0, 1.0},  // no visible part
        {KRect{10, 20, 110, 70}, 0.0, 1.0, 3.0, 3.0},  // no range
        {KRect{10, 20, 9, 70}, 0.0, 1.0, 0.0, 1.0},    // no plot
    };
    for (const Case& c : empty)
    {
        e.plotRect = c.plot;
        e.viewXStart = c.x0;
        e.viewXEnd = c.x1;
        KGraphMapping z;
        z.Compute(&e, c.minX, c.maxX, 0.0, 1.0);
        // An empty span gives the scale 0 in both directions instead of a division by zero.
        // Converting a pixel back then yields a finite number, so a caller that skips IsEmpty does
        // not spread infinities or NaN.
        EXPECT_EQ(z.scaleX, 0.0);
        EXPECT_EQ(z.inverseScaleX, 0.0);
        EXPECT_TRUE(z.IsEmpty());
        EXPECT_TRUE(std::isfinite(z.FromPixelX(50.0)));
    }
}

TEST(GraphColour, OwnColourOrStyleColourTimesOpacityAtLeastOne)
{
    KBitmap target(4, 4);
    KDrawerToKBitmap drawer(&target);
    ProbeGraph g(nullptr, "g");
    // Opacity scales only the alpha byte: 0x80 at 0.5 becomes 0x40. Results are held between 1 and
    // 0xFF, so an opacity of 0 or -2 still gives 0x01 and an opacity of 3 stays at 0xFF.
    struct Case
    {
        KColor own;
        float opacity;
        KColor expected;
    } cases[] = {
        {0x80112233u, 1.0f, 0x80112233u}, {0x80112233u, 0.5f, 0x40112233u},  {0x80112233u, 0.0f, 0x01112233u},
        {0xFF112233u, 3.0f, 0xFF112233u}, {0x80112233u, -2.0f, 0x01112233u},
    };
    for (const Case& c : cases)
    {
        g.color = c.own;
        g.opacity = c.opacity;
        KColor out = 0;
        // The editor can be null here because every row gives the graph a colour of its own, so no
        // style colour has to be looked up.
        g.GetDrawColor(out, nullptr, &drawer);
        EXPECT_EQ(out, c.expected) << std::hex << c.own << " " << c.opacity;
    }
}

// ---------------------------------------------------------------- the plain grid

TEST_F(GraphEditor, PlainGridOfA240PixelPlotHas31LinesEveryFourthMajor)
{
    KGraphEditor* e = MakeEditor(240, 120);
    std::vector<double> xLabels;
    e->SetXFormatter([&](KGraphEditor*, double v) {
        xLabels.push_back(v);
        return KFormatPercents(v);
    });
    const KBitmap background = Background();
    // Background has painted the editor already and its end labels are in the list, so only the
    // calls of the next picture may count.
    xLabels.clear();
    KBitmap shown = Picture(e);

    // Labels at both ends and three between.
    EXPECT_EQ(xLabels, (std::vector<double>{0.0, 1.0, 0.25, 0.5, 0.75}));

    // The reference: axis lines, then the vertical and the horizontal lines of the formulas.
    const KRect p = e->plotRect;
    const Colours c = GridColours();
    // The blend cuts off fractions, so the order of the layers can change a pixel. The reference
    // therefore repeats the editor's order: axis lines first, then vertical lines, then horizontal
    // ones. Crossings are blended once for each line.
    KBitmap reference = background;
    for (int32_t x = p.left; x <= p.right; ++x)
        reference.At(x, p.bottom) = Blend(reference.At(x, p.bottom), c.text);
    // This loop also covers the corner at the left and bottom, which the loop above has already
    // blended. That pixel takes the axis colour twice, in the reference as in the editor.
    for (int32_t y = p.top; y <= p.bottom; ++y)
        reference.At(p.left, y) = Blend(reference.At(p.left, y), c.text);
    const int64_t w = 240, countX = 4 * 4 * 2;
    std::vector<int32_t> majors;
    int vertical = 0;
    // The loop leaves out both ends, so 32 steps give 31 lines. The left end already carries the
    // axis line.
    for (int64_t j = 1; j < countX; ++j)
    {
        const int32_t x = int32_t(p.left + j * w / countX);
        ++vertical;
        if (j % 4 == 0)
            majors.push_back(vertical);
        for (int32_t y = p.top; y <= p.bottom; ++y)
            reference.At(x, y) = Blend(reference.At(x, y), j % 4 == 0 ? c.major : c.minor);
    }
    EXPECT_EQ(vertical, 31);
    EXPECT_EQ(majors, (std::vector<int32_t>{4, 8, 12, 16, 20, 24, 28}));
    // 120 rows: n = 4, k = max(1, 30 / 60) = 1, so 16 steps.
    const int64_t h = 120, countY = 4 * 4 * 1;
    for (int64_t j = 1; j < countY; ++j)
    {
        const int32_t y = int32_t(p.bottom - j * h / countY);
        for (int32_t x = p.left; x <= p.right; ++x)
            reference.At(x, y) = Blend(reference.At(x, y), j % 4 == 0 ? c.major : c.minor);
    }
    for (int32_t y = p.top; y <= p.bottom; ++y)
        for (int32_t x = p.left; x <= p.right; ++x)
            ASSERT_EQ(shown.At(x, y), reference.At(x, y)) << x << ", " << y;
    // The plain grid records no snapping positions.
    EXPECT_EQ(e->GetXGridValues().Count(), 0);
    EXPECT_EQ(e->GetYGridValues().Count(), 0);
    EXPECT_EQ(e->SnapToGridX(0.3), 0.3);
    EXPECT_EQ(e->SnapToGridY(0.01), 0.01);
}

TEST_F(GraphEditor, APlotNarrowerThanTwoSpacingsHasOnlyTheEndLabels)
{
    // One pixel short of 120, the narrowest plot that would have room for a label between the
    // ends.
    KGraphEditor* e = MakeEditor(119, 130);
    std::vector<double> xLabels;
    e->SetXFormatter([&](KGraphEditor*, double v) {
        xLabels.push_back(v);
        return KFormatPercents(v);
    });
    // A range other than 0 to 1 shows that the formatter receives data values and not view
    // fractions.
    e->SetRange(10.0, 20.0, 0.0, 1.0);
    Picture(e);
    EXPECT_EQ(xLabels, (std::vector<double>{10.0, 20.0}));
}

TEST_F(GraphEditor, PlainVerticalLabelsRunFromTheBottomValueToTheTopOne)
{
    KGraphEditor* e = MakeEditor(200, 130);
    std::vector<double> left, right;
    e->SetYFormatter([&](KGraphEditor*, double v) {
        left.push_back(v);
        return KFormatPercents(v);
    });
    e->SetRightYFormatter([&](KGraphEditor*, double v) {
        right.push_back(v);
        return KFormatPercents(v);
    });
    e->SetRange(0.0, 1.0, 0.0, 8.0);
    e->SetRightRange(-1.0, 1.0);
    // Only the lower half is shown: 130 rows give n = 4.
    e->GetZoomerY()->SetParameters(0.0, 1.0, 0.5, 0.5, true);
    Pump();
    // Painting during the layout may have called the formatter already, so the list starts empty
    // for the one picture that is checked.
    left.clear();
    Picture(e);
    // The view covers the lower half of 0 to 8, which is 0 to 4. The ends come first, then the
    // inner labels at 1, 2 and 3 quarters of that span.
    EXPECT_EQ(left, (std::vector<double>{0.0, 4.0, 1.0, 2.0, 3.0}));
    EXPECT_TRUE(right.empty());
    e->SetOption(KGraphEditor::OptionRightLabels, true);
    Pump();
    right.clear();
    Picture(e);
    // The right axis has its own range but shares the vertical view: the lower half of -1 to 1 is
    // -1 to 0, and its inner labels are 0.25 apart.
    EXPECT_EQ(right, (std::vector<double>{-1.0, 0.0, -0.75, -0.5, -0.25}));
}

TEST_F(GraphEditor, TheFormattersFallBackToPercents)
{
    KGraphEditor* e = MakeEditor(100, 130);
    EXPECT_EQ(e->FormatX(0.5), KFormatPercents(0.5));
    EXPECT_EQ(e->FormatY(0.005), KFormatPercents(0.005));
    EXPECT_EQ(e->FormatRightY(0.25), KFormatPercents(0.25));
    EXPECT_EQ(e->FormatPoint(0.5, 0.25), KFormatPercents(0.5) + KString("\n") + KFormatPercents(0.25));
    e->SetYFormatter([](KGraphEditor*, double) { return KString("y"); });
    EXPECT_EQ(e->FormatY(1.0), KString("y"));
    // The text for a point is made of the texts for the two axes with a line break between them,
    // so a formatter set for one axis changes it as well.
    EXPECT_EQ(e->FormatPoint(0.5, 0.25), KFormatPercents(0.5) + KString("\ny"));
    // A null formatter is allowed and brings the percent text back.
    e->SetYFormatter(nullptr);
    EXPECT_EQ(e->FormatY(1.0), KFormatPercents(1.0));
}

// ---------------------------------------------------------------- renderer grid and snapping

TEST_F(GraphEditor, ARendererGridRecordsItsPositionsForSnapping)
{
    KGraphEditor* e = MakeEditor(400, 200);
    KAxisRendererPercents xAxis(0, 100, 25), yAxis(0, 100, 25);
    e->SetDefaultAxisRenderers(&xAxis, &yAxis, nullptr);
    Picture(e);
    // Marks at 0, 1/4, 1/2, 3/4 and 1: the inner three are major lines, each gap has three minor
    // lines of its quarters.
    ASSERT_EQ(e->GetXGridValues().Count(), 3 + 4 * 3);
    EXPECT_EQ(e->SnapToGridX(0.26), 0.25);
    // The neighbours of 0.3 are 0.25 and 0.3125, at distances of 0.05 and 0.0125, so the nearer
    // minor line wins. In the same way 0.02 goes to 0 and not to 0.0625.
    EXPECT_EQ(e->SnapToGridX(0.3), 0.3125);
    EXPECT_EQ(e->SnapToGridX(0.0), 0.0);
    EXPECT_EQ(e->SnapToGridX(0.02), 0.0);
    EXPECT_EQ(e->SnapToGridX(1.0), 1.0);
    EXPECT_EQ(e->SnapToGridX(0.99), 1.0);
    EXPECT_GT(e->GetYGridValues().Count(), 0);
    EXPECT_EQ(e->SnapToGridY(0.74), 0.75);

    // The major line of the mark at 1/2 sits at its pixel.
    const KBitmap shown = Picture(e);
    const KRect p = e->plotRect;
    // The renderer grid rounds to the nearest pixel, unlike the plain grid, which rounds down.
    // With 399 steps the middle is 199.5, so the line stands 200 pixels from the left edge.
    const int32_t middle = int32_t(std::round(p.left + 0.5 * (p.right - p.left)));
    const int32_t row = p.top + 3;
    // Two columns further right there is only background, since the next minor line is about 25
    // pixels away.
    EXPECT_NE(shown.At(middle, row), shown.At(middle + 2, row));
}

TEST_F(GraphEditor, AViewPartOfATenthOrLessUsesThePlainGridEvenWithARenderer)
{
    KGraphEditor* e = MakeEditor(240, 120);
    KAxisRendererPercents xAxis(0, 100, 25), yAxis(0, 100, 25);
    // Exactly a tenth across, a little less upwards.
    e->GetZoomerX()->SetParameters(0.0, 1.0, 0.0, 0.1, true);
    // The vertical view is 1 - 0.9, which in floating point is slightly below 0.1, while the
    // horizontal one is 0.1 itself. The horizontal case therefore checks that the limit belongs to
    // the plain grid.
    e->GetZoomerY()->SetParameters(0.0, 1.0, 0.0, 0.1, true);
    Pump();
    // Taken before the renderers are set, so that this picture can only come from the plain grid.
    const KBitmap plain = Picture(e);
    e->SetDefaultAxisRenderers(&xAxis, &yAxis, nullptr);
    const KBitmap withRenderers = Picture(e);
    const KRect p = e->plotRect;
    for (int32_t y = p.top; y <= p.bottom; ++y)
        for (int32_t x = p.left; x <= p.right; ++x)
            ASSERT_EQ(withRenderers.At(x, y), plain.At(x, y)) << x << ", " << y;
    EXPECT_EQ(e->GetXGridValues().Count(), 0);
    EXPECT_EQ(e->GetYGridValues().Count(), 0);
    EXPECT_EQ(e->SnapToGridX(0.03), 0.03);
    // Just above a tenth the renderers draw again.
    e->GetZoomerX()->SetParameters(0.0, 1.0, 0.0, 0.5, true);
    Pump();
    Picture(e);
    EXPECT_GT(e->GetXGridValues().Count(), 0);
}

TEST_F(GraphEditor, RendererGridAndLabelsPicture)
{
    KGraphEditor* e = MakeEditor(280, 140);
    KAxisRendererPercents xAxis(0, 100, 20), yAxis(0, 100, 25), y2Axis(-50, 50, 50);
    e->SetOption(KGraphEditor::OptionRightLabels, true);
    e->SetDefaultAxisRenderers(&xAxis, &yAxis, &y2Axis);
    // Right labels raise the right inset from 5 to 41, so the plot has to be laid out again and
    // ends up 36 pixels narrower than the 280 asked for.
    Relayout();
    KBitmap picture = Picture(e);
    KTestPictures::Check(picture, "ui/graphs", "renderer-grid");
}

// ---------------------------------------------------------------- keys, wheel and drags

TEST_F(GraphEditor, DigitKeysSetTheZoomOfBothZoomers)
{
    KGraphEditor* e = MakeEditor(200, 130);
    // Key messages go to the control with the focus, so the editor has to take it before the first
    // key is posted.
    e->SetFocus();
    Pump();
    KeyPress('0', KTestWidgets::NoModifiers, u"0");
    // A digit d sets the page to 0.75 to the power d - 1, with 0 counting as ten: 1 shows
    // everything, 3 gives 0.5625, 5 gives about 0.316 and 0 gives about 0.075.
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), std::pow(0.75, 9));
    EXPECT_DOUBLE_EQ(e->GetZoomerY()->GetPageSize(), std::pow(0.75, 9));
    EXPECT_NEAR(e->viewXEnd - e->viewXStart, 0.0750847, 1e-7);
    EXPECT_NEAR(e->viewYEnd - e->viewYStart, 0.0750847, 1e-7);
    // The centre stays.
    EXPECT_DOUBLE_EQ(e->viewXStart + e->viewXEnd, 1.0);
    KeyPress('3', KTestWidgets::NoModifiers, u"3");
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), 0.5625);
    KeyPress('1', KTestWidgets::NoModifiers, u"1");
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), 1.0);
    EXPECT_DOUBLE_EQ(e->GetZoomerY()->GetPageSize(), 1.0);
    EXPECT_DOUBLE_EQ(e->viewXStart, 0.0);
    EXPECT_DOUBLE_EQ(e->viewYEnd, 1.0);
    // With one zoomer hidden only the other zooms.
    e->SetOption(KGraphEditor::OptionShowZoomerY, false);
    KeyPress('5', KTestWidgets::NoModifiers, u"5");
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), std::pow(0.75, 4));
    // The hidden zoomer keeps the page of 1 that the key before had set, although the same key has
    // narrowed the other one.
    EXPECT_DOUBLE_EQ(e->GetZoomerY()->GetPageSize(), 1.0);
}

TEST_F(GraphEditor, ArrowKeysStepTheZoomersAndFallThroughWithoutOne)
{
    KGraphEditor* e = MakeEditor(200, 130);
    e->GetZoomerX()->SetParameters(0.0, 1.0, 0.25, 0.5, false);
    e->GetZoomerY()->SetParameters(0.0, 1.0, 0.25, 0.5, false);
    // The zoomers were set without a notification, so the view fields still hold the old range
    // until this call copies it over.
    e->UpdateVisibleRange();
    e->SetFocus();
    Pump();
    // A step is 0.15 of the page.
    KeyPress(KWin::VK_RIGHT);
    // With a page of 0.5 a step is 0.15 x 0.5 = 0.075: right leads from 0.25 to 0.325, and two
    // steps left lead on to 0.175.
    EXPECT_NEAR(e->GetZoomerX()->GetPosition(), 0.325, 1e-6);
    EXPECT_NEAR(e->viewXStart, 0.325, 1e-6);
    KeyPress(KWin::VK_LEFT);
    KeyPress(KWin::VK_LEFT);
    EXPECT_NEAR(e->GetZoomerX()->GetPosition(), 0.175, 1e-6);
    KeyPress(KWin::VK_DOWN);
    EXPECT_NEAR(e->GetZoomerY()->GetPosition(), 0.325, 1e-6);
    // The vertical position counts from the top, so the down key raises it and lowers the upper
    // end of the view to 0.675.
    EXPECT_NEAR(e->viewYEnd, 1.0 - 0.325, 1e-6);
    KeyPress(KWin::VK_UP);
    EXPECT_NEAR(e->GetZoomerY()->GetPosition(), 0.25, 1e-6);
    e->SetOption(KGraphEditor::OptionShowZoomerX, false);
    Pump();
    // Compared with the position just before the key, because the earlier steps have left the
    // zoomer at about 0.175.
    const double before = e->GetZoomerX()->GetPosition();
    KeyPress(KWin::VK_RIGHT);
    EXPECT_EQ(e->GetZoomerX()->GetPosition(), before);
}

TEST_F(GraphEditor, TheWheelZoomsAtThePointer)
{
    KGraphEditor* e = MakeEditor(200, 130);
    const int32_t x = e->plotRect.left + 50, y = e->plotRect.top + 20;
    const double fx = e->PixelToValueX(x), fy = e->PixelToValueY(y);
    Wheel(WX(x), WY(y), 120);
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), 0.8);
    // The start moves so that the value under the pointer stays where it was. For fx = 50 / 199,
    // about 0.251, the new start is 0.2 x fx, about 0.050, and 0.050 + 0.251 x 0.8 is 0.251 again.
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPosition(), fx - fx * 0.8);
    EXPECT_DOUBLE_EQ(e->GetZoomerY()->GetPageSize(), 0.8);
    // The point under the pointer keeps its place.
    EXPECT_NEAR(e->PixelToValueX(x), fx, 1e-12);
    EXPECT_NEAR(e->PixelToValueY(y), fy, 1e-12);
    Wheel(WX(x), WY(y), -120);
    // One notch back divides the page by 0.8, which undoes the first notch. The result passes
    // through rounding, hence the tolerance.
    EXPECT_NEAR(e->GetZoomerX()->GetPageSize(), 1.0, 1e-12);
    EXPECT_NEAR(e->GetZoomerX()->GetPosition(), 0.0, 1e-12);
    EXPECT_NEAR(e->viewYStart, 0.0, 1e-12);
}

TEST_F(GraphEditor, AnAltDragZoomsIntoTheRectangle)
{
    KGraphEditor* e = MakeEditor(200, 130);
    const KRect p = e->plotRect;
    // The drag runs from the upper right to the lower left, so the editor has to sort the corners
    // before it can use them as a start and an end.
    const int32_t x0 = p.left + 150, y0 = p.top + 10, x1 = p.left + 50, y1 = p.top + 70;
    Press(WX(x0), WY(y0), KTestWidgets::Left, KTestWidgets::Alt);
    EXPECT_EQ(e->GetCursor(x0, y0, nullptr), 2);
    Move(WX(x1), WY(y1), KTestWidgets::Alt);
    // The open rectangle is drawn; the view has not changed yet.
    EXPECT_EQ(e->GetZoomerX()->GetPageSize(), 1.0);
    Release(KTestWidgets::Left, KTestWidgets::Alt);
    // Across, the rectangle covers 50 / 199 to 150 / 199 of the view. Upwards it covers 59 / 129
    // to 119 / 129, which the vertical zoomer holds as position 10 / 129 and page 60 / 129.
    const double fx0 = FractionX(x1), fx1 = FractionX(x0);
    const double fy0 = FractionY(y1), fy1 = FractionY(y0);
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPosition(), fx0);
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), fx1 - fx0);
    EXPECT_DOUBLE_EQ(e->GetZoomerY()->GetPosition(), 1.0 - fy1);
    EXPECT_DOUBLE_EQ(e->GetZoomerY()->GetPageSize(), fy1 - fy0);
    EXPECT_DOUBLE_EQ(e->viewYStart, fy0);
    EXPECT_DOUBLE_EQ(e->viewYEnd, fy1);
    EXPECT_NE(e->GetCursor(x0, y0, nullptr), 2);
}

TEST_F(GraphEditor, AZoomRectangleWithoutAreaChangesNothing)
{
    KGraphEditor* e = MakeEditor(200, 130);
    const KRect p = e->plotRect;
    Press(WX(p.left + 20), WY(p.top + 20), KTestWidgets::Left, KTestWidgets::Alt);
    // The pointer moves 60 pixels to the side and none down. A rectangle with no height would give
    // a page of 0, so neither zoomer may take it, not even the one with a usable width.
    Move(WX(p.left + 80), WY(p.top + 20), KTestWidgets::Alt);
    Release(KTestWidgets::Left, KTestWidgets::Alt);
    EXPECT_EQ(e->GetZoomerX()->GetPageSize(), 1.0);
    EXPECT_EQ(e->GetZoomerY()->GetPageSize(), 1.0);
}

TEST_F(GraphEditor, AnAltCtrlDragScrollsTheView)
{
    KGraphEditor* e = MakeEditor(200, 130);
    e->GetZoomerX()->SetParameters(0.0, 1.0, 0.25, 0.5, false);
    e->GetZoomerY()->SetParameters(0.0, 1.0, 0.25, 0.5, false);
    e->UpdateVisibleRange();
    const KRect p = e->plotRect;
    const unsigned both = KTestWidgets::Alt | KTestWidgets::Ctrl;
    Press(WX(p.left + 100), WY(p.top + 50), KTestWidgets::Left, both);
    EXPECT_EQ(e->GetCursor(p.left + 100, p.top + 50, nullptr), 9);
    Move(WX(p.left + 80), WY(p.top + 60), both);
    // 20 pixels left move the view right by 20 of the 199 pixel steps of a half range; 10 pixels
    // down move the vertical zoomer up.
    EXPECT_NEAR(e->GetZoomerX()->GetPosition(), 0.25 + 0.5 * 20.0 / (p.right - p.left), 1e-12);
    EXPECT_NEAR(e->GetZoomerY()->GetPosition(), 0.25 - 0.5 * 10.0 / (p.bottom - p.top), 1e-12);
    EXPECT_EQ(e->GetZoomerX()->GetPageSize(), 0.5);
    Release(KTestWidgets::Left, both);
    EXPECT_NE(e->GetCursor(p.left + 100, p.top + 50, nullptr), 9);
}

TEST_F(GraphEditor, AltGesturesNeedBothZoomers)
{
    KGraphEditor* e = MakeEditor(200, 130);
    ProbeGraph* g = &Graph(nullptr, "g");
    e->AddGraph(g, false);
    // With one zoomer hidden the editor no longer claims the Alt press for itself, not even for
    // the axis whose zoomer is still shown.
    e->SetOption(KGraphEditor::OptionShowZoomerY, false);
    Pump();
    const KRect p = e->plotRect;
    Press(WX(p.left + 150), WY(p.top + 10), KTestWidgets::Left, KTestWidgets::Alt);
    Move(WX(p.left + 50), WY(p.top + 70), KTestWidgets::Alt);
    Release(KTestWidgets::Left, KTestWidgets::Alt);
    EXPECT_EQ(e->GetZoomerX()->GetPageSize(), 1.0);
    // The press went on to the graph.
    EXPECT_EQ(std::count(g->events.begin(), g->events.end(), uint32_t(KSystemEvent::LeftButtonDown)), 1);
    e->RemoveGraph(g);
}

TEST_F(GraphEditor, AltDoubleClicksZoomOutAndIn)
{
    KGraphEditor* e = MakeEditor(200, 130);
    const KRect p = e->plotRect;
    const int32_t x = p.left + 40, y = p.top + 30;
    // The event is handed to the editor directly, and its coordinates are window coordinates like
    // those of a posted message.
    KSystemEvent event;
    event.kind = KSystemEvent::RightDoubleClick;
    event.x = WX(x);
    event.y = WY(y);
    event.modifiers = KSystemEvent::ModifierAlt;
    e->OnEvent(event);
    // The right button narrows the page by the same factor as one notch of the wheel, and the left
    // button widens it again from 0.8 to 1.
    EXPECT_DOUBLE_EQ(e->GetZoomerX()->GetPageSize(), 0.8);
    event.kind = KSystemEvent::LeftDoubleClick;
    e->OnEvent(event);
    EXPECT_NEAR(e->GetZoomerX()->GetPageSize(), 1.0, 1e-12);
    // Without Alt nothing zooms.
    event.kind = KSystemEvent::RightDoubleClick;
    event.modifiers = 0;
    e->OnEvent(event);
    EXPECT_NEAR(e->GetZoomerX()->GetPageSize(), 1.0, 1e-12);
}

// ---------------------------------------------------------------- graphs

TEST_F(GraphEditor, TheFirstAddedGraphIsPaintedLastAndPaintLastGraphsAfterAll)
{
    KGraphEditor* e = MakeEditor(200, 130);
    std::vector<std::string> log;
    ProbeGraph &a = Graph(&log, "a"), &b = Graph(&log, "b"), &c = Graph(&log, "c"), &d = Graph(&log, "d"),
               &hidden = Graph(&log, "hidden");
    b.flags |= KGraph::FlagPaintLast;
    d.flags |= KGraph::FlagPaintLast;
    hidden.flags &= ~KGraph::FlagVisible;
    e->AddGraph(&a, false);
    e->AddGraph(&b, false);
    e->AddGraph(&c, false);
    e->AddGraph(&hidden, false);
    e->AddGraph(&d, false);
    // Adding graphs or laying out the window may have painted already, so the log is cleared right
    // before the picture.
    log.clear();
    Picture(e);
    // The editor goes through the list backwards twice. With the order a, b, c, hidden, d the
    // first round paints c and a, and the second paints the graphs with the paint-last flag, d and
    // b. The hidden graph is left out of both.
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "d", "b"}));
    e->RemoveGraph(&c);
    log.clear();
    Picture(e);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "d", "b"}));
    for (KGraph* g :
         {static_cast<KGraph*>(&a), static_cast<KGraph*>(&b), static_cast<KGraph*>(&d), static_cast<KGraph*>(&hidden)})
        e->RemoveGraph(g);
}

TEST_F(GraphEditor, AddGraphTakesTheFirstGraphsRangeAndAttachesIt)
{
    KGraphEditor* e = MakeEditor(200, 130);
    struct Ranged : ProbeGraph
    {
        using ProbeGraph::ProbeGraph;
        // The four values are the lowest and highest x followed by the lowest and highest y.
        void GetRange(double& a, double& b, double& c, double& d) override
        {
            a = 20.0;
            b = 20000.0;
            c = -24.0;
            d = 12.0;
        }
    };
    Ranged& first = Graph<Ranged>(nullptr, "first");
    Ranged& second = Graph<Ranged>(nullptr, "second");
    e->AddGraph(&first, true);
    EXPECT_EQ(e->minX, 20.0);
    EXPECT_EQ(e->maxX, 20000.0);
    EXPECT_EQ(e->minY, -24.0);
    EXPECT_EQ(e->maxY, 12.0);
    // At least one call is expected and not exactly one, since taking over the range may attach
    // the graph again.
    EXPECT_GE(first.attached, 1);
    e->SetRange(0.0, 1.0, 0.0, 1.0);
    // The second graph asks for its range as well, but the editor already has a graph, so the
    // range set above stays.
    e->AddGraph(&second, true);
    EXPECT_EQ(e->maxX, 1.0);
    const int32_t before = second.attached;
    e->UpdateVisibleRange();
    EXPECT_GT(second.attached, before);
    ASSERT_EQ(e->GetGraphs().size(), 2u);
    e->RemoveGraph(&first);
    // Removing a graph that is no longer in the list must do nothing, so owners may call it
    // without asking first.
    e->RemoveGraph(&first);
    e->RemoveGraph(&second);
    EXPECT_TRUE(e->GetGraphs().empty());
}

TEST_F(GraphEditor, AnOverlayGraphIsPaintedOnlyByItsPainter)
{
    KGraphEditor* e = MakeEditor(200, 130);
    std::vector<std::string> log;
    ProbeGraph &overlay = Graph(&log, "overlay"), &plain = Graph(&log, "plain");
    overlay.flags |= KGraph::FlagOverlay;
    overlay.mark = 0xFFFF00FFu;
    e->AddGraph(&plain, false);
    e->AddGraph(&overlay, false);
    ASSERT_NE(overlay.overlayPainter, nullptr);
    EXPECT_EQ(plain.overlayPainter, nullptr);
    EXPECT_EQ(overlay.overlayPainter->GetParent(), e);
    EXPECT_EQ(overlay.overlayPainter->GetControlType(), KControlTypeNoBackground);
    EXPECT_TRUE(overlay.overlayPainter->GetOverlayFlag());
    EXPECT_FALSE(overlay.overlayPainter->GetInputFlag());
    EXPECT_EQ(overlay.overlayPainter->graph, &overlay);
    EXPECT_EQ(overlay.overlayPainter->editor, e);
    Pump();
    EXPECT_EQ(overlay.overlayPainter->GetPositionX(), e->overlayRect.left);
    // The painter covers the overlay area, which is larger than the plot, so an overlay graph can
    // also draw a little beyond the plot's edge.
    EXPECT_EQ(overlay.overlayPainter->GetPositionY(), e->overlayRect.top);
    EXPECT_EQ(overlay.overlayPainter->GetSizeX(), e->overlayRect.Width());
    EXPECT_EQ(overlay.overlayPainter->GetSizeY(), e->overlayRect.Height());

    // The editor's own paint leaves it out.
    KBitmap target(e->GetSizeX(), e->GetSizeY());
    KDrawerToKBitmap drawer(&target);
    log.clear();
    // Paint on the editor itself covers only its own drawing, while Picture below includes the
    // child controls. The overlay graph may show up only in the latter, or it would be drawn
    // twice.
    e->Paint(&drawer);
    EXPECT_EQ(log, (std::vector<std::string>{"plain"}));

    // The painter paints it in editor coordinates.
    log.clear();
    const KBitmap shown = Picture(e);
    EXPECT_EQ(std::count(log.begin(), log.end(), "overlay"), 1);
    const int32_t cx = (e->plotRect.left + e->plotRect.right) / 2;
    const int32_t cy = (e->plotRect.top + e->plotRect.bottom) / 2;
    EXPECT_EQ(shown.At(cx, cy) & 0x00FFFFFFu, 0x00FF00FFu);
    // The far corner and the column after it fix the place of the 3 x 3 square. If the painter
    // drew relative to its own origin, the square would be shifted by the corner of the overlay
    // area.
    EXPECT_EQ(shown.At(cx + 1, cy + 1) & 0x00FFFFFFu, 0x00FF00FFu);
    EXPECT_NE(shown.At(cx + 2, cy) & 0x00FFFFFFu, 0x00FF00FFu);

    // The painter is transparent for the pointer: a click reaches the editor's graphs.
    Click(WX(cx), WY(cy));
    // The overlay flag moves only the painting to the child control. Events still come to the
    // graph through the editor's list.
    EXPECT_FALSE(overlay.events.empty());
    e->RemoveGraph(&overlay);
    EXPECT_EQ(overlay.overlayPainter, nullptr);
    e->RemoveGraph(&plain);
}

TEST_F(GraphEditor, AGraphThatHandlesAnEventStopsTheRest)
{
    KGraphEditor* e = MakeEditor(200, 130);
    ProbeGraph &a = Graph(nullptr, "a"), &b = Graph(nullptr, "b"), &c = Graph(nullptr, "c"),
               &deaf = Graph(nullptr, "deaf");
    // The probe answers 1 to every event and not just to the press, so the graph added after it
    // sees none at all.
    b.answer = 1;
    deaf.flags &= ~KGraph::FlagTakesEvents;
    e->AddGraph(&deaf, false);
    e->AddGraph(&a, false);
    e->AddGraph(&b, false);
    e->AddGraph(&c, false);
    const KRect p = e->plotRect;
    // Events go through the graphs in the order they were added, while painting runs backwards.
    // The first graph is therefore painted over the others without the paint-last flag and is also
    // the first to be asked.
    Press(WX(p.left + 30), WY(p.top + 30));
    // In the order added: a saw the press and passed it on, b took it, c saw nothing at all.
    const auto presses = [](const ProbeGraph& g) {
        return std::count(g.events.begin(), g.events.end(), uint32_t(KSystemEvent::LeftButtonDown));
    };
    EXPECT_EQ(presses(a), 1);
    EXPECT_EQ(presses(b), 1);
    EXPECT_EQ(a.events, b.events);
    EXPECT_TRUE(c.events.empty());
    EXPECT_TRUE(deaf.events.empty());
    Release();
    // A handled wheel does not zoom.
    const size_t seen = b.events.size();
    // The wheel is offered to the graphs first, and the editor zooms only if none of them handles
    // it.
    Wheel(WX(p.left + 30), WY(p.top + 30), 120);
    EXPECT_GT(b.events.size(), seen);
    EXPECT_EQ(e->GetZoomerX()->GetPageSize(), 1.0);
    for (KGraph* g :
         {static_cast<KGraph*>(&a), static_cast<KGraph*>(&b), static_cast<KGraph*>(&c), static_cast<KGraph*>(&deaf)})
        e->RemoveGraph(g);
}

TEST_F(GraphEditor, ALeftReleaseOutsideTheEditorsDragsReachesTheGraphs)
{
    KGraphEditor* e = MakeEditor(200, 130);
    ProbeGraph& a = Graph(nullptr, "a");
    e->AddGraph(&a, false);
    const KRect p = e->plotRect;
    Click(WX(p.left + 30), WY(p.top + 30));
    EXPECT_NE(std::find(a.events.begin(), a.events.end(), uint32_t(KSystemEvent::LeftButtonUp)), a.events.end());
    e->RemoveGraph(&a);
}

TEST_F(GraphEditor, TheCursorComesFromTheGraphsThenFromAlt)
{
    KGraphEditor* e = MakeEditor(200, 130);
    ProbeGraph &silent = Graph(nullptr, "silent"), &pen = Graph(nullptr, "pen"), &hidden = Graph(nullptr, "hidden");
    hidden.cursor = 5;
    hidden.flags &= ~KGraph::FlagVisible;
    pen.cursor = 6;
    e->AddGraph(&hidden, false);
    e->AddGraph(&silent, false);
    // The hidden graph's cursor 5 is ignored and the silent graph has no wish, so the editor's
    // default 0 is left.
    EXPECT_EQ(e->GetCursor(50, 50, nullptr), 0);
    SetModifiers(KTestWidgets::Alt);
    EXPECT_EQ(e->GetCursor(50, 50, nullptr), 2);
    SetModifiers(KTestWidgets::Alt | KTestWidgets::Ctrl);
    EXPECT_EQ(e->GetCursor(50, 50, nullptr), 9);
    e->AddGraph(&pen, false);
    // Alt and Ctrl are still held here, so a graph's own cursor goes before the cursors of the
    // editor's gestures.
    EXPECT_EQ(e->GetCursor(50, 50, nullptr), 6);
    SetModifiers(KTestWidgets::NoModifiers);
    for (KGraph* g : {static_cast<KGraph*>(&hidden), static_cast<KGraph*>(&silent), static_cast<KGraph*>(&pen)})
        e->RemoveGraph(g);
}

TEST_F(GraphEditor, AGraphsHintBoxStandsTwentyPixelsRightOfThePointer)
{
    KGraphEditor* e = MakeEditor(200, 130);
    ProbeGraph& g = Graph(nullptr, "g");
    e->AddGraph(&g, false);
    const int32_t px = e->plotRect.left + 40, py = e->plotRect.top + 60;
    Move(WX(px), WY(py));
    // The pointer is placed before this picture, so the two pictures differ in nothing but the
    // hint.
    const KBitmap before = Picture(e);
    g.hint = KString("Hint");
    const KBitmap with = Picture(e);
    // The frame's left column starts 20 pixels right of the pointer; nothing changes left of it.
    EXPECT_NE(with.At(px + 20, py), before.At(px + 20, py));
    for (int32_t x = e->plotRect.left; x < px + 20; ++x)
        ASSERT_EQ(with.At(x, py), before.At(x, py)) << x;
    // Near the right edge the box goes to the left of the pointer, ending 20 pixels before it.
    const int32_t rx = e->plotRect.right - 5;
    Move(WX(rx), WY(py));
    const KBitmap right = Picture(e);
    g.hint = KString();
    const KBitmap plain = Picture(e);
    EXPECT_NE(right.At(rx - 20, py), plain.At(rx - 20, py));
    // From here to the right edge nothing may change. The columns begin one after the box's last
    // column, which pins its right border to 20 pixels left of the pointer.
    for (int32_t x = rx - 19; x <= e->plotRect.right; ++x)
        ASSERT_EQ(right.At(x, py), plain.At(x, py)) << x;
}

TEST_F(GraphEditor, ThePointerReadOutShowsTheDataPointUnderThePointer)
{
    KGraphEditor* e = MakeEditor(200, 130);
    std::vector<std::pair<double, double>> points;
    e->SetPointFormatter([&](KGraphEditor*, double x, double y) {
        points.emplace_back(x, y);
        return KString("p");
    });
    e->SetRange(0.0, 100.0, -10.0, 10.0);
    // With 199 steps across and 129 upwards, this pixel is the data point of about 25.1 across and
    // 10 - 20 x 13 / 129, about 7.98, upwards.
    const int32_t px = e->plotRect.left + 50, py = e->plotRect.top + 13;
    Move(WX(px), WY(py));
    Picture(e);
    EXPECT_TRUE(points.empty());
    e->SetOption(KGraphEditor::OptionPointerReadout, true);
    Picture(e);
    // One paint asks for exactly one text, and while the option was off the formatter was not
    // called at all.
    ASSERT_EQ(points.size(), 1u);
    EXPECT_DOUBLE_EQ(points[0].first, 100.0 * FractionX(px));
    EXPECT_DOUBLE_EQ(points[0].second, -10.0 + 20.0 * FractionY(py));
    // Outside the plot there is no read-out.
    Move(WX(e->plotRect.left - 10), WY(py));
    points.clear();
    Picture(e);
    EXPECT_TRUE(points.empty());
}

// ---------------------------------------------------------------- state, help, lock, loader

TEST_F(GraphEditor, TheStateHoldsOneChildPerGraph)
{
    KGraphEditor* e = MakeEditor(200, 130);
    ProbeGraph &first = Graph(nullptr, "first"), &second = Graph(nullptr, "second");
    first.value = 7;
    second.value = 11;
    e->AddGraph(&first, false);
    e->AddGraph(&second, false);
    KXMLItem state(KString("state"));
    EXPECT_TRUE(e->SaveState(&state));
    // The children are numbered in the order in which the graphs were added, so a state fits an
    // editor only if its graphs are added in the same order again.
    KXMLItem* g0 = state.FindSubItem(KString("graph0"));
    KXMLItem* g1 = state.FindSubItem(KString("graph1"));
    ASSERT_NE(g0, nullptr);
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g0->GetAttributeOrDefault(KString("v"), KString()), KString("7"));
    EXPECT_EQ(g1->GetAttributeOrDefault(KString("v"), KString()), KString("11"));

    // Loading reads each graph's own child and refreshes the vertical view from ZoomerY.
    first.value = second.value = 0;
    g1->SetAttributeInt(KString("v"), 12);
    e->GetZoomerY()->SetParameters(0.0, 1.0, 0.5, 0.25, false);
    e->LoadState(&state);
    EXPECT_EQ(first.value, 7);
    EXPECT_EQ(second.value, 12);
    // Compared with the zoomer's position after loading, because the view has to agree with
    // whatever the zoomer then holds. The zoomer was changed above without a notification, so the
    // view was out of date until LoadState.
    EXPECT_DOUBLE_EQ(e->viewYEnd, 1.0 - e->GetZoomerY()->GetPosition());
    // A missing child leaves its graph alone.
    state.DeleteSubItem(state.FindSubItem(KString("graph0")));
    first.value = 3;
    e->LoadState(&state);
    // The value is still 3 and not -1, which shows that the graph's LoadState was not called with
    // some empty element.
    EXPECT_EQ(first.value, 3);
    e->RemoveGraph(&first);
    e->RemoveGraph(&second);
}

TEST_F(GraphEditor, TheHelpPageNamesTheGesturesOfTheShownZoomers)
{
    KGraphEditor* e = MakeEditor(200, 130);
    EXPECT_TRUE(e->HasHelp());
    auto lines = [&] {
        // Each call fills a new element, since lines from an earlier call would otherwise be
        // counted again.
        KXMLItem help(KString("help"));
        e->GetHelpText(&help);
        EXPECT_EQ(help.GetAttributeOrDefault(KString("controlname"), KString()), KString("Graph editor"));
        EXPECT_EQ(help.GetAttributeOrDefault(KString("control"), KString()),
                  KString("Graph editor will show and edit one or more graphs."));
        int count = 0;
        for (int i = 0; i < help.GetSubItemCount(); ++i)
            count += help.GetSubItemAt(i)->GetName() == KString("controlitem") ? 1 : 0;
        return count;
    };
    // Four lines with both zoomers but only one with a single zoomer: the other gestures need both
    // axes, as the Alt drags do.
    EXPECT_EQ(lines(), 4);
    e->SetOption(KGraphEditor::OptionShowZoomerY, false);
    EXPECT_EQ(lines(), 1);
    e->SetOption(KGraphEditor::OptionShowZoomerX, false);
    EXPECT_EQ(lines(), 0);
}

TEST_F(GraphEditor, APaintLockThatCannotBeTakenRaises)
{
    struct Refusing : KSynchronizer
    {
        // Any result other than 0 would do for a refused lock; the editor may then neither wait
        // nor paint.
        int32_t Lock(int32_t) override { return 1; }
        void Unlock() override {}
    } refusing;
    KGraphEditor* e = MakeEditor(200, 130);
    std::vector<std::string> log;
    ProbeGraph& g = Graph(&log, "g");
    e->AddGraph(&g, false);
    e->SetPaintLock(&refusing);
    KBitmap target(e->GetSizeX(), e->GetSizeY());
    KDrawerToKBitmap drawer(&target);
    try
    {
        e->Paint(&drawer);
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& error)
    {
        EXPECT_EQ(error.GetMessage(), KString("Could not acquire mutex."));
    }
    // The lock is taken before the first graph is painted, so a refusal leaves no graph half done.
    EXPECT_TRUE(log.empty());
    KLock lock;
    e->SetPaintLock(&lock);
    e->Paint(&drawer);
    // The exception has not upset the editor, which paints normally as soon as it has a lock that
    // can be taken.
    EXPECT_EQ(log.size(), 1u);
    // The editor only points at the lock. It has to forget it here, before the local lock goes out
    // of scope and another paint could use it.
    e->SetPaintLock(nullptr);
    e->RemoveGraph(&g);
}

TEST_F(GraphEditor, TheLoaderMakesAGraphEditor)
{
    Window(300, 200);
    Load("<w><grapheditor id='g'/></w>");
    auto* e = dynamic_cast<KGraphEditor*>(Find("g"));
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->GetZoomerX(), nullptr);
    // The editor creates both zoomers itself, so they are there with fixed ids although the markup
    // does not mention them.
    EXPECT_EQ(e->GetZoomerX()->GetId(), KString("ZoomerX"));
    EXPECT_EQ(e->GetZoomerY()->GetId(), KString("ZoomerY"));
}

}  // namespace

namespace
{

// Counts the editors that let it go.
class DetachProbe : public ProbeGraph
{
public:
    DetachProbe() : ProbeGraph(nullptr, "detach") {}
    // The override records the editor and does nothing else. The tests still find hostEditor
    // cleared, so clearing it is not left to this method.
    void Detach(KGraphEditor* editor) override { detachedFrom.push_back(editor); }
    std::vector<KGraphEditor*> detachedFrom;
};

// Graphs and editors have separate owners: whichever goes first, the other keeps no pointer to it
// (the address sanitizer build checks the rest).
TEST_F(GraphEditor, AGraphAndItsEditorLetGoOfEachOtherWhicheverGoesFirst)
{
    KGraphEditor* e = MakeEditor(200, 130);
    {
        // The graph is on the stack, and the end of this block destroys it while the editor still
        // lists it. As an overlay graph it also has a child control in the editor that points back
        // at it.
        ProbeGraph doomed(nullptr, "doomed");
        doomed.flags |= KGraph::FlagOverlay;
        e->AddGraph(&doomed, false);
        EXPECT_EQ(doomed.hostEditor, e);
        ASSERT_NE(doomed.overlayPainter, nullptr);
    }
    EXPECT_TRUE(e->GetGraphs().empty());
    // Forces a repaint after the graph is gone, which would run into a painter or list entry that
    // still pointed at it.
    e->Invalidate();
    Pump();

    // Removing detaches; an editor destroyed with graphs still in it detaches each of them.
    DetachProbe kept, left;
    e->AddGraph(&kept, false);
    e->RemoveGraph(&kept);
    // Exactly one call, so that a graph that releases something in Detach does not do so twice.
    ASSERT_EQ(kept.detachedFrom.size(), 1u);
    EXPECT_EQ(kept.detachedFrom[0], e);
    EXPECT_EQ(kept.hostEditor, nullptr);

    // A second editor in the same window, so that it can be destroyed on its own while the
    // fixture's editor stays in use.
    auto* second = new KGraphEditor(e->GetParent(), KString("second"));
    second->AddGraph(&left, false);
    delete second;
    ASSERT_EQ(left.detachedFrom.size(), 1u);
    // The pointer is used here only as a value to compare, since the editor behind it no longer
    // exists.
    EXPECT_EQ(left.detachedFrom[0], second);
    EXPECT_EQ(left.hostEditor, nullptr);
}

}  // namespace
