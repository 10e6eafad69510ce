/*
 * Checks which folders EnsurePrivateFolder accepts or refuses, and in which order
 * PrivateUserFolder tries its places. Folders are made under a temporary root. The environment is
 * shared by the whole process, so ScopedEnv changes a variable and puts it back when its scope
 * ends.
 */
#include "platform/rtl/PrivateFolder.h"

#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the test's life, or unsets it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
            had_ = true;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::string saved_;
    // Tells a variable that was unset from one set to empty text, which saved_ alone cannot.
    bool had_ = false;
};

}  // namespace

TEST(PrivateFolder, OnlyAFolderOfThisUserClosedToOthersIsTaken)
{
    TempFolder root;
    const fs::path mine = root.path() / "mine";
    EnsurePrivateFolder(mine);
    struct stat info {};
    ASSERT_EQ(::stat(mine.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EnsurePrivateFolder(mine);  // an existing one of ours is fine

    const fs::path open = root.path() / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    const fs::path link = root.path() / "link";
    // The link's target passes the check itself, so a refusal can come only from the link.
    fs::create_directory_symlink(mine, link);
    const fs::path file = root.write("file", "x");
    for (const fs::path& refused : {open, link, file})
        EXPECT_THROW(EnsurePrivateFolder(refused), std::runtime_error) << refused;
    // Giving a folder to another user needs root, so other runs skip this part.
    if (::getuid() == 0) {
        // Another user made the folder first.
        const fs::path theirs = root.path() / "theirs";
        fs::create_directory(theirs);
        ::chmod(theirs.c_str(), 0700);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_THROW(EnsurePrivateFolder(theirs), std::runtime_error);
    }
}

TEST(PrivateFolder, WithoutARuntimeFolderTheUsersOwnPlaceComesBeforeTheSharedOne)
{
    TempFolder root;
    const ScopedEnv runtime("XDG_RUNTIME_DIR", root.path().c_str());
    EXPECT_EQ(PrivateUserFolder("zm-test"), root.path() / "zm-test");

    // Destroyed before `runtime`, so the value from before the test is restored last.
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv home("HOME", root.path().c_str());
    const fs::path run = "/run/user/" + std::to_string(::getuid());
    const fs::path folder = PrivateUserFolder("zm-test");
    EXPECT_TRUE(folder == run / "zm-test" || folder == root.path() / ".zm-test") << folder;
    // This one lies outside the temporary root, so it is removed by hand.
    if (folder == run / "zm-test")
        fs::remove(folder);
}
