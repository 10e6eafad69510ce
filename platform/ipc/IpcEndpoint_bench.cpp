// A sent message and its answer between two processes, and a 64 KB copy-data block, each
// against the same exchange over a bare Unix socket pair between two processes, timed in the
// same iterations, in turns (no goal: the ratio is shown).

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/ForkedEndpoint.h"
#include "platform/ipc/IpcEndpoint.h"
#include "platform/testing/BenchRatio.h"

namespace {

// Exchanges timed together per turn: one alone takes microseconds.
constexpr int kExchanges = 200;

// The bare exchange: a socket pair, the child echoes a four-byte answer to every frame.
pid_t StartEcho(int& fd)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pair[0]);
        std::vector<uint8_t> buffer(1 << 17);
        for (;;) {
            const ssize_t got = ::recv(pair[1], buffer.data(), buffer.size(), 0);
            if (got <= 0)
                ::_exit(0);
            if (::send(pair[1], buffer.data(), 4, 0) != 4)
                ::_exit(0);
        }
    }
    ::close(pair[1]);
    fd = pair[0];
    return child;
}

// The echo process, ended when the benchmark ends.
struct BareEcho {
    BareEcho() : child(StartEcho(fd)) {}
    ~BareEcho()
    {
        ::close(fd);
        ::waitpid(child, nullptr, 0);
    }
    int fd = -1;
    pid_t child;
};

// Our exchange with a peer process against the same exchange over the bare socket pair, in
// the same iterations, in turns (the ratio counter). Shown without a goal. The endpoints'
// folder is a temporary one of the benchmark's own.
void Exchange(benchmark::State& state, size_t bytes)
{
    const bench_ratio::TemporaryFolder folder("zm-ipc-bench-");
    setenv("ZM_IPC_DIR", folder.path().c_str(), 1);
    // A peer process that answers every message.
    const ForkedEndpoint forked("TZM_BENCH", [](TIpcEndpoint&, const TIpcMessage& message) {
        return message.kind == TIpcKind::CopyData ? static_cast<int32_t>(message.data.size())
                                                  : message.lParam;
    });
    const TIpcHandle peer = forked.Handle();
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    std::vector<uint8_t> block(bytes, 7);
    const BareEcho echo;
    std::vector<uint8_t> frame(std::max<size_t>(bytes, 20), 7);
    bool answered = true;
    RunAgainstAnchor(
        state, 0,
        [&] {
            for (int i = 0; i < kExchanges; ++i) {
                const auto answer =
                    bytes == 0
                        ? studio.Send(peer, 2102, 1, 1000)
                        : studio.SendCopyData(peer, 0x01000001u, block.data(), block.size(), 1000);
                answered = answered && answer;
                benchmark::DoNotOptimize(answer);
            }
        },
        [&] {
            uint8_t answer[4];
            for (int i = 0; i < kExchanges; ++i)
                if (::send(echo.fd, frame.data(), frame.size(), 0) < 0 ||
                    ::recv(echo.fd, answer, sizeof(answer), 0) != 4)
                    answered = false;
        });
    unsetenv("ZM_IPC_DIR");
    if (!answered)
        state.SkipWithError("an exchange had no answer");
    state.counters["exchanges"] = kExchanges;
}

void BM_SentMessage(benchmark::State& state)
{
    Exchange(state, 0);
}
void BM_CopyData64K(benchmark::State& state)
{
    Exchange(state, 64 * 1024);
}

} // namespace

BENCHMARK(BM_SentMessage)->UseManualTime();
BENCHMARK(BM_CopyData64K)->UseManualTime();
