/*
 * Checks the layout functions on fixed inputs, then the layout dialog on a test station. The
 * dialog test goes through adding, moving and deleting a column to saving, and reads the result
 * back with LoadNetView, so it covers the stored text as well.
 */
#include "office/advertising/AdvNetView.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvTestStation.h"
#include "office/advertising/FEditAdvView.h"
#include "platform/ui/Grids.h"

#include <QComboBox>
#include <QPushButton>

namespace {

TEST(AdvNetViewTest, LayoutsAreNormalised)
{
    struct Case {
        const char* text;
        const char* normal;
    };
    // S names no column and a lower-case "a" is not A, so both words vanish; shares of 0 and 150
    // become 50.
    const Case cases[] = {
        {"A B C D E50 F50 G", "A B C D E50 F50 G "},
        {"A  S E0 F150 J", "A E50 F50 J50 "},
        {"a B E7", "B E7 "},
        {"E100 L1 R", "E100 L1 R "},
        {"Bx Ex", "B E50 "},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeNetView(c.text), c.normal) << c.text;
}

TEST(AdvNetViewTest, FixedColumnsFirstThenSharesOfWhatIsLeft)
{
    // The five fixed columns take 219 pixels and one more each, 224 in all. Half of the remaining
    // 276 is 138, less one is 137.
    EXPECT_EQ(NetViewWidths(DefaultNetView, 500), (std::vector<int>{40, 40, 40, 49, 137, 137, 50}));
    EXPECT_EQ(NetViewWidths("A E5 F", 200), (std::vector<int>{40, 20, 78}))
        << "a share below 20 pixels is 20";
    EXPECT_EQ(NetViewLetters("A E50 R"), (std::vector<char>{'A', 'E', 'R'}));
}

TEST(AdvNetViewTest, DayTabsShareTheGridButKeepTheWidestDayWhole)
{
    struct Case {
        int gridWidth, tabs, widest, width;
    };
    const Case cases[] = {
        {770, 7, 80, 100},  // a seventh less 10 holds the names
        {470, 7, 83, 83},   // a narrow screen: the widest name, not a cut one
        {100, 7, 0, 40},    // never below 40
        {300, 0, 20, 290},  // no tabs counts as one
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayTabWidth(c.gridWidth, c.tabs, c.widest), c.width) << c.gridWidth;
}

TEST(AdvNetViewTest, CellTextsOfABlock)
{
    TAdvNetRow row;
    // Milliseconds since midnight.
    row.FTime = (10 * 3600 + 5 * 60 + 7) * 1000;
    EXPECT_EQ(NetViewCellText('A', row, nullptr), "10:05:07");
    EXPECT_EQ(NetViewCellText('B', row, nullptr), "00:00") << "no template: an all-zero one";
    TAdvShapeRec shape = NewAdvShape("Утро");
    EXPECT_EQ(NetViewCellText('B', row, &shape), "03:00");
    EXPECT_EQ(NetViewCellText('C', row, &shape), "05:00");
    EXPECT_EQ(NetViewCellText('E', row, &shape), "Утро");
    EXPECT_EQ(NetViewCellText('G', row, &shape), ".");
}

// The steps build on each other: each expected layout is the starting point of the next click.
TEST(AdvNetViewTest, TheLayoutDialogAddsRemovesAndMovesColumns)
{
    AdvTestStation station;
    TFEditAdvViewForm form("A E50");
    EXPECT_FALSE(form.SBUp->isEnabled());
    form.CBAdd->setCurrentIndex(0);  // "Длина"
    form.SBAddClick();
    EXPECT_EQ(form.Layout(), "A E50 B ");
    // Data rows count from 0, so row 2 is the column B just added at the end.
    SelectDataRow(*form.SGView, 2);
    form.Move(-1);
    EXPECT_EQ(form.Layout(), "A B E50 ");
    SelectDataRow(*form.SGView, 0);
    form.SBDelClick();
    EXPECT_EQ(form.Layout(), "B E50 ");
    // The answer has to be queued before the click that asks the question.
    station.dialogs.Answer(mrNo);
    form.SBSaveClick();
    EXPECT_EQ(form.result(), 0) << "no time column: asked, and No keeps the dialog open";
    station.dialogs.Answer(mrYes);
    form.SBSaveClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(LoadNetView(), "B E50 ");
}

}  // namespace
