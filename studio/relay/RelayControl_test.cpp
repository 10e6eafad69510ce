#include "studio/relay/RelayControl.h"

#include "platform/ipc/IpcTestPeer.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "shared/audio/ZMPlayer.h"
#include "shared/detector/CueTones.h"
#include "shared/station/ReportCodes.h"
#include "shared/station/ZMCommands.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/AirCommands.h"
#include "studio/onair/OnAirPanel.h"
#include "studio/onair/OnAirTestStation.h"
#include "studio/relay/Fr_Retrans.h"
#include "studio/relay/RelayTestCues.h"
#include "studio/shell/WinMSG.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Command {
    int source, command, value;
    bool operator==(const Command&) const = default;
};

// A host that writes down what the relay asks of the rest of the studio.
struct Studio {
    Studio()
    {
        settings.Sources[0].SrcMode = "MAIN";
        settings.Sources[1].SrcMode = "BACKUP";
        host.SendToSource = [this](int s, int c, int v, TRelayHost::ModulesAnswered answered) {
            commands.push_back({s, c, v});
            if (answered)
                answered(reached);
        };
        host.PingSource = [this](int, TRelayHost::ModulesAnswered answered) {
            ++pings;
            answered(reached);
        };
        host.ModuleClasses = [](const std::string& name) {
            return name.empty() ? std::vector<std::string>{}
                                : std::vector<std::string>{"TZM_" + name};
        };
        host.Msg = [](const std::string& name, TFormatArgs args) {
            std::string text = name;
            for (const FormatArg& arg : args) {
                try {
                    text += " " + Format("%s", {arg});
                } catch (const std::exception&) {
                    text += " " + Format("%d", {arg});
                }
            }
            return text;
        };
        host.ReportText = [this](int code, const std::string& text) {
            reports.push_back({code, text});
        };
        host.ReportOwnBroadcast = [this] { reports.push_back({rtBroadcasting, ""}); };
        host.SetRemoteValue = [this](const std::string& key, const std::string& value) {
            remote[key] = value;
        };
        host.MonitorMessage = [this](const std::string& text, bool alarm) {
            alarms.push_back(alarm ? text : "(" + text + ")");
        };
        host.RelayHour = [this] { return relayHour; };
    }
    TRelayControl& Make()
    {
        relay = std::make_unique<TRelayControl>(host, settings);
        return *relay;
    }
    // An audio block of `seconds` at `level` dB for the source.
    void Audio(int source, double seconds, double level)
    {
        const uint32_t rate = 48000;
        std::vector<uint8_t> data(22 + static_cast<size_t>(seconds * rate) * 4, 0);
        std::memcpy(data.data(), &rate, 4);
        data[4] = 2;
        data[5] = 16;
        std::memcpy(data.data() + 6, &level, 8);
        std::memcpy(data.data() + 14, &level, 8);
        relay->ReceiveAudioData(source, data);
    }

    ManualClock clock;
    ScopedClock scoped{clock};
    TStudioSettings settings;
    TRelayHost host;
    std::unique_ptr<TRelayControl> relay;
    std::vector<Command> commands;
    // How many modules each command reaches, and answer the question whether they run.
    int reached = 1;
    int pings = 0;
    std::vector<std::pair<int, std::string>> reports;
    std::map<std::string, std::string> remote;
    std::vector<std::string> alarms;
    bool relayHour = true;
};

// What the relay command came to once it was told; "(untold)" while it waits.
std::string Outcome(TRelayControl& relay, TAirRelayCommand command, int source)
{
    std::string told = "(untold)";
    relay.RelayCommand(command, source, [&told](const std::string& failure) { told = failure; });
    return told;
}

}  // namespace

TEST(RelayControl, RunStartsTheDefaultSourceAndStopsTheOthers)
{
    Studio studio;
    studio.settings.DefaultSource = 1;
    TRelayControl& relay = studio.Make();
    relay.Run();
    const std::vector<Command> expected = {
        {1, rcRun, 3}, {1, rcSoundOn, 2}, {0, rcStop, 3}, {2, rcStop, 3}, {3, rcStop, 3}};
    EXPECT_EQ(studio.commands, expected);
    ASSERT_EQ(studio.reports.size(), 1u);
    EXPECT_EQ(studio.reports[0], std::make_pair(int(rtSourceStart), std::string("Run_Source 2")));
    EXPECT_EQ(relay.ActiveSource(), 1);
}

TEST(RelayControl, TheFaderRampsOnEveryTick)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    studio.commands.clear();
    relay.SetVolume(true, 30, 2.0);
    studio.clock.Advance(1000);
    relay.Tick();
    EXPECT_EQ(studio.commands.back(), (Command{0, rcVolume, 65}));
    studio.clock.Advance(1000);
    relay.Tick();
    EXPECT_EQ(studio.commands.back(), (Command{0, rcVolume, 30}));
    EXPECT_FALSE(relay.FaderRunning());

    relay.SetVolume(true, 0, 1.0);
    EXPECT_EQ(studio.commands.back(), (Command{0, rcSoundOff, 3}));
    EXPECT_FALSE(relay.FaderRunning());

    Studio off;
    off.settings.Use_Retrans = false;
    TRelayControl& disabled = off.Make();
    disabled.SetVolume(true, 30, 1.0);
    EXPECT_TRUE(off.commands.empty());
}

TEST(RelayControl, ChangingTheActiveSourceMutesTheFormerOne)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    studio.commands.clear();
    relay.Change_ActiveSrc(2);
    ASSERT_GE(studio.commands.size(), 3u);
    EXPECT_EQ(studio.commands[0], (Command{0, rcRun, 3}));
    EXPECT_EQ(studio.commands[1], (Command{0, rcSoundOff, 0}));
    EXPECT_EQ(studio.commands[2], (Command{2, rcRun, 3}));
    EXPECT_EQ(studio.remote["RS"], "2");
    studio.commands.clear();
    relay.StopSource(2);
    EXPECT_TRUE(studio.commands.empty());
}

TEST(RelayControl, ModuleStatusFollowsItsEvents)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    const std::string module = "TZM_MAIN";
    EXPECT_EQ(relay.CheckTheGroup(0), -1);
    relay.StartApp(0, module);
    EXPECT_EQ(relay.Source(0).Modules[0].Status, 0);
    relay.HungupApp(0, module);
    EXPECT_EQ(relay.Source(0).Modules[0].Status, msNotAnswering);
    relay.RespondApp(0, module);
    relay.ReceiveCMD(0, module, srSilence);
    EXPECT_EQ(relay.CheckTheGroup(0), 1);
    relay.ReceiveCMD(0, module, srSoundBack);
    EXPECT_EQ(relay.CheckTheGroup(0), 0);
    relay.ExitApp(0, module);
    EXPECT_EQ(relay.Source(0).Modules[0].Status, msNotRunning);
    EXPECT_EQ(relay.CheckTheGroup(7), 0);
}

