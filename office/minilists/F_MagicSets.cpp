/*
 * Plans and writes a mass placement of rolls on a schedule's grid. Candidates lists the moments
 * that pass the day, time and colour choices; Plan matches them to the schedule's cells, applies
 * the three modes and takes a roll from NextRoll for each cell that remains. Write then stores the
 * plan in the two tables as one unit. The rotation state is shared by Plan and NextRoll and is
 * reset at the start of each plan. CheckParameters belongs before Plan, which does not repeat its
 * checks.
 */
#include "office/minilists/F_MagicSets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "office/minilists/F_MediaShedule.h"
#include "office/minilists/MinilistModel.h"
#include "office/minilists/MinilistWrites.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "shared/ZMSetIni.h"

namespace {

// "(FTime = :t AND <column> IN (…)) OR …" over the values grouped by time.
std::string ByTime(TStatement& s, const std::map<int64_t, std::vector<int64_t>>& byTime,
                   const std::string& column, bool dates)
{
    // The values are registered in `s` while the text is built, so the text is usable only with
    // that statement or a copy of it. An empty map gives an empty string, which is no valid
    // condition by itself.
    std::string sql;
    for (const auto& [ms, values] : byTime) {
        // The keys are whole milliseconds and go back to a fraction of a day here: 36000000 /
        // 86400000 is 10:00.
        sql += std::string(sql.empty() ? "" : " OR ") +
               "(FTime = " + s.Time(static_cast<double>(ms) / 86400000.0) + " AND " + column +
               " IN (";
        for (size_t i = 0; i < values.size(); ++i)
            sql += (i ? ", " : "") +
                   (dates ? s.Date(static_cast<double>(values[i])) : s.Int(values[i]));
        sql += "))";
    }
    return sql;
}

}  // namespace

TMassPlacement::TMassPlacement(std::string name, int listType, int elementType)
    : name_(std::move(name)), listType_(listType), elementType_(elementType)
{}

void TMassPlacement::AddTime(int32_t color, bool checked, double time)
{
    Times.push_back({color, checked, true, time});
    // The start values 1.0 and 0.0 are the far ends of a day, so the first time replaces both
    // limits: after 10:00 alone, both are 10:00.
    minTime_ = std::min(minTime_, time);
    maxTime_ = std::max(maxTime_, time);
}

// The index must lie within Colors. Times are found by the colour's value, so a time whose colour
// differs from this entry keeps its state.
void TMassPlacement::SetColorChecked(size_t index, bool checked)
{
    TMagicColor& colour = Colors[index];
    colour.Checked = checked;
    for (TMagicTime& time : Times)
        if (time.Color == colour.Color) {
            time.Enabled = checked;
            time.Checked = false;
        }
}

void TMassPlacement::SelectTotal(std::vector<bool>& checked, const std::vector<bool>& enabled)
{
    // The decision is made over the whole list before anything changes. With items 1 and 2 enabled
    // and only item 1 checked, the first call checks both and a second call clears both. Disabled
    // items have no say and end unchecked. `enabled` must be at least as long as `checked`.
    bool anyOff = false;
    for (size_t i = 0; i < checked.size(); ++i)
        anyOff = anyOff || (enabled[i] && !checked[i]);
    for (size_t i = 0; i < checked.size(); ++i)
        checked[i] = anyOff && enabled[i];
}

std::string TMassPlacement::CheckParameters() const
{
    // Whole days are compared, so a range of a single day passes whatever time parts the two dates
    // carry.
    if (std::floor(LastDate) < std::floor(FirstDate))
        return "Дата окончания раньше чем дата начала";
    if (TimeMs(StartTime) > TimeMs(EndTime))
        return "Время окончания меньше времени начала";
    if (std::none_of(Rolls.begin(), Rolls.end(), [](const TMagicRoll& r) { return r.Checked; }))
        return "Все ролики запрещены к расстановке";
    if (std::none_of(Weekdays.begin(), Weekdays.end(), [](bool on) { return on; }))
        return "Нет выбранных дней недели";
    if (std::none_of(Colors.begin(), Colors.end(), [](const TMagicColor& c) { return c.Checked; }))
        return "Все цвета (фильтры) запрещены к расстановке";
    if (std::none_of(Times.begin(), Times.end(), [](const TMagicTime& t) { return t.Checked; }))
        return "Все времена (сетка блоков) запрещены к расстановке";
    return {};
}

