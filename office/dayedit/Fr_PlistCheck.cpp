/*
 * Guards a hand-edited day in two ways, reading it from the table behind kEditListTable without
 * writing to it. CheckList runs FindRepeats first and puts the text of RepeatQuestion to the user
 * only when something was found. FindRepeats collects the music rows around the shown hour, then
 * tries three matches in turn: same path, same artist, shared artist group. FindMissingFiles walks
 * the whole day instead and tests the file behind each music, voice track and jingle row.
 */
#include "office/dayedit/Fr_PlistCheck.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "office/dayedit/Fr_PlistDay.h"
#include "office/rotation/PlayLister_Types.h"
#include "office/shell/MediaElements.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "shared/Engine.h"
#include "shared/station/DataBase.h"

using paradox::Record;

namespace {

// Drops the time of day, so a date with a fraction still equals the whole day number kept in a
// row.
int64_t Day(TDateTime date) { return static_cast<int64_t>(std::floor(date)); }

// The artists of a group, read from SongGrpArt.
std::vector<std::string> GroupArtists(int32_t group)
{
    std::vector<std::string> artists;
    // Zero or a negative number means the song has no group; the table is not opened then.
    if (group <= 0)
        return artists;
    auto table = DayTable(kSongGrpArtTable);
    const auto fields = table->Fields();
    size_t fId = 0, fArtist = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == "FID")
            fId = i;
        if (fields[i].name == "FArtist")
            fArtist = i;
    }
    auto snapshot = table->Snapshot();
    for (size_t id = 0; id < snapshot->RecordCount(); ++id)
        if (snapshot->Get(id, fId).asInteger() == group)
            artists.push_back(snapshot->Get(id, fArtist).asText());
    return artists;
}

// The list must be in upper case and sorted, because binary_search gives wrong answers otherwise.
// FindRepeats prepares it so; only the artist is converted here.
bool InList(const std::vector<std::string>& upperArtists, const std::string& artist)
{
    return std::binary_search(upperArtists.begin(), upperArtists.end(), UpperText(artist));
}

struct TWindowRow {
    int hour;
    int position;
    std::string path;
    std::string artist;
};

// The first call fixes Hour and Position, later calls only raise Count and widen the hour range.
// Rows must therefore come in hour and position order. Rows at hour 9 position 1 and hour 11
// position 2 give Hour 9, Position 1, LowHour 9, HighHour 11, Count 2.
void Count(TRepeatFinding& f, const TWindowRow& row)
{
    if (f.Count == 0) {
        f.Hour = row.hour;
        f.Position = row.position;
        f.LowHour = f.HighHour = row.hour;
    }
    ++f.Count;
    f.LowHour = std::min(f.LowHour, row.hour);
    f.HighHour = std::max(f.HighHour, row.hour);
}

}  // namespace

TRepeatFinding FindRepeats(const TSongCard& song, TDateTime date, int shownHour)
{
    const std::string artist = song.Element.Artist.str();
    // A song without a known artist is not checked at all, not even for its own path.
    if (artist.empty() || artist == kUnknownAttribute)
        return {};
    // A song without a listed group is compared as a group of one, its own artist.
    std::vector<std::string> artists = GroupArtists(song.ArtistGroupId);
    if (artists.empty())
        artists.push_back(artist);
    for (std::string& a : artists)
        a = UpperText(a);
    // InList searches this list by halves, so sorting must follow the conversion to upper case.
    std::sort(artists.begin(), artists.end());

    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    // The window is cut at the ends of the day and does not reach into neighbouring days: hour 0
    // gives 0 to 2, hour 10 gives 8 to 12, hour 23 gives 21 to 23.
    const int low = std::max(shownHour - 2, 0), high = std::min(shownHour + 2, 23);
    std::vector<TWindowRow> rows;
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        const Record row = snapshot->GetRecord(id);
        const int hour = codec.Hour(row);
        // A number below zero belongs to the marker row. Positions are stored from 0 and shown to
        // the user from 1, hence the + 1.
        if (codec.Date(row) == Day(date) && codec.Number(row) >= 0 && codec.Kind(row) == etMusic && hour >= low &&
            hour <= high)
            rows.push_back({hour, codec.Number(row) + 1, codec.Path(row), row[codec.fArtist].asText()});
    }
    // Table order need not be playing order. Sorting makes the first row that Count sees the
    // earliest repeat.
    std::stable_sort(rows.begin(), rows.end(), [](const TWindowRow& a, const TWindowRow& b) {
        return std::make_pair(a.hour, a.position) < std::make_pair(b.hour, b.position);
    });

    TRepeatFinding songs, byArtist;
    songs.What = TRepeatFinding::Song;
    byArtist.What = TRepeatFinding::Artist;
    for (const TWindowRow& row : rows) {
        if (row.path == song.Element.Path.str())
            Count(songs, row);
        // The direct comparison also finds the song's own artist when its group does not list him.
        if (row.artist == artist || InList(artists, row.artist))
            Count(byArtist, row);
    }
    // The same song outranks the same artist, although its row usually counts for both.
    if (songs.Count > 0)
        return songs;
    if (byArtist.Count > 0)
        return byArtist;

    // Artists of one group count as one: the groups of the songs standing in the window.
    auto base = DayTable(kBaseSongTable);
    const auto& fields = base->Fields();
    // Optional indexes tell an absent column from column 0. Without both columns groups cannot be
    // compared, and the result is no finding.
    std::optional<size_t> fPath, fGroup;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == "FPath")
            fPath = i;
        if (fields[i].name == "FIDGrpArt")
            fGroup = i;
    }
    if (!fPath || !fGroup)
        return {};
    std::unordered_map<std::string, int64_t> groupOfPath;
    auto songsSnapshot = base->Snapshot();
    // try_emplace keeps the first row of a path when the base holds it twice.
    for (size_t id = 0; id < songsSnapshot->RecordCount(); ++id)
        groupOfPath.try_emplace(UpperText(songsSnapshot->Get(id, *fPath).asText()),
                                songsSnapshot->Get(id, *fGroup).asInteger());
    // Reached only while byArtist.Count is still 0, so the same finding can be filled here from
    // the start.
    for (const TWindowRow& row : rows) {
        auto found = groupOfPath.find(UpperText(row.path));
        if (found == groupOfPath.end() || found->second <= 0)
            continue;
        for (const std::string& member : GroupArtists(static_cast<int32_t>(found->second)))
            if (InList(artists, member))
                Count(byArtist, row);
    }
    // byArtist carries What = Artist even with no hits, so an empty result needs a fresh finding
    // whose What is None.
    return byArtist.Count > 0 ? byArtist : TRepeatFinding{};
}

