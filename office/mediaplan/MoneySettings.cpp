#include "office/mediaplan/MoneySettings.h"

#include <cmath>
#include <exception>

#include "office/advertising/AdvTables.h"
#include "office/mediaplan/Account.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"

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

TMoneyStoreResult StoreMoneySettings(const TMoneySettings& settings)
{
    TMoneyStoreResult result;
    result.Problem = TaxRatesProblem(settings.TAC, settings.TAA);
    if (!result.Problem.empty())
        return result;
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
    const TOfficeSettings previous = OfficeSettings;
    OfficeSettings.Currency =
        Trim(settings.Currency).empty() ? "руб." : CharLeft(settings.Currency, 16);
    if (rateChanged)
        OfficeSettings.Rate = newRate;
    OfficeSettings.UseRate = settings.UseRate;
    OfficeSettings.TAC = settings.TAC;
    OfficeSettings.TAA = settings.TAA;
    OfficeSettings.WithNDS = settings.WithNDS;
    // The settings are written before the prices: a price converted under a rate that was
    // never stored would be converted a second time by the next save.
    if (!SaveSettings()) {
        OfficeSettings = previous;
        result.Problem = "Настройки не записаны";
        return result;
    }
    if (!convert || !result.Note.empty())
        return result;
    try {
        TQuery q;
        q.SQL.Add("UPDATE " + AdvTable(kAdvCostTable) + " SET FCost = FCost / :Old * :New");
        q.ParamByName("Old").SetAsFloat(oldRate);
        q.ParamByName("New").SetAsFloat(newRate);
        q.ExecSQL();
    } catch (const std::exception& failure) {
        // The statement changed no price: the rate they stand at is stored again.
        OfficeSettings = previous;
        SaveSettings();
        result.Problem = std::string(
                             "Цены сеток расценок не пересчитаны, курс у.е. оставлен "
                             "прежним: ") +
                         failure.what();
    }
    return result;
}
