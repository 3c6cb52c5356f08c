/*
 * Matches output loudness to input loudness, block by block. MeasureInput and ApplyOutput both
 * reduce their channels to one power curve through MeasureChannels and feed it to a moving
 * average; ApplyOutput then derives the gain from the two means and ramps the output towards it.
 * Init has to run first, since it sizes the windows, designs the filters and fixes the delay. For
 * each block, the input is measured before the output is scaled. Both measurements share the same
 * two work buffers, so each result is added to its window before the next one starts.
 */
#include "dsp/KGainCompensation.h"

#include <algorithm>
#include <cmath>

#include "platform/signal/KSignalVector.h"

// ---------------------------------------------------------------- FilterCascade2

void KAudioFilters::FilterCascade2::Process(FilterState* states, const float* src, float* dst, int n) const
{
    const int used = std::clamp(count, 0, Capacity);
    if (used == 0)
    {
        if (src != dst && n > 0)
            KSignal::Move(src, dst, n);
        return;
    }
    // Only the first section reads src; the later ones filter dst in place, so their order matters
    // to the stored states.
    sections[0].Process(states[0], src, dst, n);
    for (int i = 1; i < used; ++i)
        sections[i].Process(states[i], dst, dst, n);
}

// ---------------------------------------------------------------- KMovingPower

void KMovingPower::SetLength(double x)
{
    int32_t length = 1;
    // A NaN fails both comparisons and keeps the length of 1; 17640.9 gives 17640.
    if (x >= MaxLength)
        length = MaxLength;
    else if (x >= 1.0)
        length = static_cast<int32_t>(std::floor(x));
    if (ring.Count() != length)
    {
        ring.Clear();
        ring.AddRepeated(length, 0.0f);
    }
    // Set even when the length stays the same, which undoes the scale of 1 left by
    // SetInputWithoutMeasuring.
    scale = 1.0 / length;
    Clear();
}

void KMovingPower::Clear()
{
    KSignal::Zero(ring.Items(), ring.Count());
    index = 0;
    sum = 0.0;
}

void KMovingPower::Add(const float* values, int32_t n)
{
    const int32_t length = ring.Count();
    if (n <= 0 || length <= 0)
        return;
    float* r = ring.Items();
    // The newest values are stored oldest first, so index 0 is again the slot to be replaced next.
    if (n >= length)
    {
        const float* last = values + (n - length);
        double s = 0.0;
        for (int32_t i = 0; i < length; ++i)
        {
            r[i] = last[i];
            s += last[i];
        }
        sum = s;
        index = 0;
        return;
    }
    double s = sum;
    int32_t k = index;
    for (int32_t i = 0; i < n; ++i)
    {
        // The oldest value leaves the sum before its slot is overwritten. For a ring of 1, 2, 3
        // with index 0 and sum 6, adding 5 gives 6 - 1 + 5 = 10 and index 1.
        s -= r[k];
        r[k] = values[i];
        s += values[i];
        if (++k == length)
            k = 0;
    }
    sum = s;
    index = k;
}

double KMovingPower::Mean() const
{
    const double m = sum * scale;
    return m > 0.0 ? m : 0.0;
}

// ---------------------------------------------------------------- KGainCompensation

const double KGainCompensation::WeightingTrim = std::pow(10.0, 0.00216);

KGainCompensation::KGainCompensation()
{
    // One-value windows let Add and Mean work before Init has run.
    inputPower.SetLength(1.0);
    outputPower.SetLength(1.0);
}

KGainCompensation::~KGainCompensation() = default;

void KGainCompensation::DesignWeighting(double fs)
{
    using namespace KAudioFilters;
    // ω0 = 2π·1501.5 / fs, α = sin ω0 / (2·0.7072), A = 10^(4/40).
    weighting.sections[0].SetParameters(HighShelf, 4.0, 1501.5, fs, 0.7072);
    // ω0 = 2π·38.05 / fs, α = sin ω0 / (2·0.5), A = 1.
    weighting.sections[1].SetParameters(HighPass, 0.0, 38.05, fs, 0.5);
    Filter<double>& hp = weighting.sections[1];
    // Scaling all three feed-forward taps by about 1.004986 raises the section's level without
    // moving its poles. This has to follow SetParameters, which sets those taps.
    hp.b0 *= WeightingTrim;
    hp.b1 *= WeightingTrim;
    hp.b2 *= WeightingTrim;
    ++hp.serial;  // states take the trimmed taps
    weighting.count = 2;
}

