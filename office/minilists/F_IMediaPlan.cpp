/*
 * Keeps a calendar of minilist placements, with a row for each broadcast time and a column for
 * each day, and writes changes to it back to the station's tables. A cell holds an index into
 * Lists, or -1 when free, so Lists and the cells must come from the same Load. Load reads times,
 * lists, placements and content in that order; Toggle and Region then set or clear cells for the
 * list at CurrentIndex, through SetRoll and DesetRoll. Other methods edit the times themselves,
 * and the free functions work out a list's details and the period to show.
 */
#include "office/minilists/F_IMediaPlan.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/InfoBlocks.h"
#include "office/minilists/MinilistModel.h"
#include "office/minilists/MinilistWrites.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"

// Both ends count, so a period that starts and ends on the same day has 1 day. An End before Start
// gives zero or less, which ReadTimes has to allow for.
int TMediaPlan::Days() const
{
    return static_cast<int>(std::floor(End - Start + 1));
}

// A negative result means the list is not loaded; the readers skip the rows of such lists.
int TMediaPlan::Search(const std::string& name) const
{
    return SearchByName(Lists, name);
}

// The order matters: ReadTimes needs Start and End to size the cells, ReadBlocks needs the rows
// and lists to place into, and ReadContent needs the lists.
void TMediaPlan::Load(TDateTime start, TDateTime end, const TWarn& warn)
{
    // Whole days are kept, so that Start + column gives a date without a time of day.
    Start = std::floor(start);
    End = std::floor(end);
    ReadTimes();
    ReadBlockParm();
    ReadBlocks(warn);
    ReadContent();
    // Lists was built anew, so an index from an earlier load no longer holds; it is negative if
    // Current was not loaded.
    CurrentIndex = Search(Current);
    // Rows are hidden after the placements are read; hidden earlier, their times would be reported
    // as missing from the grid.
    if (Shown)
        std::erase_if(Rows, [this](const TMediaTime& row) { return !Shown(row); });
}

void TMediaPlan::ReadTimes()
{
    Rows.clear();
    TQuery q;
    q.SQL.Add("SELECT FTime, FWaitTime, FColor FROM " + Quoted(BlocksTimeTable()) +
              " ORDER BY FTime");
    q.Open();
    // The cells start free at -1. The clamp keeps a negative day count from becoming a huge vector
    // size.
    for (; !q.Eof(); q.Next())
        Rows.push_back({q.Fields(0).AsFloat(), q.Fields(1).AsFloat(), q.Fields(2).AsInteger(),
                        std::vector<int>(static_cast<size_t>(std::max(Days(), 0)), -1)});
}

void TMediaPlan::ReadBlockParm()
{
    Lists.clear();
    TQuery q;
    q.SQL.Add("SELECT FName, FCategory, FTypeBlock, FStartDate, FEndDate, FDenied FROM " +
              Quoted(BlockParmTable()) +
              " WHERE FTypeBlock <> 2 AND FTypeBlock <> 4 ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TInfoBlock b{q.Fields(0).AsString(),
                     q.Fields(1).AsString(),
                     q.Fields(2).AsInteger(),
                     q.Fields(3).AsFloat(),
                     MinilistActiveTo(q.Fields(4).AsFloat()),
                     q.Fields(5).AsInteger(),
                     {}};
        // The current list stays even when it is not active in the period. Others need an overlap
        // of at least one day: for days 10 to 20, a list active from 5 to 10 is kept and one from
        // 5 to 9 is dropped.
        if (b.Name == Current || (b.ActiveFrom <= End && b.ActiveTo >= Start))
            Lists.push_back(std::move(b));
    }
}

// The later list takes the cell even after a warning, and since ReadBlocks goes by name, the last
// name wins. The answer of warn is kept, so a false silences further double placement messages.
void TMediaPlan::Place(size_t row, int day, int list, const TWarn& warn)
{
    int& cell = Rows[row].Cells[size_t(day)];
    // The same list met twice in a cell is no clash.
    if (warnDouble_ && cell >= 0 && cell != list) {
        const std::string moment =
            FormatDateTime("hh:nn:ss mm.dd.yy", Start + day + Rows[row].Time);
        warnDouble_ = warn("На " + moment + " назначено 2 минилиста:\r" + Lists[size_t(cell)].Name +
                           " и " + Lists[size_t(list)].Name +
                           "\rОткорректируйте назначения! Продолжать вывод сообщений?");
    }
    cell = list;
}

