#include "office/mediaplan/Account.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "office/advertising/AdvTables.h"
#include "office/shell/SharedSettings.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/Format.h"

namespace {

// num / den to the nearest integer, halves to even; den > 0.
__extension__ typedef __int128 TWide;
TWide DivRound(TWide num, TWide den)
{
    TWide q = num / den;
    TWide r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q % 2 != 0)))
        ++q;
    return q;
}

// Rates and discounts are taken to the thousandth of a per cent (the editors offer less).
int64_t Thousandths(double percent)
{
    return std::llround(percent * 1000);
}

// A spot's calculated length in tenths of a second, rounded halves to even.
int64_t LengthTenths(const TAdvRollRec& roll)
{
    return static_cast<int64_t>(std::nearbyint(roll.CalcSize * 10));
}

}  // namespace

uint16_t MarkupHundredths(double percent)
{
    if (!(percent > 0))
        return 0;
    if (percent >= 100)
        return 10000;
    // Cut in decimal, not in binary: a stored 1.15 is 1.1499999... as a double, and cutting
    // that would bill 1.14 %. The shortest decimal that reads back as the same double is the
    // figure as it was typed.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, percent, std::chars_format::fixed);
    const std::string_view digits(text, static_cast<size_t>(written.ptr - text));
    const size_t point = std::min(digits.find('.'), digits.size());
    int hundredths = 0;
    for (size_t i = 0; i < point; ++i)
        hundredths = hundredths * 10 + (digits[i] - '0');
    for (size_t i = point + 1; i < point + 3; ++i)
        hundredths = hundredths * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return static_cast<uint16_t>(hundredths);
}

TMoney PriceKopecks(TExactPrice price)
{
    return {static_cast<int64_t>(DivRound(price, PriceDenominator))};
}

std::vector<TPriceGrid> LoadPriceGrids()
{
    std::vector<TPriceGrid> grids;
    TQuery q;
    q.SQL.Add("SELECT * FROM " + AdvTable(kAdvCostTable) + " ORDER BY FName, FType, FFSize");
    q.Open();
    TField* mode = q.FindField("FMode");
    static const char* const Ups[4] = {"FUP1", "FUP2", "FUP3", "FUPL"};
    for (; !q.Eof(); q.Next()) {
        const std::string name = q.FieldByName("FName").AsString();
        if (grids.empty() || grids.back().Name != name)
            grids.push_back({name, {}});
        int type = q.FieldByName("FType").AsInteger();
        if (type < 0 || type >= AdvTypeCount)
            type = 0;
        const int16_t bound =
            static_cast<int16_t>(std::clamp(q.FieldByName("FFSize").AsInteger(), 0, 3600));
        TPriceRange& range = grids.back().Ranges[static_cast<size_t>(type)][bound];
        range.Bound = bound;
        const size_t hour =
            static_cast<size_t>(std::clamp(q.FieldByName("FHour").AsInteger(), 0, 23));
        const size_t day =
            static_cast<size_t>(std::clamp(q.FieldByName("FDayOfWeek").AsInteger(), 0, 6));
        TPriceCell& cell = range.Cells[day][hour];
        cell.Cost = RoundMoney(q.FieldByName("FCost").AsFloat()).kopecks;
        cell.Mode = static_cast<int8_t>(mode ? mode->AsInteger() : 0);
        for (size_t i = 0; i < 4; ++i)
            cell.Up[i] = MarkupHundredths(q.FieldByName(Ups[i]).AsFloat());
    }
    return grids;
}

std::string TaxRatesProblem(double tac, double taa)
{
    if (tac < 0 || taa < 0)
        return "Ставки НДС и НнР не могут быть отрицательными";
    if (Thousandths(tac) + Thousandths(taa) >= 100000)
        return "Сумма ставок НДС и НнР должна быть меньше 100 %";
    return "";
}

TAccountRates StationRates()
{
    // As the station holds them now: another office may have changed them since this one
    // started.
    const TMoneySettings money = ReadMoneySettings();
    return {money.WithNDS, money.TAC, money.TAA};
}

TAccount::TAccount(const TAdvMediaPlan& plan) : plan_(plan)
{
    TakeStoredPrices();
}

