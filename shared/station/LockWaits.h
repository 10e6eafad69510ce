#pragma once

// How long any table work of the office waits for a table another workplace holds. All of it
// runs on the interface thread (a window's read or save, a backup, the start's check), so a
// longer wait would hold every window of the office: past it the statement gives up, the
// general error report says the table "занята другим рабочим местом", the window keeps what
// was typed and stays open, and the user tries again. Nothing of the office waits longer: a
// backup names the tables it could not copy, and every other request is the user's to repeat.
// Many times what a statement of the studio holds a table for (the studio bounds its writes by
// it), and short enough that the office never seems to hang.
inline constexpr int OfficeLockWaitMs = 250;
