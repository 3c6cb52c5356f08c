// KSignalGeneratorEditorAdvanced: the "Advanced settings" window of the signal generator editor.
// It edits the custom sample and its depth, the shape operations, the added harmonics 2 to 8 and
// the two transfer curves of a generator. Every control is bound to the generator's own fields,
// so a change acts at once and neither OK nor Cancel undoes it.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "ui/controls/KWindow.h"
#include "ui/editors/KBarGraph.h"

class KCaptionButton;
class KEnvelopeEditorControl;
class KPanel;
class KSignalGenerator;
class KValue;

class KSignalGeneratorEditorAdvanced : public KWindow
{
public:
    static constexpr int32_t HarmonicCount = 7;  // harmonics 2 .. 8

    // [user-interface] owner: the signal generator editor (its parent); not shown yet. The
    // generator must outlive the window.
    KSignalGeneratorEditorAdvanced(KSignalGenerator& generator, KControl* owner);
    // [user-interface]
    ~KSignalGeneratorEditorAdvanced() override;

    // The window's change: OnNotify() (KControl's), posted after every change but the harmonics'.
    // The harmonic trackers fire itemEvent (the tracker as sender) with item = 2 k + (phase ? 1 : 0),
    // k = h - 2 for harmonic h = 2..8; each tracker also carries that number under tag 0 of its tag
    // table. Every change has recomputed the generator's table before it is told.
    KBarEvent itemEvent;

    // [user-interface] Each curve control's switched flag follows its generator switch; both are
    // laid out again.
    void UpdateTransformButtons();
    // [user-interface] The "Load" caption button: a file dialog, then LoadCustomSample; a failure
    // is shown in the error dialog and leaves the generator as it was.
    void OnLoadCustomSample(KOnItemParams<KCaptionButton*>* params);

    // [user-interface] Loads a sample file into the generator's custom sample and recomputes its
    // table (raises KException with the reader's message; the generator is then unchanged).
    static void LoadCustomSample(KSignalGenerator& generator, const KString& path);

    KSignalGenerator& GetGenerator() const { return generator; }
    KControl* GetOwnerEditor() const { return ownerEditor; }
    KEnvelopeEditorControl* GetTransformControl() const { return transformControl; }
    KEnvelopeEditorControl* GetAmplitudeTransformControl() const { return amplitudeTransformControl; }
    KPanel* GetCustomSamplePanel() const { return customSamplePanel; }
    // Set by a successful "Load" (the custom-sample panel's switched flag).
    bool IsCustomSampleLoaded() const { return customSampleLoaded; }

private:
    void OnChanged(KOnNotifyParams* params);
    void OnHarmonicChanged(KOnNotifyParams* params);
    void OnTransformEnabled(KOnItemParams<KCaptionButton*>* params);
    void OnAmplitudeTransformEnabled(KOnItemParams<KCaptionButton*>* params);
    void AddShapeTracker(KControl* panel, const KString& name, const KString& label, KValue* value);

    KSignalGenerator& generator;
    KControl* ownerEditor;
    KEnvelopeEditorControl* transformControl = nullptr;
    KEnvelopeEditorControl* amplitudeTransformControl = nullptr;
    KPanel* customSamplePanel = nullptr;
    bool customSampleLoaded = false;
};
