// The envelope graph's painting: the derived colours (curve, light and dark fill, selected and
// locked points, value-inverted handles, the rubber band), the fill columns from one sampling of
// the curve, the curve between the first and last point only, the smoothing controllers, the clip
// of each layer and its restoration, the drag hints, painting without holding the point lock, and a
// picture of a three-point envelope in a real editor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestPictures.h"
#include "common/KTestWidgetWindow.h"
#include "core/KFormatter.h"
#include "core/KLock.h"
#include "dsp/KEnvelopeComputer.h"
#include "graphics/KBitmap.h"
#include "graphics/KDrawerToKBitmap.h"
#include "plugin/KUnitText.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// Opaque, so an untouched pixel still compares equal to it exactly; the empty-envelope test relies
// on that pixel by pixel.
constexpr KColor Background = 0xFF202020u;
// GetControlColor returns this for index 6 and a grey for every other index, so a rubber band
// drawn with another style colour would fail the comparison.
constexpr KColor RubberBandStyleColour = 0xFF2080F0u;

// A drawer over its own bitmap that records what the graph draws and under which clip, and that
// can tell whether a lock was held during any drawing call.
class RecordingDrawer : public KDrawerToKBitmap
{
public:
    enum Kind
    {
        Gradient,
        Fill,
        Frame,
        FilledCircle,
        OpenCircle,
        Move,
        Line,
    };
    // One shape serves every kind of call. Record is fed positional braces, so changing the field
    // order means changing each override below. Fields a kind has no use for are stored as zero.
    struct Call
    {
        Kind kind;
        KRect rect;  // the rectangle, or the circle's centre (left, top) and radius (right)
        KColor colour;
        KColor second;  // the gradient's second colour
        int direction;
        KPointF point;
        KRect clip;
    };

    // The base receives the address of a member that is not constructed yet, so sizing and filling
    // have to wait for the body. The clip follows Create because it depends on the size; its
    // bounds are inclusive, hence w - 1 and h - 1.
    RecordingDrawer(int w, int h) : KDrawerToKBitmap(&target)
    {
        target.Create(w, h);
        target.Fill(Background);
        SetClipRect(KRect{0, 0, w - 1, h - 1});
    }
    KColor GetControlColor(int index) override { return index == 6 ? RubberBandStyleColour : 0xFF808080u; }
    // The call is recorded before inGradient goes up. The base may paint the gradient through the
    // virtual FillRectangle, which lands back in the override below.
    void FillRectangleGradient(KRect rect, KColor from, KColor to, int direction, KColorOp op) override
    {
        Record({Gradient, rect, from, to, direction, {}, GetClipRect()});
        // The gradient's own lines are not calls of the graph.
        inGradient = true;
        KDrawerToKBitmap::FillRectangleGradient(rect, from, to, direction, op);
        inGradient = false;
    }
    void FillRectangle(KRect rect, KColor colour, KColorOp op) override
    {
        // Fills made inside a gradient still reach the bitmap but are not recorded. Otherwise they
        // would mix with the controllers and the rubber band, and exact counts such as 6 or 7
        // fills would no longer hold.
        if (!inGradient)
            Record({Fill, rect, colour, 0, 0, {}, GetClipRect()});
        KDrawerToKBitmap::FillRectangle(rect, colour, op);
    }
    void Rectangle(KRect rect, KColor colour, KColorOp op) override
    {
        Record({Frame, rect, colour, 0, 0, {}, GetClipRect()});
        KDrawerToKBitmap::Rectangle(rect, colour, op);
    }
    void FillCircle(int x, int y, int radius, KColor colour, KColorOp op) override
    {
        // The radius travels in rect.right. The tests tell circles apart by it: 2 for an envelope
        // point, 3 for a curvature handle.
        Record({FilledCircle, KRect{x, y, radius, 0}, colour, 0, 0, {}, GetClipRect()});
        KDrawerToKBitmap::FillCircle(x, y, radius, colour, op);
    }
    void Circle(int x, int y, int radius, KColor colour, KColorOp op) override
    {
        Record({OpenCircle, KRect{x, y, radius, 0}, colour, 0, 0, {}, GetClipRect()});
        KDrawerToKBitmap::Circle(x, y, radius, colour, op);
    }
    void MoveToF(const KPointF& point) override
    {
        Record({Move, {}, 0, 0, 0, point, GetClipRect()});
        KDrawerToKBitmap::MoveToF(point);
    }
    void LineToF(const KPointF& point, KColor colour, KColorOp op) override
    {
        Record({Line, {}, colour, 0, 0, point, GetClipRect()});
        KDrawerToKBitmap::LineToF(point, colour, op);
    }

