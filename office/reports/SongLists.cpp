/*
 * Builds the lists of all, played and unplayed catalogue songs. GenFileAllSongs runs Load, which
 * reads the catalogue and counts plays in its entries, then Fill, which turns the entries into
 * grid_ and weights_, and only then starts the workbook or HTML output. Fill must therefore follow
 * Load for the same kind, and the build steps must follow Fill. weights_ needs one entry per grid
 * column, since both outputs take their column widths from it.
 */
#include "office/reports/SongLists.h"

#include <numeric>

#include "office/reports/ReportOutput.h"
#include "office/reports/ReportTexts.h"
#include "office/reports/UExcel.h"
#include "platform/rtl/DateTime.h"
#include "shared/Engine.h"
#include "shared/station/FRMessage.h"

namespace {

std::string Caption(const char* key, const char* fallback)
{
    return RepText("Shape", key, fallback);
}

}  // namespace

std::string TSongLists::Title(int kind)
{
    switch (kind) {
        case slPlayed:
            return "Выпущенные песни";
        case slNotPlayed:
            return "Неиспользованные песни";
        default:
            return "База песен";
    }
}

std::vector<std::string> TSongLists::Widths(const std::vector<int>& weights)
{
    // For {25, 25, 25, 80} the sum is 155, which gives 16%, 16%, 16% and 51%; the dropped
    // fractions leave the total at 99%. A zero sum gives 0% instead of a division by zero.
    const int sum = std::accumulate(weights.begin(), weights.end(), 0);
    std::vector<std::string> widths;
    for (int weight : weights)
        widths.push_back(std::to_string(sum > 0 ? weight * 100 / sum : 0) + "%");
    return widths;
}

void TSongLists::Load(int kind)
{
    ShowProgress(GetReportProcessText(), 0);
    catalogue_.Load(
        [](int read, int count) { SetProgress(static_cast<float>(read * 25 / count)); });
    // The full list needs no plays, so Range is not used for it.
    if (kind == slAll)
        return;
    ShowProgress("Чтение баз отчета", 25);
    // This step moves the progress on from 25: after table 1 of 4 it stands at 25 + 60 / 4 = 40.
    ReadReportRows(
        Range, {rtMusic}, "", {}, "",
        [this](const TRepRow& row) {
            const int index = catalogue_.Find(row.Artist, row.Name);
            // Plays of songs that are not in the catalogue are passed over, so they appear in
            // neither list.
            if (index < 0)
                return;
            TCatalogueSong& song = catalogue_.Songs()[static_cast<size_t>(index)];
            ++song.Count;
            // Date is the whole day and Time its fraction, so their sum compares as one moment.
            // Taking the maximum makes the result independent of the row order.
            song.LastPlay = std::max(song.LastPlay, row.Date + row.Time);
        },
        [](int table, int count) { SetProgress(static_cast<float>(25 + 60 * table / count)); });
}

