/*
 * Checks the special modes at three levels: the rules on plain rows, the window that shows the
 * state, and the timed re-reading of a real table. The timed tests write a period into the
 * station's table, move the station's clock and call CheckExclusionMode as the tick would.
 * ExclusionState and Remote are global, so ModeCheck sets them up for each of these tests and
 * counts the calls of the change handler.
 */
#include "studio/shell/StudioExclusion.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <fcntl.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/testing/LockingChild.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"
#include "studio/shell/F_Mourning.h"
#include "studio/shell/StudioRemote.h"
#include "studio/shell/StudioTestStation.h"

namespace {

// All times fall on one fixed day, so periods compare by their hours and the window's date text is
// known.
TDateTime At(int hour, int minute = 0, int second = 0)
{
    return EncodeDate(2025, 12, 14) + EncodeTime(static_cast<uint16_t>(hour), static_cast<uint16_t>(minute),
                                                 static_cast<uint16_t>(second), 0);
}

// The special-mode state with the remote state lines and a change handler that counts, freed
// again at the end.
struct ModeCheck {
    // Declare it after the station: the start time and the first check then use the station's
    // clock, and it is torn down before the station.
    ModeCheck()
    {
        Remote = std::make_unique<TRemote>(nullptr);
        CreateExclusionState();
        ExclusionChangeHandler = [this] { ++told; };
    }
    ~ModeCheck()
    {
        // The handler holds a pointer to this object, so it has to be dropped before the object
        // goes.
        FreeExclusionState();
        Remote.reset();
    }
    int told = 0;
};

// Gives -1 when the catalogue lacks the table, which the callers assert against.
int ExclusionTableNumber()
{
    for (int number = 0; number < kTableCount; ++number)
        if (auto descriptor = GetTableDescriptor(number); descriptor && descriptor->name == "ExclusionDays")
            return number;
    return -1;
}

// The station's special-mode table with one period of mourning; its catalogue number (-1
// when the catalogue has none).
int MourningTable(TDateTime start, TDateTime end)
{
    // The folders come first, since the table paths used below depend on them.
    SetTableFolders({StudioSettings.Bases, StudioSettings.Report});
    const int table = ExclusionTableNumber();
    if (table < 0)
        return table;
    CreateTable(GetTablePath(table), table);
    TQuery insert;
    insert.SQL.Add(
        "INSERT INTO \"" + GetTablePath(table) +
        "\" (FStartDate, FStartTime, FEndDate, FEndTime, FMode) VALUES (:SD, :ST, :ED, :ET, :M)");
    // Each moment is stored in two halves, a date and a time of day, which ReadExclusionModes adds
    // up again.
    insert.ParamByName("SD").SetAsDate(start);
    insert.ParamByName("ST").SetAsTime(start);
    insert.ParamByName("ED").SetAsDate(end);
    insert.ParamByName("ET").SetAsTime(end);
    // A stored 0 is read as mode 1, mourning.
    insert.ParamByName("M").SetAsInteger(0);
    insert.ExecSQL();
    return table;
}

} // namespace

TEST(SpecialModes, PeriodsDecideTheCurrentModeAndTheNextChange)
{
    struct Case {
        std::vector<TExclusionRow> rows;
        TDateTime now;
        uint8_t mode;
        TDateTime start, change;
        uint8_t nextMode;
        TDateTime nextEnd;
    };
    // The start that must remain when no period is in force.
    const TDateTime before = At(8);
    // The third case has adjoining periods, so the change at 12 goes straight to mode 4 until 14.
    // The fourth has an hour's gap, so it goes to mode 0 until 13. In the last, the stored 9 is
    // capped at 7 and becomes mode 8.
    const std::vector<Case> cases = {
        {{{At(10), At(12), 0}}, At(11), 1, At(10), At(12), 0, 0},
        {{{At(10), At(12), 0}}, At(9), 0, before, At(10), 1, At(12)},
        {{{At(10), At(12), 0}, {At(12), At(14), 3}}, At(11), 1, At(10), At(12), 4, At(14)},
        {{{At(10), At(12), 0}, {At(13), At(14), 3}}, At(11), 1, At(10), At(12), 0, At(13)},
        {{{At(12), At(10), 0}}, At(11), 0, before, 0, 0, 0},  // ends before it starts
        {{{At(10), At(12), 9}}, At(11), 8, At(10), At(12), 0, 0},
    };
    for (const Case& c : cases) {
        // The start survives a call that finds no period in force, so every case begins from a
        // fresh state.
        ExclusionState = TExclusionState{};
        ExclusionState.CurrentStart = before;
        ApplyExclusionRows(c.rows, c.now);
        EXPECT_EQ(ExclusionState.CurrentMode, c.mode);
        EXPECT_DOUBLE_EQ(ExclusionState.CurrentStart, c.start);
        EXPECT_DOUBLE_EQ(ExclusionState.NextChange, c.change);
        EXPECT_EQ(ExclusionState.NextMode, c.nextMode);
        EXPECT_DOUBLE_EQ(ExclusionState.NextEnd, c.nextEnd);
    }
    EXPECT_EQ(ExclusionModeName(8), "Обычный");
    EXPECT_EQ(ExclusionModeName(4), "Праздник");
    ExclusionState.CurrentMode = 0;
    EXPECT_TRUE(ExclusionModeInSet(1));
    ExclusionState.CurrentMode = 3;
    // Mode 3 is bit 3, worth 8; the mask 7 covers only modes 0 to 2.
    EXPECT_TRUE(ExclusionModeInSet(8));
    EXPECT_FALSE(ExclusionModeInSet(7));
    // Half a day is 43200 seconds, and the extra 0.4 second rounds away.
    EXPECT_EQ(ExclusionTimeText(2.5 + 0.4 / 86400), "2.43200");
}

