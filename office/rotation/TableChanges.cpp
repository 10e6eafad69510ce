/*
 * Queues row updates, appends and deletes against a snapshot of each table, then writes several
 * tables so that a failure part way is undone by further statements. TTableChange only collects;
 * nothing is written until CommitTableChanges walks the list, compares the queued old values with
 * the current rows and commits table by table. The old values thus serve twice: as the check
 * before a write and as the data for undoing it.
 */
#include "office/rotation/TableChanges.h"

#include "platform/db/sql/DB.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlSession.h"

TTableChange::TTableChange(const std::string& path) : path_(path)
{
    // The refresh has to precede the snapshot, or ids and old values could come from a stale copy
    // of the shared table.
    table_ = SqlSession::Current().SharedTable(ResolveTablePath(path));
    table_->RefreshIfChanged();
    snapshot_ = table_->Snapshot();
}

size_t TTableChange::Field(const std::string& name) const
{
    const std::optional<size_t> index = table_->FindField(name);
    if (!index)
        throw EDatabaseError(path_ + ": no field " + name);
    return *index;
}

int TTableChange::OptionalField(const std::string& name) const
{
    const std::optional<size_t> index = table_->FindField(name);
    return index ? static_cast<int>(*index) : -1;
}

void TTableChange::Update(size_t id, paradox::Record values)
{
    updates_.push_back({id, snapshot_->GetRecord(id), std::move(values)});
}

void TTableChange::Append(paradox::Record values) { appends_.push_back(std::move(values)); }

void TTableChange::Delete(size_t id) { deletes_.push_back({id, snapshot_->GetRecord(id), {}}); }

void CommitTableChanges(std::vector<TTableChange*> changes, const std::function<void(size_t)>& beforeCommit)
{
    // Every table is taken before the first is written: one another workplace holds stops the
    // change before anything is written.
    std::vector<std::string> paths;
    for (const TTableChange* change : changes)
        if (!change->Empty())
            paths.push_back(change->path_);
    // Declared outside the try block, so the tables are still held while the catch block undoes
    // the earlier ones.
    const THeldTables held(paths);
    size_t committed = 0;
    try {
        for (size_t step = 0; step < changes.size(); ++step) {
            TTableChange& change = *changes[step];
            if (change.Empty())
                continue;
            paradox::WriteStatement write(*change.table_);
            // The rows must still hold what the change was computed from.
            for (const TTableChange::Update_& update : change.updates_) {
                // The bounds and deletion tests come first, so that Read is asked only for a row
                // that still exists.
                if (update.id >= write.Base().RecordCount() || write.IsDeleted(update.id) ||
                    !(write.Read(update.id) == update.oldValues))
                    throw EDatabaseError(change.path_ + ": the table was changed by another writer meanwhile");
                write.Update(update.id, update.newValues);
            }
            for (const TTableChange::Update_& removal : change.deletes_) {
                if (removal.id >= write.Base().RecordCount() || write.IsDeleted(removal.id) ||
                    !(write.Read(removal.id) == removal.oldValues))
                    throw EDatabaseError(change.path_ + ": the table was changed by another writer meanwhile");
                write.Delete(removal.id);
            }
            change.appendedIds_.clear();
            for (const paradox::Record& values : change.appends_)
                change.appendedIds_.push_back(write.Append(values));
            if (beforeCommit)
                beforeCommit(step);
            write.Commit();
            // Set only after Commit returns, so a table that fails is left out of the undo. If the
            // third of three non-empty changes fails, committed is 2 and steps 1 and 0 are undone,
            // in that order.
            committed = step + 1;
        }
    } catch (...) {
        for (size_t step = committed; step-- > 0;) {
            TTableChange& change = *changes[step];
            if (change.Empty())
                continue;
            paradox::WriteStatement undo(*change.table_);
            // The committed statement closed the gaps of its deleted records: a record's id
            // moved down by the deletions before it.
            auto committedId = [&change](size_t id) {
                // With records 2 and 5 deleted, id 7 became 5 and id 3 became 2. Appended ids need
                // the same shift, as Append returned them before the commit.
                size_t before = 0;
                for (const TTableChange::Update_& removal : change.deletes_)
                    before += removal.id < id ? 1 : 0;
                return id - before;
            };
            for (const TTableChange::Update_& update : change.updates_)
                undo.Update(committedId(update.id), update.oldValues);
            for (size_t id : change.appendedIds_)
                undo.Delete(committedId(id));
            for (const TTableChange::Update_& removal : change.deletes_)
                undo.Append(removal.oldValues);
            undo.Commit();
        }
        throw;
    }
}
