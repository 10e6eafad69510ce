/*
 * Builds three reports on the works aired in Range, as a workbook or as an HTML page. GenFileRAO
 * picks the output and hands a build step to its runner; both build steps call Fill, which loads
 * the catalogue and then fills grid_ from the play rows, with a line per play or a line per work.
 * The build step then styles the finished grid and exports it. The catalogue has to be loaded
 * before either fill, because plays are matched to its songs by artist and title and the grouped
 * reports collect their counts in the song entries themselves.
 */
#include "office/reports/RightsReports.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Text.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

struct TRightsOutput {
    const char* htmlType;
    const char* workbook;
    std::vector<std::string> widths;
};

// Indexed by the TRightsReport value, so the entries must stay in the order of that enum. Each
// width list has one entry per grid column: 9, 7 and 8.
const TRightsOutput Outputs[] = {
    {"UsedSongs_Group",
     "Report_UsedSongs_Group",
     {"7%", "15%", "20%", "8%", "5%", "10%", "5%", "15%", "15%"}},
    {"UsedSongs_Group_UA",
     "Report_UsedSongs_Group_UA",
     {"7%", "15%", "20%", "8%", "5%", "10%", "5%"}},
    {"UsedSongs", "Report_UsedSongs", {"7%", "20%", "20%", "8%", "5%", "5%", "20%", "15%"}},
};

}  // namespace

void TRightsReports::Load()
{
    ShowProgress("Загрузка базы песен", 0);
    catalogue_.Load(
        [](int read, int count) { SetProgress(static_cast<float>(read * 100 / count)); });
}

void TRightsReports::ReadPlays(const std::function<void(const TRepRow&)>& row) const
{
    ShowProgress("Загрузка данных из баз отчета", -1);
    // The detail report starts a new day or hour heading whenever the value changes, so it depends
    // on the rows coming in date and time order.
    ReadReportRows(
        Range, {rtMusic, rtAddition}, "", {}, "FDate, FTime", row,
        [](int table, int count) { ShowProgress("", static_cast<float>(table * 100 / count)); });
}

void TRightsReports::Common_GenFileRAO()
{
    grid_ = TReportGrid(8, 0);
    TDateTime currentDate = -1;
    int currentHour = -1;
    ReadPlays([&](const TRepRow& row) {
        if (row.Date != currentDate) {
            currentDate = row.Date;
            grid_.AddRow({DateToStr(row.Date)});
            // A new day shows its hour again even when it begins in the same hour the previous day
            // ended in.
            currentHour = -1;
        }
        // Time is a fraction of a day. A play at 13:00 may come out of the multiplication just
        // below 13, and without the small addition floor would put it under 12:00.
        const int hour = static_cast<int>(std::floor(row.Time * 24 + 1e-9));
        std::string hourText;
        if (hour != currentHour) {
            currentHour = hour;
            hourText = Format("%2.2d:00", {hour});
        }
        if (row.Name.empty()) {
            grid_.AddRow({hourText});
            return;
        }
        const int index = catalogue_.Find(row.Artist, row.Name);
        // A play that is missing from the catalogue is still listed, with the authors and source
        // left blank.
        const TCatalogueSong none;
        const TCatalogueSong& song =
            index >= 0 ? catalogue_.Songs()[static_cast<size_t>(index)] : none;
        grid_.AddRow({hourText, row.Name, song.AuthorM + " " + song.AuthorT,
                      DurationToText(3, row.Size), "", "", row.Artist, song.Source});
    });
}

