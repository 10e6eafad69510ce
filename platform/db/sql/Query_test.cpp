/*
 * Runs local SQL through TQuery, and in a few tests straight through SqlSession, against real
 * table files in a temporary folder, and compares rows, counts and errors with what is expected.
 * The fixture's helpers send a statement through a query of their own and hand back plain values;
 * MakeStyles fills the nine-row table that many tests share. Tables are themselves made with
 * CREATE and INSERT, so a fault in those shows up in tests about other things too. Later tests
 * bring in a second writer: a thread, which has its own SQL session, a forked process, or a child
 * process holding a file lock. Tests that shorten the lock wait or replace the clock change state
 * beyond their own objects, so the old wait is put back at their end.
 */
#include "platform/db/sql/Query.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/db/paradox/LockWaitStopwatch.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/TempFolder.h"

namespace {

class QueryTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each one works with its own TempFolder
    // and must create the tables it names.
    TempFolder folder;

    std::string Path(const std::string& name) const { return folder.file(name).string(); }

    // The query lives just for this call, so no open result outlasts it and the count is all that
    // comes back. A failure passes to the caller as an exception, which the EXPECT_THROW checks
    // count on. Error tests also send a SELECT through here.
    int Exec(const std::string& sql)
    {
        TQuery q;
        q.SQL.Add(sql);
        q.ExecSQL();
        return q.RowsAffected();
    }

    // Every row as its fields' texts joined by "|".
    std::vector<std::string> Rows(const std::string& sql)
    {
        TQuery q;
        q.SQL.Add(sql);
        q.Open();
        return RowsOf(q);
    }

    // Starts with First, so a query may be passed in right after Open or after some steps. A
    // unidirectional query can be walked by this once, as it cannot go back to its first row after
    // moving on. Blank values come out as empty text, so a row does not tell NULL from "".
    static std::vector<std::string> RowsOf(TQuery& q)
    {
        std::vector<std::string> rows;
        for (q.First(); !q.Eof(); q.Next()) {
            std::string row;
            // The bar goes before each field but the first, so five fields give four bars and
            // blank fields at the end still show, as in "Архив|0|499||".
            for (int f = 0; f < q.FieldCount(); ++f)
                row += (f ? "|" : "") + q.Fields(f).AsString();
            rows.push_back(row);
        }
        return rows;
    }

    // The seed rows of a small style table, as the catalogue's seeds are written.
    void MakeStyles()
    {
        std::string path = Path("UseStyle.db");
        // The line breaks, mixed letter case and closing semicolon are part of what the parser
        // must accept here.
        Exec("Create TABLE \"" + path + "\" (\nFName Char(40),\nFType SMALLINT,\nFSlipping SMALLINT,\n"
             "FColor INTEGER,\nFHidden Boolean);");
        // Values come in the order FType, FName, FSlipping, FColor, unlike the table, where FName
        // is first. Types 0, 1 and 2 have two rows each and type 3 has three, and just the two
        // rows of type 0 have a number in FSlipping. Many tests expect these counts and this
        // order, so a change here means changing them as well.
        const char* rows[] = {
            "0,\"Архив\",499,\"\"",  "0,\"Горячая ротация\",50,\"\"", "1,\"Rock\",\"\",\"\"",
            "1,\"Pop\",\"\",\"\"",   "2,\"Веселый\",\"\",\"\"",       "2,\"Грустный\",\"\",\"\"",
            "3,\"ёлка\",\"\",\"\"",  "3,\"яблоко\",\"\",\"\"",        "3,\"Ёж\",\"\",\"\""};
        for (const char* values : rows) {
            // The statement is spread over three lines on purpose: the query has to join them
            // before parsing. The FHidden field is not named, so it stays blank.
            TQuery q;
            q.SQL.Add("INSERT INTO \"" + path + "\"");
            q.SQL.Add("(FType,FName,FSlipping,FColor)");
            q.SQL.Add(std::string("VALUES (") + values + ");");
            q.ExecSQL();
            EXPECT_EQ(q.RowsAffected(), 1);
        }
    }
};

// A number field given "" is stored blank. It then reads as NULL through the field and in SQL,
// while AsInteger gives 0, so a caller who must tell blank from zero has to ask IsNull.
TEST_F(QueryTest, SeedRowsStoreBlankNumbersForEmptyTexts)
{
    MakeStyles();
    TQuery q;
    q.SQL.Add("SELECT * FROM \"" + Path("UseStyle.db") + "\"");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 9);
    EXPECT_EQ(q.FieldByName("FName").AsString(), "Архив");
    EXPECT_EQ(q.FieldByName("FSlipping").AsInteger(), 499);
    EXPECT_TRUE(q.FieldByName("FColor").IsNull());
    // Without ORDER BY the rows come in the order they were inserted, so two steps lead from
    // "Архив" over "Горячая ротация" to "Rock", the first row with a blank FSlipping.
    q.Next();
    q.Next();
    EXPECT_EQ(q.FieldByName("FName").AsString(), "Rock");
    EXPECT_TRUE(q.FieldByName("FSlipping").IsNull());
    EXPECT_EQ(q.FieldByName("FSlipping").AsInteger(), 0);
    // SQL sees the blank as NULL.
    EXPECT_EQ(Rows("SELECT FName FROM \"" + Path("UseStyle.db") + "\" WHERE FSlipping IS NULL AND FType=1"),
              (std::vector<std::string>{"Rock", "Pop"}));
}

TEST_F(QueryTest, WhereOperatorsAndOrder)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // No case has an ORDER BY, so names are expected in stored order. The two FSlipping cases also
    // show what blanks do: 499 is above 60 and 50 is below, while the seven blank rows are NULL
    // and match neither comparison.
    struct Case {
        std::string where;
        std::vector<std::string> names;
    } cases[] = {
        {"WHERE FType=0", {"Архив", "Горячая ротация"}},
        {"WHERE FType<>3 AND FType>=1", {"Rock", "Pop", "Веселый", "Грустный"}},
        {"WHERE FType<1 OR FType>2", {"Архив", "Горячая ротация", "ёлка", "яблоко", "Ёж"}},
        {"WHERE FType BETWEEN 1 AND 2 AND FName <= \"Rock\"", {"Rock", "Pop"}},
        {"WHERE FType IN (0, 2)", {"Архив", "Горячая ротация", "Веселый", "Грустный"}},
        {"WHERE FName IN (\"Pop\", \"Ёж\")", {"Pop", "Ёж"}},
        {"WHERE FName = \"pop\"", {}},  // = is case-sensitive
        {"WHERE FSlipping > 60", {"Архив"}},
        {"WHERE FSlipping < 60", {"Горячая ротация"}},
    };
    // The condition is printed with a failure, since all the cases share this one check.
    for (const Case& c : cases)
        EXPECT_EQ(Rows("SELECT FName FROM " + t + " " + c.where), c.names) << c.where;
}

// Text is ordered by its bytes in code page 1251, not by its UTF-8 bytes or a dictionary. In the
// LOWER case both "ёж" and "ёлка" start with ё, so the second letter decides: ж (E6) comes before
// л (EB), and "яблоко" (FF) goes last.
TEST_F(QueryTest, OrderByFollowsCodePage1251)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // 1251: Latin < Ё (A8) < ё (B8) < А..Я (C0..DF) < а..я (E0..FF).
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FType>=1 ORDER BY FName"),
              (std::vector<std::string>{"Pop", "Rock", "Ёж", "ёлка", "Веселый", "Грустный", "яблоко"}));
    // DESC belongs to FType alone; within one type the names still go upwards.
    EXPECT_EQ(Rows("SELECT FType, FName FROM " + t + " WHERE FType>=2 ORDER BY FType DESC, FName"),
              (std::vector<std::string>{"3|Ёж", "3|ёлка", "3|яблоко", "2|Веселый", "2|Грустный"}));
    // Expressions sort the same way.
    EXPECT_EQ(Rows("SELECT LOWER(FName) FROM " + t + " WHERE FType=3 ORDER BY 1"),
              (std::vector<std::string>{"ёж", "ёлка", "яблоко"}));
    // The bound itself is left out by ">", and both other names of type 3 start with a higher byte
    // than Ё (A8): ё is B8 and я is FF.
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FName > \"Ёж\" AND FType=3"),
              (std::vector<std::string>{"ёлка", "яблоко"}));
    // Comparisons with a column use the same order (ё is below В in 1251, above in UTF-8).
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FName < \"Веселый\" AND FType>=1"),
              (std::vector<std::string>{"Rock", "Pop", "ёлка", "Ёж"}));
}

