// The envelope graph between two threads: a host thread writes and reads the points through the
// envelope graph's parameter adapter under the effect's lock (which is the graph's point lock),
// while the user-interface thread drags, inserts and removes points with posted messages and
// paints. The envelope stays ordered and finite, the change events arrive posted on the
// user-interface thread, OnChange before OnChangeNotify. The thread sanitizer build runs this.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "common/KTestObjectParameters.h"
#include "common/KTestWidgetWindow.h"
#include "core/KLock.h"
#include "plugin/KObjectParameters.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

class CountingRegistry : public KAutomationRegistry
{
public:
    void SendAutomationToHost(int32_t, double value) override
    {
        if (!std::isfinite(value) || value < 0.0 || value > 1.0)
            ++badValues;
        ++sent;
    }
    std::atomic<int> sent{0};
    std::atomic<int> badValues{0};
};

using KTestObjectParameters::LockedEffect;

// Which events arrived, in order, and on which thread.
class ChangeRecorder : public KEventTarget
{
public:
    void OnChange(KOnNotifyParams*) { Note(1); }
    void OnChangeNotify(KOnNotifyParams*) { Note(2); }
    void Note(int which)
    {
        order.push_back(which);
        if (std::this_thread::get_id() != owner)
            ++foreignThread;
    }
    std::thread::id owner = std::this_thread::get_id();
    std::vector<int> order;
    int foreignThread = 0;
};

class EnvelopeThreads : public KTestWidgets::Fixture
{
protected:
    void SetUp() override
    {
        KTestWidgets::Fixture::SetUp();
        KWindow* window = Window(260, 180);
        editor = new KGraphEditor(window, KString("graph"));
        window->SetClientControl(editor);
        Relayout();
        KEnvelope& e = *graph.GetEnvelope();
        e.AddPoint(0.0, 0.5).flags |= 0x03;  // end points fixed in both axes
        e.AddPoint(0.3, 0.2);
        e.AddPoint(0.6, 0.7);
        e.AddPoint(1.0, 0.5).flags |= 0x03;
        graph.lock = &effect.lock;
        editor->AddGraph(&graph, true);
        graph.OnChange.AddHandler(&recorder, &ChangeRecorder::OnChange);
        graph.OnChangeNotify.AddHandler(&recorder, &ChangeRecorder::OnChangeNotify);
        Pump();

        info.type = KSpecialParameterInfo::EnvelopeGraph;
        info.name = "Envelope";
        info.identifier1 = "Band";
        info.identifier2 = "Env";
        info.object = static_cast<KEnvelopeGraphBase*>(&graph);
        editorSlot = editor;
        info.editor = &editorSlot;
        ASSERT_EQ(KSpecialParameterFactory::CreateAdapters(registry, info, &effect, "P", false), 1);
        registry.RebuildAutomationIndex();
        adapter = registry.GetAdapter(0);
        ASSERT_NE(adapter, nullptr);
        adapter->AttachEditor();
    }
    void TearDown() override
    {
        editor->RemoveGraph(&graph);
        graph.DetachEditor(editor);
        KTestWidgets::Fixture::TearDown();
    }

    // Window coordinates of an envelope position in the unzoomed view.
    int32_t WindowX(double x) const
    {
        const KRect& p = editor->plotRect;
        return editor->GetWindowPositionX() + int32_t(std::lround(p.left + x * (p.right - p.left)));
    }
    int32_t WindowY(double y) const
    {
        const KRect& p = editor->plotRect;
        return editor->GetWindowPositionY() + int32_t(std::lround(p.bottom + y * (p.top - p.bottom)));
    }

    void Later(uint32_t ms)
    {
        headless->AdvanceTime(ms);
        Pump();
    }

    void ExpectSoundEnvelope()
    {
        KScopedLock hold(effect.lock);
        const KEnvelope& e = *graph.GetEnvelope();
        ASSERT_GE(e.Count(), 2);
        for (int i = 0; i < e.Count(); ++i)
        {
            const KEnvelopePoint& p = e.Point(i);
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
            EXPECT_GE(p.x, e.xMin);
            EXPECT_LE(p.x, e.xMax);
            EXPECT_GE(p.y, e.yMin);
            EXPECT_LE(p.y, e.yMax);
            if (i > 0)
            {
                EXPECT_LE(e.Point(i - 1).x, p.x) << i;
            }
        }
    }

