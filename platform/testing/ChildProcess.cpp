#include "platform/testing/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/rtl/UniqueFd.h"

bool RunInChildProcess(const std::function<bool()>& work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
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

std::string OutputOfChildProcess(const std::function<std::string()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    UniqueFd fromChild(fds[0]), toParent(fds[1]);
    const pid_t pid = ::fork();
    if (pid < 0)
        return {};
    if (pid == 0) {
        fromChild.reset();
        std::string text;
        try {
            text = work();
        } catch (...) {
            text.clear();
        }
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(toParent.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno != EINTR)
                break;
            if (n > 0)
                done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    toParent.reset();
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fromChild.get(), buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}
