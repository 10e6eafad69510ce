/*
 * Drives the day frame through its own widgets and checks the result in three places: the widgets,
 * the globals OpenEditDay and EditDayHours, and the day file on disk. The fixture fixes the clock,
 * creates the block tables and points the global EditDays setting at a temporary folder. The tests
 * write their day files before Run, so the first listing already holds them. Answers to dialogs
 * are queued before the click that asks for them.
 */
#include "office/assembly/Fr_EditDay.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "office/assembly/EditDay.h"
#include "office/dayedit/DayEditTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/TablePaths.h"

namespace {

// The station's tables in one folder, the day files in another; the clock at 10 February 2025,
// noon.
class EditDayFrame : public ::testing::Test {
protected:
    EditDayFrame()
    {
        // Noon is half a day, hence 0.5. The fixed date decides the list captions, the proposed
        // creation date and the weekday whose template is used.
        station.clock().SetNow(EncodeDate(2025, 2, 10) + 0.5);
        for (int table :
             {kBlockParmTable, kSetBlockTable, kBlocksTable, kBlocksTimeTable, kBlockShedTable})
            CreateTable(GetTablePath(table), table);
        OfficeSettings.EditDays = folder.path().string();
    }
    // The setting is global and would otherwise still name this test's folder when the next test
    // starts.
    ~EditDayFrame() override { OfficeSettings.EditDays.clear(); }

    // A day file with one music block at 12:00 in hour 12.
    void WriteDay(const std::string& name, const std::string& title)
    {
        // The loop writes a heading for all 24 hours, lettered from 'A'. Hour 12 is 'A' + 12 =
        // 'M', so the ":M" heading written after the loop belongs to the same hour and carries the
        // block.
        std::string text;
        for (int h = 0; h < 24; ++h)
            text += std::string(":") + static_cast<char>('A' + h) + "PЧас\t0\t0\r\n";
        text += ":MPЧас\t0\t0\r\n>0\tArtist\t" + title + "\t\\SONG.MP3\r\n=t180000\r\n";
        folder.write(name, Utf8ToCp1251(text));
    }

    // Must stay declared above dialogs, which is a reference bound to a member of station.
    DayEditStation station;
    TempFolder folder;
    ScriptedDialogService& dialogs = station.dialogs;
};

TEST_F(EditDayFrame, OpensADayIntoTheEditorAndFollowsTheFile)
{
    WriteDay("25-02-11.Air", "Song");
    TF_EditDay frame;
    frame.resize(800, 600);
    frame.Run();
    ASSERT_EQ(frame.LBExists->count(), 1);
    // 11 February is one day after the fixed clock, so the caption says tomorrow.
    EXPECT_EQ(frame.LBExists->item(0)->text().toStdString(), "11.02.25 (Завтра)");
    frame.LBExists->setCurrentRow(0);
    frame.SBToEditor->click();
    EXPECT_EQ(frame.PCEditDay->currentIndex(), 1);
    EXPECT_EQ(OpenEditDay.Name, "25-02-11");
    frame.TabHour[12]->click();
    // The single block fills three grid rows, with the song in the middle one, row 1. The deletion
    // test relies on the same layout.
    ASSERT_EQ(frame.SGPList->rowCount(), 3);
    EXPECT_EQ(frame.SGPList->item(1, 1)->text().toStdString(), "Song");

    // Changed on disk: read again at the next tick.
    WriteDay("25-02-11.Air", "Other");
    // Called directly, so the test does not depend on when the timer or the folder watch would
    // fire.
    frame.NeedUpdate();
    EXPECT_EQ(frame.SGPList->item(1, 1)->text().toStdString(), "Other");

    // Deleted on disk: the day closes.
    std::filesystem::remove(folder.file("25-02-11.Air"));
    frame.NeedUpdate();
    // A date of 0 stands for no open day.
    EXPECT_EQ(OpenEditDay.Date, 0);
    EXPECT_EQ(frame.SGPList->rowCount(), 0);
}

TEST_F(EditDayFrame, DeletingARowWritesTheFile)
{
    WriteDay("25-02-11.Air", "Song");
    TF_EditDay frame;
    frame.Run();
    frame.LBExists->setCurrentRow(0);
    frame.SBToEditor->click();
    frame.TabHour[12]->click();
    frame.SGPList->setCurrentCell(1, 1);
    // Checked first because triggering a disabled action does nothing, and the later checks would
    // then fail for a less obvious reason.
    ASSERT_TRUE(frame.TB_Delete->isEnabled());
    frame.TB_Delete->trigger();
    EXPECT_EQ(frame.SGPList->rowCount(), 2);
    EXPECT_EQ(ReadWholeFile(folder.file("25-02-11.Air")).find("SONG.MP3"), std::string::npos);
}

TEST_F(EditDayFrame, CreatesAndDeletesDays)
{
    // One file lies before the deletion date used below. The other occupies today, which makes 11
    // February the first free day.
    WriteDay("25-01-01.Air", "Old");
    WriteDay("25-02-10.Air", "Today");
    TF_EditDay frame;
    frame.Run();
    EXPECT_EQ(frame.DECDate->date(), QDate(2025, 2, 11));  // the first day without a file
    EXPECT_EQ(frame.DECDate->text().toStdString(), "11.02.2025");  // dates read as staff write them
    frame.SBCreate->click();                               // no template for the day
    ASSERT_EQ(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text,
              "Импорт невозможен:\nВыберите, какой шаблон суток надо импортировать");
    EXPECT_FALSE(std::filesystem::exists(folder.file("25-02-11.Air")));

    station.AddRow(kPatternsTable, {{"FName", SqlValue("Будни")},
                                    {"FHour", SqlValue(int64_t{8})},
                                    {"FNameHour", SqlValue("Утро")}});
    // 11 February 2025 is a Tuesday, which is 1 when Monday counts as 0, so this row gives the
    // template to the creation date.
    station.AddRow(kWeekAirTable,
                   {{"FDayOfWeek", SqlValue(int64_t{1})}, {"FPattern", SqlValue("Будни")}});
    frame.CBILMode->setCurrentIndex(0);
    // Drops the refusal recorded above, so that asked()[0] is the next question.
    dialogs.clear();
    dialogs.Answer(mrYes);  // sure to create without a playlist
    frame.SBCreate->click();
    EXPECT_EQ(dialogs.asked()[0].message.text,
              "Вы уверены, что правильно указали режим импорта:\nБудет создан плейлист без импорта "
              "суток");
    EXPECT_TRUE(std::filesystem::exists(folder.file("25-02-11.Air")));
    EXPECT_EQ(OpenEditDay.Name, "25-02-11");
    EXPECT_EQ(EditDayHours[8].NameHour.str(), "Утро");
    EXPECT_EQ(frame.PCEditDay->currentIndex(), 1);
    dialogs.clear();

    frame.DEDD->setDate(QDate(2025, 2, 1));
    dialogs.Answer(mrYes);
    dialogs.Answer(mrOk);
    frame.SBDelete->click();
    ASSERT_GE(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text, "Вы хотите удалить 1 файл(ов) ?");
    EXPECT_FALSE(std::filesystem::exists(folder.file("25-01-01.Air")));
    // With the limit at 1 February only the January file goes; the files of 10 and 11 February
    // remain.
    EXPECT_EQ(frame.LBExists->count(), 2);
}

}  // namespace
