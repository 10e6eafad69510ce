#include "office/remote/RemoteLink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "office/remote/RemoteTestServer.h"
#include "office/shell/OfficeEngine.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/UniqueFd.h"

namespace {

// A megabyte of one letter and a line end, with the lines that follow it.
std::string MegabyteLine(char letter, const std::string& after)
{
    std::string bytes(1024 * 1024, letter);
    bytes.append("\r\n");
    bytes.append(after);
    return bytes;
}

std::vector<TRemoteServerUser> Users()
{
    return {{"observer", "secret0", 0},
            {"admin", "secret1", 1},
            {"editor", "secret2", 2},
            {"deleter", "secret6", 6},
            {"chief", "secret15", 15}};
}

// A loopback server the test drives by hand, for servers that misbehave at the login: it
// accepts only when told and writes only what it is told.
class HandServer {
public:
    // `receiveBuffer`: the accepted connection's receive buffer in bytes (0: the system's).
    explicit HandServer(int receiveBuffer = 0)
    {
        listen_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (receiveBuffer > 0)
            setsockopt(listen_.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listen_.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        EXPECT_EQ(::listen(listen_.get(), 4), 0);
        socklen_t size = sizeof(address);
        getsockname(listen_.get(), reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    void Point() const
    {
        RemoteSettings = TRemoteSettings{};
        RemoteSettings.IP = "127.0.0.1";
        RemoteSettings.Port = port;
        RemoteSettings.User = "editor";
        RemoteSettings.Pass = "secret2";
    }
    // Runs the link's cycles until its connection arrives (the host is resolved off the
    // cycle), then accepts it.
    void Accept(TRemoteLink& link)
    {
        pollfd p{listen_.get(), POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (uint64_t tick = 1001; std::chrono::steady_clock::now() < until && poll(&p, 1, 1) <= 0;
             ++tick)
            link.Timer(tick);
        client_.reset(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    }
    void Send(std::string_view bytes)
    {
        ASSERT_EQ(send(client_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  ssize_t(bytes.size()));
    }
    // What the client sent so far, without waiting.
    std::string Received()
    {
        pollfd p{client_.get(), POLLIN, 0};
        char buffer[4096];
        while (poll(&p, 1, 0) > 0) {
            const ssize_t got = recv(client_.get(), buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            received_.append(buffer, size_t(got));
        }
        return received_;
    }

    uint16_t port = 0;

private:
    UniqueFd listen_, client_;
    std::string received_;
};

// A clock that moves on by a fixed cost each time it is read: it stands for lines whose
// applying takes time, so that a cycle's time share shows whatever the machine's speed.
class LineCostClock : public ManualClock {
public:
    explicit LineCostClock(uint64_t costMs) : costMs_(costMs) {}
    uint64_t TickMs() override
    {
        Advance(costMs_);
        return ManualClock::TickMs();
    }

private:
    uint64_t costMs_;
};

// Runs the link's cycles, its tick 2 ms apart and a short real pause between them, until
// `done`. The programs' clock stands still meanwhile, so that no time-out of the link comes
// while an answer is due, however slowly a loaded machine runs the peer; the real-time limit
// only ends a test that would hang.
class CycleWatch {
public:
    explicit CycleWatch(TRemoteLink& link) : link_(link) {}
    // Whether `done` came.
    bool RunUntil(const std::function<bool()>& done, int watchdogMs = 30000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchdogMs);
        while (std::chrono::steady_clock::now() < until) {
            link_.Timer(tick_ += 2);
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Cycles while the login is under way, the programs' clock moving `stepMs` before each;
    // how many ran. Each returns at once, whatever waits: the time-out alone ends the login.
    int CyclesWhileLoggingIn(ManualClock& clock, uint64_t stepMs)
    {
        int count = 0;
        for (; link_.LoggingIn() && count < 100000; ++count) {
            clock.Advance(stepMs);
            link_.Timer(tick_ += stepMs);
        }
        return count;
    }

private:
    TRemoteLink& link_;
    uint64_t tick_ = 1000;
};

// A resolver that answers only when the test lets it, and says how often it was asked. One
// never let answers by itself after a minute, so that a cycle that waited for it shows as a
// failure rather than a hang.
class HeldResolver {
public:
    ~HeldResolver() { Release(); }
    TTcpResolver Resolver()
    {
        return [state = state_](const std::string& host, uint16_t port) {
            std::unique_lock lock(state->Mutex);
            ++state->Asked;
            state->Changed.notify_all();
            state->Changed.wait_for(lock, std::chrono::minutes(1), [&] { return state->Released; });
            // Whatever the name, the loopback server is meant: no name server is asked.
            (void)host;
            return SystemResolve("127.0.0.1", port);
        };
    }
    void Release()
    {
        const std::lock_guard lock(state_->Mutex);
        state_->Released = true;
        state_->Changed.notify_all();
    }
    int Asked()
    {
        const std::lock_guard lock(state_->Mutex);
        return state_->Asked;
    }
    // Waits until the resolving thread has asked `times` in all; false after half a minute.
    bool WaitAsked(int times)
    {
        std::unique_lock lock(state_->Mutex);
        return state_->Changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return state_->Asked >= times; });
    }

private:
    struct TState {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Released = false;
        int Asked = 0;
    };
    std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

// The programs' clock, still until the test moves it: the link's time-outs come only where a
// test lets the time pass for a peer that does not answer.
struct StillClock {
    ManualClock clock;
    ScopedClock installed{clock};
};

class RemoteLinkTest : public ::testing::Test {
protected:
    RemoteLinkTest() { PrepareLink(link); }
    void Login(const std::string& user, const std::string& password)
    {
        server.Point(user, password);
        RunLogin(link);
    }

    StillClock still;
    RemoteTestServer server{Users()};
    TRemoteLink link;
};

}  // namespace

TEST_F(RemoteLinkTest, LoginTakesTheRightsByteOfEachUser)
{
    const std::pair<std::string, int> cases[] = {
        {"observer", 0}, {"admin", 1}, {"editor", 2}, {"deleter", 6}, {"chief", 15}};
    for (const auto& [user, rights] : cases) {
        Login(user, "secret" + std::to_string(rights));
        EXPECT_EQ(link.State, rlOnline) << user;
        EXPECT_EQ(link.Rights, rights) << user;
        EXPECT_EQ(link.View, rvStudioOff) << user;
        EXPECT_EQ(link.Status(), "Получение данных...");
        link.Close();
    }
}

TEST_F(RemoteLinkTest, AWrongPasswordIsRefusedAndTheLinkStaysOff)
{
    Login("editor", "wrong-one");
    EXPECT_EQ(link.State, rlOff);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(link.Status(), "Неверное имя пользователя или пароль");
    // No retry of its own.
    link.Timer(60000);
    EXPECT_EQ(link.State, rlOff);
}

TEST_F(RemoteLinkTest, ASecondLoginOfOneUserIsRefusedWithWhereTheFirstIs)
{
    TRemoteLink first;
    PrepareLink(first);
    server.Point("editor", "secret2");
    RunLogin(first);
    ASSERT_EQ(first.State, rlOnline);
    Login("editor", "secret2");
    EXPECT_EQ(link.State, rlOff);
    EXPECT_EQ(link.Status(), "Пользователь уже подключен с office-test");
}

TEST_F(RemoteLinkTest, ALineBeforeTheGreetingIsAWrongServer)
{
    server.server.SetBeforeGreeting("HELLO\r\n");
    Login("editor", "secret2");
    EXPECT_EQ(link.State, rlOff);
    EXPECT_EQ(link.Status(),
              "На 127.0.0.1:" + std::to_string(server.port) + " работает не ZMRemote");
}

TEST_F(RemoteLinkTest, AMegabyteBeforeTheGreetingIsAWrongServerAtOnce)
{
    server.server.SetBeforeGreeting(MegabyteLine('x', ""));
    Login("editor", "secret2");
    EXPECT_EQ(link.State, rlOff);
    EXPECT_NE(link.Status().find("работает не ZMRemote"), std::string::npos);
}

TEST_F(RemoteLinkTest, AMegabyteLineWhileOnlineIsDroppedAndTheLinkGoesOn)
{
    Login("editor", "secret2");
    ASSERT_EQ(link.State, rlOnline);
    server.server.SendRaw(MegabyteLine('P', "HCMorning\r\n"));
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.Data.Hours[0].Name == "Morning"; }));
    EXPECT_EQ(link.State, rlOnline);
    EXPECT_TRUE(link.Data.List.empty());
    EXPECT_NE(link.Status().find("отброшена"), std::string::npos);
}

TEST_F(RemoteLinkTest, ASilentServerAtLoginIsReportedAfterTheReadTimeOut)
{
    server.server.SetAnswering(false);
    link.Timeouts.ReadMs = 200;
    server.Point("editor", "secret2");
    link.State = rlConnectWanted;
    CycleWatch watch(link);
    ASSERT_TRUE(watch.RunUntil([&] { return link.Connected(); }));
    // The greeting's wait runs from the connection: the login ends when it is over, not before.
    EXPECT_EQ(watch.CyclesWhileLoggingIn(still.clock, 2), 100);
    EXPECT_EQ(link.State, rlOff);
    EXPECT_NE(link.Status().find("работает не ZMRemote"), std::string::npos);
}

TEST_F(RemoteLinkTest, AnObserversCommandsAreDroppedByTheOfficeAndRefusedByTheServer)
{
    Login("observer", "secret0");
    ASSERT_EQ(link.State, rlOnline);
    link.Queue("SN");
    link.Timer(1100);
    EXPECT_EQ(link.Status(), "Недостаточно прав");
    EXPECT_EQ(link.QueuedLines(), 0u);

    // Should a client send one anyway, the server answers with a refusal line.
    TTcpClient raw;
    raw.Connect("127.0.0.1", server.port, 1000);
    raw.Write(
        "admin\t" + ScrambleRemotePassword("secret1", DefaultRemoteKeyWord) + "\tx\r\nSN\r\nUR\r\n",
        1000);
    std::string got;
    for (int i = 0; i < 100 && got.find("ESN") == std::string::npos; ++i)
        raw.Receive(got, 20);
    EXPECT_NE(got.find("\r\nESN\r\n"), std::string::npos);
    EXPECT_NE(got.find("UC5"), std::string::npos);
    EXPECT_TRUE(server.Commands().empty());
}

TEST_F(RemoteLinkTest, AnEditorsCommandsLeaveInOneWriteAndReachTheStudioSide)
{
    Login("editor", "secret2");
    link.Queue("SN");
    link.Queue("PM3\t1\tM0\tTSong");
    link.Timer(1100);
    EXPECT_EQ(link.QueuedLines(), 0u);
    ASSERT_TRUE(RunLinkUntil(link, [&] { return server.Commands().size() == 2; }));
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"SN", "PM3\t1\tM0\tTSong"}));
    // An editor is no administrator: the user commands are refused.
    link.Queue("UR");
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.Status() == "Команда отвергнута"; }));
}

