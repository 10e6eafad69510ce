/*
 * Reads and changes the jingle and bed tables on behalf of their panels, with a TElementBaseKind
 * supplying everything that differs between the two. Lists come out of queries through
 * TElementRowReader, which turns the current row into a TMediaFileRec; the panel hands such
 * records back to regroup, shuffle, delete or rewrite them. Records hold paths relative to the
 * media folder, and FullPath joins the two when a file is needed. InUseMessage is a separate
 * question that DeleteElement does not ask, so a caller that cares must ask it first.
 */
#include "office/library/ElementBase.h"

#include <filesystem>

#include "office/library/LibraryTables.h"
#include "office/shell/MediaElements.h"
#include "office/shell/OfficeTypes.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/media/MediaConversions.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

namespace fs = std::filesystem;

// The values follow the field order of TElementBaseKind. The number before the last flag is the
// panel's drag code and must agree with DragJingles here and DragBeds below.
const TElementBaseKind JingleBaseKind{etJingle,
                                      kJinglesTable,
                                      "Джингл",
                                      " джинглов",
                                      "Джинглов по такому фильтру нет",
                                      "Джингл ",
                                      "Удаление джингла невозможно",
                                      "Удаление джингла невозможно",
                                      "Переместить группу джинглов ?",
                                      3,
                                      true};
const TElementBaseKind BedBaseKind{etUnderlay,
                                   kUnderlaysTable,
                                   "Подложка",
                                   " подложек",
                                   "Подложек по такому фильтру нет",
                                   "Подложка ",
                                   "Удаление подложки невозможно",
                                   "Удаление невозможно",
                                   "Переместить группу подложек ?",
                                   5,
                                   false};

