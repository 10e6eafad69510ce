/*
 * Keeps the protection templates in one table, where a row is one rule and its FType tells which
 * kind. ReadProtect gathers a template's rows into a TProtect, and StoreProtect replaces one of
 * its three parts, leaving the rows of the other parts alone. Changes are staged on a TRuleTable
 * and take effect through CommitRuleChange, whose result the storing functions return. The two
 * clean functions work on the vectors only and belong before StoreProtect, which writes every
 * entry it finds in them.
 */
#include "office/rotation/FProtect.h"

#include <algorithm>
#include <set>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "office/rotation/UseCategory.h"
#include "office/rotation/ZMHeapSort.h"
#include "platform/rtl/Text.h"

// The position is the index into Values and Penalties, with the cut-off last, so the order must
// follow the rule codes.
const std::array<const char*, kProtectCodes + 1> ProtectRowCaptions = {
    "Повтор исполнителя",
    "Повтор стиля",
    "Повтор настроения",
    "Повтор языка",
    "Повтор пола",
    "Повтор темпа",
    "Название песни",
    "Песня в часе суток (сутки)",
    "Исполнитель в часе суток (сутки)",
    "Песня в соседние часы (сутки)",
    "Песня в это время суток (сутки)",
    "Песня в этот день недели (недели)",
    "Отсекающее значение штрафа"};

// The position is the kind minus pcNotAfterArtist; the editor turns a list row back into a kind
// the same way.
const std::array<const char*, 6> ProtectOthKinds = {"Исполнитель", "Стиль", "Настроение", "Язык", "Пол", "Темп"};

namespace {

// Stages one row on t; the caller has to commit. Both names are cut to 64 here, whatever the
// caller passes.
void AppendProtectRow(TRuleTable& t, const std::string& name, int number, int type, int value, int penalty,
                      const std::string& p1, const std::string& p2)
{
    paradox::Record row = t.NewRow();
    t.Set(row, "FName", name);
    t.Set(row, "FNumber", int64_t{number});
    t.Set(row, "FType", int64_t{type});
    t.Set(row, "FValue", int64_t{value});
    t.Set(row, "FPenalty", int64_t{penalty});
    t.Set(row, "FParm1", CharLeft(p1, 64));
    t.Set(row, "FParm2", CharLeft(p2, 64));
    t.Append(std::move(row));
}

}  // namespace

void RenameUnnamedProtect()
{
    TRuleTable t(kProtectTable);
    for (size_t id : t.Where([&](size_t id) { return t.Text(id, "FName").empty(); })) {
        paradox::Record row = t.Row(id);
        t.Set(row, "FName", kDefaultProtect);
        t.Update(id, std::move(row));
    }
    if (!t.Empty())
        CommitRuleChange({&t});
}

// A missing common set is seeded with a single artist rule, value 10 and penalty 1. The names are
// read again only after a successful commit; otherwise the list comes back without it.
std::vector<std::string> ViewNameProtect()
{
    std::vector<std::string> names = ProtectNames();
    if (std::find(names.begin(), names.end(), kCommonProtect) == names.end()) {
        TRuleTable t(kProtectTable);
        AppendProtectRow(t, kCommonProtect, 0, pcArtist, 10, 1, "", "");
        if (CommitRuleChange({&t}))
            names = ProtectNames();
    }
    return names;
}

// Values without a row stay 0, so an unknown name gives an empty template bearing that name.
// Should two rows share a repeat code, the later one in the sort order wins.
TProtect ReadProtect(const std::string& name)
{
    TProtect p;
    p.Name = name;
    TRuleTable t(kProtectTable);
    std::vector<size_t> ids = t.Where([&](size_t id) { return t.Text(id, "FName") == name; });
    // FNumber holds a not-after rule's place in its list, so sorting by it restores the stored
    // order.
    std::stable_sort(ids.begin(), ids.end(), [&](size_t a, size_t b) {
        return std::make_pair(t.Int(a, "FNumber"), t.Int(a, "FType")) < std::make_pair(t.Int(b, "FNumber"), t.Int(b, "FType"));
    });
    for (size_t id : ids) {
        const int64_t type = t.Int(id, "FType");
        const int32_t value = int32_t(t.Int(id, "FValue")), penalty = int32_t(t.Int(id, "FPenalty"));
        if (type >= 0 && type < kProtectCodes) {
            p.Values[size_t(type)] = value;
            p.Penalties[size_t(type)] = penalty;
        } else if (type >= pcNotAfterArtist && type < pcArtistPair) {
            p.Others.push_back({int32_t(type), value, penalty, t.Text(id, "FParm1"), t.Text(id, "FParm2")});
        } else if (type == pcArtistPair) {
            p.Pairs.push_back({t.Text(id, "FParm1"), t.Text(id, "FParm2")});
        } else if (type == pcCutOff) {
            p.Values[kCutOffIndex] = value;
        }
    }
    TZMHeapSort sort;
    sort.Count = int32_t(p.Pairs.size());
    // Answers whether pair i belongs after pair j; equal first names are decided by the second.
    sort.OnCompare = [&p](TZMHeapSort&, int32_t i, int32_t j) {
        const TProtectPair &a = p.Pairs[size_t(i)], &b = p.Pairs[size_t(j)];
        const int c = a.First.compare(b.First);
        return c != 0 ? c > 0 : a.Second.compare(b.Second) > 0;
    };
    sort.OnSwap = [&p](TZMHeapSort&, int32_t i, int32_t j) { std::swap(p.Pairs[size_t(i)], p.Pairs[size_t(j)]); };
    sort.Sort();
    return p;
}