    // Copies the calls of one kind in drawing order, so an index into the result is a position in
    // that layer. The order between different kinds is lost; a test that needs it walks calls
    // directly.
    std::vector<Call> Of(Kind kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    KBitmap target;
    std::vector<Call> calls;
    // Tested for null only. The depth itself is read through held, so a test has to set both
    // pointers before the check does anything.
    KSynchronizer* watched = nullptr;
    // Sticky: one drawing call made under the lock leaves it true for the rest of the drawer's
    // life.
    bool drewUnderLock = false;

private:
    void Record(const Call& call)
    {
        calls.push_back(call);
        // Another thread could take the lock now only if this one does not hold it.
        if (watched != nullptr && held != nullptr && *held > 0)
            drewUnderLock = true;
    }

public:
    // Points at the depth counter of a WatchedLock that belongs to the test; the drawer does not
    // own it.
    const int* held = nullptr;

private:
    bool inGradient = false;
};

// A lock that counts how deep it is held.
class WatchedLock : public KSynchronizer
{
public:
    // Takes no real lock and ignores its argument, which is enough for a paint on a single thread.
    // The depth returns to 0 when calls are balanced, while taken only grows, so a test can tell
    // "locked and released" from "not locked at all".
    int32_t Lock(int32_t) override
    {
        ++depth;
        ++taken;
        return 0;
    }
    void Unlock() override { --depth; }
    int depth = 0;
    int taken = 0;
};

// The editor with its hint readable.
class HintEditor : public KGraphEditor
{
public:
    using KGraphEditor::KGraphEditor;
    const KString& Hint() const { return hintText; }
};

// Rounds halves upwards, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::lround would
// give -3. Expected pixels are computed with it throughout, so it has to round as the graph does.
int32_t Nearest(double p) { return int32_t(std::floor(p) + ((p - std::floor(p)) >= 0.5 ? 1 : 0)); }

// One row of the colour table: the drawing colour c and the three colours expected from it.
struct Colours
{
    KColor c, curve, light, dark;
};

// Puts a real editor in a 240 x 160 window and attaches one graph to it. Tests change the graph
// and its envelope directly, paint through PaintAlone into a recording drawer, and compare the
// calls with pixels computed from plot.
class EnvelopePaint : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        KWindow* window = Window(240, 160);
        editor = new HintEditor(window, KString("graph"));
        // The editor goes to the window here; the fixture keeps a plain pointer and does not
        // delete it.
        window->SetClientControl(editor);
        Relayout();
        graph.color = 0xFFC06030u;
        editor->AddGraph(&graph, true);
        Pump();
        // A copy taken after the layout and the pump. The pixel helpers and the expected column
        // counts all rest on it, so a test that moved the plot would have to read it again.
        plot = editor->plotRect;
        ASSERT_FALSE(plot.IsEmpty());
    }
    void TearDown() override
    {
        // The graph is a member of the fixture and the editor lives in the window, so each has to
        // let go of the other before the base fixture is torn down.
        editor->RemoveGraph(&graph);
        graph.DetachEditor(editor);
        KTestWidgets::Fixture::TearDown();
    }

    KEnvelope& Env() { return *graph.GetEnvelope(); }
    // Type 1 is the default segment type here. Each test finishes with the returned reference
    // before it adds another point and later goes through Env().Point(i), so nothing depends on a
    // reference surviving an insertion.
    KEnvelopePoint& Add(double x, double y, int type = 1)
    {
        KEnvelopePoint& p = Env().AddPoint(x, y);
        p.type = type;
        return p;
    }

    // The unzoomed view: range 0..1 on both axes over the plot.
    double PixelX(double x) const { return plot.left + x * (plot.right - plot.left); }
    // Rows grow downwards, so y = 0 lands on plot.bottom and y = 1 on plot.top. Both edges are
    // inclusive pixels, which is why the factor is the difference of the edges and not the width,
    // which is one larger.
    double PixelY(double y) const { return plot.bottom + y * (plot.top - plot.bottom); }

    // Calls the graph's Paint directly instead of repainting the window, so the recorded calls are
    // the graph's alone, without the editor's own drawing.
    std::unique_ptr<RecordingDrawer> PaintAlone()
    {
        auto drawer =
            std::make_unique<RecordingDrawer>(int(editor->GetEffectiveWidth()), int(editor->GetEffectiveHeight()));
        // Clears the hint left by an earlier paint; without this an expected empty hint could
        // fail, or an expected text could be a stale one.
        editor->SetHint(KString());
        graph.Paint(editor, drawer.get());
        return drawer;
    }

    HintEditor* editor = nullptr;
    // Fresh for each test, but its flags and drag state persist from one paint to the next within
    // a test. That is why the loops below set or clear them for every row.
    KEnvelopeGraph graph;
    KRect plot;
};

TEST_F(EnvelopePaint, EmptyEnvelopePaintsNothing)
{
    auto drawer = PaintAlone();
    EXPECT_TRUE(drawer->calls.empty());
    // Checks the pixels as well as the call list, because a drawing method that the recorder does
    // not override would leave no call behind.
    for (int y = 0; y < drawer->target.GetHeight(); ++y)
        for (int x = 0; x < drawer->target.GetWidth(); ++x)
            ASSERT_EQ(drawer->target.At(x, y), Background) << x << ", " << y;
    // A drag in progress over an empty envelope gives no hint either.
    graph.flags |= KEnvelopeGraph::FlagDragging;
    graph.dragMode = KEnvelopeGraph::DragRubberBand;
    drawer = PaintAlone();
    EXPECT_TRUE(drawer->calls.empty());
    EXPECT_TRUE(editor->Hint().IsEmpty());
}

