// The roll schedule of a year (about 51,000 schedule rows of one minilist and group) as the
// window opens it, beside SQLite running the same queries over the same rows in memory, in
// the same iterations, in turns, the tables read once before (warm against warm); the
// schedule should take at most twice as long. The window's first opening is timed alone, in
// a fresh process each time. And a month's mass placement of shuffled rolls
// over every air time, which should take well under a second.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <random>

#include "office/minilists/F_MediaShedule.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/testing/BenchRatio.h"

namespace {

constexpr int kTimes = 140;
constexpr int kDays = 365;
const char* const kRolls[] = {"Fog", "Rain", "Snow", "Sun", "Wind"};

std::string TimeText(int t)
{
    const int seconds = 6 * 3600 + t * 420;  // every 7 minutes from 06:00
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

struct BenchYear {
    BenchYear()
    {
        start = EncodeDate(2026, 3, 16);
        station.AddList("Morning", 0, start, start + 400);
        station.AddContent("Morning", 0, "Weather", 4 + 128);
        for (const char* roll : kRolls)
            station.AddElement(kInfoRollsTable, "Weather", roll, 30);
        auto insert = [](TStationTable table, const std::string& columns,
                         const std::vector<std::string>& rows) {
            for (size_t i = 0; i < rows.size(); i += 1000) {
                std::string sql =
                    "INSERT INTO " + Quoted(GetTablePath(table)) + " (" + columns + ") VALUES ";
                for (size_t j = i; j < std::min(rows.size(), i + 1000); ++j)
                    sql += (j > i ? ", (" : "(") + rows[j] + ")";
                MinilistTestStation::Exec(sql);
            }
        };
        std::vector<std::string> times;
        std::vector<std::string> blocks;
        for (int t = 0; t < kTimes; ++t) {
            times.push_back("\"" + TimeText(t) + "\"");
            for (int w = 0; w < 7; ++w)
                blocks.push_back("\"Morning\", " + std::to_string(w) + ", \"" + TimeText(t) + "\"");
        }
        insert(kBlocksTimeTable, "FTime", times);
        insert(kBlocksTable, "FName, FDayOfWeek, FTime", blocks);
        std::vector<std::string> sheds;
        for (int d = 0; d < kDays; ++d)
            for (int t = 0; t < kTimes; ++t)
                sheds.push_back("\"" + FormatDateTime("dd.mm.yyyy", start + d) + "\", \"" +
                                TimeText(t) + "\", \"" + kRolls[(d + t) % 5] +
                                "\", \"Morning\", 4");
        insert(kBlockShedTable, "FDate, FTime, FRoll, FName, FKey", sheds);

        // The same rows in SQLite.
        sqlite3_open(":memory:", &db);
        sqlite3_exec(
            db,
            "CREATE TABLE BlockParm (FName TEXT, FTypeBlock INTEGER, FStartDate INTEGER, FEndDate "
            "INTEGER);"
            "CREATE TABLE SetBlock (FName TEXT, FRoll TEXT, FKey INTEGER);"
            "CREATE TABLE InfoRolls (FGroup TEXT, FName TEXT, FPath TEXT, FTime INTEGER, FMixOut "
            "INTEGER,"
            " FMixIn INTEGER);"
            "CREATE TABLE BlocksTime (FTime INTEGER, FColor INTEGER);"
            "CREATE TABLE Blocks (FName TEXT, FDayOfWeek INTEGER, FTime INTEGER, FDate INTEGER);"
            "CREATE TABLE BlockShed (FDate INTEGER, FTime INTEGER, FRoll TEXT, FName TEXT, FKey "
            "INTEGER);"
            "BEGIN;",
            nullptr, nullptr, nullptr);
        auto exec = [this](const std::string& sql) {
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        };
        exec("INSERT INTO BlockParm VALUES ('Morning', 0, " + std::to_string(int(start)) + ", " +
             std::to_string(int(start) + 400) + ")");
        exec("INSERT INTO SetBlock VALUES ('Morning', 'Weather', 132)");
        for (const char* roll : kRolls)
            exec(std::string("INSERT INTO InfoRolls VALUES ('Weather', '") + roll +
                 "', '\\x', 30000, 0, 0)");
        sqlite3_stmt* shed = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO BlockShed VALUES (?, ?, ?, 'Morning', 4)", -1, &shed,
                           nullptr);
        for (int t = 0; t < kTimes; ++t) {
            const int ms = (6 * 3600 + t * 420) * 1000;
            exec("INSERT INTO BlocksTime VALUES (" + std::to_string(ms) + ", 0)");
            for (int w = 0; w < 7; ++w)
                exec("INSERT INTO Blocks VALUES ('Morning', " + std::to_string(w) + ", " +
                     std::to_string(ms) + ", 0)");
            for (int d = 0; d < kDays; ++d) {
                sqlite3_bind_int64(shed, 1, int64_t(start) + d);
                sqlite3_bind_int64(shed, 2, ms);
                sqlite3_bind_text(shed, 3, kRolls[(d + t) % 5], -1, SQLITE_STATIC);
                sqlite3_step(shed);
                sqlite3_reset(shed);
            }
        }
        sqlite3_finalize(shed);
        exec("COMMIT");
    }
    ~BenchYear() { sqlite3_close(db); }

    // Runs each query and walks its rows, as the schedule's loading does.
    void SqliteQueries()
    {
        const std::string s = std::to_string(int64_t(start));
        const std::string e = std::to_string(int64_t(start) + kDays - 1);
        const char* const queries[] = {
            "SELECT FName, FTypeBlock, FStartDate, FEndDate FROM BlockParm WHERE FName = 'Morning'",
            "SELECT * FROM InfoRolls WHERE FGroup = 'Weather' ORDER BY FName",
            "SELECT FTime, FColor FROM BlocksTime ORDER BY FTime",
            "SELECT b.FName, b.FDayOfWeek, b.FTime, b.FDate, p.FTypeBlock, p.FStartDate, "
            "p.FEndDate FROM Blocks b,"
            " BlockParm p WHERE b.FName = p.FName ORDER BY b.FName",
            "SELECT FName FROM SetBlock WHERE FRoll = 'Weather' AND FKey = 132",
        };
        int64_t sum = 0;
        auto run = [&](const std::string& sql) {
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
            while (sqlite3_step(q) == SQLITE_ROW)
                for (int c = 0; c < sqlite3_column_count(q); ++c)
                    sum += sqlite3_column_bytes(q, c);
            sqlite3_finalize(q);
        };
        for (const char* sql : queries)
            run(sql);
        run("SELECT FDate, FTime, FRoll, FName FROM BlockShed WHERE FKey = 4 AND FDate >= " + s +
            " AND FDate <= " + e);
        benchmark::DoNotOptimize(sum);
    }

    MinilistTestStation station;
    TDateTime start = 0;
    sqlite3* db = nullptr;
};

BenchYear& Year()
{
    static BenchYear year;
    return year;
}

// The window's opening of the year's schedule.
void OpenYear(const BenchYear& year)
{
    TRollSchedule schedule;
    schedule.Open("Morning", "Weather", 4);
    schedule.SetPeriod(year.start, year.start + kDays - 1);
    benchmark::DoNotOptimize(schedule.Totals());
}

// Warm against warm: the tables read once before the timed openings (as every opening after
// the window's first finds them), SQLite's rows in memory.
void RollScheduleOfAYear(benchmark::State& state)
{
    BenchYear& year = Year();
    OpenYear(year);
    RunAgainstAnchor(
        state, 2.0, [&year] { OpenYear(year); }, [&year] { year.SqliteQueries(); });
}
BENCHMARK(RollScheduleOfAYear)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_ratio::SmokeOr(1, 5));

