// The per-channel oversampler: raises one channel to F times the host rate before
// the effect runs and brings it back afterwards.
//
// High quality: linear-phase FIR low-passes (513 taps, or 2049 taps when the high
// rate exceeds 200 kHz) run by FFT overlap-add; both directions together delay the
// signal by exactly GetLatency() host samples. Normal quality: a 20th-order
// Butterworth low-pass (ten biquad sections) with no reported latency.
//
// Threads: construction, Update, Configure and Reserve are set-up work (they design and
// allocate) that InitProcessing and its kin run under the plug-in's processing lock
// ([any thread & processing lock held]); Upsample and Downsample run in the block ([audio])
// under the same lock and allocate nothing for blocks up to the reserved length.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "dsp/KArrayQueue.h"
#include "dsp/KAudioFilters.h"
#include "dsp/KFFT.h"
#include "dsp/KIIRFilterBank.h"

// The input and output queues of one direction of an FFT block filter, with its
// overlap block.
class KSampleBlockQueue
{
public:
    // B = blockSize (a power of two, 2 .. 2^19).
    explicit KSampleBlockQueue(int32_t blockSize);

    // Zeroes the overlap, empties both queues and puts B zeros into the output queue,
    // so that the filter's output runs exactly B samples behind its input.
    void Reset();
    // [any thread & processing lock held] Room for blocks of up to n samples without growing.
    void Reserve(int32_t n);

    int32_t BlockSize() const { return blockSize; }

    KArrayQueue<float> input;
    KArrayQueue<float> output;
    KList<float> overlap;  // B samples

private:
    int32_t blockSize;
};

// An FIR low-pass of up to B + 1 taps run by overlap-add with an FFT of 2B points.
class KFFTFilter
{
public:
    // Stop-band attenuation the Kaiser window is designed for (dB).
    static constexpr double Attenuation = 170.0;

    explicit KFFTFilter(int32_t blockSize);

    // Kaiser β for a stop-band attenuation a (dB): 0.1102 · (a − 8.7) from 20 dB on,
    // 0 below.
    static double KaiserBeta(double attenuation);
    // Kaiser window of n points centred at n / 2 (integer), w[i] =
    // I0(β · sqrt(1 − 4 (i − n/2)² / n²)) / I0(β).
    static void KaiserWindow(float* w, int32_t n, double beta);

    // [any thread & processing lock held] A windowed-sinc low-pass at cutoff (Hz) for sample
    // rate rate: taps is made odd and at most B + 1 (further limited for a positive transition
    // width, Hz); the taps are multiplied by the Kaiser window when window is set, and the
    // kernel's spectrum (2B points, packed) is rebuilt. A rate or cutoff that is not
    // usable gives a unit impulse at the centre (the same delay, no filtering).
    void Design(float cutoff, double rate, int32_t taps, double width, bool window);

    // [audio] Filters n samples through queue q (x and y may be the same buffer).
    // The output lags the input by Delay() samples.
    void Process(KSampleBlockQueue& q, const float* x, float* y, int32_t n);

    int32_t BlockSize() const { return blockSize; }
    int32_t RequestedTaps() const { return requestedTaps; }
    int32_t Taps() const { return actualTaps; }
    // Delay in samples at the filter's rate: one block plus the kernel's centre.
    int32_t Delay() const { return blockSize + actualTaps / 2; }
    const float* Kernel() const { return kernel.Items(); }
    const float* Spectrum() const { return spectrum.Items(); }
    float WindowSum() const { return windowSum; }

private:
    int32_t blockSize;
    KList<float> kernel;    // B + 1 taps, the unused ones 0
    KList<float> spectrum;  // 2B, packed
    KList<float> frame;     // 2B work frame
    KFFT fft;
    int32_t requestedTaps = 0;
    int32_t actualTaps = 0;
    KList<float> windowCache;
    int32_t windowTaps = 0;
    float windowSum = 0.0f;
};

