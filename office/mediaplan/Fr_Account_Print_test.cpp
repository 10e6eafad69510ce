/*
 * Checks the account window at three levels: the rows of text made from a small priced plan, the
 * width calculation on plain numbers, and the real window with its selection, print button and
 * shown column widths. The fixture builds an order, a price grid and three outputs, from which
 * each test makes its own account and calls SetOrder before reading it. Global settings are reset
 * around each fixture test, so that one test's settings don't reach the next.
 */
#include "office/mediaplan/Fr_Account_Print.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/SharedSettings.h"
#include "shared/ZMSetIni.h"

namespace {

// Order 1/2026 priced 100.00 a minute with a 10 % discount: "Ролик А" (30 s) on Tuesday and
// Wednesday at 10:00, "Ролик Б" (15 s) second in Tuesday's block;
// Wednesday's "Ролик А" stands before the block's start.
class AccountDetailsTest : public ::testing::Test {
protected:
    AccountDetailsTest()
    {
        // The settings are global, so they are put back to defaults before the plan is built and
        // again in the destructor.
        OfficeSettings = TOfficeSettings{};
        AdvTestStation::AddFlatPriceGrid("Сетка", 100.0);
        order = s.lists.FindOrder(1, 2026);
        // The pay table must carry the name of the grid added above; with an unknown name the
        // account has no spots, which a later test uses.
        order->PayTable = "Сетка";
        order->Discount = 10;
        s.Open(plan);
        TAdvRollRec* a = s.lists.FindRoll("Ролик А");
        a->CalcSize = 30;
        // Shown as 20.00. The other spot gets no making cost here, and its row shows 0.00.
        a->MakeCost = {2000};
        a->MakeOrder = 1;
        a->MakeYear = 2026;
        s.lists.FindRoll("Ролик Б")->CalcSize = 15;
        auto& blocks = plan.Plan.Rows[0].Blocks;
        // The order of the pushes gives the place in the block: "Ролик А" is first and "Ролик Б"
        // second.
        blocks[0].Outputs[a->Type].push_back({s.lists.RollIndex("Ролик А"), 1, 2026, 1, ppAny});
        blocks[0].Outputs[a->Type].push_back({s.lists.RollIndex("Ролик Б"), 1, 2026, 1, ppAny});
        blocks[1].Outputs[a->Type].push_back(
            {s.lists.RollIndex("Ролик А"), 1, 2026, 1, ppBeforeStart});
    }
    ~AccountDetailsTest() override { OfficeSettings = TOfficeSettings{}; }

    // A cell without an item reads as an empty string, so a missing value fails the comparison
    // instead of crashing.
    static std::vector<std::string> Row(const QTableWidget& grid, int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells.push_back(grid.item(row, c) ? grid.item(row, c)->text().toStdString() : "");
        return cells;
    }

