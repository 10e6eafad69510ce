#pragma once

// The advertising breaks of the open media plan written into the outside music scheduler's
// day files: one line a block with its start, length and wait window. A day file keeps the
// lines this export did not write (the minilist export's among them).

#include <string>

#include "office/mediaplan/MediaPlan.h"
#include "shared/ExpTxtPG.h"

class TAdvTextExport {
public:
    // The period offered is the plan's loaded period, at most five days from its first day.
    explicit TAdvTextExport(const TAdvMediaPlan& plan);

    TDateTime FirstDay() const { return firstDay_; }
    TDateTime LastDay() const { return lastDay_; }
    TDateTime DateStart = 0;
    TDateTime DateEnd = 0;
    // Whether "Сформировать" may run for the chosen dates.
    bool CanExecute() const;

    // Writes the day files of the chosen days (see WriteExpTxtPGDays).
    bool Execute(const TExpTxtPGSettings& settings, const TExpTxtPGPrompts& prompts) const;

    // The line of the block of a time row on a day (code page 1251), empty when none: the
    // block must stand there, its template must not deny the day's mode, and it must hold a
    // spot or go out always.
    std::string BlockLine(const TExpTxtPGSettings& settings, size_t row, TDateTime day,
                          int mode) const;
    // Seconds: the block without its spots as last composed, and the air length of every
    // spot of an accepted order that the mode does not deny.
    double BlockSize(const TAdvBlock& block, int mode) const;

private:
    const TAdvMediaPlan& plan_;
    TDateTime firstDay_ = 0;
    TDateTime lastDay_ = 0;
};
