/*
 * Takes the coming hours of the global EditDayHours apart, replaces the chosen parts and merges
 * the blocks back in time order. EditDay_Import drives this: it deals the blocks out to per-hour
 * lists and day-wide queues in a TImport, lets HoursParm, EditDay_Import_Info and one of the
 * playlist readers overwrite their share, then refills hour after hour, with Calculate_Hour called
 * between insertions. OpenEditDay must name the day before any of this, since date checks, grid
 * and schedule all read it. The result leaves memory through EditDay_WriteFile.
 */
#include "office/assembly/EditDayImport.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <random>

#include "office/assembly/EditDayTiming.h"
#include "office/dayedit/Fr_PlistDay.h"
#include "office/rotation/DayRowCodec.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/MinilistElements.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"

namespace {

constexpr int kHours = 24;
// The low six bits of a reference key hold the element kind, and the range of the key tells how
// the name is found. For a kind k below 64, both 64 + k and 128 + k give k back under this mask.
constexpr int32_t kTypeBits = 0x3F;
constexpr int32_t kRandomFirst = 63;
constexpr int32_t kScheduleFirst = 128;
// Lies between 64 and 127, so LoadMinilistBlock takes the end element from the group queues.
constexpr int16_t kEndStingKey = 66;

using TBlocks = std::vector<TEditDayBlock>;

// One hour while it is being rebuilt. Work first holds the hour's own blocks and is reused during
// the merge for the timed blocks due in that hour.
struct TWorkHour {
    TEditDayHour Params;  // without blocks
    std::optional<TEditDayBlock> RunInfo;
    TBlocks Work;
};

// Hours before First are neither filled nor read. The three queues span the whole day, because a
// block returns to the hour of its start and not to the hour it was found in.
struct TImport {
    int First = 0;
    std::array<TWorkHour, kHours> Hours;
    std::deque<TEditDayBlock> Regional;
    std::deque<TEditDayBlock> Adverts;
    std::deque<TEditDayBlock> Minilists;
};

double DaySeconds(TDateTime time)
{
    // A time of day is a fraction, so 10:00 can come out a hair under 36000. The small addition
    // keeps floor from giving 35999, and whole seconds let times from different tables be compared
    // with ==.
    return std::floor(TimeOf(time) * 86400.0 + 1e-6);
}

// Kinds outside the four cases, songs among them, cannot be skipped.
bool SkipKind(uint16_t kind, int skip)
{
    switch (kind) {
        case etJingle:
            return (skip & edsJingles) != 0;
        case etVoiceTrack:
            return (skip & edsVoiceTracks) != 0;
        case etUnderlay:
            return (skip & edsUnderlays) != 0;
        case etEffect:
            return (skip & edsEffects) != 0;
        default:
            return false;
    }
}

// Resets the hours to come and fills them in two steps: the template's rows give an hour its
// format name, then the format table is matched by that name. A blank pattern leaves the present
// parameters alone.
void HoursParm(TImport& im, const std::string& pattern)
{
    if (Trim(pattern).empty())
        return;
    for (int h = im.First; h < kHours; ++h) {
        TEditDayHour& p = im.Hours[static_cast<size_t>(h)].Params;
        // The reset comes first so that an hour the template does not name ends with defaults and
        // clock type 1 and keeps nothing of its former format.
        p = TEditDayHour{};
        p.ClockType = 1;
        im.Hours[static_cast<size_t>(h)].RunInfo.reset();
    }
    {
        TQuery query;
        query.SQL.Add("SELECT FHour, FNameHour FROM " + Quoted(kPatternsTable) +
                      " WHERE FName = :N");
        query.ParamByName("N").SetAsString(pattern);
        query.Open();
        for (; !query.Eof(); query.Next()) {
            const int h = query.FieldByName("FHour").AsInteger();
            if (h >= im.First && h < kHours)
                im.Hours[static_cast<size_t>(h)].Params.NameHour =
                    query.FieldByName("FNameHour").AsString();
        }
    }
    TQuery query;
    query.SQL.Add("SELECT * FROM " + Quoted(kHourTable));
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const std::string name = query.FieldByName("FName").AsString();
        // No break after a match: several hours may share one format, and each needs its own copy
        // and its own run-info block.
        for (int h = im.First; h < kHours; ++h) {
            TWorkHour& work = im.Hours[static_cast<size_t>(h)];
            TEditDayHour& p = work.Params;
            if (p.NameHour.view() != name)
                continue;
            p.ClockType = static_cast<uint8_t>(query.FieldByName("FType").AsInteger());
            p.SRegion = query.FieldByName("FSRegion").AsBoolean();
            p.GetDuty = query.FieldByName("FGetDuty").AsBoolean();
            p.AutoSNH = query.FieldByName("FAutoSNH").AsBoolean();
            p.DropIn = query.FieldByName("FDropIn").AsBoolean();
            p.MeetBefore = static_cast<int16_t>(query.FieldByName("FMeetBefore").AsInteger());
            p.MeetWait = static_cast<int16_t>(query.FieldByName("FMeetWait").AsInteger());
            const std::string runInfo = query.FieldByName("FRunInfo").AsString();
            if (!runInfo.empty())
                work.RunInfo = LoadMinilistBlock(runInfo, edpRunInfo, 0);
        }
    }
}

