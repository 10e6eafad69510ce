/*
 * Turns the blocks of a loaded media plan into text lines for the music scheduler's day files.
 * Execute walks the chosen days through WriteExpTxtPGDays, works out each day's exclusion mode
 * once and asks BlockLine for every time row; BlockLine drops blocks that should not go out and
 * takes the length from BlockSize. The plan is held by reference, so it must outlive the export.
 */
#include "office/mediaplan/AdvExpTxtPG.h"

#include <algorithm>
#include <cmath>

#include "shared/station/ExclusionDays.h"

namespace {

// Dates count in days, so milliseconds are divided by this before they are added to one.
constexpr double DayMs = 86400000.0;

}  // namespace

TAdvTextExport::TAdvTextExport(const TAdvMediaPlan& plan)
    : plan_(plan), firstDay_(std::floor(plan.Plan.Start)), lastDay_(std::floor(plan.Plan.End))
{
    DateStart = firstDay_;
    DateEnd = lastDay_;
    if (DateEnd - DateStart > 5)
        DateEnd = DateStart + 4;
}

bool TAdvTextExport::CanExecute() const
{
    return DateStart <= DateEnd && DateStart >= firstDay_ && DateEnd <= lastDay_;
}

double TAdvTextExport::BlockSize(const TAdvBlock& block, int mode) const
{
    // Other is kept in tenths of a second.
    double seconds = block.Times.Other / 10.0;
    const auto& rolls = plan_.Lists().Rolls;
    for (const auto& list : block.Outputs)
        for (const TAdvOutput& output : list) {
            // An output may refer to no spot or to one past the end of the list; it then adds no
            // time.
            if (!output.Accepted || output.Roll < 0 ||
                output.Roll >= static_cast<int32_t>(rolls.size()))
                continue;
            const TAdvRollRec& roll = *rolls[static_cast<size_t>(output.Roll)];
            if (!ExclusionDenies(roll.Denied, mode))
                seconds += roll.Size;
        }
    return seconds;
}

std::string TAdvTextExport::BlockLine(const TExpTxtPGSettings& settings, size_t row, TDateTime day,
                                      int mode) const
{
    // The lower bound matters: a day before the period gives a negative index, which would wrap
    // round when cast to size_t.
    const auto dayIndex = static_cast<long>(std::floor(day - plan_.Plan.Start));
    if (row >= plan_.Plan.Rows.size() || dayIndex < 0 || dayIndex >= plan_.Plan.Days())
        return {};
    const TMediaMS_Time& time = plan_.Plan.Rows[row];
    const TAdvBlock& block = time.Blocks[static_cast<size_t>(dayIndex)];
    if (!block.Exists)
        return {};
    // A block without a template counts as one whose fields are all zero.
    static const TAdvShapeRec NoShape;
    const TAdvShapeRec& shape =
        block.Shape >= 0 && block.Shape < static_cast<int>(plan_.Shapes.size())
            ? plan_.Shapes[static_cast<size_t>(block.Shape)]
            : NoShape;
    if (ExclusionDenies(shape.FDenied, mode))
        return {};
    // Emptiness is judged without the mode, so a block whose spots are all denied that day still
    // gets a line, with only its own length.
    const bool empty = block.Empty();
    if (empty && !shape.FAlways)
        return {};
    const TDateTime blockTime = plan_.Plan.Start + static_cast<double>(dayIndex) + time.Time;
    // The wait window runs from this earlier start, not from the block's time. For a 10:00 block,
    // a preload of 60000 and a wait of 120000 give a start of 9:59 and an end of 10:01.
    const TDateTime start = blockTime - shape.FPreload / DayMs;
    return ExpTxtPGLine(settings, kAdvertExpTxtPG, start, blockTime, BlockSize(block, mode),
                        ExpTxtPGTime(settings, blockTime), start + shape.FWaitTime / DayMs);
}

bool TAdvTextExport::Execute(const TExpTxtPGSettings& settings,
                             const TExpTxtPGPrompts& prompts) const
{
    return WriteExpTxtPGDays(
        settings, kAdvertExpTxtPG, DateStart, DateEnd,
        [&](TDateTime day) {
            const int mode = ExclusionModeOfDay(day);
            std::vector<std::string> lines;
            for (size_t row = 0; row < plan_.Plan.Rows.size(); ++row)
                if (std::string line = BlockLine(settings, row, day, mode); !line.empty())
                    lines.push_back(std::move(line));
            return lines;
        },
        prompts);
}