class KAudioChannelProcessor
{
public:
    static constexpr int32_t SmallBlock = 512;
    static constexpr int32_t LargeBlock = 2048;
    static constexpr int32_t SmallTaps = 513;
    static constexpr int32_t LargeTaps = 2049;
    // The large filter is used above this high rate (Hz).
    static constexpr double LargeFilterAbove = 200000.0;
    // Factors are kept within 1 .. MaxFactor.
    static constexpr int32_t MaxFactor = 32;
    // Cutoff of the IIR path, as a fraction of the host rate.
    static constexpr double IIRCutoff = 0.45351473922902497;
    static constexpr int32_t IIRSections = 10;

    KAudioChannelProcessor();
    ~KAudioChannelProcessor();
    KAudioChannelProcessor(const KAudioChannelProcessor&) = delete;
    KAudioChannelProcessor& operator=(const KAudioChannelProcessor&) = delete;

    // [any thread & processing lock held] Takes over the factor, the quality switch and the
    // host rate; when any of them differs, Configure runs. Returns true when it reconfigured.
    bool Update(int32_t factor, bool highQuality, double hostSampleRate);
    // [any thread & processing lock held] Switches the IIR low-pass of the way down on or off;
    // reconfigures when it changes. Returns true when it reconfigured.
    bool SetNormalResampling(bool on);
    // [any thread & processing lock held] Designs the filters for the current factor and rate
    // and resets the queues and states. Does nothing at factor 1.
    void Configure();
    // [any thread & processing lock held] Grows the buffers and queues for host blocks of up to
    // n samples; later configurations keep that room for the filter they select.
    void Reserve(int32_t n);

    // [audio] Fills the upsampled buffer with n · F filtered samples and zeroes the
    // high-rate output buffer for the processing to write into.
    void Upsample(const float* x, int32_t n);
    // [audio] Filters the high-rate output buffer and writes every F-th sample to y
    // (adds it when accumulate is set).
    void Downsample(float* y, int32_t n, bool accumulate);

    // The processing tables: n · F samples each after Upsample.
    float* UpsampledBuffer() { return upsampled.Items(); }
    float* OutputBuffer() { return output.Items(); }

    // Host samples of delay that Upsample followed by Downsample adds.
    int32_t GetLatency() const { return LatencyFor(factor, highQuality, hostSampleRate); }
    static int32_t LatencyFor(int32_t factor, bool highQuality, double hostSampleRate);

    int32_t GetFactor() const { return factor; }
    bool IsHighQuality() const { return highQuality; }
    bool IsNormalResampling() const { return normalResampling; }
    bool UsesLargeFilter() const { return largeFilter; }
    double GetHostSampleRate() const { return hostSampleRate; }
    const KFFTFilter& SmallFilter() const { return smallFilter; }
    const KFFTFilter& LargeFilter() const { return largeFilterBank; }
    const KAudioFilters::FilterCascade& Cascade() const { return cascade; }

private:
    void Grow(int32_t n);
    void ReserveActive();
    KFFTFilter& ActiveFilter() { return largeFilter ? largeFilterBank : smallFilter; }

    double hostSampleRate = 44100.0;
    int32_t factor = 1;
    KList<float> upsampled;
    KList<float> output;
    KFFTFilter smallFilter;
    KSampleBlockQueue smallUp;
    KSampleBlockQueue smallDown;
    KFFTFilter largeFilterBank;
    KSampleBlockQueue largeUp;
    KSampleBlockQueue largeDown;
    bool largeFilter = false;
    KAudioFilters::FilterCascade cascade;
    KIIRFilterSet10 upStates;
    KIIRFilterSet10 downStates;
    bool normalResampling = true;
    bool highQuality = true;
    // Sample of each group of F that Downsample takes: the remainder of the FIR
    // path's delay at the high rate, so that the delay is a whole number of host
    // samples for every factor.
    int32_t phase = 0;
    int32_t reservedFrames = 0;
};
