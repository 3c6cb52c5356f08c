/*
 * Wraps the platform's real FFT with size checks and an optional gain after the inverse, and uses
 * it to build spectra of zero-padded kernels. A size must be set before transforming; both setters
 * go through Resize.
 */
#include "dsp/KFFT.h"

#include <cmath>

#include "core/KException.h"
#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

// The range check is needed because 0 would pass the bit test. That test clears the lowest set
// bit: 1024 & 1023 is 0, but 1000 & 999 is 992.
bool KFFT::IsValidSize(int32_t n) { return n >= MinSize && n <= MaxSize && (n & (n - 1)) == 0; }

void KFFT::SetSize(int32_t n) { Resize(n, false); }

void KFFT::SetSizeMeasured(int32_t n) { Resize(n, true); }

void KFFT::SetPlanWisdomFile(const KString& path) { KSignal::RealFFT::SetWisdomFile(path.ToUTF8()); }

void KFFT::Resize(int32_t n, bool measured)
{
    const auto scaling = divideInverse ? KSignal::RealFFT::kDivideInverse : KSignal::RealFFT::kNoDivision;
    const auto rigor = measured ? KSignal::RealFFT::kMeasured : KSignal::RealFFT::kEstimated;
    if (n == size && size != 0)
    {
        transform.SetScaling(scaling);
        if (measured)
            transform.SetSize(n, scaling, rigor);
        return;
    }
    // Checked before anything is freed: halving 0 or a non-power of two to find the
    // order would never end or give a wrong one.
    if (!IsValidSize(n))
        KRaise("Invalid FFT size.");
    // Cleared first, so that after a failed allocation a retry with the old size does not take the
    // shortcut above.
    size = 0;
    order = 0;
    if (!transform.SetSize(n, scaling, rigor))
        KRaise("Out of memory.");
    int32_t o = 0;
    for (int32_t m = n; m > 1; m >>= 1)
        ++o;
    order = o;
    size = n;
}

void KFFT::Release()
{
    transform.Release();
    size = 0;
    order = 0;
}

void KFFT::Forward(float* data) { transform.Forward(data); }

void KFFT::Forward(const float* src, float* dst) { transform.Forward(src, dst); }

void KFFT::Inverse(float* data)
{
    transform.Inverse(data);
    // Floats near 1 are spaced far wider than 1e-20, so only a gain of exactly 1 skips the
    // scaling.
    if (std::fabs(gain - 1.0f) >= 1e-20f)
        KScaleFloats(data, size, gain);
}

// ---------------------------------------------------------------- kernel spectra

template <int32_t Taps, int32_t N>
void KFFTHelper<Taps, N>::Transform()
{
    KSignal::Copy(kernel, spectrum, Taps);
    KSignal::Zero(spectrum + Taps, N - Taps);
    fft.SetSize(N);
    fft.Forward(spectrum);
    // An element that is exactly 0 becomes 1e-15, while one near 1 stays unchanged in float
    // precision.
    KSignal::AddConst(1e-15f, spectrum, N);
}

template class KFFTHelper<513, 1024>;
template class KFFTHelper<2049, 4096>;
