/*
 * Turns the days of a loaded media plan into a flat list of display rows and a summary per spot,
 * then writes both as a page or a workbook. MakePlanBlocksReport checks the period, stores the
 * options, has TPlanBuilder collect the rows and hands them to one of two writers. Both writers
 * take their cells from PlanBlocksGrid and PlanSummaryGrid and add colours and bold from the rows
 * themselves. That ties the two together by position: grid row 0 is the header, so entry i of the
 * rows is grid row i + 1.
 */
#include "office/mediaplan/PlanBlocks.h"

#include <algorithm>
#include <cmath>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/BlockPanel.h"
#include "office/reports/ReportOutput.h"
#include "office/reports/UExcel.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFile.h"
#include "shared/ZMSetIni.h"
#include "shared/station/AdvFollow.h"
#include "shared/station/FRMessage.h"

namespace {

constexpr const char* Section = "PlanBlocks";
// Shared by the plan table and the summary: both title arrays hold this many entries, and the
// workbook colours and frames this many columns.
constexpr int PlanColumns = 4;

// Row backgrounds. Spots, stings, fillers and empty rows have none here and keep the default
// white.
const TColor DayColor = RGB(128, 128, 128);
const TColor BlockColor = RGB(255, 204, 153);
const TColor MinilistColor = RGB(204, 204, 255);
const TColor AddShapeColor = RGB(255, 255, 153);
const TColor TotalColor = RGB(204, 255, 255);
const TColor RemainColor = RGB(204, 255, 204);
const TColor OverColor = RGB(255, 0, 0);

// A local static, so the texts are built at the first call and not during program start, then
// shared by the later calls.
const TAdvTexts& Texts()
{
    static const TAdvTexts texts("FAdvSetExp");
    return texts;
}

// An overrun is bold in all columns. A day row is bold in column 1, where its date stands, as its
// caption is empty.
bool Bold(const TPlanRow& row, int col)
{
    return row.Kind == prOver || (row.Kind == prDay && col == 1);
}

// Collects the rows and the summary of one report. An object serves for one Build call, since that
// call moves the result out.
class TPlanBuilder {
public:
    TPlanBuilder(TAdvMediaPlan& plan, const TPlanBlocksOptions& options)
        : plan_(plan), options_(options)
    {
        // Keeping the total at index 0 gives Count a fixed place for it while new spots are
        // appended behind.
        result_.Summary.push_back({});  // the total, moved to the end when done
    }

    TPlanBlocks Build(TDateTime from, TDateTime to)
    {
        // Offsets in days from the plan's start, clipped to the loaded days. A start two days
        // after the plan's gives first = 2; one before it gives 0. If nothing overlaps, the loop
        // below doesn't run.
        const int first = std::max(0, static_cast<int>(from - plan_.Plan.Start));
        const int last = std::min(plan_.Plan.Days() - 1, static_cast<int>(to - plan_.Plan.Start));
        for (int day = first; day <= last; ++day) {
            // The first day gets no heading row; the row of each listed block carries the date
            // anyway.
            if (day > first) {
                Add(prDay, "", FormatDateTime("ddd, dd.mm.yy", plan_.Plan.Start + day), "", "",
                    DayColor);
                Add(prEmpty);
            }
            for (size_t r = 0; r < plan_.Plan.Rows.size(); ++r)
                Block(day, static_cast<int>(r));
        }
        // Copied before the erase, which shifts the remaining entries down over the first one.
        TPlanSummary total = result_.Summary.front();
        total.Name = Texts().Msg("Total", "Итого");
        result_.Summary.erase(result_.Summary.begin());
        result_.Summary.push_back(total);
        // Block ends with an empty row, and so does a day heading, so the last row may be a
        // separator with nothing after it. One is removed: a last day without listed blocks still
        // leaves its heading.
        if (!result_.Rows.empty() && result_.Rows.back().Kind == prEmpty)
            result_.Rows.pop_back();
        // A member isn't moved implicitly on return, so without std::move the vectors would be
        // copied.
        return std::move(result_);
    }

private:
    // The default white doubles as "no background": both writers skip colouring for it.
    void Add(TPlanRowKind kind, std::string caption = "", std::string main = "",
             std::string extra = "", std::string length = "", TColor color = clWhite)
    {
        result_.Rows.push_back({kind, std::move(caption), std::move(main), std::move(extra),
                                std::move(length), color});
    }

