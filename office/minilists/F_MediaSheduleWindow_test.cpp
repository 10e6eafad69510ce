/*
 * Drives the roll schedule window through its edits, radio buttons, menu and mouse events, then
 * reads back the text of its grids. Each test builds its own station, whose constructor fills the
 * tables, opens the window and applies a one-week period, so it starts from a drawn plan holding
 * one roll. In the plan grid column 0 holds the times, so day d of the period stands in column d +
 * 1, and the first air time is row 3.
 */
#include "office/minilists/F_MediaSheduleWindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "office/minilists/MinilistTestStation.h"
#include "office/shell/OfficeTDate.h"
#include "platform/ui/Grids.h"
#include "shared/APHeadLabel.h"

namespace {

const double kToday = EncodeDate(2026, 3, 15);  // a Sunday; the clock stands at noon
const double kTen = 10.0 / 24;

struct ScheduleWindowStation : MinilistTestStation {
    // The window member is already built when this body runs, so the order of the calls is what
    // counts: the rows go in before Open, and the dates before SBSetDateClick, since editing the
    // dates alone leaves the old period in force.
    ScheduleWindowStation()
    {
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}, {"FColor", SqlValue(int64_t(0xFF))}});
        for (const char* roll : {"Sun", "Rain"})
            AddElement(kInfoRollsTable, "Weather", roll, 30);
        AddList("Morning", mtRegular);
        AddContent("Morning", 0, "Weather", kKeySchedule + etInfoRoll);
        AddPlacement("Morning", 0, kTen);  // Mondays
        AddSchedule("Morning", kToday + 1, kTen, "Sun", etInfoRoll);
        window.Open("Morning", "Weather", etInfoRoll);
        window.DEStart->setDate(ToQDate(kToday));
        window.DEEnd->setDate(ToQDate(kToday + 6));
        window.SBSetDateClick();
    }
    TFr_MediaShedule window;
};

void Press(QWidget& widget, QPoint at, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    // sendEvent delivers the press before it returns, so a test can check the outcome on its next
    // line; no release follows.
    QApplication::sendEvent(&widget, &press);
}

QPoint Centre(const TStringGrid& grid, int col, int row)
{
    const TRect r = grid.CellRect(col, row);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
}

}  // namespace

TEST(RollScheduleWindow, TheSearchAndTheDisplayChoiceDecideWhatTheCellsShow)
{
    ScheduleWindowStation station;
    TFr_MediaShedule& w = station.window;
    // Monday 16 March at 10:00 holds Sun, the second roll of the list (Rain, Sun).
    w.EFND->setText("su");
    EXPECT_EQ(w.Schedule.SelectedRoll, "Sun");
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "2");
    EXPECT_EQ(w.SGItog->Cells(1, 1), "1");
    w.SelTypeCurrent->setChecked(true);
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "X");
    // The letter case differs from "Rain" and that roll stands above the selected Sun, yet the
    // search finds it.
    w.EFND->setText("RA");
    EXPECT_EQ(w.Schedule.SelectedRoll, "Rain");
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "") << "only the selected roll's cells show";
    EXPECT_EQ(w.SGItog->Cells(1, 1), "0");
    // Row 2 counts the rolls shown on the day: blank while only Rain may show, "1" once the
    // numbers are back.
    EXPECT_EQ(w.SGMedia->Cells(2, 2), "");
    EXPECT_EQ(w.SGItog->Cells(1, 0), "1") << "the list's slot is counted whatever is shown";
    w.SelTypeNumber->setChecked(true);
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "2");
    EXPECT_EQ(w.SGMedia->Cells(2, 2), "1");
    EXPECT_EQ(w.SGItog->Cells(1, 2), "00:00:30.0");
}

TEST(RollScheduleWindow, WithoutASelectedRollTheCellsShowNoRollNumbers)
{
    ScheduleWindowStation station;
    TFr_MediaShedule& w = station.window;
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "2");
    // Clearing the field redraws nothing by itself, so ShowPlan has to follow; a change of the
    // search text does both.
    w.Schedule.SelectedRoll.clear();
    w.ShowPlan();
    EXPECT_EQ(w.SGMedia->Cells(2, 3), "");
    EXPECT_EQ(w.SGMedia->Cells(2, 2), "");
    EXPECT_EQ(w.SGItog->Cells(1, 1), "0");
}

