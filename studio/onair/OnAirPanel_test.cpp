#include "studio/onair/OnAirPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/station/StationCodes.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirRelay.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/HourClock.h"
#include "studio/onair/HourPlaylist.h"
#include "studio/onair/HourViews.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/shell/StudioMonitor.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

constexpr int kRate = 8000;
const double kDay = EncodeDate(2026, 12, 14);

// The studio's on-air logic as the main window wires it: the hour clock hands each new hour
// to the hour playlist, the panel plays the queue through the player.
class OnAirRig {
public:
    explicit OnAirRig(TOnAirTestStation& station, const std::string& device, int rate = kRate)
        : station_(station),
          clock(station.host),
          playlist(station.host, queue, clock, &player),
          panel(station.host, queue, player)
    {
        player.SetSampleRate(rate);
        EXPECT_TRUE(player.SelectDevice(device));
        EXPECT_EQ(player.OpenOutput(), 0);
        clock.OnNewHour = [this](bool loadExtras) { playlist.RunNewClock(loadExtras); };
        clock.OnHourStarted = ArmNoHourWarning;
        clock.OnShowClock = [](bool hasClock) { hasClock ? CloseNoHourWarning() : CheckNoHourWarning(); };
        panel.Attach(&playlist, &clock);
        panel.Init(true);
        clock.Run();
    }
    ~OnAirRig()
    {
        CloseNoHourWarning();
        panel.Bye();
        player.CloseOutput();
    }

    // The main tick and the on-air panel's tick, each waiting on table locks no longer than
    // the studio's ticks do.
    void Tick(uint64_t ms = 20)
    {
        const TTickTableWaits tableWaits;
        station_.clock.Advance(ms);
        if (clock.Tick())
            playlist.TimerTick();
        panel.Tick();
    }

    bool Idle() const
    {
        return player.ChannelCount() == 0 && queue.Queue.empty() && (!queue.OnAir || queue.OnAir->Elements.empty());
    }

    // Runs until the wall time; while nothing plays the clock goes straight to the next hour end.
    void RunUntil(double until)
    {
        Tick(0);
        while (CurrentClock().NowDateTime() < until) {
            if (Idle()) {
                const double target = std::min(clock.Current.HourEnd, until);
                const double left = (target - CurrentClock().NowDateTime()) * 86400000.0;
                Tick(uint64_t(std::max(20.0, std::ceil(left))));
            } else {
                Tick();
            }
        }
    }

    TOnAirTestStation& station_;
    TZMPlayer player;
    TAirBlockQueue queue{&player};
    THourClock clock;
    THourPlaylist playlist;
    TOnAirPanel panel;
};

// Element i of an hour: its length, mix-out and level; even ones sound on the left side,
// odd ones on the right, so that every start shows in the recording.
struct ToneSpec {
    double length;
    double mixOut;
    int16_t level;
};
const ToneSpec kTones[] = {{3.0, 1.0, 6000}, {4.0, 0.5, 9000}, {2.5, 0.0, 12000}};

int64_t FirstFrameAt(const std::vector<int16_t>& samples, int side, int16_t level, int64_t from)
{
    for (int64_t f = from; f * 2 + side < int64_t(samples.size()); ++f)
        if (std::abs(samples[size_t(f * 2 + side)] - level) <= 2)
            return f;
    return -1;
}

}  // namespace

TEST(OnAirAcceptance, ADayOfTonesPlaysEveryElementAtItsPredecessorsMixPoint)
{
    TOnAirTestStation station(kDay);
    station.AddWeekAir(0, 0, "Day");
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(kTones); ++i)
        paths.push_back(station.MusicTone("TONE" + std::to_string(i) + ".WAV", kTones[i].length, int(i % 2),
                                          kTones[i].level, kRate));
    for (int hour = 0; hour < 24; ++hour) {
        const std::string name = "Clock" + std::to_string(hour);
        station.AddPattern("Day", hour, name);
        station.AddHour({name});
        std::vector<TPlayRow> rows;
        for (size_t i = 0; i < std::size(kTones); ++i)
            rows.push_back({0, paths[i], "H" + std::to_string(hour) + "-" + std::to_string(i), "Tone",
                            kTones[i].length, kTones[i].mixOut});
        station.AddRows(kDay, hour, rows);
    }
    const std::filesystem::path recording = station.folder.file("air.wav");
    int blockFrames = 0;
    {
        OnAirRig rig(station, "wav:" + recording.string());
        blockFrames = rig.player.BlockBytes() / 4;
        rig.RunUntil(kDay + 1 - 1.0 / 86400);
    }

    // Every start has its report row, in order, and each hour began at its hour mark.
    std::vector<TRecordedRow> played;
    for (const TRecordedRow& row : station.host.Rows)
        if (row.Code == -1)
            played.push_back(row);
    ASSERT_EQ(played.size(), 24 * std::size(kTones));
    for (int hour = 0; hour < 24; ++hour)
        for (size_t i = 0; i < std::size(kTones); ++i) {
            const TRecordedRow& row = played[size_t(hour) * std::size(kTones) + i];
            EXPECT_EQ(row.Title, "H" + std::to_string(hour) + "-" + std::to_string(i));
            if (i == 0) {
                const double late = (row.Time - (kDay + hour / 24.0)) * 86400.0;
                EXPECT_GE(late, -0.001) << "hour " << hour;
                // The first start waits for the channel's first pieces: two audio blocks at most.
                EXPECT_LE(late, 2.0 * blockFrames / kRate) << "hour " << hour;
            }
        }

    // In the recording every element starts at its predecessor's mix point.
    int rate = 0;
    const std::vector<int16_t> samples = TOnAirTestStation::ReadRecording(recording, rate);
    ASSERT_EQ(rate, kRate);
    int64_t from = 0;
    for (int hour = 0; hour < 24; ++hour) {
        int64_t previous = -1;
        for (size_t i = 0; i < std::size(kTones); ++i) {
            const int64_t start = FirstFrameAt(samples, int(i % 2), kTones[i].level, from);
            ASSERT_GE(start, 0) << "hour " << hour << " element " << i;
            if (previous >= 0) {
                const double mixPoint = double(previous) + (kTones[i - 1].length - kTones[i - 1].mixOut) * kRate;
                EXPECT_LE(std::abs(double(start) - mixPoint), blockFrames) << "hour " << hour << " element " << i;
            }
            previous = start;
            from = start + 1;
        }
    }
}

namespace {

// The largest second difference of either side of the recording over the frames [from, to),
// and where it lies: a break in the air is a step far above what a tone or a fade makes.
int LargestAirSecondDifference(const std::vector<int16_t>& samples, int64_t from, int64_t to,
                               int64_t& at)
{
    int largest = 0;
    const int64_t frames = int64_t(samples.size() / 2);
    for (int64_t f = std::max<int64_t>(from, 1); f + 1 < std::min(to, frames); ++f)
        for (size_t side = 0; side < 2; ++side) {
            const int d =
                std::abs(samples[size_t(f + 1) * 2 + side] - 2 * samples[size_t(f) * 2 + side] +
                         samples[size_t(f - 1) * 2 + side]);
            if (d > largest) {
                largest = d;
                at = f;
            }
        }
    return largest;
}

// A sine on one side (0 left, 1 right) and silence on the other, as interleaved samples.
std::vector<int16_t> OneSidedSine(double seconds, int rate, int side, double frequency,
                                  int16_t amplitude)
{
    std::vector<int16_t> samples(size_t(std::llround(seconds * rate)) * 2, 0);
    for (size_t f = 0; f < samples.size() / 2; ++f)
        samples[f * 2 + size_t(side)] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * M_PI * frequency * double(f) / rate)));
    return samples;
}

}  // namespace

