// KSettingsSlots: the eight complete settings of the plug-in kept side by side (A to H). One slot
// is current: the live state of the plug-in stands for it, its element is only refreshed when the
// user switches away. Each element holds what the owner's StoreSettings writes.
#pragma once

#include <cstdint>

#include "core/KString.h"
#include "io/KXmlElement.h"

class KXMLStorage;

// What the slots need of the plug-in that owns them.
class KSettingsSlotsOwner
{
public:
    virtual ~KSettingsSlotsOwner() = default;
    // The live settings into (storing) or from (loading) the element; raises on failure.
    virtual void StoreSlotSettings(KXMLItem& element, bool storing) = 0;
    // Every parameter to the host after a slot was loaded.
    virtual void SlotLoaded() {}
};

class KSettingsSlots
{
public:
    static constexpr int32_t SlotCount = 8;

    KSettingsSlots();
    KSettingsSlots(const KSettingsSlots&) = delete;
    KSettingsSlots& operator=(const KSettingsSlots&) = delete;

    // 'A' + index.
    static KString SlotLetter(int32_t index);

    // Every slot becomes the live state; current and requested 0, no previous slot.
    void Fill(KSettingsSlotsOwner& owner);

    // "PresetIndex" and the "Preset<i>" children of the other seven slots. On load a child that is
    // missing keeps that slot; an index outside 0..7 keeps the current slot. The requested slot
    // follows the current one in both directions.
    void Store(KXMLStorage& context);

    // Clamped to 0..7.
    void SetRequested(int32_t index);
    // Switches to the requested slot: the live state into the current slot, then the requested
    // slot loaded. Nothing when it is the current one. When the load fails the indices stay and
    // the previous live state is loaded back. True when it switched.
    bool Switch(KSettingsSlotsOwner& owner);
    // Requests the slot of a MIDI program (modulo 8) and switches.
    bool SelectProgram(KSettingsSlotsOwner& owner, int32_t program);
    // The "A/B" command: back to the previous slot, B when there is none.
    bool SwitchBack(KSettingsSlotsOwner& owner);

    int32_t GetCurrent() const { return current_; }
    int32_t GetRequested() const { return requested_; }
    int32_t GetPrevious() const { return previous_; }
    KXMLItem& GetSlot(int32_t index) { return slots_[index]; }
    const KXMLItem& GetSlot(int32_t index) const { return slots_[index]; }

private:
    KXMLItem slots_[SlotCount];
    int32_t current_ = 0;
    int32_t requested_ = 0;
    int32_t previous_ = -1;
};
