/*
 * Each path that closes a held descriptor empties the object or gives it another, with -1 standing
 * for none.
 */
#include "platform/rtl/UniqueFd.h"

#include <unistd.h>

UniqueFd::~UniqueFd()
{
    reset();
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int UniqueFd::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd)
{
    // Resetting to the descriptor already held must not close it.
    if (fd_ >= 0 && fd_ != fd)
        ::close(fd_);
    fd_ = fd;
}

int UniqueFd::close()
{
    const int fd = release();
    return fd >= 0 ? ::close(fd) : 0;
}
