#pragma once

// Reading the studio's air log for a report: the monthly report tables of a date range and
// their rows under the report's condition, month by month in ascending order.
//
// Two faults of the older reports are mended here: a range entered with its dates reversed
// reads every month between them (it used to read only the first date's month and lose the
// rest), and a table that exists but cannot be read stops the report with the engine's
// error naming the table instead of yielding a partial report.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/station/ReportCodes.h"

// The report tables' rows carry the studio's report codes; the reports caption the codes up to
// the last one below.
inline constexpr int kLastCaptionedReportCode = rtSourceStop;

// The report rows keep the first 48 characters of an artist in tables the studio wrote
// before it kept the whole name; the reports match such rows by that much of the name.
inline constexpr size_t kOldReportArtistLength = 48;

// One row of a monthly report table.
struct TRepRow {
    TDateTime Date = 0;
    TDateTime Time = 0;  // day fraction
    int Type = 0;
    double Size = 0;  // played length, seconds
    std::string Name;
    std::string Artist;
    std::string Album;
    std::string Category;
    std::string Style;
    std::string Mood;
    std::string Sex;
    std::string Language;
};

// The date range of a report and its day window.
struct TRepRange {
    TDateTime DateFrom = 0;  // as entered
    TDateTime DateTo = 0;
    bool UseTime = false;
    TDateTime TimeStart = 0;
    TDateTime TimeEnd = 0;
    // The music reports order the two times; the general report takes them as entered.
    bool OrderTimes = true;

    TDateTime FirstDay() const { return DateFrom < DateTo ? DateFrom : DateTo; }
    TDateTime LastDay() const { return DateFrom < DateTo ? DateTo : DateFrom; }
};

// The report-table paths of every month from the earlier to the later date, ascending.
std::vector<std::string> ReportTableNames(const TRepRange& range);

// A query parameter of a report's own condition.
struct TRepParam {
    std::string name;
    std::string text;
};

// Reads, from each existing monthly table of the range in order, the rows that meet the
// range condition, the kind list (empty: every kind), the further condition `where` (SQL
// with :parameters, may be empty) and the order (SQL, may be empty). `table` is told the
// table's number and the count before its rows. Missing tables are skipped and noted
// (TakeMissingReportTables).
void ReadReportRows(const TRepRange& range, const std::vector<int>& kinds, const std::string& where,
                    const std::vector<TRepParam>& params, const std::string& order,
                    const std::function<void(const TRepRow&)>& row,
                    const std::function<void(int table, int count)>& table = {});

// The report tables that readings found missing since the last call: their file names
// ("Rep_2305.db"), each once, in the order met. A report tells the user of them, so that a
// month without its table is not taken for a month without air.
std::vector<std::string> TakeMissingReportTables();
