/*
 * Checks loading and saving of the remote link's settings against the ini of a test station that
 * the fixture writes and selects anew for each test. RemoteSettings is a global and outlives a
 * test, so the tests reset or dirty it on purpose before they load.
 */
#include "office/remote/RemoteSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

#include "office/shell/OfficeEngine.h"
#include "office/shell/ShellTestStation.h"

namespace {

class RemoteSettingsTest : public ::testing::Test {
protected:
    RemoteSettingsTest()
    {
        // The product ini maps Demo to Demo.ini; both files are written before the station is
        // selected.
        station.WriteProductIni("Demo=Demo.ini\n");
        station.WriteStationIni("Demo.ini", false);
        SelectStation("Demo");
    }
    std::string StationIniText() const
    {
        std::ifstream in(station.Path("Demo.ini"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ShellTestStation station;
};

}  // namespace

TEST_F(RemoteSettingsTest, DefaultsOfAnEmptySection)
{
    // Must be gone after the load, which shows that the global is replaced and not merged.
    RemoteSettings.User = "left over";
    LoadRemoteSettings();
    EXPECT_EQ(RemoteSettings.IP, "127.0.0.1");
    EXPECT_EQ(RemoteSettings.Port, 12345);
    EXPECT_TRUE(RemoteSettings.User.empty());
    EXPECT_TRUE(RemoteSettings.Pass.empty());
    EXPECT_FALSE(RemoteSettings.Auto);
}

TEST_F(RemoteSettingsTest, ThePasswordStaysOutOfTheIniInAFileOnlyTheUserReads)
{
    RemoteSettings = TRemoteSettings{"studio.local", 4000, "ivan", "Пароль 7", true, 0};
    SaveRemoteSettings();
    const std::string ini = StationIniText();
    EXPECT_EQ(ini.find("Пароль"), std::string::npos);
    EXPECT_EQ(ini.find(ScrambleRemotePassword("Пароль 7", RemoteKeyWord())), std::string::npos);
    EXPECT_NE(ini.find("Pass=*"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(stat(RemotePasswordFile().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Cleared so that the values below can come from the disk only.
    RemoteSettings = TRemoteSettings{};
    LoadRemoteSettings();
    EXPECT_EQ(RemoteSettings.IP, "studio.local");
    EXPECT_EQ(RemoteSettings.Port, 4000);
    EXPECT_EQ(RemoteSettings.User, "ivan");
    EXPECT_EQ(RemoteSettings.Pass, "Пароль 7");
    EXPECT_TRUE(RemoteSettings.Auto);
}

TEST_F(RemoteSettingsTest, AnOlderScrambledPasswordIsReadAndMovedOutAtTheNextSave)
{
    station.WriteStationIni(
        "Demo.ini", false,
        "[Remote]\nUser=olga\nPass=" + ScrambleRemotePassword("secret5", RemoteKeyWord()) + "\n");
    LoadRemoteSettings();
    EXPECT_EQ(RemoteSettings.Pass, "secret5");
    SaveRemoteSettings();
    EXPECT_EQ(StationIniText().find(ScrambleRemotePassword("secret5", RemoteKeyWord())),
              std::string::npos);
    // The scrambled form has left the ini, so this load has to get the password from the password
    // file.
    LoadRemoteSettings();
    EXPECT_EQ(RemoteSettings.Pass, "secret5");
}

TEST_F(RemoteSettingsTest, PanelsAreWrittenAlone)
{
    // Bits 0 and 2. A user still held by the global must not reach the ini with them.
    RemoteSettings.Panels = 5;
    SaveRemotePanels();
    RemoteSettings = TRemoteSettings{};
    LoadRemoteSettings();
    EXPECT_EQ(RemoteSettings.Panels, 5);
    EXPECT_TRUE(RemoteSettings.User.empty());
}
