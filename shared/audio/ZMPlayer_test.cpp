#include "shared/audio/ZMPlayer.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/ClockOutputDevice.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/StoredPath.h"
#include "platform/testing/JackServer.h"
#include "platform/testing/ProcessIo.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/TestTones.h"
#include "shared/audio/cbAudioFileReader.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPieceFrames = 25;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(player.SelectDevice("memory"));
        ASSERT_EQ(player.OpenOutput(), 0);
        player.OnStartChannel = [this](TMediaFileRec& e) { events.push_back("start:" + e.Title.str()); };
        player.OnMixChannel = [this](TMediaFileRec& e) { events.push_back("mix:" + e.Title.str()); };
        player.OnStopChannel = [this](TMediaFileRec& e) { events.push_back("stop:" + e.Title.str()); };
        player.OnErrorFile = [this](TMediaFileRec& e) { events.push_back("error:" + e.Title.str()); };
    }

    std::string Tone(const std::string& name, double seconds, const ToneFunction& tone, int rate = kRate,
                     ToneFileKind kind = ToneFileKind::Wav, int channels = 2)
    {
        const std::string path = folder.file(name).string();
        EXPECT_TRUE(WriteToneFile(path, seconds, rate, channels, tone, kind));
        return path;
    }

    static TMediaFileRec Item(const std::string& path, const std::string& title)
    {
        TMediaFileRec item;
        item.Path = path;
        item.Title = title;
        item.Mix.StartVolume = 100;
        item.Mix.EndVolume = 100;
        // Frame-coded tones begin quietly: the trim by level would cut what these tests count.
        item.Mix.NoAutoMix = true;
        return item;
    }

    // Runs the clock and the pump as the owner's timer would, in 10 ms ticks.
    void Run(double seconds)
    {
        const int ticks = static_cast<int>(seconds * 100);
        for (int i = 0; i < ticks; ++i) {
            clock.Advance(10);
            player.Pump();
        }
    }

    std::vector<int16_t> Recording()
    {
        auto* memory = dynamic_cast<MemoryOutputDevice*>(player.Output().Device());
        return memory ? memory->PlayedSamples() : std::vector<int16_t>{};
    }

    // First frame from `from` on whose sample on the side is at least `level` in magnitude.
    static int64_t FirstFrameAbove(const std::vector<int16_t>& samples, int side, int level, int64_t from = 0)
    {
        for (int64_t f = from; f * 2 + side < int64_t(samples.size()); ++f)
            if (std::abs(samples[size_t(f * 2 + side)]) >= level)
                return f;
        return -1;
    }
    static int64_t LastFrameAbove(const std::vector<int16_t>& samples, int side, int level)
    {
        for (int64_t f = int64_t(samples.size()) / 2 - 1; f >= 0; --f)
            if (std::abs(samples[size_t(f * 2 + side)]) >= level)
                return f;
        return -1;
    }
    static int16_t At(const std::vector<int16_t>& samples, double seconds, int side)
    {
        const size_t index = size_t(std::llround(seconds * kRate)) * 2 + size_t(side);
        return index < samples.size() ? samples[index] : int16_t(0);
    }

    // The runs of the recording whose frames, made by FrameCode, follow each other: each run
    // as (first frame of the recording, the file frame it holds).
    static std::vector<std::pair<int64_t, int64_t>> FrameRuns(const std::vector<int16_t>& samples)
    {
        std::vector<std::pair<int64_t, int64_t>> runs;
        int64_t expected = -1;
        for (int64_t f = 0; f < int64_t(samples.size()) / 2; ++f) {
            const int64_t code = int64_t(samples[size_t(f * 2)]) * 100 + samples[size_t(f * 2 + 1)];
            if (code != expected)
                runs.emplace_back(f, code);
            expected = code + 1;
        }
        return runs;
    }

    ManualClock clock;
    ScopedClock scopedClock{clock};
    TempFolder folder;
    TZMPlayer player;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(PlayerTest, OneFilePlaysWholeWithItsEvents)
{
    TMediaFileRec a = Item(Tone("a.wav", 2.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    EXPECT_GT(a.ChannelId, 0);
    Run(4);
    const std::vector<int16_t> rec = Recording();
    EXPECT_EQ(FirstFrameAbove(rec, 0, 10000), 0);
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 10000)), 2.0 * kRate - 1, kPieceFrames);
    EXPECT_EQ(FirstFrameAbove(rec, 1, 1), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "stop:A"}));
    EXPECT_EQ(player.ChannelCount(), 0u);
}

TEST_F(PlayerTest, NextFileStartsAtTheMixPointAndTheFadesFollowTheMixBlock)
{
    // A on the left, B on the right: the recording shows each one's envelope on its own side.
    TMediaFileRec a = Item(Tone("a.wav", 5.0, LeftLevel(10000)), "A");
    a.Mix.FadeIn = 0.5f;
    a.Mix.StartVolume = 0;
    a.Mix.MixOut = 1.0f;
    a.Mix.FadeOut = 1.0f;
    a.Mix.EndVolume = 0;
    TMediaFileRec b = Item(Tone("b.wav", 3.0, RightLevel(10000)), "B");
    b.Mix.Start = 0.25f;
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    Run(9);
    const std::vector<int16_t> rec = Recording();

    // B starts where A reaches its end point (5 − 1 s), to within a piece.
    EXPECT_NEAR(double(FirstFrameAbove(rec, 1, 1)), 4.0 * kRate, kPieceFrames);
    // B plays from its cue-in to its end: 2.75 s.
    EXPECT_NEAR(double(LastFrameAbove(rec, 1, 10000) - FirstFrameAbove(rec, 1, 1)), 2.75 * kRate, 2 * kPieceFrames);
    // A's fade-in: 0 at the start, half way at 0.25 s, full at 0.5 s.
    EXPECT_LT(std::abs(At(rec, 0.0, 0)), 300);
    EXPECT_NEAR(At(rec, 0.25, 0), 5000, 300);
    EXPECT_EQ(At(rec, 0.6, 0), 10000);
    // A's fade-out from its end point to its end, linear in amplitude down to 0.
    EXPECT_EQ(At(rec, 3.9, 0), 10000);
    EXPECT_NEAR(At(rec, 4.5, 0), 5000, 300);
    EXPECT_LE(std::abs(At(rec, 4.98, 0)), 300);
    EXPECT_EQ(FirstFrameAbove(rec, 0, 1, int64_t(5.01 * kRate)), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "start:B", "stop:A", "mix:B", "stop:B"}));
}

TEST_F(PlayerTest, TheCurrentChannelIsTheLastOneHeard)
{
    int id = -1;
    double position = -1, length = -1;
    player.GetCurrentChannel(id, position, length);
    EXPECT_EQ(std::tuple(id, position, length), std::tuple(0, 0.0, 0.0));

    TMediaFileRec a = Item(Tone("a.wav", 5.0, LeftLevel(10000)), "A");
    a.Mix.MixOut = 1.0f;
    TMediaFileRec b = Item(Tone("b.wav", 3.0, RightLevel(10000)), "B");
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    player.GetCurrentChannel(id, position, length);
    EXPECT_EQ(id, 0);  // nothing heard yet; B only scheduled
    Run(2);
    player.GetCurrentChannel(id, position, length);
    EXPECT_EQ(id, a.ChannelId);
    EXPECT_NEAR(length, 5.0, 0.01);
    // During the crossfade both sound: the later one in the list is the one reported.
    Run(2.5);
    player.GetCurrentChannel(id, position, length);
    EXPECT_EQ(id, b.ChannelId);
    EXPECT_NEAR(length, 3.0, 0.01);
    EXPECT_LT(position, 1.0);
}

TEST_F(PlayerTest, MixInLaysTheNextFileOverThePreviousEnd)
{
    // Mix-out 5 s on the first and mix-in 1 s on the second: the second starts 6 s before the
    // first one's end.
    TMediaFileRec a = Item(Tone("a.wav", 10.0, LeftLevel(8000)), "A");
    a.Mix.MixOut = 5.0f;
    TMediaFileRec b = Item(Tone("b.wav", 2.0, RightLevel(8000)), "B");
    b.Mix.MixIn = 1.0f;
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    Run(8);
    const std::vector<int16_t> rec = Recording();
    EXPECT_NEAR(double(FirstFrameAbove(rec, 1, 1)), 4.0 * kRate, kPieceFrames);
    // Without a fade-out A is heard up to its end point only.
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 8000)), 5.0 * kRate, kPieceFrames);
}

TEST_F(PlayerTest, EnvelopeEdgeCases)
{
    // A fade-out longer than the mix-out is cut to it: the audio still ends at the file's end.
    TMediaFileRec a = Item(Tone("a.wav", 3.0, LeftLevel(10000)), "A");
    a.Mix.MixOut = 1.0f;
    a.Mix.FadeOut = 2.5f;
    a.Mix.EndVolume = 0;
    // Start volume 0 without a fade-in: full level from the start.
    a.Mix.StartVolume = 0;
    ASSERT_TRUE(player.AddChannel(a));
    TMediaFileRec copy;
    copy.ChannelId = a.ChannelId;
    ASSERT_TRUE(player.GetChannelItem(copy));
    EXPECT_FLOAT_EQ(copy.Mix.FadeOut, 1.0f);
    Run(4);
    const std::vector<int16_t> rec = Recording();
    EXPECT_EQ(rec[0], 10000);
    EXPECT_EQ(At(rec, 1.99, 0), 10000);  // up to the end point at full level
    EXPECT_NEAR(At(rec, 2.5, 0), 5000, 300);
    EXPECT_LT(std::abs(At(rec, 2.995, 0)), 300);
}

TEST_F(PlayerTest, VolumesAndGainScaleTheChannel)
{
    TMediaFileRec a = Item(Tone("a.wav", 1.0, LeftLevel(10000)), "A");
    a.Mix.Amplification = -6.0206f;  // half the amplitude
    TMediaFileRec b = Item(Tone("b.wav", 1.0, RightLevel(10000)), "B");
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    player.SetChannelVolume(b.ChannelId, 25);
    Run(3);
    const std::vector<int16_t> rec = Recording();
    EXPECT_NEAR(At(rec, 0.5, 0), 5000, 2);
    EXPECT_NEAR(At(rec, 1.5, 1), 2500, 2);
}

