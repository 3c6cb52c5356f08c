/*
 * Runs an effect through numbered operations with slot arguments, and does the work its parameter
 * descriptors share: saving, loading, randomizing and committing values. Loading writes the
 * descriptors first, then has the effect recompute through UpdateProcessing, then commits. The
 * audio class answers its own operations and hands the rest to the base. An atomic mark lets an
 * update be requested in one place and carried out later in another. A small tag table and the
 * editor callbacks, which have a lock of their own, complete it.
 */
#include "plugin/KPlugin.h"

#include <cmath>
#include <limits>
#include <mutex>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"

// ---------------------------------------------------------------- KPluginCallArgs

void KPluginCallArgs::ReleaseSlot(int slot) noexcept
{
    // Only a slot of the object kind owns what it holds; other values are just forgotten. Emptying
    // the slot afterwards keeps a second release from deleting the object again. The slot number
    // is not tested here, so callers check it first.
    Slot& s = slots[slot];
    if (s.kind == KindObject && s.value != 0)
        delete reinterpret_cast<KObject*>(s.value);
    s.kind = KindEmpty;
    s.value = 0;
}

void KPluginCallArgs::Clear() noexcept
{
    for (int i = 0; i < SlotCount; ++i)
        ReleaseSlot(i);
}

void KPluginCallArgs::SetValue(int slot, intptr_t value)
{
    if (!InRange(slot))
        return;
    // Overwriting without this release would leak an object the slot still owns.
    ReleaseSlot(slot);
    slots[slot].kind = KindValue;
    slots[slot].value = value;
}

void KPluginCallArgs::SetObject(int slot, KObject* object)
{
    if (!InRange(slot))
    {
        // Ownership passes to the record in every case. An object offered for a slot out of range
        // is deleted at once, so the caller must not use it after the call.
        delete object;
        return;
    }
    ReleaseSlot(slot);
    slots[slot].kind = KindObject;
    slots[slot].value = reinterpret_cast<intptr_t>(object);
}

// ---------------------------------------------------------------- KPlugin

namespace
{

// A record to read from when the caller passed none.
const KPluginCallArgs& ArgsOrEmpty(const KPluginCallArgs* args)
{
    static const KPluginCallArgs empty;
    return args ? *args : empty;
}

// Saturates instead of wrapping: a stored 3000000000 becomes 2147483647, so the later clamp to the
// parameter's range ends at the maximum and not at some unrelated value.
int32_t ClampToInt32(int64_t value)
{
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

}  // namespace

// The pointer starts at the plug-in's own lock; OpDelete and LoadSettings lock through the
// pointer.
KPlugin::KPlugin() : lockPointer(&lock_) {}

KPlugin::~KPlugin() = default;

intptr_t KPlugin::Dispatch(int32_t operation, KPluginCallArgs* args)
{
    const KPluginCallArgs& a = ArgsOrEmpty(args);
    switch (operation)
    {
    case OpSetHost: return SetHost(a.GetPointer<void>(0), reinterpret_cast<KPluginHostCallback>(a.GetValue(1)));
    case OpDelete:
        // Passing through the lock makes sure no block is inside a locked section now.
        lockPointer->Lock(-1);
        lockPointer->Unlock();
        // The plug-in must have been made with new, and no member may be touched after this line.
        delete this;
        return 0;
    case OpGetParameters: return reinterpret_cast<intptr_t>(&parameters);
    case OpAttached: OnAttached(); return 0;
    case OpParameterChanged:
    {
        // Kept at full width for the range test below: in a 64-bit program, 4294967296 cast to 32
        // bits would pass for descriptor 0.
        const intptr_t index = a.GetValue(0);
        ParameterChanged(static_cast<int32_t>(index));
        const KParameterInfo* info = (index >= 0 && index <= std::numeric_limits<int32_t>::max())
                                         ? GetDescriptor(static_cast<int32_t>(index))
                                         : nullptr;
        // An index without a descriptor gets the full update too. A descriptor without the flag
        // skips it, and ParameterChanged is then the whole reaction.
        if (info == nullptr || info->HasFlag(KParameterInfo::FlagDeferredUpdate))
            UpdateProcessing();
        return 0;
    }
    case OpCreateEditor: CreateEditor(a.GetPointer<void>(0)); return 0;
    case OpDestroyEditor: DestroyEditor(a.GetPointer<void>(0)); return 0;
    case OpSaveSettings:
    {
        KXMLItem* element = a.GetPointer<KXMLItem>(0);
        if (element == nullptr)
            return -1;
        return SaveSettings(element) ? 1 : 0;
    }
    case OpLoadSettings:
    {
        KXMLItem* element = a.GetPointer<KXMLItem>(0);
        if (element == nullptr)
            return -1;
        return LoadSettings(element) ? 1 : 0;
    }
    case OpHook13: OnHook13(); return 0;
    case OpHook14: return OnHook14(a.GetValue(0));
    case OpRandomize:
    {
        // A slot holds an integer of pointer size, so the double is passed by its address.
        const double* amount = a.GetPointer<const double>(0);
        if (amount == nullptr)
            return -1;
        return Randomize(*amount);
    }
    case OpHook20: return OnHook20(a.GetValue(0), a.GetValue(1));
    default: return -1;
    }
}

intptr_t KPlugin::SetHost(void* host, KPluginHostCallback callback)
{
    // A null callback is accepted: CallHost then answers -1 without calling anything.
    hostObject = host;
    hostCallback = callback;
    return reinterpret_cast<intptr_t>(this);
}

void KPlugin::CommitParameters()
{
    const int32_t count = GetDescriptorCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // Not tested for null, here and in the other loops over the count. That relies on
        // GetDescriptorCount and GetDescriptor using the same conditions, and on the further list
        // holding no null entry.
        KParameterInfo* info = GetDescriptor(i);
        if (info->type == KParameterInfo::TypeFloat)
            info->floatValue.committed = info->floatValue.current;
    }
}

