/*
 * Splits the clock's time into the shared NowParts: Now and the parts from hour to millisecond on
 * every call, the rest when the second differs from LastSecond.
 */
#include "shared/ZMTDate.h"

#include "shared/ProgramKind.h"

#include <cmath>

TNowParts NowParts;

uint8_t UpdateNow()
{
    const TDateTime now = Now();
    NowParts.Now = now;
    DecodeTime(now, NowParts.Hour, NowParts.Minute, NowParts.Second, NowParts.MilliSecond);
    // Set before the early return, so the office gets the date regardless.
    if (IsOfficeProgram())
        NowParts.Date = DateOf(now);
    if (NowParts.Second == NowParts.LastSecond)
        return 0;
    NowParts.LastSecond = NowParts.Second;
    NowParts.Date = DateOf(now);
    NowParts.Time = EncodeTime(NowParts.Hour, NowParts.Minute, NowParts.Second, NowParts.MilliSecond);
    // Sunday is day 1 of the runtime's week; here Monday is 0 and Sunday 6.
    NowParts.DayOfWeek = (::DayOfWeek(now) + 5) % 7;
    DecodeDate(NowParts.Date, NowParts.Year, NowParts.Month, NowParts.Day);
    return 1;
}
