#pragma once

// Small conversions between the report pages' date and time editors and the tables' values.

#include <QDate>
#include <QTime>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QString;
class QTableWidget;
class QTimeEdit;
class QWidget;

#include "office/shell/OfficeTDate.h"
#include "platform/rtl/DateTime.h"

TDateTime TimeOfEdit(const QTime& time);

// The report pages' date editor (two-digit years, calendar) and time-of-day editor.
QDateEdit* NewDateEdit(QWidget* parent, const char* name);
QTimeEdit* NewTimeEdit(QWidget* parent, const char* name);

// The report pages' period: the first and last day, and the part of each day when the interval
// of the day is used.
struct TPeriodBox {
    QGroupBox* box;
    QDateEdit* start;
    QDateEdit* end;
    QCheckBox* useTime;
    QTimeEdit* timeStart;
    QTimeEdit* timeEnd;
    QLabel* timeLabel;
};
TPeriodBox NewPeriodBox(QWidget* parent, const char* startName, const char* endName);

// A titled group of radio buttons named "<name><index>"; `checked` is the button ticked at
// first (-1 none).
QGroupBox* NewRadioGroup(QWidget* parent, const char* name, const char* caption,
                         const std::vector<const char*>& items, QButtonGroup*& group, int checked);

// A report page's choice list: whole rows selected, one at a time, never edited.
QTableWidget* NewChoiceTable(QWidget* parent, const char* name,
                             const std::vector<const char*>& headers);
// Selects the next row, from the current one on and then from the top, whose cell in the
// column begins with the text, letter case aside; nothing for an empty text.
void TableFindPrefix(QTableWidget& table, int column, const QString& text);
// Lays a report page out in two halves: the controls on the left over a stretch, and on the
// right the choice list over its two search editors, each searching its own column.
void LayOutChoicePage(QWidget& page, const std::vector<QWidget*>& left, QTableWidget& list,
                      QLineEdit& findFirst, QLineEdit& findSecond);