// An hour rendered on the manual clock into the WAV device, as a tester heard it: a song, then
// an MP3 file whose data stops 4 s before the end its header gives (its real length is known
// from its opening), playing to that end at full level while the next song fades in over it.
// Its end falls to silence: around it the air steps no more than anywhere else in the hour.
TEST(OnAirAcceptance, AFileEndingEarlyUnderACrossfadeFallsToSilenceOnTheRenderedAir)
{
    constexpr int kAirRate = 44100;
    TOnAirTestStation station(kDay + 10.0 / 24);
    station.AddWeekAir(0, 0, "Day");
    const std::filesystem::path music = station.folder.path() / "d" / "MUSIC";
    // The cut file alone sounds on the left: its end is the left side's last sound.
    ASSERT_EQ(
        WriteSndfile(music / "BEFORE.WAV", kAirRate, 2, OneSidedSine(6.0, kAirRate, 1, 330, 9000)),
        "");
    ASSERT_EQ(
        WriteSndfile(music / "AFTER.WAV", kAirRate, 2, OneSidedSine(8.0, kAirRate, 1, 550, 9000)),
        "");
    // FFmpeg's MP3 encoder, unlike libsndfile's, leaves a steady tone without glitches.
    const std::filesystem::path cut = music / "CUT.MP3";
    const std::string written =
        WriteFfmpegFile(cut, kAirRate, 2, OneSidedSine(20.0, kAirRate, 0, 441, 12000));
    if (!written.empty())
        GTEST_SKIP() << "cannot write MP3 files here: " << written;
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) * 16 / 20);
    TPlayRow before{0, "\\BEFORE.WAV", "before", "", 6.0, 2.0, 2.0};
    before.EndVolume = 0;
    TPlayRow cutRow{0, "\\CUT.MP3", "cut", "", 20.0, 3.0, 3.0};
    cutRow.StartVolume = 0;
    cutRow.FadeIn = 2.0;
    TPlayRow after{0, "\\AFTER.WAV", "after", "", 8.0};
    after.StartVolume = 0;
    after.FadeIn = 2.0;
    station.AddRows(kDay, 10, {before, cutRow, after});
    const std::filesystem::path recording = station.folder.file("air.wav");
    {
        OnAirRig rig(station, "wav:" + recording.string(), kAirRate);
        rig.RunUntil(kDay + 10.0 / 24 + 40.0 / 86400);
    }
    int rate = 0;
    const std::vector<int16_t> samples = TOnAirTestStation::ReadRecording(recording, rate);
    ASSERT_EQ(rate, kAirRate);
    int64_t beforeStart = -1;
    int64_t end = -1;
    for (int64_t f = 0; f * 2 < int64_t(samples.size()); ++f) {
        if (beforeStart < 0 && std::abs(samples[size_t(f) * 2 + 1]) > 100)
            beforeStart = f;
        if (std::abs(samples[size_t(f) * 2]) > 100)
            end = f;
    }
    ASSERT_GE(beforeStart, 0);
    // It starts 4 s into the air and holds 16 s of the 20 its header gives.
    ASSERT_GT(end, beforeStart + 18 * kAirRate) << "the cut file plays to its real end";
    ASSERT_LT(end, beforeStart + 22 * kAirRate) << "the cut file ends before its header's end";
    EXPECT_GT(std::abs(samples[size_t(end) * 2 + 1]) + std::abs(samples[size_t(end - 20) * 2 + 1]),
              0)
        << "the next song sounds at the early end";

    const int64_t near = kAirRate / 10;
    int64_t at = 0;
    const int atEnd = LargestAirSecondDifference(samples, end - near, end + near, at);
    int64_t restAt = 0;
    const int64_t frames = int64_t(samples.size() / 2);
    const int rest = std::max(LargestAirSecondDifference(samples, 0, end - near, restAt),
                              LargestAirSecondDifference(samples, end + near, frames, restAt));
    EXPECT_LE(atEnd, rest) << "a step at " << double(at) / kAirRate << " s (the early end at "
                           << double(end) / kAirRate << " s)";
}

// The status line names the file on air as it lies on disk, not as the upper-cased path
// the player was handed.
TEST(OnAirPanelLogic, TheStatusLineShowsTheFileOnAirAsItLiesOnDisk)
{
    TOnAirTestStation station(kDay);
    station.AddWeekAir(0, 0, "Day");
    station.AddPattern("Day", 0, "Clock0");
    station.AddHour({"Clock0"});
    const std::string stored = station.MusicTone("Tone Mixed.wav", 2.0, 0, 6000, kRate);
    station.AddRows(kDay, 0, {{0, stored, "Song", "Band", 2.0}});
    {
        OnAirRig rig(station, "memory");
        rig.RunUntil(kDay + 1.0 / 86400);
    }
    const std::string onDisk = (station.folder.path() / "d" / "MUSIC" / "Tone Mixed.wav").string();
    const auto shown = std::find_if(station.host.Messages.begin(), station.host.Messages.end(),
                                    [](const std::string& m) { return m.rfind("Эфир: ", 0) == 0; });
    ASSERT_NE(shown, station.host.Messages.end());
    EXPECT_EQ(*shown, "Эфир: " + onDisk);
}

TEST(OnAirBadInput, TheAirGoesOnPastMissingRefusedAndShortFilesAndEmptyHours)
{
    TOnAirTestStation station(kDay + 10.0 / 24);
    station.AddWeekAir(0, 0, "Day");
    const std::string good = station.MusicTone("GOOD.WAV", 2.0, 0, 8000, kRate);
    const std::string shorter = station.MusicTone("SHORT.WAV", 1.0, 1, 7000, kRate);
    station.AddRows(kDay, 10,
                    {{0, "\\MISSING.WAV", "missing", "", 3.0},
                     {0, "C:\\ELSEWHERE\\X.WAV", "refused", "", 3.0},
                     {0, shorter, "short", "", 10.0, 0.5},  // the mix point lies past the file's end
                     {0, good, "good", "", 2.0}});
    station.AddRows(kDay, 12, {{0, good, "noon", "", 2.0}});
    OnAirRig rig(station, "memory");
    rig.RunUntil(kDay + 10.0 / 24 + 30.0 / 86400);

    std::vector<std::string> rows;
    for (const TRecordedRow& row : station.host.Rows)
        rows.push_back(std::to_string(row.Code) + ":" + row.Title);
    const std::vector<std::string> expected = {"255:don't exists: D:\\MUSIC\\MISSING.WAV",
                                               "255:don't exists: C:\\ELSEWHERE\\X.WAV", "-1:short", "-1:good"};
    // The refused row is reported when the list is prepared, ahead of the missing file.
    std::vector<std::string> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(sorted, sortedExpected);
    EXPECT_EQ(rows.back(), "-1:good");

    // Hour 11 has no rows: the hand list, silence, nothing reported. A day accepted while the
    // hour plays reaches the air with its next hour.
    rig.RunUntil(kDay + 11.5 / 24);
    EXPECT_EQ(station.host.Rows.size(), expected.size());
    // Idle: the remote lines say nothing plays.
    EXPECT_EQ(station.host.RemoteValue("FN"), " ");
    EXPECT_EQ(station.host.RemoteValue("FT"), "0");
    station.AddRows(kDay, 12, {{0, good, "accepted", "", 2.0}}, 1);
    rig.RunUntil(kDay + 12.0 / 24 + 10.0 / 86400);
    ASSERT_GE(station.host.Rows.size(), expected.size() + 2);
    EXPECT_EQ(station.host.Rows[expected.size()].Title, "noon");
    EXPECT_EQ(station.host.Rows[expected.size() + 1].Title, "accepted");

    // A clock set back by an hour starts the hour of now; the air goes on.
    station.AddRows(kDay, 11, {{0, good, "again", "", 2.0}});
    station.clock.SetNow(kDay + 11.0 / 24 + 5.0 / 86400);
    rig.RunUntil(kDay + 11.0 / 24 + 20.0 / 86400);
    EXPECT_EQ(rig.clock.Current.Hour, 11);
    EXPECT_EQ(station.host.Rows.back().Title, "again");
}

// Played on the manual clock into the WAV device: a missing file is reported (its error event
// and report row) when its slot is heard, where the next element starts, not when the mixing
// head reaches it seconds before; an MP3 file cut short, whose header still gives the whole
// file's length, is reported with the length it really has and the element after it starts
// at its real mix point.
TEST(OnAirBadInput, AMissingFileAndACutMp3AreReportedAsTheyAreHeard)
{
    TOnAirTestStation station(kDay + 10.0 / 24);
    station.AddWeekAir(0, 0, "Day");
    // Long enough that the element after it is not prepared with it (short ones widen that).
    const std::string first = station.MusicTone("FIRST.WAV", 10.0, 0, 6000, kRate);
    const std::string after = station.MusicTone("AFTER.WAV", 2.0, 1, 20000, kRate);
    const std::filesystem::path cut = station.folder.file("d/MUSIC/CUT.MP3");
    ToneParams quiet;
    quiet.rate = kRate;
    quiet.seconds = 20.0;
    quiet.frequency = 440;
    quiet.amplitude = 0.15;
    const std::string written = WriteToneFile(cut, quiet);
    if (!written.empty())
        GTEST_SKIP() << "cannot write MP3 files here: " << written;
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    double cutSeconds = 0;
    {
        // As the channel reads it: MP3 is a file of the fast reader.
        DecoderOpening opening = OpenSndfileDecoder(cut);
        ASSERT_EQ(opening.result, DecoderOpenResult::Opened) << opening.error;
        std::vector<int16_t> buffer(8192);
        int64_t frames = 0;
        while (const size_t got = opening.decoder->Read(buffer.data(), buffer.size() * 2))
            frames += int64_t(got / 4);
        cutSeconds = double(frames) / kRate;
        ASSERT_GT(cutSeconds, 8.0);
        ASSERT_LT(cutSeconds, 12.0);
    }
    constexpr double kMixOut = 3.0;
    station.AddRows(kDay, 10,
                    {{0, first, "first", "", 10.0},
                     {0, "\\MISSING.WAV", "missing", "", 3.0},
                     {0, "\\CUT.MP3", "cut", "", 20.0, kMixOut},
                     {0, after, "after", "", 2.0}});
    const std::filesystem::path recording = station.folder.file("air.wav");
    {
        OnAirRig rig(station, "wav:" + recording.string());
        rig.RunUntil(kDay + 10.0 / 24 + 40.0 / 86400);
    }
    int rate = 0;
    const std::vector<int16_t> samples = TOnAirTestStation::ReadRecording(recording, rate);
    ASSERT_EQ(rate, kRate);
    const int64_t firstStart = FirstFrameAt(samples, 0, 6000, 0);
    ASSERT_GE(firstStart, 0);
    int64_t afterStart = -1;
    for (int64_t f = firstStart; afterStart < 0 && f * 2 + 1 < int64_t(samples.size()); ++f)
        if (samples[size_t(f * 2 + 1)] > 15000)
            afterStart = f;
    ASSERT_GE(afterStart, 0);
    // The cut file starts where the first ends (the missing one takes no time) and the next
    // one at the cut file's real end less its mix-out.
    const double heardAfter = double(afterStart - firstStart) / kRate;
    EXPECT_NEAR(heardAfter, 10.0 + cutSeconds - kMixOut, 0.05);

    std::map<std::string, TRecordedRow> rows;
    for (const TRecordedRow& row : station.host.Rows)
        rows.emplace(row.Title.substr(0, row.Title.find(':')), row);
    ASSERT_EQ(rows.count("don't exists"), 1u);
    ASSERT_EQ(rows.count("first"), 1u);
    ASSERT_EQ(rows.count("cut"), 1u);
    const double hourStart = rows["first"].Time;
    EXPECT_NEAR((rows["don't exists"].Time - hourStart) * 86400, 10.0, 0.05);
    EXPECT_NEAR((rows["cut"].Time - hourStart) * 86400, 10.0, 0.05);
    EXPECT_NEAR(rows["cut"].Length, cutSeconds, 0.1);
}