// SQLite's built-in UPPER and LOWER change ASCII letters only, so finding "Горячая ротация" by its
// capitals needs a mapping that knows Cyrillic.
TEST_F(QueryTest, UpperAndLowerHandleCyrillic)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE UPPER(FName) = \"ГОРЯЧАЯ РОТАЦИЯ\""),
              (std::vector<std::string>{"Горячая ротация"}));
    EXPECT_EQ(Rows("SELECT LOWER(FName) FROM " + t + " WHERE FName = \"Ёж\""), (std::vector<std::string>{"ёж"}));
    TQuery q;
    // Both sides are folded, so "веселый" in the parameter finds the stored "Веселый" although
    // plain = is case-sensitive.
    q.SQL.Add("SELECT FName FROM " + t + " WHERE UPPER(FName) = UPPER(:name)");
    q.ParamByName("name").SetAsString("веселый");
    q.Open();
    EXPECT_EQ(RowsOf(q), (std::vector<std::string>{"Веселый"}));
}

// The expected values come from AnsiUpperCase and AnsiLowerCase themselves, so SQL and program
// code must keep giving the same result for a text. The samples include a lead byte without its
// follower, a cut-off sequence and bytes that UTF-8 never uses. The literal is split after \xD0
// because the "b" behind it would otherwise be read as one more hex digit.
TEST_F(QueryTest, UpperAndLowerMapEveryCharacterAsTheRuntimeDoes)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // Texts in parameters reach the functions as they are, invalid bytes included.
    for (const char* text : {"", "Ёлка ёж Rock'n'roll", "ΑΒΓ αβγ Ǆ ǆ", "a\xD0" "b\xE2\x82 \xC0\x80z", "\x80\xFF"}) {
        TQuery q;
        // The table serves just to give one row: one name matches, so the two expressions are
        // computed once.
        q.SQL.Add("SELECT UPPER(:T), LOWER(:T) FROM " + t + " WHERE FName = \"Архив\"");
        q.ParamByName("T").SetAsString(text);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), AnsiUpperCase(text)) << text;
        EXPECT_EQ(q.Fields(1).AsString(), AnsiLowerCase(text)) << text;
    }
}

// A unidirectional query must give the same rows as an ordinary one, hold its place while other
// statements run, keep to the rows of its Open, and refuse to be live.
TEST_F(QueryTest, UniDirectionalQueryReadsRowsAsItWalks)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // The same rows as a query that reads its whole result, whatever the statement does.
    for (const std::string& sql :
         {"SELECT * FROM " + t, "SELECT FName, FType * 2 FROM " + t + " WHERE FType >= 2 ORDER BY FName DESC",
          "SELECT FType, COUNT(*) FROM " + t + " GROUP BY FType", "SELECT FName FROM " + t + " WHERE FType = 7"}) {
        TQuery q;
        q.UniDirectional = true;
        q.SQL.Add(sql);
        q.Open();
        // The four statements cover a plain reading, a sorted one with an expression, a grouped
        // one and one that finds nothing. Type 7 does not occur, so there the walk must end before
        // its first row.
        EXPECT_EQ(RowsOf(q), Rows(sql)) << sql;
        EXPECT_TRUE(q.Eof());
    }

    TQuery q;
    q.UniDirectional = true;
    q.SQL.Add("SELECT FName FROM " + t);
    q.Open();
    // Open has already fetched the first row, so the count starts at 1 and becomes 2 after one
    // Next. It says how far the walk has come, not how large the result is.
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsString(), "Архив");
    q.Next();
    EXPECT_EQ(q.Fields(0).AsString(), "Горячая ротация");
    EXPECT_EQ(q.RecordCount(), 2);
    // Only the current row is held; the same statement runs meanwhile on its own.
    EXPECT_EQ(Rows("SELECT FName FROM " + t).size(), 9u);
    // The second run checks that finishing the same statement once has not disturbed the open
    // query or the statement itself.
    EXPECT_EQ(Rows("SELECT FName FROM " + t).size(), 9u);
    // Once the walk has moved on, the first row is no longer held. First itself does not throw
    // here; reading a field afterwards does. Right after Open, First still works, which RowsOf
    // needs.
    q.First();
    EXPECT_THROW(q.Fields(0).AsString(), EDatabaseError);
    q.Close();
    EXPECT_EQ(Rows("SELECT FName FROM " + t).size(), 9u);

    // A write while it is open reaches the file at once; the open query goes on with the
    // rows as they stood when it was opened.
    {
        TQuery open;
        open.UniDirectional = true;
        open.SQL.Add("SELECT FName FROM " + t);
        open.Open();
        Exec("INSERT INTO " + t + " (FType, FName) VALUES (5, \"Новый\")");
        // Opening the file directly goes past the session, so 10 records here prove that the
        // insert is in the file and not just in memory. The query opened before it still walks 9.
        auto table = paradox::ParadoxTable::Open(Path("UseStyle.db"), {paradox::OpenMode::ReadOnly});
        EXPECT_EQ(table->RecordCount(), 10u);
        EXPECT_EQ(RowsOf(open).size(), 9u);
    }
    // A query opened after the write sees the new row: 9 seeds and "Новый".
    EXPECT_EQ(Rows("SELECT FName FROM " + t).size(), 10u);

    TQuery live;
    live.UniDirectional = true;
    live.RequestLive = true;
    live.SQL.Add("SELECT FName FROM " + t);
    // A live result writes rows back to their records, and a one-way walk cannot offer that, so
    // the combination is refused at Open already.
    EXPECT_THROW(live.Open(), EDatabaseError);
}

TEST_F(QueryTest, DistinctOnOneAndSeveralColumns)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    EXPECT_EQ(Rows("SELECT DISTINCT FType FROM " + t + " ORDER BY FType DESC"),
              (std::vector<std::string>{"3", "2", "1", "0"}));
    // A second "Rock" of type 1 makes a true duplicate. Three rows now have type 1, but DISTINCT
    // over both columns leaves two pairs.
    Exec("INSERT INTO " + t + " (FType, FName) VALUES (1, \"Rock\")");
    EXPECT_EQ(Rows("SELECT DISTINCT FType, FName FROM " + t + " WHERE FType = 1 ORDER BY FName"),
              (std::vector<std::string>{"1|Pop", "1|Rock"}));
}

TEST_F(QueryTest, BlankAlphaMatchesEmptyTextAndIsNull)
{
    Exec("CREATE TABLE \"" + Path("Jingles.db") + "\" (FGroup Char(40), FName Char(64))");
    // This row leaves FGroup out and the next one sets it to "". Both are stored as the same
    // blank, so both must match = "" as well as IS NULL, and the UPDATE below changes exactly
    // these two.
    Exec("INSERT INTO \"" + Path("Jingles.db") + "\" (FName) VALUES (\"one\")");
    Exec("INSERT INTO \"" + Path("Jingles.db") + "\" (FGroup, FName) VALUES (\"\", \"two\")");
    Exec("INSERT INTO \"" + Path("Jingles.db") + "\" (FGroup, FName) VALUES (\"G\", \"three\")");
    const std::string t = "\"" + Path("Jingles.db") + "\"";
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FGroup = \"\""), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FGroup IS NULL"), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FGroup IS NOT NULL"), (std::vector<std::string>{"three"}));
    EXPECT_EQ(Exec("UPDATE " + t + " SET FGroup = \"Default\" WHERE FGroup IS NULL"), 2);
    EXPECT_EQ(Rows("SELECT DISTINCT FGroup FROM " + t + " ORDER BY FGroup"),
              (std::vector<std::string>{"Default", "G"}));
}

