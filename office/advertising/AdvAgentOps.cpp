/*
 * Reads and changes the advertising agents' table, mostly by parameterised SQL. An agent is known
 * by its name alone and orders carry that name, so the order counts, the order list and the pay
 * sheet are all found by it. Rows become cards through ReadAgentRow and go back through
 * WriteAgentRow. AddAgent makes a short row with default terms; SaveAgentCard later merges an
 * edited card into the stored row, for which it needs the card as it was first read. For a pay
 * sheet, PayPeriod gives the dates and PaySheetRows takes them as its bounds.
 */
#include "office/advertising/AdvAgentOps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/HeldTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Text.h"

// Orders are counted by a second query and added to the rows already read, so an agent without
// orders stays in the list with 0. A name found in orders but not among the agents adds nothing.
std::vector<TAgentRow> ReadAgents()
{
    std::vector<TAgentRow> rows;
    {
        TQuery q;
        // The columns come in another order than the fields of TAgentRow: the work date is column
        // 1 but the last field, so Fields(2) is placed before Fields(1) below.
        q.SQL.Add("SELECT FName, FWDate, FPhone FROM " + AdvTable(kAdvAgentTable) +
                  " ORDER BY FName");
        q.Open();
        for (; !q.Eof(); q.Next())
            rows.push_back(
                {q.Fields(0).AsString(), 0, q.Fields(2).AsString(), q.Fields(1).AsFloat()});
    }
    TQuery q;
    q.SQL.Add("SELECT FAgent, COUNT(*) FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FAgent IS NOT NULL GROUP BY FAgent");
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const std::string agent = q.Fields(0).AsString();
        for (TAgentRow& row : rows)
            if (row.Name == agent)
                row.Orders += q.Fields(1).AsInteger();
    }
    return rows;
}

// A value out of range is replaced, not moved to the nearest bound: a stored 150 reads as 10,
// while WriteAgentRow writes a card's 150 as 100.
int AgentPayPercent(int stored)
{
    return stored >= 1 && stored <= 100 ? stored : 10;
}

void ReadAgentRow(TDataSet& row, TAgentCard& card)
{
    card.Name = row.FieldByName("FName").AsString();
    card.BirthDate = row.FieldByName("FBDate").AsFloat();
    card.WorkDate = row.FieldByName("FWDate").AsFloat();
    card.Phone = row.FieldByName("FPhone").AsString();
    card.Passport = row.FieldByName("FPassport").AsString();
    card.Addres = row.FieldByName("FAddres").AsString();
    card.Added = row.FieldByName("FAdded").AsString();
    // The months are passed on as stored, with no range applied; WriteAgentRow limits them on the
    // way back.
    card.PayMonths = row.FieldByName("FPayMon").AsInteger();
    card.PayPercent = AgentPayPercent(row.FieldByName("FPayProc").AsInteger());
}

// When no row has the name, `card` keeps what the caller had in it.
bool ReadAgentCard(const std::string& name, TAgentCard& card)
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
    q.ParamByName("Name").SetAsString(name);
    q.Open();
    if (q.Eof())
        return false;
    ReadAgentRow(q, card);
    return true;
}

std::vector<TAgentOrder> ReadAgentOrders(const std::string& name)
{
    std::vector<TAgentOrder> orders;
    TQuery q;
    q.SQL.Add("SELECT FOrder, FYear, FDate, FClient, ForAgent FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FAgent = :Name ORDER BY FYear, FOrder");
    q.ParamByName("Name").SetAsString(name);
    q.Open();
    for (; !q.Eof(); q.Next())
        orders.push_back({q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsFloat(),
                          q.Fields(3).AsString(), RoundMoney(q.Fields(4).AsFloat())});
    return orders;
}

namespace {

// Case is folded on both sides by the query itself, so a stored "Alfa" is found when "ALFA" is
// asked for.
bool AgentExists(const std::string& name, const std::string& except = {})
{
    TQuery q;
    q.SQL.Add("SELECT FName FROM " + AdvTable(kAdvAgentTable) +
              " WHERE UPPER(FName) = UPPER(:Name)");
    q.ParamByName("Name").SetAsString(name);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (except.empty() || q.Fields(0).AsString() != except)
            return true;
    return false;
}

// Brings a card to the form in which it is stored: texts trimmed, dates cut to whole days, and
// numbers held within their ranges, so 0 months becomes 1 and 30 becomes 24.
void WriteAgentRow(TDataSet& row, const TAgentCard& card)
{
    row.FieldByName("FName").SetAsString(Trim(card.Name));
    // A date not given stays blank: day 0 written would be a date to every other reader.
    for (const auto& [column, day] :
         {std::pair{"FBDate", card.BirthDate}, std::pair{"FWDate", card.WorkDate}}) {
        // A value of 0.75 lies in day 0 and is cleared; 46000.6 is written as 46000.
        if (std::floor(day) >= 1)
            row.FieldByName(column).SetAsDateTime(std::floor(day));
        else
            row.FieldByName(column).Clear();
    }
    row.FieldByName("FAddres").SetAsString(Trim(card.Addres));
    row.FieldByName("FPhone").SetAsString(Trim(card.Phone));
    row.FieldByName("FPassport").SetAsString(Trim(card.Passport));
    row.FieldByName("FAdded").SetAsString(Trim(card.Added));
    row.FieldByName("FPayMon").SetAsInteger(std::clamp(card.PayMonths, 1, 24));
    row.FieldByName("FPayProc").SetAsInteger(std::clamp(card.PayPercent, 1, 100));
}

}  // namespace

