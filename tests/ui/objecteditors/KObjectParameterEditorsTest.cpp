// The editor side of the special parameters: a host change made on the host's thread only asks
// the editor for a repaint, which runs on the user-interface thread; an edit in the editor reaches
// the host as the adapter's automation; the bindings go only where a window manager exists.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestObjectParameters.h"
#include "common/KTestWidgetWindow.h"
#include "dsp/KEnvelopeComputer.h"
#include "plugin/KObjectParameters.h"
#include "ui/editors/KADSREditor.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/editors/KObjectParameterEditors.h"

namespace
{
using KTestObjectParameters::LockedEffect;
using KTestObjectParameters::RecordingRegistry;

// Notes the thread of every paint.
class WatchedADSREditor : public KADSREditor
{
public:
    using KADSREditor::KADSREditor;
    void Paint(KDrawer* drawer) override
    {
        if (std::this_thread::get_id() != owner)
            ++foreignPaints;
        KADSREditor::Paint(drawer);
    }
    std::thread::id owner = std::this_thread::get_id();
    std::atomic<int> foreignPaints{0};
};

class SpecialEditors : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        previous = KGetSpecialParameterEditors();
        KSetSpecialParameterEditors(&side);
    }
    void TearDown() override
    {
        KSetSpecialParameterEditors(previous);
        KTestWidgets::Fixture::TearDown();
    }

    // An ADSR editor filling a window and the ADSR adapter over the same ADSR, bound.
    void MakeADSR()
    {
        KWindow* window = Window(64, 40);
        editor = new WatchedADSREditor(window, KString("adsr"), &adsr);
        window->SetClientControl(editor);
        Relayout();
        ASSERT_EQ(MakeAdapters({KSpecialParameterInfo::ADSR, &adsr, editor, "Envelope", "Band", "ADSR"}), 1);
        adapter = registry.GetAdapter(0);
        adapter->AttachEditor();
    }

    // The editor's picture written plainly: background, then the curve column by column.
    KBitmap ExpectedPicture(int32_t w, int32_t h)
    {
        KBitmap picture(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                picture.At(x, y) = editor->backgroundColor;
        KEnvelopeComputer curve(adsr.envelope);
        int32_t previousRow = -1;
        for (int32_t x = 0; x < w; ++x)
        {
            const double v = std::clamp(curve.GetValue(adsr.times[5] * x / (w - 1)), 0.0, 1.0);
            const int32_t row = (h - 1) - int32_t(std::floor(v * (h - 1) + 0.5));
            const int32_t from = previousRow < 0 ? row : previousRow;
            for (int32_t y = std::min(from, row); y <= std::max(from, row); ++y)
                picture.At(x, y) = editor->curveColor;
            previousRow = row;
        }
        return picture;
    }

    // The special parameter's adapters in the registry over the effect; how many were made.
    int32_t MakeAdapters(const KTestObjectParameters::Special& special)
    {
        return KTestObjectParameters::MakeAdapters(registry, effect, info, editorSlot, special);
    }

    KObjectParameterEditors side;
    KSpecialParameterEditors* previous = nullptr;
    KADSR adsr;
    LockedEffect effect;
    RecordingRegistry registry;
    KSpecialParameterInfo info;
    KObject* editorSlot = nullptr;
    KAutomationAdapter* adapter = nullptr;
    WatchedADSREditor* editor = nullptr;
};
}  // namespace

TEST_F(SpecialEditors, HostChangeOnItsThreadOnlyAsksForARepaint)
{
    MakeADSR();
    adapter->SetValue(KADSR::Attack, 0.5, false);
    adapter->SetValue(KADSR::Sustain, 0.5, false);
    Pump();
    const int paintsBefore = editor->GetPaintCount();
    KControlInvalidator& invalidator = editor->GetInvalidator();

    std::thread host([&] {
        adapter->SetValue(KADSR::Release, 0.6, false);
        // The plug-in hands its queued editor updates over; here they run on the host's thread.
        registry.UpdateEditorParameters();
    });
    host.join();
    // Nothing painted on the host's thread; the repaint waits in the invalidator.
    EXPECT_EQ(editor->GetPaintCount(), paintsBefore);
    EXPECT_EQ(editor->foreignPaints.load(), 0);
    EXPECT_FALSE(invalidator.GetRectangle().IsEmpty());

    // The invalidator's pass posts; the user-interface thread repaints.
    invalidator.Process();
    Pump();
    EXPECT_GT(editor->GetPaintCount(), paintsBefore);
    EXPECT_EQ(editor->foreignPaints.load(), 0);
    EXPECT_TRUE(invalidator.GetRectangle().IsEmpty());

    // What it shows is the curve of the values the host set.
    const KBitmap shown = Picture(editor);
    EXPECT_EQ(KTestObjectParameters::Differences(shown, ExpectedPicture(64, 40)), 0);
    EXPECT_EQ(headless->GetThreadViolations(), 0);
}

