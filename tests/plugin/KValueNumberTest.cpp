#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "common/KTestText.h"
#include "common/KTestXML.h"
#include "io/KXMLItem.h"
#include "plugin/KValueNumber.h"

namespace
{
using KTestText::U8;

using DoubleValue = KValueNumber<double, double, 0, 0>;
using FloatValue = KValueNumber<float, double, 0, 0>;
using PositionValue = KValueNumber<double, double, 0, 1>;
using IntValue = KValueNumber<int, int, 1, 0>;
using ShortValue = KValueNumber<short, int, 1, 0>;
using Int64Value = KValueNumber<long long, long long, 1, 0>;

std::unique_ptr<KXMLItem> ElementWith(const char* name, const char* text)
{
    auto element = std::make_unique<KXMLItem>("e");
    element->SetAttribute(name, KString::FromAscii(text));
    return element;
}

using KTestXML::Attr;

// A value that records its destruction.
class TrackedValue : public DoubleValue
{
public:
    explicit TrackedValue(bool& gone) : DoubleValue(KValueVariable<double>(), 0.0, 1.0), gone(gone) {}
    ~TrackedValue() override { gone = true; }
    bool& gone;
};
}  // namespace

TEST(KValueNumber, IncrementsFollowTheRange)
{
    DoubleValue frequency(KValueVariable<double>(), 20.0, 20000.0);
    EXPECT_DOUBLE_EQ(frequency.increment, 19.98);
    EXPECT_DOUBLE_EQ(frequency.largestIncrement, 199.8);
    IntValue percent(KValueVariable<int>(), 0, 100);
    EXPECT_EQ(percent.increment, 1);
    EXPECT_EQ(percent.largestIncrement, 10);
    IntValue samples(KValueVariable<int>(), 0, 5000);
    EXPECT_EQ(samples.increment, 5);
    EXPECT_EQ(samples.largestIncrement, 50);
    IntValue wide(KValueVariable<int>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    EXPECT_EQ(wide.increment, 4294967);
    DoubleValue empty(KValueVariable<double>(), 0.0, 0.0);
    EXPECT_EQ(empty.increment, 1.0);
    EXPECT_EQ(empty.largestIncrement, 10.0);
    FloatValue reversed(KValueVariable<float>(), 10.0f, 0.0f);
    EXPECT_EQ(reversed.increment, 1.0f);
    Int64Value big(KValueVariable<long long>(), 0, 1000000000000LL);
    EXPECT_EQ(big.increment, 1000000000LL);
}

TEST(KValueNumber, ConstructorClampsAndTakesTheDefault)
{
    int owner = 150;
    IntValue bound(KValueVariable<int>(owner), 0, 100);
    EXPECT_EQ(owner, 100);
    EXPECT_EQ(bound.defaultValue, 100);
    IntValue held(KValueVariable<int>::WithValue(150), 0, 100);
    EXPECT_EQ(held.GetValue(), 100);
    EXPECT_EQ(held.defaultValue, 150);  // the value as handed in
    int low = -5;
    IntValue raised(KValueVariable<int>(low), 0, 100);
    EXPECT_EQ(low, 0);
    IntValue made;
    EXPECT_EQ(made.GetValue(), 0);
    EXPECT_EQ(made.minimum, 0);
    EXPECT_EQ(made.maximum, 100);
    EXPECT_EQ(U8(made.format), "{0}");
    EXPECT_EQ(U8(made.name), "value");
}

TEST(KValueNumber, EmptyRange)
{
    DoubleValue v(KValueVariable<double>::WithValue(3.0), 3.0, 3.0);
    EXPECT_EQ(v.GetNormalized(), 0.0);
    v.SetNormalized(0.7);
    EXPECT_EQ(v.GetValue(), 3.0);
    v.SetNormalized(-2.0);
    EXPECT_EQ(v.GetValue(), 3.0);
}

TEST(KValueNumber, IntegerStepsByQuarters)
{
    struct StepCase
    {
        int amount;
        int expected;
    };
    const StepCase cases[] = {{3, 51}, {4, 51}, {8, 52}, {-9, 48}, {1, 51}, {-1, 49}, {400, 100}, {-400, 0}};
    for (const StepCase& c : cases)
    {
        IntValue v(KValueVariable<int>::WithValue(50), 0, 100);
        EXPECT_TRUE(v.Step(c.amount));
        EXPECT_EQ(v.GetValue(), c.expected) << c.amount;
    }
    IntValue v(KValueVariable<int>::WithValue(50), 0, 100);
    EXPECT_FALSE(v.Step(0));
    IntValue top(KValueVariable<int>::WithValue(100), 0, 100);
    EXPECT_FALSE(top.Step(1));
    IntValue extreme(KValueVariable<int>::WithValue(0), 0, 100);
    EXPECT_FALSE(extreme.Step(std::numeric_limits<int>::min()));  // no overflow, already at the minimum
    EXPECT_EQ(extreme.GetValue(), 0);
}

TEST(KValueNumber, FloatingStepsByIncrements)
{
    DoubleValue v(KValueVariable<double>::WithValue(50.0), 0.0, 100.0);
    EXPECT_TRUE(v.Step(3));
    EXPECT_NEAR(v.GetValue(), 50.3, 1e-12);
    EXPECT_TRUE(v.Step(-1000));
    EXPECT_EQ(v.GetValue(), 0.0);
}

TEST(KValueNumber, PositionStepsByThousandths)
{
    PositionValue v(KValueVariable<double>::WithValue(50.0), 0.0, 100.0);
    EXPECT_TRUE(v.Step(10));
    EXPECT_NEAR(v.GetValue(), 51.0, 1e-9);
    EXPECT_TRUE(v.Step(-2000));
    EXPECT_EQ(v.GetValue(), 0.0);
    EXPECT_FALSE(v.Step(-1));
}

TEST(KValueNumber, AcceleratedSteps)
{
    struct AccelCase
    {
        int speed;
        double expected;
    };
    // Increment 0.1, largest 1.
    const AccelCase floating[] = {{0, 50.1}, {1, 50.2}, {3, 50.8}, {4, 51.0}, {30, 51.0}, {-1, 50.05}};
    for (const AccelCase& c : floating)
    {
        DoubleValue v(KValueVariable<double>::WithValue(50.0), 0.0, 100.0);
        EXPECT_TRUE(v.StepAccelerated(1, c.speed));
        EXPECT_NEAR(v.GetValue(), c.expected, 1e-12) << c.speed;
    }
    // Increment 5, largest 50: the doubling is truncated to whole increments.
    const AccelCase integer[] = {{0, 2505}, {3, 2540}, {4, 2550}, {-1, 2500}};
    for (const AccelCase& c : integer)
    {
        IntValue v(KValueVariable<int>::WithValue(2500), 0, 5000);
        v.StepAccelerated(1, c.speed);
        EXPECT_EQ(v.GetValue(), c.expected) << c.speed;
    }
    IntValue v(KValueVariable<int>::WithValue(2500), 0, 5000);
    EXPECT_TRUE(v.StepAccelerated(-1, 2));
    EXPECT_EQ(v.GetValue(), 2480);
    // A description may set a zero increment; no speed makes that a jump.
    IntValue still(KValueVariable<int>::WithValue(2500), 0, 5000);
    still.increment = 0;
    EXPECT_FALSE(still.StepAccelerated(1, 5000));
    EXPECT_EQ(still.GetValue(), 2500);
    DoubleValue stillDouble(KValueVariable<double>::WithValue(50.0), 0.0, 100.0);
    stillDouble.increment = 0.0;
    EXPECT_FALSE(stillDouble.StepAccelerated(1, 5000));
    EXPECT_EQ(stillDouble.GetValue(), 50.0);
}

TEST(KValueNumber, NormalizedMapping)
{
    IntValue small(KValueVariable<int>::WithValue(0), 0, 3);
    EXPECT_TRUE(small.SetNormalized(0.5));
    EXPECT_EQ(small.GetValue(), 2);  // 1.5 + 0.5 truncated
    EXPECT_NEAR(small.GetNormalized(), 2.0 / 3.0, 1e-15);
    EXPECT_FALSE(small.SetNormalized(0.5));

    DoubleValue d(KValueVariable<double>::WithValue(0.0), -10.0, 10.0);
    EXPECT_TRUE(d.SetNormalized(0.75));
    EXPECT_EQ(d.GetValue(), 5.0);
    EXPECT_EQ(d.GetNormalized(), 0.75);
    // Outside the range: limited positions, clamped values.
    d.SetValue(50.0);
    EXPECT_EQ(d.GetNormalized(), 1.0);
    d.SetNormalized(3.0);
    EXPECT_EQ(d.GetValue(), 10.0);
    // A host's NaN never stays in the value.
    d.SetNormalized(std::nan(""));
    EXPECT_FALSE(std::isnan(d.GetValue()));
    EXPECT_EQ(d.GetValue(), 0.0);
    IntValue i(KValueVariable<int>::WithValue(5), 0, 10);
    i.SetNormalized(std::nan(""));
    EXPECT_EQ(i.GetValue(), 0);
    i.SetNormalized(1e300);
    EXPECT_EQ(i.GetValue(), 10);
}

TEST(KValueNumber, StepCountAndContent)
{
    IntValue v(KValueVariable<int>::WithValue(0), 0, 100);
    EXPECT_EQ(v.GetStepCount(), 101);
    EXPECT_EQ(U8(v.GetStepContent(50).GetText()), "50");
    EXPECT_EQ(v.GetStepContent(50).GetDisplayWord(), 24);
    EXPECT_EQ(U8(v.GetContentFrom01(0.5).GetText()), "50");
    EXPECT_EQ(v.GetValue(), 0);
    DoubleValue d(KValueVariable<double>::WithValue(0.0), 0.0, 2.0);
    EXPECT_EQ(d.GetStepCount(), 0);
    EXPECT_EQ(U8(d.GetContentFrom01(0.25).GetText()), "0.5000");
}

TEST(KValueNumber, LoadDoesNotClampButParseDoes)
{
    IntValue v(KValueVariable<int>::WithValue(10), 0, 100);
    v.name = KString::FromAscii("Level");
    auto element = ElementWith("Level", "250");
    v.Load(*element);
    EXPECT_EQ(v.GetValue(), 250);
    v.Validate();
    EXPECT_EQ(v.GetValue(), 100);
    IntValue w(KValueVariable<int>::WithValue(10), 0, 100);
    EXPECT_TRUE(w.ParseValue("250"));
    EXPECT_EQ(w.GetValue(), 100);

    DoubleValue d(KValueVariable<double>::WithValue(1.0), 0.0, 100.0);
    d.Load(*ElementWith("value", "-7.5"));
    EXPECT_EQ(d.GetValue(), -7.5);
}

TEST(KValueNumber, LoadAndParseOfTextsWithoutANumber)
{
    struct Check
    {
        const char* text;
    };
    for (const char* text : {"abc", "x12"})
    {
        DoubleValue d(KValueVariable<double>::WithValue(5.0), 0.0, 10.0);
        d.Load(*ElementWith("value", text));
        EXPECT_EQ(d.GetValue(), 0.0) << text;
        FloatValue f(KValueVariable<float>::WithValue(5.0f), 0.0f, 10.0f);
        f.Load(*ElementWith("value", text));
        EXPECT_EQ(f.GetValue(), 0.0f) << text;
        Int64Value l(KValueVariable<long long>::WithValue(5), 0, 10);
        l.Load(*ElementWith("value", text));
        EXPECT_EQ(l.GetValue(), 0) << text;
        IntValue i(KValueVariable<int>::WithValue(5), 0, 10);
        i.Load(*ElementWith("value", text));
        EXPECT_EQ(i.GetValue(), 5) << text;
        ShortValue s(KValueVariable<short>::WithValue(5), 0, 10);
        s.Load(*ElementWith("value", text));
        EXPECT_EQ(s.GetValue(), 5) << text;
        EXPECT_FALSE(s.ParseValue(text));
        EXPECT_EQ(s.GetValue(), 5);
        IntValue j(KValueVariable<int>::WithValue(5), 0, 10);
        EXPECT_FALSE(j.ParseValue(text));
        EXPECT_EQ(j.GetValue(), 5);
    }
    // A missing attribute restores the default; an empty one holds no argument.
    DoubleValue d(KValueVariable<double>::WithValue(5.0), 0.0, 10.0);
    d.SetValue(8.0);
    d.Load(*ElementWith("value", ""));
    EXPECT_EQ(d.GetValue(), 8.0);
    d.Load(KXMLItem("e"));
    EXPECT_EQ(d.GetValue(), 5.0);
    // "nan" is read by the number reading, but never taken.
    d.SetValue(8.0);
    d.Load(*ElementWith("value", "nan"));
    EXPECT_EQ(d.GetValue(), 8.0);
    EXPECT_FALSE(d.ParseValue("nan"));
    d.FromText("nan");
    EXPECT_EQ(d.GetValue(), 8.0);
}

TEST(KValueNumber, StoreWritersPerMember)
{
    KXMLItem element("e");
    DoubleValue d(KValueVariable<double>::WithValue(0.1), 0.0, 10000.0);
    d.name = KString::FromAscii("d");
    d.Store(element);
    EXPECT_EQ(Attr(element, "d"), "0.1");
    d.SetValue(2000.0);
    d.Store(element);
    EXPECT_EQ(Attr(element, "d"), "2000");
    d.SetValue(1.0 / 3.0);
    d.Store(element);
    EXPECT_EQ(Attr(element, "d"), "0.333333333333");
    FloatValue f(KValueVariable<float>::WithValue(0.5f), 0.0f, 1.0f);
    f.name = KString::FromAscii("f");
    f.Store(element);
    EXPECT_EQ(Attr(element, "f"), "0.500000");
    Int64Value l(KValueVariable<long long>::WithValue(-1000000000000000LL), -2000000000000000LL, 0);
    l.name = KString::FromAscii("l");
    l.Store(element);
    EXPECT_EQ(Attr(element, "l"), "-1000000000000000");
    ShortValue s(KValueVariable<short>::WithValue(-12), -100, 100);
    s.name = KString::FromAscii("s");
    s.Store(element);
    EXPECT_EQ(Attr(element, "s"), "-12");
    EXPECT_EQ(element.GetAttributeCount(), 4);
}

TEST(KValueNumber, StoredValuesLoadBackExactly)
{
    const double values[] = {0.1, 1.0 / 3.0, 1234.5678, -20.25, 19999.999, 1e-7};
    for (double value : values)
    {
        DoubleValue d(KValueVariable<double>::WithValue(value), -1e9, 1e9);
        KXMLItem element("e");
        d.Store(element);
        DoubleValue back(KValueVariable<double>::WithValue(0.0), -1e9, 1e9);
        back.Load(element);
        // 12 significant digits.
        EXPECT_NEAR(back.GetValue(), value, std::fabs(value) * 1e-12) << value;
        // ToText and FromText keep six decimals.
        DoubleValue text(KValueVariable<double>::WithValue(0.0), -1e9, 1e9);
        text.FromText(d.ToText());
        EXPECT_NEAR(text.GetValue(), value, 0.5e-6) << value;
    }
}

TEST(KValueNumber, TextForms)
{
    DoubleValue d(KValueVariable<double>::WithValue(2.5), 0.0, 10.0);
    EXPECT_EQ(U8(d.ToText()), "2.500000");
    EXPECT_EQ(U8(d.FormatValue()), "2.5000");
    EXPECT_EQ(d.GetCharFilter(), KCharFilter::FloatFilter);
    IntValue i(KValueVariable<int>::WithValue(-7), -10, 10);
    EXPECT_EQ(U8(i.ToText()), "-7");
    EXPECT_EQ(U8(i.FormatValue()), "-7");
    EXPECT_EQ(i.GetCharFilter(), KCharFilter::IntegerFilter);
    // FromText writes without clamping and without marking the value assigned.
    IntValue fresh;
    EXPECT_FALSE(fresh.IsAssigned());
    fresh.FromText("500");
    EXPECT_EQ(fresh.GetValue(), 500);
    EXPECT_FALSE(fresh.IsAssigned());
}

TEST(KValueNumber, HexadecimalFormat)
{
    IntValue v(KValueVariable<int>::WithValue(0), 0, 1000);
    v.format = KString::FromAscii("{0x}");
    EXPECT_TRUE(v.ParseValue("FF"));
    EXPECT_EQ(v.GetValue(), 255);
    EXPECT_EQ(U8(v.FormatValue()), "FF");
}

TEST(KValueNumber, FormatThatCannotBeCompiledNeverRaises)
{
    DoubleValue d(KValueVariable<double>::WithValue(2.5), 0.0, 10.0);
    KXMLItem description("value");
    description.SetAttribute("format", KString::FromAscii("{0"));
    d.LoadDescription(description);
    EXPECT_EQ(U8(d.FormatValue()), "2.500000");
    EXPECT_EQ(U8(d.GetContentFrom01(0.0).GetText()), "0.000000");
    EXPECT_FALSE(d.ParseValue("3"));
    EXPECT_EQ(d.GetValue(), 2.5);
}

TEST(KValueNumber, LoadDescription)
{
    DoubleValue d(KValueVariable<double>::WithValue(0.0), 0.0, 100.0);
    KXMLItem description("value");
    description.SetAttribute("id", KString::FromAscii("Threshold"));
    description.SetAttribute("min", KString::FromAscii("-10"));
    description.SetAttribute("max", KString::FromAscii("10"));
    description.SetAttribute("value", KString::FromAscii("3"));
    description.SetAttribute("inc", KString::FromAscii("2"));
    description.SetAttribute("format", KString::FromAscii("{0;.1} x"));
    d.LoadDescription(description);
    EXPECT_EQ(U8(d.name), "Threshold");
    EXPECT_EQ(d.minimum, -10.0);
    EXPECT_EQ(d.maximum, 10.0);
    EXPECT_EQ(d.GetValue(), 3.0);
    EXPECT_EQ(d.defaultValue, 3.0);  // "value" without "default"
    EXPECT_EQ(d.increment, 2.0);
    EXPECT_EQ(d.largestIncrement, 2.0);  // raised to the increment (was 0.1)
    EXPECT_EQ(U8(d.FormatValue()), "3.0 x");

    IntValue i(KValueVariable<int>::WithValue(0), 0, 100);
    KXMLItem both("value");
    both.SetAttribute("default", KString::FromAscii("40"));
    both.SetAttribute("value", KString::FromAscii("60"));
    both.SetAttribute("maxinc", KString::FromAscii("3"));
    both.SetAttribute("max", KString::FromAscii("50"));
    i.LoadDescription(both);
    EXPECT_EQ(i.defaultValue, 40);
    EXPECT_EQ(i.GetValue(), 60);  // not clamped
    EXPECT_EQ(i.largestIncrement, 3);
    EXPECT_EQ(i.increment, 1);  // not recomputed from the new range

    KXMLItem onlyDefault("value");
    onlyDefault.SetAttribute("default", KString::FromAscii("7"));
    IntValue j(KValueVariable<int>::WithValue(0), 0, 100);
    j.LoadDescription(onlyDefault);
    EXPECT_EQ(j.GetValue(), 7);
    EXPECT_EQ(j.defaultValue, 7);
}

TEST(KValueNumber, SetDefaultAndValidate)
{
    IntValue v(KValueVariable<int>::WithValue(40), 0, 100);
    v.SetValue(70);
    EXPECT_TRUE(v.SetDefault());
    EXPECT_EQ(v.GetValue(), 40);
    EXPECT_FALSE(v.SetDefault());
    // A reversed range: the minimum wins.
    IntValue reversed(KValueVariable<int>::WithValue(5), 10, 0);
    EXPECT_EQ(reversed.GetValue(), 10);
}

TEST(KValueScale, SquareRootCurve)
{
    DoubleValue inner(KValueVariable<double>::WithValue(25.0), 0.0, 100.0);
    inner.name = KString::FromAscii("Drive");
    KValueScaleSqr curve(&inner, 0);
    EXPECT_NEAR(curve.GetNormalized(), 0.5, 1e-15);
    EXPECT_TRUE(curve.SetNormalized(0.1));
    EXPECT_NEAR(inner.GetValue(), 1.0, 1e-12);
    EXPECT_TRUE(curve.SetNormalized(0.5));
    EXPECT_NEAR(inner.GetValue(), 25.0, 1e-12);
    EXPECT_EQ(U8(curve.GetContentFrom01(0.5).GetText()), "25.0000");
    EXPECT_EQ(U8(curve.FormatValue()), "25.0000");
    EXPECT_TRUE(curve.ParseValue("36"));
    EXPECT_EQ(inner.GetValue(), 36.0);
    EXPECT_TRUE(curve.Step(100));  // position 0.6 -> 0.7
    EXPECT_NEAR(inner.GetValue(), 49.0, 1e-9);
    KXMLItem element("e");
    curve.Store(element);
    EXPECT_EQ(Attr(element, "Drive"), "49");
}

TEST(KValueScale, FourthRootCurve)
{
    DoubleValue inner(KValueVariable<double>::WithValue(6.25), 0.0, 100.0);
    KValueScalePower<4> curve(&inner, 0);
    EXPECT_NEAR(curve.GetNormalized(), 0.5, 1e-15);
    curve.SetNormalized(0.5);
    EXPECT_NEAR(inner.GetValue(), 6.25, 1e-12);
    EXPECT_EQ(U8(curve.GetContentFrom01(1.0).GetText()), "100.0000");
}

TEST(KValueScale, SteppedInnerKeepsItsOwnSteps)
{
    IntValue inner(KValueVariable<int>::WithValue(0), 0, 10);
    KValueScaleSqr curve(&inner, 0);
    EXPECT_EQ(curve.GetStepCount(), 11);
    EXPECT_TRUE(curve.SetStepIndex(5));
    EXPECT_EQ(inner.GetValue(), 5);
    EXPECT_EQ(U8(curve.GetStepContent(3).GetText()), "3");
}

TEST(KValueScale, OwnershipOfTheInnerValue)
{
    bool gone = false;
    {
        KValueScaleSqr owning(new TrackedValue(gone), 1);
    }
    EXPECT_TRUE(gone);
    gone = false;
    TrackedValue* kept = new TrackedValue(gone);
    {
        KValueScaleSqr referring(kept, 0);
    }
    EXPECT_FALSE(gone);
    kept->SetValue(0.5);
    EXPECT_EQ(kept->GetValue(), 0.5);
    delete kept;
    EXPECT_TRUE(gone);
}
