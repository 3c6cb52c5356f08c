// The envelope editors in the headless window system: the percent axes from the envelope's
// ranges, the modal window driven by posted pointer and key messages (live edits, change events,
// "Ok" keeping and every other end restoring the caller's envelope exactly without a change
// event), and the control with and without an envelope of the caller's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestAxes.h"
#include "common/KTestModalFixture.h"
#include "common/KTestNotifyLog.h"
#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "io/KXMLItem.h"
#include "presets/KEnvelopeEditor.h"
#include "ui/controls/KButton.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

using KTestAxes::Marks;

using ChangeLog = KTestEvents::NotifyLog;

// Every field of two envelopes, points included, compared exactly.
void ExpectSame(const KEnvelope& a, const KEnvelope& b)
{
    // The loop reads both envelopes by the same index, so unequal counts must stop here. ASSERT
    // leaves just this helper; the calling test goes on. Values are compared exactly, without a
    // tolerance, because a restored envelope is expected to hold the same numbers, not
    // recalculated ones.
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i)
    {
        const KEnvelopePoint& p = a.Point(i);
        const KEnvelopePoint& q = b.Point(i);
        EXPECT_EQ(p.x, q.x) << i;
        EXPECT_EQ(p.y, q.y) << i;
        EXPECT_EQ(p.flags, q.flags) << i;
        EXPECT_EQ(p.cx, q.cx) << i;
        EXPECT_EQ(p.c, q.c) << i;
        EXPECT_EQ(p.smoothX1, q.smoothX1) << i;
        EXPECT_EQ(p.smoothX2, q.smoothX2) << i;
        EXPECT_EQ(p.type, q.type) << i;
        EXPECT_EQ(p.smoothingType, q.smoothingType) << i;
    }
    EXPECT_EQ(a.xMin, b.xMin);
    EXPECT_EQ(a.xMax, b.xMax);
    EXPECT_EQ(a.yMin, b.yMin);
    EXPECT_EQ(a.yMax, b.yMax);
    EXPECT_EQ(a.drawingMode, b.drawingMode);
    EXPECT_EQ(a.snapToGridX, b.snapToGridX);
    EXPECT_EQ(a.snapToGridY, b.snapToGridY);
    EXPECT_EQ(a.overrideUnitsX, b.overrideUnitsX);
    EXPECT_EQ(a.overrideUnitsY, b.overrideUnitsY);
    EXPECT_EQ(a.storeRange, b.storeRange);
}

// Three points over 0..1 with settings away from the defaults.
KEnvelope Sample()
{
    // The settings below matter to the restore test: if a restore reset them to defaults instead
    // of copying them back, ExpectSame would notice.
    KEnvelope e;
    e.AddPoint(0.0, 0.25);
    e.AddPoint(0.5, 0.75, 0.3);
    e.AddPoint(1.0, 0.5);
    e.Point(1).smoothX1 = 0.05;
    e.snapToGridY = 1;
    e.overrideUnitsY = 0;
    e.storeRange = 1;
    return e;
}

// Turns envelope values into screen positions and builds the drag as a list of steps. The steps
// are handed to Run, which plays them while the modal window is open, since the test itself is
// blocked until the window ends.
class EnvelopeEditors : public KTestModal::Fixture
{
protected:
    // The screen point of an envelope value in the dialog's graph.
    KWin::Point ValuePoint(KEnvelopeEditor& dialog, double x, double y)
    {
        // The graph gives columns and rows relative to its editor, so the window position of the
        // editor is added. The result holds for the current layout, which is why the drag steps
        // call this when they run and not when the list is built.
        KGraphEditor* editor = dialog.GetEditor();
        return Screen(editor, editor->GetWindowPositionX() + dialog.GetGraph().PaintColumn(x),
                      editor->GetWindowPositionY() + dialog.GetGraph().PaintRow(y));
    }
    // The drag of the middle point (0.5, 0.75) to about (0.6, 0.35), one message per step.
    std::vector<std::function<void()>> Drag(KEnvelopeEditor& dialog)
    {
        // Nothing moves until the list is run, and the steps hold the dialog by reference, so it
        // must outlive them. The stop at (0.55, 0.55) is halfway between start and end, which
        // makes the drag more than one jump.
        return {
            [this, &dialog] {
                // The button message carries no position, so the pointer has to be on the point
                // before the press.
                headless->MouseMove(ValuePoint(dialog, 0.5, 0.75));
                headless->MouseButton(KTestWidgets::Left, true);
            },
            [this, &dialog] { headless->MouseMove(ValuePoint(dialog, 0.55, 0.55)); },
            [this, &dialog] { headless->MouseMove(ValuePoint(dialog, 0.6, 0.35)); },
            [this] { headless->MouseButton(KTestWidgets::Left, false); },
        };
    }
};

