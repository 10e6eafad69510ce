/*
 * Writes media plan workbooks from small templates built in code and reads the cells back. The
 * first fixture runs ExcelMediaGrid alone on a made-up sheet and looks at the workbook still in
 * memory; the second goes through MakeMediaPlanOutput on a test station, with the file opener
 * replaced by one that records the path, and reads the file from disk. Texts placed below the grid
 * or legend show by their final row how many rows were inserted or deleted. The Excel session, the
 * office settings and the file opener are shared by the process, so the fixtures release or reset
 * them.
 */
#include "office/mediaplan/MediaPlanWorkbook.h"

#include <gtest/gtest.h>
#include <QDate>

#include "office/mediaplan/Account.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/mediaplan/MediaSheetTestData.h"
#include "office/mediaplan/PlanBlocks.h"
#include "office/reports/ReportFiles.h"
#include "office/reports/UExcel.h"
#include "office/reports/XlsxFile.h"
#include "office/shell/OfficeSettings.h"
#include "office/shell/OfficeTDate.h"
#include "platform/testing/TempFolder.h"

namespace {

using TCells = std::vector<std::pair<std::string, TCellAddress>>;

// A template of one sheet: the named cells, and texts at their cells.
TWorkbook Template(const TCells& names, const TCells& texts = {})
{
    TWorkbook book;
    book.EnsureSheets(1);
    for (const auto& [name, at] : names)
        book.AddName(name, 0, at);
    for (const auto& [text, at] : texts)
        book.sheets[0].SetText(at.row, at.col, text);
    return book;
}

// The grid's names above a blank row and a text below it.
const TCells GridNames = {
    {"PlanDOW", {5, 1}}, {"PlanDate", {6, 1}}, {"PlanTotal", {7, 1}}, {"PlanBlock", {8, 1}}};
// Row 9 stays blank between the block row and this text. The row it ends in tells how many rows
// went in: 15 means five, 12 means two.
const TCells GridBelow = {{"Ниже", {10, 1}}};

// A missing cell and a cell with empty text both give "", so a check against "" does not tell them
// apart.
std::string CellText(const TSheet& sheet, int row, int col)
{
    const auto cell = sheet.Find(row, col);
    return cell ? std::string(cell->text) : std::string();
}

// Gives no value both for a missing cell and for one without a fill, so comparing with a colour
// fails in either case.
std::optional<uint32_t> Fill(const TSheet& sheet, int row, int col)
{
    const auto cell = sheet.Find(row, col);
    return cell ? cell->look.fill : std::nullopt;
}

// The grid written into the template; the sheet as written.
class MediaWorkbookGrid : public ::testing::Test {
protected:
    // Runs before the folder member is destroyed, so the session is closed while the template's
    // folder still exists.
    ~MediaWorkbookGrid() override { ExcelRelease(); }
    // The result refers into the open workbook, not to a saved file. It holds until ExcelRelease,
    // so a test that writes twice must finish with the first sheet before it releases.
    const TSheet& Write(const TMediaSheet& sheet, int empty, const TWorkbook& templ)
    {
        const std::string path = (folder.path() / "Template.xlsx").string();
        WriteXlsxFile(templ, path);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(ExcelStart(1, "", path, 3));
        ExcelMediaGrid(sheet, empty);
        return ExcelWorkbook()->sheets[0];
    }

