/*
 * Carries the edited day from the working list into the playlist and the history, together with
 * its effect on songs and jingles, as one change over five tables that a crash cannot leave half
 * done. AcceptWorkingDay locks the five tables, computes one plan per table from the locked
 * snapshots, writes the plans to a journal, applies them and then removes the journal.
 * RecoverAcceptance replays a whole journal left by a crash, so it has to run before a new
 * acceptance reads anything. The remaining functions work on the same tables without that journal:
 * they examine or re-date the working day, purge old rows and take back an accepted day, one table
 * at a time.
 */
#include "office/dayedit/Fr_PlistAccept.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>

#include "office/dayedit/Fr_PlistDay.h"
#include "office/rotation/PlayLister_Types.h"
#include "platform/db/paradox/FileLayer.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ProgramFolder.h"
#include "platform/rtl/UniqueFd.h"
#include "shared/ZMSetIni.h"
#include "shared/station/TablePaths.h"

using paradox::Record;
using paradox::Value;
namespace fs = std::filesystem;

namespace {

// The whole day number of a date with a time: 45000.75 gives 45000. The floor keeps negative
// values going down too, where the cast alone would round them towards zero.
int64_t Day(TDateTime date) { return static_cast<int64_t>(std::floor(date)); }

// Returns nothing when the table lacks the column, which lets ApplyPlan and HistoryRow pass over
// it; callers that cannot work without the column go through Required.
std::optional<size_t> FieldIndex(const std::vector<paradox::FieldDef>& fields, const char* name)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return i;
    return std::nullopt;
}

// The table name serves only for the message. The callers look their columns up before they change
// a row, so a missing column stops them with the table untouched.
size_t Required(const std::vector<paradox::FieldDef>& fields, const char* name, const std::string& table)
{
    if (auto i = FieldIndex(fields, name))
        return *i;
    throw EDatabaseError(table + ": no field " + name);
}

// One row's change: the row is found by its key (its FPath) and the values its changed
// columns hold before and after; its other columns are left as they are.
struct TRowUpdate {
    std::string Key;
    std::vector<uint32_t> Columns;  // into the plan's column names
    // Both run parallel to Columns: entry k of each belongs to the column Columns[k].
    Record Before, After;
};

// What one table takes in an acceptance. Carrying it out twice gives the same table, so a
// journal can be carried out again after a crash at any point.
struct TTablePlan {
    // OfDateOrOlder: the appended rows take the places of the deleted ones first, so that
    // dropping the oldest rows at the top of a table does not move (and rewrite) every row
    // behind them. For tables whose readers order their rows themselves.
    enum Deletion : uint8_t { None, OfDate, OfDateOrOlder, All };
    // The path as GetTablePath gives it. It is resolved when the table is opened, and a replay
    // resolves it again.
    std::string Path;
    Deletion Delete = None;
    // A whole day number, used by OfDate and OfDateOrOlder; the other kinds ignore it.
    int64_t Date = 0;
    int64_t Cutoff = 0;  // OfDateOrOlder: rows dated before it go too
    // The table's column names when the plan was made (the updates name columns by them);
    // a row already holding the new values is left.
    std::vector<std::string> Columns;
    std::vector<TRowUpdate> Updates;
    // Whole records in the table's own column order. Unlike the updates they are written as they
    // stand, without finding their columns by name.
    std::vector<Record> Appends;
};

// The update that turns `before` into `after` (both whole records of `fields`); nothing when
// they are equal.
std::optional<TRowUpdate> RowUpdate(const std::vector<paradox::FieldDef>& fields, size_t fPath, const Record& before,
                                    const Record& after)
{
    // Only the columns that differ are recorded, so writing the update later cannot put old values
    // back into the other columns of the row.
    TRowUpdate update;
    for (uint32_t f = 0; f < fields.size(); ++f)
        if (!(before[f] == after[f])) {
            update.Columns.push_back(f);
            update.Before.push_back(before[f]);
            update.After.push_back(after[f]);
        }
    if (update.Columns.empty())
        return std::nullopt;
    // The key is taken from the row as it stands in the table, because that is the row ApplyPlan
    // has to find, even if the change touches FPath itself.
    update.Key = before[fPath].asText();
    return update;
}

// The order matters: TRowUpdate::Columns holds positions in this list, and ApplyPlan turns them
// back into names.
std::vector<std::string> ColumnNames(const std::vector<paradox::FieldDef>& fields)
{
    std::vector<std::string> names;
    for (const paradox::FieldDef& field : fields)
        names.push_back(field.name);
    return names;
}

// Whether every column of the update holds the given values (before or after) in the row.
bool RowHolds(const paradox::TableSnapshot& base, size_t id, const std::vector<size_t>& columns, const Record& values)
{
    // Relies on columns and values having the same length, which ApplyPlan checks before it calls.
    for (size_t k = 0; k < columns.size(); ++k)
        if (!(base.Get(id, columns[k]) == values[k]))
            return false;
    return true;
}

