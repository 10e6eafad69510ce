// A live-list edit from the office to the studio's hour playlist and the studio's line back:
// the office's link sends a move over loopback TCP to the stand-in remote-control server,
// which passes it on to a studio process by the programs' messaging; the studio moves the
// item and sends the changed item's line back the same way. Measured in the same run against
// a line echoed over loopback TCP by a plain echo (a few lines of this file) plus one messaging
// round trip with that process. Goal: within 2x of the medians. The means are given as well
// (mean_ms, anchor_mean_ms, mean_ratio): a slow round trip now and then shows there, and the
// median hides it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "office/remote/RemoteLink.h"
#include "office/remote/RemoteSettings.h"
#include "platform/ipc/ForkedEndpoint.h"
#include "platform/ipc/IpcEndpoint.h"
#include "platform/ipc/TcpClient.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/BenchRatio.h"
#include "tools/peers/RemoteServer.h"

namespace {

constexpr uint32_t RemoteLines = (256u << 16) | 256u;

// The studio's side: a move "PM<from>\t<to>\t...T<title>" comes back as the full line of the
// item at its new place; any other copy-data is answered by its size.
int32_t AnswerAsStudio(TIpcEndpoint& studio, const TIpcMessage& message)
{
    const std::string line(message.data.begin(), message.data.end());
    if (message.dwData == RemoteLines && line.rfind("PM", 0) == 0) {
        const size_t tab = line.find('\t');
        const size_t next = line.find('\t', tab + 1);
        const size_t title = line.find("\tT", next);
        const std::string reply = "PF" + line.substr(tab + 1, next - tab - 1) + "\tM0\tT" +
                                  line.substr(title + 2, line.find('\r') - title - 2) + "\r";
        studio.SendCopyDataAsync(message.sender, RemoteLines, reply.data(), reply.size(), 1000,
                                 [](std::optional<int32_t>) {});
    }
    return static_cast<int32_t>(message.data.size());
}

// The stand-in server with its messaging endpoint, served by a thread.
class ServerThread {
public:
    explicit ServerThread(TIpcHandle studio) : server_("ZMLink", {{"editor", "secret2", 2}})
    {
        port = server_.Listen(0);
        thread_ = std::thread([this, studio] {
            TIpcEndpoint endpoint("TZM_REMOTE", [this](const TIpcMessage& message) -> int32_t {
                if (message.kind == TIpcKind::CopyData && message.dwData == RemoteLines)
                    server_.FromStudio(std::string(message.data.begin(), message.data.end()));
                return 1;
            });
            server_.ToStudio = [&endpoint, studio](const std::string& line) {
                const std::string block = line + "\r";
                endpoint.SendCopyDataAsync(studio, RemoteLines, block.data(), block.size(), 1000,
                                           [](std::optional<int32_t>) {});
            };
            server_.FromStudio("P=10\r");
            ready_ = true;
            while (!stop_) {
                endpoint.Serve(0);
                server_.Serve(1);
            }
        });
        while (!ready_)
            std::this_thread::yield();
    }
    ~ServerThread()
    {
        stop_ = true;
        thread_.join();
    }
    uint16_t port = 0;

private:
    TRemoteServer server_;
    std::atomic<bool> ready_{false}, stop_{false};
    std::thread thread_;
};

// A listening socket on a loopback port (none when it cannot be made), with the given receive
// buffer for the connections it accepts (0: the system's).
UniqueFd Listen(uint16_t& port, int receiveBuffer = 0)
{
    UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receiveBuffer > 0)
        ::setsockopt(listener.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (!listener || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener.get(), 1) != 0 ||
        ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return {};
    port = ntohs(address.sin_port);
    return listener;
}

// Waits up to 10 ms for `fd` to be readable, so that a serving thread sees its stop in time.
bool Readable(int fd)
{
    pollfd wanted{fd, POLLIN, 0};
    return ::poll(&wanted, 1, 10) > 0;
}

// A plain TCP echo on a loopback port: one connection at a time, every byte sent back as it
// comes, served by a thread of its own.
class LineEcho {
public:
    LineEcho() : listener_(Listen(port))
    {
        if (listener_)
            thread_ = std::thread([this] { Serve(); });
    }
    ~LineEcho()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    uint16_t port = 0;

private:
    void Serve()
    {
        while (!stop_) {
            if (!Readable(listener_.get()))
                continue;
            const UniqueFd peer(::accept(listener_.get(), nullptr, nullptr));
            char buffer[4096];
            while (peer && !stop_) {
                if (!Readable(peer.get()))
                    continue;
                const ssize_t got = ::read(peer.get(), buffer, sizeof buffer);
                if (got <= 0 || ::write(peer.get(), buffer, size_t(got)) != got)
                    break;
            }
        }
    }
    UniqueFd listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double Mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

void BM_LiveListEditRoundTrip(benchmark::State& state)
{
    // The endpoints' folder, removed with its sockets however the benchmark ends.
    const bench_ratio::TemporaryFolder folder("zm-remote-bench-");
    setenv("ZM_IPC_DIR", folder.path().c_str(), 1);
    const ForkedEndpoint studioProcess("TZMStudio_Main", AnswerAsStudio);
    const TIpcHandle studio = studioProcess.Handle();
    ServerThread server(studio);

    RemoteSettings = TRemoteSettings{};
    RemoteSettings.Port = server.port;
    RemoteSettings.User = "editor";
    RemoteSettings.Pass = "secret2";
    TRemoteLink link;
    link.AskConnection = [](bool) { return true; };
    link.State = rlConnectWanted;
    uint64_t tick = 1000;
    link.Timer(tick);
    while (link.LoggingIn())
        link.Timer(++tick);
    while (link.State == rlOnline && link.Data.List.size() != 10)
        link.Timer(++tick);
    if (link.State != rlOnline) {
        state.SkipWithError("no login");
        return;
    }

    // The anchor: a line to the plain echo over loopback TCP and back, on a connection kept
    // open as the link keeps its own, and one messaging round trip with the studio process.
    TIpcEndpoint office("TZM_BENCHOFFICE", nullptr);
    const LineEcho echoServer;
    TTcpClient echo;
    echo.Connect("127.0.0.1", echoServer.port, 1000);
    std::vector<double> oursSeconds, anchorSeconds;
    int counter = 0;
    auto ours = [&] {
        const auto start = std::chrono::steady_clock::now();
        const std::string title = "Song " + std::to_string(++counter);
        const int from = 1 + counter % 10, to = 1 + (counter + 3) % 10;
        link.Queue("PM" + std::to_string(from) + "\t" + std::to_string(to) + "\tM0\tT" + title);
        while (link.Data.List[size_t(to - 1)].Title.view() != title)
            link.Timer(++tick);
        oursSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return oursSeconds.back();
    };
    auto anchor = [&] {
        const auto start = std::chrono::steady_clock::now();
        echo.Write("x\r\n", 1000);
        std::string got;
        while (got.find('\n') == std::string::npos)
            if (!echo.Receive(got, 1000))
                throw ETcpError("the echo closed the connection");
        const std::string line = "SS1\r";
        benchmark::DoNotOptimize(
            office.SendCopyData(studio, 0x01000001u, line.data(), line.size(), 1000));
        anchorSeconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return anchorSeconds.back();
    };
    RunAgainstAnchor(state, 2.0, ours, anchor);
    const double oursMean = Mean(oursSeconds), anchorMean = Mean(anchorSeconds);
    state.counters["median_ms"] = bench_ratio::Median(oursSeconds) * 1000;
    state.counters["mean_ms"] = oursMean * 1000;
    state.counters["anchor_mean_ms"] = anchorMean * 1000;
    state.counters["mean_ratio"] = anchorMean > 0 ? oursMean / anchorMean : 0;
    echo.Disconnect();
}

// A loopback server that greets, accepts the login with the rights of an editor and then
// either reads and drops all it gets or never reads again (with a small receive buffer),
// served by a thread of its own.
class CommandSink {
public:
    explicit CommandSink(bool reads) : listener_(Listen(port, reads ? 0 : 4096))
    {
        if (listener_)
            thread_ = std::thread([this, reads] { Serve(reads); });
    }
    ~CommandSink()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    uint16_t port = 0;

private:
    void Serve(bool reads)
    {
        while (!stop_ && !Readable(listener_.get()))
            continue;
        const UniqueFd peer(::accept(listener_.get(), nullptr, nullptr));
        const std::string hello = "ZMRemote\r\n2\r\n";
        if (!peer || ::write(peer.get(), hello.data(), hello.size()) != ssize_t(hello.size()))
            return;
        char buffer[65536];
        while (!stop_) {
            if (!reads || !Readable(peer.get())) {
                std::this_thread::sleep_for(std::chrono::milliseconds(reads ? 0 : 5));
                continue;
            }
            if (::read(peer.get(), buffer, sizeof buffer) <= 0)
                return;
        }
    }
    UniqueFd listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A link logged in to the sink, which the cycles never give up.
bool LogIn(TRemoteLink& link, const CommandSink& sink, uint64_t& tick)
{
    RemoteSettings = TRemoteSettings{};
    RemoteSettings.IP = "127.0.0.1";
    RemoteSettings.Port = sink.port;
    RemoteSettings.User = "editor";
    RemoteSettings.Pass = "secret2";
    link.AskConnection = [](bool) { return true; };
    link.Timeouts.WriteMs = 3600 * 1000;
    link.State = rlConnectWanted;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (link.State != rlOnline && std::chrono::steady_clock::now() < until)
        link.Timer(++tick);
    return link.State == rlOnline;
}

void BM_CycleWhileTheServerStopsReading(benchmark::State& state)
{
    // The cycles of the link while the user's commands pile up (as many 8 KB lines as the link
    // takes before each cycle) and the server has stopped reading: first while the system's
    // buffers fill, then while they stay full. Measured against the same cycles of a link whose
    // server reads all it gets: the same commands queued, a share handed over each cycle.
    // Goal: within 2x of the anchor's median, and no cycle of 50 ms (max_ms, the longest of
    // ours); queued_kb and unsent_kb are what the link holds at the end.
    const CommandSink stalled(false), reading(true);
    TRemoteLink ours, anchorLink;
    uint64_t tick = 1000;
    if (!LogIn(ours, stalled, tick) || !LogIn(anchorLink, reading, tick)) {
        state.SkipWithError("no login");
        return;
    }
    const std::string line = "PA1\tM0\tT" + std::string(8000, 'x');
    const auto pileUp = [&](TRemoteLink& link) {
        const size_t fullQueue = link.Limits.QueuedBytes / line.size() + 1;
        for (size_t queued = 0; queued < fullQueue && link.Queue(line); ++queued)
            continue;
    };
    std::vector<double> cycles;
    const auto timed = [&](TRemoteLink& link) {
        pileUp(link);
        const auto start = std::chrono::steady_clock::now();
        link.Timer(++tick);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    RunAgainstAnchor(
        state, 2.0,
        [&] {
            cycles.push_back(timed(ours));
            return cycles.back();
        },
        [&] { return timed(anchorLink); });
    state.counters["median_ms"] = bench_ratio::Median(cycles) * 1000;
    state.counters["max_ms"] =
        cycles.empty() ? 0 : *std::max_element(cycles.begin(), cycles.end()) * 1000;
    state.counters["unsent_kb"] = double(ours.Unsent()) / 1024;
    state.counters["queued_kb"] = double(ours.QueuedBytes()) / 1024;
}

}  // namespace

BENCHMARK(BM_LiveListEditRoundTrip)->UseManualTime();
BENCHMARK(BM_CycleWhileTheServerStopsReading)
    ->UseManualTime()
    ->Iterations(bench_ratio::SmokeOr(5, 400));
