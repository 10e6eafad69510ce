#include "office/mediaplan/AdvExpTxtPG.h"

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

class AdvExpTxtPGTest : public ::testing::Test {
protected:
    AdvExpTxtPGTest()
    {
        // "Ролик А" (30 s, order accepted) in Tuesday's 10:00 block; "Чужой" of the order
        // not yet accepted in Wednesday's.
        AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + 1, 1, 2026, 1,
                                     MediaPlanTestStation::TenOClock);
        AdvTestStation::AddPlacement(kAdvBlockTable, "Чужой", s.station.Today() + 2, 3, 2026, 1,
                                     MediaPlanTestStation::TenOClock);
        s.Open(plan);
    }
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TExpTxtPGSettings settings;
};

TEST_F(AdvExpTxtPGTest, TheBlockLineIsInCp1251)
{
    TAdvTextExport exp(plan);
    EXPECT_EQ(exp.DateStart, s.station.Today() + 1);
    EXPECT_EQ(exp.DateEnd, s.station.Today() + 5);
    // "Рекламный блок" and "(с 09:58:00 ждет до 10:03:00)" in code page 1251: a 10:00 block
    // with the template's preload of 2 minutes and wait of 5.
    EXPECT_EQ(exp.BlockLine(settings, 0, s.station.Today() + 1, 0),
              "9\t3480\t\xD0\xE5\xEA\xEB\xE0\xEC\xED\xFB\xE9 \xE1\xEB\xEE\xEA\t"
              ".26.03.17-10:00:00\t30\t(\xF1 09:58:00 \xE6\xE4\xE5\xF2 \xE4\xEE 10:03:00)");
    EXPECT_NE(
        exp.BlockLine(settings, 0, s.station.Today() + 2, 0).find("\t.26.03.18-10:00:00\t0\t"),
        std::string::npos)
        << "a spot of an order not accepted adds no length";
    EXPECT_EQ(exp.BlockLine(settings, 0, s.station.Today() + 3, 0), "")
        << "an empty block that does not always go out";
}

TEST_F(AdvExpTxtPGTest, ABlockThatAlwaysGoesOutHasALineWhenEmpty)
{
    plan.Shapes[0].FAlways = true;
    TAdvTextExport exp(plan);
    EXPECT_NE(exp.BlockLine(settings, 0, s.station.Today() + 3, 0), "");
    plan.Shapes[0].FDenied = 1 << 2;
    EXPECT_EQ(exp.BlockLine(settings, 0, s.station.Today() + 3, 2), "") << "the mode denies it";
    exp.DateEnd = exp.LastDay() + 1;
    EXPECT_FALSE(exp.CanExecute());
}

}  // namespace
