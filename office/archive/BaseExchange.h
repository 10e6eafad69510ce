#pragma once

// Moving the tables between the database folder and another station's folder (a mounted
// share), by kind: all tables, the music side only, or the advertising side only. Each table
// is copied through the engine (whole statements only, while writers work) to a temporary
// copy beside the target, the old table steps aside under a backup name, the copy takes its
// name, and the backup goes: at every moment one whole table is in place.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

enum class TExchangeKind { All = 0, WithoutAdvertising = 1, OnlyAdvertising = 4 };

struct TExchangeModes {
    bool TextsWithAdvertising = false;      // "ModeAdsText"
    bool MinilistsWithAdvertising = false;  // "ModeAdsMiniList"
    bool WithHistory = false;               // the history of accepted playlists moves too
};

// Whether a catalogue table moves with the kind.
bool TableMoves(int number, TExchangeKind kind, const TExchangeModes& modes);
// The catalogue numbers that move with the kind, in catalogue order.
std::vector<int> MovingTables(TExchangeKind kind, const TExchangeModes& modes);

// Names of the temporary copy and the backup in the destination.
inline constexpr const char* ExchangeCopyName = "$CopyBase$.db";
std::string BackupNameOf(const std::string& tableFile);

// What went wrong with one table: the dialog's name ("NoDelete", "NoReplace", "NoRename",
// "NoRenameTmp") with the table's caption and the file; or a table of another structure
// than the one it replaced ("Structure", copied all the same: the start-up check brings it
// to the catalogue's).
struct TExchangeProblem {
    std::string Dialog;
    std::string Caption;
    std::string File;
    std::string Reason;
};

struct TExchangeWaits {
    int Attempts = 11;  // for deleting a backup, renaming the table or the copy
    int PauseMs = 200;
    int WriterWaitMs = 1000;            // for a program writing to the table in the destination
    std::function<void(int ms)> Pause;  // lets the interface breathe; plain sleep when unset
};

// Copies the kind's tables from one folder to the other; a table missing in the source is
// skipped. `progress` gets the share done (0..100). Every problem is returned and the run
// goes on with the next table.
std::vector<TExchangeProblem> CopyTables(const std::filesystem::path& from,
                                         const std::filesystem::path& to, TExchangeKind kind,
                                         const TExchangeModes& modes,
                                         const std::function<void(int percent)>& progress = {},
                                         const TExchangeWaits& waits = {});

// The tables of the kind missing in the folder: catalogue number and file path.
std::vector<std::pair<int, std::filesystem::path>> MissingTables(
    const std::filesystem::path& folder, TExchangeKind kind, const TExchangeModes& modes);

// "NoAdv240131-1405.ZIP" and the like: the kind's prefix, the date and time, ".ZIP".
std::string ExchangeZipName(TExchangeKind kind, TDateTime now);
// Packs the kind's tables of the database folder into that archive in its "ZIP" folder and
// returns its path. Throws EArchiveError (the archive module's) when it cannot.
std::filesystem::path CreateExchangeZip(const std::filesystem::path& basesFolder,
                                        TExchangeKind kind, const TExchangeModes& modes,
                                        TDateTime now);
