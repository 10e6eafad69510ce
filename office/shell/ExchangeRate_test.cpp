#include "office/shell/ExchangeRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "office/shell/SharedSettings.h"
#include "office/shell/ShellTestStation.h"
#include "platform/rtl/IniFile.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

// A station whose database folder holds AdvCost, with its rate in the ini.
class CarriedRate : public testing::Test {
protected:
    CarriedRate()
    {
        SetTableFolders({station.home.path().string(), station.home.path().string()});
        CreateTable(GetTablePath(kAdvCostTable), kAdvCostTable);
        WriteStationKeys([](TIniFile& ini) {
            ini.WriteString("Settings", "Rate", "50.004");
            ini.WriteBool("Settings", "UseRate", true);
        });
    }
    ~CarriedRate() override { SetTableFolders({}); }

    ShellTestStation station;
};

TEST_F(CarriedRate, OnlyThePricesCarryTheRateTheyStandAt)
{
    int copies = 0;
    const auto copy = [&copies] { ++copies; };
    EXPECT_EQ(CopyCarrying(kAdvCostTable, copy),
              (TCarriedSettings{{"Rate", "50"}, {"UseRate", "1"}}));
    EXPECT_TRUE(CopyCarrying(kBaseSongTable, copy).empty());
    EXPECT_TRUE(CopyCarrying(kAdvOrderTable, copy).empty());
    EXPECT_EQ(copies, 3);
}

// A conversion another program left unsettled: the prices may stand at another rate than the
// ini's, so no copy of them is taken with the ini's.
TEST_F(CarriedRate, PricesOfAConversionLeftUnsettledAreNotCopied)
{
    std::ofstream(RateConversionPath()) << "ZMRATE01";
    bool copied = false;
    EXPECT_THROW(CopyCarrying(kAdvCostTable, [&] { copied = true; }), EInOutError);
    EXPECT_FALSE(copied);
}

// The one rule of a pair of a rate and the tick "по курсу у.е.", in the money page's words.
TEST(ExchangeRate, APairIsSoundWithARateSetOrWithPricesThatFollowNone)
{
    const std::string notSet = "Курс у.е. не задан";
    const std::string range = "Курс у.е. должен быть от 0,01 до 100000";
    const std::string decimals = "Курс у.е. задаётся с точностью до 0,01";
    const std::string notRead = "Курс у.е. не прочитан: это не число";
    const struct {
        double rate;
        bool useRate;
        std::string problem;  // the start of the problem told; empty: sound
    } cases[] = {
        {0, false, ""},                  // never set
        {-0.0, false, ""},               // the same
        {0, true, notSet},               // prices that follow no rate
        {-0.0, true, notSet},            // the same
        {0.004, false, decimals},        // not taken as 0
        {0.004, true, decimals},         // the same
        {0.005, true, decimals},         // not taken as 0.01
        {0.001, false, decimals},        // the same
        {0.01, true, ""},                // the lowest rate
        {1.234, true, decimals},         // not taken as 1.23
        {1.234, false, decimals},        // the same
        {1.5, true, ""},                 // decimals as the station stores them
        {-5, false, range},              // below the range
        {-5, true, range},               // the same
        {std::nan(""), false, notRead},  // no number
        {std::nan(""), true, notRead},
        {HUGE_VAL, true, notRead},
        {-HUGE_VAL, false, notRead},
        {-0.5, false, range},      // two decimals, below the range
        {100000.01, true, range},  // above the range
        {33, true, ""},            // a rate set
        {33, false, ""},           // the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.useRate ? " по курсу" : ""));
        const std::string problem = RatePairProblem(c.rate, c.useRate);
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(problem.empty(), c.problem.empty()) << problem;
    }
}

