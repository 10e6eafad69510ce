#pragma once

// What a program does to its database before any window works on tables: removes stale
// lock files, looks at the engine's installation, proves that a table can be created in
// the database folder, compares the version that last worked on the tables with its own,
// creates missing tables after asking and brings every table to the catalogue's structure.
// Both programs link this unit, so it opens no window: questions go through the language
// service's dialogs, and what happens to the program around it through the hooks below.
// The database folder and table paths are those of the table catalogue (SetTableFolders).

#include <functional>
#include <string>

#include "shared/ZMLanguage.h"

class TDataBaseCheck {
public:
    // Hooks the program points at its windows; unset ones do nothing.
    std::function<void()> Terminate;           // end the program
    std::function<void()> CloseLauncher;       // close the main window
    std::function<void()> ShowSettingsWindow;  // after a table that cannot be opened, on Cancel
    // Told why the probe ended the start, after its box ("папка баз данных «…» не найдена"):
    // for a program that keeps a log of it.
    std::function<void(const std::string& why)> Failed;
    // The list the dialog texts ("Dialog." + name) are looked up in; [Constants] when unset.
    const TLanguageList* Texts = nullptr;
    // The program's version, "major.minor.release", compared with the one stored by the tables.
    std::string VersionText;

    // Deletes every "*.lck" file of the database folder that no running program holds.
    void FreeBDE();
    // Makes the file writable and deletes it unless a program holds it; a failure that
    // raises is tried again, at most 11 times, 100 ms apart. True when the file is gone.
    bool DeleteLockFile(const std::string& path);
    // True when the probe table could be created and deleted in the database folder.
    bool CheckBDE();
    // True when all 47 tables exist and have the catalogue's structure.
    bool VerifyDataBases();
    // The start's engine step: lock files, the built-in engine's registration, the
    // installation check and the probe table; false (the program ends) when the probe failed.
    bool StartBDE();

private:
    TModalResult Ask(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons, TFormatArgs args) const;
    void TellFailure(const std::string& why) const;
    void EndProgram(bool closeLauncher) const;
};
