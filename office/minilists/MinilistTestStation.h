#pragma once

// Test helper of the minilist tests: every catalogue table (seed rows removed) in a temporary
// folder that is also the program folder, the office's table paths and media folders pointing
// there, rows added by column name, the manual clock and scripted dialogs.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "office/minilists/MinilistModel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ZMSetIni.h"
#include "shared/station/DataBase.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/StationTables.h"
#include "shared/station/StationTestRows.h"
#include "shared/station/TablePaths.h"

using TRowValues = TStationRowValues;

// Writers of other programs are waited for briefly; set before the tables are first opened.
struct ShortLockWait {
    ShortLockWait() { paradox::SetDefaultLockTimeoutMs(50); }
    ~ShortLockWait() { paradox::SetDefaultLockTimeoutMs(saved); }
    int saved = paradox::DefaultLockTimeoutMs();
};

class MinilistTestStation {
public:
    // The clock stands at noon of Sunday 15 March 2026.
    MinilistTestStation()
        : clock_(EncodeDate(2026, 3, 15) + 0.5), clockScope_(clock_), dialogScope_(dialogs)
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
        SetTableFolders({home.path().string(), home.path().string()});
        OfficeSettings = TOfficeSettings{};
        for (int number = 0; number < kTableCount; ++number) {
            const std::string path = GetTablePath(number);
            OfficeSettings.TablePaths[static_cast<size_t>(number)] = path;
            if (number == kReportTable)
                continue;
            CreateTable(path, number);
            Exec("DELETE FROM " + Quoted(path));
        }
        OfficeSettings.Blocks = (home.path() / "info").string();
        ZMIni.IniFileName = (home.path() / "Station.ini").string();
        ZMIni.SettingsSection = "Settings";
        std::filesystem::create_directories(home.path() / "info");
    }
    ~MinilistTestStation()
    {
        OfficeSettings = TOfficeSettings{};
        CloseStationIni();
        ZMIni = TZMIni{};
        unsetenv("ZM_HOME");
    }
    MinilistTestStation(const MinilistTestStation&) = delete;
    MinilistTestStation& operator=(const MinilistTestStation&) = delete;

    static std::string Path(TStationTable table) { return GetTablePath(table); }

    static void Exec(const std::string& sql) { ExecStationSql(sql); }

    static void AddRow(TStationTable table, const TRowValues& values)
    {
        AddStationRow(table, values);
    }

    // The rows of a table in the given order, each as the named columns' values.
    static std::vector<std::vector<SqlValue>> Rows(TStationTable table, const std::string& columns,
                                                   const std::string& orderBy = "")
    {
        return StationRows(table, columns, orderBy);
    }
    static size_t Count(TStationTable table) { return Rows(table, "*").size(); }

    // A minilist's parameter row.
    static void AddList(const std::string& name, int type, double startDate = 0, double endDate = 0,
                        const std::string& category = "News")
    {
        AddRow(kBlockParmTable, {{"FName", SqlValue(std::string(name))},
                                 {"FTypeBlock", SqlValue(int64_t(type))},
                                 {"FCategory", SqlValue(std::string(category))},
                                 {"FStartDate", SqlValue(int64_t(startDate))},
                                 {"FEndDate", SqlValue(int64_t(endDate))}});
    }
    static void AddContent(const std::string& name, int number, const std::string& roll, int key,
                           int denied = 0)
    {
        AddRow(kSetBlockTable, {{"FName", SqlValue(std::string(name))},
                                {"FNumber", SqlValue(int64_t(number))},
                                {"FRoll", SqlValue(std::string(roll))},
                                {"FKey", SqlValue(int64_t(key))},
                                {"FDenied", SqlValue(int64_t(denied))}});
    }
    static void AddPlacement(const std::string& name, int dayOfWeek, double time, double date = 0)
    {
        AddRow(kBlocksTable, {{"FName", SqlValue(std::string(name))},
                              {"FDayOfWeek", SqlValue(int64_t(dayOfWeek))},
                              {"FTime", SqlValue(double(time))},
                              {"FDate", SqlValue(int64_t(date))}});
    }
    static void AddSchedule(const std::string& name, double date, double time,
                            const std::string& roll, int key)
    {
        AddRow(kBlockShedTable, {{"FName", SqlValue(std::string(name))},
                                 {"FDate", SqlValue(int64_t(date))},
                                 {"FTime", SqlValue(double(time))},
                                 {"FRoll", SqlValue(std::string(roll))},
                                 {"FKey", SqlValue(int64_t(key))}});
    }
    // An element row of an element table (all of them share these columns).
    static void AddElement(TStationTable table, const std::string& group, const std::string& name,
                           double lengthSeconds, double startSeconds = 0, double mixOutSeconds = 0,
                           const std::string& path = "")
    {
        const bool advert = table == kAdvRollTable;
        // Built one value at a time: a braced list of these pairs trips a false warning of g++.
        TRowValues values;
        values.emplace_back(advert ? "FClient" : "FGroup", SqlValue(group));
        values.emplace_back("FName", SqlValue(name));
        values.emplace_back("FPath", SqlValue(path.empty() ? "\\" + name + ".WAV" : path));
        values.emplace_back(advert ? "FSize" : "FTime", SqlValue(lengthSeconds / 86400.0));
        values.emplace_back("FStartTime", SqlValue(startSeconds / 86400.0));
        values.emplace_back("FMixOut", SqlValue(mixOutSeconds / 86400.0));
        AddRow(table, values);
    }

    TempFolder home;
    ScriptedDialogService dialogs;
    ManualClock& clock() { return clock_; }

private:
    ManualClock clock_;
    ScopedClock clockScope_;
    ScopedDialogService dialogScope_;
};
