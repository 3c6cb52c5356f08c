// KGaussianKernel: a normalised Gaussian smoothing kernel of 2n + 1 float
// weights, and the circular smoothing of a periodic block with it (directly or
// by FFT convolution). The kernel keeps the work lists of its smoothing.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KList.h"

namespace KSignal
{
class RealFFT;
}

class KGaussianKernel
{
public:
    // The largest half width SetRadius builds (far beyond any smoothing in use).
    static constexpr int32_t MaxHalfWidth = 1 << 20;
    // Half widths above this smooth by FFT convolution when the caller allows it.
    static constexpr int32_t DirectHalfWidth = 30;
    // The longest padded block Apply works on (floats); beyond it Apply raises "Out of memory.".
    static constexpr int64_t MaxWorkLength = int64_t(1) << 26;

    KGaussianKernel();
    ~KGaussianKernel();
    // Copies take the weights; the work lists and the FFT are rebuilt on their first use.
    KGaussianKernel(const KGaussianKernel& other);
    KGaussianKernel& operator=(const KGaussianKernel& other);

    // n = ceil(radius); nothing happens when n is unchanged. Otherwise the
    // weights become centre 1 and exp(-(2k / radius)²) at distance k, all
    // divided by total = 1 + 2·(sum of the side weights), and the FFT size is
    // forgotten (0). A radius that is not a positive number gives n = 0 (one
    // weight of 1); n is capped at MaxHalfWidth.
    void SetRadius(double radius);

    int32_t HalfWidth() const { return n; }
    int32_t WeightCount() const { return weights.Count(); }
    float Weight(int index) const { return weights[index]; }
    const float* Weights() const { return weights.Items(); }
    double Total() const { return total; }

    // [any thread] One caller at a time per kernel. Smooths n floats as one period:
    // output[i] = sum over q of weight[q] x input[(i + q - n) modulo n], through a padded
    // block of n + 2n' values (input[n - n' .. n - 1], input, then input from its start
    // again). With fftAllowed and a half width above 30 the block, rounded up to a power
    // of two, is convolved by FFT with the kernel's spectrum (rebuilt when that size
    // changes); both forms agree within float rounding. output may be input. n <= 0 or a
    // kernel without weights does nothing (a kernel before SetRadius copies).
    void Apply(float* output, const float* input, int32_t n, bool fftAllowed);

    // -1 until the first SetRadius, so that any first radius builds weights.
    int32_t n = -1;
    KList<float> weights;
    // The FFT size prepared for the weights' spectrum; 0 = none (rebuild).
    int32_t fftSize = 0;
    KList<float> work;            // padded input of the smoothing
    KList<float> kernelSpectrum;  // spectrum of the weights at fftSize
    // Sum of the weights before normalisation.
    double total = 1.0;

private:
    void PrepareSpectrum(int32_t size);

    std::unique_ptr<KSignal::RealFFT> fft;
};
