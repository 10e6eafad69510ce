/*
 * Turns the loaded media plan into the texts, colours and tables of a report and fills the page's
 * variables with them. BuildMediaSheet copies the grid out of the plan and view; the Kept
 * functions choose its days and times, MediaSegments cuts the days into tables of at most a month,
 * and MediaSegmentGrid lays out one such table for HtmlMediaGrid to colour and write. The legend
 * goes its own way, from the order's spots through MediaLegend to HtmlMediaLegend.
 * MakeMediaPlanOutput drives the page and hands over to the workbook writer when the office uses
 * workbooks. Indexes into a sheet, its kept lists and its segments belong together and must come
 * from the same sheet.
 */
#include "office/mediaplan/MediaPlanOutput.h"

#include <QDate>
#include <algorithm>
#include <cmath>

#include "office/advertising/AdvTables.h"
#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/Account.h"
#include "office/mediaplan/MediaPlanWorkbook.h"
#include "office/mediaplan/PaperLines.h"
#include "office/reports/ReportGrid.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "shared/Engine.h"
#include "shared/ZMSetIni.h"
#include "shared/station/FRMessage.h"

namespace {

constexpr const char* Section = "MediaPlan";

// Rounds to the nearest tenth instead of cutting, so 12.36 gives 124.
int Tenths(double seconds)
{
    return static_cast<int>(std::lround(seconds * 10));
}

// Goes through whole milliseconds, so a sum such as 59.9999999 splits as one full minute and not
// as 59 seconds and a rest.
TTimeParts Parts(double seconds)
{
    return SplitMilliseconds(std::llround(seconds * 1000));
}

// Works on integer tenths so that the carry is right: 59.96 becomes 600 and prints "60.0".
std::string SecondsAndTenths(double seconds)
{
    const int t = Tenths(seconds);
    return Format("%d.%1.1d", {t / 10, t % 10});
}

int32_t Colour(TColor color)
{
    return static_cast<int32_t>(color);
}

// Sets a background other than white, with the text colour that reads on it.
void Paint(THTMLGrid& styles, int col, int row, TColor color)
{
    if (color == PlanColors::White)
        return;
    HTMLGridSetBgColor(styles, col, row, Colour(color));
    HTMLGridSetFontColor(styles, col, row, Colour(ContrastTextColor(color)));
}

std::string ShortDate(TDateTime day)
{
    return FormatDateTime("dd.mm.yy", day);
}

// The day columns and time rows with a filled block cell, and the others unless the option
// removes them.
template <typename Filled>
TMediaKept Kept(const TMediaSheet& sheet, int empty, Filled filled)
{
    TMediaKept kept;
    // Both tests look at the full sheet, so the order of the two loops does not matter and a
    // filled cell keeps its day and its time alike. With one filled cell at row 2, day 5, meBoth
    // leaves days {5} and rows {2}, while meDays leaves days {5} and all the rows.
    const bool dropDays = empty == meDays || empty == meBoth;
    const bool dropTimes = empty == meTimes || empty == meBoth;
    for (int d = 0; d < sheet.Days(); ++d) {
        bool any = false;
        for (int r = 0; r < sheet.Rows() && !any; ++r)
            any = filled(sheet.Cells[static_cast<size_t>(r)][static_cast<size_t>(d)]);
        if (any || !dropDays)
            kept.Days.push_back(d);
    }
    for (int r = 0; r < sheet.Rows(); ++r) {
        const std::vector<TMediaSheetCell>& cells = sheet.Cells[static_cast<size_t>(r)];
        if (!dropTimes || std::any_of(cells.begin(), cells.end(), filled))
            kept.Rows.push_back(r);
    }
    return kept;
}

}  // namespace

// The texts are built on the first call and shared from then on, so the returned reference stays
// valid for callers to keep.
const TAdvTexts& MediaPlanOutputTexts()
{
    static const TAdvTexts texts("Fr_AMediaPlan");
    return texts;
}

