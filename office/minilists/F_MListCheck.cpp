/*
 * Finds the errors of the minilists placed in a period by reading the tables into memory and
 * comparing them there. Run first builds a grid of times by days and the lists active in the
 * period, then lays the placements on the grid, which reveals collisions and marks the lists in
 * use. The content of those lists is then checked against the existing elements and groups, and
 * by-schedule elements against the schedule table. Cells and error records refer to lists,
 * elements and times by index, so they are valid only until the next Run.
 */
#include "office/minilists/F_MListCheck.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "office/minilists/F_EditList.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaFileRec.h"

namespace {

// The elements of the tables a minilist draws on, by type: (type, name) and (type, group)
// pairs, compared case-sensitively.
struct TBeats {
    std::set<std::pair<int, std::string>> names;
    std::set<std::pair<int, std::string>> groups;
};

TBeats LoadBeats()
{
    TBeats beats;
    struct Source {
        int type;
        const char* column;
    };
    const Source sources[] = {
        {etBaseMusic, "FCategory"}, {etBeginBlock, "FGroup"}, {etFinishBlock, "FGroup"},
        {etFreeBlock, "FGroup"},    {etInfoRoll, "FGroup"},   {etJingle, "FGroup"},
        {etEffect, "FGroup"},       {etUnderlay, "FGroup"},   {etAdvRoll, "FClient"}};
    for (const Source& source : sources) {
        std::string table;
        // A type that yields no table path adds nothing here, so plain elements of that type are
        // later reported as not found.
        GetTablePathByType(static_cast<uint16_t>(source.type), table);
        if (table.empty())
            continue;
        TQuery q;
        q.SQL.Add("SELECT FName, " + std::string(source.column) + " FROM " + Quoted(table));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            beats.names.emplace(source.type, q.Fields(0).AsString());
            // Group names are cut to 40 characters here and again in CheckRolls. Both cuts must
            // stay the same length, or a long group name would never match.
            beats.groups.emplace(source.type, CharLeft(q.Fields(1).AsString(), 40));
        }
    }
    return beats;
}

}  // namespace

std::string TMinilistCheck::CheckPeriod(TDateTime first, TDateTime last, TDateTime today)
{
    // Whole days are compared, so a period that starts today is accepted at any hour.
    if (std::floor(first) < std::floor(today))
        return "Можно проверять только будущие назначения";
    if (last < first)
        return "Установлена дата окончания раньше, чем дата начала";
    // A difference of exactly 366 still passes: 1 January 2026 to 2 January 2027 is allowed, one
    // day more is refused.
    if (std::floor(last) - std::floor(first) > 366)
        return "Более года проверить нельзя.";
    return {};
}

// The order of the steps matters. ReadBlocks needs the times, the empty cells and the lists;
// CheckRolls needs the Used marks and Placements that ReadBlocks leaves and the content read after
// it. Earlier results are cleared, so the same object can be run again.
void TMinilistCheck::Run(TDateTime first, TDateTime last)
{
    first_ = std::floor(first);
    last_ = std::floor(last);
    conflicts_.clear();
    contentErrors_.clear();
    scheduleErrors_.clear();
    ReadTimes();
    ReadBlockParm();
    ReadBlocks();
    ReadContentBlocks();
    CheckRolls();
}

std::string TMinilistCheck::ListCaption(int list) const
{
    const TCheckList& l = lists_[static_cast<size_t>(list)];
    return l.Name + " (" + l.Category + ")";
}

void TMinilistCheck::ReadTimes()
{
    times_.clear();
    cells_.clear();
    // Both end days count, so a period from the 1st to the 7th gives seven cells per time, each −1
    // for free.
    const auto days = static_cast<size_t>(std::lround(last_ - first_ + 1));
    TQuery q;
    q.SQL.Add("SELECT FTime FROM " + Quoted(BlocksTimeTable()) + " ORDER BY FTime");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        times_.push_back(q.Fields(0).AsFloat());
        cells_.emplace_back(days, -1);
    }
}

