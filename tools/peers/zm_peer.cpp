// A stand-in for the outside modules the studio talks to, one per run:
//
//   zm-peer output [NAME] [ID]      an output module "TZM_NAME" (default OUT, id 1) that prints
//                                   every command and data block it receives
//   zm-peer microphone [NAME] [ID]  a microphone module (default MIC, id 1): prints mute and unmute
//   zm-peer relay [NAME] [ID]       a relay source (default RELAY, id 1): answers the probe and,
//                                   once a second, sends the studio a title and an audio block
//   zm-peer relay NAME ID SCRIPT SAMPLE[,SAMPLE...] SECONDS
//                                   a relay source that sends a programme as it plays: a quiet
//                                   440 Hz tone in blocks of 100 ms at 44100 Hz stereo, with the
//                                   cue of the detector script's samples by turns, one every
//                                   SECONDS seconds, and with each cue block data naming the
//                                   part that follows ("Relay - Part N", SECONDS long)
//   zm-peer remote [PORT] [ID] [USER:PASSWORD:RIGHTS ...]
//                                   the remote-control server (default port 12345, id 1) with
//                                   the users given: an output module "TZM_REMOTE" that relays
//                                   the studio's state lines to its TCP clients on the loopback
//                                   address and their command
//                                   lines to the studio; the password key word is the
//                                   environment's ZM_REMOTE_KEYWORD, else "ZMLink"
//
// Lines go to standard output, one per message, so that tests and people can follow them.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/IpcEndpoint.h"
#include "shared/detector/CueTones.h"
#include "tools/peers/RemoteServer.h"

#include <cmath>
#include <numbers>

namespace {

constexpr uint32_t PeerCommand = 2102;
constexpr int32_t Probe = (32767 << 16) | 32767;
constexpr int32_t GoodBye = (32767 << 16) | 2;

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

constexpr int ProgrammeRate = 44100;
constexpr int ProgrammeBlockFrames = ProgrammeRate / 10;

// One 100 ms audio block of the programme: the 22-byte header (rate, channels, bits, levels
// in dB), then the frames from `at` of the programme, which repeats.
std::vector<uint8_t> ProgrammeBlock(const std::vector<int16_t>& programme, size_t& at)
{
    std::vector<uint8_t> block(22);
    const uint32_t rate = ProgrammeRate;
    std::memcpy(block.data(), &rate, 4);
    block[4] = 2;
    block[5] = 16;
    int peak = 1;
    std::vector<int16_t> frames(ProgrammeBlockFrames * 2);
    for (int16_t& v : frames) {
        v = programme[at];
        at = (at + 1) % programme.size();
        peak = std::max(peak, std::abs(int(v)));
    }
    const double level = 20 * std::log10(peak / 32768.0);
    std::memcpy(block.data() + 6, &level, 8);
    std::memcpy(block.data() + 14, &level, 8);
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames.data());
    block.insert(block.end(), bytes, bytes + frames.size() * 2);
    return block;
}

// The programme: for each of the comma-separated samples `seconds` of the quiet tone with the
// sample's cue at its start; empty when the script does not load or lacks one of them.
std::vector<int16_t> Programme(const std::string& script, const std::string& samples, int seconds)
{
    TDetectorDSF dsf;
    if (dsf.Load(script) != dsfLoaded)
        return {};
    const size_t part = size_t(std::max(seconds, 1)) * ProgrammeRate * 2;
    std::vector<int16_t> programme;
    size_t from = 0;
    while (from <= samples.size()) {
        size_t comma = samples.find(',', from);
        if (comma == std::string::npos)
            comma = samples.size();
        const std::vector<int16_t> cue =
            MakeCueTones(dsf, samples.substr(from, comma - from), ProgrammeRate, 2, 0.5);
        if (cue.empty())
            return {};
        const size_t start = programme.size();
        programme.resize(start + part);
        for (size_t f = 0; f < part / 2; ++f) {
            const auto v = static_cast<int16_t>(
                3000 * std::sin(2 * std::numbers::pi * 440 * double(f) / ProgrammeRate));
            programme[start + 2 * f] = programme[start + 2 * f + 1] = v;
        }
        for (size_t i = 0; i < cue.size() && i < part; ++i)
            programme[start + i] =
                static_cast<int16_t>(std::clamp(programme[start + i] + cue[i], -32768, 32767));
        from = comma + 1;
    }
    return programme;
}

// Block data (kind 1, value 2): block kind, length in ms, then the text.
std::vector<uint8_t> BlockData(uint32_t lengthMs, const std::string& text)
{
    std::vector<uint8_t> data(5 + text.size());
    std::memcpy(data.data() + 1, &lengthMs, 4);
    std::copy(text.begin(), text.end(), data.begin() + 5);
    return data;
}

