#pragma once

// Tests' access to the station's tables by their catalogue number: a statement run, a row
// added by column name, rows read back as values. One home for the test stations of every
// folder.

#include <string>
#include <utility>
#include <vector>

#include "platform/db/sql/Query.h"
#include "platform/db/sql/Table.h"
#include "shared/station/TablePaths.h"

using TStationRowValues = std::vector<std::pair<std::string, SqlValue>>;

inline void ExecStationSql(const std::string& sql)
{
    TQuery q;
    q.SQL.Add(sql);
    q.ExecSQL();
}

inline void AddStationRow(int table, const TStationRowValues& values)
{
    TTable t;
    t.TableName = GetTablePath(table);
    t.Open();
    t.Append();
    for (const auto& [name, value] : values)
        t.FieldByName(name).SetValue(value);
    t.Post();
}

// The rows of a table in the given order, each as the named columns' values.
inline std::vector<std::vector<SqlValue>> StationRows(int table, const std::string& columns,
                                                      const std::string& orderBy = "")
{
    TQuery q;
    q.SQL.Add("SELECT " + columns + " FROM \"" + GetTablePath(table) + "\"" +
              (orderBy.empty() ? "" : " ORDER BY " + orderBy));
    q.Open();
    std::vector<std::vector<SqlValue>> rows;
    for (; !q.Eof(); q.Next()) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < q.FieldCount(); ++i)
            row.push_back(q.Fields(i).Value());
    }
    return rows;
}
