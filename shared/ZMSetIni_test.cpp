/*
 * Follows the path from the product ini to an open station ini inside a temporary folder.
 * InitProductIniPath and SelectStation set the current file name, and OpenStationIni opens
 * whatever name is current at that moment. These calls share the globals ZMIni and ProductIniPath,
 * so the fixture resets both before each test.
 */
#include "shared/ZMSetIni.h"

#include "platform/testing/TempFolder.h"
#include "shared/ProgramKind.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The folder is a member, so it exists before the constructor body runs and goes away only after
// the destructor body has closed the ini.
class SetIniTest : public testing::Test {
protected:
    SetIniTest()
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
        CloseStationIni();
        ZMIni = TZMIni{};
        ProductIniPath.clear();
    }
    ~SetIniTest() override
    {
        CloseStationIni();
        unsetenv("ZM_HOME");
    }

    TempFolder home;
};

} // namespace

TEST_F(SetIniTest, StationsAreListedAndSelected)
{
    // The three forms of an entry: with a file name, without '=', and with nothing after '='. All
    // three count as stations.
    home.write("Zelmora.ini", "[RadioNames]\nRadio1=Station1.ini\nRadio2\nRadio3=\n[Language]\nLanguage=Russian.lng\n");
    InitProductIniPath();
    EXPECT_EQ(ProductIniPath, (home.path() / "Zelmora.ini").string());
    EXPECT_EQ(ZMIni.IniFileName, ProductIniPath);
    std::unique_ptr<std::vector<std::string>> names;
    ReadStationNames(names);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"Radio1", "Radio2", "Radio3"}));
    SelectStation("Radio2");
    EXPECT_EQ(ZMIni.IniFileName, (home.path() / "Radio2.ini").string());
    EXPECT_EQ(ZMIni.StationName, "Radio2");
    EXPECT_EQ(ZMIni.SettingsSection, "Settings");
    EXPECT_FALSE(ZMIni.Opened);
    SelectStation("Radio1");
    EXPECT_EQ(ZMIni.IniFileName, (home.path() / "Station1.ini").string());
    SelectStation("Radio3");   // an empty value names no file: the default
    EXPECT_EQ(ZMIni.IniFileName, (home.path() / "Radio3.ini").string());
}

TEST_F(SetIniTest, StationFileNamesIgnoreLetterCase)
{
    home.write("Zelmora.ini", "[RadioNames]\nRadio1=STATION1.INI\n");
    home.write("station1.ini", "[Settings]\nX=1\n");
    InitProductIniPath();
    // Two lookups ignore letter case here: "radio1" finds the key Radio1, and STATION1.INI finds
    // station1.ini on disk. If the key were missed, the default radio1.ini would be the result.
    SelectStation("radio1");
    EXPECT_EQ(ZMIni.IniFileName, (home.path() / "station1.ini").string());
    OpenStationIni();
    EXPECT_EQ(ZMIni.StationIni->ReadString("Settings", "X", ""), "1");
}

TEST_F(SetIniTest, OpenBeforeAnyStationOpensTheProductIni)
{
    home.write("Zelmora.ini", "[Language]\nLanguage=English.lng\n");
    InitProductIniPath();
    OpenStationIni();
    ASSERT_TRUE(ZMIni.Opened);
    ASSERT_TRUE(ZMIni.StationIni);
    EXPECT_EQ(ZMIni.StationIni->ReadString("Language", "Language", ""), "English.lng");
}

TEST_F(SetIniTest, OpenAndCloseAreHarmlessWhenRepeated)
{
    InitProductIniPath();
    CloseStationIni();
    OpenStationIni();
    TIniFile* first = ZMIni.StationIni.get();
    // Selecting changes IniFileName but leaves an open StationIni alone; moving to the new station
    // takes a close and then an open.
    SelectStation("Other");
    OpenStationIni();   // still open: keeps the file it was opened on
    EXPECT_EQ(ZMIni.StationIni.get(), first);
    EXPECT_EQ(ZMIni.StationIni->FileName(), home.path() / "Zelmora.ini");
    CloseStationIni();
    CloseStationIni();
    EXPECT_FALSE(ZMIni.Opened);
    EXPECT_FALSE(ZMIni.StationIni);
    OpenStationIni();
    EXPECT_EQ(ZMIni.StationIni->FileName(), home.path() / "Other.ini");
    ZMIni.StationIni->WriteString("Settings", "Saved", "yes");
    // The file is looked for while the ini is still open, so the write has to reach the disk
    // without waiting for the close.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "Other.ini"));
}

TEST_F(SetIniTest, AMissingProductIniGivesNoStations)
{
    InitProductIniPath();
    // A list that already exists is reused, and its old entries must not survive a read that finds
    // nothing.
    auto names = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"stale"});
    ReadStationNames(names);
    EXPECT_TRUE(names->empty());
    SelectStation("Радио");
    EXPECT_EQ(ZMIni.IniFileName, (home.path() / "Радио.ini").string());
    OpenStationIni();
    EXPECT_EQ(ZMIni.StationIni->ReadInteger("Settings", "Anything", 7), 7);
}

TEST_F(SetIniTest, TheStudioHoldsStationNamesOf64Characters)
{
    InitProductIniPath();
    const std::string longName(70, 'R');
    SelectStation(longName);
    EXPECT_EQ(ZMIni.StationName, std::string(64, 'R'));
    EXPECT_EQ(ZMIni.IniFileName, (home.path() / (longName + ".ini")).string());   // the path is whole
    // The name is cut at the moment of selection, so the station is selected again under the
    // office kind to get all 70 characters.
    ScopedProgramKind office(TProgramKind::Office);
    SelectStation(longName);
    EXPECT_EQ(ZMIni.StationName, longName);
}
