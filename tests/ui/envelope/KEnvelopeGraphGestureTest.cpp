// The envelope graph's gestures in a real editor of the headless window system: posted pointer,
// wheel and key messages with exact envelope values afterwards (fine Shift drags, grid snapping,
// selections moving together with their own lock flags, relative curvature, Delete, drawing,
// double clicks, the wheel), the change events and their order, the cursor table, and an empty
// envelope that no gesture can break.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/envelope/KEnvelopeGraphTestSupport.h"

namespace
{

using KEnvelopeGraphTests::ChangeLog;
using KEnvelopeGraphTests::ProbeEditor;

using KTestWidgets::Alt;
using KTestWidgets::Ctrl;
using KTestWidgets::Left;
using KTestWidgets::Middle;
using KTestWidgets::Right;
using KTestWidgets::Shift;

constexpr uint32_t FixedX = 0x01, FixedY = 0x02, Selected = 0x10, Locked = 0x40;

class EnvelopeGestures : public KTestWidgets::Fixture
{
protected:
    // A window whose client is one editor with a 201 x 101 plot (200 pixels per x unit and 100 per
    // y unit over the default ranges), no zoomers, and the graph in it.
    KGraphEditor* Make(int32_t plotWidth = 201, int32_t plotHeight = 101)
    {
        int32_t width = plotWidth + 80, height = plotHeight + 60;
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (attempt == 1)
                windowsMade.pop_back();
            KWindow* window = Window(width, height);
            editor = new ProbeEditor(window, KString("graph"));
            editor->SetOption(KGraphEditor::OptionShowZoomerX, false);
            editor->SetOption(KGraphEditor::OptionShowZoomerY, false);
            window->SetClientControl(editor);
            Relayout();
            width += plotWidth - int32_t(editor->plotRect.Width());
            height += plotHeight - int32_t(editor->plotRect.Height());
        }
        EXPECT_EQ(editor->plotRect.Width(), plotWidth);
        EXPECT_EQ(editor->plotRect.Height(), plotHeight);
        editor->AddGraph(&graph, false);
        // Closing the first window opened a quiet period in which presses are dropped.
        Advance(KWindows::QuietMilliseconds + 1);
        graph.OnChange.AddHandler(&log, &ChangeLog::OnChange);
        graph.OnChangeNotify.AddHandler(&log, &ChangeLog::OnNotify);
        Pump();
        return editor;
    }
    // Window coordinates of an envelope position (pixels of the plot; exact for the values used).
    int32_t WX(double x) const
    {
        const KEnvelope& e = *graph.envelope;
        const double px =
            editor->plotRect.left + (x - e.xMin) / (e.xMax - e.xMin) * (editor->plotRect.right - editor->plotRect.left);
        return editor->GetWindowPositionX() + int32_t(std::lround(px));
    }
    int32_t WY(double y) const
    {
        const KEnvelope& e = *graph.envelope;
        const double py = editor->plotRect.bottom -
                          (y - e.yMin) / (e.yMax - e.yMin) * (editor->plotRect.bottom - editor->plotRect.top);
        return editor->GetWindowPositionY() + int32_t(std::lround(py));
    }
    // Editor coordinates of the same.
    int32_t EX(double x) const { return WX(x) - editor->GetWindowPositionX(); }
    int32_t EY(double y) const { return WY(y) - editor->GetWindowPositionY(); }

    KEnvelopePoint& P(int i) { return graph.envelope->Point(i); }
    KEnvelopePoint& Add(double x, double y, uint32_t flags = KEnvelopePoint::DefaultFlags, int type = 1)
    {
        KEnvelopePoint& p = graph.envelope->AddPoint(x, y);
        p.flags = flags;
        p.type = type;
        return p;
    }
    // The graph's own points after an edit.
    int Count() const { return graph.envelope->Count(); }
    // Grid lines for snapping: the editor records them while it paints with renderers.
    void PaintGrid()
    {
        editor->SetDefaultAxisRenderers(&xAxis, &yAxis, nullptr);
        Picture(editor);
        ASSERT_GT(editor->GetXGridValues().Count(), 0);
    }
    // A pause longer than a double click, so the next click is a single one again.
    void Pause() { Advance(KWin::HeadlessSystem::DoubleClickTime + 10); }
    KObject* Sender() { return static_cast<KGraph*>(&graph); }

    ChangeLog log;
    KEnvelopeGraph graph;
    ProbeEditor* editor = nullptr;
    KAxisRendererPercents xAxis{0, 100, 25};
    KAxisRendererPercents yAxis{0, 100, 25};
};

// ---------------------------------------------------------------- dragging points

