/*
 * Checks values that stand for an index into a table of names, and the creators that build a value
 * from the type attribute of an XML element. The helpers come first: one wraps an index in an enum
 * value, one runs a name table in both directions, one creates a value from a bare type name. The
 * enum tests then follow an index through parsing, positions in 0 to 1, stepping, loading and
 * storing, and show where it is clamped and where it is not. The creator tests check the type
 * table, initial values and ranges, and finally feed extreme input to every type in that table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/KTestText.h"
#include "core/KException.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "plugin/KUnitText.h"
#include "plugin/KUnitValues.h"
#include "plugin/KValueCreators.h"

namespace
{
using KTestText::U8;

// Wraps a constant index, so no variable of the caller is involved. The test of the owner's
// variable passes an int instead, which the value then writes to.
template <class E>
KValueEnum<E> At(int index)
{
    return KValueEnum<E>(KValueVariable<int>::WithValue(index));
}

// Every name of a table reads back as its own index, in any case.
template <class E>
void ExpectNamesReadBack(int count, const char* first, const char* last)
{
    using Names = KEnumNames<E>;
    // Fatal on a mismatch, because count also bounds the loop and picks the last name below.
    ASSERT_EQ(Names::Count, count);
    EXPECT_EQ(U8(KEnumName<E>(0)), first);
    EXPECT_EQ(U8(KEnumName<E>(count - 1)), last);
    // One past either end, count and -1, must be answered without reading outside the table.
    EXPECT_EQ(U8(KEnumName<E>(count)), "");
    EXPECT_EQ(U8(KEnumName<E>(-1)), "");
    for (int i = 0; i < count; ++i)
    {
        KString name = KEnumName<E>(i);
        // Lookup ignores case, so names within a table must differ by more than case. Otherwise
        // the later one would come back with the index of the earlier.
        EXPECT_EQ(KEnumLookup<E>(name), i) << U8(name);
        EXPECT_EQ(KEnumLookup<E>(name.ToUpper()), i) << U8(name);
        EXPECT_EQ(KEnumLookup<E>(name.ToLower()), i) << U8(name);
    }
    // Text that matches no name gives the table's own Unknown index, not an error. That index
    // differs between tables.
    EXPECT_EQ(KEnumLookup<E>(""), Names::Unknown);
    EXPECT_EQ(KEnumLookup<E>("no such name at all"), Names::Unknown);
}

// The creating function returns a raw pointer that the caller owns, so it is wrapped at once. The
// element carries nothing but the type, which leaves initial value and range to the creator. An
// unknown type gives null, so callers check before use.
std::unique_ptr<KValue> Create(const char* type)
{
    KXMLItem element("value");
    element.SetAttribute("type", KString::FromAscii(type));
    return std::unique_ptr<KValue>(KCreateValueFromDescription(element));
}
}  // namespace

TEST(KValueEnum, EveryTableReadsItsNamesBack)
{
    // Each line fixes the number of names and the two at the ends. Adding or removing a name
    // shifts the indexes behind it and must be followed here.
    ExpectNamesReadBack<KStdIcon>(53, "left", "phone");
    ExpectNamesReadBack<KStdBitmap>(5, "yes", "exclamation");
    ExpectNamesReadBack<KStdCursor>(14, "arrow", "hollow");
    ExpectNamesReadBack<KStdFont>(8, "normal", "large4");
    ExpectNamesReadBack<KStdColor>(8, "text", "blue");
    ExpectNamesReadBack<KHorizontalObjectLayout>(3, "Left", "Right");
    ExpectNamesReadBack<KVerticalObjectLayout>(3, "Top", "Bottom");
    ExpectNamesReadBack<KEnumTag::LocaleLanguage>(142, "Default", "Nynorsk");
    ExpectNamesReadBack<KEnumTag::LocaleCountry>(241, "Default", "Zimbabwe");
    ExpectNamesReadBack<KThread::Priority>(7, "Idle", "Critical");
    ExpectNamesReadBack<KControlType>(22, "empty", "menubar");
    ExpectNamesReadBack<KCaptionType>(4, "none", "large");
    ExpectNamesReadBack<KModalValue>(5, "none", "no");
    ExpectNamesReadBack<KCheckBoxState>(3, "off", "grayed");
    ExpectNamesReadBack<KEnumTag::RangeMode>(5, "Up and down", "Interval");
    ExpectNamesReadBack<KEnumTag::NoteControllerMode>(6, "Linear", "Switch (all octaves)");
    ExpectNamesReadBack<KEnumTag::MultiParameterMode>(4, "Normal", "Banks");
    ExpectNamesReadBack<KEnumTag::MultiParameterValueMode>(2, "Percents", "By first parameter");
    ExpectNamesReadBack<KSpectralAnalyzerChannelMode>(4, "Left", "Left and right");
    ExpectNamesReadBack<KSignalWindowType>(9, "Rectangular", "Kaiser");
    // Names from the middle of the long tables: reading back alone would not notice if inner names
    // changed places.
    EXPECT_EQ(U8(KEnumName<KEnumTag::LocaleLanguage>(31)), "English");
    EXPECT_EQ(U8(KEnumName<KEnumTag::LocaleCountry>(82)), "Germany");
}

TEST(KValueEnum, UnknownNames)
{
    // Unknown is an ordinary index, here 2 of 0 to 3, so a caller cannot tell an unrecognised name
    // from a real match by the result.
    EXPECT_EQ(KEnumLookup<KSpectralAnalyzerChannelMode>("Surround"), 2);
    EXPECT_EQ(KEnumLookup<KSpectralAnalyzerChannelMode>("left"), 0);
    EXPECT_EQ(KEnumLookup<KCaptionType>("huge"), 0);
    auto mode = At<KSpectralAnalyzerChannelMode>(0);
    // True although the text is unknown: the index went from 0 to 2.
    EXPECT_TRUE(mode.ParseValue("whatever"));
    EXPECT_EQ(mode.GetIndex(), 2);
}

TEST(KValueEnum, PositionsOfACaptionType)
{
    auto caption = At<KCaptionType>(2);
    EXPECT_EQ(U8(caption.FormatValue()), "normal");
    // A position is the index divided by the last index, not by the number of names: 2 of 0 to 3
    // gives 2/3.
    EXPECT_DOUBLE_EQ(caption.GetNormalized(), 2.0 / 3.0);
    // The result tells whether the index changed, not whether the position was accepted.
    EXPECT_FALSE(caption.SetNormalized(0.5));  // trunc(1.5 + 0.5) = 2
    EXPECT_EQ(caption.GetIndex(), 2);
    // 0.4 * 3 + 0.5 = 1.7, cut to 1; the index was 2, so this counts as a change.
    EXPECT_TRUE(caption.SetNormalized(0.4));
    EXPECT_EQ(caption.GetIndex(), 1);
    for (int k = 0; k < 4; ++k)
    {
        // k / 3.0 is not exact in binary. The half added before cutting off keeps a product
        // slightly below k from landing on k - 1.
        caption.SetNormalized(k / 3.0);
        EXPECT_EQ(caption.GetIndex(), k);
    }
    // Setting a position clamps: 9.0 ends at the last index. NaN, which no ordering comparison
    // catches, must end at the first.
    caption.SetNormalized(9.0);
    EXPECT_EQ(caption.GetIndex(), 3);
    caption.SetNormalized(std::nan(""));
    EXPECT_EQ(caption.GetIndex(), 0);
    EXPECT_EQ(U8(caption.GetContentFrom01(1.0).GetText()), "large");
    EXPECT_EQ(caption.GetContentFrom01(1.0).GetDisplayWord(), 24);
    // Outside [0, 1] no name outside the table is read.
    EXPECT_EQ(U8(caption.GetContentFrom01(2.0).GetText()), "");
    EXPECT_EQ(U8(caption.GetContentFrom01(-1.0).GetText()), "");
    // 1e300 * 3 does not fit an int and converting it would be undefined, so the range has to be
    // checked before the conversion.
    EXPECT_EQ(U8(caption.GetContentFrom01(1e300).GetText()), "");
    // Steps are counted as names, so valid steps run from 0 to 3 and 4 is the first one outside.
    EXPECT_EQ(caption.GetStepCount(), 4);
    EXPECT_EQ(U8(caption.GetStepContent(1).GetText()), "small");
    EXPECT_EQ(U8(caption.GetStepContent(4).GetText()), "");
}

TEST(KValueEnum, ParsingNames)
{
    auto caption = At<KCaptionType>(1);
    EXPECT_TRUE(caption.ParseValueName("LARGE"));
    EXPECT_EQ(caption.GetIndex(), 3);
    // An unknown name selects index 0 in this table. That moves the index from 3, hence true; the
    // next unknown name finds it at 0 already, hence false.
    EXPECT_TRUE(caption.ParseValueName("not a caption"));
    EXPECT_EQ(caption.GetIndex(), 0);
    EXPECT_FALSE(caption.ParseValueName("also not"));
    KXMLItem element("window");
    caption.name = KString::FromAscii("Caption");
    caption.SetStepIndex(2);
    // Writes the name of the current index, not its number, into an attribute called after the
    // value's own name. Loading below looks under the same attribute and ignores case.
    caption.Store(element);
    EXPECT_EQ(U8(element.GetAttributeAt(0).value), "normal");
    element.SetAttribute("Caption", KString::FromAscii("Small"));
    caption.Load(element);
    EXPECT_EQ(caption.GetIndex(), 1);
}

TEST(KValueEnum, DescriptionElements)
{
    KXMLItem grayed("value");
    grayed.SetAttribute("value", KString::FromAscii("grayed"));
    auto box = At<KCheckBoxState>(0);
    // With a value but no default in the description, the value serves as both.
    box.LoadDescription(grayed);
    EXPECT_EQ(box.GetIndex(), 2);
    EXPECT_EQ(box.defaultIndex, 2);

    KXMLItem both("value");
    both.SetAttribute("default", KString::FromAscii("on"));
    both.SetAttribute("value", KString::FromAscii("off"));
    both.SetAttribute("id", KString::FromAscii("Check"));
    auto other = At<KCheckBoxState>(2);
    // With both present they stay apart: default "on" is 1, value "off" is 0. SetDefault then has
    // something to change and returns true.
    other.LoadDescription(both);
    EXPECT_EQ(other.defaultIndex, 1);
    EXPECT_EQ(other.GetIndex(), 0);
    EXPECT_EQ(U8(other.name), "Check");
    EXPECT_TRUE(other.SetDefault());
    EXPECT_EQ(other.GetIndex(), 1);

    KXMLItem nothing("value");
    auto kept = At<KCheckBoxState>(1);
    // A description that mentions neither leaves both alone; the default of 1 is the index the
    // value was constructed with.
    kept.LoadDescription(nothing);
    EXPECT_EQ(kept.GetIndex(), 1);
    EXPECT_EQ(kept.defaultIndex, 1);
}

TEST(KValueEnum, Steps)
{
    auto bitmap = At<KStdBitmap>(3);
    // From 3, five steps up stop at the last index, 4. It still counts as a change, while the next
    // step from 4 does not.
    EXPECT_TRUE(bitmap.Step(5));
    EXPECT_EQ(bitmap.GetIndex(), 4);
    EXPECT_FALSE(bitmap.Step(1));
    EXPECT_EQ(bitmap.GetIndex(), 4);
    // The acceleration of 20 does not enlarge the step here: the index goes down by one.
    EXPECT_TRUE(bitmap.StepAccelerated(-1, 20));
    EXPECT_EQ(bitmap.GetIndex(), 3);
    EXPECT_TRUE(bitmap.Step(-2147483647));
    EXPECT_EQ(bitmap.GetIndex(), 0);
}

TEST(KValueEnum, ConstructorClampsTheOwnersVariable)
{
    int owner = 60;
    KValueEnum<KStdIcon> icon{KValueVariable<int>(owner)};
    // The value works on the owner's int itself, so clamping in the constructor is visible
    // outside: 60 becomes 52, the last of 53 names. The default is taken after clamping, so it is
    // 52 as well.
    EXPECT_EQ(owner, 52);
    EXPECT_EQ(icon.defaultIndex, 52);
    EXPECT_EQ(U8(icon.FormatValue()), "phone");
    EXPECT_EQ(U8(icon.name), "value");
    int low = -3;
    KValueEnum<KStdIcon> first{KValueVariable<int>(low)};
    EXPECT_EQ(low, 0);
    KValueEnum<KStdIcon> fresh;
    EXPECT_TRUE(fresh.variable.assigned);
}

TEST(KValueEnum, StepIndexIsNotClampedButTextsStayInTheTable)
{
    auto box = At<KCheckBoxState>(0);
    // Unlike a position or a step, a step index is stored as given, even 7 for a table of three.
    // Code that sets one from outside has to call Validate, which brings it back to 2; until then
    // formatting must cope with the stray index.
    EXPECT_TRUE(box.SetStepIndex(7));
    EXPECT_EQ(box.GetIndex(), 7);
    EXPECT_EQ(U8(box.FormatValue()), "");
    box.Validate();
    EXPECT_EQ(box.GetIndex(), 2);
}

TEST(KValueEnum, KeywordIndexesBuildOnceUnderConcurrentLookups)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes its own element, so no lock is
    // needed. -1 stands for a lookup that never delivered.
    std::vector<int> results(8, -1);
    // t is captured by value because the loop goes on changing it while threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &results] { results[t] = KEnumLookup<KEnumTag::LocaleCountry>("Zimbabwe"); });
    // Joining comes before reading: it makes the results visible here and ends the use of the
    // captured reference.
    for (std::thread& thread : threads)
        thread.join();
    for (int r : results)
        EXPECT_EQ(r, 240);
}

// ---------------------------------------------------------------- value creators

TEST(KValueCreators, TableIsSortedAndComplete)
{
    const char* expected[] = {"int32",
                              "int64",
                              "int16",
                              "float",
                              "double",
                              "stepdouble",
                              "percents",
                              "signalgeneratorshape",
                              "frequency",
                              "frequencylog",
                              "frequencylinear",
                              "volume",
                              "panorama",
                              "pitch",
                              "timems",
                              "stdicon",
                              "stdbitmap",
                              "stdcursor",
                              "stdfont",
                              "stdcolor",
                              "horizontalobjectlayout",
                              "verticalobjectlayout",
                              "language",
                              "country",
                              "threadpriority",
                              "controltype",
                              "captiontype",
                              "modalvalue",
                              "checkboxstate"};
    // Must equal the length of the list above. With the strict order below and every listed name
    // found, this also rules out an entry missing from the list.
    EXPECT_EQ(KValueCreatorCount(), 29);
    for (int i = 1; i < KValueCreatorCount(); ++i)
        EXPECT_LT(KStringUtils::CompareNoCase(KValueCreatorName(i - 1), KValueCreatorName(i)), 0) << i;
    for (const char* name : expected)
    {
        EXPECT_NE(KFindValueCreator(name), nullptr) << name;
        std::unique_ptr<KValue> value = Create(name);
        ASSERT_NE(value, nullptr) << name;
        EXPECT_FALSE(std::isnan(value->GetNormalized())) << name;
    }
    // Lookup ignores case but needs the whole name: "frequencies" starts like several entries and
    // still finds nothing.
    EXPECT_NE(KFindValueCreator("FREQUENCY"), nullptr);
    EXPECT_EQ(KFindValueCreator("frequencies"), nullptr);
    EXPECT_EQ(KFindValueCreator(""), nullptr);
    EXPECT_EQ(Create("unknown"), nullptr);
}

TEST(KValueCreators, MissingTypeRaises)
{
    KXMLItem element("value");
    // A missing type raises, whereas an unknown one returns null. The exception is caught by hand
    // because its message is checked too.
    try
    {
        delete KCreateValueFromDescription(element);
        FAIL() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(U8(e.GetMessage()), "Could not find required attribute (type).");
    }
}

TEST(KValueCreators, InitialValuesAndRanges)
{
    struct CreatorCase
    {
        const char* type;
        double value;
        double minimum;
        double maximum;
    };
    // Type, initial value, minimum, maximum. frequencylog holds the base 10 logarithm of the
    // frequency, so 2 means 100 Hz and the limits are those of 20 and 20000 Hz.
    const CreatorCase numbers[] = {
        {"double", 0, 0, 100},
        {"percents", 0, 0, 1},
        {"signalgeneratorshape", 5, 0, 15},
        {"frequency", 1000, 20, 20000},
        {"frequencylinear", 1000, 20, 20000},
        {"frequencylog", 2, 1.3010299956639813, 4.301029995663981},
        {"volume", 1, 0, 1},
        {"panorama", 0, -1, 1},
        {"pitch", 1, 0.25, 4},
        {"timems", 1, 0, 1},
        {"stepdouble", 0, 0, 100},
    };
    for (const CreatorCase& c : numbers)
    {
        std::unique_ptr<KValue> value = Create(c.type);
        // The types come from two classes without a shared way to read the limits. Whatever is not
        // a KValueDouble has to be a KValueFrequency; the assertion stops the test before a null
        // pointer or unset numbers are used.
        auto* number = dynamic_cast<KValueDouble*>(value.get());
        double v, min, max, def;
        if (number)
        {
            v = number->GetValue(), min = number->minimum, max = number->maximum, def = number->defaultValue;
        }
        else
        {
            auto* frequency = dynamic_cast<KValueFrequency*>(value.get());
            ASSERT_NE(frequency, nullptr) << c.type;
            v = frequency->GetValue(), min = frequency->minimum, max = frequency->maximum,
            def = frequency->defaultValue;
        }
        EXPECT_EQ(v, c.value) << c.type;
        EXPECT_EQ(def, c.value) << c.type;
        EXPECT_EQ(min, c.minimum) << c.type;
        EXPECT_EQ(max, c.maximum) << c.type;
    }
    // Ties the digits in the table above to the logarithms they were taken from, to the last bit.
    EXPECT_EQ(std::log10(20.0), 1.3010299956639813);
    EXPECT_EQ(std::log10(20000.0), 4.301029995663981);

    auto time = Create("timems");
    auto* ms = dynamic_cast<KValueTimeMS*>(time.get());
    ASSERT_NE(ms, nullptr);
    // The increments are float constants widened to double. 0.001f widened is not equal to 0.001,
    // so comparing with the plain double would fail.
    EXPECT_EQ(ms->increment, static_cast<double>(0.001f));
    EXPECT_EQ(ms->largestIncrement, static_cast<double>(0.01f));
    // The number is held in seconds and shown in milliseconds: 1 reads "1000 ms".
    EXPECT_EQ(U8(ms->FormatValue()), "1000 ms");

    auto log = Create("frequencylog");
    EXPECT_EQ(U8(log->FormatValue()), "100 Hz");

    auto i32 = Create("int32");
    auto* integer = dynamic_cast<KValueNumber<int, int, 1, 0>*>(i32.get());
    ASSERT_NE(integer, nullptr);
    EXPECT_EQ(integer->maximum, 100);
    using Int64Value = KValueNumber<long long, long long, 1, 0>;
    using ShortValue = KValueNumber<short, int, 1, 0>;
    using FloatValue = KValueNumber<float, double, 0, 0>;
    // dynamic_cast needs the exact template arguments, so this pins the number type behind each
    // name. The temporary owner lives until the end of the statement, long enough for the
    // comparison.
    EXPECT_NE(dynamic_cast<Int64Value*>(Create("int64").get()), nullptr);
    EXPECT_NE(dynamic_cast<ShortValue*>(Create("int16").get()), nullptr);
    EXPECT_NE(dynamic_cast<FloatValue*>(Create("float").get()), nullptr);
    EXPECT_NE(dynamic_cast<KValueEnum<KThread::Priority>*>(Create("threadpriority").get()), nullptr);
    EXPECT_NE(dynamic_cast<KValueEnum<KEnumTag::LocaleCountry>*>(Create("country").get()), nullptr);
}

TEST(KValueCreators, CreatedValuesReadTheirDescription)
{
    KXMLItem element("value");
    element.SetAttribute("type", KString::FromAscii("checkboxstate"));
    element.SetAttribute("id", KString::FromAscii("Visible"));
    element.SetAttribute("value", KString::FromAscii("on"));
    std::unique_ptr<KValue> box(KCreateValueFromDescription(element));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(U8(box->name), "Visible");
    EXPECT_EQ(U8(box->FormatValue()), "on");

    KXMLItem number("value");
    number.SetAttribute("type", KString::FromAscii("int32"));
    number.SetAttribute("min", KString::FromAscii("-5"));
    number.SetAttribute("value", KString::FromAscii("-3"));
    std::unique_ptr<KValue> n(KCreateValueFromDescription(number));
    EXPECT_EQ(U8(n->FormatValue()), "-3");
    // The description lowers the minimum to -5 and does not mention the maximum, which stays 100:
    // 100 - (-5) + 1 = 106 steps.
    EXPECT_EQ(n->GetStepCount(), 106);
}

// Every kind of value the loader can make takes hostile texts and positions
// (from presets, host states, descriptions) without undefined behaviour, and
// after Validate it is back at a position in [0, 1].
TEST(KValueCreators, EveryValueSurvivesHostileInput)
{
    KFillSignalGeneratorShapeNames();
    // Besides plain nonsense these hold non-finite words, finite doubles far beyond the integer
    // types, an integer wider than 64 bits, a hexadecimal form, leading blanks and a separator.
    const char* texts[] = {"",   "abc",        "nan",  "inf", "-inf", "1e308", "-1e308", "99999999999999999999",
                           "-5", "0x7fffffff", "  12", "3;4"};
    const double positions[] = {std::nan(""), 1e300, -1e300, std::numeric_limits<double>::infinity(), 0.5, 2.0};
    for (int c = 0; c < KValueCreatorCount(); ++c)
    {
        KString type = KValueCreatorName(c);
        KXMLItem description("value");
        description.SetAttribute("type", type);
        // One object takes all the input of its type without a reset, so each text or position
        // also meets the state left by the one before.
        std::unique_ptr<KValue> value(KCreateValueFromDescription(description));
        ASSERT_NE(value, nullptr);
        for (const char* text : texts)
        {
            KXMLItem element("e");
            // "value" is the name an enum value has by default, and this description gives no id,
            // so Load looks under that attribute.
            element.SetAttribute("value", KString::FromAscii(text));
            value->Load(element);
            // Runs on the state just loaded, before Validate has put it in order. The results do
            // not matter; the calls merely have to cope.
            value->FormatValue();
            value->GetStepIndex();
            value->Validate();
            double x = value->GetNormalized();
            // NaN fails both comparisons, so it is caught here too. The small allowance at the top
            // is for rounding.
            EXPECT_TRUE(x >= 0.0 && x <= 1.0 + 1e-12) << U8(type) << " " << text << " " << x;
            value->ParseValueName(KString::FromAscii(text));
            // Read without a Validate in between: parsing must leave the value in range by itself.
            x = value->GetNormalized();
            EXPECT_TRUE(x >= 0.0 && x <= 1.0 + 1e-12) << U8(type) << " parse " << text << " " << x;
        }
        for (double p : positions)
        {
            value->SetNormalized(p);
            value->GetContentFrom01(p);
            value->Validate();
            double x = value->GetNormalized();
            EXPECT_TRUE(x >= 0.0 && x <= 1.0 + 1e-12) << U8(type) << " position " << p << " " << x;
        }
        // Adding the largest int to a positive index overflows if done in int, and the smallest
        // int cannot be negated in int. Both steps must stop at the ends of the range.
        value->Step(std::numeric_limits<int>::max());
        value->Step(std::numeric_limits<int>::min());
        value->StepAccelerated(1, 100000);
        value->StepAccelerated(-1, -100000);
        value->GetStepContent(std::numeric_limits<int>::max());
        value->GetStepContent(std::numeric_limits<int>::min());
        // An enum value keeps this index unclamped, so the first FormatValue below meets an index
        // far outside its table and the second the one Validate restored.
        value->SetStepIndex(std::numeric_limits<int>::max());
        value->FormatValue();
        value->Validate();
        value->FormatValue();
        value->ToText();
    }
}