namespace {

constexpr size_t MovePathChars = 160;
// The reserved day numbers of the special lists: 73050 − k names SpecialModeNames[k].
constexpr int SpecialDayLast = 73050;
// Six days, 73045 to 73050, numbered backwards: 73050 is name 0 and 73045 is name 5.
constexpr int SpecialDayFirst = SpecialDayLast - 5;

// The part of a stored path after its last separator, and the part before it.
size_t LastSeparator(const std::string& path)
{
    // Stored paths may use either slash, so both end a folder name.
    return path.find_last_of("\\/");
}
std::string StoredFileName(const std::string& path)
{
    const size_t at = LastSeparator(path);
    // A path without a separator is all file name; StoredFolder then gives an empty folder.
    return at == std::string::npos ? path : path.substr(at + 1);
}
std::string StoredFolder(const std::string& path)
{
    const size_t at = LastSeparator(path);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

// True means the file is not there afterwards, so a file that was missing from the start counts as
// removed.
bool RemoveFile(const fs::path& file)
{
    std::error_code error;
    if (!fs::exists(file, error))
        return true;
    // Read-only files are deleted too, as the element is meant to go.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    // remove sets the error anew, so a failed permission change matters only if the deletion fails
    // too.
    return fs::remove(file, error) && !error;
}

}  // namespace

// Binds to the fields of an open data set, which must outlive the reader. The last two columns are
// looked up with FindField because a table may lack them; Element then uses defaults.
TElementRowReader::TElementRowReader(TDataSet& rows, uint16_t kind, const char* artistWord)
    : kind_(kind),
      artistWord_(artistWord),
      path_(rows.FieldByName("FPath")),
      name_(rows.FieldByName("FName")),
      group_(rows.FieldByName("FGroup")),
      length_(rows.FieldByName("FTime")),
      start_(rows.FieldByName("FStartTime")),
      fadeIn_(rows.FieldByName("FFadeInLen")),
      fadeOut_(rows.FieldByName("FFadeOutLen")),
      mixIn_(rows.FieldByName("FMixIn")),
      mixOut_(rows.FieldByName("FMixOut")),
      startVolume_(rows.FieldByName("FStartVol")),
      endVolume_(rows.FieldByName("FEndVol")),
      noAutoMix_(rows.FindField("FNoAutoMix")),
      level_(rows.FindField("FHAmplif"))
{}

// The counterpart of TElementRowReader::Element: seconds become table times and the level becomes
// whole hundredths. It neither opens nor posts the row, which is left to the caller.
void WriteElementSound(TDataSet& row, const TMixParams& mix)
{
    auto time = [&](const char* name, double seconds) {
        row.FieldByName(name).SetAsDateTime(SecondsToTime(seconds));
    };
    time("FTime", mix.Length);
    time("FStartTime", mix.Start);
    time("FFadeInLen", mix.FadeIn);
    time("FFadeOutLen", mix.FadeOut);
    time("FMixOut", mix.MixOut);
    time("FMixIn", mix.MixIn);
    row.FieldByName("FStartVol").SetAsInteger(mix.StartVolume);
    row.FieldByName("FEndVol").SetAsInteger(mix.EndVolume);
    row.FieldByName("FNoAutoMix").SetAsBoolean(mix.NoAutoMix);
    if (TField* level = row.FindField("FHAmplif"))
        level->SetAsInteger(FloatToHundredths(mix.Amplification));
}

// The bound fields follow the data set's cursor, so each call describes the row it stands on at
// that moment.
TMediaFileRec TElementRowReader::Element() const
{
    // The fields are found once for the whole list: a page reads thousands of rows.
    auto seconds = [](TField& field) {
        return static_cast<float>(DaysToSeconds(field.AsDateTime()));
    };
    TMediaFileRec element;
    element.Path = path_.AsString();
    element.Title = name_.AsString();
    element.Artist = artistWord_;
    element.Category = group_.AsString();
    element.Kind = kind_;
    TMixParams& mix = element.Mix;
    mix.Length = seconds(length_);
    mix.Start = seconds(start_);
    mix.FadeIn = seconds(fadeIn_);
    mix.FadeOut = seconds(fadeOut_);
    mix.MixIn = seconds(mixIn_);
    mix.MixOut = seconds(mixOut_);
    mix.StartVolume = startVolume_.AsInteger();
    mix.EndVolume = endVolume_.AsInteger();
    // Without the column an element counts as excluded from automatic mixing.
    mix.NoAutoMix = noAutoMix_ ? noAutoMix_->AsBoolean() : true;
    // The level is stored in hundredths: 125 reads as 1.25, and a table without the column gives
    // 0.
    mix.Amplification = level_ ? static_cast<float>(level_->AsInteger() / 100.0) : 0.0f;
    return element;
}

std::string TElementBase::TablePath() const
{
    return LibraryTable(kind_.Table);
}

std::string TElementBase::Folder() const
{
    std::string folder;
    GetMediaFolderByType(kind_.Kind, folder);
    return folder;
}

std::string TElementBase::FullPath(const TMediaFileRec& element) const
{
    // The stored path brings its own leading backslash, so the folder must end without one:
    // D:\BEDS and \A.WAV give D:\BEDS\A.WAV.
    return ExcludeBackslash(Folder()) + element.Path.str();
}

std::vector<std::string> TElementBase::LoadGroups() const
{
    TQuery query;
    query.SQL.Add("SELECT DISTINCT FGroup FROM " + Quoted(TablePath()) + " ORDER BY FGroup");
    query.Open();
    std::vector<std::string> groups;
    groups.reserve(static_cast<size_t>(query.RecordCount()));
    for (; !query.Eof(); query.Next())
        groups.push_back(query.Fields(0).AsString());
    return groups;
}

// LoadElements does not call this; the caller cleans the typed text before passing it on.
std::string TElementBase::CleanFilter(const std::string& typed)
{
    return StringReplaceAll(StringReplaceAll(typed, "\"", ""), "'", "");
}

TElementList TElementBase::LoadElements(const std::string& group, const std::string& filter,
                                        TElementSort sort) const
{
    // Indexed by TElementSort, so the entries must stay in the order of that enum.
    static constexpr const char* Orders[] = {" ORDER BY FName", " ORDER BY FTime",
                                             " ORDER BY FReserved"};
    // A kind without rotation numbers is listed by name whatever order is asked for, esTime
    // included.
    const TElementSort order = kind_.Rotation ? sort : esName;
    TQuery query;
    query.SQL.Add("SELECT * FROM " + Quoted(TablePath()) +
                  (group.empty() ? "" : " WHERE FGroup = :G") + Orders[order]);
    // The parameter exists only when the WHERE clause was added, so both tests of the group must
    // stay the same.
    if (!group.empty())
        query.ParamByName("G").SetAsString(group);
    query.Open();
    TElementList list;
    list.Elements.reserve(static_cast<size_t>(query.RecordCount()));
    // The filter is applied here and not in the statement, because Hidden has to tell an empty
    // group from one whose rows were filtered out. Both sides are upper-cased, and a match
    // anywhere in the title counts.
    const std::string wanted = UpperText(filter);
    TField& title = query.FieldByName("FName");
    // Made after Open, when the query has its fields, and used for all rows.
    const TElementRowReader reader(query, kind_.Kind, kind_.ArtistWord);
    for (; !query.Eof(); query.Next()) {
        if (!wanted.empty() && UpperText(title.AsString()).find(wanted) == std::string::npos) {
            list.Hidden = true;
            continue;
        }
        list.Elements.push_back(reader.Element());
    }
    return list;
}

void TElementBase::ReplaceGroup(const std::vector<TMediaFileRec>& elements,
                                const std::string& group) const
{
    for (const TMediaFileRec& element : elements) {
        const std::string path = element.Path.str();
        // Counted in characters: a path of 160 still moves, one of 161 is passed over without a
        // message, and the rest of the list goes on.
        if (CharCount(path) > MovePathChars)
            continue;
        TQuery query;
        query.SQL.Add("UPDATE " + Quoted(TablePath()) + " SET FGroup = :G WHERE FPath = :P");
        query.ParamByName("G").SetAsString(group);
        query.ParamByName("P").SetAsString(path);
        query.ExecSQL();
    }
}

void TElementBase::ShuffleRotation(const std::vector<TMediaFileRec>& elements,
                                   std::mt19937& random) const
{
    TTable table;
    table.TableName = TablePath();
    table.Open();
    // Each number is drawn on its own, so two elements may get the same one. The numbers are what
    // the esRotation order sorts by.
    std::uniform_int_distribution<int> number(0, 1023);
    for (const TMediaFileRec& element : elements) {
        // An element whose row is gone since the list was read is skipped.
        if (!table.Locate("FPath", {SqlValue(element.Path.str())},
                          {TLocateOption::loCaseInsensitive}))
            continue;
        table.Edit();
        table.FieldByName("FReserved").SetAsInteger(number(random));
        table.Post();
    }
}

// Looks in the accepted playlists first and in the working day list second, and reports only the
// first row found. Rows are matched by title and kind, not by path, so another element of the same
// kind and title also counts as use.
std::string TElementBase::InUseMessage(const TMediaFileRec& element, TDateTime today) const
{
    const std::string title = element.Title.str();
    const std::string kind = std::to_string(kind_.Kind);
    {
        TQuery query;
        query.SQL.Add("SELECT FDate, FHour FROM " + Quoted(LibraryTable(kPlayListTable)) +
                      " WHERE FName = :N AND FType = :T AND FDate >= :D");
        query.ParamByName("N").SetAsString(title);
        query.ParamByName("T").SetAsInteger(kind_.Kind);
        // Floored to the start of the day, so that a moment such as 46000.6 still finds rows dated
        // 46000.
        query.ParamByName("D").SetAsDateTime(std::floor(today));
        query.Open();
        if (!query.Eof()) {
            // Special lists pass the date condition as well, since their reserved numbers lie far
            // ahead. Day 73048 is shown as SpecialModeNames[2], while any day outside the reserved
            // range is shown as a date.
            const int day = static_cast<int>(std::floor(query.Fields(0).AsDateTime()));
            const std::string place =
                day >= SpecialDayFirst && day <= SpecialDayLast
                    ? std::string(SpecialModeNames[static_cast<size_t>(SpecialDayLast - day)])
                    : " плейлисте " + DateToStr(day) + " ";
            return kind_.InUseWord + title + " используется в " + place + " в " +
                   std::to_string(query.Fields(1).AsInteger()) + " часе.\n" + kind_.PlayListLine;
        }
    }
    TQuery query;
    query.SQL.Add("SELECT FHour FROM " + Quoted(LibraryTable(kEditListTable)) +
                  " WHERE FName = :N AND FType = :T");
    query.ParamByName("N").SetAsString(title);
    query.ParamByName("T").SetAsInteger(kind_.Kind);
    query.Open();
    if (!query.Eof())
        return kind_.InUseWord + title + " используется в редактируемом плейлисте в " +
               std::to_string(query.Fields(0).AsInteger()) + " часе.\n" + kind_.EditListLine;
    return {};
}

// The file is dealt with first and the rows last, so every early return with a message leaves the
// rows in place. Mode 1 skips both file steps and deletes only the rows.
std::string TElementBase::DeleteElement(const TMediaFileRec& element, int mode,
                                        const std::string& folder) const
{
    // Taken before the file is touched: a table another workplace holds leaves the file and
    // its row as they were.
    const THeldTables held({TablePath()});
    const std::string source = FullPath(element);
    const fs::path sourceFile = ResolveStoredPath(source);
    if (mode == 0 && !RemoveFile(sourceFile))
        return "Невозможно удалить файл " + source;
    if (mode == 2 || mode == 3) {
        // With the folder D:\OLD, the element \A\B.WAV goes to D:\OLD\B.WAV in mode 2 and to
        // D:\OLD\A\B.WAV in mode 3.
        const std::string target = mode == 2 ? IncludeBackslash(folder) + StoredFileName(source)
                                             : ExcludeBackslash(folder) + element.Path.str();
        const fs::path targetFile = ResolveStoredPath(target);
        // Another spelling of the element's own folder (a trailing separator, "./", "//",
        // another letter case, a link) names the file itself: the file stays where it is.
        // Anything else first makes sure there is a file to move, so that a target is never
        // removed for a move that cannot happen.
        std::error_code error;
        // A target that does not exist yet makes equivalent return false with an error, which is
        // the ordinary case and leads on to the move. The error is not read here, and the calls
        // below set it anew.
        if (target != source && !fs::equivalent(sourceFile, targetFile, error)) {
            if (!fs::is_regular_file(sourceFile, error))
                return "Невозможно переименовать файл " + source + "\n в " + target;
            // A file already at the target is replaced. It is removed beforehand with RemoveFile,
            // which also copes with a read-only one.
            if (!RemoveFile(targetFile))
                return "Невозможно удалить файл " + target;
            const std::string targetFolder = StoredFolder(target);
            if (!ForceFolder(targetFolder))
                return "Невозможно создать папку " + targetFolder;
            // The target is resolved again, as its folder may have been created only just now.
            fs::rename(sourceFile, ResolveStoredPath(target), error);
            if (error)
                return "Невозможно переименовать файл " + source + "\n в " + target;
            // Paths resolved before the move may no longer match what is on disk.
            ClearStoredPathCache();
        }
    }
    TQuery query;
    // Goes by title and group, not by path, so all rows sharing both are deleted together.
    query.SQL.Add("DELETE FROM " + Quoted(TablePath()) + " WHERE FName = :N AND FGroup = :G");
    query.ParamByName("N").SetAsString(element.Title.view());
    query.ParamByName("G").SetAsString(element.Category.view());
    query.ExecSQL();
    return {};
}

bool TElementBase::WriteSound(const TMediaFileRec& read, const TMediaFileRec& element) const
{
    // Held from before the search until after the post, so the row found is the row written.
    const THeldTables held({TablePath()});
    TTable table;
    table.TableName = TablePath();
    table.Open();
    if (!table.Locate("FPath", {SqlValue(element.Path.str())}, {TLocateOption::loCaseInsensitive}))
        return false;
    // The first function fills in the values as the list read them, the second the wanted ones.
    // Only their differences are written, so if just the fade-out changed, a start time stored by
    // someone else in the meantime stays.
    TRowMerge(
        table, [&](TDataSet& row) { WriteElementSound(row, read.Mix); },
        [&](TDataSet& row) { WriteElementSound(row, element.Mix); })
        .Post(TRowWrite::Overwrite);
    return true;
}