TEST_F(EnvelopeGestures, ShiftDragMovesATenThousandthOfTheRangePerPixel)
{
    graph.envelope->xMin = 0.0, graph.envelope->xMax = 2.0;
    graph.envelope->yMin = -1.0, graph.envelope->yMax = 1.0;
    Add(0.0, -1.0, FixedX | FixedY);
    Add(1.0, 0.0);
    Add(2.0, 1.0, FixedX | FixedY);
    Make();
    Press(WX(1.0), WY(0.0));
    EXPECT_EQ(graph.dragMode, KEnvelopeGraph::DragPoint);
    Move(WX(1.0) + 10, WY(0.0) - 20, Shift);
    EXPECT_DOUBLE_EQ(P(1).x, 1.0 + 10 * 0.0001 * 2.0);
    EXPECT_DOUBLE_EQ(P(1).y, 0.0 + 20 * 0.0001 * 2.0);
    // The next step counts from the last pointer position, not from the press.
    Move(WX(1.0) + 15, WY(0.0) - 20, Shift);
    EXPECT_DOUBLE_EQ(P(1).x, 1.0 + 15 * 0.0001 * 2.0);
    Release();
    EXPECT_FALSE(graph.flags & KEnvelopeGraph::FlagDragging);
}

TEST_F(EnvelopeGestures, PlainDragFollowsThePointer)
{
    Add(0.0, 0.0, FixedX | FixedY);
    Add(0.5, 0.5);
    Add(1.0, 0.0, FixedX | FixedY);
    Make();
    Press(WX(0.5), WY(0.5));
    Move(WX(0.3), WY(0.8));
    EXPECT_DOUBLE_EQ(P(1).x, 0.3);
    EXPECT_DOUBLE_EQ(P(1).y, 0.8);
    Release();
}

TEST_F(EnvelopeGestures, ShiftDragStopsAtTheRange)
{
    // 0.0001 of a range of 100 is 0.01 per pixel.
    graph.envelope->yMax = 100.0;
    Add(0.5, 99.97);
    Make();
    Press(WX(0.5), WY(99.97));
    ASSERT_EQ(graph.dragMode, KEnvelopeGraph::DragPoint);
    Move(WX(0.5), WY(99.97) - 5, Shift);
    EXPECT_DOUBLE_EQ(P(0).y, 100.0);
    EXPECT_DOUBLE_EQ(P(0).x, 0.5);
    Release();
}

TEST_F(EnvelopeGestures, SnapToGridXJumpsToTheNearestGridLine)
{
    graph.envelope->snapToGridX = 1;
    Add(0.0, 0.5, FixedX | FixedY);
    Add(0.5, 0.5);
    Make();
    PaintGrid();
    // Lines at every sixteenth (major quarters, minor sixteenths); 1 counts as a line too.
    const struct
    {
        double pointer, expected;
    } cases[] = {{0.26, 0.25}, {0.74, 0.75}, {0.99, 1.0}, {0.6, 0.625}};
    for (const auto& c : cases)
    {
        const int index = Count() - 1;
        Pause();
        Press(WX(P(index).x), WY(P(index).y));
        ASSERT_EQ(graph.currentPoint, index);
        Move(WX(c.pointer), WY(0.4));
        EXPECT_DOUBLE_EQ(P(graph.currentPoint).x, c.expected) << c.pointer;
        // y is not snapped.
        EXPECT_DOUBLE_EQ(P(graph.currentPoint).y, 0.4) << c.pointer;
        Release();
    }
}

TEST_F(EnvelopeGestures, ASelectionMovesTogetherEachPointKeepingItsLockFlags)
{
    Add(0.2, 0.2);
    Add(0.4, 0.4, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.6, 0.6, KEnvelopePoint::DefaultFlags | Selected | FixedY);
    Add(0.8, 0.8, KEnvelopePoint::DefaultFlags | Selected | Locked);
    Make();
    Press(WX(0.4), WY(0.4));
    EXPECT_EQ(graph.dragMode, KEnvelopeGraph::DragSelection);
    Move(WX(0.45), WY(0.6));
    Release();
    EXPECT_DOUBLE_EQ(P(0).x, 0.2);
    EXPECT_DOUBLE_EQ(P(0).y, 0.2);
    EXPECT_DOUBLE_EQ(P(1).x, 0.45);
    EXPECT_DOUBLE_EQ(P(1).y, 0.6);
    EXPECT_NEAR(P(2).x, 0.65, 1e-12);  // moves in x only
    EXPECT_DOUBLE_EQ(P(2).y, 0.6);
    EXPECT_DOUBLE_EQ(P(3).x, 0.8);  // locked: stays
    EXPECT_DOUBLE_EQ(P(3).y, 0.8);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(P(i).IsSelected()) << i;
}

TEST_F(EnvelopeGestures, AnUnselectedPointDragsAloneAndTheSelectionStays)
{
    Add(0.2, 0.2);
    Add(0.4, 0.4, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.6, 0.6, KEnvelopePoint::DefaultFlags | Selected);
    Make();
    Press(WX(0.2), WY(0.2));
    EXPECT_EQ(graph.dragMode, KEnvelopeGraph::DragPoint);
    Move(WX(0.25), WY(0.3));
    Release();
    EXPECT_DOUBLE_EQ(P(0).x, 0.25);
    EXPECT_DOUBLE_EQ(P(0).y, 0.3);
    EXPECT_DOUBLE_EQ(P(1).x, 0.4);
    EXPECT_DOUBLE_EQ(P(2).x, 0.6);
    EXPECT_FALSE(P(0).IsSelected());
    EXPECT_TRUE(P(1).IsSelected());
    EXPECT_TRUE(P(2).IsSelected());
}

