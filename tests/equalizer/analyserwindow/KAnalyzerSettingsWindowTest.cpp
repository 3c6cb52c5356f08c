// The "Analyzer settings" window over a live analyser, driven by posted input: what basic and full
// mode show, the top grid's columns per editor mode, values clamped when the window opens, a
// processor's panel greyed while it is off, which changes reconfigure the analyser (counted), the
// help texts, the prefilter (dragged or from a preset) applied without new channel states, the
// window's copy of the settings (an edit writes only its own setting, a posted refresh shows what
// was written meanwhile), and the window opened and closed many times. Reviewed pictures of both
// modes, in the plain style and in the product's textured style.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "common/KTestHome.h"
#include "common/KTestModalFixture.h"
#include "common/KTestPictures.h"
#include "common/KTestTexturedStyle.h"
#include "core/KFormatter.h"
#include "equalizer/KAnalyzerEngine.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"
#include "presets/KAnalyzerSettingsWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTabSet.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

// Holds one analyser and the settings window open over it, and lets each test drive the window by
// posted input while reading the analyser's public fields directly. Open builds and lays out the
// window, In finds a control by its id, and ClickOn and WheelOn post input over the middle of that
// control and pump the messages. Counted then tells what the input cost in reconfigures. An
// expectation about counts holds only if Counted was called just before the input, because set-up,
// opening and earlier clicks all add to the same counters.
class SettingsWindow : public KTestModal::Fixture
{
protected:
    KPoint AnchorSize() const override { return KPoint{900, 900}; }
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        // The analyser is registered as its own display and set up at 44.1 kHz before any window
        // exists, so each test opens its window over an analyser that is already configured.
        analyzer.SetDisplay(&analyzer);
        analyzer.Reconfigure(44100.0, true);
    }
    void TearDown() override
    {
        // The window goes first and the queue is pumped after it, so messages left over from
        // closing are handled while the base fixture still stands. A test that left no window open
        // is fine: resetting an empty pointer does nothing.
        window.reset();
        Pump();
        KTestModal::Fixture::TearDown();
    }
    // The window shown without a modal loop, laid out at its own size.
    KAnalyzerSettingsWindow& Open(bool full)
    {
        // The assignment destroys an earlier window only after the new one is built. Loops that
        // reopen therefore reset the pointer and pump first, so that two windows never share the
        // analyser.
        window = std::make_unique<KAnalyzerSettingsWindow>(KString("AnalyzerSettings"), analyzer, full);
        window->SetMoveToScreenCentreFlag(false);
        window->OpenWindow();
        system->Activate(window.get());
        Pump();
        // The flag is cleared after the first layout and before the second, and the messages are
        // pumped again afterwards. Callers rely on the final positions, since clicks and pictures
        // are taken from them.
        window->SetMinimalSizesDetectedFlag(false);
        window->RelayoutWindow();
        Pump();
        return *window;
    }
    KControl* In(const char* id) { return Find(window.get(), id); }
    // Ids repeat between panels: each processor's panel has its own "ShowPeaks", and "Opacity" is
    // both a main setting and a sonogram setting. Starting from a panel picks the control meant,
    // while a search from the window gives the first match.
    KControl* In(KControl* from, const char* id) { return Find(from, id); }
    void ClickOn(KControl* control)
    {
        // A failed ASSERT returns from this helper only. The failure is recorded, but the calling
        // test goes on with its next line.
        ASSERT_NE(control, nullptr);
        // Presses right after a click count as a double click: each click stands alone.
        WaitQuiet();
        ClickAt(Centre(control));
        Pump();
    }
    // The window in basic mode (sliders) and in full mode (knobs) against the fixtures
    // "basic<suffix>" and "full<suffix>".
    void CheckPictures(const std::string& suffix)
    {
        for (bool full : {false, true})
        {
            // The editor mode is set before the window is built. Mode 1 with the full window gives
            // the six-column top grid, mode 0 with the basic one gives two columns, so the
            // pictures cover both layouts.
            analyzer.editorMode = full ? 1 : 0;
            Open(full);
            KBitmap picture = Picture(window.get());
            KTestPictures::Check(picture, "equalizer/analyserwindow", (full ? "full" : "basic") + suffix);
            window.reset();
            Pump();
        }
    }
    // Wheel notches (positive: away from the user) over the control's centre.
    void WheelOn(KControl* control, int32_t notches)
    {
        ASSERT_NE(control, nullptr);
        // The pointer moves first so that the wheel message arrives over this control. One notch
        // is a delta of 120, so -1 notch sends -120.
        headless->MouseMove(Centre(control));
        headless->MouseWheel(120 * notches);
        Pump();
    }
    // Rebuild and non-rebuild reconfigures since the last call.
    std::pair<int64_t, int64_t> Counted()
    {
        // Slot 1 of reconfigureCount counts the reconfigures that rebuild and slot 0 the others,
        // and the pair puts the rebuilds first. With counts of 2 in slot 0 and 5 in slot 1, and 2
        // and 4 seen before, the result is {1, 0}: one rebuild and no plain reconfigure.
        const std::pair<int64_t, int64_t> now{analyzer.reconfigureCount[1] - seen[1],
                                              analyzer.reconfigureCount[0] - seen[0]};
        // The present counts become the new baseline. A call whose result is dropped therefore
        // serves to forget what happened so far.
        seen[0] = analyzer.reconfigureCount[0];
        seen[1] = analyzer.reconfigureCount[1];
        return now;
    }
    // The window saves its state in the user's folders when it closes: each test gets folders of
    // its own, so no state reaches the real home or the next test.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    // Members are destroyed in reverse order, so the window goes before the analyser it edits, and
    // both go before the private folders declared above. Keep this order when adding members.
    KSpectralAnalyzerAdvanced analyzer;
    std::unique_ptr<KAnalyzerSettingsWindow> window;
    // Indexed like reconfigureCount: 1 for rebuilds, 0 for the rest.
    int64_t seen[2] = {};
};