// A studio that ends mid-hour without its orderly stop (a power cut, a kill) leaves the hour's
// rows as they were; started again, it goes on after the last element its report shows
// started, the one that was on air included, instead of playing the hour from its start.
TEST(OnAirRestart, AStudioKilledMidHourGoesOnAfterTheLastElementItReported)
{
    TOnAirTestStation station(kDay + 10.0 / 24);
    station.AddWeekAir(0, 0, "Day");
    std::vector<TPlayRow> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(
            {0, station.MusicTone("S" + std::to_string(i) + ".WAV", 4.0, i % 2, 6000, kRate),
             "s" + std::to_string(i), "Tone", 4.0});
    station.AddRows(kDay, 10, rows);
    auto played = [&station] {
        std::vector<std::string> titles;
        for (const TRecordedRow& row : station.host.Rows)
            if (row.Code == -1)
                titles.push_back(row.Title);
        return titles;
    };
    {
        OnAirRig rig(station, "memory");
        rig.RunUntil(kDay + 10.0 / 24 + 10.0 / 86400);  // in the middle of s2
    }
    ASSERT_EQ(played(), (std::vector<std::string>{"s0", "s1", "s2"}));
    station.clock.Advance(5000);
    {
        OnAirRig rig(station, "memory");
        rig.RunUntil(kDay + 10.0 / 24 + 40.0 / 86400);
    }
    EXPECT_EQ(played(), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4", "s5"}));
}

// Hours that may join 40 minutes early: at 10:27 hour 10 has ended, so the start puts hour 11
// on air and no element of hour 10 is heard. Killed mid-song and started again, the studio
// goes on in hour 11 after what it reported, though hour 11 began before its nominal start.
TEST(OnAirRestart, AStartAfterTheHoursJoiningEndedGoesOnInTheNextHourAfterAKill)
{
    const double start = kDay + 10.0 / 24 + 27.0 / 1440;
    TOnAirTestStation station(start);
    station.AddWeekAir(0, 0, "Day");
    station.AddPattern("Day", 10, "Ten");
    station.AddPattern("Day", 11, "Eleven");
    station.AddHour({"Ten", 1, false, false, 2400});
    station.AddHour({"Eleven", 1, false, false, 2400});
    auto tones = [&station](const std::string& prefix, int count) {
        std::vector<TPlayRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(
                {0, station.MusicTone(prefix + std::to_string(i) + ".WAV", 4.0, i % 2, 6000, kRate),
                 prefix + std::to_string(i), "Tone", 4.0});
        return rows;
    };
    station.AddRows(kDay, 10, tones("t", 3));
    station.AddRows(kDay, 11, tones("e", 6));
    auto report = [&station] {
        std::vector<std::string> lines;
        for (const TRecordedRow& row : station.host.Rows)
            lines.push_back(row.Code == -1 ? row.Title
                                           : std::to_string(row.Code) + " " + row.Artist);
        return lines;
    };
    {
        OnAirRig rig(station, "memory");
        rig.RunUntil(start + 10.0 / 86400);  // in the middle of e2
        EXPECT_EQ(rig.clock.Current.Hour, 11);
    }
    ASSERT_EQ(report(), (std::vector<std::string>{"2 11", "e0", "e1", "e2"}));
    station.clock.Advance(5000);
    {
        OnAirRig rig(station, "memory");
        rig.RunUntil(start + 40.0 / 86400);
    }
    EXPECT_EQ(report(),
              (std::vector<std::string>{"2 11", "e0", "e1", "e2", "2 11", "e3", "e4", "e5"}));
}

TEST(OnAirPanelLogic, ShortElementsOnAirWidenTheChannelsPrepared)
{
    TOnAirTestStation station;
    const std::string tone = station.MusicTone("T.WAV", 1.0, 0, 1000, kRate);
    OnAirRig rig(station, "memory");
    auto element = [&](double length) {
        TMediaFileRec e;
        e.Path = "D:\\MUSIC\\T.WAV";
        e.Mix.Length = float(length);
        return e;
    };
    struct Case {
        std::vector<double> onAir;
        std::vector<double> queued;
        size_t channels;
    };
    // A long song on air: it and the first queued jingle; three short jingles on air: N grows to 4.
    const std::vector<Case> cases = {{{300}, {8, 8, 8}, 2}, {{5, 5, 5, 300}, {8}, 4}, {{}, {5, 5, 5}, 2}};
    for (const Case& c : cases) {
        rig.player.StopAll();
        while (rig.player.ChannelCount() > 0)
            rig.player.RemoveChannel(rig.player.ChannelAt(0).Id());
        rig.queue.Queue.clear();
        rig.queue.OnAir = NewAirBlock(abSong, "", "");
        for (double length : c.onAir)
            rig.queue.OnAir->Elements.push_back(element(length));
        TAirBlockPtr block = NewAirBlock(abJingle, "j", "");
        for (double length : c.queued)
            block->Elements.push_back(element(length));
        rig.queue.Queue.push_back(std::move(block));
        rig.panel.PrepareChannels();
        EXPECT_EQ(rig.player.ChannelCount(), c.channels);
    }
}

TEST(OnAirPanelLogic, StartingAnElementOfTheThirdBlockMergesTheBlocksBeforeIt)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    for (int b = 1; b <= 3; ++b) {
        TAirBlockPtr block = NewAirBlock(b == 3 ? abAdvert : abSong, "block" + std::to_string(b), "second");
        block->SendDrcp = b == 3;
        for (int e = 0; e < 2; ++e) {
            TMediaFileRec element;
            element.Title = "b" + std::to_string(b) + "e" + std::to_string(e);
            element.ChannelId = b * 10 + e;
            block->Elements.push_back(element);
        }
        rig.queue.Queue.push_back(std::move(block));
    }
    TMediaFileRec started = rig.queue.Queue[2]->Elements[1];
    rig.panel.OnStartChannel(started);
    EXPECT_TRUE(rig.queue.Queue.empty());
    ASSERT_TRUE(rig.queue.OnAir);
    EXPECT_EQ(rig.queue.OnAir->Name, "block3");
    EXPECT_EQ(rig.queue.OnAir->KindByte(), abAdvert);
    std::vector<std::string> left;
    for (const TMediaFileRec& e : rig.queue.OnAir->Elements)
        left.push_back(e.Title.str());
    EXPECT_EQ(left, (std::vector<std::string>{"b1e0", "b1e1", "b2e0", "b2e1", "b3e0"}));
    // Blocks 1 and 2 announced, then the new block on air.
    EXPECT_EQ(station.host.BlockInfoCount, 3);
    ASSERT_EQ(station.host.Drcps.size(), 1u)
        << "only the block marked for it sends its DRCP record";
    EXPECT_EQ(station.host.Drcps[0].BlockKind, abAdvert);
    EXPECT_EQ(station.host.Rows.back().Title, "b3e1");
    EXPECT_EQ(station.host.RemoteValue("FN"), "b3e1\t");
}

