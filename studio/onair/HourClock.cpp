#include "studio/onair/HourClock.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <set>

#include <QScopedValueRollback>

#include "platform/db/sql/Query.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Text.h"
#include "platform/ui/Graphics.h"
#include "shared/station/DataBaseCatalogue.h"
#include "shared/station/TablePaths.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/OnAirHost.h"
#include "studio/shell/ColorThemes.h"
#include "studio/shell/StudioReport.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;
// A clock set back by more than this before the current hour's start begins the hour of now
// at once, instead of keeping the hour on air until its end comes round again.
constexpr double kBackJumpTolerance = 60.0 / 86400.0;

int WeekdayMon0(double date) { return (DayOfWeek(date) + 5) % 7; }

}  // namespace

int HourOfDay(double dateTime)
{
    const double fraction = dateTime - std::floor(dateTime);
    return std::min(23, int(std::floor(fraction * 24.0 + 1e-9)));
}

void GetHour(THourRecord& record, int specialMode)
{
    record = NominalHour(record.Date, record.Hour);
    const double date = record.Date;
    const int hour = record.Hour;

    std::string pattern;
    bool found = false;
    {
        TQuery query;
        query.SQL.Add("SELECT FDayOfWeek, FDate, FPattern FROM " + Quoted(kWeekAirTable) +
                      " ORDER BY FDayOfWeek, FDate");
        query.Open();
        const int weekday = WeekdayMon0(date);
        for (; !query.Eof(); query.Next()) {
            const int day = query.FieldByName("FDayOfWeek").AsInteger();
            const double rowDate = std::floor(query.FieldByName("FDate").AsFloat());
            if (day == weekday) {
                pattern = query.FieldByName("FPattern").AsString();
                found = true;
            } else if (day == kDatedDayOfWeek &&
                       (rowDate == date ||
                        (specialMode > 0 && rowDate == SpecialModeDay(specialMode)))) {
                pattern = query.FieldByName("FPattern").AsString();
                found = true;
                break;
            }
        }
    }
    if (found && !pattern.empty()) {
        TQuery query;
        query.SQL.Add("SELECT FNameHour FROM " + Quoted(kPatternsTable) + " WHERE FName = :name AND FHour = :hour");
        query.ParamByName("name").SetAsString(pattern);
        query.ParamByName("hour").SetAsInteger(hour);
        query.Open();
        if (!query.Eof())
            record.ClockName = query.FieldByName("FNameHour").AsString();
    }
    if (!record.ClockName.empty()) {
        TQuery query;
        query.SQL.Add("SELECT * FROM " + Quoted(kHourTable) + " WHERE FName = :name");
        query.ParamByName("name").SetAsString(record.ClockName.view());
        query.Open();
        if (!query.Eof()) {
            record.ClockType = query.FieldByName("FType").AsInteger();
            record.DropIn = query.FieldByName("FDropIn").AsBoolean();
            record.RunInfo = query.FieldByName("FRunInfo").AsString();
            record.SRegion = query.FieldByName("FSRegion").AsBoolean();
            record.NoClear = query.FieldByName("FNoClear").AsBoolean();
            if (TField* shape = query.FindField("FAddShape"))
                record.AddShape = shape->AsString();
            record.GetDuty =
                record.ClockType == htRelay || query.FieldByName("FGetDuty").AsBoolean();
            record.MeetBefore = query.FieldByName("FMeetBefore").AsInteger() / 86400.0;
            record.MeetWait = query.FieldByName("FMeetWait").AsInteger() / 86400.0;
            if (record.MeetWait < kSecond)
                record.AddShape.clear();
            if (TField* autoNext = query.FindField("FAutoSNH"))
                record.AutoSNH = autoNext->AsBoolean();
        }
    }
    record.HourEnd = (hour + 1) / 24.0 + date - record.MeetBefore + record.MeetWait;
}

THourRecord HourOnAirAt(double now, int specialMode)
{
    THourRecord record;
    record.Date = std::floor(now);
    record.Hour = HourOfDay(now);
    GetHour(record, specialMode);
    if (record.HourEnd <= now) {
        // Its joining began long enough ago that it has ended already: the hour after it
        // joins now, once, instead of this one starting and ending at the same moment.
        const THourRecord ended = record;
        record = THourRecord{};
        record.Date = ended.Date;
        record.Hour = ended.Hour + 1;
        GetHour(record, specialMode);
    }
    return record;
}

