// Opening the advertising lists over 5,000 clients and 50,000 spots (the client list's and
// the spot list's loaders), against SQLite reading the same rows from an on-disk database
// with the same columns, in the same run (goal: within 2 times SQLite).

#include <benchmark/benchmark.h>

#include <string>

#include "office/advertising/AdvBenchAnchor.h"
#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvTables.h"
#include "platform/testing/BenchRatio.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

// The smaller counts serve a smoke run. Both sizes keep ten spots per client (1000/100,
// 50000/5000), and Clients must stay above zero because SpotValues divides by it.
const int Clients = bench_ratio::SmokeOr(100, 5000);
const int Spots = bench_ratio::SmokeOr(1000, 50000);

// One parenthesised row whose twelve values match ClientColumns by position alone, so a column
// added or moved there must be changed here too. FFax, FAgent and FContract are empty.
std::string ClientValues(int i)
{
    const std::string n = std::to_string(i);
    return "('Client " + n + "', 'C" + n + "', 'Default', 5, 'Director " + n + "', 'Street " + n +
           "', '123-45-67', '', 'note', '12345', '', '')";
}

// The row follows the order of SpotColumns. The remainders spread types, clients and dates: with
// 5000 clients, spot 5007 gets type 3, client C7 and date 45007. The client key stays within C0 to
// C(Clients - 1), the same form ClientValues writes as the short name.
std::string SpotValues(int i)
{
    const std::string n = std::to_string(i);
    return "('Spot " + n + "', " + std::to_string(i % 4) + ", 0, 'C" + std::to_string(i % Clients) +
           "', '\\SPOT" + n +
           ".MP3', 30000, 30000, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 'goods', 0, 'Voice', 0, 0, 0, "
           "'Author', 'Maker', 0, " +
           std::to_string(45000 + i % 100) + ", 0)";
}

// Both databases are filled through these column lists, so their rows hold the same values
// whatever order each table declares its columns in.
const char* const ClientColumns =
    "(FName, FShortName, FPayTable, FDiscount, FFIO, FAddr, FPhone, FFax, FComment, FOKPO, FAgent, "
    "FContract)";
const char* const SpotColumns =
    "(FName, FType, FRecycle, FClient, FPath, FSize, FCalcSize, FAfterPlay, FInBlock, FStartVol, "
    "FEndVol, FStartTime,"
    " FChkSize, FFadeInLen, FFadeOutLen, FMixOut, FNoAutoMix, FRotateCnt, FMode, FMixIn, "
    "FAnnouncer, FMakeCost,"
    " FMakeOrder, FMakeYear, FAuthor, FProducer, FDenied, FDate, FHAmplif)";

// Holds both copies of the data for the whole run: the station tables that the catalogue reads and
// the SQLite database it is measured against.
class Station {
public:
    Station() : anchor(folder.path() / "anchor.sqlite")
    {
        // Comes before any table is created or filled, so that the station tables land in the
        // temporary folder.
        SetTableFolders({folder.path().string(), folder.path().string()});
        for (TStationTable table : {kAdvClientTable, kAdvRollTable}) {
            CreateTable(AdvTablePath(table), table);
            BenchExec("DELETE FROM " + AdvTable(table));
        }
        FillInBatches(Clients, "INSERT INTO " + AdvTable(kAdvClientTable) + " " + ClientColumns,
                      ClientValues, BenchExec);
        FillInBatches(Spots, "INSERT INTO " + AdvTable(kAdvRollTable) + " " + SpotColumns,
                      SpotValues, BenchExec);
        anchor.Exec(
            "CREATE TABLE AdvClient (FName TEXT, FShortName TEXT, FPayTable TEXT, FDiscount REAL, "
            "FFIO TEXT,"
            " FAddr TEXT, FPhone TEXT, FFax TEXT, FComment TEXT, FOKPO TEXT, FAgent TEXT, "
            "FContract TEXT)");
        anchor.Exec(
            "CREATE TABLE AdvRoll (FName TEXT, FType INTEGER, FRecycle INTEGER, FClient TEXT, "
            "FPath TEXT,"
            " FSize INTEGER, FCalcSize INTEGER, FAfterPlay INTEGER, FInBlock INTEGER, FStartVol "
            "INTEGER,"
            " FEndVol INTEGER, FStartTime INTEGER, FChkSize INTEGER, FFadeInLen INTEGER, "
            "FFadeOutLen INTEGER,"
            " FMixOut INTEGER, FNoAutoMix INTEGER, FRotateCnt INTEGER, FMode TEXT, FMixIn INTEGER,"
            " FAnnouncer TEXT, FMakeCost REAL, FMakeOrder INTEGER, FMakeYear INTEGER, FAuthor TEXT,"
            " FProducer TEXT, FDenied INTEGER, FDate INTEGER, FHAmplif INTEGER)");
        // One transaction around both fills; otherwise SQLite would commit each INSERT statement
        // separately, which is far slower on disk.
        anchor.Exec("BEGIN");
        const auto exec = [this](const std::string& sql) { anchor.Exec(sql); };
        FillInBatches(Clients, std::string("INSERT INTO AdvClient ") + ClientColumns, ClientValues,
                      exec);
        FillInBatches(Spots, std::string("INSERT INTO AdvRoll ") + SpotColumns, SpotValues, exec);
        anchor.Exec("COMMIT");
    }
    ~Station() { SetTableFolders({}); }

    // Must stay declared before anchor: the anchor's path is built from it, and reverse
    // destruction closes the anchor before the folder goes.
    TempFolder folder;
    TSqliteAnchor anchor;
};

Station& TheStation()
{
    // Built on the first call and shared by both benchmarks, so the costly fill happens once,
    // outside the timed readings.
    static Station station;
    return station;
}

void BM_OpenClientList(benchmark::State& state)
{
    // Needed before ReadClients, since building the station sets the table folders and fills the
    // tables.
    Station& station = TheStation();
    TAdvCatalogue lists;
    RunAgainstAnchor(
        state, 2.0, [&] { lists.ReadClients(); },
        [&] { benchmark::DoNotOptimize(station.anchor.ReadAll("SELECT * FROM AdvClient")); });
    state.counters["clients"] = static_cast<double>(lists.Clients.size());
}
BENCHMARK(BM_OpenClientList)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(bench_ratio::AtLeastSeconds<2>);

void BM_OpenSpotList(benchmark::State& state)
{
    Station& station = TheStation();
    TAdvCatalogue lists;
    // Spots refer to client records, so the clients are loaded first, outside the measured part.
    lists.ReadClients();
    RunAgainstAnchor(
        state, 2.0, [&] { lists.ReadRolls(); },
        [&] { benchmark::DoNotOptimize(station.anchor.ReadAll("SELECT * FROM AdvRoll")); });
    state.counters["spots"] = static_cast<double>(lists.Rolls.size());
}
BENCHMARK(BM_OpenSpotList)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(bench_ratio::AtLeastSeconds<2>);

}  // namespace

// The test library's own main would run no benchmark: this one runs them.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
