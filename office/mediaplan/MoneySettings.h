#pragma once

// The station's money settings as the tariff page stores them: currency, the exchange rate of
// the conventional unit (the grids' prices follow a changed rate when asked to), the VAT and
// advertising-tax rates and whether prices include those taxes.

#include <string>

struct TMoneySettings {
    std::string Currency = "руб.";
    double Rate = 0;
    bool UseRate = false;
    double TAC = 0;
    double TAA = 0;
    bool WithNDS = false;
};

// The station's settings now.
TMoneySettings CurrentMoneySettings();

struct TMoneyStoreResult {
    std::string Problem;  // non-empty: nothing was stored
    std::string Note;     // what the user should know although it was stored
};

// Checks and stores the settings. Tax rates that leave no share for the net (together 100 %
// or more) are refused, and so is a changed exchange rate outside 0.01..100000 (to two
// decimals). With "UseRate" and a rate other than the stored one every price of every grid is
// converted in one statement: price / old rate × new rate. A stored rate outside the range
// (0, the default, never set; or a wrong one from the ini) gives no factor to convert by: the
// prices stay as they are and the note says so. The settings are written first and the prices
// converted after; when either fails, neither the settings nor the prices change.
TMoneyStoreResult StoreMoneySettings(const TMoneySettings& settings);
