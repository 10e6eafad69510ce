#pragma once

// The exchange rate of the conventional unit ("Rate") and whether the advertising prices follow
// it ("UseRate"): station settings, but they belong to the prices of the grids (AdvCost), which
// stand at the rate they were last converted by. Here is the one rule of a rate, and the pair
// as a saved state of the tables carries it, so that restoring AdvCost brings back the rate its
// prices stood at.

#include <map>
#include <string>

// An exchange rate as it is stored and converted by: to two decimals (-0 as 0).
double RateCents(double rate);
// Why a rate cannot be the station's: it must lie within 0.01..100000 and have no more than two
// decimals. Empty when it can.
std::string RateProblem(double rate);
// Why the rate with the tick "Расценки рекламы по курсу у.е." cannot be the station's pair, in
// the money page's words; empty when it can. A rate of 0 (or -0) with prices that follow none
// is a station that never set one; prices that follow the rate need one set; any other rate
// must pass RateProblem. The one check of every pair that comes in: stored from the money page,
// converted by, named by a conversion record, brought back with restored prices.
std::string RatePairProblem(double rate, bool useRate);

// Stores the exchange rate, to two decimals, into the station ini and the settings in memory;
// throws when the ini cannot be written.
void StoreRate(double rate);

// Settings a saved state of the tables carries beside them: name and value as text.
using TCarriedSettings = std::map<std::string, std::string>;
// The settings a saved copy of the catalogue table `number` carries beside it: AdvCost carries
// "Rate" and "UseRate" as they stand now; the other tables none.
TCarriedSettings SettingsCarriedBy(int number);
// What became of the pair a restored AdvCost carried.
struct TRatePutBack {
    bool Carried = false;  // the state carried one; a state saved by an earlier version does not
    std::string Problem;   // why the carried pair was refused; empty when it was put back
};
// Puts back the pair a restored AdvCost stood with, into the station ini and the settings in
// memory, when RatePairProblem lets it; a pair refused, or none carried, stores nothing. Throws
// when the ini cannot be written.
TRatePutBack PutBackPricesRate(const TCarriedSettings& carried);
