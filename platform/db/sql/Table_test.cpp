/*
 * Runs the table object against real table files in a temporary folder and checks navigation,
 * search, editing, error reports and what one object sees of another's changes. The fixture builds
 * a three-record table through SQL statements; most tests then open it with a table object and
 * compare positions, field values or thrown errors with the known contents. Several tests read the
 * result back through a second object or a query, so that they check the stored table and not only
 * the state of the object that wrote it. Expected positions depend on the order in which the
 * fixture inserts its records.
 */
#include "platform/db/sql/Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/TempFolder.h"

namespace {

// GoogleTest builds a new fixture for each test, so a test may change or spoil its table without
// affecting the others.
class TableTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path;

    void SetUp() override
    {
        // The mixed case of the file name matters: TableNameAsStored opens the same file as
        // ADVROLL.
        path = folder.file("AdvRoll.db").string();
        Exec("CREATE TABLE \"" + path + "\" (FName Char(64), FType SMALLINT, FPath char(192), FSize TIME, "
             "FDate DATE, FCost FLOAT, FOn Boolean, FRotate INTEGER)");
        // The three inserts fix the record numbers used below: Пицца is 1, Ёлки is 2, Авто is 3.
        // FType repeats the value 1 in records 1 and 3, and the five fields not named here stay
        // null.
        Exec("INSERT INTO \"" + path + "\" (FName, FType, FPath) VALUES (\"Пицца\", 1, \"\\ADV\\PIZZA.MP3\")");
        Exec("INSERT INTO \"" + path + "\" (FName, FType, FPath) VALUES (\"Ёлки\", 2, \"\\ADV\\TREES.MP3\")");
        Exec("INSERT INTO \"" + path + "\" (FName, FType, FPath) VALUES (\"Авто\", 1, \"\\ADV\\CAR.MP3\")");
    }

    void Exec(const std::string& sql)
    {
        TQuery q;
        q.SQL.Add(sql);
        q.ExecSQL();
    }

    // Reads the names through a table object of its own, in table order, so the result doesn't
    // depend on the position or snapshot of an object the test holds open.
    std::vector<std::string> Names()
    {
        TTable t;
        t.TableName = path;
        t.Open();
        std::vector<std::string> names;
        for (t.First(); !t.Eof(); t.Next())
            names.push_back(t.FieldByName("FName").AsString());
        return names;
    }
};

TEST_F(TableTest, WalksInTheTablesOwnOrder)
{
    TTable t;
    t.TableName = path;
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName("FName").AsString(), "Пицца");
    t.Next();
    EXPECT_EQ(t.FieldByName("FName").AsString(), "Ёлки");
    t.Last();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.FieldByName("FName").AsString(), "Авто");
    t.Prior();
    EXPECT_FALSE(t.Eof());
    EXPECT_EQ(t.RecNo(), 2);
    // From record 2 the first step reaches record 1; the second finds nothing before it, which
    // sets Bof and leaves record 1 current.
    t.Prior();
    t.Prior();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName("FName").AsString(), "Пицца");
    t.Close();
    EXPECT_FALSE(t.Active());
}

// A damaged table reads only in part: a statement refuses it with an error naming the table
// and the repair tool, a table object shows what is left and says so through Damage().
TEST_F(TableTest, ADamagedTableIsRefusedByStatementsAndFlaggedByTableObjects)
{
    // Reads the sound table once, so the damage below comes as a change to a file this process has
    // already read.
    EXPECT_EQ(Names().size(), 3u);
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes[6] = 9;  // the header counts more records than the blocks hold
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the query opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    TQuery query;
    query.SQL.Add("SELECT * FROM \"" + path + "\"");
    try {
        query.Open();
        ADD_FAILURE() << "a damaged table was read without an error";
    } catch (const EDatabaseError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("AdvRoll.db"), std::string::npos) << text;
        EXPECT_NE(text.find("damaged"), std::string::npos) << text;
        EXPECT_NE(text.find("Tablefix"), std::string::npos) << text;
    }

    TTable table;
    table.TableName = path;
    table.Open();
    // The count comes from the records that could be read, 3, and not from the 9 the header now
    // claims.
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_NE(table.Damage(), "");
}

