/*
 * Checks a formatter that works in two stages: constructing a KFormatterRef splits the format into
 * literal text and numbered slots, then each fed argument goes to the next slot number, whatever
 * order the placeholders stand in. GetText gives the text as filled so far. Most cases sit in one
 * table run through FormatWith. The separate tests cover bad formats, clamped widths, the compiled
 * slots, handles sharing one formatter, and the locale.
 */
#include "core/KFormatter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "common/KTestText.h"
#include "core/KException.h"

namespace
{

using KTestText::U8;

using Argument = std::variant<const char*, int64_t, uint64_t, double>;

// Feeds the arguments in list order, so args[0] goes to slot 0. The alternative held by each
// variant decides which typed feed is called, and with it which of the placeholder's options
// apply.
KString FormatWith(const char* format, const std::vector<Argument>& args)
{
    KFormatterRef f(format);
    for (const Argument& a : args)
    {
        // get_if tells which alternative is held, not whether its value is set, so a null const
        // char* still takes this branch and reaches Arg as null.
        if (auto* t = std::get_if<const char*>(&a))
            f.Arg(*t);
        else if (auto* i = std::get_if<int64_t>(&a))
            f.ArgInt(*i);
        else if (auto* u = std::get_if<uint64_t>(&a))
            f.ArgUnsigned(*u);
        else
            f.ArgDouble(std::get<double>(a));
    }
    return f.GetText();
}

struct FormatCase
{
    const char* format;
    std::vector<Argument> args;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. It makes a failing case print its format and expected text.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << "'" << c.format << "' -> '" << c.expected << "'"; }

class FormatTable : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTable, GivesExpectedText)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(U8(FormatWith(c.format, c.args)), c.expected) << "format: " << c.format;
}

int64_t I(int64_t v) { return v; }
uint64_t U(uint64_t v) { return v; }

