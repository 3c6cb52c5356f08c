// The "Analyzer settings" window over a live analyser, driven by posted input: what basic and full
// mode show, the top grid's columns per editor mode, values clamped when the window opens, a
// processor's panel greyed while it is off, which changes reconfigure the analyser (counted), the
// help texts, the prefilter (dragged or from a preset) applied without new channel states, and the
// window opened and closed many times. Reviewed pictures of both modes, in the plain style and in
// the product's textured style.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "common/KTestHome.h"
#include "common/KTestModalFixture.h"
#include "common/KTestPictures.h"
#include "common/KTestTexturedStyle.h"
#include "equalizer/KAnalyzerEngine.h"
#include "io/KModule.h"
#include "io/KResourcePack.h"
#include "io/KXMLItem.h"
#include "plugin/KValue.h"
#include "presets/KAnalyzerSettingsWindow.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCheckBox.h"
#include "ui/controls/KControlValue.h"
#include "ui/controls/KSelector.h"
#include "ui/controls/KSwitcher.h"
#include "ui/controls/KTabSet.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/layout/KLayoutGrid.h"

namespace
{

class SettingsWindow : public KTestModal::Fixture
{
protected:
    KPoint AnchorSize() const override { return KPoint{900, 900}; }
    void SetUp() override
    {
        KTestModal::Fixture::SetUp();
        analyzer.SetDisplay(&analyzer);
        analyzer.Reconfigure(44100.0, true);
    }
    void TearDown() override
    {
        window.reset();
        Pump();
        KTestModal::Fixture::TearDown();
    }
    // The window shown without a modal loop, laid out at its own size.
    KAnalyzerSettingsWindow& Open(bool full)
    {
        window = std::make_unique<KAnalyzerSettingsWindow>(KString("AnalyzerSettings"), analyzer, full);
        window->SetMoveToScreenCentreFlag(false);
        window->OpenWindow();
        system->Activate(window.get());
        Pump();
        window->SetMinimalSizesDetectedFlag(false);
        window->RelayoutWindow();
        Pump();
        return *window;
    }
    KControl* In(const char* id) { return Find(window.get(), id); }
    KControl* In(KControl* from, const char* id) { return Find(from, id); }
    void ClickOn(KControl* control)
    {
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
        headless->MouseMove(Centre(control));
        headless->MouseWheel(120 * notches);
        Pump();
    }
    // Rebuild and non-rebuild reconfigures since the last call.
    std::pair<int64_t, int64_t> Counted()
    {
        const std::pair<int64_t, int64_t> now{analyzer.reconfigureCount[1] - seen[1],
                                              analyzer.reconfigureCount[0] - seen[0]};
        seen[0] = analyzer.reconfigureCount[0];
        seen[1] = analyzer.reconfigureCount[1];
        return now;
    }
    // The window saves its state in the user's folders when it closes: each test gets folders of
    // its own, so no state reaches the real home or the next test.
    KTestHome::PrivateHome home{KTestHome::MadeAll};
    KSpectralAnalyzerAdvanced analyzer;
    std::unique_ptr<KAnalyzerSettingsWindow> window;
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
    struct Case
    {
        int32_t mode;
        bool full;
        int32_t columns;
    } cases[] = {{-1, true, 2}, {0, true, 2}, {1, true, 6}, {2, true, 6}, {1, false, 2}, {2, false, 2}};
    for (const Case& c : cases)
    {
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
    analyzer.FFTSizePow = 20;
    analyzer.OverlapPow = 30;
    analyzer.ResolutiondB = 0;
    analyzer.Slope = 40.0;
    analyzer.ViewType = 7;
    Open(true);
    EXPECT_EQ(analyzer.FFTSizePow, 18);
    auto* fft = dynamic_cast<KSwitcher*>(In("FFTSize"));
    ASSERT_NE(fft, nullptr);
    EXPECT_EQ(fft->GetValue()->FormatValue().ToUTF8(), "262144");
    EXPECT_EQ(analyzer.OverlapPow, 12);
    EXPECT_EQ(analyzer.ResolutiondB, -30);
    EXPECT_EQ(analyzer.Slope, 9.0);
    EXPECT_EQ(analyzer.ViewType, 2);
}

TEST_F(SettingsWindow, AProcessorSwitchedOffGreysItsPanel)
{
    analyzer.Kinds[1].Enabled = 1;
    Open(true);
    for (int32_t kind = 0; kind < 4; ++kind)
    {
        KControl* panel = window->GetProcessorPanel(kind);
        ASSERT_NE(panel, nullptr);
        KControl* peaks = In(panel, "ShowPeaks");
        ASSERT_NE(peaks, nullptr);
        const bool before = analyzer.Kinds[kind].Enabled != 0;
        EXPECT_EQ(peaks->IsEffectivelyEnabled(), before) << kind;
        ClickOn(window->GetEnableButton(kind));
        EXPECT_EQ(analyzer.Kinds[kind].Enabled != 0, !before) << kind;
        EXPECT_EQ(peaks->IsEffectivelyEnabled(), !before) << kind;
        EXPECT_EQ(In(panel, "Color")->IsEffectivelyEnabled(), !before) << kind;
        ClickOn(window->GetEnableButton(kind));
        EXPECT_EQ(peaks->IsEffectivelyEnabled(), before) << kind;
    }
    // The comparison panel follows ComparisonEnable and carries no help texts.
    KControl* comparison = window->GetProcessorPanel(4);
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->GetId().ToUTF8(), "Comparison");
    EXPECT_FALSE(In(comparison, "ShowPeaks")->IsEffectivelyEnabled());
    ClickOn(window->GetEnableButton(4));
    EXPECT_TRUE(analyzer.ComparisonEnable);
    EXPECT_TRUE(In(comparison, "ShowPeaks")->IsEffectivelyEnabled());
    EXPECT_TRUE(In(comparison, "ShowPeaks")->GetHelp().IsEmpty());
    EXPECT_FALSE(In(window->GetProcessorPanel(0), "ShowPeaks")->GetHelp().IsEmpty());
}

// Every check box and button by a posted click, every value control by a posted wheel: the
// reconfigures each one asks for.
TEST_F(SettingsWindow, ChangesReconfigureAsEachSettingNeeds)
{
    Open(true);
    struct Click
    {
        const char* id;
        uint8_t* flag;  // what the click flips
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
        auto* viewType = dynamic_cast<KSelector*>(In("ViewType"));
        ASSERT_NE(viewType, nullptr);
        ASSERT_EQ(analyzer.ViewType, 0);
        const KRect item = viewType->GetItemRect(2);
        ASSERT_FALSE(item.IsEmpty());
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
        const std::string before = value->FormatValue().ToUTF8();
        // A wheel notch up, or down at the top of the range: the shown value moves either way.
        WheelOn(control, 1);
        if (value->FormatValue().ToUTF8() == before)
            WheelOn(control, -1);
        ASSERT_NE(value->FormatValue().ToUTF8(), before) << c.id;
        EXPECT_EQ(Counted(), std::make_pair(c.rebuild, c.reconfigure)) << c.id;
    }
}

TEST_F(SettingsWindow, SmoothnessAndTimeResolutionReachTheAnalyser)
{
    Open(true);
    auto* smoothness = dynamic_cast<KControlValue*>(In("Smoothness"));
    ASSERT_NE(smoothness, nullptr);
    analyzer.Smoothness = 0.1;
    smoothness->PostNotify();
    Pump();
    EXPECT_EQ(analyzer.SmoothingRadius, KAnalyzerSettings::SmoothingRadiusFor(0.1));
    auto* time = dynamic_cast<KControlValue*>(In("TimeResolution"));
    ASSERT_NE(time, nullptr);
    analyzer.TimeResolution = 1.0;
    time->PostNotify();
    Pump();
    EXPECT_EQ(analyzer.KAnalyzerRateSetup::TimeResolution(), 1.0);
}

TEST_F(SettingsWindow, HelpTextsAreTheAnalysersOwn)
{
    Open(true);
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
    };
    for (const Case& c : cases)
    {
        KControl* control = In(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->GetHelp().ToUTF8(), c.help) << c.id;
    }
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
        KScopedLock hold(window->GetPrefilterGraph().GetPointLock());
        ASSERT_GT(analyzer.Prefilter.points.Count(), 0);
        analyzer.Prefilter.points[0]->y = -12.0;
    }
    window->GetPrefilterGraph().NotifyChanged();
    Pump();
    EXPECT_EQ(Counted(), std::make_pair(int64_t(0), int64_t(1)));
    EXPECT_TRUE(analyzer.CompensationActive());

    // A prefilter preset.
    KXMLItem preset{KString("Preset")};
    KStoreAnalyzerEnvelope(true, preset, analyzer.Prefilter);
    analyzer.ResetPrefilter();
    auto& manager = window->GetPresets().GetPrefilterPresets();
    ASSERT_NE(manager.owner, nullptr);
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
    int32_t index = -1;
    {
        KScopedLock hold(graph.GetPointLock());
        for (int32_t i = 0; i < analyzer.Prefilter.points.Count(); ++i)
            if (analyzer.Prefilter.points[i]->x == PointX)
                index = i;
    }
    ASSERT_GE(index, 0);
    const int32_t x = int32_t(std::lround(graph.mapping.ToPixelX(PointX)));
    const int32_t y = int32_t(std::lround(graph.mapping.ToPixelY(-10.0)));
    ASSERT_EQ(graph.FindPointAt(x, y), index);
    Counted();
    WaitQuiet();
    const int32_t left = editor->GetWindowPositionX(), top = editor->GetWindowPositionY();
    headless->MouseMove(Screen(editor, left + x, top + y));
    headless->MouseButton(KTestWidgets::Left, true);
    Pump();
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
    EXPECT_GT(moved, -10.0);
    const auto [rebuilds, reconfigures] = Counted();
    EXPECT_EQ(rebuilds, 0);
    EXPECT_GE(reconfigures, 1);
    EXPECT_TRUE(analyzer.CompensationActive());
}

