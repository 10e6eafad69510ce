/*
 * Keeps the station's short rolls as table rows that point to media files and are gathered in
 * named groups. A TGroupBaseKind picks the table, the folder and the naming rules, and a
 * TGroupBase works on one kind, one subfolder and one current Group at a time. ScanFiles lists the
 * files on disk and marks them with the groups of the table, AddFiles turns chosen files into
 * rows, and ReadElement and WriteElement carry the sound settings of a row out and back. Kind and
 * Group have to be set first, since elements are found by group and name.
 */
#include "office/minilists/GroupBases.h"

#include <algorithm>
#include <filesystem>

#include "office/library/LibraryTables.h"
#include "office/library/SongDefaultMix.h"
#include "office/mixing/GroupSetMix.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/audio/FAutoGlean.h"
#include "shared/media/FileInfo.h"
#include "shared/station/StationTypes.h"
#include "shared/station/TablePaths.h"

// The two flags say whether a name must be unique in the whole table or just in its group, and
// whether marker settings are imported when files are added.
const TGroupBaseKind InfoRollBaseKind{etInfoRoll, kInfoRollsTable, "Инфо",  etInfoRoll,
                                      true,       false,           0x80FFFF};
// The type of the default mix can differ from the kind itself: etFinishBlock starts from the
// defaults of etBeginBlock, and etFreeBlock from those of etAdvRoll.
const std::array<TGroupBaseKind, 4> BeatBaseKinds{{
    {etBeginBlock, kAdvStartsTable, "Влеты", etBeginBlock, false, true, 0xC0C0FF},
    {etFinishBlock, kAdvEndsTable, "Вылеты", etBeginBlock, false, true, 0xC0FFFF},
    {etAddition, kAdvAddsTable, "Добивки", etAddition, false, true, 0xC0FFC0},
    {etFreeBlock, kAdvFreesTable, "Пустышки", etAdvRoll, false, true, 0xFFC0C0},
}};

std::string UnderstandKey(int kind)
{
    switch (kind) {
        case etBeginBlock:
            return "Влеты";
        case etFinishBlock:
            return "Вылеты";
        case etAddition:
            return "Добивки";
        case etFreeBlock:
            return "Пустышка";
        default:
            return "--?"
                   "?"
                   "?--";
    }
}

namespace {

std::string BaseFolderOf(const TGroupBaseKind& kind)
{
    // The trailing backslash is dropped because SubFolder and the paths appended to Folder bring
    // their own leading one.
    if (kind.Kind == etInfoRoll)
        return AnsiUpperCase(ExcludeBackslash(OfficeSettings.Blocks));
    // Stays empty when no folder is filled in for the kind; ScanFiles then lists nothing.
    std::string folder;
    GetMediaFolderByType(kind.Kind, folder);
    return folder;
}

// The file name of a stored path without its folder and extension.
std::string NameOfPath(const std::string& path)
{
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole text is taken.
    // "\ROCK\A.B.WAV" becomes "A.B", and a name whose only dot is its first character is kept
    // whole.
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// `where` becomes part of the statement as it is, so callers put only fixed text there and pass
// values through `params`.
bool RowExists(const std::string& table, const std::string& where,
               const std::vector<std::pair<std::string, std::string>>& params)
{
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + Quoted(table) + " WHERE " + where);
    for (const auto& [name, value] : params)
        q.ParamByName(name).SetAsString(value);
    q.Open();
    return !q.Eof();
}

}  // namespace

// The kind is kept by address and must outlive this object, as the constants above do.
TGroupBase::TGroupBase(const TGroupBaseKind& kind) : kind_(&kind)
{
    Folder = BaseFolderOf(kind);
}

// Goes back to the root folder with no group chosen. Files still holds the previous list until
// ScanFiles runs.
void TGroupBase::SetKind(const TGroupBaseKind& kind)
{
    kind_ = &kind;
    Folder = BaseFolderOf(kind);
    SubFolder = "\\";
    Group.clear();
}

std::string TGroupBase::TablePath() const
{
    return GetTablePath(kind_->Table);
}

