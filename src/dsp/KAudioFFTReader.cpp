/*
 * Gathers a stream into a linear frame buffer; each time it is full, the windowed copy in a second
 * buffer is transformed in place and passed to the hook. Prepare and Process share the size check
 * and Adapt, which must run in that order because Adapt divides by the size.
 */
#include "dsp/KAudioFFTReader.h"

#include <algorithm>
#include <cmath>

#include "core/KException.h"
#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

KAudioFFTReader::KAudioFFTReader() : buffers(new float[2 * MaxSize])
{
    input = buffers.get();
    work = input + MaxSize;
    KSignal::Zero(input, 2 * MaxSize);
    window.Generate(size, KSignalWindowHann, false);
}

KAudioFFTReader::~KAudioFFTReader() = default;

void KAudioFFTReader::CheckSize() const
{
    if (size < 2 || size > MaxSize || (size & (size - 1)) != 0)
        KRaise("Invalid FFT size.");
}

void KAudioFFTReader::Adapt()
{
    // A shorter frame may find the buffer already full: fill 3000 with N = 1024 becomes 1024, and
    // Process analyses it before taking more input.
    fill = std::min(fill, size);
    if (!window.Is(size, KSignalWindowHann))
        window.Generate(size, KSignalWindowHann, false);
    // Compared without converting first: a huge ratio must not overflow the int.
    const double wanted = std::floor(size * overlapRatio);
    // The negated test also catches NaN. The limit of size - 1 makes each later frame need a new
    // sample; otherwise the loop in Process would not end.
    if (!(wanted > 0.0))
        keep = 0;
    else if (wanted >= size - 1)
        keep = size - 1;
    else
        keep = static_cast<int32_t>(wanted);
    overlapFraction = static_cast<double>(keep) / size;
}

void KAudioFFTReader::Prepare()
{
    CheckSize();
    Adapt();
    fft.SetSize(size);
}

void KAudioFFTReader::AnalyzeBlock(int32_t, float*) {}

void KAudioFFTReader::Process(const float* in, int32_t n)
{
    CheckSize();
    // A frame size changed without Prepare: never read a window or keep a tail that
    // belongs to another size.
    if (window.GetSize() != size || keep >= size || fill > size)
        Adapt();
    fft.SetSize(size);
    int32_t consumed = 0;
    while (consumed < n)
    {
        const int32_t l = std::min(size - fill, n - consumed);
        KSignal::Copy(in + consumed, input + fill, l);
        fill += l;
        consumed += l;
        if (fill < size)
            break;
        // Windowing into work leaves input unchanged, since its tail starts the next frame.
        KFloatArrayMultiply(work, input, window.Data(), size);
        fft.Forward(work);
        KSignal::AddConst(1e-15f, work, size);
        AnalyzeBlock(size, work);
        KSignal::Move(input + size - keep, input, keep);
        fill = keep;
    }
}