    // A sting or filler group with the mean length the plan keeps for it.
    void Group(TPlanRowKind kind, const char* key, const char* builtIn, const std::string& name,
               int mean)
    {
        // An unnamed group means the template has no such sting or filler, so no row is made.
        if (name.empty())
            return;
        // The index selects the group's entry in the plan's means. A negative index means no mean
        // is known, and the row is still listed, with a zero length.
        const int tenths =
            mean >= 0 ? TimeToTenths(plan_.Means[static_cast<size_t>(mean)].Mean) : 0;
        Add(kind, Texts().Msg(key, builtIn), name, "", TenthsText(tenths));
    }

    void Minilist(const TMinilistCopy& copy)
    {
        // The copy may be null, which means the block has no minilist on that side.
        if (options_.ShowMinilist && copy)
            Add(prMinilist, Texts().Msg("MList", "Минилист"), copy->Name, "",
                TenthsText(TimeToTenths(copy->Total)), MinilistColor);
    }

    // Lists the outputs whose PlanPos lies within firstPos..lastPos, both included, in the order
    // of the list. Block calls it three times per type with different ranges, to set the spots
    // before, between and after the stings.
    void Spots(const std::vector<TAdvOutput>& list, int type, int firstPos, int lastPos)
    {
        if (!options_.ShowRolls)
            return;
        const auto& rolls = plan_.Lists().Rolls;
        for (const TAdvOutput& output : list) {
            // An output whose Roll doesn't index the loaded rolls is passed over, so it is neither
            // shown nor counted.
            if (output.PlanPos < firstPos || output.PlanPos > lastPos || output.Roll < 0 ||
                output.Roll >= static_cast<int32_t>(rolls.size()))
                continue;
            const TAdvRollRec& roll = *rolls[static_cast<size_t>(output.Roll)];
            const double seconds = options_.Mode ? roll.CalcSize : roll.Size;
            // Rounded to tenths before use: 29.96 s becomes 300 tenths. A negative length counts
            // as zero.
            const int tenths = static_cast<int>(std::lround(std::max(seconds, 0.0) * 10));
            const std::string typeName = GetAdvTypeFullName(type);
            Add(prSpot, Texts().Msg(typeName, typeName),
                roll.Client ? roll.Client->ShortName : std::string(), roll.Name,
                TenthsText(tenths));
            // Grows with the listed rows, so with ShowRolls off the block's total shows a count of
            // 0.
            ++blockSpots_;
            // Passes the rounded length, so the summary adds up the same figures that the rows
            // show.
            Count(roll.Name, tenths / 10.0);
        }
    }

    // Adds one airing to the entry of its name and to the total. Spots are told apart by name
    // alone, so the length kept is that of the first airing: two airings of 30 s give Length 30,
    // Sum 60, Count 2.
    void Count(const std::string& name, double seconds)
    {
        // The search starts behind the total, so a spot can't be matched to that entry.
        auto found = std::find_if(result_.Summary.begin() + 1, result_.Summary.end(),
                                  [&](const TPlanSummary& s) { return s.Name == name; });
        // A new entry starts with zero sum and count, and the lines below add this airing. The
        // iterator is taken afresh because push_back may move the storage.
        if (found == result_.Summary.end()) {
            result_.Summary.push_back({name, seconds, 0, 0});
            found = result_.Summary.end() - 1;
        }
        found->Sum += seconds;
        ++found->Count;
        result_.Summary.front().Sum += seconds;
        ++result_.Summary.front().Count;
    }

