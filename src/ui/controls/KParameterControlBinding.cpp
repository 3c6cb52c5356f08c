#include "ui/controls/KParameterControlBinding.h"

#include "plugin/KAudioPlugin.h"
#include "ui/controls/KControlValue.h"

KParameterControlBinding::KParameterControlBinding(KControlValue* control, KAudioPlugin* plugin, int32_t index)
    : control_(control), plugin_(plugin), index_(index)
{
    control_->SetValue(new KParameterValue(plugin, index), true);
    control_->OnEditBegin().AddHandler(this, &KParameterControlBinding::OnEditBegin);
    control_->OnEditEnd().AddHandler(this, &KParameterControlBinding::OnEditEnd);
    control_->OnNotify().AddHandler(this, &KParameterControlBinding::OnChange);
    KRegisterParameterTarget(plugin_, this);
}

KParameterControlBinding::~KParameterControlBinding()
{
    KUnregisterParameterTarget(plugin_, this);
    EndEdit();
    // The handlers bound to this target go with it (KEventTarget).
}

void KParameterControlBinding::RefreshParameter() { control_->Actualise(); }

void KParameterControlBinding::EndEdit()
{
    if (!editing_)
        return;
    editing_ = false;
    plugin_->EndEdit(index_);
}

void KParameterControlBinding::OnEditBegin(KOnNotifyParams*)
{
    // One gesture per drag, however often the control reports it; one the plug-in ended meanwhile
    // (the host closed the editor) begins again.
    if (editing_ && plugin_->IsEditing(index_))
        return;
    editing_ = plugin_->BeginEdit(index_);
}

void KParameterControlBinding::OnEditEnd(KOnNotifyParams*) { EndEdit(); }

void KParameterControlBinding::OnChange(KOnNotifyParams*)
{
    // A drag whose gesture the plug-in ended (every edit ends when the host closes the editor) goes
    // on in a gesture of its own.
    if (editing_ && !plugin_->IsEditing(index_))
        editing_ = plugin_->BeginEdit(index_);
    // The value object has set the parameter already; the host records what it is now. Outside a
    // gesture the plug-in wraps the value in a short one of its own.
    plugin_->SendAutomationToHost(index_, plugin_->GetParameter(index_));
}

// ---------------------------------------------------------------- the editor's bindings

KParameterControlBinding* KParameterControlBindings::Bind(KControlValue* control, KAudioPlugin* plugin, int32_t index)
{
    if (control == nullptr || plugin == nullptr || index < 0 || index >= plugin->GetParameterCount())
        return nullptr;
    bindings_.push_back(std::make_unique<KParameterControlBinding>(control, plugin, index));
    return bindings_.back().get();
}

KParameterControlBinding* KParameterControlBindings::BindByName(KControl* root, const KString& id, KAudioPlugin* plugin,
                                                                const KString& parameterName)
{
    auto* control = dynamic_cast<KControlValue*>(KFindControlById(root, id));
    if (control == nullptr || plugin == nullptr)
        return nullptr;
    return Bind(control, plugin, KFindParameterByName(plugin, parameterName));
}

void KParameterControlBindings::Clear()
{
    // Last first, as they were made.
    while (!bindings_.empty())
        bindings_.pop_back();
}

int32_t KFindParameterByName(KAudioPlugin* plugin, const KString& name)
{
    if (plugin == nullptr || name.IsEmpty())
        return -1;
    KString suffix(" - ");
    suffix.Append(name);
    const int32_t count = plugin->GetParameterCount();
    for (int32_t i = 0; i < count; ++i)
        if (plugin->GetParameterName(i) == name)
            return i;
    for (int32_t i = 0; i < count; ++i)
    {
        const KString n = plugin->GetParameterName(i);
        if (n.Length() > suffix.Length() && n.Mid(n.Length() - suffix.Length()) == suffix)
            return i;
    }
    return -1;
}

KControl* KFindControlById(KControl* root, const KString& id)
{
    if (root == nullptr)
        return nullptr;
    if (root->GetId() == id)
        return root;
    for (int32_t i = 0; i < root->GetChildCount(); ++i)
        if (KControl* found = KFindControlById(root->GetChild(i), id))
            return found;
    return nullptr;
}
