/*
 * Checks how a view description is cleaned, how it becomes grid columns and how it travels through
 * the ini file. The first tests call the functions on literal descriptions. The storage test
 * points the shared table folders at a temporary folder, so it has to put them back at its end.
 */
#include "office/assembly/EditDayView.h"

#include <gtest/gtest.h>

#include "platform/rtl/IniFile.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/TablePaths.h"

namespace {

TEST(EditDayViewColumns, NormalizingKeepsCatalogueLettersWithValidShares)
{
    struct Case {
        const char* stored;
        const char* normal;
    };
    // Z and Q name no column of the catalogue, A to O, so they vanish. B and C without a number
    // get 50, and so do 0 and 150, while 3 is within 1..100 and stays. D and E are fixed and lose
    // their number.
    const Case cases[] = {
        {"a30 z b q c", "A30 B50 C50 "},
        {"A0 B150 C3", "A50 B50 C3 "},
        {"D50 E", "D E "},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeEditDayView(c.stored), c.normal) << c.stored;
}

TEST(EditDayViewColumns, LayoutGivesFixedWidthsThenSharesOfTheRest)
{
    // 18 first + D (50+1) + E (50+1) leaves 300 of 420 for the shares.
    const std::vector<TEditDayGridColumn> grid = LayoutEditDayGrid("A5 B40 D E C3", edvBrief, 420);
    // The state column plus one column for each of the five words.
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_EQ(grid[0].Width, 18);
    EXPECT_EQ(grid[0].Caption, "");
    EXPECT_EQ(grid[1].Width, 20);   // 15 is not above 20
    EXPECT_EQ(grid[2].Width, 119);  // 120 less one
    EXPECT_EQ(grid[3].Caption, "Старт");
    EXPECT_EQ(grid[3].Width, 50);
    EXPECT_EQ(grid[5].Width, 20);  // a share of 3 counts as 5
    EXPECT_EQ(LayoutEditDayGrid("", edvExtended, 800).size(), 12u);
}

TEST(EditDayViewColumns, StoredInTheDatabaseIni)
{
    TempFolder folder;
    SetTableFolders({folder.path().string(), folder.path().string()});
    {
        TIniFile ini(DataBaseIniFile());
        ini.WriteString("EditDayShow", "NetView_0", "a30 z b q c");
        ini.WriteString("EditDayShow", "NetView_1", "");
    }
    TEditDayViews views;
    views.Load();
    EXPECT_EQ(views.Views[0], "A30 B50 C50 ");
    EXPECT_EQ(views.Views[1], NormalizeEditDayView(DefaultEditDayView(edvExtended)));
    views.Views[0] = "b20 d";
    // A blank description counts as empty, so Save writes the default in its place.
    views.Views[1] = " ";
    views.Save();
    TIniFile ini(DataBaseIniFile());
    EXPECT_EQ(ini.ReadString("EditDayShow", "NetView_0", ""), "B20 D");
    EXPECT_EQ(ini.ReadString("EditDayShow", "NetView_1", ""), DefaultEditDayView(edvExtended));
    SetTableFolders({});
}

}  // namespace

namespace {

TEST(EditDayViewColumns, ALargerFontWidensTheFixedColumns)
{
    const std::vector<TEditDayGridColumn> grid = LayoutEditDayGrid("A D", edvBrief, 400, 1.5);
    EXPECT_EQ(grid[2].Width, 75);
    // D grows from 50 to 75 and takes 76 with its extra pixel. A has no share, counts as 50 and
    // gets half of the remaining 306 less one, which is 152.
    EXPECT_EQ(grid[1].Width, (400 - 18 - 76) / 2 - 1);
}

}  // namespace