// Marks gives each label with its place along the axis, from 0 to 1. Labels are the values times
// 100, starting at the minimum in steps of 20, and the place is (value - min) / (max - min). For
// 0..0.4 the value 0.2 reads 20% and lies at 0.2 / 0.4 = 0.5. For 0.125..0.625 the marks are 12.5,
// 32.5 and 52.5; the next, 72.5, lies beyond the maximum.
TEST_F(EnvelopeEditors, AxesArePercentsOfTheRangesInStepsOfTwenty)
{
    struct Case
    {
        double minX, maxX, minY, maxY;
        const char* x;
        const char* y;
    } cases[] = {
        {0.0, 1.0, 0.0, 1.0, "0%@0 20%@0.2 40%@0.4 60%@0.6 80%@0.8 100%@1",
         "0%@0 20%@0.2 40%@0.4 60%@0.6 80%@0.8 100%@1"},
        {-1.0, 1.0, 0.0, 0.4,
         "-100%@0 -80%@0.1 -60%@0.2 -40%@0.3 -20%@0.4 0%@0.5 20%@0.6 40%@0.7 60%@0.8 80%@0.9 100%@1",
         "0%@0 20%@0.5 40%@1"},
        // Halves go up: 12.5 gives 13, 62.5 gives 63 and -37.5 gives -37.
        {0.125, 0.625, -0.375, 0.625, "13%@0 33%@0.4 53%@0.8", "-37%@0 -17%@0.2 3%@0.4 23%@0.6 43%@0.8 63%@1"},
    };
    for (const Case& c : cases)
    {
        KEnvelope envelope;
        envelope.xMin = c.minX, envelope.xMax = c.maxX, envelope.yMin = c.minY, envelope.yMax = c.maxY;
        KEnvelopeEditor dialog(KString("EnvelopeEditor"), KString("Edit"), &envelope);
        EXPECT_EQ(Marks(dialog.GetAxisX()), c.x) << c.minX;
        EXPECT_EQ(Marks(dialog.GetAxisY()), c.y) << c.minY;
        // The control works out its axes from the same envelope and must agree with the dialog
        // mark for mark.
        auto* control = new KEnvelopeEditorControl(TheWindow(), KString("control"), &envelope);
        EXPECT_EQ(Marks(control->GetAxisX()), c.x) << c.minX;
        EXPECT_EQ(Marks(control->GetAxisY()), c.y) << c.minY;
        // The control borrows an envelope that ends with this pass of the loop, so it has to go
        // first.
        delete control;
    }
}

TEST_F(EnvelopeEditors, WindowEditsTheCallersEnvelopeWithAGraphEditorNamedGraph)
{
    KEnvelope envelope = Sample();
    KEnvelopeEditor dialog(KString("EnvelopeEditor"), KString("Edit signal shape"), &envelope);
    EXPECT_EQ(dialog.GetGraph().GetEnvelope(), &envelope);
    EXPECT_FALSE(dialog.GetGraph().OwnsEnvelope());
    EXPECT_EQ(dialog.GetGraph().flags & KEnvelopeGraph::FlagDragging, 0u);
    ASSERT_NE(dialog.GetEditor(), nullptr);
    EXPECT_EQ(dialog.GetEditor()->GetId().ToUTF8(), "graph");
    EXPECT_EQ(dialog.GetEditor()->GetMinimalClientWidth(), 300);
    EXPECT_EQ(dialog.GetEditor()->GetMinimalClientHeight(), 200);
    ASSERT_NE(dialog.GetButtons().GetOkButton(), nullptr);
    ASSERT_NE(dialog.GetButtons().GetCancelButton(), nullptr);
    EXPECT_EQ(dialog.GetCaptionType(), 2);
    // The dialog takes its copy when it is constructed; this is what a cancelled edit goes back
    // to.
    ExpectSame(dialog.GetSavedEnvelope(), envelope);
    // The saved copy has records of its own.
    EXPECT_NE(&dialog.GetSavedEnvelope().Point(0), &envelope.Point(0));
}

