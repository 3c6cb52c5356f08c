#include "core/KGaussianKernel.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/KException.h"
#include "platform/signal/KSignalFFT.h"
#include "platform/signal/KSignalVector.h"

namespace
{
// Keeps denormals out of the spectra, as every kernel spectrum of the toolkit does.
constexpr float SpectrumBias = 1e-15f;
}  // namespace

void KGaussianKernel::SetRadius(double radius)
{
    int32_t half = 0;
    if (radius > 0.0)  // false for NaN too
        half = radius >= double(MaxHalfWidth) ? MaxHalfWidth : int32_t(std::ceil(radius));
    if (half == n)
        return;
    n = half;
    weights.Clear();
    weights.AddRepeated(2 * n + 1, 0.0f);
    fftSize = 0;
    weights[n] = 1.0f;
    double sum = 0.0;
    for (int k = 1; k <= n; ++k)
    {
        const double t = k * 2.0 / radius;
        const float w = float(std::exp(-(t * t)));
        weights[n - k] = w;
        weights[n + k] = w;
        sum += w;
    }
    total = 1.0 + 2.0 * sum;
    const float scale = float(1.0 / total);
    for (float& w : weights)
        w *= scale;
}

KGaussianKernel::KGaussianKernel() = default;

KGaussianKernel::~KGaussianKernel() = default;

KGaussianKernel::KGaussianKernel(const KGaussianKernel& other) : n(other.n), weights(other.weights), total(other.total)
{
}

KGaussianKernel& KGaussianKernel::operator=(const KGaussianKernel& other)
{
    if (this != &other)
    {
        n = other.n;
        weights = other.weights;
        total = other.total;
        fftSize = 0;  // the spectrum belongs to the old weights
    }
    return *this;
}

void KGaussianKernel::PrepareSpectrum(int32_t size)
{
    // Named by fftSize only once complete, so a failure leaves no half-made spectrum in use.
    fftSize = 0;
    if (!fft)
        fft = std::make_unique<KSignal::RealFFT>();
    if (!fft->SetSize(size, KSignal::RealFFT::kDivideInverse))
        KRaise("Out of memory.");
    if (kernelSpectrum.Count() < size)
        kernelSpectrum.AddRepeated(size - kernelSpectrum.Count(), 0.0f);
    float* spectrum = kernelSpectrum.Items();
    const int32_t taps = weights.Count();
    KSignal::Copy(weights.Items(), spectrum, taps);
    KSignal::Zero(spectrum + taps, size - taps);
    fft->Forward(spectrum);
    KSignal::AddConst(SpectrumBias, spectrum, size);
    fftSize = size;
}

void KGaussianKernel::Apply(float* output, const float* input, int32_t count, bool fftAllowed)
{
    if (count <= 0 || output == nullptr || input == nullptr)
        return;
    const int32_t taps = weights.Count();
    if (n < 0 || taps != 2 * n + 1)
    {
        if (output != input)
            KSignal::Copy(input, output, count);
        return;
    }
    const int64_t padded = int64_t(count) + 2 * int64_t(n);
    const int64_t fftLength = int64_t(std::bit_ceil(uint64_t(std::max<int64_t>(padded, 2))));
    const bool useFFT = fftAllowed && n > DirectHalfWidth && fftLength <= KSignal::RealFFT::kMaxSize;
    const int64_t length = useFFT ? fftLength : padded;
    if (length > MaxWorkLength)
        KRaise("Out of memory.");
    if (work.Count() < length)
        work.AddRepeated(int32_t(length - work.Count()), 0.0f);

    // The period around the block: its last n values before it, then the block and its
    // start again, as often as the block is long.
    float* w = work.Items();
    for (int64_t j = 0; j < length; ++j)
    {
        int64_t source = (j - n) % count;
        if (source < 0)
            source += count;
        w[j] = input[source];
    }

    if (!useFFT)
    {
        const float* k = weights.Items();
        KSignal::MulConst(w, k[0], output, count);
        for (int32_t q = 1; q < taps; ++q)
            KSignal::AddProductConst(w + q, k[q], output, count);
        return;
    }
    const int32_t size = int32_t(length);
    if (fftSize != size)
        PrepareSpectrum(size);
    fft->Forward(w);
    KSignal::AddConst(SpectrumBias, w, size);
    KSignal::MulPerm(kernelSpectrum.Items(), w, size);
    fft->Inverse(w);
    // The circular convolution equals the padded sum from index 2n on: no wrapped tap
    // reaches the values kept.
    KSignal::Copy(w + 2 * n, output, count);
}
