/*
 * Arranges the equalizer's graphs, two axes, a toolbar and a collapsible band panel around the
 * graph editor that the analyser's display creates. The constructor lends that graph editor
 * pointers to graphs owned by the equalizer and to axes owned by this object; the destructor takes
 * them back, because the graph editor can live longer than this object. The effect must outlive
 * this object too, as the destructor still reads its equalizer. Button clicks go to small handlers
 * here or straight to the effect.
 */
#include "equalizer/KEqualizerEditor.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "equalizer/KAnalyzerDisplay.h"
#include "equalizer/KAutoListenGraph.h"
#include "equalizer/KEqualizerAudioEffectPlugin.h"
#include "equalizer/KEqualizerBand.h"
#include "equalizer/KEqualizerBandGraph.h"
#include "equalizer/KEqualizerShapeGraph.h"
#include "plugin/KUnitText.h"
#include "ui/controls/KButton.h"
#include "ui/controls/KCaptionButton.h"
#include "ui/controls/KPanel.h"
#include "ui/editors/KAreasGraph.h"
#include "ui/window/layout/KLayoutSide.h"
#include "ui/window/style/KStyleNames.h"

namespace
{
constexpr int32_t GainAxisStep = 6;
constexpr int32_t CaptionTypePanel = 1;
constexpr int32_t CaptionTextMarginX = 2;

KString Tr(const char* text) { return KTranslate(KString(text)); }

KContentDataRef Text(const char* text) { return KSpectralAnalyzerAdvanced::ToolbarText(text); }

// A caption button's text: the small caption bar's own font, without margins above and below, so
// that in a button as high as the bar the letters and the frame show whole.
KContentDataRef CaptionText(const char* text)
{
    KContentDataRef content(Tr(text), KContentDataRef::ValueDisplayWord);
    KContentData& data = content.Edit();
    data.font = KStdFontSmall;
    data.SetSpacing(CaptionTextMarginX, 0);
    return content;
}

KString FormatGain(KGraphEditor*, double dB)
{
    return KFormatterRef(KString::FromLiteral("{+0.2} dB")).ArgDouble(dB).GetText();
}
}  // namespace

KEqualizerEditor::KEqualizerEditor(KEqualizerAudioEffectPlugin& owner, KControl* parent)
    : effect(owner),
      display(std::make_unique<KAnalyzerDisplay>(owner.analyzer)),
      frequencyAxis(KLogFrequencyMin, KLogFrequencyMax),
      gainAxis(-KEqualizerMaxGainDb, KEqualizerMaxGainDb, GainAxisStep, true)
{
    KEqualizerBase& equalizer = effect.processorPlugin;
    // The analyser's curves lie over the equalizer's graph: its dB scale goes to the right.
    display->options = KAnalyzerDisplay::OptionSecondaryScale;
    KAnalyzerGraphEditor* graph = display->CreateCustomGraphEditor(parent);
    // Also sets the value range, log10 20 .. log10 20000 by -24 .. 24 dB, the same limits the two
    // axes were built with, so labels and curves agree.
    equalizer.AttachGraphs(graph);
    graph->SetXFormatter([](KGraphEditor*, double x) { return KFormatFrequencyFromLog(x); });
    graph->SetYFormatter(&FormatGain);
    graph->SetDefaultAxisRenderers(&frequencyAxis, &gainAxis, nullptr);
    graph->SetHelp(GraphHelp());
    parent->SetClientControl(graph);
    parent->SetFocusedControl(graph);

    BuildToolbar(graph);
    BuildBandsPanel(parent);
}

KEqualizerEditor::~KEqualizerEditor()
{
    // This block reaches the graph editor through display, so it has to run before display is
    // reset.
    if (KGraphEditor* graph = GetGraphEditor())
    {
        KEqualizerBase& equalizer = effect.processorPlugin;
        // The switch lives on with the graph editor (its child): it shows its own byte again.
        if (autoListenButton != nullptr)
            autoListenButton->BindSwitched(nullptr, 0, false);
        // The axes are members of this object; left set, they would dangle in a graph editor that
        // lives on.
        graph->SetDefaultAxisRenderers(nullptr, nullptr, nullptr);
        // The graphs leave in the reverse order of AttachGraphs. They are only taken out, not
        // deleted, since the equalizer owns them.
        graph->RemoveGraph(&equalizer.GetAreasGraph());
        graph->RemoveGraph(&equalizer.GetShapeGraph(1));
        graph->RemoveGraph(&equalizer.GetShapeGraph(0));
        graph->RemoveGraph(&equalizer.GetAutoListenGraph());
        graph->RemoveGraph(&equalizer.GetBandGraph());
    }
    // The analyser's graphs leave the editor and the analyser stops analysing for it.
    display.reset();
}

