/*
 * Runs the jingle page and the bed page without a visible window, over station tables created anew
 * for each test. A test adds its rows first, then builds the page and calls Init, because Init is
 * what loads the groups and elements. After that it calls the page's own handlers and reads the
 * widgets, the Elements list and the messages recorded by the test station.
 */
#include "office/library/Fr_Jingles.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include "office/library/LibraryTestStation.h"
#include "shared/station/StationTestRows.h"

namespace {

// The station member is constructed before the constructor body runs, so the tables are created
// inside a station that already exists. Both tables are made because the jingle page and the bed
// page each read their own.
class JinglePageTest : public ::testing::Test {
protected:
    JinglePageTest()
    {
        for (int table : {kJinglesTable, kUnderlaysTable})
            CreateTable(LibraryTable(table), table);
    }
    static void Add(const std::string& group, const std::string& name)
    {
        // FTime is a fraction of a day: 10.0 / 86400 is ten seconds, which the page shows as
        // 00:10.0.
        AddStationRow(kJinglesTable, {{"FGroup", group},
                                      {"FName", name},
                                      {"FPath", "\\" + name + ".WAV"},
                                      {"FTime", 10.0 / 86400}});
    }
    LibraryTestStation station;
};

TEST_F(JinglePageTest, AnEmptyBaseShowsItsOneRowAndGivesNothing)
{
    TF_Jingles page;
    page.Init();
    EXPECT_EQ(page.ListRoot->count(), 1);
    EXPECT_EQ(page.ListRoot->item(0)->text().toStdString(), "* (ВСЕ) *");
    EXPECT_EQ(page.PanRoot->text().toStdString(), "Всего: 0");
    ASSERT_EQ(page.ListJing->count(), 1);
    EXPECT_EQ(page.ListJing->item(0)->text().toStdString(), "Джинглов по такому фильтру нет");
    EXPECT_FALSE(page.ListJing->isEnabled());
    EXPECT_FALSE(page.SBEdit->isEnabled());
    TMediaFileRec element;
    // A title is put in beforehand so that the test proves the record is cleared on failure, not
    // merely left alone.
    element.Title = "left over";
    EXPECT_FALSE(page.GetSelectedJingle(element));
    EXPECT_TRUE(element.Title.empty());
}

TEST_F(JinglePageTest, TheFilterReloadsOnceOnTheFourteenthTick)
{
    Add("Ids", "Morning");
    Add("Ids", "Evening");
    TF_Jingles page;
    page.Init();
    EXPECT_EQ(page.PanJing->text().toStdString(), "Всего: 2 джинглов");
    // The two quote characters must neither break the search nor count as part of it: "mor" alone
    // has to find Morning, whatever the letter case.
    page.EFilter->setText("mor\"'");
    // Ticks 1 to 13 must leave both rows in place; the fourteenth, after the loop, reloads the
    // list.
    for (int tick = 1; tick < 14; ++tick) {
        page.Tick();
        ASSERT_EQ(page.Elements.size(), 2u) << tick;
    }
    page.Tick();
    ASSERT_EQ(page.Elements.size(), 1u);
    EXPECT_EQ(page.Elements[0].Title.str(), "Morning");
    EXPECT_NE(page.EFilter->styleSheet().indexOf("yellow"), -1);
    TMediaFileRec element;
    ASSERT_TRUE(page.GetSelectedJingle(element));
    EXPECT_EQ(element.Path.str(), "\\Morning.WAV");
    EXPECT_EQ(element.Kind, etJingle);
    EXPECT_EQ(page.LCat->text().toStdString(), "Категория: Джингл");
    EXPECT_EQ(page.LTime->text().toStdString(), "Время звучания: 00:10.0");
}

TEST_F(JinglePageTest, FindsAJingleByItsFileOrSaysItIsNotThere)
{
    Add("Ids", "Morning");
    Add("Promos", "Promo");
    TF_Jingles page;
    page.Init();
    // Row 0 is the row for all groups, so row 2 is the second group, Promos. Setting the row in
    // code is not a click, hence the explicit handler call.
    page.ListRoot->setCurrentRow(2);
    page.ListRootClick();
    ASSERT_EQ(page.Elements.size(), 1u);
    EXPECT_TRUE(page.FindJingleInBase("\\morning.wav"));
    // Morning is not in the chosen group, so the search has to go back to the row for all groups
    // before it can select it.
    EXPECT_EQ(page.ListRoot->currentRow(), 0);
    TMediaFileRec element;
    ASSERT_TRUE(page.GetSelectedJingle(element));
    EXPECT_EQ(element.Title.str(), "Morning");
    EXPECT_FALSE(page.FindJingleInBase("\\GONE.WAV"));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Файл в базе джинглов не найден");
}

TEST_F(JinglePageTest, TheBedPageHasNoSortOrRotation)
{
    AddStationRow(kUnderlaysTable, {{"FGroup", "Soft"}, {"FName", "Bed"}, {"FPath", "\\BED.WAV"}});
    TF_PlayBack page;
    page.Init();
    EXPECT_EQ(page.SBN, nullptr);
    EXPECT_EQ(page.SBRotate, nullptr);
    EXPECT_EQ(page.PanJing->text().toStdString(), "Всего: 1 подложек");
    TMediaFileRec element;
    ASSERT_TRUE(page.GetSelectedBack(element));
    EXPECT_EQ(element.Kind, etUnderlay);
    EXPECT_EQ(element.Artist.str(), "Подложка");
}

TEST_F(JinglePageTest, DeletingAPlannedJingleSaysWhyAndKeepsIt)
{
    Add("Ids", "Morning");
    // The plan row refers to the jingle by name and type, and its FHour of 8 is the hour quoted in
    // the refusal.
    AddStationRow(kEditListTable,
                  {{"FName", "Morning"}, {"FType", int64_t{etJingle}}, {"FHour", int64_t{8}}});
    TF_Jingles page;
    page.Init();
    page.ListJing->item(0)->setSelected(true);
    page.SBDelClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Джингл Morning используется в редактируемом плейлисте в 8 часе.\nУдаление джингла "
              "невозможно");
    EXPECT_EQ(page.Elements.size(), 1u);
}

}  // namespace
