/*
 * Turns a minilist reference into a playable element by reading one row of its kind's table. The
 * low bits of the key choose the kind: a command is built from the roll name without a table, and
 * a kind missing from kServedKinds gives false. The strict lookup finds the row by element name;
 * the by-schedule lookup walks a group's rows and takes the first whose name is in the list from
 * ReadMinilistSchedule, which must be sorted for the binary search. Both then copy the row through
 * ReadElementFromRow. Query errors in the two lookups reach the caller, while the schedule reader
 * swallows its own.
 */
#include "shared/station/MinilistElements.h"

#include <algorithm>
#include <cmath>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "shared/station/ZMCommands.h"

namespace {

// Keeps bits 0 to 5 and drops the mode above them: a key of 73 (0x49) gives kind 9.
constexpr int32_t kTypeBits = 0x3F;

// Ties a kind to the column names that differ between tables. Adding a kind needs both names,
// since one selects the group's rows and the other supplies the length.
struct TServedKind {
    uint16_t Kind;
    const char* GroupColumn;
    const char* LengthColumn;
};

// The kinds a minilist plays from a table; the others (music, voice tracks, effects, fillers
// and the rest) are not served.
constexpr TServedKind kServedKinds[] = {
    {etBeginBlock, "FGroup", "FTime"}, {etFinishBlock, "FGroup", "FTime"},
    {etInfoRoll, "FGroup", "FTime"},   {etJingle, "FGroup", "FTime"},
    {etUnderlay, "FGroup", "FTime"},   {etAdvRoll, "FClient", "FSize"},
};

// Returns a pointer into the constant table, valid for the whole run, or null for a kind that is
// not served.
const TServedKind* ServedKind(int32_t kind)
{
    const auto it = std::find_if(std::begin(kServedKinds), std::end(kServedKinds),
                                 [kind](const TServedKind& k) { return k.Kind == kind; });
    return it == std::end(kServedKinds) ? nullptr : it;
}

// The rows of the kind's table whose column equals the value, opened.
void OpenRows(TQuery& query, const TServedKind& kind, const char* column, const std::string& value)
{
    // The column name becomes part of the statement, so it must be one of this file's constants.
    // The value travels as a parameter, so a roll name needs no quoting.
    query.SQL.Add("SELECT * FROM \"" + ElementTablePath(kind.Kind) + "\" WHERE " + column +
                  " = :V");
    query.ParamByName("V").SetAsString(value);
    query.Open();
    // Long fill-ups keep the interface alive.
    IdleStep(false);
}

// The column holds a duration as a date-time, a fraction of a day: 30 seconds is 30 / 86400.
float Seconds(TQuery& query, const char* column)
{
    return static_cast<float>(DateTimeToSeconds(query.FieldByName(column).AsDateTime()));
}

}  // namespace

// The query must stand on a row, and it is not moved. Fields not assigned here keep their earlier
// contents, which is why both lookups zero the element first. The result is always true, so
// callers can return it directly.
bool ReadElementFromRow(TQuery& query, const std::string& lengthColumn,
                        const std::string& groupColumn, TMediaFileRec& element, uint16_t kind)
{
    const std::string group = query.FieldByName(groupColumn).AsString();
    element.Kind = kind;
    element.Artist = group;
    element.Path = ElementMediaFolder(kind) + query.FieldByName("FPath").AsString();
    element.Title = query.FieldByName("FName").AsString();
    element.Mix.NoAutoMix = query.FieldByName("FNoAutoMix").AsBoolean();
    element.Category = group;
    element.Mix.Length = Seconds(query, lengthColumn.c_str());
    element.Mix.Start = Seconds(query, "FStartTime");
    element.Mix.FadeIn = Seconds(query, "FFadeInLen");
    element.Mix.FadeOut = Seconds(query, "FFadeOutLen");
    element.Mix.MixIn = Seconds(query, "FMixIn");
    element.Mix.MixOut = Seconds(query, "FMixOut");
    element.Mix.StartVolume = query.FieldByName("FStartVol").AsInteger();
    element.Mix.EndVolume = query.FieldByName("FEndVol").AsInteger();
    // FindField gives null where the table has no such column, and the amplification is then 0.
    // The other columns are read with FieldByName and have to exist.
    TField* amplification = query.FindField("FHAmplif");
    element.Mix.Amplification =
        amplification ? static_cast<float>(
                            HundredthsToFloat(static_cast<int16_t>(amplification->AsInteger())))
                      : 0.0f;
    return true;
}

