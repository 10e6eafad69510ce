// The library browser over 50,000 BaseSong rows: each field's value list, the songs of one
// value and of the whole base through the SQL layer, against the same queries run by SQLite
// on its own table of the same rows in the same run (goal: within 3 times); and the first
// screen of the browser (values, counts and the first rows of the song list, the rest being
// read in idle steps afterwards) against the bare query of every row (goal: within 3 times),
// in a fresh process (its first run: BM_BrowserFirstScreenCold) and warm.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>

#include <QApplication>
#include <QListWidget>

#include "office/library/FrOrg.h"
#include "office/library/LibraryTables.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "shared/media/BenchFolder.h"

namespace {

constexpr int kRows = 50000;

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
        Check(db, sqlite3_exec(db, ("CREATE TABLE BaseSong (" + std::string(BaseSongBenchColumns) + ")").c_str(),
                               nullptr, nullptr, nullptr));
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

    // Steps through every row of the statement reading every column, as the browser reads them.
    int64_t Run(const std::string& sql, const std::string* parameter = nullptr, int64_t number = -1)
    {
        sqlite3_stmt* statement = nullptr;
        Check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
        if (parameter)
            sqlite3_bind_text(statement, 1, parameter->c_str(), -1, SQLITE_TRANSIENT);
        else if (number >= 0)
            sqlite3_bind_int64(statement, 1, number);
        int64_t rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }
};

BrowserBase& Base()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    static BrowserBase base;
    return base;
}

// The first screen in a fresh process: its memory not yet faulted in, nothing read before.
// Registered first, so that a whole run measures it before any other benchmark of the browser.
// Opens the browser (and reads the whole list when asked) in each run; closing is not timed.
void RunBrowser(benchmark::State& state, bool wholeList)
{
    Base();
    for (auto _ : state) {
        TOrgFrame frame;
        frame.Init();
        if (wholeList)
            frame.CompleteSongList();
        benchmark::DoNotOptimize(frame.ListSong->count());
        state.PauseTiming();
        frame.FormClose();
        state.ResumeTiming();
    }
}

void BM_BrowserFirstScreenCold(benchmark::State& state) { RunBrowser(state, false); }
BENCHMARK(BM_BrowserFirstScreenCold)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string ColumnOf(int code)
{
    std::string column;
    SongFieldName(code, column);
    return column;
}

void BM_BrowserValues(benchmark::State& state)
{
    Base();
    const int code = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadBrowserValues(code, std::nullopt).size());
}
BENCHMARK(BM_BrowserValues)->Unit(benchmark::kMillisecond)->DenseRange(0, 0)->Arg(sfArtist)->Arg(sfStyle)
    ->Arg(sfDateAdded)->Arg(sfReleaseYear);

void BM_SqliteValues(benchmark::State& state)
{
    BrowserBase& base = Base();
    const std::string column = ColumnOf(static_cast<int>(state.range(0)));
    const bool descending = state.range(0) == sfDateAdded || state.range(0) == sfReleaseYear;
    for (auto _ : state)
        benchmark::DoNotOptimize(base.Run("SELECT DISTINCT " + column + " FROM BaseSong ORDER BY " + column +
                                          (descending ? " DESC" : "")));
}
BENCHMARK(BM_SqliteValues)->Unit(benchmark::kMillisecond)->DenseRange(0, 0)->Arg(sfArtist)->Arg(sfStyle)
    ->Arg(sfDateAdded)->Arg(sfReleaseYear);

// The songs of one value of the field (the first of its value list).
void BM_BrowserSongsOfValue(benchmark::State& state)
{
    Base();
    const int code = static_cast<int>(state.range(0));
    const TBrowserFilter filter{code, LoadBrowserValues(code, std::nullopt).front()};
    size_t songs = 0;
    for (auto _ : state)
        songs = LoadBrowserSongs(filter, std::nullopt, "", 0, nullptr, 0, nullptr, 0).Songs.size();
    state.counters["songs"] = static_cast<double>(songs);
}
BENCHMARK(BM_BrowserSongsOfValue)->Unit(benchmark::kMillisecond)->DenseRange(0, 0)->Arg(sfArtist)->Arg(sfStyle)
    ->Arg(sfDateAdded)->Arg(sfReleaseYear);

void BM_SqliteSongsOfValue(benchmark::State& state)
{
    BrowserBase& base = Base();
    const int code = static_cast<int>(state.range(0));
    const TBrowserValue value = LoadBrowserValues(code, std::nullopt).front();
    const std::string sql = "SELECT * FROM BaseSong WHERE " + ColumnOf(code) + " = ?";
    const bool numeric = code == sfDateAdded || code == sfReleaseYear;
    int64_t rows = 0;
    for (auto _ : state)
        rows = numeric ? base.Run(sql, nullptr, static_cast<int64_t>(value.Number)) : base.Run(sql, &value.Text);
    state.counters["songs"] = static_cast<double>(rows);
}
BENCHMARK(BM_SqliteSongsOfValue)->Unit(benchmark::kMillisecond)->DenseRange(0, 0)->Arg(sfArtist)->Arg(sfStyle)
    ->Arg(sfDateAdded)->Arg(sfReleaseYear);

// The whole base with a title filter (the filter runs on the loaded cards).
void BM_BrowserTitleFilter(benchmark::State& state)
{
    Base();
    size_t songs = 0;
    for (auto _ : state)
        songs = LoadBrowserSongs(std::nullopt, std::nullopt, "песня 12", 0, nullptr, 0, nullptr, 0).Songs.size();
    state.counters["songs"] = static_cast<double>(songs);
}
BENCHMARK(BM_BrowserTitleFilter)->Unit(benchmark::kMillisecond);

void BM_SqliteTitleFilter(benchmark::State& state)
{
    BrowserBase& base = Base();
    // SQLite's own LIKE folds Latin letters only: the pattern keeps the titles' case.
    const std::string filter = "%Песня 12%";
    int64_t rows = 0;
    for (auto _ : state)
        rows = base.Run("SELECT * FROM BaseSong WHERE FName LIKE ?", &filter);
    state.counters["songs"] = static_cast<double>(rows);
}
BENCHMARK(BM_SqliteTitleFilter)->Unit(benchmark::kMillisecond);

// The first screen: both value lists with their counts and the first rows of the songs in
// the title order, listed.
void BM_BrowserFirstScreen(benchmark::State& state) { RunBrowser(state, false); }
BENCHMARK(BM_BrowserFirstScreen)->Unit(benchmark::kMillisecond);

// The first screen and then the whole base read and listed (what the idle steps do).
void BM_BrowserWholeList(benchmark::State& state) { RunBrowser(state, true); }
BENCHMARK(BM_BrowserWholeList)->Unit(benchmark::kMillisecond);

void BM_SqliteBareQuery(benchmark::State& state)
{
    BrowserBase& base = Base();
    for (auto _ : state)
        benchmark::DoNotOptimize(base.Run("SELECT * FROM BaseSong"));
}
BENCHMARK(BM_SqliteBareQuery)->Unit(benchmark::kMillisecond);

}  // namespace
