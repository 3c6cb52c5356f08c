// A value over a host parameter: its position, texts, steps and default are the parameter's, and
// setting it sets the parameter; out-of-range parameters and bad numbers change nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plugin/KAudioPluginTestDoubles.h"
#include "plugin/KParameterValue.h"

namespace
{

using KAudioPluginTest::TestShell;
using KTestText::U8;

// Host indices of the test effect's parameters.
constexpr int32_t Gain = 0;    // Float -24 .. 24 dB, default 0
// Ten whole steps over the range, yet the table below expects a step count of 0: an integer
// parameter counts as continuous here, like the float.
constexpr int32_t Steps = 1;   // Int 0 .. 10, default 5
constexpr int32_t Mode = 2;    // Enum "Bell", "Shelf", "Cut", default "Bell"
constexpr int32_t Active = 3;  // Bool, default on

class ParameterValue : public ::testing::Test
{
protected:
    TestShell plugin;
};

TEST_F(ParameterValue, ReportsTheParametersPositionTextStepsAndDefault)
{
    struct Case
    {
        int32_t index;
        double position;
        const char* text;
        int steps;
        double defaultPosition;
    };
    // Positions are fractions of the range: 0 dB in -24 .. 24 and 5 in 0 .. 10 both sit at 0.5.
    // The step count is the number of choices, 3 for the list and 2 for the switch, and 0 where
    // the parameter has none.
    const Case cases[] = {
        {Gain, 0.5, "0.000000", 0, 0.5},
        {Steps, 0.5, "5", 0, 0.5},
        {Mode, 0.0, "Bell", 3, 0.0},
        {Active, 1.0, "On", 2, 0.5},
    };
    for (const Case& c : cases)
    {
        // Puts the index into each failure message, as the loop runs the same checks for all four
        // parameters.
        SCOPED_TRACE(c.index);
        KParameterValue value(&plugin, c.index);
        EXPECT_DOUBLE_EQ(value.GetNormalized(), c.position);
        EXPECT_EQ(U8(value.GetValueName()), c.text);
        EXPECT_EQ(U8(value.ToText()), U8(plugin.GetParameterValueName(c.index)));
        EXPECT_EQ(value.GetStepCount(), c.steps);
        EXPECT_DOUBLE_EQ(value.GetDefaultNormalized(), c.defaultPosition);
    }
}

TEST_F(ParameterValue, SettingItSetsTheParameterAndTheEffectHearsOfIt)
{
    KParameterValue gain(&plugin, Gain);
    EXPECT_TRUE(gain.SetNormalized(0.75));
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 0.75);
    // -24 + 0.75 * 48 = 12, printed with six decimals.
    EXPECT_EQ(U8(gain.GetValueName()), "12.000000");
    // Stops the test here if nothing was reported, because back() on an empty list is undefined.
    ASSERT_FALSE(plugin.effect.changed.empty());
    EXPECT_EQ(plugin.effect.changed.back(), 0);
    // The same position again is no change.
    plugin.effect.changed.clear();
    // The list was just cleared, so if it stays empty the repeated position was not passed on to
    // the effect.
    EXPECT_FALSE(gain.SetNormalized(0.75));
    EXPECT_TRUE(plugin.effect.changed.empty());
    // The text of another position leaves the value where it is.
    EXPECT_EQ(U8(gain.GetContentFrom01(0.25).GetText()), "-12.000000");
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 0.75);
}

TEST_F(ParameterValue, AContinuousParameterStepsByAFixedFraction)
{
    KParameterValue gain(&plugin, Gain);
    EXPECT_DOUBLE_EQ(gain.GetIncrement(), 1.0 / KParameterValue::ContinuousSteps);
    // 40 steps: a tenth of the range.
    EXPECT_TRUE(gain.Step(40));
    // 0.5 + 40 / 400 = 0.6. The comparison has a tolerance because such decimal fractions have no
    // exact binary form.
    EXPECT_NEAR(plugin.GetParameter(Gain), 0.6, 1e-9);
    EXPECT_TRUE(gain.Step(-80));
    // 80 steps down are a fifth of the range: 0.6 - 0.2 = 0.4.
    EXPECT_NEAR(plugin.GetParameter(Gain), 0.4, 1e-9);
    // Accelerated: 2^speed steps, capped.
    EXPECT_TRUE(gain.StepAccelerated(1, 3));
    // Speed 3 gives 2^3 = 8 steps, so the value goes from 0.4 to 0.42.
    EXPECT_NEAR(plugin.GetParameter(Gain), 0.4 + 8.0 / 400.0, 1e-9);
    EXPECT_TRUE(gain.StepAccelerated(-1, 30));
    // 2^30 steps would run far past the lower end, so the cap decides the distance. The 8 is the
    // previous move up, from which this one starts.
    EXPECT_NEAR(plugin.GetParameter(Gain), 0.4 + (8.0 - KParameterValue::LargestAcceleratedSteps) / 400.0, 1e-9);
    // The ends hold.
    EXPECT_TRUE(gain.Step(100000));
    // 100000 steps are 250 times the range. The move is cut off at the end and still counts as a
    // change, while one more step from there returns false.
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 1.0);
    EXPECT_FALSE(gain.Step(1));
}

