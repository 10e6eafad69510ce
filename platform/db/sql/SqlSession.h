#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlValue.h"
#include "platform/rtl/Exceptions.h"

struct sqlite3;
struct sqlite3_stmt;

namespace paradox {
class ParadoxTable;
}
class ParadoxTableSource;

// What a statement gave back.
struct SqlResultColumn {
    std::string name;
    std::string origin;  // the table column it shows, empty for expressions
    ColumnKind kind = ColumnKind::Unknown;
    int size = 0;
};

struct SqlResult {
    std::vector<SqlResultColumn> columns;
    std::vector<std::vector<SqlValue>> rows;
    int rowsAffected = 0;
    // Live results: the table file and, per row, the record id it came from.
    std::filesystem::path liveTable;
    std::vector<int64_t> recordIds;
};

class SqlSession;

// A SELECT's rows one at a time, as SQLite finds them: a row is read (and only the columns
// the statement names) when the cursor reaches it, and a caller that stops early reads no
// more. Made by SqlSession::Open; it must go before its session. Other statements, writes
// included, may run while it is open: it gives the rows of each table as it found them.
class SqlCursor {
public:
    ~SqlCursor();
    SqlCursor(const SqlCursor&) = delete;
    SqlCursor& operator=(const SqlCursor&) = delete;

    // Kinds of expressions are taken from the first row's values.
    const std::vector<SqlResultColumn>& Columns() const { return columns_; }
    bool Eof() const { return eof_; }
    // Moves to the next row; Eof after the last.
    void Next();
    // The current row's values into `row`, which keeps its memory for texts between rows.
    void ReadRow(std::vector<SqlValue>& row) const;
    // A live cursor: the record id of the current row in the table it reads.
    int64_t RecordId() const;

private:
    friend class SqlSession;
    SqlCursor(SqlSession& session, std::string sql, sqlite3_stmt* statement, bool live);
    void Step();

    SqlSession& session_;
    std::string sql_;
    sqlite3_stmt* statement_;
    bool live_;
    bool eof_ = false;
    int shown_ = 0;
    std::vector<SqlResultColumn> columns_;
};

// One SQLite connection (in memory) per thread: the virtual tables over the Paradox files
// the statements named, the collation and functions, and the prepared statements. A table
// that no statement has named for ten minutes (on the program's clock) and that no table
// object holds is let go, and read again when it is next named.
class SqlSession : public SqlTableResolver {
public:
    static SqlSession& Current();

    SqlSession();
    ~SqlSession() override;
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // Runs one statement. `params` holds the value of each :name occurrence in the order
    // LocalSqlStatement::params lists them (see Prepare). `live` asks a SELECT for the
    // record ids of its rows (EDatabaseError when the statement cannot be live).
    SqlResult Execute(const LocalSqlStatement& statement, const std::vector<SqlValue>& params,
                      bool live = false);
    LocalSqlStatement Prepare(std::string_view localSql, bool live = false);
    // Starts a SELECT as a cursor on its first row (translated and run again as Run does).
    std::unique_ptr<SqlCursor> Open(std::string_view localSql, bool live,
                                    const std::function<std::vector<SqlValue>(const LocalSqlStatement&)>& bind);
    // Translates and runs one statement; `bind` gives the parameter values of the translated
    // statement. When another program rebuilt a table the statement names with other columns
    // (an upgrade at its start-up) after the translation, nothing of the statement was done
    // (its write is atomic, its rows are not handed out yet): once the upgrade has let go of
    // the table it is translated against the new structure and run again, as often as
    // upgrades come within a table lock's wait; then the error names the table.
    SqlResult Run(std::string_view localSql, bool live,
                  const std::function<std::vector<SqlValue>(const LocalSqlStatement&)>& bind);

    // The engine's object for a table file, shared by the statements of this thread.
    paradox::ParadoxTable& Table(const std::filesystem::path& file);
    // The same, up to date, for a table object to share: a table the thread has read once
    // is not read from disk again until it changes.
    std::shared_ptr<paradox::ParadoxTable> SharedTable(const std::filesystem::path& file);
    // Drops what is known of a table file (after it was replaced or deleted).
    void Forget(const std::filesystem::path& file);

    // SqlTableResolver
    std::string SqliteName(const std::filesystem::path& file) override;
    const std::vector<SqlColumn>& Columns(const std::string& sqliteName) override;

    sqlite3* Handle() const { return db_; }

private:
    struct Entry;
    struct Translation;
    friend class TranslationRecorder;
    // Whether a translation made earlier still holds: its table paths name the same files,
    // which are attached under the same names with the same columns.
    bool StillHolds(const Translation& translation);
    // The entry of a table file, opened when there is none. `refresh`: read the table again
    // when it changed; a statement that writes the table leaves that to its write, which
    // does it under the table's writer lock.
    Entry& Attach(const std::filesystem::path& file, bool refresh = true);
    // Lets go of the tables nobody has used for a while (not `keep`, about to be used).
    void ReleaseUnused(const std::filesystem::path& keep, uint64_t now);
    void Detach(Entry& entry);
    // A prepared statement for the caller alone (from the cache when there is one), and its
    // way back into the cache.
    sqlite3_stmt* TakeStatement(const std::string& sql);
    void GiveBack(const std::string& sql, sqlite3_stmt* statement);
    std::unique_ptr<SqlCursor> Start(const LocalSqlStatement& statement, const std::vector<SqlValue>& params,
                                     bool live);
    void RunDdl(const LocalSqlStatement& statement);
    static void InferKinds(std::vector<SqlResultColumn>& columns, const std::vector<std::vector<SqlValue>>& rows);
    friend class SessionSource;
    friend class SqlCursor;

    // Set by a virtual table that met another program's rebuild of this table.
    std::filesystem::path changedTable_;
    // Set by a virtual table that failed for a known cause, for the statement's error.
    TFailureCause failedCause_ = TFailureCause::Unknown;
    std::string failedTable_;
    TFailureFinding failedFinding_;

    sqlite3* db_ = nullptr;
    std::unique_ptr<ParadoxTableSource> source_;
    std::map<std::filesystem::path, std::unique_ptr<Entry>> tables_;
    std::map<std::string, Entry*> byName_;
    std::map<std::string, sqlite3_stmt*> statements_;
    uint64_t lookedForUnusedAtMs_ = 0;
    // Translations of the statements run, by their text and whether they asked to be live.
    std::map<std::pair<std::string, bool>, Translation> translations_;
};
