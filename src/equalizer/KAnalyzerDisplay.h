// The analyser display: the eight spectrum curves (four processor kinds, channel states A and B),
// the comparison curve and the sonogram, shown in a graph editor over the analyser of an effect.
// While a display exists the analyser analyses (its display is set), and the editor's timer asks
// it to repaint; each paint copies the settings and the raw curves under the analyser's lock and
// does the rest outside it.
#pragma once

#include <cstdint>
#include <memory>

#include "equalizer/KAnalyzerGraphs.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/editors/KGraphEditor.h"

class KAnalyzerDisplay;

// The graph editor that brings the normalisation level up to date before it paints.
class KAnalyzerGraphEditor : public KGraphEditor
{
public:
    KAnalyzerGraphEditor(KControl* parent, KAnalyzerDisplay* display);
    ~KAnalyzerGraphEditor() override;
    // [user-interface]
    void Paint(KDrawer* drawer) override;
    void GetOptimalSize(int32_t& width, int32_t& height) override;

    KAnalyzerDisplay* display;
};

class KAnalyzerDisplay
{
public:
    static constexpr int32_t KindCount = KAnalyzerSettings::KindCount;
    static constexpr int32_t PreferredHeight = 300;
    // The display's axis options. Own axes: the editor shows the analyser's frequency axis and
    // its values in dB, for a display of its own. Secondary scale: the dB scale of the curves on
    // the editor's right, for a display drawn over another graph (the equalizer's).
    static constexpr uint32_t OptionOwnAxes = 0x01;
    static constexpr uint32_t OptionSecondaryScale = 0x02;
    // The dB scale's step.
    static constexpr int32_t LevelAxisStep = 10;

    // [user-interface] The graphs over the analyser (not owned); the analyser's lock is its own.
    explicit KAnalyzerDisplay(KSpectralAnalyzerAdvanced& analyzer);
    // [user-interface] Leaves the editor and the analyser: it stops analysing for this display.
    ~KAnalyzerDisplay();
    KAnalyzerDisplay(const KAnalyzerDisplay&) = delete;
    KAnalyzerDisplay& operator=(const KAnalyzerDisplay&) = delete;

    // [user-interface] The analyser's display control: a graph editor "Graph" under the parent
    // with the graphs added (comparison, then per kind A and B, then the sonogram) and the axes of
    // the options. The editor is owned by its parent.
    KAnalyzerGraphEditor* CreateCustomGraphEditor(KControl* parent);
    // [user-interface] The graphs into an existing editor, with the axes of the options (own axes:
    // frequency texts and axis, dB texts, the three-line point read-out, the view 20 Hz .. 20 kHz by
    // the bottom level .. 0 dB; secondary scale: the right-hand dB labels and scale from the bottom
    // level to 0 dB); the analyser now analyses for it.
    void AttachTo(KGraphEditor* editor);
    // [user-interface] The editor goes: the graphs and the display's renderers leave it and the
    // analyser stops analysing.
    void Detach();

    // [user-interface] Under the analyser's lock: the settings into the graphs (visibility, colours,
    // options, strips, post-processing), the raw curves fetched and the sonogram's queue made or
    // freed; then outside it every shown curve updated. Returns the normalisation level.
    float ComputeMaxLevel();

    KSpectralAnalyzerAdvanced& GetAnalyzer() { return analyzer; }
    KGraphEditor* GetEditor() const { return editor; }
    KAnalyzerCurveGraph& Curve(int32_t channel, int32_t kind) { return *curves[kind][channel]; }
    KAnalyzerCurveGraph& Comparison() { return *comparison; }
    KAnalyzerSonogramGraph& Sonogram() { return *sonogram; }
    float MaxLevel() const { return maxLevel; }
    // The axis renderers the editor shows while the graphs are in it: the frequency axis over
    // 20 Hz .. 20 kHz and the dB scale from the bottom level to 0 dB.
    KAxisRendererFrequencyLog& FrequencyAxis() { return frequencyAxis; }
    KAxisRendererVolumedBValues& LevelAxis() { return levelAxis; }

    // [user-interface] Read when the graphs go into an editor (set them before): the equalizer
    // shows the analyser over its own graph, so the default is the secondary scale alone.
    uint32_t options = OptionSecondaryScale;

    // The texts of the axes: "{+0.2} dB" of a level, and the point read-out of own axes (the
    // frequency of 10^x, its note and the editor's text of y, one a line).
    static KString FormatLevel(KGraphEditor* editor, double dB);
    static KString FormatPoint(KGraphEditor* editor, double logFrequency, double dB);
    // Paints of the display since construction.
    int64_t paintCount = 0;

private:
    void ApplySettingsLocked();
    // [user-interface] The editor's axes as the options say; the dB scale follows the bottom level.
    void ApplyAxes(KGraphEditor* target);
    void UpdateLevelAxis(KGraphEditor* target);

    KSpectralAnalyzerAdvanced& analyzer;
    KGraphEditor* editor = nullptr;
    std::unique_ptr<KAnalyzerCurveGraph> curves[KindCount][2];
    std::unique_ptr<KAnalyzerCurveGraph> comparison;
    std::unique_ptr<KAnalyzerSonogramGraph> sonogram;
    float maxLevel = 0.0f;
    KAxisRendererFrequencyLog frequencyAxis;
    KAxisRendererVolumedBValues levelAxis;
    // The bottom level the dB scale and the editor's ranges were last set for.
    double axesBottom = 1.0;
};
