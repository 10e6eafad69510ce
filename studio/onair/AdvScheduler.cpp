/*
 * Keeps two timetables, one for advertising blocks and one for timed minilists, and moves each
 * block into the air queue when it falls due. Tick drives the work: a search picks the next slot
 * from Base on, a following tick composes the block, further ticks measure its files, and at the
 * due time the block is queued, Base moves past the slot and a new search begins. Flags and times
 * in Adv and Info carry the state between steps, so Init has to run before the first Tick. A
 * search or composition that fails on a table is scheduled again a second later.
 */
#include "studio/onair/AdvScheduler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <random>

#include "platform/db/paradox/ParadoxTable.h"
#include "platform/db/sql/LocalSql.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/SqlSession.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/DateTime.h"
#include "shared/Engine.h"
#include "shared/ErrorReport.h"
#include "shared/station/ExclusionDays.h"
#include "shared/station/StationTables.h"
#include "shared/station/TablePaths.h"
#include "shared/station/TheQuery.h"
#include "studio/onair/BlockFillUp.h"
#include "studio/onair/OnAirHost.h"
#include "studio/shell/StudioTableWaits.h"

namespace {

// Times are in days, as in the tables, so a second is 1/86400.
constexpr double kSecond = 1.0 / 86400;
constexpr double kMs = kSecond / 1000;
constexpr double kMinute = 60 * kSecond;
constexpr double kNoEndBefore = 36526;  // 1.1.2000
constexpr int kReportDropped = 20;
// Path of the first element in a command block that marks the place for an advertising block or a
// minilist in the queue; see PositionMark.
const char* const kAdvMark = "0";
const char* const kInfoMark = "1";

std::string Table(int number)
{
    return "\"" + GetTablePath(number) + "\"";
}

// 0 Monday .. 6 Sunday.
int DayOfWeekMon0(double date)
{
    // DayOfWeek counts from Sunday as 1: Sunday gives (1 + 5) % 7 = 6 and Monday (2 + 5) % 7 = 0.
    return (DayOfWeek(date) + 5) % 7;
}

// A step that failed on a table (another workplace holds it) is made again this long after.
constexpr double kTableRetry = kSecond;

// Runs the action when the scope is left by an exception.
class TRetryOnFailure {
public:
    // The count of exceptions in flight is remembered here and compared in the destructor, so an
    // exception already under way when the object is made does not set off the action. The action
    // runs in a destructor and must not throw, or the program ends.
    explicit TRetryOnFailure(std::function<void()> failed)
        : failed_(std::move(failed)), exceptions_(std::uncaught_exceptions())
    {}
    ~TRetryOnFailure()
    {
        if (std::uncaught_exceptions() > exceptions_)
            failed_();
    }
    // A copy would run the action a second time.
    TRetryOnFailure(const TRetryOnFailure&) = delete;
    TRetryOnFailure& operator=(const TRetryOnFailure&) = delete;

private:
    std::function<void()> failed_;
    int exceptions_;
};

// Whole seconds from 0 to below - 1, given in days; `below` has to be at least 1.
double RandomSeconds(int below)
{
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, below - 1)(random) * kSecond;
}

}  // namespace

// Writes a measured length back to the row the element came from, found by path and name without
// regard to case. True means that a row was changed; a length under one second or a kind without a
// table here returns false before any query.
bool AddInUpdateBase(const TMediaFileRec& element, const std::string& folder)
{
    if (element.Mix.Length < 1)
        return false;
    int table = -1;
    const char* column = "FTime";
    switch (element.Kind) {
        case etBeginBlock:
            table = kAdvStartsTable;
            break;
        case etFinishBlock:
            table = kAdvEndsTable;
            break;
        case etInfoRoll:
            table = kInfoRollsTable;
            break;
        case etJingle:
            table = kJinglesTable;
            break;
        case etUnderlay:
            table = kUnderlaysTable;
            break;
        case etAddition:
            table = kAdvAddsTable;
            break;
        case etAdvRoll:
            table = kAdvRollTable;
            // Advertising rolls keep their length in another column than the other kinds.
            column = "FSize";
            break;
        case etAddSong:
            table = kBaseSongTable;
            break;
        default:
            return false;
    }
    // The stored path is the element's path with the kind's folder taken off.
    std::string path(element.Path.view());
    std::string base = folder;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();
    if (!base.empty() && path.size() > base.size() &&
        UpperText(path.substr(0, base.size())) == UpperText(base))
        path = path.substr(base.size());
    try {
        TQuery q;
        q.SQL.Add("UPDATE " + Table(table) + " SET " + column +
                  " = :L WHERE UPPER(FPath) = UPPER(:P) AND UPPER(FName) = UPPER(:N)");
        // Element lengths are in seconds, the column is in days: 30 seconds are stored as 30 /
        // 86400.
        q.ParamByName("L").SetAsDateTime(element.Mix.Length / 86400.0);
        q.ParamByName("P").SetAsString(path);
        q.ParamByName("N").SetAsString(std::string(element.Title.view()));
        q.ExecSQL();
        return q.RowsAffected() > 0;
    } catch (const std::exception&) {
        // A row that cannot be located or written keeps its length.
        return false;
    }
}

