#pragma once

// The codes the station's tables store in their kind and type columns, named once for both
// programs. The element kinds (FType of the playlists and element tables) are TElementType
// in shared/media/MediaFileRec.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Slot kinds: FType of FormatHour.
enum TSlotKind : uint8_t {
    skCategory = 0,   // a song of a normal category
    skJingle = 1,     // a jingle of a group
    skBlock = 2,      // an advertising block or a minilist
    skCombined = 11,  // a song of a combined category
    skFloating = 12,  // a song of a floating category
    skUnknown = 255,  // a stored kind that names none of the above
};

// Block kinds of a block slot: FTypeParm of FormatHour, also the path of the command element
// a block slot becomes. Slots of other kinds store bkNone.
enum TBlockKind : int {
    bkNone = -1,
    bkAdvertising = 0,  // "Рекламный блок"
    bkMinilist = 1,     // "Минилист"
};

// Kinds of UseStyle rows (its FType): the song attribute lists, then the two kinds of
// categories made of other categories. Day parts live in DayPart and have no rows here.
enum TUseStyleType : int {
    usCategory,
    usStyle,
    usMood,
    usLanguage,
    usSex,
    usDayPart,
    usTempo,
    UseStyleTypeCount,
    usCombined = skCombined,  // combined category
    usFloating = skFloating,  // floating category
};

// Kinds of music hour: FType of Hour.
enum THourType : int {
    htRelay = 0,      // relay hour; a new hour is one
    htBroadcast = 1,  // the station's own broadcast
    htNoClock = 255,  // the studio's: no music hour or no Hour row for the hour
};
// The letter the studio shows and sends for an hour type: "R" relay, "B" own broadcast, "X"
// none.
constexpr const char* HourTypeLetter(int type)
{
    return type == htRelay ? "R" : type == htBroadcast ? "B" : "X";
}

// The minilist type (FTypeBlock of BlockParm) a music hour may start with: "Анонс".
inline constexpr int kAnnounceMinilistType = 3;

// Rule codes of the protection templates: FType of Protect.
enum TProtectCode : int {
    pcMarker = -1,  // the row that keeps an empty template; no rule
    // Repetitions within a number of list positions.
    pcArtist = 0,
    pcStyle = 1,
    pcMood = 2,
    pcLanguage = 3,
    pcSex = 4,
    pcTempo = 5,
    pcTitle = 6,
    // Repetitions in the past days' (weeks') playlists.
    pcSongInHour = 7,
    pcArtistInHour = 8,
    pcSongNeighbourHours = 9,
    pcSongDayTime = 10,
    pcSongWeekday = 11,
    // Not-after rules: an attribute value not within positions of another value.
    pcNotAfterArtist = 20,
    pcNotAfterStyle = 21,
    pcNotAfterMood = 22,
    pcNotAfterLanguage = 23,
    pcNotAfterSex = 24,
    pcNotAfterTempo = 25,
    pcArtistPair = 100,  // a related-artist pair (the common set's)
    pcCutOff = 255,      // the template's penalty cut-off
};

constexpr bool IsPositionRule(int code)
{
    return code >= pcArtist && code <= pcTitle;
}
constexpr bool IsHistoryRule(int code)
{
    return code >= pcSongInHour && code <= pcSongWeekday;
}
constexpr bool IsNotAfterRule(int code)
{
    return code >= pcNotAfterArtist && code <= pcNotAfterTempo;
}

// FDayOfWeek of a WeekAir row that names a date (FDate) instead of a weekday 0..6.
inline constexpr int kDatedDayOfWeek = 7;

// Reserved day numbers: the standby list is kept under 31.12.2099 and special mode k (1..5)
// k days before it, so the reserved days are 26.12.2099 .. 31.12.2099.
inline constexpr int kStandbyDay = 73050;
inline constexpr int kSpecialModeCount = 5;
inline constexpr int kFirstReservedDay = kStandbyDay - kSpecialModeCount;
// The day of special mode 1..5; the standby list's day for 0.
constexpr int SpecialModeDay(int mode)
{
    return kStandbyDay - mode;
}
constexpr bool IsReservedDay(double day)
{
    return day >= kFirstReservedDay && day <= kStandbyDay;
}
// The captions of the reserved days' lists: the standby list (0) and special modes 1..5.
inline constexpr std::array<std::string_view, kSpecialModeCount + 1> kReservedListNames = {
    "Дежурный", "Траурный", "День памяти", "Региональный", "Праздничный", "Религиозный"};
// The caption of a reserved day's list.
constexpr std::string_view ReservedListName(int day)
{
    return kReservedListNames[static_cast<size_t>(kStandbyDay - day)];
}

// Mute modes of the on-air list.
enum TMuteMode : int {
    mmNone = 0,       // not muted
    mmUntilNext = 1,  // muted until an element that is not an effect starts
    mmMuted = 2,      // muted until unmuted
};