    // Writes one block from its heading to its closing empty row. The order of the steps below is
    // the order of the rows in the report.
    void Block(int day, int row)
    {
        // The row comes first here, while Block_Content below takes the day first.
        TAdvBlock& block = *plan_.Block(row, day);
        if (!block.Exists)
            return;
        static const TAdvShapeRec EmptyShape;
        static const TAdvShapeIndex EmptyIndex;
        const bool known = block.Shape >= 0 && block.Shape < static_cast<int>(plan_.Shapes.size());
        const TAdvShapeRec& shape =
            known ? plan_.Shapes[static_cast<size_t>(block.Shape)] : EmptyShape;
        const TAdvShapeIndex& index =
            known && block.Shape < static_cast<int>(plan_.ShapeIndex.size())
                ? plan_.ShapeIndex[static_cast<size_t>(block.Shape)]
                : EmptyIndex;
        // A block without content is left out unless its template has FAlways set or the option
        // asks for free blocks.
        if (!shape.FAlways && block.Empty() && !options_.ShowFreeBlocks)
            return;
        // Comes before the minilists, outputs and times are read. The block is held by reference,
        // so changes this call makes to it are seen by those reads.
        plan_.Block_Content(day, row);
        blockSpots_ = 0;
        const TDateTime date = plan_.Plan.Start + day;
        const TDateTime time = plan_.Plan.Rows[static_cast<size_t>(row)].Time;
        // FSize is in milliseconds: 180000 gives 03:00 and 45000 gives 00:45. A part of a second
        // is cut off.
        Add(prBlock, Texts().Msg("Block", "Блок"), FormatDateTime("ddd, dd.mm.yy", date),
            FormatDateTime("t", time),
            Format("%2.2d:%2.2d", {shape.FSize / 60000, shape.FSize / 1000 % 60}), BlockColor);
        Minilist(block.Before);
        // Type 0 decides on the filler: it appears only when this list is empty. The flag is also
        // used after the loop, for the common end sting.
        const bool empty0 = block.Outputs[0].empty();
        for (int k = 0; k < AdvTypeCount; ++k) {
            // The template's FFollow turns the place k in the sequence into the type that is
            // listed there.
            const int t = GetFollowType(shape.FFollow, k);
            const auto& list = block.Outputs[static_cast<size_t>(t)];
            // True when at least one spot stands between the stings, not just before the start or
            // after the end.
            const bool plain = std::any_of(list.begin(), list.end(), [](const TAdvOutput& o) {
                return o.PlanPos >= ppAny && o.PlanPos <= ppLast;
            });
            // With no spot between them, the stings of the other types are dropped, while type 0
            // keeps its own unless FNoFree1 (start) or FNoFree2 (end) is set.
            const bool startOut = !plain && (t != 0 || shape.FNoFree1);
            const bool endOut = !plain && (t != 0 || shape.FNoFree2);
            Spots(list, t, ppBeforeStart, ppBeforeStart);
            if (options_.ShowBeats && !startOut)
                Group(prStart, "AdvIn", "Влет", shape.FStart[static_cast<size_t>(t)],
                      index.Start[static_cast<size_t>(t)]);
            // FFreeOrder places the filler: 0 puts it here, where type 0's spots would stand, 1
            // after the closing minilist, 2 after the fill-up. It follows ShowRolls, not
            // ShowBeats.
            if (t == 0 && empty0 && shape.FFreeOrder == 0 && options_.ShowRolls)
                Group(prFree, "Free", "Заполнитель", shape.FFreeG, index.Free);
            Spots(list, t, ppAny, ppLast);
            // With FCommonOut type 0's end sting is held back here and written once after the last
            // type.
            if (options_.ShowBeats && !endOut && !(t == 0 && shape.FCommonOut))
                Group(prEnd, "AdvOut", "Вылет", shape.FEnd[static_cast<size_t>(t)],
                      index.End[static_cast<size_t>(t)]);
            Spots(list, t, ppAfterEnd, ppAfterEnd);
        }
        // The end sting held back in the loop. It comes after the spots of all types, including
        // those placed after the end.
        if (shape.FCommonOut && options_.ShowBeats && !(empty0 && shape.FNoFree2))
            Group(prEnd, "AdvOut", "Вылет", shape.FEnd[0], index.End[0]);
        Minilist(block.After);
        if (empty0 && shape.FFreeOrder == 1 && options_.ShowRolls)
            Group(prFree, "Free", "Заполнитель", shape.FFreeG, index.Free);
        if (!shape.FAddShape.empty())
            Add(prAddShape, Texts().Msg("AdvAdd", "Добивка"), shape.FAddShape, "", "",
                AddShapeColor);
        if (empty0 && shape.FFreeOrder == 2 && options_.ShowRolls)
            Group(prFree, "Free", "Заполнитель", shape.FFreeG, index.Free);
        // The final sting has a name of its own and doesn't depend on the spots.
        if (options_.ShowBeats)
            Group(prEnd, "AdvOut", "Вылет", shape.FEnd2G, index.End2);
        const TAdvBlockTimes& times = block.Times;
        // The length comes from the block's times, not from the listed rows, so it stays right
        // when the spots are hidden.
        if (options_.ShowTotal)
            Add(prTotal, Texts().Msg("TotalI", "Всего"),
                Texts().Msg("TotalRoll", "Роликов в блоке"), std::to_string(blockSpots_),
                TenthsText(times.Spots), TotalColor);
        // All figures are in tenths. A block of 450 with 600 of spots and no other time leaves
        // -150, shown as "-00:15.0": the value is negated for the text and the minus put in front.
        if (options_.ShowFree) {
            // Every order counts here, accepted or not.
            const int free = times.Block - times.Other - times.Spots;
            if (free >= 0)
                Add(prRemain, Texts().Msg("Remain", "Остаток"), Texts().Msg("FreeTm", "Свободно"),
                    "", TenthsText(free), RemainColor);
            else
                Add(prOver, Texts().Msg("Remain", "Остаток"), Texts().Msg("OverTm", "Превышение"),
                    "", "-" + TenthsText(-free), OverColor);
        }
        // Separates this block from what follows; Build drops it after the last block.
        Add(prEmpty);
    }

