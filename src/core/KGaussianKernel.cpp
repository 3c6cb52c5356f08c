#include "core/KGaussianKernel.h"

#include <cmath>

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
