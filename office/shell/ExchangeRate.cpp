/*
 * Turns a rate and its tick into text beside a copy of the prices, and that text back into ini key
 * changes on a restore. CopyCarrying writes the pair into a map under TPricesHold;
 * PricesRatePutBack reads the same two names, so both sides must agree on names and on "0"/"1" for
 * the tick. Text passes through ReadRate, then RatePairProblem, before a key change is built. The
 * put-back takes no hold and leaves the storing to its caller.
 */
#include "office/shell/ExchangeRate.h"

#include <cmath>
#include <optional>
#include <system_error>

#include "office/shell/SharedSettings.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "shared/ZMSetIni.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace {

constexpr const char* RateKey = "Rate";
constexpr const char* UseRateKey = "UseRate";

std::filesystem::path PricesTablePath()
{
    return ResolveTablePath(GetTablePath(kAdvCostTable));
}

}  // namespace

double RateCents(double rate)
{
    // Adding 0 turns -0 into 0, which the ini then stores as such.
    return std::round(rate * 100) / 100 + 0.0;
}

std::string RateProblem(double rate)
{
    // Tested first because NaN differs from itself and would otherwise get the message about
    // decimals below.
    if (!std::isfinite(rate))
        return "Курс у.е. не прочитан: это не число";
    // Prices are converted by the rate as it is stored: one of more decimals, taken to two,
    // would be another rate than the one given.
    if (RateCents(rate) != rate)
        return "Курс у.е. задаётся с точностью до 0,01";
    // Both ends are allowed. A rate of 0.004 never gets here: it rounds to 0 and is refused above.
    if (!(rate >= 0.01 && rate <= 100000))
        return "Курс у.е. должен быть от 0,01 до 100000";
    return {};
}

double ReadRate(std::string_view text)
{
    double rate = 0;
    // NaN carries the failure on to RateProblem, whereas 0 would pass as a rate that was never
    // set.
    return TryStrToFloat(text, rate) ? rate : std::nan("");
}

std::string RatePairProblem(double rate, bool useRate)
{
    // -0 also equals 0 and takes this branch; NaN does not and is refused by RateProblem.
    if (rate == 0)
        return useRate ? "Курс у.е. не задан: расценки рекламы не могут следовать курсу. Укажите "
                         "курс 1 у.е. или снимите отметку «Расценки рекламы по курсу у.е.»."
                       : std::string();
    return RateProblem(rate);
}

void StoreRate(double rate)
{
    const double cents = RateCents(rate);
    WriteStationKeys([cents](TIniFile& ini) { ini.WriteFloat("Settings", RateKey, cents); });
}

TPricesHold::TPricesHold(paradox::FileLayer* files)
{
    paradox::OpenOptions options;
    options.files = files;
    table_ = paradox::ParadoxTable::Open(PricesTablePath(), options);
    // The lock comes before the refresh, so that no other holder can change the table between the
    // two.
    table_->HoldWriter();
    // A restore that replaced the table while this one waited: the hold goes on to the table
    // the name holds now, as the restore left it with its rate.
    table_->RefreshIfChanged();
}

TPricesHold::~TPricesHold()
{
    table_->LetGoWriter();
}

std::filesystem::path RateConversionPath()
{
    return std::filesystem::path(PricesTablePath()).replace_extension(".rate");
}

TCarriedSettings CopyCarrying(int number, const std::function<void()>& copy)
{
    if (number != kAdvCostTable) {
        copy();
        return {};
    }
    // Lives until the return, covering the record check, the copy and the settings read, so the
    // rate read belongs to the prices copied.
    const TPricesHold hold;
    std::error_code error;
    if (std::filesystem::exists(RateConversionPath(), error))
        throw EInOutError("прерванный пересчёт цен по курсу у.е. не завершён (" +
                          RateConversionPath().string() +
                          "): курс у.е., по которому стоят цены, не известен");
    copy();
    const TMoneySettings money = ReadMoneySettings();
    return {{RateKey, FloatToStr(RateCents(money.Rate))}, {UseRateKey, money.UseRate ? "1" : "0"}};
}

TRatePutBack PricesRatePutBack(const TCarriedSettings& carried)
{
    const auto rateText = carried.find(RateKey);
    const auto useRateText = carried.find(UseRateKey);
    TRatePutBack putBack;
    putBack.Carried = rateText != carried.end() || useRateText != carried.end();
    if (!putBack.Carried)
        return putBack;
    // A missing rate becomes NaN and is refused like unreadable text.
    const double rate = rateText == carried.end() ? std::nan("") : ReadRate(rateText->second);
    if (useRateText == carried.end() ||
        (useRateText->second != "0" && useRateText->second != "1")) {
        putBack.Problem = "Отметка «Расценки рекламы по курсу у.е.» не прочитана";
        return putBack;
    }
    const bool useRate = useRateText->second == "1";
    putBack.Problem = RatePairProblem(rate, useRate);
    if (!putBack.Problem.empty())
        return putBack;
    TIniFile ini(ZMIni.IniFileName);
    // An absent key gives nullopt, which keeps it distinct from a key present with empty text.
    const auto now = [&ini](const char* key) -> std::optional<std::string> {
        if (!ini.ValueExists("Settings", key))
            return std::nullopt;
        return ini.ReadString("Settings", key, "");
    };
    putBack.Keys = {{"Settings", RateKey, now(RateKey), FloatToStr(RateCents(rate))},
                    {"Settings", UseRateKey, now(UseRateKey), useRate ? "1" : "0"}};
    return putBack;
}