// True when the table changes at all.
bool ApplyPlan(paradox::WriteStatement& write, const TTablePlan& plan)
{
    // Plain appends always change the table. With OfDateOrOlder that is not yet known, since the
    // appended rows may already stand in the places they would take.
    bool changed = plan.Delete != TTablePlan::OfDateOrOlder && !plan.Appends.empty();
    const paradox::TableSnapshot& base = write.Base();
    const std::optional<size_t> fDate = FieldIndex(base.Fields(), "FDate");
    const std::optional<size_t> fPath = FieldIndex(base.Fields(), "FPath");
    // Rows that are dropped or already claimed by an update. Each row serves one update at most,
    // so two equal updates of a path that occurs twice go to two different rows.
    std::vector<bool> taken(base.RecordCount(), false);
    std::unordered_multimap<std::string, size_t> byPath;
    const bool olderToo = plan.Delete == TTablePlan::OfDateOrOlder;
    std::vector<size_t> dropped;
    for (size_t id = 0; id < base.RecordCount(); ++id) {
        bool drop = plan.Delete == TTablePlan::All;
        if (fDate && (plan.Delete == TTablePlan::OfDate || olderToo)) {
            const Value date = base.Get(id, *fDate);
            // With Date 45100 and Cutoff 45000 the rows of 45100 and of 44999 go, while those of
            // 45000 stay. A row without a date does not count as old.
            drop = date.asInteger() == plan.Date || (olderToo && !date.isNull() && date.asInteger() < plan.Cutoff);
        }
        if (drop) {
            dropped.push_back(id);
            taken[id] = true;
        } else if (!plan.Updates.empty()) {
            // Several rows may share a path, hence the multimap; the values before the change then
            // tell them apart. Dropped rows are not entered, so no update can find them.
            byPath.emplace(fPath ? base.Get(id, *fPath).asText() : std::string(), id);
        }
    }
    // Carried out again, the rows of the date are the appended rows in the same places, in
    // the same order: they are written over with themselves, which changes nothing.
    size_t reused = 0;
    if (olderToo) {
        // With 5 dropped rows and 3 new ones, 3 are written over and 2 deleted; with 3 dropped and
        // 5 new, 3 are written over and 2 appended at the end.
        reused = std::min(dropped.size(), plan.Appends.size());
        for (size_t i = 0; i < reused; ++i)
            if (!(base.GetRecord(dropped[i]) == plan.Appends[i])) {
                write.Update(dropped[i], plan.Appends[i]);
                changed = true;
            }
        changed = changed || plan.Appends.size() > reused;
    }
    for (size_t i = reused; i < dropped.size(); ++i) {
        write.Delete(dropped[i]);
        changed = true;
    }
    // The plan's columns in the table as it is now; an update of a column the table lost
    // finds no row.
    std::vector<std::optional<size_t>> columnNow;
    for (const std::string& name : plan.Columns)
        columnNow.push_back(FieldIndex(base.Fields(), name.c_str()));
    std::vector<size_t> columns;
    std::vector<std::pair<size_t, Value>> values;
    for (const TRowUpdate& update : plan.Updates) {
        columns.clear();
        for (uint32_t c : update.Columns)
            if (c < columnNow.size() && columnNow[c])
                columns.push_back(*columnNow[c]);
        // An update is applied whole or not at all: if one of its columns is gone, the remaining
        // ones are not written either.
        if (columns.size() != update.Columns.size() || update.Before.size() != columns.size() ||
            update.After.size() != columns.size())
            continue;
        auto [first, last] = byPath.equal_range(update.Key);
        // A row still holding the old values wins and ends the search. A row holding the new ones
        // is only remembered, since a later row of the same path may still be waiting for the
        // change.
        std::optional<size_t> match, done;
        for (auto it = first; it != last && !match; ++it) {
            if (taken[it->second])
                continue;
            if (RowHolds(base, it->second, columns, update.Before))
                match = it->second;
            else if (!done && RowHolds(base, it->second, columns, update.After))
                done = it->second;
        }
        if (match) {
            values.clear();
            for (size_t k = 0; k < columns.size(); ++k)
                values.emplace_back(columns[k], update.After[k]);
            write.UpdateFields(*match, values);
            taken[*match] = true;
            changed = true;
        } else if (done) {
            // Claiming the finished row matters on a replay. Say two rows of one path went from A
            // to B and from B to C. The first update finds its row at B and claims it; otherwise
            // the second would take that B for its own old value and turn it into C.
            taken[*done] = true;
        }
    }
    // For every kind of deletion but OfDateOrOlder, reused is 0 and all the rows are appended
    // here.
    for (size_t i = reused; i < plan.Appends.size(); ++i)
        write.Append(plan.Appends[i]);
    return changed;
}

// --- The journal: a length, the plans, and a checksum, so that a journal cut short by a
// crash (no table was touched yet then) is told from a whole one.

constexpr char kMagic[8] = {'Z', 'M', 'A', 'C', 'C', 'P', 'T', '2'};

