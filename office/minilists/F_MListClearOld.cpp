/*
 * Removes what old minilists leave in the tables: parameter rows of ended lists, schedule rows
 * before a chosen day, and grid times that no placement uses. The counters and the two Load
 * functions only read; the deletions go through Exec. ClearSchedulesAndLists gathers the ended
 * lists and hands them to ClearLists, which asks StillNamedBy for a reason to keep each one and
 * passes the rest to ClearSets, which asks again with its tables held. Day limits are exclusive,
 * so a row dated on the limit itself stays. CompactGrid works apart from this, on times of day.
 */
#include "office/minilists/F_MListClearOld.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "office/minilists/MinilistModel.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"

namespace {

// Turns a time of day into a second count that can serve as a map key. Adding 0.5 before the floor
// rounds to the nearest second, so 10/24 and a value a hair below it both give 36000.
int64_t WholeSeconds(double time)
{
    return static_cast<int64_t>(std::floor(time * 86400.0 + 0.5));
}

TDateTime Today()
{
    return std::floor(CurrentClock().NowDateTime());
}

// The SQL text goes in before bind is called, because the callbacks set parameters by the names
// used in it. The result is the number of rows touched, which the clean-up reports as its counts.
int Exec(const std::string& sql, const std::function<void(TQuery&)>& bind)
{
    TQuery q;
    q.SQL.Add(sql);
    bind(q);
    q.ExecSQL();
    return q.RowsAffected();
}

}  // namespace

TDateTime OneMonthBefore(TDateTime date)
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    // The month length comes from today, not from the date passed in. On 15.03.2026 the month
    // steps back to February, 28 days, so that day gives 15.02.2026; in January the step leads to
    // December of the year before.
    DecodeDate(Today(), year, month, day);
    if (--month < 1) {
        month = 12;
        --year;
    }
    return date - DaysInAMonth(year, month);
}

void CountScheduleRows(TScheduleCounters& counters, TDateTime reference)
{
    counters = {};
    const TDateTime today = Today();
    if (reference < 1)
        reference = today;
    // The month boundary is taken from today, whatever the reference is.
    const TDateTime boundary = OneMonthBefore(today);
    TQuery q;
    q.SQL.Add("SELECT FDate FROM " + Quoted(BlockShedTable()));
    q.UniDirectional = true;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        ++counters.Total;
        const double date = q.Fields(0).AsFloat();
        // The tests go from the latest day back, so each row lands in exactly one of the three
        // counters. With 15.03.2026 as both today and reference, a row of 15.03 is future, one of
        // 15.02 is past month and one of 14.02 is older.
        if (date >= reference)
            ++counters.Future;
        else if (date >= boundary)
            ++counters.PastMonth;
        else
            ++counters.OlderThanMonth;
    }
    TQuery lists;
    lists.SQL.Add("SELECT COUNT(*) FROM " + Quoted(BlockParmTable()) +
                  " WHERE FEndDate >= :unset AND FEndDate < :reference");
    // End dates below this limit mean "not set". A null end date fails the comparison too, so
    // neither kind is counted as finished.
    lists.ParamByName("unset").SetAsDate(kUnsetEndBefore);
    lists.ParamByName("reference").SetAsDate(reference);
    lists.Open();
    counters.FinishedLists = lists.Fields(0).AsInteger();
}

bool ManyOldSchedules(const TScheduleCounters& counters)
{
    // Either limit is enough alone: 31 older rows together with 255 from the past month still give
    // false.
    return counters.Total != 0 && (counters.OlderThanMonth >= 32 || counters.PastMonth >= 256);
}

std::vector<TFinishedList> LoadFinishedLists(TDateTime before)
{
    TQuery q;
    q.SQL.Add("SELECT FName, FCategory, FTypeBlock, FEndDate FROM " + Quoted(BlockParmTable()) +
              " WHERE FEndDate >= :unset AND FEndDate < :before");
    // A list whose end was never set runs on: it is never finished.
    q.ParamByName("unset").SetAsDate(kUnsetEndBefore);
    q.ParamByName("before").SetAsDate(before);
    q.Open();
    std::vector<TFinishedList> lists;
    for (; !q.Eof(); q.Next())
        lists.push_back({true, q.Fields(0).AsString(), q.Fields(1).AsString(),
                         q.Fields(2).AsInteger(), q.Fields(3).AsFloat()});
    return lists;
}