TEST(SpecialModes, AMissingTableLeavesTheNormalModeAndTheTimingFileIsCreated)
{
    StudioTestStation station;
    ModeCheck check;
    // No table was created here, so the open fails as missing and counts as a table without
    // periods. The mode stays 0, and the handler has nothing to hear.
    CheckExclusionMode();
    EXPECT_EQ(ExclusionState.CurrentMode, 0);
    EXPECT_EQ(check.told, 0);
    // The wait is drawn between 10 minutes and 14 minutes 59 seconds; the lower bound leaves room
    // for the time the check itself takes.
    EXPECT_GT(ExclusionState.NextReread, Now() + 9.9 / 1440);
    EXPECT_LT(ExclusionState.NextReread, Now() + 15.0 / 1440);
    EXPECT_TRUE(std::filesystem::exists(station.folder().file("Bases/Values.ini")));
    // One read pushes the state once.
    ASSERT_EQ(Remote->StateLines.size(), 1u);
    EXPECT_EQ(Remote->StateLines[0].substr(0, 4), "SX0\t");
}

TEST(SpecialModes, TheModesWindowShowsTheStateAndHidesEmptyTimes)
{
    ExclusionState = TExclusionState{};
    // At 11 the only period is in force and nothing follows it, so NextMode and NextEnd are both
    // 0.
    ApplyExclusionRows({{At(10), At(12), 0}}, At(11));
    TF_Mourning window;
    EXPECT_EQ(window.E_Current->text(), "Траур");
    EXPECT_EQ(window.E_Start->text(), "10:00    14.12.25");
    EXPECT_EQ(window.E_To->text(), "12:00    14.12.25");
    EXPECT_TRUE(window.E_NextStatus->isHidden()) << "no next mode";
    EXPECT_TRUE(window.E_NextTo->isHidden());
    EXPECT_EQ(ExclusionWindowTime(0), "");
}

// The check the hour clock's tick makes: nothing is read before the re-read time, and a change
// time that has passed makes the next tick read the table at once and tell the main window.
TEST(SpecialModes, TheHourTickRereadsWhenTheChangeTimeHasPassed)
{
    StudioTestStation station;
    ASSERT_GE(MourningTable(At(10, 6), At(12)), 0);

    ModeCheck check;
    CheckExclusionMode();
    EXPECT_EQ(ExclusionState.CurrentMode, 0);
    // The time went through the table in two halves, so it is compared with a small tolerance.
    EXPECT_NEAR(ExclusionState.NextChange, At(10, 6), 1e-9);
    EXPECT_EQ(ExclusionState.NextMode, 1);
    // A new read would draw another random time, so an unchanged value shows that none took place.
    const TDateTime reread = ExclusionState.NextReread;
    // The clock has to start near 10:00 for these steps: five minutes on is still before the
    // change at 10:06 and before the shortest re-read wait.
    station.clock().Advance(5 * 60 * 1000);
    CheckExclusionMode();
    EXPECT_EQ(ExclusionState.NextReread, reread) << "not read again before its time";
    // Now just past 10:06 but only about six minutes after the first read, so the passed change
    // alone can cause this one.
    station.clock().Advance(61 * 1000);
    CheckExclusionMode();
    EXPECT_EQ(ExclusionState.CurrentMode, 1);
    EXPECT_EQ(check.told, 1);
    EXPECT_NEAR(ExclusionState.NextChange, At(12), 1e-9);
}

// Another workplace holds the table when the modes are read again: the mode in force stays
// (mourning does not end because the table is locked), and the table is read again a few
// seconds later, once it is free.
TEST(SpecialModes, ALockedTableKeepsTheModeInForceAndIsReadAgainShortly)
{
    StudioTestStation station;
    const int table = MourningTable(At(9), At(12));
    ASSERT_GE(table, 0);

    ModeCheck check;
    CheckExclusionMode();
    ASSERT_EQ(ExclusionState.CurrentMode, 1);
    // The first check already went from mode 0 to 1, which is one call.
    ASSERT_EQ(check.told, 1);
    {
        // A process's own fcntl locks do not conflict with each other, so another process has to
        // hold this one. It lasts to the end of the block.
        LockingChild other(ResolveTablePath(GetTablePath(table)), F_WRLCK);
        ASSERT_TRUE(other.locked());
        // Longer than the longest possible wait, so the re-read is due whatever was drawn.
        station.clock().Advance(15 * 60 * 1000);
        const paradox::LockWaitBudget noWait(0);
        CheckExclusionMode();
        EXPECT_EQ(ExclusionState.CurrentMode, 1);
        EXPECT_EQ(check.told, 1);
        EXPECT_NEAR(ExclusionState.NextReread, Now() + 5.0 / 86400, 1e-9);
    }
    // Moves the end to 10:10, which the clock has already passed, so a successful read must end
    // the mourning.
    TQuery end;
    end.SQL.Add("UPDATE \"" + GetTablePath(table) + "\" SET FEndDate = :ED, FEndTime = :ET");
    end.ParamByName("ED").SetAsDate(At(10, 10));
    end.ParamByName("ET").SetAsTime(At(10, 10));
    end.ExecSQL();
    // Exactly the retry wait: a check at the retry time itself is let through.
    station.clock().Advance(5 * 1000);
    CheckExclusionMode();
    EXPECT_EQ(ExclusionState.CurrentMode, 0) << "read again once free";
    EXPECT_EQ(check.told, 2);
}
