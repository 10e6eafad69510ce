#pragma once

// Date edits of stored days. A stored day 0 (30.12.1899) means "no date": the edit shows it
// as nothing, and an edit showing nothing gives 0 back.

#include "platform/rtl/DateTime.h"

class QDateEdit;

// Sets the edit up for stored days: the short date format, day 0 as its blank minimum, and a
// value typed as it reads.
void PrepareDayEdit(QDateEdit& edit);
// Shows a stored day (its whole part); 0 shows nothing.
void SetDayEditValue(QDateEdit& edit, TDateTime day);
// The stored day shown; 0 when the edit shows nothing.
TDateTime DayEditValue(const QDateEdit& edit);
