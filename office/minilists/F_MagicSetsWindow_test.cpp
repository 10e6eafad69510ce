/*
 * Drives one mass placement through the real forms: the roll schedule window opens the placement
 * window, which opens the preview, and the tables are read at the end. The inner forms are
 * answered by callbacks nested in the order the forms appear. Two rolls and a single air time are
 * in the tables beforehand but no block is, so the blocks found afterwards were written by the
 * placement.
 */
#include "office/minilists/F_MagicSetsWindow.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "office/minilists/F_MagicShow.h"
#include "office/minilists/F_MediaSheduleWindow.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistTestStation.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/IniFile.h"
#include "platform/ui/Grids.h"
#include "shared/media/MediaFileRec.h"

TEST(MassPlacementWindow, FromTheRollScheduleThroughThePreviewIntoTheTables)
{
    MinilistTestStation station;
    const double today = EncodeDate(2026, 3, 15);
    const double ten = 10.0 / 24;
    station.AddRow(kBlocksTimeTable,
                   {{"FTime", SqlValue(ten)}, {"FColor", SqlValue(int64_t(0xFF))}});
    for (const char* roll : {"Sun", "Rain"})
        station.AddElement(kInfoRollsTable, "Weather", roll, 30);
    station.AddList("Morning", mtRegular);
    station.AddContent("Morning", 0, "Weather", kKeySchedule + etInfoRoll);

    TFr_MediaShedule schedule;
    ASSERT_TRUE(schedule.Open("Morning", "Weather", etInfoRoll));
    schedule.DEStart->setDate(ToQDate(today));
    schedule.DEEnd->setDate(ToQDate(today + 6));
    schedule.SBSetDateClick();
    // The answer has to be registered before SBMagic is clicked below, as the click runs the form
    // to its end; the checks after it rely on the tables being written by then.
    station.dialogs.AnswerForm([&station, today](QDialog& form) {
        auto& magic = static_cast<TFr_MagicSets&>(form);
        EXPECT_EQ(magic.RxRoll->count(), 2);
        EXPECT_EQ(magic.RXColor->item(0)->text().toStdString(), "255");
        // Only blocks that exist: the list has none yet.
        magic.SBExec->click();
        EXPECT_EQ(station.dialogs.asked().back().message.text, "Нет новых размещений");

        magic.RGCreate->button(1)->setChecked(true);
        magic.DateEStart->setDate(ToQDate(today + 1));
        magic.DateEEnd->setDate(ToQDate(today + 2));
        // Rolls are read in name order, so Rain is row 0 and Sun row 1. Rotation from row 1 gives
        // Monday the 16th Sun and Tuesday the 17th Rain.
        magic.RxRoll->setCurrentRow(1);
        station.dialogs.AnswerForm([](QDialog& shown) {
            auto& preview = static_cast<TFr_MagicShow&>(shown);
            EXPECT_EQ(preview.SGRoll->Cells(1, 2), "Sun");
            // Column 0 and the first three rows are headings: day 1 of the period and air time 0
            // meet at (2, 3).
            EXPECT_EQ(preview.SGMedia->Cells(2, 3), "2") << "Monday gets Sun, the selected roll";
            EXPECT_EQ(preview.SGMedia->Cells(3, 3), "1");
            EXPECT_EQ(preview.SGMedia->Cells(2, 2), "1");
            EXPECT_EQ(preview.SGMedia->Cells(4, 2), "");
            return mrOk;
        });
        magic.SBExec->click();
        EXPECT_EQ(magic.result(), QDialog::Accepted);
        return mrOk;
    });
    schedule.SBMagic->click();
    EXPECT_EQ(station.Rows(kBlockShedTable, "FRoll", "FDate"),
              (std::vector<std::vector<SqlValue>>{{SqlValue(std::string("Sun"))},
                                                  {SqlValue(std::string("Rain"))}}));
    EXPECT_EQ(TIniFile(station.home.path() / "Station.ini")
                  .ReadString("Settings", "Minilist_Shedule_Mode", ""),
              "1,0,0");
    EXPECT_EQ(station.Count(kBlocksTable), 2u);
    EXPECT_EQ(schedule.SGMedia->Cells(2, 3), "2") << "the schedule was read again";
}
