/*
 * Checks the ini-backed registry through its public calls, with the files of each test in a
 * temporary folder. The fixture sets the environment variable before the test body runs, since a
 * TRegistry settles on its file when it is constructed.
 */
#include "platform/os/Registry.h"

#include "platform/rtl/Exceptions.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class RegistryTest : public testing::Test {
protected:
    void SetUp() override { setenv("ZM_REGISTRY_DIR", folder.path().c_str(), 1); }
    void TearDown() override { unsetenv("ZM_REGISTRY_DIR"); }
    TempFolder folder;
};

TEST_F(RegistryTest, WrittenValueReadsBackThroughAnyLetterCase)
{
    {
        // This object is gone before the next one is made, so the value read below has to come
        // from the file.
        TRegistry reg(RegistryRoot::LocalMachine);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Vendor\\Engine", true));
        reg.WriteString("DLLPath", "/opt/engine");
    }
    TRegistry reg(RegistryRoot::LocalMachine);
    EXPECT_TRUE(reg.KeyExists("software\\vendor\\ENGINE"));
    // No section has this name: the parent is found through the key below it, and the leading
    // backslash is dropped.
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\Vendor"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vendor\\Engine"));
    EXPECT_TRUE(reg.ValueExists("dllpath"));
    EXPECT_EQ(reg.ReadString("DLLPath"), "/opt/engine");
    EXPECT_EQ(reg.ReadString("Missing"), "");
}

TEST_F(RegistryTest, RootsAreSeparate)
{
    TRegistry user(RegistryRoot::CurrentUser);
    ASSERT_TRUE(user.OpenKey("Software\\A", true));
    user.WriteString("X", "1");
    TRegistry machine(RegistryRoot::LocalMachine);
    EXPECT_FALSE(machine.KeyExists("Software\\A"));
}

TEST_F(RegistryTest, MissingKeyOpensOnlyWhenCreated)
{
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("Software\\Missing", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Missing"));
    EXPECT_TRUE(reg.OpenKey("Software\\Created", true));
    // A second object must see the key while the first still exists, so creation cannot stay in
    // memory until destruction.
    EXPECT_TRUE(TRegistry().KeyExists("Software\\Created"));
    EXPECT_FALSE(reg.ValueExists("(key exists)"));
}

TEST_F(RegistryTest, ReadOnlyKeyRefusesWritesAndDeletes)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Run", true));
    reg.WriteString("Studio", "/usr/bin/ZMStudio");
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Run"));
    EXPECT_THROW(reg.WriteString("Studio", "x"), EInOutError);
    EXPECT_FALSE(reg.DeleteValue("Studio"));
    // Opening again with OpenKey lifts the read-only state, so the deletion goes through.
    ASSERT_TRUE(reg.OpenKey("Software\\Run", false));
    EXPECT_TRUE(reg.DeleteValue("Studio"));
    EXPECT_FALSE(reg.ValueExists("Studio"));
    reg.CloseKey();
    EXPECT_THROW(reg.WriteString("Studio", "x"), EInOutError);
}

} // namespace
