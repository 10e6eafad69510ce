// The "paradox" virtual table: SQLite reads and writes a Paradox table file through the
// table engine.
//
// Arguments: exactly one, the table file as a single-quoted SQL literal.
//
// Index contract (xBestIndex):
//   idxNum 0  full scan in the table's own order (the block chain), no arguments;
//   idxNum 1  the one record whose rowid equals argv[0] (used by live results and by
//             UPDATE/DELETE ... WHERE rowid = ?); the constraint is consumed.
//   idxNum 2  full scan as 0, skipping the records that cannot meet the comparisons idxStr
//             lists (column and operator of argv[0], argv[1] ...), mostly tested by the
//             engine on the stored bytes. Comparisons of number columns are consumed: the
//             scan gives only the rows that meet them, compared as SQLite compares them.
//             Text equality is only narrowed down: SQLite still checks those rows.
//   Every other constraint is left to SQLite. The rowid is the record's id in the snapshot
//   the statement reads (0 .. RecordCount-1).
//
// Values follow SqlValue.h: a blank Alpha reads as '' (so that = '' finds it), any other
// blank as NULL. Writes are converted to the column's kind (ToColumnValue).
//
// Transactions: xBegin starts the engine's WriteStatement (writer lock, record ids fixed),
// xUpdate collects appends, updates and deletes in it, xSync commits it atomically (journal,
// then the table), xRollback drops it. A statement that fails leaves the table untouched.

#include "platform/db/sql/ParadoxVtab.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/SqlValue.h"

