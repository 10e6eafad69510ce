#pragma once

// The exchange rate of the conventional unit ("Rate") and whether the advertising prices follow
// it ("UseRate"): station settings, but they belong to the prices of the grids (AdvCost), which
// stand at the rate they were last converted by. Here is the one rule of a rate, the hold under
// which the prices and their rate change or are copied together, and the pair as a saved state
// of the tables carries it, so that restoring AdvCost brings back the rate its prices stood at.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "shared/station/RestoreJournal.h"

// An exchange rate as it is stored and converted by: to two decimals (-0 as 0).
double RateCents(double rate);
// Why a rate cannot be the station's: it must be a number, have no more than two decimals and
// lie within 0.01..100000. Empty when it can.
std::string RateProblem(double rate);
// A rate as typed or carried in a saved state: "." or "," as the decimal point, blanks around,
// an exponent; NaN where the text does not read as a number (blank, "nan", "inf", other text).
double ReadRate(std::string_view text);
// Why the rate with the tick "Расценки рекламы по курсу у.е." cannot be the station's pair, in
// the money page's words; empty when it can. A rate of 0 (or -0) with prices that follow none
// is a station that never set one; prices that follow the rate need one set; any other rate
// must pass RateProblem. The one check of every pair that comes in: stored from the money page,
// converted by, named by a conversion record, brought back with restored prices.
std::string RatePairProblem(double rate, bool useRate);

// Stores the exchange rate, to two decimals, into the station ini; throws when the ini cannot
// be written.
void StoreRate(double rate);

// AdvCost opened for writing with its writer lock held while the object lives: no other
// program converts the prices and stores their rate, settles such a conversion, or copies the
// prices with their rate meanwhile. Throws when the table cannot be opened or held within the
// wait. `files`: where the table's writes go (tests).
class TPricesHold {
public:
    explicit TPricesHold(paradox::FileLayer* files = nullptr);
    ~TPricesHold();
    TPricesHold(const TPricesHold&) = delete;
    TPricesHold& operator=(const TPricesHold&) = delete;

    paradox::ParadoxTable& Table() { return *table_; }

private:
    std::unique_ptr<paradox::ParadoxTable> table_;
};

// The record of a conversion of the prices in progress: AdvCost's table file with the
// extension ".rate". While it stands, the prices may stand at another rate than the ini's.
std::filesystem::path RateConversionPath();

// Settings a saved state of the tables carries beside them: name and value as text.
using TCarriedSettings = std::map<std::string, std::string>;
// Runs `copy`, which copies the catalogue table `number`, and gives the settings the copy
// carries beside it: AdvCost carries "Rate" and "UseRate" as the station ini holds them while
// the copy is taken under TPricesHold, the rate the copied prices stand at; the other tables
// none. Throws what `copy` throws; with AdvCost also when the table cannot be held, or while a
// conversion another program left is still to be settled.
TCarriedSettings CopyCarrying(int number, const std::function<void()>& copy);
// What becomes of the pair a restored AdvCost carried.
struct TRatePutBack {
    bool Carried = false;  // the state carried one; a state saved by an earlier version does not
    std::string Problem;   // why the carried pair is refused; empty when it is put back
    // The pair as the keys "Rate" and "UseRate" of the station ini's "Settings", with their
    // texts now and as the pair puts them back; none when nothing is put back.
    std::vector<TRestoreKey> Keys;
};
// Whether the pair a restored AdvCost stood with goes back into the station ini: when
// RatePairProblem lets it; a pair refused, or none carried, changes no key. Reads the keys as
// the station ini holds them now, stores nothing.
TRatePutBack PricesRatePutBack(const TCarriedSettings& carried);