// Adds placements to the cells but does not clear them, so the caller must hand over cells set to
// -1, as ReadTimes and the reread in Region do.
void TMediaPlan::ReadBlocks(const TWarn& warn)
{
    TQuery q;
    q.SQL.Add("SELECT FName, FDayOfWeek, FTime, FDate FROM " + Quoted(BlocksTable()) +
              " ORDER BY FName");
    q.Open();
    const int days = Days();
    for (; !q.Eof(); q.Next()) {
        const int list = Search(q.Fields(0).AsString());
        if (list < 0)
            continue;
        const TInfoBlock& b = Lists[size_t(list)];
        const double time = q.Fields(2).AsFloat();
        // Times are compared through TimeMs, since two doubles for the same clock time may differ
        // in their last bits.
        const auto row = std::find_if(Rows.begin(), Rows.end(), [&](const TMediaTime& r) {
            return TimeMs(r.Time) == TimeMs(time);
        });
        if (row == Rows.end()) {
            // An empty grid gives no warning, as otherwise the placements would be reported one
            // after another.
            if (warnMissing_ && !Rows.empty())
                warnMissing_ = warn(
                    "На время " + FormatDateTime("hh:nn:ss", time) + " назначен минилист " +
                    b.Name +
                    ".\rНо в сетке нет этого времени. Создайте это время и откорректируйте данные\r"
                    "Продолжить вывод сообщений?");
            continue;
        }
        const auto r = static_cast<size_t>(row - Rows.begin());
        if (IsWeeklyMinilist(b.Type)) {
            // Finds the first column with the row's weekday. If the period starts on weekday 2 and
            // the row has weekday 0, then 0 - 2 = -2 becomes 5, and columns 5, 12, 19 and so on
            // are filled.
            int first = q.Fields(1).AsInteger() - DayOfWeekMon0(Start);
            if (first < 0)
                first += 7;
            for (int d = first; d < days; d += 7) {
                const TDateTime date = Start + d;
                // Dates rise with d, so past ActiveTo the loop can end, while before ActiveFrom a
                // later week may still fit.
                if (date > b.ActiveTo)
                    break;
                if (date >= b.ActiveFrom)
                    Place(r, d, list, warn);
            }
        } else if (b.Type == mtAnnounce) {
            const TDateTime date = q.Fields(3).AsFloat();
            // A dated placement fills one column, and just when it lies in both the period and the
            // list's active dates.
            if (date >= Start && date <= End && date >= b.ActiveFrom && date <= b.ActiveTo)
                Place(r, static_cast<int>(std::floor(date - Start)), list, warn);
        }
    }
    // Missing times are reported during one pass; the rereads in Region run over rows already
    // thinned by Shown and stay quiet.
    warnMissing_ = false;
}

// The rows arrive by FNumber within a list, so appending them keeps the order of the content.
void TMediaPlan::ReadContent()
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Quoted(SetBlockTable()) + " ORDER BY FName, FNumber");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int list = Search(q.FieldByName("FName").AsString());
        if (list < 0)
            continue;
        // The table may lack the FDenied column; the value is then 0.
        TField* denied = q.FindField("FDenied");
        Lists[size_t(list)].Content.push_back({q.FieldByName("FRoll").AsString(),
                                               q.FieldByName("FKey").AsInteger(),
                                               denied ? denied->AsInteger() : 0});
    }
}

// White marks a free cell still to come, and 0x40FFFF a cell of the current list, past ones
// included. Grey covers the rest: outside the grid, outside the current list's active dates, taken
// by another list, or free but past.
int32_t TMediaPlan::CellColor(int day, int row) const
{
    if (Rows.empty() || row < 0 || row >= static_cast<int>(Rows.size()) || day < 0 || day >= Days())
        return 0xC0C0C0;
    const TDateTime date = Start + day;
    if (CurrentIndex >= 0) {
        const TInfoBlock& b = Lists[size_t(CurrentIndex)];
        if (date < b.ActiveFrom || date > b.ActiveTo)
            return 0xC0C0C0;
    }
    const int cell = Rows[size_t(row)].Cells[size_t(day)];
    if (cell < 0)
        return date + Rows[size_t(row)].Time > CurrentClock().NowDateTime() ? 0xFFFFFF : 0xC0C0C0;
    return cell == CurrentIndex ? 0x40FFFF : 0xC0C0C0;
}

