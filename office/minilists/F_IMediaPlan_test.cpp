#include "office/minilists/F_IMediaPlan.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include "office/minilists/MinilistTestStation.h"
#include "platform/testing/LockingChild.h"
#include "shared/media/MediaFileRec.h"

namespace {

const double kToday = EncodeDate(2026, 3, 15);  // a Sunday; the clock stands at noon
const double kTen = 10.0 / 24;

struct PlanStation : MinilistTestStation {
    PlanStation()
    {
        AddRow(kBlocksTimeTable, {{"FTime", SqlValue(kTen)}});
        AddList("Weekly", mtRegular);
        AddList("Promo", mtAnnounce);
    }
    TMediaPlan Load(const std::string& current, std::vector<std::string>* warnings = nullptr)
    {
        TMediaPlan plan;
        plan.Current = current;
        plan.Load(kToday, kToday + 27, [warnings](const std::string& text) {
            if (warnings)
                warnings->push_back(text);
            return true;
        });
        return plan;
    }
};

}  // namespace

TEST(MediaPlan, WeeklyAndDatedPlacementsFillTheirCells)
{
    PlanStation station;
    station.AddPlacement("Weekly", 2, kTen);             // Wednesdays
    station.AddPlacement("Promo", 7, kTen, kToday + 1);  // Monday 16 March
    TMediaPlan plan = station.Load("Weekly");
    ASSERT_EQ(plan.Rows.size(), 1u);
    const auto& cells = plan.Rows[0].Cells;
    const int weekly = plan.Search("Weekly");
    EXPECT_EQ(cells[3], weekly);  // Wednesday 18 March
    EXPECT_EQ(cells[10], weekly);
    EXPECT_EQ(cells[1], plan.Search("Promo"));
    EXPECT_EQ(cells[2], -1);
    EXPECT_EQ(plan.Total(), 4);
    EXPECT_EQ(plan.CellColor(3, 0), 0x40FFFF);
    EXPECT_EQ(plan.CellColor(1, 0), 0xC0C0C0);
    EXPECT_EQ(plan.CellColor(2, 0), 0xFFFFFF);
    EXPECT_EQ(plan.CellColor(0, 0), 0xC0C0C0) << "10:00 today has passed";
}

TEST(MediaPlan, PlacingAWeeklyListRefusesACollision)
{
    PlanStation station;
    station.AddPlacement("Promo", 7, kTen, kToday + 9);  // Tuesday 24 March
    TMediaPlan plan = station.Load("Weekly");
    // Tuesday 17 March: the weekly row would meet Promo on the 24th.
    const std::string error = plan.Toggle(0, 2, false, 1);
    EXPECT_NE(error.find("Одновременное назначение 24.03.2026 с блоком Promo"), std::string::npos)
        << error;
    EXPECT_EQ(station.Count(kBlocksTable), 1u);
    EXPECT_EQ(plan.Toggle(0, 3, false, 1), "");
    EXPECT_EQ(station.Count(kBlocksTable), 2u);
    plan = station.Load("Weekly");
    EXPECT_EQ(plan.Total(), 4);
    EXPECT_EQ(plan.Toggle(0, 9, false, 1), "Блок занят минилистом Promo");
}

TEST(MediaPlan, TakingAWeeklyListOutTakesItsScheduleOfThatWeekday)
{
    PlanStation station;
    station.AddContent("Weekly", 0, "Weather", etInfoRoll + kKeySchedule);
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday - 4, kTen, "Sun", etInfoRoll);  // a past Wednesday
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", etInfoRoll);  // Wednesday
    station.AddSchedule("Weekly", kToday + 4, kTen, "Sun", etInfoRoll);  // Thursday
    TMediaPlan plan = station.Load("Weekly");
    EXPECT_EQ(plan.Toggle(0, 3, false, 1), "");
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 1u);
}

TEST(MediaPlan, AnAnnouncementEveryThirdDaySkipsTakenDays)
{
    PlanStation station;
    station.AddList("Other", mtAnnounce);
    station.AddPlacement("Other", 7, kTen, kToday + 5);
    TMediaPlan plan = station.Load("Promo");
    EXPECT_EQ(plan.Toggle(0, 2, true, 3), "");
    plan = station.Load("Promo");
    const int promo = plan.Search("Promo");
    for (int day : {2, 8, 11, 14, 17, 20, 23, 26})
        EXPECT_EQ(plan.Rows[0].Cells[size_t(day)], promo) << day;
    EXPECT_EQ(plan.Rows[0].Cells[5], plan.Search("Other"));
}

