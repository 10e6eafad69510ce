#include "studio/shell/WinMSG.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "platform/ipc/IpcTestPeer.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/testing/TempFolder.h"
#include "studio/shell/StudioSettings.h"

namespace {

class LinkHome {
public:
    LinkHome()
    {
        setenv("ZM_IPC_DIR", folder.file("ipc").c_str(), 1);
        setenv("ZM_HOME", folder.path().c_str(), 1);
        IpcLog = [](const std::string&) {};
    }
    ~LinkHome()
    {
        unsetenv("ZM_IPC_DIR");
        unsetenv("ZM_HOME");
    }
    TempFolder folder;
};

constexpr int32_t ProbeLParam = (32767 << 16) | 32767;

// A module that answers the probe with its id and counts the good-byes it gets on a pipe.
TIpcEndpoint::Handler Module(int32_t id, int goodByePipe = -1)
{
    return [id, goodByePipe](const TIpcMessage& message) -> int32_t {
        if (message.msg == PeerCommandMessage && message.lParam == ProbeLParam)
            return id;
        if (message.msg == PeerCommandMessage && message.lParam == ((32767 << 16) | 2) && goodByePipe >= 0) {
            const char mark = 'g';
            if (::write(goodByePipe, &mark, 1) != 1)
                ::_exit(1);
        }
        return 0;
    };
}

int Drain(int fd)
{
    int count = 0;
    char bytes[256];
    for (ssize_t got; (got = ::read(fd, bytes, sizeof(bytes))) > 0;)
        count += static_cast<int>(got);
    return count;
}

// The modules of a test answer: they are given as long as a loaded machine needs to run them
// for the probe, the hung test and a command sent with waiting.
void AnswersDue(TWinMSG& link)
{
    link.SendTimeoutMs = IpcAnswerDueMs;
    link.HungTimeoutMs = IpcAnswerDueMs;
}

// A scan and what it sent settled: the answers of its probes and hung tests are in.
void Settle(TWinMSG& link)
{
    link.ScanPeers();
    EXPECT_TRUE(ServeUntil(link.Endpoint(), [&] { return link.Endpoint().PendingAnswers() == 0; }));
}

struct Events {
    std::vector<std::string> log;
    void Attach(TWinMSG& link)
    {
        link.OnStartWindow = [this](TWinMSG&, const TPeerRecord& p) { log.push_back("start " + p.ClassName); };
        link.OnExitWindow = [this](TWinMSG&, const TPeerRecord& p) { log.push_back("exit " + p.ClassName); };
        link.OnHungup = [this](TWinMSG&, const TPeerRecord& p) { log.push_back("hung " + p.ClassName); };
        link.OnRespond = [this](TWinMSG&, const TPeerRecord& p) { log.push_back("respond " + p.ClassName); };
    }
};

} // namespace

TEST(ModuleList, GroupsAndTheirModules)
{
    LinkHome home;
    EXPECT_EQ(ReadIOGroupNames("Output"), std::vector<std::string>{"-- Нет --"});
    home.folder.write(ProgramName() + ".IO", "[Output]\nЭфир=REMOTE;Logger,,RDS\nВторой=X\n[Input]\n");
    EXPECT_EQ(ReadIOGroupNames("Output"), (std::vector<std::string>{"-- Нет --", "Эфир", "Второй"}));
    EXPECT_EQ(ReadIOGroupNames("Input"), std::vector<std::string>{"-- Нет --"});
    EXPECT_EQ(ReadIOPeerNames("Output", "Эфир"), (std::vector<std::string>{"TZM_REMOTE", "TZM_Logger", "TZM_RDS"}));
    EXPECT_TRUE(ReadIOPeerNames("Output", "").empty());
    EXPECT_TRUE(ReadIOPeerNames("Output", "Нет такой").empty());
}

