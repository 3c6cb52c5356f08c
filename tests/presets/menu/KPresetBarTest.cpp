// The preset bar: its caption buttons, and what a click on each does with and without modifier
// keys, in direct and in menu mode; opening the preset window.
#include <gtest/gtest.h>

#include "core/KSharedRandom.h"
#include "presets/menu/KPresetMenuTestSupport.h"
#include "ui/window/style/KStyleNames.h"

using namespace KPresetMenuTests;
using KTestWidgets::Ctrl;
using KTestWidgets::Shift;

namespace
{

// Drives the preset bar through caption clicks and judges the result by what reaches the owner
// (`loaded`, `value`), by the manager's `currentPresetIndex` and by the preset windows that exist.
// Bars are built by CreatePresetBar, whose second argument asks for the full bar and whose third
// for menu mode. Direct mode is tested with plain clicks, menu mode inside Run, where a Choose
// step answers the menu. SeedCollection supplies the four presets behind `Values`; tests that
// leave it out cover the case of no presets file.
const char* const PresetsHelp =
    "<name>Presets button</name> displays a window where you can load and manage available presets. Hold "
    "<control>Ctrl</control> to load a random preset instead.";

// The values of the seeded collection in CollectPresets order: P1, P2, P3, then A1 of folder A.
const char* const Values[] = {"1", "2", "3", "11"};

}  // namespace

// Empty because TEST_F takes the suite name from a fixture class. GoogleTest builds a new fixture
// object for each test, so bar, manager and owner members carry nothing over.
class PresetBar : public Fixture
{
};

TEST_F(PresetBar, AFullBarIsThePresetsButtonAndTheTwoArrowsWithTheLastMarked)
{
    KCaptionButton* returned = manager.CreatePresetBar(panel, true, false);
    // An assertion that ends the test: the indexes 0 to 2 used below are valid only when exactly
    // these three buttons exist.
    ASSERT_EQ(CaptionNames(panel), (std::vector<std::string>{"presetbutton", "presetprevious", "presetnext"}));
    const KList<KCaptionButton*>& buttons = panel->GetCaptionButtons();
    EXPECT_EQ(returned, buttons[0]);
    EXPECT_EQ(manager.presetButton, buttons[0]);
    EXPECT_FALSE(buttons[0]->GetFlag(KCaptionButton::FlagLast));
    EXPECT_FALSE(buttons[1]->GetFlag(KCaptionButton::FlagLast));
    EXPECT_TRUE(buttons[2]->GetFlag(KCaptionButton::FlagLast));
    for (KCaptionButton* button : buttons)
        EXPECT_FALSE(button->Switches()) << S(button->GetName()) << " is a plain push button";

    const KContentData* presets = buttons[0]->GetContent().Get();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(S(buttons[0]->GetContent().GetText()), "Presets");
    EXPECT_EQ(presets->pictureNumber, int32_t(KStdIconProcess));
    EXPECT_EQ(buttons[1]->GetContent().Get()->pictureNumber, int32_t(KStdIconLeft));
    EXPECT_EQ(buttons[2]->GetContent().Get()->pictureNumber, int32_t(KStdIconRight));
    EXPECT_EQ(S(buttons[1]->GetContent().GetText()), "");

    EXPECT_EQ(S(buttons[0]->GetHelp()), PresetsHelp);
    EXPECT_EQ(S(buttons[1]->GetHelp()), "<name><img icon=left> button</name> loads previous preset.");
    EXPECT_EQ(S(buttons[2]->GetHelp()), "<name><img icon=right> button</name> loads next preset.");
}

// Menu mode must not change how the short bar looks, so both passes make the same checks.
TEST_F(PresetBar, ABarThatIsNotFullIsOneMarkedIconButton)
{
    for (bool withMenu : {false, true})
    {
        SCOPED_TRACE(withMenu ? "menu mode" : "direct mode");
        // Both passes share the panel; the button of the first has to go before the exact list of
        // names is compared again.
        panel->ClearCaptionButtons();
        KCaptionButton* returned = manager.CreatePresetBar(panel, false, withMenu);
        ASSERT_EQ(CaptionNames(panel), (std::vector<std::string>{"presetbutton"}));
        EXPECT_EQ(returned, panel->GetCaptionButtons()[0]);
        EXPECT_TRUE(returned->GetFlag(KCaptionButton::FlagLast));
        EXPECT_EQ(S(returned->GetContent().GetText()), "");
        EXPECT_EQ(returned->GetContent().Get()->pictureNumber, int32_t(KStdIconProcess));
        EXPECT_EQ(S(returned->GetHelp()), PresetsHelp) << "the help still mentions Ctrl";
    }
}

