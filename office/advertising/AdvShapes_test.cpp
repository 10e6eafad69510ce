/*
 * Runs the template functions against tables on disk: starting values, refusals, a round trip
 * through the table, and deletion. Each test gets its own AdvTestStation, so the shape table holds
 * only the rows that test wrote. The refusal messages of AdvShapeProblem are compared in full, so
 * rewording one means changing it here as well.
 */
#include "office/advertising/AdvShapes.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"

namespace {

constexpr int32_t Minute = 60000;

class AdvShapesTest : public ::testing::Test {
protected:
    AdvTestStation station;
};

TEST_F(AdvShapesTest, ANewTemplateHasTheStartingValues)
{
    const TAdvShapeRec shape = NewAdvShape("Утро");
    // The whole record is compared, so a field that gains a starting value in NewAdvShape must be
    // added here too.
    TAdvShapeRec expected;
    expected.FName = "Утро";
    expected.FPreload = 2 * Minute;
    expected.FSize = 3 * Minute;
    expected.FWaitTime = 5 * Minute;
    EXPECT_EQ(shape, expected);
    EXPECT_EQ(AdvShapeProblem(shape), "");
}

TEST_F(AdvShapesTest, BadTemplatesAreRefusedWithTheirReason)
{
    struct Case {
        const char* what;
        void (*change)(TAdvShapeRec&);
        const char* problem;
    };
    // Each change is made to a fresh valid template, so a single rule is broken at a time. The
    // reserve cases count on the starting length of three minutes. The last two cases sit just
    // inside a limit and expect no message.
    const Case cases[] = {
        {"no name", [](TAdvShapeRec& s) { s.FName = "  "; },
         "Нет названия шаблона рекламного блока!"},
        {"name too long", [](TAdvShapeRec& s) { s.FName = std::string(65, 'x'); },
         "Название шаблона длиннее 64 знаков"},
        {"length beyond 30 minutes", [](TAdvShapeRec& s) { s.FSize = 30 * Minute + 1000; },
         "Время шаблона должно быть от 00:00 до 30:00"},
        {"negative wait", [](TAdvShapeRec& s) { s.FWaitTime = -1; },
         "Время шаблона должно быть от 00:00 до 30:00"},
        {"fill order 24", [](TAdvShapeRec& s) { s.FFollow = 24; },
         "Неверная последовательность типов в блоке"},
        {"filler position 3", [](TAdvShapeRec& s) { s.FFreeOrder = 3; },
         "Неверное место пустышки блока"},
        {"no length", [](TAdvShapeRec& s) { s.FSize = 0; },
         "Длина блока должна быть больше 00:00: в блок не войдет ни один ролик"},
        {"reserve takes it all", [](TAdvShapeRec& s) { s.FAddReserv = 3 * Minute; },
         "Резерв добивки (03:00) не меньше длины блока (03:00): роликам не остается времени"},
        {"reserve leaves a second", [](TAdvShapeRec& s) { s.FAddReserv = 3 * Minute - 1000; }, ""},
        {"thirty minutes", [](TAdvShapeRec& s) { s.FSize = 30 * Minute; }, ""},
    };
    for (const Case& c : cases) {
        TAdvShapeRec shape = NewAdvShape("Блок");
        c.change(shape);
        EXPECT_EQ(AdvShapeProblem(shape), c.problem) << c.what;
    }
}

TEST_F(AdvShapesTest, EveryFieldSurvivesTheTable)
{
    TAdvShapeRec shape = NewAdvShape("Полный");
    shape.FFollow = 17;
    // 30250 ms is not a whole number of seconds, so storage that dropped the milliseconds would
    // fail the comparison below.
    shape.FAddReserv = 30 * 1000 + 250;
    shape.FAnn = "До";
    shape.FAnn2 = "После";
    // Only one flag of each numbered pair is set, so mixing up FNoFree1 with FNoFree2, or FClear1
    // with FClear2, would show. The stings below have distinct texts for the same reason.
    shape.FAlways = shape.FNoFree2 = shape.FClear1 = shape.FSkipNotRec = shape.FCommonOut = true;
    shape.FShape = "Образцы";
    shape.FStart = {"ВлетG", "ВлетP", "ВлетA", "ВлетO"};
    shape.FEnd = {"ВылетG", "ВылетP", "ВылетA", "ВылетO"};
    shape.FEnd2G = "Вылет2";
    shape.FFreeOrder = 2;
    shape.FFreeG = "Пустышка";
    shape.FAddShape = "Добивка";
    shape.FDenied = 33;
    WriteAdvShape(shape);
    // Written second but first by name, so finding it at index 0 shows that the list is sorted and
    // not in table order.
    WriteAdvShape(NewAdvShape("альфа"));
    TAdvShapeList list;
    LoadAdvShapes(list);
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(list[0].FName, "альфа");
    EXPECT_EQ(list[1], shape);

    // Saving again under an unchanged name takes the update branch of WriteAdvShape, so the row
    // count must stay at two.
    shape.FSize = 4 * Minute;
    WriteAdvShape(shape);
    LoadAdvShapes(list);
    EXPECT_EQ(list.size(), 2U) << "the row of the same name is edited";
    EXPECT_EQ(list[static_cast<size_t>(FindAdvShape(list, "ПОЛНЫЙ"))].FSize, 4 * Minute);
    EXPECT_EQ(FindAdvShape(list, "Альфа"), 0);
    EXPECT_EQ(FindAdvShape(list, "Бета"), -1);
    EXPECT_EQ(FindAdvShape(list, ""), -1);
}

TEST_F(AdvShapesTest, ATemplateOfTheGridsNormalModeIsNotDeleted)
{
    WriteAdvShape(NewAdvShape("Рабочий"));
    WriteAdvShape(NewAdvShape("Траурный"));
    // The time is given as a day fraction: 9 * 60 + 5 = 545 minutes out of 1440, which AdvShapeUse
    // must show as 09:05. The second template appears only in FAdvShEx1, a column that AdvShapeUse
    // does not read.
    AdvTestStation::AddRow(kAdvNetTable, {{"FDayOfWeek", SqlValue(int64_t{2})},
                                          {"FTime", SqlValue((9 * 60 + 5) / 1440.0)},
                                          {"FAdvShape", SqlValue(std::string("Рабочий"))},
                                          {"FAdvShEx1", SqlValue(std::string("Траурный"))}});
    const std::string use = AdvShapeUse("Рабочий");
    // Only the beginning and the end of the message are checked, which leaves the wording of the
    // weekday between them open.
    EXPECT_TRUE(use.starts_with("Удалить шаблон нельзя: он используется в ")) << use;
    EXPECT_TRUE(use.ends_with(" 09:05")) << use;
    EXPECT_EQ(AdvShapeUse("Траурный"), "") << "special-mode columns are not searched";
    EXPECT_TRUE(DeleteAdvShape("Траурный"));
    // The row went with the first call, so the same name now finds nothing and the result is
    // false.
    EXPECT_FALSE(DeleteAdvShape("Траурный"));
    TAdvShapeList list;
    LoadAdvShapes(list);
    ASSERT_EQ(list.size(), 1U);
    EXPECT_EQ(list[0].FName, "Рабочий");
}

}  // namespace