TEST(RelayControl, ASilentSourceHandsOverToItsSubordinateAndComesBack)
{
    Studio studio;
    studio.settings.Sources[0].SilenceMode = 1;
    studio.settings.Sources[0].SilenceSrc = 1;
    TRelayControl& relay = studio.Make();
    relay.Run();
    studio.commands.clear();
    studio.reports.clear();
    for (int i = 0; i < 100; ++i)
        studio.Audio(0, 0.125, -50);
    EXPECT_EQ(relay.ActiveSource(), 1);
    EXPECT_EQ(studio.commands[0], (Command{0, rcSoundOff, 0}));
    EXPECT_EQ(studio.commands[1], (Command{1, rcRun, 3}));
    EXPECT_EQ(studio.reports[0],
              std::make_pair(int(rtDetectorSilence), std::string("Silence_Source 1")));
    // Sound back for the sound-back time (5 s).
    for (int i = 0; i < 40; ++i)
        studio.Audio(0, 0.125, -10);
    EXPECT_EQ(relay.ActiveSource(), 0);
    bool soundBack = false, stopped = false;
    for (const auto& [code, text] : studio.reports)
        soundBack = soundBack || (code == rtDetectorSound && text == "RestoreSound_Source 1");
    for (const Command& c : studio.commands)
        stopped = stopped || c == Command{1, rcStop, 3};
    EXPECT_TRUE(soundBack);
    EXPECT_TRUE(stopped);
}

TEST(RelayControl, ASilentSourceWithoutStandInStartsTheLocalList)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    for (int i = 0; i < 100; ++i)
        studio.Audio(0, 0.125, -50);
    EXPECT_EQ(relay.Detector().Mode(), rmEmulation);
    EXPECT_EQ(studio.remote["RD"], "4");
    EXPECT_EQ(studio.reports.back(),
              std::make_pair(int(rtDetectorSilence), std::string("Run_Emulation")));
}

TEST(RelayControl, ASourceThatStopsSendingHasABreak)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    studio.Audio(0, 0.1, -10);
    studio.clock.Advance(9000);
    relay.Tick();
    EXPECT_NE(relay.Detector().Mode(), rmEmulation);
    studio.clock.Advance(1100);
    relay.Tick();
    EXPECT_EQ(relay.Detector().Mode(), rmEmulation);
    bool reported = false;
    for (const auto& [code, text] : studio.reports)
        reported = reported || text == "Break_Source 1";
    EXPECT_TRUE(reported);
}

TEST(RelayControl, WithTheRelayOffTheDetectorHoldsLocalBroadcast)
{
    Studio studio;
    studio.settings.Use_Retrans = false;
    TRelayControl& relay = studio.Make();
    relay.Detector().SetMode(rmWaitBlockStart);
    EXPECT_EQ(relay.Detector().Override(), roLocalBroadcast);
    EXPECT_EQ(relay.Detector().Mode(), rmIdle);
    EXPECT_EQ(relay.Detector().BlockState, bsLocalPlaying);
    EXPECT_EQ(studio.remote["RD"], "5");
}

TEST(RelayControl, ADelayedRecognitionActsWhenDue)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    relay.RunNew_Hour();
    ASSERT_EQ(relay.Detector().Mode(), rmWaitBlockStart);
    relay.Detector_Recognize(stBlockStart, 0, 1500, "Start cue");
    studio.clock.Advance(1400);
    relay.Tick();
    EXPECT_EQ(relay.Detector().Mode(), rmWaitBlockStart);
    studio.clock.Advance(100);
    relay.Tick();
    EXPECT_EQ(relay.Detector().Mode(), rmInBlock);
    EXPECT_EQ(studio.reports.back(), std::make_pair(int(rtDetector), std::string("Start cue")));

    // Pending block starts are dropped once the detector waits for the block end.
    relay.Detector_Recognize(stBlockStart, 0, 100, "Late");
    relay.Detector_Recognize(stBlockStart, 1, 100, "Later");
    studio.clock.Advance(200);
    relay.Tick();
    EXPECT_TRUE(relay.Pending().empty());
    EXPECT_EQ(relay.Detector().Mode(), rmInBlock);
}

TEST(RelayControl, TheBlockButtonStartsALocalBlock)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.Run();
    relay.RunNew_Hour();
    relay.SBBlockClick();
    EXPECT_EQ(relay.Detector().Mode(), rmInBlock);
    EXPECT_EQ(relay.Detector().BlockState, bsBlockRequested);
    EXPECT_EQ(studio.alarms, std::vector<std::string>{"RunHands"});
    EXPECT_EQ(studio.reports.back(), std::make_pair(int(rtDetector), std::string("RunHands")));

    relay.StartStopAbsRetrans(false);
    EXPECT_EQ(relay.Detector().Override(), roRelay);
    EXPECT_EQ(studio.remote["RD"], "6");
    const auto reports = studio.reports.size();
    relay.SBBlockClick();
    EXPECT_EQ(studio.reports.size(), reports);
}

TEST(RelayControl, RemoteLinesNameExistingColumns)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.HasColumn = [](int source) { return source == 0 || source == 2; };
    relay.Run();
    studio.commands.clear();
    for (const char* value : {"7", "2", "x", "0"})
        relay.Receive_R('P', value);
    EXPECT_TRUE(studio.commands.empty());
    relay.Receive_R('P', "3");
    EXPECT_EQ(studio.commands.front(), (Command{2, rcRun, 3}));
    relay.Receive_R('B', "");
    EXPECT_EQ(relay.Detector().Override(), roLocalBroadcast);
}

TEST(RelayControl, TheTraceKeepsThreeSecondsInDebugMode)
{
    Studio studio;
    studio.settings.DebugMode = true;
    TRelayControl& relay = studio.Make();
    TABPFValues values;
    values.Total = 45.25f;
    values.Peaks = {{1490.6f, 30.0f}, {2499.4f, 15.25f}};
    relay.Receive_LPF_Values(0, values);
    relay.Receive_Command("A");
    relay.ChangeHipStatus(0, 1, 60, qkPausing);
    relay.ChangeHipStatus(0, 0, 60, qkPausing);
    ASSERT_EQ(relay.Trace().size(), 3u);
    EXPECT_EQ(relay.Trace()[0].Text, "45.3: 1491 (30.0), 2499 (15.3)");
    EXPECT_EQ(relay.Trace()[1].Text, "---> A");
    EXPECT_EQ(relay.Trace()[2].Text, "> SMP=0 CMD#=1 ->Sleep Tm=  60.00");
    EXPECT_EQ(relay.TraceLogLines()[1], "00:00:00.000 : ---> A");
    studio.clock.Advance(3500);
    relay.Receive_LPF_Values(0, {});
    EXPECT_EQ(relay.Trace().size(), 1u);
}