void TMinilistCheck::ReadBlockParm()
{
    lists_.clear();
    TQuery q;
    q.SQL.Add("SELECT FName, FCategory, FTypeBlock, FStartDate, FEndDate FROM " +
              Quoted(BlockParmTable()) +
              " WHERE FTypeBlock <> 2 AND FTypeBlock <> 4 ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TCheckList list;
        list.Name = q.Fields(0).AsString();
        list.Category = q.Fields(1).AsString();
        list.Type = q.Fields(2).AsInteger();
        list.StartDate = q.Fields(3).AsFloat();
        list.EndDate = q.Fields(4).AsFloat();
        // An end date below the limit counts as not set. Without this replacement such a list
        // would seem to have ended long ago and would fail the overlap test below.
        if (list.EndDate < kUnsetEndBefore)
            list.EndDate = kNeverEnds;
        // Keeps a list whose active range shares at least one day with the period. From here on
        // the order of lists_ must not change, as its indices are stored in cells and errors.
        if (list.StartDate <= last_ && list.EndDate >= first_)
            lists_.push_back(std::move(list));
    }
}

int TMinilistCheck::Search2Div(const std::string& name) const
{
    return SearchByName(lists_, name);
}

// Turns each placement row into cells of the grid. Rows of lists that were not kept, and rows
// whose time is not in the time grid, are passed over without an error.
void TMinilistCheck::ReadBlocks()
{
    TQuery q;
    q.SQL.Add("SELECT FName, FDayOfWeek, FTime, FDate FROM " + Quoted(BlocksTable()) +
              " ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int list = Search2Div(q.Fields(0).AsString());
        if (list < 0)
            continue;
        // Times are matched as whole milliseconds, because two doubles for the same time of day
        // may differ in their last digits.
        const int64_t ms = TimeMs(q.Fields(2).AsFloat());
        const auto time =
            std::find_if(times_.begin(), times_.end(), [ms](double t) { return TimeMs(t) == ms; });
        if (time == times_.end())
            continue;
        const int row = static_cast<int>(time - times_.begin());
        const int type = lists_[static_cast<size_t>(list)].Type;
        if (type == mtAnnounce)
            FullDate(row, list, q.Fields(3).AsFloat());
        else if (IsWeeklyMinilist(type))
            FullDOW(row, list, q.Fields(1).AsInteger());
    }
}

// Puts one list into one cell; dated placements come here directly, weekly ones through FullDOW.
// Days outside the period or the list's active range are ignored, and the first and last days of
// both count as inside.
void TMinilistCheck::FullDate(int time, int list, TDateTime day)
{
    TCheckList& l = lists_[static_cast<size_t>(list)];
    if (day < first_ || day > last_ || day < l.StartDate || day > l.EndDate)
        return;
    const auto index = static_cast<size_t>(std::lround(day - first_));
    int& cell = cells_[static_cast<size_t>(time)][index];
    if (cell >= 0)
        conflicts_.push_back({time, static_cast<int>(index), cell, list});
    // The newcomer replaces the list in the cell even after a conflict. Three lists A, B and C at
    // one moment thus give two conflicts, A with B and B with C.
    cell = list;
    l.Used = true;
    // The full air moment is kept, date plus day fraction, for CheckShedule to match against the
    // schedule rows.
    l.Placements.push_back(day + times_[static_cast<size_t>(time)]);
}

void TMinilistCheck::FullDOW(int time, int list, int weekday)
{
    // Distance from the first day to the first such weekday. If the period starts on Wednesday (2)
    // and the list airs on Mondays (0), −2 becomes 5, the Monday five days on.
    int index = weekday - DayOfWeekMon0(first_);
    if (index < 0)
        index += 7;
    const TCheckList& l = lists_[static_cast<size_t>(list)];
    for (TDateTime day = first_ + index; day <= last_; day += 7) {
        // Later weeks can only lie further past the end, so the loop stops; days before the start
        // date are merely skipped, since a later week may be inside.
        if (day > l.EndDate)
            break;
        if (day >= l.StartDate)
            FullDate(time, list, day);
    }
}

