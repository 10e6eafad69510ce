#include "office/advertising/AdvClientCard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "office/advertising/AdvTestStation.h"

namespace {

struct FolderCase {
    const char* shortName;
    const char* refusal;  // nullptr: saved with its folder
};

class ClientFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    AdvTestStation station;
};

// The short name names the client's spot folder; a name that would lead out of the advertising
// folder, or that no folder can take, is refused with the reason before anything is stored.
TEST_P(ClientFolderTest, TheSpotFolderIsMadeOnlyInsideTheAdvertisingFolder)
{
    const FolderCase& c = GetParam();
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = c.shortName;
    const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
    EXPECT_EQ(result.folderError, "");
    const std::filesystem::path home = station.home.path();
    if (!c.refusal) {
        EXPECT_TRUE(result.saved) << result.error;
        EXPECT_EQ(record.ShortName, c.shortName);
        EXPECT_TRUE(std::filesystem::is_directory(station.AdvFolder() + "/" + c.shortName));
        EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FShortName").size(), 1u);
    } else {
        EXPECT_FALSE(result.saved);
        EXPECT_NE(result.error.find(c.refusal), std::string::npos) << result.error;
        EXPECT_EQ(result.error.find(home.string()), std::string::npos) << result.error;
        EXPECT_EQ(record.ShortName, "");
        EXPECT_TRUE(AdvTestStation::Rows(kAdvClientTable, "FShortName").empty());
    }
    EXPECT_FALSE(std::filesystem::exists(home / "Out")) << "nothing is made beside the folder";
    EXPECT_FALSE(std::filesystem::exists(home / "Abs"));
    EXPECT_FALSE(std::filesystem::exists(home / "Взлом"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ClientFolderTest,
    ::testing::Values(FolderCase{"Acme", nullptr}, FolderCase{"Ромашка", nullptr},
                      FolderCase{"../Out", "папок"}, FolderCase{"../Взлом", "папок"},
                      FolderCase{"..\\Out", "папок"}, FolderCase{"..", "папки"},
                      FolderCase{"Abs/Sub", "папок"}, FolderCase{"Acme\nLtd", "управляющих"},
                      FolderCase{"Acme\tLtd", "управляющих"}));

// Without the switch no folder is made, and the short name is only a name.
TEST(ClientFolder, WithoutTheSwitchAnyNameIsSavedAndNoFolderMade)
{
    AdvTestStation station;
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = "A/B";
    const TClientSaveResult result = SaveClientCard(record, input, false, station.AdvFolder());
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_EQ(record.ShortName, "A/B");
    EXPECT_FALSE(std::filesystem::exists(station.AdvFolder() + "/A"));
}

// A folder that cannot be made says why; the client is saved all the same.
TEST(ClientFolder, AFolderThatCannotBeMadeSaysWhy)
{
    AdvTestStation station;
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = "Acme";
    const TClientSaveResult result =
        SaveClientCard(record, input, true, station.AdvFolder() + "/missing");
    EXPECT_TRUE(result.saved) << result.error;
    EXPECT_NE(result.folderError.find("нет такой папки"), std::string::npos) << result.folderError;
}

}  // namespace
