/*
 * Reads and changes the templates of music hours and their slots, two rule tables joined by the
 * hour's name. Each change opens the tables it needs, alters their rows and ends in one
 * CommitRuleChange, whose result it returns. Slots are numbered from 0 without gaps, and the
 * inserting, deleting and moving functions renumber the neighbours to keep it so.
 * ReadHourNameLists comes before ReadSlots, because the mean length of a slot is taken from the
 * statistics in those lists. ReadSlots may itself write, when it finds numbers that do not match
 * the slots' places.
 */
#include "office/rotation/Fr_ADJ.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/RuleTables.h"
#include "office/shell/OfficeTypes.h"
#include "platform/rtl/Text.h"
#include "shared/station/StationTables.h"

namespace {

constexpr const char* kNone = "Отсутствует";
// 24 * 60 * 60 * 1000; divides milliseconds into fractions of a day.
constexpr double kMsPerDay = 86400000.0;

// The order of the lists shown to the user. It is not the byte order of std::set, so names
// gathered in a set are sorted again with this.
bool ByName(const std::string& a, const std::string& b) { return CompareCp1251(a, b) < 0; }

std::vector<size_t> HourRows(const TRuleTable& hourSlots, const std::string& hour)
{
    return hourSlots.Where([&](size_t id) { return hourSlots.Text(id, "FName") == hour; });
}

// The number comes from the parameter and s.Number is ignored, since a slot built from the
// editor's controls still has Number 0. Mean is not stored; ReadSlots works it out anew.
void SetSlotRow(const TRuleTable& hourSlots, paradox::Record& row, const std::string& hour, int number, const TSlotRec& s)
{
    hourSlots.Set(row, "FName", hour);
    hourSlots.Set(row, "FNumber", int64_t{number});
    hourSlots.Set(row, "FType", int64_t{s.Kind});
    hourSlots.Set(row, "FCategory", CharLeft(s.Category, 40));
    hourSlots.Set(row, "FTypeParm", int64_t{s.TypeParm});
    hourSlots.Set(row, "FPrefMain", s.PrefMain);
    hourSlots.Set(row, "FPrefAlt", s.PrefAlt);
    hourSlots.Set(row, "FProtect", s.Protect);
}

// Every slot row of the hour whose number the function maps gets the new number.
void Renumber(TRuleTable& hourSlots, const std::string& hour, const std::function<int64_t(int64_t)>& map)
{
    // The ids are gathered before the first update and each row is mapped once from its old
    // number, so a row that already moved is not moved again.
    for (size_t id : HourRows(hourSlots, hour)) {
        const int64_t number = hourSlots.Int(id, "FNumber");
        const int64_t renumbered = map(number);
        if (renumbered == number)
            continue;
        paradox::Record row = hourSlots.Row(id);
        hourSlots.Set(row, "FNumber", renumbered);
        hourSlots.Update(id, std::move(row));
    }
}

bool HourExists(const std::string& name)
{
    TRuleTable hours(kHourTable);
    return !hours.Where([&](size_t id) { return hours.Text(id, "FName") == name; }).empty();
}

// A name a new hour may take; false (after the error for a taken one) otherwise.
bool CheckNewHourName(const std::string& name)
{
    // An empty name ends here without an error message from this function.
    if (name.empty() || !CheckRuleName(name, 40))
        return false;
    if (HourExists(name)) {
        RuleError("Шаблон музыкального часа " + name + " уже существует!");
        return false;
    }
    return true;
}

void SetParams(const TRuleTable& hours, paradox::Record& row, const THourParams& p)
{
    // The colour is written along with the rest, so the caller must pass the current one or the
    // stored colour is overwritten. FName is not touched.
    hours.Set(row, "FType", int64_t{p.Type});
    hours.Set(row, "FColor", int64_t{p.Color});
    hours.SetBool(row, "FDropIn", p.DropIn);
    hours.SetBool(row, "FSRegion", p.SRegion);
    hours.SetBool(row, "FGetDuty", p.GetDuty);
    hours.SetBool(row, "FNoClear", p.NoClear);
    hours.Set(row, "FRunInfo", p.RunInfo);
    hours.Set(row, "FMeetBefore", int64_t{p.MeetBefore});
    hours.Set(row, "FMeetWait", int64_t{p.MeetWait});
    // OptionalField is negative when the table lacks the column, and the value is then left out.
    // An hour that is not a broadcast one stores an empty template name, whatever p holds.
    if (hours.OptionalField("FAddShape") >= 0)
        hours.Set(row, "FAddShape", p.Type == htBroadcast ? p.AddShape : std::string());
    if (hours.OptionalField("FAutoSNH") >= 0)
        hours.SetBool(row, "FAutoSNH", p.AutoSNH);
}

// Returns the first exact match as a pointer into the list, valid only until the list grows; fill
// a list completely before keeping such pointers.
TNameStat* FindStat(std::vector<TNameStat>& list, const std::string& name)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const TNameStat& s) { return s.Name == name; });
    return it == list.end() ? nullptr : &*it;
}

