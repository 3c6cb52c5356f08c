// The stereo-pair wavefront made for AVX with FMA (fused multiply-adds: the last bits differ from the portable kernel). Only the cascade's dispatch calls it, and only
// where the processor has it.
#pragma GCC target("avx,fma")

#include "platform/signal/KSignalCascadeWavefront.h"

namespace KSignal
{

void PairWavefrontFma(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                      float offset)
{
    Run<true>(reverse, left, right, count, l, r, n, offset);
}

}  // namespace KSignal
