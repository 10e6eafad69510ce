/*
 * Checks the money of an account from the single output up to the total: which price cell applies,
 * how mode, length and place change it, and how discount, taxes and production cost follow. A test
 * writes price rows with Cost, puts spots into the open plan with Place and then makes an account,
 * which picks up the stored prices at that moment. Amounts are compared in whole kopecks, so
 * rounding is part of what is checked. The last two tests bill the generated demo station from end
 * to end instead of using the fixture.
 */
#include "office/mediaplan/Account.h"

#include <gtest/gtest.h>

#include <cmath>

#include "office/mediaplan/AccountPrint.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/ChildProcess.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DemoAdvertising.h"

namespace {

// Links both sides: Cost writes the price rows under this name and the order's PayTable asks for
// it.
constexpr const char* Grid = "Сетка";

class AccountTest : public ::testing::Test {
protected:
    AccountTest()
    {
        s.lists.FindOrder(1, 2026)->PayTable = Grid;
        s.Open(plan);
    }
    // One cell (every weekday and hour when `day` is -1) of the grid.
    static void Cost(int type, int bound, double cost, int mode, int day = -1, int hour = -1,
                     double up1 = 0, double upl = 0)
    {
        // One row is stored for each weekday and hour that passes the filter: 168 with both at -1,
        // 7 with only the hour given, 1 with both. Day 0 is Monday. Rows are added and never
        // replaced, so a test that reprices must empty the table first.
        for (int d = 0; d < 7; ++d)
            for (int h = 0; h < 24; ++h) {
                if ((day >= 0 && d != day) || (hour >= 0 && h != hour))
                    continue;
                AdvTestStation::AddRow(kAdvCostTable, {{"FName", SqlValue(std::string(Grid))},
                                                       {"FType", SqlValue(int64_t{type})},
                                                       {"FFSize", SqlValue(int64_t{bound})},
                                                       {"FDayOfWeek", SqlValue(int64_t{d})},
                                                       {"FHour", SqlValue(int64_t{h})},
                                                       {"FCost", SqlValue(cost)},
                                                       {"FMode", SqlValue(int64_t{mode})},
                                                       {"FUP1", SqlValue(up1)},
                                                       {"FUPL", SqlValue(upl)}});
            }
    }
    // Places the spot in the 10:00 block of day `day` of the plan for order 1.
    void Place(const std::string& roll, int day, int8_t pos = ppAny, double calcSeconds = 30)
    {
        TAdvRollRec* rec = s.lists.FindRoll(roll);
        // The length belongs to the spot and not to the output, so a later call with another
        // length also reprices the outputs already placed.
        rec->CalcSize = calcSeconds;
        // The list is chosen by the spot's type at this moment; a test that changes Type has to do
        // so before placing.
        plan.Plan.Rows[0].Blocks[static_cast<size_t>(day)].Outputs[rec->Type].push_back(
            {s.lists.RollIndex(roll), 1, 2026, 1, pos});
    }
    TAccount Account(TAccountRates rates = {})
    {
        TAccount account(plan);
        // Set ahead of SetOrder, which already computes the totals with them.
        account.Rates = rates;
        account.SetOrder(s.lists.FindOrder(1, 2026));
        return account;
    }

    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
};

TEST_F(AccountTest, TheRangeIsTheFirstWhoseBoundTakesTheLength)
{
    struct Case {
        double seconds;
        int64_t kopecks;
    };
    // The length is compared in whole seconds: 30.9 still fits the bound of 30, while 31.0 goes to
    // the next range. A spot of 4000 s, longer than the last bound, is priced by the last range
    // instead of being dropped.
    const Case cases[] = {{30.9, 10000}, {31.0, 20000}, {4000, 20000}, {0, 10000}};
    // Mode 2 charges per output, so the amount shows which range was chosen without the length
    // entering into it.
    Cost(0, 30, 100, 2);
    Cost(0, 3599, 200, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // Place appends, so the previous case's output has to go first or both would be billed.
        plan.Plan.Rows[0].Blocks[0].Outputs[0].clear();
        Place("Ролик А", 0, ppAny, c.seconds);
        EXPECT_EQ(Account().Gross.kopecks, c.kopecks);
    }
}

// An open account bills by what is stored at each recalculation: a price written since it was
// made, and the station's tax rates another office set since.
TEST_F(AccountTest, ARecalculationBillsByThePricesAndRatesAsStoredNow)
{
    Cost(0, 3599, 100, 2);
    Place("Ролик А", 0);
    ZMIni.IniFileName = (s.station.home.path() / "Station.ini").string();
    // Made without the helper, which would assign Rates by hand; here the rates have to come from
    // the station's settings.
    TAccount account(plan);
    account.SetOrder(s.lists.FindOrder(1, 2026));
    ASSERT_EQ(account.Total.kopecks, 10000);
    // Changes the table behind the account's back; the open account can learn of it only by
    // reading the prices again.
    AdvTestStation::Exec("UPDATE " + AdvTable(kAdvCostTable) + " SET FCost = 120");
    // Another office, a real second process, sets the VAT since.
    ASSERT_TRUE(RunInChildProcess([] {
        TIniFile(ZMIni.IniFileName).WriteFloat("Settings", "TAC", 20);
        return true;
    }));
    account.Recalc();
    EXPECT_EQ(account.Gross.kopecks, 12000);
    EXPECT_EQ(account.Total.kopecks, 15000);  // 120.00 grossed up by 20 % VAT
    // The file name is process-wide and would otherwise stay set for the tests that run after this
    // one.
    ZMIni.IniFileName.clear();
}

TEST_F(AccountTest, PricesByModeLengthAndMarkup)
{
    struct Case {
        int mode;
        double seconds;
        int8_t pos;
        int64_t kopecks;
    };
    // The length is first rounded to tenths of a second, then charged by mode. A 10 % markup on
    // 200.00 gives 220.00 for the first place, and 1 % gives 202.00 for the last.
    const Case cases[] = {
        {0, 20.04, ppAny, 20000},          // 600 a minute, 20.0 s
        {2, 20.04, ppAny, 60000},          // per output
        {1, 20.04, ppAny, 1200000},        // 600 a second
        {0, 20.04, ppFirst, 22000},        // first: 10 %
        {0, 20.04, ppLast, 20200},         // last: 1 %
        {0, 20.04, ppSecond, 20000},       // no markup for second place
        {0, 20.04, ppBeforeStart, 20000},  // never a markup
        {0, 0.25, ppAny, 200},             // 0.25 s rounds to 0.2 (halves to even)
        {0, 0.75, ppAny, 800},             // 0.8 s: 600 · 0.8 / 60
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.seconds << " " << int{c.pos});
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvCostTable));
        // Every weekday at 10:00, the hour of the block that Place fills, with markups of 10 % for
        // the first place and 1 % for the last.
        Cost(0, 3599, 600, c.mode, -1, 10, 10, 1);
        plan.Plan.Rows[0].Blocks[0].Outputs[0].clear();
        Place("Ролик А", 0, c.pos, c.seconds);
        EXPECT_EQ(Account().Gross.kopecks, c.kopecks);
    }
}

