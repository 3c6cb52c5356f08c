/*
 * Connects parameter adapters with the signal generator editor in their slot, in both directions.
 * Attach finds the editor and lets the adapter's KGeneratorBinding subscribe to the events that
 * match the adapter's kind; an edit then runs through a handler into the adapter, which sends the
 * automation. Refresh goes the other way: it posts an event of the binding, and OnRefresh later
 * looks the editor up again and updates the controls for that kind. The binding is made on first
 * need under a lock and stored in the adapter, so both directions share one object.
 */
#include "presets/KSignalGeneratorParameterEditors.h"

#include <mutex>

#include "core/KEvent.h"
#include "presets/KSignalGeneratorEditor.h"
#include "presets/KSignalGeneratorEditorAdvanced.h"
#include "presets/KSignalGeneratorEditorHarmonicsGenerator.h"
#include "presets/KSignalGeneratorViewer.h"
#include "presets/KStepSequencerEditor.h"
#include "ui/editors/KGraphEditor.h"
#include "ui/editors/KObjectParameterEditors.h"
#include "ui/window/KWindows.h"

namespace
{
using Kind = ParameterSpecialMainBase::Kind;

// Gate for Attach and Refresh: an adapter of another kind gets no binding and no refresh.
bool IsGeneratorKind(Kind kind)
{
    switch (kind)
    {
    case ParameterSpecialMainBase::KindSignalGenerator:
    case ParameterSpecialMainBase::KindStepSequencer:
    case ParameterSpecialMainBase::KindStepTypes:
    case ParameterSpecialMainBase::KindTransformations:
    case ParameterSpecialMainBase::KindShapeHarmonics:
    case ParameterSpecialMainBase::KindHarmonics: return true;
    default: return false;
    }
}

// [user-interface] The generator editor in the adapter's slot, or none.
KSignalGeneratorEditor* EditorOf(const ParameterSpecialMainBase& adapter)
{
    // The slot is a pointer to the owner's editor pointer, so it is read anew at each call. A
    // missing slot, an empty one and an editor of another class all give null.
    return adapter.editor != nullptr ? dynamic_cast<KSignalGeneratorEditor*>(*adapter.editor) : nullptr;
}

// [user-interface] Values read again and the whole control repainted.
void FullRefresh(KControl* control)
{
    // Null is accepted because the windows and parts passed in need not exist at the moment.
    if (control == nullptr)
        return;
    control->Actualise();
    control->Invalidate();
}

// The target of one adapter's handlers, owned by the adapter (so it never outlives it). A bar
// event's item is range-checked by the adapter's own handler.
class KGeneratorBinding : public KEventTarget
{
public:
    explicit KGeneratorBinding(ParameterSpecialMainBase& owner) : adapter(owner)
    {
        refreshEvent.AddHandler(this, &KGeneratorBinding::OnRefresh);
    }

    // [user-interface] Takes every handler of this binding off the editor's events.
    void Unbind(KSignalGeneratorEditor& editor)
    {
        // Each event that Bind subscribes to must be listed here; one left out would keep its old
        // handler and report an edit twice after a second Attach.
        KEventBase* events[] = {&editor.changeEvent,
                                &editor.viewerEvent,
                                &editor.advancedEvent,
                                &editor.envelopeEvent,
                                &editor.randomizeEvent,
                                &editor.magnitudeEvent,
                                &editor.phaseEvent,
                                &editor.shapeHarmonicLevelEvent,
                                &editor.shapeHarmonicPhaseEvent,
                                &editor.stepValueEvent,
                                &editor.stepTypeEvent};
        for (KEventBase* event : events)
            event->DetachTarget(this);
    }

    // [user-interface]
    void Bind(KSignalGeneratorEditor& editor)
    {
        // Starting from a clean state lets Attach run again on the same editor without doubling
        // the handlers.
        Unbind(editor);
        switch (adapter.GetKind())
        {
        case ParameterSpecialMainBase::KindSignalGenerator:
            editor.changeEvent.AddHandler(this, &KGeneratorBinding::OnAll);
            break;
        case ParameterSpecialMainBase::KindStepSequencer:
            editor.stepValueEvent.AddHandler(this, &KGeneratorBinding::OnStepValue);
            break;
        case ParameterSpecialMainBase::KindStepTypes:
            editor.stepTypeEvent.AddHandler(this, &KGeneratorBinding::OnStepType);
            break;
        case ParameterSpecialMainBase::KindTransformations:
            // Two sources feed this kind: the advanced window sends all its values again, while
            // the viewer moves just the phase and so sends value 0 alone.
            editor.advancedEvent.AddHandler(this, &KGeneratorBinding::OnAll);
            editor.viewerEvent.AddHandler(this, &KGeneratorBinding::OnPhase);
            break;
        case ParameterSpecialMainBase::KindShapeHarmonics:
            editor.shapeHarmonicLevelEvent.AddHandler(this, &KGeneratorBinding::OnShapeLevel);
            editor.shapeHarmonicPhaseEvent.AddHandler(this, &KGeneratorBinding::OnShapePhase);
            break;
        case ParameterSpecialMainBase::KindHarmonics:
            editor.randomizeEvent.AddHandler(this, &KGeneratorBinding::OnGenerator);
            editor.magnitudeEvent.AddHandler(this, &KGeneratorBinding::OnMagnitude);
            editor.phaseEvent.AddHandler(this, &KGeneratorBinding::OnHarmonicPhase);
            break;
        default: break;
        }
    }

