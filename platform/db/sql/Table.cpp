#include "platform/db/sql/Table.h"

#include <limits>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/OperationWaits.h"
#include "platform/db/sql/ParadoxVtab.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/Text.h"

// The current record's values in the SQL model, converted field by field when first read.
struct TTable::Cache {
    size_t record = std::numeric_limits<size_t>::max();
    uint64_t generation = 1;  // a field's value is current when its stamp equals this
    std::vector<SqlValue> values;
    std::vector<uint64_t> stamps;
    std::vector<ColumnKind> kinds;
};

TTable::TTable() : cache_(std::make_unique<Cache>()) {}

TTable::~TTable() { LetGoWriter(); }

void TTable::LetGoWriter()
{
    if (holdingWriter_ && table_)
        table_->LetGoWriter();
    holdingWriter_ = false;
}

std::string TTable::DisplayName() const { return "Table " + TableName; }

bool TTable::Exists() const
{
    if (Trim(TableName).empty())
        return false;
    std::error_code error;
    return std::filesystem::is_regular_file(ResolveTablePath(TableName), error);
}

void TTable::Open()
{
    if (Active())
        return;
    if (Trim(TableName).empty())
        throw EDatabaseError("Table: no table name given");
    std::filesystem::path file = ResolveTablePath(TableName);
    const TOperationWaits waits;
    table_ = SqlSession::Current().SharedTable(file);
    if (Exclusive) {
        // The thread's own engine object under a held writer lock: opening a table of its
        // own would read every record again at each open.
        try {
            table_->HoldWriter();
            holdingWriter_ = true;
            table_->RefreshIfChanged();
        } catch (const std::exception& e) {
            LetGoWriter();
            table_.reset();
            throw EDatabaseError(DisplayName() + ": cannot open exclusively: " + e.what(), e);
        }
    }
    std::vector<SqlColumn> columns = SqlColumnsOf(*table_);
    std::vector<TFieldDef> defs;
    std::vector<int> sizes;
    cache_->kinds.clear();
    for (const SqlColumn& column : columns) {
        defs.push_back(MakeFieldDef(column.name, column.kind, column.size));
        cache_->kinds.push_back(column.kind);
        sizes.push_back(column.size);
    }
    SetColumns(defs, cache_->kinds, sizes);
    SetState(TDataSetState::dsBrowse);
    TakeSnapshot();
    First();
}

void TTable::Close()
{
    Cancel();
    snapshot_.reset();
    LetGoWriter();
    table_.reset();
    ClearColumns();
}

void TTable::TakeSnapshot()
{
    snapshot_ = table_->Snapshot();
    cache_->record = std::numeric_limits<size_t>::max();
}

void TTable::BeforeLocate()
{
    const TOperationWaits waits;
    try {
        // The engine's object may have been brought up to date by another user of it.
        table_->RefreshIfChanged();
        if (table_->Snapshot() != snapshot_)
            TakeSnapshot();
    } catch (const std::exception& e) {
        throw EDatabaseError(DisplayName() + ": " + e.what(), e);
    }
}

void TTable::Refresh()
{
    CheckBrowse("Refresh");
    BeforeLocate();
    SetPosition(Position());
}

std::string TTable::Damage() const
{
    return snapshot_ ? snapshot_->Damage() : std::string();
}

TFailureFinding TTable::DamageFinding() const
{
    return snapshot_ ? snapshot_->DamageFinding() : TFailureFinding{};
}

int TTable::RecordCount() const { return snapshot_ ? static_cast<int>(snapshot_->RecordCount()) : 0; }

const SqlValue& TTable::RecordValue(size_t record, size_t field) const
{
    Cache& cache = *cache_;
    if (cache.values.size() != cache.kinds.size()) {
        cache.values.assign(cache.kinds.size(), SqlValue{});
        cache.stamps.assign(cache.kinds.size(), 0);
    }
    if (cache.record != record) {
        cache.record = record;
        ++cache.generation;
    }
    if (cache.stamps[field] != cache.generation) {
        cache.values[field] = FromEngineValue(snapshot_->Get(record, field), cache.kinds[field]);
        cache.stamps[field] = cache.generation;
    }
    return cache.values[field];
}

void TTable::CheckWritable(const char* operation) const
{
    CheckWritable(*table_, operation);
}

