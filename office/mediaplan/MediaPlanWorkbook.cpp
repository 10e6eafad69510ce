/*
 * Fills a workbook template with the order's data, the media plan grid and the legend of spots,
 * finding its places by the names of cells. MakeMediaPlanWorkbook hands one filling step to
 * RunWorkbookReport; in it the sheet is built once and serves both the total count and the grid.
 * The grid goes in before the legend. Both insert rows, which moves the names below them, so a
 * name is looked up just before it is used and a position is not kept across an insertion above
 * it. Which rows and days remain is decided by colour, and their indexes lead back into the full
 * sheet.
 */
#include "office/mediaplan/MediaPlanWorkbook.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/Account.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

// Palette indexes for ExcelFillCells. The coloured block cells do not use the palette: their
// TColor goes to ExcelSetInteriorColor.
constexpr uint8_t GreyFill = 15;
constexpr uint8_t WhiteFill = 2;
// Between two segments: a blank row, then the next one's header rows and first block row.
constexpr int SegmentGap = 5;

// Gives the place the name has now, after any rows inserted so far, or nothing when the template
// lacks it, which the callers take as a reason to skip that part.
std::optional<TCellAddress> Named(const std::string& name)
{
    int row = 0;
    int col = 0;
    if (!ExcelFindName(name, row, col))
        return std::nullopt;
    return TCellAddress{row, col};
}

// Thin lines inside and around the area.
void Lines(int firstRow, int firstCol, int lastRow, int lastCol)
{
    ExcelSetBorders(firstRow, firstCol, lastRow, lastCol, 1, 1, 1, 1, 1, 1, 1, 0);
}

// Day and month of the short date.
std::string DayMonth(TDateTime day)
{
    // Relies on the short date beginning with day and month in two digits each: 10.03.2026 gives
    // 10.03.
    return CharLeft(DateToStr(day), 5);
}

// The block area white with lines, the time column grey, each coloured block cell in its
// colour (a day without a block silver) with the text colour that reads on it.
void PaintBlocks(const TMediaSheet& sheet, const TMediaKept& kept, const TMediaSegment& segment,
                 int row, int col)
{
    const int rows = static_cast<int>(kept.Rows.size());
    // Without rows lastRow would lie above the block row, and the fills would reach into the
    // headers.
    if (rows == 0)
        return;
    const int lastRow = row + rows - 1;
    if (segment.Count > 0)
        ExcelFillCells(row, col + 1, lastRow, col + segment.Count, WhiteFill);
    ExcelFillCells(row, col, lastRow, col, GreyFill);
    Lines(row, col, lastRow, col + segment.Count);
    for (int k = 0; k < rows; ++k)
        for (int c = 1; c <= segment.Count; ++c) {
            // Two steps lead to the sheet's day: the segment's column gives an index into
            // kept.Days, and that gives the day of the period. With First 31, column 1 reads
            // Days[31]; if the first two days of the period were left out, this is day 33.
            const int day = kept.Days[static_cast<size_t>(segment.First + c - 1)];
            const TMediaSheetCell& cell =
                sheet.Cells[static_cast<size_t>(kept.Rows[k])][static_cast<size_t>(day)];
            const TColor colour = cell.Exists ? cell.Color : PlanColors::Silver;
            // The range fill above has already made the area white, so white cells need no call of
            // their own.
            if (colour == PlanColors::White)
                continue;
            ExcelSetInteriorColor(row + k, col + c, row + k, col + c, static_cast<int32_t>(colour));
            ExcelSetFontColor(row + k, col + c, row + k, col + c,
                              static_cast<int32_t>(ContrastTextColor(colour)));
        }
}

// One column of the legend at its named cell; the first column found makes the rows for the
// table, so that what the template has below moves down.
void LegendColumn(const std::string& name, int count, bool& rowsMade,
                  const std::function<void(int row, int col, size_t index)>& put)
{
    const std::optional<TCellAddress> at = Named(name);
    if (!at || count == 0)
        return;
    // The new rows go below the named row, which itself takes the first spot; hence count - 1. The
    // other legend names in that row stay where they are, so later columns find the same first
    // row, while the totals move down. Three spots from row 9 fill rows 9 to 11, and a totals row
    // at 10 moves to 12.
    if (!rowsMade)
        ExcelInsertRows(at->row, count - 1);
    // Shared by all columns of one legend: a second insertion would leave blank rows under the
    // table.
    rowsMade = true;
    for (int i = 0; i < count; ++i)
        put(at->row + i, at->col, static_cast<size_t>(i));
}

void PutText(int row, int col, const std::string& text)
{
    ExcelPutText(row, col, text, 0, 0, 0, 0);
}

