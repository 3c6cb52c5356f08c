#pragma once
// Clocks and calendar readings of the operating system.
#include <cstdint>

namespace KOS
{

// Milliseconds since an arbitrary start, wrapping modulo 2^32 (steady clock).
uint32_t MillisecondClock();

// Microseconds on the steady clock, for intervals.
uint64_t MicrosecondClock();

struct CalendarTime
{
    int year = 1970;    // full year
    int month = 1;      // 1..12
    int day = 1;        // 1..31
    int dayOfWeek = 4;  // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The current local and UTC time, with milliseconds.
CalendarTime LocalTime();
CalendarTime UtcTime();

void SleepMilliseconds(uint32_t ms);

}  // namespace KOS