TEST_F(EnvelopeGestures, DraggedPointsNeverSwapWithTheirNeighbours)
{
    Add(0.2, 0.2);
    Add(0.4, 0.4);
    Add(0.6, 0.6);
    Make();
    Press(WX(0.4), WY(0.4));
    Move(WX(0.8), WY(0.4));
    Release();
    ASSERT_EQ(Count(), 3);
    EXPECT_DOUBLE_EQ(P(0).x, 0.2);
    EXPECT_LT(P(1).x, P(2).x);
    EXPECT_DOUBLE_EQ(P(2).x, 0.6);
}

TEST_F(EnvelopeGestures, FixedAndLockedPointsDoNotStartAPointDrag)
{
    Add(0.2, 0.2, KEnvelopePoint::DefaultFlags | FixedX | FixedY);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Locked);
    Make();
    for (double x : {0.2, 0.5})
    {
        const double y = x;
        Pause();
        Press(WX(x), WY(y));
        EXPECT_NE(graph.dragMode, KEnvelopeGraph::DragPoint) << x;
        Move(WX(x) + 20, WY(y) - 20);
        Release();
    }
    EXPECT_DOUBLE_EQ(P(0).x, 0.2);
    EXPECT_DOUBLE_EQ(P(0).y, 0.2);
    EXPECT_DOUBLE_EQ(P(1).x, 0.5);
    EXPECT_DOUBLE_EQ(P(1).y, 0.5);
}

// ---------------------------------------------------------------- curvature, segments, smoothing

TEST_F(EnvelopeGestures, RelativeCurvatureDragAddsFiveThousandthsPerPixel)
{
    // Type 0 has a relative vertical handle on the curve; dragging down raises c when the next
    // point lies higher and lowers it when it lies lower; x plays no part for this type.
    const struct
    {
        double y0, y1, start;
        int32_t dx, dy;
        double expected;
    } cases[] = {
        {0.2, 0.8, 0.0, 0, 10, 0.05},   {0.2, 0.8, 0.0, 7, 14, 0.07}, {0.8, 0.2, 0.0, 0, 10, -0.05},
        {0.8, 0.2, 0.0, -3, -14, 0.07}, {0.2, 0.8, 0.98, 0, 10, 1.0}, {0.8, 0.2, -0.98, 0, 10, -1.0},
    };
    Make();
    for (const auto& c : cases)
    {
        graph.envelope->ClearPoints();
        Add(0.2, c.y0, KEnvelopePoint::DefaultFlags, 0).c = c.start;
        Add(0.8, c.y1);
        graph.Recompute();
        double hx = 0.0, hy = 0.0;
        ASSERT_TRUE(graph.GetCurvatureHandle(0, hx, hy));
        const int32_t x = editor->GetWindowPositionX() + graph.HitColumn(hx);
        const int32_t y = editor->GetWindowPositionY() + graph.HitRow(hy);
        Pause();
        Press(x, y);
        ASSERT_EQ(graph.dragMode, KEnvelopeGraph::DragCurvature);
        Move(x + c.dx, y + c.dy);
        Release();
        EXPECT_NEAR(P(0).c, c.expected, 1e-15) << c.y0 << " " << c.dy;
        EXPECT_EQ(P(0).cx, 0.0);
    }
}

TEST_F(EnvelopeGestures, SegmentDragMovesBothEndsUnlessFixedInY)
{
    Add(0.0, 0.2, FixedX | FixedY);
    Add(0.4, 0.2);
    Add(0.6, 0.2, KEnvelopePoint::DefaultFlags | FixedY);
    Add(0.8, 0.2);
    Make();
    graph.Recompute();
    // The flat segment between 0.4 and 0.6, off its curvature handle in the middle.
    Press(WX(0.45), WY(0.2));
    ASSERT_EQ(graph.dragMode, KEnvelopeGraph::DragSegment);
    Move(WX(0.45), WY(0.3));
    Release();
    EXPECT_NEAR(P(1).y, 0.3, 1e-12);
    EXPECT_DOUBLE_EQ(P(2).y, 0.2);
    EXPECT_DOUBLE_EQ(P(3).y, 0.2);
}

TEST_F(EnvelopeGestures, SmoothingDragSetsTheSideAndLockSidesSetsBoth)
{
    Add(0.2, 0.5, KEnvelopePoint::FlagSymmetricZone);
    Add(0.5, 0.5, KEnvelopePoint::FlagSymmetricZone);
    Add(0.8, 0.5, KEnvelopePoint::DefaultFlags);
    Make();
    // Right of the middle point, inside its 9-pixel reach: the right side; the zone is +-0.15.
    Press(WX(0.5) + 6, WY(0.5));
    ASSERT_EQ(graph.dragMode, KEnvelopeGraph::DragSmoothingRight);
    Move(WX(0.575), WY(0.5));
    Release();
    EXPECT_DOUBLE_EQ(P(1).smoothX2, 0.5);
    EXPECT_DOUBLE_EQ(P(1).smoothX1, 0.0);
    Pause();
    // The last point has lock sides: both factors follow.
    Press(WX(0.8) - 6, WY(0.5));
    ASSERT_EQ(graph.dragMode, KEnvelopeGraph::DragSmoothingLeft);
    Move(WX(0.74), WY(0.5));
    Release();
    EXPECT_NEAR(P(2).smoothX1, 0.4, 1e-12);
    EXPECT_NEAR(P(2).smoothX2, 0.4, 1e-12);
}

