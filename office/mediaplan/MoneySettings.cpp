#include "office/mediaplan/MoneySettings.h"

#include <exception>
#include <optional>
#include <string>

#include "office/mediaplan/Account.h"
#include "office/mediaplan/RateConversion.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/ErrorReport.h"
#include "shared/station/DataBase.h"

TMoneySettings CurrentMoneySettings()
{
    const TOfficeSettings& s = OfficeSettings;
    return {
        Trim(s.Currency).empty() ? "руб." : s.Currency, s.Rate, s.UseRate, s.TAC, s.TAA, s.WithNDS};
}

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

TMoneyStoreResult StoreMoneySettings(const TMoneySettings& settings)
{
    TMoneyStoreResult result;
    result.Problem = TaxRatesProblem(settings.TAC, settings.TAA);
    if (!result.Problem.empty())
        return result;
    // A conversion a killed program left is settled first: the rate it leaves is the one the
    // prices stand at, and the base of any new conversion.
    result = SettlePendingRateChange();
    if (!result.Problem.empty())
        return result;
    result.Note.clear();
    const double oldRate = RateCents(OfficeSettings.Rate);
    // The rate as entered (-0 as 0): one of more decimals is refused, never taken as another.
    const double newRate = settings.Rate + 0.0;
    const bool rateChanged = newRate != oldRate;
    // A rate left as it stands, with prices that follow none, may be stored again as it is (0:
    // never set; or a wrong one from the ini), so that the other settings can still be stored.
    // A rate entered, or one the prices are to follow, makes a pair that must be sound, and a
    // rate entered lies in the editor's range: "не задан" does not replace a rate set.
    if (rateChanged || settings.UseRate) {
        result.Problem = RatePairProblem(newRate, settings.UseRate);
        if (result.Problem.empty() && rateChanged)
            result.Problem = RateProblem(newRate);
        if (!result.Problem.empty())
            return result;
    }
    const bool convert = settings.UseRate && rateChanged;
    if (convert && !RateProblem(oldRate).empty())
        result.Note =
            "Прежний курс у.е. не был задан или неверен: цены сеток расценок оставлены "
            "без пересчёта";
    const bool convertNow = convert && result.Note.empty();
    const TOfficeSettings previous = OfficeSettings;
    OfficeSettings.Currency =
        Trim(settings.Currency).empty() ? "руб." : CharLeft(settings.Currency, 16);
    // A rate the prices follow is stored with them, as one change.
    if (rateChanged && !convertNow)
        OfficeSettings.Rate = newRate;
    OfficeSettings.UseRate = settings.UseRate;
    OfficeSettings.TAC = settings.TAC;
    OfficeSettings.TAA = settings.TAA;
    OfficeSettings.WithNDS = settings.WithNDS;
    if (!SaveSettings()) {
        OfficeSettings = previous;
        result.Problem = "Настройки не записаны";
        return result;
    }
    if (!convertNow)
        return result;
    try {
        ConvertPricesToRate(oldRate, newRate, StoreRate);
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
