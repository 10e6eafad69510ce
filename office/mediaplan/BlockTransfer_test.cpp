/*
 * Exercises moving the spots of one advertising block into other blocks, against a test station
 * with its own database, settings file and recorded dialogs. The fixture fills a week of blocks,
 * opens the plan and finds the 10:40 row. A test then builds a transfer for that row and a day,
 * takes the dialog's first values through Run, changes the rule in question and calls RealRun or
 * TestRun. Results are judged from outside: block rows read back from the database, report files,
 * the ini file and the messages shown. Rows must be placed before the plan is opened, because the
 * transfer works on the loaded plan.
 */
#include "office/mediaplan/BlockTransfer.h"

#include <fstream>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "office/mediaplan/F_AdvAllocate.h"
#include "office/mediaplan/MediaPlanTestStation.h"
#include "platform/rtl/IniFile.h"
#include "platform/testing/IniLockChild.h"
#include "shared/station/TablePaths.h"

namespace {

// Time of day as a fraction of a day: 640 of 1440 minutes. The plan rows and the rows read back
// hold the same moment in milliseconds, 640 * 60000 = 38400000.
constexpr double Time1040 = (10 * 60 + 40) / 1440.0;

// A file that cannot be opened gives an empty list, so callers assert the number of lines before
// they index into it.
std::vector<std::string> ReadLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Blocks at 10:00, 10:40, 11:10, 11:40 and 12:40 every day. Tuesday's 10:40 block holds
// "Ролик А" and "Ролик Б" (planned first) of order 1; Wednesday's 10:40 holds the other
// client's "Чужой", planned first. The clock stands at Monday 12:00.
class BlockTransferTest : public ::testing::Test {
protected:
    // Blocks and spots go into the database first, since Load and Open build the plan from what is
    // stored there. Two day counts are in play: Place counts from today, Monday, while the plan's
    // day 0 is Tuesday, so a spot placed with day 1 stands in plan day 0.
    BlockTransferTest()
    {
        for (int day = 0; day < 7; ++day)
            for (const int minutes : {10 * 60 + 40, 11 * 60 + 10, 11 * 60 + 40, 12 * 60 + 40})
                MediaPlanTestStation::AddBlock(day, minutes / 1440.0);
        Place("Ролик А", 1, 1, 1, ppAny);
        Place("Ролик Б", 1, 1, 2, ppFirst);
        Place("Чужой", 2, 3, 1, ppFirst);
        s.Load();
        s.Open(plan);
        // The row is looked up by its time because its index depends on which other block times
        // the plan holds. It stays -1 if no row matches.
        for (size_t r = 0; r < plan.Plan.Rows.size(); ++r)
            if (plan.Plan.Rows[r].Ms == 38400000)
                row1040 = static_cast<int>(r);
    }
    // Stores a spot straight in the block table at 10:40 of the day that many days after today. An
    // opened plan shows it only after being opened again.
    void Place(const std::string& roll, int day, int order, int number, int position)
    {
        AdvTestStation::AddRow(kAdvBlockTable,
                               {{"FName", SqlValue(roll)},
                                {"FDate", SqlValue(static_cast<int64_t>(s.station.Today() + day))},
                                {"FTime", SqlValue(Time1040)},
                                {"FNumber", SqlValue(int64_t{number})},
                                {"FOrder", SqlValue(int64_t{order})},
                                {"FYearOrder", SqlValue(int64_t{2026})},
                                {"FPlanPos", SqlValue(int64_t{position})}});
    }
    // The run of the dialog's first values with these rules.
    TAllocateRun Run(TBlockTransfer& transfer, int delta, bool checkMin)
    {
        // FullParms reads the stored settings, so a run made after another one starts from what
        // that one saved. Rules a test depends on must therefore be set explicitly.
        TAllocateRun run = transfer.FullParms();
        run.Settings.DeltaHour = delta;
        run.Settings.CheckMin = checkMin;
        // A blank responsible person is refused before the transfer starts, so every run needs a
        // name here.
        run.Settings.Respons = "Иванов И.И.";
        // Reports go under the station's home folder, where the tests look for them.
        run.Settings.Notice = (s.station.home.path() / "Notice").string();
        return run;
    }
    // Date and time are added into one moment, which lets a candidate be compared as a short
    // readable text.
    static std::vector<std::string> Texts(const std::vector<TAllocateCandidate>& list)
    {
        std::vector<std::string> texts;
        for (const TAllocateCandidate& c : list)
            texts.push_back(FormatDateTime("dd.mm hh:nn", c.Date + c.Time));
        return texts;
    }
    // Day (from today) and name of every row at 10:40.
    static std::vector<std::pair<int64_t, std::string>> At1040(TDateTime today)
    {
        // The order by date and then name makes the result independent of the order in which spots
        // were moved. Day 1 is the source Tuesday, 2 Wednesday, 3 Thursday.
        std::vector<std::pair<int64_t, std::string>> rows;
        for (const auto& row :
             AdvTestStation::Rows(kAdvBlockTable, "FDate, FTime, FName, FPlanPos", "FDate, FName"))
            if (row[1] == SqlValue(int64_t{38400000}))
                rows.emplace_back(std::get<int64_t>(row[0]) - static_cast<int64_t>(today),
                                  std::get<std::string>(row[2]));
        return rows;
    }

