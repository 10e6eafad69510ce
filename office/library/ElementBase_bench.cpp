// The jingle and bed pages over 10,000 elements each, against SQLite running the same
// statements on its own table of the same rows and columns (declared as the virtual table
// declares them, with the same collation), in the same iterations (the ratio counters,
// BenchRatio.h; goal: within 2 times):
//   page open   (warm against warm, and cold against cold: a first open of ours against a new
//               SQLite connection)
//               SELECT DISTINCT FGroup FROM <table> ORDER BY FGroup
//               SELECT * FROM <table> ORDER BY FName
//   one group   SELECT * FROM <table> WHERE FGroup = ? ORDER BY FName
// The page also makes an element of every row; SQLite's side only steps through the values.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "office/library/ElementBase.h"
#include "office/library/LibraryTables.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlFunctions.h"
#include "platform/testing/BenchApplication.h"
#include "platform/testing/BenchRatio.h"
#include "shared/media/BenchFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr int kRows = 10000;
constexpr double kGoal = 2;
constexpr char kColumns[] =
    "FGroup Char(40), FName Char(64), FPath Char(192), FStartVol SMALLINT, FEndVol SMALLINT, "
    "FStartTime TIME, "
    "FFadeInLen TIME, FFadeOutLen TIME, FMixOut TIME, FTime TIME, FMixIn TIME, FChkSize INTEGER, "
    "FNoAutoMix BOOLEAN, FReserved INTEGER, FHAmplif SMALLINT";

void Check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

std::string Group(int i)
{
    return "Группа " + std::to_string(i % 25);
}
std::string Name(int i)
{
    return "Джингл " + std::to_string(i);
}
std::string Path(int i)
{
    return "\\ГРУППА " + std::to_string(i % 25) + "\\ДЖИНГЛ " + std::to_string(i) + ".WAV";
}

// One station with filled Jingles and Underlays tables, and SQLite's own tables of the same rows.
struct ElementBases {
    BenchFolder folder;
    sqlite3* db = nullptr;

    ElementBases()
    {
        SetTableFolders({folder.file("").string(), folder.file("").string()});
        Check(db, sqlite3_open(folder.file("elements.sqlite").c_str(), &db));
        RegisterSqlFunctions(db);
        Check(db, sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr));
        const std::string columns =
            std::regex_replace(kColumns, std::regex(R"((Char\(\d+\)))"),
                               std::string("$1 COLLATE ") + Cp1251CollationName);
        for (int number : {kJinglesTable, kUnderlaysTable}) {
            CreateTable(LibraryTable(number), number);
            auto table = paradox::ParadoxTable::Open(ResolveTablePath(LibraryTable(number)));
            const size_t group = *table->FindField("FGroup"), name = *table->FindField("FName"),
                         path = *table->FindField("FPath"), time = *table->FindField("FTime");
            paradox::WriteStatement write(*table);
            for (int i = 0; i < kRows; ++i) {
                paradox::Record record(table->Fields().size());
                record[group] = paradox::Value::Text(Group(i));
                record[name] = paradox::Value::Text(Name(i));
                record[path] = paradox::Value::Text(Path(i));
                record[time] = paradox::Value::Integer(5000 + i % 20000);
                write.Append(record);
            }
            write.Commit();
            const std::string sqlName = number == kJinglesTable ? "Jingles" : "Underlays";
            Check(db, sqlite3_exec(db, ("CREATE TABLE " + sqlName + " (" + columns + ")").c_str(),
                                   nullptr, nullptr, nullptr));
            sqlite3_stmt* insert = nullptr;
            Check(db, sqlite3_prepare_v2(db,
                                         ("INSERT INTO " + sqlName +
                                          " (FGroup, FName, FPath, FTime) VALUES (?, ?, ?, ?)")
                                             .c_str(),
                                         -1, &insert, nullptr));
            Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
            for (int i = 0; i < kRows; ++i) {
                const std::string texts[] = {Group(i), Name(i), Path(i)};
                for (int n = 0; n < 3; ++n)
                    sqlite3_bind_text(insert, n + 1, texts[n].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 4, 5000 + i % 20000);
                Check(db, sqlite3_step(insert));
                sqlite3_reset(insert);
            }
            Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
            sqlite3_finalize(insert);
        }
    }
    ~ElementBases()
    {
        sqlite3_close(db);
        SetTableFolders({});
    }

    int64_t Run(const std::string& sql, const std::string* text = nullptr) { return RunOn(db, sql, text); }

    // The statements on a new connection of an empty page cache, as a first use reads them.
    int64_t RunCold(const std::vector<std::string>& statements)
    {
        sqlite3* cold = nullptr;
        Check(cold, sqlite3_open_v2(folder.file("elements.sqlite").c_str(), &cold, SQLITE_OPEN_READONLY, nullptr));
        RegisterSqlFunctions(cold);
        int64_t rows = 0;
        for (const std::string& sql : statements)
            rows += RunOn(cold, sql, nullptr);
        sqlite3_close(cold);
        return rows;
    }

    static int64_t RunOn(sqlite3* db, const std::string& sql, const std::string* text)
    {
        sqlite3_stmt* statement = nullptr;
        Check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr));
        if (text)
            sqlite3_bind_text(statement, 1, text->c_str(), -1, SQLITE_TRANSIENT);
        int64_t rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            ++rows;
        }
        sqlite3_finalize(statement);
        return rows;
    }
};