struct AutoStartCase {
    const char* what;
    bool relayOn;
    int override;
    int mode;
    bool relayHour;
    bool queued;
    bool advertising;
    bool stopAir;
    uint8_t block;
    bool answer;
    uint8_t blockAfter;
};

TEST(RelayControl, WhenTheListMayStartItsNextElement)
{
    const AutoStartCase cases[] = {
        {"relay off", false, roAutomatic, rmWaitBlockStart, true, true, true, false,
         bsBlockRequested, true, bsBlockRequested},
        {"local broadcast forced", true, roLocalBroadcast, rmIdle, true, false, false, false,
         bsRelayOnAir, true, bsRelayOnAir},
        {"relay forced", true, roRelay, rmIdle, true, true, true, false, bsBlockRequested, false,
         bsBlockRequested},
        {"emulation", true, roAutomatic, rmEmulation, true, false, false, false, bsBlockRequested,
         true, bsBlockRequested},
        {"relay hour, nothing queued", true, roAutomatic, rmInBlock, true, false, false, false,
         bsBlockRequested, false, bsBlockRequested},
        {"relay hour, a song block first", true, roAutomatic, rmInBlock, true, true, false, false,
         bsBlockRequested, false, bsBlockRequested},
        {"relay hour, a stop-air block first", true, roAutomatic, rmInBlock, true, true, true, true,
         bsBlockRequested, false, bsBlockRequested},
        {"relay hour, the requested block", true, roAutomatic, rmInBlock, true, true, true, false,
         bsBlockRequested, true, bsBlockRequested},
        {"relay hour, waiting for the cue", true, roAutomatic, rmWaitBlockStart, true, true, true,
         false, bsBlockRequested, false, bsRelayOnAir},
        {"own hour in a block", true, roAutomatic, rmInBlock, false, true, false, false,
         bsLocalPlaying, true, bsLocalPlaying},
    };
    for (const AutoStartCase& c : cases) {
        SCOPED_TRACE(c.what);
        Studio studio;
        studio.settings.Use_Retrans = c.relayOn;
        studio.relayHour = c.relayHour;
        studio.host.OnAirQueueEmpty = [&c] { return !c.queued; };
        studio.host.FirstBlockIsAdvOrInfo = [&c] { return c.queued && c.advertising; };
        studio.host.FirstBlockStopsAir = [&c] { return c.queued && c.stopAir; };
        TRelayControl& relay = studio.Make();
        TDetector& detector = relay.Detector();
        if (c.override != roAutomatic)
            detector.SetOverride(c.override);
        else
            detector.SetMode(c.mode);
        detector.BlockState = c.block;
        EXPECT_EQ(relay.RelayAllowsAutoStart(), c.answer);
        EXPECT_EQ(detector.BlockState, c.blockAfter);
    }
}

struct TitleCase {
    int format;
    bool blockData;
    const char* text;
    const char* artist;
    const char* title;
    const char* line;
};

TEST(RelayControl, TitlesAreSplitByTheStationsFormat)
{
    const TitleCase cases[] = {
        {0, true, "Abc - Xyz (Edit)", "Abc", "Xyz ", "Abc - Xyz "},
        {1, true, "Abc - Xyz (Edit)", "Xyz (Edit)", "Abc", "Abc - Xyz (Edit)"},
        {2, false, "Abc - Xyz", "Abc", "Xyz", "Abc - Xyz"},
        {3, false, "Abc - Xyz", "Xyz", "Abc", "Abc - Xyz"},
        {0, true, "Abc\rXyz", "Abc", "Xyz", "Abc - Xyz"},
        {3, false, "Abc\rXyz", "Abc", "Xyz", "Xyz - Abc"},
        {0, true, "Only a name", "Only a name", "", "Only a name"},
        {0, true, " - Xyz", " - Xyz", "", " - Xyz"},
        {0, true, "(Live) Abc - Xyz (Edit)", "(Live) Abc", "Xyz ", "(Live) Abc - Xyz "},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.text);
        Studio studio;
        studio.settings.Rec_MetaFormat = uint8_t(c.format);
        TRelayControl& relay = studio.Make();
        if (c.blockData)
            relay.New_BlockData(5, 180000, c.text);
        else
            relay.New_TitleData(5, 180000, c.text);
        EXPECT_EQ(relay.Title().Artist, c.artist);
        EXPECT_EQ(relay.Title().Title, c.title);
        EXPECT_EQ(relay.Title().Line, c.line);
        EXPECT_EQ(relay.Title().LengthMs, 180000u);
    }
}

TEST(RelayControl, TitlesOfTheOtherKindAreIgnored)
{
    Studio studio;
    TRelayControl& relay = studio.Make();
    relay.New_TitleData(0, 1000, "Abc - Xyz");
    EXPECT_EQ(relay.Title().Line, "");
    studio.settings.Rec_MetaFormat = 2;
    relay.New_BlockData(0, 1000, "Abc - Xyz");
    EXPECT_EQ(relay.Title().Line, "");
}

TEST(RelayControl, ATitleGoesOutWhileTheRelayIsOnAir)
{
    Studio studio;
    studio.settings.Rec_MetaData = true;
    std::vector<std::string> sent;
    studio.host.OutputBlockInfo = [&](int kind, double seconds, const std::string& text) {
        sent.push_back("block " + std::to_string(kind) + " " + std::to_string(int(seconds)) + " " +
                       text);
    };
    studio.host.OutputNowPlaying = [&](const std::string& text, double seconds) {
        sent.push_back("now " + std::to_string(int(seconds)) + " " + text);
    };
    TRelayControl& relay = studio.Make();
    relay.Run();
    // While local content plays the title waits; "RT" already names it.
    relay.SetBlockState(bsLocalPlaying);
    relay.New_BlockData(5, 180000, "Abc - Xyz (Edit)");
    studio.clock.Advance(20);
    relay.Tick();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(studio.remote["RT"], "Abc - Xyz");
    relay.SetBlockState(bsRelayOnAir);
    studio.clock.Advance(20);
    relay.Tick();
    EXPECT_EQ(sent, (std::vector<std::string>{"block 5 180 Abc\rXyz", "now 180 Abc\rXyz"}));
    // Sent once.
    studio.clock.Advance(20);
    relay.Tick();
    EXPECT_EQ(sent.size(), 2u);
    // An empty title is a blank line for the remote.
    relay.New_BlockData(0, 0, "");
    studio.clock.Advance(20);
    relay.Tick();
    EXPECT_EQ(studio.remote["RT"], " ");
}

