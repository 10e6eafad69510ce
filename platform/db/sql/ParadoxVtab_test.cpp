/*
 * Tests the virtual tables by running SQL on an in-memory SQLite connection over real Paradox
 * files made in a temporary folder. Each test creates a file, hands its open table to the module
 * through a small source object, and declares it as temp.t. One test swaps the file for another
 * with reordered columns and expects statements to be refused. The other loads the same rows into
 * t and into an ordinary SQLite table, then runs each query on both, so SQLite itself supplies the
 * expected answers.
 */
#include "platform/db/sql/ParadoxVtab.h"

#include "platform/db/sql/SqlFunctions.h"
#include "platform/db/sql/SqlValue.h"

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/testing/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

using paradox::FieldDef;
using paradox::FieldType;

// Hands out the one table it owns whatever path is asked for, so the path in CREATE VIRTUAL TABLE
// does not select anything here. It keeps the empty StructureChanged of its base, so a refused
// statement is not run again and its error reaches the test.
class OneTableSource : public ParadoxTableSource {
public:
    explicit OneTableSource(std::unique_ptr<paradox::ParadoxTable> table) : table_(std::move(table)) {}
    paradox::ParadoxTable& Table(const std::filesystem::path&) override { return *table_; }

private:
    std::unique_ptr<paradox::ParadoxTable> table_;
};

struct Connection {
    Connection() { sqlite3_open(":memory:", &db); }
    ~Connection() { sqlite3_close(db); }
    // SQLite's result code; the message in `error`.
    int Run(const std::string& sql)
    {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        // SQLite leaves the message null on success, so a good run also clears the text of an
        // earlier failure.
        error = message ? message : "";
        sqlite3_free(message);
        return rc;
    }
    sqlite3* db = nullptr;
    std::string error;
};

// Another program rebuilt the table with its columns in another order after this connection
// declared them: reading or writing by position would mix the columns up.
TEST(ParadoxVtab, AStructureChangedUnderTheDeclaredColumnsIsRefused)
{
    TempFolder folder;
    const auto path = folder.file("SONGS.DB");
    paradox::ParadoxTable::Create(path, {{"FName", FieldType::Alpha, 10}, {"FNumber", FieldType::Long, 4}});
    // Declared before the connection so that it is destroyed after it: closing the connection
    // still disconnects virtual tables that refer to the source. The same table object also stays
    // in use across the swap of the file below.
    OneTableSource source(paradox::ParadoxTable::Open(path));
    Connection sql;
    RegisterSqlFunctions(sql.db);
    RegisterParadoxModule(sql.db, source);
    ASSERT_EQ(sql.Run("CREATE VIRTUAL TABLE temp.t USING paradox('" + path.string() + "')"), SQLITE_OK) << sql.error;
    // Shows that the declared columns work before the swap, so the later refusals come from the
    // changed structure.
    ASSERT_EQ(sql.Run("INSERT INTO t VALUES ('a', 1)"), SQLITE_OK) << sql.error;

    const auto rebuilt = folder.file("NEW.DB");
    // Same names, types and sizes, only the positions differ: field 0 was FName and is now
    // FNumber. A check that looked only at the number of columns would not notice.
    paradox::ParadoxTable::Create(rebuilt, {{"FNumber", FieldType::Long, 4}, {"FName", FieldType::Alpha, 10}});
    // The old table goes first because the rename does not replace an existing file.
    paradox::DeleteTable(path);
    paradox::RenameFileNoReplace(rebuilt, path);

    EXPECT_NE(sql.Run("SELECT * FROM t"), SQLITE_OK);
    EXPECT_NE(sql.error.find("structure was changed"), std::string::npos) << sql.error;
    // Run overwrites the error text, so the check after this one sees the message of the INSERT
    // and not that of the SELECT.
    EXPECT_NE(sql.Run("INSERT INTO t VALUES ('b', 2)"), SQLITE_OK);
    EXPECT_NE(sql.error.find("structure was changed"), std::string::npos) << sql.error;
    // Opened afresh to read what the file itself holds. The rebuilt table started empty, so zero
    // records means that the refused INSERT wrote nothing.
    EXPECT_EQ(paradox::ParadoxTable::Open(path)->RecordCount(), 0u);
}

