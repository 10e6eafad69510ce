#pragma once

// Presenter text names as the schedule stores them and as the folders hold them, for the
// office's text manager and the studio's texts panel alike: listing the texts of a folder,
// and the name and file of a new text.

#include <filesystem>
#include <string>
#include <vector>

// A stored name completed as the texts are found: without an extension it gets ".RTF" when
// that file exists in the texts folder, else ".TXT" when that one does, else it stays.
std::string CompleteTextName(const std::filesystem::path& textsFolder, const std::string& name);

// A file of a folder as a list shows it: its name on disk, bytes as they are (to open, rename
// or delete it), and the name shown (`ShownFileName`: a name that is not UTF-8 is read in
// code page 1251).
struct TListedFile {
    std::string OnDisk;
    std::string Shown;
    // The name on disk is not UTF-8.
    bool Foreign() const { return OnDisk != Shown; }
};
// The files (not folders) of the folder whose upper-cased extension is one of
// `upperExtensions`, sorted by the shown name without regard to case.
std::vector<TListedFile> ListFilesWithExtensions(const std::filesystem::path& folder,
                                                 const std::vector<std::string>& upperExtensions);
// The presenter texts of the folder: its ".TXT" and ".RTF" files in any letter case.
std::vector<TListedFile> ListTextFiles(const std::filesystem::path& folder);
// What a list tells of a text whose name is not UTF-8: the schedule names texts in UTF-8, so
// its assignments cannot find it until it is renamed.
std::string ForeignTextNameNote();

// Where a new text goes: the folder plus the trimmed name; an empty path when nothing was
// typed, or when the name is refused (`Refusal` says why, in Russian: blanks only, a folder,
// a control, invisible or line-breaking character in it, too long). Without ".RTF" or ".TXT"
// the user is asked which one to append.
struct TNewTextPlan {
    std::filesystem::path Path;
    bool AskRich = false;
    std::string Refusal;
};
TNewTextPlan PlanNewText(const std::filesystem::path& folder, const std::string& typed);

// Creating the empty file of a new text: `Created`; `Exists` when a file of that name is
// there; `Refused` when another text or folder there has the same name in other letter case
// (`Reason` names it); `Failed` when the file could not be made (`Reason` says why).
struct TTextCreation {
    enum TOutcome { Created, Exists, Refused, Failed };
    TOutcome Outcome = Created;
    std::string Reason;
};
TTextCreation CreateEmptyText(const std::filesystem::path& file);
