// The product's editor header over the real equalizer, opened through the plug-in's editor path:
// the caption buttons and the bottom strip by name and order with their contents, the
// channel-mode menu by posted clicks, the settings slots (A/B, the selector, MIDI program
// changes), the settings clipboard between two instances, the online-exchange switch of the
// first start, and no "SetAGC" for an effect without an output gain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KPassThroughEffect.h"
#include "common/KTestClipboard.h"
#include "common/KTestProductEditor.h"
#include "io/KFile.h"
#include "io/KXMLItem.h"
#include "plugin/KPluginConfiguration.h"
#include "plugin/KPluginSystem.h"
#include "shell/KKelvaneAudioEffectPlugin.h"
#include "shell/KKelvaneAudioEffectPluginABCDEditor.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KFrameworkDialogs.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/lists/KMenu.h"
#include "ui/window/layout/KLayout.h"

namespace
{

// The pass-through effect without its output-gain marking: no "SetAGC" can apply a gain to it.
class NoOutputGainEffect : public KPassThroughEffect
{
public:
    // Clears just this one flag on the gain descriptor. The parameter keeps its index and its
    // other flags, so index loops see the same parameter list as with the pass-through effect.
    NoOutputGainEffect() { descriptors[DescriptorGain].flags &= ~KParameterInfo::FlagMainOutputGain; }
};

// A plain function with the plug-in interface's signature, so its address can be given to Open().
// The template argument is what ties the calls to the effect above.
intptr_t NoOutputGainInterface(KPlugin* effect, int32_t operation, KPluginCallArgs* args)
{
    return KPluginInterfaceDispatch<NoOutputGainEffect>(effect, operation, args);
}

// Kept outside the fixture because the error handler is a plain function without a context
// pointer. SetUp empties it, so messages of one test do not count in the next.
std::vector<std::string> errorsShown;
void RecordError(const KString& message, int32_t, KControl*, const KString&)
{
    errorsShown.push_back(message.ToUTF8());
}

class EditorHeader : public KTestProductEditor::Fixture
{
protected:
    void SetUp() override
    {
        KTestProductEditor::Fixture::SetUp();
        errorsShown.clear();
    }
    void TearDown() override
    {
        // Goes before the base class's teardown, so a message raised during that teardown no
        // longer reaches RecordError.
        KSetErrorDialogHandler(previousErrors_);
        KTestProductEditor::Fixture::TearDown();
    }
    // Call it at most once in a test: a second call would get RecordError itself back as the
    // previous handler, and TearDown would then leave it installed.
    void RecordErrors() { previousErrors_ = KSetErrorDialogHandler(&RecordError); }

    // The caption's button that shows the description of the name (the style builds it).
    static KButton* CaptionButton(KKelvaneAudioEffectPlugin& host, const char* name)
    {
        return dynamic_cast<KButton*>(Find(host, name));
    }
    // Gives an empty string for a null control as well as for one that is no button, so a missing
    // control fails the text comparison instead of crashing the test.
    static std::string Text(KControl* control)
    {
        auto* button = dynamic_cast<KButton*>(control);
        return button != nullptr ? button->GetContent().GetText().ToUTF8() : std::string();
    }
    // Every effect parameter moved away from where a fresh instance has it.
    static void Change(KKelvaneAudioEffectPlugin& host)
    {
        // The value jumps to the other side of 0.5: 0.3 becomes 0.8, and 0.5 becomes 0.2. The
        // value asked for is thus at least 0.2 away from the old one. Callers read the values back
        // afterwards instead of assuming 0.8 or 0.2.
        for (int32_t i = 0; i < host.effect->GetDescriptorCount(); ++i)
            host.SetParameter(i, host.GetParameter(i) < 0.5 ? 0.8 : 0.2, false);
    }

    // A strip button pressed through its own click (where the strip places it is the size
    // tests' business).
    void Press(KControl* control)
    {
        auto* button = dynamic_cast<KButton*>(control);
        // Catches both a control that was not found and one that is no button. The assertion
        // leaves only this helper; the calling test goes on with its next line.
        ASSERT_NE(button, nullptr);
        button->Clicked(0, 0);
        // Runs whatever the click handler posted, so callers can check the result straight away.
        Pump();
    }

