#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/sql/DB.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/SqlValue.h"

struct sqlite3;

namespace paradox {
class ParadoxTable;
class Value;
struct FieldDef;
}

// Where the virtual tables get the engine's object of a table file.
class ParadoxTableSource {
public:
    virtual ~ParadoxTableSource() = default;
    virtual paradox::ParadoxTable& Table(const std::filesystem::path& file) = 0;
    // Told when a statement was refused because another program rebuilt the file with
    // other columns, so that the statement can be translated and run again.
    virtual void StructureChanged(const std::filesystem::path&) {}
    // Told why a method of a virtual table failed, when it is known: SQLite passes on only
    // the text, so that the statement's error can carry the cause, the table and what the
    // engine found again.
    virtual void Failed(TFailureCause, const std::string& /*subject*/,
                        const TFailureFinding& /*finding*/)
    {}
};

// Registers the module "paradox" on the connection:
//     CREATE VIRTUAL TABLE temp.<name> USING paradox('<table file>')
// The source must outlive the connection's virtual tables.
void RegisterParadoxModule(sqlite3* db, ParadoxTableSource& source);

// The columns SQL sees for a table's fields (Alpha sizes in characters).
std::vector<SqlColumn> SqlColumnsOf(const paradox::ParadoxTable& table);
// Whether `columns` are those SqlColumnsOf gives for `fields`.
bool ColumnsOfFields(const std::vector<SqlColumn>& columns,
                     const std::vector<paradox::FieldDef>& fields);
// The field a CREATE or ALTER column makes; EDatabaseError for a type that cannot be made.
paradox::FieldDef EngineFieldOf(const SqlColumn& column);

// Values between the engine and the SQL model (a blank Alpha reads as '').
SqlValue FromEngineValue(const paradox::Value& value, ColumnKind kind);
paradox::Value ToEngineValue(const SqlValue& value, ColumnKind kind);

// The error of a statement on a damaged table: names it and the repair tool.
std::string DamagedTableMessage(const std::string& table, const std::string& damage);
// The error for a table file that is not there.
EDatabaseError MissingTableError(const std::filesystem::path& file);

// Opens a table file for reading and writing (holding its writer lock when `exclusive`);
// a file we may not write is opened read-only. Throws EDatabaseError naming the file.
std::unique_ptr<paradox::ParadoxTable> OpenParadoxTable(const std::filesystem::path& file, bool exclusive);
