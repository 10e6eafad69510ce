#pragma once

// The hour playlist's logic: at each new hour it turns the hour's rows of PlayList into blocks
// of the on-air queue, falling back to the special-mode list, the standby list or an empty
// hand list; it writes the unplayed rest of the running hour back; it reads the coming hour
// for display; and on every tick it lets timed blocks break into the programme.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shared/media/MediaFileRec.h"
#include "studio/shell/StudioTableWaits.h"

class TAirBlockQueue;
struct TAirBlock;
class THourClock;
class TOnAirHost;
class TZMPlayer;
struct THourRecord;
struct TOnAirSettings;

// True when a full stored path lies inside one of the station's media folders (music,
// jingles, beds, voice tracks): it begins with the folder and a backslash and climbs out of
// it nowhere (letter case and the kind of slash do not matter), and the file on disk, once
// every link is followed, is still inside one of them.
bool PathInMediaFolders(const std::string& path, const TOnAirSettings& settings);
// Whether an element from a table row, a message or a panel may go on air: a command element
// names a command, any other lies inside the media folders.
bool ElementPathAllowed(const TMediaFileRec& element, const TOnAirSettings& settings);

// Cuts the folder off the front of the path when the path begins with it (letter case
// ignored); any other path is returned unchanged.
std::string CutMediaFolder(const std::string& path, const std::string& folder);

class THourPlaylist {
public:
    THourPlaylist(TOnAirHost& host, TAirBlockQueue& queue, THourClock& clock, TZMPlayer* player);

    // Where the last loading came from.
    std::string SourceCaption;
    // The view rebuilds itself from the model.
    std::function<void()> OnViewChanged;
    // The view's own share of every tick (count-downs, blinking).
    std::function<void()> OnTick;
    // The hour's run-info block: the named minilist loaded for air now (none when it cannot
    // be loaded), and the relay detector's block state (0 while the relay is on air).
    std::function<std::unique_ptr<TAirBlock>(const std::string& name)> RunInfoBlock;
    std::function<int()> RelayBlockState;

    TAirBlockQueue& Queue() { return queue_; }
    THourClock& Clock() { return clock_; }
    TOnAirHost& Host() { return host_; }
    TZMPlayer* Player() { return player_; }

    // A new hour: its list is loaded. When the list cannot be read (the table locked by
    // another workplace, damaged or missing), a stand-in fills the air: the hour's rows as read
    // ahead for the band, once, then the standby list as last read, again and again while any
    // of its files plays; the list is read again every second (and at once when the air runs
    // dry), and once it is read it takes the place of the stand-in from the next element on,
    // without the songs the hour has played already.
    void RunNewClock(bool loadExtras);
    // Puts the current hour's run-info block on the air (once: the hour's name is cleared).
    void LoadPieses();
    void PlayListLoader(bool resetTried);
    // Appends one block per row of the current hour on that date; the number of rows read.
    int ReadBroadPlayList(double date);
    // The hour's list could not be read when it was last tried.
    bool HourListUnread() const { return unread_; }
    // Fills the next-hour list; the rows are kept, for the hour's air should its list be
    // unreadable when the hour comes. A reading that fails keeps what was read of the same hour
    // before and shows nothing of another hour's.
    void ReadNextHour(const THourRecord& record);
    void ResortDuty(size_t from);
    void ClearPlayList();
    void ClearPlayListAddes();
    // Writes the unplayed rest of the running hour back, when its list came from the hour's
    // own rows and these are still the rows it loaded; the rows another workplace wrote since
    // (the office accepted the day) are never touched. Rows of days more than two days back
    // are deleted in the same statement, which a failure anywhere leaves undone. With nothing
    // of the hour's own to write, only those old days go, and only when the table lets them at
    // once: a held or damaged table then neither holds nor fails the caller.
    void SavePlayList();
    int DropInAphire(bool clearPending, bool includeJingles);
    void CheckBreakByTime();
    // The air ran dry: nothing plays and nothing is left to play (the on-air panel looks at
    // every tick). While the hour lasts, what its settings name for an empty list is queued once
    // each time the air runs dry (an accepted day, the chain's next list, the standby list again
    // once a round of it was heard; the list read again while it cannot be read), and once more
    // when that went without a sound; the work monitor is told once each time what plays
    // instead, or that the air stays silent and why, unless the relay is heard meanwhile.
    void PlayListIsFree(bool relayHeard = false);
    // An element started on air. An hour that had no rows of its own takes the day the office
    // accepted meanwhile from here on.
    void ElementStarted(const TMediaFileRec& element);
    // May the list go on with the element (none: the list ran dry)? May end the hour now.
    bool CheckNotAutoRunNextClock(const TMediaFileRec* element);
    void TryShiftFinishTimeSNH();
    // The playlist tick; its steps are the work monitor's control points "PlayList.Tick" and,
    // when the view is rebuilt, "PlayList.Upd".
    void TimerTick();
    // A special mode began or ended: blocks the mode denies leave; with the setting that drops
    // the list, the hour is saved (when leaving normal air), cleared and loaded again. A table
    // that fails the change (held by another workplace) has it tried again by the tick every
    // second until it is done; a new hour loaded meanwhile under the mode in force ends it.
    void ChangeExclusion();
    // A special mode's change waits for a table.
    bool ModeChangePending() const { return modeChange_.Failing(); }

