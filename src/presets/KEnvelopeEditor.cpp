#include "presets/KEnvelopeEditor.h"

#include <cmath>

#include "core/KLock.h"
#include "ui/controls/KButton.h"
#include "ui/editors/KGraphEditor.h"

namespace
{

// Window kind of the window layer: a tool window, not one of the application.
constexpr int32_t DialogWindowKind = 1;
constexpr int32_t CaptionTypeDialog = 2;
constexpr uint8_t HelpSetting = 8;
constexpr int32_t EditorControlType = 1;
const char* const PresetManagerName = "kenvelope";

// The manager's owner is the graph; its preset bar goes into the control's caption.
void SetUpPresets(KEnvelopeGraphPresetManager& presets, KEnvelopeGraph& graph, KControl* control)
{
    presets.name = KString(PresetManagerName);
    presets.owner = &graph;
    presets.CreatePresetBar(control, true, false);
}

// A range end in percent: the nearest integer, halves going up; values beyond the integer range
// (or not finite) stay at its ends so that a damaged range never overflows.
int32_t Percent(double value)
{
    const double scaled = std::floor(value * 100.0 + 0.5);
    if (!(scaled > -2147483647.0))
        return -2147483647;
    if (!(scaled < 2147483647.0))
        return 2147483647;
    return static_cast<int32_t>(scaled);
}

int32_t PercentOf(const KEnvelope* envelope, bool x, bool maximum)
{
    if (envelope == nullptr)
        return maximum ? 100 : 0;
    if (x)
        return Percent(maximum ? envelope->xMax : envelope->xMin);
    return Percent(maximum ? envelope->yMax : envelope->yMin);
}

}  // namespace

// ---------------------------------------------------------------- KEnvelopeEditor

KEnvelopeEditor::KEnvelopeEditor(const KString& id, const KString& caption, KEnvelope* envelope)
    : KWindow(nullptr, id, caption, DialogWindowKind),
      axisX(PercentOf(envelope, true, false), PercentOf(envelope, true, true), AxisStep),
      axisY(PercentOf(envelope, false, false), PercentOf(envelope, false, true), AxisStep),
      target(envelope)
{
    SetCaptionType(CaptionTypeDialog);
    SetShowHelp(HelpSetting);

    if (target != nullptr)
    {
        KScopedLock hold(graph.GetPointLock());
        savedEnvelope.Assign(*target);
    }
    // The graph edits the caller's envelope (never owned); SetPointList clears the drag flag.
    if (target != nullptr)
        graph.SetPointList(target, false);
    graph.OnChange.AddHandler(this, &KEnvelopeEditor::OnGraphChange);

    // The buttons' row first: it takes the bottom edge before the editor fills the rest.
    buttons.CreateOkCancel(this, true);

    editor = new KGraphEditor(this, KString("graph"));
    editor->AddGraph(&graph, true);
    editor->SetMinimalClientSize(EditorWidth, EditorHeight);
    editor->SetDefaultAxisRenderers(&axisX, &axisY, nullptr);
    SetClientControl(editor);
    editor->SetFocus();

    SetUpPresets(presets, graph, this);
    FitToContent();
}

KEnvelopeEditor::~KEnvelopeEditor()
{
    if (editor != nullptr)
    {
        editor->RemoveGraph(&graph);
        graph.DetachEditor(editor);
    }
    graph.OnChange.CancelPending();
    graph.OnChangeNotify.CancelPending();
}

int32_t KEnvelopeEditor::ShowModal(KControl* owner)
{
    const int32_t result = KWindow::ShowModal(owner);
    if (result != 1)
        Restore();
    return result;
}

void KEnvelopeEditor::Restore()
{
    if (target == nullptr)
        return;
    {
        KScopedLock hold(graph.GetPointLock());
        target->Assign(savedEnvelope);
    }
    // The point records were replaced: the graph forgets its pointers into the old ones and
    // rebuilds its curve. Changes still queued describe the edits that were undone.
    graph.SetPointList(target, false);
    graph.OnChange.CancelPending();
    graph.OnChangeNotify.CancelPending();
    if (editor != nullptr)
    {
        double a = 0.0, b = 1.0, c = 0.0, d = 1.0;
        graph.GetRange(a, b, c, d);
        editor->SetRange(a, b, c, d);
        graph.Recompute();
    }
}

void KEnvelopeEditor::OnGraphChange(KOnNotifyParams*)
{
    KOnNotifyParams record;
    record.sender = this;
    OnNotify().Fire(record);
}

// ---------------------------------------------------------------- KEnvelopeEditorControl

KEnvelopeEditorControl::KEnvelopeEditorControl(KControl* parent, const KString& id, KEnvelope* envelope)
    : KControl(parent, id),
      axisX(PercentOf(envelope, true, false), PercentOf(envelope, true, true), KEnvelopeEditor::AxisStep),
      axisY(PercentOf(envelope, false, false), PercentOf(envelope, false, true), KEnvelopeEditor::AxisStep)
{
    editor = new KGraphEditor(this, KString("Graph"));
    editor->SetControlType(EditorControlType);
    editor->SetMinimalClientSize(KEnvelopeEditor::EditorWidth, KEnvelopeEditor::EditorHeight);
    if (envelope != nullptr)
        editor->SetDefaultAxisRenderers(&axisX, &axisY, nullptr);
    SetClientControl(editor);
    editor->SetFocus();

    if (envelope != nullptr)
        graph.SetPointList(envelope, false);
    else
        graph.CreatePointList();
    Enable(envelope != nullptr);

    graph.OnChange.AddHandler(this, &KEnvelopeEditorControl::OnGraphChange);
    editor->AddGraph(&graph, true);
    SetUpPresets(presets, graph, this);
}

KEnvelopeEditorControl::~KEnvelopeEditorControl()
{
    if (editor != nullptr)
    {
        editor->RemoveGraph(&graph);
        graph.DetachEditor(editor);
    }
    graph.OnChange.CancelPending();
    graph.OnChangeNotify.CancelPending();
}

void KEnvelopeEditorControl::OnGraphChange(KOnNotifyParams*)
{
    KOnNotifyParams record;
    record.sender = this;
    OnNotify().Fire(record);
}
