#pragma once
// The two ready-made envelope editors: an envelope graph inside a graph editor with percent axes.
// KEnvelopeEditor is a modal window over a caller's envelope with "Ok" and "Cancel" (Cancel puts
// back the copy taken when the window was built); KEnvelopeEditorControl is a child control that
// edits a caller's envelope in place, or a disabled empty one of its own. Both forward the graph's
// change event to their own change event (OnNotify), with themselves as the sender. Both own the
// preset manager of envelope graphs ("kenvelope") whose owner is their graph; they live beside
// the preset manager because the editors' layer may not reach it.
#include <cstdint>

#include "core/KEnvelope.h"
#include "core/KString.h"
#include "presets/KPresetManager.h"
#include "ui/controls/KAxisRenderers.h"
#include "ui/controls/KDialogButtons.h"
#include "ui/controls/KWindow.h"
#include "ui/editors/KEnvelopeGraph.h"

class KGraphEditor;

// Envelope presets go through the graph's preset interface: loading replaces the envelope's
// contents and posts the graph's change events; storing writes the ranges and the envelope.
// Both editors carry the manager's preset bar in their caption.
template <>
struct KPresetOwnerTraits<KEnvelopeGraph>
{
    static constexpr bool LoadCounts = false;
    static bool Load(KEnvelopeGraph& owner, KXMLItem& preset, KObject* /*control*/)
    {
        return owner.LoadFromXml(&preset);
    }
    static bool Store(KEnvelopeGraph& owner, KXMLItem& preset, int32_t count, KObject* control, bool keepName)
    {
        if (!KPromptNewPresetName(preset, count, control, keepName))
            return false;
        return owner.SaveToXml(&preset);
    }
    // A row is a picture of the preset's envelope, sized and coloured by the asking control's style.
    static bool Name(KEnvelopeGraph& owner, const KXMLItem& preset, KContentDataRef& content, KObject* control)
    {
        // The picture only reads the preset.
        return owner.MakePresetThumbnail(const_cast<KXMLItem*>(&preset), content, dynamic_cast<KControl*>(control));
    }
};

using KEnvelopeGraphPresetManager = KPresetManagerT<KEnvelopeGraph>;

class KEnvelopeEditor : public KWindow
{
public:
    static constexpr int32_t AxisStep = 20;
    static constexpr int32_t EditorWidth = 300;
    static constexpr int32_t EditorHeight = 200;

    // [user-interface] A window without a parent editing `envelope` (the caller's, which must
    // outlive the window); the caller shows it modally: 1 for "Ok", 2 for "Cancel".
    KEnvelopeEditor(const KString& id, const KString& caption, KEnvelope* envelope);
    // [user-interface] The graph leaves the editor before either goes; the caller's envelope stays.
    ~KEnvelopeEditor() override;

    // [user-interface] The modal run; any end but "Ok" (Cancel, Escape, the close box) puts the
    // saved copy back into the caller's envelope without a change event.
    int32_t ShowModal(KControl* owner) override;

    KEnvelopeGraph& GetGraph() { return graph; }
    KGraphEditor* GetEditor() const { return editor; }
    KAxisRendererPercents& GetAxisX() { return axisX; }
    KAxisRendererPercents& GetAxisY() { return axisY; }
    const KEnvelope& GetSavedEnvelope() const { return savedEnvelope; }
    KDialogButtons& GetButtons() { return buttons; }
    KEnvelopeGraphPresetManager& GetPresets() { return presets; }

private:
    // [user-interface] The saved copy back into the caller's envelope, queued graph changes dropped.
    void Restore();
    void OnGraphChange(KOnNotifyParams* params);

    KDialogButtons buttons;
    KEnvelope savedEnvelope;
    KAxisRendererPercents axisX;
    KAxisRendererPercents axisY;
    KEnvelopeGraph graph;
    KGraphEditor* editor = nullptr;
    KEnvelopeGraphPresetManager presets;
    KEnvelope* target = nullptr;  // the caller's
};

class KEnvelopeEditorControl : public KControl
{
public:
    // [user-interface] A child of parent editing `envelope` in place; without one (null) the graph
    // edits an empty envelope of its own and the control is disabled.
    KEnvelopeEditorControl(KControl* parent, const KString& id, KEnvelope* envelope);
    // [user-interface] The graph leaves the editor before either goes; a caller's envelope stays.
    ~KEnvelopeEditorControl() override;

    KEnvelopeGraph& GetGraph() { return graph; }
    KGraphEditor* GetEditor() const { return editor; }
    KAxisRendererPercents& GetAxisX() { return axisX; }
    KAxisRendererPercents& GetAxisY() { return axisY; }
    KEnvelopeGraphPresetManager& GetPresets() { return presets; }

private:
    void OnGraphChange(KOnNotifyParams* params);

    KAxisRendererPercents axisX;
    KAxisRendererPercents axisY;
    KEnvelopeGraph graph;
    KGraphEditor* editor = nullptr;
    KEnvelopeGraphPresetManager presets;
};
