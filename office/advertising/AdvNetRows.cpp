/*
 * Reads and changes the weekly grid of advertising blocks, refusing a change that would leave a
 * block running past midnight or into its neighbour. LoadAdvNetDay and AdvNetColors query with
 * SQL; the functions that add, edit or move blocks open a TRuleTable, index a weekday's rows by
 * time with DayIds, build the weekday as it would look afterwards and pass it to DayProblem.
 * Changes gather in the TRuleTable and are stored by CommitTableChanges, so a return before that
 * call drops them. A spot belongs to a block through its time and the weekday of its date, so
 * moving a block also rewrites AdvBlock rows.
 */
#include "office/advertising/AdvNetRows.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTDate.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "shared/station/StationTables.h"

namespace {

// The index is the mode, as in TAdvNetRow::Shapes, so this order decides which column a template
// is read from and written to. Reordering the names would swap templates between modes.
const char* const ShapeColumns[AdvNetModes] = {"FAdvShape", "FAdvShEx1", "FAdvShEx2",
                                               "FAdvShEx3", "FAdvShEx4", "FAdvShEx5"};

// Drops the milliseconds, so 36000000 and 36000999 both give 36000 and count as the same time
// where this is used.
int32_t WholeSeconds(int32_t ms)
{
    return ms / 1000;
}

bool TimeLess(const TAdvNetRow& a, const TAdvNetRow& b)
{
    return WholeSeconds(a.FTime) < WholeSeconds(b.FTime);
}

// FTime comes from the rule table as integer milliseconds, so it needs none of the day-fraction
// conversion done in LoadAdvNetDay.
TAdvNetRow ReadRow(const TRuleTable& net, size_t id)
{
    TAdvNetRow row;
    row.FTime = static_cast<int32_t>(net.Int(id, "FTime"));
    row.FColor = static_cast<int32_t>(net.Int(id, "FColor"));
    for (int m = 0; m < AdvNetModes; ++m)
        row.Shapes[static_cast<size_t>(m)] = net.Text(id, ShapeColumns[m]);
    return row;
}

// Writes empty templates too, so a template the caller has cleared replaces the stored one instead
// of leaving it behind.
void SetRow(const TRuleTable& net, paradox::Record& record, int day, const TAdvNetRow& row)
{
    net.Set(record, "FDayOfWeek", int64_t{day});
    net.Set(record, "FTime", int64_t{row.FTime});
    net.Set(record, "FColor", int64_t{row.FColor});
    for (int m = 0; m < AdvNetModes; ++m)
        net.Set(record, ShapeColumns[m], row.Shapes[static_cast<size_t>(m)]);
}

int32_t ShapeLength(const std::string& name, const TAdvShapeList& shapes)
{
    const int index = FindAdvShape(shapes, name);
    // An unknown or empty template gives length 0: such a block ends when it starts and cannot run
    // into the next one.
    return index < 0 ? 0 : shapes[static_cast<size_t>(index)].FSize;
}

// Ids of the AdvNet rows of a weekday by time.
std::map<int32_t, size_t> DayIds(const TRuleTable& net, int day)
{
    // The keys come out in time order. With two rows at one time, emplace keeps the id met first,
    // so callers work with that row.
    std::map<int32_t, size_t> ids;
    for (size_t id = 0; id < net.Count(); ++id)
        if (net.Int(id, "FDayOfWeek") == day)
            ids.emplace(static_cast<int32_t>(net.Int(id, "FTime")), id);
    return ids;
}

std::string DayTimeName(int day, int32_t ms)
{
    return DayName(day) + " " + DayTimeText(ms);
}

// Moves the AdvBlock rows of dates of the weekday at `from` to `to`, in the change.
void MovePlacements(TRuleTable& blocks, int day, int32_t from, int32_t to)
{
    for (size_t id = 0; id < blocks.Count(); ++id) {
        // The time alone is not enough: a spot at 10:00 on a Tuesday belongs to Tuesday's block
        // and must stay when Monday's 10:00 block moves.
        if (blocks.Int(id, "FTime") != from || AdvWeekday(blocks.Int(id, "FDate")) != day)
            continue;
        paradox::Record row = blocks.Row(id);
        blocks.Set(row, "FTime", int64_t{to});
        blocks.Update(id, std::move(row));
    }
}

}  // namespace

