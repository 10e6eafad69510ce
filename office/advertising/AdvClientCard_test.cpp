#include "office/advertising/AdvClientCard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// One name, one thing: the advertising folder's entry of the client's name in any letter case
// (the demo client's folder is stored upper-cased) is the client's folder, and saving the card
// makes no second one beside it; a file of that name refuses the folder, saying which.
TEST(ClientFolder, AFolderOfTheNameInAnyCaseIsTheClientsAndNoSecondIsMade)
{
    struct Case {
        const char* existing;  // in the advertising folder
        bool isFolder;
        const char* typed;
        const char* folderError;  // nullptr: none
    };
    const Case cases[] = {
        {"КОФЕЙНЯ ЗЕРНО", true, "Кофейня Зерно", nullptr},
        {"acme", true, "Acme", nullptr},
        {"ACME", false, "Acme", "уже есть файл «ACME» с тем же именем в другом регистре букв"},
        {"Acme", false, "Acme", "уже есть файл «Acme» с тем же именем"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" beside ") + c.existing);
        AdvTestStation station;
        const std::filesystem::path existing =
            std::filesystem::path(station.AdvFolder()) / c.existing;
        if (c.isFolder)
            std::filesystem::create_directory(existing);
        else
            std::ofstream(existing) << "spot";
        TAdvClientRec record;
        TClientCardInput input;
        input.ShortName = c.typed;
        const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
        EXPECT_TRUE(result.saved) << result.error;
        if (c.folderError)
            EXPECT_NE(result.folderError.find(c.folderError), std::string::npos)
                << result.folderError;
        else
            EXPECT_EQ(result.folderError, "");
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(station.AdvFolder()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{c.existing});
        EXPECT_EQ(std::filesystem::is_directory(existing), c.isFolder);
    }
}

}  // namespace
