/*
 * Changes songs of BaseSong, and where asked their files, for the library browser. Field edits and
 * the group sound work on a card in memory, keep a copy of it as it was read and pass both to
 * StoreOverStored, which stores the difference and gives the card the stored row back. Date marks,
 * the checks before a deletion and the deletion itself talk SQL to the tables directly. DelRecord
 * moves the file first and deletes the rows second, because a moved file can be moved back when
 * the rows stay. CheckDelRecord is not called by DelRecord, so a caller has to ask it beforehand.
 * The mix tools and the history viewer sit in file-level variables, empty until the program sets
 * them.
 */
#include "office/library/FrOrgCommands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "office/library/FrOrg.h"
#include "office/library/LibraryTables.h"
#include "office/library/SongStore.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Dialogs.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/media/FileInfo.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/FRMessage.h"

namespace fs = std::filesystem;

namespace {

// LibraryMixTools returns a reference to this object, so a caller that keeps the reference sees
// tools that are set later.
TLibraryMixTools MixTools;
TSongHistoryViewer HistoryViewer;

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
// returned; "\A\1.MP3" gives "1.MP3".
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }
// Keeps the closing backslash: "D:\M\1.MP3" gives "D:\M\", and a bare file name gives an empty
// folder.
std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

bool SameFile(const fs::path& a, const fs::path& b)
{
    // The file system decides, not the spelling, so two different paths to one file are equal. An
    // error, such as a file that does not exist, counts as different.
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

// Moves a file, across file systems too (copy, then remove the source; a half copy is
// removed again).
bool MoveFile(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    // Only a move between file systems goes on to the copy; after any other error the source is
    // still in place and the caller is told.
    if (error != std::errc::cross_device_link)
        return false;
    // Overwriting matches the rename above, which also replaces an existing target on POSIX
    // systems.
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) || error) {
        fs::remove(to, error);
        return false;
    }
    // When the source cannot be removed the new copy is taken away again, so that a failed move
    // does not leave the song in two places.
    if (!fs::remove(from, error) || error) {
        fs::remove(to, error);
        return false;
    }
    return true;
}

// A write-protected file is made writable first, as the user asked for it to go.
bool RemoveFile(const fs::path& file)
{
    std::error_code error;
    // A failure here is not examined: the removal below resets the error and decides the outcome.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    // fs::remove returns false without an error for a file that is not there, so a missing file
    // also counts as not removed.
    return fs::remove(file, error) && !error;
}

// Deletes the song's rows; a database error is reported and false returned.
bool DeleteSongRows(const std::string& storedPath)
{
    try {
        TQuery query;
        // All rows with exactly this path go. A path that matches no row is still a success, since
        // only an exception leads to false.
        query.SQL.Add("DELETE FROM " + BaseSongTable() + " WHERE FPath = :P");
        query.ParamByName("P").SetAsString(storedPath);
        query.ExecSQL();
        return true;
    } catch (const std::exception& failure) {
        LibraryMessage("Невозможно удалить запись " + storedPath + " из базы:\n" +
                       FailureText(failure));
        return false;
    }
}

// Asks before touching a file other rows still use; false keeps the file.
bool MayTouchSharedFile(const std::string& shownPath, const fs::path& file, const std::string& except)
{
    const std::vector<std::string> others = OtherSongsOfFile(file.string(), except);
    if (others.empty())
        return true;
    std::string text = "Файл " + shownPath + " используется и другими записями базы:";
    // At most five rows are named, to keep the question short: with seven others the first five
    // are listed and "..." follows.
    for (size_t i = 0; i < others.size() && i < 5; ++i)
        text += "\n" + others[i];
    if (others.size() > 5)
        text += "\n...";
    return LibraryConfirm(text + "\nВсё равно удалить или перенести файл?");
}

}  // namespace

void SetLibraryMixTools(TLibraryMixTools tools) { MixTools = std::move(tools); }
const TLibraryMixTools& LibraryMixTools() { return MixTools; }
void SetSongHistoryViewer(TSongHistoryViewer viewer) { HistoryViewer = std::move(viewer); }
const TSongHistoryViewer& SongHistoryViewer() { return HistoryViewer; }

