#include "office/assembly/Fr_EditDay.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "office/assembly/EditDay.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/TablePaths.h"

namespace {

class EditDayFrame : public ::testing::Test {
protected:
    EditDayFrame()
        : clock_(EncodeDate(2025, 2, 10) + 0.5), clockScope_(clock_), dialogScope_(dialogs)
    {
        OfficeSettings.EditDays = folder.path().string();
        SetTableFolders({folder.path().string(), folder.path().string()});
    }
    ~EditDayFrame() override
    {
        OfficeSettings.EditDays.clear();
        SetTableFolders({});
    }

    // A day file with one music block at 12:00 in hour 12.
    void WriteDay(const std::string& name, const std::string& title)
    {
        std::string text;
        for (int h = 0; h < 24; ++h)
            text += std::string(":") + static_cast<char>('A' + h) + "PЧас\t0\t0\r\n";
        text += ":MPЧас\t0\t0\r\n>0\tArtist\t" + title + "\t\\SONG.MP3\r\n=t180000\r\n";
        folder.write(name, Utf8ToCp1251(text));
    }

    TempFolder folder;
    ScriptedDialogService dialogs;
    ManualClock clock_;
    ScopedClock clockScope_;
    ScopedDialogService dialogScope_;
};

TEST_F(EditDayFrame, OpensADayIntoTheEditorAndFollowsTheFile)
{
    WriteDay("25-02-11.Air", "Song");
    TF_EditDay frame;
    frame.resize(800, 600);
    frame.Run();
    ASSERT_EQ(frame.LBExists->count(), 1);
    EXPECT_EQ(frame.LBExists->item(0)->text().toStdString(), "11.02.25 (Завтра)");
    frame.LBExists->setCurrentRow(0);
    frame.SBToEditor->click();
    EXPECT_EQ(frame.PCEditDay->currentIndex(), 1);
    EXPECT_EQ(OpenEditDay.Name, "25-02-11");
    frame.TabHour[12]->click();
    ASSERT_EQ(frame.SGPList->rowCount(), 3);
    EXPECT_EQ(frame.SGPList->item(1, 1)->text().toStdString(), "Song");

    // Changed on disk: read again at the next tick.
    WriteDay("25-02-11.Air", "Other");
    frame.NeedUpdate();
    EXPECT_EQ(frame.SGPList->item(1, 1)->text().toStdString(), "Other");

    // Deleted on disk: the day closes.
    std::filesystem::remove(folder.file("25-02-11.Air"));
    frame.NeedUpdate();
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
    ASSERT_TRUE(frame.TB_Delete->isEnabled());
    frame.TB_Delete->trigger();
    EXPECT_EQ(frame.SGPList->rowCount(), 2);
    EXPECT_EQ(ReadWholeFile(folder.file("25-02-11.Air")).find("SONG.MP3"), std::string::npos);
}

TEST_F(EditDayFrame, CreatesAndDeletesDays)
{
    WriteDay("25-01-01.Air", "Old");
    WriteDay("25-02-10.Air", "Today");
    TF_EditDay frame;
    frame.Run();
    EXPECT_EQ(frame.DECDate->date(), QDate(2025, 2, 11));  // the first day without a file
    frame.SBCreate->click();
    EXPECT_TRUE(std::filesystem::exists(folder.file("25-02-11.Air")));
    EXPECT_EQ(OpenEditDay.Name, "25-02-11");

    frame.DEDD->setDate(QDate(2025, 2, 1));
    dialogs.Answer(mrYes);
    dialogs.Answer(mrOk);
    frame.SBDelete->click();
    ASSERT_GE(dialogs.asked().size(), 1u);
    EXPECT_EQ(dialogs.asked()[0].message.text, "Вы хотите удалить 1 файл(ов) ?");
    EXPECT_FALSE(std::filesystem::exists(folder.file("25-01-01.Air")));
    EXPECT_EQ(frame.LBExists->count(), 2);
}

}  // namespace
