/*
 * Keeps the selectable song attributes in memory and in two tables: day parts have their own, the
 * other types share one and are told apart by FType. Adding and deleting check first, change the
 * table, then call LoadAttributeLists, so AttributeLists follows the tables. The lists must be
 * loaded before a value is added, because duplicates are looked for there and not in the table.
 */
#include "office/library/SongAttributes.h"

#include <algorithm>

#include "office/library/LibraryTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/station/TablePaths.h"

TAttributeLists AttributeLists;

namespace {

void InsertDayPart(const std::string& name)
{
    TQuery query;
    // One parameter named seven times fills the columns of all seven days with the same value.
    query.SQL.Add("INSERT INTO " + Quoted(kDayPartTable) +
                  " (FName, FDOW0, FDOW1, FDOW2, FDOW3, FDOW4, FDOW5, FDOW6)"
                  " VALUES (:Name, :H, :H, :H, :H, :H, :H, :H)");
    query.ParamByName("Name").SetAsString(name);
    query.ParamByName("H").SetAsInteger(AllHours);
    query.ExecSQL();
}

} // namespace

void LoadAttributeLists()
{
    // Emptied first, since this also runs after each change and would otherwise list the values
    // twice.
    for (auto& list : AttributeLists)
        list.clear();
    TQuery query;
    query.SQL.Add("SELECT FName, FType FROM " + Quoted(kUseStyleTable) + " ORDER BY FType, FName");
    query.Open();
    for (; !query.Eof(); query.Next()) {
        const int type = static_cast<int>(query.FieldByName("FType").AsInteger());
        // The type indexes the array, so rows with a number outside its range are passed over.
        if (type >= 0 && type < UseStyleTypeCount)
            AttributeLists[static_cast<size_t>(type)].push_back(query.FieldByName("FName").AsString());
    }
    TQuery dayParts;
    dayParts.SQL.Add("SELECT FName FROM " + Quoted(kDayPartTable) + " ORDER BY FName");
    dayParts.Open();
    // An empty table gets the reserved day part. The query is closed and opened again because its
    // first result does not hold the new row.
    if (dayParts.RecordCount() == 0) {
        InsertDayPart(ReservedDayPart);
        dayParts.Close();
        dayParts.Open();
    }
    for (; !dayParts.Eof(); dayParts.Next())
        AttributeLists[usDayPart].push_back(dayParts.FieldByName("FName").AsString());
}

const char* AttributeColumn(int type)
{
    // The position is the type number, so the order must follow the type constants.
    static const char* const columns[] = {"FCategory", "FStyle", "FMood", "FLanguage", "FSex", "FDayPart", "FTemp"};
    return type >= 0 && type < UseStyleTypeCount ? columns[type] : "";
}

namespace {
std::function<void(const std::string&)> DayPartEditor;
}  // namespace

void SetDayPartEditor(std::function<void(const std::string& name)> editor) { DayPartEditor = std::move(editor); }

void EditDayPart(const std::string& name)
{
    // Calling an empty std::function throws, so without an editor set the call does nothing.
    if (DayPartEditor)
        DayPartEditor(name);
}

const char* AttributeWord(int type)
{
    static const char* const words[] = {"", "стиля", "настроения", "языка", "пола", "шаблона часов суток", "темпа"};
    return type >= 0 && type < UseStyleTypeCount ? words[type] : "";
}

TAttributeChange AddAttributeValue(int type, const std::string& typed)
{
    const std::string name = Trim(typed);
    // Categories are refused here too, with the same result as an empty name.
    if (name.empty() || type <= usCategory || type >= UseStyleTypeCount)
        return TAttributeChange::Empty;
    const auto& list = AttributeLists[static_cast<size_t>(type)];
    // Compared exactly after trimming: " Поп " matches "Поп", but "поп" is a new value.
    if (std::find(list.begin(), list.end(), name) != list.end())
        return TAttributeChange::Exists;
    if (type == usDayPart) {
        InsertDayPart(name);
    } else {
        TQuery query;
        query.SQL.Add("INSERT INTO " + Quoted(kUseStyleTable) + " (FType, FName) VALUES (:Type, :Name)");
        query.ParamByName("Type").SetAsInteger(type);
        query.ParamByName("Name").SetAsString(name);
        query.ExecSQL();
    }
    LoadAttributeLists();
    return TAttributeChange::Done;
}

int CountSongsWithAttribute(int type, const std::string& value)
{
    TQuery query;
    // A column name cannot be a parameter, so it goes into the text. The type must be a valid one:
    // for others the column is empty and the statement is malformed.
    query.SQL.Add("SELECT COUNT(*) FROM " + Quoted(kBaseSongTable) + " WHERE " + AttributeColumn(type) + " = :Value");
    query.ParamByName("Value").SetAsString(value);
    query.Open();
    return static_cast<int>(query.Fields(0).AsInteger());
}

TAttributeChange DeleteAttributeValue(int type, const std::string& value, int& usedBy)
{
    // Set before the first return, so the caller has a defined count for a reserved value as well.
    usedBy = 0;
    if (type == usDayPart && value == ReservedDayPart)
        return TAttributeChange::Reserved;
    usedBy = CountSongsWithAttribute(type, value);
    // A value still used by songs stays, and usedBy tells the caller how many there are.
    if (usedBy > 0)
        return TAttributeChange::InUse;
    TQuery query;
    if (type == usDayPart) {
        query.SQL.Add("DELETE FROM " + Quoted(kDayPartTable) + " WHERE FName = :Name");
    } else {
        query.SQL.Add("DELETE FROM " + Quoted(kUseStyleTable) + " WHERE FType = :Type AND FName = :Name");
        // Only this statement has :Type; the name is common to both and is set below.
        query.ParamByName("Type").SetAsInteger(type);
    }
    query.ParamByName("Name").SetAsString(value);
    query.ExecSQL();
    LoadAttributeLists();
    return TAttributeChange::Done;
}

std::pair<int, int> CategorySlipDefaults(const std::string& category)
{
    TQuery query;
    query.SQL.Add("SELECT FSlipping, FSlipDate FROM " + Quoted(kUseStyleTable) +
                  " WHERE FType = " + std::to_string(usCategory) + " AND FName = :Name");
    query.ParamByName("Name").SetAsString(category);
    query.Open();
    // A category without a row gets 50 for both values.
    if (query.Eof())
        return {50, 50};
    return {static_cast<int>(query.Fields(0).AsInteger()), static_cast<int>(query.Fields(1).AsInteger())};
}

std::vector<std::pair<std::string, int32_t>> ReadCategoryColors()
{
    std::vector<std::pair<std::string, int32_t>> colors;
    TQuery query;
    // No ORDER BY, so callers cannot rely on the order of the pairs.
    query.SQL.Add("SELECT FName, FColor FROM " + Quoted(kUseStyleTable) +
                  " WHERE FType = " + std::to_string(usCategory));
    query.Open();
    for (; !query.Eof(); query.Next())
        colors.emplace_back(query.Fields(0).AsString(), static_cast<int32_t>(query.Fields(1).AsInteger()));
    return colors;
}
