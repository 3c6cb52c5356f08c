// KDateTime: a calendar date and time of day in the proleptic Gregorian
// calendar, counted from 1 January of year 1 (day 0). Written and read in the
// file form "2013-06-17 12:30:05". Fields are not range-checked.
#pragma once

#include <cstdint>

#include "core/KString.h"

class KDateTime
{
public:
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    int32_t microseconds = 0;
    int16_t year = 1980;
    uint8_t month = 1;
    uint8_t day = 1;

    KDateTime() = default;
    KDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int microseconds = 0);

    // The operating system's local / UTC clock (millisecond resolution).
    [[nodiscard]] static KDateTime Now();
    [[nodiscard]] static KDateTime NowUTC();

    // Leap years are > 0, divisible by 4 and not by 100 unless by 400.
    static bool IsLeapYear(int year);
    // Days before month (1..12, clamped) in an ordinary or a leap year.
    static int DaysBeforeMonth(int month, bool leap);

    // 0-based day in the year; the month is clamped to 1..12, the day taken as it is.
    int DayOfYear() const;
    // Seconds since day 0.
    int64_t ToSeconds() const;
    int64_t ToMicroseconds() const;
    // The inverse of ToSeconds; microseconds 0.
    [[nodiscard]] static KDateTime FromSeconds(int64_t seconds);
    // Sets year, month and day to the day that is `days` after day 0.
    void SetDayNumber(int64_t days);

    // "08:05:03", or with the fraction "08:05:03.5000" (microseconds as a plain integer).
    KString TimeToText(bool withFraction = false) const;
    // "2013-06-07".
    KString DateToText() const;
    // Date, one blank, time without fraction.
    KString ToText() const;

    // Read as far as the text matches; the fields not reached get 0 (time)
    // or 1980-01-01 (date).
    void ParseTime(const KString& text);
    void ParseDate(const KString& text);
    // Trims the text and splits it at its first blank into date and time.
    // Raises KException "Invalid datetime format." (code 0) without a blank.
    [[nodiscard]] static KDateTime Parse(const KString& text);

    bool operator==(const KDateTime& other) const = default;
};
