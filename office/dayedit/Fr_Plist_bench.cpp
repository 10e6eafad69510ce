// A generated day of 24 hours (15 elements an hour) on a base of 10,000 songs: opened in the
// workbench (the totals, the path index and every hour's rows and grid texts: the first
// opening alone in a fresh process, later ones with the tables read) and accepted
// as a new day (PlayList, History, rotation of songs and jingles, emptied working day),
// against the generator's own run for the same day.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "office/dayedit/Fr_PlistAccept.h"
#include "office/dayedit/Fr_PlistDay.h"
#include "office/dayedit/Fr_PlistGrid.h"
#include "office/rotation/FPlayListView.h"
#include "office/rotation/PlayLister.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/testing/BenchRatio.h"
#include "shared/station/DataBase.h"

namespace {

namespace fs = std::filesystem;
using V = paradox::Value;
// Tomorrow: the history purge of the acceptance then drops the one day that fell out of the
// kept 30 days, as on a station that accepts a day every day.
const TDateTime kDay = std::floor(Date()) + 1;
constexpr int kSongCount = 10000;
constexpr int kCategoryCount = 20;

fs::path TableFile(int table) { return ResolveTablePath(GetTablePath(table)); }

// Appends records given by column name to a table in one statement.
void AppendRows(int table, int count, const std::function<std::vector<std::pair<const char*, V>>(int)>& row)
{
    auto t = DayTable(table);
    paradox::WriteStatement write(*t);
    for (int i = 0; i < count; ++i) {
        paradox::Record record(t->Fields().size());
        for (auto& [name, value] : row(i))
            record[*t->FindField(name)] = value;
        write.Append(record);
    }
    write.Commit();
}

std::string SongPath(int s) { return "\\M\\A" + std::to_string(s % 2500) + "\\S" + std::to_string(s) + ".MP3"; }

class Station {
public:
    Station()
    {
        std::string pattern = (fs::temp_directory_path() / "zm-dayedit-bench-XXXXXX").string();
        home_ = mkdtemp(pattern.data());
        setenv("ZM_HOME", home_.c_str(), 1);
        SetTableFolders({home_.string(), home_.string()});
        for (int table : std::initializer_list<int>{
                 kWeekAirTable, kPatternsTable, kHourTable, kFormatHourTable, kUseStyleTable,
                 kCatCombyTable, kProtectTable, kPreferencesTable, kDayPartTable, kBaseSongTable,
                 kSongGrpArtTable, kEditListTable, kPlayListTable, kHistoryTable, kJinglesTable}) {
            CreateTable(GetTablePath(table), table);
            auto t = DayTable(table);
            paradox::WriteStatement clear(*t);
            for (size_t id = 0; id < clear.Base().RecordCount(); ++id)
                clear.Delete(id);
            clear.Commit();
        }
        AppendRows(kUseStyleTable, kCategoryCount,
                   [](int c) -> std::vector<std::pair<const char*, V>> {
                       return {{"FName", V::Text("C" + std::to_string(c))},
                               {"FType", V::Integer(usCategory)},
                               {"FProtectName", V::Text("P")}};
                   });
        AppendRows(kProtectTable, 4, [](int r) -> std::vector<std::pair<const char*, V>> {
            const int rules[4][3] = {{0, 3, 10}, {1, 1, 2}, {6, 4, 20}, {9, 2, 3}};
            return {{"FName", V::Text("P")}, {"FNumber", V::Integer(r)}, {"FType", V::Integer(rules[r][0])},
                    {"FValue", V::Integer(rules[r][1])}, {"FPenalty", V::Integer(rules[r][2])}};
        });
        AppendRows(kBaseSongTable, kSongCount, [](int s) -> std::vector<std::pair<const char*, V>> {
            return {{"FName", V::Text("Song " + std::to_string(s))}, {"FArtist", V::Text("A" + std::to_string(s % 2500))},
                    {"FPath", V::Text(SongPath(s))}, {"FCategory", V::Text("C" + std::to_string(s % kCategoryCount))},
                    {"FRotate", V::Integer(s % 89)}, {"FTime", V::Integer(230000)}, {"FDayPart", V::Text("*")},
                    {"FDateUsed", V::Integer(static_cast<int64_t>(kDay) - 2 - s % 30)}, {"FHourUsed", V::Integer(s % 24)}};
        });
        AppendRows(kJinglesTable, 10, [](int j) -> std::vector<std::pair<const char*, V>> {
            return {{"FGroup", V::Text("J")}, {"FName", V::Text("J" + std::to_string(j))},
                    {"FPath", V::Text("\\J" + std::to_string(j) + ".WAV")}, {"FReserved", V::Integer(j)}};
        });
        AppendRows(kPatternsTable, 24, [](int h) -> std::vector<std::pair<const char*, V>> {
            return {{"FName", V::Text("Day")}, {"FHour", V::Integer(h)}, {"FNameHour", V::Text("H" + std::to_string(h % 3))}};
        });
        AppendRows(kFormatHourTable, 45, [](int i) -> std::vector<std::pair<const char*, V>> {
            const int clock = i / 15, slot = i % 15;
            const int kind = slot == 0 ? skJingle : skCategory;
            return {{"FName", V::Text("H" + std::to_string(clock))},
                    {"FNumber", V::Integer(slot)},
                    {"FType", V::Integer(kind)},
                    {"FCategory",
                     V::Text(kind == skJingle
                                 ? "J"
                                 : "C" + std::to_string((slot * 3 + clock) % kCategoryCount))}};
        });
        // 32 days, the oldest first, as a station accepts its days one after another: the
        // acceptance keeps 30 days before today (tomorrow's day is accepted) and drops the oldest.
        AppendRows(kHistoryTable, 32 * 24 * 14,
                   [](int i) -> std::vector<std::pair<const char*, V>> {
                       const int day = 32 - i / (24 * 14), hour = i / 14 % 24, number = i % 14,
                                 song = i * 31 % kSongCount;
                       return {{"FDate", V::Integer(static_cast<int64_t>(kDay) - day)},
                               {"FHour", V::Integer(hour)},
                               {"FNumber", V::Integer(number)},
                               {"FType", V::Integer(etMusic)},
                               {"FPath", V::Text(SongPath(song))},
                               {"FArtist", V::Text("A" + std::to_string(song % 2500))}};
                   });
        OfficeSettings.Bases = home_.string();
        PlayListViewInitColumns();
        Generate();
        saved_ = home_ / "saved";
        fs::create_directories(saved_);
        for (int table : Accepted())
            fs::copy_file(TableFile(table), saved_ / TableFile(table).filename());
    }
    ~Station()
    {
        unsetenv("ZM_HOME");
        fs::remove_all(home_);
    }

