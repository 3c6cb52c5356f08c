#include "dsp/KPitchDetectorFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/signal/KSignalMath.h"
#include "platform/signal/KSignalVector.h"

namespace
{

constexpr double Pi = std::numbers::pi;
constexpr double LowestHz = 50.0;
constexpr double HighestHz = 2000.0;

// trunc(n · hz / rate) kept inside 0 .. limit, also for rates that would overflow an int.
int32_t BinOf(int32_t n, double hz, double rate, int32_t limit)
{
    if (!(rate > 0.0))
        return 0;
    const double bin = std::trunc(n * hz / rate);
    if (!(bin < limit))
        return limit;
    return bin < 0.0 ? 0 : static_cast<int32_t>(bin);
}

// Index of the largest of src[0 .. n - 1]; the first of equal values wins.
int32_t MaxIndexOf(const float* src, int32_t n)
{
    float value = 0.0f;
    int index = 0;
    KSignal::MaxIndex(src, n, &value, &index);
    return index;
}

}  // namespace

// ---------------------------------------------------------------- KPitchFFTBase

template <int32_t N>
void KPitchFFTBase<N>::Setup(double factor, double sampleRate, int32_t n)
{
    n = std::clamp(n, 0, N);
    hopFactor = factor;
    phaseStep = 2.0 * Pi / hopFactor;
    binWidth = sampleRate > 0.0 && n > 0 ? sampleRate / n : 0.0;
    firstBin = BinOf(n, LowestHz, sampleRate, n / 2);
    lastBin = std::min(n / 2 - 1, BinOf(n, HighestHz, sampleRate, n / 2));
    if (lastBin < 0)
        lastBin = 0;
    KSignal::Zero(previousPhase, BinCount);
}

template <int32_t N>
void KPitchFFTBase<N>::EstimateFrequencies(int32_t n, const float* spectrum)
{
    const int32_t pairs = std::clamp(n / 2, 0, BinCount);
    KSignal::Phase(spectrum, phases, pairs);
    const int32_t end = std::min(lastBin, pairs);
    for (int32_t k = firstBin; k < end; ++k)
    {
        double delta = phases[k] - previousPhase[k];
        previousPhase[k] = phases[k];
        delta -= k * phaseStep;
        // Back into -pi .. pi: the deviation from the bin's own advance.
        const int64_t wraps = (1 + static_cast<int64_t>(std::fabs(delta) / Pi)) / 2;
        if (delta > 0.0)
            delta -= 2.0 * Pi * static_cast<double>(wraps);
        else
            delta += 2.0 * Pi * static_cast<double>(wraps);
        estimates[k] = (k + delta * hopFactor / (2.0 * Pi)) * binWidth;
    }
    KSignal::Magnitude(spectrum, magnitudes, pairs);
}