// The width counts digits without the sign: -5 in {0:04} gives "-0005", five characters, and -7 in
// {0 4} puts the sign before the padding, "-   7". In {0x;02} each number takes at least two
// upper-case hex digits, so 255, 8, 171 and 0 give FF, 08, AB and 00. A requested plus sign is
// left out for zero. An argument whose number has no placeholder is still used up, which is why
// "q" and not "p" lands in {1}.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTable,
    ::testing::Values(FormatCase{"{0}", {"abc"}, "abc"},
                      FormatCase{"Service \"{0}\" is not implemented.",
                                 {"write to stream"},
                                 "Service \"write to stream\" is not implemented."},
                      FormatCase{"{0;.1} dB", {3.14159}, "3.1 dB"}, FormatCase{"{+0.2} dB", {1.5}, "+1.50 dB"},
                      FormatCase{"{+0.2} dB", {0.0}, "0.00 dB"}, FormatCase{"{+0.2} dB", {-2.0}, "-2.00 dB"},
                      // The plus sign needs more than 1e-20.
                      FormatCase{"{+0.2} dB", {1e-21}, "0.00 dB"}, FormatCase{"{+0.2} dB", {2e-20}, "+0.00 dB"},
                      FormatCase{"{0;+.02}", {0.5}, "+0.50"}, FormatCase{"{0.1}%", {12.345}, "12.3%"},
                      FormatCase{"{0x;02}{1x;02}{2x;02}{3x;02}", {I(255), I(8), I(171), I(0)}, "FF08AB00"},
                      FormatCase{"{0:04}-{1:02}-{2:02}", {I(2013), I(6), I(7)}, "2013-06-07"},
                      FormatCase{"{0}{1} ({2+} cents)", {"A", "4", I(20)}, "A4 (+20 cents)"},
                      FormatCase{"{0}{1} ({2+} cents)", {"A", "4", I(-5)}, "A4 (-5 cents)"},
                      FormatCase{"{0}{1} ({2+} cents)", {"A", "4", I(0)}, "A4 (0 cents)"},
                      FormatCase{"{0.6},{1.6}", {640.0, 480.0}, "640.000000,480.000000"},
                      // Precision below 10 is fixed decimals, 10 and more significant digits.
                      FormatCase{"{0}", {0.5}, "0.5000"}, FormatCase{"{0.0}", {2.0}, "2"},
                      FormatCase{"{0.9}", {0.1}, "0.100000000"}, FormatCase{"{0.10}", {1.0 / 3.0}, "0.3333333333"},
                      FormatCase{"{0.12}", {1234.5678}, "1234.5678"}, FormatCase{"{0.12}", {0.1}, "0.1"},
                      FormatCase{"{0.12}", {1e-30}, "1e-30"},
                      // Width, pad and hex do not apply to doubles.
                      FormatCase{"{0x;05}", {1.5}, "1.5000"}, FormatCase{"{1} and {0}", {"x", "y"}, "y and x"},
                      FormatCase{"{0}{1}", {"a", "b"}, "ab"}, FormatCase{"{1}{0}", {"a", "b"}, "ba"},
                      // Three placeholders at one place are filled in the order they stand.
                      FormatCase{"{2}{0}{1}", {"a", "b", "c"}, "cab"},
                      FormatCase{"[{2}-{0}-{1}]", {"a", "b", "c"}, "[c-a-b]"}, FormatCase{"a{{b}}c", {}, "a{b}c"},
                      FormatCase{"}x}}", {}, "x}"}, FormatCase{"ab}", {}, "ab"}, FormatCase{"{{0}", {"z"}, "{0"},
                      // Argument 0 has no placeholder: the second argument fills {1}.
                      FormatCase{"<{1}>", {"p", "q"}, "<q>"}, FormatCase{"<{0}|{1}>", {"a"}, "<a|>"},
                      // A number used twice: only the later place gets the text.
                      FormatCase{"{0}x{0}", {"A"}, "xA"}, FormatCase{"{0 4}", {I(7)}, "   7"},
                      FormatCase{"{0 4}", {I(-7)}, "-   7"}, FormatCase{"{0:04}", {I(-5)}, "-0005"},
                      FormatCase{"{0x}", {I(-255)}, "-FF"},
                      FormatCase{"{0x}", {U(std::numeric_limits<uint64_t>::max())}, "FFFFFFFFFFFFFFFF"},
                      FormatCase{"{0}", {I(std::numeric_limits<int64_t>::min())}, "-9223372036854775808"},
                      FormatCase{"{0+}", {U(5)}, "+5"}, FormatCase{"{0+}", {U(0)}, "0"},
                      FormatCase{"{0+}", {I(-1)}, "-1"}, FormatCase{"{0}", {static_cast<const char*>(nullptr)}, ""},
                      // The number is read from at most three characters.
                      FormatCase{"{01}", {"a", "b"}, "b"},
                      // A precision beyond the conversion's 99 is cut there.
                      FormatCase{"{0.-1}", {0.5}, "0.5"}));

TEST(KFormatter, LongLiteralTextIsCollectedWhole)
{
    // The placeholder sits after 300 of 700 literal characters. Different letters and lengths on
    // the two sides make lost or misplaced text visible.
    std::string left(300, 'L');
    std::string right(400, 'R');
    const std::string format = left + "{0}" + right;
    const KString text = KFormatterRef(KString::FromAscii(format.c_str())).Arg("mid").GetText();
    EXPECT_EQ(U8(text), left + "mid" + right);
}

TEST(KFormatter, UnterminatedPlaceholderRaises)
{
    // The formats break off at different points: after the brace, the number, the width or the
    // precision. The last one has a complete placeholder first, which must not hide the open one.
    for (const char* format : {"{0", "{", "abc{0;.2", "{0x;0", "{+0.2", "{1} and {0"})
    {
        try
        {
            // The exception comes from the constructor, before any argument is fed. ADD_FAILURE,
            // unlike FAIL, lets the loop go on to the remaining formats.
            KFormatterRef f(format);
            ADD_FAILURE() << "no exception for " << format;
        }
        catch (const KException& e)
        {
            EXPECT_EQ(U8(e.GetMessage()), KUnterminatedFormatMessage) << format;
            EXPECT_EQ(e.GetCode(), 0);
            EXPECT_TRUE(e.GetContext().IsEmpty());
        }
    }
}

