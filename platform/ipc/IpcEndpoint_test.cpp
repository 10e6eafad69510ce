#include "platform/ipc/IpcEndpoint.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <numeric>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/IpcTestPeer.h"
#include "platform/testing/TempFolder.h"

namespace {

// A private endpoint folder for each test.
class IpcHome {
public:
    IpcHome()
    {
        const std::string path = (folder.path() / "ipc").string();
        setenv("ZM_IPC_DIR", path.c_str(), 1);
        IpcLog = [this](const std::string& text) { log.push_back(text); };
    }
    ~IpcHome()
    {
        unsetenv("ZM_IPC_DIR");
        IpcLog = [](const std::string&) {};
    }
    TempFolder folder;
    std::vector<std::string> log;
};

std::string SocketPath(const TIpcEndpoint& endpoint)
{
    return IpcFolder() + "/" + endpoint.ClassName() + "." + std::to_string(endpoint.Handle());
}

int RawConnect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int RawClient(const TIpcEndpoint& endpoint)
{
    const int fd = RawConnect(SocketPath(endpoint));
    EXPECT_GE(fd, 0);
    return fd;
}

std::vector<uint8_t> Frame(std::initializer_list<uint32_t> words, uint8_t kind)
{
    std::vector<uint8_t> frame{kind, 0, 0, 0};
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            frame.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return frame;
}

} // namespace

TEST(IpcEndpoint, TheFolderIsPrivateAndAnOpenOneIsRefused)
{
    IpcHome home;
    const std::string folder = IpcFolder();
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ::chmod(folder.c_str(), 0755);
    EXPECT_THROW(IpcFolder(), std::runtime_error);
    EXPECT_THROW(TIpcEndpoint("TZM_X", nullptr), std::runtime_error);
    ::chmod(folder.c_str(), 0700);
    const std::string link = (home.folder.path() / "link").string();
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    setenv("ZM_IPC_DIR", link.c_str(), 1);
    EXPECT_THROW(IpcFolder(), std::runtime_error);
}

TEST(IpcEndpoint, EndpointsAreFoundByClassAndStaleOnesRemoved)
{
    IpcHome home;
    {
        TIpcEndpoint a("TZM_OUT", nullptr);
        TIpcEndpoint b("TZM_MIC", nullptr);
        EXPECT_EQ(IpcFindWindows("TZM_OUT"), std::vector<TIpcHandle>{a.Handle()});
        EXPECT_TRUE(IpcWindowExists(b.Handle()));
        EXPECT_EQ(IpcEnumWindows().size(), 2u);
    }
    EXPECT_TRUE(IpcEnumWindows().empty());

    // The socket of a process that died without cleaning up.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string stale = IpcFolder() + "/TZM_OUT." + std::to_string((static_cast<uint32_t>(dead) << 10) | 1);
    home.folder.write("ipc/TZM_OUT." + std::to_string((static_cast<uint32_t>(dead) << 10) | 1), "");
    home.folder.write("ipc/not-an-endpoint", "");
    EXPECT_TRUE(IpcFindWindows("TZM_OUT").empty());
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(home.folder.file("ipc/not-an-endpoint")));
}

TEST(IpcEndpoint, SentPostedAndCopyDataMessagesCrossProcesses)
{
    IpcHome home;
    ChildPeer peer("TZM_OUT", [](const TIpcMessage& message) -> int32_t {
        if (message.kind == TIpcKind::CopyData)
            return static_cast<int32_t>(std::accumulate(message.data.begin(), message.data.end(), 0u)) ^
                   static_cast<int32_t>(message.dwData);
        return static_cast<int32_t>(message.msg) + message.lParam + static_cast<int32_t>(message.sender & 0);
    });
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    EXPECT_EQ(studio.Send(peer.handle, 2102, 40, 2000), 2142);
    EXPECT_TRUE(studio.Post(peer.handle, 2102, 1));
    std::vector<uint8_t> block(64 * 1024);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    const uint32_t expected = std::accumulate(block.begin(), block.end(), 0u) ^ 0x01000100u;
    EXPECT_EQ(studio.SendCopyData(peer.handle, 0x01000100u, block.data(), block.size(), 2000),
              static_cast<int32_t>(expected));
    EXPECT_EQ(studio.SendCopyData(peer.handle, 5, nullptr, 0, 2000), 5);
    EXPECT_FALSE(studio.IsHung(peer.handle));
    EXPECT_EQ(studio.Send(0x7FFFFC01u, 2102, 0, 200), std::nullopt) << "no such window";
}

