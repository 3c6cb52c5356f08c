/*
 * Condenses each audio block into a decaying squared level, a held peak and a maximum, and
 * converts these to bar positions. ProcessPeak and ProcessGain bring their input into range and
 * both end in Move, which applies the coefficients SetSampleRate stored. Levels and holds belong
 * to a channel, but the maximum is shared by all of them. Since the atomics are relaxed and
 * independent, a reader may combine a level from one block with a hold from another.
 */
#include "equalizer/KPeakMeterBallistics.h"

#include <algorithm>
#include <cmath>

namespace
{
static_assert(std::atomic<double>::is_always_lock_free, "the meters' shared values must not lock");
static_assert(std::atomic<int32_t>::is_always_lock_free, "the meters' shared values must not lock");

// Below this a gain counts as silence on the dB scale (its logarithm would run away).
constexpr double SmallestGain = 1e-10;

double DecibelPosition(double gain, double range)
{
    // The negated comparisons also catch NaN, and a range of 0 never reaches the division below.
    if (!(gain > SmallestGain) || !(range < 0.0))
        return 0.0;
    // Gain 0.1 is -20 dB; with a range of -40 that is (-20 + 40) / 40 = 0.5, half way up.
    return std::clamp((20.0 * std::log10(gain) - range) / (0.0 - range), 0.0, 1.0);
}

}  // namespace

KPeakMeterBallistics::KPeakMeterBallistics()
{
    const double c = std::exp(-1.0 / double(DefaultHoldSamples));
    for (Channel& channel : channels_)
    {
        channel.decay.store(c, std::memory_order_relaxed);
        channel.complement.store(1.0 - c, std::memory_order_relaxed);
    }
}

void KPeakMeterBallistics::SetSampleRate(double rate)
{
    const double t = ReleaseSeconds * rate;
    // A zero or non-finite t gets the coefficient 0 instead of a division by zero; 48000 gives t =
    // 14400.
    const double c = std::fabs(t) < 1e-50 || !std::isfinite(t) ? 0.0 : std::exp(-1.0 / t);
    // A rate beyond what an int counts (or no number) keeps the hold of the largest count.
    const double holdSamples = HoldSeconds * rate;
    // NaN fails the first test and gives 0, with which the hold simply follows each block; 48000
    // gives 96000 samples. The upper limit is tested before the cast, which could not represent a
    // larger value.
    const int32_t hold = !(holdSamples > 0.0) ? 0 : holdSamples >= 2147483647.0 ? 2147483647 : int32_t(holdSamples);
    for (Channel& channel : channels_)
    {
        channel.decay.store(c, std::memory_order_relaxed);
        channel.complement.store(1.0 - c, std::memory_order_relaxed);
        channel.holdTime.store(hold, std::memory_order_relaxed);
    }
}

void KPeakMeterBallistics::Move(Channel& channel, double x, int32_t samples)
{
    const int32_t n = std::max(samples, 0);
    // Raising the per-sample factor to the power n applies a whole block's decay in one step.
    const double decayed = Load(channel.level) * std::pow(Load(channel.decay), double(n));
    // The bias goes in after the comparison, so no level written here is below it or sinks into
    // denormal numbers.
    channel.level.store(std::max(x * x, decayed) + LevelBias, std::memory_order_relaxed);

    if (x > Load(channel.hold))
    {
        channel.hold.store(x, std::memory_order_relaxed);
        channel.holdCounter.store(0, std::memory_order_relaxed);
    }
    else
    {
        // The sum is made in 64 bits because the counter plus a block may exceed an int; it is
        // narrowed only when below holdTime. A peak equal to the hold also lands here, so a steady
        // signal does not restart the count.
        const int64_t counted = int64_t(channel.holdCounter.load(std::memory_order_relaxed)) + n;
        if (counted >= channel.holdTime.load(std::memory_order_relaxed))
        {
            channel.hold.store(x, std::memory_order_relaxed);
            channel.holdCounter.store(0, std::memory_order_relaxed);
        }
        else
            channel.holdCounter.store(int32_t(counted), std::memory_order_relaxed);
    }

    if (x > Load(maximum_))
        maximum_.store(x, std::memory_order_relaxed);
}

void KPeakMeterBallistics::ProcessPeak(int32_t channel, double peak, int32_t samples)
{
    if (channel < 0 || channel >= MaxChannels)
        return;
    Move(channels_[channel], peak >= 0.0 ? peak : 0.0, samples);
}

void KPeakMeterBallistics::ProcessGain(int32_t channel, double gain, int32_t samples)
{
    if (channel < 0 || channel >= MaxChannels)
        return;
    // A NaN gain fails the comparison below and counts as no reduction; a negative gain is limited
    // to a reduction of 1.
    const double reduction = 1.0 - gain;
    Move(channels_[channel], reduction > 0.0 ? std::min(reduction, 1.0) : 0.0, samples);
}

void KPeakMeterBallistics::ResetLevels()
{
    // Coefficients, hold times and the maximum stay as they are.
    for (Channel& channel : channels_)
    {
        channel.level.store(0.0, std::memory_order_relaxed);
        channel.hold.store(0.0, std::memory_order_relaxed);
        channel.holdCounter.store(0, std::memory_order_relaxed);
    }
}

// Peak 0.25 is stored as level 0.0625, whose fourth root is 0.5, the same height PeakHoldBar gives
// for a hold of 0.25.
double KPeakMeterBallistics::PeakBar(double level) { return std::sqrt(std::sqrt(std::max(level, 0.0))); }

double KPeakMeterBallistics::PeakHoldBar(double hold) { return std::sqrt(std::max(hold, 0.0)); }

// The level carries a tiny bias: a full reduction may lie a hair beyond 1, which is the bottom.
double KPeakMeterBallistics::ReductionBar(double level)
{
    return std::sqrt(std::max(1.0 - std::sqrt(std::max(level, 0.0)), 0.0));
}

double KPeakMeterBallistics::ReductionHoldBar(double hold) { return std::sqrt(std::max(1.0 - hold, 0.0)); }

double KPeakMeterBallistics::LogReductionBar(double level, double range)
{
    return DecibelPosition(1.0 - std::sqrt(std::max(level, 0.0)), range);
}

double KPeakMeterBallistics::LogReductionHoldBar(double hold, double range)
{
    return DecibelPosition(1.0 - hold, range);
}