// For 0xFFC06030 the curve alpha is 256 x 200 / 256 = 200 (0xC8) and the light one 100 (0x64). The
// largest channel is 192, so the dark fill scales by 64 / 192: C0, 60, 30 become 40, 20, 10.
// Divisions truncate: alpha 0x80 gives 129 x 200 / 256 = 100, and alpha 1 gives a light fill of 0.
TEST_F(EnvelopePaint, DerivedColoursFollowTheDrawingColour)
{
    // Curve alpha ((a + 1) x 200) / 256, light fill ((a + 1) x 100) / 256, dark fill the light one with
    // each channel times (m - 128) / m (0 when the largest channel m is below 128).
    const Colours table[] = {
        {0xFFC06030u, 0xC8C06030u, 0x64C06030u, 0x64402010u}, {0x80C06030u, 0x64C06030u, 0x32C06030u, 0x32402010u},
        {0xFF7F7F7Fu, 0xC87F7F7Fu, 0x647F7F7Fu, 0x64000000u}, {0xFF00FF80u, 0xC800FF80u, 0x6400FF80u, 0x64007F3Fu},
        {0x01000000u, 0x01000000u, 0x00000000u, 0x00000000u},
    };
    Add(0.1, 0.3).smoothX1 = 0.5;
    // The last point starts no segment, so its type 3 and curvature add no second handle to the
    // count below.
    Add(0.9, 0.7, 3).c = 0.5;
    for (const Colours& row : table)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << row.c);
        graph.color = row.c;
        auto drawer = PaintAlone();
        const auto gradients = drawer->Of(RecordingDrawer::Gradient);
        // One gradient rectangle per pixel column of the plot, each a single pixel wide.
        ASSERT_EQ(int64_t(gradients.size()), plot.Width());
        for (const auto& g : gradients)
        {
            EXPECT_EQ(g.colour, row.light);
            EXPECT_EQ(g.second, row.dark);
            EXPECT_EQ(g.direction, 2);
            EXPECT_EQ(g.rect.left, g.rect.right);
        }
        for (const auto& l : drawer->Of(RecordingDrawer::Line))
            EXPECT_EQ(l.colour, row.curve);
        const auto bars = drawer->Of(RecordingDrawer::Fill);
        ASSERT_FALSE(bars.empty());
        for (const auto& b : bars)
            EXPECT_EQ(b.colour, row.curve);
        // Points are painted before handles, so index 2 is the handle. Its fill has a colour of
        // its own, which the next test checks.
        const auto points = drawer->Of(RecordingDrawer::FilledCircle);
        ASSERT_EQ(points.size(), 3u);  // two points, one handle
        EXPECT_EQ(points[0].colour, row.curve);
        EXPECT_EQ(points[1].colour, row.curve);
        const auto outlines = drawer->Of(RecordingDrawer::OpenCircle);
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(outlines[0].colour, row.curve);
    }
}

TEST_F(EnvelopePaint, HandlesAreFilledWithTheValueInvertedCurveColour)
{
    // C = (r 192, g 96, b 48): hue 14, saturation 191, value 192; value 63 gives (63, 31, 16).
    graph.color = 0xFFC06030u;
    Add(0.0, 0.2);
    KEnvelopePoint& middle = Add(0.5, 0.8, 3);
    middle.cx = 0.2;
    middle.c = -0.5;
    Add(1.0, 0.4, 5);  // no handle flags: the last segment type does not matter
    auto drawer = PaintAlone();
    const auto fills = drawer->Of(RecordingDrawer::FilledCircle);
    const auto outlines = drawer->Of(RecordingDrawer::OpenCircle);
    ASSERT_EQ(outlines.size(), 2u);  // segments 0 (type 1) and 1 (type 3)
    ASSERT_EQ(fills.size(), 5u);     // three points, then two handles
    // Only the value is inverted, 255 - 192 = 63; the alpha stays the curve's 0xC8.
    EXPECT_EQ(fills[3].colour, 0xC83F1F10u);
    EXPECT_EQ(fills[4].colour, 0xC83F1F10u);
    EXPECT_EQ(fills[4].rect.right, 3);
    EXPECT_EQ(outlines[1].rect.right, 3);
    // Type 3 (no on-curve flag): (((1 - cx) x0 + (1 + cx) x1) / 2, ((1 + c) y1 + (1 - c) y0) / 2).
    const double hx = ((1 - 0.2) * 0.5 + (1 + 0.2) * 1.0) / 2;
    // Here hx = 0.8 and hy = 0.7. The cx of 0.2 moves the handle right of the middle 0.75, and the
    // negative c moves it from the middle 0.6 towards the first point's 0.8.
    const double hy = ((1 - 0.5) * 0.4 + (1 + 0.5) * 0.8) / 2;
    EXPECT_EQ(fills[4].rect.left, Nearest(PixelX(hx)));
    EXPECT_EQ(fills[4].rect.top, Nearest(PixelY(hy)));
    EXPECT_EQ(outlines[1].rect.left, fills[4].rect.left);
    EXPECT_EQ(outlines[1].rect.top, fills[4].rect.top);
}

// The rows differ from the plain 0x0C by bit 0x10 for selected and bit 0x40 for locked. Green wins
// over red, and lying inside the band counts as being selected even for a locked point.
TEST_F(EnvelopePaint, PointColours)
{
    struct Row
    {
        const char* name;
        uint32_t flags;
        bool inBand;
        KColor expected;
    };
    const KColor curve = 0xC8C06030u;
    const Row rows[] = {
        {"plain", 0x0C, false, curve},
        {"selected", 0x1C, false, 0xFF00FF00u},
        {"locked", 0x4C, false, 0xFFFF0000u},
        {"selected and locked", 0x5C, false, 0xFF00FF00u},
        {"in the rubber band", 0x0C, true, 0xFF00FF00u},
        {"locked in the rubber band", 0x4C, true, 0xFF00FF00u},
    };
    Add(0.2, 0.5);
    Add(0.8, 0.5);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Env().Point(0).flags = row.flags;
        // Rows share one graph, so the drag of a previous row has to be ended before this one
        // decides whether it wants a band.
        graph.flags &= ~KEnvelopeGraph::FlagDragging;
        if (row.inBand)
        {
            graph.flags |= KEnvelopeGraph::FlagDragging;
            graph.dragMode = KEnvelopeGraph::DragRubberBand;
            // Corners in any order; the point on the band's edge counts (bounds inclusive).
            graph.selectionStart = {0.3, 0.1};
            // In sorted order the band covers x 0.2 to 0.3 and y 0.1 to 0.9. Point 0 at (0.2, 0.5)
            // sits exactly on its left edge, and point 1 at 0.8 is well outside.
            graph.selectionEnd = {0.2, 0.9};
        }
        auto drawer = PaintAlone();
        const auto circles = drawer->Of(RecordingDrawer::FilledCircle);
        // At least two, because the handle of the segment is a filled circle as well; the points
        // come first.
        ASSERT_GE(circles.size(), 2u);
        EXPECT_EQ(circles[0].colour, row.expected);
        EXPECT_EQ(circles[0].rect.right, 2);
        EXPECT_EQ(circles[1].colour, curve);  // outside the band
    }
    // The band is only in effect during a rubber-band drag.
    Env().Point(0).flags = 0x0C;
    graph.flags |= KEnvelopeGraph::FlagDragging;
    // The selection corners of the last row are still set and still enclose point 0, so the drag
    // mode alone decides the colour here.
    graph.dragMode = KEnvelopeGraph::DragPoint;
    graph.currentPoint = 1;
    auto drawer = PaintAlone();
    EXPECT_EQ(drawer->Of(RecordingDrawer::FilledCircle)[0].colour, curve);
}

