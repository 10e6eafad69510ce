#pragma once

// The media plan of one advertising order: the blocks of the weekly grid over a period of
// days with the spots placed in them (AdvBlock and AdvStore), the composition of a block
// (stings, filler and fill-up around its spots) that gives its free time, and the placing and
// removing of the order's spots. Every change of several blocks reaches AdvBlock as one
// atomic change; a block that another workplace changed after it was loaded here is never
// overwritten silently: the user is asked, and a "no" reloads the plan.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "office/advertising/AdvLists.h"
#include "office/advertising/AdvNetFilter.h"
#include "office/advertising/AdvShapes.h"
#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/MediaMinilists.h"
#include "platform/db/paradox/ParadoxTable.h"
#include "platform/rtl/DateTime.h"

// Planned position of a spot in its block.
enum TAdvPlanPos : int8_t {
    ppAny,
    ppFirst,
    ppSecond,
    ppThird,
    ppLast,
    ppBeforeStart,
    ppAfterEnd,
    ppCount
};

inline constexpr int MaxPeriodDays = 366;

struct TAdvOutput {
    int32_t Roll = -1;  // index in the catalogue's spot list
    int32_t Order = 0;
    uint16_t Year = 0;
    uint8_t Accepted = 0;
    int8_t PlanPos = ppAny;
    bool operator==(const TAdvOutput&) const = default;
};

// Tenths of a second, except the count.
struct TAdvBlockTimes {
    uint16_t Spots = 0;
    uint16_t AcceptedSpots = 0;
    uint8_t Count = 0;
    uint16_t Other = 0;
    uint16_t Block = 0;
};

struct TAdvBlock {
    bool Exists = false;
    int32_t Color = 0;
    int16_t Shape = -1;  // index in the plan's template list
    // The block's own copies of its template's minilists before and after the spots.
    TMinilistCopy Before;
    TMinilistCopy After;
    std::array<std::vector<TAdvOutput>, AdvTypeCount> Outputs;
    TAdvBlockTimes Times;
    // What the block's AdvBlock rows were when last read or written here.
    uint64_t Stored = 0;
    // Whether no spot of any type stands in the block.
    bool Empty() const
    {
        return std::all_of(Outputs.begin(), Outputs.end(),
                           [](const auto& list) { return list.empty(); });
    }
};

struct TMediaMS_Time {
    TDateTime Time = 0;  // time of day
    int32_t Ms = 0;      // the same in whole ms, as the table keeps it
    int32_t Color = 0xFFFFFF;
    std::vector<TAdvBlock> Blocks;  // one a day of the period
};

struct TAdvMPlan {
    TDateTime Start = 0;
    TDateTime End = 0;
    std::vector<TMediaMS_Time> Rows;  // ascending by time
    int Days() const { return static_cast<int>(End - Start + 1); }
    // The row of a time of day in whole ms, else nullptr.
    TMediaMS_Time* RowAt(int32_t ms);
    // The block of a date and a time of day in whole ms, else nullptr.
    TAdvBlock* BlockAt(int64_t date, int32_t ms);
};

// Tenths of a second of a length in days: truncated, 0 for negative, at most 65535.
uint16_t TimeToTenths(TDateTime length);
TDateTime TenthsToTime(int tenths);

// Two neighbouring spots of one type list of a block that advertise the same thing (kind 0)
// or share the announcer (kind 1); the number counts the block's spots from 1 over the type
// lists in turn.
struct TRepeatEntry {
    TDateTime When = 0;
    int32_t Number = 0;
    std::string Text;
    uint8_t Kind = 0;
    bool operator==(const TRepeatEntry&) const = default;
};

// One line of a block's composed content.
enum TBlockItemKind : int8_t {
    biStart = 1,
    biEnd = 2,
    biMinilist = 4,
    biAddShape = 8,
    biSpot = 10,
    biFree = 15,
    biMinilistElement = 16
};
struct TBlockItem {
    std::string Name;
    int8_t Kind = biSpot;
    int32_t Second = 0;  // a spot's type
    int32_t Roll = -1;
    int8_t PlanPos = ppAny;
    int32_t Order = 0;
    uint16_t Year = 0;
    bool Accepted = false;
    uint16_t Length = 0;  // tenths of a second
};

// Which blocks a double-click run touches.
struct TSetRun {
    int Row = 0;
    int Day = 0;
    bool Every = false;  // every step-th day to the end of the period
    int Step = 1;
    bool Direct = false;  // Shift held: placed without the checks
};

// A write of blocks to AdvBlock: the table's fields, the rows it replaces and the rows it
// writes in their place.
struct TBlockWrite {
    std::vector<paradox::FieldDef> Fields;
    std::vector<paradox::Record> Before;
    std::vector<paradox::Record> After;
};

class TAdvMediaPlan {
public:
    explicit TAdvMediaPlan(TAdvCatalogue& lists);

