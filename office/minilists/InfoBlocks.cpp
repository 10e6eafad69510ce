/*
 * Reads, checks and stores minilists: their categories, parameters and content, along with the
 * check that the files of their elements exist. Parameters live in one table with a row per list,
 * content in another with a numbered row per element, and both are tied together by the list's
 * name. Editing runs from the read functions through CheckMinilistParams to CreateMinilist or
 * SaveChangedMinilist, which both end in SaveMinilistParams. Changes that take several statements
 * hold their tables throughout, and the file checks rely on the group catalogue having been built.
 */
#include "office/minilists/InfoBlocks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistModel.h"
#include "office/shell/MediaElements.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/ZMCommands.h"

// Reading also repairs: lists with an empty category are moved to "Default" in the table, so the
// returned names contain no empty one.
std::vector<std::string> ReadMinilistCategories()
{
    std::vector<std::string> categories = DistinctValues(BlockParmTable(), "FCategory");
    const auto empty = std::find(categories.begin(), categories.end(), "");
    if (empty != categories.end()) {
        categories.erase(empty);
        TQuery q;
        q.SQL.Add("UPDATE " + Quoted(BlockParmTable()) +
                  " SET FCategory = \"Default\" WHERE FCategory = \"\"");
        q.ExecSQL();
        // "Default" may already be among the names. Only when it is new is it added, and the list
        // is then sorted again, because it was put at the end.
        if (std::find(categories.begin(), categories.end(), "Default") == categories.end()) {
            categories.push_back("Default");
            std::sort(
                categories.begin(), categories.end(),
                [](const std::string& a, const std::string& b) { return CompareCp1251(a, b) < 0; });
        }
    }
    return categories;
}

// Works in two passes: first the lists of the category, sorted by name, then one run over the
// whole content table that adds each row to its list. This saves a query per list. An empty
// category means all lists.
std::vector<TMinilistEntry> ReadMinilists(const std::string& category)
{
    std::vector<TMinilistEntry> entries;
    {
        TQuery q;
        q.SQL.Add("SELECT FName, FTypeBlock, FEndDate FROM " + Quoted(BlockParmTable()) +
                  (category.empty() ? "" : " WHERE FCategory = :category"));
        // The parameter exists only when the condition was put into the statement.
        if (!category.empty())
            q.ParamByName("category").SetAsString(category);
        q.Open();
        for (; !q.Eof(); q.Next())
            entries.push_back({q.Fields(0).AsString(), q.Fields(1).AsInteger(), 0, 0,
                               MinilistActiveTo(q.Fields(2).AsFloat(), 1)});
    }
    // The search below uses this same comparison. If the two ever differ, lower_bound looks
    // through a list that is not in its order and misses entries.
    std::sort(entries.begin(), entries.end(), [](const TMinilistEntry& a, const TMinilistEntry& b) {
        return AnsiCompareStr(a.Name, b.Name) < 0;
    });
    TQuery q;
    q.SQL.Add("SELECT FName, FRoll, FKey FROM " + Quoted(SetBlockTable()));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string name = q.Fields(0).AsString();
        const auto it = std::lower_bound(entries.begin(), entries.end(), name,
                                         [](const TMinilistEntry& e, const std::string& n) {
                                             return AnsiCompareStr(e.Name, n) < 0;
                                         });
        // The content table covers all categories, so rows of lists not read above are skipped.
        // The exact comparison is needed because lower_bound only gives the first place where the
        // name could stand.
        if (it == entries.end() || it->Name != name)
            continue;
        ++it->Count;
        // An element that stands for a group adds the group's mean length, so the total is an
        // estimate for such lists.
        it->Length += GetGroupMeanLength(q.Fields(2).AsInteger(), q.Fields(1).AsString());
    }
    return entries;
}

// Types and names go upwards, but counts and lengths put the largest first; descending turns each
// of these round.
void SortMinilists(std::vector<TMinilistEntry>& entries, int column, bool descending)
{
    // Lengths are in days, and 864000 is the number of tenths of a second in a day. Lengths of
    // 30.01 and 30.04 seconds both become 300 and count as equal.
    auto tenths = [](double length) { return std::llround(length * 864000.0); };
    auto less = [&](const TMinilistEntry& a, const TMinilistEntry& b) {
        switch (column) {
            case 1:
                return a.Type < b.Type;
            case 2:
                return a.Count > b.Count;
            case 3:
                return tenths(a.Length) > tenths(b.Length);
            default:
                return AnsiCompareStr(a.Name, b.Name) < 0;
        }
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const TMinilistEntry& a, const TMinilistEntry& b) {
                         // Swapping the arguments keeps equal entries in their previous order in
                         // both directions. Negating the result instead would call equal entries
                         // less than each other, which the sort does not allow.
                         return descending ? less(b, a) : less(a, b);
                     });
}