int32_t KPlugin::GetDescriptorCount() const
{
    int32_t count = parameters.descriptors != nullptr && parameters.count > 0 ? parameters.count : 0;
    if (parameters.flags & KParameterList::FlagFurtherLists)
        count += parameters.further.Count();
    return count;
}

KParameterInfo* KPlugin::GetDescriptor(int32_t index)
{
    if (index < 0)
        return nullptr;
    const int32_t own = parameters.descriptors != nullptr && parameters.count > 0 ? parameters.count : 0;
    // The plug-in's own array comes first and the further list continues its numbering: with 10
    // own descriptors, index 12 is entry 2 of the further list.
    if (index < own)
        return &parameters.descriptors[index];
    index -= own;
    if ((parameters.flags & KParameterList::FlagFurtherLists) && index < parameters.further.Count())
        return parameters.further[index];
    return nullptr;
}

KString KPlugin::AttributeName(const KParameterInfo& info, bool group)
{
    KString key = info.key;
    if (group)
    {
        // Numbered copies of a group share their attribute names this way, so a group saved from
        // one can be loaded into another: the key "3Gain7" becomes "Gain". Within one group, keys
        // must differ in more than these outer digits, or they would share an attribute.
        key.TrimLeftDigits();
        key.TrimRightDigits();
    }
    return KString("parameter") + key;
}

void KPlugin::SaveDescriptor(const KParameterInfo& info, KXMLItem& element, bool group)
{
    const KString name = AttributeName(info, group);
    switch (info.type)
    {
    case KParameterInfo::TypeFloat: element.SetAttributeDouble(name, info.floatValue.current); break;
    case KParameterInfo::TypeInt: element.SetAttributeInt(name, info.intValue.current); break;
    // Stored as text under its own attribute name, so a stored choice still finds its entry when
    // the names change their order.
    case KParameterInfo::TypeEnum: element.SetAttribute(name + "Enum", info.EnumName(info.enumValue.current)); break;
    case KParameterInfo::TypeBool: element.SetAttributeInt(name, info.boolValue.current ? 1 : 0); break;
    case KParameterInfo::TypeGroup:
        if (info.groupSwitch != nullptr)
            element.SetAttributeInt(name, *info.groupSwitch);
        break;
    case KParameterInfo::TypeString: element.SetAttribute(name, info.stringValue); break;
    default: break;
    }
}