// The same under the product's textured style with its built-in pack, which draws the framed
// panels' captions and the standard icons that the plain style leaves out.
class TexturedSettingsWindow : public KTestTextured::Fixture<SettingsWindow>
{
};

}  // namespace

TEST_F(SettingsWindow, BasicModeLacksEnableAveragingAndSmoothness)
{
    for (bool full : {false, true})
    {
        Open(full);
        EXPECT_EQ(window->GetCaption().ToUTF8(), "Analyzer settings");
        EXPECT_EQ(window->GetId().ToUTF8(), "AnalyzerSettings");
        // In gives a null pointer for an id the window does not have, so comparing "found" with
        // full checks both directions: present in full mode, absent in basic mode.
        for (const char* id : {"enabled", "Averaging", "Smoothness"})
            EXPECT_EQ(In(id) != nullptr, full) << id << (full ? " full" : " basic");
        for (const char* id : {"freeze", "normalize", "Opacity", "ViewType", "Slope", "FFTSize", "Prefiltering"})
            EXPECT_NE(In(id), nullptr) << id;
        window.reset();
        Pump();
    }
}

TEST_F(SettingsWindow, KnobsAndButtonsGiveSixColumnsInFullModeOnly)
{
    // The table sets out the rule: six columns need both the full window and editor mode 1 or 2.
    // Modes -1 and 0 stay at two columns even in full mode, and the basic window stays at two even
    // in modes 1 and 2.
    struct Case
    {
        int32_t mode;
        bool full;
        int32_t columns;
    } cases[] = {{-1, true, 2}, {0, true, 2}, {1, true, 6}, {2, true, 6}, {1, false, 2}, {2, false, 2}};
    for (const Case& c : cases)
    {
        // The mode is written before Open because the column count is read right after opening,
        // with no later change of mode in between.
        analyzer.editorMode = c.mode;
        Open(c.full);
        ASSERT_NE(window->GetTopGrid(), nullptr);
        EXPECT_EQ(window->GetTopGrid()->GetColumnCount(), c.columns) << c.mode << " " << c.full;
        window.reset();
        Pump();
    }
}

TEST_F(SettingsWindow, ValuesOutsideTheRangesAreClampedWhenTheWindowOpens)
{
    // The values go straight into the fields, past the controls and their ranges, so opening the
    // window is the only step that can bring them back into range.
    analyzer.FFTSizePow = 20;
    analyzer.OverlapPow = 30;
    analyzer.ResolutiondB = 0;
    analyzer.Slope = 40.0;
    analyzer.ViewType = 7;
    Open(true);
    // The clamped value must be in the analyser itself and not only in the window's copy of the
    // settings.
    EXPECT_EQ(analyzer.FFTSizePow, 18);
    auto* fft = dynamic_cast<KSwitcher*>(In("FFTSize"));
    ASSERT_NE(fft, nullptr);
    // The switcher shows the size and not the exponent: 20 was clamped to 18, and 2 to the power
    // of 18 is 262144.
    EXPECT_EQ(fft->GetValue()->FormatValue().ToUTF8(), "262144");
    EXPECT_EQ(analyzer.OverlapPow, 12);
    // This range lies below zero, so 0 is too high and is brought down to -30, the end nearest to
    // zero.
    EXPECT_EQ(analyzer.ResolutiondB, -30);
    EXPECT_EQ(analyzer.Slope, 9.0);
    // The items are numbered from 0 and the last is 2, so 7 ends at the last item.
    EXPECT_EQ(analyzer.ViewType, 2);
}

TEST_F(SettingsWindow, AProcessorSwitchedOffGreysItsPanel)
{
    // With this processor on before the window opens, at least one panel starts enabled, and the
    // loop sees a panel being switched off as well as on.
    analyzer.Kinds[1].Enabled = 1;
    Open(true);
    for (int32_t kind = 0; kind < 4; ++kind)
    {
        KControl* panel = window->GetProcessorPanel(kind);
        ASSERT_NE(panel, nullptr);
        KControl* peaks = In(panel, "ShowPeaks");
        ASSERT_NE(peaks, nullptr);
        // Expectations are taken from the state found and not from assumed defaults, so the same
        // body serves processors that start on and those that start off.
        const bool before = analyzer.Kinds[kind].Enabled != 0;
        EXPECT_EQ(peaks->IsEffectivelyEnabled(), before) << kind;
        // The Enable button has to stay clickable while its panel is greyed. Otherwise a processor
        // that starts off could not be switched on here, nor one that starts on be brought back by
        // the second click.
        ClickOn(window->GetEnableButton(kind));
        EXPECT_EQ(analyzer.Kinds[kind].Enabled != 0, !before) << kind;
        EXPECT_EQ(peaks->IsEffectivelyEnabled(), !before) << kind;
        EXPECT_EQ(In(panel, "Color")->IsEffectivelyEnabled(), !before) << kind;
        // The second click restores the starting state, so every processor is checked with the
        // others as they were when the window opened.
        ClickOn(window->GetEnableButton(kind));
        EXPECT_EQ(peaks->IsEffectivelyEnabled(), before) << kind;
    }
    // The comparison panel follows ComparisonEnable and carries no help texts.
    KControl* comparison = window->GetProcessorPanel(4);
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->GetId().ToUTF8(), "Comparison");
    // The comparison is addressed by index 4, right after the four processors 0 to 3. It starts
    // off, so a single click is enough to see both states.
    EXPECT_FALSE(In(comparison, "ShowPeaks")->IsEffectivelyEnabled());
    ClickOn(window->GetEnableButton(4));
    EXPECT_TRUE(analyzer.ComparisonEnable);
    EXPECT_TRUE(In(comparison, "ShowPeaks")->IsEffectivelyEnabled());
    EXPECT_TRUE(In(comparison, "ShowPeaks")->GetHelp().IsEmpty());
    // The counterpart on the first panel shows that an empty help text belongs to the comparison
    // panel and not to "ShowPeaks" controls as such.
    EXPECT_FALSE(In(window->GetProcessorPanel(0), "ShowPeaks")->GetHelp().IsEmpty());
}

