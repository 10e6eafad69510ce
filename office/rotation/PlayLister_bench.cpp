// One day generated for a base of 10,000 songs in 20 categories, 24 music hours of 15 slots
// and the usual protections, against one full read of BaseSong through the engine.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>

#include <filesystem>
#include "office/rotation/PlayLister.h"
#include "office/rotation/TableChanges.h"
#include "platform/db/sql/Query.h"
#include "shared/media/SongCard.h"
#include "shared/station/DataBase.h"

namespace {

constexpr int kSongs = 10000;
constexpr int kCategories = 20;
const double kDay = EncodeDate(2026, 3, 16);

std::string Path(int table) { return GetTablePath(table); }

// Appends rows given as (column, value) pairs to a table in one statement.
class Rows {
public:
    explicit Rows(int table) : change_(Path(table)) {}
    void Add(const std::vector<std::pair<const char*, paradox::Value>>& values)
    {
        paradox::Record record(change_.Snapshot().Fields().size());
        for (const auto& [name, value] : values)
            record[change_.Field(name)] = value;
        change_.Append(std::move(record));
    }
    void Commit() { CommitTableChanges({&change_}); }

private:
    TTableChange change_;
};

using V = paradox::Value;

// A station in a fresh temporary folder, removed at the end.
struct BenchStation {
    std::filesystem::path home;

    BenchStation()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zm-rotation-bench-XXXXXX").string();
        home = mkdtemp(pattern.data());
        setenv("ZM_HOME", home.c_str(), 1);
        SetTableFolders({home.string(), home.string()});
        for (int table :
             {kPatternsTable, kHourTable, kFormatHourTable, kUseStyleTable, kCatCombyTable,
              kProtectTable, kPreferencesTable, kDayPartTable, kBaseSongTable, kSongGrpArtTable,
              kEditListTable, kHistoryTable, kJinglesTable}) {
            CreateTable(Path(table), table);
            Exec("DELETE FROM \"" + Path(table) + "\"");
        }
        Rows categories(kUseStyleTable);
        for (int c = 0; c < kCategories; ++c)
            categories.Add({{"FName", V::Text("Cat" + std::to_string(c))},
                            {"FType", V::Integer(usCategory)},
                            {"FPriority", V::Integer(c % 4)},
                            {"FProtectName", V::Text("Music")},
                            {"FKRotate", V::Integer(c % 3 == 0 ? 4 : 0)}});
        categories.Commit();
        Rows protect(kProtectTable);
        const int rules[][3] = {{pcArtist, 3, 10},    {pcStyle, 1, 2},
                                {pcTempo, 1, 1},      {pcTitle, 4, 20},
                                {pcSongInHour, 3, 5}, {pcSongNeighbourHours, 2, 3},
                                {pcSongWeekday, 2, 2}};
        int number = 0;
        protect.Add({{"FName", V::Text("--[COMMON]--")},
                     {"FNumber", V::Integer(number++)},
                     {"FType", V::Integer(pcCutOff)},
                     {"FValue", V::Integer(60)}});
        for (const auto& r : rules)
            protect.Add({{"FName", V::Text("Music")}, {"FNumber", V::Integer(number++)}, {"FType", V::Integer(r[0])},
                         {"FValue", V::Integer(r[1])}, {"FPenalty", V::Integer(r[2])}});
        protect.Commit();
        Rows songs(kBaseSongTable);
        const char* styles[] = {"Rock", "Pop", "Jazz", "Dance", "-?UNKNOWN?-"};
        for (int s = 0; s < kSongs; ++s)
            songs.Add({{"FName", V::Text("Song " + std::to_string(s))}, {"FArtist", V::Text("Artist " + std::to_string(s % 2500))},
                       {"FPath", V::Text("\\MUSIC\\ARTIST " + std::to_string(s % 2500) + "\\SONG " + std::to_string(s) + ".MP3")},
                       {"FCategory", V::Text("Cat" + std::to_string(s % kCategories))},
                       {"FStyle", V::Text(styles[s % 5])}, {"FTemp", V::Text(styles[(s / 5) % 5])},
                       {"FRotate", V::Integer(s % 97)}, {"FDayPart", V::Text("*")}, {"FTime", V::Integer(200000)},
                       {"FDateUsed", V::Integer(static_cast<int64_t>(kDay) - 1 - s % 40)},
                       {"FHourUsed", V::Integer(s % 24)}});
        songs.Commit();
        Rows jingles(kJinglesTable);
        for (int j = 0; j < 12; ++j)
            jingles.Add({{"FGroup", V::Text("Ids")}, {"FName", V::Text("Id " + std::to_string(j))},
                         {"FPath", V::Text("\\ID" + std::to_string(j) + ".WAV")}, {"FReserved", V::Integer(j)}});
        jingles.Commit();
        Rows patterns(kPatternsTable);
        Rows clocks(kFormatHourTable);
        for (int h = 0; h < 24; ++h) {
            const std::string clock = "Hour" + std::to_string(h % 4);
            patterns.Add({{"FName", V::Text("Day")}, {"FHour", V::Integer(h)}, {"FNameHour", V::Text(clock)}});
        }
        for (int c = 0; c < 4; ++c)
            for (int s = 0; s < 15; ++s) {
                const std::string clock = "Hour" + std::to_string(c);
                const int kind = s == 0 ? skJingle : s == 7 ? skBlock : skCategory;
                clocks.Add({{"FName", V::Text(clock)},
                            {"FNumber", V::Integer(s)},
                            {"FType", V::Integer(kind)},
                            {"FCategory",
                             V::Text(kind == skJingle ? "Ids"
                                     : kind == skBlock
                                         ? "Реклама"
                                         : "Cat" + std::to_string((s * 7 + c) % kCategories))},
                            {"FPrefMain", V::Text(kind == skBlock ? "180" : "")}});
            }
        patterns.Commit();
        clocks.Commit();
        // 31 days of history: every slot of every hour, the songs of the base in turn.
        Rows history(kHistoryTable);
        int song = 0;
        for (int d = 1; d <= 31; ++d)
            for (int h = 0; h < 24; ++h)
                for (int n = 0; n < 15; ++n, song = (song + 37) % kSongs)
                    history.Add(
                        {{"FDate", V::Integer(static_cast<int64_t>(kDay) - d)},
                         {"FHour", V::Integer(h)},
                         {"FNumber", V::Integer(n)},
                         {"FType", V::Integer(etMusic)},
                         {"FArtist", V::Text("Artist " + std::to_string(song % 2500))},
                         {"FPath", V::Text("\\MUSIC\\ARTIST " + std::to_string(song % 2500) +
                                           "\\SONG " + std::to_string(song) + ".MP3")}});
        history.Commit();
    }
    ~BenchStation()
    {
        unsetenv("ZM_HOME");
        std::filesystem::remove_all(home);
    }

