// KGaussianKernel: a normalised Gaussian smoothing kernel of 2n + 1 float
// weights. The smoothing operations that use it (direct and by FFT
// convolution) belong to the analyser and the signal generator; the kernel
// keeps their work lists.
#pragma once

#include <cstdint>

#include "core/KList.h"

class KGaussianKernel
{
public:
    // The largest half width SetRadius builds (far beyond any smoothing in use).
    static constexpr int32_t MaxHalfWidth = 1 << 20;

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

    // -1 until the first SetRadius, so that any first radius builds weights.
    int32_t n = -1;
    KList<float> weights;
    // The FFT size prepared for the weights' spectrum; 0 = none (rebuild).
    int32_t fftSize = 0;
    KList<float> work;            // padded input of the smoothing
    KList<float> kernelSpectrum;  // spectrum of the weights at fftSize
    // Sum of the weights before normalisation.
    double total = 1.0;
};