TEST_F(AccountTest, MarkupsOfHundredthsOfAPerCentAreBilledAsStored)
{
    // The first four are a little below their value as a double (1.15 × 100 = 114.999...);
    // the others are cut after the hundredths, never rounded up.
    struct Case {
        double markup;
        uint16_t hundredths;
        int64_t kopecks;  // 1000.00 an output with the markup
    };
    // A markup is held as whole hundredths of a per cent and kept within 0 to 10000: 12.345
    // becomes 1234 and bills 1123.40, 100.5 is held at 100 % and bills 2000.00, and -3 counts as
    // no markup.
    const Case cases[] = {{1.15, 115, 101150},    {2.3, 230, 102300},     {4.6, 460, 104600},
                          {9.2, 920, 109200},     {12.345, 1234, 112340}, {12.349, 1234, 112340},
                          {0.29, 29, 100290},     {0.019, 1, 100010},     {99.999, 9999, 199990},
                          {100.5, 10000, 200000}, {-3, 0, 100000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvCostTable));
        Cost(0, 3599, 1000, 2, -1, 10, c.markup);
        const std::vector<TPriceGrid> grids = LoadPriceGrids();
        ASSERT_EQ(grids.size(), 1u);
        // Reads the stored step on its own: type 0, the range with bound 3599, Monday at 10:00,
        // first-place markup. A wrong amount below then points to the billing and not to the
        // loading.
        EXPECT_EQ(grids[0].Ranges[0].at(3599).Cells[0][10].Up[0], c.hundredths);
        plan.Plan.Rows[0].Blocks[0].Outputs[0].clear();
        Place("Ролик А", 0, ppFirst);
        EXPECT_EQ(Account().Gross.kopecks, c.kopecks);
    }
}

