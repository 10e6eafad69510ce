/*
 * Checks the advertising grid against a station set up by AdvTestStation, with a 3-minute and a
 * 10-minute template available to the tests. Blocks and spots are mostly inserted straight into
 * the tables, the function under test is called, and the result is read back through LoadAdvNetDay
 * or as raw rows. Refused and interrupted changes are checked by comparing table snapshots taken
 * before and after.
 */
#include "office/advertising/AdvNetRows.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "office/advertising/AdvTestStation.h"

namespace {

constexpr int32_t Minute = 60000;
constexpr int32_t Hour = 60 * Minute;

// `station` is declared before `shapes` and is therefore built first, so its tables are ready when
// the constructor body writes the templates.
class AdvNetRowsTest : public ::testing::Test {
protected:
    AdvNetRowsTest()
    {
        TAdvShapeRec three = NewAdvShape("Три");  // 03:00
        WriteAdvShape(three);
        TAdvShapeRec ten = NewAdvShape("Десять");
        ten.FSize = 10 * Minute;
        WriteAdvShape(ten);
        // Loaded after both writes, so that the list passed to the functions under test holds both
        // templates.
        LoadAdvShapes(shapes);
    }
    // Inserts without the checks of the code under test, so a test can set up weekdays outside
    // 0..6. `mourning` fills FAdvShEx1, which is read back as Shapes[1].
    static void AddBlock(int day, int32_t time, const std::string& shape = "Три",
                         int32_t color = 0xFF, const std::string& mourning = "")
    {
        // The time is stored as a fraction of a day. The divisor must be a double: in integers
        // 36000000 / 86400000 would be 0.
        AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{day})},
                                              {"FTime", SqlValue(time / 86400000.0)},
                                              {"FColor", SqlValue(int64_t{color})},
                                              {"FAdvShape", SqlValue(shape)},
                                              {"FAdvShEx1", SqlValue(mourning)}});
    }
    // Monday 16.03.2026 plus `days`.
    void Place(const std::string& roll, int days, int32_t time)
    {
        // Today is a Monday in this station, so `days` % 7 is the weekday of the spot: 0 and 7 are
        // both Mondays, 1 is a Tuesday.
        AdvTestStation::AddPlacement(kAdvBlockTable, roll, station.Today() + days, 1, 2026, 1,
                                     time / 86400000.0);
    }
    static std::vector<std::vector<SqlValue>> Net()
    {
        // The fixed sort order lets two snapshots be compared directly, whatever order the rows
        // are stored in. Templates of special modes 2 to 5 are not part of the snapshot.
        return AdvTestStation::Rows(kAdvNetTable, "FDayOfWeek, FTime, FColor, FAdvShape, FAdvShEx1",
                                    "FDayOfWeek, FTime");
    }
    static std::vector<std::vector<SqlValue>> Placements()
    {
        // Sorting by name puts Вт before Пн and Пн before Ср, which the tests rely on when they
        // index the rows.
        return AdvTestStation::Rows(kAdvBlockTable, "FName, FDate, FTime", "FName, FDate");
    }
    static std::vector<int32_t> Times(int day)
    {
        std::vector<int32_t> times;
        for (const TAdvNetRow& row : LoadAdvNetDay(day))
            times.push_back(row.FTime);
        return times;
    }

    AdvTestStation station;
    TAdvShapeList shapes;
};

