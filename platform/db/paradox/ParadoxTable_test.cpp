#include "platform/db/paradox/ParadoxTable.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>
#include <functional>
#include <random>

#include "platform/db/paradox/ParadoxFormat.h"
#include "platform/db/paradox/ParadoxTestSupport.h"
#include "platform/db/paradox/PassThroughFiles.h"
#include "platform/rtl/UniqueFd.h"
#include "platform/testing/LockingChild.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/TempFolder.h"

namespace paradox {
namespace {

using testing::LayoutProblem;
using testing::SetU16;
using testing::U16;
using testing::U32;

Value I(int64_t v)
{
    return Value::Integer(v);
}
Value F(double v)
{
    return Value::Float(v);
}
Value T(std::string v)
{
    return Value::Text(std::move(v));
}
Value B(bool v)
{
    return Value::Bool(v);
}

std::vector<FieldDef> AllTypes()
{
    return {{"Name", FieldType::Alpha, 20},    {"Small", FieldType::Short, 2},
            {"Big", FieldType::Long, 4},       {"Amount", FieldType::Number, 8},
            {"Price", FieldType::Money, 8},    {"Flag", FieldType::Logical, 1},
            {"Day", FieldType::Date, 4},       {"Start", FieldType::Time, 4},
            {"Id", FieldType::AutoInc, 4},     {"Exact", FieldType::Bcd, 2},
            {"Stamp", FieldType::Timestamp, 8}};
}

void AppendRows(ParadoxTable& table, const std::vector<Record>& rows)
{
    WriteStatement st(table);
    for (const Record& r : rows)
        st.Append(r);
    st.Commit();
}

std::vector<Record> AllRecords(const ParadoxTable& table)
{
    std::vector<Record> rows;
    for (size_t i = 0; i < table.RecordCount(); ++i)
        rows.push_back(table.GetRecord(i));
    return rows;
}

Record Row(const std::string& name, int64_t n)
{
    return {T(name), I(n % 30000)};
}
std::vector<FieldDef> Simple()
{
    return {{"NAME", FieldType::Alpha, 10}, {"QTY", FieldType::Short, 2}};
}

TEST(ParadoxTable, WritesTheWorkedExampleByteForByte)
{
    TempFolder dir;
    auto file = dir.file("TEST.DB");
    ParadoxTable::Create(file, Simple());
    auto table = ParadoxTable::Open(file);
    AppendRows(*table, {{T("Иванов"), I(5)}, {T("ABC"), I(-2)}});

    std::string expected(0x1000, '\0');
    auto put = [&expected](size_t at, std::initializer_list<int> bytes) {
        for (int b : bytes)
            expected[at++] = static_cast<char>(b);
    };
    put(0x000, {0x0C, 0x00, 0x00, 0x08, 0x02, 0x02, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
                0x01, 0x00});
    put(0x010, {0x01, 0x00});
    put(0x021, {0x02, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x8F});
    put(0x02D, {0x02, 0x01});
    put(0x039, {0x0C, 0x01, 0x00});
    put(0x03E, {0x1F, 0x0F});
    put(0x051, {0xA1, 0x01});
    put(0x056, {0x20});
    put(0x058, {0x0C, 0x01, 0x0C, 0x01});
    put(0x064,
        {0x03, 0x00, 0x3E, 0x01, 0x00, 0x00, 0xE3, 0x04, 0x01, 0x01, 0x42, 0x01, 0x01, 0x00});
    put(0x078, {0x01, 0x0A, 0x03, 0x02});
    put(0x088, {'T', 'E', 'S', 'T', '.', 'D', 'B'});
    put(0x18D, {0x4E, 0x41, 0x4D, 0x45, 0x00, 0x51, 0x54, 0x59, 0x00});
    put(0x196, {0x01, 0x00, 0x02, 0x00});
    put(0x19A, {0x61, 0x6E, 0x63, 0x79, 0x72, 0x72, 0x00});
    put(0x800, {0x00, 0x00, 0x00, 0x00, 0x0C, 0x00});
    put(0x806, {0xC8, 0xE2, 0xE0, 0xED, 0xEE, 0xE2, 0x00, 0x00, 0x00, 0x00, 0x80, 0x05});
    put(0x812, {0x41, 0x42, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xFE});

    std::string actual = ReadWholeFile(file);
    ASSERT_EQ(actual.size(), expected.size());
    // Our statement counter (a run-time pointer slot) and the update time differ by nature.
    for (size_t at : {0x16, 0x17, 0x18, 0x19, 0x60, 0x61, 0x62, 0x63})
        actual[at] = expected[at] = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(static_cast<uint8_t>(actual[i]), static_cast<uint8_t>(expected[i]))
            << "at offset " << std::hex << i;
}

TEST(ParadoxTable, EveryTypeRoundTripsWithBlanks)
{
    TempFolder dir;
    auto file = dir.file("types.db");
    ParadoxTable::Create(file, AllTypes());
    const std::vector<Record> rows = {
        {T("Песня «Ёлка» №1"),
         I(-32767),
         I(2147483647),
         F(-1.5),
         F(12.34),
         B(true),
         I(45000),
         I(3601000),
         {},
         F(-1.23),
         F(43862.041678240741)},
        {T("exactly twenty chars"),
         I(32767),
         I(-2147483647),
         F(0),
         F(0),
         B(false),
         I(-693593),
         I(0),
         {},
         F(0),
         F(0.5)},
        {{}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    };
    {
        auto table = ParadoxTable::Open(file);
        AppendRows(*table, rows);
    }
    auto table = ParadoxTable::Open(file);
    ASSERT_EQ(table->RecordCount(), 3u);
    EXPECT_TRUE(table->Damage().empty());
    for (size_t r = 0; r < rows.size(); ++r) {
        Record got = table->GetRecord(r);
        for (size_t f = 0; f < rows[r].size(); ++f) {
            if (table->Fields()[f].type == FieldType::AutoInc) {
                EXPECT_EQ(got[f], I(static_cast<int64_t>(r + 1))) << "AutoInc of row " << r;
            } else if (table->Fields()[f].type == FieldType::Timestamp && !rows[r][f].isNull()) {
                EXPECT_NEAR(got[f].asFloat(), rows[r][f].asFloat(), 1e-8)
                    << "row " << r << " field " << f;
            } else {
                EXPECT_EQ(got[f], rows[r][f]) << "row " << r << " field " << f;
            }
        }
    }
    EXPECT_EQ(LayoutProblem(file), "");
}

TEST(ParadoxTable, ConvertsWrittenValuesOrRefusesThem)
{
    TempFolder dir;
    auto file = dir.file("conv.db");
    ParadoxTable::Create(file, AllTypes());
    auto table = ParadoxTable::Open(file);
    struct Case {
        size_t field;
        Value in;
        bool ok;
        Value out;
    };
    const std::vector<Case> cases = {
        {0, T("a much longer text than twenty characters"), true, T("a much longer text t")},
        {0, I(42), true, T("42")},
        {0, T(""), true, {}},
        {1, T(""), true, {}},
        {1, T(" 17 "), true, I(17)},
        {1, F(3.0), true, I(3)},
        {1, F(2.5), false, {}},
        {1, I(32768), false, {}},
        {1, T("abc"), false, {}},
        {2, I(-2147483648LL), false, {}},
        {3, I(7), true, F(7)},
        {3, T("2,5"), false, {}},
        {5, I(1), true, B(true)},
        {7, I(86400000), false, {}},
        {9, F(123.456), true, F(123.46)},
        {9, F(1e40), false, {}},
    };
    for (const Case& c : cases) {
        WriteStatement st(*table);
        Record r(table->Fields().size());
        r[c.field] = c.in;
        if (!c.ok) {
            EXPECT_THROW(st.Append(r), EParadoxError) << "field " << c.field;
            continue;
        }
        size_t id = st.Append(r);
        EXPECT_EQ(st.Read(id)[c.field], c.out) << "field " << c.field;
    }
    EXPECT_EQ(table->RecordCount(), 0u);  // nothing committed
}

TEST(ParadoxTable, ManyBlocksDeleteAndAppendKeepOrderAndExactCounts)
{
    TempFolder dir;
    auto file = dir.file("many.db");
    ParadoxTable::Create(file, Simple());
    auto table = ParadoxTable::Open(file);
    std::vector<Record> expected;
    for (int i = 0; i < 2000; ++i)
        expected.push_back(Row("n" + std::to_string(i), i));
    AppendRows(*table, expected);
    EXPECT_EQ(LayoutProblem(file), "");
    EXPECT_GT(U16(ReadWholeFile(file), 0x0C), 10u);

    {  // Delete every third record and a run at the start, update one, in one statement.
        WriteStatement st(*table);
        for (size_t id = 0; id < 2000; id += 3)
            st.Delete(id);
        st.Delete(1);
        st.Update(1000, Row("changed", 7));
        st.Commit();
    }
    std::vector<Record> kept;
    for (size_t i = 0; i < expected.size(); ++i)
        if (i % 3 != 0 && i != 1)
            kept.push_back(i == 1000 ? Row("changed", 7) : expected[i]);
    EXPECT_EQ(AllRecords(*table), kept);
    EXPECT_EQ(LayoutProblem(file), "");
    const auto sizeAfterDelete = std::filesystem::file_size(file);

    // Appending fills the freed space before the file grows.
    AppendRows(*table, {Row("tail", 1)});
    kept.push_back(Row("tail", 1));
    EXPECT_EQ(std::filesystem::file_size(file), sizeAfterDelete);
    auto reopened = ParadoxTable::Open(file);
    EXPECT_EQ(AllRecords(*reopened), kept);

    {  // Deleting everything leaves a header-only file.
        WriteStatement st(*table);
        for (size_t id = 0; id < table->RecordCount(); ++id)
            st.Delete(id);
        st.Commit();
    }
    EXPECT_EQ(table->RecordCount(), 0u);
    EXPECT_EQ(LayoutProblem(file), "");
    EXPECT_EQ(std::filesystem::file_size(file), 0x800u);
    AppendRows(*table, {Row("again", 2)});
    EXPECT_EQ(AllRecords(*table), std::vector<Record>{Row("again", 2)});
}

TEST(ParadoxTable, IdsStayValidWithinAStatementAndNothingIsWrittenWithoutCommit)
{
    TempFolder dir;
    auto file = dir.file("ids.db");
    ParadoxTable::Create(file, Simple());
    auto table = ParadoxTable::Open(file);
    AppendRows(*table, {Row("a", 1), Row("b", 2), Row("c", 3)});
    const std::string before = ReadWholeFile(file);
    {
        WriteStatement st(*table);
        st.Delete(0);
        size_t d = st.Append(Row("d", 4));
        st.Update(2, Row("C", 30));
        st.Update(d, Row("D", 40));
        EXPECT_EQ(d, 3u);
        EXPECT_TRUE(st.IsDeleted(0));
        EXPECT_EQ(st.Read(2), Row("C", 30));
        EXPECT_THROW(st.Update(0, Row("x", 0)), EParadoxError);
        EXPECT_THROW(WriteStatement{*table}, EParadoxError);  // one at a time
        EXPECT_THROW(st.Delete(9), EParadoxError);
    }
    EXPECT_EQ(ReadWholeFile(file), before);
    EXPECT_EQ(table->RecordCount(), 3u);
    {
        WriteStatement st(*table);
        st.Delete(0);
        size_t d = st.Append(Row("d", 4));
        st.Update(2, Row("C", 30));
        st.Delete(d);
        st.Commit();
        EXPECT_THROW(st.Commit(), EParadoxError);
        EXPECT_THROW(st.Base(), EParadoxError);
        EXPECT_THROW(st.Read(1), EParadoxError);
        EXPECT_THROW(st.Append(Row("late", 9)), EParadoxError);
    }
    EXPECT_EQ(AllRecords(*table), (std::vector<Record>{Row("b", 2), Row("C", 30)}));
}

TEST(ParadoxTable, UpdatingSomeFieldsKeepsTheOthers)
{
    TempFolder dir;
    auto file = dir.file("fields.db");
    ParadoxTable::Create(file, {{"Name", FieldType::Alpha, 10}, {"Qty", FieldType::Short, 2}, {"Id", FieldType::AutoInc, 4}});
    auto table = ParadoxTable::Open(file);
    AppendRows(*table, {{T("a"), I(1)}, {T("b"), I(2)}});
    {
        WriteStatement st(*table);
        st.UpdateFields(0, {{1, I(10)}});
        st.UpdateFields(1, {{0, T("B")}, {2, Value()}});  // a blank AutoInc keeps its number
        const size_t c = st.Append({T("c"), I(3)});
        st.UpdateFields(c, {{1, I(30)}, {2, I(9)}});
        EXPECT_THROW(st.UpdateFields(0, {{1, I(99999)}}), EParadoxError);  // out of range
        EXPECT_THROW(st.UpdateFields(0, {{3, I(1)}}), EParadoxError);      // no such field
        EXPECT_EQ(st.Read(0), (Record{T("a"), I(10), I(1)}));             // the refused ones left it
        st.Commit();
    }
    EXPECT_EQ(AllRecords(*table),
              (std::vector<Record>{{T("a"), I(10), I(1)}, {T("B"), I(2), I(2)}, {T("c"), I(30), I(9)}}));
    WriteStatement st(*table);
    EXPECT_EQ(st.Read(st.Append({T("d")}))[2], I(10));  // numbering goes on after the largest
}

TEST(ParadoxTable, SnapshotHeldByACursorSurvivesWrites)
{
    TempFolder dir;
    auto file = dir.file("snap.db");
    ParadoxTable::Create(file, Simple());
    auto table = ParadoxTable::Open(file);
    AppendRows(*table, {Row("a", 1), Row("b", 2)});
    auto cursor = table->Snapshot();
    {
        WriteStatement st(*table);
        st.Delete(0);
        st.Update(1, Row("B", 20));
        st.Commit();
    }
    EXPECT_EQ(cursor->RecordCount(), 2u);
    EXPECT_EQ(cursor->GetRecord(1), Row("b", 2));
    EXPECT_EQ(AllRecords(*table), std::vector<Record>{Row("B", 20)});
    EXPECT_THROW(cursor->Get(2, 0), EParadoxError);
}

TEST(ParadoxTable, RecordTooLongForTheBlockGetsLargerBlocks)
{
    TempFolder dir;
    auto file = dir.file("wide.db");
    std::vector<FieldDef> fields;
    for (int i = 0; i < 12; ++i)
        fields.push_back({"Text" + std::to_string(i), FieldType::Alpha, 255});
    CreateOptions options;
    options.rowsToHold = 0;  // only the record decides
    ParadoxTable::Create(file, fields, options);
    EXPECT_EQ(ReadWholeFile(file)[5], 4);  // 3060-byte record: 4 KB blocks
    auto table = ParadoxTable::Open(file);
    Record r;
    for (int i = 0; i < 12; ++i)
        r.push_back(T(std::string(255, static_cast<char>('a' + i))));
    AppendRows(*table, {r, r, r});
    EXPECT_EQ(AllRecords(*ParadoxTable::Open(file)), (std::vector<Record>{r, r, r}));
    EXPECT_EQ(LayoutProblem(file), "");
}

TEST(ParadoxTable, CreateRefusesBadDefinitionsAndExistingFiles)
{
    TempFolder dir;
    auto file = dir.file("t.db");
    const std::vector<std::vector<FieldDef>> bad = {
        {},
        {{"", FieldType::Short, 2}},
        {{"a", FieldType::Alpha, 0}},
        {{"a", FieldType::Alpha, 256}},
        {{"a", FieldType::Short, 4}},
        {{"a", FieldType::Memo, 20}},
        {{"a", FieldType::Short, 2}, {"A", FieldType::Long, 4}},
        {{"abcdefghijklmnopqrstuvwxyz", FieldType::Short, 2}},
    };
    for (const auto& fields : bad)
        EXPECT_THROW(ParadoxTable::Create(file, fields), EParadoxError);
    EXPECT_FALSE(std::filesystem::exists(file));
    ParadoxTable::Create(file, Simple());
    const std::string made = ReadWholeFile(file);
    EXPECT_THROW(ParadoxTable::Create(file, AllTypes()), EParadoxError);
    EXPECT_EQ(ReadWholeFile(file), made);
}

TEST(ParadoxTable, AnotherObjectSeesChangesAndRebuilds)
{
    TempFolder dir;
    auto file = dir.file("shared.db");
    ParadoxTable::Create(file, Simple());
    auto writer = ParadoxTable::Open(file);
    auto reader = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    EXPECT_FALSE(reader->RefreshIfChanged());
    for (int i = 0; i < 5; ++i) {  // several changes within one tick of the file clock
        WriteStatement st(*writer);
        if (i == 0)
            st.Append(Row("a", 1));
        else
            st.Update(0, Row("a", i + 1));
        st.Commit();
        EXPECT_TRUE(reader->RefreshIfChanged());
        EXPECT_EQ(reader->GetRecord(0), Row("a", i + 1));
    }
    EXPECT_FALSE(reader->RefreshIfChanged());
    EXPECT_THROW(WriteStatement{*reader}, EParadoxError);

    // Rebuilt under the same name with other fields: the reader follows, and a statement
    // begun on an object still holding the old file locks the new one.
    writer.reset();
    auto late = ParadoxTable::Open(file, {OpenMode::ReadWrite, 0});
    DeleteTable(file);
    ParadoxTable::Create(file, {{"Other", FieldType::Long, 4}});
    {
        WriteStatement st(*late);
        EXPECT_EQ(late->Fields().size(), 1u);
        auto rival = ParadoxTable::Open(file, {OpenMode::ReadWrite, 0});
        EXPECT_THROW(WriteStatement{*rival}, EParadoxError);
    }
    EXPECT_TRUE(reader->RefreshIfChanged());
    ASSERT_EQ(reader->Fields().size(), 1u);
    EXPECT_EQ(reader->Fields()[0].name, "Other");
    EXPECT_EQ(reader->RecordCount(), 0u);
    EXPECT_EQ(reader->FindField("OTHER"), 0u);
    EXPECT_FALSE(reader->FindField("Name").has_value());
}

TEST(ParadoxTable, ExclusiveOpenKeepsOtherWritersOut)
{
    TempFolder dir;
    auto file = dir.file("ex.db");
    ParadoxTable::Create(file, Simple());
    auto owner = ParadoxTable::Open(file, {OpenMode::Exclusive});
    AppendRows(*owner, {Row("a", 1)});
    OpenOptions impatient{OpenMode::ReadWrite, 0};
    EXPECT_THROW(ParadoxTable::Open(file, impatient), EParadoxError);
    owner.reset();
    auto other = ParadoxTable::Open(file, impatient);
    EXPECT_EQ(other->RecordCount(), 1u);

    // An open statement keeps other writers out but lets readers read the state before it.
    auto first = ParadoxTable::Open(file, impatient);
    auto reader = ParadoxTable::Open(file, {OpenMode::ReadOnly, 0});
    WriteStatement st(*first);
    st.Append(Row("b", 2));
    EXPECT_THROW(WriteStatement{*other}, EParadoxError);
    EXPECT_FALSE(reader->RefreshIfChanged());
    st.Commit();
    EXPECT_TRUE(reader->RefreshIfChanged());
    EXPECT_EQ(reader->RecordCount(), 2u);
    WriteStatement next(*other);
    EXPECT_EQ(next.Base().RecordCount(), 2u);
}

// Each failure says its cause and table as the system gave them: a lock another holds, a full
// disk, a table we may not write, a header that does not read, a file that is not there.
TEST(ParadoxTable, FailuresCarryTheirCauseAndTable)
{
    TempFolder dir;
    auto file = dir.file("ex.db");
    ParadoxTable::Create(file, Simple());
    auto causeOf = [](const std::function<void()>& action) {
        try {
            action();
        } catch (const EParadoxError& e) {
            EXPECT_EQ(e.Subject(), "ex.db") << e.message();
            return e.Cause();
        }
        ADD_FAILURE() << "it did not fail";
        return TFailureCause::Unknown;
    };
    auto write = [](ParadoxTable& table) {
        WriteStatement st(table);
        st.Append(Row("a", 1));
        st.Commit();
    };
    {
        auto owner = ParadoxTable::Open(file, {OpenMode::Exclusive});
        EXPECT_EQ(causeOf([&] {
                      ParadoxTable::Open(file, {OpenMode::ReadWrite, 0});
                  }),
                  TFailureCause::Locked);
    }
    // Every byte of the change meets a full disk (/dev/full says so to every write).
    class FullDisk final : public ForwardingFiles {
    public:
        void Write(int, const void* data, size_t size, uint64_t offset) override
        {
            SystemFiles().Write(full_.get(), data, size, offset);
        }

    private:
        UniqueFd full_{::open("/dev/full", O_WRONLY | O_CLOEXEC)};
    } fullDisk;
    auto onFullDisk = ParadoxTable::Open(file, {OpenMode::ReadWrite, 0, &fullDisk});
    EXPECT_EQ(causeOf([&] { write(*onFullDisk); }), TFailureCause::DiskFull);
    onFullDisk.reset();
    auto reader = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    EXPECT_EQ(causeOf([&] { write(*reader); }), TFailureCause::NoAccess);
    reader.reset();

    std::string bytes = ReadWholeFile(file);
    SetU16(bytes, 0, 0);  // a record size of 0
    dir.write("ex.db", bytes);
    EXPECT_EQ(causeOf([&] { ParadoxTable::Open(file); }), TFailureCause::Damaged);
    std::filesystem::remove(file);
    EXPECT_EQ(causeOf([&] { ParadoxTable::Open(file); }), TFailureCause::Missing);
}

// A table that does not open, or opens but may not be changed, says why by what the engine found,
// naming the table: a program says it in its own words from that, not from the engine's text.
TEST(ParadoxTable, ATableRefusedSaysWhyByWhatWasFound)
{
    TempFolder dir;
    const auto file = dir.file("ex.db");
    ParadoxTable::Create(file, Simple());
    {
        auto table = ParadoxTable::Open(file);
        AppendRows(*table, {Row("a", 1), Row("b", 2)});
    }
    const std::string sound = ReadWholeFile(file);
    struct Case {
        const char* name;
        std::function<void(std::string& bytes)> change;  // of the file's bytes
        bool opens;
        OpenMode mode;
        TFailureCause cause;
        TFailureFinding finding;
    };
    const Case cases[] = {
        {"longer than a table can be",
         [](std::string&) {},
         true,
         OpenMode::ReadWrite,
         TFailureCause::Damaged,
         {TFinding::LongerThanATable}},
        {"the header counts more rows than the blocks hold",
         [](std::string& bytes) { bytes[6] = 9; },
         true,
         OpenMode::ReadWrite,
         TFailureCause::Damaged,
         {TFinding::RecordCountWrong, 9, 2}},
        {"a block's record count impossible",
         [](std::string& bytes) { SetU16(bytes, U16(bytes, 2) + 4, 7); },
         true,
         OpenMode::ReadWrite,
         TFailureCause::Damaged,
         {TFinding::ImpossibleRecordCount, 1}},
        {"keyed",
         [](std::string& bytes) { bytes[4] = 0; },
         true,
         OpenMode::ReadWrite,
         TFailureCause::Refused,
         {TFinding::Keyed}},
        {"with a memo field",
         [](std::string& bytes) { bytes[0x78] = 0x0C; },
         true,
         OpenMode::ReadWrite,
         TFailureCause::Refused,
         {TFinding::MemoFields}},
        {"open for reading only",
         [](std::string&) {},
         true,
         OpenMode::ReadOnly,
         TFailureCause::NoAccess,
         {}},
        {"a record size of 0",
         [](std::string& bytes) { SetU16(bytes, 0, 0); },
         false,
         OpenMode::ReadWrite,
         TFailureCause::Damaged,
         {TFinding::ImpossibleRecordSize, 0}},
        {"a field of an unknown type",
         [](std::string& bytes) { bytes[0x78 + 2] = 0x07; },
         false,
         OpenMode::ReadWrite,
         TFailureCause::Damaged,
         {TFinding::UnknownFieldType, 2}},
        {"encrypted",
         [](std::string& bytes) { bytes[0x5C] = 1; },
         false,
         OpenMode::ReadWrite,
         TFailureCause::Refused,
         {TFinding::Encrypted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        c.change(bytes);
        dir.write("ex.db", bytes);
        if (c.finding.What == TFinding::LongerThanATable)
            std::filesystem::resize_file(file, detail::kMostTableBytes + 1);
        try {
            auto table = ParadoxTable::Open(file, {c.mode});
            EXPECT_TRUE(c.opens) << "it opened";
            EXPECT_EQ(table->DamageFinding(),
                      c.cause == TFailureCause::Damaged ? c.finding : TFailureFinding{});
            EXPECT_EQ(table->Damage().empty(), c.cause != TFailureCause::Damaged);
            EXPECT_FALSE(table->IsWritable());
            WriteStatement st(*table);
            ADD_FAILURE() << "a change was let begin";
        } catch (const EParadoxError& e) {
            EXPECT_EQ(e.Cause(), c.cause) << e.message();
            EXPECT_EQ(e.Finding(), c.finding) << e.message();
            EXPECT_EQ(e.Subject(), "ex.db") << e.message();
        }
    }
}

// A table that cannot be made (its folder may not be written) is named in the failure, not the
// draft it is written under first.
TEST(ParadoxTable, ATableThatCannotBeMadeIsNamedNotItsDraft)
{
    TempFolder dir;
    const auto folder = dir.file("Bases");
    const ReadOnlyFolderScope readOnly(dir.path(), folder);
    try {
        ParadoxTable::Create(folder / "$Temp$.db", Simple());
        ADD_FAILURE() << "the table was made";
    } catch (const EParadoxError& e) {
        EXPECT_EQ(e.Cause(), TFailureCause::NoAccess) << e.message();
        EXPECT_EQ(e.Subject(), "$Temp$.db") << e.message();
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A held writer lock, and an exclusive hold, outlive the statements of their object, nest, and
// keep other objects' writers out until the last hold is let go; the exclusive hold keeps their
// readers out too. A hold that cannot be had (another object's statement writes) leaves nothing
// held, and a read-only object cannot hold.
TEST(ParadoxTable, HeldLocksSpanStatements)
{
    struct Case {
        const char* name;
        void (ParadoxTable::*hold)();
        void (ParadoxTable::*letGo)();
        bool readersKeptOut;
    };
    const Case cases[] = {
        {"writer", &ParadoxTable::HoldWriter, &ParadoxTable::LetGoWriter, false},
        {"exclusive", &ParadoxTable::HoldExclusive, &ParadoxTable::LetGoExclusive, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        auto file = dir.file("held.db");
        ParadoxTable::Create(file, Simple());
        OpenOptions impatient{OpenMode::ReadWrite, 0};
        auto owner = ParadoxTable::Open(file, impatient);
        auto other = ParadoxTable::Open(file, impatient);
        ((*owner).*c.hold)();
        ((*owner).*c.hold)();
        AppendRows(*owner, {Row("a", 1)});
        EXPECT_THROW(WriteStatement{*other}, EParadoxError);
        if (c.readersKeptOut)
            EXPECT_THROW(other->RefreshIfChanged(), EParadoxError);
        else
            EXPECT_TRUE(other->RefreshIfChanged());
        EXPECT_TRUE(HeldByAnother(file));
        AppendRows(*owner, {Row("b", 2)});
        EXPECT_EQ(owner->RecordCount(), 2u);
        ((*owner).*c.letGo)();
        EXPECT_THROW(WriteStatement{*other}, EParadoxError);
        ((*owner).*c.letGo)();
        ((*owner).*c.letGo)();  // one too many changes nothing
        EXPECT_FALSE(HeldByAnother(file));
        AppendRows(*other, {Row("c", 3)});
        EXPECT_EQ(other->RecordCount(), 3u);

        {
            WriteStatement writing(*other);
            try {
                ((*owner).*c.hold)();
                ADD_FAILURE() << "held a table another object writes";
            } catch (const EParadoxError& error) {
                EXPECT_EQ(error.Cause(), TFailureCause::Locked);
            }
        }
        EXPECT_FALSE(HeldByAnother(file));
        AppendRows(*other, {Row("d", 4)});
        auto reader = ParadoxTable::Open(file, {OpenMode::ReadOnly, 0});
        EXPECT_THROW(((*reader).*c.hold)(), EParadoxError);
    }
}

// A window that must not stand still for another workplace's lock limits the wait of its
// statements, whatever wait their tables were opened with, and can ask beforehand whether the
// table is held by a writer or a reader.
TEST(ParadoxTable, AWaitBudgetEndsTheTablesOwnWaitAndAHeldTableIsSeen)
{
    TempFolder dir;
    auto file = dir.file("held.db");
    ParadoxTable::Create(file, Simple());
    // Without the limit a statement would wait ten minutes for the other workplace.
    OpenOptions patient{OpenMode::ReadWrite, 600000};
    auto mine = ParadoxTable::Open(file, patient);
    EXPECT_FALSE(HeldByAnother(file));
    EXPECT_FALSE(HeldByAnother(dir.file("missing.db")));
    {
        auto other = ParadoxTable::Open(file, {OpenMode::Exclusive});
        EXPECT_TRUE(HeldByAnother(file));
        LockWaitBudget noWait(0);
        EXPECT_THROW(WriteStatement{*mine}, EParadoxError);
        {
            LockWaitBudget inner(5);
            EXPECT_THROW(WriteStatement{*mine}, EParadoxError);
        }
        EXPECT_THROW(WriteStatement{*mine}, EParadoxError);
    }
    EXPECT_FALSE(HeldByAnother(file));
    // Another program's reader keeps a writer out as well.
    {
        LockingChild reader(file, F_RDLCK);
        ASSERT_TRUE(reader.locked());
        EXPECT_TRUE(HeldByAnother(file));
        LockWaitBudget noWait(0);
        EXPECT_THROW(WriteStatement{*mine}, EParadoxError);
    }
    AppendRows(*mine, {Row("b", 2)});
    EXPECT_EQ(mine->RecordCount(), 1u);
}

// A keyed table and memo values of another program: readable, never written.
TEST(ParadoxTable, ReadsKeyedTablesAndMemosButRefusesToWriteThem)
{
    TempFolder dir;
    auto file = dir.file("MUSIC.DB");
    ParadoxTable::Create(file, {{"Id", FieldType::Long, 4}, {"Note", FieldType::Alpha, 15}});
    {
        auto table = ParadoxTable::Open(file);
        AppendRows(*table, {{I(1), {}}, {I(2), {}}, {I(3), {}}});
    }
    std::string bytes = ReadWholeFile(file);
    bytes[4] = 0;  // keyed
    SetU16(bytes, 0x23, 1);
    bytes[0x78 + 2] = 0x0C;  // the Alpha(15) becomes a memo with a 5-byte leader
    // Record 1: in the leader. Record 2: in a small-value .MB block. Record 3: blank.
    const size_t rec1 = 0x800 + 6 + 4, rec2 = rec1 + 19;
    bytes.replace(rec1, 3, "abc");
    bytes[rec1 + 9] = 3;
    bytes.replace(rec2, 5, "Longe");
    const std::string longText =
        "Longer than the leader: \xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in 1251
    bytes[rec2 + 5] = 0x00;                                  // locator: block at 0x1000, index 0
    bytes[rec2 + 6] = 0x10;
    bytes[rec2 + 9] = static_cast<char>(longText.size());
    dir.write("MUSIC.DB", bytes);
    std::string mb(0x2000, '\0');
    mb[0x1000] = 3;
    size_t entry = 0x1000 + 12;
    mb[entry] = 0x15;
    mb[entry + 1] = static_cast<char>((longText.size() + 15) / 16);
    mb[entry + 4] = static_cast<char>(longText.size() % 16 == 0 ? 16 : longText.size() % 16);
    mb.replace(0x1150, longText.size(), longText);
    dir.write("music.mb", mb);

    auto table = ParadoxTable::Open(file);
    EXPECT_TRUE(table->IsKeyed());
    EXPECT_FALSE(table->IsWritable());
    EXPECT_EQ(table->Get(0, 1), T("abc"));
    EXPECT_EQ(table->Get(1, 1), T("Longer than the leader: Привет"));
    EXPECT_TRUE(table->Get(2, 1).isNull());
    EXPECT_THROW(WriteStatement{*table}, EParadoxError);
    EXPECT_EQ(ReadWholeFile(file), bytes);

    bytes[4] = 2;  // unkeyed, but still with a memo field
    SetU16(bytes, 0x23, 0);
    dir.write("MUSIC.DB", bytes);
    table->RefreshIfChanged();
    EXPECT_THROW(WriteStatement{*table}, EParadoxError);
}

// Damage: the header is refused with a clear error, or what is sound is read and writing
// is refused.
TEST(ParadoxTable, DamagedFilesOpenWithAnErrorOrReadWhatIsSound)
{
    TempFolder dir;
    auto good = dir.file("good.db");
    ParadoxTable::Create(good, Simple());
    {
        auto table = ParadoxTable::Open(good);
        std::vector<Record> rows;
        for (int i = 0; i < 500; ++i)
            rows.push_back(Row("r" + std::to_string(i), i));
        AppendRows(*table, rows);
    }
    const std::string original = ReadWholeFile(good);
    constexpr size_t block2 = 0x800 + 2048;
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        int readable;  // -1: refused at open
    };
    const std::vector<Case> cases = {
        {"empty file", [](std::string& b) { b.clear(); }, -1},
        {"ten bytes", [](std::string& b) { b.resize(10); }, -1},
        {"header cut", [](std::string& b) { b.resize(0x300); }, -1},
        {"record size 0", [](std::string& b) { SetU16(b, 0, 0); }, -1},
        {"record size != fields", [](std::string& b) { SetU16(b, 0, 13); }, -1},
        {"header size 0", [](std::string& b) { SetU16(b, 2, 0); }, -1},
        {"block size 0", [](std::string& b) { b[5] = 0; }, -1},
        {"block size 33", [](std::string& b) { b[5] = 33; }, -1},
        {"file type 1", [](std::string& b) { b[4] = 1; }, -1},
        {"no fields", [](std::string& b) { SetU16(b, 0x21, 0); }, -1},
        {"unknown field type", [](std::string& b) { b[0x78] = 0x30; }, -1},
        {"names past header",
         [](std::string& b) { std::fill(b.begin() + 0x18D, b.begin() + 0x800, 'x'); }, -1},
        {"encrypted", [](std::string& b) { b[0x5C] = 1; }, -1},
        {"count too high", [](std::string& b) { SetU16(b, 6, 999); }, 500},
        {"count absurd", [](std::string& b) { SetU16(b, 6, 0xFFFF), SetU16(b, 8, 0x7FFF); }, 500},
        {"chain past end", [](std::string& b) { SetU16(b, block2, 0x7000); }, 340},
        {"chain loops", [](std::string& b) { SetU16(b, block2, 1); }, 340},
        {"bad back link", [](std::string& b) { SetU16(b, block2 + 2, 5); }, 500},
        {"impossible offset", [](std::string& b) { SetU16(b, block2 + 4, 7); }, 330},
        {"file cut mid-block", [](std::string& b) { b.resize(0x800 + 2 * 2048 + 100); }, 340},
        {"blocks missing", [](std::string& b) { b.resize(0x800 + 1 * 2048); }, 170},
    };
    for (const Case& c : cases) {
        std::string bytes = original;
        c.damage(bytes);
        auto file = dir.write("bad.db", bytes);
        if (c.readable < 0) {
            EXPECT_THROW(ParadoxTable::Open(file), EParadoxError) << c.what;
            continue;
        }
        std::unique_ptr<ParadoxTable> table;
        ASSERT_NO_THROW(table = ParadoxTable::Open(file)) << c.what;
        EXPECT_FALSE(table->Damage().empty()) << c.what;
        EXPECT_EQ(static_cast<int>(table->RecordCount()), c.readable) << c.what;
        EXPECT_EQ(table->Get(0, 0), T("r0")) << c.what;
        EXPECT_FALSE(table->IsWritable()) << c.what;
        EXPECT_THROW(WriteStatement{*table}, EParadoxError) << c.what;
        EXPECT_EQ(ReadWholeFile(file), bytes) << c.what;
    }
}

// Sound files another program laid out otherwise: a chain running backwards through the
// file, free blocks left behind. Read in chain order without damage; the first write
// compacts them into our layout.
TEST(ParadoxTable, OtherBlockLayoutsReadInChainOrder)
{
    TempFolder dir;
    auto good = dir.file("good.db");
    ParadoxTable::Create(good, Simple());
    std::vector<Record> rows;
    for (int i = 0; i < 500; ++i)
        rows.push_back(Row("r" + std::to_string(i), i));
    {
        auto table = ParadoxTable::Open(good);
        AppendRows(*table, rows);
    }
    const std::string original = ReadWholeFile(good);
    const size_t header = U16(original, 2), blockBytes = 2048;
    ASSERT_EQ(U16(original, 0x0C), 3u);
    auto block = [&](std::string& b, size_t n) -> char* {
        return b.data() + header + (n - 1) * blockBytes;
    };
    auto reverse = [&](std::string& b) {  // chain 3 -> 2 -> 1
        std::string first(block(b, 1), blockBytes), third(block(b, 3), blockBytes);
        std::copy(third.begin(), third.end(), block(b, 1));
        std::copy(first.begin(), first.end(), block(b, 3));
        for (size_t n = 1; n <= 3; ++n) {
            size_t at = header + (n - 1) * blockBytes;
            SetU16(b, at, n - 1);
            SetU16(b, at + 2, n < 3 ? n + 1 : 0);
        }
        SetU16(b, 0x0E, 3);
        SetU16(b, 0x10, 1);
    };
    auto freeBlocks = [&](std::string& b) {  // twenty empty blocks after the chain
        b.append(20 * blockBytes, '\0');
        SetU16(b, 0x0C, 23);
    };
    const std::vector<std::pair<const char*, std::function<void(std::string&)>>> cases = {
        {"backward chain", reverse},
        {"free blocks", freeBlocks},
        {"both", [&](std::string& b) { reverse(b), freeBlocks(b); }},
    };
    for (const auto& [what, change] : cases) {
        std::string bytes = original;
        change(bytes);
        auto file = dir.write("other.db", bytes);
        auto table = ParadoxTable::Open(file);
        EXPECT_EQ(table->Damage(), "") << what;
        EXPECT_EQ(AllRecords(*table), rows) << what;
        AppendRows(*table, {Row("new", 1)});
        EXPECT_EQ(LayoutProblem(file), "") << what;
        auto again = ParadoxTable::Open(file, {OpenMode::ReadOnly});
        ASSERT_EQ(again->RecordCount(), 501u) << what;
        EXPECT_EQ(again->GetRecord(0), rows[0]) << what;
        EXPECT_EQ(again->GetRecord(499), rows[499]) << what;
        EXPECT_EQ(again->GetRecord(500), Row("new", 1)) << what;
    }
}

// Tables of 2 MB and more are read into memory of their own, and a reread reuses what an
// earlier snapshot freed: held snapshots stay untouched, every reread is whole.
TEST(ParadoxTable, LargeTablesReadAgainStayWhole)
{
    TempFolder dir;
    auto file = dir.file("large.db");
    ParadoxTable::Create(file, {{"Text", FieldType::Alpha, 255}, {"N", FieldType::Long, 4}});
    const int rows = 15000;  // 2,143 blocks of 2 KB, the last one not full: 4.4 MB
    auto writer = ParadoxTable::Open(file);
    {
        WriteStatement st(*writer);
        for (int i = 0; i < rows; ++i)
            st.Append({T("row " + std::to_string(i)), I(i)});
        st.Commit();
    }
    auto reader = ParadoxTable::Open(file, {OpenMode::ReadOnly});
    auto expectRows = [](const TableSnapshot& snapshot, int first, int count, const char* when) {
        ASSERT_EQ(snapshot.RecordCount(), static_cast<size_t>(count)) << when;
        for (int i : {0, count / 2, count - 1})
            EXPECT_EQ(snapshot.GetRecord(i),
                      (Record{T("row " + std::to_string(first + i)), I(first + i)}))
                << when;
    };
    expectRows(*reader->Snapshot(), 0, rows, "first read");
    auto held = reader->Snapshot();
    for (int round = 1; round <= 4; ++round) {
        {
            WriteStatement st(*writer);
            st.Append({T("row " + std::to_string(rows + round - 1)), I(rows + round - 1)});
            st.Commit();
        }
        ASSERT_TRUE(reader->RefreshIfChanged());
        expectRows(*reader->Snapshot(), 0, rows + round, "reread");
        expectRows(*writer->Snapshot(), 0, rows + round, "writer");
    }
    expectRows(*held, 0, rows, "held snapshot");
}

// Random damage anywhere: never a crash, only a clear error or a readable table.
TEST(ParadoxTable, RandomlyDamagedFilesNeverCrash)
{
    TempFolder dir;
    auto good = dir.file("good.db");
    ParadoxTable::Create(good, AllTypes());
    {
        auto table = ParadoxTable::Open(good);
        std::vector<Record> rows;
        for (int i = 0; i < 200; ++i)
            rows.push_back({T("x" + std::to_string(i)), I(i), I(i), F(i), F(i), B(i % 2)});
        AppendRows(*table, rows);
    }
    const std::string original = ReadWholeFile(good);
    std::mt19937 random(12345);
    int opened = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string bytes = original;
        int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) {
            // Mostly the header, where damage matters most.
            size_t at = random() % 2 ? random() % 0x200 : random() % bytes.size();
            bytes[at] = static_cast<char>(random());
        }
        if (round % 50 == 0)
            bytes.resize(random() % bytes.size());
        auto file = dir.write("fuzz.db", bytes);
        try {
            auto table = ParadoxTable::Open(file, {OpenMode::ReadOnly});
            for (size_t r = 0; r < table->RecordCount(); ++r)
                table->GetRecord(r);
            ++opened;
        } catch (const EParadoxError&) {}
    }
    EXPECT_GT(opened, 0);
}

TEST(ParadoxTable, RenameNeverReplacesAndDeleteTakesTheFamily)
{
    TempFolder dir;
    auto a = dir.write("A.DB", "a");
    auto b = dir.write("B.DB", "b");
    EXPECT_THROW(RenameFileNoReplace(a, b), EParadoxError);
    EXPECT_EQ(ReadWholeFile(b), "b");
    EXPECT_EQ(ReadWholeFile(a), "a");
    RenameFileNoReplace(a, dir.file("C.DB"));
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(ReadWholeFile(dir.file("C.DB")), "a");
    EXPECT_THROW(RenameFileNoReplace(a, dir.file("D.DB")), EParadoxError);

    auto song = dir.file("Song.db");
    ParadoxTable::Create(song, Simple());
    for (const char* name :
         {"Song.PX", "SONG.MB", "song.val", "Song.X02", "Song.YG1", "Song.db-journal"})
        dir.write(name, "x");
    for (const char* name : {"Song2.DB", "Song.txt", "Songs.PX"})
        dir.write(name, "keep");
    DeleteTable(song);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"B.DB", "C.DB", "Song.txt", "Song2.DB", "Songs.PX"}));
    EXPECT_NO_THROW(DeleteTable(song));
}

TEST(ParadoxTable, RebuildKeepsTheOldTablesSettings)
{
    TempFolder dir;
    CreateOptions old;
    old.version = 0x0B;
    old.blockSizeKb = 4;
    old.sortOrder = 0xC0;
    old.codePage = 866;
    old.sortOrderName = "cyrr";
    auto file = dir.file("old.db");
    ParadoxTable::Create(file, Simple(), old);
    auto table = ParadoxTable::Open(file);
    AppendRows(*table, {Row("Ёж и ящик", 1)});
    EXPECT_EQ(table->GetRecord(0), Row("Ёж и ящик", 1));
    EXPECT_EQ(static_cast<uint8_t>(ReadWholeFile(file)[0x806]), 0xF0u);  // Ё in code page 866
    CreateOptions kept = table->TableOptions();
    EXPECT_EQ(kept.version, 0x0B);
    EXPECT_EQ(kept.blockSizeKb, 4);
    EXPECT_EQ(kept.sortOrder, 0xC0);
    EXPECT_EQ(kept.codePage, 866);
    EXPECT_EQ(kept.sortOrderName, "cyrr");
}

}  // namespace
}  // namespace paradox
