// The switcher through the real window procedure: its two repeating arrows, the menu on a click or
// Enter over a stepped value only, Up, Down and the wheel, the repeat of a held arrow on the manual
// clock, cursors, help, and the loader's "switcher" element.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "KSwitchersTestSupport.h"
#include "io/KXMLItem.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KControlHelp.h"
#include "ui/controls/KSwitcher.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

using namespace KSwitchersTest;
using namespace KTestWidgets;

namespace
{

using Switcher = Recorded<KSwitcher>;

// Window and control share this size, since Put makes the control the client of a window this
// large. The layout test relies on it: the up arrow has to end exactly at x = 120.
constexpr int32_t Width = 120;
constexpr int32_t Height = 22;
// A point on the text, left of both arrows.
constexpr int32_t TextX = 20;
constexpr int32_t Y = 11;

// Windows virtual key codes, handed to KeyPress as plain numbers.
constexpr uint32_t VkEnter = 13;
constexpr uint32_t VkUp = 38;
constexpr uint32_t VkDown = 40;

class SwitcherTest : public SwitchersFixture
{
protected:
    // Put has laid the control out and hooked up the listener by the time this returns, so arrow
    // positions can be read at once and later events land in the journal.
    Switcher* Make(KValue* value)
    {
        return Put<Switcher>(Width, Height,
                             [value](KControl* parent) { return new Switcher(parent, "sw", value, true); });
    }
    // The centre of an arrow in window coordinates.
    static KPoint Centre(const KControl* arrow)
    {
        // Position and size come from the last layout, so the centre is meaningful once Put or
        // Load has placed the arrows.
        return KPoint{arrow->GetWindowPositionX() + arrow->GetEffectiveWidth() / 2,
                      arrow->GetWindowPositionY() + arrow->GetEffectiveHeight() / 2};
    }
    void ClickArrow(const KControl* arrow)
    {
        // SingleClick first moves the clock past the double-click time, so several ClickArrow
        // calls in one test stay separate single clicks.
        const KPoint at = Centre(arrow);
        SingleClick(at.x, at.y);
    }
    // The cast is unchecked: call this for a switcher built over NameValue, not over an int, a
    // double or no value.
    static int IndexOf(Switcher* s) { return static_cast<KValueNameList*>(s->GetValue())->GetIndex(); }
};

// ---------------------------------------------------------------- construction

TEST_F(SwitcherTest, HasTwoRepeatingArrowsAtItsRightEnd)
{
    // Index 2 of the five names is "Medium", the text expected below.
    Switcher* s = Make(NameValue(2));
    EXPECT_EQ(s->GetControlType(), KControlTypeSwitcher);
    EXPECT_EQ(s->GetBarAlpha(), 0);
    EXPECT_TRUE(s->GetTabStopFlag());
    EXPECT_EQ(s->GetLayoutRatioY(), 0);
    EXPECT_EQ(s->GetStretchFlags(), 1);
    EXPECT_EQ(s->GetContent().GetText().ToUTF8(), "Medium");

    // Both pointers and the child count are asserted rather than expected, because the lines after
    // them dereference the arrows and index the children.
    KRepeaterButton* up = s->GetUpButton();
    KRepeaterButton* down = s->GetDownButton();
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    ASSERT_EQ(s->GetChildCount(), 2);
    EXPECT_EQ(s->GetChild(0), up);
    EXPECT_EQ(s->GetChild(1), down);
    EXPECT_EQ(up->GetId().ToUTF8(), "Up");
    EXPECT_EQ(down->GetId().ToUTF8(), "Down");
    // The up arrow carries the right-pointing icon and the down arrow the left-pointing one, as
    // they sit side by side. The first pair spells out its type so that the list's element type
    // can be deduced; the second converts to it.
    for (const auto& [arrow, icon] : {std::pair<KRepeaterButton*, int>{up, KStdIconRight}, {down, KStdIconLeft}})
    {
        EXPECT_EQ(arrow->GetControlType(), KControlTypeNoBackground);
        EXPECT_TRUE(arrow->GetUseParentHelpFlag());
        EXPECT_EQ(arrow->GetContent()->pictureKind, KContentData::PictureStdIcon);
        EXPECT_EQ(arrow->GetContent()->pictureNumber, icon);
        // An arrow without width would have no area to click, and Centre would return a point on
        // its edge.
        EXPECT_GT(arrow->GetEffectiveWidth(), 0);
    }
    // One right-side layout each, the up arrow's first: it takes the right edge.
    ASSERT_EQ(s->GetLayouts().Count(), 2);
    EXPECT_NE(dynamic_cast<KLayoutRight*>(s->GetLayouts()[0]), nullptr);
    EXPECT_EQ(s->GetLayouts()[0]->GetControls()[0], up);
    EXPECT_EQ(s->GetLayouts()[1]->GetControls()[0], down);
    // The up arrow touches the right edge of the 120 pixel control, and the down arrow may end at
    // most where the up arrow starts, so the two never overlap.
    EXPECT_EQ(up->GetWindowPositionX() + up->GetEffectiveWidth(), Width);
    EXPECT_LE(down->GetWindowPositionX() + down->GetEffectiveWidth(), up->GetWindowPositionX());
    // The arrows lie outside the switcher's control rectangle, which ends where its side layouts
    // begin; the pointer reaches them all the same.
    EXPECT_LT(s->GetControlRect().right, down->GetWindowPositionX());
    // Hit testing at the centres has to find the arrows themselves, while the text point still
    // belongs to the switcher. The other tests click and turn the wheel at these same points.
    EXPECT_EQ(TheWindow()->ControlAt(Centre(up).x, Centre(up).y), up);
    EXPECT_EQ(TheWindow()->ControlAt(Centre(down).x, Centre(down).y), down);
    EXPECT_EQ(TheWindow()->ControlAt(TextX, Y), s);
}

// ---------------------------------------------------------------- menu and cursor

struct MenuCase
{
    const char* name;
    // A factory, not a pointer: the parameter list is built when the tests are registered, while
    // the value is made inside the running test for its own switcher.
    std::function<KValue*()> value;
    bool stepped;
};

class SwitcherMenu : public SwitcherTest, public ::testing::WithParamInterface<MenuCase>
{
};

// The counter runs through both requests: for a stepped value the click makes it 1 and Enter makes
// it 2, while for a continuous value it stays 0 after each. The click also has to give the
// switcher the focus, without which Enter would not reach it.
TEST_P(SwitcherMenu, OnlyASteppedValueHasTheMenuAndTheLinkCursor)
{
    const MenuCase& c = GetParam();
    Switcher* s = Make(c.value());
    SingleClick(TextX, Y);
    EXPECT_EQ(s->menus, c.stepped ? 1 : 0);
    EXPECT_TRUE(s->HasFocus());
    KeyPress(VkEnter);
    EXPECT_EQ(s->menus, c.stepped ? 2 : 0);
    // A non-null start value shows that GetCursor really clears the handle; starting from null,
    // the check would pass even if it never wrote there.
    void* handle = reinterpret_cast<void*>(1);
    const int32_t cursor = s->GetCursor(TextX, Y, &handle);
    EXPECT_EQ(handle, nullptr);
    if (c.stepped)
        EXPECT_EQ(cursor, KStdCursorLink);
    else
    {
        // The qualified call bypasses the override, so the expected cursor is whatever the base
        // class answers. The second check makes sure that this is not the link cursor as well.
        EXPECT_EQ(cursor, s->KControl::GetCursor(TextX, Y, nullptr));
        EXPECT_NE(cursor, KStdCursorLink);
    }
    // Nothing of it is a change.
    EXPECT_TRUE(listener.Take().empty());
}

// The integer case has 41 values (0 to 40) and still gets its menu on a plain click, whereas the
// value button already drags at 20. The lambda at the end turns the case name into the test name
// suffix, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Values, SwitcherMenu,
                         ::testing::Values(MenuCase{"Names", [] { return NameValue(2); }, true},
                                           MenuCase{"Integers", [] { return IntValue(0, 40, 3); }, true},
                                           MenuCase{"Continuous", [] { return ContinuousValue(0.5); }, false}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- stepping

enum class Action
{
    UpArrow,
    DownArrow,
    UpKey,
    DownKey,
    WheelUp,
    WheelDown,
};

// One way of stepping and the sign of the step it should make. The tests derive their start values
// and expected results from the direction, so the same six cases serve all three.
struct StepCase
{
    const char* name;
    Action action;
    int direction;
};

class SwitcherSteps : public SwitcherTest, public ::testing::WithParamInterface<StepCase>
{
protected:
    // Keys go to the focused control, so the tests focus the switcher and pump before calling
    // this. Arrow clicks and the wheel go by position instead.
    void Do(Switcher* s, Action action)
    {
        switch (action)
        {
        case Action::UpArrow: ClickArrow(s->GetUpButton()); break;
        case Action::DownArrow: ClickArrow(s->GetDownButton()); break;
        case Action::UpKey: KeyPress(VkUp); break;
        case Action::DownKey: KeyPress(VkDown); break;
        // 120 is one wheel notch; a positive delta steps up.
        case Action::WheelUp: Wheel(TextX, Y, 120); break;
        case Action::WheelDown: Wheel(TextX, Y, -120); break;
        }
    }
};

// From index 2 a step leads to 3 ("High") or 1 ("Low"). Comparing the whole journal with a single
// "notify" also rules out a second step and any begin or end of an edit gesture.
TEST_P(SwitcherSteps, OneStepOneNotifyNoGesture)
{
    const StepCase& c = GetParam();
    Switcher* s = Make(NameValue(2));
    s->SetFocus();
    Pump();
    Do(s, c.action);
    EXPECT_EQ(IndexOf(s), 2 + c.direction);
    EXPECT_EQ(s->GetContent().GetText().ToUTF8(), FiveNames[2 + c.direction]);
    EXPECT_EQ(listener.Take(), (Lines{"notify"}));
    EXPECT_EQ(s->menus, 0);
    // The switcher keeps the focus, whatever was pressed.
    EXPECT_TRUE(s->HasFocus());
}

// A continuous value has no menu but can still be stepped, by 0.001 of its range: 0.5 becomes
// 0.501 or 0.499. The tolerance absorbs floating-point rounding.
TEST_P(SwitcherSteps, AContinuousValueStepsToo)
{
    const StepCase& c = GetParam();
    Switcher* s = Make(ContinuousValue(0.5));
    s->SetFocus();
    Pump();
    Do(s, c.action);
    EXPECT_NEAR(s->GetNormalized(), 0.5 + 0.001 * c.direction, 1e-12);
    EXPECT_EQ(listener.Take(), (Lines{"notify"}));
    EXPECT_EQ(s->menus, 0);
}

// Each case starts at the end it pushes against, index 4 for up and 0 for down. The index must not
// wrap round, and a step that changes nothing must not notify.
TEST_P(SwitcherSteps, NothingPastTheEnds)
{
    const StepCase& c = GetParam();
    Switcher* s = Make(NameValue(c.direction > 0 ? 4 : 0));
    s->SetFocus();
    Pump();
    Do(s, c.action);
    EXPECT_EQ(IndexOf(s), c.direction > 0 ? 4 : 0);
    EXPECT_TRUE(listener.Take().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, SwitcherSteps,
    ::testing::Values(StepCase{"UpArrow", Action::UpArrow, 1}, StepCase{"DownArrow", Action::DownArrow, -1},
                      StepCase{"UpKey", Action::UpKey, 1}, StepCase{"DownKey", Action::DownKey, -1},
                      StepCase{"WheelUp", Action::WheelUp, 1}, StepCase{"WheelDown", Action::WheelDown, -1}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Two notches back over the up arrow take the index from 2 to 0: the sign of the wheel decides the
// direction, not the arrow under the pointer. Both notches arrive in one message and give one
// notify.
TEST_F(SwitcherTest, TheWheelOverAnArrowStepsTheSwitcher)
{
    Switcher* s = Make(NameValue(2));
    const KPoint at = Centre(s->GetUpButton());
    Wheel(at.x, at.y, -240);
    EXPECT_EQ(IndexOf(s), 0);
    EXPECT_EQ(listener.Take(), (Lines{"notify"}));
}

// A pressed arrow leaves the focus with the switcher: the keys that follow still step it, and the
// arrows are no stops of their own in the tab ring.
TEST_F(SwitcherTest, AfterAnArrowClickTheKeysStillStep)
{
    // The click leads from 1 to 2 and the two keys on to 4, the last index, so all three steps
    // have room and each one notifies.
    Switcher* s = Make(NameValue(1));
    ClickArrow(s->GetUpButton());
    EXPECT_EQ(TheWindow()->GetFocusedControl(), s);
    KeyPress(VkUp);
    KeyPress(VkUp);
    EXPECT_EQ(IndexOf(s), 4);
    EXPECT_EQ(TheWindow()->GetFocusedControl(), s);
    EXPECT_EQ(listener.Take(), (Lines{"notify", "notify", "notify"}));
    EXPECT_FALSE(s->GetUpButton()->IsFocusable());
    EXPECT_FALSE(s->GetDownButton()->IsFocusable());
}

TEST_F(SwitcherTest, LeftAndRightKeysMoveTheFocus)
{
    Switcher* s = Make(NameValue(2));
    s->SetFocus();
    Pump();
    // 39 and 37 are the Right and Left keys. On the value button they step the value; here they
    // must leave both index and journal untouched.
    KeyPress(39);
    KeyPress(37);
    EXPECT_EQ(IndexOf(s), 2);
    EXPECT_TRUE(listener.Take().empty());
}

TEST_F(SwitcherTest, AHeldArrowRepeatsFasterAndFaster)
{
    // The range up to 100 keeps the repeats well away from the maximum, where further steps would
    // no longer show.
    Switcher* s = Put<Switcher>(Width, Height,
                                [](KControl* parent) { return new Switcher(parent, "sw", IntValue(0, 100, 0), true); });
    const KPoint at = Centre(s->GetUpButton());
    Press(at.x, at.y);
    // Reads the value anew on each call; the cast fits the KValueInt made above.
    auto value = [s] { return static_cast<KValueInt*>(s->GetValue())->GetValue(); };
    EXPECT_EQ(value(), 1);
    // Clicks at 0, 200, 380, 542 ms after the press.
    Advance(199);
    // The press itself made the first step. Each wait is nine tenths of the one before: 200, then
    // 180, then 162 ms. Checking at 199 and again 1 ms later pins the first repeat to exactly 200.
    EXPECT_EQ(value(), 1);
    Advance(1);
    EXPECT_EQ(value(), 2);
    Advance(180);
    EXPECT_EQ(value(), 3);
    Advance(162);
    EXPECT_EQ(value(), 4);
    // After the release a full second passes, longer than any wait so far, and no further step may
    // come.
    Release();
    Advance(1000);
    EXPECT_EQ(value(), 4);
    EXPECT_EQ(listener.Take(), (Lines{"notify", "notify", "notify", "notify"}));
}

// A switcher may exist without a value. Its text is then empty, and keys, wheel, arrows and clicks
// all have to pass without a crash, a menu or an event.
TEST_F(SwitcherTest, WithoutAValueNothingHappens)
{
    Switcher* s = Make(nullptr);
    EXPECT_EQ(s->GetContent().GetText().ToUTF8(), "");
    s->SetFocus();
    Pump();
    KeyPress(VkUp);
    KeyPress(VkEnter);
    Wheel(TextX, Y, 120);
    ClickArrow(s->GetDownButton());
    SingleClick(TextX, Y);
    EXPECT_EQ(s->menus, 0);
    EXPECT_TRUE(listener.Take().empty());
}

// ---------------------------------------------------------------- help and loader

TEST_F(SwitcherTest, HelpPageAndTheArrowsUseIt)
{
    Switcher* s = Make(NameValue(2));
    KXMLItem page("help");
    // Help is asked of the arrow, yet the page must be the switcher's, because the arrow has the
    // use-parent-help flag set.
    KCollectControlHelp(s->GetUpButton(), page);
    EXPECT_EQ(page.GetAttributeOrDefault("controlname", KString()).ToUTF8(), "Switcher");
    EXPECT_EQ(page.GetAttributeOrDefault("control", KString()).ToUTF8(),
              "Switcher is an alternative to tracker or knob controls, but it has only a limited set of values.");
    ASSERT_EQ(page.GetSubItemCount(), 2);
    EXPECT_EQ(page.GetSubItemAt(0)->GetText().ToUTF8(),
              "<control>Left mouse button</control> shows a menu with list of all possible values. This function "
              "might be unavailable in certain cases when the number of possible values is too high.");
    EXPECT_EQ(page.GetSubItemAt(1)->GetText().ToUTF8(),
              "<control>Up</control> and <control>down</control> arrow keys, <control>buttons</control> in the "
              "control and <control>mouse-wheel</control> increase or decrease the value.");
    EXPECT_TRUE(s->HasHelp());
}

TEST_F(SwitcherTest, TheLoaderMakesOneFromItsElement)
{
    // This test does not go through Put, so the listener watches nothing here and the result is
    // read from the text instead.
    Window(Width, Height);
    Load("<w><top><switcher id=\"gain\"><value type=\"int32\" min=\"0\" max=\"8\" value=\"3\"/></switcher></top></w>");
    auto* s = dynamic_cast<KSwitcher*>(Find("gain"));
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->GetValue(), nullptr);
    // The loader created the value from the nested element, so the control has to own it.
    EXPECT_TRUE(s->GetOwnsValueFlag());
    EXPECT_EQ(s->GetContent().GetText().ToUTF8(), "3");
    EXPECT_TRUE(s->HasSteps());
    ASSERT_NE(s->GetUpButton(), nullptr);
    // Going from 3 to 4 shows that a loaded switcher has its arrows laid out and connected, just
    // like one made in code.
    ClickArrow(s->GetUpButton());
    EXPECT_EQ(s->GetContent().GetText().ToUTF8(), "4");
}

}  // namespace
