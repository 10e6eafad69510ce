#pragma once

// The account of an advertising order: every output of the order in the loaded media plan
// priced from the order's price grid (AdvCost), summed into the figures of an invoice.
//
// Money is exact: a grid's price is taken to the kopeck, a spot's length to the tenth of a
// second and a markup to the hundredth of a per cent, and every price is an exact fraction of
// a kopeck (the common denominator below), so the gross is the exact sum rounded once to
// kopecks, halves to even; discount, taxes and total are whole kopecks rounded the same way.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "office/advertising/AdvComm.h"
#include "office/mediaplan/MediaPlan.h"

// A price as a fraction of a kopeck: numerator over PriceDenominator.
inline constexpr int64_t PriceDenominator = 6'000'000;  // 600 (per minute, tenths) × 10000 (markup)
__extension__ typedef __int128 TExactPrice;

// Kopecks of an exact price, halves to even.
TMoney PriceKopecks(TExactPrice price);

struct TPriceCell {
    int64_t Cost = 0;              // kopecks
    int8_t Mode = 0;               // 0 per minute, 1 per second, 2 per output
    std::array<uint16_t, 4> Up{};  // UP1, UP2, UP3, UPL in hundredths of a per cent, 0..10000
};

struct TPriceRange {
    int16_t Bound = 0;                                  // seconds
    std::array<std::array<TPriceCell, 24>, 7> Cells{};  // weekday (Monday 0), hour
};

struct TPriceGrid {
    std::string Name;
    // One map a spot type: the ranges by bound, so they stay ascending and one a bound,
    // in whatever order the rows come.
    std::array<std::map<int16_t, TPriceRange>, AdvTypeCount> Ranges;
};

// Every grid of AdvCost.
std::vector<TPriceGrid> LoadPriceGrids();
// A cell's markup in hundredths of a per cent: clamped to 0..100 %, its third and later
// decimals cut (12.345 % bills 12.34 %).
uint16_t MarkupHundredths(double percent);

// The money settings the account reads.
struct TAccountRates {
    bool WithNDS = false;
    double TAC = 0;  // VAT, per cent
    double TAA = 0;  // advertising tax, per cent
    bool operator==(const TAccountRates&) const = default;
};
// Empty when the rates can be used; else why not: together they must stay below 100 %, or
// the total that holds them could not be grossed up.
std::string TaxRatesProblem(double tac, double taa);
// The station's tax settings as its ini holds them now.
TAccountRates StationRates();

struct TAccountOutput {
    int32_t Roll = -1;
    TDateTime DateTime = 0;
    int8_t Ordinal = 0;
    int8_t PlanPos = 0;
    TExactPrice UnitPrice = 0;
    TExactPrice Price = 0;
};

struct TAccountRollSum {
    int32_t Roll = -1;
    int32_t First = 0;
    int32_t Count = 0;
    TExactPrice Sum = 0;
    TMoney MakeCost;
};

namespace paradox {
class TableSnapshot;
}

class TAccount {
public:
    // Loads the price grids and takes the station's rates.
    explicit TAccount(const TAdvMediaPlan& plan);

    int PriceGridCount() const { return static_cast<int>(grids_.size()); }
    std::string PriceGridName(int index) const;

    void SetOrder(const TAdvOrderRec* order);
    // Prices the outputs by the grids and rates as stored now: a change of AdvCost (a new
    // exchange rate, a price written here or by another workplace) or of the station's rates
    // since the account last read them is read first.
    void Recalc();
    TMoney TotalToPay() const { return Total; }
    // What one spot costs: its outputs and its production cost, less the discount, with
    // the taxes when prices exclude them.
    TMoney RollAmount(const std::string& rollName) const;

    TAccountRates Rates;  // the station's, taken again whenever they change
    int32_t Outputs = 0;
    double AirTime = 0;  // seconds
    TMoney Gross;
    TMoney Discount;
    TMoney Net;
    TMoney Tax;  // advertising tax
    TMoney VAT;
    TMoney Total;
    // Set when the rates could not be used: the figures then carry no taxes.
    std::string Problem;
    std::vector<TAccountOutput> OutputList;
    std::vector<TAccountRollSum> RollList;

private:
    void TakeStoredPrices();
    void GatherOutputs();
    void PriceOutputs();
    void SumTotals();
    TMoney Gross_up(TMoney amount) const;

    const TAdvMediaPlan& plan_;
    const TAdvOrderRec* order_ = nullptr;
    std::vector<TPriceGrid> grids_;
    // AdvCost as the grids were read from it, and the station's rates as last taken.
    std::shared_ptr<const paradox::TableSnapshot> pricesRead_;
    TAccountRates ratesTaken_;
};

// Why the account of an order prices nothing: the order names no price grid (a new order
// names none until its account's parameters are set), or one the account does not know; empty
// when the grid is known.
std::string PriceGridProblem(const TAccount& account, const std::string& grid);
