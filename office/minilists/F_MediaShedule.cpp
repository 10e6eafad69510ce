/*
 * Holds one minilist's schedule for the rolls of one group as a grid of air times by days, and
 * writes changes to it into the tables. Open reads the list and its rolls and sets a default
 * period; SetPeriod loads the grid through LoadMonth, which builds the rows, marks the minilist
 * holding each cell and then lays the assigned rolls over them. Colours, texts and totals are
 * worked out from this grid without queries. SetDeSet and Massive write the tables first and then
 * adjust the same cells in memory, so no reload is needed after a change.
 */
#include "office/minilists/F_MediaShedule.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "office/minilists/MinilistModel.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr double kScheduleUnsetEndBefore = 36526;  // 01.01.2000

// The element table and the group column of a type whose rolls a schedule can name.
bool RollSource(int type, std::string& table, std::string& column)
{
    switch (type) {
        case etBeginBlock:
        case etFinishBlock:
        case etInfoRoll:
        case etJingle:
        case etUnderlay:
            GetTablePathByType(static_cast<uint16_t>(type), table);
            column = "FGroup";
            return true;
        case etAdvRoll:
            // Adverts are grouped by client, so for this type the schedule's group is matched
            // against FClient.
            GetTablePathByType(etAdvRoll, table);
            column = "FClient";
            return true;
        default:
            return false;
    }
}

// The rows of each air time for look-ups by time, the first row of a time standing for it.
// Look-ups mostly come in time order (a day's entries are written so), so a time is usually
// found right where the previous one left off.
class TTimeRows {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    explicit TTimeRows(const std::vector<TMS_Time>& rows)
    {
        entries_.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            entries_.push_back({TimeMs(rows[i].Time), i});
        // The stable sort keeps rows of equal time in their order, so the unique below leaves the
        // lowest row: 10:00, 10:00, 11:00 in rows 0, 1, 2 become 10:00 in row 0 and 11:00 in row
        // 2. Row numbers are stored, not rows, so this index holds just as long as no row is
        // removed or moved.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.time < b.time; });
        entries_.erase(std::unique(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.time == b.time; }),
                       entries_.end());
    }

    // The row of the time, npos when no row has it.
    size_t Find(int64_t time)
    {
        // After a hit on 10:00, next_ points at the following entry, and a look-up of 11:00 there
        // needs no search. Any other time, the same one again included, goes through the binary
        // search. A miss leaves next_ where it was.
        if (next_ >= entries_.size() || entries_[next_].time != time) {
            const auto it = std::lower_bound(entries_.begin(), entries_.end(), time,
                                             [](const Entry& e, int64_t t) { return e.time < t; });
            if (it == entries_.end() || it->time != time)
                return npos;
            next_ = static_cast<size_t>(it - entries_.begin());
        }
        return entries_[next_++].row;
    }

private:
    struct Entry {
        int64_t time;
        size_t row;
    };
    std::vector<Entry> entries_;
    size_t next_ = 0;
};

// Looks up texts by view, so a row's text is not copied to be looked up.
struct TTextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

// Returns false when no list has the name. The grid itself is not loaded here: rows are read when
// SetPeriod or LoadMonth is called. A type without a roll source still opens, with an empty list
// of rolls, and ReadShed then places nothing.
bool TRollSchedule::Open(const std::string& minilist, const std::string& group, int elementType)
{
    group_ = group;
    elementType_ = elementType;
    {
        TQuery q;
        q.SQL.Add("SELECT FName, FTypeBlock, FStartDate, FEndDate FROM " +
                  Quoted(BlockParmTable()) + " WHERE FName = :name");
        q.ParamByName("name").SetAsString(minilist);
        q.Open();
        if (q.Eof())
            return false;
        list_.Name = q.Fields(0).AsString();
        list_.Type = q.Fields(1).AsInteger();
        list_.ActiveFrom = q.Fields(2).AsFloat();
        list_.ActiveTo = MinilistActiveTo(q.Fields(3).AsFloat(), kScheduleUnsetEndBefore);
    }
    rolls_.clear();
    std::string table;
    std::string column;
    if (RollSource(elementType, table, column)) {
        TQuery q;
        q.SQL.Add("SELECT * FROM " + Quoted(table) + " WHERE " + column +
                  " = :group ORDER BY FName");
        q.ParamByName("group").SetAsString(group);
        q.Open();
        // A roll counts with its net length, the stored one less both mixes: 30 with an FMixOut of
        // 2 and an FMixIn of 1 gives 27. Totals adds up these values.
        const char* length = elementType == etAdvRoll ? "FSize" : "FTime";
        for (; !q.Eof(); q.Next())
            rolls_.push_back({q.FieldByName("FPath").AsString(), q.FieldByName("FName").AsString(),
                              q.FieldByName(length).AsFloat() - q.FieldByName("FMixOut").AsFloat() -
                                  q.FieldByName("FMixIn").AsFloat()});
    }
    const TDateTime today = std::floor(Now());
    start_ = today;
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(today, year, month, day);
    // The end day belongs to the period, so opening on 15 March sets 15 April, and Days() gives
    // 32.
    end_ = today + DaysInAMonth(year, month);
    return true;
}

