/*
 * Runs the program's SQL over Paradox files through an in-memory SQLite connection, one session
 * for each thread. A statement is translated to SQLite's SQL, and the files it names are attached
 * on the way as virtual tables in the temp schema; the translation and the prepared statement are
 * both kept for the next run. Run collects a whole result, while Open hands out a cursor standing
 * on the first row; both go through Start and SqlCursor::Step. Virtual tables report trouble by
 * leaving notes on the session, which Step turns into exceptions, and a changed table structure
 * makes Run and Open translate and try again. CREATE, ALTER and DROP TABLE bypass SQLite and work
 * on the files directly.
 */
#include "platform/db/sql/SqlSession.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/paradox/TableRebuild.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/OperationWaits.h"
#include "platform/db/sql/ParadoxVtab.h"
#include "platform/db/sql/SqlFunctions.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Text.h"

namespace {

// Prepared statements kept per connection; beyond this the cache starts afresh.
constexpr size_t MaxCachedStatements = 200;

// A table no statement has named for this long, and that no table object holds, is let go
// (its descriptor and records), so that a program running for months keeps flat descriptors
// and memory although it opens a new report table every month. It is read again when a
// statement names it. How often the session looks for such tables:
constexpr uint64_t ReleaseUnusedAfterMs = 10 * 60 * 1000;
// The look is made from Attach, not by a timer: while no statement or table object asks for a
// table, nothing is released, however long that lasts.
constexpr uint64_t LookForUnusedEveryMs = 60 * 1000;

std::string TableError(const std::filesystem::path& file, const std::string& what)
{
    return "Table " + file.string() + ": " + what;
}

// The statement met a table rebuilt by another program with other columns.
class EStructureChanged : public EDatabaseError {
public:
    EStructureChanged(const std::string& message, std::filesystem::path table)
        : EDatabaseError(message), table_(std::move(table))
    {}
    const std::filesystem::path& Table() const { return table_; }

private:
    // A copy of the path, because the session's changedTable_ it came from is cleared when the
    // statement starts again.
    std::filesystem::path table_;
};

// A statement that meets other programs' upgrades of its tables runs again once each upgrade
// has let go of the table, however many come one after another (a start-up check alters
// table after table, some more than once), for as long as a statement waits for a table's
// lock. Then it fails, naming the table that kept changing.
class UpgradeWait {
public:
    UpgradeWait() : limitMs_(paradox::DefaultLockTimeoutMs()) {}

    // Returns when the statement may run again and throws when the time is used up. The deadline
    // is set at the first change and shared by the later ones: with a limit of 10000 ms and 4000
    // ms already gone, the next upgrade is waited for at most 6000 ms.
    void Before(const EStructureChanged& change)
    {
        const auto now = std::chrono::steady_clock::now();
        if (!started_) {
            started_ = true;
            deadline_ = now + std::chrono::milliseconds(limitMs_);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - now).count();
        bool free = false;
        try {
            free = left > 0 && paradox::WaitForWriter(change.Table(), static_cast<int>(left));
        } catch (const std::exception&) {
            free = true;  // the next run says what is wrong with the table
        }
        if (!free)
            throw EDatabaseError(
                TableError(change.Table(),
                           "another program is upgrading the table (its structure keeps changing); "
                           "the statement waited " +
                               std::to_string(limitMs_) + " ms for it and was not run"));
    }

private:
    int limitMs_;
    bool started_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

// Tells whether a path still leads to the same file. A file replaced under its old name has
// another inode, while one changed in place keeps its identity and is left to RefreshIfChanged.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool Identify(const std::filesystem::path& file, FileIdentity& identity)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

// Order counts, and names are compared with their letter case, so the same columns in another
// order are a different structure.
bool SameColumns(const std::vector<SqlColumn>& a, const std::vector<SqlColumn>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].kind != b[i].kind || a[i].size != b[i].size)
            return false;
    return true;
}

}  // namespace

