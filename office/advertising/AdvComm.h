#pragma once

// Money of the invoices and requisites: amounts held exactly in kopecks, the rounding of a
// stored amount to kopecks, the amount in Russian words from the language file's section
// "Numbers", the sum-to-pay line and the clean-up of phone numbers and bank codes.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/ZMLanguage.h"

// An amount of money in whole kopecks (hundredths of the currency). Sums and shares of
// invoices are added here, never in binary floating point.
struct TMoney {
    int64_t kopecks = 0;

    int64_t Units() const { return kopecks / 100; }                // roubles, hryvnias...
    int Cents() const { return static_cast<int>(kopecks % 100); }  // same sign as the amount
    double AsDouble() const { return static_cast<double>(kopecks) / 100.0; }
    friend bool operator==(TMoney, TMoney) = default;
    friend TMoney operator+(TMoney a, TMoney b) { return {a.kopecks + b.kopecks}; }
};

// The stored amount rounded to kopecks: divided by 0.01 and rounded to the nearest integer,
// halves to the even one (0.005 gives 0.00, 0.015 as stored gives 0.01 or 0.02 by its binary
// value). Amounts beyond what kopecks in 64 bits hold are an error (ERangeError).
TMoney RoundMoney(double amount);

// The amount's whole units in words, first letter upper-cased. Mode 0 counts a masculine
// currency (рубль: "один", "два"), any other mode a feminine one (гривна: "одна", "две").
// Milliards and millions are spelled too, with the keys "G.1".."G.3" and "M.1".."M.3" of the
// section (forms after 1, after 2..4, after 0 and 5..19, like "T.1".."T.3" for thousands); a
// negative amount starts with the word of key "N.1". `numbers` is the section "Numbers".
std::string AmountInWords(uint8_t mode, int64_t units, const TLanguageList* numbers);
// The same with the current language file's section "Numbers".
std::string AmountInWords(uint8_t mode, int64_t units);

// The line that states an invoice's sum: the amount in words, a blank, the currency as
// set, and the kopecks as " %2.2d коп.". A currency beginning with "ГРН" (any case) is
// feminine. The kopecks are those of the amount rounded to kopecks.
std::string SumToPayLine(TMoney amount, std::string_view currency, const TLanguageList* numbers);
std::string SumToPayLine(TMoney amount, std::string_view currency);

// The trimmed text cleaned for a requisite field: mode 0 keeps digits, blanks, "(", ")" and
// "-"; mode 1 digits only; any other mode nothing. At most `maxLength` characters are kept:
// 24 suits a phone or fax field; a bank account (32 characters) passes its own width.
inline constexpr size_t PhoneDigitsLength = 24;
// Whether the character stays in a field of that mode.
bool PhoneDigitAllowed(char c, int mode);
std::string FilterPhoneDigits(std::string_view text, int mode,
                              size_t maxLength = PhoneDigitsLength);
