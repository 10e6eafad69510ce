// The archive of a station's tables with 100,000 songs, beside what it is held against: the
// `zip -r` program packing the same table files, and the check beside `unzip -t` testing
// that archive. Each should take at most twice as long.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "office/archive/ArchiveStation.h"
#include "office/archive/TableArchive.h"
#include "platform/testing/BenchRatio.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;
const int Songs = bench_ratio::SmokeOr(1000, 100000);

// Every archived table is created, but only BaseSong.db gets rows; the others stay empty. The
// constructor leaves in `files` the list that both benchmarks archive.
struct BenchStation {
    BenchStation()
    {
        fs::create_directories(bases);
        SetTableFolders({bases.string(), bases.string()});
        for (int number = 0; number < kTableCount; ++number)
            if (IsArchivedTable(number))
                CreateTable((bases / (GetTableDescriptor(number)->name + ".db")).string(), number);
        auto table = paradox::ParadoxTable::Open(bases / "BaseSong.db");
        const auto& fields = table->Fields();
        paradox::WriteStatement st(*table);
        for (int song = 0; song < Songs; ++song) {
            paradox::Record record(fields.size());
            // Fields are matched by name first, then by type, and one that fits neither keeps its
            // default value. Song 1000 gets the path \ARTIST 3\SONG 1000.MP3 (1000 % 997 = 3) and
            // 0 in its integer fields (1000 % 100).
            for (size_t f = 0; f < fields.size(); ++f) {
                const std::string name = fields[f].name;
                if (name == "FPath")
                    record[f] = paradox::Value::Text("\\ARTIST " + std::to_string(song % 997) +
                                                     "\\SONG " + std::to_string(song) + ".MP3");
                else if (name == "FName")
                    record[f] = paradox::Value::Text("Песня номер " + std::to_string(song));
                else if (name == "FArtist")
                    record[f] = paradox::Value::Text("Исполнитель " + std::to_string(song % 997));
                else if (fields[f].type == paradox::FieldType::Long ||
                         fields[f].type == paradox::FieldType::Short)
                    record[f] = paradox::Value::Integer(song % 100);
            }
            st.Append(record);
        }
        st.Commit();
        std::vector<bool> all(kTableCount, true);
        files = ArchivedTableFiles(bases, all);
    }

    TempFolder dir;
    // Initialised from `dir`, so it must stay declared after it.
    fs::path bases = dir.path() / "Bases";
    std::vector<fs::path> files;
};

BenchStation& Station()
{
    // Built on the first call and shared after that, so the tables are filled once for both
    // benchmarks, before either starts its comparison.
    static BenchStation station;
    return station;
}

void Run(const std::string& command)
{
    // A program that fails or is not found gives a non-zero status. Stopping here keeps its short
    // run from counting as a time to compare with.
    if (std::system(command.c_str()) != 0)
        std::abort();
}

void BM_ArchiveAgainstZip(benchmark::State& state)
{
    BenchStation& station = Station();
    const fs::path ours = station.dir.path() / "ours.zip";
    const fs::path theirs = station.dir.path() / "theirs.zip";
    RunAgainstAnchor(
        state, 2.0, [&] { WriteTableArchive(station.files, ours); },
        [&] {
            // `zip` updates an archive that already exists, so one left from the previous round
            // would change the work measured. Removing a file that is not there is no error, which
            // covers the first round.
            fs::remove(theirs);
            // The `cd` happens in the child shell: entry names become relative to the folder, and
            // the benchmark's own working directory stays as it was.
            Run("cd '" + station.bases.string() + "' && zip -q -r '" + theirs.string() + "' .");
        });
}
BENCHMARK(BM_ArchiveAgainstZip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_ratio::SmokeOr(1, 5));

void BM_CheckAgainstUnzipTest(benchmark::State& state)
{
    BenchStation& station = Station();
    const fs::path ours = station.dir.path() / "checked.zip";
    // Made once, ahead of the comparison, so that both sides read the same file and packing is not
    // part of it.
    WriteTableArchive(station.files, ours);
    RunAgainstAnchor(
        state, 2.0,
        [&] {
            if (!CheckTableArchive(ours).Sound())
                std::abort();
        },
        [&] { Run("unzip -qq -t '" + ours.string() + "' > /dev/null"); });
}
BENCHMARK(BM_CheckAgainstUnzipTest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench_ratio::SmokeOr(1, 5));

}  // namespace

int main(int argc, char** argv)
{
    // Must come first: it reads the library's flags from the command line, and these choose which
    // benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
