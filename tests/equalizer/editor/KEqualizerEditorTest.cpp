// The equalizer's editor as the parameter panel builds it: the analyser's display with the
// equalizer's graphs, the toolbar and what its buttons do, the "Bands" panel with Reset and
// Invert, the refresh of every band control after a host change, and the editor going without a
// trace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KEqualizerEditorFixture.h"
#include "equalizer/KAutoListenGraph.h"
#include "equalizer/KEqualizerBandWindow.h"
#include "equalizer/KEqualizerShapeGraph.h"
#include "plugin/KUnitText.h"
#include "presets/KAnalyzerSettingsWindow.h"
#include "presets/KAreasGraphEditor.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KControlValue.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/window/layout/KLayoutSide.h"

namespace
{

// Not "Fixture": inside the suite that name is the display fixture's, a base of this one.
using EditorFixture = KTestEqualizerEditor::Fixture;

// Every test starts with the editor already open from the base fixture. This class only adds the
// toolbar lookup, the text helper and the clean-up of what the window tests install.
class EqualizerEditor : public EditorFixture
{
protected:
    void TearDown() override
    {
        // Both hooks are static and outlive the fixture. Left set, the windows installed by one
        // test would still open in the tests run after it.
        KAreasGraph::RunEditor() = nullptr;
        KSpectralAnalyzerAdvanced::SetSettingsWindowOpener(nullptr);
        EditorFixture::TearDown();
    }
    // The toolbar: the top layout of the graph editor.
    KLayout* Toolbar()
    {
        // Layouts of another kind give null in the cast and are passed over. The first one on the
        // top side wins, and with none the result is null, so callers assert before using it.
        for (KLayout* layout : Graph()->GetLayouts())
            if (auto* side = dynamic_cast<KLayoutSide*>(layout);
                side != nullptr && side->GetSide() == KLayoutSide::SideTop)
                return layout;
        return nullptr;
    }
    std::string Text(KButton* button) { return button->GetContent().GetText().ToUTF8(); }
};

// ---------------------------------------------------------------- the content

TEST_F(EqualizerEditor, TheDisplayShowsTheEqualizerGraphsOverTheAnalyserInTheUserContainer)
{
    KGraphEditor* graph = Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetParent(), panel->GetUserContainer());
    EXPECT_EQ(graph->GetId().ToUTF8(), "Graph");
    // Graph() is typed as the general graph editor. The cast proves that the object is the
    // analyser's own kind.
    EXPECT_NE(dynamic_cast<KAnalyzerGraphEditor*>(graph), nullptr);
    // Every pointer of the effect names this editor.
    EXPECT_EQ(effect->editorGraph, graph);
    EXPECT_EQ(effect->analyzer.displayControl, graph);
    EXPECT_EQ(BandEditor().editorRoot, graph);
    EXPECT_EQ(effect->editorControl, panel->GetUserContainer());
    EXPECT_EQ(panel->GetUserContainer()->GetFocusedControl(), graph);

    // The analyser's graphs first, then the equalizer's in its order.
    const std::vector<KGraph*>& graphs = graph->GetGraphs();
    // The first ten graphs are the analyser's and the last five the equalizer's. The size is
    // asserted because stepping back five from the end of a shorter vector would be undefined.
    ASSERT_EQ(graphs.size(), 10u + 5u);
    KEqualizerBase& eq = Equalizer();
    const std::vector<KGraph*> equalizerGraphs{&eq.GetBandGraph(), &eq.GetAutoListenGraph(), &eq.GetShapeGraph(0),
                                               &eq.GetShapeGraph(1), &eq.GetAreasGraph()};
    // Pointers are compared, so the display must hold the equalizer's own graph objects, in this
    // order, and not equal copies.
    EXPECT_EQ(std::vector<KGraph*>(graphs.end() - 5, graphs.end()), equalizerGraphs);
    EXPECT_EQ(graphs.front(), &Parts()->GetDisplay().Comparison());