void TMinilistCheck::ReadContentBlocks()
{
    TQuery q;
    // Sorting by FNumber makes an element's index in Content follow its place in the list.
    q.SQL.Add("SELECT FName, FRoll, FKey FROM " + Quoted(SetBlockTable()) +
              " ORDER BY FName, FNumber");
    q.Open();
    for (; !q.Eof(); q.Next())
        if (const int list = Search2Div(q.Fields(0).AsString()); list >= 0)
            lists_[static_cast<size_t>(list)].Content.push_back(
                {q.Fields(1).AsString(), q.Fields(2).AsInteger()});
}

void TMinilistCheck::CheckRolls()
{
    const TBeats beats = LoadBeats();
    std::vector<std::pair<int, int>> scheduled;
    for (size_t l = 0; l < lists_.size(); ++l) {
        // Content is checked just for lists that air in the period; faults in an unplaced list are
        // not reported.
        if (!lists_[l].Used)
            continue;
        const auto& content = lists_[l].Content;
        for (size_t e = 0; e < content.size(); ++e) {
            const int key = content[e].Key;
            const auto list = static_cast<int>(l);
            const auto element = static_cast<int>(e);
            // The key's range decides the check: below kKeyRandom a named element must exist,
            // commands excepted; below kKeySchedule the group must have a member; the next
            // kKeyRandom keys are by-schedule elements. Higher keys are not checked.
            if (key < kKeyRandom) {
                if (key != etCommand && !beats.names.count({key, content[e].Roll}))
                    contentErrors_.push_back({list, element, "Не найден"});
            } else if (key < kKeySchedule) {
                if (!beats.groups.count({key & 63, CharLeft(content[e].Roll, 40)}))
                    contentErrors_.push_back({list, element, "Группа пуста"});
            } else if (key < kKeySchedule + kKeyRandom) {
                // Set aside until every list has been gone through, so the errors CheckShedule
                // adds to contentErrors_ come after those found here.
                scheduled.emplace_back(list, element);
            }
        }
    }
    for (const auto& [list, element] : scheduled)
        CheckShedule(list, element);
}

// Starts from all the list's placements, strikes out those that have a fitting schedule row and
// reports the rest. With placements on Monday and Tuesday at 10:00 and a row for Monday alone,
// Tuesday becomes the one error.
void TMinilistCheck::CheckShedule(int list, int element)
{
    const TCheckList& l = lists_[static_cast<size_t>(list)];
    const TCheckElement& e = l.Content[static_cast<size_t>(element)];
    const int type = e.Key & 63;
    const bool hasGroup = type == etMusic || type == etBaseMusic || type == etBeginBlock ||
                          type == etFinishBlock || type == etInfoRoll || type == etJingle ||
                          type == etUnderlay || type == etAdvRoll;
    const std::vector<std::string> names =
        hasGroup ? EditorElements(type, e.Roll) : std::vector<std::string>{};
    // Nothing could be scheduled from an empty group, so one content error replaces an error for
    // every placement. Types without groups end here too.
    if (names.empty()) {
        contentErrors_.push_back({list, element, "Группа пуста"});
        return;
    }
    std::vector<TDateTime> open = l.Placements;
    TQuery q;
    q.SQL.Add("SELECT FDate, FTime, FRoll FROM " + Quoted(BlockShedTable()) +
              " WHERE FName = :name AND FKey = :key AND FDate >= :first AND FDate <= :last"
              " ORDER BY FDate, FTime");
    q.ParamByName("name").SetAsString(l.Name);
    // Schedule rows are looked up by the bare type, the low six bits of the key, without the
    // by-schedule part.
    q.ParamByName("key").SetAsInteger(type);
    q.ParamByName("first").SetAsDate(first_);
    q.ParamByName("last").SetAsDate(last_);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string roll = q.Fields(2).AsString();
        // A row naming a roll that is not in the group does not count, so its placement stays open
        // and is reported.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return SameText(n, roll); }))
            continue;
        const int64_t moment = TimeMs(q.Fields(0).AsFloat() + q.Fields(1).AsFloat());
        const auto it = std::find_if(open.begin(), open.end(),
                                     [moment](TDateTime p) { return TimeMs(p) == moment; });
        // One row strikes out one placement; a second row for the same moment finds nothing left
        // and is ignored.
        if (it != open.end())
            open.erase(it);
    }
    for (TDateTime placement : open)
        scheduleErrors_.push_back({list, element, placement});
}
