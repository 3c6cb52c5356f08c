// KFFT: the toolkit's real FFT, and the zero-padded spectra of FIR kernels.
//
// Spectra are packed: [0] = DC, [1] = the real value at N/2, then (Re X[k], Im X[k])
// at [2k], [2k+1] for k = 1 .. N/2-1. The forward transform is unscaled; the inverse
// divides by N only when divideInverse is set, and is then multiplied by gain when
// |gain - 1| >= 1e-20. Both work in place on N floats.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "platform/signal/KSignalFFT.h"

class KFFT
{
public:
    static constexpr int32_t MinSize = 2;
    static constexpr int32_t MaxSize = 1 << 20;

    KFFT() = default;
    ~KFFT() = default;
    KFFT(const KFFT&) = delete;
    KFFT& operator=(const KFFT&) = delete;
    KFFT(KFFT&&) noexcept = default;
    KFFT& operator=(KFFT&&) noexcept = default;

    // True for the powers of two in MinSize .. MaxSize.
    static bool IsValidSize(int32_t n);

    // [host set-up | audio & size unchanged] Prepares transforms of n points and takes
    // over divideInverse. An unchanged size allocates nothing and takes no lock; a new
    // one frees the old transform first. Raises "Invalid
    // FFT size." (code 0), leaving the transform as it was, for n that is not a power
    // of two in 2 .. 2^20.
    void SetSize(int32_t n);
    // [host set-up] As SetSize, with measured plans: made once per size for the process
    // (about a second at 32768 points the first time on a machine; the wisdom file keeps
    // them for later processes). For the transforms the audio path runs all the time.
    void SetSizeMeasured(int32_t n);
    // [host set-up] Where the measured plans are kept between processes (the user's data
    // folder); empty for nowhere.
    static void SetPlanWisdomFile(const KString& path);
    // Frees the transform; size 0.
    void Release();

    int32_t Size() const { return size; }
    int32_t Order() const { return order; }

    // [any thread] One caller at a time per object: it works in the object's own
    // scratch and takes no lock. In place, real samples -> packed spectrum (unscaled).
    void Forward(float* data);
    void Forward(const float* src, float* dst);
    // [any thread] One caller at a time per object, as Forward. In place, packed
    // spectrum -> samples, then the gain.
    void Inverse(float* data);
    // [any thread] Without copies, on arrays from AllocateAligned (src and dst apart,
    // spectra with room for N + 2 floats): Forward from samples to a packed spectrum;
    // Inverse from a packed spectrum (destroyed) to samples, without the gain (the
    // caller applies it where it next touches the samples).
    void ForwardAligned(const float* src, float* dst) { transform.ForwardAligned(src, dst); }
    void InverseAligned(float* src, float* dst) { transform.InverseAligned(src, dst); }
    static float* AllocateAligned(int32_t n) { return KSignal::RealFFT::AllocateAligned(n); }
    static void FreeAligned(float* p) { KSignal::RealFFT::FreeAligned(p); }

    bool divideInverse = true;  // the inverse divides by N (read by SetSize)
    float gain = 1.0f;          // factor after the inverse

private:
    void Resize(int32_t n, bool measured);

    int32_t size = 0;
    int32_t order = 0;
    KSignal::RealFFT transform;
};

// The spectrum of an FIR kernel of K taps zero-padded to N = 2 (K - 1) points, for
// fast convolution: KFFTHelperSmall (513 taps, N = 1024), KFFTHelperLarge (2049 taps,
// N = 4096).
template <int32_t Taps, int32_t N>
class KFFTHelper
{
public:
    static constexpr int32_t TapCount = Taps;
    static constexpr int32_t Size = N;

    KFFTHelper()
    {
        for (float& v : kernel)
            v = 0.0f;
        for (float& v : spectrum)
            v = 0.0f;
    }

    // [host set-up] spectrum := forward transform of the kernel followed by N - Taps
    // zeros, plus 1e-15 in every element.
    void Transform();
    // Frees the two work arrays.
    void ReleaseBuffers()
    {
        work1.Clear();
        work2.Clear();
    }

    float kernel[Taps];
    float spectrum[N];
    KList<float> work1;
    KList<float> work2;
    KFFT fft;
};

using KFFTHelperSmall = KFFTHelper<513, 1024>;
using KFFTHelperLarge = KFFTHelper<2049, 4096>;

extern template class KFFTHelper<513, 1024>;
extern template class KFFTHelper<2049, 4096>;
