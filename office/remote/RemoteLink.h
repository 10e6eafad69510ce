#pragma once

// The office's side of the remote-control link: login, and the cycle the workbench's timer
// runs (read what arrived, apply it, show it, send what the controls queued). The cycle never
// waits for the server: the host name is resolved off the window's thread, the login's
// connect, greeting and reply each go on over as many cycles as the server takes, up to their
// time-outs, one cycle hands over a bounded share of the commands queued (none while a share
// still waits for the server; the rest wait for later cycles, and a command beyond what may
// wait is refused), and one cycle reads and applies a bounded share of what arrived (by lines
// and by time), the rest waiting for the next cycles.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "office/remote/RemoteProtocol.h"
#include "platform/ipc/TcpClient.h"

enum TRemoteLinkState : uint8_t { rlOff = 0, rlConnectWanted = 1, rlOnline = 2 };
// Views of the frame: not connected, studio not working, work, administration.
enum TRemoteView : uint8_t { rvOffline = 0, rvStudioOff = 1, rvWork = 2, rvAdmin = 3 };

// Measured on the programs' clock (CurrentClock), as the cycle's share is.
struct TRemoteTimeouts {
    int ConnectMs = 10000;
    int ReadMs = 10000;
    // A server that takes none of our lines for this long is given up and disconnected (the
    // link does not say; the lines wait meanwhile without holding the user interface).
    int WriteMs = 2000;
    // Reconnect after the server closed an online link: first wait, doubled up to the last.
    int RetryFirstMs = 1000;
    int RetryMostMs = 30000;
};

// What one cycle takes on at most, so that a server flooding the link holds the window for a
// few milliseconds a cycle and the link's memory stays small: the bytes read, and the lines
// applied (lines read but not yet applied wait, and nothing more is read while a cycle's
// worth of them waits).
struct TRemoteLimits {
    size_t ReadBytesPerCycle = 64 * 1024;
    size_t LinesPerCycle = 2000;
    // Lines are applied for this long at most in one cycle (a line that resizes the list or
    // refills an item with long fields costs far more than a count-down): the workbench's
    // timer runs every 50 ms.
    int ApplyMs = 20;
    // Commands are converted and handed to the connection up to this many bytes a cycle, and
    // not while this many bytes of earlier ones wait for the server.
    size_t SendBytesPerCycle = 64 * 1024;
    // Commands waiting for their turn, in bytes at most: a server that takes nothing holds no
    // more of the user's commands than this, and one more is refused.
    size_t QueuedBytes = 1024 * 1024;
};

class TRemoteLink {
public:
    // The prompt for the credentials (AskRemoteConnection); given whether to force it.
    std::function<bool(bool force)> AskConnection;
    std::function<std::string()> ComputerName;
    // After the cycle applied received lines: the views whose flags are set are refreshed.
    std::function<void()> OnShow;
    // The server's card of a user (UG data).
    std::function<void(const std::string& data)> OnUserCard;
    // The view changes (login, the studio's status word, the end by the administrator).
    std::function<void()> OnView;

    TRemoteTimeouts Timeouts;
    TRemoteLimits Limits;
    uint8_t State = rlOff;
    uint8_t Rights = 0;
    uint8_t View = rvOffline;
    bool CtrlHeld = false;
    TRemoteState Data;
    std::deque<std::string> ReceiveQueue;

    const std::string& Status() const { return status_; }
    void SetStatus(const std::string& text);
    bool Connected() const { return socket_.Connected(); }
    // A login under way (connecting, or waiting for the greeting or the reply).
    bool LoggingIn() const { return login_ != TLoginStep::Idle; }
    bool MayEdit() const { return (Rights & RightEditor) != 0; }
    // Who resolves the server's host name (on a thread of its own).
    void SetResolver(TTcpResolver resolver) { socket_.Resolver = std::move(resolver); }
    // Bytes of sent lines the server has not taken yet.
    size_t Unsent() const { return socket_.Unsent(); }
    // Command lines queued and not yet handed to the connection, and their bytes.
    size_t QueuedLines() const { return sendQueue_.size(); }
    size_t QueuedBytes() const { return sendQueueBytes_; }

    // One cycle of the link at the tick value.
    void Timer(uint64_t tick);
    // Appends a command line; it leaves with the next cycles. False, and the status says so,
    // when the commands waiting already fill what may wait (the server takes none).
    bool Queue(std::string line);
    // Link state 0, disconnected, queues empty, view 0.
    void Close();
    // The view as wanted, given the connection and the studio's status word.
    void SetView(uint8_t wanted);

private:
    enum class TLoginStep : uint8_t { Idle, Connecting, Greeting, Reply };

    void Login();
    void LoginStep();
    std::optional<std::string> ReadLoginAnswer(bool greeting);
    void LoginRefused(const std::string& message);
    void LoginFailed(const std::string& error);
    void LoginEnd(bool online);
    void Lost();
    void Receive();
    void ExecuteReceived();
    void SendQueued();
    void DropQueued();
    // Hands over what the server takes of the lines to send; a stalled or failed link is
    // disconnected and shown offline.
    void Flush(std::string_view more);
    void EndedByAdmin();

    TTcpClient socket_;
    TLoginStep login_ = TLoginStep::Idle;
    // The login step's time-out on the programs' clock (real time in the program).
    uint64_t loginUntil_ = 0;
    std::string loginHost_;
    int loginPort_ = 0;
    std::string computer_;
    TRemoteLineReader reader_;
    std::vector<std::string> pendingLines_;
    std::deque<std::string> sendQueue_;
    size_t sendQueueBytes_ = 0;
    std::string status_;
    uint64_t tick_ = 0;
    uint64_t statusExpiry_ = 0;
    bool statusExpires_ = false;
    // A reconnect after the server closed the link: no prompt, and not before retryAt_.
    bool retrying_ = false;
    uint64_t retryAt_ = 0;
    int retryDelayMs_ = 0;
};

std::string LocalComputerName();
