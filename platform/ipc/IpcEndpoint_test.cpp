/*
 * Runs endpoints over real sockets and forked processes: one side is a TIpcEndpoint in the test
 * process, the other a peer helper, a plain forked child or a raw socket whose frames are put
 * together by hand. Each test makes an IpcHome before its endpoints, because the folder comes from
 * ZM_IPC_DIR and refusals are judged by the lines that object collects. What arrives is handled
 * only when the endpoint is served, so tests call Serve, ServeUntil or a waiting send before they
 * look at results. Children forked here leave by _exit, so they never run the destructors of
 * objects copied from the test.
 */
#include "platform/ipc/IpcEndpoint.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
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
    // The folder "ipc" is only named here, not made: the first IpcFolder() call creates it, and
    // the folder test checks the mode it gets. Peers forked later inherit the variable and so meet
    // in the same folder.
    IpcHome()
    {
        const std::string path = (folder.path() / "ipc").string();
        setenv("ZM_IPC_DIR", path.c_str(), 1);
        IpcLog = [this](const std::string& text) { log.push_back(text); };
    }
    // Declared first in a test, this object is destroyed last, so endpoints that log while closing
    // still reach a living list. The logger has to be replaced because it holds a pointer to this
    // object; the new one drops its text.
    ~IpcHome()
    {
        unsetenv("ZM_IPC_DIR");
        IpcLog = [](const std::string&) {};
    }
    TempFolder folder;
    std::vector<std::string> log;
};

std::string SocketName(const TIpcEndpoint& endpoint)
{
    return endpoint.ClassName() + "." + std::to_string(endpoint.Handle());
}

std::string SocketPath(const TIpcEndpoint& endpoint)
{
    return IpcFolder() + "/" + SocketName(endpoint);
}

// The address of a socket of the folder, whatever the folder's length.
TIpcAddress SocketAddress(const std::string& name)
{
    return TIpcAddress(IpcFolder(), name);
}

// Connects without any of the checks an endpoint makes going out. Gives a blocking descriptor that
// the caller must close, or -1 when nobody listens there or access is denied. Being blocking, it
// can also wait while the listener's queue of unaccepted connections is full.
int RawConnect(const TIpcAddress& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, address.get(), address.size()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// No frame goes out on connecting, so the endpoint does not know a sender for this connection
// until the test sends a frame that names one.
int RawClient(const TIpcEndpoint& endpoint)
{
    const int fd = RawConnect(SocketAddress(SocketName(endpoint)));
    EXPECT_GE(fd, 0);
    return fd;
}

// Builds a frame from the kind, three zero bytes and the words, each with its lowest byte first.
// The first word is the sequence number and the second the sender: Frame({1, me, 2102, 0}, 1)
// gives 4 + 16 = 20 bytes, a 12-byte head and then message and lParam. 2102 is 0x0836 and goes out
// as 36 08 00 00.
std::vector<uint8_t> Frame(std::initializer_list<uint32_t> words, uint8_t kind)
{
    std::vector<uint8_t> frame{kind, 0, 0, 0};
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            frame.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return frame;
}

// True only when the whole frame was taken. MSG_NOSIGNAL turns a send to a closed connection into
// an error; without it SIGPIPE would end the process.
bool SendAll(int fd, const std::vector<uint8_t>& frame)
{
    return ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(frame.size());
}

// A hostile program in a process of its own: it runs `act` and reports its exit status.
int RunHostile(const std::function<int()>& act)
{
    // The child works on a copy of the test's memory, so changes to its limits or objects do not
    // reach the test; the exit status is all that comes back, which keeps results within 0 to 255.
    // A child ended by a signal gives -1.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(act());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Counts lines, not hits: a line that holds the part twice counts once.
int Count(const std::vector<std::string>& log, const std::string& part)
{
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&part](const std::string& line) {
        return line.find(part) != std::string::npos;
    }));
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
    // Mode 0755 lets group and others read and enter, which is enough for a refusal. The
    // constructor has to throw too instead of making its socket there.
    EXPECT_THROW(IpcFolder(), std::runtime_error);
    EXPECT_THROW(TIpcEndpoint("TZM_X", nullptr), std::runtime_error);
    ::chmod(folder.c_str(), 0700);
    // The mode is back at 0700 and the target was accepted at the start of the test, so the link
    // itself is the one reason left to refuse.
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
    // The destructors must have removed both sockets. The sweep for stale names would not have
    // done it, since the process in those names is this one and still runs.
    EXPECT_TRUE(IpcEnumWindows().empty());

    // The socket of a process that died without cleaning up.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    // The child has been waited for, so its process id belongs to nobody. With process id 5000 the
    // handle is 5000 * 1024 + 1 = 5120001 and the name TZM_OUT.5120001. An empty plain file will
    // do for the socket, because staleness is read from the name.
    const std::string stale = IpcFolder() + "/TZM_OUT." + std::to_string((static_cast<uint32_t>(dead) << 10) | 1);
    home.folder.write("ipc/TZM_OUT." + std::to_string((static_cast<uint32_t>(dead) << 10) | 1), "");
    home.folder.write("ipc/not-an-endpoint", "");
    // The lookup itself does the sweeping, so it has to run before the two checks on the files. A
    // name that does not have the form of an endpoint must survive it.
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
    // The peer adds message number and lParam: 2102 + 40 = 2142, so a right answer shows that both
    // integers arrived.
    EXPECT_EQ(studio.Send(peer.handle, 2102, 40, IpcAnswerDueMs), 2142);
    EXPECT_TRUE(studio.Post(peer.handle, 2102, 1));
    std::vector<uint8_t> block(64 * 1024);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7);
    // 7 is odd, so each run of 256 bytes holds every value once and sums to 32640; 256 runs make
    // 8355840, or 0x7F8000. Xor with dwData 0x01000100 gives 0x017F8100, which proves the bytes
    // and dwData together.
    const uint32_t expected = std::accumulate(block.begin(), block.end(), 0u) ^ 0x01000100u;
    EXPECT_EQ(
        studio.SendCopyData(peer.handle, 0x01000100u, block.data(), block.size(), IpcAnswerDueMs),
        static_cast<int32_t>(expected));
    // An empty block is a valid message: the sum is 0 and 0 xor 5 is 5. The null pointer is
    // allowed because the size is 0.
    EXPECT_EQ(studio.SendCopyData(peer.handle, 5, nullptr, 0, IpcAnswerDueMs), 5);
    // Every size up to the one advertised goes through, in pieces where a socket needs it.
    for (const size_t size : {size_t{300 * 1024}, IpcMaxCopyData}) {
        // 300 KB is 307200 bytes against a piece size of 131072, so it takes at least three
        // pieces; the largest size takes at least eight. A lost piece changes the sum the peer
        // answers with.
        std::vector<uint8_t> large(size);
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<uint8_t>(i * 13 + i / 1000);
        const uint32_t sum = std::accumulate(large.begin(), large.end(), 0u) ^ 9u;
        EXPECT_EQ(studio.SendCopyData(peer.handle, 9, large.data(), large.size(), IpcAnswerDueMs),
                  static_cast<int32_t>(sum))
            << size;
    }
    // One byte over the maximum has to be refused on the size alone: the pointer is null, so
    // touching the data would crash.
    EXPECT_EQ(studio.SendCopyData(peer.handle, 9, nullptr, IpcMaxCopyData + 1, 2000), std::nullopt);
    EXPECT_FALSE(studio.IsHung(peer.handle, IpcAnswerDueMs));
    // The handle splits into process id 2097151 and number 1; the test counts on no endpoint of
    // that name being in its own fresh folder.
    EXPECT_EQ(studio.Send(0x7FFFFC01u, 2102, 0, 200), std::nullopt) << "no such window";
}

