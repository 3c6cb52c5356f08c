// The textured style's caption bars on real windows: which standard buttons a window gets and in
// which order, the gap before a separated own button, what the buttons do when clicked and what
// a double click on the caption does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/KTestWidgetWindow.h"
#include "io/KFile.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/textureddraw/KTexturedDrawSupport.h"
#include "ui/window/style/KTexturedStyle.h"

namespace
{
// Builds windows and panels, lets the textured style fit a caption panel to them and reads the
// result back through the instance that the style hangs on the control as a tag. UpdateInversion
// creates or refreshes that instance, so it runs before buttons are looked up or clicked, and
// ReleaseControl takes it away again. Clicks are sent at the middle of a button and pumped through
// before a test looks at the window's state. The double click and height tests need no caption
// panel and ask the style directly.
constexpr int32_t CaptionHeight = 20;

class TexturedCaption : public KTestWidgets::Fixture
{
protected:
    // The base fixture is set up first. Both groups then get a caption height, because root
    // windows draw on the window group and the inner panel of a later test on the panel group.
    void SetUp() override
    {
        Fixture::SetUp();
        for (KTexturedStyle::WindowTexture* group : {&textured.window, &textured.panel})
        {
            KTexturedStyle::CaptionTexture& caption = group->Caption(KCaptionTypeNormal);
            // The two heights are equal here but serve different ends: the caption panel is built
            // as high as captionimageheight, while GetCaptionHeight answers from captionheight.
            caption.captionheight = CaptionHeight;
            caption.captionimageheight = CaptionHeight;
        }
    }

    // A root window with a normal caption, resizable both ways unless told otherwise.
    KWindow* CaptionWindow(uint8_t helpFlags, bool resizableX = true, bool resizableY = true, bool collapsable = false)
    {
        KWindow* window = Window(240, 80);
        // Closing and maximising leave no saved state for the program's later windows.
        window->SetAutoSaveStateFlag(false);
        window->SetCaptionType(KCaptionTypeNormal);
        window->SetShowHelp(helpFlags);
        window->SetResizableXFlag(resizableX);
        window->SetResizableYFlag(resizableY);
        window->SetCollapsableFlag(collapsable);
        return window;
    }

    // Answers null when the control carries no instance, as after ReleaseControl. The helpers
    // below dereference the result, so they may only be used between UpdateInversion and
    // ReleaseControl.
    static KTexturedStyle::ControlCaptionInstance* InstanceOf(KControl* control)
    {
        return control->GetTags().FindAs<KTexturedStyle::ControlCaptionInstance>(KMakeControlTag('C', 'C', 'D', 'E'));
    }

    // The names of the shown buttons of the caption panel, from the right.
    static std::vector<std::string> ButtonsFromTheRight(KControl* control)
    {
        return KTexturedDraw::ShownFromTheRight(InstanceOf(control)->panel);
    }

    // Finds hidden children too, unlike ButtonsFromTheRight, which lists the shown ones. Null
    // means that the panel has no child with that id.
    static KControl* Button(KControl* control, const char* name)
    {
        for (KControl* child : InstanceOf(control)->panel->GetChildren())
            if (child->GetId() == name)
                return child;
        return nullptr;
    }

    // A left (or right) click in the middle of the named caption button.
    void ClickButton(KControl* window, const char* name, int button = KTestWidgets::Left,
                     unsigned modifiers = KTestWidgets::NoModifiers)
    {
        KControl* b = Button(window, name);
        // A fatal assertion leaves this helper only; the calling test runs on without the click
        // having been sent.
        ASSERT_NE(b, nullptr) << name;
        KPanel* panel = InstanceOf(window)->panel;
        // The button's position is relative to the panel and the panel's to the window, so both
        // are added. A button 16 wide at 200 in a panel at 0 is clicked at x = 208.
        Click(panel->GetPositionX() + b->GetPositionX() + b->GetEffectiveWidth() / 2,
              panel->GetPositionY() + b->GetPositionY() + b->GetEffectiveHeight() / 2, button, modifiers);
        Pump();
    }