// Rows come in playing order by FNumber. Missing is worked out here for each element and is not
// stored.
std::vector<TContentElement> ReadMinilistContent(const std::string& name)
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Quoted(SetBlockTable()) + " WHERE FName = :name ORDER BY FNumber");
    q.ParamByName("name").SetAsString(name);
    q.Open();
    std::vector<TContentElement> content;
    for (; !q.Eof(); q.Next()) {
        TContentElement element;
        element.Roll = q.FieldByName("FRoll").AsString();
        element.Key = q.FieldByName("FKey").AsInteger();
        // The column may be absent from the table; the element then counts as not denied.
        TField* denied = q.FindField("FDenied");
        element.Denied = denied ? denied->AsInteger() : 0;
        // Commands are not looked up in the catalogue, so they are never marked missing.
        element.Missing = KeyElementType(element.Key) != etCommand &&
                          FindGroupEntry(element.Key, element.Roll) < 0;
        content.push_back(element);
    }
    return content;
}

// Replaces the whole content of one list, so the caller passes every element that is to stay; an
// empty vector leaves the list without content.
void WriteMinilistContent(const std::string& name, const std::vector<TContentElement>& content)
{
    // The old content goes and the new comes with nobody writing in between.
    const THeldTables held({SetBlockTable()});
    {
        TQuery q;
        q.SQL.Add("DELETE FROM " + Quoted(SetBlockTable()) + " WHERE FName = :name");
        q.ParamByName("name").SetAsString(name);
        q.ExecSQL();
    }
    int number = 0;
    TQuery q;
    q.SQL.Add(
        "INSERT INTO " + Quoted(SetBlockTable()) +
        " (FName, FRoll, FNumber, FKey, FDenied) VALUES (:name, :roll, :number, :key, :denied)");
    // Elements without a name are dropped before a number is taken, so the numbers have no gaps:
    // "A", "", "B" are stored as A with 0 and B with 1.
    for (const TContentElement& element : content) {
        if (element.Roll.empty())
            continue;
        q.ParamByName("name").SetAsString(name);
        q.ParamByName("roll").SetAsString(element.Roll);
        q.ParamByName("number").SetAsInteger(number++);
        q.ParamByName("key").SetAsInteger(element.Key);
        q.ParamByName("denied").SetAsInteger(element.Denied);
        q.ExecSQL();
    }
}

// A command shows its caption; a command name that is not known, like any other element, shows its
// stored name.
std::string ContentElementCaption(const TContentElement& element)
{
    if (KeyElementType(element.Key) == etCommand) {
        const uint8_t command = FindCommand(element.Roll);
        if (command != NoCommand)
            return GetCommandCaption(command);
    }
    return element.Roll;
}

// Returns false and leaves p untouched when there is no such list.
bool ReadMinilistParams(const std::string& name, TMinilistParams& p)
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Quoted(BlockParmTable()) + " WHERE FName = :name");
    q.ParamByName("name").SetAsString(name);
    q.Open();
    if (q.Eof())
        return false;
    // These two helpers read columns that the table may lack, giving false or an empty text
    // instead. The columns read through FieldByName are taken as present.
    auto flag = [&q](const char* column) {
        TField* f = q.FindField(column);
        return f && f->AsBoolean();
    };
    auto text = [&q](const char* column) {
        TField* f = q.FindField(column);
        return f ? f->AsString() : std::string();
    };
    p.Name = q.FieldByName("FName").AsString();
    p.Category = q.FieldByName("FCategory").AsString();
    p.Type = q.FieldByName("FTypeBlock").AsInteger();
    p.Shape = text("FShape");
    p.AddShape = text("FAddShape");
    p.End2 = text("FEnd2");
    p.Size = q.FieldByName("FSize").AsFloat();
    p.Region = flag("FSRegion");
    p.ControlTime = flag("FControlTime");
    p.StopAir = flag("FStopAir");
    p.SkipNotRec = flag("FSkipNotRec");
    p.SkipAll = flag("FSkipAll");
    TField* denied = q.FindField("FDenied");
    p.Denied = denied ? denied->AsInteger() : 0;
    // Stored dates pass through the active-period helpers, so p holds the converted limits and not
    // the raw column values.
    p.StartDate = MinilistActiveFrom(q.FieldByName("FStartDate").AsFloat());
    p.EndDate = MinilistActiveTo(q.FieldByName("FEndDate").AsFloat(), 1);
    return true;
}