TEST_F(SpecialEditors, EditorChangeReachesTheHostAsAutomation)
{
    MakeADSR();
    registry.sent.clear();
    editor->SetADSRValue(KADSR::Sustain, 0.25);
    // All eleven values, at the adapter's host indices, as the adapter reads them.
    ASSERT_EQ(registry.sent.size(), 11u);
    for (int32_t i = 0; i < 11; ++i)
    {
        EXPECT_EQ(registry.sent[i].first, adapter->GetFirstIndex() + i) << i;
        EXPECT_DOUBLE_EQ(registry.sent[i].second, adapter->GetValue(i)) << i;
    }
    EXPECT_DOUBLE_EQ(registry.sent[KADSR::Sustain].second, 0.25);
    // The editor's change rebuilt the envelope and the evaluator.
    EXPECT_NEAR(adsr.Evaluate(adsr.times[3] + 0.01), 0.25, 1e-9);

    // Attaching again binds once.
    adapter->AttachEditor();
    registry.sent.clear();
    editor->SetADSRValue(KADSR::Attack, 0.1);
    EXPECT_EQ(registry.sent.size(), 11u);
    // Bad values change nothing and send nothing.
    registry.sent.clear();
    editor->SetADSRValue(KADSR::ValueCount, 0.5);
    editor->SetADSRValue(KADSR::Decay, NAN);
    EXPECT_TRUE(registry.sent.empty());
    EXPECT_EQ(adsr.values[KADSR::Decay], 0.0);
}

TEST_F(SpecialEditors, NoBindingWithoutAWindowManager)
{
    KWindow* window = Window(64, 40);
    editor = new WatchedADSREditor(window, KString("adsr"), &adsr);
    window->SetClientControl(editor);
    Relayout();
    ASSERT_EQ(MakeAdapters({KSpecialParameterInfo::ADSR, &adsr, editor, "Envelope"}), 1);
    adapter = registry.GetAdapter(0);

    KWindows* manager = KGetWindows();
    KSetWindows(nullptr);
    adapter->AttachEditor();
    adapter->UpdateEditor();
    KSetWindows(manager);
    EXPECT_TRUE(editor->GetInvalidator().GetRectangle().IsEmpty());
    editor->SetADSRValue(KADSR::Sustain, 0.5);
    EXPECT_TRUE(registry.sent.empty());
}

TEST_F(SpecialEditors, InstallAndRemove)
{
    KSetSpecialParameterEditors(nullptr);
    KInstallObjectParameterEditors();
    KSpecialParameterEditors* installed = KGetSpecialParameterEditors();
    ASSERT_NE(installed, nullptr);
    KInstallObjectParameterEditors();
    EXPECT_EQ(KGetSpecialParameterEditors(), installed);
    // Another side installed meanwhile is not removed.
    KSetSpecialParameterEditors(&side);
    KRemoveObjectParameterEditors();
    EXPECT_EQ(KGetSpecialParameterEditors(), &side);
    KSetSpecialParameterEditors(installed);
    KRemoveObjectParameterEditors();
    EXPECT_EQ(KGetSpecialParameterEditors(), nullptr);
}

// A plain envelope: its graph in the editor slot, the graph editor as the control to repaint.
TEST_F(SpecialEditors, PlainEnvelopeBindsItsGraphAndRepaintsOnHostChanges)
{
    KWindow* window = Window(200, 140);
    auto* graphEditor = new KGraphEditor(window, KString("graph"));
    window->SetClientControl(graphEditor);
    Relayout();
    KEnvelope envelope;
    envelope.AddPoint(0.0, 0.0);
    envelope.AddPoint(0.5, 0.8);
    envelope.AddPoint(1.0, 0.2);
    KEnvelopeGraph graph;
    graph.SetPointList(&envelope, false);
    graphEditor->AddGraph(&graph, true);
    Pump();

    KObject* graphSlot = graphEditor;
    info.graph = &graphSlot;
    ASSERT_EQ(MakeAdapters({KSpecialParameterInfo::Envelope, &envelope, &graph, "Envelope"}), 1);
    adapter = registry.GetAdapter(0);
    adapter->AttachEditor();

    // A host change from its thread: the graph's curve follows, the repaint only waits.
    std::thread host([&] {
        adapter->SetValue(5, 0.4, false);  // point 2 Y
        registry.UpdateEditorParameters();
    });
    host.join();
    EXPECT_DOUBLE_EQ(envelope.Point(1).y, 0.4);
    {
        KScopedLock hold(graph.GetPointLock());
        graph.computer->SeekBack(0.5);
        EXPECT_NEAR(graph.computer->GetValue(0.5), 0.4, 1e-9);
    }
    EXPECT_FALSE(graphEditor->GetInvalidator().GetRectangle().IsEmpty());
    graphEditor->GetInvalidator().Process();
    Pump();
    EXPECT_TRUE(graphEditor->GetInvalidator().GetRectangle().IsEmpty());

    // An edit in the graph reaches the host as all twenty values.
    registry.sent.clear();
    graph.PostChange(&graph);
    Pump();
    EXPECT_EQ(registry.sent.size(), 20u);

    graphEditor->RemoveGraph(&graph);
    graph.DetachEditor(graphEditor);
}
