/*
 * Turns rows of the jingle and underlay tables, and voice files named by the caller, into elements
 * and blocks for the studio. Jingles are read whole and filtered in memory, so that the groups can
 * be counted; underlays are kept as names, and the row is read when a block is asked for.
 * LoadGroups has to run before LoadJingles, which counts into the groups it finds.
 */
#include "studio/panels/ElementBrowsers.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/db/sql/Query.h"
#include "platform/rtl/StoredPath.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTypes.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "studio/panels/PanelElements.h"
#include "studio/shell/StudioSettings.h"

namespace {

std::string Cut(const std::string& text, size_t length)
{
    return text.substr(0, length);
}

// The resets come after ReadMixFromQuery so that intro, outro and liner values from the row do not
// survive. Abort is at least one second: a fade-out of 0.2 gives 1, a fade-out of 3 gives 3.
void ReadElement(TDataSet& row, uint16_t kind, const std::string& folder, TMediaFileRec& element)
{
    element.Path = MediaFilePath(folder, row.FieldByName("FPath").AsString());
    element.Title = row.FieldByName("FName").AsString();
    element.Category = row.FieldByName("FGroup").AsString();
    element.Kind = kind;
    ReadMixFromQuery(row, element.Mix);
    element.Mix.Abort = std::max(element.Mix.FadeOut, 1.0f);
    element.Mix.Intro = 0;
    element.Mix.Outro = 0;
    element.Mix.LinerTime = 0;
    element.Mix.Liner.clear();
    element.Mix.LinerMute = 0;
}

}  // namespace

// The element is emptied first, so a false result leaves no values of an earlier one. A kind
// without a table and an empty name give false before any query; a failing query is not caught
// here.
bool LoadItemByKind(const std::string& name, uint16_t kind, const std::string& folder,
                    TMediaFileRec& element)
{
    element = TMediaFileRec{};
    const std::string table = ElementTablePath(kind);
    if (name.empty() || table.empty())
        return false;
    TQuery query;
    query.SQL.Add("SELECT * FROM " + Quoted(table) + " WHERE FName = :N");
    query.ParamByName("N").SetAsString(name);
    query.Open();
    if (query.Eof())
        return false;
    ReadElement(query, kind, folder, element);
    // These elements have no performer of their own, so the group stands in as the artist.
    element.Artist = element.Category.view();
    return true;
}