    // The equalizer's view: 20 Hz .. 20 kHz by -24 .. 24 dB, with its texts.
    EXPECT_DOUBLE_EQ(graph->minX, std::log10(20.0));
    // The x axis runs in log10 of the frequency: 20 Hz lies at about 1.301 and 20 kHz at about
    // 4.301, three decades apart.
    EXPECT_DOUBLE_EQ(graph->maxX, std::log10(20000.0));
    EXPECT_DOUBLE_EQ(graph->minY, -24.0);
    EXPECT_DOUBLE_EQ(graph->maxY, 24.0);
    // An x of 3.0 stands for 1000 Hz. Expecting the shared formatter's own result pins which
    // formatter the axis uses, not its wording.
    EXPECT_EQ(graph->FormatX(3.0).ToUTF8(), KFormatFrequencyFromLog(3.0).ToUTF8());
    EXPECT_EQ(graph->FormatY(6.0).ToUTF8(), "+6.00 dB");
    EXPECT_TRUE(graph->HasOption(KGraphEditor::OptionRightLabels)) << "the analyser's dB scale on the right";
    const std::string help = graph->GetHelp().ToUTF8();
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The next check accepts its text anywhere.
    EXPECT_EQ(help.rfind("<name>Equalizer shape graph</name> defines the frequency response.", 0), 0u);
    EXPECT_NE(help.find("<p>Note that response for low-pass, high-pass, band-pass and notch filters differs from the "
                        "KBrevanta plugin."),
              std::string::npos);
}

TEST_F(EqualizerEditor, TheToolbarHasTheButtonsInOrderWithPreAndWithoutSideChain)
{
    // One row for each button. A null text selects the icon checks, and the icon number is read
    // only then.
    struct Expected
    {
        const char* id;
        const char* text;  // null: an icon button
        int32_t icon;
        bool switches;
    };
    const Expected expected[] = {
        {"Areas", "Areas", 0, false},  {"AutoListen", "Auto-listen", 0, true}, {"Analyzer", "Analyzer", 0, true},
        {"Fill", "Fill", 0, true},     {"Sonogram", "Sonogram", 0, true},      {"Settings", "Settings", 0, false},
        {"Pre", "Pre", 0, true},       {"Pause", nullptr, 40, true},           {"Normalize", nullptr, 2, true},
        {"Reset", nullptr, 28, false}, {"Copy", nullptr, 36, false},           {"Paste", nullptr, 37, false},
    };
    KLayout* toolbar = Toolbar();
    ASSERT_NE(toolbar, nullptr);
    const KList<KControl*>& controls = toolbar->GetControls();
    // The loop indexes the table by the control's position, so a differing count has to stop the
    // test here, before it reads past the end.
    ASSERT_EQ(controls.Count(), int32_t(std::size(expected)));
    // Starting at -1 lets the first button sit at x = 0 and still pass the strict comparison
    // below.
    int32_t previousRight = -1;
    for (int32_t i = 0; i < controls.Count(); ++i)
    {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        auto* button = dynamic_cast<KButton*>(controls[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetId().ToUTF8(), e.id);
        // The layout only arranges the buttons. Their parent is the graph editor itself.
        EXPECT_EQ(button->GetParent(), Graph());
        EXPECT_EQ(button->GetSwitchableFlag(), e.switches);
        EXPECT_FALSE(button->GetHelp().IsEmpty());
        const KContentData* content = button->GetContent().Get();
        ASSERT_NE(content, nullptr);
        if (e.text != nullptr)
        {
            EXPECT_EQ(Text(button), e.text);
            EXPECT_EQ(button->GetFont(), std::string(e.id) == "Pre" ? 3 : 1);
        }
        else
        {
            EXPECT_EQ(content->pictureKind, KContentData::PictureStdIcon);
            EXPECT_EQ(content->pictureNumber, e.icon);
            EXPECT_EQ(button->GetLayoutRatioX(), 0) << "icon buttons keep their width";
        }
        // Laid out in one row, left to right.
        EXPECT_TRUE(button->GetVisibleFlag());
        EXPECT_GT(button->GetWindowPositionX(), previousRight);
        EXPECT_EQ(button->GetWindowPositionY(), controls[0]->GetWindowPositionY());
        // The last pixel column the button covers: at x = 10 with a width of 50 that is 59, so the
        // next may start at 60. Touching is allowed, overlapping is not.
        previousRight = button->GetWindowPositionX() + button->GetEffectiveWidth() - 1;
    }
    EXPECT_EQ(Button("Side-chain"), nullptr);
}

TEST_F(EqualizerEditor, TheBandsPanelIsFramedCollapsedAndHoldsTheBandList)
{
    KPanel* bands = Bands();
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->GetId().ToUTF8(), "editors");
    EXPECT_EQ(bands->GetParent(), panel->GetUserContainer());
    EXPECT_EQ(bands->GetCaption().ToUTF8(), "Bands");
    EXPECT_EQ(bands->GetCaptionType(), 1);
    EXPECT_TRUE(bands->GetCollapsableFlag());
    // The panel starts folded, so it is unfolded and laid out again below before its position is
    // measured.
    EXPECT_TRUE(bands->GetCollapsedFlag());
    std::vector<std::string> buttons;
    // Name and text are joined so that one comparison covers the count, the order and both strings
    // of the caption buttons.
    for (KCaptionButton* b : bands->GetCaptionButtons())
        buttons.push_back(b->GetName().ToUTF8() + "=" + b->GetContent().GetText().ToUTF8());
    EXPECT_EQ(buttons, (std::vector<std::string>{"Reset=Reset", "Invert=Invert"}));
    // The band list's rows, referenced by the band editor.
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        EXPECT_NE(BandEditor().bandEnableButton[b], nullptr);
        EXPECT_FALSE(BandEditor().bandControls[b].empty());
    }
    // Ids in the list count from 1 while band indices count from 0, so "gain3" belongs to band
    // index 2.
    EXPECT_NE(Find(bands, "gain3"), nullptr);
    // Below the display.
    bands->SetCollapsed(false);
    Relayout();
    // Height less 1 gives the display's last pixel row. A display at y = 0 that is 300 high ends
    // at row 299, and the panel may start at 300.
    EXPECT_GT(bands->GetWindowPositionY(), Graph()->GetWindowPositionY() + Graph()->GetEffectiveHeight() - 1);
}

