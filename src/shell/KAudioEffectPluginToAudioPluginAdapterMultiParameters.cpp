// The effect shell's multiparameter editing: editor windows, the learn menu with reordering, the
// parameter selector and the effect host's notifications.
#include <memory>
#include <vector>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KStringList.h"
#include "io/KXMLItem.h"
#include "plugin/KParameter.h"
#include "plugin/KStoreContext.h"
#include "shell/KAdapterMultiParameter.h"
#include "shell/KAudioEffectPluginToAudioPluginAdapter.h"
#include "shell/KMultiParameter.h"
#include "ui/controls/KControl.h"
#include "ui/lists/KStringListBoxWithTree.h"

namespace
{
KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditorFactory editorFactory = nullptr;

// Multiparameter index of the adapter as the editor's kind; null outside 0..3 or in a shell that
// shows none.
KAdapterMultiParameter* EditorMultiParameter(KAudioEffectPluginToAudioPluginAdapter& adapter, int32_t index)
{
    KMultiParameterSet* set = adapter.GetMultiParameterSet();
    if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count)
        return nullptr;
    return dynamic_cast<KAdapterMultiParameter*>(&(*set)[index]);
}
}  // namespace

// ---------------------------------------------------------------- the effect host's notifications

void KAudioEffectPluginToAudioPluginAdapter::AttachToEffectHost()
{
    // Before the host parameters bind to the multiparameters' descriptors: each is replaced by the
    // editor's kind with the same host and index.
    if (KMultiParameterSet* set = GetMultiParameterSet())
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
            if (dynamic_cast<KAdapterMultiParameter*>(&(*set)[i]) == nullptr)
                set->Replace(i, std::make_unique<KAdapterMultiParameter>(*this, (*set)[i].host, i));
    if (effectHost == nullptr)
        return;
    effectHost->notifications[0] = [this](KPluginHost&, intptr_t) { OnTemporaryParametersChanged(); };
    effectHost->notifications[1] = [this](KPluginHost&, intptr_t) { OnParameterSetChanged(); };
    effectHost->notifications[2] = [this](KPluginHost&, intptr_t) { OnEditorParametersChanged(); };
    effectHost->notifications[3] = [this](KPluginHost&, intptr_t) { OnChannelLayoutChanged(); };
}

namespace
{
// Whether the adapter is initialised: Initialize makes the preset triggers' host parameters last.
bool HostParametersMade(const KAudioEffectPluginToAudioPluginAdapter& adapter)
{
    return adapter.nextPresetTrigger.customParameter != nullptr;
}
}  // namespace

void KAudioEffectPluginToAudioPluginAdapter::OnTemporaryParametersChanged()
{
    // Inside a block the host parameters are in use further up the stack: nothing goes here.
    if (HostParametersMade(*this) && parameterRebuild && hasTemporaryParameters)
        temporaryParametersStale.store(true);
}

void KAudioEffectPluginToAudioPluginAdapter::OnParameterSetChanged()
{
    if (!HostParametersMade(*this) || !parameterRebuild)
        return;
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnParameterSetChanged", [&] {
        // Hosts set parameters and run blocks under the settings and processing locks: holding all
        // three, no other thread is inside a host parameter while they are replaced.
        KScopedLock settings(settingsLock);
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        // The shell's own host parameters (multiparameters, controllers, triggers) keep their
        // objects and their places after the effect's; every other one is the effect's and is
        // made anew from its descriptors.
        struct Kept
        {
            KAutomationAdapter* adapter;
            bool owned;
        };
        std::vector<Kept> kept;
        for (int32_t p = 0; p < GetAdapterCount(); ++p)
        {
            KAutomationAdapter* a = GetAdapter(p);
            if (dynamic_cast<ParameterBaseCustom*>(a) != nullptr)
            {
                kept.push_back({a, a->owned});
                a->owned = false;
            }
            a->temporary = true;
        }
        DestroyTemporaryAutomationAdapters();
        temporaryParametersStale.store(false);
        auto restore = [&] {
            for (const Kept& k : kept)
            {
                k.adapter->temporary = false;
                k.adapter->owned = k.owned;
                RegisterAutomationAdapter(k.adapter);
            }
            kept.clear();
            RebuildAutomationIndex();
        };
        try
        {
            CreateParameters();
        }
        catch (...)
        {
            restore();
            throw;
        }
        restore();
        ValidateParameterReferences();
        for (int32_t p = 0; p < GetAdapterCount(); ++p)
            GetAdapter(p)->AttachEditor();
    });
}

