/*
 * Reads and writes the shared keys in [Settings] of the station ini. Reads go through
 * ReadStationKeys and writes through WriteStationKeys; both open the ini, hand it to a function
 * and close it on the way out, so no values are kept between calls. A write runs inside the ini's
 * locked update, which lets ReplaceRequisites compare and store in one step.
 */
#include "office/shell/SharedSettings.h"

#include "platform/rtl/Text.h"
#include "shared/ZMSetIni.h"

namespace {

constexpr const char* Section = "Settings";
constexpr size_t CurrencyChars = 16;

// Ties an ini key to a TRequisites member and its length in characters. Reading and writing both
// walk the same table, so a new requisite needs one row here.
struct TRequisiteKey {
    const char* key;
    std::string TRequisites::*member;
    size_t chars;
};
const TRequisiteKey RequisiteKeys[] = {
    {"Name", &TRequisites::Name, 64},   {"Address", &TRequisites::Address, 80},
    {"Accnt", &TRequisites::Accnt, 32}, {"Bank", &TRequisites::Bank, 80},
    {"MFO", &TRequisites::MFO, 32},     {"OKPO", &TRequisites::OKPO, 32},
    {"Phone", &TRequisites::Phone, 24}, {"FAX", &TRequisites::FAX, 24},
    {"Add", &TRequisites::Add, 128},
};

std::string StoredCurrency(const std::string& currency)
{
    // Only a blank currency is replaced. Any other is cut but not trimmed, so " USD" keeps its
    // leading blank.
    return Trim(currency).empty() ? "руб." : CharLeft(currency, CurrencyChars);
}

// Reads the station ini as it stands on disk now.
template <typename Read>
auto ReadStationKeys(Read read)
{
    // Closes the ini also when reading throws; declared before the open, it covers a failing open
    // as well.
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    return read(*ZMIni.StationIni);
}

TRequisites RequisitesIn(TIniFile& ini)
{
    TRequisites requisites;
    for (const TRequisiteKey& key : RequisiteKeys)
        requisites.*key.member = CharLeft(ini.ReadString(Section, key.key, ""), key.chars);
    return requisites;
}

void PutRequisites(TIniFile& ini, const TRequisites& requisites)
{
    for (const TRequisiteKey& key : RequisiteKeys)
        ini.WriteString(Section, key.key, CharLeft(requisites.*key.member, key.chars));
}

}  // namespace

void WriteStationKeys(const std::function<void(TIniFile& ini)>& write)
{
    struct TIniClose {
        ~TIniClose() { CloseStationIni(); }
    } close;
    OpenStationIni();
    TIniFile& ini = *ZMIni.StationIni;
    ini.LockedUpdate([&] { write(ini); });
}

TMoneySettings ReadMoneySettings()
{
    return ReadStationKeys([](TIniFile& ini) {
        TMoneySettings s;
        s.Currency = StoredCurrency(ini.ReadString(Section, "Currency", "руб."));
        s.Rate = ini.ReadFloat(Section, "Rate", 0);
        s.UseRate = ini.ReadBool(Section, "UseRate", false);
        s.TAC = ini.ReadFloat(Section, "TAC", 0);
        s.TAA = ini.ReadFloat(Section, "TAA", 0);
        s.WithNDS = ini.ReadBool(Section, "WithNDS", false);
        return s;
    });
}

void WriteMoneySettings(const TMoneySettings& settings)
{
    WriteStationKeys([&](TIniFile& ini) {
        ini.WriteString(Section, "Currency", StoredCurrency(settings.Currency));
        ini.WriteFloat(Section, "Rate", settings.Rate);
        ini.WriteBool(Section, "UseRate", settings.UseRate);
        ini.WriteFloat(Section, "TAC", settings.TAC);
        ini.WriteFloat(Section, "TAA", settings.TAA);
        ini.WriteBool(Section, "WithNDS", settings.WithNDS);
    });
}

TRequisites ReadRequisites()
{
    return ReadStationKeys(RequisitesIn);
}

void WriteRequisites(const TRequisites& requisites)
{
    WriteStationKeys([&](TIniFile& ini) { PutRequisites(ini, requisites); });
}

bool ReplaceRequisites(const TRequisites& shown, const TRequisites& requisites)
{
    bool replaced = false;
    WriteStationKeys([&](TIniFile& ini) {
        // The ini's side is cut to the stored lengths, so `shown` must be cut too, as
        // ReadRequisites returns it: a Name of 70 characters could never equal the 64 read here.
        replaced = RequisitesIn(ini) == shown;
        if (replaced)
            PutRequisites(ini, requisites);
    });
    return replaced;
}

TAdvertisingSides ReadAdvertisingSides()
{
    return ReadStationKeys([](TIniFile& ini) {
        return TAdvertisingSides{ini.ReadBool(Section, "ModeAdsMiniList", false),
                                 ini.ReadBool(Section, "ModeAdsText", false)};
    });
}