TEST_F(AccountTest, TotalsOfHandWorkedAccounts)
{
    struct Case {
        bool withNds;
        double discount;
        double tac;
        double taa;
        int64_t net, vat, tax, total;
    };
    // Taxes are shares of the final total, so they are added by division: 900.00 / (1 - 0.25) =
    // 1200.00, of which 20 % is 240.00 and 5 % is 60.00. With taxes already in the prices the
    // total stays 900.00 and the same shares of it are 180.00 and 45.00.
    const Case cases[] = {
        {false, 10, 20, 5, 90000, 24000, 6000, 120000},
        {true, 10, 20, 5, 90000, 18000, 4500, 90000},
        {false, 0, 0, 0, 100000, 0, 0, 100000},
        {false, 33.333, 18, 0, 66667, 14634, 0, 81301},  // 666.67 / 0.82 = 813.0122
    };
    Cost(0, 3599, 1000, 2);
    Place("Ролик А", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        s.lists.FindOrder(1, 2026)->Discount = c.discount;
        const TAccount account = Account({c.withNds, c.tac, c.taa});
        EXPECT_EQ(account.Gross.kopecks, 100000);
        EXPECT_EQ(account.Net.kopecks, c.net);
        EXPECT_EQ(account.VAT.kopecks, c.vat);
        EXPECT_EQ(account.Tax.kopecks, c.tax);
        EXPECT_EQ(account.Total.kopecks, c.total);
        EXPECT_TRUE(account.Problem.empty());
    }
}

// Grossing up divides by one minus the sum of the rates, which is zero at 80 + 20. The limit lies
// a little below 100: a sum of 99.9995 is refused and 99.999 passes. An account with refused rates
// reports the problem and is billed as if there were no taxes, both in the total and in the spot's
// own amount.
TEST_F(AccountTest, TaxRatesOfAHundredPerCentAreRefusedNotDividedBy)
{
    EXPECT_FALSE(TaxRatesProblem(80, 20).empty());
    EXPECT_FALSE(TaxRatesProblem(99.9995, 0).empty());
    EXPECT_TRUE(TaxRatesProblem(99, 0.999).empty());
    Cost(0, 3599, 1000, 2);
    Place("Ролик А", 0);
    const TAccount account = Account({false, 80, 20});
    EXPECT_FALSE(account.Problem.empty());
    EXPECT_EQ(account.Total.kopecks, 100000);
    EXPECT_EQ(account.RollAmount("Ролик А").kopecks, 100000);
}

TEST_F(AccountTest, ASpotWhoseTypeHasNoRangeIsLeftOutEntirely)
{
    // Has to happen before Place, which files the output under the spot's current type.
    s.lists.FindRoll("Ролик Б")->Type = 1;  // no range of type 1 in the grid
    Cost(0, 3599, 100, 2);
    Place("Ролик А", 0);
    Place("Ролик Б", 1);
    Place("Ролик Б", 2);
    const TAccount account = Account();
    // Three outputs stand in the plan but one is counted. The unpriced spot gets no summary entry
    // either, and asking for its amount gives 0 rather than an error.
    EXPECT_EQ(account.Outputs, 1);
    EXPECT_EQ(account.Gross.kopecks, 10000);
    ASSERT_EQ(account.RollList.size(), 1u);
    EXPECT_EQ(account.RollAmount("Ролик Б").kopecks, 0);
}