const TNameStat* FindStat(const std::vector<TNameStat>& list, const std::string& name)
{
    // The const is cast away only to share the search above, which changes nothing; the result is
    // const again.
    return FindStat(const_cast<std::vector<TNameStat>&>(list), name);
}

// Names of a table that another part of the office keeps: none when it is not there.
std::vector<std::string> OptionalNames(int table, const std::function<bool(const TRuleTable&, size_t)>& test)
{
    std::set<std::string> names;
    try {
        TRuleTable t(table);
        for (size_t id = 0; id < t.Count(); ++id)
            if (test(t, id))
                names.insert(t.Text(id, "FName"));
    } catch (const std::exception&) {
        // When the table cannot be opened or read, names gathered so far are dropped and the list
        // offers only the "none" entry.
        return {kNone};
    }
    std::vector<std::string> list(names.begin(), names.end());
    std::sort(list.begin(), list.end(), ByName);
    // Put in after the sort so that it stays at index 0; the editor's boxes take index 0 to mean
    // that nothing is chosen.
    list.insert(list.begin(), kNone);
    return list;
}

}  // namespace

int SlotKindOfItem(int item)
{
    static const int kinds[] = {skCategory, skJingle, skBlock, skFloating, skCombined};
    // The array follows the order of TSlotItem. An item out of range, such as the -1 of a button
    // group with nothing checked, counts as a category.
    return item >= 0 && item < 5 ? kinds[item] : skCategory;
}

int SlotItemOfKind(int kind)
{
    // The reverse of SlotKindOfItem. An unknown kind gives 0, so the result is within 0 to 4 and
    // SlotKindLetter can use it as an index unchecked.
    switch (kind) {
    case skJingle: return 1;
    case skBlock: return 2;
    case skFloating: return 3;
    case skCombined: return 4;
    default: return 0;
    }
}

const char* SlotKindLetter(int kind)
{
    static const char* letters[] = {"C", "J", "B", "F", "U"};
    return letters[SlotItemOfKind(kind)];
}

std::vector<THourName> ReadHours()
{
    TRuleTable hours(kHourTable);
    std::vector<THourName> list;
    for (size_t id = 0; id < hours.Count(); ++id)
        list.push_back({hours.Text(id, "FName"), int32_t(hours.Int(id, "FColor"))});
    std::stable_sort(list.begin(), list.end(), [](const THourName& a, const THourName& b) { return ByName(a.Name, b.Name); });
    return list;
}

bool ReadHourParams(const std::string& hour, THourParams& p)
{
    TRuleTable hours(kHourTable);
    const std::vector<size_t> ids = hours.Where([&](size_t id) { return hours.Text(id, "FName") == hour; });
    // A missing hour leaves p as it was; the caller must look at the result before using it.
    if (ids.empty())
        return false;
    const size_t id = ids.front();
    p.Type = int32_t(hours.Int(id, "FType"));
    p.DropIn = hours.Int(id, "FDropIn") != 0;
    p.RunInfo = hours.Text(id, "FRunInfo");
    p.Color = int32_t(hours.Int(id, "FColor"));
    p.SRegion = hours.Int(id, "FSRegion") != 0;
    p.GetDuty = hours.Int(id, "FGetDuty") != 0;
    p.NoClear = hours.Int(id, "FNoClear") != 0;
    p.MeetBefore = int32_t(hours.Int(id, "FMeetBefore"));
    p.MeetWait = int32_t(hours.Int(id, "FMeetWait"));
    // Tables of older programs lack the last two columns: read as empty and off.
    p.AddShape = hours.OptionalField("FAddShape") >= 0 ? hours.Text(id, "FAddShape") : std::string();
    p.AutoSNH = hours.OptionalField("FAutoSNH") >= 0 && hours.Int(id, "FAutoSNH") != 0;
    return true;
}

