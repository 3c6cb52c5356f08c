#include "platform/os/KOSCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace KOS
{

CpuFeatures CpuFeaturesFromLeaf1(unsigned ecx, unsigned edx)
{
    CpuFeatures f;
    f.sse = (edx >> 25) & 1u;
    f.sse2 = (edx >> 26) & 1u;
    f.sse3 = (ecx >> 0) & 1u;
    f.ssse3 = (ecx >> 9) & 1u;
    f.sse41 = (ecx >> 19) & 1u;
    f.sse42 = (ecx >> 20) & 1u;
    return f;
}

CpuFeatures DetectCpuFeatures()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
        return CpuFeatures{};
    CpuFeatures f = CpuFeaturesFromLeaf1(ecx, edx);
    // The processor's AVX bit alone is not enough: the operating system must save the registers.
    f.avx = __builtin_cpu_supports("avx") != 0;
    f.fma = f.avx && __builtin_cpu_supports("fma") != 0;
    return f;
#else
    return CpuFeatures{};
#endif
}

}  // namespace KOS
