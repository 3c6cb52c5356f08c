#include "dsp/KAudioFFTProcessor.h"

#include <algorithm>

#include "core/KException.h"
#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

KAudioFFTProcessorBase::~KAudioFFTProcessorBase() = default;

KAudioFFTProcessor::KAudioFFTProcessor() : buffers(new float[4 * MaxSize])
{
    input = buffers.get();
    accumulator = input + MaxSize;
    work = accumulator + 2 * MaxSize;
    KSignal::Zero(work, MaxSize);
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
    fft.SetSize(size);
}

void KAudioFFTProcessor::ClearBuffers()
{
    readPos = 0;
    fill = 0;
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
    // consumed input, so output may be the input block itself.
    int32_t consumed = 0;
    int32_t emitted = 0;
    while (consumed < n)
    {
        const int32_t l = std::min(frame - fill, n - consumed);
        KSignal::Copy(in + consumed, input + fill, l);
        fill += l;
        consumed += l;
        if (fill < frame)
            break;

        KFloatArrayMultiply(work, input, window.Data(), frame);
        fft.Forward(work);
        KSignal::AddConst(1e-15f, work, frame);
        ProcessSpectrum(frame, work);
        fft.Inverse(work);
        if (windowTwice)
            KFloatArrayMultiply(work, work, window.Data(), frame);
        KSignal::Add(work, accumulator + frame, frame);

        const int32_t m = std::min(hop, consumed - emitted);
        KSignal::Copy(accumulator + readPos, output + emitted, m);
        emitted += m;
        readPos += m - hop;

        KSignal::Move(accumulator + hop, accumulator, 2 * frame - hop);
        KSignal::Zero(accumulator + 2 * frame - hop, hop);
        KSignal::Move(input + hop, input, frame - hop);
        fill = frame - hop;
    }
    const int32_t rest = n - emitted;
    KSignal::Copy(accumulator + readPos, output + emitted, rest);
    readPos += rest;
}
