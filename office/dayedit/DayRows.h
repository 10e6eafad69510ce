#pragma once

// The times the workbench computes from the rows of a day playlist: an element's net
// length, each hour's total and the running start of each element.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "office/rotation/DayRowCodec.h"
#include "shared/media/MediaFileRec.h"

// Net seconds of an element as the grid and the summaries count it: length - start -
// mix-out - mix-in, at least 0.
double NetSeconds(const TMediaFileRec& element);

// One day row as the totals need it.
struct TDayRowTime {
    int Hour = 0;
    bool EmptyPath = false;
    int64_t NetMs = 0;
};

// Seconds of each hour 0..23; -1 marks an hour holding an unfilled position. Rows of other
// hours are left out.
std::array<double, 24> ComputeHourTotals(const std::vector<TDayRowTime>& rows);

// Where an element of the shown hour starts and stops, in milliseconds from the hour's top:
// an element starts its mix-in before the previous one ends.
struct TRunningTime {
    int64_t StartMs = 0;
    int64_t LengthMs = 0;  // length - start - mix-out (the mix-in is in the start)
    int64_t StopMs = 0;
};
// One entry per element, and the hour's running total in `total` (the bottom row).
std::vector<TRunningTime> ComputeRunningTimes(const std::vector<TMediaFileRec>& hour, int64_t* total = nullptr);

// Colour class of an hour tab by its total: red for an unfilled position, yellow for an hour
// shorter than an hour, normal otherwise (also for an empty hour).
enum class THourTabState { Normal, Short, Unfilled };
THourTabState HourTabState(double total);
