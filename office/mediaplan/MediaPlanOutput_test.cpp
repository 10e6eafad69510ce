/*
 * Checks how a media plan becomes an HTML page: which days and rows are kept, how a long period
 * splits into month tables, how lengths are written, and what the options window reads and stores.
 * The first tests call the functions on hand-made sheets and look at the returned values or the
 * HTML variables. The fixture tests run on a station with an ini file of its own. There a form
 * handler is registered first, the call that opens the form comes next, and the handler works on
 * the form or the page variables while the form is open.
 */
#include "office/mediaplan/MediaPlanOutput.h"

#include <fstream>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>

#include "office/mediaplan/FMediaVid.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "office/mediaplan/MediaSheetTestData.h"
#include "office/reports/ZMHTML.h"
#include "office/shell/OfficeTDate.h"
#include "platform/rtl/IniFile.h"
#include "shared/ZMSetIni.h"

namespace {

// A sheet of `days` days from `start` with one row per text list; a cell holds its text and
// exists when the text is not "-"; an empty cell is coloured, as a block of the order with no
// number shown.
TMediaSheet Sheet(QDate start, int days, const std::vector<std::vector<std::string>>& rows = {})
{
    // With no rows the sheet has only its dates, which is all the segment test needs.
    std::vector<std::vector<TSheetCellSpec>> cells;
    for (const auto& row : rows) {
        // The reference stays valid because `cells` grows only once per outer step, after the
        // inner loop has finished with it.
        auto& specs = cells.emplace_back();
        for (const std::string& text : row)
            specs.push_back({text, text.empty() ? PlanColors::Yellow : PlanColors::White});
    }
    return TestMediaSheet(start, days, cells);
}

// Each line gets a line feed, so a variable holding one empty line gives "\n" while an absent one
// gives "". The page test relies on that difference.
std::string Joined(const std::string& variable)
{
    std::string text;
    if (const auto* lines = HTMLVariable(variable))
        for (const std::string& line : *lines)
            text += line + "\n";
    return text;
}

// The search resumes one character after the last hit, so overlapping matches would count too; for
// tags such as "<table" this makes no difference.
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// A segment is written as first index, number of days, and number of day columns. From 10.03 the
// first one runs 31 days to 09.04, and the other 14 days get the 30 columns of April. A period
// that fits in one segment is not widened: 20 days stay 20 columns.
TEST(MediaPlanOutput, SegmentsFollowTheMonthOfTheirFirstDay)
{
    struct Case {
        QDate start;
        int days;
        std::vector<TMediaSegment> segments;
    };
    const Case cases[] = {
        {{2026, 3, 10}, 45, {{0, 31, 31}, {31, 14, 30}}},  // 10.03 .. 23.04
        {{2026, 3, 10}, 20, {{0, 20, 20}}},
        {{2026, 2, 1}, 28, {{0, 28, 28}}},
        {{2026, 2, 1}, 29, {{0, 28, 28}, {28, 1, 31}}},
        {{2026, 1, 1}, 70, {{0, 31, 31}, {31, 28, 28}, {59, 11, 31}}},
    };
    for (const Case& c : cases) {
        const TMediaSheet sheet = Sheet(c.start, c.days);
        // The function takes a list of day indexes, since days may have been dropped; here every
        // day of the sheet is kept.
        std::vector<int> days(static_cast<size_t>(c.days));
        for (int d = 0; d < c.days; ++d)
            days[static_cast<size_t>(d)] = d;
        EXPECT_EQ(MediaSegments(sheet, days), c.segments)
            << c.start.toString("dd.MM.yyyy").toStdString() << " + " << c.days;
    }
}

// Each option is tried on the same sheet, so the cases differ only in what is dropped: the middle
// day, the middle row, or both. The expected lists hold indexes into the original sheet, not
// renumbered ones.
TEST(MediaPlanOutput, EmptyDaysAndTimesGoByTheOption)
{
    // Day 1 has coloured blocks without text: it goes as empty. Row 1 has no text at all.
    const TMediaSheet sheet =
        Sheet({2026, 3, 16}, 3, {{"1", "", "-"}, {"", "-", ""}, {"-", "-", "2"}});
    struct Case {
        int empty;
        std::vector<int> days;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {meNone, {0, 1, 2}, {0, 1, 2}},
        {meDays, {0, 2}, {0, 1, 2}},
        {meTimes, {0, 1, 2}, {0, 2}},
        {meBoth, {0, 2}, {0, 2}},
    };
    for (const Case& c : cases) {
        const TMediaKept kept = KeptByText(sheet, c.empty);
        EXPECT_EQ(kept.Days, c.days) << c.empty;
        EXPECT_EQ(kept.Rows, c.rows) << c.empty;
    }
}

// The three texts differ in how they carry over. For 90000 s the spot length stays in minutes
// (1500:00.0), the spot total runs past 24 hours (25:00:00), and the grand total splits off a day
// (1 01:00:00). In seconds format only the grand total loses its tenths: 125.3 becomes 125.
TEST(MediaPlanOutput, LengthsFollowTheTimeFormat)
{
    struct Case {
        double seconds;
        int format;
        std::string length, total, sum;
    };
    const Case cases[] = {
        {30.5, mtfHours, "00:30.5", "00:00:30", "00:00:30"},
        {3725.4, mtfHours, "62:05.4", "01:02:05", "01:02:05"},
        {90000, mtfHours, "1500:00.0", "25:00:00", "1 01:00:00"},
        {125.3, mtfMinutes, "02:05.3", "02:05", "02:05"},
        {125.3, mtfSeconds, "125.3", "125.3", "125"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaSpotLengthText(c.seconds, c.format), c.length) << c.seconds;
        EXPECT_EQ(MediaSpotTotalText(c.seconds, c.format), c.total) << c.seconds;
        EXPECT_EQ(MediaTotalTimeText(c.seconds, c.format), c.sum) << c.seconds;
    }
}

// 45 days from 10.03 make two segments and so two tables, each with its period as a caption; 20
// days make one table without a caption.
TEST(MediaPlanOutput, LongPeriodsAreWrittenInMonthsWithCaptions)
{
    std::vector<std::string> cells(45, "1");
    // The HTML variables are shared by the whole program, so they are cleared before each grid to
    // keep the counts below to that grid alone.
    HTMLClear();
    HtmlMediaGrid(Sheet({2026, 3, 10}, 45, {cells}), meNone);
    const std::string table = Joined("Table");
    EXPECT_EQ(Occurrences(table, "<table"), 2u);
    EXPECT_NE(table.find("<b>10.03.26-09.04.26</b>"), std::string::npos) << table;
    EXPECT_NE(table.find("<b>10.04.26-23.04.26</b>"), std::string::npos);
    // The second month's table: 14 days and 16 blank columns in each of its four rows; the
    // time column's three header cells and the 14 empty totals are blank too.
    const std::string second = table.substr(table.rfind("<table"));
    EXPECT_EQ(Occurrences(second, "&nbsp"), 4u * 16u + 3u + 14u);
    EXPECT_EQ(Occurrences(second, "width=\"3%\""), 30u) << "96 / 30 for each day column";
    EXPECT_EQ(Occurrences(Joined("Table_Border"), "border=\"1\""), 2u);

    HTMLClear();
    HtmlMediaGrid(Sheet({2026, 3, 10}, 20, {std::vector<std::string>(20, "1")}), meNone);
    EXPECT_EQ(Occurrences(Joined("Table"), "<table"), 1u);
    EXPECT_EQ(Joined("Table").find("<b>10.03.26"), std::string::npos) << "one segment, no caption";
}

// Gives each test its own station folder and ini file. `plan` is built from `s.lists`, so `s` has
// to be declared before it; both exist before the constructor body asks for the folder.
class MediaPlanOutputTest : public ::testing::Test {
protected:
    MediaPlanOutputTest()
    {
        ZMIni.IniFileName = (s.station.home.path() / "station.ini").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can read it.
        std::ofstream(s.station.home.path() / "HTML.ini")
            << "[MediaPlan]\nMediaPlan=Медиаплан\n[Air_Certificate]\nAir_Certificate=Справка\n";
    }
    // The ini name is global and would otherwise still point into this test's folder when the next
    // test starts.
    ~MediaPlanOutputTest() override { ZMIni.IniFileName.clear(); }
    // Writes the keys directly instead of through WriteMediaPlanOutSettings, so a test can store a
    // mode outside the valid range.
    void StoreMode(int mode, bool cash)
    {
        TIniFile ini(ZMIni.IniFileName);
        ini.WriteInteger("MediaPlan", "ModeOutPlan", mode);
        ini.WriteBool("MediaPlan", "ShowCash", cash);
    }

    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
};

TEST_F(MediaPlanOutputTest, TheSettingsRoundTripAndUnknownModesFallBack)
{
    // The time format and the third field differ from the mtfHours and false that are read when
    // only the mode and costs are stored, so a field lost on the way would show up.
    const TMediaPlanOutSettings stored{meBoth, mtfSeconds, true, true};
    WriteMediaPlanOutSettings(stored);
    EXPECT_EQ(ReadMediaPlanOutSettings(), stored);
    // One value above the known modes and one below them; both are read as meNone.
    for (int mode : {7, -1}) {
        StoreMode(mode, false);
        EXPECT_EQ(ReadMediaPlanOutSettings().ModeOutPlan, meNone) << mode;
    }
}

// With false as the first argument the cost box is hidden, so the caller gets no costs, yet the
// stored true survives pressing OK.
TEST_F(MediaPlanOutputTest, AHiddenCostBoxGivesNoCostsButIsStillStored)
{
    StoreMode(meTimes, true);
    // The handler is set before ShowMediaPlanView because that call returns only after the form
    // has been answered.
    s.station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFr_MediaVid&>(form);
        EXPECT_EQ(window.RgMode->checkedId(), meTimes);
        EXPECT_EQ(window.RGTypeOf->checkedId(), mkMediaPlan);
        EXPECT_TRUE(window.CBCash->isChecked());
        // In Qt isHidden() tells that the widget itself was hidden; !isVisible() would also hold
        // merely because its window is not shown.
        EXPECT_TRUE(window.CBCash->isHidden());
        window.RGTypeOf->button(mkAirCertificate)->setChecked(true);
        window.RgMode->button(meDays)->setChecked(true);
        // The OK handler runs directly, and the result it leaves in the form is passed on as the
        // modal result.
        window.BtnOkClick();
        return static_cast<TModalResult>(form.result());
    });
    TMediaPlanOutOptions options;
    ASSERT_TRUE(ShowMediaPlanView(false, options));
    EXPECT_EQ(options, (TMediaPlanOutOptions{meDays, mtfHours, mkAirCertificate, false, false}));
    EXPECT_EQ(ReadMediaPlanOutSettings(), (TMediaPlanOutSettings{meDays, mtfHours, false, true}));
}

