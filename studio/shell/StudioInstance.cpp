#include "studio/shell/StudioInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path UserRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder = runtime && *runtime ? fs::path(runtime) / "zelmora"
                                          : fs::temp_directory_path() / ("zelmora-" + std::to_string(::getuid()));
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return folder;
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