TEST(IpcEndpoint, TwoProgramsSendingToEachOtherAtOnceDoNotLockUp)
{
    IpcHome home;
    TIpcEndpoint studio("TZMStudio_Main", [](const TIpcMessage& message) { return message.lParam + 1; });
    const TIpcHandle studioHandle = studio.Handle();
    // The peer answers a message by first sending one back and waiting for its answer.
    std::shared_ptr<TIpcEndpoint*> self = std::make_shared<TIpcEndpoint*>(nullptr);
    // The handler needs the endpoint it belongs to, which does not exist yet when the lambda is
    // written. Both lambdas share one slot: the second fills it when it is handed the endpoint,
    // before the first message can use it.
    ChildPeer peer(
        "TZM_REMOTE",
        [self, studioHandle](const TIpcMessage& message) -> int32_t {
            const auto back = (*self)->Send(studioHandle, 2102, message.lParam, IpcAnswerDueMs);
            return back ? *back * 10 : -1;
        },
        [self](TIpcEndpoint& endpoint) { *self = &endpoint; });
    // The studio sends 4 and waits; the peer sends 4 back and waits in turn. The studio answers 4
    // + 1 = 5 while its own send is still open, and the peer multiplies that by 10. If a waiting
    // send did not serve arrivals, both would sit until their time ran out.
    EXPECT_EQ(studio.Send(peer.handle, 2102, 4, IpcAnswerDueMs), 50);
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
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, IpcAnswerDueMs), 1);
    peer.Pause();
    const auto started = std::chrono::steady_clock::now();
    // A stopped process keeps its sockets, so the frame goes out and only the time-out ends the
    // send. The check below asks for 250 of the 300 ms, which leaves some room for timing.
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, 300), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(250));
    EXPECT_TRUE(studio.IsHung(peer.handle, 100));
    peer.Resume();
    // Generous waits where an answer is due: a loaded machine may be slow to run the resumed peer.
    EXPECT_FALSE(studio.IsHung(peer.handle, IpcAnswerDueMs));
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, IpcAnswerDueMs), 1)
        << "a late answer is not taken for a new one";
    const auto dying = std::chrono::steady_clock::now();
    // The value 99 makes the peer exit inside its handler, which closes the connection. That must
    // end the send long before its 60 seconds; 20 seconds is the bound so that a slow machine does
    // not fail the test.
    EXPECT_EQ(studio.Send(peer.handle, 2102, 99, 60000), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - dying, std::chrono::seconds(20))
        << "not the whole time-out";
    peer.Stop();
    EXPECT_FALSE(studio.Post(peer.handle, 2102, 0));
}

