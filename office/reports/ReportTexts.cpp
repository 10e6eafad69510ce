/*
 * Looks report texts up through the global Lang object and returns the built-in default while Lang
 * is null; the two named helpers only supply keys and Russian defaults.
 */
#include "office/reports/ReportTexts.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

TLanguageListVar ReportTexts;

std::string RepText(std::string_view section, std::string_view key, std::string_view fallback)
{
    if (!Lang)
        return std::string(fallback);
    return Lang->GetText(section, key, ReportTexts.get(), fallback);
}

std::string RepTextFmt(std::string_view section, std::string_view key, std::string_view fallback,
                       TFormatArgs args)
{
    if (!Lang) {
        // Here the default itself is the pattern; if Format throws on it, the caller gets the raw
        // pattern instead of an exception.
        try {
            return Format(fallback, args);
        } catch (const std::exception&) {
            return std::string(fallback);
        }
    }
    return Lang->GetTextFmt(section, key, ReportTexts.get(), fallback, args);
}

std::string GetReportProcessText()
{
    return RepText("MSG", "Process_Form", "Формирование отчета");
}

std::string ReportPeriodText(double dateFrom, double dateTo)
{
    return RepTextFmt("MSG", "OutDateD", "c %s по %s", {DateToStr(dateFrom), DateToStr(dateTo)});
}
