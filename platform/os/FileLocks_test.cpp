#include "platform/os/FileLocks.h"

#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process that holds a record lock on the file until the object goes.
class LockingChild {
public:
    LockingChild(const std::filesystem::path& file, short type)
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
    ~LockingChild()
    {
        if (pid_ > 0) {
            (void)!::write(release_[1], "x", 1);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(release_[0]);
        ::close(release_[1]);
    }
    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

TEST(FileLocks, AFileNobodyHoldsIsDeleted)
{
    TempFolder folder;
    const auto file = folder.write("PDOXUSRS.LCK", "stale");
    EXPECT_EQ(DeleteFileIfUnlocked(file), TLockedDelete::Deleted);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(FileLocks, AFileAnotherProcessHoldsStays)
{
    TempFolder folder;
    const auto file = folder.write("PARADOX.LCK", "held");
    for (const short type : {short(F_WRLCK), short(F_RDLCK)}) {
        {
            LockingChild child(file, type);
            ASSERT_TRUE(child.locked());
            EXPECT_EQ(DeleteFileIfUnlocked(file), TLockedDelete::Held);
            EXPECT_TRUE(std::filesystem::exists(file));
        }
    }
    // Once the holder has ended, the lock is gone with it.
    EXPECT_EQ(DeleteFileIfUnlocked(file), TLockedDelete::Deleted);
}

TEST(FileLocks, AMissingFileFails)
{
    TempFolder folder;
    EXPECT_EQ(DeleteFileIfUnlocked(folder.file("none.lck")), TLockedDelete::Failed);
}

} // namespace
