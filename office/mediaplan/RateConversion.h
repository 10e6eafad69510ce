#pragma once

// A change of the exchange rate with the prices of every grid that follow it, made as one: a
// program killed at any moment leaves the old rate with the old prices or the new rate with
// the new ones. Under AdvCost's writer lock (TPricesHold) a record of the conversion (both rates
// and every price before and after) goes beside the table; the prices change in one statement of
// the table; the rate is stored; the record goes. A record found later (the program was killed on
// the way) is settled by the prices: where they stand converted the new rate is stored, otherwise
// the old one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "office/shell/ExchangeRate.h"
#include "platform/db/paradox/FileLayer.h"
#include "platform/rtl/Exceptions.h"

// Stores the rate where the station keeps it; throws when it cannot.
using TRateStore = std::function<void(double rate)>;

// The prices were converted but the new rate could not be stored: the record stays, and the
// next settling stores the rate.
class ERateNotStored : public Exception {
public:
    using Exception::Exception;
};

// Converts every price of AdvCost, held by `hold` (price / old rate × new rate, both rates to
// two decimals; a blank price stays blank) and stores the new rate, to two decimals, through
// `store`. The old rate is the one the station's prices stand at, read under the hold. Throws
// when a rate makes no sound pair with prices that follow it (RatePairProblem), when a
// conversion is still to be settled, or when the change fails: before the prices changed
// everything is as it was; after, ERateNotStored. `files`: where the record's and the table's
// writes go (tests; the hold's table is opened with them).
void ConvertPricesToRate(TPricesHold& hold, double oldRate, double newRate, const TRateStore& store,
                         paradox::FileLayer* files = nullptr);

// Settles a conversion a killed program left, storing the rate its prices stand at; that
// rate, or nullopt when none was left. Throws ERecordFile when the record cannot be read or
// names a rate that makes no sound pair with prices that follow it, or one of more than two
// decimals, which its prices were converted by but the station cannot store (the record stays,
// nothing is stored); other errors when the table or the store refuse.
std::optional<double> SettleRateConversion(const TRateStore& store,
                                           paradox::FileLayer* files = nullptr);