std::vector<TPastSchedule> LoadPastSchedules(TDateTime before)
{
    TQuery q;
    q.SQL.Add("SELECT FName, FDate FROM " + Quoted(BlockShedTable()) +
              " WHERE FDate < :before ORDER BY FName");
    q.ParamByName("before").SetAsDate(before);
    q.Open();
    std::vector<TPastSchedule> entries;
    for (; !q.Eof(); q.Next()) {
        const std::string name = q.Fields(0).AsString();
        if (name.empty())
            continue;
        const double date = q.Fields(1).AsFloat();
        // ORDER BY FName brings a list's rows together, so comparing with the last entry is enough
        // to group them. A new entry starts at count 0 because the lines below count its first row
        // as well: rows of 10.03 and 03.03 end as count 2, first 03.03, last 10.03.
        if (entries.empty() || entries.back().Name != name) {
            entries.push_back({true, name, 0, date, date});
        }
        TPastSchedule& e = entries.back();
        ++e.Count;
        e.First = std::min(e.First, date);
        e.Last = std::max(e.Last, date);
    }
    return entries;
}

// Asks three tables in turn and returns the first hit as words for the message; later tables are
// then not queried.
std::string StillNamedBy(const std::string& name)
{
    auto any = [&name](const std::string& sql, bool withToday) {
        TQuery q;
        q.SQL.Add(sql);
        q.ParamByName("name").SetAsString(name);
        // The template query has no :today parameter, so the date is bound only where the SQL
        // names it.
        if (withToday)
            q.ParamByName("today").SetAsDate(Today());
        q.Open();
        return !q.Eof();
    };
    // Only dated placements, day 7, hold a list, and one for today still does. A weekly placement
    // does not keep an ended list.
    if (any("SELECT FName FROM " + Quoted(BlocksTable()) +
                " WHERE FName = :name AND FDayOfWeek = 7 AND FDate >= :today",
            true))
        return "назначение на будущий день";
    if (any("SELECT FName FROM " + Quoted(BlockShedTable()) +
                " WHERE FName = :name AND FDate >= :today",
            true))
        return "расписание на будущий день";
    // Templates are matched without a date, so a list named in either column is held for as long
    // as the template names it.
    if (any("SELECT FName FROM " + Quoted(AdvShapeTable()) + " WHERE FAnn = :name OR FAnn2 = :name",
            false))
        return "шаблон рекламного блока";
    return {};
}

bool ClearSets(const std::string& name)
{
    // The list's row and its schedule go together, and nothing names it anew meanwhile.
    const THeldTables held({BlockParmTable(), BlockShedTable()});
    // Asked here as well, with the tables held, so that a direct call obeys the rule too and a
    // schedule row added since ClearLists looked still counts.
    if (!StillNamedBy(name).empty())
        return false;
    auto byName = [&name](TQuery& q) { q.ParamByName("name").SetAsString(name); };
    Exec("DELETE FROM " + Quoted(BlockParmTable()) + " WHERE FName = :name", byName);
    Exec("DELETE FROM " + Quoted(BlockShedTable()) + " WHERE FName = :name", byName);
    return true;
}

void ClearShed(const std::string& name, TDateTime before)
{
    Exec("DELETE FROM " + Quoted(BlockShedTable()) +
             " WHERE (FName = :name OR FName = \"\") AND FDate < :before",
         [&](TQuery& q) {
             q.ParamByName("name").SetAsString(name);
             q.ParamByName("before").SetAsDate(before);
         });
}

TCleanupResult ClearLists(const std::vector<std::string>& names)
{
    TCleanupResult result;
    for (const std::string& name : names) {
        const std::string reason = StillNamedBy(name);
        if (!reason.empty())
            result.ListsKept.push_back(name + " (" + reason + ")");
        else if (ClearSets(name))
            result.ListsDeleted.push_back(name);
    }
    return result;
}

