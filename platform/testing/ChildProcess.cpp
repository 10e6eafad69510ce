/*
 * Runs a callable in a forked copy of the calling process and brings its result back as an exit
 * status or as text through a pipe. For the one-shot text calls, RunChild has the child write its
 * text and exit while the parent reads to the pipe's end and then reaps it. TalkingChild adds a
 * socket pair for single bytes both ways while the work runs, and keeps a separate pipe for the
 * final answer. The end of a pipe means that its writers are gone, so parent and child close the
 * ends they do not use right after the fork.
 */
#include "platform/testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>

#include "platform/rtl/UniqueFd.h"

bool RunInChildProcess(const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Stays false when `work` throws, so a throw and a false result both exit with 1. _exit
        // skips the exit handlers and stdio buffers copied from the parent.
        bool done = false;
        try {
            done = work();
        } catch (...) {}
        ::_exit(done ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

void WriteAll(int fd, const std::string& text)
{
    // write may take only part of the text: if 4096 of 10000 bytes go, the next call starts at
    // byte 4096. An interrupted call leaves `done` as it was and is repeated.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR)
            return;
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

// Everything `fd` gives until its end.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            return text;
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
}

// One byte over a socket of a TalkingChild; no signal when the other side has gone.
void SendByte(int fd, char byte)
{
    while (::send(fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {}
}

// The next byte from the socket; '\0' at its end.
char ReceiveByte(int fd)
{
    char byte = 0;
    for (;;) {
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        if (n == 1)
            return byte;
        // An error other than an interruption counts as the end, so a '\0' that was really sent
        // cannot be told from a closed socket.
        if (n == 0 || errno != EINTR)
            return '\0';
    }
}

struct ChildEnd {
    std::string text;
    int status = 0;
};

// Forks a child that runs `prepare`, then `work`, and hands back what `work` gave, or what
// `failed` says of the exception it threw.
ChildEnd RunChild(const std::function<void()>& prepare, const std::function<std::string()>& work,
                  const std::function<std::string(const std::exception*)>& failed)
{
    ChildEnd end;
    int fds[2];
    if (::pipe(fds) != 0)
        return end;
    UniqueFd fromChild(fds[0]), toParent(fds[1]);
    const pid_t pid = ::fork();
    if (pid < 0)
        return end;
    if (pid == 0) {
        fromChild.reset();
        std::string text;
        try {
            // Inside the try, so that an exception from `prepare` is reported through `failed`
            // too.
            prepare();
            text = work();
        } catch (const std::exception& error) {
            text = failed(&error);
        } catch (...) {
            text = failed(nullptr);
        }
        WriteAll(toParent.get(), text);
        ::_exit(0);
    }
    // The parent's own copy of the write end would keep the pipe open, and ReadAll would never see
    // its end.
    toParent.reset();
    // Read before waiting: a child whose text is larger than the pipe holds blocks in write until
    // someone reads, and would never exit.
    end.text = ReadAll(fromChild.get());
    ::waitpid(pid, &end.status, 0);
    return end;
}

// The address space the process has now.
uint64_t AddressSpaceBytes()
{
    uint64_t pages = 0;
    // The first number in statm is the total program size, counted in pages.
    std::ifstream("/proc/self/statm") >> pages;
    return pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::string OutputOfChildProcess(const std::function<std::string()>& work)
{
    return RunChild([] {}, work, [](const std::exception*) { return std::string(); }).text;
}

std::string OutputOfBoundedChild(const std::function<std::string()>& work, unsigned seconds,
                                 uint64_t memoryBytes)
{
    const ChildEnd end = RunChild(
        [seconds, memoryBytes] {
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            // Only the soft limit moves, and never above the hard one: 200 MB in use plus 100 MB
            // allowed gives 300 MB, or the hard limit if that is lower.
            limit.rlim_cur = std::min<rlim_t>(AddressSpaceBytes() + memoryBytes, limit.rlim_max);
            ::setrlimit(RLIMIT_AS, &limit);
            ::alarm(seconds);
        },
        work,
        [](const std::exception* error) {
            return "threw: " + std::string(error ? error->what() : "an exception of no known kind");
        });
    // SIGALRM, unless handled, ends the process, so death by this signal means the alarm set
    // before `work` ran out.
    if (WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGALRM)
        return "hung";
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
        return "died";
    return end.text;
}

void ChildTalk::Tell(char signal)
{
    SendByte(socket_, signal);
}

char ChildTalk::Hear()
{
    return ReceiveByte(socket_);
}

bool ChildTalk::Heard()
{
    // A timeout of 0 makes poll return at once, and the byte stays in the socket for Hear.
    pollfd ready{socket_, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

TalkingChild::TalkingChild(const std::function<std::string(ChildTalk&)>& work)
{
    int talk[2], answer[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, talk) != 0)
        return;
    UniqueFd ours(talk[0]), theirs(talk[1]);
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return;
    UniqueFd answerRead(answer[0]), answerWrite(answer[1]);
    pid_ = ::fork();
    if (pid_ < 0)
        return;
    if (pid_ == 0) {
        // While the child held a copy of the test's end, its Hear would not see the end of the
        // socket if the test process died.
        ours.reset();
        answerRead.reset();
        ChildTalk side(theirs.get());
        std::string text;
        int status = 0;
        try {
            text = work(side);
        } catch (const std::exception& error) {
            text = std::string("threw: ") + error.what();
            status = 1;
        } catch (...) {
            text = "threw: an exception of no known kind";
            status = 1;
        }
        WriteAll(answerWrite.get(), text);
        ::_exit(status);
    }
    // With the child's ends closed here, a child that died ends the test's reads.
    talk_ = std::move(ours);
    // Set only after a successful fork; the early returns leave both descriptors empty and `pid_`
    // not positive, which Finish answers with "died".
    answer_ = std::move(answerRead);
}

TalkingChild::~TalkingChild()
{
    Kill();
}

void TalkingChild::Kill()
{
    // The guard matters: kill with -1 would signal every process this one may signal. Resetting
    // `pid_` makes a second call do nothing.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

void TalkingChild::Tell(char signal)
{
    SendByte(talk_.get(), signal);
}

char TalkingChild::Hear()
{
    return ReceiveByte(talk_.get());
}

std::string TalkingChild::Finish()
{
    if (pid_ <= 0)
        return "died";
    ::shutdown(talk_.get(), SHUT_WR);
    const std::string text = ReadAll(answer_.get());
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_;
    // The child has been waited for, so its number may be reused; the destructor must not kill it.
    pid_ = -1;
    const bool threw = text.rfind("threw: ", 0) == 0;
    // Status 1 with a text starting "threw: " is a reported exception and is passed on; a non-zero
    // status with other text is "died".
    if (!ended || !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !threw))
        return "died";
    return text;
}