// Calls DayProblem on rows built in memory, with all of them checked, so both the midnight rule
// and the neighbour rule apply to each case.
TEST_F(AdvNetRowsTest, BlocksOfADayMustFitBeforeMidnightAndNotRunIntoEachOther)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, const char*>> blocks;  // time, template
        const char* problem;                                  // part of the message, "" for none
    };
    // The limits are tried from both sides. From 10:00 a 3-minute block ends at 10:03:00, which
    // may meet a start at 10:03:00 but not one at 10:02:59; from 23:57 it ends at midnight, from
    // 23:58 a minute later.
    const Case cases[] = {
        {"apart", {{10 * Hour, "Три"}, {11 * Hour, "Три"}}, ""},
        {"end meets start", {{10 * Hour, "Три"}, {10 * Hour + 3 * Minute, "Три"}}, ""},
        {"one second into the next",
         {{10 * Hour, "Три"}, {10 * Hour + 3 * Minute - 1000, "Три"}},
         "перекрывает блок в 10:02:59"},
        {"a long one over two",
         {{10 * Hour, "Десять"}, {10 * Hour + 5 * Minute, "Три"}},
         "перекрывает"},
        {"ends at midnight", {{24 * Hour - 3 * Minute, "Три"}}, ""},
        {"past midnight", {{23 * Hour + 58 * Minute, "Три"}}, "после полуночи"},
        {"no template lasts nothing", {{10 * Hour, "нет такого"}, {10 * Hour + Minute, "Три"}}, ""},
    };
    for (const Case& c : cases) {
        std::vector<TAdvNetRow> rows;
        for (const auto& [time, shape] : c.blocks) {
            TAdvNetRow row;
            row.FTime = time;
            row.Shapes[0] = shape;
            rows.push_back(row);
        }
        const std::string problem =
            DayProblem(0, rows, std::vector<bool>(rows.size(), true), shapes);
        // An empty expectation needs its own branch, because find("") succeeds in any string and
        // would let an unexpected message pass.
        if (std::string(c.problem).empty())
            EXPECT_EQ(problem, "") << c.what;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
    }
}

TEST_F(AdvNetRowsTest, RowsOutsideTheWeekNeverShow)
{
    // Weekday 7 must not wrap round to Monday. The two Monday rows are inserted latest first, so
    // the expected list also proves the sorting.
    AddBlock(7, 10 * Hour);
    AddBlock(0, 12 * Hour);
    AddBlock(0, 9 * Hour + 30 * 1000);
    EXPECT_EQ(Times(0), (std::vector<int32_t>{9 * Hour + 30000, 12 * Hour}));
    for (int day = 1; day < 7; ++day)
        EXPECT_TRUE(LoadAdvNetDay(day).empty());
}

TEST_F(AdvNetRowsTest, BulkCreationInItsThreeModes)
{
    TAdvNetBulk bulk;
    bulk.FirstHour = 8;
    bulk.LastHour = 10;
    bulk.Shape = "Три";
    bulk.Color = 0x123456;
    bulk.ModeShapes[1] = "Десять";
    TAdvNetBulkResult result = CreateAdvNetBlocks(bulk, shapes);
    // Three hours, 8 to 10, on the seven weekdays of the default mask give 3 * 7 = 21 new blocks.
    EXPECT_EQ(BulkResultText(result), "Блоков добавлено 21, изменено 0.");
    EXPECT_EQ(Times(3), (std::vector<int32_t>{8 * Hour, 9 * Hour, 10 * Hour}));

    // Create only: all 21 times are occupied by now, so nothing is left to add and the existing
    // rows are not touched.
    bulk.Mode = 1;
    EXPECT_EQ(BulkResultText(CreateAdvNetBlocks(bulk, shapes)), "Блоки не изменены!");

    // Replace only: the same 21 times now count as changed. Clearing the special template shows
    // that a replaced row takes over the empty value as well.
    bulk.Mode = 2;
    bulk.Color = 0x654321;
    bulk.ModeShapes[1].clear();
    result = CreateAdvNetBlocks(bulk, shapes);
    EXPECT_EQ(BulkResultText(result), "Блоков добавлено 0, изменено 21.");
    for (const auto& row : Net()) {
        // The stored empty template may come back as a null or as an empty string, so the type is
        // tested before std::get, which throws on another alternative.
        EXPECT_EQ(std::get<int64_t>(row[2]), 0x654321);
        EXPECT_FALSE(std::holds_alternative<std::string>(row[4]) &&
                     !std::get<std::string>(row[4]).empty())
            << "mode 2 also writes the special-mode templates";
    }
}