TEST(StudioLink, RegisteredModulesAreProbedConnectedAndLost)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    Events events;
    events.Attach(link);
    ChildPeer output("TZM_OUT", Module(5));
    ChildPeer wrongId("TZM_MIC", Module(5));
    RegisterIOPeers(link, OutputModuleKey, 5, {"TZM_OUT"});
    RegisterIOPeers(link, MicrophoneKey, 7, {"TZM_MIC"});
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 1u);
    EXPECT_EQ(link.KeyOfWindow(output.handle), OutputModuleKey);
    EXPECT_EQ(link.KeyOfWindow(wrongId.handle), -1);
    Settle(link);
    EXPECT_EQ(events.log, std::vector<std::string>{"start TZM_OUT"});
    EXPECT_THROW(link.SendCommand(output.handle, 32768, true, 0), std::out_of_range);

    output.Stop();
    Settle(link);
    EXPECT_EQ(events.log.back(), "exit TZM_OUT");
    EXPECT_TRUE(link.Peers().empty());

    // Registering a group again replaces the key's classes.
    RegisterIOPeers(link, MicrophoneKey, 5, {"TZM_MIC"});
    EXPECT_EQ(link.Registrations().size(), 2u);
    Settle(link);
    EXPECT_EQ(link.KeyOfWindow(wrongId.handle), MicrophoneKey);
    link.UnregisterPeersByKey(MicrophoneKey);
    EXPECT_EQ(events.log.back(), "exit TZM_MIC");
}

TEST(StudioLink, AnAnnouncedProgramThatLeftAtOnceOnlyExits)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    Events events;
    events.Attach(link);
    const TIpcHandle studio = link.OwnHandle();
    ChildPeer program("TZM_OTHER", Module(0), [studio](TIpcEndpoint& endpoint) {
        endpoint.Post(studio, PeerCommandMessage, (32767 << 16) | 0);
        ::_exit(0);  // the window closes without a word
    });
    // The program is gone before the studio looks for peers: a scan while it still lived
    // would meet it, and a probe after it ended would call it hung.
    program.WaitForExit();
    for (int i = 0; i < 20 && events.log.empty(); ++i) {
        link.Endpoint().Serve(50);
        Settle(link);
    }
    EXPECT_EQ(events.log, std::vector<std::string>{"exit "});
}

TEST(StudioLink, GoodByesBothWaysAndAHungPeer)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    Events events;
    events.Attach(link);
    int goodByes[2];
    ASSERT_EQ(::pipe(goodByes), 0);
    ChildPeer output("TZM_OUT", Module(1, goodByes[1]));
    link.RegisterPeerClass("TZM_OUT", 1, OutputModuleKey);
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 1u);

    // A new window handle: every peer hears good-bye and is connected again later.
    link.SetOwnHandle();
    EXPECT_TRUE(link.Peers().empty());
    char mark = 0;
    EXPECT_EQ(::read(goodByes[0], &mark, 1), 1);
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 1u);

    // The stopped module owes no answer: its hung test runs out after a short time.
    link.HungTimeoutMs = 100;
    output.Pause();
    Settle(link);
    EXPECT_EQ(events.log.back(), "hung TZM_OUT");
    link.SendToPeersByKey(OutputModuleKey, 1, true, 0);  // skipped, not waited for
    output.Resume();
    AnswersDue(link);
    Settle(link);
    EXPECT_EQ(events.log.back(), "respond TZM_OUT");

    // The peer says good-bye itself.
    int command = 0;
    int value = 0;
    EXPECT_TRUE(link.DecodeCommand(output.handle, (32767 << 16) | 2, command, value));
    EXPECT_EQ(events.log.back(), "exit TZM_OUT");
    EXPECT_FALSE(link.DecodeCommand(output.handle, (3 << 16) | 7, command, value));
    EXPECT_EQ(command, 3);
    EXPECT_EQ(value, 7);
    ::close(goodByes[0]);
    ::close(goodByes[1]);
}