// Collects the rows of one accepted day, sorts them by hour and number, and turns each usable row
// into a block with a single element. The snapshot is searched by record, so the order of the
// table does not matter.
void PlaylistAccepted(TImport& im, int32_t date, int skip)
{
    if (date <= 0)
        return;
    auto table = DayTable(kPlayListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    struct TRow {
        int Hour;
        int Number;
        TMediaFileRec Element;
    };
    std::vector<TRow> rows;
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        const paradox::Record record = snapshot->GetRecord(id);
        if (codec.Date(record) != date)
            continue;
        const int hour = codec.Hour(record);
        const int number = codec.Number(record);
        // The hour is used as an array index below, so rows outside the range must go here; this
        // also drops rows for hours already begun.
        if (hour < im.First || hour >= kHours || number < 0 || number > 1024)
            continue;
        rows.push_back({hour, number, codec.FromRecord(record)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
        return a.Hour != b.Hour ? a.Hour < b.Hour : a.Number < b.Number;
    });
    int lastHour = -1;
    for (TRow& row : rows) {
        TBlocks& work = im.Hours[static_cast<size_t>(row.Hour)].Work;
        // The clearing happens at the hour's first row, before the checks below. An hour with rows
        // therefore loses its old blocks even if every row is then skipped, while an hour without
        // rows keeps them.
        if (row.Hour != lastHour) {
            work.clear();
            lastHour = row.Hour;
        }
        const std::optional<int16_t> type = SingleBlockType(row.Element.Kind);
        if (row.Element.Title.empty() || !type || SkipKind(row.Element.Kind, skip))
            continue;
        if (row.Element.Kind != etMusic) {
            // Only songs carry a liner, intro and outro from the playlist.
            row.Element.Mix.Liner.clear();
            row.Element.Mix.Intro = row.Element.Mix.Outro = row.Element.Mix.LinerTime = 0;
            row.Element.Mix.LinerMute = 0;
        }
        TEditDayBlock block;
        block.Type = *type;
        block.Elements.push_back(row.Element);
        work.push_back(std::move(block));
    }
}

void PlaylistDayFile(TImport& im, int32_t date, int skip)
{
    if (date <= 0)
        return;
    // The source day is read into a buffer of its own: the open day stays as it is.
    const TOpenEditDay open = OpenEditDay;
    // The reader works on the globals EditDayHours and OpenEditDay, so the open day's hours are
    // swapped out and both globals set to the source day. After reading, the source must be
    // swapped out before the saved hours go back in, or the two would be mixed up.
    TEditDayHours saved;
    saved.swap(EditDayHours);
    OpenEditDay.Date = date;
    OpenEditDay.Name = EditDayStem(date);
    Prepare_DayBuffer();
    EditDay_ReadFile();
    TEditDayHours source;
    source.swap(EditDayHours);
    EditDayHours.swap(saved);
    OpenEditDay = open;
    for (int h = im.First; h < kHours; ++h) {
        TBlocks& work = im.Hours[static_cast<size_t>(h)].Work;
        // Unlike an accepted playlist, a day file replaces every coming hour, so an hour that is
        // empty in the source becomes empty here too.
        work.clear();
        for (TEditDayBlock& block : source[static_cast<size_t>(h)].Blocks) {
            bool take = false;
            switch (block.Type) {
                case edbMusic:
                    take = true;
                    break;
                case edbVoiceTrack:
                    take = !(skip & edsVoiceTracks);
                    break;
                case edbJingle:
                    take = !(skip & edsJingles);
                    break;
                case edbEffect:
                    take = !(skip & edsEffects);
                    break;
                case edbUnderlay:
                    take = !(skip & edsUnderlays);
                    break;
                case edbMinilist:
                    // Of the minilists only hand-inserted ones belong to the playlist. The others,
                    // like advertising blocks, are not copied from the source day.
                    take = (block.Placement & edpByHand) && !(skip & edsHandMinilists);
                    break;
                default:
                    break;
            }
            if (take)
                work.push_back(std::move(block));
        }
    }
}

void SortByStart(TBlocks& blocks)
{
    std::stable_sort(
        blocks.begin(), blocks.end(),
        [](const TEditDayBlock& a, const TEditDayBlock& b) { return a.Start < b.Start; });
}

// Stops at the first block that is not yet due, so the queue has to be in start order. There is no
// lower bound: a block that starts before the hour being filled still goes into it.
void MoveDue(std::deque<TEditDayBlock>& from, TBlocks& to, double before)
{
    while (!from.empty() && from.front().Start < before) {
        to.push_back(std::move(from.front()));
        from.pop_front();
    }
}

// One minilist placed on the day's grid.
struct TPlacement {
    std::string Name;
    std::string Category;
    double Time = 0;  // seconds of the day, to the second
    double Wait = 0;
    // Set when a reference has a key of 128 or more, which spares the other minilists the schedule
    // queries.
    bool NeedsSchedule = false;
    TMinilistRollRefs Refs;
};

// One row of the day's schedule: the roll to play, its kind in Key, and the group it belongs to,
// looked up afterwards in the kind's own table.
struct TScheduleEntry {
    std::string Roll;
    std::string Group;
    int32_t Key = 0;
};

std::mt19937& Random()
{
    // Seeded once on first use and shared by all draws, so one sequence runs on from bag to bag.
    static std::mt19937 random{std::random_device{}()};
    return random;
}

// The group of a kind's table row: category for songs, client for advertising rolls, the
// group column otherwise.
std::string RowGroup(TQuery& query, int32_t kind)
{
    return query.FieldByName(ElementGroupColumn(static_cast<uint16_t>(kind))).AsString();
}

bool HasTable(int32_t kind)
{
    return !ElementTablePath(static_cast<uint16_t>(kind)).empty();
}

// Finds the scheduled rolls for one placement on the open day. The query selects by date only;
// name and time are compared in code, the time in whole seconds.
std::vector<TScheduleEntry> Load_Schedule_List(const TPlacement& placement)
{
    std::vector<TScheduleEntry> entries;
    {
        TQuery query;
        query.SQL.Add("SELECT FName, FRoll, FKey, FTime FROM " + Quoted(kBlockShedTable) +
                      " WHERE FDate = :D");
        query.ParamByName("D").SetAsDate(OpenEditDay.Date);
        query.Open();
        for (; !query.Eof(); query.Next())
            if (DaySeconds(query.FieldByName("FTime").AsDateTime()) == placement.Time &&
                query.FieldByName("FName").AsString() == placement.Name)
                entries.push_back({query.FieldByName("FRoll").AsString(), "",
                                   query.FieldByName("FKey").AsInteger() & 0xFF});
    }
    for (TScheduleEntry& entry : entries) {
        const int32_t kind = entry.Key & kTypeBits;
        // An entry whose kind has no table, or whose roll is not found there, keeps an empty
        // group.
        if (!HasTable(kind))
            continue;
        TQuery query;
        query.SQL.Add("SELECT * FROM \"" + ElementTablePath(static_cast<uint16_t>(kind)) +
                      "\" WHERE FName = :N");
        query.ParamByName("N").SetAsString(entry.Roll);
        query.Open();
        if (!query.Eof())
            entry.Group = RowGroup(query, kind);
    }
    // Ordered by kind and then group without regard to case. Entries equal in both stay in the
    // order they were read, and ResolveScheduled takes the first that fits.
    std::stable_sort(
        entries.begin(), entries.end(), [](const TScheduleEntry& a, const TScheduleEntry& b) {
            return a.Key != b.Key ? a.Key < b.Key : AnsiCompareText(a.Group, b.Group) < 0;
        });
    return entries;
}

// Bags of names drawn without repeats, by kind and group (the group without regard to case).
class TRandomBags {
public:
    // Replaces a group reference by one name from that group. The kind without its range bits
    // becomes the new key, which marks the reference as resolved; if the group yields nothing, the
    // reference stays as it was.
    void Draw(TMinilistRollRef& ref)
    {
        const int32_t kind = ref.Key & kTypeBits;
        const auto key = std::make_pair(kind, AnsiUpperCase(ref.Roll));
        auto it = bags_.find(key);
        // A bag is refilled only when it is used up, so with three names the first three draws all
        // differ and the fourth starts a new shuffle.
        if (it == bags_.end() || it->second.empty()) {
            // Loading compares the group letter for letter, although the bag is found without
            // regard to case. A spelling that differs in case can share a filled bag but cannot
            // refill it.
            std::vector<std::string> bag = Load(kind, ref.Roll);
            if (bag.empty())
                return;
            // An emptied bag may still be in the map under this key, so it has to be overwritten;
            // a plain insert would leave the empty one in place.
            it = bags_.insert_or_assign(key, std::move(bag)).first;
        }
        ref.Roll = it->second.front();
        ref.Key = kind;
        it->second.erase(it->second.begin());
    }

private:
    static std::vector<std::string> Load(int32_t kind, const std::string& group)
    {
        std::vector<std::string> names;
        if (!HasTable(kind))
            return names;
        TQuery query;
        query.SQL.Add("SELECT * FROM \"" + ElementTablePath(static_cast<uint16_t>(kind)) + "\"");
        query.Open();
        for (; !query.Eof(); query.Next())
            if (RowGroup(query, kind) == group)
                names.push_back(query.FieldByName("FName").AsString());
        // The check also protects the upper bound: for an empty list, size() - 1 would wrap round
        // to a huge number.
        if (names.size() >= 2) {
            std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
            for (size_t i = 0; i < names.size(); ++i)
                std::swap(names[i], names[pick(Random())]);
        }
        return names;
    }

    std::map<std::pair<int32_t, std::string>, std::vector<std::string>> bags_;
};

// Matches kind and group against the schedule and takes over the roll's name. Without a match the
// key stays at 128 or more, and EditDay_Import_Info then leaves the reference out.
void ResolveScheduled(TMinilistRollRef& ref, const std::vector<TScheduleEntry>& entries)
{
    const int32_t kind = ref.Key & kTypeBits;
    for (const TScheduleEntry& entry : entries) {
        if (entry.Key == kind && SameText(entry.Group, ref.Roll)) {
            ref.Roll = entry.Roll;
            ref.Key = kind;
            return;
        }
    }
}

// The element of a name in its kind's table, its path as stored.
bool Get_MusicFileKeyName(int32_t kind, const std::string& name, TMediaFileRec& element)
{
    // The element is reset and titled before any check, so after a false result it holds the name
    // and no path.
    element = TMediaFileRec{};
    element.Title = name;
    if (!HasTable(kind) || kind == etCommand || kind == etVoiceTrack)
        return false;
    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + ElementTablePath(static_cast<uint16_t>(kind)) +
                  "\" WHERE FName = :N");
    query.ParamByName("N").SetAsString(name);
    query.Open();
    if (query.Eof())
        return false;
    element.Path = query.FieldByName("FPath").AsString();
    element.Kind = static_cast<uint16_t>(kind);
    if (kind != etMusic) {
        std::string caption;
        GetElementKindText(element, caption);
        // Songs do not get this caption; for other kinds the artist field shows the text of the
        // kind instead.
        element.Artist = caption;
    }
    ReadMixFromQuery(query, element.Mix);
    return true;
}

}  // namespace

