/*
 * Stores named category groups and their ordered member lists in the rule tables. Each read or
 * change opens its own TRuleTable objects, so no state is kept between calls. A change stages its
 * edits on those objects and hands the tables it touched to one CommitRuleChange call, whose
 * result it returns. InsertMember and MoveMember work only on the caller's vector, which reaches
 * the tables through WriteMembers.
 */
#include "office/rotation/FFlowCategory.h"

#include <algorithm>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Text.h"

namespace {

// The sort by name is stable, so names that CompareCp1251 finds equal stay in the order the table
// gave them.
std::vector<TGroupRec> ReadStyleRows(int type)
{
    TRuleTable styles(kUseStyleTable);
    std::vector<TGroupRec> list;
    for (size_t id : styles.Where([&](size_t id) { return styles.Int(id, "FType") == type; }))
        list.push_back({styles.Text(id, "FName"), int32_t(styles.Int(id, "FColor")), int32_t(styles.Int(id, "FPriority"))});
    std::stable_sort(list.begin(), list.end(),
                     [](const TGroupRec& a, const TGroupRec& b) { return CompareCp1251(a.Name, b.Name) < 0; });
    return list;
}

bool GroupExists(const std::string& name, int kind)
{
    TRuleTable styles(kUseStyleTable);
    return !styles.Where([&](size_t id) { return styles.Int(id, "FType") == kind && styles.Text(id, "FName") == name; })
                .empty();
}

// Deletes the group's member rows and appends the members at their list positions.
void StageMembers(TRuleTable& comby, const std::string& group, int kind, const std::vector<TMemberRec>& members)
{
    // The old rows go first, so the new list replaces them instead of mixing with them. An empty
    // list therefore only deletes, which DeleteGroup uses. The caller has to commit.
    for (size_t id : comby.Where(
             [&](size_t id) { return comby.Text(id, "FName") == group && comby.Int(id, "FType") == kind; }))
        comby.Delete(id);
    for (size_t i = 0; i < members.size(); ++i) {
        paradox::Record row = comby.NewRow();
        comby.Set(row, "FName", group);
        comby.Set(row, "FType", int64_t{kind});
        // The position comes from the list index. TMemberRec::Number is not read, so callers may
        // insert and reorder without renumbering.
        comby.Set(row, "FNumber", int64_t(i));
        comby.Set(row, "FCategory", members[i].Name);
        comby.Append(std::move(row));
    }
}

}  // namespace

std::vector<TGroupRec> ReadGroups(int kind) { return ReadStyleRows(kind); }

std::vector<TGroupRec> ReadNormalCategories() { return ReadStyleRows(0); }

// Strictly greater, as a sort comparator must be: equal priorities count as equivalent and keep
// their order in the stable sorts.
bool CompareMemberPriority(const TMemberRec& a, const TMemberRec& b) { return a.Priority > b.Priority; }

std::vector<TMemberRec> ReadMembers(const std::string& group, int kind)
{
    TRuleTable comby(kCatCombyTable);
    std::vector<TMemberRec> members;
    for (size_t id : comby.Where(
             [&](size_t id) { return comby.Text(id, "FName") == group && comby.Int(id, "FType") == kind; }))
        members.push_back({int32_t(comby.Int(id, "FNumber")), comby.Text(id, "FCategory"), -1});
    if (kind == skCombined) {
        const std::vector<TGroupRec> normal = ReadNormalCategories();
        // Priorities live with the normal categories, not in the member rows. A member whose
        // category is gone keeps -1 and so sorts after those with 0 or more: Low 1, Gone, High 50
        // come out as High, Low, Gone.
        for (TMemberRec& m : members) {
            const auto c = std::find_if(normal.begin(), normal.end(), [&](const TGroupRec& g) { return g.Name == m.Name; });
            m.Priority = c == normal.end() ? -1 : c->Priority;
        }
        std::stable_sort(members.begin(), members.end(), CompareMemberPriority);
    } else {
        std::stable_sort(members.begin(), members.end(),
                         [](const TMemberRec& a, const TMemberRec& b) { return a.Number < b.Number; });
    }
    return members;
}

bool WriteMembers(const std::string& group, int kind, const std::vector<TMemberRec>& members)
{
    if (group.empty())
        return false;
    TRuleTable comby(kCatCombyTable);
    StageMembers(comby, group, kind, members);
    return CommitRuleChange({&comby});
}

bool RemoveMember(const std::string& group, int kind, const TMemberRec& member)
{
    TRuleTable comby(kCatCombyTable);
    bool removed = false;
    // Visits the member's position and the later ones. With B 0, A 1, A 2, removing A at 1 deletes
    // that row and renumbers the last one to 1. Name and number must both match, so a stale member
    // does not delete whatever now holds its position.
    for (size_t id : comby.Where([&](size_t id) {
             return comby.Text(id, "FName") == group && comby.Int(id, "FType") == kind &&
                    comby.Int(id, "FNumber") >= member.Number;
         })) {
        if (!removed && comby.Int(id, "FNumber") == member.Number && comby.Text(id, "FCategory") == member.Name) {
            comby.Delete(id);
            removed = true;
            continue;
        }
        paradox::Record row = comby.Row(id);
        comby.Set(row, "FNumber", comby.Int(id, "FNumber") - 1);
        comby.Update(id, std::move(row));
    }
    // Without the member's row the others keep their numbers.
    return removed && CommitRuleChange({&comby});
}

