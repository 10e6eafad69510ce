/*
 * Checks the agent's pay sheet through the variables it leaves in the report service, and then
 * through a finished page. Each test builds its own station, adds order rows to the database and
 * calls BuildPaySheet. The report service is shared between tests, so HTMLClear follows each
 * sheet.
 */
#include "office/advertising/AgentPaySheet.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "office/advertising/AdvTestStation.h"
#include "office/reports/ZMHTML.h"
#include "platform/testing/SourceTree.h"
#include "platform/testing/TempFolder.h"

namespace {

// Writes the order row directly. The date is stored as whole days and the accepted flag as 0 or 1,
// the form the sheet's query has to match.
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

// Joins the lines of a variable without separators, so a search also finds text split over lines.
// An unknown variable gives an empty text.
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
    // Orders 1 and 2 belong on the sheet. The other three each miss by one condition: 3 is not
    // accepted, 4 is dated one day after the period's end and 5 belongs to another agent.
    AddOrder(1, 2026, EncodeDate(2026, 1, 10), "Иванов", true, 100.0);
    AddOrder(2, 2026, EncodeDate(2026, 1, 20), "Иванов", true, 50.0);
    AddOrder(3, 2026, EncodeDate(2026, 1, 15), "Иванов", false, 70.0);
    AddOrder(4, 2026, EncodeDate(2026, 2, 1), "Иванов", true, 30.0);
    AddOrder(5, 2026, EncodeDate(2026, 1, 12), "Петров", true, 90.0);
    TPaySheetTexts texts;
    texts.Title = "Ведомость";
    texts.Period = "январь";
    texts.Headings = {"Заказ", "Дата", "Сумма", "К выплате"};

    // The month asked for counts as the first of the three, so March goes back two months, to
    // January.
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
    // 50.00 / 3 is 16.666..., rounded up to 16.67, while 33.333... goes down to 33.33.
    EXPECT_NE(table.find("16.67"), std::string::npos);
    // The rounded shares add up exactly, 33.33 + 16.67, and two blanks pad the sum to seven
    // characters.
    EXPECT_EQ(Variable("Total"), "  50.00");
    EXPECT_NE(Variable("Total_String").find("00 коп."), std::string::npos)
        << Variable("Total_String");
    HTMLClear();

    // Counting back crosses the year: two months before January 2026. No order lies there, so the
    // total is zero but still set.
    BuildPaySheet("Иванов", 1, 2026, 3, texts);
    EXPECT_EQ(Variable("Date_Start"), "01.11.2025") << "January with 3 months: November before";
    EXPECT_EQ(Variable("Total"), "   0.00");
    HTMLClear();
}

// The pay sheet's templates come from its section of HTML.ini: a station without the section is
// told so and gets the default; the demo station's section gives its page, which carries the
// sheet.
TEST(AgentPaySheet, ItsTemplatesComeFromItsSectionOfHtmlIni)
{
    AdvTestStation station;
    // With one month the period is March itself and the share is the whole 100.00.
    AddOrder(1, 2026, EncodeDate(2026, 3, 10), "Иванов", true, 100.0);
    TPaySheetTexts texts;
    texts.Title = "Ведомость выплат агенту";
    texts.Period = "за период с 01.03.2026 по 31.03.2026";
    texts.Headings = {"Заказ", "Дата заказа", "Сумма агенту", "К выплате"};
    // The file exists but has only a section of another report, which leads to the message about
    // the missing section.
    station.home.write("HTML.ini", "[AllAir]\nAllAir=Отчет об эфире\n");
    BuildPaySheet("Иванов", 3, 2026, 1, texts);
    // Fatal on failure, since the next check reads the first dialog.
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text,
              "Раздел Agent не существует! Используются умолчания");
    HTMLClear();

    // Drops the dialog already counted, so that the check after the second sheet sees only new
    // ones.
    station.dialogs.clear();
    const std::filesystem::path demo = SourceTreeFolder() / "scripts" / "demo" / "reports";
    // HTML.ini was written above, so the copy fails unless it may overwrite.
    for (const char* file : {"HTML.ini", "Agent.html"})
        std::filesystem::copy_file(demo / file, station.home.path() / file,
                                   std::filesystem::copy_options::overwrite_existing);
    BuildPaySheet("Иванов", 3, 2026, 1, texts);
    EXPECT_TRUE(station.dialogs.asked().empty());
    ASSERT_EQ(HTMLTemplates().size(), 1u);
    EXPECT_EQ(HTMLTemplates()[0].Caption, "Ведомость выплат агенту");
    const std::filesystem::path page = station.home.path() / "Output" / "Agent.html";
    // Fatal on failure: without the page there is nothing to read below.
    ASSERT_TRUE(HTMLExecute(HTMLTemplates()[0].File, page));
    const std::string text = ReadWholeFile(page);
    // The total has two blanks before 100.00: one is the padding to seven characters, the other
    // comes from the page's own text.
    for (const char* shown : {"Ведомость выплат агенту", "Агент: Иванов", texts.Period.c_str(),
                              "1/2026", "К выплате", "Итого к выплате:  100.00"})
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    HTMLClear();
}

}  // namespace