// What the session knows of one attached file. tables_ owns the entry under its normalized path
// and byName_ points to the same object, so the two have to be changed together, as Attach and
// Detach do.
struct SqlSession::Entry {
    std::filesystem::path file;
    std::shared_ptr<paradox::ParadoxTable> table;  // shared with the TTable objects of this thread
    std::string name;
    std::vector<SqlColumn> columns;
    FileIdentity identity;
    bool readOnly = false;  // the file could not be written when it was opened
    // True while the virtual table is declared in SQLite. Detach drops the table only then, so the
    // flag has to follow every CREATE and DROP.
    bool attached = false;
    uint64_t usedAtMs = 0;  // the clock's tick when a statement or table object last asked for it
};

// A translated statement with the answers it was built on: how the written paths resolved, and
// which names and columns the tables had. StillHolds asks the same questions again before the
// statement is reused.
struct SqlSession::Translation {
    LocalSqlStatement statement;
    std::vector<std::pair<std::string, std::filesystem::path>> paths;  // as written, and the file
    struct Table {
        std::filesystem::path file;
        std::string name;
        std::vector<SqlColumn> columns;
    };
    std::vector<Table> tables;
};

// Notes what a translation asked of the session, so that it can be checked when the same
// statement comes again.
class TranslationRecorder : public SqlTableResolver {
public:
    TranslationRecorder(SqlSession& session, SqlSession::Translation& translation)
        : session_(session), translation_(translation)
    {}
    std::string SqliteName(const std::filesystem::path& file) override
    {
        std::string name = session_.SqliteName(file);
        // The columns are copied at this moment, since the entry's own list is replaced when the
        // table's structure changes, and StillHolds needs the old one to compare with.
        translation_.tables.push_back({file, name, session_.Columns(name)});
        return name;
    }
    const std::vector<SqlColumn>& Columns(const std::string& sqliteName) override
    {
        return session_.Columns(sqliteName);
    }
    std::filesystem::path TablePath(std::string_view stored) override
    {
        std::filesystem::path file = SqlTableResolver::TablePath(stored);
        translation_.paths.emplace_back(stored, file);
        return file;
    }

private:
    SqlSession& session_;
    SqlSession::Translation& translation_;
};

// The virtual tables ask the session for the engine's object of their file.
class SessionSource : public ParadoxTableSource {
public:
    explicit SessionSource(SqlSession& session) : session_(session) {}
    paradox::ParadoxTable& Table(const std::filesystem::path& file) override { return session_.Table(file); }
    void StructureChanged(const std::filesystem::path& file) override
    {
        // The path is left on the session and not thrown from here, because the call comes from
        // inside a running SQLite statement. Step finds it once SQLite has returned an error.
        session_.changedTable_ = file;
    }
    void Failed(TFailureCause cause, const std::string& subject,
                const TFailureFinding& finding) override
    {
        // These three are read by Step for the exception it throws, and cleared by it before each
        // step.
        session_.failedCause_ = cause;
        session_.failedTable_ = subject;
        session_.failedFinding_ = finding;
    }

private:
    SqlSession& session_;
};

SqlSession& SqlSession::Current()
{
    // The connection is opened without SQLite's mutex, so it has to stay on one thread. Cursors
    // and shared tables obtained from this session belong to the same thread.
    thread_local SqlSession session;
    return session;
}

SqlSession::SqlSession()
{
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand out a connection even when opening fails. The message is copied from it
        // before it is closed here, as the destructor does not run for an object whose constructor
        // throws.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw EDatabaseError("Cannot start SQL: " + message);
    }
    source_ = std::make_unique<SessionSource>(*this);
    // LIKE compares letter case as the original engine did, like "=".
    sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    // Sorts (ORDER BY, DISTINCT, GROUP BY over whole tables) stay in memory: beyond the page
    // cache SQLite spills them to temporary files, which sorting a 50,000-song base did.
    sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    // A negative size is counted in KiB, not pages: 65536 KiB is a cache of up to 64 MiB.
    sqlite3_exec(db_, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    RegisterSqlFunctions(db_);
    RegisterParadoxModule(db_, *source_);
}

