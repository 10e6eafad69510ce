#pragma once

// Reading a workbook template from an .xlsx file and writing a finished workbook to one.
// Stations keep their report templates as .xlsx (converted once from their .xlt files, see
// the README). Reading takes what the reports rely on: the sheets with their names, cell
// texts and numbers, fonts, fills, frames, alignment and number formats, merged areas,
// column widths, the page set-up and the workbook's named cells; charts, pictures, formulas'
// formulas (their last values are kept) and conditional looks are not carried over.

#include <stdexcept>
#include <string>

#include "office/reports/Workbook.h"

class EXlsxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws EXlsxError naming the file and what is wrong with it.
TWorkbook ReadXlsxFile(const std::string& path);
// Writes the workbook; throws EXlsxError naming the file when it cannot be written. A
// workbook without sheets gets one empty sheet.
void WriteXlsxFile(const TWorkbook& workbook, const std::string& path);
