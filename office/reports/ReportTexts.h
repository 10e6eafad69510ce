#pragma once

// The texts of the report window and its reports: the language section [Report], loaded
// while the report window is open, with the built-in Russian texts as defaults.

#include <string>
#include <string_view>

#include "shared/ZMLanguage.h"

extern TLanguageListVar ReportTexts;

// The text of "<section>.<key>" in [Report], else the default.
std::string RepText(std::string_view section, std::string_view key, std::string_view fallback);
// The same, formatted with the arguments.
std::string RepTextFmt(std::string_view section, std::string_view key, std::string_view fallback,
                       TFormatArgs args);
// "Формирование отчета": the progress text of a report being built.
std::string GetReportProcessText();
// "c <from> по <to>": the period of a report, the dates as entered.
std::string ReportPeriodText(double dateFrom, double dateTo);