namespace {

bool TraceHas(const TRelayControl& relay, const std::string& part)
{
    for (const TTraceLine& line : relay.Trace())
        if (line.Text.find(part) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(RelayBadInput, AFloodOfLevelMessagesIsTracedAndTheRelayGoesOn)
{
    Studio studio;
    studio.settings.DebugMode = true;
    TRelayControl& relay = studio.Make();
    relay.Run();
    // Between two ticks: thousands of messages with levels only, some of them no numbers,
    // runts shorter than the header, and more audio blocks than the detector keeps.
    const double nan = std::nan("");
    for (int i = 0; i < 5000; ++i) {
        relay.ReceiveAudioData(0, RelayAudioMessage(48000, i % 2 ? nan : -12.0, nullptr, 0));
        relay.ReceiveAudioData(0, std::vector<uint8_t>(7, 0xFF));
    }
    for (int i = 0; i < 1500; ++i)
        relay.ReceiveAudioData(0, RelayAudioMessage(48000, -12.0, nullptr, 4800 * 2));
    EXPECT_LE(relay.Detector().Queued(), TDetector::kMaxQueued + 1);
    EXPECT_TRUE(std::isfinite(relay.LevelLeft()));
    EXPECT_TRUE(TraceHas(relay, "Source 1: levels that are no numbers taken as silence"));
    EXPECT_TRUE(TraceHas(relay, "Source 1: a message of 7 bytes is shorter than the audio header"));
    EXPECT_TRUE(
        TraceHas(relay, "Source 1: the detector has 1025 blocks waiting, this one is dropped"));
    EXPECT_LE(relay.Trace().size(), 4096u);
    // The next tick works the queue off; the source is live and the relay still heard.
    studio.clock.Advance(20);
    relay.Tick();
    EXPECT_EQ(relay.Detector().Queued(), 0u);
    EXPECT_EQ(relay.CheckTheGroup(0), -1);  // its module never connected
    EXPECT_EQ(relay.CurrentVolume(), 100);
    studio.clock.Advance(20);
    relay.ReceiveAudioData(0, RelayAudioMessage(48000, -6.0, nullptr, 4800 * 2));
    EXPECT_EQ(relay.LevelLeft(), -6.0);
}

// ---- the studio between its own programme and the relay ----

namespace {

constexpr int kAirRate = 8000;
constexpr int kRelayRate = 44100;

// The studio as the main window joins it: the on-air panel plays the queue through the
// player into a WAV recording, the relay listens to source 0's programme, both on the
// manual clock ticking 20 ms. The relay source's own sound is on air while the relay is
// heard (its last sound command), so the air is the recording and that state together.
struct AirWithRelay {
    AirWithRelay()
    {
        settings.Use_Retrans = true;
        settings.Sources[0].SrcMode = "MAIN";
        host.ModuleClasses = [](const std::string&) { return std::vector<std::string>{"TZM_A"}; };
        host.SendToSource = [this](int source, int command, int value,
                                   TRelayHost::ModulesAnswered) {
            if (source != 0)
                return;
            if (command == rcSoundOn)
                Heard(true);
            else if (command == rcSoundOff)
                Heard(false);
            else if (command == rcVolume)
                Heard(value > 0);
        };
        host.ReportText = [this](int code, const std::string& text) {
            reports.push_back({code, text});
        };
        host.ReportOwnBroadcast = [this] { reports.push_back({rtBroadcasting, ""}); };
        host.RelayHour = [] { return true; };
        host.HourStart = [] { return 1.0; };
        host.FirstBlockIsAdvOrInfo = [this] { return queue.FirstBlockIsAdvOrInfo(); };
        host.OnAirQueueEmpty = [this] { return queue.Queue.empty(); };
        host.FinishBlock = [this](bool all) { return panel.FinishBlock(all, false); };
        host.PlayingKind = [this] { return panel.PlayingKind(); };
        host.TakeShapeCheck = [this] { return queue.TakeShapeCheck(); };
        startScript = station.folder.write("START.DSF", kStartCueScript).string();
        endScript = station.folder.write("END.DSF", kEndCueScript).string();
        relay = std::make_unique<TRelayControl>(host, settings);
        relay->Detector().Samples().OnLoadShape = [this](TSamples& set) {
            shapesLoaded.push_back(set.ShapeName());
            AddCueSamples(set, startScript, endScript);
        };
        player.SetSampleRate(kAirRate);
        EXPECT_TRUE(player.SelectDevice("wav:" + recording.string()));
        EXPECT_EQ(player.OpenOutput(), 0);
        panel.Relay = [this]() -> TAirRelay* { return relay.get(); };
        panel.Init(true);
        relay->Run();
        opened = CurrentClock().TickMs();
        openedAt = CurrentClock().NowDateTime();
    }
    ~AirWithRelay()
    {
        panel.Bye();
        player.CloseOutput();
    }

    void Heard(bool on)
    {
        if (on != heard)
            switches.push_back({CurrentClock().TickMs(), on});
        heard = on;
    }

    // A tone of the music folder as an element of the given kind.
    TMediaFileRec Element(const std::string& name, double seconds, int side, int16_t level,
                          uint16_t kind)
    {
        station.MusicTone(name, seconds, side, level, kAirRate);
        TMediaFileRec element;
        element.Path = "D:\\MUSIC\\" + name;
        element.Title = name;
        element.Kind = kind;
        element.Mix.Length = float(seconds);
        return element;
    }

    // The source sends its programme in blocks of 100 ms with their header; the relay and
    // the on-air panel tick every 20 ms meanwhile.
    // Ticks with no audio from the source.
    void Idle(uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += 20) {
            station.clock.Advance(20);
            relay->Tick();
            panel.Tick();
        }
    }

    void Play(const std::vector<int16_t>& programme)
    {
        const size_t block = kRelayRate / 10 * 2;
        for (size_t at = 0; at < programme.size(); at += block) {
            const size_t n = std::min(block, programme.size() - at);
            relay->ReceiveAudioData(0,
                                    RelayAudioMessage(kRelayRate, -10, programme.data() + at, n));
            for (int tick = 0; tick < 5; ++tick) {
                station.clock.Advance(20);
                relay->Tick();
                panel.Tick();
            }
        }
    }

    TOnAirTestStation station;
    std::filesystem::path recording = station.folder.file("air.wav");
    std::string startScript;
    std::string endScript;
    TStudioSettings settings;
    TRelayHost host;
    TZMPlayer player;
    TAirBlockQueue queue{&player};
    TOnAirPanel panel{station.host, queue, player};
    std::unique_ptr<TRelayControl> relay;
    uint64_t opened = 0;
    double openedAt = 0;
    bool heard = false;
    std::vector<std::pair<uint64_t, bool>> switches;
    std::vector<std::pair<int, std::string>> reports;
    std::vector<std::string> shapesLoaded;
};

// The relayed station's programme: a quiet tone with the given cues laid over it.
std::vector<int16_t> Programme(double seconds,
                               const std::vector<std::pair<std::string, double>>& cues)
{
    std::vector<int16_t> programme(size_t(seconds * kRelayRate) * 2);
    for (size_t f = 0; f < programme.size() / 2; ++f)
        programme[2 * f] = programme[2 * f + 1] = int16_t(3000 * std::sin(double(f) * 0.0627));
    for (const auto& [script, at] : cues) {
        TDetectorDSF dsf;
        EXPECT_EQ(dsf.LoadText(script == "START" ? kStartCueScript : kEndCueScript), dsfLoaded);
        const std::vector<int16_t> cue = MakeCueTones(dsf, script, kRelayRate, 2, 0.5);
        const size_t from = size_t(at * kRelayRate) * 2;
        for (size_t i = 0; i < cue.size() && from + i < programme.size(); ++i)
            programme[from + i] = int16_t(std::clamp(programme[from + i] + cue[i], -32768, 32767));
    }
    return programme;
}

// The first and the last frame of the recording that sound, -1 when none does.
std::pair<int64_t, int64_t> SoundingFrames(const std::vector<int16_t>& samples)
{
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0) {
            if (first < 0)
                first = int64_t(i / 2);
            last = int64_t(i / 2);
        }
    return {first, last};
}

}  // namespace

TEST(RelaySwitching, CuesHandTheAirToTheStudiosBlockAndBackWithoutAGap)
{
    AirWithRelay air;
    // The advertising block waits in the queue for the block start: a spot, then a song that
    // the block end cuts.
    TAirBlockPtr block = NewAirBlock(abAdvert, "Spots", "");
    block->Elements.push_back(air.Element("SPOT.WAV", 3.0, 0, 6000, etAdvRoll));
    block->Elements.push_back(air.Element("SONG.WAV", 30.0, 1, 9000, etMusic));
    block->Shape = "Spot cues";
    air.queue.Queue.push_back(std::move(block));
    air.queue.Prepare = true;
    air.queue.OnAirChanged = true;

    air.Play(Programme(16, {{"START", 4.0}, {"END", 11.0}}));
    // The detector listened with the block's samples while it waited and went back to the
    // clock's when the block was over.
    EXPECT_EQ(air.shapesLoaded, (std::vector<std::string>{"", "Spot cues", ""}));
    EXPECT_EQ(air.relay->Detector().Samples().ShapeName(), "");
    const int blockFrames = air.player.BlockBytes() / 4;
    const double blockMs = 1000.0 * blockFrames / kAirRate;

    // The relay was heard, gave way to the block at the start cue and came back at the end cue.
    ASSERT_EQ(air.switches.size(), 3u);
    EXPECT_TRUE(air.switches[0].second);
    EXPECT_FALSE(air.switches[1].second);
    EXPECT_TRUE(air.switches[2].second);
    const double off = double(air.switches[1].first - air.opened);
    const double on = double(air.switches[2].first - air.opened);
    // The start cue ends at 4.45 s of the programme, the end cue at 11.45 s.
    EXPECT_GE(off, 4300);
    EXPECT_LE(off, 4700);
    EXPECT_GE(on, 11300);
    EXPECT_LE(on, 11900);
    EXPECT_EQ(air.relay->Detector().Mode(), rmWaitBlockStart);
    EXPECT_EQ(air.relay->BlockState(), bsRelayOnAir);
    EXPECT_FALSE(air.relay->RelayMuted());

    // The studio's own programme fills the air between the two: it sounds at most one audio
    // block after the relay went quiet, without a gap of its own, and until at most one block
    // before the relay came back. The recording holds what the player played; its first
    // sound is the spot's start, reported as it is heard.
    air.panel.Bye();
    air.player.CloseOutput();
    int rate = 0;
    const std::vector<int16_t> samples = TOnAirTestStation::ReadRecording(air.recording, rate);
    ASSERT_EQ(rate, kAirRate);
    const auto [first, last] = SoundingFrames(samples);
    ASSERT_GE(first, 0);
    ASSERT_FALSE(air.station.host.Rows.empty());
    EXPECT_EQ(air.station.host.Rows.front().Title, "SPOT.WAV");
    const double localFrom = (air.station.host.Rows.front().Time - air.openedAt) * 86400000.0;
    const double localTo = localFrom + 1000.0 * double(last + 1 - first) / kAirRate;
    int64_t silentRun = 0, longestSilence = 0;
    for (int64_t f = first; f <= last; ++f) {
        silentRun =
            samples[size_t(2 * f)] == 0 && samples[size_t(2 * f + 1)] == 0 ? silentRun + 1 : 0;
        longestSilence = std::max(longestSilence, silentRun);
    }
    std::cout << "[ relay ] relay off at " << off << " ms, own programme " << localFrom << " to "
              << localTo << " ms, relay on at " << on << " ms, audio block " << blockMs << " ms\n";
    EXPECT_LE(std::abs(localFrom - off), blockMs);
    EXPECT_LE(longestSilence, blockFrames);
    EXPECT_LE(on - localTo, blockMs);
    // The song was cut: the own programme is over well before its 30 s.
    EXPECT_LT(localTo, on + 3000);
    // Report rows: the relay faded out for the block (own broadcast) and back in.
    std::vector<int> codes;
    for (const auto& [code, text] : air.reports)
        if (code == rtBroadcasting || code == rtRetranslate)
            codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<int>{rtBroadcasting, rtRetranslate}));
}

