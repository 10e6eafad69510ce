/*
 * Checks the hashing from the bare key derivation up to whole stored values: published vectors,
 * salting, the empty password, the legacy scramble, malformed texts and the byte comparison.
 * Stored values are made with HashPassword or ScrambleText and handed to CheckPassword, so writing
 * and reading are tested against each other.
 */
#include "shared/ZMPassword.h"

#include <gtest/gtest.h>

#include "shared/Engine.h"

namespace {

std::string Hex(const std::string& bytes)
{
    return TextToHex(bytes);
}

// A low count keeps the tests quick. It is written into the hash, so CheckPassword repeats the
// same count.
constexpr uint32_t FastIterations = 10;

} // namespace

TEST(ZMPassword, Pbkdf2MatchesPublishedVectors)
{
    struct Case {
        const char* password;
        const char* salt;
        uint32_t iterations;
        size_t bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"пароль", "saltsaltsaltsalt", 3, 32, "83b6eb79ab8ed3796293a7778eab417efd21007ca84759ab1a29951d79861759"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.bytes)), c.hex) << c.password;
}

TEST(ZMPassword, HashIsSaltedAndChecksExactly)
{
    const std::string first = HashPassword("Secret", FastIterations);
    const std::string second = HashPassword("Secret", FastIterations);
    EXPECT_TRUE(IsPasswordHash(first));
    EXPECT_NE(first, second) << "every hash has its own salt";
    EXPECT_EQ(first.find("Secret"), std::string::npos);

    EXPECT_TRUE(CheckPassword("Secret", first).matches);
    EXPECT_TRUE(CheckPassword("Secret", second).matches);
    EXPECT_FALSE(CheckPassword("secret", first).matches) << "letter case counts";
    EXPECT_FALSE(CheckPassword("Secret ", first).matches);
    EXPECT_FALSE(CheckPassword("", first).matches);
    EXPECT_FALSE(CheckPassword("Secret", first).needsRehash);
}

TEST(ZMPassword, EmptyPasswordIsStoredEmpty)
{
    EXPECT_EQ(HashPassword(""), "");
    EXPECT_FALSE(PasswordIsSet(""));
}

TEST(ZMPassword, LegacyScrambleIsAcceptedAndAsksForTheHash)
{
    // The scramble must not begin with the hash prefix, else CheckPassword would parse it as a
    // hash.
    const std::string legacy = ScrambleText("Пароль1");
    ASSERT_FALSE(IsPasswordHash(legacy));
    const TPasswordCheck right = CheckPassword("Пароль1", legacy);
    EXPECT_TRUE(right.matches);
    EXPECT_TRUE(right.needsRehash);
    // A failed match must not ask for a rehash: the caller would then store the hash of the wrong
    // password.
    const TPasswordCheck wrong = CheckPassword("пароль1", legacy);
    EXPECT_FALSE(wrong.matches);
    EXPECT_FALSE(wrong.needsRehash);
}

TEST(ZMPassword, MalformedHashesNeverMatch)
{
    const std::string good = HashPassword("x", FastIterations);
    const std::string key = good.substr(good.rfind('$') + 1);
    // The scheme name has 13 characters, so the first '$' is at index 13 and the search from 14
    // finds the one after the count. With count 10 that is index 16; the salt runs from 17 to the
    // last '$'.
    const std::string salt = good.substr(good.find('$', 14) + 1, good.rfind('$') - good.find('$', 14) - 1);
    // Salt, key and count 10 fit the password "x", so a parser that read "10x" as 10 or ignored
    // "$extra" would report a match.
    const std::string bad[] = {
        "pbkdf2-sha256$",
        "pbkdf2-sha256$10$$" + key,
        "pbkdf2-sha256$0$" + salt + "$" + key,
        "pbkdf2-sha256$-1$" + salt + "$" + key,
        "pbkdf2-sha256$99999999999$" + salt + "$" + key,
        "pbkdf2-sha256$10x$" + salt + "$" + key,
        "pbkdf2-sha256$10$" + salt + "$" + key + "$extra",
        "pbkdf2-sha256$10$!!!$" + key,
    };
    for (const std::string& value : bad)
        EXPECT_FALSE(CheckPassword("x", value).matches) << value;
}

TEST(ZMPassword, ConstantTimeEqualsComparesWholeStrings)
{
    EXPECT_TRUE(ConstantTimeEquals("abc", "abc"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "abd"));
    EXPECT_FALSE(ConstantTimeEquals("abc", "ab"));
    EXPECT_TRUE(ConstantTimeEquals("", ""));
}
