#include "platform/os/FileLocks.h"

#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

TEST(FileLocks, AMissingFileFails)
{
    TempFolder folder;
    EXPECT_EQ(DeleteFileIfUnlocked(folder.file("none.lck")), TLockedDelete::Failed);
}

} // namespace