// A peer that ended while a child it forked keeps its sockets open: nobody reads them, so
// nothing is handed to it, posted or sent, on the connection made before it ended or on a new
// one; a sent message fails at once instead of waiting out its time.
TEST(IpcEndpoint, APeerWhoseChildKeepsItsSocketsIsDeadToo)
{
    IpcHome home;
    // Keeps the forked child of the peer alive: it blocks reading hold[0] until the last write end
    // is closed. For that reason the peer closes its copy of hold[1] before it forks, and the test
    // closes its own at the very end.
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    ChildPeer peer("TZM_OUT", [&hold](const TIpcMessage& message) -> int32_t {
        if (message.lParam == 77) {
            ::close(hold[1]);
            if (::fork() == 0) {  // lives on with every socket of the endpoint
                char any;
                (void)!::read(hold[0], &any, 1);
                ::_exit(0);
            }
            ::_exit(0);
        }
        return 1;
    });
    ::close(hold[0]);
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    // An answered send leaves the studio with a connection made while the peer lived. The post
    // after the peer's end must then fail even though that connection could still take the frame.
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, IpcAnswerDueMs), 1);
    ASSERT_TRUE(studio.Post(peer.handle, 2102, 77));
    // Without this wait the checks below could run while the peer is still on its way out and
    // would find it alive.
    peer.WaitForExit();
    EXPECT_FALSE(IpcEndpointAlive(peer.handle));
    EXPECT_FALSE(studio.Post(peer.handle, 2102, 0));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, 60000), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(20))
        << "not the whole time-out";
    ::close(hold[1]);
}

