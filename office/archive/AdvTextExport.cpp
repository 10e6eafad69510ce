/*
 * Turns the placements of executed orders into dated text files. A caller checks the range, loads
 * stings and placements once, and passes both to WriteAdvTextDays, which for each day filters the
 * shared placement list, builds UTF-8 lines, converts them to code page 1251 and writes the file.
 * Dates are floored to whole days when loaded and when the range is walked, so days can be
 * compared for exact equality. The sting choice goes through a callback, so a caller can replace
 * chance with a fixed pick.
 */
#include "office/archive/AdvTextExport.h"

#include <cmath>
#include <random>

#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ExpTxtPG.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int MostDays = 365;
constexpr size_t MostPathLength = 160;
constexpr std::string_view Marker = "\"Pgiflxp*";

// Upper-casing here lets MatchingEndSting look for "IN." and compare paths exactly, whatever
// letter case the table holds.
std::vector<std::string> StingPaths(int table)
{
    TQuery q;
    q.SQL.Add("SELECT FPath FROM " + Quoted(table) + " ORDER BY FName");
    q.Open();
    std::vector<std::string> paths;
    for (; !q.Eof(); q.Next())
        paths.push_back(UpperText(q.Fields(0).AsString()));
    return paths;
}

}  // namespace

TStingChooser RandomStingChooser()
{
    // The engine sits behind a shared pointer, so copies of the chooser continue one random
    // sequence instead of repeating it. A count of 0 would wrap count - 1 to the largest size_t,
    // so callers test for an empty list first.
    return [engine = std::make_shared<std::mt19937>(std::random_device{}())](size_t count) {
        return std::uniform_int_distribution<size_t>(0, count - 1)(*engine);
    };
}

std::string CheckAdvTextRange(TDateTime start, TDateTime end)
{
    if (end < start)
        return "Дата окончания не может быть меньше даты начала";
    // The difference excludes the first day: 365 passes and yields 366 files, 366 is refused.
    if (end - start > MostDays)
        return "Разница дат больше года. Уменьшите интервал";
    return {};
}

TAdvStings LoadAdvStings()
{
    return {StingPaths(kAdvStartsTable), StingPaths(kAdvEndsTable)};
}

std::vector<TAdvPlacement> LoadAdvPlacements(TDateTime start, TDateTime end)
{
    TQuery q;
    // The order is by time and not by date, so the days of a longer range come interleaved. Within
    // one day the times still ascend, which is what AdvTextDayLines needs to see a block as one
    // run.
    q.SQL.Add("SELECT B.FDate, B.FTime, B.FNumber, R.FPath FROM " + Quoted(kAdvBlockTable) +
              " B, " + Quoted(kAdvRollTable) + " R, " + Quoted(kAdvOrderTable) +
              " O WHERE R.FName = B.FName AND O.FOrder = B.FOrder AND O.FYear = B.FYearOrder"
              " AND O.FExec = TRUE AND B.FDate >= :start AND B.FDate <= :end"
              " ORDER BY B.FTime, B.FNumber");
    q.ParamByName("start").SetAsDate(std::floor(start));
    q.ParamByName("end").SetAsDate(std::floor(end));
    q.Open();
    std::vector<TAdvPlacement> placements;
    for (; !q.Eof(); q.Next()) {
        std::string path = q.Fields(3).AsString();
        if (CharCount(path) > MostPathLength)
            path = CharLeft(path, MostPathLength);
        placements.push_back({std::floor(q.Fields(0).AsFloat()), q.Fields(1).AsFloat(),
                              q.Fields(2).AsInteger(), std::move(path)});
    }
    return placements;
}

std::string MatchingEndSting(const std::string& start, const TAdvStings& stings,
                             const TStingChooser& choose)
{
    std::string wanted = start;
    // The search resumes 4 characters on, past the "OUT." just written. "\ST\JIN.WAV" becomes
    // "\ST\JOUT.WAV"; a path without "IN." stays as it is and is looked up unchanged.
    for (size_t at = wanted.find("IN."); at != std::string::npos; at = wanted.find("IN.", at + 4))
        wanted.replace(at, 3, "OUT.");
    for (const std::string& end : stings.Ends)
        if (end == wanted)
            return end;
    return stings.Ends.empty() ? std::string() : stings.Ends[choose(stings.Ends.size())];
}

