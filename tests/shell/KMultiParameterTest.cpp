/*
 * Exercises KMultiParameter, KMultiParameterParameter and KMultiParameterSet against a host that
 * exists only in memory. A test sets up targets, changes the value with SetValue and then pushes
 * it out with Apply, or with SyncSwitchState followed by Advance when a timed ramp is involved;
 * the result is read back from the host's recorded values. Ramp lengths are given in samples, so
 * timing is checked by arithmetic and not by a clock. Further tests cover learning, text entry,
 * storing and loading through XML, validation by name, copying, heap use and re-entrant calls. The
 * last test repeats the name lookup on a real plug-in.
 */
#include "shell/KMultiParameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../common/KAllocationCounter.h"
#include "core/KException.h"
#include "core/KStringUtils.h"
#include "io/KXMLItem.h"

namespace
{

// A plug-in of eight parameters "P0".."P7" that records what it is set to.
class FakeHost : public KMultiParameterHost
{
public:
    // Parameters start at -1.0, outside the normal 0..1 range, so a test can tell one that was
    // never written from one written with 0. The space reserved for the log keeps recording free
    // of heap use, which the allocation test relies on.
    FakeHost() : values(8, -1.0) { sets.reserve(4096); }
    int32_t GetParameterCount() override { return static_cast<int32_t>(values.size()); }
    void SetParameter(int32_t index, double value) override
    {
        // at() throws for a bad index, so a target that was not resolved and still carries -1
        // fails the test instead of writing outside the vector.
        values.at(index) = value;
        // A full log drops further entries and does not grow, because growing would allocate. The
        // values vector is still updated in that case.
        if (sets.size() < sets.capacity())
            sets.push_back({index, value});
    }
    double GetParameter(int32_t index) override { return values.at(index); }
    KString GetParameterID(int32_t index) override { return KString("P") + KInt32ToString(index); }
    int32_t FindParameterByName(const KString& name) override
    {
        // Linear search that ignores case, like the lookup the targets depend on when names are
        // resolved. The first match wins.
        for (int32_t i = 0; i < GetParameterCount(); ++i)
            if (KStringUtils::CompareNoCase(name, GetParameterID(i)) == 0)
                return i;
        // Targets keep this -1 as their parameterIndex when a stored name is unknown.
        return -1;
    }
    void SendAllAutomation(int32_t multi) override { notified.push_back(multi); }

    struct Set
    {
        int32_t index;
        double value;
    };
    std::vector<double> values;
    std::vector<Set> sets;
    std::vector<int32_t> notified;
};

// Adds one enabled target and returns it. The reference stays valid when later calls add more
// targets, because the list holds owning pointers and only those move when it grows. It ends with
// the target itself, for example when validation or learning drops it.
KMultiParameterParameter& AddTarget(KMultiParameter& mp, int32_t parameter, double value = 0.5, double range = 1.0,
                                    int32_t rangeMode = 0)
{
    KMultiParameterParameter* target = nullptr;
    // A new multiparameter already holds one disabled target. The first call takes that one over,
    // so two calls give two targets and not three; from then on the target is enabled and later
    // calls append.
    if (mp.GetTargetCount() == 1 && !mp.targets[0]->parameterEnabled)
        target = mp.targets[0].get();
    else
    {
        mp.AddTarget(std::make_unique<KMultiParameterParameter>());
        target = mp.targets.back().get();
    }
    target->parameterIndex = parameter;
    // The name has to match the index, since ValidateTargets keeps or drops a target by looking up
    // its name. Tests that want a vanished target overwrite only this name.
    target->ParameterName = KString("P") + KInt32ToString(parameter);
    target->parameterEnabled = true;
    target->Value.floatValue.current = value;
    target->Range.floatValue.current = range;
    target->rangeMode = rangeMode;
    return *target;
}

// Sets the current and the interpolated value together, so a reader of either one sees the same
// number.
void SetTargetValue(KParameterInfo& descriptor, double value)
{
    descriptor.floatValue.current = value;
    descriptor.floatValue.interpolated = value;
}

}  // namespace

