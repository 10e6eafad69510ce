#pragma once

// Input as a user gives it: keys typed one at a time, and a click in a date or time edit.

class QDateTimeEdit;
class QPoint;
class QString;
class QWidget;

// Digits, letters and the separators of dates and times, each pressed and released.
void TypeKeys(QWidget& target, const QString& keys);

// A click on the character at `position` of the edit's text (its window shown and active).
void ClickInEdit(QDateTimeEdit& edit, int position);

// A left click (press and release) at a point of the widget.
void ClickAt(QWidget& target, const QPoint& point);

// A left click in the middle of the widget.
void ClickCentre(QWidget& target);
