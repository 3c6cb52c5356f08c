#include "dsp/KAudioFFTProcessor.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

KAudioFFTProcessorBase::~KAudioFFTProcessorBase() = default;

namespace
{

// The frame's and the spectrum's starts keep the transforms' alignment (64 bytes).
constexpr int32_t FrameOffset = 3 * KAudioFFTProcessor::MaxSize;
constexpr int32_t SpectrumOffset = 4 * KAudioFFTProcessor::MaxSize + 16;
constexpr int32_t BufferFloats = SpectrumOffset + KAudioFFTProcessor::MaxSize + 2;

// Runs f(ringOffset, count, done) over the two pieces of n ring places from start.
template <class F>
void ForPieces(int32_t start, int32_t n, int32_t ringSize, F&& f)
{
    const int32_t first = std::min(n, ringSize - start);
    f(start, first, 0);
    if (n > first)
        f(0, n - first, first);
}

}  // namespace

void KAudioFFTProcessor::AlignedFree::operator()(float* p) const { KFFT::FreeAligned(p); }

KAudioFFTProcessor::KAudioFFTProcessor() : buffers(KFFT::AllocateAligned(BufferFloats))
{
    if (!buffers)
        KRaise("Out of memory.");
    input = buffers.get();
    accumulator = input + MaxSize;
    frameData = input + FrameOffset;
    spectrum = input + SpectrumOffset;
    KSignal::Zero(frameData, MaxSize);
    KSignal::Zero(spectrum, MaxSize + 2);
    window.Generate(size, KSignalWindowHann, true);
    ClearBuffers();
}

KAudioFFTProcessor::~KAudioFFTProcessor() = default;

void KAudioFFTProcessor::CheckSetting() const
{
    // The buffers hold frames of at most MaxSize; a hop of 0 would never advance.
    if (size < 2 || size > MaxSize || (size & (size - 1)) != 0)
        KRaise("Invalid FFT size.");
    if (overlap < 1 || overlap > size)
        KRaise("Invalid FFT overlap.");
}

void KAudioFFTProcessor::AdaptWindow()
{
    if (window.GetSize() != size)
    {
        window.Generate(size, KSignalWindowHann, true);
        ClearBuffers();
    }
}

void KAudioFFTProcessor::Prepare()
{
    CheckSetting();
    AdaptWindow();
    fft.divideInverse = false;
    fft.SetSizeMeasured(size);
}

void KAudioFFTProcessor::ClearBuffers()
{
    readPos = 0;
    fill = 0;
    inputStart = 0;
    accumulatorStart = 0;
    KSignal::Zero(input, MaxSize);
    KSignal::Zero(accumulator, 2 * MaxSize);
}

void KAudioFFTProcessor::ProcessSpectrum(int32_t, float*) {}

void KAudioFFTProcessor::Process(float* output, const float* in, int32_t n)
{
    CheckSetting();
    // A frame size changed without Prepare: the window and the stream state belong to
    // the old size, and a window shorter than the frame must never be read.
    AdaptWindow();
    const int32_t frame = size;
    const int32_t hop = frame / overlap;
    const float norm = windowTwice ? window.GetSumOfSquares() : window.GetSum();
    fft.divideInverse = false;
    fft.gain = 1.0f / (norm * static_cast<float>(overlap));
    fft.SetSize(frame);
    if (n <= 0)
        return;

    // consumed and emitted count the samples of this call; emitting never passes the
    // consumed input, so output may be the input block itself. Positions below are the
    // logical ones of a frame that starts at its oldest sample; the rings map them.
    const int32_t accumulatorRing = 2 * frame;
    const float gain = fft.gain;
    const bool scaled = std::fabs(gain - 1.0f) >= 1e-20f;
    const float* w = window.Data();
    auto emit = [&](int32_t from, int32_t count, float* dst) {
        ForPieces((accumulatorStart + from) & (accumulatorRing - 1), count, accumulatorRing,
                  [&](int32_t at, int32_t k, int32_t done) { KSignal::Copy(accumulator + at, dst + done, k); });
    };
    int32_t consumed = 0;
    int32_t emitted = 0;
    while (consumed < n)
    {
        const int32_t l = std::min(frame - fill, n - consumed);
        ForPieces((inputStart + fill) & (frame - 1), l, frame,
                  [&](int32_t at, int32_t k, int32_t done) { KSignal::Copy(in + consumed + done, input + at, k); });
        fill += l;
        consumed += l;
        if (fill < frame)
            break;

        ForPieces(inputStart, frame, frame, [&](int32_t at, int32_t k, int32_t done) {
            KFloatArrayMultiply(frameData + done, input + at, w + done, k);
        });
        fft.ForwardAligned(frameData, spectrum);
        KSignal::AddConst(1e-15f, spectrum, frame);
        ProcessSpectrum(frame, spectrum);
        fft.InverseAligned(spectrum, frameData);
        // The inverse's gain (and the second window) as the frame is added in: the same
        // products, rounded as the separate passes round them.
        if (windowTwice)
        {
            if (scaled)
                KScaleFloats(frameData, frame, gain);
            KFloatArrayMultiply(frameData, frameData, w, frame);
        }
        ForPieces((accumulatorStart + frame) & (accumulatorRing - 1), frame, accumulatorRing,
                  [&](int32_t at, int32_t k, int32_t done) {
                      if (scaled && !windowTwice)
                          KSignal::AddProductConst(frameData + done, gain, accumulator + at, k);
                      else
                          KSignal::Add(frameData + done, accumulator + at, k);
                  });

        const int32_t m = std::min(hop, consumed - emitted);
        emit(readPos, m, output + emitted);
        emitted += m;
        readPos += m - hop;

        // The oldest hop leaves both rings; its accumulator places start the newest hop.
        accumulatorStart = (accumulatorStart + hop) & (accumulatorRing - 1);
        ForPieces((accumulatorStart + accumulatorRing - hop) & (accumulatorRing - 1), hop, accumulatorRing,
                  [&](int32_t at, int32_t k, int32_t) { KSignal::Zero(accumulator + at, k); });
        inputStart = (inputStart + hop) & (frame - 1);
        fill = frame - hop;
    }
    const int32_t rest = n - emitted;
    emit(readPos, rest, output + emitted);
    readPos += rest;
}
