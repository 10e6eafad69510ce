#pragma once

// The presenter texts as the office manages them, without a window: the texts of a folder,
// the name a text has in the schedule (`TextSet`), carrying the schedule's rows along when a
// text is renamed or deleted, the word count, and the texts the schedule's cleaning set
// aside as ".bak" files.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

// The station's texts folder ("TextMsg") as a folder on disk.
std::filesystem::path TextsFolderOnDisk();

// The names on disk of the ".TXT" and ".RTF" files of the folder (any letter case), sorted by
// the names shown.
std::vector<std::string> ListTextNames(const std::filesystem::path& folder);

// The file name a text takes when renamed to what the user typed: trimmed, and given the
// text's own extension when it has neither ".RTF" nor ".TXT", so the text stays in the list
// and keeps its kind. `Refusal` says why the name cannot be taken, in Russian (a name that is
// no plain file name, or one that would turn a rich text into a plain one or back); `Name`
// is then empty, as it is when nothing was typed.
struct TTextRenamePlan {
    std::string Name;
    std::string Refusal;
};
TTextRenamePlan PlanTextRename(const std::string& oldName, const std::string& typed);

// The schedule name of a text: its path relative to the texts folder, parts joined by
// backslashes, without a leading one, each as shown (`ShownFileName`). A file outside the
// texts folder is named by itself.
std::string ScheduleName(const std::filesystem::path& textsFolder,
                         const std::filesystem::path& file);

// The rows of `TextSet` that name one text: those of its schedule name, and those that name it
// in other letter case (as older versions wrote them) unless another file or folder has the
// same name in other case; then only the exact name is the text's.
struct TTextRows {
    std::string Name;
    bool AnyCase = true;
};
TTextRows RowsOfText(const std::filesystem::path& textsFolder, const std::filesystem::path& file);

struct TTextAssignment {
    TDateTime Date = 0;
    TDateTime Time = 0;
};
// The first row of `TextSet` (a table file) naming the text; nullopt when the text is not
// scheduled.
std::optional<TTextAssignment> FirstAssignment(const std::string& textSet, const TTextRows& rows);
// Gives every row naming the text the new name.
void RenameAssignments(const std::string& textSet, const TTextRows& rows,
                       const std::string& newName);
// Deletes every row naming the text.
void DeleteAssignments(const std::string& textSet, const TTextRows& rows);

// Reads or changes the schedule's rows (`use`) without standing still for another workplace
// that holds `TextSet`: its lock is waited for a moment only. Empty when done, else why not,
// in Russian (the table held by another workplace, or what the engine said).
std::string UseScheduleNow(const std::string& textSet, const std::function<void()>& use);

// Renames a text and carries its schedule rows along as one change: the file takes the new
// name, the rows follow, and when they cannot be written the file gets its old name back.
// Empty on success, else the message for the user.
std::string RenameText(const std::filesystem::path& textsFolder, const std::string& textSet,
                       const std::filesystem::path& file, const std::filesystem::path& renamed);

struct TWordCount {
    int Words = 0;
    int Shorts = 0;  // pieces of at most two letters and the prepositions "под", "пiд"
};
// Over the lines, cut at blanks; tabs inside a piece do not cut it.
TWordCount CountWords(const std::vector<std::string>& lines);
// "Итого N слов и M предлогов".
std::string WordCountText(const TWordCount& count);

// The names, without ".bak", of the ".bak" files of the texts folder itself, sorted.
std::vector<std::string> ListSetAsideNames(const std::filesystem::path& textsFolder);
// Gives the set-aside text back its extension: ".rtf" when it reads as rich text, else
// ".txt". Empty on success, else the message to show; an existing text of the target name
// is never replaced, nor one whose name differs from it only by letter case.
std::string RestoreSetAside(const std::filesystem::path& textsFolder, const std::string& name,
                            bool richText);
