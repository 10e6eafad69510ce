/*
 * Stores named item lists, charts and hour presets alike, as rows of one table, and prepares them
 * for the grid and for export. A list read back carries just kind, title, artist, path and length;
 * VerifyChartItems then fills in the rest from the bases LoadChartBases has sorted by path. Run it
 * before ChartGridRows and ChartRowColors, because both take an empty category as the sign of a
 * missing item. The editing functions work on plain vectors in memory, and WriteChartItems puts
 * the result back. Export and the current date reach the day playlist only through callbacks,
 * which are held in one shared link object.
 */
#include "office/rotation/Fr_ClipHour.h"

#include <algorithm>

#include "office/rotation/PlayLister_Types.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Graphics.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"
#include "shared/media/SongCard.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

// The quotes let a full table path stand as a table name in SQL; WriteChartItems hands TTable the
// same path without them.
std::string Charts() { return "\"" + GetTablePath(kChartsTable) + "\""; }

// Opens the columns of one chart's or preset's rows in list order.
void OpenChartRows(TQuery& q, const std::string& columns, const std::string& name, int groupType)
{
    // The column list is pasted into the statement, so callers pass fixed text, while the name and
    // type travel as parameters. Callers read the fields by position, so the order in their list
    // must match their Fields indexes.
    q.SQL.Add("SELECT " + columns + " FROM " + Charts() + " WHERE FGroup = :G AND FGroupType = :T ORDER BY FNumber");
    q.ParamByName("G").SetAsString(name);
    q.ParamByName("T").SetAsInteger(groupType);
    q.Open();
}

}  // namespace

// Mix values other than the length, and the category, stay at their defaults here until
// VerifyChartItems supplies them.
std::vector<TMediaFileRec> ReadChartItems(const std::string& name, int groupType)
{
    TQuery q;
    OpenChartRows(q, "FType, FName, FArtist, FPath, FTime", name, groupType);
    std::vector<TMediaFileRec> items;
    for (; !q.Eof(); q.Next()) {
        TMediaFileRec& e = items.emplace_back();
        e.Kind = static_cast<uint16_t>(q.Fields(0).AsInteger());
        e.Title = q.Fields(1).AsString();
        e.Artist = q.Fields(2).AsString();
        e.Path = q.Fields(3).AsString();
        e.Mix.Length = static_cast<float>(DateTimeToSeconds(q.Fields(4).AsDateTime()));
    }
    return items;
}

void WriteChartItems(const std::string& name, int groupType, const std::vector<TMediaFileRec>& items)
{
    // The old items go and the new come with nobody writing in between.
    const THeldTables held({GetTablePath(kChartsTable)});
    {
        // The inner scope ends the query before the same table is opened for appending.
        TQuery q;
        q.SQL.Add("DELETE FROM " + Charts() + " WHERE FGroup = :G AND FGroupType = :T");
        q.ParamByName("G").SetAsString(name);
        q.ParamByName("T").SetAsInteger(groupType);
        q.ExecSQL();
    }
    // The delete has already run, so an empty list leaves no row and the name vanishes from
    // ReadChartNames.
    if (items.empty())
        return;
    TTable table;
    table.TableName = GetTablePath(kChartsTable);
    table.Open();
    for (size_t n = 0; n < items.size(); ++n) {
        const TMediaFileRec& e = items[n];
        table.Append();
        table.FieldByName("FGroup").SetAsString(name);
        table.FieldByName("FGroupType").SetAsInteger(groupType);
        // Numbers run from 0 without gaps in list order, and they are the only record of that
        // order: reading sorts by them.
        table.FieldByName("FNumber").SetAsInteger(static_cast<int64_t>(n));
        table.FieldByName("FType").SetAsInteger(e.Kind);
        // A break is stored with blank texts and zero length, so only its kind and position
        // survive a save.
        table.FieldByName("FName").SetAsString(e.Kind == kHourBreak ? std::string() : e.Title.str());
        table.FieldByName("FArtist").SetAsString(e.Kind == kHourBreak ? std::string() : e.Artist.str());
        table.FieldByName("FPath").SetAsString(e.Kind == kHourBreak ? std::string() : e.Path.str());
        table.FieldByName("FTime").SetAsDateTime(SecondsToDateTime(e.Kind == kHourBreak ? 0 : e.Mix.Length));
        table.Post();
    }
}