bool WriteHourParams(const std::string& hour, const THourParams& params)
{
    TRuleTable hours(kHourTable);
    for (size_t id : hours.Where([&](size_t id) { return hours.Text(id, "FName") == hour; })) {
        // The edit starts from the stored row, so columns that SetParams does not set keep their
        // values.
        paradox::Record row = hours.Row(id);
        SetParams(hours, row, params);
        hours.Update(id, std::move(row));
        // Only the first row of the name is written, the same one ReadHourParams reads.
        break;
    }
    return CommitRuleChange({&hours});
}

THourNameLists ReadHourNameLists()
{
    // The order of the passes matters: the use styles give the names, the songs then add their
    // lengths to the categories, and only after that can the combined and floating groups sum up
    // their members.
    THourNameLists lists;
    {
        TRuleTable styles(kUseStyleTable);
        std::vector<size_t> ids(styles.Count());
        for (size_t i = 0; i < ids.size(); ++i)
            ids[i] = i;
        std::stable_sort(ids.begin(), ids.end(),
                         [&](size_t a, size_t b) { return ByName(styles.Text(a, "FName"), styles.Text(b, "FName")); });
        for (size_t id : ids) {
            TNameStat stat{styles.Text(id, "FName"), int32_t(styles.Int(id, "FColor")), 0, 0};
            switch (styles.Int(id, "FType")) {
                case usCategory:
                    lists.Normal.push_back(stat);
                    break;
                case usFloating:
                    lists.Floating.push_back(stat);
                    break;
                case usCombined:
                    lists.Combined.push_back(stat);
                    break;
                default:
                    break;
            }
        }
    }
    auto length = [](const TRuleTable& t, size_t id) {
        // Both columns are in milliseconds. A song with FTime 210000 and FMixOut 30000 counts as
        // 180000 ms, about 0.00208 of a day.
        return double(t.Int(id, "FTime") - t.Int(id, "FMixOut")) / kMsPerDay;
    };
    TRuleTable songs(kBaseSongTable);
    for (size_t id = 0; id < songs.Count(); ++id)
        if (TNameStat* s = FindStat(lists.Normal, songs.Text(id, "FCategory"))) {
            // A song whose category is not among the normal ones is not counted anywhere.
            s->Total += length(songs, id);
            ++s->Count;
        }
    TRuleTable jingles(kJinglesTable);
    std::set<std::string> groups;
    for (size_t id = 0; id < jingles.Count(); ++id)
        groups.insert(jingles.Text(id, "FGroup"));
    std::vector<std::string> groupNames(groups.begin(), groups.end());
    std::sort(groupNames.begin(), groupNames.end(), ByName);
    // Groups have no list of their own here, so their names come from the jingles and each group
    // holds at least one. The colour stays 0 because SlotColor gives all jingles one fixed colour.
    for (const std::string& g : groupNames)
        lists.Jingles.push_back({g, 0, 0, 0});
    for (size_t id = 0; id < jingles.Count(); ++id)
        if (TNameStat* s = FindStat(lists.Jingles, jingles.Text(id, "FGroup"))) {
            s->Total += length(jingles, id);
            ++s->Count;
        }
    TRuleTable comby(kCatCombyTable);
    for (size_t id = 0; id < comby.Count(); ++id) {
        // Adding totals and counts weighs each member by its number of songs. Two songs of 6
        // minutes in all and one song of 6 minutes give 12 / 3 = 4 minutes, not the 4.5 that the
        // mean of the two means would give.
        const TNameStat* member = FindStat(lists.Normal, comby.Text(id, "FCategory"));
        const int64_t type = comby.Int(id, "FType");
        TNameStat* group = type == skCombined   ? FindStat(lists.Combined, comby.Text(id, "FName"))
                           : type == skFloating ? FindStat(lists.Floating, comby.Text(id, "FName"))
                                                : nullptr;
        // A row whose member or group no longer exists, or whose type is neither combined nor
        // floating, adds nothing.
        if (member && group) {
            group->Total += member->Total;
            group->Count += member->Count;
        }
    }
    {
        TRuleTable prefs(kPreferencesTable);
        std::set<std::string> names;
        for (size_t id = 0; id < prefs.Count(); ++id)
            if (!prefs.Text(id, "FName").empty())
                names.insert(prefs.Text(id, "FName"));
        lists.Preferences.assign(names.begin(), names.end());
        std::sort(lists.Preferences.begin(), lists.Preferences.end(), ByName);
        lists.Preferences.insert(lists.Preferences.begin(), kNone);
    }
    lists.AddShapes = ReadAddShapeNames();
    lists.RunInfos = OptionalNames(kBlockParmTable, [](const TRuleTable& t, size_t id) {
        return t.Int(id, "FTypeBlock") == kAnnounceMinilistType;
    });
    return lists;
}