// Every check box and button by a posted click, every value control by a posted wheel: the
// reconfigures each one asks for.
TEST_F(SettingsWindow, ChangesReconfigureAsEachSettingNeeds)
{
    // Full mode is needed: "enabled", "Averaging" and "Smoothness" do not exist in the basic
    // window.
    Open(true);
    struct Click
    {
        const char* id;
        uint8_t* flag;  // what the click flips
        // Exact numbers, not minimums: a click that reconfigures twice fails just as one that does
        // not reconfigure when it should. {1, 0} is one rebuild, {0, 0} no reconfigure at all.
        int64_t rebuild, reconfigure;
    } clicks[] = {
        {"enabled", &analyzer.Enabled, 1, 0},
        {"freeze", &analyzer.Freeze, 0, 0},
        {"normalize", &analyzer.Normalize, 0, 0},
        {"SuperResolution", &analyzer.SuperResolution, 1, 0},
        {"MaximizedSmoothing", &analyzer.MaximizedSmoothing, 0, 0},
        {"EnableWhenHidden", &analyzer.EnableWhenHidden, 0, 0},
        // The first of each is the "Average" panel's.
        {"FillInterior", &analyzer.Kinds[0].Fill, 0, 0},
        {"ShowPeaks", &analyzer.Kinds[0].Peaks, 0, 0},
    };
    // Drops what set-up and opening the window counted, so that the first entry is judged on its
    // own click. After that the Counted in each round sets the baseline for the next.
    Counted();
    for (const Click& c : clicks)
    {
        KControl* control = In(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        const uint8_t before = *c.flag;
        ClickOn(control);
        EXPECT_NE(*c.flag, before) << c.id;
        EXPECT_EQ(Counted(), std::make_pair(c.rebuild, c.reconfigure)) << c.id;
    }
    // The view type: its last item clicked.
    {
        // The cast gives null both for a missing control and for one of another type, so the
        // single check below covers both.
        auto* viewType = dynamic_cast<KSelector*>(In("ViewType"));
        ASSERT_NE(viewType, nullptr);
        // The start must differ from the item clicked, or the click would prove nothing.
        ASSERT_EQ(analyzer.ViewType, 0);
        // The rectangle is relative to the selector, so its middle is added to the selector's
        // position in the window before it is turned into a screen point. With the selector at 100
        // and an item from 40 to 60, the click lands at 100 + 50 = 150.
        const KRect item = viewType->GetItemRect(2);
        ASSERT_FALSE(item.IsEmpty());
        // This click does not go through ClickOn, so the wait that keeps it from being taken for a
        // double click has to be made here.
        WaitQuiet();
        ClickAt(Screen(viewType, viewType->GetWindowPositionX() + (item.left + item.right) / 2,
                       viewType->GetWindowPositionY() + (item.top + item.bottom) / 2));
        Pump();
        EXPECT_EQ(analyzer.ViewType, 2);
        EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(0)));
    }
    struct Case
    {
        const char* id;
        int64_t rebuild, reconfigure;
    };
    // Three groups: Averaging, ChannelMode, Overlap and FFTSize rebuild; Slope, Deharmonize,
    // Decay, Gain, PeakDetectionThreshold and WindowType reconfigure but keep the channel states;
    // the remaining five do neither. A setting moved to another group needs its row changed here.
    Case values[] = {
        {"Opacity", 0, 0},
        {"Averaging", 1, 0},
        {"Smoothness", 0, 0},
        {"Slope", 0, 1},
        {"Deharmonize", 0, 1},
        {"Decay", 0, 1},
        {"Gain", 0, 1},
        {"Resolution", 0, 0},
        {"TimeResolution", 0, 0},
        {"PeakDetection", 0, 0},
        {"PeakDetectionThreshold", 0, 1},
        {"ChannelMode", 1, 0},
        {"Overlap", 1, 0},
        {"FFTSize", 1, 0},
        {"WindowType", 0, 1},
    };
    for (const Case& c : values)
    {
        auto* control = dynamic_cast<KControlValue*>(In(c.id));
        ASSERT_NE(control, nullptr) << c.id;
        KValue* value = control->GetValue();
        ASSERT_NE(value, nullptr) << c.id;
        // The formatted text is compared, so a step counts only if the user would see it.
        const std::string before = value->FormatValue().ToUTF8();
        // A wheel notch up, or down at the top of the range: the shown value moves either way.
        WheelOn(control, 1);
        // At the top of the range the upward notch changes nothing and must not reconfigure
        // either, because both notches fall within the one count checked below. So one effective
        // notch gives exactly one entry of the table.
        if (value->FormatValue().ToUTF8() == before)
            WheelOn(control, -1);
        // Stops before the count is checked if neither direction moved the value, since a count
        // for an unchanged setting would mean nothing.
        ASSERT_NE(value->FormatValue().ToUTF8(), before) << c.id;
        EXPECT_EQ(Counted(), std::make_pair(c.rebuild, c.reconfigure)) << c.id;
    }
}

