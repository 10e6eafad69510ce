#pragma once

// Commands of the remote-control link for the on-air panel (group "S"), the hour playlist
// (group "P") and the hour clock (group "H"). A command is carried out only when the link
// vouches that it came from the authenticated remote-control module; a path in a command
// must lie inside the station's media folders.

#include <string>

class TAirBlockQueue;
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

class TOnAirRemote {
public:
    TOnAirRemote(TOnAirHost& host, TAirBlockQueue& queue, TOnAirPanel& panel, THourClock& clock, TZMPlayer& player);

    // Each answers whether the command was carried out.
    bool ReceiveS(const TRemoteSender& sender, char letter, const std::string& text);
    bool ReceiveP(const TRemoteSender& sender, char letter, const std::string& text);
    bool ReceiveH(const TRemoteSender& sender, char letter, const std::string& text);

private:
    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    TOnAirPanel& panel_;
    THourClock& clock_;
    TZMPlayer& player_;
};
