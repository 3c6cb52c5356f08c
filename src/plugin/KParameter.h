// The host parameters made from an effect's descriptors: one automation adapter
// with one host parameter per descriptor, mapping the descriptor's value (in its
// own units) to and from the host's normalized 0..1. The typed classes exist over
// two bases: ParameterBase for the effect's own descriptors (it tells the effect
// and its editor) and ParameterBaseCustom for descriptors the product shell owns
// (it tells a callback list and an editor-update event).
#pragma once

#include <cstdint>
#include <map>

#include "core/KEvent.h"
#include "core/KLock.h"
#include "core/KString.h"
#include "plugin/KAutomationAdapter.h"
#include "plugin/KParameterInfo.h"

// The effect as its parameters see it. The effect interface implements it.
class KParameterEffect
{
public:
    KParameterEffect() = default;
    KParameterEffect(const KParameterEffect&) = delete;
    KParameterEffect& operator=(const KParameterEffect&) = delete;
    virtual ~KParameterEffect();

    // [any thread] A parameter changed (-1: the whole effect). May take the effect's lock.
    virtual void ParameterChanged(int32_t index);
    // [any thread] A value of descriptor index was stored not silently (after ParameterChanged):
    // the effect tells its editor. Empty here.
    virtual void ParameterValueStored(int32_t /*index*/) {}
    // [any thread] Marks the effect for its deferred full update.
    virtual void RequestFullUpdate();
    // [any thread] The lock through which the effect and its special parameters lock; the
    // parameter factory points it at the plug-in's processing lock.
    virtual KSynchronizer* GetParameterLock();
    // [host set-up] The parameter factory, as it makes the parameters.
    virtual void SetParameterLock(KSynchronizer* lock);
    // [user-interface] Refreshes the editor's controls bound to a descriptor index.
    virtual void RefreshParameterControls(int32_t descriptorIndex);
    // [user-interface] Refreshes the whole editor window.
    virtual void RefreshEditorWindow();

private:
    KSynchronizer* lock_ = nullptr;
};

// Name, full name and group name; identifiers compose from them.
class ParameterMainBase : public KAutomationAdapter
{
public:
    KString GetName(int32_t index) const override;
    // Adapter identifier, full name and group name, joined pairwise.
    KString GetIdentifier(int32_t index) const override;

    KString name;
    KString fullName;
    KString groupName;
};

class ParameterBase : public ParameterMainBase
{
public:
    void UpdateEditor() override;
    bool IsRandomizable() const override;
    void Randomize(double amount) override;

    // [any thread] Tells the effect and the editor after a value was stored (nothing when silent).
    void ValueStored(bool silent);
    bool EditorExists() const { return editorAddress != nullptr && *editorAddress != nullptr; }

    KParameterEffect* effect = nullptr;
    KParameterInfo* info = nullptr;
    KObject** editorAddress = nullptr;  // the effect's editor pointer
    int32_t descriptorIndex = 0;
};

class ParameterBaseCustom : public ParameterMainBase
{
public:
    // Posts the change event to the global event processor.
    void UpdateEditor() override;
    bool IsRandomizable() const override;

    // [any thread] Requests the editor update (not when silent, and only when the change
    // event has a handler), then calls every callback, silent or not.
    void ValueStored(bool silent);

    KParameterInfo* info = nullptr;
    KEvent<KOnNotifyParams, KHandlerNoAdditionals> changeEvent;
    KCallback<KOnNotifyParams, KHandlerNoAdditionals> callbacks;
};

// The typed operations, shared by both bases.
namespace KParameterOps
{
void SetFloat(KParameterInfo& info, double x);
double GetFloat(const KParameterInfo& info);
double DefaultFloat(const KParameterInfo& info);
KString FloatText(const KParameterInfo& info);
KString FloatTextFrom01(const KParameterInfo& info, double x);
double ParseFloat(const KParameterInfo& info, const KString& text);
void SetFloatInterpolating(KParameterInfo& info, bool on);

void SetInt(KParameterInfo& info, double x);
double GetInt(const KParameterInfo& info);
double DefaultInt(const KParameterInfo& info);
KString IntText(const KParameterInfo& info);
KString IntTextFrom01(const KParameterInfo& info, double x);
double ParseInt(const KParameterInfo& info, const KString& text);
void SetIntInterpolating(KParameterInfo& info, bool on);

void SetEnum(KParameterInfo& info, double x);
double GetEnum(const KParameterInfo& info);
double DefaultEnum(const KParameterInfo& info);
KString EnumText(const KParameterInfo& info);
KString EnumTextFrom01(const KParameterInfo& info, double x);
double ParseEnum(const KParameterInfo& info, const KString& text);

KString SwitchText(bool on);  // "Off" / "On"
}  // namespace KParameterOps

template <class B>
class ParameterFloatT : public B
{
public:
    void SetValue(int32_t, double x, bool silent) override
    {
        KParameterOps::SetFloat(*this->info, x);
        this->ValueStored(silent);
    }
    double GetValue(int32_t) const override { return KParameterOps::GetFloat(*this->info); }
    KString GetValueName(int32_t) const override { return KParameterOps::FloatText(*this->info); }
    KString GetValueNameFrom01(int32_t, double x) const override
    {
        return KParameterOps::FloatTextFrom01(*this->info, x);
    }
    double ParseValueName(int32_t, const KString& text) const override
    {
        return KParameterOps::ParseFloat(*this->info, text);
    }
    bool IsInterpolated(int32_t) const override { return this->info->HasFlag(KParameterInfo::FlagInterpolated); }
    void SetInterpolating(int32_t, bool on) override { KParameterOps::SetFloatInterpolating(*this->info, on); }
    int32_t GetType(int32_t) const override { return 1; }
    double GetDefaultValue(int32_t) const override { return KParameterOps::DefaultFloat(*this->info); }
};

