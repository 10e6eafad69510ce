/*
 * Reads and edits the category rows of the style table and keeps the names by which other rows
 * refer to them in step. Rows are turned into TCategoryRec lists, which are then compared, shown
 * and followed along their slip targets in memory. The editing functions open their tables anew,
 * queue row changes and hand the tables to CommitRuleChange in one call. Categories refer to one
 * another by name text, not by id, so renaming and deleting have to search other tables too.
 */
#include "office/rotation/UseCategory.h"

#include <algorithm>
#include <set>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Text.h"
#include "shared/station/FRMessage.h"

namespace {

// Searches of the style table go through this test, so a row of another type with the same FName
// is neither matched nor changed.
bool IsCategoryRow(const TRuleTable& t, size_t id)
{
    return t.Int(id, "FType") == usCategory;
}

// The category of that name, letter case ignored.
bool CategoryExists(const TRuleTable& styles, const std::string& name)
{
    return !styles.Where([&](size_t id) { return IsCategoryRow(styles, id) && SameText(styles.Text(id, "FName"), name); })
                .empty();
}

// Every row for which the test holds gets the text in the field.
void Rewrite(TRuleTable& table, const char* field, const std::string& text, const std::function<bool(size_t)>& test)
{
    // The matching ids are gathered before the first update, so the updates cannot alter which
    // rows the loop visits.
    for (size_t id : table.Where(test)) {
        paradox::Record row = table.Row(id);
        table.Set(row, field, text);
        table.Update(id, std::move(row));
    }
}

}  // namespace

bool IsRootCategory(const TCategoryRec& category) { return category.Slip.empty() || category.Slip == category.Name; }

void RepairCategoryProtect()
{
    TRuleTable styles(kUseStyleTable);
    // Only an empty template name is filled in; a name that is missing from the Protect table
    // stays as it is.
    Rewrite(styles, "FProtectName", kDefaultProtect,
            [&](size_t id) { return IsCategoryRow(styles, id) && styles.Text(id, "FProtectName").empty(); });
    CommitRuleChange({&styles});
}

std::vector<TCategoryRec> LoadCategories()
{
    TRuleTable styles(kUseStyleTable);
    std::vector<TCategoryRec> list;
    for (size_t id : styles.Where([&](size_t id) { return IsCategoryRow(styles, id); })) {
        TCategoryRec c;
        c.Name = styles.Text(id, "FName");
        c.Slip = styles.Text(id, "FCategorySlip");
        c.Protect = styles.Text(id, "FProtectName");
        c.Priority = int32_t(styles.Int(id, "FPriority"));
        c.Slipping = int32_t(styles.Int(id, "FSlipping"));
        c.KRotate = int32_t(styles.Int(id, "FKRotate"));
        c.SlipDate = int32_t(styles.Int(id, "FSlipDate"));
        c.Hidden = styles.Int(id, "FHidden") != 0;
        c.Color = int32_t(styles.Int(id, "FColor"));
        list.push_back(std::move(c));
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const TCategoryRec& a, const TCategoryRec& b) { return CompareCp1251(a.Name, b.Name) < 0; });
    return list;
}

std::vector<std::string> ProtectNames()
{
    TRuleTable protect(kProtectTable);
    // The set only filters duplicates. Its byte order is not the wanted one, so first occurrences
    // go into the vector, which is sorted with CompareCp1251.
    std::set<std::string> seen;
    std::vector<std::string> names;
    for (size_t id = 0; id < protect.Count(); ++id)
        if (seen.insert(protect.Text(id, "FName")).second)
            names.push_back(protect.Text(id, "FName"));
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareCp1251(a, b) < 0; });
    return names;
}