void PutNumber(int row, int col, double value)
{
    ExcelPutNumber(row, col, value, 0, 0, 0, 0, 0);
}

}  // namespace

// The names mark the place of the first segment alone. For the later ones the positions are
// carried on in headers and blockAt, whose rows move down while their columns stay.
void ExcelMediaGrid(const TMediaSheet& sheet, int empty)
{
    const std::optional<TCellAddress> block = Named("PlanBlock");
    if (!block)
        return;  // nothing to place the grid by
    // In the order of the grid's header rows, as the index r below serves for both. A missing one
    // is skipped without shifting the others.
    std::optional<TCellAddress> headers[MediaHeaderRows] = {Named("PlanDOW"), Named("PlanDate"),
                                                            Named("PlanTotal")};
    const TMediaKept kept = KeptByColour(sheet, empty);
    // With smPeriodDay a segment is as long as the month of the period day it begins at, counting
    // days that were left out. A period from 30.01 gets 31 columns first, even if its first kept
    // day is 01.02.
    const std::vector<TMediaSegment> segments = MediaSegments(sheet, kept.Days, smPeriodDay);
    const int rows = static_cast<int>(kept.Rows.size());
    TCellAddress blockAt = *block;
    TDateTime begin = sheet.Start;
    for (size_t i = 0; i < segments.size(); ++i) {
        const TMediaSegment& segment = segments[i];
        if (i > 0) {
            // Below the previous segment and the blank row that follows it.
            const int after = blockAt.row + std::max(rows, 1);
            // Rows are inserted below the given one, so the blank row at after stays. With one
            // block row at 8, after is 9, the headers go to 10 to 12 and the block to 13; the
            // fifth new row, 14, is the blank one before whatever follows. Further block rows are
            // inserted when the grid is written.
            ExcelInsertRows(after, SegmentGap);
            for (int r = 0; r < MediaHeaderRows; ++r)
                if (headers[r])
                    headers[r]->row = after + 1 + r;
            blockAt.row = after + 1 + MediaHeaderRows;
        }
        const TDateTime lastKept =
            sheet.Start + kept.Days[static_cast<size_t>(segment.First + segment.Count - 1)];
        // The last caption runs to the end of the period, not to the last kept day, so trailing
        // days that were left out are still covered by the dates.
        const TDateTime end = i + 1 == segments.size() ? sheet.Start + sheet.Days() - 1 : lastKept;
        const TReportGrid grid = MediaSegmentGrid(sheet, kept, segment, segment.Count,
                                                  DayMonth(begin) + "-" + DayMonth(end));
        for (int r = 0; r < MediaHeaderRows; ++r) {
            if (!headers[r])
                continue;
            const TCellAddress& at = *headers[r];
            GridRowToExcel(grid, at.row, at.col, false, r);
            ExcelFillCells(at.row, at.col, at.row, at.col + segment.Count, GreyFill);
            Lines(at.row, at.col, at.row, at.col + segment.Count);
        }
        // The block rows follow the header rows in the grid: three of them are grid rows 3 to 5.
        // Here true makes room for the rows after the first, pushing the template down; the header
        // rows above are written in place.
        GridRangeToExcel(grid, blockAt.row, blockAt.col, true, MediaHeaderRows,
                         MediaHeaderRows + rows - 1);
        // Has to follow the writing, since painting inserts no rows and would otherwise colour
        // cells of the template below.
        PaintBlocks(sheet, kept, segment, blockAt.row, blockAt.col);
        // The next caption starts on the day after, kept or not, so the captions join up without a
        // gap.
        begin = lastKept + 1;
    }
}