std::vector<std::string> ReadAddShapeNames()
{
    return OptionalNames(kAdvAddShapeTable, [](const TRuleTable&, size_t) { return true; });
}

double SlotMean(const THourNameLists& lists, const TSlotRec& slot)
{
    const std::vector<TNameStat>* list = nullptr;
    // Minutes used when the name is unknown or holds nothing: 10.0 / 3 is 3 min 20 s, 1.0 / 6 is
    // 10 s. The value 1 is left for kinds the switch does not know.
    double fallback = 1;
    switch (slot.Kind) {
    case skCategory: list = &lists.Normal; fallback = 10.0 / 3; break;
    case skFloating: list = &lists.Floating; fallback = 10.0 / 3; break;
    case skCombined: list = &lists.Combined; fallback = 0; break;
    case skJingle: list = &lists.Jingles; fallback = 1.0 / 6; break;
    // A block keeps its length in PrefMain as seconds: "90" gives 1.5 minutes, and text that is no
    // number gives 0.
    case skBlock: return std::atoi(slot.PrefMain.c_str()) / 60.0;
    default: break;
    }
    const TNameStat* s = list ? FindStat(*list, slot.Category) : nullptr;
    if (!s || s->Count == 0)
        return fallback;
    // The mean is a fraction of a day. It is rounded to whole milliseconds and then turned into
    // minutes: about 0.0020833 becomes 180000 ms, then 180 s, then 3 minutes.
    return std::round(s->Total / s->Count * 86400000.0) / 1000.0 / 60.0;
}

int32_t SlotColor(const THourNameLists& lists, const std::string& name, int kind)
{
    if (kind == skJingle)
        return 0x00FFFFA0;
    // For a block the name is its TypeParm as text, not a category; "0" is the first block kind.
    if (kind == skBlock)
        return name == "0" ? 0x00C0C0FF : 0x00C0FFC0;
    const std::vector<TNameStat>& list = kind == skCombined ? lists.Combined : kind == skFloating ? lists.Floating : lists.Normal;
    const TNameStat* s = FindStat(list, name);
    // A name that is gone is drawn white.
    return s ? s->Color : 0x00FFFFFF;
}

std::string MissingSlotWarning(const THourNameLists& lists, const std::string& hour, const std::vector<TSlotRec>& hourSlots)
{
    for (const TSlotRec& s : hourSlots) {
        // A block refers to no list and is skipped; a kind that is not known is looked up among
        // the normal categories.
        const std::vector<TNameStat>* list = s.Kind == skJingle     ? &lists.Jingles
                                             : s.Kind == skFloating ? &lists.Floating
                                             : s.Kind == skCombined ? &lists.Combined
                                             : s.Kind == skBlock    ? nullptr
                                                                    : &lists.Normal;
        if (list && !FindStat(*list, s.Category))
            return "Позиция " + std::to_string(s.Number + 1) + " часа " + hour + " ссылается на " +
                   (s.Kind == skJingle ? "группу джинглов " : "категорию ") + s.Category +
                   ", которой нет. Позиция останется незаполненной.";
    }
    return {};
}

