/*
 * Keeps the presenter texts' schedule in memory as a grid of times by days and carries changes of
 * it back to the two tables. A period must be set before loading, because loading sizes each row's
 * cells by the days of the period. Loading then reads the times that pass the filter, drops the
 * assignments into their cells and computes marks and totals. Edits change a cell's names first
 * and then store that cell, merging with what the table holds by then. Between edits a cell's
 * `Names` equal its `Stored`, the baseline the next merge is worked out from.
 */
#include "office/texts/TextSchedule.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "office/reports/ReportGrid.h"
#include "office/shell/OfficeTDate.h"
#include "office/texts/TextFiles.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TextNames.h"

namespace fs = std::filesystem;

namespace {

constexpr int MsPerDay = 86400000;
constexpr int KeepDays = 93;
constexpr int LeastDays = 7;
// Counted after the first day, so the longest period holds 367 days, both ends included.
constexpr int MostDaysAfterFirst = 366;
const TDateTime LatestFirstDay = EncodeDate(2050, 12, 31);

// Rounding removes the error of the day fraction, so one time of day gives the same whole number
// from both tables and can be compared with `==`. The last `%` turns a fraction that rounds up to
// 86400000 into 0; 0.5 gives 43200000.
int TimeToMs(TDateTime time)
{
    return static_cast<int>(std::lround((time - std::floor(time)) * MsPerDay)) % MsPerDay;
}

// The inverse of `TimeToMs`: 36000000 (10:00) gives 0.41666..., the day fraction bound to the
// queries.
TDateTime MsToTime(int ms)
{
    return static_cast<double>(ms) / MsPerDay;
}

bool SameText(const std::string& a, const std::string& b)
{
    return AnsiCompareText(a, b) == 0;
}

bool Holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return SameText(n, name); });
}

bool Holds(const TMPBlock& block, const std::string& name)
{
    return Holds(block.Names, name);
}

// The 1-based position of the text in the cell, 0 when it is not there.
int PositionOf(const TMPBlock& block, const std::string& name)
{
    for (size_t i = 0; i < block.Names.size(); ++i)
        if (SameText(block.Names[i], name))
            return static_cast<int>(i) + 1;
    return 0;
}

// Puts a text of a cell's row at its number: a row behind a gap in the numbering is not shown,
// and storing the cell drops it.
void PutNumbered(std::vector<std::string>& names, int number, std::string name)
{
    // Rows must come in rising order of number. Numbers 0, 1, 3 keep the first two names, as two
    // names cannot reach place 3. With a repeated number the later row goes in front of the
    // earlier one: A at 0, then B at 0, gives B, A. A negative number counts as 0.
    const auto at = static_cast<size_t>(std::max(0, number));
    if (names.size() >= at)
        names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), std::move(name));
}

// The texts of `from` that `in` lacks (letter case ignored).
std::vector<std::string> Missing(const std::vector<std::string>& from,
                                 const std::vector<std::string>& in)
{
    // Keeps the order of `from`, so texts added to a cell are later appended in the order the user
    // gave them.
    std::vector<std::string> missing;
    for (const std::string& name : from)
        if (!Holds(in, name))
            missing.push_back(name);
    return missing;
}

}  // namespace

bool TScheduleFilter::Shows(int timeMs, int32_t color) const
{
    // 10:30 is 37800000 ms, hour 10, bit 13 of `Hours`. The `% 24` keeps the shift in `HourShown`
    // from going negative for a time of a day or more.
    return HourShown(timeMs / 3600000 % 24) && !HiddenColors.contains(color);
}

TTextSchedule::TTextSchedule(std::string textNet, std::string textSet, fs::path textsFolder)
    : textNet_(std::move(textNet)),
      textSet_(std::move(textSet)),
      textsFolder_(std::move(textsFolder))
{}