TEST_F(SettingsWindow, OpensAndClosesAHundredTimes)
{
    analyzer.editorMode = 1;
    KSpectralAnalyzerAdvanced::SetSettingsWindowOpener(&KAnalyzerSettingsWindow::Open);
    analyzer.displayControl = TheWindow();
    int shown = 0;
    for (int round = 0; round < 100; ++round)
    {
        const bool full = round % 2 == 1;
        // The window is found once it is shown; the script closes it.
        script->Start(
            {[&] { ++shown; }},
            [this] { headless->PostMessage(headless->GetForegroundWindow(), KWin::WM_CLOSE, 0, 0); },
            [this] { return headless->GetForegroundWindow() != system->GetHandle(TheWindow()); });
        if (full)
            analyzer.OnShowSettingsFull();
        else
            analyzer.OnShowSettings();
        script->Stop();
        Pump();
        WaitQuiet();
    }
    KSpectralAnalyzerAdvanced::SetSettingsWindowOpener(nullptr);
    EXPECT_EQ(shown, 100);
    // The settings came through unchanged.
    EXPECT_EQ(analyzer.FFTSizePow, 12);
    EXPECT_EQ(analyzer.Slope, 3.0);
}

TEST_F(SettingsWindow, PicturesOfBothModes) { CheckPictures(""); }

TEST_F(TexturedSettingsWindow, PicturesOfBothModes)
{
    ASSERT_TRUE(KGetModule() != nullptr && KGetModule()->GetResources().HasResource(KString("kstyle")))
        << "the build embeds no style pack";
    CheckPictures("-textured");
}