TAdvScheduler::TAdvScheduler(TOnAirHost& host, TAirBlockQueue& queue, TBlockFillUp& fill,
                             TGroupQueues& groups)
    : host_(host), queue_(queue), fill_(fill), groups_(groups)
{
    // Defaults let these two be called without a check, unlike Hands and FileDuration, which are
    // tested before use. The clock type 1 given here lets the position-only settings take effect.
    ClockType = [] { return 1; };
    Alarm = [](const std::string&) {};
}

// Both blocks are created here because later steps dereference them unchecked; the steps that move
// a block into the queue put a new one in its place. With Search set, the first Tick looks for
// slots from now on.
void TAdvScheduler::Init()
{
    const double now = CurrentClock().NowDateTime();
    Adv = TAdvSchedule{};
    Info = TInfoSchedule{};
    Adv.Block = NewAirBlock(abAdvert, "", "");
    Info.Request.Block = NewAirBlock(abInfo, "", "");
    Adv.Base = Info.Base = now;
    Adv.Search = Info.Search = true;
    busy_ = false;
}

void TAdvScheduler::Drop(const std::string& why)
{
    host_.ReportTextEvent(kReportDropped, why);
    Alarm(why);
}

// Preparation comes before the search, so a block found in one tick is composed in a later one.
// Until then its Prepare flag keeps GetAdvBlock and GetInfoBlock from queueing it, even if it is
// already due.
void TAdvScheduler::Tick()
{
    // The steps call out to the host and to callbacks; a Tick entered from one of them returns at
    // once instead of working on half-changed state.
    if (busy_)
        return;
    busy_ = true;
    try {
        const double now = CurrentClock().NowDateTime();
        // The retry time is shared, so a failed composition of either block holds back both for a
        // second.
        if (Adv.Prepare && now >= prepareRetry_)
            ReadStep(sbAdvert, rsPrepare, [this] { PrepareAdvBlock(); });
        if (Info.Prepare && now >= prepareRetry_)
            ReadStep(sbInfo, rsPrepare, [this] { PrepareInfoBlock(); });
        // The search sets a new Recheck time itself, so one passed time leads to one search.
        if (now > Adv.Recheck)
            Adv.Search = true;
        if (now > Info.Recheck)
            Info.Search = true;
        if (Adv.Search)
            ReadStep(sbAdvert, rsSearch, [this] { GetNextAdvBlock(); });
        if (Info.Search)
            ReadStep(sbInfo, rsSearch, [this] { GetNextInfoBlock(); });
        if (Info.Request.BlockTime > 0 && now >= Info.Request.BlockTime)
            GetInfoBlock();
        if (Adv.InsertTime > 0 && now >= Adv.InsertTime)
            GetAdvBlock();
        if (Adv.Measuring || Info.Measuring)
            Retime();
        CountDown(now);
        // Reached only when no exception got this far, so the alarm can sound again after a tick
        // that ran through.
        failing_ = false;
    } catch (const std::exception& error) {
        // A run of failures is told once.
        if (!failing_)
            Alarm("Рекламные блоки: " + FailureText(error));
        failing_ = true;
    }
    busy_ = false;
}

