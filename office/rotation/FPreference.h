#pragma once

// Preference templates (Preferences): named song filters made of groups (OR) of conditions
// (AND) on six song fields.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kPrefFieldCount = 6;
extern const std::array<const char*, kPrefFieldCount> PrefFieldCaptions;

struct TPrefRecord {
    int32_t Number = 0;
    int32_t Type = 1;
    bool Equal = true;
    std::string Value;
};

struct TPrefUse {
    std::string Hour;
    int Which = 1;  // 1 main, 2 alternative
    int Position = 0;
};

// The six value lists: artists, styles, moods, languages, sexes, tempos.
using TPrefValueLists = std::array<std::vector<std::string>, kPrefFieldCount>;
TPrefValueLists ReadPrefValueLists();

std::vector<std::string> ReadPrefTemplates();
std::vector<std::string> ReadPrefGroups(const std::string& pattern);
std::vector<TPrefRecord> ReadPrefConditions(const std::string& pattern, const std::string& group);
std::vector<TPrefUse> ReadPrefUses(const std::string& pattern);
// The caption of a condition's field, "???" for a field out of range.
std::string PrefFieldCaption(int type);
// True when two "=" conditions compare one field with different values.
bool PrefConflict(const std::vector<TPrefRecord>& conditions);
extern const char* const PrefConflictText;

// Writes the group's conditions, numbered 0..n-1, in place of its rows (one statement);
// rows without a template name go with it. An empty list deletes the group.
bool WritePref(const std::string& pattern, const std::string& group, std::vector<TPrefRecord>& conditions);
bool RenamePrefGroup(const std::string& pattern, const std::string& oldName, const std::string& newName);
// Refused while a music hour names it.
bool DeletePrefTemplate(const std::string& pattern);
// Name checks of a new template or group: false after the error.
bool CheckNewPrefTemplate(const std::string& name);
bool CheckNewPrefGroup(const std::string& pattern, const std::string& name);
bool MovePrefCondition(std::vector<TPrefRecord>& conditions, int from, int to);