void TTextSchedule::PurgeOld(TDateTime today) const
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + Quoted(textSet_) + " WHERE FDate < :day");
    // The comparison is strict, so the day exactly 93 days back is kept.
    q.ParamByName("day").SetAsDate(std::floor(today) - KeepDays);
    q.ExecSQL();
}

// Changes the days but not the cells already loaded, so `Load` must follow before the values are
// computed or a cell is used.
void TTextSchedule::SetPeriod(TDateTime first, TDateTime last)
{
    first = std::min(std::floor(first), LatestFirstDay);
    last = std::floor(last);
    // An end not after the start becomes the next day; the seven-day minimum below then widens it.
    if (last <= first)
        last = first + 1;
    if (last > first + MostDaysAfterFirst)
        last = first + MostDaysAfterFirst;
    first_ = first;
    // `end_` is the day after the last one. With `last` three days after `first` the larger value
    // is first + 7, giving 7 days; with `last` 1000 days after, it was cut to first + 366, giving
    // 367.
    end_ = std::max(last + 1, first + LeastDays);
    days_.clear();
    // `DayOfWeek` counts from Sunday as 1, so Monday (2) becomes 0 and Sunday (1) becomes 6.
    for (TDateTime day = first_; day < end_; day += 1)
        days_.push_back({day, (DayOfWeek(day) + 5) % 7});
}

void TTextSchedule::Load(const TScheduleFilter& filter)
{
    plans_.clear();
    TQuery q;
    q.SQL.Add("SELECT FTime, FColor FROM " + Quoted(textNet_) + " ORDER BY FTime");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int time = TimeToMs(q.Fields(0).AsFloat());
        const int32_t color = q.Fields(1).AsInteger();
        // A time the filter hides gets no row, so its assignments are skipped by `LoadSets` and
        // missing from the totals.
        if (filter.Shows(time, color))
            plans_.push_back({time, color, std::vector<TMPBlock>(days_.size())});
    }
    LoadSets();
    ShowValues();
}

// Rows of different cells arrive mixed, but the order by `FNumber` gives each cell its own rows in
// rising order, as `PutNumbered` needs.
void TTextSchedule::LoadSets()
{
    TQuery q;
    q.SQL.Add("SELECT FDate, FTime, FNumber, FName FROM " + Quoted(textSet_) +
              " WHERE FDate >= :first AND FDate <= :last ORDER BY FNumber, FTime");
    q.ParamByName("first").SetAsDate(First());
    q.ParamByName("last").SetAsDate(Last());
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int time = TimeToMs(q.Fields(1).AsFloat());
        const auto plan = std::find_if(plans_.begin(), plans_.end(),
                                       [&](const TMPlan& p) { return p.TimeMs == time; });
        if (plan == plans_.end())
            continue;
        // The date's distance from the first day is the column: the first day is 0.
        const auto day = static_cast<size_t>(std::floor(q.Fields(0).AsFloat()) - first_);
        if (day >= days_.size())
            continue;
        PutNumbered(plan->Blocks[day].Names, q.Fields(2).AsInteger(),
                    CompleteTextName(textsFolder_, q.Fields(3).AsString()));
    }
    // Copied once all the rows are in; `StoreBlock` compares this copy with the table to see
    // whether another workplace wrote to the cell.
    for (TMPlan& plan : plans_)
        for (TMPBlock& block : plan.Blocks)
            block.Stored = block.Names;
}

// Numbers and completes the names just as `LoadSets` does. `StoreBlock` compares the result with
// `Stored`, so a difference between the two ways of reading would look like another workplace's
// change.
std::vector<std::string> TTextSchedule::ReadCell(TDateTime date, int timeMs) const
{
    TQuery q;
    q.SQL.Add("SELECT FNumber, FName FROM " + Quoted(textSet_) +
              " WHERE FDate = :day AND FTime = :time ORDER BY FNumber");
    q.ParamByName("day").SetAsDate(date);
    q.ParamByName("time").SetAsTime(MsToTime(timeMs));
    q.Open();
    std::vector<std::string> names;
    for (; !q.Eof(); q.Next())
        PutNumbered(names, q.Fields(0).AsInteger(),
                    CompleteTextName(textsFolder_, q.Fields(1).AsString()));
    return names;
}