// The filter must come in upper case, because the file name is raised before the search: "horn"
// would not match "HORN.WAV". A folder that cannot be opened gives an empty list, not an
// exception.
std::vector<std::string> ListMediaFiles(const std::string& folder, const std::string& filter,
                                        bool& filtered)
{
    filtered = false;
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path place = ResolveStoredPath(folder);
    for (std::filesystem::directory_iterator entry(place, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_regular_file(error))
            continue;
        const std::string name = entry->path().filename().string();
        // Tested before the filter, so that filtered reports hidden media files and not files of
        // other types.
        if (!IsMediaFileExt(entry->path().extension().string()))
            continue;
        if (!filter.empty() && UpperText(name).find(filter) == std::string::npos) {
            filtered = true;
            continue;
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return names;
}

void TJingleList::LoadGroups()
{
    Groups.clear();
    TQuery query;
    query.SQL.Add("SELECT DISTINCT FGroup FROM " + Quoted(kJinglesTable) + " ORDER BY FGroup");
    query.Open();
    for (; !query.Eof(); query.Next())
        Groups.push_back({Cut(query.FieldByName("FGroup").AsString(), 64), 0});
    // The order from the database may differ from that of AnsiCompareText, so the groups are
    // sorted again here.
    std::stable_sort(Groups.begin(), Groups.end(),
                     [](const TFilterValue& a, const TFilterValue& b) {
                         return AnsiCompareText(a.Name, b.Name) < 0;
                     });
}

void TJingleList::LoadJingles(const std::string& group)
{
    Jingles.clear();
    Filtered = false;
    // The groups outlive a single load, so their counts start again from zero.
    for (TFilterValue& value : Groups)
        value.Count = 0;
    TQuery query;
    query.SQL.Add("SELECT * FROM " + Quoted(kJinglesTable) +
                  (ByTime ? " ORDER BY FTime" : " ORDER BY FName"));
    query.Open();
    for (; !query.Eof(); query.Next()) {
        TMediaFileRec jingle;
        jingle.Title = query.FieldByName("FName").AsString();
        jingle.Category = query.FieldByName("FGroup").AsString();
        const std::string rowGroup(jingle.Category.view());
        // Counted before the filter and the group test, so the counts describe the whole table: a
        // group of 10 shows 10 even if the filter leaves 3. The name is cut to 64 as in
        // LoadGroups, or longer groups would not match.
        for (TFilterValue& value : Groups)
            if (value.Name == Cut(rowGroup, 64))
                ++value.Count;
        // This precedes the group test, so Filtered is also set by a jingle of a group that is not
        // shown.
        if (!Filter.empty() && UpperText(jingle.Title.view()).find(Filter) == std::string::npos) {
            Filtered = true;
            continue;
        }
        if (!group.empty() && rowGroup != group)
            continue;
        ReadElement(query, etJingle, std::string(), jingle);
        // The list keeps the path as the table has it, replacing the one ReadElement made; Element
        // joins it with the jingles folder when the jingle is wanted.
        jingle.Path = query.FieldByName("FPath").AsString();
        jingle.Artist = ArtistCaption.empty() ? rowGroup : ArtistCaption;
        Jingles.push_back(jingle);
    }
}

TMediaFileRec TJingleList::Element(int index) const
{
    if (index < 0 || size_t(index) >= Jingles.size())
        return {};
    // Works on a copy: changing the listed jingle would join the folder to its path again at the
    // next call.
    TMediaFileRec jingle = Jingles[size_t(index)];
    jingle.Path = MediaFilePath(StudioSettings.Jingles, jingle.Path.view());
    return jingle;
}

TAirBlockPtr TJingleList::Block(int index) const
{
    if (index < 0 || size_t(index) >= Jingles.size())
        return nullptr;
    return PanelElementBlock(abJingle, Element(index));
}

void TBedList::LoadGroups()
{
    Groups.clear();
    TQuery query;
    query.SQL.Add("SELECT DISTINCT FGroup FROM " + Quoted(kUnderlaysTable) + " ORDER BY FGroup");
    query.Open();
    for (; !query.Eof(); query.Next())
        Groups.push_back(query.FieldByName("FGroup").AsString());
}

void TBedList::LoadBeds(const std::string& group)
{
    Names.clear();
    TQuery query;
    query.SQL.Add("SELECT FName, FGroup FROM " + Quoted(kUnderlaysTable));
    if (!group.empty())
        query.SQL.Add("WHERE FGroup = :G");
    query.SQL.Add("ORDER BY FName");
    // The parameter exists only when the WHERE line was added, so both depend on the same test.
    if (!group.empty())
        query.ParamByName("G").SetAsString(group);
    query.Open();
    for (; !query.Eof(); query.Next())
        Names.push_back(query.FieldByName("FName").AsString());
}

TAirBlockPtr TBedList::Block(const std::string& name, const std::string& artistCaption)
{
    TMediaFileRec bed;
    // The row is read afresh by name, so an underlay deleted since the list was loaded gives no
    // block.
    if (!LoadItemByKind(name, etUnderlay, StudioSettings.PlayBack, bed))
        return nullptr;
    if (!artistCaption.empty())
        bed.Artist = artistCaption.substr(0, 64);
    return PanelElementBlock(abUnderlay, bed);
}

// The file is not opened: length and muffle are taken from the caller as they are. An empty name
// gives an empty element.
TMediaFileRec VoiceElement(const std::string& folder, const std::string& name,
                           const std::string& artist, int muffle, double length)
{
    TMediaFileRec element;
    if (name.empty())
        return element;
    std::string path = folder;
    // Either kind of slash counts as a separator, so "voice" and "voice/" lead to the same path;
    // an empty folder leaves the bare name.
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    element.Path = path + name;
    // The title is the file name without its extension: "NEWS.WAV" becomes "NEWS".
    element.Title = std::filesystem::path(name).stem().string().substr(0, 64);
    element.Artist = artist;
    element.Kind = etVoiceTrack;
    element.Mix.Length = float(length);
    element.Mix.FadeOut = 1.0f;
    element.Mix.MixOut = 1.0f;
    element.Mix.StartVolume = 80;
    element.Mix.EndVolume = 80;
    element.Mix.NoAutoMix = true;
    element.Mix.LinerMute = muffle;
    return element;
}