// ---------------------------------------------------------------- rubber band, keys

TEST_F(EnvelopeGestures, RubberBandSelectsInsideAndShiftAdds)
{
    Add(0.2, 0.2);
    Add(0.4, 0.8);
    Add(0.6, 0.3);
    Add(0.8, 0.9);
    Make();
    // From lower right to upper left: the corners are ordered.
    Press(WX(0.7), WY(0.1));
    ASSERT_EQ(graph.dragMode, KEnvelopeGraph::DragRubberBand);
    Move(WX(0.3), WY(0.95));
    Release();
    EXPECT_FALSE(P(0).IsSelected());
    EXPECT_TRUE(P(1).IsSelected());
    EXPECT_TRUE(P(2).IsSelected());
    EXPECT_FALSE(P(3).IsSelected());
    Pause();
    Press(WX(0.75), WY(0.85), Left, Shift);
    Move(WX(0.85), WY(0.95), Shift);
    Release(Left, Shift);
    EXPECT_TRUE(P(1).IsSelected());
    EXPECT_TRUE(P(3).IsSelected());
    // Without Shift a press on nothing deselects everything.
    Pause();
    Press(WX(0.1), WY(0.9));
    Release();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(P(i).IsSelected()) << i;
    // Selection changes are not announced.
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(EnvelopeGestures, DeleteTakesLockedPointsBelowMinPointsButNeverFixedOnes)
{
    Add(0.1, 0.5, KEnvelopePoint::DefaultFlags | Selected | FixedX);
    Add(0.3, 0.5, KEnvelopePoint::DefaultFlags | Selected | FixedY);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Selected | Locked);
    Add(0.7, 0.5, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.9, 0.5);
    graph.minPoints = 4;
    Make();
    editor->SetFocus();
    KeyPress(KWin::VK_DELETE);
    ASSERT_EQ(Count(), 3);
    EXPECT_DOUBLE_EQ(P(0).x, 0.1);
    EXPECT_DOUBLE_EQ(P(1).x, 0.3);
    EXPECT_DOUBLE_EQ(P(2).x, 0.9);
    ASSERT_EQ(log.entries.size(), 2u);
    // Without a selection Delete does nothing and announces nothing.
    P(0).flags &= ~Selected;
    P(1).flags &= ~Selected;
    KeyPress(KWin::VK_DELETE);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(EnvelopeGestures, DeleteDuringADragEndsTheDrag)
{
    Add(0.2, 0.2);
    Add(0.4, 0.4, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.6, 0.6);
    Make();
    editor->SetFocus();
    Press(WX(0.4), WY(0.4));
    ASSERT_EQ(graph.currentPoint, 1);
    KeyPress(KWin::VK_DELETE);
    EXPECT_FALSE(graph.flags & KEnvelopeGraph::FlagDragging);
    // The point that now has index 1 is not dragged in the deleted one's place.
    Move(WX(0.5), WY(0.9));
    Release();
    ASSERT_EQ(Count(), 2);
    EXPECT_DOUBLE_EQ(P(1).x, 0.6);
    EXPECT_DOUBLE_EQ(P(1).y, 0.6);
}

TEST_F(EnvelopeGestures, CtrlASelectsAllWithoutAChange)
{
    Add(0.2, 0.2);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Locked);
    Add(0.8, 0.8, FixedX | FixedY);
    Make();
    editor->SetFocus();
    KeyPress('A', Ctrl);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(P(i).IsSelected()) << i;
    EXPECT_TRUE(log.entries.empty());
}

// ---------------------------------------------------------------- drawing and erasing

TEST_F(EnvelopeGestures, MiddleDrawingReplacesPointsAndDropsOneOnTheLine)
{
    Add(0.0, 0.0, FixedX | FixedY);
    Add(0.3, 0.8);
    Add(0.31, 0.9);
    Add(1.0, 0.0, FixedX | FixedY);
    Make();
    // Columns 57..63 are swept: both inner points go, one drawn point takes their place.
    Press(WX(0.3), WY(0.5), Middle);
    ASSERT_EQ(Count(), 3);
    EXPECT_DOUBLE_EQ(P(1).x, 0.3);
    EXPECT_DOUBLE_EQ(P(1).y, 0.5);
    // Rightwards: a point at 0.35 off the line from (0, 0) to the pointer stays ...
    Move(WX(0.35), WY(0.5));
    ASSERT_EQ(Count(), 4);
    EXPECT_DOUBLE_EQ(P(2).x, 0.35);
    // ... and the next one on the level line from 0.3 makes 0.35 superfluous.
    Move(WX(0.4), WY(0.5));
    Release(Middle);
    ASSERT_EQ(Count(), 4);
    EXPECT_DOUBLE_EQ(P(0).x, 0.0);
    EXPECT_DOUBLE_EQ(P(1).x, 0.3);
    EXPECT_DOUBLE_EQ(P(2).x, 0.4);
    EXPECT_DOUBLE_EQ(P(2).y, 0.5);
    EXPECT_DOUBLE_EQ(P(3).x, 1.0);
}

