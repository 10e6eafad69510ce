// The library browser over 80,000 BaseSong rows, each list against SQLite running the same
// statements the browser runs, on its own table of the same rows and columns (declared as the
// virtual table declares them, with the same collation and functions), in the same
// iterations (the ratio counters, BenchRatio.h; goal: within 2 times):
//   values      SELECT DISTINCT <column> FROM BaseSong ORDER BY <column> [DESC]
//   songs of one value
//               SELECT COUNT(*) FROM BaseSong WHERE <column> = ?
//               SELECT * FROM BaseSong WHERE <column> = ? ORDER BY FName COLLATE BINARY, rowid
//   title filter
//               SELECT COUNT(*) FROM BaseSong
//               SELECT * FROM BaseSong WHERE INSTR(UPPER(FName), ?) > 0
//                   ORDER BY FName COLLATE BINARY, rowid
//   first screen (both value lists with their counts and the first rows of the song list)
//               the two values statements, then for each list
//               SELECT <column>, COUNT(*) FROM BaseSong GROUP BY <column> COLLATE BINARY
//               SELECT rowid FROM BaseSong ORDER BY FName COLLATE BINARY, rowid LIMIT <rows>
//               SELECT * FROM BaseSong WHERE rowid = ? for each of those rows
// The browser also makes song cards and list items; SQLite's side only steps through the
// values. The first screen in a fresh process (BM_BrowserFirstScreenCold) and the whole
// list read and listed (BM_BrowserWholeList) are timed alone.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <regex>
#include <stdexcept>

#include <QListWidget>

#include "office/library/FrOrg.h"
#include "office/library/LibraryTables.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlFunctions.h"
#include "platform/testing/BenchApplication.h"
#include "platform/testing/BenchRatio.h"
#include "shared/Engine.h"
#include "shared/media/BenchFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr int kRows = 80000;
constexpr double kGoal = 2;

struct Row {
    std::string title, artist, category, style, path, dayPart;
    int64_t timeMs, dateAdd, year;  // the date mark is the date added, as the browser completes it
};

Row MakeRow(int i)
{
    return {"Песня " + std::to_string(i), "Исполнитель " + std::to_string(i % 2000),
            "Категория " + std::to_string(i % 20), "Стиль " + std::to_string(i % 30),
            "\\МУЗЫКА\\" + std::to_string(i % 2000) + "\\ПЕСНЯ " + std::to_string(i) + ".MP3", "*",
            120000 + (i % 180) * 1000, 44000 + i % 1000, 1950 + i % 60};
}

void Check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// One station with a filled BaseSong, and SQLite's own table of the same rows.
struct BrowserBase {
    BenchFolder folder;
    sqlite3* db = nullptr;