// No collection is seeded, so this also requires the window to open when there is no presets file.
TEST_F(PresetBar, TheClickKnowsItsControlAndTheWindowOpensOverIt)
{
    manager.CreatePresetBar(panel, true, false);
    // The click record carries the control of the caption, which the window opens over.
    ClickCaption(panel, "presetbutton");
    KPresetWindow* window = manager.GetPresetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->GetShownFlag());
    EXPECT_EQ(window->GetOwnerWindow(), TheWindow());
}

TEST_F(PresetBar, APlainClickInDirectModeOpensTheWindowAndASecondReplacesIt)
{
    SeedCollection();
    manager.CreatePresetBar(panel, true, false);
    ClickCaption(panel, "presetbutton");
    KPresetWindow* first = manager.GetPresetWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CountPresetWindows(), 1);
    EXPECT_TRUE(owner.loaded.empty()) << "opening applies nothing";

    ClickCaption(panel, "presetbutton");
    // `first` is not used again, since its window may be gone by now. Comparing the two pointers
    // would prove little, as a new window can get the old address; the count and the shown window
    // are checked instead.
    KPresetWindow* second = manager.GetPresetWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CountPresetWindows(), 1) << "one preset window per manager";
    EXPECT_TRUE(second->GetShownFlag());
    EXPECT_EQ(Shown<KPresetWindow>(), second);
}

// The new window has to be constructed before the old one is given up. In the reverse order the
// exception would leave the manager with no window.
TEST_F(PresetBar, AWindowWhoseConstructorRaisesLeavesTheOldOne)
{
    SeedCollection();
    KPresetWindow* first = manager.OpenPresetWindow(TheWindow());
    Pump();
    ASSERT_NE(first, nullptr);
    // A folder without "Name" makes every window refuse to build.
    WritePresetsFile("<KTestpresets><Directory/></KTestpresets>");
    EXPECT_THROW(manager.OpenPresetWindow(TheWindow()), KException);
    EXPECT_EQ(manager.GetPresetWindow(), first);
    EXPECT_EQ(CountPresetWindows(), 1);
    EXPECT_TRUE(first->GetShownFlag());
}

TEST_F(PresetBar, CtrlClickInDirectModeAppliesTheDrawnPresetAndOpensNoWindow)
{
    struct Case
    {
        const char* what;
        unsigned modifiers;
        // Random state set before the click; the expected index is computed from the same number.
        uint32_t state;
    };
    const Case cases[] = {
        {"Ctrl", Ctrl, 1u},
        {"Ctrl+Shift", Ctrl | Shift, 77u},
        {"Ctrl, another draw", Ctrl, 123456789u},
    };
    manager.CreatePresetBar(panel, true, false);
    // Seeded after the bar was made, so the click has to find presets that did not exist when its
    // button was created.
    SeedCollection();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so that the size of 1 below counts this click's load alone.
        owner.loaded.clear();
        KSharedRandom::SetState(c.state);
        // Repeats the draw: one step of the generator, its bits from 16 up, modulo the four
        // presets. A stepped value of 0x00050000 gives 5, and 5 % 4 = 1, which is P2 with value
        // "2". This holds only if the click takes the first draw after SetState.
        const uint32_t expected = (KSharedRandom::Step(c.state) >> 16) % 4u;
        ClickCaption(panel, "presetbutton", c.modifiers);
        ASSERT_EQ(owner.loaded.size(), 1u);
        EXPECT_EQ(owner.value, Values[expected]);
        EXPECT_EQ(manager.currentPresetIndex, int32_t(expected));
        EXPECT_EQ(manager.GetPresetWindow(), nullptr);
        EXPECT_EQ(CountPresetWindows(), 0);
    }
}

