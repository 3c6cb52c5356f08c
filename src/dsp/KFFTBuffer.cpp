#include "dsp/KFFTBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/KException.h"
#include "core/KGaussianKernel.h"
#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalFFT.h"
#include "platform/signal/KSignalVector.h"

namespace
{

// Keeps denormals out of the spectra, as every kernel spectrum of the toolkit does.
constexpr float SpectrumBias = 1e-15f;

bool AllFinite(const float* values, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

void GrowTo(KList<float>& list, int32_t n)
{
    if (list.Count() < n)
        list.AddRepeated(n - list.Count(), 0.0f);
}

}  // namespace

void KFFTBuffer::SetKernel(const float* taps, int32_t h)
{
    if (taps == nullptr || h < 0)
    {
        kernel = nullptr;
        halfLength = 0;
    }
    else
    {
        kernel = taps;
        halfLength = h;
    }
    kernelFinite = kernel == nullptr || AllFinite(kernel, 2 * int64_t(halfLength) + 1);
    fftSize = 0;
}

void KFFTBuffer::SetKernel(const KGaussianKernel& gaussian)
{
    const int32_t h = gaussian.HalfWidth();
    if (h < 0 || gaussian.WeightCount() != 2 * h + 1)
        SetKernel(nullptr, 0);
    else
        SetKernel(gaussian.Weights(), h);
}

int64_t KFFTBuffer::WorkLength(int32_t n, int32_t h, bool powerOfTwo)
{
    const int64_t length = int64_t(std::max(n, 0)) + 2 * int64_t(std::max(h, 0));
    if (!powerOfTwo)
        return length;
    // The transform needs at least two points.
    return int64_t(std::bit_ceil(uint64_t(std::max<int64_t>(length, KFFT::MinSize))));
}

int32_t KFFTBuffer::Reserve(int32_t n, bool powerOfTwo)
{
    const int64_t wanted = WorkLength(n, halfLength, powerOfTwo);
    if (wanted > MaxLength)
        KRaise("Out of memory.");
    const int32_t length = int32_t(wanted);
    GrowTo(work, length);
    if (!powerOfTwo || kernel == nullptr || length == fftSize)
        return length;

    // Remade in full before fftSize names it, so a failure leaves no half-made spectrum in use.
    fftSize = 0;
    fft.SetSize(length);
    GrowTo(kernelSpectrum, length);
    float* spectrum = kernelSpectrum.Items();
    // A curve of length 0 leaves room for 2h values only; the last tap is then left out.
    const int32_t taps = int32_t(std::min<int64_t>(2 * int64_t(halfLength) + 1, length));
    KSignal::Copy(kernel, spectrum, taps);
    KSignal::Zero(spectrum + taps, length - taps);
    fft.Forward(spectrum);
    KSignal::AddConst(SpectrumBias, spectrum, length);
    fftSize = length;
    return length;
}

void KFFTBuffer::Smooth(float* out, const float* in, int32_t n, bool fftAllowed)
{
    if (n <= 0 || out == nullptr || in == nullptr)
        return;
    if (kernel == nullptr)
    {
        if (out != in)
            KSignal::Copy(in, out, n);
        return;
    }
    const bool useFFT = fftAllowed && halfLength > DirectHalfLength && kernelFinite &&
                        WorkLength(n, halfLength, true) <= KFFT::MaxSize && AllFinite(in, n);
    const int32_t length = Reserve(n, useFFT);
    FillWork(in, n, length);
    if (useFFT)
        SmoothFFT(out, n, length);
    else
        SmoothDirect(out, n);
}

void KFFTBuffer::FillWork(const float* in, int32_t n, int32_t length)
{
    float* w = work.Items();
    const int32_t h = halfLength;
    KSignal::Set(in[0], w, h);
    KSignal::Copy(in, w + h, n);
    KSignal::Set(in[n - 1], w + h + n, length - h - n);
}

void KFFTBuffer::SmoothDirect(float* out, int32_t n)
{
    const float* w = work.Items();
    KFloatArrayScale(out, w, n, kernel[0]);
    const int32_t taps = 2 * halfLength + 1;
    for (int32_t j = 1; j < taps; ++j)
        KFloatArrayMultiplyAdd(out, w + j, n, kernel[j]);
}

void KFFTBuffer::SmoothFFT(float* out, int32_t n, int32_t length)
{
    float* w = work.Items();
    fft.Forward(w);
    KSignal::AddConst(SpectrumBias, w, length);
    KSignal::MulPerm(kernelSpectrum.Items(), w, length);
    fft.Inverse(w);
    // The circular convolution equals the linear one from index 2h on: no wrapped tap
    // reaches the n values kept.
    KSignal::Copy(w + 2 * halfLength, out, n);
}
