#include "platform/os/FileLocks.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TLockedDelete DeleteFileIfUnlocked(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return TLockedDelete::Failed;
    // An open-file-description lock conflicts with every other lock on the file, classic
    // POSIX locks of this very process included.
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EAGAIN || error == EACCES ? TLockedDelete::Held : TLockedDelete::Failed;
    }
    const bool removed = ::unlink(file.c_str()) == 0;
    ::close(fd);  // releases the lock
    return removed ? TLockedDelete::Deleted : TLockedDelete::Failed;
}
