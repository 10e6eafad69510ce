#include "office/remote/RemoteLink.h"

#include <gtest/gtest.h>

#include "office/remote/RemoteTestServer.h"
#include "office/shell/OfficeEngine.h"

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

class RemoteLinkTest : public ::testing::Test {
protected:
    RemoteLinkTest() { PrepareLink(link); }
    void Login(const std::string& user, const std::string& password)
    {
        server.Point(user, password);
        link.State = rlConnectWanted;
        link.Timer(1000);
    }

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
    first.State = rlConnectWanted;
    first.Timer(1000);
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
    Login("editor", "secret2");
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
    EXPECT_TRUE(link.SendQueue.empty());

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
    EXPECT_TRUE(link.SendQueue.empty());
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

TEST_F(RemoteLinkTest, AServerThatStopsReadingMidCommandCostsOneWriteTimeOut)
{
    Login("editor", "secret2");
    ASSERT_EQ(link.State, rlOnline);
    server.server.SetAnswering(false);
    link.Timeouts.WriteMs = 300;
    // More than the sockets' buffers take.
    const std::string line = "PA1\tM0\tT" + std::string(8000, 'x');
    for (int i = 0; i < 4000; ++i)
        link.Queue(line);
    link.Timer(1100);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(link.View, rvOffline);
    EXPECT_FALSE(link.Status().empty());
    EXPECT_TRUE(link.SendQueue.empty());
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
    admin.State = rlConnectWanted;
    admin.Timer(1000);
    ASSERT_EQ(admin.State, rlOnline);
    admin.Queue("UTeditor");
    admin.Timer(1001);
    ASSERT_TRUE(RunLinkUntil(link, [&] { return link.State == rlOff; }));
    EXPECT_EQ(link.Status(), "Сеанс завершен администратором");
    EXPECT_EQ(link.View, rvOffline);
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
    later.State = rlConnectWanted;
    later.Timer(1000);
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
