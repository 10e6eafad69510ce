#include "office/shell/ExchangeRate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "office/shell/ShellTestStation.h"
#include "platform/rtl/IniFile.h"
#include "shared/station/StationTables.h"

namespace {

TEST(ExchangeRate, OnlyThePricesCarryTheRateTheyStandAt)
{
    ShellTestStation station;
    OfficeSettings.Rate = 50.004;
    OfficeSettings.UseRate = true;
    EXPECT_EQ(SettingsCarriedBy(kAdvCostTable),
              (TCarriedSettings{{"Rate", "50"}, {"UseRate", "1"}}));
    EXPECT_TRUE(SettingsCarriedBy(kBaseSongTable).empty());
    EXPECT_TRUE(SettingsCarriedBy(kAdvOrderTable).empty());
}

// The one rule of a pair of a rate and the tick "по курсу у.е.", in the money page's words.
TEST(ExchangeRate, APairIsSoundWithARateSetOrWithPricesThatFollowNone)
{
    const std::string notSet = "Курс у.е. не задан";
    const std::string range = "Курс у.е. должен быть от 0,01 до 100000";
    const std::string decimals = "Курс у.е. задаётся с точностью до 0,01";
    const struct {
        double rate;
        bool useRate;
        std::string problem;  // the start of the problem told; empty: sound
    } cases[] = {
        {0, false, ""},                // never set
        {-0.0, false, ""},             // the same
        {0, true, notSet},             // prices that follow no rate
        {-0.0, true, notSet},          // the same
        {0.004, false, range},         // 0 to two decimals, but no 0
        {0.004, true, range},          // the same
        {0.005, true, range},          // not taken as 0.01
        {0.001, false, range},         // the same
        {0.01, true, ""},              // the lowest rate
        {1.234, true, decimals},       // not taken as 1.23
        {1.234, false, decimals},      // the same
        {1.5, true, ""},               // decimals as the station stores them
        {-5, false, range},            // below the range
        {-5, true, range},             // the same
        {std::nan(""), false, range},  // no number
        {100000.01, true, range},      // above the range
        {33, true, ""},                // a rate set
        {33, false, ""},               // the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.useRate ? " по курсу" : ""));
        const std::string problem = RatePairProblem(c.rate, c.useRate);
        EXPECT_EQ(problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(problem.empty(), c.problem.empty()) << problem;
    }
}

// A pair a restored state carries is put back by the one rule of a pair; a pair refused is told
// and leaves the settings as they are, and so does a state without one.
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
    };
    for (const Case& c : cases) {
        ShellTestStation station;
        StoreRate(50);
        OfficeSettings.UseRate = true;
        SCOPED_TRACE(c.carried.count("Rate") ? c.carried.at("Rate") : "no rate");
        const TRatePutBack putBack = PutBackPricesRate(c.carried);
        EXPECT_EQ(putBack.Carried, !c.carried.empty());
        EXPECT_EQ(putBack.Problem.empty(), c.putBack || c.carried.empty()) << putBack.Problem;
        EXPECT_EQ(OfficeSettings.Rate, c.rate);
        EXPECT_FALSE(std::signbit(OfficeSettings.Rate)) << "-0 is stored as 0";
        EXPECT_EQ(OfficeSettings.UseRate, c.useRate);
        TIniFile ini(ZMIni.IniFileName);
        EXPECT_EQ(ini.ReadFloat("Settings", "Rate", -1), c.rate);
        if (c.putBack) {
            EXPECT_EQ(ini.ReadBool("Settings", "UseRate", !c.useRate), c.useRate);
        }
    }
}

}  // namespace
