/*
 * Tests a scanner that takes a text apart by a pattern written like the formatter's. The
 * constructor matches the whole input at once and stores the piece of text found for each
 * placeholder under its argument number. The Extract calls then convert those pieces in order of
 * number, moving a cursor that all handles to the same scanner share. Tables and single cases fix
 * what happens on mismatches, missing digits and overflow. The closing tests read back random
 * formatted values, change the locale and feed in random patterns.
 */
#include "core/KScanner.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "core/KException.h"
#include "core/KFormatter.h"

namespace
{

using KTestText::U8;

// Marks a variable that no extraction wrote to. No case may use this number as a real result.
const int32_t kUnset = -777;

struct ScanCase
{
    const char* pattern;
    const char* input;
    std::vector<int32_t> expected;  // kUnset: the variable was left unchanged
};

// GoogleTest finds this function by the type of its argument and uses it to name the case in its
// messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << "'" << c.pattern << "' on '" << c.input << "'"; }

class ScanTable : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(ScanTable, ExtractsExpectedIntegers)
{
    const ScanCase& c = GetParam();
    // The length of expected also sets how many extractions are made, so a case may ask for more
    // values than its pattern holds.
    std::vector<int32_t> got(c.expected.size(), kUnset);
    KScannerRef s(c.pattern, c.input);
    for (int32_t& v : got)
        s.ExtractInt(v);
    EXPECT_EQ(got, c.expected) << "pattern '" << c.pattern << "' input '" << c.input << "'";
}

// Widths do not cut the text: "{0x;02}{1x;02}" on "FF08" puts all four digits into argument 0. For
// "{0}/{1}" on "3-4" the first piece runs on in search of '/', so it is "3-4"; the conversion
// stops at '-' and gives 3, and argument 1 is never found. With "{1}-{0}" on "5-9" the 5 is stored
// for argument 1 and the 9 for argument 0, so the results are 9, 5.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ScanTable,
    ::testing::Values(ScanCase{"{0:04}-{1:02}-{2:02}", "2013-06-07", {2013, 6, 7}},
                      ScanCase{"{0:04}-{1:02}-{2:02}", "2013-06", {2013, 6, kUnset}},
                      ScanCase{"{0:02}:{1:02}:{2:02}.{3}", "12:30:05", {12, 30, 5, kUnset}},
                      ScanCase{"{0:02}:{1:02}:{2:02}.{3}", "12:30:05.250000", {12, 30, 5, 250000}},
                      // A pattern blank matches a run of input blanks (any character 1..32).
                      ScanCase{"{0} {1}", "10    20", {10, 20}}, ScanCase{"{0}  {1}", "10 20", {10, 20}},
                      ScanCase{"{0} {1}", "1\t\t2", {1, 2}}, ScanCase{"{0} {1}", "10", {10, kUnset}},
                      ScanCase{"{0} {1}", "10   ", {10, kUnset}}, ScanCase{"a b{0}", "ab5", {kUnset}},
                      ScanCase{"{0x}-{1x}", "ff-1A", {255, 26}}, ScanCase{"{0x}", "-ff", {-255}},
                      // The text of a placeholder runs up to the pattern's next character:
                      // here a '{', which the input never holds.
                      ScanCase{"{0x;02}{1x;02}", "FF08", {0xFF08, kUnset}},
                      // Extraction follows the argument numbers, not the pattern order.
                      ScanCase{"{1}-{0}", "5-9", {9, 5}}, ScanCase{"a{{{0}", "a{7", {7}},
                      ScanCase{"a{{{0}", "ab7", {kUnset}}, ScanCase{"x}}{0}", "x}3", {3}},
                      ScanCase{"{0}", "", {kUnset}}, ScanCase{"", "12", {kUnset}}, ScanCase{"v{0}", "w12", {kUnset}},
                      // No digits: 0, and every later extraction is stopped.
                      ScanCase{"{0}:{1}", "ab:5", {0, kUnset}},
                      // A lone '-' counts as used.
                      ScanCase{"{0}:{1}", "-:5", {0, 5}}, ScanCase{"{0}/{1}", "3-4", {3, kUnset}},
                      ScanCase{"{0}x{1}", "12y34", {12, kUnset}},
                      ScanCase{
                          "{0} {1}", "-2147483648 2147483647", {std::numeric_limits<int32_t>::min(), 2147483647}}));

