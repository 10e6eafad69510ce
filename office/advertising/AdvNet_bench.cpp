// Opening the weekly advertising grid over a year's worth of block rows (7 weekdays x 2,880
// block times, 20,160 rows) and 50 block templates: the templates, a weekday's blocks and the
// grid's colours, as the grid page loads them, against SQLite running the same three queries
// on an on-disk database with the same columns, in the same run (goal: within 2 times SQLite).

#include <benchmark/benchmark.h>

#include <string>

#include "office/advertising/AdvBenchAnchor.h"
#include "office/advertising/AdvNetRows.h"
#include "office/advertising/AdvShapes.h"
#include "office/advertising/AdvTables.h"
#include "platform/testing/BenchRatio.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr int Days = 7;
// The full 2,880 times 30,000 ms are exactly 24 hours, so the times of a day do not run past
// midnight.
const int TimesADay = bench_ratio::SmokeOr(48, 2880);  // a block every 30 seconds
constexpr int Shapes = 50;

// The values of row i, in the order of NetColumns. In a full run row 2881 is day 1 at 30,000 ms
// with colour 0x18080 and 'Template 31', repeated in FAdvShEx1 because 2881 is not divisible by 3.
// The colours repeat after twelve rows, which gives the DISTINCT query twelve values to find.
std::string NetValues(int i)
{
    const int day = i / TimesADay;
    const int ms = i % TimesADay * 30000;
    const std::string shape = "'Template " + std::to_string(i % Shapes) + "'";
    return "(" + std::to_string(day) + ", " + std::to_string(ms) + ", " +
           std::to_string(0x10000 * (i % 12) + 0x8080) + ", " + shape + ", " +
           (i % 3 ? shape : "''") + ", '', '', '', '')";
}

// The values must stay in the order of ShapeColumns. The names 'Template 0' to 'Template 49' are
// the ones NetValues refers to, and i % 24 keeps FFollow within 0..23.
std::string ShapeValues(int i)
{
    return "('Template " + std::to_string(i) + "', 180000, " + std::to_string(i % 24) +
           ", 120000, 300000, 0, '', '', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', 'Start', 'End', '', '', "
           "'', '', '', '', "
           "'', 0, 'Free', 'Fill', 0)";
}

// The column lists and value texts serve both databases, so the two hold the same rows.
const char* const NetColumns =
    "(FDayOfWeek, FTime, FColor, FAdvShape, FAdvShEx1, FAdvShEx2, FAdvShEx3, FAdvShEx4, FAdvShEx5)";
const char* const ShapeColumns =
    "(FName, FSize, FFollow, FPreload, FWaitTime, FAddReserv, FAnn, FAnn2, FAlways, FNoFree1, "
    "FNoFree2, FClear1, "
    "FClear2, FControlTime, FSRegion, FSkipNotRec, FStopAir, FCommonOut, FShape, FStartG, FEndG, "
    "FStartP, FEndP, "
    "FStartA, FEndA, FStartO, FEndO, FEnd2G, FFreeOrder, FFreeG, FAddShape, FDenied)";

// Holds the station's tables and the SQLite database, filled alike. `folder` is declared before
// `anchor` because the database file lies in it: members are destroyed in reverse order, so the
// anchor goes before its folder.
class Station {
public:
    Station() : anchor(folder.path() / "anchor.sqlite")
    {
        // The folders come first: the table paths and names used below depend on them.
        SetTableFolders({folder.path().string(), folder.path().string()});
        for (TStationTable table : {kAdvNetTable, kAdvShapeTable}) {
            CreateTable(AdvTablePath(table), table);
            // Leaves only the rows inserted below, so that the row counts match those in SQLite.
            BenchExec("DELETE FROM " + AdvTable(table));
        }
        FillInBatches(Days * TimesADay, "INSERT INTO " + AdvTable(kAdvNetTable) + " " + NetColumns,
                      NetValues, BenchExec);
        FillInBatches(Shapes, "INSERT INTO " + AdvTable(kAdvShapeTable) + " " + ShapeColumns,
                      ShapeValues, BenchExec);
        // FDate is not filled but is declared all the same, so that SELECT * reads it too.
        anchor.Exec(
            "CREATE TABLE AdvNet (FDayOfWeek INTEGER, FTime INTEGER, FDate INTEGER, FColor "
            "INTEGER, FAdvShape TEXT,"
            " FAdvShEx1 TEXT, FAdvShEx2 TEXT, FAdvShEx3 TEXT, FAdvShEx4 TEXT, FAdvShEx5 TEXT)");
        anchor.Exec(
            "CREATE TABLE AdvShape (FName TEXT, FSize INTEGER, FFollow INTEGER, FPreload INTEGER, "
            "FWaitTime INTEGER,"
            " FAddReserv INTEGER, FAnn TEXT, FAnn2 TEXT, FAlways INTEGER, FNoFree1 INTEGER, "
            "FNoFree2 INTEGER,"
            " FClear1 INTEGER, FClear2 INTEGER, FControlTime INTEGER, FSRegion INTEGER, "
            "FSkipNotRec INTEGER,"
            " FStopAir INTEGER, FCommonOut INTEGER, FShape TEXT, FStartG TEXT, FEndG TEXT, FStartP "
            "TEXT, FEndP TEXT,"
            " FStartA TEXT, FEndA TEXT, FStartO TEXT, FEndO TEXT, FEnd2G TEXT, FFreeOrder INTEGER, "
            "FFreeG TEXT,"
            " FAddShape TEXT, FDenied INTEGER)");
        // One transaction around all batches spares SQLite a commit to disk for each of them.
        anchor.Exec("BEGIN");
        FillInBatches(Days * TimesADay, std::string("INSERT INTO AdvNet ") + NetColumns, NetValues,
                      [this](const std::string& sql) { anchor.Exec(sql); });
        FillInBatches(Shapes, std::string("INSERT INTO AdvShape ") + ShapeColumns, ShapeValues,
                      [this](const std::string& sql) { anchor.Exec(sql); });
        anchor.Exec("COMMIT");
    }
    ~Station() { SetTableFolders({}); }

    TempFolder folder;
    TSqliteAnchor anchor;
};

// Filled on the first call and shared by later ones, as the benchmark library may call the
// benchmark function several times.
Station& TheStation()
{
    static Station station;
    return station;
}

// Compares the three loads of the grid page with the three queries. The template list and the row
// count live outside the measured code; the count is that of the last day loaded and is reported
// as a counter.
void BM_OpenWeeklyGrid(benchmark::State& state)
{
    Station& station = TheStation();
    TAdvShapeList shapes;
    size_t rows = 0;
    int day = 0;
    RunAgainstAnchor(
        state, 2.0,
        [&] {
            LoadAdvShapes(shapes);
            rows = LoadAdvNetDay(day).size();
            benchmark::DoNotOptimize(AdvNetColors());
        },
        [&] {
            benchmark::DoNotOptimize(
                station.anchor.ReadAll("SELECT * FROM AdvShape ORDER BY FName"));
            benchmark::DoNotOptimize(
                station.anchor.ReadAll("SELECT * FROM AdvNet WHERE FDayOfWeek=?", day));
            benchmark::DoNotOptimize(
                station.anchor.ReadAll("SELECT DISTINCT FColor FROM AdvNet ORDER BY FColor DESC"));
            // Only the anchor's side moves the weekday on, so a load of ours followed by the
            // anchor's queries reads the same day. After day 6 comes day 0.
            day = (day + 1) % Days;
        });
    state.counters["day rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OpenWeeklyGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(bench_ratio::AtLeastSeconds<2>);

}  // namespace
