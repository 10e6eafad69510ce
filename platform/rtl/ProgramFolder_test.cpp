#include "platform/rtl/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets ZM_HOME for one test and puts the old value back.
class HomeVariable {
public:
    explicit HomeVariable(const char* value)
    {
        if (const char* old = std::getenv("ZM_HOME"))
            old_ = old;
        if (value)
            setenv("ZM_HOME", value, 1);
        else
            unsetenv("ZM_HOME");
    }
    ~HomeVariable()
    {
        if (old_)
            setenv("ZM_HOME", old_->c_str(), 1);
        else
            unsetenv("ZM_HOME");
    }

private:
    std::optional<std::string> old_;
};

} // namespace

TEST(ProgramFolder, TheEnvironmentVariableWinsAndEndsWithASeparator)
{
    for (const char* value : {"/srv/station", "/srv/station/"}) {
        HomeVariable home(value);
        EXPECT_EQ(ProgramFolder().string(), "/srv/station/");
        EXPECT_EQ((ProgramFolder().string() + "Zelmora.ini"), "/srv/station/Zelmora.ini");
    }
}

TEST(ProgramFolder, ARelativeVariableIsTakenFromTheCurrentFolder)
{
    HomeVariable home("station");
    EXPECT_EQ(ProgramFolder(), std::filesystem::current_path() / "station" / "");
}

TEST(ProgramFolder, WithoutTheVariableItIsTheExecutablesFolder)
{
    HomeVariable home(nullptr);
    const std::string folder = ProgramFolder().string();
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(ProgramName(), "zm_rtl_tests");
    EXPECT_TRUE(std::filesystem::exists(folder + ProgramName()));
}