template <int32_t N>
int32_t KPitchFFTBase<N>::PickPeak(int32_t n)
{
    if (n <= 1)
        return -1;
    const int32_t half = std::min(n / 2, BinCount);
    float* q = work;
    KSignal::Copy(magnitudes, q, half);
    float low = 0.0f;
    float high = 0.0f;
    KSignal::MinMax(q, half, &low, &high);
    if (!(high >= 1.0f) || lastBin <= firstBin || lastBin > half)
        return -1;

    // Keep only the local maxima: the falling flanks on both sides of each go to the floor.
    if (n > 5)
    {
        int32_t i = 1;
        while (i <= half - 2)
        {
            if (!(q[i] >= q[i - 1] && q[i] > q[i + 1]))
            {
                ++i;
                continue;
            }
            float previous = q[i];
            for (int32_t j = i - 1; j >= 0 && q[j] < previous; --j)
            {
                previous = q[j];
                q[j] = low;
            }
            previous = q[i];
            int32_t j = i + 1;
            for (; j < half && q[j] < previous; ++j)
            {
                previous = q[j];
                q[j] = low;
            }
            i = j;
        }
    }

    int32_t f = firstBin + MaxIndexOf(q + firstBin, lastBin - firstBin);

    // A further peak below: the strongest one may be an overtone. The harmonic product
    // over the plain magnitudes favours the bin whose multiples are strong too.
    const float below = f - 2 >= firstBin ? KSignal::Max(q + firstBin, f - 1 - firstBin) : 0.0f;
    if (f > firstBin && below >= 0.01f * q[f])
    {
        KSignal::Copy(magnitudes, q, half);
        const float threshold = 0.01f * q[f];
        int32_t lowest = f;
        for (int32_t k = f - 1; k >= firstBin; --k)
        {
            if (q[k] >= threshold)
                lowest = k;
            else
                q[k] = 0.0f;
        }
        f = lowest;
        int32_t k = f;
        for (; 4 * k < half; ++k)
            q[k] *= magnitudes[2 * k] * magnitudes[3 * k] * magnitudes[4 * k];
        if (k < half)
            KSignal::Zero(q + k, half - k);
    }

    f += MaxIndexOf(q + f, lastBin - f);

    // Octave check: half the pick wins when it holds a tenth of the pick's value. The
    // candidates stay inside the analysed bins, whose estimates are current.
    if (f >= 2 * firstBin)
    {
        const int32_t h = f / 2;
        const float t = 0.1f * q[f];
        const int32_t candidates[3] = {h, h + 1, h - 1};
        for (int32_t c : candidates)
            if (c >= firstBin && c >= 0 && q[c] >= t)
            {
                f = c;
                break;
            }
    }
    // The pick must be a peak of the magnitudes inside the analysed bins, or next to one,
    // which then stands for it: the phase advance measures a frequency without aliasing
    // only within one bin of it at the half-frame hop. A neighbour of a peak outside
    // the bins lies on the flank of a tone out of range and is no pick at all.
    const auto isPeak = [&](int32_t b) {
        return b >= firstBin && b < lastBin && b > 0 && b + 1 < half && magnitudes[b] >= magnitudes[b - 1] &&
               magnitudes[b] >= magnitudes[b + 1];
    };
    if (!isPeak(f))
    {
        const bool lower = isPeak(f - 1);
        const bool upper = isPeak(f + 1);
        if (!lower && !upper)
            return -1;
        f = lower && (!upper || magnitudes[f - 1] >= magnitudes[f + 1]) ? f - 1 : f + 1;
    }
    // It must also reach magnitude 1 and a tenth of the strongest bin outside the range:
    // a loud tone out there leaves only leakage and rounding noise inside.
    float outside = firstBin > 0 ? KSignal::Max(magnitudes, firstBin) : 0.0f;
    if (lastBin < half)
        outside = std::max(outside, KSignal::Max(magnitudes + lastBin, half - lastBin));
    return magnitudes[f] >= 1.0f && magnitudes[f] >= 0.1f * outside ? f : -1;
}

template class KPitchFFTBase<4096>;

// ---------------------------------------------------------------- KPitchDetectorFFT

KPitchDetectorFFT::KPitchDetectorFFT()
{
    if (GetFrameSize() != Size)
        SetFrameSize(Size);
    if (GetOverlapRatio() != 0.5)
        SetOverlapRatio(0.5);
    KAudioFFTReader::Prepare();
    Reset(sampleRate);
}

void KPitchDetectorFFT::Reset(double rate)
{
    sampleRate = rate;
    pitch = 0.0;
    lastCandidate = 0.0;
    counter = 0;
    havePhases = false;
    const int32_t hop = std::max(1, GetFrameSize() - GetKeep());
    slewActive = smoothing + 1e-50 < 1.0 && sampleRate > 0.0;
    slewLimit = 0.0;
    if (slewActive)
    {
        const double s2 = smoothing * smoothing;
        slewLimit = (hop / sampleRate) * (20.0 * s2 * s2 + 0.01);
        if (confirmations > 0)
            slewLimit *= confirmations;
    }
    Setup(static_cast<double>(GetFrameSize()) / hop, sampleRate, Size);
}

void KPitchDetectorFFT::Prepare()
{
    KAudioFFTReader::Prepare();
    Reset(sampleRate);
}

void KPitchDetectorFFT::AnalyzeBlock(int32_t n, float* spectrum)
{
    // The bin tables hold frames of Size points only.
    if (n != Size)
        return;
    EstimateFrequencies(n, spectrum);
    // The first frame after Reset has no previous phases to measure against: its
    // estimates could be off by a bin, so it only records them.
    if (!havePhases)
    {
        havePhases = true;
        return;
    }
    if (levelGate > 0.0 && KSignal::Max(magnitudes, BinCount) < BinCount * levelGate)
        return;
    const int32_t k = PickPeak(n);
    if (k <= 0)
        return;
    const double f = estimates[k];
    if (!(f >= minimum && f <= maximum))
        return;
    if (confirmations <= 0)
        Report(f);
    else
    {
        if (f >= 0.8 * lastCandidate && f <= 1.25 * lastCandidate)
        {
            // "At or below" also ends a count that started before confirmations were set.
            if (--counter <= 0)
            {
                Report(f);
                counter = confirmations;
            }
        }
        else
            counter = confirmations;
    }
    lastCandidate = f;
}

void KPitchDetectorFFT::Report(double frequency)
{
    if (slewActive && pitch >= 1.0)
    {
        const double reference = std::log10(pitch);
        const double limited = std::clamp(std::log10(frequency), reference - slewLimit, reference + slewLimit);
        frequency = std::pow(10.0, limited);
    }
    pitch = frequency;
}