// Reads the table rather than the loaded rows, so the colours of times hidden by the filter are
// listed too.
std::vector<int32_t> TTextSchedule::Colors() const
{
    std::set<int32_t> colors;
    TQuery q;
    q.SQL.Add("SELECT FColor FROM " + Quoted(textNet_));
    q.Open();
    for (; !q.Eof(); q.Next())
        colors.insert(q.Fields(0).AsInteger());
    return {colors.rbegin(), colors.rend()};
}

void TTextSchedule::SetCurrent(const std::string& name)
{
    current_ = name;
    ShowValues();
}

void TTextSchedule::SetMode(TTextViewMode mode)
{
    mode_ = mode;
    ShowValues();
}

// Must run after a change of the cells, the current text or the mode, since marks and totals are
// stored. For a cell of three texts with the current one among them, `All` adds 3 and `Selected`
// adds 1. With no current text the marks are cleared and the totals stay 0 in both modes.
void TTextSchedule::ShowValues()
{
    dayTotals_.assign(days_.size(), 0);
    total_ = 0;
    for (size_t p = 0; p < plans_.size(); ++p)
        for (size_t d = 0; d < days_.size(); ++d) {
            TMPBlock& block = plans_[p].Blocks[d];
            block.Marked = !current_.empty() && Holds(block, current_);
            if (current_.empty())
                continue;
            const int counted = mode_ == TTextViewMode::All ? static_cast<int>(block.Names.size())
                                                            : (block.Marked ? 1 : 0);
            dayTotals_[d] += counted;
            total_ += counted;
        }
}

// In `Selected` mode this is a place in the reading order, while the totals count cells, so a
// column's values need not add up to its total.
int TTextSchedule::CellValue(int plan, int day) const
{
    if (current_.empty())
        return 0;
    const TMPBlock& block =
        plans_.at(static_cast<size_t>(plan)).Blocks.at(static_cast<size_t>(day));
    return mode_ == TTextViewMode::All ? static_cast<int>(block.Names.size())
                                       : PositionOf(block, current_);
}

TDateTime TTextSchedule::Moment(int plan, int day) const
{
    return days_.at(static_cast<size_t>(day)).Date +
           MsToTime(plans_.at(static_cast<size_t>(plan)).TimeMs);
}

// Day `d` stands in column d + 1 and time `p` in row p + 3, after the names column and the three
// heading rows. Zero totals and values are left unwritten so that their cells stay empty.
void TTextSchedule::FillGrid(TReportGrid& grid) const
{
    const int columns = static_cast<int>(days_.size()) + 1;
    grid = TReportGrid(columns, 3 + static_cast<int>(plans_.size()), 3, 1);
    grid.SetCells(0, 0, "ДН");
    grid.SetCells(0, 1, "Дата");
    grid.SetCells(0, 2, "Итого");
    for (int d = 0; d < static_cast<int>(days_.size()); ++d) {
        uint16_t year = 0, month = 0, dayOfMonth = 0;
        DecodeDate(days_[static_cast<size_t>(d)].Date, year, month, dayOfMonth);
        grid.SetCells(d + 1, 0, DayShortName(days_[static_cast<size_t>(d)].WeekDay));
        grid.SetCells(d + 1, 1, std::to_string(dayOfMonth));
        if (DayTotal(d) != 0)
            grid.SetCells(d + 1, 2, std::to_string(DayTotal(d)));
    }
    for (int p = 0; p < static_cast<int>(plans_.size()); ++p) {
        grid.SetCells(0, p + 3, DayTimeToText(2, MsToTime(plans_[static_cast<size_t>(p)].TimeMs)));
        for (int d = 0; d < static_cast<int>(days_.size()); ++d)
            if (const int value = CellValue(p, d); value != 0)
                grid.SetCells(d + 1, p + 3, std::to_string(value));
    }
}