// Together with the Ctrl+Shift case above, this shows that Ctrl alone decides between a random
// preset and the window.
TEST_F(PresetBar, ShiftAloneIsAPlainClick)
{
    SeedCollection();
    manager.CreatePresetBar(panel, true, false);
    ClickCaption(panel, "presetbutton", Shift);
    EXPECT_NE(manager.GetPresetWindow(), nullptr);
    EXPECT_TRUE(owner.loaded.empty());
}

// With zero presets there is no index to draw, and a remainder by zero would be undefined, so the
// click has to stop before that. It must not create the presets file either.
TEST_F(PresetBar, CtrlClickWithoutPresetsDoesNothing)
{
    manager.CreatePresetBar(panel, true, false);
    ClickCaption(panel, "presetbutton", Ctrl);
    EXPECT_TRUE(owner.loaded.empty());
    EXPECT_EQ(CountPresetWindows(), 0);
    EXPECT_FALSE(KOS::FileExists(PresetsFile()));
}

TEST_F(PresetBar, TheArrowsStepFromTheCurrentIndexAndWrapAtBothEnds)
{
    SeedCollection();
    manager.CreatePresetBar(panel, true, false);
    struct Step
    {
        const char* button;
        int32_t index;  // afterwards
    };
    // From 0 backwards wraps to the last, from the last forwards to the first.
    const Step steps[] = {{"presetprevious", 3}, {"presetnext", 0},     {"presetnext", 1},
                          {"presetprevious", 0}, {"presetprevious", 3}, {"presetnext", 0}};
    // The steps are relative to this start: 0 goes to 3, 0, 1, 0, 3 and back to 0, crossing the
    // wrap twice in each direction.
    manager.currentPresetIndex = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.button);
        ClickCaption(panel, step.button, Ctrl);  // the arrows do not look at the keys
        EXPECT_EQ(manager.currentPresetIndex, step.index);
        EXPECT_EQ(owner.value, Values[step.index]);
    }
    // `loaded` is never cleared here, so six clicks must add up to six loads, one for each step
    // even with Ctrl held.
    EXPECT_EQ(owner.loaded.size(), 6u);
    EXPECT_EQ(CountPresetWindows(), 0);
}

TEST_F(PresetBar, InMenuModeEveryClickShowsTheMenuCtrlToo)
{
    SeedCollection();
    manager.CreatePresetBar(panel, true, true);
    for (unsigned modifiers : {unsigned(KTestWidgets::NoModifiers), unsigned(Ctrl)})
    {
        SCOPED_TRACE(modifiers);
        owner.loaded.clear();
        std::vector<Row> rows;
        // FireCaption is given no modifiers, so the keys are set around the whole run and released
        // afterwards, before the next pass.
        SetModifiers(modifiers);
        Run([&] { FireCaption(panel, "presetbutton"); }, {Choose(1, &rows)});
        SetModifiers(KTestWidgets::NoModifiers);
        EXPECT_EQ(rows.size(), 6u);
        // Choice 1 gives the second preset, P2, so the menu counts presets from 0 in the order of
        // `Values`.
        EXPECT_EQ(owner.value, "2");
        EXPECT_EQ(owner.loaded.size(), 1u) << "no random preset besides";
        EXPECT_EQ(CountPresetWindows(), 0);
    }
}

TEST_F(PresetBar, InMenuModeEditAndAMissingFileOpenThePresetWindow)
{
    manager.CreatePresetBar(panel, true, true);
    // No file: the window at once, without a menu.
    Run([&] { FireCaption(panel, "presetbutton"); }, {});
    EXPECT_NE(manager.GetPresetWindow(), nullptr);
    // Without dropping this window, the check after the Edit command could pass on the one already
    // open.
    DropWindow(manager);
    Pump();

    SeedCollection();
    Run([&] { FireCaption(panel, "presetbutton"); }, {Choose(KPresetManagerBase::EditCommand)});
    ASSERT_NE(manager.GetPresetWindow(), nullptr);
    EXPECT_TRUE(manager.GetPresetWindow()->GetShownFlag());
    // Edit leads to the window only; no preset is applied on the way.
    EXPECT_TRUE(owner.loaded.empty());
}
