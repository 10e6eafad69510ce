#include "office/minilists/MinilistModel.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <functional>

#include "office/minilists/F_MListClearOld.h"
#include "office/minilists/InfoBlocks.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/db/paradox/SaveCrashLoop.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/testing/LockingChild.h"

TEST(MinilistModel, KeysAndCaptions)
{
    struct Case {
        int key;
        int type;
        const char* mode;
        const char* typeCaption;
    };
    const Case cases[] = {
        {80, 16, "Случайно", "Песня"}, {138, 10, "Расписание", "Клиент"},
        {9, 9, "Строго", "Команда"},   {196, 4, "???", "Инфо"},
        {68, 4, "Случайно", "Инфо"},   {6, 6, "Строго", "???"},
        {0, 0, "Строго", "Песня"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyElementType(c.key), c.type) << c.key;
        EXPECT_EQ(ElementModeCaption(c.key), c.mode) << c.key;
        EXPECT_EQ(ElementTypeCaption(KeyElementType(c.key)), c.typeCaption) << c.key;
    }
    EXPECT_EQ(MinilistTypeCaption(5, false, "=\?\?\?="), "=\?\?\?=");
    EXPECT_EQ(MinilistTypeCaption(5, true, "???"), "Лайнеровый");
    EXPECT_EQ(MinilistTypeCaption(3, false, "=\?\?\?="), "Анонс");
    EXPECT_EQ(MinilistTypeCaption(-1, true, "???"), "???");
}

TEST(MinilistModel, TypeChangesThatKeepPlacements)
{
    struct Case {
        int from;
        int to;
        bool keeps;
    };
    const Case cases[] = {{0, 1, true},  {1, 0, true},  {2, 3, true},  {2, 4, true},
                          {3, 3, true},  {0, 3, false}, {3, 0, false}, {4, 0, false},
                          {1, 2, false}, {0, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(TypeChangeKeepsPlacements(c.from, c.to), c.keeps) << c.from << "->" << c.to;
    EXPECT_TRUE(IsWeeklyMinilist(mtLiner));
    EXPECT_FALSE(IsWeeklyMinilist(mtAnnounce));
}

TEST(MinilistModel, UnsetDates)
{
    EXPECT_EQ(MinilistActiveFrom(0), EncodeDate(2001, 1, 1));
    EXPECT_EQ(MinilistActiveFrom(45000), 45000);
    EXPECT_EQ(MinilistActiveTo(0), kNeverEnds);
    EXPECT_EQ(MinilistActiveTo(36499), kNeverEnds);
    EXPECT_EQ(MinilistActiveTo(36500), 36500);
    EXPECT_EQ(MinilistActiveTo(36499, 1), 36499);
}

TEST(MinilistModel, DeletingAListTakesWhatBelongsToIt)
{
    MinilistTestStation station;
    station.AddList("News", mtRegular);
    station.AddList("Other", mtRegular);
    station.AddContent("News", 0, "Weather", 4);
    station.AddContent("Other", 0, "Weather", 4);
    station.AddPlacement("News", 0, 0.5);
    station.AddPlacement("Other", 0, 0.25);
    station.AddSchedule("News", 46000, 0.5, "Sun", 4);
    station.AddSchedule("Other", 46000, 0.25, "Sun", 4);

    DeleteMinilist("News");
    for (const TStationTable table :
         {kBlockParmTable, kSetBlockTable, kBlocksTable, kBlockShedTable}) {
        const auto rows = station.Rows(table, "FName");
        ASSERT_EQ(rows.size(), 1u) << table;
        EXPECT_EQ(std::get<std::string>(rows[0][0]), "Other") << table;
    }
}

// Deleting a list cut off at any change of files, as if the office was killed there: the next
// process finds it in every table of the list or in none.
TEST(MinilistModel, ADeletionCutOffAnywhereLeavesTheListWholeOrGone)
{
    for (const int type : {mtRegular, mtAdvert}) {
        SCOPED_TRACE(type);
        MinilistTestStation station;
        for (const char* name : {"News", "Other"}) {
            station.AddList(name, type);
            station.AddContent(name, 0, "Weather", 4);
            station.AddPlacement(name, 0, 0.5);
            station.AddSchedule(name, 46000, 0.5, "Sun", 4);
            station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string(name) + " shape")},
                                            {"FAnn", SqlValue(std::string(name))}});
        }
        std::vector<std::filesystem::path> tables;
        for (const std::string& table :
             {BlockShedTable(), SetBlockTable(), BlockParmTable(), BlocksTable(), AdvShapeTable()})
            tables.emplace_back(ResolveTablePath(table));
        const paradox::testing::StopsSeen seen = paradox::testing::CheckEveryStopOfASave(
            station.home.path(), tables, [] { DeleteMinilist("News"); });
        EXPECT_GT(seen.before, 0);
        EXPECT_GT(seen.after, 0);
    }
}

TEST(MinilistModel, DeletingAnAdvertisingListClearsTheTemplatesReferences)
{
    MinilistTestStation station;
    station.AddList("Before", mtAdvert);
    station.AddPlacement("Before", 0, 0.5);  // not its own: advertising lists have none
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Morning"))},
                                    {"FAnn", SqlValue(std::string("Before"))},
                                    {"FAnn2", SqlValue(std::string("Before"))}});
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Evening"))},
                                    {"FAnn", SqlValue(std::string("Kept"))},
                                    {"FAnn2", SqlValue(std::string("Before"))}});
    DeleteMinilist("Before");
    const auto shapes = station.Rows(kAdvShapeTable, "FName, FAnn, FAnn2", "FName");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(std::get<std::string>(shapes[0][1]), "Kept");
    EXPECT_EQ(std::get<std::string>(shapes[0][2]), "");
    EXPECT_EQ(std::get<std::string>(shapes[1][1]), "");
    EXPECT_EQ(std::get<std::string>(shapes[1][2]), "");
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
    EXPECT_EQ(station.Count(kBlockParmTable), 0u);
}

