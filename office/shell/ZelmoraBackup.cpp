#include "office/shell/ZelmoraBackup.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "office/shell/ExchangeRate.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTDate.h"
#include "office/shell/OfficeTypes.h"
#include "office/shell/Zelmora.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/PlainFileName.h"
#include "shared/ZMLanguage.h"
#include "shared/station/DataBase.h"

namespace {

namespace fs = std::filesystem;

constexpr int ReminderDays = 31;
constexpr int CompulsoryDays = 62;

// Makes the folder with its parents; false after the "ErrorCreate" dialog naming it (and
// the folder on disk it stands for, with the reason).
bool MakeBackupFolder(const std::string& folder)
{
    const fs::path onDisk = ResolveStoredPath(folder);
    std::error_code error;
    fs::create_directories(onDisk, error);
    if (!error && fs::is_directory(onDisk, error))
        return true;
    if (!error)
        error = std::make_error_code(std::errc::not_a_directory);
    const std::string shown = onDisk.string() == folder ? folder : folder + " (" + onDisk.string() + ")";
    const std::string told = shown + ": " + FileFailureReason(error.value());
    std::fprintf(stderr, "Backup: cannot create the folder %s\n", told.c_str());
    if (Lang)
        Lang->MessageDlgFmt("ErrorCreate", mtError, mbOKOnly, MainList.get(), {told});
    else
        DataBaseMessage("Не удалось создать папку " + told, mtError, mbOKOnly);
    return false;
}

// Writes one ini; a failure (full or read-only disk) is named in the result. False then.
template <typename Write>
bool RecordIn(const fs::path& ini, TBackupResult& result, Write write)
{
    try {
        TIniFile file(ini);
        write(file);
        return true;
    } catch (const std::exception& failure) {
        result.Failed.push_back(ini.filename().string() + ": " + FailureText(failure));
        return false;
    }
}

void ReportFailed(const TBackupResult& result)
{
    for (const std::string& failed : result.Failed)
        std::fprintf(stderr, "Backup: not copied, %s\n", failed.c_str());
}

// The record of a weekday's backup: its key in ZM.ini and "Date" and "Time" of its Backup.ini;
// nullopt for a value not there.
struct TDayRecord {
    std::optional<std::string> Made, Date, Time;
};

std::optional<std::string> ValueIn(TIniFile& ini, const char* section, const std::string& key)
{
    if (!ini.ValueExists(section, key))
        return std::nullopt;
    return ini.ReadString(section, key, "");
}

void PutValue(TIniFile& ini, const char* section, const std::string& key,
              const std::optional<std::string>& value)
{
    if (value)
        ini.WriteString(section, key, *value);
    else
        ini.DeleteKey(section, key);
}

// Puts the record of the weekday `dayName` into the two inis: the restore window offers a
// weekday folder by its key in ZM.ini. False, with the failure named, when an ini cannot be
// written.
bool PutDayRecord(const fs::path& bases, const fs::path& day, const std::string& dayName,
                  const TDayRecord& record, TBackupResult& result)
{
    return RecordIn(bases / "ZM.ini", result,
                    [&](TIniFile& ini) { PutValue(ini, "Backup", dayName, record.Made); }) &&
           RecordIn(day / BackupIniName, result, [&](TIniFile& ini) {
               ini.BeginUpdate();
               PutValue(ini, "Backup", "Date", record.Date);
               PutValue(ini, "Backup", "Time", record.Time);
               ini.EndUpdate();
           });
}

} // namespace

