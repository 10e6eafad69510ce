#pragma once

// The day files of the folder of assembly days as the open-and-create page lists them: which
// names are day files, the list newest first, the captions of its lines, the quick creation
// days and the deletion of old days.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TEditDayFileEntry {
    int32_t Date = 0;
    std::string Name;      // "YY-MM-DD"
    std::string FileName;  // as it stands in the folder
};

// The day number a file name stands for ("YY-MM-DD.Air", year above 22, a real date no more
// than 730 days after today); 0 for any other name.
int32_t GetDateFromName(const std::string& name, TDateTime today);
// "YY-MM-DD.Air".
std::string GetNameFromDate(TDateTime date);

// The valid day files of the folder, newest first.
std::vector<TEditDayFileEntry> CreateListFiles(const std::filesystem::path& folder,
                                               TDateTime today);

// A list line: "DD.MM.YY", with " (Вчера)", " (Сегодня)" or " (Завтра)" for those days.
std::string DayFileCaption(int32_t date, TDateTime today);
// The caption of a day of the accepted playlists: the special list's name for the reserved
// day numbers, else the date in the short date format.
std::string AcceptedDayCaption(int32_t date);

// Which of today and the next three days still lack a file (for "Сегодня", "Завтра", "+2",
// "+3"), and the first day from today on without one.
struct TQuickDays {
    std::array<bool, 4> Free{};
    int32_t FirstFree = 0;
    bool AnyFree() const { return Free[0] || Free[1] || Free[2] || Free[3]; }
};
TQuickDays QuickCreationDays(const std::vector<TEditDayFileEntry>& files, TDateTime today);

// The files dated before `before`.
std::vector<TEditDayFileEntry> FilesBefore(const std::vector<TEditDayFileEntry>& files,
                                           int32_t before);
// Deletes the files of the entries in the folder; a file that cannot be deleted is passed
// over. Returns how many were deleted.
int DeleteDayFiles(const std::filesystem::path& folder,
                   const std::vector<TEditDayFileEntry>& files);

// What the import takes, checked before a day is created.
enum class TShapeMode { None, DateTemplate, FreeChoice };
enum class TPlaylistMode { None, Accepted, DayFile };
struct TImportModeCheck {
    bool Error = false;
    std::string Text;  // the reason (an error) or the note to confirm; empty: go on at once
};
TImportModeCheck Create_CheckImportMode(TShapeMode shape, bool templateChosen,
                                        TPlaylistMode playlist, bool playlistChosen);