// Returns the first problem found, or an empty text. A record that passes may come back changed,
// so the caller has to save this same p.
std::string CheckMinilistParams(TMinilistParams& p)
{
    if (Trim(p.Name).empty())
        return "Не указано наименование минилиста";
    if (p.Category.empty())
        return "Не указана категория минилиста";
    if (p.Type < 0 || p.Type > 4)
        return "Не указан тип минилиста";
    // Advertising lists keep no shape, additional shape, size or region, so values left from
    // another type are cleared before saving.
    if (p.Type == mtAdvert) {
        p.AddShape.clear();
        p.Size = 0;
        p.Region = false;
        p.Shape.clear();
    }
    return {};
}

std::string CreateMinilist(TMinilistParams& p)
{
    // The trimmed name goes back to the caller's record. SaveMinilistParams trims as well, so its
    // UPDATE finds the row inserted here.
    p.Name = Trim(p.Name);
    TMinilistParams existing;
    // Names are unique across all categories, which is why the message tells where the existing
    // list is.
    if (ReadMinilistParams(p.Name, existing))
        return "Минилист " + p.Name + " уже существует в категории " + existing.Category;
    // The row is added and filled in together: never a list of a name alone.
    const THeldTables held({BlockParmTable()});
    TQuery q;
    q.SQL.Add("INSERT INTO " + Quoted(BlockParmTable()) + " (FName) VALUES (:name)");
    q.ParamByName("name").SetAsString(p.Name);
    q.ExecSQL();
    // The save is an UPDATE, so the row with the bare name has to be inserted first.
    SaveMinilistParams(p);
    return {};
}

// storedType is the type now in the table and p.Type the new one. When the change cannot keep the
// placements, they are deleted before the parameters are saved.
void SaveChangedMinilist(const TMinilistParams& p, int storedType)
{
    if (TypeChangeKeepsPlacements(storedType, p.Type)) {
        SaveMinilistParams(p);
        return;
    }
    // The placement table is chosen by the old type, since the existing placements were made under
    // it. All three tables are held so that nobody sees the deletion without the new type.
    const THeldTables held({BlockParmTable(), BlockShedTable(), PlacementTable(storedType)});
    // Deleting comes first: if it throws, the list still has its old type.
    DeletePlacementsForTypeChange(Trim(p.Name), storedType);
    SaveMinilistParams(p);
}

// Updates the row found by name and never writes the name itself, so it cannot rename a list. With
// no such row it changes nothing and raises no error.
void SaveMinilistParams(const TMinilistParams& p)
{
    TQuery q;
    q.SQL.Add("UPDATE " + Quoted(BlockParmTable()) +
              " SET FTypeBlock = :type, FSRegion = :region, FShape = :shape, FEnd2 = :end2, "
              "FAddShape = :addShape,"
              " FSize = :size, FStartDate = :start, FEndDate = :end, FCategory = :category,"
              " FControlTime = :controlTime, FStopAir = :stopAir, FDenied = :denied, FSkipNotRec = "
              ":skipNotRec,"
              " FSkipAll = :skipAll WHERE FName = :name");
    q.ParamByName("type").SetAsInteger(p.Type);
    q.ParamByName("region").SetAsBoolean(p.Region);
    q.ParamByName("shape").SetAsString(p.Shape);
    q.ParamByName("end2").SetAsString(p.End2);
    q.ParamByName("addShape").SetAsString(p.AddShape);
    // A size has meaning only with an additional shape; without one, zero is stored whatever
    // p.Size holds.
    q.ParamByName("size").SetAsTime(p.AddShape.empty() ? 0.0 : p.Size);
    q.ParamByName("start").SetAsDate(p.StartDate);
    q.ParamByName("end").SetAsDate(p.EndDate);
    q.ParamByName("category").SetAsString(p.Category);
    q.ParamByName("controlTime").SetAsBoolean(p.ControlTime);
    q.ParamByName("stopAir").SetAsBoolean(p.StopAir);
    q.ParamByName("denied").SetAsInteger(p.Denied);
    q.ParamByName("skipNotRec").SetAsBoolean(p.SkipNotRec);
    q.ParamByName("skipAll").SetAsBoolean(p.SkipAll);
    q.ParamByName("name").SetAsString(Trim(p.Name));
    q.ExecSQL();
}

// The condition is given without the word WHERE, and an empty one takes the whole table. Empty
// values are returned too, which ReadMinilistCategories needs for its repair.
std::vector<std::string> DistinctValues(const std::string& table, const std::string& column,
                                        const std::string& where)
{
    TQuery q;
    q.SQL.Add("SELECT DISTINCT " + column + " FROM " + Quoted(table) +
              (where.empty() ? "" : " WHERE " + where) + " ORDER BY " + column);
    q.Open();
    std::vector<std::string> values;
    for (; !q.Eof(); q.Next())
        values.push_back(q.Fields(0).AsString());
    return values;
}

