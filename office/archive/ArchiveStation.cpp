/*
 * Ties the general archive and restore routines to the station's own tables, folders and settings.
 * It names the table files that go into an archive, lists earlier archives and backup folders as
 * restore points, and restores a chosen point. RestoreStation takes one of two paths, for a zip
 * archive or for a backup folder, and both use the same planning step, which decides what happens
 * to the currency rate that belongs to the restored prices. Problems that stop a restore are
 * thrown as EArchiveError; doubts about the rate come back as a warning.
 */
#include "office/archive/ArchiveStation.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "office/shell/OfficeSettings.h"
#include "office/shell/SharedSettings.h"
#include "office/shell/ZelmoraBackup.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/StationTables.h"

namespace fs = std::filesystem;

namespace {

// A number past the end of ticked counts as not ticked, so a short or empty list is allowed.
// IsArchivedTable comes first because it rules out negative numbers before the cast to size_t.
bool TickedForArchive(const std::vector<bool>& ticked, int number)
{
    return IsArchivedTable(number) && static_cast<size_t>(number) < ticked.size() && ticked[number];
}

}  // namespace

// Out-of-range numbers give false, so callers may pass a number unchecked.
bool IsArchivedTable(int number)
{
    return number >= 0 && number < kTableCount && number != kEditListTable &&
           number != kReportTable;
}

// The position in ticked is the table number, and the files come back in that same order.
std::vector<fs::path> ArchivedTableFiles(const fs::path& basesFolder,
                                         const std::vector<bool>& ticked)
{
    std::vector<fs::path> files;
    for (int number = 0; number < kTableCount; ++number) {
        if (!TickedForArchive(ticked, number))
            continue;
        // The programs find a table by its name in any letter case; so does the archive.
        files.push_back(
            ResolveStoredPath((basesFolder / (GetTableDescriptor(number)->name + ".db")).string()));
    }
    return files;
}

fs::path DatabaseFolderOnDisk()
{
    return ResolveStoredPath(OfficeSettings.Bases);
}

fs::path ArchiveFolderOf(const fs::path& basesFolder)
{
    return basesFolder / "Archive";
}

// The name is also the record of when the archive was made: ReadRestorePoints reads the time back
// from it, so the two formats must change together. 7 December 2026, 09:30:00 gives
// "ZM20261207-093000.zip", 21 characters; "nn" stands for minutes.
fs::path ArchiveFileFor(const fs::path& folder, TDateTime made)
{
    return folder / ("ZM" + FormatDateTime("yyyymmdd-hhnnss", made) + ".zip");
}

// A folder that is missing or cannot be read gives an empty list, and an error on the way ends the
// walk but keeps the points found so far. Files with other names are passed over.
std::vector<TRestorePoint> ReadRestorePoints(const fs::path& folder)
{
    std::vector<TRestorePoint> points;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        char tail = 0;
        TDateTime date = 0, time = 0;
        // The length test must come first, since substr(17) throws on a shorter name. The seventh
        // conversion takes the dot after the seconds, so a count of 7 means that all six numbers
        // were read. The encoders then refuse impossible values such as month 13.
        if (name.size() != 21 || LowerCaseAscii(name.substr(17)) != ".zip" ||
            std::sscanf(name.c_str(), "ZM%4d%2d%2d-%2d%2d%2d%c", &year, &month, &day, &hour,
                        &minute, &second, &tail) != 7 ||
            !TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
            continue;
        points.push_back({entry->path(), date + time});
    }
    // Newest first.
    std::sort(points.begin(), points.end(),
              [](const TRestorePoint& a, const TRestorePoint& b) { return a.Made > b.Made; });
    return points;
}

