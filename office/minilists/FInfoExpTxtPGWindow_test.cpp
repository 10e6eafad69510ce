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
#include "shared/ShippedLanguage.h"
#include "shared/media/MediaFileRec.h"

namespace {

// A station whose minilist "News" (twenty commands) is placed at 10:00, and whose drive "C:",
// that of the stored settings, is a folder of the user's data.
class MinilistTextExportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(10.0 / 24)}});
        station.AddList("News", mtRegular);
        station.AddPlacement("News", 0, 10.0 / 24);
        for (int i = 0; i < 20; ++i)
            station.AddContent("News", i, "Stop", etCommand);
        BuildGroupCatalogue();
        SetDriveTable({{'C', userData}});
        ClearStoredPathCache();
    }
    void TearDown() override
    {
        FreeGroupCatalogue();
        SetDriveTable({});
        ClearStoredPathCache();
    }

    // "Сформировать", the output folder created when asked, and what was written told.
    void Execute(TFInfoExpTxtPGForm& exp)
    {
        station.dialogs.Answer(mrYes);
        station.dialogs.Answer(mrOk);
        exp.BtnExec->click();
        EXPECT_EQ(exp.result(), QDialog::Accepted);
    }

    MinilistTestStation station;
    const std::filesystem::path userData = station.home.path() / "data";
};

// The folder of the stored settings, shown as the folder on disk and left so, is stored again
// as it was read: the settings keep their stored form for the other workplaces.
TEST_F(MinilistTextExportWindow, AnUnchangedFolderIsStoredAsItWasRead)
{
    TIniFile(station.home.path() / "ExportTxt2PG.ini").WriteString("Settings", "OutDir", "C:\\PG");
    TFr_IMediaPlan plan("News");
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& exp = static_cast<TFInfoExpTxtPGForm&>(form);
        EXPECT_EQ(exp.DEOut->text().toStdString(), (userData / "PG").string());
        exp.E_Prefix->setText("pg");
        exp.DateEnd->setDate(exp.DateStart->date());
        Execute(exp);
        return mrOk;
    });
    plan.SBtxtPG->trigger();

    EXPECT_TRUE(std::filesystem::exists(userData / "PG" / "pg260315.txt"));
    TIniFile ini(station.home.path() / "ExportTxt2PG.ini");
    EXPECT_EQ(ini.ReadString("Settings", "OutDir", ""), "C:\\PG");
    EXPECT_EQ(ini.ReadString("Settings", "Prefix", ""), "pg");
}

// "C:" of the stored settings is a folder of the user's data: the window shows that folder, and
// the example the file on disk; a folder typed in the stored form is named by the note.
TEST_F(MinilistTextExportWindow, TheMediaPlanExportsItsDaysAndKeepsTheSettings)
{
    const std::string out = (station.home.path() / "out").string();
    TFr_IMediaPlan plan("News");
    station.dialogs.AnswerForm([&](QDialog& form) {
        auto& exp = static_cast<TFInfoExpTxtPGForm&>(form);
        EXPECT_EQ(exp.windowTitle().toStdString(), "Экспорт в файл");
        EXPECT_EQ(exp.DEOut->text().toStdString(), userData.string());
        EXPECT_EQ(exp.E_Test->text().toStdString(), (userData / "260315.txt").string());
        EXPECT_TRUE(exp.LOutOnDisk->isHidden());
        exp.E_Prefix->setText("pg");
        EXPECT_EQ(exp.E_Test->text().toStdString(), (userData / "pg260315.txt").string());
        exp.DEOut->setText("C:\\Export");
        EXPECT_EQ(exp.E_Test->text().toStdString(),
                  (userData / "Export" / "pg260315.txt").string());
        EXPECT_FALSE(exp.LOutOnDisk->isHidden());
        EXPECT_EQ(exp.LOutOnDisk->text().toStdString(),
                  "Файлы пишутся в папку " + (userData / "Export").string());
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
        Execute(exp);
        return mrOk;
    });
    plan.SBtxtPG->trigger();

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

}  // namespace

namespace {

// The export window with the language file the system ships, and with none.
class MinilistTextExportLanguage : public MinilistTextExportWindow,
                                   public ::testing::WithParamInterface<bool> {
protected:
    ShippedLanguage language{"ZMOffice", GetParam()};
};

}  // namespace

// The outside scheduler's field names "Title" and "Type" are the built-in captions of their
// edits; the language file gives them the staff's words.
TEST_P(MinilistTextExportLanguage, TheFieldsOfALineAreNamedInTheLanguage)
{
    TFr_IMediaPlan plan("News");
    station.dialogs.AnswerForm([&](QDialog& form) {
        ExpectCaptions({{"L_FO_Title", ChildText<QLabel>(form, "L_FO_Title"), "Название", "Title"},
                        {"L_FO_Type", ChildText<QLabel>(form, "L_FO_Type"), "Тип", "Type"}},
                       GetParam());
        return mrCancel;
    });
    plan.SBtxtPG->trigger();
}

INSTANTIATE_TEST_SUITE_P(ShippedOrNone, MinilistTextExportLanguage, ::testing::Bool());