// Returns a negative, zero or positive result for one column. Negating leaves ties at 0, so a
// caller testing for less than zero gets a strict order in both directions, as std::stable_sort
// requires.
int CompareCategories(const TCategoryRec& a, const TCategoryRec& b, int column, bool descending)
{
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    // Swaps the first and third bytes so that the lowest byte of the stored colour weighs most:
    // 0x0000FF becomes 0xFF0000 and sorts after 0x00FF00. Bits above the third byte drop out.
    auto rgb = [](int32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    int result = 0;
    switch (column) {
    case 0: result = cmp(rgb(a.Color), rgb(b.Color)); break;
    case 1: result = AnsiCompareText(a.Name, b.Name); break;
    case 2: result = cmp(a.Priority, b.Priority); break;
    case 3: result = cmp(a.Slipping, b.Slipping); break;
    case 4: result = AnsiCompareText(a.Slip, b.Slip); break;
    case 5: result = AnsiCompareText(a.Protect, b.Protect); break;
    // Column 6 and any unlisted number land here; false is less than true, so hidden categories
    // come last when ascending.
    default: result = cmp(a.Hidden, b.Hidden); break;
    }
    return descending ? -result : result;
}

std::string SlippingText(const TCategoryRec& category)
{
    if (IsRootCategory(category))
        return {};
    return std::to_string(category.Slipping) + "/" + std::to_string(category.SlipDate);
}

// Follows the slip targets until a root, a missing category or a repeated one; as the list is
// finite, one of these is always reached. If A slips to B and B back to A, Names is A, B, A,
// Colors has three entries and the warning names A.
TSlipChain BuildSlipChain(const std::vector<TCategoryRec>& categories, const std::string& name)
{
    TSlipChain chain;
    std::string current = name;
    for (;;) {
        // Has to be looked up before the push, which would otherwise make every name count as
        // seen.
        const bool seen = std::find(chain.Names.begin(), chain.Names.end(), current) != chain.Names.end();
        chain.Names.push_back(current);
        const auto found = std::find_if(categories.begin(), categories.end(),
                                        [&](const TCategoryRec& c) { return c.Name == current; });
        // The missing name is already in Names but gets no colour, so Names is then one longer
        // than Colors.
        if (found == categories.end()) {
            chain.Message = "Нарушение в структуре схождения. Категория " + current + " не существует!";
            chain.MessageType = mtError;
            return chain;
        }
        chain.Colors.push_back(found->Color);
        if (IsRootCategory(*found))
            return chain;
        if (seen) {
            chain.Message = "Встречено циклическое назначение. Категория " + current + ". Откорректируйте назначения!";
            chain.MessageType = mtWarning;
            return chain;
        }
        current = found->Slip;
    }
}

bool AddCategory(const std::string& answer, const std::string& selected)
{
    const std::string name = TypedName(answer);
    if (name.empty() || !CheckRuleName(name, 40))
        return false;
    TRuleTable styles(kUseStyleTable);
    if (CategoryExists(styles, name)) {
        RuleError("Категория " + name + " уже существует!");
        return false;
    }
    paradox::Record row = styles.NewRow();
    styles.Set(row, "FName", name);
    styles.Set(row, "FType", int64_t{usCategory});
    styles.Set(row, "FSlipping", int64_t{100});
    // With nothing selected the new category names itself as its slip target, which makes it a
    // root; otherwise it slips into the selected one.
    styles.Set(row, "FCategorySlip", selected.empty() ? name : selected);
    styles.Set(row, "FSlipDate", int64_t{0});
    styles.Set(row, "FProtectName", kCommonProtect);
    styles.Set(row, "FKRotate", int64_t{0});
    styles.SetBool(row, "FHidden", false);
    styles.Set(row, "FPriority", int64_t{10});
    styles.Set(row, "FColor", int64_t{RandomColor()});
    styles.Append(std::move(row));
    return CommitRuleChange({&styles});
}

// Queues the new name in five tables before committing any of them. The duplicate check comes
// first, because references are plain names and two categories sharing one could no longer be told
// apart.
bool RenameCategory(const std::string& oldName, const std::string& answer)
{
    const std::string name = Trim(answer);
    if (name.empty() || name == oldName || !CheckRuleName(name, 40))
        return false;
    TRuleTable styles(kUseStyleTable);
    if (CategoryExists(styles, name)) {
        RuleError("Категория " + name + " уже существует!");
        return false;
    }
    ShowProgress("Переименование категории", 0);
    for (size_t id : styles.Where([&](size_t id) { return IsCategoryRow(styles, id); })) {
        paradox::Record row = styles.Row(id);
        bool changed = false;
        // Both fields are edited in one copy of the row: a root that names itself matches both
        // tests and needs a single update carrying both changes.
        if (styles.Text(id, "FName") == oldName) {
            styles.Set(row, "FName", name);
            changed = true;
        }
        if (styles.Text(id, "FCategorySlip") == oldName) {
            styles.Set(row, "FCategorySlip", name);
            changed = true;
        }
        if (changed)
            styles.Update(id, std::move(row));
    }
    ShowProgress("База составных категорий", 10);
    TRuleTable comby(kCatCombyTable);
    Rewrite(comby, "FCategory", name, [&](size_t id) { return comby.Text(id, "FCategory") == oldName; });
    ShowProgress("База песен", 25);
    TRuleTable songs(kBaseSongTable);
    Rewrite(songs, "FCategory", name, [&](size_t id) { return songs.Text(id, "FCategory") == oldName; });
    ShowProgress("База форматов часов", 60);
    TRuleTable hourSlots(kFormatHourTable);
    // FCategory is taken as a category reference only in slots of type skCategory; the same text
    // in other slots stays. The play list is narrowed to etMusic rows in the same way.
    Rewrite(hourSlots, "FCategory", name, [&](size_t id) {
        return hourSlots.Int(id, "FType") == skCategory && hourSlots.Text(id, "FCategory") == oldName;
    });
    ShowProgress("База плейлистов", 80);
    TRuleTable playList(kPlayListTable);
    Rewrite(playList, "FCategory", name, [&](size_t id) {
        return playList.Int(id, "FType") == etMusic && playList.Text(id, "FCategory") == oldName;
    });
    const bool done = CommitRuleChange({&styles, &comby, &songs, &hourSlots, &playList});
    ShowProgress("", -1);
    return done;
}

// Refuses while another category slips into this one, while songs carry its name or while an hour
// format asks for it. The user is asked to confirm only after these checks have passed.
bool DeleteCategory(const std::string& typed)
{
    const std::string name = Trim(typed);
    if (name.empty())
        return false;
    TRuleTable styles(kUseStyleTable);
    // The category's own row is passed over, since a root may name itself as its slip target and
    // would otherwise block its own removal.
    for (size_t id : styles.Where([&](size_t id) { return IsCategoryRow(styles, id); }))
        if (styles.Text(id, "FName") != name && Trim(styles.Text(id, "FCategorySlip")) == name) {
            RuleWarning("Удаляемая категория является сходящей для " + styles.Text(id, "FName") +
                        "\rУдаление возможно только для категорий не являющихся сходящими");
            return false;
        }
    TRuleTable songs(kBaseSongTable);
    if (!songs.Where([&](size_t id) { return songs.Text(id, "FCategory") == name; }).empty()) {
        RuleError("У категории " + name + " есть песни\rУдаление возможно только для пустых категорий");
        return false;
    }
    TRuleTable hourSlots(kFormatHourTable);
    const std::vector<size_t> used = hourSlots.Where(
        [&](size_t id) { return hourSlots.Text(id, "FCategory") == name && hourSlots.Int(id, "FType") == skCategory; });
    if (!used.empty()) {
        RuleError("Формат часа " + hourSlots.Text(used.front(), "FName") +
                  " содержит обращение к удаляемой категории\rУдаление возможно только для не используемых категорий");
        return false;
    }
    if (!RuleConfirm("Вы действительно хотите удалить категорию " + name + " ?"))
        return false;
    for (size_t id : styles.Where([&](size_t id) { return IsCategoryRow(styles, id) && styles.Text(id, "FName") == name; }))
        styles.Delete(id);
    return CommitRuleChange({&styles});
}

// The name is the lookup key, and neither it nor Color is written: those go through RenameCategory
// and SaveCategoryColor. Only the first matching row is updated.
bool SaveCategory(const TCategoryRec& category)
{
    TRuleTable styles(kUseStyleTable);
    const std::vector<size_t> ids = styles.Where(
        [&](size_t id) { return IsCategoryRow(styles, id) && styles.Text(id, "FName") == category.Name; });
    if (ids.empty()) {
        RuleError("Категория " + category.Name + " не существует!");
        return false;
    }
    paradox::Record row = styles.Row(ids.front());
    styles.Set(row, "FSlipping", int64_t{category.Slipping});
    styles.Set(row, "FSlipDate", int64_t{category.SlipDate});
    styles.Set(row, "FPriority", int64_t{category.Priority});
    styles.Set(row, "FKRotate", int64_t{category.KRotate});
    styles.Set(row, "FCategorySlip", category.Slip);
    styles.Set(row, "FProtectName", category.Protect);
    styles.SetBool(row, "FHidden", category.Hidden);
    styles.Update(ids.front(), std::move(row));
    return CommitRuleChange({&styles});
}

// Starts from the stored row and sets FColor alone, so no other parameter is saved along with the
// colour.
bool SaveCategoryColor(const std::string& name, int32_t color)
{
    TRuleTable styles(kUseStyleTable);
    for (size_t id : styles.Where([&](size_t id) { return IsCategoryRow(styles, id) && styles.Text(id, "FName") == name; })) {
        paradox::Record row = styles.Row(id);
        styles.Set(row, "FColor", int64_t{color});
        styles.Update(id, std::move(row));
    }
    return CommitRuleChange({&styles});
}