int TRollSchedule::Days() const
{
    // Both ends count: the 15th to the 21st are seven days. The cells of a row are sized by this
    // number, so a change of start_ or end_ has to be followed by LoadMonth.
    return static_cast<int>(std::floor(end_ - start_ + 1));
}

void TRollSchedule::SetPeriod(TDateTime start, TDateTime end)
{
    // Times of day are cut off, since cell indexes are whole days from start_. An end before the
    // start is raised to it, which leaves a period of at least one day.
    start_ = std::floor(start);
    end_ = std::max(std::floor(end), start_);
    LoadMonth();
}

// The order matters. Rows must exist before blocks and assignments can be matched to them by time,
// and ReadShed comes after the blocks because it writes into the cells they have marked. Shown is
// applied last, when it can judge finished cells; from then on row numbers mean the rows that
// remain.
void TRollSchedule::LoadMonth()
{
    if (list_.Type == mtAdvert) {
        ReadAdvTimes();
    } else {
        ReadTimes();
        ReadBlocks();
    }
    ReadShed();
    if (Shown)
        std::erase_if(rows_, [this](const TMS_Time& row) { return !Shown(row); });
}

// For lists other than adverts each time of the common grid is a usable slot on each day, at first
// held by no minilist. ReadBlocks then fills in the holders.
void TRollSchedule::ReadTimes()
{
    rows_.clear();
    TQuery q;
    q.SQL.Add("SELECT FTime, FColor FROM " + Quoted(BlocksTimeTable()) + " ORDER BY FTime");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TMS_Time row{q.Fields(0).AsFloat(), q.Fields(1).AsInteger(), {}};
        row.Cells.assign(static_cast<size_t>(Days()), TMS_Cell{true, {}, false, 0, {}});
        rows_.push_back(std::move(row));
    }
}

// Advert lists take their times from the advert net instead. A net row counts when its shape names
// this list in FAnn or FAnn2, and it opens a slot just on its own weekday; the slot belongs to
// this list from the start, so no blocks are read.
void TRollSchedule::ReadAdvTimes()
{
    rows_.clear();
    std::set<std::string> shapes;
    {
        TQuery q;
        q.SQL.Add("SELECT FName FROM " + Quoted(AdvShapeTable()) +
                  " WHERE FAnn = :name OR FAnn2 = :name");
        q.ParamByName("name").SetAsString(list_.Name);
        q.Open();
        for (; !q.Eof(); q.Next())
            shapes.insert(q.Fields(0).AsString());
    }
    TQuery q;
    q.SQL.Add("SELECT FDayOfWeek, FTime, FColor, FAdvShape FROM " +
              Quoted(GetTablePath(kAdvNetTable)) + " ORDER BY FTime");
    q.Open();
    const int days = Days();
    for (; !q.Eof(); q.Next()) {
        if (!shapes.count(q.Fields(3).AsString()))
            continue;
        const double time = q.Fields(1).AsFloat();
        // Rows come ordered by time, so comparing with the last one is enough to join the weekdays
        // of one time. Milliseconds are compared because times are stored as fractions of a day.
        // The colour of a joined row is that of its first net row.
        if (rows_.empty() || TimeMs(rows_.back().Time) != TimeMs(time)) {
            TMS_Time row{time, q.Fields(2).AsInteger(), {}};
            row.Cells.assign(static_cast<size_t>(days), TMS_Cell{});
            rows_.push_back(std::move(row));
        }
        // The first day of the period with this weekday. For a period starting on Wednesday (2),
        // Monday (0) gives -2; the remainder keeps its sign in C++, so 7 is added and day 5 is the
        // Monday. Steps of 7 reach the later ones.
        int first = (q.Fields(0).AsInteger() - DayOfWeekMon0(start_)) % 7;
        if (first < 0)
            first += 7;
        for (int d = first; d < days; d += 7)
            rows_.back().Cells[size_t(d)] = TMS_Cell{true, list_.Name, false, 0, {}};
    }
    CheckAllowSets();
}