// Advertising and minilists go through separate readers, so the read state of one does not mix
// with that of the other.
void TAdvScheduler::ReadStep(TScheduledBlock block, TReadStep step,
                             const std::function<void()>& run)
{
    // The step itself sets when it is made again.
    const bool advert = block == sbAdvert;
    (advert ? advReading_ : infoReading_)
        .Read(step, advert ? "Рекламный блок не читается" : "Миниплейлист по времени не читается",
              run, CurrentClock().TickMs());
}

// Gives the hand panel the state of both blocks and sends a remote value when the panel's
// CountDown returns true. Without a panel nothing is done.
void TAdvScheduler::CountDown(double now)
{
    if (!Hands)
        return;
    const TOnAirSettings& settings = host_.Settings();
    THandCountDown adv;
    adv.Insert = Adv.InsertTime;
    adv.BlockTime = Adv.BlockTime;
    adv.Empty = !Adv.Block || Adv.Block->Elements.empty();
    adv.Measuring = Adv.Measuring;
    adv.DelaySeconds = settings.DelayHoldAdv;
    adv.Now = now;
    if (Hands->CountDown(hbAdvert, adv))
        host_.SetRemoteValue("SA", std::to_string((*Hands)[hbAdvert].Number));
    THandCountDown info;
    // The name is cleared once a minilist is queued or given up, and an insert time of 0 then
    // stands for none waiting.
    info.Insert = Info.Request.Name.empty() ? 0 : Info.Request.BlockTime;
    info.BlockTime = Info.Request.BlockTime;
    info.Empty = !Info.Request.Block || Info.Request.Block->Elements.empty();
    info.Measuring = Info.Measuring;
    info.DelaySeconds = settings.DelayHoldInfo;
    info.Now = now;
    if (Hands->CountDown(hbInfo, info))
        host_.SetRemoteValue("SM", std::to_string((*Hands)[hbInfo].Number));
}

// Measures one element per call, so that a long block does not hold up a tick. Advertising goes
// first; the minilist's turn comes when that is done.
void TAdvScheduler::Retime()
{
    const bool advert = Adv.Measuring;
    TAirBlock* block = advert ? Adv.Block.get() : Info.Request.Block.get();
    int& index = advert ? Adv.MeasureIndex : Info.MeasureIndex;
    bool& measuring = advert ? Adv.Measuring : Info.Measuring;
    // Also ends the measuring of a block that was queued meanwhile, since an empty one has taken
    // its place.
    if (!block || size_t(index) >= block->Elements.size()) {
        measuring = false;
        (advert ? Adv.View : Info.View) = true;
        return;
    }
    TMediaFileRec& element = block->Elements[size_t(index++)];
    if (element.Kind != etCommand && FileDuration) {
        const double seconds = FileDuration(std::string(element.Path.view()));
        // Differences up to 0.1 second are left alone: 30.05 against a stored 30 changes nothing,
        // 30.5 is taken over and written to the table.
        if (seconds > 0 && std::fabs(seconds - element.Mix.Length) > 0.1) {
            element.Mix.Length = float(seconds);
            AddInUpdateBase(element, fill_.Folder ? fill_.Folder(element.Kind) : std::string());
        }
    }
    if (size_t(index) >= block->Elements.size()) {
        measuring = false;
        (advert ? Adv.View : Info.View) = true;
    }
}

// Base 0 makes the next search start from the new clock time. Clearing InsertTime keeps the
// advertising block from being queued by a time worked out on the old clock.
void TAdvScheduler::TimeChange()
{
    const double now = CurrentClock().NowDateTime();
    Adv.Base = 0;
    Adv.Recheck = now;
    Adv.InsertTime = 0;
    Adv.Search = true;
    Info.Base = 0;
    Info.Recheck = now;
    Info.Search = true;
}

// The special mode affects both the template chosen and what is denied, so both timetables are
// searched again from the present.
void TAdvScheduler::ChangeExclusion()
{
    Adv.Base = 0;
    AdvNeedUpdate();
    Info.Base = 0;
    Info.Recheck = CurrentClock().NowDateTime();
}

void TAdvScheduler::AdvNeedUpdate()
{
    const double now = CurrentClock().NowDateTime();
    // A block already due but waiting for its mark or held by the panel is left alone, because a
    // new search would replace its times.
    if (Adv.InsertTime <= 0 || Adv.InsertTime > now)
        Adv.Recheck = now;
}

