/*
 * Decides which catalogue tables travel between two stations' folders, and copies, lists or zips
 * them by that one rule: TableMoves stands behind the copy, the missing list and the archive, so
 * the three agree. CopyTables takes the tables one at a time in a fixed order: clear the temporary
 * copy, copy the source, clear the old backup, rename the target to the backup, rename the copy to
 * the target, drop the backup. A failed step is recorded as a problem and the run moves on to the
 * next table, while CreateExchangeZip throws at once.
 */
#include "office/archive/BaseExchange.h"

#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "office/archive/TableArchive.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/StationTables.h"

namespace fs = std::filesystem;

namespace {

void Pause(const TExchangeWaits& waits)
{
    if (waits.Pause)
        waits.Pause(waits.PauseMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(waits.PauseMs));
}

// Tries the step up to the number of attempts, pausing after each failure.
template <typename Step>
bool Retried(const TExchangeWaits& waits, Step step)
{
    // Attempts counts calls of the step, not repeats, and the last failure is not followed by a
    // pause: 11 attempts at 200 ms pause 10 times, 2 seconds besides the step's own waiting. With
    // zero attempts the step is not run and the result is false.
    for (int attempt = 0; attempt < waits.Attempts; ++attempt) {
        if (step())
            return true;
        if (attempt + 1 < waits.Attempts)
            Pause(waits);
    }
    return false;
}

// True means the name is free afterwards, not that something was deleted, so a file that was not
// there counts as success. symlink_status looks at the link itself: a link whose target is gone
// still occupies the name.
bool RemoveIfThere(const fs::path& file)
{
    std::error_code error;
    fs::remove(file, error);
    return !fs::exists(fs::symlink_status(file, error));
}

// Whether a table of the folder is held by a program writing to it: its file must not step
// aside under the writer's feet.
bool WriterGone(const fs::path& table, int waitMs)
{
    try {
        return paradox::WaitForWriter(table, waitMs);
    } catch (const Exception&) {
        return true;  // not a table file the engine can lock: nobody writes to it
    }
}

// A table that cannot be opened gives no columns instead of stopping the exchange; compared with a
// readable copy it then counts as another structure.
std::vector<paradox::FieldDef> FieldsOf(const fs::path& table)
{
    try {
        return paradox::ParadoxTable::Open(table, {paradox::OpenMode::ReadOnly})->Fields();
    } catch (const Exception&) {
        return {};
    }
}

}  // namespace

bool TableMoves(int number, TExchangeKind kind, const TExchangeModes& modes)
{
    const auto descriptor = GetTableDescriptor(number);
    if (!descriptor)
        return false;
    TTableGroup group = descriptor->group;
    // The history's own group is replaced before the sides are worked out, so it then goes with
    // All and WithoutAdvertising but not with OnlyAdvertising.
    if (number == kHistoryTable && modes.WithHistory)
        group = TTableGroup::MusicAndSchedule;
    // The two modes move a whole group from one side to the other. With TextsWithAdvertising set,
    // a Texts table fails WithoutAdvertising and passes OnlyAdvertising. The two partial kinds
    // therefore never share a table, and together they give exactly what All moves.
    const bool advertisingSide =
        group == TTableGroup::Advertising ||
        (group == TTableGroup::Texts && modes.TextsWithAdvertising) ||
        (group == TTableGroup::Minilists && modes.MinilistsWithAdvertising);
    switch (kind) {
        case TExchangeKind::All:
            return group != TTableGroup::None;
        case TExchangeKind::WithoutAdvertising:
            return group != TTableGroup::None && !advertisingSide;
        case TExchangeKind::OnlyAdvertising:
            return advertisingSide;
    }
    return false;
}

std::vector<int> MovingTables(TExchangeKind kind, const TExchangeModes& modes)
{
    std::vector<int> numbers;
    for (int number = 0; number < kTableCount; ++number)
        if (TableMoves(number, kind, modes))
            numbers.push_back(number);
    return numbers;
}

std::string BackupNameOf(const std::string& tableFile)
{
    // The mark goes after the extension, "BaseSong.db~", so each table has its own backup name,
    // unlike the temporary copy, whose name they share.
    return tableFile + "~";
}