TEST_F(AdvNetRowsTest, BulkCreationWritesTheCheckedWeekdaysOnly)
{
    struct Case {
        const char* what;
        int days;
        std::vector<int> written;
    };
    const Case cases[] = {
        {"Monday", 0b0000001, {0}},
        {"Sunday", 0b1000000, {6}},
        {"the weekend", 0b1100000, {5, 6}},
        {"working days", 0b0011111, {0, 1, 2, 3, 4}},
        {"none", 0, {}},
    };
    for (const Case& c : cases) {
        // The grid is emptied between cases; otherwise blocks left by the previous case would
        // count as changed rather than added and show up in `written`.
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvNetTable));
        TAdvNetBulk bulk;
        bulk.FirstHour = 6;
        bulk.LastHour = 7;
        bulk.Shape = "Три";
        bulk.Days = c.days;
        // Two hours, 6 and 7, are created per checked weekday, so the weekend gives 4 and an empty
        // mask gives 0.
        EXPECT_EQ(CreateAdvNetBlocks(bulk, shapes).Added, 2 * static_cast<int>(c.written.size()))
            << c.what;
        std::vector<int> written;
        for (int day = 0; day < 7; ++day)
            if (!LoadAdvNetDay(day).empty())
                written.push_back(day);
        EXPECT_EQ(written, c.written) << c.what;
    }
}

TEST_F(AdvNetRowsTest, BulkCreationRefusesBadInputAndStoresNothing)
{
    // Stands in the way of the fourth case: a 3-minute block at 12:00 would end at 12:03, after
    // this one has started at 12:01.
    AddBlock(0, 12 * Hour + Minute);
    struct Case {
        const char* what;
        int first, last, minute, second;
        const char* shape;
        const char* message;
    };
    // The first three are refused before any row is prepared. The last two fail in DayProblem
    // after rows have been prepared, so they show that prepared changes are dropped: in the
    // fourth, 11:00 fits but is not stored either.
    const Case cases[] = {
        {"hours reversed", 12, 11, 0, 0, "Три", "Начальный час должен быть не больше конечного!"},
        {"no template", 8, 9, 0, 0, "", "Выберите шаблон рекламного блока!"},
        {"template gone", 8, 9, 0, 0, "Пять", "Нет шаблона рекламного блока Пять"},
        {"runs into Monday 12:01", 11, 12, 0, 0, "Три",
         "12:00:00 (03:00) перекрывает блок в 12:01:00"},
        {"past midnight", 23, 23, 59, 0, "Три", "после полуночи"},
    };
    const auto before = Net();
    for (const Case& c : cases) {
        TAdvNetBulk bulk;
        bulk.FirstHour = c.first;
        bulk.LastHour = c.last;
        bulk.Minute = c.minute;
        bulk.Second = c.second;
        bulk.Shape = c.shape;
        const TAdvNetBulkResult result = CreateAdvNetBlocks(bulk, shapes);
        EXPECT_NE(result.Problem.find(c.message), std::string::npos)
            << c.what << ": " << result.Problem;
        EXPECT_EQ(Net(), before) << c.what;
    }
}

TEST_F(AdvNetRowsTest, ShiftMovesFreeBlocksWithTheirSpots)
{
    for (int day : {0, 1}) {
        AddBlock(day, 10 * Hour);
        AddBlock(day, 11 * Hour);
    }
    // Occupies Monday's 10:30, the target of Monday's 10:00 block, which therefore has to stay and
    // be counted as skipped.
    AddBlock(0, 10 * Hour + 30 * Minute);
    AddBlock(2, 10 * Hour);
    // The same roll on two Mondays a week apart shows that spots on all dates of the weekday
    // follow the block, not just the nearest.
    Place("Пн11", 0, 11 * Hour);
    Place("Пн11", 7, 11 * Hour);
    Place("Вт10", 1, 10 * Hour);
    Place("Ср10", 2, 10 * Hour);
    TAdvNetShift shift;
    shift.Days = 0b0000011;
    // Bits 10 and 11 select the hours starting at 10:00 and 11:00.
    shift.Hours = (1 << 10) | (1 << 11);
    shift.FromMinute = 0;
    shift.ToMinute = 30;
    const TAdvNetShiftResult result = ShiftAdvNetBlocks(shift, shapes);
    // Monday's 11:00 and Tuesday's 10:00 and 11:00 move, which makes three.
    EXPECT_EQ(result.Moved, 3);
    EXPECT_EQ(result.Skipped, 1);
    EXPECT_EQ(Times(0),
              (std::vector<int32_t>{10 * Hour, 10 * Hour + 30 * Minute, 11 * Hour + 30 * Minute}));
    EXPECT_EQ(Times(1), (std::vector<int32_t>{10 * Hour + 30 * Minute, 11 * Hour + 30 * Minute}));
    EXPECT_EQ(Times(2), (std::vector<int32_t>{10 * Hour}));
    const auto placed = Placements();  // by name: Вт10, Пн11, Пн11, Ср10
    ASSERT_EQ(placed.size(), 4U);
    EXPECT_EQ(std::get<std::string>(placed[0][0]), "Вт10");
    EXPECT_EQ(std::get<int64_t>(placed[0][2]), 10 * Hour + 30 * Minute);
    EXPECT_EQ(std::get<int64_t>(placed[1][2]), 11 * Hour + 30 * Minute);
    EXPECT_EQ(std::get<int64_t>(placed[2][2]), 11 * Hour + 30 * Minute);
    EXPECT_EQ(std::get<int64_t>(placed[3][2]), 10 * Hour) << "Wednesday was not checked";
}