TEST(KFormatter, ArgumentNumberOutsideSlotsIsRefused)
{
    // There are 32 slots, numbered 0 to 31. 32 and -1 are the nearest numbers outside that range,
    // and 31 below is the last one accepted.
    for (const char* format : {"{32}", "{-1}", "{999}", "x{100;.2}"})
        EXPECT_THROW(KFormatterRef f(format), KException) << format;
    EXPECT_NO_THROW(KFormatterRef f("{31}"));
}

TEST(KFormatter, WidthsBeyondTheConversionAreClamped)
{
    // 63 characters is the room the integer conversion has, sign included.
    const std::string pos = U8(KFormatterRef("{0:099}").ArgInt(5).GetText());
    EXPECT_EQ(pos, std::string(62, '0') + "5");

    // The minus sign takes one of the 63 places, leaving 62 for digits: 43 zeros and the 19 digits
    // of the number. This value has no positive int64_t counterpart, so simply negating it would
    // overflow.
    const std::string neg = U8(KFormatterRef("{0:099}").ArgInt(std::numeric_limits<int64_t>::min()).GetText());
    ASSERT_EQ(neg.size(), 63u);
    EXPECT_EQ(neg.substr(0, 1), "-");
    EXPECT_EQ(neg.substr(neg.size() - 19), "9223372036854775808");

    const std::string hex = U8(KFormatterRef("{0x;099}").ArgUnsigned(std::numeric_limits<uint64_t>::max()).GetText());
    // The largest uint64_t needs 16 hex digits, and 47 zeros fill up the 63 places.
    EXPECT_EQ(hex, std::string(47, '0') + "FFFFFFFFFFFFFFFF");

    // A negative width narrows to 255.
    const std::string wide = U8(KFormatterRef("{0 -1}").ArgInt(-3).GetText());
    // The 255 is then cut like any other large width: one sign, 61 spaces and one digit make 63.
    EXPECT_EQ(wide, "-" + std::string(61, ' ') + "3");

    // The plus sign stands outside the converted text.
    const std::string plus = U8(KFormatterRef("{0+:099}").ArgInt(1).GetText());
    // This gives 64 characters, one more than the conversion's own room, so the result buffer must
    // allow for it.
    EXPECT_EQ(plus, "+" + std::string(62, '0') + "1");
}

TEST(KFormatter, ArgumentsBeyondThirtyTwoAreIgnored)
{
    std::string format;
    std::string expected;
    for (int i = 0; i < 32; ++i)
    {
        format += "{" + std::to_string(i) + "}.";
        expected += std::to_string(i) + ".";
    }
    KFormatterRef f(KString::FromAscii(format.c_str()));
    // Eight more arguments than slots; the surplus must neither change the text nor write past the
    // slots.
    for (int i = 0; i < 40; ++i)
        f.ArgInt(i);
    EXPECT_EQ(U8(f.GetText()), expected);
    // The counter stops at the number of slots instead of counting all 40 feeds.
    EXPECT_EQ(f.Get()->Current(), 32);
}

