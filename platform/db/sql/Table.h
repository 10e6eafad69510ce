#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/sql/DB.h"

namespace paradox {
class ParadoxTable;
class TableSnapshot;
class WriteStatement;
}

// A table file walked record by record in its own order. Each Post, Delete and EmptyTable
// is one atomic statement of the table engine, written to disk before it returns.
// Open, First, Last, Locate, FindKey and Refresh read the table again when another
// process or object changed it since. A table shares the engine's object of its file with
// the thread's statements, so opening it again costs no reading; an Exclusive one holds that
// object's writer lock while open. Each of these waits for a table another workplace holds
// one table lock's wait at most, however many steps it takes (TOperationWaits).
class TTable : public TDataSet {
public:
    TTable();
    ~TTable() override;

    // The table file as the statements write it (stored path; ".db" added when missing).
    std::string TableName;
    // Holds the table's writer lock while open: other writers wait for it.
    bool Exclusive = false;
    // The key fields FindKey searches, separated by ";" (the catalogue key).
    std::string IndexFieldNames;

    void Open();
    void Close();
    bool Exists() const;
    void Refresh();

    // New record: Insert and Append both add it at the end of the table (the engine keeps
    // records in the order they were added; the tables have no primary index).
    void Insert();
    void Append();
    void Delete();
    void EmptyTable();
    // Every Post is on disk already; kept for the callers that ask for it.
    void FlushBuffers();

    // Exact match of the IndexFieldNames fields, searched from the first record.
    bool FindKey(const std::vector<SqlValue>& keyValues);

    int RecordCount() const override;
    std::string DisplayName() const override;
    // Empty when the table read cleanly; else what is wrong with it: the records shown are
    // only those that could still be read, and the caller must tell the user so.
    std::string Damage() const;
    // What Damage() says, as the engine found it (for the user's words).
    TFailureFinding DamageFinding() const;

protected:
    const SqlValue& RecordValue(size_t record, size_t field) const override;
    void PostRecord(std::vector<SqlValue>& values, bool inserting) override;
    void BeforeLocate() override;

private:
    struct Cache;
    void TakeSnapshot();
    void CommitAndFollow(paradox::WriteStatement& write);
    void CheckWritable(const char* operation) const;
    void CheckWritable(const paradox::ParadoxTable& table, const char* operation) const;
    void LetGoWriter();

    std::shared_ptr<paradox::ParadoxTable> table_;
    std::shared_ptr<const paradox::TableSnapshot> snapshot_;
    std::unique_ptr<Cache> cache_;
    bool holdingWriter_ = false;
};