TEST(RelayBadInput, ASourceThatStopsMidBlockLeavesTheAirToTheStudiosList)
{
    AirWithRelay air;
    air.settings.DebugMode = true;
    // The relay hour's own list: a song block, which waits while the relay is on air.
    TAirBlockPtr block = NewAirBlock(abSong, "Songs", "");
    block->Elements.push_back(air.Element("SONG.WAV", 30.0, 1, 9000, etMusic));
    air.queue.Queue.push_back(std::move(block));
    air.queue.Prepare = true;

    std::vector<int16_t> programme = Programme(2, {});
    air.Play(programme);
    EXPECT_TRUE(air.heard);
    EXPECT_TRUE(air.station.host.Rows.empty());
    // The last message stops inside a sample frame; then nothing comes.
    std::vector<uint8_t> cut = RelayAudioMessage(kRelayRate, -10, programme.data(), 4410 * 2);
    cut.resize(cut.size() + 3);
    air.relay->ReceiveAudioData(0, cut);
    EXPECT_TRUE(
        TraceHas(*air.relay, "Source 1: audio block cut inside a sample frame, 3 bytes left out"));
    air.Idle(12000);

    // After the break time the relay gives the air to the studio's own list.
    EXPECT_TRUE(TraceHas(*air.relay, "Source 1: no audio for 10 s"));
    EXPECT_EQ(air.relay->Detector().Mode(), rmEmulation);
    ASSERT_FALSE(air.station.host.Rows.empty());
    EXPECT_EQ(air.station.host.Rows.front().Title, "SONG.WAV");
    EXPECT_FALSE(air.heard);
    const double started = (air.station.host.Rows.front().Time - air.openedAt) * 86400000.0;
    EXPECT_GE(started, 2100 + 10000 - 100);
    EXPECT_LE(started, 2100 + 10000 + 500);
}

