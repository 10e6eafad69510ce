#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/sql/SqlValue.h"

// Translation of the original's local SQL into SQLite's: table file paths in double quotes
// (with or without an alias) become the names of virtual tables over those files, other
// double-quoted texts become text literals, `:name` parameters become numbered ones, and
// texts and parameters compared with (or written into) a column are read as that column's
// values (a date text compared with a Date column is a day number). A blank Alpha matches
// both `= ""` and `IS NULL`; ORDER BY sorts text in code page 1251 order.
// CREATE, ALTER and DROP TABLE are parsed here and carried out by the table engine.

struct SqlColumn {
    std::string name;
    ColumnKind kind = ColumnKind::Unknown;
    int size = 0;  // Alpha: its length in characters
};

// What a statement's translation needs to know of the tables it names.
class SqlTableResolver {
public:
    virtual ~SqlTableResolver() = default;
    // The name under which SQLite reaches the table file (opening it when needed); throws
    // EDatabaseError when the file cannot be opened as a table.
    virtual std::string SqliteName(const std::filesystem::path& file) = 0;
    // The columns of a table reached under that name, in file order.
    virtual const std::vector<SqlColumn>& Columns(const std::string& sqliteName) = 0;
    // The file of a table path as the statement writes it (ResolveTablePath).
    virtual std::filesystem::path TablePath(std::string_view stored);
};

enum class SqlStatementKind { Select, Insert, Update, Delete, CreateTable, AlterTable, DropTable };

// One `:name` occurrence, bound as ?1, ?2 ... in order. The target is the kind of the
// column it is compared with or written into, Unknown when there is none.
struct SqlParamSlot {
    std::string name;
    ColumnKind target = ColumnKind::Unknown;
};

struct LocalSqlStatement {
    SqlStatementKind kind = SqlStatementKind::Select;
    std::string sql;                          // the statement for SQLite (not for DDL)
    std::vector<SqlParamSlot> params;
    std::filesystem::path table;              // DDL: the table; INSERT/UPDATE/DELETE: the one written
    std::vector<SqlColumn> columns;           // CREATE: all columns; ALTER: those added
    std::vector<std::string> droppedColumns;  // ALTER
    // SELECT: result columns that are MIN or MAX of one table column have its kind (by
    // position in the result; SQLite does not tell a Time from an Integer there).
    std::vector<std::pair<size_t, SqlColumn>> derivedColumns;
    // SELECT asked to be live and able to: its last column is the record id of each row
    // in `table`, the one table it reads.
    bool live = false;
};

// Throws EDatabaseError naming what is wrong with the statement. `live` asks a SELECT for
// the record ids of its rows; it is granted only to a SELECT of one table without DISTINCT,
// grouping or aggregates (the original engine's rule for live results).
LocalSqlStatement TranslateLocalSql(std::string_view text, SqlTableResolver& tables, bool live = false);

// The file of a table path as the statements write it: a stored path (drive letter,
// backslashes, any letter case) with ".db" added when it has no extension.
std::filesystem::path ResolveTablePath(std::string_view stored);

// The name in double quotes, quotes inside doubled, for SQLite.
std::string QuoteIdentifier(std::string_view name);

// The name of the collation registered for code page 1251 byte order.
inline constexpr const char* Cp1251CollationName = "CP1251";