int TMediaPlan::Total() const
{
    int total = 0;
    // Without this exit, an index of -1 would count the free cells.
    if (CurrentIndex < 0)
        return 0;
    for (const TMediaTime& row : Rows)
        total += static_cast<int>(std::count(row.Cells.begin(), row.Cells.end(), CurrentIndex));
    return total;
}

// A weekly row fills its weekday throughout the list's active dates, so one free cell is not
// enough: the same weekday is checked in the whole loaded period. Returns the first clash as a
// message, or an empty string. CurrentIndex must be valid.
std::string TMediaPlan::Collision(int row, int day) const
{
    const TInfoBlock& b = Lists[size_t(CurrentIndex)];
    const int weekday = DayOfWeekMon0(Start + day);
    for (int p = 0; p < Days(); ++p) {
        const TDateTime date = Start + p;
        if (date < b.ActiveFrom || DayOfWeekMon0(date) != weekday)
            continue;
        // Later dates are past the list's end too, so no clash can follow.
        if (date > b.ActiveTo)
            return {};
        // A cell of the current list itself counts as taken here as well.
        const int cell = Rows[size_t(row)].Cells[size_t(p)];
        if (cell >= 0)
            return "Одновременное назначение " + FormatDateTime("dd.mm.yyyy", date) + " с блоком " +
                   Lists[size_t(cell)].Name +
                   "\rОткорректируйте даты активности блоков. Назначение отвергнуто!";
    }
    return {};
}

// Fills free cells from the given day on and returns an empty string or the reason for refusing.
// An announcement with `every` set takes each step-th free day: from column 3 with step 2 in 10
// days that is 3, 5, 7 and 9. A weekly list gets one row. The caller has already checked the
// indexes, ActiveFrom and the current time.
std::string TMediaPlan::SetRoll(int row, int day, bool every, int step)
{
    const TInfoBlock& b = Lists[size_t(CurrentIndex)];
    // A step of 0 would keep the loop on one day for good.
    step = std::max(step, 1);
    for (int d = day; d < Days(); d += step) {
        const TDateTime date = Start + d;
        if (date > b.ActiveTo)
            break;
        if (Rows[size_t(row)].Cells[size_t(d)] >= 0)
            continue;
        // An announcement row touches one date, whose cell was just found free, so it needs no
        // weekday check.
        if (b.Type != mtAnnounce) {
            if (std::string error = Collision(row, d); !error.empty())
                return error;
        }
        TQuery q;
        if (b.Type == mtAnnounce) {
            // FDayOfWeek 7 marks a dated row; weekly rows have a real weekday below 7, and
            // DeleteTimeQuestion tells them apart by this.
            q.SQL.Add("INSERT INTO " + Quoted(BlocksTable()) +
                      " (FName, FDate, FDayOfWeek, FTime) VALUES (:name, :date, 7, :time)");
            q.ParamByName("date").SetAsDate(date);
        } else if (IsWeeklyMinilist(b.Type)) {
            q.SQL.Add("INSERT INTO " + Quoted(BlocksTable()) +
                      " (FName, FDayOfWeek, FTime) VALUES (:name, :weekday, :time)");
            q.ParamByName("weekday").SetAsInteger(DayOfWeekMon0(date));
        } else {
            // Lists of other types have no kind of placement to write.
            break;
        }
        q.ParamByName("name").SetAsString(b.Name);
        q.ParamByName("time").SetAsTime(Rows[size_t(row)].Time);
        q.ExecSQL();
        // Just this day's cell is set; the other weeks of a weekly row appear when the placements
        // are read again.
        Rows[size_t(row)].Cells[size_t(d)] = CurrentIndex;
        if (b.Type != mtAnnounce || !every)
            break;
    }
    return {};
}