// The controls of the processor panels, the sonogram panel and the prefilter page, by posted
// input: each processor's and the comparison's Enable button sets the analysis up anew, the
// display options and the sonogram opacity only repaint, the prefilter depth reconfigures
// without new channel states.
TEST_F(SettingsWindow, PanelAndPrefilterControlsReconfigureAsTheirTableSays)
{
    Open(true);
    Counted();
    // The loop runs one step past the processors on purpose: the index KindCount stands for the
    // comparison, whose flag lies outside the Kinds array.
    for (int32_t index = 0; index <= KAnalyzerSettings::KindCount; ++index)
    {
        uint8_t* flag =
            index < KAnalyzerSettings::KindCount ? &analyzer.Kinds[index].Enabled : &analyzer.ComparisonEnable;
        const uint8_t before = *flag;
        ClickOn(window->GetEnableButton(index));
        EXPECT_NE(*flag, before) << index;
        EXPECT_EQ(Counted(), std::make_pair(int64_t(1), int64_t(0))) << index;
        // All these buttons share the id "Enable", which is why they are fetched by index and not
        // by a search through the window.
        EXPECT_EQ(window->GetEnableButton(index)->GetId().ToUTF8(), "Enable") << index;
    }
    struct Click
    {
        const char* id;
        uint8_t* flag;
    } clicks[] = {
        {"ShowColorValues", &analyzer.Kinds[0].ShowColorValues},
        {"ShowColorValuesFill", &analyzer.Kinds[0].ShowColorValuesFill},
        {"OverrideColor", &analyzer.Kinds[0].OverrideColor},
    };
    KControl* average = window->GetProcessorPanel(0);
    ASSERT_TRUE(In(average, "ShowPeaks")->IsEffectivelyEnabled() == (analyzer.Kinds[0].Enabled != 0));
    // The loop above clicked each button once and did not undo it, so the "Average" processor may
    // be off now. Its panel would then be greyed and the clicks below would have no effect.
    if (analyzer.Kinds[0].Enabled == 0)
        ClickOn(window->GetEnableButton(0));
    // Enabling the processor may just have caused a rebuild. It is dropped here so that the
    // display options start from zero.
    Counted();
    for (const Click& c : clicks)
    {
        const uint8_t before = *c.flag;
        ClickOn(In(average, c.id));
        EXPECT_NE(*c.flag, before) << c.id;
        EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(0))) << c.id;
    }
    // The sonogram's opacity: a wheel notch down (its reset value 1 is the top).
    auto* sonogramOpacity = dynamic_cast<KControlValue*>(In(In("Sonogram"), "Opacity"));
    // The search starts at the sonogram panel because the window's first "Opacity" is that of all
    // the graphs.
    ASSERT_NE(sonogramOpacity, nullptr);
    const double alpha = analyzer.SonogramAlpha;
    WheelOn(sonogramOpacity, -1);
    if (analyzer.SonogramAlpha == alpha)
        WheelOn(sonogramOpacity, 1);
    EXPECT_NE(analyzer.SonogramAlpha, alpha);
    EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(0)));

    // The prefilter depth, on its own page.
    KTabSet* tabs = window->GetTabs();
    // Tab 1 is the second one, the prefilter page. Its rectangle is relative to the tab set, so
    // the click point is worked out as for the view type.
    const KRect tab = tabs->GetTabRect(1);
    WaitQuiet();
    ClickAt(Screen(tabs, tabs->GetWindowPositionX() + (tab.left + tab.right) / 2,
                   tabs->GetWindowPositionY() + (tab.top + tab.bottom) / 2));
    Pump();
    auto* depth = dynamic_cast<KControlValue*>(In("Depth"));
    ASSERT_NE(depth, nullptr);
    // A control can be found by id while its page is closed, so finding it is not enough. The
    // wheel acts on what lies under the pointer, and the page must really be showing.
    ASSERT_TRUE(depth->IsReallyVisible()) << "the Prefiltering tab did not open";
    const double before = analyzer.Depth;
    WheelOn(depth, -1);
    if (analyzer.Depth == before)
        WheelOn(depth, 1);
    EXPECT_NE(analyzer.Depth, before);
    // One plain reconfigure and no rebuild: a changed depth is taken over while the channel states
    // go on.
    EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(1)));
}

