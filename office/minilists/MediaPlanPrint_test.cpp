/*
 * Checks the air-time plan's printout in three forms: the bare grid, the workbook read back from
 * disk and the variables of the HTML page. PrintStation fills the tables with three times and two
 * lists, points the settings at its own home folder and loads a seven-day plan from a fixed
 * Sunday. Dialog answers are queued before the call that asks for them, and the workbook test
 * writes its template before printing. The report file opener is global, so the fixture replaces
 * it when built and resets it when destroyed.
 */
#include "office/minilists/MediaPlanPrint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "office/minilists/MinilistTestStation.h"
#include "office/reports/ReportFiles.h"
#include "office/reports/UExcel.h"
#include "office/reports/Workbook.h"
#include "office/reports/XlsxFile.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"

namespace {

// The plan's first day is a Sunday, so day column 1 is Sunday the 15th and column 2 is Monday the
// 16th.
const double kToday = EncodeDate(2026, 3, 15);  // a Sunday; the clock stands at noon

// Times 10:00, 11:00 and 12:00; "Weekly" placed on Mondays at 11:00.
struct PrintStation : MinilistTestStation {
    PrintStation()
    {
        for (int hour : {10, 11, 12})
            AddRow(kBlocksTimeTable, {{"FTime", SqlValue(hour / 24.0)},
                                      {"FColor", SqlValue(int64_t(hour == 12 ? 0xFF : 0xFF00))}});
        AddList("Weekly", mtRegular);
        AddList("Other", mtRegular);
        // Weekday 0 is Monday, which the seven-day plan meets once, on 16 March.
        AddPlacement("Weekly", 0, 11.0 / 24);
        std::filesystem::create_directories(home.path() / "Shape");
        OfficeSettings.Bases = home.path().string();
        OfficeSettings.Shape = (home.path() / "Shape").string();
        SetReportFileOpener([](const std::filesystem::path&) { return true; });
    }
    ~PrintStation()
    {
        ExcelRelease();
        SetReportFileOpener(nullptr);
    }
    TMediaPlan Load(const std::string& current, int hidden = -1)
    {
        TMediaPlan plan;
        plan.Current = current;
        // A negative hour leaves Shown unset, so no time is filtered out.
        if (hidden >= 0)
            plan.Shown = [hidden](const TMediaTime& row) {
                // Times are day fractions, so they are compared in whole milliseconds: hour 12 is
                // 43200000.
                return TimeMs(row.Time) != hidden * 3600000;
            };
        // Both ends count: today plus 6 gives seven days, 15 to 21 March.
        plan.Load(kToday, kToday + 6, [](const std::string&) { return true; });
        return plan;
    }
    // The template: named cells for the heading and the grid, one below the other.
    void WriteTemplate()
    {
        TWorkbook workbook;
        workbook.EnsureSheets(1);
        workbook.sheets[0].SetText(1, 1, "Медиаплан");
        const std::pair<const char*, int> names[] = {
            {"OutDate", 1},  {"RollName", 2},  {"TotalCount", 3}, {"PlanDOW", 4},
            {"PlanDate", 5}, {"PlanTotal", 6}, {"PlanBlock", 7}};
        // The names stand in column 2 of rows 1 to 7, and the workbook test finds its cells by
        // these rows.
        for (const auto& [name, row] : names)
            workbook.AddName(name, 0, {row, 2});
        WriteXlsxFile(workbook, (home.path() / "Shape" / "MediaPlanList.xlsx").string());
    }
    // The text column of the sheet from the row on, until an empty cell.
    static std::vector<std::string> Column(const TSheet& sheet, int row, int col)
    {
        // Reading stops at the first missing or blank cell, so a gap would cut the list short.
        std::vector<std::string> texts;
        for (const TCell* cell; (cell = sheet.CellAt(row, col)) && *sheet.Text(*cell); ++row)
            texts.emplace_back(sheet.Text(*cell));
        return texts;
    }
};

}  // namespace