    // Must stay declared before the plan, which is built from the station's lists and has to be
    // destroyed before them.
    MediaPlanTestStation s;
    TAdvMediaPlan plan{s.lists};
    int row1040 = -1;
};

// The clock stands at Monday 12:00, so an hour from now is Monday 13:00. A day after the Wednesday
// source is Thursday 10:40, which is later and wins. The default DayShift of 3 puts the end at 18
// + 3 = 21 March.
TEST_F(BlockTransferTest, TheWindowStartsADayAfterAFutureSourceAndEndsDayShiftDaysAfterIt)
{
    TBlockTransfer transfer(plan, row1040, 1);  // Wednesday 10:40
    const TAllocateRun run = transfer.FullParms();
    EXPECT_EQ(FormatDateTime("dd.mm.yy hh:nn", run.StartDate + run.StartTime), "19.03.26 10:40");
    EXPECT_EQ(FormatDateTime("dd.mm.yy hh:nn", run.EndDate + run.EndTime), "21.03.26 10:40");
    EXPECT_EQ(run.Reason, "По техническим причинам");
    EXPECT_EQ(transfer.Caption(), "Перенос блока 18.03.2026 10:40");
    // Past the loaded period the date falls back to the period's last day; before the source it
    // becomes the day after the source. Each correction shows one message, hence the two dialogs
    // counted below.
    EXPECT_EQ(transfer.CheckEndDate(plan.Plan.End + 1), plan.Plan.End);
    EXPECT_EQ(transfer.CheckEndDate(transfer.SourceDate() - 1), transfer.SourceDate() + 1);
    EXPECT_EQ(s.station.dialogs.asked().size(), 2u);
}

TEST_F(BlockTransferTest, CandidatesFollowTheHourAndMinuteRules)
{
    TBlockTransfer transfer(plan, row1040, 0);  // Tuesday 10:40
    // The window runs from 18.03 10:40 to 20.03 10:40 with both ends included, so 10:00 on the
    // 18th and 11:10 on the 20th drop out. The 12:40 block is exactly 120 minutes from the source:
    // dhTwoHours leaves it out, dhSixHours takes it. With the minute rule on, only blocks at
    // minute 40 remain.
    const std::pair<std::pair<int, bool>, std::vector<std::string>> cases[] = {
        {{dhSameTime, false}, {"18.03 10:40", "19.03 10:40", "20.03 10:40"}},
        {{dhTwoHours, true},
         {"18.03 10:40", "18.03 11:40", "19.03 10:40", "19.03 11:40", "20.03 10:40"}},
        {{dhTwoHours, false},
         {"18.03 10:40", "18.03 11:10", "18.03 11:40", "19.03 10:00", "19.03 10:40", "19.03 11:10",
          "19.03 11:40", "20.03 10:00", "20.03 10:40"}},
        {{dhSixHours, true},
         {"18.03 10:40", "18.03 11:40", "18.03 12:40", "19.03 10:40", "19.03 11:40", "19.03 12:40",
          "20.03 10:40"}},
    };
    for (const auto& [rules, expected] : cases)
        EXPECT_EQ(Texts(transfer.Create_Block_List(Run(transfer, rules.first, rules.second))),
                  expected)
            << rules.first << " " << rules.second;
}

// All cases use dhSameTime, so the candidates are the 10:40 blocks of Wednesday, Thursday and
// Friday in that order, and a changed day in the result can come only from the client or position
// rule.
TEST_F(BlockTransferTest, PlannedPositionsAndTheClientRuleDecideWhereASpotGoes)
{
    struct Case {
        bool client;
        bool reset;
        std::vector<std::pair<int64_t, std::string>> after;
    };
    const Case cases[] = {
        // "Ролик Б" is first: Wednesday's first place is taken, so Thursday.
        {false, false, {{2, "Ролик А"}, {2, "Чужой"}, {3, "Ролик Б"}}},
        // Its position dropped, it joins "Ролик А" on Wednesday.
        {false, true, {{2, "Ролик А"}, {2, "Ролик Б"}, {2, "Чужой"}}},
        // Two spots of one client never share a block.
        {true, true, {{2, "Ролик А"}, {2, "Чужой"}, {3, "Ролик Б"}}},
    };
    for (const Case& c : cases) {
        // The rows put back at the end of the previous case reach the plan only by opening it
        // again.
        s.Open(plan);
        TBlockTransfer transfer(plan, row1040, 0);
        TAllocateRun run = Run(transfer, dhSameTime, true);
        // Both rules are set in every case because the previous real run has stored its own
        // values, which FullParms has just read.
        run.Settings.Client = c.client;
        run.Settings.ResetPos = c.reset;
        ASSERT_TRUE(transfer.RealRun(run));
        EXPECT_EQ(At1040(s.station.Today()), c.after) << c.client << c.reset;
        // Back to the start for the next case.
        AdvTestStation::Exec("DELETE FROM " + AdvTable(kAdvBlockTable));
        Place("Ролик А", 1, 1, 1, ppAny);
        Place("Ролик Б", 1, 1, 2, ppFirst);
        Place("Чужой", 2, 3, 1, ppFirst);
    }
}

// Room has to be counted with the spots already moved in this run, not just with what the block
// held when the plan was loaded.
TEST_F(BlockTransferTest, SpotsMovedInEarlierLeaveLessRoomInTheirBlock)
{
    AdvTestStation::AddRoll("Клиент", "Длинный 1", "", 100);
    AdvTestStation::AddRoll("Другой", "Длинный 2", "", 100);
    Place("Длинный 1", 1, 1, 3, ppAny);
    Place("Длинный 2", 1, 3, 4, ppAny);
    // The new rolls and spots were added after the fixture had loaded everything, so lists and
    // plan are both read again.
    s.Load();
    s.Open(plan);
    TBlockTransfer transfer(plan, row1040, 0);
    TAllocateRun run = Run(transfer, dhSameTime, true);
    // With the client rule on, "Ролик Б" could not join "Ролик А" on Wednesday and the sums would
    // differ. As it is, Wednesday would need 90 + 100 = 190 s of its 180, and Thursday 100 + 100 =
    // 200 s, so the last spot ends on Friday.
    run.Settings.Client = false;
    ASSERT_TRUE(transfer.RealRun(run));
    // Wednesday's three minutes hold "Чужой", "Ролик А" and "Ролик Б" (90 s): 100 s no longer
    // fit there, nor on Thursday once "Длинный 1" stands there.
    EXPECT_EQ(
        At1040(s.station.Today()),
        (std::vector<std::pair<int64_t, std::string>>{
            {2, "Ролик А"}, {2, "Ролик Б"}, {2, "Чужой"}, {3, "Длинный 1"}, {4, "Длинный 2"}}));
}

TEST_F(BlockTransferTest, ARealRunWritesTheLogAndTheClientsNotice)
{
    TBlockTransfer transfer(plan, row1040, 0);
    TAllocateRun run = Run(transfer, dhSameTime, true);
    // Keeping the planned first position sends "Ролик Б" past Wednesday, where "Чужой" is first,
    // so the notice has to name two different target dates.
    run.Settings.ResetPos = false;
    run.Reason = "Из-за аварии";
    ASSERT_TRUE(transfer.RealRun(run));
    const std::filesystem::path folder = s.station.home.path() / "Notice";
    const auto log = ReadLines(folder / "$Log$.TXT");
    // Seven lines come before the first spot's line at index 7, and the two moved spots bring the
    // total to nine.
    ASSERT_EQ(log.size(), 9u);
    EXPECT_EQ(log[0], "Список перемещенных роликов Из-за аварии");
    EXPECT_EQ(log[2], "Перемещение выполнял Иванов И.И.");
    // "Ролик А" leaves position 1 and arrives at position 2, behind "Чужой". "1/26" is order 1 of
    // 2026.
    EXPECT_EQ(log[7], Format("%-8s %-5s %-3s %-40s %-20s %-10s %-8s %-5s %-3s",
                             {"17.03.26", "10:40", "1", "Ролик А", "Клиент", "1/26", "18.03.26",
                              "10:40", "2"}));
    const auto notice = ReadLines(folder / "Клиент.TXT");
    ASSERT_EQ(notice.size(), 10u);
    EXPECT_EQ(notice[0], "Уважаемый клиент Клиент!");
    EXPECT_EQ(notice[1], "Из-за аварии были перенесены выходы нижеследующих роликов");
    EXPECT_NE(notice[9].find("19.03.26"), std::string::npos) << "Ролик Б went to Thursday";
    TIniFile ini(DataBaseIniFile());
    // The reason just used goes to the front, and the default one moves down a place instead of
    // being lost.
    EXPECT_EQ(ini.ReadString("Motive", "Motive0", ""), "Из-за аварии");
    EXPECT_EQ(ini.ReadString("Motive", "Motive1", ""), "По техническим причинам");
    EXPECT_EQ(NoticeFileName("ООО \"Рога/Копыта\""), "ООО _Рога_Копыта_");
}

TEST_F(BlockTransferTest, ATestRunChangesNothingButKeepsTheSettings)
{
    const auto before = AdvTestStation::Rows(kAdvBlockTable, "FDate, FTime, FName, FPlanPos");
    TBlockTransfer transfer(plan, row1040, 0);
    TAllocateRun run = Run(transfer, dhSameTime, true);
    // Two days after the source instead of the default three; the stored DayShift is worked out
    // from this date, which is why 2 is expected at the end.
    run.EndDate = transfer.SourceDate() + 2;
    transfer.TestRun(run);
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, "FDate, FTime, FName, FPlanPos"), before);
    EXPECT_FALSE(std::filesystem::exists(s.station.home.path() / "Notice" / "$Log$.TXT"));
    // A test run moves spots in the loaded plan too, so the period has to be loaded again before
    // the source block shows both of them.
    EXPECT_EQ(plan.Block(row1040, 0)->Outputs[0].size(), 2u) << "the trial moves vanished";
    EXPECT_EQ(transfer.Analysis.front(), "=== Режим теста ===");
    EXPECT_EQ(transfer.Analysis.back(), "=== Тест завершен ===");
    EXPECT_EQ(TIniFile(DataBaseIniFile()).ReadInteger("Allocate", "DayShift", 0), 2);
}

