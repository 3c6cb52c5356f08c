/*
 * Puts count checks and shortcuts in front of the vector kernels, so that a ramp with no real
 * slope costs only a scale, a copy or nothing.
 */
#include "equalizer/KAnalyzerFloatArrays.h"

#include <cmath>

#include "dsp/KSSEKernels.h"
#include "platform/signal/KSignalVector.h"

void KNegateFloats(float* values, int32_t count)
{
    if (count > 0)
        KSignal::Negate(values, count);
}

void KFloatArrayRamp(float* destination, const float* source, int32_t count, float gain, float step)
{
    if (count <= 0)
        return;
    if (std::fabs(step) < 1e-20f)
    {
        // Floats near 1 lie about 6e-8 apart, so only exactly 1 passes.
        if (std::fabs(gain - 1.0f) < 1e-20f)
        {
            if (destination != source)
                KSignal::Copy(source, destination, count);
            return;
        }
        KFloatArrayScale(destination, source, count, gain);
        return;
    }
    KSignal::MulRamp(source, gain, step, destination, count);
}