TEST(OnAirPanelLogic, ATickPassesItsControlPointsInOrderShowingEachPartAtItsOwn)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    std::vector<std::pair<TAphirDisplay, std::string>> shown;
    rig.panel.OnDisplay = [&](TAphirDisplay part) { shown.emplace_back(part, StudioMonitor.CurrentControlPoint); };
    ClearStudioMonitor();
    rig.panel.Tick();

    std::vector<std::string> passed;
    for (auto it = StudioMonitor.ControlPoints.rbegin(); it != StudioMonitor.ControlPoints.rend(); ++it)
        passed.push_back(it->Text);
    EXPECT_EQ(passed, (std::vector<std::string>{"Aphir.Led_Fin", "Aphir.Led_View", "Aphir.AutoMix",
                                                "Aphir.View_CurrFile", "Aphir.View_AddButtons",
                                                "Aphir.View_Button_Status", "Aphir.Prepare"}));
    EXPECT_EQ(shown, (std::vector<std::pair<TAphirDisplay, std::string>>{
                         {TAphirDisplay::Finish, "Aphir.Led_Fin"},
                         {TAphirDisplay::Led, "Aphir.Led_View"},
                         {TAphirDisplay::AutoMix, "Aphir.AutoMix"},
                         {TAphirDisplay::CurrFile, "Aphir.View_CurrFile"},
                         {TAphirDisplay::AddButtons, "Aphir.View_AddButtons"},
                         {TAphirDisplay::ButtonStatus, "Aphir.View_Button_Status"}}));
}

TEST(OnAirPanelLogic, AFailingWindowPartLeavesTheMonitorAtItsStepAndTheNextTickRuns)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    int shows = 0;
    rig.panel.OnDisplay = [&](TAphirDisplay part) {
        ++shows;
        if (part == TAphirDisplay::Led && shows == 2)
            throw std::runtime_error("meter");
    };
    ClearStudioMonitor();
    EXPECT_THROW(rig.panel.Tick(), std::runtime_error);
    EXPECT_EQ(StudioMonitor.CurrentControlPoint, "Aphir.Led_View");
    rig.panel.Tick();
    EXPECT_EQ(StudioMonitor.CurrentControlPoint, "Aphir.Prepare");
}

TEST(OnAirSequenceStrip, TheComingAirIsLaidOutOnTenMinutesAndCutAtTheRightEdge)
{
    std::array<uint32_t, 28> theme{};
    for (size_t i = 0; i < theme.size(); ++i)
        theme[i] = uint32_t(0x010101 * (i + 1));
    SetHourViewsTheme(&theme);
    auto element = [](uint16_t kind, const char* artist, const char* title, float length) {
        TMediaFileRec e;
        e.Kind = kind;
        e.Artist = artist;
        e.Title = title;
        e.Mix.Length = length;
        return e;
    };
    TAirPosition onAir;
    onAir.State = 1;
    onAir.Position = 100;
    onAir.Element = element(etMusic, "Artist", "Song", 280);
    onAir.Element.Mix.MixOut = 10;
    onAir.Element.Mix.Liner = "LINER.WAV";
    onAir.Element.Mix.LinerTime = 150;

    TAirBlockQueue queue;
    queue.OnAir = NewAirBlock(abSong, "on air", "");
    queue.OnAir->Elements.push_back(element(etJingle, "", "Jingle", 8));
    queue.Queue.push_back(NewAirBlock(abJingle, "jingles", ""));
    queue.Queue.back()->Elements.push_back(element(etJingle, "", "Jingle 2", 5));
    queue.Queue.push_back(NewAirBlock(abSong, "songs", ""));
    queue.Queue.back()->Elements.push_back(element(etCommand, "", "0", 0));
    TMediaFileRec second = element(etMusic, "", "Second", 300);
    second.Mix.Start = 2;
    second.Mix.MixIn = 3;
    second.Mix.MixOut = 5;
    second.Mix.Liner = "LATE.WAV";
    second.Mix.LinerTime = 400;  // past the element's end: no mark
    queue.Queue.back()->Elements.push_back(second);
    queue.NextHour.push_back(element(etMusic, "Next", "Hour", 200));
    queue.NextHour.push_back(element(etMusic, "Out", "Of sight", 200));

    const TColor music = ElementKindColor(etMusic);
    const TColor jingle = ElementKindColor(etJingle);
    // 600 pixels: one a second.
    const std::vector<TSequenceSegment> expected{
        {0, 170, music, "Artist : Song", false, 50},
        {170, 8, jingle, "", false, -1},
        {178, 5, jingle, "", true, -1},
        {183, 290, music, "Second", false, -1},
        {473, 127, music, "Next : Hour", true, -1},
    };
    EXPECT_EQ(SequenceTimeline(onAir, queue, 600), expected);

    // On 300 pixels the same ten minutes take half a pixel a second.
    const std::vector<TSequenceSegment> half = SequenceTimeline(onAir, queue, 300);
    ASSERT_EQ(half.size(), 5u);
    EXPECT_EQ(half[0].LinerX, 25);
    EXPECT_EQ(half[1].Width, 4);
    EXPECT_EQ(half[3].Left + half[3].Width, 237);
    EXPECT_EQ(half[4].Left + half[4].Width, 300);

    // Idle: the queue starts at the left edge; nothing at all leaves the strip empty.
    onAir = {};
    EXPECT_EQ(SequenceTimeline(onAir, queue, 600).front().Left, 0);
    EXPECT_EQ(SequenceTimeline(onAir, TAirBlockQueue{}, 600), std::vector<TSequenceSegment>{});
    EXPECT_EQ(SequenceTimeline(onAir, queue, 0), std::vector<TSequenceSegment>{});
    SetHourViewsTheme(nullptr);
}

TEST(OnAirPanelLogic, AStoppedListRunsAgainAfterAnHour)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    rig.panel.SetAirPlayList(false);
    EXPECT_EQ(station.host.RemoteValue("ST"), "3600");
    TMediaFileRec queued;
    queued.ChannelId = 5;
    TAirBlockPtr block = NewAirBlock(abSong, "s", "");
    block->Elements.push_back(queued);
    rig.queue.Queue.push_back(std::move(block));
    rig.queue.Prepare = false;
    EXPECT_FALSE(rig.panel.CanStartChannel(rig.queue.Queue[0]->Elements[0]));
    station.clock.Advance(3600 * 1000);
    rig.panel.Tick();
    EXPECT_TRUE(rig.panel.Running());
    rig.queue.Prepare = false;
    EXPECT_TRUE(rig.panel.CanStartChannel(rig.queue.Queue[0]->Elements[0]));
}

TEST(OnAirPanelLogic, ADropInFadesTheSongOnAir)
{
    TOnAirTestStation station(kDay + 10.0 / 24);
    station.AddWeekAir(0, 0, "Day");
    const std::string song = station.MusicTone("LONG.WAV", 20.0, 0, 8000, kRate);
    station.AddRows(kDay, 10, {{0, song, "long", "", 20.0}});
    OnAirRig rig(station, "memory");
    rig.RunUntil(kDay + 10.0 / 24 + 2.0 / 86400);
    ASSERT_EQ(rig.player.ChannelCount(), 1);

    rig.playlist.DropInAphire(true, false);
    // The song fades over the drop-in's fade and ends long before its own end.
    rig.RunUntil(kDay + 10.0 / 24 + (3.0 + station.host.Settings().MixHour) / 86400);
    EXPECT_EQ(rig.player.ChannelCount(), 0);
}

TEST(OnAirPanelLogic, MuteRampsTheMasterLevelAndTellsTheMicrophone)
{
    TOnAirTestStation station;
    station.host.Values.MuteOn = 70;
    station.host.Values.MuteSpeed = 5;
    OnAirRig rig(station, "memory");
    struct Step {
        int mode;
        int level;              // the master group's target
        std::vector<int> sent;  // microphone commands so far
        bool muteBit;
    };
    const std::vector<Step> steps = {
        {1, 30, {2}, true}, {2, 30, {2}, true}, {1, 30, {2}, true}, {0, 100, {2, 3}, false}, {2, 30, {2, 3, 2}, true},
        {2, 30, {2, 3, 2}, true},  // no change: nothing is sent again
    };
    for (const Step& step : steps) {
        rig.panel.SetMute(step.mode);
        TLevelGroup group;
        ASSERT_TRUE(rig.player.GetLevelGroup(0, group));
        EXPECT_EQ(group.Target, step.level) << step.mode;
        EXPECT_EQ(station.host.Microphone, step.sent) << step.mode;
        EXPECT_EQ((station.host.Status & 32) != 0, step.muteBit);
    }
}

TEST(OnAirPanelLogic, MuteForOneSongEndsWhenTheNextElementStartsButNotForAnEffect)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    rig.panel.SetMute(1);
    TMediaFileRec effect;
    effect.Kind = etEffect;
    rig.panel.OnStartChannel(effect);
    EXPECT_EQ(rig.panel.MuteMode(), 1);
    TMediaFileRec jingle;
    jingle.Kind = etJingle;
    jingle.Title = "j";
    rig.panel.OnStartChannel(jingle);
    EXPECT_EQ(rig.panel.MuteMode(), 0);
}

