// KParameterControlBinding: joins a value control to one host parameter of a plug-in. The
// control edits a KParameterValue it owns (so the effect follows each change at once); its gesture
// and notify events tell the host: OnEditBegin begins the parameter's edit, each change sends the
// value (inside the gesture alone, outside it as a short gesture of its own), OnEditEnd ends it.
// Host changes come back through the editor update on the user-interface thread, which refreshes
// the control (Actualise invalidates it); no host or audio thread reaches the control.
//
// KParameterControlBindings keeps the bindings of one editor and ends their open gestures when
// the editor's contents go.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/KEvent.h"
#include "plugin/KParameterValue.h"

class KAudioPlugin;
class KControl;
class KControlValue;

class KParameterControlBinding : public KEventTarget, public KParameterRefreshTarget
{
public:
    // [user-interface] Gives the control a value over the parameter and binds its events. The
    // control and the plug-in outlive the binding.
    KParameterControlBinding(KControlValue* control, KAudioPlugin* plugin, int32_t index);
    // Ends the gesture it opened (the host hears the end) and unbinds.
    ~KParameterControlBinding() override;
    KParameterControlBinding(const KParameterControlBinding&) = delete;
    KParameterControlBinding& operator=(const KParameterControlBinding&) = delete;

    KControlValue* GetControl() const { return control_; }
    int32_t GetParameterIndex() const override { return index_; }
    // [user-interface] The control shows the parameter's value again.
    void RefreshParameter() override;
    // Between the control's OnEditBegin and its OnEditEnd.
    bool IsEditing() const { return editing_; }
    // [user-interface] Ends the gesture it opened, if any.
    void EndEdit();

private:
    void OnEditBegin(KOnNotifyParams* params);
    void OnEditEnd(KOnNotifyParams* params);
    void OnChange(KOnNotifyParams* params);

    KControlValue* control_;
    KAudioPlugin* plugin_;
    int32_t index_;
    bool editing_ = false;
};

class KParameterControlBindings
{
public:
    KParameterControlBindings() = default;
    ~KParameterControlBindings() { Clear(); }
    KParameterControlBindings(const KParameterControlBindings&) = delete;
    KParameterControlBindings& operator=(const KParameterControlBindings&) = delete;

    // [user-interface] Binds the value control of the id in the tree under root (depth first) to the
    // plug-in's parameter of that name (KFindParameterByName); null when there is no such value
    // control or no such parameter.
    KParameterControlBinding* BindByName(KControl* root, const KString& id, KAudioPlugin* plugin,
                                         const KString& parameterName);
    // [user-interface]
    KParameterControlBinding* Bind(KControlValue* control, KAudioPlugin* plugin, int32_t index);
    // [user-interface] Ends every open gesture and removes every binding (before the controls go).
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(bindings_.size()); }
    KParameterControlBinding* Get(int32_t i) const { return bindings_[static_cast<size_t>(i)].get(); }

private:
    std::vector<std::unique_ptr<KParameterControlBinding>> bindings_;
};

// [any thread] The host index of the parameter whose name is `name`, or whose name ends with
// " - " and `name` ("Equalizer band 1 - Gain 1" for "Gain 1"); -1 when none is.
int32_t KFindParameterByName(KAudioPlugin* plugin, const KString& name);
// [user-interface] The first control of the id under root, depth first (root included); null for none.
KControl* KFindControlById(KControl* root, const KString& id);