    // Null until RecordErrors() has run; TearDown hands it back.
    KErrorDialogHandler previousErrors_ = nullptr;
};

TEST_F(EditorHeader, TheStripHoldsItsControlsInOrderAtTheBottom)
{
    KKelvaneAudioEffectPlugin& host = Open();
    KControl* window = Root(host);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(host.GetEditorWindowControl(), window);

    KControl* strip = Find(host, "container");
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetParent(), window);
    // The strip's layout comes first in the window, so it claims the bottom edge.
    ASSERT_GT(window->GetLayouts().Count(), 0);
    // Guarded by the count check before it. The first layout has to hold the strip alone, or
    // another control would share the edge it claims.
    ASSERT_EQ(window->GetLayouts()[0]->GetControlCount(), 1);
    EXPECT_EQ(window->GetLayouts()[0]->GetControls()[0], strip);
    // The strip's lower edge may end up to 8 units above the window's: in a window 700 high it has
    // to reach at least 692.
    EXPECT_GE(strip->GetWindowPositionY() + strip->GetEffectiveHeight(), window->GetEffectiveHeight() - 8);

    // With exactly one layout, its control list is the complete row, so the single comparison of
    // ids below covers names, order and number together.
    ASSERT_EQ(strip->GetLayouts().Count(), 1);
    std::vector<std::string> ids;
    for (KControl* c : strip->GetLayouts()[0]->GetControls())
        ids.push_back(c->GetId().ToUTF8());
    const std::vector<std::string> expected = {"upsamplingLabel", "upsampling", "AGC",  "SetAGC", "presets", "AH",
                                               "Morph",           "copy",       "paste"};
    EXPECT_EQ(ids, expected);

    auto* switcher = dynamic_cast<KSwitcher*>(Find(host, "upsampling"));
    ASSERT_NE(switcher, nullptr);
    // A fresh instance starts without upsampling, which the switcher formats as "1x".
    EXPECT_EQ(switcher->GetValue()->FormatValue().ToUTF8(), "1x");
    EXPECT_EQ(switcher->GetLayoutRatioX(), 0);
    EXPECT_GE(switcher->GetMinimalClientWidth(), 60);

    auto* selector = dynamic_cast<KSelector*>(Find(host, "presets"));
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(selector->GetItemCount(), 8);
    std::string letters;
    // Joining the item texts lets one comparison check every letter and the order of the slots.
    for (int32_t i = 0; i < 8; ++i)
        letters += selector->GetItem(i).GetText().ToUTF8();
    EXPECT_EQ(letters, "ABCDEFGH");
    EXPECT_EQ(selector->GetSelectedIndex(), 0);

    EXPECT_EQ(Text(Find(host, "AGC")), "AGC");
    EXPECT_EQ(Text(Find(host, "SetAGC")), "Set");
    EXPECT_EQ(Text(Find(host, "AH")), "A/B");
    for (const char* id : {"Morph", "copy", "paste"})
        ASSERT_NE(dynamic_cast<KButton*>(Find(host, id)), nullptr) << id;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the result is 0 on a match and npos otherwise. The help text after the prefix is left
    // open.
    EXPECT_EQ(Find(host, "AH")
                  ->GetHelp()
                  .ToUTF8()
                  .rfind("<name>A/B button</name> switches between this and "
                         "previous preset.",
                         0),
              0u);

    // The caption: the title, then "ChannelMode" and "settings" after the frame's buttons.
    EXPECT_FALSE(window->GetCaptionContent().IsNull());
    // The two buttons are counted from the end because the number of frame buttons before them is
    // not fixed. The count check keeps the index Count() - 2 from going negative.
    KList<KCaptionButton*>& captions = window->GetCaptionButtons();
    ASSERT_GE(captions.Count(), 2);
    EXPECT_EQ(captions[captions.Count() - 2]->GetName().ToUTF8(), "ChannelMode");
    EXPECT_EQ(captions[captions.Count() - 2]->GetContent().GetText().ToUTF8(), "L+R");
    EXPECT_EQ(captions[captions.Count() - 1]->GetName().ToUTF8(), "settings");
    EXPECT_EQ(captions[captions.Count() - 1]->GetContent().GetText().ToUTF8(), "Settings");
}