void KGainCompensation::Init(double fs, int32_t channelCount)
{
    sampleRate = fs;
    channels = std::clamp(channelCount, 0, MaxChannels);
    // An unusable rate counts as 0, which leaves windows of one value and no warm-up.
    const double rate = (std::isfinite(fs) && fs > 0.0) ? fs : 0.0;
    inputPower.SetLength(rate * window);
    outputPower.SetLength(rate * window);
    if (weighted)
    {
        DesignWeighting(fs);
        inputStates.Release();
        outputStates.Release();
    }
    // The lines are set (or emptied) every time, so that what MeasureInput does
    // follows this set-up and not a latency written since.
    delaying = latency > 0;
    for (KFloatRingBuffer& line : delays)
        line.SetLength(delaying ? latency : 0);
    lastGain = 0.0;
    const double warmUp = std::floor(2.0 * rate);
    // Limited before the cast, because a double beyond the int32_t range cannot be converted;
    // 44100 Hz gives 88200 samples.
    holdOff = warmUp < 2147483647.0 ? static_cast<int32_t>(warmUp) : 2147483647;
}

void KGainCompensation::Reserve(int32_t n) { Grow(n); }

void KGainCompensation::Grow(int32_t n)
{
    if (power.Count() < n)
        power.AddRepeated(n - power.Count(), 0.0f);
    if (scratch.Count() < n)
        scratch.AddRepeated(n - scratch.Count(), 0.0f);
}

void KGainCompensation::MeasureChannels(const float* const* blocks, int32_t n, int32_t count, KIIRFilterBank& states,
                                        bool delayed)
{
    // Growing may move the storage, so the pointers are fetched afterwards.
    Grow(n);
    float* p = power.Items();
    float* work = scratch.Items();
    // Channels beyond the eighth have no states or delay lines: they are not measured.
    const int32_t measured = std::min(count, MaxChannels);
    KSignal::Zero(p, n);
    for (int32_t c = 0; c < measured; ++c)
    {
        // Each stage reads x, writes to work and then points x at work, so the caller's block is
        // never modified and any stage can be skipped.
        const float* x = blocks != nullptr ? blocks[c] : nullptr;
        if (x == nullptr)
        {
            // A missing channel is silence; the delay line still advances.
            KSignal::Zero(work, n);
            x = work;
        }
        if (delayed)
        {
            delays[c].Delay(x, work, n);
            x = work;
        }
        if (weighted)
        {
            weighting.Process(states[c].states, x, work, n);
            x = work;
        }
        KSignal::AddProduct(x, x, p, n);
    }
    // Missing channels still count in the divisor: with two channels, one of them null, the
    // other's power is halved. The callers ensure that count is at least 1.
    KSignal::MulConst(static_cast<float>(1.0 / measured), p, n);
}

void KGainCompensation::MeasureInput(const float* const* inputs, int32_t n, int32_t channelCount)
{
    if (n <= 0 || channelCount <= 0)
        return;
    MeasureChannels(inputs, n, channelCount, inputStates, delaying);
    inputPower.Add(power.Items(), n);
}

void KGainCompensation::SetInputWithoutMeasuring()
{
    // Mean now answers 0.05 without touching the ring; the next Init restores the real scale and
    // sum.
    inputPower.sum = 0.05;
    inputPower.scale = 1.0;
}

void KGainCompensation::ApplyOutput(float* const* outputs, int32_t n, int32_t channelCount)
{
    if (n <= 0 || channelCount <= 0 || outputs == nullptr)
        return;
    // Measured before the gain is applied, so the gain does not feed back into its own
    // calculation.
    MeasureChannels(outputs, n, channelCount, outputStates, false);
    outputPower.Add(power.Items(), n);

    const double in = inputPower.Mean();
    const double out = outputPower.Mean();
    double g = 1.0;
    // An input mean of 0.04 against an output mean of 0.01 gives sqrt(4) = 2, which the warm-up
    // below would cut to 1.
    if (out >= SilentPower)
        g = std::clamp(std::sqrt(in / out), MinGain, MaxGain);
    if (holdOff > 0)
    {
        // Subtracting at most what is left keeps the counter from going negative; the block that
        // uses up the warm-up is still capped.
        holdOff -= std::min(holdOff, n);
        g = std::min(g, 1.0);
    }

    // Gains held in single precision: g_0 = previous gain, g_(i+1) = g_i + step.
    const float start = static_cast<float>(lastGain);
    // From 0 to 1 over 4 samples the step is 0.25 and the factors are 0, 0.25, 0.5 and 0.75; the
    // next block starts at 1.
    const float step = static_cast<float>((g - lastGain) / n);
    for (int32_t c = 0; c < channelCount; ++c)
    {
        float* y = outputs[c];
        if (y == nullptr)
            continue;
        // A flat ramp needs one constant factor, and none at all when that factor is 1.
        if (std::fabs(step) < 1e-20f)
        {
            if (std::fabs(start - 1.0f) >= 1e-20f)
                KSignal::MulConst(start, y, n);
            continue;
        }
        float gi = start;
        for (int32_t i = 0; i < n; ++i)
        {
            y[i] *= gi;
            gi += step;
        }
    }
    // The target itself is kept, not the accumulated gi, so rounding in the ramp does not carry
    // over into the next block.
    lastGain = g;
}