void KPlugin::LoadDescriptor(KParameterInfo& info, const KXMLItem& element, bool group)
{
    // The current value is the fallback of the reads below, so a missing attribute leaves the
    // parameter as it is.
    const KString name = AttributeName(info, group);
    switch (info.type)
    {
    case KParameterInfo::TypeFloat:
    {
        // Outside text may say "nan" or "inf": such a value keeps the current one.
        const double value = element.GetAttributeDoubleOrDefault(name, info.floatValue.current);
        if (std::isfinite(value))
            info.floatValue.current = value;
        break;
    }
    case KParameterInfo::TypeInt:
        info.intValue.current = ClampToInt32(element.GetAttributeInt64OrDefault(name, info.intValue.current));
        break;
    case KParameterInfo::TypeEnum:
    {
        const int textIndex = element.FindAttribute(name + "Enum");
        if (textIndex >= 0)
        {
            const KString text = element.GetAttributeAt(textIndex).value;
            // A text that matches no name selects the default, not the value held before. Case is
            // ignored, and the first match wins.
            info.enumValue.current = info.enumValue.defaultIndex;
            for (int32_t i = 0; i < info.enumValue.count; ++i)
            {
                if (KStringUtils::CompareNoCase(info.EnumName(i), text) == 0)
                {
                    info.enumValue.current = i;
                    break;
                }
            }
        }
        else
        {
            // Without the text attribute, the plain name is read as an index. SaveDescriptor
            // itself writes only the text form.
            info.enumValue.current = ClampToInt32(element.GetAttributeInt64OrDefault(name, info.enumValue.current));
        }
        break;
    }
    case KParameterInfo::TypeBool:
        info.boolValue.current = element.GetAttributeInt64OrDefault(name, info.boolValue.current) != 0 ? 1 : 0;
        break;
    case KParameterInfo::TypeGroup:
        if (info.groupSwitch != nullptr)
            *info.groupSwitch = element.GetAttributeInt64OrDefault(name, *info.groupSwitch) != 0 ? 1 : 0;
        break;
    case KParameterInfo::TypeString: info.stringValue = element.GetAttributeOrDefault(name, info.stringValue); break;
    default: break;
    }
    // Stored numbers may lie outside the range, such as an index past the last name; they are
    // brought back before the effect computes with them.
    info.ClampValue();
}

bool KPlugin::SaveSettings(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    const int32_t count = GetDescriptorCount();
    for (int32_t i = 0; i < count; ++i)
        SaveDescriptor(*GetDescriptor(i), *element, false);
    // The effect's own data goes into the same element, through the same StorePluginSettings that
    // LoadSettings calls; the storage is made with 1 here and with 0 there.
    KXMLStorage context(element, 1);
    StorePluginSettings(context);
    return false;
}

bool KPlugin::LoadSettings(KXMLItem* element)
{
    if (element == nullptr)
        return false;
    const int32_t count = GetDescriptorCount();
    for (int32_t i = 0; i < count; ++i)
        LoadDescriptor(*GetDescriptor(i), *element, false);
    {
        // Keeps sections under the same lock out while StorePluginSettings runs. The scope ends
        // before SettingsLoaded and UpdateProcessing, which are called without this hold.
        KScopedLock hold(lockPointer);
        KXMLStorage context(element, 0);
        StorePluginSettings(context);
    }
    // The order matters: SettingsLoaded sees all loaded values, UpdateProcessing follows it, and
    // the values are committed last.
    SettingsLoaded();
    UpdateProcessing();
    CommitParameters();
    return false;
}

// Gives the index after the last descriptor of the group that starts at first. The scan begins one
// further on, because first is normally a group descriptor itself and would stop it at once. With
// groups at 0 and 4, first 0 gives 4. An invalid first comes back unchanged, so the callers' loops
// run zero times.
int32_t KPlugin::GroupEnd(int32_t first)
{
    const int32_t count = GetDescriptorCount();
    if (first < 0 || first >= count)
        return first;
    int32_t end = first + 1;
    while (end < count && GetDescriptor(end)->type != KParameterInfo::TypeGroup)
        ++end;
    return end;
}

void KPlugin::SaveParameterGroup(int32_t first, KXMLItem* element)
{
    if (element == nullptr)
        return;
    const int32_t end = GroupEnd(first);
    for (int32_t i = first; i < end; ++i)
        SaveDescriptor(*GetDescriptor(i), *element, true);
}