template <class B>
class ParameterIntT : public B
{
public:
    void SetValue(int32_t, double x, bool silent) override
    {
        KParameterOps::SetInt(*this->info, x);
        this->ValueStored(silent);
    }
    double GetValue(int32_t) const override { return KParameterOps::GetInt(*this->info); }
    KString GetValueName(int32_t) const override { return KParameterOps::IntText(*this->info); }
    KString GetValueNameFrom01(int32_t, double x) const override
    {
        return KParameterOps::IntTextFrom01(*this->info, x);
    }
    double ParseValueName(int32_t, const KString& text) const override
    {
        return KParameterOps::ParseInt(*this->info, text);
    }
    bool IsInterpolated(int32_t) const override { return this->info->HasFlag(KParameterInfo::FlagInterpolated); }
    void SetInterpolating(int32_t, bool on) override { KParameterOps::SetIntInterpolating(*this->info, on); }
    int32_t GetType(int32_t) const override { return 2; }
    double GetDefaultValue(int32_t) const override { return KParameterOps::DefaultInt(*this->info); }
};

template <class B>
class ParameterEnumT : public B
{
public:
    void SetValue(int32_t, double x, bool silent) override
    {
        KParameterOps::SetEnum(*this->info, x);
        this->ValueStored(silent);
    }
    double GetValue(int32_t) const override { return KParameterOps::GetEnum(*this->info); }
    KString GetValueName(int32_t) const override { return KParameterOps::EnumText(*this->info); }
    KString GetValueNameFrom01(int32_t, double x) const override
    {
        return KParameterOps::EnumTextFrom01(*this->info, x);
    }
    double ParseValueName(int32_t, const KString& text) const override
    {
        return KParameterOps::ParseEnum(*this->info, text);
    }
    int32_t GetType(int32_t) const override { return 3; }
    double GetDefaultValue(int32_t) const override { return KParameterOps::DefaultEnum(*this->info); }
    int32_t GetStepCount(int32_t) const override
    {
        return this->info->enumValue.count > 1 ? this->info->enumValue.count - 1 : 0;
    }
};

template <class B>
class ParameterBoolT : public B
{
public:
    void SetValue(int32_t, double x, bool silent) override
    {
        this->info->boolValue.current = x >= 0.5 ? 1 : 0;
        this->ValueStored(silent);
    }
    double GetValue(int32_t) const override { return this->info->boolValue.current ? 1.0 : 0.0; }
    KString GetValueName(int32_t) const override
    {
        return KParameterOps::SwitchText(this->info->boolValue.current != 0);
    }
    // The text of the value that setting x would store.
    KString GetValueNameFrom01(int32_t, double x) const override { return KParameterOps::SwitchText(x >= 0.5); }
    int32_t GetType(int32_t) const override { return 4; }
    double GetDefaultValue(int32_t) const override { return 0.5; }
};

template <class B = ParameterBase>
class ParameterGroupT : public B
{
public:
    void SetValue(int32_t, double x, bool silent) override
    {
        if (this->info->groupSwitch != nullptr)
            *this->info->groupSwitch = x >= 0.5 ? 1 : 0;
        this->ValueStored(silent);
    }
    double GetValue(int32_t) const override
    {
        return this->info->groupSwitch != nullptr && *this->info->groupSwitch ? 1.0 : 0.0;
    }
    KString GetValueName(int32_t index) const override { return KParameterOps::SwitchText(GetValue(index) >= 0.5); }
    KString GetValueNameFrom01(int32_t, double x) const override { return KParameterOps::SwitchText(x >= 0.5); }
    int32_t GetType(int32_t) const override { return 4; }
    double GetDefaultValue(int32_t) const override { return 0.5; }
    // The whole editor window.
    void UpdateEditor() override
    {
        if (this->effect != nullptr && this->EditorExists())
            this->effect->RefreshEditorWindow();
    }
};

// The factory of host parameters (members of the plug-in object).
class KParameterFactory
{
public:
    // Descriptor index -> the parameter made for it.
    using IndexMap = std::map<int32_t, ParameterMainBase*>;

    // Makes and registers the host parameters of an effect's list, then its
    // special adapters. Raises "Invalid plugin parameter type." for a type
    // other than 0 to 5 and 7.
    static void CreateParameters(KAutomationRegistry& plugin, KParameterList& list, KParameterEffect* effect,
                                 IndexMap& indexMap, KObject** editorAddress, const KString& prefix,
                                 KSynchronizer* processingLock);
    // A parameter over ParameterBaseCustom for a descriptor of type 1 to 4,
    // registered and recorded in the descriptor; null for other types.
    static ParameterBaseCustom* CreateCustomParameter(KAutomationRegistry& plugin, KParameterInfo& info,
                                                      const KString& prefix, int32_t order);
};
