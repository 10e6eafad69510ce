// A sent message and its answer between two processes, and a 64 KB copy-data block, each
// against the same exchange over a bare Unix socket pair between two processes.

#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/ForkedEndpoint.h"
#include "platform/ipc/IpcEndpoint.h"

namespace {

std::string BenchFolder()
{
    const std::string folder = "/tmp/zm-ipc-bench-" + std::to_string(::getpid());
    setenv("ZM_IPC_DIR", folder.c_str(), 1);
    return folder;
}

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

void Exchange(benchmark::State& state, size_t bytes)
{
    const std::string folder = BenchFolder();
    struct Cleanup {
        std::string folder;
        ~Cleanup() { ::rmdir(folder.c_str()); }
    } cleanup{folder};
    // A peer process that answers every message.
    const ForkedEndpoint forked("TZM_BENCH", [](TIpcEndpoint&, const TIpcMessage& message) {
        return message.kind == TIpcKind::CopyData ? static_cast<int32_t>(message.data.size())
                                                  : message.lParam;
    });
    const TIpcHandle peer = forked.Handle();
    TIpcEndpoint studio("TZMStudio_Main", nullptr);
    std::vector<uint8_t> block(bytes, 7);
    for (auto _ : state) {
        const auto answer = bytes == 0 ? studio.Send(peer, 2102, 1, 1000)
                                       : studio.SendCopyData(peer, 0x01000001u, block.data(), block.size(), 1000);
        if (!answer)
            state.SkipWithError("no answer");
        benchmark::DoNotOptimize(answer);
    }
}

void BareExchange(benchmark::State& state, size_t bytes)
{
    int fd = -1;
    const pid_t child = StartEcho(fd);
    std::vector<uint8_t> block(std::max<size_t>(bytes, 20), 7);
    uint8_t answer[4];
    for (auto _ : state) {
        if (::send(fd, block.data(), block.size(), 0) < 0 || ::recv(fd, answer, sizeof(answer), 0) != 4)
            state.SkipWithError("echo failed");
    }
    ::close(fd);
    ::waitpid(child, nullptr, 0);
}

void BM_SentMessage(benchmark::State& state) { Exchange(state, 0); }
void BM_BareSocketPairPingPong(benchmark::State& state) { BareExchange(state, 20); }
void BM_CopyData64K(benchmark::State& state) { Exchange(state, 64 * 1024); }
void BM_BareSocketPair64K(benchmark::State& state) { BareExchange(state, 64 * 1024); }

} // namespace

BENCHMARK(BM_SentMessage);
BENCHMARK(BM_BareSocketPairPingPong);
BENCHMARK(BM_CopyData64K);
BENCHMARK(BM_BareSocketPair64K);
