#include "platform/os/FileLocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/rtl/UniqueFd.h"

TLockedDelete DeleteFileIfUnlocked(const std::filesystem::path& file)
{
    // Only a regular file: never through a link, never waiting for a FIFO's other end.
    const UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return TLockedDelete::Failed;
    // An open-file-description lock conflicts with every other lock on the file, classic
    // POSIX locks of this very process included.
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        return error == EAGAIN || error == EACCES ? TLockedDelete::Held : TLockedDelete::Failed;
    }
    // Closing the descriptor on the way out releases the lock.
    const bool removed = ::unlink(file.c_str()) == 0;
    return removed ? TLockedDelete::Deleted : TLockedDelete::Failed;
}