SqlSession::~SqlSession()
{
    // Prepared statements have to be finalized first, because sqlite3_close refuses a connection
    // that still has some. For the same reason no cursor may outlive the session.
    for (auto& [sql, statement] : statements_)
        sqlite3_finalize(statement);
    statements_.clear();
    sqlite3_close(db_);  // disconnects the virtual tables before their tables go
    tables_.clear();
}

std::string SqlSession::SqliteName(const std::filesystem::path& file)
{
    return Attach(file).name;
}

// The name is looked up without regard to ASCII letter case. The reference points into the entry,
// so it lasts until the table is detached or its columns are declared anew by a later Attach.
const std::vector<SqlColumn>& SqlSession::Columns(const std::string& sqliteName)
{
    auto found = byName_.find(UpperCaseAscii(sqliteName));
    if (found == byName_.end())
        throw EDatabaseError("Unknown table " + sqliteName);
    return found->second->columns;
}

// The caller's share raises the use count above 1, which keeps ReleaseUnused from letting the
// table go while a table object holds it.
std::shared_ptr<paradox::ParadoxTable> SqlSession::SharedTable(const std::filesystem::path& file)
{
    return Attach(file).table;
}

// A known table is returned as it stands, with no check for a replaced or changed file, unlike
// Attach. A virtual table asking in the middle of a statement therefore does not cause a
// redeclaration.
paradox::ParadoxTable& SqlSession::Table(const std::filesystem::path& file)
{
    auto found = tables_.find(file.lexically_normal());
    if (found != tables_.end()) {
        found->second->usedAtMs = CurrentClock().TickMs();
        return *found->second->table;
    }
    return *Attach(file).table;
}

// Lets go of tables idle for ten minutes, at most one look a minute. `keep` is the normalized path
// Attach is about to use, which stays even when it has been idle that long.
void SqlSession::ReleaseUnused(const std::filesystem::path& keep, uint64_t now)
{
    // A clock put back (a test's new clock) starts the waits afresh.
    if (now < lookedForUnusedAtMs_)
        lookedForUnusedAtMs_ = now;
    if (now - lookedForUnusedAtMs_ < LookForUnusedEveryMs)
        return;
    lookedForUnusedAtMs_ = now;
    // A statement under way may read any table through its virtual tables.
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db_, nullptr); statement != nullptr;
         statement = sqlite3_next_stmt(db_, statement))
        if (sqlite3_stmt_busy(statement))
            return;
    // Collected first and detached afterwards, because Detach erases from tables_ and would upset
    // the loop over it.
    std::vector<Entry*> unused;
    for (auto& [file, entry] : tables_) {
        // The ticks are unsigned: with a last use at 500 and a clock put back to 100, the
        // difference would wrap to a huge number and the table would be released at once.
        if (entry->usedAtMs > now)
            entry->usedAtMs = now;
        if (file != keep && entry->table.use_count() == 1 &&
            now - entry->usedAtMs >= ReleaseUnusedAfterMs)
            unused.push_back(entry.get());
    }
    for (Entry* entry : unused)
        Detach(*entry);
}

