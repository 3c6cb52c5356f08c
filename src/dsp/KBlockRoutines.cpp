#include "dsp/KBlockRoutines.h"

#include "platform/signal/KSignalVector.h"

// Each sample is read into locals before either output is written, which is what makes
// the in-place forms (outputs aliasing inputs, crossed or not) safe.
void KMidSideEncode(float* mid, float* side, const float* left, const float* right, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const float l = left[k];
        const float r = right[k];
        mid[k] = (l + r) * 0.5f;
        side[k] = (l - r) * 0.5f;
    }
}

void KMidSideDecode(float* left, float* right, const float* mid, const float* side, int32_t n)
{
    for (int32_t k = 0; k < n; ++k)
    {
        const float m = mid[k];
        const float s = side[k];
        left[k] = m + s;
        right[k] = m - s;
    }
}

void KFloatArrayAdd(float* dst, const float* a, const float* b, int32_t n)
{
    if (n > 0)
        KSignal::Add(a, b, dst, n);
}

void KFill32(float* dst, float value) { KSignal::Set(value, dst, 32); }