TEST_F(AdvNetRowsTest, ShiftKeepsTheSecondsAndListsEveryMinute)
{
    AddBlock(4, 10 * Hour + 15000);
    // Weekday 9 belongs to no day of the week, yet its minute is listed. The shift leaves the row
    // alone, so 5 is still there afterwards.
    AddBlock(9, 7 * Hour + 5 * Minute);
    EXPECT_EQ(AdvNetMinutes(), (std::vector<int>{0, 5}));
    TAdvNetShift shift;
    shift.FromMinute = 0;
    shift.ToMinute = 45;
    ShiftAdvNetBlocks(shift, shapes);
    EXPECT_EQ(Times(4), (std::vector<int32_t>{10 * Hour + 45 * Minute + 15000}));
    EXPECT_EQ(AdvNetMinutes(), (std::vector<int>{5, 45}));
}

TEST_F(AdvNetRowsTest, AFailedChangeLeavesTheGridAndItsSpotsAsTheyWere)
{
    for (int day = 0; day < 7; ++day) {
        AddBlock(day, 10 * Hour);
        AddBlock(day, 11 * Hour);
        Place("Ролик", day, 10 * Hour);
    }
    const auto net = Net();
    const auto placed = Placements();
    // Builds a hook that throws at the chosen step: 0 before the grid is committed, 1 before the
    // spots are.
    const auto stopAt = [](size_t table) {
        return [table](size_t step) {
            if (step == table)
                throw std::runtime_error("stopped");
        };
    };
    // Stopping at 1 is the harder case: the grid's step has already passed, yet its rows must be
    // as before along with the spots.
    for (size_t table : {0U, 1U}) {
        TAdvNetShift shift;
        shift.FromMinute = 0;
        shift.ToMinute = 20;
        EXPECT_THROW(ShiftAdvNetBlocks(shift, shapes, stopAt(table)), std::runtime_error);
        EXPECT_EQ(Net(), net) << "stopped before table " << table;
        EXPECT_EQ(Placements(), placed) << "stopped before table " << table;

        // This also depends on the failed shift having left Monday's 10:00 block in place; without
        // it the move would return a message instead of reaching the hook.
        EXPECT_THROW(MoveAdvNetBlock(0, 10 * Hour, 10 * Hour + 20 * Minute, shapes, stopAt(table)),
                     std::runtime_error);
        EXPECT_EQ(Net(), net);
        EXPECT_EQ(Placements(), placed);
    }
    TAdvNetBulk bulk;
    bulk.FirstHour = 12;
    bulk.LastHour = 14;
    bulk.Shape = "Три";
    // Bulk creation commits the grid alone, so 0 is the one step at which the hook can stop it.
    EXPECT_THROW(CreateAdvNetBlocks(bulk, shapes, stopAt(0)), std::runtime_error);
    EXPECT_EQ(Net(), net);
}