// Puts a weekly minilist into its weekday's cells, as far as the list is active on those dates. A
// later call overwrites an earlier one, and an empty name frees the cells. The roll is left alone,
// but SchedulesGroup is reset, so CheckAllowSets has to run afterwards.
void TRollSchedule::FullDOW(size_t row, int weekday, TDateTime activeTo, TDateTime activeFrom,
                            int kind, const std::string& name)
{
    if (activeFrom > end_ || activeTo < start_)
        return;
    int first = weekday - DayOfWeekMon0(start_);
    if (first < 0)
        first += 7;
    std::vector<TMS_Cell>& cells = rows_[row].Cells;
    for (int d = first; d < static_cast<int>(cells.size()); d += 7) {
        const TDateTime date = start_ + d;
        if (date < activeFrom || date > activeTo)
            continue;
        TMS_Cell& cell = cells[size_t(d)];
        cell.Minilist = name;
        cell.Kind = kind;
        cell.SchedulesGroup = false;
    }
}

// The counterpart of FullDOW for an announcement, which airs on one date: with a period from the
// 15th, the 17th is cell 2. Dates outside the period are ignored. Here too SchedulesGroup is reset
// and has to be worked out again.
void TRollSchedule::FullDate(size_t row, const std::string& name, TDateTime date)
{
    if (date < start_ || date > end_)
        return;
    const auto day = static_cast<size_t>(std::floor(date - start_));
    if (day >= rows_[row].Cells.size())
        return;
    TMS_Cell& cell = rows_[row].Cells[day];
    cell.Minilist = name;
    cell.SchedulesGroup = false;
    cell.Kind = mtAnnounce;
}

void TRollSchedule::ReadBlocks()
{
    TQuery q;
    // Ordering by name settles which list stays in a cell claimed by several: the last in that
    // order, as each one overwrites the one before.
    q.SQL.Add(
        "SELECT b.FName, b.FDayOfWeek, b.FTime, b.FDate, p.FTypeBlock, p.FStartDate, p.FEndDate "
        "FROM " +
        Quoted(BlocksTable()) + " b, " + Quoted(BlockParmTable()) +
        " p WHERE b.FName = p.FName ORDER BY b.FName");
    q.Open();
    TTimeRows times(rows_);
    for (; !q.Eof(); q.Next()) {
        const int type = q.Fields(4).AsInteger();
        if (type == mtManual)
            continue;
        // A block whose time is not in the grid has no row to go into and is passed over. Weekly
        // lists then spread over the active weeks, announcements go to their single date, and
        // other types leave no mark.
        const size_t index = times.Find(TimeMs(q.Fields(2).AsFloat()));
        if (index == TTimeRows::npos)
            continue;
        const std::string name = q.Fields(0).AsString();
        if (IsWeeklyMinilist(type))
            FullDOW(index, q.Fields(1).AsInteger(),
                    MinilistActiveTo(q.Fields(6).AsFloat(), kScheduleUnsetEndBefore),
                    q.Fields(5).AsFloat(), type, name);
        else if (type == mtAnnounce)
            FullDate(index, name, q.Fields(3).AsFloat());
    }
    CheckAllowSets();
}

// Marks the cells whose minilist has the group in its content as a scheduled element. Such entries
// carry the group's name in FRoll and the element type raised by kKeySchedule in FKey. The flag is
// just set here, not cleared; that is done where a cell gets a new holder.
void TRollSchedule::CheckAllowSets()
{
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + Quoted(SetBlockTable()) +
              " WHERE FRoll = :group AND FKey = :key");
    q.ParamByName("group").SetAsString(group_);
    q.ParamByName("key").SetAsInteger(elementType_ + kKeySchedule);
    q.Open();
    std::set<std::string> names;
    for (; !q.Eof(); q.Next())
        names.insert(q.Fields(0).AsString());
    for (TMS_Time& row : rows_)
        for (TMS_Cell& cell : row.Cells)
            if (cell.Slot && names.count(cell.Minilist))
                cell.SchedulesGroup = true;
}

int TRollSchedule::SearchDivider(const std::string& roll) const
{
    return SearchByName(rolls_, roll);
}

