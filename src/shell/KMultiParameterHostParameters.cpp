/*
 * Connects the host's view of the multiparameters to the descriptors that hold their data. Create
 * makes one adapter per descriptor, points it at the descriptor and the plug-in, registers it and
 * links it back into the descriptor. From then on the host's calls arrive at the adapters: a new
 * macro value is stored and announced to the sink, while the target descriptors are read and
 * written under the multiparameter lock they share with learning and editing.
 */
#include "shell/KMultiParameterHostParameters.h"

#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "io/KStartup.h"
#include "plugin/KAutomationAdapter.h"
#include "shell/KMultiParameter.h"

// The store has to come first: the sink receives only the index, so it can get the new value only
// from the multiparameter. With a null sink the value is stored and no target is applied from
// here.
void KMultiParameterValueParameter::SetValue(int32_t local, double x, bool silent)
{
    ParameterFloatT<ParameterBaseCustom>::SetValue(local, x, silent);
    if (sink != nullptr)
        sink->OnMultiParameterAutomation(index);
}

KString KMultiParameterValueParameter::GetValueName(int32_t) const
{
    return multiParameter.FormatValue(multiParameter.GetValue());
}

KString KMultiParameterValueParameter::GetValueNameFrom01(int32_t, double x) const
{
    return multiParameter.FormatValue(x);
}

double KMultiParameterValueParameter::ParseValueName(int32_t, const KString& text) const
{
    double value = 0.0;
    // Only Parsed delivers a number. NotParsed and ApplyOnly both fall through to the current
    // value, so text that changes nothing does not come back as the initial 0.0.
    if (multiParameter.ValueFromText(text, value) == KMultiParameter::Parsed)
        return value;
    return multiParameter.GetValue();
}

void KMultiParameterTargetParameter::SetValue(int32_t, double x, bool silent)
{
    {
        // The inner scope releases the lock before ValueStored. A listener that takes the
        // processing lock while this one is held would reverse the lock order and could deadlock.
        KScopedLock hold(KGetMultiParameterLock());
        KParameterOps::SetFloat(*info, x);
    }
    ValueStored(silent);
}

double KMultiParameterTargetParameter::GetValue(int32_t) const
{
    KScopedLock hold(KGetMultiParameterLock());
    return KParameterOps::GetFloat(*info);
}

KString KMultiParameterTargetParameter::GetValueName(int32_t) const
{
    KScopedLock hold(KGetMultiParameterLock());
    return KParameterOps::FloatText(*info);
}

KString KMultiParameterTargetParameter::GetValueNameFrom01(int32_t, double x) const
{
    KScopedLock hold(KGetMultiParameterLock());
    return KParameterOps::FloatTextFrom01(*info, x);
}

double KMultiParameterTargetParameter::ParseValueName(int32_t, const KString& text) const
{
    KScopedLock hold(KGetMultiParameterLock());
    return KParameterOps::ParseFloat(*info, text);
}

bool KMultiParameterTargetParameter::IsInterpolated(int32_t) const
{
    KScopedLock hold(KGetMultiParameterLock());
    return info->HasFlag(KParameterInfo::FlagInterpolated);
}

void KMultiParameterTargetParameter::SetInterpolating(int32_t, bool on)
{
    KScopedLock hold(KGetMultiParameterLock());
    KParameterOps::SetFloatInterpolating(*info, on);
}

namespace
{
// As KParameterFactory::CreateCustomParameter makes a float's, of the locking kind.
void CreateTargetParameter(KAutomationRegistry& plugin, KParameterInfo& info, const KString& prefix, int32_t order)
{
    auto* p = new KMultiParameterTargetParameter();
    p->info = &info;
    p->plugin = &plugin;
    p->name = info.name;
    p->fullName = info.GetFullName();
    p->prefix = prefix;
    p->order = order;
    plugin.RegisterAutomationAdapter(p);
    info.customParameter = p;
}
}  // namespace

KString KMultiParameterHostParameters::GroupText(int32_t index)
{
    return KString::Printf("MultiParameter %d", static_cast<int>(index + 1));
}

void KMultiParameterHostParameters::Create(KAutomationRegistry& plugin, KMultiParameterSet& set,
                                           KMultiParameterAutomationSink* sink)
{
    for (int32_t i = 0; i < KMultiParameterSet::Count; ++i)
    {
        // The adapters keep references to this multiparameter and its descriptors, so
        // KMultiParameterSet::Replace for an item has to happen before Create.
        KMultiParameter& m = set[i];
        const KString group = GroupText(i);
        // Identifiers are plain concatenations of prefix and name: the prefix carries the join.
        const KString prefix = group + " - ";

        // Random settings must not move the macro controls themselves.
        m.Value.name = group;
        m.Value.flags &= ~KParameterInfo::FlagRandomizable;
        auto* value = new KMultiParameterValueParameter(m, i, sink);
        value->info = &m.Value;
        value->plugin = &plugin;
        value->name = m.Value.name;
        value->fullName = m.Value.GetFullName();
        value->order = m.Value.order;
        plugin.RegisterAutomationAdapter(value);
        m.Value.customParameter = value;
        m.automationAdapter = value;

        // The adapters store the addresses of this target's descriptors, so the object must stay
        // in place for as long as they are used; overwriting its fields is fine, deleting it is
        // not.
        KMultiParameterParameter& first = m.GetTarget(0);
        for (KParameterInfo* d : {&first.Value, &first.MaxValue, &first.Range, &m.switchTime})
        {
            d->flags &= ~KParameterInfo::FlagRandomizable;
            CreateTargetParameter(plugin, *d, prefix, FirstTargetFlagWord);
        }
        // Slot j, component c is registered at i * 14 + 5 + 3 * j + c, counted from 0. For i = 2,
        // j = 1, c = 2 that is 28 + 5 + 3 + 2 = 38. Changing the loop order would renumber the
        // parameters.
        for (int32_t j = 0; j < KMultiParameter::EditSlots; ++j)
            for (int32_t c = 0; c < 3; ++c)
                CreateTargetParameter(plugin, m.EditValue(j, c), prefix, EditSlotFlagWord);
    }
}
