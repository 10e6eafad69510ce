#include "office/mediaplan/Fr_AMediaPlan.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>

#include "office/mediaplan/BlockAnalysis.h"
#include "office/mediaplan/MediaPlanTestStation.h"

namespace {

TEST(Fr_AMediaPlanTest, AWeekPlacedByDoubleClickShowsInTheGridAndTheAccount)
{
    MediaPlanTestStation s;
    s.lists.FindOrder(1, 2026)->PayTable = "Сетка";
    AdvTestStation::AddRow(kAdvCostTable, {{"FName", SqlValue(std::string("Сетка"))},
                                           {"FType", SqlValue(int64_t{0})},
                                           {"FFSize", SqlValue(int64_t{3599})},
                                           {"FDayOfWeek", SqlValue(int64_t{2})},
                                           {"FHour", SqlValue(int64_t{10})},
                                           {"FCost", SqlValue(250.0)},
                                           {"FMode", SqlValue(int64_t{2})}});
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    ASSERT_EQ(page.Plan().Order(), s.lists.FindOrder(1, 2026));
    ASSERT_EQ(page.ListRoll->count(), 2);
    ASSERT_EQ(page.SGMedia->rowCount(), 1);
    page.RBEvery->setChecked(true);
    page.SGMediaDblClick(0, 1);  // tomorrow, then every day of the period
    EXPECT_EQ(page.SGMedia->item(0, 1)->text(), "1");
    EXPECT_EQ(page.SGMedia->item(0, 0)->text(), "");  // today's block has passed
    EXPECT_EQ(MediaPlanTestStation::Placements().size(),
              static_cast<size_t>(page.SGMedia->columnCount() - 1));
    EXPECT_NE(page.Lab_Roll_MPlan->text().indexOf("Роликов: " +
                                                  QString::number(page.SGMedia->columnCount() - 1)),
              -1);
    // Wednesdays at 10:00 cost 250 each, every other block nothing: 18.03 to 15.04, five.
    EXPECT_EQ(page.Account()->Total.kopecks, 5 * 25000);
}

TEST(Fr_AMediaPlanTest, TheRepeatsListLeadsToItsBlock)
{
    MediaPlanTestStation s;
    s.lists.FindRoll("Ролик А")->Mode = "Хлеб";
    s.lists.FindRoll("Ролик Б")->Mode = "Хлеб";
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    const auto out = [&](const char* name) {
        return TAdvOutput{s.lists.RollIndex(name), 1, 2026, 1, 0};
    };
    page.Plan().Plan.Rows[0].Blocks[4].Outputs[0] = {out("Ролик А"), out("Ролик Б")};
    page.SBCheckErrorModeClick();
    ASSERT_EQ(page.SGErrorMode->rowCount(), 1);
    EXPECT_EQ(page.SGErrorMode->item(0, 1)->text(), "10:00");
    EXPECT_EQ(page.SGErrorMode->item(0, 3)->text(), QString::fromUtf8("Хлеб"));
    page.SGErrorModeDblClick(0);
    EXPECT_EQ(page.SGMedia->currentColumn(), 4);
    EXPECT_EQ(page.SGMedia->currentRow(), 0);
}

TEST(Fr_AMediaPlanTest, ThePopupAnalysesTheBlocksAndArrangesTheSelectedOne)
{
    MediaPlanTestStation s;
    AdvTestStation::AddRoll("Клиент", "Ролик В");
    s.Load();
    s.lists.FindRoll("Ролик А")->Mode = "Хлеб";
    s.lists.FindRoll("Ролик Б")->Mode = "Хлеб";
    s.lists.FindRoll("Ролик В")->Mode = "Молоко";
    TFr_AMediaPlan page(s.lists);
    page.Run();
    page.CBOrder->setCurrentIndex(page.CBOrder->findText(QString::fromUtf8("Клиент: 1/2026")));
    page.NAnalyze->trigger();
    EXPECT_TRUE(AdvConflictList.empty());
    EXPECT_EQ(s.station.dialogs.asked().back().message.type, mtInformation);
    const auto out = [&](const char* name) {
        return TAdvOutput{s.lists.RollIndex(name), 1, 2026, 1, 0};
    };
    auto& list = page.Plan().Plan.Rows[0].Blocks[3].Outputs[0];
    list = {out("Ролик А"), out("Ролик Б"), out("Ролик В")};
    page.NAnalyze->trigger();
    ASSERT_EQ(AdvConflictList.size(), 1u);
    EXPECT_EQ(page.SGMedia->currentColumn(), 3);
    page.nMenuIntellect->trigger();
    EXPECT_EQ(list[1].Roll, s.lists.RollIndex("Ролик В"));
    EXPECT_EQ(MediaPlanTestStation::Placements().size(), 3u);
    EXPECT_EQ(Analyze(page.Plan()), 0u);
}

}  // namespace
