#pragma once

// Test helper of the rule editors: a rotation station with the accepted playlists too, each
// table's rows as sorted texts (to see a table unchanged), and shortcuts for rule rows.

#include <algorithm>
#include <string>
#include <vector>

#include "office/rotation/RotationTestSupport.h"
#include "office/rotation/RuleTables.h"
#include "office/rotation/UseCategory.h"

class RuleStation : public RotationStation {
public:
    RuleStation()
    {
        CreateTable(GetTablePath(kPlayListTable), kPlayListTable);
        Exec("DELETE FROM \"" + GetTablePath(kPlayListTable) + "\"");
    }
    ~RuleStation() { RuleChangeFault = nullptr; }

    // Every row of the table as one text, sorted: equal dumps mean equal tables.
    static std::vector<std::string> Dump(int table)
    {
        std::vector<std::string> rows;
        for (const auto& row : Rows(table, "*")) {
            std::string text;
            for (const SqlValue& v : row)
                text += SqlLiteral(v) + "|";
            rows.push_back(text);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static void Category(const std::string& name, const std::string& slip = "", const std::string& protect = "P")
    {
        AddRow(kUseStyleTable, {{"FName", name},
                                {"FType", int64_t{0}},
                                {"FCategorySlip", slip.empty() ? name : slip},
                                {"FProtectName", protect},
                                {"FSlipping", int64_t{100}},
                                {"FPriority", int64_t{10}}});
    }
    static void Slot(const std::string& hour, int number, int kind, const std::string& category,
                     const std::string& protect = "")
    {
        AddRow(kFormatHourTable, {{"FName", hour},
                                  {"FNumber", int64_t{number}},
                                  {"FType", int64_t{kind}},
                                  {"FCategory", category},
                                  {"FTypeParm", int64_t{-1}},
                                  {"FProtect", protect}});
    }
    // The texts of one column of a table in the given order.
    static std::vector<std::string> Column(int table, const std::string& column, const std::string& orderBy = "")
    {
        std::vector<std::string> list;
        for (const auto& row : Rows(table, column, orderBy))
            list.push_back(std::holds_alternative<std::string>(row[0]) ? std::get<std::string>(row[0])
                           : IsNull(row[0])                           ? std::string()
                                                                      : SqlLiteral(row[0]));
        return list;
    }
};