// The window's two preset bars by their arrows. "KSpectralAnalyzer" steps through whole settings:
// the analysis is set up anew, and the sonogram map editor shows (and goes on from) the preset's
// colours. "KSpectralAnalyzerPrefilter" steps through prefilter curves, applied without new
// channel states.
TEST_F(SettingsWindow, ThePresetBarsStepThroughTheirPresets)
{
    Open(true);
    KAnalyzerSettingsPresets& presets = window->GetPresets();
    // Both differ from the analyser's initial 12 and from each other, so each step through the
    // presets is visible.
    const int32_t sizes[] = {13, 15};
    const uint32_t colours[] = {0xFF102030u, 0xFF405060u};
    {
        KXMLItem tree{KString("KSpectralAnalyzerpresets")};
        for (int32_t k = 0; k < 2; ++k)
        {
            KXMLItem* preset = tree.AddSubItem(KString("preset"));
            preset->SetAttribute(KString("name"), KString::FromUTF8("Preset " + std::to_string(k + 1)));
            // A separate analyser supplies the values to store, so the one under the window stays
            // untouched until a preset is loaded.
            KSpectralAnalyzerAdvanced source;
            source.FFTSizePow = sizes[k];
            for (uint32_t& c : source.SonogramColors)
                c = colours[k];
            // With true the settings are written into the item. Each preset thus carries its own
            // FFT size and one colour repeated over the whole sonogram map.
            source.StoreSettings(true, *preset);
        }
        presets.GetSettingsPresets().SavePresetsFile(tree, false);
    }
    const double depths[] = {-6.0, -18.0};
    {
        KXMLItem tree{KString("KSpectralAnalyzerPrefilterpresets")};
        for (int32_t k = 0; k < 2; ++k)
        {
            KXMLItem* preset = tree.AddSubItem(KString("preset"));
            preset->SetAttribute(KString("name"), KString::FromUTF8("Curve " + std::to_string(k + 1)));
            KSpectralAnalyzerAdvanced source;
            // Only the first point is changed, which relies on a fresh prefilter curve already
            // having at least one.
            source.Prefilter.points[0]->y = depths[k];
            KStoreAnalyzerEnvelope(true, *preset, source.Prefilter);
        }
        presets.GetPrefilterPresets().SavePresetsFile(tree, false);
    }
    // Index -1 stands before the first preset, so the first "presetnext" reaches preset 0 and the
    // second preset 1, in step with k below.
    presets.GetSettingsPresets().currentPresetIndex = -1;
    presets.GetPrefilterPresets().currentPresetIndex = -1;
    Counted();
    for (int32_t k = 0; k < 2; ++k)
    {
        // Both bars use the same command id. The control the search starts from decides which bar
        // is meant: the window here, the prefilter editor further down.
        ASSERT_TRUE(KCaptionButton::Run(window.get(), KString("presetnext")));
        Pump();
        EXPECT_EQ(analyzer.FFTSizePow, sizes[k]) << k;
        EXPECT_EQ(Counted(), std::make_pair(int64_t(1), int64_t(0))) << k;
        // The colours are read from the window and not from the analyser: the map editor must take
        // over the loaded preset, or a later edit there would go on from the old colours.
        for (int32_t i = 0; i < KAnalyzerSettings::SonogramColorCount; ++i)
            EXPECT_EQ(uint32_t(window->GetSonogramColors()[i]), colours[k]) << k << " colour " << i;
    }
    for (int32_t k = 0; k < 2; ++k)
    {
        ASSERT_TRUE(KCaptionButton::Run(window->GetPrefilterEditor(), KString("presetnext")));
        Pump();
        EXPECT_EQ(analyzer.Prefilter.points[0]->y, depths[k]) << k;
        EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(1))) << k;
    }
}

TEST_F(SettingsWindow, SmoothnessAndTimeResolutionReachTheAnalyser)
{
    Open(true);
    auto* smoothness = dynamic_cast<KControlValue*>(In("Smoothness"));
    ASSERT_NE(smoothness, nullptr);
    // The controls edit the window's copy; their change carries it into the analyser.
    ASSERT_TRUE(smoothness->GetValue()->SetNormalized(0.5));  // 0.1 of 0 .. 0.2
    // Setting the value changes only the window's copy. The notification, delivered by the pump,
    // is what carries it into the analyser, so the order of these lines matters.
    smoothness->PostNotify();
    Pump();
    EXPECT_DOUBLE_EQ(analyzer.Smoothness, 0.1);
    // The radius is derived from the smoothness and has to be updated with it. Comparing with
    // SmoothingRadiusFor avoids repeating the formula here.
    EXPECT_EQ(analyzer.SmoothingRadius, KAnalyzerSettings::SmoothingRadiusFor(0.1));
    auto* time = dynamic_cast<KControlValue*>(In("TimeResolution"));
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(time->GetValue()->SetNormalized(1.0));
    time->PostNotify();
    Pump();
    // The qualified name asks the KAnalyzerRateSetup base. A change of time resolution counts no
    // reconfigure, yet the value must still have arrived there.
    EXPECT_EQ(analyzer.KAnalyzerRateSetup::TimeResolution(), 1.0);
}

