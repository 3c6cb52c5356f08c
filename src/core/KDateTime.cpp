/*
 * Converts between calendar fields and a linear count of seconds whose zero is midnight on 1
 * January of year 1. ToSeconds adds up the days before the date, while FromSeconds splits off the
 * time of day and leaves the date to SetDayNumber, which peels off ever smaller blocks of years.
 * Text goes through formatter and scanner patterns. The constructor narrows its arguments without
 * a range check, so callers pass valid fields.
 */
#include "core/KDateTime.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KFormatter.h"
#include "core/KScanner.h"
#include "platform/os/KOSTime.h"

namespace
{

const int kDaysBefore[2][12] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335},
};

const int64_t kSecondsPerDay = 86400;
// The block lengths count the leap days: 400 · 365 + 97, 100 · 365 + 24 and 4 · 365 + 1.
const int64_t kDaysPer400Years = 146097;
const int64_t kDaysPer100Years = 36524;
const int64_t kDaysPer4Years = 1461;

// The year is 16-bit: day counts beyond a few million years only wrap it, so
// they are cut where no intermediate sum can overflow.
const int64_t kDayLimit = int64_t(1) << 40;

// The leap rule on the wide count, before the year is narrowed to 16 bits.
bool IsLeap(int64_t y) { return y > 0 && y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

KDateTime FromCalendar(const KOS::CalendarTime& t)
{
    return KDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond * 1000);
}

}  // namespace

KDateTime::KDateTime(int y, int mo, int d, int h, int mi, int s, int us)
    : hour(static_cast<uint8_t>(h)),
      minute(static_cast<uint8_t>(mi)),
      second(static_cast<uint8_t>(s)),
      microseconds(us),
      year(static_cast<int16_t>(y)),
      month(static_cast<uint8_t>(mo)),
      day(static_cast<uint8_t>(d))
{
}

KDateTime KDateTime::Now() { return FromCalendar(KOS::LocalTime()); }

KDateTime KDateTime::NowUTC() { return FromCalendar(KOS::UtcTime()); }

bool KDateTime::IsLeapYear(int y) { return IsLeap(y); }

int KDateTime::DaysBeforeMonth(int m, bool leap) { return kDaysBefore[leap ? 1 : 0][std::clamp(m, 1, 12) - 1]; }

int KDateTime::DayOfYear() const { return DaysBeforeMonth(month, IsLeapYear(year)) + day - 1; }

int64_t KDateTime::ToSeconds() const
{
    // Counts the complete years before this one, with their leap days. For 1 March 2000, y is 1999
    // and the sum is 60 + 729635 + 499 - 19 + 4 = 730179 days.
    const int64_t y = int64_t(year) - 1;
    const int64_t days = DayOfYear() + 365 * y + y / 4 - y / 100 + y / 400;
    return days * kSecondsPerDay + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
}

// Fits 64 bits for every 16-bit year: year 32767 gives about 1.03e18.
int64_t KDateTime::ToMicroseconds() const { return ToSeconds() * 1000000 + microseconds; }

KDateTime KDateTime::FromSeconds(int64_t seconds)
{
    // Floor division keeps the time of day in 0..86399 for negative counts too.
    int64_t days = seconds / kSecondsPerDay;
    int64_t rest = seconds % kSecondsPerDay;
    // For -1 second the division yields day 0 and rest -1; the correction makes it day -1 and
    // 86399, which is 23:59:59 on 31 December of year 0.
    if (rest < 0)
    {
        rest += kSecondsPerDay;
        --days;
    }
    KDateTime result;
    result.hour = static_cast<uint8_t>(rest / 3600);
    result.minute = static_cast<uint8_t>(rest / 60 % 60);
    result.second = static_cast<uint8_t>(rest % 60);
    result.microseconds = 0;
    result.SetDayNumber(days);
    return result;
}

void KDateTime::SetDayNumber(int64_t days)
{
    int64_t n = std::clamp(days, -kDayLimit, kDayLimit);
    int64_t y = 1;
    if (n >= 0)
    {
        y += 400 * (n / kDaysPer400Years);
        n %= kDaysPer400Years;
        // The cap is for the last day of a 400-year block: 146096 / 36524 is 4, but the block has
        // only centuries 0 to 3. Its extra day belongs to the last one, and the cap on single
        // years below does the same for 31 December of a leap year.
        const int64_t centuries = std::min<int64_t>(n / kDaysPer100Years, 3);
        y += 100 * centuries;
        n -= centuries * kDaysPer100Years;
        const int64_t quads = n / kDaysPer4Years;
        y += 4 * quads;
        n -= quads * kDaysPer4Years;
        const int64_t years = std::min<int64_t>(n / 365, 3);
        y += years;
        n -= years * 365;
    }
    else
    {
        // Before year 1 no year is a leap year: count back in whole years of 365 days.
        const int64_t years = (-n + 364) / 365;
        y -= years;
        n += years * 365;
    }

    const bool leap = IsLeap(y);
    // No month is longer than 31 days, so the estimate is never too late and the loop need only
    // move forward. Day 59 of a common year starts at month 2; the entry at index 2 is 59, so it
    // becomes 1 March.
    int m = static_cast<int>(n / 31) + 1;
    while (m < 12 && kDaysBefore[leap ? 1 : 0][m] <= n)
        ++m;
    year = static_cast<int16_t>(y);
    month = static_cast<uint8_t>(m);
    day = static_cast<uint8_t>(n - kDaysBefore[leap ? 1 : 0][m - 1] + 1);
}

KString KDateTime::TimeToText(bool withFraction) const
{
    if (withFraction)
        return KFormatterRef("{0:02}:{1:02}:{2:02}.{3}")
            .ArgInt(hour)
            .ArgInt(minute)
            .ArgInt(second)
            .ArgInt(microseconds)
            .GetText();
    return KFormatterRef("{0:02}:{1:02}:{2:02}").ArgInt(hour).ArgInt(minute).ArgInt(second).GetText();
}

KString KDateTime::DateToText() const
{
    return KFormatterRef("{0:04}-{1:02}-{2:02}").ArgInt(year).ArgInt(month).ArgInt(day).GetText();
}

KString KDateTime::ToText() const
{
    KString text = DateToText();
    text.AppendChar(' ');
    text.Append(TimeToText(false));
    return text;
}

void KDateTime::ParseTime(const KString& text)
{
    // Set before scanning, so a field the scanner does not write keeps a defined value.
    hour = minute = second = 0;
    microseconds = 0;
    KScannerRef("{0:02}:{1:02}:{2:02}.{3}", text)
        .ExtractByte(hour)
        .ExtractByte(minute)
        .ExtractByte(second)
        .ExtractInt(microseconds);
}

void KDateTime::ParseDate(const KString& text)
{
    year = 1980;
    month = 1;
    day = 1;
    KScannerRef("{0:04}-{1:02}-{2:02}", text).ExtractShort(year).ExtractByte(month).ExtractByte(day);
}

KDateTime KDateTime::Parse(const KString& text)
{
    KDateTime result;
    KString trimmed = text;
    trimmed.Trim();
    // Trimming comes first, as a leading blank would otherwise be taken for the separator and
    // leave the date empty. A date without a time has no blank and raises.
    const int blank = trimmed.IndexOf(' ');
    if (blank < 0)
        KRaise(KString("Invalid datetime format."), KException::General);
    result.ParseDate(trimmed.Mid(0, blank));
    result.ParseTime(trimmed.Mid(blank + 1));
    return result;
}