bool LoadMinilistElementItem(const TMinilistRollRef& ref, TMediaFileRec& element)
{
    // Cleared before the key is examined, so an unserved kind or a missing row leaves an empty
    // element and not the previous one.
    element = TMediaFileRec{};
    const int32_t kind = ref.Key & kTypeBits;
    if (kind == etCommand)
        return MakeCommandItem(ref.Roll, element);
    const TServedKind* served = ServedKind(kind);
    if (!served)
        return false;
    TQuery query;
    // The roll name is matched against FName here, not against the group column, and only the
    // first row is used.
    OpenRows(query, *served, "FName", ref.Roll);
    if (query.Eof())
        return false;
    return ReadElementFromRow(query, served->LengthColumn, served->GroupColumn, element,
                              static_cast<uint16_t>(kind));
}

void ReadMinilistSchedule(const std::string& minilist, TMinilistRollRefs& list, TDateTime moment)
{
    // Cleared outside the try, so a failed read never leaves the previous schedule in the list.
    list.clear();
    try {
        TQuery query;
        query.SQL.Add("SELECT FRoll, FKey FROM " + Quoted(kBlockShedTable) +
                      " WHERE FName = :N AND FDate = :D AND FTime = :T");
        query.ParamByName("N").SetAsString(minilist);
        // The whole part of the moment is the date and the rest is the time. The time is cut to
        // full seconds before it is compared: 36000500 ms becomes 36000 s, or 36000 / 86400 of a
        // day.
        query.ParamByName("D").SetAsDate(std::floor(moment));
        // The time of day to the second, as the schedule keeps it.
        query.ParamByName("T").SetAsTime(
            static_cast<double>(DateTimeToMs(moment - std::floor(moment)) / 1000) / 86400.0);
        query.Open();
        IdleStep(false);
        // Fields are taken by position, so this depends on FRoll and FKey standing in that order
        // in the SELECT.
        for (; !query.Eof(); query.Next())
            list.push_back({query.Fields(0).AsString(), query.Fields(1).AsInteger()});
    } catch (const std::exception&) {
        // What was read stands; the scheduled elements then resolve to nothing.
    }
    // Done after the catch so that a partly read list is sorted too. The comparison has to be the
    // one ResolveMinilistElementItem searches with, or its binary search would miss names. Equal
    // names keep the order in which they were read.
    if (list.size() > 1)
        std::stable_sort(list.begin(), list.end(),
                         [](const TMinilistRollRef& a, const TMinilistRollRef& b) {
                             return AnsiCompareText(a.Roll, b.Roll) < 0;
                         });
}

bool ResolveMinilistElementItem(TMinilistRollRef& ref, const TMinilistRollRefs& schedule,
                                TMediaFileRec& element)
{
    element = TMediaFileRec{};
    // Written back into the caller's reference: the mode bits are lost, so a caller that needs
    // them must read them before this call.
    ref.Key &= kTypeBits;
    if (ref.Key == etCommand)
        return MakeCommandItem(ref.Roll, element);
    const TServedKind* served = ServedKind(ref.Key);
    if (!served)
        return false;
    TQuery query;
    // Here the roll name is a group, so the rows are selected by the group column: FClient for
    // advert rolls, FGroup for the others.
    OpenRows(query, *served, served->GroupColumn, ref.Roll);
    for (; !query.Eof(); query.Next()) {
        const std::string name = query.FieldByName("FName").AsString();
        // Index 0 is a hit, hence >= 0. Only the roll name is compared; the key stored in the
        // schedule entry plays no part. An empty schedule matches no row.
        if (ListBinarySearch(&schedule, name,
                             [](const TMinilistRollRef& item, const std::string& key) {
                                 return AnsiCompareText(item.Roll, key);
                             }) >= 0)
            return ReadElementFromRow(query, served->LengthColumn, served->GroupColumn, element,
                                      static_cast<uint16_t>(ref.Key));
    }
    // No row of the group is scheduled; the element stays as zeroed above.
    return false;
}