// ---------------------------------------------------------------- the toolbar's switches

TEST_F(EqualizerEditor, EachSwitchOfTheToolbarTogglesItsFlag)
{
    KSpectralAnalyzerAdvanced& a = effect->analyzer;
    struct Case
    {
        const char* id;
        // Read through a function and not stored as a value, because the flag is looked at before
        // the clicks and again after each one.
        std::function<bool()> flag;
    };
    const Case cases[] = {
        {"Analyzer", [&] { return a.Enabled != 0; }},
        {"Fill", [&] { return a.Kinds[0].ShowColorValuesFill != 0; }},
        {"Sonogram", [&] { return a.SonogramEnabled != 0; }},
        {"Pre", [&] { return a.Pre != 0; }},
        {"Pause", [&] { return a.Freeze != 0; }},
        {"Normalize", [&] { return a.Normalize != 0; }},
        {"AutoListen", [&] { return Equalizer().autoListenEnabled.load(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        KButton* button = Button(c.id);
        ASSERT_NE(button, nullptr);
        // The starting state is read and not assumed, so the test holds whatever the defaults are.
        // Two clicks must bring back this same value.
        const bool before = c.flag();
        EXPECT_EQ(button->IsSwitched(), before);
        ClickOn(button);
        EXPECT_EQ(c.flag(), !before);
        EXPECT_EQ(button->IsSwitched(), !before);
        ClickOn(button);
        EXPECT_EQ(c.flag(), before);
    }
}

TEST_F(EqualizerEditor, TheAnalyserSwitchesReconfigureTheAnalyser)
{
    KSpectralAnalyzerAdvanced& a = effect->analyzer;
    for (const char* id : {"Analyzer", "Fill", "Sonogram"})
    {
        SCOPED_TRACE(id);
        // Taken anew before each click, so rebuilds from opening the editor or from the previous
        // switch do not count. Exactly one more is expected, and a double rebuild fails too.
        const int64_t rebuilds = a.reconfigureCount[1];
        ClickOn(Button(id));
        EXPECT_EQ(a.reconfigureCount[1], rebuilds + 1);
    }
    // "Fill" switches the analysis on as well.
    EXPECT_EQ(a.Enabled, 1);
    EXPECT_TRUE(a.AppliedEnabled());
}

// The flag must hold as soon as the state is loaded, while the button is looked at only after the
// pump has let the editor catch up.
TEST_F(EqualizerEditor, TheAutoListenSwitchFollowsALoadedState)
{
    KXMLItem state(KString("Effect"));
    // The effect's own saved state serves as the base, so the one attribute changed below is what
    // sets the loaded state apart.
    effect->SaveSettings(&state);
    state.SetAttributeInt(KString("AutoListenEnabled"), 1);
    effect->LoadSettings(&state);
    EXPECT_TRUE(Equalizer().autoListenEnabled.load());
    Pump();
    EXPECT_TRUE(Button("AutoListen")->IsSwitched());
}

// ---------------------------------------------------------------- the windows it opens

TEST_F(EqualizerEditor, AreasOpensTheAreasEditorModallyOverTheButton)
{
    KInstallAreasGraphEditor();
    KButton* areas = Button("Areas");
    std::string id;
    KAreasGraph* shownGraph = nullptr;
    KControl* owner = nullptr;
    // The click returns only when the modal window has closed, so whatever concerns the open
    // window is checked or copied out inside the step. A failing ASSERT in the lambda leaves just
    // the lambda, and the untouched outer values then fail the checks after it.
    ClickIntoModal<KAreasGraphEditor>(areas, {[&] {
                                          KAreasGraphEditor* open = KTestModal::ShownRoot<KAreasGraphEditor>();
                                          ASSERT_NE(open, nullptr);
                                          id = open->GetId().ToUTF8();
                                          shownGraph = open->GetGraph();
                                          owner = open->GetOwnerWindow();
                                          EXPECT_TRUE(Equalizer().IsAreasEditorOpen());
                                      }});
    EXPECT_EQ(id, "KBrevantaAreasEditor");
    EXPECT_EQ(shownGraph, &Equalizer().GetAreasGraph());
    EXPECT_EQ(owner, areas->GetRoot());
    // The open mark has to be taken back on closing as well, not only set on opening.
    EXPECT_FALSE(Equalizer().IsAreasEditorOpen());
    EXPECT_EQ(KTestModal::ShownRoot<KAreasGraphEditor>(), nullptr);
}

// While its window is open, the areas graph is being edited. A load must not replace the items
// under the window, yet must not be lost either: it waits until the window closes.
TEST_F(EqualizerEditor, AStateLoadedWhileTheAreasEditorIsOpenReachesTheAreasWhenItCloses)
{
    KInstallAreasGraphEditor();
    KAreasGraph& areas = Equalizer().GetAreasGraph();
    KXMLItem state(KString("Effect"));
    effect->SaveSettings(&state);
    KXMLItem* item = state.ObtainSubItem(KString("Areas"))->AddSubItem(KString("Item"));
    item->SetAttribute(KString("Name"), KString("Loaded"));
    // No list can have -1 items, so the check for 0 below fails if the step never ran.
    int32_t whileOpen = -1;
    ClickIntoModal<KAreasGraphEditor>(Button("Areas"), {[&] {
                                          ASSERT_NE(KTestModal::ShownRoot<KAreasGraphEditor>(), nullptr);
                                          effect->LoadSettings(&state);
                                          whileOpen = areas.items.Count();
                                          // Saved meanwhile, the loaded areas are the state.
                                          KXMLItem saved(KString("Effect"));
                                          // The graph still holds no items at this point, so the
                                          // one item saved here can only come from the waiting
                                          // state.
                                          effect->SaveSettings(&saved);
                                          EXPECT_EQ(saved.ObtainSubItem(KString("Areas"))->GetSubItemCount(), 1);
                                      }});
    EXPECT_EQ(whileOpen, 0) << "the open window keeps the areas it shows";
    // Closing the window is what moves the waiting item into the graph. Asserted after the click
    // has returned.
    ASSERT_EQ(areas.items.Count(), 1);
}

TEST_F(EqualizerEditor, SettingsOpensTheAnalyserSettingsInFullModeOverTheDisplay)
{
    KAnalyzerSettingsWindow::Install();
    // Starts as false, so a step that never ran cannot pass for full mode.
    bool full = false;
    std::string id;
    KControl* owner = nullptr;
    ClickIntoModal<KAnalyzerSettingsWindow>(Button("Settings"), {[&] {
                                                KAnalyzerSettingsWindow* open =
                                                    KTestModal::ShownRoot<KAnalyzerSettingsWindow>();
                                                ASSERT_NE(open, nullptr);
                                                full = open->IsFull();
                                                id = open->GetId().ToUTF8();
                                                owner = open->GetOwnerWindow();
                                            }});
    EXPECT_TRUE(full);
    EXPECT_EQ(id, "AnalyzerSettings");
    EXPECT_EQ(owner, Graph()->GetRoot());
    EXPECT_EQ(KTestModal::ShownRoot<KAnalyzerSettingsWindow>(), nullptr);
}

// ---------------------------------------------------------------- Reset and Invert

TEST_F(EqualizerEditor, InvertTwiceRestoresEveryGainAndFlatBandsStayExactlyZero)
{
    // The zeros are there for the sign of zero, plus and minus 24 for the ends of the display's
    // range, and 1e-9 to catch any rounding or snapping to 0 dB.
    const double gains[KEqualizerBandCount] = {6.5, -3.25, 0.0, 24.0, -24.0, 1e-9, 0.0, 12.0};
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        Equalizer().EditBand(b, [&](KEqualizerBand& band) { band.gainDb = gains[b]; });
    // The row of band index 0, whose gain of 6.5 dB should read -6.50 after one Invert and +6.50
    // after two.
    KControlValue* rowGain = dynamic_cast<KControlValue*>(Find(Bands(), "gain1"));
    ASSERT_NE(rowGain, nullptr);

    ASSERT_TRUE(KCaptionButton::Run(Bands(), KString("Invert")));
    // The bands have changed by now. The pump lets the row's text follow before it is read.
    Pump();
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        // Negating a double is exact, so equality without a tolerance is right, even for 1e-9.
        EXPECT_EQ(Band(b).gainDb, gains[b] == 0.0 ? 0.0 : -gains[b]) << b;
        // Minus zero compares equal to zero, so the check above would let it through. Only the
        // sign bit shows that a flat band was negated to -0.0.
        EXPECT_FALSE(std::signbit(Band(b).gainDb) && Band(b).gainDb == 0.0) << b;
    }
    EXPECT_EQ(rowGain->GetContent().GetText().ToUTF8(), "-6.50 dB") << "the list follows";
    EXPECT_EQ(effect->processorPlugin.GetActiveSet().sampleRate, 44100.0);

    ASSERT_TRUE(KCaptionButton::Run(Bands(), KString("Invert")));
    Pump();
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        EXPECT_EQ(Band(b).gainDb, gains[b]) << b;
    EXPECT_EQ(rowGain->GetContent().GetText().ToUTF8(), "+6.50 dB");
}

TEST_F(EqualizerEditor, ResetLeavesBandFiveAloneEnabledAtTheDefaults)
{
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        Equalizer().EditBand(b, [&](KEqualizerBand& band) {
            // Moves every band away from its defaults so that Reset has something to undo: band
            // index 0 gets 3 dB at 100 Hz (10 to the power 2.0), index 7 gets 10 dB at about 501
            // Hz (10 to the power 2.7).
            band.enabled = true;
            band.gainDb = 3.0 + b;
            band.logFrequency = 2.0 + 0.1 * b;
        });
    // EditBand is followed by a refresh here so that the enable buttons show the edited bands
    // first. Their state after Reset is then a real change.
    Equalizer().RefreshBandControls();
    Pump();
    ASSERT_TRUE(KCaptionButton::Run(Bands(), KString("Reset")));
    Pump();
    for (int32_t b = 0; b < KEqualizerBandCount; ++b)
    {
        // Defaults depend on the band's index, so a fresh band is reset for each one. Its enabled
        // flag is not consulted: the panel's Reset has its own rule, that index 4 alone is on.
        KEqualizerBand fresh;
        fresh.Reset(b);
        EXPECT_EQ(Band(b).enabled, b == 4) << b;
        EXPECT_EQ(Band(b).gainDb, fresh.gainDb) << b;
        EXPECT_EQ(Band(b).logFrequency, fresh.logFrequency) << b;
        EXPECT_EQ(BandEditor().bandEnableButton[b]->IsSwitched(), b == 4) << b;
    }
}

// ---------------------------------------------------------------- host changes

TEST_F(EqualizerEditor, AHostChangeOfBandThreesGainReachesPointRowAndWindowAtTheRefresh)
{
    // At 0 dB the point starts halfway up the -24 to 24 dB plot, which leaves it room to rise.
    Equalizer().EditBand(2, [](KEqualizerBand& b) {
        b.enabled = true;
        b.gainDb = 0.0;
    });
    Equalizer().ShowBandWindow(2, true);
    Pump();
    KEqualizerBandWindow* bandWindow = BandEditor().currentBandWindow;
    ASSERT_NE(bandWindow, nullptr);
    // The same gain is shown by two controls with different ids: "gain3" in the list and "Gain" in
    // the band's window. Both must follow the host.
    auto* rowGain = dynamic_cast<KControlValue*>(Find(Bands(), "gain3"));
    auto* windowGain = dynamic_cast<KControlValue*>(Find(bandWindow, "Gain"));
    ASSERT_NE(rowGain, nullptr);
    ASSERT_NE(windowGain, nullptr);
    // Has to be taken before the parameter changes, since it is worked out from the band's current
    // values.
    const KPoint before = Equalizer().GetBandGraph().PixelOf(Band(2));

    // Gain 1.0 normalised is +24 dB.
    plugin->SetParameter(BandParameter(2, 2), 1.0, false);
    Equalizer().RefreshBandControls();
    Pump();
    EXPECT_EQ(Band(2).gainDb, 24.0);
    EXPECT_EQ(rowGain->GetContent().GetText().ToUTF8(), "+24.00 dB");
    EXPECT_EQ(windowGain->GetContent().GetText().ToUTF8(), "+24.00 dB");
    const KPoint after = Equalizer().GetBandGraph().PixelOf(Band(2));
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, Graph()->plotRect.top) << "the point sits at the top of the plot";
    // Pixel rows count downwards, so a higher gain gives a smaller y.
    EXPECT_LT(after.y, before.y);
}

TEST_F(EqualizerEditor, TheEditorsTimerRepaintsTheDisplayOnlyWhileTheAnalyserRuns)
{
    KAnalyzerDisplay& display = Parts()->GetDisplay();
    effect->analyzer.Enabled = 0;
    effect->analyzer.SonogramEnabled = 0;
    // Works off repaints still pending from opening the editor, so that they are not counted
    // below.
    Pump();
    int64_t painted = display.paintCount;
    effect->ProcessUpdate();
    Pump();
    EXPECT_EQ(display.paintCount, painted);
    // The field is set directly and not by a click, since a button's own repaint would blur the
    // count of exactly one.
    effect->analyzer.Enabled = 1;
    effect->ProcessUpdate();
    Pump();
    EXPECT_EQ(display.paintCount, painted + 1);
}

// ---------------------------------------------------------------- teardown

TEST_F(EqualizerEditor, OpenedAndClosedAHundredTimesTheEffectKeepsNoPointerIntoTheControls)
{
    // The equalizer belongs to the effect and not to the editor, so this reference stays good
    // through all the rounds.
    KEqualizerBase& eq = Equalizer();
    for (int round = 0; round < 100; ++round)
    {
        ASSERT_NE(Graph(), nullptr) << round;
        // Rounds 0, 10, 20 and so on, ten in all. With eight bands they open the windows of band
        // indices 0, 2, 4, 6 and then 0 again.
        if (round % 10 == 0)
        {
            // A band window over the editor goes with it too.
            eq.ShowBandWindow(round % KEqualizerBandCount, true);
            Picture();
        }
        Close();
        EXPECT_EQ(effect->GetEditorParts(), nullptr);
        EXPECT_EQ(effect->editor, nullptr);
        EXPECT_EQ(effect->editorGraph, nullptr);
        EXPECT_EQ(effect->editorControl, nullptr);
        EXPECT_EQ(effect->analyzer.displayControl, nullptr);
        EXPECT_EQ(effect->analyzer.GetDisplay(), nullptr);
        EXPECT_EQ(BandEditor().editorRoot, nullptr);
        EXPECT_EQ(BandEditor().currentBandWindow, nullptr);
        EXPECT_EQ(BandEditor().ownedBandWindow, nullptr);
        for (int32_t b = 0; b < KEqualizerBandCount; ++b)
        {
            EXPECT_TRUE(BandEditor().bandControls[b].empty());
            EXPECT_TRUE(BandEditor().bandGainControls[b].empty());
            EXPECT_EQ(BandEditor().bandEnableButton[b], nullptr);
            EXPECT_EQ(BandEditor().bandTypeButton[b], nullptr);
            EXPECT_EQ(BandEditor().bandQControl[b], nullptr);
        }
        // These graphs outlive each editor, so the way back to their host must be cleared or it
        // would point at a destroyed control. The list names the base type because the five
        // pointers have different types.
        for (KGraph* graph :
             std::initializer_list<KGraph*>{&eq.GetBandGraph(), &eq.GetAutoListenGraph(), &eq.GetShapeGraph(0),
                                            &eq.GetShapeGraph(1), &eq.GetAreasGraph()})
            EXPECT_EQ(graph->hostEditor, nullptr);
        // Host changes and refreshes find no editor.
        plugin->SetParameter(BandParameter(1, 2), 0.75, false);
        // With a pointer left over, this refresh or the timer call after it would reach into
        // controls that are gone.
        eq.RefreshBandControls();
        effect->ProcessUpdate();
        // Opens the editor for the next round. After the last one it leaves an open editor for
        // TearDown, as the other tests do.
        Open();
    }
}

// Creates again in the same container without closing first, so two sets of controls exist side by
// side while the effect may point only at the newer one.
TEST_F(EqualizerEditor, ASecondCreateReplacesTheFirstEditor)
{
    // Kept as an address to compare with, and never followed after the second create.
    KGraphEditor* first = Graph();
    KControl* container = panel->GetUserContainer();
    KPluginCallArgs args;
    // Argument 0 carries the parent container, passed as its KObject base.
    args.SetPointer(0, static_cast<KObject*>(container));
    effect->Dispatch(KPlugin::OpCreateEditor, &args);
    ASSERT_NE(Graph(), nullptr);
    EXPECT_NE(Graph(), first);
    // The first one's graphs went to the second.
    EXPECT_EQ(Equalizer().GetBandGraph().hostEditor, Graph());
    EXPECT_EQ(BandEditor().editorRoot, Graph());
    // The first editor's controls are still there and paint from nothing that went.
    Picture();
}

}  // namespace