// A command element's relay command acts only on a relay in use and a source with modules;
// otherwise it says why and sends nothing.
TEST(RelayControl, ACommandElementReachesOnlyAConfiguredSource)
{
    struct Case {
        TAirRelayCommand command;
        int source;
        std::string why;
        std::vector<Command> sent;
    };
    const std::vector<Case> cases = {
        {arcRunSource, 1, "", {{1, rcRun, 3}, {1, rcSoundOff, 0}}},
        {arcRunSource, 2, "не настроен источник 3", {}},
        {arcActivateSource, 3, "не настроен источник 4", {}},
        {arcStopSource, 0, "в эфире источник 1", {}},
        {arcStopSource, 1, "", {{1, rcStop, 3}}},
        {arcSilenceOff, 0, "", {}},
    };
    for (const Case& c : cases) {
        Studio studio;
        TRelayControl& relay = studio.Make();
        relay.Run();
        studio.commands.clear();
        studio.reports.clear();
        EXPECT_EQ(Outcome(relay, c.command, c.source), c.why) << c.command << "/" << c.source;
        EXPECT_EQ(studio.commands, c.sent) << c.command << "/" << c.source;
        if (!c.why.empty()) {
            EXPECT_TRUE(studio.reports.empty());
        }
    }

    Studio off;
    off.settings.Use_Retrans = false;
    TRelayControl& relay = off.Make();
    relay.Run();
    EXPECT_EQ(Outcome(relay, arcRunSource, 0), "ретрансляция выключена");
    EXPECT_EQ(Outcome(relay, arcStartAbsRelay, 0), "ретрансляция выключена");
    EXPECT_TRUE(off.commands.empty());
}

// A source command that no running module of the source takes is not carried out: with no
// module connected it is refused before anything changes; one that every send missed (the
// module went away since the last scan) says so. The other commands do not ask for a module.
TEST(RelayControl, ACommandThatReachesNoRunningModuleIsNotCarriedOut)
{
    struct Case {
        int connected;
        int reached;
        TAirRelayCommand command;
        int source;
        std::string why;
    };
    const std::vector<Case> cases = {
        {1, 1, arcRunSource, 1, ""},
        {0, 1, arcRunSource, 1, "не запущен модуль источника 2"},
        {0, 1, arcActivateSource, 1, "не запущен модуль источника 2"},
        {0, 1, arcStopSource, 1, "не запущен модуль источника 2"},
        {1, 0, arcRunSource, 1, "команду не принял ни один модуль источника 2"},
        {1, 0, arcActivateSource, 1, "команду не принял ни один модуль источника 2"},
        {1, 0, arcStopSource, 1, "команду не принял ни один модуль источника 2"},
        {0, 0, arcSilenceOff, 0, ""},
        {0, 0, arcStartAbsRelay, 0, ""},
    };
    for (const Case& c : cases) {
        Studio studio;
        studio.host.ConnectedModules = [&c](int) { return c.connected; };
        TRelayControl& relay = studio.Make();
        relay.Run();
        studio.commands.clear();
        studio.reports.clear();
        studio.reached = c.reached;
        EXPECT_EQ(Outcome(relay, c.command, c.source), c.why)
            << c.connected << "/" << c.reached << "/" << c.command;
        if (c.connected == 0 && c.command <= arcStopSource) {
            EXPECT_TRUE(studio.commands.empty()) << c.command;
            EXPECT_TRUE(studio.reports.empty()) << c.command;
            EXPECT_FALSE(relay.Source(c.source).Running) << c.command;
        }
    }
}

// With a sound-back time of 1 s a source in a break is reported once, not on every tick.
TEST(RelayControl, ABreakIsReportedOnceWhileTheSourceStaysAway)
{
    Studio studio;
    studio.settings.Sources[0].nSilenceTime = 1;
    studio.settings.Sources[0].WaitSrc = 2;
    TRelayControl& relay = studio.Make();
    relay.Run();
    studio.reports.clear();
    for (int i = 0; i < 250; ++i) {
        studio.clock.Advance(20);
        relay.Tick();
    }
    int breaks = 0;
    for (const auto& report : studio.reports)
        breaks += report.second.rfind("Break_Source", 0) == 0;
    EXPECT_EQ(breaks, 1);
    EXPECT_LE(studio.reports.size(), 3u);
}

namespace {

// How long a line the stand-in owes may take: only a stand-in that hangs takes longer.
constexpr int kLineDueMs = 30000;

// The relay source stand-in (zm-peer relay) as source 1 of a relay wired to the studio's link.
class StandInSource {
public:
    // `id`: what the module answers the studio's probe; a source set up with PID 1 takes a
    // module of its class that answers anything else for a stranger.
    explicit StandInSource(int id = 1)
    {
        setenv("ZM_IPC_DIR", folder.file("ipc").c_str(), 1);
        module_ = ::popen((ZM_PEER_PROGRAM " relay RELAY " + std::to_string(id)).c_str(), "r");
        EXPECT_NE(module_, nullptr);
        const std::string ready = Line(kLineDueMs);
        EXPECT_EQ(ready.rfind("ready ", 0), 0u) << ready;
        if (ready.size() > 6)
            pid_ = pid_t(std::strtoull(ready.c_str() + 6, nullptr, 10) >> 10);
    }
    ~StandInSource()
    {
        Stop(SIGTERM);
        unsetenv("ZM_IPC_DIR");
    }
    // Ends the module the way a crash does, without a good-bye.
    void Kill() { Stop(SIGKILL); }
    // The same without waiting for its process to end.
    void KillWithoutWaiting() { ::kill(pid_, SIGKILL); }
    // Stops the module's process: it runs on, reading nothing.
    void Freeze() { ::kill(pid_, SIGSTOP); }

