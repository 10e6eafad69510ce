/*
 * Checks the repair of view texts, the split of a grid's width, the correction of shares to 100
 * and the round trip through ZM.ini. The first three work on plain texts; the last sets up the
 * catalogue and a station folder.
 */
#include "office/rotation/FPlayListView.h"

#include <gtest/gtest.h>

#include "office/rotation/RotationTestSupport.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/IniFile.h"

namespace {

TEST(PlayListView, NormalisingRepairsStoredViews)
{
    // A share out of range becomes 50 rather than the nearest bound, while a small one such as C3
    // stays in the text.
    const std::pair<const char*, const char*> cases[] = {
        {"P A40 Z9 B30", "P A40 B30"},
        {"A0 B150 C3", "A50 B50 C3"},
        {"D7 E1 G", "D0 E1 G0"},
        {"P5 Q O", "P Q O50"},
        {"  P   A40  ", "P A40"},
        {"@1 1A a40", ""},
        {"P A20 B20 C20 D0 E0 G2 H2 I2 J15 K15 L15 M15 N15 Q O",
         "P A20 B20 C20 D0 E0 G2 H2 I2 J15 K15 L15 M15 N15 Q O50"},
    };
    for (const auto& [stored, normal] : cases)
        EXPECT_EQ(NormalizePlayListView(stored), normal) << stored;
}

TEST(PlayListView, WidthsOfTheShortViewOn600Pixels)
{
    // 190 and 142 fit shares of 475 pixels with fractions dropped: 600 less 118 for P, D and E,
    // less 7 more.
    EXPECT_EQ(PlayListViewWidths("P A40 B30 C30 D0 E0", 600), (std::vector<int>{18, 190, 142, 142, 50, 50}));
    // A stored 3 is applied as 5; a narrow share gets 20 pixels.
    EXPECT_EQ(PlayListViewWidths("A3", 300), (std::vector<int>{20}));
}

TEST(PlayListView, CorrectingTo100)
{
    EXPECT_EQ(CorrectPlayListViewTo100("A40 B40 C40"), "A33 B33 C34");
    EXPECT_EQ(CorrectPlayListViewTo100("P A10 D1 B10"), "P A50 D1 B50");
    EXPECT_EQ(CorrectPlayListViewTo100("P D0"), "P D0");
}

TEST(PlayListView, StoredViewsAreReadRepairedAndWritten)
{
    RotationStation station;
    OfficeSettings.Bases = station.home.path().string();
    // Normalising alone drops lower-case letters, so loading has to raise them first.
    station.home.write("ZM.ini", "[PlayListShow]\nListView_0=p a40 z9 b30\nListView_1=@@\n");
    PlayListViewInitColumns();
    EXPECT_EQ(PlayListColumns().size(), 17u);
    EXPECT_EQ(PlayListViews[0], "P A40 B30");
    EXPECT_EQ(PlayListViews[1], NormalizePlayListView(kDefaultPlayListViews[1]));
    PlayListViews[0] = "";
    SavePlayListViews();
    TIniFile ini(station.home.file("ZM.ini"));
    EXPECT_EQ(ini.ReadString("PlayListShow", "ListView_0", ""), kDefaultPlayListViews[0]);
    PlayListViewFreeColumns();
    EXPECT_TRUE(PlayListColumns().empty());
    // The setting is global and would carry this folder into later tests.
    OfficeSettings.Bases.clear();
}

}  // namespace