bool SetSongField(TSongCard& card, int code, const std::string& text)
{
    TMediaFileRec& e = card.Element;
    switch (code) {
    case sfCategory: e.Category = text; return true;
    case sfArtist: e.Artist = text; return true;
    case sfStyle: e.Style = text; return true;
    case sfMood: e.Mood = text; return true;
    case sfTempo: e.Tempo = text; return true;
    case sfLanguage: e.Language = text; return true;
    case sfSex: e.Sex = text; return true;
    case sfDayPart: card.DayPart = text; return true;
    case sfMusicAuthor: card.MusicAuthor = text; return true;
    case sfLyricsAuthor: card.LyricsAuthor = text; return true;
    case sfSource: card.Source = text; return true;
    case sfDateAdded:
    case sfDateMark: {
        // Both dates share this branch. The text is read into a local first, so a bad one leaves
        // the card as it was, and the floor drops a time of day: 45123.75 becomes 45123.
        TDateTime date = 0;
        if (!TryStrToDate(Trim(text), date))
            return false;
        (code == sfDateAdded ? card.DateAdded : card.DateMark) = std::floor(date);
        return true;
    }
    case sfReleaseYear: {
        int year = 0;
        // The range is checked on the int, before the cast narrows it: 40000 is a valid int but
        // would not survive in an int16_t.
        if (!TryStrToInt(Trim(text), year) || year < INT16_MIN || year > INT16_MAX)
            return false;
        card.ReleaseYear = static_cast<int16_t>(year);
        return true;
    }
    default: return false;
    }
}

bool SetListSongField(int index, int code, const std::string& text)
{
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<size_t>(index) >= LibrarySongList.size())
        return false;
    return SetSongField(LibrarySongList[static_cast<size_t>(index)], code, text);
}

namespace {

// Stores what changed from `read` to `card` over whatever another workplace stored, and gives
// the card its row as then stored. A song no longer in BaseSong is not added again: the card is
// put back as read. Whether it was stored.
bool StoreOverStored(const TSongCard& read, TSongCard& card)
{
    const TSongStoreResult result =
        StoreSongCard(read, card, TSongOrigin::Base, false, TRowWrite::Overwrite);
    // This is the only state treated as a failure; after any other the card takes the row the
    // store handed back.
    if (result.state == TSongStore::Gone) {
        card = read;
        return false;
    }
    card = result.stored;
    return true;
}

}  // namespace

int RewriteSongsField(const std::vector<int>& indexes, int code, const std::string& text)
{
    int stored = 0;
    for (int index : indexes) {
        if (index < 0 || static_cast<size_t>(index) >= LibrarySongList.size())
            continue;
        // A reference into the list, so what StoreOverStored writes to the card is what the
        // browser's list holds afterwards.
        TSongCard& card = LibrarySongList[static_cast<size_t>(index)];
        // Copied before the field is set: the store finds the changed field by comparing the card
        // with this copy.
        const TSongCard read = card;
        // A text that does not fit the field, such as a word for a year, skips the song and
        // nothing is stored.
        if (!SetListSongField(index, code, text))
            continue;
        // The value is given for every song chosen, and the song's other fields stay as they
        // are stored.
        if (StoreOverStored(read, card))
            ++stored;
    }
    return stored;
}

void ResetLastUse(const std::vector<TSongCard>& cards, size_t listSize)
{
    for (size_t i = 0; i < cards.size(); ++i) {
        // The share is of the whole list, not of the cards: with 3 cards out of a list of 12 the
        // last step shows 2 * 100 / 12 = 16. The test for zero keeps an empty list from dividing
        // by it.
        ShowProgress("Process", listSize ? static_cast<float>(i * 100 / listSize) : 0.0f);
        // The same card is given as read and as changed, so no field differs and only the last use
        // is cleared. The result is dropped and the cards passed in keep their old last use.
        StoreSongCard(cards[i], cards[i], TSongOrigin::Base, true, TRowWrite::Overwrite);
    }
    ShowProgress("", -1);
}