// The controls show the window's copy: what another thread writes into the analyser meanwhile is
// neither shown nor overwritten by an edit of another setting, and shows after the posted refresh.
TEST_F(SettingsWindow, AnEditKeepsWhatALoadWroteMeanwhileAndTheRefreshShowsIt)
{
    Open(true);
    // The starting slope is checked because the test depends on it differing from the -6 written
    // next.
    ASSERT_EQ(analyzer.Slope, 3.0);
    // These writes stand in for a load by another thread: they go into the analyser without
    // telling the window.
    analyzer.Slope = -6.0;
    analyzer.FFTSizePow = 15;
    analyzer.Kinds[2].Fill = 1;
    EXPECT_EQ(window->GetShownSettings().Slope, 3.0);
    auto* gain = dynamic_cast<KControlValue*>(In("Gain"));
    ASSERT_NE(gain, nullptr);
    WheelOn(gain, 1);
    EXPECT_GT(analyzer.Gain, 0.0);
    // At this moment the window's copy still holds a slope of 3. If the Gain edit wrote the whole
    // copy back, the slope would be 3 again instead of -6, and the FFT size and fill flag would be
    // lost the same way.
    EXPECT_EQ(analyzer.Slope, -6.0);
    EXPECT_EQ(analyzer.FFTSizePow, 15);
    EXPECT_EQ(analyzer.Kinds[2].Fill, 1);

    // The refresh is only posted here, and the window's copy changes when the pump delivers it.
    analyzer.PostSettingsRefresh();
    Pump();
    EXPECT_EQ(window->GetShownSettings().Slope, -6.0);
    EXPECT_EQ(window->GetShownSettings().Kinds[2].Fill, 1);
    auto* fft = dynamic_cast<KSwitcher*>(In("FFTSize"));
    ASSERT_NE(fft, nullptr);
    // 2 to the power of 15 is 32768, so the switcher itself shows the new size and not merely the
    // copy behind it.
    EXPECT_EQ(fft->GetValue()->FormatValue().ToUTF8(), "32768");
    // The expected text is built with a format string and not typed out, so the number of decimals
    // and the sign come from the formatter.
    EXPECT_EQ(dynamic_cast<KControlValue*>(In("Slope"))->GetValue()->FormatValue().ToUTF8(),
              KFormatterRef(KString("{+0.2} dB")).ArgDouble(-6.0).GetText().ToUTF8());
    // The refresh stays posted once until it ran.
    EXPECT_FALSE(analyzer.settingsRefreshPending.load());
}

TEST_F(SettingsWindow, HelpTextsAreTheAnalysersOwn)
{
    Open(true);
    // Texts are compared exactly, including their markup tags, so a change of wording or of a
    // single space in the window has to be made here too.
    struct Case
    {
        const char* id;
        const char* help;
    } cases[] = {
        {"enabled", "<name>Enable button</name> enables the analyzer."},
        {"normalize", "<name>Normalize button</name> makes the loudest frequency reach 0dB."},
        {"Opacity", "<name>Opacity</name> controls opacity of all analyzer graphs."},
        {"Gain", "<name>Gain</name> makes all frequencies change magnitude by specified amount. This has no meaning "
                 "when normalization is enabled."},
        {"PeakDetectionThreshold",
         "<name>Peak threshold</name> defines the level of a peak below the maximum used for peak detection. You can "
         "use this to control which peaks get through and get rid of small insignificant ones."},
        {"Overlap", "<name>Overlapping</name> makes the analyser perform multiple FFT processing on the same data "
                    "which results in better precision at the cost of higher CPU impact. With higher overlapping the "
                    "response also speeds up."},
        {"comparepaste", "<name><img icon=clipboardpaste> button</name> pastes a comparison from system clipboard."},
        {"Depth", "<name>Depth</name> controls the amount of prefiltering. 100% makes the analyzer follow the "
                  "prefiltering graph precisely, 0% essentially disables this feature."},
        {"freeze", "<name>Freeze button</name> stops processing temporarily."},
        {"Averaging", "<name>Averaging</name> makes the analyser show mean values over a specified period of time, "
                      "which makes the values \"jump\" less and display more user-friendly value, which is however "
                      "not so accurate in the time-domain."},
        {"Smoothness", "<name>Smoothness</name> makes the analyser smooth out the curve, so it contains less buming. "
                       "It approximates energy in each frequency and resulting graph should be easier to "
                       "understand."},
        {"ViewType", "<name>View type</name> controls the way the spectrum is displayed. By default a smooth curve "
                     "is presented. This view provides the best resolution and detail, but other modes (1/3 "
                     "octave, 1 octave) may be easier to read."},
        {"Header", "<name>Settings tab</name> contains the main analyzers settings - measurement & display options. "
                   "<name>Prefiltering tab</name> contains a weighting filter settings. This basically lets you "
                   "adjust gain to each frequency and can be used to simulate human auditory system for example."},
        {"SuperResolution",
         "<name>Super-resolution mode</name> activates a special processing algorithm, which provides high "
         "resolution even in low frequency spectrum. Using standard FFT algorithms you can increase FFT size to get "
         "better bass resolution, but this also slows down the response. Super-resolution mode performs "
         "complicated processing, which keeps quick response in high frequencies as they are naturally quicker, "
         "but also highly enhances bass spectrum resolution. It requires additional CPU power."},
        {"MaximizedSmoothing",
         "<name>Analytical smoothing mode</name> activates a more complicated smoothing algorithm, which provides "
         "more accurate results, however it may require much more CPU power. Unlike normal smoothing this method "
         "doesn't change proportions of frequencies with higher magnitudes. It is useful mostly for technical "
         "analysis and for most musical signals it is often better to use the default smoothing method."},
        {"EnableWhenHidden",
         "<name>Enable when hidden</name> causes the engine to process even when GUI is hidden. Otherwise the "
         "sonogram is stopped, therefore will not be immediately available when the GUI is shown again."},
        {"Slope", "<name>Slope</name> makes the analyser increase magnitude of higher frequencies, since they are "
                  "typically lower in energy. 3dB per octave is a typical value, which makes pink noise horizontal "
                  "as pink noise contains equal energy in each octave. Therefore if you set slope to 3dB, the "
                  "response would be the same for the FFT and 1/3 octave graphs."},
        {"Deharmonize", "<name>Deharmonize</name> tries to remove harmonics in the content and leave only "
                        "fundamentals. This may help you find the dominant frequencies in the signal."},
        {"Decay", "<name>Decay</name> controls the speed the magnitudes return to the minimum value, the silence. "
                  "It is an alternative to averaging, which affects both the speed the frequencies gain and lose "
                  "their magnitudes. With 0% the magnitude goes to minimum immediately. With 100% it stays the same "
                  "forever, so it makes it basically computes the maximum."},
        {"Resolution", "<name>Resolution</name> defines vertical range on the display. Human auditory system has a "
                       "resolution of about 90dB and the relevant range is usually less than 60dB. However you may "
                       "want to use a higher resolution to check for technical problems - aliasing, distortion "
                       "etc."},
        {"TimeResolution", "<name>Time resolution</name> improves time resolution, but lowers spectral resolution. "
                           "This is typically useful for more scientific analyses, where the signal is moving "
                           "quickly and you need to follow its movements quickly. This is often advantageous for "
                           "sonograms with very high FFT sizes."},
        {"PeakDetection", "<name>Peak detection</name> tries to remove skirts of separate sinusoids letting you view "
                          "the frequencies contained in your audio material. This may be handy when performing "
                          "more scientific analyses."},
        {"ChannelMode", "<name>Channel mode</name> defines which channels should be analyzed. By default all "
                        "channels are merged into a mono sum, which is then analyzed. However you may want to "
                        "analyze separate channels or display left and right channel at once."},
        {"FFTSize", "<name>FFT size</name> defines FFT processing block size. It basically controls the resolution. "
                    "However for higher resolution in bass content it is recommended to use super-resolution mode "
                    "instead as it keeps the quick response in higher frequencies."},
        {"WindowType", "<name>Window type</name> defines type of the window used to preprocess source samples. "
                       "This has several consequences in the frequency response, but it is a little scientific "
                       "parameter. If you do not have specific requirements you can just leave this default."},
        {"comparecopy", "<name><img icon=clipboardcopy> button</name> copies current state into a clipboard so you "
                        "can paste into another analyzer for comparison."},
    };
    for (const Case& c : cases)
    {
        KControl* control = In(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->GetHelp().ToUTF8(), c.help) << c.id;
    }
    // The texts inside the "Average" panel (the first) and the sonogram panel.
    const Case within[] = {
        {"ShowColorValues", "<name>Show sonogram</name> displays a small single-state sonogram in the bottom of "
                            "the graph. This may help you compare relevant frequencies, because it is usually "
                            "easier to compare colors than graph values."},
        {"ShowColorValuesFill", "<name>Full sonogram</name> makes the sonogram enabled by <reference>Show "
                                "sonogram</reference> fill the whole area."},
        {"FillInterior", "<name>Fill interior</name> makes the resulting graph filled. Note that this takes "
                         "additional CPU power."},
        {"OverrideColor", "<name>Override color</name> changes color of the graph to the one editable below."},
    };
    // The same id is looked up in two panels: the "Average" one must carry the text, and processor
    // 2 stands for the others that carry none.
    for (const Case& c : within)
    {
        KControl* control = In(window->GetProcessorPanel(0), c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->GetHelp().ToUTF8(), c.help) << c.id;
        // The other processors' panels carry none.
        EXPECT_TRUE(In(window->GetProcessorPanel(2), c.id)->GetHelp().IsEmpty()) << c.id;
    }
    KControl* sonogramOpacity = In(In("Sonogram"), "Opacity");
    ASSERT_NE(sonogramOpacity, nullptr);
    EXPECT_EQ(sonogramOpacity->GetHelp().ToUTF8(), "<name>Opacity</name> controls opacity of the sonogram.");
    // The expected text ends with a space after the full stop. It is part of the comparison and
    // must not be trimmed.
    EXPECT_EQ(In(window->GetProcessorPanel(0), "ShowPeaks")->GetHelp().ToUTF8(),
              "<name>Show peaks</name> enables detection of frequencies with highest magnitudes. Displayed are those "
              "frequencies, which are at most 20dB lower than the maximum, and there may be at most 8 of them. Note "
              "that this feature requires additional CPU power. ");
}

