#pragma once

// What the advertising benchmarks share: rows inserted in batches of statements, and the
// anchor, an on-disk SQLite database read with the same queries.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/db/sql/Query.h"

inline constexpr int BenchBatch = 250;

// `count` rows of `head` ("INSERT INTO ... (columns)") with the values of each row, a batch a
// statement.
template <class Exec>
void FillInBatches(int count, const std::string& head, std::string (*values)(int), Exec exec)
{
    for (int start = 0; start < count; start += BenchBatch) {
        std::string sql = head + " VALUES ";
        for (int i = start; i < std::min(count, start + BenchBatch); ++i)
            sql += (i > start ? "," : "") + values(i);
        exec(sql);
    }
}

// One statement on the station's tables.
inline void BenchExec(const std::string& sql)
{
    TQuery q;
    q.SQL.Add(sql);
    q.ExecSQL();
}

class TSqliteAnchor {
public:
    explicit TSqliteAnchor(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("sqlite open");
    }
    ~TSqliteAnchor() { sqlite3_close(db_); }
    TSqliteAnchor(const TSqliteAnchor&) = delete;
    TSqliteAnchor& operator=(const TSqliteAnchor&) = delete;

    void Exec(const std::string& sql)
    {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }

    // Every column of every row read; `parameter` binds the first parameter when not negative.
    int64_t ReadAll(const char* sql, int parameter = -1)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        if (parameter >= 0)
            sqlite3_bind_int(statement, 1, parameter);
        int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    sum += std::string(
                               reinterpret_cast<const char*>(sqlite3_column_text(statement, c)))
                               .size();
                else
                    sum += sqlite3_column_int64(statement, c);
            }
        }
        sqlite3_finalize(statement);
        return sum;
    }

private:
    sqlite3* db_ = nullptr;
};
