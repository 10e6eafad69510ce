/*
 * Drives the report window as a user would: report rows and templates are put into a test station,
 * a page is chosen, its controls are clicked, and the written HTML page is read back. Execute
 * leads to the modal output window, so the answers to it and to messages before it are queued
 * ahead of the click. The tests share the single window behind ReportWindow(), which TearDown
 * closes. Default date ranges count back from the station's clock, 15 March 2024.
 */
#include "office/reports/ZMReport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "office/reports/F_Report_Adv.h"
#include "office/reports/F_Report_All.h"
#include "office/reports/F_Report_Beats.h"
#include "office/reports/F_Report_Music.h"
#include "office/reports/ReportControls.h"
#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/ZMHTML.h"
#include "platform/testing/TypeKeys.h"

namespace {

class ReportWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // One song on the day before the station's today, so it falls into the default ranges. It
        // also gives March a report table, which the earlier months lack.
        AddReportRow(RepRow(14, 3, 2024, 10, 0, 5, rtMusic, 185.4, "Song A", "Artist X", "Rock"));
        station.home.write("Shape/HTML.ini", "[AllAir]\nAir=Эфир\n[ParmSong]\nParm=Параметр\n");
        station.home.write("Shape/Air.html", "<p>!ZM!Date_Out</p>\n!ZM!Table_Border\n");
        station.home.write("Shape/Parm.html", "!ZM!Table\n");
    }
    // Closing only schedules the deletion, so the window object can last into the next test until
    // events are processed.
    void TearDown() override { CloseReportWindow(); }

    // Answers the page window with "Ok" and closes it.
    void AnswerPageWindow()
    {
        // Has to be called before the click on Execute: the click does not return until the output
        // window is closed.
        station.dialogs.AnswerForm([](QDialog& form) {
            static_cast<TF_HTML&>(form).BOk->click();
            return -1;
        });
    }

    ReportTestStation station;
};

}  // namespace

TEST_F(ReportWindowTest, OpensOnTheAdvertisingPageAndTheGeneralPageHasTheLastSevenDays)
{
    ShowReportWindow();
    TRepForm* window = ReportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->PC0->currentWidget(), window->Fr_Report_Adv);
    // The advertising page is the second tab, yet the window opens on it.
    EXPECT_EQ(window->PC0->indexOf(window->Fr_Report_Adv), 1);
    EXPECT_EQ(FromQDate(window->Fr_Report_Adv->DES2->date()), EncodeDate(2024, 3, 8));
    window->PC0->setCurrentWidget(window->Fr_Report_All);
    // Seven days back from 15 March is 8 March, with today as the end of the range.
    EXPECT_EQ(FromQDate(window->Fr_Report_All->DES3->date()), EncodeDate(2024, 3, 8));
    EXPECT_EQ(FromQDate(window->Fr_Report_All->DEE3->date()), EncodeDate(2024, 3, 15));
    EXPECT_EQ(window->Fr_Report_All->CBType->item(9)->checkState(), Qt::Unchecked);
    // A second request brings the same window forward.
    ShowReportWindow();
    EXPECT_EQ(ReportWindow(), window);
    EXPECT_GE(window->minimumWidth(), 440);
}

TEST_F(ReportWindowTest, GeneralReportGoesThroughThePageWindow)
{
    ShowReportWindow();
    AnswerPageWindow();
    // The general page was never made current, so PC0Change has not prepared it; its range and
    // types must be usable without that.
    ReportWindow()->Fr_Report_All->Execute->click();
    ASSERT_EQ(station.opened.size(), 1u);
    const std::string page = ReadWholeFile(station.opened[0]);
    EXPECT_NE(page.find("c 08.03.2024 по 15.03.2024"), std::string::npos);
    EXPECT_NE(page.find("<td>Song A</td>"), std::string::npos);
}

TEST_F(ReportWindowTest, MusicPageRunsTheParameterReport)
{
    ShowReportWindow();
    TRepForm* window = ReportWindow();
    window->PC0->setCurrentWidget(window->Fr_Report_Music);
    TFr_Report_Music* music = window->Fr_Report_Music;
    // The music page reaches back further than the others, into December 2023; this is why three
    // months without tables are reported below.
    EXPECT_EQ(FromQDate(music->DES->date()), EncodeDate(2023, 12, 14));
    EXPECT_TRUE(music->GBRAO->isVisibleTo(music));
    music->RGMode->button(2)->click();
    EXPECT_TRUE(music->GBType->isVisibleTo(music));
    music->RGMode->button(0)->click();
    // ASSERT, because item(0, 1) is nullptr in an empty list and the next line dereferences it.
    ASSERT_EQ(music->SG->rowCount(), 1);
    EXPECT_EQ(music->SG->item(0, 1)->text().toStdString(), "Song A");
    // Back to the parameter mode, whose report uses the ParmSong template written in SetUp.
    music->RGMode->button(2)->click();
    // The default quarter reaches back into months without report tables: they are named.
    station.dialogs.Answer(mrOk);
    // Second in the queue: the message about the absent tables comes first and is answered with
    // Ok, then the output window opens.
    AnswerPageWindow();
    music->Execute->click();
    // Names December, January and February as Rep_YYMM; March is not among them, since SetUp added
    // a row there.
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Rep_2312.db, Rep_2401.db, Rep_2402.db"),
              std::string::npos);
    ASSERT_EQ(station.opened.size(), 1u);
    EXPECT_NE(ReadWholeFile(station.opened[0]).find("<td>Rock</td>"), std::string::npos);
}

