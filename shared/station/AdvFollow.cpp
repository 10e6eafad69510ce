/*
 * Turns fill orders of advertising blocks into spot types and back, and supplies the names and
 * colours of the types. The order functions all rest on one table of decimal codes: GetFollowType
 * takes a code apart, while MoveFollow builds a new one and looks it up again. Names come from the
 * language object on each call. Colours sit in one table for the process, which is filled from the
 * ini file on first use and written back only by SaveAdvTypeColors.
 */
#include "shared/station/AdvFollow.h"

#include <array>
#include <filesystem>

#include "platform/rtl/IniFile.h"
#include "shared/ZMLanguage.h"
#include "shared/station/TablePaths.h"

namespace {

// The index is the order, so entries must keep their places. A leading type 0 is not visible in
// the number: 0123 is stored as 123.
constexpr std::array<int, AdvFollowCount> kFollowCodes = {
    123,  132,  213,  231,  312,  321,  1023, 1032, 1203, 1230, 1302, 1320,
    2013, 2031, 2103, 2130, 2301, 2310, 3012, 3021, 3102, 3120, 3201, 3210};

constexpr std::array<TColor, AdvRollTypeCount> kDefaultColors = {0xE0E0FF, 0xC0FFFF, 0xC0FFC0,
                                                                 0xFF8080};

struct TAdvTypeColors {
    std::array<TColor, AdvRollTypeCount> colors = kDefaultColors;
    bool loaded = false;
};

TAdvTypeColors& Colors()
{
    static TAdvTypeColors colors;
    return colors;
}

std::string ColorKey(int type)
{
    return "Type" + std::to_string(type);
}

std::string TypeName(const char* section, int type)
{
    // Keys count from 1, so type 0 is looked up as "1".
    return Lang ? Lang->GetSectionText(section, std::to_string(type + 1), "") : std::string();
}

}  // namespace

int FollowCode(int order)
{
    return order >= 0 && order < AdvFollowCount ? kFollowCodes[static_cast<size_t>(order)]
                                                : kFollowCodes[0];
}

TAdvRollType GetFollowType(int order, int position)
{
    if (position < 0 || position > 3)
        return artCommercial;
    int code = FollowCode(order);
    int type = 0;
    // Digits come off from the right, so turn 3 takes one step and turn 0 takes four. Order 9,
    // code 1230, turn 1: the steps give 0, 3, 2, and the type is 2. For a three-digit code the
    // fourth step yields the missing leading 0.
    for (int step = 0; step < 4 - position; ++step) {
        type = code % 10;
        code /= 10;
    }
    return static_cast<TAdvRollType>(type);
}

int FollowOfCode(int code)
{
    for (int order = 0; order < AdvFollowCount; ++order)
        if (kFollowCodes[static_cast<size_t>(order)] == code)
            return order;
    return -1;
}

int MoveFollow(int order, int from, int to)
{
    if (from == to || from < 0 || from > 3 || to < 0 || to > 3)
        return order;
    const int moved = GetFollowType(order, from);
    int code = 0;
    // The moved type goes in before turn "to" when moving left and after it when moving right,
    // because the skipped turn shifts the rest. Order 0 from 0 to 3 builds 1, 12, 123, 1230, which
    // is order 9; from 3 to 0 it builds 3, 30, 301, 3012, order 18.
    for (int i = 0; i < 4; ++i) {
        if (i == from)
            continue;
        if (to < from && i == to)
            code = code * 10 + moved;
        code = code * 10 + GetFollowType(order, i);
        if (from < to && i == to)
            code = code * 10 + moved;
    }
    const int found = FollowOfCode(code);
    return found >= 0 ? found : order;
}

std::string GetAdvTypeCaption(int type)
{
    return TypeName("AdvTC", type);
}

std::string GetAdvTypeShortName(int type)
{
    return TypeName("AdvTS", type);
}

std::string GetAdvTypeFullName(int type)
{
    return TypeName("AdvTF", type);
}

std::string FollowToText(int order, bool captions)
{
    std::string text;
    // Built from the last turn to the first by putting each name in front; the first turn gets no
    // hyphen. Empty names still leave the three hyphens.
    for (int turn = 3; turn >= 0; --turn) {
        const int type = GetFollowType(order, turn);
        const std::string name = captions ? GetAdvTypeCaption(type) : GetAdvTypeShortName(type);
        text = (turn > 0 ? "-" : "") + name + text;
    }
    return text;
}

// Reads the file on every call, so colours set but not saved are replaced. A missing key gives
// that type its default.
void LoadAdvTypeColors()
{
    TIniFile ini(DataBaseIniFile());
    TAdvTypeColors& table = Colors();
    for (int type = 0; type < AdvRollTypeCount; ++type)
        table.colors[static_cast<size_t>(type)] = ini.ReadInteger(
            "AdvBlockColor", ColorKey(type), kDefaultColors[static_cast<size_t>(type)]);
    table.loaded = true;
}

void SaveAdvTypeColors()
{
    TIniFile ini(DataBaseIniFile());
    ini.BeginUpdate();
    for (int type = 0; type < AdvRollTypeCount; ++type)
        ini.WriteInteger("AdvBlockColor", ColorKey(type),
                         Colors().colors[static_cast<size_t>(type)]);
    ini.EndUpdate();
}

TColor GetAdvTypeColor(int type)
{
    if (!Colors().loaded)
        LoadAdvTypeColors();
    // As unsigned, a negative type becomes a huge number, so one comparison rejects both sides of
    // the range.
    if (static_cast<unsigned>(type) >= AdvRollTypeCount)
        return clBtnFace;
    return Colors().colors[static_cast<size_t>(type)];
}

void SetAdvTypeColor(int type, TColor color)
{
    // Loading first matters: otherwise the next GetAdvTypeColor would load the file and overwrite
    // the colour set here.
    if (!Colors().loaded)
        LoadAdvTypeColors();
    if (static_cast<unsigned>(type) < AdvRollTypeCount)
        Colors().colors[static_cast<size_t>(type)] = color;
}

void ForgetAdvTypeColors()
{
    Colors() = TAdvTypeColors{};
}