// The result depends on the order of the bytes as well as on their values. Bytes are taken as
// unsigned, so those above 127 do not extend their sign into the hash. Changing a constant makes a
// journal written earlier fail the comparison in Deserialize, and RecoverAcceptance then drops it.
uint64_t Checksum(std::string_view bytes)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Packs values one after another without names or padding, in the machine's own byte order. Only a
// Value carries a mark of its kind, so TReader has to ask for the same types in the same sequence.
class TWriter {
public:
    template <typename T>
    void Raw(T value)
    {
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    // The length in four bytes, then the text without a terminator: "abc" takes 7 bytes. Zero
    // bytes inside the text are kept.
    void Text(const std::string& text)
    {
        Raw<uint32_t>(static_cast<uint32_t>(text.size()));
        out += text;
    }
    // A kind byte comes first and decides what follows: nothing for Null, 8 bytes for Integer and
    // Float, one for Bool. The numbers of Value::Kind are therefore part of the journal's format.
    void Val(const Value& v)
    {
        Raw<uint8_t>(static_cast<uint8_t>(v.kind()));
        switch (v.kind()) {
        case Value::Kind::Null: break;
        case Value::Kind::Integer: Raw<int64_t>(v.asInteger()); break;
        case Value::Kind::Float: Raw<double>(v.asFloat()); break;
        case Value::Kind::Text: Text(v.asText()); break;
        case Value::Kind::Bool: Raw<uint8_t>(v.asBool() ? 1 : 0); break;
        }
    }
    void Row(const Record& row)
    {
        Raw<uint32_t>(static_cast<uint32_t>(row.size()));
        for (const Value& v : row)
            Val(v);
    }
    std::string out;
};

// Takes bytes off the front of a view, so the string behind it must outlive the reader. Each read
// checks what is left first and throws rather than run past the end.
class TReader {
public:
    explicit TReader(std::string_view in) : in_(in) {}
    template <typename T>
    T Raw()
    {
        if (in_.size() < sizeof(T))
            throw EDatabaseError("acceptance journal: cut short");
        T value;
        // Numbers lie at arbitrary offsets behind texts of varying length; copying the bytes
        // avoids a misaligned access.
        std::memcpy(&value, in_.data(), sizeof value);
        in_.remove_prefix(sizeof value);
        return value;
    }
    std::string Text()
    {
        const uint32_t size = Raw<uint32_t>();
        if (in_.size() < size)
            throw EDatabaseError("acceptance journal: cut short");
        std::string text(in_.substr(0, size));
        in_.remove_prefix(size);
        return text;
    }
    Value Val()
    {
        switch (static_cast<Value::Kind>(Raw<uint8_t>())) {
        case Value::Kind::Null: return {};
        case Value::Kind::Integer: return Value::Integer(Raw<int64_t>());
        case Value::Kind::Float: return Value::Float(Raw<double>());
        case Value::Kind::Text: return Value::Text(Text());
        case Value::Kind::Bool: return Value::Bool(Raw<uint8_t>() != 0);
        }
        // Reached only by a kind byte outside the known ones. The length of such a value is
        // unknown, so nothing behind it could be read either.
        throw EDatabaseError("acceptance journal: unknown value");
    }
    Record Row()
    {
        // Creates as many null values as the count says; the loop then fills them in order.
        Record row(Raw<uint32_t>());
        for (Value& v : row)
            v = Val();
        return row;
    }

private:
    std::string_view in_;
};

// The file is the 8 byte mark, the payload size in 8 bytes, the payload and its checksum in 8
// bytes. With no plans the payload is just the 4 byte count, and the file has 28 bytes.
// Deserialize reads the fields in exactly this order, so the two have to be changed together,
// along with the mark.
std::string Serialize(const std::vector<TTablePlan>& plans)
{
    TWriter w;
    w.Raw<uint32_t>(static_cast<uint32_t>(plans.size()));
    for (const TTablePlan& plan : plans) {
        w.Text(plan.Path);
        w.Raw<uint8_t>(plan.Delete);
        w.Raw<int64_t>(plan.Date);
        w.Raw<int64_t>(plan.Cutoff);
        w.Raw<uint32_t>(static_cast<uint32_t>(plan.Columns.size()));
        for (const std::string& name : plan.Columns)
            w.Text(name);
        w.Raw<uint32_t>(static_cast<uint32_t>(plan.Updates.size()));
        for (const TRowUpdate& update : plan.Updates) {
            w.Text(update.Key);
            w.Raw<uint32_t>(static_cast<uint32_t>(update.Columns.size()));
            // One count covers all three lists, which relies on Columns, Before and After being
            // equally long, as RowUpdate builds them.
            for (size_t k = 0; k < update.Columns.size(); ++k) {
                w.Raw<uint32_t>(update.Columns[k]);
                w.Val(update.Before[k]);
                w.Val(update.After[k]);
            }
        }
        w.Raw<uint32_t>(static_cast<uint32_t>(plan.Appends.size()));
        for (const Record& row : plan.Appends)
            w.Row(row);
    }
    std::string file(kMagic, sizeof kMagic);
    const uint64_t size = w.out.size();
    file.append(reinterpret_cast<const char*>(&size), sizeof size);
    file += w.out;
    const uint64_t sum = Checksum(w.out);
    file.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    return file;
}

// The plans of a whole journal; nothing for a journal cut short.
std::optional<std::vector<TTablePlan>> Deserialize(const std::string& file)
{
    // The payload starts at byte 16, and with the checksum no whole journal is shorter than 24
    // bytes. The test below comes first, so that the size field is read only when it is there.
    constexpr size_t head = sizeof kMagic + sizeof(uint64_t);
    if (file.size() < head + sizeof(uint64_t) || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    uint64_t size = 0;
    std::memcpy(&size, file.data() + sizeof kMagic, sizeof size);
    // The length has to match exactly, so bytes too many reject the file just as bytes missing do.
    if (file.size() != head + size + sizeof(uint64_t))
        return std::nullopt;
    const std::string_view payload(file.data() + head, size);
    uint64_t sum = 0;
    std::memcpy(&sum, file.data() + head + size, sizeof sum);
    if (sum != Checksum(payload))
        return std::nullopt;
    // From here on the bytes are those that were written. If the reader still throws, the
    // exception passes through RecoverAcceptance and the journal stays on disk.
    TReader r(payload);
    std::vector<TTablePlan> plans(r.Raw<uint32_t>());
    for (TTablePlan& plan : plans) {
        plan.Path = r.Text();
        plan.Delete = static_cast<TTablePlan::Deletion>(r.Raw<uint8_t>());
        plan.Date = r.Raw<int64_t>();
        plan.Cutoff = r.Raw<int64_t>();
        plan.Columns.resize(r.Raw<uint32_t>());
        for (std::string& name : plan.Columns)
            name = r.Text();
        plan.Updates.resize(r.Raw<uint32_t>());
        for (TRowUpdate& update : plan.Updates) {
            update.Key = r.Text();
            const uint32_t count = r.Raw<uint32_t>();
            for (uint32_t k = 0; k < count; ++k) {
                update.Columns.push_back(r.Raw<uint32_t>());
                update.Before.push_back(r.Val());
                update.After.push_back(r.Val());
            }
        }
        plan.Appends.resize(r.Raw<uint32_t>());
        for (Record& row : plan.Appends)
            row = r.Row();
    }
    return plans;
}

std::string ReadJournal(const fs::path& file)
{
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return {};
    std::string bytes;
    char buffer[65536];
    for (uint64_t offset = 0;;) {
        const size_t got = paradox::ReadFileAt(fd.get(), buffer, sizeof buffer, offset);
        bytes.append(buffer, got);
        offset += got;
        // A read that does not fill the buffer is taken as the end of the file. A file of exactly
        // 65536 bytes needs a second read, which returns 0.
        if (got < sizeof buffer)
            break;
    }
    return bytes;
}

// Returns only when the journal is on disk. The contents are synced first and then the folder,
// which makes the new file's name last; only after that may a table be changed.
void WriteJournal(const fs::path& file, const std::string& bytes, paradox::FileLayer& files)
{
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        throw EDatabaseError(file.string() + ": cannot create the acceptance journal");
    files.Write(fd.get(), bytes.data(), bytes.size(), 0);
    files.Sync(fd.get());
    files.SyncFolder(file.parent_path());
}

void RemoveJournal(const fs::path& file, paradox::FileLayer& files)
{
    files.Remove(file);
    // Without this sync a power loss could bring the journal back, and it would then be carried
    // out again over whatever was written to the tables since.
    files.SyncFolder(file.parent_path());
}

// Ends an acceptance whose tables all took their change. The tables' own journals are gone
// by then, but only their folders' sync makes that last: without it a power loss could bring
// one back to roll its table back once the acceptance journal, which would carry the table
// forward again, is gone.
void FinishJournal(const fs::path& file, const std::vector<TTablePlan>& plans, paradox::FileLayer& files)
{
    // A set, so that tables sharing a folder cause one sync of it.
    std::set<fs::path> folders;
    for (const TTablePlan& plan : plans)
        folders.insert(ResolveTablePath(plan.Path).parent_path());
    for (const fs::path& folder : folders)
        files.SyncFolder(folder);
    RemoveJournal(file, files);
}

// The tables of the plans opened for writing, each under its writer lock, in plan order.
struct TLockedTables {
    // Declared before Writes, because members are destroyed in reverse order and each statement
    // has to go before the table it refers to. The pointers keep the tables at their addresses
    // while the vector grows.
    std::vector<std::unique_ptr<paradox::ParadoxTable>> Tables;
    std::vector<std::unique_ptr<paradox::WriteStatement>> Writes;

    // Acceptance and replay pass the paths in the same order, so two of them never take these
    // locks crosswise. If one table fails to open, the exception releases those already opened.
    TLockedTables(const std::vector<std::string>& paths, paradox::FileLayer* files)
    {
        paradox::OpenOptions options;
        options.files = files;
        for (const std::string& path : paths) {
            Tables.push_back(paradox::ParadoxTable::Open(ResolveTablePath(path), options));
            Writes.push_back(std::make_unique<paradox::WriteStatement>(*Tables.back()));
        }
    }
};

// Each table is committed on its own, so a crash between two commits leaves the first ones new and
// the rest old; the journal, still on disk, then brings the rest forward. plans[i] must belong to
// locked.Writes[i].
void CarryOut(TLockedTables& locked, const std::vector<TTablePlan>& plans)
{
    for (size_t i = 0; i < plans.size(); ++i) {
        // A statement left without a commit changes nothing and releases its lock.
        if (ApplyPlan(*locked.Writes[i], plans[i]))
            locked.Writes[i]->Commit();
        else
            locked.Writes[i].reset();
    }
}

std::vector<std::string> PlanPaths(const std::vector<TTablePlan>& plans)
{
    std::vector<std::string> paths;
    for (const TTablePlan& plan : plans)
        paths.push_back(plan.Path);
    return paths;
}

// The play memory of an opened day: each song's latest planned play, unless it has a later
// one already (a special list's day number counts as none).
std::vector<TRowUpdate> DateUsedUpdates(const paradox::TableSnapshot& songs, const std::vector<Record>& dayRows,
                                        const TDayRowCodec& codec, int64_t date)
{
    const std::string table = "BaseSong";
    const size_t fPath = Required(songs.Fields(), "FPath", table);
    const size_t fDateUsed = Required(songs.Fields(), "FDateUsed", table);
    const size_t fHourUsed = Required(songs.Fields(), "FHourUsed", table);
    std::unordered_map<std::string, size_t> byPath;
    // Keeps the first row of a path that occurs more than once.
    for (size_t id = 0; id < songs.RecordCount(); ++id)
        byPath.try_emplace(songs.Get(id, fPath).asText(), id);
    const double specialFrom = EncodeDate(2099, 1, 1);
    std::unordered_map<size_t, std::pair<Record, Record>> changed;  // as read, as changed
    // The songs in the order they are first met in the day, since the unordered map has no order
    // of its own to give the updates.
    std::vector<size_t> order;
    for (const Record& row : dayRows) {
        const int hour = codec.Hour(row);
        if (codec.Kind(row) != etMusic || codec.Path(row).empty())
            continue;
        auto found = byPath.find(codec.Path(row));
        if (found == byPath.end())
            continue;  // not in the base: left out without a message
        // A song played several times in the day has one entry. Later rows go on from the changed
        // copy, while the copy as read stays for the comparison at the end.
        auto [it, added] = changed.try_emplace(found->second);
        if (added) {
            it->second.first = songs.GetRecord(found->second);
            it->second.second = it->second.first;
            order.push_back(found->second);
        }
        Record& song = it->second.second;
        // Day and hour become one number that can be compared: day 45000 at hour 6 is 45000.25. A
        // stored use at hour 5 of that day gives way to it; one on day 45001 is kept.
        const double newUse = static_cast<double>(date) + hour / 24.0;
        const double oldUse =
            static_cast<double>(song[fDateUsed].asInteger()) + static_cast<double>(song[fHourUsed].asInteger()) / 24.0;
        // Anything below 1 means that no use is recorded. For a song at hours 6 and 14, the second
        // row finds the 6 just written and replaces it, so the later hour remains.
        if (oldUse < 1 || oldUse >= specialFrom || oldUse < newUse) {
            song[fDateUsed] = Value::Integer(date);
            song[fHourUsed] = Value::Integer(hour);
        }
    }
    std::vector<TRowUpdate> updates;
    // Songs whose later use was kept come out equal, and RowUpdate leaves them out.
    for (size_t id : order)
        if (auto update = RowUpdate(songs.Fields(), fPath, changed[id].first, changed[id].second))
            updates.push_back(std::move(*update));
    return updates;
}

// Compares by position: records[id] has to be the new state of row id, so the records must keep
// the order of the snapshot they were computed from.
std::vector<TRowUpdate> Differences(const paradox::TableSnapshot& base, const std::vector<Record>& records,
                                    const std::string& table)
{
    if (records.size() != base.RecordCount())
        throw EDatabaseError(table + ": the table was changed by another writer meanwhile");
    const size_t fPath = Required(base.Fields(), "FPath", table);
    std::vector<TRowUpdate> updates;
    for (size_t id = 0; id < records.size(); ++id)
        if (auto update = RowUpdate(base.Fields(), fPath, base.GetRecord(id), records[id]))
            updates.push_back(std::move(*update));
    return updates;
}

// Takes a row in the playlist's layout, whose positions the codec knows, and places its values by
// name. A listed column that the history lacks is skipped, and a history column not listed here
// stays null.
Record HistoryRow(const std::vector<paradox::FieldDef>& history, const TDayRowCodec& codec, const Record& row)
{
    Record out(history.size());
    const std::pair<const char*, size_t> columns[] = {
        {"FDate", codec.fDate},         {"FHour", codec.fHour},   {"FNumber", codec.fNumber},
        {"FPath", codec.fPath},         {"FName", codec.fName},   {"FArtist", codec.fArtist},
        {"FTime", codec.fTime},         {"FType", codec.fType},   {"FCategory", codec.fCategory},
        {"FStyle", codec.fStyle},       {"FMood", codec.fMood},   {"FSex", codec.fSex},
        {"FLanguage", codec.fLanguage}, {"FTemp", codec.fTemp}};
    for (const auto& [name, from] : columns)
        if (auto to = FieldIndex(history, name))
            out[*to] = row[from];
    return out;
}

void Progress(const TAcceptOptions& options, const std::string& text, int percent)
{
    if (options.OnProgress)
        options.OnProgress(text, percent);
}

}  // namespace

// One fixed name, so that a later start finds what a crash left. It has room for a single pending
// acceptance, and WriteJournal overwrites the file, hence the recovery at the start of
// AcceptWorkingDay.
fs::path AcceptJournalPath() { return ProgramFolder() / "AcceptDay.jnl"; }

// True only when a whole journal was carried out; false both when there is none and when an
// incomplete one was removed.
bool RecoverAcceptance(paradox::FileLayer* files)
{
    const fs::path journal = AcceptJournalPath();
    if (!fs::exists(journal))
        return false;
    paradox::FileLayer& layer = files ? *files : paradox::SystemFiles();
    const std::optional<std::vector<TTablePlan>> plans = Deserialize(ReadJournal(journal));
    if (plans) {
        // An exception from here until the journal is removed leaves it in place, and the next
        // call starts over. Tables that already took their change are recognised by ApplyPlan and
        // left as they are.
        TLockedTables locked(PlanPaths(*plans), files);
        CarryOut(locked, *plans);
        FinishJournal(journal, *plans, layer);
    } else {
        RemoveJournal(journal, layer);
    }
    return plans.has_value();
}

TAcceptOutcome AcceptWorkingDay(const TAcceptOptions& options)
{
    paradox::FileLayer& layer = options.Files ? *options.Files : paradox::SystemFiles();
    // Has to come before the locks below, since a replay takes the same locks itself, and before
    // the snapshots, which must already show its result.
    RecoverAcceptance(options.Files);
    const int64_t date = Day(options.Date);
    // These numbers index both the plans and the locked statements, and their order is also the
    // one in which tables are locked and committed.
    enum { ePlayList, eHistory, eSongs, eJingles, eEditList };
    std::vector<TTablePlan> plans(5);
    plans[ePlayList].Path = GetTablePath(kPlayListTable);
    plans[eHistory].Path = GetTablePath(kHistoryTable);
    plans[eSongs].Path = GetTablePath(kBaseSongTable);
    plans[eJingles].Path = GetTablePath(kJinglesTable);
    plans[eEditList].Path = GetTablePath(kEditListTable);
    // All the locks are taken before anything is read, so the state the plans are computed from
    // cannot change under them until they are applied.
    TLockedTables locked(PlanPaths(plans), options.Files);
    auto base = [&locked](int i) -> const paradox::TableSnapshot& { return locked.Writes[static_cast<size_t>(i)]->Base(); };

    Progress(options, "Подготовка базы плейлистов", 0);
    const TDayRowCodec playCodec(base(ePlayList).Fields());
    // Compared under the lock, so the day cannot change between this test and the commit. Leaving
    // here writes nothing and gives up the locks. Without an expected fingerprint, or with
    // Overwrite, the day is replaced whatever it holds.
    if (options.ExpectedFingerprint && !options.Overwrite &&
        DayFingerprint(base(ePlayList), playCodec, date) != *options.ExpectedFingerprint)
        return {TAcceptResult::ChangedElsewhere, {}};

    const TDayRowCodec editCodec(base(eEditList).Fields());
    std::vector<Record> dayRows;
    for (size_t id = 0; id < base(eEditList).RecordCount(); ++id) {
        Record row = base(eEditList).GetRecord(id);
        if (editCodec.Date(row) == date && editCodec.Number(row) >= 0 && editCodec.Hour(row) >= 0 &&
            editCodec.Hour(row) <= 23)
            dayRows.push_back(std::move(row));
    }
    // The rows may lie in the table in any order. They are sorted as numbers, so position 2 of an
    // hour comes before position 10, and rows with equal hour and number keep their table order.
    std::stable_sort(dayRows.begin(), dayRows.end(), [&editCodec](const Record& a, const Record& b) {
        return std::make_pair(editCodec.Hour(a), editCodec.Number(a)) <
               std::make_pair(editCodec.Hour(b), editCodec.Number(b));
    });

    Progress(options, "Сохранение плейлиста", 0);
    TTablePlan& play = plans[ePlayList];
    play.Delete = TTablePlan::OfDate;
    play.Date = date;
    // The marker comes first and is written even when the day has no rows. The history loop below
    // counts on it standing at index 0.
    play.Appends.push_back(playCodec.Marker(date));
    for (const Record& row : dayRows)
        play.Appends.push_back(playCodec.ToRecord(editCodec.FromRecord(row), date, editCodec.Hour(row),
                                                  editCodec.Number(row)));

    Progress(options, "Подготовка истории песен", 0);
    TTablePlan& history = plans[eHistory];
    // The purged days lie at the top of History (rows are added day by day): the new day
    // takes their places instead of every later row moving up. Every reader of History orders
    // its rows.
    history.Delete = TTablePlan::OfDateOrOlder;
    history.Date = date;
    // Counted from today and not from the accepted date. With today 45100 and 30 days to store the
    // cutoff is 45070: rows of 45069 and older go, those of 45070 stay.
    history.Cutoff = Day(Date()) - options.StoreHistoryDays;
    // Starts at 1 to leave out the marker, which belongs to the playlist alone.
    for (size_t i = 1; i < play.Appends.size(); ++i)
        history.Appends.push_back(HistoryRow(base(eHistory).Fields(), playCodec, play.Appends[i]));

    TAcceptOutcome outcome;
    if (options.NewDay) {
        TRotationChange rotation = ComputeRotationAndSlipping(options.Date, base(eSongs), base(eJingles));
        // The new records were computed from the very snapshot they are compared with here, so the
        // positions match.
        plans[eSongs].Updates = Differences(base(eSongs), rotation.Songs, plans[eSongs].Path);
        plans[eJingles].Updates = Differences(base(eJingles), rotation.Jingles, plans[eJingles].Path);
        outcome.Moved = std::move(rotation.Moved);
    } else {
        // A day that is not new moves no rotation: only the songs' last use is brought up to date.
        // The jingles' plan stays empty, and CarryOut leaves that table uncommitted.
        plans[eSongs].Updates = DateUsedUpdates(base(eSongs), dayRows, editCodec, date);
    }
    plans[eSongs].Columns = ColumnNames(base(eSongs).Fields());
    plans[eJingles].Columns = ColumnNames(base(eJingles).Fields());
    // Empties the whole working table, including rows of other dates and those the filter above
    // left out.
    plans[eEditList].Delete = TTablePlan::All;

    Progress(options, "Принятие плейлиста", 50);
    const fs::path journal = AcceptJournalPath();
    // The turning point. A crash before the journal is complete leaves the old state, and the next
    // recovery drops the fragment; from its completion on, recovery carries the acceptance to its
    // end.
    WriteJournal(journal, Serialize(plans), layer);
    CarryOut(locked, plans);
    FinishJournal(journal, plans, layer);
    Progress(options, "", -1);
    return outcome;
}

// A position counts as unfilled when its path is empty. The first one in table order is returned
// as hour and number, which need not be the earliest in the day. The working list is only read.
std::optional<std::pair<int, int>> FindUnfilledPosition(TDateTime date)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        const Record row = snapshot->GetRecord(id);
        if (codec.Date(row) == Day(date) && codec.Number(row) >= 0 && codec.Hour(row) >= 0 && codec.Path(row).empty())
            return std::make_pair(codec.Hour(row), codec.Number(row));
    }
    return std::nullopt;
}

