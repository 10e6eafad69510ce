// The general air report of a station's month (200,000 report rows) as a workbook, against
// what it is held to: SQLite running the same query over the same rows and libxlsxwriter
// writing the same cells, in the same iterations, in turns, both having run once before
// (warm against warm). The report should take at most twice as long.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <sqlite3.h>
#include <xlsxwriter.h>

#include "office/reports/GeneralAirReport.h"
#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/UExcel.h"
#include "office/reports/XlsxFile.h"
#include "platform/testing/BenchRatio.h"
#include "shared/Engine.h"

namespace {

// The first number is for a quick smoke run, the second for the full measurement.
const int MonthRows = bench_ratio::SmokeOr(2000, 200000);

// Holds what both sides share: the station with its report rows, the template, and an in-memory
// database with the same rows. Building it is costly, so Month() keeps a single one.
struct BenchMonth {
    BenchMonth()
    {
        WriteReportMonth(2024, 3, MonthRows);
        TWorkbook templ;
        templ.EnsureSheets(1);
        // BuildWorkbook looks up the named cell "Table" to place the first day, so the template
        // has to define it.
        templ.AddName("Table", 0, {4, 1});
        templatePath = (station.Folder("Shape") / "Report_AllAir.xlsx").string();
        WriteXlsxFile(templ, templatePath);
        // The same rows in SQLite, for the comparison.
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "CREATE TABLE rep (FDate INTEGER, FTime INTEGER, FType INTEGER, FSize REAL, "
                     "FName TEXT, "
                     "FArtist TEXT, FCategory TEXT)",
                     nullptr, nullptr, nullptr);
        // One transaction around all inserts; otherwise SQLite would commit after every row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO rep VALUES (?,?,?,?,?,?,?)", -1, &insert, nullptr);
        TRepRange range;
        range.DateFrom = EncodeDate(2024, 3, 1);
        range.DateTo = EncodeDate(2024, 3, 31);
        // The rows come from the report's own reader, so both sides work on the same data. No
        // order is asked for here, since the timed query sorts by itself.
        ReadReportRows(range, {}, "", {}, "", [&](const TRepRow& row) {
            // The date is stored as a whole day number and the time in milliseconds, so comparing
            // and sorting work on integers.
            sqlite3_bind_int64(insert, 1, static_cast<int64_t>(row.Date));
            sqlite3_bind_int64(insert, 2, DateTimeToMs(row.Time));
            sqlite3_bind_int(insert, 3, row.Type);
            sqlite3_bind_double(insert, 4, row.Size);
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on
            // how long the row's strings live.
            sqlite3_bind_text(insert, 5, row.Name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, row.Artist.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 7, row.Category.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            // A stepped statement must be reset before it can take new values and run again.
            sqlite3_reset(insert);
        });
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~BenchMonth() { sqlite3_close(db); }

    ReportTestStation station;
    std::string templatePath;
    sqlite3* db = nullptr;
};

// A local static is built at the first call, which comes after main has created the QApplication;
// a global object would be built before main.
BenchMonth& Month()
{
    static BenchMonth month;
    return month;
}

// Covers the whole path from template to saved file. ExcelStart must come first, as BuildWorkbook
// writes into the open workbook, and ExcelRelease last, after that workbook has been saved.
void GeneralAirReportWorkbook(BenchMonth& month)
{
    TGeneralAirReport report;
    report.Range.DateFrom = EncodeDate(2024, 3, 1);
    report.Range.DateTo = EncodeDate(2024, 3, 31);
    const std::string out = (month.station.Folder("Bases") / "bench.xlsx").string();
    ExcelStart(1, "", month.templatePath, 3);
    report.BuildWorkbook();
    WriteXlsxFile(*ExcelWorkbook(), out);
    ExcelRelease();
}

// The same query, the same cell texts and numbers, straight into libxlsxwriter.
void SqliteAndXlsxwriter(BenchMonth& month)
{
    const std::string out = (month.station.Folder("Bases") / "baseline.xlsx").string();
    // Used only for KindText; its constructor already holds the built-in captions.
    const TGeneralAirReport captions;
    lxw_workbook* workbook = workbook_new(out.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* time = workbook_add_format(workbook);
    format_set_num_format(time, "[h]:mm:ss.0");
    lxw_format* length = workbook_add_format(workbook);
    format_set_num_format(length, "[mm]:ss.0");
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(month.db,
                       "SELECT FDate, FTime, FType, FSize, FName, FArtist, FCategory FROM rep "
                       "WHERE FDate >= ? "
                       "AND FDate <= ? ORDER BY FDate, FTime",
                       -1, &query, nullptr);
    sqlite3_bind_int64(query, 1, static_cast<int64_t>(EncodeDate(2024, 3, 1)));
    sqlite3_bind_int64(query, 2, static_cast<int64_t>(EncodeDate(2024, 3, 31)));
    lxw_row_t row = 3;
    // No stored day is -1, so the first row writes the two heading rows.
    int64_t day = -1;
    while (sqlite3_step(query) == SQLITE_ROW) {
        if (sqlite3_column_int64(query, 0) != day) {
            day = sqlite3_column_int64(query, 0);
            // Two short texts stand in for the title and header rows that the report puts above
            // each day.
            worksheet_write_string(sheet, row++, 0, "day", nullptr);
            worksheet_write_string(sheet, row++, 0, "header", nullptr);
        }
        // Milliseconds back to a fraction of a day, the unit of spreadsheet times: 6:00 is
        // 21,600,000 ms and gives 0.25.
        const double dayTime = sqlite3_column_int64(query, 1) / 86400000.0;
        const std::string timeText = DayTimeToText(4, dayTime);
        const double size = sqlite3_column_double(query, 3);
        const std::string sizeText = size > 0 ? DurationToText(6, size) : std::string();
        // The cells below get numbers, so these texts are otherwise unused. DoNotOptimize keeps
        // the compiler from dropping them, and the baseline pays for the same formatting as the
        // report's grid.
        benchmark::DoNotOptimize(timeText);
        benchmark::DoNotOptimize(sizeText);
        worksheet_write_number(sheet, row, 0, dayTime, time);
        // The text pointer is valid only until the next step or the finalize, so it is used within
        // this pass of the loop.
        worksheet_write_string(
            sheet, row, 1, reinterpret_cast<const char*>(sqlite3_column_text(query, 4)), nullptr);
        worksheet_write_string(
            sheet, row, 2, reinterpret_cast<const char*>(sqlite3_column_text(query, 5)), nullptr);
        worksheet_write_string(
            sheet, row, 3, reinterpret_cast<const char*>(sqlite3_column_text(query, 6)), nullptr);
        worksheet_write_string(sheet, row, 4,
                               captions.KindText(sqlite3_column_int(query, 2)).c_str(), nullptr);
        // Seconds become a fraction of a day: 90 s is 90 / 86400, about 0.00104, and shows as
        // 01:30.0. Without a length the cell stays unwritten.
        if (size > 0)
            worksheet_write_number(sheet, row, 5, size / 86400, length);
        ++row;
    }
    sqlite3_finalize(query);
    // Closing is what writes the file and frees the workbook with its sheet and formats, so the
    // baseline's time includes the saving, as the report's does.
    workbook_close(workbook);
}

void GeneralAirReportAgainstSqliteAndXlsxwriter(benchmark::State& state)
{
    // Fetched before any measuring, so filling the station and the database is not timed.
    BenchMonth& month = Month();
    // Warm against warm: both sides have read the month's rows once before the timed runs.
    GeneralAirReportWorkbook(month);
    SqliteAndXlsxwriter(month);
    RunAgainstAnchor(
        state, 2.0, [&month] { GeneralAirReportWorkbook(month); },
        [&month] { SqliteAndXlsxwriter(month); });
}
// With manual time the library takes the time reported to it instead of timing the loop, in which
// both sides run.
BENCHMARK(GeneralAirReportAgainstSqliteAndXlsxwriter)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 3))
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform when the QApplication is created, so this comes first. The 0 keeps a
    // value already set in the environment; otherwise the benchmark runs without a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