void KPlugin::LoadParameterGroup(int32_t first, KXMLItem* element)
{
    if (element == nullptr)
        return;
    const int32_t end = GroupEnd(first);
    for (int32_t i = first; i < end; ++i)
        LoadDescriptor(*GetDescriptor(i), *element, true);
    SettingsLoaded();
    UpdateProcessing();
    CommitParameters();
    KPluginCallArgs none;
    // Sent last, when the values are loaded and committed, so a host that reads them in the
    // callback gets the new ones.
    CallHost(RequestGroupLoaded, &none);
}

intptr_t KPlugin::Randomize(double amount)
{
    const int32_t count = GetDescriptorCount();
    // Not forced, so descriptors without the randomizable flag keep their values.
    for (int32_t i = 0; i < count; ++i)
        GetDescriptor(i)->Randomize(false, amount);
    // Neighbouring doubles near 1 lie about 1e-16 apart, so this tolerance lets only exactly 1
    // pass: 0.999 changes the parameters but draws no sub-presets.
    if (std::fabs(amount - 1.0) < 1e-50)
        RandomizeSubPresets();
    UpdateProcessing();
    return 0;
}

KRandomPresetSource::~KRandomPresetSource() = default;

void KPlugin::RandomizeSubPresets()
{
    for (const KPluginSubPreset& record : subPresets)
    {
        const uint32_t seed = KSharedRandom::Advance();
        // A divisor below 1 names no probability: such a record never loads (the draw is
        // still taken, so the sequence of the other records stays the same).
        if (record.divisor < 1 || record.manager == nullptr)
            continue;
        // The upper 16 bits of the draw decide. With divisor 4, a record loads when they form a
        // multiple of 4, about one time in four; with divisor 1 it loads at each draw.
        if ((seed >> 16) % static_cast<uint32_t>(record.divisor) == 0 && (record.kind == 0 || record.kind == 1))
            record.manager->Randomize(record.owner);
    }
}

void KPlugin::RandomizeParameterPresets()
{
    const int32_t count = GetDescriptorCount();
    for (int32_t i = 0; i < count; ++i)
    {
        KParameterInfo* info = GetDescriptor(i);
        // The cast gives null both for a descriptor with nothing attached and for an attached
        // object of another class, so one test skips both.
        if (auto* manager = dynamic_cast<KRandomPresetSource*>(info->attached))
            manager->RandomizeOwner();
    }
}

void KPlugin::MarkPendingUpdate() { pendingUpdate_.store(true); }

bool KPlugin::IsUpdatePending() const { return pendingUpdate_.load(); }

// Reading and clearing are one atomic step. With a load followed by a store, a mark set between
// the two would be lost.
bool KPlugin::TakePendingUpdate() { return pendingUpdate_.exchange(false); }

intptr_t KPlugin::CallHost(int32_t request, KPluginCallArgs* args)
{
    if (hostCallback == nullptr)
        return -1;
    // Stands in for null arguments, so the callback gets a record in either case. It lives only
    // until this call returns, so the host must not keep its address.
    KPluginCallArgs none;
    return hostCallback(hostObject, request, args ? args : &none);
}

// ---------------------------------------------------------------- KAudioEffectPlugin

KAudioEffectPlugin::~KAudioEffectPlugin() = default;

intptr_t KAudioEffectPlugin::Dispatch(int32_t operation, KPluginCallArgs* args)
{
    const KPluginCallArgs& a = ArgsOrEmpty(args);
    switch (operation)
    {
    case OpSetBlockSizeAndRate:
    {
        const double* rate = a.GetPointer<const double>(1);
        if (rate == nullptr)
            return -1;
        const int32_t result = SetBlockSizeAndRate(static_cast<int32_t>(a.GetValue(0)), *rate);
        // Runs whatever SetBlockSizeAndRate answered, so that values computed from the old rate
        // are renewed; its answer is still what the caller gets.
        UpdateProcessing();
        CommitParameters();
        return result;
    }
    case OpProcess:
        Process(a.GetPointer<float*>(0), a.GetPointer<float*>(1), static_cast<int32_t>(a.GetValue(2)), a.GetValue(3));
        return 0;
    case OpGetProperty: return GetProperty();
    case OpGetLatency: return GetLatency();
    case OpSetOption: SetOption(static_cast<int32_t>(a.GetValue(0))); return 0;
    case OpGetTail: return GetTail();
    case OpProcessUpdate: ProcessUpdate(); return 0;
    case OpHook107: OnHook107(); return 0;
    // The base answers -1 for operations it does not know either.
    default: return KPlugin::Dispatch(operation, args);
    }
}

