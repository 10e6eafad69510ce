#pragma once

// The hidden output grid of a report: a table of text cells with fixed (title) rows and
// columns, filled by a report's filling step and handed whole to the workbook or the HTML
// service. It is the report's string grid without the window: nothing here is ever shown.

#include <string>
#include <string_view>
#include <vector>

class TReportGrid {
public:
    TReportGrid() = default;
    TReportGrid(int colCount, int rowCount, int fixedRows = 0, int fixedCols = 0);

    int ColCount() const { return colCount_; }
    int RowCount() const { return rowCount_; }
    int FixedRows() const { return fixedRows_; }
    int FixedCols() const { return fixedCols_; }
    // Cells keep their texts where the new size still holds them.
    void SetColCount(int count);
    void SetRowCount(int count);
    void SetFixedRows(int count) { fixedRows_ = count; }
    void SetFixedCols(int count) { fixedCols_ = count; }

    // Empty outside the grid; writes outside the grid are ignored.
    const std::string& Cells(int col, int row) const;
    void SetCells(int col, int row, std::string_view text);
    // Appends a row holding the texts (missing ones empty) and returns its index.
    int AddRow(const std::vector<std::string>& texts);
    // Every cell of the row emptied.
    void ClearRow(int row);

private:
    int colCount_ = 0;
    int rowCount_ = 0;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    std::vector<std::vector<std::string>> rows_;
};