// Lays the assigned rolls over the grid. Entries are passed over when their roll is not in the
// opened group, their time has no row or their day has no cell. A cell also takes the minilist's
// name from the entry, while SchedulesGroup stays as the blocks left it.
void TRollSchedule::ReadShed()
{
    TQuery q;
    q.SQL.Add("SELECT FDate, FTime, FRoll, FName FROM " + Quoted(BlockShedTable()) +
              " WHERE FKey = :key AND FDate >= :start AND FDate <= :end");
    q.ParamByName("key").SetAsInteger(elementType_);
    q.ParamByName("start").SetAsDate(start_);
    q.ParamByName("end").SetAsDate(end_);
    q.UniDirectional = true;
    q.Open();
    TField& dateField = q.Fields(0);
    TField& timeField = q.Fields(1);
    TField& rollField = q.Fields(2);
    TField& nameField = q.Fields(3);
    TTimeRows times(rows_);
    // A year's schedule names a handful of rolls over and over: each is looked up once.
    std::unordered_map<std::string, bool, TTextHash, std::equal_to<>> rollKnown;
    for (; !q.Eof(); q.Next()) {
        // The view is used up before q.Next() moves to another row. The map keeps a string of its
        // own as the key, so it does not depend on the field.
        const std::string_view roll = rollField.AsStringView();
        auto known = rollKnown.find(roll);
        if (known == rollKnown.end()) {
            std::string name(roll);
            const bool placeable = SearchDivider(name) >= 0;
            known = rollKnown.emplace(std::move(name), placeable).first;
        }
        if (!known->second)
            continue;
        const size_t row = times.Find(TimeMs(timeField.AsFloat()));
        if (row == TTimeRows::npos)
            continue;
        // FDate less start_ is the cell index. A date before the period would turn into a huge
        // unsigned number, but the query has already limited the dates to start_ and end_.
        const auto day = static_cast<size_t>(std::floor(dateField.AsFloat() - start_));
        std::vector<TMS_Cell>& cells = rows_[row].Cells;
        if (day >= cells.size())
            continue;
        cells[day].Roll.assign(roll);
        cells[day].Minilist.assign(nameField.AsStringView());
    }
}

TDateTime TRollSchedule::Moment(int day, int row) const
{
    return start_ + day + rows_[size_t(row)].Time;
}

bool TRollSchedule::Past(int day, int row) const
{
    return Moment(day, row) < Now();
}

// Later rules override earlier ones, so their order is part of the result. A coming cell held by
// this list, with the group allowed but no roll, goes from 0xC0C0C0 to 0x00FF00 to 0x0000FF; with
// a roll it ends as 0x00FFFF. On a date when the list is not active, 0x808080 replaces them all.
int32_t TRollSchedule::CellColor(int day, int row) const
{
    if (rows_.empty() || row < 0 || row >= static_cast<int>(rows_.size()))
        return 0xC0C0C0;
    const std::vector<TMS_Cell>& cells = rows_[size_t(row)].Cells;
    if (day < 0 || day >= static_cast<int>(cells.size()))
        return 0x808080;
    const TMS_Cell& cell = cells[size_t(day)];
    if (!cell.Slot)
        return 0xC0C0C0;
    int32_t color = 0xC0C0C0;
    if (Moment(day, row) > Now())
        color = cell.Minilist.empty() ? 0xFFFFFF : 0xC0C0C0;
    if (cell.SchedulesGroup)
        color = 0x00FF00;
    if (cell.Minilist == list_.Name)
        color = cell.Roll.empty() ? 0x0000FF : 0x00FFFF;
    const TDateTime date = start_ + day;
    if (date < list_.ActiveFrom || date > list_.ActiveTo)
        color = 0x808080;
    return color;
}

// The text of a cell is its roll's number counted from 1, or with CurrentOnly an "X" where the
// selected roll stands. Without a selected roll nothing is shown in either mode, and Totals, which
// relies on this method, then finds nothing placed.
TRollSchedule::TCellValue TRollSchedule::CellValue(int day, int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || day < 0 ||
        day >= static_cast<int>(rows_[size_t(row)].Cells.size()))
        return {};
    const TMS_Cell& cell = rows_[size_t(row)].Cells[size_t(day)];
    if (!cell.SchedulesGroup || cell.Roll.empty() || SelectedRoll.empty())
        return {};
    const int c = SearchDivider(cell.Roll);
    if (c < 0)
        return {};
    if (!CurrentOnly)
        return {std::to_string(c + 1), rolls_[size_t(c)].Length};
    if (c != SearchDivider(SelectedRoll))
        return {};
    return {"X", rolls_[size_t(c)].Length};
}

// Two counts run side by side. Places and NotPlaced cover the cells of this list; Placed, Length
// and PerDay cover the cells that show a text, so they follow the selection and CurrentOnly and
// may include cells of other lists.
TRollSchedule::TTotals TRollSchedule::Totals() const
{
    TTotals totals;
    totals.PerDay.assign(static_cast<size_t>(std::max(Days(), 0)), 0);
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t d = 0; d < rows_[r].Cells.size(); ++d) {
            const TMS_Cell& cell = rows_[r].Cells[d];
            if (cell.Minilist == list_.Name) {
                if (cell.Roll.empty())
                    ++totals.NotPlaced;
                else
                    ++totals.Places;
            }
            const TCellValue value = CellValue(static_cast<int>(d), static_cast<int>(r));
            if (value.Text.empty())
                continue;
            ++totals.Placed;
            totals.Length += value.Length;
            if (d < totals.PerDay.size())
                ++totals.PerDay[d];
        }
    // Up to here Places has counted filled cells alone. With three filled and two empty ones it
    // becomes 5, and NotPlaced stays 2.
    totals.Places += totals.NotPlaced;
    return totals;
}

