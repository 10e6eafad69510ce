#include "platform/testing/ChildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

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