TEST_F(AccountTest, RangesStaySortedWhenAnOutOfRangeTypeCountsAsCommercial)
{
    Cost(0, 60, 100, 2);
    Cost(7, 30, 50, 2);  // type 7 counts as 0 and its rows come last
    Place("Ролик А", 0, ppAny, 20);
    // A 20 s spot must meet the bound of 30 before that of 60. Were the late row simply put at the
    // end, the range of 60 would take the spot and bill 100.00.
    EXPECT_EQ(Account().Gross.kopecks, 5000);
}

TEST_F(AccountTest, TheDaysLastSecondIsPricedAsTheNextDaysFirstHour)
{
    Cost(0, 3599, 100, 2, 6, 23);  // Sunday 23:00
    Cost(0, 3599, 300, 2, 0, 0);   // Monday 00:00
    TMediaMS_Time late;
    late.Time = 86399.0 / 86400;
    // The rows are built by hand, and each needs one block for every day of the period before a
    // day can be indexed.
    late.Blocks.resize(plan.Plan.Rows[0].Blocks.size());
    TMediaMS_Time eleven = late;
    eleven.Time = 23.0 / 24;
    plan.Plan.Rows = {eleven, late};
    const int32_t roll = s.lists.RollIndex("Ролик А");
    // The period starts on Tuesday 17.03.2026, so day 5 is Sunday.
    plan.Plan.Rows[0].Blocks[5].Outputs[0].push_back({roll, 1, 2026, 1, 0});  // Sunday 23:00
    plan.Plan.Rows[1].Blocks[5].Outputs[0].push_back({roll, 1, 2026, 1, 0});  // Sunday 23:59:59
    const TAccount account = Account();
    ASSERT_EQ(account.OutputList.size(), 2u);
    EXPECT_EQ(PriceKopecks(account.OutputList[0].Price).kopecks, 10000);
    // At 23:59:59 the lookup moves on to Monday 00:00, so the output costs 300.00 although its
    // block stands on Sunday.
    EXPECT_EQ(PriceKopecks(account.OutputList[1].Price).kopecks, 30000);
}

TEST_F(AccountTest, ProductionCostComesAfterDiscountAndTaxesInTheTotal)
{
    TAdvRollRec* roll = s.lists.FindRoll("Ролик А");
    roll->MakeCost = {15000};
    roll->MakeOrder = 1;
    roll->MakeYear = 2026;
    s.lists.FindOrder(1, 2026)->Discount = 10;
    Cost(0, 3599, 1000, 2);
    Place("Ролик А", 0);
    const TAccount account = Account({false, 20, 5});
    // The spot itself comes to 1000.00 × 0.9 / 0.75 = 1200.00, and the 150.00 of production is
    // added untouched.
    EXPECT_EQ(account.Total.kopecks, 120000 + 15000);
    // The spot's amount: (1000 + 150) less 10 %, grossed up by 25 %.
    EXPECT_EQ(account.RollAmount("Ролик А").kopecks, 138000);
}

TEST_F(AccountTest, TheOrdinalCountsSpotsInsideTheBlockBody)
{
    Cost(0, 3599, 100, 2);
    // Spots of other orders count towards the ordinal but are not billed. The one before the start
    // is skipped, the foreign one is 1 and our own is 2; our last output stands before the start,
    // adds nothing and keeps the count of 2.
    auto& list = plan.Plan.Rows[0].Blocks[0].Outputs[0];
    list.push_back({s.lists.RollIndex("Ролик Б"), 2, 2026, 1, ppBeforeStart});
    list.push_back({s.lists.RollIndex("Чужой"), 3, 2026, 1, ppAny});
    list.push_back({s.lists.RollIndex("Ролик А"), 1, 2026, 1, ppAny});
    list.push_back({s.lists.RollIndex("Ролик А"), 1, 2026, 1, ppBeforeStart});
    const TAccount account = Account();
    ASSERT_EQ(account.OutputList.size(), 2u);
    EXPECT_EQ(account.OutputList[0].Ordinal, 2);
    EXPECT_EQ(account.OutputList[1].Ordinal, 2);
}

