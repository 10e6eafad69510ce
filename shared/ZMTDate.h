#pragma once

#include <cstdint>

#include "platform/rtl/DateTime.h"

// The current date and time split into parts, refreshed by UpdateNow from the programs'
// timers and read by the clocks and schedulers. All zero until the first UpdateNow.
struct TNowParts {
    TDateTime Now = 0;        // date and time of the last refresh
    TDateTime Date = 0;       // today, no time
    int32_t DayOfWeek = 0;    // 0 Monday ... 6 Sunday
    TDateTime Time = 0;       // time of day
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t MilliSecond = 0;
    // The second seen at the last refresh; 99 (no second has it) forces the next one.
    uint16_t LastSecond = 0;
    uint16_t Day = 0;
    uint16_t Month = 0;
    uint16_t Year = 0;
};

extern TNowParts NowParts;

// Reads the clock; 1 when the second changed since the last refresh (the date parts were
// then refreshed too), else 0.
uint8_t UpdateNow();