// Says why the table cannot be changed: read only, of a kind the engine only reads, damaged.
void TTable::CheckWritable(const paradox::ParadoxTable& table, const char* operation) const
{
    try {
        table.CheckWritable();
    } catch (const paradox::EParadoxError& e) {
        throw EDatabaseError(DisplayName() + ": " + operation + ": " + e.what(), e);
    }
}

namespace {

// The id in `base` of the record our snapshot showed at `id`: the same when nobody changed
// the table since, else the first record holding exactly the same values.
size_t FindOurRecord(const paradox::TableSnapshot& base, const paradox::TableSnapshot& ours, size_t id)
{
    if (&base == &ours)
        return id;
    paradox::Record wanted = ours.GetRecord(id);
    if (id < base.RecordCount() && base.GetRecord(id) == wanted)
        return id;
    for (size_t r = 0; r < base.RecordCount(); ++r)
        if (base.GetRecord(r) == wanted)
            return r;
    throw EDatabaseError("the record was changed or deleted by another user");
}

}  // namespace

void TTable::CommitAndFollow(paradox::WriteStatement& write)
{
    // Our snapshot is let go first: with no one else holding the table's records the engine
    // brings them up to date in place, where a held snapshot would make it copy them all,
    // which made each Post cost the whole table.
    snapshot_.reset();
    try {
        write.Commit();
    } catch (...) {
        TakeSnapshot();
        throw;
    }
    TakeSnapshot();
}

void TTable::PostRecord(std::vector<SqlValue>& values, bool inserting)
{
    CheckWritable("Post");
    const TOperationWaits waits;
    try {
        paradox::Record record;
        for (size_t i = 0; i < values.size(); ++i)
            record.push_back(ToEngineValue(values[i], cache_->kinds[i]));
        paradox::WriteStatement write(*table_);
        size_t id = 0;
        if (inserting) {
            id = write.Append(record);
        } else {
            id = FindOurRecord(write.Base(), *snapshot_, Position());
            write.Update(id, record);
        }
        CommitAndFollow(write);
        SetPosition(id);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(DisplayName() + ": Post: " + e.message(), e);
    } catch (const std::exception& e) {
        throw EDatabaseError(DisplayName() + ": Post: " + e.what(), e);
    }
}

void TTable::Insert() { Append(); }

void TTable::Append()
{
    CheckActive();
    CheckWritable("Append");
    StartInsert();
}

void TTable::Delete()
{
    // As in the original: deleting a new record drops it, deleting an edited one drops the
    // edits with the record.
    CheckActive();
    if (State() == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    Cancel();
    CheckWritable("Delete");
    if (RecordCount() == 0)
        throw EDatabaseError(DisplayName() + ": Delete: there is no record to delete");
    const TOperationWaits waits;
    try {
        paradox::WriteStatement write(*table_);
        size_t id = FindOurRecord(write.Base(), *snapshot_, Position());
        write.Delete(id);
        CommitAndFollow(write);
        SetPosition(id);
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(DisplayName() + ": Delete: " + e.message(), e);
    } catch (const std::exception& e) {
        throw EDatabaseError(DisplayName() + ": Delete: " + e.what(), e);
    }
}

void TTable::EmptyTable()
{
    const TOperationWaits waits;
    std::shared_ptr<paradox::ParadoxTable> table = table_;
    if (!table) {
        table = SqlSession::Current().SharedTable(ResolveTablePath(TableName));
    } else {
        CheckBrowse("EmptyTable");
    }
    CheckWritable(*table, "EmptyTable");
    try {
        paradox::WriteStatement write(*table);
        for (size_t r = 0; r < write.Base().RecordCount(); ++r)
            write.Delete(r);
        write.Commit();
    } catch (const std::exception& e) {
        throw EDatabaseError(DisplayName() + ": EmptyTable: " + e.what(), e);
    }
    if (table_) {
        TakeSnapshot();
        SetPosition(0);
    }
}

void TTable::FlushBuffers() { CheckActive(); }

bool TTable::FindKey(const std::vector<SqlValue>& keyValues)
{
    if (Trim(IndexFieldNames).empty())
        throw EDatabaseError(DisplayName() + ": FindKey needs IndexFieldNames");
    return Locate(IndexFieldNames, keyValues);
}
