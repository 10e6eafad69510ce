/*
 * Runs the once-a-day tidying of advertising placements and spots, and serves the archive's
 * statistics and deletion. ClearOldBlocks first claims the day in the station ini, then notes the
 * spots with past placements, moves placements between the block and archive tables, and only then
 * decides which of those spots have nothing left to play. The order matters, because the move
 * removes the very rows by which the spots are found. Dates are compared as whole days throughout,
 * and a row dated on the limit itself is not counted as before it.
 */
#include "office/advertising/AdvCleanup.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <vector>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"
#include "shared/ZMSetIni.h"
#include "shared/media/MediaConversions.h"

namespace fs = std::filesystem;

namespace {

// A spot with a past placement and an after-play action. The query returns one for each such
// placement, so the same spot may come several times.
struct TCandidate {
    std::string Name;
    int AfterPlay = 0;
    std::string Path;
};

// Lets callers pass an empty callback when no progress is wanted.
void Show(const TCleanupProgress& progress, const std::string& text, int percent)
{
    if (progress)
        progress(text, percent);
}

bool AlreadyCleared(TDateTime today)
{
    // Closes the station ini on every way out, an exception included. The `ini` reference below
    // must not be used after that.
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    // A missing mark reads as 0 and so does not match; a mark of any day other than today also
    // means the clean-up has not run.
    const auto marked = [&] {
        return std::floor(ini.ReadDate("Settings", "ClearADVList", 0)) == std::floor(today);
    };
    // Today's mark is read as any reader does; setting it is checked again and done as one step
    // under the ini's lock: of two offices opening the manager at once, one runs the clean-up
    // and the other finds the day's mark.
    bool cleared = marked();
    if (!cleared)
        ini.LockedUpdate([&] {
            cleared = marked();
            if (!cleared)
                ini.WriteDate("Settings", "ClearADVList", std::floor(today));
        });
    // False means that this call has set the mark itself and the caller now has to do the day's
    // work.
    return cleared;
}

// Has to run before MovePlacements, which deletes the past block rows that this join relies on.
std::vector<TCandidate> ReadCandidates(TDateTime today)
{
    std::vector<TCandidate> candidates;
    TQuery q;
    q.SQL.Add("SELECT R.FName, R.FAfterPlay, R.FPath FROM " + AdvTable(kAdvRollTable) + " R, " +
              AdvTable(kAdvBlockTable) +
              " B WHERE R.FName = B.FName AND B.FDate < :Today AND R.FAfterPlay > 0");
    q.ParamByName("Today").SetAsDate(std::floor(today));
    q.Open();
    for (; !q.Eof(); q.Next())
        candidates.push_back({q.Fields(0).AsString(), q.Fields(1).AsInteger(),
                              CharLeft(q.Fields(2).AsString(), 160)});
    return candidates;
}

// The statement must contain the :Day parameter; the time of day is dropped before it is bound.
void Exec(const std::string& sql, TDateTime day)
{
    TQuery q;
    q.SQL.Add(sql);
    q.ParamByName("Day").SetAsDate(std::floor(day));
    q.ExecSQL();
}

std::string StepText(const TCleanupTexts& texts, std::string_view key, std::string_view builtIn)
{
    return texts ? texts(key, builtIn) : std::string(builtIn);
}

// Each copy and its delete use the same date condition, so what is copied is what is removed. With
// today as T, a block row of T-1 goes to the archive and an archived row of T+2 comes back. The
// second pair takes only dates from T on, so it does not return what the first has just archived.
void MovePlacements(TDateTime today, const TCleanupProgress& progress, const TCleanupTexts& texts)
{
    const std::string columns = "FDate, FTime, FNumber, FPlanPos, FOrder, FYearOrder, FName";
    // Rows copied to one table and then deleted from the other: a table another workplace
    // holds stops the move before it begins, never between a copy and its delete.
    const THeldTables held({AdvTablePath(kAdvBlockTable), AdvTablePath(kAdvStoreTable)});
    Show(progress, StepText(texts, "OB_Blocks", "Обработка блоков"), 20);
    Exec("INSERT INTO " + AdvTable(kAdvStoreTable) + " (" + columns + ") SELECT " + columns +
             " FROM " + AdvTable(kAdvBlockTable) + " WHERE FDate < :Day",
         today);
    Show(progress, "", 30);
    Exec("DELETE FROM " + AdvTable(kAdvBlockTable) + " WHERE FDate < :Day", today);
    Show(progress, "", 40);
    Exec("INSERT INTO " + AdvTable(kAdvBlockTable) + " (" + columns + ") SELECT " + columns +
             " FROM " + AdvTable(kAdvStoreTable) + " WHERE FDate >= :Day",
         today);
    Show(progress, "", 50);
    Exec("DELETE FROM " + AdvTable(kAdvStoreTable) + " WHERE FDate >= :Day", today);
}

// Upper-cased and sorted because the caller looks names up by binary search, with its own names
// upper-cased in the same way.
std::vector<std::string> PlacedNames()
{
    std::vector<std::string> names;
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FName FROM " + AdvTable(kAdvBlockTable));
    q.Open();
    for (; !q.Eof(); q.Next())
        names.push_back(UpperCaseText(q.Fields(0).AsString()));
    std::sort(names.begin(), names.end());
    return names;
}

// Archiving only flags the spot's row, while a backup concerns its file and deletes the row. Any
// other action leaves the spot alone.
void HandleRoll(const TCandidate& roll, const std::string& advFolder, TDateTime today)
{
    TQuery q;
    if (roll.AfterPlay == apArchive) {
        q.SQL.Add("UPDATE " + AdvTable(kAdvRollTable) + " SET FRecycle = TRUE WHERE FName = :Name");
    } else if (roll.AfterPlay == apBackup) {
        MoveAdvFile(SpotFileOnDisk(advFolder, roll.Path), today);
        q.SQL.Add("DELETE FROM " + AdvTable(kAdvRollTable) + " WHERE FName = :Name");
    } else {
        return;
    }
    q.ParamByName("Name").SetAsString(roll.Name);
    q.ExecSQL();
}

}  // namespace

