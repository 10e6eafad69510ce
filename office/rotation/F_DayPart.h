#pragma once

// Storing a day part: its row in DayPart replaced as one statement.

struct TDayPartMask;

// False, after the error, for a record without a name or when the table refused.
bool StoreDayPart(const TDayPartMask& record);