TEST_F(EnvelopeGestures, LeftwardsDrawingDropsThePointAfter)
{
    Add(0.0, 0.0, FixedX | FixedY);
    Add(1.0, 0.0, FixedX | FixedY);
    Make();
    Press(WX(0.6), WY(0.5), Middle);
    Move(WX(0.55), WY(0.5));
    Move(WX(0.5), WY(0.5));
    Release(Middle);
    // 0.55 lay on the level line from 0.6 to the pointer at 0.5.
    ASSERT_EQ(Count(), 4);
    EXPECT_DOUBLE_EQ(P(1).x, 0.5);
    EXPECT_DOUBLE_EQ(P(2).x, 0.6);
}

TEST_F(EnvelopeGestures, DrawingSetsTheHeightOfLockedPointsAndKeepsFixedY)
{
    Add(0.0, 0.0, FixedX | FixedY);
    Add(0.3, 0.2, KEnvelopePoint::DefaultFlags | Locked);
    Add(0.31, 0.2, KEnvelopePoint::DefaultFlags | FixedY);
    Add(1.0, 0.0, FixedX | FixedY);
    Make();
    Press(WX(0.3), WY(0.7), Middle);
    Release(Middle);
    // Both stay; no new point, since points stayed in the swept columns.
    ASSERT_EQ(Count(), 4);
    EXPECT_DOUBLE_EQ(P(1).y, 0.7);
    EXPECT_DOUBLE_EQ(P(2).y, 0.2);
}

TEST_F(EnvelopeGestures, SnapToGridXDrawingRemovesNothing)
{
    graph.envelope->snapToGridX = 1;
    Add(0.0, 0.0, FixedX | FixedY);
    Add(0.25, 0.2);
    Add(1.0, 0.0, FixedX | FixedY);
    Make();
    PaintGrid();
    Press(WX(0.26), WY(0.7), Middle);
    Release(Middle);
    ASSERT_EQ(Count(), 3);
    EXPECT_DOUBLE_EQ(P(1).x, 0.25);
    EXPECT_DOUBLE_EQ(P(1).y, 0.7);
}

TEST_F(EnvelopeGestures, CtrlLeftDrawsAndCtrlRightErases)
{
    Add(0.0, 0.0, FixedX | FixedY);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Locked);
    Add(0.52, 0.5);
    Add(1.0, 0.0, FixedX | FixedY);
    Make();
    // Ctrl + left: a drawn point, and the pointer's moves go on drawing.
    Press(WX(0.2), WY(0.6), Left, Ctrl);
    Move(WX(0.3), WY(0.6), Ctrl);
    Release(Left, Ctrl);
    ASSERT_EQ(Count(), 6);
    EXPECT_DOUBLE_EQ(P(1).x, 0.2);
    EXPECT_DOUBLE_EQ(P(2).x, 0.3);
    // Ctrl + right sweeps from 0.45 over 0.5 and 0.52: the locked one stays.
    Pause();
    Press(WX(0.45), WY(0.9), Right, Ctrl);
    Move(WX(0.55), WY(0.9), Ctrl);
    Release(Right, Ctrl);
    ASSERT_EQ(Count(), 5);
    EXPECT_DOUBLE_EQ(P(3).x, 0.5);
    EXPECT_DOUBLE_EQ(P(4).x, 1.0);
}

TEST_F(EnvelopeGestures, DrawingStopsAtMaxPoints)
{
    Add(0.0, 0.0, FixedX | FixedY);
    Add(1.0, 0.0, FixedX | FixedY);
    graph.maxPoints = 3;
    Make();
    Press(WX(0.2), WY(0.5), Middle);
    Move(WX(0.4), WY(0.6));
    Release(Middle);
    // The second drawn point replaced nothing and found the envelope full.
    ASSERT_EQ(Count(), 3);
    EXPECT_DOUBLE_EQ(P(1).x, 0.2);
}

// ---------------------------------------------------------------- double clicks