// Works in stages: air times, placements valid on the open day, their categories and references,
// then names for the references, and blocks last. The references of all placements are resolved in
// time order with one set of bags, so a group does not repeat within the day until it is used up.
std::vector<TEditDayBlock> EditDay_Import_Info()
{
    std::vector<std::pair<double, double>> times;
    {
        TQuery query;
        query.SQL.Add("SELECT FTime, FWaitTime FROM " + Quoted(kBlocksTimeTable));
        query.Open();
        for (; !query.Eof(); query.Next())
            times.emplace_back(DaySeconds(query.FieldByName("FTime").AsDateTime()),
                               DaySeconds(query.FieldByName("FWaitTime").AsDateTime()));
        std::sort(times.begin(), times.end());
    }
    const int weekday = DayOfWeekMon0(OpenEditDay.Date);
    std::vector<TPlacement> placements;
    {
        TQuery query;
        query.SQL.Add("SELECT FName, FTime, FDayOfWeek, FDate FROM " + Quoted(kBlocksTable) +
                      " ORDER BY FTime");
        query.Open();
        for (; !query.Eof(); query.Next()) {
            const int dayOfWeek = query.FieldByName("FDayOfWeek").AsInteger();
            // Values 0 to 6 are weekly rows with 0 for Monday; from 7 on, the row counts only on
            // its own date.
            const bool counts =
                dayOfWeek < 7 ? dayOfWeek == weekday
                              : static_cast<int32_t>(query.FieldByName("FDate").AsDateTime()) ==
                                    OpenEditDay.Date;
            if (!counts)
                continue;
            const double time = DaySeconds(query.FieldByName("FTime").AsDateTime());
            // Waits are never negative, so searching with -1 finds the first row of that time:
            // with (36000, 300) in the list, (36000, -1) lands on it. If a time occurs twice, the
            // shorter wait is used.
            const auto it =
                std::lower_bound(times.begin(), times.end(), std::make_pair(time, -1.0));
            // A placement at a time that is not in the air-time table is dropped.
            if (it == times.end() || it->first != time)
                continue;
            placements.push_back(
                {query.FieldByName("FName").AsString(), "", it->first, it->second, false, {}});
        }
    }
    {
        TQuery query;
        query.SQL.Add("SELECT FName, FCategory FROM " + Quoted(kBlockParmTable));
        query.Open();
        for (; !query.Eof(); query.Next())
            for (TPlacement& p : placements)
                if (p.Name == query.FieldByName("FName").AsString())
                    p.Category = query.FieldByName("FCategory").AsString();
    }
    {
        TQuery query;
        query.SQL.Add("SELECT FName, FRoll, FKey FROM " + Quoted(kSetBlockTable) +
                      " ORDER BY FNumber");
        query.Open();
        for (; !query.Eof(); query.Next()) {
            const std::string name = query.FieldByName("FName").AsString();
            const int32_t key = query.FieldByName("FKey").AsInteger();
            // A minilist can be placed several times a day, and each placement gets its own
            // references because they are resolved separately.
            for (TPlacement& p : placements) {
                if (p.Name != name)
                    continue;
                p.Refs.push_back({query.FieldByName("FRoll").AsString(), key});
                p.NeedsSchedule = p.NeedsSchedule || key >= kScheduleFirst;
            }
        }
    }
    std::stable_sort(placements.begin(), placements.end(),
                     [](const TPlacement& a, const TPlacement& b) { return a.Time < b.Time; });
    // Declared outside the loop so that the bags carry over from one placement to the next.
    TRandomBags bags;
    for (TPlacement& p : placements) {
        const std::vector<TScheduleEntry> schedule =
            p.NeedsSchedule ? Load_Schedule_List(p) : std::vector<TScheduleEntry>{};
        for (TMinilistRollRef& ref : p.Refs) {
            if (ref.Key >= kRandomFirst && ref.Key < kScheduleFirst)
                bags.Draw(ref);
            else if (ref.Key >= kScheduleFirst && ref.Key <= 255)
                ResolveScheduled(ref, schedule);
        }
    }
    std::vector<TEditDayBlock> blocks;
    for (const TPlacement& p : placements) {
        TEditDayBlock block;
        block.Name = p.Name;
        block.Text = "Минилист";
        block.Category = p.Category;
        block.Type = edbMinilist;
        block.Placement = edpGrid;
        block.Start = p.Time;
        block.PlannedStart = p.Time;
        // With a start of 36000 and a wait of 300 seconds the block may begin as late as 36300.
        block.LatestStart = p.Time + p.Wait;
        for (const TMinilistRollRef& ref : p.Refs) {
            TMediaFileRec e;
            // References that stayed unresolved still have a larger key and are passed over here.
            if (ref.Key <= kRandomFirst && Get_MusicFileKeyName(ref.Key, ref.Roll, e)) {
                block.Elements.push_back(e);
                block.Length += GetPlayLength(e);
            }
        }
        // A block without any playing time, which includes one without elements, is not placed.
        if (block.Length > 0)
            blocks.push_back(std::move(block));
    }
    return blocks;
}

