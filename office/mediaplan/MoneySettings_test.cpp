#include "office/mediaplan/MoneySettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "office/advertising/AdvTestStation.h"
#include "office/shell/OfficeSettings.h"
#include "platform/testing/ChildProcess.h"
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
    // The station's rate set as an office sets it.
    static void SetRate(double rate)
    {
        TMoneySettings settings = ReadMoneySettings();
        settings.Rate = rate;
        WriteMoneySettings(settings);
    }
    // Stores from a page that shows the station's settings as they stand.
    static TMoneyStoreResult Store(const TMoneySettings& edited)
    {
        return StoreMoneySettings(edited, ReadMoneySettings());
    }

    AdvTestStation station;
};

TEST_F(MoneySettingsTest, PricesFollowAChangedRate)
{
    SetRate(30);
    const TMoneyStoreResult result = Store({"руб.", 33, true, 20, 5, false});
    EXPECT_EQ(result.Problem, "");
    EXPECT_EQ(result.Note, "");
    EXPECT_DOUBLE_EQ(Price(), 330);
    EXPECT_EQ(ReadMoneySettings(), (TMoneySettings{"руб.", 33, true, 20, 5, false}));
}

TEST_F(MoneySettingsTest, WithoutUseRateOnlyTheRateIsStored)
{
    SetRate(30);
    EXPECT_EQ(Store({"руб.", 33, false, 0, 0, false}).Problem, "");
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(ReadMoneySettings().Rate, 33);
}

