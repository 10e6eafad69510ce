#pragma once

// Small conversions between the report pages' date and time editors and the tables' values.

#include <QDate>
#include <QTime>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QTimeEdit;
class QWidget;

#include "platform/rtl/DateTime.h"

TDateTime DateOfEdit(const QDate& date);
QDate EditDateOf(TDateTime date);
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