namespace {

// The media folder of an element type, without its trailing backslash.
std::string TypeFolder(int type)
{
    std::string folder;
    GetMediaFolderByType(static_cast<uint16_t>(type), folder);
    // Element paths begin with a backslash of their own, as in "\RAIN.WAV", so a second one here
    // would double it.
    return ExcludeBackslash(folder);
}

// A folder of that name counts as missing too. The error code keeps the check from throwing, so a
// path that cannot be examined is also reported as missing.
bool FileMissing(const std::string& stored)
{
    std::error_code error;
    return !std::filesystem::is_regular_file(ResolveStoredPath(stored), error);
}

}  // namespace

// Fills the item from the catalogue and makes its path complete by putting the type's folder in
// front. Returns false when the catalogue has no such element.
bool ContentElementItem(const TContentElement& element, TMediaFileRec& item)
{
    if (!FillItemFromCatalogue(element.Key, element.Roll, item))
        return false;
    item.Title = element.Roll;
    item.Path = TypeFolder(KeyElementType(element.Key)) + item.Path.str();
    return true;
}

bool ContentElementFileMissing(const TContentElement& element)
{
    TMediaFileRec item;
    // The order matters: the path is filled in only when the first call succeeds. An element not
    // in the catalogue counts as having no file.
    return !ContentElementItem(element, item) || FileMissing(item.Path.str());
}

// Checks each file of one catalogue group and calls ask for the missing ones. Yes goes on asking,
// Cancel ends the check, and another answer goes on counting without questions.
TGroupFileCheck CheckGroupFiles(int entry,
                                const std::function<TModalResult(const std::string&)>& ask)
{
    TGroupFileCheck check;
    // Without a catalogue or with an index outside it both counts stay zero, and the report is
    // then empty.
    if (!GroupCatalogue || entry < 0 || entry >= static_cast<int>(GroupCatalogue->Entries().size()))
        return check;
    const TGroupCatalogueEntry& group = GroupCatalogue->Entries()[size_t(entry)];
    // The low six bits hold the element type. A group key adds 128 to it: for information rolls
    // 132 & 63 gives 4.
    const int type = group.Key & 63;
    const std::string folder = TypeFolder(type);
    bool asking = true;
    // False when the user cancelled the check.
    const auto examine = [&](const std::string& path, const std::string& question) {
        ++check.Examined;
        if (!FileMissing(folder + path))
            return true;
        ++check.Missing;
        if (!asking)
            return true;
        const TModalResult answer = ask(question);
        if (answer == mrCancel) {
            // Zero examined files is the sign of a cancelled check: GroupFileCheckReport then
            // returns nothing, even if some files were already found missing.
            check.Examined = 0;
            return false;
        }
        asking = answer == mrYes;
        return true;
    };
    // Songs are looked up in the song table by category; the elements of other types are found in
    // the catalogue itself.
    if (type == etBaseMusic) {
        TQuery q;
        q.SQL.Add("SELECT FPath, FName, FArtist FROM " + Quoted(GetTablePath(kBaseSongTable)) +
                  " WHERE FCategory = :group");
        q.ParamByName("group").SetAsString(group.ShortGroup.str());
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const std::string path = q.Fields(0).AsString();
            if (!examine(path, "Не найден файл песни " + q.Fields(1).AsString() + " - " +
                                   q.Fields(2).AsString() + "\r" + folder + path +
                                   "\rПродолжать сообщать о ненайденных файлах?"))
                break;
        }
    } else {
        for (const TGroupCatalogueEntry& e : GroupCatalogue->Entries()) {
            // The key is compared whole, not masked, so entries with further bits set, such as the
            // group's own, are passed over and only plain elements of this type remain.
            if (e.Key != type || e.ShortGroup.view() != group.ShortGroup.view())
                continue;
            const std::string path = e.Path.str();
            if (!examine(path, "Не найден файл элемента " + e.Name.str() + "\r" + folder + path +
                                   "\rПродолжать сообщать о ненайденных файлах?"))
                break;
        }
    }
    return check;
}

// An empty text means there is nothing to tell: the group was invalid or had no elements, or the
// user cancelled.
std::string GroupFileCheckReport(const TGroupFileCheck& check)
{
    if (check.Examined == 0)
        return {};
    return "Проверено файлов: " + std::to_string(check.Examined) + ". " +
           (check.Missing > 0 ? "Не найдено файлов: " + std::to_string(check.Missing) + "."
                              : "Все файлы на месте.");
}
