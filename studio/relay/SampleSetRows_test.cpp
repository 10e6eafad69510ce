/*
 * Runs Load_Samples against real tables in a temporary folder. The fixture creates the two tables
 * and writes samples and assignments to them; the test then loads a clock's set and a shape's set
 * through the set's own LoadShape and compares the rows. The assignments include ones that must be
 * left out, so the row counts test the filters as much as the fields do.
 */
#include "studio/relay/SampleSetRows.h"

#include "platform/db/sql/Query.h"
#include "platform/testing/TempFolder.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Owns the temporary folder and points the table paths at it for its lifetime. The constructor
// sets the table folders before it asks for a table path.
struct SampleTables {
    SampleTables()
    {
        std::filesystem::create_directories(folder.file("bases"));
        SetTableFolders({folder.file("bases").string(), folder.file("bases").string()});
        CreateTable(GetTablePath(kSamplesTable), kSamplesTable);
        CreateTable(GetTablePath(kSetSamplTable), kSetSamplTable);
    }
    // The destructor body runs before the members are destroyed, so the paths are reset while the
    // folder still exists.
    ~SampleTables() { SetTableFolders({}); }

    void Sample(const std::string& name, int type, const std::string& path, int method,
                double delay, bool adv)
    {
        TQuery query;
        query.SQL.Add("INSERT INTO \"" + GetTablePath(kSamplesTable) +
                      "\" (FName, FPath, FType, FFide, FMethod, FEnableAdv, FDelay) VALUES "
                      "(:name, :path, :type, 0, :method, :adv, :delay)");
        query.ParamByName("name").SetAsString(name);
        query.ParamByName("path").SetAsString(path);
        query.ParamByName("type").SetAsInteger(type);
        query.ParamByName("method").SetAsInteger(method);
        query.ParamByName("adv").SetAsBoolean(adv);
        query.ParamByName("delay").SetAsFloat(delay);
        query.ExecSQL();
    }
    // The key says what `set` names: 1 for a shape, 0 for a clock.
    void Assign(const std::string& set, const std::string& name, int type, int key)
    {
        TQuery query;
        query.SQL.Add("INSERT INTO \"" + GetTablePath(kSetSamplTable) +
                      "\" (FNameBrd, FName, FType, FSKey) VALUES (:set, :name, :type, :key)");
        query.ParamByName("set").SetAsString(set);
        query.ParamByName("name").SetAsString(name);
        query.ParamByName("type").SetAsInteger(type);
        query.ParamByName("key").SetAsInteger(key);
        query.ExecSQL();
    }

    TempFolder folder;
};

std::vector<TSampleDef> Rows(TSamples& set)
{
    std::vector<TSampleDef> rows;
    for (int i = 0; i < set.Count(); ++i)
        rows.push_back(set.All(i));
    return rows;
}

}  // namespace

TEST(SampleSetRows, TheClocksOrTheShapesSamples)
{
    SampleTables tables;
    tables.Sample("Start", stBlockStart, "\\start.dsf", 1, 1.5, true);
    // Method 9 is out of range and should fall back to cvMid; the delay of 1.5 ms should be cut to
    // 1.
    tables.Sample("End", stBlockEnd, "\\end.dsf", 9, 0.0015, false);
    tables.Sample("Odd", 5, "\\odd.dsf", 0, 0, false);
    tables.Assign("Relay hour", "Start", stBlockStart, 0);
    tables.Assign("Relay hour", "End", stBlockEnd, 0);
    tables.Assign("Relay hour", "Odd", 5, 0);
    tables.Assign("Relay hour", "End", stBlockStart, 0);  // no such sample of that type
    tables.Assign("News shape", "End", stBlockEnd, 1);
    tables.Assign("Relay hour", "Start", stBlockStart, 1);  // a shape row of the clock's name

    TSamples set;
    // LoadShape reaches the loader through this hook, so it must be set before the first call. The
    // trailing backslash is there to be stripped.
    set.OnLoadShape = [](TSamples& s) { Load_Samples(s, "Relay hour", "/srv/samples\\"); };
    set.LoadShape("");
    std::vector<TSampleDef> rows = Rows(set);
    // Of the five rows named "Relay hour" two remain: type 5 is out of range, "End" has no block
    // start sample, and the last "Start" has a shape's key.
    ASSERT_EQ(rows.size(), 2u);
    // "End" was assigned second but comes first, as the query orders by name.
    EXPECT_EQ(rows[0].Name, "End");
    EXPECT_EQ(rows[0].Path, "/SRV/SAMPLES\\END.DSF");
    EXPECT_EQ(rows[0].View, cvMid);
    EXPECT_EQ(rows[0].DelayMs, 1);
    EXPECT_EQ(rows[1].Name, "Start");
    EXPECT_EQ(rows[1].View, cvSide);
    EXPECT_EQ(rows[1].DelayMs, 1500);
    EXPECT_TRUE(rows[1].AdvOnly);

    set.LoadShape("News shape");
    rows = Rows(set);
    // A single row also shows that the clock's samples did not stay in the set.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Name, "End");
    EXPECT_EQ(rows[0].Type, stBlockEnd);
}
