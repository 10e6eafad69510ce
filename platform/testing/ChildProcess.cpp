#include "platform/testing/ChildProcess.h"

#include <signal.h>
#include <sys/resource.h>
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
            prepare();
            text = work();
        } catch (const std::exception& error) {
            text = failed(&error);
        } catch (...) {
            text = failed(nullptr);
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
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fromChild.get(), buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
        if (n > 0)
            end.text.append(buffer, static_cast<size_t>(n));
    }
    ::waitpid(pid, &end.status, 0);
    return end;
}

// The address space the process has now.
uint64_t AddressSpaceBytes()
{
    uint64_t pages = 0;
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
            limit.rlim_cur = std::min<rlim_t>(AddressSpaceBytes() + memoryBytes, limit.rlim_max);
            ::setrlimit(RLIMIT_AS, &limit);
            ::alarm(seconds);
        },
        work,
        [](const std::exception* error) {
            return "threw: " + std::string(error ? error->what() : "an exception of no known kind");
        });
    if (WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGALRM)
        return "hung";
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0)
        return "died";
    return end.text;
}