TEST_F(RemoteLinkTest, StateLinesOfTheStudioReachTheViewsAndTheStatusWordSwitchesTheView)
{
    Login("editor", "secret2");
    server.server.FromStudio("SS1\rHCMorning\rP=2\rPF1\tM0\tTOne\rPF2\tM5\tTTwo\rP-\r");
    ASSERT_TRUE(RunLinkUntil(
        link, [&] { return link.Data.List.size() == 2 && !link.Data.List[1].Title.empty(); }));
    // The login shows the studio as off until its first status word says it works.
    EXPECT_EQ(link.View, rvWork);
    server.server.FromStudio("SS0\r");
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.View == rvStudioOff; }));
    server.server.FromStudio("SS1\r");
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.View == rvWork; }));
}

// A server that takes none of the lines (it never reads, and its buffers are small) while
// the user's commands pile up: a command beyond what may wait is refused with a word, each
// cycle hands over a bounded share of the ones queued and none while a share waits, and after
// the write time-out the link is given up and shown offline.
TEST(RemoteLinkSend, AServerThatStopsReadingGetsABoundedShareAndIsGivenUpAfterTheWriteTimeOut)
{
    StillClock still;
    HandServer hand(4096);
    hand.Point();
    TRemoteLink link;
    PrepareLink(link);
    link.Timeouts.WriteMs = 1000;
    link.State = rlConnectWanted;
    link.Timer(1000);
    hand.Accept(link);
    hand.Send("ZMRemote\r\n2\r\n");
    CycleWatch watch(link);
    ASSERT_TRUE(watch.RunUntil([&] { return link.State == rlOnline; }));

    // The user queues as many commands as the link takes, cycle after cycle, until the
    // system's buffers are full and a share waits in the link. Each cycle takes at most a share
    // and a line off the queue, the connection's buffer never holds more than that, and the
    // commands beyond what may wait are refused with a word.
    const std::string line = "PA1\tM0\tT" + std::string(8000, 'x');
    const size_t lineBytes = line.size() + 2;
    // More lines than the queue may hold: a queue without its bound fails here instead of
    // taking lines without end.
    const size_t fullQueue = link.Limits.QueuedBytes / line.size() + 1;
    const auto cycle = [&](int number) {
        for (size_t queued = 0; queued < fullQueue && link.Queue(line); ++queued)
            continue;
        EXPECT_FALSE(link.Queue(line)) << number;
        EXPECT_LE(link.QueuedBytes(), link.Limits.QueuedBytes);
        const size_t before = link.QueuedLines();
        watch.RunUntil([&] { return true; });
        EXPECT_LE((before - link.QueuedLines()) * lineBytes,
                  link.Limits.SendBytesPerCycle + lineBytes)
            << number;
        EXPECT_LE(link.Unsent(), link.Limits.SendBytesPerCycle + lineBytes) << number;
    };
    for (int number = 0; number < 5000 && link.Unsent() == 0; ++number)
        cycle(number);
    ASSERT_GT(link.Unsent(), 0u);
    EXPECT_EQ(link.Status(), "Сервер не принимает команды: команда не отправлена");
    for (int number = 0; number < 5; ++number)
        cycle(number);
    EXPECT_GT(link.QueuedLines(), 0u);
    EXPECT_GT(link.Unsent(), 0u);
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(link.View, rvStudioOff);

    // The server has taken nothing since the clock last moved: it is given up once the write
    // time-out has passed, and not a moment before.
    still.clock.Advance(uint64_t(link.Timeouts.WriteMs) - 1);
    watch.RunUntil([] { return true; });
    EXPECT_TRUE(link.Connected());
    still.clock.Advance(1);
    watch.RunUntil([] { return true; });
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(link.View, rvOffline);
    EXPECT_EQ(link.Status(), "Write timed out.");
    EXPECT_EQ(link.Unsent(), 0u);
}

