/*
 * Checks the rules of the minilist clean-up against a station filled with a few rows. Apart from
 * the hint thresholds, which need no data, the tests build a MinilistTestStation, add lists,
 * placements and schedule rows at offsets from one fixed day, call a clean-up function, and
 * compare both the returned result and the rows left in the tables. The cases sit on the edges
 * that decide a deletion: today itself, the month boundary, an end date of zero, and a list that
 * something still names.
 */
#include "office/minilists/F_MListClearOld.h"

#include <gtest/gtest.h>

#include "office/minilists/MinilistTestStation.h"

namespace {

// The month before this day is a February of 28 days, so the month boundary falls on kToday - 28;
// the offsets in the counting test depend on that.
const double kToday = EncodeDate(2026, 3, 15);
// Times are fractions of a day: 10.0 / 24 is 10:00.
const double kTen = 10.0 / 24;

// The second "FName" is the sort order, so expected vectors must be written alphabetically,
// whatever the order of insertion. A name held by several rows appears once per row.
std::vector<std::string> Names(TStationTable table)
{
    std::vector<std::string> names;
    for (const auto& row : MinilistTestStation::Rows(table, "FName", "FName"))
        names.push_back(std::get<std::string>(row[0]));
    return names;
}

}  // namespace

TEST(MinilistCleanup, OneMonthBeforeSubtractsThePreviousMonthsDays)
{
    MinilistTestStation station;
    EXPECT_EQ(OneMonthBefore(kToday), EncodeDate(2026, 2, 15));  // February's 28 days
    // The second case crosses a year: December's 31 days are taken off 10 January 2026, which
    // gives 10 December 2025.
    station.clock().SetNow(EncodeDate(2026, 1, 10) + 0.5);
    EXPECT_EQ(OneMonthBefore(EncodeDate(2026, 1, 10)), EncodeDate(2025, 12, 10));
}

TEST(MinilistCleanup, CountsAgainstToday)
{
    MinilistTestStation station;
    // A row dated today counts as future, so the split runs from today onwards, from today - 28 to
    // yesterday, and before that. The five rows therefore give 2 + 2 + 1.
    station.AddSchedule("A", kToday, kTen, "x", 4);       // future
    station.AddSchedule("A", kToday + 3, kTen, "x", 4);   // future
    station.AddSchedule("A", kToday - 1, kTen, "x", 4);   // past month
    station.AddSchedule("A", kToday - 28, kTen, "x", 4);  // past month (boundary 15.02)
    station.AddSchedule("A", kToday - 29, kTen, "x", 4);  // older
    station.AddList("Ended", 0, 0, kToday - 1);
    station.AddList("Running", 0, 0, kToday + 1);
    station.AddList("Unset", 0, 0, 0);  // never ends: not finished
    TScheduleCounters c;
    CountScheduleRows(c, 0);
    EXPECT_EQ(c.Total, 5);
    EXPECT_EQ(c.Future, 2);
    EXPECT_EQ(c.PastMonth, 2);
    EXPECT_EQ(c.OlderThanMonth, 1);
    EXPECT_EQ(c.FinishedLists, 1);
}

TEST(MinilistCleanup, HintThresholds)
{
    struct Case {
        int older;
        int pastMonth;
        bool hint;
    };
    // Each limit works alone: the hint appears from 32 older rows or from 256 rows of the past
    // month. The pair 31 and 255 stays silent although it adds up to 286, so the two counts are
    // not summed.
    const Case cases[] = {
        {40, 0, true}, {0, 300, true}, {31, 255, false}, {32, 0, true}, {0, 256, true}};
    for (const Case& c : cases) {
        TScheduleCounters counters;
        counters.OlderThanMonth = c.older;
        counters.PastMonth = c.pastMonth;
        counters.Total = c.older + c.pastMonth;
        EXPECT_EQ(ManyOldSchedules(counters), c.hint) << c.older << " " << c.pastMonth;
    }
}

TEST(MinilistCleanup, FinishedListsGoButTheirContentAndPlacementsStay)
{
    MinilistTestStation station;
    station.AddList("Ended", 0, 0, kToday - 10);
    station.AddContent("Ended", 0, "Sun", 4);
    station.AddPlacement("Ended", 2, kTen);
    station.AddSchedule("Ended", kToday - 12, kTen, "Sun", 4);
    station.AddList("Unset", 0, 0, 0);
    station.AddList("Running", 0, 0, kToday + 10);
    // The list ended on kToday - 10 and its schedule row is from kToday - 12, both before the day
    // passed here, so both go. The content row and the weekday placement of the same list must
    // survive.
    const TCleanupResult result = ClearSchedulesAndLists(kToday - 1);
    EXPECT_EQ(result.ListsDeleted, std::vector<std::string>{"Ended"});
    EXPECT_EQ(Names(kBlockParmTable), (std::vector<std::string>{"Running", "Unset"}));
    EXPECT_EQ(station.Count(kSetBlockTable), 1u);
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    // Sorted by name, "Running" is row 0 and "Unset" is row 1, hence the index 1 below.
    const auto unset = station.Rows(kBlockParmTable, "FEndDate", "FName");
    EXPECT_EQ(std::get<int64_t>(unset[1][0]), int64_t(kNeverEnds))
        << "an unset end is repaired, never deleted";
}