    LockedEffect effect;
    CountingRegistry registry;
    KSpecialParameterInfo info;
    KObject* editorSlot = nullptr;
    KAutomationAdapter* adapter = nullptr;
    KGraphEditor* editor = nullptr;
    KEnvelopeGraph graph;
    ChangeRecorder recorder;
};

TEST_F(EnvelopeThreads, HostWritesWhileTheEditorDragsInsertsRemovesAndPaints)
{
    std::atomic<bool> stop{false};
    std::atomic<int> hostRounds{0};
    std::thread host([&] {
        // Every field of the first five points, written and read back as a host automates them.
        uint32_t state = 12345;
        while (!stop.load())
        {
            for (int32_t index = 0; index < adapter->count; ++index)
            {
                state = state * 1664525u + 1013904223u;
                adapter->SetValue(index, double(state >> 8) / double(1u << 24), false);
                const double v = adapter->GetValue(index);
                if (!std::isfinite(v) || v < 0.0 || v > 1.0)
                    registry.badValues++;
            }
            ++hostRounds;
        }
    });
    // Each round waits (without a clock) until the host has run again, so the two really overlap.
    auto awaitHost = [&](int since) {
        while (hostRounds.load() == since)
            std::this_thread::yield();
    };

    for (int round = 0; round < 12; ++round)
    {
        const int since = hostRounds.load();
        // Drag the second point wherever it is now.
        double px = 0.0, py = 0.0;
        {
            KScopedLock hold(effect.lock);
            px = graph.GetEnvelope()->Point(1).x;
            py = graph.GetEnvelope()->Point(1).y;
        }
        Press(WindowX(px), WindowY(py));
        for (int step = 1; step <= 6; ++step)
            Move(WindowX(px) + 3 * step, WindowY(py) - 2 * step);
        Release();
        KBitmap shown = Picture(editor);
        EXPECT_GT(shown.GetWidth(), 0);

        // A double click in an empty spot inserts a point; a double click on it removes it again.
        const int32_t ix = WindowX(0.85), iy = WindowY(0.1 + 0.05 * (round % 4));
        Click(ix, iy);
        Click(ix, iy);
        Later(600);  // past the double-click time, so the next click starts afresh
        Click(ix, iy);
        Click(ix, iy);
        Later(600);
        Picture(editor);
        awaitHost(since);
    }
    stop = true;
    host.join();
    Pump();

    ExpectSoundEnvelope();
    EXPECT_EQ(registry.badValues.load(), 0);
    EXPECT_GT(effect.changed.load(), 0);
    // The gestures' changes arrived posted, on this thread, each OnChange followed by OnChangeNotify.
    ASSERT_FALSE(recorder.order.empty());
    EXPECT_EQ(recorder.foreignThread, 0);
    ASSERT_EQ(recorder.order.size() % 2, 0u);
    for (size_t i = 0; i < recorder.order.size(); i += 2)
    {
        EXPECT_EQ(recorder.order[i], 1) << i;
        EXPECT_EQ(recorder.order[i + 1], 2) << i;
    }
    // The adapter relayed the editor's changes to the host.
    EXPECT_GT(registry.sent.load(), 0);
}

TEST_F(EnvelopeThreads, ChangeHandlersRunOutsideThePointLock)
{
    // A handler that takes the point lock from another thread would deadlock if the gesture still
    // held it when the handler ran; posted events run after the gesture let it go.
    struct Prober : KEventTarget
    {
        void OnChange(KOnNotifyParams*)
        {
            std::thread other([this] {
                // A try (time-out 0), so a lock still held fails the test instead of hanging it.
                if (lock->Lock(0) == 0)
                {
                    ++taken;
                    lock->Unlock();
                }
                else
                    ++refused;
            });
            other.join();
        }
        KSynchronizer* lock = nullptr;
        int taken = 0;
        int refused = 0;
    } prober;
    prober.lock = &effect.lock;
    graph.OnChange.AddHandler(&prober, &Prober::OnChange);
    KEnvelopePoint* second = nullptr;
    {
        KScopedLock hold(effect.lock);
        second = &graph.GetEnvelope()->Point(1);
    }
    Press(WindowX(second->x), WindowY(second->y));
    Move(WindowX(second->x) + 5, WindowY(second->y) - 5);
    Release();
    EXPECT_GT(prober.taken, 0);
    EXPECT_EQ(prober.refused, 0);
    graph.OnChange.DetachTarget(&prober);
}

}  // namespace