// Rows of a statement as text, one line per row.
std::vector<std::string> Rows(sqlite3* db, const std::string& sql, const SqlValue& parameter)
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    // Some cases have no "?" at all, such as FN < x'00'. A parameter that holds none of the three
    // types below stays unbound, and SQLite reads that as NULL. Only index 1 is bound, so a
    // statement may have one "?" at most.
    if (sqlite3_bind_parameter_count(statement) > 0) {
        if (const auto* i = std::get_if<int64_t>(&parameter))
            sqlite3_bind_int64(statement, 1, *i);
        else if (const auto* d = std::get_if<double>(&parameter))
            sqlite3_bind_double(statement, 1, *d);
        else if (const auto* t = std::get_if<std::string>(&parameter))
            sqlite3_bind_text(statement, 1, t->c_str(), -1, SQLITE_TRANSIENT);
    }
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            // SQL NULL gives a null pointer and is written as NULL, which keeps it apart from a
            // blank text: '' and 3 give "|3|", NULL and 3 give "NULL|3|". A real 2.0 reads "2.0"
            // and an integer 2 reads "2", so a value of the wrong type shows up as well.
            row += (text ? text : "NULL") + std::string("|");
        }
        rows.push_back(row);
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so each
    // one must end here.
    sqlite3_finalize(statement);
    return rows;
}

