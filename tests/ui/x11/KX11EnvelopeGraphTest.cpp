// The envelope graph in a real window on a virtual X server: a point dragged with XTEST (xdotool),
// plainly and with Shift held, ends where the same gesture posted as window messages to the same
// window puts it, so the X11 back end hands the graph the positions, buttons and modifiers the
// gestures are written against.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/x11/KX11TestSupport.h"

namespace
{

using namespace KX11Test;

// Counts the button releases that reach it.
class CountingEditor : public KGraphEditor
{
public:
    using KGraphEditor::KGraphEditor;
    int32_t OnEvent(KSystemEvent& event) override
    {
        if (event.kind == KSystemEvent::LeftButtonUp)
            ++releases;
        return KGraphEditor::OnEvent(event);
    }
    int releases = 0;
};

struct Position
{
    double x, y;
};

class X11EnvelopeGraph : public X11Controls
{
protected:
    void SetUp() override
    {
        X11Controls::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        root = MakeRoot("envelope", 100, 100, 320, 220);
        root->passOn = true;
        editor = new CountingEditor(root, KString("graph"));
        root->SetClientControl(editor);
        root->SetMinimalSizesDetectedFlag(false);
        root->RelayoutWindow();
        Reset();
        editor->AddGraph(&graph, true);
        root->Invalidate();
        Pump(50);
        ASSERT_FALSE(editor->plotRect.IsEmpty());
    }
    void TearDown() override
    {
        if (editor != nullptr)
        {
            editor->RemoveGraph(&graph);
            graph.DetachEditor(editor);
        }
        X11Controls::TearDown();
    }

    void Reset()
    {
        KEnvelope& e = *graph.GetEnvelope();
        e.ClearPoints();
        e.AddPoint(0.0, 0.5);
        e.AddPoint(0.3, 0.3);
        e.AddPoint(0.7, 0.6);
        e.AddPoint(1.0, 0.4);
        e.DeselectAll();
    }
    std::vector<Position> Points()
    {
        std::vector<Position> out;
        const KEnvelope& e = *graph.GetEnvelope();
        for (int i = 0; i < e.Count(); ++i)
            out.push_back({e.Point(i).x, e.Point(i).y});
        return out;
    }

    // Root-window coordinates of an envelope position (the point's own hit pixel).
    KPoint At(double x, double y) const
    {
        return KPoint{editor->GetWindowPositionX() + graph.HitColumn(x),
                      editor->GetWindowPositionY() + graph.HitRow(y)};
    }

    // The gesture through the X server: press at from, move to to, release, Shift held or not.
    void DragWithXTest(KPoint from, KPoint to, bool shift)
    {
        const KWin::Rect r = x11->GetWindowRect(system->GetHandle(root));
        auto move = [&](KPoint p) {
            return "mousemove --sync " + std::to_string(r.left + p.x) + " " + std::to_string(r.top + p.y) + " ";
        };
        const KPoint middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
        std::string gesture = move(from);
        if (shift)
            gesture += "keydown Shift_L ";
        gesture += "mousedown 1 " + move(middle) + move(to) + "mouseup 1 ";
        if (shift)
            gesture += "keyup Shift_L";
        const int before = editor->releases;
        Run("xdotool " + gesture);
        ASSERT_TRUE(PumpUntil([&] { return editor->releases > before; }));
        Pump(30);
    }

    // The same gesture as messages posted to the window.
    void DragWithMessages(KPoint from, KPoint to, bool shift)
    {
        const KWin::Handle window = system->GetHandle(root);
        const uintptr_t keys = shift ? uintptr_t(KWin::MK_SHIFT) : uintptr_t(0);
        auto post = [&](uint32_t message, uintptr_t wParam, KPoint p) {
            const intptr_t lParam = intptr_t((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x));
            ASSERT_TRUE(x11->PostMessage(window, message, wParam, lParam));
        };
        const KPoint middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
        const int before = editor->releases;
        post(KWin::WM_MOUSEMOVE, keys, from);
        post(KWin::WM_LBUTTONDOWN, keys | KWin::MK_LBUTTON, from);
        post(KWin::WM_MOUSEMOVE, keys | KWin::MK_LBUTTON, middle);
        post(KWin::WM_MOUSEMOVE, keys | KWin::MK_LBUTTON, to);
        post(KWin::WM_LBUTTONUP, keys, to);
        ASSERT_TRUE(PumpUntil([&] { return editor->releases > before; }));
        Pump(30);
    }

    RecordingControl* root = nullptr;
    CountingEditor* editor = nullptr;
    KEnvelopeGraph graph;
};

TEST_F(X11EnvelopeGraph, XTestDragsGiveTheEnvelopeOfPostedMessages)
{
    struct Row
    {
        const char* name;
        Position point;
        int dx, dy;
        bool shift;
    };
    // Each gesture starts on a point of its own, so no two presses make a double click.
    const Row rows[] = {
        {"plain drag", {0.3, 0.3}, 37, -29, false},
        {"fine drag with Shift", {0.7, 0.6}, -45, 33, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Reset();
        const KPoint from = At(row.point.x, row.point.y);
        const KPoint to{from.x + row.dx, from.y + row.dy};
        DragWithXTest(from, to, row.shift);
        const std::vector<Position> real = Points();
        Reset();
        DragWithMessages(from, to, row.shift);
        const std::vector<Position> posted = Points();
        ASSERT_EQ(real.size(), posted.size());
        for (size_t i = 0; i < real.size(); ++i)
        {
            // Shift steps add up per pointer move; the X server may report more moves than two.
            EXPECT_NEAR(real[i].x, posted[i].x, 1e-12) << i;
            EXPECT_NEAR(real[i].y, posted[i].y, 1e-12) << i;
        }
        ASSERT_EQ(posted.size(), 4u);
        const Position dragged = posted[row.shift ? 2 : 1];
        if (row.shift)
        {
            // 0.0001 of the range per pixel.
            EXPECT_NEAR(dragged.x, row.point.x + row.dx * 0.0001, 1e-12);
            EXPECT_NEAR(dragged.y, row.point.y - row.dy * 0.0001, 1e-12);
        }
        else
        {
            // The point follows the pointer's value position.
            EXPECT_NEAR(dragged.x, graph.ValueX(to.x - editor->GetWindowPositionX()), 1e-12);
            EXPECT_NEAR(dragged.y, graph.ValueY(to.y - editor->GetWindowPositionY()), 1e-12);
        }
    }
}

}  // namespace
