#pragma once

// The roll schedule of one by-schedule group of a minilist: for every air time and day of a
// period, whether a minilist plays there, whether it schedules the group, and which roll of
// the group it plays. Every edit writes BlockShed (and Blocks) and then the cells; a mass
// command writes all its rows in one statement, so a failure leaves the tables and the cells
// as they were.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "shared/media/MediaFileRec.h"

struct TMS_Cell {
    bool Slot = false;     // a minilist can play here
    std::string Minilist;  // the minilist placed here, or the owner of its schedule row
    bool SchedulesGroup = false;
    int Kind = 0;
    std::string Roll;  // the scheduled roll, empty when none
};

struct TMS_Time {
    double Time = 0;  // day fraction
    int32_t Color = 0;
    std::vector<TMS_Cell> Cells;  // one per day of the period
};

struct TMS_Roll {
    std::string Path;
    std::string Name;
    double Length = 0;  // net length, day fraction
};

struct TMS_CurrentList {
    std::string Name;
    int Type = 0;
    TDateTime ActiveFrom = 0;
    TDateTime ActiveTo = 0;
};

// The entries of the period menu.
enum class TSchedulePeriod { FromToday, MonthFromActive, Campaign };

// What a mass command does to the cells of the current minilist it meets.
enum class TMassMode { SetSelected = 0, SetShuffled = 1, RemoveSelected = 2, RemoveAll = 3 };

class TRollSchedule {
public:
    // Reads the minilist; false when it has no parameter row.
    bool Open(const std::string& minilist, const std::string& group, int elementType);
    // The period (an end before the start becomes the start) and a full reload.
    void SetPeriod(TDateTime start, TDateTime end);
    void LoadMonth();

    const TMS_CurrentList& List() const { return list_; }
    const std::vector<TMS_Roll>& Rolls() const { return rolls_; }
    const std::vector<TMS_Time>& Rows() const { return rows_; }
    TDateTime Start() const { return start_; }
    TDateTime End() const { return end_; }
    int Days() const;
    int ElementType() const { return elementType_; }
    const std::string& Group() const { return group_; }

    std::string SelectedRoll;
    // What a scheduled cell shows: the roll's number in the roll list, or (true) only an "X"
    // where the selected roll is scheduled.
    bool CurrentOnly = false;
    // The time rows the grid shows; every row when unset. Rows left out are not loaded.
    std::function<bool(const TMS_Time&)> Shown;
    // Index of the roll in the name-ordered roll list, −1 when absent.
    int SearchDivider(const std::string& roll) const;
    // Windows colour of a cell, as the grid and the mass placement show it.
    int32_t CellColor(int day, int row) const;

    // The text of a cell and the net length of the roll it shows; nothing while no roll is
    // selected.
    struct TCellValue {
        std::string Text;
        double Length = 0;
    };
    TCellValue CellValue(int day, int row) const;

    // Places: cells of the current minilist; Placed and Length: the cells showing a text and
    // their rolls' lengths, also per day; NotPlaced: cells of the current minilist without a
    // roll.
    struct TTotals {
        int Places = 0;
        int Placed = 0;
        double Length = 0;
        int NotPlaced = 0;
        std::vector<int> PerDay;
    };
    TTotals Totals() const;

    // The selected cell: its minilist, whether it may be scheduled ("Разрешено" or
    // "Запрещено") and its moment.
    std::vector<std::string> CellInfo(int day, int row) const;
    // The roll of the roll list to pre-listen: its file under the media folder of the element
    // type, the group as artist and its number in the list as title.
    TMediaFileRec ListenElement(int index) const;

    // Whether "Вся кампания" fits the minilist's active range.
    bool CampaignAllowed() const;
    // The period an entry of the period menu chooses.
    std::pair<TDateTime, TDateTime> MenuPeriod(TSchedulePeriod entry, TDateTime today) const;

    // A double click on a cell: the message to show (empty when none); `ask` answers the
    // question whether to replace a roll, before anything is written. The schedule row and
    // its placement are written together: a table another workplace holds throws
    // (EDatabaseError naming it) before either is.
    std::string SetDeSet(int day, int row, const std::function<bool(const std::string&)>& ask);
    // A mass command over days [firstDay, lastDay] and rows [firstRow, lastRow]; `draw` gives
    // a random index below its argument (the shuffled rolls). Returns the cells changed.
    int Massive(TMassMode mode, int firstDay, int lastDay, int firstRow, int lastRow,
                const std::function<int(int)>& draw);

private:
    void ReadTimes();
    void ReadAdvTimes();
    void ReadBlocks();
    void ReadShed();
    void CheckAllowSets();
    void FullDOW(size_t row, int weekday, TDateTime activeTo, TDateTime activeFrom, int kind,
                 const std::string& name);
    void FullDate(size_t row, const std::string& name, TDateTime date);
    bool Past(int day, int row) const;
    void InsertBlock(int day, int row);
    void TryDeleteBlock(int day, int row);
    TDateTime Moment(int day, int row) const;

    TMS_CurrentList list_;
    std::string group_;
    int elementType_ = 0;
    TDateTime start_ = 0;
    TDateTime end_ = 0;
    std::vector<TMS_Roll> rolls_;
    std::vector<TMS_Time> rows_;
    std::vector<int> bag_;
    size_t bagPosition_ = 0;
};
