// The stereo-pair cascades against the sections run one after another over each channel (the
// reference the equalizer's output was made with): every kernel, forward with the offset and
// backward without, over section counts that fill the registers evenly and unevenly, over blocks
// shorter and longer than the wavefront's lag, and across calls, so that the state one call leaves
// is the next one's start.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/signal/KSignalCascade.h"
#include "platform/signal/KSignalFilters.h"

namespace
{

using KSignal::BiquadD;
using KSignal::CascadeKernel;

// Stable sections of every kind (resonant peaks, shelving, a low-pass), taps b0 b1 b2 a0 a1 a2.
std::vector<BiquadD> Sections(int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> pole(0.3, 0.995), angle(0.01, 3.0), zero(0.0, 1.2), gain(0.5, 1.5);
    std::vector<BiquadD> sections(static_cast<size_t>(count));
    for (BiquadD& s : sections)
    {
        const double rp = pole(random), wp = angle(random), rz = zero(random), wz = angle(random), g = gain(random);
        const double taps[6] = {g, -2.0 * g * rz * std::cos(wz), g * rz * rz, 1.0, -2.0 * rp * std::cos(wp), rp * rp};
        s.Init(taps);
    }
    return sections;
}

std::vector<float> Noise(int n, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v)
        x = noise(random);
    return v;
}

// The reference: each section over each channel in turn.
void Reference(std::vector<BiquadD>& left, std::vector<BiquadD>& right, float* l, float* r, int n, bool reverse,
               float offset)
{
    for (size_t j = 0; j < left.size(); ++j)
    {
        if (reverse)
        {
            left[j].ProcessReverse(l, n);
            right[j].ProcessReverse(r, n);
        }
        else
        {
            left[j].ProcessThenAdd(l, l, n, offset);
            right[j].ProcessThenAdd(r, r, n, offset);
        }
    }
}

struct Outcome
{
    std::vector<float> l, r;
    std::vector<BiquadD> left, right;
};

// The same programme through the kernel under test, in blocks of the given lengths.
Outcome ThroughKernel(CascadeKernel kernel, int count, const std::vector<int>& blocks, bool reverse, bool reference)
{
    Outcome run;
    run.left = Sections(count, 5);
    run.right = run.left;
    // The right channel's own state: its sections start elsewhere.
    for (BiquadD& s : run.right)
    {
        s.s1 = 0.25;
        s.s2 = -0.125;
    }
    int total = 0;
    for (int b : blocks)
        total += b;
    run.l = Noise(total, 1);
    run.r = Noise(total, 2);
    KSignal::SelectCascadeKernel(kernel);
    std::vector<BiquadD*> lp, rp;
    for (size_t j = 0; j < run.left.size(); ++j)
    {
        lp.push_back(&run.left[j]);
        rp.push_back(&run.right[j]);
    }
    int at = 0;
    for (int b : blocks)
    {
        if (reference)
            Reference(run.left, run.right, run.l.data() + at, run.r.data() + at, b, reverse, 1e-15f);
        else if (reverse)
            KSignal::ProcessCascadePairReverse(lp.data(), rp.data(), count, run.l.data() + at, run.r.data() + at, b);
        else
            KSignal::ProcessCascadePair(lp.data(), rp.data(), count, run.l.data() + at, run.r.data() + at, b, 1e-15f);
        at += b;
    }
    KSignal::SelectCascadeKernel(CascadeKernel::Automatic);
    return run;
}

struct Case
{
    int sections;
    std::vector<int> blocks;
};

const Case kCases[] = {
    {1, {1, 7, 300}},    {2, {3, 512}}, {7, {5, 2, 13, 1000}},  // blocks shorter than the lag of 12 steps, then longer
    {8, {512, 512, 37}}, {10, {4096}},  {32, {70, 1, 2000}},
};

class Cascade : public ::testing::TestWithParam<std::tuple<Case, bool>>
{
};

TEST_P(Cascade, PortableAndWavefrontGiveTheReferenceBitForBit)
{
    const auto& [c, reverse] = GetParam();
    const Outcome expected = ThroughKernel(CascadeKernel::Portable, c.sections, c.blocks, reverse, true);
    for (CascadeKernel kernel : {CascadeKernel::Portable, CascadeKernel::Wavefront})
    {
        const Outcome got = ThroughKernel(kernel, c.sections, c.blocks, reverse, false);
        SCOPED_TRACE(kernel == CascadeKernel::Portable ? "portable" : "wavefront");
        for (size_t i = 0; i < expected.l.size(); ++i)
        {
            ASSERT_EQ(got.l[i], expected.l[i]) << "left sample " << i;
            ASSERT_EQ(got.r[i], expected.r[i]) << "right sample " << i;
        }
        for (size_t j = 0; j < expected.left.size(); ++j)
        {
            EXPECT_EQ(got.left[j].s1, expected.left[j].s1) << "section " << j;
            EXPECT_EQ(got.left[j].s2, expected.left[j].s2) << "section " << j;
            EXPECT_EQ(got.right[j].s1, expected.right[j].s1) << "section " << j;
            EXPECT_EQ(got.right[j].s2, expected.right[j].s2) << "section " << j;
        }
    }
}

// The fused kernel rounds its multiply-adds once: within a few of float's last places of the
// reference, relative to the signal's level.
TEST_P(Cascade, AutomaticKernelStaysWithinRoundingOfTheReference)
{
    const auto& [c, reverse] = GetParam();
    const Outcome expected = ThroughKernel(CascadeKernel::Portable, c.sections, c.blocks, reverse, true);
    const Outcome got = ThroughKernel(CascadeKernel::Automatic, c.sections, c.blocks, reverse, false);
    double peak = 0.0;
    for (float v : expected.l)
        peak = std::max(peak, std::fabs(static_cast<double>(v)));
    ASSERT_TRUE(std::isfinite(peak));
    for (size_t i = 0; i < expected.l.size(); ++i)
    {
        ASSERT_NEAR(got.l[i], expected.l[i], 1e-5 * peak) << "left sample " << i;
        ASSERT_NEAR(got.r[i], expected.r[i], 1e-5 * peak) << "right sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(SectionsAndBlocks, Cascade, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param).sections) + "Sections" +
                                    (std::get<1>(info.param) ? "Backward" : "Forward");
                         });

TEST(KSignalCascade, NoSectionsOrNoSamplesChangeNothing)
{
    std::vector<BiquadD> sections = Sections(3, 9);
    std::vector<BiquadD*> p = {&sections[0], &sections[1], &sections[2]};
    std::vector<float> l = Noise(16, 3), r = Noise(16, 4);
    const std::vector<float> l0 = l, r0 = r;
    KSignal::ProcessCascadePair(p.data(), p.data(), 0, l.data(), r.data(), 16, 1.0f);
    KSignal::ProcessCascadePair(p.data(), p.data(), 3, l.data(), r.data(), 0, 1.0f);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(sections[0].s1, 0.0);
}

TEST(KSignalCascade, KernelChoiceFollowsTheSelection)
{
    KSignal::SelectCascadeKernel(CascadeKernel::Portable);
    EXPECT_FALSE(KSignal::UsesWavefrontCascade());
    EXPECT_FALSE(KSignal::UsesFusedCascade());
    KSignal::SelectCascadeKernel(CascadeKernel::Wavefront);
    EXPECT_FALSE(KSignal::UsesFusedCascade());
    KSignal::SelectCascadeKernel(CascadeKernel::Automatic);
    if (__builtin_cpu_supports("avx"))
    {
        EXPECT_TRUE(KSignal::UsesWavefrontCascade());
    }
}

}  // namespace
