/*
 * Checks the calendar arithmetic, text output, parsing and clock readings of KDateTime. The
 * central property is that ToSeconds and FromSeconds undo each other, tested on chosen dates, on
 * random times and, through SetDayNumber, on every day up to the end of year 3000. Parsing is
 * tested with a table of texts, by reading back what the class wrote, and with random characters.
 * Most comparisons go through Show, which turns all seven fields into one readable text.
 */
#include "core/KDateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/KTestText.h"
#include "core/KException.h"

namespace
{

using KTestText::U8;

// The time is written with its fraction, so two dates that differ only in microseconds still give
// different texts.
std::string Show(const KDateTime& d) { return U8(d.DateToText()) + " " + U8(d.TimeToText(true)); }

// The month indexes the table, so it must be within 1..12; the tests that pass a computed month
// assert that range first.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && KDateTime::IsLeapYear(year) ? 29 : days[month - 1];
}

TEST(KDateTime, Defaults)
{
    const KDateTime d;
    EXPECT_EQ(d.year, 1980);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 0);
    EXPECT_EQ(d.minute, 0);
    EXPECT_EQ(d.second, 0);
    EXPECT_EQ(d.microseconds, 0);
}

TEST(KDateTime, LeapYears)
{
    // Century years need to be divisible by 400, so 2000 is a leap year and 1900 is not. Years 0
    // and -4 are not leap years although 4 divides them.
    EXPECT_TRUE(KDateTime::IsLeapYear(2000));
    EXPECT_TRUE(KDateTime::IsLeapYear(2012));
    EXPECT_TRUE(KDateTime::IsLeapYear(4));
    EXPECT_FALSE(KDateTime::IsLeapYear(1900));
    EXPECT_FALSE(KDateTime::IsLeapYear(2013));
    EXPECT_FALSE(KDateTime::IsLeapYear(0));
    EXPECT_FALSE(KDateTime::IsLeapYear(-4));
}

