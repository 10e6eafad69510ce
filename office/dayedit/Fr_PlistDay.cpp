/*
 * Keeps one working day in the table behind kEditListTable while the accepted days stay in the one
 * behind kPlayListTable. SetCurrentDate drops the old working day, copies the accepted rows of the
 * new one and remembers their fingerprint. TabHourChange then loads an hour into HourList through
 * RefreshList. Edits change HourList first and rewrite the whole hour with RecordHour. Deletes and
 * appends are gathered in one WriteStatement and take effect at its Commit.
 */
#include "office/dayedit/Fr_PlistDay.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "office/library/FrOrg.h"
#include "office/rotation/FrAnalyze.h"
#include "office/rotation/PlayLister_Types.h"
#include "office/shell/MediaElements.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/Exceptions.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

using paradox::Record;
using paradox::Value;


namespace {

// Rows store whole day numbers, so the time of day has to go before a comparison.
int64_t Day(TDateTime date) { return static_cast<int64_t>(std::floor(date)); }

bool Ask(const std::string& text) { return DataBaseMessage(text, mtConfirmation, mbYesNo) == mrYes; }

}  // namespace

bool IsSpecialDay(TDateTime date)
{
    return IsReservedDay(Day(date));
}

std::string SpecialDayName(TDateTime date)
{
    return IsSpecialDay(date) ? std::string(ReservedListName(static_cast<int>(Day(date))))
                              : std::string();
}

std::string DayCaption(TDateTime date) { return IsSpecialDay(date) ? SpecialDayName(date) : DateToStr(date); }

// Turns a catalogue number into a path and takes the table from the current session, so callers
// with the same number work on a shared object.
std::shared_ptr<paradox::ParadoxTable> DayTable(int number)
{
    return SqlSession::Current().SharedTable(ResolveTablePath(GetTablePath(number)));
}