// A change of a table the engine will not change (damaged, of a kind it only reads) fails
// naming the table, with the cause and what the engine found, whichever way it is asked:
// through a table object, a statement, or a change of the table's structure.
TEST_F(TableTest, AChangeOfATableThatCannotBeChangedSaysWhy)
{
    // Narrow rows: a table as long as the longest one is read in small blocks.
    const std::string narrow = folder.file("Narrow.db").string();
    Exec("CREATE TABLE \"" + narrow + "\" (FName Char(10), FType SMALLINT)");
    for (const char* name : {"\"Пицца\"", "\"Ёлки\"", "\"Авто\""})
        Exec("INSERT INTO \"" + narrow + "\" (FName, FType) VALUES (" + name + ", 1)");
    std::string sound;
    {
        std::ifstream in(narrow, std::ios::binary);
        sound.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Builds a step that writes the sound bytes with one of them replaced. The position and value
    // are captured by copy because they are parameters and are gone by the time the step runs.
    auto spoiled = [&narrow, &sound](size_t at, char value) {
        return [&narrow, &sound, at, value] {
            std::string bytes = sound;
            bytes[at] = value;
            std::ofstream(narrow, std::ios::binary | std::ios::trunc) << bytes;
        };
    };
    // Each case pairs a way to spoil the file with the cause and finding expected. The long file
    // is 3 * 2^31 = 6442450944 bytes, a shift that needs the wide type because it overflows a
    // 32-bit int. In the second case the finding carries the header's count, 9, and then the rows
    // present, 3. A keyed table is not damaged, so its cause is Refused.
    const struct {
        const char* name;
        std::function<void()> spoil;
        TFailureCause cause;
        TFailureFinding finding;
    } cases[] = {
        {"longer than a table can be",
         [&narrow] { std::filesystem::resize_file(narrow, uintmax_t{3} << 31); },
         TFailureCause::Damaged,
         {TFinding::LongerThanATable}},
        {"the header counting more rows than the blocks hold",
         spoiled(6, 9),
         TFailureCause::Damaged,
         {TFinding::RecordCountWrong, 9, 3}},
        {"keyed", spoiled(4, 0), TFailureCause::Refused, {TFinding::Keyed}},
    };
    // Each change opens the table for itself, so it meets the file as just spoiled. Append checks
    // that the table can be written before it starts a record, so a table that opens but is
    // refused throws there and the lines after it don't run. EmptyTable is called on an object
    // that was never opened and makes the same check.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"a table object's append",
         [&narrow] {
             TTable table;
             table.TableName = narrow;
             table.Open();
             table.Append();
             table.FieldByName("FName").SetAsString("Новый");
             table.Post();
         }},
        {"a table object's emptying",
         [&narrow] {
             TTable table;
             table.TableName = narrow;
             table.EmptyTable();
         }},
        {"a statement",
         [this, &narrow] {
             Exec("UPDATE \"" + narrow + "\" SET FType = 3 WHERE FName = \"Авто\"");
         }},
        {"a change of the structure",
         [this, &narrow] { Exec("ALTER TABLE \"" + narrow + "\" ADD FExtra SMALLINT"); }},
    };
    for (const auto& c : cases) {
        for (const auto& [how, change] : changes) {
            SCOPED_TRACE(std::string(c.name) + ", " + how);
            // Truncating and rewriting the sound bytes undoes the previous case, including the
            // extended length, so the 3 cases times 4 changes don't build on each other.
            std::ofstream(narrow, std::ios::binary | std::ios::trunc) << sound;
            c.spoil();
            try {
                change();
                ADD_FAILURE() << "the table was changed";
            } catch (const EDatabaseError& e) {
                // Cause, subject and finding must survive the rethrows that put the table name and
                // operation before the message. The subject is the bare file name, not the path.
                EXPECT_EQ(e.Cause(), c.cause) << e.what();
                EXPECT_EQ(e.Subject(), "Narrow.db") << e.what();
                EXPECT_TRUE(e.Finding() == c.finding) << e.what();
            }
        }
    }
}

TEST_F(TableTest, FieldDefsGiveClassAndSize)
{
    TTable t;
    t.TableName = path;
    t.Open();
    // DataSize of a string field is its declared length plus one, so Char(64) gives 65 and
    // char(192) gives 193, while Size below stays at 64.
    struct Expected {
        const char* name;
        TFieldType type;
        int dataSize;
    } expected[] = {{"FName", TFieldType::ftString, 65},   {"FType", TFieldType::ftSmallint, 2},
                    {"FPath", TFieldType::ftString, 193},  {"FSize", TFieldType::ftTime, 4},
                    {"FDate", TFieldType::ftDate, 4},      {"FCost", TFieldType::ftFloat, 8},
                    {"FOn", TFieldType::ftBoolean, 2},     {"FRotate", TFieldType::ftInteger, 4}};
    // An assertion that ends the test, since the loop below indexes eight definitions.
    ASSERT_EQ(t.FieldDefs().Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(t.FieldDefs()[i].Name, expected[i].name);
        EXPECT_EQ(t.FieldDefs()[i].DataType, expected[i].type) << expected[i].name;
        EXPECT_EQ(t.FieldDefs()[i].DataSize, expected[i].dataSize) << expected[i].name;
    }
    EXPECT_EQ(t.FieldDefs().Items(0).Size, 64);
    EXPECT_EQ(t.FieldDefs().IndexOf("fpath"), 2);
    EXPECT_EQ(t.FindField("FMissing"), nullptr);
}