// A pair a restored state carries is put back by the one rule of a pair, as keys with their
// values now; a pair refused is told and leaves the settings as they are, and so does a state
// without one.
TEST(ExchangeRate, ASoundPairIsPutBackAndAnythingElseLeavesTheSettings)
{
    struct Case {
        TCarriedSettings carried;
        bool putBack;
        double rate;
        bool useRate;
    };
    const Case cases[] = {
        {{{"Rate", "25"}, {"UseRate", "1"}}, true, 25, true},
        {{{"Rate", "0"}, {"UseRate", "0"}}, true, 0, false},  // never set
        {{{"Rate", "-0"}, {"UseRate", "0"}}, true, 0, false},
        {{{"Rate", "100.00"}, {"UseRate", "1"}}, true, 100, true},
        {{{"Rate", "1,5"}, {"UseRate", "0"}}, true, 1.5, false},
        {{}, false, 50, true},
        {{{"Rate", "25"}}, false, 50, true},
        {{{"Rate", "двадцать"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "0"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "-0"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "-25"}, {"UseRate", "0"}}, false, 50, true},
        {{{"Rate", "0.004"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "0.005"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "33,333"}, {"UseRate", "0"}}, false, 50, true},
        {{{"Rate", "100000.01"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "25"}, {"UseRate", "да"}}, false, 50, true},
        {{{"Rate", "nan"}, {"UseRate", "0"}}, false, 50, true},
        {{{"Rate", "inf"}, {"UseRate", "0"}}, false, 50, true},
        {{{"Rate", ""}, {"UseRate", "0"}}, false, 50, true},
    };
    for (const Case& c : cases) {
        ShellTestStation station;
        StoreRate(50);
        WriteStationKeys([](TIniFile& ini) { ini.WriteBool("Settings", "UseRate", true); });
        SCOPED_TRACE(c.carried.count("Rate") ? c.carried.at("Rate") : "no rate");
        const TRatePutBack putBack = PricesRatePutBack(c.carried);
        EXPECT_EQ(putBack.Carried, !c.carried.empty());
        EXPECT_EQ(putBack.Problem.empty(), c.putBack || c.carried.empty()) << putBack.Problem;
        EXPECT_EQ(putBack.Keys.empty(), !c.putBack);
        for (const TRestoreKey& key : putBack.Keys)
            EXPECT_EQ(key.Before, key.Key == "Rate" ? "50" : "1") << key.Key;
        PutRestoreKeys(ZMIni.IniFileName, putBack.Keys, true);
        const TMoneySettings stored = ReadMoneySettings();
        EXPECT_EQ(stored.Rate, c.rate);
        EXPECT_FALSE(std::signbit(stored.Rate)) << "-0 is stored as 0";
        EXPECT_EQ(stored.UseRate, c.useRate);
        TIniFile ini(ZMIni.IniFileName);
        EXPECT_EQ(ini.ReadFloat("Settings", "Rate", -1), c.rate);
        if (c.putBack) {
            EXPECT_EQ(ini.ReadBool("Settings", "UseRate", !c.useRate), c.useRate);
        }
    }
}

// Whatever a rate is typed or carried as, it is told in the words of the one rule: a text that
// does not read as a number as not read, one of more decimals as such before its range.
TEST(ExchangeRate, ARateTextIsToldInTheWordsOfItsRule)
{
    const char* const notRead = "Курс у.е. не прочитан: это не число";
    const char* const decimals = "Курс у.е. задаётся с точностью до 0,01";
    const char* const range = "Курс у.е. должен быть от 0,01 до 100000";
    const struct {
        const char* text;
        const char* problem;  // empty: taken
        double rate;          // as taken
    } cases[] = {
        {"0.005", decimals, 0}, {"0,005", decimals, 0}, {" 0.005", decimals, 0},
        {"1e-3", decimals, 0},  {"5E-3", decimals, 0},  {"0.001", decimals, 0},
        {"1.234", decimals, 0}, {"nan", notRead, 0},    {"inf", notRead, 0},
        {"-inf", notRead, 0},   {"", notRead, 0},       {"  ", notRead, 0},
        {"abc", notRead, 0},    {"0x10", notRead, 0},   {"1.5.5", notRead, 0},
        {"0", range, 0},        {"-5", range, 0},       {"100000.01", range, 0},
        {"0.01", "", 0.01},     {"1.5", "", 1.5},       {"1,5", "", 1.5},
        {"100", "", 100},       {"100.00", "", 100},    {" 33 ", "", 33},
        {"1e2", "", 100},       {"100000", "", 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("«") + c.text + "»");
        const double rate = ReadRate(c.text);
        EXPECT_EQ(RateProblem(rate), c.problem);
        if (!*c.problem) {
            EXPECT_EQ(rate, c.rate);
        }
    }
}

}  // namespace
