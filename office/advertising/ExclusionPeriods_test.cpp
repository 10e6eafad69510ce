/*
 * Checks the period functions against a test station with a fixed clock: overlap search on a list
 * in memory, validation of typed periods, and a round trip of writing, moving, clearing and
 * deleting in the real table. Moments are built from the station's today plus hours and minutes,
 * so the cases read as offsets from one known noon.
 */
#include "office/advertising/ExclusionPeriods.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"

namespace {

constexpr int64_t Hour = 3600000;
constexpr int64_t Minute = 60000;

class ExclusionPeriodsTest : public ::testing::Test {
protected:
    // Midnight of the day that many days from today; negative values reach into the past.
    int64_t Day(int days) const
    {
        return (static_cast<int64_t>(station.Today()) + days) * MsPerDay;
    }

    AdvTestStation station;  // now is 16.03.2026 12:00
};

// The only stored period runs from 10:00 to 12:00 tomorrow. Touching ends must give -1, while a
// single shared millisecond must give index 0: an end of 10:00:00.001 less the tolerance is 10:00,
// which is not below the stored start.
TEST_F(ExclusionPeriodsTest, PeriodsMayMeetButNotOverlap)
{
    const std::vector<TExclusionPeriod> stored = {{0, Day(1) + 10 * Hour, Day(1) + 12 * Hour}};
    struct Case {
        const char* what;
        int64_t start, end;
        int found;
    };
    const Case cases[] = {
        {"begins where the other ends", Day(1) + 12 * Hour, Day(1) + 14 * Hour, -1},
        {"ends where the other begins", Day(1) + 8 * Hour, Day(1) + 10 * Hour, -1},
        {"a minute into it", Day(1) + 11 * Hour + 59 * Minute, Day(1) + 14 * Hour, 0},
        {"a millisecond into it", Day(1) + 8 * Hour, Day(1) + 10 * Hour + 1, 0},
        {"around it", Day(0), Day(2), 0},
        {"inside it", Day(1) + 11 * Hour, Day(1) + 11 * Hour + Minute, 0},
        {"another day", Day(3), Day(4), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindInterval(stored, {1, c.start, c.end}), c.found) << c.what;
    // This period does overlap the stored one, so -1 can only come from skip.
    EXPECT_EQ(FindInterval(stored, {1, Day(1) + 11 * Hour, Day(1) + 13 * Hour}, 0), -1)
        << "the period itself is skipped";
}

// Now is noon, so a period that ended at midnight today is already past, while one ending exactly
// at noon still passes. The reversed and empty cases end in the future, so only the first check
// can refuse them.
TEST_F(ExclusionPeriodsTest, TypedPeriodsAreChecked)
{
    const int64_t now = MomentOf(station.clock().NowDateTime());
    struct Case {
        const char* what;
        int64_t start, end;
        TPeriodCheck check;
        const char* message;
    };
    const Case cases[] = {
        {"tomorrow", Day(1), Day(2), TPeriodCheck::Accepted, ""},
        {"end before start", Day(2), Day(1), TPeriodCheck::Refused,
         "Время окончания должно быть больше времени старта!"},
        {"empty", Day(2), Day(2), TPeriodCheck::Refused,
         "Время окончания должно быть больше времени старта!"},
        {"yesterday, already past", Day(-1), Day(0), TPeriodCheck::Refused,
         "Время окончания должно быть больше текущего времени!"},
        {"this morning to noon", Day(0), now, TPeriodCheck::Accepted, ""},
        {"exactly a week", Day(1), Day(8), TPeriodCheck::Accepted, ""},
        {"a week and 15 minutes", Day(1), Day(8) + 15 * Minute, TPeriodCheck::AskLong,
         "Вы уверены, что необходимо включить режим более чем на неделю?"},
    };
    for (const Case& c : cases) {
        const TPeriodCheckResult result = CheckDateTimes({0, c.start, c.end}, now);
        EXPECT_EQ(result.Check, c.check) << c.what;
        EXPECT_EQ(result.Message, c.message) << c.what;
    }
}

TEST_F(ExclusionPeriodsTest, StoredPeriodsReadBackExactly)
{
    // It runs from 23:45 to 00:15 of the next day, so both date columns and both time columns must
    // be right for it to compare equal. It is written first but must be read last, which also
    // proves the sorting.
    const TExclusionPeriod holiday{3, Day(2) + 23 * Hour + 45 * Minute, Day(3) + 15 * Minute};
    WriteExclusion(holiday);
    WriteExclusion({0, Day(-3), Day(-1) + Hour});
    WriteExclusion({1, Day(0), Day(0) + 6 * Hour});
    std::vector<TExclusionPeriod> list = LoadExclusions();
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[2], holiday);
    const auto row = AdvTestStation::Rows(kExclusionDaysTable, "FMode", "FStartDate");
    EXPECT_EQ(std::get<int64_t>(row[2][0]), 3) << "a holiday is stored as 3, applied as mode 4";

    const TExclusionPeriod moved{4, Day(5), Day(6)};
    // Passing the old start edits the row in place, so the count stays at three although start,
    // end and mode all change.
    WriteExclusion(moved, holiday.Start);
    list = LoadExclusions();
    ASSERT_EQ(list.size(), 3U);
    EXPECT_EQ(list[2], moved);

    // One period ended at 01:00 yesterday and goes. The one that ended at 06:00 today has today as
    // its end day and stays.
    EXPECT_EQ(ClearPastExclusions(static_cast<int64_t>(station.Today())), 1)
        << "only the one that ended yesterday";
    EXPECT_TRUE(DeleteExclusion(moved.Start));
    // The second call finds no row with that start any more and must say so.
    EXPECT_FALSE(DeleteExclusion(moved.Start));
    list = LoadExclusions();
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].Mode, 1) << "the one that ended this morning stays";
}

}  // namespace