// `path` starts with a backslash, as Folder ends without one.
std::string TGroupBase::FullPath(const std::string& path) const
{
    return ResolveStoredPath(Folder + path).string();
}

void TGroupBase::Progress(const std::string& text, float percent) const
{
    if (OnProgress)
        OnProgress(text, percent);
}

// Rows without a name are deleted, since elements are found by name. Rows without a group are
// moved to 'Default', because Groups leaves them out and they could not be reached.
void TGroupBase::FixMissGroup() const
{
    TQuery del;
    del.SQL.Add("DELETE FROM " + Quoted(TablePath()) + " WHERE FName IS NULL OR FName = ''");
    del.ExecSQL();
    TQuery fix;
    fix.SQL.Add("UPDATE " + Quoted(TablePath()) +
                " SET FGroup = 'Default' WHERE FGroup IS NULL OR FGroup = ''");
    fix.ExecSQL();
}

void TGroupBase::ScanFiles()
{
    // Cleared before the early returns, so a missing folder leaves an empty list and not the
    // previous one.
    Files.clear();
    // A kind without a media folder has no files (and must not list the whole disk).
    if (Folder.empty())
        return;
    const std::filesystem::path root = ResolveStoredPath(Folder + SubFolder);
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        return;
    // Errors go to `error` and do not throw; a failing step ends the walk with the files found so
    // far.
    auto it = std::filesystem::recursive_directory_iterator(
        root, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Names starting with a dot are left out, and for such a folder the walk is also kept from
        // going inside.
        if (name.starts_with('.')) {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error))
            continue;
        // Less than two characters means no extension or a bare dot; the dot is cut off before the
        // check.
        const std::string extension = it->path().extension().string();
        if (extension.size() < 2 || !IsMediaFileExt(AnsiUpperCase(extension.substr(1))))
            continue;
        // The path is relative to the chosen subfolder, not to Folder: with SubFolder "\ROCK\" the
        // stored "\ROCK\A.WAV" is listed as "A.WAV". AssignGroups cuts the same prefix off the
        // table's paths to match them.
        std::string relative = it->path().lexically_relative(root).string();
        std::replace(relative.begin(), relative.end(), '/', '\\');
        Files.push_back({AnsiUpperCase(relative), FileDateOf(it->path().string()), {}});
    }
    AssignGroups();
    SortFiles(0, false);
}

// Reads the table once and finds the file of each row by binary search, so the disk list is not
// walked again for every row.
void TGroupBase::AssignGroups()
{
    // Points into Files, so Files must not grow or be reordered while this list is in use.
    std::vector<TBaseFile*> byPath;
    for (TBaseFile& file : Files) {
        file.Group.clear();
        byPath.push_back(&file);
    }
    // Has to order as the search below compares, or lower_bound would miss files.
    std::sort(byPath.begin(), byPath.end(), [](const TBaseFile* a, const TBaseFile* b) {
        return AnsiCompareText(a->Path, b->Path) < 0;
    });
    const std::string prefix = AnsiUpperCase(SubFolder);
    TQuery q;
    q.SQL.Add("SELECT FGroup, FPath FROM " + Quoted(TablePath()));
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string path = AnsiUpperCase(q.Fields(1).AsString());
        if (!path.starts_with(prefix))
            continue;
        const std::string relative = path.substr(prefix.size());
        const auto found = std::lower_bound(byPath.begin(), byPath.end(), relative,
                                            [](const TBaseFile* f, const std::string& p) {
                                                return AnsiCompareText(f->Path, p) < 0;
                                            });
        // lower_bound gives the first path not below the wanted one, which may be a different
        // file, so equality is tested separately.
        if (found == byPath.end() || AnsiCompareText((*found)->Path, relative) != 0)
            continue;
        const std::string group = q.Fields(0).AsString();
        // A file can be in several groups. The current group wins whatever the row order;
        // otherwise the first group read stays. With rows for A and B and B current, the file
        // shows B.
        if (group == Group || (*found)->Group.empty()) {
            (*found)->Group = group;
            if (Sting())
                (*found)->Kind = kind_->Kind;
        }
    }
}

