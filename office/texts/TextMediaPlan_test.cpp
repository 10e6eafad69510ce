// The text media plan as a workbook: without the times that hold no text, the current text's
// cells filled, the legend rows gone when one text is shown.
#include <gtest/gtest.h>

#include "office/reports/ReportFixture.h"
#include "office/reports/ReportTestStation.h"
#include "office/reports/XlsxFile.h"
#include "office/texts/TextMediaPlan.h"
#include "office/texts/TextSchedule.h"
#include "shared/station/StationTables.h"

namespace {

TEST(TextMediaPlan, TheCompactWorkbookKeepsOnlyTimesWithTexts)
{
    ReportTestStation station;
    // Selects the workbook form, so the question is asked and an .xlsx file comes out.
    OfficeSettings.OutputMode = 1;
    const std::string textNet = GetTablePath(kTextNetTable);
    const std::string textSet = GetTablePath(kTextSetTable);
    ASSERT_TRUE(CreateTable(textNet, kTextNetTable));
    ASSERT_TRUE(CreateTable(textSet, kTextSetTable));
    const TDateTime monday = EncodeDate(2024, 3, 18);
    TTextSchedule schedule(textNet, textSet, station.Folder("Texts"));
    // Times are milliseconds since midnight: 9 * 3600000 is shown as "09:00".
    for (const int hour : {9, 12, 18})
        ASSERT_TRUE(schedule.AddTime(hour * 3600000));
    schedule.SetPeriod(monday, monday + 6);
    schedule.Load({});
    schedule.SetCurrent("a.txt");
    // Plan 0 (09:00) gets the text on day 1 and plan 2 (18:00) on day 3; plan 1 (12:00) stays
    // empty and must vanish.
    schedule.ToggleCurrent(0, 1, 0);
    schedule.ToggleCurrent(2, 3, 0);

    // Names such as "PlanDate" and "LegendRoll" are left out, so their parts are skipped;
    // "RollName" must be there or the filling would stop early.
    TWorkbook templ;
    templ.EnsureSheets(1);
    templ.AddName("OutDate", 0, {1, 1});
    templ.AddName("RollName", 0, {2, 1});
    templ.AddName("PlanDOW", 0, {4, 1});
    templ.AddName("PlanBlock", 0, {7, 1});
    templ.AddName("TypeLegend", 0, {9, 1});
    templ.AddName("LegendIndex", 0, {11, 1});
    WriteXlsxFile(templ, (station.Folder("Shape") / "MediaPlanTxt.xlsx").string());

    // The answer has to be set before the call that asks; No means the compact plan.
    station.dialogs.Answer(mrNo);
    OutMediaPlan(schedule, {"a.txt"});
    ASSERT_EQ(station.opened.size(), 1u);
    const TWorkbook book = ReadXlsxFile(station.opened[0].string());
    const TSheet& sheet = book.sheets[0];
    EXPECT_EQ(CellText(sheet, 1, 1), "18.03.2024");
    EXPECT_EQ(CellText(sheet, 2, 1), "a.txt");
    EXPECT_EQ(CellText(sheet, 4, 1), "ДН");
    EXPECT_EQ(CellText(sheet, 7, 1), "09:00");
    EXPECT_EQ(CellText(sheet, 8, 1), "18:00") << "the 12:00 row without texts is left out";
    // Day 1 lies at column 1 + 1 + 1 = 3, after the time column.
    const auto marked = sheet.Find(7, 3);
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->look.fill, PaletteRgb(ColorToExcelIndex(0x00FFFF)));
    // The three times need two more rows, moving "TypeLegend" from 9 to 11; deleting the 12:00 row
    // brings it to 10.
    EXPECT_EQ(CellText(sheet, 10, 1), "Цифра обозначает позицию объявления в блоке");
    // "LegendIndex" moves from 11 to 12 in the same way, and its row is then deleted.
    EXPECT_TRUE(CellText(sheet, 12, 1).empty()) << "no legend for one text";
}

}  // namespace
