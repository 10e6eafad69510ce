/*
 * Checks the catalogue against literal expectations written out a second time, so that an
 * accidental edit of a name, key, type, default or row position shows up as a failure. One test
 * walks through all table numbers and checks the general rules, and the others pick single tables
 * by number for details such as shared lists, captions and defaults. Tests that depend on the
 * order of AdvShape set the program kind with a ScopedProgramKind before they ask for a
 * descriptor. The last ones cover the helpers for SQL texts, release and length limits.
 */
#include "shared/station/DataBaseCatalogue.h"

#include <set>

#include <gtest/gtest.h>

#include "platform/rtl/Text.h"
#include "shared/ProgramKind.h"

namespace {

// ---------------------------------------------------------------------------------------
// Catalogue

TEST(TableCatalogue, NumbersOutsideTheCatalogueGiveNothing)
{
    // These are the nearest invalid numbers on both sides of the range 0 to 46, so a bound that is
    // off by one is noticed.
    EXPECT_EQ(GetTableDescriptor(-1), nullptr);
    EXPECT_EQ(GetTableDescriptor(47), nullptr);
}

// Compares the two tables column by column, which would also catch AdvEnds being given a similar
// but different list, such as the 14 columns of InfoRolls.
TEST(TableCatalogue, AdvEndsSharesTheColumnsOfAdvStarts)
{
    auto ends = GetTableDescriptor(41);
    auto starts = GetTableDescriptor(40);
    ASSERT_NE(ends, nullptr);
    EXPECT_EQ(ends->name, "AdvEnds");
    EXPECT_EQ(ends->description, "База вылетов");
    EXPECT_EQ(ends->key, "FGroup,FName");
    EXPECT_EQ(ends->group, TTableGroup::Advertising);
    // A fatal check, because the loop and the fixed index 14 below need all 15 fields to be there.
    ASSERT_EQ(ends->fields.size(), 15u);
    for (size_t i = 0; i < ends->fields.size(); ++i) {
        EXPECT_EQ(ends->fields[i].name, starts->fields[i].name);
        EXPECT_EQ(ends->fields[i].typeCode, starts->fields[i].typeCode);
        EXPECT_EQ(ends->fields[i].defaultValue, starts->fields[i].defaultValue);
    }
    EXPECT_EQ(ends->fields[0].name, "FGroup");
    EXPECT_EQ(ends->fields[0].defaultValue, "Default");
    EXPECT_EQ(ends->fields[14].name, "FHAmplif");
}

// Goes through the numbers in order, so a row that has moved fails on its name, even if its
// columns are intact.
TEST(TableCatalogue, EveryTableHasItsNameCaptionKeyGroupAndColumnCount)
{
    struct Expected {
        const char* name;
        const char* key;
        int group;
        size_t columns;
    };
    // The rows stand in table number order, two to a line. The group is given as the plain number
    // of the TTableGroup value, so renumbering that enumeration fails here too.
    const Expected expected[kTableCount] = {
        {"WeekAir", "FDayOfWeek,FDate", 1, 3},      {"Patterns", "FName", 1, 3},
        {"Hour", "FName", 1, 12},                   {"FormatHour", "FName,FNumber", 1, 8},
        {"UseStyle", "FName,FType", 1, 10},         {"CatComby", "FName,FType", 1, 4},
        {"Protect", "FName,FNumber", 1, 7},         {"DefaultFader", "FType", 1, 13},
        {"Preferences", "FName,FGroup", 1, 6},      {"DayPart", "FName", 1, 8},
        {"DJEffect", "FNumber", 0, 2},              {"BaseSong", "FName,FArtist", 1, 37},
        {"SongGrpArt", "FID,FNumber", 1, 3},        {"EditList", "FDate,FHour,FNumber", 0, 29},
        {"PlayList", "FDate,FHour,FNumber", 1, 29}, {"History", "FDate,FHour,FNumber", 0, 15},
        {"Charts", "FGroup,FGroupType,FNumber", 1, 8}, {"Jingles", "FGroup,FName", 1, 15},
        {"BlocksTime", "FTime", 2, 3},              {"BlockParm", "FName", 2, 15},
        {"Blocks", "FDayOfWeek,FTime", 2, 4},       {"SetBlock", "FName,FNumber", 2, 5},
        {"BlockShed", "FDate,FTime", 2, 5},         {"TextNet", "FTime", 3, 2},
        {"TextSet", "FDate,FTime,FNumber", 3, 4},   {"Samples", "FName", 1, 7},
        {"SetSampl", "FNameBrd,FName", 1, 4},       {"Rep_", "FDate,FTime", 0, 12},
        {"AdvNet", "FDayOfWeek,FTime", 4, 10},      {"AdvShape", "FName", 4, 32},
        {"AdvBlock", "FDate,FTime,FNumber", 4, 7},  {"AdvStore", "FDate,FTime,FNumber", 4, 7},
        {"AdvRoll", "FName", 4, 29},                {"AdvClient", "FName", 4, 12},
        {"AdvCost", "FName,FType", 4, 11},          {"AdvAgent", "FName", 4, 9},
        {"AdvOrder", "FYear,FOrder", 4, 10},        {"ExclusionDays", "FStartDate,FStartTime", 1, 5},
        {"AdvAddShape", "FName", 4, 22},            {"AdvAddHard", "FDate,FTime,FNumber", 4, 6},
        {"AdvStarts", "FGroup,FName", 4, 15},       {"AdvEnds", "FGroup,FName", 4, 15},
        {"AdvFrees", "FGroup,FName", 4, 15},        {"AdvAdds", "FGroup,FName", 4, 15},
        {"InfoRolls", "FGroup,FName", 1, 14},       {"Underlays", "FGroup,FName", 1, 14},
        {"Effects", "FGroup,FName", 1, 14}};
    for (int number = 0; number < kTableCount; ++number) {
        // Adds the table number to failure messages; without it a failure in the loop would not
        // tell which table it came from.
        SCOPED_TRACE(number);
        auto d = GetTableDescriptor(number);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->name, expected[number].name);
        EXPECT_EQ(d->key, expected[number].key);
        EXPECT_EQ(static_cast<int>(d->group), expected[number].group);
        EXPECT_EQ(d->fields.size(), expected[number].columns);
        EXPECT_FALSE(d->description.empty());
        std::set<std::string> names;
        // Inserting into the set reports false for a name already present. Names are put in upper
        // case first, so two columns that differ only in case count as duplicates. The set is then
        // reused for the key check below.
        for (const TTableFieldDef& field : d->fields) {
            EXPECT_TRUE(names.insert(AnsiUpperCase(field.name)).second) << field.name;
            // Codes 0, 2 and 14 exist but no table uses them.
            EXPECT_LT(field.typeCode, tcTypeCodeCount);
            EXPECT_NE(field.typeCode, tcAutoInc);
            EXPECT_NE(field.typeCode, tcNumeric);
            EXPECT_NE(field.typeCode, tcChar160);
        }
        // Every key column is a column of the table.
        std::string key = d->key + ",";
        // The comma appended to the key lets the last name end like the others. For "FDate,FTime,"
        // the commas are at 5 and 11, giving "FDate" and "FTime"; the search from 12 then finds
        // nothing and the loop ends.
        for (size_t start = 0, comma; (comma = key.find(',', start)) != std::string::npos;
             start = comma + 1)
            EXPECT_TRUE(names.count(AnsiUpperCase(key.substr(start, comma - start))));
    }
}