TEST(OnAirPanelLogic, NextIsLockedDuringAdvertisingOrWhenThePlayerIsLocked)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    struct Case {
        bool lockAdv, lockPlayer;
        uint16_t blockKind;
        bool enabled;
    };
    const Case cases[] = {{true, false, abSong, true}, {true, false, abAdvert, false}, {false, false, abAdvert, true},
                          {false, true, abSong, false}};
    for (const Case& c : cases) {
        station.host.Values.LockAdvPlayer = c.lockAdv;
        station.host.Values.LockPlayer = c.lockPlayer;
        rig.queue.OnAir->Kind = c.blockKind;
        EXPECT_EQ(rig.panel.NextEnabled(), c.enabled) << c.lockAdv << c.lockPlayer << c.blockKind;
        EXPECT_EQ(rig.panel.SeekAllowed(), false) << "nothing plays";
    }
}

TEST(OnAirPanelLogic, TheTimeDisplaysOfTheElementOnAir)
{
    TAirPosition position;
    position.State = 1;
    position.Element.Artist = "A&B";
    position.Element.Title = "Song";
    position.Element.Mix.Length = 200;
    position.Element.Mix.MixOut = 5;
    position.Element.Mix.Intro = 12;
    position.Element.Mix.Outro = 20;
    struct Case {
        double at;
        std::string left, leftTenths, elapsed, introOutro;
    };
    const Case cases[] = {
        {3.25, "03:11", ".7", "00:03", "Intro -00:09"},
        {12.0, "03:03", ".0", "00:12", "Outro -02:48"},
        {181.5, "00:13", ".5", "03:01", ""},
        {196.0, "00:00", ".0", "03:16", ""},  // past the mix-out the time left stays at 0
    };
    for (const Case& c : cases) {
        position.Position = c.at;
        const TAirTimeText left = AirTimeText(position, false);
        EXPECT_EQ(left.Seconds + left.Tenths, c.left + c.leftTenths) << c.at;
        EXPECT_EQ(AirTimeText(position, true).Seconds, c.elapsed) << c.at;
        EXPECT_EQ(IntroOutroText(position), c.introOutro) << c.at;
    }
    EXPECT_EQ(OnAirCaption(position), "A&&B : Song");
    EXPECT_EQ(OnAirCaption(TAirPosition{}), "");
    EXPECT_EQ(AirTimeText(TAirPosition{}, false).Seconds, "00:00");
}

TEST(OnAirPanelLogic, AnElementWithoutArtistOrTitleIsCaptionedByTheOneItHas)
{
    const struct {
        const char* artist;
        const char* title;
        const char* caption;
    } cases[] = {
        {"", "Добивка 5 с", "Добивка 5 с"},
        {"Band", "", "Band"},
        {"Band", "Song", "Band : Song"},
    };
    for (const auto& c : cases) {
        TAirPosition position;
        position.State = 1;
        position.Element.Artist = c.artist;
        position.Element.Title = c.title;
        EXPECT_EQ(OnAirCaption(position), c.caption) << c.caption;
    }
}

TEST(OnAirPanelLogic, ThePutButtonPlacesAStandInBlockOnlyWhereTheStationAsksForIt)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    rig.clock.Current.ClockType = 1;
    EXPECT_FALSE(rig.panel.PutBlockPlaceholder(false));
    station.host.Values.AdvPositionOnly = true;
    ASSERT_TRUE(rig.panel.PutBlockPlaceholder(false));
    ASSERT_EQ(rig.queue.Queue.size(), 1u);
    const TAirBlock& block = *rig.queue.Queue.front();
    EXPECT_EQ(block.KindByte(), abCommand);
    EXPECT_EQ(block.Name.str(), "Рекламный блок");
    ASSERT_EQ(block.Elements.size(), 1u);
    EXPECT_EQ(block.Elements[0].Path.str(), "0");
    EXPECT_EQ(block.Elements[0].Kind, etCommand);
    rig.clock.Current.ClockType = 0;  // a relay hour has no place for it
    EXPECT_FALSE(rig.panel.PutBlockPlaceholder(false));
}

namespace {

// A relay that writes down what the panel asks of it.
struct RecordingRelay : TAirRelay {
    uint8_t BlockState() const override { return block; }
    void SetBlockState(uint8_t state) override { block = state; }
    bool RelayMuted() const override { return muted; }
    void MuteRelay() override
    {
        muted = true;
        calls.push_back("mute");
    }
    void RestoreRelay() override
    {
        block = bsRelayOnAir;
        muted = false;
        calls.push_back("restore");
    }
    void UnmuteRelay() override
    {
        muted = false;
        calls.push_back("unmute");
    }
    bool RelayForced() const override { return forced; }
    bool OwnBroadcast() const override { return own; }
    bool RelayAllowsAutoStart() override { return allows; }

    uint8_t block = bsRelayOnAir;
    bool muted = false;
    bool forced = false;
    bool own = false;
    bool allows = false;
    std::vector<std::string> calls;
};

TMediaFileRec Queued(const std::string& title, uint16_t kind, int channel)
{
    TMediaFileRec element;
    element.Title = title;
    element.Kind = kind;
    element.ChannelId = channel;
    element.Mix.Length = 5;
    return element;
}

}  // namespace

struct HandOverCase {
    const char* what;
    uint8_t block;
    bool muted;
    bool allows;
    bool answer;
    std::vector<std::string> calls;
    uint8_t blockAfter;
};

TEST(OnAirPanelRelay, TheHandOverWhileNothingPlays)
{
    const HandOverCase cases[] = {
        {"a requested block mutes the relay and starts",
         bsBlockRequested,
         false,
         false,
         true,
         {"mute"},
         bsBlockRequested},
        {"local content that is over gives the air back",
         bsLocalPlaying,
         true,
         false,
         false,
         {"restore"},
         bsRelayOnAir},
        {"local content that may go on keeps the air",
         bsLocalPlaying,
         true,
         true,
         true,
         {},
         bsLocalPlaying},
        {"the relay on air stays", bsRelayOnAir, false, false, false, {}, bsRelayOnAir},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.what);
        TOnAirTestStation station;
        OnAirRig rig(station, "memory");
        RecordingRelay relay;
        relay.block = c.block;
        relay.muted = c.muted;
        relay.allows = c.allows;
        rig.panel.Relay = [&relay]() -> TAirRelay* { return &relay; };
        EXPECT_EQ(rig.panel.StartStopDetector(), c.answer);
        EXPECT_EQ(relay.calls, c.calls);
        EXPECT_EQ(relay.block, c.blockAfter);
    }
    // Without a relay the list plays on its own.
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    EXPECT_TRUE(rig.panel.StartStopDetector());
}

TEST(OnAirPanelRelay, TheEndOfALocalInsertClearsTheShapeOfTheBlockOnAir)
{
    for (const uint8_t block : {bsLocalPlaying, bsBlockRequested}) {
        TOnAirTestStation station;
        OnAirRig rig(station, "memory");
        RecordingRelay relay;
        relay.block = block;
        relay.muted = true;
        rig.panel.Relay = [&relay]() -> TAirRelay* { return &relay; };
        rig.queue.OnAir = NewAirBlock(abAdvert, "Spots", "");
        rig.queue.OnAir->Shape = "Spot cues";
        rig.queue.OnAirChanged = false;
        rig.panel.StartStopDetector();
        if (block == bsLocalPlaying) {
            // The insert is over: the relay's detector goes back to the clock's samples.
            EXPECT_TRUE(rig.queue.OnAir->Shape.empty());
            EXPECT_EQ(rig.queue.TakeShapeCheck(), std::string());
        } else {
            // The block is only about to start: it keeps its shape.
            EXPECT_EQ(rig.queue.OnAir->Shape, "Spot cues");
            EXPECT_FALSE(rig.queue.OnAirChanged);
        }
    }
}

TEST(OnAirPanelRelay, AQueuedElementWaitsForTheRelayAndItsStartMutesIt)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    RecordingRelay relay;
    rig.panel.Relay = [&relay]() -> TAirRelay* { return &relay; };
    TAirBlockPtr block = NewAirBlock(abAdvert, "Spots", "");
    block->Elements.push_back(Queued("spot", etAdvRoll, 7));
    rig.queue.Queue.push_back(std::move(block));
    TMediaFileRec spot = rig.queue.Queue[0]->Elements[0];

    // The relay holds the air: the spot waits, and a relay muted with no local block is heard
    // again.
    relay.muted = true;
    EXPECT_FALSE(rig.panel.CanStartChannel(spot));
    EXPECT_EQ(relay.calls, (std::vector<std::string>{"unmute"}));

    // The relay lets the block start: it starts, and its start takes the air from the relay.
    relay.calls.clear();
    relay.allows = true;
    relay.block = bsBlockRequested;
    EXPECT_TRUE(rig.panel.CanStartChannel(spot));
    rig.panel.OnStartChannel(spot);
    EXPECT_EQ(relay.block, bsLocalPlaying);
    EXPECT_EQ(relay.calls, (std::vector<std::string>{"mute"}));

    // Nothing plays any more and the relay does not let the list go on: it gets the air back.
    relay.allows = false;
    relay.calls.clear();
    rig.Tick();
    EXPECT_EQ(relay.calls, (std::vector<std::string>{"restore"}));
    EXPECT_EQ(relay.block, bsRelayOnAir);
}

