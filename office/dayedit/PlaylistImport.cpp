/*
 * Turns a text playlist or a day of the scheduler's tables into rows for EditList. Text goes
 * through ReadImportLines and ImportTextLines; a scheduler day goes through ReadPGDay, which
 * normalises and classifies the paths, and then ImportPGDay. Both routes look a path up in
 * TImportBases by its upper-case form and fall back to ImportFileCheck, which tests the disk and
 * may ask the user. They only collect rows and problems in memory; WriteImportedDay is the
 * separate last step that replaces the table's contents.
 */
#include "office/dayedit/PlaylistImport.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include <QDateTime>
#include <QFileInfo>

#include "office/dayedit/Fr_PlistDay.h"
#include "office/library/FR_Guide.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kJingleArtist = "Джингл";
constexpr size_t kLineLimit = 255;

// Removes every trailing backslash, so that a folder can be joined directly with a path that
// begins with one.
std::string WithoutTrailingBackslash(std::string folder)
{
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    return folder;
}

std::string JinglesFolder()
{
    return AnsiUpperCase(WithoutTrailingBackslash(OfficeSettings.Jingles));
}

bool IsFile(const std::string& stored)
{
    // The error_code overload reports a failure as false instead of throwing, so an unreachable
    // path counts as no file.
    std::error_code error;
    return !stored.empty() && fs::is_regular_file(ResolveStoredPath(stored), error);
}

bool IsFolder(const std::string& stored)
{
    std::error_code error;
    return !stored.empty() && fs::is_directory(ResolveStoredPath(stored), error);
}

// The rest of `path` after `folder` (both upper case) with its leading backslash; empty when
// the path does not lie in the folder (a folder of a longer name is not the folder).
std::string BelowFolder(const std::string& path, const std::string& folder)
{
    // With folder "C:\MUSIC", "C:\MUSIC\A.MP3" gives "\A.MP3", while "C:\MUSIC2\A.MP3" fails the
    // backslash test. The size test also turns away a bare "C:\MUSIC\", which names nothing inside
    // the folder.
    if (folder.empty() || path.size() <= folder.size() + 1 || !path.starts_with(folder) ||
        path[folder.size()] != '\\')
        return {};
    return path.substr(folder.size());
}

std::string MissingQuestion(const std::string& prefix, const std::string& file)
{
    return prefix + "Файл " + file + " не найден.\rПлейлист будет импортирован некорректно!\r" +
           "Продолжать вывод сообщений?";
}

// Reads a whole number from the front of `text` after blanks; the rest follows it.
bool TakeNumber(std::string& text, int& value)
{
    size_t at = text.find_first_not_of(' ');
    if (at == std::string::npos)
        return false;
    size_t end = at;
    if (text[end] == '+' || text[end] == '-')
        ++end;
    const size_t digits = end;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    // Nine digits at most keep std::stoi within a 32-bit int, as 999999999 is below 2147483647. On
    // failure neither the text nor the value has been changed.
    if (end == digits || end - digits > 9)
        return false;
    value = std::stoi(text.substr(at, end - at));
    text.erase(0, end);
    return true;
}

// Works on a copy, so the card held by the bases stays as it was read. The scheduler's import asks
// for upper case; the text import keeps the letter case of the base.
TSongCard MusicRow(const TSongCard& song, bool upperCase)
{
    TSongCard row = song;
    row.Element.Kind = etMusic;
    if (upperCase) {
        row.Element.Path = AnsiUpperCase(song.Element.Path.view());
        row.Element.Category = AnsiUpperCase(song.Element.Category.view());
    }
    return row;
}

}  // namespace

void TImportQuestions::Ask(const std::string& text, TMsgDlgType type)
{
    // Only No switches the questions off; any other answer leaves them on. The answer is not
    // passed to the caller, so it never decides whether a file is imported. Without an asker
    // nothing is shown.
    if (On && ask_ && ask_(text, type) == mrNo)
        On = false;
}

std::string ImportMusicFolder()
{
    return AnsiUpperCase(WithoutTrailingBackslash(OfficeSettings.Music));
}

