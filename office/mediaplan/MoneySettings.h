#pragma once

// Storing the station's money settings from the tariff page: currency, the exchange rate of the
// conventional unit (the grids' prices follow a changed rate when asked to), the VAT and
// advertising-tax rates and whether prices include those taxes.

#include <functional>
#include <string>

#include "office/shell/SharedSettings.h"

struct TMoneyStoreResult {
    std::string Problem;  // non-empty: nothing was stored
    std::string Note;     // what the user should know although it was stored
    // Another office stored the settings since the page showed them: the page shows the
    // station's again (Problem says what changed).
    bool Changed = false;
};

// Checks and stores the settings `edited` on a page that showed `shown`. The whole change is
// made under AdvCost's writer lock (TPricesHold), so that no other office converts the prices,
// or copies them with their rate, in between: settings the station holds then other than those
// shown (another office stored them meanwhile) refuse the change, and so do tax rates that leave
// no share for the net (together 100 % or more), and a changed exchange rate, or the one prices
// are to follow, that makes no sound pair with "UseRate" (RatePairProblem). With "UseRate" and
// a rate other than the station's every price of every grid is converted in one statement,
// price / the station's rate × new rate, and the new rate is stored with the prices as one
// change (a program killed on the way leaves both old or both new). A station's rate outside
// the range (0, the default, never set; or a wrong one from the ini) gives no factor to convert
// by: the prices stay as they are and the note says so. A conversion a killed program left is
// settled first.
TMoneyStoreResult StoreMoneySettings(const TMoneySettings& edited, const TMoneySettings& shown);

// Settles a rate conversion a killed program left (the money settings' page does it when it
// opens): the note says what was done, the problem why it could not be.
TMoneyStoreResult SettlePendingRateChange();
// Settles it and tells the user what was done, or why it could not be.
void SettleAndTellPendingRateChange();

// Runs `readPrices`, which reads prices of the grids, and gives the money settings as the
// station holds them beside those prices: both under AdvCost's writer lock (TPricesHold), so
// that no conversion of the prices to another rate comes between the two readings. Throws when
// the prices cannot be held.
TMoneySettings ReadMoneyWithPrices(const std::function<void()>& readPrices);
