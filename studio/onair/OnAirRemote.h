#pragma once

// Commands of the remote-control link for the on-air panel (group "S"), the hour playlist
// (group "P") and the hour clock (group "H"). A command is carried out only when the link
// vouches that it came from the authenticated remote-control module; a path in a command
// must lie inside the station's media folders.

#include <cstdint>
#include <string>

#include <vector>

class TAirBlockQueue;
struct TAirBlock;
struct TOnAirSettings;
class THourClock;
class TOnAirHost;
class TOnAirPanel;
class TZMPlayer;

// Who sent a command line, as the peer messaging layer knows it.
class TRemoteSender {
public:
    virtual ~TRemoteSender() = default;
    // True only for the remote-control module whose peer the messaging layer authenticated.
    virtual bool IsAuthenticatedRemoteControl() const = 0;
};

// The fields of a block's playlist line for the remote-control server: the block part (kind
// word, names, length) and, for blocks that play one element, that element's part; each
// field its letter and value closed by a tab, left out when empty or 0.
std::string RemotePlaylistFields(const TAirBlock& block, const TOnAirSettings& settings);

class TOnAirRemote {
public:
    TOnAirRemote(TOnAirHost& host, TAirBlockQueue& queue, TOnAirPanel& panel, THourClock& clock, TZMPlayer& player);

    // Each answers whether the command was carried out.
    bool ReceiveS(const TRemoteSender& sender, char letter, const std::string& text);
    bool ReceiveP(const TRemoteSender& sender, char letter, const std::string& text);
    bool ReceiveH(const TRemoteSender& sender, char letter, const std::string& text);

    // The queued blocks as playlist lines, after every rebuild of the view.
    void SendPlayList();
    // At most every 250 ms: the time left to each timed advertising, information or
    // emergency block's start.
    void SendCountDown();

private:
    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    TOnAirPanel& panel_;
    THourClock& clock_;
    TZMPlayer& player_;
    uint64_t nextCountDown_ = 0;
};
