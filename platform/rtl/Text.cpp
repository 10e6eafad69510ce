#include "platform/rtl/Text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace {

// Code page 1251, bytes 0x80..0xFF. 0x98 has no character; U+0098 keeps it through a round trip.
constexpr std::array<char32_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const std::unordered_map<char32_t, unsigned char>& ReverseCp1251()
{
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> map;
        for (size_t i = 0; i < kCp1251High.size(); ++i)
            map.emplace(kCp1251High[i], static_cast<unsigned char>(0x80 + i));
        return map;
    }();
    return table;
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at `pos` and moves past it. A byte that does not start a valid,
// shortest-form sequence gives kInvalid and moves one byte.
char32_t NextCodePoint(std::string_view s, size_t& pos)
{
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2; cp = lead & 0x1F; minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3; cp = lead & 0x0F; minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4; cp = lead & 0x07; minimum = 0x10000;
    } else {
        ++pos;
        return kInvalid;
    }
    if (pos + length > s.size()) {
        ++pos;
        return kInvalid;
    }
    for (size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kInvalid;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kInvalid;
    }
    pos += length;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Blocks where upper and lower case alternate: even code point upper, odd lower.
bool InAlternatingBlock(char32_t cp)
{
    return (cp >= 0x0100 && cp <= 0x012F) || (cp >= 0x0132 && cp <= 0x0137)
        || (cp >= 0x014A && cp <= 0x0177) || (cp >= 0x0460 && cp <= 0x0481)
        || (cp >= 0x048A && cp <= 0x04BF) || (cp >= 0x04D0 && cp <= 0x052F);
}

// Blocks where the upper case letter is odd and the lower one even.
bool InOddUpperBlock(char32_t cp)
{
    return (cp >= 0x0139 && cp <= 0x0148) || (cp >= 0x0179 && cp <= 0x017E)
        || (cp >= 0x04C1 && cp <= 0x04CE);
}

char32_t ToUpper(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 0x20;
    if (cp < 0x80)
        return cp;
    if ((cp >= 0x00E0 && cp <= 0x00FE && cp != 0x00F7) || (cp >= 0x0430 && cp <= 0x044F)
        || (cp >= 0x03B1 && cp <= 0x03C9 && cp != 0x03C2))
        return cp - 0x20;
    if (cp == 0x00FF)
        return 0x0178;
    if (cp >= 0x0450 && cp <= 0x045F)
        return cp - 0x50;
    if (cp == 0x04CF)
        return 0x04C0;
    if (InAlternatingBlock(cp))
        return (cp & 1) ? cp - 1 : cp;
    if (InOddUpperBlock(cp))
        return (cp & 1) ? cp : cp - 1;
    return cp;
}

char32_t ToLower(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 0x20;
    if (cp < 0x80)
        return cp;
    if ((cp >= 0x00C0 && cp <= 0x00DE && cp != 0x00D7) || (cp >= 0x0410 && cp <= 0x042F)
        || (cp >= 0x0391 && cp <= 0x03A9 && cp != 0x03A2))
        return cp + 0x20;
    if (cp == 0x0178)
        return 0x00FF;
    if (cp >= 0x0400 && cp <= 0x040F)
        return cp + 0x50;
    if (cp == 0x04C0)
        return 0x04CF;
    if (InAlternatingBlock(cp))
        return (cp & 1) ? cp : cp + 1;
    if (InOddUpperBlock(cp))
        return (cp & 1) ? cp + 1 : cp;
    return cp;
}

template <typename Map>
std::string MapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const char32_t cp = NextCodePoint(text, pos);
        if (cp == kInvalid)
            out += text[start];
        else
            AppendUtf8(out, map(cp));
    }
    return out;
}

int Sign(int64_t v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Invalid bytes sort after every valid character, each by its byte value, so texts that
// differ never compare equal.
char32_t ComparableCodePoint(std::string_view s, size_t& pos)
{
    const size_t start = pos;
    const char32_t cp = NextCodePoint(s, pos);
    return cp == kInvalid ? 0x110000 + static_cast<unsigned char>(s[start]) : cp;
}

template <typename Fold>
int CompareFolded(std::string_view a, std::string_view b, Fold fold)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = fold(ComparableCodePoint(a, i));
        const char32_t y = fold(ComparableCodePoint(b, j));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return Sign(static_cast<int64_t>(a.size() - i) - static_cast<int64_t>(b.size() - j));
}

