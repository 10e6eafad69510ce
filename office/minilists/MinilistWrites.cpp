/*
 * Runs parameterised SQL and makes several table writes behave as one. A statement gathers its
 * values by kind, handing back a placeholder for the SQL text, and binds them when run.
 * WriteAtomically holds the tables, copies the affected rows, then writes; on an exception it puts
 * the copies back and passes the exception on.
 */
#include "office/minilists/MinilistWrites.h"

#include <cmath>
#include <stdexcept>

#include "office/minilists/MinilistModel.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Table.h"
#include "shared/station/TablePaths.h"

std::string TStatement::Date(TDateTime date)
{
    // The time of day is cut off: 46000.5 is kept as day 46000.
    return Add(dates_, TimeMs(std::floor(date)), 'd');
}

std::string TStatement::Time(double time)
{
    return Add(times_, TimeMs(time), 't');
}

std::string TStatement::Text(const std::string& text)
{
    return Add(texts_, text, 's');
}

std::string TStatement::Int(int64_t value)
{
    return Add(ints_, value, 'i');
}

void TStatement::Exec() const
{
    TQuery q;
    Prepare(q);
    q.ExecSQL();
}

void TStatement::Prepare(TQuery& q) const
{
    q.SQL.Add(Sql);
    // The name's first character belongs to the placeholder in the SQL text only and is dropped
    // for the lookup. Milliseconds become days again: 43200000 is bound as 0.5.
    for (const auto& [ms, name] : dates_)
        q.ParamByName(name.substr(1)).SetAsDate(static_cast<double>(ms) / 86400000.0);
    for (const auto& [ms, name] : times_)
        q.ParamByName(name.substr(1)).SetAsTime(static_cast<double>(ms) / 86400000.0);
    for (const auto& [text, name] : texts_)
        q.ParamByName(name.substr(1)).SetAsString(text);
    for (const auto& [value, name] : ints_)
        q.ParamByName(name.substr(1)).SetAsInteger(value);
}

void TSnapshot::Take()
{
    Rows.clear();
    TQuery q;
    TStatement select = Params;
    select.Sql = "SELECT * FROM " + Quoted(Table) + " WHERE " + Where;
    select.Prepare(q);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        std::vector<std::pair<std::string, SqlValue>> row;
        for (int i = 0; i < q.FieldCount(); ++i)
            row.emplace_back(q.Fields(i).FieldName(), q.Fields(i).Value());
        Rows.push_back(std::move(row));
    }
}

void TSnapshot::Restore() const
{
    // Deleting first also removes rows the write added, so `Where` must match the rows as the
    // write leaves them, too.
    TStatement del = Params;
    del.Sql = "DELETE FROM " + Quoted(Table) + " WHERE " + Where;
    del.Exec();
    TTable t;
    t.TableName = Table;
    t.Open();
    for (const auto& row : Rows) {
        t.Append();
        for (const auto& [name, value] : row)
            t.FieldByName(name).SetValue(value);
        t.Post();
    }
}

namespace {

// The snapshots' tables, taken before their rows are kept: one another workplace holds stops
// the write before anything is written, and nobody writes them between the write's statements.
std::vector<std::string> TablesOf(const std::vector<TSnapshot>& snapshots)
{
    std::vector<std::string> tables;
    for (const TSnapshot& s : snapshots)
        tables.push_back(s.Table);
    return tables;
}

}  // namespace

void WriteAtomically(std::vector<TSnapshot>& snapshots,
                     const std::vector<std::function<void()>>& writes)
{
    if (writes.size() != snapshots.size())
        throw std::logic_error("WriteAtomically: one snapshot a write");
    const THeldTables held(TablesOf(snapshots));
    for (TSnapshot& s : snapshots)
        s.Take();
    size_t touched = 0;
    try {
        for (const auto& write : writes) {
            // Counted before the call, so a write that fails half-way is undone as well: if the
            // second of three throws, snapshots 0 and 1 are restored.
            ++touched;
            write();
        }
    } catch (...) {
        for (size_t i = 0; i < touched; ++i)
            try {
                // A failed restore is swallowed so that the others are still tried and the first
                // exception is the one rethrown.
                snapshots[i].Restore();
            } catch (...) {}
        throw;
    }
}

void WriteAtomically(std::vector<TSnapshot>& snapshots, const std::function<void()>& write)
{
    const THeldTables held(TablesOf(snapshots));
    for (TSnapshot& s : snapshots)
        s.Take();
    try {
        write();
    } catch (...) {
        // One write may have reached any of the tables, so all are restored, still under the hold.
        for (const TSnapshot& s : snapshots)
            try {
                s.Restore();
            } catch (...) {}
        throw;
    }
}
