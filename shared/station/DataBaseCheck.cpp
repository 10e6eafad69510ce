#include "shared/station/DataBaseCheck.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/os/FileLocks.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/FindingText.h"
#include "shared/PlainFileName.h"
#include "shared/station/DataBase.h"
#include "shared/station/FPathBDE.h"
#include "shared/station/RepTables.h"
#include "shared/station/StationTypes.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLockDeleteAttempts = 11;

fs::path OnDisk(const std::string& path)
{
    return ResolveStoredPath(path);
}

// Never through a link: the rights of a file outside the folder stay as they are.
void MakeWritable(const fs::path& file)
{
    std::error_code ignored;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add | fs::perm_options::nofollow, ignored);
}

void CloseSplash()
{
    if (DataBaseUi().closeSplash)
        DataBaseUi().closeSplash();
}

void PauseBeforeRetry()
{
    if (DataBaseUi().delay)
        DataBaseUi().delay(100);
    else
        Delay(100);
}

// The last system error, as the table operations leave it, in Russian.
std::string LastErrorText(int error)
{
    return error != 0 ? FileFailureReason(error) : std::string();
}

// Why the structure check could not open a table, naming the table and what failed, and, for a
// table that may be damaged, the tool that repairs it. The table is not opened again: a held
// one would cost a second wait.
std::string OpenFailureText(const std::exception_ptr& failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& opening) {
        const TFailureCause cause = FailureCauseOf(opening);
        return FailureText(opening) +
               (cause == TFailureCause::Damaged || cause == TFailureCause::Unknown
                    ? "; восстановите таблицу программой Tablefix"
                    : "");
    }
}

// What is wrong with a table that opens but reads only in part; nothing for a sound table and
// for one that does not open (the structure check reports that).
TFailureFinding TableDamage(const std::string& path)
{
    try {
        TTable table;
        table.TableName = path;
        table.Open();
        return table.DamageFinding();
    } catch (const std::exception&) {
        return {};
    }
}

// The report of a damaged table at start: the program stops rather than work on part of the
// rows, and the user learns which tool repairs it.
std::string DamagedTableText(const std::string& caption, const std::string& path,
                             const TFailureFinding& damage)
{
    return "Таблица «" + caption + "» (" + path + ") повреждена: " + FindingText(damage) +
           ".\r\nЧасть записей не читается. Закройте программу и восстановите таблицу "
           "программой Tablefix.";
}

// "3.1.2.137" compares as "3.1.2", "3.1" as "3.1." (the first three words, joined by points).
std::string FirstThreeWords(const std::string& stored)
{
    std::string built;
    for (int word = 1; word <= 3; ++word) {
        if (!built.empty())
            built += ".";
        built += ExtractWord(stored, word, '.');
    }
    return built;
}

} // namespace

TModalResult TDataBaseCheck::Ask(std::string_view name, TMsgDlgType type, TMsgDlgButtons buttons,
                                 TFormatArgs args) const
{
    if (Lang)
        return Lang->MessageDlgFmt(name, type, buttons, Texts, args);
    // Without a language service the key and its arguments are all there is to show.
    std::string text = "Dialog." + std::string(name);
    for (const FormatArg& arg : args)
        if (arg.kind() == FormatArg::Kind::Text)
            text += "\r" + std::string(arg.text());
    return DataBaseMessage(text, type, buttons);
}

void TDataBaseCheck::TellFailure(const std::string& why) const
{
    if (Failed)
        Failed(why);
}

void TDataBaseCheck::EndProgram(bool closeLauncher) const
{
    if (closeLauncher && CloseLauncher)
        CloseLauncher();
    if (Terminate)
        Terminate();
}

void TDataBaseCheck::FreeBDE()
{
    const fs::path folder = OnDisk(GetTableFolders().bases);
    std::error_code error;
    std::vector<fs::path> lockFiles;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code statError;  // one unreadable entry does not end the listing
        // A link is looked at itself: one named like a lock file is none.
        if (it->symlink_status(statError).type() == fs::file_type::regular &&
            UpperCaseAscii(it->path().extension().string()) == ".LCK")
            lockFiles.push_back(it->path());
    }
    for (const fs::path& file : lockFiles)
        DeleteLockFile(file.string());
}

bool TDataBaseCheck::DeleteLockFile(const std::string& path)
{
    const fs::path file = OnDisk(path);
    for (int attempt = 1; attempt <= kLockDeleteAttempts; ++attempt) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(file, error);
        if (status.type() == fs::file_type::not_found)
            return true;  // another program removed it meanwhile
        // A link or a file of another kind under the name is no lock file: it stays, and what a
        // link leads to is never touched.
        if (fs::exists(status) && status.type() != fs::file_type::regular)
            return false;
        try {
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::add | fs::perm_options::nofollow);
            // A file a running program holds stays; the engine reports it if it matters.
            return DeleteFileIfUnlocked(file) == TLockedDelete::Deleted;
        } catch (const fs::filesystem_error&) {
            if (attempt < kLockDeleteAttempts)
                PauseBeforeRetry();
        }
    }
    return false;
}

