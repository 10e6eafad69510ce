#include "office/shell/ZelmoraBackup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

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

// The record's key in ZM.ini, by which the restore window offers a weekday folder.
bool OfferDay(const fs::path& bases, const std::string& dayName,
              const std::optional<std::string>& made, TBackupResult& result)
{
    return RecordIn(bases / "ZM.ini", result,
                    [&](TIniFile& ini) { PutValue(ini, "Backup", dayName, made); });
}

// "Date" and "Time" of the weekday folder's Backup.ini.
bool DescribeDay(const fs::path& day, const TDayRecord& record, TBackupResult& result)
{
    return RecordIn(day / BackupIniName, result, [&](TIniFile& ini) {
        ini.BeginUpdate();
        PutValue(ini, "Backup", "Date", record.Date);
        PutValue(ini, "Backup", "Time", record.Time);
        ini.EndUpdate();
    });
}

// Puts the record of the weekday `dayName` into the two inis: the key that offers the folder
// goes first when the record goes and comes last when it comes. A removal that fails half-way
// offers the folder again as `previous`, the record as it stood. False, with the failure
// named, when an ini cannot be written.
bool PutDayRecord(const fs::path& bases, const fs::path& day, const std::string& dayName,
                  const TDayRecord& record, const TDayRecord& previous, TBackupResult& result)
{
    if (record.Made)
        return DescribeDay(day, record, result) && OfferDay(bases, dayName, record.Made, result);
    if (!OfferDay(bases, dayName, record.Made, result))
        return false;
    if (DescribeDay(day, record, result))
        return true;
    OfferDay(bases, dayName, previous.Made, result);
    return false;
}

// Whether ZM.ini offers the weekday as `record` does.
bool RecordStands(const fs::path& bases, const std::string& dayName, const TDayRecord& record)
{
    TIniFile zm(bases / "ZM.ini");
    return ValueIn(zm, "Backup", dayName) == record.Made;
}

} // namespace

TBackupFolderLock::TBackupFolderLock(const fs::path& day, TUse use, int waitMs)
{
    const fs::path file = day / BackupLockName;
    const auto fail = [&](int error) {
        const TFailureCause cause =
            error == ELOOP ? TFailureCause::NotAFile : FailureCauseOfErrno(error);
        throw EInOutError(file.string() + ": " + FileFailureReason(error), cause, BackupLockName);
    };
    constexpr int Flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd_.reset(::open(file.c_str(), O_RDWR | O_CREAT | Flags, 0666));
    if (!fd_ && use == TUse::Reading && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A folder this program may not write into: a restore reads it under the lock when
        // there is one; where there is none, no backup of this user writes there either.
        fd_.reset(::open(file.c_str(), O_RDONLY | Flags));
        if (!fd_ && errno == ENOENT)
            return;
    }
    if (!fd_)
        fail(errno);
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0)
        fail(errno);
    if (!S_ISREG(st.st_mode))
        throw EInOutError(file.string() + ": не обычный файл", TFailureCause::NotAFile,
                          BackupLockName);
    struct flock lock {};
    lock.l_type = use == TUse::Writing ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto pause = std::chrono::milliseconds(1);
    while (::fcntl(fd_.get(), F_OFD_SETLK, &lock) != 0) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            fail(errno);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw EInOutError("Папка " + day.string() + " занята другим рабочим местом",
                              TFailureCause::Locked, BackupLockName);
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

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
    // A restore that takes this folder's copies finishes first, and none starts before the
    // run has recorded what it made.
    std::optional<TBackupFolderLock> lock;
    try {
        lock.emplace(dayOnDisk, TBackupFolderLock::TUse::Writing, BackupFolderWaitMs);
    } catch (const std::exception& failure) {
        result.Failed.push_back(
            "Папка копии: " +
            (FailureCauseOf(failure) == TFailureCause::Locked
                 ? std::string("из неё восстанавливаются базы на другом рабочем месте")
                 : FailureText(failure)));
        ReportFailed(result);
        return result;
    }
    // The weekday's record goes before any copy is replaced: a run cut off or missing a table
    // leaves the folder mixing this run's copies with older ones, the whole state of no day,
    // which the restore must not offer. It comes back once every table is copied; the previous
    // one when no copy was replaced. A record that cannot go stops the run with the previous
    // copies whole and offered.
    TDayRecord previous;
    {
        TIniFile zm(basesOnDisk / "ZM.ini");
        TIniFile day(dayOnDisk / BackupIniName);
        previous = {ValueIn(zm, "Backup", dayName), ValueIn(day, "Backup", "Date"),
                    ValueIn(day, "Backup", "Time")};
    }
    if (!PutDayRecord(basesOnDisk, dayOnDisk, dayName, {}, previous, result)) {
        result.PreviousRecordLost = !RecordStands(basesOnDisk, dayName, previous);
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
    if (result.Failed.empty()) {
        PutDayRecord(basesOnDisk, dayOnDisk, dayName,
                     {DateTimeToStr(now), DateToStr(DateOf(now)), TimeToStr(now)}, {}, result);
    } else if (result.Copied == 0) {
        // Nothing was replaced: the previous backup is whole and offered again, also when its
        // description cannot be written back.
        if (!PutDayRecord(basesOnDisk, dayOnDisk, dayName, previous, {}, result))
            OfferDay(basesOnDisk, dayName, previous.Made, result);
        result.PreviousRecordLost = !RecordStands(basesOnDisk, dayName, previous);
    }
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
    if (result.Copied > 0)
        return text +
               "\rЭта копия не будет предложена для восстановления, пока резервное копирование "
               "не пройдёт целиком.";
    text += "\rПрежняя копия в этой папке не тронута.";
    if (result.PreviousRecordLost)
        text +=
            " Её запись о копировании не восстановлена, поэтому она не будет предложена для "
            "восстановления, пока резервное копирование не пройдёт целиком.";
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