TImportBases::TImportBases(bool withJingles)
{
    {
        // The enclosing block ends this query's life before the one for the jingles is opened.
        TQuery q;
        q.SQL.Add("SELECT * FROM " + Quoted(kBaseSongTable));
        q.Open();
        const TSongRecordReader reader(q);
        for (; !q.Eof(); q.Next()) {
            TSongCard card;
            reader.Read(card);
            // The first row of a path is the one found, as a search from the top finds it.
            songs_.emplace(AnsiUpperCase(card.Element.Path.view()), card);
        }
    }
    if (!withJingles)
        return;
    jingleFolder_ = JinglesFolder();
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Quoted(kJinglesTable));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TMediaFileRec e;
        e.Path = q.FieldByName("FPath").AsString();
        e.Title = q.FieldByName("FName").AsString();
        e.Category = q.FieldByName("FGroup").AsString();
        e.Artist = kJingleArtist;
        e.Style = kJingleArtist;
        e.Mood = kJingleArtist;
        e.Language = kJingleArtist;
        e.Sex = kJingleArtist;
        e.Kind = etJingle;
        ReadMixFromQuery(q, e.Mix);
        // A jingle is cut short with its own fade-out; it keeps no vocal points.
        e.Mix.Abort = e.Mix.FadeOut;
        e.Mix.Intro = e.Mix.Outro = e.Mix.LinerTime = 0;
        e.Mix.Amplification = 0;
        e.Mix.Liner = "";
        e.Mix.LinerMute = 0;
        // Kept as a list in the order read, so when two rows share a path the search in Jingle
        // returns the first.
        jingles_.emplace_back(AnsiUpperCase(e.Path.view()), e);
    }
}

const TSongCard* TImportBases::Song(const std::string& path) const
{
    // The returned pointer leads into the map, which is not changed after construction, so it
    // stays valid as long as this object lives.
    const auto found = songs_.find(AnsiUpperCase(path));
    return found == songs_.end() ? nullptr : &found->second;
}

const TMediaFileRec* TImportBases::Jingle(const std::string& path) const
{
    // The folder has no trailing backslash, so the joined form matches jingle paths stored with a
    // leading one. The list is empty when the bases were built without jingles, and the answer is
    // then nullptr.
    const std::string upper = AnsiUpperCase(path);
    for (const auto& [jinglePath, element] : jingles_)
        if (upper == jingleFolder_ + jinglePath || upper == jinglePath)
            return &element;
    return nullptr;
}

bool TImportBases::HasJinglePath(const std::string& upperPath) const
{
    // The argument is compared as it stands, so the caller must have put it in upper case already.
    return std::any_of(jingles_.begin(), jingles_.end(),
                       [&](const auto& jingle) { return jingle.first == upperPath; });
}

bool ImportFileCheck(const std::string& path, const std::string& prefix,
                     TImportQuestions& questions, TMediaFileRec& element, std::string& reason)
{
    // The upper-case form serves the disk tests and the messages; the element later receives the
    // path in the caller's spelling.
    const std::string upper = AnsiUpperCase(path);
    if (upper.empty()) {
        reason = "путь не указан";
        return false;
    }
    std::string file;
    if (upper.front() == '\\') {
        const std::string full = ImportMusicFolder() + upper;
        if (!IsFile(full)) {
            questions.Ask(MissingQuestion(prefix, full), mtError);
            reason = "файл " + full + " не найден";
            return false;
        }
        file = full;
    } else if (IsFile(upper)) {
        // The file is taken whatever the answer is: No only silences later questions.
        questions.Ask(prefix + "Запись о файле " + upper +
                          " в базе не найдена, но\rсам файл существует. " +
                          "Для него приняты умолчания микширования\rПродолжать вывод сообщений ?",
                      mtWarning);
        file = upper;
    } else {
        questions.Ask(MissingQuestion(prefix, upper), mtError);
        reason = "файл " + upper + " не найден";
        return false;
    }
    // The file name goes into this global first, because the call after it receives nothing but
    // the element.
    GuideSelectedFile = ResolveStoredPath(file).string();
    GuidePrepareFileItem(element);
    // The element may already be partly filled here, so a caller that gets false must not use it:
    // the text import marks its row empty, and the scheduler's import drops the row.
    if (element.Mix.Length <= 0) {
        reason = "файл " + file + " не читается как звук";
        return false;
    }
    // Set after the element is prepared, so the path of the entry is what remains, not the full
    // name used to open the file. A path below the music folder thus stays relative to it.
    element.Path = path;
    element.Kind = etMusic;
    return true;
}

