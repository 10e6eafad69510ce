#pragma once

// The short lists of values that describe a song (category, style, mood, language, sex,
// day part, tempo): rows of UseStyle by FType and, for day parts, rows of DayPart with the
// reserved day part "*" (every hour of every weekday).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shared/station/StationCodes.h"

inline constexpr const char* ReservedDayPart = "*";
inline constexpr int32_t AllHours = 16777215;

using TAttributeLists = std::array<std::vector<std::string>, UseStyleTypeCount>;
// Kept for the whole run; rebuilt by LoadAttributeLists.
extern TAttributeLists AttributeLists;

// Reads UseStyle (ordered by FType, FName) and DayPart (by FName) into AttributeLists;
// an empty DayPart first gets the reserved day part.
void LoadAttributeLists();

// The day part editor lives with the rotation rules, a folder above the library: the program
// hands it in. EditDayPart opens it on a day part (nothing happens before it is handed in).
void SetDayPartEditor(std::function<void(const std::string& name)> editor);
void EditDayPart(const std::string& name);

// The BaseSong column a song attribute type is stored in ("" for categories' own column).
const char* AttributeColumn(int type);
// The word of a type in "Укажите наименование нового ..." prompts.
const char* AttributeWord(int type);

enum class TAttributeChange { Done, Empty, Exists, InUse, Reserved };
// Adds a value of a type (not categories): trimmed; an empty name does nothing, a name
// already in the type's list (exact) is refused. Reloads the lists.
TAttributeChange AddAttributeValue(int type, const std::string& name);
// The number of BaseSong rows whose column holds the value.
int CountSongsWithAttribute(int type, const std::string& value);
// Deletes the value's row (after the caller asked); refuses "*" and values in use
// (`usedBy` then holds the count). Reloads the lists.
TAttributeChange DeleteAttributeValue(int type, const std::string& value, int& usedBy);

// Slipping defaults of a category: plays and days from its UseStyle row, 50 and 50 without one.
std::pair<int, int> CategorySlipDefaults(const std::string& category);
// Colours of the categories (FName, FColor of UseStyle rows with FType 0).
std::vector<std::pair<std::string, int32_t>> ReadCategoryColors();
