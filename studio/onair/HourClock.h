#pragma once

// The hour clock: which music hour governs each broadcast hour, and when one hour ends and
// the next begins. It keeps the current and the prepared next hour, reads an hour's clock
// from the air week, the day templates and the music hours, and at each hour end makes the
// prepared hour current and hands over to the hour playlist through its new-hour event.

#include <functional>
#include <string>
#include <string_view>

#include "shared/media/FixedString.h"

class TOnAirHost;

struct THourRecord {
    FixedString<64> ClockName;  // empty: the hour has no clock
    double HourEnd = 0;         // date-time
    double Date = 0;            // whole day
    int Hour = 0;               // 0..23
    int ClockType = 255;        // 0 relay, 1 own broadcast, 255 no clock or no Hour row
    bool DropIn = false;
    FixedString<40> AddShape;
    FixedString<64> RunInfo;
    bool SRegion = false;
    bool GetDuty = false;
    bool NoClear = false;
    double MeetBefore = 0;      // day fractions
    double MeetWait = 0;
    bool AutoSNH = false;

    double NominalEnd() const { return Date + (Hour + 1) / 24.0; }
};

// Reads the clock of the record's date and hour (an hour above 23 moves to the next day).
// `specialMode` 1..5 lets the special mode's day template govern.
void GetHour(THourRecord& record, int specialMode);

// The hour of the day of a date-time.
int HourOfDay(double dateTime);

// The caption of an hour's clock type: "R" relay, "B" own broadcast, "X" no clock.
const char* ClockTypeCaption(int clockType);

// Whether the air week has a day template for the special mode (always for normal air).
bool PatternExists(int mode);

class THourClock {
public:
    explicit THourClock(TOnAirHost& host) : host_(host) {}

    THourRecord Current;
    THourRecord Next;
    // Called with the had-previous-hour flag when a new hour became current.
    std::function<void(bool hadPreviousHour)> OnNewHour;
    // The window side of the clock: a new hour began (the no-clock warning may show for its
    // first minutes); every tick, whether the current hour has a clock (the warning shows or
    // goes). The main window wires them to the hour views.
    std::function<void()> OnHourStarted;
    std::function<void(bool hasClock)> OnShowClock;

    // The hour of now is prepared; the first tick makes it current.
    void Run();
    // One pass of the clock; false when a pass is already running.
    bool Tick();

    // The joining window is open: the button that ends the hour early shows.
    bool JoiningWindowOpen() const;
    // Whole seconds to the current hour's end; 0 once it has passed.
    int SecondsLeft() const;
    // The remote "R" command and the RClock command element: the joining window opens now.
    void SetReductionByCmd();
    // The button (and the hot key): the hour ends now.
    void RunNextHourNow();
    // Remote hour commands: "R" reduction, "S" end the hour now while the window is open.
    void ReceiveH(char letter, const std::string& data);
    // A special mode began or ended: reported, and the next hour is read again under the mode
    // in force when the air week has a template for it.
    void ChangeExclusion();
    // The remote hour line of a record ("HU" the current hour, "HE" the next): clock type,
    // day number, hour, and the times of day of the joining window's opening and of the end.
    void HintInfoFormer(const THourRecord& record, std::string_view key);

private:
    void FinishClock();
    void RunClock();
    void ChangeHour(double now);
    void SendClockNames();
    std::string ClockTitle() const;

    TOnAirHost& host_;
    bool busy_ = false;
    bool hadPreviousHour_ = false;
    int lastSecondsLeft_ = -1;
};