// The studio's own tick holds its thread past the hung test's time while the module answers at
// once: when the studio serves its messages again the module's answer counts, and the module is
// not told as not answering.
TEST(StudioLink, AModuleThatAnsweredWhileTheStudioWasBusyIsNotTakenForHung)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    Events events;
    events.Attach(link);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    constexpr int command = 5;
    const auto output = TellingChildPeer(
        "TZM_OUT", Module(1),
        [](const TIpcMessage& message) {
            return message.msg == PeerCommandMessage && message.lParam == command << 16;
        },
        told[1]);
    link.RegisterPeerClass("TZM_OUT", 1, OutputModuleKey);
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 1u);

    link.HungTimeoutMs = 1;
    link.ScanPeers();  // the hung test goes out
    link.SendToPeersByKey(OutputModuleKey, command, false, 0);
    // The tick is busy until the module answered both and past the hung test's time.
    char mark = 0;
    ASSERT_EQ(::read(told[0], &mark, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    link.Endpoint().Serve(0);
    EXPECT_EQ(events.log, std::vector<std::string>{"start TZM_OUT"});
    EXPECT_EQ(link.Peers().front().Hung, 0);
    ::close(told[0]);
    ::close(told[1]);
}

TEST(StudioLink, DataBlocksCarryKindAndValue)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    ChildPeer output("TZM_OUT", [](const TIpcMessage& message) -> int32_t {
        if (message.msg == PeerCommandMessage && message.lParam == ProbeLParam)
            return 1;
        return message.kind == TIpcKind::CopyData ? static_cast<int32_t>(message.dwData) + static_cast<int32_t>(message.data.size()) : 0;
    });
    link.RegisterPeerClass("TZM_OUT", 1, OutputModuleKey);
    Settle(link);
    const char text[] = "abc";
    EXPECT_EQ(link.SendData(output.handle, 256, text, 3, 256), (256 << 16) + 256 + 3);
    EXPECT_TRUE(link.SendDataToPeersByKey(OutputModuleKey, 1, text, 3, 32));

    // Incoming: kind in the high half (signed), value in the low half; ignored once inactive.
    std::vector<std::string> got;
    link.OnData = [&](TIpcHandle, int kind, int value, const std::vector<uint8_t>& data) {
        got.push_back(std::to_string(kind) + "/" + std::to_string(value) + "/" + std::string(data.begin(), data.end()));
        return 1;
    };
    TIpcEndpoint peer("TZM_IN", nullptr);
    const uint32_t dwData = (0xFFFFu << 16) | 4;
    std::optional<int32_t> answer;
    answer = peer.SendCopyData(link.OwnHandle(), dwData, "xy", 2, IpcAnswerDueMs);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(got, std::vector<std::string>{"-1/4/xy"});
    link.Active = false;
    EXPECT_EQ(peer.SendCopyData(link.OwnHandle(), dwData, "xy", 2, IpcAnswerDueMs), 0);
    EXPECT_EQ(got.size(), 1u);
}

TEST(StudioLink, TheStandInOutputModuleReceivesTheStateLines)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    char command[1024];
    std::snprintf(command, sizeof(command), "%s output REMOTE 3", ZM_PEER_PROGRAM);
    FILE* module = ::popen(command, "r");
    ASSERT_NE(module, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), module), nullptr);
    EXPECT_EQ(std::string(line).rfind("ready ", 0), 0u);
    link.RegisterPeerClass("TZM_REMOTE", 3, OutputModuleKey);
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 1u);
    const std::string lines = "SS1\rFNa\tb\r";
    EXPECT_TRUE(link.SendDataToPeersByKey(OutputModuleKey, 256, lines.data(), lines.size(), 256));
    ASSERT_NE(std::fgets(line, sizeof(line), module), nullptr);
    EXPECT_EQ(std::string(line), "data kind=256 value=256 size=10 SS1\\rFNa\\tb\\r\n");
    const TIpcHandle peer = link.Peers()[0].Wnd;
    ::kill(static_cast<pid_t>(peer >> 10), SIGTERM);
    ::pclose(module);
    Settle(link);
    EXPECT_TRUE(link.Peers().empty());
}

