// The stereo-pair wavefront made for AVX (the operations of the portable kernel, bit for bit). Only the cascade's dispatch calls it, and only
// where the processor has it.
#pragma GCC target("avx")

#include "platform/signal/KSignalCascadeWavefront.h"

namespace KSignal
{

void PairWavefrontAvx(bool reverse, BiquadD* const* left, BiquadD* const* right, int count, float* l, float* r, int n,
                      float offset)
{
    Run<false>(reverse, left, right, count, l, r, n, offset);
}

}  // namespace KSignal