void ExcelMediaLegend(const std::vector<TMediaLegendRow>& legend, const TAccount* account,
                      const TMediaPlanOutOptions& options)
{
    ShowProgress(MediaPlanOutputTexts().Msg("Legend", "Легенда"), 1);
    // Costs need both the option and an account; without either, the cost column and total are
    // left as the template has them.
    const bool costs = options.WithCosts && account;
    const int count = static_cast<int>(legend.size());
    const int format = options.TimeFormat;
    bool rowsMade = false;
    const auto row = [&](size_t i) -> const TMediaLegendRow& { return legend[i]; };
    LegendColumn("LegendIndex", count, rowsMade,
                 [&](int r, int c, size_t i) { PutNumber(r, c, static_cast<double>(i + 1)); });
    ShowProgress("", 15);
    LegendColumn("LegendRoll", count, rowsMade,
                 [&](int r, int c, size_t i) { PutText(r, c, row(i).Name); });
    ShowProgress("", 30);
    LegendColumn("LegendProd", count, rowsMade,
                 [&](int r, int c, size_t i) { PutText(r, c, row(i).Mode); });
    ShowProgress("", 45);
    LegendColumn("LegendLen", count, rowsMade, [&](int r, int c, size_t i) {
        PutText(r, c, MediaSpotLengthText(row(i).Length, format));
    });
    ShowProgress("", 60);
    LegendColumn("LegendCnt", count, rowsMade,
                 [&](int r, int c, size_t i) { PutNumber(r, c, row(i).Count); });
    ShowProgress("", 70);
    LegendColumn("LegendTLen", count, rowsMade, [&](int r, int c, size_t i) {
        // The total is length times count: 30 s aired twice gives one minute.
        PutText(r, c, MediaBookSpotTotalText(row(i).Length * row(i).Count, format));
    });
    if (costs) {
        ShowProgress("", 75);
        LegendColumn("LegendCash", count, rowsMade,
                     [&](int r, int c, size_t i) { PutText(r, c, row(i).Cash); });
    }
    // Totals come after the columns, because their named cells have moved down by then; written
    // earlier they would still be found, but the order keeps the progress in step with the table.
    const TMediaLegendTotals totals = MediaLegendTotals(legend);
    PutNamedNumber("LegendTotalCnt", totals.Count, 0);
    ShowProgress("", 85);
    PutNamedText("LegendTotalLen", MediaBookTotalTimeText(totals.Seconds, format));
    ShowProgress("", 90);
    // The sum comes from the account as a whole and is not added up from the rows' Cash, which is
    // already text.
    if (costs)
        PutNamedText("LegendTotalCash", MediaMoneyText(account->TotalToPay()));
    ShowProgress("", 100);
}

void ExcelDeleteMediaLegend()
{
    for (const char* name : {"LegendShape", "LegendIndex", "LegendTotalCnt"})
        if (const std::optional<TCellAddress> at = Named(name))
            ExcelDeleteRow(at->row);
}

bool MakeMediaPlanWorkbook(TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode,
                           const TAccount* account, const TMediaPlanOutOptions& options)
{
    const TAdvOrderRec* order = plan.Order();
    // Checked before the report is started, so that no template is opened for a plan without an
    // order.
    if (!order)
        return false;
    const TAdvTexts& texts = MediaPlanOutputTexts();
    return RunWorkbookReport(MediaPlanReportType(options.Kind), [&] {
        ShowProgress(texts.Msg("Forming", "Формирование"), 0);
        const TAdvClientRec* client = order->Client;
        // The leading apostrophe makes the cell text, so that 1/2026 is not taken for a date or a
        // number; it does not show in the cell.
        PutNamedText("OutNumber", Format("'%d/%d", {order->Order, order->Year}));
        PutNamedText("OutDate", MediaPlanPeriodText(plan));
        PutNamedText("Date_Create", DateToStr(order->Date));
        // An empty text is written when there is no agent, instead of skipping the cell, so a
        // sample text in the template does not remain.
        PutNamedText("Agent_Name", order->Agent ? *order->Agent : "");
        PutNamedText("Client_Name", client ? client->Name : "");
        const TPlacementPeriod placed = OrderPlacementPeriod(*order);
        // A zero date means there is none, and gives a blank rather than day zero of the calendar.
        PutNamedText("Order_Date_Start", placed.First > 0 ? DateToStr(placed.First) : "");
        PutNamedText("Order_Date_End", placed.Last > 0 ? DateToStr(placed.Last) : "");
        PutNamedText("Order_Status",
                     order->Exec ? "Заказ принят к эфиру" : "Заказ к эфиру не принят");
        PutNamedText("TypeOut", MediaPlanTypeText(viewMode, plan.Current()));
        // Falls back to the short name when the full one is empty, unlike Client_Name above, which
        // then stays blank.
        PutNamedText("ClientName",
                     client ? (client->Name.empty() ? client->ShortName : client->Name) : "");
        const TMediaSheet sheet = BuildMediaSheet(plan, view, viewMode);
        PutNamedNumber("TotalCount", MediaSheetTotal(sheet), 0);
        ShowProgress("", 30);
        ExcelMediaGrid(sheet, options.Empty);
        ShowProgress("", 90);
        PutNamedText("TypeLegend", MediaPlanLegendText(view));
        ShowProgress(texts.Msg("Forming", "Формирование"), 100);
        // The legend's index column explains the spot numbers in the grid cells. With other cell
        // contents it would refer to nothing, so its rows are removed.
        if (view.Number == pnRollNumber)
            ExcelMediaLegend(MediaLegend(plan, view, account, options), account, options);
        else
            ExcelDeleteMediaLegend();
    });
}
