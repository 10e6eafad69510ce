/*
 * Runs the listing, measuring and saving of new spot files against a temporary station with real
 * tone files on disk and real table rows. Each test lays down its files, loads the catalogue and
 * then calls the functions under test, checking both the returned candidates and what reached the
 * tables or the ini file. The fixture supplies one client with one spot whose file counts as used.
 */
#include "office/advertising/AddRollOps.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/IniFile.h"
#include "shared/ZMSetIni.h"
#include "shared/media/FileInfo.h"

namespace {

// The station is declared before the catalogue, so it is built first and destroyed last. The
// constructor's rows reach the catalogue only once a test calls Load.
class AddRollOpsTest : public ::testing::Test {
protected:
    AddRollOpsTest()
    {
        AdvTestStation::AddClient("Acme");
        AdvTestStation::AddRoll("Acme", "Used", "\\ACME\\USED.WAV");
        lists.AdvFolder = station.AdvFolder();
        // The ini name is global state, so it points into the temporary home here and the
        // destructor clears it for the tests that follow.
        ZMIni.IniFileName = (station.home.path() / "station.ini").string();
    }
    ~AddRollOpsTest() override { ZMIni.IniFileName.clear(); }

    // Creates missing parent folders as well, so a relative path such as "acme/sub/Deep.wav" is
    // enough to build a tree.
    std::filesystem::path Tone(const std::string& relative, double seconds = 2.3)
    {
        const std::filesystem::path file = std::filesystem::path(station.AdvFolder()) / relative;
        std::filesystem::create_directories(file.parent_path());
        ToneParams tone;
        tone.seconds = seconds;
        WriteToneFile(file, tone);
        return file;
    }
    // Raises all the flags first so that the update reads every list, whatever was loaded before.
    void Load()
    {
        lists.SetAllFlags();
        lists.Updater();
    }

    AdvTestStation station;
    TAdvCatalogue lists;
};

// Folder and file names on disk are in lower or mixed case while the stored path is
// "\ACME\USED.WAV", so the used file is left out only if case is ignored throughout.
TEST_F(AddRollOpsTest, TheClientsFolderIsOfferedWithoutTheFilesSpotsUse)
{
    Tone("acme/used.wav");
    Tone("acme/Fresh Spot.wav");
    Tone("acme/sub/Deep.wav");
    // A folder whose name starts with a dot must not be searched.
    Tone("acme/.hidden/Skip.wav");
    Tone("other.wav");
    Load();
    const std::string subfolder = ClientSubfolder(station.AdvFolder(), "Acme");
    EXPECT_EQ(subfolder, "\\Acme\\") << "the folder is found whatever the case of its name";
    // Bolt has no folder, so its adding starts at the root.
    EXPECT_EQ(ClientSubfolder(station.AdvFolder(), "Bolt"), "\\");
    const auto candidates =
        ListRollCandidates(lists, station.AdvFolder(), subfolder, station.Today());
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].RelPath, "FRESH SPOT.WAV");
    EXPECT_EQ(candidates[0].Name, "Fresh Spot") << "the name as the disk spells it";
    EXPECT_EQ(candidates[1].RelPath, "SUB\\DEEP.WAV");
    EXPECT_EQ(CandidatePath(subfolder, candidates[1]), "\\ACME\\SUB\\DEEP.WAV");
    EXPECT_EQ(candidates[0].Length, 0.0) << "measured when shown";
    // From the root, three of the five files remain: Fresh Spot, Deep and other; the used one and
    // the hidden one are gone.
    EXPECT_EQ(ListRollCandidates(lists, station.AdvFolder(), "\\", station.Today()).size(), 3u);
}

TEST_F(AddRollOpsTest, AFolderOutsideTheAdvertisingFolderIsNoSubfolder)
{
    // The folder "Acme/Spring" is never created, which shows that the answer comes from the path
    // text alone.
    EXPECT_EQ(SubfolderOfFolder(station.AdvFolder(), station.AdvFolder() + "/Acme/Spring"),
              std::optional<std::string>("\\ACME\\SPRING\\"));
    EXPECT_EQ(SubfolderOfFolder(station.AdvFolder(), station.AdvFolder()),
              std::optional<std::string>("\\"));
    EXPECT_EQ(SubfolderOfFolder(station.AdvFolder(), station.home.path().string()), std::nullopt);
    // Adding "X" without a slash names a sibling folder that shares the root's beginning, the case
    // the closing slash in the comparison guards against.
    EXPECT_EQ(SubfolderOfFolder(station.AdvFolder(), station.AdvFolder() + "X"), std::nullopt);
}