    // Declared before the plan, which is built from its lists and must be destroyed first.
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TAdvOrderRec* order = nullptr;
};

// At 100.00 a minute, 30 s cost 50.00 and 15 s cost 25.00. Two outputs of the first spot and one
// of the second make 125.00, less 10 % is 112.50, and the making cost of 20.00 brings the total to
// 132.50. The discount therefore leaves the making cost alone.
TEST_F(AccountDetailsTest, RowsOfSpotsOutputsAndTotals)
{
    TAccount account(plan);
    account.SetOrder(order);
    // Stops the test here if the count is wrong, since the lines below index both spots.
    ASSERT_EQ(account.RollList.size(), 2u);
    EXPECT_EQ(AccountSpotRow(s.lists, account.RollList[0]),
              (TAccountRow{"Ролик А", "  20.00", "00:30.0", "2", "   100.00", "   120.00"}));
    EXPECT_EQ(AccountSpotRow(s.lists, account.RollList[1]),
              (TAccountRow{"Ролик Б", "   0.00", "00:15.0", "1", "    25.00", "    25.00"}));
    const TAccountRollSum& first = account.RollList[0];
    EXPECT_EQ(AccountOutputRow(account.OutputList[static_cast<size_t>(first.First)]),
              (TAccountRow{"Вт, 17.03.26 10:00", "1", "    50.00"}));
    // The output before the block's start has no ordinal, hence "Вне", yet costs the same 50.00.
    EXPECT_EQ(AccountOutputRow(account.OutputList[static_cast<size_t>(first.First + 1)]),
              (TAccountRow{"Ср, 18.03.26 10:00", "Вне", "    50.00"}));
    EXPECT_EQ(AccountTotalsRow(account, s.lists),
              (TAccountRow{"3", "0:01:15", "0:01:15", "   125.00", "    12.50", "   112.50",
                           "     0.00", "     0.00", "   132.50"}));
}

TEST_F(AccountDetailsTest, TaxHeadingsFollowWhetherPricesHoldThem)
{
    TAccount account(plan);
    account.Rates.WithNDS = true;
    account.SetOrder(order);
    const TAccountRow titles = AccountTotalsTitles(account);
    EXPECT_EQ(titles[6], "в т.ч. НДС");
    EXPECT_EQ(titles[7], "в т.ч. НнР");
    // The headings read the flag directly, so no second SetOrder is needed.
    account.Rates.WithNDS = false;
    EXPECT_EQ(AccountTotalsTitles(account)[6], "НДС");
}

TEST_F(AccountDetailsTest, AnAccountWithoutSpotsLeavesTheTotalsBlank)
{
    order->PayTable = "Нет такой";
    TAccount account(plan);
    account.SetOrder(order);
    EXPECT_EQ(AccountTotalsRow(account, s.lists), TAccountRow(9));
    // With no spots the constructor selects no row, so the outputs stay empty as well.
    TAccount_Print window(account, s.lists, *order);
    EXPECT_EQ(window.SGRolls->rowCount(), 0);
    EXPECT_EQ(window.SGOutputs->rowCount(), 0);
}

TEST_F(AccountDetailsTest, ChoosingASpotShowsItsOutputsAndPrintAsksForTheRequisites)
{
    TAccount account(plan);
    account.SetOrder(order);
    TAccount_Print window(account, s.lists, *order);
    EXPECT_EQ(window.windowTitle().toStdString(), "Детальная информация по счету");
    ASSERT_EQ(window.SGRolls->rowCount(), 2);
    EXPECT_EQ(window.SGOutputs->rowCount(), 2) << "the first spot is chosen at once";
    // Goes through the change of current cell, the path keyboard users take, not through a click.
    window.SGRolls->setCurrentCell(1, 0);
    ASSERT_EQ(window.SGOutputs->rowCount(), 1);
    EXPECT_EQ(Row(*window.SGOutputs, 0), (TAccountRow{"Вт, 17.03.26 10:00", "2", "    25.00"}));
    EXPECT_EQ(Row(*window.SGTotals, 0)[8], "   132.50");
    // click() runs the connected slot before it returns, so the question can be checked on the
    // next line.
    window.findChild<QPushButton*>("SBPrint")->click();
    ASSERT_EQ(s.station.dialogs.asked().size(), 1u);
    EXPECT_NE(s.station.dialogs.asked()[0].message.text.find("Реквизиты станции не заполнены"),
              std::string::npos);
}

// The cases cover each way through the calculation: plain shares, an excess taken from spare room,
// and needs that can't fit. In the 700-pixel case the last column needs 200 against a share of 98,
// so the other eight give up 102 pixels of their 282 to spare. In the 300-pixel case the needs add
// up to 540 and are returned as they are.
TEST(AccountTotalsWidthsTest, ColumnsKeepTheirShareOrWhatTheyNeedWithinTheGrid)
{
    struct Case {
        const char* what;
        int available;
        std::vector<int> needed;
    };
    const Case cases[] = {
        {"wide grid: the shares", 900, std::vector<int>(9, 40)},
        {"headings wider than their share", 600, {50, 50, 50, 50, 50, 50, 80, 80, 60}},
        {"one long heading", 700, {40, 40, 40, 40, 40, 40, 40, 40, 200}},
        {"too narrow for the needs", 300, std::vector<int>(9, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> widths = AccountTotalsWidths(c.available, c.needed);
        ASSERT_EQ(widths.size(), c.needed.size());
        int sum = 0, needs = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            EXPECT_GE(widths[i], c.needed[i]) << i;
            sum += widths[i];
            needs += c.needed[i];
        }
        // The columns fill the grid exactly, or exceed it by just what the needs demand.
        EXPECT_EQ(sum, std::max(c.available, needs));
    }
    // Here the shares are whole numbers adding up to 900, so neither trimming nor a remainder
    // changes them.
    EXPECT_EQ(AccountTotalsWidths(900, std::vector<int>(9, 40)),
              (std::vector<int>{72, 72, 108, 108, 99, 99, 108, 108, 126}));
}

TEST_F(AccountDetailsTest, TheTotalsHeadingsAndValuesReadWholeOnceShown)
{
    // The longest headings: "в т.ч. НДС", "в т.ч. НнР".
    ZMIni.IniFileName = (s.station.home.path() / "Station.ini").string();
    // Written once the file name is set and before the account is built, so that the window gets
    // the longer tax headings.
    WriteMoneySettings({.WithNDS = true});
    // Clears the global file name however the test ends, including by a failed assertion.
    struct TIniGone {
        ~TIniGone() { ZMIni.IniFileName.clear(); }
    } iniGone;
    TAccount account(plan);
    account.SetOrder(order);
    // The narrower window tests that columns with spare room give way before a text is cut.
    for (const QSize size : {QSize(900, 520), QSize(700, 520)}) {
        SCOPED_TRACE(size.width());
        TAccount_Print window(account, s.lists, *order);
        window.resize(size);
        window.show();
        // Lets pending layout and resize events run, as the columns are fitted only when the
        // totals' viewport is resized.
        QApplication::processEvents();
        const QTableWidget& grid = *window.SGTotals;
        const QFontMetrics header(grid.horizontalHeader()->font());
        const QFontMetrics cells(grid.font());
        for (int c = 0; c < grid.columnCount(); ++c) {
            const QString title = grid.horizontalHeaderItem(c)->text();
            // Strictly wider, because a column exactly as wide as its text would leave no room for
            // the margins.
            EXPECT_GT(grid.columnWidth(c), header.horizontalAdvance(title)) << title.toStdString();
            EXPECT_GT(grid.columnWidth(c), cells.horizontalAdvance(grid.item(0, c)->text()))
                << title.toStdString();
        }
    }
}

}  // namespace
