#pragma once

// Test helper of the report tests: a program folder (ZM_HOME) with the database, reports and
// template folders, the office settings pointing at them, the manual clock, scripted dialogs
// and a recorder in place of the desktop's file handler. Everything global is reset when it
// goes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "office/reports/ReportFiles.h"
#include "office/reports/UExcel.h"
#include "office/shell/OfficeSettings.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/testing/ReadOnlyFolder.h"
#include "platform/testing/TempFolder.h"
#include "platform/ui/Dialogs.h"
#include "shared/ProgramKind.h"
#include "shared/station/TablePaths.h"

class ReportTestStation {
public:
    // The clock stands at 15.03.2024 10:00.
    ReportTestStation()
        : kind_(TProgramKind::Office),
          clock_(EncodeDate(2024, 3, 15) + 10.0 / 24),
          clockScope_(clock_),
          dialogScope_(dialogs)
    {
        setenv("ZM_HOME", home.path().c_str(), 1);
        for (const char* folder : {"Bases", "Report", "Shape"})
            std::filesystem::create_directories(home.path() / folder);
        OfficeSettings = TOfficeSettings{};
        OfficeSettings.Bases = (home.path() / "Bases").string();
        OfficeSettings.Report = (home.path() / "Report").string();
        OfficeSettings.Shape = (home.path() / "Shape").string();
        SetTableFolders({OfficeSettings.Bases, OfficeSettings.Report});
        SetReportFileOpener([this](const std::filesystem::path& file) {
            opened.push_back(file);
            return true;
        });
    }
    ~ReportTestStation()
    {
        ExcelRelease();
        SetReportFileOpener(nullptr);
        OfficeSettings = TOfficeSettings{};
        SetTableFolders({});
        unsetenv("ZM_HOME");
    }
    ReportTestStation(const ReportTestStation&) = delete;
    ReportTestStation& operator=(const ReportTestStation&) = delete;

    std::filesystem::path Folder(const std::string& name) const { return home.path() / name; }
    ManualClock& clock() { return clock_; }

    TempFolder home;
    ScriptedDialogService dialogs;
    std::vector<std::filesystem::path> opened;

private:
    ScopedProgramKind kind_;
    ManualClock clock_;
    ScopedClock clockScope_;
    ScopedDialogService dialogScope_;
};