// Each byte is mixed in by xor and then a multiplication, so the result depends on the order of
// rows and fields as well as on their content.
uint64_t DayFingerprint(const paradox::TableSnapshot& table, const TDayRowCodec& codec, int64_t date)
{
    uint64_t hash = 1469598103934665603ull;
    bool any = false;
    auto mix = [&hash](const void* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash ^= static_cast<const unsigned char*>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    for (size_t id = 0; id < table.RecordCount(); ++id) {
        if (table.Get(id, codec.fDate).asInteger() != date)
            continue;
        any = true;
        for (const Value& v : table.GetRecord(id)) {
            // A value is mixed in as integer, float and text, so a change shows up in whichever
            // form the field carries it.
            const int64_t i = v.asInteger();
            const double f = v.asFloat();
            mix(&i, sizeof i);
            mix(&f, sizeof f);
            mix(v.asText().data(), v.asText().size());
        }
    }
    // 0 is kept for a day without rows; the bare start value would look like a real fingerprint.
    return any ? hash : 0;
}

TDateTime NextDay(const std::vector<TDateTime>& acceptedDates, TDateTime today)
{
    // Special lists use day numbers in 2099, such as 73050. Without this limit one of them would
    // push the next day far into the future.
    const TDateTime specialFrom = EncodeDate(2099, 1, 1);
    TDateTime next = std::floor(today);
    // Only a date at or past the current candidate moves it on, so the order of the dates does not
    // matter. Gaps are not filled: today and today + 5 give today + 6.
    for (TDateTime date : acceptedDates)
        if (date < specialFrom && date >= next)
            next = std::floor(date) + 1;
    return next;
}

std::vector<TDateTime> ReadAcceptedDates()
{
    auto table = DayTable(kPlayListTable);
    const TDayRowCodec codec(table->Fields());
    // The set removes the repeated dates of a day's many rows and hands them back in ascending
    // order.
    std::set<int64_t> dates;
    auto snapshot = table->Snapshot();
    for (size_t id = 0; id < snapshot->RecordCount(); ++id)
        dates.insert(snapshot->Get(id, codec.fDate).asInteger());
    return {dates.begin(), dates.end()};
}

std::string CheckPath(const std::string& folder, const std::string& path)
{
    // The path must be longer than the folder, or the look at the character after the folder would
    // run past its end.
    if (folder.empty() || path.size() <= folder.size())
        return path;
    const std::string head = path.substr(0, folder.size());
    // The backslash test stops a folder from matching part of a longer name: "D:\Music" does not
    // cut "D:\Musical\A.mp3".
    if (UpperText(head) != UpperText(folder) || path[folder.size()] != '\\')
        return path;
    // The backslash stays at the front, and that marks the path as relative to its media folder.
    return path.substr(folder.size());
}

TPListDay::TPListDay() = default;

bool TPListDay::CheckRestore()
{
    auto table = DayTable(kEditListTable);
    // The marker row alone is enough to offer the day again, and the first row tells which day it
    // is.
    if (table->RecordCount() == 0)
        return false;
    const TDayRowCodec codec(table->Fields());
    const TDateTime date = static_cast<TDateTime>(codec.Date(table->GetRecord(0)));
    if (!Ask("Обнаружен незавершенный плейлист. Желаете продолжить его редактировать?"))
        return false;
    SetNewCurrentDate(date);
    // The accepted rows are read at this moment, so later changes are measured from the
    // resumption.
    OpenedFingerprint = DayFingerprint(*DayTable(kPlayListTable)->Snapshot(),
                                       TDayRowCodec(DayTable(kPlayListTable)->Fields()), Day(date));
    return true;
}

void TPListDay::EmptyEditList()
{
    auto table = DayTable(kEditListTable);
    paradox::WriteStatement write(*table);
    for (size_t id = 0; id < write.Base().RecordCount(); ++id)
        write.Delete(id);
    write.Commit();
}

bool TPListDay::CheckChange()
{
    return DropWorkingDay(false);
}

bool TPListDay::CheckClose()
{
    return DropWorkingDay(true);
}

// Nothing is touched until the user has agreed. The table is emptied before the flag and the index
// are cleared, so when that fails and is thrown on, the day still counts as changed.
bool TPListDay::DropWorkingDay(bool closing)
{
    if (ChangedFlag &&
        !Ask("Изменения, которые Вы не сохранили будут утеряны\rВы действительно не хотите их сохранить?"))
        return false;
    try {
        EmptyEditList();
    } catch (const std::exception& error) {
        // A locked table is tolerated only while closing. When another day is being opened the
        // failure must reach the caller, because the copy writes to the same table.
        if (!closing || FailureCauseOf(error) != TFailureCause::Locked)
            throw;
    }
    FreePlayListerData();
    SetFlagChange(false);
    WorkingListIndex.clear();
    return true;
}

bool TPListDay::SetCurrentDate(TDateTime date)
{
    // This has already emptied the working table when it returns true, so a date of 0 needs no
    // further work on the rows.
    if (!CheckChange())
        return false;
    OpenedFingerprint = 0;
    if (date > 0) {
        auto accepted = DayTable(kPlayListTable);
        auto snapshot = accepted->Snapshot();
        // Each table gets a codec built from its own fields, so a row is decoded with one and
        // encoded with the other.
        const TDayRowCodec from(accepted->Fields());
        auto table = DayTable(kEditListTable);
        const TDayRowCodec to(table->Fields());
        const int64_t day = Day(date);
        paradox::WriteStatement write(*table);
        // Rows of this day still found in the table go in the same statement as the copy, so the
        // day cannot end up doubled.
        for (size_t id = 0; id < write.Base().RecordCount(); ++id)
            if (to.Date(write.Base().GetRecord(id)) == day)
                write.Delete(id);
        // The marker goes in even without accepted rows; it lets CheckRestore recognise an opened
        // but empty day.
        write.Append(to.Marker(day));
        for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
            const Record row = snapshot->GetRecord(id);
            // Negative hours and numbers belong to the accepted day's own marker, which must not
            // be copied beside the new one.
            if (from.Date(row) != day || from.Number(row) < 0 || from.Hour(row) < 0)
                continue;
            write.Append(to.ToRecord(from.FromRecord(row), day, from.Hour(row), from.Number(row)));
        }
        write.Commit();
        // Taken from the snapshot that was copied, not from a new reading, so a change made in
        // between still shows as a difference.
        OpenedFingerprint = DayFingerprint(*snapshot, from, day);
    }
    SetNewCurrentDate(date);
    return true;
}

void TPListDay::SetNewCurrentDate(TDateTime date)
{
    CurrentDate = date;
    if (OnStateChange)
        OnStateChange();
}

void TPListDay::SetFlagChange(bool changed)
{
    ChangedFlag = changed;
    if (OnStateChange)
        OnStateChange();
}

std::vector<Record> TPListDay::ReadDayRows() const
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    std::vector<Record> rows;
    const int64_t day = Day(CurrentDate);
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        Record row = snapshot->GetRecord(id);
        // The marker has number -1 and would otherwise count as an element.
        if (codec.Date(row) == day && codec.Number(row) >= 0)
            rows.push_back(std::move(row));
    }
    return rows;
}

// Reads the day once for three results: the path index, the hour totals and the shown hour.
// HourList is replaced from the table, so an edit not yet recorded is lost here.
void TPListDay::RefreshList()
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    const std::vector<Record> rows = ReadDayRows();
    std::vector<TDayRowTime> times;
    times.reserve(rows.size());
    WorkingListIndex.clear();
    WorkingListIndex.reserve(rows.size());
    std::vector<std::pair<int, TMediaFileRec>> shown;
    for (const Record& row : rows) {
        WorkingListIndex.emplace_back(codec.Path(row), codec.Hour(row));
        // An empty path marks an unfilled position, which turns the total of its hour into -1.
        times.push_back({codec.Hour(row), codec.Path(row).empty(), codec.NetMs(row)});
        // Rows come from CurrentDate but are shown for ShownDate, so HourList stays empty after a
        // day change until TabHourChange brings the two together.
        if (codec.Date(row) == Day(ShownDate) && codec.Hour(row) == ShownHour)
            shown.emplace_back(codec.Number(row), codec.FromRecord(row));
    }
    HourTotals = ComputeHourTotals(times);
    // The table may hold the rows in any order; the position number decides.
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    HourList.clear();
    for (auto& [number, element] : shown)
        HourList.push_back(element);
}