// The counterpart of SetRoll: deletes the placement and, if the list has scheduled groups, their
// schedule rows at that time. It passes over cells that do not belong to the current list, and a
// weekly list stops after one deletion.
void TMediaPlan::DesetRoll(int row, int day, bool every, int step)
{
    const TInfoBlock& b = Lists[size_t(CurrentIndex)];
    // Keys above 127 belong to scheduled groups, such as 132 = 128 + 4; without one, the schedule
    // table is left alone.
    const bool scheduled = std::any_of(b.Content.begin(), b.Content.end(),
                                       [](const TInfoBlockItem& i) { return i.Key > 127; });
    const double time = Rows[size_t(row)].Time;
    step = std::max(step, 1);
    for (int d = day; d < Days(); d += step) {
        const TDateTime date = Start + d;
        if (date > b.ActiveTo)
            break;
        if (Rows[size_t(row)].Cells[size_t(d)] != CurrentIndex)
            continue;
        const bool weekly = IsWeeklyMinilist(b.Type);
        if (scheduled) {
            // Weekly: the rows of that weekday at that time on any date go with the placement.
            TQuery q;
            q.SQL.Add("SELECT FDate FROM " + Quoted(BlockShedTable()) +
                      " WHERE FName = :name AND FTime = :time");
            q.ParamByName("name").SetAsString(b.Name);
            q.ParamByName("time").SetAsTime(time);
            q.Open();
            // The weekday of a stored date is worked out here rather than in SQL, so the matching
            // dates are gathered first and deleted by value afterwards.
            std::vector<double> dates;
            for (; !q.Eof(); q.Next())
                if (weekly ? DayOfWeekMon0(q.Fields(0).AsFloat()) == DayOfWeekMon0(date)
                           : q.Fields(0).AsFloat() == date)
                    dates.push_back(q.Fields(0).AsFloat());
            // With no dates the list would be empty, and "IN ()" is not valid standard SQL.
            if (!dates.empty()) {
                std::string list;
                // Builds one parameter name per date; two dates give ":d0, :d1".
                for (size_t i = 0; i < dates.size(); ++i)
                    list += (i ? ", :d" : ":d") + std::to_string(i);
                TQuery del;
                del.SQL.Add("DELETE FROM " + Quoted(BlockShedTable()) +
                            " WHERE FName = :name AND FTime = :time AND FDate IN (" + list + ")");
                del.ParamByName("name").SetAsString(b.Name);
                del.ParamByName("time").SetAsTime(time);
                for (size_t i = 0; i < dates.size(); ++i)
                    del.ParamByName("d" + std::to_string(i)).SetAsDate(dates[i]);
                del.ExecSQL();
            }
        }
        TQuery q;
        // A weekly placement is one row per weekday, so deleting it clears that weekday on other
        // dates too.
        q.SQL.Add("DELETE FROM " + Quoted(BlocksTable()) +
                  " WHERE FName = :name AND FTime = :time AND " +
                  (weekly ? "FDayOfWeek = :weekday" : "FDate = :date"));
        q.ParamByName("name").SetAsString(b.Name);
        q.ParamByName("time").SetAsTime(time);
        if (weekly)
            q.ParamByName("weekday").SetAsInteger(DayOfWeekMon0(date));
        else
            q.ParamByName("date").SetAsDate(date);
        q.ExecSQL();
        Rows[size_t(row)].Cells[size_t(d)] = -1;
        if (b.Type != mtAnnounce || !every)
            break;
    }
}

// Clicks outside the grid, without a current list, outside the active dates or on a past moment
// are ignored with an empty result. A cell held by another list gives a message and stays as it
// is.
std::string TMediaPlan::Toggle(int row, int day, bool every, int step)
{
    if (row < 0 || row >= static_cast<int>(Rows.size()) || day < 0 || day >= Days() ||
        CurrentIndex < 0)
        return {};
    const TInfoBlock& b = Lists[size_t(CurrentIndex)];
    const TDateTime date = Start + day;
    if (date < b.ActiveFrom || date > b.ActiveTo)
        return {};
    if (date + Rows[size_t(row)].Time < CurrentClock().NowDateTime())
        return {};
    const int cell = Rows[size_t(row)].Cells[size_t(day)];
    if (cell >= 0 && cell != CurrentIndex)
        return "Блок занят минилистом " + Lists[size_t(cell)].Name;
    // The placements and their schedule rows change together or not at all.
    const THeldTables held({BlocksTable(), BlockShedTable()});
    // What remains is a free cell to fill or the list's own cell to clear.
    if (cell < 0)
        return SetRoll(row, day, every, step);
    DesetRoll(row, day, every, step);
    return {};
}