TEST_F(ParameterValue, AListMovesFromChoiceToChoice)
{
    KParameterValue mode(&plugin, Mode);
    // Three choices lie at 0, 0.5 and 1, so one step is 1 / (3 - 1).
    EXPECT_DOUBLE_EQ(mode.GetIncrement(), 0.5);
    // A position between choices lands on the nearest.
    EXPECT_TRUE(mode.SetNormalized(0.4));
    // 0.4 is closer to 0.5 than to 0. The parameter stores the snapped position, not the one asked
    // for.
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Mode), 0.5);
    EXPECT_EQ(U8(mode.GetValueName()), "Shelf");
    EXPECT_EQ(mode.GetStepIndex(), 1);
    EXPECT_TRUE(mode.Step(1));
    EXPECT_EQ(U8(mode.GetValueName()), "Cut");
    // The last choice does not wrap round to the first.
    EXPECT_FALSE(mode.Step(1));
    EXPECT_TRUE(mode.SetStepIndex(0));
    EXPECT_EQ(U8(mode.GetValueName()), "Bell");
    // The choices' texts, for the switcher's menu.
    EXPECT_EQ(U8(mode.GetStepContent(0).GetText()), "Bell");
    EXPECT_EQ(U8(mode.GetStepContent(1).GetText()), "Shelf");
    EXPECT_EQ(U8(mode.GetStepContent(2).GetText()), "Cut");
}

TEST_F(ParameterValue, TypedTextAndTheDefaultGoThroughTheParameter)
{
    KParameterValue gain(&plugin, Gain);
    EXPECT_TRUE(gain.ParseValueName(KString("6")));
    // Text is read in the parameter's own unit, not as a position: (6 + 24) / 48 = 30 / 48.
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 30.0 / 48.0);
    EXPECT_TRUE(gain.SetDefault());
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 0.5);

    KParameterValue mode(&plugin, Mode);
    // Lower case still finds "Cut": the choice's name is matched without regard to case.
    EXPECT_TRUE(mode.ParseValueName(KString("cut")));
    EXPECT_EQ(U8(mode.GetValueName()), "Cut");
    EXPECT_TRUE(mode.SetDefault());
    EXPECT_EQ(U8(mode.GetValueName()), "Bell");
}

TEST_F(ParameterValue, NoNumberAndNoParameterChangeNothing)
{
    KParameterValue gain(&plugin, Gain);
    // NaN and infinity are refused outright. Infinity is not clamped to the end as the finite 7.0
    // below is.
    EXPECT_FALSE(gain.SetNormalized(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(gain.SetNormalized(std::numeric_limits<double>::infinity()));
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 0.5);
    // Beyond the ends: clamped.
    EXPECT_TRUE(gain.SetNormalized(7.0));
    EXPECT_DOUBLE_EQ(plugin.GetParameter(Gain), 1.0);

    // One index below the range, the count itself, and one far above.
    for (const int32_t index : {-1, KAudioPluginTest::TestEffect::Count, 1000})
    {
        SCOPED_TRACE(index);
        KParameterValue none(&plugin, index);
        EXPECT_FALSE(none.SetNormalized(0.3));
        EXPECT_FALSE(none.Step(5));
        // Reads without a parameter give neutral answers: position 0, no steps, empty text.
        EXPECT_DOUBLE_EQ(none.GetNormalized(), 0.0);
        EXPECT_EQ(none.GetStepCount(), 0);
        EXPECT_EQ(U8(none.GetValueName()), "");
    }
    // Index 0 is valid on a real shell, so here the null plug-in alone makes the value inert.
    KParameterValue unplugged(nullptr, 0);
    EXPECT_FALSE(unplugged.SetNormalized(0.3));
    EXPECT_EQ(U8(unplugged.GetValueName()), "");
}

// ---------------------------------------------------------------- refresh targets

class CountingTarget : public KParameterRefreshTarget
{
public:
    explicit CountingTarget(int32_t index) : index(index) {}
    int32_t GetParameterIndex() const override { return index; }
    // Counting the calls, not just noting one, lets the test see that several changes lead to a
    // single refresh.
    void RefreshParameter() override { ++refreshes; }
    int32_t index;
    int refreshes = 0;
};

TEST_F(ParameterValue, TheEditorUpdateRefreshesTheTargetsOfTheChangedParametersOnly)
{
    // gain and other have the same index and differ only in the plug-in they are registered with.
    CountingTarget gain(Gain), mode(Mode), other(Gain);
    KRegisterParameterTarget(&plugin, &gain);
    KRegisterParameterTarget(&plugin, &gain);  // once only
    KRegisterParameterTarget(&plugin, &mode);
    // Two, not three: the repeated registration of gain added no entry.
    EXPECT_EQ(KCountParameterTargets(&plugin), 2);
    // A target of another plug-in is not this one's.
    TestShell second;
    KRegisterParameterTarget(&second, &other);

    plugin.SetParameter(Gain, 0.8, false);
    plugin.SetParameter(Gain, 0.7, false);
    EXPECT_EQ(gain.refreshes, 0) << "nothing is refreshed where the host set the value";
    plugin.UpdateEditorParameters();
    // Two changes since the last update make one refresh, because the update looks at which
    // parameters changed and not at how often.
    EXPECT_EQ(gain.refreshes, 1);
    EXPECT_EQ(mode.refreshes, 0);
    EXPECT_EQ(other.refreshes, 0);
    // A silent change (interpolation) asks for no refresh.
    plugin.SetParameter(Mode, 1.0, true);
    plugin.UpdateEditorParameters();
    EXPECT_EQ(mode.refreshes, 0);

    // The targets live on this test's stack, so they are taken out of the lists before they go.
    KUnregisterParameterTarget(&plugin, &gain);
    KUnregisterParameterTarget(&plugin, &mode);
    KUnregisterParameterTarget(&second, &other);
    EXPECT_EQ(KCountParameterTargets(&plugin), 0);
    plugin.SetParameter(Gain, 0.1, false);
    plugin.UpdateEditorParameters();
    // Still 1: the change made after unregistering reaches no target.
    EXPECT_EQ(gain.refreshes, 1);
}

}  // namespace