    TAdvMPlan Plan;
    TAdvShapeList Shapes;
    std::vector<TAdvShapeIndex> ShapeIndex;
    std::vector<TAdvGroupMean> Means;
    std::vector<TMediaMinilist> Minilists;

    // Confirmation switches: bit 1 client repeat, bit 2 repeated spot on loading, bit 3
    // overfill, bit 4 planned-position change: set means "not asked, taken as yes".
    uint8_t Confirm = 0;
    bool CalcSize = false;     // "Расчётное время"
    bool OnlyExecute = false;  // "Принятые заказы"
    int Position = 0;          // 0 any, 1..20 the place in the type list
    bool Random = false;
    bool CheckMode = false;  // "Перемещать при конфликте"
    // The hours and block colours whose rows are loaded.
    TNetFilter Filter;

    TAdvCatalogue& Lists() { return lists_; }
    const TAdvCatalogue& Lists() const { return lists_; }
    const TAdvOrderRec* Order() const { return order_; }
    // The order's spots, sorted by name, and the current one (-1 none).
    const std::vector<TAdvRollRec*>& OrderRolls() const { return rolls_; }
    int CurrentRoll = -1;
    const TAdvRollRec* Current() const;
    // The spot list the window shows; the current spot follows its spot or becomes none.
    void SetOrderRolls(std::vector<TAdvRollRec*> rolls);

    // Templates, the mean lengths of their sting and filler groups and their minilists.
    void UpdateShapeAndConnect();
    void GoToOrder(TAdvOrderRec* order);
    // Lets go of the order, its spots and the loaded blocks (which name spots by their place
    // in the catalogue's list): the catalogue is about to free such records, or has sorted its
    // spots again. GoToOrder and a new period load them again.
    void ForgetOrder();
    // The period as the apply button takes it (clamped), then the plan loaded.
    void SetPeriod(TDateTime start, TDateTime end);
    void LoadMonth();

    TAdvBlock* Block(int row, int day);
    TDateTime BlockDateTime(int row, int day) const;
    // The spot length the plan counts with, in days (calculated or air length, to 0.001 s).
    TDateTime RollLength(const TAdvRollRec& roll) const;
    // Recomputes the block's times; with a list, also its lines in air order.
    void Block_Content(int day, int row, std::vector<TBlockItem>* items = nullptr);
    // Free time in days (may be negative); the times of the last composition.
    TDateTime Block_FreeTime(const TAdvBlock& block) const;

    // The "yes/no to all" answers of the client question are forgotten before a new run.
    void ForgetAnswers() { clientMemory_ = 0; }
    bool CheckSet(int row, int day);
    bool CheckDeSet(int row, int day);
    // Places the current spot in the model (planned position checked); false when not placed.
    bool SetRoll(int row, int day);
    bool DeSetRoll(int row, int day);
    bool CanSetRoll(int row, int day, TAdvOutput& output, int type);
    int GetNumberSetRoll(int row, int day);
    void OrderBlock(int row, int day);
    // Whether the current spot of this order stands in the block.
    bool HasCurrent(int row, int day) const;
    // Every repeat of the loaded period, row by row and within a row day by day.
    std::vector<TRepeatEntry> CheckRepeats() const;
    // The repeats of one block.
    void BlockRepeats(int row, int day, std::vector<TRepeatEntry>& entries) const;
    // Outputs of this order in the block (the whole order's view of the grid).
    int OrderOutputs(int row, int day) const;

    // The double-click run: places the current spot where it is missing (or removes it where
    // it stands, as the pressed block decides) and writes all changed blocks as one change.
    // False when nothing was written (refused, or another workplace's change kept).
    bool SetDeSetRun(const TSetRun& run);
    // Writes the blocks (row, day; a block named twice is written once) as one change of
    // AdvBlock. `beforeCommit` lets the tests break it. `record`, when given, is handed the
    // rows the change replaces and writes before the change is committed; what it throws
    // stops the change. On failure the plan is loaded again, so it shows what the table holds.
    bool StoreBlocks(std::vector<std::pair<int, int>> cells,
                     const std::function<void(size_t)>& beforeCommit = {},
                     const std::function<void(const TBlockWrite&)>& record = {});
    std::function<void(size_t)> FaultBeforeCommit;  // the tests' hook into StoreBlocks

private:
    std::string BlockText(int row, int day, bool seconds) const;
    int CheckClient(int row, int day, const TAdvRollRec& roll);
    void LoadTimes();
    void LoadParmBlocks();
    // Adds the rows' fingerprints to their blocks when asked; false when repeats were deleted.
    bool LoadRollMonth(TStationTable table, bool fingerprints);
    void StoredFromTable();

    TAdvCatalogue& lists_;
    TAdvTexts texts_{"Fr_AMediaPlan"};
    TAdvOrderRec* order_ = nullptr;
    std::vector<TAdvRollRec*> rolls_;
    TModalResult doubleAnswer_ = mrNone;
    int clientMemory_ = 0;
    std::mt19937 random_{std::random_device{}()};
};