namespace {

using paradox::FieldType;
using paradox::ParadoxTable;
using paradox::Value;

struct PxVtab {
    sqlite3_vtab base;  // first: SQLite casts between the two
    ParadoxTable* table;
    ParadoxTableSource* source;
    std::vector<SqlColumn> columns;
    std::unique_ptr<paradox::WriteStatement> write;
};

// A comparison of a number column the engine cannot test on the stored bytes (a value
// beyond a double's exact range, a text that is no number), tested on the decoded value. A
// blank field, like SQLite's NULL, meets none.
struct NumberCheck {
    size_t column = 0;
    paradox::CompareOp op = paradox::CompareOp::Equal;
    // A text or blob that stays one: SQLite orders every number before it.
    bool beforeAnyText = false;
    bool real = false;  // compare `number` rather than `integer`
    int64_t integer = 0;
    double number = 0;
};

struct PxCursor {
    sqlite3_vtab_cursor base;  // first
    std::shared_ptr<const paradox::TableSnapshot> snapshot;
    int64_t row = 0;
    int64_t end = 0;
    std::vector<paradox::StoredTest> tests;  // the scan's constraints the engine tests itself
    std::vector<NumberCheck> checks;         // those it cannot, tested on the decoded values
    std::string text;  // a converted text on its way to SQLite, its memory kept for the next
};

// A constraint the scan hands to the engine (see PxBestIndex): idxStr lists them as
// "<column> <operator>;" in the order of their arguments.
std::optional<paradox::CompareOp> OperatorOf(unsigned char op)
{
    switch (op) {
        case SQLITE_INDEX_CONSTRAINT_EQ:
            return paradox::CompareOp::Equal;
        case SQLITE_INDEX_CONSTRAINT_LT:
            return paradox::CompareOp::Less;
        case SQLITE_INDEX_CONSTRAINT_LE:
            return paradox::CompareOp::LessOrEqual;
        case SQLITE_INDEX_CONSTRAINT_GT:
            return paradox::CompareOp::Greater;
        case SQLITE_INDEX_CONSTRAINT_GE:
            return paradox::CompareOp::GreaterOrEqual;
        default:
            return std::nullopt;
    }
}

// Whether the engine compares as SQLite would: texts only for equality under a collation
// where equal means the same bytes; numbers of the kinds whose values are plain numbers.
bool EngineCanTest(ColumnKind kind, unsigned char op, const char* collation)
{
    if (kind == ColumnKind::Alpha)
        return op == SQLITE_INDEX_CONSTRAINT_EQ && collation &&
               (sqlite3_stricmp(collation, "BINARY") == 0 ||
                sqlite3_stricmp(collation, Cp1251CollationName) == 0);
    return kind == ColumnKind::Short || kind == ColumnKind::Long || kind == ColumnKind::AutoInc ||
           kind == ColumnKind::Date || kind == ColumnKind::Time || kind == ColumnKind::Number ||
           kind == ColumnKind::Money;
}

ColumnKind KindOf(FieldType type)
{
    switch (type) {
    case FieldType::Alpha: return ColumnKind::Alpha;
    case FieldType::Date: return ColumnKind::Date;
    case FieldType::Short: return ColumnKind::Short;
    case FieldType::Long: return ColumnKind::Long;
    case FieldType::Money: return ColumnKind::Money;
    case FieldType::Number: return ColumnKind::Number;
    case FieldType::Logical: return ColumnKind::Logical;
    case FieldType::Memo:
    case FieldType::FormattedMemo: return ColumnKind::Memo;
    case FieldType::Blob:
    case FieldType::Ole:
    case FieldType::Graphic: return ColumnKind::Blob;
    case FieldType::Time: return ColumnKind::Time;
    case FieldType::Timestamp: return ColumnKind::Timestamp;
    case FieldType::AutoInc: return ColumnKind::AutoInc;
    case FieldType::Bcd: return ColumnKind::Bcd;
    case FieldType::Bytes: return ColumnKind::Bytes;
    }
    return ColumnKind::Unknown;
}

std::string DeclaredType(const SqlColumn& column)
{
    switch (column.kind) {
    case ColumnKind::Alpha: return "CHAR(" + std::to_string(column.size) + ") COLLATE " + Cp1251CollationName;
    case ColumnKind::Short: return "SMALLINT";
    case ColumnKind::Long: return "INTEGER";
    case ColumnKind::AutoInc: return "AUTOINC INTEGER";
    case ColumnKind::Number: return "FLOAT";
    case ColumnKind::Money: return "MONEY FLOAT";
    case ColumnKind::Bcd: return "BCD FLOAT";
    case ColumnKind::Logical: return "BOOLEAN";
    case ColumnKind::Date: return "DATE";
    case ColumnKind::Time: return "TIME";
    case ColumnKind::Timestamp: return "TIMESTAMP";
    case ColumnKind::Memo: return std::string("TEXT COLLATE ") + Cp1251CollationName;
    case ColumnKind::Blob:
    case ColumnKind::Bytes:
    case ColumnKind::Unknown: break;
    }
    return "BLOB";
}

// The one argument: a single-quoted literal, quotes inside doubled.
bool Unquote(const char* argument, std::string& path)
{
    size_t length = std::strlen(argument);
    if (length < 2 || argument[0] != '\'' || argument[length - 1] != '\'')
        return false;
    path.clear();
    for (size_t i = 1; i + 1 < length; ++i) {
        path += argument[i];
        if (argument[i] == '\'') {
            if (argument[i + 1] != '\'' || i + 2 >= length)
                return false;
            ++i;
        }
    }
    return !path.empty();
}

int SetError(sqlite3_vtab* vtab, const std::string& message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
    return SQLITE_ERROR;
}

int SetError(sqlite3_vtab* vtab, const std::exception& error)
{
    if (FailureCauseOf(error) != TFailureCause::Unknown)
        reinterpret_cast<PxVtab*>(vtab)->source->Failed(
            FailureCauseOf(error), FailureSubjectOf(error), FailureFindingOf(error));
    return SetError(vtab, std::string(error.what()));
}

std::string TableLabel(const PxVtab* vtab) { return vtab->table->FilePath().string(); }

SqlValue FromSqlite(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return static_cast<int64_t>(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return sqlite3_value_double(value);
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const char* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(value)));
    }
    default: return SqlValue{};
    }
}

// The file under the path may have been rebuilt with other columns (ALTER by another
// program) after this virtual table declared its columns; reading or writing by position
// would then put values into the wrong columns.
void CheckStructureUnchanged(const PxVtab* vtab, const std::vector<paradox::FieldDef>& fields)
{
    if (!ColumnsOfFields(vtab->columns, fields)) {
        vtab->source->StructureChanged(vtab->table->FilePath());
        throw EDatabaseError("Table " + TableLabel(vtab) +
                             ": its structure was changed by another program; run the statement again");
    }
}