// A server that takes its lines slowly gets them all, in order, over later cycles. The server
// reads on the test's own thread between the cycles: a cycle that waited for it to take them
// would wait in vain until the write time-out gave the link up.
TEST(RemoteLinkSend, LinesTheServerTakesLateLeaveWithLaterCycles)
{
    StillClock still;
    HandServer hand(4096);
    hand.Point();
    TRemoteLink link;
    PrepareLink(link);
    link.State = rlConnectWanted;
    link.Timer(1000);
    hand.Accept(link);
    hand.Send("ZMRemote\r\n2\r\n");
    CycleWatch watch(link);
    ASSERT_TRUE(watch.RunUntil([&] { return link.State == rlOnline; }));
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string line = "PA" + std::to_string(i + 1) + "\tM0\tT" + std::string(4000, 'y');
        ASSERT_TRUE(link.Queue(line));
        expected += line + "\r\n";
    }
    watch.RunUntil([&] { return true; });
    ASSERT_TRUE(watch.RunUntil(
        [&] { return hand.Received().size() >= expected.size() && link.Unsent() == 0; }));
    const std::string received = hand.Received();
    EXPECT_EQ(received.substr(received.size() - expected.size()), expected);
    EXPECT_TRUE(link.Connected());
}

// A resolver that never answers holds no cycle: while it holds, every cycle returns with the
// login still under way, until the programs' clock passes the connect time-out; so does the
// reconnect after the server dropped the link.
TEST_F(RemoteLinkTest, AResolverThatNeverAnswersHoldsNoCycle)
{
    server.Point("editor", "secret2");
    RemoteSettings.IP = "studio.example";
    HeldResolver held;
    link.SetResolver(held.Resolver());
    link.Timeouts.ConnectMs = 300;
    link.State = rlConnectWanted;
    CycleWatch watch(link);
    watch.RunUntil([] { return true; });
    ASSERT_TRUE(held.WaitAsked(1));
    EXPECT_EQ(watch.CyclesWhileLoggingIn(still.clock, 2), 150);
    EXPECT_EQ(link.State, rlOff);
    EXPECT_EQ(link.Status(), "Connect timed out.");
    EXPECT_EQ(held.Asked(), 1);

    // Online through a resolver that answers, then the server drops the link: the reconnect
    // meets the silent resolver and holds no cycle either.
    HeldResolver answering;
    answering.Release();
    link.SetResolver(answering.Resolver());
    link.Timeouts.RetryFirstMs = 10;
    link.State = rlConnectWanted;
    ASSERT_TRUE(watch.RunUntil([&] { return link.State == rlOnline; }));
    HeldResolver silent;
    link.SetResolver(silent.Resolver());
    server.server.DropClients();
    ASSERT_TRUE(watch.RunUntil([&] { return silent.Asked() == 1; }));
    EXPECT_EQ(watch.CyclesWhileLoggingIn(still.clock, 2), 150);
    EXPECT_EQ(link.State, rlConnectWanted) << "the reconnect is tried again later";
    EXPECT_EQ(link.Status(), "Connect timed out.");
    EXPECT_EQ(silent.Asked(), 1);
}

