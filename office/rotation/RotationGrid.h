#pragma once

#include <initializer_list>

class QWidget;
class TStringGrid;

// A list grid of the rotation windows: a fixed header row with these captions, one empty data
// row, lines, whole rows selected.
TStringGrid* MakeListGrid(QWidget* owner, const char* objectName, std::initializer_list<const char*> header);