std::vector<TExchangeProblem> CopyTables(const fs::path& from, const fs::path& to,
                                         TExchangeKind kind, const TExchangeModes& modes,
                                         const std::function<void(int)>& progress,
                                         const TExchangeWaits& waits)
{
    std::vector<TExchangeProblem> problems;
    std::error_code error;
    for (int number = 0; number < kTableCount; ++number) {
        // Called before the table is looked at, and for tables that do not move too, so the share
        // rises evenly and reaches 100 at the last catalogue number.
        if (progress)
            progress((number * 100 + 100) / kTableCount);
        if (!TableMoves(number, kind, modes))
            continue;
        const auto descriptor = GetTableDescriptor(number);
        const std::string caption = descriptor->description + ":";
        const std::string name = descriptor->name + ".db";
        const fs::path copy = to / ExchangeCopyName;
        const fs::path source = from / name;
        const fs::path target = to / name;
        const fs::path backup = to / BackupNameOf(name);
        // One name serves every table, so what a failed table left must go before the next is
        // copied. This comes before the source check, so the leftover goes even when this table is
        // missing in the source.
        if (!RemoveIfThere(copy)) {
            problems.push_back({"NoDelete", caption, copy.string(), ""});
            continue;
        }
        if (!fs::exists(source, error))
            continue;
        try {
            paradox::CopyTableFile(source, copy);
        } catch (const Exception& failure) {
            problems.push_back({"NoReplace", caption, copy.string(), FailureText(failure)});
            continue;
        }
        // An earlier run's backup is cleared while the target still has its name: a failure here
        // leaves the destination's table untouched.
        if (!Retried(waits, [&] { return RemoveIfThere(backup); })) {
            problems.push_back({"NoDelete", caption, backup.string(), ""});
            continue;
        }
        const bool hadTable = fs::exists(target, error);
        // Compared now, while the old table and the copy can both be read under their own names;
        // the answer is reported only once the replacement has succeeded.
        const bool otherStructure = hadTable && FieldsOf(target) != FieldsOf(copy);
        // The writer is asked about again before each rename, since one may start during the
        // pause. A destination without this table has nothing to move aside and skips the step.
        if (hadTable && !Retried(waits, [&] {
                if (!WriterGone(target, waits.WriterWaitMs))
                    return false;
                fs::rename(target, backup, error);
                return !error;
            })) {
            // The copy stays for the next run to remove.
            problems.push_back({"NoRename", caption, target.string(), ""});
            continue;
        }
        if (!Retried(waits, [&] {
                fs::rename(copy, target, error);
                return !error;
            })) {
            // The cause is taken before the old table is put back, because that rename overwrites
            // `error`.
            problems.push_back({"NoRenameTmp", caption, copy.string(),
                                FileErrorCauseText(error.value(), copy.filename().string())});
            if (hadTable)
                fs::rename(backup, target, error);
            continue;
        }
        // A backup that stays is not reported: the new table is already in place, and the next
        // exchange of this table clears the backup first.
        if (hadTable)
            RemoveIfThere(backup);
        if (otherStructure)
            problems.push_back({"Structure", caption, target.string(), ""});
    }
    // Comes after the 100 of the last table and sets the indicator back.
    if (progress)
        progress(0);
    return problems;
}

std::vector<std::pair<int, fs::path>> MissingTables(const fs::path& folder, TExchangeKind kind,
                                                    const TExchangeModes& modes)
{
    std::vector<std::pair<int, fs::path>> missing;
    std::error_code error;
    for (const int number : MovingTables(kind, modes)) {
        const fs::path file = folder / (GetTableDescriptor(number)->name + ".db");
        // A file whose state cannot be read also counts as missing, as exists then gives false.
        if (!fs::exists(file, error))
            missing.emplace_back(number, file);
    }
    return missing;
}

std::string ExchangeZipName(TExchangeKind kind, TDateTime now)
{
    const char* prefix = kind == TExchangeKind::WithoutAdvertising ? "NoAdv"
                         : kind == TExchangeKind::OnlyAdvertising  ? "Adv"
                                                                   : "";
    // In this mask "mm" is the month and "nn" the minute. Names are exact to the minute, so two
    // archives of one kind made within the same minute share a name.
    return prefix + FormatDateTime("yymmdd-hhnn", now) + ".ZIP";
}

fs::path CreateExchangeZip(const fs::path& basesFolder, TExchangeKind kind,
                           const TExchangeModes& modes, TDateTime now)
{
    std::error_code error;
    // Checked before the "ZIP" folder is made, since create_directories would otherwise create a
    // missing database folder as well.
    if (!fs::is_directory(basesFolder, error))
        throw EArchiveError("Папка баз " + basesFolder.string() + " не существует");
    const fs::path folder = basesFolder / "ZIP";
    fs::create_directories(folder, error);
    // The folder itself is the test, not the result of creating it: one that already exists
    // passes, a plain file named "ZIP" does not.
    if (!fs::is_directory(folder, error))
        throw EArchiveError("Не удалось создать папку " + folder.string());
    std::vector<fs::path> tables;
    // Paths are listed without asking whether the files exist; tables the folder lacks do not stop
    // the archive from being written.
    for (const int number : MovingTables(kind, modes))
        tables.push_back(basesFolder / (GetTableDescriptor(number)->name + ".db"));
    const fs::path zip = folder / ExchangeZipName(kind, now);
    WriteTableArchive(tables, zip);
    return zip;
}