std::vector<TMediaFileRec> ReadClipHour(const std::string& name) { return ReadChartItems(name, kPresetGroupType); }

void WriteClipHour(const std::string& name, const std::vector<TMediaFileRec>& items)
{
    WriteChartItems(name, kPresetGroupType, items);
}

std::vector<std::string> ReadChartNames(int groupType)
{
    TQuery q;
    // A name exists only as a value repeated on its item rows, hence DISTINCT to list it once.
    q.SQL.Add("SELECT DISTINCT FGroup FROM " + Charts() + " WHERE FGroupType = :T ORDER BY FGroup");
    q.ParamByName("T").SetAsInteger(groupType);
    q.Open();
    std::vector<std::string> names;
    for (; !q.Eof(); q.Next())
        names.push_back(q.Fields(0).AsString());
    return names;
}

std::vector<std::array<std::string, 3>> ReadChartPreview(const std::string& name, int groupType)
{
    TQuery q;
    OpenChartRows(q, "FNumber, FName, FArtist", name, groupType);
    std::vector<std::array<std::string, 3>> rows;
    // The stored number starts at 0 and the preview at 1, so row 0 is shown as "1".
    for (; !q.Eof(); q.Next())
        rows.push_back({std::to_string(q.Fields(0).AsInteger() + 1), q.Fields(1).AsString(), q.Fields(2).AsString()});
    return rows;
}

// The opening name is compared exactly, the others without regard to case. If a list opened as
// "Rock" is typed as "rock", the first test fails and the second finds "Rock" among the names, so
// the user is asked.
TSaveNameVerdict CheckSaveName(const std::string& typed, const std::string& openingName,
                               const std::vector<std::string>& names)
{
    if (typed.empty())
        return TSaveNameVerdict::Ignore;
    if (typed == openingName)
        return TSaveNameVerdict::Accept;
    const std::string upper = UpperCaseText(typed);
    for (const std::string& name : names)
        if (UpperCaseText(name) == upper)
            return TSaveNameVerdict::AskReplace;
    return TSaveNameVerdict::Accept;
}

TChartBases LoadChartBases()
{
    TChartBases bases;
    {
        TQuery q;
        q.SQL.Add("SELECT * FROM \"" + GetTablePath(kBaseSongTable) + "\"");
        q.Open();
        const TSongRecordReader reader(q);
        for (; !q.Eof(); q.Next()) {
            TSongCard card;
            reader.Read(card);
            bases.Songs.push_back(card.Element);
        }
    }
    {
        TQuery q;
        q.SQL.Add("SELECT * FROM \"" + GetTablePath(kJinglesTable) + "\"");
        q.Open();
        // Reads the named time column of the row the query stands on at the moment of the call.
        auto seconds = [&q](const char* column) {
            return static_cast<float>(DateTimeToSeconds(q.FieldByName(column).AsDateTime()));
        };
        for (; !q.Eof(); q.Next()) {
            TMediaFileRec& e = bases.Jingles.emplace_back();
            e.Title = q.FieldByName("FName").AsString();
            e.Path = q.FieldByName("FPath").AsString();
            // The jingle's group fills both artist and category, so a jingle found in the base
            // shows its group in both grid columns.
            e.Artist = q.FieldByName("FGroup").AsString();
            e.Category = q.FieldByName("FGroup").AsString();
            e.Kind = etJingle;
            e.Mix.StartVolume = static_cast<int32_t>(q.FieldByName("FStartVol").AsInteger());
            e.Mix.EndVolume = static_cast<int32_t>(q.FieldByName("FEndVol").AsInteger());
            e.Mix.Start = seconds("FStartTime");
            e.Mix.Length = seconds("FTime");
            e.Mix.FadeIn = seconds("FFadeInLen");
            e.Mix.FadeOut = seconds("FFadeOutLen");
            e.Mix.MixOut = seconds("FMixOut");
            e.Mix.MixIn = seconds("FMixIn");
            e.Mix.NoAutoMix = q.FieldByName("FNoAutoMix").AsBoolean();
        }
    }
    // This must stay the same byte order that FindChartBaseItem searches by, or its binary search
    // would miss items. The stable sort keeps rows with equal paths in the order they were read,
    // so the first one read is the one found.
    auto byPath = [](const TMediaFileRec& a, const TMediaFileRec& b) { return a.Path.str() < b.Path.str(); };
    std::stable_sort(bases.Songs.begin(), bases.Songs.end(), byPath);
    std::stable_sort(bases.Jingles.begin(), bases.Jingles.end(), byPath);
    return bases;
}