int StartedHour(const TReportRecord& row)
{
    if (row.Code != rtHourStart)
        return -1;
    const std::string text = Trim(row.Artist);
    const bool number =
        !text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    return number && std::stoi(text) < 24 ? std::stoi(text) : -1;
}

int THourClock::LastHourStarted(double now) const
{
    int hour = -1;
    for (const TReportRecord& row : host_.ReportedSince(now - 1.0 / 24))
        if (const int started = StartedHour(row); started >= 0)
            hour = started;
    return hour;
}

THourRecord THourClock::HourOnAir(double now, bool& unread)
{
    try {
        unread = false;
        return HourOnAirAt(now, host_.SpecialMode());
    } catch (const std::exception& error) {
        unread = true;
        clockRead_.Failed(error, CurrentClock().TickMs());
        return NominalHour(std::floor(now), HourOfDay(now));
    }
}

bool THourClock::ReadClock(THourRecord& record)
{
    const THourRecord asked = record;
    try {
        GetHour(record, host_.SpecialMode());
        return true;
    } catch (const std::exception& error) {
        clockRead_.Failed(error, CurrentClock().TickMs());
        record = NominalHour(asked.Date, asked.Hour);
        return false;
    }
}

THourRecord NominalHour(double date, int hour)
{
    THourRecord record;
    record.Date = std::floor(date) + (hour > 23 ? 1 : 0);
    record.Hour = hour > 23 ? hour - 24 : hour;
    record.ClockType = htNoClock;
    record.HourEnd = record.Date + (record.Hour + 1) / 24.0;
    return record;
}

void THourClock::RetryClocks()
{
    try {
        if (nextUnread_) {
            THourRecord fresh = Next;
            GetHour(fresh, host_.SpecialMode());
            Next = fresh;
            nextUnread_ = false;
            HintInfoFormer(Next, "HE");
        }
        if (currentUnread_) {
            THourRecord fresh = Current;
            GetHour(fresh, host_.SpecialMode());
            // What the clock does at the hour's start (drop-in, minilist, the regions' time)
            // has passed; its name, kind and end govern from now on.
            fresh.DropIn = Current.DropIn;
            fresh.RunInfo = Current.RunInfo;
            fresh.SRegion = Current.SRegion;
            Current = fresh;
            currentUnread_ = false;
            HintInfoFormer(Current, "HU");
            ReportClockStarted();
        }
    } catch (const std::exception& error) {
        clockRead_.Failed(error, CurrentClock().TickMs());
        return;
    }
    clockRead_.Succeeded();
    SendClockNames();
}

void THourClock::ReportClockStarted()
{
    if (Current.ClockName.empty())
        return;
    TMediaFileRec element;
    element.Title = ClockTitle();
    element.Artist = std::to_string(Current.Hour);
    host_.ReportEvent(rtHourStart, element);
}

void THourClock::Run()
{
    const double now = CurrentClock().NowDateTime();
    Next = HourOnAir(now, nextUnread_);
    if (!nextUnread_ && LastHourStarted(now) == (Next.Hour + 1) % 24) {
        // The hour after it went on air early (the next-hour key) and was on air when the
        // studio stopped: it goes on, rather than the hour before it beginning again.
        const THourRecord early = Next;
        Next = THourRecord{};
        Next.Date = early.Date;
        Next.Hour = early.Hour + 1;
        nextUnread_ = !ReadClock(Next);
    }
    HintInfoFormer(Next, "HE");
}

void THourClock::HintInfoFormer(const THourRecord& record, std::string_view key)
{
    auto secondsOfDay = [](double moment) {
        return std::to_string(std::llround((moment - std::floor(moment)) * 86400.0) % 86400);
    };
    host_.SetRemoteValue(key, std::to_string(record.ClockType) + "\t" + std::to_string(int64_t(std::floor(record.Date))) +
                                  "\t" + std::to_string(record.Hour) + "\t" +
                                  secondsOfDay(record.HourEnd - record.MeetWait) + "\t" + secondsOfDay(record.HourEnd));
}

