/*
 * Checks how a minilist's roll reference becomes a playable element, against real tables created
 * in a temporary folder. Rows go in through AddRoll and AddSchedule, then come back through the
 * loading, schedule-reading and resolving functions under test. The table and media folders are
 * set through free functions and would outlive a test, so the fixture sets them before each one
 * and clears them after.
 */
#include "shared/station/MinilistElements.h"

#include <gtest/gtest.h>

#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TheQuery.h"

namespace {

const double kDay = EncodeDate(2026, 3, 16);
// Times are fractions of a day, so this is 10:00, and kDay + kTen is ten in the morning of that
// date.
const double kTen = 10.0 / 24;

class MinilistElementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTableFolders({folder.path().string(), folder.path().string()});
        for (int table :
             {kInfoRollsTable, kJinglesTable, kEffectsTable, kAdvRollTable, kBlockShedTable})
            ASSERT_TRUE(CreateTable(GetTablePath(table), table));
        // The stub folder spells out the kind it was asked for, so an expected path such as
        // "K4:\Sun.WAV" also checks which kind reached the lookup.
        SetElementMediaFolders([](uint16_t kind) { return "K" + std::to_string(kind) + ":"; });
    }
    void TearDown() override
    {
        SetElementMediaFolders({});
        SetTableFolders({});
    }
    static void AddRoll(int table, const std::string& group, const std::string& name,
                        double seconds = 30)
    {
        // Adverts keep the group in FClient and the length in FSize, where the other roll tables
        // use FGroup and FTime.
        const bool advert = table == kAdvRollTable;
        TStationRowValues values;
        values.emplace_back(advert ? "FClient" : "FGroup", SqlValue(group));
        values.emplace_back("FName", SqlValue(name));
        values.emplace_back("FPath", SqlValue("\\" + name + ".WAV"));
        // Lengths are stored in days: 30 seconds go in as 30/86400, and the tests expect 30 back
        // in Mix.Length.
        values.emplace_back(advert ? "FSize" : "FTime", SqlValue(seconds / 86400));
        values.emplace_back("FStartTime", SqlValue(1.0 / 86400));
        values.emplace_back("FStartVol", SqlValue(int64_t(80)));
        AddStationRow(static_cast<TStationTable>(table), values);
    }
    static void AddSchedule(double moment, const std::string& roll)
    {
        // The moment is split over two columns: its whole part is the day in FDate, its fraction
        // the time in FTime.
        AddStationRow(kBlockShedTable, {{"FName", SqlValue(std::string("News"))},
                                        {"FDate", SqlValue(int64_t(std::floor(moment)))},
                                        {"FTime", SqlValue(moment - std::floor(moment))},
                                        {"FRoll", SqlValue(roll)},
                                        {"FKey", SqlValue(int64_t(etInfoRoll))}});
    }

    TempFolder folder;
};

}  // namespace

TEST_F(MinilistElementsTest, StrictReferencesReadTheirKindsTable)
{
    AddRoll(kInfoRollsTable, "Weather", "Sun", 30);
    AddRoll(kInfoRollsTable, "Other", "Sun", 40);
    AddRoll(kAdvRollTable, "Client", "Spot", 20);
    AddRoll(kEffectsTable, "Fx", "Boom");
    TMediaFileRec element;
    ASSERT_TRUE(LoadMinilistElementItem({"Sun", etInfoRoll}, element));
    EXPECT_EQ(element.Path.str(), "K4:\\Sun.WAV");
    EXPECT_EQ(element.Category.str(), "Weather") << "the first row of the two";
    EXPECT_EQ(element.Artist.str(), "Weather");
    EXPECT_FLOAT_EQ(element.Mix.Length, 30);
    EXPECT_FLOAT_EQ(element.Mix.Start, 1);
    EXPECT_EQ(element.Mix.StartVolume, 80);
    EXPECT_EQ(element.Kind, etInfoRoll);
    ASSERT_TRUE(LoadMinilistElementItem({"Spot", etAdvRoll}, element));
    EXPECT_EQ(element.Artist.str(), "Client");
    EXPECT_FLOAT_EQ(element.Mix.Length, 20);

    // Kinds without a minilist table, and names without a row, give nothing.
    for (const TMinilistRollRef& ref : std::vector<TMinilistRollRef>{
             {"Boom", etEffect}, {"Sun", etMusic}, {"Sun", etVoiceTrack}, {"Rain", etInfoRoll}}) {
        EXPECT_FALSE(LoadMinilistElementItem(ref, element)) << ref.Roll << " " << ref.Key;
        // The element still held the Spot advert before this loop, so an empty path shows that a
        // failed load clears it.
        EXPECT_EQ(element.Path.str(), "");
    }
}

TEST_F(MinilistElementsTest, CommandReferencesBecomeCommandElements)
{
    TMediaFileRec element;
    ASSERT_TRUE(LoadMinilistElementItem({":Stop", etCommand}, element));
    EXPECT_EQ(element.Kind, etCommand);
    EXPECT_EQ(element.Path.str(), ":Stop");
    EXPECT_FALSE(element.Title.str().empty());
    EXPECT_FALSE(LoadMinilistElementItem({"Hello", etCommand}, element));
}

TEST_F(MinilistElementsTest, TheScheduleOfAMomentIsReadToTheSecondAndSorted)
{
    const double moment = kDay + kTen;
    AddSchedule(moment, "rain");
    AddSchedule(moment, "Fog");
    // One row is a second late and the next a day late at the same time, so both the date and the
    // time must match.
    AddSchedule(moment + 1.0 / 86400, "Late");
    AddSchedule(moment + 1, "Tomorrow");
    // The old entry must be gone afterwards: reading replaces the list instead of adding to it.
    TMinilistRollRefs list{{"old", 1}};
    ReadMinilistSchedule("News", list, moment);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Roll, "Fog");
    EXPECT_EQ(list[1].Roll, "rain");
    EXPECT_EQ(list[1].Key, etInfoRoll);
}

TEST_F(MinilistElementsTest, ByScheduleTheGroupsFirstScheduledRowPlays)
{
    // B is stored last, so getting it back shows that the schedule made the choice, not the
    // table's order.
    for (const char* name : {"A", "C", "B"})
        AddRoll(kInfoRollsTable, "Weather", name);
    const double moment = kDay + kTen;
    AddSchedule(moment, "b");  // another letter case matches
    // No roll is called A2, so this entry has to be passed over without failing the lookup.
    AddSchedule(moment, "A2");
    TMinilistRollRefs schedule;
    ReadMinilistSchedule("News", schedule, moment);
    // Adding 128 asks for the choice by schedule; the kind underneath is 4, so 132 must come back
    // as 4.
    TMinilistRollRef ref{"Weather", etInfoRoll + 128};
    TMediaFileRec element;
    ASSERT_TRUE(ResolveMinilistElementItem(ref, schedule, element));
    EXPECT_EQ(element.Title.str(), "B");
    EXPECT_EQ(ref.Key, etInfoRoll) << "the mode bits are cut off the caller's reference";

    // The group has rows, but with an empty schedule none of them may be picked.
    TMinilistRollRef empty{"Weather", etInfoRoll + 128};
    EXPECT_FALSE(ResolveMinilistElementItem(empty, {}, element));
    TMinilistRollRef effect{"Fx", etEffect + 128};
    EXPECT_FALSE(ResolveMinilistElementItem(effect, schedule, element));
}