    // The fill-up engine emptied a block's element list: a queued block goes, and the
    // caller's variable is emptied with it. A block the caller still holds itself stays.
    void OnCheckFreeBlk(TAirBlock*& block);
    // The relay frame switched over: a block intro at the head of the first queued block goes,
    // and its channel with it.
    void OnRemoveVlet();

    // One PlayList row as an element, the way the hour's loading maps it.
    static TMediaFileRec RowElement(class TDataSet& row, const TOnAirSettings& settings);

    // The hour's rows just read (queue blocks from `first` on) against its report rows: a
    // studio that ended without its orderly stop (a power cut, a kill) left the rest of the
    // hour unwritten, so the list still holds what it played. The hour's report rows are those
    // the hour played while on air, from its nominal start or from an earlier start (joined,
    // or started by hand in the hour before), after the last orderly stop that wrote this
    // hour back. Every block up to the last one with such a row leaves the queue; the element
    // that was on air when the studio ended counts as played, as its report row says, and is
    // not begun again. An hour left without a row is loaded as one that has none.
    void SkipPlayedBeforeRestart(size_t first);

private:
    enum TListSource { kNone, kNormal, kExcl, kDuty, kHand };
    // A standby row as last read, for the air when the table cannot be read.
    struct THeldRow {
        int Hour = 0;
        uint16_t Kind = 0;
        TMediaFileRec Element;
    };
    // What stands in for an hour's list that cannot be read.
    enum TStandIn { kNoStandIn, kReadAhead, kStandby };

    // Where the air stands since an element was last heard: the hour's settings not yet asked
    // for what fills it, what they named queued, or nothing more to queue until one is heard.
    enum TDryAir { kAirHeard, kDryFilled, kDryEmpty };