// Paints the same straight line under three set-ups and recomputes every column's rectangle from
// the sampling formula.
TEST_F(EnvelopePaint, FillColumnsComeFromOneSamplingOfThePaintedColumns)
{
    // A straight segment from (0, 0) to (1, 1): the value of sample i is x0 + i (x1 - x0) / n, n the
    // painted column count, filled from its row down to the baseline's row.
    Add(0.0, 0.0);
    Add(1.0, 1.0);
    // Stops the paint after the curve; points and controllers play no part in the columns.
    graph.flags &= ~KEnvelopeGraph::FlagShowPoints;
    struct Row
    {
        const char* name;
        KRect clip;
        double baseline;
    };
    const Row rows[] = {
        {"whole plot", KRect{0, 0, 1000, 1000}, 0.0},
        {"clipped", KRect{plot.left + 30, 0, plot.left + 90, 1000}, 0.0},
        {"baseline above", KRect{0, 0, 1000, 1000}, 0.75},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        graph.fillBaseline = row.baseline;
        auto drawer =
            std::make_unique<RecordingDrawer>(int(editor->GetEffectiveWidth()), int(editor->GetEffectiveHeight()));
        // The rows use 1000 as "no limit", so the clip is first cut down to the bitmap.
        drawer->SetClipRect(KRect::Intersection(row.clip, drawer->GetClipRect()));
        const KRect clipBefore = drawer->GetClipRect();
        graph.Paint(editor, drawer.get());
        EXPECT_EQ(drawer->GetClipRect(), clipBefore);
        const int32_t left = std::max(plot.left, clipBefore.left);
        const int32_t right = std::min(plot.right, clipBefore.right);
        // Both edges are painted: the clipped row runs from plot.left + 30 to plot.left + 90 and
        // has 61 columns. Dividing by 61 and not 60 keeps the last sample just short of x1.
        const int n = right - left + 1;
        const double x0 = double(left - plot.left) / (plot.right - plot.left);
        const double x1 = double(right - plot.left) / (plot.right - plot.left);
        const auto gradients = drawer->Of(RecordingDrawer::Gradient);
        ASSERT_EQ(int(gradients.size()), n);
        const int32_t baseRow = Nearest(PixelY(row.baseline));
        for (int i = 0; i < n; ++i)
        {
            const double p = PixelY(x0 + i * (x1 - x0) / n);
            const KRect& r = gradients[size_t(i)].rect;
            EXPECT_EQ(r.left, left + i);
            if (std::fabs(p - std::floor(p) - 0.5) < 1e-6)
                continue;  // a half pixel: the curve's last bit decides
            // The curve may lie on either side of the baseline. With the baseline at 0.75, a
            // column of value 0.25 is filled from the baseline's row down to the curve's, so the
            // smaller row is always the top.
            EXPECT_EQ(r.top, std::min(Nearest(p), baseRow)) << i;
            EXPECT_EQ(r.bottom, std::max(Nearest(p), baseRow)) << i;
        }
    }
}

TEST_F(EnvelopePaint, FillIsClampedToTheRangeAndOffWithoutItsFlag)
{
    // Points above a range that shrank after them (no normalisation yet): the fill stops at the top.
    Add(0.0, 1.0);
    Add(1.0, 1.0);
    // The points keep y = 1.0, twice the new maximum, so without clamping their row would lie
    // above the top of the plot.
    Env().yMax = 0.5;
    graph.Attach(editor);
    auto drawer = PaintAlone();
    const auto gradients = drawer->Of(RecordingDrawer::Gradient);
    ASSERT_EQ(int64_t(gradients.size()), plot.Width());
    for (const auto& g : gradients)
    {
        EXPECT_EQ(g.rect.top, plot.top);
        EXPECT_EQ(g.rect.bottom, plot.bottom);
    }
    // The flag governs the gradient columns alone; the curve has to remain.
    graph.flags &= ~KEnvelopeGraph::FlagFill;
    drawer = PaintAlone();
    EXPECT_TRUE(drawer->Of(RecordingDrawer::Gradient).empty());
    EXPECT_FALSE(drawer->Of(RecordingDrawer::Line).empty());
}

TEST_F(EnvelopePaint, OnePointPaintsAConstantFillAndNoControllers)
{
    // Smoothing is set so that the missing controllers below are due to there being no neighbour,
    // not to a zero amount.
    Add(0.3, 0.6).smoothX1 = 0.8;
    auto drawer = PaintAlone();
    const int32_t row = Nearest(PixelY(0.6));
    const auto gradients = drawer->Of(RecordingDrawer::Gradient);
    // The single value fills the whole plot, also the columns left of the point at 0.3.
    ASSERT_EQ(int64_t(gradients.size()), plot.Width());
    for (const auto& g : gradients)
    {
        EXPECT_EQ(g.rect.top, row);
        EXPECT_EQ(g.rect.bottom, Nearest(PixelY(0.0)));
    }
    // No curve between a first and a last point, no smoothing controller, the point itself.
    EXPECT_TRUE(drawer->Of(RecordingDrawer::Move).empty());
    EXPECT_TRUE(drawer->Of(RecordingDrawer::Line).empty());
    EXPECT_TRUE(drawer->Of(RecordingDrawer::Fill).empty());
    const auto circles = drawer->Of(RecordingDrawer::FilledCircle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].rect.left, Nearest(PixelX(0.3)));
    EXPECT_EQ(circles[0].rect.top, row);
}

