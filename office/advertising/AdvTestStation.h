/*
 * Sets process-wide state for one test, namely ZM_HOME, the table folders, the clock and the
 * dialog service, and clears the first two again in its destructor. Two stations alive at once
 * would therefore disturb each other. The static row helpers write to whichever folders are set at
 * that moment, so a station must be constructed before they are called. They take dates as
 * TDateTime and store whole days, while times of day go in as fractions of a day.
 */
#pragma once

// Test helper of the advertising tests: a station whose advertising tables (created from the
// catalogue, seed rows removed) lie in a temporary folder, an advertising folder beside them,
// rows added by column name, a manual clock and scripted dialogs.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TablePaths.h"

using TAdvRowValues = TStationRowValues;

// Meant to be held as a fixture member, so that it is built before the test body and destroyed
// after it.
class AdvTestStation {
public:
    // The clock starts at noon: adding 0.5 to a date is half a day.
    AdvTestStation()
        : clock_(EncodeDate(2026, 3, 16) + 0.5), clockScope_(clock_), dialogScope_(dialogs)
    {
        // The last argument makes setenv replace a value inherited from the environment.
        setenv("ZM_HOME", home.path().c_str(), 1);
        // Must come before the loop below, because AdvTablePath builds its paths from these
        // folders.
        SetTableFolders({home.path().string(), home.path().string()});
        std::filesystem::create_directories(AdvFolder());
        // Only the tables listed here are created; a test that needs another one has to have it
        // added.
        for (TStationTable table :
             {kAdvNetTable,        kAdvBlockTable,     kAdvStoreTable, kAdvRollTable,
              kAdvClientTable,     kAdvCostTable,      kAdvAgentTable, kAdvOrderTable,
              kAdvAddHardTable,    kDefaultFaderTable, kAdvShapeTable, kAdvAddShapeTable,
              kExclusionDaysTable, kAdvStartsTable,    kAdvEndsTable,  kAdvFreesTable,
              kAdvAddsTable,       kBlockParmTable,    kSamplesTable,  kSetSamplTable,
              kHourTable,          kBaseSongTable,     kUseStyleTable}) {
            CreateTable(AdvTablePath(table), table);
            Exec("DELETE FROM " + AdvTable(table));
        }
    }
    ~AdvTestStation()
    {
        // The body runs before the members are destroyed, so the paths are reset while home still
        // exists.
        SetTableFolders({});
        unsetenv("ZM_HOME");
    }

    std::string AdvFolder() const { return (home.path() / "Advertising").string(); }

    static void Exec(const std::string& sql) { ExecStationSql(sql); }

    static void AddRow(TStationTable table, const TAdvRowValues& values)
    {
        AddStationRow(table, values);
    }

    // A price grid of one price for a minute of commercials at every hour of every weekday.
    static void AddFlatPriceGrid(const std::string& grid, double pricePerMinute)
    {
        // Writes 7 * 24 = 168 rows for each grid, with weekdays from 0 to 6 and hours from 0 to
        // 23.
        for (int day = 0; day < 7; ++day)
            for (int hour = 0; hour < 24; ++hour)
                AddRow(kAdvCostTable, {{"FName", SqlValue(grid)},
                                       {"FType", SqlValue(int64_t{0})},
                                       {"FFSize", SqlValue(int64_t{60})},
                                       {"FDayOfWeek", SqlValue(int64_t{day})},
                                       {"FHour", SqlValue(int64_t{hour})},
                                       {"FCost", SqlValue(pricePerMinute)},
                                       {"FMode", SqlValue(int64_t{0})}});
    }

    static std::vector<std::vector<SqlValue>> Rows(TStationTable table, const std::string& columns,
                                                   const std::string& orderBy = "")
    {
        return StationRows(table, columns, orderBy);
    }

    // The short name also serves as the full name, so a test that must tell the two apart has to
    // use AddRow.
    static void AddClient(const std::string& shortName, const std::string& agent = "")
    {
        AddRow(kAdvClientTable, {{"FShortName", SqlValue(shortName)},
                                 {"FName", SqlValue(shortName)},
                                 {"FAgent", SqlValue(agent)}});
    }
    // The cast drops any time of day from the date, and exec is stored as 1 or 0.
    static void AddOrder(const std::string& client, int order, int year, bool exec, TDateTime date,
                         const std::string& agent = "", int remind = -1)
    {
        AddRow(kAdvOrderTable, {{"FClient", SqlValue(client)},
                                {"FOrder", SqlValue(int64_t{order})},
                                {"FYear", SqlValue(int64_t{year})},
                                {"FExec", SqlValue(int64_t{exec ? 1 : 0})},
                                {"FDate", SqlValue(static_cast<int64_t>(date))},
                                {"FAgent", SqlValue(agent)},
                                {"FRemind", SqlValue(int64_t{remind})}});
    }
    // The default date, day 40000, falls in 2009, long before Today(). FSize and FCalcSize get the
    // same length, 30 seconds unless the caller gives another.
    static void AddRoll(const std::string& client, const std::string& name,
                        const std::string& path = "", double seconds = 30, TDateTime date = 40000)
    {
        AddRow(kAdvRollTable, {{"FClient", SqlValue(client)},
                               {"FName", SqlValue(name)},
                               {"FPath", SqlValue(path)},
                               {"FSize", SqlValue(SecondsToTime(seconds))},
                               {"FCalcSize", SqlValue(SecondsToTime(seconds))},
                               {"FDate", SqlValue(static_cast<int64_t>(date))}});
    }
    // The same columns serve both the plan and the archive, so the table argument alone decides
    // where the placement goes. The default time is noon, the moment at which the clock starts.
    static void AddPlacement(TStationTable table, const std::string& roll, TDateTime date,
                             int order, int year, int number = 1, double time = 0.5)
    {
        AddRow(table, {{"FName", SqlValue(roll)},
                       {"FDate", SqlValue(static_cast<int64_t>(date))},
                       {"FTime", SqlValue(time)},
                       {"FNumber", SqlValue(int64_t{number})},
                       {"FOrder", SqlValue(int64_t{order})},
                       {"FYearOrder", SqlValue(int64_t{year})}});
    }

    // Midnight of the starting day. It is a fixed date and does not follow the clock when a test
    // moves it.
    TDateTime Today() const { return EncodeDate(2026, 3, 16); }

    TempFolder home;
    ScriptedDialogService dialogs;
    ManualClock& clock() { return clock_; }

private:
    // Members are built in the order they are declared and destroyed in reverse. The clock and the
    // dialogs must therefore stand before the scopes that refer to them, so that each scope ends
    // first.
    ManualClock clock_;
    ScopedClock clockScope_;
    ScopedDialogService dialogScope_;
};
