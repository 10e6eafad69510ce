/*
 * Drives the minilist check from the button in the info blocks window down to the list editor.
 * Both forms are answered by callbacks queued before the click that opens them, so the
 * expectations inside a callback run while that click is still in progress. The editor's callback
 * is nested in the check form's, because a double click there opens the editor.
 */
#include "office/minilists/F_MListCheckWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QTabWidget>

#include "office/minilists/F_EditListWindow.h"
#include "office/minilists/InfoBlocksWindow.h"
#include "office/minilists/MinilistDialogs.h"
#include "office/minilists/MinilistTestStation.h"
#include "office/shell/OfficeTDate.h"
#include "platform/ui/Grids.h"
#include "shared/media/MediaFileRec.h"

TEST(MinilistCheckWindow, ReachedFromTheMinilistsItShowsTheErrorsAndLeadsToTheEditor)
{
    MinilistTestStation station;
    const double monday = EncodeDate(2026, 3, 16);
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(10.0 / 24)}});
    station.AddList("Morning", mtRegular);
    station.AddPlacement("Morning", 0, 10.0 / 24);
    station.AddContent("Morning", 0, "Gone", etInfoRoll);
    station.AddList("Promo", mtAnnounce);
    // Morning runs weekly on day 0, Monday, and Promo is dated 16.03.26, so both fall on 10:00
    // that day: one conflict. Promo has no content, so the content error can come only from
    // Morning.
    station.AddPlacement("Promo", 7, 10.0 / 24, monday);

    ShowInfoBlocks();
    TFInfoBlocks* blocks = OpenInfoBlocks();
    ASSERT_NE(blocks, nullptr);
    station.dialogs.AnswerForm([&station, monday](QDialog& form) {
        auto& check = static_cast<TF_MListCheckForm&>(form);
        EXPECT_EQ(check.PC->currentIndex(), 1) << "the content errors come first";
        EXPECT_EQ(check.PC->tabText(0).toStdString(), "Медиаплан");

        check.DEStart->setDate(ToQDate(monday - 2));
        check.SBCheck->click();
        EXPECT_EQ(station.dialogs.asked().back().message.text,
                  "Можно проверять только будущие назначения");

        // The refusal above left the form open, so the same form takes the new period.
        check.DEStart->setDate(ToQDate(monday));
        check.DEEnd->setDate(ToQDate(monday + 6));
        check.SBCheck->click();
        EXPECT_EQ(check.PC->tabText(0).toStdString(), "Медиаплан: 1");
        EXPECT_EQ(check.PC->tabText(1).toStdString(), "Минилисты: 1");
        EXPECT_EQ(check.PC->tabText(2).toStdString(), "Расписания");
        EXPECT_EQ(check.SG_ErrList->Cells(0, 1), "16.03.26 10:00:00");
        EXPECT_EQ(check.SG_ErrList->Cells(1, 1), "Morning (News)");
        EXPECT_EQ(check.SG_ErrList->Cells(2, 1), "Promo (News)");
        EXPECT_EQ(check.SG_Err_Group->Cells(1, 1), "Gone");
        EXPECT_EQ(check.SG_Err_Group->Cells(2, 1), "Не найден");
        EXPECT_EQ(check.SG_Err_Shedule->Cells(0, 1), "Ошибок не найдено");

        // The editor removes the missing element; the check runs again.
        station.dialogs.AnswerForm([&station](QDialog& editor) {
            auto& edit = static_cast<TFr_EditList&>(editor);
            EXPECT_EQ(edit.SGPList->Cells(0, 1), "Gone");
            edit.SGPList->SetRow(1);
            // SBDeSetClick asks for confirmation, so the reply has to be waiting before the call.
            station.dialogs.Answer(mrYes);
            edit.SBDeSetClick();
            return mrOk;
        });
        check.SG_Err_Group->SetRow(1);
        check.SG_Err_GroupDblClick();
        // SBCheck is not clicked again after the editor closes: the count has gone because the
        // double click itself repeated the check.
        EXPECT_EQ(check.PC->tabText(1).toStdString(), "Минилисты");
        EXPECT_EQ(check.SG_Err_Group->Cells(0, 1), "Ошибок не найдено");
        return mrOk;
    });
    blocks->SBCheck->click();
    EXPECT_EQ(station.Count(kSetBlockTable), 0u);
    blocks->close();
    QCoreApplication::processEvents();
}