// Returns the entry of a file, with its virtual table declared. A known file with unchanged
// columns gives its entry as it is, one with new columns is declared again under the same name,
// and one replaced, made writable or not yet known is opened afresh. With `refresh` false a known
// table is not read again here; the caller then relies on a later read.
SqlSession::Entry& SqlSession::Attach(const std::filesystem::path& fileGiven, bool refresh)
{
    std::filesystem::path file = fileGiven.lexically_normal();
    const uint64_t now = CurrentClock().TickMs();
    ReleaseUnused(file, now);
    auto found = tables_.find(file);
    if (found != tables_.end()) {
        Entry& entry = *found->second;
        entry.usedAtMs = now;
        FileIdentity now;
        bool nowWritable = entry.readOnly && ::access(file.c_str(), W_OK) == 0;
        if (!Identify(file, now) || !(now == entry.identity) || nowWritable) {
            Detach(entry);  // deleted, replaced or made writable: start over below
        } else {
            try {
                if (refresh)
                    entry.table->RefreshIfChanged();
            } catch (const std::exception& e) {
                throw EDatabaseError(TableError(file, e.what()), e);
            }
            if (entry.attached && ColumnsOfFields(entry.columns, entry.table->Fields()))
                return entry;
            // Worked out before the old declaration is dropped, so that if this throws, the entry
            // and its virtual table still agree.
            std::vector<SqlColumn> columns = SqlColumnsOf(*entry.table);
            // The structure changed under us: declare the virtual table again.
            if (entry.attached) {
                sqlite3_exec(db_, ("DROP TABLE temp." + QuoteIdentifier(entry.name)).c_str(), nullptr, nullptr, nullptr);
                // Cleared before the new declaration is tried. If that fails, Detach then does not
                // drop a table that is already gone.
                entry.attached = false;
            }
            entry.columns = std::move(columns);
            std::string create = "CREATE VIRTUAL TABLE temp." + QuoteIdentifier(entry.name) + " USING paradox(" +
                                 SqlLiteral(file.string()) + ")";
            char* error = nullptr;
            if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
                std::string message = error ? error : "unknown error";
                sqlite3_free(error);
                // Destroys the entry, so from here on only the local copies of the path and the
                // message are used.
                Detach(entry);
                throw EDatabaseError(TableError(file, message));
            }
            entry.attached = true;
            return entry;
        }
    }

    auto entry = std::make_unique<Entry>();
    entry->file = file;
    entry->usedAtMs = now;
    // The identity is taken before the file is opened. If the file is replaced in between, the
    // next Attach sees a different identity and opens it again, where the reverse order would take
    // the old table for the new file.
    if (!Identify(file, entry->identity))
        throw MissingTableError(file);
    entry->readOnly = ::access(file.c_str(), W_OK) != 0;
    entry->table = OpenParadoxTable(file, false);
    entry->columns = SqlColumnsOf(*entry->table);
    // The table is named after the file without its extension: Rep_2405.db becomes Rep_2405. Names
    // beginning with sqlite_ are reserved by SQLite, so sqlite_x.db becomes t_sqlite_x.
    std::string base = file.stem().string();
    if (base.empty() || UpperCaseAscii(base).rfind("SQLITE_", 0) == 0)
        base = "t_" + base;
    std::string name = base;
    // Files of the same name in different folders need different table names: the second
    // Rep_2405.db becomes Rep_2405#2 and the third Rep_2405#3. Letter case is ignored, as SQLite
    // ignores it in table names.
    for (int n = 2; byName_.count(UpperCaseAscii(name)); ++n)
        name = base + "#" + std::to_string(n);
    entry->name = name;
    Entry& ref = *entry;
    // The entry is entered in both maps before the virtual table is declared, so that a call to
    // Table during the declaration finds it and does not attach the file a second time. `ref`
    // stays valid, as only the pointer moves.
    tables_[file] = std::move(entry);
    byName_[UpperCaseAscii(name)] = &ref;

    std::string create = "CREATE VIRTUAL TABLE temp." + QuoteIdentifier(name) + " USING paradox(" +
                         SqlLiteral(file.string()) + ")";
    char* error = nullptr;
    if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        Detach(ref);
        throw EDatabaseError(TableError(file, message));
    }
    ref.attached = true;
    return ref;
}

// The virtual table is dropped while its Paradox table still exists, and the name is erased while
// the entry still holds it. The caller's reference is dead afterwards. A table object sharing the
// Paradox table keeps that alive on its own.
void SqlSession::Detach(Entry& entry)
{
    if (entry.attached)
        sqlite3_exec(db_, ("DROP TABLE temp." + QuoteIdentifier(entry.name)).c_str(), nullptr, nullptr, nullptr);
    byName_.erase(UpperCaseAscii(entry.name));
    tables_.erase(entry.file);  // destroys the entry
}

void SqlSession::Forget(const std::filesystem::path& file)
{
    auto found = tables_.find(file.lexically_normal());
    if (found != tables_.end())
        Detach(*found->second);
}

