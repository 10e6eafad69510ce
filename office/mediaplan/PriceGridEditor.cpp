#include "office/mediaplan/PriceGridEditor.h"

#include <algorithm>
#include <cmath>

#include "office/advertising/AdvTables.h"
#include "office/rotation/RuleTables.h"
#include "platform/db/sql/Query.h"
#include "platform/rtl/Format.h"

namespace {

const char* const UpFields[4] = {"FUP1", "FUP2", "FUP3", "FUPL"};

std::string MinutesSeconds(int seconds)
{
    return Format("%2.2d:%2.2d", {seconds / 60, seconds % 60});
}

// The rows of one grid, type and bound: the query's WHERE with its parameters set.
void RangeQuery(TQuery& q, const std::string& select, const TPriceGridEditor& editor)
{
    q.SQL.Add(select + " FROM " + AdvTable(kAdvCostTable) +
              " WHERE FName=:N AND FType=:T AND FFSize=:B");
    q.ParamByName("N").SetAsString(editor.Grid);
    q.ParamByName("T").SetAsInteger(editor.Type);
    q.ParamByName("B").SetAsInteger(editor.Bound);
}

}  // namespace

std::vector<std::string> TPriceGridEditor::GridNames()
{
    std::vector<std::string> names;
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FName FROM " + AdvTable(kAdvCostTable) + " ORDER BY FName");
    q.Open();
    for (; !q.Eof(); q.Next())
        names.push_back(q.FieldByName("FName").AsString());
    return names;
}

std::vector<int> TPriceGridEditor::Ranges() const
{
    std::vector<int> bounds;
    TQuery q;
    q.SQL.Add("SELECT DISTINCT FFSize FROM " + AdvTable(kAdvCostTable) +
              " WHERE FName=:N AND FType=:T ORDER BY FFSize");
    q.ParamByName("N").SetAsString(Grid);
    q.ParamByName("T").SetAsInteger(Type);
    q.Open();
    for (; !q.Eof(); q.Next())
        bounds.push_back(q.FieldByName("FFSize").AsInteger());
    // However the rows came, the ranges run upwards, one a bound.
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    if (bounds.empty() || bounds.back() < MaxBound)
        bounds.push_back(MaxBound);
    return bounds;
}

std::string TPriceGridEditor::RangeText(int previousBound, int bound, bool first)
{
    return MinutesSeconds(first ? 0 : previousBound + 1) + " - " + MinutesSeconds(bound);
}

TRangePrices TPriceGridEditor::Prices() const
{
    TRangePrices prices;
    TQuery q;
    RangeQuery(q, "SELECT FDayOfWeek, FHour, FCost", *this);
    q.Open();
    for (; !q.Eof(); q.Next()) {
        const int day = q.FieldByName("FDayOfWeek").AsInteger();
        const int hour = q.FieldByName("FHour").AsInteger();
        if (day >= 0 && day < 7 && hour >= 0 && hour < 24)
            prices[static_cast<size_t>(day)][static_cast<size_t>(hour)] =
                q.FieldByName("FCost").AsFloat();
    }
    return prices;
}

std::optional<TPriceCellValues> TPriceGridEditor::Cell(int day, int hour) const
{
    TQuery q;
    RangeQuery(q, "SELECT *", *this);
    q.SQL.Add(" AND FDayOfWeek=:D AND FHour=:H");
    q.ParamByName("D").SetAsInteger(day);
    q.ParamByName("H").SetAsInteger(hour);
    q.Open();
    if (q.Eof())
        return std::nullopt;
    TPriceCellValues values;
    values.Cost = q.FieldByName("FCost").AsFloat();
    for (size_t i = 0; i < 4; ++i)
        values.Up[i] = q.FieldByName(UpFields[i]).AsFloat();
    const TField* mode = q.FindField("FMode");
    values.Mode = mode && !mode->IsNull() ? std::clamp(mode->AsInteger(), 0, 2) : 0;
    return values;
}

bool TPriceGridEditor::WriteCells(const std::vector<TPriceCellPlace>& cells,
                                  const TPriceCellValues& values)
{
    TRuleTable table(kAdvCostTable);
    for (const TPriceCellPlace& cell : cells) {
        const std::vector<size_t> ids = table.Where([&](size_t id) {
            return table.Text(id, "FName") == Grid && table.Int(id, "FType") == Type &&
                   table.Int(id, "FFSize") == Bound && table.Int(id, "FDayOfWeek") == cell.Day &&
                   table.Int(id, "FHour") == cell.Hour;
        });
        paradox::Record row = ids.empty() ? table.NewRow() : table.Row(ids.front());
        table.Set(row, "FName", Grid);
        table.Set(row, "FType", int64_t{Type});
        table.Set(row, "FFSize", int64_t{Bound});
        table.Set(row, "FDayOfWeek", int64_t{cell.Day});
        table.Set(row, "FHour", int64_t{cell.Hour});
        row[table.Field("FCost")] = paradox::Value::Float(values.Cost);
        for (size_t i = 0; i < 4; ++i)
            row[table.Field(UpFields[i])] = paradox::Value::Float(values.Up[i]);
        table.Set(row, "FMode", int64_t{std::clamp(values.Mode, 0, 2)});
        if (ids.empty())
            table.Append(std::move(row));
        else
            table.Update(ids.front(), std::move(row));
    }
    return table.Empty() || CommitRuleChange({&table});
}

bool TPriceGridEditor::DeleteGrid(const std::string& name)
{
    TRuleTable table(kAdvCostTable);
    for (const size_t id : table.Where([&](size_t id) { return table.Text(id, "FName") == name; }))
        table.Delete(id);
    return table.Empty() || CommitRuleChange({&table});
}

bool TPriceGridEditor::DeleteRange()
{
    TRuleTable table(kAdvCostTable);
    for (const size_t id : table.Where([&](size_t id) {
             return table.Text(id, "FName") == Grid && table.Int(id, "FType") == Type &&
                    table.Int(id, "FFSize") == Bound;
         }))
        table.Delete(id);
    return table.Empty() || CommitRuleChange({&table});
}

TColor TPriceGridEditor::LightColor(TColor color)
{
    const auto light = [](int b) { return b < 255 ? b + (256 - b) / 3 * 2 : 255; };
    return RGB(static_cast<uint8_t>(light(GetRValue(color))),
               static_cast<uint8_t>(light(GetGValue(color))),
               static_cast<uint8_t>(light(GetBValue(color))));
}
