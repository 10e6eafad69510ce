#include "shared/media/MediaConversions.h"

#include <cmath>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"

namespace MediaConversions {

double DaysToSeconds(double days)
{
    return days < 0 ? 0 : days * 86400.0;
}

double SecondsToTime(double seconds)
{
    if (seconds < 0)
        seconds = 0;
    seconds = std::nearbyint(seconds * 10000.0) / 10000.0;
    const double days = std::trunc(seconds / 86400.0);
    if (days > 65535)
        throw ERangeError("Time value out of range");
    const double rest = seconds - days * 86400.0;
    const auto whole = static_cast<int>(std::trunc(rest));
    const int ms = static_cast<int>(std::trunc((rest - whole) * 1000.0));
    return days + EncodeTime(whole / 3600, (whole % 3600) / 60, whole % 60, ms);
}

namespace {

// The upper-case partner of a lower-case letter of the office's tables; 0 when none.
char32_t UpperPartner(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 32;
    if (c >= U'а' && c <= U'я')
        return c - 32;
    switch (c) {
    case U'ё': return U'Ё';
    case U'і': return U'І';
    case U'є': return U'Є';
    case U'ї': return U'Ї';
    case U'ґ': return U'Ґ';
    default: return 0;
    }
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string UpperCaseText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Every letter of the tables is one or two bytes long in UTF-8.
        if (b >= 0xC0 && b < 0xE0 && i + 1 < text.size()) {
            const char32_t c = char32_t((b & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            if (const char32_t upper = UpperPartner(c)) {
                AppendUtf8(out, upper);
                i += 2;
                continue;
            }
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (const char32_t upper = b < 0x80 ? UpperPartner(b) : 0)
            out += static_cast<char>(upper);
        else
            out += static_cast<char>(b);
        ++i;
    }
    return out;
}

}  // namespace MediaConversions
