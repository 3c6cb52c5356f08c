// Windows the editor opens from other windows, and the editor beside them: a preset window opened
// from the modal analyser settings takes its clicks while the settings' loop runs (its "Add"
// stores a preset), and the editor keeps taking the host's input while a window shown beside it
// without a modal loop (the settings window, the plug-in's preset window) is the active one. Last,
// the host's input road gives double clicks as a display's would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerEditor.h"
#include "integration/acceptance/KAcceptanceSupport.h"
#include "presets/KPresetManager.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "ui/editors/KGraphEditor.h"

using namespace KProduct;

namespace
{

class NestedWindows : public KAcceptance::Fixture
{
protected:
    void SetUp() override
    {
        KAcceptance::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(OpenEditor());
        previousPrompt = KSetPresetNamePrompt(&KAcceptance::NameAcceptancePreset);
        Settle();
    }
    void TearDown() override
    {
        KSetPresetNamePrompt(previousPrompt);
        KAcceptance::Fixture::TearDown();
    }

    KPresetNamePrompt previousPrompt = nullptr;
};

// The analyser settings run a modal loop; their preset bars (the analyser's own in the caption,
// the sonogram colours' in its panel) open a preset window over them. Clicks into that window reach
// it while the loop runs: one into its list keeps it open, its list's "Add" writes one preset more
// into the owner's presets file (and closes the window, as a good Add does); the settings then
// close by input.
struct ModalBar
{
    const char* window;  // the preset window's id (its presets file adds ".xml")
    bool inCaption;      // the bar of the settings window's own caption
};

class PresetsFromTheModalSettings : public NestedWindows, public ::testing::WithParamInterface<ModalBar>
{
protected:
    static KControl* Bar(bool inCaption)
    {
        KControl* settings = ShownWindow("AnalyzerSettings");
        std::vector<KControl*> buttons;
        FindAll(settings, "presetbutton", buttons);
        for (KControl* button : buttons)
            // The caption's bar sits at the window's top edge.
            if ((button->GetWindowPositionY() < 20) == inCaption)
                return button;
        return nullptr;
    }
};

INSTANTIATE_TEST_SUITE_P(Product, PresetsFromTheModalSettings,
                         ::testing::Values(ModalBar{"KSpectralAnalyzerpresets", true},
                                           ModalBar{"KValueToColor5presets", false}),
                         [](const ::testing::TestParamInfo<ModalBar>& info) { return std::string(info.param.window); });

TEST_P(PresetsFromTheModalSettings, ThePresetWindowTakesItsClicksInsideTheLoop)
{
    const ModalBar bar = GetParam();
    bool presetsShown = false, shownAfterClick = false;
    std::string before, stored;
    RunModal([&] { ClickEditor(InEditor("Settings")); },
             {[&] {
                  KControl* button = Bar(bar.inCaption);
                  ASSERT_NE(button, nullptr) << "the preset bar";
                  QueueClick(button);
              },
              [&] {
                  // A click into the window's list of presets.
                  KControl* presets = ShownWindow(bar.window);
                  presetsShown = presets != nullptr;
                  before = KAcceptance::UserFile(std::string(bar.window) + ".xml");
                  if (presets != nullptr)
                      QueueClick(Find(presets, "listbox"));
              },
              [&] {
                  KControl* presets = ShownWindow(bar.window);
                  shownAfterClick = presets != nullptr;
                  if (presets == nullptr)
                      return;
                  // The list's "Add" (the tree's adds a folder) stores a preset, and the window closes.
                  std::vector<KControl*> adds;
                  FindAll(presets, "add", adds);
                  ASSERT_EQ(adds.size(), 2u) << "the tree's and the list's";
                  QueueClick(adds.back());
              },
              [&] {
                  stored = KAcceptance::UserFile(std::string(bar.window) + ".xml");
                  if (KControl* presets = ShownWindow(bar.window))
                      QueueClick(Find(presets, "closebutton"));
                  else
                      QueueKey(ShownWindow("AnalyzerSettings"), KAcceptance::VkEscape);
              }},
             [] { return ShownWindow("AnalyzerSettings") != nullptr; },
             [&] {
                 for (KControl* window : Windows([&](KControl* root) {
                          return root->GetShownFlag() && root != anchor.get() && root != Root();
                      }))
                     QueueKey(window, KAcceptance::VkEscape);
             });
    EXPECT_TRUE(presetsShown) << "the preset bar opened the preset window";
    EXPECT_TRUE(shownAfterClick) << "a click into the preset window kept it open";
    EXPECT_EQ(KAcceptance::PresetCount(stored), KAcceptance::PresetCount(before) + 1) << "its Add stored a preset:\n"
                                                                                      << stored;
    EXPECT_EQ(ShownWindow(bar.window), nullptr);
    EXPECT_EQ(ShownWindow("AnalyzerSettings"), nullptr);
}

// While a window shown beside the editor without a modal loop is the active window, the host's
// clicks in the editor still open its main menu, and the menu stays until a row is chosen.
class BesideTheEditor : public NestedWindows, public ::testing::WithParamInterface<const char*>
{
protected:
    KControl* OpenBeside(const std::string& which)
    {
        if (which == "Settings")
            return OpenSettingsWindow();
        return OpenPluginPresets();
    }
};

INSTANTIATE_TEST_SUITE_P(Product, BesideTheEditor, ::testing::Values("Settings", "PluginPresets"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(BesideTheEditor, TheMainMenuOpensAndChoosesWhileTheWindowIsActive)
{
    KControl* window = OpenBeside(GetParam());
    ASSERT_NE(window, nullptr);
    System()->Activate(window);
    Settle();
    ClickEditor(InEditor("settings"));
    ASSERT_NE(Host()->mainMenu, nullptr);
    ASSERT_TRUE(Host()->mainMenu->GetShownFlag()) << "the menu stays open after the click";
    Settle();
    EXPECT_TRUE(Host()->mainMenu->GetShownFlag()) << "and while the host idles";
    // Its row reaches the product: the MIDI settings open.
    ASSERT_TRUE(ChooseRow(Host()->mainMenu.get(), KKelvaneAudioEffectPlugin::MenuMIDISettings));
    Settle();
    EXPECT_NE(ShownWindow("MIDISettings"), nullptr);
    EXPECT_NE(ShownWindow(window->GetId().ToUTF8().c_str()), nullptr) << "the window beside stays";
}

// The editor's preset bar opens the plug-in's preset window while the settings window is active.
TEST_F(NestedWindows, ThePresetBarOpensThePresetWindowWhileTheSettingsWindowIsActive)
{
    KControl* settings = OpenSettingsWindow();
    ASSERT_NE(settings, nullptr);
    System()->Activate(settings);
    Settle();
    EXPECT_NE(OpenPluginPresets(), nullptr);
    EXPECT_NE(ShownWindow("Settings"), nullptr);
}

// Two presses of the host's pointer on band 3's point: within the double-click time and distance
// they are a double click, which switches the band off; slower or farther apart they are two
// presses, which leave it on.
struct Presses
{
    const char* name;
    uint32_t pause;  // milliseconds on the window system's clock between the two clicks
    int32_t apart;   // pixels between them, to the right
    bool toggles;
};

class HostDoubleClicks : public KAcceptance::Fixture, public ::testing::WithParamInterface<Presses>
{
protected:
    void SetUp() override
    {
        KAcceptance::Fixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const auto& [field, value] : {std::pair<BandField, double>{FieldType, TypeValue(TypePeak)},
                                           {FieldFrequency, FrequencyValue(1000.0)},
                                           {FieldGain, BandGainValue(6.0)},
                                           {FieldQ, QValue(1.0)},
                                           {FieldEnable, 1.0}})
            SetParameter(BandParameter(2, field), value);
        ASSERT_TRUE(OpenEditor());
        Settle();
    }
    void Press(int32_t x, int32_t y)
    {
        for (const int32_t kind : {KHeadlessMouseMove, KHeadlessMouseDown, KHeadlessMouseUp})
        {
            ASSERT_TRUE(parent.sendInput(KHeadlessInputEvent{kind, x, y, 0, 0, 0}));
            Idle(1);
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Product, HostDoubleClicks,
                         ::testing::Values(Presses{"Quick", 0, 0, true}, Presses{"WithinTheDistance", 100, 3, true},
                                           Presses{"TooSlow", KWin::HeadlessSystem::DoubleClickTime + 1, 0, false},
                                           Presses{"TooFar", 0, KWin::HeadlessSystem::DoubleClickDistance + 3, false}),
                         [](const ::testing::TestParamInfo<Presses>& info) { return std::string(info.param.name); });

TEST_P(HostDoubleClicks, TwoPressesOnABandPointAreADoubleClickOnlyWhenCloseInTimeAndPlace)
{
    const Presses presses = GetParam();
    auto* equalizer = dynamic_cast<KEqualizerAudioEffectPlugin*>(Host()->effect);
    ASSERT_NE(equalizer, nullptr);
    ASSERT_NE(equalizer->GetEditorParts(), nullptr);
    KControl* graph = equalizer->GetEditorParts()->GetGraphEditor();
    ASSERT_NE(graph, nullptr);
    const KPoint at = equalizer->processorPlugin.GetBandGraph().PixelOf(equalizer->processorPlugin.GetBand(2));
    const int32_t x = graph->GetWindowPositionX() + at.x;
    const int32_t y = graph->GetWindowPositionY() + at.y;
    const uint32_t enable = BandParameter(2, FieldEnable);
    ASSERT_EQ(Parameter(enable), 1.0);
    Layer()->AdvanceTime(KWin::HeadlessSystem::DoubleClickTime + 1);
    Press(x, y);
    Layer()->AdvanceTime(presses.pause);
    Press(x + presses.apart, y);
    Settle();
    EXPECT_EQ(Parameter(enable) < 0.5, presses.toggles) << "band 3 enabled: " << Parameter(enable);
}

}  // namespace
