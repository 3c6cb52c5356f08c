// The shared widget window itself: a child laid out by a layout lands where the layout puts it,
// pointer input at window coordinates reaches it with the held modifiers, its timer ticks with
// the manual clock, and the picture shows what it painted.
#include <gtest/gtest.h>

#include <vector>

#include "common/KTestWidgetWindow.h"
#include "ui/controls/KSystemEvent.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

// A control that makes the window's work visible: it keeps the left button events it receives,
// counts its timer ticks and paints itself in one flat colour that a picture can be compared with.
class Probe : public KControl
{
public:
    Probe(KControl* parent, const char* id) : KControl(parent, KString::FromUTF8(id))
    {
        SetMinimalClientSize(20, 10);
        SetControlType(KControlTypeControl);
    }
    int32_t OnEvent(KSystemEvent& event) override
    {
        if (event.kind == KSystemEvent::LeftButtonDown || event.kind == KSystemEvent::LeftButtonUp)
            presses.push_back(event);
        // The event still goes to the base class, whose result is returned, so the probe observes
        // the input without claiming it.
        return KControl::OnEvent(event);
    }
    void OnTimer() override { ++ticks; }
    void Paint(KDrawer* drawer) override
    {
        // The rectangle is in the control's own coordinates with inclusive corners, hence the - 1.
        // Copy writes the colour without blending, so every pixel can be compared exactly.
        drawer->FillRectangle(KRect{0, 0, GetSizeX() - 1, GetSizeY() - 1}, 0xFF2040C0u, KColorOp::Copy);
    }
    std::vector<KSystemEvent> presses;
    int ticks = 0;
};

class WidgetWindow : public KTestWidgets::Fixture
{
};

TEST_F(WidgetWindow, AGridChildGetsInputTimerTicksAndIsPictured)
{
    KWindow* window = Window(60, 40);
    auto* grid = new KLayoutGrid(window, 1, 0);
    auto* probe = new Probe(window, "probe");
    grid->AttachControl(probe);
    Relayout();
    ASSERT_EQ(window->GetSizeX(), 60);
    ASSERT_EQ(window->GetSizeY(), 40);
    EXPECT_TRUE(probe->IsReallyVisible());
    const int32_t x = probe->GetWindowPositionX(), y = probe->GetWindowPositionY();
    ASSERT_GT(probe->GetSizeX(), 0);
    ASSERT_GT(probe->GetSizeY(), 0);

    // The offsets 2 and 3 differ so that swapped axes would show. One click yields two recorded
    // events, the press and the release.
    Click(x + 2, y + 3, KTestWidgets::Left, KTestWidgets::Ctrl);
    ASSERT_EQ(probe->presses.size(), 2u);
    EXPECT_EQ(probe->presses[0].kind, KSystemEvent::LeftButtonDown);
    EXPECT_EQ(probe->presses[0].x, x + 2) << "window coordinates";
    EXPECT_EQ(probe->presses[0].y, y + 3);
    EXPECT_NE(probe->presses[0].modifiers & KSystemEvent::ModifierControl, 0);
    EXPECT_EQ(probe->presses[1].kind, KSystemEvent::LeftButtonUp);
    EXPECT_EQ(KControl::GetModifierKeys() & KSystemEvent::ModifierControl, 0) << "Ctrl is let go after the step";

    probe->StartTimer(50);
    Advance(49);
    EXPECT_EQ(probe->ticks, 0);
    Advance(1);
    EXPECT_EQ(probe->ticks, 1);
    // The clock stands at 50 ms, so 100 more pass the ticks due at 100 and 150 and bring the count
    // to 3: one long step does not merge them.
    Advance(100);
    EXPECT_EQ(probe->ticks, 3);
    probe->StopTimer();
    Advance(100);
    EXPECT_EQ(probe->ticks, 3);

    // With a control given, the picture is cut to that control; without one, as further down, it
    // covers the whole window.
    KBitmap part = Picture(probe);
    ASSERT_EQ(part.GetWidth(), probe->GetSizeX());
    ASSERT_EQ(part.GetHeight(), probe->GetSizeY());
    for (int32_t py = 0; py < part.GetHeight(); ++py)
        for (int32_t px = 0; px < part.GetWidth(); ++px)
            ASSERT_EQ(part.At(px, py), 0xFF2040C0u) << px << ", " << py;
    KBitmap whole = Picture();
    EXPECT_EQ(whole.GetWidth(), 60);
    EXPECT_EQ(whole.GetHeight(), 40);
}

// Children of a description land where the grid puts them, in window coordinates, and input at
// a point reaches the control that lies there.
TEST_F(WidgetWindow, ALoadedGridPlacesItsChildrenInWindowCoordinates)
{
    KWindow* window = Window(80, 30);
    Load(R"(<w><grid columns="2"><control id="a" sizex="20" sizey="10" layoutratiox="0"/>
                <control id="b" sizex="20" sizey="10"/></grid></w>)");
    KControl* a = Find("a");
    KControl* b = Find("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(window->GetSizeX(), 80) << "the window keeps the test's size";
    EXPECT_EQ(window->GetSizeY(), 30);
    EXPECT_EQ(WindowOrigin(a).x, 0);
    EXPECT_EQ(WindowOrigin(a).y, 0);
    EXPECT_EQ(a->GetSizeX(), 20) << "layout ratio 0: no share of the spare width";
    // The first control covers columns 0 to 19, so the second may start at 20 at the earliest; the
    // comparison leaves room for a distance between columns.
    EXPECT_GT(WindowOrigin(b).x, a->GetSizeX() - 1);
    EXPECT_EQ(WindowOrigin(b).x + b->GetSizeX(), 80) << "b takes the rest of the row";
    // The hit test uses the same window coordinates as WindowOrigin, one pixel inside the
    // control's left edge.
    EXPECT_EQ(window->ControlAt(WindowOrigin(b).x + 1, 1), b);
}

}  // namespace
