#pragma once

// Protection templates (Protect): repeat rules by code, the cut-off, not-after rules and,
// under the common set alone, the related-artist pairs.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/station/StationCodes.h"

inline constexpr int kProtectCodes = pcSongWeekday + 1;
inline constexpr int kCutOffIndex = 12;
extern const std::array<const char*, kProtectCodes + 1> ProtectRowCaptions;
extern const std::array<const char*, 6> ProtectOthKinds;

struct TProtectOth {
    int32_t Kind = pcNotAfterArtist;
    int32_t Depth = 0;
    int32_t Penalty = 0;
    std::string Parm1;
    std::string Parm2;
};

struct TProtectPair {
    std::string First;
    std::string Second;
};

struct TProtect {
    std::string Name;
    std::array<int32_t, kProtectCodes + 1> Values{};
    std::array<int32_t, kProtectCodes + 1> Penalties{};
    std::vector<TProtectOth> Others;
    std::vector<TProtectPair> Pairs;
};

// Rows without a template name become "Default".
void RenameUnnamedProtect();
// The template names in name order; the common set is created first when it is missing.
std::vector<std::string> ViewNameProtect();
// The template's rules; the pairs sorted by first, then second name, byte-wise.
TProtect ReadProtect(const std::string& name);
// Rewrites one part of the template: 0 repeat rules and cut-off, 1 not-after rules, 2 pairs.
bool StoreProtect(const TProtect& protect, int part);
// The template changes of the editor; they tell the user why they refuse and return false.
bool AddProtectTemplate(const std::string& answer, std::string& created);
bool DeleteProtectTemplate(const std::string& name);
// Drops not-after rules without a kind or without both values, pairs without both names.
void CleanProtectOthers(std::vector<TProtectOth>& others);
void CleanProtectPairs(std::vector<TProtectPair>& pairs);
