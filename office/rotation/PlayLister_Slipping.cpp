/*
 * Works out what a day's playlist does to the song and jingle tables, on copies of their records
 * held in memory. The day's rows are read once, then the songs' rotation, the jingles' rotation
 * and the category slipping are applied to the copies in that order. One entry point hands the
 * changed copies to its caller; the other commits the records that differ, both tables together. A
 * record's index in a copy equals its id in the snapshot, so the copies must not be reordered or
 * resized.
 */
#include "office/rotation/PlayLister_Slipping.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "office/rotation/PlayLister_Types.h"
#include "office/rotation/TableChanges.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/station/DataBase.h"

namespace {

using paradox::Record;
using paradox::Value;

struct TDayRow {
    int64_t date = 0;
    int hour = 0;
    int number = 0;
    int type = 0;
    std::string path;
    std::string category;
};

// The order by hour and number matters: StoreRotationOf replays the rows one after another, and
// the later play ends nearer the end of the rotation. Rows are not filtered by date here;
// CalcSlipping checks the date itself.
std::vector<TDayRow> ReadDay()
{
    TQuery q;
    q.SQL.Add("SELECT FDate, FHour, FNumber, FType, FPath, FCategory FROM \"" +
              GetTablePath(kEditListTable) + "\" ORDER BY FHour, FNumber");
    q.Open();
    std::vector<TDayRow> rows;
    for (; !q.Eof(); q.Next())
        rows.push_back({static_cast<int64_t>(q.Fields(0).AsDateTime()), q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                        q.Fields(3).AsInteger(), q.Fields(4).AsString(), q.Fields(5).AsString()});
    return rows;
}

// A table's columns by name, as the rotation needs them.
class TColumns {
public:
    // Keeps a reference to the snapshot's field list, so the snapshot must outlive this object.
    TColumns(const paradox::TableSnapshot& snapshot, std::string table) : fields_(snapshot.Fields()), table_(std::move(table)) {}
    // Throws for a missing column, so callers can index records with the result unchecked.
    size_t Field(const std::string& name) const
    {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (SameText(fields_[i].name, name))
                return i;
        throw EDatabaseError(table_ + ": no field " + name);
    }

private:
    const std::vector<paradox::FieldDef>& fields_;
    std::string table_;
};

// One category's (or jingle group's) songs in rotation order while the day is stored.
struct TUsedSong {
    std::string path;
    Value hourUsed;
    Value dateUsed;
};

// Moves the day's plays of `type` to the end of their list and gives every row of a used
// list its new rank (n for the first, 1 for the last). `records` is the table's working copy.
void StoreRotationOf(const TColumns& table, std::vector<Record>& records, const std::vector<TDayRow>& day, int type,
                     const char* groupColumn, const char* rankColumn, bool songs, int64_t date)
{
    // Looked up before any record is touched, so a missing column stops the work with the copies
    // unchanged.
    const size_t fGroup = table.Field(groupColumn), fRank = table.Field(rankColumn), fPath = table.Field("FPath");
    // Jingles have no last-use columns here; -1 marks that, and the hour and date are then neither
    // read nor written.
    const int fHour = songs ? static_cast<int>(table.Field("FHourUsed")) : -1;
    const int fDate = songs ? static_cast<int>(table.Field("FDateUsed")) : -1;
    std::map<std::string, std::vector<TUsedSong>> used;
    // Indexing the map creates an empty list for each category that has a play of this type.
    // Categories without one get no list, and their ranks stay as they are.
    for (const TDayRow& row : day)
        if (row.type == type)
            used[row.category];
    if (used.empty())
        return;
    for (auto& [name, list] : used) {
        std::vector<size_t> ids;
        for (size_t id = 0; id < records.size(); ++id)
            if (records[id][fGroup].asText() == name)
                ids.push_back(id);
        // Equal ranks keep the table's order.
        std::stable_sort(ids.begin(), ids.end(), [&](size_t a, size_t b) {
            return records[a][fRank].asInteger() > records[b][fRank].asInteger();
        });
        for (size_t id : ids)
            list.push_back({records[id][fPath].asText(), fHour >= 0 ? records[id][static_cast<size_t>(fHour)] : Value(),
                            fDate >= 0 ? records[id][static_cast<size_t>(fDate)] : Value()});
    }
    // Replays the day on the lists. With s3, s2, s1 in rotation and plays s3, s1, s3, the list
    // becomes s2, s1, s3, and s3 carries the hour of its last play.
    for (const TDayRow& row : day) {
        if (row.type != type)
            continue;
        auto& list = used[row.category];
        auto it = std::find_if(list.begin(), list.end(), [&row](const TUsedSong& s) { return s.path == row.path; });
        if (it == list.end())
            continue;  // added by hand from elsewhere, or gone from the base
        // Copied out first, because erasing invalidates the iterator.
        TUsedSong song = *it;
        song.hourUsed = Value::Integer(row.hour);
        song.dateUsed = Value::Integer(date);
        list.erase(it);
        list.push_back(std::move(song));
    }
    // Each list's places by path (the first place of a path, as a search from the top finds it).
    std::map<std::string, std::unordered_map<std::string, size_t>> places;
    for (const auto& [name, list] : used) {
        auto& place = places[name];
        for (size_t i = 0; i < list.size(); ++i)
            place.try_emplace(list[i].path, i);
    }
    for (Record& record : records) {
        auto found = used.find(record[fGroup].asText());
        if (found == used.end())
            continue;
        const auto& list = found->second;
        const auto& place = places[found->first];
        auto at = place.find(record[fPath].asText());
        if (at == place.end())
            continue;
        const TUsedSong& song = list[at->second];
        if (fHour >= 0) {
            record[static_cast<size_t>(fHour)] = song.hourUsed;
            record[static_cast<size_t>(fDate)] = song.dateUsed;
        }
        // In a list of five, place 0 gets rank 5 and place 4 gets rank 1. Records of one category
        // that share a path share a place, and so a rank.
        record[fRank] = Value::Integer(static_cast<int64_t>(list.size() - at->second));
    }
}

struct TCategorySlipRec {
    std::string target;
    int32_t slipping = 0;
    int32_t slipDays = 0;
};

void CalcSlipping(const TColumns& base, std::vector<Record>& records, const std::vector<TDayRow>& day, int64_t date,
                  std::vector<TSlipInfoRec>& moved)
{
    std::map<std::string, TCategorySlipRec> categories;
    {
        TQuery q;
        q.SQL.Add("SELECT FName, FCategorySlip, FSlipping, FSlipDate FROM \"" +
                  GetTablePath(kUseStyleTable) + "\" WHERE FType = " + std::to_string(usCategory));
        q.Open();
        // When two rows carry the same name, try_emplace keeps the first one read.
        for (; !q.Eof(); q.Next())
            categories.try_emplace(q.Fields(0).AsString(),
                                   TCategorySlipRec{q.Fields(1).AsString(), q.Fields(2).AsInteger(), q.Fields(3).AsInteger()});
    }
    std::unordered_map<std::string, int> plays;
    for (const TDayRow& row : day) {
        // Hour 0 does not count as a play for slipping, although StoreRotationOf does rotate such
        // rows.
        if (row.date != date || row.hour <= 0 || row.number < 0 || row.path.empty())
            continue;
        if (row.path.size() > 2 && row.path[1] == ':')
            continue;  // a file outside the media folders
        ++plays[row.path];
    }
    const size_t fPath = base.Field("FPath"), fSlipping = base.Field("FSlipping"), fSlipDate = base.Field("FSlipDate"),
                 fCategory = base.Field("FCategory"), fArtist = base.Field("FArtist"), fName = base.Field("FName");
    // A slip date must be later than this day to take effect; 1 January 2001 itself does not.
    const int64_t slipDatesFrom = static_cast<int64_t>(EncodeDate(2001, 1, 1));
    for (Record& record : records) {
        auto played = plays.find(record[fPath].asText());
        int count = played == plays.end() ? 0 : played->second;
        const int64_t slipDate = record[fSlipDate].asInteger();
        if (slipDate > slipDatesFrom && slipDate <= date) {
            // A slip date that has come overrides the counter: 1 - 1 leaves 0, so the song goes on
            // to the slipping below even without a play.
            record[fSlipping] = Value::Integer(1);
            count = 1;
        }
        if (count == 0)
            continue;
        // A counter of 3 with two plays becomes 1 and the song stays; with three or more plays it
        // has run out.
        const int64_t left = record[fSlipping].asInteger() - count;
        if (left > 0) {
            record[fSlipping] = Value::Integer(left);
            continue;
        }
        auto from = categories.find(record[fCategory].asText());
        if (from == categories.end())
            continue;  // no normal category: the counter stays
        // The counter is refilled from the song's present category first. This value stands if
        // there is no usable target, and then the category and slip date are left alone.
        record[fSlipping] = Value::Integer(from->second.slipping);
        if (from->second.target.empty())
            continue;
        auto to = categories.find(from->second.target);
        // A slip target that names no category leaves the song where it is.
        if (to == categories.end())
            continue;
        // A category that slips into itself still renews the counter and the date below, but the
        // song is not reported as moved.
        if (to->first != from->first)
            moved.push_back({record[fPath].asText(), record[fArtist].asText(), record[fName].asText(), from->first,
                             to->first, to->second.slipping});
        record[fSlipping] = Value::Integer(to->second.slipping);
        record[fCategory] = Value::Text(to->first);
        // Dates the next slip from the processed day: 30 days give day + 30. With 0 days the field
        // is emptied, so the old date cannot trigger again.
        record[fSlipDate] = to->second.slipDays >= 1 ? Value::Integer(date + to->second.slipDays) : Value();
    }
}

std::vector<Record> WorkingCopy(const paradox::TableSnapshot& snapshot)
{
    std::vector<Record> records;
    records.reserve(snapshot.RecordCount());
    for (size_t id = 0; id < snapshot.RecordCount(); ++id)
        records.push_back(snapshot.GetRecord(id));
    return records;
}

// Hands over just the records that differ from the snapshot. The handed-over ones may be left
// moved-from, so the copy must not be read afterwards.
void TakeChanges(TTableChange& table, std::vector<Record>& records)
{
    for (size_t id = 0; id < records.size(); ++id)
        if (!(records[id] == table.Snapshot().GetRecord(id)))
            table.Update(id, std::move(records[id]));
}

}  // namespace

