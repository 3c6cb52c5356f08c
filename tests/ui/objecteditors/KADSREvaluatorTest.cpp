// The ADSR's evaluator follows every change a host makes through the ADSR adapter: the envelope
// holds the points of the ADSR construction, and the evaluator answers that envelope's values,
// without allocating, also while another thread keeps changing the values.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "common/KAllocationCounter.h"
#include "common/KTestObjectParameters.h"
#include "dsp/KADSR.h"
#include "dsp/KEnvelopeComputer.h"
#include "plugin/KObjectParameters.h"

namespace
{
using KTestObjectParameters::LockedEffect;
using KTestObjectParameters::NullRegistry;

// Makes the adapter for one ADSR in a registry of its own, with no editor given, and passes calls
// on to that adapter through the arrow. It holds only a pointer to the ADSR, so the tests declare
// the ADSR first and it is destroyed last.
struct ADSRAdapter
{
    explicit ADSRAdapter(KADSR* adsr)
    {
        made = KTestObjectParameters::MakeAdapters(
            registry, effect, info, editorSlot,
            {KSpecialParameterInfo::ADSR, adsr, nullptr, "Envelope", "Band", "ADSR"});
    }
    KAutomationAdapter* operator->() { return registry.GetAdapter(0); }

    NullRegistry registry;
    LockedEffect effect;
    KSpecialParameterInfo info;
    KObject* editorSlot = nullptr;
    int32_t made = 0;
};

// The construction written out plainly: the points the ADSR's values give, in order.
KEnvelope Reference(const double v[10], double g)
{
    // Each time is the one before plus a scaled duration, so a change of one value moves every
    // later point. Attack and release of 0.625 with a scale of 1 give 0, 0.625, 0.625, 0.625,
    // 0.675 and 1.3.
    const double t0 = g * v[KADSR::Delay];
    const double t1 = t0 + g * v[KADSR::Attack];
    const double t2 = t1 + g * v[KADSR::Hold];
    const double t3 = t2 + g * v[KADSR::Decay];
    // The sustain has no value for its length: it lasts 0.05 times the scale, so the envelope
    // never shrinks to zero length.
    const double t4 = t3 + 0.05 * g;
    const double t5 = t4 + g * v[KADSR::Release];
    const double s = v[KADSR::Smoothing];
    KEnvelope e;
    auto add = [&](double x, double y, double c, double smooth1, double smooth2) {
        KEnvelopePoint& p = e.AddPoint(x, y, c);
        p.smoothX1 = smooth1;
        p.smoothX2 = smooth2;
    };
    // A point's shape belongs to the segment that starts there. Without a delay the attack starts
    // at this point, with one at the next, so both carry the attack shape.
    add(0.0, 0.0, -v[KADSR::AttackShape], 0.0, 0.0);
    if (t0 > 0.0)
        add(t0, 0.0, -v[KADSR::AttackShape], s, s);
    add(t1, 1.0, v[KADSR::DecayShape], s, s);
    if (t2 - 1e-20 > t1)
        add(t2, 1.0, v[KADSR::DecayShape], s, s);
    // At full sustain the level stays at 1 from the peak to t4 and the point at t3 is left out.
    // The decay time still counts, because t4 is built on t3.
    if (std::fabs(v[KADSR::Sustain] - 1.0) >= 1e-50)
        add(t3, v[KADSR::Sustain], 0.0, s, 0.0);
    add(t4, v[KADSR::Sustain], v[KADSR::ReleaseShape], 0.0, 0.0);
    add(t5, 0.0, 0.0, 0.0, 0.0);
    e.xMin = 0.0;
    e.xMax = t5;
    return e;
}

// Turns a host value from 0 to 1 into the stored one: times follow a fourth power (0.5 gives
// 0.625), shapes run from -1 to 1 (0.25 gives -0.5), sustain and smoothing stay as they are. The
// comparisons rely on the times coming first in the index order and the shapes last.
double StoredFrom01(int32_t index, double x)
{
    if (index <= KADSR::Release)
        return 10.0 * x * x * x * x;
    if (index >= KADSR::AttackShape)
        return 2.0 * x - 1.0;
    return x;
}

void ExpectFollows(KADSR& adsr, const double expected[10], const char* label)
{
    SCOPED_TRACE(label);
    const KEnvelope reference = Reference(expected, adsr.timeScale);
    // Ends the helper on a mismatch, before the loop could index a point that one envelope lacks.
    ASSERT_EQ(adsr.envelope.Count(), reference.Count());
    for (int i = 0; i < reference.Count(); ++i)
    {
        const KEnvelopePoint& a = adsr.envelope.Point(i);
        const KEnvelopePoint& b = reference.Point(i);
        EXPECT_DOUBLE_EQ(a.x, b.x) << i;
        EXPECT_DOUBLE_EQ(a.y, b.y) << i;
        EXPECT_DOUBLE_EQ(a.c, b.c) << i;
        EXPECT_DOUBLE_EQ(a.smoothX1, b.smoothX1) << i;
        EXPECT_DOUBLE_EQ(a.smoothX2, b.smoothX2) << i;
    }
    EXPECT_DOUBLE_EQ(adsr.envelope.xMax, reference.xMax);

    // The evaluator answers the reference envelope's curve, forwards and backwards.
    KEnvelopeComputer curve(reference);
    const double end = reference.xMax;
    std::vector<double> positions;
    for (int k = 0; k <= 40; ++k)
        positions.push_back(end * k / 40.0);
    // Goes back from the end in strides of 7: 40, 33, 26, 19, 12, 5.
    for (int k = 40; k >= 0; k -= 7)
        positions.push_back(end * k / 40.0);
    for (double x : positions)
    {
        // The reference has to be rewound by hand when x falls; Evaluate gets no such call and
        // must manage the step back itself.
        curve.SeekBack(x);
        // The two walk to x along different segments' paths: rounding apart only.
        EXPECT_NEAR(adsr.Evaluate(x), curve.GetValue(x), 1e-12) << "at " << x;
    }
}

// Indexed by the value's index, so the order must match the KADSR indices.
const char* const ADSRNames[10] = {"Delay",   "Attack",    "Hold",         "Decay",       "Release",
                                   "Sustain", "Smoothing", "Attack shape", "Decay shape", "Release shape"};

struct Step
{
    int32_t index;
    // On the host's scale from 0 to 1, not the stored value.
    double x;
};
}  // namespace