bool TMassPlacement::ColorChecked(int32_t color) const
{
    // A colour missing from the list counts as unchecked, so its times give no candidates.
    const auto it = std::find_if(Colors.begin(), Colors.end(),
                                 [color](const TMagicColor& c) { return c.Color == color; });
    return it != Colors.end() && it->Checked;
}

std::vector<TDateTime> TMassPlacement::Candidates(TDateTime now) const
{
    std::vector<TDateTime> result;
    const int n = std::max(DayStep, 1);
    const int m = std::max(TimeStep, 1);
    // Both counters start one short of their step, so the first day and the first time that
    // qualify are taken. With DayStep 3 the counter goes 2 to 3 (taken, reset to 0), then 1 and 2
    // (skipped), then 3 again: qualifying days 1, 4, 7.
    int dayCounter = n - 1;
    int slotCounter = m - 1;
    const TDateTime today = std::floor(now);
    for (TDateTime day = std::floor(FirstDate); day <= std::floor(LastDate); day += 1) {
        // Past days and unchosen weekdays are dropped before the counter moves, so the step counts
        // qualifying days and not calendar days.
        if (day < today || !Weekdays[size_t(DayOfWeekMon0(day))])
            continue;
        if (++dayCounter < n)
            continue;
        dayCounter = 0;
        for (const TMagicTime& time : Times) {
            // The same holds for times, and comparing in milliseconds keeps rounding of the day
            // fraction from dropping a time that equals a limit.
            if (TimeMs(time.Time) < TimeMs(StartTime) || TimeMs(time.Time) > TimeMs(EndTime) ||
                !ColorChecked(time.Color) || !time.Checked || TimeMs(day + time.Time) < TimeMs(now))
                continue;
            // This counter runs on from one day to the next. With three times and TimeStep 2, the
            // first day takes times 1 and 3 and the next day takes time 2.
            if (++slotCounter < m)
                continue;
            slotCounter = 0;
            result.push_back(day + time.Time);
        }
    }
    return result;
}

// Takes the next roll from a queue that holds each checked roll once and is refilled when it runs
// out, so no roll repeats before the others have had their turn within a round.
std::string TMassPlacement::NextRoll(const std::function<int(int)>& draw)
{
    const int count = static_cast<int>(Rolls.size());
    if (queue_.empty()) {
        for (int k = 1; k <= count; ++k) {
            // Starts after the last roll taken and wraps round: with three checked rolls and
            // position_ 1 the queue is 2, 0, 1. Without rolls the loop does not run, so there is
            // no division by zero.
            const int index = ((position_ + k) % count + count) % count;
            if (Rolls[size_t(index)].Checked)
                queue_.push_back(index);
        }
        if (Random)
            for (size_t k = 0; k < queue_.size(); ++k) {
                // The drawn number is used as an index unchecked, so `draw` must return 0 up to
                // one below its argument. Swapping changes the order only; each roll stays in the
                // queue once.
                const auto j = static_cast<size_t>(draw(static_cast<int>(queue_.size())));
                if (j != k)
                    std::swap(queue_[j], queue_[k]);
            }
    }
    if (queue_.empty())
        return {};
    position_ = queue_.front();
    queue_.erase(queue_.begin());
    return Rolls[size_t(position_)].Name;
}

