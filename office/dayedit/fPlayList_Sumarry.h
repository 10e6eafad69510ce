#pragma once

// The two small reports of the workbench: the hour summary ("Сводка по песням часа": how
// many songs and how much time fall to each category, style, language, mood, tempo and sex
// among the songs of the shown hour) and the language quotas of the working day
// ("Інформація по мовних квотах": the share of each language over the day and in the hours
// 7..13 and 15..21).

#include <array>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

struct TSummaryEntry {
    std::string Text;
    int Count = 0;
    double Seconds = 0;
};
struct TSummaryDimension {
    std::string Name;
    std::vector<TSummaryEntry> Entries;
    int Count = 0;
    double Seconds = 0;
};
// The six dimensions, in tab order, of the music elements of an hour.
std::array<TSummaryDimension, 6> CalculateHourSummary(const std::vector<TMediaFileRec>& hour);
// The grid rows of a dimension: name, count, time, count share, time share; and the totals.
std::vector<std::array<std::string, 5>> HourSummaryRows(const TSummaryDimension& dimension);

struct TQuotaLanguage {
    std::string Language;
    std::array<int, 3> Counts{};  // the day, 07:00-14:00, 15:00-22:00
};
// The languages of the day's music rows of 90 seconds or more (length - start - mix-out).
std::vector<TQuotaLanguage> CalculateLanguageQuota(TDateTime date);
// The grid rows under "Мова", "Доба", "07:00-14:00", "15:00-22:00", the totals row last;
// one empty row when no song counted.
std::vector<std::array<std::string, 4>> LanguageQuotaRows(const std::vector<TQuotaLanguage>& languages);

// The modal windows. Nothing opens for an empty hour; `tab` is the tab shown first and
// comes back as the tab shown last.
void ShowHourSummary(const std::vector<TMediaFileRec>& hour, int& tab);
void ShowLanguageQuota(TDateTime date);
