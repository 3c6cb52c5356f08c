// The window menu: a pop-up of buttons whose modal values from 100 on are choices; Escape,
// deactivation and a click outside close it with 2, which is no choice.
#include <gtest/gtest.h>

#include <memory>

#include "ui/controls/KButton.h"
#include "ui/lists/KWindowMenu.h"
#include "ui/menus/KMenuTestSupport.h"
#include "ui/window/layout/KLayoutGrid.h"

using namespace KMenuTest;

namespace
{

class WindowMenus : public Fixture
{
protected:
    // Two buttons side by side with the modal values 100 and 101.
    std::unique_ptr<KWindowMenu> MakeWindowMenu()
    {
        auto menu = std::make_unique<KWindowMenu>(KString("values"));
        auto* grid = new KLayoutGrid(menu.get(), 2, 0);
        for (int i = 0; i < 2; ++i)
        {
            // The fixture keeps plain pointers to the buttons, which belong to the menu last made:
            // a further call replaces them, and they must not be used once that menu is gone.
            auto* button = new KButton(menu.get(), KString::FromUTF8("b" + std::to_string(i)),
                                       KContentDataRef(KString::FromUTF8("Value " + std::to_string(i)), 24));
            button->SetModalValue(KWindowMenu::FirstChoice + i);
            grid->AttachControl(button);
            buttons[i] = button;
        }
        // The right and bottom edges are inclusive, so the window is 200 by 40.
        system->SetBounds(menu.get(), KRect{100, 100, 299, 139});
        return menu;
    }
    // RunModal asks IsMenuOpen; a window menu is followed by its shown flag instead, which stops
    // the script once the window has closed.
    int32_t Run(KWindowMenu* menu, std::vector<std::function<void()>> script)
    {
        return RunScript(
            menu, [menu] { return menu->GetShownFlag(); }, std::move(script));
    }
    // Call this from a script step, while the window is shown: it adds the button's position
    // within the window to the window's current place on the screen.
    KWin::Point Centre(KControl* control)
    {
        const KRect rect = ScreenRect(control->GetRoot());
        return KWin::Point{rect.left + control->GetWindowPositionX() + control->GetEffectiveWidth() / 2,
                           rect.top + control->GetWindowPositionY() + control->GetEffectiveHeight() / 2};
    }
    KButton* buttons[2] = {};
};

}  // namespace

TEST_F(WindowMenus, TheClickedButtonsModalValueIsTheResultAndOnlyValuesFromHundredAreChoices)
{
    auto menu = MakeWindowMenu();
    EXPECT_EQ(menu->GetControlType(), KControlTypeMenu);
    EXPECT_EQ(menu->GetCaptionType(), KCaptionTypeNone);
    EXPECT_EQ(menu->GetOwnerWindow(), nullptr);
    EXPECT_TRUE(menu->GetClosesOnDeactivationFlag());
    EXPECT_FALSE(menu->GetAutoSaveStateFlag());
    // The second button is clicked because its 101 cannot be confused with the bare first choice,
    // 100.
    const int32_t result = Run(menu.get(), {[&] { QueueClick(Centre(buttons[1])); }});
    EXPECT_EQ(result, 101);
    EXPECT_TRUE(KWindowMenu::IsChoice(result));
    EXPECT_FALSE(Shown(menu.get()));
    struct Case
    {
        int32_t result;
        bool choice;
    };
    // 99 and 100 are the two sides of the limit, and 2 is the result of closing without a choice.
    // 250 counts although the menu has only two buttons: the check looks at the number alone.
    for (const Case& c : {Case{0, false}, Case{2, false}, Case{99, false}, Case{100, true}, Case{250, true}})
        EXPECT_EQ(KWindowMenu::IsChoice(c.result), c.choice) << c.result;
}

TEST_F(WindowMenus, EscapeDeactivationAndAClickOutsideCloseItWithTwo)
{
    const KWin::Point origin = headless->ClientToScreen(system->GetHandle(main), KWin::Point{0, 0});
    struct Case
    {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [&] { QueueKey(KWin::VK_ESCAPE); }},
        {"a click outside",
         [&] {
             // The point is inside the 600 by 400 main window, near its far corner and away from
             // the menu.
             QueueClick(KWin::Point{origin.x + 500, origin.y + 350});
         }},
        // The system activates another window (the host's, say).
        {"another window activated", [&] { system->Activate(main); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh menu, so no result or state carries over from the one before.
        auto menu = MakeWindowMenu();
        KWin::Handle grab = 0;
        const int32_t result = Run(menu.get(), {[&] {
                                       // The grab is read before the close, since it is gone once
                                       // the loop ends, as checked below. It starts as 0, so a
                                       // step that never ran would fail the comparison.
                                       grab = headless->GetCapture();
                                       c.close();
                                   }});
        EXPECT_EQ(grab, system->GetHandle(menu.get())) << "the open window menu holds the pointer";
        EXPECT_EQ(result, 2);
        EXPECT_FALSE(KWindowMenu::IsChoice(result));
        EXPECT_FALSE(Shown(menu.get()));
        EXPECT_EQ(headless->GetCapture(), 0u);
        Advance(200);
    }
}