TEST(KFormatter, CompiledSlots)
{
    // Nothing is fed here, so the checks see the slots just as the constructor left them.
    KFormatterRef f("ab{2x;03}cd{0+.3}{1}");
    const KFormatter* k = f.Get();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(U8(k->Result()), "abcd");
    EXPECT_EQ(k->Used(), 3);
    EXPECT_EQ(k->Current(), 0);
    // Positions count in the literal text "abcd" with the placeholders removed: {2} follows "ab"
    // at 2, while {0} and {1} both follow "abcd" at 4.
    EXPECT_EQ(k->GetSlot(2).position, 2);
    EXPECT_EQ(k->GetSlot(2).flags, KFormatter::HexFlag);
    EXPECT_EQ(k->GetSlot(2).width, 3);
    EXPECT_EQ(k->GetSlot(2).pad, '0');
    EXPECT_EQ(k->GetSlot(0).position, 4);
    EXPECT_EQ(k->GetSlot(0).flags, KFormatter::SignFlag);
    EXPECT_EQ(k->GetSlot(0).precision, 3);
    // Slots 0 and 1 share position 4, so order records which stands first; without it their texts
    // could come out swapped.
    EXPECT_EQ(k->GetSlot(0).order, 0);
    EXPECT_EQ(k->GetSlot(1).position, 4);
    EXPECT_EQ(k->GetSlot(1).order, 1);
    // No precision was written for {1}, so it has the default of 4, the reason why {0} shows 0.5
    // as "0.5000".
    EXPECT_EQ(k->GetSlot(1).precision, 4);
    EXPECT_EQ(k->GetSlot(1).pad, ' ');
    // A position of -1 marks a slot that has no placeholder in the format.
    EXPECT_EQ(k->GetSlot(5).position, -1);
}

TEST(KFormatter, HandlesShareOneFormatter)
{
    KFormatterRef a("{0}-{1}");
    {
        KFormatterRef b = a;
        EXPECT_EQ(a.RefCount(), 2);
        // The next slot number is kept in the shared formatter, not in the handle: "x" fed through
        // b uses up slot 0, so "y" fed through a later goes to slot 1.
        b.Arg("x");
    }
    EXPECT_EQ(a.RefCount(), 1);
    a.Arg("y");
    EXPECT_EQ(U8(a.GetText()), "x-y");

    KFormatterRef c("{0}");
    // The assignment drops the formatter c had and joins that of a, which raises the count to 2.
    c = a;
    EXPECT_EQ(a.RefCount(), 2);
    c = c;  // self-assignment keeps the reference
    EXPECT_EQ(a.RefCount(), 2);
    // Gives up only the reference held by c; a keeps the formatter and its text.
    c.Release();
    EXPECT_TRUE(c.IsNull());
    EXPECT_EQ(a.RefCount(), 1);
    // A released handle ignores feeds and has no text.
    c.Arg("ignored").ArgInt(1).ArgDouble(2.0).ArgUnsigned(3);
    EXPECT_EQ(U8(c.GetText()), "");
    EXPECT_EQ(U8(a.GetText()), "x-y");
}

TEST(KFormatter, ResultIsASharedCopy)
{
    KFormatterRef f("a{0}");
    // Taken while {0} is still unfilled, this text must stay "a" after the next feed. The
    // formatter therefore may not write into text it has already handed out.
    KString before = f.GetText();
    f.Arg("b");
    EXPECT_EQ(U8(before), "a");
    EXPECT_EQ(U8(f.GetText()), "ab");
}

TEST(KFormatter, CommaDecimalLocaleStillWritesPoint)
{
    // A null locale only asks for the current setting.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string behind the returned
    // pointer.
    const std::string saved = previous ? previous : "C";
    // A failed call changes nothing, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    const std::string fixed = U8(KFormatterRef("{0.1}").ArgDouble(1.5).GetText());
    const std::string general = U8(KFormatterRef("{0.12}").ArgDouble(1234.5).GetText());
    // German also groups thousands with points, so this would show grouping such as 1.234.567.
    const std::string big = U8(KFormatterRef("{0}").ArgInt(1234567).GetText());
    // The locale goes back before the checks, so they and their failure output run under the saved
    // setting.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(fixed, "1.5");
    EXPECT_EQ(general, "1234.5");
    EXPECT_EQ(big, "1234567");
}

}  // namespace

// The message is the system's own text, letter for letter.
TEST(KFormatterTest, UnterminatedFormatMessageIsTheSystemsText)
{
    // Spelled out here because UnterminatedPlaceholderRaises compares against the constant itself
    // and would follow any change to it.
    EXPECT_STREQ(KUnterminatedFormatMessage, "Formatting string ends in an argument specification.");
}