// Merges against three states: `Stored` as read, `Names` as edited and the rows as they are now.
// With A, B read, A, C edited and B, D, A in the table, C was added and B removed, so D, A, C is
// written.
bool TTextSchedule::StoreBlock(int plan, int day)
{
    TMPlan& row = plans_.at(static_cast<size_t>(plan));
    TMPBlock& block = row.Blocks.at(static_cast<size_t>(day));
    const TDateTime date = days_.at(static_cast<size_t>(day)).Date;
    // The block's old rows go and its new ones come with nobody writing in between.
    const THeldTables held({textSet_});
    std::vector<std::string> names = block.Names;
    if (const std::vector<std::string> stored = ReadCell(date, row.TimeMs);
        stored != block.Stored) {
        // Another workplace changed the cell since it was read: the user's change goes onto
        // the cell as it is now, the texts the user added joining it and those removed leaving
        // it. An order of the user's own cannot be put onto another's: the cell is read again.
        const std::vector<std::string> added = Missing(block.Names, block.Stored);
        const std::vector<std::string> removed = Missing(block.Stored, block.Names);
        // Reached when the edit changed neither way which texts the cell holds, such as a move
        // within the cell. `MoveText` reports this false as `Reread`.
        if (added.empty() && removed.empty()) {
            block.Names = block.Stored = stored;
            return false;
        }
        names = stored;
        std::erase_if(names, [&](const std::string& name) { return Holds(removed, name); });
        // A text the other workplace has added as well is already in `names` and is not put in
        // twice.
        for (const std::string& name : Missing(added, names))
            names.push_back(name);
    }
    TQuery erase;
    erase.SQL.Add("DELETE FROM " + Quoted(textSet_) + " WHERE FDate = :day AND FTime = :time");
    erase.ParamByName("day").SetAsDate(date);
    erase.ParamByName("time").SetAsTime(MsToTime(row.TimeMs));
    erase.ExecSQL();
    int number = 0;
    for (const std::string& name : names) {
        // Skipped before `number` advances, so the written numbers have no gap; a gap would hide
        // the rows behind it at the next reading.
        if (name.empty())
            continue;
        TQuery insert;
        insert.SQL.Add("INSERT INTO " + Quoted(textSet_) +
                       " (FDate, FTime, FNumber, FName) VALUES (:day, :time, :number, :name)");
        insert.ParamByName("day").SetAsDate(date);
        insert.ParamByName("time").SetAsTime(MsToTime(row.TimeMs));
        insert.ParamByName("number").SetAsInteger(number++);
        insert.ParamByName("name").SetAsString(name);
        insert.ExecSQL();
    }
    // Reading back gives the names in the form loading shows them and makes them the baseline of
    // the next store.
    block.Names = block.Stored = ReadCell(date, row.TimeMs);
    return true;
}

void TTextSchedule::ToggleCurrent(int plan, int day, int step)
{
    if (current_.empty())
        return;
    std::vector<TMPBlock>& blocks = plans_.at(static_cast<size_t>(plan)).Blocks;
    // Taken before the loop, because the clicked cell is the first one changed and the later cells
    // must follow its former state.
    const bool clickedHolds = Holds(blocks.at(static_cast<size_t>(day)), current_);
    const int last = step > 0 ? static_cast<int>(days_.size()) - 1 : day;
    // With 30 days, a click on day 2 and step 7 visits days 2, 9, 16 and 23. For step 0 `last` is
    // the clicked day, and the step of at least 1 ends the loop after it. Cells already in the
    // wanted state are not stored.
    for (int d = day; d <= last; d += std::max(step, 1)) {
        std::vector<std::string>& names = blocks[static_cast<size_t>(d)].Names;
        const bool holds = Holds(blocks[static_cast<size_t>(d)], current_);
        if (!clickedHolds && !holds)
            names.push_back(current_);
        else if (clickedHolds && holds)
            std::erase_if(names, [&](const std::string& n) { return SameText(n, current_); });
        else
            continue;
        StoreBlock(plan, d);
    }
    ShowValues();
}