TEST(OnAirPanelRelay, ARequestedBlockHoldsBackWhatLiesBeyondIt)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    RecordingRelay relay;
    relay.allows = true;
    relay.block = bsBlockRequested;
    rig.panel.Relay = [&relay]() -> TAirRelay* { return &relay; };
    rig.queue.Queue.push_back(NewAirBlock(abAdvert, "Empty", ""));
    TAirBlockPtr songs = NewAirBlock(abSong, "Songs", "");
    songs->Elements.push_back(Queued("song", etMusic, 9));
    rig.queue.Queue.push_back(std::move(songs));
    TMediaFileRec song = rig.queue.Queue[1]->Elements[0];
    // The element beyond the first block waits; the empty first block gives way.
    EXPECT_FALSE(rig.panel.CanStartChannel(song));
    ASSERT_EQ(rig.queue.Queue.size(), 1u);
    EXPECT_EQ(rig.queue.Queue[0]->Name, "Songs");
    EXPECT_EQ(relay.block, bsLocalPlaying);
}

struct CutCase {
    bool all;
    bool breakAdvBlock;
    std::vector<std::string> left;
};

TEST(OnAirPanelRelay, TheBlockEndCutsTheLocalBlockByKind)
{
    const CutCase cases[] = {
        {false, false, {"spot", "effect", "bed", "jingle"}},
        {true, false, {"spot", "jingle"}},
        {false, true, {}},
    };
    for (const CutCase& c : cases) {
        TOnAirTestStation station;
        OnAirRig rig(station, "memory");
        rig.queue.OnAir = NewAirBlock(abAdvert, "Spots", "");
        int channel = 20;
        for (const auto& [title, kind] :
             std::vector<std::pair<std::string, uint16_t>>{{"song", etMusic},
                                                           {"spot", etAdvRoll},
                                                           {"filler", etAddition},
                                                           {"effect", etEffect},
                                                           {"bed", etUnderlay},
                                                           {"added", etAddSong},
                                                           {"jingle", etJingle}})
            rig.queue.OnAir->Elements.push_back(Queued(title, kind, channel++));
        EXPECT_EQ(rig.panel.FinishBlock(c.all, c.breakAdvBlock), c.left.empty());
        std::vector<std::string> left;
        for (const TMediaFileRec& e : rig.queue.OnAir->Elements)
            left.push_back(e.Title.str());
        EXPECT_EQ(left, c.left);
    }
}

namespace {

// A queued block of one 5 s spot, filled when it was queued with a 10 s addition, whose
// template also offers 25 s: planned for 30 s, it still holds its fill-up data.
TAirBlockPtr FilledBlock(uint8_t kind, int spotChannel)
{
    TAirBlockPtr block = NewAirBlock(kind, "Spots", "");
    block->Elements.push_back(Queued("spot", etAdvRoll, spotChannel));
    TMediaFileRec early = Queued("m10", etAddition, 0);
    early.Mix.Length = 10;
    block->Elements.push_back(early);
    block->Marks.fill(1);
    block->TargetLength = 30000;
    block->AddAdv = std::make_shared<TAddAdv>();
    TAddGroup& main = block->AddAdv->Groups[atMain];
    main.Type = 0;
    for (const double seconds : {10.0, 25.0}) {
        TAddCandidate c;
        c.Element = Queued("m" + std::to_string(int(seconds)), etAddition, 0);
        c.Element.Mix.Length = float(seconds);
        c.LengthMs = c.Sum = int32_t(seconds * 1000);
        main.List.push_back(c);
    }
    return block;
}

std::vector<std::string> Titles(const TAirBlock& block)
{
    std::vector<std::string> titles;
    for (const TMediaFileRec& e : block.Elements)
        titles.push_back(e.Title.str());
    return titles;
}

}  // namespace

struct AirFillCase {
    const char* what;
    uint8_t kind;
    bool dropAtAir;
    std::vector<std::string> titles;
};

TEST(OnAirPanelFill, AQueuedBlockIsFilledOnceMoreWhenItsFirstElementIsAboutToStart)
{
    const AirFillCase cases[] = {
        {"the gap is filled again at air", abAdvert, false, {"spot", "m25"}},
        {"a station broadcasting itself drops the additions", abAdvert, true, {"spot"}},
        {"an information block drops them too", abInfo, true, {"spot"}},
        {"the hour's fill-up block is always filled", abAddHour, true, {"spot", "m25"}},
    };
    for (const AirFillCase& c : cases) {
        SCOPED_TRACE(c.what);
        TOnAirTestStation station;
        OnAirRig rig(station, "memory");
        TBlockFillUp fill;
        fill.DropAtAir = [&c] { return c.dropAtAir; };
        rig.panel.Fill = &fill;
        rig.queue.Queue.push_back(FilledBlock(c.kind, 7));
        rig.queue.Prepare = false;
        TMediaFileRec spot = rig.queue.Queue[0]->Elements[0];

        // The first ask fills the block and holds the start until the channels follow it.
        EXPECT_FALSE(rig.panel.CanStartChannel(spot));
        EXPECT_EQ(Titles(*rig.queue.Queue[0]), c.titles);
        EXPECT_FALSE(rig.queue.Queue[0]->AddAdv);
        EXPECT_TRUE(rig.queue.Prepare);

        // Lined up again, the block starts as it stands now.
        rig.queue.Prepare = false;
        EXPECT_TRUE(rig.panel.CanStartChannel(spot));
        EXPECT_EQ(Titles(*rig.queue.Queue[0]), c.titles);
    }
}

TEST(OnAirPanelFill, ABlockThatComesOnAirWithItsFillUpDataIsFilledThen)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    TBlockFillUp fill;
    rig.panel.Fill = &fill;
    rig.queue.Queue.push_back(FilledBlock(abAdvert, 7));
    // The spot starts without being asked (as a channel already started does).
    TMediaFileRec spot = rig.queue.Queue[0]->Elements[0];
    rig.panel.OnStartChannel(spot);
    ASSERT_TRUE(rig.queue.OnAir);
    EXPECT_EQ(rig.queue.OnAir->Name, "Spots");
    // The spot left the block on air when it started; the fill counted it.
    EXPECT_EQ(Titles(*rig.queue.OnAir), (std::vector<std::string>{"m25"}));
    EXPECT_FALSE(rig.queue.OnAir->AddAdv);
    EXPECT_TRUE(rig.queue.Prepare);
}

TEST(OnAirPanelFill, AtAirTheGapIsMeasuredFromWhenTheQueuedAudioIsHeard)
{
    TOnAirTestStation station;
    OnAirRig rig(station, "memory");
    TBlockFillUp fill;
    rig.panel.Fill = &fill;
    // Something plays, so the output holds audio not yet heard.
    TMediaFileRec tone = Queued("tone", etMusic, 0);
    tone.Path = station.MusicTone("LEAD.WAV", 20, 0, 6000, kRate);
    rig.player.AddAndPlay(tone);
    rig.player.Pump();
    const int queued = rig.player.Output().QueuedMs();
    ASSERT_GT(queued, 1000);
    // A block that must end 29.5 s after the queued audio: its 5 s spot leaves a gap of 24.5 s
    // at air, which the 25 s addition closes; counted from now, the gap would be longer than
    // any addition and be made up of others.
    TAirBlockPtr block = FilledBlock(abAdvert, 7);
    block->Deadline = CurrentClock().NowDateTime() + (29500.0 + queued) / 86400000.0;
    rig.queue.Queue.push_back(std::move(block));
    rig.queue.Prepare = false;
    TMediaFileRec spot = rig.queue.Queue[0]->Elements[0];
    EXPECT_FALSE(rig.panel.CanStartChannel(spot));
    EXPECT_EQ(Titles(*rig.queue.Queue[0]), (std::vector<std::string>{"spot", "m25"}));
}