// Sets free cells or clears the current list's own cells in a rectangle, passing over cells of
// other lists, past moments and inactive dates. A refusal does not stop the run; the messages are
// collected and returned.
std::vector<std::string> TMediaPlan::Region(bool set, int firstRow, int lastRow, int firstDay,
                                            int lastDay)
{
    std::vector<std::string> messages;
    if (CurrentIndex < 0 || Rows.empty())
        return messages;
    // This reference stays valid through the run, because the reread refills the cells but does
    // not rebuild Lists.
    const TInfoBlock& b = Lists[size_t(CurrentIndex)];
    // The rectangle is cut to the grid; one that lies wholly outside leaves first above last, and
    // the loops do nothing.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, static_cast<int>(Rows.size()) - 1);
    firstDay = std::max(firstDay, 0);
    lastDay = std::min(lastDay, Days() - 1);
    // Taken once, so that the whole rectangle is judged by the same moment.
    const TDateTime now = CurrentClock().NowDateTime();
    // Placements read again between days: a weekly row written on one day fills its weekday.
    auto reread = [this] {
        // The cells must be emptied first, or removed placements would stay visible, as ReadBlocks
        // just adds.
        for (TMediaTime& row : Rows)
            std::fill(row.Cells.begin(), row.Cells.end(), -1);
        ReadBlocks([](const std::string&) { return true; });
    };
    std::vector<TSnapshot> snapshots(2);
    // The snapshots cover the rows of this one list, which are the ones SetRoll and DesetRoll
    // change.
    for (TSnapshot& s : snapshots)
        s.Where = "FName = " + s.Params.Text(b.Name);
    snapshots[0].Table = BlocksTable();
    snapshots[1].Table = BlockShedTable();
    WriteAtomically(snapshots, [&] {
        for (int d = firstDay; d <= lastDay; ++d) {
            const TDateTime date = Start + d;
            if (date < b.ActiveFrom || date > b.ActiveTo)
                continue;
            for (int r = firstRow; r <= lastRow; ++r) {
                if (date + Rows[size_t(r)].Time < now)
                    continue;
                const int cell = Rows[size_t(r)].Cells[size_t(d)];
                if (set && cell < 0) {
                    // The loops visit the cells themselves, so each call handles a single day.
                    std::string error = SetRoll(r, d, false, 1);
                    // The message names the date and the other list but not the time, so two rows
                    // that clash alike give the same text, which is kept once.
                    if (!error.empty() &&
                        std::find(messages.begin(), messages.end(), error) == messages.end())
                        messages.push_back(std::move(error));
                } else if (!set && cell == CurrentIndex) {
                    DesetRoll(r, d, false, 1);
                }
            }
            // Once a weekly list is set on column 3, column 10 must show it as well. Otherwise
            // SetRoll would be called for column 10, and Collision would refuse it because of the
            // list's own cell in column 3.
            reread();
        }
    });
    return messages;
}

// Looks at the loaded rows, not at the table. AddTime, ChangeTime and DeleteTime do not touch the
// rows, so their effect shows here after the next Load.
bool TMediaPlan::IsNewTime(double time) const
{
    return std::none_of(Rows.begin(), Rows.end(),
                        [time](const TMediaTime& r) { return TimeMs(r.Time) == TimeMs(time); });
}

namespace {

// Runs a statement whose only parameters are the named times and values.
void ExecWithTimes(const std::string& sql,
                   std::initializer_list<std::pair<const char*, double>> times,
                   std::initializer_list<std::pair<const char*, int64_t>> values = {})
{
    TQuery q;
    q.SQL.Add(sql);
    for (const auto& [name, time] : times)
        q.ParamByName(name).SetAsTime(time);
    for (const auto& [name, value] : values)
        q.ParamByName(name).SetAsInteger(value);
    q.ExecSQL();
}

}  // namespace