TMediaPlanOutSettings ReadMediaPlanOutSettings()
{
    TMediaPlanOutSettings s;
    // Without a settings file name the defaults stand, and the station file is not opened at all.
    if (ZMIni.IniFileName.empty())
        return s;
    OpenStationIni();
    if (TIniFile* ini = ZMIni.StationIni.get()) {
        s.ModeOutPlan = ini->ReadInteger(Section, "ModeOutPlan", meNone);
        s.FormatOut = ini->ReadInteger(Section, "FormatOut", mtfHours);
        s.CalcSize = ini->ReadBool(Section, "CalcSize", false);
        s.ShowCash = ini->ReadBool(Section, "ShowCash", false);
    }
    CloseStationIni();
    if (s.ModeOutPlan < meNone || s.ModeOutPlan > meBoth)
        s.ModeOutPlan = meNone;
    // The length functions treat an unknown format differently: MediaSpotLengthText would print 7
    // as hours, the totals as seconds. Limiting the value here keeps one output in one format.
    if (s.FormatOut < mtfHours || s.FormatOut > mtfSeconds)
        s.FormatOut = mtfHours;
    return s;
}

void WriteMediaPlanOutSettings(const TMediaPlanOutSettings& s)
{
    // Without a settings file name the choices are dropped silently; callers get no sign of it.
    if (ZMIni.IniFileName.empty())
        return;
    OpenStationIni();
    if (TIniFile* ini = ZMIni.StationIni.get()) {
        ini->WriteInteger(Section, "ModeOutPlan", s.ModeOutPlan);
        ini->WriteInteger(Section, "FormatOut", s.FormatOut);
        ini->WriteBool(Section, "CalcSize", s.CalcSize);
        ini->WriteBool(Section, "ShowCash", s.ShowCash);
    }
    CloseStationIni();
}

TMediaSheet BuildMediaSheet(const TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode)
{
    TMediaSheet sheet;
    const TAdvMPlan& p = plan.Plan;
    sheet.Start = p.Start;
    // An empty plan leaves DayTotals empty too, so Days() is 0, no segment is formed and the page
    // gets no table.
    if (p.Rows.empty())
        return sheet;
    const int days = p.Days();
    sheet.DayTotals.assign(static_cast<size_t>(days), 0);
    for (size_t r = 0; r < p.Rows.size(); ++r) {
        // Row times are milliseconds from midnight, cut to whole minutes: 30600000 gives 510
        // minutes, printed "08:30".
        const int minutes = p.Rows[r].Ms / 60000;
        sheet.Times.push_back(Format("%2.2d:%2.2d", {minutes / 60, minutes % 60}));
        sheet.TimeColors.push_back(p.Rows[r].Color);
        // The reference holds for the whole inner loop because Cells grows once per row, here.
        std::vector<TMediaSheetCell>& cells = sheet.Cells.emplace_back(static_cast<size_t>(days));
        for (int d = 0; d < days; ++d) {
            TMediaSheetCell& cell = cells[static_cast<size_t>(d)];
            const int row = static_cast<int>(r);
            cell.Exists = p.Rows[r].Blocks[static_cast<size_t>(d)].Exists;
            // A missing block keeps the cell's defaults, white and without text, and adds nothing
            // to the day's total. Code that colours cells must test Exists to tell it from a white
            // block.
            if (!cell.Exists)
                continue;
            cell.Text = view.CellText(row, d, viewMode);
            cell.Color = view.GetCellsColor(row, d, viewMode);
            // The total comes from the view's own count and not from CellText, whose content
            // depends on what the grid is set to show.
            sheet.DayTotals[static_cast<size_t>(d)] += view.GetCellsItog(row, d, viewMode);
        }
    }
    return sheet;
}

std::vector<std::string> MediaDayHeader(const TMediaSheet& sheet, int day)
{
    // TDateTime counts in days, so adding the column index gives the column's date. Qt numbers
    // weekdays from 1 for Monday, hence the minus one for DayShortName below.
    const QDate date = ToQDate(sheet.Start + day);
    const int total = sheet.DayTotals[static_cast<size_t>(day)];
    return {DayShortName(date.dayOfWeek() - 1), std::to_string(date.day()),
            total > 0 ? std::to_string(total) : ""};
}

// Sums the whole sheet, so removing empty days or times from the output does not change the
// figure.
int MediaSheetTotal(const TMediaSheet& sheet)
{
    int total = 0;
    for (int count : sheet.DayTotals)
        total += count;
    return total;
}

