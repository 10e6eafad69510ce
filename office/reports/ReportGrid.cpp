/*
 * Stores a report's texts as a vector of rows, with every row kept exactly colCount_ strings wide.
 * The two size setters keep that rule, so reading and writing a cell need no more than a check
 * against the two counts.
 */
#include "office/reports/ReportGrid.h"

#include <algorithm>

TReportGrid::TReportGrid(int colCount, int rowCount, int fixedRows, int fixedCols)
    : fixedRows_(fixedRows), fixedCols_(fixedCols)
{
    SetColCount(colCount);
    SetRowCount(rowCount);
}

void TReportGrid::SetColCount(int count)
{
    colCount_ = std::max(count, 0);
    for (auto& row : rows_)
        row.resize(static_cast<size_t>(colCount_));
}

void TReportGrid::SetRowCount(int count)
{
    rowCount_ = std::max(count, 0);
    // The blank row is copied for added rows alone; existing rows keep their texts, and a smaller
    // count drops rows from the bottom.
    rows_.resize(static_cast<size_t>(rowCount_),
                 std::vector<std::string>(static_cast<size_t>(colCount_)));
}

const std::string& TReportGrid::Cells(int col, int row) const
{
    static const std::string none;
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return none;
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TReportGrid::SetCells(int col, int row, std::string_view text)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return;
    rows_[static_cast<size_t>(row)][static_cast<size_t>(col)] = text;
}

int TReportGrid::AddRow(const std::vector<std::string>& texts)
{
    SetRowCount(rowCount_ + 1);
    // Surplus texts are dropped: in a grid of 3 columns, five texts fill cells 0 to 2.
    for (int c = 0; c < colCount_ && c < static_cast<int>(texts.size()); ++c)
        SetCells(c, rowCount_ - 1, texts[static_cast<size_t>(c)]);
    return rowCount_ - 1;
}

void TReportGrid::ClearRow(int row)
{
    for (int c = 0; c < colCount_; ++c)
        SetCells(c, row, "");
}
