// KAudioFFTProcessor: a short-time Fourier transform with overlap-add resynthesis.
// Each frame of N input samples is windowed, transformed, handed to ProcessSpectrum
// (packed layout, see KFFT.h), transformed back and overlap-added at a hop of
// N / overlap. The output is the resynthesised input delayed by exactly N samples,
// whatever the split of the stream into calls; with a Hann window of complementary
// halves and an empty ProcessSpectrum it reproduces the input.
//
// The input frame and the overlap-add accumulator are rings, so a hop moves no samples;
// the transforms run without copies on aligned arrays with measured plans, and the
// inverse's gain is applied as the frame is added in.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KObjectList.h"
#include "dsp/KFFT.h"
#include "dsp/KSignalWindow.h"

class KAudioFFTProcessorBase : public KObject
{
public:
    ~KAudioFFTProcessorBase() override;
};

class KAudioFFTProcessor : public KAudioFFTProcessorBase
{
public:
    static constexpr int32_t MaxSize = 32768;
    static constexpr int32_t DefaultSize = 1024;
    static constexpr int32_t DefaultOverlap = 8;

    // [host set-up] N = 1024, overlap 8, a 1024-point Hann window with complementary
    // halves, cleared buffers; the transform is made by Prepare (or the first Process).
    KAudioFFTProcessor();
    ~KAudioFFTProcessor() override;
    KAudioFFTProcessor(const KAudioFFTProcessor&) = delete;
    KAudioFFTProcessor& operator=(const KAudioFFTProcessor&) = delete;

    // [host set-up] Owners set the frame length and the overlap, then call Prepare.
    // N must be a power of two in 2 .. 32768 and the overlap in 1 .. N; Prepare and
    // Process raise "Invalid FFT size." or "Invalid FFT overlap." (code 0) otherwise.
    void SetFrameSize(int32_t n) { size = n; }
    void SetOverlap(int32_t frames) { overlap = frames; }
    void SetWindowTwice(bool twice) { windowTwice = twice; }
    int32_t GetFrameSize() const { return size; }
    int32_t GetOverlap() const { return overlap; }
    int32_t GetHop() const { return size / overlap; }
    bool GetWindowTwice() const { return windowTwice; }
    // Samples between an input sample and its output: N.
    int32_t GetLatency() const { return size; }
    const KSignalWindow& GetWindow() const { return window; }
    const KFFT& GetFFT() const { return fft; }

    // [host set-up] Regenerates the window (Hann of N, complementary halves) and
    // clears the buffers when the window's length differs from N; makes the transform
    // of N points (measured plans: see KFFT::SetSizeMeasured) so that Process never
    // allocates.
    virtual void Prepare();
    // [audio] Restarts the stream: the latency starts again.
    virtual void ClearBuffers();
    // [audio] The hook: n = N and the frame's packed spectrum, changed in place.
    virtual void ProcessSpectrum(int32_t n, float* spectrum);

    // [audio] n output samples for n input samples; output and input may be the
    // same block. Allocates nothing once Prepare ran for the current N (without it, the
    // first call makes the window and the transform).
    void Process(float* output, const float* input, int32_t n);

private:
    void CheckSetting() const;
    void AdaptWindow();

    int32_t readPos = 0;
    int32_t fill = 0;
    int32_t size = DefaultSize;
    KFFT fft;
    int32_t overlap = DefaultOverlap;
    KSignalWindow window;
    bool windowTwice = false;
    // Made at construction, aligned for the transforms: the input ring (MaxSize, N
    // used), the overlap-add ring (2 MaxSize, 2N used), the frame (MaxSize) and the
    // spectrum (MaxSize + 2).
    struct AlignedFree
    {
        void operator()(float* p) const;
    };
    std::unique_ptr<float, AlignedFree> buffers;
    float* input = nullptr;
    float* accumulator = nullptr;
    float* frameData = nullptr;
    float* spectrum = nullptr;
    // Ring positions of the oldest input sample and of the accumulator's first sample.
    int32_t inputStart = 0;
    int32_t accumulatorStart = 0;
};