// A coloured block without text counts as empty here but is kept by KeptByColour, so page and
// workbook can drop different columns from the same sheet.
TMediaKept KeptByText(const TMediaSheet& sheet, int empty)
{
    return Kept(sheet, empty, [](const TMediaSheetCell& cell) { return !cell.Text.empty(); });
}

TMediaKept KeptByColour(const TMediaSheet& sheet, int empty)
{
    // Text does not count: a white block with a number in it is still empty. Exists is tested as
    // well, so a missing block can never keep its row or column.
    return Kept(sheet, empty, [](const TMediaSheetCell& cell) {
        return cell.Exists && cell.Color != PlanColors::White;
    });
}

// Cuts the kept days into runs, each as long as the month of its starting day, and not at month
// ends. With 45 kept days from 1 January of a common year, the first run is {0, 31, 31}; the
// second starts on 1 February with 14 days left and becomes {31, 14, 28}. A period starting on 15
// January has a first run of 31 days as well, to 14 February. No kept days give no segments.
std::vector<TMediaSegment> MediaSegments(const TMediaSheet& sheet, const std::vector<int>& days,
                                         TMediaSegmentMonth by)
{
    std::vector<TMediaSegment> segments;
    const int total = static_cast<int>(days.size());
    for (int first = 0; first < total;) {
        // The two rules differ when days were removed between runs. Take a common year from 1
        // January with days 0 to 30 kept and then day 59 onwards: the second run starts at day 59,
        // 1 March, and is 31 wide by its first kept day, but by the period it starts at day 31, 1
        // February, and is 28 wide.
        int begin = days[static_cast<size_t>(first)];
        if (by == smPeriodDay)
            begin = first == 0 ? 0 : days[static_cast<size_t>(first - 1)] + 1;
        const QDate date = ToQDate(sheet.Start + begin);
        const int month = date.daysInMonth();
        const int left = total - first;
        // Covers the run that takes all that is left; if it is also the first, it stays unpadded.
        // The count is at least 1 here and at least 28 in the case below, so the loop always moves
        // on.
        TMediaSegment segment{first, left, left};
        if (left > month)
            segment = {first, month, month};
        else if (first > 0)
            segment.Width = month;  // the last of several: padded to its month
        segments.push_back(segment);
        first += segment.Count;
    }
    return segments;
}

TReportGrid MediaSegmentGrid(const TMediaSheet& sheet, const TMediaKept& kept,
                             const TMediaSegment& segment, int width, const std::string& caption)
{
    const int rows = static_cast<int>(kept.Rows.size());
    // One column more than the days, for the times on the left. The width must not be less than
    // segment.Count, or the loop over the days would write past the grid.
    TReportGrid grid(width + 1, MediaHeaderRows + rows, MediaHeaderRows, 1);
    grid.SetCells(0, 0, caption);
    for (int k = 0; k < rows; ++k)
        grid.SetCells(0, MediaHeaderRows + k, sheet.Times[static_cast<size_t>(kept.Rows[k])]);
    for (int c = 1; c <= segment.Count; ++c) {
        // Two lookups are needed: the segment gives a position in kept.Days, and the entry there
        // is the sheet's day. Using the position directly would show wrong days as soon as one was
        // removed.
        const int day = kept.Days[static_cast<size_t>(segment.First + c - 1)];
        const std::vector<std::string> header = MediaDayHeader(sheet, day);
        for (int r = 0; r < MediaHeaderRows; ++r)
            grid.SetCells(c, r, header[static_cast<size_t>(r)]);
        for (int k = 0; k < rows; ++k)
            grid.SetCells(
                c, MediaHeaderRows + k,
                sheet.Cells[static_cast<size_t>(kept.Rows[k])][static_cast<size_t>(day)].Text);
    }
    return grid;
}

// The field is at least nine characters wide and padded on the left, so 1234.5 gives two spaces
// and "1234.50".
std::string MediaMoneyText(TMoney amount)
{
    return Format("%9.2f", {amount.AsDouble()});
}

// Hours and minutes share one layout for a single spot; the two formats part only in the totals.
std::string MediaSpotLengthText(double seconds, int timeFormat)
{
    return timeFormat == mtfSeconds ? SecondsAndTenths(seconds)
                                    : FormatTimeParts(6, Parts(seconds));
}

