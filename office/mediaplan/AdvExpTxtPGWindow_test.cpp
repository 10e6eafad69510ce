/*
 * Drives the advertising export window through ShowAdvTextExport with scripted answers, then
 * checks what is left on disk: the day files and ExportTxt2PG.ini. Tests that open the window
 * queue a handler for it first, because ShowAdvTextExport returns only once the modal window is
 * done. Where an export runs, the handler queues the answers to its questions before it clicks the
 * button. Today on the test station is 16.03.26, so the loaded week begins on 17.03.
 */
#include "office/mediaplan/AdvExpTxtPGWindow.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"

namespace {

TEST(AdvExpTxtPGWindow, TheChosenDaysAreWrittenWithTheFieldsTyped)
{
    MediaPlanTestStation s;
    AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 2, 1, 2026, 1,
                                 MediaPlanTestStation::TenOClock);
    TAdvMediaPlan plan{s.lists};
    s.Open(plan);
    const std::filesystem::path out = s.station.home.path() / "pg";
    s.station.dialogs.AnswerForm([&](QDialog& form) {
        auto& exp = static_cast<TFAdvExpTxtPGForm&>(form);
        EXPECT_EQ(exp.windowTitle().toStdString(), "Экспорт в файл");
        EXPECT_EQ(exp.Export.DateStart, s.station.Today() + 1);
        EXPECT_EQ(exp.Export.DateEnd, s.station.Today() + 5) << "five days of the week loaded";
        // The loaded week is 17.03 to 23.03. The end stands at 21.03, so three days more give
        // 24.03, one too many, and one back gives 23.03.
        exp.DateEnd->setDate(exp.DateEnd->date().addDays(3));
        EXPECT_FALSE(exp.BtnExec->isEnabled()) << "beyond the loaded period";
        exp.DateEnd->setDate(exp.DateEnd->date().addDays(-1));
        EXPECT_TRUE(exp.BtnExec->isEnabled()) << "the last loaded day";
        // Both ends move to 18.03, the day of the placement, so exactly one file is due.
        exp.DateStart->setDate(exp.DateStart->date().addDays(1));
        exp.DateEnd->setDate(exp.DateStart->date());
        exp.E_FO_Title->setText("  Реклама ");
        // The index picks a single argument: here the length of the wait, 00:05:00, not its end at
        // 10:03:00.
        exp.E_FO_Type->setText("до %3:s");
        exp.E_Ext->setText("");
        EXPECT_EQ(exp.E_Test->text().toStdString(), ResolveStoredPath("C:\\260316").string());
        exp.DEOut->setText(QString::fromStdString(out.string()));
        // The export asks inside click(), so its answers must be queued beforehand and in the
        // order of the questions.
        s.station.dialogs.Answer(mrYes);  // the folder is created
        s.station.dialogs.Answer(mrOk);   // what was written
        exp.BtnExec->click();
        EXPECT_EQ(exp.result(), QDialog::Accepted);
        const auto& asked = s.station.dialogs.asked();
        // Guards the indexing below. ASSERT macros need a void function, and this lambda returns a
        // value.
        if (asked.size() < 2) {
            ADD_FAILURE() << "asked " << asked.size();
            return mrCancel;
        }
        EXPECT_EQ(asked[asked.size() - 1].message.text,
                  "Записано файлов: 1 в папку " + out.string() + ":\n260318");
        return mrOk;
    });
    ShowAdvTextExport(plan);
    // The title was typed with spaces around it and is written, and stored in the ini, without
    // them.
    EXPECT_EQ(ReadWholeFile(out / "260318"),
              Utf8ToCp1251("9\t3480\tРеклама\t.26.03.18-10:00:00\t30\tдо 00:05:00\r\n"));
    EXPECT_FALSE(std::filesystem::exists(out / "260317")) << "only the chosen day";
    TIniFile ini(s.station.home.path() / "ExportTxt2PG.ini");
    EXPECT_EQ(ini.ReadString("Settings", "A_Title", ""), "Реклама");
    EXPECT_EQ(ini.ReadString("Settings", "A_Type", ""), "до %3:s");
    // The default "-" comes back only if the key is absent; an empty stored value would differ.
    EXPECT_EQ(ini.ReadString("Settings", "I_Title", "-"), "-") << "the minilists' keep theirs";
}

TEST(AdvExpTxtPGWindow, ADayThatCannotBeWrittenKeepsTheWindowOpen)
{
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    s.Open(plan);
    const std::filesystem::path out = s.station.home.path() / "pg";
    // The folder takes the name of the file for 17.03, so that day fails while 18.03 can still be
    // written. It also makes the output folder exist, so no question about creating it is answered
    // below.
    std::filesystem::create_directories(out / "260317");  // a folder where the day file goes
    s.station.dialogs.AnswerForm([&](QDialog& form) {
        auto& exp = static_cast<TFAdvExpTxtPGForm&>(form);
        exp.E_Ext->setText("");
        exp.DEOut->setText(QString::fromStdString(out.string()));
        exp.DateEnd->setDate(exp.DateStart->date().addDays(1));
        s.station.dialogs.Answer(mrOk);  // the day's error
        s.station.dialogs.Answer(mrOk);  // what was written
        exp.BtnExec->click();
        EXPECT_NE(exp.result(), QDialog::Accepted) << "a day failed: the window stays";
        const auto& asked = s.station.dialogs.asked();
        if (asked.size() < 2) {
            ADD_FAILURE() << "asked " << asked.size();
            return mrCancel;
        }
        EXPECT_EQ(asked[asked.size() - 2].message.type, mtError);
        EXPECT_EQ(asked.back().message.text,
                  "Записано файлов: 1 в папку " + out.string() + ":\n260318");
        return mrCancel;
    });
    ShowAdvTextExport(plan);
    EXPECT_FALSE(std::filesystem::exists(s.station.home.path() / "ExportTxt2PG.ini"))
        << "the settings are stored only after a whole export";
}

TEST(AdvExpTxtPGWindow, TheOutputFolderIsNamedWithItsPlaceOnDisk)
{
    MediaPlanTestStation s;
    const std::string shown = ExpTxtPGFolderText("C:\\");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix:
    // the stored path, then its place on disk in brackets.
    EXPECT_EQ(shown.rfind("C:\\ (/", 0), 0u) << shown;
    EXPECT_EQ(ExpTxtPGFolderText("/srv/pg"), "/srv/pg");
    EXPECT_EQ(ExpTxtPGWrittenText({}), "Файлы не записаны.");
}

TEST(AdvExpTxtPGWindow, CancelStoresNothing)
{
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    s.Open(plan);
    s.station.dialogs.AnswerForm([](QDialog& form) {
        auto& exp = static_cast<TFAdvExpTxtPGForm&>(form);
        exp.E_FO_Title->setText("Реклама");
        exp.BtnCancel->click();
        return mrCancel;
    });
    ShowAdvTextExport(plan);
    EXPECT_FALSE(std::filesystem::exists(s.station.home.path() / "ExportTxt2PG.ini"));
}

}  // namespace
