// KAnalyzerRateSetup: what the spectrum analyser derives from the host's sample
// rate and its FFT size: the decimation of rates above 100 kHz and its
// anti-alias low-pass, the analysis window and its length, the work and
// magnitude rows, the main bin-to-display mapper and the five level mappers of
// the multi-resolution analysis with their half-band low-pass.
//
// The analyser engine owns one (it is meant to be the engine's base). Set-up
// calls run under the analyser's lock; the per-block helpers run on the audio
// thread under a channel state's lock and allocate nothing.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "dsp/KAudioFilters.h"
#include "dsp/KFFT.h"
#include "dsp/KSignalWindow.h"
#include "equalizer/KAnalyzerFrequencyMapper.h"

class KAnalyzerRateSetup
{
public:
    static constexpr int32_t PointCount = 1024;  // display points
    static constexpr int32_t LevelCount = 5;     // resolution levels
    static constexpr int32_t SectionCount = 4;   // sections of either low-pass
    static constexpr int32_t MinFFTSize = 16;
    static constexpr int32_t MaxFFTSize = 1 << 18;
    static constexpr double MaxSampleRate = 1e8;             // Hz, far above any host's
    static constexpr double DecimationThreshold = 100000.0;  // Hz: decimate above
    static constexpr double DecimationTarget = 50000.0;      // Hz: lowest analysis rate when decimating
    static constexpr float DecimationCutoff = 24900.0f;      // Hz, at the input rate
    static constexpr double ShortestWindow = 0.02;           // s, TimeResolution 1
    static constexpr int32_t DefaultHighestFrequency = 20000;
    static constexpr double LowestFrequency = 20.0;

    // First and last display point of each level's segment, and the crossfade
    // boundaries between the levels.
    static constexpr int32_t SegmentStarts[LevelCount] = {613, 408, 203, 0, 0};
    static constexpr int32_t SegmentEnds[LevelCount] = {1023, 818, 613, 408, 203};
    static constexpr int32_t Breakpoints[LevelCount + 1] = {1023, 818, 613, 408, 203, 0};

    // A Hann window; analysis rate 44100 Hz and no decimation until SetupAnalysis.
    KAnalyzerRateSetup();
    virtual ~KAnalyzerRateSetup();
    KAnalyzerRateSetup(const KAnalyzerRateSetup&) = delete;
    KAnalyzerRateSetup& operator=(const KAnalyzerRateSetup&) = delete;

    // 1 up to 100 kHz; above, trunc(rate) / 50000 raised to a power of two when
    // above 2, halved when the rate would fall below 50 kHz: 176400 and 192000
    // give 2, 352800 and 384000 give 4, 132300 gives 2.
    static int32_t DecimationFactorFor(double inputRate);

    // [any thread & analyser lock held] Decimation (and its low-pass at
    // 24900 Hz) for inputRate, the FFT of n points, the window length for
    // timeResolution, the work (n) and magnitude (n/2) rows, the main mapper
    // (20 Hz to min(highestFrequency, trunc(analysis rate) / 2), 1024 points),
    // the half-band low-pass and the five level mappers. Raises "Invalid
    // sample rate." (code 0) for a rate outside 1 Hz .. MaxSampleRate and
    // "Invalid FFT size." (code 0) for n that is not a power of two in
    // MinFFTSize .. MaxFFTSize; either leaves the set-up as it was.
    void SetupAnalysis(double inputRate, int32_t n, int32_t highestFrequency, double timeResolution);

    // [any thread & analyser lock held] Window length
    // L = s + trunc((N - s)(1 - r)²) with s = min(N, trunc(analysis rate · 0.02)),
    // limited to s .. N (and to at least 2 values); the window is regenerated
    // when L changed; the window gain becomes 1 / (sum of the window values).
    // r is limited to 0 .. 1.
    void SetTimeResolution(double timeResolution);

    // [any thread & analyser lock held] A new window type (limited to 0 .. 8) is
    // generated at the current length; the window gain follows.
    void SetWindowType(int32_t type);

    // [any thread & analyser lock held] The feed side: analyses the first N
    // samples of frame: the first L samples times the window into the work row,
    // the rest 0; forward FFT; 1e-15 added to every packed value and the N/2
    // slot cleared, so the first pair is (DC, 0); the magnitudes of the N/2
    // pairs times the window gain into the magnitude row. Allocates nothing.
    void AnalyzeFrame(const float* frame);

    // [any thread & analyser lock held] The feed side: low-passes count
    // samples of src with the decimation filter and the channel's four
    // states into scratch (at least count floats; may be src), then keeps every
    // factor-th sample of the continuous stream: the first kept sample is
    // scratch[phase], and phase is carried to the next block, so blocks of any
    // length decimate as one stream. The kept samples are written to dst (may
    // be scratch); returns their number. With factor 1 it copies src to dst
    // unfiltered. Allocates nothing.
    int32_t Decimate(KAudioFilters::FilterState* states, int32_t& phase, const float* src, int32_t count,
                     float* scratch, float* dst) const;

    // [any thread & analyser lock held] The feed side: low-passes count
    // samples of src with the half-band filter and a level's four states into
    // scratch (at least count floats; may be src) and writes outputs
    // 0, 2, 4, ... to dst (may be scratch); returns (count + 1) / 2.
    int32_t HalfBandDecimate(KAudioFilters::FilterState* states, const float* src, int32_t count, float* scratch,
                             float* dst) const;

    double InputRate() const { return inputRate; }
    double AnalysisRate() const { return analysisRate; }
    int32_t DecimationFactor() const { return decimationFactor; }
    int32_t FFTSize() const { return fftSize; }
    double TimeResolution() const { return timeResolution; }
    int32_t WindowLength() const { return window.GetSize(); }
    int32_t WindowType() const { return windowType; }
    float WindowGain() const { return windowGain; }
    const KSignalWindow& Window() const { return window; }
    KFFT& FFT() { return fft; }
    KList<float>& WorkBuffer() { return work; }
    KList<float>& Magnitudes() { return magnitudes; }
    const KList<float>& Magnitudes() const { return magnitudes; }
    KAnalyzerFrequencyMapper& MainMapper() { return mainMapper; }
    const KAnalyzerFrequencyMapper& MainMapper() const { return mainMapper; }
    KAnalyzerFrequencyMapper& LevelMapper(int32_t level) { return levelMappers[level]; }
    const KAnalyzerFrequencyMapper& LevelMapper(int32_t level) const { return levelMappers[level]; }
    const KAudioFilters::FilterCascadeFloat& DecimationFilter() const { return decimationFilter; }
    const KAudioFilters::FilterCascadeFloat& HalfBandFilter() const { return halfBandFilter; }

protected:
    void GenerateWindow(int32_t length);

    double inputRate = 44100.0;
    double analysisRate = 44100.0;
    int32_t decimationFactor = 1;
    int32_t fftSize = 0;
    double timeResolution = 0.0;
    int32_t windowType = KSignalWindowHann;
    float windowGain = 0.0f;
    KFFT fft;
    KSignalWindow window;
    KList<float> work;
    KList<float> magnitudes;
    KAnalyzerFrequencyMapper mainMapper;
    KAnalyzerFrequencyMapper levelMappers[LevelCount];
    KAudioFilters::FilterCascadeFloat decimationFilter;
    KAudioFilters::FilterCascadeFloat halfBandFilter;
};
