#include "dsp/KFloatArrayResample.h"

#include <cmath>

#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

void KResampleLinear(float* dst, int32_t dstCount, const float* src, int32_t srcCount)
{
    if (dstCount < 1 || srcCount < 1)
        return;
    if (srcCount == 1 || dstCount == 1)
    {
        KSignal::Set(src[0], dst, dstCount);
        return;
    }
    if (srcCount == dstCount)
    {
        KSignal::Copy(src, dst, dstCount);
        return;
    }
    const double step = static_cast<double>(srcCount - 1) / static_cast<double>(dstCount - 1);
    dst[0] = src[0];
    double p = step;
    for (int32_t i = 1; i < dstCount - 1; ++i)
    {
        // The accumulated position may creep past the last interval by rounding; the
        // last pair is then interpolated at its end instead of reading beyond it.
        int32_t k = static_cast<int32_t>(p);
        if (k > srcCount - 2)
            k = srcCount - 2;
        const double f = p - k;
        dst[i] = static_cast<float>((1.0 - f) * src[k] + f * src[k + 1]);
        p += step;
    }
    dst[dstCount - 1] = src[srcCount - 1];
}

void KNormalizeToUnitRange(float* dst, const float* src, int32_t count)
{
    if (count <= 0)
        return;
    float low = 0.0f;
    float high = 0.0f;
    KSignal::MinMax(src, count, &low, &high);
    const double range = static_cast<double>(high) - static_cast<double>(low);
    // Also refuses a range that is not a number (a NaN in the source).
    if (!(std::fabs(range) >= 1e-20))
        return;
    if (dst == src)
        KSignal::AddConst(-low, dst, count);
    else
        KSignal::AddConst(src, -low, dst, count);
    KScaleFloats(dst, count, static_cast<float>(1.0 / range));
}
