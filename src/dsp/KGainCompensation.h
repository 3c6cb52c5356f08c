// KGainCompensation: keeps the loudness of the effect's output equal to that of its
// input. Both sides are weighted (a shelf and a high-pass after the K-weighting of
// ITU-R BS.1770), squared, averaged over the channels and over a moving window of
// 0.4 s; the output is scaled by sqrt(input power / output power), limited to
// 0.01 .. 100 and to at most 1 during the first two seconds, with a linear ramp per
// block. The input is delayed by the plug-in's latency so that both sides line up.
//
// Threads: Init and Reserve belong to set-up (they allocate); MeasureInput and
// ApplyOutput run on the audio thread and allocate nothing for blocks up to the
// reserved length.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "dsp/KAudioFilters.h"
#include "dsp/KFloatRingBuffer.h"
#include "dsp/KIIRFilterBank.h"

namespace KAudioFilters
{

// A cascade of at most two sections in double precision.
struct FilterCascade2
{
    static constexpr int32_t Capacity = 2;

    Filter<double> sections[Capacity];
    int32_t count = Capacity;

    // As FilterCascade::Process: section i runs with states[i], the first from src to
    // dst, the second in place; with no sections dst gets a copy of src.
    void Process(FilterState* states, const float* src, float* dst, int n) const;
};

}  // namespace KAudioFilters

// A moving sum over the last L values; the mean is sum · scale.
class KMovingPower
{
public:
    // Longest window (about 5 minutes at 192 kHz); longer requests are cut to it.
    static constexpr int32_t MaxLength = 1 << 26;

    // [host set-up] L = max(1, floor(x)) (at most MaxLength; 1 for a value that is not a
    // number); the ring is zeroed, index 0, sum 0, scale 1 / L.
    void SetLength(double x);
    // Zeroes the ring and the sum; index 0.
    void Clear();

    // [audio] Adds n values. A block of at least L values replaces the window and
    // recomputes the sum exactly, which also removes accumulated rounding.
    void Add(const float* values, int32_t n);

    // sum · scale, never below 0 (rounding of the running sum can leave it a little
    // negative after loud input turned silent).
    double Mean() const;
    int32_t Length() const { return ring.Count(); }

    int32_t index = 0;  // next ring slot
    double sum = 0.0;
    double scale = 1.0;  // 1 / L

private:
    KList<float> ring;
};

// The processing core's resizable windows are these moving sums (SetLength truncates towards
// zero, at least 1, and zeroes the window).
using KResizableFloatArray = KMovingPower;

class KGainCompensation
{
public:
    static constexpr int32_t MaxChannels = 8;
    static constexpr double MinGain = 0.01;
    static constexpr double MaxGain = 100.0;
    // Below this output power the gain is 1: silence must not ask for infinite gain.
    static constexpr double SilentPower = 1e-10;
    // Factor on the high-pass's feed-forward taps (10^0.00216).
    static const double WeightingTrim;

    KGainCompensation();
    ~KGainCompensation();
    KGainCompensation(const KGainCompensation&) = delete;
    KGainCompensation& operator=(const KGainCompensation&) = delete;

    // [host set-up] Designs the two weighting sections for sample rate fs: a high shelf at
    // 1501.5 Hz (Q 0.7072, +4 dB) and a high-pass at 38.05 Hz (Q 0.5) whose
    // feed-forward taps are scaled by 10^0.00216.
    void DesignWeighting(double fs);

    // [host set-up] Stores the rate and the channel count (at most 8 are measured), sets
    // both windows to window · rate samples and clears them, designs the weighting
    // and clears every channel's states (when weighting is on), gives every channel's
    // input delay line the latency (none when the latency is not positive), sets the
    // gain to 0 (the first block fades in) and the warm-up to 2 · rate samples.
    void Init(double sampleRate, int32_t channelCount);
    // [host set-up] Grows the work buffers for blocks of up to n samples.
    void Reserve(int32_t n);

    // [audio] Measures the input blocks (before the effect runs): each channel is
    // delayed by the latency and weighted; the mean of the channels' squares enters
    // the input window. Null channel pointers count as silence.
    void MeasureInput(const float* const* inputs, int32_t n, int32_t channelCount);
    // [audio] Measures the output blocks the same way, works out the new gain and
    // multiplies every output channel (all channelCount of them, also beyond the
    // eighth) by a ramp from the previous gain to the new one.
    void ApplyOutput(float* const* outputs, int32_t n, int32_t channelCount);
    // [audio] For a plug-in without inputs: the input side reads as a constant power
    // of 0.05.
    void SetInputWithoutMeasuring();

    // The gain reached at the end of the last block.
    double GetGain() const { return lastGain; }
    double GetSampleRate() const { return sampleRate; }
    int32_t GetChannelCount() const { return channels; }
    int32_t GetWarmUpLeft() const { return holdOff; }

    // The same operations under the names the toolkit uses.
    void SetSampleRate(double fs, int32_t channelCount) { Init(fs, channelCount); }
    void MatchOutput(float* const* outputs, int32_t n, int32_t channelCount) { ApplyOutput(outputs, n, channelCount); }

    KMovingPower inputPower;
    KMovingPower outputPower;
    KAudioFilters::FilterCascade2 weighting;
    KIIRFilterBank inputStates;
    KIIRFilterBank outputStates;
    // Input delay in host samples; the plug-in sets it before Init.
    int32_t latency = 0;
    // Averaging window in seconds.
    double window = 0.4;
    // Use the loudness weighting.
    bool weighted = true;

private:
    // Mean over the measured channels of the squared (weighted) signal into power.
    void MeasureChannels(const float* const* blocks, int32_t n, int32_t count, KIIRFilterBank& states, bool delayed);
    void Grow(int32_t n);

    KList<float> power;
    KList<float> scratch;
    KFloatRingBuffer delays[MaxChannels];
    int32_t holdOff = 0;
    double sampleRate = 0.0;
    int32_t channels = 0;
    double lastGain = 0.0;
    bool delaying = false;
};