// Checks a kept translation against the present state. Attaching its tables again is also what
// refreshes them before the statement runs, so this is needed even when nothing has changed.
bool SqlSession::StillHolds(const Translation& translation)
{
    // The same written path can come to mean another file, and the translated SQL would then read
    // the wrong table.
    for (const auto& [stored, file] : translation.paths)
        if (ResolveTablePath(stored) != file)
            return false;
    const SqlStatementKind kind = translation.statement.kind;
    const bool writes = kind == SqlStatementKind::Insert || kind == SqlStatementKind::Update ||
                        kind == SqlStatementKind::Delete;
    for (const Translation::Table& table : translation.tables) {
        try {
            // The table a statement writes is read again by its write (the virtual table's
            // xBegin, before any of its rows is read), which also finds a changed structure.
            const bool written = writes && table.file.lexically_normal() ==
                                               translation.statement.table.lexically_normal();
            const Entry& entry = Attach(table.file, !written);
            // The SQL text contains the table's SQLite name, so it is stale when the file was
            // detached and came back under another one, for example without its #2.
            if (entry.name != table.name || !SameColumns(entry.columns, table.columns))
                return false;
        } catch (const EDatabaseError&) {
            return false;  // translated afresh, the statement reports it
        }
    }
    return true;
}

// A statement run again (a report's INSERT for each row, a loop's SELECT) is not translated
// again while its tables stand as they did; the files are still checked for changes each time.
LocalSqlStatement SqlSession::Prepare(std::string_view localSql, bool live)
{
    // The live flag is part of the key, because the translator is given it and may produce
    // different SQL for the same text.
    auto key = std::make_pair(std::string(localSql), live);
    if (auto found = translations_.find(key); found != translations_.end()) {
        // The caller receives a copy, so a later emptying of the cache does not touch a statement
        // in use.
        if (StillHolds(found->second))
            return found->second.statement;
        translations_.erase(found);
    }
    Translation translation;
    TranslationRecorder recorder(*this, translation);
    translation.statement = TranslateLocalSql(localSql, recorder, live);
    const SqlStatementKind kind = translation.statement.kind;
    // Statements that change a table's structure are not kept: running one alters the very state
    // its translation was built on.
    if (kind == SqlStatementKind::CreateTable || kind == SqlStatementKind::AlterTable ||
        kind == SqlStatementKind::DropTable)
        return std::move(translation.statement);
    if (translations_.size() >= MaxCachedStatements)
        translations_.clear();
    return translations_.insert_or_assign(std::move(key), std::move(translation))
        .first->second.statement;
}

SqlResult SqlSession::Run(std::string_view localSql, bool live,
                          const std::function<std::vector<SqlValue>(const LocalSqlStatement&)>& bind)
{
    const TOperationWaits waits;
    UpgradeWait upgrades;
    // Each round translates and binds again, since the new columns can change both the SQL and its
    // parameters. The loop ends with a result or an exception; UpgradeWait limits how long the
    // rounds may go on.
    for (;;) {
        LocalSqlStatement statement = Prepare(localSql, live);
        std::vector<SqlValue> params = bind(statement);
        try {
            // Asking for a live result is a wish: a statement that cannot give one runs as an
            // ordinary query and does not fail.
            return Execute(statement, params, live && statement.live);
        } catch (const EStructureChanged& change) {
            // The next translation declares the table's new columns (Attach notices the change).
            upgrades.Before(change);
        }
    }
}

std::unique_ptr<SqlCursor> SqlSession::Open(std::string_view localSql, bool live,
                                            const std::function<std::vector<SqlValue>(const LocalSqlStatement&)>& bind)
{
    const TOperationWaits waits;
    UpgradeWait upgrades;
    // Only a structure change met while starting is retried. Once the cursor is handed out, one
    // met by Next reaches the caller as a database error, because rows may already have been used.
    for (;;) {
        LocalSqlStatement statement = Prepare(localSql, live);
        if (statement.kind != SqlStatementKind::Select)
            throw EDatabaseError("A cursor needs a SELECT");
        std::vector<SqlValue> params = bind(statement);
        try {
            std::unique_ptr<SqlCursor> cursor = Start(statement, params, live && statement.live);
            // Start has already stepped to the first row. Reading it here does not move the
            // cursor, so the caller still gets that row first.
            if (!cursor->Eof()) {
                std::vector<SqlValue> first;
                cursor->ReadRow(first);
                InferKinds(cursor->columns_, {first});
            } else {
                InferKinds(cursor->columns_, {});
            }
            return cursor;
        } catch (const EStructureChanged& change) {
            upgrades.Before(change);
        }
    }
}

