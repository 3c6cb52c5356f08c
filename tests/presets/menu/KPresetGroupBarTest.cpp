// Parameter groups with presets: the panel gives a group whose descriptor carries a manager its
// "Random" button and a one-button bar; the group's presets hold its parameters.
#include <gtest/gtest.h>

#include "presets/KPresetManagerPluginGroup.h"
#include "presets/menu/KPresetMenuTestSupport.h"
#include "ui/editors/KPluginParameters.h"
#include "ui/pluginparameters/KPluginParametersTestSupport.h"

using namespace KPresetMenuTests;

class GroupBars : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        KInstallGroupPresetBars();
        // Group "Band" (0) with two values, then group "Other" (3) without presets.
        KPluginParametersTest::Group(plugin[0], "Band");
        KPluginParametersTest::Float(plugin[1], "Gain", -10.0, 10.0, 1.5);
        KPluginParametersTest::Float(plugin[2], "Width", 0.0, 1.0, 0.25);
        KPluginParametersTest::Group(plugin[3], "Other");
        KPluginParametersTest::Float(plugin[4], "Level", 0.0, 1.0, 0.5);
        presets = new KPresetManagerPluginGroup(&plugin, 0, KString("KTestGroup"));
        plugin[0].attached = presets;  // the descriptor owns it
    }
    void TearDown() override
    {
        KPluginParameters::SetGroupPresetsBuilder(nullptr);
        if (panel != nullptr)
            panel->SetPlugin(nullptr, false);
        DropWindow(*presets);
        Fixture::TearDown();
    }
    KPluginParameters* Bind()
    {
        panel = new KPluginParameters(TheWindow(), KString("params"), false);
        panel->SetPlugin(&plugin, false);
        Relayout();
        return panel;
    }

    KPluginParametersTest::FakePlugin plugin{5};
    KPresetManagerPluginGroup* presets = nullptr;
    KPluginParameters* panel = nullptr;
};

TEST_F(GroupBars, AGroupWithPresetsGetsRandomAndOnePresetsButtonTheOtherNothing)
{
    Bind();
    KControl* band = KTestWidgets::Fixture::Find(panel, "Group0");
    KControl* other = KTestWidgets::Fixture::Find(panel, "Group3");
    ASSERT_NE(band, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(CaptionNames(band), (std::vector<std::string>{"Random", "presetbutton"}));
    EXPECT_TRUE(CaptionNames(other).empty());
    KCaptionButton* button = KCaptionButton::Find(band, KString("presetbutton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(presets->presetButton, button);
    EXPECT_TRUE(button->GetFlag(KCaptionButton::FlagLast));
    EXPECT_EQ(S(button->GetContent().GetText()), "") << "not full: the icon alone";

    // A click opens the group's preset window.
    ClickCaption(band, "presetbutton");
    ASSERT_NE(presets->GetPresetWindow(), nullptr);
    EXPECT_EQ(S(presets->GetPresetWindow()->GetId()), "KTestGrouppresets");
}

TEST_F(GroupBars, AGroupPresetHoldsTheGroupsParametersAndAsksForAName)
{
    Bind();
    std::string offered;
    Run([&] { presets->AddPreset(); }, {ConfirmPrompt(&offered)});
    EXPECT_EQ(offered, "Preset 1");
    ASSERT_EQ(TopLevelNamesOf("KTestGroup"), (std::vector<std::string>{"Preset 1"}));

    plugin[1].floatValue.current = -7.0;
    plugin[2].floatValue.current = 0.9;
    plugin[4].floatValue.current = 0.1;
    ASSERT_TRUE(presets->StepPreset(TheWindow(), 0));
    EXPECT_DOUBLE_EQ(plugin[1].floatValue.current, 1.5);
    EXPECT_DOUBLE_EQ(plugin[2].floatValue.current, 0.25);
    EXPECT_DOUBLE_EQ(plugin[4].floatValue.current, 0.1) << "the next group is not the preset's";
}