std::string ShortHoursText(TDateTime date)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    auto snapshot = table->Snapshot();
    std::array<int64_t, 24> ms{};
    // Tells an hour without rows from a short one; both could have a sum of 0, and only hours that
    // have rows are reported.
    std::array<bool, 24> any{};
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        const Record row = snapshot->GetRecord(id);
        const int hour = codec.Hour(row);
        // The range of the hour is tested before it is used as an index into the two arrays.
        if (codec.Date(row) != Day(date) || codec.Number(row) < 0 || hour < 0 || hour > 23)
            continue;
        any[static_cast<size_t>(hour)] = true;
        // The playing time an element adds to its hour. A length of 200000 with a start of 5000, a
        // mix-out of 3000 and a mix-in of 2000 adds 190000 ms.
        ms[static_cast<size_t>(hour)] += row[codec.fTime].asInteger() - row[codec.fStartTime].asInteger() -
                                         row[codec.fMixOut].asInteger() - row[codec.fMixIn].asInteger();
    }
    std::string text;
    for (size_t h = 0; h < 24; ++h)
        if (any[h] && ms[h] < 3600000)
            text += (text.empty() ? "" : ", ") + std::to_string(h);
    return text;
}

void MoveWorkingDay(TDateTime from, TDateTime to)
{
    auto table = DayTable(kEditListTable);
    const TDayRowCodec codec(table->Fields());
    paradox::WriteStatement write(*table);
    for (size_t id = 0; id < write.Base().RecordCount(); ++id) {
        Record row = write.Base().GetRecord(id);
        if (codec.Date(row) == Day(to)) {
            // Rows already lying under the target date make way, so that the moved day does not
            // mix with them. Deletion and re-dating share one commit and take effect together.
            write.Delete(id);
        } else if (codec.Date(row) == Day(from)) {
            row[codec.fDate] = Value::Integer(Day(to));
            write.Update(id, row);
        }
    }
    write.Commit();
}