TEST_F(MoneySettingsTest, ARateNeverSetLeavesThePricesAndSaysSo)
{
    const TMoneyStoreResult result = Store({"руб.", 33, true, 0, 0, false});
    EXPECT_EQ(result.Problem, "");
    EXPECT_FALSE(result.Note.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(ReadMoneySettings().Rate, 33);
}

TEST_F(MoneySettingsTest, TaxRatesOfAHundredPerCentAreRefusedAndNothingStored)
{
    SetRate(30);
    const TMoneyStoreResult result = Store({"грн.", 33, true, 80, 20, false});
    EXPECT_FALSE(result.Problem.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(ReadMoneySettings().Rate, 30);
    EXPECT_EQ(ReadMoneySettings().Currency, "руб.");
}

// Rates outside the range, or of more decimals than the station stores (not taken as the rate
// they round to).
TEST_F(MoneySettingsTest, RatesOutsideTheRangeAreRefusedAndNothingChanges)
{
    SetRate(30);
    for (const bool useRate : {true, false}) {
        for (double rate : {0.0, -0.0, 0.004, 0.005, -5.0, 100000.01, 1.234, 30.004}) {
            SCOPED_TRACE(std::to_string(rate) + (useRate ? " по курсу" : ""));
            const TMoneyStoreResult result = Store({"грн.", rate, useRate, 0, 0, false});
            EXPECT_FALSE(result.Problem.empty());
            EXPECT_DOUBLE_EQ(Price(), 300);
            EXPECT_EQ(ReadMoneySettings().Rate, 30);
            EXPECT_EQ(ReadMoneySettings().Currency, "руб.");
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
    SetRate(30);
    for (const Case& c : trip) {
        SCOPED_TRACE(c.rate);
        const TMoneyStoreResult result = Store({"руб.", c.rate, true, 0, 0, false});
        EXPECT_EQ(result.Problem, "");
        EXPECT_EQ(result.Note, "");
        EXPECT_NEAR(Price(), c.price, 1e-6);
    }
}

TEST_F(MoneySettingsTest, AWrongStoredRateConvertsNoPrice)
{
    SetRate(-5);  // as a hand-edited station ini may hold it
    const TMoneyStoreResult result = Store({"руб.", 30, true, 0, 0, false});
    EXPECT_EQ(result.Problem, "");
    EXPECT_FALSE(result.Note.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(ReadMoneySettings().Rate, 30);
}

TEST_F(MoneySettingsTest, AFailedSaveConvertsNoPriceAndTheNextSaveConvertsOnce)
{
    // An ini that reads but cannot be written: its name leaves no room for the name of the
    // new copy that replaces it.
    const std::string ini = (station.home.path() / (std::string(247, 'S') + ".ini")).string();
    std::ofstream(ini) << "[Settings]\nRate=30\n";
    ZMIni.IniFileName = ini;
    const TMoneySettings shown = ReadMoneySettings();
    ASSERT_EQ(shown.Rate, 30);
    const TMoneyStoreResult failed = StoreMoneySettings({"грн.", 33, true, 0, 0, false}, shown);
    EXPECT_FALSE(failed.Problem.empty());
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(ReadMoneySettings(), shown);
    ZMIni.IniFileName = (station.home.path() / "Station.ini").string();
    SetRate(30);
    EXPECT_EQ(Store({"грн.", 33, true, 0, 0, false}).Problem, "");
    EXPECT_DOUBLE_EQ(Price(), 330);
}

TEST_F(MoneySettingsTest, ABlankCurrencyIsRoublesAndALongOneIsCut)
{
    EXPECT_EQ(Store({"  ", 0, false, 0, 0, false}).Problem, "");
    EXPECT_EQ(ReadMoneySettings().Currency, "руб.");
    EXPECT_EQ(Store({"Российских рублей РФ", 0, false, 0, 0, false}).Problem, "");
    EXPECT_EQ(ReadMoneySettings().Currency, "Российских рубле");
}

// Another office, a real second process, stores money settings while this office's page shows
// the ones it read before: whatever it changed (the rate with its prices, a tax, the currency),
// this office's save is refused naming the change, and writes nothing; the station keeps the
// other office's settings and prices. A save from the settings the station holds goes through,
// converting from the rate the prices stand at.
TEST_F(MoneySettingsTest, SettingsAnotherOfficeStoredMeanwhileRefuseTheSave)
{
    const struct {
        const char* what;
        TMoneySettings other;  // what the other office stores
        const char* told;
    } cases[] = {
        {"the rate", {"руб.", 12, true, 0, 0, false}, "Курс 1 у.е.: было 6.00, теперь 12.00"},
        {"the VAT", {"руб.", 6, true, 20, 0, false}, "НДС (%): было 0, теперь 20"},
        {"the currency",
         {"грн.", 6, true, 0, 0, false},
         "Денежная единица: было «руб.», теперь «грн.»"},
        {"prices with taxes",
         {"руб.", 6, true, 0, 0, true},
         "Расценки указаны с НДС и ННР: было не отмечено, теперь отмечено"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMoneySettings({"руб.", 6, true, 0, 0, false});
        AdvTestStation::Exec("UPDATE " + AdvTable(kAdvCostTable) + " SET FCost = 1600");
        const TMoneySettings shown = ReadMoneySettings();  // this office's page opens

        ASSERT_TRUE(RunInChildProcess([&] { return Store(c.other).Problem.empty(); }));
        const double otherPrice = c.other.Rate == 12 ? 3200 : 1600;
        ASSERT_DOUBLE_EQ(Price(), otherPrice);

        const TMoneyStoreResult refused = StoreMoneySettings({"руб.", 3, true, 0, 0, false}, shown);
        EXPECT_TRUE(refused.Changed);
        EXPECT_NE(refused.Problem.find(c.told), std::string::npos) << refused.Problem;
        EXPECT_DOUBLE_EQ(Price(), otherPrice) << "no price converted";
        EXPECT_EQ(ReadMoneySettings(), c.other) << "the other office's settings stay";

        // From the settings the station holds (the page shows them again), from its rate.
        TMoneySettings edited = ReadMoneySettings();
        edited.Rate = 3;
        EXPECT_EQ(StoreMoneySettings(edited, ReadMoneySettings()).Problem, "");
        EXPECT_DOUBLE_EQ(Price(), otherPrice / c.other.Rate * 3);
        EXPECT_EQ(ReadMoneySettings(), edited);
    }
}

// Another office stores its requisites again and again while this one changes the rate 6 <-> 12
// with the prices following it: every rate stored stands beside the prices converted to it,
// and the other office's last requisites stand too.
TEST_F(MoneySettingsTest, RatesStoredWhileAnotherOfficeWritesTheIniStandBesideTheirPrices)
{
    SetRate(6);
    TalkingChild other([](ChildTalk& talk) {
        TRequisites requisites = ReadRequisites();
        int written = 0;
        do {
            requisites.Phone = std::to_string(++written);
            WriteRequisites(requisites);
            if (written == 1)
                talk.Tell('1');
        } while (!talk.Heard());
        return requisites.Phone;
    });
    ASSERT_EQ(other.Hear(), '1');
    constexpr int Stores = 40;
    int lost = 0;
    int apart = 0;
    for (int i = 1; i <= Stores; ++i) {
        TMoneySettings edited = ReadMoneySettings();
        edited.Rate = i % 2 ? 12 : 6;
        edited.UseRate = true;
        ASSERT_EQ(Store(edited).Problem, "") << "store " << i;
        const TMoneySettings stored = ReadMoneySettings();
        lost += stored.Rate != edited.Rate;
        apart += Price() != 300 / 6 * stored.Rate;
    }
    const std::string otherLast = other.Finish();
    EXPECT_EQ(lost, 0) << "of " << Stores << " rates stored";
    EXPECT_EQ(apart, 0) << "of " << Stores << " rates stored";
    EXPECT_DOUBLE_EQ(ReadMoneySettings().Rate, 6);
    EXPECT_DOUBLE_EQ(Price(), 300);
    EXPECT_EQ(ReadRequisites().Phone, otherLast);
}

}  // namespace