TEST(StudioLink, ASilentWindowIsProbedInTheBackgroundLessAndLessOften)
{
    LinkHome home;
    ManualClock clock;
    ScopedClock scoped(clock);
    TWinMSG link("TZMStudio_Main", false);
    link.SendTimeoutMs = 30;
    int frames[2];
    ASSERT_EQ(::pipe2(frames, O_NONBLOCK), 0);
    const auto silent = SilentWindow("TZM_SILENT", frames[1]);
    link.RegisterPeerClass("TZM_SILENT", 1, OutputModuleKey);
    // Ten seconds of scans, one every 100 ms: the scan itself never waits for the answer.
    int probes = 0;
    for (int i = 0; i < 100; ++i) {
        link.ScanPeers();
        EXPECT_LE(link.Endpoint().PendingAnswers(), 1u);
        for (int j = 0; j < 20 && link.Endpoint().PendingAnswers() > 0; ++j)
            link.Endpoint().Serve(5);
        clock.Advance(100);
        probes += Drain(frames[0]);
    }
    // The window takes the frames on its own time: the last may still be on their way.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (probes < 3 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        probes += Drain(frames[0]);
    }
    EXPECT_TRUE(link.Peers().empty());
    EXPECT_GE(probes, 3);
    EXPECT_LE(probes, 8) << "200 ms, then twice as long each time";
    ::close(frames[0]);
    ::close(frames[1]);
}

TEST(StudioLink, OnlyTheRemoteControlProgramOfTheSettingsIsVouchedFor)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    char command[1024];
    std::snprintf(command, sizeof(command), "%s output REMOTE 3", ZM_PEER_PROGRAM);
    FILE* module = ::popen(command, "r");
    ASSERT_NE(module, nullptr);
    char line[512] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), module), nullptr);
    const TIpcHandle program = static_cast<TIpcHandle>(std::strtoul(line + 6, nullptr, 10));
    // Another program of the same user poses as the remote-control module.
    ChildPeer impostor("TZM_REMOTE", Module(3));
    ChildPeer logger("TZM_LOGGER", Module(3));
    link.RegisterPeerClass("TZM_REMOTE", 3, OutputModuleKey);
    link.RegisterPeerClass("TZM_LOGGER", 3, OutputModuleKey);
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 3u);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        std::string setting;
        TIpcHandle vouched;
    } cases[] = {
        {"", 0}, {ZM_PEER_PROGRAM, program}, {self, impostor.handle}, {"/no/such/program", 0}};
    for (const auto& c : cases) {
        StudioSettings.RemoteProgram = c.setting;
        for (const TPeerRecord& peer : link.Peers())
            EXPECT_EQ(VouchedRemoteControl(peer), peer.Wnd == c.vouched)
                << c.setting << " " << peer.ClassName;
    }
    StudioSettings = TStudioSettings{};
    ::kill(static_cast<pid_t>(program >> 10), SIGTERM);
    ::pclose(module);
}

TEST(StudioLink, AGoodByeInAnotherModulesNameIsNotTaken)
{
    LinkHome home;
    TWinMSG link("TZMStudio_Main", false);
    AnswersDue(link);
    Events events;
    events.Attach(link);
    ChildPeer output("TZM_OUT", Module(1));
    link.RegisterPeerClass("TZM_OUT", 1, OutputModuleKey);
    Settle(link);
    ASSERT_EQ(link.Peers().size(), 1u);
    // Another program of the same user says good-bye in the module's name.
    const TIpcHandle studio = link.OwnHandle();
    const TIpcHandle module = output.handle;
    ChildProcess forger([studio, module] {
        TIpcEndpoint own("TZM_FORGER", nullptr);
        const int fd = RawConnectTo(studio, "TZMStudio_Main");
        const std::vector<uint8_t> frame =
            RawFrame(TIpcKind::Post, {1, module, PeerCommandMessage, (32767u << 16) | LinkGoodBye});
        if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(frame.size()))
            ::_exit(1);
        ::pause();
    });
    // Read and dropped: the frame names another than its connection's sender.
    ASSERT_TRUE(ServeUntil(link.Endpoint(), [&] { return link.Endpoint().DroppedFrames() > 0; }));
    Settle(link);
    EXPECT_EQ(link.Peers().size(), 1u);
    EXPECT_EQ(events.log, std::vector<std::string>{"start TZM_OUT"});
}