int ApplyGroupSound(std::vector<TSongCard>& cards, const TLibraryMixTools& tools)
{
    if (!tools.ApplyGroupSetMix)
        return 0;
    if (cards.size() > 10)
        ShowProgress("Запись данных. Подождите", 0);
    int stored = 0;
    const size_t count = cards.size();
    for (size_t n = 0; n < count; ++n) {
        TSongCard& card = cards[n];
        // Counted from one, so that the last card shows 100; three cards give 33, 66 and 100.
        ShowProgress(card.Element.Artist.str() + " - " + card.Element.Title.str(),
                     static_cast<float>((n + 1) * 100 / count));
        // The tool works on a copy whose path names the file on disk. The card keeps its stored
        // path, by which its row is found.
        TMediaFileRec onDisk = card.Element;
        onDisk.Path = SongFileOnDisk(card.Element.Path.str());
        const TGroupSoundChange change = tools.ApplyGroupSetMix(onDisk);
        if (!change.Mix && !change.Level)
            continue;
        const TSongCard read = card;
        // Only the mix comes back from the copy, never its path. A changed level travels in the
        // mix too, so this is needed for both kinds of change.
        card.Element.Mix = onDisk.Mix;
        if (change.Mix)
            card.DateMark = std::floor(Date());
        // The sound is measured from the file just now.
        if (StoreOverStored(read, card))
            ++stored;
    }
    ShowProgress("", -1);
    return stored;
}

int CorrectDateMark()
{
    // The rows are corrected by their date added: one statement per distinct date for the
    // mark and one for the year, so a large base that lacks them is done in a few hundred
    // statements instead of one per row. Rows that need nothing are not touched.
    const double today = std::floor(Date());
    ShowProgress("Корректировка данных", 0);
    TQuery select;
    // Picks the rows that lack a mark or a year; the loop below only gathers their dates and
    // writes nothing.
    select.SQL.Add("SELECT FDateAdd, FDateMark, FYoRelease FROM " + BaseSongTable() +
                   " WHERE FDateMark IS NULL OR FDateMark < 1 OR FYoRelease IS NULL OR FYoRelease <= 1900");
    select.Open();
    std::map<double, std::pair<bool, bool>> dates;  // date added (0: none) → mark, year to set
    int changed = 0;
    for (; !select.Eof(); select.Next(), ++changed) {
        const double added = std::max(0.0, std::floor(select.Fields(0).AsDateTime()));
        // Rows without a usable date share the key 0. The flags only ever turn on: if one row
        // added on 45000 lacks its mark and another its year, the single entry ends as true, true
        // and leads to two statements.
        auto& [mark, year] = dates[added < 1 ? 0 : added];
        mark = mark || select.Fields(1).AsDateTime() < 1;
        year = year || select.Fields(2).AsInteger() <= 1900;
    }
    select.Close();
    size_t done = 0;
    for (const auto& [added, what] : dates) {
        // Shown at every fiftieth date only: 120 dates give 41 and then 83.
        if (++done % 50 == 0)
            ShowProgress("Корректировка данных", static_cast<float>(done * 100 / dates.size()));
        const double source = added < 1 ? today : added;
        uint16_t year = 0, month = 0, day = 0;
        DecodeDate(source, year, month, day);
        // Key 0 has to be turned back into a test for a missing date, as no row need hold a
        // literal 0.
        const std::string rows = added < 1 ? "(FDateAdd IS NULL OR FDateAdd < 1)" : "FDateAdd = :A";
        // Runs one UPDATE for all rows of this date. The condition repeats the test for a missing
        // value, so that a row selected for its year alone does not lose the mark it has. The
        // parameter A is bound only when the text contains it.
        auto run = [&](const std::string& set, const std::string& condition, auto bind) {
            TQuery update;
            update.SQL.Add("UPDATE " + BaseSongTable() + " SET " + set + " WHERE " + rows + " AND " + condition);
            if (added >= 1)
                update.ParamByName("A").SetAsDateTime(added);
            bind(update);
            update.ExecSQL();
        };
        if (what.first)
            run("FDateMark = :M", "(FDateMark IS NULL OR FDateMark < 1)",
                [&](TQuery& q) { q.ParamByName("M").SetAsDateTime(source); });
        if (what.second)
            run("FYoRelease = :Y", "(FYoRelease IS NULL OR FYoRelease <= 1900)",
                [&](TQuery& q) { q.ParamByName("Y").SetAsInteger(year); });
    }
    ShowProgress("", -1);
    // The number of rows selected, not of statements run.
    return changed;
}