void KAudioEffectPluginToAudioPluginAdapter::OnEditorParametersChanged()
{
    if (!HostParametersMade(*this) || !parameterRebuild)
        return;
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnEditorParametersChanged", [&] {
        KScopedLock editing(editorLock);
        for (int32_t p = 0; p < GetAdapterCount(); ++p)
            GetAdapter(p)->AttachEditor();
    });
}

void KAudioEffectPluginToAudioPluginAdapter::OnChannelLayoutChanged() { UpdateMaximalBlockSize(); }

// ---------------------------------------------------------------- editor windows

KAudioEffectPluginToAudioPluginAdapter::MultiParameterEditorFactory
KAudioEffectPluginToAudioPluginAdapter::SetMultiParameterEditorFactory(MultiParameterEditorFactory factory)
{
    MultiParameterEditorFactory previous = editorFactory;
    editorFactory = factory;
    return previous;
}

void KAudioEffectPluginToAudioPluginAdapter::OpenMultiParameterEditor(int32_t index)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OpenMultiParameterEditor", [&] {
        KAdapterMultiParameter* m = EditorMultiParameter(*this, index);
        if (m == nullptr)
            return;
        // A click on a learning multiparameter ends the learning (which rebuilds the strip).
        if (m->learning)
        {
            m->StopLearning();
            return;
        }
        if (editorFactory == nullptr)
            return;
        KControl* window = editorFactory(*this, index);
        if (window == nullptr)
            return;
        m->SetEditorWindow(window);
        window->OpenWindow();
    });
}

void KAudioEffectPluginToAudioPluginAdapter::CloseMultiParameterEditor(int32_t index)
{
    if (KAdapterMultiParameter* m = EditorMultiParameter(*this, index))
        m->DeleteEditorWindow();
}

void KAudioEffectPluginToAudioPluginAdapter::PostCloseMultiParameterEditors()
{
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        if (KAdapterMultiParameter* m = EditorMultiParameter(*this, i))
            m->PostDeleteEditorWindow();
}

void KAudioEffectPluginToAudioPluginAdapter::FollowMultiParameterParameters()
{
    KMultiParameterSet* set = GetMultiParameterSet();
    if (set == nullptr)
        return;
    // A host change of a parameter with a change handler reaches it through the editor update,
    // posted to the user-interface thread.
    using Self = KAudioEffectPluginToAudioPluginAdapter;
    const auto follow = [&](KParameterInfo& info, void (Self::*handler)(KOnNotifyParams*)) {
        if (auto* parameter = dynamic_cast<ParameterBaseCustom*>(info.customParameter))
            parameter->changeEvent.AddHandler(this, handler);
    };
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
    {
        KMultiParameter& m = (*set)[i];
        follow(m.Value, &Self::OnMultiParameterValueChanged);
        KMultiParameterParameter& first = m.GetTarget(0);
        for (KParameterInfo* d : {&first.Value, &first.MaxValue, &first.Range, &m.switchTime})
            follow(*d, &Self::OnMultiParameterSettingChanged);
        for (int32_t j = 0; j < KMultiParameter::EditSlots; ++j)
            for (int32_t c = 0; c < 3; ++c)
                follow(m.EditValue(j, c), &Self::OnMultiParameterSettingChanged);
    }
}