    // The next line the stand-in prints, serving the link meanwhile; empty after `ms`.
    std::string Line(int ms)
    {
        if (!module_)
            return {};
        const int fd = ::fileno(module_);
        for (int waited = 0; waited < ms; waited += 10) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (link)
                link->Endpoint().Serve(0);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char bytes[512];
                const ssize_t got = ::read(fd, bytes, sizeof(bytes));
                if (got > 0)
                    pending_.append(bytes, size_t(got));
            }
        }
        return {};
    }
    // Waits for a line that begins "command"; the stand-in's own chatter is passed over.
    std::string NextCommand(int ms)
    {
        for (int i = 0; i < 50; ++i) {
            const std::string line = Line(ms);
            if (line.empty() || line.rfind("command", 0) == 0)
                return line;
        }
        return {};
    }

    TempFolder folder;
    std::unique_ptr<TWinMSG> link;

private:
    void Stop(int signal)
    {
        if (pid_ > 0)
            ::kill(pid_, signal);
        if (module_)
            ::pclose(module_);
        module_ = nullptr;
        pid_ = 0;
    }

    FILE* module_ = nullptr;
    pid_t pid_ = 0;
    std::string pending_;
};

}  // namespace

namespace {

// The relay of a studio whose link knows the stand-in's class "TZM_RELAY" as source 1's
// module with PID 1, and the on-air side that carries out command elements and writes rows.
// A module's answer is never given up for lateness here: a command is not carried out only
// when its module did not take it or ended before it answered.
struct RelayOnLink {
    explicit RelayOnLink(StandInSource& standIn)
    {
        standIn.link = std::make_unique<TWinMSG>("TZMStudio_Main", false);
        link = standIn.link.get();
        link->AnswerTimeoutMs = 600000;
        link->SendTimeoutMs = IpcAnswerDueMs;
        link->HungTimeoutMs = IpcAnswerDueMs;
        settings.Use_Retrans = true;
        settings.DefaultSource = 1;
        settings.Sources[0].SrcMode = "RELAY";
        settings.Sources[1].SrcMode = "BACKUP";
        TRelayHost host;
        LinkRelayHost(host, [this] { return link; });
        host.ModuleClasses = [](const std::string& name) {
            return std::vector<std::string>{"TZM_" + name};
        };
        host.Msg = [](const std::string& name, TFormatArgs) { return name; };
        host.ReportText = [this](int code, const std::string& text) {
            relayRows.emplace_back(code, text);
        };
        relay = std::make_unique<TRelayControl>(host, settings);
        relay->Run();
        commands.Relay = [this]() -> TAirRelay* { return relay.get(); };
        queue.Commands = &commands;
    }
    // A scan of the windows, with the probes' answers settled.
    void Scan()
    {
        link->ScanPeers();
        EXPECT_TRUE(
            ServeUntil(link->Endpoint(), [&] { return link->Endpoint().PendingAnswers() == 0; }));
    }
    // Serves the link until the on-air side wrote `rows` rows (every answer it waits for
    // comes: a module's, or none once the module ended).
    void SettleRows(size_t rows)
    {
        for (int i = 0; i < 60000 && studio.Rows.size() < rows; ++i)
            link->Endpoint().Serve(10);
    }
    // A block of `count` "RunSrc1" elements goes on air; the rows it left once told.
    std::vector<TRecordedRow> RunSource1(int count)
    {
        studio.Rows.clear();
        TAirBlockPtr block = NewAirBlock(abAdvert, "12:00", "");
        for (int i = 0; i < count; ++i) {
            TMediaFileRec element;
            EXPECT_TRUE(MakeCommandItem(":RunSrc1", element));
            block->Elements.push_back(element);
        }
        queue.InsertAirBlock(std::move(block), -1);
        SettleRows(size_t(count));
        return studio.Rows;
    }
    // What a relay command came to, once told.
    std::string Outcome(TAirRelayCommand command, int source)
    {
        std::optional<std::string> told;
        relay->RelayCommand(command, source, [&told](const std::string& why) { told = why; });
        for (int i = 0; i < 60000 && !told; ++i)
            link->Endpoint().Serve(10);
        return told.value_or("(untold)");
    }

    TWinMSG* link = nullptr;
    TStudioSettings settings;
    std::unique_ptr<TRelayControl> relay;
    std::vector<std::pair<int, std::string>> relayRows;
    TRecordingHost studio;
    TZMPlayer player;
    TAirBlockQueue queue{&player};
    TAirCommands commands{studio, queue, player};
};

// Rows of commands that were not carried out, each with the reason.
int NotCarriedOut(const std::vector<TRecordedRow>& rows, const std::string& why)
{
    return int(std::count_if(rows.begin(), rows.end(), [&why](const TRecordedRow& row) {
        return row.Code == rtDetector && row.Title == "Не выполнено: Пуск источник 1" &&
               row.Artist == why;
    }));
}

int CarriedOut(const std::vector<TRecordedRow>& rows)
{
    return int(std::count_if(rows.begin(), rows.end(),
                             [](const TRecordedRow& row) { return row.Code == -1; }));
}

}  // namespace

// An advertising block carrying "RunSrc1" and "SilenceOff" is carried out as it is queued: the
// stand-in source is run, the active source's silence watch stops, and the report rows say
// so, the source's once its module answered; a source that is not configured gets a row
// saying that, and the stand-in hears nothing.
TEST(RelayCommands, ABlockRunsTheStandInSourceAndSwitchesTheSilenceWatchOff)
{
    StandInSource standIn;
    RelayOnLink air(standIn);
    air.Scan();
    ASSERT_EQ(air.link->Peers().size(), 1u);
    EXPECT_EQ(air.relay->Source(1).Silence->Mode(), smWatchSilence);
    air.relayRows.clear();

    TAirBlockPtr block = NewAirBlock(abAdvert, "12:00", "");
    for (const char* key : {":RunSrc1", ":SilenceOff"}) {
        TMediaFileRec element;
        ASSERT_TRUE(MakeCommandItem(key, element));
        block->Elements.push_back(element);
    }
    air.queue.InsertAirBlock(std::move(block), -1);
    EXPECT_TRUE(air.queue.Queue.empty());

    EXPECT_EQ(standIn.NextCommand(kLineDueMs), "command 0 value 3");
    EXPECT_EQ(standIn.NextCommand(kLineDueMs), "command 3 value 0");
    EXPECT_TRUE(air.relay->Source(0).Running);
    EXPECT_EQ(air.relay->Source(1).Silence->Mode(), smOff);
    air.SettleRows(2);
    ASSERT_EQ(air.studio.Rows.size(), 2u);
    EXPECT_EQ(air.studio.Rows[0].Code, -1);
    EXPECT_EQ(air.studio.Rows[0].Title, "Тишину вЫключить");
    EXPECT_EQ(air.studio.Rows[1].Code, -1);
    EXPECT_EQ(air.studio.Rows[1].Title, "Пуск источник 1");
    ASSERT_EQ(air.relayRows.size(), 1u);
    EXPECT_EQ(air.relayRows[0], std::make_pair(int(rtSourceStart), std::string("Run_Source")));

    TAirBlockPtr unset = NewAirBlock(abAdvert, "12:05", "");
    TMediaFileRec third;
    ASSERT_TRUE(MakeCommandItem(":RunSrc3", third));
    unset->Elements.push_back(third);
    air.queue.InsertAirBlock(std::move(unset), -1);
    ASSERT_EQ(air.studio.Rows.size(), 3u);
    EXPECT_EQ(air.studio.Rows[2].Code, rtDetector);
    EXPECT_EQ(air.studio.Rows[2].Title, "Не выполнено: Пуск источник 3");
    EXPECT_EQ(air.studio.Rows[2].Artist, "не настроен источник 3");
    EXPECT_EQ(standIn.NextCommand(500), "");
}