TEST(KDateTime, DayOfYear)
{
    struct Case
    {
        KDateTime date;
        int expected;
    };
    // The count starts at 0 for 1 January. For 2000-03-01 it is 31 + 29 = 60, for day 40 of
    // February 2013 it is 31 + 39 = 70, and month 13 is taken as December, which starts at 334.
    const Case cases[] = {
        {KDateTime(2012, 12, 31), 365},
        {KDateTime(2013, 12, 31), 364},
        {KDateTime(2013, 1, 1), 0},
        {KDateTime(2000, 3, 1), 60},
        {KDateTime(1900, 3, 1), 59},
        // Months outside 1..12 count as the nearest; the day is taken as it is.
        {KDateTime(2013, 13, 1), 334},
        {KDateTime(2013, 0, 5), 4},
        {KDateTime(2013, 2, 40), 70},
        {KDateTime(2013, 1, 0), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.date.DayOfYear(), c.expected) << Show(c.date);
}

TEST(KDateTime, ToSeconds)
{
    // Second 0 is midnight of 1 January of year 1, and day and month numbers start at 1, so the
    // second of January is already one full day on.
    EXPECT_EQ(KDateTime(1, 1, 1).ToSeconds(), 0);
    EXPECT_EQ(KDateTime(1, 1, 2).ToSeconds(), 86400);
    EXPECT_EQ(KDateTime(1, 1, 1, 23, 59, 59).ToSeconds(), 86399);
    EXPECT_EQ(KDateTime(2, 1, 1).ToSeconds(), 365 * 86400);
    // 29 February 2000 counts, 29 February 1900 does not.
    EXPECT_EQ(KDateTime(2000, 3, 1).ToSeconds() - KDateTime(2000, 2, 28).ToSeconds(), 2 * 86400);
    EXPECT_EQ(KDateTime(1900, 3, 1).ToSeconds() - KDateTime(1900, 2, 28).ToSeconds(), 86400);
    // The Unix epoch lies 719162 days after day 0.
    EXPECT_EQ(KDateTime(1970, 1, 1).ToSeconds(), int64_t(719162) * 86400);
    // 15863 days of 86400 seconds, plus 8 * 3600 + 5 * 60 + 3 = 29103 seconds.
    EXPECT_EQ(KDateTime(2013, 6, 7, 8, 5, 3).ToSeconds() - KDateTime(1970, 1, 1).ToSeconds(), int64_t(1370592303));
}

TEST(KDateTime, ToMicroseconds)
{
    const KDateTime d(2013, 6, 7, 8, 5, 3, 123456);
    EXPECT_EQ(d.ToMicroseconds(), d.ToSeconds() * 1000000 + 123456);
    // The largest year tested comes to about 1.03e18 microseconds, which still fits in 64 signed
    // bits.
    const KDateTime last(32767, 12, 31, 23, 59, 59, 999999);
    EXPECT_EQ(last.ToMicroseconds(), last.ToSeconds() * 1000000 + 999999);
}

TEST(KDateTime, FromSecondsInvertsToSecondsOverATableOfDates)
{
    // The dates gather around the places where a day-to-date conversion tends to slip: leap days,
    // year ends, and the ends of the 4, 100 and 400 year cycles. 31 December 400, for instance, is
    // the last of the 146097 days of the first full cycle.
    const KDateTime dates[] = {
        KDateTime(1, 1, 1),
        KDateTime(1, 1, 1, 0, 0, 1),
        KDateTime(1, 12, 31, 23, 59, 59),
        KDateTime(2, 1, 1),
        KDateTime(4, 2, 28),
        KDateTime(4, 2, 29),
        KDateTime(4, 3, 1),
        KDateTime(4, 12, 31),
        KDateTime(100, 2, 28),
        KDateTime(100, 3, 1),
        KDateTime(100, 12, 31),
        KDateTime(101, 1, 1),
        KDateTime(400, 2, 29),
        KDateTime(400, 12, 31, 12, 0, 0),
        KDateTime(401, 1, 1),
        KDateTime(1488, 12, 31, 23, 59, 59),
        KDateTime(1582, 10, 15, 1, 2, 3),
        KDateTime(1600, 12, 31),
        KDateTime(1899, 12, 31),
        KDateTime(1900, 2, 28),
        KDateTime(1900, 3, 1),
        KDateTime(1970, 1, 1),
        KDateTime(1980, 1, 1),
        KDateTime(1999, 12, 31, 23, 59, 59),
        KDateTime(2000, 2, 29, 6, 30, 0),
        KDateTime(2012, 12, 31),
        KDateTime(2013, 6, 7, 8, 5, 3),
        KDateTime(2100, 2, 28),
        KDateTime(2100, 3, 1),
        KDateTime(9999, 12, 31, 23, 59, 59),
        KDateTime(32767, 12, 31, 23, 59, 59),
    };
    for (const KDateTime& d : dates)
        EXPECT_EQ(Show(KDateTime::FromSeconds(d.ToSeconds())), Show(d));
}

TEST(KDateTime, EveryDayNumberIsTheNextCalendarDay)
{
    // Day numbers from day 0 to the end of year 3000 walk the calendar one day
    // at a time, and ToSeconds gives each one back.
    KDateTime expected(1, 1, 1);
    // Stops when the expected date reaches year 3001, after 1095727 days. The ASSERT macros end
    // the walk at the first wrong day instead of repeating the failure for each later one.
    for (int64_t n = 0; expected.year <= 3000; ++n)
    {
        KDateTime d;
        d.SetDayNumber(n);
        ASSERT_EQ(d.year, expected.year) << n;
        ASSERT_EQ(d.month, expected.month) << n;
        ASSERT_EQ(d.day, expected.day) << n;
        // A default KDateTime is at midnight, so the seconds must be an exact multiple of a day.
        ASSERT_EQ(d.ToSeconds(), n * 86400) << n;
        // Steps the expected date by hand, independently of SetDayNumber: next day, else first of
        // the next month, else 1 January of the next year.
        if (expected.day < DaysInMonth(expected.year, expected.month))
            ++expected.day;
        else if (expected.month < 12)
            expected.month++, expected.day = 1;
        else
            expected.year++, expected.month = 1, expected.day = 1;
    }
}

TEST(KDateTime, FromSecondsInvertsToSecondsForRandomTimes)
{
    // The fixed seed gives the same times on every run, so a failure can be repeated.
    std::mt19937_64 rng(1488);
    const int64_t last = KDateTime(32767, 12, 31, 23, 59, 59).ToSeconds();
    for (int i = 0; i < 20000; ++i)
    {
        // Taking the remainder by last + 1 makes the final second itself a possible value.
        const int64_t s = static_cast<int64_t>(rng() % static_cast<uint64_t>(last + 1));
        const KDateTime d = KDateTime::FromSeconds(s);
        ASSERT_EQ(d.ToSeconds(), s);
        ASSERT_GE(d.month, 1);
        ASSERT_LE(d.month, 12);
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, DaysInMonth(d.year, d.month));
        ASSERT_LT(d.hour, 24);
        ASSERT_LT(d.minute, 60);
        ASSERT_LT(d.second, 60);
        ASSERT_EQ(d.microseconds, 0);
    }
}

