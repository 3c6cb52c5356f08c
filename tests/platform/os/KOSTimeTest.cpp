/*
 * Checks that the millisecond clock advances across a sleep and that local and UTC calendar fields
 * stay in range.
 */
#include <gtest/gtest.h>

#include "platform/os/KOSTime.h"

TEST(KOSTime, MillisecondClockAdvancesWithSleep)
{
    uint32_t a = KOS::MillisecondClock();
    KOS::SleepMilliseconds(20);
    uint32_t b = KOS::MillisecondClock();
    // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF6 to 10 it gives 20.
    EXPECT_GE(static_cast<uint32_t>(b - a), 19u);  // modulo 2^32 arithmetic
}

TEST(KOSTime, CalendarFieldsAreInRange)
{
    for (const KOS::CalendarTime& c : {KOS::LocalTime(), KOS::UtcTime()})
    {
        EXPECT_GE(c.year, 2020);
        EXPECT_GE(c.month, 1);
        EXPECT_LE(c.month, 12);
        EXPECT_GE(c.day, 1);
        EXPECT_LE(c.day, 31);
        EXPECT_LE(c.hour, 23);
        EXPECT_LE(c.minute, 59);
        EXPECT_LE(c.second, 59);
        EXPECT_LE(c.millisecond, 999);
        EXPECT_LE(c.dayOfWeek, 6);
    }
}