namespace {

// The longest run of frames in which both sides are silent, from `from` on, in seconds.
double LongestSilence(const std::vector<int16_t>& samples, int64_t from, int rate)
{
    int64_t longest = 0;
    int64_t run = 0;
    for (int64_t f = from; f * 2 + 1 < int64_t(samples.size()); ++f) {
        run = samples[size_t(f) * 2] == 0 && samples[size_t(f) * 2 + 1] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / rate;
}

// Songs "<prefix> i" of `seconds` each, one tone file each on the right side.
std::vector<TPlayRow> ToneSongs(TOnAirTestStation& station, const std::string& prefix, int count,
                                double seconds)
{
    std::vector<TPlayRow> rows;
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + " " + std::to_string(i);
        const std::string file = prefix + std::to_string(i) + ".WAV";
        rows.push_back(
            {0, station.MusicTone(file, seconds, 1, 7000, kRate), name, "Band", seconds, 0.5});
    }
    return rows;
}

// The titles of the elements started from the moment on, in order.
std::vector<std::string> StartedSince(const TOnAirTestStation& station, double from)
{
    std::vector<std::string> titles;
    for (const TRecordedRow& row : station.host.Rows)
        if (row.Code == -1 && row.Time >= from)
            titles.push_back(row.Title);
    return titles;
}

bool Told(const std::vector<std::string>& messages, const std::string& text)
{
    return std::any_of(messages.begin(), messages.end(),
                       [&text](const std::string& m) { return m.find(text) != std::string::npos; });
}

bool InMonitor(const std::string& text)
{
    return std::any_of(
        StudioMonitor.SystemMessages.begin(), StudioMonitor.SystemMessages.end(),
        [&text](const TMonitorEntry& m) { return m.Text.find(text) != std::string::npos; });
}

// The report rows of a code from the moment on.
int RowsOfCode(const TOnAirTestStation& station, int code, double from)
{
    return int(std::count_if(
        station.host.Rows.begin(), station.host.Rows.end(),
        [code, from](const TRecordedRow& row) { return row.Code == code && row.Time >= from; }));
}

// A station at 09:59:00 playing hour 9's song (75 s, to 10:00:15); hours 9 to 11 have clocks.
TOnAirTestStation& NineOClock(TOnAirTestStation& station)
{
    station.AddWeekAir(0, 0, "Day");
    for (int hour : {9, 10, 11}) {
        station.AddPattern("Day", hour, "Clock" + std::to_string(hour));
        station.AddHour({"Clock" + std::to_string(hour)});
    }
    station.AddRows(kDay, 9, ToneSongs(station, "Nine", 1, 75));
    return station;
}

const double kNine59 = kDay + 9.0 / 24 + 59.0 / 1440;

}  // namespace

// From 09:59:30 the hour playlist's table cannot be read: another workplace write-locks it, or
// its header is damaged. The hour changes at 10:00 all the same: the three songs the studio read
// ahead of hour 10 at 09:59 follow the song on air without a gap, then the standby list as the
// studio last read it, with its report row, again when it has played out; the caption names it
// and says the hour's list is unread. Once the table can be read (10:01:45), the hour's list
// plays on from the next element with the two songs written after the reading ahead, nothing of
// it twice, and the hour's rows are as they were.
TEST(OnAirTableErrors, AnUnreadableHourListPlaysWhatWasReadAheadThenTheStandbyList)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged header" : "locked by another process");
        TOnAirTestStation station(kNine59);
        NineOClock(station);
        const std::vector<TPlayRow> ten = ToneSongs(station, "Ten", 5, 20);
        station.AddRows(kDay, 10, {ten.begin(), ten.begin() + 3});
        station.AddRows(kStandbyDay, 10, ToneSongs(station, "Standby", 2, 15));
        const std::filesystem::path table =
            ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList));
        const std::filesystem::path recording = station.folder.file("air.wav");
        const double mended = kDay + 10.0 / 24 + 105.0 / 86400;
        {
            OnAirRig rig(station, "wav:" + recording.string());
            rig.RunUntil(kNine59 + 20.0 / 86400);
            station.AddRows(kDay, 10, {ten.begin() + 3, ten.end()}, 3);
            rig.RunUntil(kNine59 + 30.0 / 86400);
            UnreadableTable fault(table, damaged);
            rig.RunUntil(kDay + 10.0 / 24 + 30.0 / 86400);
            EXPECT_EQ(rig.playlist.SourceCaption, "Список 10 (плейлист часа не читается)");
            rig.RunUntil(mended);
            EXPECT_TRUE(rig.playlist.HourListUnread());
            EXPECT_EQ(rig.clock.Current.Hour, 10);
            EXPECT_EQ(StartedSince(station, kDay + 10.0 / 24),
                      (std::vector<std::string>{"Ten 0", "Ten 1", "Ten 2", "Standby 0", "Standby 1",
                                                "Standby 0"}));
            EXPECT_EQ(station.host.TextEvents,
                      (std::vector<std::pair<int, std::string>>{{23, "Дежурный список 10"}}));
            EXPECT_EQ(rig.playlist.SourceCaption, "Дежурный список 10 (плейлист часа не читается)");
            EXPECT_TRUE(Told(station.host.Messages,
                             std::string("Плейлист часа 10 не читается: ") +
                                 (damaged ? "таблица «PlayList.db» повреждена: это не таблица "
                                            "данных Paradox (тип файла 255)"
                                          : "таблица «PlayList.db» занята другим рабочим местом")));
            const std::string cause =
                std::string("Плейлист часа 10 не читается: ") +
                (damaged ? "таблица «PlayList.db» повреждена: это не таблица данных Paradox (тип "
                           "файла 255)"
                         : "таблица «PlayList.db» занята другим рабочим местом");
            const std::string whole =
                cause + ". Играет прочитанное заранее; плейлист читается снова каждую секунду.";
            EXPECT_TRUE(Told(station.host.Messages, whole));
            // The work monitor's line holds the whole text of the lock; the damage's why makes
            // it longer than a line, so the table's name and the why give up room and what the
            // studio does stays whole.
            const std::string does =
                ". Играет прочитанное заранее; плейлист читается снова каждую секунду.";
            EXPECT_TRUE(damaged ? InMonitor(does) && InMonitor("» повреждена: это не таблица")
                                : InMonitor(whole));
            fault.Mend();
            // A close before the list is read again writes nothing back: the queue holds the fill.
            rig.playlist.SavePlayList();
            rig.RunUntil(mended + 45.0 / 86400);
            EXPECT_FALSE(rig.playlist.HourListUnread());
            EXPECT_TRUE(Told(station.host.Messages, "Плейлист часа 10 снова читается"));
            EXPECT_EQ(rig.playlist.SourceCaption, "Список 10");
            EXPECT_EQ(StartedSince(station, mended), (std::vector<std::string>{"Ten 3", "Ten 4"}));
            for (const TAirBlockPtr& block : rig.queue.Queue)
                EXPECT_EQ(block->Name.str().rfind("Standby", 0), std::string::npos)
                    << block->Name.str();
        }
        int rate = 0;
        const std::vector<int16_t> samples = TOnAirTestStation::ReadRecording(recording, rate);
        ASSERT_EQ(rate, kRate);
        // From the first sound to the last song's end the air never stops for more than a second.
        const int64_t first = FirstFrameAt(samples, 1, 7000, 0);
        ASSERT_GE(first, 0);
        int64_t last = int64_t(samples.size() / 2);
        while (last > first && samples[size_t(last - 1) * 2 + 1] == 0)
            --last;
        const std::vector<int16_t> played(samples.begin(), samples.begin() + last * 2);
        EXPECT_LT(LongestSilence(played, first, kRate), 1.0);
        TQuery rows;
        rows.SQL.Add("SELECT FName FROM \"" + GetTablePath(TOnAirTestStation::kPlayList) +
                     "\" WHERE FDate = :d AND FHour = 10 ORDER BY FNumber");
        rows.ParamByName("d").SetAsDate(kDay);
        rows.Open();
        std::vector<std::string> names;
        for (; !rows.Eof(); rows.Next())
            names.push_back(rows.FieldByName("FName").AsString());
        EXPECT_EQ(names, (std::vector<std::string>{"Ten 0", "Ten 1", "Ten 2", "Ten 3", "Ten 4"}));
    }
}

// The standby list of hour 10 holds the hour's own first two songs, and nothing of the hour was
// read ahead (its rows were written after 09:59). The standby fill plays them while the table is
// locked; the caption keeps naming the standby list across element changes and retries. When
// the hour's own list comes back it goes on after them: no song is heard twice.
TEST(OnAirTableErrors, TheHoursListBackAfterTheStandbyFillPlaysNothingTheHourPlayed)
{
    TOnAirTestStation station(kNine59);
    NineOClock(station);
    const std::vector<TPlayRow> ten = ToneSongs(station, "Ten", 5, 20);
    station.AddRows(kStandbyDay, 10, {ten.begin(), ten.begin() + 2});
    OnAirRig rig(station, "memory");
    rig.RunUntil(kNine59 + 10.0 / 86400);
    station.AddRows(kDay, 10, ten);
    rig.RunUntil(kNine59 + 30.0 / 86400);
    const double mended = kDay + 10.0 / 24 + 45.0 / 86400;
    {
        UnreadableTable fault(ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList)), false);
        rig.RunUntil(mended - 5.0 / 86400);
        EXPECT_EQ(StartedSince(station, kDay + 10.0 / 24),
                  (std::vector<std::string>{"Ten 0", "Ten 1"}));
        EXPECT_EQ(rig.playlist.SourceCaption, "Дежурный список 10 (плейлист часа не читается)");
        rig.RunUntil(mended);
    }
    rig.RunUntil(mended + 70.0 / 86400);
    EXPECT_EQ(StartedSince(station, kDay + 10.0 / 24),
              (std::vector<std::string>{"Ten 0", "Ten 1", "Ten 2", "Ten 3", "Ten 4"}));
}