TEST_F(QueryTest, JoinsWithAliasesOverSeveralTables)
{
    Exec("CREATE TABLE \"" + Path("Patterns.db") + "\" (FName Char(40), FHour SMALLINT, FNameHour Char(40))");
    Exec("CREATE TABLE \"" + Path("Hour.db") + "\" (FName Char(40), FType SMALLINT)");
    Exec("CREATE TABLE \"" + Path("FormatHour.db") + "\" (FName Char(40), FNumber SMALLINT, FType SMALLINT, "
         "FCategory Char(40))");
    Exec("CREATE TABLE \"" + Path("UseStyle.db") + "\" (FName Char(40), FColor INTEGER)");
    // The fourth row belongs to another pattern and shares "Утро" with the third, so it would show
    // up in the join if the :pattern condition were lost.
    for (const char* row : {"\"Будни\", 0, \"Ночь\"", "\"Будни\", 1, \"Ночь\"", "\"Будни\", 2, \"Утро\"",
                            "\"Выходные\", 0, \"Утро\""})
        Exec("INSERT INTO \"" + Path("Patterns.db") + "\" VALUES (" + row + ")");
    Exec("INSERT INTO \"" + Path("Hour.db") + "\" VALUES (\"Ночь\", 0)");
    Exec("INSERT INTO \"" + Path("Hour.db") + "\" VALUES (\"Утро\", 0)");
    // "Ночь" has two rows, one of type 0 and one of type 1. The first query must drop the second
    // through F.FType = 0, while the grouped query counts both.
    for (const char* row : {"\"Ночь\", 0, 0, \"Рок\"", "\"Ночь\", 1, 1, \"Джингл\"", "\"Утро\", 0, 0, \"Поп\""})
        Exec("INSERT INTO \"" + Path("FormatHour.db") + "\" VALUES (" + row + ")");
    Exec("INSERT INTO \"" + Path("UseStyle.db") + "\" VALUES (\"Рок\", 255)");
    Exec("INSERT INTO \"" + Path("UseStyle.db") + "\" VALUES (\"Поп\", 65280)");

    // Hours 0 and 1 of "Будни" use "Ночь", whose type 0 category is "Рок" with colour 255; hour 2
    // uses "Утро", which leads to "Поп" with 65280. Sorting by hour downwards gives 2, 1, 0.
    TQuery q;
    q.SQL.Add("SELECT P.FHour, F.FCategory, S.FColor");
    q.SQL.Add("FROM \"" + Path("Patterns.db") + "\" P, \"" + Path("Hour.db") + "\" H, \"" + Path("FormatHour.db") +
              "\" F, \"" + Path("UseStyle.db") + "\" S");
    q.SQL.Add("WHERE P.FName = :pattern AND P.FNameHour = H.FName AND H.FName = F.FName AND F.FType = 0");
    q.SQL.Add("AND S.FName = F.FCategory ORDER BY P.FHour DESC");
    q.ParamByName("pattern").SetAsString("Будни");
    q.Open();
    EXPECT_EQ(RowsOf(q), (std::vector<std::string>{"2|Поп|65280", "1|Рок|255", "0|Рок|255"}));

    // The newer join form, with and without AS before the alias, must work next to the list of
    // tables used above.
    EXPECT_EQ(Rows("SELECT H.FName, COUNT(*) FROM \"" + Path("Hour.db") + "\" H INNER JOIN \"" +
                   Path("FormatHour.db") + "\" AS F ON F.FName = H.FName GROUP BY H.FName ORDER BY H.FName"),
              (std::vector<std::string>{"Ночь|2", "Утро|1"}));
}

TEST_F(QueryTest, InsertSelectUpdateArithmeticAndDelete)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    Exec("CREATE TABLE \"" + Path("Copy.db") + "\" (FName Char(10), FType SMALLINT, FNote Char(5))");
    const std::string c = "\"" + Path("Copy.db") + "\"";
    EXPECT_EQ(Exec("INSERT INTO " + c + " (FName, FType) SELECT FName, FType FROM " + t + " WHERE FType = 1"), 2);
    // FType goes from 1 to 2 in both rows. FNote holds five characters, so the text is cut to
    // "long " without an error, and its trailing space is kept.
    EXPECT_EQ(Exec("UPDATE " + c + " SET FType = FType + 1, FNote = \"long text cut\""), 2);
    EXPECT_EQ(Rows("SELECT * FROM " + c), (std::vector<std::string>{"Rock|2|long ", "Pop|2|long "}));
    EXPECT_EQ(Exec("DELETE FROM " + c + " WHERE FName = \"Rock\""), 1);
    EXPECT_EQ(Rows("SELECT FName FROM " + c), (std::vector<std::string>{"Pop"}));
    // "Rock" is gone already, so a DELETE without WHERE counts one row. The table stays in place
    // and reads as empty afterwards.
    EXPECT_EQ(Exec("DELETE FROM " + c), 1);
    EXPECT_TRUE(Rows("SELECT FName FROM " + c).empty());
}

TEST_F(QueryTest, InsertSelectIntoTheSameTableCopiesTheRowsOnce)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // The table is source and target at once. Two rows of type 1 are read and two of type 11
    // added; the sources stay as they are and the copies are not copied again.
    EXPECT_EQ(Exec("INSERT INTO " + t + " (FName, FType) SELECT FName, FType + 10 FROM " + t + " WHERE FType = 1"), 2);
    EXPECT_EQ(Rows("SELECT FName, FType FROM " + t + " WHERE FType >= 1 AND FType <> 2 AND FType <> 3"),
              (std::vector<std::string>{"Rock|1", "Pop|1", "Rock|11", "Pop|11"}));
    // LIKE minds letter case here, so "r%" does not find "Rock". SQLite's own LIKE ignores the
    // case of ASCII letters by default, so this result depends on that being turned off or
    // replaced.
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FName LIKE \"Ро%\" OR FName LIKE \"r%\""),
              (std::vector<std::string>{}));
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FName LIKE \"Гор%\""),
              (std::vector<std::string>{"Горячая ротация"}));
}

TEST_F(QueryTest, UpdateThatFailsChangesNothing)
{
    Exec("CREATE TABLE \"" + Path("T.db") + "\" (FNumber SMALLINT)");
    Exec("INSERT INTO \"" + Path("T.db") + "\" VALUES (1)");
    Exec("INSERT INTO \"" + Path("T.db") + "\" VALUES (32767)");
    // The first row could take its new value, 1 + 1 = 2, but 32767 + 1 no longer fits in 16 bits.
    // The statement is all or nothing, so the first row must still read 1.
    EXPECT_THROW(Exec("UPDATE \"" + Path("T.db") + "\" SET FNumber = FNumber + 1"), EDatabaseError);
    EXPECT_EQ(Rows("SELECT FNumber FROM \"" + Path("T.db") + "\""), (std::vector<std::string>{"1", "32767"}));
}