    TempFolder folder;
};

TEST_F(MediaWorkbookGrid, FortyFiveDaysFromTheTenthAreTwoSegmentsOfThirtyOneAndFourteenDays)
{
    // 45 days from 10.03 end on 23.04. March gives the first segment 31 days, up to 09.04, and 14
    // are left.
    const TMediaSheet sheet =
        TestMediaSheet({2026, 3, 10}, 45, {std::vector<TSheetCellSpec>(45, TSheetCellSpec{"1"})});
    const TSheet& book = Write(sheet, meNone, Template(GridNames, GridBelow));
    // 10.03 .. 09.04 at the named cells.
    EXPECT_EQ(CellText(book, 5, 1), "10.03-09.04");
    EXPECT_EQ(CellText(book, 5, 2), "Вт");
    EXPECT_EQ(CellText(book, 6, 2), "10");
    // The time column is 1, so the 31st day stands in column 32.
    EXPECT_EQ(CellText(book, 6, 32), "9");
    EXPECT_EQ(CellText(book, 6, 33), "") << "31 day columns";
    EXPECT_EQ(CellText(book, 8, 1), "10:00");
    EXPECT_EQ(CellText(book, 8, 32), "1");
    EXPECT_EQ(Fill(book, 5, 2), PaletteRgb(15));
    EXPECT_EQ(Fill(book, 8, 1), PaletteRgb(15)) << "the time column";
    EXPECT_EQ(Fill(book, 8, 2), PaletteRgb(2)) << "the block area";
    EXPECT_EQ(book.Find(8, 2)->look.edges[ceBottom].lineStyle, 1);
    // A blank row, then 10.04 .. 23.04 (the period's end) in the five rows inserted below it.
    EXPECT_EQ(CellText(book, 9, 1), "");
    // The block row is 8 and the blank row 9, so the second segment has its headers in rows 10 to
    // 12 and its block in 13.
    EXPECT_EQ(CellText(book, 10, 1), "10.04-23.04");
    EXPECT_EQ(CellText(book, 10, 2), "Пт");
    EXPECT_EQ(CellText(book, 11, 15), "23");
    EXPECT_EQ(CellText(book, 11, 16), "") << "14 day columns";
    EXPECT_EQ(CellText(book, 13, 1), "10:00");
    EXPECT_EQ(CellText(book, 14, 1), "");
    EXPECT_EQ(CellText(book, 15, 1), "Ниже") << "the template below moves down";
}

TEST_F(MediaWorkbookGrid, ASegmentTakesTheMonthOfTheDayItBeginsInThePeriod)
{
    // 30.01 .. 15.03 with the last two days of January empty and left out.
    std::vector<TSheetCellSpec> row(45, TSheetCellSpec{"1", PlanColors::Yellow});
    // Empty text on a white block: this is what makes both days drop out when the empty days are
    // left out.
    row[0] = row[1] = TSheetCellSpec{""};
    const TMediaSheet sheet = TestMediaSheet({2026, 1, 30}, 45, {row});
    const std::vector<int> days = KeptByColour(sheet, meDays).Days;
    ASSERT_EQ(days.size(), 43u);
    // First kept index, number of columns, days of the month. 45 days less 2 are 43, split as 31 +
    // 12.
    EXPECT_EQ(MediaSegments(sheet, days, smPeriodDay),
              (std::vector<TMediaSegment>{{0, 31, 31}, {31, 12, 31}}))
        << "January's 31 columns from 01.02, then March's";
    // Without smPeriodDay the month is that of the first kept day, so the same 43 days split as 28
    // + 15.
    EXPECT_EQ(MediaSegments(sheet, days), (std::vector<TMediaSegment>{{0, 28, 28}, {28, 15, 31}}))
        << "the page goes by the first kept day: February";

    const TSheet& book = Write(sheet, meDays, Template(GridNames, GridBelow));
    // The caption begins at the period's start, although its first two days have no column, and
    // ends at the 31st kept day, 03.03.
    EXPECT_EQ(CellText(book, 5, 1), "30.01-03.03");
    EXPECT_EQ(CellText(book, 6, 2), "1");
    EXPECT_EQ(CellText(book, 6, 32), "3");
    EXPECT_EQ(CellText(book, 10, 1), "04.03-15.03");
    // Twelve days from 04.03 to 15.03 fill columns 2 to 13.
    EXPECT_EQ(CellText(book, 11, 13), "15");
    EXPECT_EQ(CellText(book, 11, 14), "");
}

TEST_F(MediaWorkbookGrid, TwentyDaysAreOneSegmentAndBlockRowsPushTheTemplateDown)
{
    const std::vector<TSheetCellSpec> row(20, TSheetCellSpec{"1"});
    const TSheet& book = Write(TestMediaSheet({2026, 3, 10}, 20, {row, row, row}), meNone,
                               Template(GridNames, GridBelow));
    EXPECT_EQ(CellText(book, 5, 1), "10.03-29.03");
    // Twenty days are fewer than March's 31, so they fit into one segment, in columns 2 to 21.
    EXPECT_EQ(CellText(book, 6, 21), "29");
    EXPECT_EQ(CellText(book, 8, 1), "10:00");
    EXPECT_EQ(CellText(book, 10, 1), "12:00");
    EXPECT_EQ(CellText(book, 11, 1), "");
    // Three block rows need two more than the template has, and 10 + 2 is 12.
    EXPECT_EQ(CellText(book, 12, 1), "Ниже") << "two block rows inserted, no second segment";
}

TEST_F(MediaWorkbookGrid, EmptyDaysGoByColourSoAColouredEmptyDayStays)
{
    // Day 1 is coloured without text, day 2 white, day 3 without a block; row 1 has no
    // coloured cell.
    const TMediaSheet sheet =
        TestMediaSheet({2026, 3, 16}, 4,
                       {{{"1", PlanColors::Yellow}, {"", PlanColors::Yellow}, {""}, {"-"}},
                        {{""}, {"-"}, {"-"}, {"-"}}});
    // Day 1 stays for its colour alone. Days 2 and 3 go, as neither a white block nor a missing
    // one counts as coloured, and the second row goes for the same reason.
    EXPECT_EQ(KeptByColour(sheet, meBoth).Days, (std::vector<int>{0, 1}));
    EXPECT_EQ(KeptByColour(sheet, meBoth).Rows, (std::vector<int>{0}));
    EXPECT_EQ(KeptByText(sheet, meBoth).Days, (std::vector<int>{0})) << "the page goes by text";

    // meDays leaves out days but no times, so the second row, which meBoth would drop, must still
    // be written.
    const TSheet& book = Write(sheet, meDays, Template(GridNames));
    EXPECT_EQ(CellText(book, 6, 2), "16");
    EXPECT_EQ(CellText(book, 6, 3), "17");
    EXPECT_EQ(CellText(book, 6, 4), "");
    // Column 3 is day 1: colour yellow, no text. Going by text, as the page does, would have lost
    // it.
    EXPECT_EQ(Fill(book, 8, 3), 0xFFFF40u) << "the coloured empty day";
    EXPECT_EQ(book.Find(8, 2)->look.fontColor, 0x000000u);
    EXPECT_EQ(CellText(book, 9, 1), "11:00") << "times are kept under this option";
    // Days with no block are painted silver once their column is kept by another row, here by the
    // coloured cell at 10:00.
    EXPECT_EQ(Fill(book, 9, 3), 0xC0C0C0u) << "no block: silver";
}

TEST_F(MediaWorkbookGrid, AllDaysKeptPaintEachCellByItsBlock)
{
    const TMediaSheet sheet =
        TestMediaSheet({2026, 3, 16}, 3, {{{"1", PlanColors::Red}, {""}, {"-"}}});
    const TSheet& book = Write(sheet, meBoth, Template(GridNames));
    EXPECT_EQ(CellText(book, 6, 3), "") << "the white day goes";
    // Ends the first session so that the same sheet can be written again from a fresh template;
    // book must not be used after this.
    ExcelRelease();
    const TSheet& full = Write(sheet, meNone, Template(GridNames));
    EXPECT_EQ(Fill(full, 8, 2), 0xFF0000u);
    EXPECT_EQ(full.Find(8, 2)->look.fontColor, 0xFFFFFFu) << "white reads on red";
    // This white comes from the fill of the whole block area, as white cells are not painted one
    // by one.
    EXPECT_EQ(Fill(full, 8, 3), 0xFFFFFFu);
    EXPECT_EQ(Fill(full, 8, 4), 0xC0C0C0u);
}

TEST_F(MediaWorkbookGrid, ATemplateWithoutTheBlockRowGetsNoGrid)
{
    const TSheet& book = Write(TestMediaSheet({2026, 3, 16}, 3, {{{"1"}, {"1"}, {"1"}}}), meNone,
                               Template({{"PlanDOW", {5, 1}}}, GridBelow));
    // PlanDOW is there, yet nothing is written to it: the grid gives up before the headers when
    // PlanBlock is missing.
    EXPECT_EQ(CellText(book, 5, 1), "");
    EXPECT_EQ(CellText(book, 10, 1), "Ниже");
}

// The whole output on the test station: "Ролик А" at 10:00 on Tuesday and Wednesday of the
// loaded week, the office writing workbooks.
class MediaPlanWorkbookTest : public ::testing::Test {
protected:
    MediaPlanWorkbookTest()
    {
        // Starts from default settings, as another test may have left its own in this global.
        OfficeSettings = TOfficeSettings{};
        OfficeSettings.OutputMode = 1;
        OfficeSettings.Bases = (s.station.home.path() / "Bases").string();
        OfficeSettings.Shape = (s.station.home.path() / "Shape").string();
        std::filesystem::create_directories(OfficeSettings.Shape);
        // Stands in for opening the finished file: it keeps the path and reports success, so that
        // Written can read the file.
        SetReportFileOpener([this](const std::filesystem::path& file) {
            opened.push_back(file);
            return true;
        });
        // The placements have to be stored before the plan is opened below, which loads them. They
        // are on the two days after the station's today: 17.03 and 18.03.
        for (int day = 1; day <= 2; ++day)
            AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + day, 1,
                                         2026, 1, MediaPlanTestStation::TenOClock);
        // The current spot is the one without placements, so the grid of pvOrder must fill from
        // the order's other spot.
        s.Open(plan, "Ролик Б");
    }
    ~MediaPlanWorkbookTest() override
    {
        ExcelRelease();
        // The opener holds this fixture's address, so it is removed before the object goes.
        SetReportFileOpener(nullptr);
        OfficeSettings = TOfficeSettings{};
    }
    // The file name chooses the output: a template is looked up in the Shape folder by its kind,
    // MediaPlan or Air_Certificate.
    void Store(const TWorkbook& templ, const std::string& name = "MediaPlan.xlsx")
    {
        WriteXlsxFile(templ, (std::filesystem::path(OfficeSettings.Shape) / name).string());
    }
    // The sheet of the workbook written.
    TSheet Written()
    {
        // Exactly one file must have been opened. When there is none, an empty sheet is returned,
        // as back() on an empty vector is undefined.
        EXPECT_EQ(opened.size(), 1u);
        return opened.empty() ? TSheet{} : ReadXlsxFile(opened.back().string()).sheets.at(0);
    }

    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    TMediaPlanView view{plan};
    std::vector<std::filesystem::path> opened;
};