// A damaged table reads only in part: a statement would give some of its rows as if they
// were all. The table objects give what is left with their Damage() flag instead.
void CheckSound(const PxVtab* vtab, const paradox::TableSnapshot& rows)
{
    if (!rows.Damage().empty())
        throw EDatabaseError(DamagedTableMessage(TableLabel(vtab), rows.Damage()),
                             TFailureCause::Damaged, vtab->table->FilePath().filename().string(),
                             rows.DamageFinding());
}

// The record a write hands to the engine: argv[2..] converted to the columns' kinds.
paradox::Record RecordFrom(PxVtab* vtab, int argc, sqlite3_value** argv)
{
    paradox::Record record;
    record.reserve(vtab->columns.size());
    for (size_t i = 0; i < vtab->columns.size() && static_cast<int>(i) + 2 < argc; ++i) {
        const SqlColumn& column = vtab->columns[i];
        try {
            record.push_back(ToEngineValue(ToColumnValue(FromSqlite(argv[i + 2]), column.kind, column.size), column.kind));
        } catch (const Exception& e) {
            throw EDatabaseError("Table " + TableLabel(vtab) + ", field " + column.name + ": " + e.message());
        }
    }
    return record;
}

// ---- the module's methods, in their natural order ---------------------------------------

int PxConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** result, char** error)
{
    auto* source = static_cast<ParadoxTableSource*>(aux);
    std::string path;
    if (argc != 4 || !Unquote(argv[3], path)) {
        *error = sqlite3_mprintf("paradox: one argument expected, the table file in single quotes");
        return SQLITE_ERROR;
    }
    try {
        auto vtab = std::make_unique<PxVtab>();
        std::memset(&vtab->base, 0, sizeof vtab->base);
        vtab->table = &source->Table(path);
        vtab->source = source;
        vtab->columns = SqlColumnsOf(*vtab->table);
        std::string schema = "CREATE TABLE x(";
        for (size_t i = 0; i < vtab->columns.size(); ++i)
            schema += (i ? ", " : "") + QuoteIdentifier(vtab->columns[i].name) + " " + DeclaredType(vtab->columns[i]);
        schema += ")";
        int rc = sqlite3_declare_vtab(db, schema.c_str());
        if (rc != SQLITE_OK) {
            *error = sqlite3_mprintf("paradox: %s: %s", path.c_str(), sqlite3_errmsg(db));
            return rc;
        }
        *result = &vtab.release()->base;
        return SQLITE_OK;
    } catch (const std::exception& e) {
        *error = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
}

int PxBestIndex(sqlite3_vtab* base, sqlite3_index_info* info)
{
    auto* vtab = reinterpret_cast<PxVtab*>(base);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->idxNum = 1;
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    // Comparisons of a column with a value the scan tests on the records' stored bytes, so
    // that the rows they rule out are never decoded. Those of number columns the scan meets
    // exactly (SQLite gives the value the column's numeric affinity, as the scan does), so
    // SQLite does not check them again. Text equality depends on the other side's affinity,
    // which the scan cannot see: SQLite checks those rows again. The plan's cost stays that
    // of the plain scan, so the planner's choices (and the order of joined rows) are those
    // it made without them.
    info->idxNum = 0;
    std::string tests;
    int arguments = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.iColumn < 0 || static_cast<size_t>(c.iColumn) >= vtab->columns.size() ||
            !OperatorOf(c.op) ||
            !EngineCanTest(vtab->columns[static_cast<size_t>(c.iColumn)].kind, c.op,
                           sqlite3_vtab_collation(info, i)))
            continue;
        info->aConstraintUsage[i].argvIndex = ++arguments;
        info->aConstraintUsage[i].omit =
            vtab->columns[static_cast<size_t>(c.iColumn)].kind != ColumnKind::Alpha;
        tests += std::to_string(c.iColumn) + " " + std::to_string(c.op) + ";";
    }
    if (arguments > 0) {
        info->idxNum = 2;
        info->idxStr = sqlite3_mprintf("%s", tests.c_str());
        info->needToFreeIdxStr = 1;
    }
    double rows = static_cast<double>(vtab->table->RecordCount()) + 1;
    info->estimatedCost = rows * 10;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    return SQLITE_OK;
}

