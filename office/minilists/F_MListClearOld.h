#pragma once

// What the clean-up of old minilists removes: minilists whose period ended, schedule rows
// dated before a chosen day, and air times no placement uses. A finished list that a future
// dated placement, a future schedule row or an advertising block template still names is
// never removed: it is kept and named in the answer.

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

// Schedule rows and finished lists counted against a reference day.
struct TScheduleCounters {
    int Total = 0;
    int OlderThanMonth = 0;
    int PastMonth = 0;
    int Future = 0;
    int FinishedLists = 0;
};

// The date less the number of days of the month before the current month.
TDateTime OneMonthBefore(TDateTime date);
// Counts against the reference, today when it is below 1.
void CountScheduleRows(TScheduleCounters& counters, TDateTime reference);
// True when the counters call for the blinking hint of the main window.
bool ManyOldSchedules(const TScheduleCounters& counters);

struct TFinishedList {
    bool Ticked = true;
    std::string Name;
    std::string Category;
    int Type = 0;
    TDateTime EndDate = 0;
};
struct TPastSchedule {
    bool Ticked = true;
    std::string Name;
    int Count = 0;
    TDateTime First = 0;
    TDateTime Last = 0;
};

// The lists whose end date lies before the day.
std::vector<TFinishedList> LoadFinishedLists(TDateTime before);
// The schedule rows before the day, one entry per minilist (rows without a name left out).
std::vector<TPastSchedule> LoadPastSchedules(TDateTime before);

// What still names a list from today on: a dated placement, a schedule row or an advertising
// block template; empty when nothing does.
std::string StillNamedBy(const std::string& name);
// Removes a finished list's parameter row and schedule rows (content and placements stay);
// false, and nothing removed, when it is still named.
bool ClearSets(const std::string& name);
// Deletes the schedule rows of the list (and those without a name) before the day.
void ClearShed(const std::string& name, TDateTime before);

struct TCleanupResult {
    int SchedulesDeleted = 0;
    std::vector<std::string> ListsDeleted;
    std::vector<std::string> ListsKept;  // finished but still named: "name (what names it)"
};
// "Удалить расписания и листы": every schedule row before the day; unset end dates repaired
// to 31.12.2099; then every list that ended before the day, as ClearSets.
TCleanupResult ClearSchedulesAndLists(TDateTime before);
// ClearSets for every named list.
TCleanupResult ClearLists(const std::vector<std::string>& names);
// The text that tells which finished lists were kept; empty when none.
std::string KeptListsMessage(const TCleanupResult& result);

struct TGridCompaction {
    int TimesDeleted = 0;
    int WrongPlacements = 0;
};
// Deletes the air times no placement uses and, with `deleteWrong`, the placements on times
// that are not in the grid.
TGridCompaction CompactGrid(bool deleteWrong);
std::string CompactionMessage(const TGridCompaction& result);