TEST(KADSREvaluator, FollowsEveryHostChange)
{
    KADSR adsr;
    adsr.timeScale = 1.5;
    ADSRAdapter adapter(&adsr);
    ASSERT_EQ(adapter.made, 1);

    // Values add up over the steps. The zeros also demand that a new ADSR starts with all ten at
    // zero.
    double expected[10] = {};
    // The order makes points come and go: five after the attack, four at full sustain, five again
    // at 0.6, seven with delay and hold, then back to five once both are zero.
    const Step steps[] = {
        {KADSR::Attack, 0.5},       {KADSR::Release, 0.4},    {KADSR::Sustain, 1.0},      {KADSR::Sustain, 0.6},
        {KADSR::Delay, 0.3},        {KADSR::Hold, 0.35},      {KADSR::Decay, 0.45},       {KADSR::Smoothing, 0.2},
        {KADSR::AttackShape, 0.25}, {KADSR::DecayShape, 0.8}, {KADSR::ReleaseShape, 0.1}, {KADSR::Hold, 0.0},
        {KADSR::Delay, 0.0},        {KADSR::Sustain, 0.0},    {KADSR::Attack, 1.0},
    };
    for (const Step& step : steps)
    {
        adapter->SetValue(step.index, step.x, false);
        expected[step.index] = StoredFrom01(step.index, step.x);
        ExpectFollows(adsr, expected, ADSRNames[step.index]);
    }
}

TEST(KADSREvaluator, FourPointsWithoutDelayHoldAndWithFullSustain)
{
    KADSR adsr;
    ADSRAdapter adapter(&adsr);
    adapter->SetValue(KADSR::Attack, 0.5, false);   // 0.625 s
    adapter->SetValue(KADSR::Release, 0.5, false);  // 0.625 s
    adapter->SetValue(KADSR::Sustain, 1.0, false);
    ASSERT_EQ(adsr.envelope.Count(), 4);
    // The release starts 0.05 after the peak, at 0.675, and lasts 0.625.
    const double t1 = 0.625, t4 = 0.675, t5 = 1.3;
    EXPECT_DOUBLE_EQ(adsr.envelope.Point(1).x, t1);
    EXPECT_DOUBLE_EQ(adsr.envelope.Point(2).x, t4);
    EXPECT_DOUBLE_EQ(adsr.envelope.Point(3).x, t5);
    // Plain segments: the curve passes through the points and is straight between them.
    EXPECT_NEAR(adsr.Evaluate(0.0), 0.0, 1e-9);
    EXPECT_NEAR(adsr.Evaluate(t1 / 2), 0.5, 1e-9);
    EXPECT_NEAR(adsr.Evaluate(t1), 1.0, 1e-9);
    EXPECT_NEAR(adsr.Evaluate(0.65), 1.0, 1e-9);
    EXPECT_NEAR(adsr.Evaluate((t4 + t5) / 2), 0.5, 1e-9);
    // Going back in time works too.
    EXPECT_NEAR(adsr.Evaluate(t1 / 4), 0.25, 1e-9);
}