// Order cells in row 1, the grid from row 3, the legend's header, row and totals from row 8,
// a signature below.
const TCells OrderNames = {
    {"OutNumber", {1, 1}},    {"Agent_Name", {1, 2}},      {"ClientName", {1, 3}},
    {"Order_Status", {1, 4}}, {"TotalCount", {1, 5}},      {"TypeLegend", {1, 6}},
    {"OutDate", {1, 7}},      {"PlanDOW", {3, 1}},         {"PlanDate", {4, 1}},
    {"PlanTotal", {5, 1}},    {"PlanBlock", {6, 1}},       {"LegendShape", {8, 1}},
    {"LegendIndex", {9, 1}},  {"LegendRoll", {9, 2}},      {"LegendCnt", {9, 3}},
    {"LegendTLen", {9, 4}},   {"LegendLen", {9, 5}},       {"LegendTotalCnt", {10, 3}},
    {"LegendCash", {9, 6}},   {"LegendTotalLen", {10, 4}}, {"LegendTotalCash", {10, 6}}};
// The signature in row 12 tells what became of the legend: it ends in 13 when a second spot adds a
// row, and in 9 when the three legend rows are deleted.
const TCells OrderTexts = {{"№", {8, 1}}, {"Итого", {10, 1}}, {"Подпись", {12, 1}}};