// Splits the recorded calls into paths and checks the x of every vertex, with points shown and
// hidden, because only the shown form bends the path to the exact points.
TEST_F(EnvelopePaint, CurveRunsFromTheFirstToTheLastPointOneColumnAtATime)
{
    Add(0.25, 0.2);
    Add(0.5, 0.6);
    Add(0.75, 0.4);
    const int32_t c0 = Nearest(PixelX(0.25)), c1 = Nearest(PixelX(0.5)), c2 = Nearest(PixelX(0.75));
    for (bool showPoints : {true, false})
    {
        SCOPED_TRACE(showPoints ? "points shown" : "points hidden");
        if (showPoints)
            graph.flags |= KEnvelopeGraph::FlagShowPoints;
        else
            graph.flags &= ~KEnvelopeGraph::FlagShowPoints;
        auto drawer = PaintAlone();
        // One path per segment: a move, then one line per column, then (points shown) the exact point.
        std::vector<std::vector<KPointF>> paths;
        // Walks the raw list, since moves and lines have to stay interleaved to show where one
        // path ends and the next begins.
        for (const auto& call : drawer->calls)
        {
            if (call.kind == RecordingDrawer::Move)
                paths.push_back({call.point});
            else if (call.kind == RecordingDrawer::Line)
            {
                // A line before any move would have no defined start.
                ASSERT_FALSE(paths.empty());
                paths.back().push_back(call.point);
            }
        }
        ASSERT_EQ(paths.size(), 2u);
        const int32_t starts[2] = {c0, c1}, ends[2] = {c1, c2};
        const double y0[2] = {0.2, 0.6}, y1[2] = {0.6, 0.4}, x1[2] = {0.5, 0.75};
        for (int s = 0; s < 2; ++s)
        {
            const std::vector<KPointF>& path = paths[size_t(s)];
            EXPECT_EQ(path.front().x, starts[s]);
            size_t columns = path.size();
            if (showPoints)
            {
                EXPECT_DOUBLE_EQ(path.front().y, PixelY(y0[s]));
                EXPECT_DOUBLE_EQ(path.back().x, PixelX(x1[s]));
                EXPECT_DOUBLE_EQ(path.back().y, PixelY(y1[s]));
                // A segment from column 50 to column 100 gives 53 vertices when points are shown:
                // the start at the point's own y, 51 samples and the exact end. Column 50
                // therefore occurs twice, which explains the k - 1 below. Hidden points leave just
                // the 51 samples.
                columns = path.size() - 2;  // the start at the point's y and the exact end
                for (size_t k = 1; k <= columns; ++k)
                    EXPECT_EQ(path[k].x, starts[s] + int32_t(k) - 1);
            }
            else
            {
                for (size_t k = 0; k < columns; ++k)
                    EXPECT_EQ(path[k].x, starts[s] + int32_t(k));
            }
            // Both end columns are included, so the column of the middle point belongs to both
            // paths.
            EXPECT_EQ(int32_t(columns), ends[s] - starts[s] + 1);
        }
    }
}

TEST_F(EnvelopePaint, CurveOfAPointOutsideTheViewEndsAtThePlotEdge)
{
    // Zoomed into the middle half: both points lie outside the painted columns, so the path
    // follows the samples from edge to edge and never turns towards a point out of view.
    Add(0.0, 0.1);
    Add(1.0, 0.9);
    editor->viewXStart = 0.25;
    // In this view x = 0 and x = 1 map half a plot width beyond the left and right edges. A final
    // line to the exact point would therefore show up as an x past plot.right.
    editor->viewXEnd = 0.75;
    graph.Attach(editor);
    auto drawer = PaintAlone();
    const auto moves = drawer->Of(RecordingDrawer::Move);
    const auto lines = drawer->Of(RecordingDrawer::Line);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].point.x, plot.left);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().point.x, plot.right);
    for (const auto& l : lines)
    {
        EXPECT_GE(l.point.x, plot.left);
        EXPECT_LE(l.point.x, plot.right);
    }
}