TEST_F(QueryTest, DatesTimesAndLogicals)
{
    Exec("CREATE TABLE \"" + Path("Adv.db") + "\" (FDate DATE, FTime TIME, FOn Boolean, FName Char(20))");
    const std::string t = "\"" + Path("Adv.db") + "\"";
    // One query is run four times with new parameter values. The SQL does not change, so its
    // parameters stay, and each run sends the values set last.
    TQuery ins;
    ins.SQL.Add("INSERT INTO " + t + " (FDate, FTime, FOn, FName) VALUES (:d, :t, :on, :n)");
    // Rows "a" and "b" are one millisecond apart, to show whether times are rounded when stored or
    // compared. "never" has day 0 and the last millisecond of a day, the two ends most easily
    // lost.
    struct Row {
        TDateTime date, time;
        bool on;
        const char* name;
    } rows[] = {{EncodeDate(2024, 5, 12), EncodeTime(10, 30, 0, 0), true, "a"},
                {EncodeDate(2024, 5, 12), EncodeTime(10, 30, 0, 1), false, "b"},
                {EncodeDate(2024, 5, 13), EncodeTime(0, 0, 0, 0), true, "c"},
                {0, EncodeTime(23, 59, 59, 999), false, "never"}};
    for (const Row& r : rows) {
        ins.ParamByName("d").SetAsDate(r.date);
        ins.ParamByName("t").SetAsTime(r.time);
        ins.ParamByName("on").SetAsBoolean(r.on);
        ins.ParamByName("n").SetAsString(r.name);
        ins.ExecSQL();
    }
    // Time compares exactly to the millisecond; dates as texts in double quotes.
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + t + " WHERE FDate = :d AND FTime = :t");
    // The parameter holds a day and a time together, yet it matches the FDate field: against a
    // DATE column only the day counts.
    q.ParamByName("d").SetAsDateTime(EncodeDate(2024, 5, 12) + EncodeTime(10, 30, 0, 0));
    q.ParamByName("t").SetAsDateTime(EncodeTime(10, 30, 0, 0));
    q.Open();
    EXPECT_EQ(RowsOf(q), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FDate=\"12.05.2024\""), (std::vector<std::string>{"a", "b"}));
    // Three rows lie before 13 May, as day 0 does too, and of these only "a" has FOn set.
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FDate < \"13.05.2024\" AND FOn = TRUE"),
              (std::vector<std::string>{"a"}));
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FTime = \"10:30:00\""), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FOn = FALSE ORDER BY FTime DESC"),
              (std::vector<std::string>{"never", "b"}));
    // MAX of a Time column is a time, COUNT a number.
    TQuery last;
    // An aggregate keeps the type of its column, so the caller can read the latest time as a time.
    // Without a name in the SELECT, a column is reached by its position, as COUNT and MIN are
    // here.
    last.SQL.Add("SELECT COUNT(*), MAX(FTime) AS Latest, MIN(FDate) FROM " + t);
    last.Open();
    EXPECT_EQ(last.Fields(0).AsInteger(), 4);
    EXPECT_EQ(last.FieldByName("Latest").DataType(), TFieldType::ftTime);
    EXPECT_EQ(last.FieldByName("Latest").AsDateTime(), EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(last.Fields(2).DataType(), TFieldType::ftDate);
    // Day 0 is a date like any other: it reads back as 0 and compares equal to 0.
    TQuery never;
    never.SQL.Add("SELECT * FROM " + t + " WHERE FDate = :d");
    never.ParamByName("d").SetAsDate(0);
    never.Open();
    // The reads below need a current row, so the test stops here if there is none.
    ASSERT_EQ(never.RecordCount(), 1);
    EXPECT_FALSE(never.FieldByName("FDate").IsNull());
    EXPECT_EQ(never.FieldByName("FDate").AsDateTime(), 0);
    EXPECT_EQ(never.FieldByName("FTime").AsDateTime(), EncodeTime(23, 59, 59, 999));
    // The text of a time leaves the milliseconds out and does not round up: 23:59:59.999 stays
    // "23:59:59", though the value compared above still has them.
    EXPECT_EQ(never.FieldByName("FTime").AsString(), "23:59:59");
    EXPECT_FALSE(never.FieldByName("FOn").AsBoolean());
    // BETWEEN with date parameters.
    TQuery range;
    // BETWEEN includes both ends, so 12 and 13 May are found and day 0 is not.
    range.SQL.Add("SELECT FName FROM " + t + " WHERE FDate BETWEEN :a AND :b ORDER BY FName DESC");
    range.ParamByName("a").SetAsDate(EncodeDate(2024, 5, 12));
    range.ParamByName("b").SetAsDate(EncodeDate(2024, 5, 13));
    range.Open();
    EXPECT_EQ(RowsOf(range), (std::vector<std::string>{"c", "b", "a"}));
    // Day 0 lies before any date of 2024, so "never" is the one row deleted.
    EXPECT_EQ(Exec("DELETE FROM " + t + " WHERE FDate < \"12.05.2024\""), 1);
}

// The view of a field's text reads what AsString gives, for every kind and blank values,
// walking a query both ways, an expression's value and a record being edited.
TEST_F(QueryTest, StringViewOfAFieldReadsWhatAsStringGives)
{
    const std::string t = "\"" + Path("Kinds.db") + "\"";
    Exec("CREATE TABLE " + t +
         " (FName Char(20), FShort SMALLINT, FLong INTEGER, FReal FLOAT, "
         "FOn Boolean, FDate DATE, FTime TIME, FStamp TIMESTAMP)");
    // One row fills each field, the next leaves all of them blank and the third fills some, so
    // both paths are taken for each kind of field. The Cyrillic name also shows that a view covers
    // the converted text to its full length.
    Exec("INSERT INTO " + t +
         " VALUES (\"Ёлка-Москва\", -3, 70000, 2.5, TRUE, \"12.05.2024\", "
         "\"10:30:00\", \"12.05.2024 10:30:00\")");
    Exec("INSERT INTO " + t + " VALUES (\"\", NULL, NULL, NULL, NULL, NULL, NULL, NULL)");
    Exec("INSERT INTO " + t + " (FName, FReal, FOn) VALUES (\"abc\", -0.125, FALSE)");
    // FExpr is computed and has no table field behind it, so its text has to come from the result
    // alone.
    const std::string select = "SELECT *, FName || '!' AS FExpr FROM " + t;
    for (const bool oneWay : {false, true}) {
        TQuery q;
        q.SQL.Add(select);
        q.UniDirectional = oneWay;
        q.Open();
        int rows = 0;
        for (; !q.Eof(); q.Next(), ++rows)
            for (int f = 0; f < q.FieldCount(); ++f)
                EXPECT_EQ(std::string(q.Fields(f).AsStringView()), q.Fields(f).AsString())
                    << q.Fields(f).FieldName() << " of row " << rows << (oneWay ? ", one way" : "");
        // Without this count the test would pass just as well if the walk ended at once and
        // compared nothing.
        EXPECT_EQ(rows, 3);
    }
    TQuery live;
    live.SQL.Add("SELECT FName, FLong FROM " + t + " WHERE FName = 'abc'");
    live.RequestLive = true;
    live.Open();
    // While a row is being edited, the view must show the values just set, not the ones read.
    // After Cancel it goes back to "abc", and to an empty text for FLong, which the third insert
    // left blank.
    live.Edit();
    live.Fields(0).SetAsString("Щука");
    live.Fields(1).SetAsInteger(12);
    EXPECT_EQ(live.Fields(0).AsStringView(), "Щука");
    EXPECT_EQ(live.Fields(1).AsStringView(), "12");
    live.Cancel();
    EXPECT_EQ(live.Fields(0).AsStringView(), "abc");
    EXPECT_EQ(live.Fields(1).AsStringView(), "");
}

TEST_F(QueryTest, ParametersAreNeverPartOfTheStatement)
{
    MakeStyles();
    TQuery q;
    q.SQL.Add("SELECT FName FROM \"" + Path("UseStyle.db") + "\" WHERE FName = :n");
    // Pasted into the statement, this text would end the literal and add a condition that is true
    // for each row. As a parameter it is one value to compare with, and no name equals it.
    q.ParamByName("n").SetAsString("x\" OR \"\"=\"");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    // Close is needed because a new value does not change the SQL, and Open on an open query with
    // unchanged SQL does nothing.
    q.Close();
    q.ParamByName("n").SetAsString("Rock");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
}

TEST_F(QueryTest, ChangingTheSqlOfAnOpenQueryRunsTheNewOne)
{
    MakeStyles();
    TQuery q;
    q.SQL.Add("SELECT FName FROM \"" + Path("UseStyle.db") + "\" WHERE FType = 0");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    q.Open();  // open already: nothing happens
    EXPECT_EQ(q.RecordCount(), 2);
    // Clear and Add raise the version of the lines, and Open sees from it that the result belongs
    // to other SQL. So the new statement runs without a Close in between.
    q.SQL.Clear();
    q.SQL.Add("SELECT FName FROM \"" + Path("UseStyle.db") + "\" WHERE FType = 3");
    q.Open();
    EXPECT_EQ(RowsOf(q), (std::vector<std::string>{"ёлка", "яблоко", "Ёж"}));
}

