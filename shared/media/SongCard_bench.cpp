// Adding 10,000 files to BaseSong the way the song card editor stores them (the row looked
// up by path under the table's writer lock, then inserted), against SQLite inserting the
// same rows into its own table of the same columns with one transaction per file (the path
// looked up first as well), in the same iterations, in turns (RunAgainstAnchor; goal: within
// 2 times SQLite).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/db/sql/Query.h"
#include "platform/testing/BenchRatio.h"
#include "shared/media/BenchFolder.h"
#include "shared/media/SongCard.h"

namespace {

TSongCard Card(int i)
{
    TSongCard card;
    card.Element.Path = "\\ROCK\\ИСПОЛНИТЕЛЬ " + std::to_string(i % 97) + "\\ПЕСНЯ " + std::to_string(i) + ".MP3";
    card.Element.Title = "Песня " + std::to_string(i);
    card.Element.Artist = "Исполнитель " + std::to_string(i % 97);
    card.Element.Category = "Хиты";
    card.Element.Style = "Поп";
    card.Element.Mix.Length = 180.5f;
    card.DayPart = "*";
    card.DateAdded = 45000;
    card.ReleaseYear = 2020;
    return card;
}

void Check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Adds the files to an empty table as the song card editor stores them; the seconds taken.
double SecondsOfAdding(int files, const std::string& table)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i)
        WriteSongRecord(Card(i), false, table);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The same files into a new SQLite table, one transaction per file, the path looked up first.
double SqliteSecondsOfAdding(int files, const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    Check(db, sqlite3_open(file.c_str(), &db));
    Check(db, sqlite3_exec(
                  db, ("CREATE TABLE BaseSong (" + std::string(BaseSongBenchColumns) + ")").c_str(),
                  nullptr, nullptr, nullptr));
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* insert = nullptr;
    Check(db, sqlite3_prepare_v2(db, "SELECT 1 FROM BaseSong WHERE UPPER(FPath) = UPPER(?)", -1,
                                 &find, nullptr));
    Check(db,
          sqlite3_prepare_v2(
              db,
              "INSERT INTO BaseSong (FPath, FName, FArtist, FCategory, FStyle, FTime, FDayPart, "
              "FDateAdd, FYoRelease, FRotate, FDateUsed, FHourUsed) VALUES (?, ?, ?, ?, ?, ?, ?, "
              "?, ?, 0, 0, 0)",
              -1, &insert, nullptr));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < files; ++i) {
        const TSongCard card = Card(i);
        Check(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        const std::string path = card.Element.Path.str();
        sqlite3_bind_text(find, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(find) == SQLITE_ROW;
        sqlite3_reset(find);
        if (!found) {
            const std::string title = card.Element.Title.str(), artist = card.Element.Artist.str();
            sqlite3_bind_text(insert, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, artist.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, "Хиты", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, "Поп", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 6, 180500);
            sqlite3_bind_text(insert, 7, "*", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 8, 45000);
            sqlite3_bind_int(insert, 9, 2020);
            Check(db, sqlite3_step(insert));
            sqlite3_reset(insert);
        }
        Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(find);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

// Each round adds the files to a new, empty table on both sides; making the tables is not
// timed.
void BM_AddFilesToBaseSong(benchmark::State& state)
{
    BenchFolder folder;
    const int files = static_cast<int>(state.range(0));
    int round = 0, anchorRound = 0;
    RunAgainstAnchor(
        state, 2.0,
        [&] {
            const std::string table =
                folder.file("BaseSong_" + std::to_string(++round) + ".db").string();
            {
                TQuery create;
                create.SQL.Add("CREATE TABLE \"" + table + "\" (" +
                               std::string(BaseSongBenchColumns) + ")");
                create.ExecSQL();
            }
            return SecondsOfAdding(files, table);
        },
        [&] {
            return SqliteSecondsOfAdding(
                files, folder.file("songs_" + std::to_string(++anchorRound) + ".sqlite"));
        });
    state.counters["files"] = files;
}

}  // namespace

// Two rounds in the full run, so that each side goes first once.
BENCHMARK(BM_AddFilesToBaseSong)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench_ratio::SmokeOr(1, 2))
    ->UseManualTime()
    ->ArgsProduct({bench_ratio::Sizes({1000, 10000}, 100)});
