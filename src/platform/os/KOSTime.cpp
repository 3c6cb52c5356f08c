#include "platform/os/KOSTime.h"

#include <time.h>

namespace KOS
{

namespace
{
timespec Read(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts;
}

CalendarTime FromTm(const tm& t, long nanoseconds)
{
    CalendarTime c;
    c.year = t.tm_year + 1900;
    c.month = t.tm_mon + 1;
    c.day = t.tm_mday;
    c.dayOfWeek = t.tm_wday;
    c.hour = t.tm_hour;
    c.minute = t.tm_min;
    c.second = t.tm_sec > 59 ? 59 : t.tm_sec;  // no leap second in the calendar
    c.millisecond = static_cast<int>(nanoseconds / 1000000);
    return c;
}
}  // namespace

uint32_t MillisecondClock()
{
    timespec ts = Read(CLOCK_MONOTONIC);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint64_t MicrosecondClock()
{
    timespec ts = Read(CLOCK_MONOTONIC);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

CalendarTime LocalTime()
{
    timespec ts = Read(CLOCK_REALTIME);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    return FromTm(t, ts.tv_nsec);
}

CalendarTime UtcTime()
{
    timespec ts = Read(CLOCK_REALTIME);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    return FromTm(t, ts.tv_nsec);
}

void SleepMilliseconds(uint32_t ms)
{
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}

}  // namespace KOS
