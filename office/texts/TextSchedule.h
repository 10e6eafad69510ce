#pragma once

// The presenter texts' schedule without a window: the announcement times of the day
// (`TextNet`), the texts assigned to each day and time (`TextSet`), and the working data the
// schedule page shows: a period of days, one row per shown time, one cell per day holding
// the names of the texts read at that moment in their reading order.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/DateTime.h"

class TIniFile;
class TReportGrid;

// One cell: the texts of one day and time in reading order, and whether the current text is
// among them (the cell is then drawn yellow).
struct TMPBlock {
    bool Marked = false;
    std::vector<std::string> Names;
    std::vector<std::string> Stored;  // the names as the cell's rows held them when read
};

// What became of a text moved within its cell.
enum class TTextMove : uint8_t {
    Moved,
    Refused,  // a moment before now, or a position outside the cell: nothing changed
    Reread,   // another workplace changed the cell meanwhile: it was read again, not written
};

// One shown announcement time with one cell per day of the period.
struct TMPlan {
    int TimeMs = 0;     // milliseconds of the day
    int32_t Color = 0;  // Windows colour value; a time without one is black
    std::vector<TMPBlock> Blocks;
};

struct TScheduleDay {
    TDateTime Date = 0;
    int WeekDay = 0;  // Monday 0 ... Sunday 6
};

// What the cells show: the position of the current text, or the number of texts.
enum class TTextViewMode : uint8_t { Selected = 0, All = 1 };

// Which times are shown: bit 23 - h of Hours for hour h, and the hidden colours.
struct TScheduleFilter {
    static constexpr uint32_t AllHours = 0xFFFFFF;
    uint32_t Hours = AllHours;
    std::set<int32_t> HiddenColors;
    bool HourShown(int hour) const { return (Hours >> (23 - hour)) & 1U; }
    bool Shows(int timeMs, int32_t color) const;
};

class TTextSchedule {
public:
    // The two tables' files and the texts folder on disk.
    TTextSchedule(std::string textNet, std::string textSet, std::filesystem::path textsFolder);

    // Removes the assignments older than today minus 93 days.
    void PurgeOld(TDateTime today) const;

    // The period from `first` to `last` as the page applies it: the first day at the latest
    // 31.12.2050, at least 7 and at most 367 days.
    void SetPeriod(TDateTime first, TDateTime last);
    TDateTime First() const { return first_; }
    TDateTime Last() const { return end_ - 1; }
    const std::vector<TScheduleDay>& Days() const { return days_; }

    // Reads the shown times and the assignments of the period.
    void Load(const TScheduleFilter& filter);
    const std::vector<TMPlan>& Plans() const { return plans_; }
    // The distinct colours of the times, largest first.
    std::vector<int32_t> Colors() const;

    // The current text (a schedule name, empty for none) and the view mode; the values are
    // computed again.
    void SetCurrent(const std::string& name);
    const std::string& Current() const { return current_; }
    void SetMode(TTextViewMode mode);
    TTextViewMode Mode() const { return mode_; }
    // Marks the cells and counts the totals again.
    void ShowValues();
    // 0 shows as an empty cell.
    int CellValue(int plan, int day) const;
    int DayTotal(int day) const { return dayTotals_.at(static_cast<size_t>(day)); }
    int Total() const { return total_; }
    // The moment of a cell: its day plus its time.
    TDateTime Moment(int plan, int day) const;

    // The page's grid: "ДН", "Дата", "Итого" and one row per time, one column per day.
    void FillGrid(TReportGrid& grid) const;

    // Writes a cell's names as its rows, numbered from 0, and reads them back. Where another
    // workplace changed the cell's rows since they were read, the texts the user added to or
    // removed from the cell are added to or removed from the rows as they are now; a change
    // of order alone is not written (false): the cell then holds the rows as they are now.
    bool StoreBlock(int plan, int day);
    // The double click on a cell: assigns the current text to the cell, or to every
    // `step`-th day from it (step 0: the cell only), where the clicked cell lacks it, or
    // removes it where the clicked cell holds it.
    void ToggleCurrent(int plan, int day, int step);
    // Moves a text of a cell to another position and stores the cell.
    TTextMove MoveText(int plan, int day, int from, int to, TDateTime now);

    // Adds an announcement time; false when it exists already (shown or not).
    bool AddTime(int timeMs) const;
    // The date of the first assignment at that time of day, if any.
    std::optional<TDateTime> FirstUseOfTime(int timeMs) const;
    // Removes the time and every assignment at it.
    void DeleteTime(int timeMs) const;
    void SetTimeColor(int plan, int32_t color);

    // The earliest day the text is assigned on.
    std::optional<TDateTime> FirstDayOf(const std::string& name) const;
    // How many cells of the period hold the text.
    int CountOf(const std::string& name) const;

private:
    void LoadSets();
    // The names of the rows of a moment, numbered as loading shows them.
    std::vector<std::string> ReadCell(TDateTime date, int timeMs) const;

    std::string textNet_;
    std::string textSet_;
    std::filesystem::path textsFolder_;
    TDateTime first_ = 0;
    TDateTime end_ = 0;
    std::vector<TScheduleDay> days_;
    std::vector<TMPlan> plans_;
    std::string current_;
    TTextViewMode mode_ = TTextViewMode::Selected;
    std::vector<int> dayTotals_;
    int total_ = 0;
};


// The texts of the shown folder that no assignment from today on names and whose name does
// not begin with "#" or "_", each given the extension ".bak" (one set aside before under that
// name is replaced). Files are looked up in the shown folder and compared by their schedule
// names, so texts of a subfolder are cleaned as their assignments name them. A file that
// cannot be renamed stays as it is. The names of the texts set aside are returned.
std::vector<std::string> SetAsideUnusedTexts(const std::filesystem::path& textsFolder,
                                             const std::filesystem::path& shownFolder,
                                             const std::string& textSet, TDateTime today);

// The filter templates of "Texts.ini": one section per template.
TScheduleFilter ReadFilterTemplate(TIniFile& ini, const std::string& name);
void WriteFilterTemplate(TIniFile& ini, const std::string& name, const TScheduleFilter& filter,
                         const std::vector<int32_t>& colors);
// A new template, checked and written as one step under the file's lock: empty when written,
// else the message (nothing written then), also when another office created one of that name
// meanwhile.
std::string CreateFilterTemplate(TIniFile& ini, const std::string& name,
                                 const TScheduleFilter& filter, const std::vector<int32_t>& colors);
