#pragma once

// The weekly advertising grid (AdvNet): one row a block time of a weekday (0 Monday .. 6
// Sunday) with its colour, its normal-mode template and one template a special mode. Every
// change here is one atomic change of the tables it touches: a block moved with the spots
// placed in it (AdvBlock) either moves with all of them or not at all.
//
// Besides the rules of the grid (one block a weekday and time), a block must end by
// midnight and must not run into another block of its weekday: a block lasts its normal-mode
// template's length (none for a block without a known template).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "office/advertising/AdvShapes.h"

inline constexpr int AdvNetModes = 6;  // the normal mode and special modes 1..5
inline constexpr int32_t DayMs = 24 * 3600 * 1000;

struct TAdvNetRow {
    int32_t FTime = 0;  // ms of the day
    int32_t FColor = 0;
    // FAdvShape, then FAdvShEx1..FAdvShEx5; empty when not set.
    std::array<std::string, AdvNetModes> Shapes;

    bool operator==(const TAdvNetRow&) const = default;
};

// Called before each table's statement is committed (0 AdvNet, 1 AdvBlock); whatever it
// throws stops the change and every table keeps what it held.
using TBeforeCommit = std::function<void(size_t)>;

// The blocks of a weekday sorted by time (whole seconds); rows of other weekdays, those
// outside 0..6 included, never appear.
std::vector<TAdvNetRow> LoadAdvNetDay(int day);
// The distinct colours of the whole grid, highest first.
std::vector<int32_t> AdvNetColors();
// The distinct minutes of all block times (every row), ascending.
std::vector<int> AdvNetMinutes();

// Weekday (0 Monday) of a date.
int AdvWeekday(int64_t date);
// "hh:mm:ss" of ms of the day.
std::string DayTimeText(int32_t ms);

// Empty when the blocks of one weekday, as they would be, fit: none past midnight, none
// running into the next; else the message naming the first offending block. `checked` says
// which rows need the test (a row not checked is still a neighbour).
std::string DayProblem(int day, const std::vector<TAdvNetRow>& rows,
                       const std::vector<bool>& checked, const TAdvShapeList& shapes);

// Stores the edit panel's row (located by weekday and time): colour and templates. Empty on
// success, else the message; nothing is stored then.
std::string SaveAdvNetBlock(int day, const TAdvNetRow& row, const TAdvShapeList& shapes,
                            const TBeforeCommit& beforeCommit = {});
// Moves the block of the weekday at `from` to `to` (whole minutes) with the spots placed at
// that time on dates of that weekday. Empty on success, else the message.
std::string MoveAdvNetBlock(int day, int32_t from, int32_t to, const TAdvShapeList& shapes,
                            const TBeforeCommit& beforeCommit = {});
// Deletes the block unless spots are placed in it on a date of its weekday. Empty on
// success, else the message.
std::string DeleteAdvNetBlock(int day, int32_t time);
// Gives every block at that time (all weekdays) the colour.
void RecolorAdvNetTime(int32_t time, int32_t color);

// Bulk creation of blocks: one block at `Minute`:`Second` of every hour from `FirstHour` to
// `LastHour` on every weekday of `Days` (bit d for weekday d).
struct TAdvNetBulk {
    int FirstHour = 0;
    int LastHour = 23;
    int Minute = 0;
    int Second = 0;
    int Days = 0x7F;
    int32_t Color = 0;
    std::string Shape;
    std::array<std::string, AdvNetModes> ModeShapes;  // slot 0 unused
    // 0 replace and create, 1 create only, 2 replace only.
    int Mode = 0;
};
struct TAdvNetBulkResult {
    int Added = 0;
    int Changed = 0;
    std::string Problem;  // non-empty: nothing was written
};
TAdvNetBulkResult CreateAdvNetBlocks(const TAdvNetBulk& bulk, const TAdvShapeList& shapes,
                                     const TBeforeCommit& beforeCommit = {});
// The text of the result as the dialog reports it.
std::string BulkResultText(const TAdvNetBulkResult& result);

// Moving the blocks of the checked weekdays (bit d) and hours (bit h) from one minute of
// the hour to another; a block whose target time is taken stays. The spots placed in a
// moved block follow it.
struct TAdvNetShift {
    int Days = 0x7F;
    int Hours = 0xFFFFFF;
    int FromMinute = 0;
    int ToMinute = 0;
};
struct TAdvNetShiftResult {
    int Moved = 0;
    int Skipped = 0;
    std::string Problem;  // non-empty: nothing was written
};
TAdvNetShiftResult ShiftAdvNetBlocks(const TAdvNetShift& shift, const TAdvShapeList& shapes,
                                     const TBeforeCommit& beforeCommit = {});
