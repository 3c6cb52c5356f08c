#pragma once
// KSignalGeneratorEditor: the control that edits a signal generator in place. Two mode buttons
// switch between the page "Normal" (shape position, custom shape depth, step depth, smoothness, a
// live view of the cycle whose right-click menu picks stock waveforms, the advanced window) and the
// page "Harmonics" (harmonics count, magnitude and phase bars, the harmonics generator window,
// randomisation). All editing acts on the target: the generator the editor's edited copy points at.
#include <cstdint>

#include "core/KEvent.h"
#include "core/KString.h"
#include "dsp/KSignalGenerator.h"
#include "graphics/KAlphaMask.h"
#include "graphics/KBitmap.h"
#include "plugin/KUnitValues.h"
#include "presets/KSignalGeneratorPresets.h"
#include "ui/controls/KAxisRendererList.h"
#include "ui/controls/KControl.h"
#include "ui/editors/KBarGraph.h"

class KButton;
class KGraphEditor;
class KMenu;
class KSignalGeneratorViewer;
class KSignalGeneratorEditorAdvanced;
class KSignalGeneratorEditorHarmonicsGenerator;
class KStepSequencerEditor;
class KXMLItem;
struct KOnClickParams;

using KHarmonicsBarGraph = KBarGraph<KBarGraphArrayWithCountBase<float, 256>>;

class KSignalGeneratorEditor : public KControl
{
public:
    static constexpr int32_t ThumbnailWidth = 54;
    static constexpr int32_t ThumbnailHeight = 25;
    static constexpr int32_t PresetsItem = 100;
    static constexpr int32_t RandomizeItem = 101;

    // [user-interface] The editor edits the source's edit target when it has one that is another
    // generator, else its own copy (taken from the source when the source asks for copies).
    // valueControlKind: 0 tracker, 1 knob, 2 value button; layoutFlag puts shape and smoothness
    // beside the grid.
    KSignalGeneratorEditor(KControl* parent, const KString& name, KSignalGenerator* source, int32_t valueControlKind,
                           int32_t layoutFlag);
    // [user-interface] The windows it owns go first; the target stays.
    ~KSignalGeneratorEditor() override;

    KSignalGenerator* GetTarget() const { return target_; }
    int32_t GetValueControlKind() const { return valueControlKind_; }
    int32_t GetLayoutFlag() const { return layoutFlag_; }

    // [user-interface] The control attributes, then "type": a stock waveform's name (any case)
    // sets the shape position; another text raises "Invalid caption type identifier to parse ({0}).".
    void LoadFromXml(KXMLItem* element) override;
    // [user-interface] Draws nothing itself.
    void Paint(KDrawer* drawer) override;
    // [user-interface] The four values from the target, the table recomputed, the mode buttons.
    void Actualise() override;
    // [user-interface] The help page "Signal-generator editor".
    void GetHelpText(KXMLItem* element) override;
    // [user-interface]
    bool HasHelp() override { return true; }
    // [user-interface] The control state, then the target under the child "value".
    bool SaveState(KXMLItem* element) override;
    // [user-interface] The control state, then the target from the child "value" (empty when
    // missing: defaults), then the table.
    void LoadState(KXMLItem* element) override;

    // [user-interface] The four values into the target, the table recomputed, notify. The
    // advanced, envelope, step sequencer and harmonics windows bind it too.
    void OnValueChanged(KOnNotifyParams* params);
    // [user-interface] The mode buttons and pages after the target's mode; convert only in "Normal".
    void UpdateModeButtons();
    // [user-interface] The labels 0..count of the shared harmonic axis.
    void UpdateHarmonicAxis();

