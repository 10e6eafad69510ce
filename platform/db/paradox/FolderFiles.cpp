/*
 * Opens, measures, reads and removes files by names that may hold something else than expected.
 * The type is checked on the name before opening and again on the open descriptor, so a file
 * swapped in between is noticed. Refusals are EParadoxError with the bare file name as subject; a
 * name that is merely free, or already taken by a regular file, comes back as an invalid
 * descriptor with errno for the caller to judge.
 */
#include "platform/db/paradox/FolderFiles.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxTable.h"

namespace fs = std::filesystem;

namespace paradox::detail {

namespace {

[[noreturn]] void Refuse(const fs::path& file, const std::string& what, const std::string& why,
                         TFailureCause cause, TFailureFinding finding = {})
{
    const std::string name = file.filename().string();
    throw EParadoxError(name + ": " + what + ": " + why, cause, name, finding);
}

[[noreturn]] void RefuseNotAFile(const fs::path& file, const std::string& what)
{
    Refuse(file, what, "not a regular file (a link, FIFO, socket, folder or device)",
           TFailureCause::NotAFile);
}

[[noreturn]] void RefuseErrno(const fs::path& file, const std::string& what)
{
    const int error = errno;
    Refuse(file, what, std::strerror(error), FailureCauseOfErrno(error));
}

// An inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

NameHolds WhatNameHolds(const fs::path& file)
{
    struct stat st {};
    // lstat looks at a link itself. ENOTDIR means that a parent in the path is no folder, so
    // nothing can have the name; other failures leave it unknown and count as Other.
    if (::lstat(file.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? NameHolds::Nothing : NameHolds::Other;
    if (S_ISREG(st.st_mode))
        return NameHolds::RegularFile;
    return S_ISDIR(st.st_mode) ? NameHolds::Folder : NameHolds::Other;
}

UniqueFd OpenFolderFile(const fs::path& file, int flags, const std::string& what, mode_t mode)
{
    const bool create = (flags & O_CREAT) != 0;
    // The name is looked at before it is opened, so that a device is never opened at all; a
    // new file is made only where nothing has the name, a link that leads nowhere included.
    struct stat seen {};
    // A new file needs no look beforehand: O_EXCL makes the check and the creation one step.
    if (create) {
        flags |= O_EXCL;
    } else if (::lstat(file.c_str(), &seen) != 0) {
        if (errno == ENOENT)
            return {};
        RefuseErrno(file, what);
    } else if (!S_ISREG(seen.st_mode)) {
        RefuseNotAFile(file, what);
    }
    // Not waiting for a FIFO's writer, nor following a link, should another file have taken the
    // name meanwhile.
    UniqueFd fd(::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
    if (!fd) {
        const int error = errno;
        // A regular file under the name is not refused here; it goes on to the EEXIST return
        // below.
        if (create && error == EEXIST && WhatNameHolds(file) != NameHolds::RegularFile)
            RefuseNotAFile(file, what);
        // With these flags, ELOOP comes from a link, ENXIO from a socket or from a FIFO without a
        // reader opened for writing, and EISDIR from a folder opened for writing.
        if (error == ELOOP || error == ENXIO || error == EISDIR)
            RefuseNotAFile(file, what);
        // The lstat in WhatNameHolds may have changed errno, which the caller or RefuseErrno reads
        // next.
        errno = error;
        if (error == ENOENT || error == EEXIST)
            return {};
        RefuseErrno(file, what);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        RefuseErrno(file, what);
    // A folder can be opened read-only without an error, so the type is checked again. For a new
    // file `seen` was never filled, so there is nothing to compare.
    if (!S_ISREG(st.st_mode) || (!create && !SameFile(st, seen)))
        RefuseNotAFile(file, what);
    // Reads and writes of a regular file wait for the disk as ever.
    if (::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        RefuseErrno(file, what);
    return fd;
}

uint64_t FolderFileLength(int fd, const fs::path& file, uint64_t most, TFinding longer)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        RefuseErrno(file, "cannot examine the file");
    const auto length = static_cast<uint64_t>(st.st_size);
    // A length of exactly `most` is still accepted.
    if (length > most)
        Refuse(file, "not read",
               "it is longer (" + std::to_string(length) + " bytes) than a file of its kind can be",
               TFailureCause::Damaged, {longer});
    return length;
}

void RemoveLeftover(const fs::path& file, FileLayer& files)
{
    const NameHolds holds = WhatNameHolds(file);
    // Other includes names that could not be examined; the removal then reports the reason.
    if (holds != NameHolds::Nothing && holds != NameHolds::Folder)
        files.Remove(file);
}

std::string ReadFolderFileHead(int fd, const fs::path& file, size_t bytes)
{
    std::string data(bytes, '\0');
    try {
        // Cut to what was read: asking for 100 bytes of a 30-byte file gives a string of 30.
        data.resize(ReadFileAt(fd, data.data(), data.size(), 0));
    } catch (const EInOutError& e) {
        // ReadFileAt knows only the descriptor, so the error is thrown anew with the file's name,
        // keeping its cause.
        const std::string name = file.filename().string();
        throw EParadoxError(name + ": " + e.message(), e.Cause(), name);
    }
    return data;
}

}  // namespace paradox::detail
