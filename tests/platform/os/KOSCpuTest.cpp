/*
 * Feeds made-up register values to the bit mapping, then compares detection on the running
 * processor with the compiler's own answer. The first test gives the same result on any machine,
 * while the second has checks only on x86-64.
 */
#include <gtest/gtest.h>

#include "platform/os/KOSCpu.h"

TEST(KOSCpu, Leaf1BitsMapToFeatures)
{
    struct Case
    {
        unsigned ecx, edx;
        KOS::CpuFeatures expected;
    };
    // Each row gives ecx, edx and the expected flags in the order sse, sse2, sse3, ssse3, sse41,
    // sse42. The second row sets only edx bit 25 and expects only sse.
    const Case cases[] = {
        {0, 0, {false, false, false, false, false, false}},
        {0, 1u << 25, {true, false, false, false, false, false}},
        {0, 1u << 26, {false, true, false, false, false, false}},
        {1u << 0, 0, {false, false, true, false, false, false}},
        {1u << 9, 0, {false, false, false, true, false, false}},
        {1u << 19, 0, {false, false, false, false, true, false}},
        {1u << 20, 0, {false, false, false, false, false, true}},
        // Neighbouring bits mean other features.
        {~((1u << 0) | (1u << 9) | (1u << 19) | (1u << 20)), ~((1u << 25) | (1u << 26)), {}},
        {0xFFFFFFFFu, 0xFFFFFFFFu, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases)
    {
        KOS::CpuFeatures f = KOS::CpuFeaturesFromLeaf1(c.ecx, c.edx);
        // The message prints both registers in decimal to identify the row: ecx bit 9 shows as
        // "512 0".
        EXPECT_EQ(f.sse, c.expected.sse) << c.ecx << " " << c.edx;
        EXPECT_EQ(f.sse2, c.expected.sse2) << c.ecx << " " << c.edx;
        EXPECT_EQ(f.sse3, c.expected.sse3) << c.ecx << " " << c.edx;
        EXPECT_EQ(f.ssse3, c.expected.ssse3) << c.ecx << " " << c.edx;
        EXPECT_EQ(f.sse41, c.expected.sse41) << c.ecx << " " << c.edx;
        EXPECT_EQ(f.sse42, c.expected.sse42) << c.ecx << " " << c.edx;
    }
}

TEST(KOSCpu, ThisProcessorAgreesWithTheCompiler)
{
    KOS::CpuFeatures f = KOS::DetectCpuFeatures();
#if defined(__x86_64__)
    // SSE and SSE2 belong to the x86-64 baseline, so these two need no query.
    EXPECT_TRUE(f.sse);
    EXPECT_TRUE(f.sse2);
    __builtin_cpu_init();
    // The builtin returns some nonzero int for a supported feature, so it is reduced to a bool
    // before comparing.
    EXPECT_EQ(f.sse3, __builtin_cpu_supports("sse3") != 0);
    EXPECT_EQ(f.ssse3, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(f.sse41, __builtin_cpu_supports("sse4.1") != 0);
    EXPECT_EQ(f.sse42, __builtin_cpu_supports("sse4.2") != 0);
#else
    (void)f;
#endif
}
