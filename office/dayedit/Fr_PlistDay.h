#pragma once

// The working day of the day playlist workbench, without its window: which day is open, the
// hour that is shown, the hour totals, the changed flag and every edit of an hour. The day
// lives in the table EditList of the program folder (the marker row and the day's rows);
// each edit rewrites the shown hour there at once, as one statement.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "office/dayedit/DayRows.h"
#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/StationCodes.h"
#include "shared/station/StationTables.h"

bool IsSpecialDay(TDateTime date);
// The caption of a special list's day number; empty for other days.
std::string SpecialDayName(TDateTime date);
// The date as the workbench shows it: a special list's caption, else the date text.
std::string DayCaption(TDateTime date);

// Every element row of the working day (path, hour) is kept in the music library's
// WorkingListIndex (FrOrg.h), which marks the songs that stand in the day.

// The next day to build: the day after the last accepted day when that is today or later,
// else today; the special lists never count.
TDateTime NextDay(const std::vector<TDateTime>& acceptedDates, TDateTime today);
// The distinct dates of PlayList, ascending.
std::vector<TDateTime> ReadAcceptedDates();

// A path stored without its media folder (compared without regard to letter case); a path
// outside the folder stays whole.
std::string CheckPath(const std::string& folder, const std::string& path);

class TPListDay {
public:
    TPListDay();

    TDateTime CurrentDate = 0;
    std::vector<TMediaFileRec> HourList;  // the shown hour, in position order
    std::array<double, 24> HourTotals{};
    int SelIndex = -1;
    bool ChangedFlag = false;
    bool NewDayFlag = false;
    bool BusyFlag = false;
    TDateTime ShownDate = 0;
    int ShownHour = 0;

    // What the accepted rows of the open day looked like when it was opened, so that an
    // acceptance notices another workplace's acceptance of the same day meanwhile.
    uint64_t OpenedFingerprint = 0;

    // Told after the changed flag or the day changed (the window enables its controls).
    std::function<void()> OnStateChange;

    bool SelectionValid() const { return SelIndex >= 0 && SelIndex < static_cast<int>(HourList.size()); }

    // Whether the user continues a working day left from the last run (asked); the day is
    // then the current one.
    bool CheckRestore();
    // True when the working day may be dropped (asked when it was changed); it is then
    // emptied. False leaves everything as it was.
    bool CheckChange();
    // The same before the workbench closes, which a working table another workplace holds does
    // not stop: the day left in it is offered again at the next opening (CheckRestore).
    bool CheckClose();
    // Opens a day (0: none) with its accepted rows; false when the user kept his changes.
    bool SetCurrentDate(TDateTime date);
    void SetNewCurrentDate(TDateTime date);
    void SetFlagChange(bool changed);
    // Empties EditList: every row of every day.
    static void EmptyEditList();

    // Rebuilds the hour totals and the day's path index and loads the shown hour.
    void RefreshList();
    // Rewrites one hour of a day with the list (positions 0, 1, 2 ...).
    static void RecordHour(int hour, const std::vector<TMediaFileRec>& list, TDateTime date);
    // Shows another hour of the current day.
    void TabHourChange(int hour);

    // --- Edits of the shown hour; each is stored at once and marks the day changed ---
    // A position past the list counts as the last; nothing for equal or negative positions.
    void MoveItemSong(int from, int to);
    void DeleteSelected();
    // Writes an element at position p: over an unfilled position of its own kind (or over any
    // element when `replace`), else inserted there (appended past the end) as placed by hand.
    void WriteFileInList(int position, TMediaFileRec element, bool replace);
    // An advertising (0) or minilist (1) block command of the given length at the selection.
    void InsertBlock(int kind, double seconds);
    // A new length for the selected command element; nothing for 0 or less.
    void SetCommandLength(double seconds);

    // The rows of the working day as read for the totals (all hours, marker left out).
    std::vector<paradox::Record> ReadDayRows() const;

private:
    void StoreShownHour();
    bool DropWorkingDay(bool closing);
};

// A fingerprint of a day's rows in a day table (0 when it has none).
uint64_t DayFingerprint(const paradox::TableSnapshot& table, const TDayRowCodec& codec, int64_t date);
// The shared engine object of a catalogue table, up to date.
std::shared_ptr<paradox::ParadoxTable> DayTable(int number);
