#pragma once

// The minilist breaks of an open air-time plan written into the outside music scheduler's day
// files: one line a placed minilist with its start, length and wait window. A day file keeps
// the lines this export did not write.

#include <functional>
#include <string>

#include "office/minilists/F_IMediaPlan.h"
#include "shared/ExpTxtPG.h"

class TMinilistTextExport {
public:
    using TPrompts = TExpTxtPGPrompts;

    // The period offered runs from `first` to the plan's last day, at most five days.
    TMinilistTextExport(const TMediaPlan& plan, TDateTime first);

    TDateTime FirstDay() const { return firstDay_; }
    TDateTime LastDay() const { return lastDay_; }
    TDateTime DateStart = 0;
    TDateTime DateEnd = 0;
    // Whether "Сформировать" may run for the chosen dates.
    bool CanExecute() const;

    // Writes the day files of the chosen days; false when the output folder is missing and
    // not created. A day file that cannot be read keeps its old content; one that cannot be
    // written is reported and the next day follows.
    bool Execute(const TExpTxtPGSettings& settings, const TPrompts& prompts) const;

    // The block line of a time row on a day (code page 1251), empty when none.
    std::string BlockLine(const TExpTxtPGSettings& settings, size_t row, TDateTime day,
                          int mode) const;
    // The block's length in seconds: the elements not denied in the mode.
    double BlockSize(const TInfoBlock& list, TDateTime moment, int mode) const;

private:
    const TMediaPlan& plan_;
    TDateTime firstDay_ = 0;
    TDateTime lastDay_ = 0;
};