bool TDataBaseCheck::CheckBDE()
{
    const std::string folder = GetTableFolders().bases;
    std::error_code error;
    if (!fs::is_directory(OnDisk(folder), error)) {
        Ask("FldrDntEx", mtError, mbOKOnly, {folder});
        TellFailure("папка баз данных «" + folder + "» не найдена");
        return false;
    }
    const std::string probe = JoinTableFolder(folder, "$Temp$.db");
    const fs::path probeFile = OnDisk(probe);
    // A leftover probe, or anything else under its name: a link itself, never what it leads to.
    if (fs::exists(fs::symlink_status(probeFile, error))) {
        MakeWritable(probeFile);
        fs::remove(probeFile, error);
    }
    try {
        TQuery query;
        query.SQL.Add("Create TABLE \"" + QuoteForSql(probe) + "\" (");
        query.SQL.Add("FTemp Char(1));");
        query.ExecSQL();
    } catch (const std::exception& failure) {
        // The probe is there to show that the folder can be written: the folder is what the
        // user must mend, not the engine's file.
        const std::string why = FailureCauseOf(failure) == TFailureCause::NoAccess
                                    ? "нет права записи в папку «" + folder + "»"
                                    : FailureText(failure);
        Ask("ErrorBDE", mtError, mbOKOnly, {why});
        TellFailure("не удалось создать пробную таблицу в папке баз данных: " + why);
        EndProgram(false);
        return false;
    }
    MakeWritable(probeFile);
    fs::remove(probeFile, error);
    return true;
}

bool TDataBaseCheck::VerifyDataBases()
{
    DataBaseIdleStep();
    const std::string folder = GetTableFolders().bases;
    TIniFile zmIni(OnDisk(JoinTableFolder(folder, "ZM.ini")));
    const std::string stored = FirstThreeWords(zmIni.ReadString("Setting", "VesionInfo", ""));
    if (!stored.empty() && stored != VersionText &&
        Ask("DifVersion", mtConfirmation, mbYesNo, {stored, VersionText}) != mrYes)
        return false;

    // "Yes to all" holds for this check only.
    bool yesToAll = false;
    for (int number = 0; number < kTableCount; ++number) {
        DataBaseIdleStep();
        auto descriptor = GetTableDescriptor(number);
        const std::string path = number == kReportTable ? GetRepTableName(kReportTable, Date())
                                                        : GetTablePath(number);
        std::error_code error;
        if (!fs::exists(OnDisk(path), error)) {
            if (!yesToAll) {
                const TModalResult answer =
                    Ask("BaseDntEx", mtWarning, mbOKCancel | ButtonBit(mbYesToAll), {descriptor->description});
                if (answer == mrYesToAll)
                    yesToAll = true;
                else if (answer != mrOk) {
                    EndProgram(false);
                    return false;
                }
            }
            // A table the engine refused was reported by CreateTable; one whose starting rows
            // failed is reported here. Either way the structure check below tells whether the
            // table is usable.
            try {
                CreateTable(path, number);
            } catch (const std::exception& failure) {
                DataBaseMessage("Таблица «" + path + "» не создана: " + FailureText(failure),
                                mtError, mbOKOnly);
            }
        }
        const TFailureFinding damage = TableDamage(path);
        if (damage.What != TFinding::None) {
            CloseSplash();
            DataBaseMessage(DamagedTableText(descriptor->description, path, damage), mtError,
                            mbOKOnly);
            EndProgram(true);
            return false;
        }
        errno = 0;
        std::exception_ptr openFailure;
        const int result = CheckTableStructure(path, number, &openFailure);
        const int lastError = errno;
        if (result == 1 || result == TableHeldByAnother) {
            CloseSplash();
            if (Ask("ErrorBase", mtError, mbOKCancel,
                    {descriptor->description, path, OpenFailureText(openFailure)}) == mrCancel &&
                ShowSettingsWindow)
                ShowSettingsWindow();
            EndProgram(true);
            return false;
        }
        if (result == 2) {
            CloseSplash();
            Ask("ErrorUpdate", mtError, mbOKOnly, {LastErrorText(lastError)});
            EndProgram(true);
            return false;
        }
        FreeTableDescriptor(descriptor);
    }
    return true;
}

bool TDataBaseCheck::StartBDE()
{
    FreeBDE();
    RegisterBuiltInEngine();
    CheckBDEInstall();
    return CheckBDE();
}
