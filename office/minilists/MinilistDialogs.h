#pragma once

// Small helpers the minilist windows share: message dialogs through the dialog service,
// dates between the tables and the date edits, and the special-mode check list.

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"

#include <functional>
#include <initializer_list>
#include <vector>

class QDate;
class QDateEdit;
class TStringGrid;
class QListWidget;
class QWidget;

TModalResult MinilistMessage(std::string_view text, TMsgDlgType type, TMsgDlgButtons buttons);

// A check list of the six special modes, each item on its mode's colour.
QListWidget* NewSpecialModeList(QWidget* parent);
void ShowDenied(QListWidget& list, int denied);
int GetDenied(const QListWidget& list);

// A grid of whole-row selection with the headers in its first `fixedRows` rows (row 0) and one
// empty row below them.
TStringGrid* NewMinilistGrid(QWidget* parent, const char* name,
                             std::initializer_list<const char*> headers, int fixedRows = 1);

QDateEdit* NewMinilistDateEdit(QWidget* parent, const char* name);
// The period the plan windows open with: today to today plus the days of this month.
void SetMonthFromToday(QDateEdit& start, QDateEdit& end);

// The grid of air times by days of the plan windows: one fixed column of times, three fixed
// rows (weekday, day of the month, count), each day cell painted in the colour `color` gives
// it (day and row counted from 0; a free white weekend cell lighter).
TStringGrid* NewPlanGrid(QWidget* parent, std::function<int32_t(int day, int row)> color,
                         std::function<TDateTime()> start);
// Sizes the grid to the days and times and writes its fixed rows and column.
void ShowPlanHeaders(TStringGrid& grid, TDateTime start, int days,
                     const std::vector<double>& times);