// The search yields the first item whose path is not less than the one wanted, so equality still
// has to be tested. The pointer refers into the given vector and is valid only while that vector
// is unchanged.
const TMediaFileRec* FindChartBaseItem(const std::vector<TMediaFileRec>& sorted, const std::string& path)
{
    auto it = std::lower_bound(sorted.begin(), sorted.end(), path,
                               [](const TMediaFileRec& e, const std::string& p) { return e.Path.str() < p; });
    return it != sorted.end() && it->Path.str() == path ? &*it : nullptr;
}

void VerifyChartItems(std::vector<TMediaFileRec>& items, const TChartBases& bases, bool preset)
{
    for (TMediaFileRec& e : items) {
        // Kept aside because the whole record, kind included, is overwritten by the base's copy
        // below.
        const uint16_t kind = e.Kind;
        if (kind == etMusic || kind == etJingle) {
            const TMediaFileRec* found =
                FindChartBaseItem(kind == etMusic ? bases.Songs : bases.Jingles, e.Path.str());
            if (found) {
                e = *found;
                e.Kind = kind;
            } else {
                // The stored title, artist and length stay, so a missing item can still be
                // recognised in the grid.
                e.Category = "";
            }
        } else if (kind == etVoiceTrack ||
                   (preset && (kind == etUnderlay || kind == etCommand || kind == kHourBreak))) {
            // These kinds are not looked up in a base; the artist stands in so that the category
            // is not left empty when there is one.
            e.Category = e.Artist.view();
        }
    }
}

std::vector<std::array<std::string, 6>> ChartGridRows(const std::vector<TMediaFileRec>& items, int startHour,
                                                      bool preset)
{
    std::vector<std::array<std::string, 6>> rows;
    if (items.empty()) {
        // An empty list still yields one row, with blank texts and zero times.
        rows.push_back({"", "", "", "", DurationToText(1, 0), DurationToText(1, 0)});
        return rows;
    }
    // Charts count down, so the songs are totalled first: with three songs the rows get 3, 2, 1,
    // and other kinds get no number.
    int songsLeft = 0;
    for (const TMediaFileRec& e : items)
        songsLeft += e.Kind == etMusic ? 1 : 0;
    int breaks = 0, number = 0;
    double running = 0;
    for (const TMediaFileRec& e : items) {
        std::array<std::string, 6>& row = rows.emplace_back();
        if (e.Kind == kHourBreak) {
            ++breaks;
            number = 0;
            running = 0;
            row[1] = "Разрыв часа";
            // With start hour 10 the first break shows 11 in a chart, but 1 in a preset.
            row[5] = std::to_string(preset ? breaks : startHour + breaks);
            continue;
        }
        if (preset)
            row[0] = std::to_string(++number);
        else if (e.Kind == etMusic)
            row[0] = std::to_string(songsLeft--);
        const double length = GetPlayLength(e);
        // The total takes the length as it is; negative values are raised to zero only in the
        // texts, so a negative length still lowers the running total.
        running += length;
        row[1] = e.Title.str();
        row[2] = e.Artist.str();
        row[3] = e.Category.empty() ? (preset ? "Нет в базе!" : "Файл отсутствует!") : e.Category.str();
        row[4] = DurationToText(1, std::max(0.0, length));
        row[5] = DurationToText(1, std::max(0.0, running));
    }
    return rows;
}