    // [any thread] Once while one waits: a burst of host changes refreshes once.
    void RequestRefresh()
    {
        // Posting rather than calling keeps the controls away from the caller's thread. The
        // handler reads the state when it runs, so one waiting refresh also covers changes made
        // after it was posted.
        if (refreshEvent.GetQueuedCount() == 0)
            refreshEvent.Post(KOnNotifyParams{});
    }

    // ---- handlers, each [user-interface]
    void OnAll(KOnNotifyParams*) { adapter.SendAllAutomation(); }
    void OnPhase(KOnNotifyParams*) { adapter.SendAutomation(0); }
    void OnStepValue(KOnBarParams* params)
    {
        // The downcast, like those in the handlers below, rests on Bind: a handler is subscribed
        // just for the kind whose adapter class it casts to. A new kind needs its own case there.
        static_cast<ParameterSignalGeneratorStepSequencer&>(adapter).OnStepChanged(params->item);
    }
    void OnStepType(KOnBarParams* params)
    {
        static_cast<ParameterSignalGeneratorStepSequencerTypes&>(adapter).OnStepShapeChanged(params->item);
    }
    void OnShapeLevel(KOnBarParams* params)
    {
        static_cast<ParameterSignalGeneratorShapeHarmonics&>(adapter).OnLevelChanged(params->item);
    }
    void OnShapePhase(KOnBarParams* params)
    {
        static_cast<ParameterSignalGeneratorShapeHarmonics&>(adapter).OnPhaseChanged(params->item);
    }
    void OnGenerator(KOnNotifyParams*)
    {
        static_cast<ParameterSignalGeneratorHarmonics&>(adapter).OnGeneratorChanged();
    }
    void OnMagnitude(KOnBarParams* params)
    {
        static_cast<ParameterSignalGeneratorHarmonics&>(adapter).OnLevelChanged(params->item);
    }
    void OnHarmonicPhase(KOnBarParams* params)
    {
        static_cast<ParameterSignalGeneratorHarmonics&>(adapter).OnPhaseChanged(params->item);
    }

    // The posted refresh: the editor as it is now in the slot (it may have gone meanwhile).
    void OnRefresh(KOnNotifyParams*)
    {
        // Without a window system there is no control to update, so a late refresh ends here.
        if (KGetWindows() == nullptr)
            return;
        KSignalGeneratorEditor* editor = EditorOf(adapter);
        if (editor == nullptr)
            return;
        // The editor reads its values first, then the parts that show this adapter's data follow.
        editor->Actualise();
        switch (adapter.GetKind())
        {
        case ParameterSpecialMainBase::KindStepSequencer:
        case ParameterSpecialMainBase::KindStepTypes: FullRefresh(editor->GetStepSequencerWindow()); break;
        case ParameterSpecialMainBase::KindHarmonics:
            FullRefresh(editor->GetMagnitudesEditor());
            FullRefresh(editor->GetPhasesEditor());
            FullRefresh(editor->GetHarmonicsWindow());
            break;
        default:
            FullRefresh(editor->GetViewer());
            if (KSignalGeneratorEditorAdvanced* advanced = editor->GetAdvancedWindow())
            {
                // The transform buttons are updated on their own before the general refresh of the
                // advanced window.
                advanced->UpdateTransformButtons();
                FullRefresh(advanced);
            }
            break;
        }
    }

    ParameterSpecialMainBase& adapter;
    KEvent<KOnNotifyParams> refreshEvent;
};

// Guards the making of an adapter's binding: a host's thread may ask for the first refresh while
// the user-interface thread attaches.
std::mutex BindingsLock;

KGeneratorBinding& BindingOf(ParameterSpecialMainBase& adapter)
{
    // The lock covers both the look-up and the making. Otherwise two threads could each make a
    // binding, and storing the second would destroy the first while it is in use.
    std::lock_guard<std::mutex> hold(BindingsLock);
    auto* binding = dynamic_cast<KGeneratorBinding*>(adapter.editorBindings.get());
    if (binding == nullptr)
    {
        auto made = std::make_unique<KGeneratorBinding>(adapter);
        // The plain pointer is taken before the move; it stays valid because moving the unique_ptr
        // hands over the same object.
        binding = made.get();
        adapter.editorBindings = std::move(made);
    }
    return *binding;
}

// Null until the first install; the remove function compares against it to recognise its own side.
KSignalGeneratorParameterEditors* InstalledSide = nullptr;
}  // namespace

void KSignalGeneratorParameterEditors::Attach(ParameterSpecialMainBase& adapter)
{
    if (!IsGeneratorKind(adapter.GetKind()))
        return;
    // A binding is made here just when an editor is present, so an adapter without one costs
    // nothing.
    if (KSignalGeneratorEditor* editor = EditorOf(adapter))
        BindingOf(adapter).Bind(*editor);
}

void KSignalGeneratorParameterEditors::Refresh(ParameterSpecialMainBase& adapter)
{
    // Without an editor nothing is posted and no binding is made; an editor attached later is
    // brought up to date by later requests.
    if (!IsGeneratorKind(adapter.GetKind()) || !adapter.EditorExists())
        return;
    BindingOf(adapter).RequestRefresh();
}

void KInstallSignalGeneratorParameterEditors()
{
    // Lives as long as the library: adapters may still ask after the window system went.
    static KSignalGeneratorParameterEditors side;
    InstalledSide = &side;
    KSetFurtherObjectParameterEditors(&side);
}

void KRemoveSignalGeneratorParameterEditors()
{
    // Another side installed in the meantime stays in place. A second removal does nothing, since
    // the installed side is then null and no longer equals InstalledSide.
    if (InstalledSide != nullptr && KGetFurtherObjectParameterEditors() == InstalledSide)
        KSetFurtherObjectParameterEditors(nullptr);
}