std::string MediaSpotTotalText(double seconds, int timeFormat)
{
    switch (timeFormat) {
        case mtfHours:
            return FormatTimeParts(1, Parts(seconds));
        case mtfMinutes:
            return FormatTimeParts(3, Parts(seconds));
        default:
            return SecondsAndTenths(seconds);
    }
}

std::string MediaTotalTimeText(double seconds, int timeFormat)
{
    switch (timeFormat) {
        case mtfHours:
            return FormatTimeParts(0, Parts(seconds));
        case mtfMinutes:
            return FormatTimeParts(3, Parts(seconds));
        default:
            // Rounds to milliseconds first and then drops the fraction: 65.7 prints "65", while
            // 59.9999 becomes 60000 ms and prints "60".
            return Format("%2.2d", {static_cast<int64_t>(std::llround(seconds * 1000) / 1000)});
    }
}

// Keeps the tenths where MediaTotalTimeText drops them, so 65.7 in the seconds format stays
// "65.7".
std::string MediaBookSpotTotalText(double seconds, int timeFormat)
{
    switch (timeFormat) {
        case mtfHours:
            return FormatTimeParts(1, Parts(seconds));
        case mtfMinutes:
            return FormatTimeParts(6, Parts(seconds));
        default:
            return SecondsAndTenths(seconds);
    }
}

std::string MediaBookTotalTimeText(double seconds, int timeFormat)
{
    // Only the hours format has its own layout for the total; the others print it just like a
    // row's sum.
    return timeFormat == mtfHours ? FormatTimeParts(0, Parts(seconds))
                                  : MediaBookSpotTotalText(seconds, timeFormat);
}

// Counts each spot by making it the plan's current one and asking the view for the pvThisOrderRoll
// count of every existing block. That is why the plan is not const, and why the view must belong
// to this same plan.
std::vector<TMediaLegendRow> MediaLegend(TAdvMediaPlan& plan, const TMediaPlanView& view,
                                         const TAccount* account,
                                         const TMediaPlanOutOptions& options)
{
    std::vector<TMediaLegendRow> legend;
    const int current = plan.CurrentRoll;
    const std::vector<TAdvRollRec*>& rolls = plan.OrderRolls();
    for (size_t i = 0; i < rolls.size(); ++i) {
        plan.CurrentRoll = static_cast<int>(i);
        const TAdvRollRec& roll = *rolls[i];
        // The length is rounded before it is multiplied, so the sums agree with the printed
        // lengths: a spot of 12.34 seconds with 10 outputs counts as 12.3 and totals 123, not
        // 123.4.
        TMediaLegendRow row{roll.Name, roll.Mode,
                            Tenths(options.CalcSize ? roll.CalcSize : roll.Size) / 10.0, 0, ""};
        // Runs over the plan and not over the kept days and rows, so removal of empty ones leaves
        // the counts alone.
        for (size_t r = 0; r < plan.Plan.Rows.size(); ++r)
            for (int d = 0; d < plan.Plan.Days(); ++d)
                if (plan.Plan.Rows[r].Blocks[static_cast<size_t>(d)].Exists)
                    row.Count += view.GetCellsItog(static_cast<int>(r), d, pvThisOrderRoll);
        if (options.WithCosts && account)
            row.Cash = MediaMoneyText(account->RollAmount(roll.Name));
        legend.push_back(std::move(row));
    }
    plan.CurrentRoll = current;
    return legend;
}

// For 10 outputs of 12.3 seconds and 5 of 30 seconds this gives 15 outputs and 273 seconds. An
// empty legend gives zeros.
TMediaLegendTotals MediaLegendTotals(const std::vector<TMediaLegendRow>& legend)
{
    TMediaLegendTotals totals;
    for (const TMediaLegendRow& row : legend) {
        totals.Count += row.Count;
        totals.Seconds += row.Length * row.Count;
    }
    return totals;
}