TEST(KDateTime, SecondsOutsideTheCalendarStayDefined)
{
    // The year is left unchecked here, since such counts can lie far beyond what its field holds;
    // the other fields must still be in range. The calls to ToSeconds and ToMicroseconds only have
    // to run, their results are not compared.
    for (int64_t s : {int64_t(-1), int64_t(-86400), int64_t(-86401), int64_t(-1) * 86400 * 365 * 3000,
                      std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
    {
        const KDateTime d = KDateTime::FromSeconds(s);
        EXPECT_LT(d.hour, 24) << s;
        EXPECT_LT(d.minute, 60) << s;
        EXPECT_LT(d.second, 60) << s;
        EXPECT_GE(d.month, 1) << s;
        EXPECT_LE(d.month, 12) << s;
        EXPECT_GE(d.day, 1) << s;
        EXPECT_LE(d.day, 31) << s;
        (void)d.ToSeconds();
        (void)d.ToMicroseconds();
    }
    const KDateTime before = KDateTime::FromSeconds(-1);
    // One second before the origin has to round down to the previous day: day -1 with 86399
    // seconds, which is 23:59:59 on 31 December of year 0.
    EXPECT_EQ(Show(before), "0000-12-31 23:59:59.0");
}

TEST(KDateTime, Texts)
{
    // The fraction is the microsecond count without leading zeros: 5000 is written as .5000, not
    // .005000, so it must not be read as a decimal fraction.
    const KDateTime d(2013, 6, 7, 8, 5, 3, 5000);
    EXPECT_EQ(U8(d.ToText()), "2013-06-07 08:05:03");
    EXPECT_EQ(U8(d.TimeToText(true)), "08:05:03.5000");
    EXPECT_EQ(U8(d.TimeToText(false)), "08:05:03");
    EXPECT_EQ(U8(d.DateToText()), "2013-06-07");
    EXPECT_EQ(U8(KDateTime(5, 1, 1).DateToText()), "0005-01-01");
    EXPECT_EQ(U8(KDateTime(2013, 12, 31, 23, 59, 59, 999999).TimeToText(true)), "23:59:59.999999");
    EXPECT_EQ(U8(KDateTime(2013, 12, 31, 23, 59, 59, 0).TimeToText(true)), "23:59:59.0");
}

struct ParseCase
{
    const char* text;
    KDateTime expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to share the namespace of
// ParseCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << "'" << c.text << "' -> " << Show(c.expected); }

class ParseTable : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseTable, GivesExpectedFields)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(Show(KDateTime::Parse(c.text)), Show(c.expected)) << "'" << c.text << "'";
}

// Outer whitespace is dropped and the first blank splits date from time. In "2013-6 8" the missing
// day becomes 1 and the missing minute and second 0. With two blanks the time part begins with a
// blank, matches nothing and gives midnight. Narrowing turns 70000 into 70000 - 65536 = 4464,
// month 300 into 300 - 256 = 44 and hour 256 into 0.
INSTANTIATE_TEST_SUITE_P(Texts, ParseTable,
                         ::testing::Values(ParseCase{"  2013-06-07 08:05:03  ", KDateTime(2013, 6, 7, 8, 5, 3)},
                                           ParseCase{"2013-06-17 12:30:05", KDateTime(2013, 6, 17, 12, 30, 5)},
                                           ParseCase{"2013-06-17 12:30:05.250000",
                                                     KDateTime(2013, 6, 17, 12, 30, 5, 250000)},
                                           ParseCase{"2013-06-07 08:05:03.5000", KDateTime(2013, 6, 7, 8, 5, 3, 5000)},
                                           ParseCase{"2013-6 8", KDateTime(2013, 6, 1, 8, 0, 0)},
                                           ParseCase{"2013-06-17 12:30", KDateTime(2013, 6, 17, 12, 30, 0)},
                                           ParseCase{"\n2013-06-17 12:30:05\r\n", KDateTime(2013, 6, 17, 12, 30, 5)},
                                           // Malformed parts are read as far as they match.
                                           ParseCase{"2013/06/17 12-30", KDateTime(2013, 1, 1, 12, 0, 0)},
                                           ParseCase{"x 1", KDateTime(0, 1, 1, 1, 0, 0)},
                                           ParseCase{"2013-xx-17 99:99:99", KDateTime(2013, 0, 1, 99, 99, 99)},
                                           ParseCase{"2013-06-07  08:05:03", KDateTime(2013, 6, 7, 0, 0, 0)},
                                           // Fields are narrowed to their widths, never checked.
                                           ParseCase{"70000-300-2 256:1:1", KDateTime(4464, 44, 2, 0, 1, 1)}));

TEST(KDateTime, ParseWithoutBlankRaises)
{
    // Only a space separates date and time: a T or a tab does not, and a text made of spaces has
    // none left after trimming.
    for (const char* text : {"2013-06-07T08:05:03", "2013-06-17", "", "   ", "2013-06-07\t08:05:03"})
    {
        try
        {
            (void)KDateTime::Parse(text);
            ADD_FAILURE() << "no exception for '" << text << "'";
        }
        catch (const KException& e)
        {
            EXPECT_EQ(U8(e.GetMessage()), "Invalid datetime format.");
            EXPECT_EQ(e.GetCode(), 0);
            EXPECT_TRUE(e.GetContext().IsEmpty());
        }
    }
}

TEST(KDateTime, ParseReadsWhatToTextWrote)
{
    std::mt19937_64 rng(2013);
    for (int i = 0; i < 3000; ++i)
    {
        // Staying below 31 December 9999 keeps the year at four digits.
        const int64_t s = static_cast<int64_t>(rng() % static_cast<uint64_t>(KDateTime(9999, 12, 31).ToSeconds()));
        const KDateTime d = KDateTime::FromSeconds(s);
        // ToText leaves the fraction out; nothing is lost, because FromSeconds sets the
        // microseconds to 0.
        ASSERT_EQ(Show(KDateTime::Parse(d.ToText())), Show(d));
        KDateTime t;
        t.ParseTime(d.TimeToText(true));
        ASSERT_EQ(t.hour, d.hour);
        ASSERT_EQ(t.minute, d.minute);
        ASSERT_EQ(t.second, d.second);
    }
    // The fraction is a plain count, read back as the same count.
    KDateTime t;
    t.ParseTime(KDateTime(1, 1, 1, 1, 2, 3, 5000).TimeToText(true));
    EXPECT_EQ(t.microseconds, 5000);
}

TEST(KDateTime, ParsePartsSetTheirOwnFields)
{
    KDateTime d(2020, 5, 5, 7, 7, 7, 7);
    // Each parser resets the parts of its own half that the text lacks: "2013" puts month and day
    // at 1 and leaves the time alone, "12" clears minute, second and microseconds and leaves the
    // date alone.
    d.ParseDate("2013");
    EXPECT_EQ(Show(d), "2013-01-01 07:07:07.7");
    d.ParseTime("12");
    EXPECT_EQ(Show(d), "2013-01-01 12:00:00.0");
}

TEST(KDateTime, ArbitraryTextIsSafe)
{
    std::mt19937 rng(99);
    // Mostly digits, separators and blanks, so that many strings get past the split and reach the
    // field parsing; the last two are bytes above 0x7F.
    const char alphabet[] = "0123456789-:. \t{}x+ab\xE9\xFF";
    // Leaves out the terminating zero of the literal.
    const int alphabetSize = sizeof(alphabet) - 1;
    for (int i = 0; i < 5000; ++i)
    {
        // Lengths run from 0 to 29, so the empty text occurs too.
        std::string s(rng() % 30, ' ');
        for (char& ch : s)
            ch = alphabet[rng() % alphabetSize];
        try
        {
            const KDateTime d = KDateTime::Parse(KString::FromAscii(s.c_str(), static_cast<int>(s.size())));
            (void)d.ToSeconds();
            (void)d.ToText();
        }
        catch (const KException& e)
        {
            // Refusal with this one message is the only failure accepted; an exception of another
            // type is not caught here and fails the test.
            ASSERT_EQ(U8(e.GetMessage()), "Invalid datetime format.") << s;
        }
    }
}

TEST(KDateTime, ClockReadingsAreCalendarValues)
{
    for (const KDateTime& d : {KDateTime::Now(), KDateTime::NowUTC()})
    {
        EXPECT_GE(d.year, 2000);
        EXPECT_GE(d.month, 1);
        EXPECT_LE(d.month, 12);
        EXPECT_GE(d.day, 1);
        EXPECT_LE(d.day, DaysInMonth(d.year, d.month));
        EXPECT_LT(d.hour, 24);
        EXPECT_LT(d.minute, 60);
        // Allows 60, the value a system clock may show during a leap second.
        EXPECT_LT(d.second, 61);
        EXPECT_GE(d.microseconds, 0);
        EXPECT_LT(d.microseconds, 1000000);
        // Clock readings carry whole milliseconds, so the last three digits of the count are zero.
        EXPECT_EQ(d.microseconds % 1000, 0);
    }
    // Local time and UTC differ by a time-zone offset, never by more than 14 hours.
    const int64_t offset = KDateTime::Now().ToSeconds() - KDateTime::NowUTC().ToSeconds();
    // The two clocks are read one after the other, so a minute of slack is added to the 14 hours.
    EXPECT_LE(offset, 14 * 3600 + 60);
    EXPECT_GE(offset, -14 * 3600 - 60);
}

}  // namespace
