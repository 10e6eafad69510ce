/*
 * Checks the import without its window: reading headers and spot lines, the line numbers of
 * errors, the refusal of other encodings, and a complete import against a test station's tables.
 * Test texts are written in UTF-8 and pass through Parse, which converts them to the code page the
 * reader expects. The import test follows the real order of calls, from Parse through
 * CheckAdvBlock to ExecAdvImport, and then compares the table rows.
 */
#include "office/advertising/AdvImportOps.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "platform/audio/ToneFiles.h"
#include "platform/rtl/Text.h"

namespace {

// Monday 16.03.2026 is the test station's today.
class AdvImportTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so the station is already there when the grid
    // row is added.
    AdvImportTest()
    {
        // The grid has a block at 14:30 on Fridays (weekday 4, Monday first).
        AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{4})},
                                              {"FTime", SqlValue(EncodeTime(14, 30, 0, 0))}});
    }
    // Tests that want the encoding itself refused must bypass this helper and call ParseAdvImport
    // directly.
    static TImportFile Parse(const std::string& utf8) { return ParseAdvImport(Utf8ToCp1251(utf8)); }

    // A fresh station for each test, since the framework builds a new fixture object every time;
    // rows written by one test are not seen by another.
    AdvTestStation station;
};

// Mixes CR LF with plain LF, padded names, an empty line and one-digit numbers, each of which the
// reader has to accept without an error.
TEST_F(AdvImportTest, HeadersOpenBlocksAndSpotLinesFillThem)
{
    const TImportFile file =
        Parse("[05.06.2009 14:30]\r\n  Весна  \r\n\r\nB\r\n[5.6.2009 9:05]\nC\n");
    EXPECT_TRUE(file.Errors.empty());
    ASSERT_EQ(file.Blocks.size(), 2u);
    EXPECT_EQ(file.Blocks[0].Date, EncodeDate(2009, 6, 5));
    EXPECT_EQ(file.Blocks[0].Time, EncodeTime(14, 30, 0, 0));
    EXPECT_EQ(file.Blocks[0].Lines, (std::vector<std::string>{"Весна", "B"}));
    EXPECT_EQ(file.Blocks[1].Time, EncodeTime(9, 5, 0, 0));
}

// Every text holds exactly one fault, so a second error would mean that a bad line also spoils the
// reading of its neighbours.
TEST_F(AdvImportTest, EveryUnreadableLineIsListedWithItsNumber)
{
    struct Case {
        std::string text;
        int line;
    };
    // The case with "[32.06.2009 14:30]" has two good lines in front to show that the number is
    // counted from the start of the file. The year 0 and the year 9 fail on the lower bound of
    // 1900, the month 13 on the calendar.
    const Case cases[] = {
        {"A\n[05.06.2009 14:30]\nB\n", 1},  // before the first header
        {"[05.06.2009 14:30\n", 1},         // no character after the minute
        {"[05.06.2009]\n", 1},              // no time
        {"[01.01.2009 10:00]\nX\n[32.06.2009 14:30]\n", 3},
        {"[05.13.2009 14:30]\n", 1},
        {"[05.06.0 14:30]\n", 1},
        {"[05.06.09 14:30]\n", 1},  // the year 9
        {"[05.06.2009 25:00]\n", 1},
        {"[05.06.2009 14:60]\n", 1},
    };
    for (const Case& c : cases) {
        const TImportFile file = Parse(c.text);
        ASSERT_EQ(file.Errors.size(), 1u) << c.text;
        EXPECT_EQ(file.Errors[0].Line, c.line) << c.text;
    }
}

// The literal goes in as UTF-8, unconverted. The header line alone would be readable, so the empty
// block list shows that nothing of such a file is used. A path that does not exist is reported the
// same way, as one error.
TEST_F(AdvImportTest, AFileInAnotherCodePageIsRefusedWhole)
{
    const TImportFile file = ParseAdvImport("[05.06.2009 14:30]\nВесна\n");
    ASSERT_EQ(file.Errors.size(), 1u);
    EXPECT_EQ(file.Errors[0].Line, 0);
    EXPECT_NE(file.Errors[0].Reason.find("1251"), std::string::npos);
    EXPECT_TRUE(file.Blocks.empty());
    EXPECT_EQ(LoadAdvFile((station.home.path() / "none.txt").string()).Errors.size(), 1u);
}

