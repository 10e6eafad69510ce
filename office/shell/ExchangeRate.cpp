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
    return std::round(rate * 100) / 100;
}

std::string RateProblem(double rate)
{
    const double cents = RateCents(rate);
    if (cents >= 0.01 && cents <= 100000)
        return {};
    return "Курс у.е. должен быть от 0,01 до 100000";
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

bool PutBackPricesRate(const TCarriedSettings& carried)
{
    const auto rateText = carried.find(RateKey);
    const auto useRateText = carried.find(UseRateKey);
    double rate = 0;
    if (rateText == carried.end() || useRateText == carried.end() ||
        !TryStrToFloat(rateText->second, rate) ||
        (useRateText->second != "0" && useRateText->second != "1"))
        return false;
    // 0 is the rate of a station that never set one: its prices follow none.
    if (rate != 0 && !RateProblem(rate).empty())
        return false;
    const double cents = RateCents(rate);
    const bool useRate = useRateText->second == "1";
    WriteStationSettings([&](TIniFile& ini) {
        ini.WriteFloat("Settings", RateKey, cents);
        ini.WriteBool("Settings", UseRateKey, useRate);
    });
    OfficeSettings.Rate = cents;
    OfficeSettings.UseRate = useRate;
    return true;
}
