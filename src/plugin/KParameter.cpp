/*
 * Turns an effect's descriptors into host parameters and moves values between the host's
 * normalized 0..1 and the descriptors' own units. A host write runs through a typed class, stores
 * the value in the shared KParameterInfo, and ends in ValueStored, which tells the effect and asks
 * for an editor refresh that UpdateEditor carries out. Parameters hold no value of their own, so a
 * descriptor must outlive the parameter that points at it. CreateParameters builds the set for an
 * effect; CreateCustomParameter builds single ones that report to callbacks and an event instead.
 */
#include "plugin/KParameter.h"

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KStringUtils.h"
#include "plugin/KObjectParameters.h"

// ---------------------------------------------------------------- the effect side

KParameterEffect::~KParameterEffect() = default;
void KParameterEffect::ParameterChanged(int32_t) {}
void KParameterEffect::RequestFullUpdate() {}
// Null until SetParameterLock has run, which CreateParameters does before it makes any parameter.
KSynchronizer* KParameterEffect::GetParameterLock() { return lock_; }
void KParameterEffect::SetParameterLock(KSynchronizer* lock) { lock_ = lock; }
void KParameterEffect::RefreshParameterControls(int32_t) {}
void KParameterEffect::RefreshEditorWindow() {}

// ---------------------------------------------------------------- bases

KString ParameterMainBase::GetName(int32_t) const { return name; }

// Empty parts drop out together with their separator: "Id", "Cutoff" and no group give "Id -
// Cutoff", while the group "Filter" makes it "Id - Cutoff - Filter". Renaming any part therefore
// changes the identifier.
KString ParameterMainBase::GetIdentifier(int32_t) const
{
    return KJoinNames(KJoinNames(identifier, fullName), groupName);
}

// Called once the descriptor holds the new value, so the effect can read it from there. info must
// be set, as MakeTyped does; effect, plugin and editorAddress may be null, and their steps are
// then skipped.
void ParameterBase::ValueStored(bool silent)
{
    if (silent)
        return;
    if (effect != nullptr)
    {
        // The change is reported first, so the effect knows of it before the full update is
        // requested and before it tells its editor.
        effect->ParameterChanged(descriptorIndex);
        if (info->HasFlag(KParameterInfo::FlagDeferredUpdate))
            effect->RequestFullUpdate();
        effect->ParameterValueStored(descriptorIndex);
    }
    // Tests only that there is a place for an editor pointer. Whether an editor is open is decided
    // in UpdateEditor, at the time of the refresh.
    if (editorAddress != nullptr && plugin != nullptr)
        plugin->NeedUpdateEditor(this);
}

void ParameterBase::UpdateEditor()
{
    if (effect != nullptr && EditorExists())
        effect->RefreshParameterControls(descriptorIndex);
}

bool ParameterBase::IsRandomizable() const { return info->HasFlag(KParameterInfo::FlagRandomizable); }

// Passing false keeps the descriptor's own permission check: without FlagRandomizable the value
// stays as it is.
void ParameterBase::Randomize(double amount) { info->Randomize(false, amount); }

void ParameterBaseCustom::ValueStored(bool silent)
{
    // UpdateEditor here only posts changeEvent, so with no handler a refresh would reach nobody
    // and is not requested.
    if (!silent && changeEvent.GetHandlerCount() > 0 && plugin != nullptr)
        plugin->NeedUpdateEditor(this);
    KOnNotifyParams params;
    params.sender = this;
    callbacks.Fire(params);
}

void ParameterBaseCustom::UpdateEditor()
{
    KOnNotifyParams params;
    params.sender = this;
    changeEvent.Post(params);
}

bool ParameterBaseCustom::IsRandomizable() const { return info->HasFlag(KParameterInfo::FlagRandomizable); }

// ---------------------------------------------------------------- typed operations