    TAdvMediaPlan& plan_;
    // Held by reference, so the caller's options must outlive the builder.
    const TPlanBlocksOptions& options_;
    TPlanBlocks result_;
    // Spots listed in the current block: set to zero by Block and raised by Spots.
    int blockSpots_ = 0;
};

THTMLGrid PlanStyles(const TPlanBlocks& blocks, const TReportGrid& grid)
{
    THTMLGrid styles = HeaderStyles(grid, false);
    for (size_t i = 0; i < blocks.Rows.size(); ++i) {
        const TPlanRow& row = blocks.Rows[i];
        // Row 0 of the grid is the header.
        const int r = static_cast<int>(i) + 1;
        for (int c = 0; c < PlanColumns; ++c) {
            if (row.Color != clWhite)
                HTMLGridSetBgColor(styles, c, r, row.Color);
            if (Bold(row, c))
                HTMLGridSetStyle(styles, c, r, 1);
        }
    }
    return styles;
}

// Compares the whole days, so two times on the same date give one date and not a range.
std::string PeriodText(TDateTime from, TDateTime to)
{
    return static_cast<int64_t>(from) == static_cast<int64_t>(to)
               ? DateToStr(from)
               : DateToStr(from) + " - " + DateToStr(to);
}

std::string TypeText(const TPlanBlocksOptions& options)
{
    return options.Mode ? Texts().Msg("CalcSize", "Расчетное время роликов")
                        : Texts().Msg("UsedSize", "Фактическое время роликов");
}

void HtmlPlan(const TPlanBlocks& blocks, TDateTime from, TDateTime to,
              const TPlanBlocksOptions& options)
{
    // From here on the template's variables are filled by name, so the names must match those in
    // the page template.
    ShowProgress("", -1);
    HTMLSetText("Title", Texts().Msg("PlanBlocks", "План блоков"));
    HTMLSetText("Date_Start", DateToStr(from));
    HTMLSetText("Date_End", DateToStr(to));
    HTMLSetText("Date_Out", PeriodText(from, to));
    HTMLSetText("Type", TypeText(options));
    const TReportGrid plan = PlanBlocksGrid(blocks);
    THTMLGrid styles = PlanStyles(blocks, plan);
    styles.Border = 1;
    // One width for each of the four columns, adding up to 100%.
    HTMLGridToTable("Table", plan, styles, {"20%", "30%", "35%", "15%"}, true);
    HTMLSetText("Title_Total", Texts().Msg("TotalTable", "Итого по роликам"));
    const TReportGrid summary = PlanSummaryGrid(blocks);
    THTMLGrid summaryStyles = HeaderStyles(summary, true);
    summaryStyles.Border = 1;
    HTMLGridToTable("Table_Total", summary, summaryStyles, {"50%", "15%", "15%", "20%"}, true);
}

// A table at the named cell, with rows inserted for it and lines around every cell.
void WorkbookTable(const std::string& name, const TReportGrid& grid, const TPlanBlocks* blocks,
                   float progressFrom, float progressTo)
{
    int row = 0;
    int col = 0;
    // Sets row and col to the cell where the header row goes.
    NamedCell(name, row, col);
    ExcelExportGrid(grid, {0, 0, 0, 0}, row, col, true, true, 15, 10);
    // The grid's row count includes the header: a table of 4 rows whose header is on row 5 ends on
    // row 8.
    const int last = row + grid.RowCount() - 1;
    for (int r = 1; r < grid.RowCount(); ++r) {
        // Reports every tenth row, scaled into the caller's share of the progress: row 50 of 100
        // in a share of 0 to 90 gives 45.
        if (r % 10 == 0)
            ShowProgress("", progressFrom + (progressTo - progressFrom) * r / grid.RowCount());
        const int at = row + r;
        // The plan table comes with its rows and is coloured by them. A null pointer means the
        // summary, whose last row is the total and is set off in silver.
        if (blocks) {
            const TPlanRow& line = blocks->Rows[static_cast<size_t>(r - 1)];
            if (line.Color != clWhite)
                ExcelSetInteriorColor(at, col, at, col + PlanColumns - 1, line.Color);
            // Unlike the page, the workbook formats the whole line when either cell is marked, so
            // a day row is emphasised across the table.
            if (Bold(line, 0) || Bold(line, 1))
                ExcelFormatRange(at, col, at, col + PlanColumns - 1, 1, 0, 0, 10);
        } else if (r == grid.RowCount() - 1) {
            ExcelSetInteriorColor(at, col, at, col + PlanColumns - 1, clSilver);
            ExcelFormatRange(at, col, at, col + PlanColumns - 1, 1, 0, 0, 10);
        }
    }
    FrameCells(row, col, last, col + PlanColumns - 1);
}

void WorkbookPlan(const TPlanBlocks& blocks, TDateTime from, TDateTime to,
                  const TPlanBlocksOptions& options)
{
    // Names are looked up and cells written after the sheet is selected, so each selection must
    // come before its table.
    ExcelSelectSheet(1, "");
    // Built ahead of the captions because its column count decides how far they are merged.
    const TReportGrid plan = PlanBlocksGrid(blocks);
    for (const auto& [name, text] :
         {std::pair{"OutDate", PeriodText(from, to)}, std::pair{"Type", TypeText(options)}}) {
        PutNamedText(name, text);
        // A caption at the sheet's left edge spans the plan table below it.
        int row = 0, col = 0;
        if (ExcelFindName(name, row, col) && col == 1 && plan.ColCount() > 1)
            ExcelMerge(row, 1, row, plan.ColCount());
    }
    ShowProgress(Texts().Msg("WriteOut", "Запись в книгу"), 0);
    WorkbookTable("Table", plan, &blocks, 0, 90);
    ExcelSelectSheet(2, "");
    WorkbookTable("Summary", PlanSummaryGrid(blocks), nullptr, 90, 100);
    // Goes back to the first sheet, so the plan is the selected one at the end.
    ExcelSelectSheet(1, "");
    ShowProgress("", -1);
}

}  // namespace