int ExportSongSideCars(const std::vector<TSongCard>& cards)
{
    int written = 0;
    for (const TSongCard& card : cards)
        written += SaveSongFileInfo(OfficeSettings.Music, card) ? 1 : 0;
    // Songs whose side-car was not written are left out, so a caller gets the failures by
    // subtracting this from the number of cards.
    return written;
}

bool CheckDelRecord(const std::string& storedPath)
{
    {
        TQuery query;
        // Compared with the start of today, so a list of today still holds the song while past
        // days do not.
        query.SQL.Add("SELECT FDate, FHour, FNumber FROM \"" + LibraryTable(kPlayListTable) +
                      "\" WHERE FPath = :P AND FDate >= :D AND FNumber >= 0");
        query.ParamByName("P").SetAsString(storedPath);
        query.ParamByName("D").SetAsDateTime(std::floor(Now()));
        query.Open();
        if (!query.Eof()) {
            LibraryMessage("Удаление невозможно. Файл существует в принятом плейлисте\n" +
                      DateToStr(query.FieldByName("FDate").AsDateTime()) + " в " +
                      std::to_string(query.FieldByName("FHour").AsInteger()) + " часе позиция " +
                      std::to_string(query.FieldByName("FNumber").AsInteger() + 1));
            return false;
        }
    }
    TQuery query;
    // The edited list is searched without a date, so any entry there blocks the removal.
    query.SQL.Add("SELECT FHour, FNumber FROM \"" + LibraryTable(kEditListTable) + "\" WHERE FPath = :P");
    query.ParamByName("P").SetAsString(storedPath);
    query.Open();
    if (!query.Eof()) {
        LibraryMessage("Удаление невозможно. Файл существует в редактируемом плейлисте\n в " +
                  std::to_string(query.FieldByName("FHour").AsInteger()) + " часе позиция " +
                  std::to_string(query.FieldByName("FNumber").AsInteger() + 1));
        return false;
    }
    return true;
}

std::vector<std::string> OtherSongsOfFile(const std::string& fileOnDisk, const std::string& except)
{
    std::vector<std::string> others;
    std::error_code error;
    // A file that is not on disk cannot be compared with others, so it has no other rows.
    if (!fs::exists(fileOnDisk, error))
        return others;
    // Relative rows can only name it when it lies below the music folder; the file system
    // ignores letter case for stored paths, so the rows are compared upper-cased.
    const fs::path music = ResolveStoredPath(IncludeBackslash(OfficeSettings.Music));
    // Both paths are normalised because the test for the music folder below compares plain text.
    const std::string musicText = music.lexically_normal().string();
    const std::string fileText = fs::path(fileOnDisk).lexically_normal().string();
    std::vector<std::string> candidates;
    auto collect = [&](const std::string& sql, const std::string& value) {
        TQuery query;
        query.SQL.Add(sql);
        query.ParamByName("V").SetAsString(value);
        query.Open();
        for (; !query.Eof(); query.Next())
            candidates.push_back(query.Fields(0).AsString());
    };
    if (!musicText.empty() && fileText.size() > musicText.size() && fileText.compare(0, musicText.size(), musicText) == 0) {
        // Keeps the separator in front, since stored relative paths begin with one: music
        // "/music/" and file "/music/A/1.mp3" give "/A/1.mp3", then "\A\1.mp3", compared as
        // "\A\1.MP3".
        std::string relative = fileText.substr(musicText.size() - (musicText.back() == '/' ? 1 : 0));
        std::replace(relative.begin(), relative.end(), '/', '\\');
        collect("SELECT FPath FROM " + BaseSongTable() + " WHERE UPPER(FPath) = :V", AnsiUpperCase(relative));
    }
    // The pattern means one character, a colon and anything after it, so it fetches every row with
    // a drive letter, whatever file it names.
    collect("SELECT FPath FROM " + BaseSongTable() + " WHERE FPath LIKE :V", "_:%");
    // The queries give candidates only; the file system has the last word. The exception is
    // compared letter by letter, so the same path in another case is still reported, and a path
    // found twice is listed once.
    for (const std::string& path : candidates)
        if (path != except && SameFile(SongFileOnDisk(path), fileOnDisk) &&
            std::find(others.begin(), others.end(), path) == others.end())
            others.push_back(path);
    return others;
}