bool THourClock::Tick()
{
    if (busy_)
        return false;
    const QScopedValueRollback<bool> running(busy_, true);

    const double now = CurrentClock().NowDateTime();
    // An hour started early by hand (the next-hour key, the button) began when it was
    // started, not at its nominal start: the air before that start is no clock set back.
    const double currentStart =
        std::min(Current.Date + Current.Hour / 24.0 - Current.MeetBefore, currentStartedAt_);
    if (Current.HourEnd > 0 && now < currentStart - kBackJumpTolerance) {
        // The clock went back: the hour of now is prepared and starts now.
        Next = HourOnAir(now, nextUnread_);
        Current.HourEnd = now;
    }
    // An hour's clock that could not be read is read again, and so is the air week for a
    // special mode's change.
    if ((currentUnread_ || nextUnread_) && clockRead_.Due(CurrentClock().TickMs()))
        RetryClocks();
    if (modeRead_.Failing() && modeRead_.Due(CurrentClock().TickMs()))
        RereadForMode();
    if (now >= Current.HourEnd)
        ChangeHour(now);
    if (Current.HourEnd - Current.MeetWait < now && !Current.AddShape.empty() &&
        addHourBlock_.Due(CurrentClock().TickMs()))
        CreateAddHourBlock();
    // An hour whose clock could not be read is no hour without a clock.
    if (OnShowClock)
        OnShowClock(!Current.ClockName.empty() || currentUnread_);
    // The seconds left and the joining window for the remote-control server.
    if (const int left = SecondsLeft(); left != lastSecondsLeft_) {
        lastSecondsLeft_ = left;
        host_.SetRemoteValue("HS", std::to_string(left));
        host_.SetRemoteStatusBits(8192, JoiningWindowOpen());
    }
    return true;
}

void THourClock::ShowRelayState(int blockState)
{
    // Sent only on a change: the on-air panel sets the same bit while an element plays.
    const int local = blockState == 1 || blockState == 2 ? 1 : 0;
    if (local == lastRelayState_)
        return;
    lastRelayState_ = local;
    host_.SetRemoteStatusBits(4, local != 0);
}

void THourClock::ChangeHour(double now)
{
    FinishClock();
    Current = Next;
    currentUnread_ = nextUnread_;
    if (Current.HourEnd <= now) {
        // The prepared hour has ended already (the clock jumped past it, or it was read again
        // as the hour of now, which ends now): the hour on air by now governs instead, so no
        // hour starts only to end at once.
        Current = HourOnAir(now, currentUnread_);
    }
    currentStartedAt_ = now;
    HintInfoFormer(Current, "HU");
    Next = THourRecord{};
    Next.Date = Current.Date;
    Next.Hour = Current.Hour + 1;
    // The new hour starts whether or not the clock of the one after it can be read now.
    nextUnread_ = !ReadClock(Next);
    HintInfoFormer(Next, "HE");
    RunClock();
}

std::string THourClock::ClockTitle() const
{
    std::string title = Current.ClockName.str();
    if (const int mode = host_.SpecialMode(); mode > 0)
        title += "(" + host_.SpecialModeName(mode) + ")";
    return CharLeft(title, 64);
}

bool PatternExists(int mode)
{
    if (mode <= 0)
        return true;
    TQuery query;
    query.SQL.Add("SELECT FPattern FROM " + Quoted(kWeekAirTable) +
                  " WHERE FDayOfWeek = " + std::to_string(kDatedDayOfWeek) + " AND FDate = :d");
    query.ParamByName("d").SetAsDate(SpecialModeDay(mode));
    query.Open();
    for (; !query.Eof(); query.Next())
        if (!query.FieldByName("FPattern").AsString().empty())
            return true;
    return false;
}

void THourClock::ChangeExclusion()
{
    const int mode = host_.SpecialMode();
    TMediaFileRec element;
    element.Title = CharLeft("-> " + host_.SpecialModeName(mode), 64);
    auto when = [](double moment) { return moment > 0 ? FormatDateTime("dd.mm.yyyy hh:nn:ss", moment) : std::string(); };
    element.Artist = CharLeft(when(host_.SpecialModeStart()) + " - " + when(host_.SpecialModeEnd()), 64);
    host_.ReportEvent(30, element);
    RereadForMode();
}

void THourClock::RereadForMode()
{
    try {
        if (PatternExists(host_.SpecialMode()))
            Run();
    } catch (const std::exception& error) {
        // The air week held by another workplace: the next tick a second later tries again.
        modeRead_.Failed(error, CurrentClock().TickMs());
        return;
    }
    modeRead_.Succeeded();
}

void THourClock::FinishClock()
{
    if (!Current.ClockName.empty()) {
        TMediaFileRec element;
        element.Title = ClockTitle();
        element.Artist = std::to_string(Current.Hour);
        host_.ReportEvent(3, element);
    }
    if (Current.HourEnd > 0)
        hadPreviousHour_ = true;
}

