/*
 * Reads and changes preference templates, where one table row is one condition and a template or
 * group exists through the rows that carry its name. The readers open the table anew and return
 * plain values, with name lists free of duplicates and sorted. The writers check their input
 * first, collect the row changes in one TRuleTable and pass it to CommitRuleChange, whose result
 * they return. A group's conditions are handled as a whole list: read, changed in memory, then
 * written back by WritePref.
 */
#include "office/rotation/FPreference.h"

#include <algorithm>
#include <set>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "platform/rtl/Text.h"

// The index is a condition's Type and also the index of its value list, so the order of both must
// agree.
const std::array<const char*, kPrefFieldCount> PrefFieldCaptions = {"Исполнитель", "Стиль", "Настроение",
                                                                    "Язык",        "Пол",   "Темп"};

const char* const PrefConflictText =
    "Внимание! Шаблон фильтра составлен некорретно (логическое И): \r"
    "В одной группе не должно быть повторения фильтра одного типа через \"=\"\r"
    "Фильтры, содержащие такое условие должны находиться в разных группах\r"
    "Откорректируйте шаблон фильтров";

namespace {

bool ByName(const std::string& a, const std::string& b) { return CompareCp1251(a, b) < 0; }

// The set removes duplicates but orders by bytes; the second sort gives the order of
// CompareCp1251.
std::vector<std::string> Sorted(const std::set<std::string>& names)
{
    std::vector<std::string> list(names.begin(), names.end());
    std::sort(list.begin(), list.end(), ByName);
    return list;
}

}  // namespace

TPrefValueLists ReadPrefValueLists()
{
    TPrefValueLists lists;
    TRuleTable styles(kUseStyleTable);
    std::array<std::set<std::string>, kPrefFieldCount> sets;
    for (size_t id = 0; id < styles.Count(); ++id) {
        const int64_t type = styles.Int(id, "FType");
        // Style to sex use their type number as the index, so those constants must match the order
        // of the captions; tempo is mapped to 5. Index 0 is skipped because the artists come from
        // the songs below.
        const int index = type >= usStyle && type <= usSex ? int(type) : type == usTempo ? 5 : -1;
        if (index > 0)
            sets[size_t(index)].insert(styles.Text(id, "FName"));
    }
    TRuleTable songs(kBaseSongTable);
    for (size_t id = 0; id < songs.Count(); ++id)
        sets[0].insert(songs.Text(id, "FArtist"));
    for (int i = 0; i < kPrefFieldCount; ++i)
        lists[size_t(i)] = Sorted(sets[size_t(i)]);
    return lists;
}

std::vector<std::string> ReadPrefTemplates()
{
    TRuleTable prefs(kPreferencesTable);
    std::set<std::string> names;
    // Rows without a template name are passed over; WritePref clears them away.
    for (size_t id = 0; id < prefs.Count(); ++id)
        if (!prefs.Text(id, "FName").empty())
            names.insert(prefs.Text(id, "FName"));
    return Sorted(names);
}

std::vector<std::string> ReadPrefGroups(const std::string& pattern)
{
    TRuleTable prefs(kPreferencesTable);
    std::set<std::string> names;
    for (size_t id : prefs.Where([&](size_t id) { return prefs.Text(id, "FName") == pattern; }))
        names.insert(prefs.Text(id, "FGroup"));
    return Sorted(names);
}

std::vector<TPrefRecord> ReadPrefConditions(const std::string& pattern, const std::string& group)
{
    TRuleTable prefs(kPreferencesTable);
    std::vector<TPrefRecord> list;
    for (size_t id : prefs.Where(
             [&](size_t id) { return prefs.Text(id, "FName") == pattern && prefs.Text(id, "FGroup") == group; }))
        list.push_back({int32_t(prefs.Int(id, "FNumber")), int32_t(prefs.Int(id, "FType")), prefs.Int(id, "FEqual") != 0,
                        prefs.Text(id, "FParm")});
    // WritePref reuses rows wherever they lie in the table, so FNumber and not the row order gives
    // the sequence.
    std::stable_sort(list.begin(), list.end(), [](const TPrefRecord& a, const TPrefRecord& b) { return a.Number < b.Number; });
    return list;
}

std::vector<TPrefUse> ReadPrefUses(const std::string& pattern)
{
    std::vector<TPrefUse> uses;
    // An empty name would match slots whose filter fields are empty.
    if (pattern.empty())
        return uses;
    TRuleTable hourSlots(kFormatHourTable);
    std::vector<size_t> ids = hourSlots.Where(
        [&](size_t id) { return hourSlots.Text(id, "FPrefMain") == pattern || hourSlots.Text(id, "FPrefAlt") == pattern; });
    std::stable_sort(ids.begin(), ids.end(), [&](size_t a, size_t b) {
        const int c = CompareCp1251(hourSlots.Text(a, "FName"), hourSlots.Text(b, "FName"));
        return c != 0 ? c < 0 : hourSlots.Int(a, "FNumber") < hourSlots.Int(b, "FNumber");
    });
    for (size_t id : ids)
        uses.push_back({hourSlots.Text(id, "FName"), hourSlots.Text(id, "FPrefMain") == pattern ? 1 : 2,
                        int(hourSlots.Int(id, "FNumber")) + 1});
    return uses;
}

