// A stand-in for the outside modules the studio talks to, one per run:
//
//   zm-peer output [NAME] [ID]      an output module "TZM_NAME" (default OUT, id 1) that prints
//                                   every command and data block it receives
//   zm-peer microphone [NAME] [ID]  a microphone module (default MIC, id 1): prints mute and unmute
//   zm-peer relay [NAME] [ID]       a relay source (default RELAY, id 1): answers the probe and,
//                                   once a second, sends the studio a title and an audio block
//
// Lines go to standard output, one per message, so that tests and people can follow them.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ipc/IpcEndpoint.h"

namespace {

constexpr uint32_t PeerCommand = 2102;
constexpr int32_t Probe = (32767 << 16) | 32767;

std::string Printable(const std::vector<uint8_t>& data)
{
    std::string text;
    for (uint8_t byte : data)
        text += byte == '\r' ? std::string("\\r") : byte == '\t' ? std::string("\\t")
                : byte < 32 ? std::string(".") : std::string(1, static_cast<char>(byte));
    return text;
}

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "output" && mode != "microphone" && mode != "relay") {
        std::fprintf(stderr, "usage: zm-peer output|microphone|relay [NAME] [ID]\n");
        return 2;
    }
    const std::string defaultName = mode == "output" ? "OUT" : mode == "microphone" ? "MIC" : "RELAY";
    const std::string name = argc > 2 ? argv[2] : defaultName;
    const int32_t id = argc > 3 ? std::atoi(argv[3]) : 1;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    TIpcEndpoint endpoint("TZM_" + name, [&](const TIpcMessage& message) -> int32_t {
        if (message.kind == TIpcKind::CopyData) {
            std::printf("data kind=%d value=%u size=%zu %s\n", static_cast<int16_t>(message.dwData >> 16),
                        message.dwData & 0xFFFF, message.data.size(), Printable(message.data).c_str());
            return 1;
        }
        if (message.msg == PeerCommand && message.lParam == Probe)
            return id;
        const int command = static_cast<int16_t>(static_cast<uint32_t>(message.lParam) >> 16);
        const int value = message.lParam & 0xFFFF;
        if (mode == "microphone" && command == 2)
            std::printf("mute\n");
        else if (mode == "microphone" && command == 3)
            std::printf("unmute\n");
        else
            std::printf("command %d value %d\n", command, value);
        return 0;
    });
    std::printf("ready %u\n", endpoint.Handle());

    int64_t nextBlock = NowMs() + 1000;
    int count = 0;
    for (;;) {
        endpoint.Serve(100);
        if (mode != "relay" || NowMs() < nextBlock)
            continue;
        nextBlock = NowMs() + 1000;
        for (TIpcHandle studio : IpcFindWindows("TZMStudio_Main")) {
            const std::string title = "Relay title " + std::to_string(++count);
            endpoint.SendCopyData(studio, (1u << 16) | 0, title.data(), title.size(), 1000);
            const std::vector<uint8_t> silence(4096, 0);
            endpoint.SendCopyData(studio, 0, silence.data(), silence.size(), 1000);
        }
    }
}
