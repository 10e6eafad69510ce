#pragma once

// Date and time edits that take a value typed as it reads. Two habits of the toolkit's edit
// lose typed values: a click leaves the cursor inside a section, where the digits typed are
// refused instead of replacing the section; and once a section is full the edit moves on by
// itself, so the separator typed next skips the following section ("10:30:00" became
// 10:00:30).

class QDateTimeEdit;

// A click selects the section under it, and a separator typed just after the edit moved past
// that separator is dropped.
void PrepareTypedEdit(QDateTimeEdit& edit);