int PxDisconnect(sqlite3_vtab* base)
{
    auto* vtab = reinterpret_cast<PxVtab*>(base);
    sqlite3_free(vtab->base.zErrMsg);
    delete vtab;
    return SQLITE_OK;
}

int PxOpen(sqlite3_vtab*, sqlite3_vtab_cursor** result)
{
    auto* cursor = new PxCursor();
    std::memset(&cursor->base, 0, sizeof cursor->base);
    *result = &cursor->base;
    return SQLITE_OK;
}

int PxClose(sqlite3_vtab_cursor* base)
{
    delete reinterpret_cast<PxCursor*>(base);
    return SQLITE_OK;
}

// Whether a decoded number meets a check, compared as SQLite compares an integer or real
// with an integer or real (exactly: a long double holds every 64-bit integer).
bool Meets(const NumberCheck& check, const paradox::FieldView& value)
{
    if (value.kind == Value::Kind::Null ||
        (value.kind == Value::Kind::Float && std::isnan(value.real)))
        return false;
    if (check.beforeAnyText)
        return true;
    if (value.kind != Value::Kind::Float && !check.real)
        return paradox::Holds(check.op, value.integer, check.integer);
    const long double a = value.kind == Value::Kind::Float
                              ? static_cast<long double>(value.real)
                              : static_cast<long double>(value.integer);
    const long double b = check.real ? static_cast<long double>(check.number)
                                     : static_cast<long double>(check.integer);
    return paradox::Holds(check.op, a, b);
}

bool PassesChecks(PxCursor* cursor)
{
    for (const NumberCheck& check : cursor->checks)
        if (!Meets(check, cursor->snapshot->View(static_cast<size_t>(cursor->row), check.column,
                                                 cursor->text)))
            return false;
    return true;
}

// The record ids of a scan go past the records its tests rule out.
void SkipRuledOut(PxCursor* cursor)
{
    if (cursor->tests.empty() && cursor->checks.empty())
        return;
    while (cursor->row < cursor->end &&
           (!cursor->snapshot->Passes(static_cast<size_t>(cursor->row), cursor->tests) ||
            !PassesChecks(cursor)))
        ++cursor->row;
}

// The test of a number column the scan consumed (see PxBestIndex), against the value SQLite
// compares it with: a text or blob first takes numeric affinity, as SQLite's comparison
// gives it; one that stays a text or blob comes after every number. False when no row can
// meet it.
bool PrepareNumberTest(PxCursor* cursor, size_t column, paradox::CompareOp op,
                       sqlite3_value* argument)
{
    if (sqlite3_value_type(argument) == SQLITE_NULL)
        return false;
    // A text takes the affinity in a copy: the statement's own value stays as it was.
    std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> copy(nullptr,
                                                                       &sqlite3_value_free);
    sqlite3_value* value = argument;
    if (sqlite3_value_type(argument) == SQLITE_TEXT) {
        copy.reset(sqlite3_value_dup(argument));
        if (!copy)
            throw std::bad_alloc();
        value = copy.get();
    }
    const int type = sqlite3_value_numeric_type(value);
    NumberCheck check;
    check.column = column;
    check.op = op;
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        check.real = type == SQLITE_FLOAT;
        check.integer = sqlite3_value_int64(value);
        check.number = sqlite3_value_double(value);
        if (auto test = cursor->snapshot->PrepareTest(
                column, op,
                check.real ? Value::Float(check.number) : Value::Integer(check.integer))) {
            cursor->tests.push_back(std::move(*test));
            return true;
        }
    } else {
        if (op != paradox::CompareOp::Less && op != paradox::CompareOp::LessOrEqual)
            return false;
        check.beforeAnyText = true;
    }
    cursor->checks.push_back(check);
    return true;
}

