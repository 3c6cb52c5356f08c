/*
 * Checks number-to-text and text-to-number conversion, comparison and case copying for KString
 * against expected results, many of them held in tables. The table loops also send their rows
 * through a second route, a free function or a string built another way, which must give the same
 * answer. Number formatting and parsing have to be independent of the process locale. One test
 * therefore uses snprintf as a reference under the "C" locale, while another switches to a German
 * locale and relies on LocaleRestorer to go back, since the locale is shared by the whole process.
 */
#include "core/KStringUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "common/KTestText.h"

namespace
{
std::u16string S(const KString& s) { return s.ToU16String(); }

using KTestText::U8;

// Puts the process locale back whatever a test does.
struct LocaleRestorer
{
    // Sets "C", the locale a C program starts in, rather than a saved earlier one. As a destructor
    // it also runs when an ASSERT or GTEST_SKIP leaves the test early.
    ~LocaleRestorer() { std::setlocale(LC_ALL, "C"); }
};
}  // namespace

TEST(KStringUtils, IntToText)
{
    // minDigits counts digits without the sign, and the padding goes between sign and digits: -255
    // in radix 16 with minDigits 4 gives "-00FF", five characters, and -1 padded to 3 with '*'
    // gives "-**1". A number that is already long enough is not cut, so 123 with minDigits 2 stays
    // "123".
    struct Case
    {
        int64_t value;
        int radix, minDigits;
        char16_t pad;
        const char* text;
    };
    // The lowest int64_t is the awkward row: its magnitude, 9223372036854775808, does not fit in
    // int64_t, so a plain negation before extracting the digits would overflow.
    const Case cases[] = {
        {0, 10, 0, u'0', "0"},
        {-255, 16, 4, u'0', "-00FF"},
        {7, 10, 3, u' ', "  7"},
        {-5, 10, 4, u'0', "-0005"},
        {std::numeric_limits<int64_t>::min(), 10, 0, u'0', "-9223372036854775808"},
        {std::numeric_limits<int64_t>::max(), 16, 0, u'0', "7FFFFFFFFFFFFFFF"},
        {5, 2, 0, u'0', "101"},
        {255, 16, 1, u'0', "FF"},
        {123, 10, 2, u'0', "123"},
        {-1, 10, 3, u'*', "-**1"},
        {35, 8, 0, u'0', "43"},
        {5, 0, 0, u'0', "101"},    // radix clamped to 2
        {255, 99, 0, u'0', "FF"},  // radix clamped to 16
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(U8(KStringUtils::IntToText(c.value, c.radix, c.minDigits, c.pad)), c.text) << c.value;
        EXPECT_EQ(U8(KIntegerToString(c.value, c.radix, c.minDigits, c.pad)), c.text);
    }
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int; the expression
    // stays an int and still reaches the lowest value.
    EXPECT_EQ(U8(KInt32ToString(-2147483647 - 1)), "-2147483648");
    EXPECT_EQ(U8(KUnsignedToString(std::numeric_limits<uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(U8(KStringUtils::UIntToText(0xABCDEFull, 16, 8, u'0')), "00ABCDEF");
    // Radix 2 is the smallest radix allowed, so 64 ones is the longest run of digits a 64-bit
    // value can produce. The conversion buffer must hold all of them.
    EXPECT_EQ(U8(KStringUtils::UIntToText(std::numeric_limits<uint64_t>::max(), 2)), std::string(64, '1'));
}

TEST(KStringUtils, PaddingNeverExceedsTheConversionBuffer)
{
    // A padded result stops at 63 characters, sign included: 1 becomes 62 zeros and the digit,
    // while -1 becomes '-', 61 zeros and the digit. The sign must survive the cut, hence the check
    // of the first character.
    EXPECT_EQ(KStringUtils::IntToText(1, 10, 1000, u'0').Length(), 63);
    EXPECT_EQ(KStringUtils::IntToText(-1, 10, 1000, u'0').Length(), 63);
    EXPECT_EQ(KStringUtils::IntToText(-1, 10, 1000, u'0').CharAt(0), u'-');
    // A negative minimum means no padding, not an error.
    EXPECT_EQ(KStringUtils::IntToText(1, 10, -5, u'0').Length(), 1);
}

TEST(KStringUtils, Hex8)
{
    EXPECT_EQ(U8(KHex8ToString(6699)), "00001A2B");
    // From here the top bit is set, so the value must be handled as unsigned; read as a signed
    // 32-bit number it would be negative.
    EXPECT_EQ(U8(KHex8ToString(2147487744u)), "80001000");
    EXPECT_EQ(U8(KHex8ToString(4294967295u)), "FFFFFFFF");
    EXPECT_EQ(U8(KHex8ToString(0)), "00000000");
}

TEST(KStringUtils, DoubleToText)
{
    // precision has two meanings. From 0 to 9 it is the number of decimals, with trailing zeros
    // kept: 0.5 at 4 gives "0.5000". From 10 up it is the number of significant digits, with
    // trailing zeros dropped and an exponent for large or tiny values: 1234.5678 at 12 gives
    // "1234.5678", and 1e20 gives "1e+20".
    struct Case
    {
        double value;
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {2.0, 0, "2"},
        {1234.5678, 12, "1234.5678"},
        {0.5, 4, "0.5000"},
        {1.5, 2, "1.50"},
        {2.5, 0, "2"},  // exact halves round to even, as the C run-time does
        {0.125, 2, "0.12"},
        {1.005, 2, "1.00"},  // 1.005 is slightly below in binary
        {-0.0, 1, "-0.0"},
        {-3.25, 3, "-3.250"},
        {1e20, 12, "1e+20"},
        {123456789012345.0, 10, "1.23456789e+14"},
        {0.1, 10, "0.1"},
        {0.1, 17, "0.10000000000000001"},
        {1e-5, 12, "1e-05"},
        {523.2511306011972, 12, "523.251130601"},
        {1.0, 99, "1"},
        {1.0, -3, "1"},  // clamped to 0
        {std::numeric_limits<double>::infinity(), 2, "inf"},
        {-std::numeric_limits<double>::infinity(), 12, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), 4, "nan"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(U8(KStringUtils::DoubleToText(c.value, c.precision)), c.text) << c.value << " " << c.precision;
        EXPECT_EQ(U8(KDoubleToString(c.value, c.precision)), c.text);
    }
    // 1e308 has 309 digits before the point, then come the point and 9 decimals. Fixed notation
    // thus needs far more room than the 63 characters that limit padded integers.
    EXPECT_EQ(KStringUtils::DoubleToText(1e308, 9).Length(), 309 + 1 + 9);
    // 99 significant digits show the double's exact decimal expansion.
    EXPECT_EQ(
        U8(KStringUtils::DoubleToText(-1e308, 99)),
        "-1.00000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494689e+308");
}

TEST(KStringUtils, DoubleToTextMatchesTheCRuntimeFormatsInTheCLocale)
{
    // snprintf takes its decimal point from the process locale, so the reference strings are valid
    // only after this call succeeds.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    const double values[] = {0.0,       1.0,       -1.0,       0.1,       2.0 / 3.0, 1234.5678,
                             1e-7,      -1e-7,     123456.789, 9.9999999, 0.5,       1.5,
                             2.5,       1e15,      1e16,       3.0e-300,  6.02e23,   -99.995,
                             0.0000125, 65535.999, 1e100,      255.0,     0.999,     523.2511306011972};
    // The precisions include 9 and 10, the two sides of the switch from decimals to significant
    // digits.
    for (double v : values)
        for (int p : {0, 1, 2, 3, 4, 6, 9, 10, 11, 12, 15, 17, 20, 30})
        {
            char format[16];
            // Builds the format for the next call: "%%" leaves a single percent sign and "%d"
            // inserts p, so p = 4 yields "%.04f" and p = 12 yields "%.012g". The extra zero does
            // not change the precision.
            std::snprintf(format, sizeof format, p < 10 ? "%%.0%df" : "%%.0%dg", p);
            char expected[512];
            std::snprintf(expected, sizeof expected, format, v);
            EXPECT_EQ(U8(KStringUtils::DoubleToText(v, p)), expected) << v << " " << format;
        }
}

TEST(KStringUtils, NumbersIgnoreTheProcessLocale)
{
    // Must be declared before the locale is changed, so that the skip and the ASSERT below also
    // restore it.
    LocaleRestorer restore;
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Proves that the German locale really took effect. Without this check the expectations below
    // could pass while the decimal point had never changed.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");  // the C run-time would write a comma now

    EXPECT_EQ(U8(KStringUtils::DoubleToText(1.5, 1)), "1.5");
    EXPECT_EQ(U8(KStringUtils::DoubleToText(1234.5678, 12)), "1234.5678");
    EXPECT_EQ(U8(KStringUtils::DoubleToText(0.5, 4)), "0.5000");
    EXPECT_EQ(KStringUtils::TextToDouble(KString("1.5")), 1.5);
    // Seventeen significant digits are enough to identify any double, so the round trip must
    // return exactly 0.1, not a near value.
    EXPECT_EQ(KStringUtils::TextToDouble(KStringUtils::DoubleToText(0.1, 17)), 0.1);
    // The comma ends the number even where the locale uses it as the decimal point, leaving 1.
    EXPECT_EQ(KStringUtils::TextToDouble(KString("1,5")), 1.0);
    EXPECT_EQ(U8(KStringUtils::IntToText(-1234567, 10, 0, u'0')), "-1234567");
}

TEST(KStringUtils, TextToInt64)
{
    // count is the number of characters consumed, including a leading minus: "-42" gives 3, and a
    // lone "-" gives value 0 with count 1. A plus sign or a leading blank is not accepted and
    // stops the scan at 0.
    struct Case
    {
        const char* text;
        int radix;
        int64_t value;
        int count;
    };
    // Overflow wraps modulo 2^64: 18446744073709551617 is 2^64 + 1 and reads as 1, with all 20
    // characters consumed. The radix is not clamped here as it is in IntToText, so radix 0 accepts
    // no digit at all.
    const Case cases[] = {
        {"ff", 16, 255, 2},
        {"FG", 16, 15, 1},
        {"+5", 10, 0, 0},
        {"-", 10, 0, 1},
        {"abc", 10, 0, 0},
        {"12x", 10, 12, 2},
        {"-42", 10, -42, 3},
        {" 5", 10, 0, 0},
        {"", 10, 0, 0},
        {"--1", 10, 0, 1},
        {"0012", 10, 12, 4},
        {"777", 8, 511, 3},
        {"19", 8, 1, 1},
        {"101012", 2, 21, 5},
        {"-dead", 16, -0xdead, 5},
        {"7f", 10, 7, 1},
        {"9223372036854775807", 10, std::numeric_limits<int64_t>::max(), 19},
        {"9223372036854775808", 10, std::numeric_limits<int64_t>::min(), 19},  // wraps
        {"18446744073709551617", 10, 1, 20},                                   // wraps
        {"-9223372036854775808", 10, std::numeric_limits<int64_t>::min(), 20},
        {"123", 0, 0, 0},    // no digit is below radix 0
        {"zz", 36, 0, 0},    // only the sixteen digits exist
        {"\xB1", 10, 0, 0},  // a high byte reads 0xFFB1, never '1'
    };
    for (const Case& c : cases)
    {
        // No row expects -7, so a call that fails to write the count is caught.
        int count = -7;
        EXPECT_EQ(KStringUtils::TextToInt64(KString(c.text), c.radix, &count), c.value) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        // The count pointer may be null when the caller does not need it.
        EXPECT_EQ(KStringUtils::TextToInt64(KString::FromAscii(c.text), c.radix, nullptr), c.value) << c.text;
    }
    // U+0661 counts as a decimal digit in Unicode, but just the ASCII forms are read as digits
    // here.
    EXPECT_EQ(KStringUtils::TextToInt64(KString::FromUTF16(u"\u0661")), 0);
}

TEST(KStringUtils, TextToDouble)
{
    // The longest valid prefix is converted and the rest ignored. "1e+" gives 1 because an
    // exponent without digits is left out. Text with no number gives 0, so the result alone does
    // not tell "abc" from "0".
    struct Case
    {
        const char* text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The range must be judged on the whole value, not on the exponent alone: "0.0001e312" is
    // 1e308 and finite although 1e312 is not, and "1000e-322" is the subnormal 1e-319. Exponents
    // too long for a 64-bit integer must still end in infinity or zero instead of wrapping round.
    const Case cases[] = {
        {" 1.5e3x", 1500.0},
        {"abc", 0.0},
        {"", 0.0},
        {"-2.5", -2.5},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"\t\n\v\f\r 7", 7.0},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"0x1p4", 16.0},
        {"0x10", 16.0},
        {"0x", 0.0},
        {"0xg", 0.0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"--1", 0.0},
        {"+-1", 0.0},
        {"1,5", 1.0},
        {".", 0.0},
        {"-.", 0.0},
        {"12 34", 12.0},
        {"1.2.3", 1.2},
        {"0.000001", 1e-6},
        {"4.9e-324", 4.9e-324},
        {"0.001e-400", 0.0},
        {"1000e-322", 1e-319},
        {"0.0001e312", 1e308},
        {"123.4e400", inf},
        {"0x1p99999", inf},
        {"0x0.0001p-99999", 0.0},
        {"1e99999999999999999999", inf},
        {"1e-99999999999999999999", 0.0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KStringUtils::TextToDouble(KString(c.text)), c.value) << c.text;
        EXPECT_EQ(KStringUtils::TextToDouble(KString::FromAscii(c.text)), c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(KStringUtils::TextToDouble(KString("nan"))));
    // Needs signbit because -0.0 == 0.0 holds, so an equality check would miss a lost sign. NaN
    // needs isnan above for the opposite reason: it is not equal even to itself.
    EXPECT_TRUE(std::signbit(KStringUtils::TextToDouble(KString("-0"))));
    // Characters outside ASCII end the number (U+0661 ARABIC-INDIC ONE, U+0431 CYRILLIC BE).
    EXPECT_EQ(KStringUtils::TextToDouble(KString::FromUTF16(u"1.5\u0661")), 1.5);
    EXPECT_EQ(KStringUtils::TextToDouble(KString::FromUTF16(u"\u0431")), 0.0);
    EXPECT_EQ(KStringUtils::TextToDouble(KString("2\xB5")), 2.0);
    // An embedded zero ends the text as the terminator would.
    KString zero = KString::FromAscii("3");
    zero.AppendChar(0);
    zero.Append("4");
    EXPECT_EQ(KStringUtils::TextToDouble(zero), 3.0);
    // Many digits.
    std::string longDigits(5000, '9');
    // 5000 nines lie far beyond the largest double, about 1.8e308. Dropping digits without
    // counting them in the scale would give a finite number instead.
    EXPECT_EQ(KStringUtils::TextToDouble(KString::FromAscii(longDigits.c_str())), inf);
    std::string longFraction = "0." + std::string(5000, '0') + "1";
    EXPECT_EQ(KStringUtils::TextToDouble(KString::FromAscii(longFraction.c_str())), 0.0);
}

TEST(KStringUtils, Compare)
{
    // Accented letters compare as their base letter, é as 'e' and É as 'E'. Case still counts in
    // Compare, so "Éclair" equals "eclair" only through CompareNoCase.
    const KString eAcute = KString::FromUTF16(u"\u00E9");
    const KString eclairAccent = KString::FromUTF16(u"\u00C9clair");
    EXPECT_EQ(KStringUtils::CompareNoCase(eclairAccent, KString("eclair")), 0);
    EXPECT_NE(KStringUtils::Compare(eclairAccent, KString("eclair")), 0);  // 'E' and 'e' differ with case
    EXPECT_EQ(KStringUtils::Compare(eAcute, KString("e")), 0);
    EXPECT_LT(KStringUtils::Compare(KString("abc"), KString("abd")), 0);
    EXPECT_LT(KStringUtils::Compare(KString("ab"), KString("abc")), 0);
    EXPECT_GT(KStringUtils::Compare(KString("abc"), KString("ab")), 0);
    EXPECT_LT(KStringUtils::Compare(KString("B"), KString("a")), 0);
    EXPECT_GT(KStringUtils::CompareNoCase(KString("B"), KString("a")), 0);
    EXPECT_LT(KStringUtils::CompareNoCase(KString("a"), KString("B")), 0);
    // The result is the difference between the first two characters that differ, 97 - 99 = -2, not
    // just a sign.
    EXPECT_EQ(KStringUtils::Compare(KString("a"), KString("c")), -2);
    // Unsigned 16-bit difference.
    EXPECT_EQ(KStringUtils::Compare(KString::FromUTF16(u"\uFFFF"), KString("a")), 0xFFFF - 'a');
    // A literal's high byte reads 0xFFE9 and is not a base-letter form; the heap é is 'e'.
    EXPECT_EQ(KStringUtils::Compare(KString("\xE9"), eAcute), 0xFFE9 - 'e');
    EXPECT_EQ(KStringUtils::Compare(KString("\xE9"), KString::FromAscii("\xE9")), 0);
    // Starts and counts.
    EXPECT_EQ(KStringUtils::Compare(KString("abcX"), 0, KString("abcY"), 0, 3), 0);
    EXPECT_LT(KStringUtils::Compare(KString("abcX"), 0, KString("abcY"), 0, 4), 0);
    // A count beyond the end compares up to the end. A start past the end, as in the next check,
    // leaves an empty text, and a negative start acts as 0.
    EXPECT_EQ(KStringUtils::Compare(KString("xxabc"), 2, KString("abc"), 0, 10), 0);
    EXPECT_EQ(KStringUtils::Compare(KString("abc"), 10, KString(""), 0, 5), 0);
    EXPECT_EQ(KStringUtils::Compare(KString("abc"), -3, KString("abc"), 0, 5), 0);
    EXPECT_EQ(KStringUtils::Compare(KString("abc"), 0, KString("xyz"), 0, 0), 0);
    EXPECT_EQ(KStringUtils::Compare(KString(""), KString("")), 0);
    EXPECT_EQ(KStringUtils::CompareNoCase(KString("ASCII"), 0, KString::FromAscii("ascii"), 0, 99), 0);
}

TEST(KStringUtils, CaseCopies)
{
    // Case copies change ASCII letters only: é and É pass through as they are, although comparison
    // folds them to base letters. The source string must stay unchanged, which the last check
    // confirms.
    const KString mixed = KString::FromUTF16(u"aZ\u00E9\u00C9");
    EXPECT_EQ(S(KStringUtils::ToUpper(mixed)), u"AZ\u00E9\u00C9");
    EXPECT_EQ(S(KStringUtils::ToLower(mixed)), u"az\u00E9\u00C9");
    EXPECT_EQ(S(mixed), u"aZ\u00E9\u00C9");
}