TTextMove TTextSchedule::MoveText(int plan, int day, int from, int to, TDateTime now)
{
    std::vector<std::string>& names =
        plans_.at(static_cast<size_t>(plan)).Blocks.at(static_cast<size_t>(day)).Names;
    const int count = static_cast<int>(names.size());
    // Checked before anything is touched, so a refused move leaves the cell and its rows as they
    // were.
    if (Moment(plan, day) < now || from == to || from < 0 || to < 0 || from >= count || to >= count)
        return TTextMove::Refused;
    const auto at = [&](int i) { return names.begin() + i; };
    // The texts between the two places shift by one. In A, B, C, D a move from 0 to 2 gives B, C,
    // A, D, and one from 2 to 0 gives C, A, B, D.
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
    const bool stored = StoreBlock(plan, day);
    ShowValues();
    return stored ? TTextMove::Moved : TTextMove::Reread;
}

// Asks the table, as a time hidden by the filter is not among the loaded rows. The new time
// appears in the grid after the next `Load`.
bool TTextSchedule::AddTime(int timeMs) const
{
    TQuery exists;
    exists.SQL.Add("SELECT COUNT(*) FROM " + Quoted(textNet_) + " WHERE FTime = :time");
    exists.ParamByName("time").SetAsTime(MsToTime(timeMs));
    exists.Open();
    if (exists.Fields(0).AsInteger() > 0)
        return false;
    TQuery insert;
    insert.SQL.Add("INSERT INTO " + Quoted(textNet_) + " (FTime) VALUES (:time)");
    insert.ParamByName("time").SetAsTime(MsToTime(timeMs));
    insert.ExecSQL();
    return true;
}

std::optional<TDateTime> TTextSchedule::FirstUseOfTime(int timeMs) const
{
    TQuery q;
    q.SQL.Add("SELECT FDate FROM " + Quoted(textSet_) + " WHERE FTime = :time");
    q.ParamByName("time").SetAsTime(MsToTime(timeMs));
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return q.Fields(0).AsFloat();
}

void TTextSchedule::DeleteTime(int timeMs) const
{
    // Assignments go first, so a failure between the two steps leaves a time without texts rather
    // than texts at a time that is gone. The loaded rows stay until the next `Load`.
    for (const std::string& table : {textSet_, textNet_}) {
        TQuery q;
        q.SQL.Add("DELETE FROM " + Quoted(table) + " WHERE FTime = :time");
        q.ParamByName("time").SetAsTime(MsToTime(timeMs));
        q.ExecSQL();
    }
}

void TTextSchedule::SetTimeColor(int plan, int32_t color)
{
    TMPlan& row = plans_.at(static_cast<size_t>(plan));
    TQuery q;
    q.SQL.Add("UPDATE " + Quoted(textNet_) + " SET FColor = :color WHERE FTime = :time");
    q.ParamByName("color").SetAsInteger(color);
    q.ParamByName("time").SetAsTime(MsToTime(row.TimeMs));
    q.ExecSQL();
    // Keeps the loaded row in step with the table. The filter is not applied again here, so a row
    // given a hidden colour stays until the next `Load`.
    row.Color = color;
}

std::optional<TDateTime> TTextSchedule::FirstDayOf(const std::string& name) const
{
    if (const auto first = FirstAssignment(textSet_, TTextRows{name}))
        return first->Date;
    return std::nullopt;
}