TEST_F(AdvImportTest, OnlyBlocksOfTheGridAreImportedUnderTheOwnClient)
{
    const TDateTime friday = EncodeDate(2026, 3, 20);
    AdvTestStation::AddClient("Acme");
    AdvTestStation::AddRoll("Acme", "Known", "\\KNOWN.WAV");
    // Archives the known spot, so that the FRecycle of 0 expected below can only come from the
    // import.
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvRollTable) + " SET FRecycle = TRUE");
    // "Other" sits in the block to be imported and has to vanish; "Stays" is at 15:00, which the
    // grid lacks, and has to survive along with its order number 3.
    AdvTestStation::AddPlacement(kAdvBlockTable, "Other", friday, 3, 2026, 1,
                                 EncodeTime(14, 30, 0, 0));
    AdvTestStation::AddPlacement(kAdvBlockTable, "Stays", friday, 3, 2026, 1,
                                 EncodeTime(15, 0, 0, 0));
    // Takes number 7 for the year, so the import's new order has to be 8.
    AdvTestStation::AddOrder("Acme", 7, 2026, true, station.Today());
    std::filesystem::create_directories(station.AdvFolder());
    ToneParams tone;
    tone.seconds = 3;
    WriteToneFile(std::filesystem::path(station.AdvFolder()) / "New.wav", tone);

    // "Known" stands twice in the block: two placements are expected, numbers 1 and 4, but a
    // single spot row. "New" has a 3 s file, "Spot (30)" has none.
    TImportFile file = Parse(
        "[20.03.2026 14:30]\nKnown\nNew\nSpot (30)\nKnown\n"
        "[20.03.2026 15:00]\nIgnored\n");
    ASSERT_TRUE(file.Errors.empty());
    CheckAdvBlock(file.Blocks);
    EXPECT_TRUE(file.Blocks[0].Importable);
    EXPECT_FALSE(file.Blocks[1].Importable);
    const TImportResult result = ExecAdvImport(file.Blocks, station.AdvFolder(), station.Today());
    EXPECT_EQ(result.Order, 8) << "the year's largest number plus 1";
    EXPECT_EQ(result.NewRolls, (std::vector<std::string>{"New"}));
    EXPECT_EQ(result.MissingFiles, (std::vector<std::string>{"Spot (30)"}));
    // Sorted by time first, so the four imported rows of 14:30 precede the one left at 15:00.
    EXPECT_EQ(
        AdvTestStation::Rows(kAdvBlockTable, "FName, FNumber, FOrder", "FTime, FNumber"),
        (std::vector<std::vector<SqlValue>>{{std::string("Known"), int64_t{1}, int64_t{8}},
                                            {std::string("New"), int64_t{2}, int64_t{8}},
                                            {std::string("Spot (30)"), int64_t{3}, int64_t{8}},
                                            {std::string("Known"), int64_t{4}, int64_t{8}},
                                            {std::string("Stays"), int64_t{1}, int64_t{3}}}));
    // FCalcSize is compared in milliseconds: 3000 is measured from the tone file, and the 30000 of
    // "Spot (30)" is taken from its brackets. "Known" now belongs to the own client.
    EXPECT_EQ(
        AdvTestStation::Rows(kAdvRollTable, "FName, FClient, FRecycle, FCalcSize", "FName"),
        (std::vector<std::vector<SqlValue>>{
            {std::string("Known"), std::string("Своя реклама"), int64_t{0}, int64_t{30000}},
            {std::string("New"), std::string("Своя реклама"), int64_t{0}, int64_t{3000}},
            {std::string("Spot (30)"), std::string("Своя реклама"), int64_t{0}, int64_t{30000}}}));
    // Index 1 is the new order, because order 7 sorts before it.
    EXPECT_EQ(AdvTestStation::Rows(kAdvOrderTable, "FOrder, FClient, FExec", "FOrder")[1],
              (std::vector<SqlValue>{int64_t{8}, std::string("Своя реклама"), int64_t{1}}));
    // Two clients: "Acme" and the own client that the import created.
    EXPECT_EQ(AdvTestStation::Rows(kAdvClientTable, "FShortName", "FShortName").size(), 2u);
    EXPECT_EQ(ImportOrderNumber(2026), 8) << "a second import reuses the order";
}

}  // namespace