KGraphEditor* KEqualizerEditor::GetGraphEditor() const { return display != nullptr ? display->GetEditor() : nullptr; }

KString KEqualizerEditor::GraphHelp()
{
    KString help = Tr("<name>Equalizer shape graph</name> defines the frequency response. You can use it to edit each "
                      "eq band or you can use the separate editors underneath. Double-click on a band point to "
                      "enable or disable it. Click using the right mouse button on a band point to edit additional "
                      "settings.");
    help += Tr("<p>Note that response for low-pass, high-pass, band-pass and notch filters differs from the KBrevanta "
               "plugin.");
    return help;
}

void KEqualizerEditor::BuildToolbar(KAnalyzerGraphEditor* graph)
{
    auto* toolbar = new KLayoutTop(graph);
    KSpectralAnalyzerAdvanced::AddToolbarButton(
        graph, toolbar, AreasId, Text("Areas"),
        "<name>Areas button</name> displays settings of visual areas, which are useful for better orientation in "
        "the frequency spectrum.")
        ->OnButtonClick()
        .AddHandler(this, &KEqualizerEditor::OnAreasClick);
    autoListenButton = KSpectralAnalyzerAdvanced::AddToolbarButton(
        graph, toolbar, AutoListenId, Text("Auto-listen"),
        "<name>Auto-listen button</name> enables auto-listen feature, which temporarily changes the equalizer shape "
        "when dragging a band, so that you hear only the band you are dragging, turned into a band-pass filter. You "
        "can also click anywhere in the graph to listen at that position; the vertical position then sets the "
        "width of the band. Holding Shift while dragging does the same.");
    autoListenButton->SetSwitchableFlag(true);
    // The switch is bound to autoListenState, not to the atomic autoListenEnabled.
    // ShowAutoListenState carries the value from the atomic to the button, and OnAutoListenClick
    // carries it back.
    autoListenButton->BindSwitched(&autoListenState, 0, false);
    // Shown before the click handler is connected, so building the toolbar cannot write to
    // autoListenEnabled.
    ShowAutoListenState();
    autoListenButton->OnButtonClick().AddHandler(this, &KEqualizerEditor::OnAutoListenClick);
    effect.analyzer.BuildToolbar(graph, toolbar, true, false, true);
}

void KEqualizerEditor::BuildBandsPanel(KControl* parent)
{
    bandsPanel = new KPanel(parent, KString(BandsPanelId), true);
    (new KLayoutBottom(parent))->AddControl(bandsPanel);
    bandsPanel->SetCaption(Tr("Bands"), CaptionTypePanel);
    bandsPanel->SetCollapsableFlag(true);
    bandsPanel->SetCollapsed(true);
    effect.processorPlugin.BuildBandList(bandsPanel);

    auto* reset = new KCaptionButton(KString("Reset"), CaptionText("Reset"), false);
    reset->SetHelp(Tr("<name>Reset button</name> restores the original equalizer settings."));
    // Reset and Invert are handled by the effect itself, so these clicks do not pass through this
    // object.
    reset->OnClick().AddHandler(&effect, &KEqualizerAudioEffectPlugin::OnReset);
    bandsPanel->AddCaptionButton(reset);
    auto* invert = new KCaptionButton(KString("Invert"), CaptionText("Invert"), false);
    invert->SetHelp(Tr("<name>Invert button</name> inverts gains of all bands."));
    invert->OnClick().AddHandler(&effect, &KEqualizerAudioEffectPlugin::OnInvert);
    bandsPanel->AddCaptionButton(invert);
}

// Needed after autoListenEnabled changes by any way other than the button, since the switch does
// not follow the atomic by itself. Without a button the call does nothing.
void KEqualizerEditor::ShowAutoListenState()
{
    if (autoListenButton != nullptr)
        autoListenButton->SetSwitched(effect.processorPlugin.autoListenEnabled.load());
}

void KEqualizerEditor::OnAreasClick(KOnClickParams* params)
{
    // The areas window runs modally inside this call. ShowAreasEditor passes on an exception from
    // that run after clearing its open flag, so the call is wrapped in KGuarded. Null params give
    // a null sender.
    KGuarded("KEqualizerEditor::OnAreasClick",
             [&] { effect.processorPlugin.ShowAreasEditor(params != nullptr ? params->sender : nullptr); });
}

void KEqualizerEditor::OnAutoListenClick(KOnClickParams*)
{
    // Copies the button's state instead of flipping the flag, so the two agree after a click even
    // if the flag was changed elsewhere.
    if (autoListenButton != nullptr)
        effect.processorPlugin.autoListenEnabled.store(autoListenButton->IsSwitched());
}
