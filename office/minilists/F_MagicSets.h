#pragma once

// Mass placement of a group's rolls into a minilist's roll schedule: which days (every N-th,
// by weekday) and which air times (every M-th, a time range, colours, single times) take a
// roll, how existing blocks and assignments are treated, the rotation of the rolls, and the
// writing of the air times and assignments.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

class TRollSchedule;

struct TMagicRoll {
    std::string Name;
    bool Checked = true;
};

struct TMagicTime {
    int32_t Color = -1;  // −1: the list's own colour
    bool Checked = true;
    bool Enabled = true;
    double Time = 0;  // time of day
};

struct TMagicColor {
    int32_t Color = 0;
    bool Checked = true;
};

struct TMagicPlacement {
    TDateTime Moment = 0;
    std::string Minilist;
    std::string NewRoll;
    std::string OldRoll;
};

class TMassPlacement {
public:
    TMassPlacement(std::string name, int listType, int elementType);

    const std::string& Name() const { return name_; }
    int ListType() const { return listType_; }
    int ElementType() const { return elementType_; }

    std::vector<TMagicRoll> Rolls;
    std::vector<TMagicTime> Times;
    std::vector<TMagicColor> Colors;
    std::array<bool, 7> Weekdays{true, true, true, true, true, true, true};  // Monday first
    TDateTime FirstDate = 0;
    TDateTime LastDate = 0;
    int DayStep = 1;
    int TimeStep = 1;
    double StartTime = 0;
    double EndTime = 0;
    int Selected = 0;  // the roll the rotation starts with
    bool Random = false;
    // The radio groups: new blocks (0 only where the block is, 1 create), other lists' blocks
    // (0 skip, 1 skip assigned ones, 2 replace), this list's assigned blocks (0 skip, 1 replace).
    int Create = 0;
    int Other = 0;
    int Replace = 0;

    // Appends a time; the first one sets the smallest and largest time, each later one widens
    // them.
    void AddTime(int32_t color, bool checked, double time);
    double MinTime() const { return minTime_; }
    double MaxTime() const { return maxTime_; }
    // A colour checked or unchecked enables or disables its times, which are left unchecked.
    void SetColorChecked(size_t index, bool checked);
    // "Все" under a list: every enabled item checked when one is unchecked, else none.
    static void SelectTotal(std::vector<bool>& checked, const std::vector<bool>& enabled);

    // The first failed rule as its message; empty when the parameters pass.
    std::string CheckParameters() const;
    // The air moments that count, days ascending, times in list order.
    std::vector<TDateTime> Candidates(TDateTime now) const;
    // The placements on the schedule's grid; `draw` gives a random index below its argument.
    std::vector<TMagicPlacement> Plan(const TRollSchedule& schedule, TDateTime now,
                                      const std::function<int(int)>& draw);
    // Writes the air times into Blocks and the assignments into BlockShed. A failure puts both
    // tables back as they were and passes the error on.
    void Write(const std::vector<TMagicPlacement>& placements) const;

    // The radio groups' stored choice ("Minilist_Shedule_Mode", three indexes).
    void ReadMode();
    void WriteMode() const;

private:
    std::string NextRoll(const std::function<int(int)>& draw);
    bool ColorChecked(int32_t color) const;

    std::string name_;
    int listType_;
    int elementType_;
    double minTime_ = 1.0;
    double maxTime_ = 0.0;
    int position_ = -1;
    std::vector<int> queue_;
};
