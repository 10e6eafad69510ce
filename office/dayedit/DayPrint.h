#pragma once

// The printout of the working day, without its window: the hidden grid of one header row per
// hour followed by the hour's elements with their net lengths and start and stop times
// within the hour, and its three outputs: a fixed-width text file, an HTML page and a
// workbook from the template "PlayList", the last two through the report services.

#include <filesystem>
#include <string>
#include <vector>

#include "office/reports/ReportGrid.h"
#include "platform/rtl/DateTime.h"

struct TDayPrintGrid {
    TReportGrid Grid;
    // Per grid row: -1 an hour's header row, -2 the title row, else the element's kind.
    std::vector<int> Kinds;
};

// The element rows of the day in EditList (marker and rows before the hours left out), by
// hour and number. The HTML form has a title row and lengths in minutes:seconds, the others
// in minutes:seconds.tenths.
TDayPrintGrid FillDayPrintGrid(TDateTime date, bool html);

// The lines of the text file (without line ends); the category column only when asked.
std::vector<std::string> DayPrintTextLines(TDateTime date, const TReportGrid& grid,
                                           bool withCategory);
// Writes the lines in the 8-bit code page, each ended by CR LF; false when the file could
// not be written.
bool WriteDayPrintText(const std::filesystem::path& file, const std::vector<std::string>& lines);

// The HTML report "PlayList"; false (after "Плейлист отсутствует!") for an empty day.
bool HTML_OutPlaylist(TDateTime date);
// The workbook from the template "PlayList"; false when the template is missing.
bool Excel_OutPlaylist(TDateTime date);
