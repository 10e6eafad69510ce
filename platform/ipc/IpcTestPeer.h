#pragma once

// For tests: a peer endpoint in a process of its own (forked), serving until it is stopped.

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/IpcEndpoint.h"

// The time-out of a request whose answer is due from a live peer: long enough for a loaded
// machine to run the peer, so that only a peer that hangs runs out of it.
inline constexpr int IpcAnswerDueMs = 60000;

// Serves the endpoint until `done`; false after half a minute, which only a test that would
// hang reaches.
inline bool ServeUntil(TIpcEndpoint& endpoint, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        endpoint.Serve(10);
    }
    return true;
}

// A peer in a process of its own: it creates its endpoint, tells the parent its handle
// through a pipe and serves until it is killed.
class ChildPeer {
public:
    using Setup = std::function<void(TIpcEndpoint&)>;
    ChildPeer(const std::string& className, TIpcEndpoint::Handler handler, Setup setup = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            try {
                TIpcEndpoint endpoint(className, std::move(handler));
                const TIpcHandle handle = endpoint.Handle();
                if (::write(fds[1], &handle, sizeof(handle)) != sizeof(handle))
                    ::_exit(1);
                if (setup)
                    setup(endpoint);
                for (;;)
                    endpoint.Serve(100);
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(fds[1]);
        if (::read(fds[0], &handle, sizeof(handle)) != static_cast<ssize_t>(sizeof(handle)))
            handle = 0;
        ::close(fds[0]);
    }
    ~ChildPeer() { Stop(); }
    void Stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    // Waits until the peer ends by itself.
    void WaitForExit()
    {
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    void Pause() { ::kill(pid_, SIGSTOP); }
    void Resume() { ::kill(pid_, SIGCONT); }
    TIpcHandle handle = 0;

private:
    pid_t pid_ = -1;
};

// A peer in a process of its own that answers by `handler` and, after answering a message for
// which `tells` holds, writes a byte to the pipe `toldFd`: once the byte can be read, that answer
// and every answer before it on the same connection wait in the asker's socket.
inline std::unique_ptr<ChildPeer> TellingChildPeer(const std::string& className,
                                                   TIpcEndpoint::Handler handler,
                                                   std::function<bool(const TIpcMessage&)> tells,
                                                   int toldFd)
{
    const auto answered = std::make_shared<bool>(false);
    return std::make_unique<ChildPeer>(
        className,
        [handler = std::move(handler), tells = std::move(tells),
         answered](const TIpcMessage& message) {
            *answered = *answered || tells(message);
            return handler(message);
        },
        [answered, toldFd](TIpcEndpoint& endpoint) {
            for (;;) {
                endpoint.Serve(100);
                if (std::exchange(*answered, false) && ::write(toldFd, "x", 1) != 1)
                    ::_exit(1);
            }
        });
}

// A process of its own, ended when this goes.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<void()>& body)
    {
        pid_ = ::fork();
        if (pid_ == 0) {
            body();
            ::_exit(0);
        }
    }
    ~ChildProcess()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// A window of the class that takes every frame and never answers: its socket in the folder,
// bound by a process of its own. `frames` (when given) gets a byte for each frame taken. Back
// once the socket takes connections (a socket that is bound but does not listen yet refuses
// them, as a window that is gone does).
inline std::unique_ptr<ChildProcess> SilentWindow(const std::string& className, int frames = -1)
{
    const std::string folder = IpcFolder();
    int ready[2];
    if (::pipe(ready) != 0)
        throw std::runtime_error("pipe");
    auto child = std::make_unique<ChildProcess>([folder, className, frames, ready] {
        ::close(ready[0]);
        const uint32_t handle = (static_cast<uint32_t>(::getpid()) & 0x3FFFFF) << 10 | 1;
        const TIpcAddress address(folder, className + "." + std::to_string(handle));
        const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
        if (::bind(listener, address.get(), address.size()) != 0 || ::listen(listener, 16) != 0 ||
            ::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        ::close(ready[1]);
        std::vector<pollfd> items{{listener, POLLIN, 0}};
        std::vector<uint8_t> frame(1 << 17);
        for (;;) {
            if (::poll(items.data(), items.size(), -1) <= 0)
                continue;
            for (size_t i = 1; i < items.size(); ++i)
                if (items[i].revents &&
                    ::recv(items[i].fd, frame.data(), frame.size(), MSG_DONTWAIT) > 0 &&
                    frames >= 0 && ::write(frames, "f", 1) != 1)
                    ::_exit(1);
            if (items[0].revents)
                items.push_back({::accept(listener, nullptr, nullptr), POLLIN, 0});
        }
    });
    // The child's word that it listens, or the end of the pipe when it failed; a minute at most,
    // which only a test that would hang reaches.
    ::close(ready[1]);
    pollfd said{ready[0], POLLIN, 0};
    char mark = 0;
    const bool listens = ::poll(&said, 1, 60000) == 1 && ::read(ready[0], &mark, 1) == 1;
    ::close(ready[0]);
    if (!listens)
        throw std::runtime_error("the silent window did not start");
    return child;
}

// A frame as a hostile program writes it: the kind, then little-endian words (sequence number,
// sender, and the kind's own fields).
inline std::vector<uint8_t> RawFrame(TIpcKind kind, std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> frame{static_cast<uint8_t>(kind), 0, 0, 0};
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i)
            frame.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return frame;
}

// A bare connection to an endpoint's socket, past every check of the sending side; -1 when
// it cannot be made.
inline int RawConnectTo(TIpcHandle target, const std::string& targetClass)
{
    const TIpcAddress address(IpcFolder(), targetClass + "." + std::to_string(target));
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, address.get(), address.size()) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A program that keeps sending messages to the target and never reads an answer.
inline std::unique_ptr<ChildProcess> DeafSender(TIpcHandle target, const std::string& targetClass)
{
    return std::make_unique<ChildProcess>([target, targetClass] {
        TIpcEndpoint own("TZM_DEAF", nullptr);
        const int fd = RawConnectTo(target, targetClass);
        for (uint32_t sequence = 1;; ++sequence) {
            const std::vector<uint8_t> frame =
                RawFrame(TIpcKind::Send, {sequence, own.Handle(), 2102u, 0u});
            if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
                static_cast<ssize_t>(frame.size()))
                ::pause();
        }
    });
}