TEST_F(PlayerTest, MissingOrBrokenFileBecomesAnErrorAndTheAirGoesOn)
{
    folder.write("broken.wav", std::string(5000, 'x'));
    folder.write("broken.mp3", "ID3 but nothing else");
    folder.write("broken.flac", std::string(100, '\0'));
    const std::string cases[] = {folder.file("missing.wav").string(), folder.file("broken.wav").string(),
                                 folder.file("broken.mp3").string(), folder.file("broken.flac").string()};
    for (const std::string& bad : cases) {
        for (bool askAccurate : {true, false}) {
            SCOPED_TRACE(bad + (askAccurate ? " asked" : " not asked"));
            TZMPlayer local;
            ASSERT_TRUE(local.SelectDevice("memory"));
            ASSERT_EQ(local.OpenOutput(), 0);
            std::vector<std::string> log;
            uint16_t errorKind = 0;
            local.OnStartChannel = [&](TMediaFileRec& e) { log.push_back("start:" + e.Title.str()); };
            local.OnErrorFile = [&](TMediaFileRec& e) {
                log.push_back("error:" + e.Title.str());
                errorKind = e.Kind;
            };
            if (askAccurate)
                local.OnAccurateFile = [&](TMediaFileRec& e) {
                    log.push_back("accurate:" + e.Title.str());
                    return false;
                };
            TMediaFileRec a = Item(Tone("a.wav", 2.0, LeftLevel(10000)), "A");
            TMediaFileRec m = Item(bad, "M");
            TMediaFileRec c = Item(Tone("c.wav", 1.0, RightLevel(10000)), "C");
            ASSERT_TRUE(local.AddChannel(a));
            ASSERT_TRUE(local.AddChannel(m));
            ASSERT_TRUE(local.AddChannel(c));
            for (int i = 0; i < 500; ++i) {
                clock.Advance(10);
                local.Pump();
            }
            const std::vector<int16_t> rec = dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
            // C takes the failed item's place at A's end point, without a gap.
            EXPECT_NEAR(double(FirstFrameAbove(rec, 1, 10000)), 2.0 * kRate, kPieceFrames);
            EXPECT_NEAR(double(LastFrameAbove(rec, 1, 10000)), 3.0 * kRate, 2 * kPieceFrames);
            // Asked, the item turns into an error element when it is due at the mixing head,
            // which runs the queue's length ahead of what is heard; asked or not, it reports
            // itself when its slot is heard.
            std::vector<std::string> heard;
            int asked = 0;
            for (const std::string& entry : log)
                (entry == "accurate:M" ? void(++asked) : heard.push_back(entry));
            EXPECT_EQ(asked, askAccurate ? 1 : 0);
            EXPECT_EQ(heard, (std::vector<std::string>{"start:A", "error:M", "start:C"}));
            EXPECT_EQ(errorKind, askAccurate ? etError : etMusic);
            EXPECT_EQ(local.ChannelCount(), 0u);
        }
    }
}

TEST_F(PlayerTest, AFailedItemReportsErrorMixAndStopInThatOrderWhenItsSlotIsHeard)
{
    // The same whether or not the owner is asked to accept the file again when it is due (the
    // studio's on-air panel always is).
    const std::string a = Tone("a.wav", 4.0, LeftLevel(10000));
    const std::string c = Tone("c.wav", 1.0, RightLevel(10000));
    for (bool askAccurate : {false, true}) {
        SCOPED_TRACE(askAccurate ? "asked" : "not asked");
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        if (askAccurate)
            local.OnAccurateFile = [](TMediaFileRec&) { return true; };
        std::vector<std::pair<std::string, double>> timed;
        auto heard = [&local] {
            auto* memory = dynamic_cast<MemoryOutputDevice*>(local.Output().Device());
            return double(memory->Played().size()) / 4 / kRate;
        };
        local.OnStartChannel = [&](TMediaFileRec& e) {
            timed.emplace_back("start:" + e.Title.str(), heard());
        };
        local.OnMixChannel = [&](TMediaFileRec& e) {
            timed.emplace_back("mix:" + e.Title.str(), heard());
        };
        local.OnStopChannel = [&](TMediaFileRec& e) {
            timed.emplace_back("stop:" + e.Title.str(), heard());
        };
        local.OnErrorFile = [&](TMediaFileRec& e) {
            timed.emplace_back("error:" + e.Title.str(), heard());
        };
        TMediaFileRec itemA = Item(a, "A");
        TMediaFileRec itemM = Item(folder.file("missing.wav").string(), "M");
        TMediaFileRec itemC = Item(c, "C");
        ASSERT_TRUE(local.AddChannel(itemA));
        ASSERT_TRUE(local.AddChannel(itemM));
        ASSERT_TRUE(local.AddChannel(itemC));
        for (int i = 0; i < 700; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        std::vector<std::string> ofM;
        for (const auto& [event, seconds] : timed)
            if (event.back() == 'M') {
                ofM.push_back(event);
                // All of them when its slot, A's end at 4 s, is heard.
                EXPECT_NEAR(seconds, 4.0, 0.1) << event;
            }
        EXPECT_EQ(ofM, (std::vector<std::string>{"error:M", "mix:M", "stop:M"}));
    }
}

TEST_F(PlayerTest, AddChannelRefusesAnEmptyPathAndProbesKeepTheIdCounter)
{
    TMediaFileRec empty;
    EXPECT_FALSE(player.AddChannel(empty));
    EXPECT_EQ(player.ChannelCount(), 0u);
    const std::string path = Tone("a.wav", 1.5, LeftLevel(1000));
    const int before = DrawChannelId();
    ReturnChannelId(before);
    EXPECT_NEAR(player.FileDuration(path), 1.5, 1e-4);
    EXPECT_EQ(player.FileDuration(folder.file("none.wav").string()), 0);
    EXPECT_EQ(player.FileDuration(""), 0);
    const int after = DrawChannelId();
    EXPECT_EQ(after, before);
}

TEST_F(PlayerTest, PauseAndResumeKeepTheAudioWhole)
{
    TMediaFileRec a = Item(Tone("a.wav", 3.0, FrameCode()), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    player.Pause();
    EXPECT_EQ(player.PlayState(), psPaused);
    const size_t before = Recording().size();
    Run(2);
    EXPECT_EQ(Recording().size(), before);  // nothing plays while paused
    player.Resume();
    Run(3);
    const std::vector<int16_t> rec = Recording();
    // Every frame of the file was heard once, in order.
    ASSERT_GE(rec.size(), size_t(3 * kRate * 2));
    for (int64_t f = 0; f < 3 * kRate; ++f) {
        const int64_t code = int64_t(rec[size_t(f * 2)]) * 100 + rec[size_t(f * 2 + 1)];
        if (code != f)
            FAIL() << "frame " << f << " holds " << code;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "stop:A"}));
}

TEST_F(PlayerTest, SeekOfASoundingChannelIsHeardWithinTwoBlocks)
{
    TMediaFileRec a = Item(Tone("a.wav", 20.0, FrameCode()), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    const size_t heardBefore = Recording().size() / 2;
    player.SeekSeconds(a.ChannelId, 10.0);
    Run(1);
    const std::vector<int16_t> rec = Recording();
    // Find where the file position jumps to 10 s.
    int64_t jump = -1;
    for (size_t f = heardBefore; f < rec.size() / 2; ++f) {
        const int64_t code = int64_t(rec[f * 2]) * 100 + rec[f * 2 + 1];
        if (code >= 10 * kRate) {
            jump = int64_t(f);
            EXPECT_EQ(code, 10 * kRate);
            break;
        }
    }
    ASSERT_GE(jump, 0);
    EXPECT_LE(jump - int64_t(heardBefore), 2 * 1000 + 441);  // two blocks plus one tick
    EXPECT_NEAR(player.GetPosition(a.ChannelId), 10.0 + double(rec.size() / 2 - size_t(jump)) / kRate, 0.05);
}

TEST_F(PlayerTest, SeekPastTheLengthStopsAndBeforeTheStartGoesToTheStart)
{
    TMediaFileRec a = Item(Tone("a.wav", 5.0, FrameCode()), "A");
    a.Mix.Start = 1.0f;
    ASSERT_TRUE(player.AddChannel(a));
    player.SeekMs(a.ChannelId, 200);
    EXPECT_NEAR(player.GetPosition(a.ChannelId), 1.0, 0.001);
    Run(0.5);
    player.SeekMs(a.ChannelId, 5000);
    uint8_t state = 0;
    double length = 0, position = 0;
    player.GetChannelState(a.ChannelId, state, length, position);
    EXPECT_TRUE(state == csStopped || state == csClosed);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "stop:A"}));
}

TEST_F(PlayerTest, StopAllAndFlushSilencesAtOnce)
{
    TMediaFileRec a = Item(Tone("a.wav", 10.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    player.StopAllAndFlush();
    const size_t heard = Recording().size();
    Run(1);
    const std::vector<int16_t> rec = Recording();
    EXPECT_EQ(FirstFrameAbove(rec, 0, 1, int64_t(heard / 2)), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "stop:A"}));
    EXPECT_EQ(player.PlayState(), psStopped);
}

TEST_F(PlayerTest, CrossfadeOfConvertedFilesHasNoGapAndNoClick)
{
    // Files at other rates and channel counts are converted; the sum of the two crossfading
    // sines must stay smooth (no click) and never drop out (no gap), chunk boundaries included.
    struct Case {
        const char* name;
        int rate;
        int channels;
        ToneFileKind kind;
    } cases[] = {{"a.wav", 44100, 2, ToneFileKind::Wav},
                 {"b.wav", 48000, 2, ToneFileKind::Wav},
                 {"c.flac", 22050, 1, ToneFileKind::Flac},
                 {"d.ogg", 44100, 2, ToneFileKind::Ogg},
                 {"e.flac", 96000, 2, ToneFileKind::Flac}};
    for (const Case& c : cases) {
        TMediaFileRec item = Item(Tone(c.name, 3.0, Sine(400, c.rate, 12000), c.rate, c.kind, c.channels), c.name);
        item.Mix.FadeIn = 0.5f;
        item.Mix.StartVolume = 0;
        item.Mix.MixOut = 0.5f;
        item.Mix.FadeOut = 0.5f;
        item.Mix.EndVolume = 0;
        ASSERT_TRUE(player.AddChannel(item)) << c.name;
    }
    Run(15);
    const std::vector<int16_t> rec = Recording();
    ASSERT_GE(rec.size(), size_t(2 * 13 * kRate));
    // Each item is 2.5 s long up to its mix point: 5 items end at 12.5 s + 0.5 s of fade.
    const int64_t from = kRate / 2;
    const int64_t to = int64_t(12.5 * kRate);
    int largestStep = 0;
    int64_t longestQuiet = 0;
    int64_t quiet = 0;
    double lowestWindowPeak = 1e9;
    for (int64_t f = from; f < to; ++f) {
        const int16_t s = rec[size_t(f * 2)];
        largestStep = std::max(largestStep, std::abs(s - rec[size_t(f * 2 - 2)]));
        quiet = std::abs(s) < 50 ? quiet + 1 : 0;
        longestQuiet = std::max(longestQuiet, quiet);
    }
    for (int64_t w = from; w + 441 < to; w += 441) {
        int peak = 0;
        for (int64_t f = w; f < w + 441; ++f)
            peak = std::max(peak, std::abs(int(rec[size_t(f * 2)])));
        lowestWindowPeak = std::min<double>(lowestWindowPeak, peak);
    }
    // A 441 Hz sine of 12000 moves at most 754 a sample; the crossfade of two such sines in
    // phase stays below twice that.
    EXPECT_LT(largestStep, 1600);
    // Zero crossings only: a few samples near 0, never a stretch of silence.
    EXPECT_LT(longestQuiet, 4);
    // Through every crossfade the level stays up: the two ramps sum to one amplitude, less
    // where the resamplers' delays put the two sines a little out of phase.
    EXPECT_GT(lowestWindowPeak, 8000);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("start:", 0) == 0; }), 5);
}

