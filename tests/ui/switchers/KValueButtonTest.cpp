// The value button through the real window procedure: which left clicks open the menu and which
// drag, the drag arithmetic and its edit gesture, step-on-click mode, the keys, wheel, cursors and
// help page.
#include <gtest/gtest.h>

#include <functional>

#include "KSwitchersTestSupport.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "ui/controls/KValueButton.h"
#include "ui/window/style/KStyleNames.h"

using namespace KSwitchersTest;
using namespace KTestWidgets;

namespace
{

using Button = Recorded<KValueButton>;

// The press point (60, 11) is the middle of the 120 by 22 control. A drag of 10 pixels up ends at
// y = 1, still inside the window.
constexpr int32_t Width = 120;
constexpr int32_t Height = 22;
constexpr int32_t X = 60;
constexpr int32_t Y = 11;

class ValueButton : public SwitchersFixture
{
protected:
    // The button comes back laid out and watched by the listener. Settings such as step-on-click
    // are applied by the tests afterwards, before the first input.
    Button* Make(KValue* value)
    {
        return Put<Button>(Width, Height, [value](KControl* parent) { return new Button(parent, "vb", value, true); });
    }
    // An unchecked cast, valid for buttons built over IntValue; NumberOf below is its counterpart
    // for Thousand.
    static int IntOf(Button* button) { return static_cast<KValueInt*>(button->GetValue())->GetValue(); }
    // Whole numbers of a value whose step is 1 (0 .. 1000): a count of steps moves it by as much.
    static double NumberOf(Button* button) { return static_cast<KValueDouble*>(button->GetValue())->GetValue(); }
    // A continuous value steps by a thousandth of its range, which is exactly 1 here. Expected
    // results can therefore be written as whole numbers: 500 plus 40 steps is 540.
    static KValueDouble* Thousand(double start)
    {
        return new KValueDouble(KValueVariable<double>::WithValue(start), 0.0, 1000.0);
    }
};

// ---------------------------------------------------------------- construction

TEST_F(ValueButton, IsAnEditFieldWithAFaintBar)
{
    // A range of 101 values, so the control is of the dragging kind, yet no drag is under way
    // before the first press.
    Button* button = Make(IntValue(0, 100, 50));
    EXPECT_EQ(button->GetControlType(), KControlTypeEdit);
    EXPECT_EQ(button->GetBarAlpha(), 50);
    EXPECT_TRUE(button->GetInteractiveFlag());
    EXPECT_TRUE(button->GetTabStopFlag());
    EXPECT_EQ(button->GetLayoutRatioY(), 0);
    EXPECT_EQ(button->GetStretchFlags(), 1);
    EXPECT_FALSE(button->GetStepOnClick());
    EXPECT_FALSE(button->GetDraggingFlag());
    EXPECT_TRUE(button->HasHelp());
    EXPECT_EQ(button->GetContent().GetText().ToUTF8(), "50");
}

// ---------------------------------------------------------------- left clicks: menu or drag

struct ClickCase
{
    const char* name;
    // Called inside the test, so that each run gets a fresh value; the parameter list itself is
    // built at registration.
    std::function<KValue*()> value;
    bool menuOnClick;
    // After a press, 2 pixels up, release; and after a plain click.
    int menusAfterDrag;
    // Normalized position from 0 to 1, not the value itself.
    double positionAfterDrag;
    Lines journalAfterDrag;
};

class ValueButtonClicks : public ValueButton, public ::testing::WithParamInterface<ClickCase>
{
};

// The number of values decides what the left button does. Both kinds get the same input, first a
// press with a short move and then a plain click, and the counters, position and journal tell them
// apart.
TEST_P(ValueButtonClicks, FewStepsOpenTheMenuManyStepsDrag)
{
    const ClickCase& c = GetParam();
    Button* button = Make(c.value());
    const double start = button->GetNormalized();
    EXPECT_EQ(button->GetMenuOnClick(), c.menuOnClick);

    Press(X, Y);
    // With many steps the drag starts at the press, before the pointer has moved. With few steps
    // it never starts.
    EXPECT_EQ(button->GetDraggingFlag(), !c.menuOnClick);
    // At four steps per pixel, 2 pixels up ask for 8 steps. Where a menu opens on click, the move
    // is ignored and the release leaves one menu request.
    Move(X, Y - 2);
    Release();
    EXPECT_EQ(button->menus, c.menusAfterDrag);
    EXPECT_NEAR(button->GetNormalized(), c.positionAfterDrag, 1e-9);
    EXPECT_EQ(listener.Take(), c.journalAfterDrag);

    // A plain click: the menu for few steps, nothing at all (but an empty gesture) for many.
    SingleClick(X, Y);
    // SingleClick lets the double-click time pass first. Otherwise this click could count as the
    // second half of a double click and ask for the value entry, which the check on entries below
    // rules out.
    EXPECT_EQ(button->menus, c.menusAfterDrag + (c.menuOnClick ? 1 : 0));
    EXPECT_NEAR(button->GetNormalized(), c.positionAfterDrag, 1e-9);
    // A press and release without movement still opens and closes an edit gesture on a dragging
    // button, with no notify between.
    const Lines click = c.menuOnClick ? Lines{} : Lines{"begin", "end"};
    EXPECT_EQ(listener.Take(), click);
    EXPECT_EQ(button->entries, 0);
    (void)start;
}

// The limit lies between 19 and 20 values. In the 20-value case the result is the integer 2 out of
// 0 to 19, which is 19 intervals, hence the position 2/19. The single-value range 5 to 5 reports
// position 0.
INSTANTIATE_TEST_SUITE_P(
    StepCounts, ValueButtonClicks,
    ::testing::Values(
        // 19 steps (0 .. 18): the menu, no drag; the drag moved nothing.
        ClickCase{"Steps19", [] { return IntValue(0, 18, 0); }, true, 1, 0.0, {}},
        // One step still has a menu.
        ClickCase{"Steps1", [] { return IntValue(5, 5, 5); }, true, 1, 0.0, {}},
        // 20 steps (0 .. 19): 2 pixels up ask for 8 steps, which an integer value takes as 2.
        ClickCase{"Steps20", [] { return IntValue(0, 19, 0); }, false, 0, 2.0 / 19.0, {"begin", "notify", "end"}},
        // Continuous (0 .. 1 by 0.001): 8 increments.
        ClickCase{"Continuous", [] { return ContinuousValue(0.0); }, false, 0, 0.008, {"begin", "notify", "end"}}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- relative drags

struct DragCase
{
    const char* name;
    int button;
    unsigned modifiers;
    // In window coordinates y grows downwards, so a negative dy is a move up and raises the value.
    int32_t dy;
    // The value after the move, starting from 500.
    int expected;
};

class ValueButtonDrags : public ValueButton, public ::testing::WithParamInterface<DragCase>
{
};

// Value and pointer are checked while the button is still down. The pointer has to be back at the
// press point after the move, so the next move is measured from there again and a long drag does
// not run into the screen edge.
TEST_P(ValueButtonDrags, StepsPerPixelAndThePointerGoesBack)
{
    const DragCase& c = GetParam();
    Button* button = Make(Thousand(500));
    Press(X, Y, c.button, c.modifiers);
    Move(X, Y + c.dy, c.modifiers);
    EXPECT_EQ(NumberOf(button), c.expected);
    EXPECT_EQ(Pointer().x, X);
    EXPECT_EQ(Pointer().y, Y);
    Release(c.button, c.modifiers);
    EXPECT_FALSE(button->GetDraggingFlag());
    EXPECT_EQ(listener.Take(), (Lines{"begin", "notify", "end"}));
}

// A plain left drag makes four steps per pixel: 10 up is 500 + 40 = 540. With Ctrl, or with the
// middle button, it is one step per pixel: 510. Ctrl does not make the middle button finer still,
// so 3 pixels down give 497.
INSTANTIATE_TEST_SUITE_P(Pixels, ValueButtonDrags,
                         ::testing::Values(DragCase{"LeftUp10", Left, NoModifiers, -10, 540},
                                           DragCase{"LeftDown10", Left, NoModifiers, 10, 460},
                                           DragCase{"CtrlLeftUp10", Left, Ctrl, -10, 510},
                                           DragCase{"MiddleUp10", Middle, NoModifiers, -10, 510},
                                           DragCase{"CtrlMiddleDown3", Middle, Ctrl, 3, 497}),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// The two upward moves add 5 * 4 = 20 each, because the pointer returns to the press point in
// between: 500, 520, 540. One begin and one end enclose both notifies, however many moves the drag
// has.
TEST_F(ValueButton, EachMoveIsOneChangeAndTheGestureBracketsThem)
{
    Button* button = Make(Thousand(500));
    Press(X, Y);
    Move(X, Y - 5);
    Move(X + 7, Y);  // sideways only: no change, no notify
    Move(X, Y - 5);
    Release();
    EXPECT_EQ(NumberOf(button), 540);
    EXPECT_EQ(listener.Take(), (Lines{"begin", "notify", "notify", "end"}));
}

TEST_F(ValueButton, WithoutPointerWarpsTheReferenceFollowsThePointer)
{
    Button* button = Make(Thousand(500));
    // Setting the pointer position now fails, so it stays where each move left it. The drag then
    // has to measure from the last pointer position.
    headless->SetWarpRefused(true);
    Press(X, Y);
    Move(X, Y - 5);
    Move(X, Y - 10);
    EXPECT_EQ(Pointer().y, Y - 10);
    Release();
    // 5 pixels from the press, then 5 from where the pointer stayed.
    EXPECT_EQ(NumberOf(button), 540);
}

TEST_F(ValueButton, ALostCaptureEndsTheDrag)
{
    Button* button = Make(Thousand(500));
    Press(X, Y);
    Move(X, Y - 1);
    // Capture is taken away with no button release, as when another window grabs the mouse. Pump
    // lets the resulting events run before the checks.
    headless->ReleaseCapture();
    Pump();
    EXPECT_FALSE(button->GetDraggingFlag());
    EXPECT_EQ(listener.Take(), (Lines{"begin", "notify", "end"}));
    // The drag is over, so this move must not add to the 504 left by the first pixel, and the late
    // release must not post a second end.
    Move(X, Y - 6);
    Release();
    EXPECT_EQ(NumberOf(button), 504);
    EXPECT_TRUE(listener.Take().empty());
}

// The capture holds a drag while the pointer is outside the window (no "mouse left" comes before
// the release), so the value follows it there; the release ends the drag, and later plain moves
// change nothing.
TEST_F(ValueButton, ADragOutsideTheWindowFollowsThePointerUntilTheRelease)
{
    Button* button = Make(Thousand(500));
    // With warps refused the pointer really stays above the window after the move instead of being
    // put back at the press point.
    headless->SetWarpRefused(true);
    Press(X, Y);
    Move(X, -30);
    EXPECT_TRUE(button->GetDraggingFlag());
    // The step of this value is 1, so the whole number holds it exactly and can be compared again
    // after the later moves.
    const int32_t outside = NumberOf(button);
    EXPECT_GT(outside, 500);
    Release();
    EXPECT_FALSE(button->GetDraggingFlag());
    Lines lines = listener.Take();
    // At least a begin, one notify and an end. It is an assertion because front and back must not
    // be called on an empty vector.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "begin");
    EXPECT_EQ(lines.back(), "end");
    Move(X, Y);
    Move(X, Y - 8);
    EXPECT_EQ(NumberOf(button), outside);
    EXPECT_TRUE(listener.Take().empty());
}

// A control that disappears in the middle of a drag must still close the gesture it opened.
// Nothing was moved, so the journal holds no notify.
TEST_F(ValueButton, HidingTheControlEndsTheDrag)
{
    Button* button = Make(Thousand(500));
    Press(X, Y);
    button->SetVisible(false);
    Pump();
    EXPECT_FALSE(button->GetDraggingFlag());
    EXPECT_EQ(listener.Take(), (Lines{"begin", "end"}));
}

// ---------------------------------------------------------------- step-on-click mode

struct StepCase
{
    const char* name;
    int start;
    int button;
    unsigned modifiers;
    int expected;
    int menus;
    Lines journal;
};

class ValueButtonStepMode : public ValueButton, public ::testing::WithParamInterface<StepCase>
{
};

// In this mode a left click goes to the next value and a right click to the previous one, both
// wrapping at the ends, and the reset to the default moves to Ctrl with the right button. None of
// it starts a drag or a gesture.
TEST_P(ValueButtonStepMode, ClicksCycleThroughTheSteps)
{
    const StepCase& c = GetParam();
    KValueInt* value = IntValue(0, 4, c.start);
    // The default lies inside the range and away from both ends, so a wrap to 0 or 4 cannot be
    // mistaken for a reset.
    value->defaultValue = 1;
    Button* button = Make(value);
    button->SetStepOnClick(true);
    SingleClick(X, Y, c.button, c.modifiers);
    EXPECT_EQ(IntOf(button), c.expected);
    EXPECT_EQ(button->menus, c.menus);
    EXPECT_FALSE(button->GetDraggingFlag());
    EXPECT_EQ(listener.Take(), c.journal);
}

// Values run from 0 to 4: left from 4 wraps to 0, right from 0 wraps to 4. Ctrl with right takes 3
// to the default 1, but when the value is already 1 nothing changes and nothing is posted. Ctrl
// with left leaves the value at 2 and asks for the menu.
INSTANTIATE_TEST_SUITE_P(Clicks, ValueButtonStepMode,
                         ::testing::Values(StepCase{"LeftNext", 0, Left, NoModifiers, 1, 0, {"notify"}},
                                           StepCase{"LeftWrapsToFirst", 4, Left, NoModifiers, 0, 0, {"notify"}},
                                           StepCase{"RightBack", 2, Right, NoModifiers, 1, 0, {"notify"}},
                                           StepCase{"RightWrapsToLast", 0, Right, NoModifiers, 4, 0, {"notify"}},
                                           StepCase{"CtrlRightResets", 3, Right, Ctrl, 1, 0, {"notify"}},
                                           StepCase{"CtrlRightAtDefault", 1, Right, Ctrl, 1, 0, {}},
                                           // Ctrl passes the step over to the menu of a value with few steps.
                                           StepCase{"CtrlLeftMenu", 2, Left, Ctrl, 2, 1, {}}),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Outside step mode the plain right button resets, here from 700 to 250. That is a single change
// with one notify and no begin or end.
TEST_F(ValueButton, RightClickResetsWithoutStepMode)
{
    KValueInt* value = IntValue(0, 1000, 700);
    value->defaultValue = 250;
    Button* button = Make(value);
    SingleClick(X, Y, Right);
    EXPECT_EQ(IntOf(button), 250);
    EXPECT_EQ(listener.Take(), (Lines{"notify"}));
}

// ---------------------------------------------------------------- value entry

struct EntryCase
{
    const char* name;
    bool entryEnabled;
    bool doubleClick;
    unsigned modifiers;
    int entries;
};

// The range used with these cases has 1001 values, so a left click would drag rather than open a
// menu, and the entry is the one dialog that can be asked for.
class ValueButtonEntry : public ValueButton, public ::testing::WithParamInterface<EntryCase>
{
};

// The value has to stay at 500 and no drag may remain active, whether or not the entry was
// requested.
TEST_P(ValueButtonEntry, ShiftClicksAndDoubleClicksOpenTheEntry)
{
    const EntryCase& c = GetParam();
    Button* button = Make(IntValue(0, 1000, 500));
    button->SetValueEntryEnabledFlag(c.entryEnabled);
    SingleClick(X, Y, Left, c.modifiers);
    // The second click follows without advancing the clock, so the system reports it as a double
    // click.
    if (c.doubleClick)
        Click(X, Y, Left, c.modifiers);
    EXPECT_EQ(button->entries, c.entries);
    // Counts requests made for the maximum instead of the value; these gestures must ask for the
    // value.
    EXPECT_EQ(button->maxEntries, 0);
    EXPECT_EQ(button->menus, 0);
    EXPECT_EQ(IntOf(button), 500);
    EXPECT_FALSE(button->GetDraggingFlag());
}

INSTANTIATE_TEST_SUITE_P(Gestures, ValueButtonEntry,
                         ::testing::Values(EntryCase{"DoubleClick", true, true, NoModifiers, 1},
                                           EntryCase{"DoubleClickWithoutEntry", false, true, NoModifiers, 0},
                                           EntryCase{"ShiftClick", true, false, Shift, 1},
                                           EntryCase{"ShiftClickWithoutEntry", false, false, Shift, 0},
                                           EntryCase{"PlainClick", true, false, NoModifiers, 0}),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- keys and wheel

struct KeyCase
{
    const char* name;
    uint32_t key;        // 0: the wheel
    int32_t wheelDelta;  // with key 0
    // The value after a single key press or wheel message, starting from 500.
    int expected;
};

class ValueButtonKeys : public ValueButton, public ::testing::WithParamInterface<KeyCase>
{
};

// One key or wheel message is one change: exactly one notify, without the begin and end that a
// drag posts. The focus is set and pumped first, since keys go to the focused control.
TEST_P(ValueButtonKeys, KeysAndWheelStepWithoutAGesture)
{
    const KeyCase& c = GetParam();
    Button* button = Make(Thousand(500));
    button->SetFocus();
    Pump();
    if (c.key != 0)
        KeyPress(c.key);
    else
        Wheel(X, Y, c.wheelDelta);
    EXPECT_EQ(NumberOf(button), c.expected);
    // The keys are the control's: the focus stays.
    EXPECT_TRUE(button->HasFocus());
    EXPECT_EQ(listener.Take(), (Lines{"notify"}));
}

// The keys are virtual key codes. Arrows step by 1, Home and End jump to 0 and 1000. One notch of
// 120 is one step and -240 is two, giving 498 with a single notify. A quarter notch of 30 still
// makes one full step, to 501.
INSTANTIATE_TEST_SUITE_P(Keys, ValueButtonKeys,
                         ::testing::Values(KeyCase{"End", 35, 0, 1000}, KeyCase{"Home", 36, 0, 0},
                                           KeyCase{"Left", 37, 0, 499}, KeyCase{"Down", 40, 0, 499},
                                           KeyCase{"Up", 38, 0, 501}, KeyCase{"Right", 39, 0, 501},
                                           KeyCase{"WheelNotch", 0, 120, 501}, KeyCase{"WheelTwoBack", 0, -240, 498},
                                           KeyCase{"WheelFine", 0, 30, 501}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// The value already stands at its maximum of 100, so neither Up (38) nor End (35) can change it,
// and no notify may follow.
TEST_F(ValueButton, AKeyThatChangesNothingPostsNothing)
{
    Button* button = Make(IntValue(0, 100, 100));
    button->SetFocus();
    Pump();
    KeyPress(38);
    KeyPress(35);
    EXPECT_EQ(IntOf(button), 100);
    EXPECT_TRUE(listener.Take().empty());
}

// Unlike the knob, the value button keeps what a drag did: Escape restores nothing.
TEST_F(ValueButton, EscapeDuringADragKeepsTheValue)
{
    Button* button = Make(Thousand(500));
    // Escape would otherwise be free to close the window during the drag.
    TheWindow()->SetCloseOnEscapeFlag(false);
    Press(X, Y);
    Move(X, Y - 5);
    KeyPress(27);
    // The drag goes on after Escape and ends normally with the release. The 5 pixels moved before
    // it keep their 20 steps, hence 520.
    EXPECT_TRUE(button->GetDraggingFlag());
    Release();
    EXPECT_EQ(NumberOf(button), 520);
    EXPECT_EQ(listener.Take(), (Lines{"begin", "notify", "end"}));
}

// ---------------------------------------------------------------- cursors

struct CursorCase
{
    const char* name;
    // Number of values, as the range made from it is 1 to steps.
    int steps;  // 0: continuous
    bool stepOnClick;
    bool entryEnabled;
    // Modifier keys held while the cursor is asked for. They are set after the press, so they do
    // not affect how the drag starts.
    unsigned held;
    bool dragging;
    int32_t cursor;
};

class ValueButtonCursors : public ValueButton, public ::testing::WithParamInterface<CursorCase>
{
};

// The cursor announces what a left click would do: link where it opens a menu, steps or opens the
// entry, up-down where it would drag, and the hollow one during a drag.
TEST_P(ValueButtonCursors, LinkWhereAClickActsElseTheDragCursors)
{
    const CursorCase& c = GetParam();
    // The two branches yield different pointer types; casting one to the base class lets the
    // conditional compile.
    Button* button = Make(c.steps > 0 ? static_cast<KValue*>(IntValue(1, c.steps, 1)) : ContinuousValue(0.5));
    button->SetStepOnClick(c.stepOnClick);
    button->SetValueEntryEnabledFlag(c.entryEnabled);
    if (c.dragging)
        Press(X, Y, Middle);
    SetModifiers(c.held);
    // Starts non-null so that the check below proves GetCursor has cleared it.
    void* handle = reinterpret_cast<void*>(1);
    EXPECT_EQ(button->GetCursor(X, Y, &handle), c.cursor);
    EXPECT_EQ(handle, nullptr);
    // Ends the drag before the fixture is torn down, so no capture outlives the case.
    if (c.dragging)
        Release(Middle);
}

// 20 values drag and 19 open the menu, the same limit as for clicks. Step-on-click gives the link
// cursor even over a continuous value. Shift does so if the entry is enabled; with it disabled the
// drag cursor stays.
INSTANTIATE_TEST_SUITE_P(
    Cursors, ValueButtonCursors,
    ::testing::Values(CursorCase{"Drags", 20, false, true, NoModifiers, false, KStdCursorArrowUpDown},
                      CursorCase{"Dragging", 0, false, true, NoModifiers, true, KStdCursorHollow},
                      CursorCase{"MenuOnClick", 19, false, true, NoModifiers, false, KStdCursorLink},
                      CursorCase{"StepOnClick", 0, true, true, NoModifiers, false, KStdCursorLink},
                      CursorCase{"ShiftForEntry", 0, false, true, Shift, false, KStdCursorLink},
                      CursorCase{"ShiftWithoutEntry", 0, false, false, Shift, false, KStdCursorArrowUpDown}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- help

TEST_F(ValueButton, HelpPageHasTheEntryLineOnlyWithTheEntry)
{
    Button* button = Make(IntValue(0, 100, 50));
    // One button serves both passes, so the second also shows that switching the entry off takes
    // its line out of the help again.
    for (const bool entry : {true, false})
    {
        button->SetValueEntryEnabledFlag(entry);
        // A new page for each pass, so the item count belongs to one call of GetHelpText.
        KXMLItem page("help");
        button->GetHelpText(&page);
        EXPECT_EQ(page.GetAttributeOrDefault("controlname", KString()).ToUTF8(), "Value button");
        EXPECT_EQ(page.GetAttributeOrDefault("control", KString()).ToUTF8(),
                  "Value button is an alternative to the tracker and its main advantage is that it is very small. "
                  "In some cases the button simply serves as a clickable item and a menu is shown when clicked. "
                  "However mouse wheel and other controls still do work.");
        // The entry line comes last, which leaves items 0 to 3 at the same index in both passes.
        // The count is asserted because the items are dereferenced next.
        ASSERT_EQ(page.GetSubItemCount(), entry ? 5 : 4);
        EXPECT_EQ(page.GetSubItemAt(0)->GetText().ToUTF8(),
                  "<control>Click/drag using left mouse button</control> to change the value.");
        EXPECT_EQ(page.GetSubItemAt(1)->GetText().ToUTF8(),
                  "<control>Right mouse button</control> selects default value.");
        EXPECT_EQ(page.GetSubItemAt(2)->GetText().ToUTF8(),
                  "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using "
                  "<control>middle mouse button</control> or using <control>left mouse button while holding "
                  "Ctrl</control> modifies the value more accurately.");
        EXPECT_EQ(page.GetSubItemAt(3)->GetText().ToUTF8(),
                  "<control>Home key</control> configures minimal possible value, conversely <control>end "
                  "key</control> setups a maximal one.");
        if (entry)
        {
            EXPECT_EQ(page.GetSubItemAt(4)->GetText().ToUTF8(),
                      "<control>Shift + left mouse button</control> or <control>double-click using left mouse "
                      "button</control> lets you edit the value as text.");
        }
    }
}

}  // namespace
