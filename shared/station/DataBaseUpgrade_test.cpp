// Creation, seed rows, structure check and upgrade of catalogue tables on real table files.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/DB.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Text.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ProgramKind.h"
#include "shared/station/DataBase.h"

namespace {

namespace fs = std::filesystem;
using paradox::FieldDef;
using paradox::FieldType;
using paradox::Value;

// A fresh database folder, scripted dialogs and a record of what the splash window and the
// progress window were told.
class TableFixture : public ::testing::Test {
protected:
    // The callbacks capture this and write into the fixture's own members, so they are valid just
    // while this object lives. The destructor has to take them back.
    TableFixture() : dialogs_(script_)
    {
        TDataBaseUi& ui = DataBaseUi();
        ui.closeSplash = [this] { ++splashClosed_; };
        ui.setSplashStatus = [this](const std::string& text) { splash_.push_back(text); };
        // Text and percent are joined into one string, so a test can compare the whole run of
        // calls at once. A call with "Шаблоны суток" and 0 is kept as "Шаблоны суток|0".
        ui.showProgress = [this](const std::string& text, int percent) {
            progress_.push_back(text + "|" + std::to_string(percent));
        };
        // Idle steps and delays do nothing here, so a long conversion neither waits nor pumps
        // messages during a test.
        ui.idleStep = [](bool) {};
        ui.delay = [](int) {};
    }
    // The destructor body runs before the members are destroyed, so the callbacks are gone before
    // the vectors they write to. Without the reset, the next user of the shared DataBaseUi() would
    // call into a dead fixture.
    ~TableFixture() override { DataBaseUi() = {}; }

    std::string PathOf(const std::string& name) const { return folder_.file(name).string(); }

    // An older table made directly in the engine, with its rows.
    std::string MakeTable(const std::string& name, const std::vector<FieldDef>& fields,
                          const std::vector<paradox::Record>& rows) const
    {
        // The file is made without going through the catalogue, so its columns can differ from the
        // descriptor in number, type or name. Each row lists its values in the order of fields,
        // and one Commit follows all the appends.
        const fs::path file = folder_.file(name);
        paradox::ParadoxTable::Create(file, fields);
        auto table = paradox::ParadoxTable::Open(file);
        paradox::WriteStatement statement(*table);
        for (const paradox::Record& row : rows)
            statement.Append(row);
        statement.Commit();
        return file.string();
    }

    // Opens the file through the engine in read-only mode, so the assertions see the stored cells
    // and cannot alter the table they inspect.
    static std::unique_ptr<paradox::ParadoxTable> Read(const std::string& path)
    {
        paradox::OpenOptions options;
        options.mode = paradox::OpenMode::ReadOnly;
        return paradox::ParadoxTable::Open(path, options);
    }

    static Value Cell(const paradox::ParadoxTable& table, size_t record, const char* field)
    {
        // An unknown column fails the test by name and then yields a blank Value, so the test goes
        // on instead of dereferencing an empty optional. A later isNull() check may pass on that
        // blank, but the failure is already recorded.
        auto index = table.FindField(field);
        EXPECT_TRUE(index.has_value()) << field;
        return index ? table.Get(record, *index) : Value();
    }

    // The columns of the file, as the catalogue would name and type them.
    static void ExpectCatalogueStructure(const std::string& path, int number)
    {
        // Columns are compared by position, so a right set of columns in the wrong order fails
        // too. The count is asserted first because the loop indexes the descriptor with the
        // table's count. A failed ASSERT leaves just this helper; the calling test continues.
        TTable table;
        table.TableName = path;
        table.Open();
        auto descriptor = GetTableDescriptor(number);
        ASSERT_EQ(table.FieldDefs().Count(), int(descriptor->fields.size())) << path;
        for (int i = 0; i < table.FieldDefs().Count(); ++i) {
            const TFieldDef& def = table.FieldDefs()[i];
            // Compared as the check compares them: letter case aside.
            EXPECT_TRUE(SameText(def.Name, descriptor->fields[size_t(i)].name))
                << path << " " << def.Name;
            EXPECT_TRUE(IsFieldTypeCompatible(def.DataType, def.DataSize,
                                              descriptor->fields[size_t(i)].typeCode))
                << path << " " << def.Name;
        }
    }