void HtmlMediaGrid(const TMediaSheet& sheet, int empty)
{
    const TMediaKept kept = KeptByText(sheet, empty);
    const std::vector<TMediaSegment> segments = MediaSegments(sheet, kept.Days);
    // Dates are put above the tables only if there are several, which shows in the first one
    // holding fewer than all the kept days.
    const bool captions =
        !segments.empty() && segments.front().Count < static_cast<int>(kept.Days.size());
    for (const TMediaSegment& segment : segments) {
        const int rows = MediaHeaderRows + static_cast<int>(kept.Rows.size());
        const TReportGrid grid = MediaSegmentGrid(sheet, kept, segment, segment.Width, "");
        // Colours live in a second grid of the same size as the text grid; both use column 0 for
        // times and start the blocks below MediaHeaderRows, so their indexes must change together.
        THTMLGrid styles;
        styles.SetSize(segment.Width + 1, rows);
        // Stops at segment.Count, so the header over padding columns stays unshaded.
        for (int r = 0; r < MediaHeaderRows; ++r)
            for (int c = 0; c <= segment.Count; ++c) {
                HTMLGridSetBgColor(styles, c, r, HTMLSilver);
                HTMLGridSetStyle(styles, c, r, 1);
            }
        for (size_t k = 0; k < kept.Rows.size(); ++k) {
            const int row = kept.Rows[k];
            Paint(styles, 0, MediaHeaderRows + static_cast<int>(k),
                  sheet.TimeColors[static_cast<size_t>(row)]);
        }
        std::vector<std::string> widths{"4%"};
        // The times take 4% and the days share the other 96% in whole percents: 31 columns get 3%
        // each. A width never exceeds a month, so the division cannot reach 0.
        const std::string width = std::to_string(96 / segment.Width) + "%";
        for (int c = 1; c <= segment.Width; ++c) {
            // Comes before the padding check because blank columns need a width too; otherwise the
            // last table's days would not line up with those above.
            widths.push_back(width);
            if (c > segment.Count)
                continue;  // padding: the page service writes "&nbsp" for empty cells
            const int day = kept.Days[static_cast<size_t>(segment.First + c - 1)];
            for (size_t k = 0; k < kept.Rows.size(); ++k) {
                const TMediaSheetCell& cell =
                    sheet.Cells[static_cast<size_t>(kept.Rows[k])][static_cast<size_t>(day)];
                // A missing block is painted silver to set it apart from an existing but empty
                // white one.
                Paint(styles, c, MediaHeaderRows + static_cast<int>(k),
                      cell.Exists ? cell.Color : PlanColors::Silver);
            }
        }
        if (captions) {
            // The caption names the first and last kept day of the run; days removed in between
            // are not mentioned.
            const TDateTime first = sheet.Start + kept.Days[static_cast<size_t>(segment.First)];
            const TDateTime last =
                sheet.Start + kept.Days[static_cast<size_t>(segment.First + segment.Count - 1)];
            const std::string caption = "<p><font align=\"center\"><b>" + ShortDate(first) + "-" +
                                        ShortDate(last) + "</b></font></p>";
            // The caption must be written before the table and the line break after it, each to
            // both variables, so that the plain and the bordered form get the same sequence.
            HTMLSetVariable("Table", caption, false);
            HTMLSetVariable("Table_Border", caption, false);
        }
        HtmlTablePair("Table", grid, styles, widths, 0);
        HTMLSetVariable("Table", "<br>", false);
        HTMLSetVariable("Table_Border", "<br>", false);
    }
}