TEST_F(AdvNetRowsTest, MovingOneBlock)
{
    AddBlock(0, 10 * Hour);
    AddBlock(0, 12 * Hour);
    Place("Пн", 0, 10 * Hour);
    Place("Вт", 1, 10 * Hour);
    EXPECT_EQ(MoveAdvNetBlock(0, 10 * Hour, 12 * Hour, shapes),
              "В это время уже существует рекламный блок!");
    // Moved to 11:58, the 3-minute block would end at 12:01, one minute into the block at 12:00.
    EXPECT_NE(MoveAdvNetBlock(0, 10 * Hour, 11 * Hour + 58 * Minute, shapes)
                  .find("перекрывает блок в 12:00:00"),
              std::string::npos);
    EXPECT_EQ(MoveAdvNetBlock(0, 9 * Hour, 9 * Hour + 30 * Minute, shapes),
              "Ошибка позиционирования на блок. Блок не перенесен!");
    // Moving a block to its own time succeeds without a change, rather than reporting the time as
    // occupied.
    EXPECT_EQ(MoveAdvNetBlock(0, 10 * Hour, 10 * Hour, shapes), "");
    EXPECT_EQ(MoveAdvNetBlock(0, 10 * Hour, 10 * Hour + 30 * Minute, shapes), "");
    EXPECT_EQ(Times(0), (std::vector<int32_t>{10 * Hour + 30 * Minute, 12 * Hour}));
    const auto placed = Placements();
    EXPECT_EQ(std::get<std::string>(placed[0][0]), "Вт");
    EXPECT_EQ(std::get<int64_t>(placed[0][2]), 10 * Hour) << "another weekday's spots stay";
    EXPECT_EQ(std::get<int64_t>(placed[1][2]), 10 * Hour + 30 * Minute);
}

TEST_F(AdvNetRowsTest, SavingDeletingAndRecolouring)
{
    AddBlock(0, 10 * Hour, "Три", 0xFF, "Десять");
    AddBlock(1, 10 * Hour, "Три", 0xFF);
    AddBlock(0, 10 * Hour + 5 * Minute);
    TAdvNetRow row = LoadAdvNetDay(0).front();
    EXPECT_EQ(row.Shapes[1], "Десять");
    row.Shapes[0] = "Десять";
    // With the 10-minute template the block would last until 10:10 and cover the one at 10:05.
    // With the 3-minute one it ends at 10:03, so the later save passes.
    EXPECT_NE(SaveAdvNetBlock(0, row, shapes).find("перекрывает"), std::string::npos);
    row.Shapes[0] = "";
    EXPECT_EQ(SaveAdvNetBlock(0, row, shapes), "Укажите шаблон рекламного блока");
    row.Shapes[0] = "Три";
    row.Shapes[1] = "";
    row.FColor = 0x00FF00;
    EXPECT_EQ(SaveAdvNetBlock(0, row, shapes), "");
    // Compares the whole row, so the colour, the time and all six templates must have been stored
    // as given.
    EXPECT_EQ(LoadAdvNetDay(0).front(), row);
    // Saving locates the row by its time, so a changed time finds no block; moving is the job of
    // MoveAdvNetBlock.
    row.FTime = 9 * Hour;
    EXPECT_EQ(SaveAdvNetBlock(0, row, shapes), "Позиционирование на блок не выполнено");

    RecolorAdvNetTime(10 * Hour, 0xAA);
    EXPECT_EQ(LoadAdvNetDay(1).front().FColor, 0xAA);
    // Monday's 10:05 block keeps 0xFF because its time differs, so both colours remain, highest
    // first.
    EXPECT_EQ(AdvNetColors(), (std::vector<int32_t>{0xFF, 0xAA}));

    // Tuesday's spot has the earliest date but belongs to another block, so the message must name
    // the first Monday one, seven days on: 23.03.2026.
    Place("Вторник", 1, 10 * Hour);
    Place("Пн", 7, 10 * Hour);
    Place("Пн", 14, 10 * Hour);
    EXPECT_EQ(DeleteAdvNetBlock(0, 10 * Hour),
              "Блок имеет назначения! Удаление невозможно! \rПервое назначение: 23.03.2026 в "
              "10:00:00\rРолик: Пн");
    EXPECT_EQ(DeleteAdvNetBlock(0, 10 * Hour + 5 * Minute), "");
    EXPECT_EQ(Times(0), (std::vector<int32_t>{10 * Hour}));
}

}  // namespace