// Recomputes the two end marks and the bar of the first point's controller for three smoothing
// amounts.
TEST_F(EnvelopePaint, SmoothingControllersSpanTheExtentAndAtLeastEightPixels)
{
    struct Row
    {
        const char* name;
        double smooth;
    };
    const Row rows[] = {{"no smoothing", 0.0}, {"half", 0.5}, {"whole zone", 1.0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The envelope is shared by all rows, so the previous row's two points have to go first.
        Env().ClearPoints();
        Add(0.2, 0.5).smoothX1 = row.smooth;
        Add(0.8, 0.5);
        auto drawer = PaintAlone();
        // The symmetric zone of the first point reaches half way to its neighbour: 0.3 each side.
        const int32_t pc = Nearest(PixelX(0.2)), pr = Nearest(PixelY(0.5));
        // For a smoothing of 0.5 the zone runs from 0.05 to 0.35. For 0 both ends fall on the
        // point itself, and the eight pixel minimum is what keeps the marks apart.
        const int32_t l = std::min(Nearest(PixelX(0.2 - 0.3 * row.smooth)), pc - 8);
        const int32_t r = std::max(Nearest(PixelX(0.2 + 0.3 * row.smooth)), pc + 8);
        const auto fills = drawer->Of(RecordingDrawer::Fill);
        ASSERT_EQ(fills.size(), 6u);  // two marks and a bar for each of the two points
        EXPECT_EQ(fills[0].rect, (KRect{l - 1, pr - 5, l + 1, pr + 5}));
        EXPECT_EQ(fills[1].rect, (KRect{r - 1, pr - 5, r + 1, pr + 5}));
        // Each mark is 3 pixels wide and 11 high; the bar is 3 high. It starts at l + 2, one past
        // the mark's right edge at l + 1, so the translucent pieces do not overlap.
        EXPECT_EQ(fills[2].rect, (KRect{l + 2, pr - 1, r - 2, pr + 1}));
        // Drawn inside the overlay rectangle.
        EXPECT_EQ(fills[0].clip, KRect::Intersection(editor->overlayRect, drawer->GetClipRect()));
    }
}

TEST_F(EnvelopePaint, EachLayerHasItsClipAndTheClipComesBack)
{
    Add(0.1, 0.3);
    Add(0.9, 0.7, 3).c = 0.3;
    auto drawer =
        std::make_unique<RecordingDrawer>(int(editor->GetEffectiveWidth()), int(editor->GetEffectiveHeight()));
    // Inset from every edge of the editor, so a layer that replaced the caller's clip instead of
    // intersecting with it would be noticed.
    const KRect clip{3, 4, int32_t(editor->GetEffectiveWidth()) - 3, int32_t(editor->GetEffectiveHeight()) - 20};
    drawer->SetClipRect(clip);
    graph.flags |= KEnvelopeGraph::FlagDragging;
    graph.dragMode = KEnvelopeGraph::DragRubberBand;
    graph.selectionStart = {0.2, 0.2};
    graph.selectionEnd = {0.6, 0.9};
    graph.Paint(editor, drawer.get());
    EXPECT_EQ(drawer->GetClipRect(), clip);
    const KRect overlay = KRect::Intersection(editor->overlayRect, clip);
    const KRect frame = KRect::Intersection(editor->frameRect, clip);
    const auto fills = drawer->Of(RecordingDrawer::Fill);
    ASSERT_EQ(fills.size(), 7u);  // two controllers of three pieces, the rubber band
    // The rubber band is the last fill and is drawn under the frame's clip; the six controller
    // pieces before it use the overlay's.
    for (size_t i = 0; i < fills.size(); ++i)
        EXPECT_EQ(fills[i].clip, i + 1 < fills.size() ? overlay : frame) << i;
    for (const auto& call : drawer->calls)
    {
        switch (call.kind)
        {
        // The fill and the curve are drawn under the caller's clip unchanged.
        case RecordingDrawer::Gradient:
        case RecordingDrawer::Move:
        case RecordingDrawer::Line: EXPECT_EQ(call.clip, clip); break;
        // Radius 3 marks a handle, clipped to the frame; the points themselves belong to the
        // overlay.
        case RecordingDrawer::FilledCircle: EXPECT_EQ(call.clip, call.rect.right == 3 ? frame : overlay); break;
        case RecordingDrawer::OpenCircle:
        case RecordingDrawer::Frame: EXPECT_EQ(call.clip, frame); break;
        // Already checked by index above, since the two clips cannot be told apart from the kind
        // alone.
        case RecordingDrawer::Fill: break;
        }
    }
}

TEST_F(EnvelopePaint, RubberBandIsATranslucentRectangleInStyleColourSix)
{
    Add(0.1, 0.3);
    Add(0.9, 0.7);
    graph.flags |= KEnvelopeGraph::FlagDragging;
    graph.dragMode = KEnvelopeGraph::DragRubberBand;
    graph.selectionStart = {0.6, 0.8};  // where the drag began
    graph.selectionEnd = {0.2, 0.4};    // the pointer
    auto drawer = PaintAlone();
    // The drag ran from upper right to lower left, so the corners have to be sorted. The larger y,
    // 0.8, gives the smaller row and hence the top.
    const KRect band{Nearest(PixelX(0.2)), Nearest(PixelY(0.8)), Nearest(PixelX(0.6)), Nearest(PixelY(0.4))};
    const auto frames = drawer->Of(RecordingDrawer::Frame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rect, band);
    EXPECT_EQ(frames[0].colour, RubberBandStyleColour);
    const auto fills = drawer->Of(RecordingDrawer::Fill);
    ASSERT_FALSE(fills.empty());
    // The controllers are fills too and come earlier, so the band is the last one.
    EXPECT_EQ(fills.back().rect, band);
    // The alpha is 256 x 50 / 256 = 50, giving 0x322080F0; the frame above keeps the opaque style
    // colour.
    EXPECT_EQ(fills.back().colour, (RubberBandStyleColour & 0xFFFFFFu) | (((0xFFu + 1) * 50 / 256) << 24));
}

TEST_F(EnvelopePaint, DragHints)
{
    // Each formatter has its own prefix, so the expected texts show which one was used. Scaling by
    // 100 and rounding keeps floating-point noise out of the strings.
    editor->SetXFormatter(
        [](KGraphEditor*, double v) { return KFormatterRef("x{0}").ArgInt(KRoundHalfUp(v * 100)).GetText(); });
    editor->SetYFormatter(
        [](KGraphEditor*, double v) { return KFormatterRef("y{0}").ArgInt(KRoundHalfUp(v * 100)).GetText(); });
    editor->SetPointFormatter([](KGraphEditor*, double x, double y) {
        return KFormatterRef("P({0},{1})").ArgInt(KRoundHalfUp(x * 100)).ArgInt(KRoundHalfUp(y * 100)).GetText();
    });
    Add(0.1, 0.2);
    KEnvelopePoint& second = Add(0.5, 0.6, 3);
    second.cx = 0.1;
    second.c = 0.25;
    second.smoothX1 = 0.125;
    second.smoothX2 = 0.75;
    // With the symmetric flag cleared the left and right amounts are independent, so the two
    // smoothing rows can expect different texts.
    second.flags &= ~KEnvelopePoint::FlagSymmetricSmoothing;
    Add(0.9, 0.4);
    struct Row
    {
        const char* name;
        int32_t mode;
        // Index of the dragged point, or -1 in the rows whose mode does not use it. Index 7 lies
        // beyond the three points and has to give an empty hint rather than an error.
        int32_t current;
        std::string expected;
    };
    const Row rows[] = {
        {"rubber band: start corner, then end corner", KEnvelopeGraph::DragRubberBand, -1, "x70, y30\nx20, y90"},
        {"one point", KEnvelopeGraph::DragPoint, 1, "P(50,60)"},
        {"the selection", KEnvelopeGraph::DragSelection, 2, "P(90,40)"},
        {"curvature of the segment's first point", KEnvelopeGraph::DragCurvature, 1, "10% x 25%"},
        {"segment", KEnvelopeGraph::DragSegment, -1, "A = P(10,20)\nB = P(50,60)"},
        {"left smoothing", KEnvelopeGraph::DragSmoothingLeft, 1, KFormatPercents(0.125).ToUTF8()},
        {"right smoothing", KEnvelopeGraph::DragSmoothingRight, 1, KFormatPercents(0.75).ToUTF8()},
        {"a point that is gone", KEnvelopeGraph::DragPoint, 7, ""},
    };
    graph.selectionStart = {0.7, 0.3};
    graph.selectionEnd = {0.2, 0.9};
    // Taken after the last Add, so no insertion comes between storing these pointers and using
    // them.
    graph.segmentStart = &Env().Point(0);
    graph.segmentEnd = &Env().Point(1);
    graph.flags |= KEnvelopeGraph::FlagDragging;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        graph.dragMode = row.mode;
        graph.currentPoint = row.current;
        // Painted for its side effect on the hint; the recorded calls are dropped.
        PaintAlone();
        EXPECT_EQ(editor->Hint().ToUTF8(), row.expected);
    }
    // The owner's label replaces the editor's point text.
    graph.pointLabel = [](KEnvelopeGraph*, const KEnvelopePoint& p) {
        return KFormatterRef("at {0}").ArgInt(KRoundHalfUp(p.x * 10)).GetText();
    };
    // The segment pointers set before the loop are still in place: x = 0.1 and 0.5 times 10 give
    // the labels "at 1" and "at 5".
    graph.dragMode = KEnvelopeGraph::DragSegment;
    PaintAlone();
    EXPECT_EQ(editor->Hint().ToUTF8(), "A = at 1\nB = at 5");
    // No drag, or points hidden: no hint.
    graph.dragMode = KEnvelopeGraph::DragPoint;
    graph.currentPoint = 1;
    // Mode and current point stay valid in both checks that follow, so each empty hint is due to
    // the one flag that is cleared.
    graph.flags &= ~KEnvelopeGraph::FlagShowPoints;
    PaintAlone();
    EXPECT_TRUE(editor->Hint().IsEmpty());
    graph.flags |= KEnvelopeGraph::FlagShowPoints;
    graph.flags &= ~KEnvelopeGraph::FlagDragging;
    PaintAlone();
    EXPECT_TRUE(editor->Hint().IsEmpty());
}

