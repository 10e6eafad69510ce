#pragma once

// Small conversions between the report pages' date and time editors and the tables' values.

#include <QDate>
#include <QTime>

class QDateEdit;
class QTimeEdit;
class QWidget;

#include "platform/rtl/DateTime.h"

TDateTime DateOfEdit(const QDate& date);
QDate EditDateOf(TDateTime date);
TDateTime TimeOfEdit(const QTime& time);

// The report pages' date editor (two-digit years, calendar) and time-of-day editor.
QDateEdit* NewDateEdit(QWidget* parent, const char* name);
QTimeEdit* NewTimeEdit(QWidget* parent, const char* name);
