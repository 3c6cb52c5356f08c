// The envelope graph as a model: envelope presets (the lowercase ranges always written, never read
// back), the view state slots, the ownership of the envelope, MarkChanged with and without posting
// at once, the help lines, and the parameter adapter writing the points of an editor graph.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "core/KEvent.h"
#include "core/KEventProcessor.h"
#include "io/KXMLItem.h"
#include "plugin/KObjectParameters.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/envelope/KEnvelopeGraphTestSupport.h"

namespace
{

using KEnvelopeGraphTests::ChangeLog;

// Both events go into one log, so a test can check their order as well as their number. An entry
// pairs a number, expected as 1 and then 2, with the sending object.
void Bind(KEnvelopeGraph& graph, ChangeLog& log)
{
    graph.OnChange.AddHandler(&log, &ChangeLog::OnChange);
    graph.OnChangeNotify.AddHandler(&log, &ChangeLog::OnNotify);
}

// Changes are posted rather than called directly, so a test finds nothing in its log until this
// has run the queue. Without an event processor it does nothing.
void Deliver()
{
    if (KEventProcessor* processor = KGetEventProcessor())
        processor->ProcessEvents();
}

// Replaces whatever the envelope held with points at x 0, 0.5 and 1. The middle one gets a
// distinct value in several fields, so a field dropped or swapped by saving and loading shows up
// in a comparison. A test that uses another x range has to move the end points itself.
void ThreePoints(KEnvelope& e)
{
    e.ClearPoints();
    e.AddPoint(0.0, 0.25).flags = 0x03;
    // The writes through this reference come before the next AddPoint, so they don't depend on
    // whether adding a point moves the stored ones.
    KEnvelopePoint& middle = e.AddPoint(0.5, 0.75, 0.5);
    middle.type = 3;
    middle.cx = -0.25;
    middle.smoothX1 = 0.3;
    // Together these make 0x48, the value the round trip expects back.
    middle.flags = 0x08 | 0x40;
    middle.smoothX2 = 0.6;
    e.AddPoint(1.0, 0.5).flags = 0x03;
}

// ---------------------------------------------------------------- presets

TEST(KEnvelopeGraphPresets, RoundTripWritesTheLowercaseRangesAndDoesNotReadThem)
{
    KEnvelopeGraph graph;
    graph.envelope->xMin = -2.0;
    graph.envelope->xMax = 2.0;
    graph.envelope->yMin = 0.0;
    graph.envelope->yMax = 10.0;
    graph.envelope->overrideUnitsX = 8;
    ThreePoints(*graph.envelope);
    // ThreePoints puts the ends at 0 and 1; they move out to the borders of the -2..2 range, while
    // the middle point stays at 0.5.
    graph.envelope->Point(0).x = -2.0;
    graph.envelope->Point(2).x = 2.0;

    KXMLItem preset(KString("Preset"));
    ASSERT_TRUE(graph.SaveToXml(&preset));
    EXPECT_EQ(preset.GetAttributeOrDefault("minx", KString()), KString("-2"));
    EXPECT_EQ(preset.GetAttributeOrDefault("maxx", KString()), KString("2"));
    EXPECT_EQ(preset.GetAttributeOrDefault("miny", KString()), KString("0"));
    EXPECT_EQ(preset.GetAttributeOrDefault("maxy", KString()), KString("10"));
    EXPECT_EQ(preset.GetAttributeOrDefault("OverrideUnitsX", KString()), KString("8"));
    ASSERT_EQ(preset.GetSubItemCount(), 3);

    // Another owner with other ranges: the points come back, its ranges stay its own.
    KEnvelopeGraph other;
    other.envelope->xMin = -2.0;
    other.envelope->xMax = 2.0;
    other.envelope->yMax = 20.0;
    ChangeLog log;
    Bind(other, log);
    // The stored maximum is made to differ from the one in the loading graph: a load that read it
    // back would give xMax 7 instead of 2. In the same way yMax would become 10 instead of 20.
    preset.SetAttribute(KString("maxx"), KString("7"));
    ASSERT_TRUE(other.LoadFromXml(&preset));
    EXPECT_EQ(other.envelope->xMax, 2.0);
    EXPECT_EQ(other.envelope->yMax, 20.0);
    ASSERT_EQ(other.envelope->Count(), 3);
    const KEnvelopePoint& m = other.envelope->Point(1);
    EXPECT_EQ(m.x, 0.5);
    EXPECT_EQ(m.y, 0.75);
    EXPECT_EQ(m.c, 0.5);
    EXPECT_EQ(m.cx, -0.25);
    EXPECT_EQ(m.type, 3);
    EXPECT_EQ(m.flags, 0x48u);
    EXPECT_EQ(m.smoothX1, 0.3);
    EXPECT_EQ(m.smoothX2, 0.6);
    // Unlike the ranges, the unit override does come from the preset.
    EXPECT_EQ(other.envelope->overrideUnitsX, 8);
    // A loaded preset is announced, posted: nothing has run yet.
    EXPECT_TRUE(log.entries.empty());
    Deliver();
    ASSERT_EQ(log.entries.size(), 2u);
    // The cast goes through KGraph to settle which KObject pointer the sender is compared with.
    EXPECT_EQ(log.entries[0], std::make_pair(1, static_cast<KObject*>(static_cast<KGraph*>(&other))));
    EXPECT_EQ(log.entries[1].first, 2);
}

TEST(KEnvelopeGraphPresets, SavingAndLoadingHoldTheOwnersLock)
{
    // Blocks nobody and just counts: locks is the total of Lock calls, held the calls not yet
    // matched by an Unlock. Lock returns 0 whatever wait time it is given.
    class CountingLock : public KSynchronizer
    {
    public:
        int32_t Lock(int32_t) override
        {
            ++locks;
            ++held;
            return 0;
        }
        void Unlock() override { --held; }
        int locks = 0, held = 0;
    };
    // Declared before the graph, which keeps a pointer to it, so the lock is destroyed after the
    // graph.
    CountingLock lock;
    KEnvelopeGraph graph;
    graph.lock = &lock;
    EXPECT_EQ(graph.GetLock(), &lock);
    ThreePoints(*graph.envelope);
    KXMLItem preset(KString("Preset"));
    graph.SaveToXml(&preset);
    EXPECT_GE(lock.locks, 1);
    // Saving has already raised the total, so loading is measured against this count; otherwise
    // the locks taken by the save would satisfy the check.
    const int before = lock.locks;
    graph.LoadFromXml(&preset);
    EXPECT_GT(lock.locks, before);
    // Zero here means that saving and loading released the lock as often as they took it.
    EXPECT_EQ(lock.held, 0);
    // Without an element nothing happens.
    EXPECT_FALSE(graph.SaveToXml(nullptr));
    EXPECT_FALSE(graph.LoadFromXml(nullptr));
}

// The element has just x and fixed, with no flags attribute. The expected 0x0D is 0x01 + 0x04 +
// 0x08, so the point ends up with more than a single bit for fixed.
TEST(KEnvelopeGraphPresets, AnOldPointWithFixedGetsTheDefaultFlagsAdded)
{
    KEnvelopeGraph graph;
    KXMLItem preset(KString("Preset"));
    KXMLItem* point = preset.AddSubItem(KString("Point"));
    point->SetAttribute(KString("x"), KString("0.5"));
    point->SetAttribute(KString("fixed"), KString("1"));
    ASSERT_TRUE(graph.LoadFromXml(&preset));
    ASSERT_EQ(graph.envelope->Count(), 1);
    EXPECT_EQ(graph.envelope->Point(0).flags, 0x0Du);
    // Runs the change posted by the load while the graph still exists.
    Deliver();
}

// ---------------------------------------------------------------- view state, ownership

TEST(KEnvelopeGraphState, SaveGraphAndLoadGraphUseTheEnvelopeStore)
{
    KEnvelopeGraph graph;
    ThreePoints(*graph.envelope);
    KXMLItem state(KString("graph0"));
    ASSERT_TRUE(graph.SaveState(&state));
    EXPECT_EQ(state.GetSubItemCount(), 3);
    // The state holds the points but no range attributes, whereas SaveToXml writes minx and the
    // others.
    EXPECT_FALSE(state.HasAttribute("minx"));

    KEnvelopeGraph owned;
    owned.LoadState(&state);
    EXPECT_EQ(owned.envelope->Count(), 3);
    EXPECT_EQ(owned.envelope->Point(1).type, 3);
}

TEST(KEnvelopeGraphState, AViewStateNeverReplacesAnOwnersEnvelope)
{
    KEnvelopeGraph graph;
    ThreePoints(*graph.envelope);
    KXMLItem state(KString("graph0"));
    graph.SaveState(&state);

    // Declared before the graph that borrows it, so it outlives that graph. Its single point
    // differs from the three in the state, so a load that went through would show in the count.
    KEnvelope hosts;
    hosts.AddPoint(0.5, 0.5);
    KEnvelopeGraph borrowed;
    borrowed.SetPointList(&hosts, false);
    borrowed.LoadState(&state);
    ASSERT_EQ(hosts.Count(), 1);
    EXPECT_EQ(hosts.Point(0).y, 0.5);
}

TEST(KEnvelopeGraphState, OwnershipFollowsSetPointList)
{
    // Held by pointer so that the test can destroy the graph at a chosen moment and look at the
    // borrowed envelope afterwards.
    auto graph = std::make_unique<KEnvelopeGraph>();
    EXPECT_TRUE(graph->OwnsEnvelope());
    EXPECT_TRUE(graph->flags & KEnvelopeGraph::FlagOwnsEnvelope);
    EXPECT_EQ(graph->flags & 0x0F, 0x03u);  // shown points, visible; no overlay, not painted last
    EXPECT_TRUE(graph->flags & KEnvelopeGraph::FlagFill);
    EXPECT_TRUE(graph->flags & KEnvelopeGraph::FlagPostAtOnce);
    ASSERT_NE(graph->envelope, nullptr);
    EXPECT_EQ(graph->envelope->Count(), 0);
    EXPECT_EQ(graph->envelope->xMax, 1.0);

    // A borrowed envelope stays the caller's (the graph's destruction below must not free it).
    KEnvelope mine;
    mine.AddPoint(0.25, 0.5);
    // Set by hand to show that switching envelopes ends a drag: a drag begun on the old points
    // must not go on with the new ones.
    graph->flags |= KEnvelopeGraph::FlagDragging;
    graph->SetPointList(&mine, false);
    EXPECT_EQ(graph->GetEnvelope(), &mine);
    EXPECT_FALSE(graph->OwnsEnvelope());
    EXPECT_FALSE(graph->flags & KEnvelopeGraph::FlagOwnsEnvelope);
    EXPECT_FALSE(graph->flags & KEnvelopeGraph::FlagDragging);
    double a, b, c, d;
    // Changed after the envelope was handed over. GetRange reports 4.0, so the graph reads the
    // range from the borrowed envelope instead of keeping the one it had at SetPointList.
    mine.yMax = 4.0;
    graph->GetRange(a, b, c, d);
    EXPECT_EQ(d, 4.0);

    // The graph goes back to an envelope of its own; the borrowed one is just let go, and the
    // ownership flag returns.
    graph->CreatePointList();
    EXPECT_NE(graph->GetEnvelope(), &mine);
    EXPECT_TRUE(graph->OwnsEnvelope());
    EXPECT_TRUE(graph->flags & KEnvelopeGraph::FlagOwnsEnvelope);
    graph.reset();
    EXPECT_EQ(mine.Count(), 1);  // still ours
}

TEST(KEnvelopeGraphState, QueuedChangesDieWithTheGraph)
{
    ChangeLog log;
    {
        KEnvelopeGraph graph;
        Bind(graph, log);
        // The change is queued here and the graph is gone before Deliver runs. The log lives in
        // the outer scope, so a late call would still have a valid place to leave an entry.
        graph.MarkChanged(true);
    }
    Deliver();
    EXPECT_TRUE(log.entries.empty());
}

TEST(KEnvelopeGraphState, MarkChangedPostsAtOnceOrKeepsItPending)
{
    KEnvelopeGraph graph;
    ChangeLog log;
    Bind(graph, log);
    // Nothing is pending yet, so this call adds no entry: the two counted below come from the call
    // with true.
    graph.MarkChanged(false);  // nothing changed: nothing to announce
    graph.MarkChanged(true);
    Deliver();
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].first, 1);
    EXPECT_EQ(log.entries[1].first, 2);
    EXPECT_FALSE(graph.flags & KEnvelopeGraph::FlagChangePending);

    // Without this flag MarkChanged(true) posts nothing and sets FlagChangePending instead, so the
    // log stays at two entries even after Deliver.
    graph.flags &= ~KEnvelopeGraph::FlagPostAtOnce;
    graph.MarkChanged(true);
    Deliver();
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_TRUE(graph.flags & KEnvelopeGraph::FlagChangePending);
    // With a change pending, the same call that did nothing at the start now clears the flag.
    graph.MarkChanged(false);
    EXPECT_FALSE(graph.flags & KEnvelopeGraph::FlagChangePending);
}