// A source module killed: the commands given before the link's next scan find it gone and say
// so, and after the scan that drops its window the source has no module; no row is a played
// one.
TEST(RelayCommands, CommandsToAKilledModuleAreNotCarriedOut)
{
    StandInSource standIn;
    RelayOnLink air(standIn);
    air.Scan();
    ASSERT_EQ(air.link->Peers().size(), 1u);
    const std::vector<TRecordedRow> live = air.RunSource1(1);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].Code, -1);
    EXPECT_EQ(standIn.NextCommand(kLineDueMs), "command 0 value 3");

    standIn.Kill();
    EXPECT_EQ(NotCarriedOut(air.RunSource1(20), "не запущен модуль источника 1"), 20);
    air.Scan();
    EXPECT_TRUE(air.link->Peers().empty());
    EXPECT_EQ(NotCarriedOut(air.RunSource1(200), "не запущен модуль источника 1"), 200);
}

// The source's module ends with the commands handed to it still unread, and a burst follows
// at once, while its process may still be ending: not one of them is written as carried out,
// nor the active source made active again (which sends nothing and asks the module whether it
// runs). A module that reads a command answers it; one that ended never does.
TEST(RelayCommands, CommandsAModuleNeverReadBeforeItEndedAreNotCarriedOut)
{
    StandInSource standIn;
    RelayOnLink air(standIn);
    air.Scan();
    ASSERT_EQ(air.link->Peers().size(), 1u);
    ASSERT_EQ(air.Outcome(arcActivateSource, 0), "");
    ASSERT_EQ(CarriedOut(air.RunSource1(1)), 1);

    standIn.Freeze();  // it runs, but reads nothing more
    air.studio.Rows.clear();
    std::optional<std::string> activated;
    air.relay->RelayCommand(arcActivateSource, 0,
                            [&activated](const std::string& why) { activated = why; });
    TAirBlockPtr block = NewAirBlock(abAdvert, "12:00", "");
    for (int i = 0; i < 200; ++i) {
        TMediaFileRec element;
        ASSERT_TRUE(MakeCommandItem(":RunSrc1", element));
        block->Elements.push_back(element);
    }
    air.queue.InsertAirBlock(std::move(block), -1);
    standIn.KillWithoutWaiting();
    air.SettleRows(200);
    EXPECT_EQ(air.studio.Rows.size(), 200u);
    EXPECT_EQ(CarriedOut(air.studio.Rows), 0);
    for (int i = 0; i < 60000 && !activated; ++i)
        air.link->Endpoint().Serve(10);
    EXPECT_EQ(activated, "команду не принял ни один модуль источника 1");

    // Right after the end, before the link's next scan.
    ASSERT_EQ(air.link->Peers().size(), 1u);
    const std::vector<TRecordedRow> burst = air.RunSource1(200);
    EXPECT_EQ(burst.size(), 200u);
    EXPECT_EQ(CarriedOut(burst), 0);
    EXPECT_NE(air.Outcome(arcActivateSource, 0), "");
}

// A window of the source's class that answers the probe as another module is no module of
// the source: nothing is sent to it and every command's row says it was not carried out.
TEST(RelayCommands, ASquatterOfTheClassTakesNoCommand)
{
    StandInSource squatter(7);
    RelayOnLink air(squatter);
    air.Scan();
    EXPECT_TRUE(air.link->Peers().empty());
    EXPECT_EQ(NotCarriedOut(air.RunSource1(500), "не запущен модуль источника 1"), 500);
    EXPECT_FALSE(air.relay->Source(0).Running);
    EXPECT_EQ(squatter.NextCommand(300), "");

    // One that says hello is connected (under key 0, the first source's), yet is no module of
    // that source either.
    TIpcEndpoint greeter("TZM_RELAY", [](const TIpcMessage&) { return 7; });
    ASSERT_TRUE(
        greeter.Post(air.link->OwnHandle(), PeerCommandMessage, (LinkCommand << 16) | LinkHello));
    for (int i = 0; i < 100 && air.link->Peers().empty(); ++i) {
        greeter.Serve(0);
        air.link->Endpoint().Serve(10);
        air.link->ScanPeers();
    }
    ASSERT_EQ(air.link->Peers().size(), 1u);
    EXPECT_EQ(air.link->Peers()[0].Key, 0);
    EXPECT_EQ(NotCarriedOut(air.RunSource1(10), "не запущен модуль источника 1"), 10);
}

// The module of the source on air killed a moment ago, before the link's next scan: a command
// that changes nothing on the studio's side (the active source made active again) still finds
// the module gone and says it was not carried out, as does one that would send to it.
TEST(RelayCommands, ACommandFindsTheModuleDeadBeforeTheNextScan)
{
    StandInSource standIn;
    RelayOnLink air(standIn);
    air.Scan();
    ASSERT_EQ(air.link->Peers().size(), 1u);
    EXPECT_EQ(air.Outcome(arcActivateSource, 0), "");
    EXPECT_EQ(air.Outcome(arcActivateSource, 0), "") << "already active";
    ASSERT_EQ(air.relay->ActiveSource(), 0);

    standIn.Kill();
    ASSERT_EQ(air.link->Peers().size(), 1u) << "no scan since";
    for (const TAirRelayCommand command : {arcActivateSource, arcRunSource}) {
        int refused = 0;
        for (int i = 0; i < 200; ++i)
            refused += air.Outcome(command, 0) == "не запущен модуль источника 1";
        EXPECT_EQ(refused, 200) << int(command);
    }
}
