/*
 * Checks the day printout at four points: the grid, the text lines, the file on disk and the HTML
 * report. The fixture fills the day table with two hours of the tested day and one row of the day
 * before, and the grid, text and report tests build their output from those rows. The text test
 * passes the plain grid on to the line builder, while the report test reads the page variables
 * from inside the modal form.
 */
#include "office/dayedit/DayPrint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "office/dayedit/DayEditTestStation.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/Text.h"

namespace {

const TDateTime kDay = EncodeDate(2026, 3, 16);

class DayPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DayEditStation::AddMarker(kEditListTable, kDay);
        // Hour 7 is stored before hour 5, so the expected order 5, 7 can't come from the order of
        // insertion.
        DayEditStation::AddHour(kEditListTable, kDay, 7,
                                {{"\\J.WAV", "Джингл", 10, etJingle, 0, 0, "Id", "Ids"}});
        DayEditStation::AddHour(
            kEditListTable, kDay, 5,
            {{"\\A.MP3", "Artist A", 200, etMusic, 0, 0, "'Quoted title", "Rock"},
             {"\\B.MP3", "Artist B", 100, etMusic, 2, 8,
              "A title that is much longer than thirty-two characters", "Pop"}});
        // The same hour on the previous day: without the filter by date, hour 5 would gain a third
        // element.
        DayEditStation::AddHour(kEditListTable, kDay - 1, 5, {{"\\OTHER.MP3", "Other day"}});
    }

    static std::vector<std::string> Row(const TReportGrid& grid, int r)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < grid.ColCount(); ++c)
            cells.push_back(grid.Cells(c, r));
        return cells;
    }

    // gtest builds a new fixture object for each test, and this member is constructed before SetUp
    // runs, so the rows go into a fresh station.
    DayEditStation station;
};

TEST_F(DayPrintTest, TheGridHoldsAHeaderPerHourAndTheRunningTimes)
{
    const TDayPrintGrid print = FillDayPrintGrid(kDay, false);
    // Two hour headers plus 2 + 1 elements. A wrong count stops the test here, before the rows
    // below are read by index.
    ASSERT_EQ(print.Grid.RowCount(), 5);
    using Cells = std::vector<std::string>;
    // The header carries the hour's total: 200 s + 90 s = 290 s = 00:04:50.
    EXPECT_EQ(Row(print.Grid, 0), (Cells{"5", "", "", "", "", "00:04:50", "", ""}));
    EXPECT_EQ(Row(print.Grid, 1), (Cells{"5", "1", "'Quoted title", "Artist A", "Rock", "03:20.0",
                                         "00:00:00", "00:03:20"}));
    EXPECT_EQ(Row(print.Grid, 2)[5], "01:30.0");  // 100 - 2 - 8
    // The second element starts at 200 s, where the first stops, so neither its 2 nor its 8 acts
    // as a mix-in. It stops at 200 + 90 = 290 s.
    EXPECT_EQ(Row(print.Grid, 2)[6], "00:03:20");
    EXPECT_EQ(Row(print.Grid, 2)[7], "00:04:50");
    EXPECT_EQ(Row(print.Grid, 3), (Cells{"7", "", "", "", "", "00:00:10", "", ""}));
    EXPECT_EQ(print.Kinds, (std::vector<int>{-1, etMusic, etMusic, -1, etJingle}));

    const TDayPrintGrid html = FillDayPrintGrid(kDay, true);
    // The title row adds one, so the first element moves from row 1 to row 2.
    ASSERT_EQ(html.Grid.RowCount(), 6);
    EXPECT_EQ(Row(html.Grid, 0), (Cells{"Час", "№", "Композиция", "Исполнитель", "Категория",
                                        "Длина", "Старт", "Стоп"}));
    EXPECT_EQ(Row(html.Grid, 2)[5], "03:20");
}

TEST_F(DayPrintTest, TheTextFileHasFixedColumnsWithOrWithoutTheCategory)
{
    const TDayPrintGrid print = FillDayPrintGrid(kDay, false);
    for (const bool category : {true, false}) {
        const std::vector<std::string> lines = DayPrintTextLines(kDay, print.Grid, category);
        // One title line, a rule above each of the two hours, five grid rows and the closing rule
        // make nine lines, which fixes the indexes used below.
        ASSERT_EQ(lines.size(), 1u + 2u + 5u + 1u);
        EXPECT_TRUE(lines[0].starts_with("Плейлист на ")) << lines[0];
        EXPECT_TRUE(lines[0].ends_with(", " + DateToLongText(kDay))) << lines[0];
        const std::string rule(80, '=');
        EXPECT_EQ(lines[1], rule);
        EXPECT_EQ(lines[5], rule);
        EXPECT_EQ(lines.back(), rule);
        // The category column accounts for the 24 characters between the two widths.
        const size_t width = category ? 121 : 97;
        for (const size_t k : {2, 3, 4, 6, 7})
            EXPECT_EQ(CharCount(lines[k]), width) << k;
        EXPECT_EQ(lines[2].substr(0, 6), "5     ");
        EXPECT_NE(lines[2].find("00:04:50"), std::string::npos);
        // The title is stored with a leading apostrophe, which the text line drops although the
        // grid keeps it.
        EXPECT_EQ(lines[3].substr(0, 6 + 13), "5  1  Quoted title ");
        // The title column starts at character 6 and cuts the text at 32 characters.
        EXPECT_EQ(CharLeft(lines[4].substr(6), 32), "A title that is much longer than");
        EXPECT_EQ(lines[3].find("Rock") != std::string::npos, category);
    }
}

TEST_F(DayPrintTest, TheTextFileIsWrittenInTheEightBitCodePageWithCrLf)
{
    const std::filesystem::path file = station.home.path() / "day.txt";
    ASSERT_TRUE(WriteDayPrintText(file, {"Плейлист", "x"}));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The comparison covers the whole file, so the last line must end in CR LF too and nothing may
    // precede the first.
    EXPECT_EQ(bytes, Utf8ToCp1251("Плейлист") + "\r\nx\r\n");
    EXPECT_FALSE(WriteDayPrintText(station.home.path() / "no" / "such" / "day.txt", {"x"}));
}

TEST_F(DayPrintTest, TheHtmlReportNamesTheDayAndAnEmptyDayOpensNoReport)
{
    std::vector<std::string> table;
    std::string dateVariable;
    station.dialogs.Answer(mrOk);  // the test station has no HTML.ini
    // The variables are copied while the report form is open, and the form is then cancelled; the
    // report still counts as opened.
    station.dialogs.AnswerForm([&](QDialog&) {
        if (const auto* lines = HTMLVariable("TABLE_BORDER"))
            table = *lines;
        if (const auto* lines = HTMLVariable("DATE_STRING"))
            dateVariable = lines->front();
        return mrCancel;
    });
    EXPECT_TRUE(HTML_OutPlaylist(kDay));
    EXPECT_EQ(dateVariable, DateToLongText(kDay));
    std::string page;
    for (const std::string& line : table)
        page += line;
    EXPECT_NE(page.find("Композиция"), std::string::npos);
    EXPECT_NE(page.find("Quoted title"), std::string::npos);
    EXPECT_NE(page.find("00:04:50"), std::string::npos);

    // Forgets the messages of the first report, so the single one expected below belongs to the
    // empty day.
    station.dialogs.clear();
    EXPECT_FALSE(HTML_OutPlaylist(kDay + 1));
    ASSERT_EQ(station.dialogs.asked().size(), 1u);
    EXPECT_EQ(station.dialogs.asked()[0].message.text, "Плейлист отсутствует!");
}

}  // namespace