int ReadEditDaySkipTypes()
{
    TIniFile ini(DataBaseIniFile());
    return ini.ReadInteger("EditDayShow", "SkipTypes", 0);
}

void WriteEditDaySkipTypes(int mask)
{
    TIniFile ini(DataBaseIniFile());
    ini.WriteInteger("EditDayShow", "SkipTypes", mask);
}

int EditDayImportFirstHour(int32_t day, TDateTime now)
{
    // For today the current hour is already on air: at 14:20 the result is 15. At 23:10 it is 24,
    // and the loops that start from it do not run.
    if (day != static_cast<int32_t>(DateOf(now)))
        return 0;
    uint16_t h = 0;
    uint16_t m = 0;
    uint16_t s = 0;
    uint16_t ms = 0;
    DecodeTime(now, h, m, s, ms);
    return h + 1;
}

// Reads the minilist's parameters, checks its dates against OpenEditDay, gathers the references in
// order and loads an element for each by its key range. References that load nothing are left out.
std::optional<TEditDayBlock> LoadMinilistBlock(const std::string& name, uint8_t placement,
                                               TDateTime moment)
{
    if (name.empty())
        return std::nullopt;
    TQuery parm;
    parm.SQL.Add("SELECT * FROM " + Quoted(kBlockParmTable) + " WHERE FName = :N");
    parm.ParamByName("N").SetAsString(name);
    parm.Open();
    if (parm.Eof())
        return std::nullopt;
    // An end date before 2000 counts as not set and is moved to the end of 2099.
    TDateTime end = parm.FieldByName("FEndDate").AsDateTime();
    if (end < EncodeDate(2000, 1, 1))
        end = EncodeDate(2099, 12, 31);
    const double day = OpenEditDay.Date;
    // Both ends are whole days and inclusive, so a minilist still counts on its last day whatever
    // time is stored with the date.
    if (day < std::floor(parm.FieldByName("FStartDate").AsDateTime()) || day > std::floor(end))
        return std::nullopt;
    const int typeBlock = parm.FieldByName("FTypeBlock").AsInteger();
    TEditDayBlock block;
    block.Name = name;
    // A regional minilist keeps that placement whatever the caller asks for, and EditDay_Import
    // later sorts it by this value.
    block.Placement =
        parm.FieldByName("FSRegion").AsBoolean() ? static_cast<uint8_t>(edpRegional) : placement;
    block.Category = parm.FieldByName("FCategory").AsString();
    const std::string end2 = parm.FieldByName("FEnd2").AsString();

    TMinilistRollRefs refs;
    {
        TQuery set;
        set.SQL.Add("SELECT FRoll, FKey FROM " + Quoted(kSetBlockTable) +
                    " WHERE FName = :N ORDER BY FNumber");
        set.ParamByName("N").SetAsString(name);
        set.Open();
        for (; !set.Eof(); set.Next())
            refs.push_back(
                {set.FieldByName("FRoll").AsString(), set.FieldByName("FKey").AsInteger()});
    }
    // Appended after the numbered references so that it plays last.
    if (!end2.empty())
        refs.push_back({end2, kEndStingKey});
    // Tests the caller's placement and not the block's, so this also holds for a regional minilist
    // inserted by hand.
    if (placement & edpByHand)
        moment = 0;
    const bool anyScheduled = std::any_of(refs.begin(), refs.end(), [](const TMinilistRollRef& r) {
        return r.Key >= kScheduleFirst;
    });
    TMinilistRollRefs schedule;
    // Either the schedule is read or the references that need it are removed. The last branch of
    // the loop below is thus reached only with a schedule that was asked for.
    if (typeBlock != edbMinilist && moment > 0 && anyScheduled)
        ReadMinilistSchedule(name, schedule, moment);
    else
        std::erase_if(refs, [](const TMinilistRollRef& r) { return r.Key >= kScheduleFirst; });
    block.Type = edbMinilist;
    for (TMinilistRollRef& ref : refs) {
        TMediaFileRec e;
        bool found = false;
        if (ref.Key < 64)
            found = LoadMinilistElementItem(ref, e);
        else if (ref.Key < kScheduleFirst)
            found = GroupQueues().LoadItemByKind(static_cast<uint8_t>(ref.Key), ref.Roll, e);
        else
            found = ResolveMinilistElementItem(ref, schedule, e);
        if (found)
            block.Elements.push_back(e);
    }
    if (block.Elements.empty())
        return std::nullopt;
    return block;
}

