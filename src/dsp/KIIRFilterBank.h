// Fixed banks of per-channel filter states that filter owners release whenever they
// set up again: a two-section record, a four-slot set of three sections each, a
// ten-section set and a bank of eight two-section records (one per channel).
//
// Releasing a state forgets its taps and memory (its next use starts from silence
// with the section's current taps) and zeroes its delay area. Nothing here allocates.
#pragma once

#include <cstdint>

#include "dsp/KAudioFilters.h"

// The states of a two-section cascade on one channel.
struct KIIRFilter
{
    static constexpr int32_t StateCount = 2;

    KAudioFilters::FilterState states[StateCount];

    void FreeStates();
};

// Four filter slots of three sections each, with two delay words per slot.
struct KIIRFilterSet4
{
    static constexpr int32_t SlotCount = 4;

    struct Slot
    {
        KAudioFilters::FilterState states[3];
        int32_t delay[2] = {0, 0};
    };

    Slot slots[SlotCount];

    void FreeStates();
};

// The states of a cascade of up to ten sections on one channel.
struct KIIRFilterSet10
{
    static constexpr int32_t StateCount = 10;

    KAudioFilters::FilterState states[StateCount];

    void FreeStates();
};

// One two-section record per channel, for up to eight channels.
class KIIRFilterBank
{
public:
    static constexpr int32_t ChannelCount = 8;

    KIIRFilterBank() = default;
    ~KIIRFilterBank();
    KIIRFilterBank(const KIIRFilterBank&) = delete;
    KIIRFilterBank& operator=(const KIIRFilterBank&) = delete;

    // Releases the states of every channel.
    void Release();

    // Channel c's record; c must lie in 0 .. ChannelCount - 1.
    KIIRFilter& operator[](int32_t c) { return records[c]; }
    const KIIRFilter& operator[](int32_t c) const { return records[c]; }

private:
    KIIRFilter records[ChannelCount];
};