void TAdvScheduler::NoteElementStarted()
{
    const double now = CurrentClock().NowDateTime();
    // Brings the next search forward but does not put it off; the two searches are set five
    // seconds apart.
    Adv.Recheck = std::min(Adv.Recheck, now + 5 * kSecond);
    Info.Recheck = std::min(Info.Recheck, now + 10 * kSecond);
}

// Finds the earliest weekly slot at or after Base and loads its template. Setting Prepare on each
// search that is not denied means the block is composed anew, with the tables as they are by then.
void TAdvScheduler::GetNextAdvBlock()
{
    const double now = CurrentClock().NowDateTime();
    Adv.Search = false;
    Adv.Recheck = now + 15 * kMinute + RandomSeconds(15);
    if (Adv.Base < 1)
        Adv.Base = now;
    // InsertTime is still that of the previous search here. At 12:00:00 with an insertion due at
    // 12:10:00, the next search is set to 12:09:45 instead of about 12:15.
    if (Adv.InsertTime > 0 && Adv.InsertTime - 15 * kSecond > now &&
        Adv.InsertTime - 15 * kSecond < Adv.Recheck)
        Adv.Recheck = Adv.InsertTime - 15 * kSecond;
    const int mode = host_.SpecialMode();
    const double monday = std::floor(Adv.Base) - DayOfWeekMon0(Adv.Base);
    double best = kNoBlockTime;
    std::string bestShape;
    // A search that fails on a table is made again a second later.
    const TRetryOnFailure retry([this, now] { Adv.Recheck = now + kTableRetry; });
    // A special mode's template replaces the row's own when it exists; each name is looked
    // up once a search.
    std::map<std::string, bool> templateExists;
    for (const TGridRow& row : GridRows(mode)) {
        const std::string* shape = &row.Shape;
        if (!row.ModeShape.empty()) {
            auto [known, fresh] = templateExists.try_emplace(row.ModeShape, false);
            if (fresh) {
                TAdvTemplate probe;
                known->second = ReadAdvTemplate(row.ModeShape, probe);
            }
            if (known->second)
                shape = &row.ModeShape;
        }
        // The slot is placed in the week of Base and moved on by whole weeks if it lies behind.
        // With Base on Wednesday 10:00, a Wednesday 12:00 row falls today and a Monday 09:00 row
        // falls on next Monday. Of rows with equal time the first one read wins.
        double time = monday + row.Day + row.Time;
        while (time < Adv.Base)
            time += 7;
        if (time < best) {
            best = time;
            bestShape = *shape;
        }
    }
    std::string message;
    Adv.Found = best < kNoBlockTime && ReadAdvTemplate(bestShape, Adv.Template);
    if (best < kNoBlockTime && !Adv.Found)
        message = bestShape.empty() ? "Нет шаблона рекламного блока"
                                    : "Нет шаблона рекламного блока \"" + bestShape + "\"";
    // When the template is not found its Preload is 0, so the insert time equals the block time; 0
    // stands for no slot at all.
    Adv.InsertTime = best < kNoBlockTime ? best - Adv.Template.Preload : 0;
    Adv.BlockTime = best;
    Adv.View = true;
    Adv.Denied = false;
    if (!message.empty()) {
        Adv.Template.Wait = 5 * kMinute;
        AdvLabel = message;
        Alarm(message);
    } else if (best < kNoBlockTime) {
        if (ExclusionDenies(Adv.Template.Denied, mode)) {
            AdvLabel = "Блок " + FormatDateTime("dd.mm hh:nn", best) + " запрещён";
            Adv.Denied = true;
        } else {
            AdvLabel = "Рекламный блок " + FormatDateTime("dd.mm hh:nn", best) + ": вставка " +
                       FormatDateTime("hh:nn:ss", Adv.InsertTime) + " .. " +
                       FormatDateTime("hh:nn:ss", Adv.InsertTime + Adv.Template.Wait);
        }
    }
    Adv.Prepare = !Adv.Denied;
    // The times stay set for a denied block: when it falls due, GetAdvBlock finds it empty, queues
    // nothing and moves Base past the slot.
    if (Adv.Denied)
        Adv.Block->Elements.clear();
}