// Another office, a real second process, stores a transfer reason of its own while this one's
// run waits to store its settings: the list of reasons keeps the other office's after this
// one's.
TEST_F(BlockTransferTest, AReasonAnotherOfficeGaveMeanwhileStaysInTheList)
{
    TBlockTransfer transfer(plan, row1040, 0);
    TAllocateRun run = Run(transfer, dhSameTime, true);
    run.EndDate = transfer.SourceDate() + 2;
    run.Reason = "Из-за аварии";
    // The child process changes the ini file while this process is waiting to store its settings,
    // so the reasons that FullParms read above are out of date by the time they are written.
    IniLockChild other(DataBaseIniFile(), [](TIniFile& ini) {
        ini.WriteString("Motive", "Motive0", "Из-за погоды");
        ini.WriteString("Motive", "Motive1", "По техническим причинам");
    });
    EXPECT_EQ(other.LetGoWhileWaiting([&] { transfer.TestRun(run); }), "changed");
    // Writing back the list read earlier would lose "Из-за погоды". The expected order is this
    // run's reason, then the list as the other process left it, with the shared default appearing
    // once.
    EXPECT_EQ(TIniFile(DataBaseIniFile()).ReadSectionValues("Motive"),
              (std::vector<std::string>{"Motive0=Из-за аварии", "Motive1=Из-за погоды",
                                        "Motive2=По техническим причинам"}));
}