TCleanupResult ClearSchedulesAndLists(TDateTime before)
{
    // Schedule rows go first because StillNamedBy counts those from today on. If the chosen day is
    // five days ahead, a row two days ahead is deleted here and no longer keeps its list.
    const int deleted = Exec("DELETE FROM " + Quoted(BlockShedTable()) + " WHERE FDate < :before",
                             [&](TQuery& q) { q.ParamByName("before").SetAsDate(before); });
    // Null and unset end dates become the "never ends" date, so these lists stay outside the
    // finished ones loaded next.
    Exec("UPDATE " + Quoted(BlockParmTable()) +
             " SET FEndDate = :never WHERE FEndDate IS NULL OR FEndDate < :unset",
         [](TQuery& q) {
             q.ParamByName("never").SetAsDate(kNeverEnds);
             q.ParamByName("unset").SetAsDate(kUnsetEndBefore);
         });
    std::vector<std::string> names;
    for (const TFinishedList& list : LoadFinishedLists(before))
        names.push_back(list.Name);
    TCleanupResult result = ClearLists(names);
    result.SchedulesDeleted = deleted;
    return result;
}

std::string KeptListsMessage(const TCleanupResult& result)
{
    if (result.ListsKept.empty())
        return {};
    std::string text = "Не удалены завершенные минилисты, на которые еще ссылаются:";
    for (const std::string& kept : result.ListsKept)
        text += "\n" + kept;
    return text;
}

TGridCompaction CompactGrid(bool deleteWrong)
{
    struct TGridTime {
        bool Used = false;
        std::vector<double> Stored;  // the rows' own values, deleted by exact equality
    };
    // Grid times and placements are matched by whole second, so tiny differences between stored
    // fractions do not make a used time look unused.
    std::map<int64_t, TGridTime> used;
    {
        TQuery q;
        q.SQL.Add("SELECT FTime FROM " + Quoted(BlocksTimeTable()));
        q.Open();
        for (; !q.Eof(); q.Next())
            used[WholeSeconds(q.Fields(0).AsFloat())].Stored.push_back(q.Fields(0).AsFloat());
    }
    TGridCompaction result;
    std::vector<double> wrong;
    {
        TQuery q;
        q.SQL.Add("SELECT FTime FROM " + Quoted(BlocksTable()));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const double time = q.Fields(0).AsFloat();
            const auto it = used.find(WholeSeconds(time));
            if (it != used.end())
                it->second.Used = true;
            else if (deleteWrong)
                wrong.push_back(time);
        }
    }
    // Each set of rows goes in one statement, so the grid and the placements never stand half
    // compacted.
    auto deleteTimes = [](const std::string& table, const std::vector<double>& times) {
        // An empty IN list is not valid SQL, so nothing is run. Two times give ":t0, :t1", and the
        // callback binds them under the same numbers.
        if (times.empty())
            return 0;
        std::string list;
        for (size_t i = 0; i < times.size(); ++i)
            list += (i ? ", :t" : ":t") + std::to_string(i);
        return Exec("DELETE FROM " + Quoted(table) + " WHERE FTime IN (" + list + ")",
                    [&](TQuery& q) {
                        for (size_t i = 0; i < times.size(); ++i)
                            q.ParamByName("t" + std::to_string(i)).SetAsTime(times[i]);
                    });
    };
    // Many placements can share one wrong time; dropping repeats leaves one parameter per time,
    // while the returned count is still of rows.
    std::sort(wrong.begin(), wrong.end());
    wrong.erase(std::unique(wrong.begin(), wrong.end()), wrong.end());
    result.WrongPlacements = deleteTimes(BlocksTable(), wrong);
    std::vector<double> unused;
    // A second is used or unused as a whole: when no placement falls on it, all the values stored
    // for it go.
    for (const auto& [seconds, time] : used)
        if (!time.Used)
            unused.insert(unused.end(), time.Stored.begin(), time.Stored.end());
    result.TimesDeleted = deleteTimes(BlocksTimeTable(), unused);
    return result;
}

std::string CompactionMessage(const TGridCompaction& r)
{
    const std::string n = std::to_string(r.TimesDeleted);
    const std::string w = std::to_string(r.WrongPlacements);
    if (r.TimesDeleted > 0 && r.WrongPlacements > 0)
        return "Сетка оптимизирована. Удалено " + n + " записей и " + w + " неверных назначений.";
    if (r.TimesDeleted > 0)
        return "Сетка оптимизирована. Удалено " + n + " записей.";
    if (r.WrongPlacements > 0)
        return "Удалено " + w + " неверных назначений.";
    return "В сетке нет неиспользуемых времен.";
}