TEST_F(AccountTest, AnOrderWithoutAKnownGridCostsNothing)
{
    Cost(0, 3599, 100, 2);
    Place("Ролик А", 0);
    s.lists.FindOrder(1, 2026)->PayTable = "Нет такой";
    const TAccount account = Account();
    EXPECT_EQ(account.Total.kopecks, 0);
    // The grids are loaded even though none matches the order, so they can still be listed; an
    // index past the end gives an empty name.
    EXPECT_EQ(account.PriceGridCount(), 1);
    EXPECT_EQ(account.PriceGridName(0), Grid);
    EXPECT_EQ(account.PriceGridName(1), "");
}

// The demo station's order is billed: its week of placements is priced by the demo's grid,
// so the detailed account and the invoice show its spots and money.
TEST(DemoAccountTest, TheDemoOrderIsPricedForEveryPlacement)
{
    AdvTestStation station;
    const std::filesystem::path home(station.AdvFolder());
    // An empty result means success. The demo has to be written before the catalogue is filled
    // below, or the order would not be found.
    ASSERT_EQ(MakeDemoAdvertising({home, home / "Beats", home / "AdvEmpty"}, station.Today()), "");
    TAdvCatalogue lists;
    lists.SetAllFlags();
    lists.Updater();
    TAdvOrderRec* order = lists.FindOrder(1, 2026);
    ASSERT_NE(order, nullptr);
    TAdvMediaPlan plan(lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(order);
    plan.SetPeriod(station.Today(), station.Today() + 6);
    TAccount account(plan);
    account.Rates = {};
    account.SetOrder(order);

    // 24 hours, the demo's blocks in each hour and two of the order's spots in each block.
    const int perDay = 24 * static_cast<int>(std::size(kDemoAdvMinutes)) * 2;
    EXPECT_EQ(account.Outputs, 7 * perDay);
    ASSERT_EQ(account.RollList.size(), 3u) << "every demo spot has its summary";
    for (const TAccountRollSum& sum : account.RollList)
        EXPECT_GT(sum.Count, 0);
    EXPECT_GT(account.Gross.kopecks, 0);
    // The discount is rounded to a whole kopeck, so it may differ from the exact 5 % by up to half
    // of one.
    EXPECT_NEAR(static_cast<double>(account.Discount.kopecks),
                static_cast<double>(account.Gross.kopecks) * 0.05, 0.5)
        << "the order's discount of 5 %";
    // Holds because the rates were emptied above: no tax is added after the discount.
    EXPECT_EQ(account.Total.kopecks, account.Net.kopecks);
}

// The demo's agent's commission on the demo order's whole month fits the order: in whole
// units it is written as it is.
TEST(DemoAccountTest, TheAgentsCommissionOnTheDemoMonthFitsTheOrder)
{
    AdvTestStation station;
    const std::filesystem::path home(station.AdvFolder());
    ASSERT_EQ(MakeDemoAdvertising({home, home / "Beats", home / "AdvEmpty"}, station.Today()), "");
    TAdvCatalogue lists;
    lists.SetAllFlags();
    lists.Updater();
    TAdvOrderRec* order = lists.FindOrder(1, 2026);
    ASSERT_NE(order, nullptr);
    TAdvMediaPlan plan(lists);
    plan.UpdateShapeAndConnect();
    plan.GoToOrder(order);
    // Both ends of the period are included, hence the minus one.
    plan.SetPeriod(station.Today(), station.Today() + kDemoAdvDays - 1);
    TAccount account(plan);
    account.Rates = {};
    account.SetOrder(order);
    ASSERT_EQ(account.Outputs,
              kDemoAdvDays * 24 * static_cast<int>(std::size(kDemoAdvMinutes)) * 2);

    // A commission with kopecks would be refused by WriteAgentCredit, so only its whole units are
    // offered.
    const double credit = std::floor(ProposedAgentCredit(account, kDemoAdvAgent));
    EXPECT_GT(credit, 0);
    EXPECT_TRUE(WriteAgentCredit(*order, credit)) << credit;
}

}  // namespace