// Backups are found through the "Backup" section of ZM.ini and not by looking at the disk: the key
// is a folder name, the value its date and time. A folder without a readable entry is therefore
// not offered, and TakeBackupCopies relies on the same record to tell a finished copy.
std::vector<TRestorePoint> ReadBackupPoints(const fs::path& basesFolder)
{
    std::vector<TRestorePoint> points;
    TIniFile ini(basesFolder / "ZM.ini");
    for (const std::string& name : ini.ReadSection("Backup")) {
        const std::string value = Trim(ini.ReadString("Backup", name, ""));
        const size_t blank = value.find(' ');
        TDateTime date = 0, time = 0;
        // A name with a slash or backslash could lead out of the Backup folder, so it is skipped.
        // The value is split at its first blank: "07.12.2026 09:30:00" gives the date before it
        // and the time after it.
        if (name.empty() || name.find('/') != std::string::npos ||
            name.find('\\') != std::string::npos || blank == std::string::npos ||
            !TryStrToDate(value.substr(0, blank), date) ||
            !TryStrToTime(Trim(value.substr(blank)), time))
            continue;
        // The false marks a folder copy, which sends RestoreStation down its folder path.
        points.push_back({basesFolder / "Backup" / name, date + time, false});
    }
    std::sort(points.begin(), points.end(),
              [](const TRestorePoint& a, const TRestorePoint& b) { return a.Made > b.Made; });
    return points;
}

// Looks the table up by file name without extension, in any letter case, so that CopyCarrying
// knows which table's settings go along. A file that matches no table is just copied and returns
// no settings.
TCarriedSettings CopyCarryingSettings(const fs::path& table, const std::function<void()>& copy)
{
    const std::string stem = AnsiUpperCase(table.stem().string());
    for (int number = 0; number < kTableCount; ++number)
        if (AnsiUpperCase(GetTableDescriptor(number)->name) == stem)
            return CopyCarrying(number, copy);
    copy();
    return {};
}

TCarriedSettings BackupCarriedSettings(const fs::path& backupFolder)
{
    TCarriedSettings settings;
    TIniFile ini(backupFolder / BackupIniName);
    for (const std::string& name : ini.ReadSection(BackupSettingsSection))
        settings[name] = ini.ReadString(BackupSettingsSection, name, "");
    return settings;
}

// Checks, under a reading lock, that the backup is still the one chosen from the list, then runs
// the copy. The lock is held until the settings are read too, so tables and settings come from the
// same backup. Failures leave as EArchiveError with a message for the user.
TCarriedSettings TakeBackupCopies(const TRestorePoint& point, const std::function<void()>& copy)
{
    const std::string folder = point.File.string();
    try {
        const TBackupFolderLock lock(point.File, TBackupFolderLock::TUse::Reading,
                                     paradox::DefaultLockTimeoutMs());
        // The point lies in Bases/Backup/name, so two steps up is the folder holding ZM.ini. The
        // record is read again here because the list the user chose from may be out of date by
        // now.
        const std::vector<TRestorePoint> backups =
            ReadBackupPoints(point.File.parent_path().parent_path());
        const auto recorded =
            std::find_if(backups.begin(), backups.end(), [&](const TRestorePoint& backup) {
                return backup.File.filename() == point.File.filename();
            });
        if (recorded == backups.end())
            throw EArchiveError("Копия в папке " + folder +
                                " не целая: резервное копирование в неё не завершено. Базы не "
                                "восстановлены.");
        // Exact comparison works because both times are parsed from the ini text by the same
        // steps; any difference means that the folder was written again since.
        if (recorded->Made != point.Made)
            throw EArchiveError("Копия в папке " + folder + " заменена копией от " +
                                DateToStr(recorded->Made) + " " + TimeToStr(recorded->Made) +
                                ". Базы не восстановлены: выберите копию в списке снова.");
        copy();
        return BackupCarriedSettings(point.File);
    } catch (const EArchiveError&) {
        // Already worded for the user, so it passes unchanged instead of being wrapped by the
        // general handler below.
        throw;
    } catch (const std::exception& failure) {
        // A lock that could not be had in time is told apart from a damaged copy, since waiting
        // and trying again helps here.
        if (FailureCauseOf(failure) == TFailureCause::Locked)
            throw EArchiveError("В папку " + folder +
                                " сейчас записывается резервная копия на другом рабочем месте. "
                                "Базы не восстановлены: повторите восстановление, когда она "
                                "будет записана.");
        const std::string cause = RestoreFailureCause(failure);
        throw EArchiveError("Копия в папке " + folder + " не прочитана" +
                            (cause.empty() ? "" : ": " + cause) + ". Базы не восстановлены.");
    }
}

