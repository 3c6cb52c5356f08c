/*
 * Exercises the value classes that tie a number with a range to its display text, its parsing and
 * its knob position. A test usually builds a value, formats it, feeds text back through ParseValue
 * and reads the stored number, which may use another scale than the text, such as a factor for
 * decibels or an exponent for powers of two. SetValue and Load can leave a number outside the
 * range or off the grid, so several tests check that formatting and positions cope with that. The
 * last test sends many values through their own text and back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "io/KXMLItem.h"
#include "plugin/KUnitText.h"
#include "plugin/KUnitValues.h"

namespace
{
using KTestText::U8;

// Builds any of the double-based values from a start value and its range. Values with an extra
// step argument or another number type are constructed directly in their tests.
template <class V>
V Make(double value, double minimum, double maximum)
{
    return V(KValueVariable<double>::WithValue(value), minimum, maximum);
}
}  // namespace

TEST(KUnitValues, IncrementsUseSinglePrecisionConstants)
{
    struct IncrementCase
    {
        const char* name;
        std::function<KValueDouble*()> make;
        double increment;
        double largest;
    };
    // Volume, pan and pitch use fixed increments on wide ranges and a hundredth and a tenth of the
    // range on narrow ones: pan over 0..0.5 gets 0.005 and 0.05. Time keeps its constants whatever
    // the range. Gain and percents take a thousandth and a hundredth, so 48 dB gives 0.048 and
    // 0.48.
    const IncrementCase cases[] = {
        {"volume 0..1", [] { return new KValueVolume(KValueVariable<double>(), 0.0, 1.0); }, 0.00039999998989515007,
         0.10000000149011612},
        {"volume 0..0.01", [] { return new KValueVolume(KValueVariable<double>(), 0.0, 0.01); }, 0.0001, 0.001},
        {"pan", [] { return new KValuePan(KValueVariable<double>(), -1.0, 1.0); }, 0.009999999776482582,
         0.10000000149011612},
        {"pan 0..0.5", [] { return new KValuePan(KValueVariable<double>(), 0.0, 0.5); }, 0.005, 0.05},
        {"pitch", [] { return new KValuePitch(KValueVariable<double>(), 0.25, 4.0); }, 0.0375, 0.375},
        {"pitch 0..24", [] { return new KValuePitch(KValueVariable<double>(), 0.0, 24.0); }, 0.10000000149011612, 1.0},
        {"time", [] { return new KValueTimeMS(KValueVariable<double>(), 0.0, 1.0); }, 0.0010000000474974513,
         0.009999999776482582},
        {"time 0..0.001", [] { return new KValueTimeMS(KValueVariable<double>(), 0.0, 0.001); }, 0.0010000000474974513,
         0.009999999776482582},
        {"gain", [] { return new KValueGain(KValueVariable<double>(), -24.0, 24.0); }, 0.048, 0.48},
        {"percents", [] { return new KValuePercents(KValueVariable<double>(), 0.0, 1.0); }, 0.001, 0.01},
    };
    for (const IncrementCase& c : cases)
    {
        std::unique_ptr<KValueDouble> v(c.make());
        // The relative tolerance of 1e-12 is tight enough to tell a float constant from its
        // double: 0.1f differs from 0.1 by about 1.5e-8 of its size.
        EXPECT_NEAR(v->increment, c.increment, c.increment * 1e-12) << c.name;
        EXPECT_NEAR(v->largestIncrement, c.largest, c.largest * 1e-12) << c.name;
    }
    KValueFrequency wide(KValueVariable<double>(), 20.0, 20000.0);
    EXPECT_EQ(wide.increment, 1.0);
    EXPECT_EQ(wide.largestIncrement, 100.0);
    // The range spans 49 Hz, so the increments become 49 / 100 and 49 / 10 instead of the fixed 1
    // and 100.
    KValueFrequency narrow(KValueVariable<double>(), 1.0, 50.0);
    EXPECT_DOUBLE_EQ(narrow.increment, 0.49);
    EXPECT_DOUBLE_EQ(narrow.largestIncrement, 4.9);
}

TEST(KUnitValues, Gain)
{
    auto gain = Make<KValueGain>(1.5, -24.0, 24.0);
    EXPECT_EQ(U8(gain.FormatValue()), "+1.50 dB");
    EXPECT_TRUE(gain.ParseValue("-3 dB"));
    EXPECT_EQ(gain.GetValue(), -3.0);
    // Parsing limits the number to the range, so 100 ends at 24. The result is true because the
    // value moved from -3.
    EXPECT_TRUE(gain.ParseValue("100"));
    EXPECT_EQ(gain.GetValue(), 24.0);
    EXPECT_EQ(U8(gain.GetContentFrom01(0.5).GetText()), "0.00 dB");
}

TEST(KUnitValues, Volume)
{
    auto volume = Make<KValueVolume>(0.0, 0.0, 1.0);
    EXPECT_EQ(U8(volume.FormatValue()), "silence");
    EXPECT_TRUE(volume.ParseValue("-6"));
    // Text is in decibels and the value is a factor: 10^(-6 / 20) is about 0.501.
    EXPECT_NEAR(volume.GetValue(), std::pow(10.0, -0.3), 1e-15);
    EXPECT_NEAR(volume.GetValue(), 0.501, 0.001);
    // Text without a number reads as 0 dB, which is factor 1. That changes the value, so the call
    // returns true.
    EXPECT_TRUE(volume.ParseValue("no number"));
    EXPECT_EQ(volume.GetValue(), 1.0);
    EXPECT_EQ(U8(volume.GetContentFrom01(0.5).GetText()), "-6.02 dB");
    EXPECT_FALSE(volume.ParseValue("+20 dB"));  // 10, limited to the range: still 1
    EXPECT_EQ(volume.GetValue(), 1.0);
    EXPECT_EQ(volume.GetCharFilter(), KCharFilter::FloatFilter);
}

TEST(KUnitValues, Pan)
{
    auto pan = Make<KValuePan>(0.0, -1.0, 1.0);
    EXPECT_EQ(U8(pan.FormatValue()), "center");
    pan.SetValue(-0.5);
    EXPECT_EQ(U8(pan.FormatValue()), "50% left");
    pan.SetValue(0.25);
    EXPECT_EQ(U8(pan.FormatValue()), "25% right");
    // Typed numbers are percents with the sign as the side: 50 is half right, -50 half left.
    EXPECT_TRUE(pan.ParseValue("50"));
    EXPECT_EQ(pan.GetValue(), 0.5);
    EXPECT_TRUE(pan.ParseValue("-50"));
    EXPECT_EQ(pan.GetValue(), -0.5);
    EXPECT_EQ(U8(pan.GetContentFrom01(0.5).GetText()), "center");
    EXPECT_EQ(U8(pan.GetContentFrom01(0.0).GetText()), "100% left");
    // The position runs over the whole range: -1 + 0.625 * 2 = 0.25.
    EXPECT_EQ(U8(pan.GetContentFrom01(0.625).GetText()), "25% right");
}

TEST(KUnitValues, PitchPercentsTimeDegrees)
{
    auto pitch = Make<KValuePitch>(1.0, 0.25, 4.0);
    EXPECT_EQ(U8(pitch.FormatValue()), "+1.00");
    EXPECT_TRUE(pitch.ParseValue("+2.5"));
    EXPECT_EQ(pitch.GetValue(), 2.5);

    auto percents = Make<KValuePercents>(0.5, 0.0, 1.0);
    EXPECT_EQ(U8(percents.FormatValue()), "50.0%");
    EXPECT_TRUE(percents.ParseValue("25"));
    EXPECT_EQ(percents.GetValue(), 0.25);
    EXPECT_EQ(U8(percents.GetContentFrom01(0.001).GetText()), "0.10%");

    KValuePercentsF single(KValueVariable<float>::WithValue(0.5f), 0.0f, 1.0f);
    EXPECT_EQ(U8(single.FormatValue()), "50.0%");
    // 12.5 / 100 is 0.125, which a float holds exactly, so the next check can compare for
    // equality.
    EXPECT_TRUE(single.ParseValue("12.5"));
    EXPECT_EQ(single.GetValue(), 0.125f);

    auto time = Make<KValueTimeMS>(0.5, 0.0, 1.0);
    EXPECT_EQ(U8(time.FormatValue()), "500 ms");
    // Text is in milliseconds while the value is in seconds, so 250 becomes 0.25.
    EXPECT_TRUE(time.ParseValue("250"));
    EXPECT_EQ(time.GetValue(), 0.25);
    EXPECT_EQ(U8(time.GetContentFrom01(0.00005).GetText()), "0.050 ms");

    auto degrees = Make<KValueDegreesFrom01>(0.25, 0.0, 1.0);
    EXPECT_EQ(U8(degrees.FormatValue()), "90\xC2\xB0 (25.0%)");
    // Typed degrees are divided by 360, so 180 is half a turn.
    EXPECT_TRUE(degrees.ParseValue("180"));
    EXPECT_EQ(degrees.GetValue(), 0.5);
}

TEST(KUnitValues, FrequencyLinearAndLog)
{
    auto linear = Make<KValueFrequencyLinear>(1000.0, 20.0, 20000.0);
    EXPECT_EQ(U8(linear.FormatValue()), "1000 Hz");
    EXPECT_TRUE(linear.ParseValue("440"));
    EXPECT_EQ(linear.GetValue(), 440.0);
    EXPECT_EQ(U8(linear.GetContentFrom01(0.0).GetText()), "20.0000");  // the base text of the number

    // The value and both limits are base-10 logarithms of the frequency, while the text is in
    // hertz.
    auto log = Make<KValueFrequencyLog>(2.0, std::log10(20.0), std::log10(20000.0));
    EXPECT_EQ(U8(log.FormatValue()), "100 Hz");
    // Numbers without a logarithm are refused and the old value stays; text without a number falls
    // in the same group.
    EXPECT_FALSE(log.ParseValue("0"));
    EXPECT_FALSE(log.ParseValue("-5"));
    EXPECT_FALSE(log.ParseValue("nothing"));
    EXPECT_EQ(log.GetValue(), 2.0);
    EXPECT_TRUE(log.ParseValue("1000"));
    EXPECT_EQ(log.GetValue(), 3.0);
    EXPECT_EQ(U8(log.GetContentFrom01(1.0).GetText()), "20.0 kHz");
}

TEST(KUnitValues, FrequencyOnALogarithmicKnob)
{
    auto f = Make<KValueFrequency>(20000.0, 20.0, 20000.0);
    EXPECT_DOUBLE_EQ(f.GetNormalized(), 1.0);
    EXPECT_TRUE(f.SetNormalized(0.5));
    // Halfway on the knob is the geometric mean of the limits, sqrt(20 * 20000), not the
    // arithmetic mean of 10010 Hz.
    EXPECT_NEAR(f.GetValue(), 632.455532034, 1e-6);
    EXPECT_EQ(U8(f.FormatValue()), "632 Hz");
    EXPECT_EQ(U8(f.GetContentFrom01(0.5).GetText()), "632 Hz");
    EXPECT_NEAR(f.GetNormalized(), 0.5, 1e-12);
    // A step is the same fraction of the knob everywhere.
    double before = f.GetNormalized();
    EXPECT_TRUE(f.Step(10));
    // Ten steps move the knob by 0.01, a thousandth each. Adding 10 Hz at this point would move it
    // by only about 0.002.
    EXPECT_NEAR(f.GetNormalized(), before + 0.01, 1e-12);
    // Load does not clamp, and the position is then not limited.
    f.name = KString::FromAscii("F");
    KXMLItem element("band");
    element.SetAttribute("F", KString::FromAscii("40000"));
    f.Load(element);
    EXPECT_EQ(f.GetValue(), 40000.0);
    // log10(40000 / 20) / 3 is about 1.1, so a loaded value above the range shows up as a position
    // past the end.
    EXPECT_GT(f.GetNormalized(), 1.0);
    element.SetAttribute("F", KString::FromAscii("10"));
    f.Load(element);
    EXPECT_LT(f.GetNormalized(), 0.0);
    // A value without a logarithm still reports a number.
    element.SetAttribute("F", KString::FromAscii("-3"));
    f.Load(element);
    EXPECT_EQ(f.GetNormalized(), 0.0);
    auto single = Make<KValueFrequency>(50.0, 50.0, 50.0);
    // With equal limits the logarithmic span is zero, and the position is a fixed 1 instead of a
    // division by zero.
    EXPECT_EQ(single.GetNormalized(), 1.0);
    EXPECT_TRUE(f.ParseValue("123.4"));
    EXPECT_EQ(f.GetValue(), 123.4);
}

TEST(KUnitValues, FrequencyDescriptionRecomputesTheLogarithms)
{
    auto f = Make<KValueFrequency>(1000.0, 20.0, 20000.0);
    KXMLItem description("value");
    description.SetAttribute("min", KString::FromAscii("10"));
    description.SetAttribute("max", KString::FromAscii("1000"));
    // The logarithms of the limits are stored next to the limits, so loading a new range must
    // refresh them. With the old ones, position 0.5 would still give about 632 Hz instead of 100.
    f.LoadDescription(description);
    EXPECT_DOUBLE_EQ(f.logMinimum, 1.0);
    EXPECT_DOUBLE_EQ(f.logMaximum, 3.0);
    f.SetNormalized(0.5);
    EXPECT_NEAR(f.GetValue(), 100.0, 1e-9);
}

TEST(KUnitValues, SignalGeneratorShape)
{
    // Has to come first: the shape names are empty until filled, and so would be the texts below.
    KFillSignalGeneratorShapeNames();
    auto shape = Make<KValueSignalGeneratorShape>(5.3, 0.0, 15.0);
    EXPECT_EQ(U8(shape.FormatValue()), "70% Sine, 30% Harmonics");
    shape.SetValue(5.0);
    EXPECT_EQ(U8(shape.FormatValue()), "Sine");
    EXPECT_EQ(U8(shape.GetContentFrom01(1.0).GetText()), "Mess");
    auto narrow = Make<KValueSignalGeneratorShape>(0.0, 0.0, 1.0);
    EXPECT_EQ(U8(narrow.GetContentFrom01(1.0).GetText()), "Mess");  // 15 x, whatever the range
}

TEST(KUnitValues, StepDoubleSnapsToTheGrid)
{
    KValueStepDouble grid(KValueVariable<double>::WithValue(0.0), 0.25, 0.0, 10.0);
    EXPECT_DOUBLE_EQ(grid.increment, 0.1);  // the hundredth of the range is below the step
    // SetValue stores the number as it is; Validate moves it to the grid. 0.3 / 0.25 is 1.2, which
    // rounds to one step.
    grid.SetValue(0.3);
    grid.Validate();
    EXPECT_EQ(grid.GetValue(), 0.25);
    // 0.375 is exactly one and a half steps, and halves go up to two steps, 0.5.
    grid.SetValue(0.375);
    grid.Validate();
    EXPECT_EQ(grid.GetValue(), 0.5);
    grid.SetValue(-0.125);
    grid.Validate();
    EXPECT_EQ(grid.GetValue(), 0.0);
    // The grid does not start at the minimum.
    KValueStepDouble offset(KValueVariable<double>::WithValue(0.3), 0.25, 0.1, 10.0);
    offset.Validate();
    // Grid points are multiples of the step counted from 0. Counting from the minimum of 0.1 would
    // have given 0.35.
    EXPECT_EQ(offset.GetValue(), 0.25);
    // Fine steps keep the step as the increment.
    KValueStepDouble fine(KValueVariable<double>::WithValue(0.0), 0.01, 0.0, 10.0);
    EXPECT_EQ(fine.increment, 0.01);
    EXPECT_EQ(fine.largestIncrement, 0.1);
    EXPECT_TRUE(fine.ParseValue("1.234"));
    // 1.234 is 123.4 steps, rounded to 123. The product 123 * 0.01 need not be exactly 1.23 in
    // binary, hence the tolerance.
    EXPECT_NEAR(fine.GetValue(), 1.23, 1e-12);

    KValueStepDouble made;
    EXPECT_EQ(made.step, 0.01);
    // The reciprocal of the step is stored beside it, so the two must change together.
    EXPECT_EQ(made.inverseStep, 100.0);
    EXPECT_EQ(made.maximum, 100.0);
    EXPECT_DOUBLE_EQ(made.increment, 0.1);
    EXPECT_DOUBLE_EQ(made.largestIncrement, 1.0);
}

TEST(KUnitValues, StepDoubleSetsAssignedAndSurvivesAZeroStep)
{
    KValueStepDouble grid;
    EXPECT_FALSE(grid.IsAssigned());
    // Validate marks the value as assigned even though nobody has set a number.
    grid.Validate();
    EXPECT_TRUE(grid.IsAssigned());

    KXMLItem description("value");
    // A step of 0 has no finite reciprocal, so Validate must skip the rounding instead of turning
    // the value into NaN or infinity.
    description.SetAttribute("step", KString::FromAscii("0"));
    description.SetAttribute("value", KString::FromAscii("3.7"));
    grid.LoadDescription(description);
    grid.Validate();
    EXPECT_EQ(grid.GetValue(), 3.7);  // no grid at all
    description.SetAttribute("step", KString::FromAscii("0.5"));
    // The element still carries the value 3.7, which is loaded again: 3.7 / 0.5 is 7.4, rounded to
    // 7 steps, or 3.5.
    grid.LoadDescription(description);
    grid.Validate();
    EXPECT_EQ(grid.GetValue(), 3.5);
}

TEST(KUnitValues, StepPercents)
{
    KValueStepPercents grid(KValueVariable<double>::WithValue(0.0), 0.05, 0.0, 1.0);
    // 33% is 6.6 steps of 0.05, which rounds to 7 steps, or 35%.
    EXPECT_TRUE(grid.ParseValue("33"));
    EXPECT_NEAR(grid.GetValue(), 0.35, 1e-12);
    EXPECT_EQ(U8(grid.FormatValue()), "35.0%");
}

TEST(KUnitValues, MIDINotes)
{
    KValueMIDINote note(KValueVariable<int>::WithValue(0), 0, 127);
    EXPECT_EQ(U8(note.FormatValue()), "C0");
    note.SetValue(127);
    // The octave is the note divided by 12 with no offset: 127 is 10 * 12 + 7, so G10, and 69 is 5
    // * 12 + 9, so A5.
    EXPECT_EQ(U8(note.FormatValue()), "G10");
    note.SetValue(60);
    EXPECT_EQ(U8(note.FormatValue()), "C5");
    note.SetValue(69);
    EXPECT_EQ(U8(note.FormatValue()), "A5");
    EXPECT_EQ(U8(note.GetStepContent(61).GetText()), "C#5");
    // Step texts stop at the range 0..127, whereas FormatValue below still names a note far above
    // it.
    EXPECT_EQ(U8(note.GetStepContent(128).GetText()), "");
    EXPECT_EQ(U8(note.GetStepContent(-1).GetText()), "");
    // Load does not clamp: a note below 0 shows nothing and reads no table.
    note.SetValue(-13);
    EXPECT_EQ(U8(note.FormatValue()), "");
    note.SetValue(1000000);
    EXPECT_EQ(U8(note.FormatValue()), "E83333");
    EXPECT_EQ(note.GetCharFilter(), KCharFilter::IntegerFilter);
}

TEST(KUnitValues, PowersOfTwo)
{
    // The stored value is the exponent and the text is the power itself.
    KValue2Pow power(KValueVariable<int>::WithValue(0), 0, 20);
    EXPECT_TRUE(power.ParseValue("1000"));
    // Parsing rounds down to a power of two: 1000 lies between 512 and 1024, so the exponent is 9.
    EXPECT_EQ(power.GetValue(), 9);
    EXPECT_EQ(U8(power.FormatValue()), "512");
    EXPECT_TRUE(power.ParseValue("1"));
    EXPECT_EQ(power.GetValue(), 0);
    EXPECT_EQ(U8(power.FormatValue()), "1");
    EXPECT_FALSE(power.ParseValue("-8"));
    EXPECT_EQ(U8(power.GetContentFrom01(0.5).GetText()), "1024");

    KValue2Pow narrow(KValueVariable<int>::WithValue(12), 10, 18);
    // 64 is 2^6, below the lowest exponent of 10, so the value stops at 10 and shows 1024.
    EXPECT_TRUE(narrow.ParseValue("64"));
    EXPECT_EQ(narrow.GetValue(), 10);
    EXPECT_EQ(U8(narrow.FormatValue()), "1024");

    // Exponents past 62 or below 0 show nothing instead of overflowing.
    power.SetValue(31);
    EXPECT_EQ(U8(power.FormatValue()), "2147483648");
    // 2^62 is the largest power of two that a signed 64-bit integer holds; 2^63 would overflow.
    power.SetValue(62);
    EXPECT_EQ(U8(power.FormatValue()), "4611686018427387904");
    power.SetValue(63);
    EXPECT_EQ(U8(power.FormatValue()), "");
    power.SetValue(-1);
    EXPECT_EQ(U8(power.FormatValue()), "");
    // The number takes the place of {0}, so a unit can follow it.
    power.format = KString::FromAscii("{0} samples");
    power.SetValue(10);
    EXPECT_EQ(U8(power.FormatValue()), "1024 samples");
    power.format = KString();
    EXPECT_EQ(U8(power.FormatValue()), "1024");
}

// A value parsed from its own display text comes back within the rounding of that text.
TEST(KUnitValues, OwnTextParsesBackWithinItsRounding)
{
    struct RoundTrip
    {
        const char* name;
        std::function<KValueDouble*()> make;
        std::vector<double> values;
        // The largest difference the text's rounding allows at value v.
        std::function<double(double)> tolerance;
    };
    // The frequency ranges end below 10000 Hz, where the text would switch to kHz and lose far
    // more than half a hertz.
    const RoundTrip cases[] = {
        {"gain",
         [] { return new KValueGain(KValueVariable<double>(), -24.0, 24.0); },
         {-23.996, -3.333, 0.0, 0.004, 1.005, 12.3456},
         [](double) { return 0.005; }},
        {"percents",
         [] { return new KValuePercents(KValueVariable<double>(), -1.0, 1.0); },
         {0.0, 0.00123, 0.5, 0.12345, -0.7777, 1.0},
         [](double) { return 0.0005; }},
        {"time",
         [] { return new KValueTimeMS(KValueVariable<double>(), 0.0, 10.0); },
         {0.00005, 0.00012345, 0.0056789, 0.015625, 0.5, 2.3456},
         [](double) { return 0.0005; }},
        {"pitch",
         [] { return new KValuePitch(KValueVariable<double>(), 0.25, 4.0); },
         {0.25, 1.0, 1.234, 3.999},
         [](double) { return 0.005; }},
        {"linear frequency",
         [] { return new KValueFrequencyLinear(KValueVariable<double>(), 0.0, 9999.0); },
         {0.5, 5.555, 55.55, 440.4, 1234.5, 9998.7},
         [](double v) { return v < 1    ? 0.00005
                               : v < 10 ? 0.005
                                        : 0.5; }},
        {"log frequency",
         [] { return new KValueFrequencyLog(KValueVariable<double>(), 0.0, 3.99); },
         {0.5, 1.7, 2.0, 3.0, 3.9},
         [](double v) { return std::log10(1.0 + 0.5 / std::pow(10.0, v)) + 1e-12; }},
        {"degrees",
         [] { return new KValueDegreesFrom01(KValueVariable<double>(), 0.0, 1.0); },
         {0.0, 0.25, 0.1234, 0.999},
         [](double) { return 0.5 / 360.0; }},
    };
    for (const RoundTrip& c : cases)
        for (double value : c.values)
        {
            std::unique_ptr<KValueDouble> v(c.make());
            v->SetValue(value);
            KString text = v->GetValueName();
            v->SetValue(v->minimum == 0.0 ? v->maximum : 0.0);  // somewhere else first
            v->ParseValueName(text);
            EXPECT_NEAR(v->GetValue(), value, c.tolerance(value)) << c.name << " " << U8(text);
        }
    for (double hertz : {20.0, 55.55, 440.4, 9998.7})
    {
        KValueFrequency f(KValueVariable<double>::WithValue(hertz), 20.0, 9999.0);
        KString text = f.GetValueName();
        // 1000 is far from each tested frequency, so a parse that changed nothing would fail the
        // check.
        f.SetValue(1000.0);
        f.ParseValueName(text);
        EXPECT_NEAR(f.GetValue(), hertz, 0.5) << U8(text);
    }
    // Decibels of a volume: two decimals below 10 dB, one above.
    for (double db : {-40.04, -9.996, -6.0, -0.01, 0.0})
    {
        KValueVolume volume(KValueVariable<double>::WithValue(std::pow(10.0, db / 20.0)), 0.0, 1.0);
        KString text = volume.GetValueName();
        // A volume left at 0 would come back as minus infinity decibels, so the check fails unless
        // the text was parsed.
        volume.SetValue(0.0);
        volume.ParseValueName(text);
        double back = 20.0 * std::log10(volume.GetValue());
        // -40.04 is shown with one decimal and may be off by 0.05; -9.996 still gets two decimals
        // and must come back within 0.005.
        EXPECT_NEAR(back, db, std::fabs(db) < 10.0 ? 0.005 : 0.05) << U8(text);
    }
    // Integers come back exactly.
    for (int n : {0, 1, 57, 100})
    {
        KValueInt v(KValueVariable<int>::WithValue(n), 0, 100);
        KString text = v.GetValueName();
        // 50 is not among the tested numbers, so only a working parse can bring n back.
        v.SetValue(50);
        v.ParseValueName(text);
        EXPECT_EQ(v.GetValue(), n);
    }
    for (int n : {0, 5, 9, 12})
    {
        KValue2Pow v(KValueVariable<int>::WithValue(n), 0, 12);
        KString text = v.GetValueName();
        v.SetValue(3);
        v.ParseValueName(text);
        // The text is an exact power of two, so rounding down while parsing returns the same
        // exponent.
        EXPECT_EQ(v.GetValue(), n);
    }
}