TEST_F(BlockTransferTest, TheDialogTestsThenMovesAndCloses)
{
    // The answer is set up before ShowBlockTransfer, which opens the dialog; the lambda then plays
    // the user inside it.
    s.station.dialogs.AnswerForm([this](QDialog& form) {
        auto& dialog = static_cast<TF_AdvAllocateForm&>(form);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Перенос блока 17.03.2026 10:40");
        EXPECT_FALSE(dialog.SBVars->isEnabled());
        dialog.EFIO->setText("Петров");
        dialog.DENotice->setText(QString::fromStdString((s.station.home.path() / "N").string()));
        dialog.BtnTest->click();
        // The button is disabled until a run has produced lines to show.
        EXPECT_TRUE(dialog.SBVars->isEnabled());
        EXPECT_EQ(dialog.LBVars->item(0)->text().toStdString(), "=== Режим теста ===");
        EXPECT_EQ(At1040(s.station.Today()).front().first, 1) << "nothing moved by the test";
        dialog.BtnSave->click();
        return static_cast<TModalResult>(form.result());
    });
    ShowBlockTransfer(plan, row1040, 0);
    EXPECT_EQ(s.station.dialogs.asked().back().answer, mrOk);
    EXPECT_TRUE(plan.Block(row1040, 0)->Outputs[0].empty()) << "the plan was loaded again";
    // The earliest 10:40 spot is now on Wednesday, so nothing is left in the source block in the
    // database either.
    EXPECT_EQ(At1040(s.station.Today()).front().first, 2);
}