std::vector<std::string> TRollSchedule::CellInfo(int day, int row) const
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || day < 0 ||
        day >= static_cast<int>(rows_[size_t(row)].Cells.size()))
        return {"", "", ""};
    const int32_t color = CellColor(day, row);
    // The verdict is read off the colour, so a changed or added colour in CellColor has to be
    // matched here. The two greys, 0xC0C0C0 and 0x808080, mean forbidden.
    const bool allowed =
        color == 0x0000FF || color == 0x00FF00 || color == 0x00FFFF || color == 0xFFFFFF;
    return {rows_[size_t(row)].Cells[size_t(day)].Minilist, allowed ? "Разрешено" : "Запрещено",
            FormatDateTime("dd.mm.yy hh:nn:ss", Moment(day, row))};
}

TMediaFileRec TRollSchedule::ListenElement(int index) const
{
    TMediaFileRec element;
    if (index < 0 || index >= static_cast<int>(rolls_.size()))
        return element;
    std::string folder;
    GetMediaFolderByType(static_cast<uint16_t>(elementType_), folder);
    element.Path =
        ResolveStoredPath(ExcludeBackslash(folder) + rolls_[size_t(index)].Path).string();
    element.Artist = group_;
    // The title is the roll's number as the grid shows it, not its name. An index outside the list
    // returns the element unfilled.
    element.Title = std::to_string(index + 1);
    return element;
}

namespace {

constexpr double kCampaignFrom = 40544;  // 01.01.2011
constexpr double kCampaignTo = 54789;    // 01.01.2050

int DaysOfMonth(TDateTime date)
{
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    DecodeDate(date, year, month, day);
    return DaysInAMonth(year, month);
}

}  // namespace

bool TRollSchedule::CampaignAllowed() const
{
    // Both ends of the list's activity must be real dates: the start after the lower bound, the
    // end strictly between the two bounds.
    return list_.ActiveFrom > kCampaignFrom && list_.ActiveTo > kCampaignFrom &&
           list_.ActiveTo < kCampaignTo;
}

// Gives the first and last day for a period chosen from the menu, both included. From 15 March,
// FromToday ends on 14 April: 31 days less one, as the first day counts. The other entries start
// with the list's activity, or today when its start lies before the lower bound.
std::pair<TDateTime, TDateTime> TRollSchedule::MenuPeriod(TSchedulePeriod entry,
                                                          TDateTime today) const
{
    today = std::floor(today);
    if (entry == TSchedulePeriod::FromToday)
        return {today, today + DaysOfMonth(today) - 1};
    const TDateTime start = list_.ActiveFrom < kCampaignFrom ? today : std::floor(list_.ActiveFrom);
    if (entry == TSchedulePeriod::MonthFromActive)
        return {start, start + DaysOfMonth(start) - 1};
    TDateTime end = list_.ActiveTo < kCampaignFrom || list_.ActiveTo > kCampaignTo
                        ? start + DaysOfMonth(today) - 1
                        : std::floor(list_.ActiveTo);
    // A long activity is cut: an end 400 days after the start becomes start + 366.
    return {start, std::min(end, start + 366)};
}

// Gives the list a block at this time, in the table and then in the grid. A weekly block has no
// date, so it marks the same weekday in the other active weeks too. Other types than weekly lists
// and announcements write nothing; SetDeSet turns away those that cannot be scheduled before it
// comes here.
void TRollSchedule::InsertBlock(int day, int row)
{
    const TDateTime date = start_ + day;
    const double time = rows_[size_t(row)].Time;
    TQuery q;
    if (IsWeeklyMinilist(list_.Type)) {
        const int weekday = DayOfWeekMon0(date);
        q.SQL.Add("INSERT INTO " + Quoted(BlocksTable()) +
                  " (FName, FDayOfWeek, FTime) VALUES (:name, :weekday, :time)");
        q.ParamByName("weekday").SetAsInteger(weekday);
        q.ParamByName("name").SetAsString(list_.Name);
        q.ParamByName("time").SetAsTime(time);
        q.ExecSQL();
        FullDOW(size_t(row), weekday, list_.ActiveTo, list_.ActiveFrom, list_.Type, list_.Name);
    } else if (list_.Type == mtAnnounce) {
        // An announcement is tied to FDate and stores 7 as its weekday, a value outside the 0 to 6
        // of real weekdays. TryDeleteBlock looks for the same 7.
        q.SQL.Add("INSERT INTO " + Quoted(BlocksTable()) +
                  " (FName, FDate, FDayOfWeek, FTime) VALUES (:name, :date, 7, :time)");
        q.ParamByName("name").SetAsString(list_.Name);
        q.ParamByName("date").SetAsDate(date);
        q.ParamByName("time").SetAsTime(time);
        q.ExecSQL();
        FullDate(size_t(row), list_.Name, date);
    }
}