bool EditDay_Import(int parts, const TEditDayImportChoice& choice)
{
    // Refused before anything is touched, so for a past day both the buffer and the file stay as
    // they were.
    if (OpenEditDay.Date <= 0 || OpenEditDay.Date < static_cast<int32_t>(Date()))
        return false;
    if (EditDayHours.size() != kHours)
        Prepare_DayBuffer();
    auto im = std::make_unique<TImport>();
    im->First = EditDayImportFirstHour(OpenEditDay.Date, Now());
    // Blocks are moved and not copied, so from here until the merge the coming hours exist only in
    // the TImport.
    for (int h = im->First; h < kHours; ++h) {
        TEditDayHour& hour = EditDayHours[static_cast<size_t>(h)];
        TWorkHour& work = im->Hours[static_cast<size_t>(h)];
        work.Params = hour;
        work.Params.Blocks.clear();
        for (TEditDayBlock& block : hour.Blocks) {
            if (block.Type == edbAdvBlock)
                im->Adverts.push_back(std::move(block));
            else if (block.Type != edbMinilist)
                work.Work.push_back(std::move(block));
            else if (block.Placement == edpRegional)
                im->Regional.push_back(std::move(block));
            else if (block.Placement == edpByHand)
                work.RunInfo = std::move(block);
            else
                im->Minilists.push_back(std::move(block));
        }
        hour.Blocks.clear();
    }
    if (parts & eipMinilists) {
        // Only the grid's minilists are replaced; regional ones wait in a queue of their own.
        im->Minilists.clear();
        for (TEditDayBlock& block : EditDay_Import_Info())
            im->Minilists.push_back(std::move(block));
    }
    if (parts & eipHourParams)
        HoursParm(*im, choice.Pattern);
    if (parts & eipPlaylist) {
        if (choice.Source == TEditDaySource::Accepted)
            PlaylistAccepted(*im, choice.SourceDate, choice.SkipTypes);
        else if (choice.Source == TEditDaySource::DayFile)
            PlaylistDayFile(*im, choice.SourceDate, choice.SkipTypes);
    }
    // Parameters go back for all coming hours before any times are calculated, as the timing of an
    // hour may depend on them.
    for (int h = im->First; h < kHours; ++h) {
        TEditDayHour& hour = EditDayHours[static_cast<size_t>(h)];
        hour = im->Hours[static_cast<size_t>(h)].Params;
        hour.Blocks.clear();
    }
    Calculate_Hour(0, im->First);
    for (int h = im->First; h < kHours; ++h) {
        TEditDayHour& hour = EditDayHours[static_cast<size_t>(h)];
        TWorkHour& work = im->Hours[static_cast<size_t>(h)];
        if (work.RunInfo)
            hour.Blocks.push_back(std::move(*work.RunInfo));
        // The merge starts behind the run-info block, so no timed block can be put ahead of it.
        size_t index = hour.Blocks.size();
        for (TEditDayBlock& block : work.Work)
            hour.Blocks.push_back(std::move(block));
        work.Work.clear();
        // The limit is the start of the next hour and is exclusive: for hour 11 it is 43200, so a
        // block at 43199 falls in hour 11 and one at 43200 in hour 12.
        const double w = (h + 1) * 3600.0;
        MoveDue(im->Regional, work.Work, w);
        MoveDue(im->Adverts, work.Work, w);
        MoveDue(im->Minilists, work.Work, w);
        // The sort is stable, so blocks with the same start keep the order of the three calls
        // above: regional, advertising, minilists.
        SortByStart(work.Work);
        Calculate_Hour(0, h + 1);
        while (index < hour.Blocks.size()) {
            const double d = hour.Blocks[index].Start;
            // A timed block goes ahead of the first block that starts no earlier than it does.
            // With a song and a minilist both at 36000, the minilist is inserted first; the times
            // are then calculated anew because the song has moved, and the next pass compares that
            // song with the next timed block.
            if (!work.Work.empty() && work.Work.front().Start <= d) {
                hour.Blocks.insert(hour.Blocks.begin() + static_cast<std::ptrdiff_t>(index),
                                   std::move(work.Work.front()));
                work.Work.erase(work.Work.begin());
                Calculate_Hour(0, h + 1);
            }
            ++index;
        }
        // What is left starts later than all blocks of the hour, or the hour has none, so it goes
        // to the end.
        for (TEditDayBlock& block : work.Work)
            hour.Blocks.push_back(std::move(block));
        work.Work.clear();
        Calculate_Hour(0, h + 1);
    }
    return EditDay_WriteFile();
}