std::vector<TAdvNetRow> LoadAdvNetDay(int day)
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + AdvTable(kAdvNetTable) + " WHERE FDayOfWeek=:Day");
    q.ParamByName("Day").SetAsInteger(day);
    q.Open();
    std::vector<TAdvNetRow> rows;
    // The fields are looked up once, after Open, and then read again for each row as Next advances
    // the query.
    TField& time = q.FieldByName("FTime");
    TField& color = q.FieldByName("FColor");
    std::array<TField*, AdvNetModes> shapes{};
    for (int m = 0; m < AdvNetModes; ++m)
        shapes[static_cast<size_t>(m)] = &q.FieldByName(ShapeColumns[m]);
    for (; !q.Eof(); q.Next()) {
        TAdvNetRow row;
        // The query gives the time as a fraction of a day. Rounding matters because 10:00 is
        // 0.41666..., and its product with DayMs may fall just under 36000000, which a plain cast
        // would turn into 35999999.
        row.FTime = static_cast<int32_t>(std::llround(time.AsFloat() * DayMs));
        row.FColor = color.AsInteger();
        for (size_t m = 0; m < shapes.size(); ++m)
            row.Shapes[m] = shapes[m]->AsString();
        rows.push_back(std::move(row));
    }
    // The query has no ORDER BY, so the order is made here; rows within the same second keep the
    // order they were read in.
    std::stable_sort(rows.begin(), rows.end(), TimeLess);
    return rows;
}

std::vector<int32_t> AdvNetColors()
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FColor FROM " + AdvTable(kAdvNetTable) + " ORDER BY FColor DESC");
    q.Open();
    std::vector<int32_t> colors;
    for (; !q.Eof(); q.Next())
        colors.push_back(q.Fields(0).AsInteger());
    return colors;
}

std::vector<int> AdvNetMinutes()
{
    TRuleTable net(kAdvNetTable);
    // The set removes repeats and sorts. For 07:05, 25500000 / 60000 is 425 minutes, and 425 % 60
    // gives 5.
    std::set<int> minutes;
    for (size_t id = 0; id < net.Count(); ++id)
        minutes.insert(static_cast<int>(net.Int(id, "FTime") / 60000 % 60));
    return {minutes.begin(), minutes.end()};
}

int AdvWeekday(int64_t date)
{
    // DayOfWeek counts from 1 for Sunday to 7 for Saturday. Monday gives (2 + 5) % 7 = 0 and
    // Sunday (1 + 5) % 7 = 6, the numbering of FDayOfWeek.
    return (DayOfWeek(static_cast<TDateTime>(date)) + 5) % 7;
}