// Checks the pure mapping from a control position x in -1..1 to a parameter value. Up and down
// moves by x times min(range / 2, value, 1 - value): value 0.1 with range 1 gives a half width of
// 0.1, so x = 1 yields 0.2. Full range keeps the half width and shifts the centre instead: with
// range 0.4 the centre is held within 0.2..0.8.
TEST(KMultiParameterRange, RuleTable)
{
    using P = KMultiParameterParameter;
    // The one-sided modes use (x + 1) / 2 as their fraction: up only at x = 0 with value 0.3 and
    // range 0.2 gives 0.3 + 0.5 * 0.2 = 0.4. Interval runs from value to maxValue and does not use
    // range, so x = 0 between 0.2 and 0.7 gives 0.45. Invert changes the sign of x first, and an
    // unknown mode such as 9 returns the value unchanged.
    struct Case
    {
        int32_t mode;
        double x, value, maxValue, range;
        bool invert;
        double expected;
    } cases[] = {
        {P::UpAndDown, -1, 0.1, 0.5, 1, false, 0.0},
        {P::UpAndDown, 0, 0.1, 0.5, 1, false, 0.1},
        {P::UpAndDown, 1, 0.1, 0.5, 1, false, 0.2},
        {P::UpAndDown, 1, 0.5, 0.5, 0.4, false, 0.7},
        {P::UpAndDown, 1, 0.1, 0.5, 1, true, 0.0},
        {P::FullRange, -1, 0.1, 0.5, 0.4, false, 0.0},  // centre pushed to 0.2
        {P::FullRange, 1, 0.1, 0.5, 0.4, false, 0.4},
        {P::FullRange, 1, 0.95, 0.5, 0.4, false, 1.0},  // centre pulled to 0.8
        {P::UpOnly, -1, 0.3, 0.5, 1, false, 0.3},
        {P::UpOnly, 1, 0.3, 0.5, 1, false, 1.0},
        {P::UpOnly, 0, 0.3, 0.5, 0.2, false, 0.4},
        {P::DownOnly, 1, 0.3, 0.5, 1, false, 0.0},
        {P::DownOnly, 0, 0.6, 0.5, 0.2, false, 0.5},
        {P::DownOnly, 1, 0.6, 0.5, 0.2, true, 0.6},
        {P::Interval, -1, 0.2, 0.7, 0.5, false, 0.2},
        {P::Interval, 0, 0.2, 0.7, 0.5, false, 0.45},
        {P::Interval, 1, 0.2, 0.7, 0.5, true, 0.2},
        {9, 1, 0.33, 0.7, 0.5, false, 0.33},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(P::ApplyRangeMode(c.x, c.value, c.maxValue, c.range, c.mode, c.invert), c.expected, 1e-12)
            << "mode " << c.mode << " x " << c.x << " value " << c.value;
}

TEST(KMultiParameterNames, ParsedIgnoringCaseUnknownIsZero)
{
    EXPECT_EQ(KMultiParameter::ParseMode("banks"), KMultiParameter::BanksMode);
    EXPECT_EQ(KMultiParameter::ParseMode("TRIGGER"), KMultiParameter::TriggerMode);
    // "Toggle" is no known mode, so it falls back to the normal mode without raising an error. A
    // document with an unknown mode name can therefore still be read.
    EXPECT_EQ(KMultiParameter::ParseMode("Toggle"), KMultiParameter::NormalMode);
    EXPECT_EQ(KMultiParameter::ParseMode(""), KMultiParameter::NormalMode);
    EXPECT_EQ(KMultiParameter::ParseValueMode("by FIRST parameter"), KMultiParameter::ByFirstParameter);
    EXPECT_EQ(KMultiParameterParameter::ParseRangeMode("interval"), KMultiParameterParameter::Interval);
    // An unknown range mode gives 0, the same number AddTarget uses by default, which moves the
    // target both ways around its value.
    EXPECT_EQ(KMultiParameterParameter::ParseRangeMode("sideways"), 0);
}

// The value 0..1 becomes x = 2 * value - 1 before the range rule is used. At 0.75, x is 0.5 and
// the first target gives 0.1 + 0.5 * 0.1 = 0.15. The second borrows value, range and mode from the
// first but inverts x, giving 0.1 - 0.05 = 0.05.
TEST(KMultiParameterNormal, DrivesEnabledTargetsThroughTheirRules)
{
    FakeHost host;
    KMultiParameter mp(&host, 2);
    AddTarget(mp, 1, 0.1, 1.0);
    KMultiParameterParameter& second = AddTarget(mp, 2, 0.9, 0.2, KMultiParameterParameter::Interval);
    second.useFirstRange = true;  // takes 0.1 / up and down from the first, keeps its own invert
    second.invert = true;
    // A disabled target must leave its parameter alone, so parameter 3 still holds the initial
    // -1.0 after each Apply.
    KMultiParameterParameter& off = AddTarget(mp, 3);
    off.parameterEnabled = false;
    KMultiParameterParameter& missing = AddTarget(mp, 4);
    missing.parameterIndex = -1;          // a name not found on load
    mp.targets[0]->useFirstRange = true;  // ignored on the first target

    struct Case
    {
        double value, first, second;
    } cases[] = {{0.0, 0.0, 0.2}, {0.5, 0.1, 0.1}, {1.0, 0.2, 0.0}, {0.75, 0.15, 0.05}};
    for (const Case& c : cases)
    {
        mp.SetValue(c.value);
        mp.Apply(false);
        EXPECT_NEAR(host.values[1], c.first, 1e-12) << c.value;
        EXPECT_NEAR(host.values[2], c.second, 1e-12) << c.value;
        EXPECT_EQ(host.values[3], -1.0);
        EXPECT_EQ(host.values[4], -1.0);
    }
    EXPECT_TRUE(host.notified.empty());
    // With true, Apply reports to the host once for the whole multiparameter and not once per
    // target. The number reported is the index 2 given to the constructor.
    mp.Apply(true);
    ASSERT_EQ(host.notified.size(), 1u);
    EXPECT_EQ(host.notified[0], 2);
}

TEST(KMultiParameterNormal, ShapeMapsTheValueAlsoWhenItMovesBack)
{
    FakeHost host;
    KMultiParameter mp(&host);
    // Value 0.5 with range 1 makes the output equal to the shaped position, so the expected
    // numbers show the shape alone.
    KMultiParameterParameter& t = AddTarget(mp, 0, 0.5, 1.0);
    t.shapeEnabled = true;
    t.shape.ClearPoints();
    t.shape.AddEndPoints(1.0, 0.0);  // falling line
    // The points were changed directly, so the shape is rebuilt before the first Apply uses it.
    t.RebuildShape();
    // The values go up and down on purpose: the result must depend on the present value only and
    // not on the one applied before.
    for (double v : {0.25, 0.9, 0.1, 0.6})
    {
        mp.SetValue(v);
        mp.Apply(false);
        EXPECT_NEAR(host.values[0], 1.0 - v, 1e-9) << v;
    }
}

// The value is spread over the default four banks as value * 3. At 0.4 this is 1.2, so the
// interpolated target gives 0.25 + 0.2 * 0.25 = 0.3 and the other takes bank 1, which is 0.25. A
// half rounds up: 0.5 gives 1.5 and selects bank 2.
TEST(KMultiParameterBanks, InterpolatedAndNearestBanks)
{
    FakeHost host;
    KMultiParameter mp(&host);
    mp.mode = KMultiParameter::BanksMode;
    KMultiParameterParameter& a = AddTarget(mp, 0);
    KMultiParameterParameter& b = AddTarget(mp, 1);
    b.interpolate = false;
    // The fifth entry lies beyond the bank count of four. The value 1.0 must therefore end at bank
    // 3, which holds 1.0, and not at 0.125.
    const float banks[5] = {0.0f, 0.25f, 0.5f, 1.0f, 0.125f};
    for (int i = 0; i < 5; ++i)
        a.banks[i] = b.banks[i] = banks[i];
    struct Case
    {
        double value, interpolated, nearest;
    } cases[] = {
        {0.0, 0.0, 0.0},
        {1.0 / 3.0, 0.25, 0.25},
        {0.5, 0.375, 0.5},
        {2.0 / 3.0, 0.5, 0.5},
        {1.0, 1.0, 1.0},
        {1.0 / 6.0, 0.125, 0.25},
        {0.4, 0.25 + 0.2 * 0.25, 0.25},
    };
    for (const Case& c : cases)
    {
        mp.SetValue(c.value);
        mp.Apply(false);
        EXPECT_NEAR(host.values[0], c.interpolated, 1e-7) << c.value;
        EXPECT_NEAR(host.values[1], c.nearest, 1e-7) << c.value;
    }
    EXPECT_FALSE(mp.SyncSwitchState());
}

// Two seconds at 48000 Hz make a ramp of 96000 samples, walked here in 256 steps of 375. Each step
// is exactly 1/256 and adds up without rounding, so after 64 steps the position is 0.25.
TEST(KMultiParameterSwitch, RampReachesTheEndAfterTheSwitchTime)
{
    FakeHost host;
    KMultiParameter mp(&host);
    mp.mode = KMultiParameter::SwitchMode;
    mp.sampleRate = 48000;
    mp.SetSwitchTime(2.0);
    AddTarget(mp, 0, 0.5, 1.0);  // target = position
    mp.SetValue(1.0);            // the host switches it on
    // SyncSwitchState compares the host's value with the state of the switch and starts a ramp
    // when they differ. In this mode the value stays at 1.0, whereas the trigger mode takes it
    // back to 0.
    ASSERT_TRUE(mp.SyncSwitchState());
    EXPECT_EQ(mp.GetValue(), 1.0);
    EXPECT_EQ(mp.direction, 1.0);
    int32_t samples = 0;
    for (int i = 0; i < 256; ++i)  // 375 samples = 1/256 of the ramp
    {
        mp.Advance(375);
        samples += 375;
        if (i == 63)
        {
            EXPECT_DOUBLE_EQ(host.values[0], 0.25);
        }
    }
    EXPECT_EQ(samples, 96000);
    EXPECT_DOUBLE_EQ(mp.position, 1.0);
    EXPECT_DOUBLE_EQ(host.values[0], 1.0);
    // One more step past the end must not push the position to 257/256. It stays at 1.0 and the
    // ramp is at rest.
    mp.Advance(375);
    EXPECT_FALSE(mp.switching);
    EXPECT_DOUBLE_EQ(mp.position, 1.0);
    EXPECT_EQ(mp.GetValue(), 1.0);
    EXPECT_FALSE(mp.SyncSwitchState());  // value and switch agree: nothing starts

    mp.SetValue(0.0);  // switched off: the ramp runs down
    ASSERT_TRUE(mp.SyncSwitchState());
    EXPECT_EQ(mp.direction, -1.0);
    // A quarter of the 96000 samples, so the position falls from 1.0 to 0.75 and the ramp is still
    // running when Trigger is called.
    mp.Advance(24000);
    EXPECT_DOUBLE_EQ(host.values[0], 0.75);
    // Reversing also sets the value to 1.0. Value and direction have to agree, or the next
    // SyncSwitchState would see a difference and turn the ramp again.
    mp.Trigger();  // reverses
    EXPECT_EQ(mp.direction, 1.0);
    EXPECT_EQ(mp.GetValue(), 1.0);
}

// Half a second at 1000 Hz makes each way 500 samples, so 250 samples move the position by 0.5. A
// run goes up, turns by itself at the top and comes to rest at 0.
TEST(KMultiParameterTrigger, RunsUpAndBackAndOnlyADownwardTriggerTurnsIt)
{
    FakeHost host;
    KMultiParameter mp(&host);
    mp.mode = KMultiParameter::TriggerMode;
    mp.sampleRate = 1000;
    mp.SetSwitchTime(0.5);
    AddTarget(mp, 0, 0.5, 1.0);
    mp.SetValue(1.0);
    ASSERT_TRUE(mp.SyncSwitchState());
    EXPECT_EQ(mp.GetValue(), 0.0);  // like a released button
    mp.Advance(250);
    EXPECT_DOUBLE_EQ(mp.position, 0.5);
    mp.Trigger();  // on the way up: nothing changes
    EXPECT_EQ(mp.direction, 1.0);
    // From 0.5 this would reach 1.25. The position is held at 1.0 and the direction turns; the 125
    // samples left over are not used for the way down.
    mp.Advance(375);  // over the top: back down from 1
    EXPECT_DOUBLE_EQ(mp.position, 1.0);
    EXPECT_EQ(mp.direction, -1.0);
    EXPECT_TRUE(mp.switching);
    mp.Advance(250);
    EXPECT_DOUBLE_EQ(mp.position, 0.5);
    mp.Trigger();  // on the way down: up again
    EXPECT_EQ(mp.direction, 1.0);
    // The restarted ramp first reaches the top again and turns there, so it takes a second call to
    // bring it down. The 1000 samples of that call exceed the 500 needed, and the position stops
    // at 0.
    mp.Advance(500);
    mp.Advance(1000);
    EXPECT_DOUBLE_EQ(mp.position, 0.0);
    EXPECT_FALSE(mp.switching);
    EXPECT_DOUBLE_EQ(host.values[0], 0.0);
}

// Variant 0 has no switch time and variant 1 no sample rate. Both give a ramp length of 0 samples,
// which cannot be divided by, so a single sample has to take the position straight to 1.0 and end
// the ramp.
TEST(KMultiParameterSwitch, ZeroSwitchTimeOrSampleRateJumpsToTheEnd)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        FakeHost host;
        KMultiParameter mp(&host);
        mp.mode = KMultiParameter::SwitchMode;
        mp.sampleRate = variant == 0 ? 44100 : 0;
        mp.SetSwitchTime(variant == 0 ? 0.0 : 1.0);
        AddTarget(mp, 0);
        mp.SetValue(1.0);
        ASSERT_TRUE(mp.SyncSwitchState());
        mp.Advance(1);
        EXPECT_EQ(mp.position, 1.0) << variant;
        EXPECT_FALSE(mp.switching) << variant;
        EXPECT_EQ(host.values[0], 1.0) << variant;
    }
}