// The engine's tests of a scan's constraints (idxStr of PxBestIndex) with their values. A
// NULL value matches no row. A text equality the engine cannot test is left to SQLite.
bool PrepareTests(PxCursor* cursor, const std::vector<SqlColumn>& columns, const char* idxStr,
                  int argc, sqlite3_value** argv)
{
    cursor->tests.clear();
    cursor->checks.clear();
    std::string_view list = idxStr ? idxStr : "";
    for (int i = 0; i < argc && !list.empty(); ++i) {
        const size_t end = list.find(';');
        const std::string item(list.substr(0, end));
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        const size_t space = item.find(' ');
        const auto column = static_cast<size_t>(std::stoul(item.substr(0, space)));
        const auto op = OperatorOf(static_cast<unsigned char>(std::stoi(item.substr(space + 1))));
        if (!op || column >= columns.size())
            continue;
        if (columns[column].kind != ColumnKind::Alpha) {
            if (!PrepareNumberTest(cursor, column, *op, argv[i]))
                return false;
            continue;
        }
        switch (sqlite3_value_type(argv[i])) {
            case SQLITE_NULL:
                return false;
            case SQLITE_TEXT: {
                const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
                const Value value = Value::Text(std::string(
                    bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(argv[i]))));
                if (auto test = cursor->snapshot->PrepareTest(column, *op, value))
                    cursor->tests.push_back(std::move(*test));
                break;
            }
            default:
                break;
        }
    }
    return true;
}

int PxFilter(sqlite3_vtab_cursor* base, int idxNum, const char* idxStr, int argc,
             sqlite3_value** argv)
{
    auto* cursor = reinterpret_cast<PxCursor*>(base);
    auto* vtab = reinterpret_cast<PxVtab*>(base->pVtab);
    try {
        // Inside a write statement the table stands still (its writer lock is held) and the
        // record ids must be those of the statement's base.
        if (!vtab->write)
            vtab->table->RefreshIfChanged();
        cursor->snapshot = vtab->table->Snapshot();
        CheckStructureUnchanged(vtab, cursor->snapshot->Fields());
        CheckSound(vtab, *cursor->snapshot);
    } catch (const std::exception& e) {
        return SetError(base->pVtab, e);
    }
    int64_t count = static_cast<int64_t>(cursor->snapshot->RecordCount());
    cursor->row = 0;
    cursor->end = count;
    cursor->tests.clear();
    cursor->checks.clear();
    if (idxNum == 2) {
        try {
            if (!PrepareTests(cursor, vtab->columns, idxStr, argc, argv))
                cursor->end = 0;
            SkipRuledOut(cursor);
        } catch (const std::exception& e) {
            return SetError(base->pVtab, e);
        }
    }
    if (idxNum == 1 && argc == 1) {
        if (sqlite3_value_numeric_type(argv[0]) != SQLITE_INTEGER) {
            cursor->end = 0;
        } else {
            int64_t id = sqlite3_value_int64(argv[0]);
            bool inside = id >= 0 && id < count;
            cursor->row = inside ? id : 0;
            cursor->end = inside ? id + 1 : 0;
        }
    }
    return SQLITE_OK;
}

int PxNext(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<PxCursor*>(base);
    ++cursor->row;
    try {
        SkipRuledOut(cursor);
    } catch (const std::exception& e) {
        return SetError(base->pVtab, e);
    }
    return SQLITE_OK;
}

int PxEof(sqlite3_vtab_cursor* base)
{
    auto* cursor = reinterpret_cast<PxCursor*>(base);
    return cursor->row >= cursor->end;
}

int PxColumn(sqlite3_vtab_cursor* base, sqlite3_context* context, int column)
{
    auto* cursor = reinterpret_cast<PxCursor*>(base);
    auto* vtab = reinterpret_cast<PxVtab*>(base->pVtab);
    try {
        // No Value per field: numbers go straight to SQLite, texts that need no conversion
        // from the snapshot's own bytes, the others through one buffer kept for the next.
        const paradox::FieldView value = cursor->snapshot->View(
            static_cast<size_t>(cursor->row), static_cast<size_t>(column), cursor->text);
        ColumnKind kind = vtab->columns[static_cast<size_t>(column)].kind;
        switch (value.kind) {
            case Value::Kind::Null:
                if (IsTextKind(kind))
                    sqlite3_result_text(context, "", 0, SQLITE_STATIC);
                else
                    sqlite3_result_null(context);
                break;
            case Value::Kind::Integer:
            case Value::Kind::Bool:
                sqlite3_result_int64(context, value.integer);
                break;
            case Value::Kind::Float:
                sqlite3_result_double(context, value.real);
                break;
            case Value::Kind::Text:
                if (kind == ColumnKind::Blob || kind == ColumnKind::Bytes)
                    sqlite3_result_blob64(context, value.text.data(), value.text.size(),
                                          SQLITE_TRANSIENT);
                else
                    sqlite3_result_text64(context, value.text.data(), value.text.size(),
                                          SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
        }
    } catch (const std::exception& e) {
        sqlite3_result_error(context, e.what(), -1);
    }
    return SQLITE_OK;
}

int PxRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid)
{
    *rowid = reinterpret_cast<PxCursor*>(base)->row;
    return SQLITE_OK;
}

