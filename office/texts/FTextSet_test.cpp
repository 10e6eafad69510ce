// The schedule page on a station of its own: a time is added, a text is assigned to a cell
// by a double click and reordered in it, and the media plan shows what the grid shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>

#include "office/reports/ZMHTML.h"
#include "office/shell/ShellTestStation.h"
#include "office/texts/FTextForm.h"
#include "office/texts/FTextSet.h"
#include "office/texts/TextMediaPlan.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/TypeKeys.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;

// Each test builds its own TTextForm after SetUp, so the form starts on a station that already has
// its folders, two empty tables and two text files.
class TextSchedulePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        texts = station.home.path() / "Texts";
        fs::create_directories(texts);
        const fs::path bases = station.home.path() / "Bases";
        fs::create_directories(bases);
        // The settings and table folders point into the station's home before the tables and texts
        // are created, so everything the test writes stays there.
        OfficeSettings.TextMsg = texts.string();
        OfficeSettings.Bases = bases.string();
        SetTableFolders({bases.string(), bases.string()});
        ASSERT_TRUE(CreateTable(GetTablePath(kTextSetTable), kTextSetTable));
        ASSERT_TRUE(CreateTable(GetTablePath(kTextNetTable), kTextNetTable));
        station.home.write("Texts/a.txt", "first\r\n");
        station.home.write("Texts/b.rtf", "{\\rtf1 second}");
    }

    // Reads the assignments straight from the table, bypassing the page, as "FNumber:FName", for
    // example "0:b.rtf". The sort leaves out FTime, so the order is settled only while a day's
    // rows belong to one time, as they do in these tests.
    std::vector<std::string> Rows()
    {
        TQuery q;
        q.SQL.Add("SELECT FNumber, FName FROM " + Quoted(kTextSetTable) +
                  " ORDER BY FDate, FNumber");
        q.Open();
        std::vector<std::string> rows;
        for (; !q.Eof(); q.Next())
            rows.push_back(std::to_string(q.Fields(0).AsInteger()) + ":" + q.Fields(1).AsString());
        return rows;
    }

    ShellTestStation station;
    fs::path texts;
};

TEST_F(TextSchedulePage, ATextIsAssignedReorderedAndPlanned)
{
    TTextForm form;
    form.PC1->setCurrentWidget(form.Schedule);
    TTextSet& page = *form.Schedule;
    ASSERT_EQ(page.SGTexts->rowCount(), 2);
    EXPECT_FALSE(page.SGMedia->isEnabled()) << "no time yet";

    page.RAddTime->setTime(QTime(18, 0));
    page.SBAdd->click();
    // The same time again: one message is shown and the grid stays at four rows, with 18:00 in row
    // 3.
    page.SBAdd->click();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Указанное время уже существует");
    ASSERT_EQ(page.SGMedia->rowCount(), 4);
    EXPECT_EQ(page.SGMedia->item(3, 0)->text().toStdString(), "18:00");

    // Today's 18:00 lies ahead of the clock's noon: both texts go into the first cell.
    page.SelectText(1);
    page.SGMediaDblClick(3, 1);
    page.SelectText(0);
    page.SGMediaDblClick(3, 1);
    // The cell shows the selected text's place counted from one, while FNumber counts from zero:
    // a.txt was assigned second, so it has number 1 and shows "2".
    EXPECT_EQ(page.SGMedia->item(3, 1)->text().toStdString(), "2");
    EXPECT_EQ(page.SGMedia->item(3, 1)->background().color(), QColor(255, 255, 0));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0:b.rtf", "1:a.txt"}));
    ASSERT_EQ(page.SGSets->rowCount(), 2);
    // Dropping the second listed row onto the first swaps the stored numbers; a.txt becomes 0, and
    // the grid cell follows with "1".
    page.DropSet(1, 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0:a.txt", "1:b.rtf"}));
    EXPECT_EQ(page.SGMedia->item(3, 1)->text().toStdString(), "1");

    // The HTML variables outlive a call, so they are cleared before each plan; otherwise the check
    // that "Legend" is absent could meet an earlier value.
    HTMLClear();
    SetMediaPlanVariables(page.Schedule(), {"a.txt", "b.rtf"});
    EXPECT_EQ(HTMLVariable("Current_Roll")->front(), "a.txt");
    EXPECT_EQ(HTMLVariable("Type")->front(), "Цифра обозначает позицию объявления в блоке");
    EXPECT_EQ(HTMLVariable("Legend"), nullptr);
    page.CBMode->setCurrentIndex(1);
    HTMLClear();
    // In the second mode cells carry "*" instead of a position and a legend appears. Three names
    // go in, yet Legend_Total is 2, and c.txt, which has no assignment, is still named in the
    // legend.
    SetMediaPlanVariables(page.Schedule(), {"a.txt", "b.rtf", "c.txt"});
    EXPECT_EQ(HTMLVariable("Current_Roll")->front(), "*");
    EXPECT_EQ(HTMLVariable("Legend_Total")->front(), "2");
    std::string legend;
    for (const std::string& line : *HTMLVariable("Legend"))
        legend += line;
    EXPECT_NE(legend.find("c.txt"), std::string::npos);
    HTMLClear();
}

TEST_F(TextSchedulePage, ATimeIsAddedAsTyped)
{
    TTextForm form;
    form.PC1->setCurrentWidget(form.Schedule);
    TTextSet& page = *form.Schedule;
    // The window is shown and activated, and its events processed, so that the edit can take real
    // clicks and keys.
    form.show();
    form.activateWindow();
    QApplication::processEvents();
    page.RAddTime->setTime(QTime(18, 0));
    ClickInEdit(*page.RAddTime, 4);  // in the minutes
    TypeKeys(*page.RAddTime, "45");
    // The button is clicked right after the typing, so the page must take 18:45 from the edit and
    // not the 18:00 set earlier.
    page.SBAdd->click();
    const int last = page.SGMedia->rowCount() - 1;
    EXPECT_EQ(page.SGMedia->item(last, 0)->text().toStdString(), "18:45");
}

TEST_F(TextSchedulePage, AnEmptyPlanIsRefusedAndTimesGoWithTheirAssignments)
{
    TTextForm form;
    form.PC1->setCurrentWidget(form.Schedule);
    TTextSet& page = *form.Schedule;
    page.SBFileClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Медиаплан пуст.");

    page.RAddTime->setTime(QTime(18, 0));
    page.SBAdd->click();
    page.SelectText(0);
    page.SGMediaDblClick(3, 2);
    // The assignment is in column 2 but the current cell is in column 1: removing a time concerns
    // its whole row, so the second question still comes.
    page.SGMedia->setCurrentCell(3, 1);
    station.dialogs.clear();
    station.dialogs.Answer(mrYes);
    // Yes to the removal but no to the question about existing assignments leaves the row in the
    // table; only two yeses delete it.
    station.dialogs.Answer(mrNo);
    page.SBDelTime->click();
    ASSERT_EQ(station.dialogs.asked().size(), 2u);
    EXPECT_EQ(station.dialogs.asked()[1].message.text.rfind("Существует назначение ", 0), 0u);
    EXPECT_EQ(Rows().size(), 1u);
    station.dialogs.Answer(mrYes);
    station.dialogs.Answer(mrYes);
    page.SGMedia->setCurrentCell(3, 1);
    page.SBDelTime->click();
    EXPECT_TRUE(Rows().empty());
    // With no times left the grid still has four rows, so its being disabled is what tells that it
    // is empty.
    EXPECT_EQ(page.SGMedia->rowCount(), 4);
    EXPECT_FALSE(page.SGMedia->isEnabled());
}

}  // namespace