// Returns the cached rows while both the table's snapshot and the mode are unchanged. The
// reference points to a member that the next reading refills, so it must not be kept across calls.
const std::vector<TAdvScheduler::TGridRow>& TAdvScheduler::GridRows(int mode)
{
    const bool special = mode >= 1 && mode <= 5;
    if (!special)
        mode = 0;
    // Taken before the rows are read: a change while they are read shows as another picture
    // at the next search, which reads them again.
    std::shared_ptr<const void> source =
        SqlSession::Current().SharedTable(ResolveTablePath(GetTablePath(kAdvNetTable)))->Snapshot();
    if (source == gridSource_ && mode == gridMode_)
        return grid_;
    // Dropped before reading: if the query throws halfway, no source is recorded and the partial
    // rows are not taken for complete ones.
    gridSource_.reset();
    grid_.clear();
    TQuery q;
    // Only the columns the search needs.
    q.SQL.Add(std::string("SELECT FDayOfWeek, FTime, FAdvShape") + (special ? ", *" : "") +
              " FROM " + Table(kAdvNetTable));
    q.Open();
    const std::string modeColumn = "FAdvShEx" + std::to_string(mode);
    for (; !q.Eof(); q.Next()) {
        const int day = q.Fields(0).AsInteger();
        if (day < 0 || day > 6)
            continue;
        grid_.push_back({day, q.Fields(1).AsDateTime(), q.Fields(2).AsString(),
                         special ? q.StringOr(modeColumn.c_str()) : std::string()});
    }
    gridSource_ = std::move(source);
    gridMode_ = mode;
    return grid_;
}

void TAdvScheduler::PrepareAdvBlock()
{
    Adv.Prepare = false;
    // Without a slot the block is left new and empty, which also stops a measuring still running.
    Adv.Block = NewAirBlock(abAdvert, "", "");
    if (Adv.BlockTime >= kNoBlockTime)
        return;
    std::vector<std::string> dropped;
    TCompositionContext context{groups_, host_.SpecialMode(), &dropped};
    {
        // A block that cannot be composed now (a table another workplace holds) is composed
        // again a second later, from the start.
        const TRetryOnFailure retry([this] {
            Adv.Block = NewAirBlock(abAdvert, "", "");
            Adv.Prepare = true;
            prepareRetry_ = CurrentClock().NowDateTime() + kTableRetry;
        });
        // Inside the retry's scope on purpose, while the reports below are outside: a failed
        // attempt leaves its list of dropped items unreported, so repeated attempts do not repeat
        // the alarms.
        ComposeAdvBlock(Adv.Template, Adv.BlockTime, context, fill_, *Adv.Block, Adv.Spots);
    }
    const std::string name = FormatDateTime("hh:nn dd.mm.yy", Adv.BlockTime);
    for (const std::string& why : dropped)
        Drop("Рекламный блок " + name + ": " + why);
    Adv.View = true;
    Adv.Measuring = FileDuration && !Adv.Block->Elements.empty();
    Adv.MeasureIndex = 0;
}

// Index of the first command block whose first element has the mark as its path, or -1 when there
// is none.
int TAdvScheduler::PositionMark(const std::string& mark) const
{
    for (size_t i = 0; i < queue_.Queue.size(); ++i) {
        const TAirBlock& block = *queue_.Queue[i];
        if (block.KindByte() == abCommand && !block.Elements.empty() &&
            block.Elements.front().Path.str() == mark)
            return int(i);
    }
    return -1;
}

void TAdvScheduler::DropLeadingJingle()
{
    if (host_.Settings().DeleteJingle == 0 && !queue_.Queue.empty() &&
        queue_.Queue.front()->KindByte() == abJingle)
        queue_.DeleteQueuedBlock(0);
}