std::string AddAgent(const std::string& typedName, TDateTime today)
{
    const std::string name = Trim(typedName);
    if (name.empty())
        return "Не указано имя агента";
    if (AgentExists(name))
        return "Агент " + name + " уже существует";
    TQuery q;
    // The 1 and 10 repeat the defaults of TAgentCard, and 10 is also the fallback of
    // AgentPayPercent; change them together.
    q.SQL.Add("INSERT INTO " + AdvTable(kAdvAgentTable) +
              " (FName, FWDate, FPayMon, FPayProc) VALUES (:Name, :WDate, 1, 10)");
    q.ParamByName("Name").SetAsString(name);
    q.ParamByName("WDate").SetAsDate(std::floor(today));
    q.ExecSQL();
    return {};
}

TAgentSaveResult SaveAgentCard(const TAgentCard& read, const TAgentCard& card, TRowWrite mode)
{
    TAgentSaveResult result;
    const std::string name = Trim(card.Name);
    if (name.empty()) {
        result.state = TAgentSave::Refused;
        result.message = "Не указано имя агента";
        return result;
    }
    // Taken before the name is checked and kept until the return, so the check, the search and the
    // write all happen under one hold of the table.
    const THeldTables held({AdvTablePath(kAdvAgentTable)});
    // An unchanged name is not looked up, because the query would find the agent's own row and
    // refuse the save.
    if (name != read.Name) {
        TQuery q;
        q.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
        q.ParamByName("Name").SetAsString(name);
        q.Open();
        if (q.Fields(0).AsInteger() > 0) {
            result.state = TAgentSave::Refused;
            result.message = "Агент " + name + " уже существует";
            return result;
        }
    }
    TTable t;
    t.TableName = AdvTablePath(kAdvAgentTable);
    t.Open();
    // The row is sought by the name as read, since the card may already carry a new one.
    if (!t.Locate("FName", {SqlValue(read.Name)})) {
        result.state = TAgentSave::Gone;
        result.message = RowGoneText("агента «" + read.Name + "»");
        return result;
    }
    // Both versions pass through WriteAgentRow, so its trimming and limits fall on each alike: 0
    // months in both cards becomes 1 in both and does not count as the user's change.
    TRowMerge merge(
        t, [&](TDataSet& row) { WriteAgentRow(row, read); },
        [&](TDataSet& row) { WriteAgentRow(row, card); }, mode.Shown());
    if (!merge.Post(mode)) {
        result.state = TAgentSave::Conflict;
        result.conflicts = merge.Conflicts();
        merge.ReadStored([&](TDataSet& row) { ReadAgentRow(row, result.stored); });
        merge.ReadMerged([&](TDataSet& row) { ReadAgentRow(row, result.merged); });
        return result;
    }
    result.state = TAgentSave::Saved;
    // Read back after the write, so the caller gets the values as stored, including changes made
    // elsewhere that the merge kept.
    merge.ReadStored([&](TDataSet& row) { ReadAgentRow(row, result.stored); });
    return result;
}

// Only the agent's row goes. Orders keep the name in FAgent, and ReadAgents no longer shows a
// count for it.
void DeleteAgent(const std::string& name)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
    q.ParamByName("Name").SetAsString(name);
    q.ExecSQL();
}

// The result is a single month, the earliest of the span. For March 2026 and 3 months, `first` is
// 1 January and `last` is 31 January 2026; with 1 month it is March itself.
void PayPeriod(int month, int year, int months, TDateTime& first, TDateTime& last)
{
    const TDateTime chosen = EncodeDate(year, month, 1);
    first = IncMonth(chosen, -(std::max(months, 1) - 1));
    // One day before the next month begins, which gives the right last day for months of any
    // length.
    last = IncMonth(first, 1) - 1;
}

std::vector<TPayRow> PaySheetRows(const std::string& agent, TDateTime first, TDateTime last,
                                  int months, TMoney& total)
{
    std::vector<TPayRow> rows;
    total = {};
    TQuery q;
    q.SQL.Add("SELECT FOrder, FYear, FDate, ForAgent FROM " + AdvTable(kAdvOrderTable) +
              " WHERE FAgent = :Agent AND FExec = TRUE AND FDate >= :First AND FDate <= :Last "
              "ORDER BY FDate");
    q.ParamByName("Agent").SetAsString(agent);
    q.ParamByName("First").SetAsDate(std::floor(first));
    q.ParamByName("Last").SetAsDate(std::floor(last));
    q.Open();
    // Keeps the division below from meeting zero; PayPeriod raises `months` in the same way.
    const int n = std::max(months, 1);
    for (; !q.Eof(); q.Next()) {
        TPayRow row{q.Fields(0).AsInteger(),
                    q.Fields(1).AsInteger(),
                    q.Fields(2).AsFloat(),
                    RoundMoney(q.Fields(3).AsFloat()),
                    {}};
        row.Share = RoundMoney(row.ForAgent.AsDouble() / n);
        // The rounded shares are summed, so the total agrees with the rows shown: two orders of
        // 100.00 over 3 months give 33.33 each and 66.66 in all, not 66.67.
        total = total + row.Share;
        rows.push_back(row);
    }
    return rows;
}