bool DelRecord(const std::string& storedPath, int mode, const std::string& targetFolder)
{
    // Stored paths bring their own leading backslash, hence the one at the folder's end is
    // dropped. This text serves for messages and for comparing with the target; file operations
    // use sourceFile.
    const std::string source = ExcludeBackslash(OfficeSettings.Music) + storedPath;
    const fs::path sourceFile = SongFileOnDisk(storedPath);
    std::error_code error;
    const bool sourceExists = fs::exists(sourceFile, error);
    // A refusal turns the command into mode 1: the file stays and the row still goes.
    if ((mode == 0 || mode == 2 || mode == 3) && sourceExists && !MayTouchSharedFile(source, sourceFile, storedPath))
        mode = 1;

    if (mode == 0 && sourceExists) {
        // The file is put aside under a name of its own until its rows are gone, so that a
        // failure on either side leaves both as they were.
        fs::path aside = sourceFile;
        // The name is extended in the same folder, "1.MP3" to "1.MP3.deleting", so this is a plain
        // rename and easily undone.
        aside += ".deleting";
        if (!MoveFile(sourceFile, aside)) {
            LibraryMessage("Невозможно удалить файл " + source);
            return false;
        }
        if (!DeleteSongRows(storedPath)) {
            MoveFile(aside, sourceFile);
            return false;
        }
        ClearStoredPathCache();
        // The rows are gone by now, so a file that cannot be removed is reported but does not
        // change the result.
        if (!RemoveFile(aside))
            LibraryMessage("Невозможно удалить файл " + source);
        return true;
    }
    if ((mode == 2 || mode == 3) && sourceExists) {
        // With the target folder "D:\New" and the song "\A\1.MP3", mode 2 gives "D:\New\1.MP3" and
        // mode 3 "D:\New\A\1.MP3".
        const std::string target = mode == 2 ? IncludeBackslash(targetFolder) + FileNameOf(source)
                                             : ExcludeBackslash(targetFolder) + storedPath;
        const fs::path targetFile = ResolveStoredPath(target);
        // When the target is the file itself nothing is moved, and above all the file is not
        // removed as an existing target; the code falls through to deleting the rows.
        if (target != source && !SameFile(sourceFile, targetFile)) {
            // The file in the way may belong to songs as well, so the user is asked about it as
            // about the source before it is replaced.
            if (fs::exists(targetFile, error)) {
                if (!MayTouchSharedFile(target, targetFile, "") || !RemoveFile(targetFile)) {
                    LibraryMessage("Невозможно удалить файл " + target);
                    return false;
                }
            }
            // A folder that exists already is no error here; the second test catches a parent that
            // is something other than a folder.
            fs::create_directories(targetFile.parent_path(), error);
            if (error || !fs::is_directory(targetFile.parent_path(), error)) {
                LibraryMessage("Невозможно создать папку " + FolderOf(target));
                return false;
            }
            if (!MoveFile(sourceFile, targetFile)) {
                LibraryMessage("Невозможно переименовать файл " + source + "\n в " + target);
                return false;
            }
            ClearStoredPathCache();
            if (!DeleteSongRows(storedPath)) {
                // The rows stayed, so the file returns to where they point. If that fails too, the
                // user is told where it is now.
                if (!MoveFile(targetFile, sourceFile))
                    LibraryMessage("Файл остался в " + target);
                ClearStoredPathCache();
                return false;
            }
            return true;
        }
    }
    // Reached in mode 1, when the file is not on disk, and when it already lies at the target.
    return DeleteSongRows(storedPath);
}