// Queues the block in one of two ways. Normally it gets a waiting time from the template; in
// position-only mode it replaces a mark in the queue. Unless it returns early to wait, it ends by
// moving on to the next slot, whether a block was queued or not.
void TAdvScheduler::GetAdvBlock()
{
    const double now = CurrentClock().NowDateTime();
    if (Adv.Prepare || now < Adv.InsertTime)
        return;
    TAirBlock& block = *Adv.Block;
    // A due block held by the on-air panel waits until the presenter releases it or the hold
    // runs out.
    if (Hands && Hands->Holds(hbAdvert) && (!block.Elements.empty() || Adv.Template.Always))
        return;
    const std::string name = FormatDateTime("hh:nn dd.mm.yy", Adv.BlockTime);
    int index = -1;
    bool giveUp = false;
    if (host_.Settings().AdvPositionOnly && ClockType() == 1) {
        // Without a mark the block waits until the insert time plus the template's Wait and is
        // then given up. A mark that is found is removed first, so that its index is free for the
        // block.
        index = PositionMark(kAdvMark);
        if (index < 0) {
            if (now < Adv.InsertTime + Adv.Template.Wait)
                return;
            giveUp = true;
            Drop("Рекламный блок " + name + " снят: в плейлисте нет метки рекламного блока");
        } else {
            queue_.DeleteQueuedBlock(index);
        }
    }
    if (!giveUp && !block.Elements.empty()) {
        if (index < 0) {
            DropLeadingJingle();
            block.WaitUntil = now + Adv.Template.Wait;
            block.SkipNotRecognised = Adv.Template.SkipNotRec;
            block.StopAir = Adv.Template.StopAir;
            block.Shape = Adv.Template.Shape;
            block.Deadline = 0;
            // With time control the block gets a deadline: queued at 11:59:30 with 30 seconds of
            // preload and a size of three minutes, it is 12:03:00. Otherwise it gets a length to
            // keep to.
            if (Adv.Template.ControlTime)
                block.Deadline = now + Adv.Template.Size + Adv.Template.Preload;
            else
                block.TargetLength = int32_t(std::llround(Adv.Template.Size * 86400000.0));
        } else {
            block.WaitUntil = 0;
            block.MayStartAtOnce = true;
            block.TargetLength = int32_t(std::llround(Adv.Template.Size * 86400000.0));
        }
        block.SendDrcp = Adv.Template.SRegion;
        block.Name = name;
        block.Kind = abAdvert;
        // Done here and not at composition, because a block may be composed several times before
        // it is queued.
        for (const TMediaFileRec& element : block.Elements)
            groups_.MarkGroupItemUsed(element);
        // The local reference `block` points into the object moved away here and is not to be used
        // after this line.
        queue_.InsertAirBlock(std::move(Adv.Block), index);
    } else if (!giveUp && Adv.BlockTime < kNoBlockTime && Adv.Found && !Adv.Denied) {
        Drop("Рекламный блок " + name + " пуст: нет роликов для эфира");
    }
    if (Hands)
        Hands->BlockInserted(hbAdvert);
    Adv.Block = NewAirBlock(abAdvert, "", "");
    Adv.Recheck = now + 500 * kMs;
    // One second past the slot, so that the next search does not find the same row again.
    Adv.Base = Adv.BlockTime + kSecond;
    Adv.InsertTime = 0;
    Adv.Search = true;
}

// Clears the whole timetable but keeps Recheck and Base, which the search has just set.
void TAdvScheduler::NoInfoBlock()
{
    const double recheck = Info.Recheck;
    const double base = Info.Base;
    Info = TInfoSchedule{};
    Info.Recheck = recheck;
    Info.Base = base;
    Info.Request.Block = NewAirBlock(abInfo, "", "");
    Info.View = true;
    InfoLabel = "Нет миниплейлистов по времени";
}

