#pragma once

// A messaging peer in a process of its own, for benchmarks that measure a real round trip
// between two processes: the child serves its endpoint until it is killed, which happens when
// this object goes, so no peer outlives the run that started it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/ipc/IpcEndpoint.h"

class ForkedEndpoint {
public:
    // The answer is given the child's own endpoint, so it can send lines back on its own.
    using Answer = std::function<int32_t(TIpcEndpoint&, const TIpcMessage&)>;

    ForkedEndpoint(const std::string& className, Answer answer)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            std::unique_ptr<TIpcEndpoint> endpoint;
            endpoint = std::make_unique<TIpcEndpoint>(
                className, [&endpoint, &answer](const TIpcMessage& message) { return answer(*endpoint, message); });
            const TIpcHandle handle = endpoint->Handle();
            if (::write(fds[1], &handle, sizeof(handle)) != sizeof(handle))
                ::_exit(1);
            for (;;)
                endpoint->Serve(1000);
        }
        if (::read(fds[0], &handle_, sizeof(handle_)) != sizeof(handle_))
            std::abort();
        ::close(fds[0]);
        ::close(fds[1]);
    }
    ~ForkedEndpoint()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ForkedEndpoint(const ForkedEndpoint&) = delete;
    ForkedEndpoint& operator=(const ForkedEndpoint&) = delete;

    TIpcHandle Handle() const { return handle_; }

private:
    pid_t pid_ = -1;
    TIpcHandle handle_ = 0;
};
