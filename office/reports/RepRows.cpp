/*
 * Runs one report query against each monthly table of a date range and hands the rows to a
 * callback. The SQL condition is built once, then the tables are visited in the order
 * GetRepTableNames lists them, each with its own query, so a requested sort order holds within a
 * month and not across months. Tables absent from disk collect in one list shared by all readings,
 * which keeps growing until TakeMissingReportTables empties it.
 */
#include "office/reports/RepRows.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/RepTables.h"

namespace {

std::vector<std::string>& MissingTables()
{
    static std::vector<std::string> missing;
    return missing;
}

void NoteMissingTable(const std::string& path)
{
    std::string name = std::filesystem::path(path).filename().string();
    std::vector<std::string>& missing = MissingTables();
    // Searching the vector drops repeats while keeping the order in which the tables were met.
    if (std::find(missing.begin(), missing.end(), name) == missing.end())
        missing.push_back(std::move(name));
}

}  // namespace

std::vector<std::string> TakeMissingReportTables()
{
    // The exchange leaves an empty list behind, so a second call straight after returns nothing.
    return std::exchange(MissingTables(), {});
}

std::vector<std::string> ReportTableNames(const TRepRange& range)
{
    return GetRepTableNames(kReportTable, range.FirstDay(), range.LastDay());
}

void ReadReportRows(const TRepRange& range, const std::vector<int>& kinds, const std::string& where,
                    const std::vector<TRepParam>& params, const std::string& order,
                    const std::function<void(const TRepRow&)>& row,
                    const std::function<void(int table, int count)>& table)
{
    std::string condition = "WHERE (FDate >= :DateFirst AND FDate <= :DateLast)";
    // The window applies to each day by itself: 08:00 to 10:00 over three days takes two hours
    // from each, not one span.
    if (range.UseTime)
        condition += " AND (FTime >= :TimeFirst AND FTime <= :TimeLast)";
    // Kinds 4 and 12 add " AND FType IN (4,12)"; an empty list adds no clause and so lets every
    // kind through.
    if (!kinds.empty()) {
        condition += " AND FType IN (";
        for (size_t i = 0; i < kinds.size(); ++i)
            condition += (i ? "," : "") + std::to_string(kinds[i]);
        condition += ")";
    }
    // The parentheses keep an OR inside the caller's condition from escaping the date bounds.
    if (!where.empty())
        condition += " AND (" + where + ")";
    TDateTime timeFirst = range.TimeStart;
    TDateTime timeLast = range.TimeEnd;
    if (range.OrderTimes && timeFirst > timeLast)
        std::swap(timeFirst, timeLast);

    const std::vector<std::string> tables = ReportTableNames(range);
    for (size_t index = 0; index < tables.size(); ++index) {
        // Called before the file check, so missing tables count too: three tables give (0, 3), (1,
        // 3), (2, 3).
        if (table)
            table(static_cast<int>(index), static_cast<int>(tables.size()));
        std::error_code error;
        if (!std::filesystem::is_regular_file(ResolveStoredPath(tables[index]), error)) {
            NoteMissingTable(tables[index]);
            continue;
        }
        TQuery query;
        query.UniDirectional = true;
        // The column order is fixed by the field numbers 0 to 11 read below; change both together.
        query.SQL.Add(
            "SELECT FDate, FTime, FType, FSize, FName, FArtist, FAlbum, FCategory, FStyle, FMood, "
            "FSex, "
            "FLanguage FROM \"" +
            tables[index] + "\"");
        query.SQL.Add(condition);
        if (!order.empty())
            query.SQL.Add("ORDER BY " + order);
        query.ParamByName("DateFirst").SetAsDate(range.FirstDay());
        query.ParamByName("DateLast").SetAsDate(range.LastDay());
        if (range.UseTime) {
            query.ParamByName("TimeFirst").SetAsTime(timeFirst);
            query.ParamByName("TimeLast").SetAsTime(timeLast);
        }
        for (const TRepParam& param : params)
            query.ParamByName(param.name).SetAsString(param.text);
        query.Open();
        TField* fields[12];
        for (int i = 0; i < 12; ++i)
            fields[i] = &query.Fields(i);
        // One row object is refilled for every record, so a callback must copy whatever it keeps.
        TRepRow current;
        for (query.First(); !query.Eof(); query.Next()) {
            current.Date = fields[0]->AsDateTime();
            current.Time = fields[1]->AsDateTime();
            current.Type = fields[2]->AsInteger();
            current.Size = fields[3]->AsFloat();
            current.Name = fields[4]->AsString();
            current.Artist = fields[5]->AsString();
            current.Album = fields[6]->AsString();
            current.Category = fields[7]->AsString();
            current.Style = fields[8]->AsString();
            current.Mood = fields[9]->AsString();
            current.Sex = fields[10]->AsString();
            current.Language = fields[11]->AsString();
            row(current);
        }
        query.Close();
    }
}
