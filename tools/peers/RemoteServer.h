#pragma once

// A stand-in for the outside remote-control server: it listens on TCP, greets each client,
// checks its login against its own user list, passes the command lines of clients with the
// editor right on to the studio and relays the studio's state lines to every client. Lines
// are code page 1251 bytes, as on the wire. One thread serves it; the calls below may come
// from another thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/UniqueFd.h"

struct TRemoteServerUser {
    std::string Name;
    std::string Password;
    uint8_t Rights = 0;
};

class TRemoteServer {
public:
    // The key word must be the office's (the product ini's [Remote] KeyWord).
    explicit TRemoteServer(std::string keyWord, std::vector<TRemoteServerUser> users);
    ~TRemoteServer();
    TRemoteServer(const TRemoteServer&) = delete;
    TRemoteServer& operator=(const TRemoteServer&) = delete;

    // Listens on the loopback address (or every address); port 0 picks a free one. Returns the
    // port; throws std::runtime_error when it cannot listen.
    uint16_t Listen(uint16_t port, bool everyAddress = false);
    // One round: accepts, reads, answers, writes; waits up to `timeoutMs` for something to do.
    void Serve(int timeoutMs);

    // Command lines for the studio, one at a time, without line end.
    std::function<void(const std::string& line)> ToStudio;
    // State lines from the studio (lines separated by CR or LF).
    void FromStudio(std::string_view block);
    // The studio said good-bye or is gone: its state is dropped, so that no client (also one
    // that logs in later) is shown a studio on air, and the clients online get a status word
    // without its "works" bit, which switches their view to the studio being offline.
    void StudioLeft();

    // For trying faults: bytes sent to a new client before its greeting, bytes sent now to
    // every logged-in client, and a server that stops reading and answering.
    void SetBeforeGreeting(std::string bytes);
    void SendRaw(const std::string& bytes);
    void SetAnswering(bool answering);
    // Closes every client connection.
    void DropClients();
    size_t OnlineCount();

private:
    struct TClient;
    void Accept();
    bool ReadFrom(TClient& client);
    void HandleLine(TClient& client, const std::string& line);
    void Login(TClient& client, const std::string& line);
    void UserCommand(TClient& client, const std::string& line);
    void Send(TClient& client, const std::string& line);
    void Flush(TClient& client);
    void SendUserList(TClient& client);
    TRemoteServerUser* FindUser(std::string_view name);
    TClient* FindOnline(std::string_view name);

    std::recursive_mutex mutex_;
    std::string keyWord_;
    std::vector<TRemoteServerUser> users_;
    UniqueFd listen_;
    std::vector<std::unique_ptr<TClient>> clients_;
    std::string beforeGreeting_;
    bool answering_ = true;
    // The studio's last state: a line per two-letter key, and the live list in order.
    std::vector<std::string> state_;
    std::vector<std::string> list_;
};
