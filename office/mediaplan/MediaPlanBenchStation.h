/*
 * Builds one fixed, repeatable data set from row indexes and loads it twice: through BenchExec
 * into the station's tables and through the anchor into a SQLite file. The value functions turn an
 * index into one SQL tuple, and both loads use the same functions, so their grid and placement
 * rows are equal. Constructing a Station creates the folder, tables, rows and lists in that order,
 * and TheStation shares the single result. The names and the order key in the tuples have to agree
 * with the literal rows inserted by the constructor.
 */
#pragma once

// The station of the media plan benchmarks: 200 blocks a day on every weekday (1,400 grid
// rows), 3,000 spot placements in a month of 31 days and 50 spots of one client, in the
// station's tables and, for the loading benchmark, in an on-disk SQLite database with the same
// columns.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "office/advertising/AdvBenchAnchor.h"
#include "office/advertising/AdvTables.h"
#include "office/mediaplan/MediaPlan.h"
#include "platform/rtl/DateTime.h"
#include "shared/station/DataBase.h"
#include "shared/station/TablePaths.h"

namespace mediaplan_bench {

constexpr int BlocksADay = 200;
constexpr int Placements = 3000;
constexpr int Rolls = 50;
// Cast to a whole day number because std::to_string would print a double with six decimals.
inline const int64_t First = static_cast<int64_t>(EncodeDate(2030, 1, 1));
constexpr int MonthDays = 31;

// Row i of the weekly grid: 200 consecutive indexes fill one day. The last block of a day starts
// at 199 * 7 = 1,393 minutes, 23:13, so no time runs into the next day. The colours cycle through
// five values.
inline std::string NetValues(int i)
{
    const int day = i / BlocksADay;
    const int ms = (i % BlocksADay) * 7 * 60000;  // a block every 7 minutes
    return "(" + std::to_string(day) + ", " + std::to_string(ms) + ", " +
           std::to_string(0x8080 + i % 5) + ", 'Блок')";
}

inline std::string BlockValues(int i)
{
    // Index 100 gives day First + 7, time slot 3700 % 200 = 100 (11:40), number 1 and 'Ролик 0'.
    const int64_t date = First + i % MonthDays;
    // 37 shares no factor with 200, so 200 consecutive indexes hit every grid slot once. Date and
    // slot repeat together only after 31 * 200 = 6,200 rows, so 3,000 placements never share a
    // block.
    const int ms = (i * 37 % BlocksADay) * 7 * 60000;
    return "(" + std::to_string(date) + ", " + std::to_string(ms) + ", " +
           std::to_string(i / MonthDays % 3 + 1) + ", 'Ролик " + std::to_string(i % Rolls) +
           "', 1, 2030, 0)";
}

inline std::string RollValues(int i)
{
    return "('Клиент', 'Ролик " + std::to_string(i) + "', 30000, 30000)";
}

inline const char* const NetColumns = "(FDayOfWeek, FTime, FColor, FAdvShape)";
inline const char* const BlockColumns =
    "(FDate, FTime, FNumber, FName, FOrder, FYearOrder, FPlanPos)";

// A fresh folder of its own, removed at the end (the test folders' helper brings a test main).
class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mediaplan-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable string, and returns null on
        // failure; path_ is set only once the folder exists.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("no temporary folder");
        path_ = pattern;
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class Station {
public:
    Station() : anchor(folder.path() / "anchor.sqlite")
    {
        // Set before the loop asks for the first table path.
        SetTableFolders({folder.path().string(), folder.path().string()});
        for (TStationTable table : {kAdvNetTable, kAdvShapeTable, kAdvBlockTable, kAdvStoreTable,
                                    kAdvRollTable, kAdvClientTable, kAdvOrderTable, kAdvAgentTable,
                                    kAdvStartsTable, kAdvEndsTable, kAdvFreesTable}) {
            CreateTable(AdvTablePath(table), table);
            // Emptied so that the row counts depend only on the inserts below.
            BenchExec("DELETE FROM " + AdvTable(table));
        }
        // The shape name is the one NetValues writes into FAdvShape.
        BenchExec("INSERT INTO " + AdvTable(kAdvShapeTable) +
                  " (FName, FSize) VALUES ('Блок', 180000)");
        BenchExec("INSERT INTO " + AdvTable(kAdvClientTable) +
                  " (FShortName, FName) VALUES ('Клиент', 'Клиент')");
        // Order 1 of 2030 is the order that BlockValues gives every placement.
        BenchExec("INSERT INTO " + AdvTable(kAdvOrderTable) +
                  " (FClient, FOrder, FYear, FExec) VALUES ('Клиент', 1, 2030, TRUE)");
        FillInBatches(7 * BlocksADay, "INSERT INTO " + AdvTable(kAdvNetTable) + " " + NetColumns,
                      NetValues, BenchExec);
        FillInBatches(Placements, "INSERT INTO " + AdvTable(kAdvBlockTable) + " " + BlockColumns,
                      BlockValues, BenchExec);
        FillInBatches(
            Rolls, "INSERT INTO " + AdvTable(kAdvRollTable) + " (FClient, FName, FSize, FCalcSize)",
            RollValues, BenchExec);
        // Comes after the fills, so the lists are updated with the rows in place.
        lists.SetAllFlags();
        lists.Updater();
        anchor.Exec(
            "CREATE TABLE AdvNet (FDayOfWeek INTEGER, FTime INTEGER, FColor INTEGER, FAdvShape "
            "TEXT)");
        anchor.Exec(
            "CREATE TABLE AdvBlock (FDate INTEGER, FTime INTEGER, FNumber INTEGER, FName TEXT, "
            "FOrder INTEGER,"
            " FYearOrder INTEGER, FPlanPos INTEGER)");
        // Copies the columns while AdvBlock is still empty; after the fill it would copy the 3,000
        // placements too.
        anchor.Exec("CREATE TABLE AdvStore AS SELECT * FROM AdvBlock");
        // One transaction around both fills, as SQLite would otherwise commit every statement
        // separately.
        anchor.Exec("BEGIN");
        FillInBatches(7 * BlocksADay, std::string("INSERT INTO AdvNet ") + NetColumns, NetValues,
                      [this](const std::string& sql) { anchor.Exec(sql); });
        FillInBatches(Placements, std::string("INSERT INTO AdvBlock ") + BlockColumns, BlockValues,
                      [this](const std::string& sql) { anchor.Exec(sql); });
        anchor.Exec("COMMIT");
    }
    ~Station() { SetTableFolders({}); }

    // Declared before anchor, which opens its file in this folder; members are destroyed in
    // reverse, so the anchor goes before the folder is removed.
    BenchFolder folder;
    TSqliteAnchor anchor;
    TAdvCatalogue lists;
};

inline Station& TheStation()
{
    // Built on the first call and kept until the program ends, so later callers don't pay for the
    // fill again.
    static Station station;
    return station;
}

}  // namespace mediaplan_bench