TEST_F(EnvelopeGestures, DoubleClickInsertsRemovesAndZeroes)
{
    Add(0.0, 0.5, FixedX | FixedY);
    Add(0.4, 0.5);
    Add(0.6, 0.5, KEnvelopePoint::DefaultFlags | Locked);
    Add(1.0, 0.5, FixedX | FixedY);
    P(0).smoothX1 = P(0).smoothX2 = 0.5;
    Make();

    // On a plain point: removed.
    Click(WX(0.4), WY(0.5));
    Click(WX(0.4), WY(0.5));
    ASSERT_EQ(Count(), 3);
    EXPECT_DOUBLE_EQ(P(1).x, 0.6);

    // On a fixed point: its smoothing controller is hit next and zeroed.
    Pause();
    Click(WX(0.0), WY(0.5));
    Click(WX(0.0), WY(0.5));
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(P(0).smoothX1, 0.0);
    EXPECT_EQ(P(0).smoothX2, 0.0);

    // On a locked point: a new point at the pointer, dragged by the following moves.
    Pause();
    Press(WX(0.6), WY(0.5));
    Release();
    Press(WX(0.6), WY(0.5));
    ASSERT_EQ(Count(), 4);
    EXPECT_EQ(graph.dragMode, KEnvelopeGraph::DragPoint);
    const int inserted = graph.currentPoint;
    ASSERT_EQ(inserted, 2);
    EXPECT_EQ(P(inserted).flags, KEnvelopePoint::DefaultFlags);
    Move(WX(0.7), WY(0.8));
    Release();
    EXPECT_DOUBLE_EQ(P(2).x, 0.7);
    EXPECT_DOUBLE_EQ(P(2).y, 0.8);
    EXPECT_TRUE(P(1).IsLocked());
}

TEST_F(EnvelopeGestures, DoubleClickAtMinPointsZeroesInsteadOfRemoving)
{
    Add(0.3, 0.5);
    Add(0.7, 0.5);
    P(0).smoothX1 = P(0).smoothX2 = 0.25;
    graph.minPoints = 2;
    Make();
    Click(WX(0.3), WY(0.5));
    Click(WX(0.3), WY(0.5));
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(P(0).smoothX1, 0.0);
    EXPECT_EQ(P(0).smoothX2, 0.0);
}

TEST_F(EnvelopeGestures, DoubleClickOnACurvatureHandleZeroesTension)
{
    Add(0.2, 0.2, KEnvelopePoint::DefaultFlags, 3);  // "Free 1": handle follows cx and c
    Add(0.8, 0.8);
    P(0).c = 0.5;
    P(0).cx = -0.5;
    Make();
    double hx = 0.0, hy = 0.0;
    ASSERT_TRUE(graph.GetCurvatureHandle(0, hx, hy));
    EXPECT_DOUBLE_EQ(hx, (1.5 * 0.2 + 0.5 * 0.8) / 2);
    EXPECT_DOUBLE_EQ(hy, (1.5 * 0.8 + 0.5 * 0.2) / 2);
    const int32_t x = editor->GetWindowPositionX() + graph.HitColumn(hx);
    const int32_t y = editor->GetWindowPositionY() + graph.HitRow(hy);
    Click(x, y);
    Click(x, y);
    EXPECT_EQ(P(0).c, 0.0);
    EXPECT_EQ(P(0).cx, 0.0);
    EXPECT_EQ(Count(), 2);
}

// ---------------------------------------------------------------- wheel

TEST_F(EnvelopeGestures, WheelChangesSmoothingOfFixedAndLockedPointsToo)
{
    Add(0.2, 0.5, FixedX | FixedY | KEnvelopePoint::DefaultFlags);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Locked);
    Add(0.8, 0.5, KEnvelopePoint::FlagSymmetricZone);  // sides apart
    for (int i = 0; i < 3; ++i)
        P(i).smoothX1 = P(i).smoothX2 = 0.5;
    P(2).smoothX2 = 0.98;
    Make();
    const struct
    {
        double x;
        int32_t delta;
        int point;
        double s1, s2;
    } cases[] = {
        {0.2, 120, 0, 0.55, 0.55}, {0.5, 120, 1, 0.55, 0.55}, {0.5, -240, 1, 0.45, 0.45},
        {0.8, 60, 2, 0.55, 1.0},   {0.8, -359, 2, 0.45, 0.9},
    };
    for (const auto& c : cases)
    {
        Wheel(WX(c.x), WY(0.5), c.delta);
        EXPECT_NEAR(P(c.point).smoothX1, c.s1, 1e-12) << c.x << " " << c.delta;
        EXPECT_NEAR(P(c.point).smoothX2, c.s2, 1e-12) << c.x << " " << c.delta;
    }
    EXPECT_EQ(log.entries.size(), 2 * std::size(cases)) << log.entries.size();
}

TEST_F(EnvelopeGestures, WheelOverASelectedPointChangesTheWholeSelection)
{
    Add(0.2, 0.5, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.5, 0.5);
    Add(0.8, 0.5, KEnvelopePoint::DefaultFlags | Selected);
    Make();
    Wheel(WX(0.8), WY(0.5), 240);
    EXPECT_NEAR(P(0).smoothX1, 0.1, 1e-12);
    EXPECT_EQ(P(1).smoothX1, 0.0);
    EXPECT_NEAR(P(2).smoothX1, 0.1, 1e-12);
    // In drawing mode the wheel is the editor's.
    graph.envelope->drawingMode = 1;
    Wheel(WX(0.8), WY(0.5), 240);
    EXPECT_NEAR(P(2).smoothX1, 0.1, 1e-12);
}

