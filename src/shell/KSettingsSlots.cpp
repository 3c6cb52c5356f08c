#include "shell/KSettingsSlots.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KStringUtils.h"
#include "shell/KPluginStateDocument.h"

KSettingsSlots::KSettingsSlots()
{
    for (KXMLItem& slot : slots_)
        slot.SetName(KString("settings"));
}

KString KSettingsSlots::SlotLetter(int32_t index)
{
    static const char* const letters[SlotCount] = {"A", "B", "C", "D", "E", "F", "G", "H"};
    return index >= 0 && index < SlotCount ? KString(letters[index]) : KString();
}

void KSettingsSlots::Fill(KSettingsSlotsOwner& owner)
{
    current_ = 0;
    requested_ = 0;
    previous_ = -1;
    slots_[0].Clear();
    owner.StoreSlotSettings(slots_[0], true);
    for (int32_t i = 1; i < SlotCount; ++i)
        slots_[i].Assign(slots_[0]);
}

void KSettingsSlots::Store(KXMLStorage& context)
{
    KXMLItem* item = context.GetCurrentItem();
    if (item == nullptr)
        return;
    const KString indexName("PresetIndex");
    if (context.IsStoring())
    {
        item->SetAttributeInt(indexName, current_);
    }
    else
    {
        // Host data: an index outside the eight slots keeps the current one.
        const int32_t loaded = KPluginStateDocument::ReadInt(*item, indexName, current_);
        if (loaded >= 0 && loaded < SlotCount)
            current_ = loaded;
    }
    requested_ = current_;

    for (int32_t i = 0; i < SlotCount; ++i)
    {
        if (i == current_)
            continue;
        KString name("Preset");
        name += KStringUtils::IntToText(i);
        if (context.IsStoring())
        {
            KXMLItem* child = item->ObtainSubItem(name);
            child->Assign(slots_[i]);
            child->SetName(name);
        }
        else if (const KXMLItem* child = item->FindSubItem(name))
        {
            slots_[i].Assign(*child);
        }
    }
}

void KSettingsSlots::SetRequested(int32_t index) { requested_ = std::clamp(index, 0, SlotCount - 1); }

bool KSettingsSlots::Switch(KSettingsSlotsOwner& owner)
{
    if (requested_ == current_)
        return false;
    const int32_t target = requested_;
    KXMLItem live(KString("settings"));
    owner.StoreSlotSettings(live, true);
    slots_[current_].Assign(live);
    try
    {
        owner.StoreSlotSettings(slots_[target], false);
    }
    catch (...)
    {
        // The slot that stays current gets back the state it had.
        requested_ = current_;
        KGuarded("KSettingsSlots::Switch", [&] { owner.StoreSlotSettings(slots_[current_], false); });
        throw;
    }
    previous_ = current_;
    current_ = target;
    owner.SlotLoaded();
    return true;
}

bool KSettingsSlots::SelectProgram(KSettingsSlotsOwner& owner, int32_t program)
{
    SetRequested(((program % SlotCount) + SlotCount) % SlotCount);
    return Switch(owner);
}

bool KSettingsSlots::SwitchBack(KSettingsSlotsOwner& owner)
{
    SetRequested(previous_ >= 0 ? previous_ : 1);
    return Switch(owner);
}