TEST_F(MediaPlanOutputTest, CancelChangesNothing)
{
    StoreMode(meBoth, false);
    TMediaPlanOutOptions options;
    // Set to the kind that a fresh options value does not preselect, so the comparison after
    // Cancel also covers this field.
    options.Kind = mkAirCertificate;
    const TMediaPlanOutOptions before = options;
    s.station.dialogs.AnswerForm([](QDialog& form) {
        auto& window = static_cast<TFr_MediaVid&>(form);
        // The boxes are changed before cancelling, so the test would notice if their state reached
        // the options or the ini.
        window.RgMode->button(meNone)->setChecked(true);
        window.CBCash->setChecked(true);
        return mrCancel;
    });
    EXPECT_FALSE(ShowMediaPlanView(true, options));
    EXPECT_EQ(options, before);
    EXPECT_EQ(ReadMediaPlanOutSettings(), (TMediaPlanOutSettings{meBoth, mtfHours, false, false}));
}

// Spot А has two placements, on 17.03 and 18.03, while spot Б is current and has none. That way
// the test sees that the output covers the whole order and still leaves the current spot as it
// was.
TEST_F(MediaPlanOutputTest, ThePageHoldsTheOrderTheGridAndTheLegend)
{
    // The placements are added before Open, so they are in the table when the plan is opened over
    // 17.03 to 23.03.
    for (int day = 1; day <= 2; ++day)
        AdvTestStation::AddPlacement(kAdvBlockTable, "Ролик А", s.station.Today() + day, 1, 2026, 1,
                                     MediaPlanTestStation::TenOClock);
    s.Open(plan, "Ролик Б");
    TMediaPlanView view(plan);
    view.Number = pnRollNumber;
    std::map<std::string, std::string> page;
    // The variables are copied while the form is open, and the checks run on the copies.
    // Cancelling this form does not make MakeMediaPlanOutput fail: it is still expected to return
    // true.
    s.station.dialogs.AnswerForm([&](QDialog&) {
        for (const char* name :
             {"Order", "Order_Number_6", "Order_Year_2", "Agent_Name", "Client_Name",
              "Order_Status", "Total_Count", "Table", "Table_Legend", "Legend_Total_Count",
              "Total_Time", "Type", "Order_Date_Start", "Order_Date_End", "Order_Info"})
            page[name] = Joined(name);
        return mrCancel;
    });
    TMediaPlanOutOptions options;
    options.Empty = meDays;
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, options));
    EXPECT_EQ(page["Order"], "1/2026\n");
    EXPECT_EQ(page["Order_Number_6"], "000001\n");
    EXPECT_EQ(page["Order_Year_2"], "26\n") << "2026 modulo 1000";
    // One empty line: the variable is set although the order has no agent.
    EXPECT_EQ(page["Agent_Name"], "\n");
    EXPECT_EQ(page["Client_Name"], "Клиент\n");
    // The period is that of the placements in the tables, the agent left out with its label.
    const std::string first = DateToStr(s.station.Today() + 1);
    const std::string last = DateToStr(s.station.Today() + 2);
    EXPECT_EQ(page["Order_Date_Start"], first + "\n");
    EXPECT_EQ(page["Order_Date_End"], last + "\n");
    EXPECT_EQ(page["Order_Info"], "Клиент: Клиент. Заказ от " + DateToStr(plan.Order()->Date) +
                                      ", размещение с " + first + " по " + last + ".\n");
    EXPECT_EQ(page["Total_Count"], "2\n");
    EXPECT_EQ(page["Legend_Total_Count"], "2\n");
    // Two placements of 30 s each, in the default hours format.
    EXPECT_EQ(page["Total_Time"], "00:01:00\n");
    EXPECT_NE(page["Table_Legend"].find("Ролик А"), std::string::npos);
    EXPECT_NE(page["Table_Legend"].find("Ролик Б"), std::string::npos);
    // The only block of a day is at 10:00, so a single time row follows the header.
    EXPECT_EQ(Occurrences(page["Table"], "<tr"), 4u) << "three header rows and the 10:00 row";
    EXPECT_NE(page["Table"].find(">17<"), std::string::npos);
    EXPECT_EQ(page["Table"].find(">19<"), std::string::npos) << "an empty day is left out";
    EXPECT_EQ(plan.Current()->Name, "Ролик Б") << "the current spot is restored";
}

TEST_F(MediaPlanOutputTest, WithoutSpotNumbersThereIsNoLegend)
{
    s.Open(plan);
    TMediaPlanView view(plan);
    view.Number = pnCount;
    // Starts as true so that the test fails if the form never opens and the handler never runs.
    bool legend = true;
    s.station.dialogs.AnswerForm([&](QDialog&) {
        // An absent variable and an empty one both count as no legend.
        legend = HTMLVariable("Table_Legend") && !HTMLVariable("Table_Legend")->empty();
        return mrCancel;
    });
    ASSERT_TRUE(MakeMediaPlanOutput(plan, view, pvOrder, nullptr, {}));
    EXPECT_FALSE(legend);
}

}  // namespace
