#pragma once

// The two imports of a whole day into the working day EditList, without their windows: the
// outside scheduler's played days (its Paradox tables Song.db and SongHistory.db, only read)
// and a plain text playlist ("ЧЧ ПЧ ПУТЬ" per line). Both match each entry against the music
// base (and the scheduler's import also the jingle base), take a file that is in no base but
// on the disk as the folder explorer takes it, and list every entry they could not place with
// where it stood and why. The day is written in one statement at the end: a failure leaves
// EditList as it was, and an import that found nothing to write does not touch it.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"
#include "shared/media/MediaFileRec.h"
#include "shared/media/SongCard.h"

// One row the import writes. An empty row keeps only its date, hour and number.
struct TImportRow {
    int Hour = 0;
    int Number = 0;
    bool Empty = false;
    TMediaFileRec Element;
};

// An entry that was not imported as a song or jingle: where it stood and why.
struct TImportProblem {
    std::string Where;
    std::string Reason;
};

struct TPlaylistImportResult {
    std::vector<TImportRow> Rows;
    int Count = 0;  // rows taken from a base or from the disk
    std::vector<TImportProblem> Problems;
};

// The questions about files in no base. While the switch is on each is asked (Yes, No); No
// switches it off for the rest of this opening of the window.
class TImportQuestions {
public:
    using Asker = std::function<TModalResult(const std::string& text, TMsgDlgType type)>;
    explicit TImportQuestions(Asker ask) : ask_(std::move(ask)) {}
    bool On = true;
    void Ask(const std::string& text, TMsgDlgType type);

private:
    Asker ask_;
};

// The music folder of the settings in upper case, without its trailing backslash.
std::string ImportMusicFolder();

// The songs of BaseSong by their path in upper case, and (when asked) the rows of Jingles.
class TImportBases {
public:
    explicit TImportBases(bool withJingles);
    // The song whose path equals `path`, letter case ignored; nullptr when there is none.
    const TSongCard* Song(const std::string& path) const;
    // The jingle whose path, or the jingles folder followed by it, equals `path` (letter case
    // ignored), as the day stores it: title, group as category, artist "Джингл".
    const TMediaFileRec* Jingle(const std::string& path) const;
    bool HasJinglePath(const std::string& upperPath) const;

private:
    std::map<std::string, TSongCard> songs_;
    std::vector<std::pair<std::string, TMediaFileRec>> jingles_;  // upper path, element
    std::string jingleFolder_;
};

// The file check of an entry in no base: a path below the music folder (leading backslash)
// is taken when that file exists; another path when it exists as a file (asked about with a
// warning). Missing files are asked about as errors. `prefix` begins every question. A taken
// file gives its element as the folder explorer builds it (its path as the entry names it,
// kind music); a file without sound is not taken. `reason` tells why a file was not taken.
bool ImportFileCheck(const std::string& path, const std::string& prefix,
                     TImportQuestions& questions, TMediaFileRec& element, std::string& reason);

// Writes the rows under the date: every row of EditList goes, the rows come, in one statement.
void WriteImportedDay(TDateTime date, const std::vector<TImportRow>& rows);

// --- The text playlist ---

struct TImportLine {
    int Hour = 0;
    int Position = 0;  // 1..128
    std::string Path;
};
// Decodes one line ("02 05 \Русское\Новое\Новый трек.mp3"); false with the reason when it
// does not hold a line of the format.
bool DecodeImportStr(const std::string& line, TImportLine& decoded, std::string& reason);

// A text file a folder offers for import: its name and when it was last written.
struct TPlaylistImportFile {
    std::string Name;
    TDateTime Date = 0;
};
// The ".TXT" files of a folder on disk (any letter case), by name with letter case ignored;
// `breathe` runs after each directory entry. Empty when the folder cannot be read.
std::vector<TPlaylistImportFile> ListImportFiles(const std::filesystem::path& folder,
                                                 const std::function<void()>& breathe);

// The file's lines as text: UTF-8 when the file is valid UTF-8, else the 8-bit code page.
// False when the file cannot be read.
bool ReadImportLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// The rows of a text playlist: a song of the base, a file of the disk, or an empty row for a
// path that is neither. Lines that do not decode are listed and written as nothing.
TPlaylistImportResult ImportTextLines(const std::vector<std::string>& lines,
                                      TImportQuestions& questions);

// --- The outside scheduler's played days ---

struct TPGEntry {
    int Number = 0;
    std::string Title;
    std::string Artist;
    std::string Path;
    int Type = -1;  // 0 music, 5 jingle, -1 not found
};
using TPGDay = std::array<std::vector<TPGEntry>, 24>;

// The first of the two tables the folder lacks ("Song.db", then "SongHistory.db"); empty
// when both are there.
std::string MissingPGPlaylistTable(const std::filesystem::path& folder);
// The days of SongHistory.db, newest first.
std::vector<TDateTime> ReadPGDates(const std::filesystem::path& folder);
// The entry's file from the scheduler's location and file name, upper case.
std::string GetPGPath(std::string location, std::string name);

// Where a path belongs: the jingles or the music folder of the settings (the folder is
// removed, the leading backslash kept), else the jingle or the song paths of the bases.
class TPGTypes {
public:
    explicit TPGTypes(const TImportBases& bases) : bases_(bases) {}
    int GetType(std::string& path) const;

private:
    const TImportBases& bases_;
};

// One day of SongHistory.db joined with Song.db, by hour, in the scheduler's order within
// the hour; rows of other hours are left out. `progress` gets the per cent read.
TPGDay ReadPGDay(const std::filesystem::path& folder, TDateTime day, const TPGTypes& types,
                 const std::function<void(int)>& progress);

// The rows of the day: songs of the base, files of the disk, jingles of the jingle base, in
// the numbering the scheduler's day gives them (an entry that is no file keeps its number
// free unless it is a missing song file). `progress` gets the hour being imported.
TPlaylistImportResult ImportPGDay(const TPGDay& day, const TImportBases& bases,
                                  TImportQuestions& questions,
                                  const std::function<void(int)>& progress);
