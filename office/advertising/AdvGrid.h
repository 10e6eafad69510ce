#pragma once

// The string grids of the advertising windows: one heading row, whole rows selected, rows
// filled from texts (one empty row when there are none), the selected data row, and rows
// painted grey for what no longer runs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "office/rotation/RotationGrid.h"
#include "platform/ui/Grids.h"
#include "shared/ZM_Grids.h"

class QWidget;

using TGridRows = std::vector<std::vector<std::string>>;

TStringGrid* NewAdvGrid(QWidget* parent, const char* name,
                        const std::vector<std::string>& headings);
// Fills the data rows; no row leaves one empty row.
void FillAdvGrid(TStringGrid& grid, const TGridRows& rows);
// The index of the selected data row (0 for the first), -1 when none.
int SelectedDataRow(const TStringGrid& grid);
void SelectDataRow(TStringGrid& grid, int index);
// Paints data rows grey (light, or dark when selected) where `grey` says so, others in the
// grid's colours with the highlight for the selected row.
void PaintGreyRows(TStringGrid& grid, std::function<bool(int dataRow)> grey);

// Selects the first row, from the selected one down and then from the top, whose cell in the
// column begins with the text (any case); true when there is one, already selected or not.
bool FindRowByPrefix(TStringGrid& grid, int col, const std::string& text);

// A left click on a heading cell sorts by its column; a click on the sorted column reverses
// the direction. `changed` then shows the rows again.
void SortOnHeaderClick(TStringGrid& grid, TGridSortState& sort, std::function<void()> changed);
// The new sort state after a click on a heading cell of column `col`.
void ToggleSort(TGridSortState& sort, int col);
// Paints heading cells with the sort mark and data rows as PaintGreyRows does.
void PaintSortedGreyRows(TStringGrid& grid, const TGridSortState& sort,
                         std::function<bool(int dataRow)> grey);
