// One day generated for a base of 1,000, 10,000 and 100,000 songs (1,000 in the smoke run) in 20
// categories, 24 music hours of 15 slots, the usual protections and a month of history, against
// one full read of BaseSong through the SQL layer on the same station, timed in the same
// iterations, in turns (no goal: the ratio is shown). Beside each day's time, the process's
// peak resident size while the days are made ("peak_rss_MB"), and fingerprints of the saved day
// and of the analysis ("day_hash", "analysis_hash"), which a change of the generator's speed
// or memory must leave as they are.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <filesystem>
#include "office/rotation/PlayLister.h"
#include "office/rotation/TableChanges.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/BenchMemory.h"
#include "platform/testing/BenchRatio.h"
#include "shared/media/SongCard.h"
#include "shared/station/DataBase.h"

namespace {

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

    explicit BenchStation(int songCount)
    {
        const int kSongs = songCount;
        const int artists = songCount / 4;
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
            songs.Add({{"FName", V::Text("Song " + std::to_string(s))}, {"FArtist", V::Text("Artist " + std::to_string(s % artists))},
                       {"FPath", V::Text("\\MUSIC\\ARTIST " + std::to_string(s % artists) + "\\SONG " + std::to_string(s) + ".MP3")},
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
                         {"FArtist", V::Text("Artist " + std::to_string(song % artists))},
                         {"FPath", V::Text("\\MUSIC\\ARTIST " + std::to_string(song % artists) +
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

// One station at a time (ZM_HOME names it), made again when another size is asked for.
BenchStation& Station(int songs)
{
    static std::unique_ptr<BenchStation> station;
    static int size = 0;
    if (!station || size != songs) {
        station.reset();
        station = std::make_unique<BenchStation>(songs);
        size = songs;
    }
    return *station;
}

// The memory a benchmark's runs take at their peak: the process's peak is set back to what it
// holds when they start (the station's making freed first), and read when they end.
void ResetPeakMemory()
{
    malloc_trim(0);
    bench_memory::ResetPeak();
}

void ReportPeakMemory(benchmark::State& state)
{
    state.counters["peak_rss_MB"] = bench_memory::PeakMB();
    state.counters["table_MB"] = static_cast<double>(std::filesystem::file_size(Path(kBaseSongTable))) / 1048576.0;
}

// FNV-1a, folded to 32 bits so that a benchmark counter (a double) holds it exactly.
class Fingerprint {
public:
    void Add(std::string_view bytes)
    {
        for (unsigned char c : bytes)
            hash_ = (hash_ ^ c) * 1099511628211ull;
        hash_ = (hash_ ^ 0xFF) * 1099511628211ull;
    }
    void Add(int64_t value) { Add(std::to_string(value)); }
    uint32_t Value() const { return static_cast<uint32_t>(hash_ ^ (hash_ >> 32)); }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

uint32_t DayHash()
{
    auto table = paradox::ParadoxTable::Open(Path(kEditListTable), {paradox::OpenMode::ReadOnly});
    Fingerprint print;
    for (size_t r = 0; r < table->RecordCount(); ++r)
        for (const paradox::Value& value : table->GetRecord(r))
            print.Add(value.kind() == paradox::Value::Kind::Text ? value.asText()
                                                                 : std::to_string(value.asFloat()));
    return print.Value();
}

uint32_t AnalysisHash(const TPlayListerData& data)
{
    Fingerprint print;
    for (const TSlotAnalysis& slot : data.Analysis) {
        print.Add(slot.Hour * 1000 + slot.Position);
        print.Add(slot.Reason);
        print.Add(slot.BestTotal);
        for (const TCandidate& candidate : slot.Candidates) {
            print.Add(candidate.TitleArtistIndex);
            print.Add(candidate.Total);
            for (const TPenaltyEntry& penalty : slot.PenaltiesOf(candidate))
                print.Add(penalty.Code * 100000 + penalty.Value);
        }
    }
    return print.Value();
}

// One full read of BaseSong through the SQL layer, every song's card filled.
void ReadBaseSong()
{
    TQuery q;
    q.SQL.Add("SELECT * FROM \"" + Path(kBaseSongTable) + "\"");
    q.Open();
    const TSongRecordReader reader(q);
    TSongCard card;
    int count = 0;
    for (; !q.Eof(); q.Next(), ++count)
        reader.Read(card);
    benchmark::DoNotOptimize(count);
}

void BM_ReadBaseSong(benchmark::State& state, int songs)
{
    Station(songs);
    ResetPeakMemory();
    for (auto _ : state)
        ReadBaseSong();
    ReportPeakMemory(state);
}

// A day against a read of the same song table timed in the same iterations, in turns, the
// table read once before, so that both find it in the same state whatever the size (the
// ratio counter). Shown without a goal.
void BM_GenerateDay(benchmark::State& state, int songs, bool quick)
{
    Station(songs);
    ReadBaseSong();
    ResetPeakMemory();
    TPlayListerData data;
    RunAgainstAnchor(
        state, 0,
        [&] {
            BenchStation::Exec("DELETE FROM \"" + Path(kEditListTable) + "\"");
            const auto start = std::chrono::steady_clock::now();
            TFPlayLister lister(data, SeededRandomSource(1));
            lister.QuickSelection = quick;
            benchmark::DoNotOptimize(lister.CreateList("Day", kDay));
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        ReadBaseSong);
    ReportPeakMemory(state);
    // Fingerprints of the saved day and of the analysis, to compare days before and after a
    // change of the generator.
    state.counters["day_hash"] = static_cast<double>(DayHash());
    state.counters["analysis_hash"] = static_cast<double>(AnalysisHash(data));
}

// Each size's read and days one after the other, so that a station is made once.
const bool kRegistered = [] {
    for (const int64_t songs : bench_ratio::Sizes({1000, 10000, 100000}, 1000)) {
        const std::string n = "/" + std::to_string(songs);
        benchmark::RegisterBenchmark(("BM_ReadBaseSong" + n).c_str(), BM_ReadBaseSong, int(songs))
            ->Unit(benchmark::kMillisecond);
        for (bool quick : {false, true})
            benchmark::RegisterBenchmark(
                ("BM_GenerateDay" + n + (quick ? "/quick" : "/full")).c_str(), BM_GenerateDay,
                int(songs), quick)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
    }
    return true;
}();

}  // namespace
