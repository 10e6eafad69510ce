/*
 * Checks the panel functions in two ways: the pure formatting ones on hand-made values, and the
 * rest on a small test station with a loaded plan. The plan tests fill Outputs of a block
 * directly, call Block_Content to turn them into items and work out the block's times, and then
 * pass those items to the panel functions. Items do not follow later changes to the block, so
 * tests that change it call Block_Content again before looking at new lines.
 */
#include "office/mediaplan/BlockPanel.h"

#include <gtest/gtest.h>

#include <tuple>

#include "office/advertising/AdvTables.h"

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

TEST(BlockPanelTest, TenthsOfDayFractions)
{
    // Two hours are 72000 tenths, so this shows the cap at 65535. A negative time gives 0.
    EXPECT_EQ(TimeToTenths(2.0 / 24), 65535);
    EXPECT_EQ(TimeToTenths(-0.5), 0);
    EXPECT_EQ(TimeToTenths(1.5 / 86400), 15);
    // The way back has no such cap: 864000 tenths are a full day.
    EXPECT_DOUBLE_EQ(TenthsToTime(864000), 1.0);
    EXPECT_EQ(TenthsText(754), "01:15.4");
    for (const auto& [pos, text] : std::vector<std::pair<int, std::string>>{
             {0, ""}, {1, "1"}, {3, "3"}, {4, "L"}, {-1, "L"}, {5, "B"}, {6, "A"}})
        EXPECT_EQ(PlanPosText(pos), text);
}

TEST(BlockPanelTest, TheStripPrefersAnAnnouncerRepeat)
{
    EXPECT_FALSE(ConflictStrip({}).Shown);
    const TConflictStrip mode = ConflictStrip({{0, 2, "Хлеб", 0}});
    EXPECT_EQ(mode.Caption, "Повтор рекламы. Ролик 2");
    EXPECT_EQ(mode.Color, RGB(255, 0, 0));
    // The advertising repeat comes first in the list, so this fails if the order of entries
    // decided instead of the kind.
    const TConflictStrip both = ConflictStrip({{0, 2, "Хлеб", 0}, {0, 3, "Иванов", 1}});
    EXPECT_EQ(both.Caption, "Повтор диктора. Ролик 3");
    EXPECT_EQ(both.Color, RGB(255, 255, 0));
}

TEST(BlockPanelTest, TimesOfTheBlock)
{
    TAdvBlockTimes times;
    times.Block = 1800;
    times.Spots = 600;
    times.AcceptedSpots = 300;
    times.Count = 2;
    times.Other = 100;
    TBlockSummary s = BlockSummary(times, false, true, "(расч.)");
    EXPECT_EQ(s.Rolls, "01:00.0 (2) (расч.)");
    EXPECT_EQ(s.Total, "01:10.0");
    EXPECT_EQ(s.Length, "03:00.0");
    EXPECT_EQ(s.Free, "01:50.0");
    EXPECT_FALSE(s.Over);
    // With accepted spots alone, 300 + 100 are used and 1400 of the 1800 tenths remain.
    EXPECT_EQ(BlockSummary(times, true, false, "").Free, "02:20.0");
    times.Other = 1500;
    s = BlockSummary(times, false, false, "");
    EXPECT_TRUE(s.Over);
    EXPECT_EQ(s.Free, "-00:30.0");  // 60 + 150 s in a 180 s block
}

// Gives each test a fresh station and a plan opened on it, so changes to spots, blocks and
// templates do not carry over to the next test.
class BlockContentTest : public ::testing::Test {
protected:
    BlockContentTest()
    {
        station.Open(plan);
        // Type 1 matches Outputs[1], where the drag and sting tests put this spot, so the block
        // has lines of two types.
        station.lists.FindRoll("Ролик Б")->Type = 1;
    }
    TAdvOutput Out(const char* roll, int8_t pos = ppAny) const
    {
        // An output of order 1 of 2026. Tests that need another order change Order afterwards or
        // write the whole output out.
        return {station.lists.RollIndex(roll), 1, 2026, 1, pos};
    }
    // Has to be declared before plan, which is built from station.lists and is destroyed first.
    MediaPlanTestStation station;
    TAdvMediaPlan plan{station.lists};
};

