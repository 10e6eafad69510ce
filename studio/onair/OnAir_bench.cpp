// One hour of air on the manual clock: the hour clock starts the hour, the hour playlist
// loads 20 songs of three minutes from PlayList, the on-air panel plays them with 5-second
// crossfades into the null device, and every start writes a report row into a table. The
// same 20 files are then decoded alone in the same run; the counters give both times, their
// ratio (goal: at most 1.5) and the peak resident memory. The same times and ratio are given
// in processor time of the thread as well (on a shared machine the wall times swing with the
// other programs' load), and the wall time the report rows took to be written.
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
#include <random>
#include <string>
#include <vector>

#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StoredPath.h"
#include "shared/audio/BenchAudio.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/media/BenchFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/OnAirHost.h"
#include "studio/onair/OnAirPanel.h"

namespace {

constexpr int kSongs = 20;
constexpr int kFiles = 4;
constexpr double kSongSeconds = 180;
constexpr double kCrossfade = 5;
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
    void ReportPlayedElement(const TMediaFileRec& e) override { Write(0, e); }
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
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_OnAirHourAgainstDecodingAlone(benchmark::State& state)
{
    const std::filesystem::path audio = BenchAudioFolder();
    std::filesystem::create_directories(audio / "MUSIC");
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("ONAIR_" + std::to_string(i) + ".MP3");
        if (!MakeSong(audio / "MUSIC" / names.back(), i)) {
            state.SkipWithError("the bench files could not be made");
            return;
        }
    }
    const double day = EncodeDate(2026, 12, 14);
    double onAirSeconds = 0;
    double decodeSeconds = 0;
    double onAirCpu = 0;
    double decodeCpu = 0;
    double audioSeconds = 0;
    int reported = 0;
    double reportSeconds = 0;
    for (auto _ : state) {
        BenchFolder bases;
        SetDriveTable({{'D', audio}});
        ClearStoredPathCache();
        std::filesystem::create_directories(bases.file("db"));
        SetTableFolders({bases.file("db").string(), bases.file("db").string()});
        for (int table :
             {kWeekAirTable, kPatternsTable, kHourTable, kPlayListTable, kBenchReportTable})
            CreateTable(GetTablePath(table), table);
        {
            TTable rows;
            rows.TableName = GetTablePath(kPlayListTable);
            rows.Open();
            for (int i = 0; i < kSongs; ++i) {
                rows.Append();
                rows.FieldByName("FDate").SetAsDateTime(day);
                rows.FieldByName("FHour").SetAsInteger(10);
                rows.FieldByName("FNumber").SetAsInteger(i);
                rows.FieldByName("FType").SetAsInteger(etMusic);
                rows.FieldByName("FPath").SetAsString("\\" + names[size_t(i % kFiles)]);
                rows.FieldByName("FName").SetAsString("Song " + std::to_string(i));
                rows.FieldByName("FTime").SetAsDateTime(kSongSeconds / 86400.0);
                rows.FieldByName("FMixOut").SetAsDateTime(kCrossfade / 86400.0);
                rows.FieldByName("FFadeOutLen").SetAsDateTime(kCrossfade / 86400.0);
                rows.FieldByName("FStartVol").SetAsInteger(100);
                rows.FieldByName("FEndVol").SetAsInteger(100);
                rows.Post();
            }
            rows.Close();
        }
        TTable report;
        report.TableName = GetTablePath(kBenchReportTable);
        report.Open();
        BenchHost host;
        host.Values.Music = "D:\\MUSIC\\";
        host.Report = &report;

        const auto begin = std::chrono::steady_clock::now();
        const double beginCpu = ThreadSeconds();
        {
            ManualClock clock(day + 10.0 / 24);
            ScopedClock scoped(clock);
            TZMPlayer player;
            if (!player.SelectDevice("null") || player.OpenOutput() != 0) {
                state.SkipWithError("the device did not open");
                return;
            }
            TAirBlockQueue queue(&player);
            THourClock hourClock(host);
            THourPlaylist playlist(host, queue, hourClock, &player);
            TOnAirPanel panel(host, queue, player);
            hourClock.OnNewHour = [&](bool extras) { playlist.RunNewClock(extras); };
            panel.Attach(&playlist, &hourClock);
            panel.Init(true);
            hourClock.Run();
            const double end = day + 11.0 / 24 - 1.0 / 86400;
            while (clock.NowDateTime() < end) {
                clock.Advance(20);
                if (hourClock.Tick())
                    playlist.TimerTick();
                panel.Tick();
            }
            panel.Bye();
            player.CloseOutput();
        }
        onAirSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        onAirCpu = ThreadSeconds() - beginCpu;
        report.Close();
        reported = host.Rows;
        reportSeconds = host.WriteSeconds;

        const auto decodeBegin = std::chrono::steady_clock::now();
        const double decodeBeginCpu = ThreadSeconds();
        std::vector<std::string> songs;
        for (int i = 0; i < kSongs; ++i)
            songs.push_back((audio / "MUSIC" / names[size_t(i % kFiles)]).string());
        audioSeconds = DecodeBenchFiles(songs);
        decodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - decodeBegin).count();
        decodeCpu = ThreadSeconds() - decodeBeginCpu;
        SetDriveTable({});
        ClearStoredPathCache();
    }
    if (reported < kSongs)
        state.SkipWithError("not every song was reported");
    state.counters["onair_s"] = onAirSeconds;
    state.counters["decode_s"] = decodeSeconds;
    state.counters["decoded_audio_s"] = audioSeconds;
    state.counters["ratio"] = decodeSeconds > 0 ? onAirSeconds / decodeSeconds : 0;
    state.counters["onair_cpu_s"] = onAirCpu;
    state.counters["decode_cpu_s"] = decodeCpu;
    state.counters["cpu_ratio"] = decodeCpu > 0 ? onAirCpu / decodeCpu : 0;
    state.counters["report_rows"] = reported;
    state.counters["report_s"] = reportSeconds;
    state.counters["peak_MB"] = PeakMegabytes();
}

}  // namespace

BENCHMARK(BM_OnAirHourAgainstDecodingAlone)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