// The comparison is exact, so a Latin letter that merely looks like a Cyrillic one would make it
// fail, although both look the same on screen.
TEST(TableCatalogue, CaptionsAreStoredAsWritten)
{
    // Written in Cyrillic letters throughout, the capital С among them.
    EXPECT_EQ(GetTableDescriptor(5)->description, "Составные категории");
    EXPECT_EQ(GetTableDescriptor(28)->description, "Сетка рекламных блоков");
    EXPECT_EQ(GetTableDescriptor(9)->description, "Часы выходов (Daypart)");
    EXPECT_EQ(GetTableDescriptor(13)->description, "Редактируемый плейлист");
    EXPECT_EQ(GetTableDescriptor(14)->description, "База плейлистов");
    EXPECT_EQ(GetTableDescriptor(46)->description, "База эффектов");
}

// EditList and PlayList use one column list but differ in group, so this guards against a shared
// list being taken as a reason to share the whole row.
TEST(TableCatalogue, SharedColumnListsDifferOnlyInNameCaptionAndGroup)
{
    auto editList = GetTableDescriptor(13);
    auto playList = GetTableDescriptor(14);
    EXPECT_EQ(editList->group, TTableGroup::None);
    EXPECT_EQ(playList->group, TTableGroup::MusicAndSchedule);
    ASSERT_EQ(editList->fields.size(), playList->fields.size());
    for (size_t i = 0; i < editList->fields.size(); ++i)
        EXPECT_EQ(editList->fields[i].name, playList->fields[i].name);
    // Table 31 is AdvStore and 45 is Underlays, one further user each of the other shared lists.
    EXPECT_EQ(GetTableDescriptor(31)->fields.size(), 7u);
    EXPECT_EQ(GetTableDescriptor(45)->fields[0].defaultValue, "Default");
}