TEST_F(BlockContentTest, LinesInAirOrderWithSubTotalsAndDragsWithinOneType)
{
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[1];
    block.Outputs[0] = {Out("Ролик А", ppBeforeStart), Out("Ролик А"), Out("Ролик А")};
    block.Outputs[1] = {Out("Ролик Б")};
    std::vector<TBlockItem> items;
    // Block_Content takes the day first and the row second, so (1, 0) is Rows[0].Blocks[1].
    plan.Block_Content(1, 0, &items);
    const std::vector<TBlockLine> lines = BlockLines(items);
    ASSERT_EQ(lines.size(), 4u);  // the test templates have no sting groups
    EXPECT_EQ(lines[0].Mark, "1");
    EXPECT_EQ(lines[0].Pos, "B");
    EXPECT_EQ(lines[0].Length, "00:30.0");
    EXPECT_EQ(lines[3].Name, "Ролик Б");
    EXPECT_EQ(block.Times.Count, 4);
    // Three spots of 300 tenths in type 0 and one in type 1.
    EXPECT_EQ(SumByType(items), (std::array<int, 4>{900, 300, 0, 0}));

    EXPECT_EQ(SpotLineOf(items, station.lists.RollIndex("Ролик Б")), 3);
    EXPECT_EQ(SpotLineOf(items, station.lists.RollIndex("Чужой")), -1);
    EXPECT_EQ(SpotLineOf(items, -1), -1);

    EXPECT_FALSE(CanDropLine(items, 2, 3));  // over a spot of another type
    EXPECT_TRUE(CanDropLine(items, 2, 0));
    block.Outputs[0][2].Order = 2;  // tell the third apart
    ASSERT_TRUE(MoveBlockSpot(block, items, 2, 0));
    // The third spot now leads the list, and the size below shows that it was moved and not
    // copied.
    EXPECT_EQ(block.Outputs[0][0].Order, 2);
    EXPECT_EQ(block.Outputs[0].size(), 3u);
    EXPECT_FALSE(MoveBlockSpot(block, items, 1, 1));
}

TEST_F(BlockContentTest, ABlockWithoutSpotsHasNoSubTotals)
{
    std::vector<TBlockItem> items;
    // No spots, no minilists and templates without sting groups leave the item list empty.
    plan.Block_Content(1, 0, &items);
    EXPECT_EQ(SumByType(items), (std::array<int, 4>{}));
    EXPECT_TRUE(BlockLines(items).empty());
}

TEST(BlockPanelTest, MinilistElementLettersAndModes)
{
    // The flags lie outside the six type bits, so adding them changes the mode and leaves the
    // letter alone. Types 11 and 0 have no letter.
    const std::vector<std::tuple<int, std::string, std::string>> cases{
        {1, "I ", "==="},
        {5 | kmRandom, "J ", "-?-"},
        {15 | kmSchedule, "F ", "+++"},
        {10 | kmSchedule | kmRandom, "R ", "+++"},  // by schedule wins
        {11, "--", "==="},
        {0, "--", "==="}};
    for (const auto& [key, letter, modes] : cases) {
        EXPECT_EQ(MusicListLetter(key), letter) << key;
        EXPECT_EQ(MusicListModes(key), modes) << key;
    }
}

TEST(BlockPanelTest, AFoldedPanelOpensToItsFullHeight)
{
    // 20 is the smallest height that counts as open, while 18, the caption height used here,
    // counts as folded.
    for (const auto& [height, expected] :
         std::vector<std::pair<int, int>>{{120, 18}, {20, 18}, {18, 120}, {0, 120}})
        EXPECT_EQ(ToggledPanelHeight(height, 18, 120), expected) << height;
}

TEST_F(BlockContentTest, MinilistsShowTheirElementsOnRequest)
{
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[1];
    block.Outputs[0] = {Out("Ролик А")};
    TMediaMinilist before;
    before.Name = "Анонсы";
    // The total equals the 12 s and 8 s of the two elements, so counting them a second time would
    // make Times.Other 400 and not 200.
    before.Total = 20.0 / 86400;
    before.Items = {{"Анонс дня", 5 | kmSchedule, 12.0 / 86400},
                    {"Джинглы", 5 | kmRandom, 8.0 / 86400}};
    block.Before = before;
    std::vector<TBlockItem> items;
    plan.Block_Content(1, 0, &items);
    // Elements are hidden at first: one line for the minilist and one for the spot.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Kind, biMinilist);
    EXPECT_EQ(items[0].Second, 0);
    EXPECT_EQ(items[0].Name, "Анонсы");
    EXPECT_EQ(items[0].Length, 200);
    EXPECT_EQ(block.Times.Other, 200);

    EXPECT_FALSE(ChangeViewMinilist(block, 1));  // no minilist after the spots
    ASSERT_TRUE(ChangeViewMinilist(block, 0));
    plan.Block_Content(1, 0, &items);
    // The minilist line, its two elements and the spot.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(block.Times.Other, 200);  // the elements add no time of their own
    const std::vector<TBlockLine> lines = BlockLines(items);
    EXPECT_EQ(lines[0].Mark, "ML");
    EXPECT_EQ(lines[0].Length, "00:20.0");
    EXPECT_EQ(lines[1].Mark, "J ->");
    EXPECT_EQ(lines[1].Name, "Анонс дня");
    EXPECT_EQ(lines[1].Pos, "+++");
    EXPECT_EQ(lines[1].Length, "00:12.0");
    EXPECT_EQ(lines[2].Pos, "-?-");
    EXPECT_EQ(lines[3].Mark, "1");  // the spots are still numbered from 1

    // A second call turns the flag back, so the element lines go again.
    ASSERT_TRUE(ChangeViewMinilist(block, 0));
    plan.Block_Content(1, 0, &items);
    EXPECT_EQ(items.size(), 2u);
}