// Withdraws a block that no schedule row needs any more. The caller must have deleted its own
// schedule row first, or that row would be found here and keep the block.
void TRollSchedule::TryDeleteBlock(int day, int row)
{
    const TDateTime date = start_ + day;
    const double time = rows_[size_t(row)].Time;
    if (IsWeeklyMinilist(list_.Type)) {
        const int weekday = DayOfWeekMon0(date);
        TQuery q;
        q.SQL.Add("SELECT FDate FROM " + Quoted(BlockShedTable()) +
                  " WHERE FName = :name AND FTime = :time");
        q.ParamByName("name").SetAsString(list_.Name);
        q.ParamByName("time").SetAsTime(time);
        q.Open();
        // A weekly block serves all its weeks, so one remaining entry on this weekday is enough to
        // keep it. With rolls on Monday the 16th and the 23rd at 10:00, removing the first leaves
        // the block in place. The weekday is worked out from FDate here, as the query filters by
        // name and time alone.
        for (; !q.Eof(); q.Next())
            if (DayOfWeekMon0(q.Fields(0).AsFloat()) == weekday)
                return;
        TQuery del;
        del.SQL.Add("DELETE FROM " + Quoted(BlocksTable()) +
                    " WHERE FName = :name AND FDayOfWeek = :weekday AND FTime = :time");
        del.ParamByName("name").SetAsString(list_.Name);
        del.ParamByName("weekday").SetAsInteger(weekday);
        del.ParamByName("time").SetAsTime(time);
        del.ExecSQL();
        FullDOW(size_t(row), weekday, list_.ActiveTo, list_.ActiveFrom, 0, "");
    } else if (list_.Type == mtAnnounce) {
        TQuery q;
        q.SQL.Add("SELECT FDate FROM " + Quoted(BlockShedTable()) +
                  " WHERE FName = :name AND FDate = :date AND FTime = :time");
        q.ParamByName("name").SetAsString(list_.Name);
        q.ParamByName("date").SetAsDate(date);
        q.ParamByName("time").SetAsTime(time);
        q.Open();
        if (!q.Eof())
            return;
        TQuery del;
        del.SQL.Add("DELETE FROM " + Quoted(BlocksTable()) +
                    " WHERE FName = :name AND FDayOfWeek = 7 AND FDate = :date AND FTime = :time");
        del.ParamByName("name").SetAsString(list_.Name);
        del.ParamByName("date").SetAsDate(date);
        del.ParamByName("time").SetAsTime(time);
        del.ExecSQL();
        FullDate(size_t(row), "", date);
    }
}

