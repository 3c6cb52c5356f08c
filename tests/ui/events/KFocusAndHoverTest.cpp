// Focus, pointer owner and hover over the headless window system: the tab ring, which controls
// take the focus, the hover chain's enter and leave order, capture loss and the cursors.
#include <gtest/gtest.h>

#include "KEventsTestSupport.h"
#include "plugin/KAudioPlugin.h"

using namespace KEventsTest;

namespace
{

// Keeps the focus changes in their order. The leading space makes the words match after the id and
// not at its start.
Lines FocusLines(const Lines& lines)
{
    Lines kept;
    for (const std::string& line : lines)
        if (line.find(" gained") != std::string::npos || line.find(" lost") != std::string::npos)
            kept.push_back(line);
    return kept;
}

// root { a, b (disabled), c { d (no tab stop), e }, f (no input) }
struct Tree
{
    Recorder* root;
    Recorder *a, *b, *c, *d, *e, *f;
};

// Builds a tree in which a and e alone can take the focus. Each of the others is ruled out for one
// reason: disabled, no tab stop or no input.
class Focus : public Events
{
protected:
    Tree Build()
    {
        Tree t{};
        t.root = Root("root", 200, 100);
        t.root->SetTabStopFlag(false);
        // Tab and the arrows are handled by KControl, so the recorders have to pass on what they
        // do not claim.
        t.root->baseHandling = true;
        t.a = Child(t.root, "a", 0, 0, 10, 10);
        t.b = Child(t.root, "b", 20, 0, 10, 10);
        t.b->Enable(false);
        t.c = Child(t.root, "c", 40, 0, 50, 50);
        t.c->SetTabStopFlag(false);
        t.d = Child(t.c, "d", 0, 0, 10, 10);
        t.d->SetTabStopFlag(false);
        t.e = Child(t.c, "e", 20, 0, 10, 10);
        t.f = Child(t.root, "f", 100, 0, 10, 10);
        t.f->SetInputFlag(false);
        for (Recorder* r : {t.root, t.a, t.b, t.c, t.d, t.e, t.f})
            r->baseHandling = true;
        // Called after the last child was made, so that the ring holds all seven controls.
        t.root->BuildTabOrder();
        return t;
    }
};

// The ring also holds the controls that cannot take the focus. They are skipped when the focus
// moves, not left out when the ring is built.
TEST_F(Focus, TheTabRingHoldsTheWholeTreeInPreOrder)
{
    Tree t = Build();
    std::vector<KControl*> forward;
    KControl* c = t.root;
    // Eight steps over seven controls, so the last entry shows the ring closing at the root.
    for (int i = 0; i < 8; ++i, c = c->GetNextInTabOrder())
        forward.push_back(c);
    EXPECT_EQ(forward, (std::vector<KControl*>{t.root, t.a, t.b, t.c, t.d, t.e, t.f, t.root}));
    EXPECT_EQ(t.root->GetPreviousInTabOrder(), t.f);
    EXPECT_EQ(t.a->GetPreviousInTabOrder(), t.root);
}

TEST_F(Focus, TabWrapsFromTheLastFocusableControlToTheFirstSkippingTheOthers)
{
    Tree t = Build();
    EXPECT_EQ(t.e->SetFocus(), 1);
    Take();
    EXPECT_EQ(KeyDown(t.root, KWin::VK_TAB), 1);
    // After e come f, which takes no input, and the root, which is no tab stop. The first control
    // that can take the focus is a.
    EXPECT_EQ(t.root->GetFocusedControl(), t.a);
    EXPECT_EQ(FocusLines(Take()), (Lines{"e lost", "a gained"}));
    EXPECT_TRUE(t.a->HasFocus());
    EXPECT_FALSE(t.e->HasFocus());

    // Shift+Tab and the arrows go back, again past what cannot take the focus.
    struct Case
    {
        uint32_t key;
        bool shift;
        KControl* focused;
    };
    // Each case starts where the one before ended, beginning at a. With two focusable controls
    // every step lands on the other one, so the expected focus alternates: e, a, e, a, e. The
    // codes 0x25 to 0x28 are the left, up, right and down arrows.
    const Case cases[] = {
        {KWin::VK_TAB, true, t.e}, {0x25, false, t.a}, {0x28, false, t.e}, {0x27, false, t.a}, {0x26, false, t.e}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.key << c.shift);
        // Shift is read from the key state, so it is held around both the key down and the key up.
        if (c.shift)
            headless->Key(KWin::VK_SHIFT, true);
        EXPECT_EQ(KeyDown(t.root, c.key), 1);
        // The key up is claimed as well, although the focus has already moved.
        EXPECT_EQ(KeyUp(t.root, c.key), 1);
        if (c.shift)
            headless->Key(KWin::VK_SHIFT, false);
        EXPECT_EQ(t.root->GetFocusedControl(), c.focused);
    }
}