void WriteImportedDay(TDateTime date, const std::vector<TImportRow>& rows)
{
    // The deletion does not look at the date, so rows of any other day in the table go too. An
    // empty list of rows would still clear the table; a caller with nothing to import must not
    // come here.
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    // The cast drops the time of day and leaves the whole day number that the date field takes.
    const int64_t day = static_cast<int64_t>(date);
    paradox::WriteStatement write(*table);
    for (size_t id = 0; id < write.Base().RecordCount(); ++id)
        write.Delete(id);
    for (const TImportRow& row : rows) {
        if (!row.Empty) {
            write.Append(codec.ToRecord(row.Element, day, row.Hour, row.Number));
            continue;
        }
        // A gap in the playlist is a record with just these three fields set, which holds its
        // place in the hour.
        paradox::Record empty(codec.Width());
        empty[codec.fDate] = paradox::Value::Integer(day);
        empty[codec.fHour] = paradox::Value::Integer(row.Hour);
        empty[codec.fNumber] = paradox::Value::Integer(row.Number);
        write.Append(empty);
    }
    write.Commit();
}

// --- The text playlist ---

bool DecodeImportStr(const std::string& line, TImportLine& decoded, std::string& reason)
{
    // Works on a copy that shrinks from the front. "02 05 \A.mp3" gives hour 2 and leaves " 05
    // \A.mp3"; one separator is dropped, position 5 is read, and after the next separator "\A.mp3"
    // remains.
    std::string rest = line;
    if (!TakeNumber(rest, decoded.Hour)) {
        reason = "нет часа в начале строки";
        return false;
    }
    // TakeNumber accepts a sign, so "-1" arrives here as a number and is refused by the range.
    if (decoded.Hour < 0 || decoded.Hour > 23) {
        reason = "час " + std::to_string(decoded.Hour) + " вне 0..23";
        return false;
    }
    if (rest.empty()) {
        reason = "после часа нет позиции";
        return false;
    }
    // Whatever single character follows the hour is dropped, so "02:05" decodes like "02 05".
    // Further blanks are skipped by TakeNumber.
    rest.erase(0, 1);
    if (!TakeNumber(rest, decoded.Position)) {
        reason = "нет позиции в часе";
        return false;
    }
    if (decoded.Position < 1 || decoded.Position > 128) {
        reason = "позиция " + std::to_string(decoded.Position) + " вне 1..128";
        return false;
    }
    if (rest.empty()) {
        reason = "после позиции нет пути";
        return false;
    }
    rest.erase(0, 1);
    // The path can end up empty, as for "02 05 " with a trailing blank. The line still decodes,
    // and ImportFileCheck then refuses the empty path, so the position becomes an empty row.
    decoded.Path = Trim(rest);
    return true;
}

std::vector<TPlaylistImportFile> ListImportFiles(const fs::path& folder,
                                                 const std::function<void()>& breathe)
{
    std::vector<TPlaylistImportFile> files;
    std::error_code error;
    // A folder that cannot be opened sets the error and the loop never starts. A failing increment
    // ends it, and the files gathered so far are still sorted and returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (!it->is_directory(error) && UpperCaseAscii(path.extension().string()) == ".TXT") {
            const QDateTime written =
                QFileInfo(QString::fromStdString(path.string())).lastModified();
            const QDate d = written.date();
            const QTime t = written.time();
            TPlaylistImportFile file{CharLeft(path.filename().string(), 160), 0};
            // The fraction is the share of the day that has passed: 18:00:00 is 64800 / 86400 =
            // 0.75. Without a valid date the value stays 0.
            if (d.isValid())
                file.Date = EncodeDate(d.year(), d.month(), d.day()) +
                            (t.hour() * 3600 + t.minute() * 60 + t.second()) / 86400.0;
            files.push_back(file);
        }
        if (breathe)
            breathe();
    }
    // Directory iteration has no guaranteed order, so the list is sorted for display.
    std::sort(files.begin(), files.end(),
              [](const TPlaylistImportFile& a, const TPlaylistImportFile& b) {
                  return AnsiCompareText(a.Name, b.Name) < 0;
              });
    return files;
}

bool ReadImportLines(const fs::path& file, std::vector<std::string>& lines)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    // The whole file is converted before it is split, so one encoding is chosen for all its lines.
    // The caller's list is cleared only after the read succeeded.
    std::istringstream text(Utf8OrCp1251ToUtf8(bytes));
    lines.clear();
    for (std::string line; std::getline(text, line);) {
        // The file is opened in binary mode, so the carriage return of a CR LF ending is still
        // there and would otherwise end up in the path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(CharCount(line) > kLineLimit ? CharLeft(line, kLineLimit) : line);
    }
    return true;
}

