// Deleting an order of 20,000 placements against the daily move of 20,000 past placements to
// the archive, on the same tables: 10,000 blocks of four placements, two of the order and two
// of another order in turns, half of the blocks past. The delete takes the order's rows out
// and renumbers the other order's; the move copies the past half to AdvStore and deletes it
// (goal: the delete costs no more than the move). Each run starts from a fresh copy of the
// tables.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "office/advertising/AdvBenchAnchor.h"
#include "office/advertising/AdvCleanup.h"
#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvOrderOps.h"
#include "office/advertising/AdvTables.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/BenchRatio.h"
#include "platform/testing/TempFolder.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

const int Blocks = bench_ratio::SmokeOr(200, 10000);
constexpr int BlocksADay = 100;
constexpr int BlockRows = 4;
const TDateTime Today = EncodeDate(2026, 3, 16);

// Block i: a day (the first half of the blocks before today) and a time of it.
std::string OrderPlacementValues(int i)
{
    const int block = i / BlockRows;
    const int number = i % BlockRows + 1;
    const int day = static_cast<int>(Today) - Blocks / 2 / BlocksADay + block / BlocksADay;
    const int ms = block % BlocksADay * (86400000 / BlocksADay);
    return "(" + std::to_string(day) + ", " + std::to_string(ms) + ", " + std::to_string(number) +
           ", 0, " + (number % 2 ? "1" : "2") + ", 2026, 'Spot " + std::to_string(number) + "')";
}

class PlacementStation {
public:
    PlacementStation()
    {
        fs::create_directories(tables);
        Use(tables);
        for (TStationTable table : {kAdvClientTable, kAdvOrderTable, kAdvRollTable, kAdvBlockTable,
                                    kAdvStoreTable, kAdvAddHardTable}) {
            CreateTable(AdvTablePath(table), table);
            BenchExec("DELETE FROM " + AdvTable(table));
        }
        BenchExec("INSERT INTO " + AdvTable(kAdvClientTable) +
                  " (FShortName, FName) VALUES ('Acme', 'Acme')");
        for (const char* order : {"1", "2"})
            BenchExec("INSERT INTO " + AdvTable(kAdvOrderTable) +
                      " (FOrder, FYear, FClient, FExec) VALUES (" + order +
                      ", 2026, 'Acme', TRUE)");
        FillInBatches(Blocks * BlockRows,
                      "INSERT INTO " + AdvTable(kAdvBlockTable) +
                          " (FDate, FTime, FNumber, FPlanPos, FOrder, FYearOrder, FName)",
                      OrderPlacementValues, BenchExec);
    }
    ~PlacementStation()
    {
        SetTableFolders({});
        ZMIni.IniFileName.clear();
    }

    // A fresh copy of the tables in a folder of its own, which the statements then use.
    void Fresh()
    {
        if (!run.empty())
            fs::remove_all(run);
        run = folder.path() / ("run" + std::to_string(++runs));
        fs::copy(tables, run, fs::copy_options::recursive);
        Use(run);
    }

private:
    static void Use(const fs::path& folder)
    {
        SetTableFolders({folder.string(), folder.string()});
        ZMIni.IniFileName = (folder / "station.ini").string();
    }

    TempFolder folder;
    fs::path tables = folder.path() / "tables";
    fs::path run;
    int runs = 0;
};

PlacementStation& ThePlacementStation()
{
    static PlacementStation station;
    return station;
}

template <class Work>
double Seconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DeleteOrderAgainstDailyMove(benchmark::State& state)
{
    PlacementStation& station = ThePlacementStation();
    const auto deleteOrder = [&] {
        station.Fresh();
        TAdvCatalogue lists;
        lists.ReadClients();
        lists.ReadOrders();
        return Seconds([&] { DeleteOrder(lists, *lists.FindOrder(1, 2026), true); });
    };
    const auto dailyMove = [&] {
        station.Fresh();
        return Seconds([] { ClearOldBlocks("", Today, {}); });
    };
    RunAgainstAnchor(state, 1.0, deleteOrder, dailyMove);
    state.counters["placements"] = Blocks * BlockRows / 2;
}
BENCHMARK(BM_DeleteOrderAgainstDailyMove)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench_ratio::AtLeastSeconds<2>);

}  // namespace