int CountHourBreaks(const std::vector<TMediaFileRec>& items)
{
    int breaks = 0;
    for (const TMediaFileRec& e : items)
        breaks += e.Kind == kHourBreak ? 1 : 0;
    return breaks;
}

std::string ClipHourOverflowQuestion(int startHour, int breaks)
{
    // The sum is the last hour reached: start 22 with one break ends at 23 and needs no question,
    // with two breaks it gives 24 and does.
    if (startHour + breaks <= 23)
        return {};
    return "При экспорте плейлиста, начиная с " + std::to_string(startHour) +
           " часа, произойдет выход за пределы суток.\rЧасть заготовки не будет экспортирована. Продолжить?";
}

std::string ClipHourExportQuestion(int startHour, int breaks)
{
    if (breaks <= 0)
        return "Вы действительно хотите экспортировать заготовку в " + std::to_string(startHour) +
               " час текущего плейлиста?";
    // Start 10 with two breaks asks about hours 10 to 12, both included.
    return "Вы действительно хотите экспортировать заготовку c " + std::to_string(startHour) + " до " +
           std::to_string(startHour + breaks) + " часов текущего плейлиста?";
}

// A segment is collected in memory and recorded when its break or the end of the list is met. For
// A, break, B from hour 22, A goes to 22 and B to 23. LoadHour is called only when not clearing;
// RecordHour receives the hour's whole list, old items first.
std::vector<int> ExportClipHour(const std::vector<TMediaFileRec>& items, int startHour, bool clear,
                                const TClipHourTarget& target)
{
    std::vector<int> written;
    int hour = startHour;
    std::vector<TMediaFileRec> list = clear ? std::vector<TMediaFileRec>{} : target.LoadHour(hour);
    bool added = false;
    for (const TMediaFileRec& e : items) {
        if (e.Kind != kHourBreak) {
            list.push_back(e);
            added = true;
            continue;
        }
        // A break records its hour even if the segment was empty, so with clear set an empty
        // segment empties that hour.
        target.RecordHour(hour, list);
        written.push_back(hour);
        added = false;
        // The day has no later hour, so whatever follows this break is left out.
        if (hour == 23)
            return written;
        ++hour;
        list = clear ? std::vector<TMediaFileRec>{} : target.LoadHour(hour);
    }
    // Without items after the last break the next hour is neither recorded nor cleared; an empty
    // preset therefore writes nothing.
    if (added) {
        target.RecordHour(hour, list);
        written.push_back(hour);
    }
    return written;
}

TWorkbenchLink& WorkbenchLink()
{
    // Created on the first call and shared by all callers, so members set through the returned
    // reference are seen everywhere.
    static TWorkbenchLink link;
    return link;
}

TDateTime WorkbenchDate() { return WorkbenchLink().CurrentDate ? WorkbenchLink().CurrentDate() : 0; }

TChartRowColors ChartRowColors(const TMediaFileRec& e, bool preset, bool selected)
{
    // Tested before the kinds, so the missing colour wins over the kind's own. A voice track takes
    // its category from its artist, so in a preset one without an artist is coloured as missing.
    const bool missing = e.Category.empty() &&
                         (e.Kind == etMusic || e.Kind == etJingle || (preset && e.Kind == etVoiceTrack));
    TColor background = clWindow;
    TColor chosen = clHighlight;
    if (missing) {
        background = 0x0000FF;
        chosen = preset ? 0x000080 : ScaleColor(background, 0.7);
    } else if (e.Kind == etVoiceTrack) {
        background = 0x80FF80;
        chosen = preset ? 0x008000 : ScaleColor(background, 0.7);
    } else if (e.Kind == etJingle) {
        background = 0xFFFFA0;
        chosen = preset ? 0x808000 : ScaleColor(background, 0.7);
    } else if (e.Kind == kHourBreak) {
        background = 0x80FFFF;
        chosen = preset ? 0x008080 : ScaleColor(background, 0.7);
    } else if (preset && e.Kind == etUnderlay) {
        background = 0x40C0C0;
        chosen = ScaleColor(background, 0.7);
    } else if (preset && e.Kind == etCommand && (e.Path.str() == "0" || e.Path.str() == "1")) {
        // Only the background changes here; a selected command row keeps the ordinary highlight
        // colour.
        background = e.Path.str() == "0" ? 0xC0C0FF : 0xC0FFC0;
    }
    // The colour may be a system one such as clWindow, so it is resolved to RGB before a
    // contrasting text colour is worked out.
    if (!selected)
        return {background, preset && !missing ? clWindowText : ContrastTextColor(ColorToRGB(background))};
    return {chosen, ContrastTextColor(ColorToRGB(chosen))};
}

