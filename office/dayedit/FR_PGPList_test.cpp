/*
 * Checks the scheduler import form against real tables, made by SQL in a folder under the test
 * station's home. SetUp gives the station a drive table, a base with one song and an old working
 * day, and MakeTables adds the scheduler's two tables where a test wants them. The second test
 * takes the form through its order of use: folder, days, hours, import. Modal windows are answered
 * by station.dialogs, which also records what was asked.
 */
#include "office/dayedit/FR_PGPList.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "office/dayedit/DayEditTestStation.h"
#include "platform/rtl/StoredPath.h"
#include "platform/ui/Grids.h"
#include "shared/station/TablePaths.h"

namespace {

namespace fs = std::filesystem;
using V = SqlValue;

const TDateTime kDay = EncodeDate(2026, 3, 16);

void Exec(const std::string& statement)
{
    TQuery q;
    q.SQL.Add(statement);
    q.ExecSQL();
}

class SchedulerFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // D: stands for the station's home, so D:\PG typed into the form is the folder pg on disk.
        SetDriveTable({{'D', station.home.path()}});
        OfficeSettings.Music = "D:\\MUSIC";
        OfficeSettings.Jingles = "D:\\JINGLES";
        pg = station.home.path() / "PG";
        fs::create_directories(pg);
        RotationStation::AddRow(kBaseSongTable, {{"FName", V(std::string("Alpha"))},
                                                 {"FPath", V(std::string("\\A.MP3"))}});
        // A row five days before kDay. That the table holds one row after the import shows that
        // the whole working table is replaced, not just the target date.
        DayEditStation::AddHour(kEditListTable, kDay - 5, 3, {{"\\OLD.MP3", "Old"}});
    }
    void TearDown() override { SetDriveTable({}); }

    void MakeTables()
    {
        const std::string song = Quoted((pg / "Song.db").string());
        const std::string history = Quoted((pg / "SongHistory.db").string());
        Exec("CREATE TABLE " + song +
             " (SongID INTEGER, SongTitle CHAR(64), SongArtistDisplayText CHAR(64), SongFileName "
             "CHAR(64),"
             " SongHDLocation CHAR(128))");
        Exec("CREATE TABLE " + history +
             " (SongDatePlayed INTEGER, Hour SMALLINT, OrderInHour SMALLINT, SongID INTEGER)");
        // Folder and file name give D:\MUSIC\A.MP3, which is \A.MP3 below the music folder and so
        // matches the base song. The next song lies under E:\ELSE and has no row in the base.
        Exec("INSERT INTO " + song +
             " VALUES (1, \"Alpha\", \"Band\", \"A.MP3\", \"D:\\MUSIC\\\")");
        Exec("INSERT INTO " + song + " VALUES (2, \"Lost\", \"Band\", \"L.MP3\", \"E:\\ELSE\\\")");
        for (const auto& [day, hour, order, id] :
             {std::tuple{kDay, 6, 0, 1}, {kDay, 6, 1, 2}, {kDay - 1, 2, 0, 1}})
            Exec("INSERT INTO " + history + " VALUES (" +
                 std::to_string(static_cast<int64_t>(day)) + ", " + std::to_string(hour) + ", " +
                 std::to_string(order) + ", " + std::to_string(id) + ")");
    }

    DayEditStation station;
    fs::path pg;
};

TEST_F(SchedulerFormTest, AFolderWithoutTheTablesIsRefusedByName)
{
    TFR_PGPListForm form(kDay);
    form.EPath->setText(QString::fromStdString(pg.string()));
    EXPECT_FALSE(form.CheckFolder());
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Импорт невозможен: не найдена база Song.db");
}

TEST_F(SchedulerFormTest, TheDaysAreListedShownByHourAndTheShownDayImported)
{
    MakeTables();
    TFR_PGPListForm form(kDay);
    form.EPath->setText("D:\\PG");
    form.SBSetClick();
    EXPECT_EQ(form.EPath->text().toStdString(), "D:\\PG\\");
    // The heading and two days, the later day first.
    ASSERT_EQ(form.SGDate->RowCount(), 3);
    EXPECT_EQ(form.SGDate->Cells(0, 1), "16.03.2026");
    EXPECT_EQ(form.SGDate->Cells(0, 2), "15.03.2026");
    form.TabHourChange(6);
    ASSERT_EQ(form.SGPList->RowCount(), 3);
    EXPECT_EQ(form.SGPList->Cells(1, 1), "Alpha");
    EXPECT_EQ(form.SGPList->Cells(1, 2), "Lost");
    form.TabHourChange(7);
    EXPECT_EQ(form.SGPList->RowCount(), 2);  // one empty row
    EXPECT_EQ(form.SGPList->Cells(1, 1), "");

    // The answer is queued before the click because the problem window opens inside
    // SBRunImportClick. Song 2 is listed in hour 6 but cannot be matched, so one row of the two is
    // written.
    station.dialogs.AnswerForm([](QDialog& problems) {
        EXPECT_EQ(problems.objectName().toStdString(), "FR_ImportProblems");
        return mrOk;
    });
    form.SBRunImportClick();
    EXPECT_EQ(form.result(), mrOk);
    EXPECT_EQ(DayEditStation::DayRows(kEditListTable, kDay),
              (std::vector<std::string>{"6/0/\\A.MP3"}));
    EXPECT_EQ(DayEditStation::RowCount(kEditListTable), 1u);
}

}  // namespace