// The drag runs first, then a step that notes the state while the window is still open, then the
// click on Ok. Comparing the noted values with those after Run separates live editing from
// anything done on closing.
TEST_F(EnvelopeEditors, OkKeepsTheDraggedPointAndEveryChangeReachedTheWindowsEvent)
{
    KEnvelope envelope = Sample();
    KEnvelopeEditor dialog(KString("EnvelopeEditor"), KString("Edit"), &envelope);
    ChangeLog log;
    dialog.OnNotify().AddHandler(&log, &ChangeLog::On);
    auto steps = Drag(dialog);
    // The steps write to these two by reference, so they are declared outside and read after Run
    // has returned.
    double liveY = 0.0;
    int changesBeforeOk = 0;
    steps.push_back([&] {
        liveY = envelope.Point(1).y;
        changesBeforeOk = log.count;
    });
    steps.push_back(ClickStep(dialog.GetButtons().GetOkButton()));
    // Run returns the result of the window: 1 for Ok, against 2 for Cancel or Escape and 0 for a
    // close request in the next test.
    EXPECT_EQ(Run(dialog, std::move(steps)), 1);
    ASSERT_EQ(envelope.Count(), 3);
    // The edit was live: the caller's envelope had changed while the window was open.
    EXPECT_NEAR(liveY, 0.35, 0.02);
    // The pointer moves in whole pixels, so the point lands near 0.6 and not exactly on it. The y
    // check after it is exact, because Ok must keep the very value that the drag wrote.
    EXPECT_NEAR(envelope.Point(1).x, 0.6, 0.01);
    EXPECT_EQ(envelope.Point(1).y, liveY);
    EXPECT_GT(changesBeforeOk, 0);
    EXPECT_EQ(log.sender, &dialog);
    EXPECT_EQ(dialog.GetGraph().GetEnvelope(), &envelope);
}

TEST_F(EnvelopeEditors, EveryEndButOkRestoresTheEnvelopeExactlyWithoutAChangeEvent)
{
    enum End
    {
        CancelButton,
        EscapeKey,
        CloseRequest
    };
    for (End end : {CancelButton, EscapeKey, CloseRequest})
    {
        KEnvelope envelope = Sample();
        // An independent copy made before the dialog exists, so the comparison doesn't rely on the
        // dialog's own saved envelope.
        const KEnvelope before = envelope;
        KEnvelopeEditor dialog(KString("EnvelopeEditor"), KString("Edit"), &envelope);
        ChangeLog log;
        dialog.OnNotify().AddHandler(&log, &ChangeLog::On);
        auto steps = Drag(dialog);
        // Ranges and settings change too, as the envelope menu would change them.
        steps.push_back([&] {
            // The window is open and its graph uses the same points, so the step holds the point
            // lock during its writes. The lock is released when the step returns.
            KScopedLock hold(dialog.GetGraph().GetPointLock());
            envelope.yMax = 2.0;
            envelope.drawingMode = 1;
            envelope.snapToGridX = 1;
            envelope.overrideUnitsX = 8;
            // A flag in a point record, beside the settings of the envelope itself: the restore
            // has to cover both.
            envelope.Point(0).flags |= KEnvelopePoint::FlagLocked;
        });
        // Stays at -1 if the step that reads the count doesn't run, and the check for a count
        // above 0 then fails instead of passing by accident.
        int changesBeforeEnd = -1;
        steps.push_back([&] { changesBeforeEnd = log.count; });
        if (end == CancelButton)
            steps.push_back(ClickStep(dialog.GetButtons().GetCancelButton()));
        else if (end == EscapeKey)
            steps.push_back([this] {
                headless->Key(KWin::VK_ESCAPE, true);
                headless->Key(KWin::VK_ESCAPE, false);
            });
        // CloseRequest: the steps run dry and the system asks the window to close.
        const int32_t result = Run(dialog, std::move(steps));
        // Cancel and Escape both end with 2, while a close request gives 0; the envelope is
        // restored in either case.
        EXPECT_EQ(result, end == CloseRequest ? 0 : 2) << end;
        EXPECT_GT(changesBeforeEnd, 0) << end;
        // The drag did raise events, so an unchanged count shows that putting the envelope back
        // raised none.
        EXPECT_EQ(log.count, changesBeforeEnd) << end;
        ExpectSame(envelope, before);
        // The graph still edits the caller's envelope (now holding the restored records).
        EXPECT_EQ(dialog.GetGraph().GetEnvelope(), &envelope) << end;
        EXPECT_EQ(dialog.GetGraph().flags & KEnvelopeGraph::FlagDragging, 0u) << end;
    }
}

