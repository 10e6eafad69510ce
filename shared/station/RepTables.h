#pragma once

// The monthly report tables: one file a month in the reports folder, named "Rep_" plus the
// two-digit year and month ("Rep_0703.db" for March 2007).

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

// For catalogue number 27 the report-table paths of every month from the start date's
// month to the end date's month, in order (an end before the start counts as the start);
// for any other number an empty list.
std::vector<std::string> GetRepTableNames(int number, TDateTime startDate, TDateTime endDate);
// The report-table path of the date's month for number 27; empty for any other number.
std::string GetRepTableName(int number, TDateTime date);