// Files without a group get the default paint. For stings the selection changes nothing; for other
// kinds it picks a second pair of colours, again split by whether the file is in the current
// group.
TBaseCellPaint TGroupBase::GroupCellPaint(const TBaseFile& file, bool selected) const
{
    if (file.Group.empty())
        return {};
    const bool current = file.Group == Group;
    if (Sting()) {
        // The kind's colour, a shade darker in the current group; the selection keeps it.
        const TColor color =
            current && file.Kind == kind_->Kind ? ScaleColor(kind_->Color, 0.9) : kind_->Color;
        return {false, color, clDefault, 0.95};
    }
    if (!selected)
        return {false, current ? TColor(0x80FFFF) : TColor(0xE0E0E0), clDefault, 0.9};
    if (current)
        return {false, 0x008080, clDefault, 0.9};
    return {false, 0x808080, clWhite, 0};
}

// Column 1 sorts by date, 2 by group, any other by path. The sort is stable, so sorting by path
// and then by group leaves the paths in order inside a group. Descending turns the comparison
// round and does not reverse the list, so equal files keep their order there too.
void TGroupBase::SortFiles(int column, bool descending)
{
    std::stable_sort(Files.begin(), Files.end(), [&](const TBaseFile& a, const TBaseFile& b) {
        int order = 0;
        if (column == 1)
            order = a.Date < b.Date ? -1 : (a.Date > b.Date ? 1 : 0);
        else if (column == 2)
            order = AnsiCompareText(a.Group, b.Group);
        else
            order = AnsiCompareText(a.Path, b.Path);
        return descending ? order > 0 : order < 0;
    });
}

// Rows with an empty or NULL group are not counted, as the comparison is true for neither. A group
// exists only through its rows, so one without rows does not appear.
std::vector<TBaseGroup> TGroupBase::Groups() const
{
    std::vector<TBaseGroup> groups;
    TQuery q;
    q.SQL.Add("SELECT FGroup, COUNT(*) FROM " + Quoted(TablePath()) +
              " WHERE FGroup <> '' GROUP BY FGroup ORDER BY FGroup");
    q.Open();
    for (; !q.Eof(); q.Next())
        groups.push_back({q.Fields(0).AsString(), q.Fields(1).AsInteger()});
    return groups;
}

std::vector<TBaseElement> TGroupBase::Elements(int column, bool descending) const
{
    std::vector<TBaseElement> elements;
    TQuery q;
    q.SQL.Add("SELECT FName, FPath, FTime, FStartTime, FMixOut FROM " + Quoted(TablePath()) +
              " WHERE FGroup = :group");
    q.ParamByName("group").SetAsString(Group);
    q.Open();
    // The net length is the full time less the start offset and the mix-out: 30, 2 and 3 give 25.
    for (; !q.Eof(); q.Next())
        elements.push_back({q.Fields(0).AsString(), q.Fields(1).AsString(),
                            q.Fields(2).AsFloat() - q.Fields(3).AsFloat() - q.Fields(4).AsFloat()});
    std::stable_sort(elements.begin(), elements.end(),
                     [&](const TBaseElement& a, const TBaseElement& b) {
                         const int order = column == 1 ? (a.NetLength < b.NetLength   ? -1
                                                          : a.NetLength > b.NetLength ? 1
                                                                                      : 0)
                                                       : AnsiCompareText(a.Name, b.Name);
                         return descending ? order > 0 : order < 0;
                     });
    return elements;
}

