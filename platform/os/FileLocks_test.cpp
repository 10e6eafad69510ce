#include "platform/os/FileLocks.h"

#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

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

// A FIFO, or a link to a file, under a lock file's name is no lock file: it fails and stays, and
// the file a link leads to is left as it is.
TEST(FileLocks, AFileOfAnotherKindFailsAndStays)
{
    TempFolder folder;
    const auto pipe = folder.file("PDOXUSRS.LCK");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
    EXPECT_EQ(DeleteFileIfUnlocked(pipe), TLockedDelete::Failed);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    const auto target = folder.write("target", "another file");
    const auto link = folder.file("PARADOX.LCK");
    std::filesystem::create_symlink(target, link);
    EXPECT_EQ(DeleteFileIfUnlocked(link), TLockedDelete::Failed);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), "another file");
}

TEST(FileLocks, AMissingFileFails)
{
    TempFolder folder;
    EXPECT_EQ(DeleteFileIfUnlocked(folder.file("none.lck")), TLockedDelete::Failed);
}

} // namespace