    BrowserBase()
    {
        SetTableFolders({folder.file("").string(), folder.file("").string()});
        for (int table : {kUseStyleTable, kBaseSongTable})
            CreateTable(LibraryTable(table), table);
        {
            auto table = paradox::ParadoxTable::Open(ResolveTablePath(LibraryTable(kBaseSongTable)));
            auto field = [&](const char* name) { return *table->FindField(name); };
            const size_t name = field("FName"), artist = field("FArtist"), category = field("FCategory"),
                         style = field("FStyle"), path = field("FPath"), dayPart = field("FDayPart"),
                         time = field("FTime"), dateAdd = field("FDateAdd"), year = field("FYoRelease"),
                         dateMark = field("FDateMark");
            paradox::WriteStatement write(*table);
            for (int i = 0; i < kRows; ++i) {
                const Row r = MakeRow(i);
                paradox::Record record(table->Fields().size());
                record[name] = paradox::Value::Text(r.title);
                record[artist] = paradox::Value::Text(r.artist);
                record[category] = paradox::Value::Text(r.category);
                record[style] = paradox::Value::Text(r.style);
                record[path] = paradox::Value::Text(r.path);
                record[dayPart] = paradox::Value::Text(r.dayPart);
                record[time] = paradox::Value::Integer(r.timeMs);
                record[dateAdd] = paradox::Value::Integer(r.dateAdd);
                record[dateMark] = paradox::Value::Integer(r.dateAdd);
                record[year] = paradox::Value::Integer(r.year);
                write.Append(record);
            }
            write.Commit();
        }
        Check(db, sqlite3_open(folder.file("songs.sqlite").c_str(), &db));
        RegisterSqlFunctions(db);
        // The table's pages stay in memory, as the browser's table does.
        Check(db, sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr));
        // Texts compare as the virtual table declares them.
        const std::string columns =
            std::regex_replace(BaseSongBenchColumns, std::regex(R"((Char\(\d+\)))"),
                               std::string("$1 COLLATE ") + Cp1251CollationName);
        Check(db, sqlite3_exec(db, ("CREATE TABLE BaseSong (" + columns + ")").c_str(), nullptr,
                               nullptr, nullptr));
        sqlite3_stmt* insert = nullptr;
        Check(db, sqlite3_prepare_v2(db,
                                     "INSERT INTO BaseSong (FName, FArtist, FCategory, FStyle, FPath, FDayPart, FTime, "
                                     "FDateAdd, FYoRelease, FDateMark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                     -1, &insert, nullptr));
        Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        for (int i = 0; i < kRows; ++i) {
            const Row r = MakeRow(i);
            int n = 1;
            for (const std::string* text : {&r.title, &r.artist, &r.category, &r.style, &r.path, &r.dayPart})
                sqlite3_bind_text(insert, n++, text->c_str(), -1, SQLITE_TRANSIENT);
            for (int64_t number : {r.timeMs, r.dateAdd, r.year, r.dateAdd})
                sqlite3_bind_int64(insert, n++, number);
            Check(db, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        sqlite3_finalize(insert);
    }
    ~BrowserBase()
    {
        sqlite3_close(db);
        SetTableFolders({});
    }

    // Steps through every row of the statement reading every column's value.
    int64_t Run(const std::string& sql, const std::string* text = nullptr, int64_t number = -1)
    {
        sqlite3_stmt* statement = nullptr;
        Check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
        if (text)
            sqlite3_bind_text(statement, 1, text->c_str(), -1, SQLITE_TRANSIENT);
        else if (number >= 0)
            sqlite3_bind_int64(statement, 1, number);
        int64_t rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_INTEGER:
                        benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
                        break;
                    case SQLITE_FLOAT:
                        benchmark::DoNotOptimize(sqlite3_column_double(statement, c));
                        break;
                    case SQLITE_TEXT:
                        benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                        break;
                    default:
                        break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }
};

BrowserBase& Base()
{
    BenchApplication();
    static BrowserBase base;
    return base;
}

// Opens the browser (and reads the whole list when asked); closing is not timed.
double OpenBrowser(bool wholeList)
{
    TOrgFrame frame;
    const auto start = std::chrono::steady_clock::now();
    frame.Init();
    if (wholeList)
        frame.CompleteSongList();
    benchmark::DoNotOptimize(frame.ListSong->count());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frame.FormClose();
    return seconds;
}

// The first screen in a fresh process: its memory not yet faulted in, nothing read before.
// Registered first, so that a whole run measures it before any other benchmark of the browser.
void BM_BrowserFirstScreenCold(benchmark::State& state)
{
    Base();
    for (auto _ : state)
        state.SetIterationTime(OpenBrowser(false));
}
BENCHMARK(BM_BrowserFirstScreenCold)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

std::string ColumnOf(int code)
{
    std::string column;
    SongFieldName(code, column);
    return column;
}

bool Descending(int code)
{
    return code == sfDateAdded || code == sfReleaseYear;
}

std::string ValuesStatement(int code)
{
    const std::string column = ColumnOf(code);
    return "SELECT DISTINCT " + column + " FROM BaseSong ORDER BY " + column +
           (Descending(code) ? " DESC" : "");
}

// A list's benchmark for the category, artist, style, date added and release year fields.
void ForListFields(benchmark::internal::Benchmark* registered)
{
    registered->Unit(benchmark::kMillisecond)->UseManualTime();
    for (int code : {sfCategory, sfArtist, sfStyle, sfDateAdded, sfReleaseYear})
        registered->Arg(code);
}

void BM_Values(benchmark::State& state)
{
    BrowserBase& base = Base();
    const int code = static_cast<int>(state.range(0));
    RunAgainstAnchor(
        state, kGoal,
        [&] { benchmark::DoNotOptimize(LoadBrowserValues(code, std::nullopt).size()); },
        [&] { benchmark::DoNotOptimize(base.Run(ValuesStatement(code))); });
}
BENCHMARK(BM_Values)->Apply(ForListFields);

// The songs of one value of the field (the first of its value list).
void BM_SongsOfValue(benchmark::State& state)
{
    BrowserBase& base = Base();
    const int code = static_cast<int>(state.range(0));
    const TBrowserValue value = LoadBrowserValues(code, std::nullopt).front();
    const TBrowserFilter filter{code, value};
    const std::string where = " FROM BaseSong WHERE " + ColumnOf(code) + " = ?";
    const bool numeric = Descending(code);
    const auto run = [&](const std::string& sql) {
        return numeric ? base.Run(sql, nullptr, static_cast<int64_t>(value.Number))
                       : base.Run(sql, &value.Text);
    };
    size_t songs = 0;
    int64_t rows = 0;
    RunAgainstAnchor(
        state, kGoal,
        [&] {
            songs =
                LoadBrowserSongs(filter, std::nullopt, "", 0, nullptr, 0, nullptr, 0).Songs.size();
        },
        [&] {
            benchmark::DoNotOptimize(run("SELECT COUNT(*)" + where));
            rows = run("SELECT *" + where + " ORDER BY FName COLLATE BINARY, rowid");
        });
    if (static_cast<int64_t>(songs) != rows)
        state.SkipWithError("the two sides found different songs");
    state.counters["songs"] = static_cast<double>(songs);
}
BENCHMARK(BM_SongsOfValue)->Apply(ForListFields);

// The whole base with a title filter.
void BM_TitleFilter(benchmark::State& state)
{
    BrowserBase& base = Base();
    const std::string typed = "песня 12";
    const std::string upper = UpperText(typed);
    size_t songs = 0;
    int64_t rows = 0;
    RunAgainstAnchor(
        state, kGoal,
        [&] {
            songs = LoadBrowserSongs(std::nullopt, std::nullopt, typed, 0, nullptr, 0, nullptr, 0)
                        .Songs.size();
        },
        [&] {
            benchmark::DoNotOptimize(base.Run("SELECT COUNT(*) FROM BaseSong"));
            rows = base.Run(
                "SELECT * FROM BaseSong WHERE INSTR(UPPER(FName), ?) > 0 ORDER BY FName COLLATE "
                "BINARY, rowid",
                &upper);
        });
    if (static_cast<int64_t>(songs) != rows)
        state.SkipWithError("the two sides found different songs");
    state.counters["songs"] = static_cast<double>(songs);
}
BENCHMARK(BM_TitleFilter)->Unit(benchmark::kMillisecond)->UseManualTime();

// The first screen of a later opening: category and artist values with their counts, and
// the first rows of the songs in title order, listed.
void BM_FirstScreen(benchmark::State& state)
{
    BrowserBase& base = Base();
    const int rows = [] {
        TOrgFrame frame;
        return frame.FirstScreenRows();
    }();
    auto anchor = [&] {
        for (int code : {sfCategory, sfArtist})
            benchmark::DoNotOptimize(base.Run(ValuesStatement(code)));
        for (int code : {sfCategory, sfArtist})
            benchmark::DoNotOptimize(base.Run("SELECT " + ColumnOf(code) +
                                              ", COUNT(*) FROM BaseSong GROUP BY " +
                                              ColumnOf(code) + " COLLATE BINARY"));
        sqlite3_stmt* ids = nullptr;
        Check(base.db,
              sqlite3_prepare_v2(
                  base.db,
                  ("SELECT rowid FROM BaseSong ORDER BY FName COLLATE BINARY, rowid LIMIT " +
                   std::to_string(rows))
                      .c_str(),
                  -1, &ids, nullptr));
        while (sqlite3_step(ids) == SQLITE_ROW)
            benchmark::DoNotOptimize(base.Run("SELECT * FROM BaseSong WHERE rowid = ?", nullptr,
                                              sqlite3_column_int64(ids, 0)));
        sqlite3_finalize(ids);
    };
    // Warm against warm: both sides have read the table once before the timed openings (the
    // first, cold, is BM_BrowserFirstScreenCold's).
    OpenBrowser(false);
    anchor();
    RunAgainstAnchor(
        state, kGoal, [&] { return OpenBrowser(false); }, anchor);
}
BENCHMARK(BM_FirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime();

// The first screen and then the whole base read and listed (what the idle steps do).
void BM_BrowserWholeList(benchmark::State& state)
{
    Base();
    for (auto _ : state)
        state.SetIterationTime(OpenBrowser(true));
}
BENCHMARK(BM_BrowserWholeList)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