TEST_F(PlayerTest, MonoPlaysAtTheLevelOfTheSameMaterialInStereo)
{
    // The same sine as stereo, then as mono at the output rate and at another one: each side
    // of the mono items peaks where the stereo one does.
    TMediaFileRec stereo = Item(Tone("stereo.wav", 1.0, Sine(441, kRate, 12000)), "S");
    TMediaFileRec mono = Item(Tone("mono.wav", 1.0, Sine(441, kRate, 12000), kRate, ToneFileKind::Wav, 1), "M");
    TMediaFileRec monoOther =
        Item(Tone("mono22.flac", 1.0, Sine(441, 22050, 12000), 22050, ToneFileKind::Flac, 1), "M22");
    ASSERT_TRUE(player.AddChannel(stereo));
    ASSERT_TRUE(player.AddChannel(mono));
    ASSERT_TRUE(player.AddChannel(monoOther));
    Run(4);
    const std::vector<int16_t> rec = Recording();
    ASSERT_GE(rec.size(), size_t(2 * 3 * kRate));
    auto peak = [&](double from, int side) {
        int result = 0;
        for (int64_t f = int64_t((from + 0.2) * kRate); f < int64_t((from + 0.8) * kRate); ++f)
            result = std::max(result, std::abs(int(rec[size_t(f * 2 + side)])));
        return result;
    };
    const int reference = peak(0, 0);
    EXPECT_NEAR(reference, 12000, 20);
    for (double start : {1.0, 2.0})
        for (int side : {0, 1}) {
            SCOPED_TRACE(std::to_string(start) + " side " + std::to_string(side));
            EXPECT_NEAR(peak(start, side), reference, 120);
        }
}

TEST_F(PlayerTest, SequenceRenderedToAWavFileShowsTheCrossfadesWhereTheMixBlocksPutThem)
{
    const std::filesystem::path out = folder.file("air.wav");
    TZMPlayer render;
    ASSERT_TRUE(render.SelectDevice("wav:" + out.string()));
    ASSERT_EQ(render.OpenOutput(), 0);
    // Three items alternating sides; each crossfade is 1 s: the next one fades in over 1 s
    // from its mix-in while the previous one fades out from its end point.
    const double lengths[] = {4.0, 3.0, 5.0};
    std::vector<double> expectedStarts;
    double start = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "t" + std::to_string(i) + ".flac";
        TMediaFileRec item = Item(Tone(name, lengths[i], i % 2 ? RightLevel(16000) : LeftLevel(16000), kRate,
                                       ToneFileKind::Flac),
                                  name);
        item.Mix.MixOut = 1.0f;
        item.Mix.FadeOut = 1.0f;
        item.Mix.EndVolume = 0;
        item.Mix.FadeIn = 1.0f;
        item.Mix.StartVolume = 0;
        ASSERT_TRUE(render.AddChannel(item));
        expectedStarts.push_back(start);
        start += lengths[i] - 1.0;
    }
    for (int i = 0; i < 1500; ++i) {
        clock.Advance(10);
        render.Pump();
    }
    render.CloseOutput();
    int rate = 0;
    const std::vector<int16_t> rec = ReadWavSamples(out, &rate);
    EXPECT_EQ(rate, kRate);
    ASSERT_GE(rec.size(), size_t(2 * 10 * kRate));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int side = i % 2;
        const double s = expectedStarts[size_t(i)];
        const double e = s + lengths[i];
        // Fade-in: quiet at the start, half way after 0.5 s, full after 1 s.
        EXPECT_NEAR(At(rec, s + 0.5, side), 8000, 300);
        EXPECT_EQ(At(rec, s + 1.2, side), 16000);
        // Fade-out from the end point (1 s before the end) to the end.
        EXPECT_EQ(At(rec, e - 1.05, side), 16000);
        EXPECT_NEAR(At(rec, e - 0.5, side), 8000, 300);
        EXPECT_LE(std::abs(At(rec, e - 0.01, side)), 400);
    }
    // The first fade-in begins at the very start of the file; the last item ends the air.
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 100)), 10.0 * kRate, 2 * kPieceFrames);
}

TEST_F(PlayerTest, ItemAddedWhilePlayingStartsAtTheMixPoint)
{
    TMediaFileRec a = Item(Tone("a.wav", 6.0, LeftLevel(10000)), "A");
    a.Mix.MixOut = 2.0f;
    ASSERT_TRUE(player.AddChannel(a));
    Run(2.5);  // the next item arrives while A is on air and its end point is only 1.5 s away
    TMediaFileRec b = Item(Tone("b.wav", 2.0, RightLevel(10000)), "B");
    ASSERT_TRUE(player.AddChannel(b));
    Run(4);
    EXPECT_NEAR(double(FirstFrameAbove(Recording(), 1, 1)), 4.0 * kRate, kPieceFrames);
}

