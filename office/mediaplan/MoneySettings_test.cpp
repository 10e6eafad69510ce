#include "office/mediaplan/MoneySettings.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "shared/ZMSetIni.h"

namespace {

class MoneySettingsTest : public ::testing::Test {
protected:
    MoneySettingsTest()
    {
        OfficeSettings = TOfficeSettings{};
        OfficeSettings.Bases = station.home.path().string();
        CloseStationIni();
        ZMIni.IniFileName = (station.home.path() / "Station.ini").string();
        AdvTestStation::AddRow(
            kAdvCostTable, {{"FName", SqlValue(std::string("Сетка"))}, {"FCost", SqlValue(300.0)}});
    }
    ~MoneySettingsTest() override
    {
        CloseStationIni();
        ZMIni = TZMIni{};
        OfficeSettings = TOfficeSettings{};
    }
    static double Price()
    {
        return std::get<double>(AdvTestStation::Rows(kAdvCostTable, "FCost")[0][0]);
    }

    AdvTestStation station;
};

TEST_F(MoneySettingsTest, PricesFollowAChangedRate)
{
    OfficeSettings.Rate = 30;
    const TMoneyStoreResult result = StoreMoneySettings({"руб.", 33, true, 20, 5, false});
    EXPECT_EQ(result.Problem, "");
    EXPECT_EQ(result.Note, "");
    EXPECT_DOUBLE_EQ(Price(), 330);
    EXPECT_EQ(OfficeSettings.Rate, 33);
    EXPECT_EQ(OfficeSettings.TAC, 20);
}

TEST_F(MoneySettingsTest, WithoutUseRateOnlyTheRateIsStored)
{
    OfficeSettings.Rate = 30;
    EXPECT_EQ(StoreMoneySettings({"руб.", 33, false, 0, 0, false}).Problem, "");
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(OfficeSettings.Rate, 33);
}

TEST_F(MoneySettingsTest, ARateNeverSetLeavesThePricesAndSaysSo)
{
    const TMoneyStoreResult result = StoreMoneySettings({"руб.", 33, true, 0, 0, false});
    EXPECT_EQ(result.Problem, "");
    EXPECT_FALSE(result.Note.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(OfficeSettings.Rate, 33);
}

TEST_F(MoneySettingsTest, TaxRatesOfAHundredPerCentAreRefusedAndNothingStored)
{
    OfficeSettings.Rate = 30;
    const TMoneyStoreResult result = StoreMoneySettings({"грн.", 33, true, 80, 20, false});
    EXPECT_FALSE(result.Problem.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(OfficeSettings.Rate, 30);
    EXPECT_EQ(OfficeSettings.Currency, "руб.");
}

// Rates outside the range, or of more decimals than the station stores (not taken as the rate
// they round to).
TEST_F(MoneySettingsTest, RatesOutsideTheRangeAreRefusedAndNothingChanges)
{
    OfficeSettings.Rate = 30;
    for (const bool useRate : {true, false}) {
        for (double rate : {0.0, -0.0, 0.004, 0.005, -5.0, 100000.01, 1.234, 30.004}) {
            SCOPED_TRACE(std::to_string(rate) + (useRate ? " по курсу" : ""));
            const TMoneyStoreResult result =
                StoreMoneySettings({"грн.", rate, useRate, 0, 0, false});
            EXPECT_FALSE(result.Problem.empty());
            EXPECT_DOUBLE_EQ(Price(), 300);
            EXPECT_EQ(OfficeSettings.Rate, 30);
            EXPECT_EQ(OfficeSettings.Currency, "руб.");
        }
    }
}

TEST_F(MoneySettingsTest, PricesComeBackWhenTheRateDoes)
{
    struct Case {
        double rate;
        double price;
    };
    const Case trip[] = {{10, 100}, {30, 300}, {0.01, 0.1}, {30, 300}, {100000, 1e6}, {30, 300}};
    OfficeSettings.Rate = 30;
    for (const Case& c : trip) {
        SCOPED_TRACE(c.rate);
        const TMoneyStoreResult result = StoreMoneySettings({"руб.", c.rate, true, 0, 0, false});
        EXPECT_EQ(result.Problem, "");
        EXPECT_EQ(result.Note, "");
        EXPECT_NEAR(Price(), c.price, 1e-6);
    }
}

TEST_F(MoneySettingsTest, AWrongStoredRateConvertsNoPrice)
{
    OfficeSettings.Rate = -5;  // as a hand-edited station ini may hold it
    const TMoneyStoreResult result = StoreMoneySettings({"руб.", 30, true, 0, 0, false});
    EXPECT_EQ(result.Problem, "");
    EXPECT_FALSE(result.Note.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(OfficeSettings.Rate, 30);
}

TEST_F(MoneySettingsTest, AFailedSaveConvertsNoPriceAndTheNextSaveConvertsOnce)
{
    OfficeSettings.Rate = 30;
    const std::string bases = OfficeSettings.Bases;
    OfficeSettings.Bases = bases + "/missing";
    station.dialogs.Answer(mrOk);
    const TMoneyStoreResult failed = StoreMoneySettings({"грн.", 33, true, 0, 0, false});
    EXPECT_FALSE(failed.Problem.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(OfficeSettings.Rate, 30) << "the settings in memory are those stored";
    EXPECT_EQ(OfficeSettings.Currency, "руб.");
    OfficeSettings.Bases = bases;
    EXPECT_EQ(StoreMoneySettings({"грн.", 33, true, 0, 0, false}).Problem, "");
    EXPECT_DOUBLE_EQ(Price(), 330);
}

TEST_F(MoneySettingsTest, ABlankCurrencyIsRoublesAndALongOneIsCut)
{
    EXPECT_EQ(StoreMoneySettings({"  ", 0, false, 0, 0, false}).Problem, "");
    EXPECT_EQ(OfficeSettings.Currency, "руб.");
    EXPECT_EQ(StoreMoneySettings({"Российских рублей РФ", 0, false, 0, 0, false}).Problem, "");
    EXPECT_EQ(OfficeSettings.Currency, "Российских рубле");
}

}  // namespace
