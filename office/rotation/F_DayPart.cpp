/*
 * Stores a day part by deleting the rows that carry its name and appending a fresh one, with both
 * steps committed together.
 */
#include "office/rotation/F_DayPart.h"

#include "office/rotation/PlayLister.h"
#include "office/rotation/RuleTables.h"

bool StoreDayPart(const TDayPartMask& record)
{
    const std::string name = record.Name.str();
    if (name.empty()) {
        RuleError("Error in StoreDayPart: xName=\"\"");
        return false;
    }
    TRuleTable table(kDayPartTable);
    for (size_t id : table.Where([&](size_t id) { return table.Text(id, "FName") == name; }))
        table.Delete(id);
    paradox::Record row = table.NewRow();
    table.Set(row, "FName", name);
    // Reads Masks and not the Allowed flags, so edited flags must be folded into the masks
    // beforehand.
    for (int d = 0; d < 7; ++d)
        table.Set(row, ("FDOW" + std::to_string(d)).c_str(), int64_t{record.Masks[size_t(d)]});
    table.Append(std::move(row));
    return CommitRuleChange({&table});
}
