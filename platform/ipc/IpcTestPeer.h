#pragma once

// For tests: a peer endpoint in a process of its own (forked), serving until it is stopped.

#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/ipc/IpcEndpoint.h"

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

