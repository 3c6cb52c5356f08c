// KFFTBuffer: smooths a curve with a symmetric kernel of 2h + 1 taps. The curve is
// extended at both ends by repeating its end values, so the edges keep their level.
// Short kernels are applied directly; kernels of more than 61 taps go through a fast
// convolution by FFT when the caller allows it. Both give the same result for a
// symmetric kernel.
//
// The work buffer only grows and the kernel's spectrum is remade only when the FFT
// length changes, so repeated calls with the same curve length allocate nothing.
#pragma once

#include <cstdint>

#include "core/KList.h"
#include "dsp/KFFT.h"

class KGaussianKernel;

class KFFTBuffer
{
public:
    // Kernels with more taps than 2 * DirectHalfLength + 1 may take the FFT path.
    static constexpr int32_t DirectHalfLength = 30;
    // Longest work buffer (curve plus both extensions) in floats; beyond it Smooth and
    // Reserve raise "Out of memory.".
    static constexpr int64_t MaxLength = int64_t(1) << 26;

    KFFTBuffer() = default;
    KFFTBuffer(const KFFTBuffer&) = delete;
    KFFTBuffer& operator=(const KFFTBuffer&) = delete;

    // [user-interface | host set-up] Uses the 2h + 1 taps at kernel (not owned: the caller
    // keeps them alive and calls this again after changing them, which also forgets the
    // kernel's spectrum). No taps or a negative h leaves no kernel: Smooth then copies.
    void SetKernel(const float* taps, int32_t h);
    // [user-interface | host set-up] The weights of a Gaussian kernel (none before its
    // first SetRadius).
    void SetKernel(const KGaussianKernel& gaussian);

    // [user-interface | host set-up] Makes the work buffer hold n + 2h values, rounded up
    // to the next power of two when powerOfTwo is set, and answers that length. For a
    // power-of-two length that differs from the one the kernel's spectrum was made for,
    // the spectrum is remade (taps zero-padded to the length, forward FFT, 1e-15 added to
    // every value). Raises "Out of memory." (buffer unchanged) for a length beyond
    // MaxLength, and "Invalid FFT size." (spectrum forgotten) for a power of two beyond
    // KFFT::MaxSize (Smooth then stays on the direct path).
    int32_t Reserve(int32_t n, bool powerOfTwo);

    // [user-interface] One caller at a time per object. out[i] = sum over j of
    // kernel[j] * in'[i + j], in' being the curve with h copies of in[0] before it and of
    // in[n - 1] behind it. in may be out. The FFT path is taken when h > 30, the caller
    // allows it, the FFT length is supported and curve and kernel are finite (a NaN or an
    // infinity would spread over the whole curve through the transform; directly it
    // stays among its neighbours). n <= 0 does nothing; n + 2h beyond MaxLength raises
    // "Out of memory." with out untouched.
    void Smooth(float* out, const float* in, int32_t n, bool fftAllowed);

    int32_t halfLength = 0;         // h: the kernel has 2h + 1 taps
    const float* kernel = nullptr;  // the taps (not owned)
    KList<float> work;              // the extended curve, then its spectrum
    int32_t fftSize = 0;            // N: the length the kernel spectrum was made for; 0 = none
    KFFT fft;
    KList<float> kernelSpectrum;  // packed spectrum of the padded taps, 1e-15 added
    bool kernelFinite = true;     // every tap is finite (checked with the spectrum)

private:
    // L = n + 2h, or the next power of two of it.
    static int64_t WorkLength(int32_t n, int32_t h, bool powerOfTwo);
    void FillWork(const float* in, int32_t n, int32_t length);
    void SmoothDirect(float* out, int32_t n);
    void SmoothFFT(float* out, int32_t n, int32_t length);
};
