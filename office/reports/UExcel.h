#pragma once

// The workbook report service: every workbook printout of the office goes through it. A
// caller opens a template (or a blank workbook), finds the template's named cells, writes
// texts and numbers, formats fonts, fills and frames, merges cells, inserts and deletes rows,
// sets column widths and the page, copies whole report grids, and ends with ExcelShow, which
// writes the workbook as an .xlsx file into the output folder and opens it with the
// desktop's spreadsheet program.
//
// The workbook is built in memory (Workbook.h); templates are the station's .xlsx files.
// The operations keep the shapes and codes the reports pass: rows and columns from 1,
// palette colour indexes (0 no change), the sheet program's alignment codes, style codes
// (1 bold, 2 italic, 3 underline, 4 bold and italic, 5 bold and underline, 6 italic and
// underline; styles are only switched on). One workbook at a time, for the whole program,
// on the user-interface thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "office/reports/ReportGrid.h"
#include "office/reports/Workbook.h"

// The looks of a cell in one record: alignment code, style code, font colour index, fill
// colour index and font size, each 0..255.
struct TExcelCellStyle {
    int32_t HAlign = 0;
    int32_t Style = 0;
    int32_t FontColor = 0;
    int32_t FillColor = 0;
    int32_t FontSize = 0;
};

// The number formats ExcelExportGrid applies by index: 0 general, 1 "0", 2 time of day,
// 3 time with tenths, 4 minutes and seconds, 5 the same with tenths, 6 hours and minutes,
// 7 seconds with tenths, 8 date, 9 thousands with two decimals, 10 two decimals, 11 one
// decimal, 12 per cent with one decimal.
const std::vector<std::string>& ExcelNumberFormats();

bool ExcelOpenTemplate(const std::string& name);
bool ExcelStart(int sheetIndex, const std::string& sheetName, const std::string& templatePath,
                int sheetsInNew);
// Writes the workbook into the output folder and opens it; true when the file was written.
// A file that cannot be written is reported and not opened; the workbook is released
// either way.
bool ExcelShow();
void ExcelRelease();
bool ExcelSelectSheet(int number, const std::string& name);
bool ExcelFindName(const std::string& name, int& row, int& col);
bool ExcelSelectCell(int row, int col);
void ExcelSelectRange(int firstRow, int firstCol, int lastRow, int lastCol);
void ExcelPutText(int row, int col, const std::string& text, uint8_t fontColor, uint8_t align,
                  uint8_t fontSize, uint8_t style);
void ExcelPutNumber(int row, int col, double value, uint8_t decimals, uint8_t fontColor,
                    uint8_t align, uint8_t fontSize, uint8_t style);
void ExcelSetFont(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t fontSize,
                  uint8_t style, uint8_t align, uint8_t fontColor, const std::string& fontName,
                  uint8_t fillColor);
void ExcelSetFontStyle(int firstRow, int firstCol, int lastRow, int lastCol,
                       const TExcelCellStyle& style);
void ExcelFormatRange(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t style,
                      uint8_t align, uint8_t fontColor, uint8_t fontSize);
void ExcelFillCells(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t colorIndex);
// Colours as Windows colour values (blue in the high byte).
void ExcelSetInteriorColor(int firstRow, int firstCol, int lastRow, int lastCol, int32_t color);
void ExcelSetFontColor(int firstRow, int firstCol, int lastRow, int lastCol, int32_t color);
void ExcelRangeBorders(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t lineStyle,
                       uint8_t weight, uint8_t colorIndex);
// Line modes: 1 thin, 3 medium, 4 thick, 9 double; the flags are 1 to draw.
void ExcelSetBorders(int firstRow, int firstCol, int lastRow, int lastCol, uint8_t innerHorizontal,
                     uint8_t innerVertical, uint8_t top, uint8_t left, uint8_t bottom,
                     uint8_t right, uint8_t lineMode, uint8_t colorIndex);
void ExcelMerge(int firstRow, int firstCol, int lastRow, int lastCol);
void ExcelColumnWidth(int col, double width);
void ExcelInsertRow(int row);
void ExcelInsertRows(int row, int count);
void ExcelDeleteRow(int row);
// Orientation 2 landscape, 3 portrait, else unchanged; margins in centimetres, those above
// 0 set.
void ExcelPageSetup(int orientation, double left, double bottom, double right, double top);
void ExcelExportGrid(const TReportGrid& grid, const std::vector<int>& formats, int row, int col,
                     bool insertRows, bool titles, uint8_t titleColor, uint8_t fontSize);
void GridColumnToExcel(const TReportGrid& grid, int format, int row, int col, bool insertRows,
                       int gridCol);
void GridRowToExcel(const TReportGrid& grid, int row, int col, bool insertRows, int gridRow);
void GridRangeToExcel(const TReportGrid& grid, int row, int col, bool insertRows, int firstRow,
                      int lastRow);

int ColorToExcelIndex(int32_t color);
int32_t ExcelIndexToColor(int index);

// The workbook being built (nullptr when none) and its current sheet index (from 0).
const TWorkbook* ExcelWorkbook();
int ExcelCurrentSheet();
// The file ExcelShow wrote last; empty before.
const std::filesystem::path& ExcelLastFile();