TEST_F(SettingsWindow, APrefilterChangeOrPresetAppliesWithoutRebuild)
{
    Open(true);
    Counted();
    // A point moved on the prefilter graph.
    {
        // The lock is held only while the point is read and changed. The scope ends before
        // NotifyChanged, so the notification runs without it, and a failed ASSERT inside releases
        // it too.
        KScopedLock hold(window->GetPrefilterGraph().GetPointLock());
        ASSERT_GT(analyzer.Prefilter.points.Count(), 0);
        analyzer.Prefilter.points[0]->y = -12.0;
    }
    // Writing the coordinate reports nothing by itself; this call is what makes the window pass
    // the change on to the analyser.
    window->GetPrefilterGraph().NotifyChanged();
    Pump();
    EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(1)));
    EXPECT_TRUE(analyzer.CompensationActive());

    // A prefilter preset.
    KXMLItem preset{KString("Preset")};
    KStoreAnalyzerEnvelope(true, preset, analyzer.Prefilter);
    // The curve with -12 has just been stored, and the reset removes it from the analyser. Without
    // this step the last check would pass even if the preset loaded nothing.
    analyzer.ResetPrefilter();
    auto& manager = window->GetPresets().GetPrefilterPresets();
    ASSERT_NE(manager.owner, nullptr);
    // The cast is unchecked, so the manager's owner must really be a PrefilterOwner; the line
    // above rules out null only. Calling the owner directly loads this one item without a presets
    // file.
    static_cast<KAnalyzerSettingsPresets::PrefilterOwner*>(manager.owner)->LoadPreset(preset, window.get());
    Pump();
    EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(1)));
    EXPECT_EQ(analyzer.Prefilter.points[0]->y, -12.0);
}

