/*
 * Builds the quoted table names that SQL statements need, and converts spot times between day
 * fractions, seconds and text. The conversions step through whole milliseconds or tenths, so
 * binary fractions do not leak into the result.
 */
#include "office/advertising/AdvTables.h"

#include <cmath>
#include <vector>

#include "platform/db/sql/DB.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StoredPath.h"
#include "shared/station/TablePaths.h"

std::string AdvTablePath(TStationTable table)
{
    return GetTablePath(table);
}

std::string AdvTable(TStationTable table)
{
    return "\"" + AdvTablePath(table) + "\"";
}

// The column name is joined into the statement as it stands, so it must come from code and not
// from typed text.
std::vector<std::string> DistinctValues(TStationTable table, const std::string& column)
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT " + column + " FROM " + AdvTable(table) + " ORDER BY " + column);
    q.Open();
    std::vector<std::string> values;
    for (; !q.Eof(); q.Next()) {
        std::string value = q.Fields(0).AsString();
        if (!value.empty())
            values.push_back(std::move(value));
    }
    return values;
}

double TimeToSeconds(TDateTime time)
{
    return std::round(time * 86400000.0) / 1000.0;
}

// With the default rounding mode 0.25 s becomes 2.5 tenths and then 0.2, while 0.35 s becomes 0.4.
double RoundToTenth(double seconds)
{
    const double ms = std::round(seconds * 1000.0);
    return std::nearbyint(ms / 100.0) / 10.0;
}

double RoundToHalf(double seconds)
{
    return std::nearbyint(seconds * 2.0) / 2.0;
}

// Splitting a whole count of tenths carries correctly: 59.96 s is 600 tenths and gives 01:00.0,
// not 00:60.0.
std::string SecondsToText(double seconds)
{
    const int64_t tenths = static_cast<int64_t>(std::nearbyint(RoundToTenth(seconds) * 10.0));
    return Format("%2.2d:%2.2d.%1.1d",
                  {static_cast<int>(tenths / 600), static_cast<int>(tenths / 10 % 60),
                   static_cast<int>(tenths % 10)});
}

std::string SpotFileOnDisk(const std::string& advFolder, std::string_view path)
{
    return ResolveStoredPath(path, advFolder).string();
}
