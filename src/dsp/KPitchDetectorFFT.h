// KPitchDetectorFFT: the fundamental frequency of a sound from overlapping Hann frames.
// Each bin's frequency is refined from its phase advance between two frames; the peak
// is picked among the spectrum's local maxima, a harmonic product then favours the
// fundamental over its overtones, and an octave check falls back to half the pick
// when that bin is strong enough. The result is the refined frequency of the pick.
#pragma once

#include <cstdint>

#include "dsp/KAudioFFTReader.h"

// The per-bin analysis state of frames of N points, for the bins of 50 .. 2000 Hz.
template <int32_t N>
class KPitchFFTBase
{
public:
    static constexpr int32_t Size = N;
    static constexpr int32_t BinCount = N / 2;

    // [host set-up] hopFactor = factor (N / hop); bins of 50 .. 2000 Hz at sampleRate (none for a
    // rate that is not positive); clears the previous phases.
    void Setup(double factor, double sampleRate, int32_t n);
    // [audio] Phases and magnitudes of the n/2 pairs of a packed spectrum, and the
    // frequency estimate of every bin in firstBin .. lastBin - 1.
    void EstimateFrequencies(int32_t n, const float* spectrum);
    // [audio] The bin of the fundamental in the current magnitudes, -1 for none (no bin
    // reaches magnitude 1, the bin range is empty, the pick is not a peak of the
    // magnitudes inside the range or next to one, or it is below magnitude 1 or below a
    // tenth of the strongest bin outside the range).
    int32_t PickPeak(int32_t n);

    double hopFactor = 1.0;
    int32_t firstBin = 0;
    int32_t lastBin = 0;
    float magnitudes[BinCount] = {};
    float phases[BinCount] = {};
    float work[BinCount] = {};
    double estimates[BinCount] = {};
    double previousPhase[BinCount] = {};
    double phaseStep = 0.0;
    double binWidth = 0.0;
};

class KPitchDetectorFFT : public KAudioFFTReader, public KPitchFFTBase<4096>
{
public:
    // [host set-up] Frames of 4096 points overlapping by half; no level gate, 50 ..
    // 2000 Hz, no confirmations, no slew limit; 44100 Hz until told otherwise.
    KPitchDetectorFFT();

    // [host set-up] Starts over at sampleRate: no pitch, no candidate, the slew limit of
    // the current settings and the hop, fresh phases.
    void Reset(double sampleRate);
    // [host set-up] The reader's set-up, then Reset at the current sample rate.
    void Prepare() override;
    // [audio] One frame: n must be 4096 (other frame sizes are ignored). The first frame
    // after Reset only records the phases.
    void AnalyzeBlock(int32_t n, float* spectrum) override;

    // [host set-up] Settings; Reset (or Prepare) applies the rate, the smoothing and the
    // confirmations to the slew limit.
    void SetSampleRate(double rate) { sampleRate = rate; }
    // Frames whose largest magnitude is below 2048 · gate are ignored; 0 or less is off.
    void SetLevelGate(double gate) { levelGate = gate; }
    // Candidates outside minimum .. maximum are not reported.
    void SetFrequencyRange(double minimumHz, double maximumHz)
    {
        minimum = minimumHz;
        maximum = maximumHz;
    }
    // 0 .. 1; 1 reports every new pitch at once, smaller values limit its change per
    // frame (in decades).
    void SetSmoothing(double value) { smoothing = value; }
    // Further frames, each within 0.8 .. 1.25 of the previous candidate, before a new
    // candidate is reported; 0 reports at once.
    void SetConfirmations(int32_t count) { confirmations = count; }

    double GetSampleRate() const { return sampleRate; }
    double GetLevelGate() const { return levelGate; }
    double GetMinimum() const { return minimum; }
    double GetMaximum() const { return maximum; }
    double GetSmoothing() const { return smoothing; }
    int32_t GetConfirmations() const { return confirmations; }
    double GetSlewLimit() const { return slewLimit; }
    bool IsSlewActive() const { return slewActive; }
    // The last reported frequency in Hz, 0 while none was reported; read by whoever
    // feeds the detector, after feeding it.
    double GetPitch() const { return pitch; }

private:
    void Report(double frequency);

    double sampleRate = 44100.0;
    double pitch = 0.0;
    double levelGate = -1.0;
    double minimum = 50.0;
    double maximum = 2000.0;
    double lastCandidate = 0.0;
    double smoothing = 1.0;
    double slewLimit = 0.0;
    bool slewActive = false;
    int32_t confirmations = 0;
    int32_t counter = 0;
    bool havePhases = false;
};