    // Tests run as the Office program unless they open a nested ScopedProgramKind for the Studio.
    // Declaration order matters below: script_ must exist before dialogs_ is built from it, and it
    // is destroyed after dialogs_.
    ScopedProgramKind office_{TProgramKind::Office};
    TempFolder folder_;
    ScriptedDialogService script_;
    ScopedDialogService dialogs_;
    int splashClosed_ = 0;
    // Lines pile up over the whole test, so an index into splash_ counts from the first call made
    // in the test, not from the latest operation.
    std::vector<std::string> splash_;
    std::vector<std::string> progress_;
};

FieldDef Alpha(const char* name, int size) { return {name, FieldType::Alpha, size}; }
// Types other than Alpha take their size from the engine's default for the type, so a test column
// differs from the catalogue by type and not by an odd size.
FieldDef Of(const char* name, FieldType type) { return {name, type, paradox::DefaultFieldSize(type)}; }

// ---------------------------------------------------------------------------------------
// Creation

class CreateTableTest : public TableFixture {};

// Goes through the whole catalogue in one folder. Each table is created, compared with its
// descriptor, counted and then checked again, which ties CreateTable and CheckTableStructure to
// the same structure.
TEST_F(CreateTableTest, AllTablesInAnEmptyFolderWithTheirSeedRows)
{
    for (int number = 0; number < kTableCount; ++number) {
        auto descriptor = GetTableDescriptor(number);
        const std::string path = PathOf(descriptor->name + ".db");
        ASSERT_TRUE(CreateTable(path, number)) << descriptor->name;
        ExpectCatalogueStructure(path, number);
        // Tables 4, 6 and 33 are the ones with seed rows; their contents are checked in the tests
        // below. A new seeded table needs its count added here.
        const size_t expectedRows = number == 4 ? 34 : number == 6 ? 3 : number == 33 ? 1 : 0;
        EXPECT_EQ(Read(path)->RecordCount(), expectedRows) << descriptor->name;
        // A fresh table already has the catalogue's structure: no conversion.
        EXPECT_EQ(CheckTableStructure(path, number), 0) << descriptor->name;
    }
    // A conversion would have left a splash line and an error would have left a dialog, so two
    // empty records show that neither took place for any table.
    EXPECT_TRUE(splash_.empty());
    EXPECT_TRUE(script_.asked().empty());
}

TEST_F(CreateTableTest, EveryTableHoldsAMillionRows)
{
    // 65535 blocks of the block size in the header, each holding what fits after its 6
    // link bytes: a station of a million songs, or of a year's report rows, must fit.
    for (int number = 0; number < kTableCount; ++number) {
        // At 65535 blocks a table needs at least 16 rows a block to pass: 15 * 65535 is 983025,
        // while 16 * 65535 is 1048560. A descriptor that gains wide columns may therefore need a
        // larger block.
        auto descriptor = GetTableDescriptor(number);
        const std::string path = PathOf(descriptor->name + ".db");
        ASSERT_TRUE(CreateTable(path, number)) << descriptor->name;
        const std::string header = ReadWholeFile(path).substr(0, 6);
        // The record size is stored low byte first. The casts matter because char may be signed:
        // for 386 the bytes are 0x82 and 0x01, and 0x82 taken as a negative char would spoil the
        // sum 130 + 256.
        const size_t recordSize = static_cast<uint8_t>(header[0]) | static_cast<uint8_t>(header[1]) << 8;
        // Byte 5 holds the block size in kilobytes, so 16 means 16384 bytes.
        const size_t blockBytes = static_cast<uint8_t>(header[5]) * 1024u;
        // The division comes first and drops the fraction, since a record is not split between
        // blocks. With 386-byte rows in 16 KB blocks, (16384 - 6) / 386 gives 42, and 42 * 65535
        // is 2752470 rows.
        EXPECT_GE((blockBytes - 6) / recordSize * 65535, 1'000'000u)
            << descriptor->name << ": " << recordSize << "-byte rows in " << blockBytes << "-byte blocks";
    }
}

TEST_F(CreateTableTest, UseStyleGetsItsCategoriesStylesMoodsLanguagesAndSexesInOrder)
{
    const std::string path = PathOf("UseStyle.db");
    ASSERT_TRUE(CreateTable(path, 4));
    auto table = Read(path);
    ASSERT_EQ(table->RecordCount(), 34u);
    // One counter for each FType from 0 to 4. The call to at() throws on any other type instead of
    // writing past the vector.
    std::vector<int> typeCounts(5, 0);
    for (size_t row = 0; row < 34; ++row)
        ++typeCounts.at(size_t(Cell(*table, row, "FType").asInteger()));
    // The counts add up to the 34 rows and give the first row of each group: 0, 2, 22, 27 and 30.
    // Counts alone would not show the order, so the checks below look at rows next to these
    // borders.
    EXPECT_EQ(typeCounts, (std::vector<int>{2, 20, 5, 3, 4}));

    EXPECT_EQ(Cell(*table, 0, "FName").asText(), "Архив");
    EXPECT_EQ(Cell(*table, 0, "FSlipping").asInteger(), 499);
    // The first category names no category to slip to, and that cell must be blank; the second one
    // names the first.
    EXPECT_TRUE(Cell(*table, 0, "FCategorySlip").isNull());
    EXPECT_EQ(Cell(*table, 0, "FProtectName").asText(), "Default");
    EXPECT_EQ(Cell(*table, 1, "FName").asText(), "Горячая ротация");
    EXPECT_EQ(Cell(*table, 1, "FCategorySlip").asText(), "Архив");
    // The capital letter in the second word differs from the category's own name in FName. It
    // matches the name of the first row seeded into Protect, so the two spellings must not be
    // unified on one side alone.
    EXPECT_EQ(Cell(*table, 1, "FProtectName").asText(), "Горячая Ротация");
    EXPECT_EQ(Cell(*table, 2, "FName").asText(), "Acid");
    // "" written into a number column leaves it blank.
    EXPECT_TRUE(Cell(*table, 2, "FSlipping").isNull());
    EXPECT_EQ(Cell(*table, 21, "FName").asText(), "Other");
    EXPECT_EQ(Cell(*table, 22, "FName").asText(), "Счастливый");
    EXPECT_EQ(Cell(*table, 27, "FName").asText(), "Русский");
    EXPECT_EQ(Cell(*table, 33, "FName").asText(), "Другое");
    EXPECT_EQ(Cell(*table, 33, "FType").asInteger(), 4);
}

TEST_F(CreateTableTest, ProtectAndAdvClientSeeds)
{
    const std::string protect = PathOf("Protect.db");
    ASSERT_TRUE(CreateTable(protect, 6));
    auto table = Read(protect);
    ASSERT_EQ(table->RecordCount(), 3u);
    EXPECT_EQ(Cell(*table, 0, "FName").asText(), "Горячая Ротация");
    EXPECT_EQ(Cell(*table, 1, "FName").asText(), "--[COMMON]--");
    EXPECT_EQ(Cell(*table, 2, "FName").asText(), "Default");
    EXPECT_EQ(Cell(*table, 2, "FValue").asInteger(), 20);
    EXPECT_EQ(Cell(*table, 0, "FValue").asInteger(), 10);
    // The penalty of a seed row stays blank, which is a different state from a stored zero.
    EXPECT_TRUE(Cell(*table, 0, "FPenalty").isNull());

    const std::string client = PathOf("AdvClient.db");
    ASSERT_TRUE(CreateTable(client, 33));
    auto clients = Read(client);
    ASSERT_EQ(clients->RecordCount(), 1u);
    EXPECT_EQ(Cell(*clients, 0, "FName").asText(), "Реклама нашей радиостанции");
    EXPECT_EQ(Cell(*clients, 0, "FShortName").asText(), "Своя реклама");
    EXPECT_EQ(Cell(*clients, 0, "FPayTable").asText(), "Default");
}

// The parent folder does not exist, so the engine cannot create the file. The failure has to come
// back as false and as one error box, with no file left and the splash closed once.
TEST_F(CreateTableTest, AnEngineErrorShowsTheErrorBoxAndClosesTheSplash)
{
    const std::string path = folder_.file("NoSuchFolder/BaseSong.db").string();
    EXPECT_FALSE(CreateTable(path, 11));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(splashClosed_, 1);
    ASSERT_EQ(script_.asked().size(), 1u);
    const MessageDialogRequest& box = script_.asked()[0].message;
    EXPECT_EQ(box.type, mtError);
    EXPECT_EQ(box.buttons, mbOKOnly);
    // rfind with position 0 can match just at the start, so this reads as "begins with". The
    // engine's own message may follow the heading, and the test leaves that part open.
    EXPECT_EQ(box.text.rfind("Ошибка работы с Базой данных!\r", 0), 0u);
    EXPECT_NE(box.text.find("\r\rВозможные решения проблемы:\r1. Перезагрузите компьютер\r"),
              std::string::npos);
    EXPECT_NE(box.text.find("4. Свяжитесь с автором программы для разрешения проблемы"),
              std::string::npos);
}

TEST_F(CreateTableTest, TheStudioKeepsItsStartUpWindowOnAnError)
{
    // The inner scope overrides the fixture's Office kind until the end of the test. The error box
    // is still shown; the difference is that the closeSplash callback is not called.
    ScopedProgramKind studio(TProgramKind::Studio);
    EXPECT_FALSE(CreateTable(folder_.file("NoSuchFolder/Hour.db").string(), 2));
    EXPECT_EQ(splashClosed_, 0);
    EXPECT_EQ(script_.asked().size(), 1u);
}

TEST_F(CreateTableTest, AnExistingTableIsNotReplaced)
{
    const std::string path = PathOf("UseStyle.db");
    ASSERT_TRUE(CreateTable(path, 4));
    // The second call must fail without touching the file. A count of 34 shows that the seed rows
    // were neither lost nor added a second time, which would give 68.
    EXPECT_FALSE(CreateTable(path, 4));
    EXPECT_EQ(Read(path)->RecordCount(), 34u);
}

TEST_F(CreateTableTest, AQuoteInTheFolderNameStaysPartOfThePath)
{
    // The inserts in this file put a table path between double quotes, so a quote inside the path
    // could end the name early. Creation has to cope with it, and the three rows show that the
    // seeding reached the same file.
    fs::create_directories(folder_.file("Radio \"One\""));
    const std::string path = folder_.file("Radio \"One\"/Protect.db").string();
    ASSERT_TRUE(CreateTable(path, 6));
    EXPECT_EQ(Read(path)->RecordCount(), 3u);
}

TEST_F(CreateTableTest, NumbersOutsideTheCatalogueCreateNothing)
{
    // The number 47 is written out here and in WrongArgumentsAndUnreadableFiles, so a catalogue
    // that grows past it needs both tests changed.
    EXPECT_FALSE(CreateTable(PathOf("X.db"), 47));
    EXPECT_FALSE(fs::exists(PathOf("X.db")));
}

// ---------------------------------------------------------------------------------------
// Fill ratio of a table the engine wrote

class FillRatioOfRealTables : public TableFixture {};

// The ratio is the share of blocks that could be given back: 1 - needed / present, where needed is
// the record count divided by the records that fit a block, rounded up.
TEST_F(FillRatioOfRealTables, ACompactTableHasNoRoomAndSpareBlocksCount)
{
    const std::string path = PathOf("Rep_0703.db");
    ASSERT_TRUE(CreateTable(path, 27));
    EXPECT_EQ(GetParadoxFillRatio(path), 0.0);  // an empty table
    {
        // The inner block closes the table before its bytes are read below, so the header on disk
        // is complete by then.
        auto table = paradox::ParadoxTable::Open(path);
        paradox::WriteStatement statement(*table);
        for (int i = 0; i < 84; ++i)
            statement.Append({Value::Integer(39150), Value::Integer(i * 1000), Value::Integer(5)});
        statement.Commit();
    }
    // 386-byte records, 42 to a 16 KB block: 84 records fill two blocks.
    std::string bytes = ReadWholeFile(path);
    // These asserts pin the layout that the edit below relies on: 386-byte records, 16 KB blocks
    // and two blocks in use. If the catalogue changes table 27, they fail here instead of giving a
    // puzzling ratio later.
    ASSERT_EQ(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8, 386);
    ASSERT_EQ(bytes[5], 16);
    ASSERT_EQ(uint8_t(bytes[12]), 2);
    EXPECT_EQ(GetParadoxFillRatio(path), 0.0);

    // The same records spread over four blocks, as deletions leave a table of other programs.
    bytes[12] = 4;
    // The file grows by two blocks of 16384 bytes, so its length agrees with the four blocks the
    // header now claims.
    bytes.resize(bytes.size() + 2 * 16384, '\0');
    const std::string spread = folder_.write("Spread.db", bytes).string();
    // 84 records at 42 a block need 2 blocks of the 4 present, so 1 - 2 / 4 gives 0.5.
    EXPECT_DOUBLE_EQ(GetParadoxFillRatio(spread), 0.5);
}

// ---------------------------------------------------------------------------------------
// Structure check

TEST(FieldTypeCompatibility, ByClassAndSize)
{
    struct Case {
        TFieldType fieldClass;
        // For strings this is one more than the number of characters: 41 goes with tcChar40 and
        // 193 with tcChar192.
        int dataSize;
        uint8_t code;
        bool expected;
    };
    // String sizes must match exactly, so a wider or a narrower column both count as different.
    // Numbers of different width do not match either, and a currency field is not taken for a
    // float. A string is accepted for tcAutoInc, as are the memo and blob rows with codes 15 and
    // 200.
    const Case cases[] = {
        {TFieldType::ftString, 41, tcChar40, true},
        {TFieldType::ftString, 65, tcChar40, false},
        {TFieldType::ftString, 41, tcChar64, false},
        {TFieldType::ftString, 193, tcChar192, true},
        {TFieldType::ftString, 17, tcChar16, true},
        {TFieldType::ftString, 161, tcChar160, true},
        {TFieldType::ftSmallint, 2, tcSmallInt, true},
        {TFieldType::ftSmallint, 2, tcTime, false},
        {TFieldType::ftInteger, 4, tcSmallInt, false},
        {TFieldType::ftInteger, 4, tcInteger, true},
        {TFieldType::ftTime, 4, tcTime, true},
        {TFieldType::ftDate, 4, tcDate, true},
        {TFieldType::ftDateTime, 8, tcDate, false},
        {TFieldType::ftBoolean, 2, tcBoolean, true},
        {TFieldType::ftFloat, 8, tcFloat, true},
        {TFieldType::ftFloat, 8, tcNumeric, true},
        {TFieldType::ftCurrency, 8, tcFloat, false},
        {TFieldType::ftString, 41, tcAutoInc, true},
        {TFieldType::ftMemo, 0, 15, true},
        {TFieldType::ftBlob, 0, 200, true},
    };
    // The code is cast to int for the message because a uint8_t would be printed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(IsFieldTypeCompatible(c.fieldClass, c.dataSize, c.code), c.expected)
            << int(c.code) << " " << c.dataSize;
}

class StructureCheckTest : public TableFixture {};

// The results used in these tests are -1 for an empty path or a number outside the catalogue, 1
// for a file that is missing or cannot be read as a table, 2 for a failed rebuild and 0 for a
// table that matches or was brought to match.
TEST_F(StructureCheckTest, WrongArgumentsAndUnreadableFiles)
{
    EXPECT_EQ(CheckTableStructure("", 3), -1);
    EXPECT_EQ(CheckTableStructure(PathOf("Hour.db"), -1), -1);
    EXPECT_EQ(CheckTableStructure(PathOf("Hour.db"), 47), -1);
    EXPECT_EQ(CheckTableStructure(PathOf("Hour.db"), 2), 1);
    const std::string junk = folder_.write("Patterns.db", std::string(100, 'x')).string();
    EXPECT_EQ(CheckTableStructure(junk, 1), 1);
    // An unreadable file is reported and left byte for byte as it was, not replaced by a fresh
    // table.
    EXPECT_EQ(ReadWholeFile(junk), std::string(100, 'x'));
}

TEST_F(StructureCheckTest, ACatalogueTableOnlyGetsItsDefaults)
{
    const std::string path = PathOf("Jingles.db");
    ASSERT_TRUE(CreateTable(path, 17));
    {
        TQuery insert;
        insert.SQL.Add("INSERT INTO \"" + path + "\" (FName, FGroup) VALUES (\"A\", \"\")");
        insert.ExecSQL();
        // Add appends a line to the statement, so without Clear the second ExecSQL would run the
        // text of both inserts.
        insert.SQL.Clear();
        insert.SQL.Add("INSERT INTO \"" + path + "\" (FName, FGroup) VALUES (\"B\", \"Утро\")");
        insert.ExecSQL();
    }
    // The result is 0 and no conversion is announced, yet the check still writes defaults: the
    // empty group of row A becomes "Default" and the group of row B stays.
    EXPECT_EQ(CheckTableStructure(path, 17), 0);
    EXPECT_TRUE(splash_.empty());
    auto table = Read(path);
    EXPECT_EQ(Cell(*table, 0, "FGroup").asText(), "Default");
    EXPECT_EQ(Cell(*table, 1, "FGroup").asText(), "Утро");
    // The Temp folder is where a rebuild makes its copy, so its absence shows that no rebuild was
    // started.
    EXPECT_FALSE(fs::exists(folder_.file("Temp")));
}

TEST_F(StructureCheckTest, AddsMissingAndDropsExtraColumnsWithoutRebuilding)
{
    // AdvOrder as an older program made it: FRemind missing, an extra column at the end.
    std::vector<FieldDef> fields = {
        Of("FYear", FieldType::Short),       Of("FOrder", FieldType::Long),
        Of("FDate", FieldType::Date),        Alpha("FAgent", 64),
        Alpha("FClient", 64),                Of("FExec", FieldType::Logical),
        Of("FORAGENT", FieldType::Short),    Alpha("FPayTable", 40),
        Of("FDiscount", FieldType::Number),  Alpha("FObsolete", 10)};
    const std::string path = MakeTable(
        "AdvOrder.db", fields,
        {{Value::Integer(2007), Value::Integer(15), Value::Integer(39000), Value::Text("Агент"),
          Value::Text("Клиент"), Value::Bool(true), Value::Integer(1), Value::Text("Default"),
          Value::Float(2.5), Value::Text("old")}});

    EXPECT_EQ(CheckTableStructure(path, 36), 0);
    // One line announces the conversion. A rebuild would add percentage lines, as
    // AnOlderTableIsRebuiltWithEveryValueKept expects, so exactly one line means the columns were
    // changed in place.
    ASSERT_EQ(splash_.size(), 1u);
    EXPECT_EQ(splash_[0], "Convert base AdvOrder.db... Wait");
    ExpectCatalogueStructure(path, 36);
    auto table = Read(path);
    ASSERT_EQ(table->RecordCount(), 1u);
    EXPECT_EQ(Cell(*table, 0, "FClient").asText(), "Клиент");
    EXPECT_EQ(Cell(*table, 0, "FDiscount").asFloat(), 2.5);
    // The added column gets its default of -1 in rows that were already there, not a blank.
    EXPECT_EQ(Cell(*table, 0, "FRemind").asInteger(), -1);
    EXPECT_FALSE(table->FindField("FObsolete").has_value());
    EXPECT_FALSE(fs::exists(folder_.file("Temp")));
}

TEST_F(StructureCheckTest, AnOddColumnNameIsDroppedAloneAndChangesNothingElse)
{
    // The first odd name holds a comma and the words DROP FName, so used bare in a list of columns
    // to drop it would take FName along. The second holds double quotes, which could end a quoted
    // name too early. Both must go, with the real columns and their values kept.
    std::vector<FieldDef> fields = {Alpha("FName", 40), Of("FHour", FieldType::Short),
                                    Alpha("FNameHour", 40), Alpha("X, DROP FName", 5),
                                    Alpha("Old \"note\"", 5)};
    const std::string path = MakeTable(
        "Patterns.db", fields,
        {{Value::Text("Будни"), Value::Integer(7), Value::Text("Утро"), Value::Text("a"),
          Value::Text("b")}});
    EXPECT_EQ(CheckTableStructure(path, 1), 0);
    ExpectCatalogueStructure(path, 1);
    auto table = Read(path);
    EXPECT_EQ(Cell(*table, 0, "FName").asText(), "Будни");
    EXPECT_EQ(Cell(*table, 0, "FNameHour").asText(), "Утро");
}

TEST_F(StructureCheckTest, AnOlderTableIsRebuiltWithEveryValueKept)
{
    // Jingles as an older program made it: FName 40 characters long, the start time in
    // whole minutes, one column since dropped and the last three columns not there yet.
    std::vector<FieldDef> fields = {
        Alpha("FGroup", 40),              Alpha("FName", 40),
        Alpha("FPath", 192),              Of("FStartVol", FieldType::Short),
        Of("FEndVol", FieldType::Short),  Of("FStartTime", FieldType::Short),
        Of("FChkSize", FieldType::Long),  Of("FFadeInLen", FieldType::Time),
        Of("FFadeOutLen", FieldType::Time), Of("FMixOut", FieldType::Time),
        Of("FTime", FieldType::Time),     Of("FNoAutoMix", FieldType::Logical),
        Alpha("FOldNote", 10)};
    const std::string longName = "Джингл с очень длинным именем до сорока!";
    // The name must fill the old column to its last character. The length is counted in characters
    // because Cyrillic letters take more than one byte in UTF-8, so size() would give a larger
    // number.
    ASSERT_EQ(CharCount(longName), 40u);
    std::vector<paradox::Record> rows;
    rows.push_back({Value::Text("Утро"), Value::Text(longName), Value::Text("\\J\\MORNING.MP3"),
                    Value::Integer(90), Value::Integer(80), Value::Integer(90),
                    Value::Integer(1234), Value::Integer(1500), Value::Integer(2500),
                    Value::Integer(3000), Value::Integer(185000), Value::Bool(true),
                    Value::Text("x")});
    // Blank cells stay blank, a blank group gets the default, minutes beyond a day fit no
    // time of day.
    rows.push_back({Value(), Value::Text("Второй"), Value(), Value(), Value(), Value(), Value(),
                    Value(), Value(), Value(), Value(), Value::Bool(false), Value()});
    // A negative volume is ordinary data and must survive. 2000 minutes is past the 1440 of a day,
    // so that start time turns blank. The zero in FTime is a real value and must not turn blank.
    rows.push_back({Value::Text("Ночь"), Value::Text("Третий"), Value(), Value::Integer(-5),
                    Value(), Value::Integer(2000), Value(), Value(), Value(), Value(),
                    Value::Integer(0), Value(), Value()});
    // These rows bring the total to 453, enough for the progress lines checked at the end to show
    // steps between 0 and 100 percent.
    for (int i = 0; i < 450; ++i)
        rows.push_back({Value::Text("Много"), Value::Text("Ролик " + std::to_string(i)),
                        Value(), Value(), Value(), Value::Integer(i % 1440), Value(), Value(),
                        Value(), Value(), Value(), Value(), Value()});
    const std::string path = MakeTable("Jingles.db", fields, rows);

    EXPECT_EQ(CheckTableStructure(path, 17), 0);
    ExpectCatalogueStructure(path, 17);
    auto table = Read(path);
    ASSERT_EQ(table->RecordCount(), rows.size());

    EXPECT_EQ(Cell(*table, 0, "FGroup").asText(), "Утро");
    EXPECT_EQ(Cell(*table, 0, "FName").asText(), longName);
    EXPECT_EQ(Cell(*table, 0, "FPath").asText(), "\\J\\MORNING.MP3");
    EXPECT_EQ(Cell(*table, 0, "FStartVol").asInteger(), 90);
    EXPECT_EQ(Cell(*table, 0, "FEndVol").asInteger(), 80);
    // Minutes become milliseconds: 90 * 60000 is 5400000.
    EXPECT_EQ(Cell(*table, 0, "FStartTime").asInteger(), 90 * 60000);  // 01:30
    EXPECT_EQ(Cell(*table, 0, "FChkSize").asInteger(), 1234);
    EXPECT_EQ(Cell(*table, 0, "FFadeInLen").asInteger(), 1500);
    EXPECT_EQ(Cell(*table, 0, "FFadeOutLen").asInteger(), 2500);
    EXPECT_EQ(Cell(*table, 0, "FMixOut").asInteger(), 3000);
    EXPECT_EQ(Cell(*table, 0, "FTime").asInteger(), 185000);
    EXPECT_EQ(Cell(*table, 0, "FNoAutoMix").asBool(), true);
    // Columns that the old table lacked and that have no default stay blank after the rebuild.
    EXPECT_TRUE(Cell(*table, 0, "FMixIn").isNull());
    EXPECT_TRUE(Cell(*table, 0, "FHAmplif").isNull());
    EXPECT_FALSE(table->FindField("FOldNote").has_value());

    EXPECT_EQ(Cell(*table, 1, "FGroup").asText(), "Default");
    EXPECT_TRUE(Cell(*table, 1, "FStartTime").isNull());
    EXPECT_TRUE(Cell(*table, 1, "FStartVol").isNull());
    // The kind is checked first, so that a blank cell cannot pass for a stored false.
    EXPECT_EQ(Cell(*table, 1, "FNoAutoMix").kind(), Value::Kind::Bool);
    EXPECT_FALSE(Cell(*table, 1, "FNoAutoMix").asBool());

    EXPECT_EQ(Cell(*table, 2, "FStartVol").asInteger(), -5);
    EXPECT_TRUE(Cell(*table, 2, "FStartTime").isNull());
    EXPECT_EQ(Cell(*table, 2, "FTime").asInteger(), 0);
    EXPECT_FALSE(Cell(*table, 2, "FTime").isNull());

    // Row 3 + i must hold song i, which shows that this rebuild keeps the table order and loses or
    // doubles no row.
    for (size_t i = 0; i < 450; ++i) {
        EXPECT_EQ(Cell(*table, 3 + i, "FName").asText(), "Ролик " + std::to_string(i));
        EXPECT_EQ(Cell(*table, 3 + i, "FStartTime").asInteger(), int64_t(i % 1440) * 60000);
    }

    // The splash line told of the conversion and its progress.
    ASSERT_GE(splash_.size(), 4u);
    // The first line names the file, while the progress lines use the catalogue's title. The
    // figures depend on the row count: 200 of 453 rows is 44 percent and 400 of 453 is 88, both
    // rounded down. Changing the number of rows above changes these strings.
    EXPECT_EQ(splash_[0], "Convert base Jingles.db... Wait");
    EXPECT_EQ(splash_[1], "Convert База джинглов   0%... Wait");
    EXPECT_EQ(splash_[2], "Convert База джинглов  44%... Wait");
    EXPECT_EQ(splash_[3], "Convert База джинглов  88%... Wait");
    EXPECT_EQ(splash_.back(), "Convert База джинглов 100%... Wait");

    // Nothing is left behind.
    EXPECT_FALSE(fs::exists(folder_.file("Jingles.bak")));
    EXPECT_FALSE(fs::exists(folder_.file("Temp/Jingles.db")));
}

TEST_F(StructureCheckTest, AReadOnlyFileIsMadeWritable)
{
    const std::string path = PathOf("Patterns.db");
    ASSERT_TRUE(CreateTable(path, 1));
    // By default fs::permissions replaces the whole set, so this takes the owner's write
    // permission away.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(CheckTableStructure(path, 1), 0);
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
}

TEST_F(StructureCheckTest, AFailedRebuildIsAFailureAndKeepsTheTable)
{
    // FName has 20 characters where the catalogue has 40. A column of another type or size cannot
    // be fixed by adding or dropping columns, so this sends the check to a full rebuild. The tests
    // below use the same table for that reason.
    std::vector<FieldDef> fields = {Alpha("FName", 20), Of("FHour", FieldType::Short),
                                    Alpha("FNameHour", 40)};
    const std::string path =
        MakeTable("Patterns.db", fields,
                  {{Value::Text("Будни"), Value::Integer(7), Value::Text("Утро")}});
    // Something in the way of the old file's step aside that cannot be removed.
    fs::create_directories(folder_.file("Patterns.bak/inside"));

    // The folder is not empty, so it can neither be deleted as a file nor be replaced by a rename.
    // The check must report 2, and the table must keep its old row under its own name.
    EXPECT_EQ(CheckTableStructure(path, 1), 2);
    auto table = Read(path);
    ASSERT_EQ(table->RecordCount(), 1u);
    EXPECT_EQ(Cell(*table, 0, "FName").asText(), "Будни");
    EXPECT_EQ(Cell(*table, 0, "FNameHour").asText(), "Утро");
    EXPECT_TRUE(fs::is_directory(folder_.file("Patterns.bak/inside")));
}

TEST_F(StructureCheckTest, ATempFolderOrAnOldCopyInTheWayStopsTheRebuild)
{
    std::vector<FieldDef> fields = {Alpha("FName", 20), Of("FHour", FieldType::Short),
                                    Alpha("FNameHour", 40)};
    const std::string path = MakeTable("Patterns.db", fields,
                                       {{Value::Text("Будни"), Value::Integer(7), Value()}});
    // A plain file takes the name that the rebuild needs for its folder, so the folder cannot be
    // made.
    folder_.write("Temp", "not a folder");
    EXPECT_EQ(CheckTableStructure(path, 1), 2);
    ASSERT_EQ(script_.asked().size(), 1u);
    EXPECT_EQ(script_.asked()[0].message.text, "Не могу создать папку " + PathOf("Temp"));

    fs::remove(folder_.file("Temp"));
    // Now the folder can exist, but the name of the copy is held by a folder with contents, which
    // a plain remove cannot delete.
    fs::create_directories(folder_.file("Temp/Patterns.db/inside"));
    EXPECT_EQ(CheckTableStructure(path, 1), 2);
    // The script keeps earlier dialogs, so the second failure is entry 1 and the total is 2.
    ASSERT_EQ(script_.asked().size(), 2u);
    EXPECT_EQ(script_.asked()[1].message.text,
              "Не могу удалить файл предыдущего архивирования: " + PathOf("Temp/Patterns.db"));
    EXPECT_EQ(Cell(*Read(path), 0, "FName").asText(), "Будни");
}

// The copy takes the table's place in one exchange of names: the old file never steps aside,
// so a link to nowhere at its step-aside name neither stops the rebuild nor is touched.
TEST_F(StructureCheckTest, TheCopyIsSwappedInWithoutTheOldFileSteppingAside)
{
    std::vector<FieldDef> fields = {Alpha("FName", 20), Of("FHour", FieldType::Short),
                                    Alpha("FNameHour", 40)};
    const std::string path = MakeTable("Patterns.db", fields,
                                       {{Value::Text("Будни"), Value::Integer(7), Value()}});
    // The first argument is the target and the second the link. The target does not exist, so
    // fs::exists would answer false for this link; that is why the check below asks is_symlink.
    fs::create_symlink(folder_.file("nowhere"), folder_.file("Patterns.bak"));

    EXPECT_EQ(CheckTableStructure(path, 1), 0);
    EXPECT_TRUE(script_.asked().empty());
    ExpectCatalogueStructure(path, 1);
    EXPECT_EQ(Cell(*Read(path), 0, "FName").asText(), "Будни");
    EXPECT_TRUE(fs::is_symlink(folder_.file("Patterns.bak")));
    EXPECT_FALSE(fs::exists(folder_.file("Temp/Patterns.db")));
}

TEST_F(StructureCheckTest, ADamagedTableIsNotRebuilt)
{
    std::vector<FieldDef> fields = {Alpha("FName", 20), Of("FHour", FieldType::Short),
                                    Alpha("FNameHour", 40)};
    const std::string path = MakeTable(
        "Patterns.db", fields,
        {{Value::Text("Будни"), Value::Integer(7), Value()}, {Value::Text("Выходные"), Value(), Value()}});
    // The header claims more records than the blocks hold.
    std::string bytes = ReadWholeFile(path);
    // Byte 6 is the low byte of the record count. The file holds two rows and now claims five.
    bytes[6] = 5;
    folder_.write("Patterns.db", bytes);
    // Makes sure that the engine does notice the damage; otherwise the result below could come
    // from some other failure.
    ASSERT_FALSE(Read(path)->Damage().empty());

    EXPECT_EQ(CheckTableStructure(path, 1), 2);
    // The damaged file must stay identical byte for byte, since a rebuild would copy just the rows
    // that can be read and drop the evidence of the rest.
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_FALSE(fs::exists(folder_.file("Temp/Patterns.db")));
}

TEST_F(StructureCheckTest, RebuildWithTheProgressWindowCopiesInKeyOrder)
{
    std::vector<FieldDef> fields = {Alpha("FName", 20), Of("FHour", FieldType::Short),
                                    Alpha("FNameHour", 40)};
    // The rows are stored in the reverse of their key order, so a sorted copy differs from an
    // unsorted one at both ends.
    const std::string path = MakeTable(
        "Patterns.db", fields,
        {{Value::Text("Я"), Value::Integer(1), Value::Text("c")},
         {Value::Text("Б"), Value::Integer(2), Value::Text("b")},
         {Value::Text("A"), Value::Integer(3), Value::Text("a")}});
    ASSERT_EQ(CheckTableStructure(path, 1), 0);  // rebuilt in table order
    EXPECT_EQ(Cell(*Read(path), 0, "FName").asText(), "Я");

    // The structure already matches after the check above, so RebuildTable copies on request
    // without looking for a difference. Passing true asks for the progress window and, as the rows
    // below show, for key order.
    ASSERT_TRUE(RebuildTable(path, 1, true));
    auto table = Read(path);
    ASSERT_EQ(table->RecordCount(), 3u);
    EXPECT_EQ(Cell(*table, 0, "FName").asText(), "A");
    EXPECT_EQ(Cell(*table, 1, "FName").asText(), "Б");
    EXPECT_EQ(Cell(*table, 2, "FName").asText(), "Я");
    // The other cells must travel with their row: "c" was stored beside "Я".
    EXPECT_EQ(Cell(*table, 2, "FNameHour").asText(), "c");
    // The title with 0 comes first, and an empty text with -1 is the last call. Three rows bring
    // no step in between.
    EXPECT_EQ(progress_, (std::vector<std::string>{"Шаблоны суток|0", "|-1"}));
}

TEST_F(StructureCheckTest, RebuildOfAMissingFileIsNothingToDo)
{
    // A missing file counts as success here, while CheckTableStructure answers 1 for it. No empty
    // table may be created in its place.
    EXPECT_TRUE(RebuildTable(PathOf("Hour.db"), 2, false));
    EXPECT_FALSE(fs::exists(PathOf("Hour.db")));
}

TEST_F(StructureCheckTest, DefaultsFillOnlyEmptyCells)
{
    const std::string path = PathOf("AdvAddShape.db");
    ASSERT_TRUE(CreateTable(path, 38));
    {
        TQuery insert;
        insert.SQL.Add("INSERT INTO \"" + path + "\" (FName) VALUES (\"Пустой\")");
        insert.ExecSQL();
        insert.SQL.Clear();
        // The second row sets some columns to values other than their defaults, among them FALSE
        // and 0, to show that these count as filled.
        insert.SQL.Add("INSERT INTO \"" + path +
                       "\" (FName, FMainT, FShiftT, FIgnMxIn, FOverTime) "
                       "VALUES (\"Свой\", 3, 7, FALSE, 0)");
        insert.ExecSQL();
    }
    // Called directly, without a structure check, so the values below come from the filling step
    // alone.
    FillNewFieldDefaults(path, 38);
    auto table = Read(path);
    EXPECT_EQ(Cell(*table, 0, "FMainT").asInteger(), 1);
    EXPECT_EQ(Cell(*table, 0, "FShiftT").asInteger(), -1);
    EXPECT_EQ(Cell(*table, 0, "FOverTime").asInteger(), 5);
    EXPECT_EQ(Cell(*table, 0, "FPrecision").asInteger(), 10);
    EXPECT_EQ(Cell(*table, 0, "FIgnMxIn").asBool(), true);
    EXPECT_EQ(Cell(*table, 0, "FMixSec").asInteger(), 0);
    // A default of zero is written as a real zero, while FMainC has no default and stays blank.
    EXPECT_FALSE(Cell(*table, 0, "FMixSec").isNull());
    EXPECT_TRUE(Cell(*table, 0, "FMainC").isNull());
    EXPECT_EQ(Cell(*table, 1, "FMainT").asInteger(), 3);
    EXPECT_EQ(Cell(*table, 1, "FShiftT").asInteger(), 7);
    EXPECT_EQ(Cell(*table, 1, "FIgnMxIn").asBool(), false);
    EXPECT_EQ(Cell(*table, 1, "FOverTime").asInteger(), 0);
}

TEST_F(StructureCheckTest, ConvertProgressLine)
{
    ShowConvertProgress("База песен", 7);
    // When a path is given instead of a title, the line shows just the file name.
    ShowConvertProgress("C:\\Zelmora\\BaseSong.db", 100);
    ShowConvertProgress(std::string(80, 'x'), 50);
    ASSERT_EQ(splash_.size(), 3u);
    // The percentage is padded to three places, so 7 stands after three spaces and 100 after one,
    // and the line keeps its length as the numbers grow.
    EXPECT_EQ(splash_[0], "Convert База песен   7%... Wait");
    EXPECT_EQ(splash_[1], "Convert BaseSong.db 100%... Wait");
    // In the Office program the line is cut at 64 characters: "Convert " takes 8 and leaves 56 for
    // the name, so a long name pushes the percentage out. The Studio below shows the whole line.
    EXPECT_EQ(splash_[2], "Convert " + std::string(56, 'x'));

    ScopedProgramKind studio(TProgramKind::Studio);
    ShowConvertProgress(std::string(80, 'x'), 50);
    EXPECT_EQ(splash_[3], "Convert " + std::string(80, 'x') + "  50%... Wait");
}

TEST_F(StructureCheckTest, EitherProgramAcceptsTheOthersAdvShape)
{
    const std::string path = PathOf("AdvShape.db");
    {
        // The Studio kind ends with this block, so the table is created by one program and checked
        // as the other, the fixture's Office.
        ScopedProgramKind studio(TProgramKind::Studio);
        ASSERT_TRUE(CreateTable(path, 29));
    }
    EXPECT_EQ(CheckTableStructure(path, 29), 0);
    EXPECT_TRUE(splash_.empty());
    auto table = Read(path);
    // The third column still has the name the Studio gave it, so the check accepted the table as
    // it was and did not rename or rebuild it.
    EXPECT_EQ(table->Fields()[2].name, "FPreload");
}

}  // namespace