TEST_F(EditorHeader, TheFirstStartWritesTheExchangeSwitchOffAndRunsNoExchange)
{
    const KString path = KPluginConfiguration::GetPluginFile();
    KKelvaneAudioEffectPlugin& host = Open();
    // The file is read back only after Open(), so the attribute found in it is what the start has
    // left there.
    KXMLItem configuration(KString("Configuration"));
    ASSERT_EQ(KPluginConfiguration::Load(path, configuration), KPluginConfiguration::Status::Loaded);
    // The default "absent" tells an attribute that was never written from one stored as "0"; only
    // the latter passes.
    EXPECT_EQ(configuration.GetAttributeOrDefault(KString("OnlinePresetExchange"), KString("absent")).ToUTF8(), "0");
    EXPECT_TRUE(host.presetManager.exchangeURL.IsEmpty());

    // Switched on by the user, the next editor gives the manager the exchange page.
    ASSERT_TRUE(KPluginConfiguration::SetOnlinePresetExchange(true));
    // The setting is looked at through a newly opened instance, since the first one opened while
    // the switch was still off. Only the page name within the address is checked.
    KKelvaneAudioEffectPlugin& second = Open();
    EXPECT_NE(second.presetManager.exchangeURL.ToUTF8().find("konlinepresetexchange.php"), std::string::npos);
}

TEST_F(EditorHeader, TheChannelModeMenuSetsTheModeAndTheCaption)
{
    KKelvaneAudioEffectPlugin& host = Open();
    KButton* caption = CaptionButton(host, "ChannelMode");
    ASSERT_NE(caption, nullptr) << "the caption shows no ChannelMode button";
    EXPECT_EQ(Text(caption), "L+R");
    Click(caption);
    // A borrowed pointer: the host owns the menu. It is used again after the choice to see that
    // the menu has closed, so the host has to keep the object beyond its closing.
    KMenu* menu = host.channelModeMenu.get();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->GetShownFlag());
    ASSERT_EQ(menu->GetItemCount(), 8);
    // Each row's command equals its index, so the click on row 5 below sends command 5, which has
    // to arrive as ModeMidSide.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(menu->GetItem(i)->GetCommand(), i);

    const KRect row = menu->GetItemRect(5);
    // A row without width has no middle to click, so the test stops here instead of clicking
    // beside it.
    ASSERT_LT(row.left, row.right);
    Move(menu, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
    Click(menu, (row.left + row.right) / 2, (row.top + row.bottom) / 2);
    EXPECT_FALSE(menu->GetShownFlag());
    // The requested mode and the mode in effect are separate fields; after the choice both have to
    // agree.
    EXPECT_EQ(host.channelModeRequested, KAudioPlugin::ModeMidSide);
    EXPECT_EQ(host.channelMode, KAudioPlugin::ModeMidSide);
    // Looked up again because the button that shows the caption may have been built anew when its
    // text changed.
    caption = CaptionButton(host, "ChannelMode");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(Text(caption), "M+S");
    EXPECT_EQ(host.channelModeButton->GetContent().GetText().ToUTF8(), "M+S");

    // A menu closed without a choice changes nothing.
    Click(caption);
    ASSERT_NE(host.channelModeMenu, nullptr);
    host.channelModeMenu->Cancel();
    Pump();
    // Cancel() has to leave the earlier choice standing, not return to the mode of the start.
    EXPECT_EQ(host.channelModeRequested, KAudioPlugin::ModeMidSide);
}