std::vector<TMagicPlacement> TMassPlacement::Plan(const TRollSchedule& schedule, TDateTime now,
                                                  const std::function<int(int)>& draw)
{
    // One before the chosen roll, because NextRoll starts with the roll after position_: Selected
    // 2 gives position_ 1, and the first roll is number 2.
    position_ = Selected - 1;
    queue_.clear();
    std::vector<TMagicPlacement> placements;
    const auto& rows = schedule.Rows();
    for (const TDateTime candidate : Candidates(now)) {
        const TDateTime day = std::floor(candidate);
        if (day < std::floor(schedule.Start()) || day > std::floor(schedule.End()))
            continue;
        const auto col = static_cast<size_t>(day - std::floor(schedule.Start()));
        const double time = candidate - day;
        const auto row = std::find_if(rows.begin(), rows.end(), [time](const TMS_Time& r) {
            // Within one millisecond. Subtracting the day from a large date number loses some
            // digits of the fraction, so an exact comparison could miss the row.
            return std::fabs(r.Time - time) < 1.0 / 86400.0 / 1000.0;
        });
        if (row == rows.end() || col >= row->Cells.size())
            continue;
        const TMS_Cell& cell = row->Cells[col];
        // Mode 0 requires a cell that already belongs to the schedule group; mode 1 accepts a cell
        // with a slot.
        if (Create == 0 ? !cell.SchedulesGroup : !cell.Slot)
            continue;
        // For a cell of another list, mode 0 skips it, mode 1 skips it if it has a roll, and mode
        // 2 lets it through.
        if (!cell.Minilist.empty() && cell.Minilist != name_ &&
            (Other == 0 || (Other == 1 && !cell.Roll.empty())))
            continue;
        if (Replace == 0 && !cell.Roll.empty())
            continue;
        TMagicPlacement p;
        p.Moment = std::floor(schedule.Start()) + static_cast<double>(col) + row->Time;
        // An existing block of the group keeps its own list name; other cells get the name of this
        // list.
        p.Minilist = cell.SchedulesGroup && !cell.Minilist.empty() ? cell.Minilist : name_;
        // Called after the last filter, so a skipped cell does not use up a turn in the rotation.
        p.NewRoll = NextRoll(draw);
        p.OldRoll = cell.Roll;
        placements.push_back(std::move(p));
    }
    return placements;
}

void TMassPlacement::Write(const std::vector<TMagicPlacement>& placements) const
{
    // Weekly lists keep their blocks by weekday and announcements by date. For mtAdvert only the
    // assignments are written, and for other types nothing at all.
    const bool weekly = IsWeeklyMinilist(listType_);
    const bool dated = listType_ == mtAnnounce;
    if (placements.empty() || (!weekly && !dated && listType_ != mtAdvert))
        return;

    // Blocks: one row a weekday (or date) and time, the last placement there naming it.
    std::map<std::pair<int64_t, int64_t>, std::string> blocks;
    std::map<int64_t, std::vector<int64_t>> blockKeys;  // by time: weekdays or dates
    std::map<int64_t, std::vector<int64_t>> shedKeys;   // by time: dates
    std::map<std::pair<std::string, int64_t>, std::vector<int64_t>> oldRolls;
    for (const TMagicPlacement& p : placements) {
        const auto date = static_cast<int64_t>(std::floor(p.Moment));
        const int64_t time = TimeMs(p.Moment - std::floor(p.Moment));
        // Weekly placements on the same weekday and time share one key: Mondays 16 and 23 March
        // 2026 both give 0, hence one block row. The count test below keeps that key from being
        // listed twice.
        const int64_t key = weekly ? DayOfWeekMon0(p.Moment) : date;
        if (weekly || dated) {
            if (!blocks.count({time, key}))
                blockKeys[time].push_back(key);
            blocks[{time, key}] = p.Minilist;
        }
        shedKeys[time].push_back(date);
        // A cell that keeps its roll keeps its row.
        if (!p.OldRoll.empty() && p.OldRoll != p.NewRoll)
            oldRolls[{p.OldRoll, time}].push_back(date);
    }

    std::vector<TSnapshot> snapshots;
    if (!blocks.empty()) {
        TSnapshot s;
        // This snapshot must stay first in the vector, because the block write below reads it as
        // snapshots[0].
        s.Table = BlocksTable();
        // Dated rows carry weekday 7, outside the 0 to 6 of the weekly ones. The brackets are
        // needed because AND binds tighter than OR; without them the weekday test would cover the
        // first time only.
        s.Where = (dated ? "FDayOfWeek = 7 AND (" : "(") +
                  ByTime(s.Params, blockKeys, dated ? "FDate" : "FDayOfWeek", dated) + ")";
        snapshots.push_back(std::move(s));
    }
    {
        TSnapshot s;
        s.Table = BlockShedTable();
        s.Where = ByTime(s.Params, shedKeys, "FDate", true);
        snapshots.push_back(std::move(s));
    }
    std::vector<std::function<void()>> writes;
    if (!blocks.empty())
        writes.emplace_back([&] {
            // Copies the snapshot's parameters because its condition refers to them. Rows of any
            // list at these keys go, so the insert leaves a single row for each key.
            TStatement del = snapshots[0].Params;
            del.Sql = "DELETE FROM " + Quoted(BlocksTable()) + " WHERE " + snapshots[0].Where;
            del.Exec();
            TStatement ins;
            ins.Sql = "INSERT INTO " + Quoted(BlocksTable()) +
                      (dated ? " (FName, FDate, FDayOfWeek, FTime) VALUES "
                             : " (FName, FDayOfWeek, FTime) VALUES ");
            bool first = true;
            for (const auto& [at, minilist] : blocks) {
                const auto& [time, key] = at;
                ins.Sql += std::string(first ? "(" : ", (") + ins.Text(minilist) + ", " +
                           (dated ? ins.Date(static_cast<double>(key)) + ", " + ins.Int(7)
                                  : ins.Int(key)) +
                           ", " + ins.Time(static_cast<double>(time) / 86400000.0) + ")";
                first = false;
            }
            ins.Exec();
        });
    writes.emplace_back([&] {
        // The new assignments go in before the old ones go out: a failure between the two
        // leaves a cell with both rolls rather than with none.
        TStatement ins;
        ins.Sql = "INSERT INTO " + Quoted(BlockShedTable()) +
                  " (FDate, FTime, FRoll, FName, FKey) VALUES ";
        bool first = true;
        for (const TMagicPlacement& p : placements) {
            if (p.NewRoll == p.OldRoll)
                continue;
            ins.Sql += std::string(first ? "(" : ", (") + ins.Date(p.Moment) + ", " +
                       ins.Time(p.Moment - std::floor(p.Moment)) + ", " + ins.Text(p.NewRoll) +
                       ", " + ins.Text(p.Minilist) + ", " + ins.Int(elementType_) + ")";
            first = false;
        }
        // If every cell keeps its roll there are no value groups, and the statement would be
        // incomplete.
        if (!first)
            ins.Exec();
        if (!oldRolls.empty()) {
            // Limited to this element type, so rows of other types at the same moments stay. Roll,
            // time and date must all match: when Sun gives way to Moon at 10:00, the new Moon row
            // in that cell is not touched.
            TStatement del;
            del.Sql = "DELETE FROM " + Quoted(BlockShedTable()) +
                      " WHERE FKey = " + del.Int(elementType_) + " AND (";
            first = true;
            for (const auto& [at, dates] : oldRolls) {
                del.Sql += std::string(first ? "" : " OR ") + "(FRoll = " + del.Text(at.first) +
                           " AND FTime = " + del.Time(static_cast<double>(at.second) / 86400000.0) +
                           " AND FDate IN (";
                for (size_t i = 0; i < dates.size(); ++i)
                    del.Sql += (i ? ", " : "") + del.Date(static_cast<double>(dates[i]));
                del.Sql += "))";
                first = false;
            }
            del.Sql += ")";
            del.Exec();
        }
    });
    // The writes refer to local variables and must run before this method returns. Blocks are
    // written first, then the assignments.
    WriteAtomically(snapshots, writes);
}