std::string PrefFieldCaption(int type)
{
    return type >= 0 && type < kPrefFieldCount ? PrefFieldCaptions[size_t(type)] : "???";
}

// Conditions of a group are joined by AND, so one field would have to equal two values at once.
// Repeating the same value, or using "<>", is no conflict.
bool PrefConflict(const std::vector<TPrefRecord>& conditions)
{
    for (size_t i = 0; i < conditions.size(); ++i)
        for (size_t j = i + 1; j < conditions.size(); ++j)
            if (conditions[i].Equal && conditions[j].Equal && conditions[i].Type == conditions[j].Type &&
                conditions[i].Value != conditions[j].Value)
                return true;
    return false;
}

// Reuses the group's existing rows first, then deletes the surplus or appends what is lacking.
// With three rows and two conditions, two rows are updated and the third deleted; with four
// conditions, three are updated and one appended. The caller's list is renumbered too.
bool WritePref(const std::string& pattern, const std::string& group, std::vector<TPrefRecord>& conditions)
{
    if (pattern.empty() || group.empty())
        return false;
    TRuleTable prefs(kPreferencesTable);
    for (size_t i = 0; i < conditions.size(); ++i)
        conditions[i].Number = int32_t(i);
    size_t next = 0;
    // The walk goes by row id and needs Delete to leave the ids of later rows as they are.
    for (size_t id = 0; id < prefs.Count(); ++id) {
        const bool ours = prefs.Text(id, "FName") == pattern && prefs.Text(id, "FGroup") == group;
        // Rows without a template name are deleted in the whole table, not just in this group.
        if (prefs.Text(id, "FName").empty() || (ours && next >= conditions.size())) {
            prefs.Delete(id);
        } else if (ours) {
            paradox::Record row = prefs.Row(id);
            const TPrefRecord& c = conditions[next++];
            prefs.Set(row, "FNumber", int64_t{c.Number});
            prefs.Set(row, "FType", int64_t{c.Type});
            prefs.SetBool(row, "FEqual", c.Equal);
            prefs.Set(row, "FParm", c.Value);
            prefs.Update(id, std::move(row));
        }
    }
    // next now stands at the first condition that found no row to reuse.
    for (; next < conditions.size(); ++next) {
        paradox::Record row = prefs.NewRow();
        const TPrefRecord& c = conditions[next];
        prefs.Set(row, "FName", pattern);
        prefs.Set(row, "FGroup", group);
        prefs.Set(row, "FNumber", int64_t{c.Number});
        prefs.Set(row, "FType", int64_t{c.Type});
        prefs.SetBool(row, "FEqual", c.Equal);
        prefs.Set(row, "FParm", c.Value);
        prefs.Append(std::move(row));
    }
    return CommitRuleChange({&prefs});
}

bool RenamePrefGroup(const std::string& pattern, const std::string& oldName, const std::string& newName)
{
    // An existing name must be refused, since group membership is the name alone: the two groups
    // would merge into one, with their numbers mixed.
    if (newName.empty() || newName == oldName || !CheckNewPrefGroup(pattern, newName))
        return false;
    TRuleTable prefs(kPreferencesTable);
    for (size_t id : prefs.Where(
             [&](size_t id) { return prefs.Text(id, "FName") == pattern && prefs.Text(id, "FGroup") == oldName; })) {
        paradox::Record row = prefs.Row(id);
        prefs.Set(row, "FGroup", newName);
        prefs.Update(id, std::move(row));
    }
    return CommitRuleChange({&prefs});
}

bool DeletePrefTemplate(const std::string& pattern)
{
    if (pattern.empty())
        return false;
    // Hours refer to a template by its name, so the use check has to come before the rows go.
    if (!ReadPrefUses(pattern).empty()) {
        RuleError("Фильтр используется в часах. Удаление невозможно");
        return false;
    }
    TRuleTable prefs(kPreferencesTable);
    for (size_t id : prefs.Where([&](size_t id) { return prefs.Text(id, "FName") == pattern; }))
        prefs.Delete(id);
    return CommitRuleChange({&prefs});
}

bool CheckNewPrefTemplate(const std::string& name)
{
    // "Отсутствует" is the slot editor's item for no filter: a template of that name could
    // never be chosen.
    if (!CheckRuleName(name, 64, {"Отсутствует"}))
        return false;
    const std::vector<std::string> names = ReadPrefTemplates();
    // The comparison is exact, so names differing in case count as different here.
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        RuleError("Шаблон " + name + " уже существует!");
        return false;
    }
    return true;
}

// A group name has to be unique within its template; another template may use the same one.
bool CheckNewPrefGroup(const std::string& pattern, const std::string& name)
{
    if (!CheckRuleName(name, 64))
        return false;
    const std::vector<std::string> names = ReadPrefGroups(pattern);
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        RuleError("Фильтр " + name + " уже существует!");
        return false;
    }
    return true;
}

// `to` is the final index of the condition. Because the erase comes first, no adjustment is
// needed: in a, b, c, moving 0 to 2 gives b, c, a, and moving 2 to 0 gives c, a, b.
bool MovePrefCondition(std::vector<TPrefRecord>& conditions, int from, int to)
{
    const int n = int(conditions.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return false;
    TPrefRecord moved = conditions[size_t(from)];
    conditions.erase(conditions.begin() + from);
    conditions.insert(conditions.begin() + to, moved);
    return true;
}