std::vector<TSlotRec> ReadSlots(const std::string& hour, const THourNameLists& lists)
{
    TRuleTable table(kFormatHourTable);
    std::vector<size_t> ids = HourRows(table, hour);
    std::stable_sort(ids.begin(), ids.end(), [&](size_t a, size_t b) { return table.Int(a, "FNumber") < table.Int(b, "FNumber"); });
    std::vector<TSlotRec> hourSlots;
    bool gaps = false;
    for (size_t id : ids) {
        TSlotRec s;
        s.Number = int32_t(table.Int(id, "FNumber"));
        s.Kind = int32_t(table.Int(id, "FType"));
        s.TypeParm = int32_t(table.Int(id, "FTypeParm"));
        s.Category = table.Text(id, "FCategory");
        s.Protect = table.Text(id, "FProtect");
        s.PrefMain = table.Text(id, "FPrefMain");
        s.PrefAlt = table.Text(id, "FPrefAlt");
        s.Mean = SlotMean(lists, s);
        // After sorting, each number must equal the slot's place. With 0, 1, 3 the third slot
        // compares 3 with 2 and is found; a double number such as 0, 1, 1 is found the same way.
        gaps = gaps || s.Number != int32_t(hourSlots.size());
        hourSlots.push_back(std::move(s));
    }
    // The list is passed by reference and comes back renumbered. If the hour has too many rows,
    // the call refuses and the slots are returned with their stored numbers.
    if (gaps)
        ExecRecreateHour(hour, hourSlots);
    return hourSlots;
}

bool ExecRecreateHour(const std::string& hour, std::vector<TSlotRec>& hourSlots)
{
    TRuleTable table(kFormatHourTable);
    const std::vector<size_t> ids = HourRows(table, hour);
    // Counted before anything is removed: an overfull hour keeps its rows.
    if (ids.size() > size_t(kMaxHourSlots) || hourSlots.size() > size_t(kMaxHourSlots)) {
        RuleError("Сбой базы формата часов! Проведите архивирование или свяжитесь с разработчиком программы!");
        return false;
    }
    for (size_t id : ids)
        table.Delete(id);
    for (size_t i = 0; i < hourSlots.size(); ++i) {
        // The caller's list gets the new numbers too, so it agrees with the rows just written.
        hourSlots[i].Number = int32_t(i);
        paradox::Record row = table.NewRow();
        SetSlotRow(table, row, hour, int(i), hourSlots[i]);
        table.Append(std::move(row));
    }
    return CommitRuleChange({&table});
}

bool StoreSlot(const std::string& hour, int position, const TSlotRec& slot)
{
    TRuleTable table(kFormatHourTable);
    const std::vector<size_t> ids = table.Where(
        [&](size_t id) { return table.Text(id, "FName") == hour && table.Int(id, "FNumber") == position; });
    // A number without a row is appended, which is how the first slot of an empty hour can be
    // stored. An existing row is edited from its stored state, so columns not set here survive.
    paradox::Record row = ids.empty() ? table.NewRow() : table.Row(ids.front());
    SetSlotRow(table, row, hour, position, slot);
    if (ids.empty())
        table.Append(std::move(row));
    else
        table.Update(ids.front(), std::move(row));
    return CommitRuleChange({&table});
}

bool InsertSlot(const std::string& hour, int position, const TSlotRec& slot)
{
    TRuleTable table(kFormatHourTable);
    if (HourRows(table, hour).size() >= size_t(kMaxHourSlots)) {
        RuleError("В часе не может быть больше " + std::to_string(kMaxHourSlots) + " позиций");
        return false;
    }
    // Room is made before the new row is appended, otherwise the new row would be shifted too.
    // Inserting at 1 turns 0, 1, 2 into 0, 2, 3 and leaves 1 free. The position is not checked:
    // one past the end leaves a gap that ReadSlots closes later.
    Renumber(table, hour, [position](int64_t n) { return n >= position ? n + 1 : n; });
    paradox::Record row = table.NewRow();
    SetSlotRow(table, row, hour, position, slot);
    table.Append(std::move(row));
    return CommitRuleChange({&table});
}

bool DeleteSlot(const std::string& hour, int number)
{
    TRuleTable table(kFormatHourTable);
    const std::vector<size_t> ids = table.Where(
        [&](size_t id) { return table.Text(id, "FName") == hour && table.Int(id, "FNumber") == number; });
    if (ids.empty())
        return false;
    // Every row with that number goes, should there be more than one.
    for (size_t id : ids)
        table.Delete(id);
    for (size_t id : HourRows(table, hour)) {
        // Earlier slots keep their numbers; after deleting 2 from 0 to 4, 3 becomes 2 and 4
        // becomes 3.
        if (table.Int(id, "FNumber") <= number)
            continue;
        paradox::Record row = table.Row(id);
        table.Set(row, "FNumber", table.Int(id, "FNumber") - 1);
        table.Update(id, std::move(row));
    }
    return CommitRuleChange({&table});
}

