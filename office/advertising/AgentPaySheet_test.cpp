#include "office/advertising/AgentPaySheet.h"

#include <gtest/gtest.h>

#include "office/advertising/AdvTestStation.h"
#include "office/reports/ZMHTML.h"

namespace {

void AddOrder(int order, int year, TDateTime date, const std::string& agent, bool exec,
              double forAgent)
{
    AdvTestStation::AddRow(kAdvOrderTable, {{"FOrder", SqlValue(int64_t{order})},
                                            {"FYear", SqlValue(int64_t{year})},
                                            {"FDate", SqlValue(static_cast<int64_t>(date))},
                                            {"FAgent", SqlValue(agent)},
                                            {"FExec", SqlValue(int64_t{exec ? 1 : 0})},
                                            {"ForAgent", SqlValue(forAgent)}});
}

std::string Variable(const std::string& name)
{
    const std::vector<std::string>* lines = HTMLVariable(name);
    std::string text;
    if (lines)
        for (const std::string& line : *lines)
            text += line;
    return text;
}

TEST(AgentPaySheet, TheMonthPaidCountsBackAndSharesTheAmounts)
{
    AdvTestStation station;
    AddOrder(1, 2026, EncodeDate(2026, 1, 10), "Иванов", true, 100.0);
    AddOrder(2, 2026, EncodeDate(2026, 1, 20), "Иванов", true, 50.0);
    AddOrder(3, 2026, EncodeDate(2026, 1, 15), "Иванов", false, 70.0);
    AddOrder(4, 2026, EncodeDate(2026, 2, 1), "Иванов", true, 30.0);
    AddOrder(5, 2026, EncodeDate(2026, 1, 12), "Петров", true, 90.0);
    TPaySheetTexts texts;
    texts.Title = "Ведомость";
    texts.Period = "январь";
    texts.Headings = {"Заказ", "Дата", "Сумма", "К выплате"};

    BuildPaySheet("Иванов", 3, 2026, 3, texts);
    EXPECT_EQ(Variable("Date_Start"), "01.01.2026");
    EXPECT_EQ(Variable("Date_End"), "31.01.2026");
    EXPECT_EQ(Variable("Agent_Name"), "Иванов");
    EXPECT_EQ(Variable("Title"), "Ведомость");
    const std::string table = Variable("Table_Border");
    EXPECT_NE(table.find("1/2026"), std::string::npos) << table;
    EXPECT_NE(table.find("2/2026"), std::string::npos);
    EXPECT_EQ(table.find("3/2026"), std::string::npos) << "not accepted to air";
    EXPECT_EQ(table.find("4/2026"), std::string::npos) << "outside the month";
    EXPECT_EQ(table.find("5/2026"), std::string::npos) << "another agent";
    EXPECT_NE(table.find("К выплате"), std::string::npos);
    // A third of 100.00 and of 50.00, each rounded to kopecks.
    EXPECT_NE(table.find("33.33"), std::string::npos);
    EXPECT_NE(table.find("16.67"), std::string::npos);
    EXPECT_EQ(Variable("Total"), "  50.00");
    EXPECT_NE(Variable("Total_String").find("00 коп."), std::string::npos)
        << Variable("Total_String");
    HTMLClear();

    BuildPaySheet("Иванов", 1, 2026, 3, texts);
    EXPECT_EQ(Variable("Date_Start"), "01.11.2025") << "January with 3 months: November before";
    EXPECT_EQ(Variable("Total"), "   0.00");
    HTMLClear();
}

}  // namespace