// The code page 1251 code of the character at `pos` ('?' when it has none), moving past it.
int NextCp1251Code(std::string_view s, size_t& pos)
{
    const char32_t cp = NextCodePoint(s, pos);
    if (cp < 0x80)
        return static_cast<int>(cp);
    // А..я, the bulk of the tables' texts, sit in one run of the code page.
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(cp - 0x0410 + 0xC0);
    const auto& reverse = ReverseCp1251();
    const auto found = reverse.find(cp);
    return found == reverse.end() ? '?' : found->second;
}

// The original runtime's comparison of ANSI texts: code page 1251 codes, optionally with
// a-z folded to A-Z; the difference of the first differing codes, else of the lengths.
// Where two texts stop agreeing, backed up to a place where a character starts in both:
// decoding never takes a byte that is not a continuation byte into another character, so
// every other byte starts one, and up to it both texts decode alike.
size_t CommonStart(std::string_view a, std::string_view b)
{
    const size_t length = std::min(a.size(), b.size());
    size_t same = 0;
    // Eight bytes at a time (sorted texts share long beginnings); the first differing byte
    // of a word is its lowest on a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    while (same + 8 <= length) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a.data() + same, 8);
        std::memcpy(&y, b.data() + same, 8);
        if (x != y) {
            same += static_cast<size_t>(std::countr_zero(x ^ y) / 8);
            break;
        }
        same += 8;
    }
    while (same < length && a[same] == b[same])
        ++same;
    while (same > 0 && same < a.size() && (static_cast<unsigned char>(a[same]) & 0xC0) == 0x80)
        --same;
    while (same > 0 && same < b.size() && (static_cast<unsigned char>(b[same]) & 0xC0) == 0x80)
        --same;
    return same;
}

int CompareCp1251Codes(std::string_view a, std::string_view b, bool foldAscii)
{
    // Sorting compares texts that share long beginnings; the shared bytes are skipped
    // unless letter case is folded (then bytes that differ may still agree).
    size_t i = foldAscii ? 0 : CommonStart(a, b);
    size_t j = i;
    while (i < a.size() && j < b.size()) {
        int x = NextCp1251Code(a, i);
        int y = NextCp1251Code(b, j);
        if (foldAscii) {
            if (x >= 'a' && x <= 'z')
                x -= 0x20;
            if (y >= 'a' && y <= 'z')
                y -= 0x20;
        }
        if (x != y)
            return x - y;
    }
    return static_cast<int>(CharCount(a.substr(i))) - static_cast<int>(CharCount(b.substr(j)));
}

bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

} // namespace

std::string Cp1251ToUtf8(std::string_view cp1251)
{
    std::string out;
    out.reserve(cp1251.size() * 2);
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            AppendUtf8(out, kCp1251High[byte - 0x80]);
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8)
{
    const auto& reverse = ReverseCp1251();
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        const auto found = reverse.find(cp);
        out += found == reverse.end() ? '?' : static_cast<char>(found->second);
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        if (NextCodePoint(text, pos) == kInvalid)
            return false;
    }
    return true;
}

namespace {

// Whether a character stands in an ordinary Russian text: ASCII, the Russian, Ukrainian and
// Belarusian letters and the punctuation Russian keyboards and word processors put in.
bool IsRussianTextChar(char32_t c)
{
    if (c < 0x80 || (c >= 0x0410 && c <= 0x044F))
        return true;
    switch (c) {
    case 0x0401: case 0x0451: case 0x0404: case 0x0454: case 0x0406: case 0x0456: case 0x0407:
    case 0x0457: case 0x040E: case 0x045E: case 0x0490: case 0x0491:
    case 0x00A0: case 0x00AB: case 0x00BB: case 0x2013: case 0x2014: case 0x2018:
    case 0x2019: case 0x201C: case 0x201D: case 0x201E: case 0x2026: case 0x2116:
        return true;
    default:
        return false;
    }
}

size_t ForeignCharsAsUtf8(std::string_view utf8)
{
    size_t count = 0;
    for (size_t pos = 0; pos < utf8.size();)
        count += IsRussianTextChar(NextCodePoint(utf8, pos)) ? 0 : 1;
    return count;
}

size_t ForeignCharsAsCp1251(std::string_view bytes)
{
    size_t count = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        count += byte < 0x80 || IsRussianTextChar(kCp1251High[byte - 0x80]) ? 0 : 1;
    }
    return count;
}

} // namespace

