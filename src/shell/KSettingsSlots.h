// KSettingsSlots: the eight complete settings of the plug-in kept side by side (A to H). One slot
// is current: the live state of the plug-in stands for it, its element is only refreshed when the
// user switches away. Each element holds what the owner's StoreSettings writes.
#pragma once

#include <cstdint>
#include <vector>

#include "core/KString.h"
#include "io/KXMLItem.h"

class KAudioPlugin;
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

    // [host set-up] Every slot becomes the live state; current and requested 0, no previous slot.
    void Fill(KSettingsSlotsOwner& owner);

    // [any thread] "PresetIndex" and the "Preset<i>" children of the other seven slots. On load a
    // child that is missing keeps that slot; an index outside 0..7 keeps the current slot. The
    // requested slot follows the current one in both directions.
    void Store(KXMLStorage& context);

    // Clamped to 0..7.
    void SetRequested(int32_t index);
    // [user-interface] Switches to the requested slot: the live state into the current slot, then
    // the requested slot loaded. Nothing when it is the current one. When the load fails the
    // indices stay and the previous live state is loaded back. True when it switched.
    bool Switch(KSettingsSlotsOwner& owner);
    // Requests the slot of a MIDI program (modulo 8) and switches.
    bool SelectProgram(KSettingsSlotsOwner& owner, int32_t program);
    // The "A/B" command: back to the previous slot, B when there is none.
    bool SwitchBack(KSettingsSlotsOwner& owner);
    // The current slot's element gets the live state (before a morph reads the corners).
    void StoreLiveIntoCurrent(KSettingsSlotsOwner& owner);
    // The live state becomes the given slot's (clamped to 0..7) without storing or loading:
    // the slot left keeps what its element holds. For a morph kept in another slot.
    void MoveLiveStateTo(int32_t index);

    int32_t GetCurrent() const { return current_; }
    int32_t GetRequested() const { return requested_; }
    // The requested slot as the editor's slot selector edits it (the selector clamps it to 0..7).
    int32_t* RequestedVariable() { return &requested_; }
    int32_t GetPrevious() const { return previous_; }
    KXMLItem& GetSlot(int32_t index) { return slots_[index]; }
    const KXMLItem& GetSlot(int32_t index) const { return slots_[index]; }

private:
    KXMLItem slots_[SlotCount];
    int32_t current_ = 0;
    int32_t requested_ = 0;
    int32_t previous_ = -1;
};

// The model of the A/B/C/D morph: every host parameter mixed between the settings of the slots
// A to D by a position (x, y) in 0..1 (x from the A/C side to the B/D side, y from the A/B side
// to the C/D side). One instance serves one run of the morph editor, on the user-interface
// thread.
class KSettingsMorph
{
public:
    // A mixed value closer than this to the live value is not set.
    static constexpr double Tolerance = 0.00001;

    KSettingsMorph(KSettingsSlots& slots, KSettingsSlotsOwner& owner, KAudioPlugin& plugin);
    KSettingsMorph(const KSettingsMorph&) = delete;
    KSettingsMorph& operator=(const KSettingsMorph&) = delete;

    // Where the handle starts for a slot: A (0, 0), B (1, 0), C (0, 1), D (1, 1), else the centre.
    static void StartPosition(int32_t slot, double& x, double& y);
    // ((1 - y)·A + y·C)·(1 - x) + x·((1 - y)·B + y·D).
    static double Mix(double a, double b, double c, double d, double x, double y);

    // [user-interface] The current slot and the backup take the live state; the normalised value
    // of every host parameter is read in each of the slots A to D; then the live state is loaded
    // back. When a corner cannot be loaded, the live state is loaded back and the failure raised.
    void Open();
    // [user-interface] Every parameter whose mixed value at (x, y) (each clamped to 0..1) differs
    // from its live value is set and sent to the host, under the processing lock; then the
    // processing follows and the editor is laid out again. Answers the number of parameters set.
    int32_t MoveTo(double x, double y);
    // [user-interface] Any result but OK: the settings from before the morph come back.
    void Cancel();

    double GetX() const { return x_; }
    double GetY() const { return y_; }
    int32_t GetParameterCount() const { return static_cast<int32_t>(corners_.size() / 4); }
    // Corner k (0..3 = A..D) of a parameter.
    double GetCorner(int32_t parameter, int32_t k) const { return corners_[size_t(parameter) * 4 + size_t(k)]; }

private:
    KSettingsSlots& slots_;
    KSettingsSlotsOwner& owner_;
    KAudioPlugin& plugin_;
    double x_ = 0.5;
    double y_ = 0.5;
    std::vector<double> corners_;
    KXMLItem backup_{KString("settings")};
};