// At 1000 Hz and 0.1 s the ramp has 100 samples, and a sub-block of 32 moves it by 0.32. The
// fourth sub-block would reach 1.28 and is held at 1.0. The remaining four of the eight calls
// write nothing, which is why exactly four writes are expected.
TEST(KMultiParameterSet, RampMovesAtSubBlockBoundariesAndStopsInTheRightSubBlock)
{
    FakeHost host;
    KMultiParameterSet set(&host);
    set.SetSampleRate(1000);
    KMultiParameter& mp = set[1];
    mp.mode = KMultiParameter::SwitchMode;
    mp.SetSwitchTime(0.1);  // 100 samples
    AddTarget(mp, 5);
    EXPECT_TRUE(set.SyncSwitching());  // the default value 0.5 already counts as on
    // Puts the ramp to rest at the bottom by hand. The value 0.0 set next then agrees with it, and
    // the following sync has nothing to start.
    mp.switching = false;
    mp.position = 0.0;
    mp.SetValue(0.0);
    EXPECT_FALSE(set.SyncSwitching());
    mp.SetValue(1.0);
    // One host block of 256 samples cut into sub-blocks of 32 as the adapter does.
    ASSERT_TRUE(set.SyncSwitching());
    // Empties the log so that only writes made by the ramp below are counted.
    host.sets.clear();
    for (int start = 0; start < 256; start += 32)
        set.Advance(32);
    ASSERT_EQ(host.sets.size(), 4u);  // the fourth sub-block (samples 96..127) ends it
    const double expected[4] = {0.32, 0.64, 0.96, 1.0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(host.sets[i].index, 5);
        EXPECT_NEAR(host.sets[i].value, expected[i], 1e-12) << i;
    }
    EXPECT_FALSE(set.SyncSwitching());
    // A learning multiparameter is not advanced.
    mp.SetValue(0.0);
    // The value 0.0 differs from the switch, which rests at the top, and would normally start a
    // ramp down. Learning suspends this, so a ramp cannot move the parameters whose movements are
    // being recorded.
    mp.StartLearning(false);
    EXPECT_FALSE(set.SyncSwitching());
    host.sets.clear();
    set.Advance(32);
    EXPECT_TRUE(host.sets.empty());
}

