/*
 * Checks the music hour functions against real table rows: moving, inserting and deleting slots,
 * reading and renumbering them, their mean lengths, and creating, copying and deleting whole
 * hours. Each test fills the tables through RuleStation, calls the function, then reads the
 * columns back, so what is judged is the stored state as well as the return value. Messages shown
 * to the user are read from the station's dialogs. The rule behind most cases is that the slot
 * numbers of an hour run from 0 without gaps or duplicates.
 */
#include <gtest/gtest.h>

#include "office/rotation/Fr_ADJ.h"
#include "office/rotation/RuleTestSupport.h"

namespace {

class MusicHours : public testing::Test {
protected:
    // Slots numbered 0..n-1 named "s0", "s1" ...
    static void Hour(int n)
    {
        RuleStation::AddRow(kHourTable, {{"FName", std::string("H")}, {"FType", int64_t{1}}});
        for (int i = 0; i < n; ++i)
            RuleStation::Slot("H", i, 0, "s" + std::to_string(i));
    }
    // Slot names of the whole table by number, with no filter on the hour, so the result is
    // meaningful only while a single hour has slots.
    static std::vector<std::string> Order()
    {
        return RuleStation::Column(kFormatHourTable, "FCategory", "FNumber");
    }
    // googletest builds a new fixture for each test, so the dialogs recorded here start afresh
    // every time.
    RuleStation station;
};

// The target is the slot's final index: 1 to 4 lifts s1 out, s2 to s4 each drop by one, and s1
// becomes number 4.
TEST_F(MusicHours, MovingASlotShiftsTheOnesBetween)
{
    struct Case {
        int from, to;
        std::vector<std::string> order;
    } cases[] = {
        {1, 4, {"s0", "s2", "s3", "s4", "s1", "s5"}},
        {4, 1, {"s0", "s4", "s1", "s2", "s3", "s5"}},
        {0, 5, {"s1", "s2", "s3", "s4", "s5", "s0"}},
    };
    for (const Case& c : cases) {
        // All cases share one station, so both tables are emptied first; otherwise Hour would add
        // a second set of numbers 0 to 5.
        RuleStation::Exec("DELETE FROM \"" + GetTablePath(kFormatHourTable) + "\"");
        RuleStation::Exec("DELETE FROM \"" + GetTablePath(kHourTable) + "\"");
        Hour(6);
        EXPECT_TRUE(MoveSlot("H", c.from, c.to));
        EXPECT_EQ(Order(), c.order) << c.from << "->" << c.to;
        EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FNumber", "FNumber"),
                  (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    }
}

TEST_F(MusicHours, InsertAndDeleteKeepTheNumbersWithoutGaps)
{
    Hour(3);
    // The position argument decides the place, not the 0 in the record: the new slot takes number
    // 2 and s2 moves to 3.
    EXPECT_TRUE(InsertSlot("H", 2, TSlotRec{0, 0, -1, "new", "", "", "", 0}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"s0", "s1", "new", "s2"}));
    EXPECT_TRUE(DeleteSlot("H", 1));
    EXPECT_EQ(Order(), (std::vector<std::string>{"s0", "new", "s2"}));
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FNumber", "FNumber"),
              (std::vector<std::string>{"0", "1", "2"}));
    // Only numbers 0 to 2 remain, so 7 matches no slot and the call reports failure.
    EXPECT_FALSE(DeleteSlot("H", 7));
}

TEST_F(MusicHours, GapsAreClosedKeepingEveryColumn)
{
    RuleStation::Slot("H", 0, 0, "a", "P1");
    RuleStation::Slot("H", 2, 0, "b", "P2");
    RuleStation::Slot("H", 3, 1, "c");
    // Reading also repairs the table: numbers 0, 2, 3 are written back as 0, 1, 2, and each
    // FProtect value must stay with its own row.
    const auto read = ReadSlots("H", ReadHourNameLists());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FNumber", "FNumber"),
              (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FProtect", "FNumber"),
              (std::vector<std::string>{"P1", "P2", ""}));
    EXPECT_EQ(read[1].Number, 1);
}

TEST_F(MusicHours, RowsOfAnOlderProgramAreKeptAndGoneNamesReported)
{
    RuleStation::Category("Pop");
    // Two rows share number 0; both must survive, so 0, 0, 1 becomes 0, 1, 2.
    RuleStation::Slot("H", 0, 0, "Pop");
    RuleStation::Slot("H", 0, 0, "Gone");
    RuleStation::Slot("H", 1, 1, "Ids");
    const THourNameLists lists = ReadHourNameLists();
    const auto read = ReadSlots("H", lists);
    EXPECT_EQ(RuleStation::Column(kFormatHourTable, "FNumber", "FNumber"),
              (std::vector<std::string>{"0", "1", "2"}));
    // The message counts positions from 1, so the slot numbered 1 is reported as position 2.
    EXPECT_EQ(MissingSlotWarning(lists, "H", read),
              "Позиция 2 часа H ссылается на категорию Gone, которой нет. Позиция останется незаполненной.");
    EXPECT_EQ(MissingSlotWarning(lists, "H", {read[0]}), "");
}

