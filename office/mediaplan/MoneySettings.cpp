#include "office/mediaplan/MoneySettings.h"

#include <cmath>
#include <exception>
#include <optional>
#include <string>

#include "office/mediaplan/Account.h"
#include "office/mediaplan/RateConversion.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"

namespace {

double ToCents(double rate)
{
    return std::round(rate * 100) / 100;
}

// The rates a station may set, to two decimals.
bool RateInRange(double cents)
{
    return cents >= 0.01 && cents <= 100000;
}

}  // namespace

TMoneySettings CurrentMoneySettings()
{
    const TOfficeSettings& s = OfficeSettings;
    return {
        Trim(s.Currency).empty() ? "руб." : s.Currency, s.Rate, s.UseRate, s.TAC, s.TAA, s.WithNDS};
}

void StoreRate(double rate)
{
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    ZMIni.StationIni->WriteFloat("Settings", "Rate", rate);
    OfficeSettings.Rate = rate;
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
        result.Problem =
            std::string("Прерванный пересчёт цен по курсу у.е. не завершён: ") + failure.what();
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
    const double oldRate = ToCents(OfficeSettings.Rate);
    const double newRate = ToCents(settings.Rate);
    const bool rateChanged = newRate != oldRate;
    // A rate left as it stands may be stored again as it is (0: never set), so that the other
    // settings can still be stored; a rate entered must be one a price can be divided by.
    if (rateChanged && !RateInRange(newRate)) {
        result.Problem = "Курс у.е. должен быть от 0,01 до 100000";
        return result;
    }
    const bool convert = settings.UseRate && rateChanged;
    if (convert && !RateInRange(oldRate))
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
                         failure.what() +
                         "); он будет записан при следующем открытии расценок или сохранении";
    } catch (const std::exception& failure) {
        result.Problem = std::string(
                             "Цены сеток расценок не пересчитаны, курс у.е. оставлен "
                             "прежним: ") +
                         failure.what();
    }
    return result;
}