TEST(IpcEndpoint, TwoProgramsSendingToEachOtherAtOnceDoNotLockUp)
{
    IpcHome home;
    TIpcEndpoint studio("TZMStudio_Main", [](const TIpcMessage& message) { return message.lParam + 1; });
    const TIpcHandle studioHandle = studio.Handle();
    // The peer answers a message by first sending one back and waiting for its answer.
    std::shared_ptr<TIpcEndpoint*> self = std::make_shared<TIpcEndpoint*>(nullptr);
    ChildPeer peer(
        "TZM_REMOTE",
        [self, studioHandle](const TIpcMessage& message) -> int32_t {
            const auto back = (*self)->Send(studioHandle, 2102, message.lParam, 2000);
            return back ? *back * 10 : -1;
        },
        [self](TIpcEndpoint& endpoint) { *self = &endpoint; });
    EXPECT_EQ(studio.Send(peer.handle, 2102, 4, 3000), 50);
}

TEST(IpcEndpoint, AHungPeerTimesOutAndADeadOneFailsAtOnce)
{
    IpcHome home;
    ChildPeer peer("TZM_OUT", [](const TIpcMessage& message) -> int32_t {
        if (message.lParam == 99)
            ::_exit(0);  // dies in the middle of the send
        return 1;
    });
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, 2000), 1);
    peer.Pause();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, 300), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    EXPECT_TRUE(studio.IsHung(peer.handle, 100));
    peer.Resume();
    EXPECT_FALSE(studio.IsHung(peer.handle, 2000));
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, 2000), 1) << "a late answer is not taken for a new one";
    const auto dying = std::chrono::steady_clock::now();
    EXPECT_EQ(studio.Send(peer.handle, 2102, 99, 5000), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - dying, std::chrono::seconds(2));
    peer.Stop();
    EXPECT_FALSE(studio.Post(peer.handle, 2102, 0));
}

TEST(IpcEndpoint, MalformedFramesAreDroppedAndLogged)
{
    IpcHome home;
    int handled = 0;
    TIpcEndpoint endpoint("TZM_OUT", [&](const TIpcMessage&) { return ++handled; });
    const int fd = RawClient(endpoint);
    const std::vector<std::vector<uint8_t>> bad = {
        {1, 0, 0},                                                 // shorter than a head
        Frame({1, 7}, 2),                                          // a sent message without its integers
        Frame({1, 7, 0, 0}, 9),                                    // unknown kind
        Frame({1, 7, 0, 100, 0xABCD}, 4),                          // copy-data longer than its frame
        Frame({1, 7, 0}, 3),                                       // an answer nobody asked for
    };
    for (const auto& frame : bad)
        ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    const std::vector<uint8_t> good = Frame({1, 7, 2102, 0}, 1);
    ASSERT_EQ(::send(fd, good.data(), good.size(), 0), static_cast<ssize_t>(good.size()));
    for (int i = 0; i < 5 && handled == 0; ++i)
        endpoint.Serve(100);
    EXPECT_EQ(endpoint.DroppedFrames(), 5);
    EXPECT_EQ(home.log.size(), 5u);
    EXPECT_EQ(handled, 1);
    ::close(fd);
}

TEST(IpcEndpoint, AFloodIsServedInRoundsAndNothingIsLost)
{
    IpcHome home;
    int handled = 0;
    TIpcEndpoint endpoint("TZM_OUT", [&](const TIpcMessage&) { return ++handled; });
    const int fd = RawClient(endpoint);
    int sent = 0;
    const std::vector<uint8_t> post = Frame({1, 7, 2102, 0}, 1);
    while (sent < 2000 && ::send(fd, post.data(), post.size(), MSG_DONTWAIT) == static_cast<ssize_t>(post.size()))
        ++sent;
    endpoint.Serve(100);  // accepts
    endpoint.Serve(100);
    EXPECT_LE(handled, 64) << "one round takes a bounded number of frames";
    for (int i = 0; i < 200 && handled < sent; ++i)
        endpoint.Serve(10);
    EXPECT_EQ(handled, sent);
    ::close(fd);
}

TEST(IpcEndpoint, APeerOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs a second user to connect";
    IpcHome home;
    int handled = 0;
    TIpcEndpoint endpoint("TZM_OUT", [&](const TIpcMessage&) { return ++handled; });
    const std::string folder = IpcFolder();
    const std::string path = SocketPath(endpoint);
    // Only for this test may another user pass through the folder.
    ::chmod(folder.c_str(), 0711);
    ::chmod(home.folder.path().c_str(), 0711);
    ::chmod(path.c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const int fd = RawConnect(path);
        if (fd < 0)
            ::_exit(4);
        const std::vector<uint8_t> post = Frame({1, 7, 2102, 0}, 1);
        ::_exit(::send(fd, post.data(), post.size(), 0) == static_cast<ssize_t>(post.size()) ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    endpoint.Serve(100);
    endpoint.Serve(100);
    EXPECT_EQ(handled, 0);
    ASSERT_FALSE(home.log.empty());
    EXPECT_NE(home.log[0].find("another user"), std::string::npos);
}
