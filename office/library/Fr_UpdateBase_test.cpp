/*
 * Exercises the media table check at two levels: the bare checker is stepped in a loop until it
 * reports the end, and the window is ticked by hand with its timer stopped. The fixture sets up a
 * test station, copies its table paths into the office settings and creates the element tables
 * that do not exist yet, so a test inserts just the rows it needs. Results are read from the
 * checker's lines, from the song table and from the window's labels and grid. The access mode
 * lives in global settings, so the fixture resets it before and after each test.
 */
#include "office/library/Fr_UpdateBase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "office/library/LibraryTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/ui/Grids.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"

namespace {

using S = LibraryTestStation;

class MediaTableCheckTest : public ::testing::Test {
protected:
    MediaTableCheckTest()
    {
        // The paths are filled first because the loop below compares each step's path with them to
        // find the table number that CreateTable needs.
        for (int number = 0; number < kTableCount; ++number)
            OfficeSettings.TablePaths[static_cast<size_t>(number)] = GetTablePath(number);
        // Every element table of the check, empty unless a test fills it.
        for (const TMediaCheckStep& step : MediaCheckSteps())
            for (int number = 0; number < kTableCount; ++number)
                if (OfficeSettings.TablePaths[static_cast<size_t>(number)] == step.TablePath &&
                    !std::filesystem::exists(ResolveTablePath(step.TablePath)))
                    CreateTable(step.TablePath, number);
        OfficeSettings.AccMode = 0;
    }
    ~MediaTableCheckTest() override { OfficeSettings.AccMode = 0; }

    // Adds a song row with just a path and a size in whole kilobytes, the unit the tests get from
    // file_size / 1024.
    static void Song(const std::string& path, int chkSize)
    {
        TQuery query;
        query.SQL.Add("INSERT INTO " + S::Table(kBaseSongTable) + " (FPath, FChkSize) VALUES (:P, :S)");
        query.ParamByName("P").SetAsString(path);
        query.ParamByName("S").SetAsInteger(chkSize);
        query.ExecSQL();
    }
    // The column name is pasted into the SQL because a parameter can stand only for a value; the
    // path goes in as a parameter.
    static int64_t Stored(const std::string& column, const std::string& path)
    {
        TQuery query;
        query.SQL.Add("SELECT " + column + " FROM " + S::Table(kBaseSongTable) + " WHERE FPath = :P");
        query.ParamByName("P").SetAsString(path);
        query.Open();
        return query.Fields(0).AsInteger();
    }
    static std::string StatusOf(const TMediaTableCheck& check, const std::string& pathEnd)
    {
        for (const auto& line : check.Lines)
            if (line.Path.size() >= pathEnd.size() && line.Path.ends_with(pathEnd))
                return line.Status;
        return "<none>";
    }