// Looks through weekly and dated entries for the earliest one from Base on, then fills the request
// from that minilist's parameters. Validity is tested at the due time, not at the present.
void TAdvScheduler::GetNextInfoBlock()
{
    const double now = CurrentClock().NowDateTime();
    Info.Search = false;
    Info.Recheck = now + 20 * kMinute + RandomSeconds(15);
    if (Info.Base < 1)
        Info.Base = now;
    const double base = Info.Base;
    const double monday = std::floor(base) - DayOfWeekMon0(base);
    const double baseInWeek = DayOfWeekMon0(base) + (base - std::floor(base));
    double best = kNoBlockTime;
    std::string name;
    // A search that fails on a table is made again a second later, the request kept.
    const TRetryOnFailure retry([this, now] { Info.Recheck = now + kTableRetry; });
    TQuery q;
    q.SQL.Add("SELECT b.FDayOfWeek, b.FTime, b.FDate, b.FName, p.FStartDate, p.FEndDate FROM " +
              Table(kBlocksTable) + " b JOIN " + Table(kBlockParmTable) +
              " p ON b.FName = p.FName");
    {
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const int day = q.Fields(0).AsInteger();
            const double time = q.Fields(1).AsDateTime();
            double due = 0;
            // Days 0 to 6 are weekly entries; a higher number means the entry carries its own
            // date, and once past it is not repeated.
            if (day > 6) {
                due = std::floor(q.Fields(2).AsDateTime()) + time;
                if (due < base)
                    continue;
            } else {
                due = monday + day + time;
                // The millisecond of slack keeps an entry exactly at Base from slipping a week
                // through rounding. With Base on Wednesday 10:00 (2.4167), an entry at 2.375 moves
                // to next week and one at 2.5 stays.
                if (day + time < baseInWeek - kMs)
                    due += 7;
            }
            double end = q.Fields(5).AsDateTime();
            if (end < kNoEndBefore)
                end = EncodeDate(2099, 12, 31);
            // The end date is a whole day on air.
            if (q.Fields(4).AsDateTime() > due || std::floor(end) + 1 <= due)
                continue;
            if (due < best) {
                best = due;
                name = q.Fields(3).AsString();
            }
        }
    }
    if (best >= kNoBlockTime) {
        NoInfoBlock();
        return;
    }
    TMinilistRequest& request = Info.Request;
    request.Name = name;
    TQuery p;
    p.SQL.Add("SELECT * FROM " + Table(kBlockParmTable) + " WHERE FName = :N");
    p.ParamByName("N").SetAsString(name);
    p.Open();
    request.AddShape = p.StringOr("FAddShape");
    request.Length = p.FieldByName("FSize").AsDateTime();
    request.Denied = p.FieldByName("FDenied").AsInteger();
    request.End2 = p.StringOr("FEnd2");
    request.Type = p.FieldByName("FTypeBlock").AsInteger();
    Info.SkipNotRec = p.BooleanOr("FSkipNotRec");
    Info.StopAir = p.BooleanOr("FStopAir");
    request.ControlTime = p.BooleanOr("FControlTime");
    request.Wait = 0;
    TQuery w;
    w.SQL.Add("SELECT FTime, FWaitTime FROM " + Table(kBlocksTimeTable));
    w.Open();
    // The waiting time is looked up by time of day, compared within half a millisecond since day
    // fractions may differ in their last digits. Without a match it stays 0, which
    // PrepareInfoBlock handles.
    const double timeOfDay = best - std::floor(best);
    for (; !w.Eof(); w.Next())
        if (std::fabs(w.Fields(0).AsDateTime() - timeOfDay) < kMs / 2)
            request.Wait = w.Fields(1).AsDateTime();
    const double modeEnd = host_.SpecialModeEnd();
    // A denial does not count in this check if the mode's end is known and not later than the
    // slot: with an end at 14:00, a denied minilist at 14:30 passes and one at 13:30 does not.
    if (!ExclusionDenies(request.Denied, host_.SpecialMode()) || (modeEnd > 0 && best >= modeEnd)) {
        InfoLabel = "Минилист " + FormatDateTime("dd.mm hh:nn:ss", best) + " .. " +
                    FormatDateTime("hh:nn:ss", best + request.Wait);
        Info.Denied = false;
        request.BlockTime = best;
        Info.Prepare = Info.View = true;
    } else {
        InfoLabel = "Минилист " + FormatDateTime("dd.mm hh:nn:ss", best) + " запрещён";
        request.BlockTime = best;
        // Searches again just after the denied slot instead of waiting out the full interval.
        if (Info.Recheck > best)
            Info.Recheck = best + 100 * kMs;
        Info.Denied = true;
        Info.Prepare = false;
        request.Block->Elements.clear();
        Info.View = true;
    }
}

