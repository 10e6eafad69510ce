#pragma once

// Settings of the station ini that every office of the station shares and any of them may
// change while the others run: the money settings the accounts are priced and printed by, the
// station's own requisites, and which side the minilists and presenter texts belong to. They
// are read from the ini whenever they are used, never kept from an office's start, and the
// windows that edit them write only their own keys.

#include <functional>
#include <string>

#include "platform/rtl/IniFile.h"

// The money settings the tariff page edits: currency, the exchange rate of the conventional
// unit (the grids' prices follow a changed rate when asked to), the VAT and advertising-tax
// rates and whether prices include those taxes.
struct TMoneySettings {
    std::string Currency = "руб.";
    double Rate = 0;
    bool UseRate = false;
    double TAC = 0;
    double TAA = 0;
    bool WithNDS = false;

    bool operator==(const TMoneySettings&) const = default;
};

// The station's money settings as its ini holds them now (a blank currency reads "руб.").
TMoneySettings ReadMoneySettings();
// Stores them (a blank currency as "руб.", a long one cut to 16 characters) as one replacement
// of the ini. Throws when the ini cannot be written.
void WriteMoneySettings(const TMoneySettings& settings);

// The station's own requisites that head every invoice.
struct TRequisites {
    std::string Name;     // up to 64 characters
    std::string Address;  // 80
    std::string Accnt;    // bank account, 32
    std::string Bank;     // 80
    std::string MFO;      // bank code, 32
    std::string OKPO;     // registration code, 32
    std::string Phone;    // 24
    std::string FAX;      // 24
    std::string Add;      // additional requisites, 128

    bool operator==(const TRequisites&) const = default;
};

// The requisites as the station ini holds them now, each cut to its stored length.
TRequisites ReadRequisites();
// Stores them, cut to their lengths, as one replacement of the ini. Throws when it cannot be
// written.
void WriteRequisites(const TRequisites& requisites);
// Stores `requisites` as WriteRequisites does while the ini holds `shown`, checked and written
// as one step under the ini's lock; false, with nothing written, when it holds others by then
// (another office stored them). Throws when the ini cannot be written.
bool ReplaceRequisites(const TRequisites& shown, const TRequisites& requisites);

// Which side the minilists and presenter texts belong to ("ModeAdsMiniList", "ModeAdsText"),
// as the station ini holds it now.
struct TAdvertisingSides {
    bool MiniLists = false;
    bool Texts = false;
};
TAdvertisingSides ReadAdvertisingSides();

// Writes keys of the station ini as one replacement of the file, in one step under its lock
// (TIniFile::LockedUpdate): `write` may read what the ini holds then and decide what to write
// on it. Throws when it cannot be written.
void WriteStationKeys(const std::function<void(TIniFile& ini)>& write);