void THourClock::RunClock()
{
    if (OnHourStarted)
        OnHourStarted();
    if (Current.ClockName.empty() && !currentUnread_)
        Current.DropIn = true;
    HintInfoFormer(Current, "HU");
    if (Current.SRegion) {
        Current.SRegion = false;
        host_.OutputDateTime(CurrentClock().NowDateTime());
    }
    ReportClockStarted();
    if (OnNewHour)
        OnNewHour(hadPreviousHour_);
    SendClockNames();
}

void THourClock::SendClockNames()
{
    // Whole milliseconds as the modules read them; half a millisecond more keeps the
    // conversion back from cutting one off.
    auto milliseconds = [](double days) -> double {
        const double ms = std::trunc(std::max(days, 0.0) * 86400.0 * 1000.0);
        return ms <= double(UINT32_MAX) ? (ms + 0.5) / 1000.0 : 0.0;
    };
    const double now = CurrentClock().NowDateTime();
    host_.OutputClockNames({{uint8_t(Current.ClockType), milliseconds(Current.HourEnd - now), Current.ClockName.str()},
                            {uint8_t(Next.ClockType), milliseconds(Next.HourEnd - Current.HourEnd), Next.ClockName.str()}});
    host_.SetRemoteValue("HC", Current.ClockName.empty() ? "-" : Current.ClockName.str());
    host_.SetRemoteValue("HN", Next.ClockName.empty() ? "-" : Next.ClockName.str());
}

int THourClock::SecondsLeft() const
{
    const double now = CurrentClock().NowDateTime();
    // Whole milliseconds first: a day fraction holds whole seconds only nearly.
    return Current.HourEnd <= now ? 0 : int(std::llround((Current.HourEnd - now) * 86400000.0) / 1000);
}

bool THourClock::JoiningWindowOpen() const
{
    const double now = CurrentClock().NowDateTime();
    return Current.HourEnd - Current.MeetWait < now && now < Current.HourEnd - kSecond;
}

void THourClock::SetReductionByCmd()
{
    const double now = CurrentClock().NowDateTime();
    const double nominal = Current.HourEnd - Current.MeetWait + Current.MeetBefore;
    Current.MeetBefore = nominal - now;
    Current.MeetWait = Current.HourEnd - now;
    HintInfoFormer(Current, "HU");
}

void THourClock::RunNextHourNow() { Current.HourEnd = CurrentClock().NowDateTime(); }

void THourClock::GetDrcpClock()
{
    if (JoiningWindowOpen())
        RunNextHourNow();
}

void THourClock::CreateAddHourBlock()
{
    const std::string shape = Current.AddShape.str();
    if (!Queue || !Fill) {
        Current.AddShape.clear();
        return;
    }
    TAirBlockPtr block = NewAirBlock(
        abAddHour, FormatDateTime("dd.mm.yyyy hh:nn:ss", Current.HourEnd), "Добивка часа");
    block->Deadline = Current.HourEnd;
    block->WaitUntil = 0;
    block->StopAir = false;
    // A start inside the joining window: what a run before the start played of the hour's
    // fill-up is not heard again, and the block waits behind what the start puts on air first,
    // as it waits behind the song on air when the window opens, so that it never holds the
    // hour's own content back past the hour's end.
    const double windowOpened = Current.HourEnd - Current.MeetWait;
    const bool startedInWindow = !hadPreviousHour_ && windowOpened < currentStartedAt_;
    try {
        Fill->PrepareBlockAdditions(*block, shape, 0);
        if (startedInWindow && block->AddAdv)
            LeaveOutPlayed(*block->AddAdv, HourFillUpPlayed(host_.ReportedSince(windowOpened)));
        Fill->FillBlockWithAdditions(*block, false, 0, true);
    } catch (const std::exception& error) {
        // The template stays: a later tick of the joining window makes the block.
        addHourBlock_.Failed(error, CurrentClock().TickMs());
        return;
    }
    addHourBlock_.Succeeded();
    Current.AddShape.clear();
    // A template that gave nothing to play leaves no empty row in the list.
    if (block->Elements.empty())
        return;
    const TAirBlock* made = block.get();
    Queue->InsertAirBlock(std::move(block), -2);
    if (!startedInWindow)
        return;
    auto& queued = Queue->Queue;
    const auto at = std::find_if(queued.begin(), queued.end(),
                                 [made](const TAirBlockPtr& b) { return b.get() == made; });
    if (at != queued.end() && at + 1 != queued.end()) {
        std::iter_swap(at, at + 1);
        Queue->MarkViewChanged();
    }
}