// Takes a full folder path and returns an error, or an empty text once the subfolder is set and
// scanned. On an error SubFolder and Files stay as they were.
std::string TGroupBase::ChooseSubFolder(const std::string& chosen)
{
    std::string folder = AnsiUpperCase(chosen);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (!folder.ends_with('\\'))
        folder += '\\';
    // Closed with a backslash so that only whole folder names match: with Folder "D:\MEDIA" the
    // folder "D:\MEDIA2" is refused.
    std::string base = AnsiUpperCase(Folder);
    std::replace(base.begin(), base.end(), '/', '\\');
    base += '\\';
    if (!folder.starts_with(base))
        return "Нельзя выбрать папку выше " + Folder + "\\";
    // One character less than the base keeps its last backslash: "D:\MEDIA\ROCK\" becomes
    // "\ROCK\". Choosing Folder itself gives "\".
    SubFolder = folder.substr(base.size() - 1);
    ScanFiles();
    return {};
}

// False means that the file is already in the current group. Otherwise `name` is replaced by a
// free one of at most 63 characters: with "Song" and "Song-1" taken it becomes "Song-2".
bool TGroupBase::UniqueName(std::string& name, const std::string& path) const
{
    const std::string table = TablePath();
    if (RowExists(table, "FPath = :path AND FGroup = :group",
                  {{"path", AnsiUpperCase(path)}, {"group", Group}}))
        return false;
    const bool sting = !kind_->UniqueInTable;
    if (sting)
        name = Trim(name);
    std::string candidate;
    for (int n = 0;;) {
        candidate = n == 0 ? name : name + "-" + std::to_string(n);
        // The number rises only after a candidate that fits. One that is too long is cut to 63
        // characters and still tried, while the base name loses its last character, so later
        // rounds have room for the number.
        if (CharCount(candidate) < 64) {
            ++n;
        } else {
            name = CharLeft(name, CharCount(name) - 1);
            candidate = CharLeft(candidate, 63);
            if (sting) {
                name = Trim(name);
                candidate = Trim(candidate);
            }
        }
        // The same test that decided on trimming: stings may repeat a name in another group, other
        // kinds may not repeat it anywhere in the table.
        const bool taken = sting ? RowExists(table, "FName = :name AND FGroup = :group",
                                             {{"name", candidate}, {"group", Group}})
                                 : RowExists(table, "FName = :name", {{"name", candidate}});
        if (!taken)
            break;
    }
    name = candidate;
    return true;
}

// Adds one row for each path that passes all steps and counts them in Added. A file that fails is
// skipped and the rest go on; an error text is set only when a single file was asked for. Without
// `shape` no automatic mix is made and the kind's default mix is used.
TBaseAddResult TGroupBase::AddFiles(const std::vector<std::string>& paths,
                                    const TMixShape* shape) const
{
    TBaseAddResult result;
    const bool single = paths.size() == 1;
    const bool sting = kind_->Markers;
    TMixParams defaults;
    LoadDefaultMix(kind_->DefaultType, defaults);
    const TProgressEnd end{*this};
    TTable table;
    table.TableName = TablePath();
    table.Open();
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        std::string name = NameOfPath(path);
        // A single sting already in the group is reported with the name it has there. In a longer
        // list it is passed over silently by UniqueName.
        if (sting && single &&
            RowExists(TablePath(), "FPath = :path AND FGroup = :group",
                      {{"path", AnsiUpperCase(path)}, {"group", Group}})) {
            TQuery q;
            q.SQL.Add("SELECT FName FROM " + Quoted(TablePath()) +
                      " WHERE FPath = :path AND FGroup = :group");
            q.ParamByName("path").SetAsString(AnsiUpperCase(path));
            q.ParamByName("group").SetAsString(Group);
            q.Open();
            result.Error = "Файл уже есть в группе под именем " + q.Fields(0).AsString();
            continue;
        }
        // May also change `name`, so it runs before the name is put into the element.
        if (!UniqueName(name, path))
            continue;
        const std::string full = FullPath(path);
        TMediaFileRec element;
        element.Path = AnsiUpperCase(path);
        element.Title = name;
        element.Category = Group;
        element.Kind = kind_->Kind;
        element.Mix = defaults;
        // A sting's own settings keep their length; anything else is measured on disk.
        bool measured = false;
        // Stored settings come first; markers are tried only for stings and only when there are
        // none. Both calls receive the whole element, so the unique name and the stored path are
        // set again afterwards.
        if (LoadFileInfo(Folder, element) || (sting && ImportDigMarkers(full, element))) {
            element.Title = name;
            element.Path = AnsiUpperCase(path);
            measured = sting;
        } else if (shape) {
            // The automatic mix works on a copy with the full path and an empty mix. Only the
            // resulting mix is taken back, so the element keeps its own path and title.
            TMediaFileRec automatic = element;
            automatic.Path = full;
            automatic.Mix = {};
            // The share of files already passed: the third of four gives 2 * 100 / 4 = 50.
            Progress(name, static_cast<float>(i * 100 / paths.size()));
            try {
                if (!AutoMixFile(automatic, *shape))
                    continue;
            } catch (const std::exception&) {
                // One file that cannot be mixed does not stop the others.
                continue;
            }
            element.Mix = automatic.Mix;
            measured = element.Mix.Length > 0;
        }
        if (!measured) {
            const double length = GetFileDuration(full);
            // No usable length means no row, as the element would have nothing to play by.
            if (length <= 0) {
                if (single && !sting)
                    result.Error = "Не удалось определить длительность файла " + full;
                continue;
            }
            element.Mix.Length = static_cast<float>(length);
        }
        // The row is begun only after every check has passed, so a skipped file leaves nothing
        // half filled in the table.
        table.Append();
        table.FieldByName("FGroup").SetAsString(Group);
        table.FieldByName("FName").SetAsString(name);
        table.FieldByName("FPath").SetAsString(AnsiUpperCase(path));
        WriteMixToTable(table, element.Mix);
        table.Post();
        ++result.Added;
        result.Last = element;
        // The row holds the path below Folder, but the caller gets the full one.
        result.Last.Path = full;
    }
    return result;
}