ElementBases& Bases()
{
    BenchApplication();
    static ElementBases bases;
    return bases;
}

const TElementBaseKind& KindOf(int64_t range)
{
    return range == 0 ? JingleBaseKind : BedBaseKind;
}
std::string SqlTable(int64_t range)
{
    return range == 0 ? "Jingles" : "Underlays";
}

void OpenPage(const TElementBase& base)
{
    benchmark::DoNotOptimize(base.LoadGroups().size());
    benchmark::DoNotOptimize(base.LoadElements("", "", esName).Elements.size());
}

std::vector<std::string> PageStatements(const std::string& table)
{
    return {"SELECT DISTINCT FGroup FROM " + table + " ORDER BY FGroup", "SELECT * FROM " + table + " ORDER BY FName"};
}

// Warm against warm: both sides have read the table once before the timed opens.
void BM_PageOpen(benchmark::State& state)
{
    ElementBases& bases = Bases();
    const TElementBase base(KindOf(state.range(0)));
    const std::vector<std::string> statements = PageStatements(SqlTable(state.range(0)));
    auto sqlite = [&] {
        for (const std::string& sql : statements)
            benchmark::DoNotOptimize(bases.Run(sql));
    };
    OpenPage(base);
    sqlite();
    RunAgainstAnchor(state, kGoal, [&] { OpenPage(base); }, sqlite);
}

// Cold against cold: ours on a new thread, whose database session has read nothing yet (as
// the page's first open in the program), SQLite on a new connection. The files are in the
// system's file cache for both.
void BM_PageColdOpen(benchmark::State& state)
{
    ElementBases& bases = Bases();
    const TElementBase base(KindOf(state.range(0)));
    const std::vector<std::string> statements = PageStatements(SqlTable(state.range(0)));
    RunAgainstAnchor(
        state, kGoal, [&] { std::thread([&] { OpenPage(base); }).join(); },
        [&] { benchmark::DoNotOptimize(bases.RunCold(statements)); });
}
BENCHMARK(BM_PageColdOpen)
    ->ArgName("bed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_PageOpen)
    ->ArgName("bed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_OneGroup(benchmark::State& state)
{
    ElementBases& bases = Bases();
    const TElementBase base(KindOf(state.range(0)));
    const std::string table = SqlTable(state.range(0));
    const std::string group = Group(7);
    RunAgainstAnchor(
        state, kGoal,
        [&] { benchmark::DoNotOptimize(base.LoadElements(group, "", esName).Elements.size()); },
        [&] {
            benchmark::DoNotOptimize(
                bases.Run("SELECT * FROM " + table + " WHERE FGroup = ? ORDER BY FName", &group));
        });
}
BENCHMARK(BM_OneGroup)
    ->ArgName("bed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
