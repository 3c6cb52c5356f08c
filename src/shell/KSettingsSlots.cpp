/*
 * Keeps eight settings elements beside the plug-in's live state and moves that state between them
 * through the owner's StoreSlotSettings. Switch saves the live state into the slot being left,
 * loads the target, and changes the current index only after the load has succeeded. The morph
 * works on the same slots: Open loads slots 0 to 3 in turn and samples the parameters into a
 * table, MoveTo mixes that table into the live parameters, and Cancel loads the backup that Open
 * took. Open therefore has to run before MoveTo or Cancel.
 */
#include "shell/KSettingsSlots.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "core/KLock.h"
#include "core/KStringUtils.h"
#include "plugin/KAudioPlugin.h"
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
    // The other slots copy the first element, so all eight start from one snapshot and the owner
    // is asked only once.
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
        // The current slot's child is neither written nor read: with index 2 the children are
        // Preset0, Preset1 and Preset3 to Preset7. The index must be settled before this loop,
        // because the test depends on it.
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
    // Collected in a local element first: when storing raises, the current slot still holds its
    // former content.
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
        KGuarded(KHere(), [&] { owner.StoreSlotSettings(slots_[current_], false); });
        throw;
    }
    previous_ = current_;
    current_ = target;
    // Comes after the index change, so an owner that asks for the current slot here gets the new
    // one.
    owner.SlotLoaded();
    return true;
}

bool KSettingsSlots::SelectProgram(KSettingsSlotsOwner& owner, int32_t program)
{
    // The result of % takes the sign of the dividend, so 8 is added and % applied again: program
    // -1 gives -1, then 7; program 10 gives 2, then 10, then 2.
    SetRequested(((program % SlotCount) + SlotCount) % SlotCount);
    return Switch(owner);
}

bool KSettingsSlots::SwitchBack(KSettingsSlotsOwner& owner)
{
    // Switch records the slot it leaves as the previous one, so repeated calls go to and fro
    // between two slots.
    SetRequested(previous_ >= 0 ? previous_ : 1);
    return Switch(owner);
}

void KSettingsSlots::StoreLiveIntoCurrent(KSettingsSlotsOwner& owner)
{
    KXMLItem live(KString("settings"));
    owner.StoreSlotSettings(live, true);
    slots_[current_].Assign(live);
}

void KSettingsSlots::MoveLiveStateTo(int32_t index)
{
    const int32_t target = std::clamp(index, 0, SlotCount - 1);
    if (target == current_)
        return;
    previous_ = current_;
    current_ = target;
    // The request must follow, or the next Switch would see a difference and load another slot
    // over the live state.
    requested_ = target;
}

// ---------------------------------------------------------------- morph

KSettingsMorph::KSettingsMorph(KSettingsSlots& slots, KSettingsSlotsOwner& owner, KAudioPlugin& plugin)
    : slots_(slots), owner_(owner), plugin_(plugin)
{
    StartPosition(slots_.GetCurrent(), x_, y_);
}

void KSettingsMorph::StartPosition(int32_t slot, double& x, double& y)
{
    switch (slot)
    {
    case 0:
        x = 0.0;
        y = 0.0;
        break;
    case 1:
        x = 1.0;
        y = 0.0;
        break;
    case 2:
        x = 0.0;
        y = 1.0;
        break;
    case 3:
        x = 1.0;
        y = 1.0;
        break;
    default:
        x = 0.5;
        y = 0.5;
        break;
    }
}

double KSettingsMorph::Mix(double a, double b, double c, double d, double x, double y)
{
    // The four weights add up to 1, so inside the field the result stays between the smallest and
    // largest corner. With a = 0, b = 1, c = 0.5, d = 1 at (0.25, 0.5): 0.25 * 0.75 + 0.25 * 1 =
    // 0.4375.
    return ((1.0 - y) * a + y * c) * (1.0 - x) + x * ((1.0 - y) * b + y * d);
}

void KSettingsMorph::Open()
{
    StartPosition(slots_.GetCurrent(), x_, y_);
    // The current slot may be a corner: it shows the live state, not what it held when it was
    // switched to.
    slots_.StoreLiveIntoCurrent(owner_);
    backup_.Clear();
    owner_.StoreSlotSettings(backup_, true);

    const int32_t count = std::max(plugin_.GetParameterCount(), 0);
    // Four neighbouring values per parameter, in the order A to D that Mix expects; parameter 2
    // takes entries 8 to 11.
    corners_.assign(size_t(count) * 4, 0.0);
    try
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            owner_.StoreSlotSettings(slots_.GetSlot(k), false);
            for (int32_t i = 0; i < count; ++i)
                corners_[size_t(i) * 4 + size_t(k)] = plugin_.GetParameter(i);
        }
    }
    catch (...)
    {
        KGuarded(KHere(), [&] { owner_.StoreSlotSettings(backup_, false); });
        throw;
    }
    owner_.StoreSlotSettings(backup_, false);
}

int32_t KSettingsMorph::MoveTo(double x, double y)
{
    // A position from outside (a drag beyond the field) never extrapolates.
    x_ = std::isnan(x) ? x_ : std::clamp(x, 0.0, 1.0);
    // NaN passes through std::clamp unchanged, so it is caught first and the last coordinate
    // stays.
    y_ = std::isnan(y) ? y_ : std::clamp(y, 0.0, 1.0);
    int32_t set = 0;
    {
        KScopedLock hold(plugin_.processingLock);
        // The parameter count may have changed since Open: only those with corners move.
        const int32_t count = std::min(GetParameterCount(), plugin_.GetParameterCount());
        for (int32_t i = 0; i < count; ++i)
        {
            const double* c = &corners_[size_t(i) * 4];
            const double v = Mix(c[0], c[1], c[2], c[3], x_, y_);
            // Compared with the live value, not the last mixed one, so a parameter already in
            // place causes no automation.
            if (std::fabs(v - plugin_.GetParameter(i)) > Tolerance)
            {
                plugin_.SetParameter(i, v, false);
                plugin_.SendAutomationToHost(i, v);
                ++set;
            }
        }
    }
    // The processing lock is released by now, and the editor lock is taken only afterwards, so
    // this method never holds both.
    plugin_.ParametersChanged();
    {
        KScopedLock hold(plugin_.editorLock);
        if (plugin_.editor != nullptr)
            plugin_.editor->UpdateLayout();
    }
    return set;
}

void KSettingsMorph::Cancel()
{
    owner_.StoreSlotSettings(backup_, false);
    // The host heard of every morphed value: it must hear of the restored ones too, or it keeps
    // (and a VST3 host hands its processor) the values the cancel took back.
    owner_.SlotLoaded();
}