// Learning keeps the lowest and highest value seen per parameter, whatever their order: 0.2, 0.7,
// 0.4 give 0.2..0.7. StopLearning turns this into an Interval target with Value 0.2 and MaxValue
// 0.7. Parameter 6 saw one value only, so its range is empty and it is dropped.
TEST(KMultiParameterLearn, RecordsTheRangeOfMovedParameters)
{
    FakeHost host;
    KMultiParameterSet set(&host);
    KMultiParameter& mp = set[0];
    mp.StartLearning(true);
    EXPECT_TRUE(mp.learning);
    for (double v : {0.2, 0.7, 0.4})
        set.LearnParameter(3, v);
    set.LearnParameter(6, 0.3);  // touched with one value only
    mp.SetValue(1.0);
    mp.Apply(false);  // nothing while learning
    EXPECT_EQ(host.values[3], -1.0);
    mp.StopLearning();
    EXPECT_FALSE(mp.learning);
    ASSERT_EQ(mp.GetTargetCount(), 1);  // the placeholder gave way to parameter 3; 6 dropped
    const KMultiParameterParameter& t = *mp.targets[0];
    EXPECT_EQ(t.parameterIndex, 3);
    EXPECT_EQ(t.ParameterName, KString("P3"));
    EXPECT_EQ(t.rangeMode, KMultiParameterParameter::Interval);
    EXPECT_DOUBLE_EQ(t.GetValue(), 0.2);
    EXPECT_DOUBLE_EQ(t.GetMaxValue(), 0.7);
    EXPECT_NEAR(t.GetRange(), 0.5, 1e-15);
    EXPECT_TRUE(t.parameterEnabled);
    // The 1.0 set during learning was kept and takes effect now: the top of the interval 0.2..0.7
    // is 0.7.
    mp.Apply(false);
    EXPECT_DOUBLE_EQ(host.values[3], 0.7);
    // The others learnt nothing.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(set[i].GetTargetCount(), 1);
}

// With true, StartLearning removes the existing targets and leaves one placeholder. If nothing is
// moved, that one remains as a disabled target, so targets[0] still exists afterwards.
TEST(KMultiParameterLearn, ClearAndLearnWithoutMovesLeavesOneDisabledTarget)
{
    FakeHost host;
    KMultiParameter mp(&host);
    AddTarget(mp, 1);
    AddTarget(mp, 2);
    mp.StartLearning(true);
    EXPECT_EQ(mp.GetTargetCount(), 1);
    mp.StopLearning();
    ASSERT_EQ(mp.GetTargetCount(), 1);
    EXPECT_FALSE(mp.targets[0]->parameterEnabled);
    mp.LearnParameter(4, 0.5);  // not learning: ignored
    EXPECT_EQ(mp.GetTargetCount(), 1);
}

// StartLearning(false) keeps the existing targets. One touch at 0.3 gives no range for either, so
// what decides is whether Value and MaxValue differ: 0.5 against 0.9 stays, 0.5 against 0.5 goes.
TEST(KMultiParameterLearn, SingleTouchKeptOnlyWhenValueAndMaxDiffer)
{
    FakeHost host;
    KMultiParameter mp(&host);
    KMultiParameterParameter& kept = AddTarget(mp, 1);
    kept.MaxValue.floatValue.current = 0.9;  // Value 0.5 vs MaxValue 0.9
    AddTarget(mp, 2).MaxValue.floatValue.current = 0.5;
    mp.StartLearning(false);
    mp.LearnParameter(1, 0.3);
    mp.LearnParameter(2, 0.3);
    mp.StopLearning();
    ASSERT_EQ(mp.GetTargetCount(), 1);
    EXPECT_EQ(mp.targets[0]->parameterIndex, 1);
}

