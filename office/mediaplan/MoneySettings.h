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
// or more) are refused, and so is a changed exchange rate, or the one prices are to follow,
// that makes no sound pair with "UseRate" (RatePairProblem). With "UseRate" and a rate other than
// the stored one every price of every grid is converted in one statement, price / old rate × new
// rate, and the new rate is stored with the prices as one change (a program killed on the way
// leaves both old or both new). A stored rate outside the range (0, the default, never set; or a
// wrong one from the ini) gives no factor to convert by: the prices stay as they are and the note
// says so. A conversion a killed program left is settled first.
TMoneyStoreResult StoreMoneySettings(const TMoneySettings& settings);

// Settles a rate conversion a killed program left (the money settings' page does it when it
// opens): the note says what was done, the problem why it could not be.
TMoneyStoreResult SettlePendingRateChange();
// Settles it and tells the user what was done, or why it could not be.
void SettleAndTellPendingRateChange();
