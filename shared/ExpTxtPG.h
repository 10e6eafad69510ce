#pragma once

// The day files of the outside music scheduler: one text file a day (code page 1251, CR LF)
// in which each export of the office writes its breaks as tab-separated lines and keeps the
// lines of everyone else. The minilist export marks its lines with ":" in the fourth field,
// the advertising export with "."; both share the file-name settings of "ExportTxt2PG.ini".

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"

inline constexpr std::string_view kExpTxtPGIni = "ExportTxt2PG.ini";

// The keys of section "Settings": the file-name keys every export shares, and the four keys
// of one export's fields ("I_Title" … for the minilists, "A_Title" … for advertising).
struct TExpTxtPGSettings {
    std::string Prefix;
    std::string Root = "YYMMDD";
    std::string Ends;
    std::string Ext = "txt";
    std::string OutDir = "C:\\";
    std::string Title;
    std::string Descr = "YY.MM.DD-HH:NN:SS";
    std::string Type;
    std::string TypeTime = "HH:NN:SS";
};

// What differs between the exports: the key prefix of their fields, the defaults of title and
// type format, and the mark of their lines.
struct TExpTxtPGKind {
    std::string_view KeyPrefix;  // "I_" or "A_"
    std::string_view TitleDefault;
    std::string_view TypeDefault;
    char Mark;  // first character of field 4
};
extern const TExpTxtPGKind kMinilistExpTxtPG;
extern const TExpTxtPGKind kAdvertExpTxtPG;

// Reads the settings of the file; missing keys give the defaults above (title and type format
// from the kind).
TExpTxtPGSettings ReadExpTxtPGSettings(const std::filesystem::path& ini, const TExpTxtPGKind& kind);
// Writes each key whose text differs from the stored one (the four field keys trimmed).
void WriteExpTxtPGSettings(const std::filesystem::path& ini, const TExpTxtPGKind& kind,
                           const TExpTxtPGSettings& settings);

// The stored form of a day's file: folder with a trailing backslash, trimmed prefix, the day
// in the trimmed root pattern, trimmed ending, "." and the trimmed extension (none when empty).
std::string ExpTxtPGFileName(const TExpTxtPGSettings& settings, TDateTime day);

// The type-time pattern (trimmed, "HH:NN:SS" when empty) applied to a time.
std::string ExpTxtPGTime(const TExpTxtPGSettings& settings, TDateTime value);

// One line of an export, in the file's code page. Fields 1 and 2 are the hour and the seconds
// within the hour of `start` (milliseconds dropped); field 4 is the mark and `described` in the
// descriptor pattern; field 5 the length in whole seconds (halves to even); field 6 the type format
// (trimmed, the kind's default when empty) applied to `firstArg` and the three times (start,
// end of the wait, the wait's length) in the type-time pattern.
std::string ExpTxtPGLine(const TExpTxtPGSettings& settings, const TExpTxtPGKind& kind,
                         TDateTime start, TDateTime described, double lengthSeconds,
                         const std::string& firstArg, TDateTime waitEnd);

// A day file read or written; Error is empty on success and otherwise names the file and the
// failure.
struct TExpTxtPGResult {
    std::vector<std::string> Lines;
    std::string Error;
};
// The lines of an existing file whose fourth field does not begin with the mark (fields split
// at runs of tabs), in code page 1251 as they stand. A missing file gives no lines.
TExpTxtPGResult ReadExpTxtPGKeptLines(const std::filesystem::path& file, char mark);
// Sorts by field 1 × 3600 + field 2 (read the Val way): for each place the first line with the
// smallest key from there on is exchanged into it.
void SortExpTxtPGLines(std::vector<std::string>& lines);
// Writes the lines (code page 1251, each ended by CR LF) into a new file beside the day file
// and puts it in the day file's place, so a failure leaves the old file whole. The error text
// on failure, else empty.
std::string WriteExpTxtPGFile(const std::filesystem::path& file,
                              const std::vector<std::string>& lines);

// What writing the day files asks and tells the user.
struct TExpTxtPGPrompts {
    std::function<bool(const std::string& folder)> ConfirmCreate;  // true to create it
    std::function<void(const std::string& folder)> FolderError;
    std::function<void(const std::string& text)> FileError;  // file name, CR, failure
    std::function<void(const std::filesystem::path& file)> Written;  // each day file written
};
// Writes the day files from `first` to `last`: each keeps the lines not of `kind`, takes the
// lines `dayLines` makes for the day, sorted by start. A day file that cannot be read keeps
// its old content (writing it would drop the other exports' lines); one that cannot be
// written is reported and the next day follows. True only when every day was written: false
// when the output folder is missing and not created, or a day failed.
bool WriteExpTxtPGDays(const TExpTxtPGSettings& settings, const TExpTxtPGKind& kind,
                       TDateTime first, TDateTime last,
                       const std::function<std::vector<std::string>(TDateTime day)>& dayLines,
                       const TExpTxtPGPrompts& prompts);