void TAdvScheduler::PrepareInfoBlock()
{
    Info.Prepare = false;
    TMinilistRequest& request = Info.Request;
    std::vector<std::string> dropped;
    TCompositionContext context{groups_, host_.SpecialMode(), &dropped};
    const std::string name = request.Name;
    bool loaded = false;
    {
        const TRetryOnFailure retry([this] {
            Info.Prepare = true;
            prepareRetry_ = CurrentClock().NowDateTime() + kTableRetry;
        });
        loaded = LoadMinilist(request, false, request.BlockTime, context, &fill_);
    }
    for (const std::string& why : dropped)
        Drop("Минилист \"" + name + "\": " + why);
    if (!loaded)
        Drop("Минилист \"" + name +
             "\" не загружен: его нет, срок истёк, ещё не действует или запрещён");
    Info.View = true;
    Info.Measuring = FileDuration && request.Block && !request.Block->Elements.empty();
    Info.MeasureIndex = 0;
    // A zero wait becomes a window of 100 ms around the slot: 12:00:00.000 turns into
    // 11:59:59.950. Each search sets both values afresh, and the wait is no longer zero
    // afterwards, so composing again does not shift the time twice.
    if (request.Wait == 0) {
        request.Wait = 100 * kMs;
        request.BlockTime -= 50 * kMs;
    }
}

// Called once the minilist's time has come. It returns without change while there is no request,
// while the block is still to be composed or while the panel holds a block with elements.
void TAdvScheduler::GetInfoBlock()
{
    TMinilistRequest& request = Info.Request;
    if (request.Name.empty() || Info.Prepare)
        return;
    if (Hands && Hands->Holds(hbInfo) && !request.Block->Elements.empty())
        return;
    const double now = CurrentClock().NowDateTime();
    // Closes the current request and starts the next search. An empty reason makes no report,
    // which also serves after a successful insertion. Base goes half a second past the block time,
    // enough to clear the slot even after the shift of 50 ms.
    auto giveUp = [&](const std::string& why) {
        if (!why.empty())
            Drop("Минилист \"" + request.Name + "\" снят: " + why);
        Info.Base = request.BlockTime + 500 * kMs;
        Info.Search = true;
        request.Name.clear();
        Info.Recheck = now + 500 * kMs;
    };
    TAirBlock& block = *request.Block;
    int index = -1;
    if (host_.Settings().InfoPositionOnly && ClockType() == 1 && request.Type != 5) {
        index = PositionMark(kInfoMark);
        if (index < 0) {
            if (now >= request.BlockTime + request.Wait)
                giveUp("в плейлисте нет метки минилиста");
            return;
        }
        queue_.DeleteQueuedBlock(index);
    }
    if (block.Elements.empty()) {
        // A denied minilist was emptied on purpose by the search, so no report is made for it.
        giveUp(Info.Denied ? "" : "нет элементов");
        return;
    }
    if (index < 0) {
        if (request.Type == 1 && ClockType() == 0) {
            giveUp("ретрансляция");
            return;
        }
        DropLeadingJingle();
        block.WaitUntil = now + request.Wait;
        // A wait that was zero is 100 ms by now, so such a minilist may start at once; with a wait
        // of a minute it may not.
        block.MayStartAtOnce = request.Wait < 10 * kSecond;
        if (request.ControlTime)
            block.Deadline = now + request.Length;
        else
            block.TargetLength = int32_t(std::llround(request.Length * 86400000.0));
    } else {
        block.WaitUntil = 0;
        block.MayStartAtOnce = true;
        block.TargetLength = int32_t(std::llround(request.Length * 86400000.0));
    }
    block.SkipNotRecognised = Info.SkipNotRec;
    block.StopAir = Info.StopAir;
    int number = 0;
    for (TMediaFileRec& element : block.Elements) {
        groups_.MarkGroupItemUsed(element);
        // Advertising rolls in a minilist get the same descriptive fields as those in an
        // advertising block, except that Album holds the minilist's name in place of the order.
        if (element.Kind == etAdvRoll) {
            element.Album = request.Name;
            element.Style = FormatDateTime("dd.mm.yyyy", request.BlockTime);
            element.Sex = FormatDateTime("hh:nn:ss", request.BlockTime);
            element.Language = std::to_string(++number);
        }
    }
    block.Name = request.Name;
    block.Kind = abInfo;
    queue_.InsertAirBlock(std::move(request.Block), index);
    request.Block = NewAirBlock(abInfo, request.Name, "");
    giveUp("");
    // Comes after giveUp, which works out the new Base from this time.
    request.BlockTime = 0;
    if (Hands)
        Hands->BlockInserted(hbInfo);
}