// Switches the selected roll in one cell: it is removed if it stands there, and otherwise set or
// put in place of another. The text returned is either the reason for a refusal or a notice that
// the list is not active on that date; the notice does not stop the change. An empty text also
// comes back for a cell outside the grid.
std::string TRollSchedule::SetDeSet(int day, int row,
                                    const std::function<bool(const std::string&)>& ask)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()) || day < 0 || day >= Days())
        return {};
    if (Past(day, row))
        return "Изменение прошедшего времени невозможно.";
    TMS_Cell& cell = rows_[size_t(row)].Cells[size_t(day)];
    const TDateTime date = start_ + day;
    const double time = rows_[size_t(row)].Time;
    // A cell of another minilist is refused unless that list schedules this group itself. In that
    // case the roll may go there, and the entry is written under that list's name.
    if (!cell.SchedulesGroup && !cell.Minilist.empty())
        return "Время " + FormatDateTime("hh:nn:ss", time) + " " +
               FormatDateTime("dd.mm.yyyy", date) + " занято минилистом " + cell.Minilist;
    if (SelectedRoll.empty())
        return "Не выбран ролик";
    std::string notice;
    if (date < list_.ActiveFrom)
        notice = FormatDateTime("dd.mm.yyyy", date) + " минилист еще не будет активен: с " +
                 FormatDateTime("dd.mm.yyyy", list_.ActiveFrom);
    else if (date > list_.ActiveTo)
        notice = FormatDateTime("dd.mm.yyyy", date) + " минилист уже не будет активен: до " +
                 FormatDateTime("dd.mm.yyyy", list_.ActiveTo);
    const bool removing = cell.SchedulesGroup && cell.Roll == SelectedRoll;
    if (!removing && !cell.SchedulesGroup && list_.Type != mtAdvert &&
        !IsWeeklyMinilist(list_.Type) && list_.Type != mtAnnounce)
        return "Тип этого минилиста не предназначен для выпуска по времени";
    // Asked before anything is written: "no" leaves the tables as they were.
    if (!removing && !cell.Roll.empty() && !ask("Заменить ролик?"))
        return notice;
    // The schedule row and the placement that carries it are written together or not at all.
    const THeldTables held({BlockShedTable(), BlocksTable()});
    if (removing) {
        TQuery q;
        q.SQL.Add("DELETE FROM " + Quoted(BlockShedTable()) +
                  " WHERE FName = :name AND FRoll = :roll AND FKey = :key AND FDate = :date AND "
                  "FTime = :time");
        q.ParamByName("name").SetAsString(list_.Name);
        q.ParamByName("roll").SetAsString(SelectedRoll);
        q.ParamByName("key").SetAsInteger(elementType_);
        q.ParamByName("date").SetAsDate(date);
        q.ParamByName("time").SetAsTime(time);
        q.ExecSQL();
        cell.Roll.clear();
        cell.Kind = 0;
        // The schedule row is gone by now, so the block can be tested for other users. Withdrawing
        // it resets SchedulesGroup along the weekday, which is why CheckAllowSets follows.
        if (cell.Minilist == list_.Name)
            TryDeleteBlock(day, row);
        CheckAllowSets();
        return notice;
    }
    std::string minilist = cell.Minilist;
    // Without a holder that schedules the group the cell needs a block of this list first.
    // InsertBlock marks the cells but adds no rows, so the indexes stay valid.
    if (!cell.SchedulesGroup) {
        InsertBlock(day, row);
        minilist = list_.Name;
    }
    TMS_Cell& target = rows_[size_t(row)].Cells[size_t(day)];
    TQuery q;
    // An empty cell gets a new entry. A filled one keeps its entry, and with it the minilist's
    // name, while the roll is exchanged; the old roll is part of the condition, so another roll's
    // entry at the same moment is left alone.
    if (target.Roll.empty()) {
        q.SQL.Add("INSERT INTO " + Quoted(BlockShedTable()) +
                  " (FDate, FTime, FRoll, FName, FKey) VALUES (:date, :time, :roll, :name, :key)");
        q.ParamByName("name").SetAsString(minilist);
    } else {
        q.SQL.Add("UPDATE " + Quoted(BlockShedTable()) +
                  " SET FRoll = :roll WHERE FRoll = :old AND FKey = :key AND FDate = :date AND "
                  "FTime = :time");
        q.ParamByName("old").SetAsString(target.Roll);
    }
    q.ParamByName("date").SetAsDate(date);
    q.ParamByName("time").SetAsTime(time);
    q.ParamByName("roll").SetAsString(SelectedRoll);
    q.ParamByName("key").SetAsInteger(elementType_);
    q.ExecSQL();
    target.Kind = elementType_;
    target.Roll = SelectedRoll;
    target.Minilist = minilist;
    CheckAllowSets();
    return notice;
}

