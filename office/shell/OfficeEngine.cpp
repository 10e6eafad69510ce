/*
 * Converts levels to amplitudes, names weekdays and codes the remote-control password. Scrambling
 * goes from UTF-8 to code page 1251, through the XOR, to hexadecimal; unscrambling runs the same
 * steps backwards and gives the password back when the key word is the same.
 */
#include "office/shell/OfficeEngine.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"

namespace {

constexpr std::string_view kEmptyKeyReplacement = "Z";

} // namespace

int DbToLevel(double levelDb, bool eightBit)
{
    // For -6 dB and 16 bits: 10^-0.3 is about 0.50119, times 32768 is 16422.9, cut to 16422.
    const double amplitude = std::trunc(Exp10(levelDb / 20) * (eightBit ? 128.0 : 32768.0));
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(amplitude >= std::numeric_limits<int32_t>::min() && amplitude <= std::numeric_limits<int32_t>::max()))
        throw ERangeError("Range check error: level out of range");
    return static_cast<int>(amplitude);
}

std::string WeekdayText(TDateTime date, bool shortName)
{
    return FormatDateTime(shortName ? "ddd" : "dddd", date);
}

std::string XorWithKey(std::string_view text, std::string_view key)
{
    if (key.empty())
        key = kEmptyKeyReplacement;
    std::string result(text);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = static_cast<char>(static_cast<uint8_t>(result[i]) ^ static_cast<uint8_t>(key[i % key.size()]));
    return result;
}

std::string HexToText(std::string_view hex)
{
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    // Stops when no full pair is left: "41424" is read at 0 and 2, and the last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
    return bytes;
}

std::string RemoteKeyWord()
{
    const std::filesystem::path ini =
        ProductIniPath.empty() ? ProgramFolder() / "Zelmora.ini" : std::filesystem::path(ProductIniPath);
    TIniFile product(ini);
    const std::string word = product.ReadString("Remote", "KeyWord", "");
    return word.empty() ? std::string(DefaultRemoteKeyWord) : word;
}

std::string ScrambleRemotePassword(std::string_view password, std::string_view keyWord)
{
    // The XOR can give unprintable bytes, hence the hexadecimal digits.
    return TextToHex(XorWithKey(Utf8ToCp1251(password), Utf8ToCp1251(keyWord)));
}

std::string UnscrambleRemotePassword(std::string_view stored, std::string_view keyWord)
{
    return Cp1251ToUtf8(XorWithKey(HexToText(stored), Utf8ToCp1251(keyWord)));
}