TEST_F(QueryTest, TwoQueriesSeeEachOthersWrites)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    TQuery reader;
    reader.SQL.Add("SELECT COUNT(*) AS N FROM " + t);
    reader.Open();
    EXPECT_EQ(reader.FieldByName("N").AsInteger(), 9);
    TQuery writer;
    writer.SQL.Add("DELETE FROM " + t + " WHERE FType = 3");
    writer.ExecSQL();
    EXPECT_EQ(writer.RowsAffected(), 3);
    // An ordinary query reads its whole result at Open, so the reader has to be opened again to
    // see the deletion: 9 rows less the 3 of type 3 are 6.
    reader.Close();
    reader.Open();
    EXPECT_EQ(reader.FieldByName("N").AsInteger(), 6);
}

TEST_F(QueryTest, TwoProcessesWriteAndReadOneTableAtOnce)
{
    const std::string t = "\"" + Path("Rep_2412.db") + "\"";
    // The table is made before the fork, so both processes find it and neither has to create it.
    Exec("CREATE TABLE " + t + " (FName Char(20), FType SMALLINT)");
    constexpr int RowCount = 40;
    auto insertRows = [&](const char* who) {
        TQuery q;
        q.SQL.Add("INSERT INTO " + t + " (FName, FType) VALUES (:n, :i)");
        for (int i = 0; i < RowCount; ++i) {
            q.ParamByName("n").SetAsString(who);
            q.ParamByName("i").SetAsInteger(i);
            q.ExecSQL();
        }
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 0;
        // No exception may leave the child's branch, as it would unwind into gtest and let the
        // child go on with the tests. The failure is passed on as exit status 1 instead.
        try {
            insertRows("child");
        } catch (...) {
            status = 1;
        }
        // _exit ends the child without running exit handlers or the fixture's destructor, so the
        // rest of the test run and the shared folder stay with the parent.
        _exit(status);
    }
    // The parent inserts while the child does, so the two take turns at the file's lock, and no
    // insert may overwrite the other's.
    insertRows("parent");
    // Reading meanwhile sees whole statements only: every row it sees is complete.
    for (const std::string& row : Rows("SELECT FName FROM " + t))
        EXPECT_TRUE(row == "child" || row == "parent") << row;
    int status = -1;
    // The final count needs a child that has finished. Its status is looked at only once waitpid
    // has returned this very child.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Each writer stores the numbers 0 to 39, which add up to 39 * 40 / 2 = 780. A lost or doubled
    // row would change the count, and a damaged number the sum.
    EXPECT_EQ(Rows("SELECT FName, COUNT(*), SUM(FType) FROM " + t + " GROUP BY FName ORDER BY FName"),
              (std::vector<std::string>{"child|40|780", "parent|40|780"}));
}