// Decides which settings go back with the restored tables. Only the price table matters: without
// it the result is empty and the current rate stays. Otherwise the keys from PricesRatePutBack are
// returned, even when a warning is set.
TRestoreSettings PlanCarriedSettings(const std::vector<std::string>& restored,
                                     const TCarriedSettings& carried, std::string& warning)
{
    warning.clear();
    const std::string prices = AnsiUpperCase(GetTableDescriptor(kAdvCostTable)->name + ".db");
    const bool pricesRestored =
        std::any_of(restored.begin(), restored.end(),
                    [&](const std::string& file) { return AnsiUpperCase(file) == prices; });
    if (!pricesRestored)
        return {};
    // Stops the restore while a price conversion is still unfinished, as its file shows. With the
    // error code, a failed lookup counts as no file and does not throw.
    std::error_code error;
    if (fs::exists(RateConversionPath(), error))
        throw EArchiveError(
            "Прерванный пересчёт цен по курсу у.е. не завершён (" + RateConversionPath().string() +
            "): откройте страницу «Расценки рекламы», чтобы он завершился, и повторите "
            "восстановление.");
    TRatePutBack putBack;
    try {
        putBack = PricesRatePutBack(carried);
    } catch (const std::exception& failure) {
        throw EArchiveError(
            RestoreStepFailure("Курс у.е. восстановленных цен не прочитан", failure));
    }
    const TMoneySettings station = ReadMoneySettings();
    // A rate that was carried but not accepted warns at any station, and its reason is quoted.
    if (!putBack.Problem.empty())
        warning = Format(
            "Цены сеток расценок восстановлены из копии, но её курс у.е. не принят: %s\n"
            "Курс у.е. оставлен прежним, %.2f: проверьте его и цены на странице «Расценки "
            "рекламы» прежде, чем менять курс.",
            {putBack.Problem, RateCents(station.Rate)});
    // Prices that follow no rate bill the same by any rate: only a station that converts its
    // prices by the rate needs the one they stood at.
    else if (!putBack.Carried && station.UseRate)
        warning = Format(
            "Цены сеток расценок восстановлены из копии, в которой не записан курс у.е. этих цен "
            "(она сделана прежней версией программы). Курс у.е. оставлен прежним, %.2f: проверьте "
            "его и цены на странице «Расценки рекламы» прежде, чем менять курс.",
            {RateCents(station.Rate)});
    return {putBack.Keys, "курс у.е."};
}

// Runs the restore and gathers what the user should be told. The planning callback writes the
// warning into told by reference during the call, and Settled is added once the restore has
// returned.
TStationRestore RestoreStation(const TRestorePoint& point, const TArchiveProgress& progress)
{
    TStationRestore told;
    // The restored prices come with the rate they stood at, put in place while the restore holds
    // them: no other office converts them in between.
    const TRestorePlanning planning = [&](const TArchiveRestore& restoring) {
        return PlanCarriedSettings(restoring.Tables, restoring.Settings, told.Warning);
    };
    // Only the archive path checks table structures and reports progress. The folder path wraps
    // its copying in TakeBackupCopies, so the lock and the check of the record surround it.
    const TArchiveRestore restored =
        point.Archive
            ? RestoreTableArchive(point.File, DatabaseFolderOnDisk(), CatalogueStructureProblem,
                                  progress, {}, planning)
            : RestoreTableFolder(
                  point.File, DatabaseFolderOnDisk(),
                  [&](const std::function<void()>& copy) { return TakeBackupCopies(point, copy); },
                  planning);
    told.Settled = restored.Settled;
    return told;
}

// Returns an empty string when the table is acceptable, else the reason it is not. Only field
// names unknown to the catalogue are refused: a table with fewer fields passes, and field types
// are not compared here.
std::string CatalogueStructureProblem(const std::string& file,
                                      const std::vector<paradox::FieldDef>& fields)
{
    const std::string stem = LowerCaseAscii(fs::path(file).stem().string());
    for (int number = 0; number < kTableCount; ++number) {
        const auto descriptor = GetTableDescriptor(number);
        if (LowerCaseAscii(descriptor->name) != stem)
            continue;
        for (const paradox::FieldDef& field : fields) {
            const bool known =
                std::any_of(descriptor->fields.begin(), descriptor->fields.end(),
                            [&](const TTableFieldDef& def) {
                                return AnsiLowerCase(def.name) == AnsiLowerCase(field.name);
                            });
            // The first unknown field is enough to refuse the table.
            if (!known)
                return "поле " + field.name +
                       " неизвестно этой версии программы (архив более новой структуры)";
        }
        return {};
    }
    return "таблица неизвестна этой версии программы";
}
