#pragma once

// The check of the minilists placed in a period: two lists at one date and time, content that
// names missing elements or empty groups, and by-schedule elements without a roll scheduled
// for a placement of their list.

#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

struct TCheckElement {
    std::string Roll;
    int Key = 0;
};

struct TCheckList {
    std::string Name;
    std::string Category;
    int Type = 0;
    TDateTime StartDate = 0;
    TDateTime EndDate = 0;
    std::vector<TCheckElement> Content;  // in FNumber order
    bool Used = false;
    std::vector<TDateTime> Placements;  // air moments in the period, in the order found
};

struct TCheckConflict {
    int Time = 0;
    int Day = 0;
    int First = 0;   // the list already in the cell
    int Second = 0;  // the list placed on top of it
};

struct TCheckContentError {
    int List = 0;
    int Element = 0;
    std::string Message;
};

struct TCheckScheduleError {
    int List = 0;
    int Element = 0;
    TDateTime Moment = 0;
};

class TMinilistCheck {
public:
    // The refusal of a period as its message, empty when the period may be checked.
    static std::string CheckPeriod(TDateTime first, TDateTime last, TDateTime today);

    // Reads the tables and finds every error of the period.
    void Run(TDateTime first, TDateTime last);

    TDateTime First() const { return first_; }
    const std::vector<TCheckList>& Lists() const { return lists_; }
    const std::vector<double>& Times() const { return times_; }
    const std::vector<TCheckConflict>& Conflicts() const { return conflicts_; }
    const std::vector<TCheckContentError>& ContentErrors() const { return contentErrors_; }
    const std::vector<TCheckScheduleError>& ScheduleErrors() const { return scheduleErrors_; }
    // "name (category)" of a list.
    std::string ListCaption(int list) const;

private:
    void ReadTimes();
    void ReadBlockParm();
    void ReadBlocks();
    void FullDate(int time, int list, TDateTime day);
    void FullDOW(int time, int list, int weekday);
    void ReadContentBlocks();
    void CheckRolls();
    void CheckShedule(int list, int element);
    int Search2Div(const std::string& name) const;

    TDateTime first_ = 0;
    TDateTime last_ = 0;
    std::vector<double> times_;
    std::vector<std::vector<int>> cells_;  // per time, per day: the list there, −1 when free
    std::vector<TCheckList> lists_;
    std::vector<TCheckConflict> conflicts_;
    std::vector<TCheckContentError> contentErrors_;
    std::vector<TCheckScheduleError> scheduleErrors_;
};