int PxUpdate(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* rowid)
{
    auto* vtab = reinterpret_cast<PxVtab*>(base);
    try {
        if (!vtab->write)
            return SetError(base, "Table " + TableLabel(vtab) + ": a write outside a statement");
        paradox::WriteStatement& write = *vtab->write;
        if (argc == 1) {
            write.Delete(static_cast<size_t>(sqlite3_value_int64(argv[0])));
        } else if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                return SetError(base, "Table " + TableLabel(vtab) + ": the record id is given by the table");
            *rowid = static_cast<sqlite3_int64>(write.Append(RecordFrom(vtab, argc, argv)));
        } else {
            sqlite3_int64 id = sqlite3_value_int64(argv[0]);
            if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER || sqlite3_value_int64(argv[1]) != id)
                return SetError(base, "Table " + TableLabel(vtab) + ": a record id cannot be changed");
            write.Update(static_cast<size_t>(id), RecordFrom(vtab, argc, argv));
        }
        return SQLITE_OK;
    } catch (const std::exception& e) {
        return SetError(base, e);
    }
}

int PxBegin(sqlite3_vtab* base)
{
    auto* vtab = reinterpret_cast<PxVtab*>(base);
    try {
        auto write = std::make_unique<paradox::WriteStatement>(*vtab->table);
        CheckStructureUnchanged(vtab, write->Base().Fields());
        vtab->write = std::move(write);
        return SQLITE_OK;
    } catch (const std::exception& e) {
        return SetError(base, e);
    }
}

int PxSync(sqlite3_vtab* base)
{
    auto* vtab = reinterpret_cast<PxVtab*>(base);
    try {
        if (vtab->write)
            vtab->write->Commit();
        return SQLITE_OK;
    } catch (const std::exception& e) {
        vtab->write.reset();
        return SetError(base, e);
    }
}

int PxCommit(sqlite3_vtab* base)
{
    reinterpret_cast<PxVtab*>(base)->write.reset();
    return SQLITE_OK;
}

int PxRollback(sqlite3_vtab* base)
{
    reinterpret_cast<PxVtab*>(base)->write.reset();
    return SQLITE_OK;
}

const sqlite3_module ParadoxModule = {
    /* iVersion    */ 1,
    /* xCreate     */ PxConnect,
    /* xConnect    */ PxConnect,
    /* xBestIndex  */ PxBestIndex,
    /* xDisconnect */ PxDisconnect,
    /* xDestroy    */ PxDisconnect,
    /* xOpen       */ PxOpen,
    /* xClose      */ PxClose,
    /* xFilter     */ PxFilter,
    /* xNext       */ PxNext,
    /* xEof        */ PxEof,
    /* xColumn     */ PxColumn,
    /* xRowid      */ PxRowid,
    /* xUpdate     */ PxUpdate,
    /* xBegin      */ PxBegin,
    /* xSync       */ PxSync,
    /* xCommit     */ PxCommit,
    /* xRollback   */ PxRollback,
    /* xFindFunction */ nullptr,
    /* xRename     */ nullptr,
    /* xSavepoint  */ nullptr,
    /* xRelease    */ nullptr,
    /* xRollbackTo */ nullptr,
    /* xShadowName */ nullptr,
};

}  // namespace

void RegisterParadoxModule(sqlite3* db, ParadoxTableSource& source)
{
    if (sqlite3_create_module(db, "paradox", &ParadoxModule, &source) != SQLITE_OK)
        throw EDatabaseError(std::string("Cannot register the table module: ") + sqlite3_errmsg(db));
}

