#pragma once

// Test helper: the stand-in remote-control server on a loopback port, served by a thread of
// its own while the test drives the office's link on the test's thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "office/remote/RemoteLink.h"
#include "office/remote/RemoteSettings.h"
#include "tools/peers/RemoteServer.h"

class RemoteTestServer {
public:
    explicit RemoteTestServer(std::vector<TRemoteServerUser> users)
        : server("ZMLink", std::move(users))
    {
        port = server.Listen(0);
        server.ToStudio = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            commands_.push_back(line);
        };
        thread_ = std::thread([this] {
            while (!stop_)
                server.Serve(5);
        });
    }
    ~RemoteTestServer()
    {
        stop_ = true;
        thread_.join();
    }
    RemoteTestServer(const RemoteTestServer&) = delete;
    RemoteTestServer& operator=(const RemoteTestServer&) = delete;

    std::vector<std::string> Commands()
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }

    // The link's settings for this server, with the given user.
    void Point(const std::string& user, const std::string& password) const
    {
        RemoteSettings = TRemoteSettings{};
        RemoteSettings.IP = "127.0.0.1";
        RemoteSettings.Port = port;
        RemoteSettings.User = user;
        RemoteSettings.Pass = password;
    }

    TRemoteServer server;
    uint16_t port = 0;

private:
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Runs the link's cycle every few milliseconds of real time until `done` or the time is up
// (by default only what ends a test that would hang: a loaded machine may run the server late).
inline bool RunLinkUntil(TRemoteLink& link, const std::function<bool()>& done,
                         int timeoutMs = 30000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint64_t tick = 1000;
    while (std::chrono::steady_clock::now() < until) {
        link.Timer(tick);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        tick += 2;
    }
    return false;
}

// A link that logs in with the settings as they are, without a prompt.
inline void PrepareLink(TRemoteLink& link)
{
    link.AskConnection = [](bool) { return true; };
    link.ComputerName = [] { return std::string("office-test"); };
    link.Timeouts.ReadMs = 1000;
    link.Timeouts.ConnectMs = 1000;
}

// Starts a login and runs the link's cycle until the login has ended, one way or the other.
inline void RunLogin(TRemoteLink& link)
{
    link.State = rlConnectWanted;
    link.Timer(1000);
    RunLinkUntil(link, [&] { return !link.LoggingIn(); });
}
