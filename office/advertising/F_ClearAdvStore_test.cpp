/*
 * Checks the archive cleaning page against three placements stored on a test station. The fixture
 * stores the rows and then calls Init; the tests set DateE, call the click handlers directly and
 * read the grid, the table and the dialogs that were asked. Answers are queued before a handler
 * runs, because it asks while it works.
 */
#include "office/advertising/F_ClearAdvStore.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPlainTextEdit>

#include "office/advertising/AdvTestStation.h"
#include "platform/ui/Grids.h"

namespace {

class ClearAdvStoreWindowTest : public ::testing::Test {
protected:
    ClearAdvStoreWindowTest()
    {
        // Two of the dates lie before 01.07.2025 and one after it, so a count or a deletion by
        // that date gives 2 and leaves 1.
        for (const TDateTime date :
             {EncodeDate(2025, 1, 10), EncodeDate(2025, 6, 1), EncodeDate(2026, 3, 10)})
            AdvTestStation::AddPlacement(kAdvStoreTable, "Spot", date, 1, 2025);
        page.Init();
    }
    static size_t StoredRows() { return AdvTestStation::Rows(kAdvStoreTable, "FDate").size(); }

    // The station is declared first, so that it exists before the page and outlives it.
    AdvTestStation station;
    TFr_ClearAdvStore page;
};

TEST_F(ClearAdvStoreWindowTest, ThePageExplainsItselfAndCountsTheArchive)
{
    const QString memo = page.Memo->toPlainText();
    EXPECT_TRUE(memo.startsWith(QString::fromUtf8("Удаление старых записей")))
        << memo.toStdString();
    EXPECT_TRUE(memo.endsWith(QString::fromUtf8("будет удалена."))) << memo.toStdString();
    EXPECT_EQ(page.DateE->date(), QDate(2025, 1, 1)) << "the first of January a year back";

    page.DateE->setDate(QDate(2025, 7, 1));
    page.SBStatClick();
    EXPECT_EQ(page.SGStat->Cells(0, 0), "Всего записей в архиве");
    EXPECT_EQ(page.SGStat->Cells(1, 0), "3");
    EXPECT_EQ(page.SGStat->Cells(1, 1), "2");
    EXPECT_EQ(page.SGStat->Cells(1, 2), "10.01.2025");
    EXPECT_EQ(page.SGStat->Cells(1, 3), "10.03.2026");
}

TEST_F(ClearAdvStoreWindowTest, DeletingAsksAndStopsAtTheFirstNo)
{
    struct Case {
        QDate date;
        std::vector<TModalResult> answers;
        size_t left;
        std::string firstQuestion;
    };
    // The cases share one archive, so the one that deletes comes last. Its third answer, mrOk, is
    // for the closing message rather than for a question.
    const std::vector<Case> cases = {
        {QDate(2026, 3, 1), {mrNo}, 3, "меньше, чем на месяц"},
        {QDate(2025, 7, 1), {mrNo}, 3, "меньше, чем на год"},
        {QDate(2025, 7, 1), {mrYes, mrNo}, 3, "меньше, чем на год"},
        {QDate(2025, 7, 1), {mrYes, mrYes, mrOk}, 1, "меньше, чем на год"},
    };
    for (const Case& c : cases) {
        station.dialogs.clear();
        page.DateE->setDate(c.date);
        for (TModalResult answer : c.answers)
            station.dialogs.Answer(answer);
        page.SBDeleteClick();
        ASSERT_FALSE(station.dialogs.asked().empty());
        EXPECT_NE(station.dialogs.asked().front().message.text.find(c.firstQuestion),
                  std::string::npos)
            << station.dialogs.asked().front().message.text;
        // Equal numbers show that nothing more is asked after mrNo.
        EXPECT_EQ(station.dialogs.asked().size(), c.answers.size());
        EXPECT_EQ(StoredRows(), c.left) << c.date.toString().toStdString();
    }
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Удаление завершено.");
}

}  // namespace
