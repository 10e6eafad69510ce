/*
 * Checks the choice of period at its borders and the mask test. The fixture gives each test an
 * empty exclusion table in a temporary folder.
 */
#include "shared/station/ExclusionDays.h"

#include <gtest/gtest.h>

#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"

namespace {

class ExclusionDaysTest : public ::testing::Test {
protected:
    ExclusionDaysTest()
    {
        SetTableFolders({home.path().string(), home.path().string()});
        CreateTable(GetTablePath(kExclusionDaysTable), kExclusionDaysTable);
        // Removes any rows that came with the new table, so only the periods added by the test can
        // match.
        ExecStationSql("DELETE FROM \"" + GetTablePath(kExclusionDaysTable) + "\"");
    }
    ~ExclusionDaysTest() override { SetTableFolders({}); }

    static void AddPeriod(int mode, TDateTime start, TDateTime end)
    {
        // Splits each moment into a whole day and a fraction, the two parts that
        // ExclusionModeOfDay adds up again: day + 0.25 is stored as the day and 06:00.
        AddStationRow(kExclusionDaysTable, {{"FMode", SqlValue(int64_t(mode))},
                                            {"FStartDate", SqlValue(int64_t(std::floor(start)))},
                                            {"FStartTime", SqlValue(start - std::floor(start))},
                                            {"FEndDate", SqlValue(int64_t(std::floor(end)))},
                                            {"FEndTime", SqlValue(end - std::floor(end))}});
    }

    TempFolder home;
};

}  // namespace

TEST_F(ExclusionDaysTest, ThePeriodThatHoldsTheMidnightGivesTheMode)
{
    const TDateTime day = EncodeDate(2026, 3, 15);
    // Mourning from the 14th at noon to the 16th at midnight; a holiday that starts at
    // 06:00 of the 15th does not hold that day's midnight.
    AddPeriod(3, day + 0.25, day + 3);
    AddPeriod(0, day - 0.5, day + 1);
    struct Case {
        TDateTime day;
        int mode;
    };
    // On day + 0.7 the first row has not begun by midnight, so the second gives 0 + 1. On day + 1
    // the second has just ended and the first gives 3 + 1.
    for (const Case& c : {Case{day - 1, 0}, Case{day + 0.7, 1}, Case{day + 1, 4}, Case{day + 2, 4},
                          Case{day + 3, 0}})
        EXPECT_EQ(ExclusionModeOfDay(c.day), c.mode) << c.day - day;
}

TEST(ExclusionDenyTest, TheModesBitDenies)
{
    EXPECT_TRUE(ExclusionDenies(0b10, 1));
    EXPECT_FALSE(ExclusionDenies(0b10, 0));
    EXPECT_TRUE(ExclusionDenies(1, 0));
    // Mode 16 is out of range, so even a full mask does not deny it.
    EXPECT_FALSE(ExclusionDenies(0xFFFF, 16));
}