// A target counts as used when its learned range is wider than a tiny tolerance, when it was not
// touched, or when Value and MaxValue differ. Untouched is marked by a negative range, with the
// limit just below -0.5: -0.5 itself no longer counts. A placeholder skips the last two rules and
// needs a learned range.
TEST(KMultiParameterLearn, IsUsedByLearnedRangeUntouchedStateOrDifferingValues)
{
    struct Row
    {
        bool placeholder;
        double rangeStart, rangeEnd;
        double value, maxValue;
        bool used;
    };
    const Row rows[] = {
        {false, 0.0, 0.0, 0.5, 0.5, false},
        {false, 0.0, 0.0, 0.5, 0.6, true},
        {false, 0.0, 0.0, 0.0, 1e-49, true},  // any difference of 1e-50 or more
        {false, 0.0, 0.0, 0.0, 1e-51, false},
        {false, -1.0, -1.0, 0.5, 0.5, true},  // never touched while learning
        {false, -0.5, -0.5, 0.5, 0.5, false},
        {false, -0.5000001, -0.5000001, 0.5, 0.5, true},
        {false, 0.3, 0.7, 0.5, 0.5, true},
        {false, 0.0, 1e-19, 0.5, 0.5, true},
        {false, 0.0, 5e-21, 0.5, 0.5, false},  // within the range tolerance
        {false, 0.7, 0.3, 0.5, 0.5, false},    // an inverted range counts as none
        // The placeholder of "Clear & Learn" lives only by a learned range.
        {true, -1.0, -1.0, 0.5, 0.9, false},
        {true, 0.0, 0.0, 0.5, 0.6, false},
        {true, 0.3, 0.7, 0.5, 0.5, true},
        {true, 0.0, 5e-21, 0.0, 1.0, false},
    };
    for (const Row& r : rows)
    {
        KMultiParameterParameter t;
        t.placeholder = r.placeholder;
        t.learnedMin = r.rangeStart;
        t.learnedMax = r.rangeEnd;
        t.Value.floatValue.current = r.value;
        t.MaxValue.floatValue.current = r.maxValue;
        EXPECT_EQ(t.IsUsed(), r.used) << r.placeholder << " " << r.rangeStart << ".." << r.rangeEnd << " " << r.value
                                      << "/" << r.maxValue;
        // Despite its narrower name, HasLearnedRange has to give the same answer as IsUsed in each
        // row, also where no range was learned.
        EXPECT_EQ(t.IsUsed(), t.HasLearnedRange());
    }
}

// The host edits its own copies of the settings of targets two to four, and these are handed on to
// the targets. Only a changed copy is passed on; otherwise the 0.3 written straight to the target
// would be overwritten by the old copy.
TEST(KMultiParameterEdit, HostCopiesOfTargetsTwoToFourReachTheTargets)
{
    FakeHost host;
    KMultiParameter mp(&host);
    AddTarget(mp, 0);
    KMultiParameterParameter& second = AddTarget(mp, 1);
    SetTargetValue(second.Value, 0.3);
    mp.UpdateTargets();  // edit values unchanged: the target keeps its own
    EXPECT_DOUBLE_EQ(second.GetValue(), 0.3);
    // The first index counts from the second target, so 0 means target two. The second index, 2,
    // selects its Range, as the check on GetRange below shows.
    SetTargetValue(mp.EditValue(0, 2), 0.4);
    mp.SetValue(1.0);
    mp.Apply(false);
    EXPECT_DOUBLE_EQ(second.GetRange(), 0.4);
    EXPECT_DOUBLE_EQ(host.values[1], 0.5);  // 0.3 + min(0.2, 0.3, 0.7)
}

