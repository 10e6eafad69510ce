#pragma once

// What every minilist window shares: the minilist types, the element key with its mode, the
// special-mode mask, the tables of minilists and the rules on what is deleted together.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "shared/station/TablePaths.h"

// FTypeBlock of BlockParm.
enum TMinilistType : int {
    mtRegular = 0,    // weekly
    mtBroadcast = 1,  // weekly, skipped on air while relaying
    mtManual = 2,     // no placements
    mtAnnounce = 3,   // dated placements
    mtAdvert = 4,     // played with advertising blocks whose templates name it
    mtLiner = 5,      // weekly; never created in the office
};

// The mode offsets of the element key FKey: bits 0 to 5 the element type, bits 6 and 7 the mode.
inline constexpr int kKeyRandom = 64;
inline constexpr int kKeySchedule = 128;
inline int KeyElementType(int key)
{
    return key & 63;
}
inline int KeyMode(int key)
{
    return (key >> 6) & 3;
}

// Weekly lists are placed by weekday and time; dated lists (announcements) by date and time.
bool IsWeeklyMinilist(int type);
// True when the change from the old to the new type keeps placements and schedules.
bool TypeChangeKeepsPlacements(int oldType, int newType);

// The short caption of a type as the lists show it; `unknown` for a type outside 0..5. The
// liner type has a caption only where `withLiner` is set (the clean-up window).
std::string MinilistTypeCaption(int type, bool withLiner, std::string_view unknown);
// The five long texts of the parameters dialog's type list, item index = type.
extern const std::array<std::string_view, 5> MinilistTypeTexts;
// The Russian caption of an element type a minilist may hold, "???" for others.
std::string ElementTypeCaption(int type);
// "Строго", "Случайно", "Расписание" by the key's mode; "???" for mode 3.
std::string ElementModeCaption(int key);

// The six special broadcast modes of FDenied, in bit order.
struct TSpecialMode {
    std::string_view Caption;
    int32_t Color;  // Windows colour value
};
extern const std::array<TSpecialMode, 6> SpecialModes;

// Stored dates of a list's period: an unset start is 01.01.2001; an end below the threshold
// is 31.12.2099 (the windows differ: below 1, below 06.12.1999, before 01.01.2000).
inline constexpr double kUnsetEndBefore = 36500;  // 06.12.1999
inline constexpr double kNeverEnds = 73050;       // 31.12.2099
TDateTime MinilistActiveFrom(double stored);
TDateTime MinilistActiveTo(double stored, double unsetBelow = kUnsetEndBefore);

// A stored time (day fraction) in whole milliseconds, as the tables compare times.
inline int64_t TimeMs(double time)
{
    return static_cast<int64_t>(std::llround(time * 86400000.0));
}

// Index of the entry whose Name is exactly `name` in entries sorted by name in the tables'
// order (code page 1251), −1 when none.
template <typename Entry>
int SearchByName(const std::vector<Entry>& entries, const std::string& name)
{
    const auto it = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const Entry& e, const std::string& n) { return CompareCp1251(e.Name, n) < 0; });
    return it != entries.end() && it->Name == name ? static_cast<int>(it - entries.begin()) : -1;
}

// Table file paths of the minilist tables and of the tables they refer to.
std::string BlockParmTable();
std::string SetBlockTable();
std::string BlocksTable();
std::string BlocksTimeTable();
std::string BlockShedTable();
std::string AdvShapeTable();
// Where a list of the type is placed: the advertising block templates name a list attached to
// them (type 4), the placements table BlocksTable every other.
std::string PlacementTable(int type);

// Sets FAnn and FAnn2 of the advertising block templates that name the list to empty.
void ClearAdvShapeReferences(const std::string& name);
// Deletes a minilist with all that belongs to it: its schedule rows, its content, its
// parameter row, and then its placements, or for a list attached to advertising blocks the
// templates' references to it.
void DeleteMinilist(const std::string& name);
// What a change of type the old type cannot keep deletes: the schedule rows and then the
// placements (or the advertising references when the old type is 4). The content stays.
void DeletePlacementsForTypeChange(const std::string& name, int oldType);