// Counts in the loaded rows, so times hidden by the filter are left out, and a cell holding the
// text twice counts once.
int TTextSchedule::CountOf(const std::string& name) const
{
    int count = 0;
    for (const TMPlan& plan : plans_)
        count += static_cast<int>(std::count_if(plan.Blocks.begin(), plan.Blocks.end(),
                                                [&](const TMPBlock& b) { return Holds(b, name); }));
    return count;
}

std::vector<std::string> SetAsideUnusedTexts(const fs::path& textsFolder,
                                             const fs::path& shownFolder,
                                             const std::string& textSet, TDateTime today)
{
    std::vector<std::string> used;
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + Quoted(textSet) + " WHERE FDate >= :day");
    // Rounded down to midnight, so a text read earlier today still counts as used.
    q.ParamByName("day").SetAsDate(std::floor(today));
    q.Open();
    for (; !q.Eof(); q.Next())
        used.push_back(CompleteTextName(textsFolder, q.Fields(0).AsString()));
    std::vector<std::string> setAside;
    for (const std::string& file : ListTextNames(shownFolder)) {
        if (file.empty() || file[0] == '#' || file[0] == '_')
            continue;
        const std::string name = ScheduleName(textsFolder, shownFolder / file);
        if (std::any_of(used.begin(), used.end(),
                        [&](const std::string& u) { return SameText(u, name); }))
            continue;
        const fs::path from = shownFolder / file;
        fs::path to = from;
        to.replace_extension(".bak");
        // The rename replaces a text set aside before under that name in one step.
        std::error_code error;
        // Adds the owner's read and write rights before the rename. A failure here does not decide
        // the outcome: `rename` sets `error` anew, and its result alone tells whether the text is
        // listed.
        fs::permissions(from, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                        error);
        fs::rename(from, to, error);
        if (!error)
            setAside.push_back(name);
    }
    return setAside;
}

TScheduleFilter ReadFilterTemplate(TIniFile& ini, const std::string& name)
{
    TScheduleFilter filter;
    // Without the key the hours are all shown; the mask drops bits above the 24 hours.
    filter.Hours =
        static_cast<uint32_t>(ini.ReadInteger(name, "Hours", TScheduleFilter::AllHours)) &
        TScheduleFilter::AllHours;
    for (const std::string& key : ini.ReadSection(name)) {
        if (SameText(key, "Hours"))
            continue;
        try {
            size_t used = 0;
            const long long color = std::stoll(key, &used);
            // The key itself hides the colour; its value is not read. The whole key must be a
            // number: "255" is taken, while "255x" stops after three of its four characters and is
            // passed over.
            if (used == key.size())
                filter.HiddenColors.insert(static_cast<int32_t>(color));
        } catch (const std::exception&) {
            // A key that is no colour value is not part of the template.
        }
    }
    return filter;
}

void WriteFilterTemplate(TIniFile& ini, const std::string& name, const TScheduleFilter& filter,
                         const std::vector<int32_t>& colors)
{
    ini.BeginUpdate();
    // Erasing first matters because a key left from the former template would still hide its
    // colour. Hidden colours that are not in `colors` are not written.
    ini.EraseSection(name);
    ini.WriteInteger(name, "Hours", static_cast<int>(filter.Hours));
    for (const int32_t color : colors)
        if (filter.HiddenColors.contains(color))
            ini.WriteBool(name, std::to_string(color), false);
    ini.EndUpdate();
}

std::string CreateFilterTemplate(TIniFile& ini, const std::string& name,
                                 const TScheduleFilter& filter, const std::vector<int32_t>& colors)
{
    bool taken = false;
    // The check and the write share one lock, so two offices creating the same name cannot both
    // find it free.
    ini.LockedUpdate([&] {
        taken = ini.SectionExists(name);
        if (!taken)
            WriteFilterTemplate(ini, name, filter, colors);
    });
    return taken ? "Такой шаблон уже существует" : std::string();
}