bool ColumnsOfFields(const std::vector<SqlColumn>& columns,
                     const std::vector<paradox::FieldDef>& fields)
{
    if (fields.size() != columns.size())
        return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const SqlColumn& column = columns[i];
        const ColumnKind kind = KindOf(fields[i].type);
        if (column.name != fields[i].name || column.kind != kind ||
            column.size != (kind == ColumnKind::Alpha ? fields[i].size : 0))
            return false;
    }
    return true;
}

std::vector<SqlColumn> SqlColumnsOf(const paradox::ParadoxTable& table)
{
    std::vector<SqlColumn> columns;
    for (const paradox::FieldDef& field : table.Fields()) {
        ColumnKind kind = KindOf(field.type);
        columns.push_back({field.name, kind, kind == ColumnKind::Alpha ? field.size : 0});
    }
    return columns;
}

paradox::FieldDef EngineFieldOf(const SqlColumn& column)
{
    paradox::FieldDef field;
    field.name = column.name;
    switch (column.kind) {
    case ColumnKind::Alpha: field.type = paradox::FieldType::Alpha; break;
    case ColumnKind::Short: field.type = paradox::FieldType::Short; break;
    case ColumnKind::Long: field.type = paradox::FieldType::Long; break;
    case ColumnKind::AutoInc: field.type = paradox::FieldType::AutoInc; break;
    case ColumnKind::Number: field.type = paradox::FieldType::Number; break;
    case ColumnKind::Money: field.type = paradox::FieldType::Money; break;
    case ColumnKind::Logical: field.type = paradox::FieldType::Logical; break;
    case ColumnKind::Date: field.type = paradox::FieldType::Date; break;
    case ColumnKind::Time: field.type = paradox::FieldType::Time; break;
    case ColumnKind::Timestamp: field.type = paradox::FieldType::Timestamp; break;
    default: throw EDatabaseError("Column " + column.name + ": this type cannot be created");
    }
    field.size = column.kind == ColumnKind::Alpha ? column.size : paradox::DefaultFieldSize(field.type);
    return field;
}

std::string DamagedTableMessage(const std::string& table, const std::string& damage)
{
    return "Table " + table + " is damaged (" + damage +
           "); only part of its rows can be read. Repair it with Tablefix.";
}

EDatabaseError MissingTableError(const std::filesystem::path& file)
{
    return EDatabaseError("Table " + file.string() + ": the table does not exist",
                          TFailureCause::Missing, file.filename().string());
}

SqlValue FromEngineValue(const paradox::Value& value, ColumnKind kind)
{
    switch (value.kind()) {
    case Value::Kind::Null: return IsTextKind(kind) ? SqlValue(std::string()) : SqlValue();
    case Value::Kind::Integer:
    case Value::Kind::Bool: return value.asInteger();
    case Value::Kind::Float: return value.asFloat();
    case Value::Kind::Text: return value.asText();
    }
    return SqlValue();
}

paradox::Value ToEngineValue(const SqlValue& value, ColumnKind kind)
{
    if (IsNull(value))
        return Value();
    if (const auto* text = std::get_if<std::string>(&value))
        return Value::Text(*text);
    if (const auto* real = std::get_if<double>(&value))
        return Value::Float(*real);
    int64_t integer = std::get<int64_t>(value);
    return kind == ColumnKind::Logical ? Value::Bool(integer != 0) : Value::Integer(integer);
}

std::unique_ptr<paradox::ParadoxTable> OpenParadoxTable(const std::filesystem::path& file, bool exclusive)
{
    if (!std::filesystem::exists(file))
        throw MissingTableError(file);
    paradox::OpenOptions options;
    options.mode = exclusive ? paradox::OpenMode::Exclusive : paradox::OpenMode::ReadWrite;
    if (!exclusive && ::access(file.c_str(), W_OK) != 0)
        options.mode = paradox::OpenMode::ReadOnly;
    try {
        return ParadoxTable::Open(file, options);
    } catch (const std::exception& e) {
        throw EDatabaseError("Table " + file.string() + ": cannot open: " + e.what(), e);
    }
}
