// Opening the advertising lists over 5,000 clients and 50,000 spots (the client list's and
// the spot list's loaders), against SQLite reading the same rows from an on-disk database
// with the same columns, in the same run (goal: within 2 times SQLite).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvTables.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/BenchRatio.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr int Clients = 5000;
constexpr int Spots = 50000;
constexpr int Batch = 250;

std::string ClientValues(int i)
{
    const std::string n = std::to_string(i);
    return "('Client " + n + "', 'C" + n + "', 'Default', 5, 'Director " + n + "', 'Street " + n +
           "', '123-45-67', '', 'note', '12345', '', '')";
}

std::string SpotValues(int i)
{
    const std::string n = std::to_string(i);
    return "('Spot " + n + "', " + std::to_string(i % 4) + ", 0, 'C" + std::to_string(i % Clients) +
           "', '\\SPOT" + n +
           ".MP3', 30000, 30000, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 'goods', 0, 'Voice', 0, 0, 0, "
           "'Author', 'Maker', 0, " +
           std::to_string(45000 + i % 100) + ", 0)";
}

const char* const ClientColumns =
    "(FName, FShortName, FPayTable, FDiscount, FFIO, FAddr, FPhone, FFax, FComment, FOKPO, FAgent, "
    "FContract)";
const char* const SpotColumns =
    "(FName, FType, FRecycle, FClient, FPath, FSize, FCalcSize, FAfterPlay, FInBlock, FStartVol, "
    "FEndVol, FStartTime,"
    " FChkSize, FFadeInLen, FFadeOutLen, FMixOut, FNoAutoMix, FRotateCnt, FMode, FMixIn, "
    "FAnnouncer, FMakeCost,"
    " FMakeOrder, FMakeYear, FAuthor, FProducer, FDenied, FDate, FHAmplif)";

template <class Exec>
void FillInBatches(int count, const std::string& head, std::string (*values)(int), Exec exec)
{
    for (int start = 0; start < count; start += Batch) {
        std::string sql = head + " VALUES ";
        for (int i = start; i < std::min(count, start + Batch); ++i)
            sql += (i > start ? "," : "") + values(i);
        exec(sql);
    }
}

class Station {
public:
    Station()
    {
        SetTableFolders({folder.path().string(), folder.path().string()});
        for (TStationTable table : {kAdvClientTable, kAdvRollTable}) {
            CreateTable(AdvTablePath(table), table);
            Exec("DELETE FROM " + AdvTable(table));
        }
        FillInBatches(Clients, "INSERT INTO " + AdvTable(kAdvClientTable) + " " + ClientColumns,
                      ClientValues, Exec);
        FillInBatches(Spots, "INSERT INTO " + AdvTable(kAdvRollTable) + " " + SpotColumns,
                      SpotValues, Exec);

        if (sqlite3_open((folder.path() / "anchor.sqlite").c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
        SqliteExec(
            "CREATE TABLE AdvClient (FName TEXT, FShortName TEXT, FPayTable TEXT, FDiscount REAL, "
            "FFIO TEXT,"
            " FAddr TEXT, FPhone TEXT, FFax TEXT, FComment TEXT, FOKPO TEXT, FAgent TEXT, "
            "FContract TEXT)");
        SqliteExec(
            "CREATE TABLE AdvRoll (FName TEXT, FType INTEGER, FRecycle INTEGER, FClient TEXT, "
            "FPath TEXT,"
            " FSize INTEGER, FCalcSize INTEGER, FAfterPlay INTEGER, FInBlock INTEGER, FStartVol "
            "INTEGER,"
            " FEndVol INTEGER, FStartTime INTEGER, FChkSize INTEGER, FFadeInLen INTEGER, "
            "FFadeOutLen INTEGER,"
            " FMixOut INTEGER, FNoAutoMix INTEGER, FRotateCnt INTEGER, FMode TEXT, FMixIn INTEGER,"
            " FAnnouncer TEXT, FMakeCost REAL, FMakeOrder INTEGER, FMakeYear INTEGER, FAuthor TEXT,"
            " FProducer TEXT, FDenied INTEGER, FDate INTEGER, FHAmplif INTEGER)");
        SqliteExec("BEGIN");
        FillInBatches(Clients, std::string("INSERT INTO AdvClient ") + ClientColumns, ClientValues,
                      [this](const std::string& sql) { SqliteExec(sql); });
        FillInBatches(Spots, std::string("INSERT INTO AdvRoll ") + SpotColumns, SpotValues,
                      [this](const std::string& sql) { SqliteExec(sql); });
        SqliteExec("COMMIT");
    }
    ~Station()
    {
        sqlite3_close(db_);
        SetTableFolders({});
    }

    static void Exec(const std::string& sql)
    {
        TQuery q;
        q.SQL.Add(sql);
        q.ExecSQL();
    }

    // Every column of every row read, as the loaders read them.
    int64_t SqliteReadAll(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    sum += std::string(
                               reinterpret_cast<const char*>(sqlite3_column_text(statement, c)))
                               .size();
                else
                    sum += sqlite3_column_int64(statement, c);
            }
        }
        sqlite3_finalize(statement);
        return sum;
    }

    TempFolder folder;

private:
    void SqliteExec(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

Station& TheStation()
{
    static Station station;
    return station;
}

void BM_OpenClientList(benchmark::State& state)
{
    Station& station = TheStation();
    TAdvCatalogue lists;
    RunAgainstAnchor(
        state, 2.0, [&] { lists.ReadClients(); },
        [&] { benchmark::DoNotOptimize(station.SqliteReadAll("SELECT * FROM AdvClient")); });
    state.counters["clients"] = static_cast<double>(lists.Clients.size());
}
BENCHMARK(BM_OpenClientList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OpenSpotList(benchmark::State& state)
{
    Station& station = TheStation();
    TAdvCatalogue lists;
    lists.ReadClients();
    RunAgainstAnchor(
        state, 2.0, [&] { lists.ReadRolls(); },
        [&] { benchmark::DoNotOptimize(station.SqliteReadAll("SELECT * FROM AdvRoll")); });
    state.counters["spots"] = static_cast<double>(lists.Rolls.size());
}
BENCHMARK(BM_OpenSpotList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

// The test library's own main would run no benchmark: this one runs them.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
