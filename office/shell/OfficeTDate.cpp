/*
 * Turns day numbers into the office's date texts and into QDate values and back. Long dates take
 * their month from a fixed Russian table, while weekday names come from the loaded language file,
 * with the system's name as the fallback.
 */
#include "office/shell/OfficeTDate.h"

#include <QDate>

#include <cmath>

#include "office/shell/OfficeEngine.h"
#include "platform/rtl/Format.h"
#include "shared/ZMLanguage.h"

const std::array<std::string_view, 12> MonthNames = {"января", "февраля", "марта",    "апреля",
                                                     "мая",    "июня",    "июля",     "августа",
                                                     "сентября", "октября", "ноября", "декабря"};

namespace {

std::string WeekdayName(int day, std::string_view keyPrefix, bool shortName)
{
    // Checked first, as a number outside the week would otherwise be given the name of some other
    // date's weekday.
    if (day < 0 || day > 6)
        return {};
    // 1 January 2024 was a Monday.
    const std::string systemName = WeekdayText(EncodeDate(2024, 1, 1 + day), shortName);
    if (!Lang)
        return systemName;
    // Keys count from 1, so day 0 asks for "Day.1" and day 6 for "Day.7".
    return Lang->GetConst(std::string(keyPrefix) + "." + std::to_string(day + 1), systemName);
}

// Day 0 of the tables' day numbers.
QDate DayZero()
{
    return QDate(1899, 12, 30);
}

} // namespace

std::string DateToLongText(TDateTime date)
{
    uint16_t year, month, day;
    DecodeDate(date, year, month, day);
    // A date outside the years 1 to 9999 decodes to month 0: zeros and no name, as DateToStr.
    const std::string_view name = month >= 1 && month <= 12 ? MonthNames[month - 1u] : "";
    // With no month name both spaces remain, giving "00  0000".
    return Format("%2.2d %s %4.4d", {day, name, year});
}

std::string DayName(int day)
{
    return WeekdayName(day, "Day", false);
}

std::string DayShortName(int day)
{
    return WeekdayName(day, "DaySh", true);
}

QDate ToQDate(TDateTime date)
{
    return DayZero().addDays(static_cast<qint64>(std::floor(date)));
}

TDateTime FromQDate(const QDate& date)
{
    return static_cast<TDateTime>(DayZero().daysTo(date));
}