// Takes the statement out of the cache for as long as a cursor uses it. A second cursor with the
// same text finds nothing there and prepares its own, so the two do not disturb each other's
// position.
sqlite3_stmt* SqlSession::TakeStatement(const std::string& sql)
{
    auto found = statements_.find(sql);
    if (found != statements_.end()) {
        sqlite3_stmt* statement = found->second;
        statements_.erase(found);
        return statement;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK)
        throw EDatabaseError(std::string("Invalid SQL: ") + sqlite3_errmsg(db_));
    return statement;
}

// Makes the statement ready for its next use and returns it to the cache. Resetting ends its read,
// and clearing the bindings releases the bound texts. The result of the reset is ignored, as it
// only repeats an error Step has already reported.
void SqlSession::GiveBack(const std::string& sql, sqlite3_stmt* statement)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (statements_.size() >= MaxCachedStatements) {
        for (auto& [text, cached] : statements_)
            sqlite3_finalize(cached);
        statements_.clear();
    }
    // A second copy (the same statement was open twice at once) is not kept.
    if (!statements_.emplace(sql, statement).second)
        sqlite3_finalize(statement);
}

namespace {

void Bind(sqlite3_stmt* statement, int index, const SqlValue& value)
{
    if (IsNull(value))
        sqlite3_bind_null(statement, index);
    else if (auto* i = std::get_if<int64_t>(&value))
        sqlite3_bind_int64(statement, index, *i);
    else if (auto* d = std::get_if<double>(&value))
        sqlite3_bind_double(statement, index, *d);
    else {
        const std::string& text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite copy the text. The parameter list belongs to Open or Run,
        // and an open cursor outlives it.
        sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
}

// The column's value into `value`, reusing the memory of a text it held. The column is
// looked up once and its value object read directly: the session's connection runs without
// a mutex (SQLITE_OPEN_NOMUTEX), where SQLite makes no difference between the value objects
// it hands out.
void ReadColumn(sqlite3_stmt* statement, int column, SqlValue& value)
{
    sqlite3_value* cell = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(cell)) {
        case SQLITE_INTEGER:
            value = static_cast<int64_t>(sqlite3_value_int64(cell));
            return;
        case SQLITE_FLOAT:
            value = sqlite3_value_double(cell);
            return;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            // The pointer is fetched before the length, the order SQLite asks for. An empty value
            // may come as a null pointer and is read as an empty text, not as NULL.
            const char* bytes = static_cast<const char*>(sqlite3_value_blob(cell));
            const std::string_view text(bytes ? bytes : "",
                                        static_cast<size_t>(sqlite3_value_bytes(cell)));
            if (auto* held = std::get_if<std::string>(&value))
                held->assign(text);
            else
                value = std::string(text);
            return;
        }
        default:
            value = SqlValue{};
            return;
    }
}

}  // namespace

// Expressions without a kind of their own take it from the values they gave.
void SqlSession::InferKinds(std::vector<SqlResultColumn>& columns, const std::vector<std::vector<SqlValue>>& rows)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        SqlResultColumn& column = columns[c];
        if (column.kind != ColumnKind::Unknown)
            continue;
        // Text of 255 is the answer when there are no rows or just NULLs. Otherwise the first
        // value that is not NULL decides: NULL, 3, 2.5 gives Long, although a fraction follows.
        column.kind = ColumnKind::Alpha;
        column.size = 255;
        for (const auto& row : rows) {
            const SqlValue& v = row[c];
            if (IsNull(v))
                continue;
            if (std::holds_alternative<int64_t>(v))
                column = {column.name, {}, ColumnKind::Long, 0};
            else if (std::holds_alternative<double>(v))
                column = {column.name, {}, ColumnKind::Number, 0};
            break;
        }
    }
}

