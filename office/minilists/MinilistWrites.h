#pragma once

// Writes over several minilist tables that must land whole or not at all. The database
// layer makes each statement atomic but has no transaction across tables, so a write keeps
// the rows its statements can touch and puts them back when a later statement fails.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"

// One statement's text and its parameters, each distinct value bound once.
class TStatement {
public:
    std::string Sql;

    std::string Date(TDateTime date);
    std::string Time(double time);
    std::string Text(const std::string& text);
    std::string Int(int64_t value);

    void Exec() const;
    void Prepare(TQuery& q) const;

private:
    template <typename Map, typename Key>
    std::string Add(Map& map, const Key& key, char prefix)
    {
        const auto [it, added] =
            map.emplace(key, ":" + std::string(1, prefix) + std::to_string(map.size()));
        return it->second;
    }
    std::map<int64_t, std::string> dates_;
    std::map<int64_t, std::string> times_;
    std::map<std::string, std::string> texts_;
    std::map<int64_t, std::string> ints_;
};

// The rows of a table a condition selects, kept to put them back after a failure.
struct TSnapshot {
    std::string Table;
    std::string Where;  // over the parameters of Params
    TStatement Params;
    std::vector<std::vector<std::pair<std::string, SqlValue>>> Rows;

    void Take();
    // Deletes what the condition selects now and appends the kept rows.
    void Restore() const;
};

// Takes the snapshots' tables (THeldTables: a table another workplace holds stops the write
// before anything is written, the error naming it) and every snapshot, then runs the writes in
// order; writes[i] may change only the rows snapshots[i] selects. When a write fails, the tables of
// that write and of the writes before it get their kept rows back and the failure goes on to the
// caller. A table that cannot be reached even then keeps what its failed statement left, which is
// all or nothing.
void WriteAtomically(std::vector<TSnapshot>& snapshots,
                     const std::vector<std::function<void()>>& writes);
// The same for one write that may change the rows of every snapshot.
void WriteAtomically(std::vector<TSnapshot>& snapshots, const std::function<void()>& write);