namespace {

// Deletes the rows of a table that the predicate picks, in one statement.
void DeleteRows(int number, const std::function<bool(const paradox::TableSnapshot&, size_t)>& pick)
{
    auto table = DayTable(number);
    paradox::WriteStatement write(*table);
    bool any = false;
    for (size_t id = 0; id < write.Base().RecordCount(); ++id)
        if (pick(write.Base(), id)) {
            write.Delete(id);
            any = true;
        }
    // If nothing was picked, the statement ends without a commit and the table is not written.
    if (any)
        write.Commit();
}

// Gives a position and not a reference, because the table opened for the lookup is gone when the
// statement ends; DeleteRows opens it again.
size_t DateField(int number)
{
    return Required(DayTable(number)->Fields(), "FDate", GetTablePath(number));
}

}  // namespace

// The cutoff day itself stays: with today 45100 and 30 days, rows before 45070 go. Rows without a
// date are kept.
void ClearStory(int days)
{
    const int64_t cutoff = Day(Date()) - days;
    const size_t fDate = DateField(kHistoryTable);
    DeleteRows(kHistoryTable, [&](const paradox::TableSnapshot& s, size_t id) {
        const Value date = s.Get(id, fDate);
        return !date.isNull() && date.asInteger() < cutoff;
    });
}

