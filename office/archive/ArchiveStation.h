#pragma once

// What the archive window and the launcher's forced archive need to know of the station:
// which catalogue tables an archive holds, where the archives lie and how they are named,
// whether an archived table's structure is one this program knows, and the restore of the
// station's tables with the prices' rate they carry.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "office/archive/TableArchive.h"
#include "office/shell/ExchangeRate.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/DateTime.h"

// Whether a catalogue table goes into archives. The working day table lives in the program
// folder, not the database folder an archive restores into, and the monthly report tables
// are the air's record, never replaced: both stay out.
bool IsArchivedTable(int number);
// The files in `basesFolder` of the catalogue tables ticked in `ticked` (by catalogue number)
// that go into archives, each found by its name in any letter case.
std::vector<std::filesystem::path> ArchivedTableFiles(const std::filesystem::path& basesFolder,
                                                      const std::vector<bool>& ticked);

// The station's database folder as a folder on disk.
std::filesystem::path DatabaseFolderOnDisk();

// The archives' folder: "Archive" in the database folder.
std::filesystem::path ArchiveFolderOf(const std::filesystem::path& basesFolder);
// "ZM" + the date and time "yyyymmdd-hhnnss" + ".zip" in `folder`.
std::filesystem::path ArchiveFileFor(const std::filesystem::path& folder, TDateTime made);

struct TRestorePoint {
    std::filesystem::path File;  // an archive, or a daily backup's folder
    TDateTime Made = 0;
    bool Archive = true;
};
// The archives of the folder, newest first; files whose name does not carry a valid date
// and time are left out.
std::vector<TRestorePoint> ReadRestorePoints(const std::filesystem::path& folder);

// The daily backups ZM.ini of the database folder records (section "Backup": the weekday
// folder's name and when it was made), newest first; a record whose date and time do not
// read is left out. Their folders lie in "Backup" of the database folder.
std::vector<TRestorePoint> ReadBackupPoints(const std::filesystem::path& basesFolder);

// Runs `copy`, which copies the table file `table` into an archive, and gives the settings the
// copy carries (CopyCarrying): with AdvCost, the exchange rate its copied prices stand at and
// whether they follow it.
TCarriedSettings CopyCarryingSettings(const std::filesystem::path& table,
                                      const std::function<void()>& copy);
// What a daily backup's folder carries ("Backup.ini", section "Settings"); nothing when the
// backup was made by an earlier version.
TCarriedSettings BackupCarriedSettings(const std::filesystem::path& backupFolder);
// Runs `copy`, which copies the tables of the daily backup `point` for a restore, while its
// weekday folder holds that very backup whole and no backup writes into it (the folder's lock,
// waited for as long as a table's), and gives the settings those copies carry. Throws
// EArchiveError when a backup writes into the folder, or the folder no longer holds the
// backup made at `point.Made` (a later one replaced it, or one was cut off in it).
TCarriedSettings TakeBackupCopies(const TRestorePoint& point, const std::function<void()>& copy);
// What a restore of the table files `restored` (the folder's names) changes of the settings
// the restored state carried with them, while the restore holds the tables: the prices' rate, as
// keys of the station ini. `warning`: what to warn the user of when AdvCost comes back with a
// rate pair the money page would refuse (the station's pair stays), or without the rate its
// prices stood at while the station's prices follow one; empty otherwise. Throws EArchiveError
// when AdvCost comes back while a conversion of the prices another program left is still to be
// settled (it would store its own rate beside them).
TRestoreSettings PlanCarriedSettings(const std::vector<std::string>& restored,
                                     const TCarriedSettings& carried, std::string& warning);

// What a restore of the station told besides its end.
struct TStationRestore {
    std::vector<std::string> Settled;  // restores killed part-way, settled before it
    std::string Warning;               // of the prices' rate (PlanCarriedSettings)
};
// Restores the station's tables from the archive, or the daily backup, `point` into the
// database folder, with the prices' rate the restored state carries, as one change (see
// RestoreTableArchive and RestoreTableFolder). Throws EArchiveError.
TStationRestore RestoreStation(const TRestorePoint& point, const TArchiveProgress& progress = {});

// Empty when the archived table is one of the catalogue and every column of it is known to
// the catalogue; else the reason (a table or column of a newer structure).
std::string CatalogueStructureProblem(const std::string& file,
                                      const std::vector<paradox::FieldDef>& fields);
