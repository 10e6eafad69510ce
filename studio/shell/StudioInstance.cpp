#include "studio/shell/StudioInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/IpcEndpoint.h"
#include "platform/rtl/PrivateFolder.h"

namespace fs = std::filesystem;

fs::path UserRuntimeFolder()
{
    try {
        return PrivateUserFolder("zelmora");
    } catch (const std::exception&) {
        return {};
    }
}

std::string StudioStartProblem()
{
    return IpcFolderProblem().value_or("");
}

TStudioInstance::TStudioInstance(const std::string& name)
{
    const fs::path folder = UserRuntimeFolder();
    if (folder.empty()) {
        failure_ = "the runtime folder is not the user's own";
        return;
    }
    const fs::path file = folder / (name + ".lock");
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        failure_ = file.string() + ": " + std::strerror(errno);
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            failure_ = file.string() + ": " + std::strerror(errno);
        return;
    }
    fd_ = std::move(fd);
}