// Clears at most once per calendar day, with the day's mark in the station ini as the record of
// it. True when this call did the clearing.
bool ClrOldList()
{
    const int64_t today = Day(Date());
    bool due = false;
    {
        // Closes the ini however the block is left, also by an exception. Being declared before
        // the ini is opened, it covers the opening too.
        struct TIniClose {
            ~TIniClose() { CloseStationIni(); }
        } close;
        OpenStationIni();
        TIniFile& ini = *ZMIni.StationIni;
        const auto unmarked = [&] {
            // An absent mark reads as 0, which lies before today, so the first run clears.
            return Day(ini.ReadDate(ZMIni.SettingsSection, "ClearPlayList", 0)) < today;
        };
        // Today's mark is read as any reader does; setting it is checked again and done as one
        // step under the ini's lock: of two offices opening the playlists at once, one clears
        // them and the other finds the day's mark.
        if (unmarked())
            ini.LockedUpdate([&] {
                due = unmarked();
                if (due)
                    ini.WriteDate(ZMIni.SettingsSection, "ClearPlayList",
                                  static_cast<TDateTime>(today));
            });
    }
    // The ini is closed by now, so the deletions below do not hold up other users of its lock.
    if (!due)
        return false;
    const size_t fPlayDate = DateField(kPlayListTable);
    DeleteRows(kPlayListTable, [&](const paradox::TableSnapshot& s, size_t id) {
        // Yesterday stays: with today 45100, rows before 45099 go. Lists for coming days are not
        // touched.
        return s.Get(id, fPlayDate).asInteger() < today - 1;
    });
    auto week = DayTable(kWeekAirTable);
    const size_t fDay = Required(week->Fields(), "FDayOfWeek", "WeekAir");
    const size_t fWeekDate = Required(week->Fields(), "FDate", "WeekAir");
    DeleteRows(kWeekAirTable, [&](const paradox::TableSnapshot& s, size_t id) {
        // Only rows whose FDayOfWeek is 7 can go, whatever the date of the others. The limit lies
        // one day further back than for the playlist: with today 45100, rows of 45098 stay.
        return s.Get(id, fDay).asInteger() == 7 && s.Get(id, fWeekDate).asInteger() < today - 2;
    });
    return true;
}