TEST_F(Focus, ControlsThatCannotTakeTheFocusGetNothing)
{
    Tree t = Build();
    t.a->SetFocus();
    Take();
    // One control for each reason: b is disabled, d has no tab stop and f takes no input. A
    // refused SetFocus returns 0 and leaves the focus with a.
    for (Recorder* r : {t.b, t.d, t.f})
    {
        SCOPED_TRACE(r->GetId().ToUTF8());
        EXPECT_FALSE(r->IsFocusable());
        EXPECT_EQ(r->SetFocus(), 0);
        EXPECT_EQ(t.root->GetFocusedControl(), t.a);
    }
    // Nor does the control that has it already.
    EXPECT_EQ(t.a->SetFocus(), 0);
    // Neither the refused calls nor the repeated one may send a "lost" or "gained".
    EXPECT_EQ(FocusLines(Take()), Lines{});
    // A hidden control or one without a size can take the focus only while its window is not shown.
    t.e->SetVisibleFlag(false);
    EXPECT_FALSE(t.e->IsFocusable());
    // The same control, still flagged as not visible, becomes focusable once the window is hidden.
    // This lets a focus be chosen before the window is shown.
    system->Hide(t.root);
    EXPECT_TRUE(t.e->IsFocusable());
}

TEST_F(Focus, HidingTheFocusedControlOrItsPanelMovesTheFocusOn)
{
    Tree t = Build();
    t.root->SetOpenFlag(true);
    t.e->SetFocus();
    Take();
    // The panel c holds e: hidden, neither it nor its children can keep or take the focus.
    t.c->SetVisible(false);
    // With c hidden, e is out as well, so a is the one control left that can take the focus.
    EXPECT_EQ(t.root->GetFocusedControl(), t.a);
    EXPECT_FALSE(t.e->IsFocusable());
    // Showing the panel again leaves the focus with a. It makes e available for the next step,
    // where a is hidden and e has to take over.
    t.c->SetVisible(true);
    t.a->SetVisible(false);
    EXPECT_EQ(t.root->GetFocusedControl(), t.e);
    EXPECT_EQ(FocusLines(Take()), (Lines{"e lost", "a gained", "a lost", "e gained"}));
}

TEST_F(Focus, DisablingTheFocusedControlOrItsPanelMovesTheFocusOn)
{
    struct Case
    {
        const char* what;
        // Pointers to members, because the cases are written before any tree exists. Each case
        // applies them to the tree it builds itself.
        Recorder* Tree::*disabled;
        Recorder* Tree::*focused;  // after the disabling
        Lines events;
    };
    // Disabling a control the focus is not in leaves the focus alone.
    const Case cases[] = {
        {"the focused control", &Tree::e, &Tree::a, Lines{"e lost", "a gained"}},
        {"its panel", &Tree::c, &Tree::a, Lines{"e lost", "a gained"}},
        {"another control", &Tree::a, &Tree::e, Lines{}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Tree t = Build();
        t.root->SetOpenFlag(true);
        t.e->SetFocus();
        // Drops the lines from the first SetFocus, so that what follows is caused by the disabling
        // alone.
        Take();
        (t.*c.disabled)->Enable(false);
        EXPECT_EQ(t.root->GetFocusedControl(), t.*c.focused);
        // Disabling the panel c gives the same lines as disabling e itself, since the focus lies
        // inside it. The panel never had the focus and gets no line.
        EXPECT_EQ(FocusLines(Take()), c.events);
        // Enabling it again gives nothing back by itself.
        (t.*c.disabled)->Enable(true);
        EXPECT_EQ(t.root->GetFocusedControl(), t.*c.focused);
        EXPECT_EQ(FocusLines(Take()), Lines{});
    }
}

// The search round the ring ends at the control it started from. Tab is still claimed, but a
// control that keeps the focus must not see it lost and gained again.
TEST_F(Focus, WithOneFocusableControlTabKeepsTheFocus)
{
    Recorder* root = Root("root", 200, 100);
    root->SetTabStopFlag(false);
    root->baseHandling = true;
    Recorder* only = Child(root, "only", 0, 0, 10, 10);
    only->baseHandling = true;
    root->BuildTabOrder();
    only->SetFocus();
    Take();
    EXPECT_EQ(KeyDown(root, KWin::VK_TAB), 1);
    EXPECT_EQ(root->GetFocusedControl(), only);
    EXPECT_EQ(FocusLines(Take()), Lines{});
}

TEST_F(Focus, APressFocusesTheControl)
{
    Tree t = Build();
    // Gives the focus a known place, so that the press on d can be seen to leave it there.
    t.a->SetFocus();
    Take();
    Mouse(t.root, KWin::WM_LBUTTONDOWN, 45, 5, KWin::MK_LBUTTON);  // on d: no tab stop
    EXPECT_EQ(t.root->GetFocusedControl(), t.a);
    Mouse(t.root, KWin::WM_LBUTTONUP, 45, 5);
    Mouse(t.root, KWin::WM_LBUTTONDOWN, 65, 5, KWin::MK_LBUTTON);  // on e
    EXPECT_EQ(t.root->GetFocusedControl(), t.e);
    Mouse(t.root, KWin::WM_LBUTTONUP, 65, 5);
    // In window coordinates d covers x 40 to 49 and e covers 60 to 69. The press on d changes
    // nothing, so the journal holds one change, from a to e.
    EXPECT_EQ(FocusLines(Take()), (Lines{"a lost", "e gained"}));
}

TEST_F(Events, LeavingTheWindowSendsMouseLeaveInnermostFirst)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* outer = Child(root, "outer", 10, 10, 100, 80);
    // Inner starts at 10 + 10 = 20 in the window and ends at 39, so the move to (25,25) is over
    // all three controls at once.
    Recorder* inner = Child(outer, "inner", 10, 10, 20, 20);
    Take();
    // Entered on the way down; the unclaimed move bubbles up.
    Mouse(root, KWin::WM_MOUSEMOVE, 25, 25);
    EXPECT_EQ(Take(), (Lines{"root enter", "outer enter", "inner enter", "inner move", "outer move", "root move"}));
    for (Recorder* r : {root, outer, inner})
        EXPECT_TRUE(r->GetHoveredFlag());
    Send(root, KWin::WM_MOUSELEAVE);
    // The reverse of the entering order: a control is left before the one that holds it.
    EXPECT_EQ(Take(), (Lines{"inner leave", "outer leave", "root leave"}));
    for (Recorder* r : {root, outer, inner})
        EXPECT_FALSE(r->GetHoveredFlag());
    EXPECT_EQ(root->GetHoveredChild(), nullptr);
    // The links from parent to hovered child are cleared too, at each level. A link left behind
    // would make the next move believe the child had been entered already.
    EXPECT_EQ(outer->GetHoveredChild(), nullptr);
}