namespace KParameterOps
{
namespace
{
// The conversion function's text of the descriptor's value (an empty input asks for it).
KString ConvertedText(const KParameterInfo& info)
{
    // The cast is needed because one function type serves both directions: when parsing, it writes
    // the result into the descriptor it is given, as ParseFloat relies on.
    return info.conversion(const_cast<KParameterInfo&>(info), KString());
}
}  // namespace

// While FlagInterpolating is set, the new value goes to the interpolated slot and current stays
// put, so GetFloat and FloatText keep reporting the old value.
void SetFloat(KParameterInfo& info, double x)
{
    const double v = info.FloatFromNormalized(x);
    if (info.HasFlag(KParameterInfo::FlagInterpolating))
        info.floatValue.interpolated = v;
    else
        info.floatValue.current = v;
}

double GetFloat(const KParameterInfo& info) { return info.FloatToNormalized(info.floatValue.current); }

double DefaultFloat(const KParameterInfo& info)
{
    // With the shape, so that setting the default restores it.
    return info.FloatToNormalized(info.floatValue.defaultValue);
}

// The conversion function wins over the format, and the format over plain number text. All three
// work from current, which is why FloatTextFrom01 plants its value there.
KString FloatText(const KParameterInfo& info)
{
    if (info.conversion != nullptr)
        return ConvertedText(info);
    if (!info.format.IsEmpty())
        return KFormatterRef(info.format).ArgDouble(info.floatValue.current).GetText();
    return KStringUtils::DoubleToText(info.floatValue.current, 6);
}

KString FloatTextFrom01(const KParameterInfo& info, double x)
{
    // Works on a copy so the live value is untouched. It writes current directly because SetFloat
    // would fill the interpolated slot if the copied flags include FlagInterpolating, and
    // FloatText would miss it.
    KParameterInfo copy(info);
    copy.floatValue.current = info.FloatFromNormalized(x);
    return FloatText(copy);
}

// The result is normalized and clamped: with a range of 0 to 100, "150" gives 1.0. A conversion
// function parses into a copy, so parsing does not change the parameter.
double ParseFloat(const KParameterInfo& info, const KString& text)
{
    double v;
    if (info.conversion != nullptr)
    {
        KParameterInfo copy(info);
        info.conversion(copy, text);
        v = copy.floatValue.current;
    }
    else
        v = KStringUtils::TextToDouble(text);
    return info.FloatToNormalized(v);
}

void SetFloatInterpolating(KParameterInfo& info, bool on)
{
    // Both slots are equal after either switch. Turning interpolation on starts from the current
    // value; turning it off drops a target that was stored but not yet taken into current.
    info.floatValue.interpolated = info.floatValue.current;
    if (on)
        info.flags |= KParameterInfo::FlagInterpolating;
    else
        info.flags &= ~static_cast<uint32_t>(KParameterInfo::FlagInterpolating);
}

void SetInt(KParameterInfo& info, double x)
{
    const int32_t v = info.IntFromNormalized(x);
    if (info.HasFlag(KParameterInfo::FlagInterpolating))
        info.intValue.interpolated = v;
    else
        info.intValue.current = v;
}

double GetInt(const KParameterInfo& info) { return info.IntToNormalized(info.intValue.current); }

double DefaultInt(const KParameterInfo& info) { return info.IntToNormalized(info.intValue.defaultValue); }

KString IntText(const KParameterInfo& info)
{
    if (info.conversion != nullptr)
        return ConvertedText(info);
    if (!info.format.IsEmpty())
        return KFormatterRef(info.format).ArgInt(info.intValue.current).GetText();
    return KStringUtils::IntToText(info.intValue.current);
}

KString IntTextFrom01(const KParameterInfo& info, double x)
{
    KParameterInfo copy(info);
    copy.intValue.current = info.IntFromNormalized(x);
    return IntText(copy);
}

double ParseInt(const KParameterInfo& info, const KString& text)
{
    // Kept as a double so that a number beyond 32 bits is clamped rather than wrapped: 5000000000
    // becomes the top of the range, 1.0.
    double v;
    if (info.conversion != nullptr)
    {
        KParameterInfo copy(info);
        info.conversion(copy, text);
        v = copy.intValue.current;
    }
    else
        v = static_cast<double>(KStringUtils::TextToInt64(text));
    return info.IntToNormalized(v);
}

void SetIntInterpolating(KParameterInfo& info, bool on)
{
    info.intValue.interpolated = info.intValue.current;
    if (on)
        info.flags |= KParameterInfo::FlagInterpolating;
    else
        info.flags &= ~static_cast<uint32_t>(KParameterInfo::FlagInterpolating);
}

// Enumerations have no interpolated slot, so the write goes to current whatever the flags say.
void SetEnum(KParameterInfo& info, double x) { info.enumValue.current = info.EnumFromNormalized(x); }

double GetEnum(const KParameterInfo& info) { return info.EnumToNormalized(info.enumValue.current); }

double DefaultEnum(const KParameterInfo& info) { return info.EnumToNormalized(info.enumValue.defaultIndex); }

KString EnumText(const KParameterInfo& info)
{
    if (info.conversion != nullptr)
        return ConvertedText(info);
    return info.EnumName(info.enumValue.current);
}

KString EnumTextFrom01(const KParameterInfo& info, double x)
{
    KParameterInfo copy(info);
    copy.enumValue.current = info.EnumFromNormalized(x);
    return EnumText(copy);
}

double ParseEnum(const KParameterInfo& info, const KString& text)
{
    // A conversion function replaces the name search altogether; its index is read back from the
    // copy.
    if (info.conversion != nullptr)
    {
        KParameterInfo copy(info);
        info.conversion(copy, text);
        return info.EnumToNormalized(copy.enumValue.current);
    }
    // The first name that matches without regard to case wins. With the names Off, Low and High,
    // "low" is index 1 and gives 1 / 2 = 0.5.
    for (int32_t i = 0; i < info.enumValue.count; ++i)
        if (KStringUtils::CompareNoCase(info.EnumName(i), text) == 0)
            return info.EnumToNormalized(i);
    // Unknown text gives the same result as the first entry.
    return 0.0;
}

KString SwitchText(bool on) { return on ? KString("On") : KString("Off"); }
}  // namespace KParameterOps

// ---------------------------------------------------------------- the factory

