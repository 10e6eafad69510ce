// Each benchmark runs the same work on a Paradox table through our SQL front and on an
// on-disk SQLite table holding the same rows, in the same run, so their ratio can be read
// off directly (the ratio counters, BenchRatio.h):
//   (a) SELECT with WHERE and ORDER BY over 80,000 rows shaped like BaseSong, 2,000 and 51,200
//       rows back (goal: within 1.2 times SQLite);
//   (a') the same over 80,000 narrow rows (four columns), 3, 25, 64 and 100 % of them back, where
//       the per-row cost of our virtual table is not hidden behind the wide rows' common cost
//       (goal: on par);
//   (b) 10,000 single-row INSERT statements into a report table (SQLite: rollback journal) on
//       tmpfs (goal: within 1.5 times) and on disk (on par), and the same rows through a table
//       object's Append and Post;
//   (c) opening an 80,000-row table and walking it (TTable against stepping SELECT *) with the
//       table already read by the thread against SQLite's cached pages (warm, no goal), and the
//       first opening cold against cold, each in a fresh process, against SQLite on a new
//       connection (shown without a goal, see BM_C_FirstOpen).

#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/testing/BenchRatio.h"

namespace {

// The smoke run with the tests works on a tenth of the rows and a fiftieth of the inserts.
const int SongRows = bench_ratio::SmokeOr(8000, 80000);
const int ReportInserts = bench_ratio::SmokeOr(200, 10000);

struct Column {
    const char* name;
    const char* type;  // as CREATE TABLE writes it
};

// BaseSong's 37 columns.
const std::vector<Column>& SongColumns()
{
    static const std::vector<Column> columns = {
        {"FName", "Char(64)"},     {"FArtist", "Char(64)"},  {"FStyle", "Char(32)"},    {"FMood", "Char(32)"},
        {"FTemp", "Char(32)"},     {"FPath", "char(192)"},   {"FTime", "TIME"},         {"FStartVol", "SMALLINT"},
        {"FEndVol", "SMALLINT"},   {"FIntro", "TIME"},       {"FOutro", "TIME"},        {"FProtect", "TIME"},
        {"FStartTime", "TIME"},    {"FChkSize", "INTEGER"},  {"FAbort", "TIME"},        {"FFadeInLen", "TIME"},
        {"FFadeOutLen", "TIME"},   {"FMixOut", "TIME"},      {"FDateAdd", "DATE"},      {"FRotate", "INTEGER"},
        {"FLanguage", "Char(32)"}, {"FCategory", "Char(40)"}, {"FSlipping", "INTEGER"}, {"FSex", "Char(32)"},
        {"FNoAutoMix", "Boolean"}, {"FDateUsed", "DATE"},    {"FHourUsed", "SMALLINT"}, {"FDayPart", "Char(32)"},
        {"FMixIn", "TIME"},        {"FSlipDate", "DATE"},    {"FAuthorM", "Char(64)"},  {"FAuthorT", "Char(64)"},
        {"FSource", "Char(40)"},   {"FIDGrpArt", "INTEGER"}, {"FHAmplif", "SMALLINT"},  {"FDateMark", "DATE"},
        {"FYoRelease", "SMALLINT"}};
    return columns;
}

const std::vector<Column>& ReportColumns()
{
    static const std::vector<Column> columns = {
        {"FDate", "DATE"},         {"FTime", "TIME"},         {"FType", "SMALLINT"},    {"FSize", "FLOAT"},
        {"FName", "Char(64)"},     {"FArtist", "Char(64)"},   {"FAlbum", "Char(40)"},   {"FCategory", "Char(40)"},
        {"FStyle", "Char(40)"},    {"FMood", "Char(40)"},     {"FSex", "Char(40)"},     {"FLanguage", "Char(40)"}};
    return columns;
}

std::string CreateStatement(const std::string& table, const std::vector<Column>& columns)
{
    std::string sql = "CREATE TABLE " + table + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += std::string(i ? ", " : "") + columns[i].name + " " + columns[i].type;
    return sql + ")";
}

// One song row with texts of realistic length, Cyrillic included.
std::vector<SqlValue> SongRow(int i)
{
    std::vector<SqlValue> row;
    for (const Column& c : SongColumns()) {
        std::string type = c.type;
        std::string name = c.name;
        if (name == "FName")
            row.emplace_back("Песня номер " + std::to_string(i * 7919 % SongRows));
        else if (name == "FArtist")
            row.emplace_back("Исполнитель " + std::to_string(i % 997));
        else if (name == "FCategory")
            row.emplace_back("Категория " + std::to_string(i % 20));
        else if (name == "FPath")
            row.emplace_back("\\MUSIC\\ROCK\\ARTIST" + std::to_string(i % 997) + "\\SONG" + std::to_string(i) + ".MP3");
        else if (type.find("har") != std::string::npos)
            row.emplace_back(i % 3 ? std::string("Pop") : std::string());
        else if (type == "TIME")
            row.emplace_back(int64_t{180000 + i % 60000});
        else if (type == "DATE")
            row.emplace_back(int64_t{44000 + i % 1000});
        else if (type == "Boolean")
            row.emplace_back(int64_t{i % 2});
        else
            row.emplace_back(int64_t{i % 100});
    }
    return row;
}

std::string MakeTempFolder(const std::filesystem::path& parent)
{
    std::string pattern = (parent / "zm_sql_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

struct Folder {
    explicit Folder(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : path(MakeTempFolder(parent))
    {}
    std::filesystem::path path;
    ~Folder() { std::filesystem::remove_all(path); }
};

void Check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void Bind(sqlite3_stmt* s, int index, const SqlValue& v)
{
    if (const auto* i = std::get_if<int64_t>(&v))
        sqlite3_bind_int64(s, index, *i);
    else if (const auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(s, index, *d);
    else if (const auto* t = std::get_if<std::string>(&v))
        sqlite3_bind_text(s, index, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(s, index);
}

// Runs a prepared INSERT with the row's values.
void InsertRow(sqlite3* db, sqlite3_stmt* s, const std::vector<SqlValue>& row)
{
    for (size_t c = 0; c < row.size(); ++c)
        Bind(s, static_cast<int>(c + 1), row[c]);
    Check(db, sqlite3_step(s));
    sqlite3_reset(s);
}

// The same 80,000 songs as a Paradox table and as a SQLite table.
struct SongTables {
    Folder folder;
    std::filesystem::path paradoxFile = folder.path / "BaseSong.db";
    std::filesystem::path sqliteFile = folder.path / "songs.sqlite";
    sqlite3* db = nullptr;

    SongTables()
    {
        {
            TQuery create;
            create.SQL.Add(CreateStatement("\"" + paradoxFile.string() + "\"", SongColumns()));
            create.ExecSQL();
        }
        auto table = paradox::ParadoxTable::Open(paradoxFile);
        {
            paradox::WriteStatement write(*table);
            for (int i = 0; i < SongRows; ++i) {
                paradox::Record record;
                for (const SqlValue& v : SongRow(i)) {
                    if (const auto* n = std::get_if<int64_t>(&v))
                        record.push_back(paradox::Value::Integer(*n));
                    else
                        record.push_back(paradox::Value::Text(std::get<std::string>(v)));
                }
                write.Append(record);
            }
            write.Commit();
        }
        Check(db, sqlite3_open(sqliteFile.c_str(), &db));
        // The table's pages stay in memory, as the session holds our table.
        Check(db, sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr));
        Check(db, sqlite3_exec(db, CreateStatement("BaseSong", SongColumns()).c_str(), nullptr, nullptr, nullptr));
        Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        std::string insert = "INSERT INTO BaseSong VALUES (";
        for (size_t i = 0; i < SongColumns().size(); ++i)
            insert += i ? ",?" : "?";
        insert += ")";
        sqlite3_stmt* s = nullptr;
        Check(db, sqlite3_prepare_v2(db, insert.c_str(), -1, &s, nullptr));
        for (int i = 0; i < SongRows; ++i)
            InsertRow(db, s, SongRow(i));
        sqlite3_finalize(s);
        Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    ~SongTables() { sqlite3_close(db); }
};

SongTables& Songs()
{
    static SongTables tables;
    return tables;
}

// Both sides read every column of every row of the result into values.
std::vector<std::vector<SqlValue>> StepAll(sqlite3* db, sqlite3_stmt* s)
{
    std::vector<std::vector<SqlValue>> rows;
    int columns = sqlite3_column_count(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::vector<SqlValue> row;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: row.emplace_back(static_cast<int64_t>(sqlite3_column_int64(s, c))); break;
            case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(s, c)); break;
            case SQLITE_TEXT:
                row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                             static_cast<size_t>(sqlite3_column_bytes(s, c))));
                break;
            default: row.emplace_back(); break;
            }
        }
        rows.push_back(std::move(row));
    }
    Check(db, rc);
    return rows;
}

// The WHERE and ORDER BY of the two widths: 2,000 and 51,200 of the 80,000 rows come back.
struct SelectShape {
    const char* where;
    bool byCategory;
    int64_t usedBefore;
};

SelectShape ShapeOf(int64_t rowsBack)
{
    if (rowsBack == 2000)
        return {" WHERE FCategory = :cat AND FDateUsed < :used ORDER BY FArtist, FName DESC", true,
                44500};
    return {" WHERE FDateUsed < :used ORDER BY FArtist, FName DESC", false, 44640};
}

// (a) Both sides read every column of every row of the result into values.
void BM_A_Select(benchmark::State& state)
{
    SongTables& songs = Songs();
    const SelectShape shape = ShapeOf(state.range(0));
    size_t ours = 0, theirs = 0;
    // The session keeps the table open between statements, as in the programs; its first
    // reading of the file is (c)'s subject, not this one's.
    {
        TQuery warm;
        warm.SQL.Add("SELECT COUNT(*) FROM \"" + songs.paradoxFile.string() + "\"");
        warm.Open();
    }
    RunAgainstAnchor(
        state, 1.2,
        [&] {
            TQuery q;
            q.SQL.Add("SELECT * FROM \"" + songs.paradoxFile.string() + "\"");
            q.SQL.Add(shape.where);
            if (shape.byCategory)
                q.ParamByName("cat").SetAsString("Категория 7");
            q.ParamByName("used").SetAsDate(static_cast<double>(shape.usedBefore));
            q.Open();
            ours = static_cast<size_t>(q.RecordCount());
        },
        [&] {
            sqlite3_stmt* s = nullptr;
            std::string sql = std::string("SELECT * FROM BaseSong") + shape.where;
            Check(songs.db, sqlite3_prepare_v2(songs.db, sql.c_str(), -1, &s, nullptr));
            int index = 1;
            if (shape.byCategory)
                sqlite3_bind_text(s, index++, "Категория 7", -1, SQLITE_STATIC);
            sqlite3_bind_int64(s, index, shape.usedBefore);
            theirs = StepAll(songs.db, s).size();
            sqlite3_finalize(s);
        });
    if (ours != theirs)
        state.SkipWithError("the two sides found different rows");
    state.counters["rows"] = static_cast<double>(ours);
}

const std::vector<Column>& NarrowColumns()
{
    static const std::vector<Column> columns = {
        {"FName", "Char(40)"}, {"FArtist", "Char(40)"}, {"FDateUsed", "DATE"}, {"FRotate", "INTEGER"}};
    return columns;
}

std::vector<SqlValue> NarrowRow(int i)
{
    return {std::string("Песня номер ") + std::to_string(i * 7919 % SongRows),
            std::string("Исполнитель ") + std::to_string(i % 997), int64_t{44000 + i % 1000}, int64_t{i % 100}};
}

// The narrow table in both forms, made once.
struct NarrowTables {
    Folder folder;
    std::filesystem::path paradoxFile = folder.path / "Narrow.db";
    sqlite3* db = nullptr;