// The window's first opening, timed alone: each in a fresh process whose database session
// has read nothing yet (no anchor: SQLite's rows are in memory, with nothing to read first).
void RollScheduleOfAYearFirstOpen(benchmark::State& state)
{
    BenchYear& year = Year();
    for (auto _ : state) {
        try {
            state.SetIterationTime(bench_ratio::SecondsInChild([&year] { OpenYear(year); }));
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
}
BENCHMARK(RollScheduleOfAYearFirstOpen)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 5));

// Shuffled rolls into every air time of a month (4,200 cells), written and taken out again.
void MassPlacementOfAMonth(benchmark::State& state)
{
    BenchYear& year = Year();
    year.station.clock().SetNow(year.start - 1);
    TRollSchedule schedule;
    schedule.Open("Morning", "Weather", 4);
    schedule.SetPeriod(year.start + kDays, year.start + kDays + 29);  // a month without schedules
    std::mt19937 random(1);
    auto draw = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    for (auto _ : state) {
        const int placed = schedule.Massive(TMassMode::SetShuffled, 0, 29, 0, kTimes - 1, draw);
        state.PauseTiming();
        schedule.Massive(TMassMode::RemoveAll, 0, 29, 0, kTimes - 1, draw);
        state.ResumeTiming();
        benchmark::DoNotOptimize(placed);
    }
}
BENCHMARK(MassPlacementOfAMonth)->Unit(benchmark::kMillisecond)->Iterations(bench_ratio::SmokeOr(1, 3));

}  // namespace

// The test support this binary links for its temporary station brings a main of its own; this
// one runs the benchmarks.
BENCHMARK_MAIN();
