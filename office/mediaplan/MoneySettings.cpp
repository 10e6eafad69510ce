#include "office/mediaplan/MoneySettings.h"

#include <cmath>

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
    if (settings.UseRate && newRate != oldRate) {
        if (oldRate == 0)
            result.Note =
                "Прежний курс у.е. не был задан: цены сеток расценок оставлены без пересчёта";
        else {
            TQuery q;
            q.SQL.Add("UPDATE " + AdvTable(kAdvCostTable) + " SET FCost = FCost / :Old * :New");
            q.ParamByName("Old").SetAsFloat(oldRate);
            q.ParamByName("New").SetAsFloat(newRate == 0 ? 1 : newRate);
            q.ExecSQL();
        }
    }
    OfficeSettings.Currency =
        Trim(settings.Currency).empty() ? "руб." : CharLeft(settings.Currency, 16);
    OfficeSettings.Rate = settings.Rate;
    OfficeSettings.UseRate = settings.UseRate;
    OfficeSettings.TAC = settings.TAC;
    OfficeSettings.TAA = settings.TAA;
    OfficeSettings.WithNDS = settings.WithNDS;
    if (!SaveSettings())
        result.Problem = "Настройки не записаны";
    return result;
}
