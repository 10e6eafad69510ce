#include "office/mediaplan/PlanRolls.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Text.h"

void SortPlanRolls(std::vector<TAdvRollRec*>& rolls)
{
    std::stable_sort(rolls.begin(), rolls.end(), [](const TAdvRollRec* a, const TAdvRollRec* b) {
        if (a->Recycle != b->Recycle)
            return !a->Recycle;
        return AnsiCompareText(a->Name, b->Name) < 0;
    });
}

std::vector<TAdvRollRec*> ClientPlanRolls(const TAdvCatalogue& lists, const TAdvOrderRec& order)
{
    std::vector<TAdvRollRec*> rolls;
    for (const auto& roll : lists.Rolls)
        if (!roll->Recycle && roll->Client && order.Client &&
            roll->Client->ShortName == order.Client->ShortName)
            rolls.push_back(roll.get());
    SortPlanRolls(rolls);
    return rolls;
}

std::vector<TAdvRollRec*> UsedPlanRolls(const TAdvCatalogue& lists, const TAdvOrderRec& order,
                                        TDateTime start, TDateTime end, TDateTime today)
{
    std::set<std::string> names;
    today = std::trunc(today);
    std::vector<TStationTable> tables;
    if (today > start)
        tables.push_back(kAdvStoreTable);
    if (today <= end)
        tables.push_back(kAdvBlockTable);
    for (const TStationTable table : tables) {
        TQuery q;
        q.SQL.Add("SELECT DISTINCT FName FROM " + AdvTable(table) +
                  " WHERE FOrder=:O AND FYearOrder=:Y AND FDate BETWEEN :S AND :E");
        q.ParamByName("O").SetAsInteger(order.Order);
        q.ParamByName("Y").SetAsInteger(order.Year);
        q.ParamByName("S").SetAsDateTime(start);
        q.ParamByName("E").SetAsDateTime(end);
        q.Open();
        for (; !q.Eof(); q.Next())
            names.insert(q.FieldByName("FName").AsString());
    }
    std::vector<TAdvRollRec*> rolls;
    for (const std::string& name : names)
        if (TAdvRollRec* roll = lists.FindRoll(name); roll && !roll->Recycle)
            rolls.push_back(roll);
    SortPlanRolls(rolls);
    return rolls;
}

std::vector<int> ArchivedPlanRolls(const TAdvMediaPlan& plan)
{
    std::set<int> found;
    const auto& rolls = plan.Lists().Rolls;
    for (const TMediaMS_Time& row : plan.Plan.Rows)
        for (const TAdvBlock& block : row.Blocks)
            if (block.Exists)
                for (const auto& list : block.Outputs)
                    for (const TAdvOutput& o : list)
                        if (o.Roll >= 0 && o.Roll < static_cast<int>(rolls.size()) &&
                            rolls[static_cast<size_t>(o.Roll)]->Recycle)
                            found.insert(o.Roll);
    return {found.begin(), found.end()};
}

bool TakeOutOfArchive(const std::vector<TAdvRollRec*>& rolls)
{
    TRuleTable table(kAdvRollTable);
    for (const TAdvRollRec* roll : rolls)
        for (const size_t id :
             table.Where([&](size_t id) { return table.Text(id, "FName") == roll->Name; })) {
            paradox::Record row = table.Row(id);
            table.SetBool(row, "FRecycle", false);
            table.Update(id, std::move(row));
        }
    if (!table.Empty() && !CommitRuleChange({&table}))
        return false;
    for (TAdvRollRec* roll : rolls)
        roll->Recycle = false;
    return true;
}

bool SetRollPos(TAdvRollRec& roll, int position)
{
    TQuery q;
    q.SQL.Add("UPDATE " + AdvTable(kAdvRollTable) + " SET FInBlock=:P WHERE FName=:N");
    q.ParamByName("P").SetAsInteger(position);
    q.ParamByName("N").SetAsString(roll.Name);
    q.ExecSQL();
    if (q.RowsAffected() == 0)
        return false;
    roll.InBlock = static_cast<uint8_t>(position);
    return true;
}

bool AcceptOrder(TAdvOrderRec& order)
{
    TQuery q;
    q.SQL.Add("UPDATE " + AdvTable(kAdvOrderTable) +
              " SET FExec=TRUE WHERE FOrder=:O AND FYear=:Y");
    q.ParamByName("O").SetAsInteger(order.Order);
    q.ParamByName("Y").SetAsInteger(order.Year);
    q.ExecSQL();
    if (q.RowsAffected() == 0)
        return false;
    order.Exec = true;
    return true;
}

int RollThreshold(const TAdvRollRec& roll, bool calcSize)
{
    // The lengths are kept to a tenth or a millisecond: a hair over the whole second below
    // must not count as the second above, nor a float just under it as the second below.
    return static_cast<int>(std::trunc((calcSize ? roll.CalcSize : roll.Size) + 1e-9));
}