namespace {

// The change on working copies of the two tables' records, in table order.
std::vector<TSlipInfoRec> ComputeInto(TDateTime date, const TColumns& songs, std::vector<Record>& songRecords,
                                      const TColumns& jingles, std::vector<Record>& jingleRecords,
                                      const std::function<void(const std::string&, int)>& progress)
{
    // Drops the time of day, so that the value can be compared with the whole day numbers in the
    // rows.
    const int64_t day = static_cast<int64_t>(std::floor(date));
    const std::vector<TDayRow> rows = ReadDay();
    progress("Сохранение ротации песен", 0);
    // Rotation has to come before slipping: it groups songs by FCategory, which CalcSlipping
    // rewrites. A song moved first would be missing from the list of the category it was played
    // in.
    StoreRotationOf(songs, songRecords, rows, etMusic, "FCategory", "FRotate", true, day);
    progress("Сохранение ротации джинглов", 0);
    StoreRotationOf(jingles, jingleRecords, rows, etJingle, "FGroup", "FReserved", false, day);
    progress("Расчет схождения", 0);
    std::vector<TSlipInfoRec> moved;
    CalcSlipping(songs, songRecords, rows, day, moved);
    return moved;
}

}  // namespace

TRotationChange ComputeRotationAndSlipping(TDateTime date, const paradox::TableSnapshot& songs,
                                           const paradox::TableSnapshot& jingles)
{
    TRotationChange change;
    change.Songs = WorkingCopy(songs);
    change.Jingles = WorkingCopy(jingles);
    change.Moved = ComputeInto(date, TColumns(songs, GetTablePath(kBaseSongTable)), change.Songs,
                               TColumns(jingles, GetTablePath(kJinglesTable)), change.Jingles,
                               [](const std::string&, int) {});
    return change;
}

std::vector<TSlipInfoRec> StoreRotationAndSlipping(TDateTime date, const TRotationStoreOptions& options)
{
    auto progress = [&options](const std::string& text, int percent) {
        // Calling an empty std::function throws, so the optional callback is tested here once for
        // all the steps.
        if (options.OnProgress)
            options.OnProgress(text, percent);
    };
    TTableChange songs(GetTablePath(kBaseSongTable));
    TTableChange jingles(GetTablePath(kJinglesTable));
    std::vector<Record> songRecords = WorkingCopy(songs.Snapshot());
    std::vector<Record> jingleRecords = WorkingCopy(jingles.Snapshot());
    std::vector<TSlipInfoRec> moved = ComputeInto(
        date, TColumns(songs.Snapshot(), GetTablePath(kBaseSongTable)), songRecords,
        TColumns(jingles.Snapshot(), GetTablePath(kJinglesTable)), jingleRecords, progress);
    TakeChanges(songs, songRecords);
    TakeChanges(jingles, jingleRecords);
    // Both tables go into one commit. An exception from it leaves the function, so the closing
    // progress call and the list of moved songs are reached just on success.
    CommitTableChanges({&songs, &jingles}, options.BeforeCommit);
    progress("", -1);
    return moved;
}