void HtmlMediaLegend(const std::vector<TMediaLegendRow>& legend, const TAccount* account,
                     const TMediaPlanOutOptions& options)
{
    ShowProgress(MediaPlanOutputTexts().Msg("Legend", "Легенда"), 0);
    // The same condition as in MediaLegend, where it decides whether Cash is filled. It sets the
    // column count, the extra cell and the list of widths, which have to agree.
    const bool costs = options.WithCosts && account;
    const int cols = costs ? 7 : 6;
    TReportGrid grid(cols, 1, 1);
    const TAdvTexts headers("RollSh");
    const char* const titles[] = {"№",       "Ролик",       "Что рекламирует", "Длительность",
                                  "Выходов", "Общее время", "Стоимость"};
    // The message key is the column number, with the title here as the default, so moving a column
    // also means moving its text.
    for (int c = 0; c < cols; ++c)
        grid.SetCells(c, 0, headers.Text(std::to_string(c), titles[c]));
    for (size_t i = 0; i < legend.size(); ++i) {
        const TMediaLegendRow& row = legend[i];
        const double sum = row.Length * row.Count;
        std::vector<std::string> cells{std::to_string(i + 1),
                                       row.Name,
                                       row.Mode,
                                       MediaSpotLengthText(row.Length, options.TimeFormat),
                                       std::to_string(row.Count),
                                       MediaSpotTotalText(sum, options.TimeFormat)};
        if (costs)
            cells.push_back(row.Cash);
        grid.AddRow(cells);
        // Moves the progress from 5 towards 85: four spots give 25, 45, 65 and 85. An empty legend
        // never gets here, so there is no division by zero.
        ShowProgress("", 5 + 80.0F * static_cast<float>(i + 1) / static_cast<float>(legend.size()));
    }
    THTMLGrid styles = HeaderStyles(grid, false);
    const std::vector<std::string> widths =
        costs ? std::vector<std::string>{"10%", "20%", "20%", "15%", "10%", "10%", "10%"}
              : std::vector<std::string>{"10%", "20%", "20%", "15%", "15%", "15%"};
    HtmlTablePair("Table_Legend", grid, styles, widths, 0);
    // This is the account's amount to pay and not the sum of the cost column, so the two need not
    // match.
    if (costs)
        HTMLSetText("Legend_Total_Cash", MediaMoneyText(account->TotalToPay()));
    const TMediaLegendTotals totals = MediaLegendTotals(legend);
    HTMLSetText("Legend_Total_Count", std::to_string(totals.Count));
    HTMLSetText("Total_Time", MediaTotalTimeText(totals.Seconds, options.TimeFormat));
    ShowProgress("", -1);
}

std::string MediaPlanTypeText(int viewMode, const TAdvRollRec* current)
{
    // Without a current spot the name is empty, and the messages are still formed.
    const std::string name = current ? current->Name : "";
    switch (viewMode) {
        case pvRollAllOrders:
            return MediaPlanOutputTexts().Msg("TypeOut1", "Все заказы ролика %s", {name});
        case pvOrder:
        case pvClientMap:
        case pvFill:
            // These views are told apart by the number of the mode alone, so renumbering the modes
            // changes the printed text.
            return MediaPlanOutputTexts().Msg("TypeOut", "Вид ") + std::to_string(viewMode);
        default:
            return MediaPlanOutputTexts().Msg("TypeOut0", "Ролик %s в этом заказе", {name});
    }
}

std::string MediaPlanReportType(int kind)
{
    return kind == mkAirCertificate ? "Air_Certificate" : "MediaPlan";
}

std::string MediaPlanLegendText(const TMediaPlanView& view)
{
    return MediaPlanOutputTexts().Msg("LegNum", "Число ") + std::to_string(view.Number);
}

std::string MediaPlanPeriodText(const TAdvMediaPlan& plan)
{
    return MediaPlanOutputTexts().Msg("OutDateD", "с %s по %s",
                                      {DateToStr(plan.Plan.Start), DateToStr(plan.Plan.End)});
}

// Joins the dates of both tables into one span: blocks planned on days 45010 to 45020 and an
// archive of 45001 to 45009 give 45001 to 45020. The order is matched by number and year together.
TPlacementPeriod OrderPlacementPeriod(const TAdvOrderRec& order)
{
    TPlacementPeriod period;
    for (TStationTable table : {kAdvBlockTable, kAdvStoreTable}) {
        TQuery q;
        q.SQL.Add("SELECT MIN(FDate), MAX(FDate) FROM " + AdvTable(table) +
                  " WHERE FOrder = :Order AND FYearOrder = :Year");
        q.ParamByName("Order").SetAsInteger(order.Order);
        q.ParamByName("Year").SetAsInteger(order.Year);
        q.Open();
        // MIN and MAX over no rows still return one row, holding nulls, so the null test is what
        // detects a table without placements.
        if (q.IsEmpty() || q.Fields(0).IsNull())
            continue;
        // Drops the time of day, leaving whole dates to compare and print.
        const TDateTime first = std::floor(q.Fields(0).AsFloat());
        const TDateTime last = std::floor(q.Fields(1).AsFloat());
        // A First of 0 means nothing was found yet; without that test no real date would be less
        // than it, and First would stay 0.
        if (period.First == 0 || first < period.First)
            period.First = first;
        period.Last = std::max(period.Last, last);
    }
    return period;
}