TEST(KADSREvaluator, ReservedValueLeavesTheEvaluatorAlone)
{
    KADSR adsr;
    ADSRAdapter adapter(&adsr);
    EXPECT_FALSE(adsr.HasEvaluator());
    // Index 10 lies just past the ten ADSR values. Until one of those is set there is no
    // evaluator, and Evaluate answers 0.
    adapter->SetValue(10, 0.9, false);
    EXPECT_FALSE(adsr.HasEvaluator());
    EXPECT_EQ(adsr.Evaluate(0.1), 0.0);
    adapter->SetValue(KADSR::Attack, 0.5, false);
    EXPECT_TRUE(adsr.HasEvaluator());
}

TEST(KADSREvaluator, EvaluatingAllocatesNothing)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocations are not counted in this build";
    KADSR adsr;
    ADSRAdapter adapter(&adsr);
    adapter->SetValue(KADSR::Attack, 0.4, false);
    adapter->SetValue(KADSR::Sustain, 0.5, false);
    adapter->SetValue(KADSR::Smoothing, 0.3, false);
    adapter->SetValue(KADSR::DecayShape, 0.9, false);
    double sum = 0.0;
    // Counting starts after the set-up, so what SetValue allocates is left out.
    KTestAllocations::Scope scope;
    // Four sweeps over the envelope; each restart jumps from the end to 0, so going back is
    // counted too.
    for (int k = 0; k < 200; ++k)
        sum += adsr.Evaluate(adsr.times[5] * (k % 50) / 49.0);
    EXPECT_EQ(scope.Made(), 0);
    EXPECT_TRUE(std::isfinite(sum));
}

TEST(KADSREvaluator, BadCustomCurveDoesNotRaise)
{
    KADSR adsr;
    adsr.customCurves = true;
    // The curves are written straight into the fields; the SetValue below is what has to cope with
    // them.
    adsr.attackCurve.AddPoint(0.0, 0.0).type = 99;  // an unknown segment type
    adsr.attackCurve.AddPoint(1.0, 1.0).type = 99;
    adsr.releaseCurve.AddPoint(0.0, 1.0);
    adsr.releaseCurve.AddPoint(1.0, 0.0);
    ADSRAdapter adapter(&adsr);
    EXPECT_NO_THROW(adapter->SetValue(KADSR::Attack, 0.5, false));
    EXPECT_TRUE(adsr.HasEvaluator());
    EXPECT_TRUE(std::isfinite(adsr.Evaluate(0.3)));
}

// A host thread changes the values while the audio thread evaluates: the audio side never waits
// (a busy lock answers the last value) and every answer is a number.
TEST(KADSREvaluator, AudioReadsWhileTheHostChanges)
{
    KADSR adsr;
    ADSRAdapter adapter(&adsr);
    // Gives the ADSR an evaluator before the threads start, so the first reads already have one.
    adapter->SetValue(KADSR::Attack, 0.5, false);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread host([&] {
        uint32_t state = 99;
        while (!stop.load())
        {
            for (int32_t index = 0; index < 10; ++index)
            {
                // A fixed seed and wrapping unsigned arithmetic repeat the same sequence in each
                // run. The top 24 bits divided by 2^24 give a value from 0 to just below 1.
                state = state * 1664525u + 1013904223u;
                adapter->SetValue(index, double(state >> 8) / double(1u << 24), false);
            }
            ++rounds;
        }
    });
    // Failures are counted, not asserted: leaving the test with the host thread still joinable
    // would end the program.
    int bad = 0;
    // As many audio blocks as the host needs for a few rounds: the two really overlap.
    for (int block = 0; rounds.load() < 20 || block < 50; ++block)
        for (int k = 0; k < 64; ++k)
            if (!std::isfinite(adsr.Evaluate(0.05 * k)))
                ++bad;
    stop = true;
    // The host thread uses this function's locals by reference, so it must finish before they go.
    host.join();
    EXPECT_EQ(bad, 0);
}
