/*
 * Checks how the program and data folders follow ZM_HOME, XDG_DATA_HOME and HOME, and what is used
 * without them. HomeVariable swaps a variable for one scope, and the functions read the
 * environment at each call, so every case sees its own value.
 */
#include "platform/rtl/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets an environment variable (ZM_HOME unless named) for one test and puts the old value back.
class HomeVariable {
public:
    explicit HomeVariable(const char* value, const char* name = "ZM_HOME") : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~HomeVariable()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    // Empty optional means the variable was unset before, so the destructor unsets it again.
    std::optional<std::string> old_;
};

} // namespace

TEST(ProgramFolder, TheEnvironmentVariableWinsAndEndsWithASeparator)
{
    for (const char* value : {"/srv/station", "/srv/station/"}) {
        HomeVariable home(value);
        // Compared as text, so a missing or doubled separator fails for either spelling.
        EXPECT_EQ(ProgramFolder().string(), "/srv/station/");
        EXPECT_EQ((ProgramFolder().string() + "Zelmora.ini"), "/srv/station/Zelmora.ini");
    }
}

TEST(ProgramFolder, ARelativeVariableIsTakenFromTheCurrentFolder)
{
    HomeVariable home("station");
    // The empty last component matters: path comparison tells "station" from "station/".
    EXPECT_EQ(ProgramFolder(), std::filesystem::current_path() / "station" / "");
}

TEST(ProgramFolder, WithoutTheVariableItIsTheExecutablesFolder)
{
    HomeVariable home(nullptr);
    const std::string folder = ProgramFolder().string();
    EXPECT_EQ(folder.back(), '/');
    // The name of the test executable itself; renaming that target breaks this line.
    EXPECT_EQ(ProgramName(), "zm_rtl_tests");
    EXPECT_TRUE(std::filesystem::exists(folder + ProgramName()));
}

TEST(ProgramFolder, TheUsersDataFolderFollowsXdg)
{
    const HomeVariable home("/home/staff", "HOME");
    {
        const HomeVariable data("/data/staff", "XDG_DATA_HOME");
        EXPECT_EQ(UserDataFolder(), std::filesystem::path("/data/staff/zelmora"));
    }
    // Empty and relative values both fail the leading-slash test, so the folder comes from HOME.
    for (const char* ignored : {"", "relative/data"}) {
        const HomeVariable data(ignored, "XDG_DATA_HOME");
        EXPECT_EQ(UserDataFolder(), std::filesystem::path("/home/staff/.local/share/zelmora")) << ignored;
    }
}