    static void Exec(const std::string& sql)
    {
        TQuery q;
        q.SQL.Add(sql);
        q.ExecSQL();
    }
};

BenchStation& Station()
{
    static BenchStation station;
    return station;
}

void ReportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadBaseSong(benchmark::State& state)
{
    Station();
    for (auto _ : state) {
        TQuery q;
        q.SQL.Add("SELECT * FROM \"" + Path(kBaseSongTable) + "\"");
        q.Open();
        TSongCard card;
        int count = 0;
        for (; !q.Eof(); q.Next(), ++count)
            ReadSongRecord(q, card);
        benchmark::DoNotOptimize(count);
    }
    ReportPeakMemory(state);
}
BENCHMARK(BM_ReadBaseSong)->Unit(benchmark::kMillisecond);

void BM_GenerateDay(benchmark::State& state)
{
    Station();
    TPlayListerData data;
    for (auto _ : state) {
        state.PauseTiming();
        BenchStation::Exec("DELETE FROM \"" + Path(kEditListTable) + "\"");
        state.ResumeTiming();
        TFPlayLister lister(data, SeededRandomSource(1));
        lister.QuickSelection = state.range(0) != 0;
        benchmark::DoNotOptimize(lister.CreateList("Day", kDay));
    }
    ReportPeakMemory(state);
}
BENCHMARK(BM_GenerateDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