// The table is locked before the studio has read anything of it: the standby list is as
// unread as the hour's, and the message says so rather than that there is none. The air waits,
// and the hour's list is on air within a second of the table's lock going; the standby list is
// read with it and stands in at the next hour change the table is locked across.
TEST(OnAirTableErrors, AHourListUnreadableSinceTheStartComesOnAirOnceItCanBeRead)
{
    const double ten = kDay + 10.0 / 24;
    TOnAirTestStation station(ten);
    station.AddWeekAir(0, 0, "Day");
    for (int hour : {10, 11}) {
        station.AddPattern("Day", hour, "Clock" + std::to_string(hour));
        station.AddHour({"Clock" + std::to_string(hour)});
    }
    station.AddRows(kDay, 10, ToneSongs(station, "Ten", 2, 20));
    station.AddRows(kStandbyDay, 11, ToneSongs(station, "Standby", 1, 15));
    const std::filesystem::path table =
        ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList));
    std::optional<UnreadableTable> fault;
    fault.emplace(table, false);
    OnAirRig rig(station, "memory");
    for (int i = 0; i < 500; ++i)
        rig.Tick();
    EXPECT_TRUE(rig.playlist.HourListUnread());
    EXPECT_EQ(rig.player.ChannelCount(), 0);
    ASSERT_FALSE(station.host.Messages.empty());
    EXPECT_NE(station.host.Messages.front().find("Дежурный список тоже не читается"),
              std::string::npos)
        << station.host.Messages.front();
    fault.reset();
    const double mended = CurrentClock().NowDateTime();
    for (int i = 0; i < 100; ++i)
        rig.Tick();
    const std::vector<std::string> started = StartedSince(station, mended);
    ASSERT_EQ(started, std::vector<std::string>{"Ten 0"});
    EXPECT_LE((station.host.Rows.back().Time - mended) * 86400, 1.1);

    rig.RunUntil(kDay + 10.0 / 24 + 59.0 / 1440);
    fault.emplace(table, false);
    rig.RunUntil(kDay + 11.0 / 24 + 10.0 / 86400);
    EXPECT_EQ(StartedSince(station, kDay + 11.0 / 24), std::vector<std::string>{"Standby 0"});
}

// Nothing at all was read of hour 11 (the table held from 09:59:30 to 11:00:30; standby rows
// only for hour 12): hour 10 plays what was read ahead of it, hour 11 is empty, and both hours'
// starts tell it on the air line and in the work monitor with the table and its cause. Hour
// 11's list is on air within a second of the table's lock going.
TEST(OnAirTableErrors, AnHourOfWhichNothingWasReadIsToldAtItsStart)
{
    TOnAirTestStation station(kNine59);
    NineOClock(station);
    station.AddRows(kDay, 10, ToneSongs(station, "Ten", 2, 20));
    station.AddRows(kDay, 11, ToneSongs(station, "Eleven", 2, 20));
    station.AddRows(kStandbyDay, 12, ToneSongs(station, "Standby", 1, 15));
    ClearStudioMonitor();
    OnAirRig rig(station, "memory");
    rig.RunUntil(kNine59 + 30.0 / 86400);
    const double eleven = kDay + 11.0 / 24;
    {
        UnreadableTable fault(ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList)), false);
        rig.RunUntil(eleven - 60.0 / 86400);
        EXPECT_EQ(StartedSince(station, kDay + 10.0 / 24),
                  (std::vector<std::string>{"Ten 0", "Ten 1"}));
        station.host.Messages.clear();
        rig.RunUntil(eleven + 30.0 / 86400);
        EXPECT_EQ(rig.clock.Current.Hour, 11);
        EXPECT_TRUE(StartedSince(station, eleven).empty());
        const std::string told =
            "Плейлист часа 11 не читается: таблица «PlayList.db» занята "
            "другим рабочим местом";
        // The monitor's line is whole; the air line adds what the presenter can do.
        const std::string whole =
            told + ". Дежурного списка на этот час нет: эфир ждёт, пока плейлист прочитается.";
        EXPECT_TRUE(InMonitor(whole));
        EXPECT_TRUE(Told(station.host.Messages,
                         whole + " Плейлист читается снова каждую секунду; файл можно дать в эфир "
                                 "через папку срочных оповещений."));
    }
    const double unlocked = CurrentClock().NowDateTime();
    for (int i = 0; i < 100; ++i)
        rig.Tick();
    EXPECT_EQ(StartedSince(station, unlocked), std::vector<std::string>{"Eleven 0"});
    ClearStudioMonitor();
}

// The standby list's files are gone while the hour's list cannot be read (locked from 09:59:30
// on, no rows of hour 10 read ahead): each missing file is reported once, a list with
// nothing playable is not queued again, and what can play plays on.
TEST(OnAirTableErrors, AStandbyListWhoseFilesAreGoneIsReportedOnceAndNotTurnedOver)
{
    for (const bool onePlays : {false, true}) {
        SCOPED_TRACE(onePlays ? "one of three files plays" : "every file gone");
        TOnAirTestStation station(kNine59);
        NineOClock(station);
        std::vector<TPlayRow> standby = {{0, "\\GONE0.WAV", "Gone 0", "Band", 15, 0.5},
                                         {0, "\\GONE1.WAV", "Gone 1", "Band", 15, 0.5}};
        if (onePlays)
            standby.push_back(ToneSongs(station, "Present", 1, 15).front());
        station.AddRows(kStandbyDay, 10, standby);
        OnAirRig rig(station, "memory");
        rig.RunUntil(kNine59 + 30.0 / 86400);
        const double ten = kDay + 10.0 / 24;
        UnreadableTable fault(ResolveTablePath(GetTablePath(TOnAirTestStation::kPlayList)), false);
        rig.RunUntil(ten + 3.0 / 1440);
        EXPECT_EQ(RowsOfCode(station, 255, ten), 2);
        const std::vector<std::string> started = StartedSince(station, ten);
        if (onePlays) {
            EXPECT_GE(started.size(), 10u);
            EXPECT_TRUE(std::all_of(started.begin(), started.end(),
                                    [](const std::string& title) { return title == "Present 0"; }));
        } else {
            EXPECT_TRUE(started.empty());
            EXPECT_TRUE(rig.queue.Queue.empty());
            EXPECT_TRUE(Told(station.host.Messages, "ни один файл дежурного списка не играется"));
            EXPECT_EQ(rig.playlist.SourceCaption, "Ручной список 10 (плейлист часа не читается)");
        }
    }
}

// A local list that ran out while the relay is heard is no silence: the relay took the air back
// when the local song ended, and nothing is said. Without a relay the same end of the list is
// said once.
TEST(OnAirPanelRelay, ALocalListThatRanOutIsNoSilenceWhileTheRelayIsHeard)
{
    for (const bool relayed : {true, false}) {
        SCOPED_TRACE(relayed ? "the relay takes the air back" : "no relay");
        ClearStudioMonitor();
        const double ten = kDay + 10.0 / 24;
        TOnAirTestStation station(ten);
        station.AddWeekAir(0, 0, "Day");
        station.AddPattern("Day", 10, "Ten");
        station.AddHour({"Ten"});
        station.AddRows(kDay, 10, ToneSongs(station, "Ten", 1, 5));
        OnAirRig rig(station, "memory");
        RecordingRelay relay;
        relay.block = bsBlockRequested;  // the relay asks for local content
        relay.allows = true;
        if (relayed)
            rig.panel.Relay = [&relay]() -> TAirRelay* { return &relay; };
        for (int i = 0; i < 50; ++i)
            rig.Tick();
        relay.allows = false;  // and lets it end with the song
        for (int i = 0; i < 500; ++i)
            rig.Tick();
        EXPECT_EQ(StartedSince(station, ten), std::vector<std::string>{"Ten 0"});
        EXPECT_EQ(
            std::count_if(StudioMonitor.SystemMessages.begin(), StudioMonitor.SystemMessages.end(),
                          [](const TMonitorEntry& entry) {
                              return entry.Text.rfind("Эфир молчит: ", 0) == 0;
                          }),
            relayed ? 0 : 1);
        if (relayed) {
            EXPECT_EQ(relay.block, bsRelayOnAir);
        }
    }
    ClearStudioMonitor();
}
