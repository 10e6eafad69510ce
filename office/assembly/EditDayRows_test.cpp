/*
 * Checks rows, cells, colours and deletion on hours filled by hand, most of them timed with
 * CalcAllDay, so the expected figures depend on the timing code as well. The tests share the
 * global EditDayHours, which the fixture prepares before each one and closes after it.
 */
#include "office/assembly/EditDayRows.h"

#include <gtest/gtest.h>

#include "office/assembly/EditDayTiming.h"

namespace {

// Gives each listed kind its own element of the full `length`, so two kinds at the default make a
// block of 120 s.
TEditDayBlock Block(int16_t type, std::vector<uint16_t> kinds, double length = 60)
{
    TEditDayBlock b;
    b.Type = type;
    b.Name = "Block";
    for (uint16_t kind : kinds) {
        TMediaFileRec e;
        e.Kind = kind;
        e.Title = "Title";
        e.Artist = "Artist";
        e.Mix.Length = static_cast<float>(length);
        b.Elements.push_back(e);
    }
    return b;
}

class EditDayRowsTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare_DayBuffer(); }
    void TearDown() override { EditDay_Close(true); }
    TEditDayHour& Hour(int h) { return EditDayHours[static_cast<size_t>(h)]; }
};

TEST_F(EditDayRowsTest, MarkersAroundTheBlocksAndTheStopBeforeTheFirstCutBlock)
{
    Hour(0).NameHour = "Ночь";
    // The first block ends at 3700, past the hour's end at 3600, so both later blocks are cut.
    // Three blocks and two markers make the five rows.
    Hour(0).Blocks = {Block(edbMusic, {etMusic}, 3700), Block(edbMinilist, {etJingle, etInfoRoll}),
                      Block(edbJingle, {etJingle})};
    CalcAllDay();
    const std::vector<TEditDayRow> rows = EditDayHourRows(Hour(0), 0);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].Marker);
    EXPECT_EQ(EditDayCell(Hour(0), 0, rows[0], 'B'), "Старт часа");
    EXPECT_EQ(EditDayCell(Hour(0), 0, rows[0], 'A'), "Ночь");
    EXPECT_TRUE(rows[1].HasElement);
    EXPECT_TRUE(rows[2].StopMarker);
    EXPECT_EQ(rows[2].StateColour, 0x408000u);  // ran over
    EXPECT_FALSE(rows[3].HasElement);           // a minilist is a block row
    EXPECT_EQ(rows[3].KindColour, 0xA0FFA0u);
    EXPECT_EQ(rows[3].StateColour, 0x808080u);  // cut
    EXPECT_EQ(EditDayCell(Hour(0), 0, rows[3], 'D'), "61:40:0");
    EXPECT_EQ(EditDayCell(Hour(0), 0, rows[1], 'B'), "Artist");
}

TEST_F(EditDayRowsTest, TimesAreRelativeToTheHour)
{
    EXPECT_EQ(EditDayHourTime(1, 3600 + 65.25), "01:05:3");
    EXPECT_EQ(EditDayHourTime(1, 3600 - 2.5), "-00:02:5");
    EXPECT_EQ(EditDayHourTime(0, 3700), "61:40:0");
}

TEST_F(EditDayRowsTest, OnlyFutureSingleBlocksAreDeleted)
{
    Hour(5).Blocks = {Block(edbAdvBlock, {etAdvRoll}), Block(edbMinilist, {etJingle}),
                      Block(edbMusic, {etMusic}), Block(edbJingle, {etJingle})};
    CalcAllDay();
    // Hour 5 starts at 18000 and each block lasts 60 s, so the music starts at 18120, the jingle
    // at 18180, and `now` is 18179.
    const double now = Hour(5).Blocks[3].Start - 1;  // the music block has begun, the jingle not
    std::vector<TEditDayRow> rows = EditDayHourRows(Hour(5), now);
    EXPECT_FALSE(RemoveFromHour(Hour(5), rows[0], now));  // marker
    // With 0 as the time, the block type is the only reason left to refuse.
    EXPECT_FALSE(RemoveFromHour(Hour(5), rows[1], 0));    // advertising block
    EXPECT_FALSE(RemoveFromHour(Hour(5), rows[2], 0));    // minilist
    EXPECT_FALSE(RemoveFromHour(Hour(5), rows[3], now));  // started
    EXPECT_EQ(rows[3].StateColour, 0xC0C0C0u);
    EXPECT_TRUE(RemoveFromHour(Hour(5), rows[4], now));
    EXPECT_EQ(Hour(5).Blocks.size(), 3u);
}

TEST_F(EditDayRowsTest, TabColoursFollowTheOverflow)
{
    CalcAllDay();
    EXPECT_EQ(EditDayTabColour(Hour(0), false), 0x0000FFu);  // an empty hour is 3600 s short
    EXPECT_EQ(EditDayTabColour(Hour(0), true), 0x000080u);
    // Set by hand to land between the limits of -1 and 1.
    Hour(1).Overflow = 0.5;
    EXPECT_EQ(EditDayTabColour(Hour(1), false), kGridColour);
    EXPECT_EQ(EditDayCaption(0), "Редактируемые сутки отсутствуют");
}

}  // namespace
