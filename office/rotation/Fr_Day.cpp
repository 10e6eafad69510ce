/*
 * Reads and edits the weekly air table, which keeps patterns for weekdays, for single dates and
 * for reserved day numbers. One day value serves for both kinds of key: 0 to 6 is a weekday
 * counted from Monday, and anything above is a date. ParseAirDate therefore refuses dates up to 6,
 * and ReplaceWeekAir tells the two apart by the same limit.
 */
#include "office/rotation/Fr_Day.h"

#include <algorithm>
#include <cmath>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/Text.h"

TAirWeek ReadAirWeek()
{
    TAirWeek week;
    TRuleTable table(kWeekAirTable);
    for (size_t id = 0; id < table.Count(); ++id) {
        const int64_t dow = table.Int(id, "FDayOfWeek");
        if (dow >= 0 && dow <= 6)
            week.Weekdays[size_t(dow)] = table.Text(id, "FPattern");
    }
    std::vector<size_t> dated =
        table.Where([&](size_t id) { return table.Int(id, "FDayOfWeek") == kDatedDayOfWeek; });
    // Dated is filled in this order, so its entries end up ascending by date.
    std::stable_sort(dated.begin(), dated.end(), [&](size_t a, size_t b) { return table.Int(a, "FDate") < table.Int(b, "FDate"); });
    for (size_t id : dated) {
        const int64_t day = table.Int(id, "FDate");
        const std::string pattern = table.Text(id, "FPattern");
        if (day == kStandbyDay || pattern.empty() || day > kStandbyDay ||
            day == kFirstReservedDay - 1)
            continue;
        if (day >= kFirstReservedDay)
            week.Modes[size_t(kStandbyDay - day)] = pattern;
        else
            week.Dated.push_back({double(day), pattern});
    }
    return week;
}

bool ReplaceWeekAir(double dayValue, const std::string& typed)
{
    const std::string pattern = Trim(typed);
    const int64_t day = int64_t(std::floor(dayValue));
    TRuleTable table(kWeekAirTable);
    const std::vector<size_t> standby = table.Where([&](size_t id) { return table.Int(id, "FDate") == kStandbyDay; });
    if (!standby.empty())
        table.Delete(standby.front());
    const auto matches = [&](size_t id) {
        // The standby row was deleted above, so it must not be picked again for update.
        if (!standby.empty() && id == standby.front())
            return false;
        return day > 6 ? table.Int(id, "FDate") == day : table.Int(id, "FDayOfWeek") == day;
    };
    const std::vector<size_t> ids = table.Where(matches);
    if (pattern.empty()) {
        for (size_t id : ids)
            table.Delete(id);
    } else {
        // A new pattern changes only the first matching row, while an empty one deletes each
        // match.
        paradox::Record row = ids.empty() ? table.NewRow() : table.Row(ids.front());
        table.Set(row, "FDayOfWeek", day > 6 ? int64_t{7} : day);
        table.Set(row, "FDate", day);
        table.Set(row, "FPattern", pattern);
        if (ids.empty())
            table.Append(std::move(row));
        else
            table.Update(ids.front(), std::move(row));
    }
    if (table.Empty())
        return true;
    try {
        CommitTableChanges({&table}, RuleChangeFault);
        return true;
    } catch (const std::exception&) {
        RuleError("Произошла ошибка работы с базой! Восстановите резервную копию");
        return false;
    }
}

bool ParseAirDate(const std::string& text, int& day)
{
    TDateTime date = 0;
    // day is set only on success, so the caller's value survives bad input.
    if (!TryStrToDate(Trim(text), date) || std::floor(date) > kLastUserDay || std::floor(date) <= 6) {
        RuleError("Дата введена неправильно. Сутки не добавлены");
        return false;
    }
    day = int(std::floor(date));
    return true;
}

int AirWeekday(double day)
{
    // DayOfWeek counts from Sunday as 1, so Monday gives 2 - 2 = 0 and Sunday gives -1, which
    // becomes 6.
    const int dow = DayOfWeek(day) - 2;
    return dow < 0 ? 6 : dow;
}
