/*
 * Lets one studio run per user by holding a lock on a file in the user's runtime folder. Success
 * rests on fd_ alone: it is filled only once the lock is held, and closing it frees the lock.
 */
#include "studio/shell/StudioInstance.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ipc/IpcEndpoint.h"
#include "platform/rtl/PrivateFolder.h"
#include "shared/ErrorReport.h"

namespace fs = std::filesystem;

std::string StudioStartProblem()
{
    return IpcFolderProblem().value_or("");
}

TStudioInstance::TStudioInstance(const std::string& name)
{
    fs::path folder;
    try {
        folder = PrivateUserFolder("zelmora");
    } catch (const std::exception& refused) {
        // The message names the folder and why it is refused, so staff can mend it.
        failure_ = refused.what();
        return;
    }
    const fs::path file = folder / (name + ".lock");
    // A link in place of the file is refused, and programs started later do not inherit the
    // descriptor, which would keep the lock alive.
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        failure_ = file.string() + ": " + FileErrorCauseText(errno, file.filename().string());
        return;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means another instance holds the lock; the failure text then stays empty.
        if (errno != EWOULDBLOCK)
            failure_ = file.string() + ": " + FileErrorCauseText(errno, file.filename().string());
        return;
    }
    fd_ = std::move(fd);
}