// Returns a message and writes nothing if the time is already in the grid.
std::string TMediaPlan::AddTime(double time, double wait, int32_t color)
{
    if (!IsNewTime(time))
        return "Время " + DayTimeToText(1, time) + " уже существует";
    ExecWithTimes("INSERT INTO " + Quoted(BlocksTimeTable()) +
                      " (FTime, FWaitTime, FColor) VALUES (:time, :wait, :color)",
                  {{"time", time}, {"wait", wait}}, {{"color", color}});
    return {};
}

namespace {

// Snapshots of the rows at the given times of each minilist time table, in the order of
// `tables`.
std::vector<TSnapshot> TimeSnapshots(const std::vector<std::string>& tables,
                                     std::initializer_list<double> times)
{
    std::vector<TSnapshot> snapshots;
    for (const std::string& table : tables) {
        TSnapshot s;
        s.Table = table;
        // Two times give a condition of the form "FTime = a OR FTime = b", with the values held in
        // that snapshot's own parameters.
        for (double time : times)
            s.Where += (s.Where.empty() ? "FTime = " : " OR FTime = ") + s.Params.Time(time);
        snapshots.push_back(std::move(s));
    }
    return snapshots;
}

}  // namespace

// Rows leave the old time and arrive at the new one, so the snapshots cover both. The three writes
// follow the order of the tables in the snapshots; keep them in step.
void TMediaPlan::ChangeTime(double old, double time, double wait, int32_t color)
{
    // The time row, its schedule rows and its placements move together or not at all.
    std::vector<TSnapshot> snapshots =
        TimeSnapshots({BlocksTimeTable(), BlockShedTable(), BlocksTable()}, {old, time});
    const bool missing = IsNewTime(old);
    WriteAtomically(
        snapshots,
        {[&] {
             // Placements may stand at a time that has no row in the grid. The time row is then
             // inserted, and the rows at the old time still move to it.
             if (missing)
                 ExecWithTimes("INSERT INTO " + Quoted(BlocksTimeTable()) +
                                   " (FTime, FWaitTime, FColor) VALUES (:time, :wait, :color)",
                               {{"time", time}, {"wait", wait}}, {{"color", color}});
             else
                 ExecWithTimes("UPDATE " + Quoted(BlocksTimeTable()) +
                                   " SET FTime = :time, FWaitTime = :wait, FColor = :color"
                                   " WHERE FTime = :old",
                               {{"time", time}, {"wait", wait}, {"old", old}}, {{"color", color}});
         },
         [&] {
             ExecWithTimes(
                 "UPDATE " + Quoted(BlockShedTable()) + " SET FTime = :time WHERE FTime = :old",
                 {{"time", time}, {"old", old}});
         },
         [&] {
             ExecWithTimes(
                 "UPDATE " + Quoted(BlocksTable()) + " SET FTime = :time WHERE FTime = :old",
                 {{"time", time}, {"old", old}});
         }});
}

// Changes the table and the matching loaded rows together, so the grid is right without a new
// Load.
void TMediaPlan::ChangeWait(double time, double wait)
{
    ExecWithTimes(
        "UPDATE " + Quoted(BlocksTimeTable()) + " SET FWaitTime = :wait WHERE FTime = :time",
        {{"time", time}, {"wait", wait}});
    for (TMediaTime& row : Rows)
        if (TimeMs(row.Time) == TimeMs(time))
            row.Wait = wait;
}

// Works like ChangeWait, for the colour of the row.
void TMediaPlan::SetTimeColor(double time, int32_t color)
{
    ExecWithTimes(
        "UPDATE " + Quoted(BlocksTimeTable()) + " SET FColor = :color WHERE FTime = :time",
        {{"time", time}}, {{"color", color}});
    for (TMediaTime& row : Rows)
        if (TimeMs(row.Time) == TimeMs(time))
            row.Color = color;
}

// An empty result means nothing is placed at this time and there is nothing to ask. With several
// placements, the text names the first row returned.
std::string TMediaPlan::DeleteTimeQuestion(double time) const
{
    TQuery q;
    q.SQL.Add("SELECT FName, FDayOfWeek, FDate FROM " + Quoted(BlocksTable()) +
              " WHERE FTime = :time");
    q.ParamByName("time").SetAsTime(time);
    q.Open();
    if (q.Eof())
        return {};
    // A value below 7 is a weekday to name; 7 marks a dated row, whose FDate is shown instead.
    const int weekday = q.Fields(1).AsInteger();
    const std::string when =
        weekday < 7 ? DayName(weekday) : FormatDateTime("dd.mm.yyyy", q.Fields(2).AsFloat());
    return "На выбранное время назначен блок " + q.Fields(0).AsString() + " в " + when +
           "\rВы действительно хотите удалить назначение?";
}

