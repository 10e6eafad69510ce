#pragma once

// The tables of the advertising windows, named by their catalogue names, and the small
// statements the windows share. Every value a user typed goes in as a parameter.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaConversions.h"

inline constexpr std::string_view tnAdvNet = "AdvNet";
inline constexpr std::string_view tnAdvBlock = "AdvBlock";
inline constexpr std::string_view tnAdvStore = "AdvStore";
inline constexpr std::string_view tnAdvRoll = "AdvRoll";
inline constexpr std::string_view tnAdvClient = "AdvClient";
inline constexpr std::string_view tnAdvCost = "AdvCost";
inline constexpr std::string_view tnAdvAgent = "AdvAgent";
inline constexpr std::string_view tnAdvOrder = "AdvOrder";
inline constexpr std::string_view tnAdvAddHard = "AdvAddHard";
inline constexpr std::string_view tnDefaultFader = "DefaultFader";

// The catalogue number of a table named by its catalogue name; an unknown name is an error
// (EDatabaseError).
int AdvTableNumber(std::string_view catalogueName);
// The table's file path (database folder, name, ".db"), found by its catalogue name; an
// unknown name is an error (EDatabaseError).
std::string AdvTablePath(std::string_view catalogueName);
// The same in double quotes, as statements write it after FROM, INTO and UPDATE.
std::string AdvTable(std::string_view catalogueName);

// The client under whose name the station's own advertising is booked.
inline constexpr const char* OwnAdvertisingClient = "Своя реклама";

// The distinct non-empty values of one column of a table, ordered by it.
std::vector<std::string> DistinctValues(std::string_view table, const std::string& column);

// Spot times: a Time column's value (a day fraction) in whole milliseconds as seconds (back
// with SecondsToTime of the media conversions).
double TimeToSeconds(TDateTime time);
// Seconds rounded to a tenth (halves to even, from whole milliseconds), as spot lengths show.
double RoundToTenth(double seconds);
// Seconds rounded to half a second.
double RoundToHalf(double seconds);
// Minutes, seconds and tenths: "%2.2d:%2.2d.%1.1d".
std::string SecondsToText(double seconds);

// The file of a spot path (relative to the advertising folder, beginning with "\") on disk.
std::string SpotFileOnDisk(const std::string& advFolder, std::string_view path);
