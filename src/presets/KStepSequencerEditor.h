#pragma once
// KStepSequencerEditor: the window that edits a step sequence, a count of 2 to 32 steps over 32
// step values, as a bar graph painted with the mouse. It serves two owners: the envelope graph
// menu opens it modally over the graph's own steps and builds stairs from them; the signal
// generator editor opens it free-standing over the generator's steps, where every step also has
// one of the 37 step shapes, the window offers the shape buttons, "Base on 0%" and the random
// commands, and the graph shows the generator's resulting wave instead of bars.
//
// The window is its own preset owner ("KStepSequence"): "Count", "Item0".."Item31" and, with a
// generator, "Types{i}" for the steps of the count.
#include <array>
#include <cstdint>
#include <memory>

#include "core/KString.h"
#include "dsp/KEnvelopePresetBase.h"
#include "dsp/KSignalGenerator.h"
#include "graphics/KBitmap.h"
#include "plugin/KValueNumber.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KAxisRendererList.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"
#include "ui/editors/KBarGraph.h"

class KButton;
class KCaptionButton;
class KGraphEditor;
class KTracker;
struct KOnClickParams;
struct KOnNotifyParams;

class KStepSequencerEditor;
using KStepSequencerPresetManager = KPresetManagerT<KStepSequencerEditor>;
// The window is a KObject twice (as a control and as a graph): the manager names it as the
// control.
template <>
KObject* KStepSequencerPresetManager::OwnerSender(KStepSequencerEditor* target);

class KStepSequencerEditor : public KWindow, public KBarGraph<KStepSequencerGraphBase>, public KPresetBase
{
public:
    static constexpr int32_t StepCapacity = KStepSequencerGraphBase::Capacity;  // 32
    static constexpr int32_t MinimumCount = 2;
    static constexpr int32_t MaximumCount = StepCapacity;
    static constexpr int32_t ShapeCount = 37;  // step shapes 0 (flat) .. 36
    static constexpr int32_t IconSize = 32;
    static constexpr int32_t PreviewSize = KSignalGenerator::WaveTableSize;  // 8192
    static constexpr int32_t EditorWidth = 300;
    static constexpr int32_t EditorHeight = 200;
    static constexpr int32_t AxisStep = 20;

    // Runs after the window's preset bar (presets, previous, next) is in its caption, with the
    // window and its manager: whoever watches the windows made (tests) installs it.
    using PresetBarFactory = void (*)(KStepSequencerEditor& window, KStepSequencerPresetManager& presets);
    // [host set-up] The installed factory (null by default).
    static PresetBarFactory& PresetBar();

    // [user-interface] count and values are the caller's (count kept at 2..32 by the window, 32
    // values); generator and parentEditor may be null. With a generator its step shapes and its
    // base flag are edited too.
    KStepSequencerEditor(const KString& name, const KString& caption, int32_t* count, float* values,
                         KSignalGenerator* generator, KControl* parentEditor);
    // Releases the icons, the axis renderers, the value, the preset manager and the window.
    ~KStepSequencerEditor() override;
    KStepSequencerEditor(const KStepSequencerEditor&) = delete;
    KStepSequencerEditor& operator=(const KStepSequencerEditor&) = delete;

    // [user-interface] The modal run; any end but "Ok" (Cancel, Escape, the close box) restores
    // the saved state.
    int32_t ShowModal(KControl* owner) override;

    // [user-interface] The graph part: bars without a generator, the generator's wave with one.
    void Paint(KGraphEditor* editor, KDrawer* drawer) override;
    using KWindow::GetCursor;
    using KWindow::GetHelpText;
    using KWindow::OnEvent;
    using KWindow::Paint;
    using KWindow::SaveState;
    // [user-interface] The window's saved state (place, size, view) without touching the owner's
    // steps: the count and the base flag stay what the owner holds.
    void LoadState(KXMLItem* element) override;
    // [user-interface] The owner's steps changed from elsewhere (the host): the count tracker, the
    // axes and the graph editor follow. Posts nothing.
    void Actualise() override;

    // ------------------------------------------------------------ events
    // The bar graph's own event (OnBar()): posted with the step index after a value edit.
    // OnStepType(): posted with the step index after an edit stamped a step's shape (only with a
    // generator and a chosen shape).
    KBarEvent& OnStepType() { return stepTypeEvent; }
    // The window's change is KControl's OnNotify(): posted after count, base, random and cancel
    // changes, after every bar edit and after a loaded preset.