// ---------------------------------------------------------------- change events

TEST_F(EnvelopeGestures, BothChangeEventsArePostedInOrderWithTheGraphAsSender)
{
    Add(0.5, 0.5);
    Make();
    Press(WX(0.5), WY(0.5));
    // A press alone changes nothing and announces nothing.
    EXPECT_TRUE(log.entries.empty());
    Move(WX(0.6), WY(0.5));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0], std::make_pair(1, Sender()));
    EXPECT_EQ(log.entries[1], std::make_pair(2, Sender()));
    Release();
    EXPECT_EQ(log.entries.size(), 2u);
}

TEST_F(EnvelopeGestures, WithoutPostAtOnceTheChangeWaitsForTheRelease)
{
    Add(0.5, 0.5);
    graph.flags &= ~KEnvelopeGraph::FlagPostAtOnce;
    Make();
    Press(WX(0.5), WY(0.5));
    Move(WX(0.6), WY(0.5));
    Move(WX(0.7), WY(0.5));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(graph.flags & KEnvelopeGraph::FlagChangePending);
    Release();
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].first, 1);
    EXPECT_EQ(log.entries[1].first, 2);
    EXPECT_FALSE(graph.flags & KEnvelopeGraph::FlagChangePending);
    // Middle drawing posts on the middle release.
    Press(WX(0.2), WY(0.2), Middle);
    EXPECT_EQ(log.entries.size(), 2u);
    Release(Middle);
    EXPECT_EQ(log.entries.size(), 4u);
}

// ---------------------------------------------------------------- menu

TEST_F(EnvelopeGestures, RightClickOpensTheMenuWithThePointsItActsOn)
{
    Add(0.2, 0.2, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Selected);
    Add(0.8, 0.5);
    Make();
    std::vector<KEnvelopePoint*> got;
    bool noPointHit = false;
    int runs = 0;
    graph.menuRunner = [&](KEnvelopeGraph*, KGraphEditor* e, KPoint, const std::vector<KEnvelopePoint*>& points,
                           bool off) {
        EXPECT_EQ(e, editor);
        got = points;
        noPointHit = off;
        ++runs;
    };
    Click(WX(0.5), WY(0.5), Right);  // a selected point of two: both
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(got, (std::vector<KEnvelopePoint*>{&P(0), &P(1)}));
    EXPECT_FALSE(noPointHit);
    Pause();
    Click(WX(0.8), WY(0.5), Right);  // an unselected point: alone
    EXPECT_EQ(got, (std::vector<KEnvelopePoint*>{&P(2)}));
    EXPECT_FALSE(noPointHit);
    Pause();
    Click(WX(0.6), WY(0.5), Right);  // the segment between 0.5 and 0.8, off its handle
    EXPECT_EQ(got, (std::vector<KEnvelopePoint*>{&P(1), &P(2)}));
    EXPECT_TRUE(noPointHit);
    Pause();
    Click(WX(0.9), WY(0.95), Right);  // nothing: the selection
    EXPECT_EQ(got, (std::vector<KEnvelopePoint*>{&P(0), &P(1)}));
    EXPECT_TRUE(noPointHit);
    EXPECT_EQ(runs, 4);
}

// ---------------------------------------------------------------- cursor