TEST(MinilistModel, ATypeChangeKeepsTheContent)
{
    MinilistTestStation station;
    station.AddList("Promo", mtAnnounce);
    station.AddContent("Promo", 0, "Weather", 132);
    station.AddPlacement("Promo", 7, 0.5, 46100);
    station.AddSchedule("Promo", 46100, 0.5, "Sun", 4);
    DeletePlacementsForTypeChange("Promo", mtAnnounce);
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    EXPECT_EQ(station.Count(kSetBlockTable), 1u);
    EXPECT_EQ(station.Count(kBlockParmTable), 1u);
}

TEST(MinilistModel, NamesWithQuotesTravelAsParameters)
{
    MinilistTestStation station;
    const std::string name = "Новости \"утро\" ' OR 1=1 --";
    station.AddList(name, mtRegular);
    station.AddList("Other", mtRegular);
    DeleteMinilist(name);
    EXPECT_EQ(station.Count(kBlockParmTable), 1u);
}

namespace {

// Every row of the tables a list's changes write, as text, in the tables' own order.
std::vector<std::string> ListTablesDump()
{
    std::vector<std::string> rows;
    for (const TStationTable table :
         {kBlockParmTable, kSetBlockTable, kBlocksTable, kBlockShedTable, kAdvShapeTable})
        for (const auto& row : MinilistTestStation::Rows(table, "*")) {
            std::string text = std::to_string(table);
            for (const SqlValue& value : row)
                text += "|" + SqlLiteral(value);
            rows.push_back(text);
        }
    return rows;
}

}  // namespace

// A list's change that writes several tables, met by another workplace holding one of them (a
// reader's lock: the change reads it, and cannot write it), writes none of them and names the
// held table; once it is free the same change writes all of them.
TEST(MinilistModel, AChangeMeetingAHeldTableWritesNothingAndASecondTryWritesAll)
{
    struct Case {
        const char* name;
        std::vector<TStationTable> tables;  // what the change writes
        std::function<void()> change;
        std::function<void()> written;
    };
    const auto none = [](TStationTable table, const std::string& name) {
        for (const auto& row : MinilistTestStation::Rows(table, "FName"))
            EXPECT_NE(std::get<std::string>(row[0]), name) << table;
    };
    const std::vector<Case> cases = {
        {"delete a list",
         {kBlockShedTable, kSetBlockTable, kBlockParmTable, kBlocksTable},
         [] { DeleteMinilist("News"); },
         [&] {
             for (const TStationTable table :
                  {kBlockShedTable, kSetBlockTable, kBlockParmTable, kBlocksTable})
                 none(table, "News");
         }},
        {"delete an advertising list",
         {kBlockShedTable, kSetBlockTable, kBlockParmTable, kAdvShapeTable},
         [] { DeleteMinilist("Ads"); },
         [&] {
             none(kBlockParmTable, "Ads");
             EXPECT_EQ(MinilistTestStation::Rows(kAdvShapeTable, "FAnn")[0][0],
                       SqlValue(std::string()));
         }},
        {"change the type",
         {kBlockParmTable, kBlockShedTable, kBlocksTable},
         [] {
             TMinilistParams params;
             ASSERT_TRUE(ReadMinilistParams("News", params));
             params.Type = mtAnnounce;
             SaveChangedMinilist(params, mtRegular);
         },
         [&] {
             none(kBlocksTable, "News");
             none(kBlockShedTable, "News");
             TMinilistParams params;
             ASSERT_TRUE(ReadMinilistParams("News", params));
             EXPECT_EQ(params.Type, mtAnnounce);
         }},
        {"clear a finished list",
         {kBlockParmTable, kBlockShedTable},
         [] { EXPECT_TRUE(ClearSets("Done")); },
         [&] {
             none(kBlockParmTable, "Done");
             none(kBlockShedTable, "Done");
         }},
    };
    for (const Case& c : cases)
        for (const TStationTable held : c.tables) {
            SCOPED_TRACE(std::string(c.name) + ", table " + std::to_string(held) + " held");
            ShortLockWait wait;
            MinilistTestStation station;
            const double past = EncodeDate(2026, 3, 1);
            station.AddList("News", mtRegular);
            station.AddContent("News", 0, "Weather", 4);
            station.AddPlacement("News", 0, 0.5);
            station.AddSchedule("News", 46100, 0.5, "Sun", 4);
            station.AddList("Ads", mtAdvert);
            station.AddContent("Ads", 0, "Weather", 4);
            station.AddSchedule("Ads", 46100, 0.25, "Sun", 4);
            station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Morning"))},
                                            {"FAnn", SqlValue(std::string("Ads"))}});
            station.AddList("Done", mtRegular, 0, past - 10);
            station.AddSchedule("Done", past - 12, 0.5, "Sun", 4);
            const std::vector<std::string> before = ListTablesDump();
            {
                LockingChild otherWorkplace(MinilistTestStation::Path(held), F_RDLCK);
                ASSERT_TRUE(otherWorkplace.locked());
                try {
                    c.change();
                    ADD_FAILURE() << "changed on a held table";
                } catch (const EDatabaseError& error) {
                    EXPECT_EQ(error.Cause(), TFailureCause::Locked) << error.message();
                    EXPECT_EQ(
                        error.Subject(),
                        ResolveTablePath(MinilistTestStation::Path(held)).filename().string());
                }
                EXPECT_EQ(ListTablesDump(), before);
            }
            c.change();
            c.written();
        }
}