// The scan skips rows by the comparisons it tests on the stored bytes: every statement gives
// the rows a plain SQLite table of the same columns and values gives, in the same order.
TEST(ParadoxVtab, ComparisonsTestedOnStoredBytesFindWhatSqliteFinds)
{
    TempFolder folder;
    const auto path = folder.file("SONGS.DB");
    paradox::ParadoxTable::Create(path, {{"FName", FieldType::Alpha, 10},
                                         {"FDate", FieldType::Date, 4},
                                         {"FN", FieldType::Long, 4},
                                         {"FReal", FieldType::Number, 8},
                                         {"FTime", FieldType::Time, 4}});
    OneTableSource source(paradox::ParadoxTable::Open(path));
    Connection sql;
    RegisterSqlFunctions(sql.db);
    RegisterParadoxModule(sql.db, source);
    ASSERT_EQ(sql.Run("CREATE VIRTUAL TABLE temp.t USING paradox('" + path.string() + "')"),
              SQLITE_OK)
        << sql.error;
    // Comparisons and affinities follow the declared column types and the collation, so these must
    // match what the module declares for t; otherwise the two tables could differ for reasons
    // unrelated to the scan.
    ASSERT_EQ(sql.Run(std::string("CREATE TABLE plain (FName CHAR(10) COLLATE ") +
                      Cp1251CollationName + ", FDate DATE, FN INTEGER, FReal FLOAT, FTime TIME)"),
              SQLITE_OK)
        << sql.error;
    // Covers repeated names, a row of blanks, negative and very large numbers, and Cyrillic text.
    // The blank name is written as '' and not NULL because a blank Alpha reads back as ''.
    const char* rows[] = {"('abc', 44500, 1, 2.0, 1000)",
                          "('Ёлка', 44499, -5, 2.5, 0)",
                          "('', NULL, NULL, NULL, NULL)",
                          "('ABC', 44501, 3, -1.0, 86399999)",
                          "('abc', 0, 0, 0.0, 5)",
                          "('5', 10, 5, 5.0, 5)",
                          "('Ёлка', 44500, 3, 2.0, NULL)",
                          "('big', 44502, 2147483647, 9007199254740992.0, 86399999)",
                          "('low', -1, -2147483647, -1e300, 1)"};
    // Both tables get the rows in the same order. The single-table queries below have no ORDER BY
    // and are compared unsorted, so they depend on this.
    for (const char* row : rows) {
        ASSERT_EQ(sql.Run(std::string("INSERT INTO t VALUES ") + row), SQLITE_OK) << sql.error;
        ASSERT_EQ(sql.Run(std::string("INSERT INTO plain VALUES ") + row), SQLITE_OK) << sql.error;
    }
    // Each case is a condition and the value for its "?". With FDate <= 44500.5 the rows at 44500
    // stay and the one at 44501 goes, so the fraction must not be mishandled. FName = 5 has to
    // find the row named '5', since the text column turns the number into text. 9007199254740993
    // has no exact double: rounded to 9007199254740992 it would wrongly equal the FReal of 'big'.
    const struct {
        const char* where;
        SqlValue parameter;
    } cases[] = {
        {"FName = ?", std::string("abc")},
        {"FName = ?", std::string("Ёлка")},
        {"FName = ?", std::string("")},
        {"FName = ?", std::string("中")},
        {"FName = ?", std::string("longer than the field")},
        {"FName = ?", int64_t{5}},
        {"FName = ?", SqlValue{}},
        {"FName = ? COLLATE NOCASE", std::string("abc")},
        {"FName = 'abc' AND FN < ?", int64_t{2}},
        {"FDate < ?", int64_t{44500}},
        {"FDate <= ?", 44500.5},
        {"FDate > ?", std::string("44499")},
        {"FDate >= ?", SqlValue{}},
        {"FDate = ?", int64_t{0}},
        {"FN = ?", 3.0},
        {"FN > ?", -10.5},
        {"FN IN (1, 3) AND FN <= ?", int64_t{3}},
        {"FReal = ?", int64_t{2}},
        {"FReal < ?", 2.5},
        {"FReal >= ?", std::string("2")},
        {"FTime >= ?", int64_t{5}},
        {"? > FN", int64_t{1}},
        // Number columns against values the engine cannot test on the stored bytes: texts
        // that read as numbers, texts and blobs that do not (after every number), integers
        // beyond a double's exact range, the ends of a column's range.
        {"FN = ?", std::string(" 3 ")},
        {"FN = ?", std::string("3.0")},
        {"FN < ?", std::string("abc")},
        {"FN <= ?", std::string("")},
        {"FN > ?", std::string("abc")},
        {"FN >= ?", std::string("Ёлка")},
        {"FN = ?", std::string("abc")},
        {"FN < x'00'", SqlValue{}},
        {"FN > x'00'", SqlValue{}},
        {"FDate < ?", std::string("44500.5")},
        {"FDate >= ?", std::string("10:30")},
        {"FTime <= ?", std::string("1e3")},
        {"FReal >= ?", std::string("1e400")},
        {"FReal < ?", int64_t{9007199254740993}},
        {"FReal = ?", int64_t{9007199254740993}},
        {"FReal >= ?", int64_t{9007199254740992}},
        {"FReal > ?", std::string("-9007199254740993")},
        {"FN >= ?", int64_t{-2147483647}},
        {"FN = ?", int64_t{2147483647}},
        {"FN < ?", int64_t{9223372036854775807}},
        {"FN > ?", -1e300},
        {"FN BETWEEN ? AND 3", int64_t{-5}},
        {"FDate >= ? AND FDate <= 44500", int64_t{44499}},
        {"FDate > ? AND FName = 'abc'", std::string("0")},
    };
    // The scan is the one that hands the comparisons to the engine.
    const std::vector<std::string> plan =
        Rows(sql.db, "EXPLAIN QUERY PLAN SELECT * FROM t WHERE FN = ?", int64_t{3});
    // Stops the test before plan[0] is read from an empty list. Without the plan check the cases
    // could all pass with SQLite doing the filtering alone, leaving the stored-byte comparisons
    // untested.
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find("VIRTUAL TABLE INDEX 2:"), std::string::npos) << plan[0];
    for (const auto& c : cases) {
        const std::string where = std::string(" WHERE ") + c.where;
        EXPECT_EQ(Rows(sql.db, "SELECT * FROM t" + where, c.parameter),
                  Rows(sql.db, "SELECT * FROM plain" + where, c.parameter))
            << c.where;
    }

    // Joined, the table inside the loop: the value compared comes from another table's
    // column, with that column's affinity (a text column against a number one, a number one
    // against a text one), and the rows of an outer join that find none.
    ASSERT_EQ(sql.Run(std::string("CREATE TABLE other (FText CHAR(10) COLLATE ") +
                      Cp1251CollationName + ", FNumber INTEGER)"),
              SQLITE_OK)
        << sql.error;
    ASSERT_EQ(sql.Run("INSERT INTO other VALUES ('3', 5), (' 3', 3), ('44500', 10), "
                      "('abc', 44500), ('Ёлка', NULL), (NULL, 1)"),
              SQLITE_OK)
        << sql.error;
    // CROSS JOIN keeps SQLite from swapping the tables, so {T} is scanned anew for each row of
    // other. In the first join both '3' and ' 3' become the number 3, and each finds the two rows
    // whose FN is 3. In the first LEFT JOIN the NULL FNumber matches nothing and must still give
    // one row, "NULL|NULL|".
    const char* const joins[] = {
        "SELECT x.FName, o.FText FROM other o CROSS JOIN {T} x WHERE x.FN = o.FText",
        "SELECT x.FName, o.FText FROM other o CROSS JOIN {T} x WHERE x.FDate >= o.FText",
        "SELECT x.FName, o.FNumber FROM other o CROSS JOIN {T} x WHERE x.FName = o.FNumber",
        "SELECT x.FName, o.FNumber FROM other o CROSS JOIN {T} x WHERE x.FDate = o.FNumber",
        "SELECT x.FName, o.FNumber FROM other o LEFT JOIN {T} x ON x.FN < o.FNumber",
        "SELECT x.FName, o.FText FROM other o LEFT JOIN {T} x ON x.FReal > o.FText",
    };
    // Puts the table name in place of the first {T}, which the statement must contain. The rows
    // are sorted because the two tables may be walked in different orders inside a join; repeated
    // rows are kept, so their number still counts.
    auto sorted = [&sql](std::string statement, const std::string& table) {
        statement.replace(statement.find("{T}"), 3, table);
        std::vector<std::string> rows = Rows(sql.db, statement, SqlValue{});
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    for (const char* join : joins)
        EXPECT_EQ(sorted(join, "t"), sorted(join, "plain")) << join;
}

} // namespace