void TAccount::TakeStoredPrices()
{
    // The table object of this thread's statements sees every change of the file, by this
    // office or another workplace, as a new snapshot; taken before the grids are read, so that
    // a change while they are read is read again next time.
    std::shared_ptr<const paradox::TableSnapshot> costs =
        SqlSession::Current()
            .SharedTable(ResolveTablePath(AdvTablePath(kAdvCostTable)))
            ->Snapshot();
    if (costs != pricesRead_) {
        grids_ = LoadPriceGrids();
        pricesRead_ = std::move(costs);
    }
    // Rates given to the account by hand stay until the station's own change.
    if (const TAccountRates station = StationRates(); station != ratesTaken_)
        Rates = ratesTaken_ = station;
}

std::string TAccount::PriceGridName(int index) const
{
    return index >= 0 && index < PriceGridCount() ? grids_[static_cast<size_t>(index)].Name : "";
}

std::string PriceGridProblem(const TAccount& account, const std::string& grid)
{
    if (grid.empty())
        return "сетка расценок заказа не указана: выберите её в «Параметры счета»";
    for (int index = 0; index < account.PriceGridCount(); ++index)
        if (account.PriceGridName(index) == grid)
            return {};
    return "сетки расценок «" + grid + "» нет среди расценок: выберите другую в «Параметры счета»";
}

void TAccount::SetOrder(const TAdvOrderRec* order)
{
    order_ = order;
    Recalc();
}

void TAccount::Recalc()
{
    TakeStoredPrices();
    OutputList.clear();
    RollList.clear();
    GatherOutputs();
    PriceOutputs();
    SumTotals();
}

void TAccount::GatherOutputs()
{
    if (!order_)
        return;
    const TAdvMPlan& p = plan_.Plan;
    for (const TMediaMS_Time& row : p.Rows)
        for (size_t day = 0; day < row.Blocks.size(); ++day)
            for (const auto& list : row.Blocks[day].Outputs) {
                int counter = 0;
                for (const TAdvOutput& output : list) {
                    if (output.PlanPos < ppBeforeStart)
                        ++counter;
                    if (output.Order != order_->Order || output.Year != order_->Year ||
                        output.Roll < 0)
                        continue;
                    TAccountOutput out;
                    out.Roll = output.Roll;
                    out.DateTime = p.Start + static_cast<double>(day) + row.Time;
                    out.Ordinal = static_cast<int8_t>(counter);
                    out.PlanPos = output.PlanPos;
                    OutputList.push_back(out);
                }
            }
}

void TAccount::PriceOutputs()
{
    std::stable_sort(OutputList.begin(), OutputList.end(),
                     [](const TAccountOutput& a, const TAccountOutput& b) {
                         if (a.Roll != b.Roll)
                             return a.Roll < b.Roll;
                         const int64_t seconds =
                             static_cast<int64_t>(std::trunc((a.DateTime - b.DateTime) * 86400));
                         if (seconds != 0)
                             return seconds < 0;
                         return a.Ordinal < b.Ordinal;
                     });
    if (!order_)
        return;
    const auto grid = std::find_if(grids_.begin(), grids_.end(),
                                   [&](const TPriceGrid& g) { return g.Name == order_->PayTable; });
    if (grid == grids_.end())
        return;
    const auto& rolls = plan_.Lists().Rolls;
    const TPriceRange* range = nullptr;
    int64_t length = 0;
    for (size_t i = 0; i < OutputList.size(); ++i) {
        TAccountOutput& out = OutputList[i];
        if (i == 0 || out.Roll != OutputList[i - 1].Roll) {
            // Every spot chooses its range afresh: a spot whose type has no range leaves all
            // its outputs unpriced, never priced with the range of the spot before it.
            const TAdvRollRec& roll = *rolls[static_cast<size_t>(out.Roll)];
            const auto& ranges = grid->Ranges[roll.Type % AdvTypeCount];
            range = nullptr;
            if (ranges.empty())
                continue;
            length = LengthTenths(roll);
            const auto found = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) {
                return 10 * static_cast<int64_t>(r.first) > length - 10;
            });
            range = found == ranges.end() ? &ranges.rbegin()->second : &found->second;
            RollList.push_back({out.Roll, static_cast<int32_t>(i), 0, 0, {}});
        }
        if (!range)
            continue;
        // One second is added before the hour is read, so a block stored a moment before a
        // full hour reads that hour. A block in the day's last second therefore reads the
        // next day's hour 0 and is priced as such: the grid has no hour 24.
        const int64_t moment = std::llround(out.DateTime * 86400000.0) + 1000;  // ms
        const int64_t day = moment / 86400000;
        const size_t weekday = static_cast<size_t>((DayOfWeek(static_cast<double>(day)) + 5) % 7);
        const size_t hour = static_cast<size_t>(moment % 86400000 / 3600000);
        const TPriceCell& cell = range->Cells[weekday][hour];
        // The markup of a spot planned first, second, third or last is the cell's markup of
        // that place (UP1, UP2, UP3, UPL); its ordinal in the block does not choose it, as
        // the planned place is what the client paid for.
        const int64_t up = out.PlanPos >= ppFirst && out.PlanPos <= ppLast
                               ? cell.Up[static_cast<size_t>(out.PlanPos - 1)]
                               : 0;
        const TWide factor = 10000 + up;
        const TWide cost = cell.Cost;
        switch (cell.Mode) {
            case 1:
                out.Price = cost * length * factor * 60;
                break;
            case 2:
                out.Price = cost * factor * 600;
                break;
            default:
                out.Price = cost * length * factor;
                break;
        }
        out.UnitPrice = cost * factor * 600;
        RollList.back().Count += 1;
        RollList.back().Sum += out.Price;
    }
}

