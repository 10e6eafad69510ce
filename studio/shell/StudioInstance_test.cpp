/*
 * Checks the lock on the studio's runtime folder and the refusal of folders with wrong rights or
 * links. The folders are temporary ones, reached through environment variables, and a forked child
 * plays the second instance.
 */
#include "studio/shell/StudioInstance.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing/TempFolder.h"

namespace {

// Points XDG_RUNTIME_DIR at a temporary folder for one test and puts the old value back; a
// variable that was unset, or empty, ends up unset.
class RuntimeFolder {
public:
    RuntimeFolder()
    {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved_ = old ? old : "";
        setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
    }
    ~RuntimeFolder()
    {
        if (saved_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
    std::string saved_;
};

// Whether another process could take the lock now.
bool OtherProcessAcquires(const std::string& name)
{
    const pid_t child = ::fork();
    // Leaves by _exit, so the child runs none of the parent's destructors or exit handlers.
    if (child == 0)
        ::_exit(TStudioInstance(name).Acquired() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed counts as not having the lock.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TEST(StudioInstance, ASecondInstanceIsRefusedUntilTheFirstEnds)
{
    RuntimeFolder runtime;
    {
        TStudioInstance first("ZMStudio");
        ASSERT_TRUE(first.Acquired());
        EXPECT_FALSE(OtherProcessAcquires("ZMStudio"));
        // An flock belongs to the opened file, not to the process, so a second open conflicts even
        // here.
        EXPECT_FALSE(TStudioInstance("ZMStudio").Acquired()) << "a second lock in one process is refused too";
        EXPECT_TRUE(OtherProcessAcquires("ZMOther"));
    }
    EXPECT_TRUE(OtherProcessAcquires("ZMStudio"));
    struct stat info {};
    ASSERT_EQ(::stat((runtime.folder().path() / "zelmora").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(StudioInstance, AFolderOthersCanEnterIsRefused)
{
    RuntimeFolder runtime;
    // The umask trims the mode given at creation, so the rights are set by a separate chmod.
    std::filesystem::create_directory(runtime.folder().path() / "zelmora");
    ::chmod((runtime.folder().path() / "zelmora").c_str(), 0777);
    TStudioInstance instance("ZMStudio");
    EXPECT_FALSE(instance.Acquired());
    const std::string folder = (runtime.folder().path() / "zelmora").string();
    EXPECT_EQ(instance.Failure(), folder + " is open to other users");
}

TEST(StudioInstance, AFolderOfMessagesThatCannotBeUsedIsAReasonNotToStart)
{
    TempFolder folder;
    const std::string messages = folder.file("ipc").string();
    setenv("ZM_IPC_DIR", messages.c_str(), 1);
    // This first call also has to create the folder, since the chmod after it needs one.
    EXPECT_EQ(StudioStartProblem(), "");
    ::chmod(messages.c_str(), 0777);
    EXPECT_NE(StudioStartProblem().find("open to other users"), std::string::npos);
    // The rights go back to 0700, so the link is the only reason left to refuse.
    const std::string link = folder.file("link").string();
    ::chmod(messages.c_str(), 0700);
    ASSERT_EQ(::symlink(messages.c_str(), link.c_str()), 0);
    setenv("ZM_IPC_DIR", link.c_str(), 1);
    EXPECT_NE(StudioStartProblem().find("not a folder"), std::string::npos);
    unsetenv("ZM_IPC_DIR");
}
