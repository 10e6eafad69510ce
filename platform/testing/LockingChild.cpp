/*
 * Holds an fcntl lock in a forked child, with one pipe to report the outcome and another to let
 * the child go. The constructor returns after the child's report, so `locked_` is settled by then.
 */
#include "platform/testing/LockingChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

LockingChild::LockingChild(const std::filesystem::path& file, short type)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0)
        return;
    const UniqueFd readyRead(ready[0]);
    UniqueFd readyWrite(ready[1]);
    if (::pipe(release) != 0)
        return;
    releaseRead_.reset(release[0]);
    releaseWrite_.reset(release[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
        const int fd = ::open(file.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
        // Zero start and length, with SEEK_SET, cover the whole file.
        struct flock lock{};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        // F_SETLK does not wait: a conflicting lock gives 'n' at once.
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        (void)!::write(readyWrite.get(), &ok, 1);
        char any;
        (void)!::read(releaseRead_.get(), &any, 1);
        ::_exit(0);
    }
    // Only the child writes: with our end closed, a child that died ends the read.
    readyWrite.reset();
    // Stays 'n' if the fork fails or the child dies before reporting.
    char ok = 'n';
    locked_ = ::read(readyRead.get(), &ok, 1) == 1 && ok == 'y';
}

LockingChild::~LockingChild()
{
    if (pid_ > 0) {
        (void)!::write(releaseWrite_.get(), "x", 1);
        ::waitpid(pid_, nullptr, 0);
    }
}