TEST_F(BlockContentTest, ASpotIsPreListenedFromTheAdvertisingFolder)
{
    station.lists.AdvFolder = "/data/adv";
    station.lists.FindRoll("Ролик А")->Path = "\\КЛИЕНТ\\А.MP3";
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[1];
    // The second output has no catalogue entry but still gives a line, which PreListenFile has to
    // refuse.
    block.Outputs[0] = {Out("Ролик А"), {-1, 1, 2026, 1, ppAny}};
    std::vector<TBlockItem> items;
    plan.Block_Content(1, 0, &items);
    ASSERT_EQ(items.size(), 2u);
    const std::optional<TMediaFileRec> file = PreListenFile(station.lists, items[0]);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Title.str(), "Ролик А");
    EXPECT_EQ(file->Artist.str(), "Клиент");
    // The expected path comes from the same helper, so this checks that folder and spot path are
    // passed to it, not how it joins them.
    EXPECT_EQ(file->Path.str(), SpotFileOnDisk("/data/adv", "\\КЛИЕНТ\\А.MP3"));
    EXPECT_FALSE(PreListenFile(station.lists, items[1]));  // a spot no longer in the catalogue
    TBlockItem sting;
    sting.Kind = biStart;
    EXPECT_FALSE(PreListenFile(station.lists, sting));
}

TEST_F(BlockContentTest, TheOrderTotalsCountOnlyTheWindowsOrder)
{
    plan.Plan.Rows[0].Blocks[1].Outputs[0] = {Out("Ролик А"), Out("Ролик Б")};
    plan.Plan.Rows[0].Blocks[3].Outputs[0] = {Out("Ролик А"),
                                              {station.lists.RollIndex("Чужой"), 3, 2026, 0, 0}};
    TAdvOutput otherOrder = Out("Ролик Б");
    otherOrder.Order = 2;
    plan.Plan.Rows[0].Blocks[4].Outputs[0] = {otherOrder};
    const TOrderTotals totals = OrderTotals(plan);
    // Both outputs of the first block and one of the second belong to order 1. Those of orders 3
    // and 2 are left out, so the length is 3 * 300 tenths.
    EXPECT_EQ(totals.Count, 3);
    EXPECT_EQ(totals.Tenths, 900);
}

TEST_F(BlockContentTest, ACommonEndClosesAllTypesAndTheFillerFollowsItsPlace)
{
    // Adds a sting group of two seconds to the plan and returns its index, which is what the
    // template's index table refers to.
    const auto mean = [this](int16_t kind, const char* name) {
        TAdvGroupMean m;
        m.Kind = kind;
        m.Name = name;
        m.Mean = 2.0 / 86400;
        plan.Means.push_back(m);
        return static_cast<int>(plan.Means.size()) - 1;
    };
    TAdvBlock& block = plan.Plan.Rows[0].Blocks[1];
    ASSERT_GE(block.Shape, 0);
    TAdvShapeRec& shape = plan.Shapes[static_cast<size_t>(block.Shape)];
    TAdvShapeIndex& index = plan.ShapeIndex[static_cast<size_t>(block.Shape)];
    // One entry per spot type, with -1 where a type has no sting.
    index.Start = {mean(1, "Влет Г"), mean(1, "Влет П"), -1, -1};
    index.End = {mean(2, "Вылет Г"), mean(2, "Вылет П"), -1, -1};
    index.Free = mean(15, "Пустышки");
    shape.FCommonOut = true;
    shape.FAddShape = "Добивка";
    // Rebuilds the content on each call, so every check below sees the template settings changed
    // just before it.
    const auto names = [&] {
        std::vector<TBlockItem> items;
        plan.Block_Content(1, 0, &items);
        std::vector<std::string> result;
        for (const TBlockItem& item : items)
            result.push_back(item.Name);
        return result;
    };
    block.Outputs[0] = {Out("Ролик А")};
    block.Outputs[1] = {Out("Ролик Б")};
    // With a common end the end stings wait until the spots of both types have played, and then
    // close in reverse order, type 1 before type 0. The fill-up comes last.
    EXPECT_EQ(names(), (std::vector<std::string>{"Влет Г", "Ролик А", "Влет П", "Ролик Б",
                                                 "Вылет П", "Вылет Г", "Добивка"}));
    // No commercial spot: the type-0 stings stay (the template does not drop them) and the
    // filler stands at its place, here after the fill-up.
    block.Outputs[0].clear();
    shape.FFreeOrder = 2;
    EXPECT_EQ(names(), (std::vector<std::string>{"Влет Г", "Влет П", "Ролик Б", "Вылет П",
                                                 "Вылет Г", "Добивка", "Пустышки"}));
    // The value 1 puts the filler before the fill-up, where 2 put it after.
    shape.FFreeOrder = 1;
    EXPECT_EQ(names(), (std::vector<std::string>{"Влет Г", "Влет П", "Ролик Б", "Вылет П",
                                                 "Вылет Г", "Пустышки", "Добивка"}));
    // Without the common end each type closes with its own sting, so type 0, which has no spots
    // left, plays its start and end back to back.
    shape.FCommonOut = false;
    EXPECT_EQ(names(), (std::vector<std::string>{"Влет Г", "Вылет Г", "Влет П", "Ролик Б",
                                                 "Вылет П", "Пустышки", "Добивка"}));
}

}  // namespace