void InsertMember(std::vector<TMemberRec>& members, int at, const std::string& name)
{
    // The sign is tested before the cast, since a negative int would turn into a huge size_t. The
    // Number of 0 is a placeholder until WriteMembers numbers the list.
    const size_t pos = at < 0 || size_t(at) > members.size() ? members.size() : size_t(at);
    members.insert(members.begin() + std::ptrdiff_t(pos), TMemberRec{0, name, -1});
}

bool MoveMember(std::vector<TMemberRec>& members, int from, int to)
{
    const int n = int(members.size());
    if (from < 0 || from >= n || to < 0 || from == to)
        return false;
    TMemberRec moved = members[size_t(from)];
    // The erase leaves n - 1 elements, so inserting at n - 1 appends. In a list of three, moving 0
    // to 2 puts the first element last, and a larger `to` does the same.
    members.erase(members.begin() + from);
    members.insert(members.begin() + std::min(to, n - 1), std::move(moved));
    return true;
}

bool CreateGroup(const std::string& answer, int kind)
{
    const std::string name = answer;
    if (name.empty() || !CheckRuleName(name, 40))
        return false;
    if (GroupExists(name, kind)) {
        RuleError("Категория с таким именем уже существует");
        return false;
    }
    TRuleTable styles(kUseStyleTable);
    paradox::Record row = styles.NewRow();
    styles.Set(row, "FName", name);
    styles.Set(row, "FType", int64_t{kind});
    styles.Set(row, "FColor", int64_t{RandomColor()});
    styles.Append(std::move(row));
    return CommitRuleChange({&styles});
}

bool RenameGroup(const std::string& oldName, const std::string& answer, int kind)
{
    const std::string name = answer;
    // An unchanged name has to stop here, or GroupExists would find the group itself and report a
    // duplicate.
    if (name.empty() || name == oldName || !CheckRuleName(name, 40))
        return false;
    if (GroupExists(name, kind)) {
        RuleError("Категория с таким именем уже существует");
        return false;
    }
    // The name links three tables: the group's own row, its member rows and the hour slots that
    // use it. Renaming only some would leave members or slots pointing at a name that is gone. The
    // FType test spares a group of another kind with the same name.
    TRuleTable styles(kUseStyleTable), comby(kCatCombyTable), hourSlots(kFormatHourTable);
    const auto rename = [&](TRuleTable& t, const char* field) {
        for (size_t id : t.Where([&](size_t id) { return t.Int(id, "FType") == kind && t.Text(id, field) == oldName; })) {
            paradox::Record row = t.Row(id);
            t.Set(row, field, name);
            t.Update(id, std::move(row));
        }
    };
    rename(styles, "FName");
    rename(comby, "FName");
    rename(hourSlots, "FCategory");
    return CommitRuleChange({&styles, &comby, &hourSlots});
}

bool DeleteGroup(const std::string& name, int kind)
{
    TRuleTable hourSlots(kFormatHourTable);
    // A group in use is refused before the user is asked to confirm. FNumber counts from 0 and the
    // message from 1, so slot 2 is reported as position 3.
    const std::vector<size_t> used = hourSlots.Where(
        [&](size_t id) { return hourSlots.Int(id, "FType") == kind && hourSlots.Text(id, "FCategory") == name; });
    if (!used.empty()) {
        RuleError("Категорию удалить нельзя: используется в шаблоне часа " + hourSlots.Text(used.front(), "FName") + " " +
                  std::to_string(hourSlots.Int(used.front(), "FNumber") + 1) + "-ая позиция");
        return false;
    }
    if (!RuleConfirm("Вы действительно хотите удалить эту категорию?"))
        return false;
    TRuleTable comby(kCatCombyTable), styles(kUseStyleTable);
    StageMembers(comby, name, kind, {});
    for (size_t id : styles.Where([&](size_t id) { return styles.Int(id, "FType") == kind && styles.Text(id, "FName") == name; }))
        styles.Delete(id);
    return CommitRuleChange({&comby, &styles});
}

bool SaveGroupColor(const std::string& name, int kind, int32_t color)
{
    TRuleTable styles(kUseStyleTable);
    for (size_t id : styles.Where([&](size_t id) { return styles.Int(id, "FType") == kind && styles.Text(id, "FName") == name; })) {
        paradox::Record row = styles.Row(id);
        styles.Set(row, "FColor", int64_t{color});
        styles.Update(id, std::move(row));
    }
    return CommitRuleChange({&styles});
}