constexpr uint32_t RemoteLines = (256u << 16) | 256u;

// The users of the command line, "name:password:rights" each.
std::vector<TRemoteServerUser> RemoteUsers(int argc, char** argv)
{
    std::vector<TRemoteServerUser> users;
    for (int i = 4; i < argc; ++i) {
        const std::string text = argv[i];
        const size_t a = text.find(':');
        const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        users.push_back({text.substr(0, a), text.substr(a + 1, b - a - 1),
                         static_cast<uint8_t>(std::atoi(text.c_str() + b + 1))});
    }
    return users;
}

int RunRemote(int argc, char** argv)
{
    const auto port = static_cast<uint16_t>(argc > 2 ? std::atoi(argv[2]) : 12345);
    const int32_t id = argc > 3 ? std::atoi(argv[3]) : 1;
    const char* keyWord = std::getenv("ZM_REMOTE_KEYWORD");
    TRemoteServer server(keyWord && *keyWord ? keyWord : "ZMLink", RemoteUsers(argc, argv));
    // The studio whose lines are relayed; when it says good-bye, or its window is gone without
    // one (a studio killed), the clients are told that it is offline.
    std::optional<TIpcHandle> studio;
    TIpcEndpoint endpoint("TZM_REMOTE", [&](const TIpcMessage& message) -> int32_t {
        if (message.kind == TIpcKind::CopyData && message.dwData == RemoteLines) {
            studio = message.sender;
            server.FromStudio(std::string(message.data.begin(), message.data.end()));
            return 1;
        }
        if (message.msg == PeerCommand && message.lParam == GoodBye && studio == message.sender) {
            studio.reset();
            server.StudioLeft();
        }
        return message.msg == PeerCommand && message.lParam == Probe ? id : 0;
    });
    server.ToStudio = [&endpoint](const std::string& line) {
        const std::string block = line + "\r";
        for (TIpcHandle studio : IpcFindWindows("TZMStudio_Main"))
            endpoint.SendCopyDataAsync(studio, RemoteLines, block.data(), block.size(), 1000,
                                       [](std::optional<int32_t>) {});
        std::printf("command %s\n", line.c_str());
    };
    std::printf("ready %u port %u\n", endpoint.Handle(), server.Listen(port));
    int64_t nextLook = NowMs();
    for (;;) {
        endpoint.Serve(5);
        server.Serve(5);
        if (studio && NowMs() >= nextLook) {
            nextLook = NowMs() + 1000;
            const std::vector<TIpcHandle> studios = IpcFindWindows("TZMStudio_Main");
            if (std::find(studios.begin(), studios.end(), *studio) == studios.end()) {
                studio.reset();
                server.StudioLeft();
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "remote") {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return RunRemote(argc, argv);
    }
    if (mode != "output" && mode != "microphone" && mode != "relay") {
        std::fprintf(stderr,
                     "usage: zm-peer output|microphone|relay [NAME] [ID] | remote [PORT] [ID] "
                     "[USER:PASSWORD:RIGHTS ...]\n");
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
    std::vector<int16_t> programme;
    if (mode == "relay" && argc > 6) {
        programme = Programme(argv[4], argv[5], std::atoi(argv[6]));
        if (programme.empty()) {
            std::fprintf(stderr, "zm-peer: no sample %s in the script %s\n", argv[5], argv[4]);
            return 2;
        }
    }
    std::printf("ready %u\n", endpoint.Handle());
    size_t played = 0;
    int64_t nextAudio = NowMs();

    int64_t nextBlock = NowMs() + 1000;
    int count = 0;
    for (;;) {
        endpoint.Serve(programme.empty() ? 100 : 10);
        if (!programme.empty()) {
            // Blocks go out as the programme plays, one every 100 ms.
            const size_t part = size_t(std::max(std::atoi(argv[6]), 1)) * ProgrammeRate * 2;
            while (NowMs() >= nextAudio) {
                nextAudio += 100;
                const bool partStarts = played % part == 0;
                const int number = int(played / part) + 1;
                const std::vector<uint8_t> block = ProgrammeBlock(programme, played);
                for (TIpcHandle studio : IpcFindWindows("TZMStudio_Main")) {
                    if (partStarts) {
                        const std::vector<uint8_t> title =
                            BlockData(uint32_t(part / 2 * 1000 / ProgrammeRate),
                                      "Relay - Part " + std::to_string(number));
                        endpoint.SendCopyData(studio, (1u << 16) | 2, title.data(), title.size(),
                                              1000);
                    }
                    endpoint.SendCopyData(studio, 0, block.data(), block.size(), 1000);
                }
            }
            continue;
        }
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
