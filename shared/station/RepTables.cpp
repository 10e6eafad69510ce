/*
 * Works out report table paths from dates alone, without looking at the disk, so a returned path
 * need not exist. The single-date lookup is a range that starts and ends on the same date.
 */
#include "shared/station/RepTables.h"

#include "platform/rtl/Format.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"

std::vector<std::string> GetRepTableNames(int number, TDateTime startDate, TDateTime endDate)
{
    std::vector<std::string> names;
    if (number != kReportTable)
        return names;
    if (endDate < startDate)
        endDate = startDate;
    uint16_t year, month, day;
    DecodeDate(startDate, year, month, day);
    uint16_t endYear, endMonth, endDay;
    DecodeDate(endDate, endYear, endMonth, endDay);
    // Counting months rather than stepping dates keeps the loop exact whatever the days.
    const int last = endYear * 12 + (endMonth - 1);
    // November 2006 counts as 24082 and February 2007 as 24085, which gives four names across the
    // year's end.
    for (int current = year * 12 + (month - 1); current <= last; ++current) {
        const int y = current / 12;
        const int m = current % 12 + 1;
        names.push_back(JoinTableFolder(GetTableFolders().report,
                                        Format("Rep_%2.2d%2.2d.db", {y % 100, m})));
    }
    return names;
}

std::string GetRepTableName(int number, TDateTime date)
{
    std::vector<std::string> names = GetRepTableNames(number, date, date);
    // Other table numbers give an empty list, on which front() would be undefined.
    return names.empty() ? std::string() : names.front();
}