void TRightsReports::Common_GenFileRAOGroup(int mode)
{
    totalCount_ = 0;
    totalTime_ = 0;
    std::vector<TCatalogueSong>& songs = catalogue_.Songs();
    // The grouped reports count a work by its catalogue length in whole seconds, a half
    // going to the even second.
    for (TCatalogueSong& song : songs) {
        // 2.5 becomes 2 and 3.5 becomes 4. The catalogue entry itself is overwritten, so filling
        // again without Load starts from the rounded lengths.
        song.Length = std::nearbyint(song.Length);
        song.Count = 0;
    }
    ReadPlays([&](const TRepRow& row) {
        const int index = catalogue_.Find(row.Artist, row.Name);
        // Unlike the detail report, the grouped ones leave out plays without a catalogue entry,
        // from the lines and from the totals.
        if (index < 0)
            return;
        TCatalogueSong& song = songs[static_cast<size_t>(index)];
        ++song.Count;
        ++totalCount_;
        // The catalogue length is added, not the length of the play: three plays of a 200-second
        // work add 600.
        totalTime_ += song.Length;
    });
    ShowProgress("Формирование данных", 0);
    // Positions are sorted instead of the songs, because the catalogue's look-up returns positions
    // in this vector. The other mode keeps catalogue order.
    std::vector<size_t> order(songs.size());
    std::iota(order.begin(), order.end(), 0);
    if (mode == rrGroupRao)
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return std::tie(songs[a].Title, songs[a].Artist) <
                   std::tie(songs[b].Title, songs[b].Artist);
        });
    grid_ = TReportGrid(mode == rrGroupRao ? 9 : 7, 0);
    int number = 0;
    for (size_t index : order) {
        const TCatalogueSong& song = songs[index];
        if (song.Count <= 0)
            continue;
        // The running number advances only for works that passed the count check, so the numbering
        // has no gaps.
        if (mode == rrGroupRao)
            grid_.AddRow({song.Title, song.AuthorM, song.AuthorT, DurationToText(3, song.Length),
                          std::to_string(song.Count), DurationToText(3, song.Count * song.Length),
                          "", song.Artist, song.Source});
        else
            grid_.AddRow({std::to_string(++number), song.Title, song.Artist, song.AuthorM,
                          song.AuthorT, DurationToText(1, song.Length),
                          std::to_string(song.Count)});
    }
    // Both build steps highlight the last grid row as the total, so nothing may be added after it.
    // It is written even when no play was counted.
    if (mode == rrGroupRao)
        grid_.AddRow(
            {"Итого:", "", "", "", std::to_string(totalCount_), DurationToText(0, totalTime_)});
}

void TRightsReports::Fill(int report)
{
    Load();
    if (report == rrDetail)
        Common_GenFileRAO();
    else
        Common_GenFileRAOGroup(report);
}

void TRightsReports::BuildWorkbook(int report)
{
    ExcelSelectSheet(1, "");
    PutNamedText("OutDate", ReportPeriodText(Range.DateFrom, Range.DateTo));
    int row = 0, col = 0;
    NamedCell("Table", row, col);
    Fill(report);
    const int rows = grid_.RowCount();
    const int cols = grid_.ColCount();
    ExcelExportGrid(grid_, {}, row, col, true, true, 15, 9);
    // With no rows the last row would come out as row - 1, and the frame would cover the line
    // above the table.
    if (report != rrDetail && rows > 0) {
        ExcelSetBorders(row, col, row + rows - 1, col + cols - 1, 1, 1, 1, 1, 1, 1, 1, 1);
        if (report == rrGroupRao)
            ExcelSetFont(row + rows - 1, col, row + rows - 1, col + cols - 1, 0, 1, 0, 0, "", 15);
    }
    PutNamedText("NowDate", DateToStr(Date()));
    ExcelSelectCell(row, col);
}

void TRightsReports::BuildHtml(int report)
{
    HTMLSetText("Title", RepText("MSG", "MusUsed", "Отчет об использованных произведениях"));
    SetPeriodVariables(Range.DateFrom, Range.DateTo);
    Fill(report);
    THTMLGrid styles;
    styles.SetSize(grid_.ColCount(), grid_.RowCount());
    for (int r = 0; r < grid_.RowCount(); ++r) {
        for (int c = 0; c < grid_.ColCount(); ++c) {
            // The centred columns are the duration in the detail report, length, count and total
            // time in the first grouped one, and number and count in the second.
            const bool filled = !Trim(grid_.Cells(c, r)).empty();
            if (report == rrDetail && c == 3 && filled)
                HTMLGridSetCentred(styles, c, r);
            if (report == rrGroupRao && c >= 3 && c <= 5 && filled)
                HTMLGridSetCentred(styles, c, r);
            if (report == rrGroupDaasp && (c == 0 || c == 6))
                HTMLGridSetCentred(styles, c, r);
        }
        if (report == rrDetail) {
            bool dateRow = true;
            for (int c = 1; c < grid_.ColCount(); ++c)
                dateRow = dateRow && Trim(grid_.Cells(c, r)).empty();
            if (dateRow)
                HTMLGridSetStyle(styles, 0, r, 1);
        }
    }
    if (report == rrGroupRao && grid_.RowCount() > 0)
        HTMLGridMarkRows(styles, grid_.RowCount() - 1);
    HTMLGridToTable("Table", grid_, styles, Outputs[report].widths, false);
}

bool TRightsReports::GenFileRAO(int report)
{
    // Out-of-range numbers fall to the nearest report: -1 gives 0 and 7 gives 2. The same index
    // then selects the output names and the way the grid is filled.
    const int index = std::clamp(report, 0, 2);
    if (OfficeOutputIsWorkbook())
        return RunWorkbookReport(Outputs[index].workbook, [&] { BuildWorkbook(index); });
    return RunHtmlReport(Outputs[index].htmlType, [&] { BuildHtml(index); });
}
