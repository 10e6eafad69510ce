/*
 * Checks the daily clean-up and the archive functions against a test station with real tables,
 * files and ini. The tests place rows around the station's today, run the clean-up and compare
 * what is left in each table. They cover the once-a-day mark, two offices starting together, the
 * progress texts, the after-play actions with their files, and the day limits of the statistics
 * and the deletion.
 */
#include "office/advertising/AdvCleanup.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/IniLockChild.h"
#include "shared/ZMSetIni.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own station and points the global ZMIni at an ini in that station's home.
// The destructor clears the name again, because ZMIni outlives the test.
class AdvCleanupTest : public ::testing::Test {
protected:
    AdvCleanupTest() { ZMIni.IniFileName = (station.home.path() / "station.ini").string(); }
    ~AdvCleanupTest() override { ZMIni.IniFileName.clear(); }

    // The name is put straight into the SQL text, so it must not contain a quote.
    static void SetAfterPlay(const std::string& roll, int action)
    {
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) + " SET FAfterPlay = " +
                             std::to_string(action) + " WHERE FName = '" + roll + "'");
    }
    static size_t Count(TStationTable table) { return AdvTestStation::Rows(table, "FName").size(); }

    AdvTestStation station;
};

TEST_F(AdvCleanupTest, PastPlacementsGoToTheArchiveOnceADay)
{
    const TDateTime today = station.Today();
    // One row for each direction: A is past and must leave the blocks, B is today's and must stay,
    // and C lies in the archive with a coming date and must return.
    AdvTestStation::AddPlacement(kAdvBlockTable, "A", today - 1, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "B", today, 1, 2026);
    AdvTestStation::AddPlacement(kAdvStoreTable, "C", today + 2, 1, 2026);
    EXPECT_EQ(ClearOldBlocks(station.AdvFolder(), today, {}).Outcome, TDailyCleanup::Done);
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, "FName", "FName"),
              (std::vector<std::vector<SqlValue>>{{std::string("B")}, {std::string("C")}}));
    EXPECT_EQ(AdvTestStation::Rows(kAdvStoreTable, "FName"),
              (std::vector<std::vector<SqlValue>>{{std::string("A")}}));
    // A past placement that a second run would archive; that it stays shows the run was skipped.
    AdvTestStation::AddPlacement(kAdvBlockTable, "D", today - 3, 1, 2026);
    // Finding the day's mark is reading: it takes no lock (here one that cannot be taken).
    const fs::path lock = ZMIni.IniFileName + ".lock";
    // The path is cleared first because a directory cannot be created over a file.
    fs::remove(lock);
    fs::create_directory(lock);
    EXPECT_EQ(ClearOldBlocks(station.AdvFolder(), today, {}).Outcome, TDailyCleanup::Skipped);
    // B, C and the newly added D.
    EXPECT_EQ(Count(kAdvBlockTable), 3u) << "a second opening the same day moves nothing";
}

// Two offices, real second processes, open the advertising manager on the same day at once,
// both waiting for the station ini's lock while a third program writes the ini: exactly one of
// them runs the daily clean-up, the other finds the day's mark, and the past placement is
// archived once.
TEST_F(AdvCleanupTest, OfTwoOfficesOpeningTheManagerAtOnceOneRunsTheDailyCleanup)
{
    const TDateTime today = station.Today();
    AdvTestStation::AddPlacement(kAdvBlockTable, "A", today - 1, 1, 2026);
    // The third program writes another key of the same section, so the test can also see whether
    // the offices' writes preserve it.
    IniLockChild other(ZMIni.IniFileName,
                       [](TIniFile& ini) { ini.WriteString("Settings", "Phone", "1"); });
    const auto office = [&] {
        // Any outcome other than Skipped counts as a run, a failed move included; the archive
        // check below tells whether the move was made.
        const TDailyCleanup outcome = ClearOldBlocks(station.AdvFolder(), today, {}).Outcome;
        return std::string(outcome == TDailyCleanup::Skipped ? "skipped" : "ran");
    };
    // A multiset, because which of the two offices gets the lock first is not fixed.
    EXPECT_EQ(other.LetGoWhileTwoWait(office), (std::multiset<std::string>{"ran", "skipped"}));
    // Two runs copying the same placement would leave A here twice.
    EXPECT_EQ(AdvTestStation::Rows(kAdvStoreTable, "FName"),
              (std::vector<std::vector<SqlValue>>{{std::string("A")}}));
    // The other program's value must survive the day's mark being written after it, so the mark
    // may not be saved from a stale copy of the ini.
    EXPECT_EQ(TIniFile(ZMIni.IniFileName).ReadString("Settings", "Phone", ""), "1");
}

TEST_F(AdvCleanupTest, ProgressStepsShowTheWindowsTextsByKey)
{
    std::vector<std::pair<std::string, int>> shown;
    const auto progress = [&](const std::string& text, int percent) {
        shown.emplace_back(text, percent);
    };
    // Answers one key with the built-in text and the others with a marked one, so the list below
    // shows both that the key is passed and that the built-in text arrives with it.
    const auto texts = [](std::string_view key, std::string_view builtIn) {
        return key == "OB_Rolls" ? std::string(builtIn) : "tr " + std::string(key);
    };
    ASSERT_EQ(ClearOldBlocks(station.AdvFolder(), station.Today(), progress, texts).Outcome,
              TDailyCleanup::Done);
    // No placements or spots exist here, yet all the steps are reported. The steps with an empty
    // text do not ask for a translation, and the closing -1 comes last.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, int>>{{"tr OB_Init", 0},
                                                               {"tr OB_Blocks", 20},
                                                               {"", 30},
                                                               {"", 40},
                                                               {"", 50},
                                                               {"Обработка роликов", 80},
                                                               {"tr OB_Delete", 100},
                                                               {"", -1}}));
}