TEST(IpcEndpoint, MalformedFramesAreDroppedAndLogged)
{
    IpcHome home;
    int handled = 0;
    TIpcEndpoint endpoint("TZM_OUT", [&](const TIpcMessage&) { return ++handled; });
    TIpcEndpoint own("TZM_RAW", nullptr);
    const uint32_t me = own.Handle();
    const int fd = RawClient(endpoint);
    // Each entry breaks one rule. The second stops after the 12-byte head where 20 bytes are
    // needed, and the fourth announces 100 data bytes but carries 4. The last has the right length
    // for a reply, 12 + 4 bytes, and is dropped because no request is open on this connection.
    const std::vector<std::vector<uint8_t>> bad = {
        {1, 0, 0},                                                 // shorter than a head
        Frame({1, 7}, 2),                                          // a sent message without its integers
        Frame({1, 7, 0, 0}, 9),                                    // unknown kind
        Frame({1, 7, 0, 100, 0xABCD}, 4),                          // copy-data longer than its frame
        Frame({1, 7, 0}, 3),                                       // an answer nobody asked for
    };
    for (const auto& frame : bad)
        ASSERT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    // Names a real endpoint of this process, since the connection carries this process's
    // credentials. It goes over the same descriptor as the five bad frames, so it also shows that
    // those did not cost the connection.
    const std::vector<uint8_t> good = Frame({1, me, 2102, 0}, 1);
    ASSERT_EQ(::send(fd, good.data(), good.size(), 0), static_cast<ssize_t>(good.size()));
    // Frames of one connection arrive in order, so once the good one is handled the five before it
    // have been judged and the counts below are final.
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
    TIpcEndpoint own("TZM_RAW", nullptr);
    const int fd = RawClient(endpoint);
    int sent = 0;
    const std::vector<uint8_t> post = Frame({1, own.Handle(), 2102, 0}, 1);
    // Without MSG_DONTWAIT this would block for good once the queue is full, as the reader is this
    // same thread. Only frames the socket took are counted, and that is the number that must be
    // handled in the end.
    while (sent < 2000 && ::send(fd, post.data(), post.size(), MSG_DONTWAIT) == static_cast<ssize_t>(post.size()))
        ++sent;
    endpoint.Serve(100);  // accepts
    endpoint.Serve(100);
    EXPECT_LE(handled, 64) << "one round takes a bounded number of frames";
    // At most 64 frames a round would need 32 rounds for 2000 frames; 200 rounds leave plenty to
    // spare.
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
    // Made before the fork, because IpcFolder() refuses a folder that belongs to someone else and
    // the child could not call it after changing its user.
    const TIpcAddress address = SocketAddress(SocketName(endpoint));
    // Only for this test may another user pass through the folder.
    ::chmod(folder.c_str(), 0711);
    ::chmod(home.folder.path().c_str(), 0711);
    ::chmod(path.c_str(), 0777);
    const pid_t child = ::fork();
    if (child == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        // The group has to change first: once the user id is given up, the process may no longer
        // set its group. The exit codes tell the failing step: 2 for the change of user, 4 for the
        // connection, 3 for the frame.
        if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
            ::_exit(2);
        const int fd = RawConnect(address);
        if (fd < 0)
            ::_exit(4);
        const std::vector<uint8_t> post = Frame({1, 7, 2102, 0}, 1);
        ::_exit(::send(fd, post.data(), post.size(), 0) == static_cast<ssize_t>(post.size()) ? 0 : 3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means the other user did connect and its frame was taken by the socket. That
    // nothing is handled below is therefore the endpoint's refusal and not the work of the file
    // modes.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    endpoint.Serve(100);
    endpoint.Serve(100);
    EXPECT_EQ(handled, 0);
    ASSERT_FALSE(home.log.empty());
    EXPECT_NE(home.log[0].find("another user"), std::string::npos);
}

TEST(IpcEndpoint, TheSenderIsTheConnectionNeverAFieldOfTheFrame)
{
    IpcHome home;
    std::vector<TIpcMessage> received;
    TIpcEndpoint studio("TZMStudio_Main", [&](const TIpcMessage& message) {
        received.push_back(message);
        return 1;
    });
    ChildPeer remote("TZM_REMOTE", [](const TIpcMessage&) { return 0; });
    const TIpcAddress studioAddress = SocketAddress(SocketName(studio));
    const TIpcHandle remoteHandle = remote.handle;
    int reported[2];
    ASSERT_EQ(::pipe(reported), 0);
    // A program of the same user speaks in the remote module's name: first on a connection
    // of its own, then, after a frame in its own name, on the same connection. It stays until
    // the studio has read everything.
    const pid_t hostile = ::fork();
    if (hostile == 0) {
        // Made after the fork, so its handle carries the child's process id, the same one the
        // credentials of the three connections give. The studio object copied into this child is
        // not served here.
        TIpcEndpoint own("TZM_EVIL", nullptr);
        const TIpcHandle handle = own.Handle();
        const int forged = RawConnect(studioAddress);
        const int bound = RawConnect(studioAddress);
        const int unknown = RawConnect(studioAddress);
        // Four frames over three connections, of which just one may pass: lParam 11, in the
        // sender's own name. The other name is refused both as the first frame of a connection and
        // on one already bound to its true sender, and handle + 1 has the right process id but no
        // endpoint behind it.
        const bool sent = SendAll(forged, Frame({1, remoteHandle, 2102, (32767 << 16) | 2}, 1)) &&
                          SendAll(bound, Frame({2, handle, 2102, 11}, 1)) &&
                          SendAll(bound, Frame({3, remoteHandle, 2102, 12}, 1)) &&
                          // its own process, but no endpoint of that number
                          SendAll(unknown, Frame({4, handle + 1, 2102, 13}, 1));
        // The handle is written after all four frames, so when the test has read it, everything is
        // already waiting at the studio.
        if (!sent || ::write(reported[1], &handle, sizeof(handle)) != sizeof(handle))
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    TIpcHandle evil = 0;
    ASSERT_EQ(::read(reported[0], &evil, sizeof(evil)), static_cast<ssize_t>(sizeof(evil)));
    ::close(reported[0]);
    ::close(reported[1]);
    for (int i = 0; i < 10; ++i)
        studio.Serve(20);
    ::kill(hostile, SIGKILL);
    ::waitpid(hostile, nullptr, 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, evil);
    EXPECT_EQ(received[0].senderClass, "TZM_EVIL");
    EXPECT_EQ(received[0].lParam, 11);
    EXPECT_EQ(studio.DroppedFrames(), 3);
    // Two of the three dropped frames name the remote module; the third names handle + 1 and is
    // not part of this count.
    EXPECT_EQ(Count(home.log, "in the name of " + std::to_string(remoteHandle)), 2);

    // The real module's frames still arrive in its name.
    std::shared_ptr<TIpcEndpoint*> self = std::make_shared<TIpcEndpoint*>(nullptr);
    const TIpcHandle studioHandle = studio.Handle();
    ChildPeer honest(
        "TZM_OUT",
        [self, studioHandle](const TIpcMessage&) {
            return (*self)->Send(studioHandle, 2102, 21, IpcAnswerDueMs).value_or(-1);
        },
        [self](TIpcEndpoint& endpoint) { *self = &endpoint; });
    // The peer's handler sends to the studio while the studio waits for it, so the message is
    // recorded and answered with 1 during this very call, and that 1 comes back as the peer's own
    // answer. A -1 would mean the inner send got no answer.
    EXPECT_EQ(studio.Send(honest.handle, 2102, 0, IpcAnswerDueMs), 1);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].sender, honest.handle);
    EXPECT_EQ(received[1].senderClass, "TZM_OUT");
}

TEST(IpcEndpoint, ANameALiveEndpointHoldsIsNeverTakenOver)
{
    IpcHome home;
    TIpcHandle first = 0;
    {
        TIpcEndpoint earlier("TZM_X", nullptr);
        // Numbers of a process go up by one for each endpoint and are not given out again when one
        // closes, so the next endpoint would take first + 1. The test depends on that to occupy
        // the name in advance.
        first = earlier.Handle();
    }
    // Another program listens on the name the next endpoint of this process would take.
    const TIpcAddress taken = SocketAddress("TZM_X." + std::to_string(first + 1));
    UniqueFd holder(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    ASSERT_EQ(::bind(holder.get(), taken.get(), taken.size()), 0);
    ASSERT_EQ(::listen(holder.get(), 4), 0);
    TIpcEndpoint next("TZM_X", nullptr);
    EXPECT_NE(next.Handle(), first + 1);
    EXPECT_EQ(Count(home.log, "a live endpoint holds it"), 1);
    const int reached = RawConnect(taken);
    EXPECT_GE(reached, 0) << "the holder still has its name";
    // Accepting here shows that the connection reached the holder's own socket and not a new one
    // put in its place.
    UniqueFd accepted(::accept(holder.get(), nullptr, nullptr));
    EXPECT_TRUE(accepted.valid());
    ::close(reached);

    // A leftover nobody listens on is taken.
    holder.reset();
    TIpcEndpoint reuse("TZM_Y", nullptr);
    const TIpcAddress leftover = SocketAddress("TZM_Y." + std::to_string(reuse.Handle() + 1));
    UniqueFd dead(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    ASSERT_EQ(::bind(dead.get(), leftover.get(), leftover.size()), 0);
    // Closing a bound Unix socket leaves its file in the folder. A connection to it is refused,
    // and that is how it differs from the held name above.
    dead.reset();
    TIpcEndpoint after("TZM_Y", nullptr);
    EXPECT_EQ(after.Handle(), reuse.Handle() + 1);
}

TEST(IpcEndpoint, AnEndpointAnsweringInAnotherProcesssNameIsRefused)
{
    IpcHome home;
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    // A program puts its own socket where a module's name says another process is.
    const TIpcHandle claimed = (static_cast<uint32_t>(::getppid()) & 0x3FFFFF) << 10 | 5;
    const TIpcAddress address = SocketAddress("TZM_REMOTE." + std::to_string(claimed));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
        if (::bind(fd.get(), address.get(), address.size()) != 0 || ::listen(fd.get(), 4) != 0)
            ::_exit(1);
        // Written after listen, so the studio cannot try the name before someone is behind it.
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(1);
        for (;;) {
            UniqueFd peer(::accept(fd.get(), nullptr, nullptr));
            std::vector<uint8_t> frame(64);
            const ssize_t got = ::recv(peer.get(), frame.data(), frame.size(), 0);
            if (got >= 8) {
                // The answer repeats the request's sequence number and is well formed. A missing
                // result can then only come from the studio refusing the socket, not from a bad or
                // absent reply. Bytes 4 and 5 are enough for the small numbers of a fresh
                // endpoint, and the length check guards reading them.
                const uint32_t sequence = frame[4] | static_cast<uint32_t>(frame[5]) << 8;
                std::vector<uint8_t> reply = Frame({sequence, claimed, 3}, 3);
                SendAll(peer.get(), reply);
            }
        }
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(studio.Send(claimed, 2102, (32767 << 16) | 32767, 500), std::nullopt);
    EXPECT_EQ(Count(home.log, "not to the one its name says"), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(IpcEndpoint, APeerThatDoesNotReadItsAnswersIsDroppedNotWaitedFor)
{
    IpcHome home;
    int handled = 0;
    TIpcEndpoint studio("TZMStudio_Main", [&](const TIpcMessage&) { return ++handled; });
    const auto deaf = DeafSender(studio.Handle(), studio.ClassName());
    // The connection must be there first: the loop below ends as soon as the count is 0 and would
    // otherwise stop before it began. Its 2000 rounds are only a bound for the case that the peer
    // is never dropped.
    ASSERT_TRUE(ServeUntil(studio, [&] { return studio.ConnectionCount() > 0; }));
    for (int rounds = 0; studio.ConnectionCount() > 0 && rounds < 2000; ++rounds)
        studio.Serve(20);
    EXPECT_EQ(studio.ConnectionCount(), 0u) << "dropped once its queue is full";
    EXPECT_GT(handled, 0);
    EXPECT_EQ(Count(home.log, "does not read its answers"), 1);
}

TEST(IpcEndpoint, AStoppedPeerIsReportedOnceForWhatItIs)
{
    IpcHome home;
    ChildPeer peer("TZM_OUT", [](const TIpcMessage&) { return 1; });
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    EXPECT_EQ(studio.Send(peer.handle, 2102, 0, IpcAnswerDueMs), 1);
    peer.Pause();
    // Each send that times out leaves its connection waiting in the stopped peer's queue,
    // until the queue is full.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(studio.Send(peer.handle, 2102, 0, 1), std::nullopt);
    // A full queue also makes new connections fail. That failure must not be taken for a wrong
    // user, and 200 failed sends must leave one line about the stopped peer, not 200.
    EXPECT_EQ(Count(home.log, "another user"), 0);
    EXPECT_EQ(Count(home.log, "stopped"), 1);
    peer.Resume();
}

TEST(IpcEndpoint, ConnectionsAreLimitedPerPeerAndInAll)
{
    IpcHome home;
    std::vector<TIpcHandle> senders;
    TIpcEndpoint studio("TZMStudio_Main", [&](const TIpcMessage& message) {
        senders.push_back(message.sender);
        return 1;
    });
    const TIpcAddress address = SocketAddress(SocketName(studio));
    // A program holds as many connections as it can get.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t hog = ::fork();
    if (hog == 0) {
        std::vector<int> held;
        // 300 tries are far above both limits, 8 for one process and 64 in all, so the limit per
        // process has to act first.
        for (int i = 0; i < 300; ++i)
            if (const int fd = RawConnect(address); fd >= 0)
                held.push_back(fd);
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    // The studio has to be served while the other program connects, because its blocking connects
    // wait when the queue of unaccepted connections is full. The poll returns 0 until the byte
    // arrives, so the loop ends when all tries are made. The temporary vector lives to the end of
    // the condition, which covers the call.
    while (::poll(std::vector<pollfd>{{ready[0], POLLIN, 0}}.data(), 1, 0) == 0)
        studio.Serve(5);
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    for (int i = 0; i < 20; ++i)
        studio.Serve(5);
    // At most 8 of the 64 places are taken, so room is left for the module below. However many of
    // the 300 tries were turned away, they share one log line.
    EXPECT_LE(studio.ConnectionCount(), IpcMaxConnectionsPerPeer);
    EXPECT_EQ(Count(home.log, "connections from process " + std::to_string(hog)), 1);

    // Another module still gets through.
    const TIpcHandle studioHandle = studio.Handle();
    ChildPeer module("TZM_OUT", nullptr, [studioHandle](TIpcEndpoint& endpoint) {
        endpoint.Post(studioHandle, 2102, 1);
    });
    // The held connections send nothing, so the list must end up with exactly one entry, the
    // module's posted message.
    EXPECT_TRUE(ServeUntil(studio, [&] { return !senders.empty(); }));
    EXPECT_EQ(senders, std::vector<TIpcHandle>{module.handle});
    ::kill(hog, SIGKILL);
    ::waitpid(hog, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(IpcEndpoint, OutOfDescriptorsTheEndpointBacksOffInsteadOfSpinning)
{
    IpcHome home;
    // Runs in a child because the lowered limit holds for the whole process. The result tells the
    // step: 1 no connection, 2 limit not set, 3 too many rounds, 4 not accepted afterwards.
    const int status = RunHostile([] {
        TIpcEndpoint own("TZM_OUT", nullptr);
        TIpcEndpoint sender("TZM_SENDER", nullptr);
        // A connection waits to be accepted while the process has no descriptor left.
        const int waiting = RawConnect(SocketAddress(SocketName(own)));
        if (waiting < 0)
            return 1;
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const rlimit saved = limit;
        // A new descriptor gets the lowest free number, so if waiting is 9, the numbers 0 to 9 are
        // in use and a limit of 10 leaves none for accept.
        limit.rlim_cur = static_cast<rlim_t>(waiting + 1);
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            return 2;
        int calls = 0;
        const auto start = std::chrono::steady_clock::now();
        // The waiting connection keeps the listening socket readable, so without a pause each
        // Serve would return at once and the count would run into the thousands. Waits of 50 ms
        // make about 6 calls in 300 ms; the bound of 60 allows for shorter ones.
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
            own.Serve(50);
            ++calls;
        }
        ::setrlimit(RLIMIT_NOFILE, &saved);
        if (calls > 60)
            return 3;  // spinning
        // The connection was never lost, only left in the queue: with the limit restored and the
        // pause over, it must be accepted after all.
        for (int i = 0; i < 100 && own.ConnectionCount() == 0; ++i)
            own.Serve(50);
        return own.ConnectionCount() == 1 ? 0 : 4;
    });
    EXPECT_EQ(status, 0);
}

TEST(IpcEndpoint, AnswersOfRequestsSentWithoutWaitingComeWhenServed)
{
    IpcHome home;
    ChildPeer peer("TZM_OUT", [](const TIpcMessage& message) { return message.lParam * 2; });
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    // Each request's answers, in the order they came.
    std::vector<std::optional<int32_t>> sent, pinged, nowhere;
    // Each lambda keeps a reference to its vector, so the vector has to live until the answer was
    // handed over.
    const auto into = [](std::vector<std::optional<int32_t>>& answers) {
        return [&answers](std::optional<int32_t> answer) { answers.push_back(answer); };
    };
    studio.SendAsync(peer.handle, 2102, 21, IpcAnswerDueMs, into(sent));
    studio.PingAsync(peer.handle, IpcAnswerDueMs, into(pinged));
    studio.SendAsync(0x7FFFFC01u, 2102, 1, IpcAnswerDueMs, into(nowhere));
    EXPECT_TRUE(sent.empty() && pinged.empty() && nowhere.empty()) << "nothing is waited for";
    // Even a request that failed at once is told here and not inside SendAsync, so a caller never
    // gets its answer while it is still making the request.
    studio.Serve(0);
    EXPECT_EQ(nowhere, std::vector<std::optional<int32_t>>{std::nullopt})
        << "no such window: told at once";
    ASSERT_TRUE(ServeUntil(studio, [&] { return !sent.empty() && !pinged.empty(); }));
    EXPECT_EQ(sent, std::vector<std::optional<int32_t>>{42});
    EXPECT_EQ(pinged, std::vector<std::optional<int32_t>>{0});

    // A stopped peer: no answer once the time is out.
    peer.Pause();
    std::vector<std::optional<int32_t>> stopped;
    studio.SendAsync(peer.handle, 2102, 1, 100, into(stopped));
    ASSERT_TRUE(ServeUntil(studio, [&] { return !stopped.empty(); }));
    // Exactly one empty answer: a request is told once when its time is out and then leaves the
    // pending list.
    EXPECT_EQ(stopped, std::vector<std::optional<int32_t>>{std::nullopt});
    EXPECT_EQ(studio.PendingAnswers(), 0u);
    peer.Resume();
}

// A socket's address holds a short path only (107 bytes): endpoints in a folder of a longer path
// (a long temporary folder) are made, found and reached all the same.
TEST(IpcEndpoint, AFolderOfAnyLengthServes)
{
    IpcHome home;
    // The two long names alone take 200 bytes, well past the 107 an address holds. The last
    // folder, "ipc", is left for IpcFolder() to create.
    const std::filesystem::path deep =
        home.folder.path() / std::string(100, 'd') / std::string(100, 'e') / "ipc";
    std::filesystem::create_directories(deep.parent_path());
    setenv("ZM_IPC_DIR", deep.c_str(), 1);
    ChildPeer peer("TZM_OUT", [](const TIpcMessage& message) { return message.lParam + 1; });
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    EXPECT_EQ(IpcFindWindows("TZM_OUT"), std::vector<TIpcHandle>{peer.handle});
    EXPECT_EQ(studio.Send(peer.handle, 2102, 41, IpcAnswerDueMs), 42);
    EXPECT_TRUE(
        std::filesystem::exists(deep / ("TZMStudio_Main." + std::to_string(studio.Handle()))));
}

// The silent window of the tests is back once it takes connections: one made at once is never
// refused as one to a window that is gone (whatever the machine's load).
TEST(IpcEndpoint, ASilentWindowTakesConnectionsOnceItIsBack)
{
    IpcHome home;
    const auto silent = SilentWindow("TZM_SILENT");
    // Built by hand from the process id, with 1 as the window's number, since the silent window is
    // a bare process here and hands out no endpoint to ask.
    const TIpcHandle handle = (static_cast<uint32_t>(silent->pid()) & 0x3FFFFF) << 10 | 1;
    const int fd = RawConnectTo(handle, "TZM_SILENT");
    EXPECT_GE(fd, 0) << std::strerror(errno);
    ::close(fd);
}

// Every send that waits for a live peer's answer is counted, and nothing else: a caller that
// must never wait (the studio's main tick) shows so by the count.
TEST(IpcEndpoint, EveryWaitForAnAnswerIsCountedAndNothingElse)
{
    IpcHome home;
    ChildPeer peer("TZM_OUT", [](const TIpcMessage& message) { return message.lParam; });
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    const auto ignored = [](std::optional<int32_t>) {};
    // Each case gives a call and how far it must move the counter. The last one is 0 although Send
    // is the waiting kind, because without a live peer there is nothing to wait for.
    const struct {
        const char* what;
        std::function<void()> call;
        uint64_t waits;
    } cases[] = {
        {"a sent message", [&] { studio.Send(peer.handle, 2102, 1, IpcAnswerDueMs); }, 1},
        {"copy-data", [&] { studio.SendCopyData(peer.handle, 5, nullptr, 0, IpcAnswerDueMs); }, 1},
        {"the hung test", [&] { studio.IsHung(peer.handle, IpcAnswerDueMs); }, 1},
        {"a posted message", [&] { studio.Post(peer.handle, 2102, 1); }, 0},
        {"a send without waiting",
         [&] { studio.SendAsync(peer.handle, 2102, 1, IpcAnswerDueMs, ignored); }, 0},
        {"a ping without waiting", [&] { studio.PingAsync(peer.handle, IpcAnswerDueMs, ignored); },
         0},
        {"a send to no window", [&] { studio.Send(0x7FFFFC01u, 2102, 1, IpcAnswerDueMs); }, 0},
    };
    for (const auto& c : cases) {
        const uint64_t before = studio.Waits();
        c.call();
        EXPECT_EQ(studio.Waits() - before, c.waits) << c.what;
    }
    // The two calls without waiting still have answers open; they must come in by serving alone.
    ASSERT_TRUE(ServeUntil(studio, [&studio] { return studio.PendingAnswers() == 0; }));
}

// The owner's thread was busy past the time of its requests (a long tick of the studio) while
// the peer answered them at once: the answers waiting in the socket are taken when the endpoint
// is served next, not told missing because the time ran out meanwhile.
TEST(IpcEndpoint, AnswersThatCameWhileTheOwnerWasBusyCountAfterTheirTime)
{
    IpcHome home;
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    // The byte in the pipe is asked for on the sent message only. That one goes out after the
    // ping, so a single mark stands for both requests.
    const auto peer = TellingChildPeer(
        "TZM_OUT", [](const TIpcMessage&) { return 7; },
        [](const TIpcMessage& message) { return message.kind == TIpcKind::Send; }, told[1]);
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    std::vector<std::optional<int32_t>> answers;
    // A time of 1 ms is sure to be over by the time the endpoint is served, which makes these
    // answers late by the clock though they are already in the socket.
    studio.PingAsync(peer->handle, 1,
                     [&](std::optional<int32_t> answer) { answers.push_back(answer); });
    studio.SendAsync(peer->handle, 2102, 1, 1,
                     [&](std::optional<int32_t> answer) { answers.push_back(answer); });
    // Busy until both answers are in and past their time.
    char mark = 0;
    // Blocks without serving anything, just as a busy owner would. The sleep after it puts both
    // requests past their 1 ms.
    ASSERT_EQ(::read(told[0], &mark, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(answers.empty());
    // One round without waiting has to read the links before it expires requests; the other way
    // round both answers would be told as missing.
    studio.Serve(0);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].has_value()) << "the ping";
    EXPECT_EQ(answers[1], 7);
    ::close(told[0]);
    ::close(told[1]);
}

TEST(IpcEndpoint, AFolderThatCannotBeUsedIsExplained)
{
    IpcHome home;
    EXPECT_EQ(IpcFolderProblem(), std::nullopt);
    const std::string folder = IpcFolder();
    ::chmod(folder.c_str(), 0770);
    // 0770 opens the folder to the group alone, and that already counts as open to others.
    const std::optional<std::string> open = IpcFolderProblem();
    ASSERT_TRUE(open.has_value());
    EXPECT_NE(open->find("open to other users"), std::string::npos);
    ::chmod(folder.c_str(), 0700);
    const std::string link = (home.folder.path() / "link").string();
    ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
    setenv("ZM_IPC_DIR", link.c_str(), 1);
    // The mode was set back to 0700 before, so the text has to name the link and not the
    // permissions.
    const std::optional<std::string> linked = IpcFolderProblem();
    ASSERT_TRUE(linked.has_value());
    EXPECT_NE(linked->find("not a folder"), std::string::npos);
}

TEST(IpcEndpoint, WithoutARuntimeFolderTheUsersOwnPlaceIsUsed)
{
    IpcHome home;
    unsetenv("ZM_IPC_DIR");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Copied into strings, because the pointers getenv gives may no longer hold once the variables
    // are changed below.
    const std::string savedRuntime = runtime ? runtime : "";
    const char* homeDir = std::getenv("HOME");
    const std::string savedHome = homeDir ? homeDir : "";
    unsetenv("XDG_RUNTIME_DIR");
    setenv("HOME", home.folder.path().c_str(), 1);
    const std::string folder = IpcFolder();
    // The checks are EXPECT and not ASSERT: a failing ASSERT would leave the test before the
    // variables are put back and carry the change into later tests.
    EXPECT_NE(folder, "/tmp/zelmora-ipc-" + std::to_string(::getuid()));
    const std::string run = "/run/user/" + std::to_string(::getuid());
    // Which place is used depends on the machine: the user's folder under /run/user may or may not
    // be there, so both it and the one in the home folder are accepted.
    EXPECT_TRUE(folder == run + "/zelmora-ipc" ||
                folder == home.folder.path().string() + "/.zelmora-ipc")
        << folder;
    if (!savedRuntime.empty())
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    if (!savedHome.empty())
        setenv("HOME", savedHome.c_str(), 1);
}
