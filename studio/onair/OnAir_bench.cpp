// One hour of air on the manual clock: the hour clock starts the hour, the hour playlist
// loads 20 songs of three minutes from PlayList, the on-air panel plays them with 5-second
// crossfades into the null device, and every start writes a report row into a table. The
// same audio is then decoded alone in the same run: every file that went on air, as far as
// it was heard before the end of the air (the song cut by the hour's end is decoded no
// further than the air decoded it), in the same one-second reads the player makes, in the
// same iterations, in turns. Like with like: "ratio" is the processor time of the thread for
// the air over that of the decoding alone (goal: at most 1.5); the wall times and their ratio
// ("wall_ratio") are given too, as are the peak resident memory and the wall time of the
// report rows.
//
// The second benchmark adds the advertising grid: 4 blocks of two 30-second spots in the
// hour, found, composed and put on air by the block scheduler ticking every 100 ms (goal: at
// most 1.3 times decoding the files that went on air alone).
//
// The third plays days of air with advertising (a week; the smoke run two days of an hour)
// and reports the process's resident size and the heap in use after each day: the resident
// size must stay flat while what the program holds does.
//
// The MP3 files are made once into the folder named by ZM_BENCH_AUDIO (default
// /tmp/zm-bench-audio).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/LongRunHeap.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/BenchMemory.h"
#include "platform/testing/BenchRatio.h"
#include "shared/audio/BenchAudio.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/audio/cbAudioBassReader.h"
#include "shared/media/BenchFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/AdvScheduler.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/OnAirHost.h"
#include "studio/onair/OnAirPanel.h"