TEST_F(AddRollOpsTest, AnOldFileArrivesTodayAndASideCarGivesItsMix)
{
    const auto file = Tone("Old.wav");
    // Thirty times 365 days back is meant to put the file before the earliest roll date, so the
    // listing replaces its date with today.
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30));
    TMediaFileRec element;
    // The side-car is saved under the upper-case stored path, the same form the listing uses when
    // it looks for one.
    element.Path = "\\OLD.WAV";
    element.Mix.MixOut = 1.5F;
    element.Mix.StartVolume = 80;
    ASSERT_TRUE(SaveFileInfo(station.AdvFolder(), element));
    Load();
    const auto candidates = ListRollCandidates(lists, station.AdvFolder(), "\\", station.Today());
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].Date, station.Today());
    EXPECT_EQ(candidates[0].Mix.MixOut, 1.5F);
    EXPECT_EQ(candidates[0].Mix.StartVolume, 80);
}

// Covers one candidate that is measured and saved and one that is refused, in a single call, to
// show that a refusal does not stop the rest.
TEST_F(AddRollOpsTest, SavingMeasuresStoresAndRefusesATakenName)
{
    Tone("Acme/New.wav", 2.3);
    Tone("Acme/used2.wav", 1.0);
    Load();
    auto candidates = ListRollCandidates(lists, station.AdvFolder(), "\\Acme\\", station.Today());
    ASSERT_EQ(candidates.size(), 2u);
    // Only the first candidate is measured; the second is refused before its length would be
    // needed.
    MeasureCandidate(station.AdvFolder(), "\\Acme\\", candidates[0]);
    EXPECT_NEAR(candidates[0].Length, 2.3, 0.01);
    EXPECT_EQ(candidates[0].CalcLength, 2.5) << "shown alone: rounded to half a second";
    candidates[0].Type = 2;
    candidates[0].Denied = 0b100;
    // Differs from the fixture's spot "Used" in case only, so the refusal proves the comparison
    // ignores case.
    candidates[1].Name = "USED";
    TAdvClientRec& acme = *lists.FindClient("Acme");
    const auto messages = SaveRollCandidates(lists, acme, station.AdvFolder(), "\\Acme\\",
                                             {&candidates[0], &candidates[1]});
    EXPECT_EQ(messages, (std::vector<std::string>{"Ролик USED уже есть у клиента Acme"}));
    EXPECT_TRUE(candidates[0].Saved);
    EXPECT_FALSE(candidates[1].Saved);
    const auto rows =
        AdvTestStation::Rows(kAdvRollTable, "FName, FPath, FClient, FType, FDenied", "FName");
    // Two rows are the fixture's spot and the new one; sorted by name, "New" comes before "Used".
    // The denied set 0b100 is read back as 4.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<SqlValue>{std::string("New"), std::string("\\ACME\\NEW.WAV"),
                                              std::string("Acme"), int64_t{2}, int64_t{4}}));
    // Saving appends the record without sorting, so the order is restored before the lookup by
    // name.
    lists.SortRolls();
    const TAdvRollRec* added = lists.FindRoll("New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Client, &acme);
    EXPECT_EQ(added->CalcSize, 2.5);
}

// Skips MeasureCandidate on purpose, so that saving itself measures the file and uses the exact
// length for both columns.
TEST_F(AddRollOpsTest, ACandidateNeverShownKeepsItsExactLength)
{
    Tone("Plain.wav", 1.3);
    Load();
    auto candidates = ListRollCandidates(lists, station.AdvFolder(), "\\", station.Today());
    ASSERT_EQ(candidates.size(), 1u);
    SaveRollCandidates(lists, *lists.FindClient("Acme"), station.AdvFolder(), "\\",
                       {&candidates[0]});
    const auto row = AdvTestStation::Rows(kAdvRollTable, "FSize, FCalcSize", "FName")[0];
    EXPECT_EQ(row[0], row[1]);
    // Time columns read back as whole milliseconds, so 1.3 seconds is about 1300; rounding to half
    // a second would have given 1500.
    EXPECT_NEAR(static_cast<double>(std::get<int64_t>(row[1])), 1300, 5);
}

TEST_F(AddRollOpsTest, TheDefaultDeniedSetLivesInTheStationIni)
{
    // Nothing has been written yet, so this is the fall-back value.
    EXPECT_EQ(ReadDefaultDenied(), 0);
    WriteDefaultDenied(0b1010);
    EXPECT_EQ(ReadDefaultDenied(), 0b1010);
    // Reads the file through a separate ini object to prove that the value reached the disk:
    // 0b1010 is 10.
    EXPECT_EQ(TIniFile(ZMIni.IniFileName).ReadInteger("Rolls", "Denied", 0), 10);
}

}  // namespace