TEST_F(Events, CaptureLossCancelsTheHoverAndThePointerOwner)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    Mouse(root, KWin::WM_MOUSEMOVE, 20, 20);
    Mouse(root, KWin::WM_LBUTTONDOWN, 20, 20, KWin::MK_LBUTTON);
    // Stops the test here if the press made no owner, since the checks below would then pass
    // without showing anything.
    ASSERT_TRUE(child->IsPointerOwner());
    Take();
    // The capture goes elsewhere while the pointer is outside the child.
    PointAt(root, 150, 80);
    // The window is told that it lost the capture, without any button release. Everything the
    // press had set up must be undone by this message alone.
    Send(root, KWin::WM_CAPTURECHANGED);
    const Lines lines = Take();
    // Has to stop the test when there are no lines, because front() on an empty vector is
    // undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "c leave");
    EXPECT_EQ(root->GetPointerPathChild(), nullptr);
    EXPECT_FALSE(child->IsPointerOwner());
    EXPECT_FALSE(child->GetHoveredFlag());
    EXPECT_FALSE(child->GetLeftPressedFlag());
    EXPECT_EQ(root->GetHoveredChild(), nullptr);
    // A later release is not taken for a click.
    Listen(child);
    // The point is inside the child and handlers are listening now, so just the cleared pressed
    // mark keeps this release from becoming a click.
    Mouse(root, KWin::WM_LBUTTONUP, 20, 20);
    EXPECT_EQ(Take("c click"), Lines{});
}

// The owner is stored as a path, each control pointing to the next one down: root to panel, panel
// to inner. Releasing at the top has to clear the links below it as well, and the window's
// capture.
TEST_F(Events, ReleasingThePointerAtTheRootDropsTheWholeOwnerPath)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* panel = Child(root, "panel", 0, 0, 100, 100);
    Recorder* inner = Child(panel, "inner", 10, 10, 20, 20);
    Mouse(root, KWin::WM_LBUTTONDOWN, 15, 15, KWin::MK_LBUTTON);
    ASSERT_TRUE(inner->IsPointerOwner());
    // As a window does when a move or resize starts.
    root->ReleasePointerOwner();
    EXPECT_EQ(root->GetPointerPathChild(), nullptr);
    EXPECT_EQ(panel->GetPointerPathChild(), nullptr);
    EXPECT_FALSE(inner->IsPointerOwner());
    EXPECT_EQ(headless->GetCapture(), 0u);
}