std::string ChartItemFile(const TMediaFileRec& e, bool preset)
{
    if (e.Kind == etMusic)
        return ExpandMusicPath(e.Path.view());
    if (e.Kind != etVoiceTrack && e.Kind != etJingle && !(preset && e.Kind == etUnderlay))
        return {};
    std::string folder;
    GetMediaFolderByType(e.Kind, folder);
    // Folder and path are joined with nothing in between, so the separator has to come from one of
    // them.
    return folder + e.Path.str();
}

int InsertDroppedSongs(std::vector<TMediaFileRec>& items, int index, const std::vector<TMediaFileRec>& songs,
                       bool preset, const std::function<int(const std::string& question, bool several)>& ask)
{
    const bool several = songs.size() > 1;
    const char* closing = preset ? "уже есть в заготовке часа. Поставить всё равно?" : "уже есть в чарте. Поставить всё равно?";
    // Starts as a plain no, which triggers neither of the "to all" shortcuts, so the first
    // duplicate is asked about.
    int answer = mrNo;
    int at = std::clamp(index, 0, static_cast<int>(items.size()));
    const int first = at;
    // Taken by value because the kind is changed before the song goes in.
    for (TMediaFileRec song : songs) {
        song.Kind = etMusic;
        // The list searched already holds the songs inserted so far, so a song dropped twice in
        // one go is also caught.
        const bool duplicate = answer != mrYesToAll && std::any_of(items.begin(), items.end(), [&song](const TMediaFileRec& e) {
            return e.Kind == etMusic && e.Path.view() == song.Path.view();
        });
        if (duplicate) {
            // Only duplicates are skipped after no to all; songs not yet in the list still go in.
            if (answer == mrNoToAll)
                continue;
            const std::string names = several ? song.Artist.str() + " - " + song.Title.str()
                                              : song.Title.str() + " " + song.Artist.str();
            answer = ask("Композиция " + names + "\r" + closing, several);
            if (answer != mrYes && answer != mrYesToAll)
                continue;
        }
        // Advancing the position keeps the dropped order: two songs at index 2 land at 2 and 3.
        // The distance moved is also the count returned.
        items.insert(items.begin() + at++, song);
    }
    return at - first;
}

bool MoveChartItem(std::vector<TMediaFileRec>& items, int from, int to)
{
    const int last = static_cast<int>(items.size()) - 1;
    // For an empty list last is -1, and the range check below then refuses the move.
    to = std::min(to, last);
    if (from < 0 || from > last || to < 0 || to == from)
        return false;
    const TMediaFileRec moved = items[static_cast<size_t>(from)];
    items.erase(items.begin() + from);
    // The target is the item's final index, counted after its removal: moving A from 0 to 2 in A B
    // C D gives B C A D.
    items.insert(items.begin() + to, moved);
    return true;
}

uint16_t PresetExplorerKind(const std::string& path)
{
    const auto below = [&path](const std::string& folder) {
        // An empty folder setting is ruled out first, since an empty prefix would match every
        // path.
        return !folder.empty() && path.compare(0, folder.size(), folder) == 0;
    };
    uint16_t kind = etMusic;
    if (below(OfficeSettings.Jingles))
        kind = etJingle;
    // Tested last, so a path that lies below both folders counts as a voice track.
    if (below(OfficeSettings.VoiceTracks))
        kind = etVoiceTrack;
    return kind;
}