bool MoveSlot(const std::string& hour, int from, int to)
{
    if (from == to)
        return false;
    TRuleTable table(kFormatHourTable);
    // Each old number is mapped straight to its new one. Moving 1 to 3 gives 1 to 3, 2 to 1 and 3
    // to 2; moving 3 to 1 gives 3 to 1, 1 to 2 and 2 to 3. The return type is spelled out because
    // the branches return both int and int64_t.
    Renumber(table, hour, [from, to](int64_t n) -> int64_t {
        if (n == from)
            return to;
        if (from < to && n > from && n <= to)
            return n - 1;
        if (from > to && n >= to && n < from)
            return n + 1;
        return n;
    });
    return CommitRuleChange({&table});
}

bool NewHour(const std::string& answer, std::string& created)
{
    const std::string name = TypedName(answer);
    if (!CheckNewHourName(name))
        return false;
    TRuleTable hours(kHourTable);
    paradox::Record row = hours.NewRow();
    hours.Set(row, "FName", name);
    // A new hour starts as a relay hour without slots.
    hours.Set(row, "FType", int64_t{htRelay});
    hours.Set(row, "FColor", int64_t{RandomColor()});
    hours.Append(std::move(row));
    if (!CommitRuleChange({&hours}))
        return false;
    // Set only after the commit, so on failure the caller's string is unchanged.
    created = name;
    return true;
}

bool CopyHour(const std::string& answer, const THourParams& params, std::vector<TSlotRec> hourSlots, std::string& created)
{
    const std::string name = TypedName(answer);
    if (!CheckNewHourName(name))
        return false;
    TRuleTable hours(kHourTable), table(kFormatHourTable);
    paradox::Record row = hours.NewRow();
    hours.Set(row, "FName", name);
    THourParams copy = params;
    // The copy gets a colour of its own; the other parameters are taken over from params.
    copy.Color = RandomColor();
    SetParams(hours, row, copy);
    hours.Append(std::move(row));
    // Rows of a deleted hour of the same name would mix with the copy: they go.
    for (size_t id : HourRows(table, name))
        table.Delete(id);
    for (size_t i = 0; i < hourSlots.size(); ++i) {
        paradox::Record slotRow = table.NewRow();
        // Slots are numbered by their place in the list, whatever Number they carry.
        SetSlotRow(table, slotRow, name, int(i), hourSlots[i]);
        table.Append(std::move(slotRow));
    }
    // Both tables go into one commit, so the hour and its slots are handed over together.
    if (!CommitRuleChange({&hours, &table}))
        return false;
    created = name;
    return true;
}

bool DeleteHour(const std::string& hour)
{
    TRuleTable patterns(kPatternsTable);
    // The use in patterns is checked before the question, so the user is not asked to confirm a
    // deletion that would be refused. The warning names the first pattern found.
    const std::vector<size_t> used = patterns.Where([&](size_t id) { return patterns.Text(id, "FNameHour") == hour; });
    if (!used.empty()) {
        RuleWarning("Невозможно удалить час " + hour + ". Час используется в шаблоне " + patterns.Text(used.front(), "FName"));
        return false;
    }
    if (!RuleConfirm("Вы действительно хотите удалить час " + hour + " ?"))
        return false;
    TRuleTable table(kFormatHourTable), hours(kHourTable);
    for (size_t id : HourRows(table, hour))
        table.Delete(id);
    for (size_t id : hours.Where([&](size_t id) { return hours.Text(id, "FName") == hour; }))
        hours.Delete(id);
    return CommitRuleChange({&table, &hours});
}

bool SaveHourColor(const std::string& hour, int32_t color)
{
    TRuleTable hours(kHourTable);
    for (size_t id : hours.Where([&](size_t id) { return hours.Text(id, "FName") == hour; })) {
        paradox::Record row = hours.Row(id);
        // Only the colour changes, so this also suits an hour whose other parameters are not
        // loaded in the editor.
        hours.Set(row, "FColor", int64_t{color});
        hours.Update(id, std::move(row));
    }
    return CommitRuleChange({&hours});
}