std::set<std::string> HourFillUpPlayed(const std::vector<TReportRecord>& rows)
{
    // Additions played inside an advertising or information block are the block's own.
    std::set<std::string> played;
    bool inBlock = false;
    for (const TReportRecord& row : rows) {
        switch (row.Code) {
            case rtAdv:
            case rtBlockBegin:
            case rtMiniList:
                inBlock = true;
                break;
            case rtAddition:
                if (!inBlock)
                    played.insert(TrimRight(row.Title));
                break;
            case rtBlockEnd:
            case rtMusic:
            case rtJingle:
            case rtVoiceTrack:
            case rtCommand:
            case rtHourStart:
            case rtStart:
                inBlock = false;
                break;
            default:
                break;
        }
    }
    return played;
}

void LeaveOutPlayed(TAddAdv& data, const std::set<std::string>& titles)
{
    if (titles.empty())
        return;
    auto leaveOut = [&titles](TAddGroup& group) {
        std::erase_if(group.List, [&titles](const TAddCandidate& candidate) {
            return titles.count(TrimRight(CharLeft(candidate.Element.Title.str(), 64))) > 0;
        });
    };
    for (TAddGroup& group : data.Groups)
        leaveOut(group);
    for (TAddGroup& group : data.Hard)
        leaveOut(group);
}

void THourClock::ReceiveH(char letter, const std::string& data)
{
    (void)data;
    if (letter == 'R')
        SetReductionByCmd();
    else if (letter == 'S' && JoiningWindowOpen())
        RunNextHourNow();
}

bool BlinkOn(uint64_t tickMs, int hertz)
{
    const uint64_t period = 1000 / uint64_t(std::max(hertz, 1));
    return tickMs % period < period / 2;
}

int ExclusionIndicatorState(int currentMode, double nextChange, double now)
{
    if (currentMode != 0)
        return 2;
    return nextChange > 0 && nextChange - now <= 1.0 ? 1 : 0;
}

TBandGradient ExclusionGradient(int state, uint64_t tickMs)
{
    switch (state) {
    case 1: return {BlinkOn(tickMs, 1) ? tcWng2On : tcWng2Off, 0.5};
    case 2: return {BlinkOn(tickMs, 2) ? tcWng3On : tcWng3Off, 0.7};
    default: return {};
    }
}

TBandGradient MonitorGradient(bool unseen, uint64_t tickMs)
{
    return unseen && BlinkOn(tickMs, 1) ? TBandGradient{tcWng2On, 0.5} : TBandGradient{};
}

TBandGradient SynhroGradient(bool shown) { return shown ? TBandGradient{tcWng1Off, 0.5} : TBandGradient{}; }

TBandGradient CountDownGradient(int secondsLeft, uint64_t tickMs)
{
    if (secondsLeft <= 0)
        return {BlinkOn(tickMs, 1) ? tcWng3On : tcWng3Off, 0.5};
    if (secondsLeft <= 15)
        return {BlinkOn(tickMs, 1) ? tcWng2On : tcWng2Off, 0.5};
    if (secondsLeft <= 60)
        return {tcWng1Off, 0.5};
    return {};
}

std::string HourHintText(const THourRecord& record, const TBandMessage& message)
{
    std::string hint = message("ListNow", {record.Hour, DateToStr(record.Date)}) + "\n" +
                       message("ListRed", {TimeToStr(record.HourEnd - record.MeetWait)}) + "\n" +
                       message("RunNext", {TimeToStr(record.HourEnd)});
    if (record.AutoSNH && record.ClockType == htBroadcast && record.AddShape.empty() &&
        (record.MeetBefore != 0 || record.MeetWait != 0))
        hint += "\n(AutoStart)";
    return hint;
}

THourTypeLook CurrentHourLook(int clockType, int blockState, int32_t noClockColor)
{
    const std::string caption = HourTypeLetter(clockType);
    if (clockType == htNoClock)
        return {caption, noClockColor};
    if (blockState == 0)
        return {caption, clOlive};
    return {caption, blockState == 1 || blockState == 2 ? clGreen : clYellow};
}

THourTypeLook NextHourLook(int clockType)
{
    return {HourTypeLetter(clockType), clockType == htRelay       ? clOlive
                                       : clockType == htBroadcast ? clGreen
                                                                  : clRed};
}