    NarrowTables()
    {
        {
            TQuery create;
            create.SQL.Add(CreateStatement("\"" + paradoxFile.string() + "\"", NarrowColumns()));
            create.ExecSQL();
        }
        auto table = paradox::ParadoxTable::Open(paradoxFile);
        {
            paradox::WriteStatement write(*table);
            for (int i = 0; i < SongRows; ++i) {
                const std::vector<SqlValue> row = NarrowRow(i);
                write.Append({paradox::Value::Text(std::get<std::string>(row[0])),
                              paradox::Value::Text(std::get<std::string>(row[1])),
                              paradox::Value::Integer(std::get<int64_t>(row[2])),
                              paradox::Value::Integer(std::get<int64_t>(row[3]))});
            }
            write.Commit();
        }
        Check(db, sqlite3_open((folder.path / "narrow.sqlite").c_str(), &db));
        Check(db, sqlite3_exec(db, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr));
        Check(db, sqlite3_exec(db, CreateStatement("Narrow", NarrowColumns()).c_str(), nullptr, nullptr, nullptr));
        Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
        sqlite3_stmt* s = nullptr;
        Check(db, sqlite3_prepare_v2(db, "INSERT INTO Narrow VALUES (?,?,?,?)", -1, &s, nullptr));
        for (int i = 0; i < SongRows; ++i)
            InsertRow(db, s, NarrowRow(i));
        sqlite3_finalize(s);
        Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    ~NarrowTables() { sqlite3_close(db); }
};

// (a') The argument is the share of the rows back, in per cent.
void BM_A_SelectNarrow(benchmark::State& state)
{
    static NarrowTables narrow;
    const int64_t usedBefore = 44000 + state.range(0) * 10;
    const char* where = " WHERE FDateUsed < :used ORDER BY FArtist, FName DESC";
    size_t ours = 0, theirs = 0;
    {
        TQuery warm;
        warm.SQL.Add("SELECT COUNT(*) FROM \"" + narrow.paradoxFile.string() + "\"");
        warm.Open();
    }
    RunAgainstAnchor(
        state, 1.0,
        [&] {
            TQuery q;
            q.SQL.Add("SELECT * FROM \"" + narrow.paradoxFile.string() + "\"");
            q.SQL.Add(where);
            q.ParamByName("used").SetAsDate(static_cast<double>(usedBefore));
            q.Open();
            ours = static_cast<size_t>(q.RecordCount());
        },
        [&] {
            sqlite3_stmt* s = nullptr;
            std::string sql = std::string("SELECT * FROM Narrow") + where;
            Check(narrow.db, sqlite3_prepare_v2(narrow.db, sql.c_str(), -1, &s, nullptr));
            sqlite3_bind_int64(s, 1, usedBefore);
            theirs = StepAll(narrow.db, s).size();
            sqlite3_finalize(s);
        });
    if (ours != theirs)
        state.SkipWithError("the two sides found different rows");
    state.counters["rows"] = static_cast<double>(ours);
}

std::vector<SqlValue> ReportRow(int i)
{
    return {int64_t{45000 + i / 1000}, int64_t{i * 1000 % 86400000}, int64_t{i % 35}, 180.5,
            std::string("Песня ") + std::to_string(i), std::string("Исполнитель ") + std::to_string(i % 300),
            std::string("Альбом"), std::string("Категория"), std::string("Pop"), std::string("Веселый"),
            std::string("Группа"), std::string("Русский")};
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool OnTmpfs(const std::filesystem::path& folder)
{
    struct statfs info {};
    return ::statfs(folder.c_str(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

// A folder on disk for the temporary tables: the temporary folder, unless it is kept in
// memory (as on systems that mount /tmp as tmpfs), else the working folder.
std::filesystem::path DiskFolder()
{
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    return OnTmpfs(temporary) ? std::filesystem::current_path() : temporary;
}

// (b) Each round writes a new table, so rounds do not grow one file; making the table is not
// timed. Argument 0: a folder on tmpfs (/dev/shm), where syncing costs nothing; 1: on disk.
void BM_B_Insert(benchmark::State& state)
{
    const std::filesystem::path parent = state.range(0) == 0 ? "/dev/shm" : DiskFolder();
    if (state.range(0) != 0 && OnTmpfs(parent)) {
        state.SkipWithError("no folder on disk for the tables");
        return;
    }
    Folder folder(parent);
    int round = 0, anchorRound = 0;
    const char* names[] = {"d", "t", "ty", "sz", "n", "a", "al", "c", "st", "m", "sx", "l"};
    RunAgainstAnchor(
        state, state.range(0) == 0 ? 1.5 : 1.0,
        [&] {
            std::string table =
                "\"" + (folder.path / ("Rep_" + std::to_string(++round) + ".db")).string() + "\"";
            {
                TQuery create;
                create.SQL.Add(CreateStatement(table, ReportColumns()));
                create.ExecSQL();
            }
            TQuery q;
            q.SQL.Add("INSERT INTO " + table);
            q.SQL.Add(
                "(FDate,FTime,FType,FSize,FName,FArtist,FAlbum,FCategory,FStyle,FMood,FSex,"
                "FLanguage)");
            q.SQL.Add("VALUES (:d,:t,:ty,:sz,:n,:a,:al,:c,:st,:m,:sx,:l)");
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < ReportInserts; ++i) {
                std::vector<SqlValue> row = ReportRow(i);
                q.ParamByName(names[0]).SetAsInteger(std::get<int64_t>(row[0]));
                q.ParamByName(names[1]).SetAsInteger(std::get<int64_t>(row[1]));
                q.ParamByName(names[2]).SetAsInteger(std::get<int64_t>(row[2]));
                q.ParamByName(names[3]).SetAsFloat(std::get<double>(row[3]));
                for (size_t c = 4; c < 12; ++c)
                    q.ParamByName(names[c]).SetAsString(std::get<std::string>(row[c]));
                q.ExecSQL();
            }
            return SecondsSince(start);
        },
        [&] {
            sqlite3* db = nullptr;
            Check(db,
                  sqlite3_open(
                      (folder.path / ("rep" + std::to_string(++anchorRound) + ".sqlite")).c_str(),
                      &db));
            Check(db, sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr));
            Check(db, sqlite3_exec(db, CreateStatement("Rep_2412", ReportColumns()).c_str(),
                                   nullptr, nullptr, nullptr));
            sqlite3_stmt* s = nullptr;
            Check(db,
                  sqlite3_prepare_v2(db, "INSERT INTO Rep_2412 VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                                     -1, &s, nullptr));
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < ReportInserts; ++i)
                InsertRow(db, s, ReportRow(i));
            const double seconds = SecondsSince(start);
            sqlite3_finalize(s);
            sqlite3_close(db);
            return seconds;
        });
}

// The same rows through a table object: Append, set the fields, Post, one statement each.
void BM_B_AppendPost_Paradox(benchmark::State& state)
{
    Folder folder;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = (folder.path / ("Post_" + std::to_string(++round) + ".db")).string();
        {
            TQuery create;
            create.SQL.Add(CreateStatement("\"" + path + "\"", ReportColumns()));
            create.ExecSQL();
        }
        TTable table;
        table.TableName = path;
        table.Open();
        state.ResumeTiming();
        for (int i = 0; i < ReportInserts; ++i) {
            std::vector<SqlValue> row = ReportRow(i);
            table.Append();
            table.Fields(0).SetAsInteger(std::get<int64_t>(row[0]));
            table.Fields(1).SetAsInteger(std::get<int64_t>(row[1]));
            table.Fields(2).SetAsInteger(std::get<int64_t>(row[2]));
            table.Fields(3).SetAsFloat(std::get<double>(row[3]));
            for (int c = 4; c < 12; ++c)
                table.Fields(c).SetAsString(std::get<std::string>(row[size_t(c)]));
            table.Post();
        }
    }
}

// A later opening and walk, warm against warm: the thread's table already read (later
// openings share what was read until the file changes) against the session's SQLite
// connection, its pages in its cache, both reading the same three columns of every row.
// Shown without a goal.
void BM_C_Walk(benchmark::State& state)
{
    SongTables& songs = Songs();
    {
        TTable warm;
        warm.TableName = songs.paradoxFile.string();
        warm.Open();
    }
    RunAgainstAnchor(
        state, 0,
        [&] {
            TTable t;
            t.TableName = songs.paradoxFile.string();
            t.Open();
            TField& name = t.FieldByName("FName");
            TField& path = t.FieldByName("FPath");
            TField& time = t.FieldByName("FTime");
            size_t bytes = 0;
            for (t.First(); !t.Eof(); t.Next())
                bytes += name.AsString().size() + path.AsString().size() + static_cast<size_t>(time.AsDateTime() > 0);
            benchmark::DoNotOptimize(bytes);
        },
        [&] {
            sqlite3_stmt* s = nullptr;
            Check(songs.db,
                  sqlite3_prepare_v2(songs.db, "SELECT * FROM BaseSong", -1, &s, nullptr));
            size_t bytes = 0;
            auto text = [&](int c) {
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                   static_cast<size_t>(sqlite3_column_bytes(s, c)));
            };
            while (sqlite3_step(s) == SQLITE_ROW)
                bytes += text(0).size() + text(5).size() +
                         static_cast<size_t>(sqlite3_column_int64(s, 6) > 0);
            sqlite3_finalize(s);
            benchmark::DoNotOptimize(bytes);
        });
}

// Copies of the two files this process never opens, so that no table it has read is
// shared with the child processes that open them.
struct UnopenedCopies {
    Folder folder;
    std::filesystem::path paradoxFile = folder.path / "BaseSong.db";
    std::filesystem::path sqliteFile = folder.path / "songs.sqlite";

    explicit UnopenedCopies(const SongTables& songs)
    {
        std::filesystem::copy_file(songs.paradoxFile, paradoxFile);
        std::filesystem::copy_file(songs.sqliteFile, sqliteFile);
    }
};

// A first opening, cold against cold: each measured opening runs in a process of its own
// forked for it, which has never read the file (our table read whole, SQLite on a new
// connection with its page cache empty), both files in the system's file cache. Both walk
// the same three columns. Shown without a goal: our opening decodes every record of the file
// before the first is read, where SQLite reads pages as the walk reaches them, and run alone
// it takes several times SQLite's; the warm walks below are the ones with goals of their own.
void BM_C_FirstOpen(benchmark::State& state)
{
    const UnopenedCopies copies(Songs());
    try {
        RunAgainstAnchor(
            state, 0,
            [&] {
                return bench_ratio::SecondsInChild([&] {
                    TTable t;
                    t.TableName = copies.paradoxFile.string();
                    t.Open();
                    TField& name = t.FieldByName("FName");
                    TField& path = t.FieldByName("FPath");
                    TField& time = t.FieldByName("FTime");
                    size_t bytes = 0;
                    for (t.First(); !t.Eof(); t.Next())
                        bytes += name.AsString().size() + path.AsString().size() +
                                 static_cast<size_t>(time.AsDateTime() > 0);
                    benchmark::DoNotOptimize(bytes);
                });
            },
            [&] {
                return bench_ratio::SecondsInChild([&] {
                    sqlite3* db = nullptr;
                    Check(db, sqlite3_open_v2(copies.sqliteFile.c_str(), &db, SQLITE_OPEN_READONLY,
                                              nullptr));
                    sqlite3_stmt* s = nullptr;
                    Check(db, sqlite3_prepare_v2(db, "SELECT FName, FPath, FTime FROM BaseSong", -1,
                                                 &s, nullptr));
                    size_t bytes = 0;
                    while (sqlite3_step(s) == SQLITE_ROW)
                        bytes += static_cast<size_t>(sqlite3_column_bytes(s, 0) +
                                                     sqlite3_column_bytes(s, 1)) +
                                 static_cast<size_t>(sqlite3_column_int64(s, 2) > 0);
                    sqlite3_finalize(s);
                    sqlite3_close(db);
                    benchmark::DoNotOptimize(bytes);
                });
            });
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

}  // namespace

BENCHMARK(BM_A_Select)->Unit(benchmark::kMillisecond)->Arg(2000)->Arg(51200)->UseManualTime();
BENCHMARK(BM_A_SelectNarrow)->Unit(benchmark::kMillisecond)->Arg(3)->Arg(25)->Arg(64)->Arg(100)->UseManualTime();
// On tmpfs a round takes seconds: more of them steady the ratio on a busy machine. On disk a
// round takes minutes.
BENCHMARK(BM_B_Insert)->Unit(benchmark::kMillisecond)->Arg(0)->Iterations(bench_ratio::SmokeOr(1, 9))->UseManualTime();
BENCHMARK(BM_B_Insert)->Unit(benchmark::kMillisecond)->Arg(1)->Iterations(bench_ratio::SmokeOr(1, 3))->UseManualTime();
BENCHMARK(BM_B_AppendPost_Paradox)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_C_Walk)->Unit(benchmark::kMillisecond)->UseManualTime();
// A first opening takes most of a second: six of them, so that each side goes first three
// times.
BENCHMARK(BM_C_FirstOpen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 6))
    ->UseManualTime();
