#pragma once

// Small helpers the minilist windows share: message dialogs through the dialog service,
// dates between the tables and the date edits, and the special-mode check list.

#include <string>
#include <string_view>

#include "platform/rtl/DateTime.h"
#include "platform/ui/Dialogs.h"

#include <functional>
#include <optional>
#include <initializer_list>
#include <vector>

class QDate;
class QDateEdit;
class TAPHeadLabel;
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
// The header over a plan window's period edits: silver to white while the edits show the
// period in use, lime to green while they hold one not yet applied.
TAPHeadLabel* NewPeriodHeader(QWidget* parent);
void ShowHeadSetDate(TAPHeadLabel& header, const QDateEdit& start, const QDateEdit& end,
                     TDateTime shownStart, TDateTime shownEnd);
// The period the plan windows open with: today to today plus the days of this month.
void SetMonthFromToday(QDateEdit& start, QDateEdit& end);

// A time row of a plan grid: its time of day and the colour of its time cell.
struct TPlanRow {
    double Time = 0;
    int32_t Color = 0;
};

// The grid of air times by days of the plan windows: one fixed column of times, three fixed
// rows (weekday, day of the month, count), each day cell painted in the colour `color` gives
// it (day and row counted from 0; a free white weekend cell lighter). With `rowOf` (nothing
// for a row outside the plan) the time cells take their row's colour, cells whose moment has
// passed are grey, and the column and row under the mouse are marked with the cell's date and
// time in a hint box at the mouse.
TStringGrid* NewPlanGrid(QWidget* parent, std::function<int32_t(int day, int row)> color,
                         std::function<TDateTime()> start,
                         std::function<std::optional<TPlanRow>(int row)> rowOf = {});
// The fill of a day cell of colour `color`: a selected cell in the highlight colour when white,
// else darker; a white weekend cell lighter; a cell in the hovered column or row darker.
int32_t PlanDayCellFill(int32_t color, bool selected, bool weekend, bool hovered,
                        int32_t highlight);
// The hint over a day cell: the day's short date and the row's time.
std::string PlanHintText(TDateTime start, int day, double time);
// Sizes the grid to the days and times and writes its fixed rows and column.
void ShowPlanHeaders(TStringGrid& grid, TDateTime start, int days,
                     const std::vector<double>& times);
