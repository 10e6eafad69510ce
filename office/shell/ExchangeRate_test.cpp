#include "office/shell/ExchangeRate.h"

#include <gtest/gtest.h>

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

// A pair a restored state carries is put back by the one rule of a rate; anything else leaves
// the settings as they are.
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
        {{{"Rate", "0.005"}, {"UseRate", "1"}}, true, 0.01, true},
        {{{"Rate", "33,333"}, {"UseRate", "0"}}, true, 33.33, false},
        {{}, false, 50, true},
        {{{"Rate", "25"}}, false, 50, true},
        {{{"Rate", "двадцать"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "0.004"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "100000.01"}, {"UseRate", "1"}}, false, 50, true},
        {{{"Rate", "25"}, {"UseRate", "да"}}, false, 50, true},
    };
    for (const Case& c : cases) {
        ShellTestStation station;
        StoreRate(50);
        OfficeSettings.UseRate = true;
        SCOPED_TRACE(c.carried.count("Rate") ? c.carried.at("Rate") : "no rate");
        EXPECT_EQ(PutBackPricesRate(c.carried), c.putBack);
        EXPECT_EQ(OfficeSettings.Rate, c.rate);
        EXPECT_EQ(OfficeSettings.UseRate, c.useRate);
        TIniFile ini(ZMIni.IniFileName);
        EXPECT_EQ(ini.ReadFloat("Settings", "Rate", -1), c.rate);
        if (c.putBack) {
            EXPECT_EQ(ini.ReadBool("Settings", "UseRate", !c.useRate), c.useRate);
        }
    }
}

}  // namespace