TEST(MediaPlanPrint, TheGridHoldsTheCurrentMinilistsCells)
{
    PrintStation station;
    const TReportGrid grid = MediaPlanGrid(station.Load("Weekly"));
    // Three fixed rows and three times make 6 rows; the time column and seven days make 8 columns.
    ASSERT_EQ(grid.RowCount(), 6);
    ASSERT_EQ(grid.ColCount(), 8);
    // Cells takes the column first: column 2 is Monday, and row 4 is the second time after fixed
    // rows 0 to 2.
    EXPECT_EQ(grid.Cells(2, 4), "X") << "Monday 16 March at 11:00";
    EXPECT_EQ(grid.Cells(2, 2), "1");
    EXPECT_EQ(grid.Cells(0, 4), "11:00:00");
    EXPECT_EQ(grid.Cells(1, 1), "15");
    EXPECT_EQ(MediaPlanGrid(station.Load("Other")).Cells(2, 4), "") << "another list's cell";
}

TEST(MediaPlanPrint, AnEmptyPlanOrNoCurrentListPrintsNothing)
{
    PrintStation station;
    // A list that does not exist ends the printout without a single question.
    MediaplanPrint(station.Load("Nobody"));
    EXPECT_TRUE(station.dialogs.asked().empty());
    // With the times gone the plan of an existing list is empty, which is reported in one message.
    station.Exec("DELETE FROM " + Quoted(station.Path(kBlocksTimeTable)));
    MediaplanPrint(station.Load("Weekly"));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Медиаплан пуст.");
}

TEST(MediaPlanPrint, TheWorkbookWithoutEmptyRowsKeepsOnlyTheListsTimes)
{
    PrintStation station;
    station.WriteTemplate();
    OfficeSettings.OutputMode = 1;
    for (const auto& [answer, times] :
         std::vector<std::pair<TModalResult, std::vector<std::string>>>{
             {mrNo, {"11:00:00"}}, {mrYes, {"10:00:00", "11:00:00", "12:00:00"}}}) {
        // No keeps just the time with a placement, Yes keeps all three.
        station.dialogs.Answer(answer);
        MediaplanPrint(station.Load("Weekly"));
        EXPECT_EQ(station.dialogs.asked().back().message.text, "Вывести полный медиаплан ?");
        const TWorkbook book = ReadXlsxFile(ExcelLastFile().string());
        const TSheet& sheet = book.sheets[0];
        EXPECT_EQ(PrintStation::Column(sheet, 7, 2), times);
        EXPECT_EQ(PrintStation::Column(sheet, 2, 2)[0], "Weekly");
        // Column 2 holds the row's title, so the first day is in column 3; day 6 counted from
        // Monday is Sunday.
        EXPECT_EQ(PrintStation::Column(sheet, 4, 3)[0], DayShortName(6));
    }
    // Cancel produces nothing.
    const std::filesystem::path last = ExcelLastFile();
    station.dialogs.Answer(mrCancel);
    MediaplanPrint(station.Load("Weekly"));
    // The last file's path is unchanged, so no new workbook was made.
    EXPECT_EQ(ExcelLastFile(), last);
}

TEST(MediaPlanPrint, ThePageHasFullAndCompactTablesOfTheShownTimes)
{
    PrintStation station;
    std::ofstream(station.home.path() / "Shape" / "HTML.ini")
        << "[MediaPlanList]\nMediaPlanList=Медиаплан минилиста\n";
    std::vector<std::string> table, compact;
    // The variables are copied while the report window is open and compared there or after the
    // call.
    station.dialogs.AnswerForm([&](QDialog&) {
        table = *HTMLVariable("Table");
        compact = *HTMLVariable("Table_Compact_Border");
        EXPECT_EQ(HTMLVariable("Date_Out")->front(), "c 15.03.2026 г. по 21.03.2026 г.");
        EXPECT_EQ(HTMLVariable("Total_Count")->front(), "0");
        return mrCancel;
    });
    // The hour filter hides 12:00.
    EXPECT_TRUE(MediaPlanHtml(station.Load("Other", 12)));
    // A line counts as a row when it is exactly the bare tag.
    const auto rows = [](const std::vector<std::string>& lines) {
        return std::count(lines.begin(), lines.end(), "<tr>");
    };
    // 10:00 and 11:00 remain beside the three fixed rows, which makes 5.
    EXPECT_EQ(rows(table), 5) << "three fixed rows and the shown times";
    EXPECT_EQ(rows(compact), 3) << "the fixed rows even without a placement";
    EXPECT_EQ(compact.back(), "</Table>");
    EXPECT_EQ(std::count_if(table.begin(), table.end(),
                            [](const std::string& line) {
                                return line.find("12:00:00") != std::string::npos;
                            }),
              0);
}
