/*
 * Connects the editors of special parameters with their adapters in both directions. Edits reach
 * the adapter through the editor's change event, and changes from the host reach the editor as
 * repaint or recompute requests. The three adapter methods do nothing without a window manager and
 * otherwise choose the work by the adapter's kind. Attach and Refresh hand other kinds to the
 * further side, whose pointer is atomic because requests can come from several threads.
 */
#include "ui/editors/KObjectParameterEditors.h"

#include <atomic>

#include "ui/editors/KADSREditor.h"
#include "ui/editors/KEnvelopeGraph.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/window/KWindows.h"

namespace
{
KObject* EditorOf(const ParameterSpecialMainBase& adapter)
{
    // The adapter holds the address of a slot, not the editor itself, so the slot is read anew on
    // each call. Both the address and the slot's content may be null.
    return adapter.editor != nullptr ? *adapter.editor : nullptr;
}

// The editor graph of an envelope adapter: a plain envelope's lives in the editor slot, an
// envelope graph is the adapter's object itself.
KEnvelopeGraph* GraphOf(ParameterSpecialMainBase& adapter)
{
    if (adapter.GetKind() == ParameterSpecialMainBase::KindEnvelope)
        return dynamic_cast<KEnvelopeGraph*>(EditorOf(adapter));
    if (adapter.GetKind() == ParameterSpecialMainBase::KindEnvelopeGraph)
        return dynamic_cast<KEnvelopeGraph*>(static_cast<KEnvelopeGraphBase*>(adapter.object));
    return nullptr;
}

// Repaints the whole of a graph control from any thread.
void RepaintControl(KObject* object)
{
    // A graph is repainted through its host editor, whose pointer is read under the point lock; a
    // graph without a host is skipped. The plain control comes last as the general case, and null
    // matches none of the three.
    if (auto* editor = dynamic_cast<KGraphEditor*>(object))
        editor->GetInvalidator().InvalidateAll();
    else if (auto* graph = dynamic_cast<KEnvelopeGraph*>(object))
    {
        KScopedLock hold(graph->GetPointLock());
        if (graph->hostEditor != nullptr)
            graph->hostEditor->GetInvalidator().InvalidateAll();
    }
    else if (auto* control = dynamic_cast<KControl*>(object))
        control->Invalidate();
}

KObjectParameterEditors* InstalledSide = nullptr;
std::atomic<KSpecialParameterEditors*> FurtherSide{nullptr};
}  // namespace

void KSetFurtherObjectParameterEditors(KSpecialParameterEditors* further) { FurtherSide.store(further); }

KSpecialParameterEditors* KGetFurtherObjectParameterEditors() { return FurtherSide.load(); }

void KObjectParameterEditors::Attach(ParameterSpecialMainBase& adapter)
{
    if (KGetWindows() == nullptr)
        return;
    switch (adapter.GetKind())
    {
    case ParameterSpecialMainBase::KindADSR:
        if (auto* editor = dynamic_cast<KADSREditor*>(EditorOf(adapter)))
        {
            // An editor that already has an ADSR keeps it.
            if (editor->GetADSR() == nullptr)
                editor->SetADSR(static_cast<KADSR*>(adapter.object));
            // Taking off an earlier binding first keeps a second Attach from making one edit call
            // the handler twice.
            editor->OnChange.DetachTarget(&adapter);
            editor->OnChange.AddHandler(&adapter, &ParameterSpecialMainBase::OnEditorChanged);
        }
        break;
    case ParameterSpecialMainBase::KindEnvelope:
        if (auto* graph = dynamic_cast<KEnvelopeGraph*>(EditorOf(adapter)))
        {
            graph->OnChange.DetachTarget(&adapter);
            graph->OnChange.AddHandler(&adapter, &ParameterSpecialMainBase::OnEditorChanged);
        }
        break;
    case ParameterSpecialMainBase::KindEnvelopeGraph: break;
    default:
        if (KSpecialParameterEditors* further = FurtherSide.load())
            further->Attach(adapter);
        break;
    }
}

void KObjectParameterEditors::Refresh(ParameterSpecialMainBase& adapter)
{
    if (KGetWindows() == nullptr)
        return;
    switch (adapter.GetKind())
    {
    case ParameterSpecialMainBase::KindADSR:
        if (auto* editor = dynamic_cast<KADSREditor*>(EditorOf(adapter)))
            editor->Refresh();
        break;
    case ParameterSpecialMainBase::KindEnvelope:
        // The graph slot is preferred; the editor slot serves while there is no graph.
        if (adapter.graph != nullptr && *adapter.graph != nullptr)
            RepaintControl(*adapter.graph);
        else
            RepaintControl(EditorOf(adapter));
        break;
    case ParameterSpecialMainBase::KindEnvelopeGraph: RepaintControl(EditorOf(adapter)); break;
    default:
        if (KSpecialParameterEditors* further = FurtherSide.load())
            further->Refresh(adapter);
        break;
    }
}

void KObjectParameterEditors::EnvelopeEdited(ParameterSpecialMainBase& adapter)
{
    if (KGetWindows() == nullptr)
        return;
    // GraphOf gives null for all but the two envelope kinds, so other kinds are ignored here and
    // not handed to the further side.
    if (KEnvelopeGraph* graph = GraphOf(adapter))
        graph->Recompute();
}

void KInstallObjectParameterEditors()
{
    // Lives as long as the library: adapters may still ask after the window system went.
    static KObjectParameterEditors side;
    InstalledSide = &side;
    KSetSpecialParameterEditors(&side);
}

void KRemoveObjectParameterEditors()
{
    // If another side has been installed in the meantime, it stays in place, and the further side
    // with it.
    if (InstalledSide != nullptr && KGetSpecialParameterEditors() == InstalledSide)
    {
        KSetSpecialParameterEditors(nullptr);
        FurtherSide.store(nullptr);
    }
}
