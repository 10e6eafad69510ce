#pragma once

// The advertising and information block scheduler: finds the next advertising block of the
// grid and the next minilist by time, has each composed ahead of its air time, and at its
// moment puts it into the on-air queue. Ticked every 100 ms; a failure inside a tick is
// reported and the next tick goes on. A search or composition that cannot read its tables (held
// by another workplace, damaged) is made again a second later, and the advertising page says
// why meanwhile. What is left out of a block or given up is written to the report as a text
// event with its reason, so the air goes on and staff can see why.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "studio/onair/AdvComposition.h"
#include "studio/onair/AirBlocks.h"
#include "studio/onair/HandButtons.h"
#include "studio/shell/PageReading.h"

class TOnAirHost;
class TBlockFillUp;
class TGroupQueues;

// 31.12.2099: no block ahead.
inline constexpr double kNoBlockTime = 73050;

struct TAdvSchedule {
    double Recheck = 0;
    double InsertTime = 0;  // block time − preload; 0 nothing pending
    double BlockTime = kNoBlockTime;
    double Base = 0;  // searches look at or after this time; 0 now
    bool View = false, Search = false, Prepare = false, Spots = false, Denied = false;
    bool Found = false;  // the block's template exists
    bool Measuring = false;
    int MeasureIndex = 0;
    TAdvTemplate Template;
    TAirBlockPtr Block;
};

struct TInfoSchedule {
    TMinilistRequest Request;
    double Recheck = 0;
    double Base = 0;
    bool View = false, Search = false, Prepare = false, Denied = false;
    bool SkipNotRec = false, StopAir = false;
    bool Measuring = false;
    int MeasureIndex = 0;
};

// Writes the element's measured length back into its kind's table (the row of its stored path
// and title, letter case aside); lengths under a second and kinds without a table are left.
// True when a row took it.
bool AddInUpdateBase(const TMediaFileRec& element, const std::string& folder);

class TAdvScheduler {
public:
    TAdvScheduler(TOnAirHost& host, TAirBlockQueue& queue, TBlockFillUp& fill,
                  TGroupQueues& groups);

    // The current hour's clock type (1 own broadcast, 0 relay); own broadcast without it.
    std::function<int()> ClockType;
    std::function<void(const std::string& text)> Alarm;
    // A file's real length in seconds (below 0 when it cannot be read): each prepared element
    // is measured once, and a stored length that is off by more than 0.1 s is written back.
    std::function<double(const std::string& path)> FileDuration;
    // The on-air panel's block buttons: a due block waits while its button holds it.
    THandButtons* Hands = nullptr;

    void Init();
    // One 100 ms step.
    void Tick();
    // The system clock jumped by two minutes or more: both searches start again from now.
    void TimeChange();
    // The special mode changed: both searches start again from now.
    void ChangeExclusion();
    // Asks for an early search (a click on a grid).
    void AdvNeedUpdate();
    // An element started on air: the searches run again within seconds.
    void NoteElementStarted();
    // The block buttons' count-downs to the next advertising and information block.
    void CountDown(double now);
    // Measures one prepared element (the advertising block's first).
    void Retime();

    void GetNextAdvBlock();
    void PrepareAdvBlock();
    void GetAdvBlock();
    void GetNextInfoBlock();
    void PrepareInfoBlock();
    void GetInfoBlock();

    TAdvSchedule Adv;
    TInfoSchedule Info;
    std::string AdvLabel;
    std::string InfoLabel;
    // How the advertising block's and the information block's searches and compositions read
    // their tables: what the page says while one cannot.
    const TPageReading& AdvReading() const { return advReading_; }
    const TPageReading& InfoReading() const { return infoReading_; }

private:
    // The blocks the scheduler prepares, and their steps that read tables, each made again
    // when it failed.
    enum TScheduledBlock { sbAdvert, sbInfo };
    enum TReadStep : int { rsSearch, rsPrepare };
    // Runs a step of the block through the block's reading.
    void ReadStep(TScheduledBlock block, TReadStep step, const std::function<void()>& run);
    // The index of the first queued command block whose first element's path is the mark; −1.
    int PositionMark(const std::string& mark) const;
    void Drop(const std::string& why);
    void NoInfoBlock();
    void DropLeadingJingle();

    // One row of the advertising grid: its weekday (0 Monday), time of day and template, and
    // the template it names for the special mode it was read under.
    struct TGridRow {
        int Day = 0;
        double Time = 0;
        std::string Shape;
        std::string ModeShape;
    };
    // The grid rows, read again only when the table changed since (another picture of its
    // records) or the special mode is another.
    const std::vector<TGridRow>& GridRows(int mode);

    TOnAirHost& host_;
    TAirBlockQueue& queue_;
    TBlockFillUp& fill_;
    TGroupQueues& groups_;
    bool busy_ = false;
    // A failed preparation is made again at this time; the last tick failed beyond the
    // readings.
    double prepareRetry_ = 0;
    bool failing_ = false;
    TPageReading advReading_{"Рекламный блок"};
    TPageReading infoReading_{"Миниплейлист по времени"};
    std::vector<TGridRow> grid_;
    std::shared_ptr<const void> gridSource_;
    int gridMode_ = -1;
};
