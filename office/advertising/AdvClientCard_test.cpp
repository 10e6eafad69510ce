#include "office/advertising/AdvClientCard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "office/advertising/AdvTestStation.h"

namespace {

struct FolderCase {
    const char* shortName;
    bool folderMade;
};

class ClientFolderTest : public ::testing::TestWithParam<FolderCase> {
protected:
    AdvTestStation station;
};

// The short name names the client's spot folder; a name that would lead out of the advertising
// folder makes none, and the client is saved all the same.
TEST_P(ClientFolderTest, TheSpotFolderIsMadeOnlyInsideTheAdvertisingFolder)
{
    const FolderCase& c = GetParam();
    TAdvClientRec record;
    TClientCardInput input;
    input.ShortName = c.shortName;
    const TClientSaveResult result = SaveClientCard(record, input, true, station.AdvFolder());
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(record.ShortName, c.shortName);
    EXPECT_EQ(result.folderError.empty(), c.folderMade) << result.folderError;
    const std::filesystem::path home = station.home.path();
    if (c.folderMade) {
        EXPECT_TRUE(std::filesystem::is_directory(station.AdvFolder() + "/" + c.shortName));
    }
    EXPECT_FALSE(std::filesystem::exists(home / "Out")) << "nothing is made beside the folder";
    EXPECT_FALSE(std::filesystem::exists(home / "Abs"));
    EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FShortName").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Names, ClientFolderTest,
                         ::testing::Values(FolderCase{"Acme", true}, FolderCase{"Ромашка", true},
                                           FolderCase{"../Out", false},
                                           FolderCase{"..\\Out", false}, FolderCase{"..", false},
                                           FolderCase{"Abs/Sub", false}));

}  // namespace
