#pragma once

// The exchange rate of the conventional unit ("Rate") and whether the advertising prices follow
// it ("UseRate"): station settings, but they belong to the prices of the grids (AdvCost), which
// stand at the rate they were last converted by. Here is the one rule of a rate, and the pair
// as a saved state of the tables carries it, so that restoring AdvCost brings back the rate its
// prices stood at.

#include <map>
#include <string>

// An exchange rate as it is stored and converted by: to two decimals.
double RateCents(double rate);
// Why a rate cannot be the station's: to two decimals it must lie within 0.01..100000. Empty
// when it can. The one check of a typed rate, of a rate a conversion record would settle and of
// a rate a restored state brings back.
std::string RateProblem(double rate);

// Stores the exchange rate, to two decimals, into the station ini and the settings in memory;
// throws when the ini cannot be written.
void StoreRate(double rate);

// Settings a saved state of the tables carries beside them: name and value as text.
using TCarriedSettings = std::map<std::string, std::string>;
// The settings a saved copy of the catalogue table `number` carries beside it: AdvCost carries
// "Rate" and "UseRate" as they stand now; the other tables none.
TCarriedSettings SettingsCarriedBy(int number);
// Puts back the pair a restored AdvCost stood with, into the station ini and the settings in
// memory. False, and nothing stored, when `carried` holds no sound pair (a state saved by an
// earlier version carries none; a rate other than 0, never set, must pass RateProblem).
// Throws when the ini cannot be written.
bool PutBackPricesRate(const TCarriedSettings& carried);