TEST(KScanner, SixtyFourBitExtractionGoesOnAfterAnEmptyNumber)
{
    int64_t a = 1;
    int64_t b = 1;
    // "ab" holds no digits and gives 0, but unlike ExtractInt the 64-bit call does not stop the
    // scan, so the 5 still comes out.
    KScannerRef("{0}:{1}", "ab:5").ExtractInt64(a).ExtractInt64(b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 5);

    // After a narrow extraction stopped the scan, nothing more comes out.
    int32_t c = 9;
    int64_t d = 9;
    double e = 9;
    KScannerRef("{0}:{1}:{2}", "x:5:6").ExtractInt(c).ExtractInt64(d).ExtractDouble(e);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 9);
    EXPECT_EQ(e, 9.0);
}

TEST(KScanner, NarrowingWrapsLikeTheTargetType)
{
    uint8_t byte = 0;
    int8_t sbyte = 0;
    int16_t shrt = 0;
    uint16_t ushrt = 0;
    uint32_t u32 = 0;
    // The low bits are kept: 300 - 256 = 44, 200 - 256 = -56 as a signed byte, 70000 - 65536 =
    // 4464, -1 becomes 65535, and 4294967297 is 2^32 + 1, which leaves 1.
    KScannerRef("{0} {1} {2} {3} {4}", "300 200 70000 -1 4294967297")
        .ExtractByte(byte)
        .ExtractByte(sbyte)
        .ExtractShort(shrt)
        .ExtractShort(ushrt)
        .ExtractInt(u32);
    EXPECT_EQ(byte, 44);
    EXPECT_EQ(sbyte, -56);
    EXPECT_EQ(shrt, 4464);
    EXPECT_EQ(ushrt, 65535);
    EXPECT_EQ(u32, 1u);
}

TEST(KScanner, Doubles)
{
    double a = 0;
    double b = 0;
    float f = 0;
    float g = 0;
    // 1e300 is a valid double but too large for a float, so the last result is infinity, not an
    // error.
    KScannerRef("{0} {1} {2} {3}", "1.5 -2e3 0.25 1e300")
        .ExtractDouble(a)
        .ExtractDouble(b)
        .ExtractFloat(f)
        .ExtractFloat(g);
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, -2000.0);
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(std::isinf(g) && g > 0);

    // A text that does not parse gives 0.0 and the scan goes on.
    double c = 7;
    double d = 7;
    KScannerRef("{0};{1}", "abc;4").ExtractDouble(c).ExtractDouble(d);
    EXPECT_EQ(c, 0.0);
    EXPECT_EQ(d, 4.0);
}

TEST(KScanner, ScanState)
{
    // The placeholders stand in the order 1, 0, 2, so the slot checks below show that each piece
    // is stored by argument number and not by position.
    KScannerRef s("{1x}/{0+}/{2}", "1f/+3/z");
    const KScanner* k = s.Get();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->Found(), 3);
    EXPECT_EQ(k->Used(), 3);
    // Nothing has been extracted yet, so the cursor is still at the first argument although all
    // three pieces are there.
    EXPECT_EQ(k->Cursor(), 0);
    EXPECT_EQ(U8(k->GetSlot(1).text), "1f");
    EXPECT_EQ(k->GetSlot(1).flags, KScanner::HexFlag);
    EXPECT_EQ(U8(k->GetSlot(0).text), "+3");
    EXPECT_EQ(k->GetSlot(0).flags, KScanner::SignFlag);
    EXPECT_EQ(U8(k->GetSlot(2).text), "z");
    // '+' is no digit for the conversion.
    int32_t v = 5;
    // This reads slot 0, "+3". It yields no digits, so v becomes 0 and the scan is stopped, which
    // shows as Found() dropping from 3 to 0.
    s.ExtractInt(v);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(k->Found(), 0);
}

TEST(KScanner, UnterminatedPlaceholderRaisesWhenReached)
{
    try
    {
        // The exception comes from the constructor, since that is where the pattern is matched; no
        // extraction is needed to raise it.
        KScannerRef s("{0", "5");
        ADD_FAILURE() << "no exception";
    }
    catch (const KException& e)
    {
        EXPECT_EQ(U8(e.GetMessage()), KUnterminatedFormatMessage);
        EXPECT_EQ(e.GetCode(), 0);
    }
    // The 'a' matches first, so the scan does reach the lone '{' at the end of the pattern.
    EXPECT_THROW(KScannerRef("a{", "ab"), KException);
    EXPECT_THROW(KScannerRef("{40}", "x"), KException);
    // The scan stops at the mismatch before it reaches the broken placeholder.
    EXPECT_NO_THROW(KScannerRef("a{0", "b"));
    // The input ends after the 5, so the blank already fails to match and the broken placeholder
    // is never looked at.
    EXPECT_NO_THROW(KScannerRef("{0} {1", "5"));
}