// Sets or removes rolls over a range of days and rows, which is cut to the grid. It works on
// coming cells that belong to this list and schedule the group; setting fills empty cells and
// replaces nothing. Blocks are not touched in any mode. The changes are collected first, then
// written, then copied into the grid, and their number is returned.
int TRollSchedule::Massive(TMassMode mode, int firstDay, int lastDay, int firstRow, int lastRow,
                           const std::function<int(int)>& draw)
{
    struct TChange {
        int Day;
        int Row;
        std::string Roll;
    };
    std::vector<TChange> changes;
    const bool setting = mode == TMassMode::SetSelected || mode == TMassMode::SetShuffled;
    auto nextShuffled = [&]() -> std::string {
        if (rolls_.empty())
            return {};
        // A round holds each roll once, and the next starts when it is used up or the number of
        // rolls has changed. Bag and position are members, so a later call goes on with the round.
        // With three rolls and draws of 2 and 2, 0 1 2 becomes 2 1 0 and then 2 0 1. The draw must
        // lie below the number passed to it.
        if (bag_.size() != rolls_.size() || bagPosition_ >= bag_.size()) {
            bag_.resize(rolls_.size());
            for (size_t i = 0; i < bag_.size(); ++i)
                bag_[i] = static_cast<int>(i);
            for (size_t k = 0; k + 1 < bag_.size(); ++k)
                std::swap(bag_[k], bag_[size_t(draw(static_cast<int>(bag_.size())))]);
            bagPosition_ = 0;
        }
        return rolls_[size_t(bag_[bagPosition_++])].Name;
    };
    for (int d = std::max(firstDay, 0); d <= lastDay && d < Days(); ++d)
        for (int r = std::max(firstRow, 0); r <= lastRow && r < static_cast<int>(rows_.size());
             ++r) {
            const TMS_Cell& cell = rows_[size_t(r)].Cells[size_t(d)];
            if (Past(d, r) || !cell.SchedulesGroup || cell.Minilist != list_.Name)
                continue;
            if (setting && cell.Roll.empty()) {
                // With no roll selected the text is empty and the cell is not counted as a change.
                const std::string roll =
                    mode == TMassMode::SetSelected ? SelectedRoll : nextShuffled();
                if (!roll.empty())
                    changes.push_back({d, r, roll});
            } else if (!setting && !cell.Roll.empty() &&
                       (mode == TMassMode::RemoveAll || cell.Roll == SelectedRoll)) {
                changes.push_back({d, r, cell.Roll});
            }
        }
    if (changes.empty())
        return 0;
    // One statement: its rows are written together or not at all. Dates, times and rolls are
    // parameters shared by the rows that use them.
    std::map<int, std::string> dates;
    std::map<int, std::string> times;
    std::map<std::string, std::string> rolls;
    // The first use of a key creates its parameter, and later uses return the same name. Six rows
    // from two days, three times and one roll need :d0 and :d1, :t0 to :t2 and :r0. The prefixes
    // keep the three maps from producing equal names.
    auto param = [](auto& map, const auto& key, char prefix) {
        const auto [it, added] =
            map.emplace(key, std::string(":") + prefix + std::to_string(map.size()));
        return it->second;
    };
    std::string sql;
    if (setting) {
        sql = "INSERT INTO " + Quoted(BlockShedTable()) +
              " (FDate, FTime, FRoll, FName, FKey) VALUES ";
        for (size_t i = 0; i < changes.size(); ++i)
            sql += (i ? ", (" : "(") + param(dates, changes[i].Day, 'd') + ", " +
                   param(times, changes[i].Row, 't') + ", " + param(rolls, changes[i].Roll, 'r') +
                   ", :name, :key)";
    } else {
        // Grouped by roll, then by time: the OR chains stay as short as the rolls and times.
        std::map<std::string, std::map<int, std::vector<int>>> byRoll;
        for (const TChange& c : changes)
            byRoll[c.Roll][c.Row].push_back(c.Day);
        sql = "DELETE FROM " + Quoted(BlockShedTable()) +
              " WHERE FName = :name AND FKey = :key AND (";
        bool firstRoll = true;
        // One roll on two days at one time gives (FRoll = :r0 AND ((FTime = :t0 AND FDate IN (:d0,
        // :d1)))). Dates are listed under their own time, so no cell outside the collected changes
        // is matched.
        for (const auto& [roll, byTime] : byRoll) {
            sql += std::string(firstRoll ? "" : " OR ") + "(FRoll = " + param(rolls, roll, 'r') +
                   " AND (";
            firstRoll = false;
            bool firstTime = true;
            for (const auto& [row, days] : byTime) {
                sql += std::string(firstTime ? "" : " OR ") + "(FTime = " + param(times, row, 't') +
                       " AND FDate IN (";
                firstTime = false;
                for (size_t i = 0; i < days.size(); ++i)
                    sql += (i ? ", " : "") + param(dates, days[i], 'd');
                sql += "))";
            }
            sql += "))";
        }
        sql += ")";
    }
    TQuery q;
    q.SQL.Add(sql);
    q.ParamByName("name").SetAsString(list_.Name);
    q.ParamByName("key").SetAsInteger(elementType_);
    // The names in the maps begin with the colon used in the statement; ParamByName takes them
    // without it. Values are bound from the grid's day and row numbers, which is why rows_ must
    // not change before this point.
    for (const auto& [day, name] : dates)
        q.ParamByName(name.substr(1)).SetAsDate(start_ + day);
    for (const auto& [row, name] : times)
        q.ParamByName(name.substr(1)).SetAsTime(rows_[size_t(row)].Time);
    for (const auto& [roll, name] : rolls)
        q.ParamByName(name.substr(1)).SetAsString(roll);
    q.ExecSQL();
    // The grid follows once the statement has gone through; if ExecSQL throws, the cells still
    // show what the table holds.
    for (const TChange& c : changes) {
        TMS_Cell& cell = rows_[size_t(c.Row)].Cells[size_t(c.Day)];
        cell.Roll = setting ? c.Roll : std::string();
        cell.Kind = setting ? elementType_ : 0;
    }
    CheckAllowSets();
    return static_cast<int>(changes.size());
}