// A curve point dragged by the mouse on the Prefiltering page: the analyser is set up again
// without new channel states, so the averages go on.
TEST_F(SettingsWindow, APrefilterDragAppliesWithoutRebuild)
{
    constexpr double PointX = 3.0;  // log10 of 1 kHz
    // The point is added and sorted in before the window opens, so the graph shows it from the
    // start.
    analyzer.Prefilter.AddPoint(PointX, -10.0);
    analyzer.Prefilter.SortPoints();
    Open(true);
    KTabSet* tabs = window->GetTabs();
    ASSERT_NE(tabs, nullptr);
    const KRect tab = tabs->GetTabRect(1);
    ASSERT_FALSE(tab.IsEmpty());
    WaitQuiet();
    ClickAt(Screen(tabs, tabs->GetWindowPositionX() + (tab.left + tab.right) / 2,
                   tabs->GetWindowPositionY() + (tab.top + tab.bottom) / 2));
    Pump();
    KGraphEditor* editor = window->GetPrefilterEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->IsReallyVisible()) << "the Prefiltering tab did not open";

    KEnvelopeGraph& graph = window->GetPrefilterGraph();
    // Sorting decides where the new point ends up, so its index is found by its x. The exact
    // comparison works because the coordinate is stored as given.
    int32_t index = -1;
    {
        KScopedLock hold(graph.GetPointLock());
        for (int32_t i = 0; i < analyzer.Prefilter.points.Count(); ++i)
            if (analyzer.Prefilter.points[i]->x == PointX)
                index = i;
    }
    ASSERT_GE(index, 0);
    // The graph maps its own units to pixels relative to the editor, which is why the page has to
    // be open and laid out first. Rounding gives the nearest whole pixel.
    const int32_t x = int32_t(std::lround(graph.mapping.ToPixelX(PointX)));
    const int32_t y = int32_t(std::lround(graph.mapping.ToPixelY(-10.0)));
    // Makes sure the pixel hits the intended point before the button goes down; otherwise the drag
    // below could move something else or nothing.
    ASSERT_EQ(graph.FindPointAt(x, y), index);
    Counted();
    WaitQuiet();
    const int32_t left = editor->GetWindowPositionX(), top = editor->GetWindowPositionY();
    headless->MouseMove(Screen(editor, left + x, top + y));
    headless->MouseButton(KTestWidgets::Left, true);
    Pump();
    // Four steps of 10 pixels move the pointer 40 pixels up in all. The pump after each step lets
    // the editor handle it as a separate move, as in a real drag.
    for (int32_t step = 1; step <= 4; ++step)
    {
        headless->MouseMove(Screen(editor, left + x, top + y - 10 * step));
        Pump();
    }
    headless->MouseButton(KTestWidgets::Left, false);
    Pump();

    double moved = 0.0;
    {
        KScopedLock hold(graph.GetPointLock());
        moved = analyzer.Prefilter.points[index]->y;
    }
    // Screen y grows downwards, so dragging up must raise the point above its -10.
    EXPECT_GT(moved, -10.0);
    const auto [rebuilds, reconfigures] = Counted();
    EXPECT_EQ(rebuilds, 0);
    // A drag may apply the curve at several of its steps, so the number is only bounded from
    // below, while no rebuild at all is allowed.
    EXPECT_GE(reconfigures, 1);
    EXPECT_TRUE(analyzer.CompensationActive());
}

TEST_F(SettingsWindow, OpensAndClosesAHundredTimes)
{
    analyzer.editorMode = 1;
    // The analyser opens its settings through this registered function. It is static and so shared
    // by all analysers, which is why it is cleared again after the loop.
    KSpectralAnalyzerAdvanced::SetSettingsWindowOpener(&KAnalyzerSettingsWindow::Open);
    analyzer.displayControl = TheWindow();
    int shown = 0;
    for (int round = 0; round < 100; ++round)
    {
        // Odd rounds open the full window and even ones the basic window, 50 of each.
        const bool full = round % 2 == 1;
        // The window is found once it is shown; the script closes it.
        script->Start(
            {[&] { ++shown; }},
            [this] { headless->PostMessage(headless->GetForegroundWindow(), KWin::WM_CLOSE, 0, 0); },
            [this] { return headless->GetForegroundWindow() != system->GetHandle(TheWindow()); });
        // The script has to be started before this call: it is what notices the window and posts
        // the message that closes it.
        if (full)
            analyzer.OnShowSettingsFull();
        else
            analyzer.OnShowSettings();
        // The script is stopped and the queue emptied before the next round, so nothing meant for
        // this window can reach the following one.
        script->Stop();
        Pump();
        WaitQuiet();
    }
    KSpectralAnalyzerAdvanced::SetSettingsWindowOpener(nullptr);
    // The counter goes up once for each window that was really shown, so a round in which none
    // appeared leaves it below 100.
    EXPECT_EQ(shown, 100);
    // The settings came through unchanged.
    EXPECT_EQ(analyzer.FFTSizePow, 12);
    EXPECT_EQ(analyzer.Slope, 3.0);
}

TEST_F(SettingsWindow, PicturesOfBothModes) { CheckPictures(""); }

TEST_F(TexturedSettingsWindow, PicturesOfBothModes)
{
    // The module is tested first, so its resources are not asked for when there is none. Without
    // the pack, comparing the textured pictures would be pointless.
    ASSERT_TRUE(KGetModule() != nullptr && KGetModule()->GetResources().HasResource(KString("kstyle")))
        << "the build embeds no style pack";
    // The suffix keeps these fixtures, "basic-textured" and "full-textured", apart from the plain
    // style's "basic" and "full".
    CheckPictures("-textured");
}