TMoney TAccount::Gross_up(TMoney amount) const
{
    const int64_t rates = Thousandths(Rates.TAC) + Thousandths(Rates.TAA);
    return {static_cast<int64_t>(DivRound(TWide{amount.kopecks} * 100000, 100000 - rates))};
}

void TAccount::SumTotals()
{
    Outputs = 0;
    AirTime = 0;
    Gross = Discount = Net = Tax = VAT = Total = {};
    Problem = TaxRatesProblem(Rates.TAC, Rates.TAA);
    const auto& rolls = plan_.Lists().Rolls;
    TExactPrice gross = 0;
    int64_t production = 0;
    for (TAccountRollSum& sum : RollList) {
        const TAdvRollRec& roll = *rolls[static_cast<size_t>(sum.Roll)];
        sum.MakeCost = order_ && roll.MakeOrder == order_->Order && roll.MakeYear == order_->Year
                           ? roll.MakeCost
                           : TMoney{};
        Outputs += sum.Count;
        AirTime += sum.Count * roll.CalcSize;
        gross += sum.Sum;
        production += sum.MakeCost.kopecks;
    }
    Gross = PriceKopecks(gross);
    const int64_t discount = order_ ? Thousandths(order_->Discount) : 0;
    Discount = {static_cast<int64_t>(DivRound(TWide{Gross.kopecks} * discount, 100000))};
    Net = {Gross.kopecks - Discount.kopecks};
    if (!Problem.empty())
        Total = Net;  // rates that cannot be grossed up: the total carries no taxes
    else {
        Total = Rates.WithNDS ? Net : Gross_up(Net);
        VAT = {
            static_cast<int64_t>(DivRound(TWide{Total.kopecks} * Thousandths(Rates.TAC), 100000))};
        Tax = {
            static_cast<int64_t>(DivRound(TWide{Total.kopecks} * Thousandths(Rates.TAA), 100000))};
    }
    Total = {Total.kopecks + production};
}

TMoney TAccount::RollAmount(const std::string& rollName) const
{
    const auto& rolls = plan_.Lists().Rolls;
    const auto found =
        std::find_if(RollList.begin(), RollList.end(), [&](const TAccountRollSum& s) {
            return rolls[static_cast<size_t>(s.Roll)]->Name == rollName;
        });
    if (found == RollList.end())
        return {};
    TExactPrice amount = TWide{found->MakeCost.kopecks} * PriceDenominator;
    for (const TAccountOutput& out : OutputList)
        if (out.Roll == found->Roll)
            amount += out.Price;
    TMoney money = PriceKopecks(amount);
    const int64_t discount = order_ ? Thousandths(order_->Discount) : 0;
    money.kopecks -= static_cast<int64_t>(DivRound(TWide{money.kopecks} * discount, 100000));
    if (!Rates.WithNDS && Problem.empty())
        money = Gross_up(money);
    return money;
}