    // [user-interface] The "Generator" button: a new harmonics generator window on the target,
    // replacing the one owned, shown without blocking.
    void OpenHarmonicsGenerator();
    // [user-interface] The step row's "edit" button: a new step sequencer window on the target's
    // steps, replacing the one owned, shown without blocking.
    void OpenStepSequencer();
    // [user-interface] The "Advanced" button: a new advanced window, replacing the one owned.
    void OpenAdvanced();
    // [user-interface] The custom shape's "edit" button: the modal envelope editor on the target's
    // envelope; Ok keeps the edits, any other end restores it; the table is rebuilt either way.
    void EditEnvelope();
    // [user-interface] The right click on the viewer: the menu "SignalTypeMenu" of the 16 stock
    // waveforms (with thumbnails), "Presets" and "Randomize".
    void ShowTypeMenu();
    // [user-interface] What a type menu item does: 0..99 sets the shape position, 100 opens the
    // target's preset window, 101 mixes random settings from its presets, anything else nothing.
    // A failing preset action is shown in the error dialog.
    void ApplyTypeMenuItem(int32_t id);
    // [user-interface] The 54 x 25 thumbnail of stock waveform k (0..15), drawn on first use; null
    // for another k.
    KBitmap* GetThumbnail(int32_t k);
    // [any thread] Draws the thumbnail of stock waveform k into the bitmap (made 54 x 25, cleared):
    // per column x the sample v at x 8192 / 54 gives a column from row 12 to 12 - trunc(12 v)
    // (Overlay), then a curve through the points (x, 12 - 12 v) (Alphablend).
    static void DrawThumbnail(KBitmap& bitmap, int32_t k, KColor columnColour, KColor curveColour);
    // [user-interface] The "Random" button's work: the harmonics generator's values moved by 0.1
    // with Ctrl held (modifiers bit 0x10), drawn anew otherwise; harmonics and table rebuilt.
    void Randomize(uint32_t modifiers);

    KSignalGeneratorEditorAdvanced* GetAdvancedWindow() const { return advancedWindow_; }
    KSignalGeneratorEditorHarmonicsGenerator* GetHarmonicsWindow() const { return harmonicsWindow_; }
    KStepSequencerEditor* GetStepSequencerWindow() const { return stepSequencerWindow_; }
    KSignalGeneratorViewer* GetViewer() const { return viewer_; }
    KMenu* GetTypeMenu() const { return typeMenu_; }
    // The presets of the target ("KSignalGenerator"), whose bar is in the editor's caption.
    KSignalGeneratorPresetManager& GetPresets() { return presets_; }
    KButton* GetModeButton(int32_t mode) const { return (mode == 0 || mode == 1) ? modeButtons_[mode] : nullptr; }
    KButton* GetConvertButton() const { return convertButton_; }
    KControl* GetPage(int32_t mode) const { return (mode == 0 || mode == 1) ? pages_[mode] : nullptr; }
    KGraphEditor* GetMagnitudesEditor() const { return magnitudesEditor_; }
    KGraphEditor* GetPhasesEditor() const { return phasesEditor_; }
    KHarmonicsBarGraph& GetMagnitudesGraph() { return magnitudesGraph_; }
    KHarmonicsBarGraph& GetPhasesGraph() { return phasesGraph_; }
    KAxisRendererList& GetHarmonicAxis() { return harmonicAxis_; }
    KValueSignalGeneratorShape& GetShapeValue() { return shapeValue_; }
    KValuePercents& GetEnvelopeDepthValue() { return envelopeDepthValue_; }
    KValuePercents& GetStepDepthValue() { return stepDepthValue_; }
    KValuePercents& GetSmoothnessValue() { return smoothnessValue_; }
    KValueInt& GetCountValue() { return countValue_; }

