#pragma once

// The hour clock: which music hour governs each broadcast hour, and when one hour ends and
// the next begins. It keeps the current and the prepared next hour, reads an hour's clock
// from the air week, the day templates and the music hours, and at each hour end makes the
// prepared hour current and hands over to the hour playlist through its new-hour event.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Format.h"
#include "shared/media/FixedString.h"
#include "shared/station/StationCodes.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioTableWaits.h"

class TAirBlockQueue;
class TBlockFillUp;
class TOnAirHost;
struct TReportRecord;

struct THourRecord {
    FixedString<64> ClockName;  // empty: the hour has no clock
    double HourEnd = 0;         // date-time
    double Date = 0;            // whole day
    int Hour = 0;               // 0..23
    int ClockType = htNoClock;  // THourType
    bool DropIn = false;
    FixedString<40> AddShape;
    FixedString<64> RunInfo;
    bool SRegion = false;
    bool GetDuty = false;
    bool NoClear = false;
    double MeetBefore = 0;      // day fractions
    double MeetWait = 0;
    bool AutoSNH = false;
};

// Reads the clock of the record's date and hour (an hour above 23 moves to the next day).
// `specialMode` 1..5 lets the special mode's day template govern.
void GetHour(THourRecord& record, int specialMode);

// The hour a start at `now` goes on air with: the hour of now, or the hour after it when the
// hour of now has already ended (its joining window opened more than the rest of it ago).
THourRecord HourOnAirAt(double now, int specialMode);

// The hour of the day as it stands without its clock: no clock, its nominal end.
THourRecord NominalHour(double date, int hour);

// The hour a report row of an hour's start names (its artist); -1 for any other row.
int StartedHour(const TReportRecord& row);

// The hour of the day of a date-time.
int HourOfDay(double dateTime);

// Whether the air week has a day template for the special mode (always for normal air).
bool PatternExists(int mode);

struct TAddAdv;

// The titles of the additions that report rows (oldest first) show played outside an
// advertising or information block: the hour's fill-up.
std::set<std::string> HourFillUpPlayed(const std::vector<TReportRecord>& rows);
// Takes the candidates of those titles out of a block's fill-up data.
void LeaveOutPlayed(TAddAdv& data, const std::set<std::string>& titles);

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
    // Where the hour fill-up block goes and what fills it; without them none is made.
    TAirBlockQueue* Queue = nullptr;
    TBlockFillUp* Fill = nullptr;

    // The hour on air now is prepared (HourOnAirAt, or the hour after it when the report shows
    // it went on air early); the first tick makes it current. An hour whose clock cannot be
    // read (its tables locked by another workplace, damaged) goes on air without it at its
    // nominal times, and its clock is read again every second until it is read.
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
    // The active relay source asks for the clock: inside the joining window the hour ends now.
    void GetDrcpClock();
    // Once the joining window opens: the block "Добивка часа" of the hour's fill-up template,
    // filled up to the hour's end, goes before the first queued block that is neither an
    // advertising nor an information block nor a jingle. The template is used up either way.
    // In the hour a start joined inside its window, the additions the report shows played
    // before the start are left out, and the block goes one place further back.
    void CreateAddHourBlock();
    // Remote hour commands: "R" reduction, "S" end the hour now while the window is open.
    void ReceiveH(char letter, const std::string& data);
    // A special mode began or ended: reported, and the next hour is read again under the mode
    // in force when the air week has a template for it. An air week that cannot be read (held
    // by another workplace) is read again every second until it is.
    void ChangeExclusion();
    // The remote hour line of a record ("HU" the current hour, "HE" the next): clock type,
    // day number, hour, and the times of day of the joining window's opening and of the end.
    void HintInfoFormer(const THourRecord& record, std::string_view key);
    // The relay detector's block state for the remote-control server: status bit 4 while the
    // station's own programme is asked for or plays (block state 1 or 2), sent when it changes.
    void ShowRelayState(int blockState);

private:
    // The hour on air at `now` (HourOnAirAt); without its clock when that cannot be read.
    THourRecord HourOnAir(double now, bool& unread);
    // Reads the record's clock (GetHour); false, with the hour at its nominal times, when a
    // table fails.
    bool ReadClock(THourRecord& record);
    void RetryClocks();
    // The special mode's template looked for and the next hour read under it.
    void RereadForMode();
    // The hour the report's last hour start within the hour before `now` names; -1 for none.
    int LastHourStarted(double now) const;
    void FinishClock();
    void RunClock();
    void ChangeHour(double now);
    // Tells the modules and the remote line the current and next clocks.
    void SendClockNames();
    // The report row of the hour's clock starting, for an hour that has one.
    void ReportClockStarted();
    std::string ClockTitle() const;

    TOnAirHost& host_;
    bool busy_ = false;
    bool hadPreviousHour_ = false;
    // The moment the current hour became current.
    double currentStartedAt_ = 0;
    int lastSecondsLeft_ = -1;
    int lastRelayState_ = -1;
    bool currentUnread_ = false;
    bool nextUnread_ = false;
    TRetryStep clockRead_{"Клок часа"};
    TRetryStep addHourBlock_{"Добивка часа"};
    // Failing while the air week for a special mode's change cannot be read.
    TRetryStep modeRead_{"Клок часа в особом режиме"};
};

// --- What the hour clock's band shows; its window applies it ---

// The gradient of one of the band's header labels: from a theme colour to that colour scaled
// by `Scale`; without a colour, the theme's plain button gradient (BtnTop to BtnBot).
struct TBandGradient {
    int Color = -1;  // a theme colour index; -1 the plain gradient
    double Scale = 0.5;
    bool operator==(const TBandGradient&) const = default;
};

// The on phase of a blink of the given frequency: the first half of each period.
bool BlinkOn(uint64_t tickMs, int hertz);

// The special-mode indicator: 2 while a mode is in force; 1 while the next change is set and
// at most a day away; else 0.
int ExclusionIndicatorState(int currentMode, double nextChange, double now);
TBandGradient ExclusionGradient(int state, uint64_t tickMs);
// The monitor indicator blinks while the monitor holds messages nobody has seen yet.
TBandGradient MonitorGradient(bool unseen, uint64_t tickMs);
// The sound-bite indicator is lit while the sound-bite panel is shown.
TBandGradient SynhroGradient(bool shown);
// The count-down by the seconds left to the hour's end.
TBandGradient CountDownGradient(int secondsLeft, uint64_t tickMs);

// A message of the band's language section, formatted with its arguments.
using TBandMessage = std::function<std::string(std::string_view name, std::initializer_list<FormatArg> args)>;
// The hour's details for its label's hint: the hour and its day ("ListNow"), when its joining
// window opens ("ListRed") and when it ends ("RunNext"), one a line, and "(AutoStart)" when
// the hour starts the next one by itself.
std::string HourHintText(const THourRecord& record, const TBandMessage& message);

// A type panel of the band: its caption and colour (0x00BBGGRR).
struct THourTypeLook {
    std::string Caption;
    int32_t Color = 0;
    bool operator==(const THourTypeLook&) const = default;
};
// The current hour: in the no-clock colour without a clock; otherwise coloured by the relay
// detector's block state: 0 (the relay is on air) olive, 1 or 2 (the station's own programme
// plays instead) green, anything else yellow.
THourTypeLook CurrentHourLook(int clockType, int blockState, int32_t noClockColor);
// The next hour by its type: relay olive, own broadcast green, no clock red.
THourTypeLook NextHourLook(int clockType);
