#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/UniqueFd.h"

// Runs `work` in a forked child process, as another program on the same machine would run it,
// and waits for the child to end: how tests show what a second workplace's save does between
// this process's reading and writing. True when `work` returned true; false when it returned
// false, threw or the child died.
bool RunInChildProcess(const std::function<bool()>& work);

// Runs `work` in a forked child process, as RunInChildProcess does, and gives the text it
// returned: how tests learn what a second workplace saw. Empty when `work` threw or the child
// died.
std::string OutputOfChildProcess(const std::function<std::string()>& work);

// Runs `work` in a forked child process as OutputOfChildProcess does, the child's address space
// let grow by `memoryBytes` past what it has at the fork, and a watchdog that kills the child
// after `seconds`: how tests show that work ends, in bounded memory, on input that could make it
// wait for ever or take all memory. The bound is for a child that hangs, never a measure of speed:
// give a minute or more. Gives the text `work` returned, else how the child ended: "hung" when
// the watchdog killed it, "threw: " and what for an exception, "died" for any other end.
std::string OutputOfBoundedChild(const std::function<std::string()>& work, unsigned seconds,
                                 uint64_t memoryBytes);

// The child's side of a TalkingChild: single bytes to and from the test.
class ChildTalk {
public:
    explicit ChildTalk(int socket) : socket_(socket) {}
    void Tell(char signal);
    // Waits for the test's next byte; '\0' once the test has closed its side or gone.
    char Hear();
    // Whether the test has said something (or closed its side), without waiting or taking it.
    bool Heard();

private:
    int socket_;
};

// A child process working beside the test, as another program of the station does, that the
// test talks with in single bytes: handshakes instead of spans of time. The
// child runs `work`; what it returns is the child's answer (Finish).
class TalkingChild {
public:
    explicit TalkingChild(const std::function<std::string(ChildTalk&)>& work);
    // A child still running is killed and waited for.
    ~TalkingChild();
    TalkingChild(const TalkingChild&) = delete;
    TalkingChild& operator=(const TalkingChild&) = delete;

    void Tell(char signal);
    // Waits for the child's next byte; '\0' when the child ended without saying more.
    char Hear();
    // Closes the test's side (the child hears '\0'), waits for the child's end and gives what
    // `work` returned; "threw: " and what for an exception, "died" for any other end.
    std::string Finish();
    // Kills the child with SIGKILL, as a program is killed, and waits for its end.
    void Kill();

private:
    pid_t pid_ = -1;
    UniqueFd talk_;
    UniqueFd answer_;
};