    KTexturedStyle textured;
};

struct PresenceCase
{
    const char* what;
    uint8_t helpFlags;
    bool resizableX, resizableY, collapsable;
    std::vector<std::string> fromTheRight;
};

TEST_F(TexturedCaption, StandardButtonsByFlags)
{
    // Maximize needs its help flag and resizing in both directions: the second row has the flag
    // but only one direction, the last row both directions but no flag. Collapse follows the
    // collapsable flag and not the help flags, as the fourth row shows, where only the help button
    // is asked for.
    const PresenceCase cases[] = {
        {"everything", 15, true, true, true, {"Close", "Maximize", "Minimize", "Collapse", "Help"}},
        {"resizable only horizontally", 15, true, false, false, {"Close", "Minimize", "Help"}},
        {"no flags", 0, true, true, false, {}},
        {"collapsable and help", KControl::HelpButton, false, false, true, {"Collapse", "Help"}},
        {"close only", KControl::HelpClose, true, true, false, {"Close"}},
    };
    for (const PresenceCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        KWindow* window = CaptionWindow(c.helpFlags, c.resizableX, c.resizableY, c.collapsable);
        textured.UpdateInversion(window);
        ASSERT_NE(InstanceOf(window), nullptr);
        EXPECT_EQ(ButtonsFromTheRight(window), c.fromTheRight);
        KPanel* panel = InstanceOf(window)->panel;
        EXPECT_EQ(panel->GetId(), "CaptionPanel");
        EXPECT_EQ(panel->GetSizeX(), 240);
        EXPECT_EQ(panel->GetSizeY(), CaptionHeight);
        // Releasing must remove the tag itself, not just hide the panel, so the lookup afterwards
        // has to give null.
        textured.ReleaseControl(window);
        EXPECT_EQ(InstanceOf(window), nullptr);
    }
}

TEST_F(TexturedCaption, NonRootGetsNoCloseMaximizeOrMinimize)
{
    KWindow* window = Window(240, 120);
    auto* inner = new KPanel(window, KString("inner"), false);
    inner->SetControlType(KControlTypePanel);
    inner->SetCaptionType(KCaptionTypeNormal);
    inner->SetSizeFields(200, 60);
    // The panel gets the same flags that give a root window five buttons, so the three missing
    // ones are missing because it has a parent.
    inner->SetShowHelp(15);
    inner->SetResizableXFlag(true);
    inner->SetResizableYFlag(true);
    inner->SetCollapsableFlag(true);
    textured.UpdateInversion(inner);
    EXPECT_EQ(ButtonsFromTheRight(inner), (std::vector<std::string>{"Collapse", "Help"}));
    textured.ReleaseControl(inner);
}

TEST_F(TexturedCaption, SeparatedOwnButtonKeepsAGap)
{
    // Lays out the same window with and without the separation and returns the pixels between own1
    // and Close, so that both runs differ in that flag alone.
    const auto layout = [&](bool separated) {
        KWindow* window = CaptionWindow(KControl::HelpClose, false, false);
        for (const char* name : {"own0", "own1"})
            window->AddCaptionButton(new KCaptionButton(KString(name), KContentDataRef::FromText(name), false));
        // Index 1 is own1, the button added last. Own buttons stack leftwards with the last one
        // nearest to Close, so its right side is where the gap shows.
        window->GetCaptionButtons()[1]->SetFlag(KCaptionButton::FlagLast, separated);
        textured.UpdateInversion(window);
        EXPECT_EQ(ButtonsFromTheRight(window), (std::vector<std::string>{"Close", "own1", "own0"}));
        KControl* close = Button(window, "Close");
        KControl* own1 = Button(window, "own1");
        // Left edge of Close minus the right edge of own1: with Close at 220 and own1 at 190, 20
        // wide, the gap is 10.
        const int32_t gap = close->GetPositionX() - (own1->GetPositionX() + own1->GetEffectiveWidth());
        // The caption button finds the control that shows it.
        EXPECT_EQ(textured.GetCaptionButtonControl(nullptr, window->GetCaptionButtons()[1]), own1);
        textured.ReleaseControl(window);
        return gap;
    };
    // Taking the difference cancels the ordinary spacing, so the check holds whatever distance the
    // style keeps between plain neighbours.
    EXPECT_EQ(layout(true) - layout(false), 8);
}

TEST_F(TexturedCaption, ButtonsRunTheirWindowActions)
{
    KWindow* window = CaptionWindow(15, true, true, true);
    textured.UpdateInversion(window);
    ClickButton(window, "Collapse");
    EXPECT_TRUE(window->GetCollapsedFlag());
    // Expanded again directly, since the next step needs the full window and the way back by
    // button is not what is tested.
    window->SetCollapsed(false);
    textured.UpdateInversion(window);
    ClickButton(window, "Maximize");
    EXPECT_TRUE(window->IsMaximized());
    // Each change of the window is followed by an update, because ClickButton takes its point from
    // the button positions as they stand at that moment.
    textured.UpdateInversion(window);
    ClickButton(window, "Maximize");
    EXPECT_FALSE(window->IsMaximized());
    textured.UpdateInversion(window);
    ClickButton(window, "Close");
    // Close hides the window but leaves the object alive, which is why it can still be asked and
    // released here.
    EXPECT_FALSE(window->GetVisibleFlag());
    textured.ReleaseControl(window);
}

TEST_F(TexturedCaption, OwnButtonFiresItsDescriptionsClick)
{
    struct Counter : KEventTarget
    {
        // Keeps the item as well as the count, so the test can tell that the event names the very
        // description that was added.
        void Clicked(KOnItemParams<KCaptionButton*>* params)
        {
            ++count;
            last = params->item;
        }
        int count = 0;
        KCaptionButton* last = nullptr;
    } counter;
    // No standard button is asked for, so the caption holds only the own one.
    KWindow* window = CaptionWindow(0, false, false);
    auto* description = new KCaptionButton(KString("mine"), KContentDataRef::FromText("M"), false);
    description->OnClick().AddHandler(&counter, &Counter::Clicked);
    window->AddCaptionButton(description);
    textured.UpdateInversion(window);
    ClickButton(window, "mine");
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(counter.last, description);
    textured.ReleaseControl(window);
}

TEST_F(TexturedCaption, CtrlAltShiftRightClickOnHelpSavesAScreenshot)
{
    KWindow* window = CaptionWindow(KControl::HelpButton, false, false);
    textured.UpdateInversion(window);
    const std::filesystem::path folder =
        std::filesystem::path(KFile::GetSystemPath(KFile::UserData).ToUTF8()) / "Screenshots";
    // A folder that does not exist yet counts as 0; iterating it would throw. The error_code
    // overload keeps the existence check from throwing as well.
    const auto count = [&] {
        std::error_code error;
        if (!std::filesystem::exists(folder, error))
            return 0;
        return int(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
    };
    // The folder lies in the user's data and may hold earlier pictures, so only the change against
    // this number counts.
    const int before = count();
    // The plain right click comes first, as proof that the button alone saves nothing without the
    // three modifiers.
    ClickButton(window, "Help", KTestWidgets::Right);
    EXPECT_EQ(count(), before);
    ClickButton(window, "Help", KTestWidgets::Right, KTestWidgets::Ctrl | KTestWidgets::Alt | KTestWidgets::Shift);
    EXPECT_EQ(count(), before + 1);
    textured.ReleaseControl(window);
}

TEST_F(TexturedCaption, DoubleClickCollapsesElseMaximizes)
{
    KWindow* collapsable = CaptionWindow(15, true, true, true);
    textured.OnCaptionDoubleClick(collapsable);
    EXPECT_TRUE(collapsable->GetCollapsedFlag());
    EXPECT_FALSE(collapsable->IsMaximized());

    // Not collapsable but resizable both ways: the double click maximises, and a second one
    // restores.
    KWindow* plain = CaptionWindow(15);
    textured.OnCaptionDoubleClick(plain);
    EXPECT_TRUE(plain->IsMaximized());
    textured.OnCaptionDoubleClick(plain);
    EXPECT_FALSE(plain->IsMaximized());

    // Resizable in one direction only, so there is neither a collapse nor a maximise to fall back
    // on.
    KWindow* wide = CaptionWindow(15, true, false);
    textured.OnCaptionDoubleClick(wide);
    EXPECT_FALSE(wide->IsMaximized());
}

TEST_F(TexturedCaption, NoCaptionHidesThePanelAndKeepsItsButtons)
{
    KWindow* window = CaptionWindow(KControl::HelpClose, false, false);
    textured.UpdateInversion(window);
    KControl* close = Button(window, "Close");
    ASSERT_NE(close, nullptr);
    window->SetCaptionType(KCaptionTypeNone);
    textured.UpdateInversion(window);
    // The instance has to survive a caption type of none, otherwise this lookup would dereference
    // null.
    EXPECT_FALSE(InstanceOf(window)->panel->GetVisibleFlag());
    window->SetCaptionType(KCaptionTypeNormal);
    textured.UpdateInversion(window);
    EXPECT_TRUE(InstanceOf(window)->panel->GetVisibleFlag());
    // Comparing the pointers shows that the button was reused and not built anew; the count of 1
    // below rules out a second one beside it.
    EXPECT_EQ(Button(window, "Close"), close);
    EXPECT_EQ(InstanceOf(window)->buttonCount, 1);
    textured.ReleaseControl(window);
}

TEST_F(TexturedCaption, SwitcherGetsTheEditCaptionButtons)
{
    // Only the edit group gets this height. A panel 16 high therefore shows which group the
    // switcher takes its caption from.
    textured.edit.Caption(KCaptionTypeNormal).captionimageheight = 16;
    KWindow* window = Window(240, 120);
    auto* switcher = new KPanel(window, KString("switcher"), false);
    switcher->SetControlType(KControlTypeSwitcher);
    switcher->SetCaptionType(KCaptionTypeNormal);
    switcher->SetSizeFields(120, 40);
    switcher->SetShowHelp(KControl::HelpButton);
    textured.UpdateInversion(switcher);
    EXPECT_EQ(ButtonsFromTheRight(switcher), (std::vector<std::string>{"Help"}));
    EXPECT_EQ(InstanceOf(switcher)->panel->GetSizeY(), 16);
    // The switcher reports no caption height although its caption panel is 16 high.
    EXPECT_EQ(textured.GetCaptionHeight(KControlTypeSwitcher, KCaptionTypeNormal, false), 0);
    textured.ReleaseControl(switcher);
}

struct HeightCase
{
    int32_t controlType, captionType;
    bool windowBorder;
    int32_t height;
};

TEST_F(TexturedCaption, CaptionHeightAndExtent)
{
    KTexturedStyle::CaptionTexture& caption = textured.edit.Caption(KCaptionTypeSmall);
    caption.captionheight = 14;
    caption.topborder = 3;
    textured.controlTypes[KControlTypeEdit].bordery = 2;
    // Without a window border the top border is added, 14 + 3 = 17; with one the height stays 14.
    // Switcher, button and caption type none give 0, and the window's 20 comes from SetUp.
    const HeightCase cases[] = {
        {KControlTypeEdit, KCaptionTypeSmall, true, 14},     {KControlTypeEdit, KCaptionTypeSmall, false, 17},
        {KControlTypeSwitcher, KCaptionTypeSmall, false, 0}, {KControlTypeEdit, KCaptionTypeNone, false, 0},
        {KControlTypeButton, KCaptionTypeSmall, false, 0},   {KControlTypeWindow, KCaptionTypeNormal, true, 20},
    };
    for (const HeightCase& c : cases)
        EXPECT_EQ(textured.GetCaptionHeight(c.controlType, c.captionType, c.windowBorder), c.height)
            << c.controlType << " / " << c.captionType;
    // The switcher still has the edit caption texture drawn.
    EXPECT_EQ(textured.GetControlTexture(KControlTypeSwitcher, KCaptionTypeSmall), &caption);
    EXPECT_EQ(textured.GetControlTexture(KControlTypeTracker, KCaptionTypeSmall), nullptr);

    KControl edit(nullptr, KString("edit"));
    edit.SetControlType(KControlTypeEdit);
    // Starting at -1 shows that both values are really written, the first one as 0.
    int32_t first = -1, second = -1;
    edit.SetCaptionType(KCaptionTypeSmall);
    textured.GetCaptionExtent(&edit, first, second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 16);
    edit.SetCaptionType(KCaptionTypeNone);
    textured.GetCaptionExtent(&edit, first, second);
    EXPECT_EQ(second, 4);
}
}  // namespace