// Calls the text function on loose points, without painting. Types 0, 1, 2 and 4 print c as a
// percentage, and type 3 prints cx as well. Types 7 to 11 print a count, and 5, 6 and 12 print
// nothing.
TEST_F(EnvelopePaint, CurvatureTexts)
{
    struct Row
    {
        int type;
        double cx, c;
        const char* expected;
    };
    // Percentages round halves upwards: 25.5 gives 26, but -12.5 gives -12 and -33.5 gives -33.
    // Counts are 64 x c x c, rounded and at least 1, so the sign of c is irrelevant: 0.25 gives 4,
    // -0.5 gives 16 and 0 gives 1. The singular noun goes with a count of 1.
    const Row rows[] = {
        {0, 0.0, 0.254, "25%"},
        {1, 0.0, 0.255, "26%"},
        {2, 0.0, -0.125, "-12%"},
        {4, 0.9, 1.0, "100%"},
        {3, 0.1, 0.25, "10% x 25%"},
        {3, -0.335, 0.0, "-33% x 0%"},
        {7, 0.0, 0.0, "1 stair"},
        {7, 0.0, 0.25, "4 stairs"},
        {8, 0.0, 0.1, "1 pulse"},
        {8, 0.0, -0.5, "16 pulses"},
        {9, 0.0, 0.25, "4 teeth"},
        {9, 0.0, 0.0, "1 tooth"},
        {10, 0.0, 1.0, "64 triangles"},
        {10, 0.0, 0.0, "1 triangle"},
        {11, 0.0, 0.25, "4 waves"},
        {11, 0.0, 0.0, "1 wave"},
        {11, 0.0, 0.2165, "3 waves"},  // 64 x 0.2165^2 = 2.9999 rounds to 3
        {9, 0.0, -0.2165, "3 teeth"},
        {8, 0.0, 0.153, "1 pulse"},    // 1.498: the count rounds down to 1
        {8, 0.0, 0.1531, "2 pulses"},  // 1.5001
        {7, 0.5, -1.0, "64 stairs"},
        {5, 0.5, 0.5, ""},
        {6, 0.5, 0.5, ""},
        {12, 0.5, 0.5, ""},
    };
    for (const Row& row : rows)
    {
        KEnvelopePoint p;
        p.type = row.type;
        p.cx = row.cx;
        p.c = row.c;
        EXPECT_EQ(KEnvelopeGraph::GetCurvatureText(p).ToUTF8(), row.expected) << row.type << " " << row.c;
    }
}