SqlCursor::SqlCursor(SqlSession& session, std::string sql, sqlite3_stmt* statement, bool live)
    : session_(session), sql_(std::move(sql)), statement_(statement), live_(live)
{
    const int columns = sqlite3_column_count(statement_);
    // A live statement returns the record's number as an extra last column. With 4 columns, 0 to 2
    // are shown and RecordId reads column 3.
    shown_ = live_ ? columns - 1 : columns;
}

SqlCursor::~SqlCursor() { session_.GiveBack(sql_, statement_); }

void SqlCursor::Step()
{
    // Cleared before each step, so that a cause reported with an error was noted during this step
    // and not left by an earlier one.
    session_.failedCause_ = TFailureCause::Unknown;
    session_.failedTable_.clear();
    session_.failedFinding_ = {};
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return;
    // Set before any throw as well. Next then leaves a finished or failed cursor alone; stepping
    // such a statement again would make SQLite start it from the beginning.
    eof_ = true;
    if (rc == SQLITE_DONE)
        return;
    // A changed structure is told apart from other failures so that Run and Open can retry. The
    // note is cleared in Start, not here.
    if (!session_.changedTable_.empty())
        throw EStructureChanged(sqlite3_errmsg(session_.db_), session_.changedTable_);
    throw EDatabaseError(sqlite3_errmsg(session_.db_), session_.failedCause_, session_.failedTable_,
                         session_.failedFinding_);
}

void SqlCursor::Next()
{
    if (!eof_)
        Step();
}

// The row's strings are reused when the caller passes the same vector again, which saves
// allocations in a long read.
void SqlCursor::ReadRow(std::vector<SqlValue>& row) const
{
    row.resize(static_cast<size_t>(shown_));
    for (int c = 0; c < shown_; ++c)
        ReadColumn(statement_, c, row[static_cast<size_t>(c)]);
}

int64_t SqlCursor::RecordId() const { return live_ ? sqlite3_column_int64(statement_, shown_) : -1; }

std::unique_ptr<SqlCursor> SqlSession::Start(const LocalSqlStatement& statement, const std::vector<SqlValue>& params,
                                             bool live)
{
    if (live && !statement.live)
        throw EDatabaseError("The statement cannot give a live result");
    if (params.size() != statement.params.size())
        throw EDatabaseError("The statement needs " + std::to_string(statement.params.size()) + " parameter values");
    // The cursor owns the statement from here on, so an exception further down still gives it back
    // to the cache.
    std::unique_ptr<SqlCursor> cursor(new SqlCursor(*this, statement.sql, TakeStatement(statement.sql), live));
    sqlite3_stmt* prepared = cursor->statement_;
    changedTable_.clear();
    for (size_t i = 0; i < params.size(); ++i)
        Bind(prepared, static_cast<int>(i + 1), params[i]);

    // A result column that comes straight from a table takes its kind and size from that table's
    // columns. SQLite reports the real table and column behind an alias; for an expression it
    // reports none, and the kind stays Unknown.
    for (int c = 0; c < cursor->shown_; ++c) {
        SqlResultColumn column;
        column.name = sqlite3_column_name(prepared, c);
        const char* table = sqlite3_column_table_name(prepared, c);
        const char* origin = sqlite3_column_origin_name(prepared, c);
        if (table && origin) {
            auto found = byName_.find(UpperCaseAscii(table));
            if (found != byName_.end())
                for (const SqlColumn& sc : found->second->columns)
                    if (sc.name == origin) {
                        column.origin = origin;
                        column.kind = sc.kind;
                        column.size = sc.size;
                    }
        }
        cursor->columns_.push_back(column);
    }
    // The translator's own knowledge fills in just the columns still Unknown; a kind found in a
    // table is not overridden.
    for (const auto& [index, column] : statement.derivedColumns)
        if (index < cursor->columns_.size() && cursor->columns_[index].kind == ColumnKind::Unknown) {
            cursor->columns_[index].kind = column.kind;
            cursor->columns_[index].size = column.size;
        }
    // The first step is taken here, so the cursor is returned on its first row or at its end. For
    // an INSERT, UPDATE or DELETE this step does the writing.
    cursor->Step();
    return cursor;
}

