/*
 * Turns an access password into a salted PBKDF2 text and checks a typed password against a stored
 * value. HashPassword draws a salt, derives the key and joins the scheme, count, salt and key with
 * '$'. CheckPassword goes the other way: the prefix picks the branch, ParseHash splits the text,
 * and the key is derived again from the stored salt and count before ConstantTimeEquals compares.
 * A value without the prefix is unscrambled and compared as plain text.
 */
#include "shared/ZMPassword.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include "shared/Engine.h"

namespace {

constexpr std::string_view HashScheme = "pbkdf2-sha256";
constexpr size_t SaltBytes = 16;
constexpr size_t KeyBytes = 32;
// A stored hash naming an absurd count would freeze the prompt; such a value is refused.
constexpr uint32_t MaxIterations = 10'000'000;

QByteArray Bytes(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBase64(std::string_view bytes)
{
    return Bytes(bytes).toBase64().toStdString();
}

bool FromBase64(std::string_view text, std::string& bytes)
{
    // Without the abort flag Qt skips characters outside the alphabet, and a damaged value would
    // still decode to some bytes.
    auto decoded = QByteArray::fromBase64Encoding(Bytes(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    bytes.assign(decoded.decoded.constData(), static_cast<size_t>(decoded.decoded.size()));
    return true;
}

struct ParsedHash {
    uint32_t iterations = 0;
    std::string salt;
    std::string key;
};

// On false, parsed may be partly filled and must not be used.
bool ParseHash(std::string_view stored, ParsedHash& parsed)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = stored.find('$', start);
        // Empty pieces are kept, so "$10$$" still gives an empty salt part, which the last test
        // refuses; text after a further '$' makes a fifth part and fails the count.
        parts.push_back(stored.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != HashScheme)
        return false;
    // from_chars stops at the first character that is no digit: "10x" yields 10 with ptr at the
    // 'x', so ptr has to reach the end of the part as well. A minus sign or a number too large for
    // 32 bits is reported in ec.
    const auto [ptr, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), parsed.iterations);
    if (ec != std::errc() || ptr != parts[1].data() + parts[1].size() || parsed.iterations == 0 ||
        parsed.iterations > MaxIterations)
        return false;
    return FromBase64(parts[2], parsed.salt) && FromBase64(parts[3], parsed.key) && !parsed.salt.empty() &&
           !parsed.key.empty();
}

} // namespace

std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, uint32_t iterations,
                             size_t keyBytes)
{
    std::string derived(keyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(keyBytes),
                          reinterpret_cast<unsigned char*>(derived.data())) != 1)
        throw std::runtime_error("the password hash could not be derived");
    return derived;
}

bool ConstantTimeEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differing bits pile up in diff: "abc" against "abd" adds 0, 0 and 7.
    for (size_t i = 0; i < a.size(); ++i)
        diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i])));
    return diff == 0;
}

std::string HashPassword(std::string_view password, uint32_t iterations)
{
    if (password.empty())
        return {};
    std::string salt(SaltBytes, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& c : salt)
        c = static_cast<char>(random->bounded(256));
    const std::string key = Pbkdf2HmacSha256(password, salt, iterations, KeyBytes);
    return std::string(HashScheme) + "$" + std::to_string(iterations) + "$" + ToBase64(salt) + "$" + ToBase64(key);
}

bool IsPasswordHash(std::string_view stored)
{
    // The '$' belongs to the prefix, so a longer scheme name does not pass; a shorter stored text
    // just gives a shorter piece.
    return stored.substr(0, HashScheme.size() + 1) == std::string(HashScheme) + "$";
}

TPasswordCheck CheckPassword(std::string_view typed, std::string_view stored)
{
    TPasswordCheck check;
    if (IsPasswordHash(stored)) {
        ParsedHash parsed;
        // A damaged hash ends here and never falls through to the legacy comparison.
        if (!ParseHash(stored, parsed))
            return check;
        const std::string key = Pbkdf2HmacSha256(typed, parsed.salt, parsed.iterations, parsed.key.size());
        check.matches = ConstantTimeEquals(key, parsed.key);
        return check;
    }
    // The legacy scramble is reversible: compare the plain texts, still without an early exit.
    check.matches = ConstantTimeEquals(UnscrambleText(stored), typed);
    check.needsRehash = check.matches;
    return check;
}
