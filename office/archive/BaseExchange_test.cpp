// Moving tables between the database folder and another station's: which tables move with
// each kind, whole tables replaced through a copy and a backup name, a table held by a
// writer left alone and reported, and the ZIP of a kind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "office/archive/BaseExchange.h"
#include "office/archive/HeldWriterTestSupport.h"
#include "office/archive/TableArchive.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/StationTables.h"

namespace {

namespace fs = std::filesystem;
using paradox::FieldDef;
using paradox::FieldType;
using paradox::ParadoxTable;
using paradox::Value;

bool Moves(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

TEST(BaseExchange, EachKindMovesItsSide)
{
    TExchangeModes modes;
    // With this mode the texts must leave the music list and enter the advertising one, so
    // kTextSetTable is checked in both.
    modes.TextsWithAdvertising = true;
    const auto music = MovingTables(TExchangeKind::WithoutAdvertising, modes);
    EXPECT_TRUE(Moves(music, kBaseSongTable));
    EXPECT_TRUE(Moves(music, kBlockParmTable));
    EXPECT_FALSE(Moves(music, kTextSetTable));
    EXPECT_FALSE(Moves(music, kAdvRollTable));
    EXPECT_FALSE(Moves(music, kHistoryTable));
    EXPECT_FALSE(Moves(music, kReportTable));
    EXPECT_FALSE(Moves(music, kEditListTable));
    const auto advertising = MovingTables(TExchangeKind::OnlyAdvertising, modes);
    EXPECT_TRUE(Moves(advertising, kTextSetTable));
    EXPECT_TRUE(Moves(advertising, kAdvRollTable));
    EXPECT_FALSE(Moves(advertising, kBlockParmTable));

    // The same table was absent from the music list above; only the mode changes, which shows that
    // the history moves by the mode and not by its own group.
    modes.WithHistory = true;
    EXPECT_TRUE(TableMoves(kHistoryTable, TExchangeKind::All, modes));
    EXPECT_TRUE(TableMoves(kHistoryTable, TExchangeKind::WithoutAdvertising, modes));
    EXPECT_FALSE(TableMoves(kHistoryTable, TExchangeKind::OnlyAdvertising, modes));
}

TEST(BaseExchange, ZipNamesCarryTheKindAndTheMinute)
{
    const TDateTime when = EncodeDate(2024, 1, 31) + EncodeTime(14, 5, 0, 0);
    EXPECT_EQ(ExchangeZipName(TExchangeKind::WithoutAdvertising, when), "NoAdv240131-1405.ZIP");
    EXPECT_EQ(ExchangeZipName(TExchangeKind::OnlyAdvertising, when), "Adv240131-1405.ZIP");
    EXPECT_EQ(ExchangeZipName(TExchangeKind::All, when), "240131-1405.ZIP");
}

// Two folders of one temporary directory play the two stations. The tables are made by the real
// engine, so locks, renames and leftovers are those of actual files.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(here);
        fs::create_directories(there);
    }

    static void MakeTable(const fs::path& file, int rows, bool wider = false)
    {
        std::vector<FieldDef> fields = {{"FName", FieldType::Alpha, 40}};
        // The extra column only makes the structure differ; the rows below fill the first column
        // alone.
        if (wider)
            fields.push_back({"FExtra", FieldType::Long, 4});
        ParadoxTable::Create(file, fields);
        auto table = ParadoxTable::Open(file);
        paradox::WriteStatement st(*table);
        for (int row = 0; row < rows; ++row)
            st.Append({Value::Text("row " + std::to_string(row))});
        st.Commit();
    }

    // The row count tells which table stands under a name, so the tests give the source and the
    // destination different counts.
    static size_t Rows(const fs::path& file)
    {
        return ParadoxTable::Open(file, {paradox::OpenMode::ReadOnly})->RecordCount();
    }

    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(there)) {
            const std::string name = entry.path().filename().string();
            // Looks for both kinds of remains, the temporary copy and any backup. The folder is
            // read in no set order, so the tests ask only whether the list is empty.
            if (name == ExchangeCopyName || name.back() == '~')
                names.push_back(name);
        }
        return names;
    }

    // Must be declared before the two paths: members are initialised in the order of declaration,
    // and both are built from dir.path().
    TempFolder dir;
    fs::path here = dir.path() / "Bases";
    fs::path there = dir.path() / "Remote";
    // Two attempts, a 10 ms pause and 100 ms for a writer: a held table costs about 210 ms, where
    // the default waits would take some 13 seconds (11 × 1000 + 10 × 200 ms). The empty function
    // means a plain sleep.
    TExchangeWaits quick{2, 10, 100, {}};
};

