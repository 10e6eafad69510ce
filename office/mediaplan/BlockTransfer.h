#pragma once

// The transfer of an advertising block's spots into other blocks of the loaded media plan:
// the candidate blocks of a date and time window chosen by the rules, each spot moved into
// the first candidate that takes it, every changed block written in one change of AdvBlock,
// and a log and one notice per client written into a report folder. A test run shows the
// same analysis and changes nothing.

#include <filesystem>
#include <string>
#include <vector>

#include "office/advertising/AdvTexts.h"
#include "office/mediaplan/MediaPlan.h"

// Which blocks may take the spots, by their hour against the source block's.
enum TDeltaHour : int { dhSameTime, dhTwoHours, dhSixHours, dhAny, dhCount };

// The transfer's settings, kept in ZM.ini of the database folder ("Allocate", "Motive").
struct TAllocateSettings {
    int DayShift = 3;
    int DeltaHour = dhTwoHours;
    bool CheckMin = true;  // "Соблюдать минуту часа"
    bool Color = false;    // "Ставить в блок такого же цвета"
    bool Mode = true;      // no two spots advertising the same in one block
    bool Client = true;    // "Запрет по клиенту"
    bool ResetPos = true;  // "Сбросить планируемую позицию"
    std::string Respons;
    std::string Notice;                // the report folder
    std::vector<std::string> Motives;  // the remembered reasons, last used first
};
TAllocateSettings ReadAllocateSettings();

// What the user chose in the dialog for one run.
struct TAllocateRun {
    TDateTime StartDate = 0;
    TDateTime StartTime = 0;
    TDateTime EndDate = 0;
    TDateTime EndTime = 0;
    TAllocateSettings Settings;
    std::string Reason;
    bool ClearFolder = false;
};

struct TAllocateCandidate {
    int Day = 0;
    int Row = 0;
    TDateTime Date = 0;
    TDateTime Time = 0;
};

class TBlockTransfer {
public:
    // The block at row and day of the plan.
    TBlockTransfer(TAdvMediaPlan& plan, int row, int day);

    TDateTime SourceDate() const { return sourceDate_; }
    // The dialog's first values: the settings read, the window from the first moment a
    // block may be changed (an hour from now, or a day after the source when that is later)
    // to "DayShift" days after the source, at the source's time.
    TAllocateRun FullParms() const;
    std::string Caption() const;
    // A changed end date corrected with the reason, or unchanged: no later than the loaded
    // period, no earlier than the source.
    TDateTime CheckEndDate(TDateTime endDate) const;

    std::vector<TAllocateCandidate> Create_Block_List(const TAllocateRun& run) const;
    // The checks, the report folder made (and cleared when asked), the settings written,
    // then the transfer; true when every spot found a block. A refused check changes nothing.
    bool Allocate_Exec(const TAllocateRun& run, bool test);
    // "Тест": the run without storing or reports, then the period loaded again so that the
    // trial moves vanish.
    void TestRun(const TAllocateRun& run);
    // "Выполнить": true when every spot found a block.
    bool RealRun(const TAllocateRun& run);

    // What was done, line by line.
    std::vector<std::string> Analysis;

private:
    bool Execute(const TAllocateRun& run, bool test);
    bool Can_Allocate(TAdvOutput& output, int type, const TAllocateCandidate& candidate,
                      const TAllocateSettings& settings);
    void Write_Report_About_Allocate(const TAllocateRun& run, const TAdvOutput& output,
                                     size_t sourceIndex, const TAllocateCandidate& candidate,
                                     size_t newIndex);
    void WriteParm(const TAllocateRun& run) const;
    bool ClearFolder(const std::filesystem::path& folder) const;
    std::string BlockText(const TAllocateCandidate& candidate) const;
    const TAdvRollRec* RollOf(const TAdvOutput& output) const;

    TAdvMediaPlan& plan_;
    int row_;
    int day_;
    TDateTime sourceDate_;
    TDateTime sourceTime_;
    TAdvTexts texts_{"F_AdvAllocate"};
};

// A client's short name as a file name: characters a file name cannot hold become "_".
std::string NoticeFileName(const std::string& client);