TEST_F(MediaPlanWorkbookTest, TheWorkbookHoldsTheOrderTheKeptDaysAndTheLegend)
{
    Store(Template(OrderNames, OrderTexts));
    view.Number = pnRollNumber;
    TMediaPlanOutOptions options;
    // Leaves out the days without colour, so two of the seven get a column; the row of 10:00
    // remains.
    options.Empty = meDays;
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, options));
    const TSheet sheet = Written();
    EXPECT_EQ(opened.at(0).filename().string().rfind("MediaPlan_", 0), 0u);
    // The order number has to be text. The apostrophe written before it is not part of the cell's
    // text.
    EXPECT_EQ(sheet.Find(1, 1)->kind, TCell::Kind::Text);
    EXPECT_EQ(CellText(sheet, 1, 1), "1/2026");
    EXPECT_EQ(CellText(sheet, 1, 2), "") << "no agent";
    EXPECT_EQ(CellText(sheet, 1, 3), "Клиент");
    EXPECT_EQ(CellText(sheet, 1, 4), "Заказ принят к эфиру");
    // Two airings, one on Tuesday and one on Wednesday.
    EXPECT_EQ(sheet.Find(1, 5)->number, 2);
    EXPECT_EQ(CellText(sheet, 1, 7), "с 17.03.2026 по 23.03.2026");
    // Tuesday and Wednesday are kept: the other days have white blocks.
    EXPECT_EQ(CellText(sheet, 3, 1), "17.03-23.03");
    EXPECT_EQ(CellText(sheet, 4, 2), "17");
    EXPECT_EQ(CellText(sheet, 4, 3), "18");
    EXPECT_EQ(CellText(sheet, 4, 4), "");
    EXPECT_EQ(CellText(sheet, 6, 1), "10:00");
    EXPECT_EQ(Fill(sheet, 6, 2), 0xFFFF40u);
    // One row a spot of the order; the totals row moves down below them.
    EXPECT_EQ(CellText(sheet, 8, 1), "№");
    EXPECT_EQ(sheet.Find(9, 1)->number, 1);
    EXPECT_EQ(CellText(sheet, 9, 2), "Ролик А");
    // Two airings of 30 s give the total of one minute in the next column.
    EXPECT_EQ(sheet.Find(9, 3)->number, 2);
    EXPECT_EQ(CellText(sheet, 9, 4), "00:01:00");
    EXPECT_EQ(CellText(sheet, 9, 5), "00:30.0");
    // A spot of the order is listed even when it has no airings in the period, with a count of 0.
    EXPECT_EQ(sheet.Find(10, 1)->number, 2);
    EXPECT_EQ(CellText(sheet, 10, 2), "Ролик Б");
    EXPECT_EQ(sheet.Find(10, 3)->number, 0);
    EXPECT_EQ(CellText(sheet, 11, 1), "Итого");
    // The total's named cell was in row 10; the row inserted for the second spot moved it to 11,
    // and the name went with it.
    EXPECT_EQ(sheet.Find(11, 3)->number, 2);
    EXPECT_EQ(CellText(sheet, 11, 4), "00:01:00");
    EXPECT_EQ(CellText(sheet, 13, 1), "Подпись");
    EXPECT_EQ(CellText(sheet, 9, 6), "") << "no costs asked";
    EXPECT_EQ(CellText(sheet, 11, 6), "");
    EXPECT_EQ(plan.Current()->Name, "Ролик Б") << "the current spot is restored";
    EXPECT_TRUE(ExcelLastFile().string().ends_with(".xlsx"));
}