// A resolver that answers late: the login waits over the cycles meanwhile, and goes on as
// soon as the address is there.
TEST_F(RemoteLinkTest, AResolverThatAnswersLateLetsTheLoginGoOn)
{
    server.Point("editor", "secret2");
    HeldResolver held;
    link.SetResolver(held.Resolver());
    link.State = rlConnectWanted;
    CycleWatch watch(link);
    watch.RunUntil([] { return true; });
    ASSERT_TRUE(held.WaitAsked(1));
    for (int cycle = 0; cycle < 50; ++cycle)
        watch.RunUntil([] { return true; });
    EXPECT_TRUE(link.LoggingIn());
    EXPECT_FALSE(link.Connected());
    held.Release();
    ASSERT_TRUE(watch.RunUntil([&] { return link.State == rlOnline; }));
    EXPECT_EQ(link.Rights, 2);
    EXPECT_EQ(held.Asked(), 1);
}

// Lines that resize the live list, and items refilled with long fields, cost far more than a
// count-down: a cycle applies them for its time share only, the rest waiting for the next.
TEST_F(RemoteLinkTest, ExpensiveLinesAreAppliedATimeShareEachCycle)
{
    Login("editor", "secret2");
    ASSERT_EQ(link.State, rlOnline);
    // Each line costs the clock 3 ms as it is applied.
    constexpr uint64_t LineCostMs = 3;
    LineCostClock clock(LineCostMs);
    const ScopedClock installed(clock);
    const std::string longField(3000, 'z');
    for (int i = 0; i < 500; ++i) {
        link.ReceiveQueue.push_back("P=512");
        link.ReceiveQueue.push_back("PF" + std::to_string(1 + i) + "\tM0\tT" + longField + "\tA" +
                                    longField + "\tP\\" + longField);
    }
    link.ReceiveQueue.push_back("HCEnd");
    const size_t mostPerCycle = size_t(link.Limits.ApplyMs) / LineCostMs + 1;
    uint64_t tick = 1000;
    int cycles = 0;
    while (!link.ReceiveQueue.empty() && cycles < 2000) {
        const size_t waiting = link.ReceiveQueue.size();
        link.Timer(tick += 50);
        ++cycles;
        ASSERT_LT(link.ReceiveQueue.size(), waiting) << "a cycle applied no line";
        ASSERT_LE(waiting - link.ReceiveQueue.size(), mostPerCycle) << "cycle " << cycles;
    }
    EXPECT_EQ(link.Data.Hours[0].Name, "End");
    EXPECT_EQ(link.State, rlOnline);
    CycleWatch watch(link);

    // With no time at all a cycle still applies one line.
    link.Limits.ApplyMs = 0;
    server.server.SendRaw("HS1\r\nHS2\r\nHS3\r\nHCAgain\r\n");
    std::vector<int> seen;
    ASSERT_TRUE(watch.RunUntil([&] {
        seen.push_back(link.Data.Countdown);
        return link.Data.Hours[0].Name == "Again";
    }));
    EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), 2), seen.end());
}