    static std::vector<int> Accepted()
    {
        return {kPlayListTable, kHistoryTable, kBaseSongTable, kJinglesTable, kEditListTable};
    }

    // The generator's run for the day into the emptied working day.
    static void Generate()
    {
        TPListDay::EmptyEditList();
        TPlayListerData data;
        TFPlayLister lister(data, SeededRandomSource(7));
        lister.CreateList("Day", kDay);
    }

    // The tables as they stood after the generation.
    void PutBack() const
    {
        for (int table : Accepted()) {
            fs::copy_file(saved_ / TableFile(table).filename(), TableFile(table), fs::copy_options::overwrite_existing);
            SqlSession::Current().Forget(TableFile(table));
        }
    }

private:
    fs::path home_;
    fs::path saved_;
};

Station& TheStation()
{
    static Station station;
    return station;
}

void BM_GeneratorRun(benchmark::State& state)
{
    TheStation();
    for (auto _ : state)
        Station::Generate();
}
BENCHMARK(BM_GeneratorRun)->Unit(benchmark::kMillisecond);

void OpenDay()
{
    TPListDay day;
    day.SetNewCurrentDate(kDay);
    size_t cells = 0;
    for (int hour = 0; hour < 24; ++hour) {
        day.TabHourChange(hour);
        cells += HourGridText(day.HourList, PlayListViews[1], {}).Rows.size();
    }
    benchmark::DoNotOptimize(cells);
}

// Later openings: the day's tables read once before the timed ones.
void BM_OpenDayInWorkbench(benchmark::State& state)
{
    TheStation().PutBack();
    OpenDay();
    for (auto _ : state)
        OpenDay();
}
BENCHMARK(BM_OpenDayInWorkbench)->Unit(benchmark::kMillisecond);

// The first opening, timed alone: each in a fresh process whose database session has read
// nothing yet.
void BM_OpenDayInWorkbenchFirst(benchmark::State& state)
{
    TheStation().PutBack();
    for (auto _ : state) {
        try {
            state.SetIterationTime(bench_ratio::SecondsInChild(OpenDay));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}
BENCHMARK(BM_OpenDayInWorkbenchFirst)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(bench_ratio::SmokeOr(1, 5));

void BM_AcceptDay(benchmark::State& state)
{
    TheStation();
    for (auto _ : state) {
        state.PauseTiming();
        TheStation().PutBack();
        state.ResumeTiming();
        TAcceptOptions options;
        options.Date = kDay;
        options.NewDay = true;
        benchmark::DoNotOptimize(AcceptWorkingDay(options).Moved.size());
    }
}
BENCHMARK(BM_AcceptDay)->Unit(benchmark::kMillisecond);

}  // namespace