TPlaylistImportResult ImportTextLines(const std::vector<std::string>& lines,
                                      TImportQuestions& questions)
{
    TPlaylistImportResult result;
    const TImportBases bases(false);
    const std::string music = ImportMusicFolder();
    for (size_t n = 0; n < lines.size(); ++n) {
        // Blank lines are skipped but still counted, so the number matches the line in the file.
        const std::string where = "Строка " + std::to_string(n + 1);
        TImportLine line;
        std::string reason;
        if (Trim(lines[n]).empty())
            continue;
        if (!DecodeImportStr(lines[n], line, reason)) {
            result.Problems.push_back({where, reason});
            continue;
        }
        // Positions count from 1 in the text and from 0 in the day: position 5 becomes number 4,
        // and the range 1..128 becomes 0..127.
        TImportRow row{line.Hour, line.Position - 1, false, {}};
        const std::string upper = AnsiUpperCase(line.Path);
        const TSongCard* song = nullptr;
        // A path with a leading backslash is looked up as written, then with the music folder in
        // front. A full path inside the music folder is cut down first: with "C:\MUSIC",
        // "C:\Music\New\A.mp3" is sought as "\NEW\A.MP3". Any other path goes straight to the disk
        // check.
        if (!upper.empty() && upper.front() == '\\')
            song = bases.Song(upper) ? bases.Song(upper) : bases.Song(music + upper);
        else if (const std::string below = BelowFolder(upper, music); !below.empty())
            song = bases.Song(below);
        if (song) {
            row.Element = MusicRow(*song, false).Element;
            ++result.Count;
        } else if (ImportFileCheck(line.Path,
                                   "Час " + std::to_string(line.Hour) + " Позиция " +
                                       std::to_string(line.Position) + "\r",
                                   questions, row.Element, reason)) {
            ++result.Count;
        } else {
            // The row is still added, so the position stays occupied, but it does not enter Count;
            // the reason goes to the problem list.
            row.Empty = true;
            result.Problems.push_back({where, reason});
        }
        result.Rows.push_back(row);
    }
    return result;
}

// --- The outside scheduler's played days ---

std::string MissingPGPlaylistTable(const fs::path& folder)
{
    for (const char* name : {"Song.db", "SongHistory.db"}) {
        std::error_code error;
        // A table whose state cannot be read counts as missing, since the error form returns
        // false.
        if (!fs::is_regular_file(folder / name, error))
            return name;
    }
    return {};
}

std::vector<TDateTime> ReadPGDates(const fs::path& folder)
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT SongDatePlayed FROM " +
              Quoted((folder / "SongHistory.db").string()) + " ORDER BY SongDatePlayed DESC");
    q.Open();
    std::vector<TDateTime> dates;
    // The field is read as an integer, which gives whole days without a time.
    for (; !q.Eof(); q.Next())
        dates.push_back(static_cast<TDateTime>(q.Fields(0).AsInteger()));
    return dates;
}

std::string GetPGPath(std::string location, std::string name)
{
    location = AnsiUpperCase(location);
    name = AnsiUpperCase(name);
    if (!name.empty()) {
        // Stripping and adding the backslash back gives exactly one: "C:\Music\" with "a.mp3"
        // becomes "C:\MUSIC\A.MP3". An empty location gives "\A.MP3", a path relative to the music
        // folder.
        const std::string folder = WithoutTrailingBackslash(location) + "\\";
        if (IsFolder(folder) && name.front() == '\\')
            return WithoutTrailingBackslash(location) + name;
        return folder + name;
    }
    if (location.empty())
        return {};
    // With no name the location is the whole path. One with a drive or a leading backslash stays
    // as it is; "NEW\A.MP3" becomes "\NEW\A.MP3". The empty case has returned above, so front()
    // has a character to read.
    if ((location.size() > 1 && location[1] == ':') || location.front() == '\\')
        return location;
    return "\\" + location;
}

int TPGTypes::GetType(std::string& path) const
{
    if (path.size() <= 1)
        return -1;
    const std::string upper = AnsiUpperCase(path);
    // The jingles folder is tried first, which matters when it lies inside the music folder: a
    // file there is then a jingle. Neither the disk nor a base is consulted for this match.
    for (const auto& [folder, type] :
         {std::pair{JinglesFolder(), int{etJingle}}, std::pair{ImportMusicFolder(), 0}}) {
        const std::string below = BelowFolder(upper, folder);
        if (!below.empty()) {
            // The caller's path is replaced by its upper-case rest below the folder. A match by
            // the bases further down leaves the path untouched.
            path = below;
            return type;
        }
    }
    // Finds something only when the bases were built with jingles.
    if (bases_.HasJinglePath(upper))
        return etJingle;
    if (bases_.Song(upper))
        return 0;
    return -1;
}

