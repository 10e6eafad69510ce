/*
 * Picks a per-user place for a named folder, creates the folder there if needed, and returns its
 * path only once its type, owner and permission bits have passed the checks; failures throw
 * std::runtime_error.
 */
#include "platform/rtl/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/rtl/UniqueFd.h"

namespace fs = std::filesystem;

void EnsurePrivateFolder(const fs::path& folder)
{
    const std::string name = folder.string();
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error(name + ": cannot create it: " + std::strerror(errno));
    // O_NOFOLLOW refuses a link as the last path component, and the checks below use this handle,
    // so they describe the folder opened here even if the name is changed meanwhile.
    UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle)
        throw std::runtime_error(name + " is not a folder (" + std::strerror(errno) + ")");
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0)
        throw std::runtime_error(name + ": cannot check it: " + std::strerror(errno));
    if (info.st_uid != ::getuid())
        throw std::runtime_error(name + " belongs to another user");
    // Any group or other bit refuses the folder: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0)
        throw std::runtime_error(name + " is open to other users");
}

fs::path PrivateUserFolder(const std::string& name)
{
    fs::path folder;
    const std::string run = "/run/user/" + std::to_string(::getuid());
    struct stat info {};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        folder = fs::path(runtime) / name;
    else if (::lstat(run.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
             info.st_uid == ::getuid() && (info.st_mode & 022) == 0)
        folder = fs::path(run) / name;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = fs::path(home) / ("." + name);
    else
        folder = fs::path("/tmp") / (name + "-" + std::to_string(::getuid()));
    // mkdir makes just the last level, so a chosen base that does not exist throws here instead of
    // falling through to the next choice.
    EnsurePrivateFolder(folder);
    return folder;
}
