/*
 * Checks the grid's texts and colours on hand-made elements, without any window. The expected
 * times show how an overlap shortens the hour, and the colour cases show which rule wins when
 * several apply.
 */
#include "office/dayedit/Fr_PlistGrid.h"

#include <gtest/gtest.h>

#include "office/dayedit/DayEditTestStation.h"

namespace {

TEST(HourGrid, CellsAndTheRunningTotal)
{
    std::vector<TMediaFileRec> hour = {DayEditStation::Element({"\\A.MP3", "Artist", 180, etMusic, 0, 0, "Song"}),
                                       DayEditStation::Element({"\\B.MP3", "Other", 60, etMusic, 5, 0, "Next"}),
                                       DayEditStation::Element({"0", "Рекламный блок", 90, etCommand})};
    hour[0].Style = "Rock";
    hour[0].Mix.Intro = 12.5f;
    hour[2].Style = "ignored";
    const THourGridText text =
        HourGridText(hour, "P A40 D0 E1 F2 G2 J15 Q", [](int position) { return position == 1 ? "7" : ""; });
    ASSERT_EQ(text.Rows.size(), 3u);
    EXPECT_EQ(text.Rows[0], (std::vector<std::string>{"1", "Song", "00:00:00", "03:00", "03:00.0", "00:12.5", "Rock", ""}));
    // The second song's 5 pulls its start forward: 180 - 5 = 175 seconds, or 00:02:55.
    EXPECT_EQ(text.Rows[1][2], "00:02:55");
    EXPECT_EQ(text.Rows[1][7], "7");
    // A command shows no intro and no style.
    EXPECT_EQ(text.Rows[2][5], "");
    EXPECT_EQ(text.Rows[2][6], "");
    // 180 + 60 + 90 - 5 = 325 seconds, written once per format: hours for D0, tenths for F2.
    EXPECT_EQ(text.Total, (std::vector<std::string>{"", "", "00:05:25", "", "05:25.0", "", "", ""}));
    // Without D or F in the view the total row is blank but keeps its three cells.
    EXPECT_EQ(HourGridText(hour, "P A40 E0", {}).Total, (std::vector<std::string>{"", "", ""}));
}

TEST(HourGrid, RowColours)
{
    TMediaFileRec e = DayEditStation::Element({"\\A.MP3", "A"});
    EXPECT_EQ(HourRowColor(e), kRowPlain);
    e.Mix.Liner = "L.WAV";
    EXPECT_EQ(HourCellColor(e, 1), RGB(255, 255, 128));
    // Column 3 lies outside the liner highlight and falls back to the row's colour.
    EXPECT_EQ(HourCellColor(e, 3), kRowPlain);
    e.Path = "";
    EXPECT_EQ(HourCellColor(e, 1), RGB(255, 0, 0)) << "an empty position is red, its liner notwithstanding";
    EXPECT_EQ(HourRowColor(DayEditStation::Element({"0", "", 60, etCommand})), RGB(255, 192, 192));
    EXPECT_EQ(HourRowColor(DayEditStation::Element({"\\J", "", 6, etJingle})), RGB(160, 255, 255));
}

}  // namespace
