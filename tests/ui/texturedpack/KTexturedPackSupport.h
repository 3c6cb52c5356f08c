// What the built-in pack's picture tests share: a widget window whose manager paints with the
// textured style made from the module's built-in "kstyle" (as the product's editor does without a
// style file), controls held in one draw state, and sheets that lay such controls side by side.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/KTestTexturedStyle.h"
#include "common/KTestWidgetWindow.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"

namespace KTexturedPack
{

// A control that draws in the state it is told (forced >= 0) instead of the one its input gave
// it; the style, the drawer and the control's content all read that state.
template <class Base>
class Forced : public Base
{
public:
    using Base::Base;
    uint8_t GetDrawState(uint8_t& state) override
    {
        if (forced < 0)
            return Base::GetDrawState(state);
        state = uint8_t(forced);
        return state;
    }
    int32_t forced = -1;
};

// The columns of a sheet: the draw states a control can be in (1 enabled, 2 focused,
// 4 highlighted, 8 pressed); the disabled column is a control really disabled.
struct StateColumn
{
    const char* name;
    int32_t state;
};
constexpr int32_t Disabled = -1;
inline const std::vector<StateColumn>& AllStates()
{
    static const std::vector<StateColumn> states = {
        {"normal", 1},  {"hovered", 5},         {"pressed", 9},         {"hovered+pressed", 13},
        {"focused", 3}, {"focused+hovered", 7}, {"disabled", Disabled},
    };
    return states;
}

// The space around a sheet's cells and between them.
constexpr int32_t Margin = 4;
constexpr int32_t Gap = 4;

// The fixture: every test gets a manager whose style is the textured style over the built-in
// pack, and the DejaVu fonts of the suite.
class PackFixture : public KTestTextured::Fixture<KTestWidgets::Fixture>
{
protected:
    void SetUp() override
    {
        ASSERT_NE(KGetModule(), nullptr);
        ASSERT_TRUE(KGetModule()->GetResources().HasResource(KString("kstyle"))) << "the build embeds no style pack";
        KTestWidgets::Fixture::SetUp();
        ASSERT_NE(textured, nullptr);
        ASSERT_TRUE(textured->HasResources());
    }
    void TearDown() override
    {
        // A test stopped before the window system existed has nothing to take down.
        if (headless != nullptr)
            KTestWidgets::Fixture::TearDown();
    }
    // A window for a sheet of the state columns, its rows reaching down to the height.
    KWindow* SheetWindow(int32_t pitch, int32_t height)
    {
        const int32_t columns = int32_t(AllStates().size());
        return Window(2 * Margin + columns * pitch + (columns - 1) * Gap, height + Margin);
    }
    // The control made by make (with the window as parent) once per state column, the first at
    // `first` and each next one `step` further, each of the size and held in its state.
    template <class Make>
    auto StateCells(KWindow* window, KPoint first, KPoint step, int32_t width, int32_t height, Make make)
    {
        std::vector<decltype(make(window))> made;
        const std::vector<StateColumn>& states = AllStates();
        for (int32_t i = 0; i < int32_t(states.size()); ++i)
        {
            auto* control = make(window);
            // The control's place (a scroll bar's own SetPosition is its thumb's).
            static_cast<KControl*>(control)->SetPosition(first.x + i * step.x, first.y + i * step.y);
            control->SetSizeFields(width, height);
            // The cell's size stays, whatever the style's default size of the type.
            control->SetStyleDefaultSizeFlag(false);
            if (states[i].state == Disabled)
                control->Enable(false);
            else
                control->forced = states[i].state;
            made.push_back(control);
        }
        return made;
    }
    // One row of a sheet at the height top, the state columns pitch apart.
    template <class Make>
    auto StateRow(KWindow* window, int32_t top, int32_t pitch, int32_t width, int32_t height, Make make)
    {
        return StateCells(window, KPoint{Margin, top}, KPoint{pitch + Gap, 0}, width, height, make);
    }
};

}  // namespace KTexturedPack