std::string RepeatQuestion(const TRepeatFinding& f, int shownHour)
{
    // A single repeat in the shown hour is worded as "this" hour, any other by its number.
    const std::string hour = f.Hour == shownHour ? std::string("этом") : std::to_string(f.Hour);
    // Both hours are padded to two digits, so 9 appears as 09.
    const std::string range = Format("c %2.2d до %2.2d", {f.LowHour, f.HighHour});
    std::string line;
    if (f.What == TRepeatFinding::Song)
        line = f.Count == 1 ? "Эта композиция уже есть в " + hour + " часе. Позиция " + std::to_string(f.Position)
                            : "Композиция используется с " + range + " часа. Повторов:" + std::to_string(f.Count);
    else
        line = f.Count == 1 ? "Исполнитель уже есть в " + hour + " часе. Позиция " + std::to_string(f.Position)
                            : "Повтор исполнителя с " + range + " часа. Повторов:" + std::to_string(f.Count);
    return line + "\rПоставить всё равно?";
}

// The dialog appears only for a finding, and any answer but Yes refuses the song.
bool CheckList(const TSongCard& song, TDateTime date, int shownHour)
{
    const TRepeatFinding finding = FindRepeats(song, date, shownHour);
    if (finding.What == TRepeatFinding::None)
        return true;
    return DataBaseMessage(RepeatQuestion(finding, shownHour), mtConfirmation, mbYesNo) == mrYes;
}

std::vector<TMissingFile> FindMissingFiles(TDateTime date, bool& empty)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    std::vector<Record> rows;
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        Record row = snapshot->GetRecord(id);
        // The marker row has a negative hour, so a day holding nothing else is reported as empty.
        if (codec.Date(row) == Day(date) && codec.Hour(row) >= 0)
            rows.push_back(std::move(row));
    }
    // Taken before the kinds are filtered: a day of commands alone is not empty, yet yields no
    // missing files.
    empty = rows.empty();
    std::stable_sort(rows.begin(), rows.end(), [&codec](const Record& a, const Record& b) {
        return std::make_pair(codec.Hour(a), codec.Number(a)) < std::make_pair(codec.Hour(b), codec.Number(b));
    });
    std::vector<TMissingFile> missing;
    for (const Record& row : rows) {
        const int kind = codec.Kind(row);
        // Commands have no audio file to look for, so their rows are passed over.
        if (codec.Hour(row) > 23 || codec.Number(row) < 0 ||
            (kind != etMusic && kind != etVoiceTrack && kind != etJingle))
            continue;
        std::string folder;
        GetMediaFolderByType(static_cast<uint16_t>(kind), folder);
        // Stored paths begin with a backslash, so the folder must not end in one: "D:\Music\" with
        // "\A.MP3" becomes "D:\Music\A.MP3".
        while (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
        const std::string& path = codec.Path(row);
        // An empty path gives the folder itself. That is not a regular file, so an unfilled
        // position is listed as missing too.
        const std::string full = path.empty() || path[0] == '\\' ? folder + path : path;
        const std::filesystem::path file = ResolveStoredPath(full);
        // With an error code the test does not throw on a file system error; it returns false and
        // the file counts as missing.
        std::error_code error;
        if (full.empty() || !std::filesystem::is_regular_file(file, error))
            missing.push_back({codec.Hour(row), codec.Number(row) + 1, kind, full});
    }
    return missing;
}

// Covers the kinds FindMissingFiles lets through; any other kind gives an empty text.
std::string MissingKindText(int kind)
{
    switch (kind) {
    case etMusic: return "Music";
    case etVoiceTrack: return "Voice";
    case etJingle: return "Jingle";
    default: return {};
    }
}
