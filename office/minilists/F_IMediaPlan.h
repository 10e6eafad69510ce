#pragma once

// The air-time plan of the minilists: for a period of days, which minilist occupies each air
// time of the grid on each day, and the placing of one minilist, the current one, into free
// cells and out again. The text export reads the plan's rows and minilists.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TInfoBlockItem {
    std::string Roll;
    int Key = 0;
    int Denied = 0;
};

struct TInfoBlock {
    std::string Name;
    std::string Category;
    int Type = 0;
    TDateTime ActiveFrom = 0;
    TDateTime ActiveTo = 0;
    int Denied = 0;
    std::vector<TInfoBlockItem> Content;
};

struct TMediaTime {
    double Time = 0;
    double Wait = 0;
    int32_t Color = 0;
    std::vector<int> Cells;  // per day: index of the minilist placed there, −1 when free
};

// The lines shown under the plan for a minilist: its own (name, category, active range, the
// sum of its elements' mean lengths) and one per element (name, kind, mode, mean length).
struct TListDetails {
    std::array<std::string, 4> List;
    std::vector<std::array<std::string, 4>> Elements;
};
TListDetails ListDetails(const TInfoBlock& list);

// The period an entry of the plan's period menu chooses, or the warning why it cannot.
struct TPlanPeriod {
    TDateTime Start = 0;
    TDateTime End = 0;
    std::string Warning;
};
// "C сегодня / активного дня" and "С завтра / активного дня": from the later of `day` and the
// minilist's first active day, a month long (the days of the start's month), ending at the
// latest on its last active day. Without a minilist from `day`.
TPlanPeriod PeriodFromDay(const TInfoBlock* list, TDateTime day);
// "С первого назначения месяц" and "Вся кампания": from the announcement's first placement a
// month long, or to its last placement. Only announcements have dated placements.
TPlanPeriod CampaignPeriod(const TInfoBlock& list, bool whole);

class TMediaPlan {
public:
    // A warning with a Yes/No answer: true to go on warning.
    using TWarn = std::function<bool(const std::string&)>;

    TDateTime Start = 0;
    TDateTime End = 0;
    std::vector<TMediaTime> Rows;
    std::vector<TInfoBlock> Lists;  // ordered by name
    std::string Current;
    int CurrentIndex = -1;
    // The time rows the grid shows; every row when unset. Rows left out are not loaded.
    std::function<bool(const TMediaTime&)> Shown;

    // Reads rows, minilists, placements and contents anew. Warnings about placements on times
    // the grid lacks are given on the first load only, those about double placements until
    // the user declines them.
    void Load(TDateTime start, TDateTime end, const TWarn& warn);
    int Days() const;
    int Search(const std::string& name) const;
    int32_t CellColor(int day, int row) const;
    // Placements of the current minilist in the period.
    int Total() const;

    // A double click on a cell: places or takes out the current minilist; the message to show.
    // A table another workplace holds throws (EDatabaseError naming it) before anything is
    // written.
    std::string Toggle(int row, int day, bool every, int step);
    // Places the current minilist at the cell (and every step-th day for an announcement
    // when `every`); the error text when a weekly placement collides.
    std::string SetRoll(int row, int day, bool every, int step);
    void DesetRoll(int row, int day, bool every, int step);
    // The grid menu's region commands over rows firstRow..lastRow and days firstDay..lastDay
    // (clamped to the plan): every free cell gets the current minilist (`set`), or every cell
    // of it is taken out, day by day from the left, leaving out days outside its active range
    // and moments that have passed. A weekly placement made on one day is seen on the same
    // weekday further right. The placements and schedule rows change whole or not at all; the
    // messages of refused placements, each once.
    std::vector<std::string> Region(bool set, int firstRow, int lastRow, int firstDay, int lastDay);

    // The air-time grid. Times are compared as stored (whole milliseconds).
    // True when the time is none of the grid's rows.
    bool IsNewTime(double time) const;
    // Adds a row; the error text when the time exists already.
    std::string AddTime(double time, double wait, int32_t color);
    // Moves the row of `old` (adding it when missing) to `time` with the wait and colour; its
    // placements and schedule rows move with it.
    void ChangeTime(double old, double time, double wait, int32_t color);
    void ChangeWait(double time, double wait);
    void SetTimeColor(double time, int32_t color);
    // The question to ask before a time with placements is deleted, empty when it has none.
    std::string DeleteTimeQuestion(double time) const;
    // Deletes the row with its schedule rows and placements.
    void DeleteTime(double time);

private:
    void ReadTimes();
    void ReadBlockParm();
    void ReadBlocks(const TWarn& warn);
    void ReadContent();
    void Place(size_t row, int day, int list, const TWarn& warn);
    std::string Collision(int row, int day) const;
    bool warnMissing_ = true;
    bool warnDouble_ = true;
};