TEST(KEnvelopeGraphState, HelpHasTheSixGestureLines)
{
    KEnvelopeGraph graph;
    KXMLItem help(KString("help"));
    graph.GetHelpText(&help);
    ASSERT_EQ(help.GetSubItemCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(help.GetSubItemAt(i)->GetName(), KString("controlitem"));
    EXPECT_EQ(help.GetSubItemAt(3)->GetText(),
              KString("<control>Middle mouse button</control> drag creates a new point and removes any points above "
                      "or below. It is equal to holding Ctrl and dragging using left mouse button."));
    EXPECT_EQ(help.GetSubItemAt(5)->GetText(),
              KString("<control>Ctrl+A</control> selects all points. <control>Delete</control> deletes all selected "
                      "points."));
}

// With no points there is no segment to evaluate. Recompute and FillBlock must still cope, and
// FindSegment answers -1 for a position without a segment.
TEST(KEnvelopeGraphState, AnEmptyEnvelopeEvaluatesToAFiniteValue)
{
    KEnvelopeGraph graph;
    graph.fillBaseline = 0.25;
    graph.Recompute();
    double values[4] = {};
    graph.computer->FillBlock(values, 0.0, 0.25, 4);
    for (double v : values)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(graph.FindSegment(10, 10), -1);
}

TEST(KEnvelopeGraphState, RecomputeFromAHostThreadSurvivesAnUnknownSegmentType)
{
    KEnvelopeGraph graph;
    graph.envelope->AddPoint(0.0, 0.0).type = 99;
    graph.envelope->AddPoint(1.0, 1.0);
    EXPECT_NO_THROW(graph.Recompute());
    // 0.5 lies between the two points, so the value asked for falls in the segment that begins at
    // the point of type 99.
    graph.computer->SeekBack(0.5);
    EXPECT_TRUE(std::isfinite(graph.computer->GetValue(0.5)));
}

// ---------------------------------------------------------------- the parameter adapter

class RecordingRegistry : public KAutomationRegistry
{
public:
    void SendAutomationToHost(int32_t hostIndex, double value) override { sent.emplace_back(hostIndex, value); }
    std::vector<std::pair<int32_t, double>> sent;
};

// Records the index of each parameter reported as changed. Its lock serves both as the parameter
// lock and as the lock of the graph, so adapter and graph guard the points with the same object.
class FakeEffect : public KParameterEffect
{
public:
    void ParameterChanged(int32_t index) override { changed.push_back(index); }
    std::vector<int32_t> changed;
    KLock lock;
};

class EnvelopeAdapter : public KTestWidgets::Fixture
{
};

TEST_F(EnvelopeAdapter, WritesThePointsOfAnEditorGraphAndRepaintsIt)
{
    KWindow* window = Window(240, 160);
    auto* editor = new KGraphEditor(window, KString("graph"));
    window->SetClientControl(editor);
    Relayout();

    KEnvelopeGraph graph;
    ThreePoints(*graph.envelope);
    // Replaces the 0x48 from ThreePoints. With 0x40 still set the adapter would leave the point
    // alone, as the end of the test shows.
    graph.envelope->Point(1).flags = 0x08;  // not locked
    // The graph is a local object, so the test takes it out of the editor again before it goes out
    // of scope.
    editor->AddGraph(&graph, false);
    Pump();
    // Empties the area collected while the editor was set up, so that a rectangle found later must
    // come from SetValue.
    editor->GetInvalidator().OnInvalidateHandler(nullptr);
    ASSERT_TRUE(editor->GetInvalidator().GetRectangle().IsEmpty());

    FakeEffect effect;
    effect.SetParameterLock(&effect.lock);
    graph.lock = &effect.lock;  // the owner's lock guards the points
    KSpecialParameterInfo info;
    info.type = KSpecialParameterInfo::EnvelopeGraph;
    info.name = "Env";
    info.identifier1 = "A";
    info.identifier2 = "B";
    info.object = static_cast<KEnvelopeGraphBase*>(&graph);
    // The info receives the address of this variable, not the editor itself, so the variable has
    // to stay alive as long as the adapter may read through it.
    KObject* editorSlot = editor;
    info.editor = &editorSlot;
    RecordingRegistry plugin;
    ASSERT_EQ(KSpecialParameterFactory::CreateAdapters(plugin, info, &effect, "P", false), 1);
    plugin.RebuildAutomationIndex();
    KAutomationAdapter* adapter = plugin.GetAdapter(0);

    // Point 2 x (index 4): written, and the graph asks its editor for a repaint.
    adapter->SetValue(4, 0.25, false);
    EXPECT_DOUBLE_EQ(graph.envelope->Point(1).x, 0.25);
    EXPECT_FALSE(editor->GetInvalidator().GetRectangle().IsEmpty());
    // Index 5 is the y of the point whose x is index 4. Both writes reach the effect, hence two
    // recorded changes.
    adapter->SetValue(5, 1.0, false);
    EXPECT_DOUBLE_EQ(graph.envelope->Point(1).y, 1.0);
    EXPECT_EQ(effect.changed.size(), 2u);

    // The editor's change goes back to the host through OnChange.
    adapter->AttachEditor();
    graph.MarkChanged(true);
    Pump();
    // Twenty values for an envelope of three points: the adapter sends more than the x and y of
    // one changed point.
    EXPECT_EQ(plugin.sent.size(), 20u);

    // A point the editor locked meanwhile is left alone.
    graph.envelope->Point(1).flags |= 0x40;
    adapter->SetValue(5, 0.0, false);
    EXPECT_DOUBLE_EQ(graph.envelope->Point(1).y, 1.0);
    // The editor paints under the ownLock of the graph, not under the effect lock stored in
    // graph.lock.
    ASSERT_EQ(editor->GetPaintLock(), &graph.ownLock);
    editor->RemoveGraph(&graph);
    // The editor stays after the graph: it must not keep painting under the graph's own lock.
    EXPECT_EQ(editor->GetPaintLock(), nullptr);
    EXPECT_EQ(graph.GetEditor(), nullptr);
    Picture(editor);
}

}  // namespace
