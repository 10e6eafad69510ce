#include "office/mediaplan/MoneySettings.h"

#include <exception>
#include <optional>
#include <string>

#include "office/mediaplan/Account.h"
#include "office/mediaplan/RateConversion.h"
#include "platform/rtl/Format.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"

TMoneyStoreResult SettlePendingRateChange()
{
    TMoneyStoreResult result;
    try {
        if (const std::optional<double> rate = SettleRateConversion(StoreRate))
            result.Note = Format(
                "Прошлый пересчёт цен по курсу у.е. был прерван: цены и курс у.е. приведены к "
                "одному курсу, %.2f",
                {*rate});
    } catch (const std::exception& failure) {
        result.Problem = std::string("Прерванный пересчёт цен по курсу у.е. не завершён: ") +
                         FailureText(failure);
    }
    return result;
}

void SettleAndTellPendingRateChange()
{
    const TMoneyStoreResult settled = SettlePendingRateChange();
    if (!settled.Problem.empty())
        DataBaseMessage(settled.Problem, mtError, mbOKOnly);
    else if (!settled.Note.empty())
        DataBaseMessage(settled.Note, mtInformation, mbOKOnly);
}

namespace {

std::string Flag(bool on)
{
    return on ? "отмечено" : "не отмечено";
}

// What another office changed of the settings the page showed, one line a setting.
std::string ChangedMeanwhile(const TMoneySettings& shown, const TMoneySettings& station)
{
    struct TChange {
        const char* what;
        std::string was;
        std::string now;
    };
    const TChange changes[] = {
        {"Денежная единица", "«" + shown.Currency + "»", "«" + station.Currency + "»"},
        {"Курс 1 у.е.", Format("%.2f", {shown.Rate}), Format("%.2f", {station.Rate})},
        {"Расценки рекламы по курсу у.е.", Flag(shown.UseRate), Flag(station.UseRate)},
        {"НДС (%)", FloatToStr(shown.TAC), FloatToStr(station.TAC)},
        {"НнР (%)", FloatToStr(shown.TAA), FloatToStr(station.TAA)},
        {"Расценки указаны с НДС и ННР", Flag(shown.WithNDS), Flag(station.WithNDS)},
    };
    std::string text =
        "Денежные настройки изменены на другом рабочем месте, пока страница была "
        "открыта:";
    for (const TChange& change : changes)
        if (change.was != change.now)
            text +=
                std::string("\r") + change.what + ": было " + change.was + ", теперь " + change.now;
    return text +
           "\rНичего не записано. Показаны записанные значения: проверьте их и внесите "
           "изменения снова.";
}

}  // namespace

TMoneyStoreResult StoreMoneySettings(const TMoneySettings& edited, const TMoneySettings& shown)
{
    TMoneyStoreResult result;
    result.Problem = TaxRatesProblem(edited.TAC, edited.TAA);
    if (!result.Problem.empty())
        return result;
    // A conversion a killed program left is settled first: the rate it leaves is the one the
    // prices stand at, and the base of any new conversion.
    result = SettlePendingRateChange();
    if (!result.Problem.empty())
        return result;
    result.Note.clear();
    std::optional<TPricesHold> hold;
    TMoneySettings station;
    try {
        hold.emplace();
        // The rate the prices stand at now, and the other settings, as the station holds them
        // under the hold: the page may show what another office has changed since.
        station = ReadMoneySettings();
    } catch (const std::exception& failure) {
        result.Problem = "Настройки не записаны: " + FailureText(failure);
        return result;
    }
    if (station != shown) {
        result.Problem = ChangedMeanwhile(shown, station);
        result.Changed = true;
        return result;
    }
    const double oldRate = RateCents(station.Rate);
    // The rate as entered (-0 as 0): one of more decimals is refused, never taken as another.
    const double newRate = edited.Rate + 0.0;
    // A rate left as the station holds it (one of more decimals among them) is no change.
    const bool rateChanged = newRate != oldRate && newRate != station.Rate;
    // A rate left as it stands, with prices that follow none, may be stored again as it is (0:
    // never set; or a wrong one from the ini), so that the other settings can still be stored.
    // A rate entered, or one the prices are to follow, makes a pair that must be sound, and a
    // rate entered lies in the editor's range: "не задан" does not replace a rate set.
    if (rateChanged || edited.UseRate) {
        result.Problem = RatePairProblem(rateChanged ? newRate : oldRate, edited.UseRate);
        if (result.Problem.empty() && rateChanged)
            result.Problem = RateProblem(newRate);
        if (!result.Problem.empty())
            return result;
    }
    const bool convert = edited.UseRate && rateChanged;
    if (convert && !RateProblem(oldRate).empty())
        result.Note =
            "Прежний курс у.е. не был задан или неверен: цены сеток расценок оставлены "
            "без пересчёта";
    const bool convertNow = convert && result.Note.empty();
    // A rate the prices follow is stored with them, as one change.
    TMoneySettings stored = edited;
    stored.Rate = rateChanged && !convertNow ? newRate : station.Rate;
    try {
        WriteMoneySettings(stored);
    } catch (const std::exception& failure) {
        result.Problem = "Настройки не записаны: " + FailureText(failure);
        return result;
    }
    if (!convertNow)
        return result;
    try {
        ConvertPricesToRate(*hold, oldRate, newRate, StoreRate);
    } catch (const ERateNotStored& failure) {
        result.Problem = std::string("Цены сеток расценок пересчитаны, но курс у.е. не записан (") +
                         FailureText(failure) +
                         "); он будет записан при следующем открытии расценок или сохранении";
    } catch (const std::exception& failure) {
        result.Problem = std::string(
                             "Цены сеток расценок не пересчитаны, курс у.е. оставлен "
                             "прежним: ") +
                         FailureText(failure);
    }
    return result;
}

TMoneySettings ReadMoneyWithPrices(const std::function<void()>& readPrices)
{
    const TPricesHold hold;
    readPrices();
    return ReadMoneySettings();
}
