#include "studio/relay/RelayControl.h"

#include "platform/rtl/Clock.h"
#include "shared/station/ReportCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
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
        host.SendToSource = [this](int s, int c, int v) { commands.push_back({s, c, v}); };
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
    std::vector<std::pair<int, std::string>> reports;
    std::map<std::string, std::string> remote;
    std::vector<std::string> alarms;
    bool relayHour = true;
};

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