TEST(TableCatalogue, ColumnsCarryTheirTypesAndDefaults)
{
    // Stays in force for the whole test because the last two rows of the table, for AdvShape at
    // indexes 2 and 3, hold for the office order only.
    ScopedProgramKind office(TProgramKind::Office);
    struct Column {
        int table;
        size_t index;
        const char* name;
        uint8_t typeCode;
        const char* defaultValue;
    };
    // Indexes count from zero: index 36 of table 11 is the last of the 37 columns of BaseSong. An
    // empty text states that the column must have no default.
    const Column columns[] = {
        {7, 11, "FHRMSLevel", tcSmallInt, "-800"},
        {7, 12, "FHPeakLevel", tcSmallInt, ""},
        {11, 5, "FPath", tcChar192, ""},
        {11, 6, "FTime", tcTime, ""},
        {11, 36, "FYoRelease", tcSmallInt, ""},
        {16, 1, "FGroupType", tcSmallInt, "0"},
        {19, 2, "FCategory", tcChar40, "Default"},
        {15, 14, "FAmp", tcFloat, ""},
        {33, 6, "FPhone", tcChar16, ""},
        {33, 5, "FAddr", tcChar128, ""},
        {34, 5, "FFSize", tcSmallInt, "3599"},
        {36, 6, "ForAgent", tcSmallInt, ""},
        {36, 9, "FRemind", tcSmallInt, "-1"},
        {38, 14, "FIgnMxIn", tcBoolean, "True"},
        {38, 21, "FPromoIn", tcSmallInt, "0"},
        {39, 2, "FNumber", tcSmallInt, "0"},
        {27, 3, "FSize", tcFloat, ""},
        {9, 0, "FName", tcChar32, ""},
        {9, 7, "FDOW6", tcInteger, ""},
        {22, 0, "FDate", tcDate, ""},
        {29, 2, "FFollow", tcSmallInt, ""},
        {29, 3, "FPreload", tcTime, ""},
    };
    for (const Column& c : columns) {
        SCOPED_TRACE(c.name);
        auto d = GetTableDescriptor(c.table);
        // Ends the test before the lines below could index past the end of a list that has become
        // shorter.
        ASSERT_LT(c.index, d->fields.size());
        EXPECT_EQ(d->fields[c.index].name, c.name);
        EXPECT_EQ(d->fields[c.index].typeCode, c.typeCode);
        EXPECT_EQ(d->fields[c.index].defaultValue, c.defaultValue);
    }
}

