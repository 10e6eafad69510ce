// A live-list edit from the office to the studio's hour playlist and the studio's line back:
// the office's link sends a move over loopback TCP to the stand-in remote-control server,
// which passes it on to a studio process by the programs' messaging; the studio moves the
// item and sends the changed item's line back the same way. Measured in the same run against
// a bare TCP line echo plus one messaging round trip with that process. Goal: within 2x.

#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "office/remote/RemoteLink.h"
#include "office/remote/RemoteSettings.h"
#include "platform/ipc/ForkedEndpoint.h"
#include "platform/ipc/IpcEndpoint.h"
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

void BM_LiveListEditRoundTrip(benchmark::State& state)
{
    const std::string folder = "/tmp/zm-remote-bench-" + std::to_string(::getpid());
    setenv("ZM_IPC_DIR", folder.c_str(), 1);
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

    // The anchor: a line to a bare echo over loopback TCP and back (the server answers an
    // unknown login line at once), and one messaging round trip with the studio process.
    TIpcEndpoint office("TZM_BENCHOFFICE", nullptr);
    TRemoteServer echoServer("", {});
    const uint16_t echoPort = echoServer.Listen(0);
    std::atomic<bool> stop{false};
    std::thread echoThread([&] {
        while (!stop)
            echoServer.Serve(1);
    });
    int counter = 0;
    auto ours = [&] {
        const std::string title = "Song " + std::to_string(++counter);
        const int from = 1 + counter % 10, to = 1 + (counter + 3) % 10;
        link.Queue("PM" + std::to_string(from) + "\t" + std::to_string(to) + "\tM0\tT" + title);
        while (link.Data.List[size_t(to - 1)].Title.view() != title)
            link.Timer(++tick);
    };
    auto anchor = [&] {
        TTcpClient echo;
        echo.Connect("127.0.0.1", echoPort, 1000);
        std::string got;
        while (got.find('\n') == std::string::npos)
            echo.Receive(got, 1000);
        const auto start = std::chrono::steady_clock::now();
        echo.Write("x\r\n", 1000);
        got.clear();
        while (got.find('\n') == std::string::npos)
            echo.Receive(got, 1000);
        const std::string line = "SS1\r";
        benchmark::DoNotOptimize(
            office.SendCopyData(studio, 0x01000001u, line.data(), line.size(), 1000));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    RunAgainstAnchor(state, 2.0, ours, anchor);
    stop = true;
    echoThread.join();
    ::rmdir(folder.c_str());
}

}  // namespace

BENCHMARK(BM_LiveListEditRoundTrip)->UseManualTime();
