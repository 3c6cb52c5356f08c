#pragma once
// Processor features that the signal kernels choose between.

namespace KOS
{

struct CpuFeatures
{
    bool sse = false;
    bool sse2 = false;
    bool sse3 = false;
    bool ssse3 = false;
    bool sse41 = false;
    bool sse42 = false;
    // AVX with the operating system saving its registers (never set by CpuFeaturesFromLeaf1).
    bool avx = false;
    // FMA3, with AVX as above.
    bool fma = false;
};

// Reads the features from processor identification leaf 1; all false on other processors.
CpuFeatures DetectCpuFeatures();

// The same bits decoded from leaf 1's ECX and EDX words.
CpuFeatures CpuFeaturesFromLeaf1(unsigned ecx, unsigned edx);

}  // namespace KOS