// Fetches the same table under both program kinds and compares the complete name order, including
// the part that must not differ.
TEST(TableCatalogue, TheStudioOrdersAdvShapeItsOwnWay)
{
    // Asks for a new descriptor each time it is called, since the order is fixed when a descriptor
    // is built.
    auto names = [] {
        std::vector<std::string> result;
        auto descriptor = GetTableDescriptor(29);
        for (const TTableFieldDef& field : descriptor->fields)
            result.push_back(field.name);
        return result;
    };
    // Declared outside the blocks so that both lists outlive the guards. Each block ends its guard
    // before the next one is created.
    std::vector<std::string> office, studio;
    {
        ScopedProgramKind kind(TProgramKind::Office);
        office = names();
    }
    {
        ScopedProgramKind kind(TProgramKind::Studio);
        studio = names();
    }
    ASSERT_EQ(office.size(), 32u);
    ASSERT_EQ(studio.size(), 32u);
    EXPECT_EQ(std::vector<std::string>(office.begin(), office.begin() + 6),
              (std::vector<std::string>{"FName", "FSize", "FFollow", "FPreload", "FWaitTime",
                                        "FAddReserv"}));
    EXPECT_EQ(std::vector<std::string>(studio.begin(), studio.begin() + 6),
              (std::vector<std::string>{"FName", "FSize", "FPreload", "FFollow", "FAddReserv",
                                        "FWaitTime"}));
    // From index 6 on both orders must agree, which shows that the swaps touch only the four
    // columns they are meant for.
    EXPECT_EQ(std::vector<std::string>(office.begin() + 6, office.end()),
              std::vector<std::string>(studio.begin() + 6, studio.end()));
    // Runs after both guards have ended, under whatever kind then applies. The type tells the
    // orders apart, as index 2 is a SMALLINT in the office order.
    EXPECT_EQ(GetTableDescriptor(29)->fields[2].typeCode, tcTime);  // FPreload in the studio
}

// Spells out the upper and lower case of each text, since the comparison is exact: "Char(64)" but
// "char(128)".
TEST(TableCatalogue, SqlTypeTexts)
{
    const char* const expected[] = {"AutoInc", "Boolean", "Numeric(10,2)", "DATE", "TIME",
                                    "Char(32)", "Char(40)", "Char(64)", "char(128)",
                                    "char(192)", "char(16)", "SMALLINT", "INTEGER", "FLOAT",
                                    "char(160)"};
    for (uint8_t code = 0; code < tcTypeCodeCount; ++code)
        EXPECT_EQ(TableFieldSqlType(code), expected[code]);
    // 15 is the first code without a text and so tests the bound itself.
    EXPECT_EQ(TableFieldSqlType(15), "");
}

// Covers both an already empty pointer and a filled one, so a second release of the same variable
// is covered in effect.
TEST(TableCatalogue, FreeingLeavesAnEmptyReference)
{
    std::unique_ptr<TTableDescriptor> none;
    FreeTableDescriptor(none);
    EXPECT_EQ(none, nullptr);
    auto d = GetTableDescriptor(0);
    FreeTableDescriptor(d);
    EXPECT_EQ(d, nullptr);
}

// The name has 26 characters and loses "Indeed". The default has 37, one Cyrillic letter and 36
// digits, and keeps the letter and 31 digits, so the letter counts as one character towards the
// limit of 32.
TEST(TableCatalogue, LongNamesAndDefaultsAreCut)
{
    std::vector<TTableFieldDef> fields;
    AddTableField(fields, "FAVeryLongColumnNameIndeed", tcChar40,
                  "Ж123456789012345678901234567890123456");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].name, "FAVeryLongColumnName");
    EXPECT_EQ(CharCount(fields[0].defaultValue), 32u);
    EXPECT_EQ(fields[0].defaultValue, "Ж1234567890123456789012345678901");
}

}  // namespace
