// The equalizer's output stage, run over every output channel after the
// processing modes: the output gain (ramped across a block whenever it changed,
// so a gain step never clicks) and the soft saturation (the sine knee at
// threshold 0 with an even-order weight of 0.8, mixed by the parameter's amount).
#pragma once

#include <cstdint>

#include "dsp/KSoftSaturation.h"

class KEqualizerOutputStage
{
public:
    static constexpr double EvenWeight = 0.8;

    // The saturation is set up with curve type 0 and threshold 0; the applied
    // gain starts at 0 dB.
    KEqualizerOutputStage();

    // [audio & plug-in lock held] gainDb and saturation point to the
    // effect's current parameter values, null when it has no such parameter.
    // Gain: when it moved by 1e-50 dB or more since the last block, the channels
    // are multiplied by a gain going linearly from the last value to the new one
    // over the block; otherwise by the constant gain unless it is 1. A gain that
    // is not a finite number counts as 0 dB. Saturation: an amount v above 1e-20
    // (clamped to 1) mixes the shaped signal by v with the dry signal by 1 - v.
    // Allocates nothing.
    void Process(float* const* outputs, int32_t n, int32_t channelCount, const double* gainDb,
                 const double* saturation);

    // The gain applied at the end of the last block, in dB.
    double GetAppliedGain() const { return appliedGainDb; }
    // Forgets the gain history: the next block starts at gainDb without a ramp.
    void ResetGain(double gainDb);

    KSoftSaturation saturation;

private:
    double appliedGainDb = 0.0;
};