// Reads by the current Group and the name. When there is no such row, `element` is left untouched;
// otherwise it is reset first, so nothing of its previous content remains.
bool TGroupBase::ReadElement(const std::string& name, TMediaFileRec& element) const
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + Quoted(TablePath()) + " WHERE FGroup = :group AND FName = :name");
    q.ParamByName("group").SetAsString(Group);
    q.ParamByName("name").SetAsString(name);
    q.Open();
    if (q.Eof())
        return false;
    element = {};
    element.Title = name;
    element.Category = Group;
    element.Kind = kind_->Kind;
    // Turned into a full path here, so callers can open the file or pass it to MissingFile
    // directly.
    element.Path = FullPath(q.FieldByName("FPath").AsString());
    ReadMixFromQuery(q, element.Mix);
    return true;
}

// An empty text means the file is there. A failed check of the path counts as missing too.
std::string TGroupBase::MissingFile(const TMediaFileRec& element)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(element.Path.str(), error))
        return {};
    return "Файл ролика " + element.Title.str() + " не найден:\r" + element.Path.str();
}

// Finds the row by Category and Title as ReadElement set them, so these must not change in
// between. Only the mix is written back; the path and the name of the row stay. False when the row
// is no longer there.
bool TGroupBase::WriteElement(TMediaFileRec& element) const
{
    TTable table;
    table.TableName = TablePath();
    table.Open();
    if (!table.Locate("FGroup;FName",
                      {SqlValue(element.Category.str()), SqlValue(element.Title.str())},
                      {TLocateOption::loCaseInsensitive}))
        return false;
    table.Edit();
    WriteMixToTable(table, element.Mix);
    table.Post();
    return true;
}

// Looks in the schedule first and then in the minilists, and names just the first use found. An
// empty text means no use. The match is by name and kind, without the group.
std::string TGroupBase::RollUseWarning(const std::string& name) const
{
    // The first row of the table that names the roll as an element of this kind.
    auto firstUse = [&](TQuery& q, const char* columns, TStationTable table) {
        q.SQL.Add(std::string("SELECT ") + columns + " FROM " + Quoted(table) +
                  " WHERE FRoll = :roll AND FKey = :key");
        q.ParamByName("roll").SetAsString(name);
        q.ParamByName("key").SetAsInteger(kind_->Kind);
        q.Open();
        return !q.Eof();
    };
    const std::string used = "Ролик " + name + " используется в минилисте ";
    if (TQuery q; firstUse(q, "FName, FDate, FTime", kBlockShedTable))
        return used + q.Fields(0).AsString() + "\rпо расписанию " +
               FormatDateTime("dd.mm.yyyy", q.Fields(1).AsFloat()) + " " +
               FormatDateTime("hh:nn:ss", q.Fields(2).AsFloat());
    if (TQuery q; firstUse(q, "FName", kSetBlockTable))
        return used + q.Fields(0).AsString();
    return {};
}