void TSongLists::Fill(int kind)
{
    ShowProgress(GetReportProcessText(), 80);
    std::vector<std::string> headers;
    if (kind == slAll) {
        headers = {Caption("Title", "Наименование"), Caption("Artist", "Исполнитель"),
                   Caption("Category", "Категория"), Caption("Size", "Длина"),
                   Caption("Intro", "Интро"),        Caption("Style", "Стиль"),
                   Caption("Mood", "Настроение"),    Caption("Sex", "Пол"),
                   Caption("Lang", "Язык"),          Caption("AuthorM", "Автор музыки"),
                   Caption("AuthorT", "Автор слов"), Caption("Path", "Путь")};
        // One weight per header above, in the same order; adding a column means changing the
        // headers, the weights and the row built below together.
        weights_ = {25, 25, 25, 7, 7, 16, 16, 16, 16, 16, 16, 80};
    } else if (kind == slPlayed) {
        headers = {Caption("Title", "Наименование"), Caption("Artist", "Исполнитель"),
                   Caption("Category", "Категория"), Caption("Count", "Выходов"),
                   Caption("Last", "Последний раз"), Caption("Path", "Путь")};
        weights_ = {25, 25, 25, 8, 18, 80};
    } else {
        headers = {Caption("Title", "Наименование"), Caption("Artist", "Исполнитель"),
                   Caption("Category", "Категория"), Caption("Path", "Путь")};
        weights_ = {25, 25, 25, 80};
    }
    // The single header row is a fixed one, which makes the workbook export treat it as a title
    // row.
    grid_ = TReportGrid(static_cast<int>(headers.size()), 1, 1);
    for (size_t c = 0; c < headers.size(); ++c)
        grid_.SetCells(static_cast<int>(c), 0, headers[c]);
    // Songs come out in catalogue order. Count is 0 after loading, so a song without a counted
    // play lands in the unplayed list.
    for (const TCatalogueSong& song : catalogue_.Songs()) {
        if (kind == slAll)
            grid_.AddRow({song.Title, song.Artist, song.Category, DurationToText(6, song.Length),
                          song.Intro != 0 ? DurationToText(3, song.Intro) : std::string(),
                          song.Style, song.Mood, song.Sex, song.Language, song.AuthorM,
                          song.AuthorT, song.Path});
        else if (kind == slPlayed && song.Count > 0)
            grid_.AddRow({song.Title, song.Artist, song.Category, std::to_string(song.Count),
                          DateToStr(song.LastPlay) + " " + TimeToStr(song.LastPlay), song.Path});
        else if (kind == slNotPlayed && song.Count == 0)
            grid_.AddRow({song.Title, song.Artist, song.Category, song.Path});
    }
}

void TSongLists::BuildWorkbook(int kind) const
{
    SetProgress(90);
    const int cols = grid_.ColCount();
    // The weights serve directly as column widths here, while the HTML page gets them as per
    // cents.
    for (int c = 0; c < cols; ++c)
        ExcelColumnWidth(c + 1, weights_[static_cast<size_t>(c)]);
    ExcelPutText(1, 1, Title(kind), 1, 3, 14, 1);
    ExcelFillCells(1, 1, 1, cols, 15);
    ExcelMerge(1, 1, 1, cols);
    // First row of the grid: 2 under the title alone, 3 when the period line is added. The frame
    // below covers the rows before it.
    int row = 2;
    if (kind != slAll) {
        ExcelPutText(2, 1, ReportPeriodText(Range.DateFrom, Range.DateTo), 1, 3, 12, 1);
        ExcelFillCells(2, 1, 2, cols, 15);
        ExcelMerge(2, 1, 2, cols);
        row = 3;
    }
    ExcelSetBorders(1, 1, row - 1, cols, 0, 0, 1, 1, 1, 1, 3, 1);
    // The sheet starts blank, so no rows need to be inserted to make room.
    ExcelExportGrid(grid_, {}, row, 1, false, true, 15, 9);
    FrameCells(row, 1, row + grid_.RowCount() - 1, cols);
    ExcelFillCells(row, 1, row, cols, 15);
    ExcelFormatRange(row, 1, row, cols, 1, 3, 0, 0);
}

void TSongLists::BuildHtml(int kind) const
{
    HTMLSetText("Title", Title(kind));
    if (kind != slAll)
        SetPeriodVariables(Range.DateFrom, Range.DateTo);
    HtmlTablePair("Table", grid_, HeaderStyles(grid_, false), Widths(weights_));
}

bool TSongLists::GenFileAllSongs(int kind)
{
    // Reading and filling run before any output is started, so a failure here is reported and
    // leaves no report begun.
    try {
        Load(kind);
        Fill(kind);
    } catch (const std::exception& e) {
        ShowReportFailure(e);
        return false;
    }
    if (OfficeOutputIsWorkbook())
        return RunBlankWorkbookReport(Title(kind), [&] { BuildWorkbook(kind); });
    return RunHtmlReport("BaseSongs", [&] { BuildHtml(kind); });
}