// Deletes the part's rows and appends the current ones under a single commit.
bool StoreProtect(const TProtect& p, int part)
{
    TRuleTable t(kProtectTable);
    const auto inPart = [part](int64_t type) {
        switch (part) {
            case 0:
                // The cut-off is edited among the repeat rules and so is stored with them, though
                // its code lies outside their range.
                return (type >= pcArtist && type < pcNotAfterArtist) || type == pcCutOff;
            case 1:
                return type >= pcNotAfterArtist && type < pcArtistPair;
            default:
                return type == pcArtistPair;
        }
    };
    for (size_t id : t.Where([&](size_t id) { return t.Text(id, "FName") == p.Name && inPart(t.Int(id, "FType")); }))
        t.Delete(id);
    if (part == 0) {
        // A zero value is stored as no row at all, and its penalty is lost with it: value 0 with
        // penalty 5 reads back as 0 and 0.
        for (int code = 0; code < kProtectCodes; ++code)
            if (p.Values[size_t(code)] > 0)
                AppendProtectRow(t, p.Name, code, code, p.Values[size_t(code)], p.Penalties[size_t(code)], "", "");
        if (p.Values[kCutOffIndex] > 0)
            AppendProtectRow(t, p.Name, pcCutOff, pcCutOff, p.Values[kCutOffIndex], 0, "", "");
    } else if (part == 1) {
        // Numbering by position closes the gaps that dropped rules leave.
        for (size_t i = 0; i < p.Others.size(); ++i)
            AppendProtectRow(t, p.Name, int(i), p.Others[i].Kind, p.Others[i].Depth, p.Others[i].Penalty, p.Others[i].Parm1,
                             p.Others[i].Parm2);
    } else {
        for (size_t i = 0; i < p.Pairs.size(); ++i)
            AppendProtectRow(t, p.Name, int(i), pcArtistPair, 0, 0, p.Pairs[i].First,
                             p.Pairs[i].Second);
    }
    return CommitRuleChange({&t});
}

// An empty answer is refused here without a message. The created name is set only once the commit
// has succeeded, so the caller's string is otherwise unchanged.
bool AddProtectTemplate(const std::string& answer, std::string& created)
{
    const std::string name = answer;
    if (name.empty() || !CheckRuleName(name, 40, {kCommonProtect}))
        return false;
    const std::vector<std::string> names = ProtectNames();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        RuleError("Шаблон " + name + " уже существует");
        return false;
    }
    TRuleTable t(kProtectTable);
    // The new template consists of this one row, with no value or penalty.
    AppendProtectRow(t, name, 0, pcMarker, 0, 0, "", "");
    if (!CommitRuleChange({&t}))
        return false;
    created = name;
    return true;
}

// Refuses the common set silently and a template in use with a message, and asks the user only
// after both checks. Then the rows of all parts go in one commit.
bool DeleteProtectTemplate(const std::string& name)
{
    if (name.empty() || name == kCommonProtect)
        return false;
    TRuleTable styles(kUseStyleTable);
    const std::vector<size_t> users = styles.Where([&](size_t id) {
        return styles.Int(id, "FType") == usCategory && styles.Text(id, "FProtectName") == name;
    });
    if (!users.empty()) {
        // Only the first category found is named, even when several use the template.
        RuleError("Удалить шаблон нельзя! Используется категорией " + styles.Text(users.front(), "FName"));
        return false;
    }
    if (!RuleConfirm("Вы действительно хотите удалить защиту " + name + "?"))
        return false;
    TRuleTable t(kProtectTable);
    for (size_t id : t.Where([&](size_t id) { return t.Text(id, "FName") == name; }))
        t.Delete(id);
    return CommitRuleChange({&t});
}

void CleanProtectOthers(std::vector<TProtectOth>& others)
{
    // The window deletes a rule by giving it a kind below pcNotAfterArtist, which this test
    // catches. One filled name is enough to keep a rule.
    std::erase_if(others, [](const TProtectOth& o) {
        return o.Kind < pcNotAfterArtist || (o.Parm1.empty() && o.Parm2.empty());
    });
}

void CleanProtectPairs(std::vector<TProtectPair>& pairs)
{
    // A pair with just one name stays; the window deletes a pair by emptying both.
    std::erase_if(pairs, [](const TProtectPair& p) { return p.First.empty() && p.Second.empty(); });
}
