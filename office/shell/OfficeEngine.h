#pragma once

// What the office program's build of the utilities adds to the shared ones: a level in dB
// back to a sample amplitude, weekday texts, a repeating-key XOR with its hexadecimal
// reading, and the stored form of the remote-control link's password.

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"

// Trunc(10^(dB/20) × full scale), full scale 128 for 8-bit audio and 32768 otherwise;
// ERangeError when the amplitude does not fit 32 bits.
int DbToLevel(double levelDb, bool eightBit);
// The weekday of the date as the date formatting names it: "ddd" (short) or "dddd".
std::string WeekdayText(TDateTime date, bool shortName);
// Each byte of the text XOR-ed with the byte of the repeated key at the same place; an empty
// key means the one-character key "Z". Applying it twice with the same key gives the text.
std::string XorWithKey(std::string_view text, std::string_view key);
// Two hexadecimal digits a byte, in order; a trailing odd digit is ignored.
std::string HexToText(std::string_view hex);

// The key word of the remote-control passwords. The remote-control server scrambles the
// login with the same word, so it is an installation setting: [Remote] KeyWord of the
// product ini, the built-in word when unset.
inline constexpr std::string_view DefaultRemoteKeyWord = "ZMLink";
std::string RemoteKeyWord();
// The stored and wire form of a remote-control password: the password's code page 1251
// bytes XOR-ed with the key word, as lower-case hexadecimal digits; and back.
std::string ScrambleRemotePassword(std::string_view password, std::string_view keyWord);
std::string UnscrambleRemotePassword(std::string_view stored, std::string_view keyWord);