// Deletes without asking, so a caller that wants consent gets the text from DeleteTimeQuestion
// first.
void TMediaPlan::DeleteTime(double time)
{
    // The schedule rows, the placements and the time row go together or not at all.
    const std::vector<std::string> tables{BlockShedTable(), BlocksTable(), BlocksTimeTable()};
    std::vector<TSnapshot> snapshots = TimeSnapshots(tables, {time});
    std::vector<std::function<void()>> writes;
    // The lambdas keep a reference to the table name, so `table` must refer into `tables`, which
    // outlives the writes; a copy made per loop pass would be gone by then.
    for (const std::string& table : tables)
        writes.emplace_back([&table, time] {
            ExecWithTimes("DELETE FROM " + Quoted(table) + " WHERE FTime = :time",
                          {{"time", time}});
        });
    WriteAtomically(snapshots, writes);
}

// Builds the display texts of a list: one line per element, and a summary line whose length is the
// sum of the element lengths. Lengths of 30 and 20 give a total of 50; an empty list gives 0.
TListDetails ListDetails(const TInfoBlock& list)
{
    TListDetails details;
    double total = 0;
    for (const TInfoBlockItem& item : list.Content) {
        const double length = GetGroupMeanLength(item.Key, item.Roll);
        total += length;
        details.Elements.push_back({ContentElementCaption({item.Roll, item.Key}),
                                    ElementTypeCaption(KeyElementType(item.Key)),
                                    ElementModeCaption(item.Key), DayTimeToText(6, length)});
    }
    details.List = {list.Name, list.Category,
                    FormatDateTime("dd.mm.yyyy", MinilistActiveFrom(list.ActiveFrom)) + "-" +
                        FormatDateTime("dd.mm.yyyy", list.ActiveTo),
                    DayTimeToText(6, total)};
    return details;
}

namespace {

// Adds the length of the start's own month: 10 March + 31 days is 10 April, while 31 January in a
// common year gives 3 March.
TDateTime MonthFrom(TDateTime start)
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(start, year, month, day);
    return start + DaysInAMonth(year, month);
}

}  // namespace

// Without a list the period is a month from the day. With one it is cut to the active dates: for 5
// March and a list active from 10 to 20 March, the start moves to 10 March and the end, first 10
// April, becomes 20 March.
TPlanPeriod PeriodFromDay(const TInfoBlock* list, TDateTime day)
{
    TPlanPeriod period;
    period.Start = list ? std::max(day, list->ActiveFrom) : day;
    period.End = MonthFrom(period.Start);
    if (list)
        period.End = std::min(period.End, list->ActiveTo);
    return period;
}

// Gives the period from an announcement's first placement to its last, or a month from the first
// if `whole` is false. When Warning is filled, the dates were not worked out, so check it before
// using them.
TPlanPeriod CampaignPeriod(const TInfoBlock& list, bool whole)
{
    TPlanPeriod period;
    if (list.Type != mtAnnounce) {
        period.Warning = "Применимо только для промо-анонсов";
        return period;
    }
    TQuery q;
    q.SQL.Add("SELECT FDate FROM " + Quoted(BlocksTable()) + " WHERE FName = :Name ORDER BY FDate");
    q.ParamByName("Name").SetAsString(list.Name);
    q.Open();
    if (q.IsEmpty()) {
        period.Warning = "Назначения минилиста " + list.Name + " отсутствуют!";
        return period;
    }
    period.Start = q.FieldByName("FDate").AsDateTime();
    // The rows are sorted by date, so the first is the start and the last one read is the end; a
    // single placement makes both the same.
    TDateTime last = period.Start;
    for (; !q.Eof(); q.Next())
        last = q.FieldByName("FDate").AsDateTime();
    period.End = whole ? last : MonthFrom(period.Start);
    return period;
}