// Learns the day's songs from the accepted playlist, so it has to run while that day's rows are
// still there.
void DropUsedSongs(TDateTime date)
{
    const int64_t day = Day(date);
    const bool special = date > EncodeDate(2099, 1, 1);
    auto play = DayTable(kPlayListTable);
    const TDayRowCodec codec(play->Fields());
    std::set<std::string> paths;
    auto snapshot = play->Snapshot();
    for (size_t id = 0; id < snapshot->RecordCount(); ++id) {
        const Record row = snapshot->GetRecord(id);
        if (codec.Date(row) == day && codec.Kind(row) == etMusic && !codec.Path(row).empty())
            paths.insert(codec.Path(row));
    }
    auto songs = DayTable(kBaseSongTable);
    const size_t fPath = Required(songs->Fields(), "FPath", "BaseSong");
    const size_t fDateUsed = Required(songs->Fields(), "FDateUsed", "BaseSong");
    const size_t fHourUsed = Required(songs->Fields(), "FHourUsed", "BaseSong");
    paradox::WriteStatement write(*songs);
    bool any = false;
    std::set<std::string> seen;
    for (size_t id = 0; id < write.Base().RecordCount(); ++id) {
        Record song = write.Base().GetRecord(id);
        const std::string& path = song[fPath].asText();
        // Only the first song of a path, as a search by path finds it.
        if (!paths.count(path) || !seen.insert(path).second)
            continue;
        const int64_t used = song[fDateUsed].asInteger();
        // For day 45000, songs last used on 45000 or on 45003 are reset, while 44998 is kept. For
        // a special list only its own day number matches. The earlier use is not restored: the
        // song then counts as not used, as DateUsedUpdates reads any value below 1.
        if (used == day || (!special && used > day)) {
            song[fDateUsed] = Value::Integer(0);
            song[fHourUsed] = Value::Integer(0);
            write.Update(id, song);
            any = true;
        }
    }
    if (any)
        write.Commit();
}

// The three deletions commit separately. The songs come first because their list is read from the
// playlist rows that the second step removes. If the sequence breaks off, it can be run again:
// steps already done find nothing more to change.
void DeleteAcceptedDay(TDateTime date, const std::function<void(const std::string&, int)>& progress)
{
    auto show = [&progress](const std::string& text, int percent) {
        if (progress)
            progress(text, percent);
    };
    show("Удаление памяти выхода песен", 0);
    DropUsedSongs(date);
    show("Удаление суточного плейлиста", 40);
    const size_t fPlayDate = DateField(kPlayListTable);
    DeleteRows(kPlayListTable,
               [&](const paradox::TableSnapshot& s, size_t id) { return s.Get(id, fPlayDate).asInteger() == Day(date); });
    show("Удаление плейлиста из истории", 70);
    const size_t fHistoryDate = DateField(kHistoryTable);
    DeleteRows(kHistoryTable, [&](const paradox::TableSnapshot& s, size_t id) {
        return s.Get(id, fHistoryDate).asInteger() == Day(date);
    });
    show("", 100);
}