std::string DayTimeText(int32_t ms)
{
    const int seconds = ms / 1000;
    return Format("%2.2d:%2.2d:%2.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

std::string DayProblem(int day, const std::vector<TAdvNetRow>& rows,
                       const std::vector<bool>& checked, const TAdvShapeList& shapes)
{
    // Indexes are sorted rather than the rows, so that `checked` still matches by position and
    // callers may pass rows in any order, as MoveAdvNetBlock does after changing a time.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].FTime < rows[b].FTime; });
    for (size_t k = 0; k < order.size(); ++k) {
        const TAdvNetRow& row = rows[order[k]];
        // Slot 0, the normal-mode template, sets the length; templates of the special modes have
        // no influence on the fit.
        const int32_t end = row.FTime + ShapeLength(row.Shapes[0], shapes);
        const bool mine = checked[order[k]];
        // The comparison is strict: a 3-minute block at 23:57 ends exactly at DayMs and is
        // accepted, while one at 23:58 is refused.
        if (mine && end > DayMs)
            return "Блок в " + DayTimeName(day, row.FTime) + " длится " +
                   ShapeTimeText(end - row.FTime) + " и заканчивается после полуночи";
        if (k + 1 == order.size())
            continue;
        const TAdvNetRow& next = rows[order[k + 1]];
        // One changed row of the pair is enough to test it, since a new block can run into an old
        // one or be run into by it. A pair with neither row checked is passed over, so an overlap
        // already stored between them does not block an unrelated change. Ending exactly at the
        // next start is allowed.
        if ((mine || checked[order[k + 1]]) && end > next.FTime)
            return "Блок в " + DayTimeName(day, row.FTime) + " (" + ShapeTimeText(end - row.FTime) +
                   ") перекрывает блок в " + DayTimeText(next.FTime);
    }
    return "";
}

std::string SaveAdvNetBlock(int day, const TAdvNetRow& row, const TAdvShapeList& shapes,
                            const TBeforeCommit& beforeCommit)
{
    if (row.Shapes[0].empty())
        return "Укажите шаблон рекламного блока";
    TRuleTable net(kAdvNetTable);
    const std::map<int32_t, size_t> ids = DayIds(net, day);
    const auto found = ids.find(row.FTime);
    if (found == ids.end())
        return "Позиционирование на блок не выполнено";
    std::vector<TAdvNetRow> rows;
    std::vector<bool> checked;
    for (const auto& [time, id] : ids) {
        // The edited row stands in for the stored one, so the fit is tested with the new
        // template's length against the stored neighbours.
        rows.push_back(time == row.FTime ? row : ReadRow(net, id));
        checked.push_back(time == row.FTime);
    }
    if (std::string problem = DayProblem(day, rows, checked, shapes); !problem.empty())
        return problem;
    paradox::Record record = net.Row(found->second);
    SetRow(net, record, day, row);
    net.Update(found->second, std::move(record));
    CommitTableChanges({&net}, beforeCommit);
    return "";
}

std::string MoveAdvNetBlock(int day, int32_t from, int32_t to, const TAdvShapeList& shapes,
                            const TBeforeCommit& beforeCommit)
{
    // This must come before the search for `to`, which would otherwise find the block itself and
    // report the time as occupied.
    if (from == to)
        return "";
    if (to < 0 || to >= DayMs)
        return "Время блока должно быть от 00:00 до 23:59";
    TRuleTable net(kAdvNetTable);
    const std::map<int32_t, size_t> ids = DayIds(net, day);
    if (ids.count(to))
        return "В это время уже существует рекламный блок!";
    const auto found = ids.find(from);
    if (found == ids.end())
        return "Ошибка позиционирования на блок. Блок не перенесен!";
    std::vector<TAdvNetRow> rows;
    std::vector<bool> checked;
    for (const auto& [time, id] : ids) {
        rows.push_back(ReadRow(net, id));
        checked.push_back(time == from);
        // The row keeps its old place in the list but carries the new time; DayProblem sorts
        // again.
        if (time == from)
            rows.back().FTime = to;
    }
    if (std::string problem = DayProblem(day, rows, checked, shapes); !problem.empty())
        return problem;
    paradox::Record record = net.Row(found->second);
    // Just the time is set, so the colour and templates of the fetched record go along unchanged.
    net.Set(record, "FTime", int64_t{to});
    net.Update(found->second, std::move(record));
    TRuleTable blocks(kAdvBlockTable);
    MovePlacements(blocks, day, from, to);
    // Both tables go into one commit, in the order that gives the hook its step numbers: the grid
    // is 0 and the spots are 1.
    CommitTableChanges({&net, &blocks}, beforeCommit);
    return "";
}

std::string DeleteAdvNetBlock(int day, int32_t time)
{
    TRuleTable blocks(kAdvBlockTable);
    int64_t firstDate = 0;
    std::string firstName;
    for (size_t id = 0; id < blocks.Count(); ++id) {
        const int64_t date = blocks.Int(id, "FDate");
        if (blocks.Int(id, "FTime") != time || AdvWeekday(date) != day)
            continue;
        // Rows are not assumed to be in date order, so the earliest date is searched for; 0 stands
        // for no spot found yet.
        if (firstDate == 0 || date < firstDate) {
            firstDate = date;
            firstName = blocks.Text(id, "FName");
        }
    }
    if (firstDate != 0)
        return "Блок имеет назначения! Удаление невозможно! \rПервое назначение: " +
               FormatDateTime("dd.mm.yyyy", static_cast<TDateTime>(firstDate)) + " в " +
               DayTimeText(time) + "\rРолик: " + firstName;
    TRuleTable net(kAdvNetTable);
    const std::map<int32_t, size_t> ids = DayIds(net, day);
    const auto found = ids.find(time);
    if (found == ids.end())
        return "Позиционирование на блок не выполнено";
    net.Delete(found->second);
    CommitTableChanges({&net});
    return "";
}

void RecolorAdvNetTime(int32_t time, int32_t color)
{
    TRuleTable net(kAdvNetTable);
    // There is no test of the weekday here, so rows outside 0..6 are recoloured as well. The time
    // must match to the millisecond.
    for (size_t id : net.Where([&](size_t id) { return net.Int(id, "FTime") == time; })) {
        paradox::Record record = net.Row(id);
        net.Set(record, "FColor", int64_t{color});
        net.Update(id, std::move(record));
    }
    CommitTableChanges({&net});
}

TAdvNetBulkResult CreateAdvNetBlocks(const TAdvNetBulk& bulk, const TAdvShapeList& shapes,
                                     const TBeforeCommit& beforeCommit)
{
    TAdvNetBulkResult result;
    if (bulk.FirstHour > bulk.LastHour) {
        result.Problem = "Начальный час должен быть не больше конечного!";
        return result;
    }
    // Checked before the table is opened. The special-mode templates are not looked up, so an
    // unknown name there is stored as given.
    if (FindAdvShape(shapes, bulk.Shape) < 0) {
        result.Problem = bulk.Shape.empty() ? "Выберите шаблон рекламного блока!"
                                            : "Нет шаблона рекламного блока " + bulk.Shape;
        return result;
    }
    TRuleTable net(kAdvNetTable);
    for (int day = 0; day < 7; ++day) {
        if (!(bulk.Days & (1 << day)))
            continue;
        const std::map<int32_t, size_t> ids = DayIds(net, day);
        // `rows` is the weekday as it would be after the change, and `written` holds the times set
        // by this call, which become the checked rows for DayProblem.
        std::map<int32_t, TAdvNetRow> rows;
        std::set<int32_t> written;
        for (const auto& [time, id] : ids)
            rows.emplace(time, ReadRow(net, id));
        for (int hour = bulk.FirstHour; hour <= bulk.LastHour; ++hour) {
            const int32_t time = ((hour * 60 + bulk.Minute) * 60 + bulk.Second) * 1000;
            const auto found = ids.find(time);
            const bool exists = found != ids.end();
            if ((bulk.Mode == 1 && exists) || (bulk.Mode == 2 && !exists))
                continue;
            TAdvNetRow row;
            row.FTime = time;
            row.FColor = bulk.Color;
            // The order matters: copying the array also fills slot 0, which the normal-mode
            // template then has to overwrite.
            row.Shapes = bulk.ModeShapes;
            row.Shapes[0] = bulk.Shape;
            rows[time] = row;
            written.insert(time);
            if (exists) {
                paradox::Record record = net.Row(found->second);
                SetRow(net, record, day, row);
                net.Update(found->second, std::move(record));
                ++result.Changed;
            } else {
                paradox::Record record = net.NewRow();
                SetRow(net, record, day, row);
                net.Append(std::move(record));
                ++result.Added;
            }
        }
        std::vector<TAdvNetRow> dayRows;
        std::vector<bool> checked;
        for (const auto& [time, row] : rows) {
            dayRows.push_back(row);
            checked.push_back(written.count(time) > 0);
        }
        // The test waits until all hours are placed, because new blocks can also run into one
        // another. A problem on a later weekday drops the earlier weekdays too, as nothing has
        // been committed, and the counts go back to 0.
        if (std::string problem = DayProblem(day, dayRows, checked, shapes); !problem.empty())
            return {0, 0, problem};
    }
    CommitTableChanges({&net}, beforeCommit);
    return result;
}

std::string BulkResultText(const TAdvNetBulkResult& result)
{
    if (!result.Problem.empty())
        return result.Problem;
    if (result.Added == 0 && result.Changed == 0)
        return "Блоки не изменены!";
    return "Блоков добавлено " + std::to_string(result.Added) + ", изменено " +
           std::to_string(result.Changed) + ".";
}

TAdvNetShiftResult ShiftAdvNetBlocks(const TAdvNetShift& shift, const TAdvShapeList& shapes,
                                     const TBeforeCommit& beforeCommit)
{
    TAdvNetShiftResult result;
    TRuleTable net(kAdvNetTable);
    TRuleTable blocks(kAdvBlockTable);
    for (int day = 0; day < 7; ++day) {
        if (!(shift.Days & (1 << day)))
            continue;
        const std::map<int32_t, size_t> ids = DayIds(net, day);
        std::map<int32_t, TAdvNetRow> rows;
        // Holds the starting times in whole seconds, so a target differing from an existing block
        // by milliseconds still counts as taken. Vacated times stay in it, which costs nothing:
        // they lie at FromMinute, while targets lie at ToMinute.
        std::set<int32_t> taken;
        for (const auto& [time, id] : ids) {
            rows.emplace(time, ReadRow(net, id));
            taken.insert(WholeSeconds(time));
        }
        std::set<int32_t> moved;
        for (const auto& [time, id] : ids) {
            const int hour = time / 3600000;
            if (!(shift.Hours & (1 << hour)) || time / 60000 % 60 != shift.FromMinute)
                continue;
            // Seconds and milliseconds survive because whole minutes are added: 10:00:15 from
            // minute 0 to 45 is 36015000 + 2700000 = 38715000, or 10:45:15. With equal minutes the
            // target is the block's own time, so it is counted as skipped.
            const int32_t target = time + (shift.ToMinute - shift.FromMinute) * 60000;
            if (taken.count(WholeSeconds(target))) {
                ++result.Skipped;
                continue;
            }
            paradox::Record record = net.Row(id);
            net.Set(record, "FTime", int64_t{target});
            net.Update(id, std::move(record));
            MovePlacements(blocks, day, time, target);
            // The map is keyed by time, so the row is taken out and put back under its target; the
            // loop is unaffected because it walks `ids`.
            TAdvNetRow row = rows[time];
            rows.erase(time);
            row.FTime = target;
            rows[target] = row;
            moved.insert(target);
            ++result.Moved;
        }
        std::vector<TAdvNetRow> dayRows;
        std::vector<bool> checked;
        for (const auto& [time, row] : rows) {
            dayRows.push_back(row);
            checked.push_back(moved.count(time) > 0);
        }
        if (std::string problem = DayProblem(day, dayRows, checked, shapes); !problem.empty())
            return {0, 0, problem};
    }
    CommitTableChanges({&net, &blocks}, beforeCommit);
    return result;
}
