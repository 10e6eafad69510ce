/*
 * Drives the import wizard through its widgets, as a user would: list a folder, select a file,
 * analyse it, import it and finish. One test stops at an unreadable line and checks that the
 * wizard stays on its first page with the block table empty. The other goes through all three
 * pages and ends with the remembered folder. Message boxes are answered by the test station, which
 * also records their texts.
 */
#include "office/advertising/AdvImport.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>

#include "office/advertising/AdvGrid.h"
#include "office/advertising/AdvTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Grids.h"
#include "shared/station/TablePaths.h"

namespace {

// Monday 16.03.2026 is the test station's today; the grid has a block at 14:30 on Fridays.
class AdvImportWindowTest : public ::testing::Test {
protected:
    // Prepares one readable file, one whose third line has a day 32, and one with another
    // extension that the file list has to leave out.
    AdvImportWindowTest()
    {
        AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{4})},
                                              {"FTime", SqlValue(EncodeTime(14, 30, 0, 0))}});
        std::filesystem::create_directories(folder);
        station.home.write("Import/good.txt",
                           Utf8ToCp1251("[20.03.2026 14:30]\nВесна\n[20.03.2026 15:00]\nЛето\n"));
        station.home.write("Import/bad.txt",
                           Utf8ToCp1251("[20.03.2026 14:30]\nA\n[32.03.2026 14:30]\n"));
        station.home.write("Import/spot.wav", "not a list");
    }
    // Rows count from 0 here, while Cells counts the title row as 0: row 0 selects the file shown
    // in Cells(0, 1). The click handler is called directly after the selection is set.
    void Select(TF_AdvImp& wizard, int row)
    {
        SelectDataRow(*wizard.SGFiles, row);
        wizard.SGFilesClick();
    }

    AdvTestStation station;
    // Declared after station because its initialiser uses station.home; members are built in the
    // order of their declaration.
    std::filesystem::path folder = station.home.path() / "Import";
};

TEST_F(AdvImportWindowTest, AFileWithAnUnreadableLineIsListedAndNothingImported)
{
    TF_AdvImp wizard(station.AdvFolder());
    wizard.GetListofFiles(folder.string());
    ASSERT_EQ(wizard.SGFiles->Cells(0, 1), "bad.txt");
    EXPECT_EQ(wizard.SGFiles->Cells(0, 2), "good.txt");
    EXPECT_EQ(wizard.SGFiles->Cells(0, 3), "") << "only text files";
    Select(wizard, 0);
    // The answer has to be queued before the click, since the message box is asked for inside
    // SBImportClick.
    station.dialogs.Answer(mrOk);
    wizard.SBImportClick();
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_NE(station.dialogs.asked()[0].message.text.find("Строка 3: "), std::string::npos)
        << station.dialogs.asked()[0].message.text;
    EXPECT_EQ(wizard.PC->currentIndex(), 0);
    EXPECT_TRUE(AdvTestStation::Rows(kAdvBlockTable, "FName").empty());
}

TEST_F(AdvImportWindowTest, TheWizardImportsTheBlocksOfTheGridAndReportsTheResult)
{
    TF_AdvImp wizard(station.AdvFolder());
    wizard.GetListofFiles(folder.string());
    // Row 1 is "good.txt", as "bad.txt" sorts before it.
    Select(wizard, 1);
    ASSERT_TRUE(wizard.SBImport->isEnabled());
    wizard.SBImportClick();
    ASSERT_EQ(wizard.PC->currentIndex(), 1);
    // Both blocks fall on Friday, and the grid row of weekday 4 exists for 14:30 alone, so the
    // file is split between the two lists.
    EXPECT_EQ(wizard.SBImp->Cells(1, 1), "14:30:00");
    EXPECT_EQ(wizard.SBIgn->Cells(1, 1), "15:00:00") << "no block at 15:00 on Fridays";
    EXPECT_TRUE(wizard.SBExec->isEnabled());

    wizard.SBExecClick();
    EXPECT_EQ(wizard.PC->currentIndex(), 2);
    // No sound file exists for the spot, so it belongs in the error list and the list of new spots
    // stays empty.
    EXPECT_EQ(wizard.SGNew->Cells(0, 1), "");
    EXPECT_EQ(wizard.SGErr->Cells(0, 1), "Весна") << "a new spot without its file";
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, "FName"),
              (std::vector<std::vector<SqlValue>>{{std::string("Весна")}}));

    // Finishing is what stores the folder, so the setting is read back from the file only after
    // this click.
    wizard.SBFinishClick();
    EXPECT_EQ(TIniFile(DataBaseIniFile()).ReadString("AdvShow", "ImportTxtDir", ""),
              folder.string());
}

}  // namespace