// Three spots cover the cases: Archived has only past placements, Running has one still to come,
// and Gone is to be moved to the backup folder.
TEST_F(AdvCleanupTest, SpotsWhoseLastPlacementPassedAreHandledByTheirAction)
{
    const TDateTime today = station.Today();
    AdvTestStation::AddClient("Acme");
    std::filesystem::create_directories(station.AdvFolder() + "/Acme");
    std::ofstream(station.AdvFolder() + "/Acme/Gone.wav") << "old";
    fs::create_directories(station.AdvFolder() + "/Acme/Backup");
    // Already holds the name that today's backup will get, so the test depends on the station's
    // today being 16 March 2026. The differing contents tell the two files apart later.
    std::ofstream(station.AdvFolder() + "/Acme/Backup/Gone-260316.wav") << "older";
    AdvTestStation::AddRoll("Acme", "Archived", "\\ACME\\ARCHIVED.WAV");
    AdvTestStation::AddRoll("Acme", "Running", "\\ACME\\RUNNING.WAV");
    // The stored path is in upper case with backslashes, while the file on disk is
    // "Acme/Gone.wav"; the move succeeds only if the one is resolved to the other.
    AdvTestStation::AddRoll("Acme", "Gone", "\\ACME\\GONE.WAV");
    SetAfterPlay("Archived", apArchive);
    SetAfterPlay("Running", apArchive);
    SetAfterPlay("Gone", apBackup);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Archived", today - 1, 1, 2026);
    // A second past placement makes this spot come up twice among the candidates.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Archived", today - 2, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Running", today - 1, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Running", today + 1, 1, 2026);
    AdvTestStation::AddPlacement(kAdvBlockTable, "Gone", today - 1, 1, 2026);
    // Yesterday's filler is still kept by the clean-up; the one added next, a day older, is
    // deleted.
    AdvTestStation::AddRow(kAdvAddHardTable,
                           {{"FDate", SqlValue(static_cast<int64_t>(today - 1))}});
    AdvTestStation::AddRow(kAdvAddHardTable,
                           {{"FDate", SqlValue(static_cast<int64_t>(today - 2))}});
    ASSERT_EQ(ClearOldBlocks(station.AdvFolder(), today, {}).Outcome, TDailyCleanup::Done);
    const auto rolls = AdvTestStation::Rows(kAdvRollTable, "FName, FRecycle", "FName");
    ASSERT_EQ(rolls.size(), 2u) << "the spot moved to the backup is deleted";
    EXPECT_EQ(rolls[0], (std::vector<SqlValue>{std::string("Archived"), int64_t{1}}));
    EXPECT_EQ(rolls[1][0], SqlValue(std::string("Running")));
    // Compared only with 1, so the test does not depend on how an unset flag is stored.
    EXPECT_NE(rolls[1][1], SqlValue(int64_t{1})) << "it still has a placement tomorrow";
    EXPECT_FALSE(fs::exists(station.AdvFolder() + "/Acme/Gone.wav"));
    std::ifstream moved(station.AdvFolder() + "/Acme/Backup/Gone-260316.wav");
    std::string content;
    moved >> content;
    EXPECT_EQ(content, "old") << "the older backup of that name is replaced";
    // Two placements of Archived and one each of Running and Gone were past.
    EXPECT_EQ(Count(kAdvStoreTable), 4u) << "placements naming a deleted spot stay";
    // The filler dated yesterday.
    EXPECT_EQ(AdvTestStation::Rows(kAdvAddHardTable, "FDate").size(), 1u);
}

TEST_F(AdvCleanupTest, ArchiveStatisticsAndTheQuestionsBeforeDeleting)
{
    const TDateTime today = station.Today();
    // With the chosen day 10 days back, the rows of 400 and 40 days ago lie before it, the third
    // falls on it, and the last is today's.
    for (int back : {400, 40, 10, 0})
        AdvTestStation::AddPlacement(kAdvStoreTable, "A", today - back, 1, 2026);
    const TAdvStoreStats stats = AdvStoreStatistics(today - 10, {});
    EXPECT_EQ(stats.Total, 4);
    EXPECT_EQ(stats.Before, 2) << "rows of the chosen day itself stay";
    EXPECT_EQ(stats.First, today - 400);
    EXPECT_EQ(stats.Last, today);
    struct Case {
        int back;
        TStoreQuestion question;
    };
    // The values stand on both sides of each limit: 30 and 31 days, then 364 and 365.
    for (const Case& c : {Case{0, TStoreQuestion::Month}, Case{30, TStoreQuestion::Month},
                          Case{31, TStoreQuestion::Year}, Case{364, TStoreQuestion::Year},
                          Case{365, TStoreQuestion::None}})
        EXPECT_EQ(StoreDeleteQuestion(today - c.back, today), c.question) << c.back;
    EXPECT_EQ(DeleteAdvStoreBefore(today - 10), 2);
    // The rows of 10 days ago and of today are left.
    EXPECT_EQ(AdvStoreStatistics(today, {}).Total, 2);
    // The comma operator empties the archive first and then reads the statistics. The limit is
    // tomorrow, because a limit of today would keep today's row.
    const TAdvStoreStats empty = (DeleteAdvStoreBefore(today + 1), AdvStoreStatistics(today, {}));
    EXPECT_EQ(empty.Total, 0);
    // With no rows read, the date keeps its initial 0.
    EXPECT_EQ(empty.First, 0);
}

}  // namespace
