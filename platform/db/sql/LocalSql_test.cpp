/*
 * Checks the SQL translation by comparing its output with exact expected texts and fields, without
 * SQLite or table files. Most tests hand a statement to a helper, which builds a fresh in-memory
 * resolver, runs the translator on it and returns the resulting statement by value. The resolver
 * supplies table names and column kinds, and those kinds decide how texts and parameters are
 * converted. The path test calls the path resolution directly. No state is shared between the
 * tests, so they can run in any order.
 */
#include "platform/db/sql/LocalSql.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/db/sql/DB.h"

namespace {

// Two tables known by file name, without files behind them.
class FakeTables : public SqlTableResolver {
public:
    // Only the stem counts: "/db/AdvBlock.db" gives AdvBlock whatever its directory, so two files
    // with the same stem would be one table here. TablePath is not overridden, so the base class
    // turns the statement's text into a path first.
    std::string SqliteName(const std::filesystem::path& file) override
    {
        std::string stem = file.stem().string();
        // An unknown table raises the same exception type the translator's callers expect, which
        // the Missing.db case below relies on.
        if (!columns_.count(stem))
            throw EDatabaseError("Table " + file.string() + ": the table does not exist");
        return stem;
    }
    // Expects a name SqliteName has returned; at() throws std::out_of_range for another one. The
    // reference lasts only as long as this object.
    const std::vector<SqlColumn>& Columns(const std::string& name) override { return columns_.at(name); }

private:
    // Column order matters: an INSERT without a column list pairs its values with these by
    // position.
    std::map<std::string, std::vector<SqlColumn>> columns_ = {
        {"AdvBlock",
         {{"FDate", ColumnKind::Date, 0},
          {"FTime", ColumnKind::Time, 0},
          {"FNumber", ColumnKind::Short, 0},
          {"FName", ColumnKind::Alpha, 64},
          {"FOn", ColumnKind::Logical, 0}}},
        {"AdvRoll", {{"FName", ColumnKind::Alpha, 64}, {"FSize", ColumnKind::Time, 0}}},
    };
};

LocalSqlStatement Translate(const std::string& sql, bool live = false)
{
    // The resolver dies on return, so the statement must own everything it carries.
    FakeTables tables;
    return TranslateLocalSql(sql, tables, live);
}

TEST(LocalSql, TranslatesTheOriginalsForms)
{
    // Texts are compared character by character, so the spaces between tokens are part of the
    // expectation. Dates count days, so "13.05.2024" is one more than 45424; times count
    // milliseconds: 01:30 is 90 * 60 * 1000 = 5400000. An empty text against a number column
    // becomes NULL, and `= ""` becomes IS NULL, because `= NULL` matches no row. For an Alpha
    // column, IS NULL must also accept ''.
    struct Case {
        const char* local;
        const char* sqlite;
    } cases[] = {
        {R"(SELECT * FROM "/db/AdvBlock.db")", R"(SELECT * FROM "AdvBlock")"},
        {R"(select FName from "C:\DB\AdvBlock.db" B where B.FName = "Реклама")",
         R"(select FName from "AdvBlock" B where B.FName = 'Реклама')"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE FDate="12.05.2024")",
         R"(SELECT * FROM "AdvBlock" WHERE FDate = 45424)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE "2024-05-12" >= FDate AND FTime = "01:30")",
         R"(SELECT * FROM "AdvBlock" WHERE 45424 >= FDate AND FTime = 5400000)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE FDate BETWEEN "12.05.2024" AND "13.05.2024")",
         R"(SELECT * FROM "AdvBlock" WHERE FDate BETWEEN 45424 AND 45425)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE FNumber IN ("1", 2, "") AND FOn = TRUE)",
         R"(SELECT * FROM "AdvBlock" WHERE FNumber IN ( 1 , 2 , NULL ) AND FOn = TRUE)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE FOn = "True")", R"(SELECT * FROM "AdvBlock" WHERE FOn = 1)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE FNumber = "")",
         R"(SELECT * FROM "AdvBlock" WHERE FNumber IS NULL)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE FName IS NULL)",
         R"(SELECT * FROM "AdvBlock" WHERE (FName IS NULL OR FName = ''))"},
        {R"(SELECT * FROM "/db/AdvBlock.db" A WHERE A.FName IS NOT NULL)",
         R"(SELECT * FROM "AdvBlock" A WHERE (A.FName IS NOT NULL AND A.FName <> ''))"},
        {R"(SELECT * FROM "/db/AdvBlock.db" WHERE "/db/AdvBlock.db".FName IS NULL)",
         R"(SELECT * FROM "AdvBlock" WHERE ("AdvBlock".FName IS NULL OR "AdvBlock".FName = ''))"},
        {R"(SELECT * FROM "/db/AdvBlock.db" ORDER BY FName DESC, FNumber)",
         R"(SELECT * FROM "AdvBlock" ORDER BY FName COLLATE CP1251 DESC , FNumber COLLATE CP1251)"},
        {R"(SELECT A.FName, R.FSize FROM "/db/AdvBlock.db" A, "/db/AdvRoll.db" R WHERE A.FName = R.FName)",
         R"(SELECT A.FName , R.FSize FROM "AdvBlock" A , "AdvRoll" R WHERE A.FName = R.FName)"},
        {R"(SELECT * FROM "/db/AdvBlock.db" INNER JOIN "/db/AdvRoll.db" ON "/db/AdvRoll.db".FName = FNumber)",
         R"(SELECT * FROM "AdvBlock" INNER JOIN "AdvRoll" ON "AdvRoll".FName = FNumber)"},
        {R"(INSERT INTO "/db/AdvBlock.db" (FNumber, FDate, FName) VALUES ("", "12.05.2024", "it's"))",
         R"(INSERT INTO "AdvBlock" ( FNumber , FDate , FName ) VALUES ( NULL , 45424 , 'it''s' ))"},
        {R"(UPDATE "/db/AdvBlock.db" SET FNumber = FNumber + 1, FTime = "00:00:01" WHERE FName = "a""b")",
         R"(UPDATE "AdvBlock" SET FNumber = FNumber + 1 , FTime = 1000 WHERE FName = 'a"b')"},
        {R"(DELETE FROM "/db/AdvBlock.db" WHERE FDate<"13.05.2024";)",
         R"(DELETE FROM "AdvBlock" WHERE FDate < 45425)"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run, and the printed input tells which
    // one failed.
    for (const Case& c : cases)
        EXPECT_EQ(Translate(c.local).sql, c.sqlite) << c.local;
}

TEST(LocalSql, ParametersTakeTheKindOfTheirColumn)
{
    // :n appears twice and must give two slots, since each occurrence has its own target kind.
    LocalSqlStatement s =
        Translate(R"(SELECT * FROM "/db/AdvBlock.db" WHERE FDate = :d AND :t <= FTime AND FName = :n OR FNumber + :n > 1)");
    EXPECT_EQ(s.sql, R"(SELECT * FROM "AdvBlock" WHERE FDate = ?1 AND ?2 <= FTime AND FName = ?3 OR FNumber + ?4 > 1)");
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(s.params.size(), 4u);
    EXPECT_EQ(s.params[0].name, "d");
    EXPECT_EQ(s.params[0].target, ColumnKind::Date);
    EXPECT_EQ(s.params[1].target, ColumnKind::Time);
    EXPECT_EQ(s.params[2].target, ColumnKind::Alpha);
    EXPECT_EQ(s.params[3].name, "n");
    // This :n is an operand of the addition, not compared with FNumber itself, so it gets no
    // column kind.
    EXPECT_EQ(s.params[3].target, ColumnKind::Unknown);

    // With no column list, :size is the second value and takes the second column, FSize, a Time.
    LocalSqlStatement insert = Translate(R"(INSERT INTO "/db/AdvRoll.db" VALUES (:name, :size))");
    EXPECT_EQ(insert.params[1].target, ColumnKind::Time);
    EXPECT_EQ(insert.kind, SqlStatementKind::Insert);
    EXPECT_EQ(insert.table, std::filesystem::path("/db/AdvRoll.db"));
}

TEST(LocalSql, LiveSelectsCarryTheRecordId)
{
    LocalSqlStatement live = Translate(R"(SELECT * FROM "/db/AdvBlock.db" WHERE FNumber = 1)", true);
    EXPECT_TRUE(live.live);
    // The record id comes last, so the positions of the table's own columns do not shift.
    EXPECT_EQ(live.sql, R"(SELECT *, "AdvBlock".rowid FROM "AdvBlock" WHERE FNumber = 1)");
    EXPECT_EQ(live.table, std::filesystem::path("/db/AdvBlock.db"));
    // Each statement breaks one condition: DISTINCT, an aggregate, a second table. They still
    // translate without an exception; only the live flag is withheld.
    for (const char* notLive : {R"(SELECT DISTINCT FName FROM "/db/AdvBlock.db")",
                                R"(SELECT COUNT(*) FROM "/db/AdvBlock.db")",
                                R"(SELECT * FROM "/db/AdvBlock.db" A, "/db/AdvRoll.db" R)"})
        EXPECT_FALSE(Translate(notLive, true).live) << notLive;
}

TEST(LocalSql, ParsesTableDefinitions)
{
    LocalSqlStatement create = Translate("Create TABLE \"C:\\DB\\Patterns.db\" (\nFName Char(40),\nFHour SMALLINT,\n"
                                         "FNameHour Char(40));");
    EXPECT_EQ(create.kind, SqlStatementKind::CreateTable);
    ASSERT_EQ(create.columns.size(), 3u);
    EXPECT_EQ(create.columns[0].name, "FName");
    EXPECT_EQ(create.columns[0].kind, ColumnKind::Alpha);
    EXPECT_EQ(create.columns[0].size, 40);
    EXPECT_EQ(create.columns[1].kind, ColumnKind::Short);

    // The comma inside Numeric(10,2) must not end the ADD clause: two columns are added, not
    // three.
    LocalSqlStatement alter = Translate("ALTER TABLE \"/db/AdvBlock.db\"\nADD FYearOrder SMALLINT,\nADD FTest "
                                        "Numeric(10,2),\nDROP FOn,\nDROP FName;");
    EXPECT_EQ(alter.kind, SqlStatementKind::AlterTable);
    ASSERT_EQ(alter.columns.size(), 2u);
    EXPECT_EQ(alter.columns[1].kind, ColumnKind::Number);
    EXPECT_EQ(alter.droppedColumns, (std::vector<std::string>{"FOn", "FName"}));

    // Gone is unknown to the resolver, so this passes only if a DROP is parsed without needing the
    // table's columns.
    LocalSqlStatement drop = Translate("DROP TABLE \"/db/Gone.db\"");
    EXPECT_EQ(drop.kind, SqlStatementKind::DropTable);
    EXPECT_EQ(drop.table, std::filesystem::path("/db/Gone.db"));
}

TEST(LocalSql, RefusesWhatItCannotRunSafely)
{
    // Among the less obvious ones: two columns with a single value, and FA with fa, which clash
    // because column names ignore letter case.
    const char* bad[] = {
        R"(SELECT * FROM "/db/AdvBlock.db"; DELETE FROM "/db/AdvBlock.db")",
        R"(SELECT * FROM "/db/AdvBlock.db" WHERE FName = "open)",
        R"(SELECT * FROM "/db/AdvBlock.db" WHERE (FNumber = 1)",
        R"(PRAGMA writable_schema = 1)",
        R"(ATTACH DATABASE "/tmp/x" AS x)",
        R"(INSERT INTO "/db/AdvBlock.db" (FName, FNumber) VALUES ("a"))",
        R"(INSERT INTO "/db/AdvBlock.db" (FNope) VALUES ("a"))",
        R"(SELECT * FROM "/db/Missing.db")",
        R"(CREATE TABLE "/db/K.db" (FA INTEGER, PRIMARY KEY (FA)))",
        R"(CREATE TABLE "/db/K.db" (FA Char(0)))",
        R"(CREATE TABLE "/db/K.db" (FA INTEGER, fa SMALLINT))",
        R"(ALTER TABLE "/db/AdvBlock.db" RENAME TO x)",
        R"(SELECT * FROM "/db/AdvBlock.db" WHERE FName = `x`)",
        "",
    };
    // Another exception type fails the check as well, so errors from parsing must arrive as
    // EDatabaseError.
    for (const char* sql : bad)
        EXPECT_THROW(Translate(sql), EDatabaseError) << sql;
}

TEST(LocalSql, TablePathsAsStored)
{
    EXPECT_EQ(ResolveTablePath("/db/AdvBlock"), std::filesystem::path("/db/AdvBlock.db"));
    // An extension already there is kept in its own letter case, and no second one is added.
    EXPECT_EQ(ResolveTablePath("/db.d/AdvBlock.DB"), std::filesystem::path("/db.d/AdvBlock.DB"));
    // A blank path must be refused, not turned into a file named just ".db".
    EXPECT_THROW(ResolveTablePath("  "), EDatabaseError);
}

}  // namespace