TEST_F(EditorHeader, TheChannelModeButtonKeepsItsWidthAndSettingsHasTheAlternativeLook)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_NE(host.channelModeButton, nullptr);
    EXPECT_EQ(host.channelModeButton->GetWidth(), 36);
    EXPECT_EQ(host.channelModeButton->GetHeight(), 0);
    KCaptionButton* settings = KCaptionButton::Find(Root(host), KString("settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->GetFlag(KCaptionButton::FlagAlternativeLook));
    EXPECT_FALSE(host.channelModeButton->GetFlag(KCaptionButton::FlagAlternativeLook));

    // Every mode's short name shows in a button of the same width, at once.
    KButton* caption = CaptionButton(host, "ChannelMode");
    ASSERT_NE(caption, nullptr);
    // Measured while the caption shows the starting mode, then used as the reference for the names
    // of other lengths below.
    const int32_t width = caption->GetEffectiveWidth();
    EXPECT_GE(width, 36);
    for (int32_t mode : {KAudioPlugin::ModeLeft, KAudioPlugin::ModeLeftRightNegative, KAudioPlugin::ModeLeftRight})
    {
        // Sets the field directly, without the menu. The caption follows the requested mode as
        // soon as RefreshEditorControl() has run, so no audio processing is needed for the new
        // name to show.
        host.channelModeRequested = mode;
        host.RefreshEditorControl();
        Pump();
        caption = CaptionButton(host, "ChannelMode");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(Text(caption), KAudioPlugin::ChannelModeShortName(mode).ToUTF8());
        EXPECT_EQ(caption->GetEffectiveWidth(), width) << mode;
    }
}

TEST_F(EditorHeader, SurroundWithoutTheSurroundSwitchIsShownButCannotBeChosen)
{
    KKelvaneAudioEffectPlugin& host = Open();
    // The precondition of the whole test: with surround switched on, the disabled row expected
    // below would not be expected.
    ASSERT_FALSE(host.GetSurround());
    // The mode can be set by code even though the menu does not offer it, so the caption must be
    // able to name it.
    host.SetChannelMode(KAudioPlugin::ModeSurround);
    host.RefreshEditorControl();
    Pump();
    EXPECT_EQ(host.channelModeButton->GetContent().GetText().ToUTF8(), "7.1");
    // Opens the menu through the button's handler, without the pointer; the handler has to accept
    // a null sender.
    host.OnChannelModeButton(nullptr);
    ASSERT_NE(host.channelModeMenu, nullptr);
    ASSERT_EQ(host.channelModeMenu->GetItemCount(), 8);
    // The row index doubles as the mode number, so exactly one row, that of ModeSurround, is
    // expected to be disabled.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(host.channelModeMenu->GetItem(i)->IsEnabled(), i != KAudioPlugin::ModeSurround) << i;
    host.channelModeMenu->Cancel();
}

TEST_F(EditorHeader, ABAfterTheStartSelectsBAndThenGoesBack)
{
    KKelvaneAudioEffectPlugin& host = Open();
    // -1 means that no slot has been left yet. The first press therefore has nothing to return to
    // and takes slot 1 (B); the second goes back to slot 0 and records 1 as the previous slot.
    ASSERT_EQ(host.settingsSlots.GetPrevious(), -1);
    Press(Find(host, "AH"));
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 1);
    EXPECT_EQ(host.slotSelector->GetSelectedIndex(), 1);
    Press(Find(host, "AH"));
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);
    EXPECT_EQ(host.settingsSlots.GetPrevious(), 1);
}

TEST_F(EditorHeader, ASlotClickedInTheSelectorBecomesCurrentWithItsSettings)
{
    KKelvaneAudioEffectPlugin& host = Open();
    const double before = host.GetParameter(0);
    // D gets other settings; A keeps its own.
    host.settingsSlots.SetRequested(3);
    // Switching takes two steps: SetRequested() names the slot and OnChangePreset() carries the
    // change out. A parameter set before the second step would still belong to the old slot.
    host.OnChangePreset();
    host.SetParameter(0, before < 0.5 ? 0.9 : 0.1, false);
    // Read back instead of assuming 0.9 or 0.1, so the later comparison holds even if the effect
    // adjusts the value.
    const double inD = host.GetParameter(0);
    host.settingsSlots.SetRequested(0);
    host.OnChangePreset();
    // Shows that the edit made in D did not reach A. It also makes sure the click below starts
    // from A's value, so finding D's value afterwards proves a real switch.
    ASSERT_DOUBLE_EQ(host.GetParameter(0), before);

    KSelector* selector = host.slotSelector;
    const KRect item = selector->GetItemRect(3);
    Click(selector, (item.left + item.right) / 2, (item.top + item.bottom) / 2);
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 3);
    EXPECT_DOUBLE_EQ(host.GetParameter(0), inD);
    EXPECT_EQ(selector->GetSelectedIndex(), 3);
}

