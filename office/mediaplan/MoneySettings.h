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
// or more) are refused. With "UseRate" and a rate other than the stored one every price of
// every grid is converted in one statement: price / old rate × new rate, both rates to two
// decimals and a new rate of 0 counting as 1. A stored rate of 0 (the default, never set)
// gives no factor to convert by: the prices stay as they are and the note says so.
TMoneyStoreResult StoreMoneySettings(const TMoneySettings& settings);