namespace
{
// Sets info through the concrete type, since ParameterBase and ParameterBaseCustom each declare
// their own and ParameterMainBase has none.
template <class P>
P* MakeTyped(KParameterInfo& info)
{
    P* p = new P();
    p->info = &info;
    return p;
}

ParameterBase* MakeParameter(KParameterInfo& info)
{
    switch (info.type)
    {
    case KParameterInfo::TypeFloat: return MakeTyped<ParameterFloatT<ParameterBase>>(info);
    case KParameterInfo::TypeInt: return MakeTyped<ParameterIntT<ParameterBase>>(info);
    case KParameterInfo::TypeEnum: return MakeTyped<ParameterEnumT<ParameterBase>>(info);
    case KParameterInfo::TypeBool: return MakeTyped<ParameterBoolT<ParameterBase>>(info);
    case KParameterInfo::TypeGroup: return MakeTyped<ParameterGroupT<ParameterBase>>(info);
    default: KRaise("Invalid plugin parameter type.");
    }
}
}  // namespace

void KParameterFactory::CreateParameters(KAutomationRegistry& plugin, KParameterList& list, KParameterEffect* effect,
                                         IndexMap& indexMap, KObject** editorAddress, const KString& prefix,
                                         KSynchronizer* processingLock)
{
    if (effect != nullptr)
        effect->SetParameterLock(processingLock);
    indexMap.clear();
    KString groupName;
    // Counts skipped descriptors too, so an index is the position in the list. If the second of
    // three is not exported, the map holds the keys 0 and 2.
    int32_t j = 0;
    const bool further = (list.flags & KParameterList::FlagFurtherLists) != 0;
    // A null array or a negative count is treated as no own descriptors.
    const int32_t ownCount = list.descriptors != nullptr && list.count > 0 ? list.count : 0;
    const int32_t total = ownCount + (further ? list.further.Count() : 0);
    for (int32_t k = 0; k < total; ++k, ++j)
    {
        // The further descriptors follow the own ones in a single numbering: with 4 own
        // descriptors, k = 5 is further[1].
        const bool fromFurther = k >= ownCount;
        KParameterInfo* info = fromFurther ? list.further[k - ownCount] : &list.descriptors[k];
        if (info == nullptr)
            continue;
        // Done before the export test, so a descriptor that gets no parameter can still end the
        // running group.
        if (info->HasFlag(KParameterInfo::FlagNewGroup))
            groupName.Clear();
        if (!info->HasFlag(KParameterInfo::FlagExported))
            continue;
        // Command buttons and texts are editor-only: no host parameter.
        if (info->type == KParameterInfo::TypeNone || info->type == KParameterInfo::TypeString ||
            info->type == KParameterInfo::TypeCommand)
            continue;
        if (info->type == KParameterInfo::TypeGroup)
        {
            // The name applies to the descriptors that follow, until another exported group or
            // FlagNewGroup. A group without a switch byte only names; one with a switch also
            // becomes an on/off parameter, listed under its own group name.
            groupName = info->name;
            if (info->groupSwitch == nullptr)
                continue;
        }
        ParameterBase* p = MakeParameter(*info);
        p->plugin = &plugin;
        p->effect = effect;
        p->editorAddress = editorAddress;
        p->descriptorIndex = j;
        p->name = info->name;
        p->fullName = info->GetFullName();
        p->groupName = groupName;
        p->order = info->order;
        indexMap[j] = p;
        p->prefix = prefix;
        p->temporary = fromFurther;
        // Registered last, when the fields are filled in, so the registry receives a complete
        // parameter.
        plugin.RegisterAutomationAdapter(p);
    }
    // Follows the list's flag, so it is set even when the further list is empty.
    if (further)
        plugin.hasTemporaryParameters = true;
    KSpecialParameterFactory::CreateAdapters(plugin, list, effect, prefix);
}

ParameterBaseCustom* KParameterFactory::CreateCustomParameter(KAutomationRegistry& plugin, KParameterInfo& info,
                                                              const KString& prefix, int32_t order)
{
    ParameterBaseCustom* p = nullptr;
    switch (info.type)
    {
    case KParameterInfo::TypeFloat: p = MakeTyped<ParameterFloatT<ParameterBaseCustom>>(info); break;
    case KParameterInfo::TypeInt: p = MakeTyped<ParameterIntT<ParameterBaseCustom>>(info); break;
    case KParameterInfo::TypeEnum: p = MakeTyped<ParameterEnumT<ParameterBaseCustom>>(info); break;
    case KParameterInfo::TypeBool: p = MakeTyped<ParameterBoolT<ParameterBaseCustom>>(info); break;
    // Returns before anything is registered or recorded in the descriptor.
    default: return nullptr;
    }
    // No group name is set, so the identifier consists of the adapter identifier and full name
    // only.
    p->plugin = &plugin;
    p->name = info.name;
    p->fullName = info.GetFullName();
    p->prefix = prefix;
    p->order = order;
    plugin.RegisterAutomationAdapter(p);
    info.customParameter = p;
    return p;
}