TEST_F(EnvelopeEditors, ControlWithoutAnEnvelopeIsDisabledWithAnEmptyGraphOfItsOwn)
{
    auto* control = new KEnvelopeEditorControl(TheWindow(), KString("Transform"), nullptr);
    TheWindow()->SetClientControl(control);
    Relayout();
    EXPECT_FALSE(control->GetEnabledFlag());
    // With no envelope passed in, the graph makes and owns an empty one. Its default ranges give
    // the same marks as the 0..1 case of the axes test.
    KEnvelope* own = control->GetGraph().GetEnvelope();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(control->GetGraph().OwnsEnvelope());
    EXPECT_EQ(own->Count(), 0);
    EXPECT_EQ(Marks(control->GetAxisX()), "0%@0 20%@0.2 40%@0.4 60%@0.6 80%@0.8 100%@1");
    EXPECT_EQ(Marks(control->GetAxisY()), "0%@0 20%@0.2 40%@0.4 60%@0.6 80%@0.8 100%@1");
    ASSERT_NE(control->GetEditor(), nullptr);
    // The id differs in case from the one in the dialog, which is "graph"; code that looks the
    // editor up by id has to use the right spelling.
    EXPECT_EQ(control->GetEditor()->GetId().ToUTF8(), "Graph");
    EXPECT_EQ(control->GetEditor()->GetControlType(), 1);
    // A double click in the graph would insert a point into an enabled graph: a disabled one
    // takes nothing.
    KGraphEditor* editor = control->GetEditor();
    // The plot rectangle is relative to the editor, so its centre is shifted by the window
    // position: edges at 10 and 110 give 60 plus that position.
    const int32_t x = editor->GetWindowPositionX() + (editor->plotRect.left + editor->plotRect.right) / 2;
    const int32_t y = editor->GetWindowPositionY() + (editor->plotRect.top + editor->plotRect.bottom) / 2;
    // Two clicks at the same place act as the double click.
    Click(x, y);
    Click(x, y);
    EXPECT_EQ(own->Count(), 0);
}

// No modal loop runs here, so the test sends the press, move and release directly. The column
// stays at 0.5 and just the row changes, from 0.75 to 0.5, so the y of the middle point is what
// gets checked.
TEST_F(EnvelopeEditors, ControlEditsTheCallersEnvelopeInPlaceAndForwardsChanges)
{
    KEnvelope envelope = Sample();
    auto* control = new KEnvelopeEditorControl(TheWindow(), KString("Transform"), &envelope);
    TheWindow()->SetClientControl(control);
    Relayout();
    EXPECT_TRUE(control->GetEnabledFlag());
    EXPECT_EQ(control->GetGraph().GetEnvelope(), &envelope);
    EXPECT_FALSE(control->GetGraph().OwnsEnvelope());
    ChangeLog log;
    control->OnNotify().AddHandler(&log, &ChangeLog::On);
    KGraphEditor* editor = control->GetEditor();
    KEnvelopeGraph& graph = control->GetGraph();
    // Read after Relayout, as the control has its place in the window only from then on.
    const int32_t ox = editor->GetWindowPositionX(), oy = editor->GetWindowPositionY();
    Press(ox + graph.PaintColumn(0.5), oy + graph.PaintRow(0.75));
    Move(ox + graph.PaintColumn(0.5), oy + graph.PaintRow(0.5));
    Release();
    EXPECT_NEAR(envelope.Point(1).y, 0.5, 0.03);
    EXPECT_GT(log.count, 0);
    EXPECT_EQ(log.sender, control);
    // Going leaves the caller's envelope alone.
    delete control;
    // Runs whatever is still queued now that the control is gone; neither this nor the deletion
    // may touch the three points.
    Pump();
    EXPECT_EQ(envelope.Count(), 3);
}

TEST_F(EnvelopeEditors, AppliedPresetReplacesTheCallersEnvelopeAndPostsTheChange)
{
    KEnvelope envelope = Sample();
    KEnvelopeEditor dialog(KString("EnvelopeEditor"), KString("Edit"), &envelope);
    auto* control = new KEnvelopeEditorControl(TheWindow(), KString("Transform"), &envelope);
    // Dialog and control share one envelope, but each preset manager must belong to the graph of
    // its own editor, or a preset would be applied through the wrong one.
    for (KEnvelopeGraphPresetManager* presets : {&dialog.GetPresets(), &control->GetPresets()})
    {
        EXPECT_EQ(presets->name.ToUTF8(), "kenvelope");
        EXPECT_EQ(presets->GetOwner(), presets == &dialog.GetPresets() ? &dialog.GetGraph() : &control->GetGraph());
    }
    // A preset of two points stored by another graph.
    KEnvelopeGraph source;
    // Two points falling from 1 to 0, against three in the sample, so both the count and the
    // values tell whether the preset replaced the old points.
    source.GetEnvelope()->AddPoint(0.0, 1.0);
    source.GetEnvelope()->AddPoint(1.0, 0.0);
    KXMLItem preset(KString("preset"));
    ASSERT_TRUE(source.SaveToXml(&preset));
    ChangeLog log;
    dialog.OnNotify().AddHandler(&log, &ChangeLog::On);
    EXPECT_TRUE(dialog.GetPresets().ApplyPreset(preset, &dialog));
    // The change is posted, so it reaches the log during Pump. The count of exactly 1 means that a
    // preset is announced once as a whole, not point by point.
    Pump();
    ASSERT_EQ(envelope.Count(), 2);
    EXPECT_EQ(envelope.Point(0).y, 1.0);
    EXPECT_EQ(envelope.Point(1).y, 0.0);
    EXPECT_EQ(log.count, 1);
    delete control;
}

}  // namespace
