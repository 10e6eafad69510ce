#include "platform/testing/LockingChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

LockingChild::LockingChild(const std::filesystem::path& file, short type)
{
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        const int fd = ::open(file.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR);
        struct flock lock{};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        const char ok = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char any;
        (void)!::read(release_[0], &any, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char ok = 'n';
    locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
}

LockingChild::~LockingChild()
{
    if (pid_ > 0) {
        (void)!::write(release_[1], "x", 1);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(release_[0]);
    ::close(release_[1]);
}