TEST_F(QueryTest, ReadOnlyFileIsReadAndWrittenOnceMadeWritable)
{
    // Root is not held back by file permissions, so the DELETE that should fail would go through.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // The permissions are replaced, not added to, so the owner keeps reading only. SELECT must
    // manage without write access, and the session must write to the same table again as soon as
    // the right returns.
    std::filesystem::permissions(folder.file("UseStyle.db"), std::filesystem::perms::owner_read);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM " + t), (std::vector<std::string>{"9"}));
    EXPECT_THROW(Exec("DELETE FROM " + t), EDatabaseError);
    std::filesystem::permissions(folder.file("UseStyle.db"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(Exec("DELETE FROM " + t + " WHERE FType = 0"), 2);
}

TEST_F(QueryTest, PathsWithBackslashesAndAnyLetterCase)
{
    std::filesystem::create_directories(folder.file("Base"));
    Exec("CREATE TABLE \"" + Path("Base") + "/Songs.db\" (FName Char(10))");
    std::string windowsLike = Path("BASE");
    // All separators are turned round, those of the temporary folder included, so the whole path
    // has to be translated and not just its last part.
    for (char& c : windowsLike)
        if (c == '/')
            c = '\\';
    Exec("INSERT INTO \"" + windowsLike + "\\SONGS.DB\" VALUES (\"x\")");
    // The name comes without an extension and in small letters and still finds Songs.db.
    EXPECT_EQ(Rows("SELECT * FROM \"" + Path("base") + "/songs\""), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(std::filesystem::exists(folder.file("Base/Songs.db")));
    // The file keeps the name it was created with; writing under another spelling must not leave a
    // second one beside it.
    EXPECT_FALSE(std::filesystem::exists(folder.file("Base/SONGS.DB")));
}

TEST_F(QueryTest, LiveResultWritesBackToItsRecord)
{
    MakeStyles();
    TQuery q;
    q.RequestLive = true;
    // A condition with a parameter and an ORDER BY do not stop a result from being live: each row
    // still stands for one record of one table.
    q.SQL.Add("SELECT * FROM \"" + Path("UseStyle.db") + "\" WHERE FType = :t ORDER BY FName");
    q.ParamByName("t").SetAsInteger(2);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("FName").AsString(), "Веселый");
    q.Edit();
    q.FieldByName("FColor").SetAsInteger(123);
    q.FieldByName("FHidden").SetAsBoolean(true);
    q.Post();
    // The row in the open result takes the posted value at once, without a new Open, and the query
    // below shows that it is in the table as well.
    EXPECT_EQ(q.FieldByName("FColor").AsInteger(), 123);
    EXPECT_EQ(Rows("SELECT FName, FColor, FHidden FROM \"" + Path("UseStyle.db") + "\" WHERE FColor = 123"),
              (std::vector<std::string>{"Веселый|123|True"}));

    // Another writer removed a record before ours: the row is found again by its values.
    q.Next();
    // Both deleted records were stored before "Грустный", so the position noted when the row was
    // read no longer fits.
    Exec("DELETE FROM \"" + Path("UseStyle.db") + "\" WHERE FType = 0");
    q.Edit();
    q.FieldByName("FName").SetAsString("Грустный!");
    q.Post();
    EXPECT_EQ(Rows("SELECT FName FROM \"" + Path("UseStyle.db") + "\" WHERE FType = 2"),
              (std::vector<std::string>{"Веселый", "Грустный!"}));

    // A record that is gone cannot be written.
    Exec("DELETE FROM \"" + Path("UseStyle.db") + "\" WHERE FType = 2");
    // Edit works on the row as it was read and so still succeeds. It is Post that looks for the
    // record and finds it gone.
    q.Edit();
    q.FieldByName("FColor").SetAsInteger(1);
    EXPECT_THROW(q.Post(), EDatabaseError);
}

TEST_F(QueryTest, ResultThatIsNotLiveRefusesPost)
{
    MakeStyles();
    TQuery q;
    // A DISTINCT row may stand for several records, as type 0 does for two, so there is none to
    // write back to. Open accepts RequestLive all the same, and the refusal comes at Post.
    q.SQL.Add("SELECT DISTINCT FType FROM \"" + Path("UseStyle.db") + "\"");
    q.RequestLive = true;
    q.Open();
    q.Edit();
    q.Fields(0).SetAsInteger(7);
    EXPECT_THROW(q.Post(), EDatabaseError);
}

TEST_F(QueryTest, FieldsAndParameters)
{
    MakeStyles();
    TQuery q;
    q.SQL.Add("SELECT FName, FType FROM \"" + Path("UseStyle.db") + "\" WHERE FType = :t AND FName <> :t2");
    // Parameters are read from the SQL before any Open, and ":t2" counts as a name of its own, not
    // as a second ":t".
    EXPECT_EQ(q.ParamCount(), 2);
    EXPECT_THROW(q.ParamByName("missing"), EDatabaseError);
    q.ParamByName("t").SetAsInteger(0);
    EXPECT_THROW(q.Open(), EDatabaseError);  // :t2 has no value
    // Parameter names ignore letter case, and an empty text counts as a value. The query that has
    // just failed can be opened once the value is there; both rows of type 0 have a name and are
    // found.
    q.ParamByName("T2").SetAsString("");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    // FindField answers a missing field with null, while FieldByName throws. Both look at the
    // fields of the result, so FColor is missing here although the table has it.
    EXPECT_NE(q.FindField("fname"), nullptr);
    EXPECT_EQ(q.FindField("FColor"), nullptr);
    EXPECT_THROW(q.FieldByName("FColor"), EDatabaseError);
    EXPECT_EQ(q.FieldDefs().Items(0).DataType, TFieldType::ftString);
    // A Char(40) field reports 41 bytes, one more than its length, for the closing zero.
    EXPECT_EQ(q.FieldDefs().Items(0).DataSize, 41);
    EXPECT_EQ(q.FieldDefs().Items(1).DataType, TFieldType::ftSmallint);
    EXPECT_THROW(q.FieldByName("FName").SetAsString("x"), EDatabaseError);  // not editing
}

TEST_F(QueryTest, AFieldThatOlderTablesLackReadsAsItsFallback)
{
    MakeStyles();
    TQuery q;
    q.SQL.Add("SELECT FName, FType FROM \"" + Path("UseStyle.db") + "\"");
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    // Names are found whatever their letter case, and a field that is there gives its own value,
    // not the fallback. FColor is not selected, so it stands in for a field that an older table
    // lacks; with no fallback given, the answer is "" or false.
    EXPECT_EQ(q.StringOr("fname", "none"), q.FieldByName("FName").AsString());
    EXPECT_EQ(q.IntegerOr("FType", -1), q.FieldByName("FType").AsInteger());
    EXPECT_EQ(q.StringOr("FColor", "none"), "none");
    EXPECT_EQ(q.StringOr("FColor"), "");
    EXPECT_EQ(q.IntegerOr("FColor", 5), 5);
    EXPECT_TRUE(q.BooleanOr("FColor", true));
    EXPECT_FALSE(q.BooleanOr("FColor"));
}

TEST_F(QueryTest, ErrorsNameTheTableAndWhatFailed)
{
    try {
        // A file that is not there must be named in the message, as one statement can read several
        // tables.
        Exec("SELECT * FROM \"" + Path("Missing.db") + "\"");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Missing.db"), std::string::npos) << e.what();
    }
    MakeStyles();
    // Text after the first statement makes the whole call fail before anything runs. The count at
    // the end would show it if the table had been dropped.
    EXPECT_THROW(Exec("SELECT * FROM \"" + Path("UseStyle.db") + "\"; DROP TABLE \"" + Path("UseStyle.db") + "\""),
                 EDatabaseError);
    EXPECT_THROW(Exec("SELECT FNope FROM \"" + Path("UseStyle.db") + "\""), EDatabaseError);
    EXPECT_THROW(Exec("INSERT INTO \"" + Path("UseStyle.db") + "\" (FType) VALUES (\"abc\")"), EDatabaseError);
    EXPECT_THROW(Exec("CREATE TABLE \"" + Path("UseStyle.db") + "\" (FName Char(10))"), EDatabaseError);
    // After four refused statements the nine seed rows are still there: the bad INSERT left no
    // half-filled row, and CREATE did not replace the existing table.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"" + Path("UseStyle.db") + "\""), (std::vector<std::string>{"9"}));
}

TEST_F(QueryTest, AlterAddsAndDropsKeepingEveryValue)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    TQuery q;
    // Four changes go into one statement. The fields that stay keep their order and the new ones
    // follow, giving FName, FType, FSlipping, FPriority, FProtectName. The two new ones are blank,
    // hence the two bars at the end of each row.
    q.SQL.Add("ALTER TABLE " + t);
    q.SQL.Add("ADD FPriority SMALLINT,");
    q.SQL.Add("ADD FProtectName Char(40),");
    q.SQL.Add("DROP FHidden,");
    q.SQL.Add("DROP FColor;");
    q.ExecSQL();
    EXPECT_EQ(Rows("SELECT * FROM " + t + " WHERE FType = 0"),
              (std::vector<std::string>{"Архив|0|499||", "Горячая ротация|0|50||"}));
    TQuery all;
    all.SQL.Add("SELECT * FROM " + t);
    all.Open();
    EXPECT_EQ(all.RecordCount(), 9);
    EXPECT_EQ(all.FieldCount(), 5);
    EXPECT_EQ(all.Fields(3).FieldName(), "FPriority");
    // Nothing is left beside the table.
    size_t files = 0;
    // Counts whatever is in the folder except the table, so a working copy left behind by the
    // change of structure would be noticed.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        files += entry.path().filename() != "UseStyle.db";
    EXPECT_EQ(files, 0u);
    EXPECT_THROW(Exec("ALTER TABLE " + t + " DROP FNothing"), EDatabaseError);
    EXPECT_THROW(Exec("ALTER TABLE " + t + " ADD FName Char(10)"), EDatabaseError);
}

// Another program upgrades the table (its start-up check) after this one translated a
// statement: the statement is run again against the new structure instead of failing.
TEST_F(QueryTest, StatementsRunAgainAfterAnotherProgramsUpgrade)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // The upgrade runs on a thread of its own: its own SQL session, as another program's.
    auto upgrade = [&](const std::string& alter) {
        // The thread is joined before the lambda returns, so the new structure is in the file by
        // the time the statement goes on.
        std::thread other([&] { Exec("ALTER TABLE " + t + " " + alter); });
        other.join();
    };
    struct Case {
        std::string sql;
        std::string alter;
        std::string afterwards;  // a SELECT COUNT(*) telling that the statement was done once
        std::string expected;
    };
    // The cases build on each other in one table, with the parameter always 0. The SELECT finds
    // the two seed rows of type 0, the INSERT adds a third, and so the UPDATE changes three.
    const Case cases[] = {
        {"SELECT FName FROM " + t + " WHERE FType = :type", "DROP FColor", "", "2"},
        {"INSERT INTO " + t + " (FName, FType) VALUES (\"Новая\", :type)", "ADD FPriority SMALLINT",
         "SELECT COUNT(*) FROM " + t + " WHERE FName = \"Новая\"", "1"},
        {"UPDATE " + t + " SET FSlipping = 7 WHERE FType = :type", "DROP FHidden",
         "SELECT COUNT(*) FROM " + t + " WHERE FSlipping = 7", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        int binds = 0;
        // The callback is asked for the values after the statement was translated and before it
        // runs, which is just where an upgrade makes the translation out of date. Only the first
        // call upgrades, so the second run finds the table at rest.
        SqlResult result = SqlSession::Current().Run(c.sql, false, [&](const LocalSqlStatement& statement) {
            if (binds++ == 0)
                upgrade(c.alter);
            return std::vector<SqlValue>(statement.params.size(), SqlValue{int64_t{0}});
        });
        // Two calls mean one run given up and one carried through. The count checked below shows
        // that the first run wrote nothing.
        EXPECT_EQ(binds, 2);
        if (c.afterwards.empty())
            EXPECT_EQ(std::to_string(result.rows.size()), c.expected);
        else
            EXPECT_EQ(Rows(c.afterwards), std::vector<std::string>{c.expected});
    }
    // A statement the new structure cannot take still fails, naming the field it lost.
    int binds = 0;
    try {
        SqlSession::Current().Run("SELECT FSlipping FROM " + t, false, [&](const LocalSqlStatement&) {
            if (binds++ == 0)
                upgrade("DROP FSlipping");
            return std::vector<SqlValue>{};
        });
        FAIL() << "a statement naming a dropped field ran";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.message().find("FSlipping"), std::string::npos) << e.message();
    }
    // The values were asked for a second time, so the error came from the run against the new
    // structure and not from the first one.
    EXPECT_EQ(binds, 2);
}

