// KEqualizerEditor: what the equalizer effect builds into the parameter panel's user container
// when its editor opens, and holds until it closes: the analyser's display (a graph editor with
// the equalizer's graphs over the analyser's curves), the toolbar over it ("Areas",
// "AutoListen", then the analyser's buttons with "Pre" and without "Side-chain") and the framed,
// collapsible "Bands" panel under it with the band list and the caption buttons "Reset" and
// "Invert".
//
// The controls belong to the parent and go with it; this object owns only what the controls
// show and do not own (the display's graphs, the axis renderers). It is destroyed by the effect's
// DestroyEditor, which the parameter panel runs before it deletes the controls; going, it takes
// the equalizer's graphs and its renderers out of the graph editor when that is still there.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KEvent.h"
#include "ui/controls/KAxisRenderers.h"

class KAnalyzerDisplay;
class KAnalyzerGraphEditor;
class KButton;
class KControl;
class KEqualizerAudioEffectPlugin;
class KGraphEditor;
class KPanel;
struct KOnClickParams;

class KEqualizerEditor : public KEventTarget
{
public:
    // The parts' ids.
    static constexpr const char* BandsPanelId = "editors";
    static constexpr const char* AreasId = "Areas";
    static constexpr const char* AutoListenId = "AutoListen";

    // [user-interface & editor lock held] Builds the content into parent (the analyser's display
    // with the graphs and the toolbar, focused; the "Bands" panel, collapsed). The effect sets its
    // editor pointers afterwards.
    KEqualizerEditor(KEqualizerAudioEffectPlugin& effect, KControl* parent);
    // [user-interface] The graphs and renderers leave the graph editor (when it is still there);
    // the display detaches from the analyser.
    ~KEqualizerEditor() override;
    KEqualizerEditor(const KEqualizerEditor&) = delete;
    KEqualizerEditor& operator=(const KEqualizerEditor&) = delete;

    // The graph editor, or null once it went.
    KGraphEditor* GetGraphEditor() const;
    KPanel* GetBandsPanel() const { return bandsPanel; }
    KButton* GetAutoListenButton() const { return autoListenButton; }
    KAnalyzerDisplay& GetDisplay() { return *display; }

    // [user-interface] The "AutoListen" switch shows the equalizer's auto-listen flag (after a load).
    void ShowAutoListenState();

    // [user-interface] The toolbar's own handlers.
    void OnAreasClick(KOnClickParams* params);
    void OnAutoListenClick(KOnClickParams* params);

    // The graph editor's help text.
    static KString GraphHelp();

private:
    void BuildToolbar(KAnalyzerGraphEditor* graph);
    void BuildBandsPanel(KControl* parent);

    KEqualizerAudioEffectPlugin& effect;
    std::unique_ptr<KAnalyzerDisplay> display;
    // The equalizer's axes of the graph editor: frequencies over 20 Hz .. 20 kHz, dB every 6 dB.
    KAxisRendererFrequencyLog frequencyAxis;
    KAxisRendererVolumedBValues gainAxis;
    KPanel* bandsPanel = nullptr;
    KButton* autoListenButton = nullptr;
    // The switch's byte: the equalizer's flag is an atomic the button cannot bind to.
    uint8_t autoListenState = 0;
};