TEST_F(MediaPlanWorkbookTest, TheLegendTimesFollowTheTimeFormat)
{
    Store(Template(OrderNames, OrderTexts));
    view.Number = pnRollNumber;
    TMediaPlanOutOptions options;
    options.TimeFormat = mtfMinutes;
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, options));
    const TSheet sheet = Written();
    // Compare with "00:01:00" in the default format: the totals change their form, while the
    // length of a single spot reads the same in both.
    EXPECT_EQ(CellText(sheet, 9, 4), "01:00.0");
    EXPECT_EQ(CellText(sheet, 9, 5), "00:30.0");
    EXPECT_EQ(CellText(sheet, 11, 4), "01:00.0");
}

TEST_F(MediaPlanWorkbookTest, CostsAskedFillTheCostColumnAndTotal)
{
    Store(Template(OrderNames, OrderTexts));
    view.Number = pnRollNumber;
    TAccount account(plan);
    // The account needs its order before the output, which asks it for the sum to pay.
    account.SetOrder(plan.Order());
    TMediaPlanOutOptions options;
    options.WithCosts = true;
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, &account, options));
    const TSheet sheet = Written();
    // No price grid: every amount is nought.
    EXPECT_EQ(CellText(sheet, 9, 6), "     0.00");
    EXPECT_EQ(CellText(sheet, 10, 6), "     0.00");
    EXPECT_EQ(CellText(sheet, 11, 6), "     0.00");
}

