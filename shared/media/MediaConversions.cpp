/*
 * Converts days and seconds for stored date-times and changes the letter case of UTF-8 text. Case
 * changes split the text into characters and look each one up in maps built once from the two
 * parallel letter strings, so the result does not depend on the system locale.
 */
#include "shared/media/MediaConversions.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "shared/Engine.h"

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Letters are paired by position counted in characters, so an addition must go to the same place
// in both strings.
const std::string_view LowerLetters =
    "abcdefghijklmnopqrstuvwxyzабвгдеёжзийклмнопрстуфхцчшщъыьэюяієїґ0";
const std::string_view UpperLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯІЄЇҐ0";

namespace {

// The length of the UTF-8 character starting at the byte (1 for a stray byte).
size_t CharLength(std::string_view text, size_t at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    // The leading bits give the length: 0xD0, which starts many Russian letters, begins with 110
    // and means two bytes.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A character cut off by the end of the text is taken byte by byte, so the split never runs
    // past the end.
    if (at + length > text.size())
        length = 1;
    return length;
}

// The pieces are views into the text and must not outlive it; joined, they give it back unchanged.
std::vector<std::string_view> SplitChars(std::string_view text)
{
    std::vector<std::string_view> chars;
    for (size_t at = 0; at < text.size();) {
        const size_t length = CharLength(text, at);
        chars.push_back(text.substr(at, length));
        at += length;
    }
    return chars;
}

// Keys and values point into the two constant letter strings, which live as long as the program.
struct CaseTables {
    std::unordered_map<std::string_view, std::string_view> toUpper;
    std::unordered_map<std::string_view, std::string_view> toLower;
};

const CaseTables& Tables()
{
    static const CaseTables tables = [] {
        CaseTables t;
        const auto lower = SplitChars(LowerLetters);
        const auto upper = SplitChars(UpperLetters);
        for (size_t i = 0; i < lower.size() && i < upper.size(); ++i) {
            t.toUpper.emplace(lower[i], upper[i]);
            t.toLower.emplace(upper[i], lower[i]);
        }
        return t;
    }();
    return tables;
}

std::string_view Partner(const std::unordered_map<std::string_view, std::string_view>& table,
                         std::string_view c)
{
    const auto found = table.find(c);
    // A character without a partner is returned as it is, so stray bytes pass through unchanged.
    return found == table.end() ? c : found->second;
}

bool IsWordSeparator(std::string_view c)
{
    // Separators are single bytes, so a Russian letter never ends a word. Neither does an
    // apostrophe: "don't" becomes "Don't".
    if (c.size() != 1)
        return false;
    const char ch = c[0];
    return ch == ' ' || (ch >= '0' && ch <= '9') ||
           std::string_view("$&(),-./?[]\\_`~").find(ch) != std::string_view::npos;
}

} // namespace

double DaysToSeconds(double days)
{
    return days < 0 ? 0 : days * 86400.0;
}

double SecondsToTime(double seconds)
{
    if (seconds < 0)
        seconds = 0;
    // Rounded to four decimals first (nearbyint rounds halves to even in the default rounding
    // mode), counted in tenths of a millisecond so that cutting the milliseconds is exact.
    const double tenthsOfMs = std::nearbyint(seconds * 10000.0);
    // The negated comparison also rejects NaN, which fails every comparison, and the limit keeps
    // the cast below within int64_t.
    if (!(tenthsOfMs < 65536.0 * 86400.0 * 10000.0))
        throw ERangeError("Range check error: more than 65535 days");
    // 1.23456 s is rounded to 12346 tenths, and the division cuts that to 1234 ms.
    return PartsToDateTime(SplitMilliseconds(static_cast<int64_t>(tenthsOfMs) / 10));
}

std::string UpperCaseText(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const std::string_view c : SplitChars(text))
        result += Partner(Tables().toUpper, c);
    return result;
}

std::string CapitalizeWords(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    bool inWord = false;
    for (const std::string_view c : SplitChars(text)) {
        if (IsWordSeparator(c)) {
            inWord = false;
            result += c;
            continue;
        }
        // Digits end a word, so "rock-n-roll 2nd" becomes "Rock-N-Roll 2Nd".
        result += inWord ? Partner(Tables().toLower, c) : Partner(Tables().toUpper, c);
        inWord = true;
    }
    return result;
}