TEST_F(PlayerTest, ShorteningASoundingItemMovesTheNextStart)
{
    // New end point behind the play position: the rebuild cuts the item within about two
    // blocks and the next one starts there. Ahead of it, but already queued: the next one
    // starts right at it.
    for (const double newEnd : {1.0, 2.5}) {
        SCOPED_TRACE(newEnd);
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        TMediaFileRec a = Item(Tone("a.wav", 10.0, LeftLevel(10000)), "A");
        TMediaFileRec b = Item(Tone("b.wav", 1.0, RightLevel(10000)), "B");
        ASSERT_TRUE(local.AddChannel(a));
        ASSERT_TRUE(local.AddChannel(b));
        for (int i = 0; i < 200; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        auto* memory = dynamic_cast<MemoryOutputDevice*>(local.Output().Device());
        const int64_t heard = int64_t(memory->PlayedSamples().size() / 2);
        a.Mix.MixOut = static_cast<float>(10.0 - newEnd);
        local.ApplyChannelMix(a);
        for (int i = 0; i < 200; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        const std::vector<int16_t> rec = memory->PlayedSamples();
        const int64_t bStart = FirstFrameAbove(rec, 1, 1);
        if (newEnd < 2.0) {
            EXPECT_GE(bStart, heard);
            EXPECT_LE(bStart - heard, 2 * 1000 + 441);
        } else {
            EXPECT_NEAR(double(bStart), newEnd * kRate, kPieceFrames);
        }
        EXPECT_NEAR(double(LastFrameAbove(rec, 0, 1)), double(bStart), 2 * kPieceFrames);
    }
}

TEST_F(PlayerTest, LongMixInMovesTheWaitingGroupLaterInsteadOfStartingInThePast)
{
    player.CloseOutput();
    TMediaFileRec a = Item(Tone("a.wav", 1.0, LeftLevel(10000)), "A");
    TMediaFileRec b = Item(Tone("b.wav", 4.0, RightLevel(10000)), "B");
    b.Mix.MixIn = 3.0f;  // more than all of A
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    ASSERT_EQ(player.OpenOutput(), 0);
    player.RequestResync(false);
    Run(6);
    const std::vector<int16_t> rec = Recording();
    // B starts at once; A waits until 3 s − 1 s into B so that A's end meets B's mix-in.
    EXPECT_EQ(FirstFrameAbove(rec, 1, 1), 0);
    EXPECT_NEAR(double(FirstFrameAbove(rec, 0, 1)), 2.0 * kRate, kPieceFrames);
}

TEST_F(PlayerTest, NothingIsWrittenWhileNoChannelMayStart)
{
    bool mayStart = false;
    int asked = 0;
    player.OnCanStartChannel = [&](TMediaFileRec&) {
        ++asked;
        return mayStart;
    };
    TMediaFileRec a = Item(Tone("a.wav", 1.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(player.Output().QueuedBytes(), 0);
    EXPECT_TRUE(Recording().empty());
    uint8_t state = 0;
    double length = 0, position = 0;
    player.GetChannelState(a.ChannelId, state, length, position);
    EXPECT_EQ(state, csScheduled);
    mayStart = true;
    Run(2);
    const std::vector<int16_t> rec = Recording();
    EXPECT_EQ(FirstFrameAbove(rec, 0, 10000), 0);
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 10000)), double(kRate), kPieceFrames);
}

TEST_F(PlayerTest, EveryFormatPlaysItsLength)
{
    struct Case {
        const char* name;
        int rate;
        ToneFileKind kind;
        double tolerance;  // lossy formats carry a little encoder padding
    } cases[] = {{"a.wav", 48000, ToneFileKind::Wav, 0.002},
                 {"b.flac", 44100, ToneFileKind::Flac, 0.002},
                 {"c.ogg", 44100, ToneFileKind::Ogg, 0.06},
                 {"d.mp3", 44100, ToneFileKind::Mp3, 0.06}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        const std::string path = Tone(c.name, 2.0, Sine(400, c.rate, 12000), c.rate, c.kind);
        EXPECT_NEAR(local.FileDuration(path), 2.0, c.tolerance);
        TMediaFileRec item = Item(path, c.name);
        ASSERT_TRUE(local.AddChannel(item));
        ASSERT_TRUE(local.GetChannelItem(item));
        EXPECT_NEAR(item.Mix.Length, 2.0, c.tolerance);
        for (int i = 0; i < 300; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        const std::vector<int16_t> rec = dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
        const int64_t first = FirstFrameAbove(rec, 0, 3000);
        const int64_t last = LastFrameAbove(rec, 0, 3000);
        EXPECT_NEAR(double(last - first) / kRate, 2.0, c.tolerance);
        EXPECT_EQ(local.ChannelCount(), 0u);
    }
}

TEST_F(PlayerTest, LevelsBlockReportsAndTheTimerTick)
{
    TMediaFileRec a = Item(Tone("a.wav", 2.0, LeftLevel(16384)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    int blocks = 0;
    int bytes = 0;
    int idles = 0;
    player.OnBufferDone = [&](TZMPlayer&, const uint8_t* data, int length) {
        if (data) {
            ++blocks;
            bytes += length;
        }
    };
    player.OnIdle = [&](TZMPlayer&) { ++idles; };
    for (int i = 0; i < 50; ++i) {
        clock.Advance(10);
        player.TimerTick();
    }
    EXPECT_EQ(idles, 50);
    EXPECT_EQ(blocks, 21);  // 490 ms played (from the first tick on) in 22.7 ms blocks
    EXPECT_EQ(bytes, 21 * 4000);
    double left = 0, right = 0;
    player.GetChannelLevels(a.ChannelId, left, right);
    EXPECT_NEAR(left, -6.02, 0.01);
    EXPECT_NEAR(right, -150.3, 0.01);  // a silent side: a zero peak counts as 0.001
    EXPECT_NEAR(player.LevelLeft(), -6.02, 0.01);
    player.GetChannelLevels(9999, left, right);
    EXPECT_NEAR(left, -90.3, 0.01);
    EXPECT_EQ(player.PlayingChannelId(), a.ChannelId);
    EXPECT_EQ(player.ActiveCount(false), 1);
    // A failing handler does not stop the tick: every failure is counted, and logged once
    // while its reason stays the same.
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings.push_back(text.toStdString());
        });
    player.OnIdle = [&](TZMPlayer&) { throw std::runtime_error("handler failed"); };
    for (int i = 0; i < 3; ++i) {
        clock.Advance(10);
        EXPECT_NO_THROW(player.TimerTick());
    }
    player.OnIdle = [&](TZMPlayer&) { throw std::runtime_error("another failure"); };
    EXPECT_NO_THROW(player.TimerTick());
    qInstallMessageHandler(previous);
    EXPECT_EQ(player.PumpFailures(), 4u);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("handler failed"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("another failure"), std::string::npos) << warnings[1];
    EXPECT_EQ(blocks, 22) << "the pump went on";
}

TEST_F(PlayerTest, AddAndPlayStartsAtOnceOverWhatPlays)
{
    TMediaFileRec a = Item(Tone("a.wav", 5.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    const int64_t heard = int64_t(Recording().size() / 2);
    TMediaFileRec b = Item(Tone("b.wav", 1.0, RightLevel(10000)), "B");
    ASSERT_TRUE(player.AddAndPlay(b));
    EXPECT_EQ(player.ChannelAt(0).Id(), b.ChannelId);
    Run(2);
    const std::vector<int16_t> rec = Recording();
    const int64_t bStart = FirstFrameAbove(rec, 1, 1);
    EXPECT_GE(bStart, heard);
    EXPECT_LE(bStart - heard, 2 * 1000 + 441);
    EXPECT_EQ(At(rec, 2.5, 0), 10000);  // A goes on under it
}

TEST_F(PlayerTest, StopDropsTheQueueAndTheChannelGoesOnFromItsNextUndeliveredPiece)
{
    TMediaFileRec a = Item(Tone("a.wav", 10.0, FrameCode()), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    const size_t heard = Recording().size() / 2;
    player.Stop();
    Run(1);
    const std::vector<int16_t> rec = Recording();
    ASSERT_GT(rec.size() / 2, heard);
    // The queued three seconds are skipped: the air goes on from where the mixing was.
    const int64_t code = int64_t(rec[heard * 2]) * 100 + rec[heard * 2 + 1];
    EXPECT_NEAR(double(code) / kRate, 1.0 + 3.0, 0.05);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A"}));
}

TEST_F(PlayerTest, TheOfficeVariantKeepsItsQueueFilledWithSilence)
{
    player.KeepQueueFilled = true;
    player.SetBlockBytes(1000);  // at least 1024, in whole pieces
    EXPECT_EQ(player.BlockBytes(), 1100);
    Run(1);
    EXPECT_GE(player.Output().QueuedMs(), player.BufferMs());
    const std::vector<int16_t> silence = Recording();
    EXPECT_GT(silence.size(), size_t(kRate));
    EXPECT_EQ(FirstFrameAbove(silence, 0, 1), -1);
    TMediaFileRec a = Item(Tone("a.wav", 1.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddAndPlay(a));
    Run(2);
    const std::vector<int16_t> rec = Recording();
    const int64_t start = FirstFrameAbove(rec, 0, 10000);
    EXPECT_GE(start, int64_t(silence.size() / 2));
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 10000) - start), double(kRate), kPieceFrames);
}

TEST_F(PlayerTest, AFileDamagedPartWayEndsThereAndTheAirGoesOn)
{
    for (const char* name : {"a.flac", "a.mp3", "a.ogg", "a.m4a"}) {
        SCOPED_TRACE(name);
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        const ToneFileKind kind = std::string(name).find("flac") != std::string::npos ? ToneFileKind::Flac
                                  : std::string(name).find("ogg") != std::string::npos  ? ToneFileKind::Ogg
                                                                                        : ToneFileKind::Mp3;
        const std::string path = Tone(name, 4.0, Sine(400, kRate, 12000), kRate, kind);
        {
            // Garbage over the middle of the file.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(0, std::ios::end);
            const auto size = static_cast<long>(file.tellp());
            file.seekp(size / 3);
            const std::string garbage(static_cast<size_t>(size / 3), '\x5a');
            file.write(garbage.data(), static_cast<long>(garbage.size()));
        }
        TMediaFileRec a = Item(path, "A");
        TMediaFileRec b = Item(Tone("b.wav", 1.0, RightLevel(10000)), "B");
        local.AddChannel(a);
        ASSERT_TRUE(local.AddChannel(b));
        for (int i = 0; i < 700; ++i) {
            clock.Advance(10);
            ASSERT_NO_THROW(local.Pump());
        }
        const std::vector<int16_t> rec = dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
        EXPECT_GE(FirstFrameAbove(rec, 1, 10000), 0);
        EXPECT_EQ(local.ChannelCount(), 0u);
    }
}

TEST_F(PlayerTest, StoredPathsAreFoundWithoutRegardToLetterCase)
{
    SetDriveTable({{'D', folder.path()}});
    Tone("song.wav", 1.0, LeftLevel(10000));
    TMediaFileRec a = Item("D:\\SONG.WAV", "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(2);
    SetDriveTable({});
    EXPECT_NEAR(double(LastFrameAbove(Recording(), 0, 10000)), double(kRate), kPieceFrames);
}

TEST_F(PlayerTest, AFailedWriteClosesTheOutputAndIsReported)
{
    int code = 0;
    player.OnDeviceError = [&](TWavePlayer&, int c) { code = c; };
    player.SetBufferMs(60000);  // more than the device can hold: a write is refused
    TMediaFileRec a = Item(Tone("a.wav", 40.0, LeftLevel(1000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    player.Pump();
    EXPECT_NE(code, 0);
    EXPECT_FALSE(player.IsOutputOpen());
    player.Pump();  // nothing happens while the output is closed
    EXPECT_FALSE(player.IsOutputOpen());
    // The owner opens it again and the air goes on.
    player.SetBufferMs(3000);
    ASSERT_EQ(player.OpenOutput(), 0);
    Run(1);
    EXPECT_GE(FirstFrameAbove(Recording(), 0, 1000), 0);
}

TEST_F(PlayerTest, FadeOutChannelEndsItFromNowAndTheNextOneFollows)
{
    TMediaFileRec a = Item(Tone("a.wav", 20.0, LeftLevel(10000)), "A");
    TMediaFileRec b = Item(Tone("b.wav", 1.0, RightLevel(10000)), "B");
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    Run(2);
    const int64_t heard = int64_t(Recording().size() / 2);
    player.FadeOutChannel(a.ChannelId, 1.0);
    Run(3);
    const std::vector<int16_t> rec = Recording();
    // Heard within about two blocks: the level falls from then on over one second.
    const int64_t bStart = FirstFrameAbove(rec, 1, 1);
    EXPECT_GE(bStart, heard);
    EXPECT_LE(bStart - heard, 2 * 1000 + 441);
    // The fade begins 10 ms after the play position of the order; the next item starts where
    // the rebuilt audio begins, up to two blocks later.
    EXPECT_LT(std::abs(rec[size_t(bStart + kRate / 2) * 2] - 5000), 600);
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 1)), double(bStart + kRate), 2 * 1000 + 441);
}

TEST_F(PlayerTest, RemoveMuteAndMoveChannels)
{
    TMediaFileRec a = Item(Tone("a.wav", 3.0, LeftLevel(10000)), "A");
    TMediaFileRec b = Item(Tone("b.wav", 1.0, RightLevel(10000)), "B");
    TMediaFileRec c = Item(Tone("c.wav", 1.0, RightLevel(20000)), "C");
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    ASSERT_TRUE(player.AddChannel(c));
    // C goes before B: it is played first after A.
    player.MoveChannel(c.ChannelId, 1);
    EXPECT_EQ(player.ChannelAt(1).Id(), c.ChannelId);
    Run(1);
    player.MuteChannel(a.ChannelId, true);
    Run(1);
    const size_t mutedFrom = Recording().size() / 2;
    player.RemoveChannel(b.ChannelId);
    EXPECT_FALSE(player.HasChannel(b.ChannelId));
    Run(4);
    const std::vector<int16_t> rec = Recording();
    // Muted within about two blocks of the order.
    EXPECT_EQ(FirstFrameAbove(rec, 0, 1, int64_t(mutedFrom) + 2 * 1000 + 441), -1);
    // C follows A; B was removed and never sounds.
    EXPECT_NEAR(double(FirstFrameAbove(rec, 1, 20000)), 3.0 * kRate, kPieceFrames);
    EXPECT_EQ(FirstFrameAbove(rec, 1, 1), FirstFrameAbove(rec, 1, 20000));
    EXPECT_NEAR(double(LastFrameAbove(rec, 1, 1)), 4.0 * kRate, 2 * kPieceFrames);
}

TEST_F(PlayerTest, ParkedChannelsComeBackAndTheFirstOneSeeks)
{
    TMediaFileRec a = Item(Tone("a.wav", 4.0, FrameCode()), "A");
    ASSERT_TRUE(player.AddChannel(a));
    EXPECT_NEAR(player.FirstLength(), 4.0, 1e-4);
    TChannelList parked;
    player.TakeChannels(parked);
    EXPECT_EQ(player.ChannelCount(), 0u);
    EXPECT_EQ(player.FirstLength(), 0);
    player.AppendChannels(parked);
    EXPECT_TRUE(parked.empty());
    ASSERT_TRUE(player.HasChannel(a.ChannelId));
    player.SeekFirst(2.5);
    EXPECT_NEAR(player.FirstPosition(), 2.5, 1e-3);
    Run(1);
    const std::vector<int16_t> rec = Recording();
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(int64_t(rec[0]) * 100 + rec[1], int64_t(2.5 * kRate));
    EXPECT_EQ(player.ActiveCount(false), 1);
}

TEST_F(PlayerTest, ACardThatBeginsABlockDuringARebuildHearsEveryFrameOnceInOrder)
{
    // A seek rebuilds the queue. In the middle of the rebuild the device plays on (as a sound
    // card does on its own thread) into blocks the rebuild has mixed anew: those play as they
    // were, and the new audio must still begin exactly at the seek target, with nothing of
    // the old audio heard twice.
    for (const int advanceMs : {0, 30, 50, 120}) {
        SCOPED_TRACE(advanceMs);
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        TMediaFileRec a = Item(Tone("a.wav", 20.0, FrameCode()), "A");
        ASSERT_TRUE(local.AddChannel(a));
        for (int i = 0; i < 100; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        int pending = advanceMs;
        int asked = 0;
        // Asked while the rebuild mixes the seeked channel's first block: the clock moves on
        // there, between the question which block plays and the rewrites.
        local.OnCanStartChannel = [&](TMediaFileRec&) {
            ++asked;
            clock.Advance(static_cast<uint64_t>(pending));
            pending = 0;
            return true;
        };
        local.SeekSeconds(a.ChannelId, 10.0);
        for (int i = 0; i < 100; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        EXPECT_GE(asked, 1);
        auto* memory = dynamic_cast<MemoryOutputDevice*>(local.Output().Device());
        ASSERT_NE(memory, nullptr);
        const auto runs = FrameRuns(memory->PlayedSamples());
        // The file from its start, then from 10 s on: one jump, no gap, nothing twice.
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], std::make_pair(int64_t(0), int64_t(0)));
        EXPECT_EQ(runs[1].second, 10 * kRate);
        // The old audio went on at least as far as the device had played by itself.
        EXPECT_GE(runs[1].first, int64_t(kRate) + advanceMs * kRate / 1000);
        EXPECT_EQ(memory->Underruns(), 0u);
    }
}

TEST_F(PlayerTest, ARebuildWithOnlyThePlayingBlockLeftDoesNotPlayItAgain)
{
    // A short target queue: at a poll the block being played may be all that is queued. A
    // rebuild then has nothing to rewrite and must not give that block's audio again.
    player.SetBufferMs(50);
    TMediaFileRec a = Item(Tone("a.wav", 5.0, FrameCode()), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(0.5);
    int rebuilds = 0;
    for (int i = 0; i < 100; ++i) {
        // Move the clock to 10 ms before the end of the queued audio: into its last block.
        const int64_t written = int64_t(player.Output().NextId() - 1) * 1000;
        const int64_t left = written - int64_t(player.Output().Device()->PositionFrames());
        clock.Advance(static_cast<uint64_t>(std::max<int64_t>(1, left * 1000 / kRate - 10)));
        if (i % 3 == 0) {
            player.RequestResync(true);
            ++rebuilds;
        }
        player.Pump();
    }
    ASSERT_GT(rebuilds, 0);
    Run(1);
    // The whole file, every frame once, in order (silence follows its end).
    std::vector<int16_t> rec = Recording();
    ASSERT_GE(rec.size(), size_t(5 * kRate * 2));
    rec.resize(size_t(5 * kRate * 2));
    const auto runs = FrameRuns(rec);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0], std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(runs.size(), 1u) << "frame " << runs[1].first << " holds file frame " << runs[1].second;
}

TEST_F(PlayerTest, ARebuildAfterTheLastQueuedAudioOfAChannelDoesNotPlayItsEndAgain)
{
    // All of A lies in the blocks up to the one playing when the queue is rebuilt: A is still
    // sounding but gives nothing to the blocks rebuilt, and its end must not come again.
    TMediaFileRec a = Item(Tone("a.wav", 1.0, FrameCode()), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(0.99);
    clock.Advance(8);  // 44011 frames played: the block holding A's last 100 frames plays
    player.RequestResync(true);
    Run(1);
    const std::vector<int16_t> rec = Recording();
    ASSERT_GE(rec.size(), size_t((kRate + 2000) * 2));
    const auto runs = FrameRuns(std::vector<int16_t>(rec.begin(), rec.begin() + kRate * 2));
    EXPECT_EQ(runs.size(), 1u) << "frame " << runs[1].first << " holds file frame " << runs[1].second;
    EXPECT_EQ(FirstFrameAbove(rec, 0, 1, kRate), -1) << "silence after the end";
    EXPECT_EQ(FirstFrameAbove(rec, 1, 1, kRate), -1);
    EXPECT_EQ(events, (std::vector<std::string>{"start:A", "mix:A", "stop:A"}));
}

TEST_F(PlayerTest, AFileEndingBeforeItsHeaderLengthKeepsEveryLaterStartAtItsMixPoint)
{
    // A FLAC file cut in half still gives its whole length in its header; its real end is
    // found only when the mixing head, the queue's length ahead of the air, reaches it. With
    // a mix-out longer than the queue its mix point has then passed: the next item starts as
    // soon as it can, and every item after that at its own predecessor's mix point, with no
    // silence anywhere, a failed item among them included.
    auto sineOn = [](int side) {
        return [side](int64_t frame, int channel) -> int16_t {
            return channel == side ? static_cast<int16_t>(12000 * std::sin(2 * M_PI * 441.0 * double(frame) / kRate))
                                   : int16_t(0);
        };
    };
    const std::string cut = Tone("cut.flac", 16.0, sineOn(1), kRate, ToneFileKind::Flac);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    double cutSeconds = 0;
    {
        TcbAudioFileReader reader(cut);
        ASSERT_GT(double(reader.Length()) / 1e7, 15.9) << "the header still gives the whole length";
        std::vector<uint8_t> buffer(1 << 16);
        int64_t bytes = 0;
        while (const int got = reader.Read(buffer.data(), int(buffer.size())))
            bytes += got;
        cutSeconds = double(bytes) / (4.0 * kRate);
        ASSERT_GT(cutSeconds, 6.0);
        ASSERT_LT(cutSeconds, 10.0);
    }
    folder.write("unreadable.wav", std::string(5000, 'x'));

    struct Entry {
        std::string path;
        double seconds;  // as heard; 0 for a failed file
        int side;        // neighbours play on opposite sides
    };
    auto song = [&](int index) {
        return Entry{Tone("s" + std::to_string(index) + ".wav", 8.0, sineOn(index % 2)), 8.0, index % 2};
    };
    const Entry truncated{cut, cutSeconds, 1};
    const Entry failed{folder.file("unreadable.wav").string(), 0, 0};
    const std::vector<std::vector<Entry>> lists = {
        {song(0), truncated, song(2), song(3), song(4)},
        {song(0), truncated, failed, song(2), song(3), song(4), song(5)},
        {song(0), truncated, song(2), truncated, song(4), song(5), song(6)},
    };
    constexpr double kMixOut = 4.0;
    for (size_t l = 0; l < lists.size(); ++l) {
        SCOPED_TRACE("list " + std::to_string(l));
        const std::vector<Entry>& list = lists[l];
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        local.OnErrorFile = [](TMediaFileRec&) {};
        double total = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            TMediaFileRec item = Item(list[i].path, "I" + std::to_string(i));
            item.Mix.MixOut = static_cast<float>(kMixOut);
            item.Mix.FadeOut = static_cast<float>(kMixOut);
            item.Mix.EndVolume = 0;
            ASSERT_TRUE(local.AddChannel(item));
            total += list[i].seconds;
        }
        for (int i = 0; i < int(total * 100); ++i) {
            clock.Advance(10);
            local.Pump();
        }
        const std::vector<int16_t> rec = dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
        // Each start as heard: the first crest of its sine on its side after the item before
        // it on that side has faded out (a crest of 11000 comes 18 frames into the sine).
        int64_t sideFree[2] = {0, 0};
        double previousStart = -1;
        double previousSeconds = 0;
        bool afterTruncated = false;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].seconds == 0)
                continue;
            SCOPED_TRACE("item " + std::to_string(i));
            const int side = list[i].side;
            const int64_t crest = FirstFrameAbove(rec, side, 11000, sideFree[side]);
            ASSERT_GE(crest, 0);
            const double start = double(crest - 18) / kRate;
            const double mixPoint = previousStart < 0 ? 0 : previousStart + previousSeconds - kMixOut;
            if (afterTruncated) {
                // Its mix point had passed when the real end became known: at once then, well
                // before the 8 s that the header's length would have made it late.
                EXPECT_GE(start, mixPoint - 0.001);
                EXPECT_LT(start, mixPoint + kMixOut - 2.5);
            } else {
                EXPECT_NEAR(start, mixPoint, 0.002);
            }
            afterTruncated = list[i].path == cut;
            previousStart = start;
            previousSeconds = list[i].seconds;
            sideFree[side] = crest + int64_t(list[i].seconds * kRate);
        }
        const double end = previousStart + previousSeconds;
        ASSERT_GE(rec.size(), size_t(2 * (end - 0.1) * kRate));
        // No silence from the first frame to the last item's fade: every 10 ms hold audio.
        int64_t quietWindows = 0;
        for (int64_t w = 0; w + 441 < int64_t((end - 0.5) * kRate); w += 441) {
            int peak = 0;
            for (int64_t f = w; f < w + 441; ++f)
                peak = std::max({peak, std::abs(int(rec[size_t(f * 2)])), std::abs(int(rec[size_t(f * 2 + 1)]))});
            if (peak < 1000)
                ++quietWindows;
        }
        EXPECT_EQ(quietWindows, 0);
        EXPECT_EQ(local.ChannelCount(), 0u);
    }
}

TEST_F(PlayerTest, AFileEndingBeforeItsHeaderLengthFadesOutInsteadOfBreakingOff)
{
    // A FLAC file of a steady level cut in half, played to its end at full level: its audio
    // stops at its real end, seconds before the length its header gives. A break there would
    // be one step of the whole level (a click on air); its last milliseconds must fall to
    // silence instead, and only those. At the output rate, and resampled.
    for (const int rate : {kRate, 48000}) {
        SCOPED_TRACE("file rate " + std::to_string(rate));
        const std::string cut =
            Tone("steady" + std::to_string(rate) + ".flac", 16.0, RightLevel(10000), rate, ToneFileKind::Flac);
        std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        TMediaFileRec item = Item(cut, "cut");
        ASSERT_TRUE(local.AddChannel(item));
        TMediaFileRec next = Item(Tone("next.wav", 3.0, LeftLevel(8000)), "next");
        ASSERT_TRUE(local.AddChannel(next));
        for (int i = 0; i < 1600; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        const std::vector<int16_t> rec = dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
        const int64_t last = LastFrameAbove(rec, 1, 1);
        ASSERT_GT(last, int64_t(5 * kRate)) << "the cut file plays until its real end";
        ASSERT_LT(last, int64_t(12 * kRate)) << "the file ends before its header's fade";
        int largestStep = 0;
        for (int64_t f = last - kRate / 2; f <= last + 1; ++f)
            largestStep = std::max(largestStep, std::abs(rec[size_t(f * 2 + 3)] - rec[size_t(f * 2 + 1)]));
        EXPECT_LT(largestStep, 200) << "the end falls in small steps";
        EXPECT_NEAR(std::abs(rec[size_t((last - kRate / 50) * 2 + 1)]), 10000, 100)
            << "20 ms before the end the level is whole: only the last milliseconds are ramped";
        EXPECT_GT(FirstFrameAbove(rec, 0, 7900), 0) << "the next item plays";
    }
}

// The largest second difference of either side over the frames [from, to): a break in the
// air is a step far above what any tone or fade of these tests makes.
int LargestSecondDifference(const std::vector<int16_t>& rec, int64_t from, int64_t to,
                            int64_t* at = nullptr)
{
    int largest = 0;
    for (int64_t f = std::max<int64_t>(from, 1);
         f + 1 < to && (f + 1) * 2 + 1 < int64_t(rec.size()); ++f)
        for (int side = 0; side < 2; ++side) {
            const int d = std::abs(rec[size_t((f + 1) * 2 + side)] - 2 * rec[size_t(f * 2 + side)] +
                                   rec[size_t((f - 1) * 2 + side)]);
            if (d > largest) {
                largest = d;
                if (at)
                    *at = f;
            }
        }
    return largest;
}

TEST_F(PlayerTest, AFileEndingEarlyInsideACrossfadeFallsToSilenceInsteadOfBreakingOff)
{
    // Air of songs crossfaded into each other, one of them a file whose data stops 4 s before
    // the end its header gives (an MP3 and a FLAC file cut short), while the next song fades in
    // over it. The songs fade to silence at their ends, or play to them at full level; nowhere
    // in the air may the level step: the early end is ramped (the MP3's too, whose real length
    // is known from its opening), and finding it does not move the fade under audio already
    // made.
    // The MP3 encoder of libsndfile leaves glitches of its own in a steady tone: FFmpeg's does not.
    std::vector<int16_t> sine(size_t(20 * kRate) * 2);
    for (size_t f = 0; f < sine.size() / 2; ++f)
        sine[f * 2] = sine[f * 2 + 1] =
            static_cast<int16_t>(12000 * std::sin(2 * M_PI * 441.0 * double(f) / kRate));
    const std::string wholeMp3 = folder.file("whole.mp3").string();
    ASSERT_EQ(WriteFfmpegFile(wholeMp3, kRate, 2, sine), "");
    const std::string wholeFlac =
        Tone("whole.flac", 20.0, Sine(441, kRate, 12000), kRate, ToneFileKind::Flac);
    auto cutCopy = [&](const std::string& whole, const std::string& name) {
        const std::string cut = folder.file(name).string();
        std::filesystem::copy_file(whole, cut);
        std::filesystem::resize_file(cut, std::filesystem::file_size(whole) * 16 / 20);
        return cut;
    };
    const std::string cuts[] = {cutCopy(wholeMp3, "cut.mp3"), cutCopy(wholeFlac, "cut.flac")};
    struct Mix {
        const char* what;
        float mixOut, fadeOut;
        int endVolume;
    };
    const Mix mixes[] = {{"a crossfade of 8 s", 8, 8, 0},
                         {"a crossfade of 6 s", 6, 6, 0},
                         {"a crossfade of 5 s", 5, 5, 0},
                         {"a crossfade of 3 s", 3, 3, 0},
                         {"a short fade", 8, 2, 0},
                         {"a crossfade of 8 s ending at full level", 8, 8, 100},
                         {"a crossfade of 3 s ending at full level", 3, 3, 100},
                         {"a crossfade of 0.5 s ending at full level", 0.5f, 0.5f, 100}};
    const std::string before = Tone("a.wav", 12.0, Sine(330, kRate, 9000));
    const std::string after = Tone("b.wav", 12.0, Sine(550, kRate, 9000));
    for (const std::string& cut : cuts)
        for (const Mix& mix : mixes) {
            SCOPED_TRACE(cut + ", " + mix.what);
            TZMPlayer local;
            ASSERT_TRUE(local.SelectDevice("memory"));
            ASSERT_EQ(local.OpenOutput(), 0);
            const std::vector<std::string> air = {before, cut, after, before};
            for (size_t i = 0; i < air.size(); ++i) {
                TMediaFileRec item = Item(air[i], "I" + std::to_string(i));
                item.Mix.MixOut = mix.mixOut;
                item.Mix.FadeOut = mix.fadeOut;
                item.Mix.EndVolume = mix.endVolume;
                item.Mix.FadeIn = 2;
                item.Mix.StartVolume = i == 0 ? 100 : 0;
                ASSERT_TRUE(local.AddChannel(item));
            }
            for (int i = 0; i < 5500; ++i) {
                clock.Advance(10);
                local.Pump();
            }
            const std::vector<int16_t> rec =
                dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
            ASSERT_GT(rec.size(), size_t(2 * 30 * kRate)) << "the air went on";
            int64_t at = 0;
            EXPECT_LT(LargestSecondDifference(rec, 0, int64_t(rec.size() / 2), &at), 1600)
                << "a step at " << double(at) / kRate << " s";
            EXPECT_EQ(local.ChannelCount(), 0u);
        }
}

TEST_F(PlayerTest, AFileOfGigabytesTakenForAirIsReadOnlyAsFarAsItsAudio)
{
    // A second of a tone and 2 GB of nothing behind it (sparse: no disk spent), in each format
    // the player hands to either decoder: measuring it, opening it for air and playing it to
    // its end reads a bounded part of the file, not the whole of it at the first read ahead.
    if (BytesReadByProcess() < 0)
        GTEST_SKIP() << "this kernel does not count the bytes a process reads";
    for (const ToneFileKind kind : {ToneFileKind::Flac, ToneFileKind::Mp3, ToneFileKind::Wav}) {
        const char* extension = kind == ToneFileKind::Flac  ? ".flac"
                                : kind == ToneFileKind::Mp3 ? ".mp3"
                                                            : ".wav";
        SCOPED_TRACE(extension);
        const std::string path =
            Tone(std::string("huge") + extension, 1.0, RightLevel(10000), kRate, kind);
        std::filesystem::resize_file(path, uintmax_t(2) << 30);
        const int64_t before = BytesReadByProcess();
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        TMediaFileRec item = Item(path, "huge");
        item.Mix.Length = float(local.FileDuration(path));
        ASSERT_TRUE(local.AddChannel(item));
        for (int i = 0; i < 300; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        EXPECT_LT(BytesReadByProcess() - before, int64_t(32) << 20);
        const std::vector<int16_t> rec =
            dynamic_cast<MemoryOutputDevice*>(local.Output().Device())->PlayedSamples();
        EXPECT_GT(LastFrameAbove(rec, 1, 9000) - FirstFrameAbove(rec, 1, 9000),
                  int64_t(kRate * 9 / 10))
            << "the second of audio plays";
        EXPECT_EQ(local.ChannelCount(), 0u);
    }
}

// The player through the sound-card device, against a JACK server on its dummy driver
// (skipped where jackd cannot run): a crossfaded sequence plays by the server's real-time
// callbacks without a gap, and when the server dies the player reports it and goes on.
TEST(PlayerOnJack, PlaysACrossfadedSequenceAndGoesOnWhenTheServerIsLost)
{
    JackServer server;
    if (!server.Start())
        GTEST_SKIP() << "no JACK server here: " << server.Error();
    TempFolder folder;
    TZMPlayer player;
    bool selected = false;
    // PortAudio meets the server at a rescan, at most every 2 s (half a minute only ends a hang).
    for (int i = 0; i < 300 && !selected; ++i) {
        player.RefreshDevices();
        selected = player.DeviceCount() > 0 && player.SelectDevice(player.DeviceName(0));
        if (!selected)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(selected) << "PortAudio does not list the JACK server's playback";
    // Two seconds queued ahead: a loaded machine that keeps the pump waiting for less leaves the
    // card nothing to miss.
    player.SetBufferMs(2000);
    ASSERT_EQ(player.OpenOutput(), 0);
    std::vector<std::string> events;
    int deviceErrors = 0;
    player.OnStartChannel = [&](TMediaFileRec& e) { events.push_back("start:" + e.Title.str()); };
    player.OnStopChannel = [&](TMediaFileRec& e) { events.push_back("stop:" + e.Title.str()); };
    player.OnDeviceError = [&](TWavePlayer&, int) { ++deviceErrors; };
    for (int i = 0; i < 4; ++i) {
        const std::string path = folder.file("t" + std::to_string(i) + ".wav").string();
        ASSERT_TRUE(WriteToneFile(path, 1.0, kRate, 2, Sine(441, kRate, 8000)));
        TMediaFileRec item;
        item.Path = path;
        item.Title = "T" + std::to_string(i);
        item.Mix.StartVolume = 0;
        item.Mix.EndVolume = 0;
        item.Mix.FadeIn = 0.3f;
        item.Mix.MixOut = 0.3f;
        item.Mix.FadeOut = 0.3f;
        ASSERT_TRUE(player.AddChannel(item));
    }
    // The longest the pump went without running: the queue is judged only where it came round
    // within the queue's length, which a loaded machine may keep it from.
    auto longestUnfed = std::chrono::steady_clock::duration::zero();
    auto fed = std::chrono::steady_clock::now();
    auto pumpFor = [&](int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            player.TimerTick();
            const auto now = std::chrono::steady_clock::now();
            longestUnfed = std::max(longestUnfed, now - fed);
            fed = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    auto startsSeen = [&] {
        return std::count_if(events.begin(), events.end(),
                             [](const std::string& e) { return e.rfind("start:", 0) == 0; });
    };
    // Until the second item has started, however long a loaded machine takes.
    for (int i = 0; i < 100 && startsSeen() < 2; ++i)
        pumpFor(300);
    pumpFor(300);
    ASSERT_TRUE(player.IsOutputOpen());
    if (longestUnfed < std::chrono::milliseconds(player.BufferMs()))
        EXPECT_EQ(player.Output().Device()->Underruns(), 0u);
    else
        std::printf(
            "the machine kept the pump waiting %lld ms: the queue is not judged\n",
            static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(longestUnfed).count()));
    std::vector<std::string> starts;
    for (const std::string& e : events)
        if (e.rfind("start:", 0) == 0)
            starts.push_back(e);
    ASSERT_GE(starts.size(), 2u);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_EQ(starts[i], "start:T" + std::to_string(i));

    server.Kill();
    for (int i = 0; i < 100 && deviceErrors == 0; ++i)
        pumpFor(300);
    pumpFor(300);
    EXPECT_EQ(deviceErrors, 1);
    EXPECT_FALSE(player.IsOutputOpen());
    EXPECT_EQ(player.PumpFailures(), 0u);
    EXPECT_GT(player.ChannelCount(), 0u) << "the items wait for an output";
}

// ---- Trim, auto-mix by level, liner, level groups, overlays and loop ----

namespace {

// Silence up to `from` seconds, then a constant level on the left.
ToneFunction LeftAfter(double from, int16_t level)
{
    return [=](int64_t frame, int channel) -> int16_t {
        return channel == 0 && frame >= int64_t(from * kRate) ? level : int16_t(0);
    };
}

// A 1 kHz sine on the left whose amplitude drops at `at` seconds: its piece peaks vary, as
// music's do.
ToneFunction LeftSineDropping(double at, int16_t loud, int16_t quiet)
{
    return [=](int64_t frame, int channel) -> int16_t {
        if (channel != 0)
            return 0;
        const double amplitude = frame < int64_t(at * kRate) ? loud : quiet;
        return static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * double(frame) / kRate)));
    };
}

}  // namespace

TEST_F(PlayerTest, TheLeadingSilenceOfAMusicItemIsTrimmedWhenItStarts)
{
    struct Case {
        double seconds;
        double silence;
        double expectedStart;
    };
    // Up to 2 s the trim looks at the first decoded second; an item of 6 s up to 5 s.
    const Case cases[] = {{1.5, 0.5, 0.5}, {6.0, 1.0, 1.0}, {6.0, 3.2, 3.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        TZMPlayer local;
        ASSERT_TRUE(local.SelectDevice("memory"));
        ASSERT_EQ(local.OpenOutput(), 0);
        TMediaFileRec a = Item(Tone("trim.wav", c.seconds, LeftAfter(c.silence, 8000)), "A");
        a.Mix.NoAutoMix = false;
        ASSERT_TRUE(local.AddChannel(a));
        for (int i = 0; i < 100; ++i) {
            clock.Advance(10);
            local.Pump();
        }
        TMediaFileRec item;
        item.ChannelId = a.ChannelId;
        ASSERT_TRUE(local.GetChannelItem(item));
        EXPECT_NEAR(item.Mix.Start, c.expectedStart, 0.001);
        auto* memory = dynamic_cast<MemoryOutputDevice*>(local.Output().Device());
        ASSERT_NE(memory, nullptr);
        // The first piece heard is already the loud one.
        EXPECT_LT(FirstFrameAbove(memory->PlayedSamples(), 0, 8000), kPieceFrames);
    }
}

TEST_F(PlayerTest, ItemsWithoutAutoMixOrRefusedByTheOwnerAreNotTrimmed)
{
    TMediaFileRec voice = Item(Tone("v.wav", 3.0, LeftAfter(0.5, 8000)), "V");
    voice.Mix.NoAutoMix = false;
    voice.Kind = etVoiceTrack;  // only music and jingles take auto-mix
    TMediaFileRec refused = Item(Tone("r.wav", 3.0, LeftAfter(0.5, 8000)), "R");
    refused.Mix.NoAutoMix = false;
    player.OnCanExecAutoMix = [](TMediaFileRec& e) { return e.Title.str() != "R"; };
    ASSERT_TRUE(player.AddChannel(voice));
    ASSERT_TRUE(player.AddChannel(refused));
    Run(8);
    const std::vector<int16_t> rec = Recording();
    // Each one keeps its half second of silence.
    EXPECT_NEAR(double(FirstFrameAbove(rec, 0, 8000)), 0.5 * kRate, kPieceFrames);
    EXPECT_NEAR(double(FirstFrameAbove(rec, 0, 8000, int64_t(3.1 * kRate))), 3.5 * kRate, 2 * kPieceFrames);
}

TEST_F(PlayerTest, AutoMixCutsTheItemWhereItsLevelFallsAndTheNextStartsThere)
{
    // A: a sine at -6 dB for 7 s, then at -40 dB to its end at 10 s. Threshold -24 dB.
    TMediaFileRec a = Item(Tone("a.wav", 10.0, LeftSineDropping(7.0, 16384, 328)), "A");
    a.Mix.NoAutoMix = false;
    TMediaFileRec b = Item(Tone("b.wav", 3.0, RightLevel(8000)), "B");
    b.Mix.NoAutoMix = false;
    int started = 0;
    int kicked = 0;
    player.OnStartAutoMix = [&](TMediaFileRec&) { ++started; };
    player.OnAutoMixKick = [&](TMediaFileRec& e) { kicked += e.Title.str() == "A" ? 1 : 100; };
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(b));
    Run(6);
    TMediaFileRec item;
    item.ChannelId = a.ChannelId;
    ASSERT_TRUE(player.GetChannelItem(item));
    Run(8);
    const std::vector<int16_t> rec = Recording();

    // The last piece louder than the running level lies just before 7 s; the cut is half a
    // second (the margin) before it.
    const double cut = 10.0 - item.Mix.MixOut;
    EXPECT_NEAR(cut, 7.0 - 0.5, 0.02);
    EXPECT_EQ(item.Mix.EndVolume, 50);  // (1 + 12 / -24) × 100
    // The fade runs from the cut to the piece where the smoothed level fell below -24 dB.
    EXPECT_GT(item.Mix.FadeOut, 1.0f);
    EXPECT_LT(item.Mix.FadeOut, 2.0f);
    EXPECT_NEAR(double(FirstFrameAbove(rec, 1, 1)), cut * kRate, 2 * kPieceFrames);
    // A goes on under B, fading from its full level to half, and is gone after its fade.
    const auto peakAround = [&](double seconds) {
        int peak = 0;
        for (int64_t f = int64_t(seconds * kRate) - 22; f < int64_t(seconds * kRate) + 22; ++f)
            peak = std::max(peak, std::abs(int(rec[size_t(f * 2)])));
        return peak;
    };
    EXPECT_NEAR(peakAround(cut - 0.1), 16384, 100);
    EXPECT_NEAR(peakAround(cut + 0.25), 16384 * (1 - 0.5 * 0.25 / item.Mix.FadeOut), 300);
    EXPECT_EQ(FirstFrameAbove(rec, 0, 1, int64_t((cut + item.Mix.FadeOut + 0.01) * kRate)), -1);
    // B stays loud to its end: its end point is kept.
    EXPECT_NEAR(double(LastFrameAbove(rec, 1, 8000) - FirstFrameAbove(rec, 1, 1)), 3.0 * kRate, 2 * kPieceFrames);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(kicked, 1);
}

TEST_F(PlayerTest, ALinerFollowsItsSongAndDucksIt)
{
    const std::string liner = Tone("liner.wav", 0.8, RightLevel(10000));
    TMediaFileRec a = Item(Tone("a.wav", 5.0, LeftLevel(10000)), "A");
    a.Mix.Liner = "LINER";
    a.Mix.LinerTime = 1.5f;
    a.Mix.LinerMute = 40;
    std::vector<std::string> asked;
    player.OnGetLinerPath = [&](const std::string& name) {
        asked.push_back(name);
        return liner;
    };
    ASSERT_TRUE(player.AddChannel(a));
    EXPECT_EQ(asked, std::vector<std::string>{"LINER"});
    EXPECT_NEAR(player.LinerLength(a.ChannelId), 0.8, 0.001);
    Run(6);
    const std::vector<int16_t> rec = Recording();
    // The liner sounds from 1.5 s for 0.8 s, fading over its last 0.1 s.
    EXPECT_NEAR(double(FirstFrameAbove(rec, 1, 1)), 1.5 * kRate, kPieceFrames);
    EXPECT_EQ(At(rec, 2.0, 1), 10000);
    EXPECT_NEAR(At(rec, 2.25, 1), 5000, 300);
    EXPECT_EQ(FirstFrameAbove(rec, 1, 1, int64_t(2.31 * kRate)), -1);
    // The song is ducked by 40 % under the liner and comes back as the liner fades.
    EXPECT_EQ(At(rec, 1.4, 0), 10000);
    EXPECT_EQ(At(rec, 2.0, 0), 6000);
    EXPECT_NEAR(At(rec, 2.25, 0), 8000, 300);
    EXPECT_EQ(At(rec, 2.4, 0), 10000);
}

TEST_F(PlayerTest, SeekingBeforeTheLinerTimeMakesTheLinerReadyAgain)
{
    const std::string liner = Tone("liner.wav", 0.5, RightLevel(10000));
    TMediaFileRec a = Item(Tone("a.wav", 6.0, LeftLevel(10000)), "A");
    // The element names its liner; the player is given its file, wherever the tests' folder is.
    a.Mix.Liner = "LINER";
    a.Mix.LinerTime = 1.0f;
    a.Mix.LinerMute = 0;
    player.OnGetLinerPath = [&liner](const std::string&) { return liner; };
    ASSERT_TRUE(player.AddChannel(a));
    Run(2.5);
    player.SeekSeconds(a.ChannelId, 0.5);
    Run(3);
    const std::vector<int16_t> rec = Recording();
    // Heard once at 1 s, and again 0.5 s after the seek.
    const int64_t first = FirstFrameAbove(rec, 1, 10000);
    EXPECT_NEAR(double(first), 1.0 * kRate, kPieceFrames);
    const int64_t second = FirstFrameAbove(rec, 1, 10000, first + int64_t(0.6 * kRate));
    ASSERT_GT(second, 0);
    EXPECT_NEAR(double(LastFrameAbove(rec, 1, 10000) - second), 0.5 * kRate, 0.1 * kRate);
}

TEST_F(PlayerTest, AVoiceTrackDucksTheMusicOverItsFadeInAndReleasesItAtItsMixPoint)
{
    // A runs on at full level to its end after its mix point at 4 s; V starts there.
    TMediaFileRec a = Item(Tone("a.wav", 10.0, LeftLevel(10000)), "A");
    a.Mix.MixOut = 6.0f;
    a.Mix.FadeOut = 6.0f;
    TMediaFileRec v = Item(Tone("v.wav", 3.0, RightLevel(5000)), "V");
    v.Kind = etVoiceTrack;
    v.Mix.FadeIn = 0.5f;
    v.Mix.StartVolume = 100;
    v.Mix.LinerMute = 30;
    v.Mix.MixOut = 0.5f;
    v.Mix.FadeOut = 0.5f;
    ASSERT_TRUE(player.AddChannel(a));
    ASSERT_TRUE(player.AddChannel(v));
    Run(11);
    const std::vector<int16_t> rec = Recording();
    EXPECT_EQ(At(rec, 3.95, 0), 10000);
    EXPECT_NEAR(At(rec, 4.25, 0), 8500, 400);
    EXPECT_EQ(At(rec, 4.7, 0), 7000);
    EXPECT_EQ(At(rec, 6.4, 0), 7000);  // V reaches its mix point at 6.5 s
    EXPECT_NEAR(At(rec, 6.75, 0), 8500, 400);
    EXPECT_EQ(At(rec, 7.2, 0), 10000);
    // The voice track itself is never ducked by its own group.
    EXPECT_EQ(At(rec, 5.0, 1), 5000);
    // Its mix point released the group instead of reaching the owner.
    EXPECT_EQ(std::count(events.begin(), events.end(), "mix:V"), 0);
    TLevelGroup group;
    ASSERT_TRUE(player.GetLevelGroup(1, group));
    EXPECT_EQ(group.Current, 100);
    EXPECT_FALSE(player.GetLevelGroup(4, group));
}

TEST_F(PlayerTest, OverlaysDuckTheirGroupAndStoppingReleasesIt)
{
    TMediaFileRec a = Item(Tone("a.wav", 6.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    Run(1);
    TMediaFileRec effect = Item(Tone("fx.wav", 4.0, RightLevel(4000)), "FX");
    effect.Kind = etEffect;
    effect.Mix.LinerMute = 50;
    int overlayMixes = 0;
    ASSERT_TRUE(player.PlayOverlay(effect, [&](TMediaFileRec&) { ++overlayMixes; }));
    Run(1);
    player.StopEffect(effect.ChannelId);
    Run(2);
    const std::vector<int16_t> rec = Recording();
    const int64_t fxStart = FirstFrameAbove(rec, 1, 1);
    ASSERT_GT(fxStart, 0);
    const double start = double(fxStart) / kRate;
    // Ducked to 50 % over 100 ms (the shortest ramp with an id); the effect is not ducked.
    EXPECT_EQ(At(rec, start - 0.01, 0), 10000);
    EXPECT_EQ(At(rec, start + 0.2, 0), 5000);
    EXPECT_EQ(At(rec, start + 0.2, 1), 4000);
    const double stop = double(LastFrameAbove(rec, 1, 1)) / kRate;
    EXPECT_EQ(At(rec, stop + 0.2, 0), 10000);
    EXPECT_EQ(overlayMixes, 1);  // its stop before the mix point reaches the caller

    // Any other kind ducks group 2 as well and leaves it ducked when it ends by itself.
    TMediaFileRec jingle = Item(Tone("j.wav", 0.5, RightLevel(4000)), "J");
    jingle.Kind = etJingle;
    jingle.Mix.LinerMute = 20;
    ASSERT_TRUE(player.PlayOverlay(jingle, nullptr));
    Run(1);
    TLevelGroup group;
    ASSERT_TRUE(player.GetLevelGroup(2, group));
    EXPECT_EQ(group.Current, 80);
    player.StopEffect(jingle.ChannelId);
    Run(0.5);
    ASSERT_TRUE(player.GetLevelGroup(2, group));
    EXPECT_EQ(group.Current, 100);
}

TEST_F(PlayerTest, GroupLevelRampsAndJumps)
{
    TLevelGroup group;
    // Without an id a ramp shorter than one block sets the level at once.
    player.SetGroupLevel(0, 0, false, 10, 40);
    ASSERT_TRUE(player.GetLevelGroup(0, group));
    EXPECT_EQ(group.Current, 40);
    EXPECT_DOUBLE_EQ(group.Step, 0);
    // With an id a ramp of 0 ms takes 100 ms: 4.41 blocks of 4000 bytes at 44100 Hz.
    TMediaFileRec a = Item(Tone("a.wav", 3.0, LeftLevel(10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    player.SetGroupLevel(a.ChannelId, 2, false, 0, 50);
    ASSERT_TRUE(player.GetLevelGroup(2, group));
    EXPECT_NEAR(group.Step, -50 / 4.41, 1e-9);
    EXPECT_EQ(group.Target, 50);
    Run(0.5);
    ASSERT_TRUE(player.GetLevelGroup(2, group));
    EXPECT_EQ(group.Current, 50);
    // Master 40 % × effects 50 %: the music plays at 20 %.
    EXPECT_EQ(player.ChannelAt(0).EffectiveVolume(), 20);
}

TEST_F(PlayerTest, ALoopRepeatsTheItemWithoutAClickUntilItIsSwitchedOff)
{
    // 441 Hz: a whole number of cycles in 2 s, so the end meets the start.
    TMediaFileRec a = Item(Tone("loop.wav", 2.0, Sine(441, kRate, 10000)), "A");
    ASSERT_TRUE(player.AddChannel(a));
    player.SetLoop(true);  // nothing sounds yet: the loop stays off
    EXPECT_FALSE(player.Looping);
    EXPECT_EQ(player.ResyncLevel(), rsNone);
    Run(0.5);
    player.SetLoop(true);
    EXPECT_TRUE(player.Looping);
    Run(6);
    player.SetLoop(false);
    EXPECT_EQ(player.LoopId, 0);
    Run(5);
    const std::vector<int16_t> rec = Recording();
    const int64_t last = LastFrameAbove(rec, 0, 5000);
    // Three loops at least while it was on, and the copy playing then ends the loop.
    EXPECT_GE(double(last), 6.0 * kRate);
    EXPECT_LE(double(last), 8.5 * kRate);
    // No step larger than the sine's own steepest one (10000 × 2π × 441 / 44100 ≈ 628).
    int largestStep = 0;
    for (int64_t f = 1; f <= last; ++f)
        largestStep = std::max(largestStep, std::abs(rec[size_t(f * 2)] - rec[size_t(f * 2 - 2)]));
    EXPECT_LE(largestStep, 640);
    // The loop copies start without asking and are not reported as starts.
    EXPECT_EQ(std::count(events.begin(), events.end(), "start:A"), 1);
}

TEST_F(PlayerTest, SilentShortAndBrokenFilesUnderAutoMixGiveClearResults)
{
    // A silent item: the trim drops its head, the analysis ends it early, nothing crashes.
    TMediaFileRec silent = Item(Tone("silent.wav", 8.0, LeftLevel(0)), "S");
    silent.Mix.NoAutoMix = false;
    // An item of 0.1 s.
    TMediaFileRec shortOne = Item(Tone("short.wav", 0.1, LeftLevel(8000)), "T");
    shortOne.Mix.NoAutoMix = false;
    TMediaFileRec broken = Item(folder.file("broken.wav").string(), "X");
    {
        std::ofstream(broken.Path.str()) << "not audio";
    }
    broken.Mix.NoAutoMix = false;
    ASSERT_TRUE(player.AddChannel(silent));
    ASSERT_TRUE(player.AddChannel(shortOne));
    ASSERT_TRUE(player.AddChannel(broken));
    Run(12);
    const std::vector<int16_t> rec = Recording();
    EXPECT_NEAR(double(LastFrameAbove(rec, 0, 8000) - FirstFrameAbove(rec, 0, 8000)), 0.1 * kRate, 2 * kPieceFrames);
    EXPECT_NE(std::find(events.begin(), events.end(), "error:X"), events.end());
    EXPECT_EQ(player.ChannelCount(), 0u);
}

TEST_F(PlayerTest, AThreeHourItemGetsItsWindowsAndItsTailIsAnalysedAfterASeek)
{
    // A WAV file of three hours whose middle is a sparse run of zeros: loud in its first
    // second and in its third second from the end.
    const std::string path = folder.file("long.wav").string();
    const int64_t seconds = 3 * 3600;
    ASSERT_EQ(WriteSparseWav(path, kRate, seconds, {0, seconds - 3}, 12000), "");
    TMediaFileRec a = Item(path, "A");
    a.Mix.NoAutoMix = false;
    int kicked = 0;
    player.OnAutoMixKick = [&](TMediaFileRec&) { ++kicked; };
    ASSERT_TRUE(player.AddChannel(a));
    EXPECT_EQ(player.ChannelAt(0).AutoMix().HeadLimit, 50000);
    EXPECT_EQ(player.ChannelAt(0).AutoMix().TailStart, seconds * 10000 - 150000);
    Run(1);
    player.SeekSeconds(a.ChannelId, double(seconds) - 16);
    Run(20);
    // The tail window (15 s before the end) begins in the silent stretch: the item is cut
    // there at once and has ended.
    EXPECT_EQ(kicked, 1);
    EXPECT_EQ(player.ChannelCount(), 0u);
}