TEST_F(ReportWindowTest, ARangeIsTakenAsTyped)
{
    // The window an earlier test closed goes first: events are processed below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ShowReportWindow();
    TRepForm* window = ReportWindow();
    window->PC0->setCurrentWidget(window->Fr_Report_Music);
    TFr_Report_Music* music = window->Fr_Report_Music;
    music->UseTimeInterval->setChecked(true);
    // Focus moves only within the active window, so it is activated and the events are processed
    // before the keys are typed.
    window->activateWindow();
    QApplication::processEvents();
    music->DES->setFocus(Qt::TabFocusReason);
    // The year is typed with two digits and has to be read as 2024.
    TypeKeys(*music->DES, "01.03.24");
    ClickInEdit(*music->RxTimeStart, 4);  // in the minutes of 06:00
    TypeKeys(*music->RxTimeStart, "45");
    // Read while the time field still has the focus, with no Enter pressed: what was typed must
    // count already.
    const TRepRange range = music->SetWhere();
    EXPECT_EQ(range.DateFrom, EncodeDate(2024, 3, 1));
    // Times are fractions of a day: 06:45 is 405 minutes, and 405 / 1440 = 0.28125. The tolerance
    // of 1e-9 day is below a tenth of a millisecond.
    EXPECT_NEAR(range.TimeStart, (6 * 60 + 45) / 1440.0, 1e-9);
}

TEST_F(ReportWindowTest, ElementPageListsTheChosenKindAndRunsItsReport)
{
    AddReportRow(RepRow(14, 3, 2024, 11, 0, 0, rtJingle, 5, "Позывной", "", "Утро"));
    // This page's report type is Report_Beats, which the ini of SetUp does not list.
    station.home.write("Shape/HTML.ini", "[Report_Beats]\nBeats=Отбивка\n");
    station.home.write("Shape/Beats.html", "<p>!ZM!Name</p>\n!ZM!Table\n");
    ShowReportWindow();
    TRepForm* window = ReportWindow();
    window->PC0->setCurrentWidget(window->Fr_Report_Beats);
    TFr_Report_Beats* beats = window->Fr_Report_Beats;
    EXPECT_EQ(beats->SGBeats->rowCount(), 0);  // no kind chosen yet
    beats->RGBeats->button(ekJingle)->click();
    // Two rows are in the table, the song of SetUp and this jingle; choosing the jingle kind must
    // leave the song out.
    ASSERT_EQ(beats->SGBeats->rowCount(), 1);
    EXPECT_EQ(beats->SGBeats->item(0, 3)->text().toStdString(), "1");
    AnswerPageWindow();
    beats->Execute->click();
    ASSERT_EQ(station.opened.size(), 1u);
    // The page shows the element's name with the last field of its row, Утро, in brackets.
    EXPECT_NE(ReadWholeFile(station.opened[0]).find("Позывной (Утро)"), std::string::npos);
}

TEST_F(ReportWindowTest, AdvertisingPageListsTheClientsOfTheRangeAndRunsTheChosenReport)
{
    // Two clients in the same hour, so the list has two rows and the report must keep them apart.
    AddReportRow(AdvRow(14, 3, 2024, 9, 0, "Весна", "Магнит", "125/2024", "14.03.2024", "09:00:00",
                        "1", 30));
    AddReportRow(
        AdvRow(14, 3, 2024, 9, 1, "Окна", "Ромашка", "7/2024", "14.03.2024", "09:00:00", "2", 30));
    station.home.write("Shape/HTML.ini", "[AdvClient]\nClient=Клиент\n");
    station.home.write("Shape/Client.html", "<p>!ZM!Client_Name !ZM!Total_Count</p>\n!ZM!Table\n");
    ShowReportWindow();
    TFr_Report_Adv* adv = ReportWindow()->Fr_Report_Adv;
    EXPECT_FALSE(adv->SG->isVisibleTo(adv));  // no report chosen yet
    adv->Execute->click();                    // does nothing
    EXPECT_TRUE(station.opened.empty());
    adv->RGType->button(arClient)->click();
    ASSERT_EQ(adv->SG->rowCount(), 2);
    EXPECT_TRUE(adv->SG->isVisibleTo(adv));
    // The search takes the beginning of a name in any case: the lower-case "ром" moves the
    // selection to Ромашка in row 1.
    adv->EFND2->setText(QString::fromUtf8("ром"));
    EXPECT_EQ(adv->SG->currentRow(), 1);
    AnswerPageWindow();
    adv->Execute->click();
    ASSERT_EQ(station.opened.size(), 1u);
    // The count is 1 although two advertising rows lie in the range, so the report took the
    // selected client alone.
    EXPECT_NE(ReadWholeFile(station.opened[0]).find("<p>Ромашка 1</p>"), std::string::npos);
    // The act hides the details switch and shows its row order.
    adv->RGType->button(arAct)->click();
    EXPECT_TRUE(adv->CBCollation->isVisibleTo(adv));
    EXPECT_FALSE(adv->CBFull->isVisibleTo(adv));
    EXPECT_FALSE(adv->SG->isVisibleTo(adv));
}