TEST_F(TableTest, LocateOnOneOrSeveralFieldsAndWithoutCase)
{
    TTable t;
    t.TableName = path;
    t.Open();
    EXPECT_TRUE(t.Locate("FName", {std::string("Авто")}));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_FALSE(t.Locate("FName", {std::string("авто")}));
    EXPECT_EQ(t.RecNo(), 3);  // unchanged when not found
    EXPECT_TRUE(t.Locate("FName", {std::string("ёЛКИ")}, {TLocateOption::loCaseInsensitive}));
    EXPECT_EQ(t.FieldByName("FType").AsInteger(), 2);
    EXPECT_TRUE(t.Locate("FPath", {std::string("\\adv\\pizza.mp3")}, {TLocateOption::loCaseInsensitive}));
    EXPECT_EQ(t.RecNo(), 1);
    // Values pair with the field names by position, and one record must match them all: record 1
    // also has FType 1 but another name, so the search goes on to record 3.
    EXPECT_TRUE(t.Locate("FType;FName", {int64_t{1}, std::string("Авто")}));
    EXPECT_EQ(t.RecNo(), 3);
    EXPECT_FALSE(t.Locate("FType;FName", {int64_t{2}, std::string("Авто")}));
    EXPECT_TRUE(t.Locate("FName", {std::string("Пи")}, {TLocateOption::loPartialKey}));
    EXPECT_EQ(t.RecNo(), 1);
    // Two fields with one value is an error and not a failed search, as is an unknown field on the
    // next line.
    EXPECT_THROW(t.Locate("FName;FType", {std::string("x")}), EDatabaseError);
    EXPECT_THROW(t.Locate("FNope", {std::string("x")}), EDatabaseError);
}

TEST_F(TableTest, FindKeyUsesTheIndexFields)
{
    TTable t;
    t.TableName = path;
    t.Open();
    // With IndexFieldNames empty FindKey throws before it searches.
    EXPECT_THROW(t.FindKey({std::string("Авто")}), EDatabaseError);
    t.IndexFieldNames = "FName";
    EXPECT_TRUE(t.FindKey({std::string("Ёлки")}));
    EXPECT_EQ(t.RecNo(), 2);
    // FindKey passes no options to Locate, so letter case counts.
    EXPECT_FALSE(t.FindKey({std::string("ёлки")}));
}

TEST_F(TableTest, EditAppendDeleteWhileWalking)
{
    TTable t;
    t.TableName = path;
    t.Open();
    // Post sets the position back to the record it wrote, so Next carries on with the following
    // one even though every step changes the table.
    for (t.First(); !t.Eof(); t.Next()) {
        t.Edit();
        t.FieldByName("FRotate").SetAsInteger(t.FieldByName("FType").AsInteger() * 10);
        t.FieldByName("FSize").SetAsDateTime(EncodeTime(0, 0, 30, 0));
        t.Post();
    }
    t.Append();
    t.FieldByName("FName").SetAsString("Новый");
    // The added 0.75 is 18:00; a DATE field keeps only the day, as the comparison after Post
    // shows.
    t.FieldByName("FDate").SetAsDateTime(EncodeDate(2024, 1, 31) + 0.75);
    t.FieldByName("FOn").SetAsBoolean(true);
    t.FieldByName("FCost").SetAsFloat(12.5);
    t.Post();
    // Post moves to the appended record, so the fields read next are those of the new one.
    EXPECT_EQ(t.RecordCount(), 4);
    EXPECT_EQ(t.FieldByName("FName").AsString(), "Новый");
    EXPECT_EQ(t.FieldByName("FDate").AsDateTime(), EncodeDate(2024, 1, 31));
    EXPECT_TRUE(t.FieldByName("FType").IsNull());

    ASSERT_TRUE(t.Locate("FName", {std::string("Ёлки")}));
    t.Delete();
    EXPECT_EQ(t.FieldByName("FName").AsString(), "Авто");  // the next record moved in
    t.Insert();
    t.FieldByName("FName").SetAsString("Отменённый");
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), 3);
    // Delete on a record not yet posted only cancels it and returns before any write statement, so
    // the count stays at 3.
    t.Append();
    t.FieldByName("FName").SetAsString("Тоже нет");
    t.Delete();  // drops the new record only
    EXPECT_EQ(t.RecordCount(), 3);

    TQuery q;
    q.SQL.Add("SELECT FName, FRotate, FSize, FOn FROM \"" + path + "\"");
    q.Open();
    std::vector<std::string> rows;
    for (; !q.Eof(); q.Next())
        rows.push_back(q.Fields(0).AsString() + "|" + q.Fields(1).AsString() + "|" + q.Fields(2).AsString() + "|" +
                       q.Fields(3).AsString());
    // Ёлки is gone, both remaining old records have FType 1 and so FRotate 10, and the null fields
    // of the new record read as empty text.
    EXPECT_EQ(rows, (std::vector<std::string>{"Пицца|10|00:00:30|", "Авто|10|00:00:30|", "Новый|||True"}));
}