TPGDay ReadPGDay(const fs::path& folder, TDateTime day, const TPGTypes& types,
                 const std::function<void(int)>& progress)
{
    TPGDay hours;
    TQuery q;
    q.SQL.Add(
        "SELECT H.Hour, H.OrderInHour, S.SongTitle, S.SongArtistDisplayText, S.SongHDLocation,"
        " S.SongFileName FROM " +
        Quoted((folder / "SongHistory.db").string()) + " H, " +
        Quoted((folder / "Song.db").string()) +
        " S WHERE H.SongDatePlayed = :day AND S.SongID = H.SongID ORDER BY H.OrderInHour");
    q.ParamByName("day").SetAsInteger(static_cast<int64_t>(day));
    q.Open();
    // At least 1, so the percentage below never divides by zero.
    const int total = std::max(q.RecordCount(), 1);
    for (int read = 0; !q.Eof(); q.Next(), ++read) {
        // Reports at the first row and then at each fifteenth: for 60 rows the values are 1, 26,
        // 51 and 76.
        if (read % 15 == 0 && progress)
            progress(read * 100 / total + 1);
        const int hour = q.Fields(0).AsInteger();
        // Keeps the index into the 24 hours within bounds; a skipped row still counts towards the
        // progress.
        if (hour < 0 || hour > 23)
            continue;
        TPGEntry entry;
        entry.Number = q.Fields(1).AsInteger();
        entry.Title = CharLeft(q.Fields(2).AsString(), 64);
        entry.Artist = CharLeft(q.Fields(3).AsString(), 64);
        entry.Path = CharLeft(GetPGPath(q.Fields(4).AsString(), q.Fields(5).AsString()), 255);
        // The path must be set before this call, which may shorten it to the part below a folder.
        entry.Type = types.GetType(entry.Path);
        if (entry.Type == etJingle)
            entry.Artist = kJingleArtist;
        hours[static_cast<size_t>(hour)].push_back(entry);
    }
    return hours;
}

TPlaylistImportResult ImportPGDay(const TPGDay& day, const TImportBases& bases,
                                  TImportQuestions& questions,
                                  const std::function<void(int)>& progress)
{
    TPlaylistImportResult result;
    const std::string music = ImportMusicFolder();
    for (int hour = 0; hour < 24; ++hour) {
        if (progress)
            progress(hour);
        // Rows are numbered afresh from 0 in each hour by their order; the scheduler's own number
        // appears only in problem texts. For a found song, a missing song file and a jingle, the
        // jingle gets number 1; had the second entry been of unknown type, it would get 2.
        int n = 0;
        for (const TPGEntry& entry : day[static_cast<size_t>(hour)]) {
            const std::string where = "Час " + std::to_string(hour) + " № " +
                                      std::to_string(entry.Number) + " (" + entry.Path + ")";
            TImportRow row{hour, n, false, {}};
            if (entry.Type == etMusic) {
                const std::string upper = AnsiUpperCase(entry.Path);
                const TSongCard* song = nullptr;
                if (!upper.empty() && upper.front() == '\\')
                    song = bases.Song(upper) ? bases.Song(upper) : bases.Song(music + upper);
                else if (const std::string below = BelowFolder(upper, music); !below.empty())
                    song = bases.Song(below);
                else
                    song = bases.Song("\\" + upper);
                std::string reason;
                if (song) {
                    row.Element = MusicRow(*song, true).Element;
                } else if (ImportFileCheck(entry.Path, "", questions, row.Element, reason)) {
                    // Brings a file from the disk into the same upper-case form as the songs taken
                    // from the base.
                    row.Element.Path = AnsiUpperCase(row.Element.Path.view());
                } else {
                    // A song file that is nowhere leaves no gap: the next entry takes its number.
                    result.Problems.push_back({where, reason});
                    continue;
                }
                result.Rows.push_back(row);
                ++result.Count;
            } else if (entry.Type == etJingle) {
                if (const TMediaFileRec* jingle = bases.Jingle(entry.Path)) {
                    // Copies the element, so the row does not depend on the bases afterwards.
                    row.Element = *jingle;
                    result.Rows.push_back(row);
                    ++result.Count;
                } else {
                    result.Problems.push_back({where, "джингла нет в базе джинглов"});
                }
            } else {
                result.Problems.push_back(
                    {where, "файла нет ни в базах, ни в папках музыки и джинглов"});
            }
            // Reached for unknown entries and jingles not in the base as well, so these leave a
            // gap in the numbering.
            ++n;
        }
    }
    return result;
}
