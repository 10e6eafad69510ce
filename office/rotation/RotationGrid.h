#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Graphics.h"

class QPushButton;
class QWidget;
class TStringGrid;

// A list grid of the rotation windows: a fixed header row with these captions, one empty data
// row, lines, whole rows selected.
TStringGrid* MakeListGrid(QWidget* owner, const char* objectName, std::initializer_list<const char*> header);

// --- Shared by the rule editors -------------------------------------------------------
// A push button with its object name, caption and hint.
QPushButton* MakeRuleButton(QWidget* owner, const char* objectName, const char* caption, const char* hint = "");
// The column's texts under the header row (one empty row for none); other columns cleared.
void FillGridColumn(TStringGrid& grid, int col, const std::vector<std::string>& texts);
// The text of the column in the selected data row; empty when the header or nothing is selected.
std::string SelectedCell(const TStringGrid& grid, int col);
// Selects the data row (0 = first under the header) whose cell in the column equals the text.
bool SelectGridText(TStringGrid& grid, int col, const std::string& text);
// The column's cells of data rows are filled with the colour the function gives for a row
// (counted from 1); no fill where it gives a negative value.
void PaintColorColumn(TStringGrid& grid, int col, std::function<TColor(int row)> color);
// Column widths in per cent of the client width (0 keeps a column's width), applied now and
// again whenever the grid changes its size; no share is narrower than its column's caption.
void KeepColPercents(TStringGrid& grid, std::vector<int16_t> percents);
// The width a column needs to show its caption and a sample of its widest text whole.
int CaptionWidth(const TStringGrid& grid, int col, std::string_view sample = {});
void FitColToCaption(TStringGrid& grid, int col, std::string_view sample = {});
// The colour dialog opened on a colour; true with the new colour on OK.
bool ChooseRuleColor(TColor& color);