TEST_F(EnvelopePaint, HiddenPointsAndDrawingModeStopAfterTheCurve)
{
    // Selected, and with a rubber-band drag under way, so that points, band and hint would all
    // have something to show if the paint went on.
    Add(0.1, 0.3).flags |= KEnvelopePoint::FlagSelected;
    Add(0.9, 0.7, 3).c = 0.3;
    graph.flags |= KEnvelopeGraph::FlagDragging;
    graph.dragMode = KEnvelopeGraph::DragRubberBand;
    for (int variant = 0; variant < 2; ++variant)
    {
        // Both switches go back to their normal state first, so each variant proves that its own
        // switch is enough to stop the paint.
        graph.flags |= KEnvelopeGraph::FlagShowPoints;
        Env().drawingMode = 0;
        if (variant == 0)
            graph.flags &= ~KEnvelopeGraph::FlagShowPoints;
        else
            Env().drawingMode = 1;
        auto drawer = PaintAlone();
        EXPECT_FALSE(drawer->Of(RecordingDrawer::Gradient).empty());
        EXPECT_FALSE(drawer->Of(RecordingDrawer::Line).empty());
        EXPECT_TRUE(drawer->Of(RecordingDrawer::Fill).empty());
        EXPECT_TRUE(drawer->Of(RecordingDrawer::FilledCircle).empty());
        EXPECT_TRUE(drawer->Of(RecordingDrawer::OpenCircle).empty());
        EXPECT_TRUE(drawer->Of(RecordingDrawer::Frame).empty());
        EXPECT_TRUE(editor->Hint().IsEmpty());
    }
}

TEST_F(EnvelopePaint, DrawsWithoutHoldingThePointLockAndKeepsTheComputerOfThePaint)
{
    WatchedLock lock;
    graph.lock = &lock;
    Add(0.1, 0.3);
    Add(0.9, 0.7, 3).c = 0.3;
    graph.flags |= KEnvelopeGraph::FlagDragging;
    // A curvature drag makes the paint produce a hint too, so that step also runs while the lock
    // is being counted.
    graph.dragMode = KEnvelopeGraph::DragCurvature;
    graph.currentPoint = 1;
    auto drawer =
        std::make_unique<RecordingDrawer>(int(editor->GetEffectiveWidth()), int(editor->GetEffectiveHeight()));
    drawer->watched = &lock;
    drawer->held = &lock.depth;
    // Changed behind the graph's back (no Recompute): the paint's computer follows the points.
    Env().Point(0).y = 0.5;
    // With both ends at 0.5 the curve is flat. A computer still built from the old points would
    // give 0.45 at x = 0.4, on the straight line from (0.1, 0.3) to (0.9, 0.7).
    Env().Point(1).y = 0.5;
    Env().Point(1).type = 1;
    graph.Paint(editor, drawer.get());
    // Proves that the paint took the lock at all; without it, the check that nothing was drawn
    // under the lock would pass for a graph that ignores it.
    EXPECT_GT(lock.taken, 0);
    EXPECT_EQ(lock.depth, 0);
    EXPECT_FALSE(drawer->calls.empty());
    EXPECT_FALSE(drawer->drewUnderLock);
    ASSERT_NE(graph.computer, nullptr);
    // The paint has already sampled up to the right edge of the plot, so the computer is moved
    // back before it is asked for 0.4.
    graph.computer->SeekBack(0.4);
    EXPECT_DOUBLE_EQ(graph.computer->GetValue(0.4), 0.5);
    // The lock is a local of this test, while the graph lives on into TearDown.
    graph.lock = nullptr;
}

// The ends differ (0.3 and 0.7), so a normal segment would give changing rows. The test asks that
// all columns share one row, whichever it is.
TEST_F(EnvelopePaint, AnUnknownSegmentTypePaintsAConstantInsteadOfFailing)
{
    Add(0.1, 0.3).type = 99;
    Add(0.9, 0.7);
    auto drawer = PaintAlone();
    const auto gradients = drawer->Of(RecordingDrawer::Gradient);
    ASSERT_EQ(int64_t(gradients.size()), plot.Width());
    for (const auto& g : gradients)
        EXPECT_EQ(g.rect.top, gradients[0].rect.top);
}

// Unlike the tests above, this one paints through the editor and compares the resulting picture as
// a whole.
TEST_F(EnvelopePaint, ThreePointPictureWithFillHandlesAndHint)
{
    graph.color = 0xFF3070C0u;
    Add(0.0, 0.2);
    KEnvelopePoint& middle = Add(0.45, 0.85, 3);
    middle.cx = 0.3;
    middle.c = -0.4;
    middle.smoothX1 = 0.5;
    middle.flags |= KEnvelopePoint::FlagSelected;
    Add(1.0, 0.35).flags |= KEnvelopePoint::FlagLocked;
    graph.Attach(editor);
    // The pointer over the middle point, then a point drag in progress there.
    Move(editor->GetWindowPositionX() + Nearest(PixelX(0.45)), editor->GetWindowPositionY() + Nearest(PixelY(0.85)));
    // The drag state is set by hand after the pointer has moved, so no button press is involved.
    // The Invalidate and Pump below then repaint with the drag and its hint.
    graph.flags |= KEnvelopeGraph::FlagDragging;
    graph.dragMode = KEnvelopeGraph::DragPoint;
    graph.currentPoint = 1;
    editor->Invalidate();
    Pump();
    KBitmap picture = Picture(editor);
    // The drag ends before the comparison, so the graph is back at rest for the teardown whatever
    // the result.
    graph.flags &= ~KEnvelopeGraph::FlagDragging;
    KTestPictures::Check(picture, "ui/envelope", "three_points_drag");
}

}  // namespace
