#pragma once

// The periods of special broadcast modes (ExclusionDays): mode (FMode = mode - 1), start and
// end. A period covers its start up to, not including, its end; periods stored here never
// overlap, so at most one covers a moment.
//
// Moments are whole milliseconds counted from day 0 (30.12.1899), the date column's days and
// the time column's milliseconds together, so a stored period reads back exactly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int64_t MsPerDay = 86400000;

struct TExclusionPeriod {
    int16_t Mode = 0;  // FMode: 0 mourning .. 4 religion
    int64_t Start = 0;
    int64_t End = 0;

    bool operator==(const TExclusionPeriod&) const = default;
};

// Every row, sorted by start (whole seconds).
std::vector<TExclusionPeriod> LoadExclusions();
// The index of a stored period (other than `skip`) the period overlaps, -1 when none.
int FindInterval(const std::vector<TExclusionPeriod>& list, const TExclusionPeriod& period,
                 int skip = -1);

enum class TPeriodCheck { Accepted, Refused, AskLong };
struct TPeriodCheckResult {
    TPeriodCheck Check = TPeriodCheck::Accepted;
    std::string Message;  // the refusal, or the question to ask
};
// The checks of a period typed in the window, at the moment `now`: the end after the start,
// the end not past, and more than a week asked first.
TPeriodCheckResult CheckDateTimes(const TExclusionPeriod& period, int64_t now);

// Stores the period: the row of `oldStart` edited when there is one, else a row appended.
void WriteExclusion(const TExclusionPeriod& period, std::optional<int64_t> oldStart = std::nullopt);
// Deletes the row of that start; false when there is none.
bool DeleteExclusion(int64_t start);
// Deletes every period that ended before `today` (a day number); the count deleted.
int ClearPastExclusions(int64_t today);

// A moment of a date-and-time value, and back.
int64_t MomentOf(double dateTime);
double DateTimeOf(int64_t moment);
// "dd.mm.yy hh:nn" of a moment.
std::string MomentText(int64_t moment);