TEST(RollScheduleWindow, ThePeriodHeaderTheMenuAndTheSelectedCell)
{
    ScheduleWindowStation station;
    TFr_MediaShedule& w = station.window;
    EXPECT_EQ(w.HDSetDate->Gradient().StartColor(), clSilver);
    w.DEEnd->setDate(ToQDate(kToday + 9));
    EXPECT_EQ(w.HDSetDate->Gradient().StartColor(), clLime) << "an edited period not yet applied";
    w.SBSetDate->click();
    EXPECT_EQ(w.HDSetDate->Gradient().StartColor(), clSilver);
    EXPECT_EQ(w.Schedule.Days(), 10);

    w.PopTomor->actions().at(0)->trigger();  // from today a month
    EXPECT_EQ(w.Schedule.Start(), kToday);
    // 15 March to 14 April with both ends counted. The menu entry applies its period at once, so
    // the head is silver again without SBSetDate.
    EXPECT_EQ(w.Schedule.Days(), 31);
    EXPECT_EQ(w.HDSetDate->Gradient().StartColor(), clSilver);

    w.SGMedia->SetSelection({2, 3, 2, 3});
    EXPECT_EQ(w.SGCurr->Cells(1, 0), "Morning");
    EXPECT_EQ(w.SGCurr->Cells(1, 1), "Разрешено");
    EXPECT_EQ(w.SGCurr->Cells(1, 2), "16.03.26 10:00:00");
    // Column 1 is day 0, a Sunday, which has no placement, so the list's name is empty.
    w.SGMedia->SetSelection({1, 3, 1, 3});
    EXPECT_EQ(w.SGCurr->Cells(1, 0), "");
    EXPECT_EQ(w.SGCurr->Cells(1, 1), "Запрещено") << "10:00 today has passed";
}

TEST(RollScheduleWindow, ARightClickOnARollSelectsAndPlaysIt)
{
    ScheduleWindowStation station;
    TFr_MediaShedule& w = station.window;
    // The window is shown and its events are processed first, so that the grid has its layout
    // before CellRect is asked for a cell.
    w.resize(1100, 600);
    w.show();
    QApplication::processEvents();
    // Rain, the first roll, has no file: the pre-listen says so instead of playing.
    station.dialogs.Answer(mrOk);
    Press(*w.SGRoll->viewport(), Centre(*w.SGRoll, 1, 1), Qt::RightButton);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text.rfind("Файл ролика 1 не найден", 0), 0u)
        << station.dialogs.asked()[0].message.text;
    Press(*w.SGRoll->viewport(), Centre(*w.SGRoll, 1, 2), Qt::LeftButton);
    EXPECT_EQ(w.Schedule.SelectedRoll, "Sun");
    EXPECT_EQ(station.dialogs.asked().size(), 1u) << "the left button only selects";
}

TEST(RollScheduleWindow, TheHoveredCellIsNamedByItsDateAndTime)
{
    ScheduleWindowStation station;
    TFr_MediaShedule& w = station.window;
    w.resize(1100, 600);
    w.show();
    QApplication::processEvents();
    QWidget& viewport = *w.SGMedia->viewport();
    // The label is looked up by its object name among the viewport's children, so renaming it
    // breaks this test.
    const auto* hint = viewport.findChild<QLabel*>("PlanHint");
    ASSERT_NE(hint, nullptr);
    const auto move = [&viewport](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, viewport.mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&viewport, &event);
    };
    // Column 3 is day 2 of the period, kToday + 2.
    move(Centre(*w.SGMedia, 3, 3));
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text().toStdString(), "17.03.2026 10:00:00");
    move(Centre(*w.SGMedia, 0, 3));
    EXPECT_FALSE(hint->isVisible()) << "over the times";
    move(Centre(*w.SGMedia, 3, 1));
    EXPECT_FALSE(hint->isVisible()) << "over the day heads";
}
