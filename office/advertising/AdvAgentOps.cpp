#include "office/advertising/AdvAgentOps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "office/advertising/AdvTables.h"
#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "platform/rtl/Text.h"

std::vector<TAgentRow> ReadAgents()
{
    std::vector<TAgentRow> rows;
    {
        TQuery q;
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

int AgentPayPercent(int stored)
{
    return stored >= 1 && stored <= 100 ? stored : 10;
}

bool ReadAgentCard(const std::string& name, TAgentCard& card)
{
    TQuery q;
    q.SQL.Add("SELECT * FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
    q.ParamByName("Name").SetAsString(name);
    q.Open();
    if (q.Eof())
        return false;
    card.Name = q.FieldByName("FName").AsString();
    card.BirthDate = q.FieldByName("FBDate").AsFloat();
    card.WorkDate = q.FieldByName("FWDate").AsFloat();
    card.Phone = q.FieldByName("FPhone").AsString();
    card.Passport = q.FieldByName("FPassport").AsString();
    card.Addres = q.FieldByName("FAddres").AsString();
    card.Added = q.FieldByName("FAdded").AsString();
    card.PayMonths = q.FieldByName("FPayMon").AsInteger();
    card.PayPercent = AgentPayPercent(q.FieldByName("FPayProc").AsInteger());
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

}  // namespace

std::string AddAgent(const std::string& typedName, TDateTime today)
{
    const std::string name = Trim(typedName);
    if (name.empty())
        return "Не указано имя агента";
    if (AgentExists(name))
        return "Агент " + name + " уже существует";
    TQuery q;
    q.SQL.Add("INSERT INTO " + AdvTable(kAdvAgentTable) +
              " (FName, FWDate, FPayMon, FPayProc) VALUES (:Name, :WDate, 1, 10)");
    q.ParamByName("Name").SetAsString(name);
    q.ParamByName("WDate").SetAsDate(std::floor(today));
    q.ExecSQL();
    return {};
}

std::string SaveAgentCard(const std::string& selected, const TAgentCard& card)
{
    const std::string name = Trim(card.Name);
    if (name.empty())
        return "Не указано имя агента";
    if (name != selected) {
        TQuery q;
        q.SQL.Add("SELECT COUNT(*) FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
        q.ParamByName("Name").SetAsString(name);
        q.Open();
        if (q.Fields(0).AsInteger() > 0)
            return "Агент " + name + " уже существует";
    }
    TQuery q;
    q.SQL.Add(
        "UPDATE " + AdvTable(kAdvAgentTable) +
        " SET FName = :Name, FBDate = :BDate, FWDate = :WDate, FAddres = :Addres, FPhone = :Phone,"
        " FPassport = :Passport, FAdded = :Added, FPayMon = :PayMon, FPayProc = :PayProc WHERE "
        "FName = :Old");
    q.ParamByName("Name").SetAsString(name);
    // A date not given stays blank: day 0 written would be a date to every other reader.
    for (const auto& [param, day] :
         {std::pair{"BDate", card.BirthDate}, std::pair{"WDate", card.WorkDate}}) {
        if (std::floor(day) >= 1)
            q.ParamByName(param).SetAsDate(std::floor(day));
        else
            q.ParamByName(param).Clear();
    }
    q.ParamByName("Addres").SetAsString(Trim(card.Addres));
    q.ParamByName("Phone").SetAsString(Trim(card.Phone));
    q.ParamByName("Passport").SetAsString(Trim(card.Passport));
    q.ParamByName("Added").SetAsString(Trim(card.Added));
    q.ParamByName("PayMon").SetAsInteger(std::clamp(card.PayMonths, 1, 24));
    q.ParamByName("PayProc").SetAsInteger(std::clamp(card.PayPercent, 1, 100));
    q.ParamByName("Old").SetAsString(selected);
    q.ExecSQL();
    return {};
}

void DeleteAgent(const std::string& name)
{
    TQuery q;
    q.SQL.Add("DELETE FROM " + AdvTable(kAdvAgentTable) + " WHERE FName = :Name");
    q.ParamByName("Name").SetAsString(name);
    q.ExecSQL();
}

void PayPeriod(int month, int year, int months, TDateTime& first, TDateTime& last)
{
    const TDateTime chosen = EncodeDate(year, month, 1);
    first = IncMonth(chosen, -(std::max(months, 1) - 1));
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
    const int n = std::max(months, 1);
    for (; !q.Eof(); q.Next()) {
        TPayRow row{q.Fields(0).AsInteger(),
                    q.Fields(1).AsInteger(),
                    q.Fields(2).AsFloat(),
                    RoundMoney(q.Fields(3).AsFloat()),
                    {}};
        row.Share = RoundMoney(row.ForAgent.AsDouble() / n);
        total = total + row.Share;
        rows.push_back(row);
    }
    return rows;
}