    bool AutoNextHourApplies() const;
    // The hour's settings load the standby list when the list is empty.
    bool DutyApplies() const;
    // What plays in place of the hour's own list, for the notices.
    std::string InsteadText(TListSource used) const;
    // An element was heard, or a new list loaded: the next dry air is told again.
    void AirHeard();
    void FillDryAir();
    void TellDryAir();
    // The fall-back chain; a table that fails ends it with its exception.
    TListSource LoadChain(bool resetTried);
    // The chain run so that a failure leaves nothing half read and fills the air; nullopt then.
    std::optional<TListSource> TryLoadChain(bool resetTried);
    // Appends one block per row of the current hour on that date; the rows' texts, as the
    // table held them, go to `rows` when given, sorted.
    int ReadHourRows(double date, std::vector<std::string>* rows);
    void DeleteOldDays();
    static uint16_t RowBlockKind(class TDataSet& row);
    // A block of one row's element, with a fresh element id.
    std::unique_ptr<TAirBlock> RowBlock(uint16_t kind, TMediaFileRec element);
    void AppendRowBlock(uint16_t kind, TMediaFileRec element);
    // Tells the air line and the work monitor; `airHint`, what the presenter can do, is for the
    // air line alone (the monitor's line has room for the fact only).
    void Tell(const TMonitorText& text, const std::string& airHint = {});
    std::string HourText() const;
    // The list's caption for the hour; a stand-in's says that the hour's list is unread.
    std::string HourCaption(const char* key, const char* fallback) const;
    std::string StandInCaption(const char* key, const char* fallback) const;
    // Why nothing stands in for the unread hour.
    std::string NoStandInText() const;
    void DropQueuedFrom(size_t first);
    bool IsStandIn(const TAirBlock& block) const;
    bool StandInQueued() const;
    // Removes the queued stand-in; the index where its first block stood, -1 when none was.
    int DropStandIn();
    // The blocks queued from `first` to before `end` stand in for the hour's own list.
    void MarkStandIn(size_t first, size_t end);
    // The blocks a loading read, from `before` to the queue's end, take the place of the
    // stand-in (the end when none is queued); a list read in the middle of the hour leaves out
    // the songs the hour has played already. An hour's own choice of the standby list goes on
    // with the standby fill queued already.
    void TakeListRead(size_t before, TListSource used, bool midHour);
    void LeaveOutHeardSongs(std::vector<std::unique_ptr<TAirBlock>>& blocks) const;
    void HoldStandbyList();
    bool ReadAheadServes() const;
    // Queues the next stand-in for the unread hour; which one, kNoStandIn when none.
    TStandIn QueueStandIn();
    void HourListUnreadable(const std::exception& reason);
    void HourListRead();
    void RetryHourList(bool now);
    // The hour had no rows of its own: the day the office accepted meanwhile is taken.
    void TakeAcceptedDay();
    // The special mode's change as far as a table lets it; true when it is done.
    bool ApplyModeChange();

    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    THourClock& clock_;
    TZMPlayer* player_;
    bool triedNormal_ = false;
    bool triedDuty_ = false;
    bool triedExcl_ = false;
    bool loading_ = false;
    bool busy_ = false;
    bool restartChecked_ = false;  // the first hour loaded after the start was checked
    int lastMode_ = 0;
    double hourStartedAt_ = 0;
    // Where the running hour's list came from, and the texts of the hour's own rows as they
    // were loaded (or last written back), sorted.
    TListSource hourSource_ = kNone;
    std::vector<std::string> loadedRows_;
    // The hour had no rows of its own when it was loaded, or a start found them all played
    // (their texts, sorted): these are no newly accepted day.
    bool awaitingDay_ = false;
    std::vector<std::string> usedUpRows_;
    TDryAir dryAir_ = kAirHeard;
    // The list the chain queued for the dry air.
    TListSource dryFill_ = kNone;
    bool dryFillTold_ = false;
    bool silenceTold_ = false;
    uint64_t dayCheckAtMs_ = 0;
    bool unread_ = false;
    uint64_t retryAtMs_ = 0;
    // The rows last read ahead of an hour, with their block kinds: kept until a good reading
    // replaces them, whatever reading failed meanwhile.
    struct TReadAhead {
        double Date = -1;
        int Hour = -1;
        std::vector<TMediaFileRec> Elements;
        std::vector<uint16_t> Kinds;
        bool Of(double date, int hour) const { return Date == date && Hour == hour; }
    };
    TReadAhead readAhead_;
    bool readAheadUsed_ = false;
    // The standby list as last read; whether any reading succeeded, whether the last did.
    std::vector<THeldRow> heldStandby_;
    bool standbyKnown_ = false;
    bool standbyFresh_ = false;
    uint64_t standbyRetryAtMs_ = 0;
    // The element ids of the blocks queued in place of the hour's own list.
    std::set<int16_t> standInIds_;
    TStandIn lastStandIn_ = kNoStandIn;
    bool standInHeard_ = false;
    bool standbyUnplayable_ = false;
    bool fillReported_ = false;
    // Failing while a special mode's change waits for a table.
    TRetryStep modeChange_{"Смена особого режима в плейлисте часа"};
};

// Where the callers built apart from the hour playlist find its two entry points: the block
// fill-up engine calls CheckFreeBlock with a block whose element list it emptied, the relay
// frame calls RemoveBlockIntro after it switched over. The studio sets them while its hour
// playlist lives; a caller that finds one empty has nothing to tell.
struct THourPlaylistEntryPoints {
    std::function<void(TAirBlock*& block)> CheckFreeBlock;
    std::function<void()> RemoveBlockIntro;
};
extern THourPlaylistEntryPoints HourPlaylistEntryPoints;
