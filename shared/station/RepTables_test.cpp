/*
 * Checks the names of the monthly report tables, for date ranges through a table of cases and for
 * a single date directly. The paths begin with the configured report folder, so the tests set the
 * folders first and clear them afterwards to leave nothing for later tests.
 */
#include "shared/station/RepTables.h"

#include <gtest/gtest.h>

#include "shared/station/DataBase.h"

namespace {

struct RepNamesCase {
    int number;
    TDateTime start;
    TDateTime end;
    std::vector<std::string> expected;
};

class RepTableNamesTest : public ::testing::TestWithParam<RepNamesCase> {
protected:
    // The two folders differ, so a path built on the first one would fail the comparison.
    void SetUp() override { SetTableFolders({"/srv/zm/Bases", "/srv/zm/Report"}); }
    void TearDown() override { SetTableFolders({}); }
};

TEST_P(RepTableNamesTest, ListsOneFileAMonth)
{
    const RepNamesCase& c = GetParam();
    EXPECT_EQ(GetRepTableNames(c.number, c.start, c.end), c.expected);
}

// Days within a month do not matter: 15 November to 3 February is under three months but touches
// four.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepTableNamesTest,
    ::testing::Values(
        RepNamesCase{27, EncodeDate(2006, 11, 15), EncodeDate(2007, 2, 3),
                     {"/srv/zm/Report/Rep_0611.db", "/srv/zm/Report/Rep_0612.db",
                      "/srv/zm/Report/Rep_0701.db", "/srv/zm/Report/Rep_0702.db"}},
        // An end before the start counts as the start.
        RepNamesCase{27, EncodeDate(2007, 5, 10), EncodeDate(2007, 1, 1),
                     {"/srv/zm/Report/Rep_0705.db"}},
        // The last day of a month to the first of the next: both months.
        RepNamesCase{27, EncodeDate(2007, 1, 31) + 0.99, EncodeDate(2007, 2, 1),
                     {"/srv/zm/Report/Rep_0701.db", "/srv/zm/Report/Rep_0702.db"}},
        // The year is taken modulo 100.
        RepNamesCase{27, EncodeDate(2100, 3, 1), EncodeDate(2100, 3, 31),
                     {"/srv/zm/Report/Rep_0003.db"}},
        RepNamesCase{5, EncodeDate(2007, 1, 1), EncodeDate(2007, 12, 1), {}},
        RepNamesCase{-1, EncodeDate(2007, 1, 1), EncodeDate(2007, 12, 1), {}}));

TEST(RepTableName, IsTheMonthOfTheDate)
{
    SetTableFolders({"C:\\Zelmora", "C:\\Zelmora\\Report"});
    // A folder written with backslashes is joined to the file name with a backslash.
    EXPECT_EQ(GetRepTableName(27, EncodeDate(2007, 3, 18)), "C:\\Zelmora\\Report\\Rep_0703.db");
    EXPECT_EQ(GetRepTableName(26, EncodeDate(2007, 3, 18)), "");
    // There is no fixture here to reset the folders, so the test does it itself.
    SetTableFolders({});
}

}  // namespace
