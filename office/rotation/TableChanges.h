#pragma once

// A change of several rows in several tables made as one: either every table takes its
// rows or every table is left as it was. Each table is written by one atomic statement of the
// table engine; when a later table fails, the tables already written get their old rows back.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/paradox/ParadoxTable.h"

// The rows of one table to change, by record id of the snapshot they were read from.
class TTableChange {
public:
    // Opens (shares) the table file and takes its current snapshot.
    explicit TTableChange(const std::string& path);

    const paradox::TableSnapshot& Snapshot() const { return *snapshot_; }
    // Index of a column by name; EDatabaseError naming the table when it has none.
    size_t Field(const std::string& name) const;
    // -1 when the table has no such column.
    int OptionalField(const std::string& name) const;

    void Update(size_t id, paradox::Record values);
    void Append(paradox::Record values);
    // Removes a record; a rollback appends its old values again.
    void Delete(size_t id);
    bool Empty() const { return updates_.empty() && appends_.empty() && deletes_.empty(); }
    size_t Width() const { return snapshot_->Fields().size(); }

private:
    friend void CommitTableChanges(std::vector<TTableChange*> changes,
                                   const std::function<void(size_t)>& beforeCommit);
    struct Update_ {
        size_t id;
        paradox::Record oldValues;
        paradox::Record newValues;
    };
    std::string path_;
    std::shared_ptr<paradox::ParadoxTable> table_;
    std::shared_ptr<const paradox::TableSnapshot> snapshot_;
    std::vector<Update_> updates_;
    std::vector<paradox::Record> appends_;
    std::vector<Update_> deletes_;  // oldValues only
    std::vector<size_t> appendedIds_;
};

// Writes the changes in the given order, having taken every table first (THeldTables): a
// table another workplace holds refuses the change before any table is written, the error
// naming it. A table that another writer changed since its snapshot was taken (a changed row)
// refuses the change. `beforeCommit` runs before each
// table's statement is committed (the tests stop the change there); whatever it or a write
// throws, the tables committed before get their old rows back and the error goes on.
void CommitTableChanges(std::vector<TTableChange*> changes,
                        const std::function<void(size_t)>& beforeCommit = {});