TEST_F(MusicHours, AnOverfullHourIsRefusedBeforeAnyRowIsLost)
{
    // Makes one row more than the limit, with even numbers only, so any renumbering would show up
    // as a changed dump.
    for (int i = 0; i <= kMaxHourSlots; ++i)
        RuleStation::Slot("H", i * 2, 0, "x");
    const auto before = RuleStation::Dump(kFormatHourTable);
    ReadSlots("H", ReadHourNameLists());
    EXPECT_EQ(RuleStation::Dump(kFormatHourTable), before);
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Сбой базы формата часов! Проведите архивирование или свяжитесь с разработчиком программы!");
    EXPECT_FALSE(InsertSlot("H", 0, TSlotRec{}));
    EXPECT_EQ(RuleStation::Dump(kFormatHourTable), before);
}

TEST_F(MusicHours, MeansOfSlotsFallBackByKind)
{
    RuleStation::Category("Empty");
    RuleStation::Category("Pop");
    RuleStation::AddRow(kBaseSongTable, {{"FCategory", std::string("Pop")},
                                         {"FTime", int64_t{200000}},
                                         {"FMixOut", int64_t{20000}}});
    RuleStation::AddRow(
        kBaseSongTable,
        {{"FCategory", std::string("Pop")}, {"FTime", int64_t{240000}}, {"FMixOut", int64_t{0}}});
    RuleStation::AddRow(kUseStyleTable, {{"FName", std::string("U")}, {"FType", int64_t{11}}});
    RuleStation::AddRow(
        kCatCombyTable,
        {{"FName", std::string("U")}, {"FType", int64_t{11}}, {"FCategory", std::string("Empty")}});
    const THourNameLists lists = ReadHourNameLists();
    struct Case {
        int kind;
        const char* name;
        const char* prefMain;
        // Pop averages 200000 - 20000 and 240000 - 0, giving 210000 ms or 3.5 minutes. A category
        // without songs or a missing one gives 10/3 minutes, while kind 2 takes its length from
        // prefMain in seconds: 120 is 2 minutes.
        double minutes;
    } cases[] = {
        {0, "Empty", "", 10.0 / 3}, {0, "Pop", "", 3.5}, {1, "Ids", "", 1.0 / 6}, {11, "U", "", 0}, {2, "0", "120", 2},
        {0, "Gone", "", 10.0 / 3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SlotMean(lists, TSlotRec{0, c.kind, -1, c.name, "", c.prefMain, "", 0}), c.minutes, 1e-9) << c.name;
}

TEST_F(MusicHours, NewCopyAndDeleteOfHours)
{
    Hour(2);
    RuleStation::Exec("UPDATE \"" + GetTablePath(kFormatHourTable) +
                      "\" SET FPrefMain = 'F', FProtect = 'P'");
    std::string created;
    EXPECT_FALSE(NewHour("\"H\"", created));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Шаблон музыкального часа H уже существует!");
    // Outer spaces and quotes are dropped, and names differ by case, so h is accepted beside H.
    EXPECT_TRUE(NewHour(" \"h\" ", created));
    EXPECT_EQ(created, "h");
    THourParams params;
    ASSERT_TRUE(ReadHourParams("H", params));
    // Changed only in memory, so finding 30 in the copy shows that the parameters come from the
    // caller, not from the stored row of H.
    params.MeetWait = 30;
    EXPECT_TRUE(CopyHour("Copy", params, ReadSlots("H", ReadHourNameLists()), created));
    auto rows = RuleStation::Rows(
        kFormatHourTable, "FName, FCategory, FNumber, FPrefMain, FProtect", "FName, FNumber");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], SqlValue("Copy"));
    // Sorted by name, rows 0 and 1 belong to Copy and rows 2 and 3 to H; without the name column
    // each pair must be equal.
    for (size_t i = 0; i < 2; ++i) {
        rows[i].erase(rows[i].begin());
        rows[i + 2].erase(rows[i + 2].begin());
        EXPECT_EQ(rows[i], rows[i + 2]);
    }
    THourParams copied;
    ASSERT_TRUE(ReadHourParams("Copy", copied));
    EXPECT_EQ(copied.MeetWait, 30);
    EXPECT_EQ(copied.Type, 1);

    RuleStation::AddRow(
        kPatternsTable,
        {{"FName", std::string("Day")}, {"FHour", int64_t{0}}, {"FNameHour", std::string("H")}});
    EXPECT_FALSE(DeleteHour("H"));
    EXPECT_EQ(station.dialogs.asked().back().message.text, "Невозможно удалить час H. Час используется в шаблоне Day");
    // The answer is queued before the call because deleting an unused hour asks for confirmation.
    station.dialogs.Answer(mrYes);
    EXPECT_TRUE(DeleteHour("Copy"));
    EXPECT_EQ(RuleStation::Column(kHourTable, "FName", "FName"),
              (std::vector<std::string>{"H", "h"}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"s0", "s1"}));
}

}  // namespace