std::string MediaPlanOrderInfo(const TAdvOrderRec& order)
{
    // A period of 0 is passed on as empty text, since DateToStr would turn it into a real-looking
    // date.
    const TPlacementPeriod period = OrderPlacementPeriod(order);
    return MediaPlanOrderLine({order.Client ? order.Client->ShortName : "",
                               order.Agent ? *order.Agent : "", DateToStr(order.Date),
                               period.First > 0 ? DateToStr(period.First) : "",
                               period.Last > 0 ? DateToStr(period.Last) : ""});
}

bool MakeMediaPlanOutput(TAdvMediaPlan& plan, const TMediaPlanView& view, int viewMode,
                         const TAccount* account, const TMediaPlanOutOptions& options)
{
    const TAdvOrderRec* order = plan.Order();
    // The page and the workbook are both built around an order, so without a current one nothing
    // is started.
    if (!order)
        return false;
    if (OfficeOutputIsWorkbook())
        return MakeMediaPlanWorkbook(plan, view, viewMode, account, options);
    const bool certificate = options.Kind == mkAirCertificate;
    const std::string type = MediaPlanReportType(options.Kind);
    return RunHtmlReport(type, [&] {
        const TAdvMPlan& p = plan.Plan;
        HTMLSetText("Title", certificate ? MediaPlanOutputTexts().Msg("TypeCert", "Эфирная справка")
                                         : MediaPlanOutputTexts().Msg("TypeMedia", "Медиаплан"));
        HTMLSetText("Order", Format("%d/%d", {order->Order, order->Year}));
        HTMLSetText("Order_Number", std::to_string(order->Order));
        HTMLSetText("Order_Number_6", Format("%6.6d", {order->Order}));
        HTMLSetText("Order_Year", std::to_string(order->Year));
        HTMLSetText("Order_Year_2", Format("%2.2d", {order->Year % 1000}));
        HTMLSetText("Date_Start", DateToStr(p.Start));
        HTMLSetText("Date_End", DateToStr(p.End));
        HTMLSetText("Date_Out", MediaPlanPeriodText(plan));
        HTMLSetText("Date_Create", DateToStr(order->Date));
        HTMLSetText("Agent_Name", order->Agent ? *order->Agent : "");
        HTMLSetText("Client_Name", order->Client ? order->Client->ShortName : "");
        // Date_Start and Date_End above are the loaded period; these are the days the order is
        // really placed on, which can reach beyond it.
        const TPlacementPeriod placed = OrderPlacementPeriod(*order);
        HTMLSetText("Order_Date_Start", placed.First > 0 ? DateToStr(placed.First) : "");
        HTMLSetText("Order_Date_End", placed.Last > 0 ? DateToStr(placed.Last) : "");
        HTMLSetText("Order_Info", MediaPlanOrderInfo(*order));
        HTMLSetText("Order_Status",
                    order->Exec
                        ? MediaPlanOutputTexts().Msg("OrderStatOn", "Заказ принят к эфиру")
                        : MediaPlanOutputTexts().Msg("OrderStatOff", "Заказ к эфиру не принят"));
        HTMLSetText("Type", MediaPlanTypeText(viewMode, plan.Current()));
        // One sheet serves both the total and the grid, so they agree even though the grid may
        // leave out empty days.
        const TMediaSheet sheet = BuildMediaSheet(plan, view, viewMode);
        HTMLSetText("Total_Count", std::to_string(MediaSheetTotal(sheet)));
        ShowProgress(MediaPlanOutputTexts().Msg("Forming", "Формирование"), 30);
        HtmlMediaGrid(sheet, options.Empty);
        ShowProgress("", 90);
        HTMLSetText("Type_Legend", MediaPlanLegendText(view));
        ShowProgress(MediaPlanOutputTexts().Msg("Forming", "Формирование"), 100);
        // The legend lists the order's spots by number, so it is written only while the grid shows
        // spot numbers; in other modes its variables are not set here.
        if (view.Number == pnRollNumber)
            HtmlMediaLegend(MediaLegend(plan, view, account, options), account, options);
        ShowProgress("", -1);
    });
}
