/*
 * Checks the recursive filter sections BiquadD, BiquadF and FirstOrderD, and the cascades built
 * from them, against a plain difference equation in double. Design functions supply realistic
 * taps, InBlocks feeds a stream in uneven pieces, and DirectForm computes the expected samples in
 * one run, so state lost between calls shows up as a mismatch. Init has to come before processing,
 * while SetTaps changes the taps of a running section. Where two routes should do the same
 * arithmetic, such as in place and out of place, the results are compared exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "common/KTestRandom.h"
#include "platform/signal/KSignalFilters.h"

namespace
{

using KSignal::BiquadD;
using KSignal::BiquadF;

using KTestRandom::Random;

// Taps b0 b1 b2 a0 a1 a2 of cookbook designs (un-normalised, so a0 != 1).
struct Design
{
    const char* name;
    double taps[6];
};

// The numerator and denominator both sum to 2 (1 - c), so the gain at DC is 1.
Design LowPass(double f, double fs, double q)
{
    const double w = 2 * std::numbers::pi * f / fs, c = std::cos(w), a = std::sin(w) / (2 * q);
    return {"lowpass", {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + a, -2 * c, 1 - a}};
}
// At the centre frequency the gain is A * A = 10^(db / 20), which is why A divides by 40: 9 dB
// gives about 2.82. A negative db gives a cut.
Design Peak(double f, double fs, double q, double db)
{
    const double w = 2 * std::numbers::pi * f / fs, c = std::cos(w), a = std::sin(w) / (2 * q);
    const double A = std::pow(10.0, db / 40);
    return {"peak", {1 + a * A, -2 * c, 1 - a * A, 1 + a / A, -2 * c, 1 - a / A}};
}
// The gain is 1 at DC and A * A at Nyquist, so db is the full height of the shelf.
Design HighShelf(double f, double fs, double q, double db)
{
    const double w = 2 * std::numbers::pi * f / fs, c = std::cos(w), a = std::sin(w) / (2 * q);
    const double A = std::pow(10.0, db / 40), s = 2 * std::sqrt(A) * a;
    return {"highshelf",
            {A * ((A + 1) + (A - 1) * c + s), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - s),
             (A + 1) - (A - 1) * c + s, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - s}};
}

// Direct form I in double: the obviously correct difference equation.
struct DirectForm
{
    // The taps are divided by a0 once here, so the recursion can leave it out. The memory is the
    // last two inputs and outputs, starting from silence.
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    explicit DirectForm(const double t[6])
        : b0(t[0] / t[3]), b1(t[1] / t[3]), b2(t[2] / t[3]), a1(t[4] / t[3]), a2(t[5] / t[3])
    {
    }
    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value moves first; setting x1 before x2 would lose the previous input. The
        // outputs below shift in the same order.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The zero is deliberate input: an empty block must leave the section's state as it was.
const int kSplits[] = {1, 7, 64, 3, 1000, 2, 517, 16, 0, 33};

// Runs a processor over x in blocks of the uneven sizes above, cycling.
template <typename F>
std::vector<float> InBlocks(const std::vector<float>& x, F process)
{
    std::vector<float> y(x.size());
    size_t pos = 0, s = 0;
    while (pos < x.size())
    {
        // The last block is cut to what remains. For 6000 samples three full cycles take 4929, the
        // next four blocks 75, and the block of 1000 shrinks to 996. An empty block still advances
        // s, so the loop goes on.
        const size_t len = std::min(x.size() - pos, static_cast<size_t>(kSplits[s++ % std::size(kSplits)]));
        process(x.data() + pos, y.data() + pos, static_cast<int>(len));
        pos += len;
    }
    return y;
}

TEST(KSignalFilters, BiquadDMatchesDirectFormAcrossUnevenBlocks)
{
    const Design designs[] = {LowPass(1000, 48000, 0.707), Peak(3000, 44100, 2.0, 9.0),
                              HighShelf(1500, 48000, 0.7072, 4.0), LowPass(40, 44100, 0.5)};
    const std::vector<float> x = Random(6000, 1);
    for (const Design& d : designs)
    {
        BiquadD section;
        section.Init(d.taps);
        const std::vector<float> y =
            InBlocks(x, [&](const float* in, float* out, int n) { section.Process(in, out, n); });
        DirectForm ref(d.taps);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double expected = ref(x[i]);
            // The bound is absolute for outputs up to 1 and relative above, since a boosted signal
            // carries a proportionally larger float rounding error.
            ASSERT_NEAR(y[i], expected, 1e-6 * std::max(1.0, std::fabs(expected))) << d.name << " sample " << i;
        }
    }
}

TEST(KSignalFilters, BiquadDInPlaceEqualsOutOfPlace)
{
    const Design d = Peak(500, 48000, 1.0, -6.0);
    const std::vector<float> x = Random(777, 2);
    BiquadD a, b;
    a.Init(d.taps);
    b.Init(d.taps);
    std::vector<float> out(x.size()), inPlace = x;
    a.Process(x.data(), out.data(), static_cast<int>(x.size()));
    b.Process(inPlace.data(), inPlace.data(), static_cast<int>(x.size()));
    EXPECT_EQ(out, inPlace);
}

// Both filters halve their last output, giving 1, 0.5, 0.25 and so on. Powers of two are exact in
// float, so equality can be demanded.
TEST(KSignalFilters, FirstOrderRecursionImpulseResponse)
{
    // y[n] = x[n] + 0.5 y[n-1]: the impulse response is 0.5^n exactly.
    const double taps[6] = {1, 0, 0, 1, -0.5, 0};
    BiquadD section;
    section.Init(taps);
    std::vector<float> x(20, 0.0f), y(20);
    x[0] = 1.0f;
    section.Process(x.data(), y.data(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(y[static_cast<size_t>(i)], std::ldexp(1.0f, -i)) << i;

    KSignal::FirstOrderD first;
    // The order is b0 b1 a0 a1; dividing by a0 = 2 yields 1, 0, 1, -0.5, so this also tests the
    // normalisation.
    const double firstTaps[4] = {2, 0, 2, -1};  // normalised: b0 = 1, a1 = -0.5
    first.Init(firstTaps);
    first.Process(x.data(), y.data(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(y[static_cast<size_t>(i)], std::ldexp(1.0f, -i)) << i;
}

TEST(KSignalFilters, FirstOrderMatchesDirectForm)
{
    const double x0 = std::exp(-2 * std::numbers::pi * 300 / 48000);
    const double taps[4] = {(1 + x0) / 2, -(1 + x0) / 2, 1, -x0};  // first-order high-pass
    KSignal::FirstOrderD first;
    first.Init(taps);
    const std::vector<float> x = Random(3000, 3);
    const std::vector<float> y = InBlocks(x, [&](const float* in, float* out, int n) { first.Process(in, out, n); });
    // Widens the four taps to the six-tap layout with b2 and a2 zero, so the same reference serves
    // first-order sections.
    const double full[6] = {taps[0], taps[1], 0, 1, taps[3], 0};
    DirectForm ref(full);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], ref(x[i]), 1e-6) << i;
}

// Covers both sides of changing taps in mid-stream: equal taps must have no effect at all, and new
// ones must act on the memory left by the old.
TEST(KSignalFilters, SetTapsKeepsTheMemory)
{
    const Design a = LowPass(1000, 48000, 0.707), b = LowPass(1100, 48000, 0.707);
    const std::vector<float> x = Random(400, 4);

    // Setting the same taps in the middle of a stream changes nothing.
    BiquadD plain, retapped;
    plain.Init(a.taps);
    retapped.Init(a.taps);
    std::vector<float> y1(400), y2(400);
    plain.Process(x.data(), y1.data(), 400);
    retapped.Process(x.data(), y2.data(), 200);
    retapped.SetTaps(a.taps);
    retapped.Process(x.data() + 200, y2.data() + 200, 200);
    EXPECT_EQ(y1, y2);

    // New taps continue from the old memory: no restart from silence, no jump.
    BiquadD fresh;
    fresh.Init(b.taps);
    std::vector<float> restarted(200);
    fresh.Process(x.data() + 200, restarted.data(), 200);
    BiquadD moved;
    moved.Init(a.taps);
    std::vector<float> y3(400);
    moved.Process(x.data(), y3.data(), 200);
    const double before = moved.s1;
    moved.SetTaps(b.taps);
    EXPECT_EQ(moved.s1, before);
    moved.Process(x.data() + 200, y3.data() + 200, 200);
    // The moved filter must differ from one that starts at sample 200 with empty memory, yet stay
    // near the unchanged filter's output, as 1000 Hz and 1100 Hz are close designs.
    EXPECT_GT(std::fabs(y3[200] - restarted[0]), 1e-3);
    EXPECT_LT(std::fabs(y3[200] - y1[200]), 0.05);
}

TEST(KSignalFilters, ReverseEqualsForwardOverReversedData)
{
    const Design d = Peak(2000, 48000, 3.0, 12.0);
    std::vector<float> x = Random(1500, 5);
    std::vector<float> reversed(x.rbegin(), x.rend());
    BiquadD forward, backward;
    forward.Init(d.taps);
    backward.Init(d.taps);
    forward.Process(reversed.data(), reversed.data(), 1500);
    backward.ProcessReverse(x.data(), 1500);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(x, reversed);
    // Both runs take the samples in the same order and end on the original first one, so their
    // final states must match too.
    EXPECT_EQ(forward.s1, backward.s1);
    EXPECT_EQ(forward.s2, backward.s2);
}

TEST(KSignalFilters, ProcessThenAddKeepsTheOffsetOutOfTheState)
{
    const Design d = HighShelf(5000, 44100, 0.7, 6.0);
    const std::vector<float> x = Random(600, 6);
    BiquadD a, b;
    a.Init(d.taps);
    b.Init(d.taps);
    std::vector<float> ya(600), yb(600);
    const float offset = 1.0000000036e-15f;
    for (int block = 0; block < 3; ++block)
    {
        a.ProcessThenAdd(x.data() + 200 * block, ya.data() + 200 * block, 200, offset);
        b.Process(x.data() + 200 * block, yb.data() + 200 * block, 200);
    }
    // The offset is added to the output only. Had it entered the recursion, the state comparison
    // below would differ after three blocks.
    for (size_t i = 0; i < 600; ++i)
        ASSERT_EQ(ya[i], yb[i] + offset) << i;
    EXPECT_EQ(a.s1, b.s1);
    EXPECT_EQ(a.s2, b.s2);
}

TEST(KSignalFilters, BiquadFMatchesDirectFormInSinglePrecision)
{
    const Design designs[] = {LowPass(24900, 192000, 0.509796), Peak(1000, 48000, 1.0, 6.0)};
    const std::vector<float> x = Random(4000, 7);
    for (const Design& d : designs)
    {
        float taps[6];
        for (int i = 0; i < 6; ++i)
            taps[i] = static_cast<float>(d.taps[i] / d.taps[3]);
        BiquadF section;
        section.Init(taps);
        const std::vector<float> y =
            InBlocks(x, [&](const float* in, float* out, int n) { section.Process(in, out, n); });
        double rounded[6];
        // The reference uses the taps after rounding to float, so the bound measures the section's
        // arithmetic and not the loss in its coefficients.
        for (int i = 0; i < 6; ++i)
            rounded[i] = taps[i];
        DirectForm ref(rounded);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], ref(x[i]), 2e-5) << d.name << " " << i;
    }
}

TEST(KSignalFilters, CascadeRunsSectionsInOrder)
{
    const Design d1 = LowPass(8000, 48000, 1.3), d2 = Peak(300, 48000, 0.5, 3.0);
    const std::vector<float> x = Random(900, 8);
    BiquadD sections[2];
    sections[0].Init(d1.taps);
    sections[1].Init(d2.taps);
    std::vector<float> y(900);
    KSignal::ProcessCascade(sections, 2, x.data(), y.data(), 900, 1e-15f);
    BiquadD s1, s2;
    s1.Init(d1.taps);
    s2.Init(d2.taps);
    std::vector<float> ref(900);
    // The offset is added after each section, so the second one receives the first one's output
    // with the offset already in it.
    s1.ProcessThenAdd(x.data(), ref.data(), 900, 1e-15f);
    s2.ProcessThenAdd(ref.data(), ref.data(), 900, 1e-15f);
    EXPECT_EQ(y, ref);

    std::vector<float> copy(900, 0.0f);
    // With no sections the input must still reach the output; the zero fill makes a skipped copy
    // visible.
    KSignal::ProcessCascade(sections, 0, x.data(), copy.data(), 900);
    EXPECT_EQ(copy, x);

    BiquadF fsections[1];
    const float ftaps[6] = {0.5f, 0.25f, 0.0f, 1.0f, 0.0f, 0.0f};
    fsections[0].Init(ftaps);
    std::vector<float> fy(900);
    KSignal::ProcessCascade(fsections, 1, x.data(), fy.data(), 900);
    // The first sample meets empty memory, so only b0 counts. By sample 5 the previous input
    // contributes through b1.
    EXPECT_EQ(fy[0], 0.5f * x[0]);
    EXPECT_EQ(fy[5], 0.5f * x[5] + 0.25f * x[4]);
}

}  // namespace