SqlResult SqlSession::Execute(const LocalSqlStatement& statement, const std::vector<SqlValue>& params, bool live)
{
    SqlResult result;
    if (statement.kind == SqlStatementKind::CreateTable || statement.kind == SqlStatementKind::AlterTable ||
        statement.kind == SqlStatementKind::DropTable) {
        RunDdl(statement);
        return result;
    }
    std::unique_ptr<SqlCursor> cursor = Start(statement, params, live);
    for (; !cursor->Eof(); cursor->Next()) {
        cursor->ReadRow(result.rows.emplace_back());
        if (live)
            result.recordIds.push_back(cursor->RecordId());
    }
    result.columns = cursor->Columns();
    // The whole result is at hand here, so a column starting with NULL gets its kind from a later
    // row. Open sees just the first row and would call the same column text.
    InferKinds(result.columns, result.rows);
    // SQLite keeps the count of the last write, and a SELECT does not reset it, so it is read for
    // writing statements alone.
    if (statement.kind != SqlStatementKind::Select)
        result.rowsAffected = sqlite3_changes(db_);
    if (live)
        result.liveTable = statement.table;
    return result;
}

void SqlSession::RunDdl(const LocalSqlStatement& statement)
{
    const std::filesystem::path& file = statement.table;
    // The session gives up its virtual table and its own hold on the file before the file is
    // created, rebuilt or deleted. The next statement naming it attaches it with the new
    // structure.
    Forget(file);
    try {
        if (statement.kind == SqlStatementKind::DropTable) {
            if (!std::filesystem::exists(file))
                throw MissingTableError(file);
            paradox::DeleteTable(file);
            return;
        }
        if (statement.kind == SqlStatementKind::CreateTable) {
            if (std::filesystem::exists(file))
                throw EDatabaseError(TableError(file, "the table exists already"));
            std::vector<paradox::FieldDef> fields;
            for (const SqlColumn& column : statement.columns)
                fields.push_back(EngineFieldOf(column));
            paradox::ParadoxTable::Create(file, fields);
            return;
        }

        // ALTER: the table rebuilt with the new structure, every value carried over by name.
        std::unique_ptr<paradox::ParadoxTable> old =
            paradox::ParadoxTable::Open(file, {paradox::OpenMode::Exclusive});
        try {
            old->CheckWritable();
        } catch (const paradox::EParadoxError& e) {
            throw EDatabaseError(TableError(file, e.what()), e);
        }
        std::vector<paradox::FieldDef> fields = old->Fields();
        // Drops come before additions, so one statement can drop a field and add another of the
        // same name.
        for (const std::string& dropped : statement.droppedColumns) {
            auto index = old->FindField(dropped);
            if (!index)
                throw EDatabaseError(TableError(file, "there is no field " + dropped + " to drop"));
            // The field is removed by its name as the table stores it, which need not be spelled
            // the way the statement spells it.
            const std::string& name = old->Fields()[*index].name;
            std::erase_if(fields, [&](const paradox::FieldDef& f) { return f.name == name; });
        }
        for (const SqlColumn& added : statement.columns) {
            // The list already holds the fields added so far, so a name given twice in one ALTER
            // is refused too.
            for (const paradox::FieldDef& f : fields)
                if (SameText(f.name, added.name))
                    throw EDatabaseError(TableError(file, "field " + added.name + " exists already"));
            fields.push_back(EngineFieldOf(added));
        }
        // Checked after the additions: dropping every old field is allowed as long as a new one is
        // added.
        if (fields.empty())
            throw EDatabaseError(TableError(file, "a table needs at least one field"));

        // The open table is handed over, not closed first, so the exclusive hold on the file
        // passes to the rebuild without a gap.
        paradox::RebuildTable(std::move(old), fields);
    } catch (const EDatabaseError&) {
        // These errors pass unchanged; the handler below would put the table's name in front of
        // the message a second time.
        throw;
    } catch (const std::exception& e) {
        throw EDatabaseError(TableError(file, e.what()), e);
    }
}