TEST(MediaPlan, WarningsOfMissingTimesAndDoublePlacements)
{
    PlanStation station;
    station.AddPlacement("Weekly", 0, 11.0 / 24);  // not a grid time
    station.AddPlacement("Weekly", 0, kTen);
    station.AddPlacement("Promo", 7, kTen, kToday + 1);
    std::vector<std::string> warnings;
    station.Load("Weekly", &warnings);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("назначен минилист Weekly"), std::string::npos);
    EXPECT_NE(warnings[1].find("назначено 2 минилиста"), std::string::npos);
}

TEST(MediaPlan, TheTimeGridIsEditedWithItsPlacementsAndSchedules)
{
    PlanStation station;
    const double eleven = 11.0 / 24;
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", 4);
    TMediaPlan plan = station.Load("Weekly");
    EXPECT_FALSE(plan.IsNewTime(kTen));
    EXPECT_EQ(plan.AddTime(kTen, 0, 0), "Время 10:00:00 уже существует");
    EXPECT_EQ(plan.AddTime(eleven, 30.0 / 86400, 0xFF), "");
    plan = station.Load("Weekly");
    ASSERT_EQ(plan.Rows.size(), 2u);
    EXPECT_EQ(plan.Rows[1].Color, 0xFF);
    EXPECT_EQ(plan.DeleteTimeQuestion(eleven), "") << "nothing placed at 11:00";

    // Moving 10:00 to 09:00 carries the placement and the schedule row along.
    const double nine = 9.0 / 24;
    plan.ChangeTime(kTen, nine, 0, 0x00FF00);
    plan = station.Load("Weekly");
    EXPECT_EQ(plan.Rows[0].Color, 0x00FF00);
    EXPECT_EQ(plan.Rows[0].Cells[3], plan.CurrentIndex) << "Wednesday 18 March at 09:00";
    EXPECT_EQ(station.Rows(kBlockShedTable, "FTime"),
              (std::vector<std::vector<SqlValue>>{{SqlValue(int64_t(9 * 3600000))}}));

    EXPECT_EQ(plan.DeleteTimeQuestion(nine),
              "На выбранное время назначен блок Weekly в среда\rВы действительно хотите удалить "
              "назначение?");
    plan.DeleteTime(nine);
    EXPECT_EQ(station.Count(kBlocksTable), 0u);
    EXPECT_EQ(station.Count(kBlockShedTable), 0u);
    EXPECT_EQ(station.Count(kBlocksTimeTable), 1u);
}

TEST(MediaPlan, MovingOrDeletingATimeIsAllOrNothing)
{
    ShortLockWait wait;
    PlanStation station;
    const double nine = 9.0 / 24;
    station.AddPlacement("Weekly", 2, kTen);
    station.AddSchedule("Weekly", kToday + 3, kTen, "Sun", 4);
    const auto snapshot = [&] {
        std::vector<std::vector<std::vector<SqlValue>>> all;
        for (TStationTable table : {kBlocksTimeTable, kBlockShedTable, kBlocksTable})
            all.push_back(station.Rows(table, "*", "FTime"));
        return all;
    };
    const auto before = snapshot();
    // Another program holds one table: whatever was written before it is taken back.
    for (TStationTable held : {kBlocksTimeTable, kBlockShedTable, kBlocksTable}) {
        SCOPED_TRACE(station.Path(held));
        TMediaPlan plan = station.Load("Weekly");
        LockingChild reader(station.Path(held), F_RDLCK);
        ASSERT_TRUE(reader.locked());
        EXPECT_ANY_THROW(plan.ChangeTime(kTen, nine, 0, 0x00FF00));
        EXPECT_EQ(snapshot(), before);
        EXPECT_ANY_THROW(plan.DeleteTime(kTen));
        EXPECT_EQ(snapshot(), before);
    }
    TMediaPlan plan = station.Load("Weekly");
    plan.ChangeTime(kTen, nine, 0, 0x00FF00);
    EXPECT_EQ(station.Rows(kBlocksTable, "FTime"),
              (std::vector<std::vector<SqlValue>>{{SqlValue(int64_t(9 * 3600000))}}));
}