// Text is read as a percentage, so "25" gives 0.25, and "250" is held at 1.0. The typed value
// reaches the target at once, without a separate Apply.
TEST(KMultiParameterText, TypedValues)
{
    FakeHost host;
    KMultiParameter mp(&host);
    AddTarget(mp, 0);
    mp.SetValueFromText("25");
    EXPECT_DOUBLE_EQ(mp.GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(host.values[0], 0.25);
    mp.SetValueFromText("250");
    EXPECT_DOUBLE_EQ(mp.GetValue(), 1.0);
    mp.mode = KMultiParameter::BanksMode;
    // In banks mode the text is a bank number counted from 1. With four banks "3" becomes (3 - 1)
    // / 3 = 2/3, and the way back gives 2/3 * 3 + 1 = 3.00.
    mp.SetValueFromText("3");
    EXPECT_DOUBLE_EQ(mp.GetValue(), 2.0 / 3.0);
    EXPECT_EQ(mp.GetValueText(), KString("3.00"));
}

// The interval 0.2..0.6 reaches 0.5 at (0.5 - 0.2) / 0.4 = 0.75, and at 0.25 when inverted. The
// search has to work out whether the mapping rises or falls, since a fixed direction would close
// in on the wrong end in one of the two cases.
TEST(KMultiParameterText, BisectionFindsTheValueForRisingAndFallingMappings)
{
    FakeHost host;
    KMultiParameter mp(&host);
    KMultiParameterParameter& t = AddTarget(mp, 0, 0.2, 1.0, KMultiParameterParameter::Interval);
    t.MaxValue.floatValue.current = 0.6;
    for (bool invert : {false, true})
    {
        t.invert = invert;
        const double x = mp.FindValueForFirstTarget(0.5, 0.0, 1.0, 1e-10);
        EXPECT_NEAR(mp.FirstTargetValue(x), 0.5, 1e-9) << invert;
        EXPECT_NEAR(x, invert ? 0.25 : 0.75, 1e-8);
    }
}

// Store works both ways: a storage built from a name collects data, and one built on an existing
// element reads from it. A multiparameter still in its initial state writes no element, so on
// loading a missing element has to mean a reset. Otherwise old settings would survive the loading
// of a document that says nothing about them.
TEST(KMultiParameterStore, NewSetStoresNothingAndMissingEntriesReset)
{
    FakeHost host;
    KMultiParameterSet set(&host);
    KXMLStorage document("MultiParameters");
    set.Store(document);
    EXPECT_EQ(document.GetRoot().GetSubItemCount(), 0);

    set[2].Name = "Old";
    AddTarget(set[2], 1);
    KXMLStorage load(&document.GetRoot(), 0);
    set.Store(load);
    EXPECT_TRUE(set[2].Name.IsEmpty());
    EXPECT_FALSE(set[2].targets[0]->parameterEnabled);
}

// Fills two of the four multiparameters with settings that differ from the defaults, stores them,
// loads them into a second set and stores that again. A setting missing from either direction of
// Store would show up as a default in the loaded set.
TEST(KMultiParameterStore, RoundTripThroughTheTree)
{
    FakeHost host;
    KMultiParameterSet set(&host);
    KMultiParameter& a = set[0];
    a.Name = "Macro";
    a.Group = "G";
    a.Info = "help";
    a.mode = KMultiParameter::SwitchMode;
    a.valueMode = KMultiParameter::ByFirstParameter;
    a.SetSwitchTime(2.5);
    a.SetValue(0.7);
    KMultiParameterParameter& t0 = AddTarget(a, 3, 0.25, 0.75, KMultiParameterParameter::FullRange);
    t0.invert = true;
    t0.shapeEnabled = true;
    KMultiParameterParameter& t1 = AddTarget(a, 4, 0.1);
    t1.useFirstRange = true;
    t1.parameterEnabled = false;
    KMultiParameter& b = set[3];
    b.mode = KMultiParameter::BanksMode;
    b.bankCount = 5;
    KMultiParameterParameter& bt = AddTarget(b, 6);
    bt.interpolate = false;
    for (int i = 0; i < 5; ++i)
        bt.banks[i] = 0.1f * static_cast<float>(i);
    bt.banks[5] = 0.9f;  // beyond the count: not stored

    KXMLStorage document("MultiParameters");
    set.Store(document);
    KXMLItem& root = document.GetRoot();
    EXPECT_NE(root.FindSubItem("MultiParameter0"), nullptr);
    EXPECT_EQ(root.FindSubItem("MultiParameter1"), nullptr);
    KXMLItem* bankElement = root.FindSubItem("MultiParameter3")->FindSubItem("Parameter");
    // Each bank is a 4-byte float written as 8 characters, so five banks give 40. The sixth bank,
    // set to 0.9 above, must not add to this.
    EXPECT_EQ(bankElement->GetText().Length(), 5 * 8);
    EXPECT_EQ(bankElement->GetAttributeOrDefault("Interpolate", ""), KString("0"));
    EXPECT_EQ(root.FindSubItem("MultiParameter0")->GetAttributeOrDefault("Mode", ""), KString("Switch"));

    FakeHost other;
    KMultiParameterSet loaded(&other);
    KXMLStorage load(&root, 0);
    loaded.Store(load);
    const KMultiParameter& la = loaded[0];
    EXPECT_EQ(la.Name, KString("Macro"));
    EXPECT_EQ(la.Group, KString("G"));
    EXPECT_EQ(la.Info, KString("help"));
    EXPECT_EQ(la.mode, KMultiParameter::SwitchMode);
    EXPECT_EQ(la.valueMode, KMultiParameter::ByFirstParameter);
    EXPECT_DOUBLE_EQ(la.GetSwitchTime(), 2.5);
    EXPECT_DOUBLE_EQ(la.GetValue(), 0.7);
    // The loaded 0.7 counts as on. The position is set to match during loading, so opening a
    // document does not start a ramp that would move the parameters.
    EXPECT_EQ(la.position, 1.0);  // rests at the top without a ramp
    EXPECT_FALSE(la.switching);
    ASSERT_EQ(la.GetTargetCount(), 2);
    EXPECT_EQ(la.targets[0]->parameterIndex, 3);
    EXPECT_DOUBLE_EQ(la.targets[0]->GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(la.targets[0]->GetRange(), 0.75);
    EXPECT_EQ(la.targets[0]->rangeMode, KMultiParameterParameter::FullRange);
    EXPECT_TRUE(la.targets[0]->invert);
    EXPECT_TRUE(la.targets[0]->shapeEnabled);
    EXPECT_EQ(la.targets[0]->shape.Count(), 2);
    EXPECT_EQ(la.targets[1]->parameterIndex, 4);
    EXPECT_TRUE(la.targets[1]->useFirstRange);
    EXPECT_FALSE(la.targets[1]->parameterEnabled);
    // The owner has to be the multiparameter that was loaded into, since targets refer back to it,
    // for example to borrow the first target's range.
    EXPECT_EQ(la.targets[0]->owner, &la);
    const KMultiParameter& lb = loaded[3];
    EXPECT_EQ(lb.bankCount, 5);
    EXPECT_FALSE(lb.targets[0]->interpolate);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lb.targets[0]->banks[i], 0.1f * static_cast<float>(i));
    // This bank was not stored, so it shows the default 0.5 and not the 0.9 of the source.
    EXPECT_EQ(lb.targets[0]->banks[5], 0.5f);
    EXPECT_EQ(loaded[1].GetTargetCount(), 1);
    EXPECT_FALSE(loaded[1].targets[0]->parameterEnabled);

    // Stored again it gives the same tree.
    KXMLStorage again("MultiParameters");
    loaded.Store(again);
    ASSERT_EQ(again.GetRoot().GetSubItemCount(), root.GetSubItemCount());
    for (int i = 0; i < root.GetSubItemCount(); ++i)
    {
        const KXMLItem& x = *root.GetSubItemAt(i);
        const KXMLItem& y = *again.GetRoot().GetSubItemAt(i);
        EXPECT_EQ(x.GetName(), y.GetName());
        ASSERT_EQ(x.GetAttributeCount(), y.GetAttributeCount());
        for (int k = 0; k < x.GetAttributeCount(); ++k)
            EXPECT_EQ(x.GetAttributeAt(k).value, y.GetAttributeAt(k).value);
    }
}

// Numbers read from a document are brought into range and not rejected: the bank count into 2..32,
// the switch time to at most 60, and Value, MaxValue, Range and the banks into 0..1. The attribute
// "FullRange" carries the range mode, and its unknown value 12 becomes 0.
TEST(KMultiParameterStore, OutsideValuesAreBounded)
{
    FakeHost host;
    struct Case
    {
        const char* bankCount;
        int32_t expected;
    } cases[] = {{"100", 32}, {"0", 2}, {"-7", 2}, {"junk", 2}, {"4", 4}};
    for (const Case& c : cases)
    {
        KXMLItem element;
        element.SetAttribute("Mode", "Banks");
        element.SetAttribute("BankCount", c.bankCount);
        element.SetAttribute("SwitchTime", "1e9");
        KXMLItem* p = element.AddSubItem("Parameter");
        p->SetAttribute("ParameterName", "Nope");
        p->SetAttribute("Value", "1.5");
        p->SetAttribute("MaxValue", "7");
        p->SetAttribute("Range", "-3");
        p->SetAttribute("FullRange", "12");
        // Data for 32 banks is supplied for every count. More data than the count needs is
        // accepted; having too little is an error, as the next test shows.
        std::vector<float> banks(32, 2.0f);
        p->WriteBinary(banks.data(), 32 * 4, false);
        KMultiParameter mp(&host);
        KXMLStorage load(&element, 0);
        mp.Store(load);
        EXPECT_EQ(mp.bankCount, c.expected) << c.bankCount;
        const KMultiParameterParameter& t = *mp.targets[0];
        EXPECT_EQ(t.parameterIndex, -1);
        EXPECT_EQ(t.GetValue(), 1.0);
        EXPECT_EQ(t.GetMaxValue(), 1.0);
        EXPECT_EQ(t.GetRange(), 0.0);
        EXPECT_EQ(t.rangeMode, 0);
        EXPECT_EQ(t.banks[c.expected - 1], 1.0f);
        EXPECT_LE(mp.GetSwitchTime(), 60.0);
        mp.Apply(false);  // the unknown target is skipped, never set with -1
        // The only target is unknown but cannot be removed, because one has to remain. It is
        // disabled and gets index 0, so no -1 is left behind.
        mp.ValidateTargets();
        EXPECT_FALSE(mp.targets[0]->parameterEnabled);
        EXPECT_EQ(mp.targets[0]->parameterIndex, 0);
    }
}

// Without a BankCount attribute the default of four banks applies, and data for three raises an
// exception.
TEST(KMultiParameterStore, ShortBankTextRaises)
{
    KXMLItem element;
    element.SetAttribute("Mode", "Banks");
    KXMLItem* p = element.AddSubItem("Parameter");
    p->SetAttribute("ParameterName", "P1");
    const float banks[3] = {0.1f, 0.2f, 0.3f};
    p->WriteBinary(banks, sizeof banks, false);  // 3 of 4 banks
    FakeHost host;
    KMultiParameter mp(&host);
    KXMLStorage load(&element, 0);
    try
    {
        mp.Store(load);
        FAIL() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(e.GetMessage(), KString("Value doesn't have correct format."));
    }
    // The target list must not be left empty when loading stops half way, as other code reads
    // targets[0] without checking.
    EXPECT_GE(mp.GetTargetCount(), 1);
}

// Here the target's attributes stand on the element itself and there is no "Parameter" child.
// Loading still has to produce one enabled target from them.
TEST(KMultiParameterStore, OlderDocumentsKeepTheTargetOnTheElement)
{
    KXMLItem element;
    element.SetAttribute("ParameterName", "P2");
    element.SetAttribute("Value", "0.3");
    element.SetAttribute("Mode", "Normal");
    FakeHost host;
    KMultiParameter mp(&host);
    // Starts from a different value so the 0.3 checked below can only come from the document. As
    // 0.3 counts as off, the position ends at 0.
    mp.SetValue(0.9);
    KXMLStorage load(&element, 0);
    mp.Store(load);
    ASSERT_EQ(mp.GetTargetCount(), 1);
    EXPECT_EQ(mp.targets[0]->parameterIndex, 2);
    EXPECT_TRUE(mp.targets[0]->parameterEnabled);
    EXPECT_DOUBLE_EQ(mp.targets[0]->GetValue(), 0.3);
    EXPECT_DOUBLE_EQ(mp.GetValue(), 0.3);  // the one "Value" serves both
    EXPECT_EQ(mp.position, 0.0);
}

// The indices 1, 2 and 4 are valid, yet these targets go, because the name decides. The first slot
// is filled by a later target that still exists, so parameter 3 with its value 0.2 ends up at
// targets[0].
TEST(KMultiParameterValidate, VanishedTargetsAreDroppedTheFirstOverwritten)
{
    FakeHost host;
    KMultiParameter mp(&host);
    AddTarget(mp, 1).ParameterName = "Gone";
    AddTarget(mp, 2).ParameterName = "Gone too";
    AddTarget(mp, 3, 0.2);
    AddTarget(mp, 4).ParameterName = "Nope";
    mp.ValidateTargets();
    ASSERT_EQ(mp.GetTargetCount(), 1);
    EXPECT_EQ(mp.targets[0]->parameterIndex, 3);
    EXPECT_DOUBLE_EQ(mp.targets[0]->GetValue(), 0.2);
    EXPECT_TRUE(mp.targets[0]->parameterEnabled);
}

// The copied document has the multiparameter as its root, not as a child of a set, so the root
// itself is what gets pasted.
TEST(KMultiParameterClipboard, CopyAndPasteGiveTheSameMultiParameter)
{
    FakeHost host;
    KMultiParameter a(&host);
    a.Name = "Copied";
    a.mode = KMultiParameter::TriggerMode;
    AddTarget(a, 5, 0.4);
    AddTarget(a, 6, 0.6);
    auto document = a.CopyToClipboardDocument();
    EXPECT_EQ(document->GetRoot().GetName(), KString("MultiParameter"));
    KMultiParameter b(&host);
    b.PasteFromClipboardElement(document->GetRoot());
    EXPECT_EQ(b.Name, KString("Copied"));
    EXPECT_EQ(b.mode, KMultiParameter::TriggerMode);
    ASSERT_EQ(b.GetTargetCount(), 2);
    EXPECT_EQ(b.targets[1]->parameterIndex, 6);
    EXPECT_DOUBLE_EQ(b.targets[1]->GetValue(), 0.6);
}

// Covers the work done per audio block in all four modes, with a shaped target among them. The
// host's log has room for it: at most 34 writes per block, 1700 in 50 blocks, against 4096
// reserved.
TEST(KMultiParameterAudio, NothingAllocatesAfterSetUp)
{
    if (!KTestAllocations::Available())
        GTEST_SKIP() << "allocation counting unavailable";
    FakeHost host;
    KMultiParameterSet set(&host);
    set.SetSampleRate(48000);
    set[0].mode = KMultiParameter::SwitchMode;
    AddTarget(set[0], 0);
    KMultiParameterParameter& shaped = AddTarget(set[0], 1);
    shaped.shapeEnabled = true;
    AddTarget(set[0], 2);
    set[1].mode = KMultiParameter::TriggerMode;
    AddTarget(set[1], 3);
    set[2].mode = KMultiParameter::BanksMode;
    AddTarget(set[2], 4);
    AddTarget(set[3], 5);
    set[0].SetValue(1.0);
    set[1].SetValue(1.0);
    // Changed last, so this edit has not been handed to its target yet when counting starts.
    SetTargetValue(set[0].EditValue(1, 0), 0.3);
    // Counting begins here. Anything that may allocate, such as adding targets, has to be done
    // above this line.
    KTestAllocations::Scope scope;
    for (int block = 0; block < 50; ++block)
    {
        set.SyncSwitching();
        for (int sub = 0; sub < 8; ++sub)
            set.Advance(32);
        set[2].SetValue(block / 50.0);
        // Advance moves only running ramps, so the banks and normal modes need an Apply after each
        // new value.
        set[2].Apply(false);
        set[3].SetValue(1.0 - block / 50.0);
        set[3].Apply(false);
    }
    EXPECT_EQ(scope.Made(), 0);
}

namespace
{
// A target that is the multiparameter's own host parameter: setting it applies again.
class LoopingHost : public FakeHost
{
public:
    void SetParameter(int32_t index, double value) override
    {
        FakeHost::SetParameter(index, value);
        ++calls;
        // The limit ends the recursion if the guard in Apply does not work. The test then fails on
        // the count and does not overflow the stack.
        if (multi != nullptr && calls < 100)
            multi->Apply(false);
    }
    KMultiParameter* multi = nullptr;
    int calls = 0;
};
}  // namespace

TEST(KMultiParameterNormal, ApplyDoesNotRecurseThroughItsOwnHostParameter)
{
    LoopingHost host;
    KMultiParameter mp(&host);
    host.multi = &mp;
    AddTarget(mp, 0);
    AddTarget(mp, 1);
    mp.SetValue(0.25);
    mp.Apply(false);
    // One call for each of the two targets: the Apply made from inside SetParameter returns
    // without setting anything.
    EXPECT_EQ(host.calls, 2);
    // The guard has to be cleared again, or later calls of Apply would do nothing.
    EXPECT_FALSE(mp.applying);
}

// Assign replaces the target list, so the three targets of the receiver give way to the two of the
// source. The copies must name the receiver as owner; a copied owner pointer would keep them tied
// to the source. Reset then returns to one disabled target, the normal mode and four banks.
TEST(KMultiParameterCopy, AssignCopiesTargetsAndSettings)
{
    FakeHost host;
    KMultiParameter a(&host, 1);
    a.Name = "A";
    a.mode = KMultiParameter::BanksMode;
    a.bankCount = 7;
    AddTarget(a, 2).banks[3] = 0.75f;
    AddTarget(a, 3);
    KMultiParameter b(&host, 2);
    AddTarget(b, 4);
    AddTarget(b, 5);
    AddTarget(b, 6);
    b.Assign(a);
    EXPECT_EQ(b.Name, KString("A"));
    EXPECT_EQ(b.bankCount, 7);
    ASSERT_EQ(b.GetTargetCount(), 2);
    EXPECT_EQ(b.targets[0]->banks[3], 0.75f);
    EXPECT_EQ(b.targets[1]->parameterIndex, 3);
    EXPECT_EQ(b.targets[1]->owner, &b);
    b.Reset();
    EXPECT_EQ(b.GetTargetCount(), 1);
    EXPECT_FALSE(b.targets[0]->parameterEnabled);
    EXPECT_EQ(b.mode, KMultiParameter::NormalMode);
    EXPECT_EQ(b.bankCount, 4);
    EXPECT_TRUE(b.Name.IsEmpty());
}

#include "shell/KShellTestSupport.h"

class KMultiParameterOnPlugin : public KShellTest::HostFixture
{
};

TEST_F(KMultiParameterOnPlugin, FindsTheRealParametersByIdentifier)
{
    KKelvaneAudioEffectPlugin& plugin = Make();
    KAudioPluginMultiParameterHost host(plugin);
    ASSERT_GT(host.GetParameterCount(), 0);
    for (int32_t index = 0; index < host.GetParameterCount(); ++index)
    {
        const KString id = host.GetParameterID(index);
        ASSERT_FALSE(id.IsEmpty());
        // Each identifier has to lead back to its own index. This also shows that no two
        // parameters share one, since the lookup could return only one of them.
        EXPECT_EQ(host.FindParameterByName(id), index);
    }
    KMultiParameter mp(&host);
    AddTarget(mp, 0).ParameterName = host.GetParameterID(0);
    // Index 0 is valid here, but the name is unknown to the plug-in, so this target is dropped and
    // the first one stays.
    AddTarget(mp, 0).ParameterName = "Zzqx";
    mp.ValidateTargets();
    EXPECT_EQ(mp.GetTargetCount(), 1);
    EXPECT_TRUE(mp.targets[0]->parameterEnabled);
}
