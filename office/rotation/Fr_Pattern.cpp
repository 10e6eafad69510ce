/*
 * Reads and edits day templates kept as rows of the patterns table, each row giving one hour of
 * one template its music hour. A template has no record of its own: it exists while some row
 * carries its name. The editing functions open the table, stage row changes and pass the table to
 * CommitRuleChange, whose answer they return, so several staged rows go in as one change. Nothing
 * is kept in memory between calls.
 */
#include "office/rotation/Fr_Pattern.h"

#include <algorithm>
#include <set>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/Text.h"

namespace {

// Stages the hour's row of the template: edited when there is one, else appended.
void StageHour(TRuleTable& patterns, const std::string& pattern, int hour, const std::string& musicHour)
{
    const std::vector<size_t> ids = patterns.Where(
        [&](size_t id) { return patterns.Text(id, "FName") == pattern && patterns.Int(id, "FHour") == hour; });
    paradox::Record row = ids.empty() ? patterns.NewRow() : patterns.Row(ids.front());
    patterns.Set(row, "FName", pattern);
    patterns.Set(row, "FHour", int64_t{hour});
    patterns.Set(row, "FNameHour", musicHour);
    if (ids.empty())
        patterns.Append(std::move(row));
    else
        patterns.Update(ids.front(), std::move(row));
}

}  // namespace

std::vector<std::string> ReadPatternNames()
{
    TRuleTable patterns(kPatternsTable);
    std::set<std::string> names;
    for (size_t id = 0; id < patterns.Count(); ++id)
        names.insert(patterns.Text(id, "FName"));
    std::vector<std::string> list(names.begin(), names.end());
    // The set has removed repeated names but holds them in byte order, so the list is sorted again
    // by the text comparison.
    std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) { return CompareCp1251(a, b) < 0; });
    return list;
}

TDayHours ReadPatternHours(const std::string& pattern)
{
    TRuleTable patterns(kPatternsTable);
    std::vector<size_t> ids = patterns.Where([&](size_t id) { return patterns.Text(id, "FName") == pattern; });
    // The stable sort keeps rows of one hour in table order, so of two rows for an hour the later
    // one is shown.
    std::stable_sort(ids.begin(), ids.end(), [&](size_t a, size_t b) { return patterns.Int(a, "FHour") < patterns.Int(b, "FHour"); });
    TDayHours hours;
    for (size_t id : ids) {
        const int64_t h = patterns.Int(id, "FHour");
        if (h >= 0 && h < 24)
            hours[size_t(h)] = patterns.Text(id, "FNameHour");
    }
    return hours;
}

bool SetPatternHour(const std::string& pattern, int hour, const std::string& musicHour)
{
    if (pattern.empty() || hour < 0 || hour > 23)
        return false;
    TRuleTable patterns(kPatternsTable);
    StageHour(patterns, pattern, hour, musicHour);
    return CommitRuleChange({&patterns});
}

bool FillEmptyHours(const std::string& pattern, const std::string& musicHour)
{
    if (pattern.empty() || musicHour.empty())
        return false;
    // An hour counts as empty when it has no row or when its row has an empty name; StageHour
    // appends a row in the first case and updates it in the second.
    const TDayHours shown = ReadPatternHours(pattern);
    TRuleTable patterns(kPatternsTable);
    for (int h = 0; h < 24; ++h)
        if (shown[size_t(h)].empty())
            StageHour(patterns, pattern, h, musicHour);
    // With no empty hour nothing was staged, and the function answers false without a commit.
    return !patterns.Empty() && CommitRuleChange({&patterns});
}

bool NewPattern(const std::string& answer, std::string& created)
{
    const std::string name = TypedName(answer);
    if (name.empty() || !CheckRuleName(name, 40))
        return false;
    const std::vector<std::string> names = ReadPatternNames();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        RuleError("Шаблон " + name + " уже существует!");
        return false;
    }
    TRuleTable patterns(kPatternsTable);
    // A single row for hour 0 with no music hour is enough to make the name appear in
    // ReadPatternNames.
    StageHour(patterns, name, 0, "");
    if (!CommitRuleChange({&patterns}))
        return false;
    // Set after the commit, so a refused or failed creation leaves the caller's text as it was.
    created = name;
    return true;
}

bool DeletePattern(const std::string& pattern)
{
    if (pattern.empty())
        return false;
    TRuleTable week(kWeekAirTable);
    // Asked before the confirmation, so the user is not made to confirm a deletion that the air
    // week forbids.
    if (!week.Where([&](size_t id) { return week.Text(id, "FPattern") == pattern; }).empty()) {
        RuleError("Шаблон " + pattern + " используется в эфирной неделе. Удаление невозможно");
        return false;
    }
    if (!RuleConfirm("Вы действительно хотите удалить шаблон " + pattern + " ?"))
        return false;
    TRuleTable patterns(kPatternsTable);
    for (size_t id : patterns.Where([&](size_t id) { return patterns.Text(id, "FName") == pattern; }))
        patterns.Delete(id);
    return CommitRuleChange({&patterns});
}
