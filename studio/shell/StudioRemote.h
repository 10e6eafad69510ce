#pragma once

// The studio's state as short text lines for the remote-control server (an output module):
// all lines once after the server connects, then every 100 ms the lines that changed; the
// hour playlist as a second set of lines; and the command lines the server sends back,
// handed to the parts that carry them out.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TRemote {
public:
    using CommandHandler = std::function<void(char parameter, const std::string& text)>;
    // Hands one block of lines to the output modules; false when a module did not take it.
    using Sender = std::function<bool(const std::string& block)>;

    explicit TRemote(Sender sender);

    bool Connected = false;
    int16_t Countdown = -1;
    uint64_t NextSend = 0;
    uint16_t Status = 1;
    std::vector<std::string> StateLines;
    std::vector<std::string> PendingLines;
    std::vector<std::string> PlaylistLines;
    CommandHandler OnH, OnS, OnR, OnP;

    void Connect(const std::string& className);
    void Disconnect(const std::string& className);
    void Tick();
    void SetValue(const std::string& key, const std::optional<std::string>& value);
    void SetStatusBits(uint16_t bits, bool on);
    void BeginPlaylist(int count);
    void AddPlaylistLine(int number, char type, const std::string& fields);
    void EndPlaylist();
    void SetPlaylistField(int number, char type, const std::optional<std::string>& value, char letter);
    // True when the block went out to every module.
    bool SendLines(const std::vector<std::string>& lines);
    void Receive(int value, const uint8_t* data, size_t size);

private:
    Sender sender_;
};

extern std::unique_ptr<TRemote> Remote;