TEST_F(RemoteLinkTest, ALinkTheServerDropsIsSetUpAgainAfterAPause)
{
    link.Timeouts.RetryFirstMs = 50;
    Login("editor", "secret2");
    ASSERT_EQ(link.State, rlOnline);
    server.server.DropClients();
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.State == rlConnectWanted; }));
    EXPECT_EQ(link.View, rvOffline);
    EXPECT_NE(link.Status().find("потеряна"), std::string::npos);
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.State == rlOnline; }));
    EXPECT_EQ(link.Rights, 2);
    EXPECT_EQ(server.server.OnlineCount(), 1u);
}

TEST_F(RemoteLinkTest, TheAdministratorEndingTheSessionStopsTheLink)
{
    Login("editor", "secret2");
    TRemoteLink admin;
    PrepareLink(admin);
    server.Point("chief", "secret15");
    RunLogin(admin);
    ASSERT_EQ(admin.State, rlOnline);
    admin.Queue("UTeditor");
    admin.Timer(1001);
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.State == rlOff; }));
    EXPECT_EQ(link.Status(), "Сеанс завершен администратором");
    EXPECT_EQ(link.View, rvOffline);
}

// The login never waits for the server inside one cycle: a server that accepts and stays
// silent leaves the link logging in after each cycle, until the read time-out ends it.
TEST(RemoteLinkLogin, AServerThatAcceptsAndStaysSilentHoldsNoCycle)
{
    StillClock still;
    HandServer hand;
    hand.Point();
    TRemoteLink link;
    PrepareLink(link);
    link.Timeouts = TRemoteTimeouts{};
    link.State = rlConnectWanted;
    for (uint64_t tick = 1000; tick < 1010; ++tick)
        link.Timer(tick);
    EXPECT_TRUE(link.LoggingIn());
    EXPECT_EQ(link.State, rlConnectWanted);
    EXPECT_EQ(link.Status(), "Подключение...");

    link.Close();
    link.Timeouts.ReadMs = 100;
    link.State = rlConnectWanted;
    CycleWatch watch(link);
    ASSERT_TRUE(watch.RunUntil([&] { return link.Connected(); }));
    EXPECT_EQ(watch.CyclesWhileLoggingIn(still.clock, 2), 50);
    EXPECT_EQ(link.State, rlOff);
    EXPECT_EQ(link.Status(), "На 127.0.0.1:" + std::to_string(hand.port) + " работает не ZMRemote");
}