std::vector<std::string> EditDayPatternNames()
{
    std::vector<std::string> names;
    TQuery query;
    // A template has a row for each of its hours, so without DISTINCT its name would come back
    // many times.
    query.SQL.Add("SELECT DISTINCT FName FROM " + Quoted(kPatternsTable) + " ORDER BY FName");
    query.Open();
    for (; !query.Eof(); query.Next())
        names.push_back(query.FieldByName("FName").AsString());
    return names;
}

std::string EditDayPatternOfDate(TDateTime date)
{
    const int weekday = DayOfWeekMon0(date);
    std::string pattern;
    TQuery query;
    // The order puts weekday rows 0 to 6 before the dated rows with 7. The weekday's template is
    // therefore remembered first and returned only if no dated row ends the loop early.
    query.SQL.Add("SELECT FDayOfWeek, FDate, FPattern FROM " + Quoted(kWeekAirTable) +
                  " ORDER BY FDayOfWeek");
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const int dayOfWeek = query.FieldByName("FDayOfWeek").AsInteger();
        if (dayOfWeek == weekday)
            pattern = query.FieldByName("FPattern").AsString();
        // Both dates are cut to whole days, so a time of day in the argument does not prevent a
        // match.
        if (dayOfWeek == 7 && static_cast<int32_t>(query.FieldByName("FDate").AsDateTime()) ==
                                  static_cast<int32_t>(date))
            return query.FieldByName("FPattern").AsString();
    }
    return pattern;
}