void TGroupBase::DeleteElements(const std::vector<std::string>& names) const
{
    // An empty list would give "IN ()", which is not a valid statement.
    if (names.empty())
        return;
    // One statement: the elements go together or not at all.
    TQuery q;
    // Builds one parameter for each name, ":n0, :n1" for two, so the names themselves never become
    // part of the statement.
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i ? ", :n" : ":n") + std::to_string(i);
    q.SQL.Add("DELETE FROM " + Quoted(TablePath()) + " WHERE FGroup = :group AND FName IN (" +
              list + ")");
    q.ParamByName("group").SetAsString(Group);
    for (size_t i = 0; i < names.size(); ++i)
        q.ParamByName("n" + std::to_string(i)).SetAsString(names[i]);
    q.ExecSQL();
}

std::string TGroupBase::GroupUseWarning() const
{
    // The template columns that can hold a group of this kind. Kinds not listed leave the list
    // empty, and the result is then no warning.
    std::vector<const char*> columns;
    switch (kind_->Kind) {
        case etBeginBlock:
            columns = {"FStartG"};
            break;
        case etFinishBlock:
            columns = {"FEndG", "FEnd2G"};
            break;
        case etFreeBlock:
            columns = {"FFreeG"};
            break;
        default:
            break;
    }
    // Column names cannot be parameters; these are the fixed ones from the switch, while the group
    // is passed as a value.
    for (const char* column : columns) {
        TQuery q;
        q.SQL.Add("SELECT FName FROM " + Quoted(kAdvShapeTable) + " WHERE " + column + " = :group");
        q.ParamByName("group").SetAsString(Group);
        q.Open();
        if (!q.Eof())
            return "Группа используется в шаблоне рекламы \"" + q.Fields(0).AsString() + "\"";
    }
    return {};
}

// Removes the rows of the current group and does not touch the files on disk. It does not ask
// whether the group is in use; GroupUseWarning answers that and has to be called before. Group
// keeps the deleted name.
void TGroupBase::DeleteGroup() const
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + Quoted(TablePath()) + " WHERE FGroup = :group");
    q.ParamByName("group").SetAsString(Group);
    q.ExecSQL();
}

// Returns how many were written; empty names, missing rows and failed writes are passed over. The
// folder is given as empty because ReadElement has already made the path a full one.
int TGroupBase::ExportSideCars(const std::vector<std::string>& names) const
{
    int written = 0;
    for (const std::string& name : names) {
        TMediaFileRec element;
        if (!name.empty() && ReadElement(name, element) && SaveFileInfo("", element))
            ++written;
    }
    return written;
}

// Reads, changes and writes back one element after another and returns how many were saved. When
// `change` returns false the row stays as it was. `change` must leave Title and Category alone,
// since WriteElement finds the row by them.
int TGroupBase::ApplySound(const std::vector<std::string>& names,
                           const std::function<bool(TMediaFileRec&)>& change) const
{
    const TProgressEnd end{*this};
    int written = 0;
    // One less than the count, so the last name reports 100: three names give 0, 50 and 100. It is
    // at least 1, which avoids a division by zero for a single name.
    const size_t last = names.size() > 1 ? names.size() - 1 : 1;
    for (size_t i = 0; i < names.size(); ++i) {
        TMediaFileRec element;
        if (!ReadElement(names[i], element))
            continue;
        Progress(names[i], static_cast<float>(i * 100 / last));
        if (change(element) && WriteElement(element))
            ++written;
    }
    return written;
}