// Gives the defaults of the struct when no settings file is named or the station's file can't be
// had.
TPlanBlocksOptions ReadPlanBlocksOptions()
{
    TPlanBlocksOptions o;
    if (ZMIni.IniFileName.empty())
        return o;
    OpenStationIni();
    if (TIniFile* ini = ZMIni.StationIni.get()) {
        // The fallbacks repeat the initial values in TPlanBlocksOptions, so a missing key and a
        // missing file give the same options. Change them together.
        o.ShowBeats = ini->ReadBool(Section, "ShowBeats", false);
        o.ShowRolls = ini->ReadBool(Section, "ShowRolls", true);
        o.Mode = ini->ReadBool(Section, "Mode", false);
        o.ShowMinilist = ini->ReadBool(Section, "ShowMinilist", false);
        o.ShowFree = ini->ReadBool(Section, "ShowFree", false);
        o.ShowTotal = ini->ReadBool(Section, "ShowTotal", false);
        o.ShowFreeBlocks = ini->ReadBool(Section, "ShowFreeBlocks", false);
    }
    CloseStationIni();
    return o;
}

// Mirrors ReadPlanBlocksOptions key by key; a new option needs a line in both. Without a named
// settings file nothing is stored.
void WritePlanBlocksOptions(const TPlanBlocksOptions& o)
{
    if (ZMIni.IniFileName.empty())
        return;
    OpenStationIni();
    if (TIniFile* ini = ZMIni.StationIni.get()) {
        ini->WriteBool(Section, "ShowBeats", o.ShowBeats);
        ini->WriteBool(Section, "ShowRolls", o.ShowRolls);
        ini->WriteBool(Section, "Mode", o.Mode);
        ini->WriteBool(Section, "ShowMinilist", o.ShowMinilist);
        ini->WriteBool(Section, "ShowFree", o.ShowFree);
        ini->WriteBool(Section, "ShowTotal", o.ShowTotal);
        ini->WriteBool(Section, "ShowFreeBlocks", o.ShowFreeBlocks);
    }
    CloseStationIni();
}