    // As a member it is built before the constructor body runs and destroyed after the destructor
    // body, so both work on a live station.
    LibraryTestStation station;
};

TEST(MediaTableCheck, StepsRunByAccessModeAndKindNames)
{
    // The mini-list flag works in opposite ways: in access mode 1 it adds step 0, in mode 2 it
    // takes step 0 away. Mode 3 runs no step.
    struct Case {
        int accMode;
        bool miniList;
        std::vector<int> steps;
    };
    for (const Case& c : {Case{0, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, Case{1, false, {1, 2}},
                          Case{1, true, {0, 1, 2}}, Case{2, false, {0, 3}}, Case{2, true, {3}}, Case{3, false, {}}}) {
        std::vector<int> run;
        for (int step = 0; step < MediaCheckStepCount; ++step)
            if (MediaCheckStepRuns(step, c.accMode, c.miniList))
                run.push_back(step);
        EXPECT_EQ(run, c.steps) << c.accMode << " " << c.miniList;
    }
    EXPECT_EQ(MediaKindName(0), "Музыка");
    EXPECT_EQ(MediaKindName(10), "Реклама");
    EXPECT_EQ(MediaKindName(3), "???");
}

TEST_F(MediaTableCheckTest, ChangedFilesAreStoredMissingOnesListedAndEmptyTablesNamed)
{
    const auto grown = station.Tone("A/GROWN.WAV", 2);
    const auto fresh = station.Tone("A/NEW.WAV", 1);
    const auto same = station.Tone("A/SAME.WAV", 1);
    const int sameKb = static_cast<int>(std::filesystem::file_size(same) / 1024);
    // A stored size of 1 that no longer fits must give "Обновлено", 0 must give "Внесено", the
    // real size must give no line and a missing file "Не найден".
    Song("\\A\\GROWN.WAV", 1);
    Song("\\A\\NEW.WAV", 0);
    Song("\\A\\SAME.WAV", sameKb);
    Song("\\A\\GONE.WAV", 5);
    Song("", 0);
    {
        TQuery spot;
        spot.SQL.Add("INSERT INTO \"" + OfficeSettings.TablePaths[kAdvRollTable] +
                     "\" (FPath, FRecycle) VALUES (:P, TRUE)");
        spot.ParamByName("P").SetAsString("\\ARCHIVED.WAV");
        spot.ExecSQL();
    }

    TMediaTableCheck check;
    int steps = 0;
    // The bound turns a check that does not end into a failed test instead of a hang.
    while (check.OneStep())
        ASSERT_LT(++steps, 1000);
    EXPECT_EQ(check.State, TMediaTableCheck::msChanged);
    EXPECT_EQ(StatusOf(check, "GROWN.WAV"), "Обновлено");
    EXPECT_EQ(StatusOf(check, "NEW.WAV"), "Внесено");
    EXPECT_EQ(StatusOf(check, "GONE.WAV"), "Не найден");
    EXPECT_EQ(StatusOf(check, "SAME.WAV"), "<none>");
    EXPECT_EQ(StatusOf(check, "ARCHIVED.WAV"), "<none>");  // archived spots are not looked at
    EXPECT_EQ(Stored("FChkSize", "\\A\\GROWN.WAV"), static_cast<int64_t>(std::filesystem::file_size(grown) / 1024));
    EXPECT_EQ(Stored("FChkSize", "\\A\\NEW.WAV"), static_cast<int64_t>(std::filesystem::file_size(fresh) / 1024));
    EXPECT_NEAR(Stored("FTime", "\\A\\GROWN.WAV"), 2000, 50);  // milliseconds
    // The length is not stored for a file whose size is unchanged, so FTime still reads as it did
    // after the insert.
    EXPECT_EQ(Stored("FTime", "\\A\\SAME.WAV"), 0);
    // The archived spot still keeps its table from counting as empty, so eight of the ten tables
    // report "База пуста".
    size_t empty = 0;
    for (const auto& line : check.Lines)
        empty += line.Status == "База пуста";
    EXPECT_EQ(empty, 8u);  // every table but the songs and the spots
}

TEST_F(MediaTableCheckTest, TheWindowAsksBeforeItIsClosedMidwayAndClosesItselfWhenNothingChanged)
{
    OfficeSettings.AccMode = 2;  // the programmes and the start stings only
    OfficeSettings.ModeAdsMiniList = false;
    auto* window = ShowMediaTableCheck();
    // Turns null when the window is deleted, which tells a refused close from a window that freed
    // itself.
    QPointer<TFUpdateBases> alive(window);
    window->Timer1->stop();  // ticked by hand
    window->TimerTick();
    // The answer is prepared first because close() puts its question while it runs.
    station.dialogs.Answer(mrNo);
    window->close();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(window->isVisible());
    while (window->Check.State != TMediaTableCheck::msFinished)
        window->TimerTick();
    EXPECT_EQ(window->LabType->text().toStdString(), "Проверка выполнена. Изменений нет");
    // Steps 0 and 3 run in this mode and both tables are empty, hence the same status in grid rows
    // 1 and 2.
    EXPECT_EQ(window->SGMsg->Cells(3, 1), "База пуста");
    EXPECT_EQ(window->SGMsg->Cells(3, 2), "База пуста");
    // At 4900 the window must still be open and at 4900 + 200 = 5100 it must be gone, so its
    // closing delay lies between the two.
    station.clock().Advance(4900);
    window->TimerTick();
    EXPECT_TRUE(window->isVisible());
    station.clock().Advance(200);
    window->TimerTick();
    EXPECT_FALSE(window->isVisible());
    // The one question comes from the refused close; the window closing itself asks nothing.
    EXPECT_EQ(station.dialogs.asked().size(), 1u);
    delete alive.data();
}

TEST_F(MediaTableCheckTest, ClosingMidwayWithYesStopsTheCheck)
{
    auto* window = ShowMediaTableCheck();
    window->Timer1->stop();
    window->TimerTick();
    station.dialogs.Answer(mrYes);
    QPointer<TFUpdateBases> alive(window);
    window->close();
    // No event loop runs in the test, so the deferred delete is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

}  // namespace