void TMassPlacement::ReadMode()
{
    OpenStationIni();
    std::string text = "0,0,0";
    if (ZMIni.StationIni)
        text = ZMIni.StationIni->ReadString(
            ZMIni.SettingsSection.empty() ? "Settings" : ZMIni.SettingsSection,
            "Minilist_Shedule_Mode", "0,0,0");
    CloseStationIni();
    std::istringstream in(text);
    std::string part;
    // Exclusive upper limits, one for each mode. A part that is not a number or is out of range
    // leaves its mode unchanged: "1,5,1" sets Create and Replace to 1 and does not touch Other. A
    // shorter text sets only the leading modes.
    const int limits[] = {2, 3, 2};
    int* targets[] = {&Create, &Other, &Replace};
    for (size_t i = 0; i < 3 && std::getline(in, part, ','); ++i) {
        const ValResult value = ValInt(part);
        if (value.errorPos == 0 && value.value >= 0 && value.value < limits[i])
            *targets[i] = static_cast<int>(value.value);
    }
}

void TMassPlacement::WriteMode() const
{
    OpenStationIni();
    // Uses the same section, key and order as ReadMode, so the two must change together. Without a
    // station ini the choice is not stored.
    if (ZMIni.StationIni)
        ZMIni.StationIni->WriteString(
            ZMIni.SettingsSection.empty() ? "Settings" : ZMIni.SettingsSection,
            "Minilist_Shedule_Mode",
            std::to_string(Create) + "," + std::to_string(Other) + "," + std::to_string(Replace));
    CloseStationIni();
}