    // Events the special parameters' editor side binds (owners may subscribe):
    KEvent<KOnNotifyParams> changeEvent;     // the four value controls
    KEvent<KOnNotifyParams> viewerEvent;     // the viewer (phase)
    KEvent<KOnNotifyParams> advancedEvent;   // the advanced window's shape/transform/custom changes
    KEvent<KOnNotifyParams> envelopeEvent;   // the custom-shape envelope editor window
    KEvent<KOnNotifyParams> randomizeEvent;  // "Random" and every change of the harmonics generator window
    KBarEvent magnitudeEvent, phaseEvent;    // item = harmonic bar index
    KBarEvent shapeHarmonicLevelEvent, shapeHarmonicPhaseEvent;  // item = k = h - 2 (h = 2..8)
    KBarEvent stepValueEvent, stepTypeEvent;                     // item = step index

private:
    void Build();
    void BuildNormalPage(KControl* page);
    void BuildHarmonicsPage(KControl* page);
    void NotifyChanged();
    void OnModeNormal(KOnClickParams* params);
    void OnModeHarmonics(KOnClickParams* params);
    void SetMode(int32_t mode);
    void OnConvertToHarmonics(KOnClickParams* params);
    void OnEditEnvelope(KOnClickParams* params);
    void OnEditSteps(KOnClickParams* params);
    void OnAdvanced(KOnClickParams* params);
    void OnGenerator(KOnClickParams* params);
    void OnRandomize(KOnClickParams* params);
    void OnCountChanged(KOnNotifyParams* params);
    void OnGraphChanged(KOnBarParams* params);
    void OnMagnitudeBar(KOnBarParams* params);
    void OnPhaseBar(KOnBarParams* params);
    void OnViewerChanged(KOnNotifyParams* params);
    void OnViewerRightClick(KOnClickParams* params);
    void OnTypeMenuClosed(KOnNotifyParams* params);
    // An applied preset (or random settings): the editor shows the target anew and notifies.
    void OnPresetChanged(KOnNotifyParams* params);
    void OnAdvancedChanged(KOnNotifyParams* params);
    void OnAdvancedItem(KOnBarParams* params);
    void OnHarmonicsChanged(KOnNotifyParams* params);
    void OnStepsChanged(KOnNotifyParams* params);
    void OnStepValue(KOnBarParams* params);
    void OnStepType(KOnBarParams* params);
    void OnEnvelopeChanged(KOnNotifyParams* params);
    void OnValueControlChanged(KOnNotifyParams* params);
    void DeleteAdvancedWindow();
    void DeleteHarmonicsWindow();
    void DeleteStepSequencerWindow();
    void DeleteTypeMenu();

    int32_t valueControlKind_ = 0;
    int32_t layoutFlag_ = 0;
    KAlphaMask modeIcons_[2];
    KBitmap modeIconBitmaps_[2];
    KBitmap* thumbnails_[KSignalGenerator::StockShapeCount] = {};
    KButton* modeButtons_[2] = {};
    KButton* convertButton_ = nullptr;
    KControl* pages_[2] = {};
    KSignalGeneratorEditorAdvanced* advancedWindow_ = nullptr;
    KSignalGeneratorEditorHarmonicsGenerator* harmonicsWindow_ = nullptr;
    KStepSequencerEditor* stepSequencerWindow_ = nullptr;
    KSignalGenerator editedCopy_;
    KSignalGenerator* target_ = nullptr;
    KControl* shapeControl_ = nullptr;
    KControl* envelopeControl_ = nullptr;
    KControl* stepControl_ = nullptr;
    KControl* smoothnessControl_ = nullptr;
    KControl* countControl_ = nullptr;
    KSignalGeneratorViewer* viewer_ = nullptr;
    KValueSignalGeneratorShape shapeValue_;
    KValuePercents envelopeDepthValue_;
    KValuePercents stepDepthValue_;
    KValuePercents smoothnessValue_;
    KValueInt countValue_;
    KHarmonicsBarGraph magnitudesGraph_;
    KHarmonicsBarGraph phasesGraph_;
    KGraphEditor* magnitudesEditor_ = nullptr;
    KGraphEditor* phasesEditor_ = nullptr;
    KAxisRendererList harmonicAxis_;
    KMenu* typeMenu_ = nullptr;
    KSignalGeneratorPresetManager presets_;
};

// [user-interface] Adds the creator of "signalgeneratoreditor" to the user-interface loader.
void KInstallSignalGeneratorEditorCreator();