TEST_F(MediaPlanWorkbookTest, WithoutSpotNumbersTheLegendRowsAreDeleted)
{
    Store(Template(OrderNames, OrderTexts));
    view.Number = pnCount;
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, {}));
    const TSheet sheet = Written();
    EXPECT_EQ(CellText(sheet, 8, 1), "");
    // The legend's header, row and totals were rows 8, 9 and 10, so the signature moves from 12 to
    // 9. No spot rows are inserted first.
    EXPECT_EQ(CellText(sheet, 9, 1), "Подпись") << "three rows deleted";
    EXPECT_EQ(CellText(sheet, 1, 6), "Число 0");
}

TEST_F(MediaPlanWorkbookTest, ATemplateLackingNamesSkipsTheirContent)
{
    // The block row is the one name here, so the order's data, the headers and the legend all have
    // nowhere to go, and the output must still succeed.
    Store(Template({{"PlanBlock", {2, 1}}}), "Air_Certificate.xlsx");
    TMediaPlanOutOptions options;
    options.Kind = mkAirCertificate;
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, options));
    const TSheet sheet = Written();
    EXPECT_EQ(opened.at(0).filename().string().rfind("Air_Certificate_", 0), 0u);
    // The time column is written at the block's cell even though none of the header rows exist.
    EXPECT_EQ(CellText(sheet, 2, 1), "10:00");
    EXPECT_EQ(CellText(sheet, 1, 1), "");
}

TEST_F(MediaPlanWorkbookTest, AMissingTemplateIsToldAndNothingIsWritten)
{
    // The answer is set beforehand, because the message about the missing template is asked while
    // the output runs.
    s.station.dialogs.Answer(mrOk);
    EXPECT_FALSE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, {}));
    ASSERT_EQ(s.station.dialogs.asked().size(), 1u);
    EXPECT_NE(s.station.dialogs.asked()[0].message.text.find("MediaPlan.xlsx"), std::string::npos);
    EXPECT_TRUE(opened.empty());
    // The output folder is not made either, so a failed output leaves no trace on disk.
    EXPECT_FALSE(std::filesystem::exists(ReportOutputFolder()));
}

// The demo station's templates hold the cells the outputs fill.
TEST_F(MediaPlanWorkbookTest, TheDemoTemplatesTakeTheOutputs)
{
    const std::filesystem::path demo =
        std::filesystem::path(ZM_SOURCE_DIR) / "scripts" / "demo" / "reports";
    // Copied into the test's own Shape folder, where the outputs look for templates, so the files
    // in the source tree are not written to.
    for (const char* name : {"MediaPlan.xlsx", "Air_Certificate.xlsx", "PlanBlocks.xlsx"})
        std::filesystem::copy_file(demo / name, std::filesystem::path(OfficeSettings.Shape) / name);
    view.Number = pnRollNumber;
    for (int kind : {mkMediaPlan, mkAirCertificate}) {
        TMediaPlanOutOptions options;
        options.Kind = kind;
        // Emptied for each kind, so that at(0) is the file just written and not the previous one.
        opened.clear();
        ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, options)) << kind;
        const TWorkbook book = ReadXlsxFile(opened.at(0).string());
        const TSheet& sheet = book.sheets.at(0);
        int found = 0;
        for (const TSheetRow& row : sheet.Rows())
            for (const TCell& cell : row)
                found += std::string(sheet.Text(cell)) == "Ролик Б" ? 1 : 0;
        // This spot has no airings and the grid shows numbers, so its name can come from the
        // legend alone. Finding it once proves that the template has the legend's name column and
        // that the row is not doubled.
        EXPECT_EQ(found, 1) << "the legend, kind " << kind;
    }
    opened.clear();
    EXPECT_TRUE(MakePlanBlocksReport(plan, s.station.Today() + 1, s.station.Today() + 2, {}));
    ASSERT_EQ(opened.size(), 1u);
    // The template's period and type captions stand in column A, rows 2 and 3: each spans
    // the plan table's width.
    const TWorkbook book = ReadXlsxFile(opened.at(0).string());
    const TSheet& sheet = book.sheets.at(0);
    // A grid made from empty input still has all its columns, so the expected width follows the
    // code and a change of columns shows up here as a template that no longer fits.
    const int width = PlanBlocksGrid({}).ColCount();
    for (int row : {2, 3})
        EXPECT_NE(
            std::find(sheet.merges.begin(), sheet.merges.end(), TCellArea{row, 1, row, width}),
            sheet.merges.end())
            << "row " << row;
}

}  // namespace