// Makes a new builder for each call, so counts don't carry over between reports. The plan isn't
// const because Block_Content is called on it.
TPlanBlocks BuildPlanBlocks(TAdvMediaPlan& plan, TDateTime from, TDateTime to,
                            const TPlanBlocksOptions& options)
{
    return TPlanBuilder(plan, options).Build(from, to);
}

TReportGrid PlanBlocksGrid(const TPlanBlocks& blocks)
{
    TReportGrid grid(PlanColumns, 1, 1);
    const TAdvTexts headers("CTExp");
    const char* const titles[] = {"Элемент", "Наименование", "Примечание", "Длительность"};
    // Header texts are looked up by column number, "0" to "3", next to the title given here.
    for (int c = 0; c < PlanColumns; ++c)
        grid.SetCells(c, 0, headers.Text(std::to_string(c), titles[c]));
    for (const TPlanRow& row : blocks.Rows)
        grid.AddRow({row.Caption, row.Main, row.Extra, row.Length});
    return grid;
}

TReportGrid PlanSummaryGrid(const TPlanBlocks& blocks)
{
    TReportGrid grid(PlanColumns, 1, 1);
    const TAdvTexts headers("SGExt");
    const char* const titles[] = {"Ролик", "Длительность", "Выходов", "Общее время"};
    for (int c = 0; c < PlanColumns; ++c)
        grid.SetCells(c, 0, headers.Text(std::to_string(c), titles[c]));
    // Back from seconds to the tenths that TenthsText takes, rounded to the nearest.
    const auto tenths = [](double seconds) { return static_cast<int>(std::lround(seconds * 10)); };
    for (size_t i = 0; i < blocks.Summary.size(); ++i) {
        const TPlanSummary& s = blocks.Summary[i];
        // The total is known by its place at the end. Its length cell stays blank, as one length
        // for different spots would mean nothing.
        const bool total = i + 1 == blocks.Summary.size();
        grid.AddRow({s.Name, total ? "" : TenthsText(tenths(s.Length)), std::to_string(s.Count),
                     TenthsText(tenths(s.Sum))});
    }
    return grid;
}

bool CheckPlanBlocksPeriod(const TAdvMediaPlan& plan, TDateTime from, TDateTime to)
{
    // The order of the dates is checked first, so a refused period brings up one message, not two.
    if (to < from) {
        Texts().Dialog("ErrDate", mtError, mbOKOnly,
                       "Дата окончания раньше даты начала: исправьте период.");
        return false;
    }
    // Both ends of the loaded period are allowed.
    if (from < plan.Plan.Start || to > plan.Plan.End) {
        Texts().Dialog("ErrDateW", mtError, mbOKOnly,
                       "Период отчета должен лежать в загруженном периоде медиаплана (%s - %s).",
                       {DateToStr(plan.Plan.Start), DateToStr(plan.Plan.End)});
        return false;
    }
    return true;
}

bool MakePlanBlocksReport(TAdvMediaPlan& plan, TDateTime from, TDateTime to,
                          const TPlanBlocksOptions& options)
{
    if (!CheckPlanBlocksPeriod(plan, from, to))
        return false;
    // Stored once the period is accepted and before the report is made, so the choice is kept even
    // if the output then fails.
    WritePlanBlocksOptions(options);
    ShowProgress(Texts().Msg("Execute", "Формирование плана блоков"), 0);
    // Built once, before the output is chosen, so the page and the workbook show the same rows.
    const TPlanBlocks blocks = BuildPlanBlocks(plan, from, to, options);
    return OfficeOutputIsWorkbook()
               ? RunWorkbookReport("PlanBlocks", [&] { WorkbookPlan(blocks, from, to, options); })
               : RunHtmlReport("PlanBlocks", [&] { HtmlPlan(blocks, from, to, options); });
}