TBackupResult BackupTables(const std::function<void()>& step)
{
    TBackupResult result;
    const std::string bases = ExcludeBackslash(OfficeSettings.Bases);
    std::error_code error;
    if (bases.empty() || !fs::is_directory(ResolveStoredPath(bases), error))
        return result;
    const std::string backup = JoinTableFolder(bases, "Backup");
    if (!MakeBackupFolder(backup))
        return result;
    const TDateTime now = Now();
    const std::string dayName = DayName(DayOfWeekMon0(now));
    result.Folder = JoinTableFolder(backup, dayName);
    if (!MakeBackupFolder(result.Folder))
        return result;
    result.Done = true;
    const fs::path basesOnDisk = ResolveStoredPath(bases);
    const fs::path dayOnDisk = ResolveStoredPath(result.Folder);
    // The weekday's record goes before any copy is replaced: a run cut off or missing a table
    // leaves the folder mixing this run's copies with older ones, the whole state of no day,
    // which the restore must not offer. It comes back once every table is copied; the previous
    // one when no copy was replaced. A record that cannot go stops the run with the previous
    // copies whole.
    TDayRecord previous;
    {
        TIniFile zm(basesOnDisk / "ZM.ini");
        TIniFile day(dayOnDisk / BackupIniName);
        previous = {ValueIn(zm, "Backup", dayName), ValueIn(day, "Backup", "Date"),
                    ValueIn(day, "Backup", "Time")};
    }
    if (!PutDayRecord(basesOnDisk, dayOnDisk, dayName, {}, result)) {
        ReportFailed(result);
        return result;
    }

    // Once a table is found held by another workplace, the others are not waited for: the
    // backup misses a table already, and a workplace holding them all would otherwise hold the
    // office (at its close too) the whole wait once a table.
    std::optional<paradox::LockWaitBudget> noMoreWaits;
    TCarriedSettings carried;  // by the copies made
    for (int number = 0; number < kTableCount; ++number) {
        const auto descriptor = GetTableDescriptor(number);
        const std::string file = descriptor->name + ".db";
        const fs::path source = ResolveStoredPath(file, basesOnDisk.string());
        if (!fs::is_regular_file(source, error))
            continue;
        if (step)
            step();
        try {
            // The copy is taken under the engine's shared lock and replaces the old one only
            // once it is whole on disk, so a backup cut off part-way leaves yesterday's copy.
            carried.merge(
                CopyCarrying(number, [&] { paradox::CopyTableFile(source, dayOnDisk / file); }));
            ++result.Copied;
        } catch (const std::exception& failure) {
            result.Failed.push_back(descriptor->name + ": " + FailureText(failure));
            if (FailureCauseOf(failure) == TFailureCause::Locked && !noMoreWaits)
                noMoreWaits.emplace(0);
        }
    }

    // The settings go with the copies that carry them, also from a run that missed a table.
    if (!carried.empty())
        RecordIn(dayOnDisk / BackupIniName, result, [&](TIniFile& ini) {
            ini.BeginUpdate();
            for (const auto& [name, value] : carried)
                ini.WriteString(BackupSettingsSection, name, value);
            ini.EndUpdate();
        });
    RecordIn(basesOnDisk / "ZM.ini", result,
             [&](TIniFile& ini) { ini.WriteString("Setting", "VesionInfo", MainVersion.Text); });
    if (result.Failed.empty())
        PutDayRecord(basesOnDisk, dayOnDisk, dayName,
                     {DateTimeToStr(now), DateToStr(DateOf(now)), TimeToStr(now)}, result);
    else if (result.Copied == 0)
        PutDayRecord(basesOnDisk, dayOnDisk, dayName, previous, result);
    ReportFailed(result);
    result.Recorded = result.Failed.empty();
    return result;
}

std::string BackupFailureText(const TBackupResult& result)
{
    if (!result.Done || result.Recorded)
        return {};
    std::string text = "Резервная копия баз в папку " + result.Folder + " не сделана целиком:";
    for (const std::string& failed : result.Failed)
        text += "\r" + failed;
    text += result.Copied > 0 ? "\rЭта копия не будет предложена для восстановления, пока "
                                "резервное копирование не пройдёт целиком."
                              : "\rПрежняя копия в этой папке не тронута.";
    return text;
}

std::optional<std::string> ReadLastArchive()
{
    const fs::path ini = ResolveStoredPath(IncludeBackslash(OfficeSettings.Bases) + "ZM.ini");
    TIniFile file(ini);
    if (!file.ValueExists("Setting", "LastBackupBases"))
        return std::nullopt;
    return file.ReadString("Setting", "LastBackupBases", "");
}

TArchiveState ArchiveStateOf(TDateTime today, const std::optional<std::string>& lastArchive,
                             const std::function<std::string(const char*, const char*)>& text)
{
    TArchiveState state;
    const int day = static_cast<int>(today);
    if (!lastArchive) {
        state.Reminder = text("NoArhiv", "Архивирование не производилось");
        state.Compulsory = true;
        return state;
    }
    const std::string stored = Trim(*lastArchive);
    int last = day - (ReminderDays + 1);
    const auto [end, failure] = std::from_chars(stored.data(), stored.data() + stored.size(), last);
    if (failure != std::errc() || end != stored.data() + stored.size() || stored.empty())
        last = day - (ReminderDays + 1);
    // A date after today (a clock set back, a copied ini) is no reason to force an archive.
    state.Days = std::max(day - last, 0);
    state.Compulsory = state.Days > CompulsoryDays;
    if (state.Days <= ReminderDays)
        return state;
    const std::string reminder = text("LastArhDay",
                                      "Последний раз архивирование производилось %s\rВАЖНО !!! Выполняйте "
                                      "архивирование баз данных не менее 1 раза в месяц.\rБез архивирования "
                                      "возможны подвисания эфирной части программы.");
    try {
        state.Reminder = Format(reminder, {DateToStr(last)});
    } catch (const std::exception&) {
        state.Reminder = reminder;   // a language text with a broken format is shown as it is
    }
    return state;
}

uint16_t ArchiveDayCount(int days)
{
    return static_cast<uint16_t>(std::clamp(days, 0, 65535));
}