TEST(KScanner, HandlesShareOneScanner)
{
    KScannerRef a("{0} {1}", "1 2");
    KScannerRef b = a;
    EXPECT_EQ(a.RefCount(), 2);
    int32_t x = 0;
    int32_t y = 0;
    b.ExtractInt(x);
    a.ExtractInt(y);  // the cursor is shared
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    b.Release();
    EXPECT_EQ(a.RefCount(), 1);
    int32_t z = 3;
    // Release left b without a scanner. The call must then do nothing and leave z at 3, while a
    // keeps the scanner alive.
    b.ExtractInt(z);  // released: nothing
    EXPECT_EQ(z, 3);
}

// What the formatter writes, the scanner reads back.
TEST(KScanner, ReadsBackWhatTheFormatterWrote)
{
    // A fixed seed gives the same values in each run, so a failing round can be repeated.
    std::mt19937_64 rng(20130607);
    for (int round = 0; round < 2000; ++round)
    {
        const int64_t a = static_cast<int64_t>(rng());
        // Shifting by 0 to 63 bits gives numbers of all lengths, among them short ones that the
        // width 05 has to pad.
        const int64_t b = static_cast<int64_t>(rng()) >> (rng() % 64);
        {
            const KString text = KFormatterRef("{0}/{1:05}").ArgInt(a).ArgInt(b).GetText();
            int64_t ra = 0;
            int64_t rb = 0;
            KScannerRef("{0}/{1:05}", text).ExtractInt64(ra).ExtractInt64(rb);
            ASSERT_EQ(ra, a) << U8(text);
            ASSERT_EQ(rb, b) << U8(text);
        }
        {
            const KString text = KFormatterRef("{0x} {1x;08}").ArgInt(a).ArgInt(b).GetText();
            int64_t ra = 0;
            int64_t rb = 0;
            // The same pattern goes to both sides, and a and b are often negative, so hex text
            // must bring the sign back as well.
            KScannerRef("{0x} {1x;08}", text).ExtractInt64(ra).ExtractInt64(rb);
            ASSERT_EQ(ra, a) << U8(text);
            ASSERT_EQ(rb, b) << U8(text);
        }
        {
            // The ranges fit the narrow targets below: a year up to 9999 in int16_t and fields up
            // to 59 in uint8_t, while 999999 microseconds need int32_t. Day 31 may meet any month,
            // because the fields are plain numbers here and not a checked date.
            const int y = static_cast<int>(rng() % 9999) + 1;
            const int mo = static_cast<int>(rng() % 12) + 1;
            const int d = static_cast<int>(rng() % 31) + 1;
            const int h = static_cast<int>(rng() % 24);
            const int mi = static_cast<int>(rng() % 60);
            const int s = static_cast<int>(rng() % 60);
            const int us = static_cast<int>(rng() % 1000000);
            // The last field has no width and is read as a whole number, not as a decimal
            // fraction, so it must come back exactly as it was given.
            const char* pattern = "{0:04}-{1:02}-{2:02} {3:02}:{4:02}:{5:02}.{6}";
            const KString text = KFormatterRef(pattern)
                                     .ArgInt(y)
                                     .ArgInt(mo)
                                     .ArgInt(d)
                                     .ArgInt(h)
                                     .ArgInt(mi)
                                     .ArgInt(s)
                                     .ArgInt(us)
                                     .GetText();
            int16_t ry = 0;
            uint8_t rmo = 0, rd = 0, rh = 0, rmi = 0, rs = 0;
            int32_t rus = 0;
            KScannerRef(pattern, text)
                .ExtractShort(ry)
                .ExtractByte(rmo)
                .ExtractByte(rd)
                .ExtractByte(rh)
                .ExtractByte(rmi)
                .ExtractByte(rs)
                .ExtractInt(rus);
            ASSERT_EQ(ry, y) << U8(text);
            ASSERT_EQ(rmo, mo);
            ASSERT_EQ(rd, d);
            ASSERT_EQ(rh, h);
            ASSERT_EQ(rmi, mi);
            ASSERT_EQ(rs, s);
            ASSERT_EQ(rus, us);
        }
        {
            // 17 significant digits name every double exactly.
            double x;
            // Random bits can form infinity or NaN. These are drawn again, as NaN would not even
            // compare equal to itself.
            do
                x = std::bit_cast<double>(rng());
            while (!std::isfinite(x));
            // The shift leaves 53 bits, which a double holds exactly. Scaling by 2^-53 gives a
            // value from 0 up to but not including 1, so z lies from -1000 up to but not including
            // 1000.
            const double z = std::ldexp(static_cast<double>(rng() >> 11), -53) * 2000.0 - 1000.0;
            const KString text = KFormatterRef("{0.17} dB;{1.17}").ArgDouble(x).ArgDouble(z).GetText();
            double rx = 0;
            double rz = 0;
            KScannerRef("{0.17} dB;{1.17}", text).ExtractDouble(rx).ExtractDouble(rz);
            ASSERT_EQ(rx, x) << U8(text);
            ASSERT_EQ(rz, z) << U8(text);

            // Fixed decimals: the text read back formats to the same text.
            const KString fixed = KFormatterRef("{+0.2} dB").ArgDouble(z).GetText();
            double back = 0;
            KScannerRef("{0} dB", fixed).ExtractDouble(back);
            ASSERT_EQ(U8(KFormatterRef("{+0.2} dB").ArgDouble(back).GetText()), U8(fixed));
            const KString plain = KFormatterRef("{0.3}").ArgDouble(z).GetText();
            double back3 = 0;
            KScannerRef("{0}", plain).ExtractDouble(back3);
            ASSERT_EQ(U8(KFormatterRef("{0.3}").ArgDouble(back3).GetText()), U8(plain));
        }
    }
}

