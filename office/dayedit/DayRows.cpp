/*
 * Turns the stored times of playlist elements into net lengths, hour totals, running starts and a
 * colour class for the hour tab. Sums are kept in whole milliseconds, so float errors don't build
 * up over an hour.
 */
#include "office/dayedit/DayRows.h"

#include <algorithm>
#include <cmath>

namespace {

// Element times are single floats of seconds; the totals count whole milliseconds as stored.
int64_t Ms(float seconds) { return std::llround(static_cast<double>(seconds) * 1000.0); }

}  // namespace

double NetSeconds(const TMediaFileRec& e)
{
    const int64_t net = Ms(e.Mix.Length) - Ms(e.Mix.Start) - Ms(e.Mix.MixOut) - Ms(e.Mix.MixIn);
    return static_cast<double>(std::max<int64_t>(net, 0)) / 1000.0;
}

std::array<double, 24> ComputeHourTotals(const std::vector<TDayRowTime>& rows)
{
    std::array<double, 24> totals{};
    std::array<int64_t, 24> ms{};
    for (const TDayRowTime& row : rows) {
        // A negative sum marks the hour as unfilled, and later rows can't undo it. NetMs must
        // therefore not be negative itself.
        if (row.Hour < 0 || row.Hour > 23 || ms[static_cast<size_t>(row.Hour)] < 0)
            continue;
        if (row.EmptyPath)
            ms[static_cast<size_t>(row.Hour)] = -1;
        else
            ms[static_cast<size_t>(row.Hour)] += row.NetMs;
    }
    for (size_t h = 0; h < 24; ++h)
        totals[h] = ms[h] < 0 ? -1.0 : static_cast<double>(ms[h]) / 1000.0;
    return totals;
}

std::vector<TRunningTime> ComputeRunningTimes(const std::vector<TMediaFileRec>& hour, int64_t* total)
{
    std::vector<TRunningTime> times;
    times.reserve(hour.size());
    int64_t s = 0;
    for (const TMediaFileRec& e : hour) {
        // Unlike the hour's total, a negative net length is kept here, as the grid always did.
        const int64_t length = Ms(e.Mix.Length) - Ms(e.Mix.Start) - Ms(e.Mix.MixOut);
        // The mix-in pulls the start back before it is recorded: after a 200 s element, a mix-in
        // of 5 s gives a start of 195 s. A first element with a mix-in starts below zero.
        s -= Ms(e.Mix.MixIn);
        times.push_back({s, length, s + length});
        s += length;
    }
    if (total)
        *total = s;
    return times;
}

THourTabState HourTabState(double total)
{
    if (total < 0)
        return THourTabState::Unfilled;
    if (total > 0 && total < 3600)
        return THourTabState::Short;
    return THourTabState::Normal;
}
