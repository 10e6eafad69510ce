/*
 * Finds the exclusion period that covers a day's midnight and tests mode numbers against a bit
 * mask.
 */
#include "shared/station/ExclusionDays.h"

#include <cmath>

#include "platform/db/sql/Query.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

int ExclusionModeOfDay(TDateTime day)
{
    const TDateTime midnight = std::floor(day);
    TQuery q;
    q.SQL.Add("SELECT FStartDate, FStartTime, FEndDate, FEndTime, FMode FROM \"" +
              GetTablePath(kExclusionDaysTable) + "\" WHERE FStartDate <= :day");
    q.ParamByName("day").SetAsInteger(static_cast<int64_t>(midnight));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const TDateTime start = q.Fields(0).AsFloat() + q.Fields(1).AsFloat();
        const TDateTime end = q.Fields(2).AsFloat() + q.Fields(3).AsFloat();
        // The end is exclusive: a period ending exactly at this midnight no longer counts. The
        // query compares dates only, so times are checked here.
        if (start <= midnight && end > midnight)
            return q.Fields(4).AsInteger() + 1;
    }
    return 0;
}

bool ExclusionDenies(int denied, int mode)
{
    // The range is tested before the shift, as a negative count would be undefined.
    return mode >= 0 && mode < 16 && ((denied >> mode) & 1) != 0;
}
