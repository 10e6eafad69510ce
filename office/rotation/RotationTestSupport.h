#pragma once

// Test helper of the rotation tests: a station whose tables (created from the catalogue, seed
// rows removed) lie in a temporary folder that is also the program folder, rows added by
// column name, scripted random draws, and short tones for the demo station's songs.

#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "office/rotation/DemoRules.h"
#include "office/rotation/PlayLister.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Clock.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/station/DataBase.h"
#include "shared/station/StationTestRows.h"

using TRowValues = TStationRowValues;

class RotationStation {
public:
    RotationStation() : clock_(EncodeDate(2026, 3, 15) + 0.5), clockScope_(clock_), dialogScope_(dialogs)
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
        SetTableFolders({home.path().string(), home.path().string()});
        for (int table :
             {kWeekAirTable, kPatternsTable, kHourTable, kFormatHourTable, kUseStyleTable,
              kCatCombyTable, kProtectTable, kPreferencesTable, kDayPartTable, kBaseSongTable,
              kSongGrpArtTable, kEditListTable, kHistoryTable, kJinglesTable}) {
            CreateTable(GetTablePath(table), table);
            Exec("DELETE FROM \"" + GetTablePath(table) + "\"");
        }
    }
    ~RotationStation() { unsetenv("ZM_HOME"); }

    static void Exec(const std::string& sql) { ExecStationSql(sql); }

    static void AddRow(int table, const TRowValues& values) { AddStationRow(table, values); }

    // The rows of a table in the given order, each as the named columns' values.
    static std::vector<std::vector<SqlValue>> Rows(int table, const std::string& columns, const std::string& orderBy = "")
    {
        return StationRows(table, columns, orderBy);
    }

    TempFolder home;
    ScriptedDialogService dialogs;
    ManualClock& clock() { return clock_; }

private:
    ManualClock clock_;
    ScopedClock clockScope_;
    ScopedDialogService dialogScope_;
};

// Random draws given in advance; 0 once they run out. Each draw is taken modulo the range.
class ScriptedDraws {
public:
    std::deque<int> draws;
    std::vector<int> ranges;  // the range of every draw asked for
    TRandomSource Source()
    {
        return [this](int n) {
            ranges.push_back(n);
            if (draws.empty())
                return 0;
            const int d = draws.front();
            draws.pop_front();
            return d % n;
        };
    }
};

// Tone files of a tenth of a second in the place of the demo station's songs, so that a test
// writes its tables without encoding minutes of audio; the lengths asked for are kept.
class ShortTones {
public:
    std::vector<double> seconds;
    TToneWriter Writer()
    {
        return [this](const std::filesystem::path& file, const ToneParams& tone) {
            seconds.push_back(tone.seconds);
            ToneParams brief = tone;
            brief.seconds = 0.1;
            return WriteToneFile(file, brief);
        };
    }
};