std::string AdvTextLine(TDateTime day, TDateTime time, const std::string& path)
{
    // The view points into path, so no copy is made before the line is put together.
    const std::string_view rest =
        !path.empty() && path[0] == '\\' ? std::string_view(path).substr(1) : path;
    if (rest.empty())
        return {};
    return DateToStr(day) + " " + TimeToStr(time) + "\t" + std::string(Marker) + std::string(rest) +
           "\"";
}

// Walks the day's placements once and treats a change of time as the border between blocks. The
// input must be ordered by time, or a block would be split and get several pairs of stings.
std::vector<std::string> AdvTextDayLines(TDateTime day,
                                         const std::vector<TAdvPlacement>& placements,
                                         const TAdvStings& stings, const TStingChooser& choose)
{
    std::vector<std::string> lines;
    const auto put = [&](TDateTime time, const std::string& path) {
        if (std::string line = AdvTextLine(day, time, path); !line.empty())
            lines.push_back(std::move(line));
    };
    // No time of day reaches 1.0, so the first placement always opens a block.
    TDateTime blockTime = 1.0;
    // The end sting is chosen together with the start but held back until the block's last spot is
    // out.
    std::string pendingEnd;
    for (const TAdvPlacement& placement : placements) {
        if (placement.Date != day)
            continue;
        if (placement.Time != blockTime) {
            // The closing line carries the old block's time, so it has to be put before blockTime
            // moves on.
            if (!pendingEnd.empty())
                put(blockTime, pendingEnd);
            pendingEnd.clear();
            blockTime = placement.Time;
            if (!stings.Starts.empty()) {
                // One pick serves both the start line and the search for its end, so the two
                // belong together even with a random chooser.
                const std::string& start = stings.Starts[choose(stings.Starts.size())];
                pendingEnd = MatchingEndSting(start, stings, choose);
                put(blockTime, start);
            }
        }
        put(blockTime, placement.Path);
    }
    // The last block has no following time change to close it.
    if (!pendingEnd.empty())
        put(blockTime, pendingEnd);
    return lines;
}

fs::path AdvTextFileName(const fs::path& folder, TDateTime day)
{
    uint16_t year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(day, year, month, dayOfMonth);
    return folder / Format("%4.4d-%2.2d-%2.2d.txt", {int(year), int(month), int(dayOfMonth)});
}

std::string AdvTextWrittenText(const fs::path& folder, TDateTime start, TDateTime end)
{
    start = std::floor(start);
    end = std::floor(end);
    const std::string first = AdvTextFileName(folder, start).filename().string();
    // A single day is named alone, a longer range by its first and last file. The count includes
    // both ends: a difference of 14 days gives 15 files.
    const std::string days =
        end > start ? "с " + first + " по " + AdvTextFileName(folder, end).filename().string()
                    : first;
    return "Записано файлов: " + std::to_string(static_cast<int>(end - start) + 1) + " (" + days +
           ") в папку " + folder.string();
}

std::string WriteAdvTextDays(const fs::path& folder, TDateTime start, TDateTime end,
                             const std::vector<TAdvPlacement>& placements, const TAdvStings& stings,
                             const TStingChooser& choose,
                             const std::function<void(int percent)>& progress)
{
    start = std::floor(start);
    end = std::floor(end);
    std::error_code error;
    // The error is not examined here: if the folder is still missing, writing the first day's file
    // fails and that message is returned.
    fs::create_directories(folder, error);
    for (TDateTime day = start; day <= end; day += 1) {
        // Three days report 0, 50 and 100. A single day reports 0, which also avoids dividing by
        // zero.
        progress(end > start ? static_cast<int>((day - start) * 100 / (end - start)) : 0);
        // A day without placements gives no lines, but its file is written all the same.
        std::vector<std::string> lines = AdvTextDayLines(day, placements, stings, choose);
        for (std::string& line : lines)
            line = Utf8ToCp1251(line);
        const fs::path file = AdvTextFileName(folder, day);
        if (const std::string failure = WriteExpTxtPGFile(file, lines); !failure.empty())
            return "Ошибка записи файла " + failure;
    }
    return {};
}