TEST_F(Events, FrameEdgesAndCornersShowTheSizeCursors)
{
    Recorder* root = Root("root", 200, 100);
    // The frame parts of a 6-pixel border.
    root->frameAt = [](int32_t x, int32_t y) -> int32_t {
        // The parts are combined as bits, so a point in a corner has two: (2,2) gives left and
        // top. The window is 200 by 100, hence the limits 194 and 94.
        int32_t part = 0;
        part |= x < 6 ? KControl::FrameLeft : 0;
        part |= x >= 194 ? KControl::FrameRight : 0;
        part |= y < 6 ? KControl::FrameTop : 0;
        part |= y >= 94 ? KControl::FrameBottom : 0;
        return part;
    };
    struct Case
    {
        int32_t x, y, cursor;
    };
    // The sides give 12, top and bottom 11, and all four corners the same 10. The point (100,50)
    // is inside the border and gives 0.
    const Case cases[] = {{2, 50, 12},   {197, 50, 12}, {100, 2, 11}, {100, 97, 11}, {2, 2, 10},
                          {197, 97, 10}, {2, 97, 10},   {197, 2, 10}, {100, 50, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        // Starts as something other than null, so that the check below proves GetCursor wrote to
        // it.
        void* handle = reinterpret_cast<void*>(1);
        EXPECT_EQ(root->GetCursor(c.x, c.y, &handle), c.cursor);
        EXPECT_EQ(handle, nullptr);
    }
}

TEST_F(Events, ControlsAnswerTheLinkCursorOrAskTheirParentWhenPassive)
{
    Recorder* root = Root("root", 200, 100);
    root->frameAt = [](int32_t x, int32_t) -> int32_t { return x < 6 ? KControl::FrameLeft : 0; };
    // The panel lies 2 pixels from the root's left edge, so its first 4 columns are over the
    // root's 6-pixel frame.
    Recorder* panel = Child(root, "panel", 2, 10, 100, 50);
    Recorder* link = Child(panel, "link", 10, 10, 20, 20);
    link->SetPressReportingFlag(true);
    struct Case
    {
        bool passive;
        int32_t x;
        int32_t cursor;
    };
    // The passive panel at x 1 lies at x 3 of the root: on its left edge.
    const Case cases[] = {{false, 1, 0}, {true, 1, 12}, {true, 50, 0}};
    for (const Case& c : cases)
    {
        panel->SetPassiveFlag(c.passive);
        EXPECT_EQ(panel->GetCursor(c.x, 5, nullptr), c.cursor);
    }
    // The link answers for itself, although its parent is passive at this point.
    EXPECT_EQ(link->GetCursor(0, 0, nullptr), 4);
}

TEST_F(Events, TheMousePositionCannotBeMovedInTabletMode)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    // Positions are relative to the child, both when setting and when reading, so the same 5 and 6
    // come back.
    EXPECT_TRUE(child->SetMousePosition(5, 6));
    int32_t x = 0, y = 0;
    child->GetMousePosition(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
    KSetTabletMode(true);
    EXPECT_FALSE(child->SetMousePosition(20, 20));
    // The mode is global, so it is switched off before the checks; otherwise a failing test would
    // leave it on for others.
    KSetTabletMode(false);
    child->GetMousePosition(x, y);
    // Still 5 and not 20: the refused call did not move the pointer.
    EXPECT_EQ(x, 5);
}

// The system itself can refuse to move the pointer. The return value has to say so, since a caller
// that trusted the new position would measure the next movement from the wrong point.
TEST_F(Events, ARefusedPointerMoveIsReportedSoDragsKeepTheirReference)
{
    Recorder* root = Root("root", 200, 100);
    Recorder* child = Child(root, "c", 10, 10, 50, 50);
    headless->SetWarpRefused(true);
    EXPECT_FALSE(child->SetMousePosition(20, 20));
    headless->SetWarpRefused(false);
    EXPECT_TRUE(child->SetMousePosition(20, 20));
}

TEST_F(Events, ModifierKeysComeFromTheKeyState)
{
    Recorder* root = Root("root", 200, 100);
    (void)root;
    // GetModifierKeys is static and no message is sent, so the answer can come from the key state
    // alone. With both keys held the two bits are combined.
    EXPECT_EQ(KControl::GetModifierKeys(), 0);
    headless->Key(KWin::VK_CONTROL, true);
    headless->Key(KWin::VK_SHIFT, true);
    EXPECT_EQ(KControl::GetModifierKeys(), KE::ModifierControl | KE::ModifierShift);
    headless->Key(KWin::VK_CONTROL, false);
    headless->Key(KWin::VK_SHIFT, false);
}

}  // namespace