namespace {

constexpr int kSongs = 20;
constexpr int kFiles = 4;
constexpr double kSongSeconds = 180;
constexpr double kCrossfade = 5;
// The minutes of air played: the whole hour, or its first four minutes in the smoke run.
const int kAirMinutes = bench_ratio::SmokeOr(4, 60);
const int kSongsOnAir = int(kAirMinutes * 60 / kSongSeconds);
constexpr TStationTable kBenchReportTable =
    kHistoryTable;  // a table of the PlayList shape takes the report rows

bool MakeSong(const std::filesystem::path& file, int seed)
{
    std::mt19937 random{unsigned(seed)};
    std::uniform_int_distribution<int> noise(-600, 600);
    return MakeBenchMp3(file, kSongSeconds, [&](double t, double& left, double& right) {
        const double v = 7000 * std::sin(2 * M_PI * 150.0 * (1 + seed) * t) + 2500 * std::sin(2 * M_PI * 440.0 * t);
        left = v + noise(random);
        right = v * 0.7 + noise(random);
    });
}

class BenchHost : public TOnAirHost {
public:
    TOnAirSettings Values;
    TTable* Report = nullptr;
    int Rows = 0;
    double WriteSeconds = 0;
    const TOnAirSettings& Settings() const override { return Values; }
    // The files of the elements that went on air, as stored, and when each was heard first.
    std::vector<std::string> Started;
    std::vector<double> StartedAt;
    void ReportPlayedElement(const TMediaFileRec& e) override
    {
        Started.push_back(e.Path.str());
        StartedAt.push_back(CurrentClock().NowDateTime());
        Write(0, e);
    }
    void ReportEvent(int code, const TMediaFileRec& e) override { Write(code, e); }
    void ReportTextEvent(int, const std::string&) override {}
    void OutputNowPlaying(int, int, const std::string&, double) override {}
    void OutputBlockInfo(int, double, const std::string&) override {}
    void OutputDateTime(double) override {}
    void OutputClockNames(const std::vector<TOutputClockEntry>&) override {}
    void SetRemoteValue(std::string_view, const std::string&) override {}
    void ShowAirMessage(const std::string&) override {}

private:
    void Write(int code, const TMediaFileRec& e)
    {
        const auto begin = std::chrono::steady_clock::now();
        Report->Append();
        Report->FieldByName("FDate").SetAsDateTime(std::floor(CurrentClock().NowDateTime()));
        Report->FieldByName("FHour").SetAsInteger(code);
        Report->FieldByName("FNumber").SetAsInteger(Rows++);
        Report->FieldByName("FName").SetAsString(e.Title.view());
        Report->FieldByName("FPath").SetAsString(e.Path.view());
        Report->Post();
        WriteSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
};

// The processor time this thread has used, in seconds: unlike the wall time it leaves out
// what other programs on a shared machine take, and the waits for the disk.
double ThreadSeconds()
{
    return bench_ratio::ThreadCpuSeconds();
}

// Decodes each file as the player's reader does, in one-second reads as the player's channel
// makes them, up to its seconds heard; the seconds of audio decoded.
double DecodeHeard(const std::vector<std::string>& files, const std::vector<double>& heardSeconds)
{
    constexpr int kRate = 44100;
    std::vector<uint8_t> buffer(size_t(kRate) * 4);
    double seconds = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        TcbAudioBassReader reader(files[i], false);
        double decoded = 0;
        int got = 0;
        while (decoded < heardSeconds[i] &&
               (got = reader.Read(buffer.data(), int(buffer.size()))) > 0)
            decoded += double(got) / (kRate * 4);
        seconds += decoded;
    }
    return seconds;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The advertising grid of the second benchmark: blocks at these minutes of hour 10, each of
// two 30-second spots after one another; the smoke run's four minutes hold one block.
const std::vector<int> kBlockMinutes =
    bench_ratio::SmokeOr(std::vector<int>{2}, std::vector<int>{10, 25, 40, 55});
constexpr int kSpots = 2;
constexpr double kSpotSeconds = 30;
constexpr double kSec = 1.0 / 86400;

void Append(TTable& table, const std::vector<std::pair<std::string, SqlValue>>& values)
{
    table.Append();
    for (const auto& [name, value] : values)
        table.FieldByName(name).SetValue(value);
    table.Post();
}

void WritePlaylist(double day, int hour, const std::vector<std::string>& names)
{
    TTable rows;
    rows.TableName = GetTablePath(kPlayListTable);
    rows.Open();
    for (int i = 0; i < kSongs; ++i)
        Append(rows, {{"FDate", day},
                      {"FHour", int64_t{hour}},
                      {"FNumber", int64_t{i}},
                      {"FType", int64_t{etMusic}},
                      {"FPath", "\\" + names[size_t(i % kFiles)]},
                      {"FName", "Song " + std::to_string(i)},
                      {"FTime", kSongSeconds * kSec},
                      {"FMixOut", kCrossfade * kSec},
                      {"FFadeOutLen", kCrossfade * kSec},
                      {"FStartVol", int64_t{100}},
                      {"FEndVol", int64_t{100}}});
}

// The blocks of the hours on the grid for `days` days from `day` (a Monday), their template
// and their spots.
void WriteAdvGrid(double day, int days, const std::vector<int>& hours,
                  const std::vector<std::string>& spots)
{
    for (int table :
         {kAdvNetTable, kAdvShapeTable, kAdvBlockTable, kAdvRollTable, kAdvOrderTable,
          kAdvStartsTable, kAdvEndsTable, kAdvFreesTable, kAdvAddsTable, kAdvAddShapeTable,
          kAdvAddHardTable, kDefaultFaderTable, kBaseSongTable, kCatCombyTable, kBlocksTable,
          kBlockParmTable, kBlocksTimeTable, kSetBlockTable})
        CreateTable(GetTablePath(table), table);
    TTable shapes;
    shapes.TableName = GetTablePath(kAdvShapeTable);
    shapes.Open();
    Append(shapes, {{"FName", std::string("Std")},
                    {"FSize", kSpots * kSpotSeconds * kSec},
                    {"FPreload", 60 * kSec},
                    {"FWaitTime", 30 * kSec}});
    TTable orders;
    orders.TableName = GetTablePath(kAdvOrderTable);
    orders.Open();
    Append(orders, {{"FYear", int64_t{2026}}, {"FOrder", int64_t{1}}, {"FExec", true}});
    TTable rolls;
    rolls.TableName = GetTablePath(kAdvRollTable);
    rolls.Open();
    for (const std::string& spot : spots)
        Append(rolls, {{"FName", spot},
                       {"FClient", std::string("Client")},
                       {"FPath", "\\" + spot},
                       {"FSize", kSpotSeconds * kSec},
                       {"FStartVol", int64_t{100}},
                       {"FEndVol", int64_t{100}}});
    TTable net;
    net.TableName = GetTablePath(kAdvNetTable);
    net.Open();
    TTable placed;
    placed.TableName = GetTablePath(kAdvBlockTable);
    placed.Open();
    for (int d = 0; d < days; ++d)
        for (const int hour : hours)
            for (const int minute : kBlockMinutes) {
                const double time = (hour * 60 + minute) / 1440.0;
                if (d < 7)
                    Append(net, {{"FDayOfWeek", int64_t{d}},
                                 {"FTime", time},
                                 {"FAdvShape", std::string("Std")}});
                for (int s = 0; s < kSpots; ++s)
                    Append(placed, {{"FDate", day + d},
                                    {"FTime", time},
                                    {"FNumber", int64_t{s}},
                                    {"FName", spots[size_t(s)]},
                                    {"FOrder", int64_t{1}},
                                    {"FYearOrder", int64_t{2026}}});
            }
}

struct HourRun {
    double onAirSeconds = 0;
    double onAirCpu = 0;
    int reported = 0;
    int blocks = 0;
    double reportSeconds = 0;
    // The files that went on air and the seconds of each heard before the end of the air.
    std::vector<std::string> files;
    std::vector<double> heard;
};

struct Decoding {
    double seconds = 0;
    double cpu = 0;
    double audioSeconds = 0;
};

// Plays hour 10 of a Monday from its playlist (with the advertising grid's blocks when
// spots are given).
std::optional<HourRun> PlayHour(const std::filesystem::path& audio,
                                const std::vector<std::string>& songs,
                                const std::vector<std::string>& spots)
{
    const double day = EncodeDate(2026, 12, 14);
    HourRun run;
    BenchFolder bases;
    SetDriveTable({{'D', audio}});
    ClearStoredPathCache();
    SetElementMediaFolders([](uint16_t kind) { return kind == etAdvRoll ? "D:\\ADV\\" : ""; });
    std::filesystem::create_directories(bases.file("db"));
    SetTableFolders({bases.file("db").string(), bases.file("db").string()});
    for (int table : {kWeekAirTable, kPatternsTable, kHourTable, kPlayListTable, kBenchReportTable})
        CreateTable(GetTablePath(table), table);
    WritePlaylist(day, 10, songs);
    if (!spots.empty())
        WriteAdvGrid(day, 1, {10}, spots);
    TTable report;
    report.TableName = GetTablePath(kBenchReportTable);
    report.Open();
    BenchHost host;
    host.Values.Music = "D:\\MUSIC\\";
    host.Report = &report;

    const double end = day + 10.0 / 24 + kAirMinutes / 1440.0 - 1.0 / 86400;
    const auto begin = std::chrono::steady_clock::now();
    const double beginCpu = ThreadSeconds();
    {
        ManualClock clock(day + 10.0 / 24);
        ScopedClock scoped(clock);
        TZMPlayer player;
        if (!player.SelectDevice("null") || player.OpenOutput() != 0)
            return std::nullopt;
        TAirBlockQueue queue(&player);
        THourClock hourClock(host);
        THourPlaylist playlist(host, queue, hourClock, &player);
        TOnAirPanel panel(host, queue, player);
        TBlockFillUp fill;
        TGroupQueues groups{1};
        TAdvScheduler scheduler(host, queue, fill, groups);
        panel.Fill = &fill;
        scheduler.Alarm = [](const std::string&) {};
        scheduler.ClockType = [&hourClock] { return int(hourClock.Current.ClockType); };
        hourClock.OnNewHour = [&](bool extras) { playlist.RunNewClock(extras); };
        panel.Attach(&playlist, &hourClock);
        panel.Init(true);
        hourClock.Run();
        if (!spots.empty())
            scheduler.Init();
        for (uint64_t tick = 0; clock.NowDateTime() < end; ++tick) {
            clock.Advance(20);
            if (hourClock.Tick())
                playlist.TimerTick();
            panel.Tick();
            if (!spots.empty() && tick % 5 == 0)
                scheduler.Tick();
        }
        panel.Bye();
        player.CloseOutput();
    }
    run.onAirSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    run.onAirCpu = ThreadSeconds() - beginCpu;
    report.Close();
    run.reported = host.Rows;
    run.reportSeconds = host.WriteSeconds;
    for (size_t i = 0; i < host.Started.size(); ++i) {
        const std::string& stored = host.Started[i];
        run.files.push_back(ResolveStoredPath(stored).string());
        run.heard.push_back((end - host.StartedAt[i]) * 86400);
        // Each block starts with its first spot.
        if (!spots.empty() && stored.find(spots.front()) != std::string::npos)
            ++run.blocks;
    }
    SetElementMediaFolders({});
    SetDriveTable({});
    ClearStoredPathCache();
    return run;
}

// Decodes alone the files an hour put on air, as far as they were heard.
Decoding DecodeAlone(const HourRun& air)
{
    Decoding decoding;
    const auto begin = std::chrono::steady_clock::now();
    const double beginCpu = ThreadSeconds();
    decoding.audioSeconds = DecodeHeard(air.files, air.heard);
    decoding.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    decoding.cpu = ThreadSeconds() - beginCpu;
    return decoding;
}

// The bench files: songs in MUSIC, spots in ADV.
std::vector<std::string> MakeFiles(benchmark::State& state, const std::filesystem::path& audio,
                                   bool withSpots, std::vector<std::string>& spots)
{
    std::filesystem::create_directories(audio / "MUSIC");
    std::filesystem::create_directories(audio / "ADV");
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("ONAIR_" + std::to_string(i) + ".MP3");
        if (!MakeSong(audio / "MUSIC" / names.back(), i))
            state.SkipWithError("the bench files could not be made");
    }
    for (int i = 0; withSpots && i < kSpots; ++i) {
        spots.push_back("SPOT_" + std::to_string(i) + ".MP3");
        if (!MakeBenchMp3(audio / "ADV" / spots.back(), kSpotSeconds,
                          [i](double t, double& left, double& right) {
                              left = right = 6000 * std::sin(2 * M_PI * 300.0 * (i + 1) * t);
                          }))
            state.SkipWithError("the bench files could not be made");
    }
    return names;
}

void Count(benchmark::State& state, const HourRun& run, const Decoding& decoding)
{
    state.counters["onair_s"] = run.onAirSeconds;
    state.counters["decode_s"] = decoding.seconds;
    state.counters["decoded_audio_s"] = decoding.audioSeconds;
    state.counters["wall_ratio"] = decoding.seconds > 0 ? run.onAirSeconds / decoding.seconds : 0;
    state.counters["onair_cpu_s"] = run.onAirCpu;
    state.counters["decode_cpu_s"] = decoding.cpu;
    state.counters["report_rows"] = run.reported;
    state.counters["report_s"] = run.reportSeconds;
    state.counters["peak_MB"] = PeakMegabytes();
}

// The hour on air against decoding alone what went on air, in the same iterations, in turns
// (RunAgainstAnchor), each side's processor time. The first iteration plays first, as the
// decoding needs the files the air played; the air is the same on the manual clock in every
// iteration, so the second decodes first.
void PlayHourAgainstDecoding(benchmark::State& state, double goal, bool withSpots, HourRun& air)
{
    const std::filesystem::path audio = BenchAudioFolder();
    std::vector<std::string> spots;
    const std::vector<std::string> songs = MakeFiles(state, audio, withSpots, spots);
    Decoding decoding;
    bool opened = true;
    RunAgainstAnchor(
        state, goal,
        [&] {
            const std::optional<HourRun> run = PlayHour(audio, songs, spots);
            opened = opened && run;
            if (run)
                air = *run;
            return air.onAirCpu;
        },
        [&] {
            decoding = DecodeAlone(air);
            return decoding.cpu;
        });
    if (!opened)
        state.SkipWithError("the device did not open");
    Count(state, air, decoding);
}

void BM_OnAirHourAgainstDecodingAlone(benchmark::State& state)
{
    HourRun air;
    PlayHourAgainstDecoding(state, 1.5, false, air);
    if (air.reported < kSongsOnAir)
        state.SkipWithError("not every song was reported");
}

void BM_OnAirHourWithBlocksAgainstDecodingAlone(benchmark::State& state)
{
    HourRun air;
    PlayHourAgainstDecoding(state, 1.3, true, air);
    if (air.blocks != int(kBlockMinutes.size()))
        state.SkipWithError("not every advertising block went on air");
    state.counters["blocks"] = air.blocks;
}

// Days of air with advertising from midnight of a Monday: every hour's playlist of 20 songs
// and four blocks of two spots, on the manual clock into the null device, with the heap set up
// as the studio sets it up at its start. The memory after each day goes to the counters and a line
// on the standard error; the smoke run plays two days of an hour each.
const int kSoakDays = bench_ratio::SmokeOr(2, 7);
const int kSoakDayHours = bench_ratio::SmokeOr(1, 24);

std::vector<bench_memory::Memory> PlayDays(const std::filesystem::path& audio,
                                           const std::vector<std::string>& songs,
                                           const std::vector<std::string>& spots)
{
    const double day = EncodeDate(2026, 12, 14);
    std::vector<bench_memory::Memory> days;
    BenchFolder bases;
    SetDriveTable({{'D', audio}});
    ClearStoredPathCache();
    SetElementMediaFolders([](uint16_t kind) { return kind == etAdvRoll ? "D:\\ADV\\" : ""; });
    std::filesystem::create_directories(bases.file("db"));
    SetTableFolders({bases.file("db").string(), bases.file("db").string()});
    for (int table : {kWeekAirTable, kPatternsTable, kHourTable, kPlayListTable, kBenchReportTable})
        CreateTable(GetTablePath(table), table);
    const int hours = kSoakDays * kSoakDayHours;
    std::vector<int> allHours;
    for (int h = 0; h < 24; ++h)
        allHours.push_back(h);
    for (int h = 0; h < hours + 1; ++h)
        WritePlaylist(day + h / 24, h % 24, songs);
    WriteAdvGrid(day, hours / 24 + 1, allHours, spots);
    TTable report;
    report.TableName = GetTablePath(kBenchReportTable);
    report.Open();
    BenchHost host;
    host.Values.Music = "D:\\MUSIC\\";
    host.Report = &report;
    {
        ManualClock clock(day);
        ScopedClock scoped(clock);
        TZMPlayer player;
        if (!player.SelectDevice("null") || player.OpenOutput() != 0)
            return {};
        TAirBlockQueue queue(&player);
        THourClock hourClock(host);
        THourPlaylist playlist(host, queue, hourClock, &player);
        TOnAirPanel panel(host, queue, player);
        TBlockFillUp fill;
        TGroupQueues groups{1};
        TAdvScheduler scheduler(host, queue, fill, groups);
        panel.Fill = &fill;
        scheduler.Alarm = [](const std::string&) {};
        scheduler.ClockType = [&hourClock] { return int(hourClock.Current.ClockType); };
        hourClock.OnNewHour = [&](bool extras) { playlist.RunNewClock(extras); };
        panel.Attach(&playlist, &hourClock);
        panel.Init(true);
        hourClock.Run();
        scheduler.Init();
        for (int d = 1; d <= kSoakDays; ++d) {
            const double end = day + d * kSoakDayHours / 24.0;
            for (uint64_t tick = 0; clock.NowDateTime() < end; ++tick) {
                clock.Advance(20);
                if (hourClock.Tick())
                    playlist.TimerTick();
                panel.Tick();
                if (tick % 5 == 0)
                    scheduler.Tick();
            }
            days.push_back(bench_memory::MemoryNow());
            bench_memory::PrintStage("day " + std::to_string(d), days.back());
        }
        panel.Bye();
        player.CloseOutput();
    }
    report.Close();
    SetElementMediaFolders({});
    SetDriveTable({});
    ClearStoredPathCache();
    return days;
}

// Goal: the resident size stays flat from day to day ("growth_MB_per_day" near 0) while the
// heap in use does.
void BM_OnAirDaysResidentSize(benchmark::State& state)
{
    PrepareHeapForLongRun();
    const std::filesystem::path audio = BenchAudioFolder();
    std::vector<std::string> spots;
    const std::vector<std::string> songs = MakeFiles(state, audio, true, spots);
    std::vector<bench_memory::Memory> days;
    for (auto _ : state)
        days = PlayDays(audio, songs, spots);
    if (days.size() != size_t(kSoakDays)) {
        state.SkipWithError("the device did not open");
        return;
    }
    bench_memory::CountDays(state, days);
}

}  // namespace

// Two iterations in the full run, so that each side goes first once.
BENCHMARK(BM_OnAirHourAgainstDecodingAlone)
    ->Unit(benchmark::kSecond)
    ->Iterations(bench_ratio::SmokeOr(1, 2))
    ->UseManualTime();
BENCHMARK(BM_OnAirHourWithBlocksAgainstDecodingAlone)
    ->Unit(benchmark::kSecond)
    ->Iterations(bench_ratio::SmokeOr(1, 2))
    ->UseManualTime();
BENCHMARK(BM_OnAirDaysResidentSize)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