// A write run again is not translated again, nor is its table read again before the write
// itself: what another program wrote meanwhile, rows or a new structure, is still built on.
TEST_F(QueryTest, AWriteRunAgainBuildsOnWhatAnotherProgramWroteMeanwhile)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // Each call uses a new query but the same SQL text in the same session, so the second and
    // third runs can use what the first one left there.
    auto run = [&](const std::string& name) {
        TQuery q;
        q.SQL.Add("INSERT INTO " + t + " (FName, FType) VALUES (:name, 9)");
        q.ParamByName("name").SetAsString(name);
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
    };
    // Its own SQL session, as another program's.
    auto other = [&](const std::string& sql) { std::thread([&] { Exec(sql); }).join(); };
    // The order matters: each write of the other session falls between two of ours. If "second"
    // were written from the records known after "first", the row "other" would be lost. "third"
    // must be stored with the field that was added in between.
    run("first");
    other("INSERT INTO " + t + " (FName, FType) VALUES (\"other\", 9)");
    run("second");
    other("ALTER TABLE " + t + " ADD FPriority SMALLINT");
    run("third");
    // The new field is blank in the three older rows, and the last INSERT does not name it, so all
    // four rows match.
    EXPECT_EQ(Rows("SELECT FName FROM " + t + " WHERE FType = 9 AND FPriority IS NULL"),
              (std::vector<std::string>{"first", "other", "second", "third"}));
}

// Another program alters the table again and again, each time after this one translated the
// statement (faster than any fixed number of runs would outlast): the statement waits each
// upgrade out and runs once the table holds still.
TEST_F(QueryTest, StatementsWaitOutABurstOfUpgrades)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    // Even numbers add the field and odd ones drop it, so each ALTER fits the structure the one
    // before it left.
    auto upgrade = [&](int i) {
        std::thread other([&] {
            Exec("ALTER TABLE " + t + (i % 2 == 0 ? " ADD FExtra SMALLINT" : " DROP FExtra"));
        });
        other.join();
    };
    int binds = 0;
    SqlResult result = SqlSession::Current().Run(
        "SELECT FName FROM " + t + " WHERE FType = :type", false,
        [&](const LocalSqlStatement& statement) {
            // Calls 0 to 11 each change the structure under the statement, and the thirteenth
            // leaves it alone and lets the run succeed. What limits the repeats is time, not a
            // number of runs.
            if (binds < 12)
                upgrade(binds);
            ++binds;
            return std::vector<SqlValue>(statement.params.size(), SqlValue{int64_t{0}});
        });
    EXPECT_EQ(binds, 13);
    EXPECT_EQ(result.rows.size(), 2u);
}

// Upgrades that never stop: the statement gives up after a table lock's wait, and says which
// table was being upgraded.
TEST_F(QueryTest, AnUpgradeThatNeverEndsFailsNamingTheTable)
{
    MakeStyles();
    const std::string t = "\"" + Path("UseStyle.db") + "\"";
    const int wait = paradox::DefaultLockTimeoutMs();
    // The time a statement keeps trying follows from the lock wait, so a short one keeps the test
    // quick.
    paradox::SetDefaultLockTimeoutMs(300);
    int binds = 0;
    try {
        SqlSession::Current().Run("SELECT FName FROM " + t, false, [&](const LocalSqlStatement&) {
            // Each call alters the table again, so no run ever meets the structure it was
            // translated for, and the statement can end only by giving up.
            std::thread other([&] {
                Exec("ALTER TABLE " + t +
                     (binds % 2 == 0 ? " ADD FExtra SMALLINT" : " DROP FExtra"));
            });
            other.join();
            ++binds;
            return std::vector<SqlValue>{};
        });
        ADD_FAILURE() << "the statement ran";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.message().find("UseStyle.db"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("upgrading the table"), std::string::npos) << e.message();
    }
    paradox::SetDefaultLockTimeoutMs(wait);
}

// A statement's error says why it failed as the engine saw it, and which table, whatever way
// the failure took (opening, reading through SQLite, writing): the error report names the
// cause to the user from this, not from the English text.
TEST_F(QueryTest, AFailedStatementCarriesItsCauseAndTable)
{
    const int wait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(50);
    MakeStyles();
    const std::string table = Path("UseStyle.db");
    const std::string quoted = "\"" + table + "\"";
    const std::string select = "SELECT FName FROM " + quoted;
    const std::string insert = "INSERT INTO " + quoted + " (FType, FName) VALUES (9, \"x\")";
    // Takes the way a program would, Open for a SELECT and ExecSQL for the rest, and checks on
    // each failure that the subject is the bare file name without its folder. Unknown is returned
    // only after a failure was recorded.
    auto causeOf = [&](const std::string& sql) {
        try {
            TQuery q;
            q.SQL.Add(sql);
            if (sql.rfind("SELECT", 0) == 0)
                q.Open();
            else
                q.ExecSQL();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Subject(), "UseStyle.db") << e.message();
            return e.Cause();
        }
        ADD_FAILURE() << sql << " ran";
        return TFailureCause::Unknown;
    };
    {
        // This reading leaves the table open in the session, so the INSERT below fails in writing
        // and not in opening.
        EXPECT_EQ(Rows(select).size(), 9u) << "read once: the session holds the table";
        // Record locks belong to a process, and one process does not block itself, so another
        // process has to hold the lock.
        LockingChild other(table, F_WRLCK);
        ASSERT_TRUE(other.locked());
        EXPECT_EQ(causeOf(insert), TFailureCause::Locked);
        // Once forgotten, the table has to be opened again, so the SELECT meets the lock on
        // another path than the INSERT did. The cause must be the same.
        SqlSession::Current().Forget(table);
        EXPECT_EQ(causeOf(select), TFailureCause::Locked) << "opened afresh";
    }
    paradox::SetDefaultLockTimeoutMs(wait);

    SqlSession::Current().Forget(table);
    {
        // The inner block closes the stream, so all 100 bytes are in the file before the next
        // statement reads it.
        std::ofstream damaged(table, std::ios::binary | std::ios::trunc);
        damaged << std::string(100, '\x7f');
    }
    EXPECT_EQ(causeOf(select), TFailureCause::Damaged);
    std::filesystem::remove(table);
    EXPECT_EQ(causeOf(select), TFailureCause::Missing);
    EXPECT_EQ(causeOf(insert), TFailureCause::Missing);
}