void KAudioEffectPlugin::ApplyPendingUpdate()
{
    // The mark is cleared before the update runs, so one set during UpdateProcessing stays for the
    // next call. Several marks set before a call cost one update.
    if (TakePendingUpdate())
        UpdateProcessing();
}

// ---------------------------------------------------------------- the tag table

int KPluginTagTable::SlotOf(int32_t tag) const
{
    // Starts at FirstSlot and wraps around, trying each slot once: with 8 slots and a FirstSlot of
    // 3, the order would be 3 to 7, then 0 to 2. A free slot does not end the search, so Remove
    // can leave gaps without hiding later entries. Attach also searches for FreeTag to find room.
    for (int step = 0; step < SlotCount; ++step)
    {
        const int slot = (FirstSlot + step) % SlotCount;
        if (entries_[slot].tag == tag)
            return slot;
    }
    return -1;
}

bool KPluginTagTable::Attach(int32_t tag, KObject* object, int32_t kind)
{
    if (tag == FreeTag)
        return false;
    // A tag already present has its entry replaced, which keeps each tag in at most one slot. Only
    // a new tag needs a free slot, so a full table still accepts changes to the tags it holds.
    int slot = SlotOf(tag);
    if (slot < 0)
        slot = SlotOf(FreeTag);
    if (slot < 0)
        return false;
    entries_[slot] = Entry{tag, kind, object};
    return true;
}

KObject* KPluginTagTable::Find(int32_t tag) const
{
    // FreeTag marks empty slots, so a search for it would find one of those and not an attached
    // object.
    if (tag == FreeTag)
        return nullptr;
    const int slot = SlotOf(tag);
    return slot < 0 ? nullptr : entries_[slot].object;
}

bool KPluginTagTable::Remove(int32_t tag)
{
    if (tag == FreeTag)
        return false;
    const int slot = SlotOf(tag);
    if (slot < 0)
        return false;
    // A default entry has to carry FreeTag, or the slot could not be used again.
    entries_[slot] = Entry{};
    return true;
}

int KPluginTagTable::UsedCount() const
{
    int n = 0;
    for (const Entry& e : entries_)
        n += e.tag != FreeTag ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- the editor link

void KPlugin::SetChangeCallbacks(KPluginStatesCallback states, KPluginValueCallback value)
{
    // Notifications call back under this same lock. Once this method has replaced the callbacks,
    // no other thread is still inside an old one, so an editor can clear them and then go away.
    std::lock_guard<KLock> guard(editorLinkLock_);
    statesCallback_ = states;
    valueCallback_ = value;
}

void KPlugin::NotifyStatesChanged()
{
    // Held during the callback, which therefore must not wait for a thread that is itself
    // notifying or setting callbacks.
    std::lock_guard<KLock> guard(editorLinkLock_);
    if (statesCallback_ != nullptr)
        statesCallback_(this);
}

void KPlugin::NotifyValueChanged(int32_t index)
{
    std::lock_guard<KLock> guard(editorLinkLock_);
    if (valueCallback_ != nullptr)
        valueCallback_(this, index);
}

void KPlugin::NotifyEditorAttached(KObject* userContainer)
{
    // Set before the operation, so code that runs while the editor is created already finds it
    // marked open.
    editorOpen.store(1);
    KPluginCallArgs args;
    args.SetPointer(0, userContainer);
    Dispatch(OpCreateEditor, &args);
}

void KPlugin::NotifyEditorDetached(KObject* userContainer)
{
    // Cleared first, so the editor already counts as closed while it is being taken down.
    editorOpen.store(0);
    KPluginCallArgs args;
    args.SetPointer(0, userContainer);
    Dispatch(OpDestroyEditor, &args);
}
