/*
 * Reads, checks and changes the stored periods of special broadcast modes. Each function that
 * touches the table opens its own TRuleTable, and the changing ones end with CommitTableChanges,
 * so no state is kept between calls. ReadPeriod and SetPeriod convert between the separate day and
 * time columns and a single millisecond count. A row is identified by its start moment.
 * WriteExclusion itself tests neither validity nor overlap, so a caller needs CheckDateTimes and
 * FindInterval beforehand.
 */
#include "office/advertising/ExclusionPeriods.h"

#include <algorithm>
#include <cmath>

#include "office/rotation/RuleTables.h"
#include "platform/rtl/DateTime.h"
#include "shared/station/StationTables.h"

namespace {

// Subtracting one millisecond from an end before comparing makes the end exclusive: a period may
// start exactly when another ends.
constexpr int64_t Tolerance = 1;  // ms
constexpr int64_t Week = 7 * MsPerDay;

TExclusionPeriod ReadPeriod(const TRuleTable& table, size_t id)
{
    TExclusionPeriod period;
    period.Mode = static_cast<int16_t>(table.Int(id, "FMode"));
    period.Start = table.Int(id, "FStartDate") * MsPerDay + table.Int(id, "FStartTime");
    period.End = table.Int(id, "FEndDate") * MsPerDay + table.Int(id, "FEndTime");
    return period;
}

// Rounds down also before day 0, where plain division would round towards zero. Moment -1 gives
// day -1, and SetPeriod then stores time 86399999, so the time column never goes negative.
int64_t DayOf(int64_t moment)
{
    return moment >= 0 ? moment / MsPerDay : -((-moment + MsPerDay - 1) / MsPerDay);
}

void SetPeriod(const TRuleTable& table, paradox::Record& row, const TExclusionPeriod& period)
{
    table.Set(row, "FMode", int64_t{period.Mode});
    table.Set(row, "FStartDate", DayOf(period.Start));
    table.Set(row, "FStartTime", period.Start - DayOf(period.Start) * MsPerDay);
    table.Set(row, "FEndDate", DayOf(period.End));
    table.Set(row, "FEndTime", period.End - DayOf(period.End) * MsPerDay);
}

// Matches to the millisecond, so the caller must pass a start as it was read from the table, not
// one rounded for display.
std::vector<size_t> IdsOfStart(const TRuleTable& table, int64_t start)
{
    return table.Where([&](size_t id) { return ReadPeriod(table, id).Start == start; });
}

}  // namespace

std::vector<TExclusionPeriod> LoadExclusions()
{
    TRuleTable table(kExclusionDaysTable);
    std::vector<TExclusionPeriod> list;
    for (size_t id = 0; id < table.Count(); ++id)
        list.push_back(ReadPeriod(table, id));
    std::stable_sort(list.begin(), list.end(),
                     [](const TExclusionPeriod& a, const TExclusionPeriod& b) {
                         // Starts within the same second count as equal and keep their table
                         // order: 1000 and 1999 both give 1.
                         return a.Start / 1000 < b.Start / 1000;
                     });
    return list;
}

// Relies on the order LoadExclusions gives. Periods that end by the new start are passed over; the
// first one left either begins at or after the new end, so later ones cannot overlap either, or it
// is the overlap. skip leaves out the period being edited, which would otherwise collide with
// itself.
int FindInterval(const std::vector<TExclusionPeriod>& list, const TExclusionPeriod& period,
                 int skip)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (static_cast<int>(i) == skip)
            continue;
        const TExclusionPeriod& other = list[i];
        if (other.End - Tolerance < period.Start)
            continue;
        if (period.End - Tolerance < other.Start)
            return -1;
        return static_cast<int>(i);
    }
    return -1;
}

// The order decides which message appears when several apply. An end equal to now is still
// accepted, and so is a length of exactly seven days; one millisecond more brings the question.
TPeriodCheckResult CheckDateTimes(const TExclusionPeriod& period, int64_t now)
{
    if (period.Start >= period.End)
        return {TPeriodCheck::Refused, "Время окончания должно быть больше времени старта!"};
    if (period.End < now)
        return {TPeriodCheck::Refused, "Время окончания должно быть больше текущего времени!"};
    if (period.End - period.Start > Week)
        return {TPeriodCheck::AskLong,
                "Вы уверены, что необходимо включить режим более чем на неделю?"};
    return {};
}

// When oldStart is given but no row has it, the period is appended as if it were new.
void WriteExclusion(const TExclusionPeriod& period, std::optional<int64_t> oldStart)
{
    TRuleTable table(kExclusionDaysTable);
    const std::vector<size_t> ids = oldStart ? IdsOfStart(table, *oldStart) : std::vector<size_t>{};
    paradox::Record row = ids.empty() ? table.NewRow() : table.Row(ids.front());
    SetPeriod(table, row, period);
    if (ids.empty())
        table.Append(std::move(row));
    else
        table.Update(ids.front(), std::move(row));
    CommitTableChanges({&table});
}

bool DeleteExclusion(int64_t start)
{
    TRuleTable table(kExclusionDaysTable);
    const std::vector<size_t> ids = IdsOfStart(table, start);
    if (ids.empty())
        return false;
    table.Delete(ids.front());
    CommitTableChanges({&table});
    return true;
}

// Compares only the end day, so a period that ended earlier today is kept until tomorrow. Nothing
// is committed when no row matched.
int ClearPastExclusions(int64_t today)
{
    TRuleTable table(kExclusionDaysTable);
    const std::vector<size_t> ids =
        table.Where([&](size_t id) { return table.Int(id, "FEndDate") < today; });
    for (size_t id : ids)
        table.Delete(id);
    if (!ids.empty())
        CommitTableChanges({&table});
    return static_cast<int>(ids.size());
}

int64_t MomentOf(double dateTime)
{
    // A fraction of a day is seldom exact in binary, so the product is rounded to the nearest
    // millisecond; cutting it off could lose one.
    return std::llround(dateTime * MsPerDay);
}

double DateTimeOf(int64_t moment)
{
    return static_cast<double>(moment) / MsPerDay;
}

std::string MomentText(int64_t moment)
{
    return FormatDateTime("dd.mm.yy hh:nn", DateTimeOf(moment));
}
