#include "platform/ipc/TcpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "platform/rtl/Clock.h"

namespace {

// A loopback listener whose connections have a small receive buffer. Unless one is accepted,
// it accepts on its own (the kernel's backlog) and never reads.
class SilentListener {
public:
    SilentListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int small = 4096;
        setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        EXPECT_EQ(bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(fd_.get(), 4), 0);
        getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    // The next connection, read without waiting.
    UniqueFd Accept() const
    {
        return UniqueFd(accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    }
    uint16_t port = 0;

private:
    UniqueFd fd_;
};

// Where the connection is due: long enough for a loaded machine to run the resolving thread,
// so that the limit only ends a test that would hang.
constexpr int kConnectDueMs = 30000;

// Runs ConnectDone until it answers true or the time is up.
bool ConnectWithin(TTcpClient& client, int ms = kConnectDueMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (client.ConnectDone())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

// The host is resolved on a thread of its own: a resolver that does not answer leaves the
// client connecting, and the caller is free to give up at once.
TEST(TcpClient, AResolverThatDoesNotAnswerHoldsNoCaller)
{
    SilentListener listener;
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    TTcpClient client;
    client.Resolver = [answered](const std::string&, uint16_t port) {
        answered.wait();
        return SystemResolve("127.0.0.1", port);
    };
    client.StartConnect("studio.example", listener.port);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(client.ConnectDone());
    EXPECT_TRUE(client.Connecting());
    client.Disconnect();
    EXPECT_FALSE(client.Connecting());

    client.StartConnect("studio.example", listener.port);
    answer.set_value();
    EXPECT_TRUE(ConnectWithin(client));
    EXPECT_TRUE(client.Connected());
}

TEST(TcpClient, AHostTheResolverDoesNotKnowFailsWithItsReason)
{
    TTcpClient client;
    client.Resolver = [](const std::string& host, uint16_t) -> std::vector<TTcpAddress> {
        throw ETcpError("Host not found: " + host);
    };
    client.StartConnect("nowhere.example", 1);
    try {
        ConnectWithin(client);
        FAIL() << "connected to nowhere";
    } catch (const ETcpError& error) {
        EXPECT_STREQ(error.what(), "Host not found: nowhere.example");
    }
    EXPECT_FALSE(client.Connecting());
    EXPECT_FALSE(client.Connected());
}

// What a peer that never reads does not take stays in the outgoing buffer; no call waits for
// it, and once nothing was taken for the stall time of the programs' clock the client gives up
// and disconnects, not before.
TEST(TcpClient, SendNeverWaitsAndGivesUpOnAPeerThatTakesNothing)
{
    ManualClock clock;
    const ScopedClock installed(clock);
    SilentListener listener;
    TTcpClient client;
    client.Connect("127.0.0.1", listener.port, kConnectDueMs);
    const std::string bytes(16 * 1024 * 1024, 'x');
    client.Send(bytes, 200);
    EXPECT_GT(client.Unsent(), 0u);
    EXPECT_TRUE(client.Connected());
    // The system may still take a little now and then; each take starts the stall time again.
    size_t unsent = client.Unsent();
    uint64_t lastTaken = clock.TickMs();
    std::string failure;
    for (int step = 0; step < 10000 && failure.empty(); ++step) {
        clock.Advance(50);
        try {
            client.Flush(200);
        } catch (const ETcpError& error) {
            failure = error.what();
            break;
        }
        if (client.Unsent() < unsent)
            lastTaken = clock.TickMs();
        unsent = client.Unsent();
    }
    EXPECT_EQ(failure, "Write timed out.");
    EXPECT_EQ(clock.TickMs() - lastTaken, 200u);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.Unsent(), 0u);
}

// A peer that keeps taking a little while more is sent: what it took leaves the outgoing
// buffer, which holds about twice what is still to go at most, not everything ever sent.
TEST(TcpClient, WhatAPeerTookLeavesTheOutgoingBufferThoughItNeverEmpties)
{
    // The programs' clock stands still: the peer, read between the sends, is never given up.
    ManualClock clock;
    const ScopedClock installed(clock);
    SilentListener listener;
    TTcpClient client;
    client.Connect("127.0.0.1", listener.port, kConnectDueMs);
    const UniqueFd peer = listener.Accept();
    ASSERT_TRUE(peer);

    // The system's buffers full first, and a megabyte waiting in the client.
    const std::string megabyte(1024 * 1024, 'x');
    for (int i = 0; i < 64 && client.Unsent() == 0; ++i)
        client.Send(megabyte, 10000);
    ASSERT_GT(client.Unsent(), 0u);
    client.Send(megabyte, 10000);
    const std::string chunk(4096, 'x');
    size_t mostUnsent = client.Unsent();
    size_t taken = 0;
    char buffer[4096];
    for (int round = 0; round < 3000; ++round) {
        const ssize_t got = recv(peer.get(), buffer, sizeof(buffer), 0);
        taken += got > 0 ? size_t(got) : 0;
        client.Send(chunk, 10000);
        ASSERT_GT(client.Unsent(), 0u) << round;
        mostUnsent = std::max(mostUnsent, client.Unsent());
    }
    EXPECT_GT(taken, 4 * mostUnsent) << "the peer took far more than ever waited";
    EXPECT_LE(client.Buffered(), 2 * mostUnsent + chunk.size());
}
