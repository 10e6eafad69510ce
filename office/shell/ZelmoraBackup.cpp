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

// Writes one ini; a failure (full or read-only disk) is named in the result.
template <typename Write>
void RecordIn(const fs::path& ini, TBackupResult& result, Write write)
{
    try {
        TIniFile file(ini);
        write(file);
    } catch (const std::exception& failure) {
        result.Failed.push_back(ini.filename().string() + ": " + FailureText(failure));
    }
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
    // Once a table is found held by another workplace, the others are not waited for: the
    // backup misses a table already, and a workplace holding them all would otherwise hold the
    // office (at its close too) the whole wait once a table.
    std::optional<paradox::LockWaitBudget> noMoreWaits;

    const fs::path basesOnDisk = ResolveStoredPath(bases);
    const fs::path dayOnDisk = ResolveStoredPath(result.Folder);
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
            paradox::CopyTableFile(source, dayOnDisk / file);
            carried.merge(SettingsCarriedBy(number));
        } catch (const std::exception& failure) {
            result.Failed.push_back(descriptor->name + ": " + FailureText(failure));
            if (FailureCauseOf(failure) == TFailureCause::Locked && !noMoreWaits)
                noMoreWaits.emplace(0);
        }
    }
    for (const std::string& failed : result.Failed)
        std::fprintf(stderr, "Backup: table not copied, %s\n", failed.c_str());

    // The settings go with the copies that carry them, also from a run that missed a table.
    if (!carried.empty())
        RecordIn(dayOnDisk / BackupIniName, result, [&](TIniFile& ini) {
            ini.BeginUpdate();
            for (const auto& [name, value] : carried)
                ini.WriteString(BackupSettingsSection, name, value);
            ini.EndUpdate();
        });

    // The record says when the weekday folder last held a whole set of copies: after a run
    // that missed a table (a full disk) the folder mixes this run's copies with older ones,
    // so the previous record stays and the missed tables are named instead.
    const bool whole = result.Failed.empty();
    if (whole)
        RecordIn(dayOnDisk / BackupIniName, result, [&](TIniFile& ini) {
            ini.WriteDate("Backup", "Date", DateOf(now));
            ini.WriteString("Backup", "Time", TimeToStr(now));
        });
    RecordIn(basesOnDisk / "ZM.ini", result, [&](TIniFile& ini) {
        ini.WriteString("Setting", "VesionInfo", MainVersion.Text);
        if (whole && result.Failed.empty())
            ini.WriteString("Backup", dayName, DateTimeToStr(now));
    });
    result.Recorded = result.Failed.empty();
    return result;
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