TEST_F(EditorHeader, ProgramChangeTenSelectsCOnlyWhileTheEditorExists)
{
    KKelvaneAudioEffectPlugin& host = Open();
    host.ProcessProgramChange(0, 0.0, 0, 10);
    Pump();
    // Program 10 lies beyond the eight slots and lands on slot 2 (C), the remainder of 10 divided
    // by 8.
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 2);
    EXPECT_EQ(host.slotSelector->GetSelectedIndex(), 2);

    // An instance made without opening its editor gets the same program change as the first one.
    KKelvaneAudioEffectPlugin& closed = Make();
    closed.ProcessProgramChange(0, 0.0, 0, 10);
    Pump();
    EXPECT_EQ(closed.settingsSlots.GetCurrent(), 0);
    // The request must stay untouched too, or the ignored change could take effect at a later slot
    // switch.
    EXPECT_EQ(closed.settingsSlots.GetRequested(), 0);
}

TEST_F(EditorHeader, SettingsCopiedInOneInstancePasteIntoAnother)
{
    // Declared before the scope that refers to it, so it is destroyed after the scope has ended.
    // Both instances copy and paste through this one store.
    KOS::InProcessClipboard store;
    KTestClipboard::BackendScope scope{store};
    KKelvaneAudioEffectPlugin& source = Open();
    KKelvaneAudioEffectPlugin& target = Open();
    Change(source);
    std::vector<double> copied;
    for (int32_t i = 0; i < source.effect->GetDescriptorCount(); ++i)
        copied.push_back(source.GetParameter(i));
    // If the two instances already agreed, the comparison after the paste would prove nothing.
    ASSERT_NE(copied[0], target.GetParameter(0));

    Press(Find(source, "copy"));
    Press(Find(target, "paste"));
    for (int32_t i = 0; i < target.effect->GetDescriptorCount(); ++i)
        EXPECT_DOUBLE_EQ(target.GetParameter(i), copied[size_t(i)]) << i;
}

TEST_F(EditorHeader, APasteThatFindsNothingSaysWhyAndChangesNothing)
{
    KOS::InProcessClipboard store;
    KTestClipboard::BackendScope scope{store};
    KKelvaneAudioEffectPlugin& host = Open();
    // Installed after Open(), so the count below covers only messages raised from here on.
    RecordErrors();
    const double before = host.GetParameter(0);
    Press(Find(host, "paste"));
    // Has to stop the test on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(errorsShown.size(), 1u);
    EXPECT_FALSE(errorsShown[0].empty());
    EXPECT_DOUBLE_EQ(host.GetParameter(0), before);
}

TEST_F(EditorHeader, AnEffectWithoutAnOutputGainHasNoSetButton)
{
    KKelvaneAudioEffectPlugin& host = Open(&NoOutputGainInterface);
    // "AGC" does not depend on the output-gain marking, so finding it shows that the strip was
    // built and that only "SetAGC" was left out.
    EXPECT_NE(Find(host, "AGC"), nullptr);
    EXPECT_EQ(Find(host, "SetAGC"), nullptr);
}

TEST_F(EditorHeader, TheAGCButtonSwitchesTheCompensation)
{
    KKelvaneAudioEffectPlugin& host = Open();
    ASSERT_FALSE(host.gainCompensationRequested);
    // Uses the pointer, unlike Press(). One click switches on and the next switches off, and the
    // request flag is expected to follow without any audio block being processed.
    Click(Find(host, "AGC"));
    EXPECT_TRUE(host.gainCompensationRequested);
    Click(Find(host, "AGC"));
    EXPECT_FALSE(host.gainCompensationRequested);
}

TEST_F(EditorHeader, TheUpsamplingSwitcherSetsTheFactor)
{
    KKelvaneAudioEffectPlugin& host = Open();
    auto* switcher = dynamic_cast<KSwitcher*>(Find(host, "upsampling"));
    ASSERT_NE(switcher, nullptr);
    // One step up from the starting factor 1 gives 2, which must show both in the upsampling
    // setting and in the factor the host works with.
    Click(switcher->GetUpButton());
    EXPECT_EQ(host.upsampling.GetValue(), 2);
    EXPECT_EQ(host.oversamplingFactor, 2);
}

