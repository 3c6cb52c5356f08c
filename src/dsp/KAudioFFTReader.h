// KAudioFFTReader: windowed analysis frames of a sample stream. Every N collected
// samples are multiplied by a Hann window, transformed (packed layout, see KFFT.h) and
// handed to AnalyzeBlock; the last `keep` samples of a frame start the next one.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KObjectList.h"
#include "dsp/KFFT.h"
#include "dsp/KSignalWindow.h"

class KAudioFFTReader : public KObject
{
public:
    static constexpr int32_t MaxSize = 32768;
    static constexpr int32_t DefaultSize = 4096;

    // [host set-up] N = 4096, overlap ratio 0, a 4096-point Hann window.
    KAudioFFTReader();
    ~KAudioFFTReader() override;
    KAudioFFTReader(const KAudioFFTReader&) = delete;
    KAudioFFTReader& operator=(const KAudioFFTReader&) = delete;

    // [host set-up] Owners set these, then call Prepare. N must be a power of two in
    // 2 .. 32768 ("Invalid FFT size.", code 0, from Prepare and Process).
    void SetFrameSize(int32_t n) { size = n; }
    // Share of a frame kept for the next one; limited by Prepare to 0 .. N - 1 samples.
    void SetOverlapRatio(double ratio) { overlapRatio = ratio; }
    int32_t GetFrameSize() const { return size; }
    double GetOverlapRatio() const { return overlapRatio; }
    double GetOverlapFraction() const { return overlapFraction; }
    int32_t GetKeep() const { return keep; }
    int32_t GetFill() const { return fill; }
    const KSignalWindow& GetWindow() const { return window; }

    // [host set-up] fill = min(fill, N); the window becomes a Hann window of N unless
    // it is one; keep = floor(N · overlap ratio) limited to 0 .. N - 1; makes the
    // transform of N points so that Process never allocates.
    virtual void Prepare();
    // [audio] The hook: n = N and the frame's packed spectrum.
    virtual void AnalyzeBlock(int32_t n, float* spectrum);

    // [audio] Collects n samples, analysing every completed frame.
    void Process(const float* in, int32_t n);

private:
    void CheckSize() const;
    void Adapt();

    std::unique_ptr<float[]> buffers;  // input frame and transform buffer, MaxSize each
    float* input = nullptr;
    float* work = nullptr;
    int32_t fill = 0;
    int32_t size = DefaultSize;
    double overlapRatio = 0.0;
    double overlapFraction = 0.0;
    int32_t keep = 0;
    KSignalWindow window;
    KFFT fft;
};