TEST_F(EnvelopeGestures, CursorTable)
{
    Add(0.1, 0.5, FixedX | FixedY);
    Add(0.3, 0.5);
    Add(0.5, 0.5, KEnvelopePoint::DefaultFlags | Locked);
    Add(0.8, 0.2, KEnvelopePoint::DefaultFlags, 3);
    Add(1.0, 0.8);
    Make();
    graph.Recompute();
    double hx = 0.0, hy = 0.0;
    ASSERT_TRUE(graph.GetCurvatureHandle(3, hx, hy));
    const struct
    {
        int32_t x, y;
        uint8_t modifiers;
        int32_t expected;
    } cases[] = {
        {EX(0.3), EY(0.5), 0, KEnvelopeGraph::CursorMove},
        {EX(0.1), EY(0.5), 0, KEnvelopeGraph::CursorArrowLR},  // fixed: its smoothing controller
        {EX(0.5), EY(0.5), 0, KEnvelopeGraph::CursorArrow},    // locked: nothing offered
        {EX(0.5), EY(0.5), KSystemEvent::ModifierControl, KEnvelopeGraph::CursorPen},
        {graph.HitColumn(hx), graph.HitRow(hy), 0, KEnvelopeGraph::CursorLink},
        {EX(0.15), EY(0.5), 0, KEnvelopeGraph::CursorArrowUD},
        {EX(0.2), EY(0.9), 0, KEnvelopeGraph::CursorArrow},
        {EX(0.2), EY(0.9), KSystemEvent::ModifierControl, KEnvelopeGraph::CursorPen},
        {EX(0.3), EY(0.5), KSystemEvent::ModifierAlt, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(graph.GetCursor(editor, c.x, c.y, c.modifiers), c.expected) << c.x << ", " << c.y;

    graph.envelope->drawingMode = 1;
    EXPECT_EQ(graph.GetCursor(editor, EX(0.3), EY(0.5), 0), KEnvelopeGraph::CursorPen);
    graph.envelope->drawingMode = 0;

    const int32_t dragging[7] = {0, 9, 9, 4, 11, 12, 12};
    graph.flags |= KEnvelopeGraph::FlagDragging;
    for (int32_t mode = 0; mode < 7; ++mode)
    {
        graph.dragMode = mode;
        EXPECT_EQ(graph.GetCursor(editor, EX(0.2), EY(0.9), KSystemEvent::ModifierAlt), dragging[mode]) << mode;
    }
    graph.flags &= ~KEnvelopeGraph::FlagDragging;
}

// ---------------------------------------------------------------- hit tests and the empty envelope

TEST_F(EnvelopeGestures, PointHitTestReachesFiveColumnsAndFiveRows)
{
    Add(0.5, 0.5);
    Make();
    const int32_t x = graph.HitColumn(0.5), y = graph.HitRow(0.5);
    EXPECT_EQ(graph.FindPointAt(x + 5, y + 5), 0);
    EXPECT_EQ(graph.FindPointAt(x - 5, y - 5), 0);
    EXPECT_EQ(graph.FindPointAt(x + 6, y), -1);
    EXPECT_EQ(graph.FindPointAt(x, y + 6), -1);
    // A lone point has no smoothing controller (they need two points).
    bool left = false;
    EXPECT_EQ(graph.FindSmoothingController(x, y, left), -1);
}

TEST_F(EnvelopeGestures, AnEmptyEnvelopeOffersNoHitAndNoGestureBreaksIt)
{
    Make();
    graph.Recompute();
    graph.computer->SeekBack(0.5);
    EXPECT_TRUE(std::isfinite(graph.computer->GetValue(0.5)));
    bool left = false;
    EXPECT_EQ(graph.FindPointAt(EX(0.5), EY(0.5)), -1);
    EXPECT_EQ(graph.FindCurvatureHandle(EX(0.5), EY(0.5)), -1);
    EXPECT_EQ(graph.FindSmoothingController(EX(0.5), EY(0.5), left), -1);
    EXPECT_EQ(graph.FindSegment(EX(0.5), EY(0.5)), -1);
    EXPECT_EQ(graph.GetCursor(editor, EX(0.5), EY(0.5), 0), KEnvelopeGraph::CursorArrow);

    Press(WX(0.5), WY(0.5));
    Move(WX(0.6), WY(0.6));
    Release();
    Wheel(WX(0.5), WY(0.5), 120);
    editor->SetFocus();
    KeyPress('A', Ctrl);
    KeyPress(KWin::VK_DELETE);
    // The menu's own modal window is driven in the menu's tests; here only the gesture counts.
    int menus = 0;
    graph.menuRunner = [&](KEnvelopeGraph*, KGraphEditor*, KPoint, const std::vector<KEnvelopePoint*>&, bool) {
        ++menus;
    };
    Click(WX(0.5), WY(0.5), Right);
    EXPECT_EQ(menus, 1);
    Picture(editor);
    EXPECT_EQ(Count(), 0);
    // A double click still inserts the first point.
    Pause();
    Click(WX(0.5), WY(0.5));
    Click(WX(0.5), WY(0.5));
    ASSERT_EQ(Count(), 1);
    EXPECT_DOUBLE_EQ(P(0).x, 0.5);
    EXPECT_EQ(P(0).type, 1);
}

// ---------------------------------------------------------------- axes, repaint

TEST_F(EnvelopeGestures, OverrideUnitsGiveIntegerAxesFromThreeToAHundred)
{
    Make();
    const struct
    {
        int32_t units;
        bool axis;
    } cases[] = {{0, false}, {2, false}, {3, true}, {16, true}, {100, true}, {101, false}, {-5, false}};
    for (const auto& c : cases)
    {
        graph.envelope->overrideUnitsX = c.units;
        graph.envelope->overrideUnitsY = c.units;
        graph.AttachAxes(editor);
        EXPECT_EQ(editor->GraphAxisX() == &graph.axisX, c.axis) << c.units;
        EXPECT_EQ(editor->GraphAxisY() == &graph.axisY, c.axis) << c.units;
    }
    // The editor had no paint lock of its own: the graph's own lock serves.
    EXPECT_EQ(editor->GetPaintLock(), &graph.ownLock);
}

TEST_F(EnvelopeGestures, RecomputeAsksTheEditorForARepaint)
{
    Add(0.5, 0.5);
    Make();
    Pump();
    EXPECT_TRUE(editor->GetInvalidator().GetRectangle().IsEmpty());
    graph.Recompute();
    EXPECT_FALSE(editor->GetInvalidator().GetRectangle().IsEmpty());
    // A detached editor is not asked again.
    graph.DetachEditor(editor);
    editor->GetInvalidator().OnInvalidateHandler(nullptr);
    graph.Recompute();
    EXPECT_TRUE(editor->GetInvalidator().GetRectangle().IsEmpty());
}

}  // namespace