TEST_F(TableTest, WrongValuesAreRefusedByField)
{
    TTable t;
    t.TableName = path;
    t.Open();
    t.Edit();
    EXPECT_THROW(t.FieldByName("FType").SetAsString("много"), EDatabaseError);
    // 40000 is above 32767, the largest SMALLINT. A refused value throws when it is set, not at
    // Post, and the edit goes on.
    EXPECT_THROW(t.FieldByName("FType").SetAsInteger(40000), EDatabaseError);
    t.FieldByName("FType").SetAsString("");
    EXPECT_TRUE(t.FieldByName("FType").IsNull());
    // Text that is too long is cut to the declared length without an error: 70 characters become
    // 64.
    t.FieldByName("FName").SetAsString(std::string(70, 'x'));
    EXPECT_EQ(t.FieldByName("FName").AsString().size(), 64u);
    t.Cancel();
    EXPECT_EQ(t.FieldByName("FType").AsInteger(), 1);
}

TEST_F(TableTest, SeesChangesOfOthersWhenStartingOver)
{
    TTable t;
    t.TableName = path;
    t.Open();
    Exec("DELETE FROM \"" + path + "\" WHERE FType = 2");
    // The open object still holds its snapshot of three records; moving to the first record is
    // what makes it read the table again.
    t.First();
    EXPECT_EQ(t.RecordCount(), 2);

    // A record edited here after another object removed an earlier one is still found.
    TTable other;
    other.TableName = path;
    other.Open();
    other.Last();
    t.First();
    t.Delete();
    // This object's snapshot still shows Авто at id 1, but the table now holds one record, at id
    // 0. Post finds nothing at id 1, searches for a record with exactly the same values and
    // updates id 0.
    other.Edit();
    other.FieldByName("FType").SetAsInteger(5);
    other.Post();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Авто"}));
    EXPECT_EQ(other.FieldByName("FType").AsInteger(), 5);
}

TEST_F(TableTest, EmptyTableOpenOrClosed)
{
    TTable t;
    t.TableName = path;
    // On a closed object EmptyTable fetches the engine's table by name and leaves the object
    // closed.
    t.EmptyTable();
    EXPECT_TRUE(Names().empty());
    Exec("INSERT INTO \"" + path + "\" (FName) VALUES (\"x\")");
    t.Open();
    EXPECT_EQ(t.RecordCount(), 1);
    // On an open object it also takes a new snapshot and resets the position, so the count and Eof
    // are right at once.
    t.EmptyTable();
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    t.Edit();  // on an empty table: a new record
    EXPECT_EQ(t.State(), TDataSetState::dsInsert);
    t.FieldByName("FName").SetAsString("y");
    t.Post();
    EXPECT_EQ(t.RecordCount(), 1);
    t.FlushBuffers();
}

TEST_F(TableTest, ExclusiveOpenAndExistence)
{
    TTable t;
    t.TableName = path;
    EXPECT_TRUE(t.Exists());
    // Must be set before Open, which is where the writer lock is taken. The Post below works under
    // that lock because the object writes through the same engine table that holds it; Close
    // releases it.
    t.Exclusive = true;
    t.Open();
    t.Edit();
    t.FieldByName("FType").SetAsInteger(9);
    t.Post();
    t.Close();
    EXPECT_EQ(Names().front(), "Пицца");

    TTable missing;
    missing.TableName = folder.file("Nothing.db").string();
    EXPECT_FALSE(missing.Exists());
    try {
        missing.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Nothing.db"), std::string::npos);
    }
}

TEST_F(TableTest, TableNameAsStored)
{
    // The name has no extension, differs in case from AdvRoll.db and, after the loop, uses
    // backslashes; both Exists and Open must still resolve it to that file.
    std::string stored = folder.file("ADVROLL").string();
    for (char& c : stored)
        if (c == '/')
            c = '\\';
    TTable t;
    t.TableName = stored;
    EXPECT_TRUE(t.Exists());
    t.Open();
    EXPECT_EQ(t.RecordCount(), 3);
}

}  // namespace