TEST_F(BlockTransferTest, MissingEntriesAreRefusedBeforeAnythingChanges)
{
    TBlockTransfer transfer(plan, row1040, 0);
    const auto before = AdvTestStation::Rows(kAdvBlockTable, "FDate, FTime, FName, FPlanPos");
    TAllocateRun run = Run(transfer, dhSameTime, true);
    // A single space counts as no name.
    run.Settings.Respons = " ";
    EXPECT_FALSE(transfer.RealRun(run));
    // Starting from a fresh run brings the name back, so the second refusal can come only from the
    // end date lying before the start.
    run = Run(transfer, dhSameTime, true);
    run.EndDate = run.StartDate - 1;
    EXPECT_FALSE(transfer.RealRun(run));
    ASSERT_EQ(s.station.dialogs.asked().size(), 2u);
    EXPECT_EQ(s.station.dialogs.asked()[0].message.text, "Не указан ответственный.");
    EXPECT_EQ(s.station.dialogs.asked()[1].message.text,
              "Время окончания меньше начального. Выполнение невозможно.");
    EXPECT_EQ(AdvTestStation::Rows(kAdvBlockTable, "FDate, FTime, FName, FPlanPos"), before);
    // The settings are written after the checks, so a refused run leaves no "Allocate" section
    // behind.
    EXPECT_FALSE(TIniFile(DataBaseIniFile()).SectionExists("Allocate"));
}

}  // namespace
