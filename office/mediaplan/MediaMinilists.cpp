/*
 * Loads the group means and minilists that block templates refer to, then hands every matching
 * block its own copies with the scheduled files filled in. LoadShapeConnections collects names
 * from the templates, reads elements and statistics from the database, and turns names into
 * indexes. LoadMinilistsToPlan takes those indexes and minilists, copies them into the blocks, and
 * looks up scheduled elements in a sorted list from ReadSchedules. It must therefore run second,
 * with the same templates in the same order. Lengths are fractions of a day throughout. Sorting
 * ignores letter case while the Find functions compare names exactly, so those search linearly.
 */
#include "office/mediaplan/MediaMinilists.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "office/advertising/AdvTables.h"
#include "office/mediaplan/MediaPlan.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/TheQuery.h"

namespace {

// The low six bits of a key are the element type: 65 is kmRandom + 1, and 65 & 63 gives type 1.
constexpr int16_t TypeBits = 63;

// Kinds whose element table gives the play length from FTime.
bool HasTimedTable(int kind)
{
    return kind == etBeginBlock || kind == etFinishBlock || kind == etInfoRoll ||
           kind == etJingle || kind == etUnderlay || kind == etFreeBlock;
}

bool HasElementTable(int kind)
{
    return HasTimedTable(kind) || kind == etAdvRoll;
}

std::string TableOf(int kind)
{
    return "\"" + ElementTablePath(static_cast<uint16_t>(kind)) + "\"";
}

// An element's play length: its length column less the start and the two mix times.
TDateTime PlayLength(TQuery& q, int kind)
{
    // The result is in days like the columns themselves, so 5 seconds are 5 / 86400. Advertising
    // spots keep their length in a column of another name.
    return q.FieldByName(kind == etAdvRoll ? "FSize" : "FTime").AsFloat() -
           q.FieldByName("FStartTime").AsFloat() - q.FieldByName("FMixOut").AsFloat() -
           q.FieldByName("FMixIn").AsFloat();
}

// The first row of the kind's table with this name, else none.
template <class Read>
void ReadElementRow(int kind, const std::string& name, Read read)
{
    // A kind without a table path has nothing to select from; the test has to precede the building
    // of the query.
    if (ElementTablePath(static_cast<uint16_t>(kind)).empty())
        return;
    TQuery q;
    q.SQL.Add("SELECT * FROM " + TableOf(kind) + " WHERE FName=:N");
    q.ParamByName("N").SetAsString(name);
    q.Open();
    // `read` runs only when a row was found, so a missing element leaves the caller's values as
    // they were, such as a length of 0.
    if (!q.Eof())
        read(q);
}

void ReadGroupStatistics(TAdvGroupMean& mean)
{
    // Resets the figures first, so a kind without a table or a group without elements ends with
    // zeros.
    mean.Count = 0;
    mean.Mean = mean.Max = mean.Min = 0;
    const int kind = mean.Kind;
    if (!HasElementTable(kind) || ElementTablePath(static_cast<uint16_t>(kind)).empty())
        return;
    TQuery q;
    // Spots are grouped by client, the other kinds by their group column.
    q.SQL.Add("SELECT * FROM " + TableOf(kind) + " WHERE " +
              (kind == etAdvRoll ? "FClient" : "FGroup") + "=:G");
    q.ParamByName("G").SetAsString(mean.Name);
    q.Open();
    double sum = 0;
    for (; !q.Eof(); q.Next()) {
        const TDateTime length = PlayLength(q, kind);
        sum += length;
        mean.Max = std::max(mean.Max, length);
        // The first length replaces the initial 0, which would otherwise remain the minimum.
        // Lengths of 4 and 6 seconds give Min 4, Max 6 and Mean 5.
        mean.Min = mean.Count == 0 ? length : std::min(mean.Min, length);
        ++mean.Count;
    }
    if (mean.Count > 0)
        mean.Mean = sum / mean.Count;
}

bool MeanBefore(const TAdvGroupMean& a, const TAdvGroupMean& b)
{
    // Brings entries of one kind together and, within it, names that are equal but for case;
    // DropRepeatedMeans relies on this to meet repeats side by side.
    if (a.Kind != b.Kind)
        return a.Kind < b.Kind;
    return AnsiCompareText(a.Name, b.Name) < 0;
}

int FindMean(const std::vector<TAdvGroupMean>& means, int kind, const std::string& name)
{
    // An empty name means that the template names no group, and gives -1 like a name that is not
    // found.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < means.size(); ++i)
        if (means[i].Kind == kind && means[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

int FindMinilist(const std::vector<TMediaMinilist>& minilists, const std::string& name)
{
    if (name.empty())
        return -1;
    for (size_t i = 0; i < minilists.size(); ++i)
        if (minilists[i].Name == name)
            return static_cast<int>(i);
    return -1;
}

void AddMinilists(const TAdvShapeList& shapes, std::vector<TMediaMinilist>& minilists)
{
    // A template may name the same minilist twice, and several templates may share one; the
    // repeats are removed below.
    for (const TAdvShapeRec& shape : shapes)
        for (const std::string* name : {&shape.FAnn, &shape.FAnn2})
            if (!name->empty())
                minilists.push_back({*name, false, 0, {}});
    std::stable_sort(minilists.begin(), minilists.end(),
                     [](const TMediaMinilist& a, const TMediaMinilist& b) {
                         return AnsiCompareText(a.Name, b.Name) < 0;
                     });
    // Names alike but for letter case stay apart: each template finds its own spelling.
    std::vector<TMediaMinilist> unique;
    // Searches everything kept so far, not just the last entry: spellings that differ in case
    // compare equal in the sort and may alternate, as in "До", "до", "До".
    for (TMediaMinilist& minilist : minilists)
        if (FindMinilist(unique, minilist.Name) < 0)
            unique.push_back(std::move(minilist));
    minilists = std::move(unique);
}

void ReadElements(std::vector<TMediaMinilist>& minilists, std::vector<TAdvGroupMean>& means)
{
    if (minilists.empty())
        return;
    // Reads the content table once for all minilists and drops rows of minilists that no template
    // names. Ordering by FNumber puts the items in playing order.
    TQuery q;
    q.SQL.Add("SELECT FName, FRoll, FKey FROM " + AdvTable(kSetBlockTable) +
              " ORDER BY FName, FNumber");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int index = FindMinilist(minilists, q.FieldByName("FName").AsString());
        if (index >= 0)
            minilists[static_cast<size_t>(index)].Items.push_back(
                {q.FieldByName("FRoll").AsString(),
                 static_cast<int16_t>(q.FieldByName("FKey").AsInteger()), 0});
    }
    for (TMediaMinilist& minilist : minilists)
        for (TMediaMinilistItem& item : minilist.Items) {
            const int kind = item.Key & TypeBits;
            // A key equal to its own type has no mode bits, so the item names one file and takes
            // that file's length. Random items, keys 65 to 80, only register their group here and
            // get the mean later. Scheduled items keep length 0.
            if (item.Key == kind && HasElementTable(kind))
                ReadElementRow(kind, item.Name,
                               [&](TQuery& row) { item.Length = PlayLength(row, kind); });
            else if (item.Key >= kmRandom + 1 && item.Key <= kmRandom + 16)
                means.push_back({true, static_cast<int16_t>(item.Key - kmRandom), item.Name});
        }
}

// Of two neighbours of the same kind and name the template's entry stays.
void DropRepeatedMeans(std::vector<TAdvGroupMean>& means)
{
    // Relies on the order made by MeanBefore. Keeping the template's entry matters because
    // LoadShapeConnections later erases those marked FromMinilist, which would leave the template
    // without its group.
    std::vector<TAdvGroupMean> kept;
    for (TAdvGroupMean& mean : means) {
        if (!kept.empty() && kept.back().Kind == mean.Kind && kept.back().Name == mean.Name) {
            if (kept.back().FromMinilist && !mean.FromMinilist)
                kept.back() = std::move(mean);
            continue;
        }
        kept.push_back(std::move(mean));
    }
    means = std::move(kept);
}

// One scheduled file. Date to Group form the sort and search key; Roll and Length are what the
// search brings back.
struct TScheduled {
    int64_t Date = 0;
    int64_t Second = 0;  // of the day
    std::string Minilist;
    int Type = 0;
    std::string Group;
    std::string Roll;
    TDateTime Length = 0;
};

// Date, second, minilist name, type and group; names without regard to case.
int CompareScheduled(const TScheduled& a, const TScheduled& b)
{
    if (a.Date != b.Date)
        return a.Date < b.Date ? -1 : 1;
    if (a.Second != b.Second)
        return a.Second < b.Second ? -1 : 1;
    if (const int c = AnsiCompareText(a.Minilist, b.Minilist); c != 0)
        return c;
    if (a.Type != b.Type)
        return a.Type < b.Type ? -1 : 1;
    return AnsiCompareText(a.Group, b.Group);
}

// Turns a fraction of a day into whole seconds. Rounding lets two values for the same time compare
// equal: 10:00 gives 36000 even when the product falls just below it.
int64_t SecondOf(TDateTime time)
{
    return std::llround(time * 86400.0);
}

// Collects the scheduled files of the plan's period that belong to a minilist of their block's
// template, sorted for the binary search in LoadMinilistsToPlan.
std::vector<TScheduled> ReadSchedules(TAdvMPlan& plan, const TAdvShapeList& shapes)
{
    std::vector<TScheduled> entries;
    TQuery q;
    q.SQL.Add("SELECT FDate, FTime, FName, FRoll, FKey FROM " + AdvTable(kBlockShedTable) +
              " WHERE FDate BETWEEN :S AND :E ORDER BY FTime");
    q.ParamByName("S").SetAsDateTime(plan.Start);
    q.ParamByName("E").SetAsDateTime(plan.End);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int32_t ms =
            static_cast<int32_t>(std::llround(q.FieldByName("FTime").AsFloat() * 86400000.0));
        const int64_t date = static_cast<int64_t>(q.FieldByName("FDate").AsFloat());
        const TMediaMS_Time* row = plan.RowAt(ms);
        const TAdvBlock* found = plan.BlockAt(date, ms);
        if (!found)
            continue;
        const TAdvBlock& block = *found;
        if (!block.Exists || block.Shape < 0 || block.Shape >= static_cast<int>(shapes.size()))
            continue;
        const TAdvShapeRec& shape = shapes[static_cast<size_t>(block.Shape)];
        const std::string name = q.FieldByName("FName").AsString();
        const int type = q.FieldByName("FKey").AsInteger();
        // The row counts only if this block's own template plays the minilist, spelled exactly
        // alike, and the type has an element table.
        if ((name != shape.FAnn && name != shape.FAnn2) || !HasElementTable(type))
            continue;
        // Stores the time of the plan row rather than the scheduled time, because the search key
        // is built from the row's time too. The group is not in the schedule table and is filled
        // in below.
        entries.push_back(
            {date, SecondOf(row->Time), name, type, "", q.FieldByName("FRoll").AsString(), 0});
    }
    // A file missing from its table leaves the group empty and the length 0.
    for (TScheduled& entry : entries)
        ReadElementRow(entry.Type, entry.Roll, [&](TQuery& row) {
            entry.Group =
                row.FieldByName(entry.Type == etAdvRoll ? "FClient" : "FGroup").AsString();
            entry.Length = PlayLength(row, entry.Type);
        });
    // Must follow the loop above, since the group is part of the order. Being stable, it keeps the
    // query's time order among equal keys, so the search finds the earliest.
    std::stable_sort(entries.begin(), entries.end(), [](const TScheduled& a, const TScheduled& b) {
        return CompareScheduled(a, b) < 0;
    });
    return entries;
}

}  // namespace

// The order of steps matters: names are collected, sorted and freed of repeats, then measured;
// minilists take their lengths from the means; only then are minilist groups erased and indexes
// made.
TShapeConnections LoadShapeConnections(const TAdvShapeList& shapes)
{
    TShapeConnections c;
    for (const TAdvShapeRec& shape : shapes) {
        const auto add = [&](int16_t kind, const std::string& name) {
            if (!name.empty())
                c.Means.push_back({false, kind, name});
        };
        for (const std::string& name : shape.FStart)
            add(etBeginBlock, name);
        for (const std::string& name : shape.FEnd)
            add(etFinishBlock, name);
        // The second closing group is of the same kind as the closing stings, so both share one
        // entry when the names match.
        add(etFinishBlock, shape.FEnd2G);
        add(etFreeBlock, shape.FFreeG);
    }
    AddMinilists(shapes, c.Minilists);
    ReadElements(c.Minilists, c.Means);
    std::stable_sort(c.Means.begin(), c.Means.end(), MeanBefore);
    DropRepeatedMeans(c.Means);
    for (TAdvGroupMean& mean : c.Means)
        ReadGroupStatistics(mean);
    for (TMediaMinilist& minilist : c.Minilists) {
        for (TMediaMinilistItem& item : minilist.Items)
            if (item.Key >= kmRandom && item.Key < kmSchedule) {
                // The key less kmRandom is the group's kind: key 65 looks for kind 1. A group that
                // is not found counts as 0.
                const int mean = FindMean(c.Means, item.Key - kmRandom, item.Name);
                item.Length = mean >= 0 ? c.Means[static_cast<size_t>(mean)].Mean : 0;
            }
        // Scheduled items add 0 here; their lengths come in block by block in LoadMinilistsToPlan.
        for (const TMediaMinilistItem& item : minilist.Items)
            minilist.Total += item.Length;
    }
    // Must stand after the lengths are taken and before the indexes are made, because erasing
    // shifts the entries that follow.
    std::erase_if(c.Means, [](const TAdvGroupMean& mean) { return mean.FromMinilist; });
    // Adds one index record per template, even one without names, so that a block's Shape selects
    // the right record.
    for (const TAdvShapeRec& shape : shapes) {
        TAdvShapeIndex index;
        for (size_t t = 0; t < AdvTypeCount; ++t) {
            index.Start[t] = FindMean(c.Means, etBeginBlock, shape.FStart[t]);
            index.End[t] = FindMean(c.Means, etFinishBlock, shape.FEnd[t]);
        }
        index.End2 = FindMean(c.Means, etFinishBlock, shape.FEnd2G);
        index.Free = FindMean(c.Means, etFreeBlock, shape.FFreeG);
        index.Ann = FindMinilist(c.Minilists, shape.FAnn);
        index.Ann2 = FindMinilist(c.Minilists, shape.FAnn2);
        c.Index.push_back(index);
    }
    return c;
}

void LoadMinilistsToPlan(TAdvMPlan& plan, const TAdvShapeList& shapes,
                         const std::vector<TAdvShapeIndex>& indexes,
                         const std::vector<TMediaMinilist>& minilists)
{
    bool any = false;
    for (TMediaMS_Time& row : plan.Rows)
        for (TAdvBlock& block : row.Blocks) {
            // Clears copies from an earlier load first, so a block that has lost its template or
            // minilist keeps nothing old.
            block.Before.reset();
            block.After.reset();
            if (!block.Exists || block.Shape < 0 || block.Shape >= static_cast<int>(indexes.size()))
                continue;
            const TAdvShapeIndex& index = indexes[static_cast<size_t>(block.Shape)];
            if (index.Ann >= 0)
                block.Before = minilists[static_cast<size_t>(index.Ann)];
            if (index.Ann2 >= 0)
                block.After = minilists[static_cast<size_t>(index.Ann2)];
            any = any || index.Ann >= 0 || index.Ann2 >= 0;
        }
    // Without any minilist in the plan the schedule query is spared.
    if (!any)
        return;
    const std::vector<TScheduled> entries = ReadSchedules(plan, shapes);
    if (entries.empty())
        return;
    for (TMediaMS_Time& row : plan.Rows)
        for (size_t d = 0; d < row.Blocks.size(); ++d)
            for (TMinilistCopy* copy : {&row.Blocks[d].Before, &row.Blocks[d].After}) {
                if (!*copy)
                    continue;
                for (TMediaMinilistItem& item : (*copy)->Items) {
                    // Both scheduled mode values, from 128 up, pass; fixed and random items
                    // already have their lengths.
                    if (item.Key < kmSchedule)
                        continue;
                    // Column d is the plan's first day plus d. Until it is replaced the item's
                    // name is the group's, cut here to 40 characters for the comparison with the
                    // entry's group.
                    const TScheduled key{static_cast<int64_t>(plan.Start) + static_cast<int64_t>(d),
                                         SecondOf(row.Time), (*copy)->Name, item.Key & TypeBits,
                                         CharLeft(item.Name, 40)};
                    const auto found =
                        std::lower_bound(entries.begin(), entries.end(), key,
                                         [](const TScheduled& a, const TScheduled& b) {
                                             return CompareScheduled(a, b) < 0;
                                         });
                    // lower_bound gives the first entry not below the key, which may belong to
                    // another block. Without an equal one the item keeps its group name and length
                    // 0.
                    if (found == entries.end() || CompareScheduled(*found, key) != 0)
                        continue;
                    item.Name = found->Roll;
                    // The item's length was 0 until now, so adding the found length to the total
                    // counts it once. This changes the block's copy, not the template's minilist.
                    item.Length = found->Length;
                    (*copy)->Total += found->Length;
                }
            }
}