TEST_F(EditorHeader, ClosingTheEditorForgetsTheHeadersControls)
{
    KKelvaneAudioEffectPlugin& host = Open();
    // Opens a menu first, so that closing the editor has one to drop; otherwise the null check on
    // the menu below would pass without proving anything.
    host.OnChannelModeButton(nullptr);
    ASSERT_NE(host.channelModeMenu, nullptr);
    host.SetEditorOpen(false);
    host.DestroyEditor();
    // These pointers refer to controls that go away with the editor. They have to become null,
    // since later code could otherwise follow them to destroyed objects.
    EXPECT_EQ(host.slotSelector, nullptr);
    EXPECT_EQ(host.upsamplingSwitcher, nullptr);
    EXPECT_EQ(host.channelModeButton, nullptr);
    EXPECT_EQ(host.channelModeMenu, nullptr);
    // A program change without an editor switches nothing.
    host.ProcessProgramChange(0, 0.0, 0, 3);
    Pump();
    EXPECT_EQ(host.settingsSlots.GetCurrent(), 0);
}

// ---------------------------------------------------------------- the strip by the pointer

int morphRuns = 0;
// Takes the place of the Morph editor's runner: a click on "Morph" only raises the counter, so the
// test can go on without anyone answering a window.
int32_t CountMorphRun(KKelvaneAudioEffectPlugin::ABCDEditor&, KControl*)
{
    ++morphRuns;
    return 2;
}

TEST_F(EditorHeader, TheStripsCommandsLieInsideTheEditorAndAnswerTheirClicks)
{
    KOS::InProcessClipboard store;
    KTestClipboard::BackendScope scope{store};
    morphRuns = 0;
    // The runner is set on the class, not on one instance, so it applies to every plug-in in the
    // process; the previous one is kept to be put back at the end.
    const auto previousRunner = KKelvaneAudioEffectPlugin::SetMorphEditorRunner(&CountMorphRun);
    // At the size a host resizes the editor to, the whole strip is shown.
    auto openResized = [&]() -> KKelvaneAudioEffectPlugin& {
        KKelvaneAudioEffectPlugin& host = Open();
        // A plain check instead of an ASSERT, because those macros return without a value and this
        // lambda has to return a reference.
        if (host.editor != nullptr)
        {
            editorHost_.ResizeWindow(host.editor->GetWindow(), 800, 700);
            Pump();
        }
        return host;
    };
    KKelvaneAudioEffectPlugin& source = openResized();
    // A click of the pointer in the middle of a strip button that the user can see.
    auto click = [&](KKelvaneAudioEffectPlugin& host, const char* id) {
        KControl* control = Find(host, id);
        ASSERT_NE(control, nullptr) << id;
        KControl* window = Root(host);
        // Both origins are taken in screen coordinates, since the button lies inside the strip and
        // its own position would not be relative to the window. With a window at x = 100 and 800
        // wide, the button has to lie between 100 and 900.
        const KPoint at = control->GetScreenOrigin(), origin = window->GetScreenOrigin();
        ASSERT_GE(at.x, origin.x) << id;
        ASSERT_LE(at.x + control->GetEffectiveWidth(), origin.x + window->GetEffectiveWidth()) << id;
        ASSERT_LE(at.y + control->GetEffectiveHeight(), origin.y + window->GetEffectiveHeight()) << id;
        Click(control);
    };

    click(source, "AH");
    EXPECT_EQ(source.settingsSlots.GetCurrent(), 1);
    click(source, "Morph");
    EXPECT_EQ(morphRuns, 1);

    // The "AH" click has made B current, so the changed values, and the copy taken from them, are
    // those of slot B.
    Change(source);
    std::vector<double> copied;
    for (int32_t i = 0; i < source.effect->GetDescriptorCount(); ++i)
        copied.push_back(source.GetParameter(i));
    click(source, "copy");
    // The second editor opens over the first one.
    KKelvaneAudioEffectPlugin& target = openResized();
    // Makes sure the paste has something to change in the second instance.
    ASSERT_NE(copied[0], target.GetParameter(0));
    click(target, "paste");
    for (int32_t i = 0; i < target.effect->GetDescriptorCount(); ++i)
        EXPECT_DOUBLE_EQ(target.GetParameter(i), copied[size_t(i)]) << i;
    KKelvaneAudioEffectPlugin::SetMorphEditorRunner(previousRunner);
}

}  // namespace