// A greeting that trickles in, and a reply that comes late, are taken over as many cycles as
// they need; a greeting that grows past its length without ending is a wrong server at once.
TEST(RemoteLinkLogin, GreetingAndReplyAreTakenAcrossCycles)
{
    StillClock still;
    HandServer hand;
    hand.Point();
    TRemoteLink link;
    PrepareLink(link);
    link.Timeouts = TRemoteTimeouts{};
    link.State = rlConnectWanted;
    link.Timer(1000);
    hand.Accept(link);
    for (const char* fragment : {"ZM", "Rem", "ote\r", "\n"}) {
        hand.Send(fragment);
        RunLinkUntil(
            link, [] { return false; }, 20);
        EXPECT_TRUE(link.LoggingIn()) << fragment;
    }
    ASSERT_TRUE(
        RunLinkUntil(link, [&] { return hand.Received().find('\n') != std::string::npos; }));
    EXPECT_EQ(hand.Received().rfind("editor\t", 0), 0u);
    RunLinkUntil(
        link, [] { return false; }, 50);
    EXPECT_TRUE(link.LoggingIn()) << "a server that does not answer yet holds no cycle";
    hand.Send("2\r\nHCMorning\r\n");
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.Data.Hours[0].Name == "Morning"; }));
    EXPECT_EQ(link.State, rlOnline);
    EXPECT_EQ(link.Rights, 2);

    HandServer junk;
    junk.Point();
    TRemoteLink other;
    PrepareLink(other);
    other.Timeouts = TRemoteTimeouts{};
    other.State = rlConnectWanted;
    other.Timer(1000);
    junk.Accept(other);
    junk.Send("ZMRemoteButNotReally");
    ASSERT_TRUE(RunLinkUntil(other, [&] { return !other.LoggingIn(); }));
    EXPECT_EQ(other.State, rlOff);
    EXPECT_NE(other.Status().find("работает не ZMRemote"), std::string::npos);
}

