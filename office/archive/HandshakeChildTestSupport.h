#pragma once

// For tests: another process (a fork, as another workplace) that runs `work` and talks with the
// test a byte at a time, so that each side waits for the other's step, never for time. Each
// side tells the other and hears from it through its own object.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

class HandshakeChild {
public:
    // Runs `work` in the child; what it returns is the child's exit status.
    explicit HandshakeChild(const std::function<int(HandshakeChild& self)>& work)
    {
        int toChild[2], toTest[2];
        if (::pipe(toChild) != 0 || ::pipe(toTest) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);
            ::close(toTest[0]);
            in_ = toChild[0];
            out_ = toTest[1];
            int status = 1;
            try {
                status = work(*this);
            } catch (...) {}
            ::_exit(status);
        }
        ::close(toChild[0]);
        ::close(toTest[1]);
        in_ = toTest[0];
        out_ = toChild[1];
    }
    ~HandshakeChild() { Wait(); }
    HandshakeChild(const HandshakeChild&) = delete;
    HandshakeChild& operator=(const HandshakeChild&) = delete;

    bool Tell(char byte) { return out_ >= 0 && ::write(out_, &byte, 1) == 1; }
    // The other side's next byte; nullopt once it has ended (or closed its end).
    std::optional<char> Hear()
    {
        char byte = 0;
        if (in_ < 0 || ::read(in_, &byte, 1) != 1)
            return std::nullopt;
        return byte;
    }
    // Whether a byte of the other side waits to be heard.
    bool Waiting()
    {
        pollfd ready{in_, POLLIN, 0};
        return in_ >= 0 && ::poll(&ready, 1, 0) == 1;
    }
    // The test's side: ends the talk (a child still waiting hears nothing more) and waits for
    // the child; its exit status, or -1 when it did not exit normally.
    int Wait()
    {
        for (int* fd : {&out_, &in_}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        if (pid_ <= 0)
            return -1;
        int status = 0;
        const bool ended = ::waitpid(pid_, &status, 0) == pid_;
        pid_ = -1;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
};
