#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The access passwords of a station (the office's start and settings passwords, read by the
// studio too) are kept in the station ini as a salted slow hash:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>"
// PBKDF2-HMAC-SHA256 with a random 16-byte salt per password and a 32-byte key. An empty
// password is stored as an empty value (no password asked).
//
// Older settings hold the password scrambled (ScrambleText of the utilities). Such a value is
// still accepted; the caller is told to store the hash in its place, so it is read only once.

// Iterations of new hashes: slow enough to make guessing expensive, fast enough for a prompt.
inline constexpr uint32_t DefaultPasswordIterations = 200000;

// The stored form of a password; empty for an empty password.
std::string HashPassword(std::string_view password, uint32_t iterations = DefaultPasswordIterations);

// True when the stored value is a hash of this unit's form (not a legacy scramble).
bool IsPasswordHash(std::string_view stored);

struct TPasswordCheck {
    bool matches = false;
    // The stored value was the legacy scramble: store HashPassword of the typed password in
    // its place.
    bool needsRehash = false;
};

// Compares the typed password with the stored value (letter case counts). Hash values are
// compared in constant time; a malformed hash never matches.
TPasswordCheck CheckPassword(std::string_view typed, std::string_view stored);

// True when the stored value asks for a password at all.
inline bool PasswordIsSet(std::string_view stored) { return !stored.empty(); }

// PBKDF2-HMAC-SHA256 (RFC 8018); exposed for its test vectors.
std::string Pbkdf2HmacSha256(std::string_view password, std::string_view salt, uint32_t iterations,
                             size_t keyBytes);
// Equality of two byte strings in time that depends only on their lengths.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