TEST(KScanner, CommaDecimalLocaleStillReadsPoint)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    double a = 0;
    double b = 0;
    KScannerRef("{0} {1}", "1.5 2,5").ExtractDouble(a).ExtractDouble(b);
    // Restored before the checks, so the other tests do not run with a decimal comma.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(a, 1.5);
    // The point is the only decimal sign, so "2,5" is read up to the comma and gives 2.
    EXPECT_EQ(b, 2.0);
}

// Arbitrary texts, patterns included, give a result or a KException, never a fault.
TEST(KScanner, ArbitraryInputIsSafe)
{
    std::mt19937 rng(7);
    // The literal is split before "ab" because a and b are hex digits and would otherwise be taken
    // into the \xFF escape.
    const char alphabet[] = "{}0123456789x+-.:; \t\x01\xE9\xFF"
                            "ab";
    // One is subtracted for the terminating zero, so the random texts never hold a zero character.
    const int alphabetSize = sizeof(alphabet) - 1;
    auto randomText = [&](int maxLength) {
        // Lengths run from 0 to maxLength inclusive, so empty inputs and empty patterns occur too.
        std::string s(rng() % (maxLength + 1), ' ');
        for (char& ch : s)
            ch = alphabet[rng() % alphabetSize];
        return KString::FromAscii(s.c_str(), static_cast<int>(s.size()));
    };
    const char* patterns[] = {"{0:04}-{1:02}-{2:02}", "{0:02}:{1:02}:{2:02}.{3}", "{0} {1}", "{0x}{1}", "a{{{0}}}"};
    for (int round = 0; round < 3000; ++round)
    {
        const KString input = randomText(24);
        // Odd rounds use a fixed pattern. Rounds 1, 3, 5, 7, 9 pick entries 1, 3, 0, 2, 4, so all
        // five get their turn.
        const KString pattern = (round % 2) ? KString(patterns[round % 5]) : randomText(16);
        try
        {
            KScannerRef s(pattern, input);
            int32_t i = 0;
            int64_t l = 0;
            double d = 0;
            float f = 0;
            uint8_t b = 0;
            // Integer and floating extractions are mixed, so later calls also run after a stopped
            // scan or past the last piece.
            s.ExtractInt(i).ExtractInt64(l).ExtractDouble(d).ExtractFloat(f).ExtractByte(b).ExtractInt(i);
            const KScanner* k = s.Get();
            ASSERT_LE(k->Found(), 32);
            // The cursor may not pass Found(), and this must also hold once a stopped scan has set
            // Found() to 0.
            ASSERT_LE(k->Cursor(), k->Found());
        }
        catch (const KException& e)
        {
            ASSERT_EQ(U8(e.GetMessage()), KUnterminatedFormatMessage);
        }
        // The formatter gets the same pattern in a try block of its own, so an exception from the
        // scanner does not skip it. Both must raise the same message.
        try
        {
            KFormatterRef f(pattern);
            f.Arg(input).ArgInt(static_cast<int64_t>(rng())).ArgDouble(1.5).ArgUnsigned(rng());
            (void)f.GetText();
        }
        catch (const KException& e)
        {
            ASSERT_EQ(U8(e.GetMessage()), KUnterminatedFormatMessage);
        }
    }
}

}  // namespace