std::string Utf8OrCp1251ToUtf8(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        return IsValidUtf8(bytes) ? std::string(bytes) : Cp1251ToUtf8(bytes);
    }
    if (!IsValidUtf8(bytes))
        return Cp1251ToUtf8(bytes);
    // Code page 1251 text can happen to form valid UTF-8 (upper-case letters followed by
    // "Ё", "№" or quotes); then the UTF-8 reading shows characters a Russian text would not
    // hold, and the reading with fewer of them wins (UTF-8 on a tie).
    if (ForeignCharsAsCp1251(bytes) < ForeignCharsAsUtf8(bytes))
        return Cp1251ToUtf8(bytes);
    return std::string(bytes);
}

std::string AnsiUpperCase(std::string_view text)
{
    return MapCase(text, ToUpper);
}

std::string AnsiLowerCase(std::string_view text)
{
    return MapCase(text, ToLower);
}

std::string UpperCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    return out;
}

std::string LowerCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return out;
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
    // Folded to upper case, as the original's case-insensitive comparisons did; Ё sorts
    // right after Е as in the Russian alphabet, not before А as its code point would.
    return CompareFolded(a, b, [](char32_t cp) -> char32_t {
        if (cp >= 0x110000)
            return 2 * cp;
        const char32_t upper = ToUpper(cp);
        return upper == 0x0401 ? 2 * 0x0415 + 1 : 2 * upper;
    });
}

bool SameText(std::string_view a, std::string_view b)
{
    return AnsiCompareText(a, b) == 0;
}

int AnsiCompareStr(std::string_view a, std::string_view b)
{
    return CompareFolded(a, b, [](char32_t cp) { return cp; });
}

int CompareTextAscii(std::string_view a, std::string_view b)
{
    return CompareCp1251Codes(a, b, true);
}

int CompareText(std::string_view a, std::string_view b)
{
    return CompareCp1251Codes(a, b, true);
}

int CompareStr(std::string_view a, std::string_view b)
{
    return CompareCp1251Codes(a, b, false);
}

int CompareCp1251(std::string_view a, std::string_view b)
{
    return Sign(CompareCp1251Codes(a, b, false));
}

size_t CharCount(std::string_view utf8)
{
    size_t count = 0;
    size_t pos = 0;
    while (pos < utf8.size()) {
        NextCodePoint(utf8, pos);
        ++count;
    }
    return count;
}

std::string CharLeft(std::string_view utf8, size_t n)
{
    // Every character takes a byte at the least: a text of no more bytes is whole.
    if (utf8.size() <= n)
        return std::string(utf8);
    size_t pos = 0;
    for (size_t i = 0; i < n && pos < utf8.size(); ++i)
        NextCodePoint(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

std::string CharCopy(std::string_view utf8, size_t start, size_t count)
{
    size_t pos = 0;
    for (size_t i = 1; i < start && pos < utf8.size(); ++i)
        NextCodePoint(utf8, pos);
    return CharLeft(utf8.substr(pos), count);
}

std::string Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

std::string TrimLeft(std::string_view text)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start]))
        ++start;
    return std::string(text.substr(start));
}

std::string TrimRight(std::string_view text)
{
    size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

std::string StringReplaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(text);
    std::string out;
    size_t pos = 0;
    while (true) {
        const size_t found = text.find(from, pos);
        if (found == std::string_view::npos)
            break;
        out.append(text.substr(pos, found - pos));
        out.append(to);
        pos = found + from.size();
    }
    out.append(text.substr(pos));
    return out;
}