void KAudioEffectPluginToAudioPluginAdapter::OnMultiParameterValueChanged(KOnNotifyParams* params)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnMultiParameterValueChanged", [&] {
        KMultiParameterSet* set = GetMultiParameterSet();
        if (set == nullptr || params == nullptr)
            return;
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
            if (params->sender != nullptr && params->sender == static_cast<KObject*>((*set)[i].Value.customParameter))
                UpdateMultiParameterControls(i);
    });
}

void KAudioEffectPluginToAudioPluginAdapter::OnMultiParameterSettingChanged(KOnNotifyParams*)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::OnMultiParameterSettingChanged", [&] {
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
            if (KControl* open = GetOpenMultiParameterEditor(i))
                open->Actualise();
    });
}

KControl* KAudioEffectPluginToAudioPluginAdapter::GetOpenMultiParameterEditor(int32_t index)
{
    KAdapterMultiParameter* m = EditorMultiParameter(*this, index);
    return m != nullptr ? m->GetOpenEditor() : nullptr;
}

void KAudioEffectPluginToAudioPluginAdapter::CloseEditorWindows()
{
    CloseControllerEditor();
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        if (KAdapterMultiParameter* m = EditorMultiParameter(*this, i))
        {
            m->DeleteEditorWindow();
            m->DeleteLearnMenu();
        }
}

// ---------------------------------------------------------------- the learn menu

void KAudioEffectPluginToAudioPluginAdapter::ShowLearnMenu(int32_t index, KControl* anchor)
{
    KGuarded("KAudioEffectPluginToAudioPluginAdapter::ShowLearnMenu", [&] {
        KAdapterMultiParameter* m = EditorMultiParameter(*this, index);
        if (m == nullptr)
            return;
        if (m->learning)
            m->StopLearning();
        else
            m->ShowLearnMenu(anchor);
    });
}

void KAudioEffectPluginToAudioPluginAdapter::ReorderMultiParameter(int32_t index, int32_t position)
{
    KMultiParameterSet* set = GetMultiParameterSet();
    if (set == nullptr || index < 0 || index >= KMultiParameterSet::Count || position < 0 ||
        position >= KMultiParameterSet::Count || index == position)
        return;
    {
        // A load of the multiparameters, like that of a state: the blocks and the host's setters
        // never see one half loaded. The strip is rebuilt below, once the locks are released.
        KAdapterMultiParameter::RebuildDeferral deferral;
        KScopedLock settings(settingsLock);
        KScopedLock editing(editorLock);
        KScopedLock processing(processingLock);
        std::vector<std::unique_ptr<KXMLItem>> elements;
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        {
            elements.push_back(std::make_unique<KXMLItem>(KString("MultiParameter")));
            KXMLStorage context(elements.back().get(), 1);
            (*set)[i].Store(context);
        }
        // The elements between the two places shift by one.
        std::unique_ptr<KXMLItem> moved = std::move(elements[index]);
        elements.erase(elements.begin() + index);
        elements.insert(elements.begin() + position, std::move(moved));
        for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
        {
            KXMLStorage context(elements[i].get(), 0);
            (*set)[i].Store(context);
        }
    }
    BuildMultiParameterPanel();
}

// ---------------------------------------------------------------- the parameter selector

int32_t KAudioEffectPluginToAudioPluginAdapter::ShowParameterSelector(KControl* parent, int32_t current)
{
    // Every index below the count carries an item: any other current is refused before a window
    // is made.
    const int32_t count = GetParameterCount();
    if (current < 0 || current >= count)
        throw KException(KTranslate(KString("Unknown item to set.")));
    KStringListBoxWithTreeWindow window(KString("ParameterSelector"), KTranslate(KString("Select parameter")),
                                        KTranslate(KString("Global")));
    const KString separator(" - ");
    for (int32_t i = 0; i < count; ++i)
    {
        KStringList parts;
        GetParameterID(i).SplitByText(separator, parts);
        window.AddEntry(parts, i);
    }
    window.SelectValue(current);
    if (window.ShowModal(parent) != 1)
        return -1;
    return window.GetSelectedValue();
}