    // ------------------------------------------------------------ presets
    // [user-interface] Reads "Count" when present (held to 2..32), the 32 items and, with a
    // generator, the shapes of the count's steps; then posts the change, brings the count
    // tracker up to date and repaints the graph. True. (The control description loader keeps
    // KControl::LoadFromXml(KXMLItem*).)
    bool LoadFromXml(KXMLItem& element);
    using KWindow::LoadFromXml;
    // [user-interface] Writes "Count", all 32 items and, with a generator, the non-zero shapes of
    // the count's steps. True.
    bool SaveToXml(KXMLItem& element);
    // The preset manager's owner operations (KPresetOwnerTraits).
    bool LoadPreset(KXMLItem& preset, KObject* control);
    bool StorePreset(KXMLItem& preset, int32_t count, KObject* control, bool keepName);

    // ------------------------------------------------------------ handlers, each [user-interface]
    void OnRandomValuesClicked(KOnClickParams* params);
    void OnRandomShapesClicked(KOnClickParams* params);
    void OnCountChanged(KOnNotifyParams* params);
    void OnBaseChanged(KOnItemParams<KCaptionButton*>* params);
    void OnCancelClicked(KOnClickParams* params);
    void OnTypeClicked(KOnClickParams* params);
    void OnBarChanged(KOnBarParams* params);

    // ------------------------------------------------------------ operations, each [user-interface]
    // The saved state (from construction) back into the caller's count, values and shapes.
    void Restore();
    // The value range of a bar and the value a right click gives it.
    void SetValueRange(double minimumValue, double maximumValue);
    void SetBaseValue(double value);
    // The shape that painting a bar stamps on its step; -1: none.
    void SetSelectedType(int32_t type);
    int32_t GetSelectedType() const { return stampKind; }
    // The x labels 0..count at i / count.
    void UpdateXLabels();
    // The base value, the editor's y range and the percent axis from the base flag.
    void UpdateYRange();

    // Draws the icon of the step shape (0..36) into a 32 x 32 bitmap over the colour.
    static void MakeTypeIcon(KBitmap& bitmap, int32_t shape, KColor colour);

    // ------------------------------------------------------------ parts
    KSignalGenerator* GetGenerator() const { return generator_; }
    KControl* GetParentEditor() const { return parentEditor_; }
    KGraphEditor* GetEditor() const { return editor_; }
    KTracker* GetCountControl() const { return countControl_; }
    KCaptionButton* GetBaseButton() const { return baseButton_; }
    KButton* GetTypeButton(int32_t index) const;
    KButton* GetRandomValuesButton() const { return randomValuesButton_; }
    KButton* GetRandomShapesButton() const { return randomShapesButton_; }
    KControl* GetTypesPanel() const { return typesPanel_; }
    KBitmap* GetTypeIcon(int32_t index) const;
    KAxisRendererList& GetXLabels() { return xLabels_; }
    KAxisRendererPercents& GetPercentAxis() { return percentAxis_; }
    KDialogButtons& GetButtons() { return buttons_; }
    KStepSequencerPresetManager& GetPresets() { return presets_; }
    const float* GetPreview() const { return preview_.get(); }
    int32_t GetSavedCount() const { return savedCount_; }

private:
    void BuildTypesPanel();
    void RepaintEditor();
    // The count the window works with: the caller's, held to 2..32.
    int32_t CurrentCount() const;

    // Stand-ins when a caller gives no count or values (the window then edits its own).
    int32_t ownCount_ = 8;
    float ownValues_[StepCapacity] = {};
    KDialogButtons buttons_;
    KStepSequencerPresetManager presets_;
    float savedValues_[StepCapacity] = {};
    uint8_t savedTypes_[StepCapacity] = {};
    int32_t savedCount_ = 0;
    KSignalGenerator* generator_ = nullptr;
    KControl* parentEditor_ = nullptr;
    KGraphEditor* editor_ = nullptr;
    KTracker* countControl_ = nullptr;
    KCaptionButton* baseButton_ = nullptr;
    KControl* typesPanel_ = nullptr;
    std::array<KButton*, ShapeCount> typeButtons_{};
    KButton* randomValuesButton_ = nullptr;
    KButton* randomShapesButton_ = nullptr;
    KBarEvent stepTypeEvent;
    KValueNumber<int, int, 1, 0> countValue_;
    KAxisRendererList xLabels_;
    KAxisRendererPercents percentAxis_;
    std::array<std::unique_ptr<KBitmap>, ShapeCount> typeIcons_;
    std::unique_ptr<float[]> preview_;
};

// [host set-up] Installs the envelope graph menu's step sequencer runner (the modal window over
// the graph's steps).
void KInstallStepSequencerEditor();