// Replaces the hour in one commit and leaves other hours and the marker alone. The list index
// becomes the position, so numbers run from 0 without gaps, and an empty list clears the hour.
void TPListDay::RecordHour(int hour, const std::vector<TMediaFileRec>& list, TDateTime date)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    const int64_t day = Day(date);
    paradox::WriteStatement write(*table);
    for (size_t id = 0; id < write.Base().RecordCount(); ++id) {
        const Record row = write.Base().GetRecord(id);
        if (codec.Date(row) == day && codec.Hour(row) == hour)
            write.Delete(id);
    }
    for (size_t n = 0; n < list.size(); ++n)
        write.Append(codec.ToRecord(list[n], day, hour, static_cast<int>(n)));
    write.Commit();
}

void TPListDay::TabHourChange(int hour)
{
    ShownDate = CurrentDate;
    ShownHour = std::clamp(hour, 0, 23);
    RefreshList();
}

// Recording must come first, because RefreshList overwrites HourList with what the table holds.
void TPListDay::StoreShownHour()
{
    RecordHour(ShownHour, HourList, CurrentDate);
    SetFlagChange(true);
    RefreshList();
}

void TPListDay::MoveItemSong(int from, int to)
{
    // For an empty hour this is -1, which pulls both positions below zero and ends the move.
    const int last = static_cast<int>(HourList.size()) - 1;
    from = std::min(from, last);
    // With three elements a move from 1 to 99 becomes 1 to 2. With two, 5 to 7 becomes 1 to 1 and
    // does nothing.
    to = std::min(to, last);
    if (from == to || from < 0 || to < 0)
        return;
    // A copy is needed because the erase destroys the element.
    TMediaFileRec moved = HourList[static_cast<size_t>(from)];
    HourList.erase(HourList.begin() + from);
    // The list is one shorter now, so `to` is the final index of the element, and the last
    // position means its end.
    HourList.insert(HourList.begin() + to, moved);
    RecordHour(ShownHour, HourList, CurrentDate);
    AnalysisMovePosition(ShownHour, from, to);
    SetFlagChange(true);
}

void TPListDay::DeleteSelected()
{
    if (!SelectionValid())
        return;
    HourList.erase(HourList.begin() + SelIndex);
    // The analysis keeps its own positions per hour and has to drop the same index as the list.
    AnalysisDeletePosition(ShownHour, SelIndex);
    StoreShownHour();
}

void TPListDay::WriteFileInList(int position, TMediaFileRec element, bool replace)
{
    std::string folder;
    GetMediaFolderByType(element.Kind, folder);
    // The folder depends on the kind, so the path can be shortened only after the kind has been
    // looked up.
    element.Path = CheckPath(folder, element.Path.str());
    position = std::max(position, 0);
    const int count = static_cast<int>(HourList.size());
    if (position < count) {
        TMediaFileRec& there = HourList[static_cast<size_t>(position)];
        // An unfilled position takes only its own kind: a jingle dropped on an unfilled music
        // position is inserted before it.
        if (replace || (there.Kind == element.Kind && there.Path.empty())) {
            there = element;
            StoreShownHour();
            return;
        }
    }
    if (position >= count)
        HourList.push_back(element);
    else
        HourList.insert(HourList.begin() + position, element);
    // count is the size before the insertion, so this is where the element landed: position 99 in
    // a list of six means index 6. Overwriting returns earlier and leaves the manual marks as they
    // are.
    AnalysisSetManual(ShownHour, std::min(position, count), true);
    StoreShownHour();
}

void TPListDay::InsertBlock(int kind, double seconds)
{
    TMediaFileRec block;
    block.Kind = etCommand;
    // The path of a command holds a code instead of a file name.
    block.Path = kind == bkAdvertising ? "0" : "1";
    const char* caption = kind == bkAdvertising ? "Рекламный блок" : "Минилист";
    block.Title = caption;
    block.Artist = caption;
    block.Category = caption;
    block.Mix.Length = static_cast<float>(std::max(seconds, 0.0));
    // Without a selection the index is -1, which WriteFileInList raises to 0, so the block goes to
    // the start of the hour.
    WriteFileInList(SelIndex, block, false);
}

void TPListDay::SetCommandLength(double seconds)
{
    // The selection is tested first because the last condition indexes HourList with it.
    if (!SelectionValid() || seconds <= 0 || HourList[static_cast<size_t>(SelIndex)].Kind != etCommand)
        return;
    HourList[static_cast<size_t>(SelIndex)].Mix.Length = static_cast<float>(seconds);
    StoreShownHour();
}