TEST_F(Exchange, TablesReplaceTheirNamesakesWhole)
{
    MakeTable(here / "BaseSong.db", 30);
    MakeTable(here / "Jingles.db", 4);
    MakeTable(here / "AdvRoll.db", 2);
    MakeTable(there / "BaseSong.db", 1);
    // This one is present on both sides with different counts, so a wrongly moved advertising
    // table would show as 2 rows.
    MakeTable(there / "AdvRoll.db", 1);
    std::vector<int> shown;
    const auto problems = CopyTables(
        here, there, TExchangeKind::WithoutAdvertising, {},
        [&](int percent) { shown.push_back(percent); }, quick);
    // The message is evaluated only when the check fails, that is when the list has a first
    // element.
    EXPECT_TRUE(problems.empty()) << problems.front().Dialog;
    EXPECT_EQ(Rows(there / "BaseSong.db"), 30u);
    EXPECT_EQ(Rows(there / "Jingles.db"), 4u);
    EXPECT_EQ(Rows(there / "AdvRoll.db"), 1u) << "the advertising side stays";
    EXPECT_TRUE(Leftovers().empty());
    ASSERT_FALSE(shown.empty());
    // The first call is for catalogue number 0, (0 * 100 + 100) / kTableCount, and comes whether
    // or not that table moves.
    EXPECT_EQ(shown.front(), 100 / kTableCount);
    EXPECT_EQ(shown.back(), 0);
}

TEST_F(Exchange, ATableHeldByAWriterIsReportedAndTheOthersMove)
{
    MakeTable(here / "BaseSong.db", 30);
    MakeTable(here / "Jingles.db", 4);
    MakeTable(there / "BaseSong.db", 1);
    std::vector<TExchangeProblem> problems;
    {
        // The block limits the hold: the writer keeps the table through the first copy and is gone
        // before the second run below, which must then succeed.
        HeldWriter studio(there / "BaseSong.db");
        ASSERT_TRUE(studio.held());
        problems = CopyTables(here, there, TExchangeKind::All, {}, {}, quick);
    }

    // The many catalogue tables absent from the source are skipped without a problem, so only the
    // held one is reported.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Dialog, "NoRename");
    EXPECT_EQ(problems[0].Caption, "База песен:");
    // The old single row shows that the target was not renamed, though the copy had already been
    // made beside it.
    EXPECT_EQ(Rows(there / "BaseSong.db"), 1u);
    EXPECT_EQ(Rows(there / "Jingles.db"), 4u);
    // The copy left for that table is removed by the next table's, which shares its name.
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_TRUE(CopyTables(here, there, TExchangeKind::All, {}, {}, quick).empty());
    EXPECT_EQ(Rows(there / "BaseSong.db"), 30u);
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Exchange, ATableOfAnotherStructureIsToldAndMissingOnesListed)
{
    // The source has the extra column and the destination does not. The problem is a notice only:
    // the three new rows are in place all the same.
    MakeTable(here / "BaseSong.db", 3, true);
    MakeTable(there / "BaseSong.db", 1);
    const auto problems = CopyTables(here, there, TExchangeKind::All, {}, {}, quick);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].Dialog, "Structure");
    EXPECT_EQ(Rows(there / "BaseSong.db"), 3u);

    // The source folder holds only the songs, which are not on the advertising side, so that whole
    // side is missing; the first entry is its first table in catalogue order.
    const auto missing = MissingTables(here, TExchangeKind::OnlyAdvertising, {});
    ASSERT_FALSE(missing.empty());
    EXPECT_EQ(missing.front().second, here / "AdvNet.db");
}

TEST_F(Exchange, TheZipOfAKindHoldsItsTablesAndNothingIsLeftBeside)
{
    MakeTable(here / "BaseSong.db", 5);
    MakeTable(here / "AdvRoll.db", 2);
    const TDateTime when = EncodeDate(2024, 1, 31) + EncodeTime(14, 5, 0, 0);
    // The advertising table lies in the same folder but belongs to the other side, so the archive
    // must hold one table, not two. The other music tables have no file here and are simply absent
    // from it.
    const fs::path zip = CreateExchangeZip(here, TExchangeKind::WithoutAdvertising, {}, when);
    EXPECT_EQ(zip, here / "ZIP" / "NoAdv240131-1405.ZIP");
    const TArchiveCheck check = CheckTableArchive(zip);
    ASSERT_TRUE(check.Sound());
    ASSERT_EQ(check.Tables.size(), 1u);
    EXPECT_EQ(check.Tables[0].File, "BaseSong.db");
    // A draft or other working file left by the packing would appear here as a second entry.
    for (const auto& entry : fs::directory_iterator(here / "ZIP"))
        EXPECT_EQ(entry.path(), zip);
    // The database folder itself is missing here, which is refused before any folder is created.
    EXPECT_THROW(CreateExchangeZip(dir.path() / "none", TExchangeKind::All, {}, when),
                 EArchiveError);
}

}  // namespace