// Another workplace's save holds an order table and a client table: whatever meets them gives
// up after one table lock's wait, not after a wait for each table or step it takes. A reading
// made before is checked against its translation first; joins and subqueries name both
// tables; table objects open, read again and write in steps. The waits are timed by the lock
// waits' own time, exactly.
TEST_F(QueryTest, AnythingMeetingTheTablesOfASaveGivesUpAfterOneWait)
{
    // Each case must wait exactly this long. Waiting for both tables in turn would give 500 ms.
    constexpr int kWaitMs = 250;
    const int savedWait = paradox::DefaultLockTimeoutMs();
    paradox::SetDefaultLockTimeoutMs(kWaitMs);
    const std::string orders = Path("AdvOrder.db");
    const std::string clients = Path("AdvClient.db");
    const std::string o = "\"" + orders + "\"";
    const std::string c = "\"" + clients + "\"";
    Exec("Create TABLE " + o + " (FOrder INTEGER, FClient Char(64))");
    Exec("Create TABLE " + c + " (FName Char(64))");
    Exec("INSERT INTO " + o + " (FOrder, FClient) VALUES (1, \"Пекарня\")");
    Exec("INSERT INTO " + c + " (FName) VALUES (\"Пекарня\")");

    auto open = [](const std::string& sql, bool uniDirectional) {
        TQuery q;
        q.SQL.Add(sql);
        q.UniDirectional = uniDirectional;
        q.Open();
    };
    auto exec = [this](const std::string& sql) { Exec(sql); };
    auto openTable = [](const std::string& file, bool exclusive) {
        TTable t;
        t.TableName = file;
        t.Exclusive = exclusive;
        t.Open();
    };
    // This table and the live query are opened before the locks are taken, so their later steps
    // meet the lock with a row in hand.
    TTable walked;
    walked.TableName = orders;
    walked.Open();
    TQuery live;
    live.SQL.Add("SELECT FOrder FROM " + o);
    live.RequestLive = true;
    live.Open();
    // Cancel brings the data out of editing after a failed Post; otherwise the next case on the
    // same table would start in the middle of an edit. The error is thrown on so that the loop can
    // check its cause.
    auto post = [](TDataSet& data) {
        data.Edit();
        data.FieldByName("FOrder").SetAsInteger(2);
        try {
            data.Post();
        } catch (...) {
            data.Cancel();
            throw;
        }
    };

    struct Case {
        std::string what;
        bool readBefore;  // done once before the save, as the office had
        std::function<void()> run;
    };
    const std::string reading = "SELECT FClient FROM " + o + " WHERE FOrder = 1";
    const std::string join =
        "SELECT a.FOrder, b.FName FROM " + o + " a, " + c + " b WHERE a.FClient = b.FName";
    const std::string subquery =
        "SELECT FOrder FROM " + o + " WHERE FClient IN (SELECT FName FROM " + c + ")";
    // The "new" readings add a condition to a text that was run before, which makes them
    // statements the session has not met. All cases are expected to fail, so none changes the
    // tables or the open row for those after it.
    const Case cases[] = {
        {"the order table read again", true, [&] { open(reading, false); }},
        {"the client table read again", true, [&] { open("SELECT FName FROM " + c, false); }},
        {"a join read again", true, [&] { open(join, false); }},
        {"a subquery read again", true, [&] { open(subquery, false); }},
        {"a unidirectional reading read again", true,
         [&] { open("SELECT FOrder FROM " + o + " WHERE FClient <> \"\"", true); }},
        {"a new reading", false, [&] { open(reading + " AND FClient <> \"\"", false); }},
        {"a new join", false, [&] { open(join + " AND a.FOrder > 0", false); }},
        {"a write with a subquery", false,
         [&] {
             exec("UPDATE " + o + " SET FOrder = 3 WHERE FClient IN (SELECT FName FROM " + c + ")");
         }},
        {"an insert", false, [&] { exec("INSERT INTO " + o + " (FOrder) VALUES (4)"); }},
        {"a table opened", false, [&] { openTable(clients, false); }},
        {"a table opened exclusively", false, [&] { openTable(clients, true); }},
        {"an open table read again", false, [&] { walked.Refresh(); }},
        {"an open table's post", false, [&] { post(walked); }},
        {"an open table's delete", false, [&] { walked.Delete(); }},
        {"a live row's post", false, [&] { post(live); }},
        {"a save of both tables", false,
         [&] {
             const THeldTables held({orders, clients});
         }},
    };
    // Must run before the locks are taken: these statements have to succeed once, so that later
    // they are met as already translated.
    for (const Case& each : cases)
        if (each.readBefore)
            each.run();

    // Each table is locked by a child of its own, so a case that gets past one table would still
    // meet the other.
    LockingChild savingOrders(orders, F_WRLCK);
    LockingChild savingClients(clients, F_WRLCK);
    EXPECT_TRUE(savingOrders.locked() && savingClients.locked());
    LockWaitStopwatch stopwatch;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        try {
            each.run();
            ADD_FAILURE() << "it went through the tables the save holds";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Cause(), TFailureCause::Locked) << e.message();
        }
        // The time is taken after each case and must not include the waits before it. An exact
        // match is possible because the lock waits' own time is read and not the system clock.
        EXPECT_EQ(stopwatch.TakeWaitedMs(), kWaitMs);
    }
    paradox::SetDefaultLockTimeoutMs(savedWait);
}

// A program that runs for years names a new report table every month and never the old one
// again: tables nobody uses are let go, so descriptors stay flat and the old tables' records
// leave memory, while the tables in use stay as they are.
TEST_F(QueryTest, TablesNobodyUsesAreLetGo)
{
    // The clock stands still until the test moves it, so two years pass without any waiting.
    ManualClock clock;
    ScopedClock useClock(clock);
    // Reading the folder needs a descriptor itself, which is counted too. As this happens in each
    // call, the two counts can still be compared.
    auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    MakeStyles();
    const std::string styles = "\"" + Path("UseStyle.db") + "\"";
    // A weak pointer tells later whether the table is still in memory without keeping it there.
    std::weak_ptr<paradox::ParadoxTable> firstMonth;
    // This pointer counts as a use of the table, though no statement names it in all 24 months.
    std::shared_ptr<paradox::ParadoxTable> held =
        SqlSession::Current().SharedTable(folder.file("UseStyle.db"));
    long openAfterFirstMonth = 0;
    for (int month = 1; month <= 24; ++month) {
        const std::string report = "\"" + Path("Rep" + std::to_string(month) + ".db") + "\"";
        Exec("CREATE TABLE " + report + " (FDay INTEGER)");
        if (month == 1)
            firstMonth = SqlSession::Current().SharedTable(folder.file("Rep1.db"));
        // Days 1, 11 and 21 give three inserts, each followed by ten days on the clock, so a
        // month's table is idle for a long time once the next months begin.
        for (int day = 1; day <= 30; day += 10) {
            Exec("INSERT INTO " + report + " (FDay) VALUES (" + std::to_string(day) + ")");
            clock.Advance(10 * 24 * 3600 * 1000ull);
        }
        if (month == 1)
            openAfterFirstMonth = descriptors();
    }
    // At the end of the last month the count is the same as after the first, so the tables of the
    // months between hold no descriptors.
    EXPECT_EQ(descriptors(), openAfterFirstMonth);
    EXPECT_TRUE(firstMonth.expired());
    // A table held by an object is kept, and a table let go reads again when it is named.
    EXPECT_EQ(held.get(), SqlSession::Current().SharedTable(folder.file("UseStyle.db")).get());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM \"" + Path("Rep1.db") + "\""),
              std::vector<std::string>{"3"});
}

TEST_F(QueryTest, DropTableRemovesTheFile)
{
    MakeStyles();
    // The SELECT makes sure the session has the table open, so DROP must also let go of what the
    // session holds.
    Exec("SELECT * FROM \"" + Path("UseStyle.db") + "\"");
    Exec("DROP TABLE \"" + Path("UseStyle.db") + "\"");
    EXPECT_FALSE(std::filesystem::exists(folder.file("UseStyle.db")));
    EXPECT_THROW(Exec("DROP TABLE \"" + Path("UseStyle.db") + "\""), EDatabaseError);
    // A table made again under the same name is seen with its new structure.
    Exec("CREATE TABLE \"" + Path("UseStyle.db") + "\" (FOther INTEGER)");
    // A single value fits the new table of one field; the earlier structure had five.
    Exec("INSERT INTO \"" + Path("UseStyle.db") + "\" VALUES (5)");
    EXPECT_EQ(Rows("SELECT FOther FROM \"" + Path("UseStyle.db") + "\""), (std::vector<std::string>{"5"}));
}

TEST_F(QueryTest, CreateTableWithEveryCatalogueType)
{
    Exec("Create TABLE \"" + Path("All.db") + "\" (\nFA AutoInc,\nFB Boolean,\nFN Numeric(10,2),\nFD DATE,\n"
         "FT TIME,\nFC Char(32),\nFc2 char(192),\nFS SMALLINT,\nFI INTEGER,\nFF FLOAT);");
    // The file is opened directly, so the types checked are the ones stored in it and not what a
    // query reports. Numeric(10,2) and FLOAT both become Number, and type names are read in any
    // letter case.
    auto table = paradox::ParadoxTable::Open(folder.file("All.db"));
    std::vector<paradox::FieldType> types;
    for (const auto& f : table->Fields())
        types.push_back(f.type);
    using paradox::FieldType;
    EXPECT_EQ(types, (std::vector<FieldType>{FieldType::AutoInc, FieldType::Logical, FieldType::Number,
                                             FieldType::Date, FieldType::Time, FieldType::Alpha, FieldType::Alpha,
                                             FieldType::Short, FieldType::Long, FieldType::Number}));
    EXPECT_EQ(table->Fields()[6].size, 192);
    // A primary key and an unknown type are refused, and the check below makes sure that a refused
    // CREATE leaves no file behind.
    EXPECT_THROW(Exec("CREATE TABLE \"" + Path("K.db") + "\" (FA INTEGER, PRIMARY KEY (FA))"), EDatabaseError);
    EXPECT_THROW(Exec("CREATE TABLE \"" + Path("K.db") + "\" (FA WHATEVER)"), EDatabaseError);
    EXPECT_FALSE(std::filesystem::exists(folder.file("K.db")));
}

}  // namespace