// A finished list that a future day or a template still names stays, and the answer says why.
TEST(MinilistCleanup, NeverRemovesAListStillNamed)
{
    MinilistTestStation station;
    station.AddList("Dated", 3, 0, kToday - 10);
    // Day 7 together with a date marks a placement on that date instead of on a weekday. Two days
    // ahead, it is enough to keep the list although its end date has passed.
    station.AddPlacement("Dated", 7, kTen, kToday + 2);
    station.AddList("Scheduled", 0, 0, kToday - 10);
    station.AddSchedule("Scheduled", kToday + 5, kTen, "Sun", 4);
    station.AddList("Attached", 4, 0, kToday - 10);
    // The template holds the list's name in FAnn2. Besides keeping the list, the clean-up must
    // leave this reference as it is, which is checked further down.
    station.AddRow(kAdvShapeTable, {{"FName", SqlValue(std::string("Morning"))},
                                    {"FAnn2", SqlValue(std::string("Attached"))}});
    station.AddList("Free", 0, 0, kToday - 10);
    station.AddPlacement("Free", 7, kTen, kToday - 12);  // a past day names nothing

    const TCleanupResult result = ClearSchedulesAndLists(kToday);
    EXPECT_EQ(result.ListsDeleted, std::vector<std::string>{"Free"});
    EXPECT_EQ(Names(kBlockParmTable), (std::vector<std::string>{"Attached", "Dated", "Scheduled"}));
    ASSERT_EQ(result.ListsKept.size(), 3u);
    const std::string message = KeptListsMessage(result);
    EXPECT_NE(message.find("Dated (назначение на будущий день)"), std::string::npos) << message;
    EXPECT_NE(message.find("Scheduled (расписание на будущий день)"), std::string::npos) << message;
    EXPECT_NE(message.find("Attached (шаблон рекламного блока)"), std::string::npos) << message;
    EXPECT_EQ(station.Rows(kAdvShapeTable, "FAnn2")[0][0], SqlValue(std::string("Attached")));
    // The remaining row is the one dated kToday + 5, the same row that keeps "Scheduled" in place.
    EXPECT_EQ(station.Count(kBlockShedTable), 1u);
}

// A list whose end date was never set is not offered among the finished lists, so ticking
// all of them cannot delete it.
TEST(MinilistCleanup, AListWithoutAnEndIsNeverFinished)
{
    MinilistTestStation station;
    station.AddList("Unset", 0, 0, 0);
    station.AddList("Ended", 0, 0, kToday - 3);
    const auto finished = LoadFinishedLists(kToday);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].Name, "Ended");
}

TEST(MinilistCleanup, PastSchedulesOfChosenListsTakeTheNamelessRowsToo)
{
    MinilistTestStation station;
    station.AddSchedule("A", kToday - 5, kTen, "x", 4);
    station.AddSchedule("A", kToday - 3, kTen, "x", 4);
    station.AddSchedule("A", kToday + 1, kTen, "x", 4);
    station.AddSchedule("", kToday - 4, kTen, "x", 4);
    station.AddSchedule("B", kToday - 4, kTen, "x", 4);
    // The nameless row gets no entry of its own, so the answer has two entries, A and B. A's row
    // for tomorrow is left out of its count and of its last day.
    const auto past = LoadPastSchedules(kToday);
    ASSERT_EQ(past.size(), 2u);
    EXPECT_EQ(past[0].Name, "A");
    EXPECT_EQ(past[0].Count, 2);
    EXPECT_EQ(past[0].First, kToday - 5);
    EXPECT_EQ(past[0].Last, kToday - 3);
    // Removes A's two past rows and the row without a name. A's future row and B's past row stay,
    // which leaves one row for each name.
    ClearShed("A", kToday);
    EXPECT_EQ(Names(kBlockShedTable), (std::vector<std::string>{"A", "B"}));
}

TEST(MinilistCleanup, CompactingTheGrid)
{
    struct Case {
        bool deleteWrong;
        int times;
        int wrong;
        size_t placementsLeft;
        const char* message;
    };
    const Case cases[] = {
        {false, 1, 0, 2, "Сетка оптимизирована. Удалено 1 записей."},
        {true, 1, 1, 1, "Сетка оптимизирована. Удалено 1 записей и 1 неверных назначений."},
    };
    for (const Case& c : cases) {
        // A fresh station for each case keeps the rows of one case out of the counts of the next.
        MinilistTestStation station;
        station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}});
        station.AddRow(kBlocksTimeTable, {{"FTime", SqlValue(11.0 / 24)}});
        station.AddPlacement("A", 0, kTen);
        // 12:00 is not in the grid, so this placement is the wrong one; it is counted and deleted
        // only when the case asks for it. The grid time 11:00 has no placement and goes in both
        // cases.
        station.AddPlacement("A", 0, 12.0 / 24);
        const TGridCompaction result = CompactGrid(c.deleteWrong);
        EXPECT_EQ(result.TimesDeleted, c.times);
        EXPECT_EQ(result.WrongPlacements, c.wrong);
        EXPECT_EQ(station.Count(kBlocksTable), c.placementsLeft);
        EXPECT_EQ(station.Count(kBlocksTimeTable), 1u);
        EXPECT_EQ(CompactionMessage(result), c.message);
    }
    EXPECT_EQ(CompactionMessage({}), "В сетке нет неиспользуемых времен.");
    // The first number is the deleted times, the second the wrong placements. With no times
    // deleted, the sentence about the grid is dropped.
    EXPECT_EQ(CompactionMessage({0, 2}), "Удалено 2 неверных назначений.");
}
