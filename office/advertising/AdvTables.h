#pragma once

// The files of the advertising windows' tables and the small statements and conversions the
// windows share. Every value a user typed goes in as a parameter.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/StationTables.h"

// The table's file path (database folder, name, ".db").
std::string AdvTablePath(TStationTable table);
// The same in double quotes, as statements write it after FROM, INTO and UPDATE.
std::string AdvTable(TStationTable table);

// The client under whose name the station's own advertising is booked.
inline constexpr const char* OwnAdvertisingClient = "Своя реклама";

// The distinct non-empty values of one column of a table, ordered by it.
std::vector<std::string> DistinctValues(TStationTable table, const std::string& column);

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