TEST(RemoteLinkLogin, AServerThatGreetsAndNeverAnswersIsAWrongServerAfterTheTimeOut)
{
    StillClock still;
    HandServer hand;
    hand.Point();
    TRemoteLink link;
    PrepareLink(link);
    link.Timeouts.ReadMs = 100;
    link.State = rlConnectWanted;
    link.Timer(1000);
    hand.Accept(link);
    hand.Send("ZMRemote\r\n");
    CycleWatch watch(link);
    ASSERT_TRUE(watch.RunUntil([&] { return !hand.Received().empty(); }));
    // The reply's wait runs from the login line.
    EXPECT_EQ(watch.CyclesWhileLoggingIn(still.clock, 2), 50);
    EXPECT_EQ(link.State, rlOff);
    EXPECT_NE(link.Status().find("работает не ZMRemote"), std::string::npos);
}

// A flood of short lines is applied a cycle's share at a time, with the lines waiting in the
// link never more than a few cycles' worth; the last line still arrives.
TEST_F(RemoteLinkTest, AFloodOfShortLinesIsAppliedABoundedShareEachCycle)
{
    Login("editor", "secret2");
    ASSERT_EQ(link.State, rlOnline);
    constexpr int Lines = 60000;
    std::string flood;
    for (int i = 1; i <= Lines; ++i)
        flood.append("HS").append(std::to_string(i)).append("\r\n");
    flood += "HCEnd\r\n";
    server.server.SendRaw(flood);
    int cycles = 0, before = 0;
    size_t mostWaiting = 0;
    ASSERT_TRUE(RunLinkUntil(
        link,
        [&] {
            ++cycles;
            EXPECT_LE(link.Data.Countdown - before, int(link.Limits.LinesPerCycle));
            before = link.Data.Countdown;
            mostWaiting = std::max(mostWaiting, link.ReceiveQueue.size());
            return link.Data.Hours[0].Name == "End";
        },
        20000));
    EXPECT_EQ(link.Data.Countdown, Lines);
    EXPECT_GE(cycles, Lines / int(link.Limits.LinesPerCycle));
    EXPECT_LE(mostWaiting, link.Limits.LinesPerCycle + link.Limits.ReadBytesPerCycle / 2);
    EXPECT_EQ(link.State, rlOnline);
}

// Lines over the limit are dropped, and each cycle reads no more than its share of them.
TEST_F(RemoteLinkTest, OverLongLinesAreReadABoundedShareEachCycle)
{
    Login("editor", "secret2");
    ASSERT_EQ(link.State, rlOnline);
    std::string flood;
    for (int i = 0; i < 40; ++i)
        flood.append(100 * 1024, 'x').append("\r\n");
    flood += "HCEnd\r\n";
    server.server.SendRaw(flood);
    int cycles = 0;
    ASSERT_TRUE(RunLinkUntil(
        link,
        [&] {
            ++cycles;
            return link.Data.Hours[0].Name == "End";
        },
        20000));
    EXPECT_GE(size_t(cycles), flood.size() / link.Limits.ReadBytesPerCycle);
    EXPECT_NE(link.Status().find("отброшена"), std::string::npos);
    EXPECT_EQ(link.State, rlOnline);
}

TEST_F(RemoteLinkTest, AStudioThatLeavesIsShownOfflineAlsoToAnOfficeThatLogsInLater)
{
    Login("editor", "secret2");
    server.server.FromStudio("SS1\rHCMorning\rP=1\rPF1\tM0\tTOne\rP-\r");
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.View == rvWork; }));
    server.server.StudioLeft();
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.View == rvStudioOff; }));

    TRemoteLink later;
    PrepareLink(later);
    server.Point("chief", "secret15");
    RunLogin(later);
    ASSERT_EQ(later.State, rlOnline);
    // Long enough for the replayed state to arrive and be shown.
    RunLinkUntil(later, [] { return false; }, 300);
    EXPECT_EQ(later.View, rvStudioOff);
    EXPECT_TRUE(later.Data.List.empty());

    // The studio started again is on air for both.
    server.server.FromStudio("SS1\r");
    ASSERT_TRUE(RunLinkUntil(later, [&] { return later.View == rvWork; }));
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.View == rvWork; }));
}
