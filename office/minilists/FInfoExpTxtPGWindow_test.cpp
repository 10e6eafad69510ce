#include "office/minilists/FInfoExpTxtPGWindow.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "office/minilists/F_IMediaPlanWindow.h"
#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaFileRec.h"

TEST(MinilistTextExportWindow, TheMediaPlanExportsItsDaysAndKeepsTheSettings)
{
    MinilistTestStation station;
    station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(10.0 / 24)}});
    station.AddList("News", mtRegular);
    station.AddPlacement("News", 0, 10.0 / 24);
    for (int i = 0; i < 20; ++i)
        station.AddContent("News", i, "Stop", etCommand);
    BuildGroupCatalogue();
    const std::string out = (station.home.path() / "out").string();

    // "C:" of the stored settings is a folder of the user's data: the window names it.
    const std::filesystem::path userData = station.home.path() / "data";
    SetDriveTable({{'C', userData}});
    ClearStoredPathCache();
    TFr_IMediaPlan plan("News");
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& exp = static_cast<TFInfoExpTxtPGForm&>(form);
        EXPECT_EQ(exp.windowTitle().toStdString(), "Экспорт в файл");
        EXPECT_EQ(exp.E_Test->text().toStdString(), "C:\\260315.txt");
        EXPECT_FALSE(exp.LOutOnDisk->isHidden());
        EXPECT_EQ(exp.LOutOnDisk->text().toStdString(),
                  "Файлы пишутся в папку " + userData.string());
        exp.E_Prefix->setText("pg");
        EXPECT_EQ(exp.E_Test->text().toStdString(), "C:\\pg260315.txt");
        EXPECT_EQ(exp.Export.DateStart, EncodeDate(2026, 3, 15));
        EXPECT_EQ(exp.Export.DateEnd, EncodeDate(2026, 3, 19));
        exp.DateEnd->setDate(exp.DateEnd->date().addDays(365));
        EXPECT_FALSE(exp.BtnExec->isEnabled());
        exp.DateEnd->setDate(QDate(2026, 3, 16));
        EXPECT_TRUE(exp.BtnExec->isEnabled());
        exp.DEOut->setText(QString::fromStdString(out + "/"));
        EXPECT_TRUE(exp.LOutOnDisk->isHidden()) << "a folder on disk is named by its text";
        exp.DEOut->setText(QString::fromStdString(out));
        EXPECT_TRUE(exp.LOutOnDisk->isHidden());
        station.dialogs.Answer(mrYes);  // the folder is created
        station.dialogs.Answer(mrOk);   // what was written
        exp.BtnExec->click();
        EXPECT_EQ(exp.result(), QDialog::Accepted);
        return mrOk;
    });
    plan.SBtxtPG->trigger();
    FreeGroupCatalogue();
    SetDriveTable({});
    ClearStoredPathCache();

    EXPECT_EQ(ReadWholeFile(std::filesystem::path(out) / "pg260315.txt"), "");
    EXPECT_EQ(ReadWholeFile(std::filesystem::path(out) / "pg260316.txt"),
              Utf8ToCp1251("10\t0\tМинилист\t:26.03.16-10:00:00\t2\tNews (10:00:00 ждет до "
                           "10:00:00)\r\n"));
    TIniFile ini(station.home.path() / "ExportTxt2PG.ini");
    EXPECT_EQ(ini.ReadSection("Settings"), (std::vector<std::string>{"Prefix", "OutDir"}));
    // The folder question, what was written, and the export's window.
    ASSERT_EQ(station.dialogs.asked().size(), 3u);
    EXPECT_EQ(station.dialogs.asked()[1].message.text,
              "Записано файлов: 2 в папку " + out + ":\npg260315.txt\npg260316.txt");
}
