#include "office/shell/ExchangeRate.h"

#include <cmath>

#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Format.h"
#include "shared/ZMSetIni.h"
#include "shared/station/StationTables.h"

namespace {

constexpr const char* RateKey = "Rate";
constexpr const char* UseRateKey = "UseRate";

// Writes the keys of section "Settings" of the station ini as one replacement of the file.
template <typename Write>
void WriteStationSettings(Write write)
{
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    ini.BeginUpdate();
    write(ini);
    ini.EndUpdate();
}

}  // namespace

double RateCents(double rate)
{
    // Adding 0 turns -0 into 0, which the ini then stores as such.
    return std::round(rate * 100) / 100 + 0.0;
}

std::string RateProblem(double rate)
{
    if (!(rate >= 0.01 && rate <= 100000))
        return "Курс у.е. должен быть от 0,01 до 100000";
    // Prices are converted by the rate as it is stored: one of more decimals, taken to two,
    // would be another rate than the one given.
    if (RateCents(rate) != rate)
        return "Курс у.е. задаётся с точностью до 0,01";
    return {};
}

std::string RatePairProblem(double rate, bool useRate)
{
    if (rate == 0)
        return useRate ? "Курс у.е. не задан: расценки рекламы не могут следовать курсу. Укажите "
                         "курс 1 у.е. или снимите отметку «Расценки рекламы по курсу у.е.»."
                       : std::string();
    return RateProblem(rate);
}

void StoreRate(double rate)
{
    const double cents = RateCents(rate);
    WriteStationSettings([cents](TIniFile& ini) { ini.WriteFloat("Settings", RateKey, cents); });
    OfficeSettings.Rate = cents;
}

TCarriedSettings SettingsCarriedBy(int number)
{
    if (number != kAdvCostTable)
        return {};
    return {{RateKey, FloatToStr(RateCents(OfficeSettings.Rate))},
            {UseRateKey, OfficeSettings.UseRate ? "1" : "0"}};
}

TRatePutBack PutBackPricesRate(const TCarriedSettings& carried)
{
    const auto rateText = carried.find(RateKey);
    const auto useRateText = carried.find(UseRateKey);
    TRatePutBack putBack;
    putBack.Carried = rateText != carried.end() || useRateText != carried.end();
    if (!putBack.Carried)
        return putBack;
    // A rate that does not read as a number is outside every range.
    double rate = 0;
    if (rateText == carried.end() || !TryStrToFloat(rateText->second, rate))
        rate = std::nan("");
    if (useRateText == carried.end() ||
        (useRateText->second != "0" && useRateText->second != "1")) {
        putBack.Problem = "Отметка «Расценки рекламы по курсу у.е.» не прочитана";
        return putBack;
    }
    const bool useRate = useRateText->second == "1";
    putBack.Problem = RatePairProblem(rate, useRate);
    if (!putBack.Problem.empty())
        return putBack;
    const double cents = RateCents(rate);
    WriteStationSettings([&](TIniFile& ini) {
        ini.WriteFloat("Settings", RateKey, cents);
        ini.WriteBool("Settings", UseRateKey, useRate);
    });
    OfficeSettings.Rate = cents;
    OfficeSettings.UseRate = useRate;
    return putBack;
}
