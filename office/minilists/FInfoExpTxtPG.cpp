/*
 * Turns a media plan into the lines of day text files. Execute gives WriteExpTxtPGDays a callback
 * that walks the plan's rows for a day; BlockLine finds the list in the row's cell, BlockSize adds
 * up its length, and ScheduledRoll looks up elements whose roll comes from the schedule table.
 * Execute does not check the period itself, so CanExecute has to be asked first.
 */
#include "office/minilists/FInfoExpTxtPG.h"

#include <algorithm>
#include <cmath>

#include "office/minilists/F_EditList.h"
#include "office/minilists/F_MinilistTime.h"
#include "office/minilists/MinilistModel.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"
#include "shared/media/MediaFileRec.h"
#include "shared/station/ExclusionDays.h"

namespace {

// The length counted for a command element, and also the shortest list that gets a line.
constexpr double kCommandSeconds = 0.1;

// The roll scheduled for the element at exactly this moment: the first BlockShed row of the
// list, moment and type whose roll is one of the group's elements (letter case aside), named
// as the group names it.
std::string ScheduledRoll(const std::string& list, int type, const std::string& group,
                          TDateTime moment)
{
    const std::vector<std::string> names = EditorElements(type, group);
    TQuery q;
    q.SQL.Add("SELECT FRoll FROM " + Quoted(BlockShedTable()) +
              " WHERE FDate = :date AND FTime = :time AND FKey = :key AND FName = :name");
    // The moment is split into whole day and fraction: 45000.75 asks for date 45000 and time 0.75,
    // which is 18:00.
    q.ParamByName("date").SetAsDate(std::floor(moment));
    q.ParamByName("time").SetAsTime(moment - std::floor(moment));
    q.ParamByName("key").SetAsInteger(type);
    q.ParamByName("name").SetAsString(list);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string roll = q.Fields(0).AsString();
        // The group's own spelling: the catalogue that gives the length tells case apart.
        const auto name = std::find_if(names.begin(), names.end(),
                                       [&](const std::string& n) { return SameText(n, roll); });
        if (name != names.end())
            return *name;
    }
    return {};
}

}  // namespace

TMinilistTextExport::TMinilistTextExport(const TMediaPlan& plan, TDateTime first)
    : plan_(plan), firstDay_(std::floor(first)), lastDay_(std::floor(plan.End))
{
    DateStart = firstDay_;
    DateEnd = lastDay_;
    // Shortens only the days offered at first: a plan over days 100 to 107 starts with 100 to 104.
    // CanExecute still accepts any period within the whole plan.
    if (DateEnd - DateStart > 5)
        DateEnd = DateStart + 4;
}

bool TMinilistTextExport::CanExecute() const
{
    return DateStart <= DateEnd && DateStart >= firstDay_ && DateEnd <= lastDay_;
}

double TMinilistTextExport::BlockSize(const TInfoBlock& list, TDateTime moment, int mode) const
{
    double seconds = 0;
    for (const TInfoBlockItem& item : list.Content) {
        if (ExclusionDenies(item.Denied, mode))
            continue;
        if (KeyElementType(item.Key) == etCommand) {
            seconds += kCommandSeconds;
        } else if (item.Key >= kKeySchedule) {
            // The key carries the element type shifted up by kKeySchedule. When no roll is
            // scheduled for the moment, the element adds nothing.
            const int type = item.Key - kKeySchedule;
            const std::string roll = ScheduledRoll(list.Name, type, item.Roll, moment);
            if (!roll.empty())
                seconds += GetGroupMeanLength(type, roll) * 86400.0;
        } else {
            // Mean lengths are fractions of a day: 30 seconds is about 0.000347, times 86400.
            seconds += GetGroupMeanLength(item.Key, item.Roll) * 86400.0;
        }
    }
    return seconds;
}

std::string TMinilistTextExport::BlockLine(const TExpTxtPGSettings& settings, size_t row,
                                           TDateTime day, int mode) const
{
    const TMediaTime& time = plan_.Rows[row];
    // Rounded down before the cast, which would turn -0.5 into 0 and take a day before the plan
    // for its first.
    const auto dayIndex = static_cast<long>(std::floor(day - plan_.Start));
    if (dayIndex < 0 || dayIndex >= static_cast<long>(time.Cells.size()))
        return {};
    const int index = time.Cells[static_cast<size_t>(dayIndex)];
    if (index < 0)
        return {};
    const TInfoBlock& list = plan_.Lists[static_cast<size_t>(index)];
    if (list.Type == mtManual || list.Type == mtAdvert || ExclusionDenies(list.Denied, mode))
        return {};
    const TDateTime start = std::floor(day) + time.Time;
    const double seconds = BlockSize(list, start, mode);
    // The small tolerance keeps a list of one command despite rounding; a list whose elements are
    // all denied sums to 0 and is left out.
    if (seconds < kCommandSeconds - 1e-9)
        return {};
    return ExpTxtPGLine(settings, kMinilistExpTxtPG, start, start, seconds, list.Name,
                        start + time.Wait);
}

bool TMinilistTextExport::Execute(const TExpTxtPGSettings& settings, const TPrompts& prompts) const
{
    return WriteExpTxtPGDays(
        settings, kMinilistExpTxtPG, DateStart, DateEnd,
        [&](TDateTime day) {
            // Found once per day, so lists and their elements are judged by the same mode. Lines
            // keep the order of the plan's rows.
            const int mode = ExclusionModeOfDay(day);
            std::vector<std::string> lines;
            for (size_t row = 0; row < plan_.Rows.size(); ++row)
                if (std::string line = BlockLine(settings, row, day, mode); !line.empty())
                    lines.push_back(std::move(line));
            return lines;
        },
        prompts);
}