TDailyCleanupResult ClearOldBlocks(const std::string& advFolder, TDateTime today,
                                   const TCleanupProgress& progress, const TCleanupTexts& texts)
{
    if (AlreadyCleared(today))
        return {TDailyCleanup::Skipped, {}};
    Show(progress, StepText(texts, "OB_Init", "Инициализация работы с базами рекламы"), 0);
    std::vector<TCandidate> candidates;
    try {
        candidates = ReadCandidates(today);
    } catch (const std::exception&) {
        // Nothing has been moved at this point, so the placements wait for the next day's run.
        return {TDailyCleanup::Done, {}};
    }
    try {
        MovePlacements(today, progress, texts);
    } catch (const std::exception& failure) {
        return {TDailyCleanup::MovingFailed, FailureText(failure)};
    }
    const std::vector<std::string> placed = PlacedNames();
    // Read after the move, the block table holds today's and later placements, those back from the
    // archive included. A spot played yesterday and due again tomorrow is therefore dropped from
    // the candidates.
    std::erase_if(candidates, [&](const TCandidate& c) {
        return std::binary_search(placed.begin(), placed.end(), UpperCaseText(c.Name));
    });
    Show(progress, StepText(texts, "OB_Rolls", "Обработка роликов"), 80);
    std::vector<std::string> handled;
    for (const TCandidate& roll : candidates) {
        if (std::find(handled.begin(), handled.end(), roll.Name) != handled.end())
            continue;
        // Noted before the attempt, so a spot that fails is not tried again for its other past
        // placements.
        handled.push_back(roll.Name);
        try {
            HandleRoll(roll, advFolder, today);
        } catch (const std::exception&) {
            // A spot that cannot be handled today stays as it is; the rest go on.
        }
    }
    Show(progress, StepText(texts, "OB_Delete", "Удаление отыгравших добивок"), 100);
    try {
        // With `today - 1` as the limit, yesterday's fillers stay and those from two days ago and
        // earlier go.
        Exec("DELETE FROM " + AdvTable(kAdvAddHardTable) + " WHERE FDate < :Day", today - 1);
    } catch (const std::exception&) {
        // Old hard fillers are only clutter: they are deleted on a later day.
    }
    Show(progress, "", -1);
    return {TDailyCleanup::Done, {}};
}

// Works through error codes, so file system failures come back as false instead of exceptions. On
// 16 March 2026 "Gone.wav" becomes "Backup/Gone-260316.wav".
bool MoveAdvFile(const std::string& file, TDateTime today)
{
    std::error_code error;
    const fs::path path(file);
    if (!fs::is_regular_file(path, error))
        return false;
    const fs::path folder = path.parent_path() / "Backup";
    fs::create_directories(folder, error);
    // The folder's presence decides, not the result of creating it, since it usually exists
    // already.
    if (!fs::is_directory(folder, error))
        return false;
    const fs::path target = folder / (path.stem().string() + "-" + FormatDateTime("yymmdd", today) +
                                      path.extension().string());
    // A backup made earlier the same day gives way; if it cannot be removed, the spot file stays
    // where it is.
    if (fs::exists(target, error) && !fs::remove(target, error))
        return false;
    fs::rename(path, target, error);
    return !error;
}

TAdvStoreStats AdvStoreStatistics(TDateTime chosen, const TCleanupProgress& progress)
{
    TAdvStoreStats stats;
    TQuery q;
    q.SQL.Add("SELECT FDate FROM " + AdvTable(kAdvStoreTable));
    q.Open();
    stats.Total = q.RecordCount();
    int row = 0;
    for (; !q.Eof(); q.Next(), ++row) {
        // Reports once per 1000 rows: row 2000 of 8000 shows 25 per cent.
        if (row % 1000 == 0 && stats.Total > 0)
            Show(progress, "Подсчет записей архива", row * 100 / stats.Total);
        const TDateTime date = q.Fields(0).AsFloat();
        // The first row sets both ends; otherwise the initial 0 would always win as the earliest
        // date. An empty archive leaves both at 0.
        if (row == 0) {
            stats.First = date;
            stats.Last = date;
        }
        stats.First = std::min(stats.First, date);
        stats.Last = std::max(stats.Last, date);
        // The same limit as in DeleteAdvStoreBefore, so this is the number of rows it would delete
        // from an unchanged table.
        if (date < std::floor(chosen))
            ++stats.Before;
    }
    Show(progress, "", -1);
    return stats;
}

// Up to 30 days back gives Month, 31 to 364 gives Year, and 365 or more gives None. A chosen date
// in the future makes the difference negative and also gives Month.
TStoreQuestion StoreDeleteQuestion(TDateTime chosen, TDateTime today)
{
    const double back = std::floor(today) - std::floor(chosen);
    if (back < 31)
        return TStoreQuestion::Month;
    if (back < 365)
        return TStoreQuestion::Year;
    return TStoreQuestion::None;
}

int DeleteAdvStoreBefore(TDateTime chosen)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + AdvTable(kAdvStoreTable) + " WHERE FDate < :Day");
    q.ParamByName("Day").SetAsDate(std::floor(chosen));
    q.ExecSQL();
    return q.RowsAffected();
}
